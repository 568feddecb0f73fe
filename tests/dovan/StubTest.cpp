// Stubs and their managers against a scripted peer: the stub's link runs
// over a stand-in whose packets go to a second link that the test reads and
// writes, and time is the elapsed argument of the manager's Run.
#include "AppTestSupport.h"
#include "Distributed/TDsRouterInterface.h"
#include "StubTestSupport.h"

#include <memory>

namespace
{
const int kStubType = 40;
// The acceptor's refusal report, "Accept:5 ; Connect:6", prints this value beside the mismatched
// one used in the state table.
const int kStubConnectionType = 5;

class StubTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The last network error is cleared, so a test that reads TNwGetLastError sees only what
        // its own steps set.
        TNwSetLastError(0);
        // The peer link is the test's end of the wire: the stub's packets are delivered into its
        // fake impl, and it writes replies back.
        m_pPeer = m_layer.CreateLink(TDSLINKPROTOCOL_TCP);
        m_pPeerImpl = GiveFakeImpl(*m_pPeer);
    }
    void TearDown() override
    {
        // The managers are reset before the peer link is recycled and the fixture is torn down.
        m_pConnector.reset();
        m_pAcceptor.reset();
        m_layer.RecycleLink(m_pPeer);
        TNwSetLastError(0);
        AppFixture::TearDown();
    }

    // A new stub under test: managers gone, peer emptied, records cleared.
    void Fresh()
    {
        m_pConnector.reset();
        m_pAcceptor.reset();
        m_pStub = nullptr;
        m_pImpl = nullptr;
        // Reading the peer's messages here drains whatever the previous row left unread.
        PeerIDs();
        // The inbox owns its packets, so each one is deleted before the list is cleared.
        for (TNwPacket* p : m_pPeerImpl->m_inbox)
            delete p;
        m_pPeerImpl->m_inbox.clear();
        m_pPeerImpl->m_sent.clear();
        m_handler.m_kArrivals.clear();
        Reports().clear();
        m_kStats = RigStats();
        // The destroyed set is cleared, so IsGone answers only for stubs of the current row.
        TestStdStub::Destroyed().clear();
    }
    // The pointer is only looked up, never dereferenced, so a deleted stub can still be asked
    // about.
    bool IsGone(const TDsStub* pStub) const { return TestStdStub::Destroyed().count(pStub) != 0; }

    TDsStubManager* Manager() const
    {
        // A test starts one manager at a time, so the connector is preferred when one exists.
        return m_pConnector ? static_cast<TDsStubManager*>(m_pConnector.get()) : m_pAcceptor.get();
    }

    // A connector stub for 127.0.0.1:8080 whose link comes up when asked
    // (bConnects), with the reconnect flag.
    void StartConnector(bool bConnects = true, int iPort = 8080)
    {
        m_pConnector =
            std::make_unique<TestConnector>(kStubType, &m_factory, TDSLINKPROTOCOL_TCP, true, &m_layer);
        m_pConnector->SetMsgReceiver(&m_handler, false);
        m_pConnector->SetConnectionType(kStubConnectionType);
        // The connector gives the next link it creates this impl; m_bConnectSucceeds decides
        // whether that link's connect attempts succeed.
        m_pImpl = new RigLinkImpl();
        m_pImpl->m_bConnectSucceeds = bConnects;
        m_pImpl->m_pStats = &m_kStats;
        m_pConnector->m_pNextImpl = m_pImpl;
        m_pStub = static_cast<TestStdStub*>(
            m_pConnector->Connect(TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT),
                                  TDsConnectOptions(), TDsStubChoice::REUSE));
    }
    // An acceptor listening on a stand-in with iPeers peers waiting; the
    // first accepted stub becomes the stub under test.
    void StartAcceptor(int iPeers = 1)
    {
        m_pAcceptor =
            std::make_unique<TestAcceptor>(kStubType, &m_factory, TDSLINKPROTOCOL_TCP, true, &m_layer);
        m_pAcceptor->SetMsgReceiver(&m_handler, false);
        m_pAcceptor->SetConnectionType(kStubConnectionType);
        m_pListenImpl = new RigLinkImpl();
        m_pListenImpl->m_iWaiting = iPeers;
        m_pAcceptor->m_pNextImpl = m_pListenImpl;
        ASSERT_TRUE(m_pAcceptor->Listen(TDsAddress("127.0.0.1", 9000, TDsAddress::UNASSIGNED_PORT), false));
        // A single Run accepts the waiting peers. With iPeers of 0 there is no first stub, and so
        // no impl to wire to the stats.
        m_pAcceptor->Run(0, 0.0f);
        m_pStub = static_cast<TestStdStub*>(m_pAcceptor->FirstStub());
        m_pImpl = RigImpl(m_pStub);
        if (m_pImpl)
            m_pImpl->m_pStats = &m_kStats;
    }
    // The stub under test in the state, on its side.
    void Reach(bool bAccepting, int iState)
    {
        if (bAccepting)
        {
            StartAcceptor();
            if (iState >= TDsBase::TDS_SERVICE_CONNECTED)
            {
                PeerSendChecking(kStubConnectionType);
                Step(0.0f);
            }
        }
        else
        {
            StartConnector(iState != TDsBase::TDS_SERVICE_CONNECTING);
            Step(0.0f);
            // The extra step takes the connector from CONNECTING to CONNECTING_WAIT, as the ASSERT
            // below checks.
            if (iState >= TDsBase::TDS_SERVICE_CONNECTING_WAIT)
                Step(0.0f);
            if (iState >= TDsBase::TDS_SERVICE_CONNECTED)
            {
                // The inner id (1, 2) is what the test of registered inner ids later expects to
                // find.
                PeerSendSetting(TUtIntTypeIntID(1, 2));
                Step(0.0f);
            }
        }
        if (iState == TDsBase::TDS_SERVICE_RUNNING)
        {
            // The id comes before the state, because SetState to running asserts while the stub id
            // is 0.
            m_pStub->SetStubID(7);
            m_pStub->SetState(TDsBase::TDS_SERVICE_RUNNING);
        }
        ASSERT_EQ(iState, m_pStub->StubState());
        // The records are cleared, so each row sees only what its own event caused.
        PeerIDs();
        m_handler.m_kArrivals.clear();
        Reports().clear();
    }

    void Step(float fElapsed)
    {
        Manager()->Run(0, fElapsed);
        // Packets the stub wrote are passed to the peer only while the stub still exists.
        if (m_pImpl && !IsGone(m_pStub))
            m_pImpl->DeliverTo(*m_pPeerImpl);
    }
    void PeerSend(std::initializer_list<TDsMsg*> kMsgs)
    {
        for (TDsMsg* pMsg : kMsgs)
            ASSERT_TRUE(m_pPeer->SendMsg(pMsg, true));
        m_pPeer->Flush();
        // The messages land in the stub's impl, but the stub reads them only during the next Step.
        m_pPeerImpl->DeliverTo(*m_pImpl);
    }
    void PeerSendChecking(int iConnectionType)
    {
        TDsMsgStubConnectChecking kChecking;
        // The connection type is the only field the acceptor checks against its own. After a
        // checking message the stub reports 77 as its remote stub type.
        kChecking.m_iStubType = 77;
        kChecking.m_iConnectionType = iConnectionType;
        kChecking.m_iLocalID = 3;
        PeerSend({&kChecking});
    }
    void PeerSendSetting(const TUtIntTypeIntID& innerID)
    {
        TDsMsgStubConnectSetting kSetting;
        kSetting.m_iStubType = 77;
        kSetting.m_InnerID = innerID;
        PeerSend({&kSetting});
    }
    // What the peer received since the last call, by message id.
    std::vector<int> PeerIDs()
    {
        std::vector<int> kIDs;
        // Reading drains the peer link. A message the factory cannot build is listed as -1, so it
        // still shows in counts.
        while (m_pPeer->RecvNextMsgHeader())
        {
            bool bError = false;
            std::unique_ptr<TDsMsg> p(m_pPeer->RecvMsg(&m_factory, true, bError));
            kIDs.push_back(p ? p->GetID() : -1);
        }
        return kIDs;
    }
    int Count(const std::vector<int>& k, int iID) { return int(std::count(k.begin(), k.end(), iID)); }
    int DisconnectLines(const char* pcReason)
    {
        // Each report line counts as 1 only if it starts with the disconnect prefix and also names
        // the reason.
        int n = 0;
        for (const ReportLine& r : Reports())
            n += r.sText.find("Disconnect function called ! stub name:TestStdStub") == 0 &&
                 r.sText.find(std::string("reason:") + pcReason) != std::string::npos;
        return n;
    }

    // The managers are built on this layer, so its link count shows which links were created or
    // closed.
    TDsTransportLayer m_layer;
    LinkTestFactory m_factory;
    RecordingHandler m_handler;
    std::unique_ptr<TestConnector> m_pConnector;
    std::unique_ptr<TestAcceptor> m_pAcceptor;
    TDsTransportLayerLink* m_pPeer = nullptr;
    FakeLinkImpl* m_pPeerImpl = nullptr;
    // The acceptor's listen link; m_iWaiting is how many peers it will hand over on the next
    // accept.
    RigLinkImpl* m_pListenImpl = nullptr;
    TestStdStub* m_pStub = nullptr;
    // The impl of the stub under test's own link, where packets go both ways.
    RigLinkImpl* m_pImpl = nullptr;
    RigStats m_kStats;
};

