/*
 * Decides the match requests of the account behind each client stub and records the raw match
 * messages it receives. Score records live in the accounts' purses and are mirrored into the
 * region's score map, one container per (player, app), with ids kept in m_kScores. A purse view
 * (ShowScore) keeps the map in step with the purses, and SaveScore writes a map record back to its
 * purse, which then notifies every view. The match, app and action tables load on the first
 * request that needs them, and the outcome is cached. DispatchMsg sends each message type to its
 * handler, and most handlers act only when the stub resolves to an account. A registration's fee
 * and tickets are kept in m_kPaid so that a cancel can return them.
 */
#include "Matches.h"

#include "CardDesk.h"
#include "Players.h"
#include "Server.h"
#include "ServerParts.h"

#include "features/MatchMsg.h"
#include "player/PlayerElements.h"
#include "tables/TablePath.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsStub.h"
#include "Distributed/TDsStubManager.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Entities/VSvEnSyncSystem.h"
#include "Score/VSvEnScoreMap.h"
#include "Sync/TScSyncStub.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"

namespace platformserver
{
namespace
{
const int kRegisterCode = 500;
const int kCancelCode = 498;
const int kMatchKind = 1;
const int kDeskKind = 2;
} // namespace

// Fills the score map from every purse's existing records before subscribing. The view is
// registered after that, so the initial fill raises no change notifications (bTell false), while
// every later purse change arrives with bTell true.
MatchRecorder::MatchRecorder(const Scenario& kScenario, Directory& kDirectory, RegionApp& kRegion)
    : m_kScenario(kScenario), m_kDirectory(kDirectory), m_kRegion(kRegion)
{
    Purses& kPurses = kDirectory.GetPurses();
    for (const auto& kPurse : kPurses.All())
        for (const auto& kScore : kPurse.second.Scores())
            ShowScore(kPurse.first, kScore.first, false);
    // The view's lambda captures this, so its id is kept for the destructor to remove.
    m_iScoreView =
        kPurses.AddScoreView([this](int iAccountID, int iAppID) { ShowScore(iAccountID, iAppID, true); });
    if (kScenario.bCardDesk)
        m_pCardDesk = std::make_unique<CardDesk>(kScenario, *this);
}

MatchRecorder::~MatchRecorder()
{
    // The view calls back into this object, so it must be removed before the object goes;
    // otherwise a later ScoreChanged would reach a destroyed recorder.
    m_kDirectory.GetPurses().RemoveScoreView(m_iScoreView);
}

void MatchRecorder::ShowScore(int iAccountID, int iAppID, bool bTell)
{
    const Purse* pPurse = m_kDirectory.GetPurses().Find(iAccountID);
    // The default iterator is only built when pPurse is null, and the null test below
    // short-circuits before it is ever compared.
    auto it = pPurse ? pPurse->Scores().find(iAppID) : std::map<int, ScenarioScore>::const_iterator();
    if (pPurse == nullptr || it == pPurse->Scores().end())
    {
        // A missing purse or score removes the map container, so erasing a score from a purse also
        // removes it from the map.
        EraseFromMap(iAccountID, iAppID);
        return;
    }
    // AddScore gives null when the account has no scenario player or the region has no score map;
    // nothing is shown then.
    VSvEnScoreInfo* pInfo = AddScore(iAccountID, iAppID);
    if (pInfo == nullptr)
        return;
    const ScenarioScore& kScore = it->second;
    pInfo->SetScore(kScore.iScore);
    pInfo->SetAppMoney(kScore.iAppMoney);
    pInfo->SetRoundCount(kScore.iRounds);
    pInfo->SetWinRound(kScore.iWinRounds);
    pInfo->SetLoseRound(kScore.iLoseRounds);
    pInfo->SetStatus(kScore.iStatus);
    if (bTell)
        pInfo->Changed();
}

bool MatchRecorder::SaveScore(int iPlayerID, int iAppID)
{
    // If no scenario player matches, the account stays 0. Purses erases account 0 when it is
    // built, so Find fails and the method returns false.
    int iAccountID = 0;
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (kPlayer.iPlayerID == iPlayerID)
            iAccountID = kPlayer.iAccountID;
    Purse* pPurse = m_kDirectory.GetPurses().Find(iAccountID);
    const VSvEnScoreInfo* pInfo = PlayerScore(iPlayerID, iAppID, false);
    if (pPurse == nullptr || pInfo == nullptr)
        return false;
    // operator[] creates the purse's entry when the app had none yet.
    ScenarioScore& kScore = pPurse->Scores()[iAppID];
    kScore.iAccountID = iAccountID;
    kScore.iAppID = iAppID;
    kScore.iScore = pInfo->GetScore();
    kScore.iAppMoney = pInfo->GetAppMoney();
    kScore.iRounds = pInfo->GetRoundCount();
    kScore.iWinRounds = pInfo->GetWinRound();
    kScore.iLoseRounds = pInfo->GetLoseRound();
    kScore.iStatus = pInfo->GetStatus();
    // Every view is called here, including this recorder's ShowScore. It copies the same values
    // back into the container and marks it changed, which is how a save reaches the clients.
    m_kDirectory.GetPurses().ScoreChanged(iAccountID, iAppID);
    return true;
}

int MatchRecorder::GetSystemID() const
{
    return Nx::MATCH_SYSTEM_ID;
}

bool MatchRecorder::RegisterFactoryEntries()
{
    // The && chain stops at the first failed insert, so the types after it stay unregistered and
    // the result is false.
    return InsertMsgFactoryEntry(new TUtSerialFactEntryT<Nx::SMCMSG_GAME_COMMON>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<Nx::SMCMSG_ENTER_REQUEST>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<Nx::SMCMSG_MATCH_COMMON>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<Nx::SMCMSG_ENTERGAME_REQUEST>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<Nx::SMCMSG_EXITGAME_REQUEST>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<Nx::SMCMSG_MATCH_ACTION>);
}

bool MatchRecorder::LoadTables()
{
    // Tables are tried only once. A failure leaves m_iTables at -1 for good, so every later lookup
    // sees no row. Because of the short-circuit, the tables after the first failing one are never
    // attempted.
    if (m_iTables == 0)
    {
        const std::string sFolder = plat::GetInstallFolder() + "/table/";
        const bool bOk = m_kMatches.LoadTable(Nx::TableFilePath(sFolder.c_str(), "matchlist").c_str(), 0) &&
                         m_kApps.LoadTable(Nx::TableFilePath(sFolder.c_str(), "app").c_str(), 0) &&
                         m_kActions.LoadTable(Nx::TableFilePath(sFolder.c_str(), "action").c_str(), 0);
        if (!bOk)
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "MatchRecorder",
                      "the match, app or action table of %s does not load: every match request is refused",
                      sFolder.c_str());
        m_iTables = bOk ? 1 : -1;
    }
    return m_iTables == 1;
}

