/*
 * Checks TUtTableLoader, which reads one table of a .tab file and turns each row into an entry
 * made by CreateEntry. Rows are keyed either by their first cell or, in a row-indexed loader, by
 * their row number. The fixture writes a file holding a goods table 0 and a two-by-two text table
 * 5. The tests cover duplicate keys, the handle walk over entries, absent or refused tables, batch
 * loading into several loaders and TUtStringTableLoader's width check. Reports and debug output
 * are captured so their exact lines can be compared.
 */
#include "Utility/TUtTable.h"
#include "Utility/TUtTableLoader.h"

#include "testkit/DebugOutCapture.h"
#include "testkit/FileReports.h"
#include "testkit/FileTestDir.h"

#include <string>
#include <vector>

namespace
{
// A row with a name, and a derived row that adds a price after its base's fields.
struct NamedRow : TUtTableEntry
{
    // Records how it was called, then reads the name at col and moves col on, so a derived row
    // reads its own fields from where this one stopped.
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override
    {
        bFirstNull = ppCells[0] == nullptr;
        iStart = col;
        iColumns = iCol;
        sName = ppCells[col++]->GetBuffer();
    }
    std::string sName;
    bool bFirstNull = false;
    int iStart = -1, iColumns = 0;
};

struct PricedRow : NamedRow
{
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override
    {
        NamedRow::ParseRow(ppCells, iCol, col);
        // Reads the cell after the name; a cell holding no number gives 0, as the row-indexed test
        // shows.
        iPrice = ppCells[col++]->ToInt();
    }
    int iPrice = 0;
};

struct GoodsTable : TUtTableLoader
{
    explicit GoodsTable(bool bRowIndexed = false) : TUtTableLoader(bRowIndexed) {}
    // The loader calls this for each row; making only PricedRow is what lets Row cast down.
    TUtTableEntry* CreateEntry() override { return new PricedRow; }
    PricedRow* Row(int iID) const { return static_cast<PricedRow*>(FindEntry(iID)); }
};

// Dimension 2,4,3 declares four rows of three cells; the third row repeats key 30, and table 5
// holds four text cells in two rows of two.
const char* const kFile = "# goods and texts\n"
                          "Table: 0\n"
                          "Dimension: 2,4,3\n"
                          "RawData: 30,\"盾\",15,\n"
                          "         10,\"剑\",20,\n"
                          "         30,\"copy\",99,\n"
                          "         20,\"弓\",30\n"
                          "Table: 5\n"
                          "Dimension: 2,2,2\n"
                          "RawData: a,b,c,d\n";
} // namespace

class UtTableLoader : public FileTestDir
{
protected:
    void SetUp() override
    {
        FileTestDir::SetUp();
        Put(P("goods.tab"), kFile);
        // Stored without the extension, which LoadTable adds; the expected messages name the file
        // with .tab.
        m_sFile = P("goods");
    }
    std::string m_sFile;
};

