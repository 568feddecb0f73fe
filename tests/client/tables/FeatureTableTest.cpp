// The match award and rule tables, the feature systems' tables (bank, exp,
// chat, action, mail, reward) and the client's presentation tables, from
// table files: their lookups, the defaults of rows asked for by ids other
// data holds, and the files and rows that are refused.
#include "TableTestSupport.h"

#include "tables/AppTable.h"
#include "tables/ClientTables.h"
#include "tables/FeatureTables.h"
#include "tables/MatchAwardTable.h"

#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using namespace Nx;
using ClientTest::PutTable;
using ClientTest::TableRow;
using ClientTest::TableText;

namespace
{
// Fixture for every test below: m_Folder holds the .tab files the tests write, and m_Reports holds
// the report lines the table code logs while a test runs. Tests search those lines by title and
// text, or count them after Clear so that only the lines of the calls under test remain.
class FeatureTableTest : public testing::Test
{
protected:
    // Writes the rows (padded to iColumns cells) as <name>.tab and loads it.
    bool Load(GameTableLoader& table, const std::string& sName, const std::vector<TableRow>& rows,
              int iColumns = -1)
    {
        // PutTable writes the text into the folder and returns the file's path. LoadTable's answer
        // comes back unchanged, so a refused file makes Load false and a test can assert either
        // outcome.
        return table.LoadTable(PutTable(m_Folder, sName + ".tab", TableText(rows, iColumns)).c_str(), 0);
    }

    // Counts reports of one kind, so a test can check errors alone while warnings or load lines
    // sit in the same list. For example, after Clear, two lookups of the missing mail row 2 count
    // 1 error.
    size_t CountKind(int iKind) const
    {
        size_t n = 0;
        for (const FileReport& r : m_Reports.All())
            n += r.iKind == iKind ? 1 : 0;
        return n;
    }

    dvtest::ScratchFolder m_Folder{"dv_featuretable"};
    FileReports m_Reports;
};

// Builds a 12-cell award row: id, list, rank band, then fixed cells that the first test reads
// back. pcItems is cell 8, the "type,count;..." cell parsed into AwardItems, while ItemList
// answers the last cell's text, not cell 8.
TableRow AwardRow(const char* pcID, const char* pcList, const char* pcBand, const char* pcItems = "")
{
    return {pcID, pcList, pcBand, "名次", "0.5", "100", "200", "30", pcItems, "公告", "描述", "奖品"};
}

// Builds a 20-cell stage row whose cells 3 to 18 carry values the first island test reads back one
// by one. Cell 12 "3;17;54" is the parameter list, and pcIsLand goes into cell 19, the island cell
// of "begin-end:times" pieces split by ';'.
TableRow StageRow(const char* pcID, const char* pcRule, const char* pcStage, const char* pcIsLand = "")
{
    return {pcID, pcRule, pcStage,   "预赛", "阶段说明", "5",  "6",     "7",  "8",  "2,4",
            "50", "11",   "3;17;54", "13",   "14",       "15", "16,17", "18", "19", pcIsLand};
}
} // namespace

