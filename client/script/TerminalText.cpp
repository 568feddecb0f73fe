#include "script/TerminalText.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdio>

namespace Nx
{
const std::string& TerminalCodeset()
{
    static const std::string s_sCodeset = []
    {
        std::string sCodeset;
        if (locale_t pLocale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0)))
        {
            const char* pc = ::nl_langinfo_l(CODESET, pLocale);
            sCodeset = pc ? pc : "";
            ::freelocale(pLocale);
        }
        for (char& ch : sCodeset)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return sCodeset;
    }();
    return s_sCodeset;
}

std::string TerminalTextIn(const std::string& sGbk, const std::string& sCodeset)
{
    bool bAscii = true;
    for (char ch : sGbk)
        bAscii = bAscii && static_cast<unsigned char>(ch) < 0x80;
    std::string sSet = sCodeset;
    for (char& ch : sSet)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (bAscii || sSet == "GBK" || sSet == "GB2312" || sSet == "GB18030" || sSet == "CP936")
        return sGbk;
    const std::string sTo = sSet.empty() || sSet == "ANSI_X3.4-1968" ? "UTF-8" : sSet;
    iconv_t cd = ::iconv_open((sTo + "//TRANSLIT").c_str(), "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return sGbk;
    std::string sOut(sGbk.size() * 4 + 16, '\0');
    char* pcIn = const_cast<char*>(sGbk.data());
    char* pcOut = &sOut[0];
    size_t uIn = sGbk.size(), uOut = sOut.size();
    const bool bDone = ::iconv(cd, &pcIn, &uIn, &pcOut, &uOut) != size_t(-1);
    ::iconv_close(cd);
    if (!bDone)
        return sGbk;
    sOut.resize(sOut.size() - uOut);
    return sOut;
}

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
    const std::string sLine = TerminalText(std::string(pc, uLength)) + "\n";
    std::fwrite(sLine.data(), 1, sLine.size(), stdout);
    return 0;
}
} // namespace Nx
