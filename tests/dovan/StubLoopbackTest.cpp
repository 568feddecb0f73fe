// Two applications in this process, one connecting and one accepting, over
// real sockets on 127.0.0.1 (TCP and the twin socket): the stub hand-shake,
// the connection notices, and application messages both ways once the stubs
// run under their ids.
#include "Distributed/TDsApp.h"
#include "Distributed/TDsSystem.h"
#include "Network/TNwTwinSocket.h"
#include "Utility/TUtTimer.h"

#include "ChannelTestSupport.h"
#include "StubTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Both managers are built with this stub type, and the hand-shake test expects the connecting stub
// to report it as its remote stub type.
const int kType = 40;
// Both sides set the same connection type, because the state table shows an acceptor refusing a
// checking message whose connection type differs.
const int kConnectionType = 223;

// Gives every stub that completes its hand-shake a stub id and runs it.
class PeerApp : public TDsApp
{
public:
    // Every stub this application runs gets the one id given here, so the connecting side's stub
    // is found under 100 and the accepting side's under 200.
    explicit PeerApp(int iStubID) : m_iStubID(iStubID)
    {
        // The merged factory lets the application build the test messages it receives, and the
        // registered recording system collects them as arrivals.
        MergeMsgFactory(&m_kFactory);
        RegisterSystem(&m_kSystem);
    }
    // The system is a member, so it is unregistered here before the member goes with this object.
    ~PeerApp() override { UnregisterSystem(&m_kSystem); }
    // The id is set before the state on purpose, because a stub asserts when it is set running
    // without a stub id. The base class is called last, once the stub is running under that id.
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        m_kConnected.push_back(pStub);
        pStub->SetStubID(m_iStubID);
        pStub->SetState(TDsBase::TDS_SERVICE_RUNNING);
        TDsApp::OnConnected(pMsg, pStub);
    }
    void OnDisconnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        m_kDisconnected.push_back(pStub);
        // Records how many messages had been handled when the notice came, so a test can check
        // that data arriving with a close was handled first.
        m_kGotAtDisconnect.push_back(m_kSystem.m_kGot.size());
        TDsApp::OnDisconnected(pMsg, pStub);
    }

    int m_iStubID;
    StubTestMsgFactory m_kFactory;
    RecordingSystem m_kSystem;
    std::vector<TDsStub*> m_kConnected;
    std::vector<TDsStub*> m_kDisconnected;
    std::vector<size_t> m_kGotAtDisconnect; // messages handled when each went
};

