/*
 * Exercises the client's on-disk stores: the CtLoadUsers account list in accounts/users.db, with
 * its users and sys tables, the per-account CtUserDB file, and the CtSysPrompt prompts kept in
 * that file. Each test builds a store over the fixture's scratch root and calls Initialize before
 * anything else. It then checks the result from outside, through a second SQLite connection, the
 * file modes, the folder listings and the log reports that FileReports gathers. CountingTip and
 * FixedNow stand in for the prompt counter and the clock. TearDown removes injected file-system
 * failures and the time source, so no test leaks them into the next.
 */
#include "features/CppSQLite3.h"
#include "features/CtLoadUsers.h"
#include "features/CtSysPrompt.h"
#include "features/CtUserDB.h"

#include "Utility/TUtTime.h"
#include "platform/FileSystem.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// The exact schema text that sqlite_master must hold, tab runs included; it is compared with
// STREQ, so any change in spacing or quoting fails the first test.
const char* const kUsersSql =
    "CREATE TABLE 'users'('ID' INTEGER PRIMARY KEY  AUTOINCREMENT NOT NULL UNIQUE DEFAULT "
    "0,\t\t\t\t\t\t\t\t\t "
    "'Index' INTEGER NOT NULL DEFAULT 0, 'Account' VARCHAR(100) NOT NULL DEFAULT '', \t\t\t\t\t\t\t\t\t "
    "'Password' VARCHAR(400) NOT NULL DEFAULT '', 'Key' VARCHAR(600) NOT NULL DEFAULT '')";
const char* const kSysSql = "CREATE TABLE 'sys' ('LineID' int DEFAULT 0)";