// One row of the state table: the side, the state reached first, the event, the state expected
// after it, and the notices expected.
struct StateRow
{
    const char* pcName;
    bool bAccepting;
    int iFrom;
    std::function<void()> event;
    int iTo;
    // Reasons of the 493 notices the event delivers.
    std::vector<int> kNotices;
};
} // namespace

TEST_F(StubTest, StateTable)
{
    LinkIntMsg kApp(5);
    TDsMsgStubDisconnect kBye;
    // Each row is run from a fresh stub, so no state leaks from one row to the next.
    const std::vector<StateRow> kRows = {
        {"a ping every 201 s whatever the traffic",
         false,
         TDsBase::TDS_SERVICE_RUNNING,
         [&]
         {
             // 100.5 s alone sends no ping. The message read in between does not delay the next
             // ping, which goes out when the total reaches 201 s, and another 201 s gives one
             // more.
             Step(100.5f);
             EXPECT_EQ(0, Count(PeerIDs(), ID_OF_TDsMsgPingMsg));
             PeerSend({&kApp});
             Step(100.5f);
             EXPECT_EQ(1, Count(PeerIDs(), ID_OF_TDsMsgPingMsg));
             Step(201.0f);
             EXPECT_EQ(1, Count(PeerIDs(), ID_OF_TDsMsgPingMsg));
         },
         TDsBase::TDS_SERVICE_RUNNING,
         {}},
        {"reason 1 after 21600 s without a received message",
         false,
         TDsBase::TDS_SERVICE_RUNNING,
         [&]
         {
             // 14400 s pass first; the message is read on the fifth step, and the count starts
             // again after it.
             for (int i = 0; i < 4; ++i)
                 Step(3600.0f);
             // Read after the step's check: it restarts the count from there.
             PeerSend({&kApp});
             // After the read the loop adds five more steps, which makes 18000 s, still short of
             // 21600. The stub is still running, and the next step reaches exactly 21600 s.
             for (int i = 0; i < 6; ++i)
                 Step(3600.0f);
             EXPECT_EQ(TDsBase::TDS_SERVICE_RUNNING, m_pStub->StubState());
             // Without the reconnect flag the time-out ends in DISCONNECTED instead of a fresh
             // connect.
             m_pStub->SetReconnect(false);
             Step(3600.0f);
             EXPECT_TRUE(HasReport(
                 "Warning !", "Connection time out(21600.000000s), Disconnecting the Stub: TestStdStub#7",
                 TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING));
             EXPECT_EQ(1, m_kStats.iDisconnects);
         },
         TDsBase::TDS_SERVICE_DISCONNECTED,
         {1}},
        {"reason 2 after 1200 s of hand-shake, then a fresh window",
         false,
         TDsBase::TDS_SERVICE_CONNECTING,
         [&]
         {
             // 1199 s is still inside the window, and the one second that follows makes 1200 and
             // times out.
             Step(1199.0f);
             EXPECT_EQ(TDsBase::TDS_SERVICE_CONNECTING, m_pStub->StubState());
             Step(1.0f);
             EXPECT_EQ(1, DisconnectLines("Connecting Timeout"));
             EXPECT_EQ(1, CountReports("TDsStub::_TryToConnect()", "Connecting timeout !"));
             // Back in the connecting set with the reconnect flag.
             EXPECT_TRUE(m_pConnector->IsConnecting(m_pStub));
             // The second window starts from zero, so it needs another full 1200 s.
             Step(1199.0f);
             EXPECT_EQ(1, DisconnectLines("Connecting Timeout"));
             Step(1.0f);
             EXPECT_EQ(2, DisconnectLines("Connecting Timeout"));
             EXPECT_EQ(3, m_kStats.iConnectCalls); // every step but the two time-outs'
         },
         TDsBase::TDS_SERVICE_CONNECTING,
         {}},
        {"reason 4 once a 2.5 s delay has run",
         false,
         TDsBase::TDS_SERVICE_RUNNING,
         [&]
         {
             m_pStub->SetReconnect(false);
             m_pStub->Disconnect(0, 2.5f, true);
             EXPECT_TRUE(HasReport(
                 "", "Disconnect function called with a delay time 2.50s! stub name:TestStdStub(40,7), "
                     "reason:Unknown"));
             // After 1.5 and 1.0 the delay has fully passed, yet the stub stays running until the
             // following step acts on it.
             Step(1.5f);
             Step(1.0f);
             EXPECT_EQ(TDsBase::TDS_SERVICE_RUNNING, m_pStub->StubState());
             Step(0.0f);
             EXPECT_EQ(1, DisconnectLines("Disconnect count down"));
         },
         TDsBase::TDS_SERVICE_DISCONNECTED,
         {4}},
        {"494 gives reason 5 and leaves the link open",
         true,
         TDsBase::TDS_SERVICE_RUNNING,
         [&]
         {
             // The peer's disconnect message ends the stub with reason 5, but nothing closes the
             // link.
             PeerSend({&kBye});
             Step(0.0f);
             EXPECT_EQ(0, m_kStats.iDisconnects);
             EXPECT_TRUE(m_kStats.bConnectedAtEnd);
         },
         TDsBase::TDS_SERVICE_DISCONNECTED,
         {5}},
        {"498 of another connection type: reason 3, no 499",
         true,
         TDsBase::TDS_SERVICE_CONNECTING,
         [&]
         {
             // The connection type 6 does not match the acceptor's 5, so the hand-shake is refused
             // and no setting is sent back.
             PeerSendChecking(kStubConnectionType + 1);
             Step(0.0f);
             EXPECT_TRUE(
                 HasReport("",
                           "Stub checking Fail!! Connect with different type !! Check the Connection Type "
                           "(Accept:5 ; Connect:6), Stub Type 40",
                           TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING));
             EXPECT_EQ(1, DisconnectLines("Type ID mismatch"));
             EXPECT_EQ(0, Count(PeerIDs(), ID_OF_TDsMsgStubConnectSetting));
         },
         TDsBase::TDS_SERVICE_DISCONNECTED,
         {}},
        {"another message during the hand-shake: reason 0 from state 2, no 493",
         false,
         TDsBase::TDS_SERVICE_CONNECTING_WAIT,
         [&]
         {
             m_pStub->SetReconnect(false);
             // In CONNECTING_WAIT only the setting is expected, so an application message ends the
             // hand-shake. No 493 notice follows, since the stub never reached CONNECTED.
             PeerSend({&kApp});
             Step(0.0f);
             EXPECT_EQ(1, DisconnectLines("Unknown"));
         },
         TDsBase::TDS_SERVICE_DISCONNECTED,
         {}},
        {"a disconnect from state 3 delivers one 493",
         false,
         TDsBase::TDS_SERVICE_CONNECTED,
         [&]
         {
             m_pStub->SetReconnect(false);
             m_pStub->Disconnect(0, 0.0f, true);
             // The second call finds the stub already disconnected and adds no second notice.
             m_pStub->Disconnect(0, 0.0f, true);
         },
         TDsBase::TDS_SERVICE_DISCONNECTED,
         {0}},
        {"link lost in state 4: reason 0, one 493",
         true,
         TDsBase::TDS_SERVICE_RUNNING,
         [&]
         {
             // The link drops under the stub. The two steps show that the notice is not repeated.
             m_pImpl->m_bConnected = false;
             Step(0.0f);
             Step(0.0f);
         },
         TDsBase::TDS_SERVICE_DISCONNECTED,
         {0}},
        {"messages behind a 498 wait for the running step",
         true,
         TDsBase::TDS_SERVICE_CONNECTING,
         [&]
         {
             TDsMsgStubConnectChecking kChecking;
             kChecking.m_iStubType = 77;
             kChecking.m_iConnectionType = kStubConnectionType;
             LinkIntMsg kFirst(1), kSecond(2);
             // The checking message and two application messages arrive in one batch, and the stub
             // keeps the application messages until it has connected.
             PeerSend({&kChecking, &kFirst, &kSecond});
             Step(0.0f);
             ASSERT_EQ(3u, m_handler.m_kArrivals.size());
             EXPECT_EQ(ID_OF_TDsMsgStubConnected, m_handler.m_kArrivals[0].iID);
             EXPECT_EQ(std::vector<int>({1, 2}), m_handler.Values(ID_OF_LinkIntMsg));
             EXPECT_EQ(std::vector<int>({ID_OF_TDsMsgStubConnectSetting}), PeerIDs());
             EXPECT_EQ(77, m_pStub->GetRemoteStubType());
         },
         TDsBase::TDS_SERVICE_CONNECTED,
         {}},
    };
    for (const StateRow& row : kRows)
    {
        SCOPED_TRACE(row.pcName);
        Fresh();
        Reach(row.bAccepting, row.iFrom);
        TestStdStub* pStub = m_pStub;
        row.event();
        // A stub that was destroyed cannot be asked for its state, so it counts as DISCONNECTED.
        EXPECT_EQ(row.iTo, IsGone(pStub) ? TDsBase::TDS_SERVICE_DISCONNECTED : pStub->StubState());
        EXPECT_EQ(row.kNotices, m_handler.Values(ID_OF_TDsMsgStubDisconnected)) << ReportText();
    }
}

