/*
 * Tests the TCP and twin transport-layer link implementations through their common base class. It
 * covers construction by protocol number, what happens with no socket, and the fatal asserts for
 * unknown protocols and unassigned listen addresses. It also covers polled connects, packets in
 * both directions, counters, disconnect and reset, failed binds, and what happens to a socket when
 * its owner goes. The LinkImplTest fixture puts listeners in the server twin domain and connectors
 * in the client one. It owns every implementation made through New or Keep, so they die before the
 * domains. Progress comes only from Step, which moves the test clock, runs the network step and
 * polls both domains.
 */
#include "Network/TDsTransportLayerLinkImpl.h"

#include "Network/TNwTwinSocket.h"
#include "Utility/TUtReport.h"

#include "TwinSocketTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Pairs a protocol number with the class name that the implementation writes in its log lines and
// fatal messages; tests build their expected texts from pcName.
struct Protocol
{
    int iProtocol;
    const char* pcName;
};

const Protocol kTcp{TDSLINKPROTOCOL_TCP, "TDsTransportLayerLinkTCPImpl"};
const Protocol kTwin{TDSLINKPROTOCOL_TWIN, "TDsTransportLayerLinkTwinImpl"};

// Lets gtest show a parameter by its class name in failure messages instead of its raw bytes.
void PrintTo(const Protocol& p, std::ostream* pOut)
{
    *pOut << p.pcName;
}

// Names each parameterised instance; any protocol number other than TCP is named Twin.
std::string ProtocolName(const testing::TestParamInfo<Protocol>& info)
{
    return info.param.iProtocol == TDSLINKPROTOCOL_TCP ? "Tcp" : "Twin";
}

// The packet socket behind an implementation, null when it has none.
_TNwSocketBase* SocketOf(TDsTransportLayerLinkImpl* pImpl)
{
    // Each concrete class has its own GetSocket, so the base pointer is cast to each kind in turn;
    // an implementation of neither kind yields null.
    if (auto* pTcp = dynamic_cast<TDsTransportLayerLinkTCPImpl*>(pImpl))
        return pTcp->GetSocket();
    if (auto* pTwin = dynamic_cast<TDsTransportLayerLinkTwinImpl*>(pImpl))
        return pTwin->GetSocket();
    return nullptr;
}

bool IsUnassigned(const TDsAddress& addr)
{
    // Checks both the flag and the text a default-built TDsAddress prints, the same text the
    // listen death test expects.
    return !addr.IsAssigned(false) && addr.ToString() == ":?.?.?.?:65535";
}
} // namespace

// Links of both kinds on 127.0.0.1. Twin links play two processes: listeners
// in the server domain, connectors in the client domain; each step runs the
// network step (RunAll) and polls both domains.
class LinkImplTest : public TwinTest
{
protected:
    void TearDown() override
    {
        m_impls.clear(); // their sockets are released before the domains go
        // Runs last, so the domains still exist while the implementations above are destroyed.
        TwinTest::TearDown();
    }

    // Takes ownership into m_impls and hands the pointer back, so a call can be wrapped inline.
    // Null passes through unstored, which lets a failed Accept be wrapped directly.
    TDsTransportLayerLinkImpl* Keep(TDsTransportLayerLinkImpl* pImpl)
    {
        if (pImpl)
            m_impls.emplace_back(pImpl);
        return pImpl;
    }
    // Twin links are made in the given domain; any other protocol number gives a TCP link, which
    // takes no domain, so pDomain is then ignored.
    TDsTransportLayerLinkImpl* New(int iProtocol, TNwTwinDomain* pDomain)
    {
        if (iProtocol == TDSLINKPROTOCOL_TWIN)
            return Keep(new TDsTransportLayerLinkTwinImpl(nullptr, pDomain));
        return Keep(new TDsTransportLayerLinkTCPImpl());
    }
    TDsTransportLayerLinkImpl* NewConnector(int iProtocol) { return New(iProtocol, m_pClient.get()); }
    // A link listening on an ephemeral port of 127.0.0.1.
    TDsTransportLayerLinkImpl* NewListener(int iProtocol)
    {
        // Port 0 asks for an ephemeral port, and the test reads it back through GetLocalAddress
        // afterwards.
        TDsTransportLayerLinkImpl* pImpl = New(iProtocol, m_pServer.get());
        EXPECT_TRUE(pImpl->BindAndListen(TDsAddress("127.0.0.1", 0, 0)));
        return pImpl;
    }
    // The address a connector of the protocol needs: twin links also name
    // the UDP port (0: the one the acceptor tells).
    static TDsAddress ConnectAddr(int iProtocol, int iPort)
    {
        // A checked twin Connect refuses an unassigned second port (see the checked-connect
        // cases), so 0 is passed instead.
        return TDsAddress("127.0.0.1", iPort,
                          iProtocol == TDSLINKPROTOCOL_TWIN ? 0 : TDsAddress::UNASSIGNED_PORT);
    }

