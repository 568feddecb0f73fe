/*
 * Paces a frame loop and drives eight timer slots from it. Run sleeps off each frame's slack on
 * its frame clock and calls Tick. Whenever the clock's interval has passed it logs the loop rate,
 * the sleep share, the worst slack and every enabled slot's rate, then opens a new window. Tick
 * calls the process-wide pump, which may set the quit flag, then ticks slots 0 to 7. Each slot
 * keeps its own clocks and due time and fires either its callback or OnTimer.
 */
#include "Utility/TUtRun.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"
#include "Utility/TUtTime.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

TUtMessagePump s_pfnPump = nullptr;
void* s_pPumpContext = nullptr;

// Truncates toward zero like a C cast, but keeps absurd values (a clock that
// jumped, a frame interval of hours) inside int.
int TruncateSteps(float fValue)
{
    // The negated test also sends NaN to 0, which a plain fValue <= 0 would let through to the
    // cast.
    if (!(fValue > 0.0f))
        return 0;
    if (fValue >= 1.0e9f)
        return 1000000000;
    return static_cast<int>(fValue);
}

// Sleeps the whole milliseconds of fSeconds.
void SleepSeconds(float fSeconds)
{
    const float fMilliseconds = fSeconds * 1000.0f;
    plat::SleepMilliseconds(fMilliseconds >= 4.0e9f ? 4000000000u : static_cast<uint32_t>(fMilliseconds));
}

} // namespace

// ---- TUtRunTimer

TUtRunTimer::TUtRunTimer(TUtRun* pRun, int iID)
    : m_kGeneral(-1.0f), m_kFast(-1.0f), m_iID(iID), m_iStepLimit(3), m_iRebaseLimit(30), m_fRate(0.0f),
      m_fPeriod(0.0f), m_fLastFiring(0.0f), m_fDue(0.0f), m_uFirings(0), m_fMeasuredRate(0.0f),
      m_pfnCallback(nullptr), m_pRun(pRun), m_bBound(false), m_bEnabled(false), m_bAlwaysOn(false),
      m_bStarted(false)
{
    TUT_ASSERT(pRun);
}

void TUtRunTimer::Bind(float fRate, TUtRunTimerCallback* pfnCallback, int iMaxSteps)
{
    // AddTimer never reaches this, since it binds only slots that are unbound.
    if (m_bBound)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "TUtRunTimer::Bind() Error !",
                  "TimerID:%d have been used already !!", m_iID);
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "Assertion Info.",
                  "\"TimerID have been used already !!\"");
        TUT_ASSERT(0);
    }
    Rebind(fRate, pfnCallback, iMaxSteps);
}

void TUtRunTimer::Rebind(float fRate, TUtRunTimerCallback* pfnCallback, int iMaxSteps)
{
    // A rate of 0 or less is stored as -1 with period 0, which Tick treats as never firing while
    // the slot still counts as bound and enabled.
    if (fRate > 0.0f)
    {
        m_fRate = fRate;
        m_fPeriod = 1.0f / fRate;
    }
    else
    {
        m_fRate = -1.0f;
        m_fPeriod = 0.0f;
    }
    m_iStepLimit = iMaxSteps;
    // The rebase threshold scales with the step cap: with iMaxSteps 3, a firing more than 90
    // periods late restarts the clocks.
    m_iRebaseLimit = 30 * iMaxSteps;
    m_pfnCallback = pfnCallback;
    // The first firing is due one period after this restart, and the measured rate starts again
    // from 0.
    Restart(m_fPeriod, true);
    m_bEnabled = true;
    m_bBound = true;
}

void TUtRunTimer::Restart(float fDue, bool bResetRate)
{
    if (bResetRate)
        m_fMeasuredRate = 0.0f;
    m_fLastFiring = 0.0f;
    m_fDue = fDue;
    m_kGeneral.Reset(false);
    m_kFast.Reset(false);
    m_uFirings = 0;
}

