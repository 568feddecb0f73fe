/*
 * Checks TUtTable, which reads and writes tables of string cells in two forms. The text .tab form
 * uses the Table:, Dimension: and RawData: keywords. The .btb form zlib-compresses a body of
 * little-endian u32 fields and length-prefixed cells. Body builds such bodies by hand, and File
 * wraps one as the u32 compressed size, the compressed bytes and the u32 plain size, so tests can
 * write exact or damaged binary files. The UtTable fixture keeps every report in m_Reports and
 * resets the global TUtTablePath after each test. The tests cover parsing quirks, round trips,
 * exact bytes, error messages and the limits on declared cells.
 */
#include "Utility/TUtPath.h"
#include "Utility/TUtTable.h"

#include "testkit/FileReports.h"
#include "testkit/FileTestDir.h"

#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Table 7: rows of id, name and note, with comments, GBK text, quoted commas
// and number signs, empty cells and a last row cut short after its comma.
const char* const kSample = "# Shop goods\n"
                            "Table: 7   # the goods\n"
                            "Dimension: 2,3,3\n"
                            "RawData: 1,\"长剑,铁制\",\"#1 货品\"\n"
                            "         ,2,,\t\"盾\"\n"
                            "         ,3,\"a # b\",\n"
                            "\n"
                            "table: 8\n"
                            "DIMENSION: 1,2\n"
                            "rawdata: x,\n";

// Gives <null> for a missing cell so the checks can tell it from an empty one.
std::string Cell(TUtTableListData* pTable, int i)
{
    const TUtString* p = pTable->GetCell(i);
    return p ? p->GetBuffer() : "<null>";
}

std::vector<std::string> Cells(TUtTableListData* pTable)
{
    std::vector<std::string> v;
    for (int i = 0; i < pTable->GetCellCount(); ++i)
        v.push_back(Cell(pTable, i));
    return v;
}

// u32 little-endian fields and cells of a .btb body.
struct Body
{
    std::string s;
    // Writes the low byte first: 5 becomes the bytes 05 00 00 00.
    Body& U32(uint32_t u)
    {
        for (int k = 0; k < 4; ++k)
            s += char(u >> (8 * k));
        return *this;
    }
    // A cell is its length as a u32 followed by its bytes, with no terminator.
    Body& Text(const std::string& t)
    {
        U32(uint32_t(t.size()));
        s += t;
        return *this;
    }
    // The file: one compressed block as TUtFile stores it.
    std::string File() const
    {
        // compressBound gives room for the worst case; compress2 writes the real size back into n,
        // and level -1 asks zlib for its default compression.
        uLongf n = compressBound(s.size());
        std::string packed(n, '\0');
        compress2(reinterpret_cast<Bytef*>(&packed[0]), &n, reinterpret_cast<const Bytef*>(s.data()),
                  s.size(), -1);
        packed.resize(n);
        Body out;
        out.U32(uint32_t(n));
        out.s += packed;
        out.U32(uint32_t(s.size()));
        return out.s;
    }
};
} // namespace

class UtTable : public FileTestDir
{
protected:
    void TearDown() override
    {
        // A test may set the table folder; resetting the global path keeps later tests resolving
        // names without it.
        TUtTablePath = TUtPath();
        FileTestDir::TearDown();
    }

    // Loads the text as a .tab file; the reports are kept in m_Reports.
    bool LoadText(TUtTable& table, const std::string& sText, const std::string& sName = "t.tab")
    {
        Put(P(sName), sText);
        // Reports are cleared just before the load so the checks see only this load's reports.
        m_Reports.Clear();
        return table.Load(P(sName).c_str());
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> v;
        for (const FileReport& r : m_Reports.All())
            v.push_back(r.sTitle + " / " + r.sText);
        return v;
    }

    FileReports m_Reports;
};