unsigned ModeOf(const std::string& sPath)
{
    struct stat st;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits only; a failed stat
    // gives 0, which matches neither 0600 nor 0700.
    return ::stat(sPath.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

std::set<std::string> NamesIn(const std::string& sFolder)
{
    std::set<std::string> kNames;
    // A folder that cannot be opened yields an empty set; a set makes the comparison independent
    // of readdir's order.
    if (DIR* pDir = ::opendir(sFolder.c_str()))
    {
        while (dirent* p = ::readdir(pDir))
        {
            const std::string s = p->d_name;
            // The entries "." and ".." are dropped, so an empty folder gives an empty set.
            if (s != "." && s != "..")
                kNames.insert(s);
        }
        ::closedir(pDir);
    }
    return kNames;
}

// One users row as read from the file; the store's own memory is never consulted.
struct StoreRow
{
    int iIndex;
    std::string sAccount, sPassword, sKey;
};

// The users rows as a second connection sees them, by ID.
std::vector<StoreRow> UserRows(const std::string& sFile)
{
    // A separate connection sees only what the store has committed to the file.
    CppSQLite3DB kDB;
    kDB.Open(sFile.c_str());
    std::vector<StoreRow> kRows;
    // Index is quoted because INDEX is an SQL keyword; ordering by ID gives the rows in insertion
    // order.
    CppSQLite3Query q = kDB.ExecuteQuery("select \"Index\", Account, Password, Key from users order by ID;");
    for (; !q.AtEnd(); q.NextRow())
        kRows.push_back({q.FieldInt(0), q.FieldString(1), q.FieldString(2), q.FieldString(3)});
    return kRows;
}

// Records the count that CtSysPrompt pushes through SetPromptCount, so tests can read m_iCount
// directly.
class CountingTip : public ICtPromptCounter
{
public:
    int GetPromptCount() const override { return m_iCount; }
    void SetPromptCount(int iCount) override { m_iCount = iCount; }
    int m_iCount = 0;
};

// FixedNow is installed with TUtSetTimeSource, so prompts added in one test all see the same
// second, 1700000000.
int64_t g_iNow = 1700000000;
int64_t FixedNow()
{
    return g_iNow;
}

class LocalStoresTest : public ::testing::Test
{
protected:
    // Without this, an injected failure or the fixed clock would carry over into later tests.
    void TearDown() override
    {
        plat::ClearFsFailures();
        TUtSetTimeSource(nullptr);
    }
    std::string Accounts() const { return m_kRoot / "accounts"; }
    std::string UsersDb() const { return m_kRoot / "accounts/users.db"; }

    // Runs SQL on the users file through a connection of the test's own.
    void Exec(const std::string& sFile, const char* pcSQL)
    {
        CppSQLite3DB kDB;
        kDB.Open(sFile.c_str());
        kDB.ExecuteUpdateChecked(pcSQL);
    }

    // Every path a test checks is built from this root with operator/.
    dvtest::ScratchFolder m_kRoot{"stores"};
    // Collects the reports that the stores log; tests count them and search their text.
    FileReports m_kReports;
};
} // namespace

TEST_F(LocalStoresTest, AFirstStartMakesTheFolderTheFileAndBothTables)
{
    {
        CtLoadUsers kStore(m_kRoot.Path());
        kStore.Initialize();
        EXPECT_EQ(kStore.GetUserCount(), 0);
        EXPECT_EQ(kStore.GetLineID(), 0);
    }
    // Fresh folders are made 0700 and the users file 0600.
    EXPECT_EQ(ModeOf(Accounts()), 0700u);
    EXPECT_EQ(ModeOf(UsersDb()), 0600u);
    CppSQLite3DB kDB;
    kDB.Open(UsersDb().c_str());
    {
        CppSQLite3Query q = kDB.ExecuteQuery("select sql from sqlite_master where name='users';");
        EXPECT_STREQ(q.FieldString(0), kUsersSql);
        CppSQLite3Query s = kDB.ExecuteQuery("select sql from sqlite_master where name='sys';");
        EXPECT_STREQ(s.FieldString(0), kSysSql);
    }
    // Initialize seeds sys with a single row holding LineID 0.
    EXPECT_EQ(kDB.ExecuteScalar("select count(*) from sys;"), 1);
    EXPECT_EQ(kDB.ExecuteScalar("select LineID from sys;"), 0);

    // A sys table without rows gets one from the line query.
    kDB.ExecuteUpdateChecked("delete from sys;");
    CtLoadUsers kAgain(m_kRoot.Path());
    kAgain.Initialize();
    EXPECT_EQ(kAgain.GetLineID(), 0);
    EXPECT_EQ(kDB.ExecuteScalar("select count(*) from sys;"), 1);
    kAgain.SetLineID(1);
    EXPECT_EQ(kAgain.GetLineID(), 1);

    // Wider modes found are tightened, with a log line.
    ASSERT_EQ(::chmod(Accounts().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(UsersDb().c_str(), 0644), 0);
    CtLoadUsers kThird(m_kRoot.Path());
    kThird.Initialize();
    EXPECT_EQ(ModeOf(Accounts()), 0700u);
    EXPECT_EQ(ModeOf(UsersDb()), 0600u);
}

TEST_F(LocalStoresTest, TheListKeepsFirstRowsSortsByIndexAndSavesPositions)
{
    {
        CtLoadUsers kStore(m_kRoot.Path());
        kStore.Initialize();
    }
    // The second 'ann' (Index 3) has a higher ID than the first (Index 5), so the first row is
    // kept; 'Ann' differs in case and stays.
    Exec(UsersDb(), "insert into users('Index', Account) values (5, 'ann'); "
                    "insert into users('Index', Account) values (2, 'bob'); "
                    "insert into users('Index', Account) values (9, 'cy'); "
                    "insert into users('Index', Account) values (3, 'ann'); "
                    "insert into users('Index', Account) values (4, 'Ann');");
    {
        CtLoadUsers kStore(m_kRoot.Path());
        kStore.Initialize();
        // The duplicate's row is gone at once; letter case makes another account.
        EXPECT_EQ(UserRows(UsersDb()).size(), 4u);
        ASSERT_EQ(kStore.GetUserCount(), 4);
        // Sorted by Index, the kept rows are bob 2, Ann 4, ann 5, cy 9, and positions are
        // renumbered from 1: bob 1, Ann 2, ann 3, cy 4.
        const char* const kOrder[] = {"bob", "Ann", "ann", "cy"};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_STREQ(kStore.GetAccountAt(i).GetBuffer(), kOrder[i]);
            EXPECT_EQ(kStore.FindUser(kOrder[i])->Index, i + 1);
        }
        // Positions outside 0 to count-1 give an empty account rather than failing.
        EXPECT_STREQ(kStore.GetAccountAt(4).GetBuffer(), "");
        EXPECT_STREQ(kStore.GetAccountAt(-1).GetBuffer(), "");
        TUtString sAccount("x"), sPassword("y");
        // An invalid position clears both outputs, even when they held text before.
        kStore.GetUserAt(-1, sAccount, sPassword);
        EXPECT_TRUE(sAccount.IsEmpty() && sPassword.IsEmpty());

        // A login puts its account first; a repeated one replaces the password.
        kStore.AddUser("dee", "pw1", true, -1);
        kStore.AddUser("cy", "pw2", true, -1);
        kStore.AddUser("cy", "", true, -1);
        EXPECT_STREQ(kStore.GetAccountAt(0).GetBuffer(), "cy");
        EXPECT_STREQ(kStore.GetAccountAt(1).GetBuffer(), "dee");
        EXPECT_STREQ(kStore.GetPassword("cy").GetBuffer(), "");
        EXPECT_EQ(kStore.GetUserCount(), 5);
    }
    const std::vector<StoreRow> kRows = UserRows(UsersDb());
    ASSERT_EQ(kRows.size(), 5u);
    // Rows by ID: ann(5), bob(2), cy(9), Ann(4), then the inserted dee.
    const std::pair<const char*, int> kExpected[] = {
        {"ann", 5}, {"bob", 3}, {"cy", 1}, {"Ann", 4}, {"dee", 2}};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(kRows[i].sAccount, kExpected[i].first);
        EXPECT_EQ(kRows[i].iIndex, kExpected[i].second) << kRows[i].sAccount;
    }

    // Every save writes fresh keys of 128 bytes from 1 to 254.
    {
        CtLoadUsers kStore(m_kRoot.Path());
        kStore.Initialize();
    }
    const std::vector<StoreRow> kAgain = UserRows(UsersDb());
    // Rows are compared by ID order, which is the same in both reads because no row was added or
    // removed in between.
    for (size_t i = 0; i < kAgain.size(); ++i)
    {
        ASSERT_EQ(kAgain[i].sKey.size(), 128u);
        for (unsigned char c : kAgain[i].sKey)
            EXPECT_TRUE(c >= 1 && c <= 254);
        // A new key differs from the one written by the previous save.
        EXPECT_NE(kAgain[i].sKey, kRows[i].sKey);
    }

    // A removal reaches the file at once; a save never brings it back.
    {
        CtLoadUsers kStore(m_kRoot.Path());
        kStore.Initialize();
        kStore.RemoveUser("bob");
        // RemoveUser deletes the row at once, before any SaveUsers.
        EXPECT_EQ(UserRows(UsersDb()).size(), 4u);
        EXPECT_EQ(kStore.FindUser("bob"), nullptr);
        EXPECT_TRUE(kStore.SaveUsers());
        kStore.AddUser("eve", "", true, -1);
        EXPECT_TRUE(kStore.SaveUsers());
        // eve was saved at 219; removing it deletes that row too, so the file keeps ann, cy, Ann
        // and dee.
        kStore.RemoveUser("eve");
    }
    EXPECT_EQ(UserRows(UsersDb()).size(), 4u);
}

