/*
 * Exercises the engine's narrow String, whose byte text is treated as GBK, and its UTF-16 WString,
 * through gtest cases that each build strings, call one family of members and compare results. The
 * two Std helpers turn either string into a standard string so expectations can be written as
 * plain literals. The checked behaviour includes the inline buffer and heap growth, formatting
 * into itself, aliasing on assign and append, case rules in comparison and search, and double-byte
 * awareness in cutting, wrapping, tokenising and path splitting. Numeric parsing, thousands
 * grouping, file load and save, and GBK to UTF-16 conversion follow.
 */
#include "basic/NxString.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Nx::String;
using Nx::WString;

namespace
{
// Copies by Length rather than up to the first zero, so embedded NUL bytes are compared too.
std::string Std(const String& s)
{
    return std::string(s.c_str(), s.Length());
}
std::u16string Std(const WString& s)
{
    return std::u16string(s.c_str(), s.Length());
}
} // namespace

TEST(String, InlineBufferAndGrowth)
{
    // 51 characters plus the terminator still fit inline, where Capacity reports 0. At 52 the text
    // moves to the heap with capacity length + 1 = 53.
    String s51(std::string(51, 'a').c_str());
    EXPECT_FALSE(s51.IsOnHeap());
    EXPECT_EQ(s51.Capacity(), 0u);
    EXPECT_EQ(s51.Length(), 51u);

    String s52(std::string(52, 'b').c_str());
    EXPECT_TRUE(s52.IsOnHeap());
    EXPECT_EQ(s52.Capacity(), 53u);

    String s60(std::string(60, 'c').c_str());
    EXPECT_EQ(s60.Capacity(), 61u);
    // The 62 bytes needed exceed capacity 61, so the buffer doubles to 122.
    s60.Append("d");
    EXPECT_EQ(s60.Capacity(), 122u);
    EXPECT_EQ(Std(s60), std::string(60, 'c') + "d");

    // The heap buffer stays through clearing and shorter texts.
    s60.Clear();
    EXPECT_TRUE(s60.IsEmpty());
    EXPECT_EQ(s60.Capacity(), 122u);
    s60 = "short";
    EXPECT_TRUE(s60.IsOnHeap());
    EXPECT_EQ(Std(s60), "short");

    // One request for more than twice the capacity takes exactly what it asks.
    String big;
    // The request for 1000 exceeds twice the empty capacity, so the buffer gets exactly 1000 + 1
    // for the terminator.
    big.Reserve(1000);
    EXPECT_EQ(big.Capacity(), 1001u);
    EXPECT_EQ(big.Length(), 0u);
    EXPECT_STREQ(big.c_str(), "");
}

TEST(String, EmptyFromNullEmptyAndFormats)
{
    const char* pcNull = nullptr;
    // A null pointer, an empty literal, an empty format and the default constructor must all give
    // an empty string whose c_str is a valid empty text, never null.
    String a(pcNull), b(""), c(0, "%s", ""), d;
    for (const String* p : {&a, &b, &c, &d})
    {
        EXPECT_TRUE(p->IsEmpty());
        EXPECT_FALSE(p->IsNotEmpty());
        ASSERT_NE(p->c_str(), nullptr);
        EXPECT_EQ(p->c_str()[0], 0);
    }
    String e(0, "%d-%s", 42, "x");
    EXPECT_EQ(Std(e), "42-x");
    e.AppendFormat("%c", '!');
    EXPECT_EQ(Std(e), "42-x!");
    // Formatting may read this string's own text.
    e.Format("[%s]", e.c_str());
    EXPECT_EQ(Std(e), "[42-x!]");
    // 600 characters far exceed the inline buffer, so narrow formatting is not cut short at this
    // length.
    String longText(0, "%0600d", 7);
    EXPECT_EQ(longText.Length(), 600u);

    // A zeroed string (as an array leaves a moved-from slot) is a valid empty string.
    alignas(String) unsigned char acRaw[sizeof(String)] = {};
    String* pZero = reinterpret_cast<String*>(acRaw);
    EXPECT_TRUE(pZero->IsEmpty());
    EXPECT_STREQ(pZero->c_str(), "");
}

