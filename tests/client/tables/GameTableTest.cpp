// The world, match, app and app-level tables from table files: every column
// of a row, the schedules of match and app rows, and the files and rows that
// are refused.
#include "TableTestSupport.h"

#include "tables/AppTable.h"
#include "tables/MatchTable.h"
#include "tables/RegionTable.h"

#include "Utility/TUtTable.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Nx;
using ClientTest::FixedClock;
using ClientTest::kAug1;
using ClientTest::kDay;
using ClientTest::kHour;
using ClientTest::PutTable;
using ClientTest::TableRow;
using ClientTest::TableText;
using ClientTest::TimeZone;

namespace
{
// m_Zone fixes the time zone to UTC0, and m_Clock starts at noon on kAug1. The schedule checks
// below answer for that clock, which tests move with Set and Advance. m_Folder receives the table
// files and m_Reports the logged lines.
class GameTableTest : public testing::Test
{
protected:
    // Writes the rows as <name>.tab and loads it into the table.
    template <class TTable>
    bool Load(TTable& table, const std::string& sName, const std::vector<TableRow>& rows)
    {
        return table.LoadTable(PutTable(m_Folder, sName + ".tab", TableText(rows)).c_str(), 0);
    }

    TimeZone m_Zone{"UTC0"};
    FixedClock m_Clock{kAug1 + 12 * kHour};
    dvtest::ScratchFolder m_Folder{"dv_gametable"};
    FileReports m_Reports;
};

// Every column of a match row holds a value no other column holds.
TableRow GoldenMatchRow()
{
    // The row has 63 cells, one per column, and a cell's value mostly names its own index. For
    // example, cell 31 "31,131" gives MinExpLevel 31 and MaxExpLevel 131, so a getter reading the
    // wrong column shows a wrong number. Cells 17 and 37 hold "begin,end" windows split by ';'.
    return {"501",
            "1001",
            "true",
            "欢乐斗地主",
            "4",
            "5",
            "6",
            "7",
            "1",
            "9-90",
            "10",
            "11,111",
            "12",
            "13",
            "14",
            "0.15",
            "16",
            "2009-08-01 20:00,2009-08-01 22:00",
            "18",
            "19",
            "20;200",
            "1",
            "22",
            "1",
            "0",
            "true",
            "26 - 126",
            "27",
            "28",
            "29/129",
            "30,130",
            "31,131",
            "32,132",
            "true",
            "0",
            "1",
            "true",
            "2009-08-01 20:00,2009-08-01 22:00;2009-08-02 20:00,2009-08-02 22:00",
            "38;380",
            "true",
            "0",
            "10.0.0.1:10.0.0.9",
            "192.168.0.1",
            "43;430",
            "44",
            "45",
            "46",
            "47",
            "48",
            "49",
            "50",
            "51;-52;53",
            "52",
            "53",
            "text54",
            "text55",
            "scene/bg56.cs",
            "script/ai57.es",
            "ui/model58",
            "ui/panel59.ui",
            "60",
            "61",
            "62"};
}

// An app row: id, name, game, then every column empty but those given.
TableRow AppRow(int iID, const std::string& sRunWindows = "", const std::string& sRepeat = "",
                const std::string& sCycle = "", const std::string& sRegWindows = "")
{
    // Cells 14 to 17 hold the registration windows, the run windows, the repeat count and the
    // cycle in seconds. Every cell past the game id 7 stays empty unless it is given.
    TableRow row(AppEntry::COLUMNS);
    row[0] = std::to_string(iID);
    row[1] = "比赛" + std::to_string(iID);
    row[2] = "7";
    row[14] = sRegWindows;
    row[15] = sRunWindows;
    row[16] = sRepeat;
    row[17] = sCycle;
    return row;
}
} // namespace