TEST_F(StubTest, NoticesFromThePeerAreDroppedAndPingsConsumed)
{
    Reach(true, TDsBase::TDS_SERVICE_RUNNING);
    TDsMsgStubConnected kConnected;
    TDsMsgStubDisconnected kDisconnected;
    TDsMsgNetErrorMsg kError;
    kError.m_iErrorCode = -10;
    TDsMsgPingMsg kPing;
    LinkIntMsg kApp(9);
    // Only the application message reaches the handler. The three notices are logged by id, and
    // the ping is consumed without a report.
    PeerSend({&kConnected, &kDisconnected, &kError, &kPing, &kApp});
    Step(0.0f);
    ASSERT_EQ(1u, m_handler.m_kArrivals.size());
    EXPECT_EQ(ID_OF_LinkIntMsg, m_handler.m_kArrivals[0].iID);
    EXPECT_EQ(m_pStub, m_handler.m_kArrivals[0].pStub);
    for (int iID : {492, 493, 496})
        EXPECT_TRUE(HasReport("",
                              "stub - TestStdStub#7 received the local notice " + std::to_string(iID) +
                                  " from its peer, dropped",
                              TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING));
    EXPECT_EQ(TDsBase::TDS_SERVICE_RUNNING, m_pStub->StubState());
}

