// Comparisons without case fold ASCII letters only where they stand alone: the
// second byte of a two-byte GBK character compares exactly, even when it falls
// on a letter, so that two different characters never name one entry.
#include "basic/NxPointerHash.h"
#include "basic/NxString.h"
#include "basic/NxTreeNode.h"

#include <gtest/gtest.h>

using Nx::String;

namespace
{
struct NamePair
{
    const char* pcA;
    const char* pcB;
    bool bSame;
};

// E9 54 and E9 74 are two different characters whose trail bytes are 'T' and 't'.
const NamePair kPairs[] = {
    {"\xE9\x54", "\xE9\x74", false},
    {"\xE9\x41", "\xE9\x61", false},
    {"x\xE9\x54y", "X\xE9\x74Y", false},
    {"x\xE9\x54y", "X\xE9\x54Y", true},
    {"Opaque", "oPAQUE", true},
    {"\xE9\xE9\x41", "\xE9\xE9\x61", true}, // a pair, then a lone letter
    {"\xB0\xA1Name", "\xB0\xA1NAME", true},
};
} // namespace

TEST(NoCaseGbkTest, PairsCompareThroughEveryNoCaseForm)
{
    for (const NamePair& pair : kPairs)
    {
        SCOPED_TRACE(std::string(pair.pcA) + " / " + pair.pcB);
        String a(pair.pcA), b(pair.pcB);
        EXPECT_EQ(pair.bSame, a == b);
        EXPECT_EQ(pair.bSame, a.IsEqualNoCase(pair.pcB));
        EXPECT_EQ(pair.bSame, a.StartsWithNoCase(pair.pcB));
        EXPECT_EQ(pair.bSame, a.EndsWithNoCase(pair.pcB));
        EXPECT_EQ(pair.bSame ? 0u : a.Length(), a.Find(b, false));
        EXPECT_EQ(pair.bSame ? 0u : a.Length(), a.Find(b, false, 0, String::END, true));
    }
}

TEST(NoCaseGbkTest, TailsAndSearchesKeepTheCharacterBoundaries)
{
    String s("a\xE9\x54z");
    // The 'T' inside the character is not a letter to fold...
    EXPECT_FALSE(s.EndsWithNoCase("\x74z"));
    EXPECT_EQ(s.Length(), s.Find(String("t"), false));
    EXPECT_EQ(s.Length(), s.Find(String("t"), false, 0, String::END, true));
    // ...but it is still the byte it is, and lone letters fold as before.
    EXPECT_TRUE(s.EndsWithNoCase("\x54Z"));
    EXPECT_EQ(2u, s.Find(String("\x54"), false));
    EXPECT_EQ(3u, s.Find(String("Z"), false));
    EXPECT_EQ(0u, s.Find(String("A\xE9\x54"), false, 0, String::END, true));
    // A search that starts inside a character knows it.
    EXPECT_EQ(s.Length(), s.Find(String("tZ"), false, 2));
}

TEST(NoCaseGbkTest, RegistriesAndDocumentsKeepBothNames)
{
    Nx::PointerHash<int> hash;
    *hash.InsertByName("\xE9\x54") = 1;
    *hash.InsertByName("\xE9\x74") = 2;
    *hash.InsertByName("Object") = 3;
    EXPECT_EQ(3u, hash.Count());
    ASSERT_NE(nullptr, hash.FindByName("\xE9\x54"));
    EXPECT_EQ(1, *hash.FindByName("\xE9\x54"));
    EXPECT_EQ(2, *hash.FindByName("\xE9\x74"));
    EXPECT_EQ(3, *hash.FindByName("OBJECT"));
    // The hash itself still folds: both names share one key.
    EXPECT_EQ(Nx::HashString("\xE9\x54"), Nx::HashString("\xE9\x74"));

    Nx::TreeNode root;
    root.AddChild("\xE9\x54")->Value().SetInt(1);
    root.AddChild("\xE9\x74")->Value().SetInt(2);
    root.AddChild("Scale")->Value().SetInt(3);
    int32_t i = 0;
    ASSERT_TRUE(root.FindChild("\xE9\x74")->Value().GetInt(i));
    EXPECT_EQ(2, i);
    ASSERT_TRUE(root.FindChild("\xE9\x54")->Value().GetInt(i));
    EXPECT_EQ(1, i);
    ASSERT_TRUE(root.FindChild("sCALE")->Value().GetInt(i));
    EXPECT_EQ(3, i);
}