int MatchRecorder::AccountOf(TDsStub* pStub) const
{
    // Only a running client stub counts. Any other stub gives 0, which DispatchMsg treats as a
    // sender with no account.
    if (pStub == nullptr || pStub->GetStubType() != VSV_VIR_CLIENT_STUB || !parts::Running(pStub))
        return 0;
    const Directory::Client* pClient = m_kDirectory.FindClient(pStub->StubID());
    return pClient ? pClient->iAccountID : 0;
}

int MatchRecorder::PlayerIDOf(int iAccountID) const
{
    // Account 0 never matches, so it always maps to player 0. With duplicate accounts, the first
    // scenario player wins.
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (iAccountID != 0 && kPlayer.iAccountID == iAccountID)
            return kPlayer.iPlayerID;
    return 0;
}

VSvEnScoreInfo* MatchRecorder::AddScore(int iAccountID, int iAppID)
{
    return PlayerScore(PlayerIDOf(iAccountID), iAppID, true);
}

VSvEnScoreInfo* MatchRecorder::PlayerScore(int iPlayerID, int iAppID, bool bMake)
{
    VSvEnScoreMap* pMap = m_kRegion.GetScoreMap();
    if (pMap == nullptr || iPlayerID == 0)
        return nullptr;
    // Existing records are looked up by their stored container id. New ones take the next id from
    // a counter that only grows: the first record gets container 1 and the next gets 2. Ids freed
    // by EraseFromMap are never reused.
    auto it = m_kScores.find({iPlayerID, iAppID});
    if (it != m_kScores.end())
        return static_cast<VSvEnScoreInfo*>(pMap->FindContainer(it->second));
    if (!bMake)
        return nullptr;
    auto* pInfo = new VSvEnScoreInfo();
    const int iContainer = m_iNextContainer++;
    pInfo->SetFirstField(iContainer);
    pInfo->SetPlayerID(iPlayerID);
    pInfo->SetAppID(iAppID);
    pMap->InsertContainer(iContainer, pInfo);
    m_kScores[{iPlayerID, iAppID}] = iContainer;
    return pInfo;
}