TEST_F(GameTableTest, WorldRowsFillTheRegionAndItsFiles)
{
    RegionTable world;
    // Row 1001 appears twice and the second copy is dropped. The table holds two rooms, and 1001
    // keeps the first row's 1.5, 2, 300 and files.
    ASSERT_TRUE(Load(world, "world",
                     {{"1001", "1.5", "2", "300", "matchlist", "script/ddz.es"},
                      {"1002", "0.5", "1", "80", "match1002", "script/xq.es"},
                      {"1001", "9", "9", "9", "dup", "dup.es"}}));
    EXPECT_EQ(world.GetEntryCount(), 2);
    RegionEntry* pRoom = world.GetEntry(1001);
    ASSERT_NE(pRoom, nullptr);
    EXPECT_EQ(pRoom->RegionID(), 1001);
    EXPECT_FLOAT_EQ(pRoom->GetValue(), 1.5f);
    EXPECT_FALSE(pRoom->GetFlag()); // kind 2
    EXPECT_EQ(pRoom->MaxVisitor(), 300);
    EXPECT_EQ(pRoom->MatchFile(), "matchlist");
    EXPECT_EQ(pRoom->AIFile(), "script/ddz.es");
    // The world file has no name or scene column, so both stay empty.
    EXPECT_TRUE(pRoom->Name().IsEmpty());
    EXPECT_TRUE(pRoom->SceneFile().IsEmpty());
    // Kind 1 in cell 2 sets the flag; room 1001's kind 2 left it false.
    EXPECT_TRUE(world.GetEntry(1002)->GetFlag());
    EXPECT_EQ(world.GetEntry(1003), nullptr);
    // FromEntry passes a null row through as null.
    EXPECT_EQ(RegionTable::FromEntry(world.FindEntry(1003)), nullptr);
    // The row found through the loader is the room's table-row part.
    EXPECT_EQ(RegionTable::FromEntry(world.FindEntry(1002)), world.GetEntry(1002));
}

