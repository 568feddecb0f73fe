/*
 * Tests how TUsPatcherData turns a server file list into a download plan. The cases cover which
 * keys the game id and force flag keep, how the index and the class decide that an entry is
 * planned, and which special names raise flags. They also cover refused keys and what happens when
 * the list is missing. Further tests expire supplement packs by a stamp file, read and save
 * version.log, decide whether one game needs an update, and write per-game digests. Each test
 * writes files into the UpdateDir scratch folder, builds or reads with a TUsPatcherData, and
 * checks the results through Keys, Entries and a log recorder.
 */
#include "update/TUsListFile.h"
#include "update/TUsPatcherData.h"
#include "update/TUsUpdateTool.h"

#include "Utility/TUtMD5.h"

#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace
{
// Two different 32-character digest texts. A list value is written as "digest,class", so a test
// can make an entry equal to, or different from, what the index holds.
const std::string D1(32, 'A'), D2(32, 'B');

// Formats the MD5 with TUsDigestText, the same formatter the digests under test use, so expected
// and actual values compare as plain strings.
std::string Md5Hex(const std::string& bytes)
{
    uint8_t ac[16];
    TUtMd5(bytes.data(), bytes.size(), ac);
    return TUsDigestText(ac).GetBuffer();
}

// Copies the TUtString list into std::string in the same order. EXPECT_EQ can then compare a whole
// plan against a vector literal and print both when they differ.
std::vector<std::string> Keys(const std::list<TUtString>& list)
{
    std::vector<std::string> out;
    for (const TUtString& s : list)
        out.push_back(s.GetBuffer());
    return out;
}

// Sets the launcher, patcher, config and licence names as a configuration would. BuildDownloadList
// can then recognise those entries in the server list. m_log lives as long as the fixture, so it
// records the log lines of the whole test.
class PatchList : public UpdateDir
{
protected:
    void SetUp() override
    {
        UpdateDir::SetUp();
        m_data.m_sLauncherPath = "Launcher.exe";
        m_data.m_sPatcherPath = "Repair.exe";
        m_data.m_sPatcherConfigName = "config/Updater.bcc";
        m_data.m_sLicenceName = "license.txt";
    }
    // The server list as the run stores it (decompressed under nupdate.log).
    void ServerList(const std::string& sText) { Write("nupdate.log", sText); }
    // Builds the plan from nupdate.log and returns its keys in list order.
    std::vector<std::string> Plan()
    {
        m_data.BuildDownloadList();
        return Keys(m_data.m_downloadList);
    }
    TUsPatcherData m_data;
    UsLogRecorder m_log;
};

// Each case rewrites the same six-entry list and builds with a new TUsPatcherData, so no state
// carries over from the previous case. The list is written out of order but every plan comes out
// in sorted key order, e.g. games/1234/sub/w before games/1234/x.
TEST_F(PatchList, RunFilters)
{
    struct Case
    {
        const char* pcGameId;
        int iForce;
        std::vector<std::string> expected;
    };
    // Game 1000 without force keeps only a.txt, the key outside games/. Force 1, an empty id or
    // "lobby" keep all six keys. A numeric game id keeps only keys below games/<id>/. Id 123
    // matches no folder and keeps nothing.
    const Case cases[] = {
        {"1000", 0, {"a.txt"}},
        {"1000",
         1,
         {"a.txt", "games/1234", "games/1234/sub/w", "games/1234/x", "games/12345/y", "games/9999/z"}},
        {"", 0, {"a.txt", "games/1234", "games/1234/sub/w", "games/1234/x", "games/12345/y", "games/9999/z"}},
        // A game's folder is a whole path element: neither games/12345 nor a
        // file named games/1234 belongs to game 1234.
        {"1234", 0, {"games/1234/sub/w", "games/1234/x"}},
        {"12345", 0, {"games/12345/y"}},
        {"123", 0, {}},
        {"lobby",
         0,
         {"a.txt", "games/1234", "games/1234/sub/w", "games/1234/x", "games/12345/y", "games/9999/z"}},
    };
    for (const Case& c : cases)
    {
        ServerList("a.txt = \"" + D1 + ",0\";\ngames/1234 = \"" + D1 + ",0\";\ngames/1234/x = \"" + D1 +
                   ",0\";\ngames/12345/y = \"" + D1 + ",0\";\ngames/1234/sub/w = \"" + D1 +
                   ",0\";\ngames/9999/z = \"" + D1 + ",0\";\n");
        TUsPatcherData data;
        data.m_sGameId = c.pcGameId;
        data.m_bForceUpdateGames = c.iForce;
        data.BuildDownloadList();
        // The planned count and m_plannedList must agree with the download list in every case.
        EXPECT_EQ(Keys(data.m_downloadList), c.expected) << c.pcGameId << " force " << c.iForce;
        EXPECT_EQ(data.m_iPlannedCount, int(c.expected.size()));
        EXPECT_EQ(Keys(data.m_plannedList), c.expected);
    }
    // games/1234 exists after the loop because planning a key makes the folders along its path.
    EXPECT_TRUE(Exists(P("games/1234"))); // the planned keys' folders are made
}

// The index holds same0 and same1 with their list values and new0 with a bare digest; entries
// equal to the index are skipped. Class 0 takes bare (no class given), new0 (the index value
// differs) and odd (class x, read as 0). Class 1 takes new1 and split, whose unquoted value is
// still read.
TEST_F(PatchList, DigestsClassesAndOptionalFiles)
{
    const std::string sList = "same0 = \"" + D1 + ",0\";\nsame1 = \"" + D1 + ",1\";\nnew0 = \"" + D2 +
                              ",0\";\nnew1 = \"" + D2 + ",1\";\nbare = \"" + D2 + "\";\nodd = \"" + D2 +
                              ",x\";\nsplit = " + D2 + ",1;\n";
    struct Case
    {
        int iPlannedClass;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, {"bare", "new0", "odd"}},
        {1, {"new1", "split"}},
    };
    for (const Case& c : cases)
    {
        ServerList(sList);
        TUsPatcherData data;
        data.m_index.SetValue("same0", (D1 + ",0").c_str());
        data.m_index.SetValue("same1", (D1 + ",1").c_str());
        data.m_index.SetValue("new0", D1.c_str());
        data.m_iPlannedClass = c.iPlannedClass;
        UsLogRecorder log;
        data.BuildDownloadList();
        EXPECT_EQ(Keys(data.m_downloadList), c.expected) << c.iPlannedClass;
        // The optional-files flag ends up 1 whichever class is planned.
        EXPECT_EQ(data.m_bOptionalFilesExist, 1) << c.iPlannedClass;
        EXPECT_TRUE(log.HasText("class 'x' of odd is no number, taken as 0"));
    }
}