VSvEnScoreInfo* MatchRecorder::FindScore(int iAccountID, int iAppID) const
{
    // Never creates a record, unlike AddScore.
    auto it = m_kScores.find({PlayerIDOf(iAccountID), iAppID});
    VSvEnScoreMap* pMap = m_kRegion.GetScoreMap();
    if (it == m_kScores.end() || pMap == nullptr)
        return nullptr;
    return static_cast<VSvEnScoreInfo*>(pMap->FindContainer(it->second));
}

void MatchRecorder::FlushScores(TDsStub* pStub)
{
    // Pushes pending changes at once through the sync stub paired with this stub. It does nothing
    // for a null stub, a missing sync system or an unpaired stub.
    VSvEnSyncSystem* pSync = pStub ? m_kRegion.GetSyncSystem() : nullptr;
    if (TScSyncStub* pSyncStub = pSync ? pSync->FindSyncStub(TScSyncBase::StubPairOf(pStub)) : nullptr)
        pSyncStub->Update();
}

bool MatchRecorder::HoldsSeat(int iAccountID, int iMatchID, int iDeskID) const
{
    // A linear scan of every held seat. Account 0 never counts as holding one.
    for (const auto& kSeat : m_kSeats)
        if (std::get<0>(kSeat.first) == iMatchID && std::get<1>(kSeat.first) == iDeskID && iAccountID != 0 &&
            kSeat.second == iAccountID)
            return true;
    return false;
}

int MatchRecorder::AppOfMatch(int iMatchID)
{
    Nx::MatchEntry* pEntry = LoadTables() ? m_kMatches.GetEntry(iMatchID) : nullptr;
    // Returns a nonzero app only when both the match row and its app row exist.
    return pEntry && m_kApps.GetEntry(pEntry->AppID()) ? pEntry->AppID() : 0;
}

bool MatchRecorder::EraseScore(int iAccountID, int iAppID)
{
    // The map is cleared first. The purse erase then notifies ShowScore, which finds nothing left
    // to erase. The result reports only the map removal.
    const bool bErased = EraseFromMap(iAccountID, iAppID);
    if (Purse* pPurse = m_kDirectory.GetPurses().Find(iAccountID))
        if (pPurse->Scores().erase(iAppID) != 0)
            m_kDirectory.GetPurses().ScoreChanged(iAccountID, iAppID);
    return bErased;
}

bool MatchRecorder::EraseFromMap(int iAccountID, int iAppID)
{
    auto it = m_kScores.find({PlayerIDOf(iAccountID), iAppID});
    VSvEnScoreMap* pMap = m_kRegion.GetScoreMap();
    if (it == m_kScores.end() || pMap == nullptr)
        return false;
    pMap->EraseContainer(it->second);
    m_kScores.erase(it);
    return true;
}

void MatchRecorder::Refuse(TDsStub* pStub, int iMatchID, int iReason)
{
    // Every refusal is recorded, even without a stub to answer. For match 0 the answer names 1,
    // but the record keeps 0.
    m_kRefusals.push_back({iMatchID, iReason});
    Nx::SMCMSG_MATCH_COMMON kAnswer;
    kAnswer.SetMatchMessage(MATCH_REFUSED, "");
    // The writer takes no id below 1: a refusal for such a match names 1.
    kAnswer.m_iMatchID = iMatchID > 0 ? iMatchID : 1;
    kAnswer.m_iValue = iReason;
    if (pStub)
        pStub->SendMsg(&kAnswer, true);
}

int MatchRecorder::CheckEnter(int iAccountID, int iMatchID)
{
    Nx::MatchEntry* pEntry = LoadTables() ? m_kMatches.GetEntry(iMatchID) : nullptr;
    // The checks run in a fixed order and the first failure decides the code. A missing player
    // fails only the VIP and game-time checks, and only when the row sets them.
    if (pEntry == nullptr || !pEntry->InOpenTime())
        return ENTER_CLOSED;
    ServerPlayerObject* pPlayer = m_kRegion.FindPlayerOfAccount(iAccountID);
    // VipTimeLen is nonzero only when the player's VIP slot holds exactly the row's level as its
    // kind.
    if (pEntry->VipLevel() > 0 && (pPlayer == nullptr || pPlayer->VipTimeLen(pEntry->VipLevel()) <= 0))
        return 6;
    if (pEntry->MinGameTime() > 0 &&
        (pPlayer == nullptr || pPlayer->GetInt(Nx::PLAYER_INDEX_GAME_TIME) < pEntry->MinGameTime()))
        return 19;
    if (pEntry->NeedRegister() && FindScore(iAccountID, pEntry->AppID()) == nullptr)
        return 11;
    return 0;
}

