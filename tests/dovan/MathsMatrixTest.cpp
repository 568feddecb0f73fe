/*
 * Checks the matrix operations on the 4x3, 4x4 and 3x3 shapes against small matrices whose results
 * can be worked out by hand. The helpers build turns, translations and scales in row-vector form,
 * so a point is multiplied on the left and the last row of a 4x3 holds the translation. Wide turns
 * a 4x3 into a 4x4, so each check can be repeated through the wider shape and the mixed overloads.
 * Where an operation may refuse its input, out is first filled with a known value and compared
 * afterwards to show it was left as it was.
 */
#include "Maths/TMhMatrix.h"
#include "Maths/TMhMatrixOps.h"
#include "Maths/TMhVector.h"

#include "MathsTestHelpers.h"

#include <cmath>

namespace
{
// Rotation about z by 90 degrees (row vectors: x goes to y) with a translation.
TMhMatrix43 TurnZ90(float tx, float ty, float tz)
{
    // Rows are the images of x, y and z, so row 0 (0, 1, 0) sends x to y and row 1 (-1, 0, 0)
    // sends y to -x; the last three arguments form the translation row.
    return TMhMatrix43(0, 1, 0, -1, 0, 0, 0, 0, 1, tx, ty, tz);
}

TMhMatrix43 Translation(float tx, float ty, float tz)
{
    return TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, tx, ty, tz);
}

TMhMatrix43 UniformScale(float s)
{
    return TMhMatrix43(s, 0, 0, 0, s, 0, 0, 0, s, 0, 0, 0);
}

TMhMatrix44 Wide(const TMhMatrix43& m)
{
    TMhMatrix44 w;
    // The conversion writes the fourth column as (0, 0, 0, 1), as IdentityConversionAndElementWise
    // shows, so the widened matrix transforms points exactly as the 4x3 does.
    TMhToMatrix44(&w, &m);
    return w;
}

// A sentinel that no inverse produces, to see whether out was written.
TMhMatrix43 Sentinel43()
{
    TMhMatrix43 m;
    // Only the first row is overwritten; the other rows keep what the default constructor gives,
    // which these tests use as the identity.
    for (float& f : m.m[0])
        f = 777.0f;
    return m;
}
} // namespace

TEST(MathsMatrixOps, TransformsUseRowVectors)
{
    const TMhMatrix43 t = Translation(10, 20, 30);
    const TMhVector3 p(1, 2, 3);
    TMhVector3 out;
    TMhTransformPoint(&out, &p, &t);
    EXPECT_EQ(out, TMhVector3(11, 22, 33));
    TMhMatrix44 t44 = Wide(t);
    TMhTransformPoint(&out, &p, &t44);
    EXPECT_EQ(out, TMhVector3(11, 22, 33));
    t44.m[3][3] = 2.0f; // a fourth column (0, 0, 0, 2) changes nothing for points
    TMhTransformPoint(&out, &p, &t44);
    EXPECT_EQ(out, TMhVector3(11, 22, 33));

    TMhVector4 v(1, 2, 3, 0);
    TMhTransform(&v, &v, &t);
    EXPECT_EQ(v, TMhVector4(1, 2, 3, 0)) << "w = 0 drops the translation";
    // Worked for w = 2: (1, 2, 3) + 2 * (10, 20, 30) = (21, 42, 63), with w itself passed through.
    v = TMhVector4(1, 2, 3, 2);
    TMhTransform(&v, &v, &t);
    EXPECT_EQ(v, TMhVector4(21, 42, 63, 2)) << "w scales the translation and is kept";
    v = TMhVector4(1, 2, 3, 1);
    // With m[3][3] at 2, the fourth column adds 1 * 2 to w, so w comes back as 2 while x, y and z
    // match the 4x3 result.
    TMhTransform(&v, &v, &t44);
    EXPECT_EQ(v, TMhVector4(11, 22, 33, 2)) << "4x4: full product";

    // Building the 3x3 from the 4x3 drops the translation row, so (5, 5, 5) plays no part in
    // turning the direction below.
    const TMhMatrix33 r(TurnZ90(5, 5, 5));
    TMhVector3 d(1, 0, 0);
    TMhTransform(&d, &d, &r);
    EXPECT_EQ(d, TMhVector3(0, 1, 0)) << "(1, 0, 0) times the z turn is (0, 1, 0)";
}

