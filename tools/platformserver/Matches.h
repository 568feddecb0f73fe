// The region's side of the match system (system 5). It records every game
// message (SMCMSG_GAME_COMMON) and match entry request (SMCMSG_ENTER_REQUEST)
// it receives, shows the accounts' score records (kept in their purses, one
// for every region) in the region's score map (one container per account
// and app, its player the account's player), and
// decides the match requests of the account behind the sending stub with
// the install's "matchlist" and "app" tables, whatever the client checked:
//
// - an entry request is answered with SMCMSG_ENTER_RESULT: ENTER_CLOSED (1,
//   told by text 3101 as a room that cannot be entered now) for a match
//   without a row or outside its open time, 19 below its game time, 6 for
//   a VIP level the account's player does not hold (its VIP effect of that
//   kind with time left, as the client tests it), 11 when the match needs a
//   score record of its app and the account has none, else 0;
// - a registration (SMCMSG_MATCH_COMMON, kind 1, code 500) checks what the
//   client checked: the fee (FeeType 1 money, 2 game money, any other type
//   a purse of 0, 0 no fee; VipFeeValue for a VIP of kind 1, else
//   FeeValue) against the purse and the app's ticket list (the first for
//   a VIP, the second for the others) against the account's items, then
//   takes them and sets the record's status to 1 (a new record when there
//   was none), which reaches the client through the score map;
// - a cancel (code 498) sets the status back to 0 and refunds what the
//   registration took;
// - a desk request (SMCMSG_ENTERGAME_REQUEST) outside the app's run time or
//   for a seat another account holds is refused; one taken is held until
//   the account leaves the match's desks (SMCMSG_EXITGAME_REQUEST); every
//   desk request and every leave is recorded as it arrived;
// - with CARDDESK in the scenario, desk messages (SMCMSG_MATCH_COMMON of
//   kind 2) go to the card desk (CardDesk.h);
// - a prop action (SMCMSG_MATCH_ACTION, Actions.cpp) acts for the account's
//   player on a target in the region at the named match, desk and seat. The
//   server repeats the client's tests with the install's "action" table: a
//   kick (1) needs a target neither in a game nor a VIP ready, then the
//   row's prop or, where the row lets gold stand in, its price in game
//   money (a VIP actor needs neither), at most one kick in 8 seconds per
//   actor; a card (3 no-entry, refused on a target in a game; 4 no-speak;
//   5 pig head) or any other row needs the row's props. Taken, it takes the
//   props (or the gold standing in) and acts: a kick clears the target's
//   desk and seat, a no-speak card mutes the target's account for every
//   chat service and sets its effect, no-entry and pig head set theirs
//   (kind 1, ACTION_EFFECT_SECONDS); every client of the region then gets
//   the action. A refused action changes nothing and is counted
//   (GetActionRefusals).
//
// A refusal changes nothing and answers SMCMSG_MATCH_COMMON of kind 1 with
// the match id, the code MATCH_REFUSED and the reason as its value:
//
//   1  the match has no row, or its app none
//   2  the fee is more than the account holds
//   3  a ticket is missing
//   4  registered already (a registration), or not registered (a cancel)
//   5  outside the app's run time (a desk request)
//   6  the seat is taken (a desk request)
//   7  the account has no player in the region
//
// Rule information and ranks are pushed to the region's clients by the
// server's owner (PushRuleInfo, PushRanks), as a scenario's events.
#pragma once

#include "Scenario.h"

#include "Systems/VSvSystem.h"
#include "tables/AppTable.h"
#include "tables/FeatureTables.h"
#include "tables/MatchTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class TDsStub;
class VSvEnScoreInfo;
class VSvEnScoreMap;

namespace Nx
{
class SMCMSG_MATCH_ACTION;
class SMCMSG_MATCH_COMMON;
class SMCMSG_MATCH_RANK;
class SMCMSG_MATCH_RANKLIST;
class SMCMSG_MATCH_RULEINFO;
} // namespace Nx

namespace platformserver
{
class CardDesk;
class Directory;
class RegionApp;

// A game message as it arrived: its payload's size, its three fields and
// the stub's client id. A payload too short for them keeps bRead false.
struct GameMessageRecord
{
    uint32_t uBits = 0;
    bool bRead = false;
    int iZero = -1;
    int iKind = -1;
    std::string sText;
    int iClientID = 0;
};

// A common match message as it arrived, whatever its code.
struct MatchCommonRecord
{
    int iKind = 0;
    int iCode = 0;
    int iMatchID = 0;
    int iDeskID = 0;
    int iValue = 0;
    std::string sText;
};

struct MatchEntryRecord
{
    int iMatchID = 0;
    int iClientID = 0;
};

// A desk request (SMCMSG_ENTERGAME_REQUEST) as it arrived.
struct DeskEntryRecord
{
    int iMatchID = 0;
    int iDeskID = 0;
    int iSeatID = 0;
    bool bFlag = false;
    int iClientID = 0;
};

// A desk leave (SMCMSG_EXITGAME_REQUEST) as it arrived.
struct DeskExitRecord
{
    int iMatchID = 0;
    int iFlag = 0;
    std::string sText;
    int iClientID = 0;
};

enum
{
    // How long a card's effect lasts, as its time length.
    ACTION_EFFECT_SECONDS = 600,
    KICK_INTERVAL_SECONDS = 8,
    // The entry answer for a match without a row or outside its open time.
    ENTER_CLOSED = 1,
};

enum
{
    MATCH_REFUSED = 599,
    MATCH_REFUSAL_NO_ROW = 1,
    MATCH_REFUSAL_FEE = 2,
    MATCH_REFUSAL_TICKET = 3,
    MATCH_REFUSAL_STATE = 4,
    MATCH_REFUSAL_RUN_TIME = 5,
    MATCH_REFUSAL_SEAT = 6,
    MATCH_REFUSAL_NO_PLAYER = 7,
};

class MatchRecorder : public VSvSystem
{
public:
    MatchRecorder(const Scenario& kScenario, Directory& kDirectory, RegionApp& kRegion);
    ~MatchRecorder() override;

