// Shared by the feature-system tests: the stage's timer measured on a
// hand-driven clock, and a look through the recorded reports.
#pragma once

#include "Utility/TUtTimer.h"
#include "platform/Clock.h"

#include "testkit/FileReports.h"

#include <string>

namespace ClientTest
{
// A stage measures its timer once per process: here, on a hand-driven clock.
inline void CalibrateStageTimer()
{
    plat::ManualClock kClock;
    plat::ScopedClockSource kScope(kClock);
    kClock.SetAdvancePerRead(10000);
    TUtFastTimer::Calibrate(1.0f, true);
}

// A report whose title or text holds the words.
inline bool Reported(const FileReports& reports, const std::string& sWords)
{
    for (const FileReport& r : reports.All())
        if (r.sText.find(sWords) != std::string::npos || r.sTitle.find(sWords) != std::string::npos)
            return true;
    return false;
}
} // namespace ClientTest
