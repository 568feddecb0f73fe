// Buffers, positions and whole-stream copies, and the assertions that guard
// the callers' side of the contract.
#include "MemoryStreamReports.h"

#include <cstring>
#include <memory>

namespace
{
using Bytes_t = std::vector<uint8_t>;
using Reports_t = std::vector<StreamReport>;
} // namespace

// Each test compares Reports(), inherited from StreamReportTest, with the reports it expects.
// Identical expectations after separate steps show that a call returns only what was reported
// since the previous call, so tests call it after each step that reports.
class MemoryStreamBuffer : public StreamReportTest
{
};

TEST_F(MemoryStreamBuffer, OwnBufferIsZeroFilled)
{
    // The stream owns a 16-byte buffer. Capacity is counted in bits, 16 × 8 = 128, and position
    // and size both start at 0.
    TUtMemoryStream s(16, true);
    EXPECT_EQ(s.StreamType(), TUtStream::STREAM_MEMORY);
    EXPECT_FALSE(s.GetCheckedMode());
    EXPECT_EQ(s.GetCapacity(), 128u);
    EXPECT_EQ(s.GetPos(), 0);
    EXPECT_EQ(s.GetBitSize(), 0u);
    ASSERT_NE(s.GetBuffer(), nullptr);
    // Each of the 16 allocated bytes must read 0 before anything is written.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(s.GetBuffer()[i], 0);
    EXPECT_EQ(Reports(), Reports_t());
}

TEST_F(MemoryStreamBuffer, StreamWithoutBufferRefusesEverything)
{
    // A negative byte count logs one line and leaves no buffer and zero capacity. The zero count
    // below gives an equally empty stream with no report.
    TUtMemoryStream s(-4, true);
    EXPECT_EQ(Reports(), Reports_t{LogLine("TUtMemoryStream: creating a bitstream with size < 0\n")});
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetCapacity(), 0u);
    TUtMemoryStream t(0, false);
    EXPECT_EQ(Reports(), Reports_t());
    for (TUtMemoryStream* p : {&s, &t})
    {
        // Both empty streams must refuse a one-bit write with error 1. GetErrorState(true) returns
        // the error and clears it, so each pass starts clean.
        EXPECT_FALSE(p->WriteInt(1, 1));
        EXPECT_EQ(p->GetErrorState(true), 1);
        EXPECT_TRUE(p->WriteInt(0, 0)) << "zero bits always fit";
        // With no buffer, aligning returns byte index 0 and the current pointer is null. IsAllZero
        // has no bytes to examine and answers true.
        EXPECT_EQ(p->AlignToByte(), 0);
        EXPECT_EQ(p->GetCurrentPtr(), nullptr);
        EXPECT_TRUE(p->IsAllZero());
    }
}

TEST_F(MemoryStreamBuffer, CallersBufferIsUsedAsGivenAndNeverFreed)
{
    uint8_t acBuf[4] = {0xA5, 0x0F, 0, 0};
    {
        // The arguments are the caller's buffer, its byte count, the start position and the
        // received size in bits. Reading starts at bit 4, and 16 bits count as present.
        TUtMemoryStream s(acBuf, 4, 4, 16);
        EXPECT_EQ(s.GetBuffer(), acBuf);
        EXPECT_EQ(s.GetPos(), 4);
        EXPECT_EQ(s.GetBitSize(), 16u);
        // The stream does not own a caller's buffer, so destroying it must leave acBuf alone.
        EXPECT_FALSE(s.GetFreeBuffer());
        uint32_t u = 0;
        // Bits are taken low first. Bits 4 to 7 of 0xA5 give the low nibble 0xA, and bits 0 to 3
        // of 0x0F give the high nibble 0xF, so the result is 0xFA.
        EXPECT_TRUE(s._ReadInt(u, 8));
        EXPECT_EQ(u, 0xFAu);
        // The write runs from bit 12 to bit 28, inside the 32-bit capacity. It sets the high
        // nibble of byte 1, all of byte 2 and the low nibble of byte 3.
        EXPECT_TRUE(s._WriteInt(0xFFFF, 16));
    } // a stack buffer: freeing it would fail under AddressSanitizer
    EXPECT_EQ(acBuf[1], 0xFF);
    EXPECT_EQ(acBuf[3], 0x0F);
}

