/*
 * Tests for the send and receive channels that sit between a packet socket and its users, driven
 * by hand through FakeSocket and a manual clock. Send channels number each queued packet and write
 * packets through the socket's SendPacket within a byte budget. A partly written packet resumes at
 * its saved offset, and the most-recent and time-critical variants drop superseded or expired
 * packets. Receive channels copy filed pieces, rebuild multi-piece messages and hand packets out
 * in order, by age or by recency. The last tests cover the socket base's sequence numbers,
 * statistics and queue counts.
 */
#include "Network/TNwChannel.h"

#include "Network/TNwLastError.h"
#include "Network/TNwResult.h"

#include "ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// Each test gets its own socket, whose script decides how many bytes each write takes, and a
// recorder that collects report and debug lines while the test lives.
class ChannelTest : public NetTest
{
protected:
    FakeSocket m_socket;
    NetRecorder m_rec;
};

// Queues n packets of the given payload.
void QueueMany(TNwSendChannel& channel, int n, int iPayload)
{
    // Packet i gets seed i, and the channel gives each packet the next message number, so the test
    // can tell them apart by number.
    for (int i = 0; i < n; ++i)
        channel.Send(MakePacket(iPayload, uint8_t(i)), 0);
}
} // namespace

TEST(ChannelNumbers, MessageNumbersWrapAfter65530AndTheWindowIs32766)
{
    // TNwNextMessageNo returns the current number and then advances it, so 65530 is handed out
    // once and the count restarts at 0.
    int32_t n = 65530;
    EXPECT_EQ(TNwNextMessageNo(n), 65530);
    EXPECT_EQ(TNwNextMessageNo(n), 0);
    EXPECT_EQ(TNwNextMessageNo(n), 1);

    struct Case
    {
        int32_t a, b;
        bool bNewer;
    } cases[] = {
        {11, 10, true},     {9, 10, false},       {10, 10, false},     {0, -1, true},
        {32765, -1, false},                   // a first number of 32765 or more is refused (signed window)
        {32764, -1, true},  {5, 65000, true}, // wrapped: 65000 - 5 >= 32766
        {65000, 5, false},  {40000, 7234, false}, {40000, 7235, true}, {7234, 40000, true},
    };
    // a counts as newer when 0 < a - b < 32766, or when b - a >= 32766 (a wrap). For example,
    // 40000 - 7235 = 32765 is newer, while 40000 - 7234 = 32766 is not, and 7234 against 40000 is
    // a wrap.
    for (const Case& c : cases)
        EXPECT_EQ(TNwIsNewerMessageNo(c.a, c.b), c.bNewer) << c.a << " vs " << c.b;
}

TEST_F(ChannelTest, SendNumbersSinglePiecesAndTheBudgetIsComparedBeforeEachPacket)
{
    TNwTCPSendChannel channel(&m_socket);
    QueueMany(channel, 3, 38); // 60-byte packets
    const std::list<TNwPacket*>& queued = channel.Packets();
    int i = 0;
    for (TNwPacket* p : queued)
    {
        EXPECT_EQ(p->MessageNo(), i++);
        EXPECT_EQ(p->PieceCount(), 1);
        EXPECT_EQ(p->PieceIndex(), 0);
        EXPECT_EQ(p->PieceSize(), 38);
    }

    // The budget is compared with the bytes already written before each packet: 0 < 100 sends the
    // first packet, 60 < 100 sends the second, and 120 stops the loop.
    EXPECT_EQ(channel._Send(100), 120); // two of them: 60 < 100 lets the second go
    EXPECT_EQ(channel.Count(), 1);
    EXPECT_EQ(channel._Send(1), 60); // at least one packet per call
    // completed lists the message numbers whose last byte was taken, so all three packets reached
    // the socket whole, in order.
    EXPECT_EQ(m_socket.completed, (std::vector<uint16_t>{0, 1, 2}));
    for (const FakeSocket::Call& call : m_socket.calls)
        EXPECT_EQ(call.btFlag, _TNwSocketBase::SEND_OVER_TCP);
}

