#include "script/CtScript.h"
#include "script/TerminalText.h"

#include "script/AudioBindings.h"
#include "script/GraphicsBindings.h"
#include "script/MathsBindings.h"
#include "script/ObjectBindings.h"
#include "script/SfxBindings.h"
#include "script/ScriptMethodIndex.h"
#include "script/ScriptUtility.h"
#include "script/ToluaSafety.h"
#include "script/ScriptEnvironment.h"

extern "C"
{
#include <lua.h>
}

#include <stdexcept>

// Generated into this library from the player and stage rooms' descriptions.
int tolua_PlayerPackage_open(lua_State* L);
int tolua_ClientPackage_open(lua_State* L);
int tolua_MsgBoxPackage_open(lua_State* L);
namespace Nx
{
// Registers the hand-written Nx_MsgBox (base/MsgBoxBindings.h).
int OpenMsgBoxFunction(lua_State* L);
} // namespace Nx
// Generated into this library from the lobby UI's description.
int tolua_UIPackage_open(lua_State* L);
// Generated from the table, player and match descriptions.
int tolua_TablesPackage_open(lua_State* L);
int tolua_Tables2Package_open(lua_State* L);

namespace Nx
{
namespace
{
// Every slot has its function; the order decides which binding wins.
const ScriptRegistration s_aRegistrations[SCRIPT_REGISTRATION_COUNT] = {
    {"Utility", OpenUtilityLibrary},
    {"MathsPackage", tolua_MathsPackage_open},
    {"AudioPackage", tolua_AudioPackage_open},
    {"ObjectPackage", tolua_ObjectPackage_open},
    {"SfxPackage", tolua_SfxPackage_open},
    {"GraphicsPackage", tolua_GraphicsPackage_open},
    {"GameObjectPackage", tolua_GameObjectPackage_open},
    {"UIPackage", tolua_UIPackage_open},
    {"PlayerPackage", tolua_PlayerPackage_open},
    {"ClientPackage", tolua_ClientPackage_open},
    {"MsgBoxPackage", tolua_MsgBoxPackage_open},
    {"Nx_MsgBox", OpenMsgBoxFunction},
    {"TablesPackage", tolua_TablesPackage_open},
    {"Tables2Package", tolua_Tables2Package_open},
};
} // namespace

const ScriptRegistration* GetScriptRegistrations()
{
    return s_aRegistrations;
}

bool OpenScriptRegistrations(lua_State* L, const ScriptRegistration* pRegistrations, size_t uCount,
                             std::string* psError)
{
    const int iTop = lua_gettop(L);
    for (size_t i = 0; i < uCount; ++i)
    {
        const ScriptRegistration& registration = pRegistrations[i];
        if (!registration.pfnOpen)
            continue;
        // Protected: a raising registration would otherwise end the process.
        lua_pushcfunction(L, registration.pfnOpen);
        if (lua_pcall(L, 0, 0, 0) != 0)
        {
            const char* pcText = lua_tostring(L, -1);
            if (psError)
                *psError = std::string("script registration ") + registration.pcName +
                           " failed: " + (pcText ? pcText : "(no message)");
            lua_settop(L, iTop);
            return false;
        }
        lua_settop(L, iTop);
    }
    return true;
}

CtScript::CtScript()
{
    OpenStageSafety(GetLuaState());
    std::string sError;
    if (!OpenScriptRegistrations(GetLuaState(), s_aRegistrations, SCRIPT_REGISTRATION_COUNT, &sError))
        throw std::runtime_error(sError);
    RestrictToluaTable(GetLuaState());
    InstallMethodIndex(GetLuaState());
    // A stage script's lines reach the user's terminal in its character set,
    // from its first chunk on, whichever UI runs.
    lua_register(GetLuaState(), "print", &TerminalPrint);
}
} // namespace Nx
