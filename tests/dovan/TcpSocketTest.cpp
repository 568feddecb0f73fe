/*
 * Drives TNwTCPSocket over loopback, either as a client and server pair from the fixture or
 * against a RawTcp peer that reads and writes the framed, enciphered bytes directly. Packets are
 * built with MakePacket and their payloads compared with Pattern of the same size and seed, while
 * WireBytes and a TNwEncryptor built from TcpWords produce or check wire bytes independently of
 * the socket. Fixture time moves only through Advance, and bytes move only when a case calls
 * _Send, _Receive, PollAll or a polling helper, so each case chooses when data crosses. The cases
 * cover channel delivery and budgets, framing and partial I/O, connect retries, send-buffer
 * limits, malformed input, reconnects and shutdown through End.
 */
#include "Network/TNwTCPSocket.h"

#include "Network/TNwChannel.h"
#include "Network/TNwLastError.h"
#include "Network/TNwResult.h"

#include "TcpSocketTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

TEST_F(TcpSocketTest, EveryTypeFromZeroToFiveIsDeliveredAndSystemPacketsStayQueued)
{
    Pair();
    // Each type gets a payload of 100 plus its number, seeded with the type, so type 3 carries 103
    // bytes; the expected set below shows PT_MOST_RECENT is 5 here.
    for (int iType = 0; iType <= PT_MOST_RECENT; ++iType)
        EXPECT_EQ(m_pClient->Send(MakePacket(100 + iType, uint8_t(iType)), iType, true, 0, 5), 0);
    // A system packet is sent last to show it is held back while the six others go out.
    EXPECT_EQ(m_pClient->Send(MakePacket(10), PT_SYSTEM_PACKET), 0);

    std::vector<std::unique_ptr<TNwPacket>> got;
    // Six is enough: a seventh delivery would be the system packet, which the counts below rule
    // out.
    ASSERT_TRUE(Collect(m_pServer, 6, got));
    std::set<int> types;
    for (const auto& p : got)
    {
        types.insert(p->PacketType());
        // Size and seed both come from the packet's own type, so a type paired with another type's
        // content fails whatever the arrival order.
        EXPECT_EQ(PayloadOf(*p), Pattern(100 + p->PacketType(), p->PacketType()));
    }
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m_pServer->GetPacketsReceived(), 6);
    EXPECT_EQ(m_pClient->GetPacketsSent(), 6);
    EXPECT_EQ(m_pClient->QueuedSendPackets(), 1); // the system packet is never written
    EXPECT_EQ(m_pClient->GetSendChannel(PT_SYSTEM_PACKET)->Count(), 1);
    // With the six taken, nothing more is waiting on the server.
    EXPECT_EQ(m_pServer->ReceivePacket(true), nullptr);
}

TEST_F(TcpSocketTest, PacketsGoOutNumberedEncipheredAndChecksummed)
{
    // A plain listener accepts the socket's connection so the case can read the exact bytes it
    // writes.
    RawTcp listener;
    int iPort = listener.Listen();
    TNwTCPSocket* pClient = ConnectClient(iPort);
    RawTcp raw(listener.Accept());

    pClient->Send(MakePacket(40, 3), PT_GUARANTEED_ORDERED);
    pClient->Send(MakePacket(9, 4), PT_NOT_GUARANTEED);
    // The receiver's cipher state comes from the same words as the socket's, so it follows the
    // sender's stream packet by packet.
    TNwEncryptor receiver(TcpWords());
    int32_t iLast = -1;
    for (int i = 0; i < 2; ++i)
    {
        std::vector<uint8_t> head = raw.Read(2);
        ASSERT_EQ(head.size(), 2u);
        // The little-endian length counts the whole packet including these two bytes; the 40-byte
        // payload with its 22-byte header gives 62, so 60 more are read.
        int iLength = head[0] | (head[1] << 8);
        std::vector<uint8_t> rest = raw.Read(size_t(iLength - 2));
        head.insert(head.end(), rest.begin(), rest.end());
        // The view wraps head's buffer without copying it; Detach is called before head leaves
        // scope, matching this Attach.
        TNwPacket view(-1);
        view.Attach(head.data(), int32_t(head.size()));
        std::vector<uint8_t> plain = Pattern(i == 0 ? 40 : 9, uint8_t(3 + i));
        EXPECT_NE(PayloadOf(view), plain); // enciphered on the wire
        // The checksum is checked on the enciphered bytes, before Decrypt changes them.
        EXPECT_TRUE(view.CheckCheckSum());
        // Decrypt sets iLast to the packet's sequence number, which counts across channels: 0 then
        // 1.
        EXPECT_TRUE(view.Decrypt(receiver, iLast, true));
        EXPECT_EQ(iLast, i); // sequence numbers 0, 1
        EXPECT_EQ(view.PacketType(), i == 0 ? PT_GUARANTEED_ORDERED : PT_NOT_GUARANTEED);
        EXPECT_EQ(view.MessageNo(), 0); // each channel numbers its own messages
        EXPECT_EQ(PayloadOf(view), plain);
        view.Detach();
    }
}

