// The item record's wire form, exact to the bit, and its copies: the item
// messages carry it, so a record that cannot be sent whole is not sent.
#include "tables/ItemInfo.h"

#include "Utility/TUtMemoryStream.h"

#include "testkit/FileReports.h"
#include "StreamBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Nx::item::ItemData;
using Nx::item::ItemDataDetail;

namespace
{
// Checks ItemData's bit-stream form against fixed byte images: without and with its optional
// Detail block, and with strings. It also checks that copies and assignments deep-copy the block.
// Sample builds a record with distinct field values. ReadBack reads bytes through TUtMemoryStream
// into a record whose serials start at 99 and expects Read to answer bExpected. Write must be all
// or nothing: a record it cannot send leaves the stream's position and size as they were, and a
// truncated read leaves no block.
ItemData Sample()
{
    ItemData item;
    item.Serial1 = 11;
    item.Serial2 = 12;
    item.TID = 0x01020304;
    item.Count = 5;
    item.Value1 = 0xAB;
    item.Text1 = "never sent";
    item.Value5 = 0xDEADBEEF;
    item.Value6 = 3;
    item.Slot = 0x1234;
    item.Value7 = 4;
    item.Value8 = 6;
    return item;
}

ItemData ReadBack(const std::vector<uint8_t>& bytes, bool bExpected = true)
{
    // The stream takes a writable buffer, so the const bytes are copied first.
    std::vector<uint8_t> copy(bytes);
    TUtMemoryStream stream(copy.data(), int32_t(copy.size()));
    ItemData item;
    // Serials start at 99 so a test can see whether Read overwrote them.
    item.Serial1 = item.Serial2 = 99;
    EXPECT_EQ(item.Read(stream), bExpected);
    return item;
}
} // namespace

TEST(ItemDataTest, RecordWithoutBlockIsGoldenAnd169Bits)
{
    TUtMemoryStream stream(64);
    ASSERT_TRUE(Sample().Write(stream));
    // 169 bits is not a whole number of bytes, so the image ends in a partly used byte.
    EXPECT_EQ(stream.GetBitSize(), 169u);
    const std::vector<uint8_t> golden{0x04, 0x03, 0x02, 0x01, 0x05, 0x00, 0x00, 0x00, 0xAB, 0x01, 0x00,
                                      0x00, 0x01, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE, 0x34, 0x12, 0x00};
    EXPECT_EQ(Bytes(stream), golden);

    const ItemData back = ReadBack(golden);
    // The serials come back 0, not 99: the image does not hold them, and Read resets them.
    EXPECT_EQ(back.Serial1, 0u);
    EXPECT_EQ(back.Serial2, 0u);
    EXPECT_EQ(back.TID, 0x01020304u);
    EXPECT_EQ(back.Count, 5u);
    EXPECT_EQ(back.Value1, 0xAB);
    EXPECT_EQ(back.Value5, 0xDEADBEEFu);
    EXPECT_EQ(back.Slot, 0x1234);
    // No block was written, so Read leaves Detail empty.
    EXPECT_EQ(back.Detail, nullptr);
}

TEST(ItemDataTest, RecordWithBlockIsGoldenAnd249Bits)
{
    ItemData item = Sample();
    item.Detail.reset(new ItemDataDetail{{7, 0x80000100}, 9});
    TUtMemoryStream stream(64);
    ASSERT_TRUE(item.Write(stream));
    // The block adds 80 bits to the 169 of the plain record.
    EXPECT_EQ(stream.GetBitSize(), 249u);
    const std::vector<uint8_t> golden{0x04, 0x03, 0x02, 0x01, 0x05, 0x00, 0x00, 0x00, 0xAB, 0x01, 0x00,
                                      0x00, 0x01, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE, 0x34, 0x12, 0x05,
                                      0x0E, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x13, 0x00};
    EXPECT_EQ(Bytes(stream), golden);

    const ItemData back = ReadBack(golden);
    ASSERT_NE(back.Detail, nullptr);
    EXPECT_EQ(back.Detail->Values, (std::vector<uint32_t>{7, 0x80000100}));
    EXPECT_EQ(back.Detail->Value, 9);
}

TEST(ItemDataTest, StringsStartOnAByteBoundary)
{
    ItemData item;
    item.TID = 3;
    item.Count = 1;
    item.Value1 = 2;
    item.Text2 = "ab";
    item.Text3 = "c";
    item.Value5 = 4;
    item.Slot = 5;
    TUtMemoryStream stream(64);
    ASSERT_TRUE(item.Write(stream));
    // Setting Text2 and Text3 makes the record 193 bits instead of 169.
    EXPECT_EQ(stream.GetBitSize(), 193u);
    const std::vector<uint8_t> golden{0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02,
                                      0x03, 0x00, 0x61, 0x62, 0x00, 0x02, 0x00, 0x63, 0x00,
                                      0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00};
    EXPECT_EQ(Bytes(stream), golden);
    const ItemData back = ReadBack(golden);
    EXPECT_EQ(back.Text2, "ab");
    EXPECT_EQ(back.Text3, "c");
    // Text1 is not part of the wire form, so it reads back empty.
    EXPECT_EQ(back.Text1, "");
}

