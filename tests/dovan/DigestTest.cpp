/*
 * Tests the MD5 and CRC-32 helpers against known digests and against each other. Whole-buffer,
 * byte-by-byte, one-call and two-part MD5 updates must all give the same digest, and Final must
 * wipe the context. The CRC fast path is compared with ReferenceCrc, which takes one table step
 * per byte, over many lengths and start offsets; piecewise updates and the file form are checked
 * the same way. Pattern supplies fixed pseudo-random bytes, so any failure repeats on every run.
 */
#include "Utility/TUtCRC32.h"
#include "Utility/TUtMD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string Hex(const uint8_t* p, size_t n)
{
    std::string s;
    char ac[3];
    for (size_t i = 0; i < n; ++i)
    {
        // Each byte becomes two lowercase hex digits; ac has room for both digits and the
        // terminator.
        std::snprintf(ac, sizeof(ac), "%02x", p[i]);
        s += ac;
    }
    return s;
}

std::string Md5Whole(const std::string& sText)
{
    uint8_t ac[16];
    TUtMd5Context context;
    TUtMd5Init(&context);
    TUtMd5Update(&context, sText.data(), sText.size());
    TUtMd5Final(ac, &context);
    return Hex(ac, 16);
}

std::string Md5ByteByByte(const std::string& sText)
{
    uint8_t ac[16];
    TUtMd5Context context;
    TUtMd5Init(&context);
    for (char c : sText)
        TUtMd5Update(&context, &c, 1);
    TUtMd5Final(ac, &context);
    return Hex(ac, 16);
}

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    uint32_t x = 0x9e3779b9;
    for (auto& b : v)
    {
        x = x * 1103515245u + 12345u;
        // Each output byte is bits 23 to 30 of the running state.
        b = uint8_t(x >> 23);
    }
    return v;
}
} // namespace

TEST(Md5, Rfc1321SuiteWholeAndByteByByte)
{
    const struct
    {
        const char* pcText;
        const char* pcDigest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Md5Whole(c.pcText), c.pcDigest) << '"' << c.pcText << '"';
        EXPECT_EQ(Md5ByteByByte(c.pcText), c.pcDigest) << '"' << c.pcText << '"';
        EXPECT_EQ(TUtMd5Hex(c.pcText, std::strlen(c.pcText)), c.pcDigest) << '"' << c.pcText << '"';
    }
}

TEST(Md5, MillionAsCrossesTheThirtyTwoBitByteCountOfManyBlocks)
{
    std::string s(1000000, 'a');
    // One update covering 15625 blocks of 64 bytes.
    EXPECT_EQ(Md5Whole(s), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, AnySplitGivesTheSameDigestAsOnePiece)
{
    // Lengths around the 56- and 64-byte padding boundaries, split at every point.
    std::vector<uint8_t> data = Pattern(200);
    // A 55-byte tail plus the pad byte and the 8-byte length fills exactly one 64-byte block (55 +
    // 1 + 8 = 64), while 56 needs an extra block; the other lengths sit at block edges or just
    // beside them.
    for (size_t n : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 200u})
    {
        uint8_t acWhole[16];
        TUtMd5(data.data(), n, acWhole);
        // cut runs from 0 to n inclusive, so an empty first part and an empty second part are both
        // tried.
        for (size_t cut = 0; cut <= n; ++cut)
        {
            TUtMd5Context context;
            TUtMd5Init(&context);
            TUtMd5Update(&context, data.data(), cut);
            TUtMd5Update(&context, data.data() + cut, n - cut);
            uint8_t ac[16];
            TUtMd5Final(ac, &context);
            ASSERT_EQ(0, std::memcmp(ac, acWhole, 16)) << "length " << n << " cut " << cut;
        }
    }
}

