// The package runtime's utility table (tolua) as stage states keep it.
// tolua.takeownership hands any object to the runtime's default collector,
// which frees its block without running a destructor: it is removed.
// tolua.cast, which listener scripts use to give a light userdata its class,
// is replaced by one that only casts a pointer live in ScriptPointers under
// that class and raises a script error for any other.
#pragma once

struct lua_State;

namespace Nx
{
// Applies the above to the state's tolua table; nothing when the state has none.
void RestrictToluaTable(lua_State* L);
} // namespace Nx
