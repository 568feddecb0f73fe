// A bare Lua state with the standard libraries for the binding tests, and a
// runner that gives a chunk's results, or its error, as one text.
#pragma once

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdio>
#include <string>

namespace ClientTest
{
class BareLua
{
public:
    BareLua() : m_pState(luaL_newstate()) { luaL_openlibs(m_pState); }
    BareLua(const BareLua&) = delete;
    BareLua& operator=(const BareLua&) = delete;
    ~BareLua() { lua_close(m_pState); }
    lua_State* L() const { return m_pState; }

    // Opens a registration as the host does: under a protected call.
    bool Open(lua_CFunction pfnOpen)
    {
        lua_pushcfunction(m_pState, pfnOpen);
        const bool bOk = lua_pcall(m_pState, 0, 0, 0) == 0;
        lua_settop(m_pState, 0);
        return bOk;
    }

    // The results joined by ", " (numbers as %.14g, strings as they are,
    // "nil", "true", "false", other values by type name), or "error: " and
    // the error text.
    std::string Run(const std::string& sChunk) { return RunIn(m_pState, sChunk); }

    // The same on any state (its stack is emptied before and after).
    static std::string RunIn(lua_State* L, const std::string& sChunk)
    {
        lua_settop(L, 0);
        if (luaL_loadbuffer(L, sChunk.data(), sChunk.size(), "test") != 0 ||
            lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
        {
            std::string sError = "error: ";
            const char* pcText = lua_tostring(L, -1);
            sError += pcText ? pcText : "(not a text)";
            lua_settop(L, 0);
            return sError;
        }
        std::string sOut;
        const int iCount = lua_gettop(L);
        for (int i = 1; i <= iCount; ++i)
        {
            if (i > 1)
                sOut += ", ";
            switch (lua_type(L, i))
            {
            case LUA_TNUMBER:
            {
                char acText[64];
                std::snprintf(acText, sizeof(acText), "%.14g", lua_tonumber(L, i));
                sOut += acText;
                break;
            }
            case LUA_TSTRING:
                sOut += lua_tostring(L, i);
                break;
            case LUA_TBOOLEAN:
                sOut += lua_toboolean(L, i) ? "true" : "false";
                break;
            default:
                sOut += lua_typename(L, lua_type(L, i));
                break;
            }
        }
        lua_settop(L, 0);
        return sOut;
    }

private:
    lua_State* m_pState;
};
} // namespace ClientTest