TEST_F(UtTable, TextWithCommentsQuotesEmptyCellsAndAShortLastRowLoads)
{
    TUtTable table;
    ASSERT_TRUE(LoadText(table, kSample)) << testing::PrintToString(Texts());
    EXPECT_EQ(m_Reports.Count(), 0u);
    EXPECT_EQ(table.GetFileName(), P("t.tab").c_str());
    ASSERT_EQ(table.GetTableCount(), 2);

    TUtTableListData* pGoods = table.FindTable(7);
    ASSERT_NE(pGoods, nullptr);
    // Dimension 2,3,3 means two dimensions of 3 each, nine cells; a dimension past the count reads
    // 0.
    EXPECT_EQ(pGoods->GetDimCount(), 2);
    EXPECT_EQ(pGoods->GetDimSize(0), 3);
    EXPECT_EQ(pGoods->GetDimSize(1), 3);
    EXPECT_EQ(pGoods->GetDimSize(2), 0);
    // Quotes keep commas and number signs inside a cell; the tab before a quote is skipped; the
    // doubled comma gives an empty cell; and the last row ends after its comma, so cell 8 is
    // empty.
    EXPECT_EQ(Cells(pGoods),
              (std::vector<std::string>{"1", "长剑,铁制", "#1 货品", "2", "", "盾", "3", "a # b", ""}));
    EXPECT_EQ(pGoods->GetCell(-1), nullptr);
    EXPECT_EQ(pGoods->GetCell(9), nullptr);

    TUtTableListData* pSecond = table.FindTable(8);
    ASSERT_NE(pSecond, nullptr);
    // Keywords match regardless of letter case, and x followed by a comma leaves the second cell
    // empty.
    EXPECT_EQ(Cells(pSecond), (std::vector<std::string>{"x", ""}));
}

TEST_F(UtTable, BinaryAndTextRoundTripsKeepEveryCell)
{
    TUtTable table;
    ASSERT_TRUE(LoadText(table, kSample));
    // Saving with the binary flag replaces the .tab extension with .btb; without the flag the file
    // is written as .tab.
    ASSERT_TRUE(table.Save(P("copy.tab").c_str(), true));
    EXPECT_FALSE(Exists(P("copy.tab")));
    ASSERT_TRUE(Exists(P("copy.btb")));
    ASSERT_TRUE(table.Save(P("copy").c_str(), false));
    ASSERT_TRUE(Exists(P("copy.tab")));

    for (const char* pcName : {"copy.btb", "copy.tab"})
    {
        TUtTable back;
        ASSERT_TRUE(back.Load(P(pcName).c_str())) << pcName;
        ASSERT_EQ(back.GetTableCount(), 2);
        // The tables come back in the same order, so the two walks move in step.
        TUtTableListData* pOriginal = table.GetFirstTable();
        for (TUtTableListData* p = back.GetFirstTable(); p;
             p = back.GetNextTable(), pOriginal = table.GetNextTable())
        {
            ASSERT_NE(pOriginal, nullptr);
            EXPECT_EQ(p->GetTableID(), pOriginal->GetTableID());
            EXPECT_EQ(p->GetDimCount(), pOriginal->GetDimCount());
            EXPECT_EQ(p->GetDimSize(0), pOriginal->GetDimSize(0));
            EXPECT_EQ(Cells(p), Cells(pOriginal)) << pcName;
        }
    }
}

TEST_F(UtTable, GoldenBytesOfBothForms)
{
    TUtTable table;
    TUtTableListData* pTable = new TUtTableListData;
    pTable->SetTableID(5);
    const int32_t aiSizes[] = {2, 2};
    ASSERT_TRUE(pTable->SetDimensions(aiSizes, 2));
    // Cell 2 is never set and comes out as an empty cell in both forms.
    pTable->SetCell(0, "1");
    pTable->SetCell(1, "ab");
    pTable->SetCell(3, "中");
    table.AddTable(pTable);

    ASSERT_TRUE(table.Save(P("g").c_str(), false));
    // The text form quotes every cell and starts each row after the first with a comma.
    EXPECT_EQ(Get(P("g.tab")), "Table: 5\n"
                               "   Dimension: 2,2,2\n"
                               "   RawData: \"1\",\"ab\"\n"
                               "           ,\"\",\"中\"\n"
                               "           \n"
                               "           \n\n");

    ASSERT_TRUE(table.Save(P("g").c_str(), true));
    // One table with ID 5 and two dimensions of 2, then its four cells, each with its length.
    const std::string sBody =
        Body().U32(1).U32(5).U32(2).U32(2).U32(2).Text("1").Text("ab").Text("").Text("中").s;
    const std::string sFile = Get(P("g.btb"));
    ASSERT_GE(sFile.size(), 8u);
    uLongf n = sBody.size();
    std::string plain(n, '\0');
    // The compressed bytes sit between the leading 4-byte size and the trailing 4-byte plain size,
    // hence the offset of 4 and the length of size minus 8.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&plain[0]), &n,
                         reinterpret_cast<const Bytef*>(sFile.data() + 4), sFile.size() - 8),
              Z_OK);
    EXPECT_EQ(plain, sBody);
    EXPECT_EQ(sFile.substr(sFile.size() - 4), Body().U32(uint32_t(sBody.size())).s);
}