TEST_F(FeatureTableTest, AwardBandsFindTheirRowAndCountTheHighestRank)
{
    MatchAwardTable awards;
    // List 5 sits between the rows of list 3; list 3's last band is open.
    ASSERT_TRUE(Load(awards, "matchaward",
                     {AwardRow("1", "3", "1,1", "101,2;205,1"), AwardRow("2", "3", "2,3"),
                      AwardRow("3", "5", "1,8"), AwardRow("4", "3", "4,0"), AwardRow("5", "7", "1,2;3,6")}));
    // A band "a,b" covers ranks a to b, and an end of 0 leaves it open. So rank 1 finds row 1
    // (1,1), rank 2 finds row 2 (2,3) and rank 50 finds row 4 (4,0). Rank 0 lies below every band
    // and list 9 has no rows, so both find nothing.
    EXPECT_EQ(awards.FindRankEntry(3, 1), awards.GetEntry(1));
    EXPECT_EQ(awards.FindRankEntry(3, 2), awards.GetEntry(2));
    EXPECT_EQ(awards.FindRankEntry(3, 50), awards.GetEntry(4));
    EXPECT_EQ(awards.FindRankEntry(3, 0), nullptr);
    EXPECT_EQ(awards.FindRankEntry(9, 1), nullptr);
    // A list's rank count is its highest covered rank. List 3's open band 4,0 adds only its first
    // rank, giving 4; list 5's band 1,8 gives 8; an unknown list gives 0.
    EXPECT_EQ(awards.GetRankCount(3), 4);
    EXPECT_EQ(awards.GetRankCount(5), 8);
    EXPECT_EQ(awards.GetRankCount(9), 0);

    const MatchAwardEntry* p = awards.GetEntry(1);
    ASSERT_NE(p, nullptr);
    // AwardID answers cell 1, the list number 3, not the row id 1.
    EXPECT_EQ(p->AwardID(), 3);
    EXPECT_EQ(p->RankExplain(), "名次");
    EXPECT_FLOAT_EQ(p->GetAwardRegFeeRate(), 0.5f);
    EXPECT_EQ(p->GetAwardMoney(), 100);
    EXPECT_EQ(p->GetAwardGameMoney(), 200);
    EXPECT_EQ(p->GetAwardExp(), 30);
    EXPECT_EQ(p->Notice(), "公告");
    EXPECT_EQ(p->Description(), "描述");
    EXPECT_EQ(p->ItemList(), "奖品");
    // "101,2;205,1" splits on ';' into pieces, and each piece splits on ',' into item type and
    // count, giving two map entries.
    ASSERT_EQ(p->GetAwardItemCount(), 2);
    EXPECT_EQ(p->AwardItems().at(101), 2);
    EXPECT_EQ(p->AwardItems().at(205), 1);
    EXPECT_EQ(awards.GetEntry(2)->GetAwardItemCount(), 0);
}

TEST_F(FeatureTableTest, AwardItemCells)
{
    const struct
    {
        std::string sCell;
        std::map<int32_t, int32_t> items;
    } cases[] = {
        {"", {}},
        {"101,2;205,1", {{101, 2}, {205, 1}}},
        {"101,2;101,5", {{101, 5}}}, // a repeated type keeps its last count
        {"101,2;", {{101, 2}}},
        {"101", {{101, 0}}},
        {"1,1;" + std::string(1020, '9'), {}}, // 1024 characters: read as empty
    };
    // A fresh table per case keeps one cell's items from showing up in the next case's row.
    for (const auto& c : cases)
    {
        MatchAwardTable awards;
        // The band "1,0" is open, so the row is valid in every case and only the items cell
        // changes.
        ASSERT_TRUE(Load(awards, "matchaward", {AwardRow("1", "1", "1,0", c.sCell.c_str())}));
        ASSERT_NE(awards.GetEntry(1), nullptr);
        EXPECT_EQ(awards.GetEntry(1)->AwardItems(), c.items) << c.sCell.substr(0, 20);
    }
    // Reports are not cleared between cases, so this finds the warning logged for the
    // 1024-character cell, which is read as empty rather than refused.
    EXPECT_TRUE(std::any_of(m_Reports.All().begin(), m_Reports.All().end(),
                            [](const FileReport& r) { return r.sTitle == "Table_Split Warning !"; }));
}

