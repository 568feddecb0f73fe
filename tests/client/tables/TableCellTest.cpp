// The game tables' cell readers: one case table over every reader, then the
// time zones and the cells too long to read.
#include "TableTestSupport.h"

#include "tables/TableCell.h"

#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Nx;
using ClientTest::TimeZone;

namespace
{
std::string Dotted(uint32_t u)
{
    char ac[32];
    std::snprintf(ac, sizeof ac, "%u.%u.%u.%u", u >> 24, (u >> 16) & 255, (u >> 8) & 255, u & 255);
    return ac;
}

const uint32_t kUnread = 0x07070707; // 7.7.7.7

// The reader named by the case, on the cell, its outputs as text. Outputs
// start from presets that no case reads, so "unchanged" shows.
std::string Read(const std::string& sReader, const std::string& sCell)
{
    // The cell is built from the case's text, which may hold a NUL or be empty.
    const TUtString cell(sCell);
    std::string s;
    if (sReader == "bool")
    {
        // The flag is read into both presets. If they still differ, nothing was written and the
        // result is "-"; "TRUE", for example, leaves false and true as they were.
        bool bFromFalse = false, bFromTrue = true;
        Table_ReadBool(&cell, &bFromFalse);
        Table_ReadBool(&cell, &bFromTrue);
        return bFromFalse != bFromTrue ? "-" : bFromFalse ? "1" : "0";
    }
    if (sReader == "pair")
    {
        int32_t a = 111, b = 222;
        Table_ReadIntPair(cell, &a, &b);
        return std::to_string(a) + "," + std::to_string(b);
    }
    // The character after "split" is the separator, e.g. "split;" splits on ';'.
    if (sReader.compare(0, 5, "split") == 0)
    {
        TableStringList pieces;
        Table_Split(cell, &pieces, sReader[5]);
        for (const TUtString& p : pieces)
            s += "[" + std::string(p.GetBuffer()) + "]";
        return s;
    }
    if (sReader == "list")
    {
        TableIntList values;
        Table_ReadIntList(cell, &values);
        for (int32_t i : values)
            s += (s.empty() ? "" : ",") + std::to_string(i);
        return s;
    }
    if (sReader == "addr")
    {
        uint32_t uFrom = kUnread, uTo = kUnread;
        const int iRead = Table_ReadAddressPair(cell, &uFrom, &uTo);
        return Dotted(uFrom) + ":" + Dotted(uTo) + " " + std::to_string(iRead);
    }
    if (sReader == "ranges")
    {
        TableAddressRanges ranges;
        Table_ReadAddressRanges(cell, &ranges);
        for (const auto& r : ranges)
            s += (s.empty() ? "" : ",") + Dotted(r.first) + "-" + Dotted(r.second);
        return s;
    }
    if (sReader == "time")
    {
        // The preset 5 shows through when the read fails, as "false 5".
        int64_t t = 5;
        const bool b = Table_ReadTime(cell, &t);
        return b ? std::to_string(t) : "false " + std::to_string(t);
    }
    if (sReader == "window")
    {
        int64_t b = 5, e = 6;
        // Bits as for address pairs: "x,2009-08-01 22:00" reads only the end and gives 2.
        const int iRead = Table_ReadTimeWindow(cell, &b, &e);
        return std::to_string(b) + "," + std::to_string(e) + " " + std::to_string(iRead);
    }
    if (sReader == "windows")
    {
        TableTimeWindows windows;
        Table_ReadTimeWindows(cell, &windows);
        for (const auto& w : windows)
            s += (s.empty() ? "" : ";") + std::to_string(w.first) + "-" + std::to_string(w.second);
        return s;
    }
    // An unknown reader name yields text that no expected value matches.
    return "no reader " + sReader;
}

struct CellCase
{
    const char* pcReader;
    std::string sCell;
    // Compared as text with what Read gives for the cell.
    const char* pcExpected;
};

// Times in UTC: 2009-08-01 20:00 is 1249156800.
const std::vector<CellCase> kCases = {
    // Flags: exact words only.
    {"bool", "1", "1"},
    {"bool", "true", "1"},
    {"bool", "0", "0"},
    {"bool", "false", "0"},
    {"bool", "TRUE", "-"},
    {"bool", "2", "-"},
    {"bool", "", "-"},
    {"bool", " 1", "-"},
    {"bool", "yes", "-"},
    // Pairs: any run of non-digits between; the second never negative.
    {"pair", "5", "5,222"},
    {"pair", "5,7", "5,7"},
    {"pair", "5 - 7", "5,7"},
    {"pair", "-3,-4", "-3,4"},
    {"pair", "5,", "5,222"},
    {"pair", " +8x", "8,222"},
    {"pair", "abc", "111,222"},
    {"pair", "", "111,222"},
    {"pair", "99999999999,99999999999", "2147483647,2147483647"},
    {"pair", "-99999999999", "-2147483648,222"},
    // Splitting: first piece even when empty; two separators or a line feed end it.
    {"split;", "a;b;", "[a][b]"},
    {"split;", ";x", "[]"},
    {"split;", "a;;b", "[a]"},
    {"split;", "abc", "[abc]"},
    {"split;", "", ""},
    {"split;", " a ; b", "[ a ][ b]"},
    {"split,", "a,b\nc,d", "[a][b]"},
    {"split:", "x:y:z", "[x][y][z]"},
    {"split.", "1.2", "[1][2]"},
    {"split-", "2009-08-01", "[2009][08][01]"},
    {"split|", "ab|cd|ef", "[ab][cd][ef]"},
    {"split|", "ab cd", "[ab][cd]"},
    {"split|", "|ab", "[]"},
    {"split|", "\xd6\xd0|ab", "[]"},
    // Integer lists: every number; only the first may be negative.
    {"list", "3;5;8", "3,5,8"},
    {"list", "1,-2", "1,2"},
    {"list", "x", "0"},
    {"list", "7", "7"},
    {"list", "", ""},
    {"list", "-4;x", "-4"},
    {"list", "3;x;4", "3,4"},
    {"list", "5\n6", "5,6"},
    {"list", "1;99999999999", "1,2147483647"},
    // Address pairs.
    {"addr", "10.0.0.1:10.0.0.9", "10.0.0.1:10.0.0.9 3"},
    {"addr", "10.0.0.1", "10.0.0.1:7.7.7.7 1"},
    {"addr", "0.0.0.1:  5.6.7.8 9", "0.0.0.1:5.6.7.8 3"},
    {"addr", "1.2.3", "7.7.7.7:7.7.7.7 0"},
    {"addr", "1.2.3.-4:5.6.7.8", "7.7.7.7:7.7.7.7 0"},
    {"addr", "1.2.3.4:5.6", "1.2.3.4:7.7.7.7 1"},
    {"addr", ":1.2.3.4", "7.7.7.7:7.7.7.7 0"},
    {"addr", "255.255.255.255:0.0.0.0", "255.255.255.255:0.0.0.0 3"},
    // A number above 255 is shifted in unchanged: 0x0102_0300 | 300.
    {"addr", "1.2.3.300", "1.2.3.44:7.7.7.7 1"},
    // Parts of 19 characters read; of 20 they do not.
    {"addr", "0001.0002.0003.0004:1.1.1.1", "1.2.3.4:1.1.1.1 3"},
    {"addr", "00001.0002.0003.0004:1.1.1.1", "7.7.7.7:7.7.7.7 0"},
    {"addr", "1.1.1.1:00001.0002.0003.0004", "1.1.1.1:7.7.7.7 1"},
    // Address ranges.
    {"ranges", "10.0.0.1:10.0.0.9,192.168.1.5", "10.0.0.1-10.0.0.9,192.168.1.5-192.168.1.5"},
    {"ranges", "1.2.3", ""},
    {"ranges", "1", ""},
    {"ranges", "1.1.1.1,x,2.2.2.2", "1.1.1.1-1.1.1.1"},
    {"ranges", "5.5.5.5:6.6.6.6,5.5.5.5:7.7.7.7", "5.5.5.5-7.7.7.7"},
    // All bits set is an address like any other, as a start and as an end.
    {"ranges", "255.255.255.255,1.2.3.4:255.255.255.255",
     "1.2.3.4-255.255.255.255,255.255.255.255-255.255.255.255"},
    // Times (in UTC here).
    {"time", "2009-08-01 20:30", "1249158600"},
    {"time", "2009/8/1 20:30", "1249158600"},
    {"time", "09-08-01 20:30", "1249158600"},
    {"time", "2009-08-01T20:30", "1249158600"},
    {"time", "2009-13-01 00:00", "1262304000"},
    {"time", "1970-01-01 00:00", "0"},
    {"time", "1969-12-31 23:59", "-60"},
    {"time", "2009-08-01 20", "false 5"},
    {"time", "2009-08-01 20:-1", "false 5"},
    {"time", "", "false 5"},
    {"time", "2147483647-2147483647-1 0:0", "false 5"},
    // Windows.
    {"window", "2009-08-01 20:00,2009-08-01 22:00", "1249156800,1249164000 3"},
    {"window", "2009-08-01 20:00", "1249156800,6 1"},
    {"window", "x,2009-08-01 22:00", "5,1249164000 2"},
    {"window", "", "5,6 0"},
    {"window", "2009-08-01 20:00" + std::string(111, ' ') + ",2009-08-01 22:00", "1249156800,1249164000 3"},
    {"window", "2009-08-01 20:00" + std::string(112, ' ') + ",2009-08-01 22:00", "5,1249164000 2"},
    {"window", "2009-08-01 20:00,2009-08-01 22:00" + std::string(111, ' '), "1249156800,1249164000 3"},
    {"window", "2009-08-01 20:00,2009-08-01 22:00" + std::string(112, ' '), "1249156800,6 1"},
    {"windows", "2009-08-01 20:00,2009-08-01 22:00;2009-08-02 20:00,2009-08-02 22:00",
     "1249156800-1249164000;1249243200-1249250400"},
    {"windows", "2009-08-01 20:00", "1249156800-0"},
    {"windows", "x;2009-08-01 20:00", ""},
    {"windows", "2009-08-01 20:00;x;2009-08-02 20:00", "1249156800-0"},
    {"windows", "2", ""},
    // A window at the very start of 1970 is a window like any other.
    {"windows", "1970-01-01 00:00,1970-01-01 01:00;2009-08-01 20:00", "0-3600;1249156800-0"},
};

class TableCellTest : public testing::Test
{
protected:
    // Sets the zone to UTC for each test, which every time number in kCases assumes.
    TimeZone m_Zone{"UTC0"};
};
} // namespace