TEST_F(LocalStoresTest, RememberedPasswordsAreNeverStoredInClear)
{
    const std::string sSecret = "s3cret-Pa55word";
    {
        CtLoadUsers kStore(m_kRoot.Path());
        kStore.Initialize();
        kStore.AddUser("ann", sSecret.c_str(), true, -1);
    }
    // The whole file's bytes are searched, so the secret may appear in no column and no page.
    EXPECT_EQ(dvtest::GetFile(UsersDb()).find(sSecret), std::string::npos);
    EXPECT_EQ(ModeOf(m_kRoot / "accounts/.users.key"), 0600u);
    const std::vector<StoreRow> kRows = UserRows(UsersDb());
    ASSERT_EQ(kRows.size(), 1u);
    // A leading 0x01 byte marks the stored value as enciphered.
    EXPECT_EQ(kRows[0].sPassword[0], '\x01');
    {
        CtLoadUsers kStore(m_kRoot.Path());
        kStore.Initialize();
        EXPECT_STREQ(kStore.GetPassword("ann").GetBuffer(), sSecret.c_str());
    }

    // An older client's clear value loads and is enciphered by the next save.
    Exec(UsersDb(), "insert into users('Index', Account, Password) values (9, 'old', 'clearpw');");
    {
        CtLoadUsers kStore(m_kRoot.Path());
        kStore.Initialize();
        EXPECT_STREQ(kStore.GetPassword("old").GetBuffer(), "clearpw");
    }
    // The store saves by the time its scope ends, so the clear value is gone from the file.
    EXPECT_EQ(dvtest::GetFile(UsersDb()).find("clearpw"), std::string::npos);

    // A value sealed under another key, or for another account, loads empty.
    ASSERT_TRUE(dvtest::PutFile(m_kRoot / "accounts/.users.key", std::string(32, 'k')));
    Exec(UsersDb(), "update users set Account='moved' where Account='old';");
    {
        CtLoadUsers kStore(m_kRoot.Path());
        kStore.Initialize();
        EXPECT_STREQ(kStore.GetPassword("ann").GetBuffer(), "");
        EXPECT_STREQ(kStore.GetPassword("moved").GetBuffer(), "");
    }
    // Reports may warn that a value "cannot be read", but none may quote a password.
    bool bWarned = false;
    for (const FileReport& r : m_kReports.All())
    {
        EXPECT_EQ(r.sText.find(sSecret), std::string::npos) << r.sTitle;
        EXPECT_EQ(r.sText.find("clearpw"), std::string::npos) << r.sTitle;
        bWarned = bWarned || r.sText.find("cannot be read") != std::string::npos;
    }
    EXPECT_TRUE(bWarned);
}

