/*
 * Runs the room stage, the stage the client is in while inside a game room. The constructor builds
 * the room's feature systems, taking any that RoomSystems supplies and making the rest, and
 * registers them in a fixed order. Two adapters, MatchRoom and PanelRoom, give the match system
 * and the UI panels access to the stage. Enter takes over the lobby's connections.
 * OnRegionIdentified then finds the room's world row, builds the main match, loads the room script
 * and builds the room UI. Entity events go to the player system and then to the script's hooks.
 * Lost connections and enter results show boxes whose callback leaves for the lobby or the login.
 */
#include "stages/CtRegionStage.h"

#include "base/ClientEngine.h"
#include "base/ClientUI.h"
#include "base/MatchHost.h"
#include "stages/CtClient.h"
#include "player/NetEntity.h"
#include "player/PlayerElements.h"
#include "player/PlayerKinds.h"
#include "player/PlayerSystem.h"
#include "tables/RegionTable.h"
#include "base/RoomSystems.h"
#include "base/Settings.h"
#include "tables/TableCenter.h"
#include "features/CtBankSystem.h"
#include "features/CtChatSystem.h"
#include "features/CtFriendSystem.h"
#include "features/CtItemSystem.h"
#include "features/CtMailSystem.h"
#include "features/CtMatchSystem.h"
#include "features/CtMarketSystem.h"
#include "features/CtRewardSystem.h"
#include "features/MatchMsg.h"
#include "features/RoomHost.h"
#include "features/CtPetitionSystem.h"
#include "features/RoomPanels.h"
#include "script/CtScript.h"
#include "script/CtSfxSystem.h"
#include "script/ScriptPointers.h"

#include "Distributed/TDsStub.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Stubs/VSvStub.h"
#include "Sync/TScElement.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "core/NxCore.h"
#include "platform/KeyFile.h"

#include <cstring>

namespace Nx
{
namespace
{
// A layout name under Pathes' ui folder; Initialize opens the progress display with it.
const char* const kProgressLayout = "progress2";
// The global through which the room script reaches the main match. LoadScript sets it before the
// file runs.
const char* const kMainMatchGlobal = "_MainMatch";
const char* const kLostTitle = "失败提示";
const char* const kNoticeTitle = "提示";
// The classes under which scripts are handed the stage's objects for a call.
const char* const kPlayerClass = "Player";
// The class under which CallOnPlayerScoreChanged hands score items to the script.
const char* const kScoreItemClass = SCRIPT_CLASS_APP_SCORE_ITEM;

// Indexed by the Hook enum: LoadScript fills m_apHooks[i] from kHookNames[i], and HasRoomHook
// matches names against this array. The order must therefore follow the HOOK_ values, and the
// count must be HOOK_COUNT.
const char* const kHookNames[] = {"OnMatchMessage", "OnPlayerEnter",        "OnPlayerLeave",
                                  "OnPlayerChange", "OnPlayerScoreChanged", "OnPlayerTalkInDesk",
                                  "OnExit",         "OnShowPlayerPanel"};

// Room names are relative to the working folder, the install's lobby
// folder; "./" is dropped again so that script errors name the file as the
// world row does.
// The stage keeps the typed address of a system it made itself.
template <typename T> std::unique_ptr<T> OwnSystem(T*& rOwn, std::unique_ptr<T> pSystem)
{
    // The typed raw address is stored before ownership moves to the caller's base-typed member. It
    // stays valid for as long as that member keeps the system.
    rOwn = pSystem.get();
    return pSystem;
}

bool ResolveRoomScriptName(const TUtString& sName, TUtString& sOut)
{
    // A name the resolver rejects fails the whole call. Only one leading "./" is stripped: if the
    // resolver gives "./rooms/a.es", the result is "rooms/a.es".
    if (!TUtResolveUnderRoot(TUtString("."), sName, sOut))
        return false;
    const char* pcOut = sOut.GetBuffer();
    if (std::strncmp(pcOut, "./", 2) == 0)
        sOut = TUtString(pcOut + 2);
    return true;
}
} // namespace

// The room as the match system reaches it beside its feature host (the
// stage itself).
class CtRegionStage::MatchRoom : public MatchHost
{
public:
    explicit MatchRoom(CtRegionStage* pStage) : m_pStage(pStage) {}

