// A region's match as a stage's script reaches it: the main match handed as
// a light userdata and cast, its score items and rank records (read,
// changed, and refused once the match has let them go), its walks over the
// score items, and its requests as the match system sends them.
#include "BareLua.h"
#include "FeatureTestSupport.h"
#include "MatchTestSupport.h"

#include "features/CtMatchInstance.h"
#include "features/CtMatchSystem.h"
#include "features/MatchBindings.h"
#include "script/CtScript.h"
#include "script/ScriptPointers.h"
#include "tables/MatchTable.h"

#include "testkit/FileReports.h"

#include <gtest/gtest.h>

// Drives the match bindings through a bare Lua state. Each test builds region 600's main match
// from three table rows, hands its pointer over the way a region stage does, and runs chunks
// against the cast global m. Run returns a chunk's results joined by ", ", an empty string when
// there are none, or the raised error text, so most checks compare one string. Requests leave text
// lines in the host's call list, which Take drains. Refusals are logged to m_kReports, which tests
// clear before looking for one.
extern "C"
{
#include <lua.h>
}
#include <tolua++.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using namespace Nx;
using ClientTest::Calls;

namespace
{
const std::string kMatchRaised = "error: [string \"test\"]:1: ";

// Row 40 is region 600's main match and names itself as its app. Row 41 is its child, with the
// game money limit of 1000 that ChecksAndRequests checks against. Row 46 sits in region 601 and is
// only used for a match built outside the tree.
std::vector<ClientTest::MatchFixtureRow> MatchBindingRows()
{
    using namespace ClientTest;
    return {
        {40,
         {{MATCH_COL_REGION, "600"},
          {MATCH_COL_PARENT, "0"},
          {MATCH_COL_APP, "40"},
          {MATCH_COL_GAME_MONEY, "0,0"}}},
        {41, {{MATCH_COL_REGION, "600"}, {MATCH_COL_PARENT, "40"}, {MATCH_COL_GAME_MONEY, "1000,0"}}},
        {46, {{MATCH_COL_REGION, "601"}, {MATCH_COL_TYPE, "18"}, {MATCH_COL_GAME_MONEY, "0,0"}}},
    };
}

class MatchBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only app row 40 gets a row, with fee type 0; it is the app entry the main match reports.
        ASSERT_TRUE(ClientTest::MakeMatchTables(m_kDir / "table", MatchBindingRows(),
                                                {{40, {{ClientTest::APP_COL_FEE_TYPE, "0"}}}}));
        ASSERT_TRUE(m_kTables.Load((m_kDir / "table").c_str(), 0));
        m_kHost.pTables = &m_kTables;
        m_kHost.pMain = &m_kPlayer;
        m_kHost.kRoomPlayers[m_kPlayer.GetPlayerID()] = &m_kPlayer;
        // These 10 are what match 41 compares with its limit of 1000.
        m_kPlayer.SetGameMoney(10);
        m_pSystem.reset(new CtMatchSystem(&m_kHost));
        m_pSystem->SetFeatureHost(&m_kHost);
        // Building region 600 gives the match of row 40, whose id the first test reads back.
        ASSERT_NE(nullptr, m_pSystem->BuildMainMatch(600, nullptr));
        m_pMain = m_pSystem->GetMain();
        // As the region stage hands it over.
        lua_pushlightuserdata(L(), m_pSystem->GetScriptMainMatch());
        lua_setglobal(L(), "_MainMatch");
        // The cast stores a typed handle in the global m; an empty result means no error was
        // raised.
        ASSERT_EQ("", Run("m = tolua.cast(_MainMatch, 'CtMatchInstance')"));
        // Drains whatever building the match sent, so each test's call list starts empty.
        Take();
    }
    lua_State* L() { return m_kScript.GetLuaState(); }
    std::string Run(const std::string& sChunk) { return ClientTest::BareLua::RunIn(L(), sChunk); }
    Calls Take() { return ClientTest::TakeMatchCalls(m_kCalls); }
    // The status is narrowed to int8_t, the width the item stores.
    AppScoreItem Item(int iPlayerID, int iScore, int iStatus = APPUSERSTATUS_REGISTER)
    {
        AppScoreItem kItem;
        kItem.iPlayerID = iPlayerID;
        kItem.iScore = iScore;
        kItem.cUserAppStatus = int8_t(iStatus);
        return kItem;
    }

    // Declared first, so it is built before, and destroyed after, every member that logs.
    FileReports m_kReports;
    dvtest::ScratchFolder m_kDir{"match_bindings"};
    CtTableCenter m_kTables;
    // Must come before m_kHost, which is handed it on construction; members are built in
    // declaration order.
    Calls m_kCalls;
    ClientTest::MatchTestHost m_kHost{m_kCalls};
    ClientTest::MatchTestPlayer m_kPlayer{1001};
    std::unique_ptr<CtMatchSystem> m_pSystem;
    CtMatchInstance* m_pMain = nullptr;
    // Declared last, so the Lua state is destroyed before the system and tables its handles point
    // into.
    CtScript m_kScript;
};