TEST_F(PatchList, SpecialFilesAreFlagged)
{
    ServerList("announce.htm = \"" + D1 + ",0\";\nlicense.txt = \"" + D1 + ",0\";\nLauncher.exe = \"" + D1 +
               ",0\";\nRepair.exe = \"" + D1 + ",0\";\nconfig/Updater.bcc = \"" + D1 + ",0\";\nz.dat = \"" +
               D1 + ",0\";\n");
    EXPECT_EQ(Plan(),
              (std::vector<std::string>{"Launcher.exe", "Repair.exe", "config/Updater.bcc", "z.dat"}));
    EXPECT_EQ(m_data.m_iPlannedCount, 4);
    EXPECT_EQ(m_data.m_bAnnouncePlanned, 1);
    EXPECT_EQ(m_data.m_bLicencePlanned, 1);
    EXPECT_EQ(m_data.m_bLauncherPlanned, 1);
    EXPECT_EQ(m_data.m_bPatcherPlanned, 1);
    EXPECT_EQ(m_data.m_bConfigPlanned, 1);

    // Without compression the special names are plain entries.
    TUsPatcherData plain;
    plain.m_sLauncherPath = "Launcher.exe";
    plain.m_bCompressMode = 0;
    Write("nupdate_.log", "announce.htm = \"" + D1 + ",0\";\nLauncher.exe = \"" + D1 + ",0\";\n");
    plain.BuildDownloadList();
    EXPECT_EQ(Keys(plain.m_downloadList), (std::vector<std::string>{"Launcher.exe", "announce.htm"}));
    EXPECT_EQ(plain.m_bLauncherPlanned + plain.m_bAnnouncePlanned, 0);
    EXPECT_FALSE(Exists(P("nupdate_.log")));
}