    void CallOnMessage(const char* pcText, int iKind) override { m_pStage->CallOnMessage(pcText, iKind); }
    void CallOnMatchMessage(int iMatchID, int iDeskID, int iCode, const char* pcText, int iKind) override
    {
        m_pStage->CallOnMatchMessage(iMatchID, iDeskID, iCode, pcText, iKind);
    }
    void CallOnPlayerScoreChanged(int iPlayerID, AppScoreItem* pItem) override
    {
        m_pStage->CallOnPlayerScoreChanged(iPlayerID, pItem);
    }
    void ShowEnterResult(int iResult) override { m_pStage->ShowEnterResult(iResult); }
    void SendGameText(const char* pcText, int iKind) override { m_pStage->SendMessage(pcText, iKind); }
    // A null result means the id is not in the stage's player system.
    CtPlayer* FindRoomPlayer(int iPlayerID) override { return m_pStage->m_pPlayers->GetPlayer(iPlayerID); }
    bool HoldsItems(int iType, int iCount, bool& bChecked) override
    {
        // bChecked is false when the stage has no item system, and the result is then false as
        // well. The caller can tell "could not check" apart from "holds too few".
        bChecked = m_pStage->m_pItems != nullptr;
        return bChecked && m_pStage->m_pItems->HasItemCount(uint32_t(iType), iCount);
    }
    bool GetRegionSync(TScSyncSystemIf*& pSync, TUtIntTypeIntID& kStubKey) override
    {
        // This fails when there is no region stub or no sync system. On success, the key pairs the
        // region stub's type with its id.
        TDsStub* pStub = m_pStage->GetRegionStub();
        VSvCtEntitySystem* pEntities = m_pStage->GetEntitySystem();
        pSync = pEntities ? pEntities->GetSyncSystem() : nullptr;
        if (pStub == nullptr || pSync == nullptr)
            return false;
        kStubKey = TUtIntTypeIntID(pStub->GetStubType(), pStub->StubID());
        return true;
    }

private:
    CtRegionStage* m_pStage;
};

class CtRegionStage::PanelRoom : public RoomHost
{
public:
    explicit PanelRoom(CtRegionStage* pStage) : m_pStage(pStage) {}

    // Reward, market, mail and the client chat are returned through the typed addresses that
    // OwnSystem kept for the systems the stage made. The other getters read the registered
    // members.
    item::CtItemSystem* GetItemSystem() const override { return m_pStage->m_pItems.get(); }
    bank::CtBankSystem* GetBankSystem() const override { return m_pStage->m_pBank.get(); }
    reward::CtRewardSystem* GetRewardSystem() const override { return m_pStage->m_pOwnReward; }
    market::CtMarketSystem* GetMarketSystem() const override { return m_pStage->m_pOwnMarket; }
    mail::CtMailSystem* GetMailSystem() const override { return m_pStage->m_pOwnMail; }
    relation::SCtFriendSystem* GetFriendSystem() const override { return m_pStage->m_pFriends.get(); }
    ChatSystem* GetChatSystem() const override { return m_pStage->m_pChat.get(); }
    chat::SCtChatSystem* GetClientChatSystem() const override { return m_pStage->m_pOwnChat; }
    CtPlayerSystem* GetPlayerSystem() const override { return m_pStage->m_pPlayers.get(); }
    Player* GetMainPlayer() const override { return m_pStage->GetMainPlayer(); }
    CtTableCenter* GetTableCenter() const override
    {
        CtClient* pClient = m_pStage->GetClient();
        return pClient ? pClient->GetTableCenter() : nullptr;
    }
    CtUserDB* GetUserDB() const override
    {
        CtClient* pClient = m_pStage->GetClient();
        return pClient ? pClient->GetUserDB() : nullptr;
    }
    void OpenUrl(const char* pcUrl) override
    {
        if (CtClient* pClient = m_pStage->GetClient())
            pClient->OpenUrlInShell(pcUrl);
    }
    void CallOnPlayerTalkInDesk(int iPlayerID, const char* pcText) override
    {
        m_pStage->CallOnPlayerTalkInDesk(iPlayerID, pcText);
    }
    void LeaveRoom() override
    {
        // When OnCloseRequest returns false, there is no OnExit hook, and the room is left at
        // once. Otherwise the script's OnExit runs and decides what happens.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "CtRegionStage::LeaveRoom()",
                  "the user leaves the room");
        if (!m_pStage->OnCloseRequest(false))
            m_pStage->ReturnFromRegion();
    }

private:
    CtRegionStage* m_pStage;
};