TEST_F(GameTableTest, GoldenMatchRowFillsEveryAccessor)
{
    // The width check keeps the row and MatchEntry::COLUMNS in step, so each cell below lands in
    // the column its value names.
    ASSERT_EQ(GoldenMatchRow().size(), size_t(MatchEntry::COLUMNS));
    MatchTable matches;
    ASSERT_TRUE(Load(matches, "matchlist", {GoldenMatchRow()}));
    MatchEntry* m = matches.GetEntry(501);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->EntryID, 501);
    EXPECT_EQ(m->RegionID(), 1001);
    // Cell 2 "true" sets Invlid, and Text answers the same name as cell 3.
    EXPECT_TRUE(m->Invlid());
    EXPECT_EQ(m->Name(), "欢乐斗地主");
    EXPECT_EQ(m->Text(), "欢乐斗地主");
    EXPECT_EQ(m->Type(), 4);
    EXPECT_EQ(m->AppID(), 5);
    EXPECT_EQ(m->GroupID(), 6);
    EXPECT_EQ(m->ParentID(), 7);
    EXPECT_EQ(m->AppMoneyTimes(), 10);
    // AppMoneyTimes and BaseScore both read cell 10. Cell 11 "11,111" splits into the per-turn
    // minimum and maximum.
    EXPECT_EQ(m->BaseScore(), 10);
    EXPECT_EQ(m->MinMoneyPerTurn(), 11);
    EXPECT_EQ(m->MaxMoneyPerTurn(), 111);
    EXPECT_EQ(m->AppScoreTimes(), 12);
    EXPECT_EQ(m->TurnScore(), 13);
    EXPECT_EQ(m->EnterTax(), 14);
    EXPECT_FLOAT_EQ(m->WinTax(), 0.15f);
    EXPECT_EQ(m->DeskTax(), 16);
    EXPECT_EQ(m->VisableMinExpLevel(), 18);
    EXPECT_EQ(m->VisableMinGameMoney(), 19);
    EXPECT_EQ(m->ViewGroup(), 22);
    // Cell 22 holds 22, not 1, so the row is not its own view-group root and ViewGroup answers the
    // cell's value.
    EXPECT_FALSE(m->isViewGroupRoot());
    // Cells 23 to 25 hold "1", "0" and "true": both 1 and true read as true, and 0 reads as false.
    EXPECT_TRUE(m->SceneVisable());
    EXPECT_FALSE(m->DeskVisable());
    EXPECT_TRUE(m->OtherPlayerVisable());
    // "26 - 126" is read as begin desk 26 and desk count 126, despite the spaces.
    EXPECT_EQ(m->BeginDeskID(), 26);
    EXPECT_EQ(m->DeskCount(), 126);
    EXPECT_EQ(m->DeskSeatNum(), 27);
    EXPECT_EQ(m->MaxOnline(), 28);
    EXPECT_EQ(m->MinGameTime(), 30);
    EXPECT_EQ(m->MaxGameTime(), 130);
    EXPECT_EQ(m->MinExpLevel(), 31);
    EXPECT_EQ(m->MaxExpLevel(), 131);
    EXPECT_EQ(m->MinGameMoney(), 32);
    EXPECT_EQ(m->MaxGameMoney(), 132);
    EXPECT_TRUE(m->CanChat());
    EXPECT_TRUE(m->CanLookOn());
    // Cell 37 holds two windows split by ';'. Cell 17 holds one, so cell 17 is not what OpenTime
    // reads.
    EXPECT_EQ(m->OpenTime().GetWindowCount(), 2);
    EXPECT_TRUE(m->NeedRegister());
    EXPECT_EQ(m->VipLevel(), 44);
    EXPECT_EQ(m->JobLimit(), 45);
    EXPECT_EQ(m->ExpAwardPerMinute(), 46);
    EXPECT_EQ(m->ExpAwardPerTurn(), 47);
    EXPECT_EQ(m->ExpAwardPerWinTurn(), 48);
    EXPECT_EQ(m->ExpAwardPerLoseTurn(), 49);
    EXPECT_EQ(m->RuleID(), 50);
    // Cell 51 "51;-52;53" splits into three parameters.
    ASSERT_EQ(m->GetParamCount(), 3);
    int v = 0;
    EXPECT_TRUE(m->GameParam(0, v));
    EXPECT_EQ(v, 51);
    EXPECT_TRUE(m->GetParam(1, v));
    EXPECT_EQ(v, 52);
    EXPECT_TRUE(m->GetParam(2, v));
    EXPECT_EQ(v, 53);
    EXPECT_EQ(m->BgSceneFile(), "scene/bg56.cs");
    EXPECT_EQ(m->SceneAIFile(), "script/ai57.es");
    EXPECT_EQ(m->SceneUIModel(), "ui/model58");
    EXPECT_EQ(m->PlayerPanelUIFile(), "ui/panel59.ui");
    EXPECT_EQ(m->FireTimeout(), 60);
    EXPECT_EQ(m->WaitRunTimeout(), 61);
    EXPECT_EQ(m->TaskAward(), 62);

    // Opening times are the two evenings of column 37.
    EXPECT_FALSE(m->InOpenTime());
    m_Clock.Set(kAug1 + kDay + 21 * kHour);
    EXPECT_TRUE(m->InOpenTime());
    EXPECT_EQ(m_Reports.Count(), 1u); // the "ok." line
}