TEST_F(TcpSocketTest, ChannelBudgetsSplitTheFlushBudgetAndHoldPerPoll)
{
    Pair();
    // Channels 0 to 5 share a 500000-byte total as 30, 10, 20, 20, 10 and 10 percent; channel 6 is
    // unbounded.
    const int32_t expected[7] = {150000, 50000, 100000, 100000, 50000, 50000, INT32_MAX};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(m_pClient->GetChannelBudget(i), expected[i]) << i;
    // Built with 1000, channel 0 gets 300, the same 30 percent share, while channel 6 gets
    // 10000000.
    TNwTCPSocket small(false, false, 1000);
    EXPECT_EQ(small.GetChannelBudget(0), 300);
    EXPECT_EQ(small.GetChannelBudget(6), 10000000);

    // 1022-byte packets: the 49th passes 50000 bytes, so 49 go per poll.
    // The budget, not the kernel's buffer, must stop the polls: each packet
    // leaves as its own segment, which takes more of the buffer than bytes
    // the kernel gathered.
    SetSendBuffer(m_pClient, 1 << 20);
    // Queued with the flag false, so nothing leaves until the explicit _Send calls below.
    for (int i = 0; i < 120; ++i)
        m_pClient->Send(MakePacket(1000, uint8_t(i)), PT_GUARANTEED_ORDERED, false);
    m_pClient->_Send();
    // With 1022 bytes each, 48 packets make 49056 bytes, under 50000; the 49th brings 50078 and
    // still goes, then the channel stops for this poll.
    EXPECT_EQ(m_pClient->GetPacketsSent(), 49);
    // 120 queued less 49 sent leaves 71.
    EXPECT_EQ(m_pClient->GetSendChannel(1)->Count(), 71);
    m_pClient->_Send();
    // A second poll takes another 49 under a fresh budget, 98 in all.
    EXPECT_EQ(m_pClient->GetPacketsSent(), 98);

    std::vector<std::unique_ptr<TNwPacket>> got;
    // One channel keeps its order, so the i-th packet collected must carry seed i.
    ASSERT_TRUE(Collect(m_pServer, 120, got));
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(PayloadOf(*got[i]), Pattern(1000, uint8_t(i))) << i;
}

TEST_F(TcpSocketTest, APacketSplitAcrossReadsIsDeliveredOnlyWhenWhole)
{
    RawTcp raw;
    // The server socket's peer is raw, so the case decides how the bytes are split.
    TNwTCPSocket* pServer = RawToServer(raw);
    ASSERT_NE(pServer, nullptr);
    int fd = pServer->GetSocket()->GetHandle();
    TNwEncryptor sender(TcpWords());
    // Payload 300 with seed 5 and sequence 0, 322 bytes in all with the 22-byte header.
    std::vector<uint8_t> first = WireBytes(sender, PT_GUARANTEED_URGENT, 300, 5, 0);

    // After its first byte the queue asks for the rest of the header, then
    // for the rest of the packet.
    size_t cuts[] = {1, 11, 22, 200, first.size()};
    // Chunk ends: 1 byte, 11, the full 22-byte header, 200, then the rest up to 322.
    size_t nSent = 0;
    for (size_t nCut : cuts)
    {
        // Before each chunk no whole packet has arrived, so nothing is handed out.
        EXPECT_EQ(pServer->ReceivePacket(false), nullptr);
        raw.Write(first, nSent, nCut - nSent);
        nSent = nCut;
        ASSERT_TRUE(WaitFor(fd, POLLIN));
        EXPECT_EQ(pServer->_Receive(), 0);
        if (nCut < first.size())
        {
            // Every byte read so far stays in the stream queue until the packet is complete.
            EXPECT_EQ(pServer->GetStreamQueue().Available(), int(nCut));
        }
    }
    std::unique_ptr<TNwPacket> p(pServer->ReceivePacket(false));
    ASSERT_TRUE(p);
    EXPECT_EQ(PayloadOf(*p), Pattern(300, 5));

    // Two packets in one segment are both taken.
    std::vector<uint8_t> two = WireBytes(sender, PT_GUARANTEED_URGENT, 7, 1, 1);
    std::vector<uint8_t> three = WireBytes(sender, PT_GUARANTEED_URGENT, 8, 2, 2);
    two.insert(two.end(), three.begin(), three.end());
    raw.Write(two);
    ASSERT_TRUE(WaitFor(fd, POLLIN));
    EXPECT_EQ(pServer->_Receive(), 0);
    // Both urgent packets land on receive channel 0, and the empty stream queue shows no bytes of
    // either were left over.
    EXPECT_EQ(pServer->GetReceiveChannel(0)->Count(), 2);
    EXPECT_TRUE(pServer->GetStreamQueue().IsEmpty());
}

