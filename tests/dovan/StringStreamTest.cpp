/*
 * Checks a stream that stores each written value as a text item and renders the items joined by
 * commas, with strings kept inside double quotes. Writes ignore the bit count argument. Reads move
 * an index through the items in write order and parse whichever item is next, whatever type it was
 * written as. Failed reads past the end leave the value and the index alone, and Reset rewinds the
 * index while keeping the items. Copying a memory stream into this one fails an assertion that the
 * stream types match.
 */
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtStringStream.h"

#include <gtest/gtest.h>

TEST(StringStream, RendersItemsCommaSeparated)
{
    TUtStringStream s;
    EXPECT_EQ(s.StreamType(), TUtStream::STREAM_STRING);
    EXPECT_TRUE(s.WriteInt(5, 3)); // the bit count is ignored
    EXPECT_TRUE(s.WriteString(TUtString("ab"), 32));
    EXPECT_TRUE(s.WriteFloat(0.5f, 12));
    TUtString sText;
    // The int is written plainly, the string in quotes and the float with six decimals.
    EXPECT_EQ(s.GetText(sText), "5,\"ab\",0.500000");

    // GetText appends.
    TUtString sMore("x=");
    // The rendered items go after "x=", not in place of it.
    EXPECT_EQ(s.GetText(sMore), "x=5,\"ab\",0.500000");
}

TEST(StringStream, EmptyStreamLeavesTheTextUnchanged)
{
    TUtStringStream s;
    TUtString sText("keep");
    EXPECT_EQ(s.GetText(sText), "keep");
    EXPECT_TRUE(s.IsEnd());
}

TEST(StringStream, BackslashesAreDoubledExceptInTheLastItem)
{
    TUtStringStream s;
    s.WriteString(TUtString("a\\b"));
    s.WriteString(TUtString("a\\b"));
    TUtString sText;
    // The first item's backslash is doubled, the last item's stays single.
    EXPECT_EQ(s.GetText(sText), "\"a\\\\b\",\"a\\b\"");

    // Commas inside items are not marked.
    TUtStringStream t;
    t.WriteString(TUtString("x,y"));
    t.WriteInt(1);
    TUtString sText2;
    // The comma inside the quoted item is written as it stands, next to the separating commas.
    EXPECT_EQ(t.GetText(sText2), "\"x,y\",1");
}

TEST(StringStream, ReadsTakeTheItemsBackInOrder)
{
    TUtStringStream s;
    s.WriteInt(-42);
    s.WriteBool(true);
    s.WriteBool(false);
    // A value past 32 bits, so the round trip must keep the full 64-bit value.
    s.WriteLongLong(-3305715970074LL);
    s.WriteFloat(3.25f);
    s.WriteString(TUtString("hi"));

    int i = 0;
    bool b1 = false, b2 = true;
    long long ll = 0;
    float f = 0;
    TUtString t;
    EXPECT_TRUE(s.ReadInt(i));
    EXPECT_EQ(i, -42);
    EXPECT_TRUE(s.ReadBool(b1));
    EXPECT_TRUE(b1);
    EXPECT_TRUE(s.ReadBool(b2));
    EXPECT_FALSE(b2);
    EXPECT_TRUE(s.ReadLongLong(ll));
    EXPECT_EQ(ll, -3305715970074LL);
    EXPECT_TRUE(s.ReadFloat(f));
    EXPECT_EQ(f, 3.25f);
    EXPECT_FALSE(s.IsEnd());
    EXPECT_TRUE(s.ReadString(t));
    // The quotes added on write are part of the item read back.
    EXPECT_EQ(t, "\"hi\"") << "strings come back inside their quotes";
    EXPECT_TRUE(s.IsEnd());

    // Past the last item: false, nothing changed, the index stays at the count.
    i = 7;
    EXPECT_FALSE(s.ReadInt(i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(s.ReadString(t));
    // The failed reads leave the index at the item count, so IsEnd stays true.
    EXPECT_EQ(s.GetReadIndex(), s.GetItemCount());

    // Reset rewinds the reads; the items stay.
    s.Reset();
    EXPECT_FALSE(s.IsEnd());
    EXPECT_TRUE(s.ReadInt(i));
    EXPECT_EQ(i, -42);
    EXPECT_EQ(s.GetItemCount(), 6);
}

TEST(StringStream, ReadsParseAnyItem)
{
    // Every read parses whatever item is next, as the string parses do.
    TUtStringStream s;
    s.WriteString(TUtString("12"));
    s.WriteFloat(2.5f);
    int i = -1;
    EXPECT_TRUE(s.ReadInt(i));
    // The item is stored as "12" with its quotes, and the leading quote makes it parse as 0.
    EXPECT_EQ(i, 0) << "a quoted item is not a number";
    EXPECT_TRUE(s.ReadInt(i));
    // The float item 2.5 read as an int gives 2.
    EXPECT_EQ(i, 2);
}

TEST(StringStreamDeathTest, CopyToAnotherKindOfStreamIsAnAssertion)
{
    // The death test runs in a child process, and "fast" runs that child directly.
    testing::FLAGS_gtest_death_test_style = "fast";
    // The child must exit with code 1 and print the failed expression; the regex escapes the
    // parentheses of the call.
    EXPECT_EXIT(
        {
            TUtMemoryStream m(4, true);
            TUtStringStream s;
            m.WriteInt(1, 1);
            m.CopyTo(&s);
        },
        testing::ExitedWithCode(1),
        "Assertion failed, exp: \"pStream->StreamType\\(\\) == StreamType\\(\\)\"");
}
