// The community server's relation service (system 106): each account's
// friend list and black list, friend requests between logged-in players,
// the lists on request and the friend notices when a player comes or goes.
//
// A client hears friend requests only in a room (its friend system is one
// of the room's): a request to a player who is logged in elsewhere, in the
// lobby, waits until his room's friend system asks for its list. Until it
// is answered a request is asked again each time it does so, since one
// sent while he left the room reached nobody.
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

    TUtString GetName() const override { return "RelationService"; }
    int GetSystemID() const override { return Nx::relation::RELATION_SYSTEM_ID; }
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnStubDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;

    // A client's stub runs under the account: its friends hear it is online.
    void OnClientOnline(int iAccountID, TDsStub* pStub);

    bool IsFriend(int iAccountID, int iFriendID) const;
    bool IsBlack(int iAccountID, int iOtherID) const;
    size_t CountFriends(int iAccountID) const;
    bool IsOnline(int iAccountID) const { return StubOf(iAccountID) != nullptr; }
    // Whether a client of the account is in a room now; without it, every
    // connected client counts as in one.
    void SetRoomCheck(std::function<bool(int iAccountID)> fnInRoom) { m_fnInRoom = std::move(fnInRoom); }
    // Requests to the account that no answer of his has closed yet.
    size_t CountOpenRequestsTo(int iAccountID) const;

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
    // Whether the account's friend system is there to be asked.
    bool CanHear(int iAccountID) const;
    void Ask(int iRequest);
    // Every open request to the account, asked again.
    void AskOpenRequestsTo(int iAccountID);
    void SendFriendList(int iSender, TDsStub* pStub);
    void SendBlackList(int iSender, TDsStub* pStub);

    struct Request
    {
        int iAsker = 0;
        int iTarget = 0;
    };

    const Scenario& m_kScenario;
    Directory& m_kDirectory;
    std::map<int, std::set<int>> m_kFriends;
    std::map<int, std::set<int>> m_kBlack;
    std::map<int, TDsStub*> m_kOnline;
    std::map<int, Request> m_kRequests;
    int m_iNextRequest = 1;
    std::function<bool(int)> m_fnInRoom;
};
} // namespace platformserver
