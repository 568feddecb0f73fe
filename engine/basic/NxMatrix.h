// 4x4 matrices in OpenGL's order: the element in row r and column c is m[4c + r],
// points are column vectors multiplied on the right, so m[12..14] is the
// translation. A product A x B applies B first. Matrix43 is an affine transform
// with the same storage whose operations use rows 0 to 2 only.
#pragma once

#include "basic/NxVector.h"

namespace Nx
{
struct Matrix44
{
    float m[16];

    Matrix44() { SetIdentity(); }

    void SetIdentity();
    // T(position) x R(rotation) x S(scale); the rotation part is untouched when
    // the scale is exactly 1.
    void Compose(const Vector3f& position, const Quaternion& rotation, float fScale);
    // Rotation rotationB x rotationA; translation R x pivot + position.
    void ComposeWithPivot(const Vector3f& pivot, const Vector3f& position, const Quaternion& rotationA,
                          const Quaternion& rotationB);
    void SetScaleTranslation(const Vector3f& translation, float fScale);
    // A view matrix from a view direction (not a target); nothing is normalised.
    void SetLookAt(const Vector3f& eye, const Vector3f& direction, const Vector3f& up);
    // The field of view in the engine's unit: a quarter of the angle is used,
    // so 90 gives a vertical opening of 45 degrees.
    void SetPerspective(float fFieldOfView, float fAspect, float fNear, float fFar);
    // Pixels with a top-left origin: (0, 0) to (-1, 1), (width, height) to (1, -1).
    void SetOrtho2D(float fWidth, float fHeight);

    // translation += R x v.
    void Translate(const Vector3f& v);
    void ResetRotation();
    void ScaleRotation(float s);
    // S(s) x this: rows 0 to 2, translation included.
    void Scale(float s);
    // S(v) x this.
    void ScaleRows(const Vector3f& v);
    // this x S(v): the three axis columns; translation unchanged.
    void ScaleColumns(const Vector3f& v);
    // R(axis, angle) x this; nothing for |angle| < 1e-6.
    void RotateAxis(const Vector3f& axis, float fAngle);
    void Transpose3x3();
    // General inverse; a matrix whose determinant is exactly 0 is left unchanged.
    void Invert();
    // Inverse of an affine matrix (no test of the determinant).
    void InvertAffine();

    // result = other x this, this taken as affine, other in full.
    void Multiply(const Matrix44& other, Matrix44& result) const;
    // result = other x this, other taken as affine, this in full (row 3 copied).
    void MultiplyByAffine(const Matrix44& other, Matrix44& result) const;
    // this = other x this.
    void PreMultiply(const Matrix44& other);
    // this = other x this, other taken as affine; row 3 kept.
    void PreMultiplyAffine(const Matrix44& other);

    float Determinant() const;
    // Only the diagonal's first three and the translation are examined.
    bool IsIdentity() const;

    // (0..1, 0..1) across the viewport, y upwards; (0.5, 0.5) when w is near 0.
    Vector2f Project(const Vector3f& point) const;
    Vector3f Unproject(const Vector2f& screenPoint, float fDepth) const;
};

struct Matrix43
{
    float m[16];

    Matrix43();
    // Rotation part from the quaternion, translation 0.
    explicit Matrix43(const Quaternion& rotation);

    // result = other x this, both affine; row 3 of the result (0, 0, 0, 1).
    void Multiply(const Matrix43& other, Matrix43& result) const;
    // this = other x this, both affine.
    void PreMultiply(const Matrix43& other);
};

// R x p + t, rows 0 to 2.
Vector3f operator*(const Vector3f& p, const Matrix43& matrix);
// The four rows applied to (p, 1), divided by w when w is not near 0.
Vector3f operator*(const Vector3f& p, const Matrix44& matrix);

static_assert(IsBitwiseMovable<Matrix44>::value && IsBitwiseMovable<Matrix43>::value,
              "matrices move bitwise");
} // namespace Nx
