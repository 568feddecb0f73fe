/*
 * Tests TNwPacket: a buffer with a 22-byte header of little-endian fields, a payload and a 0xFF
 * guard byte. A cursor indexes the payload for typed writes and reads. A read beyond the payload
 * fails, is logged, leaves the cursor and sets a failure flag that SetCursor clears. Packets can
 * wrap a caller's buffer through Attach and Detach, carry a CRC-32 checksum and age against the
 * platform clock. InitFromPiece and AddPiece reassemble up to eight pieces while refusing forged
 * counts and sizes.
 */
#include "Network/TNwPacket.h"

#include "SocketTestSupport.h"
#include "Utility/TUtCRC32.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Copies the first n raw bytes so header layouts can be compared with golden vectors.
std::vector<uint8_t> Bytes(const TNwPacket& p, int n)
{
    return std::vector<uint8_t>(p.Buffer(), p.Buffer() + n);
}
} // namespace

TEST(Packet, EmptyPacketHeaderAndGuardByte)
{
    TNwPacket p(0);
    // Length counts the header, so an empty packet is 22. In the golden bytes, byte 0 holds that
    // length, byte 12 the type 8 (PT_DUMMY), byte 16 the piece count 1, and byte 22 the guard.
    EXPECT_EQ(p.Length(), 22);
    EXPECT_EQ(p.PayloadSize(), 0);
    EXPECT_EQ(p.AllocSize(), 42);
    const std::vector<uint8_t> golden = {22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,
                                         8,  0, 0, 0, 1, 0, 0, 0, 0, 0, 0xFF};
    EXPECT_EQ(Bytes(p, 23), golden);
    EXPECT_EQ(p.Payload(), p.Buffer() + 22);
    EXPECT_EQ(p.PacketType(), PT_DUMMY);
    EXPECT_EQ(p.PieceCount(), 1);
    EXPECT_FALSE(p.IsPrepared());
    EXPECT_EQ(p.GetCursor(), 0);
}

TEST(Packet, HeaderFieldsAtTheirOffsetsLittleEndian)
{
    TNwPacket p(5);
    std::memcpy(p.Payload(), "hello", 5);
    p.SetSequence(0x1234);
    p.SetPacketType(PT_MOST_RECENT);
    p.SetTimeToLive(7);
    p.SetMessageNo(0xBEEF);
    p.SetPieceCount(3);
    p.SetPieceIndex(2);
    p.SetPieceSize(0x0105);
    // Following the setters: length 27 = 22 + 5 sits in bytes 0-1, and sequence 0x1234 reads 34 12
    // in bytes 10-11. Type 5 is at 12, time to live at 13, message number at 14-15, and piece
    // count and index at 16 and 17. Piece size 0x0105 reads 05 01 at 18-19, then come the payload
    // and the guard.
    const std::vector<uint8_t> golden = {27,   0,    0, 0, 0, 0, 0, 0, 0,   0,   0x34, 0x12, 5,   7,
                                         0xEF, 0xBE, 3, 2, 5, 1, 0, 0, 'h', 'e', 'l',  'l',  'o', 0xFF};
    EXPECT_EQ(Bytes(p, 28), golden);
    EXPECT_EQ(p.Sequence(), 0x1234);
    EXPECT_EQ(p.MessageNo(), 0xBEEF);
    EXPECT_EQ(p.PieceSize(), 0x0105);
    EXPECT_EQ(p.TimeToLive(), 7);

    // The checksum covers bytes 0 .. length-1 with its own field at zero.
    p.SetCheckSum();
    uint32_t crc = p.CheckSum();
    std::vector<uint8_t> copy = Bytes(p, 27);
    // Bytes 6..9 hold the checksum, so the copy zeroes them to recompute it over the same input
    // SetCheckSum used.
    std::memset(copy.data() + 6, 0, 4);
    uint32_t nExpected = 0xFFFFFFFFu;
    // This is the table-driven reflected CRC-32: start from all ones, fold each byte through the
    // table, then invert.
    for (uint8_t b : copy)
        nExpected = TUtCrc32Table()[(nExpected ^ b) & 0xff] ^ (nExpected >> 8);
    EXPECT_EQ(crc, ~nExpected);
    // The checksum is stored little-endian, with its low byte at 6 and its high byte at 9.
    EXPECT_EQ(p.Buffer()[6], uint8_t(crc));
    EXPECT_EQ(p.Buffer()[9], uint8_t(crc >> 24));
}

