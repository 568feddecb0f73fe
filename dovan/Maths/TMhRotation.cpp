/*
 * Builds rotation matrices for row vectors, turns existing matrices in place, and converts between
 * quaternions and matrices. The private helpers work on a flat row-major float array with C stored
 * columns (3 for 4x3 and 3x3, 4 for 4x4). Each public overload therefore only passes Data() and
 * its width, and each Deg form converts to radians and forwards. Most arithmetic runs in double
 * and is rounded to float once per stored element. The line, view and placement builders compose
 * the per-axis matrices with TMhMultiply and TMhInverse, and TMhLerp and TMhSlerp both hand their
 * weights to TMhQuaternionBlend.
 */
#include "Maths/TMhRotation.h"

#include "Maths/TMhMatrix.h"
#include "Maths/TMhMatrixOps.h"
#include "Maths/TMhQuaternion.h"
#include "Maths/TMhScalar.h"
#include "Maths/TMhVector.h"

#include <cstring>

namespace
{
// The two coordinates a turn about an axis mixes: about X, y and z; about Y, z
// and x; about Z, x and y. With that pairing (i, j), every per-axis rotation has
// R[i][i] = c, R[i][j] = s, R[j][i] = -s, R[j][j] = c.
struct Pair
{
    // A positive angle turns coordinate i toward coordinate j; about Z, +x goes toward +y.
    int i, j;
};
// The pairs follow the cyclic order (y, z), (z, x), (x, y), which makes every positive angle
// counter-clockwise seen from the axis tip in a right-handed frame.
constexpr Pair kAboutX = {1, 2};
constexpr Pair kAboutY = {2, 0};
constexpr Pair kAboutZ = {0, 1};

// C is the number of stored columns: 3 (4x3 and 3x3) or 4.
void Rotation(float* pf, int C, Pair p, float fAngle)
{
    // All 4 * C floats are overwritten, so pOut needs no prior content. Example about Z by 90
    // degrees: c is about 0 and s is 1, so the row (1, 0, 0) maps to about (0, 1, 0).
    const float c = TMhCos(fAngle), s = TMhSin(fAngle);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < C; ++k)
            pf[r * C + k] = (r == k) ? 1.0f : 0.0f;
    pf[p.i * C + p.i] = c;
    pf[p.i * C + p.j] = s;
    pf[p.j * C + p.i] = -s;
    pf[p.j * C + p.j] = c;
}

void Rotate(float* pf, int C, Pair p, float fAngle, bool bWorld)
{
    // c and s are widened to double so each mixed element is formed in double and rounded once
    // when stored.
    const double c = TMhCos(fAngle), s = TMhSin(fAngle);
    if (bWorld)
    {
        // m x R, column-wise over all four rows: the translation turns too.
        for (int r = 0; r < 4; ++r)
        {
            float* pfRow = pf + r * C;
            // Both old values are held before either store; writing pfRow[p.i] first would feed
            // the new value into pfRow[p.j].
            const double a = pfRow[p.i], b = pfRow[p.j];
            pfRow[p.i] = static_cast<float>(a * c - b * s);
            pfRow[p.j] = static_cast<float>(a * s + b * c);
        }
        return;
    }
    // R x m on the 3x3 part: translation and fourth column stay.
    float* pfI = pf + p.i * C;
    float* pfJ = pf + p.j * C;
    // k stops at 3, so with C = 4 the fourth column of rows i and j keeps its values, and row 3 is
    // never touched.
    for (int k = 0; k < 3; ++k)
    {
        // Rows i and j are both read before either is written, for the same reason as in the world
        // branch.
        const double a = pfI[k], b = pfJ[k];
        pfI[k] = static_cast<float>(c * a + s * b);
        pfJ[k] = static_cast<float>(-s * a + c * b);
    }
}