TEST_F(StubTest, ASettingWithoutInnerIdDisconnectsInsteadOfAsserting)
{
    Reach(false, TDsBase::TDS_SERVICE_CONNECTING_WAIT);
    m_pStub->SetReconnect(false);
    // The inner id (0, 0) is null. The report names stub #0 because the stub has no id yet.
    PeerSendSetting(TUtIntTypeIntID(0, 0));
    Step(0.0f);
    EXPECT_EQ(0, m_handler.Count(ID_OF_TDsMsgStubConnected));
    EXPECT_TRUE(HasReport("", "stub - TestStdStub#0: the peer's setting carries no inner id, disconnecting"));
    // With reconnect off, the disconnect destroys the stub.
    EXPECT_TRUE(IsGone(m_pStub));
}

TEST_F(StubTest, TheSettingsInnerIdIsRegisteredAndDroppedOnDisconnect)
{
    Reach(false, TDsBase::TDS_SERVICE_CONNECTED);
    EXPECT_EQ(TUtIntTypeIntID(1, 2), m_pStub->StubInnerID());
    EXPECT_EQ(m_pStub, m_pConnector->FindStubByInnerID(TUtIntTypeIntID(1, 2)));
    EXPECT_EQ(1, m_pConnector->GetHandshakenCount());
    // Disconnecting takes the inner id off the stub and removes it from the manager's lookup.
    m_pStub->Disconnect(0, 0.0f, true);
    // Reconnecting: back in the connecting set, without its inner id.
    EXPECT_TRUE(m_pConnector->IsConnecting(m_pStub));
    EXPECT_TRUE(m_pStub->StubInnerID().IsNull());
    EXPECT_EQ(nullptr, m_pConnector->FindStubByInnerID(TUtIntTypeIntID(1, 2)));
}

// ---------------------------------------------------------------- standard stub

TEST_F(StubTest, AHeaderNamingTheStubsOwnTypeIsClearedOthersTravel)
{
    Reach(true, TDsBase::TDS_SERVICE_RUNNING);
    LinkIntMsg kOwn(1), kOther(2);
    // The header naming the stub's own type reaches the peer as an empty address, while any other
    // type is kept.
    kOwn.SetVirAddress(TDsVirAddress(kStubType, 12));
    kOther.SetVirAddress(TDsVirAddress(kStubType + 1, 12));
    ASSERT_TRUE(m_pStub->SendMsg(&kOwn, true));
    ASSERT_TRUE(m_pStub->SendMsg(&kOther, true));
    Step(0.0f);
    ASSERT_TRUE(m_pPeer->RecvNextMsgHeader());
    EXPECT_EQ(TDsVirAddress(), m_pPeer->GetRecvVirAddress());
    m_pPeer->FinishRecvMsg();
    ASSERT_TRUE(m_pPeer->RecvNextMsgHeader());
    EXPECT_EQ(TDsVirAddress(kStubType + 1, 12), m_pPeer->GetRecvVirAddress());
    m_pPeer->FinishRecvMsg();
}

TEST_F(StubTest, WithoutAnAssignedPortNothingConnectsAndNoTimeOutRuns)
{
    // With no assigned port, Connect is never attempted, and 3000 s pass without the 1200 s
    // hand-shake time-out.
    StartConnector(true, TDsAddress::UNASSIGNED_PORT);
    for (int i = 0; i < 3; ++i)
        Step(1000.0f);
    EXPECT_EQ(0, m_kStats.iConnectCalls);
    EXPECT_EQ(TDsBase::TDS_SERVICE_CONNECTING, m_pStub->StubState());
    EXPECT_EQ(0, DisconnectLines("Connecting Timeout"));
}

