// The match system's prop actions on another player of the room: kicks and
// the no-entry, no-speak and pig-head cards, and any action of the action
// table. See CtMatchSystem.h.
#include "features/CtMatchSystem.h"

#include "base/ClientUI.h"
#include "base/FeatureHost.h"
#include "base/MatchHost.h"
#include "features/MatchMsg.h"
#include "player/Player.h"
#include "player/PlayerKinds.h"
#include "tables/FeatureTables.h"
#include "tables/TableCenter.h"

#include "Utility/TUtReport.h"

#include <cstdio>

namespace Nx
{
namespace
{
// These are the refusal texts shown as upper fade messages. kKickTooSoon is a printf format that
// takes the whole seconds still to wait.
const char* const kKickInGame = "玩家在游戏中，不能踢了";
const char* const kKickVipReady = "对方是会员，且已经点开始了，不能踢！";
const char* const kKickNoProp = "您没有踢人道具了，不能踢人";
const char* const kKickNoGold = "您金币太少了，不能踢人";
const char* const kKickNoPropOnly = "您没有踢人道具，不能踢人";
const char* const kKickNeither = "您既没有踢人道具，也没有足够的金币，不能踢人";
const char* const kKickTooSoon = "踢人不能太频繁，请%d秒后再踢";
const char* const kCardInGame = "玩家正在游戏中，无法使用道具";
const char* const kNoEntryNoProp = "您没有禁入卡了，请购买后再使用";
const char* const kNoSpeakNoProp = "您没有禁言卡了，请购买后再使用";
const char* const kPigNoProp = "您没有猪头卡了，请购买后再使用";
const char* const kUnknownAction = "非法动作类型！";
const char* const kActionNoProp = "您没有相应道具了，请购买后再使用";

// Goes from host to table center to action table to the action's row. It gives null at any missing
// link.
const ActionEntry* ActionRow(FeatureHost* pHost, int iAction)
{
    CtTableCenter* pTables = pHost ? pHost->GetTables() : nullptr;
    ActionTable* pTable = pTables ? pTables->GetActionTable() : nullptr;
    return pTable ? pTable->GetEntry(iAction) : nullptr;
}
} // namespace

// Returns the target and also sets pMain to the user's player; a null return means the caller
// stops. Only a missing main player is logged. A target not found in the room, or no room at all,
// returns null without a log or a text. Callers dereference pMain only after a non-null return.
Player* CtMatchSystem::ActionTarget(const char* pcOperation, int iPlayerID, Player*& pMain) const
{
    FeatureHost* pHost = GetFeatureHost();
    pMain = pHost ? pHost->GetMainPlayer() : nullptr;
    if (pMain == nullptr)
    {
        // A script may ask before the room has the user's player.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcOperation,
                  "player: no main player; the action on %d is not sent", iPlayerID);
        return nullptr;
    }
    return m_pRoom ? m_pRoom->FindRoomPlayer(iPlayerID) : nullptr;
}

// True only when the room exists, HoldsItems succeeds and HoldsItems also sets bChecked. A room
// that answers without checking counts as not holding the props.
bool CtMatchSystem::HoldsProps(int iItemType, int iItemCount) const
{
    bool bChecked = false;
    return m_pRoom != nullptr && m_pRoom->HoldsItems(iItemType, iItemCount, bChecked) && bChecked;
}

// With no host UI the refusal is dropped without a trace. Callers return its void result to end
// early.
void CtMatchSystem::ShowRefusal(const char* pcText) const
{
    if (ClientUI* pUI = GetHostUI())
        pUI->ShowUpperFadeMsg(pcText);
}

bool CtMatchSystem::SendAction(int iMatchID, int iDeskID, int iSeatID, int iAction, int iValue, int iTargetID)
{
    SMCMSG_MATCH_ACTION kMsg;
    // A target in no match: the message's own check says so, once. Left to
    // the writer, the refused write would read as a missing stub below.
    if (!MatchIDValid(iMatchID, kMsg.GetClassName(), false))
        return false;
    // The order these fields are set in does not matter: the wire order is the one in
    // SMCMSG_MATCH_ACTION::Fields.
    kMsg.m_iZero = 0;
    kMsg.m_iTargetID = iTargetID;
    kMsg.m_iAction = iAction;
    kMsg.m_iValue = iValue;
    kMsg.m_iMatchID = iMatchID;
    kMsg.m_iDeskID = iDeskID;
    kMsg.m_iSeatID = iSeatID;
    FeatureHost* pHost = GetFeatureHost();
    // A missing host and a refused SendToRegion both return false with the same log.
    // KickPlayerRequest then does not start its interval.
    if (pHost == nullptr || !pHost->SendToRegion(kMsg))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtMatchSystem::SendAction() Error!",
                  "pStub: no region stub; action %d on %d is not sent", iAction, iTargetID);
        return false;
    }
    return true;
}

// Sends the target's own match, desk and seat, with a value of 0 and the target's player id.
bool CtMatchSystem::SendActionOn(const Player& kTarget, int iAction)
{
    return SendAction(kTarget.GetMatchID(), kTarget.GetDeskID(), kTarget.GetSeatID(), iAction, 0,
                      kTarget.GetPlayerID());
}

