// The match system and its instances on a match-table fixture: the tree of
// a region (the first parent-0 row, orphans, rows that are their own
// ancestors), where each received message goes, and the instance's checks,
// requests, score items and ranks, each with the texts the room script gets.
#include "FeatureTestSupport.h"
#include "MatchTestSupport.h"

#include "features/CtMatchInstance.h"
#include "features/CtMatchSystem.h"
#include "script/ScriptPointers.h"
#include "tables/AppTable.h"
#include "tables/MatchTable.h"

#include "testkit/FileReports.h"
#include "testkit/QuietReports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Nx;
using ClientTest::Calls;

namespace
{
const char* const kClosedWindow = "2009-08-01 20:00,2009-08-01 22:00";

std::vector<ClientTest::MatchFixtureRow> MatchRows()
{
    using namespace ClientTest;
    // The sample's row asks for game money: these ask for nothing but what
    // a row names.
    std::vector<MatchFixtureRow> kRows = {
        // Region 500: two parent-0 rows; a tree below the first; an orphan,
        // a row that is its own parent and a loop of two.
        {10, {{MATCH_COL_REGION, "500"}, {MATCH_COL_PARENT, "0"}, {MATCH_COL_APP, "40"}}},
        {11, {{MATCH_COL_REGION, "500"}, {MATCH_COL_PARENT, "0"}}},
        {12, {{MATCH_COL_REGION, "500"}, {MATCH_COL_PARENT, "10"}, {MATCH_COL_VIEW_GROUP, "1"}}},
        {13, {{MATCH_COL_REGION, "500"}, {MATCH_COL_PARENT, "12"}, {MATCH_COL_VIEW_GROUP, "0"}}},
        {14, {{MATCH_COL_REGION, "500"}, {MATCH_COL_PARENT, "99"}}},
        {15, {{MATCH_COL_REGION, "500"}, {MATCH_COL_PARENT, "15"}}},
        {16, {{MATCH_COL_REGION, "500"}, {MATCH_COL_PARENT, "17"}}},
        {17, {{MATCH_COL_REGION, "500"}, {MATCH_COL_PARENT, "16"}}},
        // Region 501 has only children.
        {20, {{MATCH_COL_REGION, "501"}, {MATCH_COL_PARENT, "11"}}},
        // The instance cases, region 600.
        {40, {{MATCH_COL_REGION, "600"}, {MATCH_COL_PARENT, "0"}, {MATCH_COL_APP, "40"}}},
        {41,
         {{MATCH_COL_REGION, "601"},
          {MATCH_COL_APP, "40"},
          {MATCH_COL_GAME_MONEY, "1000,0"},
          {MATCH_COL_LEVEL, "0,5"}}},
        {42, {{MATCH_COL_REGION, "601"}, {MATCH_COL_OPEN_TIME, kClosedWindow}, {MATCH_COL_VIP_LEVEL, "3"}}},
        {43, {{MATCH_COL_REGION, "601"}, {MATCH_COL_APP, "43"}}},
        {44, {{MATCH_COL_REGION, "601"}, {MATCH_COL_APP, "44"}}},
        {45, {{MATCH_COL_REGION, "601"}, {MATCH_COL_APP, "45"}}},
        {46, {{MATCH_COL_REGION, "601"}, {MATCH_COL_APP, "46"}, {MATCH_COL_TYPE, "18"}}},
        {47, {{MATCH_COL_REGION, "601"}, {MATCH_COL_APP, "999"}}},
        {48, {{MATCH_COL_REGION, "601"}, {MATCH_COL_VIP_LEVEL, "3"}}},
        {49, {{MATCH_COL_REGION, "601"}, {MATCH_COL_GAME_TIME, "100,0"}}},
        {50, {{MATCH_COL_REGION, "601"}, {MATCH_COL_APP, "40"}, {MATCH_COL_NEED_SCORE, "true"}}},
    };
    for (MatchFixtureRow& r : kRows)
        r.kCells.emplace(MATCH_COL_GAME_MONEY, "0,0");
    return kRows;
}

std::vector<ClientTest::MatchFixtureRow> AppRows()
{
    using namespace ClientTest;
    return {
        {40, {{APP_COL_FEE_TYPE, "0"}, {APP_COL_NEED_REGISTER, "true"}}},
        {43, {{APP_COL_FEE_TYPE, "3"}, {APP_COL_FEE_VALUE, "1"}}},
        {44, {{APP_COL_FEE_TYPE, "0"}, {APP_COL_FEE_VALUE, "999"}}},
        {45,
         {{APP_COL_FEE_TYPE, "2"},
          {APP_COL_FEE_VALUE, "100"},
          {APP_COL_VIP_FEE_VALUE, "10"},
          {APP_COL_VIP_TICKETS, "7;7"},
          {APP_COL_TICKETS, "8"}}},
        {46, {{APP_COL_FEE_TYPE, "0"}, {APP_COL_RUN_TIME, kClosedWindow}}},
    };
}

class MatchSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ClientTest::MakeMatchTables(m_kDir / "table", MatchRows(), AppRows()));
        ASSERT_TRUE(m_kTables.Load((m_kDir / "table").c_str(), 0));
        m_kHost.pTables = &m_kTables;
        m_kHost.pMain = &m_kPlayer;
        m_kHost.kRoomPlayers[m_kPlayer.GetPlayerID()] = &m_kPlayer;
        m_kPlayer.SetGameMoney(10);
        m_kPlayer.SetLevel(9);
        m_pSystem.reset(new CtMatchSystem(&m_kHost));
        m_pSystem->SetFeatureHost(&m_kHost);
    }

    CtMatchInstance* Match(int iID)
    {
        MatchEntry* pEntry = m_kTables.GetMatchList()->GetEntry(iID);
        EXPECT_NE(nullptr, pEntry);
        return m_pSystem->GetOrCreateInstance(pEntry);
    }
    // The calls since the last look.
    Calls Take()
    {
        Calls k;
        for (const std::string& s : m_kCalls)
            if (s != "~ui")
                k.push_back(s);
        m_kCalls.clear();
        return k;
    }
    // A received message handed to the system as the stage would.
    void Receive(TDsMsg& msg) { ASSERT_TRUE(m_pSystem->HandleMsg(&msg, nullptr)); }

    dvtest::ScratchFolder m_kDir{"match_system"};
    CtTableCenter m_kTables;
    Calls m_kCalls;
    ClientTest::MatchTestHost m_kHost{m_kCalls};
    ClientTest::MatchTestPlayer m_kPlayer{1001};
    std::unique_ptr<CtMatchSystem> m_pSystem;
};