TEST_F(LocalStoresTest, EachAccountHasItsOwnDatabaseOfPrompts)
{
    TUtSetTimeSource(&FixedNow);
    CountingTip kTip;
    CtUserDB kUserDB(m_kRoot.Path());
    // Initialize opens or creates accounts/<name>.db with mode 0600.
    ASSERT_TRUE(kUserDB.Initialize("alice"));
    EXPECT_EQ(ModeOf(m_kRoot / "accounts/alice.db"), 0600u);
    {
        CtSysPrompt kPrompts(kUserDB, &kTip);
        // An empty sysprompt table is created on first use; it loads no prompts and sets the count
        // to 0.
        kPrompts.Initialize();
        EXPECT_TRUE(kPrompts.GetPrompts().empty());
        EXPECT_EQ(kTip.m_iCount, 0);
        EXPECT_TRUE(kUserDB.GetDB().HasTable("sysprompt"));
        kUserDB.GetDB().ExecuteUpdateChecked(
            "insert into sysprompt(Subject, Content, Time) values ('c', 'z', 300);"
            "insert into sysprompt(Subject, Content, Time) values ('a', 'x', 100);"
            "insert into sysprompt(Subject, Content, Time) values ('b', 'y', 200);");
    }
    CtSysPrompt kPrompts(kUserDB, &kTip);
    kPrompts.Initialize();
    // Reloading pushes the number of loaded prompts, 3, into the counter.
    EXPECT_EQ(kTip.m_iCount, 3);
    std::vector<uint32_t> kTimes;
    for (const auto& kEntry : kPrompts.GetPrompts())
        kTimes.push_back(kEntry.first);
    // The map is keyed by Time and iterates in ascending order, whatever the insertion order was.
    EXPECT_EQ(kTimes, (std::vector<uint32_t>{100, 200, 300}));

    // Two prompts in one second are both kept, in the map and in the table.
    kPrompts.AddPrompt("first", "one");
    kPrompts.AddPrompt("second", "two");
    EXPECT_EQ(kTip.m_iCount, 5);
    ASSERT_EQ(kPrompts.GetPrompts().count(1700000000u), 1u);
    ASSERT_EQ(kPrompts.GetPrompts().count(1700000001u), 1u);
    EXPECT_STREQ(kPrompts.GetPrompts().at(1700000001u)->Subject.GetBuffer(), "second");
    EXPECT_EQ(kUserDB.GetDB().ExecuteScalar("select count(*) from sysprompt;"), 5);

    // A Time that has a row updates it.
    CtSysPromptItem kSame;
    kSame.Subject = "new";
    kSame.Content = "text";
    kSame.Time = 100;
    // Time 100 already has a row, so this write updates that row and adds none.
    EXPECT_TRUE(kPrompts.InsertIntoDB(kSame));
    EXPECT_EQ(kUserDB.GetDB().ExecuteScalar("select count(*) from sysprompt where Time=100;"), 1);

    // Removal deletes the row even when the map does not hold the prompt.
    kPrompts.Clear();
    kPrompts.RemovePrompt(200);
    EXPECT_EQ(kUserDB.GetDB().ExecuteScalar("select count(*) from sysprompt;"), 4);
    // Removing a prompt that is absent from the map leaves the counter at 5.
    EXPECT_EQ(kTip.m_iCount, 5);

    // The next login switches files.
    ASSERT_TRUE(kUserDB.Initialize("bob"));
    EXPECT_FALSE(kUserDB.GetDB().HasTable("sysprompt"));
    EXPECT_TRUE(dvtest::PathExists(m_kRoot / "accounts/bob.db"));
}