TEST(String, AssignmentAndAppendAliasing)
{
    String s("abc");
    // Appending a string to itself doubles it.
    s.Append(s);
    EXPECT_EQ(Std(s), "abcabc");
    s = s;
    EXPECT_EQ(Std(s), "abcabc");
    // The source points into the string's own buffer, three bytes in.
    s = s.c_str() + 3;
    EXPECT_EQ(Std(s), "abc");
    String longer(std::string(40, 'x').c_str());
    longer.Append(longer); // crosses to the heap while reading itself
    EXPECT_EQ(Std(longer), std::string(80, 'x'));
    // Constructing from a String and a text concatenates them. A null or empty append leaves the
    // result unchanged.
    String joined(String("scene"), ".bcs");
    EXPECT_EQ(Std(joined), "scene.bcs");
    const char* pcNull = nullptr;
    joined.Append(pcNull);
    joined.Append("");
    EXPECT_EQ(Std(joined), "scene.bcs");
}

TEST(String, Comparison)
{
    // Equality ignores ASCII case but not length.
    EXPECT_TRUE(String("ABC") == String("abc"));
    EXPECT_FALSE(String("ABC") == String("abcd"));
    // Ordering is case-sensitive byte order: 'B' (0x42) sorts before 'a' (0x61).
    EXPECT_TRUE(String("B") < String("a"));
    EXPECT_FALSE(String("a") < String("B"));
    // Bytes order as unsigned, as strcmp does.
    EXPECT_TRUE(String("z") < String("\xC4\xE3"));

    const char* pcNull = nullptr;
    // A null or empty argument counts as equal only to an empty string.
    EXPECT_TRUE(String().IsEqualNoCase(""));
    EXPECT_TRUE(String().IsEqualNoCase(pcNull));
    EXPECT_FALSE(String("x").IsEqualNoCase(""));
    EXPECT_FALSE(String("x").IsEqualNoCase(pcNull));
    EXPECT_TRUE(String("Hello").IsEqualNoCase("hELLO"));
    EXPECT_FALSE(String("Hello").IsEqualNoCase("Hell"));
    // Only ASCII letters fold.
    EXPECT_FALSE(String("\xC4").IsEqualNoCase("\xE4"));

    EXPECT_TRUE(String("Texture1").StartsWithNoCase("tex"));
    // A prefix longer than the text fails, and so does an empty prefix, even on "a". A suffix
    // longer than the text fails too.
    EXPECT_FALSE(String("Te").StartsWithNoCase("tex"));
    EXPECT_FALSE(String().StartsWithNoCase("a"));
    EXPECT_FALSE(String("a").StartsWithNoCase(""));
    EXPECT_TRUE(String("a.CS").EndsWithNoCase(".cs"));
    EXPECT_FALSE(String("cs").EndsWithNoCase(".cs"));
    EXPECT_FALSE(String("a.cs").EndsWithNoCase(pcNull));
}

TEST(String, Find)
{
    struct Case
    {
        const char* pcText;
        const char* pcNeedle;
        bool bCase;
        uint32_t uStart, uEnd;
        bool bReverse;
        uint32_t uExpected;
    };
    // END means "to the end of the text". A miss returns the text length, such as 3 for "aXb".
    const uint32_t END = String::END;
    // Reverse with end 4 rejects the match at 4, because it would run past the end bound, and
    // returns 1. An empty needle, a needle longer than the text, a start at the length and a match
    // crossing the end all miss. The two leading characters here take two bytes each, so "abc"
    // starts at byte 4.
    const Case cases[] = {
        {"aXb", "b", true, 0, END, false, 2},
        {"aXb", "x", true, 0, END, false, 3},
        {"aXb", "x", false, 0, END, false, 1},
        {"abcabc", "bc", true, 0, END, true, 4},
        {"abcabc", "bc", true, 0, 4, true, 1},
        {"abcabc", "bc", true, 2, END, false, 4},
        {"abc", "", true, 0, END, false, 3},
        {"abc", "bcd", true, 0, END, false, 3},
        {"abc", "c", true, 3, END, false, 3},
        {"abc", "abc", true, 0, 2, false, 3},
        // Bytes from 0x80 up are text: the 'b' after 0xC4 is found both ways.
        {"\xC4"
         "b",
         "b", true, 0, END, false, 1},
        {"\xC4"
         "b",
         "b", true, 0, END, true, 1},
        {"中文abc", "abc", true, 0, END, false, 4},
        {"中文abc", "文", true, 0, END, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.pcText).Find(String(c.pcNeedle), c.bCase, c.uStart, c.uEnd, c.bReverse),
                  c.uExpected)
            << c.pcText << " / " << c.pcNeedle;
}

