/*
 * Keeps each account's friend and black lists, seeded from the scenario, and carries friend
 * requests between players. Clients name others by player id. Accounts are found through the
 * scenario's players, and an account that plays nobody goes by its own id. An add either settles
 * at once (black list, already a friend, blocked, offline, asked back) or opens a request. The
 * request is shown to the target in each new room visit and ends on his answer, on the asker being
 * blacked, or when either side goes. m_kOnline maps each account to its current stub;
 * m_kEndedAsked keeps ended requests their target was already shown, so that his late answer is
 * taken without a warning.
 */
#include "Relation.h"

#include "ServerParts.h"

#include "Distributed/TDsStub.h"
#include "Utility/TUtReport.h"

#include <vector>

namespace platformserver
{
using namespace Nx::relation;

namespace
{
// A player's relation key; ids from the wire wrap rather than overflow.
int KeyOf(int iPlayerID)
{
    // The sum is done unsigned, so a wire id near the int maximum wraps to a negative key instead
    // of overflowing a signed int.
    return int(uint32_t(iPlayerID) + uint32_t(RELATION_KEY_BASE));
}
} // namespace

RelationService::RelationService(const Scenario& kScenario, Directory& kDirectory)
    : m_kScenario(kScenario), m_kDirectory(kDirectory)
{
    // Each scenario pair puts its second account into the first account's list, one direction
    // only.
    for (const auto& kPair : kScenario.kFriends)
        m_kFriends[kPair.first].insert(kPair.second);
    for (const auto& kPair : kScenario.kBlackList)
        m_kBlack[kPair.first].insert(kPair.second);
    // The listener is keyed by this service and cleared in the destructor, so the directory stops
    // calling it once the service is gone.
    m_kDirectory.SetLogoutListener(this, [this](int iAccountID) { OnGone(iAccountID); });
}

RelationService::~RelationService()
{
    m_kDirectory.SetLogoutListener(this, nullptr);
}

bool RelationService::RegisterFactoryEntries()
{
    return InsertFriendRequestEntries(*this);
}

bool RelationService::Send(TDsMsg& msg, TDsStub* pStub)
{
    // A null stub sends nothing and gives false.
    return pStub != nullptr && pStub->SendMsg(&msg, true);
}

int RelationService::AccountOf(TDsStub* pStub) const
{
    // Any stub that is not a running client gives 0, and so does a client id the directory does
    // not know.
    if (pStub == nullptr || pStub->GetStubType() != VSV_VIR_CLIENT_STUB || !parts::Running(pStub))
        return 0;
    const Directory::Client* pClient = m_kDirectory.FindClient(pStub->StubID());
    return pClient ? pClient->iAccountID : 0;
}

bool RelationService::Known(int iAccountID) const
{
    for (const Account& kAccount : m_kScenario.kAccounts)
        if (kAccount.iID == iAccountID)
            return true;
    return false;
}

// With no player and no account of that id the name is empty.
std::string RelationService::NameOf(int iAccountID) const
{
    // Players know each other by nickname: the mail and chat services look
    // a receiver up by it. An account that plays nobody has only its name.
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (iAccountID != 0 && kPlayer.iAccountID == iAccountID)
            return kPlayer.sName;
    for (const Account& kAccount : m_kScenario.kAccounts)
        if (kAccount.iID == iAccountID)
            return kAccount.sName;
    return std::string();
}

// An account that plays nobody stands for itself: account 7 with no player gives 7.
int RelationService::PlayerIDOf(int iAccountID) const
{
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (iAccountID != 0 && kPlayer.iAccountID == iAccountID)
            return kPlayer.iPlayerID;
    return iAccountID;
}

// Say id 7 arrives. If a player has id 7, that player's account is returned. If not, account 7 is
// returned only if it exists and plays nobody. If account 7 plays player 12, the answer is 0,
// because 7 is no player id of it.
int RelationService::AccountOfPlayer(int iPlayerID) const
{
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (iPlayerID != 0 && kPlayer.iPlayerID == iPlayerID)
            return kPlayer.iAccountID;
    // Only an account that plays nobody goes by its own id.
    return Known(iPlayerID) && PlayerIDOf(iPlayerID) == iPlayerID ? iPlayerID : 0;
}

std::string RelationService::NameOfPlayer(int iPlayerID) const
{
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (iPlayerID != 0 && kPlayer.iPlayerID == iPlayerID)
            return kPlayer.sName;
    return NameOf(AccountOfPlayer(iPlayerID));
}

TDsStub* RelationService::StubOf(int iAccountID) const
{
    auto it = m_kOnline.find(iAccountID);
    return it == m_kOnline.end() ? nullptr : it->second;
}

// One-directional: true when b is in a's list, whatever b's list holds.
bool RelationService::IsFriend(int iAccountID, int iFriendID) const
{
    auto it = m_kFriends.find(iAccountID);
    return it != m_kFriends.end() && it->second.count(iFriendID) != 0;
}

bool RelationService::IsBlack(int iAccountID, int iOtherID) const
{
    auto it = m_kBlack.find(iAccountID);
    return it != m_kBlack.end() && it->second.count(iOtherID) != 0;
}

size_t RelationService::CountFriends(int iAccountID) const
{
    auto it = m_kFriends.find(iAccountID);
    return it == m_kFriends.end() ? 0 : it->second.size();
}

void RelationService::FillDetail(int iAccountID, FriendDetail& kDetail) const
{
    // Each call starts from empty fields. The player's level goes in first, every details row of
    // the account then overwrites it in order, and the online flag is set last.
    kDetail = FriendDetail();
    // Without a details line the friend window still shows the player's own
    // level, not a 0 the player never had.
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (kPlayer.iAccountID == iAccountID && kPlayer.iAccountID != 0)
            kDetail.m_iDetail4 = kPlayer.iLevel;
    for (const FriendDetails& kValues : m_kScenario.kFriendDetails)
        if (kValues.iAccount == iAccountID)
        {
            kDetail.m_iDetail1 = kValues.aiValues[0];
            kDetail.m_iDetail2 = kValues.aiValues[1];
            kDetail.m_iDetail3 = kValues.aiValues[2];
            kDetail.m_iDetail4 = kValues.aiValues[3];
            // The fifth value is cut to 8 bits.
            kDetail.m_cDetail5 = int8_t(kValues.aiValues[4]);
            kDetail.m_iSex = kValues.aiValues[5];
            kDetail.m_iDetail8 = kValues.aiValues[6];
            kDetail.m_bMark = kValues.aiValues[7] != 0;
        }
    kDetail.m_bOnline = StubOf(iAccountID) != nullptr;
}

void RelationService::SendUpdate(int iAccountID, TDsStub* pStub)
{
    SFriendMsgFriendUpdate kUpdate;
    kUpdate.m_cKind = 0;
    // The update names the account by the key of its player id, the same key the friend list uses
    // for it.
    kUpdate.m_iUID = KeyOf(PlayerIDOf(iAccountID));
    kUpdate.m_strName = NameOf(iAccountID);
    FillDetail(iAccountID, kUpdate);
    Send(kUpdate, pStub);
}

// Told are those who list him as a friend, not those he lists, and only those online.
void RelationService::TellFriendsOf(int iAccountID)
{
    for (const auto& kList : m_kFriends)
        if (TDsStub* pStub = kList.second.count(iAccountID) ? StubOf(kList.first) : nullptr)
            SendUpdate(iAccountID, pStub);
}

void RelationService::OnClientOnline(int iAccountID, TDsStub* pStub)
{
    // A newer stub replaces the account's previous one.
    m_kOnline[iAccountID] = pStub;
    TellFriendsOf(iAccountID);
}

void RelationService::OnStubDisconnected(TDsMsg*, TDsStub* pStub)
{
    for (auto it = m_kOnline.begin(); it != m_kOnline.end(); ++it)
        if (it->second == pStub)
        {
            const int iAccountID = it->first;
            // The erase comes before the updates, so FillDetail already finds him offline and his
            // friends see him go.
            m_kOnline.erase(it);
            TellFriendsOf(iAccountID);
            // Without his link he can neither be asked nor hear an outcome.
            OnGone(iAccountID);
            // Only the first account on the stub is handled, and the loop stops because its
            // iterator is no longer valid after the erase.
            return;
        }
}

bool RelationService::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    const int iSender = AccountOf(pStub);
    // The stub must be the account's current link: a link replaced by a newer login is refused.
    // Such a message is logged and taken as handled, whatever its id.
    if (iSender == 0 || StubOf(iSender) != pStub)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "RelationService",
                  "%s from a stub of no player", pMsg->GetClassName());
        return true;
    }
    switch (pMsg->GetID())
    {
    case ID_OF_SFriendMsgAdd:
        OnAdd(static_cast<SFriendMsgAdd&>(*pMsg), iSender, pStub);
        return true;
    case ID_OF_SFriendMsgDel:
        OnDel(static_cast<SFriendMsgDel&>(*pMsg), iSender, pStub);
        return true;
    case ID_OF_SFriendMsgAskConfirm:
        OnAskConfirm(static_cast<SFriendMsgAskConfirm&>(*pMsg), iSender);
        return true;
    case ID_OF_SFriendMsgGetFriendList:
        SendFriendList(iSender, pStub);
        // A room's friend system asks for its list as the room opens: it
        // is there to be asked now.
        AskOpenRequestsTo(iSender);
        return true;
    case ID_OF_SFriendMsgGetBlackList:
        SendBlackList(iSender, pStub);
        return true;
    default:
        // Any other id is left to other handlers.
        return false;
    }
}

