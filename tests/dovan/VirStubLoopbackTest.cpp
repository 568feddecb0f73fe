// Three applications over TCP on 127.0.0.1: a client and a server connect
// their standard connections to a relay (router in relay mode); the client's
// virtual connection then reaches the server's virtual acceptor through the
// relay, as the client reaches its servers through the server manager.
#include "Distributed/TDsApp.h"
#include "Distributed/TDsRouterSystem.h"
#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsSystem.h"
#include "Network/TDsTransportLayerLink.h"
#include "Utility/TUtTimer.h"

#include "ChannelTestSupport.h"
#include "VirStubTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <memory>

namespace
{
const int kClientType = 50; // the relay's stubs for clients, and the clients' stubs to it
const int kServerType = 60;
const int kVirType = 70;
const int kVirClass = 231;
const int kChannel = 5; // the server's acceptor in its host

// Hands out stub ids by stub type and records the connection notices.
class VirApp : public TDsApp
{
public:
    VirApp(std::map<int, int> kIDs, bool bRelay) : m_kIDs(std::move(kIDs))
    {
        m_kRouter.SetRelayMode(bRelay);
        MergeMsgFactory(&m_kFactory);
        RegisterSystem(&m_kRouter);
        RegisterSystem(&m_kSystem);
        Initialize();
    }
    ~VirApp() override
    {
        UnregisterSystem(&m_kSystem);
        UnregisterSystem(&m_kRouter);
    }
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        TDsApp::OnConnected(pMsg, pStub);
        ++m_kConnected[pStub->GetStubType()];
        pStub->SetStubID(m_kIDs[pStub->GetStubType()]);
        pStub->SetState(TDsBase::TDS_SERVICE_RUNNING);
    }
    void OnDisconnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        TDsApp::OnDisconnected(pMsg, pStub);
        if (pStub->GetStubType() != kVirType)
            return;
        m_kVirReasons.push_back(static_cast<TDsMsgStubDisconnected*>(pMsg)->m_iReason);
        m_kGotAtVirClose.push_back(m_kSystem.m_kGot.size());
    }

    std::map<int, int> m_kIDs;
    std::map<int, int> m_kConnected;
    std::vector<int> m_kVirReasons;
    // How many test messages had arrived at each of those.
    std::vector<size_t> m_kGotAtVirClose;
    StubTestMsgFactory m_kFactory;
    TDsRouterSystem m_kRouter;
    RecordingSystem m_kSystem;
};

class VirStubLoopbackTest : public NetTest
{
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        CalibrateOn(m_clock);
        TDsTransportLayer::Instance()->SetRunInterval(0.0f);
        TestVirStub::Round() = 0;
        m_pRelay.reset(new VirApp({{kClientType, 10}, {kServerType, 20}}, true));
        m_pClient.reset(new VirApp({{kClientType, 1}, {kVirType, 1}}, false));
        m_pServer.reset(new VirApp({{kServerType, 1}, {kVirType, 2}}, false));

