// Three applications over TCP on 127.0.0.1, each with a router system: a
// client and a server connect to a relay (the router in relay mode, as the
// local server manager runs it). The client learns the server's route from
// the relay, its message to the server's stub is forwarded by the relay, and
// the server's going reaches the client as a removal.
#include "Distributed/TDsApp.h"
#include "Distributed/TDsRouteMsg.h"
#include "Distributed/TDsRouterSystem.h"
#include "Distributed/TDsSystem.h"
#include "Utility/TUtTimer.h"

#include "ChannelTestSupport.h"
#include "StubTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
const int kClientStubType = 50; // the relay's stubs for clients, and the clients' stubs to it
const int kServerStubType = 60;
typedef std::vector<std::pair<std::string, int>> NoticeList;

// Counts what arrives by (system, message id).
class CountingFilter : public TDsMsgFilter
{
public:
    bool Accept(int iSystemID, int iMsgID, TDsStub*) override
    {
        ++m_kSeen[{iSystemID, iMsgID}];
        return true;
    }
    std::map<std::pair<int, int>, int> m_kSeen;
};

// A connector that records the route notices of its application.
class NoticeConnector : public TestConnector
{
public:
    using TestConnector::TestConnector;
    void NotifyHostedVirStubManagers(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind) override
    {
        m_kNotices.emplace_back(kIdentity.ToString().GetBuffer(), iChangeKind);
    }
    std::vector<std::pair<std::string, int>> m_kNotices;
};

// An application with a router, the test messages, and stub ids handed out
// by stub type when a stub completes its hand-shake.
class RouteApp : public TDsApp
{
public:
    RouteApp(std::map<int, int> kIDs, bool bRelay) : m_kIDs(std::move(kIDs))
    {
        m_kRouter.SetRelayMode(bRelay);
        MergeMsgFactory(&m_kFactory);
        RegisterSystem(&m_kRouter);
        RegisterSystem(&m_kSystem);
        RegisterMsgFilter(&m_kFilter);
        Initialize();
    }
    ~RouteApp() override
    {
        UnregisterMsgFilter();
        UnregisterSystem(&m_kSystem);
        UnregisterSystem(&m_kRouter);
    }
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        TDsApp::OnConnected(pMsg, pStub);
        pStub->SetStubID(m_kIDs[pStub->GetStubType()]);
        pStub->SetState(TDsBase::TDS_SERVICE_RUNNING);
    }
    int Seen(int iSystemID, int iMsgID) { return m_kFilter.m_kSeen[{iSystemID, iMsgID}]; }

    std::map<int, int> m_kIDs;
    StubTestMsgFactory m_kFactory;
    TDsRouterSystem m_kRouter;
    RecordingSystem m_kSystem;
    CountingFilter m_kFilter;
};

class RouteLoopbackTest : public NetTest
{
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        CalibrateOn(m_clock);
        TDsTransportLayer::Instance()->SetRunInterval(0.0f);
        m_pRelay = std::make_unique<RouteApp>(
            std::map<int, int>{{kClientStubType, 10}, {kServerStubType, 20}}, true);
        m_pClient = std::make_unique<RouteApp>(std::map<int, int>{{kClientStubType, 1}}, false);
        m_pServer = std::make_unique<RouteApp>(std::map<int, int>{{kServerStubType, 1}}, false);

        for (int iType : {kClientStubType, kServerStubType})
        {
            m_kRelayManagers.emplace_back(new TestAcceptor(iType, nullptr));
            TestAcceptor& kAcceptor = *m_kRelayManagers.back();
            kAcceptor.SetConnectionType(iType);
            m_pRelay->RegisterStubManager(&kAcceptor);
            ASSERT_TRUE(kAcceptor.Listen(TDsAddress("127.0.0.1", 0, TDsAddress::UNASSIGNED_PORT), false));
        }
        m_pClientManager = std::make_unique<NoticeConnector>(kClientStubType, nullptr);
        m_pServerManager = std::make_unique<NoticeConnector>(kServerStubType, nullptr);
        for (NoticeConnector* pManager : {m_pClientManager.get(), m_pServerManager.get()})
        {
            const int iType = pManager->GetStubType();
            pManager->SetConnectionType(iType);
            (iType == kClientStubType ? m_pClient : m_pServer)->RegisterStubManager(pManager);
            TestAcceptor& kAcceptor = *m_kRelayManagers[iType == kClientStubType ? 0 : 1];
            const int iPort = kAcceptor.GetListenLink()->GetLocalAddress().GetPort();
            TDsStdStub* pStub = pManager->Connect(TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT),
                                                  NoReconnect(), TDsStubChoice::REUSE);
            (iType == kClientStubType ? m_pClientStub : m_pServerStub) = pStub;
        }
        ASSERT_TRUE(RoundsUntil(
            [this]
            {
                return m_pClientManager->GetRunningCount() == 1 && m_pServerManager->GetRunningCount() == 1 &&
                       m_kRelayManagers[0]->GetRunningCount() == 1 &&
                       m_kRelayManagers[1]->GetRunningCount() == 1;
            }));
    }
    void TearDown() override
    {
        m_pClientManager.reset();
        m_pServerManager.reset();
        m_kRelayManagers.clear();
        for (int i = 0; i < 3; ++i)
            Round();
        m_pClient.reset();
        m_pServer.reset();
        m_pRelay.reset();
        NetTest::TearDown();
    }

    void Round()
    {
        Advance(0.11);
        ++m_iCount;
        for (RouteApp* pApp : {m_pClient.get(), m_pRelay.get(), m_pServer.get()})
            if (pApp)
                pApp->RunSystems(m_iCount, 0.11f);
    }
    bool RoundsUntil(const std::function<bool()>& done)
    {
        return Until(done, [this] { Round(); });
    }

    std::unique_ptr<RouteApp> m_pRelay, m_pClient, m_pServer;
    std::vector<std::unique_ptr<TestAcceptor>> m_kRelayManagers;
    std::unique_ptr<NoticeConnector> m_pClientManager, m_pServerManager;
    TDsStdStub* m_pClientStub = nullptr;
    TDsStdStub* m_pServerStub = nullptr;
    int m_iCount = 0;
};
} // namespace

