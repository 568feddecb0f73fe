/*
 * Two interval timers and a holder that picks one of them. TUtTimer records a start count of the
 * platform's monotonic clock and divides the difference from a fresh read by the clock's
 * frequency. TUtFastTimer does the same on monotonic nanoseconds, but takes its rate from the
 * process-wide s_kCounter, which Calibrate fills once and Track can later refine from another
 * clock's elapsed times. Calibrate must run before a fast timer's rate is used, and the
 * constructor, IsUsable, GetTicksPerSecond and StartTracking all call it. TUtTimerHolder owns or
 * borrows one timer and forwards Reset, Elapsed and GetInterval to it.
 */
#include "Utility/TUtTimer.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"
#include "platform/Clock.h"

namespace
{

// The counter's rate, measured once per process. Written on the main thread at
// start-up, before other threads use a timer.
struct FastCounter
{
    // Set by Calibrate; any later Calibrate call without bForce returns early.
    bool bCalibrated = false;
    bool bUsable = false;
    // Counts per second used by every fast timer; Elapsed divides by 1 instead while this is 0.
    int64_t iTicksPerSecond = 0;

    // Rate tracking.
    bool bTracking = false;
    // Once true, Track stops recomputing the rate until four disagreeing samples in a row adopt a
    // new one.
    bool bSettled = false;
    int64_t iLastCount = 0;
    // Ticks and seconds summed over samples within a tenth of the current rate; their quotient
    // becomes the rate.
    int64_t iAgreedTicks = 0;
    float fAgreedSeconds = 0.0f;
    // Totals of the current run of disagreeing samples; they replace the agreed totals when the
    // run reaches four.
    int64_t iCandidateTicks = 0;
    float fCandidateSeconds = 0.0f;
    int iRun = 0; // > 0: fast samples in a row, < 0: slow ones
};

// Shared by all fast timers with no lock, hence the start-up rule above.
FastCounter s_kCounter;

} // namespace

int64_t TUtAbs64(int64_t iValue)
{
    return iValue < 0 ? -iValue : iValue;
}

// ---- TUtTimer

TUtTimer::TUtTimer(float fInterval) : m_iStart(0), m_fInterval(fInterval), m_bEnabled(true)
{
    // Starts counting at once, unlike TUtFastTimer, whose constructor leaves the start at 0.
    Reset(false);
}

int64_t TUtTimer::GetFrequency()
{
    return plat::kMonotonicFrequency;
}

float TUtTimer::Elapsed() const
{
    int64_t iNow = 0;
    if (!plat::ReadMonotonic(iNow))
        return 0.0f;
    // Example: with a frequency of 1000000000 and 2500000000 counts since the start this gives 2.5
    // seconds; the division is done in double before narrowing to float.
    return static_cast<float>(static_cast<double>(iNow - m_iStart) / static_cast<double>(GetFrequency()));
}

bool TUtTimer::IsTimeUp() const
{
    // Disabled and negative-interval timers never fire; an interval of exactly 0 fires without
    // reading the clock.
    if (!m_bEnabled || m_fInterval < 0.0f)
        return false;
    if (m_fInterval == 0.0f)
        return true;
    return Elapsed() >= m_fInterval;
}

void TUtTimer::Reset(bool bKeepPhase)
{
    if (bKeepPhase)
    {
        // Example: at 1000000000 counts per second and an interval of 0.25, the start moves on by
        // 250000000 counts whatever the time now is, so a late check does not push later deadlines
        // back.
        m_iStart += static_cast<int64_t>(static_cast<double>(GetFrequency()) * m_fInterval);
        return;
    }
    int64_t iNow = 0;
    // If the read fails, iNow stays 0 and the start becomes 0 after the assert.
    bool bOK = plat::ReadMonotonic(iNow);
    TUT_ASSERT(bOK);
    m_iStart = iNow;
}

// ---- TUtFastTimer

TUtFastTimer::TUtFastTimer(float fInterval)
    : m_iStart(0), m_fInterval(fInterval), m_bEnabled(true), m_bUsable(false)
{
    // Only the first fast timer in the process fills s_kCounter; later ones copy the stored
    // verdict into m_bUsable.
    Calibrate(1.0f, false);
    m_bUsable = s_kCounter.bUsable;
}

uint64_t TUtFastTimer::ReadCounter()
{
    // The monotonic clock: read through the vDSO it costs about what the
    // time-stamp counter does, and its rate is known without measuring.
    return static_cast<uint64_t>(plat::MonotonicNanoseconds());
}

float TUtFastTimer::Elapsed() const
{
    const int64_t iTicks = static_cast<int64_t>(ReadCounter()) - m_iStart;
    const int64_t iRate = s_kCounter.iTicksPerSecond > 0 ? s_kCounter.iTicksPerSecond : 1;
    return static_cast<float>(static_cast<double>(iTicks) / static_cast<double>(iRate));
}

