/*
 * Implements ClientUI's layout loading, its typed area finds and the lookup of a script callback
 * by name. The typed finds all go through FindNamed, which searches under the given parent or else
 * the engine UI root, and then FindOfKind, which checks the area's class before casting. Anything
 * that needs the root goes through RootOf, so it only works when GetEngineUI returns a UIRoot;
 * otherwise loading fails and root-wide finds give null. FindScriptCallback walks a dotted name
 * through Lua tables with raw reads and leaves the Lua stack at the height it found.
 */
#include "base/ClientUI.h"

#include "script/CLuaState.h"

#include "Utility/TUtReport.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIRoot.h"
#include "ui/NxUIWindow.h"

extern "C"
{
#include <lua.h>
}

#include <string>

namespace Nx
{
namespace
{
UIRoot* RootOf(ClientUI& rUI)
{
    // Null when there is no engine UI or it is not a UIRoot; callers treat both as having no root.
    return dynamic_cast<UIRoot*>(rUI.GetEngineUI());
}

// The first area of the name, kind aside; the kind test is the caller's.
UIArea* FindNamed(ClientUI& rUI, UIArea* pParent, const char* pcName)
{
    if (!pcName)
        return nullptr;
    const String sName(pcName);
    if (pParent)
        return pParent->FindChild(sName, true);
    UIRoot* pRoot = RootOf(rUI);
    return pRoot ? pRoot->FindArea(sName, true) : nullptr;
}

template <typename T> T* FindOfKind(ClientUI& rUI, UIArea* pParent, const char* pcName)
{
    UIArea* pArea = FindNamed(rUI, pParent, pcName);
    // The kind is tested by class name before the static_cast, so an area of the right name but
    // the wrong kind gives null.
    return pArea && pArea->IsOfClass(T::TypeName()) ? static_cast<T*>(pArea) : nullptr;
}
} // namespace

bool ClientUI::LoadLayout(const char* pcPath)
{
    UIRoot* pRoot = RootOf(*this);
    // LoadFile only runs with both a root and a path; any of the three failures logs once, with
    // "(none)" in place of a missing path.
    if (!pRoot || !pcPath || !pRoot->LoadFile(String(pcPath), "layout"))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "ClientUI::LoadLayout Error !",
                  "Load layout %s error", pcPath ? pcPath : "(none)");
        return false;
    }
    return true;
}

UIWindow* ClientUI::FindWindow(UIArea* pParent, const char* pcName)
{
    return FindOfKind<UIWindow>(*this, pParent, pcName);
}

UIButton* ClientUI::FindButton(UIArea* pParent, const char* pcName)
{
    return FindOfKind<UIButton>(*this, pParent, pcName);
}

UICheckbox* ClientUI::FindCheckbox(UIArea* pParent, const char* pcName)
{
    return FindOfKind<UICheckbox>(*this, pParent, pcName);
}

UIInput* ClientUI::FindInput(UIArea* pParent, const char* pcName)
{
    return FindOfKind<UIInput>(*this, pParent, pcName);
}

UILabel* ClientUI::FindLabel(UIArea* pParent, const char* pcName)
{
    return FindOfKind<UILabel>(*this, pParent, pcName);
}

std::unique_ptr<CLuaFunction> ClientUI::FindScriptCallback(CLuaState* pState, const char* pcName)
{
    if (!pState || !pcName || !*pcName)
        return nullptr;
    lua_State* L = pState->GetLuaState();
    // The starting height, restored on every exit.
    const int iTop = lua_gettop(L);
    // Raw reads: a name from a script never runs a metamethod on the way.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const std::string sPath(pcName);
    size_t uFrom = 0;
    for (;;)
    {
        const size_t uDot = sPath.find('.', uFrom);
        // Example "T.OnAnswer": the first pass takes "T" (the dot is at 1), then uFrom is 2, there
        // is no further dot, and the part is "OnAnswer".
        const std::string sPart =
            sPath.substr(uFrom, uDot == std::string::npos ? std::string::npos : uDot - uFrom);
        // A leading, trailing or doubled dot gives an empty part, and a value that is not a table
        // ends the walk; either way the result is null.
        if (sPart.empty() || !lua_istable(L, -1))
        {
            lua_settop(L, iTop);
            return nullptr;
        }
        lua_pushlstring(L, sPart.data(), sPart.size());
        lua_rawget(L, -2);
        // Drops the parent table, so only the current value stays above the starting height.
        lua_remove(L, -2);
        if (uDot == std::string::npos)
            break;
        uFrom = uDot + 1;
    }
    std::unique_ptr<CLuaFunction> pFunction;
    if (lua_isfunction(L, -1))
        pFunction = std::make_unique<CLuaFunction>(pState, -1);
    lua_settop(L, iTop);
    return pFunction;
}
} // namespace Nx
