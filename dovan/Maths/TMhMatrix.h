// The matrix classes. Vectors are row vectors (v' = v M) and A x B applies A
// first. TMhMatrix33 is a plain record of three rows of three. TMhMatrix43 holds
// three rotation and scale rows and a translation row and acts as a 4x4 matrix
// whose last column is (0, 0, 0, 1); TMhMatrix44 is four rows of four with the
// translation in row 3. No other fields and no virtual operations, so a float
// array of the size may stand for a matrix.
//
// A world flag means: true, the change happens in the parent's frame (m = m x R,
// the translation moves too); false, in the matrix's own frame (R x m on the
// rotation part, the translation stays).
#pragma once

#include "Maths/TMhMatrixOps.h"
#include "Maths/TMhRotation.h"
#include "Maths/TMhScalar.h"
#include "Maths/TMhVector.h"

#include <cstring>
#include <type_traits>

class TMhMatrix43;
class TMhMatrix44;
class TMhQuaternion;

class TMhMatrix33
{
public:
    float m[3][3];

    TMhMatrix33(); // identity
    // The 3x3 part: the rotation rows of a 4x3 matrix (its first nine floats), or
    // the first three columns of the first three rows of a 4x4 one.
    explicit TMhMatrix33(const TMhMatrix43& m43);
    explicit TMhMatrix33(const TMhMatrix44& m44);

    float* Data() { return &m[0][0]; }
    const float* Data() const { return &m[0][0]; }
};

