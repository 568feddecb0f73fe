/*
 * Runs one client stage: the constructor builds the five server connections and the entity system,
 * and the message handlers walk the connect sequence from one server to the next. A connected
 * notice makes the client send its identity on that stub. An identity reply activates the stub
 * under the id the server announced, records the ids in the members and may start the next
 * connection. A server-address message sets or replaces the server-manager, region or community
 * destination. Enter moves the connections, entity system, routes and ids out of the previous
 * stage, and buffered messages wait until their stub runs.
 */
#include "Client/VSvCtClient.h"

#include "Connections/VSvConnections.h"
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsRouteIdentifyInfo.h"
#include "Distributed/TDsRouterSystem.h"
#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsVirAddress.h"
#include "Distributed/TDsVirStub.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Entities/VSvGameEntity.h"
#include "Main/TMnMain.h"
#include "Messages/VSvBufferedMessage.h"
#include "Messages/VSvSystemMsg.h"
#include "Stubs/VSvStub.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"
#include "World/VSvTimeManager.h"

#include <cerrno>
#include <cstdint>
#include <sys/random.h>

namespace
{
// OnRecvStageReady logs this line when the region answers the stage-ready.
const char* const kAllReady = "************All Ready Start to Play*************";
// A refused peer is told why before its link closes: without a delay a
// standard stub's link closes before the request is flushed.
const float kRefusalDelay = 0.5f;

// Both option sets have bLinkOption on; only the retry flag differs between them.
TDsGoOptions MakeGoOptions(bool bRetryConnect)
{
    TDsGoOptions kOptions;
    kOptions.bRetryConnect = bRetryConnect;
    kOptions.bLinkOption = true;
    return kOptions;
}
// The servers behind the server manager are tried again after a refusal; the
// server manager itself gets one try per address it was given.
const TDsGoOptions kServerLinkGo = MakeGoOptions(true);
const TDsGoOptions kServerManagerGo = MakeGoOptions(false);

// The text goes through "%s", so a '%' inside it is printed as it is and not read as a format
// directive.
void Log(const char* pcText)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%s", pcText);
}

// Appends a destination; only a connecting connection has one to take.
template <class Connection, class Addr> void InsertConnectInfo(Connection* pConnection, const Addr& addr)
{
    TUT_ASSERT(pConnection);
    if (pConnection->GetConnectorManager(false) == nullptr)
        TUtAssert("m_pConnector && \"Insert connect info. but m_pConnector=NULL\"");
    pConnection->GetConnectInfo()->Insert(addr);
}

// A null connection is accepted, so the stage helpers still work after ReleaseConnections has
// emptied a member.
template <class Connection> void ClearConnectInfo(Connection* pConnection)
{
    if (pConnection)
        pConnection->GetConnectInfo()->Clear();
}

// A null connection gives a null connector; every helper below relies on this to skip connections
// that are gone.
template <class Connection> TDsStubManager* ConnectorOf(Connection* pConnection)
{
    return pConnection ? pConnection->GetConnectorManager(false) : nullptr;
}

// Index 0 of the connection's stubs; a null result makes SendToRegion, SendToGamebase and
// SendToCommunity answer false.
template <class Connection> TDsStub* FirstStubOf(Connection* pConnection)
{
    return pConnection ? pConnection->GetStub(0) : nullptr;
}

template <class Connection> void DisconnectAllOf(Connection* pConnection)
{
    if (TDsStubManager* pConnector = ConnectorOf(pConnection))
        pConnector->DisconnectAll();
}

// Stubs still on their way to an earlier address stop; those that got
// through stay.
template <class Connection> void CancelConnecting(Connection* pConnection)
{
    TDsStubManager* pConnector = ConnectorOf(pConnection);
    if (pConnector == nullptr)
        return;
    for (TDsStub* pStub : pConnector->GetStubsByLocalID())
    {
        if (!pConnector->IsConnecting(pStub))
            continue;
        // Reconnect is cleared before the disconnect, so the stub is not left set to dial its old
        // address again.
        pStub->SetReconnect(false);
        pStub->Disconnect(0, 0.0f, true);
    }
}

