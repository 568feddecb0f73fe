// The vector classes TMhVector2, TMhVector3 and TMhVector4: plain records of 2, 3
// or 4 floats (no other fields, no virtual operations, so a vector and a float
// array of its size are interchangeable) with value semantics and operators that
// forward to the free functions. Vectors are row vectors: v' = v M.
#pragma once

#include "Maths/TMhAngle.h"
#include "Maths/TMhScalar.h"
#include "Maths/TMhVectorOps.h"

#include <cstring>
#include <type_traits>

class TMhMatrix33;
class TMhMatrix43;
class TMhMatrix44;

// Members common to the vectors and the quaternion: element access, copying and
// the component-wise operators. V is the derived record, N its number of floats.
template <class V, int N> class TMhComponents
{
public:
    float* Data() { return reinterpret_cast<float*>(Self()); }
    const float* Data() const { return reinterpret_cast<const float*>(Self()); }
    float& operator[](int i) { return Data()[i]; }
    const float& operator[](int i) const { return Data()[i]; }

    void Set(const float* pf) { std::memcpy(Data(), pf, N * sizeof(float)); }
    void CopyTo(float* pf) const { std::memcpy(pf, Data(), N * sizeof(float)); }
    V& Zero()
    {
        for (int i = 0; i < N; ++i)
            Data()[i] = 0.0f;
        return *Self();
    }
    // Every component within 1e-5 of 0 (tested in order, first miss stops).
    bool IsZero() const
    {
        for (int i = 0; i < N; ++i)
            if (TMhAbsF(Data()[i]) > TMH_EPSILON)
                return false;
        return true;
    }

    float Length() const { return TMhLength(Self()); }
    float LengthSquared() const { return TMhLengthSquared(Self()); }
    float Dot(const V& o) const { return TMhDot(Self(), &o); }
    float Dot(const float* pf) const { return Dot(FromArray(pf)); }

    V operator+(const V& o) const
    {
        V r;
        TMhAdd(&r, Self(), &o);
        return r;
    }
    V operator+(const float* pf) const { return *this + FromArray(pf); }
    V operator-(const V& o) const
    {
        V r;
        TMhSub(&r, Self(), &o);
        return r;
    }
    V operator-(const float* pf) const { return *this - FromArray(pf); }
    V& operator+=(const V& o)
    {
        TMhAdd(Self(), Self(), &o);
        return *Self();
    }
    V& operator+=(const float* pf) { return *this += FromArray(pf); }
    V& operator-=(const V& o)
    {
        TMhSub(Self(), Self(), &o);
        return *Self();
    }
    V& operator-=(const float* pf) { return *this -= FromArray(pf); }
    V operator*(float s) const
    {
        V r;
        TMhScale(&r, Self(), s);
        return r;
    }
    V operator/(float s) const
    {
        V r;
        TMhDivide(&r, Self(), s);
        return r;
    }
    V operator-() const
    {
        V r;
        for (int i = 0; i < N; ++i)
            r.Data()[i] = -Data()[i];
        return r;
    }
    // Exact comparison, no tolerance.
    bool operator==(const V& o) const
    {
        for (int i = 0; i < N; ++i)
            if (!(Data()[i] == o.Data()[i]))
                return false;
        return true;
    }
    bool operator!=(const V& o) const { return !(*this == o); }

    static V FromArray(const float* pf)
    {
        V v;
        v.Set(pf);
        return v;
    }

protected:
    V* Self() { return static_cast<V*>(this); }
    const V* Self() const { return static_cast<const V*>(this); }
};

// What the three vector sizes add: normalisation, angles and in-place scaling.
template <class V, int N> class TMhVectorBase : public TMhComponents<V, N>
{
public:
    // fLength 0: computed. Lengths at or below 1e-5 leave the vector and return 0.
    float Normalize(float fLength = 0.0f) { return TMhNormalize(this->Self(), fLength); }
    float Angle(const V& o) const { return TMhAngle(this->Self(), &o); }
    float Angle(const float* pf) const { return Angle(V(pf)); }
    float DegAngle(const V& o) const { return TMhDegAngle(this->Self(), &o); }
    float DegAngle(const float* pf) const { return DegAngle(V(pf)); }
    V& operator*=(float s)
    {
        TMhScale(this->Self(), this->Self(), s);
        return *this->Self();
    }
    V& operator/=(float s)
    {
        TMhDivide(this->Self(), this->Self(), s);
        return *this->Self();
    }
};

