// The table centre on copies of the sample table set: the load order, a load
// stopped by a missing or refused table, the tables read on request and the
// match tables' cache. Then the sample set itself: every table loads and the
// tables agree with one another the way the client looks them up.
#include "TableTestSupport.h"

#include "tables/TableCenter.h"

#include "Utility/TUtPath.h"
#include "Utility/TUtTable.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Nx;
using ClientTest::FixedClock;
using ClientTest::TableRow;
using ClientTest::TableText;
using ClientTest::TimeZone;

namespace
{
// The sample set under the source tree; the fixture copies it so a test may delete or overwrite
// files, and only TheSampleTablesAgree reads it in place, writing nothing.
const std::string kCenterSampleFolder = std::string(DV_SOURCE_DIR) + "/data/table/";

// The eagerly loaded files in their order, and the line each one's failure logs.
const std::vector<std::pair<std::string, std::string>> kEager = {
    {"world", "Load world table error!\n"},
    {"matchlist", "Load match table error!\n"},
    {"app", "load app table error!\n"},
    {"reward", "load reward table error!\n"},
    {"mail", "load mail table error!\n"},
    {"bank", "load bank table error!\n"},
    {"exp", "load exp table error!\n"},
    {"chat", "load chat table error!\n"},
    {"action", "load action table error!\n"},
    {"applevel", "load applevel table error!\n"},
    {"game_show", "Load game_show table error!\n"},
    {"icon", "Load icon table error!\n"},
    {"model", "Load model table error!\n"},
    {"text", "Load text table error!\n"},
    {"url_0", "Load url table error!\n"},
    {"show", "Load show_table table error!\n"},
    {"reward", "Load reward table error!\n"},
    {"flag", "load flag table error!\n"},
    {"worldshow", "load worldshow table error!\n"},
};

// The text ids the client's features and stages show; the text table must hold each.
const int kTextIDs[] = {
    2047, 2048, 2049, 2053, 2059, 2061, 2064, 2065, 2066, 2067, 2068, 3028, 3030, 3101, 3106, 3111, 3119,
    10403, 10405, 10406, 10407, 10408, 10411, 10414, 10905, 10906, 10907, 10908, 10909, 10910, 10911, 10912,
    10918, 10919, 10920, 10921, 10922, 10923, 10924, 10925, 10926, 10936, 10938, 10939, 10940, 10941, 10942,
    10943, 10944, 10945, 10946, 10951, 10952, 10953, 10954, 20092,
    // The mail system's.
    10801, 10802, 10803, 10804, 10805, 10806, 10807, 10808, 10809, 10811, 10812, 10816, 10819, 10823, 10828,
    10829, 10830, 10831, 10835, 10836, 10837, 10838, 10839, 10840, 10842, 10844, 20090,
    // The mail panel's.
    10820, 10832, 10833, 10843, 20034, 20037, 20038, 20039,
    // The room's bag and bank panels'.
    10402, 10415, 10914, 10927, 10928, 10929, 10931, 10948, 10949, 10950, 10955, 10974, 10975, 10976, 10978,
    10979};

// Each test runs on a fresh scratch copy of the sample set, with the table directory pointed at it
// and restored afterwards, since that directory is global to the table library. m_Reports gathers
// the report lines, and LoadedFiles turns its "LoadTable" lines into the names of the files read,
// in order, so a test can compare them with a prefix of kEager.
class TableCenterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before SetTableDirectory changes it, so TearDown can hand the next test the
        // directory it found.
        m_sOldFolder = TUtTablePath.GetDirectoryPath().GetBuffer();
        // The trailing slash lets Path and Fill append a file name directly; the first test
        // expects GetFolder to return this same form.
        m_sFolder = m_Scratch.Path() + "/";
        Fill();
        TUtTable::SetTableDirectory(m_sFolder.c_str());
    }
    // The folder holds a fresh copy of the sample set.
    void Fill() const
    {
        // Emptied first because copy_file with default options throws on an existing target, and
        // tests call Fill again to undo a file they removed or overwrote.
        std::filesystem::remove_all(m_Scratch.Path());
        std::filesystem::create_directory(m_Scratch.Path());
        for (const auto& entry : std::filesystem::directory_iterator(kCenterSampleFolder))
            std::filesystem::copy_file(entry.path(), m_sFolder + entry.path().filename().string());
    }
    // Restores the directory saved in SetUp.
    void TearDown() override { TUtTable::SetTableDirectory(m_sOldFolder.c_str()); }

    // Tables are named without the ".tab" extension everywhere else; Path("url_3"), for example,
    // is the scratch folder plus "url_3.tab".
    std::string Path(const std::string& sName) const { return m_sFolder + sName + ".tab"; }
    void Remove(const std::string& sName) const { ASSERT_EQ(std::remove(Path(sName).c_str()), 0) << sName; }

    // The files of the "LoadTable" lines, in order.
    std::vector<std::string> LoadedFiles() const
    {
        std::vector<std::string> files;
        // A "LoadTable" line's text starts with the path read, up to the first space; only its
        // last component is kept, and the tests expect it to equal the bare names of kEager, such
        // as "world" for the first line.
        for (const FileReport& r : m_Reports.All())
            if (r.sTitle == "LoadTable")
                files.push_back(
                    std::filesystem::path(r.sText.substr(0, r.sText.find(' '))).filename().string());
        return files;
    }
    // The names of the first uCount eager tables, the expected LoadedFiles after a load that
    // stopped at index uCount; uCount 0 gives an empty list.
    std::vector<std::string> EagerFiles(size_t uCount) const
    {
        std::vector<std::string> files;
        for (size_t i = 0; i < uCount; ++i)
            files.push_back(kEager[i].first);
        return files;
    }

    TimeZone m_Zone{"CST-8"};
    FixedClock m_Clock{0};
    dvtest::ScratchFolder m_Scratch{"dv_tablecenter"};
    std::string m_sFolder;
    std::string m_sOldFolder;
    // Tests call Clear before the step they check, so earlier loads show up neither in LoadedFiles
    // nor in the last line.
    FileReports m_Reports;
};
} // namespace

