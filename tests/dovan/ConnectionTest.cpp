// Connections over transport links and over virtual stubs, and the virtual
// stub pieces that need no peer: the inner id, the route-loss walk, the
// running step without a carrier.
#include "Distributed/TDsApp.h"
#include "Distributed/TDsRouteIdentifyInfo.h"
#include "Distributed/TDsRouterSystem.h"

#include "ChannelTestSupport.h"
#include "VirStubTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int kStdType = 50;
const int kVirType = 70;

// Go's choices as flags, so a table of calls stays short.
enum GoChoice
{
    RECONNECT = 1,
    RETRY = 2,
    LOG = 4,
    LINK_OPTION = 8,
};
// Each flag is tested on its own bit, so GoWith(0) turns all four options off and GoWith(RECONNECT
// | LOG) sets only bReconnect and bLog.
TDsGoOptions GoWith(int iChoices)
{
    TDsGoOptions kOptions;
    kOptions.bReconnect = (iChoices & RECONNECT) != 0;
    kOptions.bRetryConnect = (iChoices & RETRY) != 0;
    kOptions.bLog = (iChoices & LOG) != 0;
    kOptions.bLinkOption = (iChoices & LINK_OPTION) != 0;
    return kOptions;
}

// Gives each test a new TDsApp, created after the base fixture's setup and calibration. TearDown
// destroys the app before the base fixture tears down, so the managers and stubs the app holds are
// gone before NetTest's own teardown runs.
class ConnectionTest : public NetTest
{
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        CalibrateOn(m_clock);
        m_pApp = std::make_unique<TDsApp>();
    }
    void TearDown() override
    {
        // The app must go first; reversing these two lines would tear down the base fixture under
        // a living app.
        m_pApp.reset();
        NetTest::TearDown();
    }
    std::unique_ptr<TDsApp> m_pApp;
};
} // namespace

// Init in connect mode registers one manager with the app under kStdType. Go then makes one stub
// per inserted address, and a second Go or Init reuses the stubs and the manager rather than
// adding new ones.
TEST_F(ConnectionTest, ConnectModeMakesOneStubPerAddressAndReusesThem)
{
    // 223 reappears below as the manager's connection type.
    TestStdConnection kCon("SERVERMANAGER", kStdType, 223, true);
    ASSERT_TRUE(kCon.Init(TDS_CON_CONNECT, m_pApp.get()));
    EXPECT_EQ(kCon.Connector(), m_pApp->FindStubManager(kStdType));
    // The manager is not run-enabled until Go succeeds; see the check after Go.
    EXPECT_FALSE(kCon.Connector()->IsRunEnabled());
    EXPECT_EQ(223, kCon.Connector()->GetConnectionType());
    EXPECT_EQ(m_pApp->GetMsgFactory(), kCon.Connector()->GetMsgFactory());
    // Three ports give three distinct addresses, so three stubs are expected.
    for (int iPort : {7001, 7002, 7003})
        kCon.GetConnectInfo()->Insert(TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT));

    // Captures report lines while in scope; Count matches by substring, so the prefix on the next
    // lines matches all three reports.
    ReportLines kReports;
    ASSERT_TRUE(kCon.Go(GoWith(RECONNECT | RETRY | LOG | LINK_OPTION)));
    EXPECT_EQ(3, kCon.Connector()->GetConnectingCount());
    EXPECT_TRUE(kCon.Connector()->IsRunEnabled());
    EXPECT_EQ(3, kReports.Count("...go! (connect to "));
    // The address is reported as host::port; the middle port is checked in full.
    EXPECT_EQ(1, kReports.Count("Connection:'SERVERMANAGER'...go! (connect to 127.0.0.1::7002)"));
    EXPECT_EQ(kCon.Connector()->FirstStub(), kCon.GetStub(0));

    // Again: the same three stubs; Init again keeps the manager.
    TDsStub* pFirst = kCon.GetStub(0);
    // Without LOG and with the same addresses, the local count stays 3 rather than growing to 6.
    ASSERT_TRUE(kCon.Go(GoWith(RECONNECT | RETRY | LINK_OPTION)));
    EXPECT_EQ(3, kCon.Connector()->GetLocalCount());
    EXPECT_EQ(pFirst, kCon.GetStub(0));
    TDsStubManager* pManager = kCon.Connector();
    ASSERT_TRUE(kCon.Init(TDS_CON_CONNECT, m_pApp.get()));
    EXPECT_EQ(pManager, kCon.Connector());

    // Released: the stubs go with their manager, which leaves the application.
    const int iLiving = TestStdStub::Living();
    kCon.ReleaseStubManagers();
    EXPECT_EQ(iLiving - 3, TestStdStub::Living());
    // Zero managers left shows that this connection's manager was the app's only one and that
    // release unregisters it.
    EXPECT_EQ(0, m_pApp->GetStubManagerCount());
}

