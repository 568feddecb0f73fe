/*
 * Google Test cases cover the free vector functions and the vector classes. The free functions
 * tested are normalisation with its zero threshold, cross and dot products, triangle normals and
 * tangents, and element-wise operations whose output may alias an input. The class tests cover the
 * 2-, 3- and 4-component constructors, operators and queries, and products with 3x3, 4x3 and 4x4
 * matrices. Results are checked either exactly with EXPECT_EQ or per float through AllNear with
 * kExact or kTrig.
 */
#include "Maths/TMhMatrix.h"
#include "Maths/TMhQuaternion.h"
#include "Maths/TMhVector.h"
#include "Maths/TMhVectorOps.h"

#include "MathsTestHelpers.h"

#include <cmath>
#include <limits>

// ---- free functions ----

TEST(MathsVectorOps, NormalizeHonoursTheGivenLengthAndTheThreshold)
{
    // An fLength of 0 asks TMhNormalize to compute the length itself, fReturned is the length it
    // should report, and after is the vector it should leave.
    struct Case
    {
        const char* pcWhat;
        TMhVector3 v;
        float fLength;
        float fReturned;
        TMhVector3 after;
    };
    // Any length at or below 1e-5 leaves the vector untouched and returns 0, whether computed or
    // given. A given length of 10 is used as is, so (3, 4, 0) becomes (0.3, 0.4, 0) even though
    // its true length is 5.
    const Case aCases[] = {
        {"computed", {3, 4, 0}, 0.0f, 5.0f, {0.6f, 0.8f, 0}},
        {"given length taken unchecked", {3, 4, 0}, 10.0f, 10.0f, {0.3f, 0.4f, 0}},
        {"too short: unchanged", {1e-6f, 0, 0}, 0.0f, 0.0f, {1e-6f, 0, 0}},
        {"given length exactly 1e-5: unchanged", {3, 4, 0}, 1e-5f, 0.0f, {3, 4, 0}},
        {"computed length exactly 1e-5: unchanged", {1e-5f, 0, 0}, 0.0f, 0.0f, {1e-5f, 0, 0}},
        {"just above the threshold divides", {2e-5f, 0, 0}, 0.0f, 2e-5f, {1, 0, 0}},
        {"zero vector", {0, 0, 0}, 0.0f, 0.0f, {0, 0, 0}},
    };
    for (const Case& c : aCases)
    {
        // The rows are const, so each case normalises a copy.
        TMhVector3 v = c.v;
        EXPECT_NEAR(TMhNormalize(&v, c.fLength), c.fReturned, kExact) << c.pcWhat;
        EXPECT_TRUE(AllNear(v, c.after, kExact)) << c.pcWhat;
    }

    TMhVector2 v2(3, 4);
    EXPECT_EQ(TMhNormalize(&v2, 0.0f), 5.0f);
    EXPECT_TRUE(AllNear(v2, TMhVector2(0.6f, 0.8f), kExact));
    TMhVector4 v4(0, 0, 3, 4);
    EXPECT_EQ(TMhNormalize(&v4, 0.0f), 5.0f);
    EXPECT_TRUE(AllNear(v4, TMhVector4(0, 0, 0.6f, 0.8f), kExact));
    // The length here is about 7.07e-6, below the 1e-5 threshold, so the 2-component form also
    // leaves the vector unchanged.
    TMhVector2 tiny(5e-6f, 5e-6f);
    EXPECT_EQ(TMhNormalize(&tiny, 0.0f), 0.0f);
    EXPECT_EQ(tiny, TMhVector2(5e-6f, 5e-6f));
}

TEST(MathsVectorOps, CrossProducts)
{
    const TMhVector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    TMhVector3 out;
    TMhCross(&out, &x, &y);
    EXPECT_EQ(out, z);
    TMhVector3 a = x;
    // The output may be the same object as the first input, so the product must be formed before
    // any output component is written.
    TMhCross(&a, &a, &y);
    EXPECT_EQ(a, z) << "out may be a";
    TMhVector3 b = y;
    TMhCross(&b, &x, &b);
    EXPECT_EQ(b, z) << "out may be b";
    TMhCross(&out, &y, &x);
    EXPECT_EQ(out, TMhVector3(0, 0, -1));

    const TMhVector2 x2(1, 0), y2(0, 1);
    EXPECT_EQ(TMhCross(&x2, &y2), 1.0f);
    EXPECT_EQ(TMhCross(&y2, &x2), -1.0f);

    const TMhVector3 p(2, 0, 0), q(0, 3, 0);
    // p × q is (0, 0, 6), and normalising it gives z.
    TMhCrossNormalized(&out, &p, &q);
    EXPECT_TRUE(AllNear(out, z, kExact));
    // p × p is the zero vector, which has no direction, so it is written out unscaled.
    TMhCrossNormalized(&out, &p, &p);
    EXPECT_EQ(out, TMhVector3()) << "degenerate: the near-zero cross product stays";
}

