#include "Utility/TUtString.h"

#include "Utility/TUtReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// GBK bytes written out, so the tests do not depend on the source encoding:
// two double-byte characters.
const char* const kZhong = "\xD6\xD0";
const char* const kWen = "\xCE\xC4";

std::string Bytes(const TUtString& s)
{
    return std::string(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}

// Records what reaches the report hook while it lives.
struct StringReportRecorder
{
    struct Seen
    {
        int iMode, iKind;
        std::string sTitle, sText;
    };
    static std::vector<Seen>& All()
    {
        static std::vector<Seen> s_seen;
        return s_seen;
    }
    static void Record(int iMode, int iKind, const char* pcTitle, const char* pcText)
    {
        All().push_back({iMode, iKind, pcTitle, pcText});
    }
    StringReportRecorder() : m_pfnOld(TUtSetReportHook(&Record)) { All().clear(); }
    ~StringReportRecorder() { TUtSetReportHook(m_pfnOld); }
    TUtReportHook m_pfnOld;
};
} // namespace

TEST(String, EmptyStringsShareOneBufferAndNeverAllocate)
{
    TUtString a, b(static_cast<const char*>(nullptr)), c(""), d(nullptr, 0), e(a);
    for (const TUtString* s : {&a, &b, &c, &d, &e})
    {
        EXPECT_EQ(s->GetCapacity(), 0);
        EXPECT_EQ(s->GetLength(), 0);
        EXPECT_EQ(s->GetBuffer(), a.GetBuffer()); // the one shared empty buffer
        EXPECT_STREQ(s->GetBuffer(), "");
    }
    TUtString f;
    f = a;
    EXPECT_EQ(f.GetBuffer(), a.GetBuffer());
}

TEST(String, CapacitiesFirstExactThenSixteenByteSteps)
{
    EXPECT_EQ(TUtString("hello").GetCapacity(), 6);
    EXPECT_EQ(TUtString(TUtString("hello")).GetCapacity(), 6);
    EXPECT_EQ(TUtString("ab", 10).GetCapacity(), 11);
    EXPECT_EQ(TUtString("abcdef", 3).GetCapacity(), 7);
    EXPECT_EQ(TUtString('x').GetCapacity(), 2);

    TUtString s;
    s += TUtString("abc");
    EXPECT_EQ(s.GetCapacity(), 4);
    s += 'd';
    EXPECT_EQ(s.GetCapacity(), 16);
    while (s.GetLength() < 15)
        s += 'x';
    EXPECT_EQ(s.GetCapacity(), 16);
    s += 'y'; // reaches 16 bytes
    EXPECT_EQ(s.GetCapacity(), 32);

    // Emptying keeps the buffer, and refilling it does not allocate.
    const char* pcBuffer = s.GetBuffer();
    s.Empty();
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetCapacity(), 32);
    s = TUtString("refill");
    EXPECT_EQ(s.GetBuffer(), pcBuffer);
    s = TUtString();
    EXPECT_EQ(s.GetCapacity(), 32);
    EXPECT_STREQ(s.GetBuffer(), "");
}

// AssignText takes the text within n bytes: up to the first zero byte among
// them, nothing read past them; a fresh string gets exactly the text's room.
TEST(String, AssignTextTakesTheTextWithinTheGivenBytes)
{
    const std::string sForty(40, 'L');
    const std::string sLong = sForty + std::string(1, '\0') + "tail";
    // Around the buffer inside the string (15 bytes and the terminator).
    const std::string sFifteen(15, 'f'), sSixteen(16, 's');
    const std::string sFourteenZero = std::string(14, 'z') + std::string(1, '\0');
    struct Case
    {
        const char* pcBytes;
        int iLength;
        const char* pcWant;
    } const cases[] = {
        {"abc", 3, "abc"},                                 // no terminator needed
        {"abcdef", 3, "abc"},                              // the bytes after n are not taken
        {"ab\0cd", 5, "ab"},                               // ends at a zero byte
        {sLong.data(), int(sLong.size()), sForty.c_str()}, // also past the buffer inside the string
        {sFifteen.data(), 15, sFifteen.c_str()},
        {sSixteen.data(), 16, sSixteen.c_str()},
        {sFourteenZero.data(), 15, sFourteenZero.c_str()},
        {"\0abc", 4, ""},
        {"", 0, ""},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {nullptr, 5, ""},
    };
    for (const Case& c : cases)
    {
        TUtString s;
        s.AssignText(c.pcBytes, c.iLength);
        EXPECT_STREQ(s.GetBuffer(), c.pcWant) << c.iLength;
        EXPECT_EQ(s.GetLength(), int(std::strlen(c.pcWant)));
        EXPECT_EQ(s.GetCapacity(), s.IsEmpty() ? 0 : s.GetLength() + 1);
    }
    // Into a string that has a buffer: the buffer is kept when the text fits,
    // and a text from that buffer itself is taken as it is.
    TUtString s("a longer text");
    const char* pcBuffer = s.GetBuffer();
    s.AssignText("xyz", 3);
    EXPECT_STREQ(s.GetBuffer(), "xyz");
    EXPECT_EQ(s.GetBuffer(), pcBuffer);
    s = "self text";
    s.AssignText(s.GetBuffer() + 5, 4);
    EXPECT_STREQ(s.GetBuffer(), "text");
    s.AssignText("", 0);
    EXPECT_TRUE(s.IsEmpty());
}