// The 3x3 part of the turn about a unit axis by minus the angle, into a matrix
// that already is the identity.
template <class M> bool AxisMatrix(M* pR, const TMhVector3* pAxis, float fAngle)
{
    // a is the textbook Rodrigues matrix for column vectors; stored as rows and applied to row
    // vectors it acts as its transpose, which is where the minus comes from.
    const double c = TMhCos(fAngle), s = TMhSin(fAngle);
    const float fSquared = TMhLengthSquared(pAxis);
    // Returning here leaves every element of pR unwritten.
    if (fSquared < TMH_EPSILON)
        return false;
    TMhVector3 axis = *pAxis;
    // Squared lengths in [0.9, 1.1] count as unit, so an axis with squared length 1.05 is used as
    // given, without the square root.
    if (fSquared < 0.9f || fSquared > 1.1f)
        TMhNormalize(&axis, TMhSqrt(fSquared));
    const double x = axis.x, y = axis.y, z = axis.z, t = 1.0 - c;
    const double a[3][3] = {{x * x * t + c, x * y * t - z * s, x * z * t + y * s},
                            {y * x * t + z * s, y * y * t + c, y * z * t - x * s},
                            {z * x * t - y * s, z * y * t + x * s, z * z * t + c}};
    // Only the 3x3 block is written; the rest of pR keeps what M's construction gave it.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            pR->m[r][k] = static_cast<float>(a[r][k]);
    return true;
}

template <class M> void RotateAxis(M* pOut, const M* pIn, const TMhVector3* pAxis, float fAngle, bool bWorld)
{
    M r;
    // A too-short axis leaves pOut untouched, not even a copy of pIn.
    if (!AxisMatrix(&r, pAxis, fAngle))
        return;
    // World puts R on the right, so the turn comes after pIn and about the parent's origin; local
    // puts it first.
    if (bWorld)
        TMhMultiply(pOut, pIn, &r);
    else
        TMhMultiply(pOut, &r, pIn);
}

void QuaternionToRows(float* pf, int C, const TMhQuaternion* pQ)
{
    // Example q = (0, 0, 0.7071, 0.7071): zz = wz = 1, giving rows (0, -1, 0), (1, 0, 0), (0, 0,
    // 1), so the row (1, 0, 0) maps to (0, -1, 0), a turn of -90 degrees about Z.
    const double x = pQ->x, y = pQ->y, z = pQ->z, w = pQ->w;
    const float x2 = static_cast<float>(2.0 * x), y2 = static_cast<float>(2.0 * y),
                z2 = static_cast<float>(2.0 * z);
    // Each product rounded to float, as the rows are built from them.
    auto f = [](double d) { return static_cast<double>(static_cast<float>(d)); };
    const double xx = f(x * x2), yy = f(y * y2), zz = f(z * z2);
    const double xy = f(x * y2), xz = f(x * z2), yz = f(y * z2);
    const double wx = f(w * x2), wy = f(w * y2), wz = f(w * z2);
    const double a[3][3] = {{1.0 - (yy + zz), xy - wz, xz + wy},
                            {xy + wz, 1.0 - (xx + zz), yz - wx},
                            {xz - wy, yz + wx, 1.0 - (xx + yy)}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            pf[r * C + k] = static_cast<float>(a[r][k]);
}

void RowsToQuaternion(TMhQuaternion* pQ, const float* pf, int C)
{
    // Inverts QuaternionToRows: there m(2,1) - m(1,2) = 4wx and so on, and for a unit q the trace
    // is 4w^2 - 1, so s = 2|w| and each component is such a sum or difference times 0.5 / s.
    auto m = [pf, C](int r, int k) { return static_cast<double>(pf[r * C + k]); };
    const float fTrace = static_cast<float>(m(0, 0) + m(1, 1) + m(2, 2));
    double x, y, z, w;
    // The branches take the largest of |w|, |x|, |y|, |z| from the square root so s stays away
    // from zero; trace > 0 means |w| > 1/2. Example identity: trace 3, s = 2, w = 1, x = y = z =
    // 0.
    if (fTrace > 0.0f)
    {
        const double s = TMhSqrt(static_cast<float>(fTrace + 1.0));
        const double f = 0.5 / s;
        w = s / 2;
        x = (m(2, 1) - m(1, 2)) * f;
        y = (m(0, 2) - m(2, 0)) * f;
        z = (m(1, 0) - m(0, 1)) * f;
    }
    else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2))
    {
        const double s = TMhSqrt(static_cast<float>(m(0, 0) + 1.0 - m(1, 1) - m(2, 2)));
        const double f = 0.5 / s;
        x = s / 2;
        y = (m(1, 0) + m(0, 1)) * f;
        z = (m(2, 0) + m(0, 2)) * f;
        w = (m(2, 1) - m(1, 2)) * f;
    }
    else if (m(2, 2) < m(1, 1))
    {
        // Reached when m(0,0) is not strictly the largest; m(1,1) wins only when strictly above
        // m(2,2), so a tie between them goes to the z branch.
        const double s = TMhSqrt(static_cast<float>(m(1, 1) + 1.0 - m(0, 0) - m(2, 2)));
        const double f = 0.5 / s;
        y = s / 2;
        x = (m(0, 1) + m(1, 0)) * f;
        z = (m(1, 2) + m(2, 1)) * f;
        w = (m(0, 2) - m(2, 0)) * f;
    }
    else
    {
        const double s = TMhSqrt(static_cast<float>(m(2, 2) + 1.0 - m(0, 0) - m(1, 1)));
        const double f = 0.5 / s;
        z = s / 2;
        x = (m(2, 0) + m(0, 2)) * f;
        y = (m(2, 1) + m(1, 2)) * f;
        w = (m(1, 0) - m(0, 1)) * f;
    }
    // In the trace branch w = s / 2 is positive, so q and -q, which QuaternionToRows maps to the
    // same matrix, both come back with positive w.
    pQ->Set(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w));
}
} // namespace