TEST_F(RouteLoopbackTest, AClientReachesTheServerThroughTheRelay)
{
    const TDsRouteIdentifyInfo kServer(kServerStubType, 20); // the server's stub in the relay
    // The relay's stub for the server got its id: a local link, and a query
    // that the server (no relay) leaves unanswered.
    TDsRouteNode* pLocal = m_pRelay->m_kRouter.GetTable(false).FindNode(kServer, nullptr, false);
    ASSERT_TRUE(pLocal);
    EXPECT_EQ(0, pLocal->m_iStep);
    EXPECT_EQ(m_kRelayManagers[1]->FindStub(20), pLocal->m_pInterface);
    ASSERT_TRUE(
        RoundsUntil([this] { return m_pServer->Seen(TDS_ROUTER_SYSTEM_ID, ID_OF_TDsMsgRouteQuery) == 1; }));
    EXPECT_EQ(0, m_pRelay->Seen(TDS_ROUTER_SYSTEM_ID, ID_OF_TDsMsgRouteResponse));

    // The client asks through its connection to the relay and is answered.
    m_pClient->m_kRouter.AddRoute(kServer, m_pClientManager.get(), nullptr);
    ASSERT_TRUE(RoundsUntil([&] { return m_pClient->m_kRouter.FindRouteInterface(kServer) != nullptr; }));
    EXPECT_EQ(1, m_pClient->Seen(TDS_ROUTER_SYSTEM_ID, ID_OF_TDsMsgRouteQuestEntity));
    EXPECT_EQ(m_pClientStub, m_pClient->m_kRouter.FindRouteInterface(kServer));
    EXPECT_EQ(NoticeList({{"60.20", 0}, {"50.1", 0}}), m_pClientManager->m_kNotices);

    // A message for the server's stub: forwarded, its header cleared at the last hop.
    LinkIntMsg kMsg(4242);
    kMsg.SetVirAddress(TDsVirAddress(kServerStubType, 20));
    ASSERT_TRUE(m_pClientStub->SendMsg(&kMsg, true));
    ASSERT_TRUE(RoundsUntil([this] { return !m_pServer->m_kSystem.m_kGot.empty(); }));
    EXPECT_EQ(4242, m_pServer->m_kSystem.m_kGot[0].iValue);
    EXPECT_EQ(m_pServerStub, m_pServer->m_kSystem.m_kGot[0].pStub);
    EXPECT_TRUE(m_pRelay->m_kSystem.m_kGot.empty());

    // The server goes: the client hears of it as a removal.
    m_pClientManager->m_kNotices.clear();
    m_pServerStub->SetReconnect(false);
    m_pServerStub->Disconnect(0, 0.0f, true);
    ASSERT_TRUE(RoundsUntil([&] { return m_pClient->m_kRouter.FindRouteInterface(kServer) == nullptr; }));
    EXPECT_EQ(0, m_pClient->m_kRouter.GetTable(false).GetNodeCount());
    EXPECT_EQ(NoticeList({{"60.20", 2}, {"50.1", 2}}), m_pClientManager->m_kNotices);
}

TEST_F(RouteLoopbackTest, TwoRelaysBecomeEachOthersRoutePeers)
{
    // The server reconnects as a relay of its own.
    m_pServerStub->Disconnect(0, 0.0f, true);
    m_pServer->m_kRouter.SetRelayMode(true);
    const int iPort = m_kRelayManagers[1]->GetListenLink()->GetLocalAddress().GetPort();
    TDsStdStub* pSecond = m_pServerManager->Connect(
        TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT), NoReconnect(), TDsStubChoice::REUSE);
    ASSERT_TRUE(pSecond);
    TDsStub* pInRelay = nullptr;
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            pInRelay = m_kRelayManagers[1]->FindStub(20);
            return pInRelay && m_pRelay->m_kRouter.IsRoutePeer(pInRelay) &&
                   m_pServer->m_kRouter.IsRoutePeer(pSecond);
        }));
    // Each answered the other's query with a response and both tables.
    EXPECT_EQ(1, m_pServer->Seen(TDS_ROUTER_SYSTEM_ID, ID_OF_TDsMsgRouteResponse));
    EXPECT_EQ(1, m_pRelay->Seen(TDS_ROUTER_SYSTEM_ID, ID_OF_TDsMsgRouteResponse));
    // The second relay knows the client's stub in the first, one step beyond it.
    const TDsRouteIdentifyInfo kClient(kClientStubType, 10);
    ASSERT_TRUE(RoundsUntil([&] { return m_pServer->m_kRouter.FindRouteInterface(kClient) == pSecond; }));
    EXPECT_EQ(1, m_pServer->m_kRouter.GetTable(false).FindNode(kClient, nullptr, false)->m_iStep);

    // A later change in the first relay reaches its route peer.
    const int iLinks = m_pServer->Seen(TDS_ROUTER_SYSTEM_ID, ID_OF_TDsMsgRouteLink);
    m_pClientStub->Disconnect(0, 0.0f, true);
    ASSERT_TRUE(RoundsUntil([&] { return m_pServer->m_kRouter.FindRouteInterface(kClient) == nullptr; }));
    EXPECT_GT(m_pServer->Seen(TDS_ROUTER_SYSTEM_ID, ID_OF_TDsMsgRouteLink), iLinks);
}
