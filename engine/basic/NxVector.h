// The engine's value types for positions, directions, sizes, colours and
// rotations. Plain structures copied by value; angles are radians; an object's
// forward axis is +Y and its up axis +Z; quaternions combine with the Hamilton
// product, and in a·b the rotation b applies first.
#pragma once

#include "basic/NxArrayTraits.h"
#include "basic/NxMath.h"

#include <cstdint>

namespace Nx
{
struct Vector2i;
struct Vector3f;
struct Color4ub;
struct Quaternion;
struct Matrix44;

struct Vector2f
{
    float x, y;

    Vector2f() : x(0), y(0) {}
    explicit Vector2f(float s) : x(s), y(s) {}
    Vector2f(float fx, float fy) : x(fx), y(fy) {}
    explicit Vector2f(const Vector2i& v);

    void Set(float fx, float fy)
    {
        x = fx;
        y = fy;
    }
    // Component-wise division (no guard for a zero component).
    Vector2f operator/(const Vector2i& v) const;
    Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2f& operator*=(float k)
    {
        x *= k;
        y *= k;
        return *this;
    }
    float MagnitudeSquared() const { return x * x + y * y; }
    float Magnitude() const { return Sqrt(MagnitudeSquared()); }
    float Dot(const Vector2f& v) const { return x * v.x + y * v.y; }
    // A vector of length at most 1e-6 becomes (0, 1).
    void Normalize();
};

// Pixel positions and sizes: two signed 16-bit values forming one 32-bit word.
struct Vector2i
{
    int16_t x, y;

    Vector2i() : x(0), y(0) {}
    Vector2i(int16_t ix, int16_t iy) : x(ix), y(iy) {}
    void Set(int16_t ix, int16_t iy)
    {
        x = ix;
        y = iy;
    }
    bool operator==(const Vector2i& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2i& v) const { return !(*this == v); }
};

struct Vector3f
{
    float x, y, z;

    Vector3f() : x(0), y(0), z(0) {}
    Vector3f(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}
    // The rotated +Y axis of the quaternion.
    explicit Vector3f(const Quaternion& q);
    // A normal packed in a colour: r, g, b read as signed units, then normalised.
    explicit Vector3f(const Color4ub& c);

    void Set(float fx, float fy, float fz)
    {
        x = fx;
        y = fy;
        z = fz;
    }
    void SetAll(float s) { x = y = z = s; }

    Vector3f operator+(const Vector3f& v) const { return Vector3f(x + v.x, y + v.y, z + v.z); }
    Vector3f operator-(const Vector3f& v) const { return Vector3f(x - v.x, y - v.y, z - v.z); }
    Vector3f operator*(float k) const { return Vector3f(x * k, y * k, z * k); }
    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3f& operator*=(float k)
    {
        x *= k;
        y *= k;
        z *= k;
        return *this;
    }
    // Multiplication by the single-precision reciprocal (no guard for 0).
    Vector3f& operator/=(float k) { return *this *= 1.0f / k; }
    Vector3f operator/(float k) const { return *this * (1.0f / k); }

    Vector3f AddScalar(float s) const { return Vector3f(x + s, y + s, z + s); }
    Vector3f SubtractScalar(float s) const { return Vector3f(x - s, y - s, z - s); }
    Vector3f AddVector2f(const Vector2f& v) const { return Vector3f(x + v.x, y + v.y, z); }
    Vector3f Negated() const { return Vector3f(-x, -y, -z); }
    void Flip()
    {
        x = -x;
        y = -y;
        z = -z;
    }

    float MagnitudeSquared() const { return x * x + y * y + z * z; }
    float Magnitude() const { return Sqrt(MagnitudeSquared()); }
    float Dot(const Vector3f& v) const { return x * v.x + y * v.y + z * v.z; }
    float GetDistanceTo(const Vector3f& p) const { return (p - *this).Magnitude(); }
    float GetDistanceTo(float px, float py, float pz) const { return GetDistanceTo(Vector3f(px, py, pz)); }