TEST_F(GameTableTest, MatchConstantAnswersAndViewGroup)
{
    TableRow row = GoldenMatchRow();
    // Setting cell 22 to 1 marks the row as its own view-group root, so ViewGroup answers the row
    // id 501. Asking again shows that isViewGroupRoot changed nothing.
    row[22] = "1";
    TableRow plain(MatchEntry::COLUMNS);
    plain[0] = "7";
    MatchTable matches;
    ASSERT_TRUE(Load(matches, "matchlist", {row, plain}));
    MatchEntry* m = matches.GetEntry(501);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ViewGroup(), 501);
    EXPECT_TRUE(m->isViewGroupRoot());
    EXPECT_EQ(m->ViewGroup(), 501);

    EXPECT_TRUE(m->InVisableTime());
    EXPECT_FALSE(m->VisableOnlyRegister());
    EXPECT_FALSE(m->NeedPwd());
    EXPECT_TRUE(m->IsValidIP(0x01020304));
    EXPECT_FALSE(m->IsForbiddenIP(0xC0A80001));
    EXPECT_TRUE(m->IsValidClub(43));
    EXPECT_EQ(m->GetItemCount(1), 0);
    int32_t iMin = -8, iMax = -9;
    // VisableMinGameLevel writes neither output here, so they keep -8 and -9.
    m->VisableMinGameLevel(iMin, iMax);
    EXPECT_EQ(iMin, -8);
    EXPECT_EQ(iMax, -9);
    int v = -5;
    // Out-of-range indexes return false and leave v untouched.
    EXPECT_FALSE(m->GetParam(-1, v));
    EXPECT_FALSE(m->GetParam(3, v));
    EXPECT_FALSE(m->GameParam(3, v));
    EXPECT_EQ(v, -5);

    // Empty cells leave 0, false and empty; no opening window is always open.
    MatchEntry* p = matches.GetEntry(7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type(), 0);
    EXPECT_FALSE(p->Invlid());
    EXPECT_EQ(p->MaxMoneyPerTurn(), 0);
    EXPECT_TRUE(p->Name().IsEmpty());
    EXPECT_EQ(p->GetParamCount(), 0);
    // Without any window, the match counts as open at any time.
    EXPECT_TRUE(p->InOpenTime());
    EXPECT_EQ(p->ViewGroup(), 0);
}

TEST_F(GameTableTest, AppWithoutWindowsIsAlwaysOpen)
{
    AppTable apps;
    TableRow row = AppRow(5);
    // "5;5;9" counts each id by how often it appears, giving {5:2, 9:1}. Cell 32 holds one number,
    // so MaxTurn, which reads its second value, stays 0.
    row[25] = "5;5;9";
    row[26] = "3";
    row[28] = "0028";
    row[32] = "4";
    ASSERT_TRUE(Load(apps, "app", {row}));
    AppEntry* a = apps.GetEntry(5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Text(), "比赛5");
    EXPECT_EQ(a->GameID(), 7);
    EXPECT_TRUE(a->CanSave()); // an empty cell keeps the default
    EXPECT_TRUE(a->InRegTime());
    EXPECT_TRUE(a->InRunTime());
    // With no windows, every begin, end and next time answers 0, while registration and running
    // are both open.
    EXPECT_EQ(a->GetBeginRegTime(), 0);
    EXPECT_EQ(a->GetEndRegTime(), 0);
    EXPECT_EQ(a->GetBeginRunTime(), 0);
    EXPECT_EQ(a->GetEndRunTime(), 0);
    EXPECT_EQ(a->GetNextBeginRegTime(), 0);
    EXPECT_EQ(a->GetNextEndRunTime(), 0);
    EXPECT_EQ(a->FirstListCounts(), (std::map<int32_t, int32_t>{{5, 2}, {9, 1}}));
    EXPECT_EQ(a->SecondListCounts(), (std::map<int32_t, int32_t>{{3, 1}}));
    EXPECT_EQ(a->MaxTurn(), 0);
}

