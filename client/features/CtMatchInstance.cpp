/*
 * Stands for one match in the room. It sends the match's requests and texts to the region server
 * or to the room, and checks entry, game rights, fees and tickets against the match row and its
 * app row. It keeps the players' score items and the rank records, which the score map and the
 * rank messages fill. Score items are kept by player id and walked through a fixed set of handles,
 * each holding the next id to read. Instances link into a tree through SetParent and AddChild,
 * which refuse loops, and GetViewRoot walks up that tree.
 */
#include "features/CtMatchInstance.h"

#include "base/ClientUI.h"
#include "base/FeatureHost.h"
#include "base/MatchHost.h"
#include "features/CtMatchScoreMap.h"
#include "features/CtMatchSystem.h"
#include "player/PlayerKinds.h"
#include "script/ScriptPointers.h"
#include "tables/AppTable.h"
#include "tables/MatchTable.h"
#include "tables/TableCenter.h"

#include "Score/VSvEnScoreInfo.h"
#include "Sync/TScSyncBase.h"
#include "Utility/TUtReport.h"

#include <algorithm>
#include <climits>

namespace Nx
{
namespace
{
// What one text field carries; a longer text is refused, never cut.
const size_t kMaxMatchInstanceText = 1023;

const char* MatchBool(bool b)
{
    return b ? "true" : "false";
}

bool MatchTextFits(const std::string& sText, const char* pcWhat)
{
    if (sText.size() <= kMaxMatchInstanceText)
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance warning",
              "%s: a text of %d bytes is longer than one message carries (%d); nothing is sent", pcWhat,
              int(sText.size()), int(kMaxMatchInstanceText));
    return false;
}
} // namespace

CtMatchInstance::CtMatchInstance(CtMatchSystem* pOwner, MatchEntry* pEntry)
    : m_pOwner(pOwner), m_pEntry(pEntry)
{
    // -1 marks a score handle as free; GetFirstScore takes the first one that holds it.
    for (long long& llNext : m_aiNext)
        llNext = -1;
    FeatureHost* pHost = pOwner ? pOwner->GetHost() : nullptr;
    CtTableCenter* pTables = pHost ? pHost->GetTables() : nullptr;
    AppTable* pApps = pTables ? pTables->GetAppTable() : nullptr;
    // The app row is only looked up when the owner leads to an app table, so a non-null
    // m_pAppEntry also means m_pOwner is non-null.
    if (pApps && pEntry)
        m_pAppEntry = pApps->GetEntry(pEntry->AppID());
    else
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance warning",
                  "pAppTable: no app table for match %d", pEntry ? pEntry->EntryID : 0);
    // Registers the instance as a script object of the match-instance class; the destructor
    // removes it again.
    ScriptPointers::Enter(this, SCRIPT_CLASS_MATCH_INSTANCE);
}

CtMatchInstance::~CtMatchInstance()
{
    // The map's callbacks reach this instance: it goes first.
    m_pScoreMap.reset();
    // Removed last, after the score map, so the script registration covers the instance for as
    // long as it can still be reached.
    ScriptPointers::Leave(this, SCRIPT_CLASS_MATCH_INSTANCE);
}

int CtMatchInstance::GetID() const
{
    return m_pEntry ? m_pEntry->EntryID : 0;
}

Player* CtMatchInstance::MainPlayer() const
{
    FeatureHost* pHost = m_pOwner ? m_pOwner->GetHost() : nullptr;
    return pHost ? pHost->GetMainPlayer() : nullptr;
}

MatchHost* CtMatchInstance::Room() const
{
    return m_pOwner ? m_pOwner->GetRoom() : nullptr;
}

std::map<int, RankInfo*> CtMatchInstance::RanksByID() const
{
    std::map<int, RankInfo*> kByID;
    // Built fresh on each call, so the map's pointers only stay good until m_kRanks changes. A
    // second record with the same id keeps the first one.
    for (const ScriptLivePtr<RankInfo>& p : m_kRanks)
        kByID.emplace(p->iID, p.get());
    return kByID;
}

// ---------------------------------------------------------------- sending

bool CtMatchInstance::Send(TDsMsg& msg) const
{
    FeatureHost* pHost = m_pOwner ? m_pOwner->GetHost() : nullptr;
    // A host that exists but fails the send is logged the same way as a missing host.
    if (pHost == nullptr || !pHost->SendToRegion(msg))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance warning",
                  "pStub: match %d has no region stub; %s is not sent", GetID(), msg.GetClassName());
        return false;
    }
    return true;
}

