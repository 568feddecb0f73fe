/*
 * Implements both forms of the player system. CtPlayerCenter registers the player data and the
 * region-entry answer. It decodes the player-data stream into a PlayerData record, or takes a
 * region's Player, copies either field by field into gLobbyMainPlayer, then asks the parent app
 * for the main-player update. CtPlayerSystem owns one CtPlayer per entity id in an id-ordered map
 * and marks the one whose id matches the stage's player id as main. Its shared cursor serves
 * GetFirstPlayer and GetNextPlayer, and OnDestroy and ClearPlayers keep that cursor valid.
 */
#include "player/PlayerSystem.h"

#include "player/NetEntity.h"
#include "player/PlayerHost.h"
#include "player/PlayerKinds.h"
#include "player/PlayerMsgs.h"

#include "Client/VSvCtClient.h"
#include "Distributed/TDsApp.h"
#include "Distributed/TDsCoreMsg.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <new>
#include <string>

namespace Nx
{
namespace
{
// The region-entry answers the client explains.
struct EnterRefusal
{
    // Result codes matched against the answer; any code not listed shows no box. The texts are
    // shown unchanged under kEnterRefusalTitle.
    int iResult;
    const char* pcText;
};
const EnterRefusal kEnterRefusals[] = {
    {2, "房间不存在！"},
    {3, "房间已满！"},
    {4, "房间冲突！"},
};
const char* const kEnterRefusalTitle = "  提示";

// The middleware client of the stage a system is registered in.
VSvCtClient* StageOf(TDsApp* pApp)
{
    // Null when the parent app is null or not a VSvCtClient, so callers treat both alike.
    return dynamic_cast<VSvCtClient*>(pApp);
}
} // namespace

bool CtPlayerCenter::RegisterFactoryEntries()
{
    // Made only once; later calls keep the existing lobby player.
    if (gLobbyMainPlayer == nullptr)
        gLobbyMainPlayer = new CtLobbyPlayer();
    // The && stops at the first failed entry, so the region-entry answer is not registered when
    // the player data fails.
    return InsertFeatureEntry<SPRMSG_PLAYER_DATA>() && InsertFeatureEntry<SPRMSG_ENTER_REGION_RESULT>();
}

void CtPlayerCenter::RegisterMsgFunctions()
{
    NX_MSG_FUN(ID_OF_TDsMsgStubConnected, OnStubConnectedMsg);
    NX_MSG_FUN(ID_OF_SPRMSG_PLAYER_DATA, OnPlayerData);
    NX_MSG_FUN(ID_OF_SPRMSG_ENTER_REGION_RESULT, OnEnterRegionResult);
}

void CtPlayerCenter::CallMainPlayerUpdate()
{
    // Only a parent implementing LobbyPlayerEvents is told; any other parent, or none, makes this
    // a no-op.
    if (LobbyPlayerEvents* pLobby = dynamic_cast<LobbyPlayerEvents*>(GetParentApp()))
        pLobby->CallOnMainPlayerUpdate();
}

void CtPlayerCenter::OnPlayerData(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    TUtMemoryStream* pStream = pMsg->GetRecvStream();
    // Read leaves kData at its defaults on failure, so nothing partial reaches the lobby player.
    PlayerData kData;
    if (pStream == nullptr || !kData.Read(*pStream))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtPlayerCenter::OnPlayerData Error !",
                  "the player data of %u bits is short or damaged; nothing applied",
                  pStream ? pStream->GetBitSize() : 0u);
        return;
    }
    CtLobbyPlayer* pLobby = gLobbyMainPlayer;
    // Without a lobby player the decoded data is dropped without a log.
    if (pLobby == nullptr)
        return;
    // Every field but iReserved is applied.
    pLobby->SetPlayerID(kData.iPlayerID);
    pLobby->SetPlayerName(kData.sName.c_str());
    pLobby->SetLevel(kData.iLevel);
    pLobby->SetGender(kData.iGender);
    pLobby->SetResourceID(kData.iResourceID);
    pLobby->SetIcon(kData.iIcon);
    pLobby->SetShow(kData.iShow);
    pLobby->SetMode(kData.iMode);
    pLobby->SetSkin(kData.iSkin);
    pLobby->SetMoney(kData.iMoney);
    pLobby->SetGameMoney(kData.iGameMoney);
    pLobby->SetExp(kData.iExp);
    if (GetParentApp() != nullptr)
    {
        // This id is what CtPlayerSystem::OnCreate later compares entity ids with to pick the main
        // player.
        if (VSvCtClient* pStage = StageOf(GetParentApp()))
            pStage->SetPlayerID(kData.iPlayerID);
        CallMainPlayerUpdate();
    }
}