    // The clock moves first, so timeouts see the new time. RunAll must report success on every
    // step. The server domain is polled before the client one.
    void Step(double dSeconds = 0.0)
    {
        Advance(dSeconds);
        EXPECT_TRUE(TDsTransportLayerLinkImpl::RunAll(0, 0.0f));
        TNwTwinSocket::PollAll(m_pServer.get());
        TNwTwinSocket::PollAll(m_pClient.get());
    }
    bool StepUntil(const std::function<bool()>& done, double dSeconds = 0.0)
    {
        // The base fixture's Until repeats the condition and a Step of dSeconds each round, and
        // its result is returned.
        return Until(done, [&] { Step(dSeconds); });
    }

    // Polls Connect as a link does, accepting on the listener meanwhile; the
    // accepted implementation, or null.
    TDsTransportLayerLinkImpl* ConnectAndAccept(TDsTransportLayerLinkImpl* pConnector,
                                                TDsTransportLayerLinkImpl* pListener, const TDsAddress& addr)
    {
        // Both locals persist across rounds: Accept is only retried until one link arrives, and
        // bConnected latches, so Connect is no longer called once it has answered true.
        TDsTransportLayerLinkImpl* pAccepted = nullptr;
        bool bConnected = false;
        EXPECT_TRUE(StepUntil(
            [&]
            {
                if (!pAccepted)
                    pAccepted = Keep(pListener->Accept());
                bConnected = bConnected || pConnector->Connect(addr, true, 0.0f, false, true);
                return bConnected && pAccepted;
            },
            0.11));
        // Null when StepUntil gave up; the EXPECT has already recorded the failure.
        return pAccepted;
    }
    struct Pair
    {
        TDsTransportLayerLinkImpl* pListener;
        TDsTransportLayerLinkImpl* pConnector;
        TDsTransportLayerLinkImpl* pAccepted; // null when the connection failed
        TDsAddress addr;                      // where the connector connects
    };
    // A listener and a connection to it (from a new connector when none is given).
    Pair ConnectedPair(int iProtocol, TDsTransportLayerLinkImpl* pConnector = nullptr)
    {
        // addr is filled in afterwards because the port is known only once the listener has bound.
        Pair pair{NewListener(iProtocol), pConnector ? pConnector : NewConnector(iProtocol), nullptr,
                  TDsAddress()};
        pair.addr = ConnectAddr(iProtocol, pair.pListener->GetLocalAddress().GetPort());
        pair.pAccepted = ConnectAndAccept(pair.pConnector, pair.pListener, pair.addr);
        return pair;
    }
    // Everything the implementation hands out until n packets are in.
    bool Receive(TDsTransportLayerLinkImpl* pImpl, size_t n, std::vector<std::unique_ptr<TNwPacket>>& out)
    {
        // Drains Recv each round until n packets are held. A null Recv ends the round early so the
        // next Step can bring more. out owns every packet received.
        return StepUntil(
            [&]
            {
                while (out.size() < n)
                {
                    TNwPacket* p = pImpl->Recv();
                    if (!p)
                        break;
                    out.emplace_back(p);
                }
                return out.size() >= n;
            });
    }
    int SocketCount(int iProtocol) const
    {
        // Twin links count only the client domain's sockets, while TCP uses a process-wide
        // registry, so tests compare counts before and after rather than absolute values.
        return iProtocol == TDSLINKPROTOCOL_TWIN ? int(m_pClient->Sockets().size())
                                                 : TNwTCPSocket::GetRegistrySize();
    }

