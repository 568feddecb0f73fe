/*
 * Tests for a SQLite wrapper: its database, query, statement, table, exception and blob classes,
 * plus the text encoding of binary data. Most tests use a fixture that opens a raw in-memory
 * connection itself, lends it to the wrapper, and on teardown takes it back and counts the
 * prepared statements still alive on it. That way every fixture test also proves that each wrapper
 * object finalised what it prepared. The helpers turn a raised CppSQLite3Exception into its
 * message string, count live statements on a connection, and count this process's file descriptors
 * that point at a given path.
 */
#include "features/CppSQLite3.h"

#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Runs fn and returns the text of the CppSQLite3Exception it raised, or a fixed marker when
// nothing was raised, so each expectation is one string comparison. Exceptions of any other type
// are not caught and fail the test.
std::string MessageOf(const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const CppSQLite3Exception& e)
    {
        return e.Message();
    }
    return "(nothing raised)";
}

// Walks the connection's list of prepared statements with sqlite3_next_stmt and counts them. Any
// statement the wrapper failed to finalise still shows up in this count.
int StatementsOn(sqlite3* pDB)
{
    int n = 0;
    for (sqlite3_stmt* p = sqlite3_next_stmt(pDB, nullptr); p; p = sqlite3_next_stmt(pDB, p))
        ++n;
    return n;
}

// Descriptors of this process that point at the given file.
int OpenDescriptorsOf(const std::string& sFile)
{
    int n = 0;
    // Linux-only: each entry in /proc/self/fd is a symlink to whatever that descriptor has open.
    // The "." and ".." entries are not links, so readlink returns -1 for them and they are
    // skipped.
    if (DIR* pDir = ::opendir("/proc/self/fd"))
    {
        while (dirent* pEntry = ::readdir(pDir))
        {
            char acTarget[4096];
            const std::string sLink = std::string("/proc/self/fd/") + pEntry->d_name;
            // readlink does not NUL-terminate, so the string is built from the returned length.
            // One byte is held back from the buffer.
            const ssize_t iLength = ::readlink(sLink.c_str(), acTarget, sizeof(acTarget) - 1);
            if (iLength > 0 && std::string(acTarget, static_cast<size_t>(iLength)) == sFile)
                ++n;
        }
        ::closedir(pDir);
    }
    return n;
}

class CppSQLite3Test : public ::testing::Test
{
protected:
    // The test opens the raw handle itself and only attaches it, so closing it is left to TearDown
    // and not to the wrapper.
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_pRaw), SQLITE_OK);
        m_kDB.AttachHandle(m_pRaw);
    }
    // Detaching first means the wrapper can no longer close or touch the handle. Counting
    // statements before sqlite3_close matters: close fails with SQLITE_BUSY while any statement is
    // left, so the count explains which object leaked.
    void TearDown() override
    {
        m_kDB.DetachHandle();
        EXPECT_EQ(StatementsOn(m_pRaw), 0) << "a statement outlived its owner";
        EXPECT_EQ(sqlite3_close(m_pRaw), SQLITE_OK);
    }

    // Kept next to the wrapper so tests can inspect the connection directly with sqlite3 calls.
    sqlite3* m_pRaw = nullptr;
    CppSQLite3DB m_kDB;
};
} // namespace

