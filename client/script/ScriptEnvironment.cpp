#include "script/ScriptEnvironment.h"

#include "script/ScriptFile.h"

#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Lua errors unwind with longjmp: the C functions below never raise one while
// a C++ object with a destructor is alive in their frame.

namespace Nx
{
const char* const SCRIPT_DEFAULT_PATH =
    ".\\?.es;.\\?.lua;!\\lua\\?.es;!\\lua\\?.lua;!\\lua\\?\\init.es;!\\?.es;!\\?.lua;!\\?\\init.es";
const char* const SCRIPT_DEFAULT_CPATH = ".\\?.dll;!\\?.dll;!\\loadall.dll";
const char* const SCRIPT_NO_NATIVE_MODULES = "dynamic libraries not enabled; check your Lua installation";

namespace
{
const char* const SAFETY_TITLE = "Script safety";
const char* const PRECOMPILED_REFUSED = "precompiled chunks are not allowed";

bool PrecompiledRefused(const char* pcData, size_t uSize, const char* pcWhere)
{
    if (!IsPrecompiledChunk(pcData, uSize) || GetScriptFileSettings().bAllowPrecompiled)
        return false;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, SAFETY_TITLE, "%s refused a precompiled chunk",
              pcWhere);
    return true;
}

// nil and the message below the status's value, as the stock loaders answer.
int LoadResult(lua_State* L, int iStatus)
{
    if (iStatus == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// Pushes the chunk of a file a script named (argument iArg), or a message.
int LoadNamedScript(lua_State* L, int iArg)
{
    size_t uLength = 0;
    const char* pcName = luaL_optlstring(L, iArg, nullptr, &uLength);
    if (!pcName)
        return LoadScriptFileAs(L, nullptr, nullptr);
    bool bResolved;
    int iStatus = 0;
    {
        std::string sPath;
        bResolved = ResolveScriptName(std::string_view(pcName, uLength), sPath);
        if (bResolved)
            iStatus = LoadScriptFileAs(L, sPath.c_str(), pcName);
    }
    if (bResolved)
        return iStatus;
    lua_pushfstring(L, "cannot open %s: %s", pcName, std::strerror(ENOENT));
    return SCRIPT_STATUS_FILE_ERROR;
}

int LuaLoadFile(lua_State* L)
{
    return LoadResult(L, LoadNamedScript(L, 1));
}

int LuaDoFile(lua_State* L)
{
    luaL_optstring(L, 1, nullptr);
    const int iTop = lua_gettop(L);
    if (LoadNamedScript(L, 1) != 0)
        lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - iTop;
}

int LuaLoadString(lua_State* L)
{
    size_t uLength = 0;
    const char* pcText = luaL_checklstring(L, 1, &uLength);
    const char* pcChunkName = luaL_optstring(L, 2, pcText);
    if (PrecompiledRefused(pcText, uLength, "loadstring"))
    {
        lua_pushnil(L);
        lua_pushstring(L, PRECOMPILED_REFUSED);
        return 2;
    }
    return LoadResult(L, luaL_loadbuffer(L, pcText, uLength, pcChunkName));
}

// The stock reader of `load`, which also looks at the first byte of the text.
const char* GuardedReader(lua_State* L, void* pUser, size_t* puSize)
{
    bool& rbFirst = *static_cast<bool*>(pUser);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1))
    {
        *puSize = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, 3); // kept alive in a reserved slot
    const char* pcPiece = lua_tolstring(L, 3, puSize);
    if (rbFirst && *puSize > 0)
    {
        rbFirst = false;
        if (PrecompiledRefused(pcPiece, *puSize, "load"))
        {
            lua_pushstring(L, PRECOMPILED_REFUSED); // as loadstring says it, without a position
            lua_error(L);
        }
    }
    return pcPiece;
}

int LuaLoad(lua_State* L)
{
    const char* pcChunkName = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3);
    bool bFirst = true;
    return LoadResult(L, lua_load(L, GuardedReader, &bFirst, pcChunkName));
}

// package[field] of the package table in upvalue 1; must be a string.
const char* PackageField(lua_State* L, const char* pcField)
{
    lua_getfield(L, lua_upvalueindex(1), pcField);
    const char* pcValue = lua_tostring(L, -1);
    if (!pcValue)
        luaL_error(L, "'package.%s' must be a string", pcField);
    return pcValue;
}

