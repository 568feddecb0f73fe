/*
 * Counts world time in ticks: the stopwatch advances it between calls, and the server's time
 * resets it with half the echo added.
 */
#include "World/VSvTimeManager.h"

#include <limits>

VSvTimeManager::VSvTimeManager() : m_uWorldTime(0), m_fLastEchoTime(0.0f), m_Stopwatch(-1.0f) {}

int64_t VSvTimeManager::ToTicks(float fSeconds) const
{
    const double dTicks = double(fSeconds) * double(TICKS_PER_SECOND);
    if (!(dTicks > 0.0))
        return 0;
    // Beyond this the conversion would be undefined.
    if (dTicks >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    return int64_t(dTicks);
}

void VSvTimeManager::Tick(float)
{
    m_uWorldTime += uint64_t(ToTicks(m_Stopwatch.Elapsed()));
    m_Stopwatch.Reset(false);
}

void VSvTimeManager::SetWorldTime(uint64_t uTime)
{
    // Example: a last echo of 0.2 s adds 0.1 s, that is 1000 ticks.
    m_uWorldTime = uTime + uint64_t(ToTicks(m_fLastEchoTime / 2.0f));
}