TEST(MathsMatrixOps, ProductAppliesTheLeftOperandFirst)
{
    const TMhMatrix43 move = Translation(1, 0, 0), turn = TurnZ90(0, 0, 0);
    const TMhVector3 origin;
    TMhMatrix43 ab;
    TMhVector3 out;

    TMhMultiply(&ab, &move, &turn);
    TMhTransformPoint(&out, &origin, &ab);
    EXPECT_EQ(out, TMhVector3(0, 1, 0)) << "moved, then turned";
    TMhMultiply(&ab, &turn, &move);
    TMhTransformPoint(&out, &origin, &ab);
    EXPECT_EQ(out, TMhVector3(1, 0, 0)) << "turned, then moved";

    const TMhMatrix44 move44 = Wide(move), turn44 = Wide(turn);
    TMhMatrix44 ab44;
    TMhMultiply(&ab44, &move44, &turn44);
    TMhTransformPoint(&out, &origin, &ab44);
    EXPECT_EQ(out, TMhVector3(0, 1, 0));
    // The assignment inside the call also leaves ab holding move * turn, a z turn whose
    // translation (1, 0, 0) has been turned to (0, 1, 0), for the in-place checks that follow.
    EXPECT_TRUE(AllNear(ab44, Wide(ab = TurnZ90(0, 1, 0)), kExact));

    // In place, on either side.
    TMhMatrix43 m = move;
    // Out aliases the left operand here and the right one below; both must give the same product
    // as with separate matrices.
    TMhMultiply(&m, &m, &turn);
    EXPECT_TRUE(TMhEqual(&m, &ab));
    m = turn;
    TMhMultiply(&m, &move, &m);
    EXPECT_TRUE(TMhEqual(&m, &ab));

    // The 4x4 product sums all four terms.
    const TMhMatrix44 proj(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 2, 0);
    // Worked: row 2 of the product is 1 * row 2 + (-1) * row 3 = (0, 0, 1, -1) + (0, 0, -2, 0) =
    // (0, 0, -1, -1), which needs the fourth term; row 3 is 2 * row 2.
    TMhMultiply(&ab44, &proj, &proj);
    EXPECT_TRUE(AllNear(ab44, TMhMatrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, 2, -2), kExact));
}

TEST(MathsMatrixOps, GeneralInverseLeavesNearSingularMatricesUntouched)
{
    struct Case
    {
        const char* pcWhat;
        TMhMatrix43 in;
        bool bInverts;
    };
    // Largest float below 1e-5; with the cases at exactly 1e-5 and -1e-5 this pins the cutoff to a
    // determinant of size 1e-5 or more, of either sign.
    const float fJustBelow = std::nextafter(1e-5f, 0.0f);
    // A uniform scale s has determinant s cubed: 0.02 gives 8e-6, under the cutoff, and 0.03 gives
    // 2.7e-5, over it. In the det 0 case the second row is twice the first.
    const Case aCases[] = {
        {"scale 0.02: det 8e-6", UniformScale(0.02f), false},
        {"scale 0.03: det 2.7e-5", UniformScale(0.03f), true},
        {"det exactly 1e-5 inverts", TMhMatrix43(1e-5f, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0), true},
        {"det exactly -1e-5 inverts", TMhMatrix43(-1e-5f, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0), true},
        {"det just below 1e-5", TMhMatrix43(fJustBelow, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0), false},
        {"det 0", TMhMatrix43(1, 2, 3, 2, 4, 6, 0, 0, 1, 5, 5, 5), false},
        {"turn and move", TurnZ90(1, 2, 3), true},
        {"general affine", TMhMatrix43(2, 1, 0, 0, 3, 1, 1, 0, 4, 7, -2, 5), true},
    };
    const TMhMatrix43 sentinel = Sentinel43();
    for (const Case& c : aCases)
    {
        // Each case starts from the sentinel so that a refused inverse shows as an unchanged out.
        TMhMatrix43 out = sentinel;
        TMhInverse(&out, &c.in);
        if (!c.bInverts)
        {
            EXPECT_TRUE(TMhEqual(&out, &sentinel)) << c.pcWhat;
            continue;
        }
        TMhMatrix43 product;
        // Multiplying back instead of comparing with a known inverse means the general affine case
        // needs no hand-worked answer.
        TMhMultiply(&product, &c.in, &out);
        EXPECT_TRUE(AllNear(product, TMhMatrix43(), 1e-5f)) << c.pcWhat;

        // The same through the 4x4 shapes and the mixed forms.
        const TMhMatrix44 in44 = Wide(c.in);
        TMhMatrix44 out44;
        TMhInverse(&out44, &in44);
        EXPECT_TRUE(AllNear(out44, Wide(out), 1e-5f)) << c.pcWhat;
        TMhMatrix44 mixed44;
        // Mixed form: a 4x3 input written into a 4x4 output, expected to equal the widened 4x3
        // inverse.
        TMhInverse(&mixed44, &c.in);
        EXPECT_TRUE(AllNear(mixed44, Wide(out), 1e-5f)) << c.pcWhat;
    }

    // The 4x4 inverse keeps the same cutoff: this diagonal matrix has determinant 0.02 cubed times
    // 1, 8e-6, so out44, which starts all zeros, must stay so.
    const TMhMatrix44 singular(0.02f, 0, 0, 0, 0, 0.02f, 0, 0, 0, 0, 0.02f, 0, 0, 0, 0, 1), zeros(false);
    TMhMatrix44 out44(false);
    TMhInverse(&out44, &singular);
    EXPECT_TRUE(TMhEqual(&out44, &zeros));
}

