/*
 * Matrix products for TMhVector3 and TMhVector4, each forwarding to the transform free functions.
 * A 3-vector times a 3x3 matrix goes through TMhTransform and is turned as a direction, while the
 * 4x3 and 4x4 forms go through TMhTransformPoint and treat it as a point. Every 4-vector form goes
 * through TMhTransform.
 */
#include "Maths/TMhVector.h"

#include "Maths/TMhMatrix.h"
#include "Maths/TMhMatrixOps.h"

TMhVector3 TMhVector3::operator*(const TMhMatrix33& m) const
{
    TMhVector3 r;
    TMhTransform(&r, this, &m);
    return r;
}

TMhVector3 TMhVector3::operator*(const TMhMatrix43& m) const
{
    TMhVector3 r;
    TMhTransformPoint(&r, this, &m);
    return r;
}

TMhVector3 TMhVector3::operator*(const TMhMatrix44& m) const
{
    TMhVector3 r;
    TMhTransformPoint(&r, this, &m);
    return r;
}

TMhVector3& TMhVector3::operator*=(const TMhMatrix33& m)
{
    // The compound forms pass this as both output and input, so the result overwrites the vector
    // in place.
    TMhTransform(this, this, &m);
    return *this;
}

TMhVector3& TMhVector3::operator*=(const TMhMatrix43& m)
{
    TMhTransformPoint(this, this, &m);
    return *this;
}

TMhVector3& TMhVector3::operator*=(const TMhMatrix44& m)
{
    TMhTransformPoint(this, this, &m);
    return *this;
}

TMhVector4 TMhVector4::operator*(const TMhMatrix43& m) const
{
    TMhVector4 r;
    TMhTransform(&r, this, &m);
    return r;
}

TMhVector4 TMhVector4::operator*(const TMhMatrix44& m) const
{
    TMhVector4 r;
    TMhTransform(&r, this, &m);
    return r;
}

TMhVector4& TMhVector4::operator*=(const TMhMatrix43& m)
{
    TMhTransform(this, this, &m);
    return *this;
}

TMhVector4& TMhVector4::operator*=(const TMhMatrix44& m)
{
    TMhTransform(this, this, &m);
    return *this;
}