TEST_F(UtTable, TextSaveRefusesACellWithADoubleQuoteBinaryKeepsIt)
{
    TUtTable table;
    TUtTableListData* pTable = new TUtTableListData;
    pTable->SetTableID(1);
    const int32_t aiSizes[] = {1, 2};
    pTable->SetDimensions(aiSizes, 2);
    pTable->SetCell(1, "say \"hi\"");
    table.AddTable(pTable);

    // The text form cannot hold a double quote, so the save fails and leaves no file.
    EXPECT_FALSE(table.Save(P("q").c_str(), false));
    EXPECT_FALSE(Exists(P("q.tab")));
    ASSERT_EQ(m_Reports.Count(), 1u);
    EXPECT_EQ(m_Reports.All()[0].sTitle, "TUtTable: can't save as text !");
    EXPECT_EQ(m_Reports.All()[0].sText,
              "Table 1 cell 1 holds a double quote; the text form cannot keep it (file: " + P("q.tab") +
                  ")\n");

    pTable->SetCell(1, ",");
    // A cell that is only a comma is refused as well.
    EXPECT_FALSE(table.Save(P("q").c_str(), false));
    EXPECT_NE(m_Reports.LastText().find("cell 1 is a lone comma"), std::string::npos);

    pTable->SetCell(1, "say \"hi\"");
    // The binary form stores the bytes with their length and keeps the quote.
    ASSERT_TRUE(table.Save(P("q").c_str(), true));
    TUtTable back;
    ASSERT_TRUE(back.Load(P("q").c_str()));
    EXPECT_EQ(Cell(back.FindTable(1), 1), "say \"hi\"");
}

