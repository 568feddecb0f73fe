/*
 * Tests TUtCryptFile, which XORs file bytes with a repeating key; XorWithKey builds the expected
 * raw bytes from the plain data. The tests cover writes split across calls, typed stream
 * operators, reading back with the same or another key, a short read that is reported once through
 * FileReports, argument checks, and the refusal of compression and text mode. Each writer sits in
 * its own scope, so its destructor closes the file before the raw bytes are read back.
 */
#include "Utility/TUtCryptFile.h"

#include "testkit/FileReports.h"
#include "testkit/FileTestDir.h"

namespace
{
const uint32_t kWrite = TUtFile::MODE_WRITE;
const uint32_t kRead = TUtFile::MODE_READ;

std::string XorWithKey(const std::string& plain, const std::string& key)
{
    std::string s = plain;
    // Data byte i is paired with key byte i % key.size(), so the key restarts at every multiple of
    // its length; the key must be non-empty because its size is the modulus.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>(s[i] ^ key[i % key.size()]);
    return s;
}
} // namespace

class UtCryptFile : public FileTestDir
{
};

TEST_F(UtCryptFile, OneKeyPositionRunsThroughEveryWrite)
{
    const char* pcPlain = "1234567";
    {
        TUtCryptFile file("key", P("whole").c_str(), kWrite);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.IsBinary());
        EXPECT_EQ(file.Write(pcPlain, 7), 7u);
    }
    {
        TUtCryptFile file("key", P("split").c_str(), kWrite);
        EXPECT_EQ(file.Write(pcPlain, 3), 3u);
        EXPECT_EQ(file.Write(pcPlain + 3, 4), 4u);
    }
    EXPECT_EQ(Get(P("whole")), XorWithKey(pcPlain, "key"));
    EXPECT_EQ(Get(P("split")), Get(P("whole")));
}

TEST_F(UtCryptFile, KeysOfOneByteAndOfTheDataLength)
{
    {
        TUtCryptFile file("\x5A", P("one").c_str(), kWrite);
        file.Write("abc", 3);
    }
    EXPECT_EQ(Get(P("one")), XorWithKey("abc", "\x5A"));
    {
        // A key as long as the data uses each byte once; the next write starts again.
        TUtCryptFile file("XYZ", P("exact").c_str(), kWrite);
        file.Write("abc", 3);
        file.Write("d", 1);
    }
    EXPECT_EQ(Get(P("exact")), XorWithKey("abcd", "XYZ"));
}

TEST_F(UtCryptFile, TypedValuesAreEncipheredFieldByField)
{
    {
        TUtCryptFile file("Qm7Pz!", P("typed").c_str(), kWrite | TUtFile::MODE_BINARY);
        // Each string is stored as a 4-byte little-endian length followed by its characters, and
        // the int as 4 bytes; the resulting 9 + 7 + 4 = 20 bytes are enciphered as one stream with
        // the 6-byte key.
        file << TUtString("label") << TUtString(" = ") << 42;
    }
    const std::string sPlain =
        std::string("\x05\0\0\0label", 9) + std::string("\x03\0\0\0 = ", 7) + std::string("\x2A\0\0\0", 4);
    EXPECT_EQ(Get(P("typed")), XorWithKey(sPlain, "Qm7Pz!"));

    TUtCryptFile in("Qm7Pz!", P("typed").c_str(), kRead);
    TUtString sLabel, sSep;
    int i = 0;
    in >> sLabel >> sSep >> i;
    EXPECT_STREQ(sLabel.GetBuffer(), "label");
    EXPECT_STREQ(sSep.GetBuffer(), " = ");
    EXPECT_EQ(i, 42);
}

TEST_F(UtCryptFile, AnotherKeyGivesPlainBytesOnlyWhereTheKeysAgree)
{
    {
        TUtCryptFile file("abcd", P("f").c_str(), kWrite);
        file.Write("wxyzwxyz", 8);
    }
    TUtCryptFile in("aXcX", P("f").c_str(), kRead);
    char ac[8];
    ASSERT_EQ(in.Read(ac, 8), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ac[i] == "wxyzwxyz"[i], i % 2 == 0) << i;
}

