// The synchronised text: which operations count as a change, which cuts are
// reported under which title, the guard and the previous value.
#include "MsgTestSupport.h"
#include "Sync/TScString.h"
#include "SyncTestSupport.h"

#include <functional>

namespace
{
struct StringCase
{
    const char* pcStart;
    const char* pcName;
    std::function<void(TScString&)> op;
    const char* pcResult;
    bool bChanged;
    const char* pcWarning; // title of the cut report, or null
};

const char* const kSet = "TScString::__SetValue() warning !";
const char* const kAppend = "TScString::+=() warning !";
const char* const kReplace = "TScString::ReplaceSubString() warning !";
} // namespace

TEST(SyncStringTest, EachOperationChangesAndReportsAsItShould)
{
    const StringCase cases[] = {
        {"abc", "assign longer", [](TScString& s) { s = "abcdefg"; }, "abcde", true, kSet},
        {"abc", "assign equal", [](TScString& s) { s = TUtString("abc"); }, "abc", false, nullptr},
        {"abc", "unguarded", [](TScString& s) { s.__SetValue("xy"); }, "xy", true, nullptr},
        {"abc", "assign element", [](TScString& s) { s = TScString("q", 9); }, "q", true, nullptr},
        {"abc", "append char", [](TScString& s) { s += 'x'; }, "abcx", true, nullptr},
        {"abcde", "append char at the maximum", [](TScString& s) { s += 'x'; }, "abcde", true, kAppend},
        {"abc", "append empty", [](TScString& s) { s += ""; }, "abc", false, nullptr},
        {"abc", "append text cut", [](TScString& s) { s += TUtString("xyz"); }, "abcxy", true, kAppend},
        {"abc", "append element", [](TScString& s) { s += TScString("d", 5); }, "abcd", true, nullptr},
        {"abcb", "remove first", [](TScString& s) { s -= "b"; }, "acb", true, nullptr},
        {"abc", "remove absent", [](TScString& s) { s -= TUtString("z"); }, "abc", false, nullptr},
        {"", "empty an empty", [](TScString& s) { s.Empty(); }, "", false, nullptr},
        {"abc", "empty", [](TScString& s) { s.Empty(); }, "", true, nullptr},
        {"abc", "cut 0 left", [](TScString& s) { s.CutLeft(0); }, "abc", false, nullptr},
        {"abc", "cut 1 left", [](TScString& s) { s.CutLeft(1); }, "bc", true, nullptr},
        {"abc", "cut all right", [](TScString& s) { s.CutRight(10); }, "", true, nullptr},
        {"", "cut an empty", [](TScString& s) { s.CutRight(1); }, "", true, nullptr},
        {"abc", "replace and cut", [](TScString& s) { s.ReplaceSubString("b", "BBBB", false); }, "aBBBB",
         true, kReplace},
        {"abc", "replace absent", [](TScString& s) { s.ReplaceSubString("z", "y", false); }, "abc", false,
         nullptr},
        {"abab", "replace every", [](TScString& s) { s.ReplaceSubString("ab", "c", true); }, "cc", true,
         nullptr},
        {"abc", "replace char", [](TScString& s) { s.ReplaceChar('a', 'z'); }, "zbc", true, nullptr},
        {"abc", "replace absent char", [](TScString& s) { s.ReplaceChar('q', 'z'); }, "abc", false, nullptr},
        {"aba", "reverse a palindrome", [](TScString& s) { s.Reverse(); }, "aba", false, nullptr},
        {"abc", "reverse", [](TScString& s) { s.Reverse(); }, "cba", true, nullptr},
        {"aBc", "upper", [](TScString& s) { s.MakeUpper(); }, "ABC", true, nullptr},
        {"ABC", "upper already", [](TScString& s) { s.MakeUpper(); }, "ABC", false, nullptr},
        {"\xB0\x61", "upper skips a double-byte character", [](TScString& s) { s.MakeUpper(); }, "\xB0\x61",
         false, nullptr},
        {"ABC", "lower", [](TScString& s) { s.MakeLower(); }, "abc", true, nullptr},
    };
    for (const StringCase& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        FakeElementOwner owner;
        TScString s(c.pcStart, 5);
        s.SetOwner(&owner);
        s.SetElementID(8);
        MsgReportRecorder reports;
        c.op(s);
        EXPECT_EQ(std::string(s.GetValue().GetBuffer()), c.pcResult);
        EXPECT_EQ(std::string(s.GetPrevValue().GetBuffer()), c.pcStart);
        EXPECT_EQ(owner.m_changed.size(), c.bChanged ? 1u : 0u);
        EXPECT_EQ(s.GetChangeCount(), c.bChanged ? 0 : TSC_NO_CHANGE);
        if (c.pcWarning == nullptr)
        {
            EXPECT_TRUE(reports.All().empty()) << reports.Dump();
        }
        else
        {
            EXPECT_TRUE(reports.Has(c.pcWarning, "_m_sString out of length, cut it out ! (elementID:8)",
                                    TUT_REPORT_KIND_WARNING, TUT_REPORT_MODE_SHOW))
                << reports.Dump();
        }
    }
}