TEST_F(StubTest, FlushIntervalZeroFlushesEveryStepOthersWait)
{
    Reach(true, TDsBase::TDS_SERVICE_RUNNING);
    LinkIntMsg kApp(1);
    // The default flush interval of zero sends each message as one packet on the very next Run,
    // however small the elapsed time.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(m_pStub->SendMsg(&kApp, false));
        Manager()->Run(0, 0.01f);
        EXPECT_EQ(1u, m_pImpl->m_sent.size()) << i;
        m_pImpl->m_sent.clear();
    }
    // The second argument passes the interval on to the stubs, so the stub under test reports 0.5
    // as well.
    m_pAcceptor->SetFlushInterval(0.5f, true);
    EXPECT_EQ(0.5f, m_pStub->GetFlushInterval());
    m_pStub->SendMsg(&kApp, false);
    // 0.3 s is below 0.5, so the packet waits; a second 0.3 s makes 0.6, and it goes out.
    Manager()->Run(0, 0.3f);
    EXPECT_TRUE(m_pImpl->m_sent.empty());
    Manager()->Run(0, 0.3f);
    EXPECT_EQ(1u, m_pImpl->m_sent.size());
}

TEST_F(StubTest, OneNetworkErrorNoticePerChangeOfTheCode)
{
    Reach(true, TDsBase::TDS_SERVICE_RUNNING);
    // Each of the five receives takes the next code in turn. A code equal to the previous one
    // gives no new notice, while 0 clears it, so the notices come out as -10, -10 and -11.
    m_pImpl->m_kErrors = {-10, -10, 0, -10, -11};
    LinkIntMsg k1(1), k2(2), k3(3), k4(4), k5(5);
    for (LinkIntMsg* p : {&k1, &k2, &k3, &k4, &k5})
        PeerSend({p});
    Step(0.0f); // 1, then the first -10 ends the step
    Step(0.0f); // 2 (-10 again), 3 (0), 4 (-10 anew)
    Step(0.0f); // 5 (-11)
    EXPECT_EQ(std::vector<int>({-10, -10, -11}), m_handler.Values(ID_OF_TDsMsgNetErrorMsg));
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 5}), m_handler.Values(ID_OF_LinkIntMsg));
    EXPECT_EQ(0, TNwGetLastError());
}

TEST_F(StubTest, InnerIdsAreTheRemoteAddressAsUnsignedBits)
{
    StartAcceptor(2);
    TDsStdStub* pFirst = static_cast<TDsStdStub*>(m_pAcceptor->FindStubByLocalID(1));
    TDsStdStub* pSecond = static_cast<TDsStdStub*>(m_pAcceptor->FindStubByLocalID(2));
    ASSERT_TRUE(pFirst && pSecond);
    // The first stub's peer address is set to port 8080, and AssignLink is called again with its
    // own link so that the address is read anew.
    RigImpl(pFirst)->m_Peer = TDsAddress("127.0.0.1", 8080, TDsAddress::UNASSIGNED_PORT);
    pFirst->AssignLink(pFirst->GetLink());
    EXPECT_EQ(TUtIntTypeIntID(0x7F000001, int32_t(0x1F90FFFF)), pFirst->_MakeInnerID(3));
    // Accepted from peer port 40000.
    EXPECT_EQ(TUtIntTypeIntID(0x7F000001, int32_t(0x9C40FFFFu)), pSecond->_MakeInnerID(3));
}

// ---------------------------------------------------------------- managers

TEST_F(StubTest, LocalIdsRotateWrapAndRestartAtOne)
{
    StartConnector();
    TestConnector& m = *m_pConnector;
    // The connected stub took the first local id, 1.
    EXPECT_EQ(1, m_pStub->GetLocalID());
    std::vector<std::unique_ptr<TestStdStub>> kStubs;
    auto add = [&]
    {
        kStubs.emplace_back(new TestStdStub(kStubType));
        return m.AddStub(kStubs.back().get()) ? kStubs.back()->GetLocalID() : 0;
    };
    EXPECT_EQ(2, add());
    EXPECT_EQ(3, add());
    // Destroying a stub frees its local id 2, yet the next stub still gets 4, because ids keep
    // moving on rather than filling gaps.
    kStubs[0].reset(); // local id 2 goes
    EXPECT_EQ(4, add());
    // The vector also holds the freed slot, so TDS_MAX_STUB_LOCAL_ID - 2 living stubs plus the
    // connector's own stub make the count checked below.
    while (int(kStubs.size()) < TDS_MAX_STUB_LOCAL_ID - 1)
        add();
    EXPECT_EQ(TDS_MAX_STUB_LOCAL_ID - 1, m.GetLocalCount());
    // Past the highest id, the search wraps round to 2, the only id that is free.
    EXPECT_EQ(2, add()); // wrapped
    EXPECT_EQ(0, add()); // all 65535 taken: refused
    EXPECT_TRUE(HasReport("TDsStubManager::AddStub() warning !",
                          "All 65535 local ids are in use, stub - TestStdStub not registered"));
    // Once all added stubs are destroyed and the connector's stub is disconnected with reconnect
    // off and removed by a step, the manager is empty, and numbering starts again at 1.
    kStubs.clear();
    Step(0.0f);
    m_pStub->SetReconnect(false);
    m_pStub->Disconnect(0, 0.0f, true);
    Step(0.0f);
    EXPECT_EQ(0, m.GetLocalCount());
    EXPECT_EQ(1, add());
}

TEST_F(StubTest, AStandardStubKnowsItsStandardManagerWhileItIsAdded)
{
    StartConnector();
    EXPECT_EQ(m_pConnector.get(), m_pStub->GetStdStubManager());
    auto pStub = std::make_unique<TestStdStub>(kStubType);
    EXPECT_EQ(nullptr, pStub->GetStdStubManager());
    ASSERT_TRUE(m_pConnector->AddStub(pStub.get()));
    EXPECT_EQ(m_pConnector.get(), pStub->GetStdStubManager());
    // Removing a stub clears both its standard manager and its general manager.
    m_pConnector->RemoveStub(pStub.get());
    EXPECT_EQ(nullptr, pStub->GetStdStubManager());
    EXPECT_EQ(nullptr, pStub->GetStubManager());
}

