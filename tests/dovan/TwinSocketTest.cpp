/*
 * Tests the twin socket, which pairs a TCP stream with a UDP path for each connection, over
 * loopback through the TwinTest fixture. The fixture provides the listener, the client and server
 * managers, a recorder of debug lines, and a manual clock driven by Advance. On the wire, the
 * accepting side writes twelve bytes on the stream: its UDP port, a key seed and the twin ID. The
 * connector then greets over UDP with the ID and a zero word until the acceptor answers with a
 * check byte of 0. Each path is enciphered from the shared seed. RawAcceptorTest puts raw sockets
 * in the acceptor's place to check these records, keep-alives, rebinding after UDP silence and the
 * dropping of bad packets byte by byte.
 */
#include "Network/TNwTwinSocket.h"

#include "Network/TNwLastError.h"
#include "Network/TNwResult.h"

#include "TwinSocketTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

TEST_F(TwinTest, AcceptorAndConnectorCompleteTheHandshakeOnLoopback)
{
    // ConnectTwin returns the connector and the accepted socket. The ASSERT guards the accepted
    // pointer, because the lines below dereference it.
    Listen();
    auto [pClient, pServer] = ConnectTwin();
    ASSERT_TRUE(pServer);
    EXPECT_TRUE(pServer->IsConnected());
    EXPECT_TRUE(pServer->IsConfirmed());
    EXPECT_TRUE(pServer->IsAcceptingSide());
    EXPECT_FALSE(pClient->IsAcceptingSide());
    // The first twin gets ID 1, and both ends must hold the same seed because both paths are keyed
    // from it.
    EXPECT_EQ(pClient->GetTwinId(), 1);
    EXPECT_EQ(pServer->GetTwinId(), 1);
    EXPECT_EQ(pClient->GetKeySeed(), pServer->GetKeySeed());
    // Each side's UDP peer is the other side's bound UDP port, which was learned from the info
    // record and the greetings.
    EXPECT_EQ(pClient->GetUdpPeer().Port(), ServerUdpPort());
    EXPECT_EQ(pServer->GetUdpPeer().Port(), ClientUdpPort());
    EXPECT_EQ(m_pListener->GetPendingCount(), 0);
    // These lines are matched exactly, trailing spaces and newline included. The HasText checks
    // below match only part of each line, because the ports differ from run to run.
    for (const char* pcLine :
         {"|Send UDp Info \n", "|Send My UDP Port \n", "|TNwTwinSocket::_ConnectUDPPort(), OK!\n"})
        EXPECT_TRUE(m_rec.Has(pcLine)) << pcLine;
    EXPECT_TRUE(m_rec.HasText("|Get Server UDP 127.0.0.1:"));
    EXPECT_TRUE(m_rec.HasText("|Accept Client at 127.0.0.1:"));
    EXPECT_TRUE(m_rec.HasText("|Client Bind UDP at 127.0.0.1"));
    EXPECT_TRUE(m_rec.HasText("|Socket Bind UDP at 127.0.0.1:"));
    // The stream side sends each packet at once, on both ends.
    EXPECT_TRUE(SendsAtOnce(pClient->GetTcpSocket()));
    EXPECT_TRUE(SendsAtOnce(pServer->GetTcpSocket()));
}

TEST_F(TwinTest, DatagramTypesTravelByUdpAndTheOthersByTcp)
{
    Listen();
    auto [pClient, pServer] = ConnectTwin();
    ASSERT_TRUE(pServer);
    // Both directions are checked with every type from 0 to PT_MOST_RECENT.
    for (auto [pFrom, pTo] : {std::make_pair(pClient, pServer), std::make_pair(pServer, pClient)})
    {
        for (int iType = 0; iType <= PT_MOST_RECENT; ++iType)
            EXPECT_EQ(pFrom->Send(MakePacket(50 + iType, uint8_t(iType)), iType, true, 0, 5), 0);
        std::vector<std::unique_ptr<TNwPacket>> got;
        // Datagrams and stream packets may interleave in any order, so the types are gathered in a
        // set rather than compared in sequence.
        ASSERT_TRUE(Collect(pTo, 6, got));
        std::set<int> types;
        for (const auto& p : got)
        {
            types.insert(p->PacketType());
            EXPECT_EQ(PayloadOf(*p), Pattern(50 + p->PacketType(), p->PacketType()));
        }
        EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(pTo->GetPacketsReceived(), 6);
        // Three of the six types came by UDP, with no decipher failure and no loss on that path.
        EXPECT_EQ(pTo->GetUdpPacketsReceived(), 3);
        EXPECT_EQ(pFrom->GetPacketsSent(), 6);
        EXPECT_EQ(pTo->GetUdpDecipherFailures(), 0);
        EXPECT_EQ(pTo->GetUdpPacketsLost(), 0);
    }
}

