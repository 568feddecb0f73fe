#include "Relation.h"

#include "ServerParts.h"

#include "Distributed/TDsStub.h"
#include "Utility/TUtReport.h"

namespace platformserver
{
using namespace Nx::relation;

namespace
{
// A player's relation key; ids from the wire wrap rather than overflow.
int KeyOf(int iPlayerID)
{
    return int(uint32_t(iPlayerID) + uint32_t(RELATION_KEY_BASE));
}
} // namespace

RelationService::RelationService(const Scenario& kScenario, Directory& kDirectory)
    : m_kScenario(kScenario), m_kDirectory(kDirectory)
{
    for (const auto& kPair : kScenario.kFriends)
        m_kFriends[kPair.first].insert(kPair.second);
    for (const auto& kPair : kScenario.kBlackList)
        m_kBlack[kPair.first].insert(kPair.second);
}

bool RelationService::RegisterFactoryEntries()
{
    return InsertFriendRequestEntries(*this);
}

bool RelationService::Send(TDsMsg& msg, TDsStub* pStub)
{
    return pStub != nullptr && pStub->SendMsg(&msg, true);
}

int RelationService::AccountOf(TDsStub* pStub) const
{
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

int RelationService::PlayerIDOf(int iAccountID) const
{
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (iAccountID != 0 && kPlayer.iAccountID == iAccountID)
            return kPlayer.iPlayerID;
    return iAccountID;
}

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
    kUpdate.m_iUID = KeyOf(PlayerIDOf(iAccountID));
    kUpdate.m_strName = NameOf(iAccountID);
    FillDetail(iAccountID, kUpdate);
    Send(kUpdate, pStub);
}

void RelationService::TellFriendsOf(int iAccountID)
{
    for (const auto& kList : m_kFriends)
        if (TDsStub* pStub = kList.second.count(iAccountID) ? StubOf(kList.first) : nullptr)
            SendUpdate(iAccountID, pStub);
}

void RelationService::OnClientOnline(int iAccountID, TDsStub* pStub)
{
    m_kOnline[iAccountID] = pStub;
    TellFriendsOf(iAccountID);
}

void RelationService::OnStubDisconnected(TDsMsg*, TDsStub* pStub)
{
    for (auto it = m_kOnline.begin(); it != m_kOnline.end(); ++it)
        if (it->second == pStub)
        {
            const int iAccountID = it->first;
            m_kOnline.erase(it);
            TellFriendsOf(iAccountID);
            return;
        }
}

bool RelationService::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    const int iSender = AccountOf(pStub);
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
        return false;
    }
}

void RelationService::OnAdd(SFriendMsgAdd& msg, int iSender, TDsStub* pStub)
{
    const int iTarget = AccountOfPlayer(msg.m_iID);
    const int iTargetPlayer = msg.m_iID;
    SFriendMsgAddResult kResult;
    kResult.m_cRelation = msg.m_cRelation == RELATION_BLACK ? RELATION_BLACK : RELATION_FRIEND;
    kResult.m_iID1 = KeyOf(iTargetPlayer);
    kResult.m_iID2 = iTargetPlayer;
    kResult.m_strName = NameOfPlayer(iTargetPlayer);
    SFriendMsgAddConfirm kConfirm;
    kConfirm.m_iID1 = iTargetPlayer;
    kConfirm.m_iID2 = KeyOf(iTargetPlayer);
    kConfirm.m_strName = kResult.m_strName;
    if (iTarget == 0 || iTarget == iSender)
    {
        kResult.m_cResult = RELATION_RESULT_UNKNOWN;
        Send(kResult, pStub);
        // The asker's client tells the outcome of a friend request only from
        // a confirmation: without one, a request to a player nobody plays
        // would pass unsaid.
        if (kResult.m_cRelation == RELATION_FRIEND)
        {
            kConfirm.m_cResult = RELATION_RESULT_UNKNOWN;
            Send(kConfirm, pStub);
        }
        return;
    }
    kResult.m_cResult = RELATION_RESULT_DONE;
    if (kResult.m_cRelation == RELATION_BLACK)
    {
        m_kBlack[iSender].insert(iTarget);
        Send(kResult, pStub);
        return;
    }
    Send(kResult, pStub);
    if (IsFriend(iSender, iTarget))
    {
        kConfirm.m_cResult = RELATION_RESULT_ALREADY;
        Send(kConfirm, pStub);
        return;
    }
    // Not logged in, nobody is there to be asked: the add fails without any
    // answer of his. Logged in but in the lobby, the request waits for his room.
    if (StubOf(iTarget) == nullptr && !m_kDirectory.InUse(iTarget))
    {
        kConfirm.m_cResult = RELATION_RESULT_OFFLINE;
        Send(kConfirm, pStub);
        return;
    }
    // One open request per asker and player: asking again repeats it.
    int iRequest = 0;
    for (const auto& kOpen : m_kRequests)
        if (kOpen.second.iAsker == iSender && kOpen.second.iTarget == iTarget)
            iRequest = kOpen.first;
    if (iRequest == 0)
    {
        iRequest = m_iNextRequest++;
        m_kRequests[iRequest] = Request{iSender, iTarget};
    }
    if (CanHear(iTarget))
        Ask(iRequest);
}