TEST_F(MatchBindingsTest, TheMainMatchCastsAndNothingElseDoes)
{
    // Both entries read 40 because row 40 names itself as its app. GetViewRoot gives back a handle
    // that compares equal to m.
    EXPECT_EQ("CtMatchInstance, 40, 40, 40, true",
              Run("return tolua.type(m), m:GetID(), m:GetEntry():EntryID(), "
                  "m:GetAppEntry():EntryID(), m:GetViewRoot() == m"));
    // Any pointer that is not a live match, here an int on the stack, is refused by the cast.
    int iNotAMatch = 0;
    lua_pushlightuserdata(L(), &iNotAMatch);
    lua_setglobal(L(), "other");
    EXPECT_EQ(kMatchRaised + "tolua.cast refused a pointer that is not a live 'CtMatchInstance'",
              Run("return tolua.cast(other, 'CtMatchInstance')"));
    // Loading the children again makes no second instance of a row.
    const int iInstances = m_pSystem->GetInstanceCount();
    EXPECT_EQ("0", Run("m:LoadChildren() return m:GameLevelCondition()"));
    EXPECT_EQ(iInstances, m_pSystem->GetInstanceCount());
}

TEST_F(MatchBindingsTest, ScoreItemCountersAsScriptsChangeThem)
{
    // The starting counters 3, 2 and 1 give a turn count of 6. A best score of 10 is what the two
    // AddScore cases are measured against, and INT_MAX money is one step from wrapping.
    AppScoreItem kItem = Item(7, 10);
    kItem.iWinRound = 3;
    kItem.iLoseRound = 2;
    kItem.iPeaceRound = 1;
    kItem.iAppMoney = INT_MAX;
    m_pMain->AddScoreItem(&kItem);
    m_pMain->GetScoreItem(7)->iBestScore = 10;
    Run("it = m:GetScoreItem(7)");
    struct Case
    {
        const char* pcWhat;
        const char* pcChunk;
        const char* pcResult;
    } aCases[] = {
        {"the turns add up",
         "return it:GetTurnCount(), it:GetWinRound(), it:GetLoseRound(), it:GetPeaceRound()", "6, 3, 2, 1"},
        {"a loss keeps the best score", "return it:AddScore(-5)", "5"},
        {"a new high raises it", "return it:AddScore(7)", "12"},
        {"the status keeps its low byte, signed", "return it:SetUserAppStatus(300), it:SetUserAppStatus(200)",
         "44, -56"},
        {"money wraps at 32 bits", "return it:AddAppMoney(1), it:GetAppMoney()", "-2147483648, -2147483648"},
        {"the other counters",
         "return it:AddWinRound(2), it:AddLoseRound(1), it:AddPeaceRound(4.9), it:AddOnLineTimeLen(60), "
         "it:AddPlayTimeLen(30), it:AddTax(-3), it:GetTax(), it:GetOnLineTimeLen(), it:GetPlayTimeLen(), "
         "it:GetPlayerID()",
         "5, 3, 5, 60, 30, -3, -3, 60, 30, 7"},
        {"a number is needed", "return it:AddScore('x')",
         "error: [string \"test\"]:1: error in function 'AddScore'.\n     argument #2 is 'string'; 'number' "
         "expected.\n"},
    };
    // Cases run in order on the same item, so each sees the one before. 10 - 5 = 5 keeps the best
    // at 10, then 5 + 7 = 12 beats it. Status 300 keeps 300 - 256 = 44, and 200 reads as 200 - 256
    // = -56. AddPeaceRound(4.9) adds only 4, so 1 becomes 5.
    for (const Case& c : aCases)
        EXPECT_EQ(c.pcResult, Run(c.pcChunk)) << c.pcWhat;
    // The item the script changed is the match's own, not a copy: the C++ side sees score 12, best
    // 12 and status -56.
    const AppScoreItem* pHeld = m_pMain->GetScoreItem(7);
    EXPECT_EQ(12, pHeld->iScore);
    EXPECT_EQ(12, pHeld->iBestScore);
    EXPECT_EQ(-56, pHeld->cUserAppStatus);

    // The match's own item handed back changes nothing.
    EXPECT_EQ("true, 12, 12, true",
              Run("m:AddScoreItem(it) local mine = m:GetMyScoreItem() m:DeletePlayerScore(1001) "
                  "return m:GetMyScoreItem() == nil, it:GetScore(), m:GetScoreItem(7):GetScore(), "
                  "m:FlushScoreItem(it)"));
}