// Sends an identity on the stub: only the named fields, the rest 0.
void SendIdentity(VSvAppBase* pApp, TDsStub* pStub, int iID, int iSubID, int iLoginCode)
{
    VSvMsgIdentityInfo kIdentity;
    kIdentity.m_iID = iID;
    kIdentity.m_iSubID = iSubID;
    kIdentity.m_iLoginCode = iLoginCode;
    // The send result is ignored; SendToStub answers 0 when there is no stub.
    pApp->SendToStub(&kIdentity, pStub);
}
} // namespace

// Asks the kernel for two bytes and redraws a result of 0, so the code stays in 1..65535 and never
// equals the 0 the community identity and an unset member carry.
int VSvCtClient::DrawLoginCode()
{
    for (;;)
    {
        uint16_t uCode = 0;
        const ssize_t iRead = getrandom(&uCode, sizeof(uCode), 0);
        if (iRead == ssize_t(sizeof(uCode)))
        {
            if (uCode != 0)
                return uCode;
            continue;
        }
        // Interrupted before the pool answered: ask again. Any other failure
        // leaves no safe source, and a guessable code must not go out.
        if (iRead < 0 && errno == EINTR)
            continue;
        TUtAssert("getrandom() for the login code");
    }
}

VSvCtClient::VSvCtClient(float fSystemRate) : VSvApp(fSystemRate)
{
    // This code holds only until a server-address message hands over the server's code, or until
    // Enter copies the previous stage's code.
    m_iLoginCode = DrawLoginCode();
    m_pGamebase = std::make_unique<VSvGamebaseFromClientVirConnection>();
    m_pRegion = std::make_unique<VSvRegionFromClientVirConnection>();
    m_pCommunity = std::make_unique<VSvCommunityFromClientVirConnection>();
    m_pMasterLogin = std::make_unique<VSvMasterLoginFromClientConnection>();
    m_pServerManager = std::make_unique<VSvServerManagerFromClientConnection>();
    // Every connection is set up as a connecting side with this stage as its application before
    // any of them is given a destination.
    m_pGamebase->Init(TDS_CON_CONNECT, this);
    m_pRegion->Init(TDS_CON_CONNECT, this);
    m_pCommunity->Init(TDS_CON_CONNECT, this);
    m_pMasterLogin->Init(TDS_CON_CONNECT, this);
    m_pServerManager->Init(TDS_CON_CONNECT, this);
    m_pEntitySystem = std::make_unique<VSvCtEntitySystem>();
    // The region alone announces the scene; the server manager alone may
    // stop the program.
    m_pEntitySystem->AddCreateMapStubType(VSV_VIR_REGION_STUB);
    AllowShutdownFrom(VSV_SERVER_MANAGER_STUB);
    // The entity system is registered only after its map-creating stub type is set.
    RegisterSystem(m_pEntitySystem.get());
}

VSvCtClient::~VSvCtClient()
{
    // Releases in ReleaseConnections' order rather than in the reverse order the members are
    // declared.
    ReleaseConnections();
}

void VSvCtClient::RegisterMsgFunctions()
{
    // The base handlers are registered first; the client's handlers are added after them.
    VSvApp::RegisterMsgFunctions();
    TDS_MSG_FUN(ID_OF_TDsMsgStubConnected, OnConnected);
    TDS_MSG_FUN(ID_OF_TDsMsgStubDisconnected, OnDisconnected);
    TDS_MSG_FUN(ID_OF_VSvMsgIdentityInfo, OnRecvIdentityInfo);
    TDS_MSG_FUN(ID_OF_VSvMsgServerAddr, OnRecvServerManagerAddr);
    TDS_MSG_FUN(ID_OF_VSvMsgVirDest, OnRecvVirDest);
    TDS_MSG_FUN(ID_OF_VSvMsgStageReady, OnRecvStageReady);
    TDS_MSG_FUN(ID_OF_VSvMsgGameWorldTime, OnRecvGameWorldTime);
    TDS_MSG_FUN(ID_OF_VSvMsgRegionState, OnRecvRegionState);
}

bool VSvCtClient::Initialize()
{
    if (!VSvApp::Initialize())
        return false;
    // With a main object, its configuration is copied in and also passed to the master login;
    // without one, the application's own configuration is read instead.
    TMnMain* pMain = GetMain();
    if (pMain)
        GetConfig().Copy(pMain->GetConfig(), true);
    // Initialize fails when the master-login address cannot be read.
    return m_pMasterLogin->RetrieveConnecionInfo(pMain ? pMain->GetConfig() : GetConfig());
}

