/*
 * Links players to their network entities and forwards attribute changes to the current stage. A
 * global PlayerHost, set by SetPlayerHost, supplies that stage. Only a stage that is also
 * RegionPlayerEvents hears the changes. Money changes of the main player first refresh the host's
 * bag, market and bank money.
 */
#include "core/PlayerKinds.h"

#include "core/NetEntity.h"
#include "core/PlayerElements.h"
#include "core/PlayerHost.h"

#include "Client/VSvCtClient.h"
#include "Sync/TScElement.h"

#include <memory>

namespace Nx
{
CtLobbyPlayer* gLobbyMainPlayer = nullptr;

namespace
{
PlayerHost* g_pPlayerHost = nullptr;
} // namespace

PlayerHost* GetPlayerHost()
{
    return g_pPlayerHost;
}

void SetPlayerHost(PlayerHost* pHost)
{
    g_pPlayerHost = pHost;
}

RegionPlayerEvents* FindRegionPlayerEvents()
{
    // With no host, or with a stage of another kind, the result is null and the change goes
    // nowhere.
    VSvCtClient* pStage = g_pPlayerHost ? g_pPlayerHost->GetCurrentStage() : nullptr;
    return dynamic_cast<RegionPlayerEvents*>(pStage);
}

CtPlayer::CtPlayer(CtPlayerSystem* pOwner, NetEntity* pEntity) : Player(pEntity), m_pOwner(pOwner)
{
    if (pEntity != nullptr)
        pEntity->SetPlayer(this);
}

CtPlayer::~CtPlayer()
{
    NetEntity* pEntity = GetNetEntity();
    // The link is cleared only if the entity still points at this player, so another player since
    // bound to the entity keeps its link.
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
    // There is one item per app id: a known id is overwritten in place, and a new one is copied to
    // the heap and released into the score list.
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
    // A null element counts as id 0, which matches neither money id. The base call still runs.
    const int iID = pElement != nullptr ? pElement->GetElementID() : 0;
    PlayerHost* pHost = GetPlayerHost();
    if (pHost != nullptr && (iID == PLAYER_ELEMENT_ID_MONEY || iID == PLAYER_ELEMENT_ID_GAME_MONEY))
    {
        pHost->RefreshItemBagMoney();
        pHost->RefreshMarketMoney();
        pHost->RefreshBankMoney();
    }
    CtPlayer::OnAttributeChanged(iIndex, pElement);
}
} // namespace Nx
