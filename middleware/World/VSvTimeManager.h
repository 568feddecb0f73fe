// The world clock: the servers' world time, advanced between their messages by
// the local clock, in ticks of 100 microseconds.
#pragma once

#include "Utility/TUtTimer.h"

#include <cstdint>

class VSvTimeManager
{
public:
    enum
    {
        TICKS_PER_SECOND = 10000,
    };

    VSvTimeManager();
    virtual ~VSvTimeManager() = default;

    // Seconds in ticks, truncated; 0 for a time that is not positive (or not
    // a number), the largest tick count for one beyond it.
    virtual int64_t ToTicks(float fSeconds) const;

    // Adds the time since the last tick (the stopwatch's, not fElapsed) and
    // restarts the stopwatch.
    void Tick(float fElapsed);
    // The server's time plus half the last echo time, for the transit delay.
    void SetWorldTime(uint64_t uTime);
    void SetLastEchoTime(float fSeconds) { m_fLastEchoTime = fSeconds; }

    uint64_t GetWorldTime() const { return m_uWorldTime; }
    float GetLastEchoTime() const { return m_fLastEchoTime; }

private:
    uint64_t m_uWorldTime;
    float m_fLastEchoTime;
    // Never reports its interval as passed.
    TUtTimer m_Stopwatch;
};