TEST_F(TwinTest, EveryStreamPacketSentBeforeAPeersCloseIsReceivedAfterIt)
{
    // One stream packet a poll: the close is read only after all of them.
    Listen();
    auto [pClient, pServer] = ConnectTwin();
    ASSERT_TRUE(pServer);
    // Forty packets over types 0 to 2. Waiting for an empty send queue before Disconnect makes
    // sure all of them left the client before the close.
    const int kPackets = 40;
    for (int i = 0; i < kPackets; ++i)
        pClient->Send(MakePacket(100 + i, uint8_t(i)), i % 3, true);
    ASSERT_TRUE(PollUntil([&] { return pClient->QueuedSendPackets() == 0; }));
    pClient->Disconnect();
    // The server sees the close only after reading the data before it, so all 40 packets must
    // already be waiting.
    ASSERT_TRUE(PollUntil([&] { return !pServer->IsConnected(); }));

    std::multiset<std::vector<uint8_t>> expected, got;
    for (int i = 0; i < kPackets; ++i)
        expected.insert(Pattern(100 + i, uint8_t(i)));
    // ReceivePacket(true) hands over each packet, which is deleted here. A multiset ignores
    // arrival order but still counts duplicates.
    while (TNwPacket* p = pServer->ReceivePacket(true))
    {
        got.insert(PayloadOf(*p));
        delete p;
    }
    EXPECT_EQ(got, expected);
}

TEST_F(TwinTest, WithUdpDisabledDatagramTypesAreCountedButNeverSent)
{
    // Passing false to Listen and to ConnectTwin turns the UDP path off at both ends.
    Listen(false);
    auto [pClient, pServer] = ConnectTwin(false);
    ASSERT_TRUE(pServer);
    EXPECT_TRUE(m_rec.Has("|TNwTwinSocket::Connet To Peer OK, ignore UDP port\n"));
    EXPECT_FALSE(m_rec.Has("|Send My UDP Port \n"));
    // The datagram type counts as sent but never arrives: only the ordered packet is collected,
    // and twenty polls of both ends bring nothing more.
    pClient->Send(MakePacket(20), PT_NOT_GUARANTEED);
    EXPECT_EQ(pClient->GetPacketsSent(), 1);
    pClient->Send(MakePacket(20, 9), PT_GUARANTEED_ORDERED);
    std::vector<std::unique_ptr<TNwPacket>> got;
    ASSERT_TRUE(Collect(pServer, 1, got));
    EXPECT_EQ(got[0]->PacketType(), PT_GUARANTEED_ORDERED);
    for (int i = 0; i < 20; ++i)
        PollBoth();
    EXPECT_EQ(pServer->ReceivePacket(false), nullptr);
    EXPECT_EQ(pServer->GetUdpPacketsReceived(), 0);
}

TEST_F(TwinTest, TwinIdsAreTheFirstFreeAndZeroWhenAllAreUsed)
{
    // A standalone domain hands out IDs 1 to MAX_TWIN_ID in order and then 0. A released ID, being
    // the lowest free one, is the next handed out.
    TNwTwinDomain domain;
    for (int i = 1; i <= TNwTwinDomain::MAX_TWIN_ID; ++i)
        ASSERT_EQ(domain.AllocateId(), i);
    EXPECT_EQ(domain.AllocateId(), 0); // the 3001st
    domain.ReleaseId(17);
    EXPECT_EQ(domain.AllocateId(), 17);

    Listen();
    // On the listener the second twin gets ID 2, and each twin gets its own seed.
    auto first = ConnectTwin();
    auto second = ConnectTwin();
    ASSERT_TRUE(first.second && second.second);
    EXPECT_EQ(second.first->GetTwinId(), 2);
    EXPECT_NE(first.first->GetKeySeed(), second.first->GetKeySeed());
    // Release does not free the ID by itself; the following PollAll deletes the socket and frees
    // ID 1, which the third twin then takes.
    first.second->Release();
    TNwTwinSocket::PollAll(m_pServer.get()); // deletes it, and its ID is free again
    EXPECT_TRUE(m_rec.Has("|erase ID1\n"));
    auto third = ConnectTwin();
    ASSERT_TRUE(third.second);
    EXPECT_EQ(third.second->GetTwinId(), 1);
}

