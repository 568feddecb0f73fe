/*
 * Checks the text conversions of the number wrappers. It covers integers with zero-padded widths
 * and radixes, 32- and 64-bit extremes, float and double texts through printf-style formats, and a
 * format check that ends the process. It also checks the bit flag set and its string form. Every
 * result is compared as an exact std::string built from the returned buffer and length.
 */
#include "Utility/TUtNumber.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
// The string is built from the buffer and GetLength(), so the comparison covers exactly the
// reported length rather than stopping at a zero byte.
std::string Text(const TUtString& s)
{
    return std::string(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}
} // namespace

TEST(Number, IntegerTexts)
{
    // Width pads with zeros in front of the whole text, minus sign included ("00-5"). A width
    // below the digit count never cuts, so 7 with width 1 stays "7".
    struct Case
    {
        int32_t iValue;
        int iWidth;
        const char* pcText;
    } cases[] = {{7, 3, "007"},
                 {7, 1, "7"},
                 {-5, 4, "00-5"},
                 {0, 0, "0"},
                 {INT32_MIN, 0, "-2147483648"},
                 {INT32_MAX, 12, "002147483647"}};
    for (const Case& c : cases)
    {
        // One case table runs through all three integer types, so they must format 32-bit values
        // identically.
        EXPECT_EQ(Text(TUtInteger(c.iValue).ToString(c.iWidth)), c.pcText);
        EXPECT_EQ(Text(TUtLong(c.iValue).ToString(c.iWidth)), c.pcText);
        EXPECT_EQ(Text(TUtLongLong(c.iValue).ToString(c.iWidth)), c.pcText);
    }
    EXPECT_EQ(Text(TUtInteger(-12).ToString()), "-12");
}

TEST(Number, RadixTexts)
{
    // A negative value in a radix other than 10 prints as its 32-bit two's complement, -1 giving
    // ffffffff, while radix 10 keeps the sign. Digits are lowercase up to z, and radix 1 or 37
    // gives an empty text.
    struct Case
    {
        int32_t iValue;
        int iRadix;
        const char* pcText;
    } cases[] = {{255, 16, "ff"},      {255, 2, "11111111"}, {-255, 10, "-255"},
                 {-1, 16, "ffffffff"}, {35, 36, "z"},        {0, 8, "0"},
                 {5, 1, ""},           {5, 37, ""},          {INT32_MIN, 10, "-2147483648"}};
    for (const Case& c : cases)
        EXPECT_EQ(Text(TUtInteger(c.iValue).ToStringRadix(c.iRadix)), c.pcText)
            << c.iValue << " r" << c.iRadix;
}

TEST(Number, LongIsThirtyTwoBitsAndExtremesGiveFullTexts)
{
    static_assert(sizeof(TUtLong(0).GetValue()) == 4, "the system's long is 32 bits");
    EXPECT_EQ(Text(TUtLong(0).ToString()), "0");
    EXPECT_EQ(Text(TUtLong(-120).ToString()), "-120");
    EXPECT_EQ(Text(TUtLong(INT32_MIN).ToString()), "-2147483648");
    EXPECT_EQ(Text(TUtLong(INT32_MAX).ToString()), "2147483647");
    EXPECT_EQ(Text(TUtLongLong(INT64_MIN).ToString()), "-9223372036854775808");
    EXPECT_EQ(Text(TUtLongLong(INT64_MAX).ToString()), "9223372036854775807");
    // A 0x prefix is read as hexadecimal, giving 16, and the most negative 64-bit text parses to
    // INT64_MIN.
    EXPECT_EQ(TUtLongLong(TUtString("0x10")).GetValue(), 16);
    EXPECT_EQ(TUtLongLong(TUtString("-9223372036854775808")).GetValue(), INT64_MIN);
}