TEST(MathsMatrixOps, InverseInPlaceAndOfProjections)
{
    TMhMatrix43 m = TurnZ90(1, 2, 3);
    // Worked: the rotation part is transposed, and the new translation is minus (1, 2, 3) times
    // that transpose, -(2, -1, 3) = (-2, 1, -3).
    TMhInverse(&m, &m);
    EXPECT_TRUE(AllNear(m, TMhMatrix43(0, -1, 0, 1, 0, 0, 0, 0, 1, -2, 1, -3), kExact));

    // A perspective-like 4x4 matrix uses its fourth column.
    const TMhMatrix44 proj(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.5f, -1, 0, 0, -2, 0);
    TMhMatrix44 inv, product;
    // The 4x4 determinant is 2 * 2 * (-1.5 * 0 - (-1) * (-2)) = -8, well clear of the cutoff, so
    // an inverse is written.
    TMhInverse(&inv, &proj);
    TMhMultiply(&product, &proj, &inv);
    EXPECT_TRUE(AllNear(product, TMhMatrix44(), 1e-5f));

    // 4x4 into 4x3 ignores the input's fourth column.
    TMhMatrix44 skewed = Wide(TurnZ90(1, 2, 3));
    skewed.m[0][3] = 9.0f;
    skewed.m[3][3] = 4.0f;
    TMhMatrix43 narrow;
    TMhInverse(&narrow, &skewed);
    EXPECT_TRUE(AllNear(narrow, TMhMatrix43(0, -1, 0, 1, 0, 0, 0, 0, 1, -2, 1, -3), kExact));
}

TEST(MathsMatrixOps, RigidInverse)
{
    // The same inverse as in the previous test: transposed rotation and translation (-2, 1, -3).
    const TMhMatrix43 expected(0, -1, 0, 1, 0, 0, 0, 0, 1, -2, 1, -3);
    const TMhMatrix44 expected44 = Wide(expected);
    const TMhMatrix43 in = TurnZ90(1, 2, 3);
    TMhMatrix43 out;
    TMhRigidInverse(&out, &in);
    EXPECT_TRUE(TMhEqual(&out, &expected));
    out = in;
    TMhRigidInverse(&out, &out);
    EXPECT_TRUE(TMhEqual(&out, &expected)) << "in place";

    TMhMatrix44 in44 = Wide(in);
    in44.m[1][3] = 5.0f; // the fourth column is ignored...
    // Out44 starts all zeros so that the (0, 0, 0, 1) fourth column can only come from the call.
    TMhMatrix44 out44(false);
    TMhRigidInverse(&out44, &in44);
    EXPECT_TRUE(TMhEqual(&out44, &expected44)) << "...and made 0, 0, 0, 1";
    TMhRigidInverse(&out, &in44);
    EXPECT_TRUE(TMhEqual(&out, &expected));
    TMhRigidInverse(&out44, &in);
    EXPECT_TRUE(TMhEqual(&out44, &expected44));

    // Not orthonormal: no test is made, the transpose is still returned.
    const TMhMatrix43 scaled = UniformScale(2.0f);
    // UniformScale(2) is its own transpose and has no translation, so the result equals the input,
    // not the true inverse with 0.5 on the diagonal.
    TMhRigidInverse(&out, &scaled);
    EXPECT_TRUE(TMhEqual(&out, &scaled));
}

