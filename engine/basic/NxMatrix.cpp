/*
 * Builds, combines and applies column-major 4x4 matrices. Helpers in the anonymous namespace do
 * the shared work. SetRotation fills only the rotation block. The two product helpers compute into
 * a temporary and then copy, so the output may be one of the inputs. Minors holds the 2x2 minors
 * that Determinant and Invert both use. Members that take an affine matrix ignore its row 3 and
 * read it as (0, 0, 0, 1).
 */
#include "basic/NxMatrix.h"

#include <cmath>
#include <cstring>

namespace Nx
{
namespace
{
// The rotation part of a unit quaternion into m[0..10]; m[3], m[7], m[11] zero.
void SetRotation(float* m, const Quaternion& q)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    // Column-major rotation matrix of a unit quaternion. For 90 degrees about z, z = w = 0.7071:
    // m[0] = 1 - 2(0.5) = 0, m[1] = 2(0.5) = 1 and m[4] = -1, so the x axis turns onto y. A
    // quaternion that is not unit gives a scaled result.
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y + z * w);
    m[2] = 2 * (x * z - y * w);
    m[3] = 0;
    m[4] = 2 * (x * y - z * w);
    m[5] = 1 - 2 * (x * x + z * z);
    m[6] = 2 * (y * z + x * w);
    m[7] = 0;
    m[8] = 2 * (x * z + y * w);
    m[9] = 2 * (y * z - x * w);
    m[10] = 1 - 2 * (x * x + y * y);
    m[11] = 0;
}

void Identity(float* m)
{
    std::memset(m, 0, sizeof(float) * 16);
    m[0] = m[5] = m[10] = m[15] = 1;
}

// out = a x b with a affine: rows 0 to 2 from four-term sums over b in full,
// row 3 copied from b. out may be b.
void AffineTimesFull(const float* a, const float* b, float* out)
{
    // r is filled first because out may be b, and b is read until the last term.
    float r[16];
    for (int c = 0; c < 4; ++c)
    {
        for (int row = 0; row < 3; ++row)
            r[4 * c + row] = a[row] * b[4 * c] + a[4 + row] * b[4 * c + 1] + a[8 + row] * b[4 * c + 2] +
                             a[12 + row] * b[4 * c + 3];
        // Row 3 is b's own, because a's row 3 counts as (0, 0, 0, 1).
        r[4 * c + 3] = b[4 * c + 3];
    }
    std::memcpy(out, r, sizeof(r));
}

// out = a x b with both affine; row 3 of out (0, 0, 0, 1). out may be b.
void AffineTimesAffine(const float* a, const float* b, float* out)
{
    float r[16];
    for (int c = 0; c < 4; ++c)
    {
        for (int row = 0; row < 3; ++row)
            r[4 * c + row] = a[row] * b[4 * c] + a[4 + row] * b[4 * c + 1] + a[8 + row] * b[4 * c + 2] +
                             (c == 3 ? a[12 + row] : 0.0f);
        r[4 * c + 3] = c == 3 ? 1.0f : 0.0f;
    }
    std::memcpy(out, r, sizeof(r));
}
} // namespace

void Matrix44::SetIdentity()
{
    Identity(m);
}

void Matrix44::Compose(const Vector3f& position, const Quaternion& rotation, float fScale)
{
    SetRotation(m, rotation);
    m[12] = position.x;
    m[13] = position.y;
    m[14] = position.z;
    m[15] = 1;
    if (fScale != 1.0f)
        ScaleRotation(fScale);
}

void Matrix44::ComposeWithPivot(const Vector3f& pivot, const Vector3f& position, const Quaternion& rotationA,
                                const Quaternion& rotationB)
{
    SetRotation(m, rotationB * rotationA);
    // The pivot goes through the combined rotation before position is added.
    m[12] = m[0] * pivot.x + m[4] * pivot.y + m[8] * pivot.z + position.x;
    m[13] = m[1] * pivot.x + m[5] * pivot.y + m[9] * pivot.z + position.y;
    m[14] = m[2] * pivot.x + m[6] * pivot.y + m[10] * pivot.z + position.z;
    m[15] = 1;
}