TEST(String, ReplaceCountSplitRemove)
{
    String s("a-b-c");
    // Returns the number of replacements made. An empty replacement or an empty needle makes none
    // and leaves the text as it was.
    EXPECT_EQ(s.Replace(String("-"), String("+=")), 2u);
    EXPECT_EQ(Std(s), "a+=b+=c");
    EXPECT_EQ(s.Replace(String("+="), String("")), 0u);
    EXPECT_EQ(Std(s), "a+=b+=c");
    EXPECT_EQ(s.Replace(String(""), String("x")), 0u);
    String t("aaaa");
    // The scan resumes after each match, so "aaaa" holds two matches and becomes "aa".
    EXPECT_EQ(t.Replace(String("aa"), String("a")), 2u); // no overlap
    EXPECT_EQ(Std(t), "aa");
    String u("Tex TEX tex");
    EXPECT_EQ(u.Replace(String("tex"), String("x"), false), 3u);
    EXPECT_EQ(Std(u), "x x x");
    EXPECT_EQ(String("a\nb\n").CountChar('\n'), 2u);
    EXPECT_EQ(String().CountChar('a'), 0u);

    String left("L"), right("R");
    // On success both outputs are set. On failure, including an empty source, left keeps its old
    // text.
    EXPECT_TRUE(String("key=value").SplitAt(left, '=', right));
    EXPECT_EQ(Std(left), "key");
    EXPECT_EQ(Std(right), "value");
    left = "L";
    EXPECT_FALSE(String("novalue").SplitAt(left, '=', right));
    EXPECT_EQ(Std(left), "L");
    EXPECT_FALSE(String().SplitAt(left, '=', right));
    // A GBK trail byte equal to the separator is not the separator.
    EXPECT_TRUE(String("\xD5\x5C"
                       "a\\b")
                    .SplitAt(left, '\\', right));
    EXPECT_EQ(Std(left), "\xD5\x5C"
                         "a");
    EXPECT_EQ(Std(right), "b");

    String r("abcdef");
    // The range is start inclusive, end exclusive: bytes 2 and 3 of "abcdef" go. An empty range
    // returns false, and an end past the text is clamped to the length.
    EXPECT_TRUE(r.Remove(2, 4));
    EXPECT_EQ(Std(r), "abef");
    EXPECT_FALSE(r.Remove(3, 3));
    EXPECT_TRUE(r.Remove(3, 100));
    EXPECT_EQ(Std(r), "abe");
}

TEST(String, SubStrings)
{
    String out("old");
    String s("abcdefg");
    // The bounds are ordered first, so (5, 2) cuts bytes 2 to 4, "cde". An end past the text is
    // clamped, and an empty range returns false and clears the output.
    EXPECT_TRUE(s.SubString(out, 5, 2));
    EXPECT_EQ(Std(out), "cde");
    EXPECT_TRUE(s.SubString(out, 4, 100));
    EXPECT_EQ(Std(out), "efg");
    EXPECT_FALSE(s.SubString(out, 3, 3));
    EXPECT_TRUE(out.IsEmpty());
    // Cutting a string into itself.
    EXPECT_TRUE(s.SubString(s, 1, 3));
    EXPECT_EQ(Std(s), "bc");

    String t("  \t padded \r\n");
    // Blanks, tabs, CR and LF are trimmed from both ends. A range holding only blanks returns
    // false.
    EXPECT_TRUE(t.TrimmedSubString(out, 0, t.Length()));
    EXPECT_EQ(Std(out), "padded");
    EXPECT_FALSE(String("   ").TrimmedSubString(out, 0, 3));

    // Chinese text is text: trimming keeps it and never splits a character.
    String c("  中文 ");
    EXPECT_TRUE(c.TrimmedSubString(out, 0, c.Length()));
    EXPECT_EQ(Std(out), "中文");
    // The text is two blanks, two two-byte characters and a blank. End 5 falls inside the second
    // character, which is dropped rather than split.
    EXPECT_TRUE(c.TrimmedSubString(out, 0, 5)); // ends inside the second character
    EXPECT_EQ(Std(out), "中");
}