void CtPlayerCenter::SetMainPlayer(Player* pPlayer)
{
    if (pPlayer == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtPlayerCenter::SetMainPlayer() Error",
                  "the main player obj is null");
        return;
    }
    CtLobbyPlayer* pLobby = gLobbyMainPlayer;
    if (pLobby == nullptr)
        return;
    // The same fields as OnPlayerData, but read from the region's Player; the stage's player id is
    // left as it is.
    pLobby->SetPlayerID(pPlayer->GetPlayerID());
    std::string sName;
    pPlayer->GetPlayerName(sName);
    pLobby->SetPlayerName(sName.c_str());
    pLobby->SetLevel(pPlayer->GetLevel());
    pLobby->SetGender(pPlayer->GetGender());
    pLobby->SetResourceID(pPlayer->GetResourceID());
    pLobby->SetIcon(pPlayer->GetIcon());
    pLobby->SetShow(pPlayer->GetShow());
    pLobby->SetMode(pPlayer->GetMode());
    pLobby->SetSkin(pPlayer->GetSkin());
    pLobby->SetMoney(pPlayer->GetMoney());
    pLobby->SetGameMoney(pPlayer->GetGameMoney());
    pLobby->SetExp(pPlayer->GetExp());
    if (GetParentApp() != nullptr)
        CallMainPlayerUpdate();
}

void CtPlayerCenter::OnEnterRegionResult(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    // The static cast relies on the dispatch table routing only this message id here.
    const int iResult = static_cast<SPRMSG_ENTER_REGION_RESULT*>(pMsg)->m_iResult;
    PlayerHost* pHost = GetPlayerHost();
    // Closed for every result, including codes that show no box, such as 0 or 1.
    pHost->CloseProgress();
    for (const EnterRefusal& kRefusal : kEnterRefusals)
        if (kRefusal.iResult == iResult)
            pHost->ShowMsgBox(kRefusal.pcText, kEnterRefusalTitle, true, -1, 1, 2);
}

CtPlayerSystem::~CtPlayerSystem()
{
    // Leaves the map empty, the cursor at end and the main player null before the members go.
    ClearPlayers();
}

void CtPlayerSystem::OnCreate(NetEntity* pEntity)
{
    if (pEntity == nullptr)
        return;
    const int iID = pEntity->GetEntityID();
    // Assigning over the entry would delete the existing player object, so the newcomer is refused
    // instead.
    if (m_kPlayers.count(iID) != 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtPlayerSystem::OnCreate Error !",
                  "a player of id %d is there already; the new one is refused", iID);
        return;
    }
    VSvCtClient* pStage = StageOf(GetParentApp());
    // Without a stage no player is main. Example: with a stage id of 7, entity 7 becomes a
    // CtMainPlayer and entity 8 a plain CtPlayer.
    const bool bMain = pStage != nullptr && iID == pStage->GetPlayerID();
    // The nothrow new yields null on allocation failure, which is checked below, instead of
    // throwing.
    std::unique_ptr<CtPlayer> pMade(bMain ? new (std::nothrow) CtMainPlayer(this, pEntity)
                                          : new (std::nothrow) CtPlayer(this, pEntity));
    CtPlayer* pPlayer = pMade.get();
    if (pPlayer == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "CtPlayerSystem::OnCreate() Failure...");
        return;
    }
    if (bMain)
        m_pMainPlayer = static_cast<CtMainPlayer*>(pPlayer);
    // The map takes ownership before the region stage is told, so OnPlayerCreated can already find
    // the player by id.
    m_kPlayers[iID] = std::move(pMade);
    if (RegionPlayerEvents* pRegion = dynamic_cast<RegionPlayerEvents*>(GetParentApp()))
        pRegion->OnPlayerCreated(pPlayer);
    // The own player comes with its money: no change is heard of it, and a
    // room window opened before it came still shows none.
    if (bMain)
        GetPlayerHost()->RefreshRoomMoney();
}

