// The client's script state: a CLuaScript with the stage restrictions
// (ScriptEnvironment.h) on which the client's fourteen script registrations
// are opened, in the fixed order that decides which binding wins (a later
// registration of a class replaces its same-named functions).
#pragma once

#include "script/CLuaScript.h"

#include <cstddef>
#include <string>

struct lua_State;

namespace Nx
{
// One registration: its name and the function that opens it on a state. The
// opening skips a null function (a caller's own list may leave a slot empty;
// the client's fourteen are all filled).
struct ScriptRegistration
{
    const char* pcName;
    int (*pfnOpen)(lua_State*);
};

// The fourteen registrations in their order.
enum
{
    SCRIPT_REGISTRATION_COUNT = 14,
};
const ScriptRegistration* GetScriptRegistrations();

class CtScript : public CLuaScript
{
public:
    // Opens every registration; one that raises a Lua error throws
    // std::runtime_error naming it (the state is closed again).
    CtScript();
    ~CtScript() override {}
};

// Opens the registrations on a state in their order, each under a protected
// call; false with the name and error text in *psError at the first that
// raises.
bool OpenScriptRegistrations(lua_State* L, const ScriptRegistration* pRegistrations, size_t uCount,
                             std::string* psError);
} // namespace Nx
