/*
 * Picks the player host and implements the region players' lifetimes and change handling.
 * GetPlayerHost falls back from the installed host to the client's host to an idle one, and
 * FindRegionPlayerEvents tests the type of that host's current stage. Each player enters the
 * script pointer table on construction and leaves it on destruction in reverse order. It also
 * links its entity back to itself. A main player's money change refreshes the room panels before
 * the region stage hears of it.
 */
#include "player/PlayerKinds.h"

#include "player/NetEntity.h"
#include "player/PlayerElements.h"
#include "player/PlayerHost.h"

#include "Client/VSvCtClient.h"
#include "Sync/TScElement.h"
#include "script/ScriptPointers.h"

#include <memory>

namespace Nx
{
CtLobbyPlayer* gLobbyMainPlayer = nullptr;

namespace
{
// Without a client: no stage, and nothing to show.
class IdlePlayerHost : public PlayerHost
{
public:
    VSvCtClient* GetCurrentStage() override { return nullptr; }
    void RefreshRoomMoney() override {}
    void CloseProgress() override {}
    void ShowMsgBox(const char*, const char*, bool, int, int, int) override {}
};

IdlePlayerHost g_kIdlePlayerHost;
PlayerHost* g_pPlayerHost = nullptr;
PlayerHost* g_pClientPlayerHost = nullptr;
} // namespace

PlayerHost* GetPlayerHost()
{
    if (g_pPlayerHost)
        return g_pPlayerHost;
    return g_pClientPlayerHost ? g_pClientPlayerHost : &g_kIdlePlayerHost;
}

void SetPlayerHost(PlayerHost* pHost)
{
    g_pPlayerHost = pHost;
}

void SetClientPlayerHost(PlayerHost* pHost)
{
    g_pClientPlayerHost = pHost;
}

RegionPlayerEvents* FindRegionPlayerEvents()
{
    // Null when there is no stage, as under the idle host, or when the stage is not a region
    // stage.
    return dynamic_cast<RegionPlayerEvents*>(GetPlayerHost()->GetCurrentStage());
}

CtPlayer::CtPlayer(CtPlayerSystem* pOwner, NetEntity* pEntity) : Player(pEntity), m_pOwner(pOwner)
{
    if (pEntity != nullptr)
        pEntity->SetPlayer(this);
    // Live for scripts until deleted: a script that keeps a player past its
    // leaving raises instead of touching freed memory.
    ScriptPointers::Enter(this, SCRIPT_CLASS_PLAYER);
    ScriptPointers::Enter(this, SCRIPT_CLASS_CT_PLAYER);
}

CtPlayer::~CtPlayer()
{
    ScriptPointers::Leave(this, SCRIPT_CLASS_CT_PLAYER);
    ScriptPointers::Leave(this, SCRIPT_CLASS_PLAYER);
    NetEntity* pEntity = GetNetEntity();
    // Clears the link only while it still points here, so a player the entity was given since
    // keeps its link.
    if (pEntity != nullptr && pEntity->GetPlayer() == this)
        pEntity->SetPlayer(nullptr);
}

CtMainPlayer::CtMainPlayer(CtPlayerSystem* pOwner, NetEntity* pEntity) : CtPlayer(pOwner, pEntity)
{
    ScriptPointers::Enter(this, SCRIPT_CLASS_CT_MAIN_PLAYER);
}

CtMainPlayer::~CtMainPlayer()
{
    ScriptPointers::Leave(this, SCRIPT_CLASS_CT_MAIN_PLAYER);
}

void CtPlayer::OnAttributeChanged(int iIndex, TScElement* pElement)
{
    if (RegionPlayerEvents* pRegion = FindRegionPlayerEvents())
        pRegion->OnPlayerAttributeChanged(this, iIndex, pElement);
}

void CtPlayer::SetAppScoreItem(const AppScoreItem& kItem)
{
    // A held record is overwritten in place, so a pointer from GetAppScoreItem still refers to the
    // current values.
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
    // A null element counts as id 0, which matches neither money id, so only the region forwarding
    // runs.
    const int iID = pElement != nullptr ? pElement->GetElementID() : 0;
    if (iID == PLAYER_ELEMENT_ID_MONEY || iID == PLAYER_ELEMENT_ID_GAME_MONEY)
        GetPlayerHost()->RefreshRoomMoney();
    CtPlayer::OnAttributeChanged(iIndex, pElement);
}
} // namespace Nx