TEST(Packet, TypeByteAndNames)
{
    TNwPacket p(0);
    p.SetPacketType(0x86);
    // 0x86 reads back as type 6, yet IsGuaranteed is false even though the table below marks type
    // 6 as guaranteed.
    EXPECT_EQ(p.PacketType(), 6);
    EXPECT_FALSE(p.IsGuaranteed()); // the whole byte decides
    const struct
    {
        int iType;
        bool bGuaranteed;
        const char* pcName;
    } types[] = {{0, true, "PT_GUARANTEED_URGENT"},
                 {1, true, "PT_GUARANTEED_ORDERED"},
                 {2, true, "PT_GUARANTEED_NOT_ORDERED"},
                 {3, false, "PT_TIME_CRITICAL"},
                 {4, false, "PT_NOT_GUARANTEED"},
                 {5, false, "PT_MOST_RECENT"},
                 {6, true, "PT_SYSTEM_PACKET"},
                 {7, false, "PT_ACK"},
                 {8, false, "PT_DUMMY"}};
    for (const auto& t : types)
    {
        p.SetPacketType(uint8_t(t.iType));
        EXPECT_EQ(p.IsGuaranteed(), t.bGuaranteed) << t.iType;
        EXPECT_STREQ(TNwPacket::GetTypeName(t.iType), t.pcName);
    }
    // A type read from a bad packet can be anything up to 127.
    EXPECT_STREQ(TNwPacket::GetTypeName(9), "PT_UNKNOWN");
    EXPECT_STREQ(TNwPacket::GetTypeName(127), "PT_UNKNOWN");
    EXPECT_STREQ(TNwPacket::GetTypeName(-1), "PT_UNKNOWN");
}

TEST(Packet, BufferlessPacketAttachDetachLeavesTheCallersBuffer)
{
    std::vector<uint8_t> buffer(40, 0xAB);
    buffer[0] = 30;
    buffer[1] = 0;
    {
        // A size of -1 gives a packet without its own buffer. Attach reads the length 30 from the
        // caller's bytes 0-1, and Detach hands the buffer back.
        TNwPacket view(-1);
        EXPECT_EQ(view.Buffer(), nullptr);
        view.Attach(buffer.data(), int32_t(buffer.size()));
        EXPECT_EQ(view.Length(), 30);
        EXPECT_EQ(view.Payload(), buffer.data() + 22);
        EXPECT_TRUE(view.HasValidLength());
        EXPECT_EQ(view.Detach(), buffer.data());
    }
    EXPECT_EQ(buffer[5], 0xAB); // still ours, not freed
}

