// A script state that runs script files and calls global script functions by
// name. Failures are logged (title "CLuaScript::Execute" or
// "CLuaScript::ExecuteFunction") and given as result codes; the state stays usable.
#pragma once

#include "script/CLuaState.h"

namespace Nx
{
class CLuaScript : public CLuaState
{
public:
    CLuaScript() {}
    virtual ~CLuaScript() {}

    // Runs a script file (read through ReadScriptFile, compiled up to its first
    // zero byte, named by the path): 0 when it was read and compiled, whatever
    // its run gave (a run-time error goes to the sink); -1 when it could not be
    // read; -2 when it did not compile.
    int Execute(const char* pcPath);

    // Calls the global function of that name: the number of values the call
    // left (1, its error value, after a failure), or -1 when there is no such
    // function. The third form copies the values kept (at most ten) into
    // entries 0.. of results, which grows to ten entries when shorter; later
    // entries are left as they were.
    int ExecuteFunction(const char* pcName);
    int ExecuteFunction(const char* pcName, const CLuaValueList& arguments);
    int ExecuteFunction(const char* pcName, const CLuaValueList& arguments, CLuaValueList& results);

    // Kept for the layout of the class's operations; nothing calls it.
    virtual int Reserved(int, int) { return 0; }
};
} // namespace Nx
