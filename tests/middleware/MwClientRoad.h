// The servers of the client's connect road, scripted, each an application of
// this process on 127.0.0.1: a master login server that names the server
// manager, server managers that relay virtual stubs, and gamebase, region and
// community servers that reach the client through a server manager. The
// client stage under test is a VSvCtClient that accepts every region.
#pragma once

#include "App/VSvApp.h"
#include "Client/VSvCtClient.h"
#include "Connections/VSvConnections.h"
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsRouterSystem.h"
#include "Messages/VSvSystemMsg.h"
#include "Network/TDsTransportLayer.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwTCPSocket.h"
#include "World/VSvTimeManager.h"
#include "platform/Clock.h"
#include "platform/KeyFile.h"

#include "MwLoopback.h"
#include "MwTestSupport.h"
#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace road
{
// The connection class between the servers and a server manager.
const int kServerLinkClass = 60;
const int kServerManagerID = 3;
const int kGamebaseID = 7;
const int kRegionServerID = 8;
const int kCommunityServerID = 9;
const int kSecondRegionServerID = 10;
const int kAccountID = 4242;
const int kClientID = 55;
const int kLoginCodeOfManager = 777;
const int kLoginCodeOfRegion = 901;
const char* const kAllReady = "************All Ready Start to Play*************";

inline int ChannelOf(int iClassID)
{
    return iClassID << 8;
}

// A link between a server and a server manager; addresses filled directly.
template <class AcceptStub, class ConnectStub> class ServerLink : public TDsStdConnection
{
public:
    int GetClassID() const override { return kServerLinkClass; }
    TUtString GetName() const override { return "ServerLink"; }
    TDsAcceptorStdStubManager* _CreateAcceptorManager() override
    {
        return new TDsAcceptorStdStubManagerT<AcceptStub>;
    }
    TDsConnectorStdStubManager* _CreateConnectorManager() override
    {
        return new TDsConnectorStdStubManagerT<ConnectStub>;
    }
    bool _InsertAcceptInfo(AcceptInfo&, const TUtConfiguration&) override { return true; }
    bool _InsertConnectInfo(ConnectInfo&, const TUtConfiguration&) override { return true; }
};

// What a scripted server received: the message id, the stub type it came
// on, and the identity fields when it was one.
struct Arrival
{
    int iMsgID;
    int iStubType;
    int iID;
    int iSubID;
    int iLoginCode;
};

inline TDsAddress Loopback(int iPort)
{
    return TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT);
}

template <class Connection> int ListenPort(Connection& kConnection)
{
    return kConnection.GetAcceptorManager(false)->GetListenLink()->GetLocalAddress().GetPort();
}

// A server: every hand-shaken stub runs at once under the next id of its
// type; every message and disconnect request is recorded.
class Server : public VSvApp
{
public:
    Server() : VSvApp(30.0f) {}
    TUtString GetAppName() override { return "RoadServer"; }
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        if (pStub->StubState() == TDsBase::TDS_SERVICE_CONNECTED)
        {
            int& iNext = m_kNextID[pStub->GetStubType()];
            pStub->SetStubID(iNext ? iNext : 1);
            iNext = pStub->StubID() + 1;
            pStub->SetState(TDsBase::TDS_SERVICE_RUNNING);
        }
        TDsApp::OnConnected(pMsg, pStub);
        OnPeer(pStub);
    }
    bool HandleMsg(TDsMsg* pMsg, TDsStub* pStub) override
    {
        Arrival kArrival{pMsg->GetID(), pStub ? pStub->GetStubType() : 0, 0, 0, 0};
        if (auto* pIdentity = dynamic_cast<VSvMsgIdentityInfo*>(pMsg))
        {
            kArrival.iID = pIdentity->m_iID;
            kArrival.iSubID = pIdentity->m_iSubID;
            kArrival.iLoginCode = pIdentity->m_iLoginCode;
        }
        m_kArrivals.push_back(kArrival);
        OnArrival(pMsg, pStub);
        return VSvApp::HandleMsg(pMsg, pStub);
    }
    void OnDisconnectReason(int iID, int iReason, TDsStub* pStub) override
    {
        m_kDisconnectReasons.push_back(iReason);
        VSvApp::OnDisconnectReason(iID, iReason, pStub);
    }
    // A peer stub runs.
    virtual void OnPeer(TDsStub* pStub) {}
    virtual void OnArrival(TDsMsg* pMsg, TDsStub* pStub) {}

    int Count(int iMsgID) const
    {
        int n = 0;
        for (const Arrival& a : m_kArrivals)
            n += a.iMsgID == iMsgID;
        return n;
    }
    // The last identity received, or a zero record.
    Arrival LastIdentity() const
    {
        for (auto it = m_kArrivals.rbegin(); it != m_kArrivals.rend(); ++it)
            if (it->iMsgID == ID_OF_VSvMsgIdentityInfo)
                return *it;
        return Arrival{0, 0, 0, 0, 0};
    }

    std::map<int, int> m_kNextID;
    std::vector<Arrival> m_kArrivals;
    std::vector<int> m_kDisconnectReasons;
};