TEST_F(CppSQLite3Test, UpdatesQueriesAndScalarsBehaveAsCallersExpect)
{
    // ExecuteUpdate returns the number of rows changed, so DDL such as create gives 0.
    EXPECT_EQ(m_kDB.ExecuteUpdate("create table t (id integer, name text, score integer);"), 0);
    // A failing statement answers 0 and raises nothing.
    EXPECT_EQ(m_kDB.ExecuteUpdate("create table t (id integer);"), 0);
    // Several statements in one text all run.
    EXPECT_EQ(m_kDB.ExecuteUpdate("create table u (a); insert into u values (7);"), 1);
    EXPECT_EQ(m_kDB.ExecuteScalar("select a from u;"), 7);

    // A query over an empty table is at its end at once, but it still reports the three declared
    // columns.
    CppSQLite3Query kEmpty = m_kDB.ExecuteQuery("select * from t;");
    EXPECT_TRUE(kEmpty.AtEnd());
    EXPECT_EQ(kEmpty.FieldCount(), 3);
    // A scalar query that yields no row raises the wrapper's own code 1000 and does not return a
    // value.
    EXPECT_EQ(MessageOf([&] { m_kDB.ExecuteScalar("select id from t;"); }),
              "CPPSQLITE_ERROR[1000]: Invalid scalar query");

    m_kDB.ExecuteUpdate("insert into t values (1, 'ann', null);");
    CppSQLite3Query kRow = m_kDB.ExecuteQuery("select id, name, score from t;");
    ASSERT_FALSE(kRow.AtEnd());
    EXPECT_EQ(kRow.FieldInt("id"), 1);
    EXPECT_STREQ(kRow.FieldString(1), "ann");
    // The second argument is returned in place of a NULL field. Here score is NULL, so the call
    // gives -5.
    EXPECT_EQ(kRow.FieldInt(2, -5), -5);
    EXPECT_STREQ(kRow.FieldString("score", "none"), "none");
    EXPECT_TRUE(kRow.FieldIsNull("score"));
    // FieldText hands back a null pointer for NULL, while FieldString with a default hands back
    // the default.
    EXPECT_EQ(kRow.FieldText(2), nullptr);
    kRow.NextRow();
    EXPECT_TRUE(kRow.AtEnd());

    // A NULL scalar counts as 0.
    EXPECT_EQ(m_kDB.ExecuteScalar("select score from t;"), 0);
    // The checked form raises with SQLite's own text.
    EXPECT_EQ(MessageOf([&] { m_kDB.ExecuteUpdateChecked("create table t (id);"); }),
              "SQLITE_ERROR[1]: table t already exists");
}

TEST_F(CppSQLite3Test, AStatementRunsAgainWithNewBindingsAndIsLeftReset)
{
    m_kDB.ExecuteUpdate("create table t (id integer, name text);");
    // One prepared statement is bound and run twice. Each ExecuteUpdate must reset it, or else the
    // second run would not insert.
    CppSQLite3Statement kInsert = m_kDB.Prepare("insert into t values (?, ?);");
    kInsert.BindInt(1, 1);
    kInsert.BindText(2, "one");
    EXPECT_EQ(kInsert.ExecuteUpdate(), 1);
    kInsert.BindInt(1, 2);
    kInsert.BindText(2, "two");
    EXPECT_EQ(kInsert.ExecuteUpdate(), 1);
    EXPECT_EQ(m_kDB.ExecuteScalar("select count(*) from t;"), 2);
    EXPECT_EQ(m_kDB.ExecuteScalar("select id from t where name = 'two';"), 2);
    // Left reset: nothing is busy on the connection.
    EXPECT_EQ(sqlite3_next_stmt(m_pRaw, nullptr) != nullptr, true);
    EXPECT_EQ(sqlite3_stmt_busy(sqlite3_next_stmt(m_pRaw, nullptr)), 0);

    // A query made by the statement leaves it usable after a Reset.
    CppSQLite3Statement kSelect = m_kDB.Prepare("select name from t where id = ?;");
    kSelect.BindInt(1, 1);
    {
        CppSQLite3Query kQuery = kSelect.ExecuteQuery();
        EXPECT_STREQ(kQuery.FieldString(0), "one");
    }
    kSelect.Reset();
    kSelect.BindInt(1, 2);
    CppSQLite3Query kAgain = kSelect.ExecuteQuery();
    EXPECT_STREQ(kAgain.FieldString(0), "two");

    // A failing run raises SQLite's code and leaves the statement runnable.
    m_kDB.ExecuteUpdate("create table k (id integer primary key);");
    CppSQLite3Statement kKey = m_kDB.Prepare("insert into k values (?);");
    kKey.BindInt(1, 5);
    // Key 5 goes in once. Running it again violates the primary key and raises SQLite's own code
    // 19. Rebinding to 6 then succeeds, which shows the failed run left the statement reset.
    kKey.ExecuteUpdate();
    EXPECT_EQ(MessageOf([&] { kKey.ExecuteUpdate(); }),
              "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: k.id");
    kKey.BindInt(1, 6);
    EXPECT_EQ(kKey.ExecuteUpdate(), 1);
}