// Accept mode reads its address from configuration keys prefixed with the connection's name.
// Reading succeeds for any address; binding fails only later, in Go.
TEST_F(ConnectionTest, AcceptModeReadsItsAddressAndReportsWhatFails)
{
    TestStdConnection kCon("CLIENTACCEPT", kStdType, 223);
    ASSERT_TRUE(kCon.Init(TDS_CON_ACCEPT, m_pApp.get()));
    EXPECT_TRUE(kCon.Acceptor());
    // In accept mode there is no connector manager to return.
    EXPECT_FALSE(kCon.GetConnectorManager(false));
    TUtConfiguration kConfig;
    {
        ReportLines kReports;
        // An empty configuration has no address, so reading fails with a report.
        EXPECT_FALSE(kCon.RetrieveConnecionInfo(kConfig));
        EXPECT_EQ(
            1, kReports.Count("TDsConnectionT::RetrieveConnecionInfo() Error !|No accept addr inserted !"));
    }
    // An address that is not this machine's cannot be bound.
    kConfig.SetValue("CLIENTACCEPTADDRESS", "192.0.2.1");
    kConfig.SetValue("CLIENTACCEPTPORT", "7100");
    // Reading accepts the address as given; nothing is bound yet.
    ASSERT_TRUE(kCon.RetrieveConnecionInfo(kConfig));
    {
        ReportLines kReports;
        EXPECT_FALSE(kCon.Go(TDsGoOptions()));
        EXPECT_EQ(
            1, kReports.Count("TDsConnectionT::Go() error !\n|Connection:'CLIENTACCEPT' has fail to accept "
                              "at 192.0.2.1::7100!"));
        // A failed Go leaves the acceptor not run-enabled.
        EXPECT_FALSE(kCon.Acceptor()->IsRunEnabled());
    }
    kConfig.SetValue("CLIENTACCEPTADDRESS", "127.0.0.1");
    // Port 0 is accepted and reported as 0.
    kConfig.SetValue("CLIENTACCEPTPORT", "0");
    ASSERT_TRUE(kCon.RetrieveConnecionInfo(kConfig));
    ReportLines kReports;
    EXPECT_TRUE(kCon.Go(TDsGoOptions()));
    EXPECT_TRUE(kCon.Acceptor()->IsRunEnabled());
    EXPECT_EQ(1, kReports.Count("Connection:'CLIENTACCEPT'...go! (accept at 127.0.0.1::0)"));
}

// An empty configuration in connect mode fails with its own report.
TEST_F(ConnectionTest, ConnectModeWithoutAddressFails)
{
    TestStdConnection kCon("SERVERMANAGER", kStdType, 223, true);
    ASSERT_TRUE(kCon.Init(TDS_CON_CONNECT, m_pApp.get()));
    ReportLines kReports;
    TUtConfiguration kConfig;
    EXPECT_FALSE(kCon.RetrieveConnecionInfo(kConfig));
    EXPECT_EQ(1, kReports.Count("No connect addr inserted !"));
}