        TUtConfiguration kConfig;
        kConfig.SetValue("CLIENTADDRESS", "127.0.0.1");
        kConfig.SetValue("CLIENTPORT", "0");
        kConfig.SetValue("SERVERADDRESS", "127.0.0.1");
        kConfig.SetValue("SERVERPORT", "0");
        for (auto* pCon : {&m_kRelayForClients, &m_kRelayForServers})
        {
            ASSERT_TRUE(pCon->Init(TDS_CON_ACCEPT, m_pRelay.get()));
            ASSERT_TRUE(pCon->RetrieveConnecionInfo(kConfig));
            ASSERT_TRUE(pCon->Go(false, false, false, false));
            const int iPort = pCon->Acceptor()->GetListenLink()->GetLocalAddress().GetPort();
            TestStdConnection& kPeer = pCon == &m_kRelayForClients ? m_kClientStd : m_kServerStd;
            ASSERT_TRUE(
                kPeer.Init(TDS_CON_CONNECT, pCon == &m_kRelayForClients ? m_pClient.get() : m_pServer.get()));
            kPeer.GetConnectInfo()->Insert(TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT));
            ASSERT_TRUE(kPeer.Go(false, true, false, true));
        }
        ASSERT_TRUE(RoundsUntil(
            [this]
            {
                return m_kClientStd.Connector()->GetRunningCount() == 1 &&
                       m_kServerStd.Connector()->GetRunningCount() == 1 &&
                       m_kRelayForClients.Acceptor()->GetRunningCount() == 1 &&
                       m_kRelayForServers.Acceptor()->GetRunningCount() == 1;
            }));
        ASSERT_TRUE(m_kServerVir.Init(TDS_CON_ACCEPT, m_pServer.get()));
        m_kServerVir.GetAcceptInfo()->SetAddr(TDsVirAddress(kServerType, 20, kChannel));
        ASSERT_TRUE(m_kServerVir.Go(&m_kServerStd, false, false, false, false));
        ASSERT_TRUE(m_kClientVir.Init(TDS_CON_CONNECT, m_pClient.get()));
    }
    void TearDown() override
    {
        m_kClientVir.ReleaseStubManagers();
        m_kServerVir.ReleaseStubManagers();
        for (TestStdConnection* pCon :
             {&m_kClientStd, &m_kServerStd, &m_kRelayForClients, &m_kRelayForServers})
            pCon->ReleaseStubManagers();
        for (int i = 0; i < 3; ++i)
            Round();
        m_pClient.reset();
        m_pServer.reset();
        m_pRelay.reset();
        NetTest::TearDown();
    }

    void Round(float fElapsed = 0.11f, bool bServer = true)
    {
        Advance(fElapsed);
        ++TestVirStub::Round();
        for (VirApp* pApp : {m_pClient.get(), m_pRelay.get(), bServer ? m_pServer.get() : nullptr})
            if (pApp)
                pApp->RunSystems(TestVirStub::Round(), fElapsed);
    }
    bool RoundsUntil(const std::function<bool()>& done, float fElapsed = 0.11f)
    {
        return Until(done, [this, fElapsed] { Round(fElapsed); });
    }
    TestVirStub* ClientStub() { return static_cast<TestVirStub*>(m_kClientVir.GetStub(0)); }
    TDsAcceptorVirStubManager* ServerAcceptor() { return m_kServerVir.GetAcceptorManager(false); }
    // The server's accepted stub, whatever its state.
    TDsVirStub* ServerStub()
    {
        for (TDsStub* pStub : ServerAcceptor()->GetStubsByLocalID())
            if (pStub != ServerAcceptor()->GetListener())
                return static_cast<TDsVirStub*>(pStub);
        return nullptr;
    }
    // Connects the client's virtual connection to the channel.
    TestVirStub* Go(int iChannel, bool bRetry)
    {
        m_kClientVir.GetConnectInfo()->Insert(TDsVirAddress(kServerType, 20, iChannel));
        if (!m_kClientVir.Go(&m_kClientStd, false, bRetry, false, true))
            return nullptr;
        return ClientStub();
    }
    // Connected as above, both stubs running; null when they did not get there.
    TestVirStub* Connected()
    {
        TestVirStub* pClient = Go(kChannel, true);
        const bool bRunning =
            pClient && RoundsUntil(
                           [&]
                           {
                               return pClient->StubState() == TDsBase::TDS_SERVICE_RUNNING && ServerStub() &&
                                      ServerStub()->StubState() == TDsBase::TDS_SERVICE_RUNNING;
                           });
        return bRunning ? pClient : nullptr;
    }

    std::unique_ptr<VirApp> m_pRelay, m_pClient, m_pServer;
    TestStdConnection m_kRelayForClients{"CLIENT", kClientType, kClientType};
    TestStdConnection m_kRelayForServers{"SERVER", kServerType, kServerType};
    TestStdConnection m_kClientStd{"SERVERMANAGER", kClientType, kClientType};
    TestStdConnection m_kServerStd{"SERVERMANAGER", kServerType, kServerType};
    TestVirConnection m_kClientVir{"GAMEBASE", kVirType, kVirClass};
    TestVirConnection m_kServerVir{"GAMEBASE", kVirType, kVirClass};
};
} // namespace

