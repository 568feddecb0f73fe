/*
 * Sends every clock read and sleep to an installed IClockSource, or to CLOCK_MONOTONIC, the
 * time-stamp counter and nanosleep when none is installed. The source pointer is atomic and loaded
 * on each call, so a swap by SetClockSource applies from the next call. ManualClock is a source
 * whose time and counter move only through its own calls.
 */
#include "platform/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
// The compiler's own built-in: <x86intrin.h> would bring every extension's
// header (some 40,000 lines) into the unit for this one instruction.
#define PLAT_HAS_TSC 1
#else
#define PLAT_HAS_TSC 0
#endif

namespace plat
{
namespace
{

bool SystemMonotonic(int64_t& riNanoseconds)
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return false;
    // Example: tv_sec 2 and tv_nsec 5 give 2000000005 nanoseconds.
    riNanoseconds = static_cast<int64_t>(ts.tv_sec) * kMonotonicFrequency + ts.tv_nsec;
    return true;
}

uint64_t SystemTsc()
{
#if PLAT_HAS_TSC
    return __builtin_ia32_rdtsc();
#else
    // Monotonic nanoseconds stand in; a failed read leaves 0.
    int64_t iNow = 0;
    SystemMonotonic(iNow);
    return static_cast<uint64_t>(iNow);
#endif
}

void SystemSleep(uint32_t uMilliseconds)
{
    timespec kLeft;
    kLeft.tv_sec = uMilliseconds / 1000;
    kLeft.tv_nsec = static_cast<long>(uMilliseconds % 1000) * 1000000L;
    // A signal cuts the sleep short; go on sleeping for what is left.
    while (nanosleep(&kLeft, &kLeft) != 0 && errno == EINTR)
    {
    }
}

std::atomic<IClockSource*> s_pSource{nullptr};

} // namespace

IClockSource* SetClockSource(IClockSource* pSource)
{
    return s_pSource.exchange(pSource);
}

bool ReadMonotonic(int64_t& riNanoseconds)
{
    IClockSource* pSource = s_pSource.load(std::memory_order_acquire);
    return pSource ? pSource->ReadMonotonic(riNanoseconds) : SystemMonotonic(riNanoseconds);
}

int64_t MonotonicNanoseconds()
{
    int64_t iNow = 0;
    return ReadMonotonic(iNow) ? iNow : 0;
}

uint64_t ReadTsc()
{
    IClockSource* pSource = s_pSource.load(std::memory_order_acquire);
    return pSource ? pSource->ReadTsc() : SystemTsc();
}

bool HasTsc()
{
    IClockSource* pSource = s_pSource.load(std::memory_order_acquire);
    return pSource ? pSource->HasTsc() : PLAT_HAS_TSC != 0;
}

void SleepMilliseconds(uint32_t uMilliseconds)
{
    IClockSource* pSource = s_pSource.load(std::memory_order_acquire);
    if (pSource)
        pSource->SleepMilliseconds(uMilliseconds);
    else
        SystemSleep(uMilliseconds);
}

// Time starts at one second; the counter runs at 3e9 ticks per second awake and asleep until
// changed.
ManualClock::ManualClock()
    : m_iNow(kMonotonicFrequency), m_dTsc(0.0), m_dTscRate(3.0e9), m_dSleepTscRate(3.0e9), m_iPerRead(0),
      m_bFail(false), m_bHasTsc(true)
{
}

bool ManualClock::ReadMonotonic(int64_t& riNanoseconds)
{
    if (m_bFail)
        return false;
    // Moving time on before the read lets a loop waiting on the clock reach its deadline; a step
    // of 0 leaves time alone.
    AdvanceNanoseconds(m_iPerRead);
    riNanoseconds = m_iNow;
    return true;
}

uint64_t ManualClock::ReadTsc()
{
    return static_cast<uint64_t>(m_dTsc);
}

void ManualClock::SleepMilliseconds(uint32_t uMilliseconds)
{
    m_kSleeps.push_back(uMilliseconds);
    const int64_t iNs = static_cast<int64_t>(uMilliseconds) * 1000000;
    m_iNow += iNs;
    // Example: a 10 ms sleep at the default rate adds 1e7 ns and 3e9 * 1e7 / 1e9 = 3e7 ticks.
    m_dTsc += m_dSleepTscRate * static_cast<double>(iNs) / kMonotonicFrequency;
}

void ManualClock::AdvanceNanoseconds(int64_t iNanoseconds)
{
    m_iNow += iNanoseconds;
    m_dTsc += m_dTscRate * static_cast<double>(iNanoseconds) / kMonotonicFrequency;
}

void ManualClock::AdvanceSeconds(double dSeconds)
{
    // Rounds halves away from zero: 2.6e-9 s gives 3 ns, -2.6e-9 s gives -3 ns.
    AdvanceNanoseconds(static_cast<int64_t>(dSeconds * kMonotonicFrequency + (dSeconds >= 0 ? 0.5 : -0.5)));
}

} // namespace plat