TEST(Md5, FinalClearsTheContextAndCountsBitsWithCarry)
{
    TUtMd5Context context;
    TUtMd5Init(&context);
    EXPECT_EQ(context.iByteReverse, 0);
    context.aCount[0] = 0xFFFFFFF8u; // one byte short of a carry into the high word
    TUtMd5Update(&context, "xy", 2);
    // Two bytes add 16 bits: 0xFFFFFFF8 + 16 wraps the low word to 8 and carries 1 into the high
    // word, which shows that aCount counts bits.
    EXPECT_EQ(context.aCount[0], 8u);
    EXPECT_EQ(context.aCount[1], 1u);

    uint8_t ac[16];
    TUtMd5Final(ac, &context);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&context);
    // Every byte of the context must be zero after Final, not just the digest state.
    for (size_t i = 0; i < sizeof(context); ++i)
        ASSERT_EQ(p[i], 0) << "byte " << i;
}

TEST(Crc32, StandardCheckValueEmptyInputAndTable)
{
    uint32_t n = 1234;
    // The result is the known check value whatever n held before, so the call overwrites the word
    // instead of continuing from it.
    TUtCrc32("123456789", 9, &n);
    EXPECT_EQ(n, 0xCBF43926u);
    TUtCrc32("", 0, &n);
    // With no input the all-ones start value is inverted at the end, giving 0.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(TUtCrc32Table()[0], 0u);
    EXPECT_EQ(TUtCrc32Table()[1], 0x77073096u);
    EXPECT_EQ(TUtCrc32Table()[255], 0x2D02EF8Du);
}

// The reference: one table step per byte, as the checksum is defined.
uint32_t ReferenceCrc(const uint8_t* p, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        crc = TUtCrc32Table()[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

TEST(Crc32, FastPathsAgreeWithTheByteDefinitionAtEveryLengthAndAlignment)
{
    std::vector<uint8_t> data = Pattern(4096 + 64);
    // Offsets 0 to 15 change the start alignment and lengths 0 to 1100 change the leftover tail,
    // so every combination is compared with the per-byte reference.
    for (size_t nOffset = 0; nOffset < 16; ++nOffset)
        for (size_t n = 0; n <= 1100; ++n)
        {
            uint32_t crc;
            TUtCrc32(data.data() + nOffset, n, &crc);
            ASSERT_EQ(crc, ReferenceCrc(data.data() + nOffset, n)) << "offset " << nOffset << " length " << n;
        }
    uint32_t crc;
    TUtCrc32(data.data(), 4096 + 64, &crc);
    // The full 4160-byte buffer adds one longer run.
    EXPECT_EQ(crc, ReferenceCrc(data.data(), 4096 + 64));
}

TEST(Crc32, UpdateInPiecesEqualsOnePieceAndLengthZeroChangesNothing)
{
    std::vector<uint8_t> data = Pattern(3000);
    uint32_t nWhole;
    TUtCrc32(data.data(), data.size(), &nWhole);
    for (size_t cut : {0u, 1u, 7u, 256u, 1500u, 2999u, 3000u})
    {
        // TUtCrc32Update neither presets nor inverts the value, so the caller starts with all ones
        // and inverts at the end, the same as ReferenceCrc.
        uint32_t crc = 0xFFFFFFFFu;
        TUtCrc32Update(data.data(), cut, &crc);
        // A zero-length update must leave crc unchanged.
        TUtCrc32Update(data.data() + cut, 0, &crc);
        TUtCrc32Update(data.data() + cut, data.size() - cut, &crc);
        EXPECT_EQ(~crc, nWhole) << "cut " << cut;
    }
}

TEST(Crc32, FileDigestAndMissingFileLeavesTheWordUntouched)
{
    std::vector<uint8_t> data = Pattern(10000); // more than two 4096-byte chunks
    char acPath[] = "/tmp/dv_crc_XXXXXX";
    // mkstemp fills in the XXXXXX of acPath in place and opens a new file under that unique name.
    int fd = mkstemp(acPath);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, data.data(), data.size()), ssize_t(data.size()));
    close(fd);

    uint32_t nFile = 0, nBuffer = 0;
    TUtCrc32File(acPath, &nFile);
    TUtCrc32(data.data(), data.size(), &nBuffer);
    EXPECT_EQ(nFile, nBuffer);
    unlink(acPath);

    uint32_t n = 0x5A5A5A5Au;
    // The file was unlinked above, so opening it fails and n keeps the value it had before the
    // call.
    TUtCrc32File(acPath, &n);
    EXPECT_EQ(n, 0x5A5A5A5Au);
}