// ---------------------------------------------------------------- stubs

TDsStub* VSvCtClient::GetServerManagerStub() const
{
    return FirstStubOf(m_pServerManager.get());
}

TDsStub* VSvCtClient::GetMasterLoginStub() const
{
    return FirstStubOf(m_pMasterLogin.get());
}

TDsStub* VSvCtClient::GetGamebaseStub() const
{
    return FirstStubOf(m_pGamebase.get());
}

TDsStub* VSvCtClient::GetRegionStub() const
{
    return FirstStubOf(m_pRegion.get());
}

TDsStub* VSvCtClient::GetCommunityStub() const
{
    return FirstStubOf(m_pCommunity.get());
}

bool VSvCtClient::SendToRegion(TDsMsg* pMsg)
{
    TDsStub* pStub = GetRegionStub();
    // Short-circuits to false without a region stub; otherwise true when SendToStub answers
    // non-zero.
    return pStub && SendToStub(pMsg, pStub) != 0;
}

bool VSvCtClient::SendToGamebase(TDsMsg* pMsg)
{
    TDsStub* pStub = GetGamebaseStub();
    return pStub && SendToStub(pMsg, pStub) != 0;
}

bool VSvCtClient::SendToCommunity(TDsMsg* pMsg)
{
    TDsStub* pStub = GetCommunityStub();
    return pStub && SendToStub(pMsg, pStub) != 0;
}

bool VSvCtClient::SendStageReady()
{
    VSvMsgStageReady kReady;
    // Looks up the region stub by instance id rather than taking the first stub. A missing stub
    // reaches SendToStub as null, and true is returned in every case.
    SendToStub(&kReady, m_pRegion ? m_pRegion->GetStub(m_iRegionInstanceID) : nullptr);
    return true;
}

// ---------------------------------------------------------------- notices

void VSvCtClient::OnConnected(TDsMsg* pMsg, TDsStub* pStub)
{
    // A null stub switches on type 0, which no case matches, so only the framework handler below
    // runs.
    switch (pStub ? pStub->GetStubType() : 0)
    {
    case VSV_SERVER_MANAGER_STUB:
        Log("Successfully connected with ServerManager...");
        SendIdentity(this, pStub, m_iAccountID, 0, m_iLoginCode);
        break;
    case VSV_VIR_GAMEBASE_SERVER_STUB:
    {
        Log("Successfully connect to virtual Gamebase Server...");
        // The gamebase stub is activated under m_iGamebaseID, the sub id the server manager's
        // identity supplied. Its identity then carries the server-manager stub's id as sub id, or
        // 0 when that stub is gone.
        ActivateStub(m_iGamebaseID, pStub, true);
        TDsStub* pServerManager = GetServerManagerStub();
        SendIdentity(this, pStub, m_iAccountID, pServerManager ? pServerManager->StubID() : 0, m_iLoginCode);
        break;
    }
    case VSV_VIR_COMMUNITY_SERVER_STUB:
        Log("Successfully connect to virtual Community Server...");
        // The community identity carries the client id and no login code.
        SendIdentity(this, pStub, m_iClientID, 0, 0);
        break;
    case VSV_VIR_REGION_STUB:
    {
        // Only a virtual stub has a peer address; any other stub logs an empty string.
        const TUtString sPeer = pStub->ClsType() == TDsStub::TDS_STUB_CLS_TYPE_VIR
                                    ? static_cast<TDsVirStub*>(pStub)->GetPeerAddress().ToString()
                                    : TUtString();
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "Successfully connect to virtual Region(%s) ...", sPeer.GetBuffer());
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "Send ID", "Client(%d) to Region",
                  m_iClientID);
        SendIdentity(this, pStub, m_iClientID, 0, m_iLoginCode);
        break;
    }
    default:
        break;
    }
    // The qualified call runs the framework's handler for every stub type after the per-type work.
    TDsApp::OnConnected(pMsg, pStub);
}

