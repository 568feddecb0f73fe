/*
 * Implements the 3x3, 4x3 and 4x4 matrix members. Most work is passed to free TMh functions over
 * the matrix pointer. Members shared by both shapes are written once in TMhMatrixBase over the
 * class M and its column count C. They reach elements through At(r, c), which indexes the flat
 * float run at r * C + c, so one body serves rows of three or four floats. Row and column setters
 * and getters return without touching anything when the index is out of range.
 */
#include "Maths/TMhMatrix.h"

#include "Maths/TMhQuaternion.h"

#include <cstring>
#include <utility>

// ---- TMhMatrix33 ----

TMhMatrix33::TMhMatrix33()
{
    TMhIdentity(this);
}

TMhMatrix33::TMhMatrix33(const TMhMatrix43& m43)
{
    // sizeof(m) is nine floats, so this copies exactly rows 0-2 of the 4x3 matrix, which come
    // first in its float run; the translation row is left out.
    std::memcpy(m, m43.m, sizeof(m));
}

TMhMatrix33::TMhMatrix33(const TMhMatrix44& m44)
{
    // A 4x4 row is four floats, so a flat copy would mix columns: the top-left 3x3 is copied
    // element by element, dropping column 3 and row 3.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = m44.m[r][c];
}

// ---- members of both shapes ----

template <class M, int C> void TMhMatrixBase<M, C>::SetRow(int i, const TMhVector3& v)
{
    // Row 3 is the translation row, so 0..3 is valid for both shapes.
    if (i < 0 || i > 3)
        return;
    At(i, 0) = v.x;
    At(i, 1) = v.y;
    At(i, 2) = v.z;
    // Only the 4x4 class stores a fourth column, and each row written here forces it to 0 or 1, so
    // SetRow(3, t) on a projection matrix also resets m[3][3] from 0 to 1.
    if (C == 4)
        At(i, C - 1) = (i == 3) ? 1.0f : 0.0f;
}

template <class M, int C> void TMhMatrixBase<M, C>::GetRow(int i, TMhVector3& out) const
{
    if (i < 0 || i > 3)
        return;
    out.Set(At(i, 0), At(i, 1), At(i, 2));
}

template <class M, int C> void TMhMatrixBase<M, C>::GetRow(int i, float* pf) const
{
    if (i < 0 || i > 3)
        return;
    // Row i starts at float i * C in either shape, so three floats from there are columns 0-2.
    std::memcpy(pf, &Data()[i * C], 3 * sizeof(float));
}

template <class M, int C> void TMhMatrixBase<M, C>::GetRow4(int i, TMhVector4& out) const
{
    if (i < 0 || i > 3)
        return;
    // The 4x3 class stores no w; its implied last column (0, 0, 0, 1) supplies it.
    const float fW = (C == 4) ? At(i, C - 1) : (i == 3 ? 1.0f : 0.0f);
    out.Set(At(i, 0), At(i, 1), At(i, 2), fW);
}

// Column indices beyond the matrix would write outside it: they do nothing.
template <class M, int C> void TMhMatrixBase<M, C>::SetColumn(int i, const TMhVector3& v)
{
    // For the 4x3 class C is 3, so column 3 (the implied one) is rejected rather than written into
    // the start of the next row.
    if (i < 0 || i >= C)
        return;
    // Rows 0-2 only: the translation row keeps its value.
    for (int r = 0; r < 3; ++r)
        At(r, i) = v[r];
}

template <class M, int C> void TMhMatrixBase<M, C>::GetColumn(int i, TMhVector3& out) const
{
    if (i < 0 || i >= C)
        return;
    for (int r = 0; r < 3; ++r)
        out[r] = At(r, i);
}

template <class M, int C> void TMhMatrixBase<M, C>::SetColumn4(int i, const TMhVector4& v)
{
    if (i < 0 || i >= C)
        return;
    for (int r = 0; r < 4; ++r)
        At(r, i) = v[r];
}

template <class M, int C> void TMhMatrixBase<M, C>::GetColumn4(int i, TMhVector4& out) const
{
    if (i < 0 || i >= C)
        return;
    for (int r = 0; r < 4; ++r)
        out[r] = At(r, i);
}

template <class M, int C>
void TMhMatrixBase<M, C>::SetRows(const TMhVector3* pR0, const TMhVector3* pR1, const TMhVector3* pR2,
                                  const TMhVector3* pR3)
{
    // Rows are written in order 0..3 and a null pointer leaves its row untouched, so passing nulls
    // for the first three replaces only the translation.
    const TMhVector3* apRows[4] = {pR0, pR1, pR2, pR3};
    for (int i = 0; i < 4; ++i)
        if (apRows[i])
            SetRow(i, *apRows[i]);
}