void RegisterRegionStage()
{
    RegisterStageMaker(STAGE_REGION,
                       []() -> std::unique_ptr<CtStage> { return std::make_unique<CtRegionStage>(); });
}

// An empty RoomSystems means every system is made by the stage.
CtRegionStage::CtRegionStage() : CtRegionStage(RoomSystems()) {}

CtRegionStage::CtRegionStage(RoomSystems kSystems) : CtStage(STAGE_REGION)
{
    CtClient* pClient = GetClient();
    ClientUI* pUI = pClient ? pClient->GetUISystem() : nullptr;
    CtTableCenter* pTables = pClient ? pClient->GetTableCenter() : nullptr;
    const CtTextTable* pTexts = pTables ? pTables->GetTextTable() : nullptr;
    // The default disconnect reason is read now. Without text tables it is empty, as _Text
    // returns.
    m_sDisconnectText = _Text(TEXT_DISCONNECTED);

    // The player system and the item system must exist before the chat is made and before the
    // bank's lambda is made, because both capture their raw addresses.
    m_pPlayers.reset(new CtPlayerSystem());
    if (kSystems.pMarket)
        m_pMarket = std::move(kSystems.pMarket);
    else
        m_pMarket =
            OwnSystem(m_pOwnMarket, std::make_unique<market::CtMarketSystem>(
                                        std::string(), pClient ? pClient->GetGoodsListMemo() : nullptr));
    m_pItems.reset(new item::CtItemSystem());
    if (kSystems.pReward)
        m_pReward = std::move(kSystems.pReward);
    else
        m_pReward = OwnSystem(m_pOwnReward, std::make_unique<reward::CtRewardSystem>());
    // MatchRoom is made first, because a match system made here gets its address.
    m_pMatchRoom = std::make_unique<MatchRoom>(this);
    m_pMatch =
        kSystems.pMatch ? std::move(kSystems.pMatch) : std::make_unique<CtMatchSystem>(m_pMatchRoom.get());
    m_pFriends.reset(new relation::SCtFriendSystem(pUI, pTexts));
    if (kSystems.pChat)
        m_pChat = std::move(kSystems.pChat);
    else
        m_pChat = OwnSystem(m_pOwnChat, _MakeChat());
    // The petition system gets the chat system chosen just above.
    m_pPetition = kSystems.pPetition
                      ? std::move(kSystems.pPetition)
                      : std::make_unique<gm::CtPetitionSystem>(m_pChat.get(), plat::GetInstallFolder());
    if (kSystems.pMail)
        m_pMail = std::move(kSystems.pMail);
    else
        m_pMail = OwnSystem(m_pOwnMail, std::make_unique<mail::CtMailSystem>());
    CtPlayerSystem* pPlayers = m_pPlayers.get();
    // The bank asks for the main player at each call through the captured player system. The
    // destructor resets the bank before the player system.
    m_pBank.reset(new bank::CtBankSystem(pUI, pTexts, pTables ? pTables->GetBankTable() : nullptr,
                                         [pPlayers]() -> Player* { return pPlayers->GetMainPlayer(); }));
    // Registration order is also the order kept in m_kOrder by _Register.
    for (StageFeature kSystem : std::initializer_list<StageFeature>{
             m_pPlayers.get(), m_pMarket.get(), m_pItems.get(), m_pReward.get(), m_pMatch.get(),
             m_pFriends.get(), m_pChat.get(), m_pPetition.get(), m_pMail.get(), m_pBank.get()})
        _Register(kSystem);
    // The systems that show things reach the room's panels through the UI
    // system's answers, asked at each call (the room UI comes later, and the
    // chat panel outlives it); a test's stand-in may reach none.
    RoomPanels* pPanels = pClient ? pClient->GetRoomPanels() : nullptr;
    // Only systems that are RoomPanelsUser get the panels; pPanels may be null.
    for (TDsSystem* pSystem :
         std::initializer_list<TDsSystem*>{m_pMarket.get(), m_pReward.get(), m_pFriends.get(), m_pChat.get(),
                                           m_pPetition.get(), m_pMail.get(), m_pBank.get()})
        if (RoomPanelsUser* pUser = dynamic_cast<RoomPanelsUser*>(pSystem))
            pUser->SetRoomPanels(pPanels);
    // The room's effects live in the engine's scene; without one (no
    // engine core) the room plays none.
    ClientEngine* pEngine = pClient ? pClient->GetEngine() : nullptr;
    Core* pCore = pEngine ? pEngine->GetCore() : nullptr;
    m_pSfx.reset(new CtSfxSystem(this, pCore ? pCore->GetScene() : nullptr, nullptr));
    // Shared, so the UI's room panels can hold the room. The destructor drops the stage's share
    // first.
    m_pPanelRoom = std::make_shared<PanelRoom>(this);
}