void CtMatchInstance::ShowRefusal(const char* pcText) const
{
    FeatureHost* pHost = m_pOwner ? m_pOwner->GetHost() : nullptr;
    ClientUI* pUI = pHost ? pHost->GetUI() : nullptr;
    if (pUI == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance warning", "%s", pcText);
        return;
    }
    MsgBoxRequest kBox;
    kBox.sContent = pcText;
    kBox.bModal = false;
    // A non-modal box with only an OK button; -1 gives it no key for an answer.
    kBox.iKey = -1;
    kBox.iButtons = MsgBoxRequest::BUTTON_OK;
    kBox.iIcon = MsgBoxRequest::ICON_INFORMATION;
    pUI->ShowMsgBox(kBox);
}

bool CtMatchInstance::SendMessage(int iID, const char* pcBody)
{
    // The body is appended as raw JSON, unquoted. For example, id 5 with body [1] gives
    // {"id":5,"body":[1]}, and a null body gives {"id":5}.
    std::string sText = "{\"id\":" + std::to_string(iID);
    if (pcBody)
        sText.append(",\"body\":").append(pcBody);
    sText += "}";
    MatchHost* pRoom = Room();
    // The length check comes before the room check, so an overlong text is reported as such even
    // when there is no room.
    if (!MatchTextFits(sText, "SendMessage"))
        return false;
    if (pRoom == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance warning",
                  "pStub: no room for the game text of match %d", GetID());
        return false;
    }
    pRoom->SendGameText(sText.c_str(), MATCH_KIND_MATCH);
    return true;
}

bool CtMatchInstance::SendMatchMessage(int iCode, const char* pcText, int iValue)
{
    SMCMSG_MATCH_COMMON kMsg;
    kMsg.SetMatchMessage(iCode, pcText ? pcText : "");
    kMsg.m_iMatchID = GetID();
    kMsg.m_iValue = iValue;
    // The length is judged on the text the message stores after SetMatchMessage, and a refused
    // text is never sent.
    return MatchTextFits(kMsg.m_sText, "SendMatchMessage") && Send(kMsg);
}

bool CtMatchInstance::SendGameMessage(int iDeskID, int iCode, const char* pcText, int iValue)
{
    SMCMSG_MATCH_COMMON kMsg;
    kMsg.SetGameMessage(iCode, pcText ? pcText : "");
    kMsg.m_iMatchID = GetID();
    kMsg.m_iDeskID = iDeskID;
    kMsg.m_iValue = iValue;
    return MatchTextFits(kMsg.m_sText, "SendGameMessage") && Send(kMsg);
}

void CtMatchInstance::RequestEnterDesk(int iDeskID, int iSeatID, bool bFlag)
{
    // Without an app row there is no run-time check, and the request is sent.
    if (m_pAppEntry && !m_pAppEntry->InRunTime())
    {
        ShowRefusal("失败:不在游戏时段内!");
        return;
    }
    SMCMSG_ENTERGAME_REQUEST kMsg;
    kMsg.m_iMatchID = GetID();
    kMsg.m_iDeskID = iDeskID;
    kMsg.m_iSeatID = iSeatID;
    kMsg.m_bFlag = bFlag;
    Send(kMsg);
}

void CtMatchInstance::RequestStartGame(int iDeskID, int iValue)
{
    SendGameMessage(iDeskID, MATCH_CODE_START_GAME, "", iValue);
}

void CtMatchInstance::RequestExitDesk(bool bFlag)
{
    SMCMSG_EXITGAME_REQUEST kMsg;
    kMsg.m_iMatchID = GetID();
    kMsg.m_iFlag = bFlag ? 1 : 0;
    Send(kMsg);
}