TEST_F(TcpSocketTest, APartialWriteResumesAtItsOffset)
{
    // The fixture leaves ten 30000-byte packets queued with one written only in part.
    ASSERT_TRUE(StopInsideAPacket(10));
    int32_t nSentBefore = m_pClient->GetPacketsSent();

    std::vector<std::unique_ptr<TNwPacket>> got;
    ASSERT_TRUE(Collect(m_pServer, 10, got));
    // Payloads in order with their seeds show the resumed write neither repeats nor skips bytes.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(PayloadOf(*got[i]), Pattern(30000, uint8_t(i))) << i;
    EXPECT_GT(m_pClient->GetPacketsSent(), nSentBefore);
    EXPECT_TRUE(m_pServer->IsConnected());
}

TEST_F(TcpSocketTest, APacketOnTheStreamInPartIsFinishedBeforeAnotherChannelWrites)
{
    // Channel 1 stops part way through a packet; urgent packets queued then
    // (channel 0 is flushed first) must wait for it, or they would cut it.
    TNwTCPSendChannel* pChannel = StopInsideAPacket(4);
    ASSERT_TRUE(pChannel);
    EXPECT_TRUE(pChannel->HasStartedPacket());
    for (int i = 0; i < 3; ++i)
        m_pClient->Send(MakePacket(5000, uint8_t(100 + i)), PT_GUARANTEED_URGENT, true);

    std::vector<std::unique_ptr<TNwPacket>> got;
    ASSERT_TRUE(Collect(m_pServer, 7, got));
    // Packets from different channels may arrive in either order, so payloads are compared as
    // multisets.
    std::multiset<std::vector<uint8_t>> payloads, expected;
    for (const auto& p : got)
        payloads.insert(PayloadOf(*p));
    for (int i = 0; i < 4; ++i)
        expected.insert(Pattern(30000, uint8_t(i)));
    for (int i = 0; i < 3; ++i)
        expected.insert(Pattern(5000, uint8_t(100 + i)));
    EXPECT_EQ(payloads, expected);
    // No decipher failures means no packet was cut into by another channel's bytes.
    EXPECT_EQ(m_pServer->GetTcpDecipherFailures(), 0);
    EXPECT_TRUE(m_pServer->IsConnected());
}