CtRegionStage::~CtRegionStage()
{
    // Panels still holding the room (the chat panel, or a room UI the
    // client clears after its stages) reach nothing from here on.
    m_pPanelRoom.reset();
    // The systems' hooks into the state go before the state does.
    if (m_pItems)
        m_pItems->BindScriptHooks(nullptr);
    // The entities are cleared only while this stage is still their listener, so entities that
    // another stage listens to are left alone.
    if (VSvCtEntitySystem* pEntities = GetEntitySystem())
        if (pEntities->GetListener() == this)
        {
            // The entities' players go with the player system below.
            pEntities->Clear();
            pEntities->SetListener(nullptr);
        }
    // Every system is unregistered before any is deleted, so none is reached from the base after
    // deletion. The bank goes before the player system its lambda reads.
    for (TDsSystem* pSystem : std::initializer_list<TDsSystem*>{
             m_pBank.get(), m_pMail.get(), m_pPetition.get(), m_pReward.get(), m_pItems.get(),
             m_pMarket.get(), m_pFriends.get(), m_pChat.get(), m_pPlayers.get(), m_pMatch.get()})
        UnregisterSystem(pSystem);
    m_pBank.reset();
    m_pMail.reset();
    m_pPetition.reset();
    m_pReward.reset();
    m_pItems.reset();
    m_pMarket.reset();
    m_pFriends.reset();
    m_pChat.reset();
    m_pPlayers.reset();
    m_pMatch.reset();
    // The effect system releases its script handles through the stage's
    // state, which the base deletes after this.
    m_pSfx.reset();
    // The cached hooks go last, after every system that could call them.
    _ClearHooks();
}

std::unique_ptr<chat::SCtChatSystem> CtRegionStage::_MakeChat()
{
    // The chat reaches players and items through lambdas that capture raw addresses when the chat
    // is made. The account is copied from the client at that time and stays empty without a
    // client.
    chat::ChatRoomAccess kRoom;
    CtPlayerSystem* pPlayers = m_pPlayers.get();
    item::CtItemSystem* pItems = m_pItems.get();
    kRoom.fnFindPlayer = [pPlayers](int iID) -> Player* { return pPlayers->GetPlayer(iID); };
    kRoom.fnFindPlayerByName = [pPlayers](const std::string& sName) -> Player*
    { return pPlayers->FindPlayerByName(sName.c_str()); };
    kRoom.fnHasItemOfType = [pItems](int iType) { return pItems->HasItemOfType(uint32_t(iType)); };
    if (CtClient* pClient = GetClient())
        kRoom.sAccount = pClient->Account();
    return std::make_unique<chat::SCtChatSystem>(kRoom);
}

void CtRegionStage::_Register(StageFeature kSystem)
{
    RegisterFeature(kSystem);
    // m_kOrder keeps the underlying systems in registration order.
    m_kOrder.push_back(kSystem.GetSystem());
}

void CtRegionStage::_ClearHooks()
{
    for (std::unique_ptr<CLuaFunction>& pHook : m_apHooks)
        pHook.reset();
}

std::string CtRegionStage::_Text(int iTextID) const
{
    CtClient* pClient = GetClient();
    CtTableCenter* pTables = pClient ? pClient->GetTableCenter() : nullptr;
    const CtTextTable* pTexts = pTables ? pTables->GetTextTable() : nullptr;
    // Without text tables the result is empty, and ShowEnterResult treats that as "nothing to
    // show". The copy takes GetLength bytes from the buffer.
    if (pTexts == nullptr)
        return std::string();
    const TUtString sText = pTexts->GetText(iTextID);
    return std::string(sText.GetBuffer(), size_t(sText.GetLength()));
}

