// Middleware applications over real sockets on 127.0.0.1: a server end with
// the server-manager connection in accept mode (client stubs, 237) and
// client ends in connect mode (server-manager stubs, 229), class 223 on both
// sides. Time is a hand-driven clock; a round advances it by 50 ms.
#include "App/VSvApp.h"
#include "Connections/VSvConnections.h"

#include "Distributed/TDsBase.h"
#include "Messages/VSvSystemMsg.h"
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TNwNetwork.h"
#include "Stubs/VSvStub.h"
#include "Utility/TUtConfig.h"
#include "platform/Clock.h"
#include "platform/KeyFile.h"

#include "MwAppSupport.h"
#include "MwTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
class AppLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
        TNwNetwork::Initialize();
        CalibrateOnce();
        TDsTransportLayer::Instance()->SetRunInterval(0.0f);
        m_pServer = std::make_unique<MwTestApp>("Server");
        m_pServerCon = std::make_unique<VSvServerManagerFromClientConnection>();
        ASSERT_TRUE(m_pServerCon->Init(TDS_CON_ACCEPT, m_pServer.get()));
        TUtConfiguration kConfig(true);
        kConfig.SetValue("CLIENTACCEPTADDRESS", "127.0.0.1");
        kConfig.SetValue("CLIENTACCEPTPORT", "0");
        ASSERT_TRUE(m_pServerCon->RetrieveConnecionInfo(kConfig));
        ASSERT_TRUE(m_pServerCon->Go(false, false, false, false));
        m_iPort = Acceptor()->GetListenLink()->GetLocalAddress().GetPort();
    }
    void TearDown() override
    {
        for (auto& pCon : m_kClientCons)
            pCon->ReleaseStubManagers();
        m_pServerCon->ReleaseStubManagers();
        for (int i = 0; i < 3; ++i)
            Round();
        m_kClientCons.clear();
        m_kClients.clear();
        m_pServerCon.reset();
        m_pServer.reset();
        MwNetworkDown();
    }

    // Client applications connected and hand-shaken with the server, each
    // client stub given its id from its own application.
    void Connect(int iClients)
    {
        TUtConfiguration kConfig(true);
        kConfig.SetValue("SERVERMANAGERCONNECTADDRESS", "127.0.0.1");
        kConfig.SetValue("SERVERMANAGERCONNECTPORT", TUtString(std::to_string(m_iPort)));
        for (int i = 0; i < iClients; ++i)
        {
            m_kClients.push_back(std::make_unique<MwTestApp>("Client"));
            m_kClientCons.push_back(std::make_unique<VSvServerManagerFromClientConnection>());
            ASSERT_TRUE(m_kClientCons.back()->Init(TDS_CON_CONNECT, m_kClients.back().get()));
            ASSERT_TRUE(m_kClientCons.back()->RetrieveConnecionInfo(kConfig));
            ASSERT_TRUE(m_kClientCons.back()->Go(false, true, false, true));
        }
        ASSERT_TRUE(RoundsUntil(
            [&]
            {
                if (Acceptor()->GetHandshakenCount() != iClients)
                    return false;
                for (auto& pCon : m_kClientCons)
                    if (pCon->GetConnectorManager(false)->GetHandshakenCount() != 1)
                        return false;
                return true;
            }));
        for (int i = 0; i < iClients; ++i)
            ASSERT_TRUE(m_kClients[i]->ActivateStub(1, ClientStub(i), true));
    }

    void Round()
    {
        m_clock.AdvanceSeconds(0.05);
        ++m_iCount;
        m_pServer->RunSystems(m_iCount, 0.05f);
        for (auto& pClient : m_kClients)
            pClient->RunSystems(m_iCount, 0.05f);
    }
    // Rounds until done() holds, yielding a millisecond between them so that
    // the kernel moves the loopback bytes; false after 2000 rounds.
    bool RoundsUntil(const std::function<bool()>& done)
    {
        return ::RoundsUntil(done, [this] { Round(); });
    }

    TDsAcceptorStdStubManager* Acceptor() { return m_pServerCon->GetAcceptorManager(false); }
    TDsStub* ClientStub(int i) { return m_kClientCons[i]->GetStub(0); }
    // The server's stubs in the order their peers were accepted.
    std::vector<TDsStub*> ServerStubs() { return Acceptor()->GetStubsByLocalID(); }

    plat::ManualClock m_clock;
    plat::ScopedClockSource m_scope{m_clock};
    std::unique_ptr<MwTestApp> m_pServer;
    std::unique_ptr<VSvServerManagerFromClientConnection> m_pServerCon;
    std::vector<std::unique_ptr<MwTestApp>> m_kClients;
    std::vector<std::unique_ptr<VSvServerManagerFromClientConnection>> m_kClientCons;
    int m_iPort = 0;
    int m_iCount = 0;
    FileReports m_reports;
};
} // namespace