TEST_F(VirStubLoopbackTest, TheClientReachesTheServerThroughTheRelay)
{
    TestVirStub* pClient = Go(kChannel, true);
    ASSERT_TRUE(pClient);
    ASSERT_TRUE(RoundsUntil([&] { return pClient->GetCarrier() != nullptr; }));
    // Nothing went out before the route was known; the first 500 with the attach.
    ASSERT_FALSE(pClient->m_kConnectRounds.empty());
    EXPECT_EQ(pClient->m_iAttachRound, pClient->m_kConnectRounds.front());
    EXPECT_EQ(m_kClientStd.GetStub(0), pClient->GetCarrier());

    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            return pClient->StubState() == TDsBase::TDS_SERVICE_RUNNING && ServerStub() &&
                   ServerStub()->StubState() == TDsBase::TDS_SERVICE_RUNNING;
        }));
    TDsVirStub* pServer = ServerStub();
    // The 501 swapped the addresses: the client talks to the server's stub.
    EXPECT_EQ(pServer->GetOwnAddress(), pClient->GetPeerAddress());
    TDsVirAddress kListener(kServerType, 20, kChannel);
    kListener.SetChannel(kChannel, 1);
    EXPECT_EQ(kListener.ToString(), pClient->GetPeerAddress2().ToString());
    EXPECT_EQ(pClient->GetOwnAddress(), pServer->GetPeerAddress());
    EXPECT_EQ(kChannel, pClient->GetPeerAddress().GetChannelType());
    EXPECT_EQ(pServer->GetLocalID(), pClient->GetPeerAddress().GetChannelID());
    EXPECT_EQ(1, m_pClient->m_kConnected[kVirType]);
    EXPECT_EQ(1, m_pServer->m_kConnected[kVirType]);
    EXPECT_EQ(kVirType, pClient->GetRemoteStubType());
    EXPECT_EQ(1, ServerAcceptor()->GetAcceptedCount());

    // Application messages both ways, each with the peer address in its
    // header; the message object keeps its own address.
    LinkIntMsg kToServer(4711);
    const TDsVirAddress kOwnAddress = kToServer.GetVirAddress();
    ASSERT_TRUE(pClient->SendMsg(&kToServer, true));
    EXPECT_EQ(kOwnAddress.ToString(), kToServer.GetVirAddress().ToString());
    LinkIntMsg kToClient(815);
    ASSERT_TRUE(pServer->SendMsg(&kToClient, true));
    ASSERT_TRUE(RoundsUntil(
        [&] { return !m_pServer->m_kSystem.m_kGot.empty() && !m_pClient->m_kSystem.m_kGot.empty(); }));
    EXPECT_EQ(4711, m_pServer->m_kSystem.m_kGot[0].iValue);
    EXPECT_EQ(pServer, m_pServer->m_kSystem.m_kGot[0].pStub);
    EXPECT_EQ(815, m_pClient->m_kSystem.m_kGot[0].iValue);
    EXPECT_EQ(pClient, m_pClient->m_kSystem.m_kGot[0].pStub);
    EXPECT_TRUE(m_pRelay->m_kSystem.m_kGot.empty());
    // The same object sent next through the client's standard stub reaches
    // the relay itself, not the server the virtual stub addressed.
    kToServer.m_iValue = 4712;
    ASSERT_TRUE(m_kClientStd.GetStub(0)->SendMsg(&kToServer, true));
    ASSERT_TRUE(RoundsUntil([&] { return !m_pRelay->m_kSystem.m_kGot.empty(); }));
    EXPECT_EQ(4712, m_pRelay->m_kSystem.m_kGot[0].iValue);
    EXPECT_EQ(1u, m_pServer->m_kSystem.m_kGot.size());

    // Listening again on the address with another channel id keeps everything.
    TDsVirStub* pListener = ServerAcceptor()->GetListener();
    TDsVirAddress kAgain(kServerType, 20, kChannel);
    kAgain.SetChannel(kChannel, 7);
    EXPECT_TRUE(ServerAcceptor()->Listen(kAgain, m_kServerStd.Connector(), false));
    EXPECT_EQ(pListener, ServerAcceptor()->GetListener());
    EXPECT_EQ(pServer, ServerStub());

    // The client closes: 494 reaches the server (reason 5), the client's peer
    // is the listener again.
    pClient->Disconnect(0, 0.0f, true);
    EXPECT_EQ(1, pClient->GetPeerAddress().GetChannelID());
    EXPECT_EQ(std::vector<int>({0}), m_pClient->m_kVirReasons);
    ASSERT_TRUE(RoundsUntil([&] { return !m_pServer->m_kVirReasons.empty(); }));
    EXPECT_EQ(std::vector<int>({5}), m_pServer->m_kVirReasons);
    Round();
    EXPECT_EQ(0, ServerAcceptor()->GetAcceptedCount());
}

