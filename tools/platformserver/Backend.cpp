/*
 * Runs a back-end server app over two connections: a link that connects out to the server manager,
 * and a client connection that accepts clients on the app's own address. Go sets both addresses
 * and starts the link first, because the client connection is started over that link. When the
 * server manager's stub connects, the back-end activates it under the scenario's manager ID and
 * sends its own ID. A client's first identity message is then handed to OnClientIdentity.
 */
#include "ServerParts.h"

#include "Messages/VSvSystemMsg.h"
#include "Utility/TUtReport.h"

namespace platformserver
{
using namespace parts;

// ---------------------------------------------------------------------------
// Back-ends

BackendApp::BackendApp(const std::string& sName, const Scenario& kScenario, Directory& kDirectory,
                       int iStubType, int iID, int iLinkClass, int iClientClass)
    : ServerApp(sName, kScenario, kDirectory), m_pLink(NewLink(iLinkClass)),
      m_pClients(NewClientConnection(iClientClass)), m_iStubType(iStubType), m_iID(iID),
      m_iClientClass(iClientClass)
{
}

// Releases the stub managers in the reverse of the order in which Go starts them.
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
    // The server manager is reached on kHost at the given port.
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
    // Identities from any stub other than a client stub are ignored.
    if (pStub->GetStubType() != VSV_VIR_CLIENT_STUB)
        return;
    // A repeated identity changes nothing.
    if (Running(pStub))
        return;
    OnClientIdentity(static_cast<VSvMsgIdentityInfo*>(pMsg), pStub);
}
} // namespace platformserver