TEST_F(MemoryStreamBuffer, AttachedBlockWithHeadIsFreedFromItsHead)
{
    // A packet-like block: a 22-byte header, the stream on the payload.
    uint8_t* pcBlock = new uint8_t[22 + 32]();
    {
        TUtMemoryStream s(0, true);
        // The stream sees only the 32-byte payload, 32 × 8 = 256 bits. The last argument records
        // the start of the whole allocation, and GetBufferHead returns it.
        s.AttachBuffer(pcBlock + 22, 32, 0, 0, pcBlock);
        EXPECT_EQ(s.GetBufferHead(), pcBlock);
        EXPECT_EQ(s.GetCapacity(), 256u);
        s.WriteInt(0x3C, 8);
        // Position 0 of the stream is byte 22 of the block.
        EXPECT_EQ(pcBlock[22], 0x3C);
    } // frees pcBlock (LeakSanitizer and the delete[] check watch)
    EXPECT_EQ(Reports(), Reports_t());
}

TEST_F(MemoryStreamBuffer, AttachingOverABufferWarnsAndDropsIt)
{
    uint8_t acA[4] = {}, acB[8] = {};
    TUtMemoryStream s(16, false); // its own buffer, freed when replaced
    // Attaching replaces the stream's own 16-byte buffer, logs one warning line, and takes the
    // given position 3 and size 9.
    s.AttachBuffer(acA, 4, 3, 9);
    EXPECT_EQ(Reports(),
              Reports_t{LogLine("TUtMemoryStream: warning, attach buffer with current buffer non-null\n")});
    EXPECT_EQ(s.GetPos(), 3);
    EXPECT_EQ(s.GetBitSize(), 9u);
    // The second attach warns again because acA is still current. Capacity follows the new 8
    // bytes, giving 64 bits.
    s.AttachBuffer(acB, 8);
    EXPECT_EQ(Reports(),
              Reports_t{LogLine("TUtMemoryStream: warning, attach buffer with current buffer non-null\n")});
    EXPECT_EQ(s.GetBuffer(), acB);
    EXPECT_EQ(s.GetCapacity(), 64u);
}

TEST_F(MemoryStreamBuffer, DetachHandsTheBufferBack)
{
    TUtMemoryStream s(8, true);
    s.WriteInt(7, 5);
    // Detach gives up the buffer and leaves the stream with zero position, size and capacity. The
    // bits written so far stay in the returned bytes, so byte 0 holds 7.
    uint8_t* pcBuf = s.Detach();
    ASSERT_NE(pcBuf, nullptr);
    EXPECT_EQ(pcBuf[0], 7);
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetPos(), 0);
    EXPECT_EQ(s.GetBitSize(), 0u);
    EXPECT_EQ(s.GetCapacity(), 0u);
    delete[] pcBuf; // now the caller's
}

TEST_F(MemoryStreamBuffer, AllocAndFreeBuffer)
{
    TUtMemoryStream s(2, true);
    s.WriteInt(0xFF, 8);
    // AllocBuffer swaps the 2-byte buffer for a 4-byte one (capacity 32) whose first byte is 0
    // again. The 0xFF just written is not carried over, but position and size keep their 8.
    s.AllocBuffer(4);
    EXPECT_EQ(s.GetCapacity(), 32u);
    EXPECT_EQ(s.GetPos(), 8) << "position and size stay";
    EXPECT_EQ(s.GetBitSize(), 8u);
    EXPECT_EQ(s.GetBuffer()[0], 0);
    // After FreeBuffer the stream acts like one built without a buffer: a one-bit write fails with
    // error 1.
    s.FreeBuffer();
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetCapacity(), 0u);
    EXPECT_FALSE(s.WriteInt(1, 1));
    EXPECT_EQ(s.GetErrorState(true), 1);
    // Discards whatever the failed write reported.
    Reports();
}