void CtMatchInstance::RequestRegister(int /*iValue1*/, int iValue2)
{
    Player* pPlayer = MainPlayer();
    if (pPlayer == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance::RequestRegister() warning",
                  "player: no main player; match %d is not registered for", GetID());
        return;
    }
    // VIP is judged at level 1. It picks both the fee (the VIP fee or the plain fee) and which
    // ticket list is checked.
    const bool bVIP = pPlayer->IsVIP(1);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "", "报名:%d， 是否会员：%s",
              pPlayer->GetPlayerID(), MatchBool(bVIP));
    if (m_pAppEntry == nullptr)
    {
        // The server decides: the client has nothing to check against.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance::RequestRegister() warning",
                  "appEntry: match %d names app %d, which the app table lacks; sent unchecked", GetID(),
                  m_pEntry ? m_pEntry->AppID() : 0);
        // Registration without an app row goes out with no fee or ticket check.
        SendMatchMessage(MATCH_CODE_REGISTER, "{0}", iValue2);
        return;
    }
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "", "费用类型:%d， 额度：%d",
              m_pAppEntry->FeeType(), m_pAppEntry->FeeValue());
    if (m_pAppEntry->FeeType() != 0)
    {
        const int iType = m_pAppEntry->FeeType();
        // Fee type 1 compares against money and type 2 against game money. Any other nonzero type
        // counts as holding 0, so it passes only when the fee is 0 or less. For example, type 2
        // with a fee of 100 and 80 game money shows the fee refusal.
        const long long llHolding = iType == 1   ? pPlayer->GetMoney()
                                    : iType == 2 ? pPlayer->GetGameMoney()
                                                 : 0;
        const long long llFee = bVIP ? m_pAppEntry->VipFeeValue() : m_pAppEntry->FeeValue();
        if (llHolding < llFee)
        {
            ShowRefusal("报名费不够，报名失败");
            return;
        }
    }
    // m_pOwner cannot be null here, because a non-null m_pAppEntry required it in the constructor.
    MatchHost* pRoom = m_pOwner->GetRoom();
    const std::map<int32_t, int32_t>& kTickets =
        bVIP ? m_pAppEntry->FirstListCounts() : m_pAppEntry->SecondListCounts();
    for (const auto& kTicket : kTickets)
    {
        bool bChecked = false;
        const bool bHolds = pRoom && pRoom->HoldsItems(kTicket.first, kTicket.second, bChecked);
        // As soon as one ticket cannot be checked, the remaining tickets are not looked at and the
        // registration is sent.
        if (!bChecked)
            break;
        if (!bHolds)
        {
            ShowRefusal("门票不够，报名失败");
            return;
        }
    }
    SendMatchMessage(MATCH_CODE_REGISTER, "{0}", iValue2);
}

void CtMatchInstance::RequestCancelRegister(int /*iValue*/)
{
    SendMatchMessage(MATCH_CODE_CANCEL_REGISTER, "{0}", 0);
}

void CtMatchInstance::RequestScoreListSync()
{
    // Only one score map is made. It stays until ReleaseScoreMap, even when no sync system was
    // found below, so later calls return here.
    if (m_pScoreMap)
        return;
    m_pScoreMap.reset(new CtEnScoreMap(this));
    MatchHost* pRoom = Room();
    TScSyncSystemIf* pSync = nullptr;
    TUtIntTypeIntID kStubKey;
    if (pRoom == nullptr || !pRoom->GetRegionSync(pSync, kStubKey) || pSync == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  "CtMatchInstance Initialize GetVirRegionStub() Error!", "no VSvVirRegionStub!");
        return;
    }
    m_pScoreMap->SetSyncSystem(pSync);
    m_pScoreMap->Register(
        VSvEnScoreMap::MakeScoreMapID(CtEnScoreMap::SCORE_MAP_TYPE, CtEnScoreMap::SCORE_MAP_ID));
    m_pScoreMap->Connect(kStubKey, 0.0f);
}

void CtMatchInstance::ReleaseScoreMap()
{
    m_pScoreMap.reset();
}

// ---------------------------------------------------------------- checks

