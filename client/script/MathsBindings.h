// What the maths script package gives the engine's value types beyond their
// own members: constructions, operators and members scripts have that the
// engine types do not, and the checked channel index of a packed colour.
// Generated handlers reach them through script/BindingSupport.h.
#pragma once

#include "script/BindingSupport.h"

#include "basic/NxMatrix.h"
#include "basic/NxRandom.h"
#include "basic/NxVector.h"

#include <cstdint>
#include <type_traits>

struct lua_State;

namespace Nx
{
// (v, v, v).
Vector3f ScriptMake(ScriptTag<Vector3f>, float fValue);
// Red from the number, green and blue 0; the number is handed back as well.
Color3f ScriptMake(ScriptTag<Color3f>, float& rfValue);
// The four bytes of a 32-bit word, r the lowest.
Color4ub ScriptMake(ScriptTag<Color4ub>, unsigned int uWord);

Vector3f ScriptAdd(const Vector3f& v, float fValue);
Vector3f ScriptAdd(const Vector3f& v, const Vector2f& other);
Vector3f ScriptSub(const Vector3f& v, float fValue);
Vector3f ScriptSub(const Vector3f& v, const Vector2f& other);
Vector3f ScriptNegate(const Vector3f& v);
Vector3f ScriptMul(const Vector3f& v, const Vector3f& other);
Vector3f ScriptDiv(const Vector3f& v, const Vector3f& other);
// The colour as a 32-bit word against the number (modulo 2^32).
bool ScriptEqual(const Color4ub& c, unsigned int uWord);

// (x, y), normalised as a Vector2f is.
Vector2f Vector3fToVector2f(const Vector3f& v);
template <typename T> std::enable_if_t<std::is_same_v<T, Vector2f>, Vector2f> ScriptConvert(const Vector3f& v)
{
    return Vector3fToVector2f(v);
}

// Channel 0 r to 3 a; any other index raises a script error.
uint8_t& ScriptIndex(lua_State* L, Color4ub& c, int iIndex);
uint8_t ScriptIndex(lua_State* L, const Color4ub& c, int iIndex);

// Members bound from outside their classes.
float Vector2f_Dot(const Vector2f* self);
// The two numbers only need to be there; x and y come back in them.
void Vector2i_Get(const Vector2i* self, short& rX, short& rY);
float Vector3f_Dot(const Vector3f* self);
// x and y; z stays.
void Vector3f_Set2(Vector3f* self, float fX, float fY);
void Vector3f_Add(Vector3f* self, float fX, float fY, float fZ);
// r + g * 256 + b * 65536.
unsigned int Color4ub_GetRGB(const Color4ub* self);
// The length is held to the text's own, so a long length reads nothing past it.
void Color4ub_SetByHexString(Color4ub* self, const char* pcText, unsigned int uLength);
} // namespace Nx

// The maths package's open functions.
int tolua_MathsPackage_open(lua_State* L);
int luaopen_MathsPackage(lua_State* L);