TEST(String, WrapSubString)
{
    struct Case
    {
        const char* pcText;
        uint32_t uStart, uEnd;
        const char* pcLine;
        uint32_t uNext;
    };
    // Each case gives the line kept and the next start. In the first case the last blank before 8
    // is at 5, so the line is "hello" and the next start skips the blank to 6. With no blank the
    // cut lands on the end, moved back to a character boundary. A single character wider than the
    // range is taken whole, so a line is never empty.
    const Case cases[] = {
        {"hello world foo", 0, 8, "hello", 6},
        {"hello world foo", 6, 13, "world", 12},
        {"hello world foo", 12, 15, "foo", 15},
        {"hello world", 0, 5, "hello", 6}, // the blank at the end position breaks
        {"helloworld!", 0, 4, "hell", 4},  // no blank: cut at the end position
        {"中文中文", 0, 5, "中文", 4},     // between two double-byte characters
        {"中文中文", 0, 4, "中文", 4},
        {"中文中文", 0, 1, "中", 2}, // a lone cut character is taken whole
        {"ab中文", 0, 5, "ab中", 4},
        {"中文 ab", 0, 5, "中文", 5},
    };
    for (const Case& c : cases)
    {
        String out;
        EXPECT_EQ(String(c.pcText).WrapSubString(out, c.uStart, c.uEnd), c.uNext)
            << c.pcText << " " << c.uEnd;
        EXPECT_EQ(Std(out), c.pcLine) << c.pcText << " " << c.uEnd;
    }

    // Wrapping a Chinese paragraph without blanks at six bytes a line.
    String text("中文文本没有空格");
    String line;
    std::string joined;
    // The guard ends the loop after 20 rounds even if a call never advances.
    for (uint32_t uPos = 0, uGuard = 0; uPos < text.Length() && uGuard < 20; ++uGuard)
    {
        uPos = text.WrapSubString(line, uPos, uPos + 6);
        EXPECT_LE(line.Length(), 6u);
        // Every character here is two bytes, so a line never ends halfway through one.
        EXPECT_EQ(line.Length() % 2, 0u);
        joined += Std(line);
    }
    EXPECT_EQ(joined, Std(text));
}

TEST(String, NextLineAndNextWord)
{
    String text("  first line  \r\n\r\n{second}\nlast");
    String out;
    // Leading blanks are skipped and trailing ones trimmed. The returned position, 12, is just
    // after "first line", not after the line break.
    uint32_t uPos = text.NextLine(out, 0);
    EXPECT_EQ(Std(out), "first line");
    EXPECT_EQ(uPos, 12u);
    uPos = text.NextLine(out, uPos);
    EXPECT_EQ(Std(out), "second}"); // '{' is not a word character
    uPos = text.NextLine(out, uPos);
    EXPECT_EQ(Std(out), "last");
    // Past the last line the call returns the length and leaves the output empty.
    EXPECT_EQ(text.NextLine(out, uPos), text.Length());
    EXPECT_TRUE(out.IsEmpty());

    String words("Float[] {1.5 -2|x}");
    // Brackets stay inside "Float[]", while blanks, '{' and '|' separate words. The sign in "-2"
    // stays with the number.
    uPos = words.NextWord(out, 0);
    EXPECT_EQ(Std(out), "Float[]");
    uPos = words.NextWord(out, uPos);
    EXPECT_EQ(Std(out), "1.5");
    uPos = words.NextWord(out, uPos);
    EXPECT_EQ(Std(out), "-2");
    uPos = words.NextWord(out, uPos);
    EXPECT_EQ(Std(out), "x");
    EXPECT_EQ(words.NextWord(out, uPos), words.Length());

    // Chinese words and lines are text, and a trail byte that looks like '}'
    // (0x7D) stays inside its character.
    String chinese("名字 \x81\x7D值\n下一行");
    // The first word ends at the blank after the two-byte name.
    uPos = chinese.NextWord(out, 0);
    EXPECT_EQ(Std(out), "名字");
    uPos = chinese.NextWord(out, uPos);
    EXPECT_EQ(Std(out), "\x81\x7D值");
    uPos = chinese.NextLine(out, uPos);
    EXPECT_EQ(Std(out), "下一行");
}