void TUtRunTimer::Tick()
{
    if (!m_bEnabled || !m_bBound)
        return;
    // m_bStarted is never cleared, so only a slot's first enabled tick after its first bind is
    // swallowed, and its clocks count from that frame rather than from the bind; later rebinds
    // fire on schedule.
    if (!m_bStarted)
    {
        // The first tick after the very first bind only starts the clocks.
        Restart(m_fPeriod, true);
        m_bStarted = true;
        return;
    }
    // A slot bound with a rate of 0 or less has no period and never fires.
    if (m_fPeriod <= 0.0f)
        return;

    const float fGeneral = m_kGeneral.Elapsed();
    float fNow = fGeneral;
    // With a fast clock in use the earlier of the two readings is taken, and the due check below
    // needs both readings past the due time.
    if (m_pRun->UseFastTimer() || TUtFastTimer::IsUsable())
    {
        const float fFast = m_kFast.Elapsed();
        if (fFast < fNow)
            fNow = fFast;
    }
    if (fGeneral - m_fDue < 0.0f || fNow - m_fDue < 0.0f)
        return;

    // Every full period beyond the due time counts as one more step. Rate 10 (period 0.1), due 0.1
    // and now 0.35 give 1 + trunc(2.5) = 3 steps and the next due time 0.1 + 3 * 0.1 = 0.4, so the
    // schedule stays on the period grid instead of drifting with late ticks.
    int iSteps = 1 + TruncateSteps((fNow - m_fDue) / m_fPeriod);
    const float fDt = fNow - m_fLastFiring;
    m_fLastFiring = fNow;
    m_fDue += static_cast<float>(iSteps) * m_fPeriod;
    ++m_uFirings;
    // Firings since the last restart divided by clock time; left unchanged until the clock passes
    // a tenth of a second.
    if (fNow > 0.1f)
        m_fMeasuredRate = static_cast<float>(m_uFirings) / fNow;

    // Far behind, or the clocks have run long: start them again at zero with
    // the next firing as far ahead as it was, so float seconds stay precise.
    if (iSteps > m_iRebaseLimit || fNow > 3.0f)
        Restart(m_fDue - fNow, false);

    // The cap applies after the rebase check so that check sees the uncapped count; the callee
    // gets at most the step limit, and steps beyond it are dropped rather than carried over.
    if (iSteps > m_iStepLimit)
        iSteps = m_iStepLimit;

    if (m_pfnCallback)
        m_pfnCallback(m_iID, iSteps, fDt);
    else
        m_pRun->OnTimer(m_iID, iSteps, fDt);
}

void TUtRunTimer::Unbind()
{
    m_bEnabled = false;
    m_bBound = false;
}

void TUtRunTimer::SetEnabled(bool bEnabled)
{
    // An always-on slot ignores disabling and enabling alike, so EnableTimer(false, -1) leaves it
    // running.
    if (m_bAlwaysOn)
        return;
    m_bEnabled = bEnabled;
}

void TUtRunTimer::SetAlwaysOn(bool bAlwaysOn)
{
    m_bAlwaysOn = bAlwaysOn;
    if (bAlwaysOn)
        m_bEnabled = true;
}

// ---- TUtRun

TUtRun::TUtRun()
    : m_pFrameClock(nullptr), m_fFps(60.0f), m_fFrameInterval(1.0f / 60.0f), m_fLoopRate(0.0f),
      m_fFrameDue(0.0f), m_bReport(true), m_bQuit(false), m_bUseFastTimer(false)
{
    for (int i = 0; i < TUT_RUN_MAXTIMERS; ++i)
        m_apTimers[i] = new TUtRunTimer(this, i);
}

TUtRun::~TUtRun()
{
    delete m_pFrameClock;
    m_pFrameClock = nullptr;
    for (int i = 0; i < TUT_RUN_MAXTIMERS; ++i)
    {
        delete m_apTimers[i];
        m_apTimers[i] = nullptr;
    }
}

void TUtRun::SetMessagePump(TUtMessagePump pfnPump, void* pContext)
{
    s_pfnPump = pfnPump;
    s_pPumpContext = pContext;
}

int TUtRun::AddTimer(float fRate, TUtRunTimerCallback* pfnCallback, int iMaxSteps, bool bFromLow)
{
    for (int n = 0; n < TUT_RUN_MAXTIMERS; ++n)
    {
        const int iIdx = bFromLow ? n : TUT_RUN_MAXTIMERS - 1 - n;
        if (!m_apTimers[iIdx]->IsBound())
        {
            m_apTimers[iIdx]->Bind(fRate, pfnCallback, iMaxSteps);
            return iIdx;
        }
    }
    return -1;
}

bool TUtRun::SetTimer(int iIdx, float fRate, TUtRunTimerCallback* pfnCallback, int iMaxSteps)
{
    if (iIdx < 0 || iIdx >= TUT_RUN_MAXTIMERS)
        return false;
    m_apTimers[iIdx]->Rebind(fRate, pfnCallback, iMaxSteps);
    return true;
}

void TUtRun::KillTimer(int iIdx)
{
    if (iIdx < 0 || iIdx >= TUT_RUN_MAXTIMERS)
        return;
    m_apTimers[iIdx]->Unbind();
}

void TUtRun::_SetSlots(int iIdx, bool bAlwaysOn, bool bValue)
{
    int iFirst = 0, iEnd = TUT_RUN_MAXTIMERS;
    if (iIdx != -1)
    {
        // The expression is logged as written.
        // clang-format off
        TUT_ASSERT(iIdx >=0 && iIdx < TUT_RUN_MAXTIMERS);
        // clang-format on
        iFirst = iIdx;
        iEnd = iIdx + 1;
    }
    for (int i = iFirst; i < iEnd; ++i)
    {
        if (bAlwaysOn)
            m_apTimers[i]->SetAlwaysOn(bValue);
        else
            m_apTimers[i]->SetEnabled(bValue);
    }
}

void TUtRun::EnableTimer(bool bEnable, int iIdx)
{
    _SetSlots(iIdx, false, bEnable);
}

void TUtRun::SetTimerAlwaysOn(bool bOn, int iIdx)
{
    _SetSlots(iIdx, true, bOn);
}