TEST_F(UtTableLoader, RowsKeyedByIdParseAfterTheKeyAndDuplicatesAreDropped)
{
    DebugOutCapture log;
    FileReports reports;
    GoodsTable goods;
    ASSERT_TRUE(goods.LoadTable(m_sFile.c_str(), 0));
    // Key 30 appears twice, so one row is dropped with a warning and the load still reports ok.
    EXPECT_EQ(log.Text(), "Warning: TUtTableLoader::LoadTable(). duplicated entry 30 found, ignore entry\n");
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.All()[0].sTitle, "LoadTable");
    EXPECT_EQ(reports.All()[0].sText, m_sFile + " 0 ok.");
    EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_LOG);

    // Four rows with one dropped leave 3 entries.
    ASSERT_EQ(goods.GetEntryCount(), 3);
    PricedRow* pShield = goods.Row(30);
    ASSERT_NE(pShield, nullptr);
    EXPECT_EQ(pShield->sName, "盾"); // the first row with the key stays
    EXPECT_EQ(pShield->iPrice, 15);
    EXPECT_EQ(pShield->EntryID, 30);
    // In key mode cell 0 is the key, so the row sees a null first cell and starts reading at
    // column 1 of 3.
    EXPECT_TRUE(pShield->bFirstNull);
    EXPECT_EQ(pShield->iStart, 1);
    EXPECT_EQ(pShield->iColumns, 3);
    EXPECT_EQ(goods.Row(20)->iPrice, 30); // the row after the duplicate loaded

    // Ascending key order; the handle stays taken after the last row.
    int iHandle = -1;
    std::vector<int> keys;
    // A walk takes a handle with GetFirstEntry and gives it back only with CloseGetEntry; running
    // off the end keeps it taken.
    for (TUtTableEntry* p = goods.GetFirstEntry(iHandle); p; p = goods.GetNextEntry(iHandle))
    {
        keys.push_back(p->EntryID);
        EXPECT_EQ(goods.GetEntryKey(iHandle), p->EntryID);
    }
    EXPECT_EQ(keys, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(goods.GetNextEntry(iHandle), nullptr);
    EXPECT_TRUE(goods.CloseGetEntry(iHandle));
    // A closed handle has no current key and answers -1.
    EXPECT_EQ(goods.GetEntryKey(iHandle), -1);

    EXPECT_TRUE(goods.RemoveEntry(10));
    // Removing the same key twice answers false the second time.
    EXPECT_FALSE(goods.RemoveEntry(10));
    EXPECT_EQ(goods.FindEntry(10), nullptr);

    // A reload replaces the rows.
    ASSERT_TRUE(goods.LoadTable(m_sFile.c_str(), 0));
    EXPECT_EQ(goods.GetEntryCount(), 3);
}

TEST_F(UtTableLoader, RowIndexedLoaderKeysRowsByNumber)
{
    GoodsTable goods(true);
    ASSERT_TRUE(goods.LoadTable(m_sFile.c_str(), 0));
    ASSERT_EQ(goods.GetEntryCount(), 4);
    // Row 2 is the third line, 30, copy, 99; reading starts at column 0, so the name is the key
    // cell and the price is read from the text copy.
    EXPECT_EQ(goods.Row(2)->sName, "30"); // col 0: the whole row
    EXPECT_EQ(goods.Row(2)->iPrice, 0);   // "copy" is no number
    EXPECT_EQ(goods.Row(2)->iStart, 0);
    EXPECT_FALSE(goods.Row(2)->bFirstNull);
    EXPECT_EQ(goods.Row(3)->EntryID, 3);
}

TEST_F(UtTableLoader, FiveWalksAndAnEmptyLoader)
{
    GoodsTable goods;
    int iHandle = -1;
    // Even with no rows the walk takes handle 0, which still has to be closed.
    EXPECT_EQ(goods.GetFirstEntry(iHandle), nullptr);
    EXPECT_EQ(iHandle, 0);
    EXPECT_TRUE(goods.CloseGetEntry(iHandle));

    ASSERT_TRUE(goods.LoadTable(m_sFile.c_str(), 0));
    int aiHandle[5];
    // Four walks are open at once; a fifth finds no free handle, answers null and leaves -1 as its
    // handle.
    for (int h = 0; h < 4; ++h)
        EXPECT_NE(goods.GetFirstEntry(aiHandle[h]), nullptr);
    EXPECT_EQ(goods.GetFirstEntry(aiHandle[4]), nullptr);
    EXPECT_EQ(aiHandle[4], -1);
    // The fourth walk still stands on its first row, 10, so its next is 20.
    EXPECT_EQ(goods.GetNextEntry(aiHandle[3])->EntryID, 20);
}