// A virtual connection's manager is hosted by the carrier's standard manager and is found there by
// its registration id. Releasing the carrier unhosts the virtual managers.
TEST_F(ConnectionTest, VirtualConnectionsLiveInTheCarriersManager)
{
    TestStdConnection kCarrier("SERVERMANAGER", kStdType, 223, true);
    ASSERT_TRUE(kCarrier.Init(TDS_CON_CONNECT, m_pApp.get()));
    TDsStdStubManager* pHost = kCarrier.Connector();

    // Connect mode: started before any route is known; one stub, reused.
    TestVirConnection kGamebase("GAMEBASE", kVirType, 231);
    ASSERT_TRUE(kGamebase.Init(TDS_CON_CONNECT, m_pApp.get()));
    // Kind 1 is reported for the virtual connection, 0 for the standard one.
    EXPECT_EQ(1, kGamebase.GetConnectionKind());
    EXPECT_EQ(0, kCarrier.GetConnectionKind());
    const TDsVirAddress kTarget(60, 20, 5);
    kGamebase.GetConnectInfo()->Insert(kTarget);
    // Go takes the carrier connection; no route is known yet, so the stub starts with a null
    // carrier.
    ASSERT_TRUE(kGamebase.Go(&kCarrier, GoWith(RECONNECT | RETRY | LINK_OPTION)));
    TDsConnectorVirStubManager* pConnector = kGamebase.GetConnectorManager(false);
    EXPECT_EQ(pHost, pConnector->GetStdStubManager());
    EXPECT_EQ(pConnector, pHost->FindVirStubManager(pConnector->GetRegID()));
    ASSERT_EQ(1, pConnector->GetConnectingCount());
    TDsVirStub* pStub = static_cast<TDsVirStub*>(kGamebase.GetStub(0));
    EXPECT_EQ(nullptr, pStub->GetCarrier());
    // The stub's peer address carries channel id 1, yet it still compares equal to the target
    // under Equal with false.
    EXPECT_EQ(1, pStub->GetPeerAddress().GetChannelID());
    EXPECT_TRUE(pStub->GetPeerAddress().Equal(kTarget, false));
    // A second Go to the same target reuses the one stub: the local count stays 1 and GetStub(0)
    // is unchanged.
    ASSERT_TRUE(kGamebase.Go(&kCarrier, GoWith(RECONNECT | RETRY | LINK_OPTION)));
    EXPECT_EQ(1, pConnector->GetLocalCount());
    EXPECT_EQ(pStub, kGamebase.GetStub(0));
    EXPECT_EQ(1, pConnector->CountStubsByVirAddr(kTarget));

    // Accept mode: a listener of local id 1 under the address's channel type.
    TestVirConnection kRegion("REGION", kVirType + 1, 232);
    ASSERT_TRUE(kRegion.Init(TDS_CON_ACCEPT, m_pApp.get()));
    kRegion.GetAcceptInfo()->SetAddr(TDsVirAddress(60, 20, 9));
    ASSERT_TRUE(kRegion.Go(&kCarrier, GoWith(0)));
    TDsAcceptorVirStubManager* pAcceptor = kRegion.GetAcceptorManager(false);
    EXPECT_TRUE(pAcceptor->IsRunEnabled());
    // The acceptor is found in the host under 9, the last field of its accept address.
    EXPECT_EQ(pAcceptor, pHost->FindVirStubManager(9));
    ASSERT_TRUE(pAcceptor->GetListener());
    EXPECT_EQ(TDS_MIN_STUB_REG_ID, pAcceptor->GetListener()->GetLocalID());
    EXPECT_EQ(TDsVirAddress(60, 20, 9).GetChannelType(), pAcceptor->GetListenAddress().GetChannelType());
    EXPECT_EQ(1, pAcceptor->GetListenAddress().GetChannelID());

    // The carrier goes first: its managers leave, the virtual ones are unhosted.
    kCarrier.ReleaseStubManagers();
    // Both virtual managers outlive the carrier's release, with their host pointer cleared.
    EXPECT_EQ(nullptr, pConnector->GetStdStubManager());
    EXPECT_EQ(nullptr, pAcceptor->GetStdStubManager());
}

// Three stubs made in a row end with local id 3. _MakeInnerID puts its argument in the upper 16
// bits of m_iType and the local id in the lower 16, with m_iID 0. For example, 40000 is 0x9C40,
// giving 0x9C400003, and 1 gives 0x00010003.
TEST_F(ConnectionTest, InnerIdOfAVirtualStubKeepsTheHighBits)
{
    TestVirConnector kManager(kVirType);
    TDsVirStub* pStub = nullptr;
    for (int i = 0; i < 3; ++i)
        pStub = kManager.CreateStub();
    ASSERT_EQ(3, pStub->GetLocalID());
    const TUtIntTypeIntID kInner = pStub->_MakeInnerID(40000);
    EXPECT_EQ(0x9C400003u, uint32_t(kInner.m_iType));
    EXPECT_EQ(0, kInner.m_iID);
    EXPECT_EQ(0x00010003u, uint32_t(pStub->_MakeInnerID(1).m_iType));
}

