/*
 * Implements TMhQuaternion's members by handing the work to free functions. Sine and cosine build
 * the axis-angle form. TMhNormalize, TMhMultiply, the quaternion-matrix conversions, TMhSlerp and
 * TMhLerp run on pointers to this or to the arguments.
 */
#include "Maths/TMhQuaternion.h"

#include "Maths/TMhMatrix.h"
#include "Maths/TMhRotation.h"
#include "Maths/TMhScalar.h"

#include <cstring>

TMhQuaternion& TMhQuaternion::SetAxisAngle(const TMhVector3& axis, float fAngle)
{
    const float fHalf = fAngle * 0.5f;
    const float s = TMhSin(fHalf);
    // Example: angle 0 gives (0, 0, 0, -1), the same rotation as the identity, since q and -q
    // rotate alike.
    return Set(axis.x * s, axis.y * s, axis.z * s, -TMhCos(fHalf));
}

TMhQuaternion& TMhQuaternion::DegSetAxisAngle(const TMhVector3& axis, float fDegrees)
{
    return SetAxisAngle(axis, TMhDegToRad(fDegrees));
}

void TMhQuaternion::Normalize()
{
    TMhNormalize(this);
}

TMhQuaternion& TMhQuaternion::Conjugate()
{
    // Only the vector part is negated; for a unit quaternion this gives the inverse rotation.
    x = -x;
    y = -y;
    z = -z;
    return *this;
}

TMhQuaternion TMhQuaternion::operator*(const TMhQuaternion& o) const
{
    TMhQuaternion r;
    // The product goes into a separate r, so neither operand is written while it is formed.
    TMhMultiply(&r, this, &o);
    return r;
}

TMhQuaternion& TMhQuaternion::operator*=(const TMhQuaternion& o)
{
    TMhMultiply(this, this, &o);
    return *this;
}

void TMhQuaternion::ToMatrix(TMhMatrix43& m) const
{
    // A 3x3 temporary is used because the 4x3 rows are also three floats wide. The nine rotation
    // floats copy straight across and the translation row is kept.
    TMhMatrix33 r;
    TMhQuaternionToMatrix(&r, this);
    std::memcpy(m.m, r.m, sizeof(r.m)); // rows 0-2 are the first nine floats
}

void TMhQuaternion::ToMatrix(TMhMatrix44& m) const
{
    TMhQuaternionToMatrix(&m, this);
}

void TMhQuaternion::FromMatrix(const TMhMatrix43& m)
{
    const TMhMatrix33 r(m);
    TMhMatrixToQuaternion(this, &r);
}

void TMhQuaternion::FromMatrix(const TMhMatrix44& m)
{
    TMhMatrixToQuaternion(this, &m);
}

TMhQuaternion& TMhQuaternion::Slerp(TMhQuaternion& out, const TMhQuaternion& a, const TMhQuaternion& b,
                                    float t)
{
    return *TMhSlerp(&out, &a, &b, t);
}

TMhQuaternion& TMhQuaternion::Lerp(TMhQuaternion& out, const TMhQuaternion& a, const TMhQuaternion& b,
                                   float t)
{
    return *TMhLerp(&out, &a, &b, t);
}