// Keys that climb out with .., start with /, or use backslashed .. are dropped, and the log names
// them. No folder is made for a refused key, while ok/x still gets its folder.
TEST_F(PatchList, UnsafeKeysAreNeverPlannedAndMakeNoFolder)
{
    ServerList("../up/x = \"" + D1 + ",0\";\n/abs/x = \"" + D1 + ",0\";\na/../../b/x = \"" + D1 +
               ",0\";\n..\\..\\w/x = \"" + D1 + ",0\";\nok/x = \"" + D1 + ",0\";\n");
    EXPECT_EQ(Plan(), (std::vector<std::string>{"ok/x"}));
    EXPECT_TRUE(m_log.HasText("list key refused: '../up/x'"));
    EXPECT_TRUE(m_log.HasText("list key refused: 'a/../../b/x'"));
    EXPECT_FALSE(Exists(P("../up")));
    EXPECT_FALSE(Exists(P("a")));
    EXPECT_TRUE(Exists(P("ok")));
}

// With no nupdate.log the plan is empty, and the log line gives the file name and the compress
// mode.
TEST_F(PatchList, MissingServerListPlansNothing)
{
    EXPECT_TRUE(Plan().empty());
    EXPECT_TRUE(m_log.Has("Load patch file list fail !!(file:nupdate.log, compressMode:1)\n"));
}

// SetToday fixes the day the code takes as today. Each folder directly below pack1 that has no
// expiredate.log gets one stamped two months ahead; the nested inner folder gets none. A stamp one
// day before today puts the folder into m_expiredPacks. The folder stamped with today's date is
// not listed.
TEST_F(PatchList, PacksExpireTwoMonthsAfterTheyAreFirstSeen)
{
    m_data.SetToday(
        []
        {
            std::tm t{};
            t.tm_year = 2013 - 1900;
            t.tm_mon = 10; // November
            t.tm_mday = 30;
            return t;
        });
    Write("pack1/fresh/data.bin", "x");
    Write("pack1/fresh/inner/deep.bin", "x");
    Write("pack1/old/expiredate.log", "__DATE__ = 2013_1129;\n");
    Write("pack1/today/expiredate.log", "__date__ = \"2013_1130\";\nOther = keep;\n");
    m_data.ExpirePacks();
    EXPECT_EQ(Entries("./pack1/fresh/expiredate.log").at("__DATE__"), "2014_0128");
    EXPECT_FALSE(Exists(P("pack1/fresh/inner/expiredate.log")));
    ASSERT_EQ(m_data.m_expiredPacks.size(), 1u);
    EXPECT_STREQ(m_data.m_expiredPacks[0].GetBuffer(), "./pack1/old");
    // DateText writes the year, an underscore, then the month and the day, each padded to two
    // digits.
    EXPECT_EQ(TUsPatcherData::DateText(2014, 1, 28), TUtString("2014_0128"));

    // Removes the whole pack1 tree, the stamp files included.
    m_data.ClearSupplementPacks();
    EXPECT_FALSE(Exists(P("pack1")));
}