// Short texts lie in a buffer inside the string, longer ones in a heap
// block: moves, swaps, self-appends and growth across that border keep every
// text whole, and a moved-to string owns what it holds.
TEST(String, TextsAroundTheInsideBufferMoveAndGrowWhole)
{
    const int aiLengths[] = {1, TUtString::INLINE_SIZE - 2, TUtString::INLINE_SIZE - 1,
                             TUtString::INLINE_SIZE, 40};
    for (int iLength : aiLengths)
    {
        const std::string sText(size_t(iLength), 'k');
        const std::string sOther(size_t(iLength) + 3, 'o');
        TUtString source(sText);
        TUtString moved(std::move(source));
        EXPECT_EQ(Bytes(moved), sText) << iLength;
        EXPECT_EQ(moved.GetCapacity(), iLength + 1) << iLength;
        EXPECT_EQ(source.GetCapacity(), 0) << iLength;
        EXPECT_EQ(source.GetBuffer(), TUtString().GetBuffer()) << iLength;
        source = sOther.c_str(); // the source's new text is not the moved one's
        EXPECT_EQ(Bytes(moved), sText) << iLength;

        // Into a string whose buffer holds the text: copied, the buffer kept.
        TUtString roomy("0123456789012345678901234567890123456789012345");
        const char* pcRoomy = roomy.GetBuffer();
        TUtString donor(sText);
        roomy = std::move(donor);
        EXPECT_EQ(Bytes(roomy), sText) << iLength;
        EXPECT_EQ(roomy.GetBuffer(), pcRoomy) << iLength;
        EXPECT_EQ(roomy.GetCapacity(), 47) << iLength;

        // Into a string whose buffer is too small: the buffers change hands.
        TUtString tight("t");
        TUtString giver(sOther);
        tight = std::move(giver);
        EXPECT_EQ(Bytes(tight), sOther) << iLength;
        EXPECT_EQ(tight.GetCapacity(), iLength + 4) << iLength;
        giver = "after";
        tight += giver;
        EXPECT_EQ(Bytes(tight), sOther + "after") << iLength;
        EXPECT_EQ(Bytes(giver), "after") << iLength;

        // Appending and inserting a string into itself across the border.
        TUtString twice(sText);
        twice += twice;
        EXPECT_EQ(Bytes(twice), sText + sText) << iLength;
        TUtString inserted(sText);
        inserted.Insert(1, inserted);
        EXPECT_EQ(Bytes(inserted), sText.substr(0, 1) + sText + sText.substr(1)) << iLength;
    }
    // Strings moved by a growing vector keep their texts.
    std::vector<TUtString> texts;
    for (int i = 0; i < 100; ++i)
        texts.emplace_back(std::string(size_t(i % 40) + 1, char('a' + i % 26)));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(Bytes(texts[size_t(i)]), std::string(size_t(i % 40) + 1, char('a' + i % 26))) << i;
}

TEST(String, LongStringsGrowGeometrically)
{
    TUtString s;
    int iGrowths = 0;
    int iLastCapacity = 0;
    for (int i = 0; i < (1 << 20); ++i)
    {
        s += static_cast<char>('a' + i % 26);
        if (s.GetCapacity() != iLastCapacity)
        {
            ++iGrowths;
            iLastCapacity = s.GetCapacity();
        }
    }
    ASSERT_EQ(s.GetLength(), 1 << 20);
    EXPECT_EQ(s.GetAt(123456), 'a' + 123456 % 26); // contents kept through every growth
    EXPECT_LT(iGrowths, 600);                      // 16-byte steps alone would take 65536
    EXPECT_LT(s.GetCapacity(), (1 << 20) * 2);
}