// Whether a candidate file of a module search exists as a regular file under
// the install; sets the resolved path.
bool Readable(const std::string& sCandidate, std::string& rsPath)
{
    if (!ResolveScriptName(sCandidate, rsPath))
        return false;
    struct stat st;
    return stat(rsPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(rsPath.c_str(), R_OK) == 0;
}

// The stock search over ';'-separated templates, module dots becoming '\'.
// False with the list of tried names in rsTried.
bool FindModule(const char* pcTemplates, const char* pcModule, std::string& rsCandidate, std::string& rsPath,
                std::string& rsTried)
{
    std::string sName = pcModule;
    for (char& c : sName)
        if (c == '.')
            c = '\\';
    const char* p = pcTemplates;
    for (;;)
    {
        while (*p == ';')
            ++p;
        if (!*p)
            return false;
        const char* pcEnd = std::strchr(p, ';');
        if (!pcEnd)
            pcEnd = p + std::strlen(p);
        rsCandidate.clear();
        for (const char* q = p; q < pcEnd; ++q)
            if (*q == '?')
                rsCandidate += sName;
            else
                rsCandidate += *q;
        p = pcEnd;
        if (Readable(rsCandidate, rsPath))
            return true;
        rsTried += "\n\tno file '" + rsCandidate + "'";
    }
}

// Searches package[field] for the module; pushes the file name found (true)
// or the list of names tried (false).
bool PushModuleFile(lua_State* L, const char* pcModule, const char* pcField, int& riStatus, bool bLoad)
{
    const char* pcTemplates = PackageField(L, pcField);
    bool bFound;
    {
        std::string sCandidate, sPath, sTried;
        bFound = FindModule(pcTemplates, pcModule, sCandidate, sPath, sTried);
        if (bFound && bLoad)
            riStatus = LoadScriptFileAs(L, sPath.c_str(), sCandidate.c_str());
        const std::string& sPushed = bFound ? sCandidate : sTried;
        lua_pushlstring(L, sPushed.data(), sPushed.size());
    }
    return bFound;
}

// package.loaders[2]: Lua files along package.path.
int LuaLoaderScript(lua_State* L)
{
    const char* pcName = luaL_checkstring(L, 1);
    int iStatus = 0;
    if (!PushModuleFile(L, pcName, "path", iStatus, true))
        return 1;
    // The chunk or message, then the file name.
    if (iStatus != 0)
        luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1),
                   lua_tostring(L, -1), lua_tostring(L, -2));
    lua_pop(L, 1);
    return 1;
}

// package.loaders[3]: native modules along package.cpath. Found or not,
// nothing native is ever loaded.
int LuaLoaderNative(lua_State* L)
{
    const char* pcName = luaL_checkstring(L, 1);
    int iStatus = 0;
    if (!PushModuleFile(L, pcName, "cpath", iStatus, false))
        return 1;
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", pcName, lua_tostring(L, -1),
                      SCRIPT_NO_NATIVE_MODULES);
}

// package.loaders[4]: the root of a dotted name along package.cpath.
int LuaLoaderNativeRoot(lua_State* L)
{
    const char* pcName = luaL_checkstring(L, 1);
    const char* pcDot = std::strchr(pcName, '.');
    if (!pcDot)
        return 0;
    lua_pushlstring(L, pcName, size_t(pcDot - pcName));
    int iStatus = 0;
    if (!PushModuleFile(L, lua_tostring(L, -1), "cpath", iStatus, false))
        return 1;
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", pcName, lua_tostring(L, -1),
                      SCRIPT_NO_NATIVE_MODULES);
}

int LuaLoadLib(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_pushnil(L);
    lua_pushstring(L, SCRIPT_NO_NATIVE_MODULES);
    lua_pushliteral(L, "absent");
    return 3;
}

// The stock way: the environment variable, its ";;" standing for the default.
void SetSearchPath(lua_State* L, int iPackage, const char* pcField, const char* pcVariable,
                   const char* pcDefault)
{
    const char* pcPath = std::getenv(pcVariable);
    if (!pcPath)
        lua_pushstring(L, pcDefault);
    else
    {
        pcPath = luaL_gsub(L, pcPath, ";;", ";\1;");
        luaL_gsub(L, pcPath, "\1", pcDefault);
        lua_remove(L, -2);
    }
    lua_setfield(L, iPackage, pcField);
}

// ---- stage states

enum
{
    FAIL_AS_RESULT = 0,           // nil, "<name>: <reason>", errno (io.open, os.remove)
    FAIL_AS_ARGUMENT = 1,         // a raised argument error (io.lines, io.input, io.output)
    FAIL_AS_RESULT_TWO_NAMES = 2, // os.rename
};

