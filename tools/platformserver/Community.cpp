#include "ServerParts.h"

#include "Relation.h"

#include "Messages/VSvSystemMsg.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtReport.h"

namespace platformserver
{
using namespace parts;

CommunityApp::CommunityApp(const Scenario& kScenario, Directory& kDirectory)
    : BackendApp("Community", kScenario, kDirectory, COMMUNITY_STUB, kScenario.iCommunityID,
                 COMMUNITY_LINK_CLASS, VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION),
      m_pRelations(new RelationService(kScenario, kDirectory))
{
    RegisterSystem(m_pRelations.get());
}

CommunityApp::~CommunityApp()
{
    // The service leaves before the application's stubs do.
    UnregisterSystem(m_pRelations.get());
}

void CommunityApp::OnClientIdentity(VSvMsgIdentityInfo* pMsg, TDsStub* pStub)
{
    if (m_kDirectory.FindClient(pMsg->m_iID) == nullptr)
    {
        Refuse(pStub, REASON_INVALID, "unknown client id");
        return;
    }
    if (ActivateStub(pMsg->m_iID, pStub, true))
        m_pRelations->OnClientOnline(m_kDirectory.FindClient(pMsg->m_iID)->iAccountID, pStub);
}
} // namespace platformserver