bool CtRegionStage::Initialize()
{
    // The connections come from the lobby: the middleware's own reading of
    // the master-login address does not matter here.
    CtStage::Initialize();
    if (CtClient* pClient = GetClient())
        if (ClientUI* pUI = pClient->GetUISystem())
        {
            const std::string sLayout = Pathes::Instance().ui + kProgressLayout;
            // The progress display opened here stays open until LoadScript closes it, after the
            // room script has loaded.
            pUI->OpenProgress(TEXT_ENTERING, sLayout.c_str(), 0);
        }
    // Mails kept from an earlier room are dropped on every entry. The result is always true.
    m_pMail->DropMails();
    return true;
}

void CtRegionStage::Enter(VSvCtClient* pPrevious)
{
    CtStage* pOld = dynamic_cast<CtStage*>(pPrevious);
    // Only the lobby's connections are taken over. Entering from any other stage, or from this
    // one, does nothing.
    if (pOld == nullptr || pOld == this || pOld->GetStageCode() != STAGE_LOBBY)
        return;
    VSvCtClient::Enter(pPrevious);
    if (VSvCtEntitySystem* pEntities = GetEntitySystem())
    {
        // The lobby's entities would keep the lobby's sync system, which
        // goes with it.
        pEntities->Clear();
        pEntities->SetListener(this);
    }
}

void CtRegionStage::Leave()
{
    if (CtClient* pClient = GetClient())
        if (ClientUI* pUI = pClient->GetUISystem())
            pUI->ReleaseRoomUI();
    CtStage::Leave();
    // The effect system lets go of the script only after the base has left.
    m_pSfx->SetScript(nullptr);
}

void CtRegionStage::Update(int iTicks, float fElapsed)
{
    // The petition system updates before the base update runs the frame.
    m_pPetition->Update(iTicks, fElapsed);
    CtStage::Update(iTicks, fElapsed);
}

int CtRegionStage::OnRegionIdentified(int iRegionID)
{
    CtClient* pClient = GetClient();
    CtTableCenter* pTables = pClient ? pClient->GetTableCenter() : nullptr;
    RegionTable* pWorld = pTables ? pTables->GetRegionTable() : nullptr;
    m_pEntry = pWorld ? pWorld->GetEntry(iRegionID) : nullptr;
    // The main match is built even when the world table has no row for the id; the match system
    // gets a null entry then. An unknown region is only logged: the stage stays and returns 0.
    if (MainMatch* pMain = m_pMatch->BuildMainMatch(iRegionID, m_pEntry))
        pMain->EnterScene();
    if (m_pEntry == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtRegionStage::OnRegionIdentified() warning",
                  "region %d is not in the world table: the room is not taken", iRegionID);
        return 0;
    }
    if (pClient)
        pClient->SetWindowTitle(CtClient::StageTitle(STAGE_REGION, iRegionID));
    const TUtString sScript = m_pEntry->AIFile();
    // The world table is downloaded data: its script name must stay inside
    // the folder the client runs in, or the room is left as for a missing
    // script.
    TUtString sPath;
    // An empty script name skips resolving and fails in the next check, which tests the length
    // again.
    if (sScript.GetLength() != 0 && !ResolveRoomScriptName(sScript, sPath))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtRegionStage::OnRegionIdentified() Error !",
                  "the room script \"%s\" of region %d leaves the install; the room is left",
                  sScript.GetBuffer(), iRegionID);
        ReturnFromRegion();
        return 0;
    }
    // The script is downloaded data: a broken one sends the user back
    // instead of stopping the program.
    if (sScript.GetLength() == 0 || !LoadScript(sPath.GetBuffer()))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtRegionStage::OnRegionIdentified() Error !",
                  "ok && m_pEntry->AIFile().c_str(): the room script \"%s\" of region %d is missing or "
                  "lacks Initialize, Finalize or OnMessage; the room is left",
                  sScript.GetBuffer(), iRegionID);
        ReturnFromRegion();
        return 0;
    }
    if (pClient)
        if (ClientUI* pUI = pClient->GetUISystem())
            pUI->InitRoomUI(m_pPanelRoom);
    // 1 only when a row exists, the script has loaded with its three required functions and the
    // room UI has been built.
    return 1;
}

