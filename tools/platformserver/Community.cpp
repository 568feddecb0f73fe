#include "ServerParts.h"

#include "Messages/VSvSystemMsg.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtReport.h"

namespace platformserver
{
using namespace parts;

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
} // namespace platformserver