template <class M, int C>
void TMhMatrixBase<M, C>::GetRows(TMhVector3* pR0, TMhVector3* pR1, TMhVector3* pR2, TMhVector3* pR3) const
{
    TMhVector3* apRows[4] = {pR0, pR1, pR2, pR3};
    for (int i = 0; i < 4; ++i)
        if (apRows[i])
            GetRow(i, *apRows[i]);
}

template <class M, int C> void TMhMatrixBase<M, C>::Translate(float x, float y, float z, bool bWorld)
{
    // Offsets are summed in double and rounded to float once per column.
    const double afOffset[3] = {x, y, z};
    for (int c = 0; c < 3; ++c)
    {
        double d = afOffset[c];
        // In the local frame the offset is a row vector times the 3x3 part, so scale applies: with
        // row 0 = (2, 0, 0), Translate(1, 0, 0, false) adds 2 to the x translation.
        if (!bWorld)
            d = afOffset[0] * At(0, c) + afOffset[1] * At(1, c) + afOffset[2] * At(2, c);
        At(3, c) = static_cast<float>(At(3, c) + d);
    }
}

template <class M, int C> void TMhMatrixBase<M, C>::_Move(int iRow, float d)
{
    if (d == 0.0f)
        return;
    // Adds d times row iRow to the translation: with row 2 = (0, 0.5, 0), MoveZ(4) adds 2 to the y
    // translation.
    for (int c = 0; c < 3; ++c)
        At(3, c) = static_cast<float>(At(3, c) + static_cast<double>(d) * At(iRow, c));
}

template <class M, int C> void TMhMatrixBase<M, C>::Orthonormalize()
{
    for (int r = 0; r < 3; ++r)
    {
        float* pfRow = &Data()[r * C];
        // Every one of the C floats must be exactly zero; one tiny nonzero value sends the row on
        // to the normaliser.
        bool bAllZero = true;
        for (int c = 0; c < C; ++c)
            bAllZero = bAllZero && pfRow[c] == 0.0f;
        if (bAllZero)
        {
            // The identity overwrites the 3x3 part of every rotation row, rows already normalised
            // above included, and later rows are never reached; the translation row stays.
            IdentityRotation();
            return;
        }
        // C floats: the 4x4 last column takes part.
        TMhVector4 row;
        std::memcpy(row.Data(), pfRow, C * sizeof(float));
        TMhNormalize(&row, 0.0f);
        std::memcpy(pfRow, row.Data(), C * sizeof(float));
    }
}

template <class M, int C> bool TMhMatrixBase<M, C>::IsOrthonormal() const
{
    for (int r = 0; r < 3; ++r)
    {
        TMhVector4 row;
        std::memcpy(row.Data(), &Data()[r * C], C * sizeof(float));
        const float fSquared = TMhLengthSquared(&row);
        // Written as a negated range test so that a not-a-number length fails too; only lengths
        // are checked, not whether the rows are perpendicular.
        if (!(fSquared >= 0.9f && fSquared <= 1.1f))
            return false;
    }
    return true;
}

template <class M, int C>
void TMhMatrixBase<M, C>::_FromAxes(const TMhVector3& yAxis, const TMhVector3& zAxis,
                                    const TMhVector3* pXAxis, const TMhVector3* pTranslation,
                                    const TMhVector3* pScale)
{
    Identity();
    // When the cross product is zero, as for y equal to z, row 0 is all zeros (the 4x4 last column
    // is set to 0 as well), and Orthonormalize then resets the rotation to the identity.
    SetRow(0, pXAxis ? *pXAxis : yAxis.Cross(zAxis));
    SetRow(1, yAxis);
    SetRow(2, zAxis);
    SetRow(3, pTranslation ? *pTranslation : TMhVector3());
    // Normalising touches only rows 0-2, so the translation survives; it runs before scaling
    // because normalising afterwards would bring each row back to unit length.
    Orthonormalize();
    if (pScale)
        Scale(*pScale);
}

template <class M, int C>
void TMhMatrixBase<M, C>::_FromQuaternion(const TMhQuaternion& q, const TMhVector3& translation)
{
    Identity();
    // Row 3 is written after the conversion, so the given translation replaces whatever the
    // conversion left there.
    q.ToMatrix(*Self());
    SetRow(3, translation);
}

// The member templates are defined in this file, so these explicit instantiations are the code
// other files link against for the two shapes.
template class TMhMatrixBase<TMhMatrix43, 3>;
template class TMhMatrixBase<TMhMatrix44, 4>;

// ---- TMhMatrix43 ----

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
    Set(pf);
}