void RelationService::OnAdd(SFriendMsgAdd& msg, int iSender, TDsStub* pStub)
{
    // The target is 0 for a player id that names no account.
    const int iTarget = AccountOfPlayer(msg.m_iID);
    const int iTargetPlayer = msg.m_iID;
    SFriendMsgAddResult kResult;
    // Any relation other than black is taken as a friend request.
    kResult.m_cRelation = msg.m_cRelation == RELATION_BLACK ? RELATION_BLACK : RELATION_FRIEND;
    kResult.m_iID1 = KeyOf(iTargetPlayer);
    // The result carries the key first and the bare id second. The confirmation below swaps them.
    kResult.m_iID2 = iTargetPlayer;
    kResult.m_strName = NameOfPlayer(iTargetPlayer);
    // Unknown players and the sender's own player are refused the same way, for both relations.
    if (iTarget == 0 || iTarget == iSender)
    {
        kResult.m_cResult = RELATION_RESULT_UNKNOWN;
        Send(kResult, pStub);
        // The asker's client tells the outcome of a friend request only from
        // a confirmation: without one, a request to a player nobody plays
        // would pass unsaid.
        if (kResult.m_cRelation == RELATION_FRIEND)
        {
            SFriendMsgAddConfirm kConfirm;
            kConfirm.m_cResult = RELATION_RESULT_UNKNOWN;
            kConfirm.m_iID1 = iTargetPlayer;
            kConfirm.m_iID2 = KeyOf(iTargetPlayer);
            kConfirm.m_strName = kResult.m_strName;
            Send(kConfirm, pStub);
        }
        return;
    }
    kResult.m_cResult = RELATION_RESULT_DONE;
    Send(kResult, pStub);
    if (kResult.m_cRelation == RELATION_BLACK)
    {
        // Blacking needs no answer of his and leaves the sender's friend list as it is.
        m_kBlack[iSender].insert(iTarget);
        // His open request to her is one she refuses from now on.
        if (const int iTheirs = OpenRequest(iTarget, iSender))
            EndRequest(iTheirs, RELATION_RESULT_BLACK);
        return;
    }
    // The checks run from already a friend, to blacked by him, to offline, to asked back. The
    // first that holds decides.
    if (IsFriend(iSender, iTarget))
    {
        Confirm(iSender, iTarget, RELATION_RESULT_ALREADY);
        return;
    }
    if (IsBlack(iTarget, iSender))
    {
        Confirm(iSender, iTarget, RELATION_RESULT_BLACK);
        return;
    }
    // Not logged in, nobody is there to be asked: the add fails without any
    // answer of his. Logged in but in the lobby, the request waits for his room.
    if (StubOf(iTarget) == nullptr && !m_kDirectory.InUse(iTarget))
    {
        Confirm(iSender, iTarget, RELATION_RESULT_OFFLINE);
        return;
    }
    // Asking back is taking his request: both are friends, nobody is asked.
    if (const int iTheirs = OpenRequest(iTarget, iSender))
    {
        EndRequest(iTheirs, RELATION_RESULT_DONE);
        Confirm(iSender, iTarget, RELATION_RESULT_DONE);
        return;
    }
    // One open request per asker and player: asking again asks nothing new.
    int iRequest = OpenRequest(iSender, iTarget);
    if (iRequest == 0)
    {
        // Request ids only count up, and 0 stands for none in OpenRequest.
        iRequest = m_iNextRequest++;
        m_kRequests[iRequest] = Request{iSender, iTarget, 0};
    }
    // A repeated add reuses the request, and Ask shows it again only in a room visit it was not
    // yet shown in.
    Ask(iRequest);
}