TEST_F(TcpSocketTest, ConnectRetriesATenthApartThenASecondAndFailsAtItsTimeOut)
{
    TNwTCPSocket* pClient = new TNwTCPSocket();
    // Nothing listens on DeadPort and the call does not wait, so it returns 0 and leaves the
    // socket connecting.
    EXPECT_EQ(pClient->Connect("127.0.0.1", DeadPort(), 2.0f, false, false), 0);
    EXPECT_EQ(pClient->GetState(), _TNwSocketBase::STATE_CONNECTING);
    // A socket already connecting refuses a second Connect.
    EXPECT_EQ(pClient->Connect("127.0.0.1", 1, 2.0f, false, false), TNW_FAILED); // already connecting

    // Each step moves the fake clock, polls every socket and reports the attempts made so far.
    auto poll = [&](double dSeconds)
    {
        Advance(dSeconds);
        TNwTCPSocket::PollAll(true, true);
        return pClient->GetConnectAttempts();
    };
    EXPECT_EQ(poll(0.0), 0);
    EXPECT_EQ(poll(0.05), 0);
    // The first counted attempt comes once 0.11 s has passed; 0.05 s was not enough.
    EXPECT_EQ(poll(0.06), 1);
    for (int i = 2; i <= 7; ++i)
    {
        // 0.09 s after the last attempt is too soon; another 0.02 s, 0.11 s in all, brings the
        // next.
        EXPECT_EQ(poll(0.09), i - 1);
        EXPECT_EQ(poll(0.02), i);
    }
    EXPECT_EQ(pClient->GetRetryIndex(), 7);
    // Seven attempts end at 0.77 s; from then on 0.9 s is too soon and 1.01 s brings the eighth at
    // 1.78 s.
    EXPECT_EQ(poll(0.9), 7); // from the eighth on, a second apart
    EXPECT_EQ(poll(0.11), 8);
    EXPECT_EQ(pClient->GetState(), _TNwSocketBase::STATE_CONNECTING);
    // 2.08 s have now passed, beyond the 2.0 s timeout, so the socket fails.
    poll(0.3); // 2 s since Connect
    EXPECT_EQ(pClient->GetState(), _TNwSocketBase::STATE_FAILED);

    int iBefore = TNwTCPSocket::GetRegistrySize();
    TNwTCPSocket::PollAll(true, true);
    EXPECT_EQ(TNwTCPSocket::GetRegistrySize(), iBefore); // failed sockets wait for their owner
    // Only once the owner sets the delete flag does PollAll remove the failed socket.
    pClient->SetDeleteFlag(true);
    TNwTCPSocket::PollAll(true, true);
    EXPECT_EQ(TNwTCPSocket::GetRegistrySize(), iBefore - 1);
}

TEST_F(TcpSocketTest, ConnectThatWaitsSleepsASecondAStepAndReportsTheOutcome)
{
    NetRecorder rec;
    TNwTCPSocket* pFails = new TNwTCPSocket();
    // Waiting with a 3.0 s timeout sleeps three times, 1000 ms each, then reports failure.
    EXPECT_EQ(pFails->Connect("127.0.0.1", DeadPort(), 3.0f, true, false), TNW_SOCKET_FAILED);
    EXPECT_TRUE(rec.Has("|TNwTCPSocket : Connection failed.\n"));
    EXPECT_EQ(m_clock.Sleeps().size(), 3u);
    for (uint32_t ms : m_clock.Sleeps())
        EXPECT_EQ(ms, 1000u);

    TNwTCPSocket* pWorks = new TNwTCPSocket();
    EXPECT_EQ(pWorks->Connect("127.0.0.1", m_iPort, 3.0f, true, false), 0);
    EXPECT_TRUE(pWorks->IsConnected());
    EXPECT_TRUE(rec.Has("|TNwTCPSocket : Connected.\n"));
    // The failure is logged at level 1 and the success at level 3.
    EXPECT_EQ(NetRecorder::LevelOf("TNwTCPSocket : Connection failed.\n"), 1);
    EXPECT_EQ(NetRecorder::LevelOf("TNwTCPSocket : Connected.\n"), 3);
    EXPECT_EQ(pWorks->Connect("127.0.0.1", m_iPort, 3.0f, true, false), TNW_FAILED); // already connected
}

TEST_F(TcpSocketTest, AFullSendBufferIsMinus7AndClosesTheSocketOnlyAfter180Seconds)
{
    Pair();
    NetRecorder rec;
    // The fixture keeps sending until the client's kernel buffer refuses more.
    ASSERT_EQ(FillClientBuffer(), TNW_SEND_BUFFER_FULL);
    EXPECT_EQ(TNwGetLastError(), TNW_SEND_BUFFER_FULL);
    EXPECT_TRUE(m_pClient->IsSendBufferFull(PT_GUARANTEED_ORDERED));
    EXPECT_TRUE(rec.Has("Send Buffer FULL |TNwTCPSocket::_Send(), first time when send buffer full\n"));

    // At 179 s the full buffer is still reported but the connection is kept.
    Advance(179.0);
    EXPECT_EQ(m_pClient->_Send(), TNW_SEND_BUFFER_FULL);
    EXPECT_TRUE(m_pClient->IsConnected());
    // Two more seconds, 181 in all, pass the 180 s limit, so the socket closes and drops what it
    // had queued.
    Advance(2.0);
    EXPECT_EQ(m_pClient->_Send(), TNW_SEND_BUFFER_FULL);
    EXPECT_EQ(m_pClient->GetState(), _TNwSocketBase::STATE_IDLE);
    EXPECT_EQ(m_pClient->GetLastErrorCode(), TNW_SEND_BUFFER_FULL);
    EXPECT_EQ(m_pClient->GetSendBufferFullCount(), 3);
    EXPECT_TRUE(rec.Has("Send Buffer FULL |TNwTCPSocket::_Send(), close send buffer full sockets.\n"));
    EXPECT_EQ(m_pClient->QueuedSendPackets(), 0);
    EXPECT_FALSE(m_pClient->IsAnySendBufferFull()); // a later connection starts afresh
}