TEST_F(MatchBindingsTest, ItemsAndRecordsTheMatchLetGoRaise)
{
    AppScoreItem kItem = Item(7, 10);
    m_pMain->AddScoreItem(&kItem);
    SMCMSG_MATCH_RANKLIST kList;
    RankInfo kRank;
    kRank.iID = 7;
    kRank.iRank = 1;
    kList.m_kList = {kRank};
    // A one-record rank list gives the script a rank record to hold alongside the item.
    m_pMain->OnRankList(kList);
    ASSERT_EQ("10, 7", Run("it = m:GetScoreItem(7) rec = m:GetRankInfo(1) return it:GetScore(), rec.iID"));
    // Deleting the item, then a rule info in the register state, leaves both script handles
    // pointing at records the match no longer holds.
    m_pMain->DeletePlayerScore(7);
    SMCMSG_MATCH_RULEINFO kRule;
    kRule.m_iAppStatus = APPSTATUS_REGISTER;
    m_pMain->OnRuleInfo(kRule);
    EXPECT_EQ(kMatchRaised + "invalid 'self' in function 'GetScore'", Run("return it:GetScore()"));
    // Field errors come from the runtime's index events: no script position.
    EXPECT_EQ("error: invalid 'self' in accessing variable 'iID'", Run("return rec.iID"));
    EXPECT_EQ("error: invalid 'self' in accessing variable 'sName'", Run("rec.sName = 'x'"));
    // Handed back to the match, a gone item is refused and logged.
    m_kReports.Clear();
    // AddScoreItem ignores the stale item, so player 7 stays absent; FlushScoreItem still returns
    // true.
    EXPECT_EQ("nil, true", Run("m:AddScoreItem(it) return m:GetScoreItem(7), m:FlushScoreItem(it)"));
    EXPECT_TRUE(ClientTest::Reported(m_kReports, "not a live one")) << m_kReports.Dump();
    // A nil record has no field to read.
    EXPECT_EQ(kMatchRaised + "invalid 'self' in accessing variable 'iID'",
              Run("return RankInfo['.get'].iID(nil)"));
}

