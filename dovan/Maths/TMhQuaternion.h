// TMhQuaternion: the rotation value, four floats x, y, z, w (w the scalar part),
// with no other fields, so a quaternion and a float[4] are interchangeable.
// Conversions follow the library's row-vector convention (see TMhRotation.h):
// TMhQuaternionToMatrix turns opposite to the textbook axis-angle reading, and
// SetAxisAngle compensates by storing w = -cos(angle / 2).
#pragma once

#include "Maths/TMhVector.h"

class TMhMatrix43;
class TMhMatrix44;

class TMhQuaternion : public TMhComponents<TMhQuaternion, 4>
{
public:
    float x, y, z, w;

    // The identity rotation (0, 0, 0, 1).
    TMhQuaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    TMhQuaternion(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    explicit TMhQuaternion(const float* pf) : x(pf[0]), y(pf[1]), z(pf[2]), w(pf[3]) {}

    using TMhComponents::Set;
    TMhQuaternion& Set(float fx, float fy, float fz, float fw)
    {
        x = fx;
        y = fy;
        z = fz;
        w = fw;
        return *this;
    }
    TMhQuaternion& operator=(const float* pf)
    {
        Set(pf);
        return *this;
    }
    TMhQuaternion& Identity() { return Set(0.0f, 0.0f, 0.0f, 1.0f); }

    // x, y, z = axis * sin(angle / 2) (the axis as given, not normalised) and
    // w = -cos(angle / 2), so that ToMatrix turns counter-clockwise about the axis
    // like TMhRotationZ does about z.
    TMhQuaternion& SetAxisAngle(const TMhVector3& axis, float fAngle);
    TMhQuaternion& DegSetAxisAngle(const TMhVector3& axis, float fDegrees);

    // Times 1 / length; a zero quaternion gives not-a-number, unreported.
    void Normalize();
    TMhQuaternion& Conjugate();
    TMhQuaternion GetConjugate() const { return TMhQuaternion(-x, -y, -z, w); }

    // The Hamilton product this * other.
    using TMhComponents::operator*;
    TMhQuaternion operator*(const TMhQuaternion& o) const;
    TMhQuaternion operator*(const float* pf) const { return *this * TMhQuaternion(pf); }
    TMhQuaternion& operator*=(const TMhQuaternion& o);
    TMhQuaternion& operator*=(const float* pf) { return *this *= TMhQuaternion(pf); }
    // Scaling in place returns a copy of the result, not a reference.
    TMhQuaternion operator*=(float s)
    {
        TMhScale(this, this, s);
        return *this;
    }
    TMhQuaternion operator/=(float s)
    {
        TMhDivide(this, this, s);
        return *this;
    }

    // Writes the rotation into the first nine floats; the 4x3 translation row and
    // the 4x4 fourth column and row are not touched.
    void ToMatrix(TMhMatrix43& m) const;
    void ToMatrix(TMhMatrix44& m) const;
    // This = the rotation of the matrix's 3x3 part.
    void FromMatrix(const TMhMatrix43& m);
    void FromMatrix(const TMhMatrix44& m);

    // Not normalised; both return out.
    static TMhQuaternion& Slerp(TMhQuaternion& out, const TMhQuaternion& a, const TMhQuaternion& b, float t);
    static TMhQuaternion& Lerp(TMhQuaternion& out, const TMhQuaternion& a, const TMhQuaternion& b, float t);
};

static_assert(sizeof(TMhQuaternion) == 16 && std::is_standard_layout<TMhQuaternion>::value,
              "a quaternion is four plain floats");