void Matrix44::SetScaleTranslation(const Vector3f& translation, float fScale)
{
    std::memset(m, 0, sizeof(m));
    m[0] = m[5] = m[10] = fScale;
    m[12] = translation.x;
    m[13] = translation.y;
    m[14] = translation.z;
    m[15] = 1;
}

void Matrix44::SetLookAt(const Vector3f& eye, const Vector3f& direction, const Vector3f& up)
{
    Vector3f side, upAgain;
    Vector3f::Cross(direction, up, side);
    Vector3f::Cross(side, direction, upAgain);
    m[0] = side.x;
    m[4] = side.y;
    m[8] = side.z;
    m[1] = upAgain.x;
    m[5] = upAgain.y;
    m[9] = upAgain.z;
    m[2] = -direction.x;
    m[6] = -direction.y;
    m[10] = -direction.z;
    m[3] = m[7] = m[11] = 0;
    // Translation is -R x eye, so R x eye + t = 0 and the eye lands on the origin of the view.
    m[12] = -(m[0] * eye.x + m[4] * eye.y + m[8] * eye.z);
    m[13] = -(m[1] * eye.x + m[5] * eye.y + m[9] * eye.z);
    m[14] = -(m[2] * eye.x + m[6] * eye.y + m[10] * eye.z);
    m[15] = 1;
}

void Matrix44::SetPerspective(float fFieldOfView, float fAspect, float fNear, float fFar)
{
    // 90 gives tan(22.5 degrees) = 0.4142, so f = 2.414.
    float f = 1.0f / std::tan(fFieldOfView * 0.25f * NX_DEG_TO_RAD);
    std::memset(m, 0, sizeof(m));
    m[0] = f / fAspect;
    m[5] = f;
    // With w = -z (m[11] = -1, and m[15] left 0 by the memset), z = -near maps to -1 and z = -far
    // to 1 after the divide.
    m[10] = (fFar + fNear) / (fNear - fFar);
    m[11] = -1;
    m[14] = 2 * fFar * fNear / (fNear - fFar);
}

void Matrix44::SetOrtho2D(float fWidth, float fHeight)
{
    std::memset(m, 0, sizeof(m));
    m[0] = 2 / fWidth;
    m[5] = -2 / fHeight;
    m[10] = 1;
    m[12] = -1;
    m[13] = 1;
    m[15] = 1;
}

void Matrix44::Translate(const Vector3f& v)
{
    // The move uses the current axis columns, so v is in the matrix's local frame: this x T(v).
    m[12] += m[0] * v.x + m[4] * v.y + m[8] * v.z;
    m[13] += m[1] * v.x + m[5] * v.y + m[9] * v.z;
    m[14] += m[2] * v.x + m[6] * v.y + m[10] * v.z;
}

void Matrix44::ResetRotation()
{
    // Translation and row 3 are kept.
    m[0] = m[5] = m[10] = 1;
    m[1] = m[2] = m[4] = m[6] = m[8] = m[9] = 0;
}

void Matrix44::ScaleRotation(float s)
{
    // Only the three axis columns; the translation is unchanged.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[4 * c + r] *= s;
}

void Matrix44::Scale(float s)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            m[4 * c + r] *= s;
}

void Matrix44::ScaleRows(const Vector3f& v)
{
    for (int c = 0; c < 4; ++c)
    {
        // Column 3 is included, so the translation is scaled as well.
        m[4 * c] *= v.x;
        m[4 * c + 1] *= v.y;
        m[4 * c + 2] *= v.z;
    }
}

void Matrix44::ScaleColumns(const Vector3f& v)
{
    const float k[3] = {v.x, v.y, v.z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[4 * c + r] *= k[c];
}

void Matrix44::RotateAxis(const Vector3f& axis, float fAngle)
{
    if (FloatAbs(fAngle) < NX_EPSILON)
        return;
    // Each axis column and the translation turn as a vector does.
    for (int c = 0; c < 4; ++c)
    {
        Vector3f v(m[4 * c], m[4 * c + 1], m[4 * c + 2]);
        v.Rotate(axis, fAngle);
        m[4 * c] = v.x;
        m[4 * c + 1] = v.y;
        m[4 * c + 2] = v.z;
    }
}

void Matrix44::Transpose3x3()
{
    // Swaps only the rotation block; for a pure rotation that block becomes its inverse. The
    // translation is untouched.
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[6], m[9]);
}

