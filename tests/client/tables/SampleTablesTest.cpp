// The sample tables of the install folder (data/table, GBK text): they load,
// and they agree with one another the way the lobby looks them up.
#include "TableTestSupport.h"

#include "tables/AppTable.h"
#include "tables/ClientTables.h"
#include "tables/MatchAwardTable.h"
#include "tables/MatchTable.h"
#include "tables/RegionTable.h"

#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <string>

using namespace Nx;
using ClientTest::FixedClock;
using ClientTest::TimeZone;

namespace
{
std::string SamplePath(const char* pcName)
{
    return std::string(DV_SOURCE_DIR) + "/data/table/" + pcName + ".tab";
}

class SampleTablesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_World.LoadTable(SamplePath("world").c_str(), 0));
        ASSERT_TRUE(m_Matches.LoadTable(SamplePath("matchlist").c_str(), 0));
        ASSERT_TRUE(m_Apps.LoadTable(SamplePath("app").c_str(), 0));
        ASSERT_TRUE(m_Levels.LoadTable(SamplePath("applevel").c_str(), 0));
        // Every line was the load's "ok.": no cell was refused.
        for (const FileReport& r : m_Reports.All())
            EXPECT_EQ(r.iKind, TUT_REPORT_KIND_NONE) << r.sTitle << " " << r.sText;
    }

    // The sample's times are Beijing time.
    TimeZone m_Zone{"CST-8"};
    FixedClock m_Clock{0};
    FileReports m_Reports;
    RegionTable m_World;
    MatchTable m_Matches;
    AppTable m_Apps;
    AppLevelTable m_Levels;
    MatchAwardTable m_Awards;
};

int64_t LocalTime(const char* pcText)
{
    int64_t t = 0;
    EXPECT_TRUE(Table_ReadTime(pcText, &t)) << pcText;
    return t;
}
} // namespace

// The lobby finds a room's match by the room's region id.
TEST_F(SampleTablesTest, EveryRoomHasItsMatchAndEveryMatchItsApp)
{
    ASSERT_GT(m_World.GetEntryCount(), 0);
    int iHandle = -1;
    for (TUtTableEntry* p = m_World.GetFirstEntry(iHandle); p; p = m_World.GetNextEntry(iHandle))
    {
        RegionEntry* pRoom = RegionTable::FromEntry(p);
        MatchEntry* pMatch = m_Matches.GetEntry(pRoom->RegionID());
        ASSERT_NE(pMatch, nullptr) << pRoom->RegionID();
        EXPECT_EQ(pMatch->RegionID(), pRoom->RegionID());
        EXPECT_FALSE(pRoom->AIFile().IsEmpty());
        EXPECT_EQ(pRoom->MatchFile(), "matchlist");
    }
    m_World.CloseGetEntry(iHandle);

    ASSERT_GT(m_Matches.GetEntryCount(), 0);
    for (TUtTableEntry* p = m_Matches.GetFirstEntry(iHandle); p; p = m_Matches.GetNextEntry(iHandle))
    {
        MatchEntry* pMatch = static_cast<MatchEntry*>(p);
        EXPECT_NE(m_Apps.GetEntry(pMatch->AppID()), nullptr) << p->EntryID;
        EXPECT_NE(m_World.GetEntry(pMatch->RegionID()), nullptr) << p->EntryID;
    }
    m_Matches.CloseGetEntry(iHandle);
}

TEST_F(SampleTablesTest, NamesAreGbkText)
{
    EXPECT_EQ(m_Matches.GetEntry(1001)->Name(), "欢乐斗地主");
    EXPECT_EQ(m_Apps.GetEntry(1)->Text(), "斗地主");
    std::string sName;
    int iIcon = 0;
    m_Levels.LevelName(1, 500, iIcon, sName);
    EXPECT_EQ(sName, "高手");
    EXPECT_EQ(iIcon, 102);
}

// The card room: its script, a two-seat match of its own app, the app's
// award list and levels; the doudizhu room keeps its script.
TEST_F(SampleTablesTest, TheCardRoomHasItsScriptMatchAppLevelsAndAwards)
{
    EXPECT_EQ(m_World.GetEntry(1001)->AIFile(), "script/doudizhu.es");
    ASSERT_NE(m_World.GetEntry(1002), nullptr);
    EXPECT_EQ(m_World.GetEntry(1002)->AIFile(), "script/cards.es");
    MatchEntry* pMatch = m_Matches.GetEntry(1002);
    ASSERT_NE(pMatch, nullptr);
    EXPECT_EQ(pMatch->Name(), "比大小");
    EXPECT_EQ(pMatch->DeskSeatNum(), 2);
    EXPECT_EQ(pMatch->MinGameMoney(), 0);
    EXPECT_FALSE(pMatch->NeedRegister());
    AppEntry* pApp = m_Apps.GetEntry(pMatch->AppID());
    ASSERT_NE(pApp, nullptr);
    EXPECT_EQ(pApp->Text(), "比大小");
    EXPECT_EQ(pApp->GameID(), 1002);
    EXPECT_EQ(pApp->MaxTurn(), 3);
    EXPECT_FALSE(pApp->NeedRegister());
    EXPECT_TRUE(pApp->InRunTime());

    // A lost game takes the score below 0: it still has a level name.
    std::string sName;
    int iIcon = 0;
    m_Levels.LevelName(pMatch->AppID(), -10, iIcon, sName);
    EXPECT_EQ(sName, "新手");
    m_Levels.LevelName(pMatch->AppID(), 30, iIcon, sName);
    EXPECT_EQ(sName, "牌王");
    EXPECT_EQ(iIcon, 402);

    ASSERT_TRUE(m_Awards.LoadTable(SamplePath("matchaward").c_str(), 0));
    EXPECT_EQ(m_Awards.GetRankCount(pApp->AwardTableID()), 2);
    ASSERT_NE(m_Awards.FindRankEntry(pApp->AwardTableID(), 1), nullptr);
    EXPECT_EQ(m_Awards.FindRankEntry(pApp->AwardTableID(), 1)->GetAwardGameMoney(), 20);
    ASSERT_NE(m_Awards.FindRankEntry(pApp->AwardTableID(), 2), nullptr);
}