TEST(String, SelfAppendAndSelfInsertDoubleTheText)
{
    TUtString s("abc");
    s += s;
    EXPECT_EQ(Bytes(s), "abcabc");
    s += s; // now with a buffer of its own that must grow
    EXPECT_EQ(Bytes(s), "abcabcabcabc");

    TUtString t("xy");
    t.Insert(1, t);
    EXPECT_EQ(Bytes(t), "xxyy");

    TUtString u("hello");
    u += u.GetBuffer() + 3; // a C string inside its own buffer
    EXPECT_EQ(Bytes(u), "hellolo");
    u = u.GetBuffer() + 2;
    EXPECT_EQ(Bytes(u), "llolo");
    EXPECT_EQ(Bytes(u + u), "llolollolo");
}

TEST(String, NumberConstructors)
{
    struct Case
    {
        int iValue, iWidth;
        const char* pcText;
    } cases[] = {
        {7, 3, "007"}, {-5, 4, "00-5"}, {5, 0, "5"}, {123, 2, "123"}, {-2147483647 - 1, 0, "-2147483648"}};
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(TUtString(c.iValue, c.iWidth)), c.pcText) << c.iValue << " width " << c.iWidth;
    EXPECT_EQ(Bytes(TUtString(1.5f)), "1.500000");
    EXPECT_EQ(Bytes(TUtString(1.5f, "%.2f")), "1.50");
}

TEST(String, ComparisonAndOrdering)
{
    TUtString ab("ab"), abc("abc"), a("a"), high("\xB0\xA1");
    EXPECT_TRUE(ab == ab);
    EXPECT_TRUE(ab == TUtString("ab"));
    EXPECT_FALSE(ab == abc);
    EXPECT_TRUE(ab != abc);
    EXPECT_TRUE(ab == "ab");
    EXPECT_FALSE(ab == "abc");
    EXPECT_FALSE(ab == static_cast<const char*>(nullptr));
    EXPECT_FALSE(TUtString() == static_cast<const char*>(nullptr));
    EXPECT_TRUE(a == 'a');
    EXPECT_FALSE(ab == 'a');

    EXPECT_TRUE(ab < abc);
    EXPECT_FALSE(abc < ab);
    EXPECT_FALSE(ab < ab);
    EXPECT_TRUE(a < high); // bytes above 0x7F order after ASCII
    EXPECT_FALSE(high < a);
    EXPECT_TRUE(TUtString() < a);

    EXPECT_EQ(ab.GetAt(1), 'b');
    EXPECT_EQ(ab.GetAt(2), 0);
    EXPECT_EQ(ab.GetAt(-1), 0);
}