TEST(MathsVectorOps, TriangleHelpers)
{
    const TMhVector3 o(0, 0, 0), x(1, 0, 0), y(0, 1, 0);
    TMhVector3 out;
    TMhTriangleNormal(&out, &o, &x, &y);
    EXPECT_EQ(out, TMhVector3(0, 0, 1));
    const TMhVector3 x2(2, 0, 0), y2(0, 2, 0);
    TMhTriangleNormal(&out, &o, &x2, &y2);
    // The edges (2,0,0) and (0,2,0) give a cross product of (0,0,4).
    EXPECT_EQ(out, TMhVector3(0, 0, 4)) << "twice the area, not normalised";

    // The middle argument is the corner. For the order x, o, y the result is -z, the opposite of
    // TMhTriangleNormal for o, x, y.
    TMhCornerNormal(&out, &x, &o, &y);
    EXPECT_TRUE(AllNear(out, TMhVector3(0, 0, -1), kExact));
    TMhCornerNormal(&out, &x2, &o, &y);
    EXPECT_TRUE(AllNear(out, TMhVector3(0, 0, -1), kExact)) << "edges are normalised first";

    // The six floats are two per corner. With the pairs (0,0), (1,0), (0,1) the tangent is x, and
    // swapping the two values in each pair gives y.
    TMhTriangleTangent(&out, &o, &x, &y, 0, 0, 1, 0, 0, 1);
    EXPECT_TRUE(AllNear(out, TMhVector3(1, 0, 0), kExact));
    TMhTriangleTangent(&out, &o, &x, &y, 0, 0, 0, 1, 1, 0);
    EXPECT_TRUE(AllNear(out, TMhVector3(0, 1, 0), kExact));
    TMhTriangleTangent(&out, &o, &y, &x, 0, 0, 0, 1, 1, 0);
    EXPECT_TRUE(AllNear(out, TMhVector3(1, 0, 0), kExact)) << "the other winding gives the same direction";
}

TEST(MathsVectorOps, DistancesDotsAndLengths)
{
    const TMhVector3 o(0, 0, 0), p(1, 2, 2);
    EXPECT_EQ(TMhDistance(&o, &p), 3.0f);
    EXPECT_EQ(TMhDistanceSquared(&p, &o), 9.0f);
    const TMhVector2 a(1, 1), b(4, 5);
    EXPECT_EQ(TMhDistance(&a, &b), 5.0f);
    EXPECT_EQ(TMhDistanceSquared(&a, &b), 25.0f);

    // Summed in double: a float sum would lose the 1 against 1e8.
    const TMhVector3 big(1e8f, 1.0f, -1e8f), ones(1, 1, 1);
    // In float, 1e8 + 1 rounds back to 1e8, and subtracting 1e8 would then leave 0 instead of 1.
    EXPECT_EQ(TMhDot(&big, &ones), 1.0f);

    const TMhVector4 v4(1, 2, 2, 4);
    EXPECT_EQ(TMhLengthSquared(&v4), 25.0f);
    EXPECT_EQ(TMhLength(&v4), 5.0f);
    const TMhQuaternion q(1, 2, 2, 4);
    // A quaternion is measured like a 4-vector: √(1+4+4+16) = 5.
    EXPECT_EQ(TMhLength(&q), 5.0f);
    EXPECT_EQ(TMhDot(&q, &q), 25.0f);
}

