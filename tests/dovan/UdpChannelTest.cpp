/*
 * Tests the datagram send and receive channels for three delivery kinds: not guaranteed, most
 * recent and time critical. Send channels queue packets through Send, then push them through a
 * FakeSocket with _Send; the fake returns scripted results and records each call. Receive channels
 * take packets built by Numbered through Put, and Numbers drains them in the order they are handed
 * out. Advance moves time forward, which makes the partial-message time-outs, packet ages and
 * time-to-live expiry deterministic.
 */
#include "Network/TNwUdpChannel.h"

#include "Network/TNwResult.h"
#include "ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class UdpChannelTest : public NetTest
{
protected:
    FakeSocket m_socket;
    NetRecorder m_rec;
};

// The second MakePacket argument receives only the low byte of the message number. The defaults
// make a whole one-piece message; for example Numbered(10, 5, PT_NOT_GUARANTEED, 2, 0, 10) is the
// first of two 10-byte pieces of message 5.
TNwPacket* Numbered(int iPayload, uint16_t nMessageNo, uint8_t nType = PT_NOT_GUARANTEED, int iCount = 1,
                    int iIndex = 0, int iPieceSize = -1)
{
    TNwPacket* p = MakePacket(iPayload, uint8_t(nMessageNo));
    p->SetPacketType(nType);
    p->SetMessageNo(nMessageNo);
    p->SetPieceCount(uint8_t(iCount));
    p->SetPieceIndex(uint8_t(iIndex));
    p->SetPieceSize(uint16_t(iPieceSize < 0 ? iPayload : iPieceSize));
    p->SetTimeToLive(1);
    return p;
}

bool Put(TNwReceiveChannel& channel, TNwPacket* p)
{
    // The packet is freed right after PutPacket returns, so each test hands in and forgets it in
    // one step.
    bool b = channel.PutPacket(p);
    delete p;
    return b;
}

// Message numbers handed out, in order.
std::vector<int> Numbers(TNwReceiveChannel& channel)
{
    std::vector<int> out;
    while (TNwPacket* p = channel.GetPacket())
    {
        out.push_back(p->MessageNo());
        delete p;
    }
    return out;
}
} // namespace

TEST_F(UdpChannelTest, SendNumbersSinglePiecesAndDropsOnlyWhatExceedsTheMaxPayload)
{
    TNwRUDPNotGuaranteedSendChannel channel(&m_socket);
    // 0 means the packet was queued; 65536 is the largest payload allowed.
    EXPECT_EQ(channel.Send(MakePacket(10), 65536), 0);
    // A 100-byte payload is over the 50-byte limit, so the packet is not queued.
    EXPECT_EQ(channel.Send(MakePacket(100), 50), 100); // dropped, its size returned
    EXPECT_EQ(channel.Send(MakePacket(10), 65536), 0);
    ASSERT_EQ(channel.Count(), 2);
    EXPECT_EQ(channel.Packets().front()->MessageNo(), 0);
    EXPECT_EQ(channel.Packets().back()->MessageNo(), 2); // the dropped one took number 1
    EXPECT_EQ(channel.Packets().back()->PieceSize(), 10);

    // Clear empties the queue and also restarts the message numbering, as checked two lines below.
    channel.Clear();
    EXPECT_EQ(channel.Count(), 0);
    channel.Send(MakePacket(10), 65536);
    EXPECT_EQ(channel.Packets().front()->MessageNo(), 0); // numbering starts again
}

TEST_F(UdpChannelTest, EachPacketIsOneDatagramWithinTheBudget)
{
    TNwRUDPNotGuaranteedSendChannel channel(&m_socket);
    for (int i = 0; i < 3; ++i)
        channel.Send(MakePacket(38), 65536);
    // Each entry is the result of one SendPacket call. 5 is less than a whole packet, yet each
    // datagram still counts as fully sent.
    m_socket.script = {5, 5, 5}; // a datagram goes whole whatever the count says
    // Two datagrams go out, counting 120 together and overshooting the budget of 100. A packet is
    // sent while any budget remains, so the third stays queued.
    EXPECT_EQ(channel._Send(100), 120);
    EXPECT_EQ(channel.Count(), 1);
    ASSERT_EQ(m_socket.calls.size(), 2u);
    for (const FakeSocket::Call& call : m_socket.calls)
    {
        EXPECT_EQ(call.iOffset, 0);
        EXPECT_EQ(call.btFlag, _TNwSocketBase::SEND_OVER_UDP);
    }
}

TEST_F(UdpChannelTest, AFailedDatagramFailsTheSocketAndLeavesTheRestQueued)
{
    TNwRUDPNotGuaranteedSendChannel channel(&m_socket);
    for (int i = 0; i < 3; ++i)
        channel.Send(MakePacket(8), 65536);
    m_socket.SetState(_TNwSocketBase::STATE_CONNECTED);
    // The very first send fails.
    m_socket.script = {-1};
    // The failed packet leaves the queue (3 becomes 2), and the socket itself is switched to
    // STATE_FAILED.
    EXPECT_EQ(channel._Send(1000), TNW_SOCKET_FAILED);
    EXPECT_EQ(m_socket.GetState(), _TNwSocketBase::STATE_FAILED);
    EXPECT_EQ(channel.Count(), 2);
}