int CtMatchInstance::CheckEnter(Player* pPlayer) const
{
    if (m_pEntry == nullptr)
        return MATCH_ENTER_CLOSED;
    // A missing row, closed time, missing player or too little game time all give
    // MATCH_ENTER_CLOSED. Only the VIP and score-item rules have their own results.
    if (!m_pEntry->InOpenTime())
        return MATCH_ENTER_CLOSED;
    if (pPlayer == nullptr)
        return MATCH_ENTER_CLOSED;
    if (m_pEntry->VipLevel() > 0 && !pPlayer->IsVIP(m_pEntry->VipLevel()))
        return MATCH_ENTER_NOT_VIP;
    if (m_pEntry->MinGameTime() > 0 && pPlayer->GetGameTime() < m_pEntry->MinGameTime())
        return MATCH_ENTER_CLOSED;
    if (m_pEntry->NeedRegister())
    {
        auto* pCtPlayer = dynamic_cast<CtPlayer*>(pPlayer);
        // Registering matches need the score item for the row's app, and only a CtPlayer carries
        // one, so any other player kind gets MATCH_ENTER_NO_SCORE.
        if (pCtPlayer == nullptr || pCtPlayer->GetAppScoreItem(m_pEntry->AppID()) == nullptr)
            return MATCH_ENTER_NO_SCORE;
    }
    return MATCH_ENTER_OK;
}

int CtMatchInstance::CheckGameRight(int, int, int) const
{
    Player* pPlayer = MainPlayer();
    if (pPlayer == nullptr || m_pEntry == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance::CheckGameRight() warning",
                  "player: no main player for match %d", GetID());
        return 1;
    }
    const int iMoney = pPlayer->GetGameMoney();
    const int iLevel = pPlayer->GetLevel();
    // Limits of 0 or below are off. The first failing limit names the result: for example,
    // MinGameMoney 500 with 300 game money gives 1, and 1 is also the result with no player or
    // row.
    if (m_pEntry->MinGameMoney() > 0 && iMoney < m_pEntry->MinGameMoney())
        return 1;
    if (m_pEntry->MaxGameMoney() > 0 && iMoney > m_pEntry->MaxGameMoney())
        return 2;
    if (m_pEntry->MinExpLevel() > 0 && iLevel < m_pEntry->MinExpLevel())
        return 3;
    if (m_pEntry->MaxExpLevel() > 0 && iLevel > m_pEntry->MaxExpLevel())
        return 4;
    return 0;
}

bool CtMatchInstance::MustRegister() const
{
    if (m_pAppEntry == nullptr || !m_pAppEntry->NeedRegister())
        return false;
    Player* pPlayer = MainPlayer();
    if (pPlayer == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance::MustRegister() warning",
                  "player: no main player for match %d", GetID());
        return false;
    }
    const AppScoreItem* pItem = GetScoreItem(pPlayer->GetPlayerID());
    // Registration is needed when the player has no score item, has the out flag set, or has an
    // app status below registered.
    return pItem == nullptr || pItem->cOut != 0 || pItem->cUserAppStatus < APPUSERSTATUS_REGISTER;
}

// ---------------------------------------------------------------- score items

AppScoreItem* CtMatchInstance::StoreScoreItem(const AppScoreItem& kItem)
{
    // operator[] makes an empty slot for a new player id, and that slot is filled just below.
    ScriptLivePtr<AppScoreItem>& pHeld = m_kScores[kItem.iPlayerID];
    if (pHeld)
        *pHeld = kItem;
    else
        pHeld = MakeScriptLive<AppScoreItem>(SCRIPT_CLASS_APP_SCORE_ITEM, kItem);
    MatchHost* pRoom = Room();
    if (CtPlayer* pPlayer = pRoom ? pRoom->FindRoomPlayer(kItem.iPlayerID) : nullptr)
        pPlayer->SetAppScoreItem(*pHeld);
    if (pRoom)
        pRoom->CallOnPlayerScoreChanged(kItem.iPlayerID, pHeld.get());
    return pHeld.get();
}

void CtMatchInstance::AddScoreItem(const AppScoreItem* pItem)
{
    if (pItem == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance::AddScoreItem() warning",
                  "pScore: no item");
        return;
    }
    StoreScoreItem(*pItem);
}

bool CtMatchInstance::FlushScoreItem(const AppScoreItem* pItem)
{
    AddScoreItem(pItem);
    // Reports true even when a null item was only logged.
    return true;
}

void CtMatchInstance::OnScoreInfo(const VSvEnScoreInfo& kInfo)
{
    AppScoreItem kItem;
    // Starting from the held item keeps the fields the score info does not carry, such as cOut.
    if (const AppScoreItem* pHeld = GetScoreItem(kInfo.GetPlayerID()))
        kItem = *pHeld;
    kItem.iKey = kInfo.GetFirstField();
    kItem.iPlayerID = kInfo.GetPlayerID();
    kItem.iAppID = kInfo.GetAppID();
    kItem.iScore = kInfo.GetScore();
    kItem.iAppMoney = kInfo.GetAppMoney();
    kItem.iWinRound = kInfo.GetWinRound();
    kItem.iLoseRound = kInfo.GetLoseRound();
    kItem.iPeaceRound = kInfo.GetPeaceRound();
    kItem.cUserAppStatus = int8_t(kInfo.GetStatus());
    StoreScoreItem(kItem);
}