TEST_F(TwinTest, SendingWhileNotConnectedFailsTheSocketWithMinus8)
{
    // A socket that was created but never connected: a guaranteed send fails with TNW_FAILED and
    // sets the error code. A PT_SYSTEM_PACKET sent with false as the third argument returns 0 and
    // is queued instead.
    TNwTwinSocket* pSocket = TNwTwinSocket::Create(m_pClient.get());
    EXPECT_EQ(pSocket->Send(MakePacket(10), PT_GUARANTEED_ORDERED), TNW_FAILED);
    EXPECT_EQ(pSocket->GetLastErrorCode(), TNW_SEND_NOT_CONNECTED);
    EXPECT_TRUE(m_rec.Has("|TNwTwinSocket Error: Send called in not connect state, terminate client"));
    EXPECT_EQ(pSocket->Send(MakePacket(10), PT_SYSTEM_PACKET, false), 0);
    EXPECT_EQ(pSocket->QueuedSendPackets(), 1);
    // Accept before Listen returns null with a debug line, and Connect on a listening socket
    // fails.
    EXPECT_EQ(pSocket->Accept(), nullptr);
    EXPECT_TRUE(m_rec.Has("|TNwTwinSocket: call Listen() before accepting()\n"));
    Listen();
    EXPECT_EQ(m_pListener->Connect("127.0.0.1", m_iPort, 0, 1.0f, false, false), TNW_FAILED);
    EXPECT_TRUE(m_rec.Has("|TNwTwinSocket: Cannot connect an listening socket\n"));
}