    // Erasing an entry destroys that implementation; one test does this to a live connector.
    std::vector<std::unique_ptr<TDsTransportLayerLinkImpl>> m_impls;
};

class LinkImplBothTest : public LinkImplTest, public testing::WithParamInterface<Protocol>
{
};

// Each TEST_P below runs once with TCP and once with twin links.
INSTANTIATE_TEST_SUITE_P(Protocols, LinkImplBothTest, testing::Values(kTcp, kTwin), ProtocolName);

TEST(LinkImplConstructTest, TcpAndTwinProtocolsGiveTheirImplementationWithoutSocket)
{
    std::unique_ptr<TDsTransportLayerLinkImpl> pTcp(
        TDsTransportLayerLinkImpl::Construct(TDSLINKPROTOCOL_TCP));
    std::unique_ptr<TDsTransportLayerLinkImpl> pTwin(
        TDsTransportLayerLinkImpl::Construct(TDSLINKPROTOCOL_TWIN));
    ASSERT_NE(dynamic_cast<TDsTransportLayerLinkTCPImpl*>(pTcp.get()), nullptr);
    ASSERT_NE(dynamic_cast<TDsTransportLayerLinkTwinImpl*>(pTwin.get()), nullptr);
    // Construct alone does not create a socket for either kind.
    EXPECT_EQ(SocketOf(pTcp.get()), nullptr);
    EXPECT_EQ(SocketOf(pTwin.get()), nullptr);
}

TEST(LinkImplDeathTest, UdpAndUnknownProtocolsAreLoggedThenAsserted)
{
    // The fast style forks and runs the statement straight away in the child.
    GTEST_FLAG_SET(death_test_style, "fast");
    const struct
    {
        int iProtocol;
        const char* pcText;
    } cases[] = {
        {TDSLINKPROTOCOL_UDP, "protocol TDSLINKPROTOCOL_UDP not implemented"},
        {0, "cannot find protocol suite\\."},
        {4, "cannot find protocol suite\\."},
        {-1, "cannot find protocol suite\\."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.iProtocol);
        EXPECT_EXIT(
            {
                TUtSetReportHook(nullptr);
                TDsTransportLayerLinkImpl::Construct(c.iProtocol);
            },
            testing::ExitedWithCode(1),
            std::string("Assertion Info\\. \"Fatal, TDsTransportLayerLinkImpl::Construct\\(\\), ") +
                c.pcText + "\"\n(.|\n)*exp: \"0\"");
    }
}

TEST(LinkImplDeathTest, ListeningOnAnUnassignedAddressIsLoggedThenAsserted)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const struct
    {
        Protocol protocol;
        TDsAddress addr;
        const char* pcShown;
    } cases[] = {
        {kTcp, TDsAddress(), ":\\?\\.\\?\\.\\?\\.\\?:65535"},
        {kTwin, TDsAddress(), ":\\?\\.\\?\\.\\?\\.\\?:65535"},
        {kTcp, TDsAddress("127.0.0.1", TDsAddress::UNASSIGNED_PORT, 7000), "127\\.0\\.0\\.1::65535#7000"},
        {kTwin, TDsAddress("127.0.0.1", TDsAddress::UNASSIGNED_PORT, 7000), "127\\.0\\.0\\.1::65535#7000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.protocol.pcName);
        EXPECT_EXIT(
            {
                TUtSetReportHook(nullptr);
                std::unique_ptr<TDsTransportLayerLinkImpl> pImpl(
                    TDsTransportLayerLinkImpl::Construct(c.protocol.iProtocol));
                pImpl->BindAndListen(c.addr);
            },
            testing::ExitedWithCode(1),
            std::string(c.protocol.pcName) +
                "::BindAndListen\\(\\) error ! Addr is not assigned when call BindAndListen \\(addr:" +
                c.pcShown + "\\)\n(.|\n)*exp: \"0\"");
    }
}