TEST_F(TableCenterTest, LoadsTheSampleSetInOrder)
{
    CtTableCenter centre;
    // Given without the trailing slash; GetFolder still returns m_sFolder, which has one.
    ASSERT_TRUE(centre.Load(m_Scratch.Path().c_str(), 0));
    // kEager holds "reward" twice, at indexes 3 and 16, so nineteen LoadTable lines are expected.
    EXPECT_EQ(LoadedFiles(), EagerFiles(kEager.size()));
    for (const FileReport& r : m_Reports.All())
        EXPECT_EQ(r.iKind, TUT_REPORT_KIND_NONE) << r.sTitle << " " << r.sText;
    EXPECT_NE(centre.GetRegionTable(), nullptr);
    EXPECT_NE(centre.GetAppTable(), nullptr);
    EXPECT_NE(centre.GetMailTable(), nullptr);
    EXPECT_NE(centre.GetBankTable(), nullptr);
    EXPECT_NE(centre.GetExpTable(), nullptr);
    EXPECT_NE(centre.GetChatTable(), nullptr);
    EXPECT_NE(centre.GetActionTable(), nullptr);
    EXPECT_NE(centre.GetAppLevelTable(), nullptr);
    EXPECT_NE(centre.GetGameShowTable(), nullptr);
    EXPECT_NE(centre.GetIconTable(), nullptr);
    EXPECT_NE(centre.GetModelTable(), nullptr);
    EXPECT_NE(centre.GetTextTable(), nullptr);
    EXPECT_NE(centre.GetUrlTable(), nullptr);
    EXPECT_NE(centre.GetShowTable(), nullptr);
    EXPECT_NE(centre.GetRewardTable(), nullptr);
    EXPECT_NE(centre.GetFlagTable(), nullptr);
    EXPECT_NE(centre.GetWorldShowTable(), nullptr);
    EXPECT_EQ(centre.GetFolder(), m_sFolder);
}