TEST_F(UtTable, MalformedTextGivesItsMessageWithTheLine)
{
    // F, L and W shorten the file path and the two report titles used in the expected lines.
    const std::string F = P("t.tab");
    const std::string L = "TUtTable: Load Table error !";
    const std::string W = "TUtTable: Load Table warning !";
    struct Case
    {
        const char* pcText;
        std::vector<std::string> expected;
        int iTables; // read before the failure
    } cases[] = {
        {"Table: 1\nDimension: 1,2\nRawData: \"a\",\"b",
         {"TUtTable load error! / can't find the corresponding(2nd) reserved char - ' \" '. (Line:3)\n",
          W + " / Can't find second quote token!(tID=1,i=1). (file: " + F + ", Line:3)\n",
          L + " / TableID: 1 RawData load error !! (file: " + F + ", Line:3)\n"},
         0},
        {"Table: 1\nDimension: 1,2\nRawData: 1,a:b\n",
         {"TUtTable load error! / you must separate this token as two part - 'a:b'(location:see the next "
          "error "
          "message!) (Line:4)\n",
          W + " / Find colon at the tail of token!(tID=1,i=1). (file: " + F + ", Line:4)\n",
          L + " / TableID: 1 RawData load error !! (file: " + F + ", Line:4)\n"},
         0},
        {"Table: 1\nDimension: 1,2\nRawData: 1,\",\"\n",
         {"TUtTable load error! / sorry, reserved char - ' \" '. (Line:3) \n",
          W + " / Find comma token in quoted token!(tID=1,i=1). (file: " + F + ", Line:3)\n",
          L + " / TableID: 1 RawData load error !! (file: " + F + ", Line:3)\n"},
         0},
        {"Table: 1\nRawData: 1\n",
         {L + " / Unexpected token - RawData: when searching DIMENSION: after tableID:-1, (file: " + F +
              ", Line:2)\n",
          L + " / No token 'Dimension:'!! after table -1, (file: " + F + ", Line:2)\n"},
         0},
        {"Table: 1\nDimension:",
         {"TUtTable: Diamension without number ! / Diamension without number !\n"},
         0},
        {"Table: 1\nDimension: 0\nRawData: 1\n",
         {"TUtTable: Diamension with a invalid number ! / Diamension with a invalid number !\n"},
         0},
        {"Table: 1\nDimension: 2,3\nRawData: 1\n",
         {"TUtTable: Diamension format error ! / Diamension format error !\n"},
         0},
        {"Table: 1\nDimension: 2,2,0\nRawData: 1\n",
         {L + " / Dimension size 0 of table 1 below 1. (file: " + F + ", Line:3)\n"},
         0},
        {"Table: 1\nDimension: 3,2,100000,100000\nRawData: 1\n",
         {L + " / Table 1 has more than 4194304 cells. (file: " + F + ", Line:3)\n"},
         0},
        {"Table: 1\nDimension: 1,2\nRawData: 1,2,3\n",
         {L + " / Raw data size mismatch with dimension!(tID=1,i=2). (file: " + F + ", Line:3)\n",
          L + " / TableID: 1 RawData load error !! (file: " + F + ", Line:3)\n"},
         0},
        {"Table: 1\nDimension: 1,3\nRawData: 1,2\n",
         {L + " / Raw data size mismatch with dimension!(tID=1,i=2). (file: " + F + ", Line:4)\n",
          L + " / TableID: 1 RawData load error !! (file: " + F + ", Line:4)\n"},
         0},
        {"Table: 1\nDimension: 1,2\nRawData: 1 2\n",
         {L + " / Rawdata format error!(tID=1,i=1). (file: " + F + ", Line:4)\n",
          L + " / TableID: 1 RawData load error !! (file: " + F + ", Line:4)\n"},
         0},
        {"Table: 1\nDimension: 1,1\nRawData: 1 a:b\n",
         {"TUtTable load error! / you must separate this token as two part - 'a:b'(location:see the next "
          "error "
          "message!) (Line:4)\n",
          "TUtTable load error! / error location after tID=1,i=1. (file: " + F + ", Line:4)\n",
          L + " / TableID: 1 RawData load error !! (file: " + F + ", Line:4)\n"},
         0},
        {"Table: 1\nDimension: 1,1\nRawData: a\nTable: 1\nDimension: 1,1\nRawData: b\n",
         {L + " / TableID duplicated(tID=1) after table 1, (file: " + F + ", Line:5)\n"},
         1},
        {"Table: 1\nDimension: 1,1\nRawData: a\nTable:",
         {L + " / Table without tableID! after table 1, (file: " + F + ", Line:4)\n"},
         1},
        {"Table: 1\nDimension: 1,1\n",
         {L + " / No token 'RawData:'!! after table -1 (file: " + F + ", Line:3)\n"},
         0},
        {"Table: 1\nDimension: 1,1\nRawData:",
         {L + " / RawData without data ! (file: " + F + ", Line:3)\n",
          L + " / TableID: 1 RawData load error !! (file: " + F + ", Line:3)\n"},
         0},
        {"Table : 1\n",
         {L + " / Unexpected token - : when searching TABLE: after tableID:-1, (file: " + F + ", Line:1)\n"},
         0},
    };
    // Each case must fail with exactly its reports, in order, and the tables read before the error
    // stay held. Dimension 3,2,100000,100000 comes to 2 × 100000 × 100000 cells, far above
    // 4194304. Dimension 2,3 names two dimensions but gives only one size.
    for (const Case& c : cases)
    {
        TUtTable table;
        EXPECT_FALSE(LoadText(table, c.pcText)) << c.pcText;
        EXPECT_EQ(Texts(), c.expected) << c.pcText;
        EXPECT_EQ(table.GetTableCount(), c.iTables) << c.pcText;
        for (const FileReport& r : m_Reports.All())
            EXPECT_EQ(r.iMode, TUT_REPORT_MODE_SHOW);
    }
}

