// The region's side of the prop actions (Matches.h tells the rules).
#include "Items.h"
#include "Matches.h"
#include "Players.h"
#include "Server.h"

#include "features/MatchMsg.h"
#include "player/NetEntity.h"
#include "player/Player.h"
#include "player/PlayerElements.h"

#include "Utility/TUtReport.h"
#include "platform/Clock.h"

namespace platformserver
{
namespace
{
// These are the action numbers carried in m_iAction. Any other number that has a table row takes
// the props-only path in CheckAndPay and changes nothing in Act's switch.
const int kActionKick = 1;
const int kActionNoEntry = 3;
const int kActionNoSpeak = 4;
const int kActionPig = 5;

// The client's kick test: a VIP of kind 1 with time left. Another kind in
// the VIP slot is no VIP to a kick, neither as kicker nor as target.
bool IsVipObject(const ServerPlayerObject& kPlayer)
{
    return kPlayer.VipTimeLen(1) > 0;
}

// Marks the buff slot active and sets its frame count to ACTION_EFFECT_SECONDS.
void SetEffect(ServerPlayerObject& kPlayer, int iSlot)
{
    kPlayer.SetInt(Nx::PlayerBuffIndex(iSlot), 1);
    kPlayer.SetInt(Nx::PlayerBuffFrameIndex(iSlot), ACTION_EFFECT_SECONDS);
}

void RefuseAction(const char* pcWhy, int iAccountID, int iAction)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "MatchRecorder::Act",
              "action %d of account %d refused: %s", iAction, iAccountID, pcWhy);
}
} // namespace

// Validates in two passes. The first pass checks the actor, the target, the tables, and that the
// target sits at the match, desk and seat the message names. The second pass checks the action's
// row and its costs. Returns true only after any payment has been taken.
bool MatchRecorder::CheckAndPay(int iAccountID, const Nx::SMCMSG_MATCH_ACTION& kAction)
{
    const int iAction = kAction.m_iAction;
    ServerPlayerObject* pActor = m_kRegion.FindPlayerOfAccount(iAccountID);
    ServerPlayerObject* pTarget = m_kRegion.FindPlayer(kAction.m_iTargetID);
    const char* pcWhy = nullptr;
    if (!LoadTables() || pActor == nullptr || pTarget == nullptr)
        pcWhy = "no actor, target or table";
    else if (pTarget->GetInt(Nx::PLAYER_INDEX_MATCH_ID) != kAction.m_iMatchID ||
             pTarget->GetInt(Nx::PLAYER_INDEX_DESK_ID) != kAction.m_iDeskID ||
             pTarget->GetInt(Nx::PLAYER_INDEX_SEAT_ID) != kAction.m_iSeatID)
        pcWhy = "the target is not at the named match, desk and seat";
    if (pcWhy != nullptr)
    {
        RefuseAction(pcWhy, iAccountID, iAction);
        return false;
    }
    const Nx::ActionEntry* pRow = m_kActions.GetEntry(iAction);
    const int iStatus = pTarget->GetInt(Nx::PLAYER_INDEX_GAME_STATUS_TYPE);
    // Any status above READY counts as being in a game.
    const bool bInGame = iStatus > Nx::GAME_STATUS_READY;
    ItemService* pItems = m_kRegion.GetItems();
    // Whether the actor's account holds at least ItemCount items of the row's ItemType. A missing
    // row or item service counts as no props.
    const bool bProps =
        pRow != nullptr && pItems != nullptr &&
        pItems->CountOf(iAccountID, uint32_t(pRow->ItemType())) >= uint32_t(pRow->ItemCount());
    const int iMoney = pActor->GetInt(Nx::PLAYER_INDEX_GAME_MONEY);
    const bool bGold = pRow != nullptr && iMoney >= pRow->GoldAmount();
    bool bPayGold = false;
    bool bPayProps = bProps;
    if (pRow == nullptr)
        pcWhy = "no such action";
    else if (iAction == kActionKick)
    {
        const int64_t iNow = plat::MonotonicNanoseconds();
        auto itLast = m_kLastKick.find(iAccountID);
        // A target in a game, or a VIP target still at READY, cannot be kicked.
        if (bInGame || (IsVipObject(*pTarget) && iStatus == Nx::GAME_STATUS_READY))
            pcWhy = "the target may not be kicked now";
        else if (itLast != m_kLastKick.end() &&
                 iNow - itLast->second < int64_t(KICK_INTERVAL_SECONDS) * plat::kMonotonicFrequency)
            pcWhy = "inside the kick interval";
        else if (IsVipObject(*pActor))
            bPayProps = false;
        else if (pRow->ItemRequired() ? !(bProps && bGold) : !(bProps || (pRow->GoldSwitch() > 0 && bGold)))
            pcWhy = "neither props nor gold";
        else
            bPayGold = !bProps;
        // The time is stored only once every kick rule has passed, and before any payment is
        // taken.
        if (pcWhy == nullptr)
            m_kLastKick[iAccountID] = iNow;
    }
    else if (iAction == kActionNoEntry && bInGame)
        pcWhy = "the target is in a game";
    else if (!bProps)
        pcWhy = "no props";
    if (pcWhy != nullptr)
    {
        RefuseAction(pcWhy, iAccountID, iAction);
        return false;
    }
    // pItems cannot be null here, because bPayProps implies bProps, which needed a non-null
    // pItems.
    if (bPayProps && !pItems->Take(iAccountID, uint32_t(pRow->ItemType()), uint32_t(pRow->ItemCount())))
    {
        RefuseAction("the props could not be taken", iAccountID, iAction);
        return false;
    }
    // iMoney was read before the checks, so the deduction uses the balance that was compared
    // against the row's GoldAmount.
    if (bPayGold)
        pActor->SetInt(Nx::PLAYER_INDEX_GAME_MONEY, iMoney - pRow->GoldAmount());
    return true;
}

