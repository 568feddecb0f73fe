// A scoped profiler. A stopwatch measures from its construction to its
// destruction and adds the time, with one hit, to itself or to its parent; a
// root writes its total, hit count and average to the log when it goes.
//
//   static TUtStopWatch s_kRoot("RunOnce", false);
//   TUtStopWatch kCall("RunOnce", &s_kRoot, true);   // one hit per call
#pragma once

#include "Utility/TUtString.h"
#include "Utility/TUtTimer.h"

class TUtStopWatch
{
public:
    TUtStopWatch(const char* pcName, bool bStopOnDestruction);
    TUtStopWatch(const char* pcName, TUtStopWatch* pParent, bool bStopOnDestruction);
    ~TUtStopWatch();
    TUtStopWatch(const TUtStopWatch&) = delete;
    TUtStopWatch& operator=(const TUtStopWatch&) = delete;

    // Adds the time since construction to the total; a child then hands its
    // total and one hit to its parent, a root counts the hit itself.
    void Stop();
    // "FuncName-<name> Total Time <s>s, Hit Count <n>, Avg Process Time <s>s",
    // written to the log and returned. The average of no hits is 0.
    TUtString Report();

    // One hit of dSeconds, as a child's Stop hands its parent.
    void AddHit(double dSeconds)
    {
        m_dTotal += dSeconds;
        ++m_iHits;
    }

    double GetTotal() const { return m_dTotal; }
    int GetHitCount() const { return m_iHits; }
    const TUtString& GetName() const { return m_sName; }

private:
    TUtTimer m_kClock;
    double m_dTotal;
    int m_iHits;
    TUtStopWatch* m_pParent;
    float m_fStart;
    bool m_bStopOnDestruction;
    TUtString m_sName;
};

// One timed hit on a root, for scopes passed on every message: unlike a
// child stopwatch it copies no name, and it reads the time-stamp counter when
// the process has already found it usable (the monotonic clock otherwise).
class TUtStopWatchScope
{
public:
    explicit TUtStopWatchScope(TUtStopWatch& kRoot);
    ~TUtStopWatchScope();
    TUtStopWatchScope(const TUtStopWatchScope&) = delete;
    TUtStopWatchScope& operator=(const TUtStopWatchScope&) = delete;

private:
    TUtStopWatch& m_kRoot;
    int64_t m_iStart;
    bool m_bFast;
};