bool TUtFastTimer::IsTimeUp() const
{
    // Unlike TUtTimer, an interval of 0 is not special-cased: it is up whenever Elapsed is not
    // negative.
    if (!m_bEnabled || m_fInterval < 0.0f)
        return false;
    return Elapsed() >= m_fInterval;
}

void TUtFastTimer::Reset(bool bKeepPhase)
{
    if (bKeepPhase)
        m_iStart += static_cast<int64_t>(static_cast<double>(s_kCounter.iTicksPerSecond) * m_fInterval);
    else
        m_iStart = static_cast<int64_t>(ReadCounter());
}

float TUtFastTimer::GetProgress() const
{
    if (m_fInterval <= 0.0f)
        return 0.0f;
    return Elapsed() / m_fInterval;
}

void TUtFastTimer::Calibrate(float fSeconds, bool bForce)
{
    // The counter's rate is fixed: there is nothing to wait for.
    (void)fSeconds;
    if (s_kCounter.bCalibrated && !bForce)
        return;
    int64_t iNow = 0;
    s_kCounter.iTicksPerSecond = plat::kMonotonicFrequency;
    // The value read is discarded; only whether the read succeeded is kept.
    s_kCounter.bUsable = plat::ReadMonotonic(iNow);
    s_kCounter.bCalibrated = true;
}

bool TUtFastTimer::Measure(int64_t& riTicksPerSecond, float fSeconds)
{
    const float fMeasureTime = fSeconds;
    TUT_ASSERT(fMeasureTime > 0.0f);
    // Half the time is spent busy-waiting on a TUtTimer and the other half asleep, each counted in
    // time-stamp ticks.
    const float fHalf = fMeasureTime / 2.0f;

    TUtTimer kClock(fHalf);
    kClock.Reset(false);
    int64_t iBegin = static_cast<int64_t>(plat::ReadTsc());
    while (!kClock.IsTimeUp())
    {
    }
    const int64_t iBusyTicks = static_cast<int64_t>(plat::ReadTsc()) - iBegin;

    iBegin = static_cast<int64_t>(plat::ReadTsc());
    plat::SleepMilliseconds(static_cast<uint32_t>(fHalf * 1000.0f));
    const int64_t iSleepTicks = static_cast<int64_t>(plat::ReadTsc()) - iBegin;

    // Only the busy half sets the rate. Example: fSeconds 1 gives fHalf 0.5, and 1500000000 busy
    // ticks give 3000000000 per second.
    riTicksPerSecond = static_cast<int64_t>(static_cast<double>(iBusyTicks) / fHalf);
    // With 1500000000 busy ticks, the sleeping half must count within 75000000 of that (a
    // twentieth) for the result to be true.
    return iBusyTicks > 0 && TUtAbs64(iBusyTicks - iSleepTicks) <= iBusyTicks / 20;
}

bool TUtFastTimer::IsUsable()
{
    Calibrate(1.0f, false);
    return s_kCounter.bUsable;
}

bool TUtFastTimer::IsReady()
{
    // Reads the flags only, so it never triggers a calibration.
    return s_kCounter.bCalibrated && s_kCounter.bUsable && s_kCounter.iTicksPerSecond > 0;
}

int64_t TUtFastTimer::GetTicksPerSecond()
{
    Calibrate(1.0f, false);
    return s_kCounter.iTicksPerSecond;
}

void TUtFastTimer::StartTracking()
{
    Calibrate(1.0f, false);
    s_kCounter.iLastCount = static_cast<int64_t>(ReadCounter());
    s_kCounter.bTracking = true;
}