void VSvCtClient::OnDisconnected(TDsMsg* pMsg, TDsStub* pStub)
{
    switch (pStub ? pStub->GetStubType() : 0)
    {
    case VSV_GAMEBASE_SERVER_STUB:
        Log("Disconnect to a Gamebase Server...");
        break;
    case VSV_SERVER_MANAGER_STUB:
        Log("Disconnect to a ServerManager...");
        break;
    case VSV_VIR_GAMEBASE_SERVER_STUB:
        Log("Disconnect to virtual Gamebase Server...");
        break;
    case VSV_VIR_REGION_STUB:
        Log("Disconnect to virtual Region Server...");
        // m_iRegionTranslating is 1 only when a region address arrived while a region was running
        // or hand-shaken, so this line tells a region switch apart from a plain loss.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "", "%s",
                  m_iRegionTranslating == 1 ? "Disconnect Region on Translating" : "Disconnect Region known");
        break;
    default:
        break;
    }
    TDsApp::OnDisconnected(pMsg, pStub);
}

// ---------------------------------------------------------------- the road

void VSvCtClient::_Refuse(TDsStub* pStub, const char* pcWhy, int iValue)
{
    // Both identity paths report under the OnRecvIdentityInfo name.
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "VSvCtClient::OnRecvIdentityInfo()",
              "%s(%d:%d) refused: %s %d", pStub->GetStubName(), pStub->GetStubType(), pStub->StubID(), pcWhy,
              iValue);
    // A stub with the middleware mix-in is sent a disconnect request with reason 0, delayed by
    // kRefusalDelay; any other stub is disconnected at once.
    if (VSvStub* pMixIn = VSvStub::GetVSvStub(pStub))
        pMixIn->SendDisconnectReq(0, kRefusalDelay);
    else
        pStub->Disconnect(0, 0.0f, true);
}

void VSvCtClient::OnRecvIdentityInfo(TDsMsg* pMsg, TDsStub* pStub)
{
    // A null stub and any stub type not listed below are ignored.
    if (pStub == nullptr)
        return;
    switch (pStub->GetStubType())
    {
    case VSV_SERVER_MANAGER_STUB:
        _OnServerManagerIdentity(pMsg, pStub);
        break;
    case VSV_VIR_REGION_STUB:
        _OnRegionIdentity(pMsg, pStub);
        break;
    case VSV_MASTER_LOGIN_SERVER_STUB:
    {
        const int iAccountID = static_cast<VSvMsgIdentityInfo*>(pMsg)->m_iID;
        // The master-login stub always takes id 1. The account id comes from the message only when
        // the activation succeeds, so a message with id 42 sets m_iAccountID to 42 only after
        // ActivateStub answers true.
        if (ActivateStub(1, pStub, true))
            m_iAccountID = iAccountID;
        break;
    }
    default:
        break;
    }
}

void VSvCtClient::_OnServerManagerIdentity(TDsMsg* pMsg, TDsStub* pStub)
{
    const VSvMsgIdentityInfo* pIdentity = static_cast<VSvMsgIdentityInfo*>(pMsg);
    Log("Recv Identity Info. from Server Manager...");
    // A number the peer sends: out of range is refused, never asserted.
    if (pIdentity->m_iID < 0 || pIdentity->m_iID >= VSV_MAXIMUM_SERVER_MANAGERS)
    {
        _Refuse(pStub, "server-manager id", pIdentity->m_iID);
        return;
    }
    // With bReplaceOld set, a false answer means the stub was refused and already disconnected, so
    // nothing further is recorded.
    if (!ActivateStub(pIdentity->m_iID, pStub, true))
        return;
    // This sub id is the gamebase id that ConnectGamebase addresses and that OnConnected later
    // activates the gamebase stub under.
    m_iGamebaseID = pIdentity->m_iSubID;
    ConnectGamebase(pStub);
}

