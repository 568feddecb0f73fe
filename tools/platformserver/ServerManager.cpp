/*
 * Accepts game clients on the scenario's server-manager port and opens one loopback listener for
 * each back-end kind (gamebase, region, community). Clients and back-ends both introduce
 * themselves with an identity message: a client must match its account's login code in the
 * directory, and a back-end's id must be one the scenario names, before its stub is activated. The
 * directory's session-end hook is set in the constructor and cleared in the destructor, and it
 * drops the older client when an account logs in again. AllBackendsRouted reports when every
 * back-end stub in the scenario is running.
 */
#include "ServerParts.h"

#include "Distributed/TDsRouterSystem.h"
#include "Messages/VSvSystemMsg.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtReport.h"

namespace platformserver
{
using namespace parts;

// ---------------------------------------------------------------------------
// Server manager

ServerManagerApp::ServerManagerApp(const Scenario& kScenario, Directory& kDirectory)
    : ServerApp("ServerManager", kScenario, kDirectory)
{
    GetRouterSystem()->SetRelayMode(true);
    // The lambda captures this, so the destructor clears the hook before the app goes away.
    m_kDirectory.SetSessionEnd([this](int iAccountID) { _EndSession(iAccountID); });
}

ServerManagerApp::~ServerManagerApp()
{
    m_kDirectory.SetSessionEnd(nullptr);
    // Every connection's stub managers are released, the client listener's first and then each
    // back-end link's.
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
    // A failure at any step, or a port that reads back as 0, counts as no listener.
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
        // Port 0 leaves the choice of port to the system; GetLinkPort reads back the bound port.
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
    // A back-end counts only if its stub exists and is in TDS_SERVICE_RUNNING; one region that is
    // not running keeps the whole result false.
    if (!Running(FindStub(GAMEBASE_STUB, m_kScenario.iGamebaseID)) ||
        !Running(FindStub(COMMUNITY_STUB, m_kScenario.iCommunityID)))
        return false;
    for (const Region& kRegion : m_kScenario.kRegions)
        if (!Running(FindStub(REGION_STUB, kRegion.iInstance)))
            return false;
    return true;
}

void ServerManagerApp::_EndSession(int iAccountID)
{
    TDsStub* pStub = FindStub(VSV_CLIENT_STUB, iAccountID);
    VSvStub* pMixIn = pStub ? VSvStub::GetVSvStub(pStub) : nullptr;
    if (pMixIn == nullptr)
        return;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "ServerManager",
              "account %d logged in again: its client %s(%d:%d) is dropped", iAccountID, pStub->GetStubName(),
              pStub->GetStubType(), pStub->StubID());
    // A second for the request to leave before the link closes.
    pMixIn->SendDisconnectReq(REASON_DUPLICATE, 1.0f);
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
        // A stored code of 0 is refused even when the client sends 0, and a client must send a sub
        // id of 0.
        if (iCode == 0 || iCode != pIdentity->m_iLoginCode || pIdentity->m_iSubID != 0)
        {
            Refuse(pStub, REASON_LOGIN_CODE, "identity does not match a login");
            return;
        }
        // When activation fails, no answer is sent.
        if (!ActivateStub(iID, pStub, true))
            return;
        VSvMsgIdentityInfo kAnswer;
        // The answer gives the manager's id and, in the sub id, the gamebase id.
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
        // Stubs of any other type are ignored without a refusal.
        return;
    }
    // Only a break out of a back-end case, meaning an id the scenario lacks, reaches this.
    Refuse(pStub, REASON_INVALID, "not a back-end of the scenario");
}
} // namespace platformserver