// Accepts clients and other servers; relays virtual stubs between them and
// answers a client's identity with its own id and the gamebase's.
class ServerManager : public Server
{
public:
    ServerManager()
    {
        GetRouterSystem()->SetRelayMode(true);
        m_kNextID[VSV_GAMEBASE_SERVER_STUB] = kGamebaseID;
        m_kNextID[VSV_CLIENT_STUB] = 100;
        for (TDsStdConnection* pConnection :
             {static_cast<TDsStdConnection*>(&m_kForClients), static_cast<TDsStdConnection*>(&m_kForServers)})
        {
            pConnection->Init(TDS_CON_ACCEPT, this);
            pConnection->GetAcceptInfo()->SetAddr(Loopback(0));
            EXPECT_TRUE(pConnection->Go(false, false, false, false));
        }
    }
    void OnArrival(TDsMsg* pMsg, TDsStub* pStub) override
    {
        if (pMsg->GetID() != ID_OF_VSvMsgIdentityInfo || pStub->GetStubType() != VSV_CLIENT_STUB)
            return;
        VSvMsgIdentityInfo kAnswer;
        kAnswer.m_iID = m_iOwnID;
        kAnswer.m_iSubID = kGamebaseID;
        SendToStub(&kAnswer, pStub);
    }
    int ClientPort() { return ListenPort(m_kForClients); }
    int ServerPort() { return ListenPort(m_kForServers); }

    int m_iOwnID = kServerManagerID;
    VSvServerManagerFromClientConnection m_kForClients;
    ServerLink<MwTypedStdStub<VSV_GAMEBASE_SERVER_STUB>, MwTypedStdStub<VSV_SERVER_MANAGER_STUB>>
        m_kForServers;
};

// Answers a client's connection with the account id and the server
// manager's address (a second one when set).
class MasterLogin : public Server
{
public:
    explicit MasterLogin(int iManagerPort) : m_iManagerPort(iManagerPort)
    {
        m_kForClients.Init(TDS_CON_ACCEPT, this);
        m_kForClients.GetAcceptInfo()->SetAddr(Loopback(0));
        EXPECT_TRUE(m_kForClients.Go(false, false, false, false));
    }
    void OnPeer(TDsStub* pStub) override
    {
        VSvMsgIdentityInfo kIdentity;
        kIdentity.m_iID = kAccountID;
        SendToStub(&kIdentity, pStub);
        for (int iPort : {m_iManagerPort, m_iSecondManagerPort})
        {
            if (iPort == 0)
                continue;
            VSvMsgServerAddr kAddr;
            kAddr.SetAddress(VSV_SERVER_MANAGER_FROM_CLIENT_CONNECTION, Loopback(iPort));
            kAddr.m_iLoginCode = kLoginCodeOfManager + (iPort == m_iSecondManagerPort);
            SendToStub(&kAddr, pStub);
        }
    }
    int Port() { return ListenPort(m_kForClients); }

    int m_iManagerPort;
    int m_iSecondManagerPort = 0;
    VSvMasterLoginFromClientConnection m_kForClients;
};