TEST_F(MatchBindingsTest, RankRecordsByRankAndByPlayer)
{
    // Before any rank list arrives, every lookup is nil and the count is 0.
    EXPECT_EQ("nil, nil, nil, 0", Run("return m:GetRankInfo(1), m:GetPlayerRank(0), m:GetPlayerRank(5), "
                                      "m:GetRankCount()"));
    SMCMSG_MATCH_RANKLIST kList;
    for (int iID : {5, 1001, 6})
    {
        RankInfo kRank;
        kRank.iID = iID;
        // Ranks are given out of list order: 6 is first, 1001 second and 5 third, so a lookup by
        // rank cannot rely on list position.
        kRank.iRank = iID == 6 ? 1 : iID == 5 ? 3 : 2;
        kRank.sName = "n" + std::to_string(iID);
        kRank.fRankScore = 1.5f;
        kList.m_kList.push_back(kRank);
    }
    m_pMain->OnRankList(kList);
    struct Case
    {
        const char* pcWhat;
        const char* pcChunk;
        const char* pcResult;
    } aCases[] = {
        {"the own record",
         "local r = m:GetPlayerRank(0) return r.iID, r.sName, r.iRank, m:GetPlayerRank(-4).iID",
         "1001, n1001, 2, 1001"},
        {"the first-ranked one wherever it sits", "return m:GetRankInfo(1).iID, m:GetRankCount()", "6, 3"},
        {"a wrong type leaves the field",
         "local r = m:GetPlayerRank(5) r.iScore = 4 local ok, e = pcall(function() r.iScore = true end) "
         "return r.iScore, e",
         "4, invalid type in variable assignment.\n     value is 'boolean'; 'number' "
         "expected.\n"},
        {"a text that is no number is refused",
         "local r = m:GetPlayerRank(5) local ok = pcall(function() r.iScore = 'x' end) r.iRank = '7' "
         "return ok, r.iScore, r.iRank",
         "false, 4, 7"},
        {"nil is an empty name and no VIP, never a number",
         "local r = m:GetPlayerRank(5) r.bVIP = true r.sName = nil r.bVIP = nil "
         "local ok = pcall(function() r.iLevel = nil end) return r.sName, r.bVIP, ok",
         ", false, false"},
        {"numbers are cut, the rank score is a float",
         "local r = m:GetPlayerRank(5) r.iGroupID = -2.7 r.fRankScore = 0.1 r.iAllTurn = 9 r.iWinTurn = 4 "
         "r.iRegTime = 5 r.iUserAppStatus = 3 r.iLevel = 8 "
         "return r.iGroupID, r.fRankScore == 0.1, r.fRankScore > 0.0999 and r.fRankScore < 0.1001, "
         "r.iAllTurn + r.iWinTurn + r.iRegTime + r.iUserAppStatus + r.iLevel",
         "-2, false, true, 29"},
    };
    // The cases share player 5's record, so the 4 set in the third case is what the fourth reads
    // after its refused write. GetPlayerRank treats 0 and -4 alike as the own player 1001. A
    // numeric text such as '7' converts and 'x' does not. -2.7 is cut toward zero to -2. 0.1
    // stored as a float no longer equals the double 0.1. The sum is 9 + 4 + 5 + 3 + 8 = 29.
    for (const Case& c : aCases)
        EXPECT_EQ(c.pcResult, Run(c.pcChunk)) << c.pcWhat;
    // The script's writes land in the match's own record: the cut group id, and the empty name
    // that nil gave.
    EXPECT_EQ(-2, m_pMain->GetPlayerRank(5)->iGroupID);
    EXPECT_EQ("", m_pMain->GetPlayerRank(5)->sName);
}