// A missing file and a refused one stop the load at that table: the ones
// before it are loaded, none after it is read, and its line is logged.
TEST_F(TableCenterTest, AFailedEagerTableStopsTheLoadThere)
{
    // One column: narrower than every table's rows.
    const std::string sNarrow = TableText({{"1"}});
    // Each eager index is broken once by removal and once by a one-column file, each time on a
    // fresh copy.
    for (size_t i = 0; i < kEager.size(); ++i)
    {
        // "reward" is read twice; the first read stops the load.
        if (i == 16)
            continue;
        for (bool bMissing : {true, false})
        {
            Fill();
            const std::string& sFile = kEager[i].first;
            if (bMissing)
                Remove(sFile);
            else
                ASSERT_TRUE(dvtest::PutFile(Path(sFile), sNarrow));
            // Cleared so LoadedFiles and the last line reflect only this load.
            m_Reports.Clear();
            CtTableCenter centre;
            EXPECT_FALSE(centre.Load(m_sFolder.c_str(), 0)) << sFile;
            // Neither a missing nor a refused file yields a LoadTable line of its own: a failure
            // at "reward", index 3, leaves exactly world, matchlist and app.
            EXPECT_EQ(LoadedFiles(), EagerFiles(i)) << sFile;
            ASSERT_FALSE(m_Reports.All().empty());
            const FileReport& last = m_Reports.All().back();
            EXPECT_EQ(last.iKind, TUT_REPORT_KIND_ERROR) << sFile;
            // Compared exactly, since the wording and capitals of the lines differ from table to
            // table.
            EXPECT_EQ(last.sText, kEager[i].second) << sFile;
            // "world" is index 0 and "bank" index 5, so the region table exists only once the
            // failure is past 0 and the bank table only past 5; "worldshow" comes last, so a
            // failed load never has it.
            EXPECT_EQ(centre.GetRegionTable() != nullptr, i > 0) << sFile;
            EXPECT_EQ(centre.GetWorldShowTable(), nullptr) << sFile;
            EXPECT_EQ(centre.GetBankTable() != nullptr, i > 5) << sFile;
        }
    }
}

// The url file read is "url_" followed by the sp number given to Load: sp 0 reads the sample's
// url_0, sp 3 the file written here, and sp 5 finds no url_5, which fails the whole load with the
// url line.
TEST_F(TableCenterTest, TheUrlTableFollowsTheSpNumber)
{
    ASSERT_TRUE(dvtest::PutFile(Path("url_3"), TableText({{"1", "http://sp3.example.com/"}})));
    CtTableCenter sp0, sp3, sp5;
    ASSERT_TRUE(sp0.Load(m_sFolder.c_str(), 0));
    ASSERT_TRUE(sp3.Load(m_sFolder.c_str(), 3));
    EXPECT_EQ(sp0.GetUrlTable()->GetUrl(1), "http://www.example.com/");
    EXPECT_EQ(sp3.GetUrlTable()->GetUrl(1), "http://sp3.example.com/");
    EXPECT_FALSE(sp5.Load(m_sFolder.c_str(), 5));
    EXPECT_EQ(m_Reports.LastText(), "Load url table error!\n");
}

// The award table is not among the eager tables: the first GetMatchAwardTable reads it, and every
// later call returns that same table whatever its argument, without touching the file.
TEST_F(TableCenterTest, TheAwardTableIsReadOnceOnRequest)
{
    CtTableCenter centre;
    ASSERT_TRUE(centre.Load(m_sFolder.c_str(), 0));
    m_Reports.Clear();
    MatchAwardTable* pAwards = centre.GetMatchAwardTable(7);
    ASSERT_NE(pAwards, nullptr);
    // Removed after the first read, so any second read would fail and be seen.
    Remove("matchaward");
    EXPECT_EQ(centre.GetMatchAwardTable(0), pAwards);
    EXPECT_EQ(centre.GetMatchAwardTable(1), pAwards);
    // One LoadTable line for all three calls.
    EXPECT_EQ(LoadedFiles(), std::vector<std::string>{"matchaward"});
    EXPECT_GT(pAwards->GetEntryCount(), 0);
}

// A rule table that failed to load is not remembered: each call reads the file again, so the first
// call after the file is restored succeeds, and from then on the loaded table is returned.
TEST_F(TableCenterTest, AMissingOrRefusedRuleTableIsTriedAgain)
{
    // Kept so the sample's contents can be put back once both failures are shown.
    const std::string sRules = dvtest::GetFile(Path("matchrule"));
    ASSERT_FALSE(sRules.empty());
    Remove("matchrule");
    CtTableCenter centre;
    ASSERT_TRUE(centre.Load(m_sFolder.c_str(), 0));
    EXPECT_EQ(centre.GetMatchRuleTable(), nullptr);
    EXPECT_EQ(centre.GetMatchRuleTable(), nullptr);
    // A single three-column row, which the rule table refuses.
    ASSERT_TRUE(dvtest::PutFile(Path("matchrule"), TableText({{"1", "1", "1"}})));
    EXPECT_EQ(centre.GetMatchRuleTable(), nullptr);
    ASSERT_TRUE(dvtest::PutFile(Path("matchrule"), sRules));
    MatchRuleTable* pRules = centre.GetMatchRuleTable();
    ASSERT_NE(pRules, nullptr);
    // Once loaded the table is cached, although the file is still there to read.
    EXPECT_EQ(centre.GetMatchRuleTable(), pRules);
    EXPECT_GT(pRules->GetStageCount(1), 0);
}

