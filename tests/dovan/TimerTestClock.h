// A hand-driven clock for the timer, run-loop and stopwatch tests, with the
// time-stamp counter calibrated against it (exactly 3 GHz, usable), and a
// recorder for what the core library reports.
#pragma once

#include "Utility/TUtReport.h"
#include "Utility/TUtTimer.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct ReportLine
{
    int iMode, iKind;
    std::string sTitle, sText;
};

inline std::vector<ReportLine>& Reports()
{
    static std::vector<ReportLine> s_kLines;
    return s_kLines;
}

inline void RecordReport(int iMode, int iKind, const char* pcTitle, const char* pcText)
{
    Reports().push_back({iMode, iKind, pcTitle, pcText});
}

class ManualClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pfnOldReport = TUtSetReportHook(&RecordReport);
        Reports().clear();
        Calibrate();
    }
    void TearDown() override { TUtSetReportHook(m_pfnOldReport); }

    // Runs the one-second measurement on the manual clock: 10 us a read lets
    // the busy half end after exactly half a second.
    void Calibrate()
    {
        m_kClock.SetAdvancePerRead(10000);
        TUtFastTimer::Calibrate(1.0f, true);
        m_kClock.SetAdvancePerRead(0);
        m_kClock.ClearSleeps();
    }

    void Advance(double dSeconds) { m_kClock.AdvanceSeconds(dSeconds); }

    plat::ManualClock m_kClock;
    plat::ScopedClockSource m_kScope{m_kClock};
    TUtReportHook m_pfnOldReport = nullptr;
};