bool CtRegionStage::LoadScript(const char* pcFileName)
{
    // Old hooks are dropped first, so a failed load leaves no hook from an earlier room.
    _ClearHooks();
    CtScript* pScript = GetScript();
    // Set before the file runs, so that its "Initialize" sees it; the
    // match system keeps its instances live for scripts.
    pScript->SetGlobal(kMainMatchGlobal, CLuaValue(m_pMatch->GetScriptMainMatch()));
    // The base load's own result is not used. Success depends only on the three required functions
    // being present.
    CtStage::LoadScript(pcFileName);
    for (int i = 0; i < HOOK_COUNT; ++i)
        m_apHooks[i] = pScript->GetFunction(kHookNames[i]);
    const bool bOk = HasHook("Initialize") && HasHook("Finalize") && HasHook("OnMessage");
    // Effects and items are bound to the script, and the progress display is closed, whether the
    // load succeeded or not.
    m_pSfx->SetScript(pScript);
    m_pItems->BindScriptHooks(pScript);
    if (CtClient* pClient = GetClient())
        if (ClientUI* pUI = pClient->GetUISystem())
            pUI->CloseProgress(0);
    return bOk;
}

bool CtRegionStage::HasRoomHook(const char* pcName) const
{
    // Names in kHookNames are answered from the cached hooks; any other name, or a null one, is
    // asked of the script.
    for (int i = 0; i < HOOK_COUNT; ++i)
        if (pcName && std::strcmp(pcName, kHookNames[i]) == 0)
            return m_apHooks[i] != nullptr;
    return HasHook(pcName);
}

void CtRegionStage::_Call(Hook eHook, const std::vector<CLuaValue>& kArgs)
{
    // A hook the script lacks does nothing.
    if (m_apHooks[eHook])
        m_apHooks[eHook]->Call(kArgs);
}

Player* CtRegionStage::GetMainPlayer()
{
    return m_pPlayers->GetMainPlayer();
}

Player* CtRegionStage::GetRegionMainPlayer() const
{
    return m_pPlayers ? m_pPlayers->GetMainPlayer() : nullptr;
}

bool CtRegionStage::OnCloseRequest(bool /*bQuit*/)
{
    // True means the script's OnExit has taken over the close. False lets the caller go on, as
    // LeaveRoom does by leaving.
    if (!m_apHooks[HOOK_ON_EXIT])
        return false;
    CallOnExit();
    return true;
}

void CtRegionStage::OnObjEntityConnected(VSvGameObjEntity* pEntity)
{
    // Only player-type entities that are NetEntity objects become players.
    if (pEntity == nullptr || pEntity->GetEntityType() != PLAYER_ENTITY_TYPE)
        return;
    if (NetEntity* pNet = dynamic_cast<NetEntity*>(pEntity))
        m_pPlayers->OnCreate(pNet);
}

void CtRegionStage::OnObjEntityRemoved(VSvGameObjEntity* pEntity)
{
    // A removal reaches the player system for any NetEntity, whatever its type.
    if (NetEntity* pNet = dynamic_cast<NetEntity*>(pEntity))
        m_pPlayers->OnDestroy(pNet);
}

void CtRegionStage::OnObjEntityConnecting(VSvGameObjEntity* pEntity)
{
    if (pEntity == nullptr)
        return;
    // The user's own entity gets the own sync levels, and every other entity gets the other
    // levels.
    if (pEntity->GetEntityID() == GetPlayerID())
        pEntity->SetSyncLevels(OWN_DOWNLOAD_LEVEL, OWN_UPLOAD_LEVEL);
    else
        pEntity->SetSyncLevels(OTHER_DOWNLOAD_LEVEL, OTHER_UPLOAD_LEVEL);
}

VSvGameObjEntity* CtRegionStage::CreateGameEntity(int iEntityType, int /*iContainerKey*/)
{
    // Every entity type is made as a NetEntity, and the container key is not used.
    return new NetEntity(iEntityType, nullptr);
}

void CtRegionStage::OnPlayerCreated(Player* pPlayer)
{
    CallOnPlayerEnter(pPlayer);
}

void CtRegionStage::OnPlayerRemoved(Player* pPlayer)
{
    CallOnPlayerLeave(pPlayer);
}

