// A hand-driven clock for the timer, run-loop and stopwatch tests (its
// time-stamp counter runs at 3 GHz; the fast timer counts its nanoseconds),
// and a recorder for what the core library reports.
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

// Never destroyed: a static that reports from its destructor at exit (a
// profiling stopwatch, in a death test's child that ends with the recorder
// still hooked) still finds it.
inline std::vector<ReportLine>& Reports()
{
    static std::vector<ReportLine>* s_pLines = new std::vector<ReportLine>;
    return *s_pLines;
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

    // Takes the fast timer's rate afresh on the manual clock (10 us a read
    // would let a measurement's busy half end).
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