TEST_F(TcpSocketTest, TwoHundredPacketsThatCannotBeWrittenCloseTheSocketWithMinus9)
{
    Pair();
    NetRecorder rec;
    ASSERT_EQ(FillClientBuffer(), TNW_SEND_BUFFER_FULL);
    // Queue onto the blocked channel until it holds 200 packets, the limit named in the log.
    while (m_pClient->GetSendChannel(PT_GUARANTEED_ORDERED)->Count() < 200)
        m_pClient->Send(MakePacket(100), PT_GUARANTEED_ORDERED, false);
    EXPECT_EQ(m_pClient->_Send(), TNW_SEND_LIST_TOO_LARGE);
    EXPECT_EQ(TNwGetLastError(), TNW_SEND_LIST_TOO_LARGE);
    EXPECT_EQ(m_pClient->GetState(), _TNwSocketBase::STATE_IDLE);
    EXPECT_EQ(m_pClient->GetLastErrorCode(), TNW_SEND_LIST_TOO_LARGE);
    EXPECT_TRUE(rec.Has("tnw|Send Packet List too Large , Max Packet list is 200\n"));
}

TEST_F(TcpSocketTest, ALengthFieldNoPacketCanHaveClosesTheSocket)
{
    // Each length is one the socket must refuse; 0, 5 and 21 are all shorter than a 22-byte
    // header.
    for (int iLength : {0, 5, 21, 32791, 65535})
    {
        RawTcp raw;
        TNwTCPSocket* pServer = RawToServer(raw);
        ASSERT_NE(pServer, nullptr);
        // The 0x11 bytes only fill out the stream; the first two are replaced by the length.
        std::vector<uint8_t> bytes(40, 0x11);
        bytes[0] = uint8_t(iLength);
        bytes[1] = uint8_t(iLength >> 8);
        raw.Write(bytes);
        EXPECT_TRUE(PollTcpUntil([&] { return !pServer->IsConnected(); })) << iLength;
        EXPECT_EQ(pServer->GetLastErrorCode(), TNW_FAILED) << iLength;
        // Closing on a bad length also drops the bytes already queued.
        EXPECT_TRUE(pServer->GetStreamQueue().IsEmpty());
    }
}

TEST_F(TcpSocketTest, BadPacketsAreConsumedWithTheirCodesAndTheConnectionStays)
{
    RawTcp raw;
    TNwTCPSocket* pServer = RawToServer(raw);
    ASSERT_NE(pServer, nullptr);
    int fd = pServer->GetSocket()->GetHandle();
    TNwEncryptor sender(TcpWords());
    // The corrupt packet fails its checksum and does not count as a decipher failure, so the
    // receiver still accepts spare's packet with sequence 0.
    TNwEncryptor spare(TcpWords()); // a second copy of the sender's streams
    auto deliver = [&](const std::vector<uint8_t>& bytes)
    {
        raw.Write(bytes);
        EXPECT_TRUE(WaitFor(fd, POLLIN));
        return pServer->_Receive();
    };

    std::vector<uint8_t> corrupt = WireBytes(sender, 1, 20, 1, 0);
    // Byte 30 lies in the 20-byte payload, bytes 22 to 41 of the 42-byte packet, so one bit flips
    // there.
    corrupt[30] ^= 0x40;
    EXPECT_EQ(deliver(corrupt), TNW_FAILED);
    EXPECT_EQ(TNwGetLastError(), TNW_BAD_CHECKSUM);

    std::vector<uint8_t> good = WireBytes(spare, 1, 20, 1, 0);
    EXPECT_EQ(deliver(good), 0);
    // The same bytes a second time no longer decipher, and the failure is counted.
    EXPECT_EQ(deliver(good), TNW_FAILED); // the same packet again
    EXPECT_EQ(TNwGetLastError(), TNW_DECIPHER_FAILED);
    EXPECT_EQ(pServer->GetTcpDecipherFailures(), 1);

    // PT_ACK is refused as a type on this socket.
    EXPECT_EQ(deliver(WireBytes(spare, PT_ACK, 4, 1, 1)), TNW_FAILED);
    EXPECT_EQ(TNwGetLastError(), TNW_BAD_PACKET_TYPE);

    // Each bad packet was consumed without closing the connection, so a later valid packet still
    // arrives.
    EXPECT_EQ(deliver(WireBytes(spare, 2, 6, 9, 2)), 0);
    EXPECT_TRUE(pServer->IsConnected());
    // p1 is the good packet accepted earlier; p2 is this one.
    std::unique_ptr<TNwPacket> p1(pServer->ReceivePacket(false));
    std::unique_ptr<TNwPacket> p2(pServer->ReceivePacket(false));
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(PayloadOf(*p2), Pattern(6, 9));
    EXPECT_EQ(pServer->GetPacketsReceived(), 2);
}