TEST_F(MemoryStreamBuffer, PositionsSizesAndAlignment)
{
    TUtMemoryStream s(2, true);
    // Without a second argument, SetBitPos moves only the position, so the size stays 0.
    s.SetBitPos(13);
    EXPECT_EQ(s.GetBitSize(), 0u);
    uint32_t uBits = 0, uBytes = 0;
    // Bit 13 rounds up to bit 16, which is byte 2. The current pointer already points at byte 2.
    s.GetAlignedPos(uBits, uBytes);
    EXPECT_EQ(uBits, 16u);
    EXPECT_EQ(uBytes, 2u);
    EXPECT_EQ(s.GetCurrentPtr(), s.GetBuffer() + 2);
    EXPECT_EQ(s.GetPos(), 13) << "GetAlignedPos does not move";
    // AlignToByte returns the byte index and moves the position to it. When already aligned it
    // moves nothing.
    EXPECT_EQ(s.AlignToByte(), 2);
    EXPECT_EQ(s.GetPos(), 16);
    EXPECT_EQ(s.AlignToByte(), 2) << "already aligned";

    // With true the size follows the position. 17 bits exceed the 16-bit capacity, so GetPos
    // reports -1 while the size becomes 17, and GetByteSize rounds that up to 3 bytes.
    s.SetBitPos(17, true);
    EXPECT_EQ(s.GetPos(), -1) << "beyond the capacity";
    EXPECT_EQ(s.GetBitSize(), 17u);
    EXPECT_EQ(s.GetByteSize(), 3u);
    // An invalid position cannot be aligned and gives -1. Setting a position inside the capacity
    // makes it valid again.
    EXPECT_EQ(s.AlignToByte(), -1);
    s.SetBitPos(16);
    EXPECT_EQ(s.GetPos(), 16);

    s.SetBitPos(0);
    s.WriteInt(5, 3);
    s.Reset();
    EXPECT_EQ(s.GetPos(), 0);
    EXPECT_EQ(s.GetBitSize(), 0u);
    EXPECT_EQ(s.GetBuffer()[0], 5) << "Reset keeps the bytes";
}

TEST_F(MemoryStreamBuffer, IsAllZeroLooksAtWholeBytesOfTheSize)
{
    // With a size of 12 bits only byte 0 is whole, and the partial byte 1 is ignored. So a 1 at
    // bit 11 goes unseen, while a 1 at bit 7 makes the answer false.
    TUtMemoryStream s(4, true);
    s.SetBitPos(12, true);
    EXPECT_TRUE(s.IsAllZero());
    s.SetBitPos(11);
    s._WriteInt(1, 1); // bit 11: inside the partial byte
    EXPECT_TRUE(s.IsAllZero());
    s.SetBitPos(7);
    s._WriteInt(1, 1);
    EXPECT_FALSE(s.IsAllZero());
    // A size of 1000 bits is far past the 32-bit buffer. The check stops at the buffer's end and
    // still finds the bit set in byte 0.
    s.SetBitPos(1000, true); // a size beyond the buffer is not read beyond it
    EXPECT_FALSE(s.IsAllZero());
}

