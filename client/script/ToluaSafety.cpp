#include "script/ToluaSafety.h"

#include "script/BindingSupport.h"
#include "script/ScriptPointers.h"

#include <tolua++.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace Nx
{
namespace
{
int CheckedCast(lua_State* L)
{
    const char* pcClass = luaL_checkstring(L, 2);
    void* p = nullptr;
    switch (lua_type(L, 1))
    {
    case LUA_TNIL:
        lua_pushnil(L);
        return 1;
    case LUA_TLIGHTUSERDATA:
        p = lua_touserdata(L, 1);
        break;
    case LUA_TUSERDATA:
        p = tolua_tousertype(L, 1, nullptr);
        break;
    default:
        return luaL_argerror(L, 1, "an object or a light userdata expected");
    }
    // A const class names the same objects.
    std::string sClass = pcClass;
    if (sClass.compare(0, 6, "const ") == 0)
        sClass.erase(0, 6);
    // A widget is entered once, as an area; its kind decides the classes it takes.
    const char* pcKind = WidgetKindOf(sClass.c_str());
    const bool bLive = pcKind ? IsLiveWidget(p, pcKind) : ScriptPointers::IsLive(p, sClass.c_str());
    if (!p || !bLive)
        return luaL_error(L, "tolua.cast refused a pointer that is not a live '%s'", pcClass);
    tolua_pushusertype(L, p, pcClass);
    return 1;
}
} // namespace

namespace
{
// Whether the object of that plain class (nName bytes of a text that ends
// there) may serve as self: live under the class when it is one the client
// enters in the live-object list, a live widget of its kind when it is a
// widget class, and otherwise taken as it is.
bool ClassObjectLive(const void* pSelf, const char* pcName, size_t nName)
{
    // Lengths first: most classes differ from every checked one there.
    struct Checked
    {
        const char* pcName;
        size_t nName;
    };
    static const Checked s_aChecked[] = {
        {SCRIPT_CLASS_GAME_OBJECT, std::strlen(SCRIPT_CLASS_GAME_OBJECT)},
        {SCRIPT_CLASS_DEBUG_CAMERA, std::strlen(SCRIPT_CLASS_DEBUG_CAMERA)},
        {SCRIPT_CLASS_SFX, std::strlen(SCRIPT_CLASS_SFX)},
        {SCRIPT_CLASS_PARTICLE, std::strlen(SCRIPT_CLASS_PARTICLE)},
        {SCRIPT_CLASS_GRAPHICS, std::strlen(SCRIPT_CLASS_GRAPHICS)},
        {SCRIPT_CLASS_PLAYER, std::strlen(SCRIPT_CLASS_PLAYER)},
        {SCRIPT_CLASS_CT_PLAYER, std::strlen(SCRIPT_CLASS_CT_PLAYER)},
        {SCRIPT_CLASS_CT_MAIN_PLAYER, std::strlen(SCRIPT_CLASS_CT_MAIN_PLAYER)},
        {SCRIPT_CLASS_MATCH_INSTANCE, std::strlen(SCRIPT_CLASS_MATCH_INSTANCE)},
        {SCRIPT_CLASS_APP_SCORE_ITEM, std::strlen(SCRIPT_CLASS_APP_SCORE_ITEM)},
        {SCRIPT_CLASS_RANK_INFO, std::strlen(SCRIPT_CLASS_RANK_INFO)},
        {SCRIPT_CLASS_APP_LEVEL_ENTRY, std::strlen(SCRIPT_CLASS_APP_LEVEL_ENTRY)},
        {SCRIPT_CLASS_EXP_ENTRY, std::strlen(SCRIPT_CLASS_EXP_ENTRY)}};
    for (const Checked& checked : s_aChecked)
        if (checked.nName == nName && std::memcmp(pcName, checked.pcName, nName) == 0)
            return ScriptPointers::IsLive(pSelf, checked.pcName);
    // A widget must be live and still of its script class's kind: the
    // block of a freed one may hold another widget by now.
    if (nName > 2 && pcName[0] == 'U' && pcName[1] == 'I')
        if (const char* pcKind = WidgetKindOf(pcName))
            return IsLiveWidget(pSelf, pcKind);
    return true;
}
} // namespace

bool ScriptSelfLive(lua_State* L, const void* pSelf, const char* pcClass)
{
    if (!pSelf)
        return false;
    if (pcClass)
    {
        // A script calls one object's functions many times in a row; its last
        // answer holds until an entry leaves the live-object list. The class
        // text is the calling handler's own, so its address names the class.
        struct Answer
        {
            const void* pSelf;
            const char* pcClass;
            uint64_t uGeneration;
        };
        thread_local Answer s_last = {nullptr, nullptr, 0};
        const uint64_t uGeneration = ScriptPointers::Generation();
        if (s_last.pSelf == pSelf && s_last.pcClass == pcClass && s_last.uGeneration == uGeneration)
            return true;
        const bool bLive = ClassObjectLive(pSelf, pcClass, std::strlen(pcClass));
        if (bLive)
            s_last = {pSelf, pcClass, uGeneration};
        return bLive;
    }
    if (!lua_getmetatable(L, 1))
        return true;
    // tolua keeps each class's name under its metatable in the registry.
    lua_rawget(L, LUA_REGISTRYINDEX);
    size_t nName = 0;
    const char* pcName = lua_tolstring(L, -1, &nName);
    bool bLive = true;
    if (pcName)
    {
        if (nName > 6 && std::memcmp(pcName, "const ", 6) == 0)
        {
            pcName += 6;
            nName -= 6;
        }
        bLive = ClassObjectLive(pSelf, pcName, nName);
    }
    lua_pop(L, 1);
    return bLive;
}

namespace
{
// Whether the nName bytes at pcName are the whole text pcText. Inline: the
// check runs on every bound call, with names of a few bytes.
inline bool IsClassName(const char* pcName, size_t nName, const char* pcText)
{
    for (size_t i = 0; i < nName; ++i)
        if (pcText[i] == '\0' || pcName[i] != pcText[i])
            return false;
    return pcText[nName] == '\0';
}

inline bool HasConstPrefix(const char* pcType)
{
    return pcType[0] == 'c' && pcType[1] == 'o' && pcType[2] == 'n' && pcType[3] == 's' && pcType[4] == 't' &&
           pcType[5] == ' ';
}

// The classes' metatables that answered a quick check lately, so that the
// next check of the same class compares the value's metatable alone: a class
// metatable lives as long as its state, and whenever a state that gave an
// answer closes, every answer is forgotten (the epoch grows, from the
// collector of a marker the state's registry keeps), before any of its
// tables' memory can serve again.
std::atomic<uint64_t> s_uClassEpoch{1};
char s_cClosingMarkKey;

int ForgetClassAnswers(lua_State*)
{
    s_uClassEpoch.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

// Gives the state the marker whose collector runs when it closes.
void MarkStateClosing(lua_State* L)
{
    lua_pushlightuserdata(L, &s_cClosingMarkKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool bMarked = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (bMarked)
        return;
    lua_pushlightuserdata(L, &s_cClosingMarkKey);
    lua_newuserdata(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, ForgetClassAnswers);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

struct ClassAnswer
{
    const char* pcType;
    const void* pMetatable;
    uint64_t uEpoch;
};
const size_t CLASS_ANSWERS = 16;
thread_local ClassAnswer s_aClassAnswers[CLASS_ANSWERS];

ClassAnswer& ClassAnswerFor(const char* pcType)
{
    return s_aClassAnswers[(reinterpret_cast<uintptr_t>(pcType) >> 3) % CLASS_ANSWERS];
}
} // namespace

int ScriptIsUserType(lua_State* L, int iIndex, const char* pcType, int iDefault, tolua_Error* pErr)
{
    const bool bConst = HasConstPrefix(pcType);
    const char* pcPlain = bConst ? pcType + 6 : pcType;
    if (lua_type(L, iIndex) == LUA_TUSERDATA && lua_getmetatable(L, iIndex))
    {
        const void* pMetatable = lua_topointer(L, -1);
        ClassAnswer& answer = ClassAnswerFor(pcType);
        const uint64_t uEpoch = s_uClassEpoch.load(std::memory_order_acquire);
        bool bSame = answer.pcType == pcType && answer.pMetatable == pMetatable && answer.uEpoch == uEpoch;
        if (!bSame)
        {
            lua_rawget(L, LUA_REGISTRYINDEX);
            size_t nName = 0;
            const char* pcName = lua_tolstring(L, -1, &nName);
            bSame = pcName &&
                    (IsClassName(pcName, nName, pcPlain) || (bConst && IsClassName(pcName, nName, pcType)));
            if (bSame)
            {
                MarkStateClosing(L);
                answer = {pcType, pMetatable, uEpoch};
            }
        }
        lua_pop(L, 1);
        if (bSame)
        {
            if (pErr)
                pErr->type = pcPlain;
            return 1;
        }
    }
    if (pErr)
        pErr->type = nullptr;
    return tolua_isusertype(L, iIndex, pcType, iDefault, pErr);
}

void* ScriptSelf(lua_State* L, const char* pcQuickClass)
{
    if (!pcQuickClass)
        return tolua_tousertype(L, 1, nullptr);
    void* pBox = lua_touserdata(L, 1);
    return pBox ? *static_cast<void**>(pBox) : nullptr;
}

void ScriptSetCollector(lua_State* L, const char* pcType, int (*pfnCollect)(lua_State*))
{
    luaL_getmetatable(L, pcType);
    if (lua_istable(L, -1))
    {
        lua_pushliteral(L, ".collector");
        lua_rawget(L, -2);
        const bool bHas = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (!bHas)
        {
            lua_pushliteral(L, ".collector");
            lua_pushcfunction(L, pfnCollect);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

void RestrictToluaTable(lua_State* L)
{
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        lua_setfield(L, -2, "takeownership");
        lua_pushcfunction(L, CheckedCast);
        lua_setfield(L, -2, "cast");
    }
    lua_pop(L, 1);
}
} // namespace Nx