TEST_F(MatchBindingsTest, ScoreWalksAndTheCountsShareFourPositions)
{
    // The ids are added as 1001, 7, 8, but the walk below yields 7, 8, 1001. Only 8 is running,
    // and the three counts start at 1, 2 and 1.
    for (int iID : {1001, 7, 8})
    {
        AppScoreItem kItem = Item(iID, iID, iID == 8 ? APPUSERSTATUS_RUNNING : APPUSERSTATUS_REGISTER);
        m_pMain->AddScoreItem(&kItem);
    }
    const std::string sCounts =
        "local function counts() return m:GetPlayerCountByGameStatus(0) .. ' ' .. "
        "m:GetPlayerCountByAppStatus(APPUSERSTATUS_REGISTER) .. ' ' .. m:GetOnlineCount() end ";
    // A finished walk keeps its position until it is closed, and a step past the end keeps giving
    // nil. Three more unclosed walks take the other positions, so with all four held the counts
    // read 0 0 0 and a fifth walk gets nil and handle -1. Closing position 2 frees one for the
    // counts and for the next walk, which gets handle 2.
    EXPECT_EQ("1 2 1, 7 8 1001 nil, 0 0 0, nil, -1, 1 2 1, true",
              Run(sCounts + "local before = counts() local r, h = m:GetFirstScore(0) local ids = {} "
                            "while r do ids[#ids + 1] = r:GetPlayerID() r = m:GetNextScore(h) end "
                            "ids[#ids + 1] = tostring(m:GetNextScore(h)) "
                            "for i = 1, 3 do m:GetFirstScore(0) end local held = counts() "
                            "local r5, h5 = m:GetFirstScore(0) m:CloseGetScore(2) "
                            "local r6, h6 = m:GetFirstScore(0) m:CloseGetScore(h6) "
                            "return before, table.concat(ids, ' '), held, r5, h5, counts(), h6 == 2"));
}

TEST_F(MatchBindingsTest, ChecksAndRequests)
{
    // A player outside the room, handed over as light userdata and cast to CtPlayer in the cases.
    ClientTest::MatchTestPlayer kOther{55};
    lua_pushlightuserdata(L(), &kOther);
    lua_setglobal(L(), "other");
    struct Case
    {
        const char* pcWhat;
        const char* pcChunk;
        const char* pcResult;
    } aCases[] = {
        {"the game right ignores its arguments",
         "return m:CheckGameRight(0, 0, false), m:CheckGameRight(-9, 1e9, true), m:CheckGameRight(1, 2, "
         "false)",
         "0, 0, 0"},
        {"the entry check is a box",
         "local p = tolua.cast(other, 'CtPlayer') local r = m:CheckEnter(p) "
         "return type(r), tolua.type(r), type(m:CheckEnter(nil))",
         "userdata, VSV_ENTER_REQ_RSLT, userdata"},
        {"fixed answers",
         "local p = tolua.cast(other, 'CtPlayer') return m:IsVisable(p), m:IsVisable(nil), "
         "m:GetViewGroup() == m:GetEntry():ViewGroup(), m:IsViewRoot()",
         "true, true, true, true"},
        {"a CheckEnter argument of another class", "return m:CheckEnter(m)",
         "error: [string \"test\"]:1: error in function 'CheckEnter'.\n     argument #2 is "
         "'CtMatchInstance'; "
         "'CtPlayer' expected.\n"},
        {"a nil self", "return m.CheckEnter(nil, nil)",
         "error: [string \"test\"]:1: invalid 'self' in function "
         "'CheckEnter'"},
    };
    // The main match gives fixed answers: CheckGameRight returns 0 whatever its arguments,
    // IsVisable returns true even for nil, and CheckEnter returns a VSV_ENTER_REQ_RSLT box even
    // for a nil player. Argument numbers in the errors count self as #1.
    for (const Case& c : aCases)
        EXPECT_EQ(c.pcResult, Run(c.pcChunk)) << c.pcWhat;
    // The script's answer must agree with the C++ one, whichever that is.
    EXPECT_EQ(m_pMain->MustRegister() ? "true" : "false", Run("return m:MustRegister()"));
    // The game money limit of match 41: the own player holds 10 of 1000.
    tolua_pushusertype(L(), m_pSystem->FindInstance(41), "CtMatchInstance");
    lua_setglobal(L(), "c");
    // Unlike the main match, match 41 answers 1 for either set of arguments.
    EXPECT_EQ("1, 1", Run("return c:CheckGameRight(0, 0, false), c:CheckGameRight(5, 5, true)"));
    // Clears anything the checks sent, so the next list holds only the requests.
    Take();
    ASSERT_EQ(
        "",
        Run("m:RequestCancelRegister(1) m:RequestCancelRegister(2) m:RequestStartGame(1) "
            "m:RequestStartGame(2, 5) m:RequestExitDesk() m:RequestEnterDesk(3, 1, true) "
            "m:SendMatchMessage(600, nil, 2) m:SendGameMessage(4, 601, 'x', 1) m:SendMessage(9, nil) "
            "m:SendMessage(9, '[1]') m:RequestEnterRegion(1) m:ChangeMatch(2) m:ExitMatch() m:EnterScene()"));
    // Fourteen calls give ten lines. Both cancel-register calls send the same 498 request whatever
    // their argument. The start-game arguments land in the fourth and fifth places. SendMessage
    // wraps the id, and any body, in a text like {"id":9}. RequestEnterRegion, ChangeMatch,
    // ExitMatch and EnterScene add no line.
    EXPECT_EQ((Calls{"send match 1 498 40 0 0 {0}", "send match 1 498 40 0 0 {0}", "send match 2 103 40 1 0 ",
                     "send match 2 103 40 2 5 ", "send exit 40 0 []", "send desk 40 3 1 1 0",
                     "send match 1 600 40 0 2 ", "send match 2 601 40 4 1 x", "game text 1 {\"id\":9}",
                     "game text 1 {\"id\":9,\"body\":[1]}"}),
              Take());
    // Too long a text is refused whole, logged, and nothing goes out.
    m_kReports.Clear();
    // 9000 bytes are more than one message carries, yet the call raises nothing in the script and
    // returns no value.
    EXPECT_EQ("", Run("m:SendMessage(1, string.rep('b', 9000))"));
    EXPECT_EQ(Calls{}, Take());
    EXPECT_TRUE(ClientTest::Reported(m_kReports, "longer than one message carries")) << m_kReports.Dump();
}