TEST_F(TwinTest, TwoConnectorsOfOneProcessEachReceiveOnlyTheirOwnDatagrams)
{
    Listen();
    auto a = ConnectTwin();
    auto b = ConnectTwin();
    ASSERT_TRUE(a.second && b.second);
    // Seen from the server, both connectors are one UDP sender.
    EXPECT_EQ(a.second->GetUdpPeer().Port(), b.second->GetUdpPeer().Port());

    // Each round uses four fill seeds, one per twin and direction, so a datagram delivered to the
    // wrong twin would show up as a wrong payload.
    for (int i = 0; i < 5; ++i)
    {
        a.second->Send(MakePacket(30, uint8_t(10 + i)), PT_NOT_GUARANTEED);
        b.second->Send(MakePacket(30, uint8_t(20 + i)), PT_NOT_GUARANTEED);
        a.first->Send(MakePacket(30, uint8_t(30 + i)), PT_NOT_GUARANTEED);
        b.first->Send(MakePacket(30, uint8_t(40 + i)), PT_NOT_GUARANTEED);
    }
    struct Expect
    {
        TNwTwinSocket* pSocket;
        uint8_t cFirst;
    } expects[] = {{a.first, 10}, {b.first, 20}, {a.second, 30}, {b.second, 40}};
    for (const Expect& e : expects)
    {
        std::vector<std::unique_ptr<TNwPacket>> got;
        ASSERT_TRUE(Collect(e.pSocket, 5, got));
        ASSERT_EQ(got.size(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(PayloadOf(*got[i]), Pattern(30, uint8_t(e.cFirst + i)));
        EXPECT_EQ(e.pSocket->GetUdpDecipherFailures(), 0);
        EXPECT_EQ(e.pSocket->GetUdpPacketsReceived(), 5);
    }
    EXPECT_FALSE(m_rec.HasText("Decrypt(), size check fail")); // the look-aheads stay quiet
}

TEST_F(TwinTest, ARebindReplacesTheSharedUdpSocketForEverySocketOfTheProcess)
{
    Listen();
    auto a = ConnectTwin();
    auto b = ConnectTwin();
    ASSERT_TRUE(a.second && b.second);
    // Only the client is polled after the 30.5 s jump, so the server never answers and the silence
    // passes the 30 s limit.
    int iOldPort = ClientUdpPort();

    // The server stays silent (not polled) for more than 30 s.
    Advance(30.5);
    TNwTwinSocket::PollAll(m_pClient.get());
    EXPECT_NE(ClientUdpPort(), iOldPort);
    EXPECT_TRUE(m_rec.HasText("UDP silent, socket bound again"));

    // Both connectors greeted from the new port; both paths work again.
    ASSERT_TRUE(PollUntil(
        [&]
        {
            return a.second->GetUdpPeer().Port() == ClientUdpPort() &&
                   b.second->GetUdpPeer().Port() == ClientUdpPort();
        }));
    // One datagram-type packet for each of the four sockets shows that every path carries packets
    // again.
    a.first->Send(MakePacket(8, 1), PT_MOST_RECENT);
    b.first->Send(MakePacket(8, 2), PT_MOST_RECENT);
    a.second->Send(MakePacket(8, 3), PT_TIME_CRITICAL, true, 0, 5);
    b.second->Send(MakePacket(8, 4), PT_TIME_CRITICAL, true, 0, 5);
    for (TNwTwinSocket* p : {a.first, b.first, a.second, b.second})
    {
        std::vector<std::unique_ptr<TNwPacket>> got;
        EXPECT_TRUE(Collect(p, 1, got));
    }
}

TEST_F(TwinTest, GreetingsAndKeepAlivesAreTakenOnlyFromTheTcpPeersAddress)
{
    Listen();
    // RawTcp plays the connector, so the test controls what reaches the acceptor and from which
    // address.
    RawTcp raw;
    ASSERT_TRUE(raw.Connect(m_iPort));
    TNwTwinSocket* pPending = nullptr;
    ASSERT_TRUE(PollUntil(
        [&]
        {
            // Until a valid greeting arrives, Accept returns nothing and the connection waits as
            // pending.
            EXPECT_EQ(m_pListener->Accept(), nullptr);
            return m_pListener->GetPendingCount() == 1;
        }));
    pPending = m_pServer->Sockets().back();
    // The info record: UDP port, key seed and twin ID as 32-bit words at offsets 0, 4 and 8.
    std::vector<uint8_t> info = raw.Read(12);
    ASSERT_EQ(info.size(), 12u);
    uint32_t nUdpPort = ReadU32(info, 0), nSeed = ReadU32(info, 4), nId = ReadU32(info, 8);
    EXPECT_EQ(int(nUdpPort), ServerUdpPort());
    EXPECT_EQ(nSeed, pPending->GetKeySeed());

    // The stranger is bound to another loopback address. Its greeting carries the right ID but is
    // refused, leaving the socket unconfirmed and with UDP peer port 0.
    RawUdp stranger("127.0.0.2");
    ASSERT_TRUE(stranger.IsBound());
    stranger.SendTo(Words32({nId, 0}), int(nUdpPort));
    // Accept reads the greetings while no socket is connected.
    ASSERT_TRUE(PollUntil(
        [&]
        {
            EXPECT_EQ(m_pListener->Accept(), nullptr);
            return m_rec.HasText("refused: not its peer's address");
        }));
    EXPECT_FALSE(pPending->IsConfirmed());
    EXPECT_EQ(pPending->GetUdpPeer().Port(), 0);

    // The same greeting from the TCP peer's address confirms the socket. The UDP peer becomes the
    // port the greeting came from.
    RawUdp peer;
    peer.SendTo(Words32({nId, 0}), int(nUdpPort));
    TNwTwinSocket* pServer = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (pServer = m_pListener->Accept()) != nullptr; }));
    EXPECT_EQ(pServer, pPending);
    EXPECT_EQ(raw.Read(1), std::vector<uint8_t>{0}); // the check byte
    EXPECT_EQ(pServer->GetUdpPeer().Port(), peer.Port());

    // A keep-alive re-points the UDP peer, from the TCP peer's address only.
    m_rec.Clear();
    // A keep-alive is a single word holding the seed. From the stranger it is only logged: the
    // peer does not move and no reply is sent.
    stranger.SendTo(Words32({nSeed}), int(nUdpPort));
    ASSERT_TRUE(PollUntil([&] { return m_rec.HasText("keep-alive from 127.0.0.2"); }));
    EXPECT_EQ(pServer->GetUdpPeer().Port(), peer.Port());
    EXPECT_TRUE(stranger.Receive(0).empty());

    RawUdp moved;
    // From a new port on the peer's address, the keep-alive moves the UDP peer there and is echoed
    // back as the reply.
    moved.SendTo(Words32({nSeed}), int(nUdpPort));
    ASSERT_TRUE(PollUntil([&] { return pServer->GetUdpPeer().Port() == moved.Port(); }));
    EXPECT_TRUE(m_rec.Has("|TNwTwinSocket : Received UDP reconnection request, send reply packet\n"));
    EXPECT_EQ(moved.Receive(), Words32({nSeed})); // the reply
}