void TUtFastTimer::Track(float fTimePass)
{
    FastCounter& k = s_kCounter;
    if (!k.bTracking)
    {
        // The first call only records a baseline; there is no interval to measure yet.
        StartTracking();
        return;
    }
    TUT_ASSERT(fTimePass > 0.0f);

    const int64_t iNow = static_cast<int64_t>(ReadCounter());
    const int64_t iDelta = iNow - k.iLastCount;
    k.iLastCount = iNow;
    // A counter that went backwards gives no sample, but the baseline has already moved to now.
    if (iDelta < 0)
        return;

    // Example: at a rate of 1000000000, 520000000 ticks over 0.5 seconds give 1040000000, within
    // the tenth of 100000000, so the sample joins the agreed totals.
    const int64_t iMeasured = static_cast<int64_t>(static_cast<double>(iDelta) / fTimePass);
    if (TUtAbs64(iMeasured - k.iTicksPerSecond) <= k.iTicksPerSecond / 10)
    {
        k.iRun = 0;
        k.iAgreedTicks += iDelta;
        k.fAgreedSeconds += fTimePass;
    }
    else
    {
        // Four disagreeing samples in a row, all too fast or all too slow, make
        // a new rate; a mixed run starts over.
        if (iMeasured > k.iTicksPerSecond)
        {
            if (k.iRun > 0)
            {
                k.iCandidateTicks += iDelta;
                k.fCandidateSeconds += fTimePass;
                ++k.iRun;
            }
            else
            {
                k.iCandidateTicks = iDelta;
                k.fCandidateSeconds = fTimePass;
                k.iRun = 1;
            }
        }
        else
        {
            if (k.iRun < 0)
            {
                k.iCandidateTicks += iDelta;
                k.fCandidateSeconds += fTimePass;
                --k.iRun;
            }
            else
            {
                k.iCandidateTicks = iDelta;
                k.fCandidateSeconds = fTimePass;
                k.iRun = -1;
            }
        }
        // Example: four samples in a row each giving 1200000000 against 1000000000 bring iRun to
        // 4; their totals become the agreed totals and the rate is recomputed below.
        if (k.iRun != 4 && k.iRun != -4)
            return;
        k.iAgreedTicks = k.iCandidateTicks;
        k.fAgreedSeconds = k.fCandidateSeconds;
        k.iRun = 0;
        k.bSettled = false;
    }

    if (!k.bSettled)
    {
        const int64_t iOld = k.iTicksPerSecond;
        // The rate is the quotient of the whole agreed totals, so each new sample moves it less as
        // the totals grow.
        k.iTicksPerSecond = static_cast<int64_t>(static_cast<double>(k.iAgreedTicks) / k.fAgreedSeconds);
        // The change is counted in units of 1048576 ticks per second and logged only beyond 3 such
        // units.
        const int64_t iChange = (k.iTicksPerSecond - iOld) / 1048576;
        if (TUtAbs64(iChange) > 3)
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                      "FA-timer Ticks per sec.:%.2f MHz, std dif.:%.2f MHz",
                      static_cast<double>(k.iTicksPerSecond / 1048576), static_cast<double>(iChange));
        // After more than 36 agreed seconds recomputing stops, though agreeing samples still add
        // to the totals.
        if (k.fAgreedSeconds > 36.0f)
            k.bSettled = true;
    }
}

// ---- TUtTimerHolder

TUtTimerHolder::TUtTimerHolder(int iKind) : m_pGeneral(nullptr), m_pFast(nullptr), m_bOwns(true)
{
    switch (iKind)
    {
    case KIND_BEST:
        // IsUsable runs Calibrate, and the general timer is the fallback when the monotonic clock
        // could not be read.
        if (TUtFastTimer::IsUsable())
            m_pFast = new TUtFastTimer(-1.0f);
        else
            m_pGeneral = new TUtTimer(-1.0f);
        break;
    case KIND_FAST:
        m_pFast = new TUtFastTimer(-1.0f);
        break;
    case KIND_GENERAL:
        m_pGeneral = new TUtTimer(-1.0f);
        break;
    // An unknown kind leaves both pointers null, which the forwarding methods assert against.
    default:
        break;
    }
}

TUtTimerHolder::TUtTimerHolder(TUtTimer* pClock, bool bOwns)
    : m_pGeneral(pClock), m_pFast(nullptr), m_bOwns(bOwns)
{
}

TUtTimerHolder::TUtTimerHolder(TUtFastTimer* pClock, bool bOwns)
    : m_pGeneral(nullptr), m_pFast(pClock), m_bOwns(bOwns)
{
}

TUtTimerHolder::~TUtTimerHolder()
{
    // Borrowed timers are left to their owner; deleting the null pointer of the unused kind does
    // nothing.
    if (m_bOwns)
    {
        delete m_pGeneral;
        delete m_pFast;
    }
    m_pGeneral = nullptr;
    m_pFast = nullptr;
}

void TUtTimerHolder::Reset(bool bKeepPhase)
{
    TUT_ASSERT(m_pGeneral || m_pFast);
    // The general timer wins if both are set, which no constructor does.
    if (m_pGeneral)
        m_pGeneral->Reset(bKeepPhase);
    else
        m_pFast->Reset(bKeepPhase);
}

float TUtTimerHolder::Elapsed() const
{
    TUT_ASSERT(m_pGeneral || m_pFast);
    return m_pGeneral ? m_pGeneral->Elapsed() : m_pFast->Elapsed();
}

float TUtTimerHolder::GetInterval() const
{
    TUT_ASSERT(m_pGeneral || m_pFast);
    return m_pGeneral ? m_pGeneral->GetInterval() : m_pFast->GetInterval();
}