void CtRegionStage::OnPlayerAttributeChanged(Player* pPlayer, int /*iIndex*/, TScElement* pElement)
{
    // A change without an element reaches the script with element id 0.
    CallOnPlayerChange(pPlayer, pElement ? pElement->GetElementID() : 0);
}

bool CtRegionStage::CallOnPlayerEnter(Player* pPlayer)
{
    if (pPlayer == nullptr)
        return false;
    // The user's own player: its entity id is the stage's own player id.
    if (pPlayer->GetEntityID() == GetPlayerID())
    {
        MainMatch* pMain = m_pMatch->GetMainMatch();
        // The main match must accept the user's own player. If it does not, the script hears
        // nothing and the item, mail and friend requests are not sent.
        if (pMain == nullptr || !pMain->TakePlayer(pPlayer))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                      "CtRegionStage::CallOnPlayerEnter() warning", "the main match %s the own player %d",
                      pMain ? "refused" : "is missing for", pPlayer->GetPlayerID());
            return false;
        }
        m_pItems->RequestItemContent();
        pMain->Refresh();
        m_pMail->RequestUnreadMailNum();
        m_pFriends->GetFriendList();
    }
    if (m_apHooks[HOOK_ON_PLAYER_ENTER])
    {
        // kLive registers the player under "Player" for the length of the call.
        ScopedScriptPointer kLive(pPlayer, kPlayerClass);
        _Call(HOOK_ON_PLAYER_ENTER, {CLuaValue(static_cast<void*>(pPlayer))});
    }
    return true;
}

void CtRegionStage::CallOnPlayerLeave(Player* pPlayer)
{
    // Only the id is passed, since the player is on its way out.
    if (pPlayer)
        _Call(HOOK_ON_PLAYER_LEAVE, {CLuaValue(pPlayer->GetPlayerID())});
}

void CtRegionStage::CallOnPlayerChange(Player* pPlayer, int iElementID)
{
    if (pPlayer)
        _Call(HOOK_ON_PLAYER_CHANGE, {CLuaValue(pPlayer->GetPlayerID()), CLuaValue(iElementID)});
}

void CtRegionStage::CallOnMessage(const char* pcText, int iCode)
{
    // OnMessage is looked up in the script at each call, not taken from m_apHooks. A null text
    // reaches the script as "".
    std::unique_ptr<CLuaFunction> pHook(GetScript()->GetFunction("OnMessage"));
    if (!pHook)
        return;
    CLuaValue kText;
    kText = pcText ? pcText : "";
    pHook->Call({CLuaValue(iCode), kText});
}

void CtRegionStage::CallOnMatchMessage(int iA, int iB, int iC, const char* pcText, int iD)
{
    CLuaValue kText;
    kText = pcText ? pcText : "";
    // The script gets the match, desk, code, text and kind, in that order.
    _Call(HOOK_ON_MATCH_MESSAGE, {CLuaValue(iA), CLuaValue(iB), CLuaValue(iC), kText, CLuaValue(iD)});
}

void CtRegionStage::CallOnPlayerScoreChanged(int iPlayerID, AppScoreItem* pScoreItem)
{
    if (pScoreItem == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  "CtRegionStage::CallOnPlayerScoreChanged() Error !",
                  "pScoreItem: no score item for player %d", iPlayerID);
        return;
    }
    if (!m_apHooks[HOOK_ON_PLAYER_SCORE_CHANGED])
        return;
    // The score item is handed to the script only while kLive is in scope.
    ScopedScriptPointer kLive(pScoreItem, kScoreItemClass);
    _Call(HOOK_ON_PLAYER_SCORE_CHANGED, {CLuaValue(iPlayerID), CLuaValue(static_cast<void*>(pScoreItem))});
}

void CtRegionStage::CallOnPlayerTalkInDesk(int iPlayerID, const char* pcText)
{
    CLuaValue kText;
    kText = pcText ? pcText : "";
    _Call(HOOK_ON_PLAYER_TALK_IN_DESK, {CLuaValue(iPlayerID), kText});
}

void CtRegionStage::CallOnExit()
{
    CLuaValue kTrue;
    kTrue = true;
    // OnExit always gets true.
    _Call(HOOK_ON_EXIT, {kTrue});
}