TEST_F(GameTableTest, AppColumnsInOrder)
{
    TableRow row = AppRow(9);
    // Cells 2 to 13 come from this array by index, so its first two entries are never read and the
    // id and name cells keep AppRow's values.
    const char* const apcCells[] = {nullptr, nullptr, "2", "false", "1",  "5", "0.5",
                                    "true",  "积分",  "9", "10",    "11", "1", "true"};
    for (int c = 2; c <= 13; ++c)
        row[size_t(c)] = apcCells[c];
    for (int c = 18; c <= 31; ++c)
        row[size_t(c)] = std::to_string(c);
    // Cells 25 and 26 are the two list cells; they are emptied after the loop filled them.
    row[25] = row[26] = "";
    // MaxTurn reads the second number, 320.
    row[32] = "32,320";
    for (int c = 33; c <= 37; ++c)
        row[size_t(c)] = "desc" + std::to_string(c);
    AppTable apps;
    ASSERT_TRUE(Load(apps, "app", {row}));
    AppEntry* a = apps.GetEntry(9);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GameID(), 2);
    EXPECT_FALSE(a->CanSave());
    EXPECT_EQ(a->AppMoneyTypeID(), 5);
    EXPECT_FLOAT_EQ(a->AppMoneyRate(), 0.5f);
    EXPECT_TRUE(a->ScoreVisable());
    EXPECT_EQ(a->ScoreName(), "积分");
    EXPECT_EQ(a->DefaultScore(), 9);
    EXPECT_TRUE(a->NeedRegister());
    EXPECT_EQ(a->RegMinGameTime(), 19);
    EXPECT_EQ(a->RegMinExpLevel(), 20);
    EXPECT_EQ(a->RegMinGameMoney(), 21);
    EXPECT_EQ(a->FeeType(), 22);
    EXPECT_EQ(a->FeeValue(), 23);
    EXPECT_EQ(a->VipFeeValue(), 24);
    EXPECT_EQ(a->AwardTableID(), 31);
    EXPECT_EQ(a->MaxTurn(), 320);
    EXPECT_EQ(a->RegCondDesc(), "desc33");
    EXPECT_EQ(a->RegFeeDesc(), "desc34");
    EXPECT_EQ(a->MatchLogo(), "desc35");
    EXPECT_EQ(a->MatchDesc(), "desc36");
    EXPECT_EQ(a->BussDesc(), "desc37");
}

// Seven evenings in a row, each open at its first query, and not an eighth.
TEST_F(GameTableTest, AppRunsDailyForItsRepeatCount)
{
    AppTable apps;
    // The run window is 20:00 to 22:00 on the first day, repeated 7 times every 86400 seconds,
    // that is, once a day.
    ASSERT_TRUE(Load(apps, "app", {AppRow(3, "2009-08-01 20:00,2009-08-01 22:00", "7", "86400")}));
    AppEntry* a = apps.GetEntry(3);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->InRunTime());
    EXPECT_TRUE(a->InRegTime()); // no registration window
    // At noon, the next run begins at 20:00 the same day.
    EXPECT_EQ(a->GetNextBeginRunTime(), kAug1 + 20 * kHour);
    for (int iDay = 0; iDay < 7; ++iDay)
    {
        m_Clock.Set(kAug1 + iDay * kDay + 20 * kHour + 30 * 60);
        EXPECT_TRUE(a->InRunTime()) << "evening " << iDay + 1;
        EXPECT_EQ(a->GetBeginRunTime(), kAug1 + iDay * kDay + 20 * kHour);
        EXPECT_EQ(a->GetEndRunTime(), kAug1 + iDay * kDay + 22 * kHour);
        // During the first evening, the next times already point at the second evening, not at the
        // current one.
        if (iDay == 0)
        {
            EXPECT_EQ(a->GetNextBeginRunTime(), kAug1 + kDay + 20 * kHour);
            EXPECT_EQ(a->GetNextEndRunTime(), kAug1 + kDay + 22 * kHour);
        }
        // Two hours later it is 22:30, after the window's end.
        m_Clock.Advance(2 * kHour);
        EXPECT_FALSE(a->InRunTime());
    }
    // The eighth evening lies past the last repeat, so no run is open and there is no next begin.
    m_Clock.Set(kAug1 + 7 * kDay + 21 * kHour);
    EXPECT_FALSE(a->InRunTime());
    EXPECT_EQ(a->GetNextBeginRunTime(), 0);
}