// Without an answer the connector asks again every 3.0 s while its retry flag
// is set, and gives up at the hand-shake time-out.
TEST_F(VirStubLoopbackTest, UnansweredRequestsRepeatUntilTheHandshakeTimeout)
{
    m_kClientVir.GetConnectorManager(false)->SetHandshakeTimeout(30.0f);
    TestVirStub* pClient = Go(kChannel + 1, true); // no acceptor there: the server drops them
    ASSERT_TRUE(pClient);
    ASSERT_TRUE(RoundsUntil([&] { return pClient->GetCarrier() != nullptr; }));
    const int iFirst = pClient->m_iAttachRound;
    // The stub is deleted with the round that disconnects it.
    std::vector<int> kRounds;
    for (int i = 0; i < 40 && m_kClientVir.GetConnectorManager(false)->GetLocalCount() > 0; ++i)
    {
        kRounds = pClient->m_kConnectRounds;
        Round(1.0f);
    }
    // Sent at 0, 3, .. 27 s after the attach; disconnected at 30 s (reason 2).
    std::vector<int> kExpected;
    for (int i = 0; i < 10; ++i)
        kExpected.push_back(iFirst + 3 * i);
    EXPECT_EQ(kExpected, kRounds);
    EXPECT_EQ(0, m_kClientVir.GetConnectorManager(false)->GetLocalCount());
}

TEST_F(VirStubLoopbackTest, WithoutRetryOneRequestGoesOut)
{
    TestVirStub* pClient = Go(kChannel + 1, false);
    ASSERT_TRUE(pClient);
    ASSERT_TRUE(RoundsUntil([&] { return pClient->GetCarrier() != nullptr; }));
    for (int i = 0; i < 10; ++i)
        Round(1.0f);
    EXPECT_EQ(1u, pClient->m_kConnectRounds.size());
}

// Three requests before the server runs give one accepted stub; anything
// else sent to the listener is logged and dropped.
TEST_F(VirStubLoopbackTest, RepeatedRequestsGiveOneStub)
{
    TestVirStub* pClient = Go(kChannel, true);
    ASSERT_TRUE(pClient);
    ASSERT_TRUE(RoundsUntil([&] { return pClient->GetCarrier() != nullptr; }));
    for (int i = 0; i < 7; ++i)
        Round(1.0f, false);
    ASSERT_EQ(3u, pClient->m_kConnectRounds.size());
    // A message of another kind straight to the listener.
    LinkIntMsg kStray(1);
    TDsVirAddress kListener(kServerType, 20, kChannel);
    kListener.SetChannel(kChannel, 1);
    kStray.SetVirAddress(kListener);
    ASSERT_TRUE(m_kClientStd.GetStub(0)->SendMsg(&kStray, true));
    for (int i = 0; i < 3; ++i)
        Round(0.0f, false);
    ReportLines kLog;
    ASSERT_TRUE(RoundsUntil([&] { return pClient->StubState() == TDsBase::TDS_SERVICE_RUNNING; }, 0.0f));
    for (int i = 0; i < 5; ++i)
        Round(0.0f);
    EXPECT_EQ(2, ServerAcceptor()->GetLocalCount()); // the listener and one stub
    EXPECT_EQ(1, ServerAcceptor()->GetAcceptedCount());
    EXPECT_EQ(1, kLog.Count("Unhandle Message|LinkIntMsg"));
}