// The 4x3 forms pass C = 3, so the translation row comes out zero; the 4x4 forms pass C = 4 and
// get identity outside the turned block.
void TMhRotationX(TMhMatrix43* pOut, float fAngle)
{
    Rotation(pOut->Data(), 3, kAboutX, fAngle);
}

void TMhRotationY(TMhMatrix43* pOut, float fAngle)
{
    Rotation(pOut->Data(), 3, kAboutY, fAngle);
}

void TMhRotationZ(TMhMatrix43* pOut, float fAngle)
{
    Rotation(pOut->Data(), 3, kAboutZ, fAngle);
}

void TMhRotationX(TMhMatrix44* pOut, float fAngle)
{
    Rotation(pOut->Data(), 4, kAboutX, fAngle);
}

void TMhRotationY(TMhMatrix44* pOut, float fAngle)
{
    Rotation(pOut->Data(), 4, kAboutY, fAngle);
}

void TMhRotationZ(TMhMatrix44* pOut, float fAngle)
{
    Rotation(pOut->Data(), 4, kAboutZ, fAngle);
}

// The radians are rounded to float before the cosine is taken, so 90 degrees need not give a
// cosine of exactly 0.
void TMhDegRotationX(TMhMatrix43* pOut, float fDegrees)
{
    TMhRotationX(pOut, TMhDegToRad(fDegrees));
}

void TMhDegRotationY(TMhMatrix43* pOut, float fDegrees)
{
    TMhRotationY(pOut, TMhDegToRad(fDegrees));
}

void TMhDegRotationZ(TMhMatrix43* pOut, float fDegrees)
{
    TMhRotationZ(pOut, TMhDegToRad(fDegrees));
}

void TMhDegRotationX(TMhMatrix44* pOut, float fDegrees)
{
    TMhRotationX(pOut, TMhDegToRad(fDegrees));
}

void TMhDegRotationY(TMhMatrix44* pOut, float fDegrees)
{
    TMhRotationY(pOut, TMhDegToRad(fDegrees));
}

void TMhDegRotationZ(TMhMatrix44* pOut, float fDegrees)
{
    TMhRotationZ(pOut, TMhDegToRad(fDegrees));
}

// Unlike TMhRotationX this keeps the matrix's contents and mixes the turn into them.
void TMhRotateX(TMhMatrix43* pM, float fAngle, bool bWorld)
{
    Rotate(pM->Data(), 3, kAboutX, fAngle, bWorld);
}

void TMhRotateY(TMhMatrix43* pM, float fAngle, bool bWorld)
{
    Rotate(pM->Data(), 3, kAboutY, fAngle, bWorld);
}

void TMhRotateZ(TMhMatrix43* pM, float fAngle, bool bWorld)
{
    Rotate(pM->Data(), 3, kAboutZ, fAngle, bWorld);
}