// A missing version.log still loads with a status text and leaves the register flag at 1. A file
// without DataVersion gives 32 zeros and a logged note.
TEST_F(PatchList, VersionLog)
{
    EXPECT_TRUE(m_data.LoadVersionLog()); // missing: a message, never a failure
    EXPECT_STREQ(m_data.m_sStatusText.GetBuffer(), "Can't read config file - version.log");
    EXPECT_TRUE(m_data.m_sLocalDataVersion.IsEmpty());
    EXPECT_EQ(m_data.m_bShowRegister, 1);

    Write("version.log", "ShowRegister = 0;\n");
    EXPECT_TRUE(m_data.LoadVersionLog());
    EXPECT_STREQ(m_data.m_sLocalDataVersion.GetBuffer(), "00000000000000000000000000000000");
    EXPECT_EQ(m_data.m_bShowRegister, 0);
    EXPECT_TRUE(m_log.Has("TUsPatcher: Can not get parameter DataVersion.\n"));

    // SaveVersionLog refuses for result codes -1 and -3 and writes no DataVersion. It saves for 0
    // and -4 and keeps ShowRegister. SetShowRegister rewrites the file and keeps DataVersion.
    m_data.m_sServerDataVersion = D2.c_str();
    for (int iCode : {-1, -3})
    {
        m_data.m_iResultCode = iCode;
        EXPECT_FALSE(m_data.SaveVersionLog());
        EXPECT_EQ(Entries("./version.log").count("DataVersion"), 0u);
    }
    EXPECT_TRUE(m_log.Has("abort saving version.log cuz the patcher exit unnormally...\n"));
    for (int iCode : {0, -4})
    {
        m_data.m_iResultCode = iCode;
        EXPECT_TRUE(m_data.SaveVersionLog());
        EXPECT_EQ(Entries("./version.log").at("DataVersion"), D2);
        EXPECT_EQ(Entries("./version.log").at("ShowRegister"), "0");
    }
    m_data.SetShowRegister(true);
    EXPECT_EQ(Entries("./version.log").at("ShowRegister"), "1");
    EXPECT_EQ(Entries("./version.log").at("DataVersion"), D2);
}

// Compares the game's entry in gameversion.log with DataVersion in games/<id>/version.log. Equal
// 32-character digests mean no update. The "short" case holds ABC in both files and still needs
// one, so equal text alone is not enough. Each case may log only its own expected line or lines
// that mention _NeedUpdateGame.
TEST_F(PatchList, NeedUpdateGame)
{
    struct Case
    {
        const char* pcWhat;
        const char* pcGameVersions; // null: no file
        const char* pcGameVersion;  // null: no file
        bool bNeeds;
        const char* pcLog; // the line it writes, or null
    };
    const std::string sNew = "games/1234 = \"" + D1 + "\";\n";
    const std::string sSame = "DataVersion = \"" + D1 + "\";\n";
    const std::string sOther = "DataVersion = \"" + D2 + "\";\n";
    // A game not installed yet is no fault: an information line, not a warning.
    const Case cases[] = {
        {"no gameversion.log", nullptr, sSame.c_str(), true,
         "ERROR|Can not append games new version file !!!"},
        {"no games/1234/version.log", sNew.c_str(), nullptr, true,
         "TUsPatcher: games/1234/version.log does not exist yet: game 1234 is installed whole.\n"},
        {"games/1234/version.log that does not load", sNew.c_str(), "DataVersion without a value\n", true,
         "WARNING|Can not append games current version file !!!"},
        {"equal", sNew.c_str(), sSame.c_str(), false, nullptr},
        {"different", sNew.c_str(), sOther.c_str(), true, nullptr},
        {"short", "games/1234 = \"ABC\";\n", "DataVersion = \"ABC\";\n", true, nullptr},
        {"game absent from gameversion.log", "games/9999 = x;\n", sSame.c_str(), true, nullptr},
    };
    for (const Case& c : cases)
    {
        // Both files are removed before each case, so a file left by the previous case cannot
        // decide this one.
        std::remove(P("gameversion.log").c_str());
        std::remove(P("games/1234/version.log").c_str());
        if (c.pcGameVersions)
            Write("gameversion.log", c.pcGameVersions);
        if (c.pcGameVersion)
            Write("games/1234/version.log", c.pcGameVersion);
        UsLogRecorder log;
        TUsPatcherData data;
        EXPECT_EQ(data._NeedUpdateGame("1234"), c.bNeeds) << c.pcWhat;
        EXPECT_EQ(data.m_bGameNeedsUpdate, c.bNeeds ? 1 : 0) << c.pcWhat;
        if (c.pcLog)
        {
            EXPECT_TRUE(log.Has(c.pcLog)) << c.pcWhat;
        }
        for (const std::string& sLine : log.Get())
            EXPECT_TRUE((c.pcLog && sLine == c.pcLog) || sLine.find("_NeedUpdateGame") != std::string::npos)
                << c.pcWhat << ": " << sLine;
    }
    // An empty id, the lobby id 1000 and an id that leaves the tree all return true, and the game
    // flag stays 0.
    TUsPatcherData data;
    EXPECT_TRUE(data._NeedUpdateGame(""));
    EXPECT_TRUE(data._NeedUpdateGame("1000"));
    EXPECT_EQ(data.m_bGameNeedsUpdate, 0); // untouched
    EXPECT_TRUE(data._NeedUpdateGame("../.."));
}