// ---------------------------------------------------------------------------
// A raw accepting side: the records byte by byte.

namespace
{
// Here the twin socket is the connector, and a raw TCP listener plus a raw UDP socket play the
// acceptor. SetUp expects Connect to return TNW_FAILED, accepts the raw connection, and polls
// until the twin reaches STATE_UDP_HANDSHAKE, ready for a test to feed the info record.
class RawAcceptorTest : public TwinTest
{
protected:
    void SetUp() override
    {
        TwinTest::SetUp();
        m_iRawPort = m_listener.Listen();
        m_pTwin = TNwTwinSocket::Create(m_pClient.get());
        EXPECT_EQ(m_pTwin->Connect("127.0.0.1", m_iRawPort, 0, 0.0f, false, false), TNW_FAILED);
        m_pConn.reset(new RawTcp(m_listener.Accept()));
        ASSERT_TRUE(PollUntil([&] { return m_pTwin->GetState() == _TNwSocketBase::STATE_UDP_HANDSHAKE; }));
    }
    // Writes bytes to the twin socket's stream and polls once they are there.
    void Feed(const std::vector<uint8_t>& bytes, size_t nFrom = 0, size_t nCount = size_t(-1))
    {
        m_pConn->Write(bytes, nFrom, nCount);
        // WaitFor blocks until the bytes are readable on the twin's handle, so the one PollAll
        // that follows is sure to see them.
        ASSERT_TRUE(WaitFor(m_pTwin->GetTcpSocket()->GetHandle(), POLLIN));
        TNwTwinSocket::PollAll(m_pClient.get());
    }
    // The whole handshake with the given seed and ID.
    void Handshake(uint32_t nSeed, uint32_t nId)
    {
        // The info record and then the check byte 0. Greetings already queued on the raw UDP
        // socket are drained, so tests see only later datagrams.
        Feed(Words32({uint32_t(m_udp.Port()), nSeed, nId}));
        Feed({0});
        ASSERT_TRUE(m_pTwin->IsConnected());
        m_udp.Drain();
    }

    RawTcp m_listener;
    int m_iRawPort = 0;
    RawUdp m_udp;
    std::unique_ptr<RawTcp> m_pConn;
    TNwTwinSocket* m_pTwin = nullptr;
};
} // namespace

TEST_F(RawAcceptorTest, TheInfoMayComeInTwoReadsAndGreetingsRepeatUntilTheCheckByte)
{
    // The twelve-byte record arrives as 5 bytes and then 7. After the first part the state does
    // not move and no greeting is sent.
    std::vector<uint8_t> info = Words32({uint32_t(m_udp.Port()), 0x12345678u, 77});
    Feed(info, 0, 5);
    EXPECT_EQ(m_pTwin->GetState(), _TNwSocketBase::STATE_UDP_HANDSHAKE);
    EXPECT_TRUE(m_udp.Receive(0).empty());
    Feed(info, 5, 7);
    EXPECT_EQ(m_pTwin->GetTwinId(), 77);
    EXPECT_EQ(m_pTwin->GetKeySeed(), 0x12345678u);
    // Each poll without the check byte sends another greeting, the ID and then 0, from the
    // client's UDP port.
    for (int i = 0; i < 3; ++i)
    {
        int iFrom = 0;
        EXPECT_EQ(m_udp.Receive(5000, &iFrom), Words32({77, 0}));
        EXPECT_EQ(iFrom, ClientUdpPort());
        TNwTwinSocket::PollAll(m_pClient.get());
    }
    EXPECT_EQ(m_pTwin->GetState(), _TNwSocketBase::STATE_UDP_HANDSHAKE);
    Feed({0});
    EXPECT_TRUE(m_pTwin->IsConnected());
}