void VSvCtClient::_OnRegionIdentity(TDsMsg* pMsg, TDsStub* pStub)
{
    const VSvMsgIdentityInfo* pIdentity = static_cast<VSvMsgIdentityInfo*>(pMsg);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Recv Identity Info. from Region...%d, Inst..%d",
              pIdentity->m_iSubID, pIdentity->m_iID);
    const TUtString* pName = pIdentity->m_Info.GetValue("Name");
    const TUtString* pScene = pIdentity->m_Info.GetValue("SceneFile");
    const TUtString* pClient = pIdentity->m_Info.GetValue("Client");
    // A region that names another client speaks to someone else.
    if (pClient && pClient->ToInt() != m_iClientID)
    {
        _Refuse(pStub, "the region names client", pClient->ToInt());
        return;
    }
    if (!ActivateStub(pIdentity->m_iID, pStub, true))
        return;
    // The ids are stored only after activation, and the translating flag is cleared because the
    // region switch has now finished.
    m_iRegionInstanceID = pIdentity->m_iID;
    m_iRegionID = pIdentity->m_iSubID;
    m_iRegionTranslating = 0;
    if (pName && pScene && pClient)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "Get Scene information Name:%s, ID:%d, File:%s", pName->GetBuffer(), m_iRegionID,
                  pScene->GetBuffer());
    // Whether the stage-ready goes out is left to the stage's OnRegionIdentified.
    if (OnRegionIdentified(m_iRegionID) != 0)
        SendStageReady();
}

void VSvCtClient::ConnectGamebase(TDsStub* pServerManagerStub)
{
    // The gamebase is reached as a virtual destination carried over the server manager's standard
    // link, so a virtual or missing stub stops here.
    if (pServerManagerStub == nullptr || pServerManagerStub->ClsType() != TDsStub::TDS_STUB_CLS_TYPE_STD)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "VSvCtClient::ConnectGamebase()",
                  "the gamebase is reached through a standard server-manager stub only");
        return;
    }
    // The connection class id fills the bits above the low 8, and the low byte is 0: a class id of
    // 3 would give 768, and the assert bounds the result.
    const int iChannelType = (VSV_GAMEBASE_FROM_CLIENT_VIR_CONNECTION << 8) + 0;
    TUT_ASSERT(iChannelType <= TDS_MAX_VIR_CHANNEL_TYPE);
    InsertConnectInfo(m_pGamebase.get(),
                      TDsVirAddress(VSV_GAMEBASE_SERVER_STUB, m_iGamebaseID, iChannelType));
    // The server-manager connection serves as the host the virtual gamebase stub travels through,
    // with retry on.
    m_pGamebase->Go(m_pServerManager.get(), kServerLinkGo);
}

void VSvCtClient::OnRecvServerManagerAddr(TDsMsg* pMsg, TDsStub* pStub)
{
    const int iFrom = pStub ? pStub->GetStubType() : 0;
    // Addresses are taken only from the gamebase, virtual gamebase and master-login stubs; from
    // any other sender, or from no stub, the message is dropped.
    if (iFrom != VSV_GAMEBASE_SERVER_STUB && iFrom != VSV_VIR_GAMEBASE_SERVER_STUB &&
        iFrom != VSV_MASTER_LOGIN_SERVER_STUB)
        return;
    const VSvMsgServerAddr* pAddr = static_cast<VSvMsgServerAddr*>(pMsg);
    Log("Recv Server Manager Addr...");
    switch (pAddr->m_iConnectionClassID)
    {
    case VSV_SERVER_MANAGER_FROM_CLIENT_CONNECTION:
    {
        m_iLoginCode = pAddr->m_iLoginCode;
        // The address is written to the configuration that RetrieveConnecionInfo is handed below.
        GetConfig().SetValue("SERVERMANAGERCONNECTADDRESS", pAddr->m_Address.GetHost());
        TUtString sPort;
        sPort.Format("%d", pAddr->m_Address.GetPort());
        GetConfig().SetValue("SERVERMANAGERCONNECTPORT", sPort);
        // The newest address replaces the earlier ones: connecting to an
        // old server manager would hand it a login code it never issued.
        ClearConnectInfo(m_pServerManager.get());
        // Destinations are emptied first, then stubs still dialling an older address are stopped,
        // so Go works from this address alone.
        CancelConnecting(m_pServerManager.get());
        if (m_pServerManager->RetrieveConnecionInfo(GetConfig()))
            m_pServerManager->Go(kServerManagerGo);
        else
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_WARNING,
                      "VSvCtClient::OnRecvServerManagerAddr Warning !",
                      "retrieve Info of Server manager from Client connection fail...");
        break;
    }
    case VSV_REGION_FROM_CLIENT_VIR_CONNECTION:
    {
        TDsStubManager* pConnector = ConnectorOf(m_pRegion.get());
        // The running region stub is sought by instance id only when an id is known (non-zero).
        TDsStub* pCurrent =
            pConnector && m_iRegionInstanceID ? pConnector->FindStub(m_iRegionInstanceID) : nullptr;
        const bool bRunning = pCurrent && pCurrent->StubState() == TDsBase::TDS_SERVICE_RUNNING;
        // Either a running region stub or any hand-shaken one marks the switch as translating
        // before all region stubs are dropped.
        if (bRunning || (pConnector && pConnector->GetHandshakenCount() != 0))
            m_iRegionTranslating = 1;
        // Argument 0 disconnects every region stub, with none kept.
        DisconnectRegionStubs(0);
        m_iClientID = pAddr->m_iClientID;
        ClearConnectInfo(m_pRegion.get());
        InsertConnectInfo(m_pRegion.get(), pAddr->m_VirAddress);
        m_pRegion->Go(m_pServerManager.get(), kServerLinkGo);
        // The login code is replaced only after the region connection has been told to go.
        m_iLoginCode = pAddr->m_iLoginCode;
        break;
    }
    case VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION:
        // Community addresses are appended, and earlier ones are kept.
        InsertConnectInfo(m_pCommunity.get(), pAddr->m_VirAddress);
        m_pCommunity->Go(m_pServerManager.get(), kServerLinkGo);
        break;
    default:
        break;
    }
}

