#include "script/ScriptMethodIndex.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <cstring>
#include <string>
#include <utility>

namespace Nx
{
// Named: the unity builds join this file's helpers with other files'.
namespace MethodIndexParts
{
// registry[&s_cBookKey]: what this file changed on the state, by slot.
char s_cBookKey;
enum
{
    BOOK_INDEX = 1,    // [class metatable] = the runtime's __index it replaced
    BOOK_NEWINDEX = 2, // [class metatable] = the runtime's __newindex it wrapped
    BOOK_REFUSED = 3,  // [plain class metatable] = true: never again a table lookup
    BOOK_WRAPPED = 4,  // true once the library functions are wrapped
};

const char CONST_PREFIX[] = "const ";
const size_t CONST_PREFIX_LENGTH = sizeof(CONST_PREFIX) - 1;

void PushBook(lua_State* L)
{
    lua_pushlightuserdata(L, &s_cBookKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_createtable(L, 4, 0);
    for (int iSlot = BOOK_INDEX; iSlot <= BOOK_REFUSED; ++iSlot)
    {
        lua_newtable(L);
        lua_rawseti(L, -2, iSlot);
    }
    lua_pushlightuserdata(L, &s_cBookKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void PushBookPart(lua_State* L, int iSlot)
{
    PushBook(L);
    lua_rawgeti(L, -1, iSlot);
    lua_remove(L, -2);
}

int AbsIndex(lua_State* L, int iIndex)
{
    return iIndex > 0 || iIndex <= LUA_REGISTRYINDEX ? iIndex : lua_gettop(L) + iIndex + 1;
}

// The class's plain name of a class metatable (the runtime keeps the name
// under the metatable in the registry), or false.
bool PlainClassName(lua_State* L, int iMt, std::string* psPlain)
{
    lua_pushvalue(L, iMt);
    lua_rawget(L, LUA_REGISTRYINDEX);
    size_t nName = 0;
    const char* pcName = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &nName) : nullptr;
    if (pcName)
    {
        psPlain->assign(pcName, nName);
        if (psPlain->compare(0, CONST_PREFIX_LENGTH, CONST_PREFIX) == 0)
            psPlain->erase(0, CONST_PREFIX_LENGTH);
    }
    lua_pop(L, 1);
    return pcName != nullptr;
}

// Pushes the plain and the const metatable of a class (nil where missing).
void PushClassPair(lua_State* L, const std::string& sPlain)
{
    lua_getfield(L, LUA_REGISTRYINDEX, sPlain.c_str());
    lua_getfield(L, LUA_REGISTRYINDEX, (CONST_PREFIX + sPlain).c_str());
}

// Sets mt[pcKey] = book part[mt] and clears the part's entry.
void RestoreField(lua_State* L, int iMt, int iPart, const char* pcKey)
{
    lua_pushvalue(L, iMt);
    lua_rawget(L, iPart);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    lua_pushstring(L, pcKey);
    lua_insert(L, -2);
    lua_rawset(L, iMt);
    lua_pushvalue(L, iMt);
    lua_pushnil(L);
    lua_rawset(L, iPart);
}

// The class of the metatable at iMt (either form) takes the runtime's own
// lookup again, for good.
void GiveBackLookup(lua_State* L, int iMt)
{
    iMt = AbsIndex(L, iMt);
    const int iTop = lua_gettop(L);
    std::string sPlain;
    if (!PlainClassName(L, iMt, &sPlain))
        return;
    PushClassPair(L, sPlain);
    const int iPlain = iTop + 1;
    const int iConst = iTop + 2;
    PushBookPart(L, BOOK_INDEX);
    PushBookPart(L, BOOK_NEWINDEX);
    PushBookPart(L, BOOK_REFUSED);
    const int iIndex = iTop + 3;
    const int iNewIndex = iTop + 4;
    const int iRefused = iTop + 5;
    if (lua_istable(L, iPlain))
    {
        lua_pushvalue(L, iPlain);
        lua_pushboolean(L, 1);
        lua_rawset(L, iRefused);
    }
    for (int iClass : {iPlain, iConst})
    {
        if (!lua_istable(L, iClass))
            continue;
        RestoreField(L, iClass, iIndex, "__index");
        RestoreField(L, iClass, iNewIndex, "__newindex");
    }
    lua_settop(L, iTop);
}

void GiveBackObjectLookup(lua_State* L, int iObject)
{
    if (lua_type(L, iObject) == LUA_TUSERDATA && lua_getmetatable(L, iObject))
    {
        GiveBackLookup(L, -1);
        lua_pop(L, 1);
    }
}

// Calls upvalue 1 with the call's arguments; its results.
int CallWrapped(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// A field stored on an object goes to the object's own table, which only
// the runtime's lookup reads.
int NewIndexGivingBack(lua_State* L)
{
    GiveBackObjectLookup(L, 1);
    return CallWrapped(L);
}

int SetPeerGivingBack(lua_State* L)
{
    for (int i = 1, n = lua_gettop(L); i <= n; ++i)
        GiveBackObjectLookup(L, i);
    return CallWrapped(L);
}

// The wrapped functions' own checks come first, here: raised from the
// wrapped function they would name no function and give no script line.
int DebugSetFenvGivingBack(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    const int iType = lua_type(L, 1);
    if (iType != LUA_TFUNCTION && iType != LUA_TTHREAD && iType != LUA_TUSERDATA)
        return luaL_error(L, "'setfenv' cannot change environment of given object");
    GiveBackObjectLookup(L, 1);
    return CallWrapped(L);
}

int SetMetatableGivingBack(lua_State* L)
{
    const int iType = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, iType == LUA_TNIL || iType == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable"))
        return luaL_error(L, "cannot change a protected metatable");
    if (iType == LUA_TTABLE)
        GiveBackLookup(L, 2);
    return CallWrapped(L);
}

int DebugSetMetatableGivingBack(lua_State* L)
{
    const int iType = lua_type(L, 2);
    luaL_argcheck(L, iType == LUA_TNIL || iType == LUA_TTABLE, 2, "nil or table expected");
    if (iType == LUA_TTABLE)
        GiveBackLookup(L, 2);
    return CallWrapped(L);
}

// table[pcName] = pfnWrapper closing over the function there; nothing when
// there is none.
void WrapField(lua_State* L, int iTable, const char* pcName, lua_CFunction pfnWrapper)
{
    lua_getfield(L, iTable, pcName);
    if (!lua_isfunction(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, pfnWrapper, 1);
    lua_setfield(L, iTable, pcName);
}

void WrapLibraryOnce(lua_State* L, int iBook)
{
    lua_rawgeti(L, iBook, BOOK_WRAPPED);
    const bool bWrapped = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (bWrapped)
        return;
    lua_pushboolean(L, 1);
    lua_rawseti(L, iBook, BOOK_WRAPPED);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    WrapField(L, lua_gettop(L), "setmetatable", SetMetatableGivingBack);
    lua_pop(L, 1);
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1))
        WrapField(L, lua_gettop(L), "setpeer", SetPeerGivingBack);
    lua_pop(L, 1);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1))
    {
        WrapField(L, lua_gettop(L), "setfenv", DebugSetFenvGivingBack);
        WrapField(L, lua_gettop(L), "setmetatable", DebugSetMetatableGivingBack);
    }
    lua_pop(L, 1);
}

lua_CFunction RawCFunction(lua_State* L, int iTable, const char* pcKey)
{
    lua_pushstring(L, pcKey);
    lua_rawget(L, iTable);
    const lua_CFunction pfn = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    return pfn;
}

bool RawHas(lua_State* L, int iTable, const char* pcKey)
{
    lua_pushstring(L, pcKey);
    lua_rawget(L, iTable);
    const bool bHas = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return bHas;
}

// Whether the metatable at iMt has metatable iParent.
bool HasMetatable(lua_State* L, int iMt, int iParent)
{
    if (!lua_getmetatable(L, iMt))
        return false;
    const bool bSame = lua_rawequal(L, -1, iParent);
    lua_pop(L, 1);
    return bSame;
}

// Count of class metatables whose metatable is the one at iMt.
int ChildCount(lua_State* L, int iChildren, int iMt)
{
    lua_pushvalue(L, iMt);
    lua_rawget(L, iChildren);
    const int iCount = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return iCount;
}

// The keys a table lookup would answer otherwise than the runtime: numbers
// and number texts (the runtime asks only the class's operator[] for them).
bool HasNumberKeys(lua_State* L, int iMt)
{
    lua_pushnil(L);
    while (lua_next(L, iMt))
    {
        lua_pop(L, 1);
        if (lua_isnumber(L, -1))
        {
            lua_pop(L, 1);
            return true;
        }
    }
    return false;
}

// Whether every field of the common class is in the class's own table: the
// runtime finds those on the common class, the table lookup does not.
bool HasCommonFields(lua_State* L, int iMt, int iCommon)
{
    lua_pushnil(L);
    while (lua_next(L, iCommon))
    {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_rawget(L, iMt);
        const bool bHas = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!bHas)
        {
            lua_pop(L, 1);
            return false;
        }
    }
    return true;
}

struct Runtime
{
    int iCommon;
    int iChildren;
    int iIndex;
    int iNewIndex;
    int iRefused;
    lua_CFunction pfnIndex;
    lua_CFunction pfnNewIndex;
};

// Whether the class metatable at iMt still has the runtime's lookup, or the
// table lookup this file gave it.
bool LookupUntouched(lua_State* L, const Runtime& rt, int iMt)
{
    lua_pushvalue(L, iMt);
    lua_rawget(L, rt.iIndex);
    const bool bOurs = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (bOurs)
    {
        lua_pushliteral(L, "__index");
        lua_rawget(L, iMt);
        const bool bSelf = lua_rawequal(L, -1, iMt);
        lua_pop(L, 1);
        return bSelf && RawCFunction(L, iMt, "__newindex") == NewIndexGivingBack;
    }
    return RawCFunction(L, iMt, "__index") == rt.pfnIndex &&
           RawCFunction(L, iMt, "__newindex") == rt.pfnNewIndex;
}

// A root class without variables, operator[] or number keys whose only
// derived class is its const form (and that has none), not refused before.
bool Qualifies(lua_State* L, const Runtime& rt, int iPlain, int iConst)
{
    if (!lua_istable(L, iConst) || !HasMetatable(L, iPlain, rt.iCommon) || !HasMetatable(L, iConst, iPlain))
        return false;
    if (ChildCount(L, rt.iChildren, iPlain) != 1 || ChildCount(L, rt.iChildren, iConst) != 0)
        return false;
    lua_pushvalue(L, iPlain);
    lua_rawget(L, rt.iRefused);
    const bool bRefused = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (bRefused)
        return false;
    for (int iMt : {iPlain, iConst})
    {
        if (RawHas(L, iMt, ".get") || RawHas(L, iMt, ".geti") || HasNumberKeys(L, iMt) ||
            !HasCommonFields(L, iMt, rt.iCommon) || !LookupUntouched(L, rt, iMt))
            return false;
    }
    return !RawHas(L, rt.iCommon, ".get") && !RawHas(L, rt.iCommon, ".geti");
}

bool HasTableLookup(lua_State* L, const Runtime& rt, int iMt)
{
    lua_pushvalue(L, iMt);
    lua_rawget(L, rt.iIndex);
    const bool bHas = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return bHas;
}

void GiveTableLookup(lua_State* L, const Runtime& rt, int iMt)
{
    for (auto [pcKey, iPart] :
         {std::pair<const char*, int>{"__index", rt.iIndex}, {"__newindex", rt.iNewIndex}})
    {
        lua_pushvalue(L, iMt);
        lua_pushstring(L, pcKey);
        lua_rawget(L, iMt);
        lua_rawset(L, iPart);
    }
    lua_pushliteral(L, "__index");
    lua_pushvalue(L, iMt);
    lua_rawset(L, iMt);
    lua_pushliteral(L, "__newindex");
    lua_pushliteral(L, "__newindex");
    lua_rawget(L, iMt);
    lua_pushcclosure(L, NewIndexGivingBack, 1);
    lua_rawset(L, iMt);
}
} // namespace MethodIndexParts

