/*
 * Implements the script wrappers that check object arguments before they reach the match instance
 * or player. A score item, child or parent match, or player is used only when ScriptPointers
 * reports it live for its script class. Otherwise a warning naming the function is logged, and the
 * call is skipped or given null. The float-passing buff setter lives here too.
 */
#include "features/MatchBindings.h"

#include "script/BindingSupport.h"
#include "script/ScriptPointers.h"

#include "Utility/TUtReport.h"

#include <cfloat>
#include <cmath>

namespace Nx
{
namespace
{
// All refused arguments share one warning format that names the function and the kind of object.
void MatchBindingRefused(const char* pcFunction, const char* pcWhat)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchInstance script warning",
              "%s: the %s passed is not a live one; nothing is done", pcFunction, pcWhat);
}

CtMatchInstance* LiveMatchArgument(CtMatchInstance* pMatch, const char* pcFunction)
{
    if (pMatch && ScriptPointers::IsLive(pMatch, SCRIPT_CLASS_MATCH_INSTANCE))
        return pMatch;
    MatchBindingRefused(pcFunction, "match");
    return nullptr;
}
} // namespace

const AppScoreItem* ScriptScoreItemArgument(const AppScoreItem* pItem, const char* pcFunction)
{
    if (pItem && ScriptPointers::IsLive(pItem, SCRIPT_CLASS_APP_SCORE_ITEM))
        return pItem;
    MatchBindingRefused(pcFunction, "score item");
    return nullptr;
}

void CtMatchInstance_AddScoreItem(CtMatchInstance* self, const AppScoreItem* pItem)
{
    if (const AppScoreItem* pLive = ScriptScoreItemArgument(pItem, "AddScoreItem"))
        self->AddScoreItem(pLive);
}

// Always returns true, even when the item is refused; the flush's own outcome is not passed on.
bool CtMatchInstance_FlushScoreItem(CtMatchInstance* self, const AppScoreItem* pItem)
{
    if (const AppScoreItem* pLive = ScriptScoreItemArgument(pItem, "FlushScoreItem"))
        self->FlushScoreItem(pLive);
    return true;
}

void CtMatchInstance_SendMessage(CtMatchInstance* self, int iID, const char* pcBody)
{
    self->SendMessage(iID, pcBody);
}

void CtMatchInstance_SendMatchMessage(CtMatchInstance* self, int iCode, const char* pcText, int iValue)
{
    self->SendMatchMessage(iCode, pcText, iValue);
}

void CtMatchInstance_SendGameMessage(CtMatchInstance* self, int iDesk, int iCode, const char* pcText,
                                     int iValue)
{
    self->SendGameMessage(iDesk, iCode, pcText, iValue);
}

VSV_ENTER_REQ_RSLT CtMatchInstance_CheckEnter(CtMatchInstance* self, CtPlayer* pPlayer)
{
    // A player that has gone is no player: the check refuses it.
    if (pPlayer && !ScriptPointers::IsLive(pPlayer, SCRIPT_CLASS_CT_PLAYER))
    {
        MatchBindingRefused("CheckEnter", "player");
        pPlayer = nullptr;
    }
    // Only iCode is filled in. When the player was refused, CheckEnter is called with null.
    VSV_ENTER_REQ_RSLT kResult;
    kResult.iCode = self->CheckEnter(pPlayer);
    return kResult;
}

void CtMatchInstance_AddChild(CtMatchInstance* self, CtMatchInstance* pChild)
{
    if (CtMatchInstance* pLive = LiveMatchArgument(pChild, "AddChild"))
        self->AddChild(pLive);
}

// A null parent is passed straight through without the liveness check. Only a non-null parent must
// be live.
void CtMatchInstance_SetParent(CtMatchInstance* self, CtMatchInstance* pParent)
{
    // nil unlinks.
    if (pParent == nullptr || LiveMatchArgument(pParent, "SetParent"))
        self->SetParent(pParent);
}

// Example: 16777217.0 rounds to the float 16777216 before the conversion. 1e40 is beyond FLT_MAX,
// and NaN and the infinities are not finite, so LuaToNative receives each of these unchanged.
void Player_SetBuffThroughFloat(Player* self, int iSlot, double dValue)
{
    // Beyond the float range the value keeps its own (low) bits.
    const double dRounded =
        std::isfinite(dValue) && std::fabs(dValue) <= FLT_MAX ? double(static_cast<float>(dValue)) : dValue;
    self->SetBuff(iSlot, LuaToNative<int32_t>(dRounded));
}
} // namespace Nx