// Each request is counted either as refused or as taken. Only accepted actions change the target,
// and all of them are then announced.
void MatchRecorder::Act(int iAccountID, const Nx::SMCMSG_MATCH_ACTION& kAction)
{
    if (!CheckAndPay(iAccountID, kAction))
    {
        ++m_iActionRefusals;
        return;
    }
    ++m_iActionsTaken;
    // CheckAndPay found this target, so the pointer is not null.
    ServerPlayerObject& kTarget = *m_kRegion.FindPlayer(kAction.m_iTargetID);
    switch (kAction.m_iAction)
    {
    case kActionKick:
        // A kick drops the seat record and zeroes the target's desk and seat, which leaves it
        // seated nowhere.
        m_kSeats.erase(std::make_tuple(kAction.m_iMatchID, kAction.m_iDeskID, kAction.m_iSeatID));
        kTarget.SetInt(Nx::PLAYER_INDEX_DESK_ID, 0);
        kTarget.SetInt(Nx::PLAYER_INDEX_SEAT_ID, 0);
        break;
    case kActionNoSpeak:
        // Only a target with an account is muted in the directory, but the buff is set on every
        // target.
        if (kTarget.GetAccountID() != 0)
            m_kDirectory.Mute(kTarget.GetAccountID());
        SetEffect(kTarget, Nx::NetEntity::BUFF_SLOT_SHUTUP);
        break;
    case kActionNoEntry:
        SetEffect(kTarget, Nx::NetEntity::BUFF_SLOT_NOENTRY);
        break;
    case kActionPig:
        SetEffect(kTarget, Nx::NetEntity::BUFF_SLOT_PIG);
        break;
    default:
        break;
    }
    // Every accepted action is echoed unchanged to all listeners.
    Nx::SMCMSG_MATCH_ACTION kEvent = kAction;
    PushToAll(kEvent);
}
} // namespace platformserver