int RelationService::HearingVisit(int iAccountID) const
{
    // Offline gives 0. Without a room-visit function an online player counts as being in visit 1,
    // so he is asked once.
    if (StubOf(iAccountID) == nullptr)
        return 0;
    return m_fnRoomVisit ? m_fnRoomVisit(iAccountID) : 1;
}

int RelationService::OpenRequest(int iAsker, int iTarget) const
{
    for (const auto& kOpen : m_kRequests)
        if (kOpen.second.iAsker == iAsker && kOpen.second.iTarget == iTarget)
            return kOpen.first;
    return 0;
}

void RelationService::Ask(int iRequest)
{
    // at() throws for an id not open, so callers pass only open requests.
    Request& kRequest = m_kRequests.at(iRequest);
    const int iVisit = HearingVisit(kRequest.iTarget);
    // A room asked once shows the request already; the lobby has nothing
    // to show it in.
    if (iVisit == 0 || iVisit == kRequest.iAskedIn)
        return;
    // If he was asked in visit 3 and opens visit 4, he is asked again. Back in visit 3, he is not.
    kRequest.iAskedIn = iVisit;
    SFriendMsgAsk kAsk;
    kAsk.m_iTargetID = PlayerIDOf(kRequest.iTarget);
    kAsk.m_iAskerID = PlayerIDOf(kRequest.iAsker);
    kAsk.m_strName = NameOf(kRequest.iAsker);
    kAsk.m_iRequest = iRequest;
    Send(kAsk, StubOf(kRequest.iTarget));
}