TEST_F(UtTable, QuirksOfTheTextForm)
{
    struct Case
    {
        const char* pcText;
        std::vector<std::string> cells;
    } cases[] = {
        // Data cut short by the next table after a comma: the rest stays empty.
        {"Table: 1\nDimension: 1,3\nRawData: a,\nTable: 2\nDimension: 1,1\nRawData: z", {"a", "", ""}},
        // A first comma makes cell 0 empty.
        {"Table: 1\nDimension: 1,3\nRawData: ,b,c", {"", "b", "c"}},
        // A quoted keyword is a cell, not a keyword.
        {"Table: 1\nDimension: 1,2\nRawData: \"Table:\",\"RawData:\"", {"Table:", "RawData:"}},
        // A token ending in a colon is fine; text before TABLE: is skipped.
        {"junk here\nTable: 1\nDimension: 1,1\nRawData: ab:", {"ab:"}},
        // A quote right after a GBK lead byte is that character's second byte.
        {"Table: 1\nDimension: 1,1\nRawData: \"\x81\"x\"", {"\x81\"x"}},
        // Tabs and carriage returns are skipped; a quoted cell spans lines.
        {"Table: 1\r\nDimension: 1,2\r\nRawData: \t\"two\nlines\",\r\n\"c\"\r\n", {"two\nlines", "c"}},
        // No data at all: every cell stays empty.
        {"Table: 1\nDimension: 1,2\nRawData:\nTable: 2\nDimension: 1,1\nRawData: z", {"", ""}},
    };
    for (const Case& c : cases)
    {
        TUtTable table;
        // Each quirk loads without error; only the first table's cells are compared.
        EXPECT_TRUE(LoadText(table, c.pcText)) << c.pcText << testing::PrintToString(Texts());
        ASSERT_GE(table.GetTableCount(), 1) << c.pcText;
        EXPECT_EQ(Cells(table.GetFirstTable()), c.cells) << c.pcText;
    }
    // A colon inside a token while TABLE: is searched ends the reading like the
    // end of the file: what was read counts.
    TUtTable table;
    EXPECT_TRUE(LoadText(table, "x:y\nTable: 1\nDimension: 1,1\nRawData: a\n"));
    // The colon in x:y stops the search before any table is read, yet Load answers true with one
    // report.
    EXPECT_EQ(table.GetTableCount(), 0);
    EXPECT_EQ(m_Reports.Count(), 1u);
}

TEST_F(UtTable, NamesResolveBinaryFirstInTheTableFolder)
{
    const std::string sText = "Table: 1\nDimension: 1,1\nRawData: text\n";
    // At first only the text file exists, so the bare name resolves to world.tab in the folder.
    Put(P("world.tab"), sText);
    TUtTable::SetTableDirectory(m_sDir.c_str());
    {
        TUtTable table;
        ASSERT_TRUE(table.Load("world"));
        EXPECT_EQ(table.GetFileName(), P("world.tab").c_str());
        EXPECT_EQ(Cell(table.GetFirstTable(), 0), "text");
        table.GetFirstTable()->SetCell(0, "binary");
        // Saved as binary beside the text file, which the next load by the same name must prefer.
        ASSERT_TRUE(table.Save("world", true));
    }
    TUtTable table;
    ASSERT_TRUE(table.Load("world"));
    EXPECT_EQ(table.GetFileName(), P("world.btb").c_str());
    EXPECT_EQ(Cell(table.GetFirstTable(), 0), "binary");

    // Data names may differ in letter case from the file on disk.
    TUtTable upper;
    EXPECT_TRUE(upper.Load("WORLD.TAB"));

    m_Reports.Clear();
    TUtTable other;
    // A .txt name is refused as a format error.
    EXPECT_FALSE(other.Load("world.txt"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TUtTable: file format error ! / Table file - " +
                                                 P("world.txt") + " load error !\n"}));
    m_Reports.Clear();
    // A missing name is reported with .tab appended.
    EXPECT_FALSE(other.Load("missing"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TUtTable: file not found! / Table file - " +
                                                 P("missing.tab") + " load error !\n"}));
    m_Reports.Clear();
    // A folder that does not exist makes the open fail, and the report carries the .btb path.
    EXPECT_FALSE(other.Save(P("no/such/folder/x").c_str(), true));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TUtTable: can't open file ! / Table file - " +
                                                 P("no/such/folder/x.btb") + " save error !\n"}));
}