TEST_F(StubTest, AFullAcceptorClosesTheNewLink)
{
    StartAcceptor(0);
    std::vector<std::unique_ptr<TestStdStub>> kStubs;
    // Every local id is taken, so the acceptor has no id for a new peer.
    for (int i = 0; i < TDS_MAX_STUB_LOCAL_ID; ++i)
    {
        kStubs.emplace_back(new TestStdStub(kStubType));
        ASSERT_TRUE(m_pAcceptor->AddStub(kStubs.back().get()));
    }
    const int iLinks = m_layer.GetLinkCount();
    m_pListenImpl->m_iWaiting = 1;
    // The waiting peer is still taken off the listen queue, but its link is closed again, which
    // leaves the layer's link count unchanged.
    m_pAcceptor->Run(0, 0.0f);
    EXPECT_EQ(0, m_pListenImpl->m_iWaiting);
    EXPECT_EQ(iLinks, m_layer.GetLinkCount());
    EXPECT_EQ(0, m_pAcceptor->GetConnectingCount());
    EXPECT_TRUE(HasReport("TDsStdStubManager::CreateStub() warning !",
                          "no stub could be registered for a new link, link closed"));
    kStubs.clear();
}

TEST_F(StubTest, FivePeersInOneFrameAreAcceptedThreeThenTwo)
{
    StartAcceptor(5);
    // A single Run accepts at most three of the five peers and reports once that it is skipping.
    // The remaining two are accepted on the next frame without a second report.
    EXPECT_EQ(3, m_pAcceptor->GetConnectingCount());
    EXPECT_EQ(1, CountReports("TDsAcceptorStdStubManager::_AcceptStubs",
                              "Accept more than listen queue size, skip until next frame"));
    m_pAcceptor->Run(0, 0.0f);
    EXPECT_EQ(5, m_pAcceptor->GetConnectingCount());
    EXPECT_EQ(1, CountReports("TDsAcceptorStdStubManager::_AcceptStubs",
                              "Accept more than listen queue size, skip until next frame"));
}

TEST_F(StubTest, ASecondPeerWithARunningStubIdIsDisconnectedAndDeleted)
{
    StartAcceptor(2);
    TDsStdStub* pStubs[2];
    for (int i = 0; i < 2; ++i)
    {
        // Each stub gets its own checking message: m_pImpl is switched first, so PeerSend delivers
        // into that stub's link.
        pStubs[i] = static_cast<TDsStdStub*>(m_pAcceptor->FindStubByLocalID(i + 1));
        m_pImpl = RigImpl(pStubs[i]);
        PeerSendChecking(kStubConnectionType);
    }
    m_pAcceptor->Run(0, 0.0f);
    ASSERT_EQ(2, m_pAcceptor->GetHandshakenCount());
    m_handler.m_kArrivals.clear();
    for (TDsStdStub* p : pStubs)
    {
        p->SetStubID(7);
        // The second stub set running with id 7 is refused, because the first one already holds
        // that id.
        p->SetState(TDsBase::TDS_SERVICE_RUNNING);
    }
    EXPECT_TRUE(HasReport("TDsAcceptorStdStubManager::_InsertRunningStub()",
                          "A stub - TestStdStub#7 with the same id has already connected"));
    EXPECT_TRUE(HasReport("", "Insert running stub - TestStdStub#7 fail, delete stub"));
    // The notice with reason 0 goes only to the refused stub. It is marked dead, and it is deleted
    // on the next Run.
    EXPECT_EQ(std::vector<int>({0}), m_handler.Values(ID_OF_TDsMsgStubDisconnected));
    EXPECT_EQ(pStubs[1], m_handler.m_kArrivals[0].pStub);
    EXPECT_TRUE(m_pAcceptor->IsDead(pStubs[1]));
    m_pAcceptor->Run(0, 0.0f);
    EXPECT_TRUE(IsGone(pStubs[1]));
    EXPECT_EQ(pStubs[0], m_pAcceptor->FindStub(7));
    EXPECT_EQ(TDsBase::TDS_SERVICE_RUNNING, pStubs[0]->StubState());
    EXPECT_EQ(1, m_pAcceptor->GetStubCount());
}

TEST_F(StubTest, AReconnectingStubIsBackInTheConnectingSetAndTheAppHearsOf493)
{
    Reach(false, TDsBase::TDS_SERVICE_RUNNING);
    // The link drops and cannot come back, so the stub stays in CONNECTING after its 493 notice.
    m_pImpl->m_bConnected = false;
    m_pImpl->m_bConnectSucceeds = false;
    m_pConnector->Run(0, 0.0f);
    EXPECT_EQ(std::vector<int>({0}), m_handler.Values(ID_OF_TDsMsgStubDisconnected));
    EXPECT_TRUE(m_pConnector->IsConnecting(m_pStub));
    EXPECT_EQ(TDsBase::TDS_SERVICE_CONNECTING, m_pStub->StubState());
    EXPECT_EQ(0, m_pConnector->GetRunningCount());
    // It still has its id and is found by it while reconnecting.
    EXPECT_EQ(m_pStub, m_pConnector->FindStub(7));
}

TEST_F(StubTest, ConnectingTwiceToOneAddressReusesTheStub)
{
    Reach(false, TDsBase::TDS_SERVICE_RUNNING);
    const TDsAddress kAddr("127.0.0.1", 8080, TDsAddress::UNASSIGNED_PORT);
    // REUSE hands back the running stub for the same address and leaves it untouched.
    EXPECT_EQ(m_pStub, m_pConnector->Connect(kAddr, TDsConnectOptions(), TDsStubChoice::REUSE));
    EXPECT_EQ(TDsBase::TDS_SERVICE_RUNNING, m_pStub->StubState());
    EXPECT_EQ(m_pStub, m_pConnector->Connect(kAddr, NoReconnect(), TDsStubChoice::REUSE_DISCONNECTED));
    EXPECT_EQ(TDsBase::TDS_SERVICE_CONNECTING, m_pStub->StubState()); // disconnected first, reconnecting
    EXPECT_EQ(std::vector<int>({0}), m_handler.Values(ID_OF_TDsMsgStubDisconnected));
    // NEW always creates a second stub, which takes a second local id.
    TDsStdStub* pOther = m_pConnector->Connect(kAddr, TDsConnectOptions(), TDsStubChoice::NEW);
    EXPECT_NE(m_pStub, pOther);
    EXPECT_EQ(2, m_pConnector->GetLocalCount());
}