void CtRegionStage::EnterMatch(int iMatchID)
{
    SMCMSG_ENTER_REQUEST kRequest;
    kRequest.m_iMatchID = iMatchID;
    SendToRegion(&kRequest);
}

void CtRegionStage::SendMessage(const char* pcText, int iCode)
{
    SMCMSG_GAME_COMMON kMessage;
    // A message that WriteUp cannot fit is logged and dropped.
    if (!kMessage.WriteUp(iCode, pcText ? pcText : ""))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtRegionStage::SendMessage() warning",
                  "the game message of code %d does not fit; nothing is sent", iCode);
        return;
    }
    SendToRegion(&kMessage);
}

void CtRegionStage::ChangeRegion(int iRegionID)
{
    // The region id is kept for the lobby, which re-enters it automatically on its Enter.
    m_iChangeToRegion = iRegionID;
    if (CtClient* pClient = GetClient())
        pClient->SetNextStage(STAGE_LOBBY);
}

int CtRegionStage::GetItemAmountByTID(int iTID) const
{
    return m_pItems->GetItemCount(uint32_t(iTID));
}

void CtRegionStage::_ShowBox(const std::string& sContent, const char* pcTitle)
{
    CtClient* pClient = GetClient();
    ClientUI* pUI = pClient ? pClient->GetUISystem() : nullptr;
    if (pUI == nullptr)
        return;
    MsgBoxRequest kBox = MsgBoxRequest::Notice(sContent, pcTitle);
    // The box may outlive the stage: it returns only while this stage is
    // the client's.
    kBox.fnCallback = [pClient, this](int, int)
    {
        if (pClient->GetStage() == this)
            ReturnFromRegion();
    };
    pUI->ShowMsgBox(kBox);
}

void CtRegionStage::ShowEnterResult(int iResult)
{
    // Results outside the FIRST..LAST range, and results with no text, show no box. Result r shows
    // text TEXT_ENTER_RESULT_BASE + r.
    if (iResult < ENTER_RESULT_FIRST || iResult > ENTER_RESULT_LAST)
        return;
    const std::string sText = _Text(TEXT_ENTER_RESULT_BASE + iResult);
    if (sText.empty())
        return;
    _ShowBox(sText, kNoticeTitle);
}

void CtRegionStage::ReturnFromRegion()
{
    // The lobby is the next stage while a gamebase stub exists; otherwise the login is.
    if (CtClient* pClient = GetClient())
        pClient->SetNextStage(GetGamebaseStub() ? STAGE_LOBBY : STAGE_LOGIN);
}

void CtRegionStage::OnDisconnected(TDsMsg* pMsg, TDsStub* pStub)
{
    switch (pStub ? pStub->GetStubType() : 0)
    {
    // When the gamebase connection ends, the server-manager connection is closed as well, but no
    // box is shown here.
    case VSV_VIR_GAMEBASE_SERVER_STUB:
        if (VSvCtEntitySystem* pEntities = GetEntitySystem())
            pEntities->Clear();
        if (TDsStub* pManager = GetServerManagerStub())
            pManager->Disconnect(0, 0.0f, true);
        break;
    case VSV_VIR_REGION_STUB:
        if (VSvCtEntitySystem* pEntities = GetEntitySystem())
            pEntities->Clear();
        // When the room connection ends, players and score maps go, and the box joins the
        // connection-lost text with the stored reason text. Its OK returns through
        // ReturnFromRegion.
        m_pPlayers->ClearPlayers();
        // The score maps were synchronised over the lost connection.
        m_pMatch->ReleaseScoreMaps();
        _ShowBox(_Text(TEXT_CONNECTION_LOST) + m_sDisconnectText, kLostTitle);
        break;
    default:
        break;
    }
    VSvCtClient::OnDisconnected(pMsg, pStub);
}

void CtRegionStage::OnDisconnectReason(int iID, int iReason, TDsStub* pStub)
{
    // The reason text is stored for the box shown on the region stub's close. It only shows there
    // if the reason arrives before that close.
    if (iReason == REASON_DUPLICATE_CONNECTION)
        m_sDisconnectText = _Text(TEXT_DUPLICATE_CONNECTION);
    VSvCtClient::OnDisconnectReason(iID, iReason, pStub);
}
} // namespace Nx