TEST(MathsVectorOps, ElementWiseOperationsAllowAliasing)
{
    TMhVector3 a(1, 2, 3);
    const TMhVector3 b(10, 20, 30);
    TMhAdd(&a, &a, &b);
    EXPECT_EQ(a, TMhVector3(11, 22, 33));
    TMhSub(&a, &a, &b);
    EXPECT_EQ(a, TMhVector3(1, 2, 3));
    TMhScale(&a, &a, 2.0f);
    EXPECT_EQ(a, TMhVector3(2, 4, 6));
    TMhDivide(&a, &a, 4.0f);
    EXPECT_EQ(a, TMhVector3(0.5f, 1, 1.5f));
    TMhZero(&a);
    EXPECT_EQ(a, TMhVector3());

    TMhVector4 c;
    const TMhVector4 d(1, 2, 3, 4);
    TMhCopy(&c, &d);
    EXPECT_EQ(c, d);
    TMhQuaternion q, r(1, 2, 3, 4);
    TMhAdd(&q, &r, &r);
    EXPECT_EQ(q, TMhQuaternion(2, 4, 6, 8));

    TMhVector2 e(1, -1);
    // Dividing by zero gives +inf for the positive component and -inf for the negative one.
    TMhDivide(&e, &e, 0.0f);
    EXPECT_TRUE(std::isinf(e.x) && e.x > 0 && std::isinf(e.y) && e.y < 0) << "no check for 0";
}

// ---- classes ----

TEST(MathsVectorClass, ConstructionAndAssignment)
{
    EXPECT_EQ(TMhVector2(), TMhVector2(0, 0));
    EXPECT_EQ(TMhVector3(), TMhVector3(0, 0, 0));
    EXPECT_EQ(TMhVector4(), TMhVector4(0, 0, 0, 0));

    const float af[4] = {1, 2, 3, 4};
    EXPECT_EQ(TMhVector2(af), TMhVector2(1, 2));
    EXPECT_EQ(TMhVector3(af), TMhVector3(1, 2, 3));
    EXPECT_EQ(TMhVector4(af), TMhVector4(1, 2, 3, 4));
    // Widening fills the added components with 0.
    EXPECT_EQ(TMhVector3(TMhVector2(5, 6)), TMhVector3(5, 6, 0));
    EXPECT_EQ(TMhVector4(TMhVector2(5, 6)), TMhVector4(5, 6, 0, 0));
    EXPECT_EQ(TMhVector4(TMhVector3(5, 6, 7)), TMhVector4(5, 6, 7, 0));

    TMhVector3 v;
    EXPECT_EQ(&v.Set(7, 8, 9), &v);
    EXPECT_EQ(v, TMhVector3(7, 8, 9));
    v.Set(af + 1);
    EXPECT_EQ(v, TMhVector3(2, 3, 4));
    EXPECT_EQ(&(v = af), &v);
    EXPECT_EQ(v, TMhVector3(1, 2, 3));
    float afOut[3] = {};
    v.CopyTo(afOut);
    EXPECT_EQ(afOut[2], 3.0f);
    // The check below compares addresses, so Data() must return the address of x itself.
    EXPECT_EQ(v.Data(), &v.x) << "a vector's address is its first float";
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(&v.Zero(), &v);
    EXPECT_EQ(v, TMhVector3());
}

TEST(MathsVectorClass, Operators)
{
    const TMhVector3 a(1, 2, 3), b(4, 5, 6);
    const float afB[3] = {4, 5, 6};
    EXPECT_EQ(a + b, TMhVector3(5, 7, 9));
    EXPECT_EQ(a + afB, TMhVector3(5, 7, 9));
    EXPECT_EQ(b - a, TMhVector3(3, 3, 3));
    EXPECT_EQ(a - afB, TMhVector3(-3, -3, -3));
    EXPECT_EQ(a * 2.0f, TMhVector3(2, 4, 6));
    EXPECT_EQ(b / 2.0f, TMhVector3(2, 2.5f, 3));
    EXPECT_EQ(-a, TMhVector3(-1, -2, -3));

    TMhVector3 c = a;
    EXPECT_EQ(&(c += b), &c);
    EXPECT_EQ(c, TMhVector3(5, 7, 9));
    c -= afB;
    EXPECT_EQ(c, a);
    EXPECT_EQ(&(c *= 3.0f), &c);
    EXPECT_EQ(c, TMhVector3(3, 6, 9));
    EXPECT_EQ(&(c /= 3.0f), &c);
    EXPECT_EQ(c, a);

    TMhVector2 d(1, 1);
    d += TMhVector2(1, 2);
    EXPECT_EQ(d, TMhVector2(2, 3));
    TMhVector4 e(1, 2, 3, 4);
    EXPECT_EQ(e * 0.5f, TMhVector4(0.5f, 1, 1.5f, 2));
    EXPECT_EQ(-e, TMhVector4(-1, -2, -3, -4));

    const TMhVector2 inf = TMhVector2(1, 0) / 0.0f;
    EXPECT_TRUE(std::isinf(inf.x));
    EXPECT_TRUE(std::isnan(inf.y)) << "0/0, nothing reported";
}

