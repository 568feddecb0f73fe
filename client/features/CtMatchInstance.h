// One match of a room (a competition of a game: its lobby, registration and
// desks) as the client sees it, and the one way the room script works with
// matches: whether the player may enter, registering and cancelling,
// entering and leaving desks, free messages to the match or a desk, score
// items, ranks and the match tree. The match system owns every instance and
// hands the server's rule and rank messages to the main match, which turns
// them into calls of the room script's OnMatchMessage with JSON-like texts
// (server texts travel inside them as data: scripts parse them, never load
// them).
//
// Every instance is live for scripts as "CtMatchInstance" from its creation
// to its deletion, and so are its score items and rank records under their
// own classes.
#pragma once

#include "base/RoomSystems.h"
#include "features/MatchMsg.h"
#include "player/AppScoreItem.h"
#include "script/ScriptPointers.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class VSvEnScoreInfo;

namespace Nx
{
class AppEntry;
class CtEnScoreMap;
class CtMatchSystem;
class MatchEntry;
class MatchHost;
class Player;

// The room script's match message codes.
enum
{
    MATCH_CODE_START_GAME = 103,
    MATCH_CODE_CANCEL_REGISTER = 498,
    MATCH_CODE_REGISTER = 500,
    MATCH_CODE_RULE_INFO = 520,
    MATCH_CODE_OWN_RANK = 522,
    MATCH_CODE_RANK_LIST = 523,
};

// The entry check's answers (the middleware's entry results).
enum
{
    MATCH_ENTER_OK = 0,
    MATCH_ENTER_NOT_VIP = 6,
    MATCH_ENTER_NO_SCORE = 11,
    MATCH_ENTER_CLOSED = 19,
};

class CtMatchInstance : public MainMatch
{
public:
    enum
    {
        SCORE_HANDLES = 4,
        // What one rank list message can carry; a server naming ever new
        // players grows the list no further.
        MAX_RANK_RECORDS = 0xFFFF,
        // Rows of this type drop a player's rank record with the score item.
        TYPE_RANKED = 18,
    };

    // The app row is looked up once, from the system's tables.
    CtMatchInstance(CtMatchSystem* pOwner, MatchEntry* pEntry);
    ~CtMatchInstance() override;
    CtMatchInstance(const CtMatchInstance&) = delete;
    CtMatchInstance& operator=(const CtMatchInstance&) = delete;

    // MainMatch: the room's drive of its main match.
    void EnterScene() override {}
    bool TakePlayer(Player* pPlayer) override { return CheckEnter(pPlayer) == MATCH_ENTER_OK; }
    void Refresh() override { RequestScoreListSync(); }

    // The script's methods, in the order scripts know them.
    int GetID() const;
    MatchEntry* GetEntry() const { return m_pEntry; }
    AppEntry* GetAppEntry() const { return m_pAppEntry; }
    void RequestScoreListSync();
    void RequestEnterDesk(int iDeskID, int iSeatID, bool bFlag);
    void RequestStartGame(int iDeskID, int iValue);
    void RequestExitDesk(bool bFlag);
    void RequestEnterRegion(int) {}
    void RequestRegister(int iValue1, int iValue2);
    void RequestCancelRegister(int iValue);
    void ChangeMatch(int) {}
    void ExitMatch() {}
    // Adds (a copy of) the item, or takes its values into the player's
    // item; the player in the room keeps a copy too. The caller keeps its
    // own item.
    void AddScoreItem(const AppScoreItem* pItem);
    void DeletePlayerScore(int iPlayerID);
    AppScoreItem* GetScoreItem(int iPlayerID) const;
    bool FlushScoreItem(const AppScoreItem* pItem);
    // Null and -1 when all four handles are taken.
    AppScoreItem* GetFirstScore(int& iHandle);
    AppScoreItem* GetNextScore(int iHandle);
    void CloseGetScore(int iHandle);
    int GetPlayerCountByGameStatus(int iStatus) const;
    int GetPlayerCountByAppStatus(int iStatus) const;
    int GetOnlineCount() const;
    AppScoreItem* GetMyScoreItem() const;
    int GameLevelCondition() const { return 0; }
    bool MustRegister() const;
    // The game text {"id":<id>} or {"id":<id>,"body":<body>}; a text too
    // long for one message is refused, never cut.
    bool SendMessage(int iID, const char* pcBody);
    bool SendMatchMessage(int iCode, const char* pcText, int iValue);
    bool SendGameMessage(int iDeskID, int iCode, const char* pcText, int iValue);
    int CheckEnter(Player* pPlayer) const;
    int CheckGameRight(int, int, int) const;
    void LoadChildren();
    // False, changing nothing, when the link would close a loop.
    bool AddChild(CtMatchInstance* pChild);
    bool SetParent(CtMatchInstance* pParent);
    bool IsVisable(int) const { return true; }
    int GetViewGroup() const;
    CtMatchInstance* GetViewRoot() const;
    bool IsViewRoot() const;
    RankInfo* GetRankInfo(int iRank) const;
    RankInfo* GetPlayerRank(int iPlayerID) const;
    int GetRankCount() const { return int(m_kRanks.size()); }

    // The match system's: the server's messages to the main match.
    void OnRuleInfo(const SMCMSG_MATCH_RULEINFO& kMsg);
    void OnRankInfo(const SMCMSG_MATCH_RANK& kMsg);
    void OnRankList(const SMCMSG_MATCH_RANKLIST& kMsg);
    void OnRankListSimple(const SMCMSG_MATCH_RANKLIST_SIMPLE& kMsg);
    void OnActionEvent(const SMCMSG_MATCH_ACTION&) {}

    // The score map's: a record arrived or changed, or went.
    void OnScoreInfo(const VSvEnScoreInfo& kInfo);
    void OnScoreRecordRemoved(int iPlayerID);
    // The region connection went: the map goes with it.
    void ReleaseScoreMap();

    CtMatchInstance* GetParent() const { return m_pParent; }
    const std::vector<CtMatchInstance*>& GetChildren() const { return m_kChildren; }
    CtEnScoreMap* GetScoreMap() const { return m_pScoreMap.get(); }
    int GetScoreItemCount() const { return int(m_kScores.size()); }

private:
    Player* MainPlayer() const;
    MatchHost* Room() const;
    std::map<int, RankInfo*> RanksByID() const;
    // Whether one of the four score walk positions is free: the counts walk
    // the items through one, as scripts do.
    bool HasFreeScoreHandle() const;
    void ShowRefusal(const char* pcText) const;
    bool Send(TDsMsg& msg) const;
    void SendRanks(int iOwnRank);
    bool IsAncestorOf(const CtMatchInstance* pOther) const;
    AppScoreItem* StoreScoreItem(const AppScoreItem& kItem);

    CtMatchSystem* m_pOwner;
    MatchEntry* m_pEntry;
    AppEntry* m_pAppEntry = nullptr;
    CtMatchInstance* m_pParent = nullptr;
    // Not owned: the system owns every instance.
    std::vector<CtMatchInstance*> m_kChildren;
    // Items and records are live for scripts while held here.
    std::map<int, ScriptLivePtr<AppScoreItem>> m_kScores;
    // Each handle's next player id; -1 when free.
    long long m_aiNext[SCORE_HANDLES];
    std::unique_ptr<CtEnScoreMap> m_pScoreMap;
    std::vector<ScriptLivePtr<RankInfo>> m_kRanks;
};
} // namespace Nx