TEST(Packet, TypedPayloadRoundTripAndLengthFromCursor)
{
    TNwPacket p(64);
    p.WriteU32(0xDEADBEEF);
    p.WriteU16(0x1234);
    // SetLength(-1) takes the length from the cursor: 6 payload bytes written give 22 + 6 = 28.
    p.SetLength(-1);
    EXPECT_EQ(p.Length(), 28);
    // WriteU8 returns the packet, so writes can be chained.
    p.WriteU8(0x7F)->WriteU8(0x80);
    p.WriteFloat(1.5f);
    p.WriteString("abc");
    p.WriteStringAt("xyz", 40);
    // The string takes 4 bytes, its 3 characters and a terminator, while WriteStringAt leaves the
    // cursor where it was.
    EXPECT_EQ(p.GetCursor(), 4 + 2 + 2 + 4 + 4);
    const std::vector<uint8_t> golden = {0xEF, 0xBE, 0xAD, 0xDE, 0x34, 0x12, 0x7F, 0x80};
    EXPECT_EQ(std::vector<uint8_t>(p.Payload(), p.Payload() + 8), golden);

    p.SetLength(44); // reads stop at the payload: it must hold "xyz" at 40
    p.SetCursor(0);
    EXPECT_EQ(p.ReadU32(), 0xDEADBEEFu);
    EXPECT_EQ(p.ReadU16(), 0x1234);
    EXPECT_EQ(p.ReadU8(), 0x7F);
    EXPECT_EQ(p.ReadU8(), 0x80);
    EXPECT_EQ(p.ReadFloat(), 1.5f);
    EXPECT_EQ(p.ReadString(), "abc");
    EXPECT_EQ(p.GetCursor(), 16);
    EXPECT_EQ(p.ReadStringAt(40), "xyz");
    // ReadStringAt, like WriteStringAt, does not move the cursor.
    EXPECT_EQ(p.GetCursor(), 16);
}

// A received packet is outside input: a field past its payload (even where
// the buffer goes on, as behind a packet in the TCP stream queue) or a string
// without a terminator is a logged failure, never a read of other bytes.
TEST(Packet, ShortPayloadReadsFailAndLog)
{
    std::vector<uint8_t> stream(TNwPacket::HEADER_SIZE + 40, 'x');
    // Setting byte 0 alone is enough, since 22 + 7 = 29 fits in it. Past the payload the bytes
    // stay 'x', except the zero at payload byte 7.
    stream[0] = TNwPacket::HEADER_SIZE + 7; // length: a 7-byte payload
    stream[1] = 0;
    uint8_t* pPayload = stream.data() + TNwPacket::HEADER_SIZE;
    const uint8_t abPayload[7] = {0x01, 0x02, 0x03, 0x04, 'a', 'b', 'c'};
    std::copy(abPayload, abPayload + 7, pPayload);
    pPayload[7] = 0; // a terminator, but behind the payload

    ReportRecorder reports;
    TNwPacket p(-1);
    p.Attach(stream.data(), int32_t(stream.size()));
    uint32_t n32 = 0;
    uint16_t n16 = 0;
    uint8_t n8 = 0;
    TUtString s("unchanged");
    ASSERT_TRUE(p.ReadU16(n16));
    EXPECT_EQ(n16, 0x0201);
    ASSERT_TRUE(p.ReadU32(n32)) << "bytes 2..5 of 7";
    // Bytes 2..5 are 03 04 'a' 'b', read little-endian as 0x62610403.
    EXPECT_EQ(n32, 0x62610403u);
    EXPECT_FALSE(p.ReadFailed());
    EXPECT_FALSE(p.ReadU16(n16)) << "one byte left";
    EXPECT_EQ(p.GetCursor(), 6);

    struct Case
    {
        int iCursor;
        int iKind; // 0 u8, 1 u16, 2 u32, 3 float, 4 string
    };
    // Every case runs past byte 7: a u8 at 7, a u16 at 6, a u32 at 4, a float at 5, and a string
    // at 4 with no zero up to byte 7. The rest are a string at 7 and cursors that are negative or
    // far past the payload.
    const Case cases[] = {{7, 0}, {6, 1}, {4, 2}, {5, 3}, {4, 4}, {7, 4}, {-1, 0}, {-3, 2}, {1 << 30, 2}};
    for (const Case& c : cases)
    {
        // SetCursor clears the failure flag, so each ReadFailed below reflects only that case's
        // read.
        p.SetCursor(c.iCursor);
        float f = 0;
        bool bRead = true;
        switch (c.iKind)
        {
        case 0:
            bRead = p.ReadU8(n8);
            break;
        case 1:
            bRead = p.ReadU16(n16);
            break;
        case 2:
            bRead = p.ReadU32(n32);
            break;
        case 3:
            bRead = p.ReadFloat(f);
            break;
        default:
            bRead = p.ReadString(s);
            break;
        }
        EXPECT_FALSE(bRead) << "cursor " << c.iCursor << " kind " << c.iKind;
        EXPECT_TRUE(p.ReadFailed());
        EXPECT_EQ(p.GetCursor(), c.iCursor) << "a failed read leaves the cursor";
    }
    // Failed string reads leave the target string untouched.
    EXPECT_STREQ(s.GetBuffer(), "unchanged");
    EXPECT_FALSE(p.ReadStringAt(4, s));
    EXPECT_EQ(p.ReadStringAt(4), "");
    p.SetCursor(4);
    EXPECT_FALSE(p.ReadFailed());
    EXPECT_EQ(p.ReadU32(), 0u) << "the value forms give 0";
    EXPECT_TRUE(p.ReadFailed());
    // The 13 reports are the u16 at 6, the nine cases, the two ReadStringAt calls and the
    // value-form ReadU32.
    EXPECT_EQ(reports.Get().size(), 13u);
    EXPECT_TRUE(reports.HasText("has no terminator in the 7-byte payload"));
    EXPECT_TRUE(reports.HasText("a u32 at payload byte 4 runs past the 7-byte payload"));

    // A packet without a buffer or with a length below its header reads nothing.
    TNwPacket empty(-1);
    EXPECT_FALSE(empty.ReadU8(n8));
    // The vector's storage is handed back before it goes away.
    EXPECT_EQ(p.Detach(), stream.data());
}

