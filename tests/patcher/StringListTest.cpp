/*
 * Pins the two file forms of TUtStringList, the line and path handling of TUtTextReader, and
 * TUtSysInfo's fixed values and reports. The binary form starts with the tag BSD and a zero byte,
 * then a four-byte count, then for each string a four-byte length and its bytes; the files without
 * that tag tested here load as text lines. Load appends to what the list already holds. The tests
 * also show it returning true for missing or damaged files and keeping the strings read before the
 * damage.
 */
#include "Utility/TUtStringList.h"
#include "Utility/TUtSysInfo.h"
#include "Utility/TUtTextReader.h"

#include "FileBytes.h"
#include "PatcherTestSupport.h"
#include "testkit/FileReports.h"

#include <string>
#include <vector>

namespace
{
// Copies each string by its stored length, so an empty string comes back as one.
std::vector<std::string> Texts(const TUtStringList& list)
{
    std::vector<std::string> v;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        v.emplace_back(list.Get(i).GetBuffer(), static_cast<size_t>(list.Get(i).GetLength()));
    return v;
}

typedef std::vector<std::string> Lines;
} // namespace

class PatcherStringList : public PatcherDir
{
};

TEST_F(PatcherStringList, BinaryFormHasItsGoldenBytesAndLoadsBack)
{
    TUtStringList list;
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add(TUtString("bc")), 1);
    // A null text is refused with -1 and is not counted.
    EXPECT_EQ(list.Add(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.Save("list.bin", true));
    // Tag, count 2, then lengths 1 and 2, each number low byte first in four bytes: 4 + 4 + (4 +
    // 1) + (4 + 2) = 19 bytes.
    const std::string golden("BSD\0\2\0\0\0\1\0\0\0a\2\0\0\0bc", 19);
    EXPECT_EQ(Get("list.bin"), golden);

    // Load appends.
    TUtStringList back;
    back.Add("first");
    EXPECT_TRUE(back.Load("list.bin"));
    EXPECT_EQ(Texts(back), (Lines{"first", "a", "bc"}));
}

TEST_F(PatcherStringList, TextFormKeepsEmptyLinesButNoneAfterTheLastLineFeed)
{
    struct Case
    {
        std::string sBytes;
        Lines expected;
    };
    // A final line feed ends the last line without adding an empty one; a lone line feed is one
    // empty line, and an empty file gives none.
    const Case aCases[] = {
        {"x\n\ny", {"x", "", "y"}},
        {"x\n\ny\n", {"x", "", "y"}},
        {"\n", {""}},
        {"", {}},
        // Three letters of the tag and no zero byte: text.
        {"BSDx", {"BSDx"}},
        {"BSD", {"BSD"}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.sBytes);
        Put("list.txt", c.sBytes);
        TUtStringList list;
        EXPECT_TRUE(list.Load("list.txt"));
        EXPECT_EQ(Texts(list), c.expected);
    }

    TUtStringList list;
    list.Add("one");
    list.Add("");
    list.Add("three");
    EXPECT_TRUE(list.Save("saved.txt", false));
    // The text form ends every line, the last one included, with a line feed, which Load then
    // drops again.
    EXPECT_EQ(Get("saved.txt"), "one\n\nthree\n");
    TUtStringList back;
    back.Load("saved.txt");
    EXPECT_EQ(Texts(back), (Lines{"one", "", "three"}));
}