TEST_F(RawAcceptorTest, BothPathsAreKeyedFromTheSeed)
{
    // One stream packet and two datagrams follow the handshake; each is 42 bytes on the wire.
    Handshake(0xCAFEF00Du, 5);
    m_pTwin->Send(MakePacket(20, 3), PT_GUARANTEED_ORDERED);
    m_pTwin->Send(MakePacket(20, 4), PT_NOT_GUARANTEED);
    m_pTwin->Send(MakePacket(20, 5), PT_NOT_GUARANTEED);

    std::vector<uint8_t> tcp = m_pConn->Read(42);
    ASSERT_EQ(tcp.size(), 42u);
    std::vector<uint8_t> udp1 = m_udp.Receive(), udp2 = m_udp.Receive();
    ASSERT_EQ(udp1.size(), 42u);
    ASSERT_EQ(udp2.size(), 42u);

    // Encryptors built from the two word tables and seeded like the twin must decipher what it
    // sent. The stream packet is sequence 0 and the datagrams are 0 and 1, so each path numbers
    // its packets separately.
    TNwEncryptor tcpKeys(TcpWords()), udpKeys(UdpWords());
    tcpKeys.Seed(0xCAFEF00Du);
    udpKeys.Seed(0xCAFEF00Du);
    struct Case
    {
        std::vector<uint8_t>* pBytes;
        TNwEncryptor* pKeys;
        int iSequence;
        uint8_t cSeed;
    } cases[] = {{&tcp, &tcpKeys, 0, 3}, {&udp1, &udpKeys, 0, 4}, {&udp2, &udpKeys, 1, 5}};
    int32_t aiLast[2] = {-1, -1};
    for (const Case& c : cases)
    {
        // The view borrows the vector's bytes between Attach and Detach.
        TNwPacket view(-1);
        view.Attach(c.pBytes->data(), int32_t(c.pBytes->size()));
        EXPECT_TRUE(view.CheckCheckSum());
        // The slot is chosen by whether these are the UDP keys: slot 0 for the stream and slot 1
        // for datagrams, both starting from -1.
        int32_t& riLast = aiLast[c.pKeys == &udpKeys];
        EXPECT_TRUE(view.Decrypt(*c.pKeys, riLast, true));
        EXPECT_EQ(riLast, c.iSequence);
        EXPECT_EQ(PayloadOf(view), Pattern(20, c.cSeed));
        view.Detach();
    }
}

TEST_F(RawAcceptorTest, AWrongCheckByteOrAClosedPeerFailsTheConnection)
{
    // A check byte of 1 fails the twin. Next, a second connector's raw peer closes after the info
    // record without sending a check byte, and that twin must fail too.
    Feed(Words32({uint32_t(m_udp.Port()), 1, 2}));
    Feed({1});
    EXPECT_TRUE(m_pTwin->IsFailed());
    EXPECT_TRUE(m_rec.Has("|TNwTwinSocket::_ConnectUDPPort(), check byte mismatch\n"));

    TNwTwinSocket* pOther = TNwTwinSocket::Create(m_pClient.get());
    pOther->Connect("127.0.0.1", m_iRawPort, 0, 0.0f, false, false);
    RawTcp conn(m_listener.Accept());
    ASSERT_TRUE(PollUntil([&] { return pOther->GetState() == _TNwSocketBase::STATE_UDP_HANDSHAKE; }));
    conn.Write(Words32({uint32_t(m_udp.Port()), 1, 3}));
    conn.Close();
    EXPECT_TRUE(PollUntil([&] { return pOther->IsFailed(); }));
}

