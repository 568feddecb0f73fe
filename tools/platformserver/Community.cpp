#include "ServerParts.h"

#include "Chat.h"
#include "Market.h"
#include "Mail.h"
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
      m_pRelations(new RelationService(kScenario, kDirectory)),
      m_pChat(new ChatCommunityService(kScenario, kDirectory)),
      m_pMail(new MailService(kScenario, kDirectory))
{
    // The relation service holds the black lists, the scenario's and those
    // added in play: a line or mail from a player on the receiver's is refused.
    auto fnIsBlack = [this](int iReceiver, int iSender) { return m_pRelations->IsBlack(iReceiver, iSender); };
    m_pChat->SetBlackList(fnIsBlack);
    m_pMail->SetBlackList(fnIsBlack);
    RegisterSystem(m_pRelations.get());
    RegisterSystem(m_pChat.get());
    // Clients of scenarios without goods hear nothing of the market.
    if (!kScenario.kGoods.empty())
    {
        m_pGoodsList = std::make_unique<GoodsListService>(kScenario);
        RegisterSystem(m_pGoodsList.get());
    }
    RegisterSystem(m_pMail.get());
}

CommunityApp::~CommunityApp()
{
    // The service leaves before the application's stubs do.
    UnregisterSystem(m_pRelations.get());
    UnregisterSystem(m_pChat.get());
    if (m_pGoodsList)
        UnregisterSystem(m_pGoodsList.get());
    UnregisterSystem(m_pMail.get());
}

void CommunityApp::OnClientIdentity(VSvMsgIdentityInfo* pMsg, TDsStub* pStub)
{
    if (m_kDirectory.FindClient(pMsg->m_iID) == nullptr)
    {
        Refuse(pStub, REASON_INVALID, "unknown client id");
        return;
    }
    if (!ActivateStub(pMsg->m_iID, pStub, true))
        return;
    const int iAccount = m_kDirectory.FindClient(pMsg->m_iID)->iAccountID;
    m_pRelations->OnClientOnline(iAccount, pStub);
    m_pChat->OnClientOnline(iAccount, pStub);
    if (m_pGoodsList)
        m_pGoodsList->OnClientOnline(pStub);
    m_pMail->OnClientOnline(iAccount, pStub);
}
} // namespace platformserver