TEST_F(ChannelTest, APartlyTakenPacketContinuesAtItsFirstUnsentByte)
{
    TNwTCPSendChannel channel(&m_socket);
    QueueMany(channel, 2, 38);
    // The first write takes only 10 of the first packet's 60 bytes. The call then stops and
    // returns that packet's full length, and both packets stay queued.
    m_socket.script = {10};
    EXPECT_EQ(channel._Send(1000), 60); // bytes handled so far
    EXPECT_EQ(channel.GetPartialOffset(), 10);
    EXPECT_EQ(channel.Count(), 2);

    m_socket.script = {0};
    // The last error is cleared first, so the check below shows that this call set it.
    TNwSetLastError(0);
    EXPECT_EQ(channel._Send(1000), TNW_SEND_BUFFER_FULL); // nothing taken: the buffer is full
    EXPECT_EQ(TNwGetLastError(), TNW_SEND_BUFFER_FULL);
    EXPECT_EQ(channel.GetPartialOffset(), 10);

    // With the script empty, the remaining 50 bytes of the first packet go from offset 10, then
    // the whole second packet goes. The 120 returned counts both full lengths.
    EXPECT_EQ(channel._Send(1000), 120);
    ASSERT_EQ(m_socket.calls.size(), 4u); // the second call took nothing
    EXPECT_EQ(m_socket.calls[2].iOffset, 10);
    EXPECT_EQ(m_socket.calls[2].iTaken, 50);
    EXPECT_EQ(m_socket.calls[3].iOffset, 0);
    EXPECT_EQ(channel.GetPartialOffset(), 0);
    EXPECT_EQ(channel.Count(), 0);
}

TEST_F(ChannelTest, AFullBufferIsMinus7UnderTwoHundredQueuedAndMinus9From200)
{
    TNwTCPSendChannel channel(&m_socket);
    // With 199 queued, a zero-byte write means TNW_SEND_BUFFER_FULL. Once the 200th is queued, the
    // same condition becomes TNW_SEND_LIST_TOO_LARGE, and nothing is dropped.
    QueueMany(channel, 199, 0);
    m_socket.script = {0};
    EXPECT_EQ(channel._Send(1000), TNW_SEND_BUFFER_FULL);
    QueueMany(channel, 1, 0);
    m_socket.script = {0};
    EXPECT_EQ(channel._Send(1000), TNW_SEND_LIST_TOO_LARGE);
    EXPECT_EQ(TNwGetLastError(), TNW_SEND_LIST_TOO_LARGE);
    EXPECT_EQ(channel.Count(), 200); // the socket decides what to do with them
}

TEST_F(ChannelTest, ASocketErrorGoesToOnErrorAndTheFlushGetsMinus1)
{
    TNwTCPSendChannel channel(&m_socket);
    QueueMany(channel, 2, 8);
    // A negative count from SendPacket goes to OnError and is logged at level 3, and the call
    // returns TNW_FAILED.
    m_socket.script = {-1};
    EXPECT_EQ(channel._Send(1000), TNW_FAILED);
    EXPECT_EQ(m_socket.errors, (std::vector<int>{-1}));
    EXPECT_TRUE(m_rec.Has("|TNwTCPSendChannel::_Send() send error, return code:-1"));
    EXPECT_EQ(NetRecorder::LevelOf("TNwTCPSendChannel::_Send() send error, return code:-1"), 3);
}

TEST_F(ChannelTest, ClearRestartsNumbersAndForgetsAPartialWrite)
{
    TNwTCPSendChannel channel(&m_socket);
    QueueMany(channel, 2, 38);
    m_socket.script = {10};
    channel._Send(1000);
    ASSERT_EQ(channel.GetPartialOffset(), 10);
    // Clear drops the queue, the partial offset and the message counter, so the next packet queued
    // is numbered 0 and starts from its first byte.
    channel.Clear();
    EXPECT_EQ(channel.Count(), 0);
    EXPECT_EQ(channel.GetPartialOffset(), 0);
    EXPECT_EQ(channel.GetNextMessageNo(), 0);

    QueueMany(channel, 1, 38);
    EXPECT_EQ(channel.Packets().front()->MessageNo(), 0);
    channel._Send(1000);
    EXPECT_EQ(m_socket.calls.back().iOffset, 0); // written whole from its first byte
}