TEST_F(FeatureTableTest, IsLandStagesAreReadLoggedAndLookedUp)
{
    MatchRuleTable rules;
    // Row 1 carries two records: turns 1 to 5 play 2 times, and turns from 6 on (an end of 0 is
    // open) play once. Row 2's island cell is empty.
    ASSERT_TRUE(Load(rules, "matchrule", {StageRow("1", "7", "1", "1-5:2;6-0:1"), StageRow("2", "7", "2")}));
    // One warning per record, then the four dump lines.
    std::vector<std::pair<std::string, std::string>> lines;
    // Only warnings are kept, so the load's other report lines do not disturb the comparison; the
    // order must match exactly.
    for (const FileReport& r : m_Reports.All())
        if (r.iKind == TUT_REPORT_KIND_WARNING)
            lines.push_back({r.sTitle, r.sText});
    // The dump lines show the record that turns 1, 10, 15 and 100 each fall in: only turn 1 lies
    // in 1-5, and the others lie in the open 6-0 record.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {" islandstage：", " iBegin=1, iEnd=5,iTime=2\n"},
        {" islandstage：", " iBegin=6, iEnd=0,iTime=1\n"},
        {"dump islandstage：", "1: iBegin=1, iEnd=5,iTime=2\n"},
        {"dump islandstage：", "10: iBegin=6, iEnd=0,iTime=1\n"},
        {"dump islandstage：", "15: iBegin=6, iEnd=0,iTime=1\n"},
        {"dump islandstage：", "100: iBegin=6, iEnd=0,iTime=1\n"},
    };
    EXPECT_EQ(lines, expected);

    const MatchStageEntry* p = rules.GetEntry(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetIsLandStageCount(), 2);
    // The stage index is 1-based: turn 3 lies in record 1 (1-5), turn 40 lies in record 2 (6 on),
    // and turn 0 answers 1 like the first turn.
    EXPECT_EQ(p->GetIsLandStageIndex(3), 1);
    EXPECT_EQ(p->GetIsLandStageIndex(40), 2);
    EXPECT_EQ(p->GetIsLandStageIndex(0), 1);
    EXPECT_EQ(p->GetIsLandStageInfoBegin(-4), 1); // clamped to the first record
    EXPECT_EQ(p->GetIsLandStageInfoEnd(1), 5);
    EXPECT_EQ(p->GetIsLandStageInfoTimes(9), 1); // clamped to the last
    int32_t iBegin = -1, iEnd = -1, iTimes = -1;
    // GetIsLandStageInfo fills all three outputs at once; asked for 7, it answers the second
    // record's 6, 0 and 1.
    p->GetIsLandStageInfo(7, iBegin, iEnd, iTimes);
    EXPECT_EQ(std::vector<int32_t>({iBegin, iEnd, iTimes}), std::vector<int32_t>({6, 0, 1}));

    // Every column of the row.
    EXPECT_EQ(p->RuleID(), 7);
    EXPECT_EQ(p->StageIndex(), 1);
    EXPECT_EQ(p->Name(), "预赛");
    EXPECT_EQ(p->StageText(), "阶段说明");
    EXPECT_EQ(p->StageRule(), 5);
    EXPECT_EQ(p->DispatchRule(), 6);
    EXPECT_EQ(p->Round(), 7);
    EXPECT_EQ(p->TurnPerRound(), 8);
    EXPECT_EQ(p->NeedMinPlayingCount(), 2);
    EXPECT_EQ(p->NeedMaxPlayingCount(), 4);
    EXPECT_EQ(p->UpPercent(), 50);
    EXPECT_EQ(p->UpBringScoreRule(), 11);
    EXPECT_EQ(p->StageScore(), 13);
    EXPECT_EQ(p->AppScoreTimes(), 14);
    EXPECT_EQ(p->OutLine(), 15);
    EXPECT_EQ(p->UpCountPerDesk(), 18);
    EXPECT_EQ(p->DownCountPerDesk(), 19);
    // The sum checks three accessors at once: SortRule, FreeTimeLen and NeedTurnCount all answer 0
    // for this row.
    EXPECT_EQ(p->SortRule() + p->FreeTimeLen() + p->NeedTurnCount(), 0);
    int iParam = -1;
    // GetParam counts from 0 over the pieces of "3;17;54", so index 2 is 54. Indexes 3 and -1 fall
    // outside, answer false and leave iParam at its last value.
    EXPECT_TRUE(p->GetParam(2, iParam));
    EXPECT_EQ(iParam, 54);
    EXPECT_FALSE(p->GetParam(3, iParam));
    EXPECT_FALSE(p->GetParam(-1, iParam));
    EXPECT_EQ(iParam, 54);

    // A row without island stages: the first turn's index is still 1, any
    // other turn's the record count 0; the getters answer 0 and no dump is logged.
    const MatchStageEntry* pPlain = rules.GetEntry(2);
    ASSERT_NE(pPlain, nullptr);
    EXPECT_EQ(pPlain->GetIsLandStageCount(), 0);
    EXPECT_EQ(pPlain->GetIsLandStageIndex(0), 1);
    EXPECT_EQ(pPlain->GetIsLandStageIndex(7), 0);
    EXPECT_EQ(pPlain->GetIsLandStageInfoBegin(1) + pPlain->GetIsLandStageInfoEnd(1) +
                  pPlain->GetIsLandStageInfoTimes(1),
              0);
    iBegin = iEnd = iTimes = -1;
    pPlain->GetIsLandStageInfo(1, iBegin, iEnd, iTimes);
    // With no records the call writes nothing, so the outputs keep their -1.
    EXPECT_EQ(iBegin, -1);

    // GetStageCount counts the rows of one rule id; rows 1 and 2 both have rule 7. GetStageEntry
    // finds a row by rule and by the stage number in cell 2, so stage 3 of rule 7 is absent.
    EXPECT_EQ(rules.GetStageCount(7), 2);
    EXPECT_EQ(rules.GetStageCount(8), 0);
    EXPECT_EQ(rules.GetStageEntry(7, 2), pPlain);
    EXPECT_EQ(rules.GetStageEntry(7, 3), nullptr);
}

