/*
 * Checks the engine's growable byte buffer as the tests expect it to behave. It covers the growth
 * and move rules and dropping bytes from the front. It checks the exact little-endian bytes of
 * typed writes and variable-length counts, and that the static cursor readers give them back.
 * Reads that run short are expected to fail and leave the cursor and outputs alone. Whole files
 * are loaded into and saved from the buffer.
 */
#include "basic/NxByteBuffer.h"
#include "basic/NxString.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using Nx::ByteBuffer;

TEST(ByteBuffer, GrowthRule)
{
    ByteBuffer b;
    EXPECT_EQ(b.Data(), nullptr);
    // Appending to an empty buffer allocates at least 1024 bytes. Grow then doubles (1500 asks,
    // 1024 becomes 2048) unless the request is larger, when it takes the request exactly (2048
    // doubled is 4096, short of 5000).
    b.Append(10);
    EXPECT_EQ(b.Capacity(), 1024u);
    EXPECT_EQ(b.Size(), 10u);
    b.Grow(1500);
    EXPECT_EQ(b.Capacity(), 2048u);
    b.Grow(5000);
    EXPECT_EQ(b.Capacity(), 5000u);
    // Grow sets the size, so growing to 3 shrinks the size while the capacity stays at 5000.
    b.Grow(3);
    EXPECT_EQ(b.Size(), 3u);
    EXPECT_EQ(b.Capacity(), 5000u);
    ByteBuffer big;
    big.Grow(4000);
    EXPECT_EQ(big.Capacity(), 4000u);

    // The source of a move is left with null data and zero size.
    ByteBuffer moved(std::move(b));
    EXPECT_EQ(b.Data(), nullptr);
    EXPECT_EQ(b.Size(), 0u);
    EXPECT_EQ(moved.Size(), 3u);
    b = std::move(moved);
    EXPECT_EQ(b.Size(), 3u);
    b.Free();
    EXPECT_EQ(b.Capacity(), 0u);
}

TEST(ByteBuffer, ConsumeDropsFromTheFront)
{
    ByteBuffer b;
    b.WriteBytes("abcde", 5);
    b.Consume(0);
    EXPECT_EQ(b.Size(), 5u);
    b.Consume(3);
    ASSERT_EQ(b.Size(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.Data()), 2), "de");
    // Consuming more than the size is expected to leave an empty buffer rather than fail.
    b.Consume(5);
    EXPECT_EQ(b.Size(), 0u);
}

TEST(ByteBuffer, GoldenBytesOfTypedWritesAndCounts)
{
    ByteBuffer b;
    b.WriteU8(0x01);
    b.WriteU16(0x0302);
    b.WriteU32(0x07060504);
    b.WriteFloat(1.0f);
    b.WriteCount(254);
    b.WriteCount(255);
    b.WriteCount(0x12345);
    b.WriteString(Nx::String("ab"));
    b.WriteString("");
    b.WriteBytes(nullptr, 0);
    // Byte layout: 01; 0x0302 as 02 03; 0x07060504 as 04..07; 1.0f as 00 00 80 3f; 254 as one byte
    // fe. Counts from 255 up take an ff marker and four bytes (ff ff 00 00 00, ff 45 23 01 00).
    // Each string is its count then its bytes (02 61 62, 00), and a null zero-length write adds
    // nothing.
    EXPECT_EQ(NxTest::Hex(b.Data(), b.Size()),
              "01 02 03 04 05 06 07 00 00 80 3f fe ff ff 00 00 00 ff 45 23 01 00 02 61 62 00");

    const uint8_t* p = b.Data();
    uint32_t uLeft = b.Size();
    uint8_t u8;
    uint16_t u16;
    uint32_t u32, uCount;
    float f;
    ASSERT_TRUE(ByteBuffer::ReadU8(p, uLeft, u8));
    ASSERT_TRUE(ByteBuffer::ReadU16(p, uLeft, u16));
    ASSERT_TRUE(ByteBuffer::ReadU32(p, uLeft, u32));
    ASSERT_TRUE(ByteBuffer::ReadFloat(p, uLeft, f));
    EXPECT_EQ(u8, 1);
    EXPECT_EQ(u16, 0x0302);
    EXPECT_EQ(u32, 0x07060504u);
    EXPECT_EQ(f, 1.0f);
    for (uint32_t uExpected : {254u, 255u, 0x12345u})
    {
        ASSERT_TRUE(ByteBuffer::ReadCount(p, uLeft, uCount));
        EXPECT_EQ(uCount, uExpected);
    }
    Nx::String s;
    ASSERT_TRUE(ByteBuffer::ReadString(p, uLeft, s));
    EXPECT_STREQ(s.c_str(), "ab");
    ASSERT_TRUE(ByteBuffer::ReadString(p, uLeft, s));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(uLeft, 0u);
    EXPECT_FALSE(ByteBuffer::ReadU8(p, uLeft, u8));
}