TEST(Number, FloatAndDoubleTexts)
{
    // An empty text gives 0. The default ToString prints like "%f", and a nullptr format does the
    // same.
    EXPECT_EQ(TUtFloat(TUtString("")).GetValue(), 0.0f);
    EXPECT_EQ(Text(TUtFloat(TUtString("")).ToString()), "0.000000");
    EXPECT_EQ(TUtFloat(TUtString("2.5e1")).GetValue(), 25.0f);
    EXPECT_EQ(Text(TUtFloat(1.5f).ToString("%.2f")), "1.50");
    EXPECT_EQ(Text(TUtFloat(1.5f).ToString(nullptr)), "1.500000");
    // Without a format a double prints in exponent form, unlike a float.
    EXPECT_EQ(Text(TUtDouble(1500.0).ToString()), "1.500000e+03");
    EXPECT_EQ(Text(TUtDouble(TUtString("0.25")).ToString("%g")), "0.25");
    // "%%" does not count against the one floating value the format must take.
    EXPECT_EQ(Text(TUtDouble(2.0).ToString("[%8.3f%%]")), "[   2.000%]");
    // Long texts are whole, not cut at a fixed buffer.
    EXPECT_EQ(TUtDouble(1e300).ToString("%f").GetLength(), 301 + 7);
}

TEST(NumberDeathTest, FloatFormatMustTakeOneFloatingValue)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    // One format has no floating conversion and the other has two, so each fails IsOneFloatFormat
    // and the child exits with code 1.
    EXPECT_EXIT(TUtFloat(1.0f).ToString("%s"), testing::ExitedWithCode(1), "IsOneFloatFormat");
    EXPECT_EXIT(TUtDouble(1.0).ToString("%f %f"), testing::ExitedWithCode(1), "IsOneFloatFormat");
}

TEST(Number, FlagsHaveOneBitEach)
{
    TUtFlag flags(6);
    EXPECT_EQ(flags.GetCount(), 6);
    // Bit 0 is the leftmost character of the text.
    EXPECT_EQ(Text(flags.ToString()), "000000");
    flags.Set(0, true);
    flags.Set(5, true);
    EXPECT_EQ(Text(flags.ToString()), "100001");
    flags.Set(4, true);
    flags.Set(5, false);
    EXPECT_TRUE(flags.Test(4));
    EXPECT_FALSE(flags.Test(5));
    EXPECT_EQ(Text(flags.ToString()), "010001");
    // Indexes outside 0..count-1 read as false, and writes to them are ignored, leaving the text
    // unchanged.
    EXPECT_FALSE(flags.Test(6));
    EXPECT_FALSE(flags.Test(-1));
    flags.Set(6, true);
    flags.Set(-1, true);
    EXPECT_EQ(Text(flags.ToString()), "010001");

    // The copy owns its bits: clearing bit 0 in it leaves the original's bit set.
    TUtFlag copy(flags);
    copy.Set(0, false);
    EXPECT_TRUE(flags.Test(0));
    EXPECT_EQ(Text(copy.ToString()), "010000");
    copy = flags;
    EXPECT_EQ(Text(copy.ToString()), "010001");

    // A zero or negative count gives an empty set in which every index is out of range.
    for (int32_t iCount : {0, -3})
    {
        TUtFlag empty(iCount);
        EXPECT_EQ(empty.GetCount(), 0);
        EXPECT_EQ(Text(empty.ToString()), "");
        empty.Set(0, true);
        EXPECT_FALSE(empty.Test(0));
    }
}

TEST(Number, TextThroughTheBase)
{
    // ToString is called through TUtNumber pointers, so each type's own default applies: float 0.5
    // gives 0.500000 and double 0.5 gives 5.000000e-01.
    std::unique_ptr<TUtNumber> numbers[] = {std::make_unique<TUtInteger>(-3), std::make_unique<TUtLong>(4),
                                            std::make_unique<TUtFloat>(0.5f),
                                            std::make_unique<TUtDouble>(0.5)};
    const char* texts[] = {"-3", "4", "0.500000", "5.000000e-01"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Text(numbers[i]->ToString()), texts[i]);
}
