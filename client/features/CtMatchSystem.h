// The room's match system ("MatchSystem", system 5): it builds the room's
// match tree from the "matchlist" table when the region is known (the first
// row of the region with parent 0 is the main match, every row below it one
// instance), receives the match messages and hands each to the room script
// or to the main match, and carries the requests about other players.
//
// The table is data: a region without a parent-0 row keeps no main match
// (logged; nobody may enter), and a row that is its own ancestor is logged
// and skipped.
//
// The prop actions on another player of the room (MatchActions.cpp) check
// what the client can see (the target's state, the props, the gold, the
// kick interval) to spare the player a round trip; the server decides
// them, and takes the prop or the gold itself.
#pragma once

#include "base/RoomSystems.h"

#include "Utility/TUtTimer.h"

#include <memory>
#include <vector>

class TDsMsg;
class TDsStub;

namespace Nx
{
class CtMatchInstance;
class FeatureHost;
class MatchEntry;
class MatchHost;
class MatchTable;
class Player;

class CtMatchSystem : public MatchSystem
{
public:
    // The room outlives the system; null in a test leaves what needs it
    // undone. The feature host is the stage's (SetFeatureHost).
    explicit CtMatchSystem(MatchHost* pRoom);
    ~CtMatchSystem() override;

    bool RegisterFactoryEntries() override;
    MainMatch* BuildMainMatch(int iRegionID, const RegionEntry* pEntry) override;
    MainMatch* GetMainMatch() const override;
    void* GetScriptMainMatch() const override;
    enum
    {
        ACTION_KICK = 1,
        ACTION_NOENTRY = 3,
        ACTION_NOSPEAK = 4,
        ACTION_PIG = 5,
        // Seconds between two kicks of one client.
        KICK_INTERVAL = 8,
    };
    // A refusal is a fading message; a target not in the room ends the
    // request silently; without a main player or a region stub it is
    // logged and nothing is sent.
    void KickPlayerRequest(int iPlayerID) override;
    void PlayerNoentryRequest(int iPlayerID) override;
    void PlayerNospeakRequest(int iPlayerID) override;
    void PlayerPigRequest(int iPlayerID) override;
    void ActionRequest(int iAction, int iPlayerID) override;
    // SMCMSG_MATCH_ACTION (0, target, action, value, match, desk, seat) to
    // the region; false, logged once with its reason (a match id below 1,
    // no region stub), when it could not go.
    bool SendAction(int iMatchID, int iDeskID, int iSeatID, int iAction, int iValue, int iTargetID);

    // Builds the tree of the region; the main match or null.
    CtMatchInstance* PrepareMainMatch(int iRegionID);
    CtMatchInstance* GetMain() const { return m_pMainMatch; }
    // False without a main match.
    bool CanEnter(Player* pPlayer) const;
    void SyncMainScores();
    // 0 gives the main match (null before the tree is built).
    CtMatchInstance* FindInstance(int iMatchID) const;
    CtMatchInstance* GetOrCreateInstance(MatchEntry* pEntry);
    // Links every row below the instance as its child, each row once.
    void LoadChildrenOf(CtMatchInstance* pInstance);
    int GetInstanceCount() const { return int(m_kInstances.size()); }
    // The score maps go with the region connection; a later refresh of a
    // match asks for its map again.
    void ReleaseScoreMaps() override;

    FeatureHost* GetHost() const { return GetFeatureHost(); }
    MatchHost* GetRoom() const { return m_pRoom; }
    MatchTable* GetMatchTable() const;

protected:
    void RegisterMsgFunctions() override;
    void OnCommonMessage(TDsMsg* pMsg, TDsStub* pStub);
    void OnMatchMessage(TDsMsg* pMsg, TDsStub* pStub);
    void OnEnterMatchResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnActionEvent(TDsMsg* pMsg, TDsStub* pStub);
    void OnMatchRuleInfo(TDsMsg* pMsg, TDsStub* pStub);
    void OnRankInfo(TDsMsg* pMsg, TDsStub* pStub);
    void OnRankList(TDsMsg* pMsg, TDsStub* pStub);
    void OnRankList_Simple(TDsMsg* pMsg, TDsStub* pStub);

private:
    // The target of a request, with the main player; null (logged when the
    // main player is missing) ends the request.
    Player* ActionTarget(const char* pcOperation, int iPlayerID, Player*& pMain) const;
    // Whether the main player holds the action row's props.
    bool HoldsProps(int iItemType, int iItemCount) const;
    void ShowRefusal(const char* pcText) const;
    // The card actions: the row's props, then the action.
    void CardRequest(const char* pcOperation, int iPlayerID, int iAction, const char* pcNoProp);
    bool SendActionOn(const Player& kTarget, int iAction);

    MatchHost* m_pRoom;
    // Since the last kick sent; none sent yet lets the first go.
    TUtTimer m_kKickTimer;
    bool m_bKicked = false;
    CtMatchInstance* m_pMainMatch = nullptr;
    // Every instance, each once, in the order they were made.
    std::vector<std::unique_ptr<CtMatchInstance>> m_kInstances;
};
} // namespace Nx