TEST_F(LocalStoresTest, AccountNamesBecomeOneFileNameOrNone)
{
    CtUserDB kUserDB(m_kRoot.Path());
    // Refused names: parent or path separators of either kind, an empty name, "..", and a
    // 101-character name.
    for (const std::string& sName : {std::string("../x"), std::string("a/b"), std::string("a\\b"),
                                     std::string(), std::string(".."), std::string(101, 'n')})
    {
        EXPECT_FALSE(kUserDB.Initialize(sName.c_str())) << sName;
        EXPECT_FALSE(kUserDB.GetDB().IsOpen());
    }
    // Refusals create no database file; only the accounts folder exists, and it stays empty.
    EXPECT_EQ(NamesIn(m_kRoot.Path()), (std::set<std::string>{"accounts"}));
    EXPECT_TRUE(NamesIn(Accounts()).empty());

    // A double-byte character whose second byte is a backslash is one character.
    ASSERT_TRUE(kUserDB.Initialize("\xB1\x5C"));
    EXPECT_EQ(NamesIn(Accounts()), (std::set<std::string>{"\xB1\x5C.db"}));
}

TEST_F(LocalStoresTest, FailedWritesRollBackAndReleaseTheFile)
{
    CtUserDB kUserDB(m_kRoot.Path());
    ASSERT_TRUE(kUserDB.Initialize("alice"));
    CountingTip kTip;
    CtSysPrompt kPrompts(kUserDB, &kTip);
    kPrompts.Initialize();
    CtSysPromptItem kStored;
    // Time 5 gives DeletePromptRow a stored row to fail on later.
    kStored.Time = 5;
    ASSERT_TRUE(kPrompts.InsertIntoDB(kStored));
    {
        CtLoadUsers kStore(m_kRoot.Path());
        kStore.Initialize();
        kStore.AddUser("ann", "pw", true, -1);
        // The trigger makes every insert into users abort, so the save's writes fail partway.
        Exec(UsersDb(),
             "create trigger no_insert before insert on users begin select raise(abort, 'refused'); "
             "end;");
        Exec(
            m_kRoot / "accounts/alice.db",
            "create trigger no_prompt before insert on sysprompt begin select raise(abort, 'refused'); end;"
            "create trigger no_delete before delete on sysprompt begin select raise(abort, 'refused'); end;");

        // Clearing first lets the count at 370 cover only these three calls, which together log
        // six reports.
        m_kReports.Clear();
        EXPECT_FALSE(kStore.SaveUsers());
        kPrompts.AddPrompt("s", "c");
        EXPECT_FALSE(kPrompts.DeletePromptRow(5));
        EXPECT_EQ(m_kReports.Count(), 6u);

        // Another connection writes at once and sees nothing of the failed work.
        CppSQLite3DB kOther;
        kOther.Open(UsersDb().c_str());
        // A busy timeout of 0 makes a lock still held by the failed work fail these statements
        // instead of waiting.
        kOther.SetBusyTimeout(0);
        EXPECT_EQ(kOther.ExecuteUpdateChecked("update sys set LineID=3;"), 1);
        // No users row remains, so the save's work was rolled back.
        EXPECT_EQ(kOther.ExecuteScalar("select count(*) from users;"), 0);
        CppSQLite3DB kOtherPrompts;
        kOtherPrompts.Open((m_kRoot / "accounts/alice.db").c_str());
        kOtherPrompts.SetBusyTimeout(0);
        // Dropping a trigger changes no rows, so the call returns 0.
        EXPECT_EQ(kOtherPrompts.ExecuteUpdateChecked("drop trigger no_delete;"), 0);
        // Only the Time 5 row remains: the failed add wrote nothing and the failed delete removed
        // nothing.
        EXPECT_EQ(kOtherPrompts.ExecuteScalar("select count(*) from sysprompt;"), 1);
        Exec(UsersDb(), "drop trigger no_insert;");
    }
    // The prompt stays in memory and in the count.
    EXPECT_EQ(kPrompts.GetPrompts().size(), 1u);
    EXPECT_EQ(kTip.m_iCount, 1);
}