TEST(ItemDataTest, CopiesOwnTheirBlock)
{
    ItemData source = Sample();
    source.Detail.reset(new ItemDataDetail{{1, 2, 3}, 4});
    ItemData copy(source);
    ItemData assigned;
    assigned = source;
    // A copy-constructed record and an assigned one must each own a separate Detail, so changing
    // theirs leaves the source's block as it was.
    for (ItemData* p : {&copy, &assigned})
    {
        ASSERT_NE(p->Detail, nullptr);
        EXPECT_NE(p->Detail.get(), source.Detail.get());
        EXPECT_EQ(p->Text1, "never sent");
        EXPECT_EQ(p->Value8, 6u);
        p->Detail->Values.push_back(9);
        p->Detail->Value = 0;
    }
    EXPECT_EQ(source.Detail->Values, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(source.Detail->Value, 4);

    // Assigning from a record without a block drops the block the target held.
    assigned = Sample();
    EXPECT_EQ(assigned.Detail, nullptr) << "a source without block leaves none";
    // Self-assignment must keep every field, here checked through TID.
    assigned = assigned;
    EXPECT_EQ(assigned.TID, 0x01020304u);
}

// Mended: 256 elements used to lose their count's write while the elements
// went out, so everything after the record read back wrong.
TEST(ItemDataTest, UnsendableRecordsWriteNothing)
{
    struct Case
    {
        const char* pcWhat;
        size_t uValues;
        size_t uText;
        int32_t iBytes;
    } const cases[] = {
        {"256 elements", 256, 0, 4096},
        {"a text of 1024 bytes", 0, 1024, 4096},
        {"a stream too small for the block", 40, 0, 64},
        {"a stream too small for the strings", 0, 0, 12},
    };
    for (const Case& c : cases)
    {
        FileReports reports;
        ItemData item = Sample();
        item.Text3.assign(c.uText, 'x');
        if (c.uValues)
            item.Detail.reset(new ItemDataDetail{std::vector<uint32_t>(c.uValues, 0xFFFFFFFF), 1});
        TUtMemoryStream stream(c.iBytes);
        // Three bits go out first, so the record would have started in the middle of a byte.
        ASSERT_TRUE(stream.WriteInt(5, 3));
        EXPECT_FALSE(item.Write(stream)) << c.pcWhat;
        // A refused record leaves the position and the bit size where the three bits put them.
        EXPECT_EQ(stream.GetPos(), 3) << c.pcWhat;
        EXPECT_EQ(stream.GetBitSize(), 3u) << c.pcWhat;
        // What comes next lands where the record would have begun.
        ASSERT_TRUE(stream.WriteInt(2, 2));
        // The low five bits must hold the 3-bit 5 and then the 2-bit 2 (101 and 10 give 0x15),
        // with nothing of the record between them.
        EXPECT_EQ(stream.GetBuffer()[0] & 0x1F, 0x15) << c.pcWhat;
    }

    ItemData item = Sample();
    // 255 is the most elements the count takes; the 256 above is refused.
    item.Detail.reset(new ItemDataDetail{std::vector<uint32_t>(255, 1), 1});
    TUtMemoryStream stream(4096);
    EXPECT_TRUE(item.Write(stream)) << "255 elements still fit their count";
    EXPECT_EQ(ReadBack(Bytes(stream)).Detail->Values.size(), 255u);
}

TEST(ItemDataTest, ShortRecordsFailWithoutABlock)
{
    ItemData item = Sample();
    item.Detail.reset(new ItemDataDetail{{1, 2, 3}, 4});
    TUtMemoryStream stream(64);
    ASSERT_TRUE(item.Write(stream));
    const std::vector<uint8_t> whole = Bytes(stream);
    // Cut at every byte: the read fails and leaves no block.
    for (size_t n = 1; n < whole.size(); ++n)
    {
        // Every prefix from 1 byte to one byte short of the whole record must fail.
        const ItemData back = ReadBack(std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)), false);
        EXPECT_EQ(back.Detail, nullptr) << n;
    }

    // A record read into one that had a block ends with the block it read.
    TUtMemoryStream plain(64);
    ASSERT_TRUE(Sample().Write(plain));
    // Rewinding to bit 0 reads back what was just written.
    plain.SetBitPos(0);
    // The target starts with a block, so the read must clear it.
    ItemData reused = item;
    ASSERT_TRUE(reused.Read(plain));
    EXPECT_EQ(reused.Detail, nullptr);
}