TEST_F(SampleTablesTest, OneAppRunsEveryEvening)
{
    AppEntry* pDaily = nullptr;
    int iHandle = -1;
    for (TUtTableEntry* p = m_Apps.GetFirstEntry(iHandle); p; p = m_Apps.GetNextEntry(iHandle))
    {
        AppEntry* pApp = static_cast<AppEntry*>(p);
        if (pApp->Cycle() == 86400 && pApp->Repeat() > 1 && pApp->RunTime().GetWindowCount() == 1)
            pDaily = pApp;
    }
    m_Apps.CloseGetEntry(iHandle);
    ASSERT_NE(pDaily, nullptr);
    EXPECT_EQ(pDaily->Text(), "斗地主每晚比赛");

    // The schedule is made when the row loads: load again "now".
    const int iDaily = pDaily->EntryID;
    m_Clock.Set(LocalTime("2026-06-01 12:00"));
    ASSERT_TRUE(m_Apps.LoadTable(SamplePath("app").c_str(), 0));
    pDaily = m_Apps.GetEntry(iDaily);
    ASSERT_NE(pDaily, nullptr);
    EXPECT_FALSE(pDaily->InRunTime());
    EXPECT_EQ(pDaily->GetNextBeginRunTime(), LocalTime("2026-06-01 20:00"));
    m_Clock.Set(LocalTime("2026-06-01 19:30"));
    EXPECT_TRUE(pDaily->InRegTime());
    m_Clock.Set(LocalTime("2026-06-01 21:00"));
    EXPECT_TRUE(pDaily->InRunTime());
    EXPECT_FALSE(pDaily->InRegTime());
    m_Clock.Set(LocalTime("2026-06-02 21:00"));
    EXPECT_TRUE(pDaily->InRunTime());
    EXPECT_EQ(pDaily->GetBeginRunTime(), LocalTime("2026-06-02 20:00"));
}

// A fee text tells the player what the registration takes: the purse its
// fee type takes (by the names the text table gives money and game money,
// the other purse unnamed; a type without a purse names neither) and the
// figures, the fee and a VIP's.
TEST_F(SampleTablesTest, EveryFeeTextNamesThePurseItsFeeTypeTakes)
{
    CtTextTable kTexts;
    ASSERT_TRUE(kTexts.LoadTable(SamplePath("text").c_str(), 0));
    const std::string sMoney = kTexts.GetText(2).GetBuffer(), sGameMoney = kTexts.GetText(3).GetBuffer();
    ASSERT_FALSE(sMoney.empty());
    ASSERT_FALSE(sGameMoney.empty());
    int iTexts = 0, iHandle = -1;
    for (TUtTableEntry* p = m_Apps.GetFirstEntry(iHandle); p; p = m_Apps.GetNextEntry(iHandle))
    {
        const AppEntry* pApp = static_cast<AppEntry*>(p);
        const std::string sText = pApp->RegFeeDesc().GetBuffer();
        if (sText.empty())
            continue;
        ++iTexts;
        SCOPED_TRACE("app " + std::to_string(p->EntryID) + ", fee type " + std::to_string(pApp->FeeType()));
        const bool bMoney = sText.find(sMoney) != std::string::npos;
        const bool bGameMoney = sText.find(sGameMoney) != std::string::npos;
        EXPECT_EQ(pApp->FeeType() == 1, bMoney) << "whether the text names money (text 2)";
        EXPECT_EQ(pApp->FeeType() == 2, bGameMoney) << "whether the text names game money (text 3)";
        if (pApp->FeeType() == 0)
            continue;
        EXPECT_NE(sText.find(std::to_string(pApp->FeeValue())), std::string::npos) << "the fee";
        EXPECT_NE(sText.find(std::to_string(pApp->VipFeeValue())), std::string::npos) << "a VIP's fee";
    }
    m_Apps.CloseGetEntry(iHandle);
    EXPECT_GT(iTexts, 0);
}
