#include "Maths/TMhMatrix.h"

#include "Maths/TMhMatrixOps.h"

#include <cstring>

TMhMatrix33::TMhMatrix33()
{
    TMhIdentity(this);
}

TMhMatrix33::TMhMatrix33(const TMhMatrix43& m43)
{
    std::memcpy(m, m43.m, sizeof(m));
}

TMhMatrix43::TMhMatrix43()
{
    TMhIdentity(this);
}

TMhMatrix43::TMhMatrix43(bool bIdentity)
{
    // Zeros rather than whatever the memory held: nothing relies on garbage.
    if (bIdentity)
        TMhIdentity(this);
    else
        TMhZero(this);
}

TMhMatrix43::TMhMatrix43(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                         float m21, float m22, float m30, float m31, float m32)
    : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}, {m30, m31, m32}}
{
}

TMhMatrix43::TMhMatrix43(const float* pf)
{
    std::memcpy(m, pf, sizeof(m));
}

TMhMatrix44::TMhMatrix44()
{
    TMhIdentity(this);
}

TMhMatrix44::TMhMatrix44(bool bIdentity)
{
    if (bIdentity)
        TMhIdentity(this);
    else
        TMhZero(this);
}

TMhMatrix44::TMhMatrix44(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                         float m13, float m20, float m21, float m22, float m23, float m30, float m31, float m32,
                         float m33)
    : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
{
}

TMhMatrix44::TMhMatrix44(const float* pf)
{
    std::memcpy(m, pf, sizeof(m));
}