TEST_F(UdpChannelTest, MostRecentSendKeepsOnlyTheNewestPacket)
{
    // Each Send replaces the queued packet, so only the last one, numbered 2, remains.
    TNwRUDPMostRecentSendChannel channel(&m_socket);
    for (int i = 0; i < 3; ++i)
        channel.Send(MakePacket(8), 65536);
    ASSERT_EQ(channel.Count(), 1);
    EXPECT_EQ(channel.Packets().front()->MessageNo(), 2);
    EXPECT_TRUE(m_rec.Get().empty()); // without a log line
}

TEST_F(UdpChannelTest, TimeCriticalSendDropsExpiredPacketsSilentlyAndLowersTheTimeToLive)
{
    TNwRUDPTimeCriticalSendChannel channel(&m_socket);
    TNwPacket* pOld = MakePacket(8);
    // Time to live 1 with 2 s of age means the packet has expired before Send, so it is never
    // queued.
    pOld->SetTimeToLive(1);
    Advance(2.0);
    channel.Send(pOld, 65536);
    EXPECT_EQ(channel.Count(), 0);

    TNwPacket* pLate = MakePacket(8);
    pLate->SetTimeToLive(2);
    TNwPacket* pOnTime = MakePacket(8);
    pOnTime->SetTimeToLive(9);
    channel.Send(pLate, 65536);
    channel.Send(pOnTime, 65536);
    uint8_t nLeft = 0;
    m_socket.script = {};
    Advance(2.5);
    // The fake sees the packet before the channel deletes it.
    struct Peek : FakeSocket
    {
        uint8_t* pnLeft = nullptr;
        int SendPacket(TNwPacket* p, uint8_t bt, int i) override
        {
            *pnLeft = p->TimeToLive();
            return FakeSocket::SendPacket(p, bt, i);
        }
    } peek;
    peek.pnLeft = &nLeft;
    channel.SetSocket(&peek);
    // After 2.5 s, pLate (time to live 2) has expired and is dropped. pOnTime goes out with its
    // time to live lowered from 9 to 7. completed holds 2, pOnTime's number, because pOld and
    // pLate took 0 and 1.
    EXPECT_EQ(channel._Send(1000), 60);
    EXPECT_EQ(peek.completed, (std::vector<uint16_t>{2}));
    EXPECT_EQ(nLeft, 7);
    EXPECT_TRUE(m_rec.Get().empty());
}

TEST_F(UdpChannelTest, ReceiveFilesCompleteMessagesAndCountsNothing)
{
    TNwRUDPNotGuaranteedReceiveChannel channel(&m_socket, 20, 120);
    EXPECT_TRUE(Put(channel, Numbered(10, 4)));
    EXPECT_TRUE(Put(channel, Numbered(10, 5, PT_NOT_GUARANTEED, 2, 0, 10))); // half a message: still true
    // ListedCount is the complete message 4, PartialCount is the half of message 5, and Count
    // still reports 0.
    EXPECT_EQ(channel.Count(), 0); // the socket's queued count leaves datagram channels out
    EXPECT_EQ(channel.ListedCount(), 1);
    EXPECT_EQ(channel.PartialCount(), 1);
    EXPECT_EQ(Numbers(channel), (std::vector<int>{4}));
}

TEST_F(UdpChannelTest, APartialMessageOlderThanTheTimeOutIsDropped)
{
    TNwRUDPNotGuaranteedReceiveChannel channel(&m_socket, 20, 120);
    // With 20 passed here, a partial message 21 s old is dropped while one 6 s old is kept.
    Put(channel, Numbered(10, 7, PT_NOT_GUARANTEED, 2, 0, 10));
    Advance(15.0);
    Put(channel, Numbered(10, 8, PT_NOT_GUARANTEED, 2, 0, 10));
    Advance(6.0); // 7 is 21 s old, 8 is 6 s old
    // Putting message 9 is what prunes 7; PartialCount 1 is message 8.
    Put(channel, Numbered(4, 9));
    EXPECT_EQ(channel.PartialCount(), 1);
    // The first half of 7 is gone, so this half starts a new partial. Only 8 completes, giving the
    // order 9 then 8.
    Put(channel, Numbered(10, 7, PT_NOT_GUARANTEED, 2, 1, 10)); // 7's second half starts it again
    Put(channel, Numbered(10, 8, PT_NOT_GUARANTEED, 2, 1, 10));
    EXPECT_EQ(Numbers(channel), (std::vector<int>{9, 8}));

    // A message completed later counts its age from its completion.
    Put(channel, Numbered(10, 10, PT_NOT_GUARANTEED, 2, 0, 10));
    Advance(5.0);
    Put(channel, Numbered(10, 10, PT_NOT_GUARANTEED, 2, 1, 10));
    std::unique_ptr<TNwPacket> p(channel.GetPacket());
    ASSERT_TRUE(p);
    // The first half was put 5 s before completion, but the age is under 0.5.
    EXPECT_LT(p->Age(), 0.5f);
}