TEST_F(LocalStoresTest, ADamagedFileIsKeptAsideAndAnUnusableOneLeavesNeutralAnswers)
{
    // The folder is made by hand so the file can be put in place before any store runs.
    ASSERT_EQ(plat::MakeDir(Accounts().c_str(), 0700), 0);
    std::string sNoise;
    for (int i = 0; i < 4096; ++i)
        sNoise += static_cast<char>((i * 131 + 7) & 0xFF);
    ASSERT_TRUE(dvtest::PutFile(UsersDb(), sNoise));
    {
        CtLoadUsers kStore(m_kRoot.Path());
        kStore.Initialize();
        kStore.AddUser("ann", "", true, -1);
        EXPECT_TRUE(kStore.SaveUsers());
    }
    // The unreadable file is moved aside to users.db.damaged with its bytes intact, and a fresh
    // file replaces it.
    EXPECT_EQ(dvtest::GetFile(UsersDb() + ".damaged"), sNoise);
    EXPECT_EQ(UserRows(UsersDb()).size(), 1u);

    // A file that cannot be made: no exception leaves the store.
    CountingTip kTip;
    dvtest::ScratchFolder kOther("stores_refused");
    // Opening any path ending in ".db" fails with EACCES until ClearFsFailures is called.
    plat::InjectFsFailure(plat::FsOp::Open, EACCES, -1, ".db");
    {
        CtLoadUsers kStore(kOther.Path());
        kStore.Initialize();
        // Without a file, reads return neutral values and writes report false instead of throwing.
        EXPECT_EQ(kStore.GetUserCount(), 0);
        EXPECT_EQ(kStore.GetLineID(), 0);
        kStore.SetLineID(2);
        kStore.AddUser("ann", "pw", true, -1);
        EXPECT_FALSE(kStore.SaveUsers());
        EXPECT_FALSE(kStore.LoadUsers());
        kStore.RemoveUser("ann");

        CtUserDB kUserDB(kOther.Path());
        EXPECT_FALSE(kUserDB.Initialize("alice"));
        CtSysPrompt kPrompts(kUserDB, &kTip);
        kPrompts.Initialize();
        kPrompts.AddPrompt("s", "c");
        // A failed write keeps the prompt in memory and in the count.
        EXPECT_EQ(kPrompts.GetPrompts().size(), 1u);
        kPrompts.RemovePrompt(kPrompts.GetPrompts().begin()->first);
        EXPECT_TRUE(kPrompts.GetPrompts().empty());
    }
    plat::ClearFsFailures();
    // Neither database was created, not even partly.
    EXPECT_FALSE(dvtest::PathExists(kOther / "accounts/users.db"));
    EXPECT_FALSE(dvtest::PathExists(kOther / "accounts/alice.db"));
    // The count was set to 1 by the failed add and stays 1 after the removal.
    EXPECT_EQ(kTip.m_iCount, 1);
}