TEST_F(PatcherStringList, CountsAndLengthsBeyondTheFileStopTheLoad)
{
    const std::string tag("BSD\0", 4);
    struct Case
    {
        const char* pcWhat;
        std::string sBytes;
        Lines expected;
    };
    // Reading stops at the first count or length the remaining bytes cannot meet and keeps the
    // strings read so far; a count read as negative reads nothing, though a string follows.
    const Case aCases[] = {
        {"count larger than the texts", tag + U32(1000000000) + U32(1) + "a" + U32(0), {"a", ""}},
        {"length beyond the end", tag + U32(3) + U32(1) + "a" + U32(0xFFFFFFF0) + "bc", {"a"}},
        {"length cut short", tag + U32(2) + U32(2) + "ab" + U32(5) + "abc", {"ab"}},
        {"no count", tag, {}},
        {"negative count", tag + U32(0xFFFFFFFF) + U32(1) + "a", {}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        Put("list.bin", c.sBytes);
        TUtStringList list;
        // Damage is not a failure: Load still returns true.
        EXPECT_TRUE(list.Load("list.bin"));
        EXPECT_EQ(Texts(list), c.expected);
    }

    // A missing file loads nothing and still succeeds; one that cannot be
    // written still saves "successfully".
    FileReports reports;
    TUtStringList list;
    EXPECT_TRUE(list.Load("missing.bin"));
    EXPECT_EQ(list.GetCount(), 0);
}

class PatcherTextReader : public PatcherDir
{
};

TEST_F(PatcherTextReader, CrLfEndsGiveNoEmptyLinesAndEndIsMinusOne)
{
    Put("a.txt", "ab\r\ncd");
    TUtTextReader reader;
    // Before Open there is nothing to read, so ReadLine gives -1.
    EXPECT_EQ(reader.ReadLine(), -1);
    ASSERT_TRUE(reader.Open("a.txt"));
    // ReadLine returns the line's length without the CR LF, and GetLine gives its text.
    EXPECT_EQ(reader.ReadLine(), 2);
    EXPECT_STREQ(reader.GetLine(), "ab");
    EXPECT_EQ(reader.ReadLine(), 2);
    EXPECT_STREQ(reader.GetLine(), "cd");
    // Past the end, ReadLine keeps giving -1 on every further call.
    EXPECT_EQ(reader.ReadLine(), -1);
    EXPECT_EQ(reader.ReadLine(), -1);

    // A line longer than any buffer, a trailing CR LF, and an empty line made
    // by two line feeds (the first is the line's end, the second passed over).
    const std::string sLong(100000, 'q');
    Put("b.txt", sLong + "\n\n\nz\r\n");
    ASSERT_TRUE(reader.Open("b.txt"));
    // The whole 100000-character line comes back as a single line.
    EXPECT_EQ(reader.ReadLine(), 100000);
    EXPECT_EQ(reader.GetLine(), sLong);
    EXPECT_EQ(reader.ReadLine(), 0);
    EXPECT_EQ(reader.ReadLine(), 1);
    EXPECT_EQ(reader.ReadLine(), -1);
    EXPECT_FALSE(reader.Open("missing.txt"));
}

TEST(PatcherTextReaderPath, SplitsAtTheLastSeparatorAndTheFirstDotBehindIt)
{
    struct Case
    {
        std::string sPath, sDir, sName, sExt;
    };
    const Case aCases[] = {
        {"a.tar.gz", "", "a", "tar.gz"},
        {"dir/sub\\x.y", "dir/sub\\", "x", "y"},
        {"d.o.t/name", "d.o.t/", "name", ""},
        {"/", "/", "", ""},
        {std::string(300, 'p') + "/" + std::string(200, 'n') + ".e", std::string(300, 'p') + "/",
         std::string(200, 'n'), "e"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.sPath);
        TUtTextReader reader;
        // Open's result is not checked; only the stored path is split.
        reader.Open(c.sPath.c_str());
        EXPECT_EQ(reader.GetPath(), c.sPath);
        std::string sDir = "?", sName = "?", sExt = "?";
        reader.SplitPath(&sDir, &sName, &sExt);
        EXPECT_EQ(sDir, c.sDir);
        EXPECT_EQ(sName, c.sName);
        EXPECT_EQ(sExt, c.sExt);
        // Null outputs are accepted.
        reader.SplitPath(nullptr, nullptr, nullptr);
    }
}

TEST(PatcherSysInfo, StandInsSayTheyAreNotImplementedAndGiveFixedValues)
{
    // Each of these calls, UpdateCPUUsage included, writes one report with an empty title; the
    // average and the update report under GetCPUUsage's text.
    FileReports reports;
    EXPECT_EQ(TUtSysInfo::GetCPUUsage(), 1.0);
    EXPECT_EQ(TUtSysInfo::GetCPUUsageAverage(), 500.0);
    EXPECT_EQ(TUtSysInfo::GetFreeMem(), 40000u);
    EXPECT_EQ(TUtSysInfo::GetFreeSwap(), 40000u);
    TUtSysInfo::UpdateCPUUsage();
    ASSERT_EQ(reports.Count(), 5u);
    EXPECT_EQ(reports.All()[0].sText, "TUtSysInfo::GetCPUUsage(), not implemented on WIN32");
    EXPECT_EQ(reports.All()[1].sText, "TUtSysInfo::GetCPUUsage(), not implemented on WIN32");
    EXPECT_EQ(reports.All()[2].sText, "TUtSysInfo::GetFreeMem(), not implemented on WIN32");
    EXPECT_EQ(reports.All()[3].sText, "TUtSysInfo::GetFreeSwap(), not implemented on WIN32");
    EXPECT_EQ(reports.All()[4].sText, "TUtSysInfo::GetCPUUsage(), not implemented on WIN32");
    EXPECT_EQ(reports.All()[0].sTitle, "");
}