TEST_F(TcpSocketTest, APeerThatClosesMidPacketClosesTheSocketAfterHandingOutTheWholeOnes)
{
    RawTcp raw;
    TNwTCPSocket* pServer = RawToServer(raw);
    ASSERT_NE(pServer, nullptr);
    TNwEncryptor sender(TcpWords());
    raw.Write(WireBytes(sender, 1, 50, 1, 0));
    raw.Write(WireBytes(sender, 2, 70, 2, 1));
    // Only the first 10 bytes of the third packet are written before the close.
    raw.Write(WireBytes(sender, 1, 50, 3, 2), 0, 10);
    raw.Close();
    EXPECT_TRUE(PollTcpUntil([&] { return !pServer->IsConnected(); }));
    EXPECT_EQ(pServer->GetLastErrorCode(), TNW_FAILED);
    // The two whole packets are still there; the cut one is not.
    std::unique_ptr<TNwPacket> p1(pServer->ReceivePacket(true));
    std::unique_ptr<TNwPacket> p2(pServer->ReceivePacket(true));
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(PayloadOf(*p1), Pattern(50, 1));
    EXPECT_EQ(PayloadOf(*p2), Pattern(70, 2));
    EXPECT_EQ(pServer->ReceivePacket(true), nullptr);
}

TEST_F(TcpSocketTest, EveryPacketSentBeforeAPeersCloseIsReceivedAfterIt)
{
    // More packets than one poll takes, of every delivered kind, and large
    // ones: the close is seen only once the stream before it is read.
    struct Case
    {
        int iPackets;
        int iPayload;
    };
    // One small packet; 200 packets, more than one poll takes; and twelve of 30000 bytes.
    for (const Case& c : {Case{1, 10}, Case{200, 40}, Case{12, 30000}})
    {
        Pair();
        for (int i = 0; i < c.iPackets; ++i)
            m_pClient->Send(MakePacket(c.iPayload, uint8_t(i)), i % 3, true); // types 0, 1 and 2
        // Everything must be written before Disconnect, or the close could overtake queued
        // packets.
        ASSERT_TRUE(PollTcpUntil([&] { return m_pClient->QueuedSendPackets() == 0; }));
        m_pClient->Disconnect();
        ASSERT_TRUE(PollTcpUntil([&] { return !m_pServer->IsConnected(); })) << c.iPackets;

        std::multiset<std::vector<uint8_t>> expected, got;
        for (int i = 0; i < c.iPackets; ++i)
            expected.insert(Pattern(c.iPayload, uint8_t(i)));
        while (TNwPacket* p = m_pServer->ReceivePacket(true))
        {
            got.insert(PayloadOf(*p));
            delete p;
        }
        EXPECT_EQ(got, expected) << c.iPackets << " packets of " << c.iPayload;
        // Both ends are deleted so the next case's Pair starts from fresh sockets.
        delete m_pClient;
        delete m_pServer;
    }
}

TEST_F(TcpSocketTest, PacketsLeftFromAClosedConnectionNeverReachTheNextOne)
{
    RawTcp listener;
    const int iPort = listener.Listen();
    TNwTCPSocket client;
    auto connect = [&]
    {
        // A timeout of 0.0 with no wait returns at once; Until advances 0.11 s and polls until
        // connected.
        EXPECT_EQ(client.Connect("127.0.0.1", iPort, 0.0f, false, false), 0);
        return Until([&] { return client.IsConnected(); },
                     [&]
                     {
                         Advance(0.11);
                         TNwTCPSocket::PollAll(true, true);
                     });
    };
    ASSERT_TRUE(connect());
    RawTcp first(listener.Accept());
    TNwEncryptor sender(TcpWords());
    first.Write(WireBytes(sender, 1, 20, 1, 0));
    first.Close();
    ASSERT_TRUE(PollTcpUntil([&] { return !client.IsConnected(); }));
    // The packet read before the peer closed is still queued after the disconnect.
    EXPECT_EQ(client.QueuedReceivedPackets(), 1);

    ASSERT_TRUE(connect());
    RawTcp second(listener.Accept());
    // Connecting again drops that leftover packet, so it never reaches the new connection.
    EXPECT_EQ(client.QueuedReceivedPackets(), 0);
    EXPECT_EQ(client.ReceivePacket(false), nullptr);
}