TEST(SyncStringTest, ConstructorsAndSetMaxLengthCutSilently)
{
    MsgReportRecorder reports;
    TScString a("abcdef", 3);
    TScString b(TUtString("abcdef"), 2);
    TScString c(a, 1);
    TScString d('x', 0);
    TScString e("abcdef", 64, 4);
    EXPECT_EQ(a.GetValue(), "abc");
    EXPECT_EQ(b.GetValue(), "ab");
    EXPECT_EQ(c.GetValue(), "a");
    EXPECT_EQ(d.GetValue(), "");
    EXPECT_EQ(e.GetValue(), "abcd");
    a.SetMaxLength(2);
    EXPECT_EQ(a.GetValue(), "ab");
    EXPECT_EQ(a.GetChangeCount(), TSC_NO_CHANGE);
    EXPECT_TRUE(reports.All().empty()) << reports.Dump();
}

TEST(SyncStringTest, NoOperationTouchesALockedOrForeignValue)
{
    FakeElementOwner owner;
    owner.m_iRole = SYNC_ROLE_PROXY;
    owner.m_bConnected = true;
    owner.m_iUploadLevel = 99;
    TScString s("abc", 10);
    s.SetSyncLevel(5); // a proxy never changes download elements
    s.SetOwner(&owner);
    s = "xyz";
    s += 'q';
    s += "q";
    s -= "a";
    s.Empty();
    s.CutLeft(1);
    s.CutRight(1);
    EXPECT_EQ(s.ReplaceSubString("a", "b", false), 0);
    EXPECT_EQ(s.ReplaceChar('a', 'b'), 0);
    s.Reverse();
    s.MakeUpper();
    EXPECT_EQ(s.GetValue(), "abc");
    EXPECT_EQ(s.GetPrevValue(), ""); // not even the previous value moves
    EXPECT_TRUE(owner.m_changed.empty());

    // A negative level within the upload level is the proxy's to change.
    s.SetSyncLevel(-5);
    s += "d";
    EXPECT_EQ(s.GetValue(), "abcd");
    EXPECT_EQ(s.GetPrevValue(), "abc");
}

TEST(SyncStringTest, AReceivedTextIsCutWithALogOnlyReport)
{
    TScString sent("abcdefgh", 100);
    TUtMemoryStream stream(64);
    ASSERT_TRUE(sent.SerializeTo(stream));
    EXPECT_EQ(stream.GetBitSize(), 16u + 9 * 8); // 11-bit length, fill, 8 bytes and the terminator
    stream.SetBitPos(0);
    TScString received("", 4);
    received.SetElementID(3);
    MsgReportRecorder reports;
    ASSERT_TRUE(received.SerializeFrom(stream, false));
    EXPECT_EQ(received.GetValue(), "abcd");
    EXPECT_TRUE(reports.Has(kSet, "_m_sString out of length, cut it out ! (elementID:3)",
                            TUT_REPORT_KIND_WARNING, TUT_REPORT_MODE_LOG));
}

TEST(SyncStringTest, DoubleByteAwareReplaceNeverStartsInsideACharacter)
{
    // 0xB0 0x61 is one double-byte character whose second byte is 'a'.
    TScString s("\xB0\x61"
                "a",
                10);
    EXPECT_EQ(s.ReplaceSubString("a", "b", true), 1);
    EXPECT_EQ(std::string(s.GetValue().GetBuffer()), "\xB0\x61"
                                                     "b");
    TScString plain("\xB0\x61"
                    "a",
                    10);
    EXPECT_EQ(plain.ReplaceSubString("a", "b", false), 2);
}