TEST_F(RawAcceptorTest, AConnectTimeOutEndsInStateSix)
{
    // Disconnect lets the twin connect again, this time to DeadPort() with a 2 s timeout: it is
    // still connecting at 1.0 s and has failed at 2.1 s.
    m_pTwin->Disconnect();
    EXPECT_EQ(m_pTwin->Connect("127.0.0.1", DeadPort(), 0, 2.0f, false, false), TNW_FAILED);
    Advance(1.0);
    TNwTwinSocket::PollAll(m_pClient.get());
    EXPECT_TRUE(m_pTwin->IsConnecting());
    Advance(1.1);
    TNwTwinSocket::PollAll(m_pClient.get());
    EXPECT_TRUE(m_pTwin->IsFailed());
    EXPECT_TRUE(m_rec.Has("|TNwTwinSocket : Connecting timeout \n"));
}

TEST_F(RawAcceptorTest, KeepAliveEveryTenSecondsAndRebindAfterThirtySilentSeconds)
{
    // Keep-alives go out every 10 s of manual time: none at 9.9 s, then one each at 10.1 s and
    // 20.1 s.
    Handshake(0x0BADBEEFu, 9);
    int iOldPort = ClientUdpPort();
    Advance(9.9);
    TNwTwinSocket::PollAll(m_pClient.get());
    EXPECT_TRUE(m_udp.Receive(0).empty());
    Advance(0.2);
    TNwTwinSocket::PollAll(m_pClient.get());
    EXPECT_EQ(m_udp.Receive(), Words32({0x0BADBEEFu}));
    Advance(10.0);
    TNwTwinSocket::PollAll(m_pClient.get());
    EXPECT_EQ(m_udp.Receive(), Words32({0x0BADBEEFu}));

    Advance(10.0); // 30.1 s without a datagram from the peer
    TNwTwinSocket::PollAll(m_pClient.get());
    // At 30.1 s this poll sends a keep-alive and then rebinds. The next greeting comes from a new
    // client port, and the silence counter restarts.
    EXPECT_EQ(m_udp.Receive(), Words32({0x0BADBEEFu}));
    int iFrom = 0;
    EXPECT_EQ(m_udp.Receive(5000, &iFrom), Words32({9, 0}));
    EXPECT_NE(ClientUdpPort(), iOldPort);
    EXPECT_EQ(iFrom, ClientUdpPort());
    EXPECT_LT(m_pTwin->GetUdpSilence(), 0.01f);

    // A datagram from the peer keeps the path: no rebind 30 s after it.
    Advance(25.0);
    // A datagram from the peer at 25 s resets the silence. 25 s after it the silence is still
    // under 30, so the port stays.
    m_udp.SendTo(Words32({1}), ClientUdpPort());
    ASSERT_TRUE(PollUntil([&] { return m_pTwin->GetUdpSilence() < 1.0f; }));
    m_udp.Drain();
    Advance(25.0);
    int iPort = ClientUdpPort();
    TNwTwinSocket::PollAll(m_pClient.get());
    EXPECT_EQ(ClientUdpPort(), iPort);
}