// Members that the 4x3 and the 4x4 class share. M is the class, C its number of
// columns (3 or 4).
template <class M, int C> class TMhMatrixBase
{
public:
    enum
    {
        FLOATS = 4 * C
    };

    float* Data() { return reinterpret_cast<float*>(Self()); }
    const float* Data() const { return reinterpret_cast<const float*>(Self()); }
    float& At(int r, int c) { return Data()[r * C + c]; }
    float At(int r, int c) const { return Data()[r * C + c]; }

    void Set(const float* pf) { std::memcpy(Data(), pf, FLOATS * sizeof(float)); }
    void CopyTo(M& out) const { out = *Self(); }
    void CopyTo(float* pf) const { std::memcpy(pf, Data(), FLOATS * sizeof(float)); }
    M& Zero()
    {
        TMhZero(Self());
        return *Self();
    }
    M& Identity()
    {
        TMhIdentity(Self());
        return *Self();
    }
    // The 3x3 part only; the translation (and the 4x4 last column) stay.
    M& IdentityRotation()
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                At(r, c) = (r == c) ? 1.0f : 0.0f;
        return *Self();
    }

    // Rows 0..3, three floats; any other index does nothing. The 4x4 class also
    // sets m[i][3] (0 for rows 0-2, 1 for row 3).
    void SetRow(int i, const TMhVector3& v);
    void SetRow(int i, const float* pf) { SetRow(i, TMhVector3(pf)); }
    void GetRow(int i, TMhVector3& out) const;
    void GetRow(int i, float* pf) const;
    // Four floats; the 4x3 class gives w = 0 for rows 0-2 and 1 for row 3.
    void GetRow4(int i, TMhVector4& out) const;
    // Rows 0-2 of column i; columns beyond the matrix do nothing.
    void SetColumn(int i, const TMhVector3& v);
    void GetColumn(int i, TMhVector3& out) const;
    // Rows 0-3 of column i, the translation row included.
    void SetColumn4(int i, const TMhVector4& v);
    void GetColumn4(int i, TMhVector4& out) const;
    // Null rows are skipped.
    void SetRows(const TMhVector3* pR0, const TMhVector3* pR1, const TMhVector3* pR2, const TMhVector3* pR3);
    void GetRows(TMhVector3* pR0, TMhVector3* pR1, TMhVector3* pR2, TMhVector3* pR3) const;

    M operator+(const M& o) const
    {
        M r;
        TMhAdd(&r, Self(), &o);
        return r;
    }
    M operator+(const float* pf) const { return *this + M(pf); }
    M operator-(const M& o) const
    {
        M r;
        TMhSub(&r, Self(), &o);
        return r;
    }
    M operator-(const float* pf) const { return *this - M(pf); }
    // this x o: this applied first.
    M operator*(const M& o) const
    {
        M r;
        TMhMultiply(&r, Self(), &o);
        return r;
    }
    M operator*(const float* pf) const { return *this * M(pf); }
    M operator*(float s) const
    {
        M r;
        TMhScale(&r, Self(), s);
        return r;
    }
    M operator/(float s) const
    {
        M r;
        TMhDivide(&r, Self(), s);
        return r;
    }
    M& operator+=(const M& o)
    {
        TMhAdd(Self(), Self(), &o);
        return *Self();
    }
    M& operator+=(const float* pf) { return *this += M(pf); }
    M& operator-=(const M& o)
    {
        TMhSub(Self(), Self(), &o);
        return *Self();
    }
    M& operator-=(const float* pf) { return *this -= M(pf); }
    M& operator*=(const M& o)
    {
        TMhMultiply(Self(), Self(), &o);
        return *Self();
    }
    M& operator*=(const float* pf) { return *this *= M(pf); }
    // Scaling in place returns a copy of the result, not a reference.
    M operator*=(float s)
    {
        TMhScale(Self(), Self(), s);
        return *Self();
    }
    M operator/=(float s)
    {
        TMhDivide(Self(), Self(), s);
        return *Self();
    }
    // Exact element-wise comparison.
    bool operator==(const M& o) const { return TMhEqual(Self(), &o); }
    bool operator==(const float* pf) const { return *this == M(pf); }
    bool operator!=(const M& o) const { return !(*this == o); }
    bool operator!=(const float* pf) const { return !(*this == M(pf)); }

    // A pure rotation, translation 0.
    void SetRotationX(float fAngle) { TMhRotationX(Self(), fAngle); }
    void SetRotationY(float fAngle) { TMhRotationY(Self(), fAngle); }
    void SetRotationZ(float fAngle) { TMhRotationZ(Self(), fAngle); }
    void DegSetRotationX(float fDegrees) { SetRotationX(TMhDegToRad(fDegrees)); }
    void DegSetRotationY(float fDegrees) { SetRotationY(TMhDegToRad(fDegrees)); }
    void DegSetRotationZ(float fDegrees) { SetRotationZ(TMhDegToRad(fDegrees)); }
    void RotateX(float fAngle, bool bWorld) { TMhRotateX(Self(), fAngle, bWorld); }
    void RotateY(float fAngle, bool bWorld) { TMhRotateY(Self(), fAngle, bWorld); }
    void RotateZ(float fAngle, bool bWorld) { TMhRotateZ(Self(), fAngle, bWorld); }
    void DegRotateX(float fDegrees, bool bWorld) { RotateX(TMhDegToRad(fDegrees), bWorld); }
    void DegRotateY(float fDegrees, bool bWorld) { RotateY(TMhDegToRad(fDegrees), bWorld); }
    void DegRotateZ(float fDegrees, bool bWorld) { RotateZ(TMhDegToRad(fDegrees), bWorld); }
    // Turns by minus the angle, as TMhRotateAxis does.
    void RotateAxis(const TMhVector3& axis, float fAngle, bool bWorld)
    {
        TMhRotateAxis(Self(), Self(), &axis, fAngle, bWorld);
    }
    void DegRotateAxis(const TMhVector3& axis, float fDegrees, bool bWorld)
    {
        RotateAxis(axis, TMhDegToRad(fDegrees), bWorld);
    }

    // Columns 0, 1, 2 of the rotation rows times sx, sy, sz.
    void ScaleAxes(float sx, float sy, float sz) { TMhScaleAxes(Self(), sx, sy, sz); }
    void Scale(const TMhVector3& s) { TMhScaleAxes(Self(), s.x, s.y, s.z); }
    // World: the offset is added as it is; otherwise it is taken in the matrix's
    // own axes (x * row 0 + y * row 1 + z * row 2, scale included).
    void Translate(float x, float y, float z, bool bWorld);
    // The translation moves by d along row 0, 1 or 2; d = 0 changes nothing.
    void MoveX(float d) { _Move(0, d); }
    void MoveY(float d) { _Move(1, d); }
    void MoveZ(float d) { _Move(2, d); }

    // General inverse. Singular (|det| < 1e-5): GetInverse returns the identity
    // and Invert leaves the matrix as it is.
    M GetInverse() const
    {
        M r;
        TMhInverse(&r, Self());
        return r;
    }
    void Invert() { TMhInverse(Self(), Self()); }

    // Normalises rows 0-2 in order (C floats each; the rows are not made
    // perpendicular). An all-zero row makes the 3x3 part the identity and stops.
    void Orthonormalize();
    // Rows 0-2 have squared lengths (C floats) within [0.9, 1.1].
    bool IsOrthonormal() const;

protected:
    M* Self() { return static_cast<M*>(this); }
    const M* Self() const { return static_cast<const M*>(this); }
    void _FromAxes(const TMhVector3& yAxis, const TMhVector3& zAxis, const TMhVector3* pXAxis,
                   const TMhVector3* pTranslation, const TMhVector3* pScale);
    void _FromQuaternion(const TMhQuaternion& q, const TMhVector3& translation);
    void _Move(int iRow, float d);
};

class TMhMatrix43 : public TMhMatrixBase<TMhMatrix43, 3>
{
public:
    float m[4][3];

