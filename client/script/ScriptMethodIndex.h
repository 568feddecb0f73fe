// A quicker method lookup for bound objects.
//
// The package runtime finds an object's field through a C function (its
// class's __index) on every access: the object's own field table, then each
// class's table and its variables. For a class with no variables and no
// derived class, the same answer comes from the class table itself, so its
// __index may be that table and the VM finds methods without leaving Lua.
//
// Such a class (with its const form) goes back to the runtime's own lookup
// for good, in that state, as soon as anything could make the answers differ:
// a field stored on one of its objects or a table set as an object's own
// field table (tolua.setpeer, debug.setfenv), or its class table given to
// something else as a metatable (setmetatable, debug.setmetatable).
// Everything else the runtime does with the class stays as it was.
#pragma once

struct lua_State;

namespace Nx
{
// Looks every registered class up anew: the ones that qualify take the
// table lookup, those that no longer do (a derived class or a variable
// registered since) go back. Call it after the registrations are open, and
// again after opening any further package on the state. Wraps tolua.setpeer,
// setmetatable, debug.setfenv and debug.setmetatable once per state.
void InstallMethodIndex(lua_State* L);

// Whether the class (plain or const name) takes the table lookup now.
bool HasMethodIndex(lua_State* L, const char* pcClass);
} // namespace Nx