void VSvCtClient::DisconnectRegionStubs(int iKeepID)
{
    TDsStubManager* pConnector = ConnectorOf(m_pRegion.get());
    if (pConnector == nullptr)
        return;
    // 0 drops the whole connector; with iKeepID 12, stubs 11 and 13 go and stub 12 stays.
    if (iKeepID == 0)
    {
        pConnector->DisconnectAll();
        return;
    }
    for (TDsStub* pStub : pConnector->GetStubsByLocalID())
    {
        if (pStub->StubID() == iKeepID)
            continue;
        // Reconnect is cleared first, so a dropped stub does not dial again.
        pStub->SetReconnect(false);
        pStub->Disconnect(0, 0.0f, true);
    }
}

void VSvCtClient::OnRecvStageReady(TDsMsg* /*pMsg*/, TDsStub* /*pStub*/)
{
    Log(kAllReady);
}

void VSvCtClient::OnRecvGameWorldTime(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    if (m_pTimeManager)
        m_pTimeManager->SetWorldTime(uint64_t(static_cast<VSvMsgGameWorldTime*>(pMsg)->m_iWorldTime));
}

void VSvCtClient::OnEchoReply(TDsStub* pStub, int iEchoMs)
{
    if (pStub && pStub->GetStubType() == VSV_VIR_GAMEBASE_SERVER_STUB && m_pTimeManager)
        m_pTimeManager->SetLastEchoTime(float(iEchoMs / 1000.0));
}

void VSvCtClient::RunSystems(int iCount, float fElapsed)
{
    // The countdown fires once per ECHO_PERIOD_SECONDS; the echo, sent with 2 bounces, returns
    // once and reaches OnEchoReply.
    if (m_kEchoCountdown.Add(fElapsed))
        SendEcho(GetGamebaseStub(), 2, "");
    if (m_pTimeManager)
        m_pTimeManager->Tick(fElapsed);
    if (m_pEntitySystem)
        m_pEntitySystem->RunDelayLoadList(DELAY_LOAD_PER_STEP);
    // The middleware's own step runs after the client's work in each call.
    VSvApp::RunSystems(iCount, fElapsed);
}

// ---------------------------------------------------------------- status

TUtString VSvCtClient::GetClientStatus()
{
    TUtString sStatus;
    // The login code is never printed; a fixed mask stands in its place.
    sStatus.Format("Client ID %d; AccountID %d; LoginCode %s", m_iClientID, m_iAccountID, "*****");
    Log(sStatus.GetBuffer());
    return sStatus;
}