// Rows whose schedules could not hold their windows are left out with a
// warning naming the file and the app; rows without windows do not care.
TEST_F(GameTableTest, AppRowsWithImpossibleSchedulesAreLeftOut)
{
    const std::string sWindow = "2009-08-01 20:00,2009-08-01 22:00";
    const std::string sTwo = sWindow + ";2009-08-03 20:00,2009-08-03 22:00";
    AppTable apps;
    // Left out: 1 repeats 0 times, 2 has a negative cycle, 3 a zero cycle with 2 repeats, and 6 a
    // negative repeat. Apps 4 and 5 have two windows spanning more than one 86400-second cycle, in
    // the run and registration windows respectively. Kept: 7 has no windows, 8 repeats once with a
    // zero cycle, and 9 is a plain daily run.
    ASSERT_TRUE(Load(
        apps, "app",
        {AppRow(1, sWindow, "0", "86400"), AppRow(2, sWindow, "1", "-5"), AppRow(3, sWindow, "2", "0"),
         AppRow(4, sTwo, "2", "86400"), AppRow(5, "", "2", "86400", sTwo), AppRow(6, sWindow, "-3", "86400"),
         AppRow(7, "", "0", "-1"), AppRow(8, sTwo, "1", "0", sWindow), AppRow(9, sWindow, "1", "86400")}));
    for (int iID = 1; iID <= 6; ++iID)
        EXPECT_EQ(apps.GetEntry(iID), nullptr) << iID;
    for (int iID = 7; iID <= 9; ++iID)
        EXPECT_NE(apps.GetEntry(iID), nullptr) << iID;
    EXPECT_EQ(apps.GetEntryCount(), 3);
    int iWarnings = 0;
    for (const FileReport& r : m_Reports.All())
        if (r.iKind == TUT_REPORT_KIND_WARNING)
        {
            ++iWarnings;
            EXPECT_NE(r.sText.find("app.tab"), std::string::npos) << r.sText;
            // Warnings come in row order, so the n-th warning names app n, for apps 1 to 6.
            EXPECT_NE(r.sText.find("app " + std::to_string(iWarnings) + " left out"), std::string::npos)
                << r.sText;
        }
    EXPECT_EQ(iWarnings, 6);
}

TEST_F(GameTableTest, LevelNameTakesTheFirstBandHoldingTheValue)
{
    AppLevelTable levels;
    // Cells are: id, app, level, minimum, maximum, icon, name. A maximum of 0 leaves the band open
    // upward.
    ASSERT_TRUE(Load(levels, "applevel",
                     {{"1", "1", "1", "0", "100", "11", "A"},
                      {"2", "1", "2", "101", "0", "12", "B"},
                      {"3", "2", "1", "0", "0", "21", "新手"},
                      {"4", "1", "3", "50", "0", "13", "C"}}));
    struct Case
    {
        int32_t iApp, iValue;
        const char* pcName;
        int iIcon;
    };
    // Bands are tried in file order. 150 misses A's 0-100 and lands in B's 101-open before C's
    // 50-open, and 60 lies in both A and C and takes A. A value in no band, or an unknown app,
    // sets an empty name and icon 0, overwriting "old" and -7.
    const Case cases[] = {{1, 150, "B", 12}, {1, 100, "A", 11},  {1, 101, "B", 12}, {1, 0, "A", 11},
                          {1, -1, "", 0},    {2, 5, "新手", 21}, {3, 5, "", 0},     {1, 60, "A", 11}};
    for (const Case& c : cases)
    {
        int iIcon = -7;
        std::string sName = "old";
        levels.LevelName(c.iApp, c.iValue, iIcon, sName);
        EXPECT_EQ(sName, c.pcName) << c.iApp << " " << c.iValue;
        EXPECT_EQ(iIcon, c.iIcon) << c.iApp << " " << c.iValue;
    }
    // FindEntry looks a row up by id and returns the base type, which is cast to reach the level
    // cells.
    const AppLevelEntry* p = static_cast<const AppLevelEntry*>(levels.FindEntry(2));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetAppID(), 1);
    EXPECT_EQ(p->GetLevel(), 2);
    EXPECT_EQ(p->GetMinValue(), 101);
    EXPECT_EQ(p->GetMaxValue(), 0);
    // A default entry's level name is "0".
    EXPECT_EQ(AppLevelEntry().GetLevelName(), "0");
}

