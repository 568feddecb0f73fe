// The match system against the region's match side over 127.0.0.1: the
// score map's records become the main match's score items, a paid
// registration takes the fee and the ticket and comes back as status 1
// through the map, requests sent past the client's checks are refused and
// move nothing, a closed match's entry is answered 19, and rank pushes
// reach the room's script hook as 522 and 523; the room script drives its
// main match through its bindings.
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
#include "player/PlayerElements.h"
#include "player/PlayerKinds.h"
#include "script/CtScript.h"
#include "tables/TableCenter.h"

#include "Entities/VSvEnSyncSystem.h"
#include "Score/VSvEnScoreInfo.h"
#include "platform/KeyFile.h"

#include "testkit/FileReports.h"
#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace platformserver;

namespace
{
typedef dvtest::RoadFixture<platformserver::Server, platformserver::Scenario> MatchRoadFixture;

// Ann can pay; Bob cannot; Cid can pay but holds no ticket. Ann and Bob
// have score records of app 1.
const char* const kMatchRoadScenario = "SERVERMANAGERID = 3;\n"
                                       "GAMEBASEID = 9;\n"
                                       "COMMUNITYID = 4;\n"
                                       "ACCOUNTS = alice, 1001, bob, 1002, cid, 1003;\n"
                                       "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
                                       "PLAYERS = 5, 1001, \"Ann\", 12, 1, 3, 0, 500, 70, 1001,\n"
                                       "          6, 1002, \"Bob\", 12, 0, 3, 0, 50, 0, 1001,\n"
                                       "          7, 1003, \"Cid\", 12, 0, 3, 0, 500, 0, 1001;\n"
                                       "ITEMBAGS = 1001, 0, 8, 1001, 1, 8, 1003, 0, 8, 1003, 1, 8;\n"
                                       "ITEMS = 1001, 1, 0, 1001, 2;\n"
                                       "SCORES = 1001, 1, 500, 20, 10, 6, 3, 0,\n"
                                       "         1002, 1, 80, 0, 4, 1, 1, 0;\n";

// The cells of one table line, quotes kept; and back.
std::vector<std::string> MatchRoadCells(const std::string& sLine)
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

std::string MatchRoadLine(const std::vector<std::string>& kCells)
{
    std::string s;
    for (size_t i = 0; i < kCells.size(); ++i)
        s += (i ? "," : "") + kCells[i];
    return s;
}

// The sample tables in sFolder, with the row of id sRow in sFile given new
// cells (by column).
bool PatchTableRow(const std::string& sFolder, const char* pcFile, const char* pcRow,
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

bool CopyTables(const std::string& sFrom, const std::string& sTo)
{
    if (::mkdir(sTo.c_str(), 0700) != 0)
        return false;
    DIR* pDir = ::opendir(sFrom.c_str());
    if (pDir == nullptr)
        return false;
    bool bOk = true;
    while (dirent* pEntry = ::readdir(pDir))
    {
        const std::string sName = pEntry->d_name;
        if (sName.size() > 4 && sName.compare(sName.size() - 4, 4, ".tab") == 0)
            bOk = bOk && dvtest::PutFile(sTo + "/" + sName, dvtest::GetFile(sFrom + "/" + sName));
    }
    ::closedir(pDir);
    return bOk;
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
    }
    void CallOnPlayerScoreChanged(int iPlayerID, Nx::AppScoreItem*) override
    {
        kScoreCalls.push_back(iPlayerID);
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
    std::vector<int> kEnterResults;
};

class MatchRoadTest : public MatchRoadFixture
{
protected:
    void DropPeers() override { m_kClients.clear(); }
    void StepPeers(float fDt) override
    {
        for (auto& p : m_kClients)
            p->kStage.Step(m_iCount, fDt);
    }

    void SetUp() override
    {
        MatchRoadFixture::SetUp();
        // The sample install, whose app 1 costs 100 money and a ticket of
        // item 1001, and whose match 2001 is closed.
        const std::string sTables = m_kFolder / "table";
        ASSERT_TRUE(CopyTables(DV_SOURCE_DIR "/data/table", sTables));
        ASSERT_TRUE(PatchTableRow(sTables, "app.tab", "1", {{22, "1"}, {23, "100"}, {26, "1001"}}));
        ASSERT_TRUE(
            PatchTableRow(sTables, "matchlist.tab", "2001", {{37, "2009-08-01 20:00,2009-08-01 22:00"}}));
        ASSERT_EQ(0, ::mkdir((m_kFolder / "config").c_str(), 0700));
        ASSERT_TRUE(dvtest::PutFile(m_kFolder / "config/keys.cfg",
                                    dvtest::GetFile(DV_SOURCE_DIR "/data/config/keys.cfg")));
        plat::SetInstallFolder(m_kFolder.Path());
        ASSERT_TRUE(m_kTables.Load(sTables.c_str(), 0));
        std::string sError;
        ASSERT_TRUE(ParseScenario(kMatchRoadScenario, "match.cfg", m_kScenario, sError)) << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
    }

    MatchRecorder& Matches() { return m_pServer->GetRegion(0).GetMatches(); }
    ServerPlayerObject& PlayerObject(int iPlayerID) { return *m_pServer->GetRegion(0).FindPlayer(iPlayerID); }

    // Joins as the next free account, with the main match built and its
    // score map asked for.
    MatchRoadClient& Join(int iPlayerID)
    {
        m_kClients.push_back(
            std::make_unique<MatchRoadClient>(m_pServer->GetMasterLoginPort(), iPlayerID, &m_kTables));
        MatchRoadClient& c = *m_kClients.back();
        EXPECT_TRUE(c.kStage.Initialize());
        EXPECT_TRUE(c.kStage.GetMasterLoginConnection()->Go(false, false, true, true));
        // As the room does once its own player is in: the region known.
        EXPECT_TRUE(RoundsUntil(
            [&] { return c.kStage.GetRegionStub() != nullptr && c.kStage.GetRegionID() == 1001; }));
        EXPECT_NE(nullptr, c.kMatch.BuildMainMatch(1001, nullptr));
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
} // namespace

TEST_F(MatchRoadTest, TheScoreMapsRecordsAreTheMainMatchsScoreItems)
{
    MatchRoadClient& kAnn = Join(5);
    Nx::CtMatchInstance* pMain = kAnn.kMatch.GetMain();
    ASSERT_EQ(2, pMain->GetScoreItemCount());
    // One call a record.
    EXPECT_EQ(2u, kAnn.kScoreCalls.size());
    const Nx::AppScoreItem* pAnn = pMain->GetScoreItem(5);
    ASSERT_NE(nullptr, pAnn);
    EXPECT_EQ(1, pAnn->iAppID);
    EXPECT_EQ(500, pAnn->iScore);
    EXPECT_EQ(20, pAnn->iAppMoney);
    EXPECT_EQ(6, pAnn->iWinRound);
    EXPECT_EQ(3, pAnn->iLoseRound);
    EXPECT_EQ(1, pAnn->iPeaceRound);
    EXPECT_EQ(2, pMain->GetScoreItem(6)->iPeaceRound);
    // Ann is in the room: she keeps a copy under the app.
    ASSERT_NE(nullptr, kAnn.kPlayer.GetAppScoreItem(1));
    EXPECT_EQ(500, kAnn.kPlayer.GetAppScoreItem(1)->iScore);

    // An erased record takes the item with it.
    ASSERT_TRUE(Matches().EraseScore(1002, 1));
    ASSERT_TRUE(RoundsUntil([&] { return pMain->GetScoreItem(6) == nullptr; }));
    EXPECT_EQ(1, pMain->GetScoreItemCount());
}

TEST_F(MatchRoadTest, APaidRegistrationTakesFeeAndTicketAndComesBackThroughTheMap)
{
    MatchRoadClient& kAnn = Join(5);
    // What the client knows of Ann's money passes its own check.
    kAnn.kPlayer.SetMoney(500);
    Nx::CtMatchInstance* pMain = kAnn.kMatch.GetMain();
    pMain->RequestRegister(0, 0);
    ASSERT_TRUE(RoundsUntil([&] { return pMain->GetScoreItem(5)->cUserAppStatus == 1; }));
    EXPECT_EQ(400, PlayerObject(5).GetInt(Nx::PLAYER_INDEX_MONEY));
    EXPECT_EQ(1u, m_pServer->GetRegion(0).GetItems()->CountOf(1001, 1001));
    EXPECT_TRUE(Matches().GetRefusals().empty());
    // Registered already: refused, nothing moves.
    pMain->SendMatchMessage(500, "{0}", 0);
    ASSERT_TRUE(RoundsUntil([&] { return Matches().GetRefusals().size() == 1; }));
    EXPECT_EQ(400, PlayerObject(5).GetInt(Nx::PLAYER_INDEX_MONEY));
    // A cancel gives both back.
    pMain->RequestCancelRegister(0);
    ASSERT_TRUE(RoundsUntil([&] { return pMain->GetScoreItem(5)->cUserAppStatus == 0; }));
    EXPECT_EQ(500, PlayerObject(5).GetInt(Nx::PLAYER_INDEX_MONEY));
    EXPECT_EQ(2u, m_pServer->GetRegion(0).GetItems()->CountOf(1001, 1001));
}

TEST_F(MatchRoadTest, RequestsPastTheClientsChecksAreRefusedAndMoveNothing)
{
    MatchRoadClient& kAnn = Join(5);
    MatchRoadClient& kBob = Join(6);
    MatchRoadClient& kCid = Join(7);
    // Bob cannot pay, Cid holds no ticket: straight to the server.
    kBob.kMatch.GetMain()->SendMatchMessage(500, "{0}", 0);
    kCid.kMatch.GetMain()->SendMatchMessage(500, "{0}", 0);
    ASSERT_TRUE(RoundsUntil([&] { return Matches().GetRefusals().size() == 2; }));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1001, MATCH_REFUSAL_FEE}, {1001, MATCH_REFUSAL_TICKET}}),
              Matches().GetRefusals());
    EXPECT_EQ(50, PlayerObject(6).GetInt(Nx::PLAYER_INDEX_MONEY));
    EXPECT_EQ(500, PlayerObject(7).GetInt(Nx::PLAYER_INDEX_MONEY));
    EXPECT_EQ(0, Matches().FindScore(1002, 1)->GetStatus());
    EXPECT_EQ(nullptr, Matches().FindScore(1003, 1));
    // Each hears of its refusal as a match message of the refusal code.
    ASSERT_TRUE(RoundsUntil([&] { return !kBob.kScript.empty() && !kCid.kScript.empty(); }));
    EXPECT_EQ("1001 0 599  1", kBob.kScript.back());
    EXPECT_TRUE(kAnn.kScript.empty());

    // A closed match's entry is answered 19; an open one 0.
    Nx::SMCMSG_ENTER_REQUEST kClosed;
    kClosed.m_iMatchID = 2001;
    ASSERT_TRUE(kAnn.kStage.SendToRegion(&kClosed));
    Nx::SMCMSG_ENTER_REQUEST kOpen;
    kOpen.m_iMatchID = 1001;
    ASSERT_TRUE(kAnn.kStage.SendToRegion(&kOpen));
    ASSERT_TRUE(RoundsUntil([&] { return kAnn.kEnterResults.size() == 2; }));
    EXPECT_EQ((std::vector<int>{19, 0}), kAnn.kEnterResults);
}