TUtString VSvCtClient::DumpRegionStatus()
{
    TUtString sText;
    // Each column is 10 characters wide, so the header and the row line up.
    sText.Format("%10s%10s%10s", "Region", "Player", "NPC");
    TDsStub* pRegion = GetRegionStub();
    const int iPlayers = m_pEntitySystem ? m_pEntitySystem->CountPlayerEntities() : 0;
    const int iNpcs = m_pEntitySystem ? m_pEntitySystem->CountNpcEntities() : 0;
    if (pRegion)
        sText.AppendFormat("\n%10d%10d%10d", pRegion->StubID(), iPlayers, iNpcs);
    else
        sText.AppendFormat("\n%10s%10d%10d", "(null)", iPlayers, iNpcs);
    Log(sText.GetBuffer());
    return sText;
}

void VSvCtClient::OnConsoleCommand(const TUtString* pWords, int iCount)
{
    // "dumpobj" needs exactly three words; "dumpobj 3 17" looks up FindObjEntity(3, 17). Unknown
    // words do nothing.
    if (pWords == nullptr || iCount <= 0)
        return;
    const TUtString& sWord = pWords[0];
    if (sWord == "st")
        DumpRegionStatus();
    else if (sWord == "cst")
        GetClientStatus();
    else if (sWord == "echotosm")
        SendEcho(GetServerManagerStub(), 2, "");
    else if (sWord == "echotorg")
        SendEcho(GetRegionStub(), 2, "");
    else if (sWord == "dumpobj" && iCount == 3 && m_pEntitySystem)
    {
        if (VSvGameObjEntity* pEntity = m_pEntitySystem->FindObjEntity(pWords[1].ToInt(), pWords[2].ToInt()))
            pEntity->DumpObj();
    }
}

// ---------------------------------------------------------------- buffering

void VSvCtClient::AddBufferedMessage(int iStubType, int iStubID, const TDsMsg& msg)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "VSvCtClient::AddBufferedMessage",
              "Need Testing");
    // The message is kept under its stub's type and id, the key SendBufferedMessages uses to look
    // the stub up.
    m_kBuffered.push_back(
        std::make_unique<VSvBufferedMessage>(this, TUtIntTypeIntID(iStubType, iStubID), msg));
}

void VSvCtClient::SendBufferedMessages()
{
    // i moves on only when an entry stays, because erase shifts the next entry into slot i. With
    // [A waiting, B ready, C ready], A stays at 0, B is sent and erased, then C is sent from slot
    // 1.
    for (size_t i = 0; i < m_kBuffered.size();)
    {
        const TUtIntTypeIntID& kKey = m_kBuffered[i]->GetStubKey();
        TDsStub* pStub = FindStub(kKey.m_iType, kKey.m_iID);
        if (pStub == nullptr || pStub->StubState() != TDsBase::TDS_SERVICE_RUNNING)
        {
            ++i;
            continue;
        }
        // An entry with no message is erased without sending.
        if (TDsMsg* pCopy = m_kBuffered[i]->GetMsg())
            SendToStub(pCopy, pStub);
        m_kBuffered.erase(m_kBuffered.begin() + long(i));
    }
}

// ---------------------------------------------------------------- stages

void VSvCtClient::ReleaseConnections()
{
    // Resetting each pointer deletes what this stage still owns; a member already moved away by
    // Enter is empty and is skipped.
    m_pMasterLogin.reset();
    m_pEntitySystem.reset();
    m_pServerManager.reset();
    m_pGamebase.reset();
    m_pRegion.reset();
    m_pCommunity.reset();
}

void VSvCtClient::ResetConnections(bool bClearAddresses)
{
    // Addresses are emptied only on request. The server-manager, community and region stubs are
    // disconnected in either case.
    if (bClearAddresses)
    {
        ClearConnectInfo(m_pGamebase.get());
        ClearConnectInfo(m_pCommunity.get());
        ClearConnectInfo(m_pServerManager.get());
        ClearConnectInfo(m_pRegion.get());
    }
    DisconnectAllOf(m_pServerManager.get());
    DisconnectAllOf(m_pCommunity.get());
    DisconnectAllOf(m_pRegion.get());
    if (m_pEntitySystem)
        m_pEntitySystem->Clear();
}

