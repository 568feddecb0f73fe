// Message links talking over real sockets on 127.0.0.1: a connector and the
// link an acceptor makes for it, in this process and with a second process
// (tools/linkpeer), over TCP and over the twin socket.
#include "Distributed/TDsCoreMsg.h"
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TNwTwinSocket.h"
#include "platform/Process.h"

#include "ChannelTestSupport.h"
#include "testkit/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Either side's address: the twin protocol needs the UDP port too (0: any).
TDsAddress LoopbackAddress(int iProtocol, int iPort)
{
    return TDsAddress("127.0.0.1", iPort,
                      iProtocol == TDSLINKPROTOCOL_TWIN ? 0 : TDsAddress::UNASSIGNED_PORT);
}

// The peer is built with this program (tests/CMakeLists.txt), so that a
// build of test_dovan alone runs these tests too.
std::string PeerProgram()
{
    return DV_LINKPEER_PATH;
}

class LinkLoopbackTest : public NetTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        m_layer.SetRunInterval(0.0f); // every network step polls
        m_pAcceptor = m_layer.CreateLink(GetParam());
        ASSERT_TRUE(m_pAcceptor->BindAndListen(LoopbackAddress(GetParam(), 0)));
        m_iPort = m_pAcceptor->GetLocalAddress().GetPort();
        ASSERT_GT(m_iPort, 0);
    }
    void TearDown() override
    {
        for (TDsTransportLayerLink* pLink : {m_pAccepted, m_pConnector, m_pAcceptor})
            if (pLink)
                m_layer.RecycleLink(pLink);
        // Released sockets go at the next polls.
        for (int i = 0; i < 3; ++i)
            Step();
        NetTest::TearDown();
    }

    void Step()
    {
        m_layer.Run(0, 0.0f);
        TNwTwinSocket::PollAll(&m_clientDomain);
    }
    // With bAdvance the hand-driven clock moves 0.11 s a step (the TCP
    // connect retries wait on it).
    bool StepUntil(const std::function<bool()>& done, int iTries = 2000, bool bAdvance = false)
    {
        for (int i = 0; i < iTries; ++i)
        {
            if (bAdvance)
                Advance(0.11);
            Step();
            if (done())
                return true;
            ::poll(nullptr, 0, 1);
        }
        return false;
    }
    bool AcceptOne(int iTries = 2000)
    {
        return StepUntil([this] { return (m_pAccepted = m_pAcceptor->Accept()) != nullptr; }, iTries);
    }
    // Receives through the route-aware form until n messages are in.
    bool Collect(TDsTransportLayerLink* pLink, size_t n, std::vector<std::unique_ptr<TDsMsg>>& out,
                 int iTries = 2000)
    {
        return StepUntil(
            [&]
            {
                bool bError = false;
                while (TDsMsg* p = pLink->RecvMsg(true, bError))
                    out.emplace_back(p);
                return out.size() >= n;
            },
            iTries);
    }

    TNwTwinDomain m_clientDomain; // goes after the links that use it
    TDsTransportLayer m_layer;
    LinkTestFactory m_factory;
    TDsTransportLayerLink* m_pAcceptor = nullptr;
    TDsTransportLayerLink* m_pConnector = nullptr;
    TDsTransportLayerLink* m_pAccepted = nullptr;
    int m_iPort = 0;
};
} // namespace

