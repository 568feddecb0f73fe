// What the scenario tests share: the entries every scenario needs, with the
// accounts a test names, and the check that each text of a table is refused
// with the error it should give (the file and the line first).
#pragma once

#include "Scenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scenariotest
{
// Five lines: an entry added behind them starts on line 6.
inline std::string Base(const char* pcAccounts)
{
    return std::string("SERVERMANAGERID = 1;\nGAMEBASEID = 1;\nCOMMUNITYID = 1;\nACCOUNTS = ") + pcAccounts +
           ";\nREGIONS = 1, 1, R, S;\n";
}

struct Fault
{
    std::string sText;
    const char* pcError;
};

// Each text, read as "s.cfg", is refused with an error that starts as given.
inline void ExpectRefused(const std::vector<Fault>& kFaults)
{
    for (const Fault& c : kFaults)
    {
        SCOPED_TRACE(c.sText);
        platformserver::Scenario s;
        std::string sError;
        EXPECT_FALSE(platformserver::ParseScenario(c.sText, "s.cfg", s, sError));
        EXPECT_EQ(sError.rfind(c.pcError, 0), 0u) << sError;
    }
}
} // namespace scenariotest