TEST(ByteBuffer, ShortReadsFail)
{
    const uint8_t acFF[] = {0xFF, 1, 2};
    const uint8_t* p = acFF;
    uint32_t uLeft = 1, uCount = 7;
    // A 0xFF count marker with no four bytes after it fails, yet the marker stays consumed while
    // the output keeps 7.
    EXPECT_FALSE(ByteBuffer::ReadCount(p, uLeft, uCount));
    EXPECT_EQ(uLeft, 0u) << "the 0xFF byte stays consumed";
    EXPECT_EQ(uCount, 7u);

    p = acFF;
    uLeft = 3;
    uint32_t u32 = 9;
    // Only three bytes remain for a four-byte read, so it fails before moving p or uLeft.
    EXPECT_FALSE(ByteBuffer::ReadU32(p, uLeft, u32));
    EXPECT_EQ(uLeft, 3u);
    EXPECT_EQ(p, acFF);
    EXPECT_EQ(u32, 9u);

    // A string announcing 10 bytes with 9 left fails and leaves everything.
    uint8_t acString[10] = {10, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
    p = acString;
    uLeft = 10;
    Nx::String s("keep");
    EXPECT_FALSE(ByteBuffer::ReadString(p, uLeft, s));
    EXPECT_STREQ(s.c_str(), "keep");
    EXPECT_EQ(uLeft, 10u);
    EXPECT_EQ(p, acString);
    // A huge announced length is refused before anything is sized.
    const uint8_t acHuge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x'};
    p = acHuge;
    uLeft = sizeof(acHuge);
    // The marker and FF FF FF 7F announce 0x7FFFFFFF bytes with one present, so the read must
    // fail.
    EXPECT_FALSE(ByteBuffer::ReadString(p, uLeft, s));

    char acOut[4];
    p = acFF;
    uLeft = 3;
    EXPECT_TRUE(ByteBuffer::ReadBytes(p, uLeft, acOut, 0));
    EXPECT_FALSE(ByteBuffer::ReadBytes(p, uLeft, acOut, 4));
    EXPECT_EQ(uLeft, 3u);
}

TEST(ByteBuffer, WholeFiles)
{
    NxTest::TempDir dir;
    ByteBuffer b;
    b.WriteBytes("xyz", 3);
    EXPECT_FALSE(Nx::LoadFileToBuffer(b, (dir / "missing").c_str()));
    EXPECT_EQ(b.Size(), 3u);

    NxTest::WriteFile(dir / "empty", "");
    ASSERT_TRUE(Nx::LoadFileToBuffer(b, (dir / "empty").c_str()));
    EXPECT_EQ(b.Size(), 0u);

    std::string sBytes(3000, '\x5A');
    // A zero last byte checks that the load does not stop at a NUL.
    sBytes[2999] = 0;
    NxTest::WriteFile(dir / "Sub.dat", sBytes);
    // The file was written as Sub.dat, and loading through a backslash path in other case is
    // expected to succeed.
    ASSERT_TRUE(Nx::LoadFileToBuffer(b, (dir.Path() + "\\sub.DAT").c_str()));
    ASSERT_EQ(b.Size(), 3000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.Data()), 3000), sBytes);

    ASSERT_TRUE(Nx::SaveBufferToFile(b, (dir / "out.dat").c_str()));
    EXPECT_EQ(NxTest::ReadFile(dir / "out.dat"), sBytes);
    ByteBuffer empty;
    ASSERT_TRUE(Nx::SaveBufferToFile(empty, (dir / "empty.dat").c_str()));
    EXPECT_TRUE(NxTest::FileExists(dir / "empty.dat"));
    // Saving into a folder that does not exist fails instead of creating it.
    EXPECT_FALSE(Nx::SaveBufferToFile(empty, (dir / "no/such/folder/x").c_str()));

    // A file that is not a regular file (a folder) fails to load.
    EXPECT_FALSE(Nx::LoadFileToBuffer(b, dir.Path().c_str()));
    // Not seekable: the bytes that arrive are what is read.
    ASSERT_TRUE(Nx::LoadFileToBuffer(b, "/proc/self/cmdline"));
    EXPECT_GT(b.Size(), 0u);
}
