// The region stage (code 4, "RegionStage"): the user sits in a game room. It
// is entered from the lobby once the virtual region connection is up and
// takes the lobby's connections over (its entities go: they belonged to the
// lobby's scene). It owns the room's feature systems, registered in this
// order: players, market, items, rewards, matches, friends, chat, petitions,
// mail, bank; and the room's effect system. When the region's identity
// arrives it builds the main match, runs the room's script (the world row's
// AI file, downloaded data: it runs in the stage's restricted state) and
// builds the room UI, handing it the room its panels reach (RoomHost); the
// stage is then reported ready. It carries the
// room's game messages and match entries, and calls the script's hooks for
// the features.
//
// A room absent from the world table is not taken (nothing is sent); a room
// script that is missing or lacks "Initialize", "Finalize" or "OnMessage" is
// logged and the user goes back as ReturnFromRegion sends him. A lost room
// connection says why in its box, as the lobby's does (text 2053 and the
// disconnect text: a second login of the account, or the bare loss).
#pragma once

#include "stages/CtStage.h"
#include "player/PlayerHost.h"
#include "base/RegionStageView.h"
#include "features/RoomHost.h"

#include "Utility/TUtString.h"

#include <memory>
#include <string>
#include <vector>

class TDsSystem;

namespace Nx
{
class ChatSystem;
class CtMainPlayer;
class CtPlayer;
class CtPlayerSystem;
class CtSfxSystem;
class MailSystem;
class MarketSystem;
class MatchSystem;
class PetitionSystem;
class RegionEntry;
class CLuaValue;
class RewardSystem;
struct AppScoreItem;

class CtRegionStage : public CtStage, public RegionPlayerEvents, public RegionStageView
{
public:
    enum
    {
        TEXT_DISCONNECTED = 2049,
        TEXT_DUPLICATE_CONNECTION = 2047,
        TEXT_CONNECTION_LOST = 2053,
        TEXT_ENTERING = 2061,
        TEXT_ENTER_RESULT_BASE = 3100,
        // Entry results the server explains with a text.
        ENTER_RESULT_FIRST = 1,
        ENTER_RESULT_LAST = 21,
        REASON_DUPLICATE_CONNECTION = 8,
        // Synchronisation levels (download, upload) of the own entity and of
        // every other one.
        OWN_DOWNLOAD_LEVEL = 80,
        OWN_UPLOAD_LEVEL = 60,
        OTHER_DOWNLOAD_LEVEL = 40,
        OTHER_UPLOAD_LEVEL = 20,
    };

    // Room systems a test hands the stage in place of its own; any left
    // null gets the program's.
    struct RoomSystems
    {
        std::unique_ptr<MatchSystem> pMatch;
        std::unique_ptr<MarketSystem> pMarket;
        std::unique_ptr<RewardSystem> pReward;
        std::unique_ptr<PetitionSystem> pPetition;
        std::unique_ptr<MailSystem> pMail;
        std::unique_ptr<ChatSystem> pChat;
    };

    CtRegionStage();
    explicit CtRegionStage(RoomSystems kSystems);
    ~CtRegionStage() override;

    TUtString GetAppName() override { return "RegionStage"; }
    // Opens the progress display (text 2061, layout Pathes.ui + "progress2");
    // the mail system drops the mails it holds.
    bool Initialize() override;
    // The gamebase's end clears the entities and drops the server manager;
    // the region's clears the entities, the players and the match score
    // maps, and shows the "失败提示" box whose closing returns.
    void OnDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnDisconnectReason(int iID, int iReason, TDsStub* pStub) override;
    // Non-zero when the room is taken (the stage-ready goes out).
    int OnRegionIdentified(int iRegionID) override;
    // From the lobby only: its connections come over, its entities go and
    // the entity system reports here. From any other stage nothing happens.
    void Enter(VSvCtClient* pPrevious) override;
    // The room UI goes, then the base's leave, then the effects' script.
    void Leave() override;
    // The petitions' update, then the script's "Update".
    void Update(int iTicks, float fElapsed) override;
    // The base's run and hooks with "_MainMatch" set; true when
    // "Initialize", "Finalize" and "OnMessage" exist. The effect and item
    // systems bind to the state and the progress display closes.
    bool LoadScript(const char* pcFileName) override;
    Player* GetMainPlayer() override;
    // Calls "OnExit" (true) and answers true; a script without "OnExit"
    // leaves the request to the client (the window closes).
    bool OnCloseRequest(bool bQuit) override;

    // Entity notifications.
    void OnObjEntityConnected(VSvGameObjEntity* pEntity) override;
    void OnObjEntityRemoved(VSvGameObjEntity* pEntity) override;
    void OnObjEntityConnecting(VSvGameObjEntity* pEntity) override;
    // A net entity of the type, whatever the type.
    VSvGameObjEntity* CreateGameEntity(int iEntityType, int iContainerKey) override;

    // What the player model reports.
    void OnPlayerCreated(Player* pPlayer) override;
    void OnPlayerRemoved(Player* pPlayer) override;
    void OnPlayerAttributeChanged(Player* pPlayer, int iIndex, TScElement* pElement) override;