TEST(PacketDeathTest, TypedAccessPastTheBufferAsserts)
{
    // The fast style forks the child at each EXPECT_EXIT.
    testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            TNwPacket p(4);
            p.WriteString("a text of thirty characters...");
        },
        testing::ExitedWithCode(1), "Assertion failed");
    EXPECT_EXIT(
        {
            TNwPacket p(0);
            uint8_t ac[30] = {};
            p.Attach(ac, 30);
        },
        testing::ExitedWithCode(1), "Assertion failed, exp: \"m_pcHeader == NULL\"");
}

TEST(Packet, CopiesAndAge)
{
    plat::ManualClock clock;
    // The scoped source points the clock at the manual one, so ages equal the exact advances
    // instead of wall time.
    plat::ScopedClockSource scope(clock);
    TNwPacket a(6);
    std::memcpy(a.Payload(), "abcdef", 6);
    a.SetMessageNo(99);
    TNwPacket b(6), c(0);
    b.CopyFrom(a);
    // The 28 compared bytes are the header and the 6-byte payload. CopyHeaderFrom matches only the
    // first 22.
    EXPECT_EQ(Bytes(b, 28), Bytes(a, 28));
    c.CopyHeaderFrom(a);
    EXPECT_EQ(Bytes(c, 22), Bytes(a, 22));

    clock.AdvanceSeconds(2.5);
    // Age counts from construction until Stamp restarts it.
    EXPECT_NEAR(a.Age(), 2.5f, 1e-4f);
    a.Stamp();
    clock.AdvanceSeconds(0.5);
    EXPECT_NEAR(a.Age(), 0.5f, 1e-4f);
}

namespace
{
std::unique_ptr<TNwPacket> Piece(int iCount, int iIndex, int iPieceSize, const std::string& sPayload)
{
    // Builds one piece of message 12 with the given count, index and piece size, its payload
    // copied from sPayload.
    std::unique_ptr<TNwPacket> p(new TNwPacket(int(sPayload.size())));
    std::memcpy(p->Payload(), sPayload.data(), sPayload.size());
    p->SetPacketType(PT_GUARANTEED_ORDERED);
    p->SetMessageNo(12);
    p->SetPieceCount(uint8_t(iCount));
    p->SetPieceIndex(uint8_t(iIndex));
    p->SetPieceSize(uint16_t(iPieceSize));
    return p;
}
} // namespace