namespace
{
// The 2 x 2 minors shared by the determinant and the inverse.
struct Minors
{
    // s holds the minors of rows 0 and 1 of the stored layout (a[0..7]) and c those of a[8..15].
    // Their complementary products expand the determinant.
    float s[6], c[6];

    explicit Minors(const float* a)
    {
        s[0] = a[0] * a[5] - a[4] * a[1];
        s[1] = a[0] * a[6] - a[4] * a[2];
        s[2] = a[0] * a[7] - a[4] * a[3];
        s[3] = a[1] * a[6] - a[5] * a[2];
        s[4] = a[1] * a[7] - a[5] * a[3];
        s[5] = a[2] * a[7] - a[6] * a[3];
        c[5] = a[10] * a[15] - a[14] * a[11];
        c[4] = a[9] * a[15] - a[13] * a[11];
        c[3] = a[9] * a[14] - a[13] * a[10];
        c[2] = a[8] * a[15] - a[12] * a[11];
        c[1] = a[8] * a[14] - a[12] * a[10];
        c[0] = a[8] * a[13] - a[12] * a[9];
    }
    float Determinant() const
    {
        // Laplace expansion: six products of complementary 2x2 minors.
        return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
    }
};
} // namespace

float Matrix44::Determinant() const
{
    return Minors(m).Determinant();
}

void Matrix44::Invert()
{
    const float* a = m;
    Minors n(a);
    float fDet = n.Determinant();
    // Only an exact zero is refused; a nearly singular matrix is still inverted with a very large
    // k.
    if (fDet == 0.0f)
        return;
    const float* s = n.s;
    const float* c = n.c;
    float k = 1.0f / fDet;
    // Each entry is a cofactor built from the shared minors and scaled by 1/det. Everything goes
    // into r because every entry reads the whole of m.
    float r[16] = {
        (a[5] * c[5] - a[6] * c[4] + a[7] * c[3]) * k,     (-a[1] * c[5] + a[2] * c[4] - a[3] * c[3]) * k,
        (a[13] * s[5] - a[14] * s[4] + a[15] * s[3]) * k,  (-a[9] * s[5] + a[10] * s[4] - a[11] * s[3]) * k,
        (-a[4] * c[5] + a[6] * c[2] - a[7] * c[1]) * k,    (a[0] * c[5] - a[2] * c[2] + a[3] * c[1]) * k,
        (-a[12] * s[5] + a[14] * s[2] - a[15] * s[1]) * k, (a[8] * s[5] - a[10] * s[2] + a[11] * s[1]) * k,
        (a[4] * c[4] - a[5] * c[2] + a[7] * c[0]) * k,     (-a[0] * c[4] + a[1] * c[2] - a[3] * c[0]) * k,
        (a[12] * s[4] - a[13] * s[2] + a[15] * s[0]) * k,  (-a[8] * s[4] + a[9] * s[2] - a[11] * s[0]) * k,
        (-a[4] * c[3] + a[5] * c[1] - a[6] * c[0]) * k,    (a[0] * c[3] - a[1] * c[1] + a[2] * c[0]) * k,
        (-a[12] * s[3] + a[13] * s[1] - a[14] * s[0]) * k, (a[8] * s[3] - a[9] * s[1] + a[10] * s[0]) * k,
    };
    std::memcpy(m, r, sizeof(r));
}

void Matrix44::InvertAffine()
{
    // R in rows: [a b c; d e f; g h i], with R[row][col] = m[4 col + row].
    float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    // Determinant of the rotation block by the rule of Sarrus.
    float fDet = m[0] * m[5] * m[10] + m[4] * m[9] * m[2] + m[8] * m[1] * m[6] - m[8] * m[5] * m[2] -
                 m[4] * m[1] * m[10] - m[0] * m[9] * m[6];
    float k = 1.0f / fDet;
    float inv[3][3] = {{(e * i - f * h) * k, (c * h - b * i) * k, (b * f - c * e) * k},
                       {(f * g - d * i) * k, (a * i - c * g) * k, (c * d - a * f) * k},
                       {(d * h - e * g) * k, (b * g - a * h) * k, (a * e - b * d) * k}};
    // t is saved because m[12..14] are overwritten row by row while every row still needs all
    // three values.
    float t[3] = {m[12], m[13], m[14]};
    for (int row = 0; row < 3; ++row)
    {
        for (int col = 0; col < 3; ++col)
            m[4 * col + row] = inv[row][col];
        // The new translation is -R^-1 x t, so p -> R p + t is undone as p -> R^-1 (p - t).
        m[12 + row] = -(inv[row][0] * t[0] + inv[row][1] * t[1] + inv[row][2] * t[2]);
    }
    m[3] = m[7] = m[11] = 0;
    m[15] = 1;
}

