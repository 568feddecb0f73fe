// Shared by the feature-system tests: the stage's timer measured on a
// hand-driven clock, a feature host over a bare middleware client, and a
// look through the recorded reports.
#pragma once

#include "base/FeatureHost.h"

#include "Client/VSvCtClient.h"
#include "Utility/TUtTimer.h"
#include "platform/Clock.h"

#include "testkit/FileReports.h"

#include <functional>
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

// What a stage hands its feature systems, over a bare middleware client:
// its stubs carry the sends; the UI, tables and main player are what the
// test sets (null by default).
class BareFeatureHost : public Nx::FeatureHost
{
public:
    explicit BareFeatureHost(VSvCtClient& kStage) : m_kStage(kStage) {}
    Nx::ClientUI* GetUI() override { return pUI; }
    Nx::CtTableCenter* GetTables() override { return pTables; }
    Nx::Player* GetMainPlayer() override { return fnMainPlayer ? fnMainPlayer() : nullptr; }
    bool SendToRegion(TDsMsg& msg) override { return m_kStage.SendToRegion(&msg); }
    bool SendToCommunity(TDsMsg& msg) override { return m_kStage.SendToCommunity(&msg); }

    Nx::ClientUI* pUI = nullptr;
    Nx::CtTableCenter* pTables = nullptr;
    std::function<Nx::Player*()> fnMainPlayer;

private:
    VSvCtClient& m_kStage;
};

// A report whose title or text holds the words.
inline bool Reported(const FileReports& reports, const std::string& sWords)
{
    for (const FileReport& r : reports.All())
        if (r.sText.find(sWords) != std::string::npos || r.sTitle.find(sWords) != std::string::npos)
            return true;
    return false;
}
} // namespace ClientTest