TEST_F(ChannelTest, MostRecentSendKeepsOnlyTheNewestButFinishesAPartlyWrittenPacket)
{
    TNwTCPMostRecentSendChannel channel(&m_socket);
    // Each Send deletes the queued packets not yet started, so of three packets only number 2 is
    // left, and two delete lines are logged.
    QueueMany(channel, 3, 8);
    EXPECT_EQ(channel.Count(), 1);
    EXPECT_EQ(m_rec.Count("|TNwTCPMostRecentSendChannel::Send, delete 1 obselete packets\n"), 2);
    channel._Send(1000);
    EXPECT_EQ(m_socket.completed, (std::vector<uint16_t>{2}));

    // The front packet is partly on the wire: a newer one queues behind it.
    QueueMany(channel, 1, 38); // number 3
    // Packet 3 is left partly written, so it must be finished; later sends may replace only the
    // packets queued behind it.
    m_socket.script = {10};
    channel._Send(1000);
    QueueMany(channel, 2, 38); // 4 replaces nothing written, 5 replaces 4
    ASSERT_EQ(channel.Count(), 2);
    EXPECT_EQ(channel.Packets().front()->MessageNo(), 3);
    EXPECT_EQ(channel.Packets().back()->MessageNo(), 5);
    channel._Send(1000);
    EXPECT_EQ(m_socket.completed, (std::vector<uint16_t>{2, 3, 5}));
    // The third write resumes packet 3 at offset 10.
    EXPECT_EQ(m_socket.calls[2].iOffset, 10);
}

TEST_F(ChannelTest, TimeCriticalPacketsExpireWhenQueuedAndWhenTheirTurnComes)
{
    TNwTCPTimeCriticalSendChannel channel(&m_socket);
    TNwPacket* pOld = MakePacket(8);
    pOld->SetTimeToLive(1);
    Advance(2.5);
    // Age runs from before Send and is counted in whole seconds, so 2.5 s counts as 2, which
    // exceeds 1 s to live.
    channel.Send(pOld, 0); // 2 s old with 1 s to live: dropped at once
    EXPECT_EQ(channel.Count(), 0);
    EXPECT_TRUE(m_rec.HasText("A Time critical packet has been timeout\n"));

    TNwPacket* pLate = MakePacket(8);
    pLate->SetTimeToLive(2);
    TNwPacket* pOnTime = MakePacket(8);
    pOnTime->SetTimeToLive(5);
    channel.Send(pLate, 0);
    channel.Send(pOnTime, 0);
    Advance(3.2);                       // pLate waited 3 s with 2 s to live
    EXPECT_EQ(channel._Send(1000), 60); // both counted, one written
    // Message number 2 is pOnTime: the numbering counted pOld before it was dropped, and pLate
    // expired when its turn came.
    EXPECT_EQ(m_socket.completed, (std::vector<uint16_t>{2}));
    EXPECT_EQ(m_socket.calls.size(), 1u);
}

TEST_F(ChannelTest, TimeCriticalWriteLowersTheTimeToLiveAndKeepsAPartlySentPacket)
{
    TNwTCPTimeCriticalSendChannel channel(&m_socket);
    TNwPacket* p = MakePacket(38);
    p->SetTimeToLive(10);
    channel.Send(p, 0);
    Advance(3.5);
    m_socket.script = {10};
    channel._Send(1000);
    EXPECT_EQ(p->TimeToLive(), 7); // lowered by its 3 whole seconds of age
    ASSERT_EQ(channel.Count(), 1); // not deleted half written
    Advance(20.0);                 // its age no longer matters: the stream needs the rest
    channel._Send(1000);
    EXPECT_EQ(channel.Count(), 0);
    ASSERT_EQ(m_socket.calls.size(), 2u);
    EXPECT_EQ(m_socket.calls[1].iOffset, 10);
    EXPECT_EQ(m_socket.completed.size(), 1u);
}

