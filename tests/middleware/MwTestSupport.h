// Shared by the middleware tests: lookups in the recorded reports, and bit
// strings in stream order ('0'/'1' per bit, stream bit 0 first; a value of n
// bits appears least significant bit first).
#pragma once

#include "Network/TNwTCPSocket.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtTimer.h"
#include "platform/Clock.h"
#include "platform/KeyFile.h"
#include "testkit/FileReports.h"

#include <cstdint>
#include <functional>
#include <poll.h>
#include <string>
#include <vector>

// Whether a report's text contains sPart.
inline bool Reported(const FileReports& reports, const std::string& sPart)
{
    for (const FileReport& r : reports.All())
        if (r.sText.find(sPart) != std::string::npos)
            return true;
    return false;
}

inline bool ReportedKind(const FileReports& reports, int iKind)
{
    for (const FileReport& r : reports.All())
        if (r.iKind == iKind)
            return true;
    return false;
}

// The stream's bits from iFrom to its size.
inline std::string Bits(const TUtMemoryStream& s, uint32_t uFrom = 0)
{
    std::string out;
    for (uint32_t i = uFrom; i < s.GetBitSize(); ++i)
        out += (s.GetBuffer()[i / 8] >> (i % 8)) & 1 ? '1' : '0';
    return out;
}

// A value of n bits, least significant bit first.
inline std::string Field(uint64_t uValue, int iBits)
{
    std::string out;
    for (int i = 0; i < iBits; ++i)
        out += (uValue >> i) & 1 ? '1' : '0';
    return out;
}

// An application measures the time-stamp counter (a second of real time)
// unless the process has done so: here it is measured once on a hand-driven
// clock, before the test (or the death test's forked child) builds one.
inline void CalibrateOnce()
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    plat::ManualClock kClock;
    plat::ScopedClockSource kScope(kClock);
    kClock.SetAdvancePerRead(10000);
    TUtFastTimer::Calibrate(1.0f, true);
    s_bDone = true;
}

// Runs round() until done() holds, yielding a millisecond between rounds so
// that the kernel moves loopback bytes; false after 2000 rounds.
inline bool RoundsUntil(const std::function<bool()>& done, const std::function<void()>& round)
{
    for (int i = 0; i < 2000; ++i)
    {
        round();
        if (done())
            return true;
        ::poll(nullptr, 0, 1);
    }
    return false;
}

// Every socket of the test closed and the install folder put back.
inline void MwNetworkDown()
{
    while (TNwTCPSocket::GetInitCount() > 0)
        TNwTCPSocket::End();
    plat::SetInstallFolder(".");
}