TEST_F(UtTable, DamagedBinaryFilesFailBeforeAllocating)
{
    // One table with ID 3 and two dimensions, 1 and 2, followed by its two cells, a and b.
    const std::string sGood = Body().U32(1).U32(3).U32(2).U32(1).U32(2).Text("a").Text("b").s;
    // Cells made before the end, one with a buffer of its own.
    const std::string sLong(40, 'x'), sPast(5000, 'z');
    // Four cells are declared but only three follow, the last of them 5000 bytes long, so the
    // fourth runs past the end.
    const std::string sMade = Body().U32(1).U32(3).U32(1).U32(4).Text(sLong).Text("y").Text(sPast).s;
    // Each case names the damage, gives the body and gives a text the last report must contain.
    struct Case
    {
        const char* pcWhat;
        std::string sBody;
        const char* pcText;
    } cases[] = {
        {"table count", Body().U32(0x7FFFFFFF).s, "table count 2147483647 does not fit"},
        {"dimension count", Body().U32(1).U32(3).U32(0xFFFFFFF0).U32(1).U32(1).s, "bad dimension count"},
        {"no dimensions", Body().U32(1).U32(3).U32(0).U32(0).s, "bad dimension count"},
        {"cells", Body().U32(1).U32(3).U32(2).U32(0x10000).U32(0x10000).s, "declares too many cells"},
        {"negative size", Body().U32(1).U32(3).U32(2).U32(0xFFFFFFFF).U32(0xFFFFFFFF).s,
         "declares too many cells"},
        {"negative and zero", Body().U32(1).U32(3).U32(2).U32(0xFFE0F504).U32(0).U32(0).s,
         "declares too many cells"},
        {"cell length", Body().U32(1).U32(3).U32(2).U32(1).U32(1).U32(0xFFFFFF00).s, "runs past the end"},
        {"truncated", sGood.substr(0, sGood.size() - 1), "runs past the end"},
        // The cells made go with the table.
        {"truncated after cells", sMade, "cell 3 of table 3 runs past the end"},
        {"empty body", "", "table count 0 does not fit"},
    };
    for (const Case& c : cases)
    {
        // File wraps the body; an empty body is instead written as an empty file, so even the two
        // sizes are missing.
        Put(P("bad.btb"), Body{c.sBody}.File());
        if (c.sBody.empty())
            Put(P("bad.btb"), "");
        m_Reports.Clear();
        TUtTable table;
        EXPECT_FALSE(table.Load(P("bad.btb").c_str())) << c.pcWhat;
        // No table survives a damaged file, not even one whose cells were made before the damage
        // was found.
        EXPECT_EQ(table.GetTableCount(), 0) << c.pcWhat;
        ASSERT_GE(m_Reports.Count(), 1u) << c.pcWhat;
        EXPECT_NE(m_Reports.LastText().find(c.pcText), std::string::npos)
            << c.pcWhat << ": " << m_Reports.LastText();
    }
    // Not a compressed body at all.
    Put(P("bad.btb"), "Table: 1\n");
    TUtTable table;
    EXPECT_FALSE(table.Load(P("bad.btb").c_str()));

    // The good body reads, ids are not checked for duplicates in this form.
    Put(P("good.btb"), Body{Body().U32(2).s + sGood.substr(4) + sGood.substr(4)}.File());
    EXPECT_TRUE(table.Load(P("good.btb").c_str()));
    EXPECT_EQ(table.GetTableCount(), 2);
    EXPECT_EQ(Cells(table.GetFirstTable()), (std::vector<std::string>{"a", "b"}));
}