TMhMatrix43::TMhMatrix43(const TMhMatrix44& m44)
{
    TMhToMatrix43(this, &m44);
}

TMhMatrix43::TMhMatrix43(const TMhVector3& yAxis, const TMhVector3& zAxis, const TMhVector3* pXAxis,
                         const TMhVector3* pTranslation, const TMhVector3* pScale)
{
    _FromAxes(yAxis, zAxis, pXAxis, pTranslation, pScale);
}

TMhMatrix43::TMhMatrix43(const TMhQuaternion& q, const TMhVector3& translation)
{
    _FromQuaternion(q, translation);
}

void TMhMatrix43::Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                      float m22, float m30, float m31, float m32)
{
    *this = TMhMatrix43(m00, m01, m02, m10, m11, m12, m20, m21, m22, m30, m31, m32);
}

TMhMatrix43& TMhMatrix43::operator=(const TMhMatrix44& m44)
{
    TMhToMatrix43(this, &m44);
    return *this;
}

void TMhMatrix43::ToMatrix44(TMhMatrix44& out) const
{
    TMhToMatrix44(&out, this);
}

void TMhMatrix43::SetRotation(const TMhQuaternion& q)
{
    _FromQuaternion(q, TMhVector3());
}

TMhMatrix43 TMhMatrix43::GetRigidInverse() const
{
    TMhMatrix43 r;
    TMhRigidInverse(&r, this);
    return r;
}

void TMhMatrix43::RigidInvert()
{
    TMhRigidInverse(this, this);
}

TMhMatrix44 TMhMatrix43::GetInverse44() const
{
    TMhMatrix44 r;
    TMhInverse(&r, this);
    return r;
}

TMhMatrix44 TMhMatrix43::GetRigidInverse44() const
{
    TMhMatrix44 r;
    TMhRigidInverse(&r, this);
    return r;
}

TMhMatrix44 TMhMatrix43::GetTransposed44() const
{
    // The implied last column (0, 0, 0, 1) becomes the last row, and the translation row becomes
    // column 3.
    return TMhMatrix44(m[0][0], m[1][0], m[2][0], m[3][0], m[0][1], m[1][1], m[2][1], m[3][1], m[0][2],
                       m[1][2], m[2][2], m[3][2], 0, 0, 0, 1);
}

// ---- TMhMatrix44 ----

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
                         float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                         float m32, float m33)
    : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
{
}

TMhMatrix44::TMhMatrix44(const float* pf)
{
    Set(pf);
}

TMhMatrix44::TMhMatrix44(const TMhMatrix43& m43)
{
    TMhToMatrix44(this, &m43);
}

TMhMatrix44::TMhMatrix44(const TMhVector3& yAxis, const TMhVector3& zAxis, const TMhVector3* pXAxis,
                         const TMhVector3* pTranslation, const TMhVector3* pScale)
{
    _FromAxes(yAxis, zAxis, pXAxis, pTranslation, pScale);
}

TMhMatrix44::TMhMatrix44(const TMhQuaternion& q, const TMhVector3& translation)
{
    _FromQuaternion(q, translation);
}