TEST_F(FeatureTableTest, MalformedIsLandPieceLeavesItsRowOut)
{
    // Each cell breaks the begin-end:times form in one way: no ':', a last piece without times, a
    // third ':' part, empty times, or no numbers at all.
    const char* const cases[] = {"1-5", "1-5:2;6-0", "1-5:2:3", "1-5:", "x"};
    for (const char* pcCell : cases)
    {
        MatchRuleTable rules;
        // Clearing per case makes the search below find this case's warning, not an earlier one's.
        m_Reports.Clear();
        // The row with the bad cell is dropped but the load still succeeds, so row 1 stays and
        // rule 7 counts one stage.
        ASSERT_TRUE(Load(rules, "matchrule", {StageRow("1", "7", "1"), StageRow("4", "7", "2", pcCell)}))
            << pcCell;
        EXPECT_NE(rules.GetEntry(1), nullptr) << pcCell;
        EXPECT_EQ(rules.GetEntry(4), nullptr) << pcCell;
        EXPECT_EQ(rules.GetStageCount(7), 1) << pcCell;
        const auto found = std::find_if(m_Reports.All().begin(), m_Reports.All().end(),
                                        [](const FileReport& r)
                                        { return r.sTitle == "MatchStageEntry::ParseRow Warning !"; });
        ASSERT_NE(found, m_Reports.All().end()) << pcCell;
        const FileReport& last = *found;
        EXPECT_NE(last.sText.find("matchrule.tab"), std::string::npos) << last.sText;
        // The warning names the row id 4, which is the file's second row. The trailing space keeps
        // a text such as "row 40" from matching.
        EXPECT_NE(last.sText.find("row 4 "), std::string::npos) << last.sText;
    }
}

TEST_F(FeatureTableTest, IsLandEdgeCells)
{
    // The last case is one cell of 1024 characters too, so its valid first piece "2-4:1" is lost
    // along with the rest.
    const struct
    {
        std::string sCell;
        int iRecords;
        int32_t iEnd;
    } cases[] = {
        {"3:2", 1, 0},                  // one number: no last turn
        {"1-5:2;", 1, 5},               // a trailing separator adds nothing
        {std::string(1024, '1'), 0, 0}, // too long: read as empty, with a warning
        {"2-4:1;" + std::string(1018, '5'), 0, 0},
    };
    for (const auto& c : cases)
    {
        MatchRuleTable rules;
        ASSERT_TRUE(Load(rules, "matchrule", {StageRow("1", "7", "1", c.sCell.c_str())}));
        const MatchStageEntry* p = rules.GetEntry(1);
        ASSERT_NE(p, nullptr) << c.sCell.substr(0, 10);
        EXPECT_EQ(p->GetIsLandStageCount(), c.iRecords) << c.sCell.substr(0, 10);
        // GetIsLandStageInfoEnd(1) answers the first record's end, or 0 when the row has no
        // record.
        EXPECT_EQ(p->GetIsLandStageInfoEnd(1), c.iEnd) << c.sCell.substr(0, 10);
    }
}