void CtMatchInstance::OnScoreRecordRemoved(int iPlayerID)
{
    DeletePlayerScore(iPlayerID);
}

void CtMatchInstance::DeletePlayerScore(int iPlayerID)
{
    m_kScores.erase(iPlayerID);
    // Rank records only go with the score for ranked matches; other types keep them.
    if (m_pEntry && m_pEntry->Type() == TYPE_RANKED)
        m_kRanks.erase(std::remove_if(m_kRanks.begin(), m_kRanks.end(),
                                      [iPlayerID](const ScriptLivePtr<RankInfo>& p)
                                      { return p->iID == iPlayerID; }),
                       m_kRanks.end());
}

AppScoreItem* CtMatchInstance::GetScoreItem(int iPlayerID) const
{
    auto it = m_kScores.find(iPlayerID);
    return it == m_kScores.end() ? nullptr : it->second.get();
}

AppScoreItem* CtMatchInstance::GetFirstScore(int& iHandle)
{
    iHandle = -1;
    for (int i = 0; i < SCORE_HANDLES; ++i)
        if (m_aiNext[i] < 0)
        {
            // A handle holds the next player id to look at (shifted, so that
            // -1 marks a free handle): items that go between the calls never
            // leave it dangling.
            iHandle = i;
            // A handle at 0 stands for key INT_MIN, so the walk starts at the lowest player id.
            m_aiNext[i] = 0;
            return GetNextScore(i);
        }
    return nullptr;
}

AppScoreItem* CtMatchInstance::GetNextScore(int iHandle)
{
    if (iHandle < 0 || iHandle >= SCORE_HANDLES || m_aiNext[iHandle] < 0)
        return nullptr;
    // Stored shifted by INT_MIN so that -1 stays the free mark.
    const long long llKey = m_aiNext[iHandle] + (long long)INT_MIN;
    if (llKey > INT_MAX)
        return nullptr;
    auto it = m_kScores.lower_bound(int(llKey));
    if (it == m_kScores.end())
    {
        // Parks the handle one past INT_MAX, so every later call returns null until CloseGetScore
        // frees it.
        m_aiNext[iHandle] = (long long)INT_MAX - (long long)INT_MIN + 1;
        return nullptr;
    }
    m_aiNext[iHandle] = (long long)it->first - (long long)INT_MIN + 1;
    return it->second.get();
}

void CtMatchInstance::CloseGetScore(int iHandle)
{
    if (iHandle >= 0 && iHandle < SCORE_HANDLES)
        m_aiNext[iHandle] = -1;
}

bool CtMatchInstance::HasFreeScoreHandle() const
{
    for (long long llNext : m_aiNext)
        if (llNext < 0)
            return true;
    return false;
}

int CtMatchInstance::GetPlayerCountByGameStatus(int iStatus) const
{
    // While every handle is in use this count, and the two after it, return 0.
    if (!HasFreeScoreHandle())
        return 0;
    MatchHost* pRoom = Room();
    int iCount = 0;
    for (const auto& kItem : m_kScores)
        if (CtPlayer* pPlayer = pRoom ? pRoom->FindRoomPlayer(kItem.first) : nullptr)
            iCount += pPlayer->GetGameStatusType() == iStatus ? 1 : 0;
    return iCount;
}

int CtMatchInstance::GetPlayerCountByAppStatus(int iStatus) const
{
    if (!HasFreeScoreHandle())
        return 0;
    int iCount = 0;
    for (const auto& kItem : m_kScores)
        iCount += kItem.second->cUserAppStatus == iStatus ? 1 : 0;
    return iCount;
}

int CtMatchInstance::GetOnlineCount() const
{
    if (!HasFreeScoreHandle())
        return 0;
    MatchHost* pRoom = Room();
    int iCount = 0;
    for (const auto& kItem : m_kScores)
        iCount += pRoom && pRoom->FindRoomPlayer(kItem.first) ? 1 : 0;
    return iCount;
}

