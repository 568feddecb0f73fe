/*
 * Checks the tokenizer that splits text, from a string or an open FILE*, into runs of non-blank
 * characters. Each listed separator character comes out as a token of its own. A table of cases
 * drives the splitting rules through two Tokens helpers that drain NextToken into a vector. The
 * other tests cover line counting, token and character push-back, the raw reads ReadUntil and
 * ReadCount, zero bytes, file ownership and text ownership. The GetLine results the tests expect
 * match a zero-based line count plus the argument, which is passed as 0 or 1.
 */
#include "Utility/TUtTokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Drains the tokenizer until the first false from NextToken. Each token's buffer is copied into a
// std::string, so the results compare directly with EXPECT_EQ.
std::vector<std::string> Tokens(TUtTokenizer& tok)
{
    std::vector<std::string> out;
    // One TUtString is reused for every token; push_back copies each token before the next
    // NextToken overwrites it.
    TUtString s;
    while (tok.NextToken(s))
        out.push_back(s.GetBuffer());
    return out;
}

// Builds a tokenizer over a string copy of pcText. With an empty separator set only blanks split,
// as the table's "" cases show.
std::vector<std::string> Tokens(const char* pcText, const char* pcSeparators)
{
    TUtTokenizer tok(TUtString(pcText), pcSeparators);
    return Tokens(tok);
}

// Tab is no blank to the tokenizer: the "a\tb c" case keeps it inside a token. Carriage return is
// a blank unless it is listed. Listing both here makes each come out as a token, and the double
// quote splits too.
const char* const kTableSeparators = ",#\t\r\"";

struct Case
{
    const char* pcText;
    const char* pcSeparators;
    std::vector<std::string> tokens;
};
} // namespace

TEST(Tokenizer, SplitsAtBlanksAndSeparators)
{
    // Empty or blank-only text yields no token, and adjacent separators give one token each. A
    // quoted phrase is not kept together, because its quotes are just separators. The byte cases
    // expect a lead byte to stay joined to the byte after it, even when that byte equals a
    // separator, a quote or a blank; a lead byte at the very end yields nothing.
    const Case cases[] = {
        {"a,b", ",", {"a", ",", "b"}},
        {"  x y\r\nz", "", {"x", "y", "z"}},
        {"", ",", {}},
        {"  \r\n \n", ",", {}},
        {",,", ",", {",", ","}},
        {"a\tb c", "", {"a\tb", "c"}},
        {"a\tb", kTableSeparators, {"a", "\t", "b"}},
        {"1\t\"two words\"\r\n", kTableSeparators, {"1", "\t", "\"", "two", "words", "\"", "\r"}},
        {"key = value # note", "=#", {"key", "=", "value", "#", "note"}},
        {"192.168.0.1", ".", {"192", ".", "168", ".", "0", ".", "1"}},
        // a double-byte character stays whole whatever its second byte looks like
        {"\xb0\x2c,\xb0\x20x", ",", {"\xb0\x2c", ",", "\xb0\x20x"}},
        {"a\x81\"b", kTableSeparators, {"a\x81\"b"}},
        {"\xd6\xd0\xce\xc4 \xb2\xe2", "", {"\xd6\xd0\xce\xc4", "\xb2\xe2"}},
        {"\xd6\xd0\n", "", {"\xd6\xd0"}},
        // a lead byte with nothing after it is no character
        {"ab\xb0", "", {"ab"}},
        {"\xb0", "", {}},
    };
    // The text goes into the failure message so that a failing row can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.pcText, c.pcSeparators), c.tokens) << "text: " << c.pcText;
}

TEST(Tokenizer, ZeroBytesCountAsBlanks)
{
    // Two zero bytes, one of them right after a lead byte. The expected a, b, c shows that zero
    // splits like a blank and that the lone lead byte before it is dropped.
    const char acText[] = {'a', 0, 'b', ' ', '\xb0', 0, 'c'};
    // The bytes go through a temporary file because a C string would end at the first zero; fwrite
    // with sizeof keeps both zeros.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(acText, 1, sizeof(acText), f);
    // After the write the stream sits at its end, so it is rewound before the tokenizer reads it.
    std::rewind(f);
    TUtTokenizer fromFile(f, ",");
    EXPECT_EQ(Tokens(fromFile), (std::vector<std::string>{"a", "b", "c"}));
    std::fclose(f);
}

TEST(Tokenizer, CountsLinesAndPushesBack)
{
    // Default separators. "x" and "y" sit on the first line and "z" on the second.
    TUtTokenizer tok(TUtString("  x y\r\nz"));
    TUtString s;
    EXPECT_EQ(tok.GetLine(1), 1);
    ASSERT_TRUE(tok.NextToken(s));
    ASSERT_TRUE(tok.NextToken(s));
    // After "y" the "\r\n" has not yet been counted, so the zero-based line is still 0.
    EXPECT_EQ(tok.GetLine(0), 0);
    ASSERT_TRUE(tok.NextToken(s));
    EXPECT_EQ(s, "z");
    EXPECT_EQ(tok.GetLine(0), 1);
    EXPECT_EQ(tok.GetLine(1), 2);

    // Pushed-back tokens come out last in, first out. With the text already drained, HasMoreTokens
    // turns false once both have been taken.
    tok.PushBack(TUtString("first"));
    tok.PushBack(TUtString("second"));
    EXPECT_TRUE(tok.HasMoreTokens());
    ASSERT_TRUE(tok.NextToken(s));
    EXPECT_EQ(s, "second");
    ASSERT_TRUE(tok.NextToken(s));
    EXPECT_EQ(s, "first");
    EXPECT_FALSE(tok.HasMoreTokens());
    EXPECT_FALSE(tok.NextToken(s));
}