void TMhRotateX(TMhMatrix44* pM, float fAngle, bool bWorld)
{
    Rotate(pM->Data(), 4, kAboutX, fAngle, bWorld);
}

void TMhRotateY(TMhMatrix44* pM, float fAngle, bool bWorld)
{
    Rotate(pM->Data(), 4, kAboutY, fAngle, bWorld);
}

void TMhRotateZ(TMhMatrix44* pM, float fAngle, bool bWorld)
{
    Rotate(pM->Data(), 4, kAboutZ, fAngle, bWorld);
}

void TMhDegRotateX(TMhMatrix43* pM, float fDegrees, bool bWorld)
{
    TMhRotateX(pM, TMhDegToRad(fDegrees), bWorld);
}

void TMhDegRotateY(TMhMatrix43* pM, float fDegrees, bool bWorld)
{
    TMhRotateY(pM, TMhDegToRad(fDegrees), bWorld);
}

void TMhDegRotateZ(TMhMatrix43* pM, float fDegrees, bool bWorld)
{
    TMhRotateZ(pM, TMhDegToRad(fDegrees), bWorld);
}

void TMhDegRotateX(TMhMatrix44* pM, float fDegrees, bool bWorld)
{
    TMhRotateX(pM, TMhDegToRad(fDegrees), bWorld);
}

void TMhDegRotateY(TMhMatrix44* pM, float fDegrees, bool bWorld)
{
    TMhRotateY(pM, TMhDegToRad(fDegrees), bWorld);
}

void TMhDegRotateZ(TMhMatrix44* pM, float fDegrees, bool bWorld)
{
    TMhRotateZ(pM, TMhDegToRad(fDegrees), bWorld);
}

void TMhRotateAxis(TMhMatrix43* pOut, const TMhMatrix43* pIn, const TMhVector3* pAxis, float fAngle,
                   bool bWorld)
{
    RotateAxis(pOut, pIn, pAxis, fAngle, bWorld);
}

void TMhRotateAxis(TMhMatrix44* pOut, const TMhMatrix44* pIn, const TMhVector3* pAxis, float fAngle,
                   bool bWorld)
{
    RotateAxis(pOut, pIn, pAxis, fAngle, bWorld);
}

void TMhDegRotateAxis(TMhMatrix43* pOut, const TMhMatrix43* pIn, const TMhVector3* pAxis, float fDegrees,
                      bool bWorld)
{
    TMhRotateAxis(pOut, pIn, pAxis, TMhDegToRad(fDegrees), bWorld);
}

void TMhDegRotateAxis(TMhMatrix44* pOut, const TMhMatrix44* pIn, const TMhVector3* pAxis, float fDegrees,
                      bool bWorld)
{
    TMhRotateAxis(pOut, pIn, pAxis, TMhDegToRad(fDegrees), bWorld);
}