TEST_F(MatchRoadTest, RankPushesReachTheScriptAs522And523)
{
    MatchRoadClient& kAnn = Join(5);
    Nx::SMCMSG_MATCH_RANKLIST kList;
    Nx::RankInfo kMine;
    kMine.iID = 5;
    kMine.iRank = 2;
    Nx::RankInfo kOther;
    kOther.iID = 6;
    kOther.iRank = 1;
    kList.m_kList = {kOther, kMine};
    EXPECT_EQ(1, Matches().PushRanks(kList));
    ASSERT_TRUE(RoundsUntil([&] { return kAnn.kScript.size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"1001 0 522 {\"iRank\":2} 1", "1001 0 523 {} 1"}), kAnn.kScript);
    EXPECT_EQ(5, kAnn.kMatch.GetMain()->GetRankInfo(2)->iID);
    Nx::SMCMSG_MATCH_RANK kRank;
    kRank.m_kInfo.iRank = 3;
    EXPECT_EQ(1, Matches().PushRank(kRank));
    ASSERT_TRUE(RoundsUntil([&] { return kAnn.kScript.size() == 3; }));
    EXPECT_EQ("1001 0 522 {\"iRank\":3} 1", kAnn.kScript.back());
}

TEST_F(MatchRoadTest, TheRoomScriptDrivesItsMatchThroughItsBindings)
{
    MatchRoadClient& kAnn = Join(5);
    Nx::CtScript kScript;
    lua_State* L = kScript.GetLuaState();
    // As the room hands its script the main match.
    lua_pushlightuserdata(L, kAnn.kMatch.GetScriptMainMatch());
    lua_setglobal(L, "_MainMatch");
    int iNotAMatch = 0;
    lua_pushlightuserdata(L, &iNotAMatch);
    lua_setglobal(L, "other");
    ASSERT_EQ(0,
              luaL_dostring(L, "m = tolua.cast(_MainMatch, 'CtMatchInstance') "
                               "refused = not pcall(tolua.cast, other, 'CtMatchInstance') "
                               "m:RequestStartGame(1) m:RequestCancelRegister(1) m:RequestCancelRegister(2) "
                               "m:SendMessage(7, '[1]') m:SendMessage(8, string.rep('b', 9000)) "
                               "return m:GetID(), m:GetScoreItem(5):GetScore(), refused"))
        << lua_tostring(L, -1);
    EXPECT_EQ(1001, lua_tointeger(L, -3));
    EXPECT_EQ(500, lua_tointeger(L, -2));
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);
    ASSERT_TRUE(RoundsUntil([&] { return Matches().GetCommonMessages().size() == 3; }));
    const std::vector<MatchCommonRecord>& kCommons = Matches().GetCommonMessages();
    // The start request: code 103 for desk 1, extra 0, an empty text.
    EXPECT_EQ(103, kCommons[0].iCode);
    EXPECT_EQ(1001, kCommons[0].iMatchID);
    EXPECT_EQ(1, kCommons[0].iDeskID);
    EXPECT_EQ(0, kCommons[0].iValue);
    EXPECT_EQ("", kCommons[0].sText);
    // Both cancels alike, whatever their argument.
    for (const MatchCommonRecord& k : {kCommons[1], kCommons[2]})
    {
        EXPECT_EQ(498, k.iCode);
        EXPECT_EQ(kCommons[1].iKind, k.iKind);
        EXPECT_EQ(0, k.iValue);
        EXPECT_EQ("{0}", k.sText);
    }
    EXPECT_NE(kCommons[0].iKind, kCommons[1].iKind);
    // The game text arrives whole; the one too long for a message not at all.
    ASSERT_TRUE(RoundsUntil([&] { return !Matches().GetGameMessages().empty(); }));
    for (int i = 0; i < 20; ++i)
        Round();
    ASSERT_EQ(1u, Matches().GetGameMessages().size());
    EXPECT_EQ("{\"id\":7,\"body\":[1]}", Matches().GetGameMessages()[0].sText);
    EXPECT_NE(std::string::npos, ReportTexts().find("longer than one message carries")) << ReportTexts();
}
