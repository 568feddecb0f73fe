/*
 * Checks TUtBitStream, which packs values into a byte buffer bit by bit with the lowest bit first,
 * and TUtBitArray, which holds single bits by index. Each test moves a stream's position with
 * SetPosition, writes and reads, then inspects raw buffer bytes, the position and the capacity. A
 * refused call returns false and adds a text to the FileReports in scope. The expected report
 * lines therefore check both the order and the wording of the failures.
 */
#include "Utility/TUtBitStream.h"

#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Each collected report text followed by a newline, in arrival order; the result is empty when
// nothing was reported.
std::string Lines(const FileReports& kReports)
{
    std::string s;
    for (const FileReport& r : kReports.All())
        s += r.sText + "\n";
    return s;
}
} // namespace

TEST(BitStream, IntegersAndBitsPackLeastSignificantFirst)
{
    TUtBitStream kStream(4);
    ASSERT_TRUE(kStream.WriteInt(5u, 3));
    ASSERT_TRUE(kStream.WriteInt(0x2Au, 6));
    // 5 fills bits 0-2 and 0x2A fills bits 3-8, so byte 0 is 0x05 | 0x0A << 3 = 0x55 and byte 1
    // gets only the sixth bit of 0x2A, giving 0x01.
    EXPECT_EQ(kStream.GetBuffer()[0], 0x55);
    EXPECT_EQ(kStream.GetBuffer()[1], 0x01);
    EXPECT_EQ(kStream.GetPosition(), 9u);
    EXPECT_EQ(kStream.GetEnd(), 9u);

    kStream.SetPosition(0);
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(kStream.ReadInt(a, 3));
    ASSERT_TRUE(kStream.ReadInt(b, 6));
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 0x2Au);

    // Bits of a touched byte outside the written range keep their value.
    TUtBitStream kKeep(2);
    kKeep.WriteInt(0xFFFFu, 16);
    kKeep.SetPosition(3);
    kKeep.WriteInt(0u, 6);
    // Zeroing bits 3-8 of two 0xFF bytes clears the top five bits of byte 0 and the lowest bit of
    // byte 1.
    EXPECT_EQ(kKeep.GetBuffer()[0], 0x07);
    EXPECT_EQ(kKeep.GetBuffer()[1], 0xFE);

    // A zero OrBit leaves the byte alone; a set one sets only its bit.
    kKeep.SetPosition(3);
    EXPECT_TRUE(kKeep.OrBit(0));
    EXPECT_TRUE(kKeep.OrBit(1));
    // OrBit(0) still advances the position from 3 to 4, so OrBit(1) sets bit 4: 0x07 | 0x10 =
    // 0x17.
    EXPECT_EQ(kKeep.GetBuffer()[0], 0x17);
}

TEST(BitStream, CapacityRulesAndOverflowTexts)
{
    FileReports kReports;
    TUtBitStream kOne(1);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(kOne.WriteBit(static_cast<uint32_t>(i & 1)));
    // Eight bits fill the one-byte buffer exactly, so a ninth is refused.
    EXPECT_FALSE(kOne.WriteBit(1u));
    EXPECT_FALSE(kOne.OrBit(1u));
    kOne.SetPosition(0);
    uint32_t u = 0;
    EXPECT_FALSE(kOne.ReadInt(u, 8));     // reaching the capacity fails a read
    EXPECT_TRUE(kOne.WriteInt(0xA5u, 8)); // but not a write
    EXPECT_FALSE(kOne.ReadBit(u));
    EXPECT_FALSE(kOne.WriteInt(1u, 1));
    // Even an empty string needs a byte for its terminator, and none is left at bit 8.
    EXPECT_FALSE(kOne.WriteString(""));
    TUtString s;
    kOne.SetPosition(0);
    EXPECT_FALSE(kOne.ReadString(s));
    // The expected texts below show byte writes and reads reporting under the WriteString and
    // ReadString names.
    EXPECT_FALSE(kOne.WriteBytes("x", 1));
    char c;
    EXPECT_FALSE(kOne.ReadBytes(&c, 1));
    EXPECT_EQ(Lines(kReports), "Error, TUtBitStream WriteBit overflow\n"
                               "Error, TUtBitStream OrBit overflow\n"
                               "Error, TUtBitStream ReadInt overflow\n"
                               "Error, TUtBitStream ReadBit overflow\n"
                               "Error, TUtBitStream WriteInt overflow\n"
                               "Error, TUtBitStream WriteString overflow\n"
                               "Error, TUtBitStream ReadString overflow\n"
                               "Error, TUtBitStream WriteString overflow\n"
                               "Error, TUtBitStream ReadString overflow\n");

    kReports.Clear();
    TUtBitStream kNegative(-1);
    EXPECT_EQ(kNegative.GetCapacity(), 0u);
    uint8_t acForeign[4] = {};
    kOne.Attach(acForeign, 4);
    kOne.Attach(acForeign, -1);
    // Both Attach calls warn because a buffer is already there; with size -1 the capacity becomes
    // 524288.
    EXPECT_EQ(kOne.GetCapacity(), 524288u);
    EXPECT_EQ(kOne.Detach(), acForeign);
    EXPECT_EQ(kOne.GetCapacity(), 0u);
    EXPECT_EQ(Lines(kReports), "TUtBitStream: creating a bitstream with size < 0\n"
                               "TUtBitStream: warning, attach buffer with current buffer non-null\n"
                               "TUtBitStream: warning, attach buffer with current buffer non-null\n");
}

