// A scripted client of the platform server: one middleware application with
// the five connection classes in connect mode, walking the connect road by
// hand (master login, server manager, gamebase through the relay, region and
// community) and recording what each server answered. Faults can be put into
// each identity it sends, to see the server refuse them.
#pragma once

#include "App/VSvApp.h"
#include "Connections/VSvConnections.h"
#include "Distributed/TDsStub.h"
#include "Entities/VSvGameEntity.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Messages/VSvSystemMsg.h"
#include "Network/TDsAddress.h"
#include "Server.h"
#include "Utility/TUtConfig.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Changes to the identities the client sends.
struct RoadFaults
{
    // Every offset defaults to zero, so a default RoadFaults sends each identity exactly as the
    // servers handed it out; for example, iRegionClient = 1 with a handed-out client id of 7 makes
    // the client present itself to the region as 8.
    int iServerManagerCode = 0; // added to the login code
    int iGamebaseCode = 0;
    int iGamebaseServerManager = 0; // added to the server-manager id
    int iRegionClient = 0;          // added to the client id
    int iRegionCode = 0;
    // Added to the client id sent on the community stub, which carries no login code of its own.
    int iCommunityClient = 0;
    // The upload level the client asks for this object (0: none).
    int iUploadObject = 0;
};

// Entity-system listener that builds every game entity and can raise the upload level of one
// chosen object type while it connects.
class RoadListener : public VSvCtEntityEvent
{
public:
    // The container key is not used; every entity is a plain VSvGameObjEntity tagged with the
    // requested type.
    VSvGameObjEntity* CreateGameEntity(int iEntityType, int iContainerKey) override
    {
        auto* pEntity = new VSvGameObjEntity();
        pEntity->SetEntityTypeValue(iEntityType);
        return pEntity;
    }
    void OnObjEntityConnecting(VSvGameObjEntity* pEntity) override
    {
        // Only the low 24 bits of the sync type id are compared, so 0x02000123 matches an
        // iUploadObject of 0x123; the download level is kept and only the upload level becomes 5,
        // while zero turns the check off.
        if (m_iUploadObject != 0 && (pEntity->SyncTypeID() & 0xFFFFFF) == m_iUploadObject)
            pEntity->SetSyncLevels(pEntity->GetDownloadLevel(), 5);
    }
    // Counts map entities that finished connecting, so a test can poll for the region map
    // arriving.
    void OnMapEntityConnected(VSvGameMapEntity*) override { ++m_iMapsConnected; }

    int m_iUploadObject = 0;
    int m_iMapsConnected = 0;
};

class RoadClient : public VSvApp
{
    TDS_DECLARE_MSG_MAP(RoadClient, VSvApp)
public:
    // The entity system is registered, given region stubs as map creators and given its listener,
    // and all five connections are put in connect mode before Initialize runs, so everything is in
    // place when the application starts.
    explicit RoadClient(const RoadFaults& kFaults = RoadFaults()) : VSvApp(30.0f), m_kFaults(kFaults)
    {
        RegisterSystem(&m_kEntities);
        m_kEntities.AddCreateMapStubType(VSV_VIR_REGION_STUB);
        m_kListener.m_iUploadObject = kFaults.iUploadObject;
        m_kEntities.SetListener(&m_kListener);
        m_kLogin.Init(TDS_CON_CONNECT, this);
        m_kServerManager.Init(TDS_CON_CONNECT, this);
        m_kGamebase.Init(TDS_CON_CONNECT, this);
        m_kRegion.Init(TDS_CON_CONNECT, this);
        m_kCommunity.Init(TDS_CON_CONNECT, this);
        Initialize();
    }
    // Entities are cleared first, stub managers are released in the reverse of their Init order,
    // and the entity system is unregistered last.
    ~RoadClient() override
    {
        m_kEntities.Clear();
        m_kCommunity.ReleaseStubManagers();
        m_kRegion.ReleaseStubManagers();
        m_kGamebase.ReleaseStubManagers();
        m_kServerManager.ReleaseStubManagers();
        m_kLogin.ReleaseStubManagers();
        UnregisterSystem(&m_kEntities);
    }
    TUtString GetAppName() override { return "RoadClient"; }

    // The first step: the master login's address.
    bool Login(int iPort)
    {
        // Builds an in-memory configuration pointing at the loopback host and the given port;
        // false comes back if the address cannot be read or the connect does not start.
        TUtConfiguration kConfig(true);
        kConfig.SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
        kConfig.SetValue("MASTERLOGINSERVERCONNECTPORT", std::to_string(iPort).c_str());
        return m_kLogin.RetrieveConnecionInfo(kConfig) && m_kLogin.Go(false, false, true, true);
    }
    void Step(float fDt)
    {
        // Drives the application by hand, firing the sync and system-loop timer handlers with the
        // elapsed time and then running the entity system's delay-load list.
        OnTimer(GetSyncTimer(), 1, fDt);
        OnTimer(GetSystemLoopTimer(), 1, fDt);
        m_kEntities.RunDelayLoadList(5);
    }