// The client sends and its link to the relay closes in the same step: the
// relay passes the message on, then the removal of the client's route, and
// the server hears both in one step. The message is handled first, then the
// stub goes (reason 6).
TEST_F(VirStubLoopbackTest, WhatArrivedBeforeTheRouteWentIsHandledFirst)
{
    TestVirStub* pClient = Connected();
    ASSERT_TRUE(pClient);
    TDsVirStub* pServer = ServerStub();
    for (int iValue : {4711, 4712})
    {
        LinkIntMsg kLast(iValue);
        ASSERT_TRUE(pClient->SendMsg(&kLast, true));
    }
    TDsStdStub* pCarrier = static_cast<TDsStdStub*>(m_kClientStd.GetStub(0));
    ASSERT_TRUE(pCarrier->FlushLink());
    pCarrier->SetReconnect(false);
    pCarrier->Disconnect(0, 0.0f, true);
    ASSERT_TRUE(RoundsUntil([&] { return !m_pServer->m_kVirReasons.empty(); }));
    EXPECT_EQ(std::vector<int>({6}), m_pServer->m_kVirReasons);
    EXPECT_EQ(std::vector<size_t>({2}), m_pServer->m_kGotAtVirClose);
    ASSERT_EQ(2u, m_pServer->m_kSystem.m_kGot.size());
    EXPECT_EQ(4711, m_pServer->m_kSystem.m_kGot[0].iValue);
    EXPECT_EQ(4712, m_pServer->m_kSystem.m_kGot[1].iValue);
    EXPECT_EQ(pServer, m_pServer->m_kSystem.m_kGot[0].pStub);
}

// The relay passes the client's message on and closes its link to the
// server in the same step: the server's stub handles it, then goes (reason
// 7: its carrier closed).
TEST_F(VirStubLoopbackTest, WhatArrivedBeforeTheCarrierClosedIsHandledFirst)
{
    TestVirStub* pClient = Connected();
    ASSERT_TRUE(pClient);
    LinkIntMsg kLast(4711);
    ASSERT_TRUE(pClient->SendMsg(&kLast, true));
    ASSERT_TRUE(static_cast<TDsStdStub*>(m_kClientStd.GetStub(0))->FlushLink());
    ASSERT_EQ(1, m_kRelayForServers.Acceptor()->GetRunningCount());
    TDsStdStub* pToServer = static_cast<TDsStdStub*>(m_kRelayForServers.Acceptor()->GetStubsByState()[0]);
    // The relay alone until it has passed the message on.
    TDsTransportLayerLink* pLink = pToServer->GetLink();
    pLink->ResetSentCounters();
    for (int i = 0; i < 500 && pLink->GetPackedMsgCount(true) == 0 && pLink->GetSentPackets() == 0; ++i)
    {
        ::usleep(1000);
        m_pRelay->RunSystems(TestVirStub::Round(), 0.0f);
    }
    ASSERT_TRUE(pToServer->FlushLink());
    ASSERT_GT(pLink->GetSentPackets(), 0);
    pToServer->Disconnect(0, 0.0f, true);
    ASSERT_TRUE(RoundsUntil([&] { return !m_pServer->m_kVirReasons.empty(); }));
    EXPECT_EQ(std::vector<int>({7}), m_pServer->m_kVirReasons);
    EXPECT_EQ(std::vector<size_t>({1}), m_pServer->m_kGotAtVirClose);
    ASSERT_EQ(1u, m_pServer->m_kSystem.m_kGot.size());
    EXPECT_EQ(4711, m_pServer->m_kSystem.m_kGot[0].iValue);
}