TEST(CppSQLite3DB, EveryOperationOfAClosedDatabaseRaisesDatabaseNotOpen)
{
    // A default-constructed database has no connection. Each operation in the list must raise the
    // same "not open" text, not crash.
    CppSQLite3DB kDB;
    const std::string kNotOpen = "CPPSQLITE_ERROR[1000]: Database not open";
    const std::vector<std::function<void()>> kOperations = {
        [&] { kDB.ExecuteUpdate("select 1;"); },
        [&] { kDB.ExecuteUpdateChecked("select 1;"); },
        [&] { kDB.ExecuteQuery("select 1;"); },
        [&] { kDB.ExecuteScalar("select 1;"); },
        [&] { kDB.QueryTable("select 1;"); },
        [&] { kDB.Prepare("select 1;"); },
        [&] { kDB.HasTable("t"); },
        [&] { kDB.SetBusyTimeout(10); },
        [&] { kDB.LastRowId(); },
    };
    for (size_t i = 0; i < kOperations.size(); ++i)
        EXPECT_EQ(MessageOf(kOperations[i]), kNotOpen) << "operation " << i;

    // Open and then two Closes: a second Close is harmless, and afterwards every operation is
    // refused exactly as before Open.
    kDB.Open(":memory:");
    kDB.Close();
    kDB.Close();
    for (size_t i = 0; i < kOperations.size(); ++i)
        EXPECT_EQ(MessageOf(kOperations[i]), kNotOpen) << "operation " << i << " after Close";
}

TEST(CppSQLite3Exception, CodeNamesAndMessageForm)
{
    // Known codes map to their SQLite names. Gaps (26, 99), negatives and anything unlisted give
    // UNKNOWN_ERROR, and 1000 is the wrapper's own code.
    const struct
    {
        int iCode;
        const char* pcName;
    } kCases[] = {{0, "SQLITE_OK"},     {5, "SQLITE_BUSY"},    {19, "SQLITE_CONSTRAINT"},
                  {25, "SQLITE_RANGE"}, {26, "UNKNOWN_ERROR"}, {99, "UNKNOWN_ERROR"},
                  {100, "SQLITE_ROW"},  {101, "SQLITE_DONE"},  {1000, "CPPSQLITE_ERROR"},
                  {-1, "UNKNOWN_ERROR"}};
    for (const auto& c : kCases)
        EXPECT_STREQ(CppSQLite3Exception::CodeName(c.iCode), c.pcName) << c.iCode;

    // A null message still produces the "NAME[code]: " prefix with empty text.
    CppSQLite3Exception kNull(7, nullptr);
    EXPECT_STREQ(kNull.Message(), "SQLITE_NOMEM[7]: ");
    CppSQLite3Exception kCopy(kNull);
    EXPECT_EQ(kCopy.Code(), 7);
    EXPECT_STREQ(kCopy.Message(), kNull.Message());
    // The copy owns its own text buffer: the contents are equal but the pointers differ.
    EXPECT_NE(kCopy.Message(), kNull.Message());
}