TEST_F(UtTableLoader, MissingFilesTablesAndEmptyTables)
{
    DebugOutCapture log;
    GoodsTable goods;
    ASSERT_TRUE(goods.LoadTable(m_sFile.c_str(), 0));
    // Table 9 is absent from the file, so this load fails and logs the ID it could not find.
    EXPECT_FALSE(goods.LoadTable(m_sFile.c_str(), 9));
    EXPECT_EQ(goods.GetEntryCount(), 0); // the rows went first
    EXPECT_NE(log.Text().find("TUtTableLoader::LoadTable(), cannot load table with id 9\n"),
              std::string::npos);
    {
        FileReports quiet;
        // A missing file fails; its report is captured only inside this block.
        EXPECT_FALSE(goods.LoadTable(P("absent").c_str(), 0));
    }

    // A table without rows: nothing loads, but the table was there.
    TUtTable file;
    TUtTableListData* pEmpty = new TUtTableListData;
    pEmpty->SetTableID(3);
    // Zero rows of three cells make a table that is there but holds nothing.
    const int32_t aiSizes[] = {0, 3};
    pEmpty->SetDimensions(aiSizes, 2);
    file.AddTable(pEmpty);
    ASSERT_TRUE(file.Save(P("empty").c_str(), true));
    // Taken straight from the data, the empty table answers false, while a load by name from the
    // saved file answers true with ok, since finding the table is enough.
    EXPECT_FALSE(goods.LoadFromTable(pEmpty));
    FileReports reports;
    EXPECT_TRUE(goods.LoadTable(P("empty").c_str(), 3));
    EXPECT_EQ(reports.LastText(), P("empty") + " 3 ok.");
    EXPECT_EQ(goods.GetEntryCount(), 0);
    EXPECT_TRUE(goods.LoadTableFrom(file, 3));
    EXPECT_FALSE(goods.LoadTableFrom(file, 4));
}

TEST_F(UtTableLoader, BatchLoadLogsEveryListedTableThatDidNotLoad)
{
    DebugOutCapture log;
    GoodsTable goods;
    TUtStringTableLoader texts(2);
    GoodsTable unused;
    TUtTableBatchEntry list[] = {
        {5, &texts, true}, {0, &goods, true}, {42, &unused, true}, {-1, nullptr, true}};
    // Table 42 is not in the file, so the batch answers false while the other tables still load.
    EXPECT_FALSE(TUtTableLoader::BatchLoadTable(m_sFile.c_str(), list));
    EXPECT_TRUE(list[0].bLoaded);
    EXPECT_TRUE(list[1].bLoaded);
    EXPECT_FALSE(list[2].bLoaded);
    EXPECT_TRUE(list[3].bLoaded); // the end mark is not touched
    EXPECT_NE(log.Text().find("Error! TUtTableLoader::BatchLoadTable(), table index 42 not loaded\n"),
              std::string::npos);
    EXPECT_EQ(goods.GetEntryCount(), 3);
    // texts is two wide and table 5 is two by two, so row 1, cell 1 is its last cell, d.
    EXPECT_STREQ(texts.GetStringCell(1, 1)->GetBuffer(), "d");

    // Rows are added, not replaced: the string rows are held already.
    TUtTableBatchEntry again[] = {{5, &texts, false}, {-1, nullptr, false}};
    // Loading table 5 again adds its rows to those already held, so the first repeated row number,
    // 0, is logged as a duplicate.
    EXPECT_TRUE(TUtTableLoader::BatchLoadTable(m_sFile.c_str(), again));
    EXPECT_NE(
        log.Text().find("Warning: TUtTableLoader::LoadTable(). duplicated entry 0found, ignore entry\n"),
        std::string::npos);

    TUtTableBatchEntry none[] = {{0, &goods, true}, {-1, nullptr, false}};
    {
        FileReports quiet;
        // A missing file loads nothing, so the listed entry is marked not loaded.
        EXPECT_FALSE(TUtTableLoader::BatchLoadTable(P("absent").c_str(), none));
    }
    EXPECT_FALSE(none[0].bLoaded);
}

TEST_F(UtTableLoader, StringRowsRefuseAnotherWidthWithALogLine)
{
    TUtStringTableLoader texts(3);
    FileReports reports;
    DebugOutCapture log;
    EXPECT_FALSE(texts.LoadTable(m_sFile.c_str(), 5)); // the table is there, but 2 columns are not 3
    EXPECT_EQ(texts.GetEntryCount(), 0);
    ASSERT_EQ(reports.Count(), 1u); // the loader's line, no "ok."
    // The refusal is reported by the string loader itself, naming both widths.
    EXPECT_EQ(reports.All()[0].sTitle, "TUtStringTableLoader::LoadFromTable() error !");
    EXPECT_EQ(reports.All()[0].sText, "table 5 has 2 columns, the loader expects 3");
    EXPECT_NE(log.Text().find("Error! TUtTableLoader::LoadTable(), table with id 5 of " + m_sFile +
                              ".tab refused by its loader, not loaded\n"),
              std::string::npos)
        << log.Text();

    TUtStringTableLoader rows(3);
    // Width 3 suits table 0, which this loader reads row by row, key cells included.
    ASSERT_TRUE(rows.LoadTable(m_sFile.c_str(), 0));
    EXPECT_STREQ(rows.GetStringCell(3, 1)->GetBuffer(), "弓");
    EXPECT_STREQ(rows.GetStringCell(0, 0)->GetBuffer(), "30");
    // Column 3, column -1 and row 4 lie outside the four-by-three table and give null.
    EXPECT_EQ(rows.GetStringCell(0, 3), nullptr);
    EXPECT_EQ(rows.GetStringCell(0, -1), nullptr);
    EXPECT_EQ(rows.GetStringCell(4, 0), nullptr);
}