// Each test runs once per link protocol, TCP or twin, as chosen in the instantiation at the end of
// the file.
class StubLoopbackTest : public NetTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        CalibrateOn(m_clock);
        m_pConnectingApp = std::make_unique<PeerApp>(100);
        m_pAcceptingApp = std::make_unique<PeerApp>(200);
        // Sets the shared transport layer's run interval to zero.
        TDsTransportLayer::Instance()->SetRunInterval(0.0f);
    }
    // The managers are reset first and three rounds follow, so both applications still run while
    // the closing links play out. The applications, with which the managers were registered, go
    // last.
    void TearDown() override
    {
        m_pConnector.reset();
        m_pAcceptor.reset();
        for (int i = 0; i < 3; ++i)
            Round();
        m_pConnectingApp.reset();
        m_pAcceptingApp.reset();
        NetTest::TearDown();
    }

    bool IsTwin() const { return GetParam() == TDSLINKPROTOCOL_TWIN; }
    TDsAddress Address(int iPort) const
    {
        // A twin address carries a second port of 0 and a TCP address carries UNASSIGNED_PORT
        // there. The hand-shake test later checks that the connected twin link had its connect
        // address assigned.
        return TDsAddress("127.0.0.1", iPort, IsTwin() ? 0 : TDsAddress::UNASSIGNED_PORT);
    }

    // One frame of both applications (the connect retries wait on the clock).
    void Round()
    {
        // The clock moves by the same 0.11 s the frame reports as elapsed, so code timed by either
        // sees the same time.
        Advance(0.11);
        // Both applications run under one shared frame count, which rises once per round.
        m_pConnectingApp->RunSystems(++m_iCount, 0.11f);
        m_pAcceptingApp->RunSystems(m_iCount, 0.11f);
        // The connector's twin links are created in m_clientDomain, so that domain is polled here
        // as well.
        TNwTwinSocket::PollAll(&m_clientDomain);
    }
    bool RoundsUntil(const std::function<bool()>& done)
    {
        // Until repeats Round until done holds; a false return fails the ASSERT around the call.
        return Until(done, [this] { Round(); });
    }

    void Start()
    {
        // No message factory is passed; the protocol is the test parameter.
        m_pAcceptor = std::make_unique<TestAcceptor>(kType, nullptr, GetParam());
        m_pAcceptor->SetConnectionType(kConnectionType);
        m_pAcceptingApp->RegisterStubManager(m_pAcceptor.get());
        // Listening on port 0 leaves the choice of port to the system, and the port actually bound
        // is then read back for the connector.
        ASSERT_TRUE(m_pAcceptor->Listen(Address(0), false));
        const int iPort = m_pAcceptor->GetListenLink()->GetLocalAddress().GetPort();
        ASSERT_GT(iPort, 0);

        m_pConnector = std::make_unique<TestConnector>(kType, nullptr, GetParam());
        m_pConnector->SetConnectionType(kConnectionType);
        // A twin connector of its own domain plays a second process.
        if (IsTwin())
            m_pConnector->MakeLink = [this]
            {
                TDsTransportLayerLink* pLink =
                    TDsTransportLayer::Instance()->CreateLink(TDSLINKPROTOCOL_TWIN);
                pLink->SetImpl(new TDsTransportLayerLinkTwinImpl(nullptr, &m_clientDomain));
                return pLink;
            };
        m_pConnectingApp->RegisterStubManager(m_pConnector.get());
        // Connect returns the stub at once, and the hand-shake completes over later rounds.
        m_pStub = m_pConnector->Connect(Address(iPort), TDsConnectOptions(), TDsStubChoice::REUSE);
        ASSERT_TRUE(m_pStub);
    }

    TNwTwinDomain m_clientDomain; // goes after the links that use it
    std::unique_ptr<PeerApp> m_pConnectingApp;
    std::unique_ptr<PeerApp> m_pAcceptingApp;
    std::unique_ptr<TestConnector> m_pConnector;
    std::unique_ptr<TestAcceptor> m_pAcceptor;
    TDsStdStub* m_pStub = nullptr;
    int m_iCount = 0;
};
} // namespace