TEST_F(StubTest, ListenOnItsOwnAddressKeepsTheStubs)
{
    StartAcceptor(2);
    const TDsAddress kAddr("127.0.0.1", 9000, TDsAddress::UNASSIGNED_PORT);
    // Listening again on the same address keeps the two stubs still connecting.
    EXPECT_TRUE(m_pAcceptor->Listen(kAddr, false));
    EXPECT_EQ(2, m_pAcceptor->GetConnectingCount());
    m_pAcceptor->m_pNextImpl = new RigLinkImpl();
    // A new address drops the connecting stubs, and the next Run frees their local ids.
    EXPECT_TRUE(m_pAcceptor->Listen(TDsAddress("127.0.0.1", 9001, TDsAddress::UNASSIGNED_PORT), false));
    EXPECT_EQ(0, m_pAcceptor->GetConnectingCount());
    m_pAcceptor->Run(0, 0.0f);
    EXPECT_EQ(0, m_pAcceptor->GetLocalCount());
}

TEST_F(StubTest, DestroyingAManagerDisconnectsAndDeletesEveryStub)
{
    StartAcceptor(3);
    // Only the second accepted stub completes its hand-shake, so it is the only one connected when
    // the acceptor is destroyed.
    m_pImpl = RigImpl(static_cast<TDsStdStub*>(m_pAcceptor->FindStubByLocalID(2)));
    PeerSendChecking(kStubConnectionType);
    m_pAcceptor->Run(0, 0.0f);
    TestStdStub* pIdle = new TestStdStub(kStubType); // registered, never connected
    ASSERT_TRUE(m_pAcceptor->AddStub(pIdle));
    const int iLiving = TestStdStub::Living();
    m_handler.m_kArrivals.clear();
    const int iLinks = m_layer.GetLinkCount();
    m_pAcceptor.reset();
    // The three accepted stubs and the idle one make four stubs deleted. Only the connected stub
    // yields a 493 notice.
    EXPECT_EQ(iLiving - 4, TestStdStub::Living());
    EXPECT_EQ(std::vector<int>({0}), m_handler.Values(ID_OF_TDsMsgStubDisconnected));
    EXPECT_EQ(iLinks - 4, m_layer.GetLinkCount()); // three stubs' links and the listen link
}

TEST_F(StubTest, TheThousandAndFirstVirtualStubIsRefused)
{
    class FakeVirStub : public NoTransport<TDsVirStub>
    {
    public:
        bool SendMsg(TDsMsg*, bool) override { return false; }
        const char* GetStubName() const override { return "FakeVirStub"; }
        int GetStubType() const override { return 50; }
        bool IsLinkConnected() override { return false; }
    };
    Reach(true, TDsBase::TDS_SERVICE_RUNNING);
    std::vector<std::unique_ptr<FakeVirStub>> kVir;
    // All TDS_MAX_VIR_STUB_REG_ID registration ids are handed out in order, so the last virtual
    // stub holds the highest one.
    for (int i = 0; i < TDS_MAX_VIR_STUB_REG_ID; ++i)
    {
        kVir.emplace_back(new FakeVirStub());
        ASSERT_TRUE(m_pStub->AddVirStub(kVir.back().get()));
    }
    EXPECT_EQ(TDS_MAX_VIR_STUB_REG_ID, kVir.back()->GetCarrierRegID());
    FakeVirStub kExtra;
    EXPECT_FALSE(m_pStub->AddVirStub(&kExtra));
    EXPECT_EQ(nullptr, kExtra.GetCarrier());
    EXPECT_EQ(kVir.front().get(), m_pStub->FindVirStub(1));
    // A freed id is handed out again; a destroyed virtual stub leaves its carrier.
    kVir[4].reset();
    EXPECT_TRUE(m_pStub->AddVirStub(&kExtra));
    EXPECT_EQ(5, kExtra.GetCarrierRegID());
    m_pStub->RemoveVirStub(&kExtra);
    EXPECT_EQ(TDS_MAX_VIR_STUB_REG_ID - 1, m_pStub->GetVirStubCount());
}

// ---------------------------------------------------------------- forwarding

namespace
{
// A router system that leads every address to one stub.
class FakeRouter : public TDsSystem, public TDsRouterInterface
{
public:
    TUtString GetName() const override { return "RouterSystem"; }
    int GetSystemID() const override { return TDS_ROUTER_SYSTEM_ID; }
    bool RegisterFactoryEntries() override { return true; }
    TDsStub* GetRouteStub(const TDsVirAddress& kAddress) override
    {
        m_kAsked.push_back(kAddress);
        return m_pTarget;
    }
    void OnStubIDSet(TDsStub* pStub) override { m_kIDSet.push_back(pStub); }
    bool IsRelayMode() const override { return m_bRelay; }
    void OnStubDestroyed(TDsStub* pStub) override { m_kDestroyed.push_back(pStub); }

    TDsStub* m_pTarget = nullptr;
    bool m_bRelay = true;
    std::vector<TDsVirAddress> m_kAsked;
    std::vector<TDsStub*> m_kIDSet;
    std::vector<TDsStub*> m_kDestroyed;
};
} // namespace