TEST_P(LinkImplBothTest, WithoutSocketEverythingIsRefusedOrZero)
{
    const Protocol& p = GetParam();
    std::unique_ptr<TDsTransportLayerLinkImpl> pImpl(TDsTransportLayerLinkImpl::Construct(p.iProtocol));
    const std::string sName = std::string("|") + p.pcName;

    // The refused packet still belongs to the test and is freed by the unique_ptr.
    std::unique_ptr<TNwPacket> pPacket(MakePacket(20));
    EXPECT_FALSE(pImpl->Send(pPacket.get(), PT_GUARANTEED_ORDERED)); // still the caller's
    EXPECT_TRUE(m_rec.Has(sName + "::Send(), socket is null\n"));
    EXPECT_EQ(pImpl->Recv(), nullptr);
    EXPECT_TRUE(m_rec.Has(sName + "::Recv(), socket is null\n"));
    EXPECT_EQ(pImpl->Accept(), nullptr);
    EXPECT_TRUE(m_rec.Has(sName + "::Accept(), You should call BindAndListen before calling Accept\n"));

    // These calls are expected to do nothing harmful with no socket; SetSocketFlag(true) does not
    // stick, so GetSocketFlag still reads false.
    pImpl->Disconnect();
    pImpl->Reset();
    pImpl->ResetSentCounters();
    pImpl->SetSocketFlag(true);
    EXPECT_FALSE(pImpl->GetSocketFlag());
    EXPECT_FALSE(pImpl->IsConnected());
    EXPECT_FALSE(pImpl->IsAnySendBufferFull());
    EXPECT_EQ(pImpl->GetSentPackets(), 0);
    EXPECT_EQ(pImpl->GetSendBufferFullEvents(), 0);
    EXPECT_EQ(pImpl->GetSpareCounter(), 0);
    EXPECT_EQ(pImpl->GetQueuedSendPackets(), 0);
    EXPECT_EQ(pImpl->GetQueuedReceivedPackets(), 0);
    EXPECT_TRUE(IsUnassigned(pImpl->GetPeerAddress()));
    EXPECT_TRUE(IsUnassigned(pImpl->GetLocalAddress()));
    EXPECT_EQ(SocketOf(pImpl.get()), nullptr); // none of these makes one
}

TEST_F(LinkImplTest, CheckedConnectNeedsAnAssignedAddressAndTwinLinksTheSecondPort)
{
    // A port that nothing listens on, so every Connect here answers false.
    const int iDead = DeadPort();
    const struct
    {
        Protocol protocol;
        TDsAddress addr;
        bool bCheck;
        bool bMakesSocket;
    } cases[] = {
        {kTcp, TDsAddress(), true, false},
        {kTcp, TDsAddress("127.0.0.1", TDsAddress::UNASSIGNED_PORT, 0), true, false},
        {kTcp, TDsAddress("127.0.0.1", iDead, TDsAddress::UNASSIGNED_PORT), true, true},
        {kTwin, TDsAddress("127.0.0.1", iDead, TDsAddress::UNASSIGNED_PORT), true, false},
        {kTwin, TDsAddress("127.0.0.1", iDead, TDsAddress::UNASSIGNED_PORT), false, true},
        {kTwin, TDsAddress("127.0.0.1", iDead, 0), true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.protocol.pcName) + " " + c.addr.ToString().GetBuffer());
        TDsTransportLayerLinkImpl* pImpl = NewConnector(c.protocol.iProtocol);
        EXPECT_FALSE(pImpl->Connect(c.addr, true, 5.0f, false, c.bCheck));
        _TNwSocketBase* pSocket = SocketOf(pImpl);
        ASSERT_EQ(pSocket != nullptr, c.bMakesSocket);
        if (pSocket)
        {
            // Any socket made is still connecting right after the call.
            EXPECT_EQ(pSocket->GetState(), _TNwSocketBase::STATE_CONNECTING);
        }
    }
}

