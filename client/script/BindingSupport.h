// What every generated script package shares: the one conversion of a script
// number to a native parameter or field, and the ways its handlers build,
// combine, convert and index native objects.
//
// Scripts pass doubles of any value; a plain cast to a narrower integer is
// undefined outside its range, so integers are truncated toward zero and keep
// their low bits (70000 in 16 bits is 4464), and NaN and the infinities give 0.
//
// A handler builds an object with ScriptNew, which uses the class's own
// constructor when it has one and otherwise ScriptMake(ScriptTag<T>(), ...),
// which a package declares in namespace Nx beside its types. Operators go
// through ScriptAdd, ScriptSub... and conversions through ScriptConvert: the
// native operator by default, or an overload the package declares (an
// operator scripts have that the engine type has not). Indexing goes through
// ScriptIndex, which a package overloads to check the index.
//
// Every self check of a generated handler asks ScriptSelfLive.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

struct lua_State;
struct tolua_Error;

namespace Nx
{
// The number truncated toward zero, modulo 2^64.
inline uint64_t LuaNumberLowBits(double d)
{
    if (!std::isfinite(d))
        return 0;
    const double dWhole = std::trunc(d);
    // Inside the signed 64-bit range the cast is exact.
    if (dWhole >= -9223372036854775808.0 && dWhole < 9223372036854775808.0)
        return static_cast<uint64_t>(static_cast<int64_t>(dWhole));
    // Larger magnitudes are whole multiples of a power of two; fmod is exact.
    const double dRest = std::fmod(dWhole, 18446744073709551616.0);
    if (dRest < 0)
        return 0 - static_cast<uint64_t>(-dRest);
    return static_cast<uint64_t>(dRest);
}

template <typename T> std::remove_cv_t<T> LuaToNative(double d)
{
    using Plain = std::remove_cv_t<T>;
    if constexpr (std::is_floating_point_v<Plain>)
    {
        return static_cast<Plain>(d);
    }
    else if constexpr (std::is_enum_v<Plain>)
    {
        return static_cast<Plain>(LuaToNative<std::underlying_type_t<Plain>>(d));
    }
    else if constexpr (std::is_same_v<Plain, bool>)
    {
        return d != 0;
    }
    else
    {
        static_assert(std::is_integral_v<Plain>, "a script number converts to a number type");
        // Unsigned to narrower keeps the low bits; the signed result of the
        // same bits is defined (two's complement) from C++20 and by GCC and
        // clang before it.
        using Bits = std::make_unsigned_t<Plain>;
        return static_cast<Plain>(static_cast<Bits>(LuaNumberLowBits(d)));
    }
}

// Whether the object at stack index 1 may serve as self: not null, and when
// its script class is one whose objects the client enters in ScriptPointers
// while they live (game objects, the debug camera, effects, particles, the
// graphics object, players, matches with their score items and rank records),
// live under that class. A script may keep such an object past its end; its
// functions then raise instead of touching freed memory.
// pcClass, when given, is the plain script class of the object at index 1,
// found by ScriptIsUserType, so that it is not looked up again: a static
// text, whose address stands for the class (the last answer for an object
// and that address is kept until an entry leaves ScriptPointers).
bool ScriptSelfLive(lua_State* L, const void* pSelf, const char* pcClass = nullptr);

// tolua_isusertype's answer, found from one registry lookup when the value is
// a userdata of exactly that class or, for a const class, its plain form.
// On that quick answer pErr->type holds the value's plain class (a static
// text: the plain part of pcType); otherwise null, or tolua's error.
// pcType is a static text (the calling handler's): the metatables that gave
// quick answers are kept by its address, until a state that gave one closes.
int ScriptIsUserType(lua_State* L, int iIndex, const char* pcType, int iDefault, tolua_Error* pErr);

// The object at stack index 1 (tolua_tousertype's answer), taken straight
// from the userdata when pcQuickClass is set: ScriptIsUserType's quick answer
// left it, so the value is a userdata of that class.
void* ScriptSelf(lua_State* L, const char* pcQuickClass);

// Gives the type's metatable the collector when it has none: a box of a
// type without a class, which a function returns by value.
void ScriptSetCollector(lua_State* L, const char* pcType, int (*pfnCollect)(lua_State*));

template <typename T> struct ScriptTag
{
};

// The object a script's "new" makes: the generated binding hands it to Lua
// at once, whose collector (or the script's "delete") deletes it, so no C++
// owner ever holds it.
template <typename T, typename... Args> T* ScriptNew(Args&&... args)
{
    if constexpr (std::is_constructible_v<T, Args&&...>)
        return new T(std::forward<Args>(args)...);
    else
        return new T(ScriptMake(ScriptTag<T>(), std::forward<Args>(args)...));
}

template <typename A, typename B> auto ScriptAdd(const A& a, const B& b) -> decltype(a + b)
{
    return a + b;
}
template <typename A, typename B> auto ScriptSub(const A& a, const B& b) -> decltype(a - b)
{
    return a - b;
}
template <typename A, typename B> auto ScriptMul(const A& a, const B& b) -> decltype(a * b)
{
    return a * b;
}
template <typename A, typename B> auto ScriptDiv(const A& a, const B& b) -> decltype(a / b)
{
    return a / b;
}
template <typename A, typename B> auto ScriptEqual(const A& a, const B& b) -> decltype(a == b)
{
    return a == b;
}
template <typename A, typename B> auto ScriptLess(const A& a, const B& b) -> decltype(a < b)
{
    return a < b;
}
template <typename A, typename B> auto ScriptLessEqual(const A& a, const B& b) -> decltype(a <= b)
{
    return a <= b;
}
template <typename A> auto ScriptNegate(const A& a) -> decltype(-a)
{
    return -a;
}
template <typename T, typename A> auto ScriptConvert(const A& a) -> decltype(static_cast<T>(a))
{
    return static_cast<T>(a);
}
template <typename A, typename I> auto ScriptIndex(lua_State*, A& a, I i) -> decltype(a[i])
{
    return a[i];
}
} // namespace Nx
