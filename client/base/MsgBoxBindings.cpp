/*
 * Keeps the UI that script notices reach in one file-wide pointer, and turns Nx_MsgBox's
 * positional Lua arguments into a MsgBoxRequest for it. Trailing arguments left out keep their
 * defaults: the default title, modal, key -1, an OK button and the information icon. With no UI
 * set, the notices show nothing and the box call answers nil.
 */
#include "base/MsgBoxBindings.h"

#include "base/ClientUI.h"
#include "script/BindingSupport.h"

#include "Utility/TUtReport.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdint>

namespace Nx
{
namespace
{
// Shared by every function below; written only through SetScriptUI.
ClientUI* s_pScriptUI = nullptr;

const char* const kMsgBoxErrorTitle = "Lua_Nx_MsgBox Error!";
const char* const kDefaultMsgBoxTitle = "消息提示";
// Elements of the button table read at most.
const int kButtonElements = 7;

int MsgBoxInteger(lua_State* L, int iArg)
{
    return LuaToNative<int>(luaL_checknumber(L, iArg));
}
} // namespace

ClientUI* GetScriptUI()
{
    return s_pScriptUI;
}

void SetScriptUI(ClientUI* pUI)
{
    s_pScriptUI = pUI;
}

void Nx_HorScrollMsg(const char* pcText)
{
    if (s_pScriptUI)
        s_pScriptUI->ShowHorScrollMsg(pcText ? pcText : "");
}

void Nx_UpperFadeMsg(const char* pcText)
{
    if (s_pScriptUI)
        s_pScriptUI->ShowUpperFadeMsg(pcText ? pcText : "");
}

int Lua_Nx_MsgBox(lua_State* L)
{
    const int iCount = lua_gettop(L);
    // With no arguments there is no content, so the call is logged and returns no values.
    if (iCount == 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kMsgBoxErrorTitle,
                  "call Nx_MsgBox failed, the param: content is incorrected");
        return 0;
    }
    MsgBoxRequest kBox;
    kBox.sTitle = kDefaultMsgBoxTitle;
    kBox.bModal = true;
    kBox.iKey = -1;
    kBox.iButtons = MsgBoxRequest::BUTTON_OK;
    kBox.iIcon = MsgBoxRequest::ICON_INFORMATION;
    kBox.sContent = luaL_checkstring(L, 1);
    if (iCount >= 2)
        kBox.sTitle = luaL_checkstring(L, 2);
    if (iCount >= 3)
        kBox.bModal = lua_toboolean(L, 3) != 0;
    if (iCount >= 4)
        kBox.iKey = MsgBoxInteger(L, 4);
    if (iCount >= 5)
    {
        if (!lua_istable(L, 5))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kMsgBoxErrorTitle,
                      "call Nx_MsgBox failed, the param: button styles is incorrected, need table");
            return 0;
        }
        uint32_t uButtons = 0;
        // Reads elements 1 to 7 and ORs them together; the first non-number ends the list, so {1,
        // nil, 4} gives just OK (1).
        for (int i = 1; i <= kButtonElements; ++i)
        {
            lua_rawgeti(L, 5, i);
            const bool bNumber = lua_type(L, -1) == LUA_TNUMBER;
            if (bNumber)
                uButtons |= LuaToNative<uint32_t>(lua_tonumber(L, -1));
            lua_pop(L, 1);
            if (!bNumber)
                break;
        }
        kBox.iButtons = int(uButtons);
    }
    if (iCount >= 6)
        kBox.sScriptCallback = luaL_checkstring(L, 6);
    if (iCount >= 7)
        kBox.iIcon = MsgBoxInteger(L, 7);
    // No UI, or a negative id from the UI, means no box was shown and answers nil.
    const int iBox = s_pScriptUI ? s_pScriptUI->ShowMsgBox(kBox) : -1;
    if (iBox < 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, iBox);
    return 1;
}

int OpenMsgBoxFunction(lua_State* L)
{
    lua_register(L, "Nx_MsgBox", Lua_Nx_MsgBox);
    return 1;
}
} // namespace Nx