// Match tables are cached under the name they resolve to. A full path without ".tab" and a bare
// name, which is taken from the table directory, reach the same table, and GetMatchEntry searches
// the tables already cached.
TEST_F(TableCenterTest, MatchTablesAreCachedByResolvedName)
{
    CtTableCenter centre;
    ASSERT_TRUE(centre.Load(m_sFolder.c_str(), 0));
    m_Reports.Clear();
    MatchTable* pMain = centre.GetMatchTable((m_sFolder + "matchlist").c_str());
    ASSERT_NE(pMain, nullptr);
    EXPECT_EQ(centre.GetMatchTable("matchlist"), pMain);
    // matchlist was read during Load, so neither lookup reads a file.
    EXPECT_TRUE(LoadedFiles().empty());

    // A name with no file behind it gives null.
    EXPECT_EQ(centre.GetMatchTable("nohall"), nullptr);
    EXPECT_EQ(centre.GetMatchEntry(1001), pMain->GetEntry(1001));
    EXPECT_EQ(centre.GetMatchEntry(99), nullptr);
    // A second table with the same ids, under a name that sorts first.
    std::filesystem::copy_file(Path("matchlist"), Path("aahall"));
    MatchTable* pOther = centre.GetMatchTable("aahall");
    ASSERT_NE(pOther, nullptr);
    EXPECT_NE(pOther, pMain);
    // Once two cached tables hold id 1001, the row from the newly loaded aahall is returned.
    EXPECT_EQ(centre.GetMatchEntry(1001), pOther->GetEntry(1001));
    // Only aahall is read; matchlist stays cached.
    EXPECT_EQ(LoadedFiles(), std::vector<std::string>{"aahall"});
}