RankInfo MatchRank(int iID, int iRank)
{
    RankInfo r;
    r.iID = iID;
    r.iRank = iRank;
    r.iScore = iID * 10;
    return r;
}

} // namespace

TEST_F(MatchSystemTest, TheFirstParentZeroRowIsTheMainMatchAndEveryTreeRowOneInstance)
{
    FileReports kReports;
    EXPECT_EQ(nullptr, m_pSystem->FindInstance(0));
    EXPECT_EQ(nullptr, m_pSystem->GetMainMatch());
    MainMatch* pMain = m_pSystem->BuildMainMatch(500, nullptr);
    ASSERT_NE(nullptr, pMain);
    CtMatchInstance* pRoot = m_pSystem->FindInstance(0);
    EXPECT_EQ(pMain, pRoot);
    EXPECT_EQ(10, pRoot->GetID());
    EXPECT_EQ(pRoot, m_pSystem->GetScriptMainMatch());
    // 10, 12 below it, 13 below 12; the second parent-0 row, the orphan and
    // the loops get none.
    EXPECT_EQ(3, m_pSystem->GetInstanceCount());
    ASSERT_EQ(1u, pRoot->GetChildren().size());
    CtMatchInstance* p12 = m_pSystem->FindInstance(12);
    ASSERT_NE(nullptr, p12);
    EXPECT_EQ(pRoot, p12->GetParent());
    CtMatchInstance* p13 = m_pSystem->FindInstance(13);
    ASSERT_NE(nullptr, p13);
    EXPECT_EQ(p12, p13->GetParent());
    for (int iID : {11, 14, 15, 16, 17})
        EXPECT_EQ(nullptr, m_pSystem->FindInstance(iID)) << iID;
    // The view root: 12 names itself (1), 13 none, so 13 finds 12.
    EXPECT_TRUE(p12->IsViewRoot());
    EXPECT_EQ(p12, p13->GetViewRoot());
    // Every instance is live for scripts as its own class.
    EXPECT_TRUE(ScriptPointers::IsLive(p13, SCRIPT_CLASS_MATCH_INSTANCE));

    // A row that is its own parent, and a loop of two, loaded on their own:
    // each row one instance, the cyclic link logged and skipped.
    CtMatchInstance* p15 = Match(15);
    EXPECT_EQ(nullptr, p15->GetParent());
    EXPECT_TRUE(p15->GetChildren().empty());
    CtMatchInstance* p16 = Match(16);
    CtMatchInstance* p17 = m_pSystem->FindInstance(17);
    ASSERT_NE(nullptr, p17);
    EXPECT_EQ(p16, p17->GetParent());
    EXPECT_EQ(nullptr, p16->GetParent());
    EXPECT_EQ(nullptr, p16->GetViewRoot() == p16 ? nullptr : p16->GetViewRoot());
    p16->LoadChildren();
    EXPECT_EQ(6, m_pSystem->GetInstanceCount());
    EXPECT_TRUE(ClientTest::Reported(kReports, "its own ancestor"));
    // A script's link that would close a loop changes nothing.
    EXPECT_FALSE(p17->AddChild(p16));
    EXPECT_FALSE(p12->SetParent(p13));
    EXPECT_EQ(pRoot, p12->GetParent());

    m_pSystem.reset();
    EXPECT_FALSE(ScriptPointers::IsLive(p13, SCRIPT_CLASS_MATCH_INSTANCE));
}