TEST_F(ChannelTest, TimeCriticalSocketErrorIsReportedAtLevelFour)
{
    TNwTCPTimeCriticalSendChannel channel(&m_socket);
    TNwPacket* p = MakePacket(8);
    p->SetTimeToLive(5);
    channel.Send(p, 0);
    // This variant reports the socket error with its own debug line, written at level 4 rather
    // than 3.
    m_socket.script = {-3};
    EXPECT_EQ(channel._Send(1000), TNW_FAILED);
    EXPECT_EQ(m_socket.errors, (std::vector<int>{-3}));
    EXPECT_TRUE(m_rec.Has("|TNwTCPTimeCriticalSendChannel:: Calling OnError\n"));
    EXPECT_EQ(NetRecorder::LevelOf("TNwTCPTimeCriticalSendChannel:: Calling OnError\n"), 4);
}

// ---------------------------------------------------------------------------
// Receive channels

namespace
{
// A received single piece as a socket files it.
TNwPacket* Piece(int iPayload, uint16_t nMessageNo, int iCount = 1, int iIndex = 0, int iPieceSize = -1,
                 uint8_t cSeed = 1)
{
    // A negative iPieceSize makes the piece size equal the payload, and every piece gets 3 s to
    // live.
    TNwPacket* p = MakePacket(iPayload, cSeed);
    p->SetPacketType(PT_GUARANTEED_ORDERED);
    p->SetMessageNo(nMessageNo);
    p->SetPieceCount(uint8_t(iCount));
    p->SetPieceIndex(uint8_t(iIndex));
    p->SetPieceSize(uint16_t(iPieceSize < 0 ? iPayload : iPieceSize));
    p->SetTimeToLive(3);
    return p;
}

// Files a piece and deletes it, as the socket's stream view is reused.
bool Put(TNwReceiveChannel& channel, TNwPacket* pPiece)
{
    // PutPacket returns true only when this piece completes a message that the channel queues;
    // partial, duplicate and refused pieces return false.
    bool b = channel.PutPacket(pPiece);
    delete pPiece;
    return b;
}
} // namespace

TEST_F(ChannelTest, ReceiveCopiesEachPacketAndHandsThemOutInOrder)
{
    TNwTCPReceiveChannel channel(&m_socket);
    // The channel keeps its own copy, since Put deletes the piece straight away.
    EXPECT_TRUE(Put(channel, Piece(30, 7, 1, 0, -1, 9)));
    EXPECT_TRUE(Put(channel, Piece(5, 8)));
    EXPECT_EQ(channel.Count(), 2);
    std::unique_ptr<TNwPacket> p(channel.GetPacket());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->MessageNo(), 7);
    EXPECT_EQ(p->PacketType(), PT_GUARANTEED_ORDERED);
    EXPECT_EQ(PayloadOf(*p), Pattern(30, 9));
    EXPECT_EQ(p->AllocSize(), 30 + 22 + 20); // a fresh packet of the payload size
    p.reset(channel.GetPacket());
    EXPECT_EQ(p->MessageNo(), 8);
    // Once both packets are taken, the queue is empty and GetPacket returns null.
    EXPECT_EQ(channel.GetPacket(), nullptr);
}

TEST_F(ChannelTest, PiecesAreRebuiltIntoOneMessage)
{
    TNwTCPReceiveChannel channel(&m_socket);
    // Message 4's pieces arrive as indexes 2, 0, 0 again and then 1. Each piece's seed lets the
    // test check that they are joined by index, not by arrival.
    EXPECT_FALSE(Put(channel, Piece(10, 4, 3, 2, 10, 30)));
    EXPECT_FALSE(Put(channel, Piece(10, 4, 3, 0, 10, 10)));
    EXPECT_FALSE(Put(channel, Piece(10, 4, 3, 0, 10, 10))); // a piece already held
    EXPECT_EQ(channel.PartialCount(), 1);
    // The last missing index completes the message, frees its partial slot and queues one 30-byte
    // packet.
    EXPECT_TRUE(Put(channel, Piece(10, 4, 3, 1, 10, 20)));
    EXPECT_EQ(channel.PartialCount(), 0);
    std::unique_ptr<TNwPacket> p(channel.GetPacket());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->PayloadSize(), 30);
    std::vector<uint8_t> expected = Pattern(10, 10);
    for (uint8_t c : {20, 30})
    {
        std::vector<uint8_t> part = Pattern(10, c);
        expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(PayloadOf(*p), expected);
}

