// What the sfx script package adds to the effects and their registry: the
// active test, and the four ways to play an effect with a script's active
// time (a signed 32-bit number the effect takes as unsigned, so -1 runs
// without end). A nil kind or a nil game object gives nil without taking an
// effect from the registry.
#pragma once

#include "script/BindingSupport.h"
#include "script/CtSfx.h"
#include "script/CtSfxSystem.h"

struct lua_State;

namespace Nx
{
class IGameObject;

bool CtSfx_IsActive(const CtSfx* self);
CtSfx* CtSfxSystem_PlayBetweenObjects(CtSfxSystem* self, const char* pcKind, IGameObject* pSource,
                                      IGameObject* pTarget, int iActiveTime);
CtSfx* CtSfxSystem_PlayBetweenPoints(CtSfxSystem* self, const char* pcKind, const Vector3f& from,
                                     const Vector3f& to, int iActiveTime);
CtSfx* CtSfxSystem_PlayOnObject(CtSfxSystem* self, const char* pcKind, IGameObject* pObject, int iActiveTime);
CtSfx* CtSfxSystem_PlayAtPoint(CtSfxSystem* self, const char* pcKind, const Vector3f& position,
                               int iActiveTime);
} // namespace Nx

int tolua_SfxPackage_open(lua_State* L);
int luaopen_SfxPackage(lua_State* L);

// The game-object package binds the game scene's objects; the registration
// table names only its open functions.
int tolua_GameObjectPackage_open(lua_State* L);
int luaopen_GameObjectPackage(lua_State* L);