void MatchRecorder::Register(TDsStub* pStub, int iAccountID, const Nx::SMCMSG_MATCH_COMMON& kMsg)
{
    Nx::MatchEntry* pEntry = LoadTables() ? m_kMatches.GetEntry(kMsg.m_iMatchID) : nullptr;
    Nx::AppEntry* pApp = pEntry ? m_kApps.GetEntry(pEntry->AppID()) : nullptr;
    // Every check runs before anything is taken, so a refused registration leaves the purse and
    // items untouched.
    if (pApp == nullptr)
        return Refuse(pStub, kMsg.m_iMatchID, MATCH_REFUSAL_NO_ROW);
    ServerPlayerObject* pPlayer = m_kRegion.FindPlayerOfAccount(iAccountID);
    if (pPlayer == nullptr)
        return Refuse(pStub, kMsg.m_iMatchID, MATCH_REFUSAL_NO_PLAYER);
    const int iAppID = pEntry->AppID();
    VSvEnScoreInfo* pScore = FindScore(iAccountID, iAppID);
    // A status of 1 or more means the account is already registered for this app.
    if (pScore && pScore->GetStatus() >= 1)
        return Refuse(pStub, kMsg.m_iMatchID, MATCH_REFUSAL_STATE);
    // What the client checked before it sent: a VIP (of kind 1) owes the
    // VIP fee and the VIP ticket list, anyone else the fee and the other
    // list; a fee type without a purse is held at 0.
    const bool bVip = pPlayer->VipTimeLen(1) > 0;
    const int iFeeIndex = pApp->FeeType() == 1   ? Nx::PLAYER_INDEX_MONEY
                          : pApp->FeeType() == 2 ? Nx::PLAYER_INDEX_GAME_MONEY
                                                 : -1;
    // For example, FeeType 2 with a VIP payer, VipFeeValue 50 and 120 game money held passes, and
    // the game money becomes 70.
    const int iFee = pApp->FeeType() == 0 ? 0 : bVip ? pApp->VipFeeValue() : pApp->FeeValue();
    const int iHolding = iFeeIndex >= 0 ? pPlayer->GetInt(iFeeIndex) : 0;
    // A fee type other than 0, 1 or 2 compares against a holding of 0, so any positive fee refuses
    // it. A fee of 0 or less always passes.
    if (pApp->FeeType() != 0 && int64_t(iHolding) < int64_t(iFee))
        return Refuse(pStub, kMsg.m_iMatchID, MATCH_REFUSAL_FEE);
    const std::map<int32_t, int32_t>& kTickets = bVip ? pApp->FirstListCounts() : pApp->SecondListCounts();
    ItemService* pItems = m_kRegion.GetItems();
    // Each listed ticket id must be held in at least the listed count. Without an item service,
    // any non-empty list is refused.
    for (const auto& kTicket : kTickets)
        if (pItems == nullptr ||
            pItems->CountOf(iAccountID, uint32_t(kTicket.first)) < uint32_t(kTicket.second))
            return Refuse(pStub, kMsg.m_iMatchID, MATCH_REFUSAL_TICKET);

    Paid kPaid;
    // Paid records only what was actually charged. A fee type without a purse index charges
    // nothing.
    if (iFeeIndex >= 0 && iFee > 0)
    {
        pPlayer->SetInt(iFeeIndex, iHolding - iFee);
        kPaid.iFeeType = pApp->FeeType();
        kPaid.iFee = iFee;
    }
    // Only tickets that Take reports as taken are recorded for refund.
    for (const auto& kTicket : kTickets)
        if (pItems->Take(iAccountID, uint32_t(kTicket.first), uint32_t(kTicket.second)))
            kPaid.kTickets[kTicket.first] = kTicket.second;
    // A repeated registration for the same account and app replaces the earlier Paid entry.
    m_kPaid[{iAccountID, iAppID}] = kPaid;
    if (pScore == nullptr)
        pScore = AddScore(iAccountID, iAppID);
    if (pScore)
    {
        pScore->SetStatus(1);
        pScore->Changed();
        // SaveScore moves the new status into the purse, and its ScoreChanged flows back to the
        // clients through ShowScore.
        SaveScore(PlayerIDOf(iAccountID), iAppID);
    }
}