TEST(Tokenizer, HasMoreTokensKeepsTheTokenAndItsLine)
{
    TUtTokenizer tok(TUtString("\n\nabc def"), "");
    EXPECT_TRUE(tok.HasMoreTokens());
    EXPECT_TRUE(tok.HasMoreTokens());
    TUtString s;
    ASSERT_TRUE(tok.NextTokenUpper(s));
    EXPECT_EQ(s, "ABC");
    EXPECT_EQ(tok.GetLine(1), 3);
}

TEST(Tokenizer, CharacterPushBackUndoesTheLineCount)
{
    // UngetChar has to undo the count that reading '\n' added; otherwise reading it again would
    // give a line of 2 instead of 1.
    TUtTokenizer tok(TUtString("a\nb"));
    char c;
    ASSERT_TRUE(tok.ReadChar(c));
    ASSERT_TRUE(tok.ReadChar(c));
    EXPECT_EQ(c, '\n');
    EXPECT_EQ(tok.GetLine(0), 1);
    tok.UngetChar(c);
    EXPECT_EQ(tok.GetLine(0), 0);
    ASSERT_TRUE(tok.ReadChar(c));
    EXPECT_EQ(c, '\n');
    EXPECT_EQ(tok.GetLine(0), 1);
}

TEST(Tokenizer, ReadUntilLeavesTheStopForTheNextToken)
{
    // A comment line: the parser reads the rest of the line raw.
    TUtTokenizer tok(TUtString("# a  comment, here\nnext"), "#,");
    TUtString s;
    ASSERT_TRUE(tok.NextToken(s));
    EXPECT_EQ(s, "#");
    // ReadUntil takes raw text after the "#" token, up to but not including the stop. The comma
    // and the double space survive, and the newline stays unread, so the line is still 0 until
    // NextToken passes it.
    ASSERT_TRUE(tok.ReadUntil(s, '\n'));
    EXPECT_EQ(s, " a  comment, here");
    EXPECT_EQ(tok.GetLine(0), 0);
    ASSERT_TRUE(tok.NextToken(s));
    EXPECT_EQ(s, "next");
    EXPECT_EQ(tok.GetLine(0), 1);

    // The input ends before the stop: false with what was read.
    TUtTokenizer open(TUtString("abc"));
    // When the stop is missing, the call returns false but s keeps everything that was read.
    EXPECT_FALSE(open.ReadUntil(s, ';'));
    EXPECT_EQ(s, "abc");
    // Nothing left: false at once, the text untouched.
    EXPECT_FALSE(open.ReadUntil(s, 0));
    EXPECT_EQ(s, "abc");

    TUtTokenizer rest(TUtString("x y\nz"));
    // A stop of 0 reads the rest of the input, newline included, and returns true when there was
    // something to read.
    ASSERT_TRUE(rest.ReadUntil(s, 0));
    EXPECT_EQ(s, "x y\nz");
}

TEST(Tokenizer, ReadCountTakesRawCharacters)
{
    // ReadCount returns the number of bytes taken and ignores token rules: the leading space
    // counts. Asking past the end gives what is left (2), and at the end it gives 0 and empties s.
    TUtTokenizer tok(TUtString(" ab\xb0\xa1"));
    TUtString s;
    EXPECT_EQ(tok.ReadCount(s, 3), 3);
    EXPECT_EQ(s, " ab");
    EXPECT_EQ(tok.ReadCount(s, 10), 2);
    EXPECT_EQ(s, "\xb0\xa1");
    EXPECT_EQ(tok.ReadCount(s, 10), 0);
    EXPECT_EQ(s, "");
}

TEST(Tokenizer, ReadsAFileLeavingItOpen)
{
    // A CRLF header line and an LF data line. With '\r' listed as a separator it shows up as a
    // token, while '\n' does not, and after both newlines GetLine(1) is 3.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("id,name\r\n7,\xd5\xc5\n", f);
    std::rewind(f);
    {
        TUtTokenizer tok(f, kTableSeparators);
        EXPECT_EQ(Tokens(tok), (std::vector<std::string>{"id", ",", "name", "\r", "7", ",", "\xd5\xc5"}));
        EXPECT_EQ(tok.GetLine(1), 3);
    }
    // The tokenizer's destructor has run by here. A successful fseek is taken as the sign that the
    // stream was left open for the caller to close.
    EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0); // still open
    std::fclose(f);

    // A null FILE* gives a tokenizer that yields no tokens.
    TUtTokenizer none(static_cast<FILE*>(nullptr));
    TUtString s;
    EXPECT_FALSE(none.NextToken(s));
}

TEST(Tokenizer, KeepsItsOwnCopyOfTheText)
{
    TUtString sText("one two");
    // sText is reassigned after construction, and the tokens are still the original ones, so the
    // tokenizer keeps its own copy.
    TUtTokenizer tok(sText);
    sText = "changed";
    EXPECT_EQ(Tokens(tok), (std::vector<std::string>{"one", "two"}));
}
