/*
 * Helpers the maths script package binds onto vector and colour types: building values from single
 * numbers, component-wise arithmetic, a Vector3f to normalised Vector2f conversion, and
 * packed-word and range-checked channel access for colours.
 */
#include "script/MathsBindings.h"

extern "C"
{
#include <lauxlib.h>
}

#include <cstring>

namespace Nx
{
Vector3f ScriptMake(ScriptTag<Vector3f>, float fValue)
{
    return Vector3f(fValue, fValue, fValue);
}

Color3f ScriptMake(ScriptTag<Color3f>, float& rfValue)
{
    return Color3f(rfValue, 0, 0);
}

Color4ub ScriptMake(ScriptTag<Color4ub>, unsigned int uWord)
{
    // Each uint8_t cast keeps only the low byte of its shift, so 0x11223344 gives r 0x44, g 0x33,
    // b 0x22, a 0x11.
    return Color4ub(uint8_t(uWord), uint8_t(uWord >> 8), uint8_t(uWord >> 16), uint8_t(uWord >> 24));
}

Vector3f ScriptAdd(const Vector3f& v, float fValue)
{
    return v.AddScalar(fValue);
}

Vector3f ScriptAdd(const Vector3f& v, const Vector2f& other)
{
    return v.AddVector2f(other);
}

Vector3f ScriptSub(const Vector3f& v, float fValue)
{
    return v.SubtractScalar(fValue);
}

Vector3f ScriptSub(const Vector3f& v, const Vector2f& other)
{
    return Vector3f(v.x - other.x, v.y - other.y, v.z);
}

Vector3f ScriptNegate(const Vector3f& v)
{
    return v.Negated();
}

Vector3f ScriptMul(const Vector3f& v, const Vector3f& other)
{
    return Vector3f(v.x * other.x, v.y * other.y, v.z * other.z);
}

Vector3f ScriptDiv(const Vector3f& v, const Vector3f& other)
{
    return Vector3f(v.x / other.x, v.y / other.y, v.z / other.z);
}

bool ScriptEqual(const Color4ub& c, unsigned int uWord)
{
    return c.ToWord() == uWord;
}

Vector2f Vector3fToVector2f(const Vector3f& v)
{
    Vector2f result(v.x, v.y);
    // The result is a direction, not the raw pair: (3, 4, z) becomes (0.6, 0.8).
    result.Normalize();
    return result;
}

namespace
{
uint8_t* Channel(lua_State* L, const Color4ub& c, int iIndex)
{
    // luaL_error longjmps out and never returns, so the array below is indexed only with 0 to 3.
    if (iIndex < 0 || iIndex > 3)
        luaL_error(L, "Color4ub index %d is outside 0 to 3", iIndex);
    const uint8_t* apChannels[4] = {&c.r, &c.g, &c.b, &c.a};
    // The const_cast lets one lookup serve both overloads; only the non-const ScriptIndex hands
    // out a writable reference, and its colour is non-const.
    return const_cast<uint8_t*>(apChannels[iIndex]);
}
} // namespace

uint8_t& ScriptIndex(lua_State* L, Color4ub& c, int iIndex)
{
    return *Channel(L, c, iIndex);
}

uint8_t ScriptIndex(lua_State* L, const Color4ub& c, int iIndex)
{
    return *Channel(L, c, iIndex);
}

float Vector2f_Dot(const Vector2f* self)
{
    // The vector's dot product with itself, its squared length.
    return self->Dot(*self);
}

void Vector2i_Get(const Vector2i* self, short& rX, short& rY)
{
    rX = self->x;
    rY = self->y;
}

float Vector3f_Dot(const Vector3f* self)
{
    return self->Dot(*self);
}

void Vector3f_Set2(Vector3f* self, float fX, float fY)
{
    self->x = fX;
    self->y = fY;
}

void Vector3f_Add(Vector3f* self, float fX, float fY, float fZ)
{
    self->x += fX;
    self->y += fY;
    self->z += fZ;
}

unsigned int Color4ub_GetRGB(const Color4ub* self)
{
    // Alpha is dropped: r 1, g 2, b 3 gives 1 + 512 + 196608 = 197121.
    return self->r + self->g * 256u + self->b * 65536u;
}

void Color4ub_SetByHexString(Color4ub* self, const char* pcText, unsigned int uLength)
{
    if (!pcText)
        return;
    const size_t uTextLength = std::strlen(pcText);
    self->SetByHexString(pcText, uLength < uTextLength ? uLength : static_cast<unsigned int>(uTextLength));
}
} // namespace Nx