TEST(PacketPieces, ReassemblyInAnyOrderAndRefusals)
{
    auto p0 = Piece(3, 0, 4, "abcd"), p1 = Piece(3, 1, 4, "efgh"), p2 = Piece(3, 2, 4, "ij");
    // Room for three 4-byte pieces.
    TNwPacket whole(4 * 3);
    // Any piece can start the reassembly. Here the last one supplies the type and message number.
    EXPECT_TRUE(whole.InitFromPiece(*p2));
    EXPECT_EQ(whole.PacketType(), PT_GUARANTEED_ORDERED);
    EXPECT_EQ(whole.MessageNo(), 12);
    // AddPiece returns true only once every piece is held, so adding the last piece first returns
    // false.
    EXPECT_FALSE(whole.AddPiece(*p2));
    // The last piece starts at 2 * 4 and brings 2 bytes, so the payload is 10.
    EXPECT_EQ(whole.PayloadSize(), 10); // the last piece fixes the length
    EXPECT_FALSE(whole.AddPiece(*p0));
    EXPECT_FALSE(whole.AddPiece(*p0)); // already held
    auto bad = Piece(3, 3, 4, "zz");   // index equal to the count
    EXPECT_FALSE(whole.AddPiece(*bad));
    // With p2 and p0 already held, p1 completes the set, so this is the first AddPiece that
    // returns true.
    EXPECT_TRUE(whole.AddPiece(*p1));
    EXPECT_TRUE(whole.AllPiecesReceived());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.Payload()), 10), "abcdefghij");

    // A single piece is simply copied.
    auto single = Piece(1, 0, 5, "hello");
    TNwPacket one(5);
    one.InitFromPiece(*single);
    // With a count of 1, the first AddPiece already completes the message.
    EXPECT_TRUE(one.AddPiece(*single));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(one.Payload()), 5), "hello");
}

TEST(PacketPieces, ForgedPiecesAreRefusedWithoutWriting)
{
    ReportRecorder rec;
    // Each forged piece must be refused with a report and must leave the reassembly buffer
    // unchanged byte for byte. In the last case, index 1 starts at 32767 and brings 32767 bytes,
    // ending at 65534. Adding the 22-byte header gives 65556, which no 16-bit length holds.
    const struct
    {
        const char* pcWhat;
        int iCount, iIndex, iPieceSize, iRoom;
        std::string sPayload;
    } cases[] = {
        {"more than 8 pieces", 9, 8, 4, 36, "abcd"},
        {"payload above the piece size", 2, 0, 4, 8, "abcdefgh"},
        // piece size x count computed in 16 bits: 32768 x 2 gives a room of 0
        {"piece beyond the reassembly buffer", 2, 1, 32768, 0, "abcd"},
        {"last piece beyond a 16-bit length", 2, 1, 32767, 65534, std::string(32767, 'x')},
    };
    for (const auto& c : cases)
    {
        auto piece = Piece(c.iCount, c.iIndex, c.iPieceSize, c.sPayload);
        TNwPacket whole(c.iRoom);
        whole.InitFromPiece(*piece);
        std::vector<uint8_t> before(whole.Buffer(), whole.Buffer() + whole.AllocSize());
        rec.Clear();
        EXPECT_FALSE(whole.AddPiece(*piece)) << c.pcWhat;
        EXPECT_EQ(std::vector<uint8_t>(whole.Buffer(), whole.Buffer() + whole.AllocSize()), before)
            << c.pcWhat;
        EXPECT_FALSE(whole.AllPiecesReceived() && c.iCount != 0) << c.pcWhat;
        EXPECT_TRUE(rec.HasText("TNwPacket::AddPiece() error !|piece refused: count")) << c.pcWhat;
    }
    auto tooMany = Piece(9, 0, 4, "abcd");
    TNwPacket whole(36);
    // InitFromPiece refuses a count above 8 and a count of 0, and AddPiece refuses the count of 0
    // too.
    EXPECT_FALSE(whole.InitFromPiece(*tooMany));
    auto none = Piece(0, 0, 4, "abcd");
    EXPECT_FALSE(whole.InitFromPiece(*none));
    EXPECT_FALSE(whole.AddPiece(*none));
}