void TMhRotationAboutLine(TMhMatrix44* pOut, const TMhVector3* pPoint, const TMhVector3* pAxis, float fAngle)
{
    const TMhVector3& p = *pPoint;
    const TMhVector3& a = *pAxis;
    // An axis with no x or y part lies along z, where fH below would be 0 and divide; this branch
    // avoids it.
    if (a.x == 0.0f && a.y == 0.0f)
    {
        // Along z: move the point to the origin, turn, move back. A zero axis has
        // no turn to make.
        TMhMatrix44 t, r;
        t.m[3][0] = -p.x;
        t.m[3][1] = -p.y;
        t.m[3][2] = -p.z;
        // A negative z turns by -fAngle about +z, which is the same turn as +fAngle about -z; with
        // z = 0 as well, r keeps its construction value.
        if (a.z > 0.0f)
            TMhRotationZ(&r, fAngle);
        else if (a.z < 0.0f)
            TMhRotationZ(&r, -fAngle);
        TMhMultiply(pOut, &t, &r);
        // Adding p to the translation row equals multiplying by T(p) last, because t x r has last
        // column (0, 0, 0, 1); p x (t x r) + p = p keeps the point fixed.
        pOut->m[3][0] += p.x;
        pOut->m[3][1] += p.y;
        pOut->m[3][2] += p.z;
        return;
    }

    // M1 takes the axis onto +x (with the point to the origin), M2 takes it back.
    const float fL = TMhLength(pAxis);
    const float fH =
        TMhSqrt(static_cast<float>(static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y));
    // ex, ey give the axis's horizontal heading; ch and sz are the cosine and sine of its
    // elevation.
    const float ex = a.x / fH, ey = a.y / fH, ch = fH / fL, sz = a.z / fL;
    // With the unit axis u = (ex ch, ey ch, sz), u x m1 = (ch^2 + sz^2, 0, 0) = (1, 0, 0). For
    // axis (1, 0, 0), m1's rotation is the identity.
    TMhMatrix44 m1(ex * ch, -ey, -ex * sz, 0, ey * ch, ex, -ey * sz, 0, sz, 0, ch, 0, 0, 0, 0, 1);
    TMhVector3 back = -p;
    // m1 has no translation yet, so this gives -p turned by m1, the translation of T(-p) x m1.
    TMhTransformPoint(&back, &back, &m1);
    m1.m[3][0] = back.x;
    m1.m[3][1] = back.y;
    m1.m[3][2] = back.z;
    // m2's 3x3 block is the transpose, and so the inverse, of m1's, and its translation p undoes
    // the first move.
    const TMhMatrix44 m2(ch * ex, ch * ey, sz, 0, -ey, ex, 0, 0, -sz * ex, -sz * ey, ch, 0, p.x, p.y, p.z, 1);
    TMhMatrix44 turn;
    TMhRotationX(&turn, fAngle);
    // Row vectors apply the left factor first: align with m1, turn about X where the axis now
    // lies, restore with m2.
    TMhMultiply(pOut, &m1, &turn);
    TMhMultiply(pOut, pOut, &m2);
}

void TMhRotationAboutLine(TMhMatrix43* pOut, const TMhVector3* pPoint, const TMhVector3* pAxis, float fAngle)
{
    TMhMatrix44 m;
    TMhRotationAboutLine(&m, pPoint, pAxis, fAngle);
    TMhToMatrix43(pOut, &m);
}

void TMhDegRotationAboutLine(TMhMatrix44* pOut, const TMhVector3* pPoint, const TMhVector3* pAxis,
                             float fDegrees)
{
    TMhRotationAboutLine(pOut, pPoint, pAxis, TMhDegToRad(fDegrees));
}

void TMhDegRotationAboutLine(TMhMatrix43* pOut, const TMhVector3* pPoint, const TMhVector3* pAxis,
                             float fDegrees)
{
    TMhRotationAboutLine(pOut, pPoint, pAxis, TMhDegToRad(fDegrees));
}

void TMhViewMatrix(TMhMatrix43* pOut, const TMhVector3* pEye, const TMhVector3* pDirection,
                   const TMhVector3* pUp)
{
    const TMhVector3& d = *pDirection;
    const TMhVector3& up = *pUp;
    const float h =
        TMhSqrt(static_cast<float>(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y));
    const float l = TMhSqrt(static_cast<float>(static_cast<double>(h) * h + static_cast<double>(d.z) * d.z));
    const float u = TMhLength(pUp);
    // A direction under 1e-5 long has no heading or pitch to build from.
    if (TMhAbsF(l) < TMH_EPSILON)
    {
        TMhIdentity(pOut);
        return;
    }
    // (a, b, 0) is the horizontal right vector; cp, sp the cosine and sine of
    // the pitch. Looking straight up or down counts as looking along +y.
    double a = 1.0, b = 0.0, cp = 1.0, sp = 0.0;
    if (TMhAbsF(h) >= TMH_EPSILON)
    {
        // (a, b, 0) = (d.y, -d.x, 0) / h is the direction crossed with world +Z. Example d = (0,
        // 1, 0): a = 1, b = 0, cp = 1, sp = 0.
        a = static_cast<float>(d.y / static_cast<double>(h));
        b = static_cast<float>(-d.x / static_cast<double>(h));
        cp = static_cast<float>(h / static_cast<double>(l));
        sp = static_cast<float>(d.z / static_cast<double>(l));
    }
    // k: cosine of the roll; q: its sine, never negative.
    const double k = static_cast<float>((b * sp * up.x - a * sp * up.y + cp * up.z) / u);
    const float r = static_cast<float>(1.0 - k * k);
    // An r under 1e-5, including a slightly negative r from rounding, gives q = 0 and no roll; the
    // square root of a negative would be not-a-number.
    const double q = TMhAbsF(r) < TMH_EPSILON ? 0.0 : TMhSqrt(r);

    // Each row is one camera axis: k right - q camUp, forward d / l, and q right + k camUp.
    // Example d = (0, 1, 0), up = (0, 0, 1): k = 1, q = 0, so the block is the identity.
    const double aCols[3][3] = {{a * k - b * sp * q, b * k + a * sp * q, -cp * q},
                                {-b * cp, a * cp, sp},
                                {a * q + b * sp * k, b * q - a * sp * k, cp * k}};
    // Stored as columns, so a world point times the matrix gives its dot product with each camera
    // axis.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            pOut->m[row][c] = static_cast<float>(aCols[c][row]);
    // Each translation element is minus the eye's dot product with that column, so the eye maps to
    // the origin.
    for (int c = 0; c < 3; ++c)
        pOut->m[3][c] = static_cast<float>(-(static_cast<double>(pEye->x) * pOut->m[0][c] +
                                             static_cast<double>(pEye->y) * pOut->m[1][c] +
                                             static_cast<double>(pEye->z) * pOut->m[2][c]));
}