// A server behind the server manager, listening for clients' virtual stubs
// of one connection class on the channel of that class.
template <class VirConnection> class VirServer : public Server
{
public:
    VirServer(int iManagerPort, int iOwnID, int iClassID) : m_iOwnID(iOwnID)
    {
        m_kToManager.Init(TDS_CON_CONNECT, this);
        m_kToManager.GetConnectInfo()->Insert(Loopback(iManagerPort));
        EXPECT_TRUE(m_kToManager.Go(false, true, false, true));
        m_kForClients.Init(TDS_CON_ACCEPT, this);
        m_kForClients.GetAcceptInfo()->SetAddr(Address(iClassID));
        m_kForClients.Go(&m_kToManager, false, false, false, false);
    }
    // The address a client connects to.
    TDsVirAddress Address(int iClassID) const
    {
        return TDsVirAddress(VSV_GAMEBASE_SERVER_STUB, m_iOwnID, ChannelOf(iClassID));
    }
    bool IsLinked() const { return m_kToManager.GetConnectorManager(false)->GetRunningCount() == 1; }
    // The client's virtual stub here, whatever its state.
    TDsStub* ClientStub() const
    {
        TDsAcceptorVirStubManager* pAcceptor = m_kForClients.GetAcceptorManager(false);
        for (TDsStub* pStub : pAcceptor->GetStubsByLocalID())
            if (pStub != pAcceptor->GetListener())
                return pStub;
        return nullptr;
    }

    int m_iOwnID;
    // The carrier goes after the virtual connection that rides on it.
    ServerLink<MwTypedStdStub<VSV_SERVER_MANAGER_STUB>, MwTypedStdStub<VSV_SERVER_MANAGER_STUB>> m_kToManager;
    VirConnection m_kForClients;
};

// Sends the region's and the community's addresses once the client has
// named itself.
class Gamebase : public VirServer<VSvGamebaseFromClientVirConnection>
{
public:
    explicit Gamebase(int iManagerPort)
        : VirServer(iManagerPort, kGamebaseID, VSV_GAMEBASE_FROM_CLIENT_VIR_CONNECTION)
    {
    }
    void OnArrival(TDsMsg* pMsg, TDsStub* pStub) override
    {
        if (pMsg->GetID() != ID_OF_VSvMsgIdentityInfo)
            return;
        SendRegionAddress(pStub, kRegionServerID);
        VSvMsgServerAddr kCommunity;
        kCommunity.SetVirAddress(VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION,
                                 TDsVirAddress(VSV_GAMEBASE_SERVER_STUB, kCommunityServerID,
                                               ChannelOf(VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION)));
        SendToStub(&kCommunity, pStub);
    }
    void SendRegionAddress(TDsStub* pStub, int iRegionServerID)
    {
        VSvMsgServerAddr kRegion;
        kRegion.SetVirAddress(VSV_REGION_FROM_CLIENT_VIR_CONNECTION,
                              TDsVirAddress(VSV_GAMEBASE_SERVER_STUB, iRegionServerID,
                                            ChannelOf(VSV_REGION_FROM_CLIENT_VIR_CONNECTION)));
        kRegion.SetClientInfo(kClientID, kLoginCodeOfRegion);
        SendToStub(&kRegion, pStub);
    }
};

// Answers the client's identity with its instance, region and scene, and
// the client's stage-ready with its own.
class Region : public VirServer<VSvRegionFromClientVirConnection>
{
public:
    Region(int iManagerPort, int iOwnID, int iInstance, int iRegionID)
        : VirServer(iManagerPort, iOwnID, VSV_REGION_FROM_CLIENT_VIR_CONNECTION), m_iInstance(iInstance),
          m_iRegionID(iRegionID)
    {
    }
    void OnArrival(TDsMsg* pMsg, TDsStub* pStub) override
    {
        if (pMsg->GetID() == ID_OF_VSvMsgStageReady)
        {
            VSvMsgStageReady kReady;
            SendToStub(&kReady, pStub);
        }
        if (pMsg->GetID() != ID_OF_VSvMsgIdentityInfo)
            return;
        VSvMsgIdentityInfo kAnswer;
        kAnswer.m_iID = m_iInstance;
        kAnswer.m_iSubID = m_iRegionID;
        kAnswer.m_Info.SetValue("Name", "Garden");
        kAnswer.m_Info.SetValue("SceneFile", "garden.scn");
        TUtString sClient;
        sClient.Format("%d", m_iNamedClient);
        kAnswer.m_Info.SetValue("Client", sClient);
        SendToStub(&kAnswer, pStub);
    }