TEST_F(MatchSystemTest, ARegionWithoutAParentZeroRowKeepsNoMainMatch)
{
    FileReports kReports;
    EXPECT_EQ(nullptr, m_pSystem->BuildMainMatch(501, nullptr));
    EXPECT_EQ(nullptr, m_pSystem->GetMainMatch());
    EXPECT_FALSE(m_pSystem->CanEnter(&m_kPlayer));
    EXPECT_TRUE(ClientTest::Reported(kReports, "m_pMainMatch"));
    // Messages for the main match are dropped.
    SMCMSG_MATCH_RULEINFO kRule;
    kRule.m_iMatchID = 5;
    Receive(kRule);
    EXPECT_EQ(Calls{}, Take());
}

TEST_F(MatchSystemTest, MessagesGoToTheScriptOrTheMainMatch)
{
    ASSERT_NE(nullptr, m_pSystem->BuildMainMatch(500, nullptr));
    SMCMSG_MATCH_COMMON kCommon;
    kCommon.SetGameMessage(7, "{\"a\":1}");
    kCommon.m_iMatchID = 12;
    kCommon.m_iDeskID = 4;
    Receive(kCommon);
    SMCMSG_GAME_COMMON kSent;
    ASSERT_TRUE(kSent.WriteDown(3, "hello"));
    TUtMemoryStream kWire(8192);
    kWire.SetCheckedMode(true);
    ASSERT_TRUE(kSent.SerializeTo(kWire));
    TUtMemoryStream kIn(kWire.GetBuffer(), int32_t(kWire.GetByteSize()), 0, uint32_t(kWire.GetPos()));
    kIn.SetCheckedMode(true);
    SMCMSG_GAME_COMMON kGame;
    ASSERT_TRUE(kGame.SerializeFrom(kIn));
    Receive(kGame);
    SMCMSG_ENTER_RESULT kResult;
    kResult.m_iResult = 19;
    Receive(kResult);
    // A rule message for another match reaches the main match's script call.
    SMCMSG_MATCH_RULEINFO kRule;
    kRule.m_iMatchID = 77;
    kRule.mContent = "{}";
    Receive(kRule);
    // An action from the server changes nothing.
    SMCMSG_MATCH_ACTION kAction;
    kAction.m_iMatchID = 10;
    kAction.m_iAction = 1;
    const int iInstances = m_pSystem->GetInstanceCount();
    Receive(kAction);
    EXPECT_EQ(iInstances, m_pSystem->GetInstanceCount());
    EXPECT_EQ((Calls{"OnMatchMessage 12 4 7 {\"a\":1} 2", "OnMessage 3 hello", "enter result 19",
                     "OnMatchMessage 77 0 520 {\"m_iGroupID\":0,\"m_bValid\":false,\"m_bPause\":false,"
                     "\"m_iAppStatus\":0,\"m_iCurStage\":0,\"m_iCurRound\":0,\"m_bCanRegister\":false,"
                     "\"m_iValidPlayerCount\":0,\"mContent\":{}} 1"}),
              Take());
}