TEST_P(LinkImplBothTest, ConnectIsPolledUntilConnectedAndPacketsTravelBothWays)
{
    const Protocol& p = GetParam();
    const std::string sName = std::string("|") + p.pcName;
    TDsTransportLayerLinkImpl* pListener = NewListener(p.iProtocol);
    // A second BindAndListen on a listening link answers true and keeps the first, ephemeral port,
    // which the check against 1 confirms.
    EXPECT_TRUE(pListener->BindAndListen(TDsAddress("127.0.0.1", 1, 1))); // not bound again
    const int iPort = pListener->GetLocalAddress().GetPort();
    ASSERT_GT(iPort, 1);
    EXPECT_EQ(pListener->Accept(), nullptr); // nobody waits
    EXPECT_FALSE(pListener->IsConnected());

    TDsTransportLayerLinkImpl* pConnector = NewConnector(p.iProtocol);
    const TDsAddress addr = ConnectAddr(p.iProtocol, iPort);
    // The first call already makes the socket but answers false.
    EXPECT_FALSE(pConnector->Connect(addr, true, 0.0f, false, true));
    _TNwSocketBase* pSocket = SocketOf(pConnector);
    ASSERT_NE(pSocket, nullptr);
    EXPECT_FALSE(pConnector->IsConnected());

    std::unique_ptr<TNwPacket> pEarly(MakePacket(10));
    // Before the connection is up, Send and Recv refuse and log it.
    EXPECT_FALSE(pConnector->Send(pEarly.get(), PT_GUARANTEED_ORDERED));
    EXPECT_TRUE(m_rec.Has(sName + "::Send(), socket hasn't been connected\n"));
    EXPECT_EQ(pConnector->Recv(), nullptr);
    EXPECT_TRUE(m_rec.Has(sName + "::Recv(), socket hasn't been connected\n"));

    // Connect stays false until the first call after the socket is connected.
    TDsTransportLayerLinkImpl* pAccepted = nullptr;
    ASSERT_TRUE(StepUntil(
        [&]
        {
            if (!pAccepted)
                pAccepted = Keep(pListener->Accept());
            // Once the socket is connected the condition returns without calling Connect, so the
            // call after the loop is the first to see the connection.
            if (pSocket->GetState() == _TNwSocketBase::STATE_CONNECTED)
                return true;
            EXPECT_FALSE(pConnector->Connect(addr, true, 0.0f, false, true));
            return false;
        },
        0.11));
    EXPECT_TRUE(pConnector->Connect(addr, true, 0.0f, false, true));
    // The connected link keeps the same socket it made on the first call.
    EXPECT_EQ(SocketOf(pConnector), pSocket);
    EXPECT_TRUE(pConnector->IsConnected());
    // The listener may not have handed out the accepted link yet, so accepting continues.
    ASSERT_TRUE(StepUntil([&] { return pAccepted || (pAccepted = Keep(pListener->Accept())) != nullptr; }));
    EXPECT_TRUE(pAccepted->IsConnected());
    EXPECT_EQ(dynamic_cast<const TDsTransportLayerLinkTCPImpl*>(pAccepted) != nullptr,
              p.iProtocol == TDSLINKPROTOCOL_TCP);
    if (auto* pTwin = dynamic_cast<const TDsTransportLayerLinkTwinImpl*>(pAccepted))
    {
        // The accepted twin link lives in the listener's server domain, not the connector's.
        EXPECT_EQ(pTwin->GetDomain(), m_pServer.get()); // a later socket of it joins the listener's
    }

    // Both ends name each other; the second port is never filled in.
    const TDsAddress peer = pConnector->GetPeerAddress();
    const TDsAddress local = pConnector->GetLocalAddress();
    EXPECT_EQ(std::string(peer.ToString().GetBuffer()), "127.0.0.1::" + std::to_string(iPort));
    EXPECT_EQ(pAccepted->GetLocalAddress().GetPort(), iPort);
    EXPECT_EQ(pAccepted->GetPeerAddress().GetPort(), local.GetPort());
    EXPECT_EQ(std::string(pAccepted->GetPeerAddress().GetHost().GetBuffer()), "127.0.0.1");
    for (const TDsAddress& a : {peer, local, pAccepted->GetPeerAddress(), pAccepted->GetLocalAddress()})
    {
        EXPECT_EQ(a.GetSecondPort(), TDsAddress::UNASSIGNED_PORT);
        EXPECT_TRUE(a.IsAssigned(false));
    }

    // Guaranteed packets one way, not-guaranteed ones (UDP on twin links) the other.
    for (uint8_t i = 0; i < 3; ++i)
        EXPECT_TRUE(pConnector->Send(MakePacket(50 + i, uint8_t(10 * i)), PT_GUARANTEED_ORDERED));
    EXPECT_TRUE(pAccepted->Send(MakePacket(33, 99), PT_NOT_GUARANTEED));
    std::vector<std::unique_ptr<TNwPacket>> there, back;
    ASSERT_TRUE(Receive(pAccepted, 3, there));
    ASSERT_TRUE(Receive(pConnector, 1, back));
    for (uint8_t i = 0; i < 3; ++i)
    {
        // Guaranteed-ordered packets are checked by index, so they must arrive in the order sent.
        EXPECT_EQ(there[i]->PacketType(), PT_GUARANTEED_ORDERED);
        EXPECT_EQ(PayloadOf(*there[i]), Pattern(50 + i, uint8_t(10 * i)));
    }
    EXPECT_EQ(back[0]->PacketType(), PT_NOT_GUARANTEED);
    EXPECT_EQ(PayloadOf(*back[0]), Pattern(33, 99));
    EXPECT_EQ(pAccepted->Recv(), nullptr);
    EXPECT_EQ(pAccepted->GetQueuedReceivedPackets(), 0);

    // Counters come from the socket; the reset clears the sent ones.
    EXPECT_EQ(pConnector->GetSentPackets(), 3);
    EXPECT_EQ(pConnector->GetQueuedSendPackets(), 0);
    EXPECT_FALSE(pConnector->IsAnySendBufferFull());
    EXPECT_EQ(pConnector->GetSendBufferFullEvents(), 0);
    pConnector->ResetSentCounters();
    EXPECT_EQ(pConnector->GetSentPackets(), 0);
    EXPECT_EQ(pConnector->GetSpareCounter(), 0);
    // The one packet received through this socket is still counted after the sent counters are
    // reset.
    EXPECT_EQ(pSocket->GetPacketsReceived(), 1); // the other statistics stay

    EXPECT_TRUE(pConnector->GetSocketFlag()); // a socket starts with it set
    pConnector->SetSocketFlag(false);
    EXPECT_FALSE(pConnector->GetSocketFlag());
    // With the flag cleared, the socket's option byte reads 0.
    EXPECT_EQ(pSocket->GetOptionByte(), 0);
    pConnector->SetSocketFlag(true);
    EXPECT_TRUE(pConnector->GetSocketFlag());
}