TEST(String, ColourTags)
{
    String s("[FF8000]Red[00FF00]Green[x]");
    // Six-hex-digit tags in brackets are removed and the new length is returned: 27 bytes lose two
    // 8-byte tags, leaving 11. A bracket with other contents stays.
    EXPECT_EQ(s.StripColorTags(), 11u);
    EXPECT_EQ(Std(s), "RedGreen[x]");
    // The unfinished "[ab" stays while the valid tag after it is removed. A tag between two-byte
    // characters is removed without touching them.
    String t("[ab[123456]");
    t.StripColorTags();
    EXPECT_EQ(Std(t), "[ab");
    String c("中[FF0000]文");
    c.StripColorTags();
    EXPECT_EQ(Std(c), "中文");
}

TEST(String, Numbers)
{
    struct IntCase
    {
        const char* pcText;
        bool bIsInteger, bIsNumber, bToInt;
        int32_t iValue;
    };
    // A lone "-" passes both checks, yet ToInt rejects it. ToInt reads leading digits past
    // trailing text, so "12a" gives 12 and "1.5" gives 1, and it also accepts a leading blank or
    // '+' that IsInteger refuses.
    const IntCase cases[] = {
        {"12", true, true, true, 12},     {"-", true, true, false, 0},     {"", false, false, false, 0},
        {"12a", false, false, true, 12},  {"abc", false, false, false, 0}, {"1.5", false, true, true, 1},
        {"1.5.2", false, false, true, 1}, {"-7", true, true, true, -7},    {" 8", false, false, true, 8},
        {"+3", false, false, true, 3},
    };
    for (const IntCase& c : cases)
    {
        String s(c.pcText);
        EXPECT_EQ(s.IsInteger(), c.bIsInteger) << c.pcText;
        EXPECT_EQ(s.IsNumber(), c.bIsNumber) << c.pcText;
        // The start value 99 shows that a failed parse leaves the output untouched.
        int32_t i = 99;
        EXPECT_EQ(s.ToInt(i), c.bToInt) << c.pcText;
        EXPECT_EQ(i, c.bToInt ? c.iValue : 99) << c.pcText;
    }

    bool b = false;
    // Text is matched without case. "yes" parses as false while "1" gives true.
    EXPECT_TRUE(String("TRUE").ToBool(b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(String("yes").ToBool(b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(String("1").ToBool(b));
    EXPECT_TRUE(b);

    uint32_t u;
    EXPECT_TRUE(String("4294967295").ToUInt(u));
    EXPECT_EQ(u, 4294967295u);
    float f;
    EXPECT_TRUE(String("2.5x").ToFloat(f));
    EXPECT_EQ(f, 2.5f);
    double d;
    EXPECT_TRUE(String("-0.125").ToDouble(d));
    EXPECT_EQ(d, -0.125);
    uint8_t u8;
    // Values are cut to the target width: 258 becomes 2, and 65535 becomes -1 as a 16-bit signed
    // value.
    EXPECT_TRUE(String("258").ToUInt8(u8));
    EXPECT_EQ(u8, 2);
    int16_t i16;
    EXPECT_TRUE(String("65535").ToInt16(i16));
    EXPECT_EQ(i16, -1);
    int8_t i8;
    EXPECT_FALSE(String("").ToInt8(i8));
    // A number after Chinese text is not read; one before it is.
    int32_t i;
    EXPECT_FALSE(String("中12").ToInt(i));
    EXPECT_TRUE(String("12中").ToInt(i));
    EXPECT_EQ(i, 12);
    // Long texts are read too.
    EXPECT_TRUE(String((std::string(300, ' ') + "77").c_str()).ToInt(i));
    EXPECT_EQ(i, 77);
}

TEST(String, FormatThousands)
{
    // Inner groups keep their leading zeros, so 1005 becomes "1,005". The wide form must give the
    // same text.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1005, "1,005"},
        {10050, "10,050"},
        {1000000, "1,000,000"},
        {1002003, "1,002,003"},
        {4294967295u, "4294,967,295"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Std(String::FormatThousands(c.first)), c.second);
        EXPECT_EQ(String(WString::FormatThousands(c.first)), String(c.second));
    }
}

TEST(String, PathHelpers)
{
    struct Case
    {
        const char* pcPath;
        const char* pcName;
        const char* pcDir;
        const char* pcExt;
        const char* pcNoExt;
    };
    // Both '/' and '\\' separate folders. The extension is what follows the last dot, so "c.d.e"
    // gives "e". The wide functions must agree with the narrow ones.
    const Case cases[] = {
        {"dir.x/file", "file", "dir.x/", "x/file", "dir"},
        {"a.txt", "a.txt", "", "txt", "a"},
        {".cfg", ".cfg", "", "cfg", ".cfg"},
        {"ui\\skin\\Button.png", "Button.png", "ui\\skin\\", "png", "ui\\skin\\Button"},
        {"noext", "noext", "", "", "noext"},
        {"a/b\\c.d.e", "c.d.e", "a/b\\", "e", "a/b\\c.d"},
        // A GBK trail byte 0x5C is not a separator.
        {"图\\\xD5\x5C.png", "\xD5\x5C.png", "图\\", "png", "图\\\xD5\x5C"},
    };
    for (const Case& c : cases)
    {
        String path(c.pcPath);
        EXPECT_EQ(Std(Nx::GetFileName(path)), c.pcName) << c.pcPath;
        EXPECT_EQ(Std(Nx::GetDirectory(path)), c.pcDir) << c.pcPath;
        EXPECT_EQ(Std(Nx::GetExtension(path)), c.pcExt) << c.pcPath;
        EXPECT_EQ(Std(Nx::RemoveExtension(path)), c.pcNoExt) << c.pcPath;
        WString wide(path);
        EXPECT_EQ(String(Nx::GetFileName(wide)), String(c.pcName)) << c.pcPath;
        EXPECT_EQ(String(Nx::RemoveExtension(wide)), String(c.pcNoExt)) << c.pcPath;
    }
}

TEST(String, Files)
{
    NxTest::TempDir dir;
    String s;
    // Saving an empty string returns false and creates no file.
    EXPECT_FALSE(s.SaveToFile((dir / "empty.txt").c_str()));
    EXPECT_FALSE(NxTest::FileExists(dir / "empty.txt"));

    // The 13 bytes include CR LF, high bytes and an embedded zero, so the contents are compared by
    // length with memcmp.
    std::string sBytes("line\r\n\xC4\xE3\x00tail", 13);
    NxTest::WriteFile(dir / "Data.bin", sBytes);
    String loaded("unchanged");
    // A failed load leaves the previous text in place.
    EXPECT_FALSE(loaded.LoadFromFile((dir / "missing").c_str()));
    EXPECT_EQ(Std(loaded), "unchanged");
    // Any separator and any letter case find the file.
    ASSERT_TRUE(loaded.LoadFromFile((dir.Path() + "\\DATA.BIN").c_str()));
    EXPECT_EQ(loaded.Length(), 13u);
    EXPECT_EQ(std::memcmp(loaded.c_str(), sBytes.data(), 13), 0);
    ASSERT_TRUE(loaded.SaveToFile((dir / "copy.bin").c_str()));
    EXPECT_EQ(NxTest::ReadFile(dir / "copy.bin"), sBytes);

    // A zero-length file loads successfully as an empty string.
    NxTest::WriteFile(dir / "zero", "");
    ASSERT_TRUE(loaded.LoadFromFile((dir / "zero").c_str()));
    EXPECT_TRUE(loaded.IsEmpty());
}

TEST(WString, ConversionsThroughGbk)
{
    String gbk("中文 text");
    // Converting to UTF-16 and back must reproduce the exact bytes.
    WString wide(gbk);
    EXPECT_EQ(Std(wide), u"中文 text");
    EXPECT_EQ(Std(String(wide)), Std(gbk));
    WString fromText("abc");
    EXPECT_EQ(Std(fromText), u"abc");
    String back;
    back = u"汉字";
    EXPECT_EQ(Std(back), "汉字");
    // What GBK cannot hold becomes '?'; a broken GBK byte too.
    back = u"a\U0001F600b";
    // Only the ends and the presence of some '?' are checked, so the number of '?' characters is
    // left open.
    EXPECT_EQ(Std(back).substr(0, 1), "a");
    EXPECT_EQ(Std(back).back(), 'b');
    EXPECT_NE(Std(back).find('?'), std::string::npos);
    // An invalid byte becomes one '?', and so does a lead byte with nothing after it.
    WString broken(String("a\xFF"
                          "b"));
    EXPECT_EQ(Std(broken), u"a?b");
    WString cut(String("a\xC4"));
    EXPECT_EQ(Std(cut), u"a?");
}

TEST(WString, StorageScansAndNumbers)
{
    // The wide string has the same threshold: 51 units stay inline, and at 52 the capacity is
    // length + 1.
    WString w(std::u16string(52, u'x').c_str());
    EXPECT_TRUE(w.IsOnHeap());
    EXPECT_EQ(w.Capacity(), 53u);
    WString small(std::u16string(51, u'x').c_str());
    EXPECT_FALSE(small.IsOnHeap());

    EXPECT_TRUE(WString(u"ABC") == WString(u"abc"));
    // The accented letter is a single unit, so 'b' is found at index 1.
    EXPECT_EQ(WString(u"\u00C4b").Find(WString(u"b")), 1u);
    WString out;
    WString text(u"  \u4E2D\u6587 word ");
    EXPECT_TRUE(text.TrimmedSubString(out, 0, text.Length()));
    EXPECT_EQ(Std(out), u"\u4E2D\u6587 word");
    // A surrogate pair is one character for the cuts.
    WString pair(u"a\U0001F600b");
    // The pair occupies units 1 and 2, so end 2 would split it. The whole pair is dropped, leaving
    // "a".
    EXPECT_TRUE(pair.TrimmedSubString(out, 0, 2));
    EXPECT_EQ(Std(out), u"a");

    int32_t i;
    EXPECT_TRUE(WString(u"-42x").ToInt(i));
    EXPECT_EQ(i, -42);
    float f;
    EXPECT_TRUE(WString(u"0.5").ToFloat(f));
    EXPECT_EQ(f, 0.5f);
    EXPECT_FALSE(WString(u"\u4E2D1").ToInt(i));
    bool b;
    EXPECT_TRUE(WString(u"True").ToBool(b));
    EXPECT_TRUE(b);

    // %ls reads a wchar_t text.
    WString fmt(0, u"%d/%u %ls", -3, 7u, L"wide");
    EXPECT_EQ(Std(fmt), u"-3/7 wide");
    // The output is cut to FORMAT_UNITS units instead of the 1500 digits asked for.
    WString longFmt(0, u"%01500d", 1);
    EXPECT_EQ(longFmt.Length(), WString::FORMAT_UNITS);
}

TEST(WString, FilesAsLittleEndianPairs)
{
    NxTest::TempDir dir;
    // The six bytes are read as three units, low byte first. Saving writes them back in the same
    // order.
    NxTest::WriteFile(dir / "w.bin", std::string("a\0\x2D\x4E\x87\x65", 6));
    WString w;
    ASSERT_TRUE(w.LoadFromFile((dir / "w.bin").c_str()));
    EXPECT_EQ(w.Length(), 3u);
    EXPECT_EQ(Std(w), u"a\u4E2D\u6587");
    ASSERT_TRUE(w.SaveToFile((dir / "back.bin").c_str()));
    EXPECT_EQ(NxTest::ReadFile(dir / "back.bin"), std::string("a\0\x2D\x4E\x87\x65", 6));
    // Saving an empty wide string returns false.
    EXPECT_FALSE(WString().SaveToFile((dir / "none.bin").c_str()));
}