// Route loss: exactly the stubs naming the identity go, also after a stub of
// another type in the walk.
TEST_F(ConnectionTest, RouteLossDisconnectsExactlyTheStubsNamingTheIdentity)
{
    TestVirConnector kManager(kVirType);
    const TUtIntTypeIntID kI(0x0A000001, 0x1F900000);
    const TUtIntTypeIntID kJ(0x0A000002, 0x1F900000);
    // Against identity (60, kI): the second peer differs in its first field, the fourth in its
    // identity, and the fifth is addressed by stub id. The third differs only in its last field.
    const std::vector<TDsVirAddress> kPeers = {
        TDsVirAddress(60, kI, 5), TDsVirAddress(61, kI, 5), TDsVirAddress(60, kI, 6),
        TDsVirAddress(60, kJ, 5), TDsVirAddress(60, 20, 5),
    };
    std::vector<TDsVirStub*> kStubs;
    for (const TDsVirAddress& kPeer : kPeers)
    {
        TDsVirStub* pStub = kManager.CreateStub();
        // Each stub is set up without reconnect and connected, so a route loss disconnects it for
        // good.
        pStub->InitConnect(kPeer, NoReconnect());
        pStub->Connect(false);
        kStubs.push_back(pStub);
    }
    ReportLines kReports;
    kManager._OnRoutableStubChanged(TDsRouteIdentifyInfo(60, kI), 0); // an addition changes nothing
    EXPECT_EQ(0, kManager.GetDeadCount());
    // Change code 2 is a loss; of all the changes here, only it kills stubs.
    kManager._OnRoutableStubChanged(TDsRouteIdentifyInfo(60, kI), 2);
    std::vector<bool> kDead;
    for (TDsVirStub* pStub : kStubs)
        kDead.push_back(kManager.IsDead(pStub));
    // Stubs 0 and 2 die: the first field and the identity must match, but the last field is not
    // compared.
    EXPECT_EQ(std::vector<bool>({true, false, true, false, false}), kDead);
    // The stub addressed by stub id has no second address to compare with.
    EXPECT_EQ(1, kReports.Count("TDsVirStubManager::_OnRoutableStubChanged() error !"));

    // By stub id: the last one.
    kManager._OnRoutableStubChanged(TDsRouteIdentifyInfo(60, 20), 2);
    EXPECT_TRUE(kManager.IsDead(kStubs[4]));
    EXPECT_FALSE(kManager.IsDead(kStubs[3]));

    // An acceptor ignores identities by stub id.
    TestVirAcceptor kAcceptor(kVirType);
    TDsVirStub* pAccepted = kAcceptor.CreateStub();
    pAccepted->InitConnect(TDsVirAddress(60, 20, 5), NoReconnect());
    pAccepted->Connect(false);
    kAcceptor._OnRoutableStubChanged(TDsRouteIdentifyInfo(60, 20), 2);
    EXPECT_FALSE(kAcceptor.IsDead(pAccepted));
}