TEST_P(LinkLoopbackTest, ConnectorAndAcceptedLinkExchangeMessagesBothWays)
{
    m_pConnector = m_layer.CreateLink(GetParam());
    // A twin connector of its own domain plays a second process: the two
    // sides of one domain would share one UDP socket.
    if (GetParam() == TDSLINKPROTOCOL_TWIN)
        m_pConnector->SetImpl(new TDsTransportLayerLinkTwinImpl(nullptr, &m_clientDomain));
    m_pConnector->SetConnectAddr(LoopbackAddress(GetParam(), m_iPort));
    m_pConnector->SetMsgFactory(&m_factory);
    ASSERT_TRUE(StepUntil(
        [this]
        {
            if (m_pAccepted == nullptr)
                m_pAccepted = m_pAcceptor->Accept();
            return m_pConnector->Connect(true, 10.0f, false, true) && m_pAccepted != nullptr &&
                   m_pAccepted->IsConnected();
        },
        2000, true));
    m_pAccepted->SetMsgFactory(&m_factory);
    EXPECT_TRUE(m_layer.HasLink(m_pAccepted));
    EXPECT_EQ(TDS_TRANSPORT_LINKTYPE_CONNECTOR, m_pAccepted->GetLinkType());
    EXPECT_EQ(m_iPort, m_pConnector->GetPeerAddress().GetPort());
    EXPECT_EQ(m_iPort, m_pAccepted->GetLocalAddress().GetPort());
    EXPECT_EQ(m_pConnector->GetLocalAddress().GetPort(), m_pAccepted->GetPeerAddress().GetPort());

    // More than a packet of each kind, and one large block.
    const int kCount = 1200;
    for (int i = 0; i < kCount; ++i)
    {
        LinkIntMsg msg(i);
        ASSERT_TRUE(m_pConnector->SendMsg(&msg, i % 2 == 0));
    }
    std::vector<uint8_t> block(20000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 13 + 5);
    LinkBlockMsg big(block);
    ASSERT_TRUE(m_pConnector->SendMsg(&big, true));
    ASSERT_TRUE(m_pConnector->Flush());

    std::vector<std::unique_ptr<TDsMsg>> got;
    ASSERT_TRUE(Collect(m_pAccepted, kCount + 1, got)) << got.size();
    std::vector<int> guaranteed;
    std::set<int> other;
    bool bBlockSeen = false;
    for (const auto& p : got)
    {
        EXPECT_TRUE(p->IsReceived());
        if (LinkIntMsg* pInt = dynamic_cast<LinkIntMsg*>(p.get()))
        {
            if (pInt->m_iValue % 2 == 0)
                guaranteed.push_back(pInt->m_iValue);
            else
                other.insert(pInt->m_iValue);
        }
        else if (LinkBlockMsg* pBlock = dynamic_cast<LinkBlockMsg*>(p.get()))
        {
            TUtMemoryStream& s = *pBlock->GetRecvStream();
            ASSERT_EQ(block.size() * 8, s.GetBitSize());
            EXPECT_EQ(block, std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + block.size()));
            bBlockSeen = true;
        }
    }
    EXPECT_TRUE(bBlockSeen);
    ASSERT_EQ(size_t(kCount / 2), guaranteed.size());
    for (int i = 0; i < kCount / 2; ++i)
        EXPECT_EQ(2 * i, guaranteed[i]); // in their order
    EXPECT_EQ(size_t(kCount / 2), other.size());

    // And back.
    for (int i = 0; i < 10; ++i)
    {
        LinkIntMsg msg(100 + i);
        msg.SetVirAddress(i == 9 ? TDsVirAddress(5, 6) : TDsVirAddress());
        ASSERT_TRUE(m_pAccepted->SendMsg(&msg, true));
    }
    ASSERT_TRUE(m_pAccepted->Flush());
    got.clear();
    ASSERT_TRUE(Collect(m_pConnector, 10, got));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(100 + i, static_cast<LinkIntMsg*>(got[i].get())->m_iValue);
    // An addressed message arrives as a route message carrying it.
    TDsMsgRouteMsg* pRoute = dynamic_cast<TDsMsgRouteMsg*>(got[9].get());
    ASSERT_TRUE(pRoute);
    EXPECT_EQ(TDsVirAddress(5, 6), pRoute->GetVirAddress());
    bool bError = false;
    std::unique_ptr<TDsMsg> pInner(TDsMsg::UnSerialize(*pRoute->GetRecvStream(), m_factory, true, bError));
    ASSERT_TRUE(pInner);
    EXPECT_EQ(109, static_cast<LinkIntMsg*>(pInner.get())->m_iValue);
}

TEST_P(LinkLoopbackTest, ALinkInAnotherProcessRebuildsAndAnswersEveryMessage)
{
    const std::string sPeer = PeerProgram();
    ASSERT_EQ(0, ::access(sPeer.c_str(), X_OK)) << sPeer;
    const int kCount = 40;
    const plat::ProcessId pid =
        plat::StartProcess(sPeer,
                           {DV_SOURCE_DIR "/data", std::to_string(GetParam()), std::to_string(m_iPort),
                            GetParam() == TDSLINKPROTOCOL_TWIN ? "0" : "65535", std::to_string(kCount)},
                           nullptr);
    ASSERT_NE(0, pid);

    // The peer starts, connects and gets its answers; it ends when this side closes.
    const bool bAccepted = AcceptOne(20000) && StepUntil([this] { return m_pAccepted->IsConnected(); });
    std::vector<std::unique_ptr<TDsMsg>> got;
    if (bAccepted)
    {
        TDsSystemMsgFactory coreFactory;
        m_pAccepted->SetMsgFactory(&coreFactory);
        for (int i = 0; i < kCount; ++i)
        {
            TDsMsgStubConnectChecking check;
            check.m_iStubType = i;
            check.m_iConnectionType = i % 2;
            check.m_iLocalID = 1000 + i;
            ASSERT_TRUE(m_pAccepted->SendMsg(&check, i % 2 == 1));
        }
        ASSERT_TRUE(m_pAccepted->Flush());
        EXPECT_TRUE(Collect(m_pAccepted, kCount, got, 20000)) << got.size();
        m_layer.RecycleLink(m_pAccepted);
        m_pAccepted = nullptr;
    }
    int iExit = -1;
    const bool bEnded = StepUntil([&] { return plat::WaitProcess(pid, false, &iExit); }, 20000);
    if (!bEnded)
    {
        ::kill(pid_t(pid), SIGKILL);
        plat::WaitProcess(pid, true, &iExit);
    }
    ASSERT_TRUE(bAccepted);
    EXPECT_TRUE(bEnded);
    EXPECT_EQ(0, iExit);

    std::map<int, TUtIntTypeIntID> answers;
    for (const auto& p : got)
    {
        TDsMsgStubConnectSetting* pSetting = dynamic_cast<TDsMsgStubConnectSetting*>(p.get());
        ASSERT_TRUE(pSetting);
        answers[pSetting->m_iStubType] = pSetting->m_InnerID;
    }
    ASSERT_EQ(size_t(kCount), answers.size());
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(1000 + i, answers[i].m_iType) << i;
        EXPECT_EQ(3 * (1000 + i), answers[i].m_iID) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, LinkLoopbackTest,
                         ::testing::Values(TDSLINKPROTOCOL_TCP, TDSLINKPROTOCOL_TWIN),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == TDSLINKPROTOCOL_TCP ? std::string("Tcp")
                                                                      : std::string("Twin");
                         });