TEST_F(MemoryStreamBuffer, CopyToAppendsAtTheTargetsBytePosition)
{
    TUtMemoryStream source(4, true);
    // 0x1ABC in 13 bits is the bytes 0xBC, 0x1A. The target already holds 16 bits, so the copy
    // lands at byte 2 and ends at 16 + 13 = 29.
    source._WriteInt(0x1ABC, 13);
    TUtMemoryStream target(8, true);
    target._WriteInt(0xFFFF, 16);
    EXPECT_TRUE(source.CopyTo(&target));
    EXPECT_EQ(target.GetPos(), 29);
    EXPECT_EQ(target.GetBitSize(), 29u);
    EXPECT_EQ(Bytes(target), (Bytes_t{0xFF, 0xFF, 0xBC, 0x1A}));

    // An empty source changes nothing.
    TUtMemoryStream empty(4, true);
    // The target is rewound to bit 8, and the empty source leaves its position there.
    target.SetBitPos(8);
    EXPECT_TRUE(empty.CopyTo(&target));
    EXPECT_EQ(target.GetPos(), 8);

    // A target without room: error 1 on the source, the target untouched.
    TUtMemoryStream small(2, true);
    // From bit 8 the 13 bits would end at 21, past the 16-bit capacity. The copy is refused, the
    // error goes to the source, and the target keeps its position and bytes.
    small.SetBitPos(8);
    EXPECT_FALSE(source.CopyTo(&small));
    EXPECT_EQ(source.GetErrorState(true), 1);
    EXPECT_EQ(small.GetErrorState(false), 0);
    EXPECT_EQ(small.GetPos(), 8);
    EXPECT_EQ(small.GetBuffer()[1], 0);
    EXPECT_EQ(Reports(),
              Reports_t{Warning("CopyTo() warning !", "TUtMemoryStream::CopyTo(), memory overflow")});

    // Exactly the room left.
    small.SetBitPos(0);
    // From bit 0 the 13 bits fit into 16.
    EXPECT_TRUE(source.CopyTo(&small));
    EXPECT_EQ(small.GetPos(), 13);
}

TEST_F(MemoryStreamBuffer, CopyFromCopiesToTheStartAndRefusesWhatDoesNotFit)
{
    TUtMemoryStream source(8, true);
    // 0x123 in 12 bits fills the bytes 0x23, 0x01. CopyFrom places them at the start of s and sets
    // both position and size to 12.
    source.WriteInt(0x123, 12);
    TUtMemoryStream s(2, true);
    EXPECT_TRUE(s.CopyFrom(&source));
    EXPECT_EQ(s.GetPos(), 12);
    EXPECT_EQ(s.GetBitSize(), 12u);
    EXPECT_EQ(Bytes(s), (Bytes_t{0x23, 0x01}));

    TUtMemoryStream empty(0, true);
    EXPECT_TRUE(s.CopyFrom(&empty));

    // The source now holds 17 bits, more than t's 16. Unlike CopyTo, the refusal puts the error on
    // t, the stream being filled, and t stays empty.
    source.WriteInt(0x1F, 5); // 17 bits: more than 2 bytes
    TUtMemoryStream t(2, true);
    EXPECT_FALSE(t.CopyFrom(&source));
    EXPECT_EQ(t.GetErrorState(true), 1);
    EXPECT_EQ(t.GetBitSize(), 0u);
    EXPECT_EQ(t.GetBuffer()[0], 0);
    EXPECT_EQ(Reports(),
              Reports_t{Warning("CopyFrom() warning !", "TUtMemoryStream::CopyFrom(), memory overflow")});
}

TEST_F(MemoryStreamBuffer, WriteStreamOfItselfIsSafe)
{
    TUtMemoryStream s(16, true);
    s.WriteInt(0xA5, 8);
    // Copying a stream into itself appends exactly the 8 bits it held before growing, so the
    // result is two bytes of 0xA5 and nothing more.
    EXPECT_TRUE(s.WriteStream(s, -1, false));
    EXPECT_EQ(Bytes(s), (Bytes_t{0xA5, 0xA5}));
}

// ---------------------------------------------------------------- assertions