TEST_F(UtCryptFile, ATruncatedReadIsReportedAndStaysAligned)
{
    {
        TUtCryptFile file("key", P("short").c_str(), kWrite);
        file.Write("abcde", 5);
    }
    FileReports reports;
    TUtCryptFile in("key", P("short").c_str(), kRead);
    char ac[8] = {};
    EXPECT_EQ(in.Read(ac, 3), 3u);
    EXPECT_EQ(reports.Count(), 0u);
    // Only 2 of the 5 bytes remain, so 2 are returned and one warning is raised that names the
    // requested size 4. The correct 'abcde' shows that the key position kept pace with the bytes
    // actually read.
    EXPECT_EQ(in.Read(ac + 3, 4), 2u);
    EXPECT_EQ(std::string(ac, 5), "abcde");
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.All()[0].sTitle, "TUtCryptFile::Read() warning !");
    EXPECT_EQ(reports.All()[0].sText, "Read Error, read size: 4, file: " + P("short"));
    EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_SHOW);
    EXPECT_EQ(reports.All()[0].iKind, TUT_REPORT_KIND_ERROR);
    // At the end nothing more comes, and that is no error.
    EXPECT_EQ(in.Read(ac, 4), 0u);
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_TRUE(in.IsEOF());
}

TEST_F(UtCryptFile, KeysAndBuffersAreChecked)
{
    TUtCryptFile file("ab", P("k").c_str(), kWrite);
    char ac[4] = {1, 2, 3, 4}, out[4];
    // A null output buffer, a null input buffer and a zero length are each refused.
    EXPECT_FALSE(file.Encrypt(out, nullptr, 4));
    EXPECT_FALSE(file.Encrypt(nullptr, ac, 4));
    EXPECT_FALSE(file.Encrypt(out, ac, 0));
    EXPECT_TRUE(file.Encrypt(out, ac, 3)); // key position now 1
    EXPECT_FALSE(file.SetKey(""));
    EXPECT_TRUE(file.SetKey("xyz")); // the position is kept
    // Encrypting 3 bytes with 'ab' left the position at 1, and position 1 of 'xyz' is 'y', so the
    // first byte 1 comes out as 1 ^ 'y'. This shows that SetKey kept the position and that Decrypt
    // applies the same XOR.
    EXPECT_TRUE(file.Decrypt(out, ac, 1));
    EXPECT_EQ(out[0], 1 ^ 'y');

    // With an empty key the bytes are stored plain.
    TUtCryptFile plain("", P("p").c_str(), kWrite);
    plain.Write("raw", 3);
    // Flush pushes the bytes to the file while plain is still open, so the read that follows sees
    // them.
    plain.Flush();
    EXPECT_EQ(Get(P("p")), "raw");
}

TEST_F(UtCryptFile, TheCipherWorksOnTheStreamNeverOnACompressedBody)
{
    {
        TUtCryptFile file("k", P("c").c_str(), kWrite | TUtFile::MODE_COMPRESS);
        // MODE_COMPRESS is dropped from the mode at open and SetCompress(true) fails, so the XOR
        // applies directly to the bytes on disk.
        EXPECT_EQ(file.GetMode() & TUtFile::MODE_COMPRESS, 0u);
        EXPECT_FALSE(file.SetCompress(true));
        file.Write("ab", 2);
    }
    EXPECT_EQ(Get(P("c")), XorWithKey("ab", "k"));
    FILE* pStream = std::fopen(P("c").c_str(), "rb");
    // Reading through a stream opened outside the class deciphers the same way as opening by path.
    TUtCryptFile over("k", pStream, kRead, true);
    char ac[2];
    EXPECT_EQ(over.Read(ac, 2), 2u);
    EXPECT_EQ(std::string(ac, 2), "ab");
}

TEST(UtCryptFileDeath, TextModeIsACallersMistake)
{
    // Text mode trips an assertion that prints the failed expression and exits with code 1; the
    // parentheses are escaped because the expected text is a regular expression.
    EXPECT_EXIT(TUtCryptFile("k", "/tmp/never", TUtFile::MODE_TEXT | TUtFile::MODE_WRITE),
                testing::ExitedWithCode(1), "Assertion failed, exp: \"\\(mode & MODE_TEXT\\) == false\"");
}