void CtMatchSystem::KickPlayerRequest(int iPlayerID)
{
    Player* pMain = nullptr;
    Player* pTarget = ActionTarget("CtMatchSystem::KickPlayerRequest() Error!", iPlayerID, pMain);
    if (pTarget == nullptr)
        return;
    // The checks run in this order: target in a game, then a VIP target who is ready, then the
    // user's props and gold, then the interval.
    if (pTarget->InGame())
        return ShowRefusal(kKickInGame);
    if (pTarget->IsVIP(1) && pTarget->InReady())
        return ShowRefusal(kKickVipReady);
    // A VIP user skips the props and gold checks entirely.
    if (!pMain->IsVIP(1))
    {
        const ActionEntry* pRow = ActionRow(GetFeatureHost(), ACTION_KICK);
        // With no kick row in the table, the request ends without any text.
        if (pRow == nullptr)
            return;
        const bool bProp = HoldsProps(pRow->ItemType(), pRow->ItemCount());
        const bool bGold = pMain->GetGameMoney() >= pRow->GoldAmount();
        // When the row requires the item, the user needs both the props and enough gold. Otherwise
        // the props alone are enough. Without props, gold is accepted only when GoldSwitch is
        // above 0. For example, with no props, GoldSwitch 1 and gold at least GoldAmount, the kick
        // goes ahead.
        if (pRow->ItemRequired())
        {
            if (!bProp)
                return ShowRefusal(kKickNoProp);
            if (!bGold)
                return ShowRefusal(kKickNoGold);
        }
        else if (!bProp)
        {
            if (pRow->GoldSwitch() <= 0)
                return ShowRefusal(kKickNoPropOnly);
            if (!bGold)
                return ShowRefusal(kKickNeither);
        }
    }
    // One interval per client and room, whoever the target.
    const float fElapsed = m_kKickTimer.Elapsed();
    // Until the first kick is sent, m_bKicked is false and the timer is not consulted. Example:
    // with an interval of 30 and 12.7 elapsed, int(12.7) is 12 and the text asks for 18 more
    // seconds.
    if (m_bKicked && fElapsed < float(KICK_INTERVAL))
    {
        char acText[128];
        std::snprintf(acText, sizeof(acText), kKickTooSoon, KICK_INTERVAL - int(fElapsed));
        return ShowRefusal(acText);
    }
    // The interval restarts only after a successful send. A refused send leaves the earlier state
    // as it was.
    if (SendActionOn(*pTarget, ACTION_KICK))
    {
        m_bKicked = true;
        m_kKickTimer.Reset(false);
    }
}

// Serves the three card requests: pcOperation tags the log, and pcNoProp is the refusal when the
// props are missing. Unlike the kick, there are no VIP, gold or interval checks, and a missing row
// ends the request without a text.
void CtMatchSystem::CardRequest(const char* pcOperation, int iPlayerID, int iAction, const char* pcNoProp)
{
    Player* pMain = nullptr;
    Player* pTarget = ActionTarget(pcOperation, iPlayerID, pMain);
    if (pTarget == nullptr)
        return;
    // Only the no-entry card minds the target's game.
    if (iAction == ACTION_NOENTRY && pTarget->InGame())
        return ShowRefusal(kCardInGame);
    const ActionEntry* pRow = ActionRow(GetFeatureHost(), iAction);
    if (pRow == nullptr)
        return;
    if (!HoldsProps(pRow->ItemType(), pRow->ItemCount()))
        return ShowRefusal(pcNoProp);
    // A failed send is only logged inside SendAction; nothing is shown to the user.
    SendActionOn(*pTarget, iAction);
}

void CtMatchSystem::PlayerNoentryRequest(int iPlayerID)
{
    CardRequest("CtMatchSystem::PlayerNoentryRequest() Error!", iPlayerID, ACTION_NOENTRY, kNoEntryNoProp);
}

void CtMatchSystem::PlayerNospeakRequest(int iPlayerID)
{
    CardRequest("CtMatchSystem::PlayerNospeakRequest() Error!", iPlayerID, ACTION_NOSPEAK, kNoSpeakNoProp);
}

void CtMatchSystem::PlayerPigRequest(int iPlayerID)
{
    CardRequest("CtMatchSystem::PlayerPigRequest() Error!", iPlayerID, ACTION_PIG, kPigNoProp);
}

// Takes any action id of the action table. Unlike the cards, a missing row or table shows the
// unknown-action refusal. The target's game state is never checked here.
void CtMatchSystem::ActionRequest(int iAction, int iPlayerID)
{
    Player* pMain = nullptr;
    Player* pTarget = ActionTarget("CtMatchSystem::ActionRequest() Error!", iPlayerID, pMain);
    if (pTarget == nullptr)
        return;
    const ActionEntry* pRow = ActionRow(GetFeatureHost(), iAction);
    if (pRow == nullptr)
        return ShowRefusal(kUnknownAction);
    if (!HoldsProps(pRow->ItemType(), pRow->ItemCount()))
        return ShowRefusal(kActionNoProp);
    SendActionOn(*pTarget, iAction);
}
} // namespace Nx