AppScoreItem* CtMatchInstance::GetMyScoreItem() const
{
    Player* pPlayer = MainPlayer();
    if (pPlayer == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance::GetMyScoreItem() warning",
                  "player: no main player for match %d", GetID());
        return nullptr;
    }
    return GetScoreItem(pPlayer->GetPlayerID());
}

// ---------------------------------------------------------------- the tree

void CtMatchInstance::LoadChildren()
{
    if (m_pOwner)
        m_pOwner->LoadChildrenOf(this);
}

bool CtMatchInstance::IsAncestorOf(const CtMatchInstance* pOther) const
{
    for (const CtMatchInstance* p = pOther; p; p = p->m_pParent)
        if (p == this)
            return true;
    return false;
}

bool CtMatchInstance::SetParent(CtMatchInstance* pParent)
{
    // IsAncestorOf also matches pParent == this, so an instance can be neither its own parent nor
    // below one of its descendants. For example, with A above B, A->SetParent(B) is refused.
    if (pParent && IsAncestorOf(pParent))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance::SetParent() warning",
                  "match %d below match %d would close a loop; not linked", GetID(), pParent->GetID());
        return false;
    }
    m_pParent = pParent;
    return true;
}

bool CtMatchInstance::AddChild(CtMatchInstance* pChild)
{
    // The child takes this as its parent before it is listed, and a child that is already listed
    // is not added twice.
    if (pChild == nullptr || !pChild->SetParent(this))
        return false;
    if (std::find(m_kChildren.begin(), m_kChildren.end(), pChild) == m_kChildren.end())
        m_kChildren.push_back(pChild);
    return true;
}

int CtMatchInstance::GetViewGroup() const
{
    return m_pEntry ? m_pEntry->ViewGroup() : 0;
}

bool CtMatchInstance::IsViewRoot() const
{
    // A stored view group of 1 reads as the row's own id.
    return m_pEntry && m_pEntry->ViewGroup() == m_pEntry->EntryID;
}

CtMatchInstance* CtMatchInstance::GetViewRoot() const
{
    // Walks up from this instance itself, so a view root returns itself; null when no instance up
    // the chain is one.
    for (const CtMatchInstance* p = this; p; p = p->m_pParent)
        if (p->IsViewRoot())
            return const_cast<CtMatchInstance*>(p);
    return nullptr;
}

// ---------------------------------------------------------------- ranks

RankInfo* CtMatchInstance::GetRankInfo(int iRank) const
{
    // With equal ranks, the first record in the sorted order wins.
    for (const ScriptLivePtr<RankInfo>& p : m_kRanks)
        if (p->iRank == iRank)
            return p.get();
    return nullptr;
}

RankInfo* CtMatchInstance::GetPlayerRank(int iPlayerID) const
{
    // A player id below 1 means the main player.
    if (iPlayerID < 1)
    {
        Player* pPlayer = MainPlayer();
        if (pPlayer == nullptr)
            return nullptr;
        iPlayerID = pPlayer->GetPlayerID();
    }
    for (const ScriptLivePtr<RankInfo>& p : m_kRanks)
        if (p->iID == iPlayerID)
            return p.get();
    return nullptr;
}

void CtMatchInstance::OnRuleInfo(const SMCMSG_MATCH_RULEINFO& kMsg)
{
    if (kMsg.m_iAppStatus == APPSTATUS_REGISTER)
        m_kRanks.clear();
    std::string sText;
    sText.append("{\"m_iGroupID\":").append(std::to_string(kMsg.m_iGroupID));
    sText.append(",\"m_bValid\":").append(MatchBool(kMsg.m_bValid));
    sText.append(",\"m_bPause\":").append(MatchBool(kMsg.m_bPause));
    sText.append(",\"m_iAppStatus\":").append(std::to_string(kMsg.m_iAppStatus));
    sText.append(",\"m_iCurStage\":").append(std::to_string(kMsg.m_iCurStage));
    sText.append(",\"m_iCurRound\":").append(std::to_string(kMsg.m_iCurRound));
    sText.append(",\"m_bCanRegister\":").append(MatchBool(kMsg.m_bCanRegister));
    sText.append(",\"m_iValidPlayerCount\":").append(std::to_string(kMsg.m_iValidPlayerCount));
    // mContent is appended raw, as a JSON value, and is not quoted.
    sText.append(",\"mContent\":").append(kMsg.mContent).append("}");
    if (MatchHost* pRoom = Room())
        pRoom->CallOnMatchMessage(kMsg.m_iMatchID, 0, MATCH_CODE_RULE_INFO, sText.c_str(), MATCH_KIND_MATCH);
}