// A file narrower than its rows read is refused before any row is parsed,
// with one line naming it and the columns found and needed; rows of an
// earlier load are gone.
TEST_F(GameTableTest, NarrowFilesAreRefused)
{
    RegionTable world;
    MatchTable matches;
    AppTable apps;
    AppLevelTable levels;
    GameTableLoader* const apTables[] = {&world, &matches, &apps, &levels};
    const char* const apcNames[] = {"world", "matchlist", "app", "applevel"};
    for (int t = 0; t < 4; ++t)
    {
        GameTableLoader& table = *apTables[t];
        const int iNeed = table.GetColumnCount();
        // A row one cell wider than needed loads; the narrower row after it must be refused.
        ASSERT_TRUE(Load(table, apcNames[t], {TableRow(size_t(iNeed + 1), "1")}));
        ASSERT_EQ(table.GetEntryCount(), 1);
        m_Reports.Clear();
        ASSERT_FALSE(Load(table, apcNames[t], {TableRow(size_t(iNeed - 1), "2")})) << apcNames[t];
        // The refused load also removes the row the previous load gave.
        EXPECT_EQ(table.GetEntryCount(), 0);
        ASSERT_EQ(m_Reports.Count(), 1u) << apcNames[t];
        const std::string sText = m_Reports.LastText();
        EXPECT_EQ(m_Reports.All()[0].iKind, TUT_REPORT_KIND_ERROR);
        EXPECT_NE(sText.find(std::string(apcNames[t]) + ".tab"), std::string::npos) << sText;
        EXPECT_NE(sText.find("has " + std::to_string(iNeed - 1) + " columns"), std::string::npos) << sText;
        EXPECT_NE(sText.find("need " + std::to_string(iNeed) + " columns"), std::string::npos) << sText;
    }
    EXPECT_EQ(world.GetColumnCount(), 6);
    EXPECT_EQ(matches.GetColumnCount(), 63);
    EXPECT_EQ(apps.GetColumnCount(), 38);
    EXPECT_EQ(levels.GetColumnCount(), 7);
}

TEST_F(GameTableTest, TablesOfOtherShapesAndMissingFiles)
{
    MatchTable matches;
    // Three dimensions.
    TUtTable file;
    TUtTableListData* pCube = new TUtTableListData;
    pCube->SetTableID(0);
    // Dimensions {2, 63, 2} make a table of three dimensions, which the match table refuses with a
    // message naming the count.
    const int32_t aiCube[] = {2, 63, 2};
    ASSERT_TRUE(pCube->SetDimensions(aiCube, 3));
    file.AddTable(pCube);
    // The second argument picks the table by the id given to SetTableID.
    EXPECT_FALSE(matches.LoadTableFrom(file, 0));
    ASSERT_EQ(m_Reports.Count(), 1u);
    EXPECT_NE(m_Reports.LastText().find("in 3 dimensions"), std::string::npos) << m_Reports.LastText();
    // No such table in the file.
    EXPECT_FALSE(matches.LoadTableFrom(file, 4));
    // No rows: loaded, empty.
    TUtTableListData* pEmpty = new TUtTableListData;
    pEmpty->SetTableID(1);
    // Zero rows of 63 columns is an accepted shape: the load succeeds with no entries.
    const int32_t aiEmpty[] = {0, 63};
    ASSERT_TRUE(pEmpty->SetDimensions(aiEmpty, 2));
    file.AddTable(pEmpty);
    EXPECT_TRUE(matches.LoadTableFrom(file, 1));
    EXPECT_EQ(matches.GetEntryCount(), 0);
    // A file that is not there.
    EXPECT_FALSE(matches.LoadTable((m_Folder / "none.tab").c_str(), 0));
}