    // Each connected stub is answered with an identity made from earlier answers plus the matching
    // fault; the master login and other stub types get nothing here, and the base handler runs for
    // every type.
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        VSvMsgIdentityInfo kIdentity;
        switch (pStub->GetStubType())
        {
        case VSV_SERVER_MANAGER_STUB:
            kIdentity.m_iID = m_iAccountID;
            kIdentity.m_iLoginCode = m_iLoginCode + m_kFaults.iServerManagerCode;
            SendToStub(&kIdentity, pStub);
            break;
        case VSV_VIR_GAMEBASE_SERVER_STUB:
            // The gamebase stub is activated under the gamebase id learned from the server manager
            // before its identity goes out.
            ActivateStub(m_iGamebaseID, pStub, true);
            kIdentity.m_iID = m_iAccountID;
            kIdentity.m_iSubID = m_iServerManagerID + m_kFaults.iGamebaseServerManager;
            kIdentity.m_iLoginCode = m_iLoginCode + m_kFaults.iGamebaseCode;
            SendToStub(&kIdentity, pStub);
            break;
        case VSV_VIR_REGION_STUB:
            kIdentity.m_iID = m_iClientID + m_kFaults.iRegionClient;
            kIdentity.m_iLoginCode = m_iLoginCode + m_kFaults.iRegionCode;
            SendToStub(&kIdentity, pStub);
            break;
        case VSV_VIR_COMMUNITY_SERVER_STUB:
            kIdentity.m_iID = m_iClientID + m_kFaults.iCommunityClient;
            SendToStub(&kIdentity, pStub);
            m_pCommunityStub = pStub;
            break;
        default:
            break;
        }
        VSvApp::OnConnected(pMsg, pStub);
    }
    void OnDisconnectReason(int iID, int iReason, TDsStub* pStub) override
    {
        // A disconnect with no stub is recorded under stub type 0, before the base handler runs.
        m_kRefusals.emplace_back(pStub ? pStub->GetStubType() : 0, iReason);
        VSvApp::OnDisconnectReason(iID, iReason, pStub);
    }

    // Identity answers advance the road: the master login gives the account id, the server manager
    // gives its own id and the gamebase id, and the region gives its instance and region id.
    void OnRecvIdentityInfo(TDsMsg* pMsg, TDsStub* pStub)
    {
        VSvMsgIdentityInfo* pIdentity = static_cast<VSvMsgIdentityInfo*>(pMsg);
        switch (pStub->GetStubType())
        {
        case VSV_MASTER_LOGIN_SERVER_STUB:
            m_iAccountID = pIdentity->m_iID;
            ActivateStub(1, pStub, true);
            break;
        case VSV_SERVER_MANAGER_STUB:
        {
            // Ids at or above VSV_MAXIMUM_SERVER_MANAGERS are ignored, so the stub stays inactive
            // and the gamebase step never starts.
            if (pIdentity->m_iID >= VSV_MAXIMUM_SERVER_MANAGERS)
                return;
            ActivateStub(pIdentity->m_iID, pStub, true);
            m_iServerManagerID = pIdentity->m_iID;
            m_iGamebaseID = pIdentity->m_iSubID;
            // The gamebase is reached through the server manager.
            m_kGamebase.GetConnectInfo()->Insert(platformserver::BackendAddress(
                platformserver::GAMEBASE_STUB, m_iGamebaseID, VSV_GAMEBASE_FROM_CLIENT_VIR_CONNECTION));
            m_kGamebase.Go(&m_kServerManager, false, true, true, true);
            break;
        }
        case VSV_VIR_REGION_STUB:
        {
            ActivateStub(pIdentity->m_iID, pStub, true);
            m_iRegionInstance = pIdentity->m_iID;
            m_iRegionID = pIdentity->m_iSubID;
            // Only labels the region actually sent are copied; a missing one leaves no entry in
            // m_kRegionLabels.
            for (const char* pcLabel : {"Name", "SceneFile", "Client"})
                if (const TUtString* pValue = pIdentity->m_Info.GetValue(pcLabel))
                    m_kRegionLabels[pcLabel] = pValue->GetBuffer();
            // Answers the region with StageReady; m_bAllReady only turns true when the region
            // sends its own StageReady back.
            VSvMsgStageReady kReady;
            SendToStub(&kReady, pStub);
            m_pRegionStub = pStub;
            break;
        }
        default:
            break;
        }
    }
    void OnRecvServerAddr(TDsMsg* pMsg, TDsStub* pStub)
    {
        VSvMsgServerAddr* pAddr = static_cast<VSvMsgServerAddr*>(pMsg);
        const int iType = pStub->GetStubType();
        // Addresses are taken only from the master login or the gamebase; any other stub's address
        // message is dropped.
        if (iType != VSV_MASTER_LOGIN_SERVER_STUB && iType != VSV_VIR_GAMEBASE_SERVER_STUB)
            return;
        switch (pAddr->GetConnectionClassID())
        {
        case VSV_SERVER_MANAGER_FROM_CLIENT_CONNECTION:
        {
            // The login code arriving with the server-manager address is what OnConnected later
            // sends to the server manager and gamebase.
            m_iLoginCode = pAddr->GetLoginCode();
            m_kServerManagerAddress = pAddr->GetAddress();
            TUtConfiguration kConfig(true);
            kConfig.SetValue("SERVERMANAGERCONNECTADDRESS", pAddr->GetAddress().GetHost());
            kConfig.SetValue("SERVERMANAGERCONNECTPORT",
                             std::to_string(pAddr->GetAddress().GetPort()).c_str());
            // If the address cannot be read, no connect is tried and nothing is recorded as a
            // refusal.
            if (m_kServerManager.RetrieveConnecionInfo(kConfig))
                m_kServerManager.Go(false, false, true, true);
            break;
        }
        case VSV_REGION_FROM_CLIENT_VIR_CONNECTION:
            m_iClientID = pAddr->GetClientID();
            // Overwrites the earlier login code, so the region identity uses the code that came
            // with the region address.
            m_iLoginCode = pAddr->GetLoginCode();
            m_kRegionAddress = pAddr->GetServerVirAddress();
            // Region targets are cleared before inserting, so a repeated address replaces the old
            // one, whereas community targets below are only appended to.
            m_kRegion.GetConnectInfo()->Clear();
            m_kRegion.GetConnectInfo()->Insert(pAddr->GetServerVirAddress());
            m_kRegion.Go(&m_kServerManager, false, true, true, true);
            break;
        case VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION:
            m_kCommunityAddress = pAddr->GetServerVirAddress();
            m_kCommunity.GetConnectInfo()->Insert(pAddr->GetServerVirAddress());
            m_kCommunity.Go(&m_kServerManager, false, true, true, true);
            break;
        default:
            break;
        }
    }
    void OnRecvStageReady(TDsMsg*, TDsStub* pStub)
    {
        // Once set, the flag never goes back to false.
        if (pStub->GetStubType() == VSV_VIR_REGION_STUB)
            m_bAllReady = true;
    }
    void OnRecvWorldTime(TDsMsg* pMsg, TDsStub*)
    {
        // m_iWorldTime starts at -1, so a test can tell whether any world time arrived at all.
        m_iWorldTime = static_cast<VSvMsgGameWorldTime*>(pMsg)->m_iWorldTime;
    }

    // The client's stub of a type in its running state, or null.
    TDsStub* Running(int iStubType)
    {
        // Returns the first running stub in local-id order, or null when no manager exists for the
        // type or none of its stubs is running.
        TDsStubManager* pManager = FindStubManager(iStubType);
        if (!pManager)
            return nullptr;
        for (TDsStub* pStub : pManager->GetStubsByLocalID())
            if (pStub->StubState() == TDsBase::TDS_SERVICE_RUNNING)
                return pStub;
        return nullptr;
    }
    bool HasRefusal(int iStubType, int iReason) const
    {
        // Both stub type and reason must match; the same pair may appear several times.
        for (const auto& kRefusal : m_kRefusals)
            if (kRefusal.first == iStubType && kRefusal.second == iReason)
                return true;
        return false;
    }

    RoadFaults m_kFaults;
    VSvMasterLoginFromClientConnection m_kLogin;
    VSvServerManagerFromClientConnection m_kServerManager;
    VSvGamebaseFromClientVirConnection m_kGamebase;
    VSvRegionFromClientVirConnection m_kRegion;
    VSvCommunityFromClientVirConnection m_kCommunity;
    VSvCtEntitySystem m_kEntities;
    RoadListener m_kListener;

    // Each id stays zero until the answer that carries it arrives.
    int m_iAccountID = 0;
    int m_iLoginCode = 0;
    int m_iServerManagerID = 0;
    int m_iGamebaseID = 0;
    int m_iClientID = 0;
    int m_iRegionInstance = 0;
    int m_iRegionID = 0;
    int64_t m_iWorldTime = -1;
    bool m_bAllReady = false;
    TDsAddress m_kServerManagerAddress;
    TDsVirAddress m_kRegionAddress;
    TDsVirAddress m_kCommunityAddress;
    std::map<std::string, std::string> m_kRegionLabels;
    TDsStub* m_pRegionStub = nullptr;
    TDsStub* m_pCommunityStub = nullptr;
    // (stub type, reason) of every disconnect request received.
    std::vector<std::pair<int, int>> m_kRefusals;

protected:
    // The base handlers are registered first; without these four entries the OnRecv methods would
    // never be called.
    void RegisterMsgFunctions() override
    {
        VSvApp::RegisterMsgFunctions();
        TDS_MSG_FUN(ID_OF_VSvMsgIdentityInfo, OnRecvIdentityInfo);
        TDS_MSG_FUN(ID_OF_VSvMsgServerAddr, OnRecvServerAddr);
        TDS_MSG_FUN(ID_OF_VSvMsgStageReady, OnRecvStageReady);
        TDS_MSG_FUN(ID_OF_VSvMsgGameWorldTime, OnRecvWorldTime);
    }
};