TEST(String, Find)
{
    struct Case
    {
        const char* pcHay;
        const char* pcWhat;
        bool bCase;
        int iStart;
        bool bDouble;
        int iResult;
    } cases[] = {
        {"ab", "b", true, 0, false, 1},
        {"ab", "b", true, 2, false, -1},
        {"xab", "AB", false, 0, false, 1},
        {"xab", "AB", true, 0, false, -1},
        {"abcabc", "c", true, 3, false, 5},
        {"abc", "c", true, -4, false, 2}, // a start before the string searches from 0
        {"", "a", true, 0, false, -1},
        {"abc", "", true, 0, false, -1},
        {"abc", "abcd", true, 0, false, -1},
        // "\xB0\xC1\xC1" holds the pair B0C1 then a lone lead byte C1: a byte
        // search finds C1 inside the pair, a character search only at 2.
        {"\xB0\xC1\xC1", "\xC1", true, 0, false, 1},
        {"\xB0\xC1\xC1", "\xC1", true, 0, true, 2},
        // a lower-case trail byte: the upper-case copy leaves the pair alone
        {"\xB0"
         "a\xB0"
         "A",
         "\xB0"
         "A",
         false, 0, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUtString(c.pcHay).Find(c.pcWhat, c.bCase, c.iStart, c.bDouble), c.iResult)
            << c.pcHay << " / " << c.pcWhat;

    TUtString s("a.b.c");
    EXPECT_EQ(s.FindChar('.'), 1);
    EXPECT_EQ(s.FindChar('.', 2), 3);
    EXPECT_EQ(s.FindChar('.', 4, true), 3);
    EXPECT_EQ(s.FindChar('.', 0, true), -1);
    EXPECT_EQ(s.FindChar('.', 9), -1);
    EXPECT_EQ(TUtString().FindChar(0), -1);
}

TEST(String, MidAndCutsOnDoubleByteText)
{
    std::string zw = std::string(kZhong) + kWen; // two characters, four bytes
    struct MidCase
    {
        std::string sText;
        int iStart, iCount;
        bool bDouble;
        std::string sResult;
    } mids[] = {
        {"hello", 1, 3, false, "ell"},
        {"hello", -1, 2, false, ""},
        {"hello", 5, 1, false, ""},
        {"hello", 0, 0, false, ""},
        {"hello", 3, 3, false, ""}, // reaches past the end
        {std::string(kZhong) + "a", 1, 2, true, "a"},
        {std::string(kZhong) + "a", 1, 2, false,
         "\xD0"
         "a"},
        {zw, 0, 3, true, kZhong}, // the end would split a character
        {zw, 1, 1, true, ""},     // moves to 2, then splits the second
        {zw, 2, 2, true, kWen},
        {std::string(kZhong) + kWen + "\xB0", 1, 3, true, kWen}, // never half a character at the end
    };
    for (const MidCase& c : mids)
        EXPECT_EQ(Bytes(TUtString(c.sText).Mid(c.iStart, c.iCount, c.bDouble)), c.sResult)
            << c.sText << " " << c.iStart << " " << c.iCount;

    struct CutCase
    {
        std::string sText;
        bool bLeft;
        int n;
        bool bDouble;
        std::string sResult;
    } cuts[] = {
        {"hello", true, 2, false, "llo"},
        {"hello", true, 0, false, "hello"},
        {"hello", true, 5, false, ""},
        {"hello", false, 2, false, "hel"},
        {"hello", false, -1, false, "hello"},
        {"hello", false, 9, false, ""},
        {zw, false, 1, true, kZhong}, // leaves the first character, not three bytes
        {zw, false, 1, false, zw.substr(0, 3)},
        {zw, true, 1, true, kWen}, // one more rather than split
        {zw, true, 3, true, ""},
        {zw + "a", true, 3, true, "a"},
        {"a" + zw, false, 1, true, "a" + std::string(kZhong)},
    };
    for (const CutCase& c : cuts)
    {
        TUtString s(c.sText);
        if (c.bLeft)
            s.CutLeft(c.n, c.bDouble);
        else
            s.CutRight(c.n, c.bDouble);
        EXPECT_EQ(Bytes(s), c.sResult) << c.sText << (c.bLeft ? " left " : " right ") << c.n;
        EXPECT_EQ(s.GetBuffer()[s.GetLength()], 0);
    }
}

TEST(String, EditingOperations)
{
    TUtString s("banana");
    EXPECT_EQ(s.Replace("a", "xy"), 3);
    EXPECT_EQ(Bytes(s), "bxynxynxy");
    TUtString t("Banana");
    EXPECT_EQ(t.Replace("AN", "-", false), 2);
    EXPECT_EQ(Bytes(t), "B--a");
    EXPECT_EQ(t.Replace("", "z"), 0);
    EXPECT_EQ(t.Replace("q", "z"), 0);
    TUtString u("aaa");
    EXPECT_EQ(u.Replace("aa", "a"), 1); // occurrences do not overlap
    EXPECT_EQ(Bytes(u), "aa");
    TUtString v("ab");
    EXPECT_EQ(v.Replace(v, "[" + v + "]"), 1);
    EXPECT_EQ(Bytes(v), "[ab]");

    TUtString r("a-b-c");
    EXPECT_EQ(r.ReplaceChar('-', '+'), 2);
    EXPECT_EQ(Bytes(r), "a+b+c");
    EXPECT_EQ(Bytes(r.RemoveFirst("+b")), "a+c");
    EXPECT_EQ(Bytes(r.RemoveFirst("zz")), "a+c");

    TUtString ins("ace");
    ins.Insert(1, "b");
    ins.Insert(99, "f");
    ins.Insert(-3, ">");
    EXPECT_EQ(Bytes(ins), ">abcef");

    // Letters of double-byte characters' second bytes are left alone.
    TUtString m("ab\xB0"
                "cD");
    EXPECT_EQ(m.MakeUpper(), 2);
    EXPECT_EQ(Bytes(m), "AB\xB0"
                        "cD");
    EXPECT_EQ(m.MakeLower(), 3);
    EXPECT_EQ(Bytes(m.GetUpper()), "AB\xB0"
                                   "cD");
    EXPECT_EQ(Bytes(m.GetLower()), "ab\xB0"
                                   "cd");

    TUtString rev("abc");
    rev.Reverse();
    EXPECT_EQ(Bytes(rev), "cba");

    char acCopy[8] = "zzzzzzz";
    TUtString("hi").CopyTo(acCopy);
    EXPECT_STREQ(acCopy, "hi");
    TUtString("hi").CopyTo(nullptr);

    EXPECT_EQ(Bytes(TUtString("ab") + 'c'), "abc");
    TUtString sum = TUtString("ab") + TUtString("cd");
    EXPECT_EQ(Bytes(sum), "abcd");
    EXPECT_EQ(sum.GetCapacity(), 5); // sized for the sum of the lengths
    EXPECT_EQ(Bytes("x" + TUtString("y")), "xy");
    EXPECT_EQ(Bytes(TUtString(std::string("std"))), "std");
}

TEST(String, NumberParsing)
{
    struct Case
    {
        const char* pcText;
        int32_t iInt;
        int64_t iInt64;
    } ints[] = {
        {"  -42abc", -42, -42},
        {"0x1F", 31, 31},
        {"0x1G", 16, 16},
        {"-0x10", 0, 0},
        {"0", 0, 0},
        {"", 0, 0},
        {"+17", 17, 17},
        {"012", 12, 12},
        {"0X ff", 0x0FF, 0x0FF},
        {"4294967297", 1, 4294967297LL}, // wraps in 32 bits
        {"-9223372036854775808", 0, INT64_MIN},
        {"0xFFFFFFFF", -1, 0xFFFFFFFFLL},
        {"   ", 0, 0},
    };
    for (const Case& c : ints)
    {
        TUtString s(c.pcText);
        EXPECT_EQ(s.ToInt(), c.iInt) << c.pcText;
        EXPECT_EQ(s.ToLong(), c.iInt) << c.pcText;
        EXPECT_EQ(s.ToInt64(), c.iInt64) << c.pcText;
    }

    struct FloatCase
    {
        const char* pcText;
        float fValue;
    } floats[] = {{"3.25", 3.25f}, {"-.5", -0.5f},    {"1e3", 1.0f},
                  {"", 0.0f},      {"  +12.", 12.0f}, {"0.1", 0.1f}};
    for (const FloatCase& c : floats)
        EXPECT_EQ(TUtString(c.pcText).ToFloat(), c.fValue) << c.pcText;

    struct NumberCase
    {
        const char* pcText;
        bool bNumber;
    } numbers[] = {{" +12.5", true}, {"1 2", true},    {"7.", true},   {"", false}, {"+", false},
                   {".5", false},    {"1.2.3", false}, {"12a", false}, {"-3", true}};
    for (const NumberCase& c : numbers)
        EXPECT_EQ(TUtString(c.pcText).IsNumber(), c.bNumber) << c.pcText;
}

TEST(String, FormatCutsLongTextsWithOneWarning)
{
    StringReportRecorder recorder;
    TUtString s("old");
    EXPECT_EQ(s.Format("%d-%s", 7, "x"), 3);
    EXPECT_EQ(Bytes(s), "7-x");
    EXPECT_EQ(s.AppendFormat("[%03d]", 5), 5);
    EXPECT_EQ(Bytes(s), "7-x[005]");
    EXPECT_TRUE(StringReportRecorder::All().empty());

    std::string s1022(1022, 'a'), s1023(1023, 'b');
    EXPECT_EQ(s.Format("%s", s1022.c_str()), 1022);
    EXPECT_EQ(Bytes(s), s1022);
    EXPECT_TRUE(StringReportRecorder::All().empty());

    EXPECT_EQ(s.Format("%s", s1023.c_str()), 1022);
    EXPECT_EQ(Bytes(s), s1023.substr(0, 1022));
    ASSERT_EQ(StringReportRecorder::All().size(), 1u);
    EXPECT_EQ(StringReportRecorder::All()[0].iKind, TUT_REPORT_KIND_WARNING);
    EXPECT_EQ(StringReportRecorder::All()[0].sTitle, "TUtString::Format()");

    // A cut never splits a double-byte character: 1021 ASCII bytes, then a pair.
    std::string sSplit = std::string(1021, 'c') + kZhong + kWen;
    EXPECT_EQ(s.Format("%s", sSplit.c_str()), 1021);
    EXPECT_EQ(Bytes(s), std::string(1021, 'c'));

    TUtString t("x");
    EXPECT_EQ(t.AppendFormat("%s", s1023.c_str()), 1022);
    EXPECT_EQ(t.GetLength(), 1023);
    EXPECT_EQ(StringReportRecorder::All().size(), 3u);

    // The arguments may come from the string itself.
    TUtString self("abc");
    self.Format("%s+%s", self.GetBuffer(), self.GetBuffer());
    EXPECT_EQ(Bytes(self), "abc+abc");
}

TEST(String, XorKeyAndFullWidth)
{
    TUtString key("KEYS");
    TUtString s("secret");
    s.XorKey(key);
    // With a key of four characters: byte 0 with 'Y', 1 with 'S', 2 with 'K'.
    EXPECT_EQ(s.GetAt(0), 's' ^ 'Y');
    EXPECT_EQ(s.GetAt(1), 'e' ^ 'S');
    EXPECT_EQ(s.GetAt(2), 'c' ^ 'K');
    s.XorKey(key);
    EXPECT_EQ(Bytes(s), "secret");

    // A byte equal to its key byte becomes 0 inside the length, and still comes back.
    TUtString z("aY");
    z.XorKey("YY");
    EXPECT_EQ(z.GetLength(), 2);
    TUtString zCopy(z);
    zCopy.XorKey("YY");
    EXPECT_EQ(Bytes(zCopy), "aY");

    TUtString e("abc");
    e.XorKey(TUtString());
    EXPECT_EQ(Bytes(e), "abc");
    TUtString self("ab");
    self.XorKey(self);
    EXPECT_EQ(Bytes(self), std::string("\x03\x03", 2));

    EXPECT_EQ(Bytes(TUtString("0 9Aa-+vwz").ToFullWidth()), "\xA2\xAF\xA1\x40\xA2\xB8\xA2\xCF\xA2\xE9\xA2\x77"
                                                            "\xA1\xCF\xA2\xFE\xA3\x40\xA3\x43");
    EXPECT_EQ(Bytes(TUtString(std::string(kZhong) + "!").ToFullWidth()), std::string(kZhong) + "!");
}

TEST(String, LengthPrefixedFileForm)
{
    FILE* pFile = std::tmpfile();
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(TUtString("hi").WriteToFile(pFile, true), 2);
    EXPECT_EQ(TUtString().WriteToFile(pFile, true), 0);
    EXPECT_EQ(TUtString("raw").WriteToFile(pFile, false), 3);

    std::rewind(pFile);
    unsigned char acBytes[16];
    size_t iSize = std::fread(acBytes, 1, sizeof(acBytes), pFile);
    EXPECT_EQ(std::vector<unsigned char>(acBytes, acBytes + iSize),
              (std::vector<unsigned char>{0x02, 0, 0, 0, 'h', 'i', 0, 0, 0, 0, 'r', 'a', 'w'}));

    std::rewind(pFile);
    TUtString s("old");
    EXPECT_EQ(s.ReadFromFile(pFile), 2);
    EXPECT_EQ(Bytes(s), "hi");
    EXPECT_EQ(s.ReadFromFile(pFile), 0); // length 0: unchanged
    EXPECT_EQ(Bytes(s), "hi");
    std::fclose(pFile);
}

TEST(String, ReadFromFileWithBadLengths)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        bool bAppend;
        int iResult;
        const char* pcText;
    } cases[] = {
        {{0x05, 0, 0, 0, 'a', 'b', 0, 'c', 'd'}, false, 5, "ab"}, // text ends at a zero byte
        {{0x03, 0, 0, 0, 'x', 'y', 'z'}, true, 3, "oldxyz"},
        {{0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}, false, 2, "ab"}, // claims 2 GB, holds 2 bytes
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}, false, 0, "old"},     // negative length
        {{0x02, 0}, false, 0, "old"},                         // short length
        {{0x04, 0, 0, 0}, false, 0, ""},                      // no bytes behind the length
    };
    for (const Case& c : cases)
    {
        FILE* pFile = std::tmpfile();
        ASSERT_NE(pFile, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), pFile);
        std::rewind(pFile);
        TUtString s("old");
        EXPECT_EQ(s.ReadFromFile(pFile, c.bAppend), c.iResult);
        EXPECT_EQ(Bytes(s), c.pcText);
        std::fclose(pFile);
    }
}