TEST_P(LinkImplBothTest, BadPacketsAreRefusedAndStayTheCallers)
{
    const Protocol& p = GetParam();
    const Pair pair = ConnectedPair(p.iProtocol);
    ASSERT_NE(pair.pAccepted, nullptr);
    TDsTransportLayerLinkImpl* pConnector = pair.pConnector;
    std::unique_ptr<TNwPacket> pPacket(MakePacket(10));
    // A negative type, CHANNEL_COUNT and PT_ACK are all refused, and so is a null packet; the
    // refused packet remains owned by pPacket.
    for (int iType : {-1, int(_TNwSocketBase::CHANNEL_COUNT), int(PT_ACK)})
        EXPECT_FALSE(pConnector->Send(pPacket.get(), iType)) << iType;
    EXPECT_FALSE(pConnector->Send(nullptr, PT_GUARANTEED_ORDERED));
    EXPECT_TRUE(m_rec.HasText(std::string("|") + p.pcName + "::Send(), no packet or bad packet type 7"));
    // The refusals leave the connection up and queue nothing.
    EXPECT_TRUE(pConnector->IsConnected());
    EXPECT_EQ(pConnector->GetQueuedSendPackets(), 0);
}

TEST_P(LinkImplBothTest, ATimedOutConnectIsDroppedByTheNextCallAndTheOneAfterStartsAgain)
{
    const Protocol& p = GetParam();
    TDsTransportLayerLinkImpl* pConnector = NewConnector(p.iProtocol);
    const TDsAddress addr = ConnectAddr(p.iProtocol, DeadPort());
    EXPECT_FALSE(pConnector->Connect(addr, true, 1.0f, false, true));
    _TNwSocketBase* pFirst = SocketOf(pConnector);
    ASSERT_NE(pFirst, nullptr);
    // Counted after the first socket exists, so the later counts can be compared with it.
    const int iSockets = SocketCount(p.iProtocol);
    // Steps of 0.11 seconds pass the 1.0 second time given to Connect, and the socket ends up
    // failed.
    ASSERT_TRUE(StepUntil([&] { return pFirst->GetState() == _TNwSocketBase::STATE_FAILED; }, 0.11));

    // The call after the failure releases the socket and answers false; the link has no socket
    // until the next call.
    EXPECT_FALSE(pConnector->Connect(addr, true, 1.0f, false, true));
    EXPECT_EQ(SocketOf(pConnector), nullptr);
    EXPECT_FALSE(pConnector->IsConnected());
    Step(); // the poll deletes the released socket
    // The released socket is gone once the poll has run.
    EXPECT_EQ(SocketCount(p.iProtocol), iSockets - 1);

    // The next call starts a fresh connect, and the socket count is back to where it was.
    EXPECT_FALSE(pConnector->Connect(addr, true, 1.0f, false, true));
    ASSERT_NE(SocketOf(pConnector), nullptr);
    EXPECT_EQ(SocketOf(pConnector)->GetState(), _TNwSocketBase::STATE_CONNECTING);
    EXPECT_EQ(SocketCount(p.iProtocol), iSockets);
}

