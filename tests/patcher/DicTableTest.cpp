#include "Utility/TUtDicTable.h"

#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A conversion file whose array covers codes 0x0000..n-1, two bytes per code:
// code c maps to the bytes (c mod 256, 0x41).
std::string ConversionFile(int iCodes, int iExtraCell = -1)
{
    std::string s =
        "Table: 0\nDimension: 1," + std::to_string(2 * iCodes + (iExtraCell >= 0 ? 1 : 0)) + "\nRawData: ";
    for (int c = 0; c < iCodes; ++c)
        s += std::to_string(c % 256) + ",65,";
    if (iExtraCell >= 0)
        s += std::to_string(iExtraCell) + ",";
    s.back() = '\n';
    return s;
}

std::string Converted(const TUtDicTable& kTable, const std::string& sSource, const std::string& sBefore = "",
                      bool bAppend = false)
{
    TUtString sTarget(sBefore.c_str());
    EXPECT_TRUE(kTable.Convert(sSource.c_str(), sTarget, bAppend));
    return sTarget.GetBuffer();
}
} // namespace

TEST(DicTable, RowsMapKeysToValues)
{
    dvtest::ScratchFolder kDir("dictable");
    ASSERT_TRUE(dvtest::PutFile(kDir / "dict.tab", "Table: 0\nDimension: 2,2,3\n"
                                                   "RawData: 1,apple,\"red fruit\"\n"
                                                   "         ,2,pear,\"green, sweet\"\n"));
    TUtDicTable kTable;
    ASSERT_TRUE(kTable.LoadTable((kDir / "dict.tab").c_str()));
    ASSERT_EQ(kTable.GetEntryCount(), 2);
    auto* pPear = static_cast<TUtDicTableEntry*>(kTable.FindEntry(2));
    ASSERT_NE(pPear, nullptr);
    EXPECT_STREQ(pPear->Key.GetBuffer(), "pear");
    EXPECT_STREQ(pPear->Value.GetBuffer(), "green, sweet");
}

TEST(DicTable, DoubleByteTextConvertsThroughTheLoadedSide)
{
    dvtest::ScratchFolder kDir("dictable");
    // 0x8141 is code 33089: an array of 33090 codes covers it.
    ASSERT_TRUE(dvtest::PutFile(kDir / "first.tab", ConversionFile(33090)));
    ASSERT_TRUE(dvtest::PutFile(kDir / "second.tab", ConversionFile(3)));
    // An array whose last code has only its first byte.
    ASSERT_TRUE(dvtest::PutFile(kDir / "odd.tab", ConversionFile(33089, 7)));

    TUtDicTable kTable;
    ASSERT_TRUE(kTable.LoadFirstConversion((kDir / "first.tab").c_str(), true));
    EXPECT_EQ(kTable.GetFirstLength(), 2 * 33090);
    const struct
    {
        std::string sIn, sOut;
    } kCases[] = {
        {"plain ASCII", "plain ASCII"},
        {"a\x81\x41z", "a\x41\x41z"}, // 0x8141 % 256 = 0x41, then 'A'
        {"ab\x81", "ab\x81"},         // a lead byte at the very end is copied alone
        {"\x81\x42", "  "},           // beyond the array: two blanks
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Converted(kTable, c.sIn), c.sOut) << c.sIn;
    EXPECT_EQ(Converted(kTable, "x", "pre-", true), "pre-x");
    EXPECT_EQ(Converted(kTable, "x", "pre-", false), "x");

    // The second side replaces the first: only its array is in use.
    ASSERT_TRUE(kTable.LoadSecondConversion((kDir / "second.tab").c_str(), false));
    EXPECT_EQ(kTable.GetFirstLength(), 0);
    EXPECT_EQ(kTable.GetSecondLength(), 6);
    EXPECT_EQ(Converted(kTable, "\x81\x41"), "  ");
    ASSERT_TRUE(kTable.SaveSecondConversion((kDir / "copy.tab").c_str()));
    TUtDicTable kCopy;
    ASSERT_TRUE(kCopy.LoadFirstConversion((kDir / "copy.tab").c_str(), true));
    EXPECT_EQ(kCopy.GetFirstLength(), 6);

    // The second byte of the last code lies past the array: blanks, never a read past it.
    ASSERT_TRUE(kTable.LoadFirstConversion((kDir / "odd.tab").c_str(), true));
    EXPECT_EQ(kTable.GetFirstLength(), 2 * 33089 + 1);
    EXPECT_EQ(Converted(kTable, "\x81\x41"), "  ");
    EXPECT_EQ(Converted(kTable, "\x81\x40"), "\x40\x41");
}

TEST(DicTable, AFileWithoutATableIsRefused)
{
    dvtest::ScratchFolder kDir("dictable");
    ASSERT_TRUE(dvtest::PutFile(kDir / "empty.tab", "# nothing here\n"));
    FileReports kReports;
    TUtDicTable kTable;
    EXPECT_FALSE(kTable.LoadFirstConversion((kDir / "empty.tab").c_str(), true));
    EXPECT_EQ(kTable.GetFirstLength(), 0);
    EXPECT_FALSE(kTable.LoadSecondConversion((kDir / "missing.tab").c_str(), true));
    EXPECT_GE(kReports.Count(), 1u);
}