bool RelationService::CanHear(int iAccountID) const
{
    return StubOf(iAccountID) != nullptr && (!m_fnInRoom || m_fnInRoom(iAccountID));
}

void RelationService::Ask(int iRequest)
{
    const Request& kRequest = m_kRequests.at(iRequest);
    SFriendMsgAsk kAsk;
    kAsk.m_iTargetID = PlayerIDOf(kRequest.iTarget);
    kAsk.m_iAskerID = PlayerIDOf(kRequest.iAsker);
    kAsk.m_strName = NameOf(kRequest.iAsker);
    kAsk.m_iRequest = iRequest;
    Send(kAsk, StubOf(kRequest.iTarget));
}

void RelationService::AskOpenRequestsTo(int iAccountID)
{
    for (const auto& kOpen : m_kRequests)
        if (kOpen.second.iTarget == iAccountID)
            Ask(kOpen.first);
}

size_t RelationService::CountOpenRequestsTo(int iAccountID) const
{
    size_t n = 0;
    for (const auto& kOpen : m_kRequests)
        n += kOpen.second.iTarget == iAccountID ? 1 : 0;
    return n;
}

void RelationService::OnAskConfirm(SFriendMsgAskConfirm& msg, int iSender)
{
    auto it = m_kRequests.find(msg.m_iRequest);
    if (it == m_kRequests.end() || it->second.iTarget != iSender ||
        KeyOf(PlayerIDOf(it->second.iAsker)) != msg.m_iAskerUID)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "RelationService",
                  "a confirmation from %d for request %d it was not asked", iSender, msg.m_iRequest);
        return;
    }
    const Request kRequest = it->second;
    m_kRequests.erase(it);
    SFriendMsgAddConfirm kConfirm;
    kConfirm.m_iID1 = PlayerIDOf(kRequest.iTarget);
    kConfirm.m_iID2 = KeyOf(PlayerIDOf(kRequest.iTarget));
    kConfirm.m_strName = NameOf(kRequest.iTarget);
    if (!msg.m_bAccept)
    {
        kConfirm.m_cResult = RELATION_RESULT_DECLINED;
        Send(kConfirm, StubOf(kRequest.iAsker));
        return;
    }
    m_kFriends[kRequest.iAsker].insert(kRequest.iTarget);
    kConfirm.m_cResult = RELATION_RESULT_DONE;
    Send(kConfirm, StubOf(kRequest.iAsker));
    // The confirmation files the friend bare: his state follows, so that
    // he shows online (and can be written to) at once.
    SendUpdate(kRequest.iTarget, StubOf(kRequest.iAsker));
}

void RelationService::OnDel(SFriendMsgDel& msg, int iSender, TDsStub* pStub)
{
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
        pItem->m_iValue1 = 0;
        pItem->m_iValue2 = 0;
        pItem->m_iValue3 = 0;
        kList.m_kItems.PushBack(pItem);
    }
    Send(kList, pStub);
}
} // namespace platformserver