TEST(MathsMatrixOps, IdentityConversionAndElementWise)
{
    TMhMatrix33 m33;
    // Setting row 1 to 7 shows that TMhIdentity overwrites every element rather than relying on a
    // fresh matrix.
    for (float& f : m33.m[1])
        f = 7.0f;
    TMhIdentity(&m33);
    EXPECT_TRUE(AllNear(m33, TMhMatrix33(), 0.0f));

    TMhMatrix44 m44(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Only the upper 3x3 becomes the identity; the fourth column (4, 8, 12, 16) and the
    // translation (13, 14, 15) are kept.
    TMhIdentityRotation(&m44);
    EXPECT_TRUE(AllNear(m44, TMhMatrix44(1, 0, 0, 4, 0, 1, 0, 8, 0, 0, 1, 12, 13, 14, 15, 16), 0.0f));
    TMhMatrix43 m43;
    // Converting to 4x3 drops the fourth column, and converting back writes it as (0, 0, 0, 1)
    // while the translation survives both ways.
    TMhToMatrix43(&m43, &m44);
    EXPECT_TRUE(AllNear(m43, TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 13, 14, 15), 0.0f));
    TMhToMatrix44(&m44, &m43);
    EXPECT_TRUE(AllNear(m44, TMhMatrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 13, 14, 15, 1), 0.0f));
    TMhIdentity(&m43);
    EXPECT_TRUE(AllNear(m43, TMhMatrix43(), 0.0f)) << "translation row becomes 0";
    TMhZero(&m44);
    EXPECT_TRUE(AllNear(m44, TMhMatrix44(false), 0.0f));

    const TMhMatrix43 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    TMhMatrix43 b;
    // Scale and Divide act on all twelve elements, translation row included.
    TMhScale(&b, &a, 2.0f);
    EXPECT_TRUE(AllNear(b, TMhMatrix43(2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24), 0.0f));
    TMhDivide(&b, &b, 4.0f);
    EXPECT_TRUE(AllNear(b, TMhMatrix43(0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 5.5f, 6), 0.0f));
    TMhAdd(&b, &a, &a);
    TMhSub(&b, &b, &a);
    EXPECT_TRUE(TMhEqual(&b, &a));
    TMhCopy(&b, &a);
    EXPECT_TRUE(TMhEqual(&b, &a));

    TMhMatrix43 scaled = a;
    // Columns x, y and z of the three rotation rows are multiplied by 2, 3 and 4; the translation
    // row (10, 11, 12) and, in the 4x4, the fourth column and the last row are left as they were.
    TMhScaleAxes(&scaled, 2, 3, 4);
    EXPECT_TRUE(AllNear(scaled, TMhMatrix43(2, 6, 12, 8, 15, 24, 14, 24, 36, 10, 11, 12), 0.0f));
    TMhMatrix44 scaled44(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
    TMhScaleAxes(&scaled44, 2, 3, 4);
    EXPECT_TRUE(AllNear(scaled44, TMhMatrix44(2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 1, 1, 1, 1), 0.0f));
}

TEST(MathsMatrixOps, EqualIsExact)
{
    TMhMatrix43 a = TurnZ90(1, 2, 3), b = a;
    EXPECT_TRUE(TMhEqual(&a, &b));
    // One step in the last place is enough to fail: TMhEqual compares with no tolerance.
    b.m[3][2] = std::nextafter(3.0f, 4.0f);
    EXPECT_FALSE(TMhEqual(&a, &b));
    b = a;
    b.m[0][0] = -0.0f;
    EXPECT_TRUE(TMhEqual(&a, &b)) << "0 and -0 compare equal as floats";
    a.m[1][1] = std::nanf("");
    EXPECT_FALSE(TMhEqual(&a, &a)) << "not-a-number is unequal even to itself";
    TMhMatrix44 c;
    EXPECT_TRUE(TMhEqual(&c, &c));
    c.m[3][3] = std::nanf("");
    EXPECT_FALSE(TMhEqual(&c, &c));
}
