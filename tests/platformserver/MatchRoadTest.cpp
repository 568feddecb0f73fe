// The match system against the region's match side over 127.0.0.1: the
// score map's records become the main match's score items, a paid
// registration takes the fee and the ticket and comes back as status 1
// through the map, requests sent past the client's checks are refused and
// move nothing, a closed match's entry is answered 19, and rank pushes
// reach the room's script hook as 522 and 523; the room script drives its
// main match through its bindings.
#include "MatchRoadSupport.h"

#include "player/PlayerElements.h"
#include "script/CtScript.h"

#include "Score/VSvEnScoreInfo.h"

#include <gtest/gtest.h>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <string>
#include <vector>

using namespace platformserver;

namespace
{
using matchroad::MatchRoadClient;
using matchroad::PatchTableRow;

// Ann can pay; Bob cannot; Cid can pay but holds no ticket. Ann and Bob
// have score records of app 1.
const char* const kMatchRoadScenario = "SERVERMANAGERID = 3;\n"
                                       "GAMEBASEID = 9;\n"
                                       "COMMUNITYID = 4;\n"
                                       "ACCOUNTS = alice, 1001, bob, 1002, cid, 1003;\n"
                                       "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
                                       "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 0, 500, 70, 1001,\n"
                                       "          6, 1002, \"Bob\", 12, 0, 0, 0, 50, 0, 1001,\n"
                                       "          7, 1003, \"Cid\", 12, 0, 0, 0, 500, 0, 1001;\n"
                                       "ITEMBAGS = 1001, 0, 8, 1003, 0, 8;\n"
                                       "ITEMS = 1001, 0, 0, 1001, 2;\n"
                                       "SCORES = 1001, 1, 500, 20, 10, 6, 3, 0,\n"
                                       "         1002, 1, 80, 0, 4, 1, 1, 0;\n";

class MatchRoadTest : public matchroad::MatchRoadBase
{
protected:
    void SetUp() override
    {
        MatchRoadBase::SetUp();
        // The sample install, whose app 1 costs 100 money and a ticket of
        // item 1001, and whose match 2001 is closed.
        const std::string sTables = InstallSample();
        ASSERT_TRUE(PatchTableRow(sTables, "app.tab", "1", {{22, "1"}, {23, "100"}, {26, "1001"}}));
        ASSERT_TRUE(
            PatchTableRow(sTables, "matchlist.tab", "2001", {{37, "2009-08-01 20:00,2009-08-01 22:00"}}));
        StartServer(kMatchRoadScenario, "match.cfg");
    }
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

    // A closed match's entry is answered as a room closed now; an open one 0.
    Nx::SMCMSG_ENTER_REQUEST kClosed;
    kClosed.m_iMatchID = 2001;
    ASSERT_TRUE(kAnn.kStage.SendToRegion(&kClosed));
    Nx::SMCMSG_ENTER_REQUEST kOpen;
    kOpen.m_iMatchID = 1001;
    ASSERT_TRUE(kAnn.kStage.SendToRegion(&kOpen));
    ASSERT_TRUE(RoundsUntil([&] { return kAnn.kEnterResults.size() == 2; }));
    EXPECT_EQ((std::vector<int>{ENTER_CLOSED, 0}), kAnn.kEnterResults);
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