TEST_F(FeatureTableTest, BankRowsAndTheDefaultsOfAMissingRow)
{
    BankTable bank;
    // Only ids 1 and 2 exist, so the lookups of 3 and 4 below miss.
    ASSERT_TRUE(Load(bank, "bank",
                     {{"1", "10", "2", "100", "1000", "5", "50", "0.01", "转账", "说明"},
                      {"2", "1", "0", "1", "10", "1", "10", "1.0", "", ""}}));
    EXPECT_EQ(bank.GetRowInt1(1), 10);
    EXPECT_EQ(bank.GetRowInt2(1), 2);
    EXPECT_EQ(bank.GetRowInt3(1), 100);
    EXPECT_EQ(bank.GetRowInt4(1), 1000);
    EXPECT_EQ(bank.GetRowInt5(1), 5);
    EXPECT_EQ(bank.GetRowInt6(1), 50);
    EXPECT_FLOAT_EQ(bank.GetRowFloat(1), 0.01f);
    EXPECT_EQ(bank.GetRowString1(1), "转账");
    EXPECT_EQ(bank.GetRowString2(1), "说明");
    m_Reports.Clear();

    // No withdrawal row: nobody's level or rights reach it, no amount fits.
    EXPECT_EQ(bank.GetRowInt1(BankTable::BANK_WITHDRAW), 99999);
    EXPECT_EQ(bank.GetRowInt2(BankTable::BANK_WITHDRAW), 99999);
    // The four amount getters fall back to 0, the float to 1.0 and both strings to empty.
    for (auto get :
         {&BankTable::GetRowInt3, &BankTable::GetRowInt4, &BankTable::GetRowInt5, &BankTable::GetRowInt6})
        EXPECT_EQ((bank.*get)(BankTable::BANK_WITHDRAW), 0);
    EXPECT_FLOAT_EQ(bank.GetRowFloat(3), 1.0f);
    EXPECT_EQ(bank.GetRowString1(3), "");
    EXPECT_EQ(bank.GetRowString2(3), "");
    // One error line for the id, naming the table and the id.
    ASSERT_EQ(m_Reports.Count(), 1u);
    EXPECT_EQ(m_Reports.All()[0].iKind, TUT_REPORT_KIND_ERROR);
    EXPECT_EQ(m_Reports.All()[0].sTitle, "BankTable::GetRowInt1 Error !");
    EXPECT_NE(m_Reports.LastText().find("bank.tab has no row 3"), std::string::npos) << m_Reports.LastText();
    // A different missing id logs a line of its own.
    bank.GetRowInt1(4);
    EXPECT_EQ(m_Reports.Count(), 2u);
}