namespace
{
// A printf template for the death-test regex. The %s must get an expression already escaped for
// the regex, as each caller escapes its parentheses and backslashes.
const char kAssertLine[] = "Assertion failed, exp: \"%s\" in \\.\\\\Utility\\\\TUtAssert at line 18";

std::string AssertLine(const std::string& sExpRegex)
{
    // snprintf would cut any pattern longer than 511 characters.
    char acLine[512];
    std::snprintf(acLine, sizeof(acLine), kAssertLine, sExpRegex.c_str());
    return acLine;
}
} // namespace

TEST(MemoryStreamDeathTest, CallersMistakesAreAssertions)
{
    // The fast style runs each death statement in a forked child. The child must exit with code 1
    // and print the matching assertion line.
    testing::FLAGS_gtest_death_test_style = "fast";
    // 33 bits exceed the 32 that an int write accepts.
    EXPECT_EXIT(
        {
            TUtMemoryStream s(8, true);
            s.WriteInt(0, 33);
        },
        testing::ExitedWithCode(1), AssertLine("nTotalBitCnt <= 32"));
    EXPECT_EXIT(
        {
            TUtMemoryStream s(16, true);
            s.WriteLongLong(0, 65);
        },
        testing::ExitedWithCode(1), AssertLine("nTotalBitCnt <= 64"));
    // ReadStream needs an empty target. A target moved to bit 3 trips the position check.
    EXPECT_EXIT(
        {
            TUtMemoryStream s(16, true);
            TUtMemoryStream target(4, true);
            target.SetBitPos(3);
            s.ReadStream(target, 8, false);
        },
        testing::ExitedWithCode(1), AssertLine("s.GetPos\\(\\) == 0"));
    // Here the position is back at 0 but the size is still 3 bits, which trips the size check
    // instead.
    EXPECT_EXIT(
        {
            TUtMemoryStream s(16, true);
            TUtMemoryStream target(4, true);
            target.SetBitPos(3, true);
            target.SetBitPos(0);
            s.ReadStream(target, 8, false);
        },
        testing::ExitedWithCode(1), AssertLine("s.GetBitSize\\(\\) == 0"));
    // CopyTo needs the target's position on a byte boundary, and 3 % 8 is not 0.
    EXPECT_EXIT(
        {
            TUtMemoryStream s(16, true);
            TUtMemoryStream target(4, true);
            s.WriteInt(1, 1);
            target.SetBitPos(3);
            s.CopyTo(&target);
        },
        testing::ExitedWithCode(1), AssertLine("\\( pMStream->m_nPosInBit % 8 \\) == 0"));
    EXPECT_EXIT(
        { TUtMemoryStream s(nullptr, 4); }, testing::ExitedWithCode(1),
        AssertLine("\"TUtMemoryStream::TUtMemoryStream\\(\\): Attaching a stream with buffer NULL\\\\n\""));
    // The one-byte array only supplies a non-null pointer. The zero byte count is what asserts.
    EXPECT_EXIT(
        {
            uint8_t ac[1];
            TUtMemoryStream s(ac, 0);
        },
        testing::ExitedWithCode(1),
        AssertLine("\"TUtMemoryStream::TUtMemoryStream\\(\\): Byte size must > 0\\\\n\""));
    // AttachBuffer checks the same two mistakes as the constructor: a null buffer here, a zero
    // byte count below.
    EXPECT_EXIT(
        {
            TUtMemoryStream s;
            s.AttachBuffer(nullptr, 4);
        },
        testing::ExitedWithCode(1),
        AssertLine("\"TUtMemoryStream::AttachBuffer\\(\\): Attaching a stream with buffer NULL\\\\n\""));
    EXPECT_EXIT(
        {
            uint8_t ac[1];
            TUtMemoryStream s;
            s.AttachBuffer(ac, 0);
        },
        testing::ExitedWithCode(1),
        AssertLine("\"TUtMemoryStream::AttachBuffer\\(\\): Buffer size must > 0\""));
}