void MatchRecorder::Cancel(TDsStub* pStub, int iAccountID, const Nx::SMCMSG_MATCH_COMMON& kMsg)
{
    Nx::MatchEntry* pEntry = LoadTables() ? m_kMatches.GetEntry(kMsg.m_iMatchID) : nullptr;
    if (pEntry == nullptr)
        return Refuse(pStub, kMsg.m_iMatchID, MATCH_REFUSAL_NO_ROW);
    const int iAppID = pEntry->AppID();
    VSvEnScoreInfo* pScore = FindScore(iAccountID, iAppID);
    // Only a registered record, with status 1 or more, can be cancelled.
    if (pScore == nullptr || pScore->GetStatus() < 1)
        return Refuse(pStub, kMsg.m_iMatchID, MATCH_REFUSAL_STATE);
    pScore->SetStatus(0);
    pScore->Changed();
    SaveScore(PlayerIDOf(iAccountID), iAppID);
    auto it = m_kPaid.find({iAccountID, iAppID});
    // Without a Paid entry, for example after a registration seen by another recorder, the status
    // is reset but nothing is refunded.
    if (it == m_kPaid.end())
        return;
    // Copied before the erase, which invalidates the iterator.
    const Paid kPaid = it->second;
    m_kPaid.erase(it);
    ServerPlayerObject* pPlayer = m_kRegion.FindPlayerOfAccount(iAccountID);
    // Any fee type other than 1 refunds into game money. SetInt routes the refund through the
    // purse when the player has one.
    const int iFeeIndex = kPaid.iFeeType == 1 ? Nx::PLAYER_INDEX_MONEY : Nx::PLAYER_INDEX_GAME_MONEY;
    if (pPlayer && kPaid.iFee > 0)
        pPlayer->SetInt(iFeeIndex, pPlayer->GetInt(iFeeIndex) + kPaid.iFee);
    if (ItemService* pItems = m_kRegion.GetItems())
        for (const auto& kTicket : kPaid.kTickets)
            pItems->Grant(iAccountID, uint32_t(kTicket.first), uint32_t(kTicket.second));
}

void MatchRecorder::EnterDesk(TDsStub* pStub, int iAccountID, int iMatchID, int iDeskID, int iSeatID)
{
    Nx::MatchEntry* pEntry = LoadTables() ? m_kMatches.GetEntry(iMatchID) : nullptr;
    if (pEntry == nullptr)
        return Refuse(pStub, iMatchID, MATCH_REFUSAL_NO_ROW);
    Nx::AppEntry* pApp = m_kApps.GetEntry(pEntry->AppID());
    // A missing app row does not refuse. The run-time check applies only when the app exists.
    if (pApp && !pApp->InRunTime())
        return Refuse(pStub, iMatchID, MATCH_REFUSAL_RUN_TIME);
    // operator[] inserts a free seat (holder 0) on first sight. The same account re-entering its
    // own seat is accepted, and nothing stops one account from holding several seats.
    int& iHolder = m_kSeats[std::make_tuple(iMatchID, iDeskID, iSeatID)];
    if (iHolder != 0 && iHolder != iAccountID)
        return Refuse(pStub, iMatchID, MATCH_REFUSAL_SEAT);
    iHolder = iAccountID;
}

void MatchRecorder::ExitDesks(int iAccountID, int iMatchID)
{
    for (auto it = m_kSeats.begin(); it != m_kSeats.end();)
        it = std::get<0>(it->first) == iMatchID && it->second == iAccountID ? m_kSeats.erase(it) : ++it;
    if (m_pCardDesk)
        m_pCardDesk->OnExit(iAccountID, iMatchID);
}

void MatchRecorder::OnStubDisconnected(TDsMsg*, TDsStub* pStub)
{
    // Only the card desk hears of a client leaving. Seats in m_kSeats stay held until an exit
    // request.
    if (m_pCardDesk && pStub && pStub->GetStubType() == VSV_VIR_CLIENT_STUB)
        m_pCardDesk->OnClientGone(pStub->StubID());
}

