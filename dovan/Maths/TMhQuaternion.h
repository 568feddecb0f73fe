// TMhQuaternion: the rotation value, four floats x, y, z, w (w the scalar part),
// with no other fields, so a quaternion and a float[4] are interchangeable.
#pragma once

#include "Maths/TMhVector.h"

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
};

static_assert(sizeof(TMhQuaternion) == 16 && std::is_standard_layout<TMhQuaternion>::value,
              "a quaternion is four plain floats");