TEST_F(ChannelTest, PiecesThatCannotBelongToAMessageAreDroppedBeforeAnyPacketIsMade)
{
    struct Case
    {
        const char* pcWhat;
        int iPayload, iCount, iIndex, iPieceSize;
    } cases[] = {
        {"no pieces", 10, 0, 0, 10},
        {"nine pieces", 10, 9, 0, 10},
        {"index not below the count", 10, 2, 2, 10},
        {"empty message", 0, 1, 0, 0},
        {"message above 32768 bytes", 100, 8, 0, 4097},
        {"product wraps 16 bits", 100, 2, 0, 32769},
        {"payload above the piece size", 11, 2, 0, 10},
    };
    // Each case breaks one rule a piece must meet: a piece count other than 0 or 9, an index below
    // the count, a non-empty message, a count times piece size at most 32768 bytes, and a payload
    // no larger than the piece size. For the size rule, 8 * 4097 = 32776 and 2 * 32769 wraps 16
    // bits. Each case must be refused with a report and leave nothing queued or partial.
    for (const Case& c : cases)
    {
        m_rec.Clear();
        TNwTCPReceiveChannel channel(&m_socket);
        EXPECT_FALSE(Put(channel, Piece(c.iPayload, 1, c.iCount, c.iIndex, c.iPieceSize))) << c.pcWhat;
        EXPECT_EQ(channel.Count(), 0) << c.pcWhat;
        EXPECT_EQ(channel.PartialCount(), 0) << c.pcWhat;
        EXPECT_TRUE(m_rec.HasText("TNwReceiveChannel::PutPacket() error !|piece refused")) << c.pcWhat;
    }
}

TEST_F(ChannelTest, AtMostSixteenMessagesWaitForPiecesAndTheOldestGivesWay)
{
    TNwTCPReceiveChannel channel(&m_socket);
    // Seventeen messages each send the first of two pieces. The seventeenth pushes out the oldest,
    // message 100, even though its number is the highest.
    for (int i = 0; i < 17; ++i)
        Put(channel, Piece(10, uint16_t(100 - i), 2, 0, 10)); // numbers fall: age is not the number order
    EXPECT_EQ(channel.PartialCount(), TNwPieceAssembler::MAX_PARTIAL_MESSAGES);
    EXPECT_TRUE(m_rec.HasText("too many partial messages, message 100 dropped"));
    // Message 99 kept its first piece, so its second completes it; message 100's second piece
    // finds no first half.
    EXPECT_TRUE(Put(channel, Piece(10, 99, 2, 1, 10)));
    EXPECT_FALSE(Put(channel, Piece(10, 100, 2, 1, 10))); // its first half is gone
}

TEST_F(ChannelTest, TimeCriticalReceiveHandsOutOnlyPacketsWithinTheirTimeToLive)
{
    TNwTCPTimeCriticalReceiveChannel channel(&m_socket);
    // GetPacket deletes packets older than their 3 s to live and hands out the first one still
    // within its time.
    Put(channel, Piece(4, 1)); // time to live 3
    Advance(2.0);
    Put(channel, Piece(4, 2));
    Advance(1.5); // the first is 3.5 s old, the second 1.5 s
    std::unique_ptr<TNwPacket> p(channel.GetPacket());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->MessageNo(), 2);
    EXPECT_EQ(channel.Count(), 0); // the expired one was deleted
    Put(channel, Piece(4, 3));
    Advance(3.0); // exactly its time to live: still good
    p.reset(channel.GetPacket());
    EXPECT_TRUE(p);
}

TEST_F(ChannelTest, MostRecentReceiveHandsOutTheNewestAndDeletesTheOthers)
{
    TNwTCPMostRecentReceiveChannel channel(&m_socket);
    // GetPacket hands out the newest of three, deletes the two older ones and logs the number it
    // deleted.
    for (uint16_t n = 1; n <= 3; ++n)
        Put(channel, Piece(4, n));
    std::unique_ptr<TNwPacket> p(channel.GetPacket());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->MessageNo(), 3);
    EXPECT_TRUE(m_rec.Has("|TNwTCPMostRecentReceiveChannel::GetPacket, delete 2 obselete packets\n"));
    EXPECT_EQ(channel.GetPacket(), nullptr);
}