bool MatchRecorder::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    const int iClientID = pStub ? pStub->StubID() : 0;
    // Game messages and entry requests are recorded before any account lookup, so they are logged
    // from any stub.
    if (auto* pGame = dynamic_cast<Nx::SMCMSG_GAME_COMMON*>(pMsg))
    {
        GameMessageRecord kRecord;
        kRecord.iClientID = iClientID;
        TUtMemoryStream& kStream = *pGame->GetRecvStream();
        // The size is recorded even when the payload is too short to read.
        kRecord.uBits = kStream.GetBitSize();
        // The two bytes and the text's length field must have arrived before
        // they are read.
        if (kRecord.uBits >= 8 + 8 + 11)
            kRecord.bRead = pGame->ReadUp(kRecord.iZero, kRecord.iKind, kRecord.sText) &&
                            uint32_t(kStream.GetPos()) <= kRecord.uBits;
        m_kGameMessages.push_back(kRecord);
        return true;
    }
    if (auto* pEnter = dynamic_cast<Nx::SMCMSG_ENTER_REQUEST*>(pMsg))
    {
        m_kEntries.push_back({pEnter->m_iMatchID, iClientID});
        const int iAccountID = AccountOf(pStub);
        if (iAccountID != 0)
        {
            Nx::SMCMSG_ENTER_RESULT kResult;
            kResult.m_iResult = CheckEnter(iAccountID, pEnter->m_iMatchID);
            // Only a sender with an account gets an entry result. The request is recorded either
            // way.
            pStub->SendMsg(&kResult, true);
        }
        return true;
    }
    auto* pDesk = dynamic_cast<Nx::SMCMSG_ENTERGAME_REQUEST*>(pMsg);
    // Desk requests and leaves are recorded here, before the account check, so they are logged
    // even when they will not be acted on.
    if (pDesk)
        m_kDeskEntries.push_back(
            {pDesk->m_iMatchID, pDesk->m_iDeskID, pDesk->m_iSeatID, pDesk->m_bFlag, iClientID});
    auto* pExit = dynamic_cast<Nx::SMCMSG_EXITGAME_REQUEST*>(pMsg);
    if (pExit)
        m_kDeskExits.push_back({pExit->m_iMatchID, pExit->m_iFlag, pExit->m_sText, iClientID});
    const int iAccountID = AccountOf(pStub);
    if (iAccountID == 0)
        return true;
    if (auto* pCommon = dynamic_cast<Nx::SMCMSG_MATCH_COMMON*>(pMsg))
    {
        m_kCommons.push_back({pCommon->m_iKind, pCommon->m_iCode, pCommon->m_iMatchID, pCommon->m_iDeskID,
                              pCommon->m_iValue, pCommon->m_sText});
        // Kind 1 with any other code, and kind 2 without a card desk, are only recorded.
        if (pCommon->m_iKind == kMatchKind && pCommon->m_iCode == kRegisterCode)
            Register(pStub, iAccountID, *pCommon);
        else if (pCommon->m_iKind == kMatchKind && pCommon->m_iCode == kCancelCode)
            Cancel(pStub, iAccountID, *pCommon);
        else if (pCommon->m_iKind == kDeskKind && m_pCardDesk)
            m_pCardDesk->OnDeskMessage(pStub, iAccountID, *pCommon);
        return true;
    }
    if (pDesk)
    {
        EnterDesk(pStub, iAccountID, pDesk->m_iMatchID, pDesk->m_iDeskID, pDesk->m_iSeatID);
        return true;
    }
    if (pExit)
    {
        ExitDesks(iAccountID, pExit->m_iMatchID);
        return true;
    }
    if (auto* pAction = dynamic_cast<Nx::SMCMSG_MATCH_ACTION*>(pMsg))
    {
        Act(iAccountID, *pAction);
        return true;
    }
    // False for a message type this system does not handle.
    return false;
}

int MatchRecorder::PushToAll(TDsMsg& msg)
{
    TDsApp* pApp = GetParentApp();
    TDsStubManager* pManager = pApp ? pApp->FindStubManager(VSV_VIR_CLIENT_STUB) : nullptr;
    int iCount = 0;
    if (pManager == nullptr)
        return 0;
    // Counts only running stubs whose SendMsg reports success. It returns 0 when there is no
    // parent app or client stub manager.
    for (TDsStub* pStub : pManager->GetStubsByLocalID())
        if (parts::Running(pStub) && pStub->SendMsg(&msg, true))
            ++iCount;
    return iCount;
}

int MatchRecorder::PushRuleInfo(Nx::SMCMSG_MATCH_RULEINFO& kInfo)
{
    return PushToAll(kInfo);
}

int MatchRecorder::PushRank(Nx::SMCMSG_MATCH_RANK& kRank)
{
    // The record is the server's own: valid before it is written.
    kRank.bValid = true;
    return PushToAll(kRank);
}

int MatchRecorder::PushRanks(Nx::SMCMSG_MATCH_RANKLIST& kList)
{
    return PushToAll(kList);
}
} // namespace platformserver