    int m_iInstance;
    int m_iRegionID;
    int m_iNamedClient = kClientID;
};

class Community : public VirServer<VSvCommunityFromClientVirConnection>
{
public:
    explicit Community(int iManagerPort)
        : VirServer(iManagerPort, kCommunityServerID, VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION)
    {
    }
};

// A stage that takes every region, as the client's region stage does, and
// records what reached its hooks.
class Stage : public VSvCtClient
{
public:
    int OnRegionIdentified(int iRegionID) override
    {
        m_kRegions.push_back(iRegionID);
        return 1;
    }
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        m_kConnected.push_back(pStub->GetStubType());
        VSvCtClient::OnConnected(pMsg, pStub);
    }
    void OnDisconnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        m_kDisconnected.push_back(pStub->GetStubType());
        VSvCtClient::OnDisconnected(pMsg, pStub);
    }
    void OnEchoReply(TDsStub* pStub, int iEchoMs) override
    {
        m_kEchoes.push_back(pStub->GetStubType());
        VSvCtClient::OnEchoReply(pStub, iEchoMs);
    }

    std::vector<int> m_kRegions;
    std::vector<int> m_kConnected;
    std::vector<int> m_kDisconnected;
    std::vector<int> m_kEchoes;
};

// The network, the hand-driven clock and the rounds that run every
// application of the road.
class RoadTest : public ::testing::Test
{
protected:
    void SetUp() override { MwNetworkUp(m_clock); }
    void TearDown() override
    {
        m_kStages.clear();
        for (int i = 0; i < 3; ++i)
            Round();
        m_kServers.clear();
        MwNetworkDown();
    }

    template <class T, class... Args> T* AddServer(Args&&... args)
    {
        m_kServers.push_back(std::make_unique<T>(std::forward<Args>(args)...));
        T* pServer = static_cast<T*>(m_kServers.back().get());
        EXPECT_TRUE(pServer->Initialize());
        return pServer;
    }
    // A stage reading the master login's address, initialised.
    Stage* AddStage(int iMasterLoginPort)
    {
        m_kStages.push_back(std::make_unique<Stage>());
        Stage* pStage = m_kStages.back().get();
        pStage->SetTimeManager(&m_kTime);
        pStage->GetConfig().SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
        TUtString sPort;
        sPort.Format("%d", iMasterLoginPort);
        pStage->GetConfig().SetValue("MASTERLOGINSERVERCONNECTPORT", sPort);
        EXPECT_TRUE(pStage->Initialize());
        return pStage;
    }
    // The stage goes; the applications that remain run on.
    void DropStage(Stage* pStage)
    {
        for (auto it = m_kStages.begin(); it != m_kStages.end(); ++it)
            if (it->get() == pStage)
            {
                m_kStages.erase(it);
                return;
            }
    }

    void Round(float fElapsed = 0.05f)
    {
        m_clock.AdvanceSeconds(0.05);
        ++m_iCount;
        for (auto& pServer : m_kServers)
            Run(pServer.get(), fElapsed);
        for (auto& pStage : m_kStages)
            Run(pStage.get(), fElapsed);
    }
    // The system step and the synchronisation step, as the timers run them.
    void Run(VSvApp* pApp, float fElapsed)
    {
        pApp->RunSystems(m_iCount, fElapsed);
        pApp->OnSyncTimer(pApp->GetSyncTimer(), 1, fElapsed);
    }
    bool RoundsUntil(const std::function<bool()>& done)
    {
        return ::RoundsUntil(done, [this] { Round(); });
    }

    plat::ManualClock m_clock;
    plat::ScopedClockSource m_scope{m_clock};
    FileReports m_reports;
    VSvTimeManager m_kTime;
    std::vector<std::unique_ptr<Server>> m_kServers;
    std::vector<std::unique_ptr<Stage>> m_kStages;
    int m_iCount = 0;
};
} // namespace road