TEST_F(TableCellTest, EveryReaderOnItsCases)
{
    // Out-of-range fields roll over rather than fail: month 13 of 2009 reads as 1262304000, the
    // first of January 2010. A window part reads up to 127 characters: 16 plus 111 spaces still
    // reads, while one more space drops that part.
    for (const CellCase& c : kCases)
        EXPECT_EQ(Read(c.pcReader, c.sCell), c.pcExpected) << c.pcReader << " of \"" << c.sCell << "\"";
}

TEST_F(TableCellTest, NullFlagCellChangesNothing)
{
    bool b = true;
    // A null cell leaves the output as it was.
    Table_ReadBool(nullptr, &b);
    EXPECT_TRUE(b);
}

TEST_F(TableCellTest, ListsAppendToWhatTheyHold)
{
    TableIntList values = {9};
    // Read values are appended after the 9 already in the list.
    Table_ReadIntList("1;2", &values);
    EXPECT_EQ(values, (TableIntList{9, 1, 2}));
    TableAddressRanges ranges = {{1, 2}};
    // The held range {1, 2} stays first, and a single address reads as a range from itself to
    // itself.
    Table_ReadAddressRanges("0.0.0.1:0.0.0.5,0.0.0.9", &ranges);
    EXPECT_EQ(ranges, (TableAddressRanges{{1, 5}, {9, 9}}));
}

