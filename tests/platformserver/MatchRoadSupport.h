// What the road tests of the region's match side share: the sample
// install's tables (with rows patched as a test needs), a client of a
// region stage and its match system standing in for the room (what the
// room's script would hear is recorded), and the fixture that starts the
// server on a scenario and joins clients to a region's main match.
#pragma once

#include "Matches.h"
#include "Players.h"
#include "RoadStage.h"
#include "Server.h"

#include "base/FeatureHost.h"
#include "base/MatchHost.h"
#include "features/CtMatchInstance.h"
#include "features/CtMatchScoreMap.h"
#include "features/CtMatchSystem.h"
#include "features/MatchMsg.h"
#include "player/PlayerKinds.h"
#include "tables/TableCenter.h"

#include "Entities/VSvEnSyncSystem.h"
#include "platform/KeyFile.h"

#include "testkit/FileReports.h"
#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace matchroad
{
// The cells of one table line, quotes kept; and back.
inline std::vector<std::string> MatchRoadCells(const std::string& sLine)
{
    std::vector<std::string> kCells(1);
    bool bQuoted = false;
    for (char c : sLine)
    {
        if (c == '"')
            bQuoted = !bQuoted;
        if (c == ',' && !bQuoted)
            kCells.emplace_back();
        else
            kCells.back() += c;
    }
    return kCells;
}

inline std::string MatchRoadLine(const std::vector<std::string>& kCells)
{
    std::string s;
    for (size_t i = 0; i < kCells.size(); ++i)
        s += (i ? "," : "") + kCells[i];
    return s;
}

// The sample tables in sFolder, with the row of id sRow in sFile given new
// cells (by column).
inline bool PatchTableRow(const std::string& sFolder, const char* pcFile, const char* pcRow,
                          const std::vector<std::pair<size_t, std::string>>& kCells)
{
    const std::string sPath = sFolder + "/" + pcFile;
    std::istringstream in(dvtest::GetFile(sPath));
    std::string sOut;
    bool bFound = false;
    for (std::string sLine; std::getline(in, sLine);)
    {
        if (sLine.rfind(std::string("\"") + pcRow + "\",", 0) == 0)
        {
            std::vector<std::string> kRow = MatchRoadCells(sLine);
            for (const auto& kCell : kCells)
                if (kCell.first < kRow.size())
                    kRow[kCell.first] = "\"" + kCell.second + "\"";
            sLine = MatchRoadLine(kRow);
            bFound = true;
        }
        sOut += sLine + "\n";
    }
    return bFound && dvtest::PutFile(sPath, sOut);
}

class MatchRoadPlayer : public Nx::CtLobbyPlayer
{
public:
    explicit MatchRoadPlayer(int iID) { SetPlayerID(iID); }
};

// One client: a stage that takes the region, its match system, and what
// the room's script would hear.
struct MatchRoadClient : public Nx::FeatureHost, public Nx::MatchHost
{
    MatchRoadClient(int iPort, int iPlayerID, Nx::CtTableCenter* pTables)
        : kStage(iPort), kPlayer(iPlayerID), pTables(pTables), kMatch(this)
    {
        kMatch.SetFeatureHost(this);
        kStage.RegisterSystem(&kMatch);
    }
    ~MatchRoadClient() override { kStage.UnregisterSystem(&kMatch); }

    Nx::ClientUI* GetUI() override { return nullptr; }
    Nx::CtTableCenter* GetTables() override { return pTables; }
    Nx::Player* GetMainPlayer() override { return &kPlayer; }
    bool SendToRegion(TDsMsg& msg) override { return kStage.SendToRegion(&msg); }
    bool SendToCommunity(TDsMsg&) override { return false; }

    void CallOnMessage(const char*, int) override {}
    void CallOnMatchMessage(int iMatchID, int iDeskID, int iCode, const char* pcText, int iKind) override
    {
        kScript.push_back(std::to_string(iMatchID) + " " + std::to_string(iDeskID) + " " +
                          std::to_string(iCode) + " " + pcText + " " + std::to_string(iKind));
        kHeard.push_back(kScript.back());
    }
    void CallOnPlayerScoreChanged(int iPlayerID, Nx::AppScoreItem*) override
    {
        kScoreCalls.push_back(iPlayerID);
        kHeard.push_back("score " + std::to_string(iPlayerID));
    }
    void ShowEnterResult(int iResult) override { kEnterResults.push_back(iResult); }
    // As the room sends its game texts.
    void SendGameText(const char* pcText, int iKind) override
    {
        Nx::SMCMSG_GAME_COMMON kMessage;
        if (kMessage.WriteUp(iKind, pcText))
            kStage.SendToRegion(&kMessage);
    }
    Nx::CtPlayer* FindRoomPlayer(int iPlayerID) override
    {
        return iPlayerID == kPlayer.GetPlayerID() ? &kPlayer : nullptr;
    }
    bool HoldsItems(int, int, bool& bChecked) override
    {
        bChecked = false;
        return false;
    }
    bool GetRegionSync(TScSyncSystemIf*& pSync, TUtIntTypeIntID& kKey) override
    {
        TDsStub* pStub = kStage.GetRegionStub();
        pSync = kStage.GetEntitySystem()->GetSyncSystem();
        if (pStub == nullptr || pSync == nullptr)
            return false;
        kKey = TUtIntTypeIntID(pStub->GetStubType(), pStub->StubID());
        return true;
    }

    RegionStage kStage;
    MatchRoadPlayer kPlayer;
    Nx::CtTableCenter* pTables;
    Nx::CtMatchSystem kMatch;
    std::vector<std::string> kScript;
    std::vector<int> kScoreCalls;
    // Both of the above in the order the script would hear them.
    std::vector<std::string> kHeard;
    std::vector<int> kEnterResults;
};

class MatchRoadBase : public dvtest::RoadFixture<platformserver::Server, platformserver::Scenario>
{
protected:
    void DropPeers() override { m_kClients.clear(); }
    void StepPeers(float fDt) override
    {
        for (auto& p : m_kClients)
            p->kStage.Step(m_iCount, fDt);
    }

    // The sample tables and keys in the scratch install, which becomes the
    // install folder; the tables' folder, to patch before StartServer.
    std::string InstallSample()
    {
        const std::string sTables = m_kFolder / "table";
        EXPECT_TRUE(dvtest::CopyTables(DV_SOURCE_DIR "/data/table", sTables));
        EXPECT_EQ(0, ::mkdir((m_kFolder / "config").c_str(), 0700));
        EXPECT_TRUE(dvtest::PutFile(m_kFolder / "config/keys.cfg",
                                    dvtest::GetFile(DV_SOURCE_DIR "/data/config/keys.cfg")));
        plat::SetInstallFolder(m_kFolder.Path());
        return sTables;
    }

    // The client's tables from the install, and the server on the scenario.
    void StartServer(const std::string& sScenario, const char* pcName)
    {
        ASSERT_TRUE(m_kTables.Load((m_kFolder / "table").c_str(), 0));
        std::string sError;
        ASSERT_TRUE(platformserver::ParseScenario(sScenario, pcName, m_kScenario, sError)) << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
    }

    platformserver::MatchRecorder& Matches() { return m_pServer->GetRegion(0).GetMatches(); }
    platformserver::ServerPlayerObject& PlayerObject(int iPlayerID)
    {
        return *m_pServer->GetRegion(0).FindPlayer(iPlayerID);
    }

    // Joins as the next free account, with the region's main match built
    // and its score map asked for.
    MatchRoadClient& Join(int iPlayerID, int iRegionID = 1001)
    {
        m_kClients.push_back(
            std::make_unique<MatchRoadClient>(m_pServer->GetMasterLoginPort(), iPlayerID, &m_kTables));
        MatchRoadClient& c = *m_kClients.back();
        EXPECT_TRUE(c.kStage.Initialize());
        EXPECT_TRUE(c.kStage.GetMasterLoginConnection()->Go(false, false, true, true));
        // As the room does once its own player is in: the region known.
        EXPECT_TRUE(RoundsUntil(
            [&] { return c.kStage.GetRegionStub() != nullptr && c.kStage.GetRegionID() == iRegionID; }));
        EXPECT_NE(nullptr, c.kMatch.BuildMainMatch(iRegionID, nullptr));
        c.kMatch.SyncMainScores();
        Nx::CtEnScoreMap* pMap = c.kMatch.GetMain()->GetScoreMap();
        EXPECT_TRUE(RoundsUntil([&] { return pMap->GetConnectionState() == CON_STATE_CONNECTED; }))
            << pMap->GetConnectionState() << " " << ReportTexts();
        return c;
    }

    std::string ReportTexts() const
    {
        std::string s;
        for (const FileReport& r : m_kReports.All())
            s += r.sTitle + ": " + r.sText + "\n";
        return s;
    }

    FileReports m_kReports;
    dvtest::ScratchFolder m_kFolder{"dv_matchroad"};
    Nx::CtTableCenter m_kTables;
    std::vector<std::unique_ptr<MatchRoadClient>> m_kClients;
};
} // namespace matchroad