TEST_F(StubTest, ARelayCopiesAMessageForAnotherStubIntoTheTargetsLink)
{
    TDsApp app;
    FakeRouter router;
    app.RegisterSystem(&router);
    StartAcceptor(2);
    app.RegisterStubManager(m_pAcceptor.get());
    TDsStdStub* pSource = static_cast<TDsStdStub*>(m_pAcceptor->FindStubByLocalID(1));
    TDsStdStub* pTarget = static_cast<TDsStdStub*>(m_pAcceptor->FindStubByLocalID(2));
    RigLinkImpl* pSourceImpl = RigImpl(pSource);
    RigLinkImpl* pTargetImpl = RigImpl(pTarget);
    // Both stubs complete the hand-shake and are set running with ids 1 and 2, which the router
    // hears of in that order.
    int iID = 1;
    for (TDsStdStub* p : {pSource, pTarget})
    {
        m_pImpl = RigImpl(p);
        PeerSendChecking(kStubConnectionType);
        m_pAcceptor->Run(0, 0.0f);
        p->SetStubID(iID++);
        p->SetState(TDsBase::TDS_SERVICE_RUNNING);
    }
    EXPECT_EQ(std::vector<TDsStub*>({pSource, pTarget}), router.m_kIDSet);
    pSourceImpl->m_sent.clear();
    pTargetImpl->m_sent.clear();
    router.m_pTarget = pTarget;

    // One message a packet; the peer's packets are kept to compare.
    auto send = [&](int iValue, const TDsVirAddress& kAddr)
    {
        LinkIntMsg kMsg(iValue);
        kMsg.SetVirAddress(kAddr);
        EXPECT_TRUE(m_pPeer->SendMsg(&kMsg, true));
        m_pPeer->Flush();
        // The payload is copied before the packet is delivered, so it can be compared with what
        // the target's link sends.
        std::vector<uint8_t> kPayload = m_pPeerImpl->m_sent.back().Payload();
        m_pPeerImpl->DeliverTo(*pSourceImpl);
        m_pAcceptor->Run(0, 0.0f);
        return kPayload;
    };
    // The address names another stub type, so the router is asked, and the packet is copied into
    // the target's link unchanged.
    const std::vector<uint8_t> kOther = send(78, TDsVirAddress(kStubType + 1, 9));
    ASSERT_EQ(1u, pTargetImpl->m_sent.size());
    EXPECT_EQ(kOther, pTargetImpl->m_sent[0].Payload()); // bit for bit, header kept
    // The address names the stubs' own type, with stub 2, and is still routed to the target.
    send(77, TDsVirAddress(kStubType, 2));
    ASSERT_EQ(2u, pTargetImpl->m_sent.size());
    pTargetImpl->m_sent.erase(pTargetImpl->m_sent.begin());
    pTargetImpl->DeliverTo(*m_pPeerImpl);
    ASSERT_TRUE(m_pPeer->RecvNextMsgHeader());
    EXPECT_EQ(TDsVirAddress(), m_pPeer->GetRecvVirAddress()); // names the target's type: cleared
    bool bError = false;
    std::unique_ptr<TDsMsg> pGot(m_pPeer->RecvMsg(&m_factory, true, bError));
    ASSERT_TRUE(pGot);
    EXPECT_EQ(77, static_cast<LinkIntMsg*>(pGot.get())->m_iValue);
    EXPECT_EQ(2u, router.m_kAsked.size());
    // Neither routed message reaches the local handler.
    EXPECT_TRUE(m_handler.Values(ID_OF_LinkIntMsg).empty());

    // Outside relay mode nothing is passed on.
    router.m_bRelay = false;
    // Outside relay mode the router is not asked at all, and the message is dropped with a
    // warning.
    send(79, TDsVirAddress(kStubType + 1, 9));
    EXPECT_TRUE(pTargetImpl->m_sent.empty());
    EXPECT_EQ(2u, router.m_kAsked.size());
    EXPECT_TRUE(
        HasReport("",
                  "stub - TestStdStub#1 receive a message for stub 41.9.0.0 but this application relays "
                  "nothing, dropped",
                  TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING))
        << ReportText();
    // No route: logged.
    router.m_bRelay = true;
    router.m_pTarget = nullptr;
    // With no route stub the router is asked, but nothing is sent, and only the failure is logged.
    send(80, TDsVirAddress(kStubType + 1, 9));
    EXPECT_TRUE(HasReport("", "Route message fail\n"));
    // No router system.
    app.UnregisterSystem(&router);
    send(81, TDsVirAddress(kStubType + 1, 9));
    EXPECT_TRUE(
        HasReport("", "stub - TestStdStub#1 receive a route message but there's no router system to route !",
                  TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING));
    EXPECT_TRUE(pTargetImpl->m_sent.empty());
    // The router is registered again, so it hears of both stubs being destroyed when the acceptor
    // goes.
    app.RegisterSystem(&router);
    m_pAcceptor.reset();
    // The router hears of every stub that goes.
    EXPECT_EQ(2u, router.m_kDestroyed.size());
    app.UnregisterSystem(&router);
}

TEST_F(StubTest, ProgrammingErrorsAssert)
{
    ExpectAssertions({
        {[]
         {
             TestStdStub stub(kStubType);
             stub.SetStubInnerID(TUtIntTypeIntID(1, 1));
             stub.SetStubID(3);
             // Setting the same id again is allowed; only a different id, 4, asserts.
             stub.SetStubID(3);
             stub.SetStubID(4);
         },
         "exp: \"_m_iStubID == 0 \\|\\| _m_iStubID == iID\""},
        {[]
         {
             TestStdStub stub(kStubType);
             // Setting a stub running while its id is 0 asserts.
             stub.SetState(TDsBase::TDS_SERVICE_RUNNING);
         },
         "exp: \"_m_iStubID \\|\\| iState != TDsBase::TDS_SERVICE_RUNNING\""},
        {[]
         {
             TestStdStub* pStub = new TestStdStub(kStubType);
             // Deleting a stub asserts unless it is DISCONNECTED, so a stub left CONNECTED must
             // not be destroyed.
             pStub->SetState(TDsBase::TDS_SERVICE_CONNECTED);
             delete pStub;
         },
         "exp: \"StubState\\(\\) == TDsBase::TDS_SERVICE_DISCONNECTED\""},
    });
}
