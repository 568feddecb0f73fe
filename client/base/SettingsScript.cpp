#include "base/Settings.h"

#include "script/CLuaScript.h"
#include "script/ScriptEnvironment.h"
#include "script/ScriptFile.h"

extern "C"
{
#include <lua.h>
}
#include <tolua++.h>

// Made by tolua++ from script/packages/Settings.pkg.
TOLUA_API int tolua_Settings_open(lua_State* tolua_S);

namespace
{
// The two usertypes, in the settings script's own state only.
void RegisterSettingsTypes(lua_State* L)
{
    tolua_Settings_open(L);
}

void SetRecordGlobal(lua_State* L, const char* pcName, void* pRecord, const char* pcType)
{
    tolua_pushusertype(L, pRecord, pcType);
    lua_setglobal(L, pcName);
}
} // namespace

void RunSettingsScript(const char* pcFileName)
{
    Nx::CLuaScript kScript;
    lua_State* L = kScript.GetLuaState();
    // Settings come with the install's data: no shell, file names under the install.
    Nx::OpenStageSafety(L);
    RegisterSettingsTypes(L);
    SetRecordGlobal(L, "path", &Pathes::Instance(), "Pathes");
    SetRecordGlobal(L, "option", &Option::Instance(), "Option");
    if (Nx::LoadScriptFile(L, pcFileName) != 0)
    {
        lua_pop(L, 1);
        Nx::CLuaState::SetCallBudget(double(Option::Instance().scriptbudget));
        return;
    }
    // Errors are dropped silently (no sink), what ran stays; a script that
    // never returns is ended by the budget it found.
    kScript.SetMessageSink(nullptr);
    {
        Nx::CLuaFunction kChunk(&kScript, -1);
        lua_pop(L, 1);
        kChunk.CallNoArgs();
    }
    Nx::CLuaState::SetCallBudget(double(Option::Instance().scriptbudget));
}