TEST_F(FeatureTableTest, ExpChatActionMailAndReward)
{
    ExpTable exp;
    ASSERT_TRUE(Load(exp, "exp", {{"1", "100"}, {"2", "400"}, {"3", "900"}}));
    // Past the last level, or below the first, NextExp answers 2147483647, the largest int32.
    EXPECT_EQ(exp.NextExp(3), 900);
    EXPECT_EQ(exp.NextExp(4), 2147483647);
    EXPECT_EQ(exp.NextExp(-1), 2147483647);

    ChatTable chat;
    ASSERT_TRUE(Load(chat, "chat", {{"1", "3001", "1000"}}));
    // Chat rows hold two ints; a missing id answers 0 for both.
    EXPECT_EQ(chat.GetRowInt1(1), 3001);
    EXPECT_EQ(chat.GetRowInt2(1), 1000);
    EXPECT_EQ(chat.GetRowInt1(2), 0);
    EXPECT_EQ(chat.GetRowInt2(2), 0);

    ActionTable actions;
    ASSERT_TRUE(
        Load(actions, "action",
             {{"1", "2001", "1", "100", "true"}, {"2", "2001,1", "0", "0", "0"}, {"3", "", "", "", "x"}}));
    // An item cell with one number sets the type and leaves the count at 0, while "2001,1" sets
    // both. Cell 4 reads "true" as required, and "0" or "x" as not required.
    EXPECT_EQ(actions.GetEntry(1)->ItemType(), 2001);
    EXPECT_EQ(actions.GetEntry(1)->ItemCount(), 0);
    EXPECT_EQ(actions.GetEntry(1)->GoldSwitch(), 1);
    EXPECT_EQ(actions.GetEntry(1)->GoldAmount(), 100);
    EXPECT_TRUE(actions.GetEntry(1)->ItemRequired());
    EXPECT_EQ(actions.GetEntry(2)->ItemCount(), 1);
    EXPECT_FALSE(actions.GetEntry(2)->ItemRequired());
    // An empty pair cell keeps the defaults: no such item.
    EXPECT_EQ(actions.GetEntry(3)->ItemType(), 99999999);
    EXPECT_FALSE(actions.GetEntry(3)->ItemRequired());

    MailTable mail;
    // The row has 19 cells: the id, then 18 ints from 10 to 180, matching MailTable's 19 columns.
    // GetRowInt(1, 19) asks past the last int column and answers 0.
    TableRow mailRow = {"1"};
    for (int i = 1; i <= 18; ++i)
        mailRow.push_back(std::to_string(i * 10));
    ASSERT_TRUE(Load(mail, "mail", {mailRow}));
    EXPECT_EQ(mail.GetRowInt1(1), 10);
    EXPECT_EQ(mail.GetRowInt18(1), 180);
    EXPECT_EQ(mail.GetRowInt(1, 19), 0);
    m_Reports.Clear();
    // Two getters on the missing id 2 log only one error.
    EXPECT_EQ(mail.GetRowInt1(2), 0);
    EXPECT_EQ(mail.GetRowInt9(2), 0);
    EXPECT_EQ(CountKind(TUT_REPORT_KIND_ERROR), 1u);

    RewardTable rewards;
    TableRow rewardRow = {"7"};
    // The row has 20 cells: the id, then strings, except cells 12 to 15, which RewardTable reads
    // as ints.
    for (int i = 1; i <= 19; ++i)
        rewardRow.push_back(i >= 12 && i <= 15 ? std::to_string(i * 100) : "文字" + std::to_string(i));
    ASSERT_TRUE(Load(rewards, "reward", {rewardRow}));
    EXPECT_EQ(rewards.GetColumn1(7), "文字1");
    EXPECT_EQ(rewards.GetColumn11(7), "文字11");
    EXPECT_EQ(rewards.GetColumn12(7), 1200);
    EXPECT_EQ(rewards.GetColumn15(7), 1500);
    EXPECT_EQ(rewards.GetColumn16(7), "文字16");
    EXPECT_EQ(rewards.GetColumn19(7), "文字19");
    m_Reports.Clear();
    // A missing id answers empty text or 0, and the two calls log one error between them.
    EXPECT_EQ(rewards.GetColumn1(8), "");
    EXPECT_EQ(rewards.GetColumn14(8), 0);
    EXPECT_EQ(CountKind(TUT_REPORT_KIND_ERROR), 1u);
}

TEST_F(FeatureTableTest, StringTablesAnswerEmptyForAMissingId)
{
    CtTextTable texts;
    CtIconTable icons;
    CtModelTable models;
    CtUrlTable urls;
    CtShowTable shows;
    const std::vector<TableRow> rows = {{"2049", "连接断开"}, {"3", "b"}};
    // All five tables read the same two-column id and text layout, so the same rows serve each.
    for (GameTableLoader* p : std::vector<GameTableLoader*>{&texts, &icons, &models, &urls, &shows})
        ASSERT_TRUE(Load(*p, "strings", rows));
    EXPECT_EQ(texts.GetText(2049), "连接断开");
    EXPECT_EQ(icons.GetIcon(3), "b");
    EXPECT_EQ(models.GetModel(3), "b");
    EXPECT_EQ(urls.GetUrl(3), "b");
    EXPECT_EQ(shows.GetFile(3), "b");
    m_Reports.Clear();
    // Asked twice for id 9, the text table logs once; at one line per table, the five tables give
    // 5 errors.
    EXPECT_EQ(texts.GetText(9), "");
    EXPECT_EQ(texts.GetText(9), "");
    EXPECT_EQ(icons.GetIcon(9), "");
    EXPECT_EQ(models.GetModel(9), "");
    EXPECT_EQ(urls.GetUrl(9), "");
    EXPECT_EQ(shows.GetFile(9), "");
    // Once per table and id.
    EXPECT_EQ(CountKind(TUT_REPORT_KIND_ERROR), 5u);
}