// A second Connect to the same address sets up the stub it has (disconnected
// first when asked) or a new one, with the call's choices and the manager's
// hand-shake time-out.
TEST_F(ConnectionTest, ConnectSetsUpTheStubItIsToldToChoose)
{
    // Each case gives a stub choice for the second Connect, whether the same stub comes back, and
    // how many disconnect reports that costs.
    const struct
    {
        TDsStubChoice eStub;
        bool bSameStub;
        int iDisconnects;
    } aCases[] = {{TDsStubChoice::REUSE, true, 0},
                  {TDsStubChoice::REUSE_DISCONNECTED, true, 1},
                  {TDsStubChoice::NEW, false, 0}};
    for (const auto& k : aCases)
    {
        SCOPED_TRACE(int(k.eStub));
        TestConnector kManager(kStdType, nullptr, TDSLINKPROTOCOL_TCP, true);
        // The time-out is set on the manager before the connects; the second stub must come out
        // with 30 and disabled.
        kManager.SetHandshakeTimeout(30.0f);
        kManager.EnableHandshakeTimeout(false);
        const TDsAddress kAddr("127.0.0.1", 7001, TDsAddress::UNASSIGNED_PORT);
        TDsStdStub* pFirst = kManager.Connect(kAddr, TDsConnectOptions(), TDsStubChoice::REUSE);
        ASSERT_TRUE(pFirst);
        ReportLines kReports;
        // NoReconnect turns reconnect off but, as the checks below show, keeps retry and link
        // option on.
        TDsStdStub* pSecond = kManager.Connect(kAddr, NoReconnect(), k.eStub);
        ASSERT_TRUE(pSecond);
        EXPECT_EQ(k.bSameStub, pFirst == pSecond);
        // Only REUSE_DISCONNECTED disconnects the existing stub before setting it up again.
        EXPECT_EQ(k.iDisconnects, kReports.Count("Disconnect function called !"));
        EXPECT_EQ(TDsBase::TDS_SERVICE_CONNECTING, pSecond->StubState());
        EXPECT_FALSE(pSecond->IsReconnect());
        EXPECT_TRUE(pSecond->IsRetryConnect());
        EXPECT_TRUE(pSecond->GetLinkOption());
        EXPECT_FLOAT_EQ(30.0f, pSecond->GetHandshakeTimeout());
        EXPECT_FALSE(pSecond->IsHandshakeTimeoutEnabled());
        // NEW leaves the first stub connecting as well, so the count becomes 2.
        EXPECT_EQ(k.bSameStub ? 1 : 2, kManager.GetConnectingCount());
    }
}

// A hand-shaken virtual stub with no carrier to be found, or one that is not
// connected, disconnects with reason 7; sends before the link is up fail.
TEST_F(ConnectionTest, RunningWithoutAConnectedCarrierIsStubLost)
{
    RecordingHandler kHandler;
    TestVirConnector kManager(kVirType);
    kManager.SetMsgReceiver(&kHandler, false);
    TestConnector kStdManager(kStdType, nullptr, TDSLINKPROTOCOL_TCP, true);
    // Still connecting: not a carrier that can carry anything.
    TDsStdStub* pCarrier = kStdManager.Connect(TDsAddress("127.0.0.1", 7001, TDsAddress::UNASSIGNED_PORT),
                                               GoWith(LINK_OPTION).ConnectOptions(), TDsStubChoice::REUSE);
    ASSERT_TRUE(pCarrier);
    // The first pass has no carrier at all; the second adds the stub to a carrier that is not
    // connected. Both must end in one disconnect with reason 7.
    for (bool bWithCarrier : {false, true})
    {
        TDsVirStub* pStub = kManager.CreateStub();
        pStub->InitConnect(TDsVirAddress(60, 20, 5), NoReconnect());
        LinkIntMsg kMsg(1);
        // Sending fails before Connect, while no link is up.
        EXPECT_FALSE(pStub->SendMsg(&kMsg, true));
        pStub->Connect(false);
        // The state is forced to connected so that Run checks the carrier instead of waiting on
        // the hand-shake.
        pStub->SetState(TDsBase::TDS_SERVICE_CONNECTED);
        if (bWithCarrier)
        {
            ASSERT_TRUE(pCarrier->AddVirStub(pStub));
        }
        // Cleared so that only this pass's messages are counted.
        kHandler.m_kArrivals.clear();
        kManager.Run(1, 0.1f);
        EXPECT_EQ(std::vector<int>({7}), kHandler.Values(ID_OF_TDsMsgStubDisconnected)) << bWithCarrier;
    }
}