void CtMatchInstance::OnRankInfo(const SMCMSG_MATCH_RANK& kMsg)
{
    const std::string sText = "{\"iRank\":" + std::to_string(kMsg.m_kInfo.iRank) + "}";
    if (MatchHost* pRoom = Room())
        pRoom->CallOnMatchMessage(GetID(), 0, MATCH_CODE_OWN_RANK, sText.c_str(), MATCH_KIND_MATCH);
}

void CtMatchInstance::OnRankList(const SMCMSG_MATCH_RANKLIST& kMsg)
{
    Player* pPlayer = MainPlayer();
    const int iOwnID = pPlayer ? pPlayer->GetPlayerID() : 0;
    int iOwnRank = 0;
    int iSkipped = 0;
    std::map<int, RankInfo*> kByID = RanksByID();
    for (const RankInfo& kInfo : kMsg.m_kList)
    {
        if (pPlayer && kInfo.iID == iOwnID)
            iOwnRank = kInfo.iRank;
        // operator[] puts a null slot in for a new id. When the cap skips that id, the slot is
        // erased again, so a repeat of the same id in this list is skipped once more instead of
        // finding the empty slot.
        RankInfo*& pRecord = kByID[kInfo.iID];
        if (pRecord == nullptr)
        {
            // New ids stop once MAX_RANK_RECORDS are held, while known ids are still updated.
            if (m_kRanks.size() >= MAX_RANK_RECORDS)
            {
                kByID.erase(kInfo.iID);
                ++iSkipped;
                continue;
            }
            m_kRanks.push_back(MakeScriptLive<RankInfo>(SCRIPT_CLASS_RANK_INFO));
            pRecord = m_kRanks.back().get();
        }
        *pRecord = kInfo;
    }
    if (iSkipped > 0)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance::OnRankList() warning",
                  "match %d holds %d rank records already; %d new ones skipped", GetID(),
                  int(MAX_RANK_RECORDS), iSkipped);
    SendRanks(iOwnRank);
}

void CtMatchInstance::OnRankListSimple(const SMCMSG_MATCH_RANKLIST_SIMPLE& kMsg)
{
    Player* pPlayer = MainPlayer();
    const int iOwnID = pPlayer ? pPlayer->GetPlayerID() : 0;
    int iOwnRank = 0;
    const std::map<int, RankInfo*> kByID = RanksByID();
    for (const SimpleRankInfo& kInfo : kMsg.m_kList)
    {
        if (pPlayer && kInfo.iID == iOwnID)
            iOwnRank = kInfo.iRank;
        // The short list only updates records already held; ids without one are ignored.
        auto it = kByID.find(kInfo.iID);
        if (it == kByID.end())
            continue;
        it->second->iRank = kInfo.iRank;
        it->second->iScore = kInfo.iScore;
        it->second->iUserAppStatus = kInfo.iUserAppStatus;
    }
    SendRanks(iOwnRank);
}

void CtMatchInstance::SendRanks(int iOwnRank)
{
    // Ordered from the highest rank number down. The sort is stable, so records with equal ranks
    // keep their order.
    std::stable_sort(m_kRanks.begin(), m_kRanks.end(),
                     [](const ScriptLivePtr<RankInfo>& a, const ScriptLivePtr<RankInfo>& b)
                     { return a->iRank > b->iRank; });
    MatchHost* pRoom = Room();
    if (pRoom == nullptr)
        return;
    // A rank of 0 means the main player was not in the list, and no own-rank message goes out.
    if (iOwnRank > 0)
    {
        const std::string sText = "{\"iRank\":" + std::to_string(iOwnRank) + "}";
        pRoom->CallOnMatchMessage(GetID(), 0, MATCH_CODE_OWN_RANK, sText.c_str(), MATCH_KIND_MATCH);
    }
    pRoom->CallOnMatchMessage(GetID(), 0, MATCH_CODE_RANK_LIST, "{}", MATCH_KIND_MATCH);
}
} // namespace Nx