TEST_F(TcpSocketTest, SendingWithoutAConnectionDeletesThePacketButQueuesSystemPackets)
{
    TNwTCPSocket socket;
    // A normal packet is refused without a connection and nothing is queued.
    EXPECT_EQ(socket.Send(MakePacket(10), PT_GUARANTEED_ORDERED), TNW_FAILED);
    EXPECT_EQ(socket.QueuedSendPackets(), 0);
    // A system packet is queued even when not connected.
    EXPECT_EQ(socket.Send(MakePacket(10), PT_SYSTEM_PACKET), 0);
    EXPECT_EQ(socket.QueuedSendPackets(), 1);
    EXPECT_EQ(socket.Accept(), nullptr); // not listening
}

TEST_F(TcpSocketTest, ReceivePacketAlternatesBetweenChannelsThatHoldPackets)
{
    Pair();
    for (int i = 0; i < 2; ++i)
    {
        m_pClient->Send(MakePacket(4, uint8_t(i)), PT_GUARANTEED_URGENT, false);
        m_pClient->Send(MakePacket(4, uint8_t(i)), PT_GUARANTEED_NOT_ORDERED, false);
    }
    ASSERT_TRUE(PollTcpUntil([&] { return m_pServer->QueuedReceivedPackets() == 4; }));
    std::vector<int> order;
    while (TNwPacket* p = m_pServer->ReceivePacket(false))
    {
        order.push_back(p->PacketType());
        delete p;
    }
    // Reading alternates between the urgent and not-ordered channels rather than emptying channel
    // 0 first.
    EXPECT_EQ(order, (std::vector<int>{0, 2, 0, 2}));
}

TEST_F(TcpSocketTest, ASocketConnectsAgainAfterADisconnect)
{
    Pair();
    for (int i = 0; i < 3; ++i)
    {
        m_pClient->Send(MakePacket(10, uint8_t(i)), PT_GUARANTEED_ORDERED);
        m_pServer->Send(MakePacket(10, uint8_t(i)), PT_GUARANTEED_ORDERED);
    }
    std::vector<std::unique_ptr<TNwPacket>> got;
    // The client reads the server's three packets before it disconnects.
    ASSERT_TRUE(Collect(m_pClient, 3, got));
    m_pClient->Disconnect();
    EXPECT_EQ(m_pClient->GetState(), _TNwSocketBase::STATE_IDLE);
    ASSERT_TRUE(PollTcpUntil([&] { return !m_pServer->IsConnected(); }));

    // The same object connects again to the same port, with no wait; AcceptServer below gives the
    // new server end.
    EXPECT_EQ(m_pClient->Connect("127.0.0.1", m_iPort, 0.0f, false, false), 0);
    ASSERT_TRUE(Until([&] { return m_pClient->IsConnected(); },
                      [&]
                      {
                          Advance(0.11);
                          TNwTCPSocket::PollAll(true, true);
                      }));
    TNwTCPSocket* pServer = AcceptServer();
    ASSERT_NE(pServer, nullptr);
    pServer->Send(MakePacket(10, 42), PT_GUARANTEED_ORDERED);
    m_pClient->Send(MakePacket(10, 43), PT_GUARANTEED_ORDERED);
    got.clear();
    ASSERT_TRUE(Collect(m_pClient, 1, got));
    EXPECT_EQ(PayloadOf(*got[0]), Pattern(10, 42));
    got.clear();
    ASSERT_TRUE(Collect(pServer, 1, got));
    EXPECT_EQ(PayloadOf(*got[0]), Pattern(10, 43));
}

