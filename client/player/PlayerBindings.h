// What the player script package reaches beyond the facade's own functions:
// the game-status changes, the seat-keeping test and the model load with its
// number, plus the open function of the generated package.
#pragma once

#include "player/Player.h"
#include "player/PlayerKinds.h"

struct lua_State;

namespace Nx
{
inline bool Player_InLeavingButLockSeat(Player* self)
{
    return self->GetGameStatusType() == GAME_STATUS_LEAVING_LOCK_SEAT;
}
inline void Player_LeavingButLockSeat(Player* self)
{
    self->SetGameStatusType(GAME_STATUS_LEAVING_LOCK_SEAT);
}
inline void Player_WaitJoin(Player* self)
{
    self->SetGameStatusType(GAME_STATUS_WAIT_JOIN);
}
inline void Player_WaitStart(Player* self)
{
    self->SetGameStatusType(GAME_STATUS_WAIT_START);
}
inline void Player_SetReady(Player* self)
{
    self->SetGameStatusType(GAME_STATUS_READY);
}
inline void Player_SetFight(Player* self)
{
    self->SetGameStatusType(GAME_STATUS_FIGHT);
}
// Every model number loads: the model itself comes with the player's entity.
inline bool CtPlayer_LoadModel(CtPlayer* self, int /*iModel*/)
{
    return self->LoadModel();
}
} // namespace Nx

int tolua_PlayerPackage_open(lua_State* L);
int luaopen_PlayerPackage(lua_State* L);