void TMhPlacementMatrix(TMhMatrix43* pOut, const TMhVector3* pPosition, const TMhVector3* pDirection,
                        const TMhVector3* pUp, const TMhVector3* pScale)
{
    // pPosition and pScale, unlike pDirection and pUp, are dereferenced without a null test.
    const TMhVector3 f = pDirection ? *pDirection / TMhLength(pDirection) : TMhVector3(0, 0, -1);
    const float h =
        TMhSqrt(static_cast<float>(static_cast<double>(f.x) * f.x + static_cast<double>(f.y) * f.y));

    // C turns local -Y onto f.
    TMhMatrix44 c;
    // A direction within 1e-5 of vertical has no heading; 90 or -90 degrees about X maps f = (0,
    // 0, 1) or (0, 0, -1) onto (0, -1, 0).
    if (h <= TMH_EPSILON)
    {
        TMhRotationX(&c, TMhDegToRad(f.z > 0.0f ? 90.0f : -90.0f));
    }
    else
    {
        // a turns f's horizontal part onto -Y, giving (0, -h, f.z), and b lifts that onto (0, -1,
        // 0). So f x C = -Y, and the inverse taken below carries local -Y onto f. Example f = (1,
        // 0, 0): cosine 0, sine -1.
        const float fCosZ = -f.y / h, fSinZ = -f.x / h;
        const TMhMatrix44 a(fCosZ, fSinZ, 0, 0, -fSinZ, fCosZ, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        const TMhMatrix44 b(1, 0, 0, 0, 0, h, f.z, 0, 0, -f.z, h, 0, 0, 0, 0, 1);
        TMhMultiply(&c, &a, &b);
    }

    // D rolls about local Y so that local +Z follows up.
    TMhMatrix44 d;
    if (pUp)
    {
        TMhVector3 w = *pUp / TMhLength(pUp);
        // w is up after C; D uses cosine w.z and sine -w.x, which sends w's x part to 0 and its xz
        // part onto +Z.
        w *= TMhMatrix33(c);
        d.m[0][0] = d.m[2][2] = w.z;
        d.m[0][2] = w.x;
        d.m[2][0] = -w.x;
    }

    // An up vector along the direction makes C x D singular: the inverse then
    // leaves F the identity, which keeps the result finite and defined.
    TMhMatrix44 cd, fInv;
    TMhMultiply(&cd, &c, &d);
    TMhInverse(&fInv, &cd);

    // g scales along the parent's axes because it comes after the rotation in fInv x g.
    const TMhMatrix44 g(pScale->x, 0, 0, 0, 0, pScale->y, 0, 0, 0, 0, pScale->z, 0, 0, 0, 0, 1);
    TMhMatrix44 hM;
    TMhMultiply(&hM, &fInv, &g);
    TMhToMatrix43(pOut, &hM);
    // The position is added last, so it is neither turned nor scaled.
    pOut->m[3][0] += pPosition->x;
    pOut->m[3][1] += pPosition->y;
    pOut->m[3][2] += pPosition->z;
}

void TMhQuaternionToMatrix(TMhMatrix33* pOut, const TMhQuaternion* pQ)
{
    QuaternionToRows(pOut->Data(), 3, pQ);
}

void TMhQuaternionToMatrix(TMhMatrix44* pOut, const TMhQuaternion* pQ)
{
    QuaternionToRows(pOut->Data(), 4, pQ);
}

void TMhMatrixToQuaternion(TMhQuaternion* pOut, const TMhMatrix33* pM)
{
    RowsToQuaternion(pOut, pM->Data(), 3);
}

void TMhMatrixToQuaternion(TMhQuaternion* pOut, const TMhMatrix44* pM)
{
    RowsToQuaternion(pOut, pM->Data(), 4);
}

void TMhNormalize(TMhQuaternion* pQ)
{
    // The reciprocal is formed in double, rounded to float, and TMhScale multiplies all four
    // components by it.
    const float fInverse = static_cast<float>(1.0 / TMhLength(pQ));
    TMhScale(pQ, pQ, fInverse);
}

void TMhMultiply(TMhQuaternion* pOut, const TMhQuaternion* pA, const TMhQuaternion* pB)
{
    // All eight inputs are copied before Set, which is why pOut may alias pA or pB.
    const double ax = pA->x, ay = pA->y, az = pA->z, aw = pA->w;
    const double bx = pB->x, by = pB->y, bz = pB->z, bw = pB->w;
    pOut->Set(static_cast<float>(aw * bx + ax * bw + ay * bz - az * by),
              static_cast<float>(aw * by - ax * bz + ay * bw + az * bx),
              static_cast<float>(aw * bz + ax * by - ay * bx + az * bw),
              static_cast<float>(aw * bw - ax * bx - ay * by - az * bz));
}

TMhQuaternion* TMhQuaternionBlend(TMhQuaternion* pOut, const TMhQuaternion* pA, const TMhQuaternion* pB,
                                  float t, float d, float fAngle, float fSinAngle)
{
    // The linear weights stay unless fSinAngle is nonzero. Example t = 0.5, fAngle = pi/3: each
    // weight is sin(pi/6) / 0.866 = 0.577.
    float fWa = 1.0f - t, fWb = t;
    if (fSinAngle != 0.0f)
    {
        fWa = static_cast<float>(TMhSin((1.0f - t) * fAngle) / static_cast<double>(fSinAngle));
        fWb = static_cast<float>(TMhSin(t * fAngle) / static_cast<double>(fSinAngle));
    }
    // Only b's weight flips, so with d < 0 the blend heads toward -b, the same rotation as b;
    // linear t = 0.5 gives 0.5 a - 0.5 b.
    const double dWb = d < 0.0f ? -static_cast<double>(fWb) : fWb;
    for (int i = 0; i < 4; ++i)
        pOut->Data()[i] = static_cast<float>(pA->Data()[i] * static_cast<double>(fWa) + pB->Data()[i] * dWb);
    return pOut;
}

TMhQuaternion* TMhLerp(TMhQuaternion* pOut, const TMhQuaternion* pA, const TMhQuaternion* pB, float t)
{
    // A zero fSinAngle selects the linear weights; the dot product is used only for its sign.
    return TMhQuaternionBlend(pOut, pA, pB, t, TMhDot(pA, pB), 0.0f, 0.0f);
}

TMhQuaternion* TMhSlerp(TMhQuaternion* pOut, const TMhQuaternion* pA, const TMhQuaternion* pB, float t)
{
    const float d = TMhDot(pA, pB);
    // Within 1e-5 of parallel or antiparallel the sine vanishes: blend linearly.
    const float fCos = d >= 0.0f ? d : -d;
    if (TMhAbsF(fCos - 1.0f) < TMH_EPSILON)
        return TMhQuaternionBlend(pOut, pA, pB, t, d, 0.0f, 0.0f);
    // TMhACos clamps, so a |d| rounded just above 1 cannot give not-a-number, though that case
    // already took the linear branch.
    const float fAngle = TMhACos(fCos);
    return TMhQuaternionBlend(pOut, pA, pB, t, d, fAngle, TMhSin(fAngle));
}