    // SMCMSG_ENTER_REQUEST to the region, guaranteed.
    void EnterMatch(int iMatchID);
    // SMCMSG_GAME_COMMON: 0 and the code in 8 bits each, then the text.
    void SendMessage(const char* pcText, int iCode);
    // The lobby comes next and enters that room on its own.
    void ChangeRegion(int iRegionID);
    int GetItemAmountByTID(int iTID) const;
    // 1..21 with a text: a "提示" box whose closing returns from the room.
    void ShowEnterResult(int iResult);
    // To the lobby while the gamebase stub lives, else to the login.
    void ReturnFromRegion();

    // Hook callers; each calls its hook only when the script has it.
    void CallOnMessage(const char* pcText, int iCode);
    void CallOnMatchMessage(int iA, int iB, int iC, const char* pcText, int iD);
    bool CallOnPlayerEnter(Player* pPlayer);
    void CallOnPlayerLeave(Player* pPlayer);
    // The player id and the changed element's id.
    void CallOnPlayerChange(Player* pPlayer, int iElementID);
    // A null score item is refused with a log line.
    void CallOnPlayerScoreChanged(int iPlayerID, AppScoreItem* pScoreItem);
    void CallOnPlayerTalkInDesk(int iPlayerID, const char* pcText);
    void CallOnExit();
    bool HasRoomHook(const char* pcName) const;

    // What the lobby reads when it follows this stage.
    int GetChangeToRegion() const override { return m_iChangeToRegion; }
    Player* GetRegionMainPlayer() const override;

    CtPlayerSystem* GetPlayerSystem() const { return m_pPlayers.get(); }
    MatchSystem* GetMatchSystem() const { return m_pMatch.get(); }
    MarketSystem* GetMarketSystem() const { return m_pMarket.get(); }
    item::CtItemSystem* GetItemSystem() const { return m_pItems.get(); }
    RewardSystem* GetRewardSystem() const { return m_pReward.get(); }
    relation::SCtFriendSystem* GetFriendSystem() const { return m_pFriends.get(); }
    ChatSystem* GetChatSystem() const { return m_pChat.get(); }
    PetitionSystem* GetPetitionSystem() const { return m_pPetition.get(); }
    MailSystem* GetMailSystem() const { return m_pMail.get(); }
    bank::CtBankSystem* GetBankSystem() const { return m_pBank.get(); }
    CtSfxSystem* GetSfxSystem() const override { return m_pSfx.get(); }
    // The systems in the order they were registered.
    const std::vector<TDsSystem*>& GetRoomSystems() const { return m_kOrder; }
    const RegionEntry* GetRegionEntry() const { return m_pEntry; }
    const std::string& GetDisconnectText() const { return m_sDisconnectText; }

private:
    enum Hook
    {
        HOOK_ON_MATCH_MESSAGE,
        HOOK_ON_PLAYER_ENTER,
        HOOK_ON_PLAYER_LEAVE,
        HOOK_ON_PLAYER_CHANGE,
        HOOK_ON_PLAYER_SCORE_CHANGED,
        HOOK_ON_PLAYER_TALK_IN_DESK,
        HOOK_ON_EXIT,
        HOOK_ON_SHOW_PLAYER_PANEL,
        HOOK_COUNT,
    };
    // The room's chat, over its players and the main player's bags.
    std::unique_ptr<chat::SCtChatSystem> _MakeChat();
    void _Register(StageFeature kSystem);
    void _ClearHooks();
    std::string _Text(int iTextID) const;
    void _ShowBox(const std::string& sContent, const char* pcTitle);
    // Runs the hook when the script has it.
    void _Call(Hook eHook, const std::vector<CLuaValue>& kArgs);

    std::unique_ptr<CtPlayerSystem> m_pPlayers;
    std::unique_ptr<MarketSystem> m_pMarket;
    std::unique_ptr<item::CtItemSystem> m_pItems;
    std::unique_ptr<RewardSystem> m_pReward;
    // What the match system reaches of this room.
    class MatchRoom;
    std::unique_ptr<MatchRoom> m_pMatchRoom;
    std::unique_ptr<MatchSystem> m_pMatch;
    std::unique_ptr<relation::SCtFriendSystem> m_pFriends;
    std::unique_ptr<ChatSystem> m_pChat;
    std::unique_ptr<PetitionSystem> m_pPetition;
    std::unique_ptr<MailSystem> m_pMail;
    std::unique_ptr<bank::CtBankSystem> m_pBank;
    std::unique_ptr<CtSfxSystem> m_pSfx;
    // The program's own systems where this stage made them (a test's
    // stand-ins are of other kinds), for the room's panels.
    market::CtMarketSystem* m_pOwnMarket = nullptr;
    reward::CtRewardSystem* m_pOwnReward = nullptr;
    mail::CtMailSystem* m_pOwnMail = nullptr;
    chat::SCtChatSystem* m_pOwnChat = nullptr;
    // What the room UI's panels reach; they hold it weakly, so that one
    // outliving the stage reaches nothing.
    class PanelRoom;
    std::shared_ptr<PanelRoom> m_pPanelRoom;
    std::vector<TDsSystem*> m_kOrder;
    std::unique_ptr<CLuaFunction> m_apHooks[HOOK_COUNT];
    std::string m_sDisconnectText;
    const RegionEntry* m_pEntry = nullptr;
    int m_iChangeToRegion = 0;
};

// Registers the region stage's maker for code 4.
void RegisterRegionStage();
} // namespace Nx