// Runs on the sample folder in place and only reads, so the fixture's scratch copy goes unused.
TEST_F(TableCenterTest, TheSampleTablesAgree)
{
    // Bare-name reads below, such as the match files named by world rows and the rule and award
    // tables, then go to the sample set.
    TUtTable::SetTableDirectory(kCenterSampleFolder.c_str());
    CtTableCenter centre;
    ASSERT_TRUE(centre.Load(kCenterSampleFolder.c_str(), 0));
    RegionTable& world = *centre.GetRegionTable();
    ASSERT_GT(world.GetEntryCount(), 0);
    // One handle serves each walk in turn; every walk ends with CloseGetEntry before the next
    // GetFirstEntry reuses it.
    int iHandle = -1;
    for (TUtTableEntry* p = world.GetFirstEntry(iHandle); p; p = world.GetNextEntry(iHandle))
    {
        RegionEntry* pRoom = RegionTable::FromEntry(p);
        // Each world row names its match file; that file must load and hold a row whose id is the
        // region's own id.
        MatchTable* pMatches = centre.GetMatchTable(pRoom->MatchFile().GetBuffer());
        ASSERT_NE(pMatches, nullptr) << pRoom->RegionID();
        EXPECT_NE(pMatches->GetEntry(pRoom->RegionID()), nullptr) << pRoom->RegionID();
    }
    world.CloseGetEntry(iHandle);

    // Every app, rule and award list a row names exists (0 names none).
    MatchTable& matches = *centre.GetMatchTable("matchlist");
    // The rule and award tables are read on request here, not by Load.
    MatchRuleTable* pRules = centre.GetMatchRuleTable();
    MatchAwardTable* pAwards = centre.GetMatchAwardTable();
    ASSERT_NE(pRules, nullptr);
    ASSERT_NE(pAwards, nullptr);
    for (TUtTableEntry* p = matches.GetFirstEntry(iHandle); p; p = matches.GetNextEntry(iHandle))
    {
        const MatchEntry* pMatch = static_cast<MatchEntry*>(p);
        EXPECT_NE(centre.GetAppTable()->GetEntry(pMatch->AppID()), nullptr) << p->EntryID;
        if (pMatch->RuleID() != 0)
        {
            EXPECT_GT(pRules->GetStageCount(pMatch->RuleID()), 0) << p->EntryID;
            // Stage 1 must exist for every rule that a match row names.
            EXPECT_NE(pRules->GetStageEntry(pMatch->RuleID(), 1), nullptr) << p->EntryID;
        }
    }
    matches.CloseGetEntry(iHandle);
    AppTable& apps = *centre.GetAppTable();
    int iAwardLists = 0;
    for (TUtTableEntry* p = apps.GetFirstEntry(iHandle); p; p = apps.GetNextEntry(iHandle))
    {
        const int32_t iAward = static_cast<AppEntry*>(p)->AwardTableID();
        // Award id 0 names no list, so such apps are skipped and not counted.
        if (iAward == 0)
            continue;
        ++iAwardLists;
        EXPECT_GT(pAwards->GetRankCount(iAward), 0) << p->EntryID;
        EXPECT_NE(pAwards->FindRankEntry(iAward, 1), nullptr) << p->EntryID;
    }
    apps.CloseGetEntry(iHandle);
    // Without this check, a set in which no app names an award list would let the loop pass
    // without testing anything.
    EXPECT_GT(iAwardLists, 0);

    CtWroldShowTable& worldShows = *centre.GetWorldShowTable();
    // Every world-show row's region id must be a row of the world table.
    for (TUtTableEntry* p = worldShows.GetFirstEntry(iHandle); p; p = worldShows.GetNextEntry(iHandle))
        EXPECT_NE(world.GetEntry(static_cast<CtWroldShowTableEntry*>(p)->GetRegionID()), nullptr)
            << p->EntryID;
    worldShows.CloseGetEntry(iHandle);
    EXPECT_GT(worldShows.GetEntryCount(0), 0);
    EXPECT_GT(centre.GetGameShowTable()->GetEntryCount(0), 0);

    // The rows the feature systems read.
    ASSERT_NE(centre.GetMailTable()->GetEntry(1), nullptr);
    // Mail row 1 lets a plain player (GM right 0, level 0, no VIP) send, attach
    // items and attach money; its limits are a usable range, and texts fit the
    // wire's 1023 bytes.
    const MailTable& mail = *centre.GetMailTable();
    // Three groups of three consecutive columns, starting at 3, 6 and 9; the group at 6, for
    // example, reads columns 6, 7 and 8, and a plain player passes only when each is at most 0.
    for (int iRights : {3, 6, 9})
    {
        EXPECT_LE(mail.GetRowInt(1, iRights), 0) << iRights;
        EXPECT_LE(mail.GetRowInt(1, iRights + 1), 0) << iRights;
        EXPECT_LE(mail.GetRowInt(1, iRights + 2), 0) << iRights;
    }
    // Column 13 is at least 1 and column 14 at least column 13, so the limit pair forms a
    // non-empty range.
    EXPECT_GE(mail.GetRowInt(1, 13), 1);
    EXPECT_GE(mail.GetRowInt(1, 14), mail.GetRowInt(1, 13));
    // Columns 15 to 18 must each be positive.
    EXPECT_GT(mail.GetRowInt(1, 15), 0);
    EXPECT_GT(mail.GetRowInt(1, 16), 0);
    EXPECT_GT(mail.GetRowInt(1, 17), 0);
    EXPECT_GT(mail.GetRowInt(1, 18), 0);
    EXPECT_LE(mail.GetRowInt(1, 18), 1023);
    for (int iOperation : {BankTable::BANK_TRANSFER, BankTable::BANK_SAVE, BankTable::BANK_WITHDRAW})
        EXPECT_NE(centre.GetBankTable()->GetEntry(iOperation), nullptr) << iOperation;
    EXPECT_NE(centre.GetActionTable()->GetEntry(ActionTable::ACTION_KICK), nullptr);
    for (int iID : kTextIDs)
        EXPECT_NE(centre.GetTextTable()->FindEntry(iID), nullptr) << iID;
    // No load or lookup in this test may have logged an error.
    for (const FileReport& r : m_Reports.All())
        EXPECT_NE(r.iKind, TUT_REPORT_KIND_ERROR) << r.sTitle << " " << r.sText;
}