    TUtString GetName() const override { return "MatchRecorder"; }
    int GetSystemID() const override;
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnStubDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;

    const std::vector<GameMessageRecord>& GetGameMessages() const { return m_kGameMessages; }
    const std::vector<MatchEntryRecord>& GetEntries() const { return m_kEntries; }
    const std::vector<MatchCommonRecord>& GetCommonMessages() const { return m_kCommons; }
    const std::vector<DeskEntryRecord>& GetDeskEntries() const { return m_kDeskEntries; }
    const std::vector<DeskExitRecord>& GetDeskExits() const { return m_kDeskExits; }
    // The card desk; null without CARDDESK.
    CardDesk* GetCardDesk() { return m_pCardDesk.get(); }
    // Prop actions taken, and refused, so far.
    int GetActionsTaken() const { return m_iActionsTaken; }
    int GetActionRefusals() const { return m_iActionRefusals; }
    // Every refusal so far: (match id, reason).
    const std::vector<std::pair<int, int>>& GetRefusals() const { return m_kRefusals; }

    // The account's record of the app in the score map; null without one.
    VSvEnScoreInfo* FindScore(int iAccountID, int iAppID) const;
    // Takes the record out of the map and the account's purse (the clients'
    // proxies lose it, in every region).
    bool EraseScore(int iAccountID, int iAppID);
    // The player's record as the map holds it now goes to the account's
    // purse, and every region's map shows it; false for a player without
    // an account or a record.
    bool SaveScore(int iPlayerID, int iAppID);
    // The player's record of the app; made (empty) when asked and there is
    // none. Null for player 0 or without a map.
    VSvEnScoreInfo* PlayerScore(int iPlayerID, int iAppID, bool bMake);
    // Sends the client of the stub what changed in the score map now,
    // instead of at its next sync step.
    void FlushScores(TDsStub* pStub);
    // The player of the account in the scenario; 0 without one.
    int PlayerIDOf(int iAccountID) const;
    // Whether the account holds a seat at the desk of the match.
    bool HoldsSeat(int iAccountID, int iMatchID, int iDeskID) const;
    // The app of the match's row; 0 without a row or tables.
    int AppOfMatch(int iMatchID);
    // To every client of the region; the number reached.
    int PushRuleInfo(Nx::SMCMSG_MATCH_RULEINFO& kInfo);
    int PushRank(Nx::SMCMSG_MATCH_RANK& kRank);
    int PushRanks(Nx::SMCMSG_MATCH_RANKLIST& kList);

private:
    bool LoadTables();
    int AccountOf(TDsStub* pStub) const;
    void Refuse(TDsStub* pStub, int iMatchID, int iReason);
    int CheckEnter(int iAccountID, int iMatchID);
    void Register(TDsStub* pStub, int iAccountID, const Nx::SMCMSG_MATCH_COMMON& kMsg);
    void Cancel(TDsStub* pStub, int iAccountID, const Nx::SMCMSG_MATCH_COMMON& kMsg);
    void EnterDesk(TDsStub* pStub, int iAccountID, int iMatchID, int iDeskID, int iSeatID);
    void ExitDesks(int iAccountID, int iMatchID);
    VSvEnScoreInfo* AddScore(int iAccountID, int iAppID);
    // The map's record of the account as its purse holds it (erased when
    // the purse holds none); bTell marks it changed for the clients.
    void ShowScore(int iAccountID, int iAppID, bool bTell);
    bool EraseFromMap(int iAccountID, int iAppID);
    void Act(int iAccountID, const Nx::SMCMSG_MATCH_ACTION& kAction);
    // False (counted) when the action may not be taken.
    bool CheckAndPay(int iAccountID, const Nx::SMCMSG_MATCH_ACTION& kAction);
    int PushToAll(TDsMsg& msg);

    const Scenario& m_kScenario;
    Directory& m_kDirectory;
    RegionApp& m_kRegion;
    std::vector<GameMessageRecord> m_kGameMessages;
    std::vector<MatchEntryRecord> m_kEntries;
    std::vector<MatchCommonRecord> m_kCommons;
    std::vector<DeskEntryRecord> m_kDeskEntries;
    std::vector<DeskExitRecord> m_kDeskExits;
    std::unique_ptr<CardDesk> m_pCardDesk;
    std::vector<std::pair<int, int>> m_kRefusals;
    // Container ids of the score map by (player, app).
    std::map<std::pair<int, int>, int> m_kScores;
    int m_iNextContainer = 1;
    int m_iScoreView = 0;
    // What a registration took, refunded by its cancel: the fee's type and
    // value, and the tickets.
    struct Paid
    {
        int iFeeType = 0;
        int iFee = 0;
        std::map<int32_t, int32_t> kTickets;
    };
    std::map<std::pair<int, int>, Paid> m_kPaid;
    // (match, desk, seat) -> account.
    std::map<std::tuple<int, int, int>, int> m_kSeats;
    int m_iTables = 0; // 0 not tried, 1 loaded, -1 failed
    Nx::ActionTable m_kActions;
    // The last kick each actor's account made (monotonic nanoseconds).
    std::map<int, int64_t> m_kLastKick;
    int m_iActionsTaken = 0;
    int m_iActionRefusals = 0;
    Nx::MatchTable m_kMatches;
    Nx::AppTable m_kApps;
};
} // namespace platformserver