// WriteGameVersions groups the update.log entries by games/<id>. It stores each group's digest in
// gameversion.log and in that game's version.log. It deletes version.log of games no longer listed
// and leaves version.log files deeper in a game's tree alone.
TEST_F(PatchList, GameVersionsAreTheDigestsOfEachGamesEntries)
{
    Write("update.log", "a.txt = \"" + D1 + ",0\";\ngames/1001/a = \"" + D1 + ",0\";\ngames/1001/b = \"" +
                            D2 + ",1\";\ngames/1002/c = \"" + D2 + ",0\";\n");
    for (const char* pc : {"games/1001/a", "games/1001/b", "games/1002/c"})
        Write(pc, "installed");
    Write("games/9999/version.log", "DataVersion = x;\n");      // a game that is gone
    Write("games/1001/keep/version.log", "DataVersion = x;\n"); // beside other files of the tree
    Write("games/1001/keep/other.bin", "x");
    ASSERT_TRUE(WriteGameVersions("update.log"));

    // The expected digests: each game's entries saved alone the same way.
    auto expected = [&](const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // Saving the group alone in KIND_NAMED form and hashing the file's bytes gives the digest
        // the code must produce.
        TUtConfiguration game(false);
        for (const auto& e : entries)
            game.SetValue(e.first.c_str(), e.second.c_str());
        game.SaveAs("./expected", TUtConfiguration::KIND_NAMED);
        return Md5Hex(Get(P("expected")));
    };
    const std::string s1001 = expected({{"games/1001/a", D1}, {"games/1001/b", D2}});
    const std::string s1002 = expected({{"games/1002/c", D2}});
    const auto versions = Entries("./gameversion.log");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions.at("games/1001"), s1001);
    EXPECT_EQ(versions.at("games/1002"), s1002);
    EXPECT_NE(s1001, s1002);
    EXPECT_EQ(Entries("./games/1001/version.log").at("DataVersion"), s1001);
    EXPECT_EQ(Entries("./games/1002/version.log").at("DataVersion"), s1002);
    // No __tmppatch file is left behind after writing.
    EXPECT_FALSE(Exists(P("__tmppatch")));
    EXPECT_FALSE(Exists(P("games/9999/version.log")));
    EXPECT_TRUE(Exists(P("games/1001/keep/version.log")));

    // From the server list only gameversion.log is written.
    Write("nupdate.log", "games/1003/x = \"" + D1 + ",0\";\n");
    // Given the server list, only gameversion.log is rewritten, now with one game, and no game
    // folder is made.
    ASSERT_TRUE(WriteGameVersions("nupdate.log"));
    EXPECT_EQ(Entries("./gameversion.log").size(), 1u);
    EXPECT_FALSE(Exists(P("games/1003")));
}
} // namespace