TEST_F(UdpChannelTest, MostRecentReceiveTakesOnlyNewerNumbersByTheWindow)
{
    TNwRUDPMostRecentReceiveChannel channel(&m_socket, 20, 120);
    auto put = [&](uint16_t n) { return Put(channel, Numbered(4, n, PT_MOST_RECENT)); };
    EXPECT_TRUE(put(0)); // -1 at first
    EXPECT_TRUE(put(10));
    // 9 and a repeated 10 are refused because they are not newer than 10.
    EXPECT_FALSE(put(9));
    EXPECT_FALSE(put(10));
    EXPECT_TRUE(put(11));
    // Each accepted packet replaces the one listed before it, so only 11 is left.
    EXPECT_EQ(Numbers(channel), (std::vector<int>{11}));
    EXPECT_EQ(channel.GetMostRecentMsgNo(), 11);

    channel.Clear();
    EXPECT_EQ(channel.GetMostRecentMsgNo(), -1);
    EXPECT_FALSE(put(32765)); // a signed comparison with -1
    // Against -1, 32764 counts as newer and 32765 does not.
    EXPECT_TRUE(put(32764));
}

TEST_F(UdpChannelTest, MostRecentReceiveReplacesTheListedPacketAcrossTheWrap)
{
    TNwRUDPMostRecentReceiveChannel channel(&m_socket, 20, 120);
    auto put = [&](uint16_t n) { return Put(channel, Numbered(4, n, PT_MOST_RECENT)); };
    EXPECT_TRUE(put(30000));
    EXPECT_TRUE(put(62000));
    EXPECT_TRUE(put(100)); // 61900 lower: newer by the wrap; 62000 is still listed
    EXPECT_EQ(channel.ListedCount(), 1);
    EXPECT_EQ(Numbers(channel), (std::vector<int>{100}));
    // 40100 is 40000 above 100, so it counts as older.
    EXPECT_FALSE(put(40100)); // 40000 higher: older by the wrap
    EXPECT_TRUE(put(30000));
    EXPECT_TRUE(put(60000));
    EXPECT_TRUE(put(20000)); // 40000 lower: newer by the wrap
    EXPECT_FALSE(put(19999));
}

TEST_F(UdpChannelTest, MostRecentReceiveDropsPartialMessagesBelowTheNewest)
{
    TNwRUDPMostRecentReceiveChannel channel(&m_socket, 20, 120);
    // An incomplete most-recent message returns false but is still kept as a partial.
    EXPECT_FALSE(Put(channel, Numbered(10, 3, PT_MOST_RECENT, 2, 0, 10)));
    EXPECT_EQ(channel.PartialCount(), 1);
    // Complete message 5 becomes the newest and drops the partial 3 below it.
    EXPECT_TRUE(Put(channel, Numbered(4, 5, PT_MOST_RECENT)));
    EXPECT_EQ(channel.PartialCount(), 0);
    // The second half of 3 is refused because 3 is below 5.
    EXPECT_FALSE(Put(channel, Numbered(10, 3, PT_MOST_RECENT, 2, 1, 10)));
}

TEST_F(UdpChannelTest, TimeCriticalReceiveDeletesWhatOutlivedItsTimeToLive)
{
    TNwRUDPTimeCriticalReceiveChannel channel(&m_socket, 20, 20);
    // With zero latency only the packet's age counts against its time to live.
    m_socket.fLatency = 0.0f;
    Put(channel, Numbered(4, 1, PT_TIME_CRITICAL)); // time to live 1
    Advance(2.0);
    // An expired packet is deleted, not returned.
    EXPECT_EQ(channel.GetPacket(), nullptr);
    EXPECT_EQ(channel.ListedCount(), 0);

    // Half the socket's latency, in whole seconds, counts against it.
    Put(channel, Numbered(4, 2, PT_TIME_CRITICAL));
    Advance(0.4);
    m_socket.fLatency = 1.9f; // counts as 1 s: 0.4 + 0.5 is within 1
    std::unique_ptr<TNwPacket> p(channel.GetPacket());
    EXPECT_TRUE(p);
    Put(channel, Numbered(4, 3, PT_TIME_CRITICAL));
    Advance(0.6);
    EXPECT_EQ(channel.GetPacket(), nullptr); // 0.6 + 0.5 is above 1
}

TEST_F(UdpChannelTest, SlicedPacketsAreNoLongerSupportedAndAssert)
{
    // Slicing, meaning a payload of 100 over a limit of 50, ends the process through an assertion
    // with exit code 1.
    testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            TNwRUDPMostRecentSendChannel channel(&m_socket);
            channel.Send(MakePacket(100), 50);
        },
        testing::ExitedWithCode(1), "Assertion failed, exp: \"0\"");
    EXPECT_EXIT(
        {
            TNwRUDPTimeCriticalSendChannel channel(&m_socket);
            TNwPacket* p = MakePacket(100);
            p->SetTimeToLive(5);
            channel.Send(p, 50);
        },
        testing::ExitedWithCode(1), "Assertion failed, exp: \"0\"");
}