TEST_F(ChannelTest, ClearDeletesCompleteAndPartialPackets)
{
    TNwTCPReceiveChannel channel(&m_socket);
    Put(channel, Piece(4, 1));
    Put(channel, Piece(4, 2, 2, 0, 4));
    channel.Clear();
    EXPECT_EQ(channel.Count(), 0);
    EXPECT_EQ(channel.PartialCount(), 0);
    // The system receive channel refuses this ordinary piece, so there is nothing to get.
    TNwTCPSystemReceiveChannel system(&m_socket);
    EXPECT_FALSE(Put(system, Piece(4, 1)));
    EXPECT_EQ(system.GetPacket(), nullptr);
}

// ---------------------------------------------------------------------------
// The socket base

TEST_F(ChannelTest, SequenceNumbersWrapAfter65529)
{
    // The plain and UDP sequence counters are separate; each starts at 0, and the plain one
    // returns 65529 and then restarts at 0.
    EXPECT_EQ(m_socket.NextSequence(), 0);
    EXPECT_EQ(m_socket.NextSequence(), 1);
    EXPECT_EQ(m_socket.NextUdpSequence(), 0);
    for (int i = 2; i < 65529; ++i)
        m_socket.NextSequence();
    EXPECT_EQ(m_socket.NextSequence(), 65529);
    EXPECT_EQ(m_socket.NextSequence(), 0);
    EXPECT_EQ(m_socket.NextUdpSequence(), 1);
}

TEST_F(ChannelTest, StatisticsAndTheirReset)
{
    EXPECT_EQ(m_socket.QueuedSendPackets(), 0);
    EXPECT_FALSE(m_socket.IsAnySendBufferFull());
    m_socket.CountReceived(100);
    EXPECT_EQ(m_socket.GetSmallestReceived(), 100); // the first packet sets both
    EXPECT_EQ(m_socket.GetLargestReceived(), 100);
    m_socket.CountReceived(40);
    m_socket.CountReceived(70);
    EXPECT_EQ(m_socket.GetSmallestReceived(), 40);
    EXPECT_EQ(m_socket.GetLargestReceived(), 100);
    EXPECT_EQ(m_socket.GetBytesReceived(), 210);
    // Payload bytes leave out a 22-byte header per packet: 210 - 3 * 22 = 144.
    EXPECT_EQ(m_socket.GetPayloadBytesReceived(), 210 - 66);
    EXPECT_EQ(m_socket.GetPacketsReceived(), 3);

    testing::internal::CaptureStdout();
    // ResetCounter prints one line, sets both smallest sizes back to 32791 and zeroes the largest
    // size and the totals.
    m_socket.ResetCounter();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "_TNwSocketBase::ResetCounter \n");
    EXPECT_EQ(m_socket.GetSmallestReceived(), 32791);
    EXPECT_EQ(m_socket.GetSmallestSent(), 32791);
    EXPECT_EQ(m_socket.GetLargestReceived(), 0);
    EXPECT_EQ(m_socket.GetPacketsReceived(), 0);
    EXPECT_EQ(m_socket.GetBytesReceived(), 0);
}

TEST_F(ChannelTest, QueuedCountsAddUpTheChannels)
{
    TNwTCPSendChannel* pSend = new TNwTCPSendChannel(&m_socket);
    TNwTCPReceiveChannel* pReceive = new TNwTCPReceiveChannel(&m_socket);
    m_socket.SetChannels(pSend, pReceive); // the socket deletes them
    QueueMany(*pSend, 21, 4);
    Put(*pReceive, Piece(4, 1));
    // The socket's counts add up the packets held in its channels: 21 queued sends and one
    // complete received message.
    EXPECT_EQ(m_socket.QueuedSendPackets(), 21);
    EXPECT_TRUE(m_socket.IsSendQueueLong());
    EXPECT_EQ(m_socket.QueuedReceivedPackets(), 1);
}