TEST_F(AppLoopbackTest, ActivationNamesReplacesAndRefusesStubs)
{
    Connect(3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ClientStub(i)->GetStubType(), 229);
        EXPECT_EQ(ClientStub(i)->StubState(), int(TDsBase::TDS_SERVICE_RUNNING));
        EXPECT_EQ(ClientStub(i)->StubID(), 1);
    }
    const std::vector<TDsStub*> kStubs = ServerStubs();
    ASSERT_EQ(kStubs.size(), 3u);
    for (TDsStub* pStub : kStubs)
    {
        EXPECT_EQ(pStub->GetStubType(), 237);
        EXPECT_EQ(pStub->StubState(), int(TDsBase::TDS_SERVICE_CONNECTED));
    }
    TDsStub* pFirst = kStubs[0];
    TDsStub* pSecond = kStubs[1];
    TDsStub* pThird = kStubs[2];

    ASSERT_TRUE(m_pServer->ActivateStub(5, pFirst, true));
    EXPECT_EQ(pFirst->StubID(), 5);
    EXPECT_EQ(pFirst->StubState(), int(TDsBase::TDS_SERVICE_RUNNING));
    EXPECT_EQ(m_pServer->FindStub(237, 5), pFirst);
    // The peer repeats its identity: nothing changes.
    EXPECT_TRUE(m_pServer->ActivateStub(5, pFirst, true));
    EXPECT_EQ(pFirst->StubState(), int(TDsBase::TDS_SERVICE_RUNNING));

    // Without replacing, the newcomer goes and the first one stays.
    EXPECT_FALSE(m_pServer->ActivateStub(5, pSecond, false));
    EXPECT_EQ(pSecond->StubState(), int(TDsBase::TDS_SERVICE_DISCONNECTED));
    EXPECT_EQ(pFirst->StubState(), int(TDsBase::TDS_SERVICE_RUNNING));

    // Replacing: the older one goes at once and the new one runs under the id.
    EXPECT_TRUE(m_pServer->ActivateStub(5, pThird, true));
    EXPECT_EQ(pFirst->StubState(), int(TDsBase::TDS_SERVICE_DISCONNECTED));
    EXPECT_EQ(pThird->StubState(), int(TDsBase::TDS_SERVICE_RUNNING));
    EXPECT_EQ(m_pServer->FindStub(237, 5), pThird);
    EXPECT_TRUE(Reported(m_reports, "Disconnect Stub(237:5) for Duplicate Connection"));

    // Another id for a stub that has one is refused, and the stub goes.
    EXPECT_FALSE(m_pServer->ActivateStub(6, pThird, true));
    EXPECT_EQ(pThird->StubState(), int(TDsBase::TDS_SERVICE_DISCONNECTED));
    EXPECT_TRUE(Reported(m_reports, "the stub has another id"));
    // The peers of the stubs that went lose their links.
    EXPECT_TRUE(RoundsUntil(
        [this]
        {
            for (int i = 0; i < 3; ++i)
                if (ClientStub(i) && ClientStub(i)->StubState() == TDsBase::TDS_SERVICE_RUNNING)
                    return false;
            return true;
        }));
    // Sent without delay, the requests went down with the links.
    for (auto& pClient : m_kClients)
        for (int iID : pClient->m_kMsgIDs)
            EXPECT_NE(iID, ID_OF_VSvMsgDisconnectReq);
}

TEST_F(AppLoopbackTest, ARefusedIdDisconnectsTheStub)
{
    Connect(2);
    const std::vector<TDsStub*> kStubs = ServerStubs();
    ASSERT_EQ(kStubs.size(), 2u);
    // An id of 0 never names a running stub.
    EXPECT_FALSE(m_pServer->ActivateStub(0, kStubs[0], true));
    EXPECT_EQ(kStubs[0]->StubState(), int(TDsBase::TDS_SERVICE_DISCONNECTED));
    EXPECT_TRUE(Reported(m_reports, "an id of 0"));
    // A stub that has left the hand-shaken state cannot be run.
    EXPECT_FALSE(m_pServer->ActivateStub(3, kStubs[0], true));
    EXPECT_TRUE(Reported(m_reports, "the stub is not hand-shaken"));
    EXPECT_EQ(m_pServer->FindStub(237, 3), nullptr);
    EXPECT_FALSE(m_pServer->ActivateStub(3, nullptr, true));
    EXPECT_TRUE(m_pServer->ActivateStub(3, kStubs[1], true));
}