void CtPlayerSystem::OnDestroy(NetEntity* pEntity)
{
    if (pEntity == nullptr)
        return;
    auto it = m_kPlayers.find(pEntity->GetEntityID());
    if (it == m_kPlayers.end())
        return;
    CtPlayer* pPlayer = it->second.get();
    // The handler runs while the player is still in the map, and it may erase or replace entries
    // itself.
    if (RegionPlayerEvents* pRegion = dynamic_cast<RegionPlayerEvents*>(GetParentApp()))
        pRegion->OnPlayerRemoved(pPlayer);
    // The map may have changed under the handler.
    it = m_kPlayers.find(pEntity->GetEntityID());
    if (it == m_kPlayers.end() || it->second.get() != pPlayer)
        return;
    // The cursor steps past the entry first, so a walk in progress with GetNextPlayer continues
    // with the next id.
    if (m_itCursor == it)
        ++m_itCursor;
    // Out of the map before it goes.
    std::unique_ptr<CtPlayer> pGone = std::move(it->second);
    m_kPlayers.erase(it);
    if (m_pMainPlayer == pPlayer)
        m_pMainPlayer = nullptr;
    // Deleted last, once neither the map, the cursor nor m_pMainPlayer refer to it.
    pGone.reset();
}

CtPlayer* CtPlayerSystem::GetPlayer(int iID) const
{
    auto it = m_kPlayers.find(iID);
    return it == m_kPlayers.end() ? nullptr : it->second.get();
}

CtPlayer* CtPlayerSystem::FindPlayerByName(const char* pcName) const
{
    if (pcName == nullptr)
        return nullptr;
    // One buffer is reused across players; GetPlayerName fills it each time.
    std::string sName;
    for (const auto& kEntry : m_kPlayers)
    {
        kEntry.second->GetPlayerName(sName);
        // An exact, case-sensitive comparison.
        if (sName == pcName)
            return kEntry.second.get();
    }
    return nullptr;
}

CtPlayer* CtPlayerSystem::GetFirstPlayer()
{
    // Resets the one shared cursor, so starting a walk inside another restarts the outer one.
    m_itCursor = m_kPlayers.begin();
    return GetNextPlayer();
}

CtPlayer* CtPlayerSystem::GetNextPlayer()
{
    if (m_itCursor == m_kPlayers.end())
        return nullptr;
    // The post-increment returns the current entry and advances, so each player comes once per
    // walk.
    return (m_itCursor++)->second.get();
}

void CtPlayerSystem::ClearPlayers()
{
    std::map<int, std::unique_ptr<CtPlayer>> kPlayers;
    // Swapped out first, so while players are destroyed GetPlayer and the walk see an empty
    // system.
    kPlayers.swap(m_kPlayers);
    // The cursor must point into the now empty member map, not into the swapped-out one.
    m_itCursor = m_kPlayers.end();
    m_pMainPlayer = nullptr;
    // In the order of their ids.
    for (auto& kEntry : kPlayers)
        kEntry.second.reset();
}
} // namespace Nx
