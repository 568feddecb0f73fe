#include "Server.h"

#include "Distributed/TDsBase.h"
#include "Distributed/TDsRouterSystem.h"
#include "Distributed/TDsStdStubManager.h"
#include "Distributed/TDsStub.h"
#include "Entities/VSvEnSyncSystem.h"
#include "Messages/VSvSystemMsg.h"
#include "Network/TDsTransportLayerLink.h"
#include "Scene/VSvScMsg.h"
#include "Score/VSvEnScoreMap.h"
#include "Stubs/VSvStub.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtReport.h"

#include <iterator>
#include <sys/random.h>

namespace platformserver
{
namespace
{
const char* const kHost = "127.0.0.1";
// The back-ends' stubs to the server manager.
const int kServerManagerStub = VSV_SERVER_MANAGER_STUB;

// How the server manager knows a back-end kind: a stub class of that type.
template <int Type> class BackendStub : public VSvStdStub
{
public:
    const char* GetStubName() const override { return VSvGetStubTypeName(Type); }
    int GetStubType() const override { return Type; }
};

// A link of a back-end kind: the server manager accepts with the kind's stubs,
// the back-end connects with a server-manager stub.
template <int ClassID, int StubType> class BackendLink : public LinkConnection
{
public:
    int GetClassID() const override { return ClassID; }
    TUtString GetName() const override { return "BackendLink"; }
    TDsAcceptorStdStubManager* _CreateAcceptorManager() override
    {
        return new TDsAcceptorStdStubManagerT<BackendStub<StubType>>;
    }
    TDsConnectorStdStubManager* _CreateConnectorManager() override
    {
        return new TDsConnectorStdStubManagerT<VSvServerManagerStub>;
    }
};

typedef BackendLink<GAMEBASE_LINK_CLASS, GAMEBASE_STUB> GamebaseLink;
typedef BackendLink<REGION_LINK_CLASS, REGION_STUB> RegionLink;
typedef BackendLink<COMMUNITY_LINK_CLASS, COMMUNITY_STUB> CommunityLink;

LinkConnection* NewLink(int iClassID)
{
    switch (iClassID)
    {
    case GAMEBASE_LINK_CLASS:
        return new GamebaseLink;
    case REGION_LINK_CLASS:
        return new RegionLink;
    default:
        return new CommunityLink;
    }
}

VSvVirtualConnection* NewClientConnection(int iClientClass)
{
    switch (iClientClass)
    {
    case VSV_GAMEBASE_FROM_CLIENT_VIR_CONNECTION:
        return new VSvGamebaseFromClientVirConnection;
    case VSV_REGION_FROM_CLIENT_VIR_CONNECTION:
        return new VSvRegionFromClientVirConnection;
    default:
        return new VSvCommunityFromClientVirConnection;
    }
}

int ListenPort(TDsAcceptorStdStubManager* pAcceptor)
{
    return pAcceptor && pAcceptor->GetListenLink() ? pAcceptor->GetListenLink()->GetLocalAddress().GetPort()
                                                   : 0;
}

bool Running(TDsStub* pStub)
{
    return pStub && pStub->StubState() == TDsBase::TDS_SERVICE_RUNNING;
}

int DrawLoginCode()
{
    uint16_t uCode = 0;
    while (uCode == 0)
        if (::getrandom(&uCode, sizeof(uCode), 0) != ssize_t(sizeof(uCode)))
            uCode = 0;
    return uCode;
}
} // namespace

TDsVirAddress BackendAddress(int iStubType, int iStubID, int iClassID)
{
    return TDsVirAddress(iStubType, iStubID, TDsVirChannelType(iClassID << 8));
}

// ---------------------------------------------------------------------------
// Directory

Directory::Directory(const std::vector<Account>& kAccounts)
{
    for (const Account& kAccount : kAccounts)
        m_kAccounts.push_back(kAccount.iID);
}

int Directory::TakeAccount()
{
    for (int iID : m_kAccounts)
        if (m_kInUse.insert(iID).second)
            return iID;
    return 0;
}

void Directory::ReleaseAccount(int iAccountID)
{
    m_kInUse.erase(iAccountID);
    m_kLoginCodes.erase(iAccountID);
    // Its clients' codes die with the login.
    for (auto it = m_kClients.begin(); it != m_kClients.end();)
        it = it->second.iAccountID == iAccountID ? m_kClients.erase(it) : std::next(it);
}

int Directory::IssueLoginCode(int iAccountID)
{
    std::set<int> kHeld;
    for (const auto& kItem : m_kLoginCodes)
        kHeld.insert(kItem.second);
    // At most a few thousand accounts: a free code is found in a few draws.
    int iCode = DrawLoginCode();
    while (kHeld.count(iCode))
        iCode = DrawLoginCode();
    m_kLoginCodes[iAccountID] = iCode;
    return iCode;
}

int Directory::GetLoginCode(int iAccountID) const
{
    auto it = m_kLoginCodes.find(iAccountID);
    return it == m_kLoginCodes.end() ? 0 : it->second;
}

int Directory::AddClient(int iAccountID)
{
    const int iClientID = m_iNextClientID++;
    Client& kClient = m_kClients[iClientID];
    kClient.iAccountID = iAccountID;
    kClient.iLoginCode = GetLoginCode(iAccountID);
    return iClientID;
}

const Directory::Client* Directory::FindClient(int iClientID) const
{
    auto it = m_kClients.find(iClientID);
    return it == m_kClients.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// The shared part

ServerApp::ServerApp(const std::string& sName, const Scenario& kScenario, Directory& kDirectory)
    : VSvApp(30.0f), m_kScenario(kScenario), m_kDirectory(kDirectory), m_sName(sName)
{
}

void ServerApp::Step(float fDt)
{
    OnTimer(GetSyncTimer(), 1, fDt);
    OnTimer(GetSystemLoopTimer(), 1, fDt);
}

void ServerApp::Refuse(TDsStub* pStub, int iReason, const char* pcWhy)
{
    ++m_iRefusals;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, m_sName.c_str(), "refused %s(%d:%d): %s (%s)",
              pStub->GetStubName(), pStub->GetStubType(), pStub->StubID(), pcWhy,
              VSvGetDisconnectReasonText(iReason));
    if (VSvStub* pMixIn = VSvStub::GetVSvStub(pStub))
        pMixIn->SendDisconnectReq(iReason, 1.0f);
    else
        pStub->Disconnect(0, 1.0f, true);
}

// ---------------------------------------------------------------------------
// Master login

MasterLoginApp::MasterLoginApp(const Scenario& kScenario, Directory& kDirectory)
    : ServerApp("MasterLogin", kScenario, kDirectory)
{
}

MasterLoginApp::~MasterLoginApp()
{
    m_kClients.ReleaseStubManagers();
}

bool MasterLoginApp::Listen(std::string& sError)
{
    TUtConfiguration kConfig(true);
    kConfig.SetValue("CLIENTACCEPTADDRESS", kHost);
    kConfig.SetValue("CLIENTACCEPTPORT", std::to_string(m_kScenario.iMasterLoginPort).c_str());
    if (m_kClients.Init(TDS_CON_ACCEPT, this) && m_kClients.RetrieveConnecionInfo(kConfig) &&
        m_kClients.Go(false, false, true, false) && GetPort() != 0)
        return true;
    sError = "master login: cannot listen on " + std::string(kHost) + ":" +
             std::to_string(m_kScenario.iMasterLoginPort);
    return false;
}

int MasterLoginApp::GetPort() const
{
    return ListenPort(m_kClients.GetAcceptorManager(false));
}

void MasterLoginApp::OnConnected(TDsMsg* pMsg, TDsStub* pStub)
{
    if (pStub->GetStubType() == VSV_CLIENT_STUB)
        OnClientLogin(pStub);
    TDsApp::OnConnected(pMsg, pStub);
}

void MasterLoginApp::OnDisconnected(TDsMsg* pMsg, TDsStub* pStub)
{
    if (pStub->GetStubType() == VSV_CLIENT_STUB && pStub->StubID() != 0)
        m_kDirectory.ReleaseAccount(pStub->StubID());
    TDsApp::OnDisconnected(pMsg, pStub);
}

void MasterLoginApp::OnClientLogin(TDsStub* pStub)
{
    const int iAccountID = m_kDirectory.TakeAccount();
    if (iAccountID == 0)
    {
        Refuse(pStub, REASON_NO_ACCOUNT, "every account is logged in");
        return;
    }
    if (!ActivateStub(iAccountID, pStub, true))
    {
        m_kDirectory.ReleaseAccount(iAccountID);
        return;
    }
    VSvMsgIdentityInfo kIdentity;
    kIdentity.m_iID = iAccountID;
    SendToStub(&kIdentity, pStub);
    VSvMsgServerAddr kAddress;
    kAddress.SetAddress(VSV_SERVER_MANAGER_FROM_CLIENT_CONNECTION,
                        TDsAddress(kHost, m_iServerManagerPort, TDsAddress::UNASSIGNED_PORT));
    kAddress.SetClientInfo(0, m_kDirectory.IssueLoginCode(iAccountID));
    SendToStub(&kAddress, pStub);
}

// ---------------------------------------------------------------------------
// Server manager

ServerManagerApp::ServerManagerApp(const Scenario& kScenario, Directory& kDirectory)
    : ServerApp("ServerManager", kScenario, kDirectory)
{
    GetRouterSystem()->SetRelayMode(true);
}

ServerManagerApp::~ServerManagerApp()
{
    m_kClients.ReleaseStubManagers();
    for (auto& pLink : m_kLinks)
        pLink->ReleaseStubManagers();
}

void ServerManagerApp::RegisterMsgFunctions()
{
    ServerApp::RegisterMsgFunctions();
    TDS_MSG_FUN(ID_OF_VSvMsgIdentityInfo, OnRecvIdentityInfo);
}

bool ServerManagerApp::Listen(std::string& sError)
{
    TUtConfiguration kConfig(true);
    kConfig.SetValue("CLIENTACCEPTADDRESS", kHost);
    kConfig.SetValue("CLIENTACCEPTPORT", std::to_string(m_kScenario.iServerManagerPort).c_str());
    if (!m_kClients.Init(TDS_CON_ACCEPT, this) || !m_kClients.RetrieveConnecionInfo(kConfig) ||
        !m_kClients.Go(false, false, true, false) || GetPort() == 0)
    {
        sError = "server manager: cannot listen on " + std::string(kHost) + ":" +
                 std::to_string(m_kScenario.iServerManagerPort);
        return false;
    }
    for (int iClass : {GAMEBASE_LINK_CLASS, REGION_LINK_CLASS, COMMUNITY_LINK_CLASS})
    {
        m_kLinks.emplace_back(NewLink(iClass));
        LinkConnection& kLink = *m_kLinks.back();
        kLink.GetAcceptInfo()->SetAddr(TDsAddress(kHost, 0, TDsAddress::UNASSIGNED_PORT));
        if (!kLink.Init(TDS_CON_ACCEPT, this) || !kLink.Go(false, false, true, false) ||
            GetLinkPort(iClass) == 0)
        {
            sError = "server manager: cannot listen for the back-ends on " + std::string(kHost);
            return false;
        }
    }
    return true;
}

int ServerManagerApp::GetPort() const
{
    return ListenPort(m_kClients.GetAcceptorManager(false));
}

int ServerManagerApp::GetLinkPort(int iClassID) const
{
    for (const auto& pLink : m_kLinks)
        if (pLink->GetClassID() == iClassID)
            return ListenPort(pLink->GetAcceptorManager(false));
    return 0;
}

bool ServerManagerApp::AllBackendsRouted()
{
    if (!Running(FindStub(GAMEBASE_STUB, m_kScenario.iGamebaseID)) ||
        !Running(FindStub(COMMUNITY_STUB, m_kScenario.iCommunityID)))
        return false;
    for (const Region& kRegion : m_kScenario.kRegions)
        if (!Running(FindStub(REGION_STUB, kRegion.iInstance)))
            return false;
    return true;
}

void ServerManagerApp::OnRecvIdentityInfo(TDsMsg* pMsg, TDsStub* pStub)
{
    VSvMsgIdentityInfo* pIdentity = static_cast<VSvMsgIdentityInfo*>(pMsg);
    const int iID = pIdentity->m_iID;
    switch (pStub->GetStubType())
    {
    case VSV_CLIENT_STUB:
    {
        const int iCode = m_kDirectory.GetLoginCode(iID);
        if (iCode == 0 || iCode != pIdentity->m_iLoginCode || pIdentity->m_iSubID != 0)
        {
            Refuse(pStub, REASON_LOGIN_CODE, "identity does not match a login");
            return;
        }
        if (!ActivateStub(iID, pStub, true))
            return;
        VSvMsgIdentityInfo kAnswer;
        kAnswer.m_iID = m_kScenario.iServerManagerID;
        kAnswer.m_iSubID = m_kScenario.iGamebaseID;
        SendToStub(&kAnswer, pStub);
        return;
    }
    // A back-end already running under its id stays: a second one is told
    // "Duplicate Connection", so nothing on the loopback can take its place.
    case GAMEBASE_STUB:
        if (iID != m_kScenario.iGamebaseID)
            break;
        ActivateStub(iID, pStub, false);
        return;
    case COMMUNITY_STUB:
        if (iID != m_kScenario.iCommunityID)
            break;
        ActivateStub(iID, pStub, false);
        return;
    case REGION_STUB:
        for (const Region& kRegion : m_kScenario.kRegions)
            if (kRegion.iInstance == iID)
            {
                ActivateStub(iID, pStub, false);
                return;
            }
        break;
    default:
        return;
    }
    Refuse(pStub, REASON_INVALID, "not a back-end of the scenario");
}

// ---------------------------------------------------------------------------
// Back-ends

BackendApp::BackendApp(const std::string& sName, const Scenario& kScenario, Directory& kDirectory,
                       int iStubType, int iID, int iLinkClass, int iClientClass)
    : ServerApp(sName, kScenario, kDirectory), m_pLink(NewLink(iLinkClass)),
      m_pClients(NewClientConnection(iClientClass)), m_iStubType(iStubType), m_iID(iID),
      m_iLinkClass(iLinkClass), m_iClientClass(iClientClass)
{
}

BackendApp::~BackendApp()
{
    m_pClients->ReleaseStubManagers();
    m_pLink->ReleaseStubManagers();
}

void BackendApp::RegisterMsgFunctions()
{
    ServerApp::RegisterMsgFunctions();
    TDS_MSG_FUN(ID_OF_VSvMsgIdentityInfo, OnRecvIdentityInfo);
}

bool BackendApp::Go(int iServerManagerPort, std::string& sError)
{
    m_pLink->GetConnectInfo()->Insert(TDsAddress(kHost, iServerManagerPort, TDsAddress::UNASSIGNED_PORT));
    m_pClients->GetAcceptInfo()->SetAddr(GetAddress());
    if (m_pLink->Init(TDS_CON_CONNECT, this) && m_pLink->Go(true, true, true, true) &&
        m_pClients->Init(TDS_CON_ACCEPT, this) && m_pClients->Go(m_pLink.get(), false, false, true, false))
        return true;
    sError = GetAppName().GetBuffer() + std::string(": cannot start its links");
    return false;
}

TDsStub* BackendApp::FindClient(int iClientID)
{
    return FindStub(VSV_VIR_CLIENT_STUB, iClientID);
}

void BackendApp::OnConnected(TDsMsg* pMsg, TDsStub* pStub)
{
    if (pStub->GetStubType() == kServerManagerStub)
    {
        // The server manager is the scenario's; this back-end announces itself.
        ActivateStub(m_kScenario.iServerManagerID, pStub, true);
        VSvMsgIdentityInfo kIdentity;
        kIdentity.m_iID = m_iID;
        SendToStub(&kIdentity, pStub);
    }
    TDsApp::OnConnected(pMsg, pStub);
}

void BackendApp::OnRecvIdentityInfo(TDsMsg* pMsg, TDsStub* pStub)
{
    if (pStub->GetStubType() != VSV_VIR_CLIENT_STUB)
        return;
    // A repeated identity changes nothing.
    if (Running(pStub))
        return;
    OnClientIdentity(static_cast<VSvMsgIdentityInfo*>(pMsg), pStub);
}

GamebaseApp::GamebaseApp(const Scenario& kScenario, Directory& kDirectory)
    : BackendApp("Gamebase", kScenario, kDirectory, GAMEBASE_STUB, kScenario.iGamebaseID, GAMEBASE_LINK_CLASS,
                 VSV_GAMEBASE_FROM_CLIENT_VIR_CONNECTION)
{
}

void GamebaseApp::OnClientIdentity(VSvMsgIdentityInfo* pMsg, TDsStub* pStub)
{
    const int iAccountID = pMsg->m_iID;
    const int iCode = m_kDirectory.GetLoginCode(iAccountID);
    if (iCode == 0 || iCode != pMsg->m_iLoginCode)
    {
        Refuse(pStub, REASON_LOGIN_CODE, "identity does not match a login");
        return;
    }
    if (pMsg->m_iSubID != m_kScenario.iServerManagerID)
    {
        Refuse(pStub, REASON_INVALID, "another server manager");
        return;
    }
    const int iClientID = m_kDirectory.AddClient(iAccountID);
    if (!ActivateStub(iClientID, pStub, true))
        return;
    const Region& kRegion = m_kScenario.kRegions.front();
    VSvMsgServerAddr kRegionAddr;
    kRegionAddr.SetVirAddress(
        VSV_REGION_FROM_CLIENT_VIR_CONNECTION,
        BackendAddress(REGION_STUB, kRegion.iInstance, VSV_REGION_FROM_CLIENT_VIR_CONNECTION));
    kRegionAddr.SetClientInfo(iClientID, iCode);
    SendToStub(&kRegionAddr, pStub);
    VSvMsgServerAddr kCommunityAddr;
    kCommunityAddr.SetVirAddress(
        VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION,
        BackendAddress(COMMUNITY_STUB, m_kScenario.iCommunityID, VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION));
    kCommunityAddr.SetClientInfo(iClientID, iCode);
    SendToStub(&kCommunityAddr, pStub);
}

bool ServerGameObject::AcceptSyncLevels(TDsStub* /*pStub*/, int /*iSyncLevelDL*/, int iSyncLevelUL)
{
    // No client owns a scene object yet: nothing of theirs may reach it.
    return iSyncLevelUL == 0;
}

bool ServerGameObject::AcceptSwitchSyncRole(TDsStub* /*pStub*/)
{
    return false;
}

RegionApp::RegionApp(const Scenario& kScenario, const Region& kRegion, Directory& kDirectory)
    : BackendApp("Region" + std::to_string(kRegion.iInstance), kScenario, kDirectory, REGION_STUB,
                 kRegion.iInstance, REGION_LINK_CLASS, VSV_REGION_FROM_CLIENT_VIR_CONNECTION),
      m_kRegion(kRegion)
{
    m_pSceneMap = std::make_unique<VSvGameMapEntity>();
    m_pSceneMap->SetSyncSystem(GetSyncSystem());
    m_pSceneMap->SetEntityType(SCENE_MAP_TYPE);
    m_pSceneMap->Register(kRegion.iInstance);
    for (const SceneObject& kObject : kScenario.kSceneObjects)
    {
        auto pObject = std::make_unique<ServerGameObject>();
        pObject->SetSyncSystem(GetSyncSystem());
        pObject->Register(kObject.iEntityID);
        pObject->SetPlayer(kObject.iPlayer);
        pObject->SetElement3(kObject.iValue);
        const int iKey = (VSvGameObjEntity::DEFAULT_ENTITY_TYPE << 24) | kObject.iEntityID;
        m_pSceneMap->InsertContainer(iKey,
                                     new VSvGameMeContainer(iKey, VSvGameObjEntity::DEFAULT_ENTITY_TYPE));
        m_kObjects.push_back(std::move(pObject));
    }
    m_pScoreMap = std::make_unique<VSvEnScoreMap>();
    m_pScoreMap->SetSyncSystem(GetSyncSystem());
    m_pScoreMap->Register(VSvEnScoreMap::MakeScoreMapID(SCORE_MAP_TYPE, SCORE_MAP_ID));
}

RegionApp::~RegionApp()
{
    // The entities leave the sync system before the application's systems go.
    m_pScoreMap.reset();
    m_pSceneMap.reset();
    m_kObjects.clear();
}

void RegionApp::RegisterMsgFunctions()
{
    BackendApp::RegisterMsgFunctions();
    TDS_MSG_FUN(ID_OF_VSvMsgStageReady, OnRecvStageReady);
}

ServerGameObject* RegionApp::FindObject(int iEntityID)
{
    for (auto& pObject : m_kObjects)
        if (pObject->GetEntityID() == iEntityID)
            return pObject.get();
    return nullptr;
}

void RegionApp::OnClientIdentity(VSvMsgIdentityInfo* pMsg, TDsStub* pStub)
{
    const Directory::Client* pClient = m_kDirectory.FindClient(pMsg->m_iID);
    if (pClient == nullptr)
    {
        Refuse(pStub, REASON_INVALID, "unknown client id");
        return;
    }
    if (pClient->iLoginCode != pMsg->m_iLoginCode)
    {
        Refuse(pStub, REASON_LOGIN_CODE, "login code of another client");
        return;
    }
    if (!ActivateStub(pMsg->m_iID, pStub, true))
        return;
    VSvMsgIdentityInfo kAnswer;
    kAnswer.m_iID = m_kRegion.iInstance;
    kAnswer.m_iSubID = m_kRegion.iID;
    kAnswer.m_Info.SetValue("Name", m_kRegion.sName.c_str());
    kAnswer.m_Info.SetValue("SceneFile", m_kRegion.sSceneFile.c_str());
    kAnswer.m_Info.SetValue("Client", std::to_string(pMsg->m_iID).c_str());
    SendToStub(&kAnswer, pStub);
}

void RegionApp::OnRecvStageReady(TDsMsg* /*pMsg*/, TDsStub* pStub)
{
    if (pStub->GetStubType() != VSV_VIR_CLIENT_STUB || !Running(pStub))
        return;
    VSvMsgStageReady kReady;
    SendToStub(&kReady, pStub);
    VSvMsgGameWorldTime kTime;
    kTime.m_iWorldTime = m_kScenario.iWorldTime;
    SendToStub(&kTime, pStub);
    VSvScMsgCreateMap kMap;
    kMap.m_iMapType = SCENE_MAP_TYPE;
    kMap.m_iMapID = m_kRegion.iInstance;
    SendToStub(&kMap, pStub);
}

CommunityApp::CommunityApp(const Scenario& kScenario, Directory& kDirectory)
    : BackendApp("Community", kScenario, kDirectory, COMMUNITY_STUB, kScenario.iCommunityID,
                 COMMUNITY_LINK_CLASS, VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION)
{
}

void CommunityApp::OnClientIdentity(VSvMsgIdentityInfo* pMsg, TDsStub* pStub)
{
    if (m_kDirectory.FindClient(pMsg->m_iID) == nullptr)
    {
        Refuse(pStub, REASON_INVALID, "unknown client id");
        return;
    }
    ActivateStub(pMsg->m_iID, pStub, true);
}

// ---------------------------------------------------------------------------
// The server

Server::Server(const Scenario& kScenario) : m_kScenario(kScenario) {}

Server::~Server()
{
    // Clients' links go before the server manager that carries them.
    m_pCommunity.reset();
    m_kRegions.clear();
    m_pGamebase.reset();
    m_pMasterLogin.reset();
    m_pServerManager.reset();
}

void Server::Step(float fDt)
{
    m_pServerManager->Step(fDt);
    m_pMasterLogin->Step(fDt);
    m_pGamebase->Step(fDt);
    for (auto& pRegion : m_kRegions)
        pRegion->Step(fDt);
    m_pCommunity->Step(fDt);
}

bool Server::IsReady()
{
    return m_pServerManager->AllBackendsRouted();
}

std::unique_ptr<Server> Start(const Scenario& kScenario, std::string& sError)
{
    if (kScenario.kAccounts.empty() || kScenario.kRegions.empty())
    {
        sError = "the scenario names no account or no region";
        return nullptr;
    }
    std::unique_ptr<Server> pServer(new Server(kScenario));
    Server& kServer = *pServer;
    const Scenario& kHeld = kServer.m_kScenario;
    kServer.m_pDirectory = std::make_unique<Directory>(kHeld.kAccounts);
    Directory& kDirectory = *kServer.m_pDirectory;
    kServer.m_pServerManager = std::make_unique<ServerManagerApp>(kHeld, kDirectory);
    kServer.m_pMasterLogin = std::make_unique<MasterLoginApp>(kHeld, kDirectory);
    kServer.m_pGamebase = std::make_unique<GamebaseApp>(kHeld, kDirectory);
    for (const Region& kRegion : kHeld.kRegions)
        kServer.m_kRegions.push_back(std::make_unique<RegionApp>(kHeld, kRegion, kDirectory));
    kServer.m_pCommunity = std::make_unique<CommunityApp>(kHeld, kDirectory);

    if (!kServer.m_pServerManager->Listen(sError) || !kServer.m_pMasterLogin->Listen(sError))
        return nullptr;
    kServer.m_pMasterLogin->SetServerManagerPort(kServer.m_pServerManager->GetPort());
    ServerManagerApp& kManager = *kServer.m_pServerManager;
    if (!kServer.m_pGamebase->Go(kManager.GetLinkPort(GAMEBASE_LINK_CLASS), sError) ||
        !kServer.m_pCommunity->Go(kManager.GetLinkPort(COMMUNITY_LINK_CLASS), sError))
        return nullptr;
    for (auto& pRegion : kServer.m_kRegions)
        if (!pRegion->Go(kManager.GetLinkPort(REGION_LINK_CLASS), sError))
            return nullptr;
    for (ServerApp* pApp : std::initializer_list<ServerApp*>{
             &kManager, kServer.m_pMasterLogin.get(), kServer.m_pGamebase.get(), kServer.m_pCommunity.get()})
        pApp->Initialize();
    for (auto& pRegion : kServer.m_kRegions)
        pRegion->Initialize();
    return pServer;
}
} // namespace platformserver