TEST_F(MatchSystemTest, TheGameRightAndTheEntryCheckAnswerTheirFirstFailingTest)
{
    struct Case
    {
        int iMatch;
        int iExpected;
    };
    for (const Case& c : {Case{40, 0}, Case{41, 1}})
        EXPECT_EQ(c.iExpected, Match(c.iMatch)->CheckGameRight(0, 0, 0)) << c.iMatch;
    // No main player: no right, nothing ends.
    dvtest::QuietReports kQuiet;
    m_kHost.pMain = nullptr;
    EXPECT_EQ(1, Match(40)->CheckGameRight(0, 0, 0));
    EXPECT_FALSE(Match(40)->MustRegister());
    EXPECT_EQ(nullptr, Match(40)->GetMyScoreItem());
    m_kHost.pMain = &m_kPlayer;

    // Closed before VIP; VIP; game time; the app's score item.
    for (const Case& c : {Case{42, 19}, Case{48, 6}, Case{49, 19}, Case{50, 11}, Case{40, 0}})
        EXPECT_EQ(c.iExpected, Match(c.iMatch)->CheckEnter(&m_kPlayer)) << c.iMatch;
    AppScoreItem kItem;
    kItem.iAppID = 40;
    m_kPlayer.SetAppScoreItem(kItem);
    EXPECT_EQ(0, Match(50)->CheckEnter(&m_kPlayer));
    m_kPlayer.iVIP = 3;
    EXPECT_EQ(0, Match(48)->CheckEnter(&m_kPlayer));
    EXPECT_EQ(19, Match(42)->CheckEnter(&m_kPlayer));
}