// The 5-column world file the discrete region alone would accept.
TEST_F(GameTableTest, FiveColumnWorldIsRefused)
{
    RegionTable world;
    // A single 5-cell row, against the world table's 6 columns.
    EXPECT_FALSE(Load(world, "world", {{"1001", "1", "1", "10", "matchlist"}}));
    EXPECT_EQ(world.GetEntryCount(), 0);
    ASSERT_EQ(m_Reports.Count(), 1u);
    EXPECT_NE(m_Reports.LastText().find("has 5 columns"), std::string::npos);
}

// One list cell of 1024 characters used to stop the program at start-up; it
// is now ignored with a warning naming the file, and its row still loads.
TEST_F(GameTableTest, LongListCellLeavesItsRowWithAWarning)
{
    TableRow row = GoldenMatchRow();
    std::string sLong;
    // Repeats "7;" until the cell holds exactly 1024 characters; the cell goes into cell 51, the
    // parameter list.
    while (sLong.size() < 1024)
        sLong += "7;";
    row[51] = sLong;
    MatchTable matches;
    ASSERT_TRUE(Load(matches, "matchlist", {row}));
    MatchEntry* m = matches.GetEntry(501);
    ASSERT_NE(m, nullptr);
    // The cell is dropped whole, so there are no parameters, while later cells such as 62 still
    // load.
    EXPECT_EQ(m->GetParamCount(), 0);
    EXPECT_EQ(m->TaskAward(), 62);
    // The warning comes first; the second report is the line a clean load makes, as in the
    // golden-row test.
    ASSERT_EQ(m_Reports.Count(), 2u);
    EXPECT_EQ(m_Reports.All()[0].iKind, TUT_REPORT_KIND_WARNING);
    EXPECT_NE(m_Reports.All()[0].sText.find("matchlist.tab"), std::string::npos) << m_Reports.All()[0].sText;
}

// A table handed over in a batch is not named after the file last loaded.
TEST_F(GameTableTest, BatchLoadsAreRefusedUnnamed)
{
    AppLevelTable levels;
    ASSERT_TRUE(Load(levels, "applevel", {{"1", "1", "1", "0", "0", "1", "A"}}));
    TUtTable file;
    TUtTableListData* pNarrow = new TUtTableListData;
    pNarrow->SetTableID(3);
    // Table 3 has one row of 6 columns, one fewer than the level table's 7.
    const int32_t aiSizes[] = {1, 6};
    ASSERT_TRUE(pNarrow->SetDimensions(aiSizes, 2));
    file.AddTable(pNarrow);
    // The entry with id -1 and a null table ends the list. Entry 0's bLoaded must stay false after
    // the refusal.
    TUtTableBatchEntry list[] = {{3, &levels, false}, {-1, nullptr, false}};
    m_Reports.Clear();
    EXPECT_FALSE(TUtTableLoader::BatchLoadTableFrom(file, list));
    EXPECT_FALSE(list[0].bLoaded);
    ASSERT_GE(m_Reports.Count(), 1u);
    EXPECT_NE(m_Reports.All()[0].sText.find("(unnamed table file)"), std::string::npos)
        << m_Reports.All()[0].sText;
    // The refused batch keeps the file name set by the earlier LoadTable.
    EXPECT_EQ(levels.GetFileName(), (m_Folder / "applevel.tab").c_str());
}
