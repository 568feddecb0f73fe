// Shared by the game-table tests: a fixed time zone and a fixed "now".
#pragma once

#include "Utility/TUtTime.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace ClientTest
{
// Sets TZ (a POSIX rule, so no zone files are needed) while it lives.
class TimeZone
{
public:
    explicit TimeZone(const char* pcZone)
    {
        const char* pcOld = std::getenv("TZ");
        m_bHadOld = pcOld != nullptr;
        if (pcOld)
            m_sOld = pcOld;
        Set(pcZone);
    }
    ~TimeZone()
    {
        if (m_bHadOld)
            ::setenv("TZ", m_sOld.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

    void Set(const char* pcZone)
    {
        ::setenv("TZ", pcZone, 1);
        ::tzset();
    }

private:
    std::string m_sOld;
    bool m_bHadOld = false;
};

// TUtGetTime answers Now() while it lives; tests move the clock by hand.
class FixedClock
{
public:
    explicit FixedClock(int64_t iNow) : m_pfnOld(TUtSetTimeSource(&Answer)) { Now() = iNow; }
    ~FixedClock() { TUtSetTimeSource(m_pfnOld); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void Set(int64_t iNow) { Now() = iNow; }
    void Advance(int64_t iSeconds) { Now() += iSeconds; }

private:
    static int64_t& Now()
    {
        static int64_t s_iNow = 0;
        return s_iNow;
    }
    static int64_t Answer() { return Now(); }
    TUtTimeSource m_pfnOld;
};

// Times of 2009-08-01 and 2009-08-02 in UTC.
constexpr int64_t kAug1 = 1249084800;
constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;
} // namespace ClientTest