    // this = this x v.
    void Cross(const Vector3f& v) { Cross(*this, v, *this); }
    // out = a x b (out may be a or b).
    static void Cross(const Vector3f& a, const Vector3f& b, Vector3f& out)
    {
        out = Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    // A vector of length at most 1e-6 becomes (0, 0, 1).
    void Normalize();
    static void Normalize(const Vector3f& v, Vector3f& out)
    {
        out = v;
        out.Normalize();
    }
    // this = a (1 - t) + b t.
    void Interpolation(const Vector3f& a, const Vector3f& b, float t) { Interpolation(a, b, t, *this); }
    static void Interpolation(const Vector3f& a, const Vector3f& b, float t, Vector3f& out)
    {
        out = a * (1.0f - t) + b * t;
    }
    // Rotation about a unit axis; nothing for |angle| < 1e-6.
    void Rotate(const Vector3f& axis, float fAngle);

    // The vector rotated by a unit quaternion.
    Vector3f operator*(const Quaternion& q) const;
    Vector3f& operator*=(const Quaternion& q) { return *this = *this * q; }

    // True when any component has an absolute value of at least 1e-6.
    explicit operator bool() const { return !(FloatIsZero(x) && FloatIsZero(y) && FloatIsZero(z)); }
    bool IsZero() const { return FloatAbs(x) + FloatAbs(y) + FloatAbs(z) < NX_EPSILON; }
    // Every component within 1e-6.
    bool operator==(const Vector3f& v) const
    {
        return FloatsNearlyEqual(x, v.x) && FloatsNearlyEqual(y, v.y) && FloatsNearlyEqual(z, v.z);
    }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }
    // Every component strictly less (greater): these are not orderings.
    bool operator<(const Vector3f& v) const { return x < v.x && y < v.y && z < v.z; }
    bool operator>(const Vector3f& v) const { return x > v.x && y > v.y && z > v.z; }
};

struct Color3f
{
    float r, g, b;

    Color3f() : r(0), g(0), b(0) {}
    Color3f(float fr, float fg, float fb) : r(fr), g(fg), b(fb) {}
    void Set(float fr, float fg, float fb)
    {
        r = fr;
        g = fg;
        b = fb;
    }
    // Each channel clamped to [0, 1].
    void LimitToLDR();
    // Divided by the largest channel; all 1 when that is near zero.
    void Normalize();
};

struct Color4f
{
    float r, g, b, a;

    Color4f() : r(0), g(0), b(0), a(0) {}
    Color4f(float fr, float fg, float fb, float fa) : r(fr), g(fg), b(fb), a(fa) {}
    void Set(const Color4f& c) { *this = c; }
    void Set(float fr, float fg, float fb, float fa) { *this = Color4f(fr, fg, fb, fa); }
    void Zero() { r = g = b = a = 0; }
    // r, g, b from the three low bytes of a packed colour; alpha unchanged.
    void SetRGBA(uint32_t uPacked);
};

// A packed colour; as a little-endian 32-bit word r is the lowest byte.
struct Color4ub
{
    uint8_t r, g, b, a;

    Color4ub() : r(0), g(0), b(0), a(0) {}
    Color4ub(uint8_t ur, uint8_t ug, uint8_t ub, uint8_t ua) : r(ur), g(ug), b(ub), a(ua) {}
    explicit Color4ub(const Color4f& c);
    Color4ub(const struct Color3f& c, float fAlpha);
    Color4ub(const Color4f& c, float fAlphaFactor);
    // A normal packed as (c + 1) x 127.5 + 0.5 per component, alpha 255.
    explicit Color4ub(const Vector3f& n);

    void Set(uint8_t ur, uint8_t ug, uint8_t ub, uint8_t ua) { *this = Color4ub(ur, ug, ub, ua); }
    float GetAlpha() const { return ByteToUnit(a); }
    void SetAlpha(float f) { a = UnitToByte(f); }
    uint32_t ToWord() const
    {
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }
    // r, g, b times k, each truncated toward zero and kept to its low 8 bits; alpha 255.
    Color4ub operator*(float k) const;
    // Channel by channel, each product kept to its low 8 bits.
    Color4ub operator*(const Color4ub& c) const;
    void SetToAverage(const Color4ub& c1, const Color4ub& c2);
    // Up to eight hex digits "RRGGBBAA"; channels beyond the length stay.
    void SetByHexString(const char* pcText, uint32_t uLength);
    void SetByHexString(const char16_t* pcText, uint32_t uLength);
    // A value of [0, 1) in four base-256 digits; 1.0 and more give four 255s.
    void PackFloat(float f);
    float UnpackFloat() const;