TEST_F(AppLoopbackTest, MessagesBetweenTheEnds)
{
    Connect(1);
    TDsStub* pServerStub = ServerStubs().at(0);
    ASSERT_TRUE(m_pServer->ActivateStub(5, pServerStub, true));
    MwTestApp& kClient = *m_kClients[0];
    TDsStub* pClientStub = ClientStub(0);
    const int iClientPort = static_cast<TDsStdStub*>(pClientStub)->GetLink()->GetLocalAddress().GetPort();

    // The dump names the state and the peer's address.
    m_reports.Clear();
    m_pServer->DumpStubs(0);
    ASSERT_EQ(m_reports.Count(), 2u);
    EXPECT_EQ(m_reports.All()[1].sText,
              "StubType:237 StubID:5, StubStatus Running VSvClientStub  127.0.0.1::" +
                  std::to_string(iClientPort));

    // An echo sent with 2 bounces is reflected once and comes home.
    ASSERT_EQ(kClient.SendEcho(pClientStub, 2, "probe"), 1);
    ASSERT_TRUE(RoundsUntil([&] { return !kClient.m_kEchoes.empty(); }));
    EXPECT_TRUE(m_pServer->m_kEchoes.empty());
    EXPECT_GE(kClient.m_kEchoes[0], 0);
    EXPECT_EQ(VSvStub::GetVSvStub(pClientStub)->GetEchoTime(), uint32_t(kClient.m_kEchoes[0]));
    EXPECT_TRUE(Reported(m_reports, "probe Echo Time " + std::to_string(kClient.m_kEchoes[0]) +
                                        " from VSvServerManagerStub#1"));

    // The query is answered with the link's address: the client's own as the
    // server sees it. A standard stub does not keep it.
    VSvMsgQueryRemoteAddress kQuery;
    ASSERT_EQ(kClient.SendToStub(&kQuery, pClientStub), 1);
    ASSERT_TRUE(RoundsUntil([&] { return !kClient.m_kAnsweredAddresses.empty(); }));
    const TDsAddress& kSeen = kClient.m_kAnsweredAddresses[0];
    EXPECT_EQ(kSeen.GetHost(), "127.0.0.1");
    EXPECT_EQ(kSeen.GetPort(), iClientPort);
    EXPECT_EQ(kClient.m_iRemoteAddresses, 0);

    // A request with reason 8 that arrives is logged with its text.
    VSvMsgDisconnectReq kReq;
    kReq.m_iReason = 8;
    ASSERT_EQ(m_pServer->SendToStub(&kReq, pServerStub), 1);
    m_reports.Clear();
    ASSERT_TRUE(RoundsUntil([&] { return Reported(m_reports, "Duplicate Connection"); }));
    EXPECT_TRUE(Reported(m_reports, "disconnect ID:0 from (229:1), for: Duplicate Connection"));

    // Shutdown requests: from the server-manager stub the client takes one
    // without the exit flag through its hook only; the server has named no
    // stub type and ignores the client's.
    kClient.AllowShutdownFrom(229);
    VSvMsgShutdownProcess kStop;
    kStop.m_bExit = false;
    ASSERT_EQ(m_pServer->SendToStub(&kStop, pServerStub), 1);
    ASSERT_TRUE(RoundsUntil([&] { return !kClient.m_kShutdowns.empty(); }));
    EXPECT_FALSE(kClient.GetQuit());
    kStop.m_bExit = true;
    ASSERT_EQ(kClient.SendToStub(&kStop, pClientStub), 1);
    ASSERT_TRUE(RoundsUntil([&] { return Reported(m_reports, "ignored"); }));
    EXPECT_TRUE(m_pServer->m_kShutdowns.empty());
    EXPECT_FALSE(m_pServer->GetQuit());
    ASSERT_EQ(m_pServer->SendToStub(&kStop, pServerStub), 1);
    ASSERT_TRUE(RoundsUntil([&] { return kClient.m_kShutdowns.size() == 2; }));
    EXPECT_TRUE(kClient.GetQuit());
}