template <class Connection>
void VSvCtClient::_TakeConnection(std::unique_ptr<Connection>& pMine, std::unique_ptr<Connection>& pTheirs)
{
    // The previous stage's pointer is left empty, so the connection has a single owner from here
    // on.
    pMine = std::move(pTheirs);
    if (pMine == nullptr)
        return;
    // Init on a connection that has its manager only names the application.
    pMine->Init(TDS_CON_CONNECT, this);
    TDsStubManager* pConnector = pMine->GetConnectorManager(false);
    if (pConnector == nullptr)
        return;
    // The connector is removed from its old application before it joins this one, so it stays
    // registered with one application only.
    if (TDsApp* pOld = pConnector->GetParentApp())
        pOld->UnregisterStubManager(pConnector);
    // The connector's factory and receiver now point at this stage, so its messages reach this
    // stage's handlers.
    pConnector->SetMsgFactory(GetMsgFactory());
    pConnector->SetMsgReceiver(this, false);
    RegisterStubManager(pConnector);
    // A standard stub's link keeps the factory it was given.
    for (TDsStub* pStub : pConnector->GetStubsByLocalID())
        if (pStub->ClsType() == TDsStub::TDS_STUB_CLS_TYPE_STD && static_cast<TDsStdStub*>(pStub)->GetLink())
            static_cast<TDsStdStub*>(pStub)->SetMsgFactory(GetMsgFactory());
}

void VSvCtClient::_AddRouteTo(TDsStub* pStub)
{
    // Routes are added only for virtual stubs, and only when a router system exists.
    if (pStub == nullptr || pStub->ClsType() != TDsStub::TDS_STUB_CLS_TYPE_VIR ||
        GetRouterSystem() == nullptr)
        return;
    TDsVirStub* pVirStub = static_cast<TDsVirStub*>(pStub);
    TDsVirStubManager* pManager = pVirStub->GetVirStubManager();
    TDsStdStubManager* pHost = pManager ? pManager->GetStdStubManager() : nullptr;
    if (pHost == nullptr)
        return;
    // The route to the peer's virtual address goes through the standard stub manager that carries
    // the virtual stub.
    GetRouterSystem()->AddRoute(TDsRouteIdentifyInfo(pVirStub->GetPeerAddress()), pHost, nullptr);
}

void VSvCtClient::Enter(VSvCtClient* pPrevious)
{
    // A null or self predecessor leaves this stage untouched.
    if (pPrevious == nullptr || pPrevious == this)
        return;
    // The connections this stage's constructor built are deleted first, so the previous stage's
    // ones can take their places.
    ReleaseConnections();
    // Keys both stages hold keep this stage's entries.
    GetMsgFactory()->MergeFactory(*pPrevious->GetMsgFactory(), true);

    // The entity system moves to this stage's system list, so only this stage runs it.
    m_pEntitySystem = std::move(pPrevious->m_pEntitySystem);
    if (m_pEntitySystem)
    {
        pPrevious->UnregisterSystem(m_pEntitySystem.get());
        RegisterSystem(m_pEntitySystem.get());
    }

    _TakeConnection(m_pMasterLogin, pPrevious->m_pMasterLogin);
    _TakeConnection(m_pServerManager, pPrevious->m_pServerManager);
    _TakeConnection(m_pGamebase, pPrevious->m_pGamebase);
    _TakeConnection(m_pRegion, pPrevious->m_pRegion);
    _TakeConnection(m_pCommunity, pPrevious->m_pCommunity);

    _AddRouteTo(GetRegionStub());
    _AddRouteTo(GetGamebaseStub());
    _AddRouteTo(GetCommunityStub());

    // All systems count as go only if the previous stage was go and its initialized count matches
    // this stage's system count: 4 initialized against 5 systems gives false.
    const int iInitialized = pPrevious->GetInitializedSystemCount();
    SetInitializedSystemCount(iInitialized);
    SetAllSystemsGo(iInitialized == GetSystemCount() && pPrevious->IsAllSystemsGo());

    // Every id, the login code and the translating flag carry over, so the servers see the same
    // client after the stage switch.
    m_iRegionID = pPrevious->m_iRegionID;
    m_iAccountID = pPrevious->m_iAccountID;
    m_iClientID = pPrevious->m_iClientID;
    m_iLoginCode = pPrevious->m_iLoginCode;
    m_iRegionTranslating = pPrevious->m_iRegionTranslating;
    m_iGamebaseID = pPrevious->m_iGamebaseID;
    m_iPlayerID = pPrevious->m_iPlayerID;
    m_iRegionInstanceID = pPrevious->m_iRegionInstanceID;
}