TEST_F(TableCellTest, CellsEndAtTheirFirstNul)
{
    TableIntList values;
    // The six-byte text holds a NUL after "4;5", so reading stops there and 6 is never read.
    Table_ReadIntList(TUtString(std::string("4;5\0;6", 6)), &values);
    EXPECT_EQ(values, (TableIntList{4, 5}));
}

// A list, range or window cell of 1024 characters or more is ignored with a
// warning naming the table file; 1023 still read.
TEST_F(TableCellTest, LongListCellsAreIgnoredWithAWarning)
{
    // "12;" repeated 340 times fills 1020 characters, and padding with '9' brings the cell to 1023
    // characters ending in "999", i.e. 341 values or pieces.
    std::string sLong;
    while (sLong.size() < 1020)
        sLong += "12;";
    sLong.resize(1023, '9');
    FileReports reports;
    // Sets the file name that the warnings below must carry.
    TableCellSource source("table/matchlist.tab");

    TableIntList values;
    Table_ReadIntList(sLong, &values);
    EXPECT_EQ(values.size(), 341u);
    TableStringList pieces;
    Table_Split(sLong, &pieces, ';');
    EXPECT_EQ(pieces.size(), 341u);
    // A cell of 1023 characters is still read, with no report.
    EXPECT_EQ(reports.Count(), 0u);

    // One more separator makes 1024 characters, the first length that is ignored.
    const std::string sTooLong = sLong + ";";
    values.clear();
    pieces.clear();
    Table_ReadIntList(sTooLong, &values);
    Table_Split(sTooLong, &pieces, ';');
    TableAddressRanges ranges;
    Table_ReadAddressRanges("1.2.3.4," + std::string(1016, ' '), &ranges);
    TableTimeWindows windows;
    // The 17-character window and 1007 spaces also make 1024.
    Table_ReadTimeWindows("2009-08-01 20:00;" + std::string(1007, ' '), &windows);
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(pieces.empty());
    EXPECT_TRUE(ranges.empty());
    EXPECT_TRUE(windows.empty());
    // One warning per reader that met a 1024-character cell, four in all.
    ASSERT_EQ(reports.Count(), 4u);
    for (const FileReport& r : reports.All())
    {
        EXPECT_EQ(r.iKind, TUT_REPORT_KIND_WARNING);
        EXPECT_NE(r.sText.find("table/matchlist.tab"), std::string::npos) << r.sText;
        EXPECT_NE(r.sText.find("1024"), std::string::npos) << r.sText;
    }
}