TEST_F(CppSQLite3Test, BadIndexesNamesRowsAndEmptyObjectsRaiseTheirTexts)
{
    m_kDB.ExecuteUpdate("create table t (id integer, name text); insert into t values (1, 'a');"
                        "insert into t values (2, null);");
    CppSQLite3Query kQuery = m_kDB.ExecuteQuery("select id, name from t order by id;");
    CppSQLite3Table kTable = m_kDB.QueryTable("select id, name from t order by id;");
    CppSQLite3Table kNoRows = m_kDB.QueryTable("select id from t where id > 9;");
    CppSQLite3Query kNoQuery;
    CppSQLite3Statement kNoStatement;
    CppSQLite3Table kNoTable;

    const struct
    {
        std::function<void()> fn;
        const char* pcText;
    } kCases[] = {
        {[&] { kQuery.FieldInt(2); }, "Invalid field index requested"},
        {[&] { kQuery.FieldName(-1); }, "Invalid field index requested"},
        {[&] { kQuery.FieldInt("ID"); }, "Invalid field name requested"},
        {[&] { kQuery.FieldIndex(nullptr); }, "Invalid field name requested"},
        {[&] { kTable.FieldText(2); }, "Invalid field index requested"},
        {[&] { kTable.FieldText("Name"); }, "Invalid field name requested"},
        {[&] { kTable.SetRow(2); }, "Invalid row index requested"},
        {[&] { kTable.SetRow(-1); }, "Invalid row index requested"},
        {[&] { kNoRows.FieldText(0); }, "Invalid field index requested"},
        {[&] { kNoQuery.AtEnd(); }, "Null Virtual Machine pointer"},
        {[&] { kNoQuery.FieldInt(0); }, "Null Virtual Machine pointer"},
        {[&] { kNoStatement.BindInt(1, 1); }, "Null Virtual Machine pointer"},
        {[&] { kNoStatement.BindText(1, "x"); }, "Null Virtual Machine pointer"},
        {[&] { kNoTable.RowCount(); }, "Null Results pointer"},
        {[&] { kNoTable.FieldText(0); }, "Null Results pointer"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(MessageOf(c.fn), std::string("CPPSQLITE_ERROR[1000]: ") + c.pcText);

    // The table's rows and header, NULLs as the caller's value.
    EXPECT_EQ(kTable.RowCount(), 2);
    EXPECT_STREQ(kTable.FieldName(1), "name");
    // Row 1 is the second row (id 2), whose name is NULL, so FieldString gives back the caller's
    // "-".
    kTable.SetRow(1);
    EXPECT_EQ(kTable.FieldInt("id"), 2);
    EXPECT_TRUE(kTable.FieldIsNull(1));
    EXPECT_STREQ(kTable.FieldString(1, "-"), "-");
    EXPECT_EQ(kNoRows.RowCount(), 0);
    EXPECT_EQ(MessageOf([&] { m_kDB.QueryTable("select * from nowhere;"); }),
              "SQLITE_ERROR[1]: no such table: nowhere");
}

TEST_F(CppSQLite3Test, EachSQLiteObjectIsFinalisedOnceByItsLastOwner)
{
    m_kDB.ExecuteUpdate("create table t (id integer);");
    {
        // Moving a statement moves ownership. The live count stays at 1, and finalising the
        // moved-from object does nothing.
        CppSQLite3Statement kFirst = m_kDB.Prepare("insert into t values (1);");
        CppSQLite3Statement kMoved(std::move(kFirst));
        EXPECT_EQ(StatementsOn(m_pRaw), 1);
        kFirst.Finalize(); // the moved-from object holds nothing
        EXPECT_EQ(StatementsOn(m_pRaw), 1);
        EXPECT_EQ(kMoved.ExecuteUpdate(), 1);

        // Assignment releases what the target held.
        CppSQLite3Statement kOther = m_kDB.Prepare("select 1;");
        EXPECT_EQ(StatementsOn(m_pRaw), 2);
        // Move-assignment finalises the select that kOther held (2 live becomes 1), then takes
        // over the insert. That second insert leaves t with two rows.
        kOther = std::move(kMoved);
        EXPECT_EQ(StatementsOn(m_pRaw), 1);
        EXPECT_EQ(kOther.ExecuteUpdate(), 1);
    }
    EXPECT_EQ(StatementsOn(m_pRaw), 0);
    {
        CppSQLite3Query kQuery = m_kDB.ExecuteQuery("select id from t;");
        CppSQLite3Query kTaken = std::move(kQuery);
        EXPECT_EQ(StatementsOn(m_pRaw), 1);
        // Assigning a new query finalises the one kTaken held, so the count stays at 1.
        kTaken = m_kDB.ExecuteQuery("select count(*) from t;");
        EXPECT_EQ(StatementsOn(m_pRaw), 1);
        EXPECT_EQ(kTaken.FieldInt(0), 2);
        EXPECT_EQ(MessageOf([&] { kQuery.AtEnd(); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");

        // Tables hold copied results and no statement. A moved-from table raises on use.
        CppSQLite3Table kTable = m_kDB.QueryTable("select id from t;");
        CppSQLite3Table kTableTaken = std::move(kTable);
        EXPECT_EQ(kTableTaken.RowCount(), 2);
        EXPECT_EQ(MessageOf([&] { kTable.RowCount(); }), "CPPSQLITE_ERROR[1000]: Null Results pointer");
    }
    // Leaving the scope finalises everything the objects still held.
    EXPECT_EQ(StatementsOn(m_pRaw), 0);
}

TEST_F(CppSQLite3Test, HasTableTakesAnyNameAsJustAName)
{
    // The name is treated as a value, never spliced into SQL. A quoted "or" trick, an unknown
    // 200-character name and null all give false, while a real 200-character table is found.
    m_kDB.ExecuteUpdate("create table accounts (id integer);");
    EXPECT_TRUE(m_kDB.HasTable("accounts"));
    EXPECT_FALSE(m_kDB.HasTable("Accounts2"));
    EXPECT_FALSE(m_kDB.HasTable("x' or '1'='1"));
    EXPECT_FALSE(m_kDB.HasTable(std::string(200, 'n').c_str()));
    EXPECT_FALSE(m_kDB.HasTable(nullptr));
    const std::string sLong(200, 'L');
    m_kDB.ExecuteUpdate(("create table " + sLong + " (id);").c_str());
    EXPECT_TRUE(m_kDB.HasTable(sLong.c_str()));
}

TEST(CppSQLite3Files, ABusyWriterIsReportedAndTheStatementSucceedsOnceItCommits)
{
    // Two connections on one file. kSecond waits at most 20 ms for a lock before reporting
    // SQLITE_BUSY.
    dvtest::ScratchFolder kDir("sqlite");
    const std::string sFile = kDir / "account.db";
    CppSQLite3DB kFirst;
    kFirst.Open(sFile.c_str());
    kFirst.ExecuteUpdate("create table t (id integer);");
    CppSQLite3DB kSecond;
    kSecond.Open(sFile.c_str());
    kSecond.SetBusyTimeout(20);
    CppSQLite3Statement kInsert = kSecond.Prepare("insert into t values (2);");

    // "begin immediate" takes the write lock and keeps it, so kSecond's prepared insert times out
    // with BUSY. After commit, the same statement object runs and inserts.
    kFirst.ExecuteUpdateChecked("begin immediate; insert into t values (1);");
    const std::string sBusy = MessageOf([&] { kInsert.ExecuteUpdate(); });
    EXPECT_EQ(sBusy.rfind("SQLITE_BUSY[5]: ", 0), 0u) << sBusy;
    kFirst.ExecuteUpdateChecked("commit;");
    EXPECT_EQ(kInsert.ExecuteUpdate(), 1);
    EXPECT_EQ(kFirst.ExecuteScalar("select count(*) from t;"), 2);

    // A schema change made through the other connection re-prepares the statement.
    CppSQLite3Statement kSelect = kSecond.Prepare("select * from t;");
    // The table changes through kFirst after kSelect was prepared. The query still reports the new
    // column count of 2, so the stale statement was re-prepared.
    kFirst.ExecuteUpdateChecked("alter table t add column name text;");
    CppSQLite3Query kRows = kSelect.ExecuteQuery();
    EXPECT_EQ(kRows.FieldCount(), 2);
}

TEST(CppSQLite3Files, ClosingWithAStatementStillHeldReleasesTheFileWhenTheStatementGoes)
{
    dvtest::ScratchFolder kDir("sqlite");
    const std::string sFile = kDir / "held.db";
    CppSQLite3DB kDB;
    kDB.Open(sFile.c_str());
    kDB.ExecuteUpdate("create table t (id integer);");
    {
        // A statement held across Close keeps the file open: one descriptor while it lives, none
        // after it is finalised at the end of the block. IsOpen is already false right after
        // Close.
        CppSQLite3Statement kHeld = kDB.Prepare("select * from t;");
        EXPECT_EQ(OpenDescriptorsOf(sFile), 1);
        kDB.Close();
        EXPECT_FALSE(kDB.IsOpen());
    }
    EXPECT_EQ(OpenDescriptorsOf(sFile), 0);
}

TEST(CppSQLite3Binary, GoldenFormsOfTheTextEncoding)
{
    const struct
    {
        std::vector<unsigned char> kBinary;
        std::vector<unsigned char> kText;
    } kCases[] = {
        {{0x00, 0x01, 0x27}, {0x02, 0xFE, 0xFF, 0x25}},
        {{}, {'x'}},
        // Bytes that fall on 0, 1 and 0x27 after the offset are escaped.
        {{0x01, 0x02, 0x28, 0x05}, {0x03, 0xFE, 0xFF, 0x25, 0x02}},
    };
    for (const auto& c : kCases)
    {
        // Output is sized by the encoder's worst-case bound, 3 + 257n/254. For example, 3 input
        // bytes give 3 + 771/254 = 6 bytes, and an empty input gives 3.
        std::vector<unsigned char> kOut(3 + (257 * c.kBinary.size()) / 254);
        const int n =
            CppSQLite3EncodeBinary(c.kBinary.data(), static_cast<int>(c.kBinary.size()), kOut.data());
        ASSERT_EQ(n, static_cast<int>(c.kText.size()));
        EXPECT_EQ(std::vector<unsigned char>(kOut.begin(), kOut.begin() + n), c.kText);
        // The encoded text is NUL-terminated right after its n bytes, and decoding returns the
        // original length.
        EXPECT_EQ(kOut[n], 0);
        std::vector<unsigned char> kBack(kOut.size());
        const int m = CppSQLite3DecodeBinary(kOut.data(), kBack.data());
        ASSERT_EQ(m, static_cast<int>(c.kBinary.size()));
        EXPECT_EQ(std::vector<unsigned char>(kBack.begin(), kBack.begin() + m), c.kBinary);
    }

    const struct
    {
        std::vector<unsigned char> kText; // zero-terminated
        int iResult;
    } kDecodes[] = {{{'x', 0}, 0},
                    {{0x40, 0}, 0},
                    {{0}, 0},
                    {{0x05, 0x01, 0x04, 0}, -1},
                    {{0x05, 0x01, 0}, -1},
                    {{0x05, 0x01, 0x03, 0}, 1}};
    for (const auto& c : kDecodes)
    {
        std::vector<unsigned char> kText = c.kText;
        // Decoding runs in place, with the same buffer as source and target. -1 marks texts the
        // decoder rejects.
        EXPECT_EQ(CppSQLite3DecodeBinary(kText.data(), kText.data()), c.iResult);
    }
}

TEST(CppSQLite3Binary, EveryByteAndEveryOrderRoundTripsWithinTheBuffer)
{
    std::vector<std::vector<unsigned char>> kInputs;
    for (int v = 0; v < 256; ++v)
        kInputs.push_back({static_cast<unsigned char>(v)});
    std::vector<unsigned char> kAll(256);
    for (int v = 0; v < 256; ++v)
        kAll[v] = static_cast<unsigned char>(v);
    // A fixed seed keeps the 20 shuffled permutations of all 256 byte values the same on every
    // run.
    std::mt19937 kRandom(12345);
    for (int i = 0; i < 20; ++i)
    {
        std::shuffle(kAll.begin(), kAll.end(), kRandom);
        kInputs.push_back(kAll);
    }
    // Skewed input where every offset leaves some bytes to escape.
    std::vector<unsigned char> kSkewed;
    for (int v = 0; v < 256; ++v)
        kSkewed.insert(kSkewed.end(), 3, static_cast<unsigned char>(v));
    kInputs.push_back(kSkewed);

    for (const auto& kIn : kInputs)
    {
        CppSQLite3Blob kBlob;
        kBlob.SetBinary(kIn.data(), static_cast<int>(kIn.size()));
        const unsigned char* pText = kBlob.GetEncoded();
        const std::string sText(reinterpret_cast<const char*>(pText));
        // The encoded text never contains a single quote, so it can sit inside a quoted SQL
        // literal. Its length plus the NUL stays within the bound: for 256 bytes that is 3 +
        // 65792/254 = 262, and for the 768-byte skewed input it is 780.
        EXPECT_EQ(sText.find('\''), std::string::npos);
        EXPECT_LE(sText.size() + 1, 3 + (257 * kIn.size()) / 254);

        CppSQLite3Blob kStored;
        kStored.SetEncoded(pText);
        ASSERT_EQ(kStored.GetBinaryLength(), static_cast<int>(kIn.size()));
        EXPECT_TRUE(std::equal(kIn.begin(), kIn.end(), kStored.GetBinary()));
    }
}

TEST(CppSQLite3Binary, BrokenTextsAndImpossibleSizesRaise)
{
    CppSQLite3Blob kBlob;
    const unsigned char acBroken[] = {0x05, 0x01, 0x04, 0};
    kBlob.SetEncoded(acBroken);
    // A text the decoder rejects surfaces as an exception from GetBinary, not as a bad length.
    EXPECT_EQ(MessageOf([&] { kBlob.GetBinary(); }), "CPPSQLITE_ERROR[1000]: Cannot decode binary");
    // 257 * n no longer fits 32 bits: refused, never a short buffer.
    EXPECT_EQ(MessageOf([&] { kBlob.AllocBuffer(2130000000); }),
              "CPPSQLITE_ERROR[1000]: Cannot allocate memory");
    // A negative size is refused with the same text, while a normal size returns a buffer.
    EXPECT_EQ(MessageOf([&] { kBlob.AllocBuffer(-1); }), "CPPSQLITE_ERROR[1000]: Cannot allocate memory");
    EXPECT_NE(kBlob.AllocBuffer(16), nullptr);
}

TEST_F(CppSQLite3Test, BlobsStoredAsTextAndAsBlobsComeBack)
{
    m_kDB.ExecuteUpdate("create table b (data text, raw blob);");
    const unsigned char acBytes[] = {0x00, 0x27, 0xFF, 0x01, 0x27};
    CppSQLite3Blob kBlob;
    kBlob.SetBinary(acBytes, sizeof(acBytes));
    CppSQLite3FormatBuffer kSQL;
    // The same five bytes are stored twice: as encoded text inside a quoted literal built by
    // Format, and as a true blob through BindBlob.
    kSQL.Format("insert into b (data) values ('%s');", reinterpret_cast<const char*>(kBlob.GetEncoded()));
    EXPECT_EQ(m_kDB.ExecuteUpdate(kSQL), 1);
    CppSQLite3Statement kRaw = m_kDB.Prepare("update b set raw = ?;");
    kRaw.BindBlob(1, acBytes, sizeof(acBytes));
    kRaw.ExecuteUpdate();

    CppSQLite3Query kQuery = m_kDB.ExecuteQuery("select data, raw from b;");
    CppSQLite3Blob kBack;
    // The text column is decoded back through SetEncoded, while FieldBlob returns the raw column
    // with its length.
    kBack.SetEncoded(reinterpret_cast<const unsigned char*>(kQuery.FieldString("data")));
    ASSERT_EQ(kBack.GetBinaryLength(), 5);
    EXPECT_TRUE(std::equal(acBytes, acBytes + 5, kBack.GetBinary()));
    int iLength = 0;
    const unsigned char* pRaw = kQuery.FieldBlob(1, iLength);
    ASSERT_EQ(iLength, 5);
    EXPECT_TRUE(std::equal(acBytes, acBytes + 5, pRaw));
    // The declared type is compared case-insensitively, since it comes back as written in the
    // create statement.
    EXPECT_STRCASEEQ(kQuery.FieldDeclaredType(1), "blob");
    EXPECT_EQ(kQuery.FieldType(1), SQLITE_BLOB);
}
