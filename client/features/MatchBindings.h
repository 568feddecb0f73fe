// What the first table script package reaches beyond the match instance's
// own functions: a score item's counters, the instance's methods with the
// results scripts get, the checked object arguments, and the player's buff
// values passed through a 32-bit float.
//
// Objects a script passes as arguments are checked as selves are: a score
// item, a match or a player that has gone is refused (logged), never read.
#pragma once

#include "features/CtMatchInstance.h"
#include "player/AppScoreItem.h"
#include "player/Player.h"
#include "player/PlayerKinds.h"

#include <cstdint>
#include <string>

struct lua_State;

// The entry check's answer as scripts get it: a box nothing reads.
struct VSV_ENTER_REQ_RSLT
{
    int32_t iCode = 0;
};

namespace Nx
{
// Additions wrap at 32 bits, as the counters do on the wire.
inline int32_t ScoreItemAdd(int32_t& iField, int iAmount)
{
    iField = int32_t(uint32_t(iField) + uint32_t(iAmount));
    return iField;
}

inline int AppScoreItem_GetPlayerID(const AppScoreItem* self)
{
    return self->iPlayerID;
}
inline int AppScoreItem_GetTurnCount(const AppScoreItem* self)
{
    return int32_t(uint32_t(self->iWinRound) + uint32_t(self->iLoseRound) + uint32_t(self->iPeaceRound));
}
inline int AppScoreItem_GetAppMoney(const AppScoreItem* self)
{
    return self->iAppMoney;
}
inline int AppScoreItem_GetScore(const AppScoreItem* self)
{
    return self->iScore;
}
inline int AppScoreItem_GetWinRound(const AppScoreItem* self)
{
    return self->iWinRound;
}
inline int AppScoreItem_GetLoseRound(const AppScoreItem* self)
{
    return self->iLoseRound;
}
inline int AppScoreItem_GetPeaceRound(const AppScoreItem* self)
{
    return self->iPeaceRound;
}
inline int AppScoreItem_GetOnLineTimeLen(const AppScoreItem* self)
{
    return self->iOnLineTimeLen;
}
inline int AppScoreItem_GetPlayTimeLen(const AppScoreItem* self)
{
    return self->iPlayTimeLen;
}
inline int AppScoreItem_GetTax(const AppScoreItem* self)
{
    return self->iTax;
}
inline int AppScoreItem_GetUserAppStatus(const AppScoreItem* self)
{
    return self->cUserAppStatus;
}
inline int AppScoreItem_AddAppMoney(AppScoreItem* self, int iAmount)
{
    return ScoreItemAdd(self->iAppMoney, iAmount);
}
// The best score follows a new high.
inline int AppScoreItem_AddScore(AppScoreItem* self, int iAmount)
{
    ScoreItemAdd(self->iScore, iAmount);
    if (self->iScore > self->iBestScore)
        self->iBestScore = self->iScore;
    return self->iScore;
}
inline int AppScoreItem_AddWinRound(AppScoreItem* self, int iAmount)
{
    return ScoreItemAdd(self->iWinRound, iAmount);
}
inline int AppScoreItem_AddLoseRound(AppScoreItem* self, int iAmount)
{
    return ScoreItemAdd(self->iLoseRound, iAmount);
}
inline int AppScoreItem_AddPeaceRound(AppScoreItem* self, int iAmount)
{
    return ScoreItemAdd(self->iPeaceRound, iAmount);
}
inline int AppScoreItem_AddOnLineTimeLen(AppScoreItem* self, int iAmount)
{
    return ScoreItemAdd(self->iOnLineTimeLen, iAmount);
}
inline int AppScoreItem_AddPlayTimeLen(AppScoreItem* self, int iAmount)
{
    return ScoreItemAdd(self->iPlayTimeLen, iAmount);
}
inline int AppScoreItem_AddTax(AppScoreItem* self, int iAmount)
{
    return ScoreItemAdd(self->iTax, iAmount);
}
// The status keeps its low 8 bits, signed.
inline int AppScoreItem_SetUserAppStatus(AppScoreItem* self, int iStatus)
{
    self->cUserAppStatus = int8_t(uint8_t(uint32_t(iStatus)));
    return self->cUserAppStatus;
}

// A score item a script passes; null (logged) when it is no live item.
const AppScoreItem* ScriptScoreItemArgument(const AppScoreItem* pItem, const char* pcFunction);

void CtMatchInstance_AddScoreItem(CtMatchInstance* self, const AppScoreItem* pItem);
bool CtMatchInstance_FlushScoreItem(CtMatchInstance* self, const AppScoreItem* pItem);
void CtMatchInstance_SendMessage(CtMatchInstance* self, int iID, const char* pcBody);
void CtMatchInstance_SendMatchMessage(CtMatchInstance* self, int iCode, const char* pcText, int iValue);
void CtMatchInstance_SendGameMessage(CtMatchInstance* self, int iDesk, int iCode, const char* pcText,
                                     int iValue);
VSV_ENTER_REQ_RSLT CtMatchInstance_CheckEnter(CtMatchInstance* self, CtPlayer* pPlayer);
inline int CtMatchInstance_CheckGameRight(CtMatchInstance* self, int iA, int iB, bool bFlag)
{
    return self->CheckGameRight(iA, iB, bFlag ? 1 : 0);
}
void CtMatchInstance_AddChild(CtMatchInstance* self, CtMatchInstance* pChild);
void CtMatchInstance_SetParent(CtMatchInstance* self, CtMatchInstance* pParent);
inline bool CtMatchInstance_IsVisable(CtMatchInstance* self, CtPlayer* /*pPlayer*/)
{
    return self->IsVisable(0);
}

// The buff value rounded to the nearest 32-bit float, then cut toward zero.
void Player_SetBuffThroughFloat(Player* self, int iSlot, double dValue);
inline float Player_GetBuffThroughFloat(Player* self, int iSlot)
{
    return static_cast<float>(self->GetBuff(iSlot));
}
} // namespace Nx

// The two table packages as the script host opens them.
int tolua_TablesPackage_open(lua_State* L);
int tolua_Tables2Package_open(lua_State* L);