namespace
{
// Takes its rows, then refuses the table when told to: what a loader that
// checks the whole table only after its rows does.
struct RefusingTable : GoodsTable
{
    bool LoadFromTable(TUtTableListData* pTable) override
    {
        // The rows are taken before any refusal; the zero count checked below shows the caller
        // dropping them again.
        const bool bLoaded = GoodsTable::LoadFromTable(pTable);
        return bLoaded && !bRefuse;
    }
    bool bRefuse = true;
};
} // namespace

// A table its loader refuses loads no rows and answers false, by name or from
// a file already read, with a line naming the table and the file; the same
// table taken answers true with "ok.".
TEST_F(UtTableLoader, ARefusedTableAnswersFalseAndKeepsNoRows)
{
    // The file is read once and reused for the from-file loads.
    TUtTable file;
    ASSERT_TRUE(file.Load(m_sFile.c_str()));
    for (bool bFromFile : {false, true})
    {
        RefusingTable goods;
        FileReports reports;
        DebugOutCapture log;
        EXPECT_FALSE(bFromFile ? goods.LoadTableFrom(file, 0) : goods.LoadTable(m_sFile.c_str(), 0))
            << bFromFile;
        EXPECT_EQ(goods.GetEntryCount(), 0) << bFromFile;
        // A refusal writes no ok report; it is only logged.
        EXPECT_EQ(reports.Count(), 0u) << bFromFile;
        EXPECT_NE(
            log.Text().find("table with id 0 of " + m_sFile + ".tab refused by its loader, not loaded\n"),
            std::string::npos)
            << log.Text();
        // The file name is kept even when the table is refused.
        EXPECT_EQ(goods.GetFileName(), (m_sFile + ".tab").c_str());

        goods.bRefuse = false;
        EXPECT_TRUE(bFromFile ? goods.LoadTableFrom(file, 0) : goods.LoadTable(m_sFile.c_str(), 0))
            << bFromFile;
        EXPECT_EQ(goods.GetEntryCount(), 3) << bFromFile;
        // Only a load by name reports ok; a load from a table already read reports nothing.
        EXPECT_EQ(reports.Count(), bFromFile ? 0u : 1u) << bFromFile;
    }
    // A table made in memory has no file name to give.
    TUtTable made;
    TUtTableListData* pTable = new TUtTableListData;
    pTable->SetTableID(2);
    const int32_t aiSizes[] = {1, 3};
    pTable->SetDimensions(aiSizes, 2);
    pTable->SetCell(0, TUtString("4"));
    pTable->SetCell(1, TUtString("x"));
    pTable->SetCell(2, TUtString("9"));
    made.AddTable(pTable);
    RefusingTable goods;
    DebugOutCapture log;
    EXPECT_FALSE(goods.LoadTableFrom(made, 2));
    EXPECT_NE(log.Text().find("table with id 2 of (unnamed table file) refused"), std::string::npos)
        << log.Text();
}

TEST(UtTableLoaderDeathTest, StringRowOfAnotherWidthIsAProgrammingError)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    TUtStringTableEntry row(2);
    TUtString a("a");
    const TUtString* apCells[] = {&a};
    int col = 0;
    // The row was made two cells wide but is given one column, so its width check ends the child
    // with code 1.
    EXPECT_EXIT(row.ParseRow(apCells, 1, col), testing::ExitedWithCode(1), "m_iWidth == iCol");
}