TEST_F(RawAcceptorTest, ADatagramIsCheckedForItsLengthAndChecksumBeforeDeciphering)
{
    Handshake(0x5EED5EEDu, 4);
    TNwEncryptor keys(UdpWords());
    keys.Seed(0x5EED5EEDu);
    std::vector<uint8_t> first = WireBytes(keys, PT_NOT_GUARANTEED, 20, 1, 0, 0);
    std::vector<uint8_t> second = WireBytes(keys, PT_NOT_GUARANTEED, 20, 2, 1, 1);

    std::vector<uint8_t> longer = first;
    longer[0] = 0xFF; // a length of 65535 in a 42-byte datagram
    longer[1] = 0xFF;
    std::vector<uint8_t> shorter = first;
    shorter.resize(30); // the length field says 42
    std::vector<uint8_t> corrupt = first;
    // Flipping one bit keeps the length field valid but breaks the checksum.
    corrupt[35] ^= 0x01;
    // Each bad datagram is dropped before Decrypt, so it is neither a decipher failure nor a use
    // of a sequence number, and the good first datagram sent after them still deciphers.
    for (const auto* pBad : {&longer, &shorter, &corrupt})
        m_udp.SendTo(*pBad, ClientUdpPort());
    RawUdp stranger;
    stranger.SendTo(first, ClientUdpPort()); // not the peer: ignored
    m_udp.SendTo(first, ClientUdpPort());
    m_udp.SendTo(second, ClientUdpPort());

    std::vector<std::unique_ptr<TNwPacket>> got;
    // Until alternates the check and a PollAll until both good packets have arrived.
    ASSERT_TRUE(Until(
        [&]
        {
            while (TNwPacket* p = m_pTwin->ReceivePacket(false))
                got.emplace_back(p);
            return got.size() >= 2;
        },
        [&] { TNwTwinSocket::PollAll(m_pClient.get()); }));
    EXPECT_EQ(PayloadOf(*got[0]), Pattern(20, 1));
    EXPECT_EQ(PayloadOf(*got[1]), Pattern(20, 2));
    EXPECT_EQ(m_pTwin->GetUdpDecipherFailures(), 0);
    EXPECT_EQ(m_pTwin->GetUdpPacketsReceived(), 2);
    EXPECT_TRUE(m_rec.HasText("with length field 65535 dropped"));
    EXPECT_TRUE(m_rec.HasText("datagram of 30 bytes"));
}

TEST_F(RawAcceptorTest, RefusedPacketsAreDroppedReportedAndCountedOnBothPaths)
{
    Handshake(0x0DDBA11u, 6);
    TNwEncryptor tcpKeys(TcpWords()), udpKeys(UdpWords());
    tcpKeys.Seed(0x0DDBA11u);
    udpKeys.Seed(0x0DDBA11u);

    // The stream: the same rules and codes as the TCP packet socket.
    std::vector<uint8_t> good = WireBytes(tcpKeys, PT_GUARANTEED_ORDERED, 20, 1, 0);
    // The flipped bit fails the checksum. Sending the good packet twice makes the copy fail to
    // decipher, which is counted once and logged once. PT_ACK deciphers, but its type is refused.
    // The connection survives all of this, and only the first good packet is delivered.
    std::vector<uint8_t> corrupt = good;
    corrupt[30] ^= 0x40;
    Feed(corrupt);
    EXPECT_EQ(TNwGetLastError(), TNW_BAD_CHECKSUM);
    Feed(good);
    Feed(good); // the same packet again
    EXPECT_EQ(TNwGetLastError(), TNW_DECIPHER_FAILED);
    EXPECT_EQ(m_pTwin->GetTcpDecipherFailures(), 1);
    EXPECT_EQ(m_rec.Count("Decrypt Error|Decrypt Error \n"), 1);
    Feed(WireBytes(tcpKeys, PT_ACK, 4, 1, 1));
    EXPECT_EQ(TNwGetLastError(), TNW_BAD_PACKET_TYPE);
    EXPECT_TRUE(m_pTwin->IsConnected());
    std::unique_ptr<TNwPacket> p(m_pTwin->ReceivePacket(false));
    ASSERT_TRUE(p);
    EXPECT_EQ(PayloadOf(*p), Pattern(20, 1));
    EXPECT_EQ(m_pTwin->GetPacketsReceived(), 1);

    // A datagram that does not decipher (a replay) is dropped and reported the same way.
    TNwSetLastError(0);
    std::vector<uint8_t> datagram = WireBytes(udpKeys, PT_NOT_GUARANTEED, 20, 2, 0, 0);
    m_udp.SendTo(datagram, ClientUdpPort());
    m_udp.SendTo(datagram, ClientUdpPort());
    ASSERT_TRUE(Until([&] { return m_pTwin->GetUdpDecipherFailures() == 1; },
                      [&] { TNwTwinSocket::PollAll(m_pClient.get()); }));
    EXPECT_EQ(m_rec.Count("Decrypt Error|Decrypt Error \n"), 2);
    EXPECT_EQ(TNwGetLastError(), 0); // datagrams leave the network's last error alone
    EXPECT_EQ(m_pTwin->GetUdpPacketsReceived(), 1);
}