// The cells of a .btb body, byte for byte: lengths on both sides of the text
// a string holds inside itself and of 4096, texts cut at a zero byte, GBK and
// high bytes, in a table of many rows.
TEST_F(UtTable, BinaryCellsLoadByteForByte)
{
    // A zero byte ends what a cell holds: ab, zero, cd reads back as ab.
    const std::string sZero(1, '\0');
    // What is stored and what the cell holds.
    std::vector<std::pair<std::string, std::string>> cells = {
        {"", ""},
        {"a", "a"},
        {std::string(15, 'f'), std::string(15, 'f')},
        {std::string(16, 's'), std::string(16, 's')},
        {std::string(17, 'e'), std::string(17, 'e')},
        {std::string(4095, 'p'), std::string(4095, 'p')},
        {std::string(4096, 'q'), std::string(4096, 'q')},
        {"ab" + sZero + "cd", "ab"},
        {sZero + "abc", ""},
        {std::string(14, 'z') + sZero, std::string(14, 'z')},
        {std::string(20, 'l') + sZero + "tail", std::string(20, 'l')},
        {"长剑,铁制", "长剑,铁制"},
        {"\xff\x80\x81", "\xff\x80\x81"},
    };
    // Filled with numbered cells up to 150, the 50 × 3 the body declares.
    while (cells.size() < 150)
        cells.emplace_back(std::to_string(cells.size()), std::to_string(cells.size()));
    Body body;
    // One table with ID 9 and two dimensions, 50 and 3.
    body.U32(1).U32(9).U32(2).U32(50).U32(3);
    for (const auto& c : cells)
        body.Text(c.first);
    Put(P("cells.btb"), body.File());

    TUtTable table;
    ASSERT_TRUE(table.Load(P("cells.btb").c_str()));
    ASSERT_EQ(table.GetTableCount(), 1);
    TUtTableListData* pTable = table.FindTable(9);
    ASSERT_NE(pTable, nullptr);
    EXPECT_EQ(pTable->GetDimSize(0), 50);
    EXPECT_EQ(pTable->GetDimSize(1), 3);
    ASSERT_EQ(pTable->GetCellCount(), int(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const TUtString* pCell = pTable->GetCell(int(i));
        EXPECT_EQ(std::string(pCell->GetBuffer(), size_t(pCell->GetLength())), cells[i].second) << i;
        // Each cell's buffer holds a zero right after its length.
        EXPECT_EQ(pCell->GetBuffer()[pCell->GetLength()], '\0') << i;
    }
    // Cells stay strings of their own: changing one leaves the next alone.
    *pTable->GetCell(1) += "bc";
    EXPECT_STREQ(pTable->GetCell(1)->GetBuffer(), "abc");
    EXPECT_EQ(Cell(pTable, 2), std::string(15, 'f'));
}

TEST_F(UtTable, DimensionLimitsOfATableInMemory)
{
    TUtTableListData table;
    EXPECT_EQ(table.GetCellCount(), 0);
    EXPECT_EQ(table.GetDimSize(0), 0);
    // 2048 × 2048 × 2 makes 8,388,608 cells, which is refused.
    const int32_t aiTooMany[] = {1 << 11, 1 << 11, 2};
    EXPECT_FALSE(table.SetDimensions(aiTooMany, 3));
    const int32_t aiNegative[] = {2, -1};
    // A negative size is refused.
    EXPECT_FALSE(table.SetDimensions(aiNegative, 2));
    const int32_t aiLargeThenZero[] = {1 << 24, 0};
    // A zero size makes the product zero, so even 16,777,216 in the other dimension is accepted.
    EXPECT_TRUE(table.SetDimensions(aiLargeThenZero, 2));
    const int32_t aiEmpty[] = {0, 5};
    EXPECT_TRUE(table.SetDimensions(aiEmpty, 2));
    EXPECT_EQ(table.GetCellCount(), 0);
    EXPECT_EQ(table.GetCell(0), nullptr);
    const int32_t aiBlocks[] = {65};
    EXPECT_TRUE(table.SetDimensions(aiBlocks, 1));
    table.SetCell(64, "last");
    // Index 65 lies past the 65 cells, 0 to 64, so setting it changes nothing.
    table.SetCell(65, "ignored");
    EXPECT_STREQ(table.GetCell(64)->GetBuffer(), "last");
}

TEST_F(UtTable, TextSaveRefusesACellEndingInALeadByte)
{
    TUtTable table;
    TUtTableListData* pTable = new TUtTableListData;
    pTable->SetTableID(1);
    const int32_t aiSizes[] = {1, 2};
    pTable->SetDimensions(aiSizes, 2);
    pTable->SetCell(0, "\xd6\xd0");
    pTable->SetCell(1, "a\xd6");
    table.AddTable(pTable);
    // As the message says, the second cell ends inside a double-byte character, so the text form
    // refuses it; the first cell, a whole character, passes.
    EXPECT_FALSE(table.Save(P("lead").c_str(), false));
    EXPECT_NE(m_Reports.LastText().find("cell 1 ends inside a double-byte character"), std::string::npos);
    pTable->SetCell(1, "");
    EXPECT_TRUE(table.Save(P("lead").c_str(), false));
    TUtTable back;
    ASSERT_TRUE(back.Load(P("lead.tab").c_str()));
    EXPECT_EQ(Cells(back.GetFirstTable()), (std::vector<std::string>{"\xd6\xd0", ""}));

    // A table without cells cannot be written as text either.
    const int32_t aiNone[] = {0, 2};
    // Zero rows leave no cells, and the text form refuses a table that has none.
    pTable->SetDimensions(aiNone, 2);
    EXPECT_FALSE(table.Save(P("lead").c_str(), false));
    EXPECT_NE(m_Reports.LastText().find("has no cells"), std::string::npos);
}

// A text file declares far more cells than it holds: tables come from the
// update server, so what a file makes the reader allocate must follow its
// size. A one-table file of 43 bytes and forty such tables in 1.7 KB each
// declare 4,194,304 cells: both are refused before any cell is made.
TEST_F(UtTable, TextDeclaringMoreCellsThanItsSizeAllowsIsRefused)
{
    // Both files declare 4194304 cells for table 1; each is refused with a single report and no
    // table kept.
    for (const char* pcFixture : {"table_one_declares_4m.tab", "table_forty_declare_4m.tab"})
    {
        const std::string sPath = std::string(DV_TEST_DATA_DIR) + "/" + pcFixture;
        TUtTable table;
        m_Reports.Clear();
        EXPECT_FALSE(table.Load(sPath.c_str())) << pcFixture;
        EXPECT_EQ(table.GetTableCount(), 0) << pcFixture;
        ASSERT_EQ(m_Reports.Count(), 1u) << testing::PrintToString(Texts());
        EXPECT_NE(
            m_Reports.LastText().find("Table 1 declares 4194304 cells, more than its file's size allows"),
            std::string::npos)
            << m_Reports.LastText();
    }

    // Trailing cells left out still read as empty within the budget, which is
    // shared by the tables of a file: the second table passes what is left.
    const int iFree = TUtTable::TEXT_FREE_CELLS;
    const std::string sFirst = "Table: 1\nDimension: 1," + std::to_string(iFree) + "\nRawData: x,\n";
    const std::string sSecond = "Table: 2\nDimension: 2,40,40\nRawData: y\n";
    TUtTable table;
    ASSERT_TRUE(LoadText(table, sFirst + "Table: 2\nDimension: 1,4\nRawData: y,\n"))
        << testing::PrintToString(Texts());
    ASSERT_EQ(table.GetTableCount(), 2);
    TUtTableListData* pFirst = table.FindTable(1);
    ASSERT_EQ(pFirst->GetCellCount(), iFree);
    EXPECT_EQ(Cell(pFirst, 0), "x");
    EXPECT_EQ(Cell(pFirst, iFree - 1), "");

    TUtTable refused;
    const int64_t iFileBytes = int64_t(sFirst.size() + sSecond.size());
    // A 40 × 40 second table declares 1600 cells, more than the bytes of the file add to the
    // budget, so it is refused while the first table stays.
    EXPECT_FALSE(LoadText(refused, sFirst + sSecond));
    EXPECT_LT(TUtTable::TEXT_CELLS_PER_BYTE * iFileBytes, 1600) << "the second table passes the budget";
    EXPECT_EQ(refused.GetTableCount(), 1);
    ASSERT_EQ(m_Reports.Count(), 1u);
    EXPECT_NE(m_Reports.LastText().find("Table 2 declares 1600 cells"), std::string::npos);
    int64_t iHeld = 0;
    for (TUtTableListData* p = refused.GetFirstTable(); p; p = refused.GetNextTable())
        iHeld += p->GetCellCount();
    // The cells held never exceed the free cells plus TEXT_CELLS_PER_BYTE for each byte of the
    // file.
    EXPECT_LE(iHeld, iFree + TUtTable::TEXT_CELLS_PER_BYTE * iFileBytes);
}
