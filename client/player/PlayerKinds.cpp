#include "player/PlayerKinds.h"

#include "player/NetEntity.h"
#include "player/PlayerElements.h"
#include "player/PlayerHost.h"

#include "base/ClientUI.h"
#include "stages/CtClient.h"
#include "stages/CtStage.h"

#include "Client/VSvCtClient.h"
#include "Sync/TScElement.h"

#include <memory>

namespace Nx
{
CtLobbyPlayer* gLobbyMainPlayer = nullptr;

namespace
{
// The program's host: the client's current stage and its UI system.
class ClientPlayerHost : public PlayerHost
{
public:
    VSvCtClient* GetCurrentStage() override { return gClient ? gClient->GetStage() : nullptr; }
    void RefreshRoomMoney() override
    {
        ClientUI* pUI = UI();
        if (pUI == nullptr)
            return;
        pUI->RefreshItemBagMoney();
        pUI->RefreshMarketMoney();
        pUI->RefreshBankMoney();
    }
    void CloseProgress() override
    {
        if (ClientUI* pUI = UI())
            pUI->CloseProgress(0);
    }
    void ShowMsgBox(const char* pcContent, const char* pcTitle, bool bModal, int iKey, int iButtons,
                    int iIcon) override
    {
        ClientUI* pUI = UI();
        if (pUI == nullptr)
            return;
        MsgBoxRequest kBox;
        kBox.sContent = pcContent;
        kBox.sTitle = pcTitle;
        kBox.bModal = bModal;
        kBox.iKey = iKey;
        kBox.iButtons = iButtons;
        kBox.iIcon = iIcon;
        pUI->ShowMsgBox(kBox);
    }

private:
    static ClientUI* UI() { return gClient ? gClient->GetUISystem() : nullptr; }
};

ClientPlayerHost g_kClientHost;
PlayerHost* g_pPlayerHost = nullptr;
} // namespace

PlayerHost* GetPlayerHost()
{
    return g_pPlayerHost ? g_pPlayerHost : &g_kClientHost;
}

void SetPlayerHost(PlayerHost* pHost)
{
    g_pPlayerHost = pHost;
}

RegionPlayerEvents* FindRegionPlayerEvents()
{
    return dynamic_cast<RegionPlayerEvents*>(GetPlayerHost()->GetCurrentStage());
}

CtPlayer::CtPlayer(CtPlayerSystem* pOwner, NetEntity* pEntity) : Player(pEntity), m_pOwner(pOwner)
{
    if (pEntity != nullptr)
        pEntity->SetPlayer(this);
}

CtPlayer::~CtPlayer()
{
    NetEntity* pEntity = GetNetEntity();
    if (pEntity != nullptr && pEntity->GetPlayer() == this)
        pEntity->SetPlayer(nullptr);
}

void CtPlayer::OnAttributeChanged(int iIndex, TScElement* pElement)
{
    if (RegionPlayerEvents* pRegion = FindRegionPlayerEvents())
        pRegion->OnPlayerAttributeChanged(this, iIndex, pElement);
}

void CtPlayer::SetAppScoreItem(const AppScoreItem& kItem)
{
    if (AppScoreItem* pHeld = m_kScores.Find(kItem.iAppID))
    {
        *pHeld = kItem;
        return;
    }
    auto pNew = std::make_unique<AppScoreItem>();
    *pNew = kItem;
    m_kScores.Insert(kItem.iAppID, pNew.release());
}

void CtMainPlayer::OnAttributeChanged(int iIndex, TScElement* pElement)
{
    const int iID = pElement != nullptr ? pElement->GetElementID() : 0;
    if (iID == PLAYER_ELEMENT_ID_MONEY || iID == PLAYER_ELEMENT_ID_GAME_MONEY)
        GetPlayerHost()->RefreshRoomMoney();
    CtPlayer::OnAttributeChanged(iIndex, pElement);
}
} // namespace Nx