TEST_F(MatchSystemTest, RegistrationChecksFeeAndTicketsThenSends)
{
    FileReports kReports;
    m_kPlayer.SetGameMoney(200);
    m_kHost.kItems = {{7, 2}};
    struct Case
    {
        const char* pcWhat;
        int iMatch;
        int iVIP;
        bool bItems;
        Calls kExpected;
    };
    const Case kCases[] = {
        {"fee type 3 holds nothing", 43, 0, true, {"ui box 报名费不够，报名失败"}},
        {"fee type 0 skips the fee", 44, 0, true, {"send match 1 500 44 0 6 {0}"}},
        {"a VIP pays its fee and holds its tickets", 45, 1, true, {"send match 1 500 45 0 6 {0}"}},
        {"the other list", 45, 0, true, {"ui box 门票不够，报名失败"}},
        {"no item system: tickets unchecked", 45, 0, false, {"send match 1 500 45 0 6 {0}"}},
        {"no app row: the server decides", 47, 0, true, {"send match 1 500 47 0 6 {0}"}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_kPlayer.iVIP = c.iVIP;
        m_kHost.bItems = c.bItems;
        Take();
        Match(c.iMatch)->RequestRegister(5, 6);
        EXPECT_EQ(c.kExpected, Take());
    }
    // The app's lists stay as they were for the next player.
    const AppEntry* pApp = Match(45)->GetAppEntry();
    ASSERT_NE(nullptr, pApp);
    EXPECT_EQ((std::map<int32_t, int32_t>{{7, 2}}), pApp->FirstListCounts());
    EXPECT_EQ((std::map<int32_t, int32_t>{{8, 1}}), pApp->SecondListCounts());
    EXPECT_TRUE(ClientTest::Reported(kReports, "报名:1001， 是否会员：false"));
    EXPECT_TRUE(ClientTest::Reported(kReports, "报名:1001， 是否会员：true"));
    EXPECT_TRUE(ClientTest::Reported(kReports, "费用类型:0， 额度：999"));
    EXPECT_TRUE(ClientTest::Reported(kReports, "费用类型:3， 额度：1"));

    // Without a main player nothing is sent; cancelling sends 498 whatever
    // its argument.
    m_kHost.pMain = nullptr;
    Match(44)->RequestRegister(5, 6);
    EXPECT_EQ(Calls{}, Take());
    m_kHost.pMain = &m_kPlayer;
    Match(44)->RequestCancelRegister(9);
    EXPECT_EQ(Calls{"send match 1 498 44 0 0 {0}"}, Take());
}

TEST_F(MatchSystemTest, RequestsAndTextsGoOutWholeOrNotAtAll)
{
    FileReports kReports;
    CtMatchInstance* pMatch = Match(40);
    pMatch->RequestEnterDesk(2, 3, true);
    pMatch->RequestExitDesk(true);
    pMatch->RequestStartGame(2, 9);
    pMatch->SendMatchMessage(600, "{\"k\":1}", 4);
    pMatch->SendGameMessage(5, 601, "", 3);
    Match(46)->RequestEnterDesk(1, 1, false);
    EXPECT_EQ((Calls{"send desk 40 2 3 1 0", "send exit 40 1 []", "send match 2 103 40 2 9 ",
                     "send match 1 600 40 0 4 {\"k\":1}", "send match 2 601 40 5 3 ",
                     "ui box 失败:不在游戏时段内!"}),
              Take());

    // The game text: the body as it is, unquoted; none too long for one message.
    EXPECT_TRUE(pMatch->SendMessage(7, nullptr));
    EXPECT_TRUE(pMatch->SendMessage(7, "[1,\"a\"]"));
    EXPECT_EQ((Calls{"game text 1 {\"id\":7}", "game text 1 {\"id\":7,\"body\":[1,\"a\"]}"}), Take());
    const std::string s1000(1000, 'b');
    const std::string s9000(9000, 'b');
    EXPECT_TRUE(pMatch->SendMessage(7, s1000.c_str()));
    EXPECT_EQ(Calls{"game text 1 {\"id\":7,\"body\":" + s1000 + "}"}, Take());
    EXPECT_FALSE(pMatch->SendMessage(7, s9000.c_str()));
    EXPECT_FALSE(pMatch->SendMatchMessage(600, s9000.c_str(), 0));
    EXPECT_EQ(Calls{}, Take());
    EXPECT_TRUE(ClientTest::Reported(kReports, "longer than one message carries"));

    // No region stub: logged, nothing sent, nothing ends.
    m_kHost.bStub = false;
    pMatch->RequestExitDesk(false);
    EXPECT_EQ(Calls{}, Take());
    EXPECT_TRUE(ClientTest::Reported(kReports, "pStub"));
}

TEST_F(MatchSystemTest, ScoreItemsAreTheInstancesOwnCopies)
{
    CtMatchInstance* pMatch = Match(46);
    AppScoreItem kScript;
    kScript.iPlayerID = 1001;
    kScript.iAppID = 46;
    kScript.iScore = 30;
    pMatch->AddScoreItem(&kScript);
    kScript.iScore = 31;
    AppScoreItem* pHeld = pMatch->GetScoreItem(1001);
    ASSERT_NE(nullptr, pHeld);
    EXPECT_NE(&kScript, pHeld);
    EXPECT_EQ(30, pHeld->iScore);
    // The player in the room keeps a copy under the app.
    ASSERT_NE(nullptr, m_kPlayer.GetAppScoreItem(46));
    EXPECT_EQ(30, m_kPlayer.GetAppScoreItem(46)->iScore);
    EXPECT_TRUE(pMatch->FlushScoreItem(&kScript));
    EXPECT_EQ(31, pMatch->GetScoreItem(1001)->iScore);
    EXPECT_EQ(pMatch->GetScoreItem(1001), pMatch->GetMyScoreItem());
    AppScoreItem kOther;
    kOther.iPlayerID = 7;
    kOther.cUserAppStatus = APPUSERSTATUS_REGISTER;
    pMatch->AddScoreItem(&kOther);
    EXPECT_EQ(
        (Calls{"OnPlayerScoreChanged 1001 30", "OnPlayerScoreChanged 1001 31", "OnPlayerScoreChanged 7 0"}),
        Take());
    EXPECT_EQ(1, pMatch->GetOnlineCount());
    EXPECT_EQ(1, pMatch->GetPlayerCountByGameStatus(0));
    EXPECT_EQ(1, pMatch->GetPlayerCountByAppStatus(APPUSERSTATUS_REGISTER));

    // Four handles walk the items; a fifth gets none.
    int aiHandles[4];
    for (int& iHandle : aiHandles)
    {
        AppScoreItem* pFirst = pMatch->GetFirstScore(iHandle);
        ASSERT_NE(nullptr, pFirst);
        EXPECT_EQ(7, pFirst->iPlayerID);
    }
    int iFifth = 5;
    EXPECT_EQ(nullptr, pMatch->GetFirstScore(iFifth));
    EXPECT_EQ(-1, iFifth);
    // An item that goes between two steps leaves the walk sound.
    pMatch->DeletePlayerScore(7);
    EXPECT_EQ(1001, pMatch->GetNextScore(aiHandles[0])->iPlayerID);
    EXPECT_EQ(nullptr, pMatch->GetNextScore(aiHandles[0]));
    EXPECT_EQ(nullptr, pMatch->GetNextScore(9));
    pMatch->CloseGetScore(aiHandles[1]);
    pMatch->CloseGetScore(-3);
    int iAgain = -1;
    EXPECT_NE(nullptr, pMatch->GetFirstScore(iAgain));
    EXPECT_EQ(aiHandles[1], iAgain);
}

TEST_F(MatchSystemTest, RankListsSortTheRecordsAndTellTheScript)
{
    ASSERT_NE(nullptr, m_pSystem->BuildMainMatch(600, nullptr));
    CtMatchInstance* pMain = m_pSystem->GetMain();
    // The main player's record with rank 0: only the list's call.
    SMCMSG_MATCH_RANKLIST kList;
    kList.m_kList = {MatchRank(5, 1), MatchRank(1001, 0), MatchRank(6, 3)};
    Receive(kList);
    EXPECT_EQ(Calls{"OnMatchMessage 40 0 523 {} 1"}, Take());
    ASSERT_EQ(3, pMain->GetRankCount());
    // By rank, larger first; found by rank, not by place.
    ASSERT_NE(nullptr, pMain->GetRankInfo(3));
    EXPECT_EQ(6, pMain->GetRankInfo(3)->iID);
    EXPECT_EQ(nullptr, pMain->GetRankInfo(2));
    EXPECT_EQ(1001, pMain->GetPlayerRank(0)->iID);
    EXPECT_EQ(5, pMain->GetPlayerRank(5)->iID);

    // A simple list updates known records, skips new ones, re-sorts.
    SMCMSG_MATCH_RANKLIST_SIMPLE kSimple;
    kSimple.m_kList = {{5, 9, 55, 2}, {77, 1, 1, 1}, {1001, 2, 0, 1}};
    Receive(kSimple);
    EXPECT_EQ((Calls{"OnMatchMessage 40 0 522 {\"iRank\":2} 1", "OnMatchMessage 40 0 523 {} 1"}), Take());
    EXPECT_EQ(3, pMain->GetRankCount());
    EXPECT_EQ(nullptr, pMain->GetPlayerRank(77));
    EXPECT_EQ(55, pMain->GetRankInfo(9)->iScore);
    EXPECT_EQ(5, pMain->GetPlayerRank(5)->iID);
    Receive(kSimple);
    Take();
    SMCMSG_MATCH_RANK kOwn;
    kOwn.m_kInfo.iRank = 4;
    Receive(kOwn);
    EXPECT_EQ(Calls{"OnMatchMessage 40 0 522 {\"iRank\":4} 1"}, Take());

    // A registration status clears the ranks; the 520 text to the letter,
    // the server's content inside it as it came.
    SMCMSG_MATCH_RULEINFO kRule;
    kRule.m_iMatchID = 40;
    kRule.m_bValid = true;
    kRule.m_bCanRegister = true;
    kRule.m_iAppStatus = APPSTATUS_REGISTER;
    kRule.m_iCurStage = 2;
    kRule.m_iCurRound = 3;
    kRule.m_iGroupID = -4;
    kRule.m_iValidPlayerCount = 12;
    kRule.mContent = std::string(1023 - 2, 'c');
    kRule.mContent = "[" + kRule.mContent + "]";
    // Through the wire, so that the 1,023 bytes are what a peer can send.
    TUtMemoryStream kWire(8192);
    ASSERT_TRUE(kRule.SerializeTo(kWire));
    TUtMemoryStream kIn(kWire.GetBuffer(), int32_t(kWire.GetByteSize()), 0, uint32_t(kWire.GetPos()));
    SMCMSG_MATCH_RULEINFO kRead;
    ASSERT_TRUE(kRead.SerializeFrom(kIn));
    Receive(kRead);
    EXPECT_EQ(0, pMain->GetRankCount());
    EXPECT_EQ(Calls{"OnMatchMessage 40 0 520 {\"m_iGroupID\":-4,\"m_bValid\":true,\"m_bPause\":false,"
                    "\"m_iAppStatus\":1,\"m_iCurStage\":2,\"m_iCurRound\":3,\"m_bCanRegister\":true,"
                    "\"m_iValidPlayerCount\":12,\"mContent\":" +
                    kRule.mContent + "} 1"},
              Take());
}

TEST_F(MatchSystemTest, TheRankListHoldsWhatOneMessageCarries)
{
    FileReports kReports;
    ASSERT_NE(nullptr, m_pSystem->BuildMainMatch(600, nullptr));
    CtMatchInstance* pMain = m_pSystem->GetMain();
    SMCMSG_MATCH_RANKLIST kFull;
    for (int i = 1; i <= CtMatchInstance::MAX_RANK_RECORDS; ++i)
        kFull.m_kList.push_back(MatchRank(i, 1));
    Receive(kFull);
    ASSERT_EQ(CtMatchInstance::MAX_RANK_RECORDS, pMain->GetRankCount());
    kReports.Clear();
    // The 65,536th id is skipped, once warned; a known id still updates.
    SMCMSG_MATCH_RANKLIST kMore;
    kMore.m_kList = {MatchRank(CtMatchInstance::MAX_RANK_RECORDS + 1, 7), MatchRank(3, 9)};
    Receive(kMore);
    EXPECT_EQ(CtMatchInstance::MAX_RANK_RECORDS, pMain->GetRankCount());
    EXPECT_EQ(nullptr, pMain->GetPlayerRank(CtMatchInstance::MAX_RANK_RECORDS + 1));
    EXPECT_EQ(9, pMain->GetPlayerRank(3)->iRank);
    EXPECT_EQ(1u, kReports.Count());
}

TEST_F(MatchSystemTest, ARankedMatchDropsTheRecordWithTheScore)
{
    CtMatchInstance* p46 = Match(46);
    AppScoreItem kItem;
    kItem.iPlayerID = 5;
    p46->AddScoreItem(&kItem);
    SMCMSG_MATCH_RANKLIST kList;
    kList.m_kList = {MatchRank(5, 1), MatchRank(6, 2)};
    p46->OnRankList(kList);
    ASSERT_EQ(2, p46->GetRankCount());
    p46->DeletePlayerScore(5);
    EXPECT_EQ(nullptr, p46->GetScoreItem(5));
    EXPECT_EQ(1, p46->GetRankCount());
    EXPECT_EQ(nullptr, p46->GetPlayerRank(5));
}