TEST_F(FeatureTableTest, FlagAndShowLists)
{
    CtFlagTable flags;
    ASSERT_TRUE(Load(flags, "flag",
                     {{"4", "1", "101", "b.png"}, {"2", "1", "101", "a.png"}, {"3", "2", "101", "c.png"}}));
    EXPECT_EQ(flags.GetFile(1, 101), "a.png");
    EXPECT_EQ(flags.GetKey(1, 101), 2);
    // A missing pair answers key 0; the GetFile calls below log once across two calls.
    EXPECT_EQ(flags.GetKey(1, 102), 0);
    m_Reports.Clear();
    EXPECT_EQ(flags.GetFile(1, 102), "");
    EXPECT_EQ(flags.GetFile(1, 102), "");
    EXPECT_EQ(CountKind(TUT_REPORT_KIND_ERROR), 1u);

    CtGameShowTable games;
    ASSERT_TRUE(Load(games, "game_show",
                     {{"5", "7", "1", "1", "斗地主", "a.png"},
                      {"3", "9", "2", "2", "象棋", "b.png"},
                      {"8", "7", "2", "3", "五子棋", "c.png"}}));
    // GetEntryCount(7) counts the rows whose sp number, cell 1, is 7: ids 5 and 8.
    // GetFirstSpNumber answers the sp number of the lowest id, row 3, hence 9, not row 5's 7.
    EXPECT_EQ(games.GetEntryCount(7), 2);
    EXPECT_EQ(games.GetEntryCount(), 3);
    EXPECT_EQ(games.GetFirstSpNumber(), 9);
    EXPECT_EQ(games.GetEntry(5)->GetRootID(), 1);
    EXPECT_EQ(games.GetEntry(5)->Index(), 1);
    EXPECT_EQ(games.GetEntry(5)->Name(), "斗地主");
    EXPECT_EQ(games.GetEntry(5)->Icon(), "a.png");

    CtWroldShowTable worlds;
    // Before any load, the table answers 0 to both calls.
    EXPECT_EQ(worlds.GetFirstSpNumber(), 0);
    EXPECT_EQ(worlds.GetEntryCount(0), 0);
    // World show cells are: id, index, root id, region id, name, logo, sp number, text.
    // GetLogoName reads the logo cell by id.
    ASSERT_TRUE(Load(worlds, "worldshow", {{"2", "1", "3", "1001", "房间", "logo.png", "4", "说明"}}));
    const CtWroldShowTableEntry* p = worlds.GetEntry(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetIndex(), 1);
    EXPECT_EQ(p->GetRootID(), 3);
    EXPECT_EQ(p->GetRegionID(), 1001);
    EXPECT_EQ(p->GetName(), "房间");
    EXPECT_EQ(p->GetSpNumber(), 4);
    EXPECT_EQ(p->GetText(), "说明");
    EXPECT_EQ(worlds.GetLogoName(2), "logo.png");
    // After the load, the only row's sp number 4 is the first.
    EXPECT_EQ(worlds.GetFirstSpNumber(), 4);
    m_Reports.Clear();
    EXPECT_EQ(worlds.GetLogoName(3), "");
    EXPECT_EQ(CountKind(TUT_REPORT_KIND_ERROR), 1u);
}