    bool operator==(const Color4ub& c) const { return ToWord() == c.ToWord(); }
    bool operator!=(const Color4ub& c) const { return !(*this == c); }
};

// A colour kept packed and as floats (the graphics controller's current colour).
struct ColorPair
{
    Color4ub packed;
    float r, g, b, a;

    ColorPair() : r(0), g(0), b(0), a(0) {}
    explicit ColorPair(const Color4f& c) : packed(c), r(c.r), g(c.g), b(c.b), a(c.a) {}
};

struct Quaternion
{
    float x, y, z, w;

    Quaternion() : x(0), y(0), z(0), w(1) {}
    Quaternion(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    Quaternion(const Vector3f& axis, float fAngle) { SetFromAxisAngle(axis, fAngle); }
    // The rotation that turns +Y onto the direction.
    explicit Quaternion(const Vector3f& direction) { SetFromDirection(direction); }

    // The axis is taken as it is, not normalised.
    void SetFromAxisAngle(const Vector3f& axis, float fAngle);
    void SetFromDirection(const Vector3f& direction);
    // About X first, then Z, then Y.
    void SetFromEuler(const Vector3f& e);
    void SetFromEuler(float fx, float fy, float fz) { SetFromEuler(Vector3f(fx, fy, fz)); }
    // (about X, about Y, about Z).
    Vector3f ToEuler() const;
    // The identity gives the angle 0 about +Z.
    void ToAxisAngle(Vector3f& axis, float& fAngle) const;
    void SetFromMatrix(const Matrix44& m);

    Quaternion operator*(const Quaternion& q) const;
    Quaternion& operator*=(const Quaternion& q) { return *this = *this * q; }
    // Near zero length gives the identity.
    void Normalize();
    // Clamped to [-1, 1].
    float Dot(const Quaternion& q) const
    {
        return ClampFloat(x * q.x + y * q.y + z * q.z + w * q.w, -1.0f, 1.0f);
    }
    void Negate()
    {
        x = -x;
        y = -y;
        z = -z;
        w = -w;
    }
    Vector3f GetXAxis() const;
    Vector3f YAxis() const;
    Vector3f ZAxis() const;
    bool IsIdentity() const { return x == 0 && y == 0 && z == 0 && w == 1; }
    // Along the shorter arc; not normalised.
    static void Slerp(const Quaternion& a, const Quaternion& b, float t, Quaternion& out);
    // Along the arc from a to b as they stand (no hemisphere flip); linear
    // when the two are within 1e-6 of parallel.
    static Quaternion SlerpNoFlip(const Quaternion& a, const Quaternion& b, float t);
    // Spherical quadrangle interpolation between q1 and q2 with their
    // intermediate controls c1 and c2.
    static Quaternion Squad(const Quaternion& q1, const Quaternion& q2, const Quaternion& c1,
                            const Quaternion& c2, float u);
    // The squad intermediate of cur between its neighbours.
    static Quaternion SquadControlPoint(const Quaternion& prev, const Quaternion& cur,
                                        const Quaternion& next);
    // The logarithm of a unit quaternion: (axis x angle, 0); 0 near the identity.
    static Quaternion Log(const Quaternion& q);
    // The inverse of Log for a (x, y, z, 0) quaternion.
    static Quaternion Exp(const Quaternion& v);
    // Component by component.
    Quaternion Scaled(float k) const { return Quaternion(x * k, y * k, z * k, w * k); }
    Quaternion Plus(const Quaternion& q) const { return Quaternion(x + q.x, y + q.y, z + q.z, w + q.w); }
    Quaternion Minus(const Quaternion& q) const { return Quaternion(x - q.x, y - q.y, z - q.z, w - q.w); }
    Quaternion Conjugate() const { return Quaternion(-x, -y, -z, w); }
};

// All of these are trivially copyable: engine arrays hold them as they are.
static_assert(IsBitwiseMovable<Vector3f>::value && IsBitwiseMovable<Quaternion>::value &&
                  IsBitwiseMovable<Color4ub>::value && IsBitwiseMovable<Vector2i>::value,
              "value types move bitwise");
} // namespace Nx