TEST_F(MatchBindingsTest, TreeLinksTakeOnlyLiveMatches)
{
    CtMatchInstance* pChild = m_pSystem->FindInstance(41);
    ASSERT_NE(nullptr, pChild);
    MatchEntry* pRanked = m_kTables.GetMatchList()->GetEntry(46);
    ASSERT_NE(nullptr, pRanked);
    // Built straight from row 46, outside the system's tree, and owned by this test so it can be
    // destroyed partway through.
    std::unique_ptr<CtMatchInstance> pLoose(new CtMatchInstance(m_pSystem.get(), pRanked));
    tolua_pushusertype(L(), pLoose.get(), "CtMatchInstance");
    lua_setglobal(L(), "loose");
    tolua_pushusertype(L(), pChild, "CtMatchInstance");
    lua_setglobal(L(), "c");
    // loose goes under m, and c moves under loose.
    EXPECT_EQ("", Run("loose:SetParent(m) loose:AddChild(c)"));
    EXPECT_EQ(m_pMain, pLoose->GetParent());
    EXPECT_EQ(pLoose.get(), pChild->GetParent());
    // A link that would close a loop changes nothing.
    EXPECT_EQ("", Run("m:SetParent(loose)"));
    EXPECT_EQ(nullptr, m_pMain->GetParent());
    // c goes back under m and loose is detached, so no link points at loose when it is destroyed.
    EXPECT_EQ("", Run("c:SetParent(m) loose:SetParent(nil)"));
    EXPECT_EQ(m_pMain, pChild->GetParent());
    EXPECT_EQ(nullptr, pLoose->GetParent());
    // Destroying the instance leaves the script's handle stale.
    pLoose.reset();
    m_kReports.Clear();
    EXPECT_EQ(kMatchRaised + "invalid 'self' in function 'GetID'", Run("return loose:GetID()"));
    // Both links to the dead instance are refused: c stays under m, and m keeps its single child.
    EXPECT_EQ("", Run("m:AddChild(loose) c:SetParent(loose)"));
    EXPECT_EQ(m_pMain, pChild->GetParent());
    EXPECT_EQ(1u, m_pMain->GetChildren().size());
    EXPECT_TRUE(ClientTest::Reported(m_kReports, "not a live one")) << m_kReports.Dump();
}
} // namespace