    TMhMatrix43(); // identity
    // Identity when the flag is true, all zeros otherwise.
    explicit TMhMatrix43(bool bIdentity);
    TMhMatrix43(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                float m22, float m30, float m31, float m32);
    explicit TMhMatrix43(const float* pf);
    // The first three columns.
    explicit TMhMatrix43(const TMhMatrix44& m44);
    // Rows x (or y cross z when null), y, z, the translation (or 0); the rows are
    // then normalised (Orthonormalize) and, when given, scaled (Scale).
    TMhMatrix43(const TMhVector3& yAxis, const TMhVector3& zAxis, const TMhVector3* pXAxis = nullptr,
                const TMhVector3* pTranslation = nullptr, const TMhVector3* pScale = nullptr);
    // The quaternion's rotation, then the translation row.
    TMhMatrix43(const TMhQuaternion& q, const TMhVector3& translation);

    using TMhMatrixBase::Set;
    void Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
             float m22, float m30, float m31, float m32);
    TMhMatrix43& operator=(const float* pf)
    {
        Set(pf);
        return *this;
    }
    TMhMatrix43& operator=(const TMhMatrix44& m44);
    void ToMatrix44(TMhMatrix44& out) const;
    // Rotation of the quaternion, translation 0.
    void SetRotation(const TMhQuaternion& q);

    // Rotation plus translation only: the cheap inverse.
    TMhMatrix43 GetRigidInverse() const;
    void RigidInvert();
    TMhMatrix44 GetInverse44() const;
    TMhMatrix44 GetRigidInverse44() const;
    // Rows (m00, m10, m20, m30), (m01, m11, m21, m31), (m02, m12, m22, m32), (0, 0, 0, 1).
    TMhMatrix44 GetTransposed44() const;
};

class TMhMatrix44 : public TMhMatrixBase<TMhMatrix44, 4>
{
public:
    float m[4][4];

    TMhMatrix44(); // identity
    // Identity when the flag is true, all zeros otherwise.
    explicit TMhMatrix44(bool bIdentity);
    TMhMatrix44(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);
    explicit TMhMatrix44(const float* pf);
    // The rows with the last column (0, 0, 0, 1).
    explicit TMhMatrix44(const TMhMatrix43& m43);
    // As the 4x3 constructor from axis rows, with the last column (0, 0, 0, 1).
    TMhMatrix44(const TMhVector3& yAxis, const TMhVector3& zAxis, const TMhVector3* pXAxis = nullptr,
                const TMhVector3* pTranslation = nullptr, const TMhVector3* pScale = nullptr);
    TMhMatrix44(const TMhQuaternion& q, const TMhVector3& translation);

    using TMhMatrixBase::Set;
    void Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
             float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);
    TMhMatrix44& operator=(const float* pf)
    {
        Set(pf);
        return *this;
    }
    TMhMatrix44& operator=(const TMhMatrix43& m43);
    void ToMatrix43(TMhMatrix43& out) const;
    // Rotation of the quaternion; row 3 and the last column (0, 0, 0, 1).
    void SetRotation(const TMhQuaternion& q);

    void SetRow4(int i, const TMhVector4& v);
    void SetRows4(const TMhVector4* pR0, const TMhVector4* pR1, const TMhVector4* pR2, const TMhVector4* pR3);
    void GetRows4(TMhVector4* pR0, TMhVector4* pR1, TMhVector4* pR2, TMhVector4* pR3) const;

    // The 4x4 class has no cheap form: these compute the general inverse.
    TMhMatrix44 GetRigidInverse() const { return GetInverse(); }
    void RigidInvert() { Invert(); }
    TMhMatrix43 GetInverse43() const;
    TMhMatrix43 GetRigidInverse43() const;
    TMhMatrix44 GetTransposed() const;
    void Transpose();

    // Right-handed projections for row vectors mapping depth zn..zf to 0..1 (the
    // viewer looks along -z). Each starts from the identity.
    void SetPerspective(float fFovY, float fAspect, float fNear, float fFar);
    void DegSetPerspective(float fFovYDegrees, float fAspect, float fNear, float fFar);
    void SetPerspectiveOffCenter(float l, float r, float b, float t, float fNear, float fFar);
    void SetOrtho(float w, float h, float fNear, float fFar);
    void SetOrthoOffCenter(float l, float r, float b, float t, float fNear, float fFar);
};

static_assert(sizeof(TMhMatrix33) == 36 && sizeof(TMhMatrix43) == 48 && sizeof(TMhMatrix44) == 64,
              "matrices are plain float runs");
static_assert(std::is_standard_layout<TMhMatrix43>::value && std::is_trivially_copyable<TMhMatrix44>::value,
              "a matrix's address is the address of its first float");