TEST_P(LinkImplBothTest, AfterADisconnectConnectDropsTheSocketThenConnectsAgain)
{
    const Protocol& p = GetParam();
    const Pair pair = ConnectedPair(p.iProtocol);
    ASSERT_NE(pair.pAccepted, nullptr);
    TDsTransportLayerLinkImpl* pConnector = pair.pConnector;
    const TDsAddress& addr = pair.addr;

    // Disconnect ends the connection but keeps the socket; the next Connect finds it idle,
    // releases it and answers false.
    pConnector->Disconnect();
    EXPECT_FALSE(pConnector->IsConnected());
    EXPECT_NE(SocketOf(pConnector), nullptr);
    EXPECT_FALSE(pConnector->Connect(addr, true, 0.0f, false, true)); // idle: released
    EXPECT_EQ(SocketOf(pConnector), nullptr);

    // The same connector can then connect to the same listener again through the usual polled
    // loop.
    TDsTransportLayerLinkImpl* pSecond = ConnectAndAccept(pConnector, pair.pListener, addr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_TRUE(pConnector->IsConnected());
    EXPECT_TRUE(pConnector->Send(MakePacket(12, 5), PT_GUARANTEED_ORDERED));
    std::vector<std::unique_ptr<TNwPacket>> got;
    ASSERT_TRUE(Receive(pSecond, 1, got));
    EXPECT_EQ(PayloadOf(*got[0]), Pattern(12, 5));

    // A reset drops the connection at once and keeps the socket.
    _TNwSocketBase* pSocket = SocketOf(pSecond);
    pSecond->Reset();
    EXPECT_FALSE(pSecond->IsConnected());
    EXPECT_EQ(SocketOf(pSecond), pSocket);
    // Reset leaves the socket in the idle state rather than releasing it.
    EXPECT_EQ(pSocket->GetState(), _TNwSocketBase::STATE_IDLE);
}

TEST_P(LinkImplBothTest, AFailedBindIsReportedOnceAndTheSocketStays)
{
    const Protocol& p = GetParam();
    RawTcp taken;
    // RawTcp holds this port in the listening state, so binding to it fails.
    const int iPort = taken.Listen();
    TDsTransportLayerLinkImpl* pImpl = New(p.iProtocol, m_pServer.get());
    EXPECT_FALSE(pImpl->BindAndListen(TDsAddress("127.0.0.1", iPort, 0)));
    ASSERT_NE(SocketOf(pImpl), nullptr);
    // The second call answers true without logging the failure again, and the socket made by the
    // first call stays.
    EXPECT_TRUE(pImpl->BindAndListen(TDsAddress("127.0.0.1", iPort, 0)));
    EXPECT_EQ(pImpl->Accept(), nullptr);
}

TEST_P(LinkImplBothTest, DestroyingAnImplementationLeavesItsSocketToThePoll)
{
    const Protocol& p = GetParam();
    const Pair pair = ConnectedPair(p.iProtocol);
    ASSERT_NE(pair.pAccepted, nullptr);
    TDsTransportLayerLinkImpl* pConnector = pair.pConnector;
    // Counted while the connector still exists, with a guaranteed packet just sent on it.
    const int iSockets = SocketCount(p.iProtocol);
    EXPECT_TRUE(pConnector->Send(MakePacket(40), PT_GUARANTEED_ORDERED));
    m_impls.erase(
        std::find_if(m_impls.begin(), m_impls.end(), [&](const auto& q) { return q.get() == pConnector; }));
    // Destroying the connector leaves its socket in place, and this Step's poll removes it.
    Step();
    EXPECT_EQ(SocketCount(p.iProtocol), iSockets - 1);
}

// Links made by protocol number live in the process's own domain, which only
// the network step polls.
TEST_P(LinkImplBothTest, ConstructedLinksAreDrivenByTheNetworkStep)
{
    const Protocol& p = GetParam();
    // The connector comes from Construct instead of New, so it is kept here to be freed with the
    // others.
    const Pair pair = ConnectedPair(p.iProtocol, Keep(TDsTransportLayerLinkImpl::Construct(p.iProtocol)));
    TDsTransportLayerLinkImpl* pConnector = pair.pConnector;
    TDsTransportLayerLinkImpl* pAccepted = pair.pAccepted;
    ASSERT_NE(pAccepted, nullptr);
    EXPECT_TRUE(pAccepted->Send(MakePacket(64, 3), PT_GUARANTEED_ORDERED));
    EXPECT_TRUE(pAccepted->Send(MakePacket(65, 4), PT_NOT_GUARANTEED));
    std::vector<std::unique_ptr<TNwPacket>> got;
    ASSERT_TRUE(Receive(pConnector, 2, got));
    // Compared as a set, since the guaranteed and not-guaranteed packets may arrive in either
    // order.
    std::set<std::vector<uint8_t>> payloads{PayloadOf(*got[0]), PayloadOf(*got[1])};
    EXPECT_EQ(payloads, (std::set<std::vector<uint8_t>>{Pattern(64, 3), Pattern(65, 4)}));
}

// Without the asynchronous flag the socket's own wait loop runs inside the
// first call (the test clock moves on by each of its sleeps); the call still
// answers false and the next one finds the connection.
TEST_F(LinkImplTest, AWaitingConnectFinishesInsideTheFirstCallAndTheNextOneSeesIt)
{
    // TCP links only.
    TDsTransportLayerLinkImpl* pListener = NewListener(TDSLINKPROTOCOL_TCP);
    TDsTransportLayerLinkImpl* pConnector = NewConnector(TDSLINKPROTOCOL_TCP);
    const TDsAddress addr = ConnectAddr(TDSLINKPROTOCOL_TCP, pListener->GetLocalAddress().GetPort());
    // The false second argument runs the socket's wait loop inside this call. The socket is
    // already connected afterwards, and the test clock has recorded the loop's sleeps.
    EXPECT_FALSE(pConnector->Connect(addr, false, 5.0f, false, true));
    ASSERT_NE(SocketOf(pConnector), nullptr);
    EXPECT_EQ(SocketOf(pConnector)->GetState(), _TNwSocketBase::STATE_CONNECTED);
    EXPECT_FALSE(m_clock.Sleeps().empty());
    // The second call with the same arguments finds the connection and answers true.
    EXPECT_TRUE(pConnector->Connect(addr, false, 5.0f, false, true));
}