void Matrix44::Multiply(const Matrix44& other, Matrix44& result) const
{
    const float* o = other.m;
    float r[16];
    // Computed into r so result may be this or other.
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[4 * c + row] = o[row] * m[4 * c] + o[4 + row] * m[4 * c + 1] + o[8 + row] * m[4 * c + 2] +
                             (c == 3 ? o[12 + row] : 0.0f);
    std::memcpy(result.m, r, sizeof(r));
}

void Matrix44::MultiplyByAffine(const Matrix44& other, Matrix44& result) const
{
    AffineTimesFull(other.m, m, result.m);
}

void Matrix44::PreMultiply(const Matrix44& other)
{
    const float* o = other.m;
    float r[16];
    // A full 4x4 product; this's row 3 takes part.
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[4 * c + row] = o[row] * m[4 * c] + o[4 + row] * m[4 * c + 1] + o[8 + row] * m[4 * c + 2] +
                             o[12 + row] * m[4 * c + 3];
    std::memcpy(m, r, sizeof(r));
}

void Matrix44::PreMultiplyAffine(const Matrix44& other)
{
    AffineTimesFull(other.m, m, m);
}

bool Matrix44::IsIdentity() const
{
    return m[0] == 1 && m[5] == 1 && m[10] == 1 && m[12] == 0 && m[13] == 0 && m[14] == 0;
}

Vector2f Matrix44::Project(const Vector3f& p) const
{
    // z is not computed; only x, y and w are needed.
    float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (!FloatIsNonZero(w))
        return Vector2f(0.5f, 0.5f);
    // Maps -1..1 after the divide to 0..1: x/w = -1 gives 0 and x/w = 1 gives 1.
    return Vector2f(x / w * 0.5f + 0.5f, y / w * 0.5f + 0.5f);
}

Vector3f Matrix44::Unproject(const Vector2f& s, float fDepth) const
{
    // The inverse of Project's mapping, with fDepth 0..1 sent to -1..1 as z.
    Vector3f n(2 * s.x - 1, 2 * s.y - 1, 2 * fDepth - 1);
    Vector3f p(m[0] * n.x + m[4] * n.y + m[8] * n.z + m[12], m[1] * n.x + m[5] * n.y + m[9] * n.z + m[13],
               m[2] * n.x + m[6] * n.y + m[10] * n.z + m[14]);
    float w = m[3] * n.x + m[7] * n.y + m[11] * n.z + m[15];
    // When w is near 0 the point comes back undivided.
    if (FloatIsNonZero(w))
        p *= 1.0f / w;
    return p;
}

Matrix43::Matrix43()
{
    Identity(m);
}

Matrix43::Matrix43(const Quaternion& rotation)
{
    // Identity first gives translation 0 and row 3 (0, 0, 0, 1), because SetRotation writes only
    // m[0..11].
    Identity(m);
    SetRotation(m, rotation);
}

void Matrix43::Multiply(const Matrix43& other, Matrix43& result) const
{
    AffineTimesAffine(other.m, m, result.m);
}

void Matrix43::PreMultiply(const Matrix43& other)
{
    AffineTimesAffine(other.m, m, m);
}

Vector3f operator*(const Vector3f& p, const Matrix43& matrix)
{
    const float* m = matrix.m;
    // Row 3 of the matrix is not read.
    return Vector3f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                    m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

Vector3f operator*(const Vector3f& p, const Matrix44& matrix)
{
    const float* m = matrix.m;
    Vector3f r(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
               m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
    float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // When |w| <= 1e-6 the point is returned undivided.
    if (FloatIsNonZero(w))
        r /= w;
    return r;
}
} // namespace Nx