// A frame's packet must not wait for the peer to acknowledge the last one:
// connected, accepted and connected-again packet sockets all send at once,
// a plain stream socket is left to the kernel's default.
TEST_F(TcpSocketTest, PacketSocketsSendEachWriteAtOnceAcrossReconnects)
{
    Pair();
    EXPECT_TRUE(SendsAtOnce(m_pClient->GetSocket()));
    EXPECT_TRUE(SendsAtOnce(m_pServer->GetSocket()));
    EXPECT_TRUE(SendsAtOnce(m_pListener->GetSocket()));

    m_pClient->Disconnect();
    ASSERT_TRUE(PollTcpUntil([&] { return !m_pServer->IsConnected(); }));
    EXPECT_EQ(m_pClient->Connect("127.0.0.1", m_iPort, 0.0f, false, false), 0);
    ASSERT_TRUE(Until([&] { return m_pClient->IsConnected(); },
                      [&]
                      {
                          Advance(0.11);
                          TNwTCPSocket::PollAll(true, true);
                      }));
    EXPECT_TRUE(SendsAtOnce(m_pClient->GetSocket()));
    TNwTCPSocket* pServer = AcceptServer();
    ASSERT_NE(pServer, nullptr);
    EXPECT_TRUE(SendsAtOnce(pServer->GetSocket()));

    // A plain stream socket does not send at once until SetSendAtOnce is called.
    TNwSocket plain(true, false, false);
    EXPECT_FALSE(SendsAtOnce(&plain));
    plain.SetSendAtOnce();
    EXPECT_TRUE(SendsAtOnce(&plain));
}

TEST_F(TcpSocketTest, ListenAndConnectRefuseTheWrongStates)
{
    Pair();
    NetRecorder rec;
    // A connected socket cannot listen, and the refusal is logged.
    EXPECT_EQ(m_pClient->Listen(), TNW_FAILED);
    EXPECT_TRUE(rec.Has("|TNwTCPSocket : Cannot listen an already connected socket\n"));
    // A listening socket cannot connect.
    EXPECT_EQ(m_pListener->Connect("127.0.0.1", m_iPort, 0.0f, false, false), TNW_FAILED);
}

TEST_F(TcpSocketTest, TheLastEndDisconnectsAndDeletesEverySocket)
{
    Pair();
    NetRecorder rec;
    // While more than one End remains, the three registered sockets (client, server and listener)
    // stay.
    while (TNwTCPSocket::GetInitCount() > 1)
        TNwTCPSocket::End();
    EXPECT_EQ(TNwTCPSocket::GetRegistrySize(), 3);
    // The last End removes every socket: two close messages at level 4 and three kill messages.
    TNwTCPSocket::End();
    EXPECT_EQ(TNwTCPSocket::GetRegistrySize(), 0);
    EXPECT_EQ(rec.Count("|TNwTCPSocket::End() close a socket\n"), 2);
    EXPECT_EQ(NetRecorder::LevelOf("TNwTCPSocket::End() close a socket\n"), 4);
    EXPECT_EQ(rec.Count("|TNwTCPSocket::Killing a TCP socket\n"), 3);
}

TEST_F(TcpSocketTest, WithoutTheCipherWordsASocketNeitherConnectsNorListens)
{
    // An install folder that does not exist leaves the socket without its cipher words, and the
    // log names the missing setting.
    plat::SetInstallFolder("/nonexistent-install");
    NetRecorder rec;
    TNwTCPSocket socket;
    EXPECT_FALSE(socket.HasCipherWords());
    EXPECT_TRUE(rec.HasText("network.cipher.tcp"));
    EXPECT_EQ(socket.Connect("127.0.0.1", m_iPort, 0.0f, false, false), TNW_FAILED);
    EXPECT_EQ(socket.Listen(), TNW_FAILED);
    EXPECT_EQ(socket.GetState(), _TNwSocketBase::STATE_IDLE);
}

TEST_F(TcpSocketTest, CallerMistakesAssert)
{
    // Fast style forks without re-running the test binary, so each block runs only its own
    // statements.
    testing::FLAGS_gtest_death_test_style = "fast";
    // PT_ACK falls outside the channel range, so Send asserts and exits with code 1.
    EXPECT_EXIT(
        {
            TNwTCPSocket socket;
            socket.Send(MakePacket(4), PT_ACK);
        },
        testing::ExitedWithCode(1),
        "Assertion failed, exp: \"iPacketType >= 0 && iPacketType < CHANNEL_COUNT\"");
    // Calling End once more than the init count trips the s_nInitCnt assertion.
    EXPECT_EXIT(
        {
            while (TNwTCPSocket::GetInitCount() > 0)
                TNwTCPSocket::End();
            TNwTCPSocket::End();
        },
        testing::ExitedWithCode(1), "Assertion failed, exp: \"s_nInitCnt > 0\"");
}
