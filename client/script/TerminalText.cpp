#include "script/TerminalText.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdio>
#include <string>

namespace Nx
{
// The pieces are joined on the Lua stack: an error raised meanwhile jumps
// over C++ frames that own nothing.
int TerminalPrint(lua_State* L)
{
    const int iCount = lua_gettop(L);
    lua_getglobal(L, "tostring");
    const int iToString = lua_gettop(L);
    for (int i = 1; i <= iCount; ++i)
    {
        luaL_checkstack(L, 4, "too many values to print");
        if (i > 1)
            lua_pushliteral(L, "\t");
        lua_pushvalue(L, iToString);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1))
            return luaL_error(L, "'tostring' must return a string to 'print'");
    }
    const int iPieces = lua_gettop(L) - iToString;
    if (iPieces == 0)
        lua_pushliteral(L, "");
    else
        lua_concat(L, iPieces);
    size_t uLength = 0;
    const char* pc = lua_tolstring(L, -1, &uLength);
    const std::string sLine = plat::TerminalText(std::string(pc, uLength)) + "\n";
    std::fwrite(sLine.data(), 1, sLine.size(), stdout);
    return 0;
}
} // namespace Nx