TEST(BitStream, StringsAndBytesStartAtTheNextByte)
{
    TUtBitStream kStream(8);
    kStream.SetPosition(3);
    ASSERT_TRUE(kStream.WriteString("ab"));
    // Position 3 rounds up to byte 1, so "ab" and its terminator fill bytes 1-3 and the position
    // lands on bit 32.
    EXPECT_EQ(std::memcmp(kStream.GetBuffer() + 1, "ab", 3), 0);
    EXPECT_EQ(kStream.GetPosition(), 32u);
    ASSERT_TRUE(kStream.WriteBytes("\x01\x02", 2));
    EXPECT_EQ(kStream.GetPosition(), 48u);

    // Reading rounds up the same way, from bit 1 to byte 1.
    kStream.SetPosition(1);
    TUtString s;
    ASSERT_TRUE(kStream.ReadString(s));
    EXPECT_STREQ(s.GetBuffer(), "ab");
    uint8_t ab[2];
    ASSERT_TRUE(kStream.ReadBytes(ab, 2));
    EXPECT_EQ(ab[1], 2);

    // A text without a terminator inside the buffer is refused, never read past.
    FileReports kReports;
    uint8_t acNoEnd[6];
    std::memset(acNoEnd, 'z', sizeof(acNoEnd));
    TUtBitStream kForeign;
    kForeign.Attach(acNoEnd, 6);
    EXPECT_FALSE(kForeign.ReadString(s));
    EXPECT_EQ(Lines(kReports), "Error, TUtBitStream ReadString overflow\n");
}

TEST(BitStream, AppendBitsAndEmptiness)
{
    TUtBitStream kSource(2);
    kSource.WriteInt(0x2D5u, 10);
    kSource.SetPosition(2);
    TUtBitStream kTarget(2);
    // A count above what the source holds copies what it holds.
    ASSERT_TRUE(kTarget.AppendBits(kSource, 100));
    EXPECT_EQ(kTarget.GetPosition(), 8u);
    // From position 2, the source's ten written bits leave eight: 0x2D5 >> 2 = 0xB5. Only 8 of the
    // 100 requested bits are copied.
    EXPECT_EQ(kTarget.GetBuffer()[0], 0xB5);
    // More than the room left fails.
    TUtBitStream kSmall(1);
    kSmall.SetPosition(4);
    kSource.SetPosition(0);
    EXPECT_FALSE(kSmall.AppendBits(kSource, 10));
    // Count below 1: the source's capacity less this position, within the room.
    TUtBitStream kRest(2);
    kRest.SetPosition(4);
    kSource.SetPosition(0);
    ASSERT_TRUE(kRest.AppendBits(kSource, 0));
    // 16 source bits less position 4 leave 12, exactly the target's room, so the target ends at
    // bit 16.
    EXPECT_EQ(kRest.GetPosition(), 16u);

    TUtBitStream kEmpty(2);
    EXPECT_TRUE(kEmpty.IsEmpty());
    kEmpty.WriteInt(0u, 12);
    // Emptiness depends on the bits and not the position, so twelve zero bits still count as
    // empty.
    EXPECT_TRUE(kEmpty.IsEmpty());
    kEmpty.SetPosition(0);
    kEmpty.WriteInt(1u, 1);
    EXPECT_FALSE(kEmpty.IsEmpty());
}

TEST(BitArray, IndexesAndTheirTexts)
{
    FileReports kReports;
    TUtBitArray kArray(3);
    EXPECT_TRUE(kArray.IsEmpty());
    EXPECT_TRUE(kArray.WriteBit(0));
    EXPECT_TRUE(kArray.WriteBit(1));
    EXPECT_TRUE(kArray.WriteBit(2));
    // Each WriteBit stores at the next index, so a fourth call on a three-bit array is refused.
    EXPECT_FALSE(kArray.WriteBit(1));
    EXPECT_FALSE(kArray.IsEmpty());
    kArray.SetIndex(1);
    uint32_t u = 0;
    EXPECT_TRUE(kArray.ReadBit(u));
    EXPECT_EQ(u, 1u);
    kArray.Clear();
    EXPECT_TRUE(kArray.IsEmpty());
    kArray.SetIndex(3);
    EXPECT_FALSE(kArray.ReadBit(u));
    kArray.SetIndex(-1);
    EXPECT_FALSE(kArray.WriteBit(1));
    EXPECT_FALSE(kArray.ReadBit(u));

    // Below a negative size as unsigned, but not as signed.
    TUtBitArray kNegative(-2);
    kNegative.SetIndex(1);
    // Index 1 passes the check that refused index -1 but fails another one, so its text,
    // WriteBit(), index overflow, differs from the earlier WriteBit lines.
    EXPECT_FALSE(kNegative.WriteBit(1));
    EXPECT_EQ(Lines(kReports), "Error, TUtBitArray WriteBit overflow\n"
                               "TUtBitArray::ReadBit(), index overflow\n"
                               "Error, TUtBitArray WriteBit overflow\n"
                               "TUtBitArray::ReadBit(), index overflow\n"
                               "TUtBitArray::WriteBit(), index overflow\n");
}