// Requests to him are asked in the order of their ids.
void RelationService::AskOpenRequestsTo(int iAccountID)
{
    std::vector<int> kAsking;
    for (const auto& kOpen : m_kRequests)
        if (kOpen.second.iTarget == iAccountID)
            kAsking.push_back(kOpen.first);
    for (int iRequest : kAsking)
        Ask(iRequest);
}

void RelationService::Confirm(int iAsker, int iTarget, int iResult)
{
    // Only the asker's list gains the target here. A mutual friendship needs the other side's own
    // confirmation, as with asking back.
    if (iResult == RELATION_RESULT_DONE)
        m_kFriends[iAsker].insert(iTarget);
    TDsStub* pStub = StubOf(iAsker);
    // The list changes even when the asker is offline. He just hears nothing.
    if (pStub == nullptr)
        return;
    SFriendMsgAddConfirm kConfirm;
    kConfirm.m_cResult = int8_t(iResult);
    kConfirm.m_iID1 = PlayerIDOf(iTarget);
    kConfirm.m_iID2 = KeyOf(PlayerIDOf(iTarget));
    kConfirm.m_strName = NameOf(iTarget);
    Send(kConfirm, pStub);
    // The confirmation files the friend bare: his state follows, so that
    // he shows online (and can be written to) at once.
    if (iResult == RELATION_RESULT_DONE)
        SendUpdate(iTarget, pStub);
}

void RelationService::EndRequest(int iRequest, int iResult)
{
    auto it = m_kRequests.find(iRequest);
    if (it == m_kRequests.end())
        return;
    // The request is copied before the erase, since the erase frees the entry it came from.
    const Request kRequest = it->second;
    m_kRequests.erase(it);
    // Only requests the target was shown are kept, because only he can still answer them.
    if (kRequest.iAskedIn != 0)
        m_kEndedAsked[iRequest] = kRequest.iTarget;
    // NO_CONFIRMATION ends the request with neither list nor asker touched.
    if (iResult != NO_CONFIRMATION)
        Confirm(kRequest.iAsker, kRequest.iTarget, iResult);
}

void RelationService::OnGone(int iAccountID)
{
    // The ids are collected first because EndRequest erases from the map being walked.
    std::vector<int> kEnding;
    for (const auto& kOpen : m_kRequests)
        if (kOpen.second.iAsker == iAccountID || kOpen.second.iTarget == iAccountID)
            kEnding.push_back(kOpen.first);
    // The asker who stays hears of a failed add; one who left hears nothing.
    for (int iRequest : kEnding)
        EndRequest(iRequest,
                   m_kRequests.at(iRequest).iAsker == iAccountID ? NO_CONFIRMATION : RELATION_RESULT_OFFLINE);
    // His answers can come no more.
    for (auto it = m_kEndedAsked.begin(); it != m_kEndedAsked.end();)
        it = it->second == iAccountID ? m_kEndedAsked.erase(it) : std::next(it);
}