TEST(MathsVectorClass, QueriesAndExactComparison)
{
    EXPECT_TRUE(TMhVector2(1e-6f, -1e-6f).IsZero());
    EXPECT_FALSE(TMhVector2(0, 2e-5f).IsZero());
    // (1e-5, -1e-5, 0) has a length of about 1.41e-5 yet still counts as zero, so the threshold is
    // not applied to the length.
    EXPECT_TRUE(TMhVector3(1e-5f, -1e-5f, 0).IsZero()) << "the threshold itself counts as zero";
    EXPECT_FALSE(TMhVector4(0, 0, 0, -1e-4f).IsZero());

    const TMhVector3 x(1, 0, 0), y(0, 1, 0);
    EXPECT_EQ(x.Cross(y), TMhVector3(0, 0, 1));
    const float afY[3] = {0, 1, 0};
    EXPECT_EQ(x.Cross(afY), TMhVector3(0, 0, 1));
    EXPECT_EQ(TMhVector3(1, 2, 3).Dot(TMhVector3(4, 5, 6)), 32.0f);
    EXPECT_EQ(TMhVector3(1, 2, 2).Length(), 3.0f);
    EXPECT_EQ(TMhVector3(1, 2, 2).LengthSquared(), 9.0f);
    EXPECT_NEAR(x.Angle(y), kPi / 2, kTrig);
    EXPECT_NEAR(x.DegAngle(afY), 90.0f, 1e-4f);

    TMhVector2 v(3, 4);
    EXPECT_EQ(v.Normalize(), 5.0f);
    EXPECT_TRUE(AllNear(v, TMhVector2(0.6f, 0.8f), kExact));
    TMhVector2 zero;
    EXPECT_EQ(zero.Normalize(0.0f), 0.0f);
    EXPECT_EQ(zero, TMhVector2());

    const float f = 0.3f;
    // The two values differ only in the last bit of x, and they still compare unequal.
    EXPECT_NE(TMhVector2(f, 0), TMhVector2(std::nextafter(f, 1.0f), 0)) << "no tolerance";
    const TMhVector2 nan(std::nanf(""), 0);
    // Comparison is component-wise IEEE equality, so a vector holding NaN never equals itself.
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
}

TEST(MathsVectorClass, ProductsWithMatrices)
{
    // Rotation about z by 90 degrees with translation (10, 20, 30).
    const TMhMatrix43 m(0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30);
    const TMhVector3 p(1, 2, 3);
    EXPECT_EQ(p * m, TMhVector3(8, 21, 33)) << "a point gets the translation";
    EXPECT_EQ(p * TMhMatrix33(m), TMhVector3(-2, 1, 3)) << "a direction does not";
    TMhVector3 q = p;
    EXPECT_EQ(&(q *= m), &q);
    EXPECT_EQ(q, TMhVector3(8, 21, 33));
    q = p;
    q *= TMhMatrix33(m);
    EXPECT_EQ(q, TMhVector3(-2, 1, 3));

    // A 4x4 matrix with a projective fourth column: points are not divided by w.
    const TMhMatrix44 m44(1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 5, 6, 7, 2);
    // The first three rows form the identity and the fourth row adds (5,6,7), so the result is
    // (6,8,10). The computed w of 8 is ignored.
    EXPECT_EQ(p * m44, TMhVector3(6, 8, 10));
    q = p;
    q *= m44;
    EXPECT_EQ(q, TMhVector3(6, 8, 10));

    const TMhVector4 h(1, 2, 3, 1);
    EXPECT_EQ(h * m, TMhVector4(8, 21, 33, 1)) << "w kept";
    EXPECT_EQ(TMhVector4(1, 2, 3, 0) * m, TMhVector4(-2, 1, 3, 0)) << "w = 0 drops the translation";
    // The fourth column is (1,1,1,2), so w = 1·1 + 2·1 + 3·1 + 1·2 = 8.
    EXPECT_EQ(h * m44, TMhVector4(6, 8, 10, 8)) << "w is the fourth column's product";
    TMhVector4 g = h;
    g *= m44;
    EXPECT_EQ(g, TMhVector4(6, 8, 10, 8));
    g = h;
    g *= m;
    EXPECT_EQ(g, TMhVector4(8, 21, 33, 1));
}