void TMhMatrix44::Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                      float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
{
    *this = TMhMatrix44(m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
}

TMhMatrix44& TMhMatrix44::operator=(const TMhMatrix43& m43)
{
    TMhToMatrix44(this, &m43);
    return *this;
}

void TMhMatrix44::ToMatrix43(TMhMatrix43& out) const
{
    TMhToMatrix43(&out, this);
}

void TMhMatrix44::SetRotation(const TMhQuaternion& q)
{
    _FromQuaternion(q, TMhVector3());
}

void TMhMatrix44::SetRow4(int i, const TMhVector4& v)
{
    if (i < 0 || i > 3)
        return;
    // Unlike SetRow, all four floats are written as given, so a projection's last column can be
    // set through this path.
    for (int c = 0; c < 4; ++c)
        m[i][c] = v[c];
}

void TMhMatrix44::SetRows4(const TMhVector4* pR0, const TMhVector4* pR1, const TMhVector4* pR2,
                           const TMhVector4* pR3)
{
    const TMhVector4* apRows[4] = {pR0, pR1, pR2, pR3};
    for (int i = 0; i < 4; ++i)
        if (apRows[i])
            SetRow4(i, *apRows[i]);
}

void TMhMatrix44::GetRows4(TMhVector4* pR0, TMhVector4* pR1, TMhVector4* pR2, TMhVector4* pR3) const
{
    TMhVector4* apRows[4] = {pR0, pR1, pR2, pR3};
    for (int i = 0; i < 4; ++i)
        if (apRows[i])
            GetRow4(i, *apRows[i]);
}

TMhMatrix43 TMhMatrix44::GetInverse43() const
{
    TMhMatrix43 r;
    TMhInverse(&r, this);
    return r;
}

TMhMatrix43 TMhMatrix44::GetRigidInverse43() const
{
    TMhMatrix43 r;
    TMhRigidInverse(&r, this);
    return r;
}

TMhMatrix44 TMhMatrix44::GetTransposed() const
{
    TMhMatrix44 r = *this;
    r.Transpose();
    return r;
}

void TMhMatrix44::Transpose()
{
    // c starts past the diagonal so each pair is swapped once; a second swap would undo it.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(m[r][c], m[c][r]);
}

void TMhMatrix44::SetPerspective(float fFovY, float fAspect, float fNear, float fFar)
{
    // f is the cotangent of half the field of view: 90 degrees gives f = 1, and an aspect of 2
    // then gives m[0][0] = 0.5.
    const double f = 1.0 / TMhTan(fFovY / 2.0f);
    const double dDepth = static_cast<double>(fNear) - fFar;
    Identity();
    m[0][0] = static_cast<float>(f / fAspect);
    m[1][1] = static_cast<float>(f);
    // With row vectors z' = z m22 + m32 and w' = -z; near 1, far 3 give m22 = m32 = -1.5, so z =
    // -1 maps to 0 / 1 = 0 and z = -3 to 3 / 3 = 1. Near and far must differ, since dDepth is
    // their difference.
    m[2][2] = static_cast<float>(fFar / dDepth);
    m[2][3] = -1.0f;
    m[3][2] = static_cast<float>(static_cast<double>(fNear) * fFar / dDepth);
    m[3][3] = 0.0f;
}

void TMhMatrix44::DegSetPerspective(float fFovYDegrees, float fAspect, float fNear, float fFar)
{
    SetPerspective(TMhDegToRad(fFovYDegrees), fAspect, fNear, fFar);
}

void TMhMatrix44::SetPerspectiveOffCenter(float l, float r, float b, float t, float fNear, float fFar)
{
    const double dWidth = static_cast<double>(r) - l, dHeight = static_cast<double>(t) - b;
    const double dDepth = static_cast<double>(fNear) - fFar;
    Identity();
    m[0][0] = static_cast<float>(2.0 * fNear / dWidth);
    m[1][1] = static_cast<float>(2.0 * fNear / dHeight);
    // Row 2 is multiplied by z, so these terms shift x and y in proportion to depth before the
    // divide by w' = -z; l = -r and b = -t make them zero.
    m[2][0] = static_cast<float>((static_cast<double>(l) + r) / dWidth);
    m[2][1] = static_cast<float>((static_cast<double>(t) + b) / dHeight);
    m[2][2] = static_cast<float>(fFar / dDepth);
    m[2][3] = -1.0f;
    m[3][2] = static_cast<float>(static_cast<double>(fNear) * fFar / dDepth);
    m[3][3] = 0.0f;
}

void TMhMatrix44::SetOrtho(float w, float h, float fNear, float fFar)
{
    const double dDepth = static_cast<double>(fNear) - fFar;
    Identity();
    // x from -w/2 to w/2 maps to -1..1.
    m[0][0] = static_cast<float>(2.0 / w);
    m[1][1] = static_cast<float>(2.0 / h);
    // The last column is left as the identity, so w stays 1; near 1, far 3 give m22 = m32 = -0.5,
    // so z = -1 maps to 0.5 - 0.5 = 0 and z = -3 to 1.5 - 0.5 = 1.
    m[2][2] = static_cast<float>(1.0 / dDepth);
    m[3][2] = static_cast<float>(fNear / dDepth);
}

void TMhMatrix44::SetOrthoOffCenter(float l, float r, float b, float t, float fNear, float fFar)
{
    const double dDepth = static_cast<double>(fNear) - fFar;
    Identity();
    m[0][0] = static_cast<float>(2.0 / (static_cast<double>(r) - l));
    m[1][1] = static_cast<float>(2.0 / (static_cast<double>(t) - b));
    m[2][2] = static_cast<float>(1.0 / dDepth);
    // Maps x = l to -1 and x = r to 1: with l = 0, r = 4, m[0][0] = 0.5 and m[3][0] = -1, so x = 4
    // gives 2 - 1 = 1.
    m[3][0] = static_cast<float>((static_cast<double>(l) + r) / (static_cast<double>(l) - r));
    m[3][1] = static_cast<float>((static_cast<double>(t) + b) / (static_cast<double>(b) - t));
    m[3][2] = static_cast<float>(fNear / dDepth);
}