// Scripts iterate on the tables' four walk handles; whole-table lookups take
// none, so with all four held they answer as before and leave the walks where
// they were.
TEST_F(FeatureTableTest, WholeTableLookupsNeedNoWalkHandle)
{
    CtFlagTable flags;
    ASSERT_TRUE(Load(flags, "flag_held", {{"4", "1", "101", "b.png"}, {"2", "1", "101", "a.png"}}));
    CtGameShowTable games;
    ASSERT_TRUE(Load(games, "game_show_held",
                     {{"5", "7", "1", "1", "a", "a.png"},
                      {"3", "9", "2", "2", "b", "b.png"},
                      {"8", "7", "2", "3", "c", "c.png"}}));
    CtWroldShowTable worlds;
    ASSERT_TRUE(Load(
        worlds, "worldshow_held",
        {{"6", "1", "3", "1001", "x", "x.png", "4", "t"}, {"2", "1", "3", "1002", "y", "y.png", "5", "t"}}));
    AppLevelTable levels;
    ASSERT_TRUE(Load(levels, "applevel_held", {{"1", "1", "1", "0", "100", "11", "A"}}));
    GameTableLoader* const apTables[] = {&flags, &games, &worlds, &levels};
    for (GameTableLoader* pTable : apTables)
    {
        // A table hands out at most four walks. Each GetFirstEntry writes a handle and returns the
        // first row, and a fifth call gets nullptr.
        int aiHandles[4];
        for (int& iHandle : aiHandles)
            ASSERT_NE(pTable->GetFirstEntry(iHandle), nullptr);
        int iSpare = -1;
        ASSERT_EQ(pTable->GetFirstEntry(iSpare), nullptr) << "all four handles are held";

        // The lookups below run on every table, not only pTable, and must answer as before while
        // pTable's four walks are open.
        EXPECT_EQ(games.GetFirstSpNumber(), 9);
        EXPECT_EQ(games.GetEntryCount(7), 2);
        // World rows 6 and 2 have sp numbers 4 and 5. The lowest id, 2, gives 5, and only row 6
        // has sp number 4.
        EXPECT_EQ(worlds.GetFirstSpNumber(), 5);
        EXPECT_EQ(worlds.GetEntryCount(4), 1);
        EXPECT_EQ(flags.GetFile(1, 101), "a.png");
        EXPECT_EQ(flags.GetKey(1, 101), 2);
        int iIcon = 0;
        std::string sName;
        // Value 50 falls in level 1's band 0 to 100, giving name A and icon 11.
        levels.LevelName(1, 50, iIcon, sName);
        EXPECT_EQ(sName, "A");
        EXPECT_EQ(iIcon, 11);

        // Each walk goes on from its second row.
        for (int iHandle : aiHandles)
        {
            // GetNextEntry returns nullptr only where the table has a single row, as the level
            // table does. CloseGetEntry then frees the handle.
            EXPECT_EQ(pTable->GetEntryCount() > 1, pTable->GetNextEntry(iHandle) != nullptr);
            pTable->CloseGetEntry(iHandle);
        }
    }
    // A table with no rows answers 0.
    CtGameShowTable empty;
    EXPECT_EQ(empty.GetFirstSpNumber(), 0);
}

// Each table refuses a file narrower than its rows read, with one line.
TEST_F(FeatureTableTest, NarrowFilesAreRefused)
{
    // Each factory is paired with the column count its rows read, and GetColumnCount must report
    // the same number.
    const std::vector<std::pair<std::function<GameTableLoader*()>, int>> tables = {
        {[] { return new MatchAwardTable; }, 12}, {[] { return new MatchRuleTable; }, 20},
        {[] { return new BankTable; }, 10},       {[] { return new ExpTable; }, 2},
        {[] { return new ChatTable; }, 3},        {[] { return new ActionTable; }, 5},
        {[] { return new MailTable; }, 19},       {[] { return new RewardTable; }, 20},
        {[] { return new CtTextTable; }, 2},      {[] { return new CtIconTable; }, 2},
        {[] { return new CtModelTable; }, 2},     {[] { return new CtUrlTable; }, 2},
        {[] { return new CtShowTable; }, 2},      {[] { return new CtFlagTable; }, 4},
        {[] { return new CtGameShowTable; }, 6},  {[] { return new CtWroldShowTable; }, 8},
    };
    for (const auto& t : tables)
    {
        std::unique_ptr<GameTableLoader> pTable(t.first());
        EXPECT_EQ(pTable->GetColumnCount(), t.second);
        // A row of exactly that width, with only the id filled, loads as one entry, so empty cells
        // are accepted.
        TableRow row(size_t(t.second), "");
        row[0] = "1";
        m_Reports.Clear();
        EXPECT_TRUE(Load(*pTable, "full", {row})) << t.second;
        EXPECT_EQ(pTable->GetEntryCount(), 1);
        // One cell fewer is refused: the load fails, the earlier row is gone, and a single report
        // names narrow.tab.
        row.pop_back();
        m_Reports.Clear();
        EXPECT_FALSE(Load(*pTable, "narrow", {row})) << t.second;
        EXPECT_EQ(pTable->GetEntryCount(), 0);
        ASSERT_EQ(m_Reports.Count(), 1u);
        EXPECT_NE(m_Reports.LastText().find("narrow.tab"), std::string::npos) << m_Reports.LastText();
    }
}