class TMhVector2 : public TMhVectorBase<TMhVector2, 2>
{
public:
    float x, y;

    TMhVector2() : x(0.0f), y(0.0f) {}
    TMhVector2(float fx, float fy) : x(fx), y(fy) {}
    explicit TMhVector2(const float* pf) : x(pf[0]), y(pf[1]) {}

    using TMhComponents::Set;
    TMhVector2& Set(float fx, float fy)
    {
        x = fx;
        y = fy;
        return *this;
    }
    TMhVector2& operator=(const float* pf)
    {
        Set(pf);
        return *this;
    }
};

class TMhVector3 : public TMhVectorBase<TMhVector3, 3>
{
public:
    float x, y, z;

    TMhVector3() : x(0.0f), y(0.0f), z(0.0f) {}
    TMhVector3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}
    explicit TMhVector3(const float* pf) : x(pf[0]), y(pf[1]), z(pf[2]) {}
    explicit TMhVector3(const TMhVector2& v) : x(v.x), y(v.y), z(0.0f) {}

    using TMhComponents::Set;
    TMhVector3& Set(float fx, float fy, float fz)
    {
        x = fx;
        y = fy;
        z = fz;
        return *this;
    }
    TMhVector3& operator=(const float* pf)
    {
        Set(pf);
        return *this;
    }

    TMhVector3 Cross(const TMhVector3& o) const
    {
        TMhVector3 r;
        TMhCross(&r, this, &o);
        return r;
    }
    TMhVector3 Cross(const float* pf) const { return Cross(TMhVector3(pf)); }

    // Row vector times matrix. A 3x3 matrix (for instance the rotation rows of a
    // 4x3 one, TMhMatrix33 (m43)) turns a direction; the 4x3 and 4x4 forms
    // transform a point (translation added, no division by w).
    using TMhVectorBase::operator*;
    using TMhVectorBase::operator*=;
    TMhVector3 operator*(const TMhMatrix33& m) const;
    TMhVector3 operator*(const TMhMatrix43& m) const;
    TMhVector3 operator*(const TMhMatrix44& m) const;
    TMhVector3& operator*=(const TMhMatrix33& m);
    TMhVector3& operator*=(const TMhMatrix43& m);
    TMhVector3& operator*=(const TMhMatrix44& m);
};

class TMhVector4 : public TMhVectorBase<TMhVector4, 4>
{
public:
    float x, y, z, w;

    TMhVector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    TMhVector4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    explicit TMhVector4(const float* pf) : x(pf[0]), y(pf[1]), z(pf[2]), w(pf[3]) {}
    explicit TMhVector4(const TMhVector2& v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}
    explicit TMhVector4(const TMhVector3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}

    using TMhComponents::Set;
    TMhVector4& Set(float fx, float fy, float fz, float fw)
    {
        x = fx;
        y = fy;
        z = fz;
        w = fw;
        return *this;
    }
    TMhVector4& operator=(const float* pf)
    {
        Set(pf);
        return *this;
    }

    // Times a 4x3 matrix w is kept; times a 4x4 matrix it is the full product.
    using TMhVectorBase::operator*;
    using TMhVectorBase::operator*=;
    TMhVector4 operator*(const TMhMatrix43& m) const;
    TMhVector4 operator*(const TMhMatrix44& m) const;
    TMhVector4& operator*=(const TMhMatrix43& m);
    TMhVector4& operator*=(const TMhMatrix44& m);
};

static_assert(sizeof(TMhVector2) == 8 && sizeof(TMhVector3) == 12 && sizeof(TMhVector4) == 16,
              "vectors are plain float runs");
static_assert(std::is_standard_layout<TMhVector3>::value && std::is_trivially_copyable<TMhVector3>::value,
              "a vector's address is the address of its first float");
