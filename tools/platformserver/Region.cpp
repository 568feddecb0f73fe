/*
 * Builds one region's server application from the scenario: a scene map with a container for each
 * scene object and each player, the player objects with their VIP and no-speak effects, a score
 * map, and the bank, leave, match and chat systems. Items and market are added later and may never
 * be; the market comes only after items. A client is activated only if its id is known and its
 * login code matches. It is then announced to the directory, bank and chat and answered with the
 * region's identity. Its stage-ready message is answered with stage-ready, the world time and the
 * map to create.
 */
#include "ServerParts.h"

#include "Bank.h"
#include "Chat.h"
#include "Market.h"
#include "Matches.h"
#include "Rooms.h"

#include "Entities/VSvEnSyncSystem.h"
#include "Messages/VSvSystemMsg.h"
#include "Scene/VSvScMsg.h"
#include "Score/VSvEnScoreMap.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtReport.h"
#include "player/NetEntity.h"
#include "player/PlayerElements.h"

namespace platformserver
{
using namespace parts;

namespace
{
// The scenario's no-speak flag lasts the whole run.
const int kMutedTimeLen = 1 << 30;
} // namespace

// Download levels pass whatever they are; any nonzero upload level is refused.
bool ServerGameObject::AcceptSyncLevels(TDsStub* /*pStub*/, int /*iSyncLevelDL*/, int iSyncLevelUL)
{
    // No client owns a scene object yet: nothing of theirs may reach it.
    return iSyncLevelUL == 0;
}

bool ServerGameObject::AcceptSwitchSyncRole(TDsStub* /*pStub*/)
{
    // No stub may take over the sync role of a scene object.
    return false;
}

RegionApp::RegionApp(const Scenario& kScenario, const Region& kRegion, Directory& kDirectory)
    : BackendApp("Region" + std::to_string(kRegion.iInstance), kScenario, kDirectory, REGION_STUB,
                 kRegion.iInstance, REGION_LINK_CLASS, VSV_REGION_FROM_CLIENT_VIR_CONNECTION),
      m_kRegion(kRegion)
{
    m_pSceneMap = std::make_unique<VSvGameMapEntity>();
    m_pSceneMap->SetSyncSystem(GetSyncSystem());
    m_pSceneMap->SetEntityType(SCENE_MAP_TYPE);
    m_pSceneMap->Register(kRegion.iInstance);
    for (const SceneObject& kObject : kScenario.kSceneObjects)
    {
        auto pObject = std::make_unique<ServerGameObject>();
        pObject->SetSyncSystem(GetSyncSystem());
        pObject->Register(kObject.iEntityID);
        pObject->SetPlayer(kObject.iPlayer);
        pObject->SetElement3(kObject.iValue);
        // The entity type sits above bit 24 and the id fills the low 24 bits. For type T and id 5
        // the key is (T << 24) | 5, so ids must stay below 1 << 24 to keep keys of different types
        // apart.
        const int iKey = (VSvGameObjEntity::DEFAULT_ENTITY_TYPE << 24) | kObject.iEntityID;
        m_pSceneMap->InsertContainer(iKey,
                                     new VSvGameMeContainer(iKey, VSvGameObjEntity::DEFAULT_ENTITY_TYPE));
        m_kObjects.push_back(std::move(pObject));
    }
    for (const ScenarioPlayer& kPlayer : kScenario.kPlayers)
    {
        // Find gives null for an account the scenario does not name, and the player object then
        // holds its money itself.
        auto pPlayer = std::make_unique<ServerPlayerObject>(kPlayer, kDirectory,
                                                            kDirectory.GetPurses().Find(kPlayer.iAccountID));
        // Each VIP record of the account writes the slot again, so with two records the later
        // one's time is the one left.
        for (const ScenarioVip& kVip : kScenario.kVips)
            if (kVip.iAccountID == kPlayer.iAccountID)
            {
                // Kind 1 in the VIP slot, as the client's VIP test reads it.
                pPlayer->SetInt(Nx::PlayerBuffIndex(0), 1);
                // The frame element holds the time left, which VipTimeLen returns when slot 0 is
                // of kind 1.
                pPlayer->SetInt(Nx::PlayerBuffFrameIndex(0), kVip.iTimeLeft);
            }
        // A muted account's player carries the no-speak effect, which the
        // client checks (and tells) before it sends a line.
        for (int iMuted : kScenario.kNoSpeak)
            if (iMuted != 0 && iMuted == kPlayer.iAccountID)
            {
                pPlayer->SetInt(Nx::PlayerBuffIndex(Nx::NetEntity::BUFF_SLOT_SHUTUP), 1);
                pPlayer->SetInt(Nx::PlayerBuffFrameIndex(Nx::NetEntity::BUFF_SLOT_SHUTUP), kMutedTimeLen);
            }
        // The effects are already in the elements when the player joins the sync system under its
        // player id.
        pPlayer->SetSyncSystem(GetSyncSystem());
        pPlayer->Register(kPlayer.iPlayerID);
        const int iKey = (Nx::PLAYER_ENTITY_TYPE << 24) | kPlayer.iPlayerID;
        m_pSceneMap->InsertContainer(iKey, new VSvGameMeContainer(iKey, Nx::PLAYER_ENTITY_TYPE));
        m_kPlayers.push_back(std::move(pPlayer));
    }
    m_pScoreMap = std::make_unique<VSvEnScoreMap>();
    m_pScoreMap->SetSyncSystem(GetSyncSystem());
    // The score map's id packs its type and id the same way MakeScoreMapID defines.
    m_pScoreMap->Register(VSvEnScoreMap::MakeScoreMapID(SCORE_MAP_TYPE, SCORE_MAP_ID));
    // Each system registered here is unregistered by the destructor, and the bank and chat are
    // told of clients as they identify.
    m_pBank = std::make_unique<BankService>(kScenario, kDirectory, *this);
    RegisterSystem(m_pBank.get());
    m_pLeaves = std::make_unique<LeaveRecorder>();
    RegisterSystem(m_pLeaves.get());
    m_pMatches = std::make_unique<MatchRecorder>(kScenario, kDirectory, *this);
    RegisterSystem(m_pMatches.get());
    m_pChat = std::make_unique<ChatRegionService>(kScenario, kDirectory, *this);
    RegisterSystem(m_pChat.get());
}

RegionApp::~RegionApp()
{
    // Systems leave in the order they were registered, the market last because it is the only
    // optional one.
    UnregisterSystem(m_pBank.get());
    UnregisterSystem(m_pLeaves.get());
    UnregisterSystem(m_pMatches.get());
    UnregisterSystem(m_pChat.get());
    if (m_pMarket)
        UnregisterSystem(m_pMarket.get());
    // The market goes before the items because it was built with a reference to the item service.
    m_pMarket.reset();
    m_pItems.reset();
    // The entities leave the sync system before the application's systems go.
    m_pScoreMap.reset();
    m_pSceneMap.reset();
    m_kObjects.clear();
    // Players go after the scene map whose containers were keyed by their ids.
    m_kPlayers.clear();
}

void RegionApp::RegisterMsgFunctions()
{
    // The base table comes first, and then the region adds its stage-ready handler.
    BackendApp::RegisterMsgFunctions();
    TDS_MSG_FUN(ID_OF_VSvMsgStageReady, OnRecvStageReady);
}

// Linear search by entity id, with null when no scene object has it.
ServerGameObject* RegionApp::FindObject(int iEntityID)
{
    for (auto& pObject : m_kObjects)
        if (pObject->GetEntityID() == iEntityID)
            return pObject.get();
    return nullptr;
}

ServerPlayerObject* RegionApp::FindPlayer(int iPlayerID)
{
    for (auto& pPlayer : m_kPlayers)
        if (pPlayer->GetEntityID() == iPlayerID)
            return pPlayer.get();
    return nullptr;
}

// Account 0 never matches, so players of nobody cannot be found by account.
ServerPlayerObject* RegionApp::FindPlayerOfAccount(int iAccountID)
{
    for (auto& pPlayer : m_kPlayers)
        if (iAccountID != 0 && pPlayer->GetAccountID() == iAccountID)
            return pPlayer.get();
    return nullptr;
}

void RegionApp::EnableItems(const ItemTables& kTables)
{
    // A second call keeps the first service and its tables.
    if (m_pItems)
        return;
    m_pItems =
        std::make_unique<ItemService>(m_kScenario, kTables, m_kDirectory,
                                      [this](int iAccountID) { return FindPlayerOfAccount(iAccountID); });
    RegisterSystem(m_pItems.get());
}

void RegionApp::EnableMarket(const Offers& kOffers, const MarketTableSet& kTables)
{
    // Without items there is no market, and the call does nothing.
    if (m_pMarket || !m_pItems)
        return;
    m_pMarket =
        std::make_unique<MarketService>(m_kScenario, kOffers, kTables, m_kDirectory, *this, *m_pItems);
    RegisterSystem(m_pMarket.get());
    // The listener is set only once the market exists, so each content send from the items reaches
    // a live market.
    m_pItems->SetContentListener([this](int iAccountID) { m_pMarket->OnContentSent(iAccountID); });
}

void RegionApp::OnClientIdentity(VSvMsgIdentityInfo* pMsg, TDsStub* pStub)
{
    // The checks run in order: unknown id, then a login code of another client, then activation. A
    // failure at any step leaves the client without an answer.
    const Directory::Client* pClient = m_kDirectory.FindClient(pMsg->m_iID);
    if (pClient == nullptr)
    {
        Refuse(pStub, REASON_INVALID, "unknown client id");
        return;
    }
    if (pClient->iLoginCode != pMsg->m_iLoginCode)
    {
        Refuse(pStub, REASON_LOGIN_CODE, "login code of another client");
        return;
    }
    // When activation fails, the room visit, bank, chat and answer are all skipped.
    if (!ActivateStub(pMsg->m_iID, pStub, true))
        return;
    m_kDirectory.OpenRoomVisit(pClient->iAccountID);
    m_pBank->OnClientOnline(pClient->iAccountID, pStub);
    m_pChat->OnClientOnline(pClient->iAccountID, pStub);
    VSvMsgIdentityInfo kAnswer;
    // The answer carries the region's instance as its id and the region's own id as its sub id.
    kAnswer.m_iID = m_kRegion.iInstance;
    kAnswer.m_iSubID = m_kRegion.iID;
    kAnswer.m_Info.SetValue("Name", m_kRegion.sName.c_str());
    kAnswer.m_Info.SetValue("SceneFile", m_kRegion.sSceneFile.c_str());
    kAnswer.m_Info.SetValue("Client", std::to_string(pMsg->m_iID).c_str());
    SendToStub(&kAnswer, pStub);
}

void RegionApp::OnRecvStageReady(TDsMsg* /*pMsg*/, TDsStub* pStub)
{
    // Only running client stubs get an answer, and each gets its three messages in this order.
    if (pStub->GetStubType() != VSV_VIR_CLIENT_STUB || !Running(pStub))
        return;
    VSvMsgStageReady kReady;
    SendToStub(&kReady, pStub);
    VSvMsgGameWorldTime kTime;
    kTime.m_iWorldTime = m_kScenario.iWorldTime;
    SendToStub(&kTime, pStub);
    VSvScMsgCreateMap kMap;
    kMap.m_iMapType = SCENE_MAP_TYPE;
    kMap.m_iMapID = m_kRegion.iInstance;
    SendToStub(&kMap, pStub);
}
} // namespace platformserver