TEST_P(StubLoopbackTest, HandShakeThenMessagesBothWaysWithTheArrivingStub)
{
    Start();
    // Both stubs count as running only after PeerApp::OnConnected has given them ids on each side.
    ASSERT_TRUE(RoundsUntil(
        [this] { return m_pConnector->GetRunningCount() == 1 && m_pAcceptor->GetRunningCount() == 1; }));
    TDsStub* pAccepted = m_pAcceptor->FindStub(200);
    ASSERT_TRUE(pAccepted);
    EXPECT_EQ(m_pStub, m_pConnector->FindStub(100));
    EXPECT_EQ(std::vector<TDsStub*>({m_pStub}), m_pConnectingApp->m_kConnected);
    EXPECT_EQ(std::vector<TDsStub*>({pAccepted}), m_pAcceptingApp->m_kConnected);
    EXPECT_EQ(kType, m_pStub->GetRemoteStubType());
    // The connector carries the inner id the acceptor made of its address.
    EXPECT_EQ(pAccepted->StubInnerID(), m_pStub->StubInnerID());
    EXPECT_EQ(int32_t(0x7F000001), m_pStub->StubInnerID().m_iType);
    // The connected twin stub kept the second port it connected to.
    EXPECT_TRUE(m_pStub->GetLink()->IsConnectAddrAssigned());

    for (int i = 0; i < 3; ++i)
    {
        LinkIntMsg kOut(10 + i), kBack(20 + i);
        EXPECT_TRUE(m_pStub->SendMsg(&kOut, true));
        // The replies alternate the second SendMsg argument between true and false, and all three
        // must still arrive.
        EXPECT_TRUE(pAccepted->SendMsg(&kBack, i % 2 == 0));
    }
    ASSERT_TRUE(RoundsUntil(
        [this] {
            return m_pAcceptingApp->m_kSystem.m_kGot.size() == 3 &&
                   m_pConnectingApp->m_kSystem.m_kGot.size() == 3;
        }));
    std::vector<int> kReceived;
    for (const Arrival& a : m_pAcceptingApp->m_kSystem.m_kGot)
    {
        EXPECT_EQ(pAccepted, a.pStub);
        kReceived.push_back(a.iValue);
    }
    EXPECT_EQ(std::vector<int>({10, 11, 12}), kReceived);
    for (const Arrival& a : m_pConnectingApp->m_kSystem.m_kGot)
        EXPECT_EQ(m_pStub, a.pStub);

    // The acceptor's side goes: both applications hear of it once.
    pAccepted->Disconnect(0, 0.0f, true);
    ASSERT_TRUE(RoundsUntil([this] { return !m_pConnectingApp->m_kDisconnected.empty(); }));
    EXPECT_EQ(1u, m_pAcceptingApp->m_kDisconnected.size());
    EXPECT_EQ(std::vector<TDsStub*>({m_pStub}), m_pConnectingApp->m_kDisconnected);
    EXPECT_EQ(1u, m_pConnectingApp->m_kConnected.size());
    EXPECT_TRUE(m_pConnector->IsConnecting(m_pStub)); // reconnecting
}

TEST_P(StubLoopbackTest, MessagesSentJustBeforeAPeersCloseAreHandledBeforeItsDisconnect)
{
    Start();
    ASSERT_TRUE(RoundsUntil(
        [this] { return m_pConnector->GetRunningCount() == 1 && m_pAcceptor->GetRunningCount() == 1; }));
    TDsStdStub* pAccepted = static_cast<TDsStdStub*>(m_pAcceptor->FindStub(200));
    ASSERT_TRUE(pAccepted);
    // Written out, then the link closes at once: the bytes and the close
    // reach the other side together.
    const int kMessages = 30;
    // Thirty messages fill more than one small write, so the test covers bytes that are still in
    // flight when the close arrives.
    for (int i = 0; i < kMessages; ++i)
    {
        LinkIntMsg kLast(300 + i);
        ASSERT_TRUE(pAccepted->SendMsg(&kLast, true));
    }
    // Once flushed and with no packets left queued, every message is handed to the socket before
    // Disconnect closes the link.
    ASSERT_TRUE(pAccepted->FlushLink());
    ASSERT_EQ(0, pAccepted->GetLink()->GetQueuedSendPackets());
    pAccepted->Disconnect(0, 0.0f, true);

    ASSERT_TRUE(RoundsUntil([this] { return !m_pConnectingApp->m_kDisconnected.empty(); }));
    std::vector<int> kValues;
    for (const Arrival& a : m_pConnectingApp->m_kSystem.m_kGot)
        kValues.push_back(a.iValue);
    std::vector<int> kExpected;
    for (int i = 0; i < kMessages; ++i)
        kExpected.push_back(300 + i);
    EXPECT_EQ(kExpected, kValues);
    // Exactly one disconnect notice arrived, and at that moment all thirty messages had already
    // been handled.
    EXPECT_EQ(std::vector<size_t>{size_t(kMessages)}, m_pConnectingApp->m_kGotAtDisconnect);
}

// The name generator gives the two instances readable suffixes, Tcp and Twin, in place of the raw
// protocol numbers.
INSTANTIATE_TEST_SUITE_P(Protocols, StubLoopbackTest,
                         ::testing::Values(TDSLINKPROTOCOL_TCP, TDSLINKPROTOCOL_TWIN),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == TDSLINKPROTOCOL_TWIN ? std::string("Twin")
                                                                       : std::string("Tcp");
                         });