TUtRunTimer* TUtRun::GetTimer(int iIdx)
{
    TUT_ASSERT(iIdx >= 0 && iIdx < TUT_RUN_MAXTIMERS);
    return m_apTimers[iIdx];
}

void TUtRun::OnTimer(int, int, float) {}

void TUtRun::Tick(bool bPumpMessages)
{
    // The pump takes every waiting event; a quit among them ends Run once this
    // frame is done.
    if (bPumpMessages && s_pfnPump && s_pfnPump(s_pPumpContext))
        m_bQuit = true;
    for (int i = 0; i < TUT_RUN_MAXTIMERS; ++i)
        m_apTimers[i]->Tick();
}

void TUtRun::ReportFps()
{
    char acText[TUT_RUN_MAXTIMERS * 48 + 2];
    size_t uLen = 0;
    acText[0] = 0;
    for (int i = 0; i < TUT_RUN_MAXTIMERS; ++i)
    {
        if (!m_apTimers[i]->IsEnabled())
            continue;
        const int n = std::snprintf(acText + uLen, sizeof(acText) - uLen, " tID:%d fps:%3.2f", i,
                                    static_cast<double>(m_apTimers[i]->GetMeasuredRate()));
        if (n > 0)
            uLen = std::min(sizeof(acText) - 2, uLen + static_cast<size_t>(n));
    }
    acText[uLen] = '\n';
    acText[uLen + 1] = 0;
    // An empty title with kind 0 makes a plain line; the text goes through %s so a percent sign in
    // it is not read as a format.
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%s", acText);
}

void TUtRun::GetFpsText(TUtString& rsOut) const
{
    rsOut = "";
    for (int i = 0; i < TUT_RUN_MAXTIMERS; ++i)
    {
        if (m_apTimers[i]->IsEnabled())
            rsOut.AppendFormat("tID:%d fps:%3.2f, ", i,
                               static_cast<double>(m_apTimers[i]->GetMeasuredRate()));
    }
}

void TUtRun::Run(float fFps, bool bUseFastTimer)
{
    m_fFps = fFps;
    m_bUseFastTimer = bUseFastTimer;
    m_fFrameInterval = fFps > 0.0f ? 1.0f / fFps : 0.0f;

    delete m_pFrameClock;
    if (bUseFastTimer || TUtFastTimer::IsUsable())
    {
        m_pFrameClock = new TUtTimerHolder(new TUtFastTimer(5.0f), true);
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TUtRun:", "Using Fast Timer...");
    }
    else
    {
        m_pFrameClock = new TUtTimerHolder(new TUtTimer(5.0f), true);
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TUtRun:", "Using General Timer...");
    }

    // One report window.
    float fDue = 0.0f, fSlept = 0.0f, fMinSlack = 0.0f;
    int iFrames = 0, iMinSlackFrame = 0;
    // Restarting the frame clock makes fDue and all window statistics relative to the window's
    // start, so the float seconds stay small.
    auto StartWindow = [&]()
    {
        m_pFrameClock->Reset(false);
        fDue = m_fFrameInterval;
        fSlept = 0.0f;
        iFrames = 0;
        fMinSlack = 999.0f;
        iMinSlackFrame = 0;
    };
    StartWindow();

    while (!m_bQuit)
    {
        const float fPeriod = m_fFrameInterval;
        const float fSlack = fDue - m_pFrameClock->Elapsed();
        if (fSlack < fMinSlack)
        {
            fMinSlack = fSlack;
            iMinSlackFrame = iFrames;
        }

        // Sleep when more than a millisecond is left; a late frame is not run
        // twice, the frames it missed are dropped.
        int iSteps = 1;
        if (fSlack > 0.001f)
        {
            SleepSeconds(fSlack);
            fSlept += fSlack;
        }
        else if (fPeriod > 0.0f)
        {
            // A late frame skips whole missed periods: with a period of 1/60 (about 0.0167) and a
            // slack of -0.04, steps is 1 + trunc(2.4) = 3 and the next due time moves three
            // periods on.
            iSteps += TruncateSteps(-fSlack / fPeriod);
        }
        // Stored before advancing, so GetFrameDueTime during this frame's Tick gives the time the
        // frame was paced for.
        m_fFrameDue = fDue;
        fDue += static_cast<float>(iSteps) * fPeriod;

        Tick(true);
        ++iFrames;

        const float fElapsed = m_pFrameClock->Elapsed();
        if (fElapsed > 0.1f)
            m_fLoopRate = static_cast<float>(iFrames) / fElapsed;
        if (fElapsed >= m_pFrameClock->GetInterval())
        {
            if (m_bReport)
            {
                TUtString sTime;
                TUtGetTimeText(sTime, false);
                const float fSleptShare = (fSlept != 0.0f && fDue != 0.0f) ? fSlept / fDue : 0.0f;
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "\nTUtRun",
                          "Time:%s\tRPS:%.2f S(Avg):%.4f S(Peak):%.4fs:%d", sTime.GetBuffer(),
                          static_cast<double>(m_fLoopRate), static_cast<double>(fSleptShare),
                          static_cast<double>(fMinSlack), iMinSlackFrame);
                ReportFps();
            }
            StartWindow();
        }
    }
}
