// What the audio script package adds to the engine's audio interfaces: the
// operations whose script form differs from the engine's (a sound's name as
// a script string, raw source data from one byte, the effect as a number).
#pragma once

#include "script/BindingSupport.h"

#include "audio/NxIAudio.h"
#include "audio/NxISound.h"

struct lua_State;

namespace Nx
{
const char* ISound_GetName(const ISound* self);
// The engine loads on the first query; scripts may ask a const sound.
bool ISound_IsValid(const ISound* self);
// The engine gets the one byte and a size of 0 or 1, whatever the script
// says: a larger size would let it read past the byte. The byte comes back
// as the second result.
bool ISound_SetSourceData(ISound* self, unsigned char& rValue, int iSize);
// The engine's instances have no sound effects: the number is taken and
// dropped, and the effect reads 0 (1 if the engine ever sets its flag).
void ISoundInstance_SetEffect(ISoundInstance* self, int iEffect);
int ISoundInstance_GetEffect(const ISoundInstance* self);
} // namespace Nx

int tolua_AudioPackage_open(lua_State* L);
int luaopen_AudioPackage(lua_State* L);