// A running virtual stub whose carrier goes re-attaches to the standard stub
// the route table now leads to; with no such stub it disconnects with reason 7.
TEST_F(ConnectionTest, RunningStubOutlivesItsCarrierWhenTheTableLeadsElsewhere)
{
    // The first pass gives the route another standard stub after the carrier goes; the second
    // gives none and expects a reason-7 disconnect.
    for (bool bOtherRoute : {true, false})
    {
        TDsRouterSystem kRouter;
        // Each pass registers its own router and unregisters it at the end, so both passes start
        // from an empty table.
        m_pApp->RegisterSystem(&kRouter);
        TestStdConnection kCarrier("SERVERMANAGER", kStdType, 223, true);
        ASSERT_TRUE(kCarrier.Init(TDS_CON_CONNECT, m_pApp.get()));
        for (int iPort : {7001, 7002})
            kCarrier.GetConnectInfo()->Insert(TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT));
        ASSERT_TRUE(kCarrier.Go(GoWith(LINK_OPTION)));
        // The local ids 1 and 2 follow the insertion order of ports 7001 and 7002.
        TDsStdStub* pFirst = static_cast<TDsStdStub*>(kCarrier.Connector()->FindStubByLocalID(1));
        TDsStdStub* pSecond = static_cast<TDsStdStub*>(kCarrier.Connector()->FindStubByLocalID(2));
        ASSERT_TRUE(pFirst && pSecond);
        kCarrier.Connector()->Run(0, 0.1f); // their links connect
        for (TDsStdStub* pStd : {pFirst, pSecond})
            pStd->SetState(TDsBase::TDS_SERVICE_CONNECTED);

        const TDsVirAddress kTarget(60, 20, 5);
        const TDsRouteIdentifyInfo kIdentity(kTarget);
        TestVirConnection kGamebase("GAMEBASE", kVirType, 231);
        ASSERT_TRUE(kGamebase.Init(TDS_CON_CONNECT, m_pApp.get()));
        kGamebase.GetConnectInfo()->Insert(kTarget);
        ASSERT_TRUE(kGamebase.Go(&kCarrier, GoWith(RETRY | LINK_OPTION)));
        RecordingHandler kHandler;
        TDsConnectorVirStubManager* pVirManager = kGamebase.GetConnectorManager(false);
        pVirManager->SetMsgReceiver(&kHandler, false);
        TDsVirStub* pStub = static_cast<TDsVirStub*>(kGamebase.GetStub(0));
        // After Go the route table already holds a node for the target's identity; it has no
        // interface until one is set.
        TDsRouteNode* pNode = kRouter.GetTable(false).FindNode(kIdentity, nullptr, false);
        ASSERT_TRUE(pNode);
        pNode->m_pInterface = pFirst; // as a route answer sets it
        // Attached, the server's 501 taken, the hand-shake done.
        pVirManager->Run(1, 0.1f);
        ASSERT_EQ(pFirst, pStub->GetCarrier());
        auto pAccept = std::make_unique<TDsMsgVirStubAcceptConnect>();
        pAccept->m_VirAddr = kTarget;
        // The accept message carries the target address with its channel set to (5, 2); the next
        // Run handles it and brings the link up.
        pAccept->m_VirAddr.SetChannel(5, 2);
        pStub->PushMsg(std::move(pAccept));
        pVirManager->Run(2, 0.1f);
        ASSERT_TRUE(pStub->IsLinkConnected());
        pStub->SetState(TDsBase::TDS_SERVICE_CONNECTED);
        pVirManager->Run(3, 0.1f);
        ASSERT_FALSE(pVirManager->IsDead(pStub));
        EXPECT_EQ(pFirst, pStub->GetCarrier());

        // The carrier goes, and its route with it; a later answer may lead
        // to the other stub.
        pFirst->Disconnect(0, 0.0f, true);
        kCarrier.Connector()->Run(4, 0.1f);
        EXPECT_EQ(nullptr, pStub->GetCarrier());
        EXPECT_EQ(nullptr, kRouter.FindRouteInterface(kIdentity));
        if (bOtherRoute)
            kRouter.GetTable(false).FindNode(kIdentity, pSecond, true)->m_pInterface = pSecond;
        kHandler.m_kArrivals.clear();
        pVirManager->Run(5, 0.1f);
        if (bOtherRoute)
        {
            EXPECT_EQ(pSecond, pStub->GetCarrier());
            EXPECT_FALSE(pVirManager->IsDead(pStub));
            EXPECT_EQ(0, kHandler.Count(ID_OF_TDsMsgStubDisconnected));
        }
        else
        {
            EXPECT_EQ(std::vector<int>({7}), kHandler.Values(ID_OF_TDsMsgStubDisconnected));
        }
        // The managers and the router are released on every pass, so the next pass builds them
        // anew.
        kGamebase.ReleaseStubManagers();
        kCarrier.ReleaseStubManagers();
        m_pApp->UnregisterSystem(&kRouter);
    }
}