TEST(TableCellZones, LocalTimeFollowsTheZone)
{
    // POSIX "CST-8" is eight hours ahead of UTC, so 20:30 local is 12:30 UTC: 1249158600 - 28800 =
    // 1249129800.
    TimeZone zone("CST-8");
    for (const char* pc : {"2009-08-01 20:30", "2009/8/1 20:30", "09-08-01 20:30"})
    {
        int64_t t = 0;
        EXPECT_TRUE(Table_ReadTime(pc, &t)) << pc;
        EXPECT_EQ(t, 1249129800) << pc;
    }
    int64_t t = 5;
    // A time without minutes fails and leaves t at 5.
    EXPECT_FALSE(Table_ReadTime("2009-08-01 20", &t));
    EXPECT_EQ(t, 5);

    // The library decides on daylight saving time: summer and winter both right.
    zone.Set("CET-1CEST,M3.5.0,M10.5.0/3");
    // In August the zone is on summer time, two hours ahead: 1249158600 - 7200 = 1249151400.
    EXPECT_TRUE(Table_ReadTime("2009-08-01 20:30", &t));
    EXPECT_EQ(t, 1249151400);
    EXPECT_TRUE(Table_ReadTime("2009-01-01 20:30", &t));
    // In January it is one hour ahead, so 20:30 local is 19:30 UTC: 1230768000 + 70200 =
    // 1230838200.
    EXPECT_EQ(t, 1230838200);
}