// A stock file function whose name arguments are resolved under the install
// first (upvalue 1: the stock function, 2: how it fails).
int NamedFileCall(lua_State* L)
{
    const int iForm = int(lua_tointeger(L, lua_upvalueindex(2)));
    const int iNames = iForm == FAIL_AS_RESULT_TWO_NAMES ? 2 : 1;
    for (int i = 1; i <= iNames; ++i)
    {
        const int iType = lua_type(L, i);
        if (iType != LUA_TSTRING && iType != LUA_TNUMBER)
            continue; // file handles, nil: the stock function decides
        size_t uLength = 0;
        const char* pcName = lua_tolstring(L, i, &uLength);
        bool bResolved;
        {
            std::string sPath;
            bResolved = ResolveScriptName(std::string_view(pcName, uLength), sPath);
            if (bResolved)
                lua_pushlstring(L, sPath.data(), sPath.size());
        }
        if (bResolved)
        {
            lua_replace(L, i);
            continue;
        }
        // Refused: the answer a missing file gets.
        const char* pcMessage = lua_pushfstring(L, "%s: %s", pcName, std::strerror(ENOENT));
        if (iForm == FAIL_AS_ARGUMENT)
            return luaL_argerror(L, i, pcMessage);
        lua_pushnil(L);
        lua_insert(L, -2);
        lua_pushinteger(L, ENOENT);
        return 3;
    }
    const int iArguments = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, iArguments, LUA_MULTRET);
    return lua_gettop(L);
}

int ExitRefused(lua_State* L)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, SAFETY_TITLE, "a stage script called os.exit");
    return luaL_error(L, "os.exit is not available to stage scripts");
}

// Wraps table[name] (at iTable) with NamedFileCall.
void WrapNamedFileFunction(lua_State* L, int iTable, const char* pcName, int iForm)
{
    lua_getfield(L, iTable, pcName);
    if (!lua_isfunction(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    lua_pushinteger(L, iForm);
    lua_pushcclosure(L, NamedFileCall, 2);
    lua_setfield(L, iTable, pcName);
}
} // namespace

bool ResolveScriptName(std::string_view name, std::string& rsOut)
{
    if (name.size() >= 2 && name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
        name.remove_prefix(2);
    TUtString sResolved;
    if (!TUtResolveUnderRoot(TUtString(plat::GetInstallFolder()), name, sResolved))
    {
        rsOut.clear();
        return false;
    }
    rsOut = sResolved.GetBuffer();
    return true;
}

void SetScriptPlatform(lua_State* L)
{
    lua_pushliteral(L, "Windows");
    lua_setglobal(L, "QV_PLATFORM");
}

void OpenScriptLoaders(lua_State* L)
{
    lua_register(L, "loadfile", LuaLoadFile);
    lua_register(L, "dofile", LuaDoFile);
    lua_register(L, "loadstring", LuaLoadString);
    lua_register(L, "load", LuaLoad);

    lua_getglobal(L, "package");
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    const int iPackage = lua_gettop(L);
    SetSearchPath(L, iPackage, "path", "LUA_PATH", SCRIPT_DEFAULT_PATH);
    SetSearchPath(L, iPackage, "cpath", "LUA_CPATH", SCRIPT_DEFAULT_CPATH);
    lua_pushcfunction(L, LuaLoadLib);
    lua_setfield(L, iPackage, "loadlib");
    lua_getfield(L, iPackage, "loaders");
    if (lua_istable(L, -1))
    {
        const lua_CFunction apfnLoaders[] = {LuaLoaderScript, LuaLoaderNative, LuaLoaderNativeRoot};
        for (int i = 0; i < 3; ++i)
        {
            lua_pushvalue(L, iPackage);
            lua_pushcclosure(L, apfnLoaders[i], 1);
            lua_rawseti(L, -2, i + 2);
        }
    }
    lua_pop(L, 2);
}

void OpenStageSafety(lua_State* L)
{
    lua_getglobal(L, "os");
    if (lua_istable(L, -1))
    {
        const int iOs = lua_gettop(L);
        lua_pushnil(L);
        lua_setfield(L, iOs, "execute");
        lua_pushcfunction(L, ExitRefused);
        lua_setfield(L, iOs, "exit");
        WrapNamedFileFunction(L, iOs, "remove", FAIL_AS_RESULT);
        WrapNamedFileFunction(L, iOs, "rename", FAIL_AS_RESULT_TWO_NAMES);
    }
    lua_pop(L, 1);
    lua_getglobal(L, "io");
    if (lua_istable(L, -1))
    {
        const int iIo = lua_gettop(L);
        lua_pushnil(L);
        lua_setfield(L, iIo, "popen");
        WrapNamedFileFunction(L, iIo, "open", FAIL_AS_RESULT);
        WrapNamedFileFunction(L, iIo, "lines", FAIL_AS_ARGUMENT);
        WrapNamedFileFunction(L, iIo, "input", FAIL_AS_ARGUMENT);
        WrapNamedFileFunction(L, iIo, "output", FAIL_AS_ARGUMENT);
    }
    lua_pop(L, 1);
    // The registry holds the native pointers the host trusts (the state's owner,
    // references, function handles); a script that could rewrite them could
    // make the host use one object as another.
    // A hook of the script's own would replace the one that ends a call past
    // its budget (CLuaState.h).
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        lua_setfield(L, -2, "getregistry");
        lua_pushnil(L);
        lua_setfield(L, -2, "sethook");
    }
    lua_pop(L, 1);
}
} // namespace Nx