void InstallMethodIndex(lua_State* L)
{
    using namespace MethodIndexParts;
    const int iTop = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_commonclass");
    if (!lua_istable(L, -1))
    {
        lua_settop(L, iTop);
        return;
    }
    Runtime rt;
    rt.iCommon = lua_gettop(L);
    rt.pfnIndex = RawCFunction(L, rt.iCommon, "__index");
    rt.pfnNewIndex = RawCFunction(L, rt.iCommon, "__newindex");
    if (!rt.pfnIndex || !rt.pfnNewIndex)
    {
        lua_settop(L, iTop);
        return;
    }
    PushBook(L);
    const int iBook = lua_gettop(L);
    lua_rawgeti(L, iBook, BOOK_INDEX);
    rt.iIndex = lua_gettop(L);
    lua_rawgeti(L, iBook, BOOK_NEWINDEX);
    rt.iNewIndex = lua_gettop(L);
    lua_rawgeti(L, iBook, BOOK_REFUSED);
    rt.iRefused = lua_gettop(L);
    WrapLibraryOnce(L, iBook);

    // The class metatables (the registry maps each to its name and back),
    // with the count of classes whose metatable each one is.
    lua_newtable(L);
    rt.iChildren = lua_gettop(L);
    lua_newtable(L);
    const int iClasses = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX))
    {
        if (lua_istable(L, -2) && lua_type(L, -1) == LUA_TSTRING)
        {
            lua_pushvalue(L, -1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const bool bClass = lua_rawequal(L, -1, -3);
            lua_pop(L, 1);
            if (bClass)
            {
                lua_pushvalue(L, -2);
                lua_pushvalue(L, -2);
                lua_rawset(L, iClasses);
                if (lua_getmetatable(L, -2))
                {
                    lua_pushvalue(L, -1);
                    lua_rawget(L, rt.iChildren);
                    const lua_Integer iCount = lua_tointeger(L, -1);
                    lua_pop(L, 1);
                    lua_pushinteger(L, iCount + 1);
                    lua_rawset(L, rt.iChildren);
                }
            }
        }
        lua_pop(L, 1);
    }

    lua_pushnil(L);
    while (lua_next(L, iClasses))
    {
        size_t nName = 0;
        const char* pcName = lua_tolstring(L, -1, &nName);
        const bool bPlain = std::strncmp(pcName, CONST_PREFIX, CONST_PREFIX_LENGTH) != 0;
        const std::string sPlain(pcName, nName);
        lua_pop(L, 1);
        if (!bPlain)
            continue;
        PushClassPair(L, sPlain);
        const int iPlain = lua_gettop(L) - 1;
        const int iConst = lua_gettop(L);
        const bool bHas = HasTableLookup(L, rt, iPlain);
        const bool bQualifies = Qualifies(L, rt, iPlain, iConst);
        if (bQualifies && !bHas)
        {
            GiveTableLookup(L, rt, iPlain);
            GiveTableLookup(L, rt, iConst);
        }
        else if (!bQualifies && bHas)
        {
            GiveBackLookup(L, iPlain);
        }
        lua_pop(L, 2);
    }
    lua_settop(L, iTop);
}

bool HasMethodIndex(lua_State* L, const char* pcClass)
{
    using namespace MethodIndexParts;
    if (!pcClass)
        return false;
    std::string sPlain = pcClass;
    if (sPlain.compare(0, CONST_PREFIX_LENGTH, CONST_PREFIX) == 0)
        sPlain.erase(0, CONST_PREFIX_LENGTH);
    lua_getfield(L, LUA_REGISTRYINDEX, sPlain.c_str());
    PushBookPart(L, BOOK_INDEX);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    const bool bHas = !lua_isnil(L, -1);
    lua_pop(L, 3);
    return bHas;
}
} // namespace Nx
