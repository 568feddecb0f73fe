// The community server's relation service (system 106): each account's
// friend list and black list, friend requests between logged-in players,
// the lists on request and the friend notices when a player comes or goes.
//
// A client hears friend requests only in a room (its friend system is one
// of the room's): a request to a player who is logged in elsewhere, in the
// lobby, waits until his room's friend system asks for its list.
//
// Every request ends exactly once, and its asker hears how when he is still
// logged in: answered by the player asked (friends now, or declined); when
// either player logs out or loses his link to the community (the asker, if
// he stays, is told of a failed add); or at once when the two ask each other
// (both are friends, neither is asked). A request is asked at most once in
// each of its receiver's room visits: asking again while it is open asks
// nothing new, and neither does his room's next list request. One asked in a
// room he left unanswered is asked again in his next room. His late answer
// to a request that ended meanwhile is no fault and changes nothing.
//
// A player on the asked player's black list (the scenario's or one added
// in play) is refused without asking: a confirmation of result
// RELATION_RESULT_BLACK, which the client tells as a failed add. A black
// add in play ends the open requests of the player it lists in the same way.
//
// The service is the authority: the sender is the account its stub runs
// under, names are the players' nicknames from the scenario (an account that
// plays nobody: its name), a confirmation counts only from the
// player asked and for a request this service issued, and every answer is
// built from its own records, never from what the message claims.
//
// Its records are the scenario's, by account; what it says and hears names
// players, by player id (the id the chat and the room know), and relation
// keys are player ids plus RELATION_KEY_BASE. An account that plays nobody
// goes by its own id.
#pragma once

#include "Scenario.h"
#include "Systems/VSvSystem.h"
#include "features/FriendMsg.h"

#include <functional>
#include <map>
#include <set>
#include <string>

class TDsStub;

namespace platformserver
{
class Directory;
class ServerApp;

class RelationService : public VSvSystem
{
public:
    RelationService(const Scenario& kScenario, Directory& kDirectory);
    ~RelationService() override;

    TUtString GetName() const override { return "RelationService"; }
    int GetSystemID() const override { return Nx::relation::RELATION_SYSTEM_ID; }
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnStubDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;

    // A client's stub runs under the account: its friends hear it is online.
    void OnClientOnline(int iAccountID, TDsStub* pStub);

    bool IsFriend(int iAccountID, int iFriendID) const;
    // Whether iOtherID is on iAccountID's black list (account ids).
    bool IsBlack(int iAccountID, int iOtherID) const;
    size_t CountFriends(int iAccountID) const;
    bool IsOnline(int iAccountID) const { return StubOf(iAccountID) != nullptr; }
    // The account's room visit now (Directory::OpenRoomVisit), 0 outside
    // rooms; without it, every connected client counts as in one visit.
    void SetRoomCheck(std::function<int(int iAccountID)> fnRoomVisit)
    {
        m_fnRoomVisit = std::move(fnRoomVisit);
    }
    // Requests to the account that have not ended yet.
    size_t CountOpenRequestsTo(int iAccountID) const;
    // Every request that has not ended yet.
    size_t CountOpenRequests() const { return m_kRequests.size(); }

private:
    int AccountOf(TDsStub* pStub) const;
    std::string NameOf(int iAccountID) const;
    int PlayerIDOf(int iAccountID) const;
    // 0 for an id that names no player (and no account playing nobody).
    int AccountOfPlayer(int iPlayerID) const;
    // The nickname of the player id, also of a player nobody plays; empty
    // for an id that names nobody.
    std::string NameOfPlayer(int iPlayerID) const;
    bool Known(int iAccountID) const;
    TDsStub* StubOf(int iAccountID) const;
    static bool Send(TDsMsg& msg, TDsStub* pStub);
    void FillDetail(int iAccountID, Nx::relation::FriendDetail& kDetail) const;
    // The account's state as its friends see it, to one stub.
    void SendUpdate(int iAccountID, TDsStub* pStub);
    // Every connected account that lists this one hears its state.
    void TellFriendsOf(int iAccountID);

    void OnAdd(Nx::relation::SFriendMsgAdd& msg, int iSender, TDsStub* pStub);
    void OnDel(Nx::relation::SFriendMsgDel& msg, int iSender, TDsStub* pStub);
    void OnAskConfirm(Nx::relation::SFriendMsgAskConfirm& msg, int iSender);
    // The visit of the room whose friend system would hear the account
    // now; 0 when none would.
    int HearingVisit(int iAccountID) const;
    // The request from the asker to the player; 0 when none is open.
    int OpenRequest(int iAsker, int iTarget) const;
    // Asks the request's player, unless his room visit now was asked it.
    void Ask(int iRequest);
    // Every open request to the account his room visit now was not asked.
    void AskOpenRequestsTo(int iAccountID);
    // The asker's confirmation of the result; with RELATION_RESULT_DONE the
    // asker files the player as a friend first.
    void Confirm(int iAsker, int iTarget, int iResult);
    // The request ends with the result told to its asker (none: nobody is
    // told); an answer of its player may still come.
    void EndRequest(int iRequest, int iResult);
    // The account logged out or lost its link: every request from or to
    // it ends.
    void OnGone(int iAccountID);
    void SendFriendList(int iSender, TDsStub* pStub);
    void SendBlackList(int iSender, TDsStub* pStub);

    static constexpr int NO_CONFIRMATION = -1;

    struct Request
    {
        int iAsker = 0;
        int iTarget = 0;
        // The target's room visit that was asked it; 0 while none was.
        int iAskedIn = 0;
    };

    const Scenario& m_kScenario;
    Directory& m_kDirectory;
    std::map<int, std::set<int>> m_kFriends;
    std::map<int, std::set<int>> m_kBlack;
    std::map<int, TDsStub*> m_kOnline;
    std::map<int, Request> m_kRequests;
    // Requests that ended after their player was asked, by id: his player's
    // account, whose answer may still come.
    std::map<int, int> m_kEndedAsked;
    int m_iNextRequest = 1;
    std::function<int(int)> m_fnRoomVisit;
};
} // namespace platformserver
