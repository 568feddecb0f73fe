/*
 * Implements the Utility Lua library. Each C function reads its arguments with the Lua auxiliary
 * checks, asks the platform, file or graphics layer, and pushes plain results. The window-system,
 * main-window and graphics pointers come from a host struct that SetUtilityHost copies in and that
 * every call reads as it stands; null pointers give zero sizes or no result. The processor text is
 * built once and cached until ResetUtilityCpuText clears it.
 */
#include "script/ScriptUtility.h"

#include "script/BindingSupport.h"
#include "script/CtWebBrowser.h"

#include "Utility/TUtCpuIdInfo.h"
#include "Utility/TUtFileSystem.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"
#include "platform/SystemFacts.h"
#include "platform/UrlOpener.h"
#include "platform/Window.h"
#include "render/NxIGraphics.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace Nx
{
namespace
{
UtilityHost s_host;
// Built on the first GetCPU and kept for the process.
bool s_bCpuBuilt = false;
std::string s_sCpuText;
// The folder GetCurDirectory answered last.
std::string s_sCurrentDirectory;

const char UTILITY_TITLE[] = "Utility";

int GetCPU(lua_State* L)
{
    // Later calls reuse the cached text without querying the processor again.
    if (!s_bCpuBuilt)
    {
        CpuIdInfo info;
        s_sCpuText = info.GetText().GetBuffer();
        s_bCpuBuilt = true;
    }
    lua_pushstring(L, s_sCpuText.c_str());
    return 1;
}

// The kernel release's leading numbers ("6.1.0-18-amd64": 6, 1, 0).
int GetPlatform(lua_State* L)
{
    uint32_t auVersion[3] = {0, 0, 0};
    plat::OsFacts facts{};
    if (plat::GetSystemSource().readOs(facts))
    {
        const char* pc = facts.release;
        // Traced: "5.15" gives 5, 15, 0, stopping at the end of the text. A release that starts
        // with a non-digit, or a failed read, leaves 0, 0, 0.
        for (int i = 0; i < 3 && std::isdigit(static_cast<unsigned char>(*pc)); ++i)
        {
            char* pcEnd = nullptr;
            auVersion[i] = static_cast<uint32_t>(std::strtoul(pc, &pcEnd, 10));
            pc = pcEnd;
            if (*pc != '.')
                break;
            ++pc;
        }
    }
    for (uint32_t u : auVersion)
        lua_pushnumber(L, u);
    lua_pushnumber(L, -1); // none of the platform codes scripts know
    lua_pushstring(L, "");
    // Five results: the three version numbers, then the -1 and the empty string.
    return 5;
}

int PushSize(lua_State* L, bool bKnown, int32_t iWidth, int32_t iHeight)
{
    // An unknown size reports 0 by 0, even if the query wrote something into the outputs.
    lua_pushnumber(L, bKnown ? iWidth : 0);
    lua_pushnumber(L, bKnown ? iHeight : 0);
    return 2;
}

int GetScreenDots(lua_State* L)
{
    int32_t iWidth = 0, iHeight = 0;
    // A missing window system counts as unknown, so the query is skipped.
    const bool bKnown = s_host.pWindows && s_host.pWindows->GetScreenSize(iWidth, iHeight);
    return PushSize(L, bKnown, iWidth, iHeight);
}

int GetWorkAreaDots(lua_State* L)
{
    int32_t iWidth = 0, iHeight = 0;
    const bool bKnown = s_host.pWindows && s_host.pWindows->GetWorkAreaSize(iWidth, iHeight);
    return PushSize(L, bKnown, iWidth, iHeight);
}

// The graphics object's renderer in capitals; nothing without one.
int GetVGACard(lua_State* L)
{
    const String sRenderer = s_host.pGraphics ? s_host.pGraphics->GetRendererName() : String();
    // Zero results, so the script receives nil.
    if (sRenderer.IsEmpty())
        return 0;
    std::string sName(sRenderer.c_str());
    for (char& c : sName)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    lua_pushstring(L, sName.c_str());
    return 1;
}

int GetCurDirectory(lua_State* L)
{
    // Read again on every call; the last answer stays in the static string.
    s_sCurrentDirectory = TUtGetCurrentDirectory().GetBuffer();
    lua_pushstring(L, s_sCurrentDirectory.c_str());
    return 1;
}

int IsFileExist(lua_State* L)
{
    lua_pushboolean(L, TUtFileExists(luaL_checkstring(L, 1)));
    return 1;
}

int IsDirExist(lua_State* L)
{
    lua_pushboolean(L, TUtPathExists(luaL_checkstring(L, 1)));
    return 1;
}

int OpenExplorer(lua_State* L)
{
    const char* pcTarget = luaL_checkstring(L, 1);
    std::string sWhy;
    // A refusal is only logged with its reason; the script gets true either way.
    if (plat::OpenUrlOrPage(pcTarget, plat::GetInstallFolder(), &sWhy) == plat::URL_REFUSED)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, UTILITY_TITLE,
                  "OpenExplorer refused \"%s\": %s", pcTarget, sWhy.c_str());
    lua_pushboolean(L, 1);
    return 1;
}

// The Lua library's number check, then the one conversion of every binding.
int32_t CheckInt(lua_State* L, int iArg)
{
    return LuaToNative<int32_t>(luaL_checknumber(L, iArg));
}

int OpenExplorerEx(lua_State* L)
{
    const char* pcName = luaL_checkstring(L, 1);
    const int32_t iX = CheckInt(L, 2);
    const int32_t iY = CheckInt(L, 3);
    const int32_t iWidth = CheckInt(L, 4);
    const int32_t iHeight = CheckInt(L, 5);
    const char* pcUrl = luaL_checkstring(L, 6);
    // The arguments, in order, are name, x, y, width, height and URL. The form is placed on the
    // host's main window, which may be null.
    WebFormRegistry::Instance().OpenForm(pcName, iX, iY, iWidth, iHeight, pcUrl, s_host.pMainWindow);
    // The script always receives false.
    lua_pushboolean(L, 0);
    return 1;
}

int CloseExplorerEx(lua_State* L)
{
    WebFormRegistry::Instance().HideForm(luaL_checkstring(L, 1));
    lua_pushboolean(L, 0);
    return 1;
}

// The null pair ends the list that luaL_register walks.
const luaL_Reg s_aFunctions[] = {
    {"GetCPU", GetCPU},
    {"GetPlatform", GetPlatform},
    {"GetScreenDots", GetScreenDots},
    {"GetWorkAreaDots", GetWorkAreaDots},
    {"GetVGACard", GetVGACard},
    {"GetCurDirectory", GetCurDirectory},
    {"IsFileExist", IsFileExist},
    {"IsDirExist", IsDirExist},
    {"OpenExplorer", OpenExplorer},
    {"OpenExplorerEx", OpenExplorerEx},
    {"CloseExplorerEx", CloseExplorerEx},
    {nullptr, nullptr},
};
} // namespace

void SetUtilityHost(const UtilityHost& host)
{
    // Copies the three pointers; the library never deletes what they point to.
    s_host = host;
}

UtilityHost GetUtilityHost()
{
    return s_host;
}

int OpenUtilityLibrary(lua_State* L)
{
    // Creates or reuses the global Utility table, records it in package.loaded, fills it and
    // leaves it on the stack, hence the single result.
    luaL_register(L, "Utility", s_aFunctions);
    return 1;
}

void ResetUtilityCpuText()
{
    s_bCpuBuilt = false;
    s_sCpuText.clear();
}
} // namespace Nx
