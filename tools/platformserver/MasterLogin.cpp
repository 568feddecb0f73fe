#include "ServerParts.h"

#include "Messages/VSvSystemMsg.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtReport.h"

namespace platformserver
{
using namespace parts;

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
} // namespace platformserver