size_t RelationService::CountOpenRequestsTo(int iAccountID) const
{
    // Counts open requests to the account, whether he was shown them or not.
    size_t n = 0;
    for (const auto& kOpen : m_kRequests)
        n += kOpen.second.iTarget == iAccountID ? 1 : 0;
    return n;
}

void RelationService::OnAskConfirm(SFriendMsgAskConfirm& msg, int iSender)
{
    auto it = m_kRequests.find(msg.m_iRequest);
    if (it == m_kRequests.end())
    {
        // Asked before the request ended (the asker left, or was asked back):
        // his client answered in good faith.
        auto itEnded = m_kEndedAsked.find(msg.m_iRequest);
        // A late answer is taken once and only from the one who was shown the request. Anyone else
        // falls through to the warning.
        if (itEnded != m_kEndedAsked.end() && itEnded->second == iSender)
        {
            m_kEndedAsked.erase(itEnded);
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "RelationService",
                      "the answer of %d to request %d, which had ended", iSender, msg.m_iRequest);
            return;
        }
    }
    // The answer must come from the request's target and name the asker by the same key the ask
    // sent.
    if (it == m_kRequests.end() || it->second.iTarget != iSender ||
        KeyOf(PlayerIDOf(it->second.iAsker)) != msg.m_iAskerUID)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "RelationService",
                  "a confirmation from %d for request %d it was not asked", iSender, msg.m_iRequest);
        return;
    }
    // An accept adds the target to the asker's list only.
    EndRequest(msg.m_iRequest, msg.m_bAccept ? RELATION_RESULT_DONE : RELATION_RESULT_DECLINED);
    // Answered: a second answer is one it was not asked.
    m_kEndedAsked.erase(msg.m_iRequest);
}

void RelationService::OnDel(SFriendMsgDel& msg, int iSender, TDsStub* pStub)
{
    // Unknown player ids give account 0 and the result absent. The name is then empty.
    const int iOther = AccountOfPlayer(msg.m_iID);
    SFriendMsgDelResult kResult;
    kResult.m_iID1 = KeyOf(msg.m_iID);
    kResult.m_iID2 = msg.m_iID;
    kResult.m_strName = NameOf(iOther);
    kResult.m_cRelation = RELATION_FRIEND;
    kResult.m_cResult =
        iOther != 0 && m_kFriends[iSender].erase(iOther) != 0 ? RELATION_RESULT_DONE : RELATION_RESULT_ABSENT;
    Send(kResult, pStub);
}

void RelationService::SendFriendList(int iSender, TDsStub* pStub)
{
    SFriendMsgFriendList kList;
    SFriendMsgFriendListDetail kDetails;
    kList.m_cResult = RELATION_RESULT_DONE;
    kDetails.m_cResult = RELATION_RESULT_DONE;
    // Both messages are filled in the same order of account ids, so the n-th detail belongs to the
    // n-th item. An account with no list gets an empty entry from operator[] and two empty
    // messages.
    for (int iFriend : m_kFriends[iSender])
    {
        auto* pItem = new SFriendMsgFriendListItem();
        pItem->m_iUID = KeyOf(PlayerIDOf(iFriend));
        pItem->m_iID = PlayerIDOf(iFriend);
        pItem->m_strName = NameOf(iFriend);
        kList.m_kItems.PushBack(pItem);
        auto* pDetail = new SFriendMsgFriendListDetailItem();
        pDetail->m_iUID = KeyOf(PlayerIDOf(iFriend));
        FillDetail(iFriend, *pDetail);
        kDetails.m_kItems.PushBack(pDetail);
    }
    Send(kList, pStub);
    Send(kDetails, pStub);
}

void RelationService::SendBlackList(int iSender, TDsStub* pStub)
{
    SFriendMsgBlackListDetail kList;
    kList.m_cResult = RELATION_RESULT_DONE;
    for (int iOther : m_kBlack[iSender])
    {
        auto* pItem = new SFriendMsgBlackListDetailItem();
        pItem->m_iUID = KeyOf(PlayerIDOf(iOther));
        // Black-list entries carry only the key, with all three values 0.
        pItem->m_iValue1 = 0;
        pItem->m_iValue2 = 0;
        pItem->m_iValue3 = 0;
        kList.m_kItems.PushBack(pItem);
    }
    Send(kList, pStub);
}
} // namespace platformserver
