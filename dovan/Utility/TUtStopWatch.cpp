/*
 * Times code from a stopwatch's construction to its destruction and adds the seconds and hit
 * counts to a root, which logs its summary when destroyed. Child watches pass their time up to
 * their parent, and a scope object adds one hit to a root, read from the fast counter or from the
 * monotonic clock.
 */
#include "Utility/TUtStopWatch.h"

#include "Utility/TUtReport.h"
#include "platform/Clock.h"

TUtStopWatch::TUtStopWatch(const char* pcName, bool bStopOnDestruction)
    : TUtStopWatch(pcName, nullptr, bStopOnDestruction)
{
}

TUtStopWatch::TUtStopWatch(const char* pcName, TUtStopWatch* pParent, bool bStopOnDestruction)
    : m_kClock(-1.0f), m_dTotal(0.0), m_iHits(0), m_pParent(pParent), m_fStart(0.0f),
      m_bStopOnDestruction(bStopOnDestruction), m_sName(pcName ? pcName : "")
{
    // The start is read through m_kClock, so Stop measures elapsed time on the same clock.
    m_fStart = m_kClock.Elapsed();
}

TUtStopWatch::~TUtStopWatch()
{
    if (m_bStopOnDestruction)
        Stop();
    if (!m_pParent)
        Report();
}

void TUtStopWatch::Stop()
{
    m_dTotal += static_cast<double>(m_kClock.Elapsed() - m_fStart);
    if (m_pParent)
    {
        // The child's whole running total goes to the parent, and the child's own hit count stays
        // unchanged.
        m_pParent->m_dTotal += m_dTotal;
        ++m_pParent->m_iHits;
    }
    else
    {
        ++m_iHits;
    }
}

TUtString TUtStopWatch::Report()
{
    const double dAverage = m_iHits != 0 ? m_dTotal / m_iHits : 0.0;
    TUtString sText;
    sText.Format("FuncName-%s Total Time %0.5fs, Hit Count %d, Avg Process Time %0.5fs", m_sName.GetBuffer(),
                 m_dTotal, m_iHits, dAverage);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "Stop Watch Result", "%s", sText.GetBuffer());
    return sText;
}

TUtStopWatchScope::TUtStopWatchScope(TUtStopWatch& kRoot)
    : m_kRoot(kRoot), m_iStart(0), m_bFast(TUtFastTimer::IsReady())
{
    // A failed monotonic read marks the start as -1, so the destructor adds a hit of zero seconds.
    if (m_bFast)
        m_iStart = static_cast<int64_t>(TUtFastTimer::ReadCounter());
    else if (!plat::ReadMonotonic(m_iStart))
        m_iStart = -1;
}

TUtStopWatchScope::~TUtStopWatchScope()
{
    double dSeconds = 0.0;
    if (m_bFast)
    {
        const int64_t iTicks = static_cast<int64_t>(TUtFastTimer::ReadCounter()) - m_iStart;
        // Ticks are divided by the fast timer's own rate; the monotonic branch divides by
        // TUtTimer's frequency instead.
        dSeconds = static_cast<double>(iTicks) / static_cast<double>(TUtFastTimer::GetTicksPerSecond());
    }
    else
    {
        int64_t iNow = 0;
        if (m_iStart >= 0 && plat::ReadMonotonic(iNow))
            dSeconds = static_cast<double>(iNow - m_iStart) / static_cast<double>(TUtTimer::GetFrequency());
    }
    m_kRoot.AddHit(dSeconds);
}
