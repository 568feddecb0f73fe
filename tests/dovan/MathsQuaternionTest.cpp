/*
 * Checks the TMhQuaternion class: construction, the chaining setters, the arithmetic operators and
 * its own blends, together with its conversions to and from rotation matrices. Components are read
 * and written in x, y, z, w order, so the array forms put w last. Expected matrices come from the
 * per-axis builders in TMhRotation, which ties the class's sign convention to theirs.
 */
#include "Maths/TMhMatrix.h"
#include "Maths/TMhQuaternion.h"
#include "Maths/TMhRotation.h"

#include "MathsTestHelpers.h"

#include <cmath>
#include <type_traits>

TEST(MathsQuaternionClass, ConstructionAndAssignment)
{
    EXPECT_EQ(TMhQuaternion(), TMhQuaternion(0, 0, 0, 1));
    const float af[4] = {1, 2, 3, 4};
    // The array form reads x, y, z, w in that order, so af[3] lands in w.
    const TMhQuaternion q(af);
    EXPECT_EQ(q, TMhQuaternion(1, 2, 3, 4));
    TMhQuaternion r;
    // The setters return *this, which the address comparisons check so that calls can be chained.
    EXPECT_EQ(&r.Set(5, 6, 7, 8), &r);
    EXPECT_EQ(r, TMhQuaternion(5, 6, 7, 8));
    r.Set(af);
    EXPECT_EQ(r, q);
    EXPECT_EQ(&(r = af), &r);
    float afOut[4] = {};
    r.CopyTo(afOut);
    EXPECT_EQ(afOut[3], 4.0f);
    EXPECT_EQ(&r.Zero(), &r);
    EXPECT_EQ(r, TMhQuaternion(0, 0, 0, 0)) << "Zero clears w too";
    EXPECT_TRUE(r.IsZero());
    // Identity resets the zeroed quaternion to the default (0, 0, 0, 1).
    EXPECT_EQ(r.Identity(), TMhQuaternion());
    EXPECT_FALSE(TMhQuaternion().IsZero());
    // IsZero has a tolerance: components up to 1e-5 in size, w included, still count as zero.
    EXPECT_TRUE(TMhQuaternion(1e-6f, -1e-6f, 0, 1e-5f).IsZero());
}

TEST(MathsQuaternionClass, SetAxisAngleStoresMinusCosine)
{
    // The library's convention, kept: w = -cos(angle / 2), so that ToMatrix turns
    // counter-clockwise about the axis as TMhRotationZ does.
    const TMhVector3 z(0, 0, 1);
    TMhQuaternion q;
    EXPECT_EQ(&q.SetAxisAngle(z, 0.8f), &q);
    // At 0.8 radians about the unit z axis: z = sin(0.4) and w = -cos(0.4).
    EXPECT_TRUE(AllNear(q, TMhQuaternion(0, 0, std::sin(0.4f), -std::cos(0.4f)), kTrig));
    TMhMatrix43 m(false), expected;
    q.ToMatrix(m);
    TMhRotationZ(&expected, 0.8f);
    EXPECT_TRUE(AllNear(m, expected, kTrig));

    q.SetAxisAngle(z, 0.0f);
    EXPECT_EQ(q, TMhQuaternion(0, 0, 0, -1));
    q.ToMatrix(m);
    EXPECT_TRUE(AllNear(m, TMhMatrix43(), 0.0f)) << "w = -1 is the identity rotation too";

    q.SetAxisAngle(TMhVector3(0, 0, 2), kPi);
    // With angle pi, sin(pi / 2) = 1 scales the axis (0, 0, 2) as given, and w = -cos(pi / 2) is 0
    // to within kTrig.
    EXPECT_TRUE(AllNear(q, TMhQuaternion(0, 0, 2, 0), kTrig)) << "the axis is not normalised";

    q.DegSetAxisAngle(TMhVector3(1, 0, 0), 90.0f);
    TMhMatrix44 m44;
    q.ToMatrix(m44);
    TMhMatrix44 expected44;
    TMhRotationX(&expected44, kPi / 2);
    EXPECT_TRUE(AllNear(m44, expected44, kTrig));
}

TEST(MathsQuaternionClass, MatrixConversionsTouchTheRotationOnly)
{
    TMhMatrix43 m(9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3);
    // The default quaternion is the identity turn; only the 3x3 part is written, so the
    // translation row (1, 2, 3) survives.
    TMhQuaternion().ToMatrix(m);
    EXPECT_EQ(m, TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3));

    TMhMatrix44 m44(false);
    // Entries of the fourth column set to 5 must still read 5 afterwards.
    m44.m[0][3] = m44.m[3][3] = 5.0f;
    TMhQuaternion().ToMatrix(m44);
    EXPECT_EQ(m44, TMhMatrix44(1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 5));

    TMhQuaternion q;
    q.SetAxisAngle(TMhVector3(0, 1, 0), 1.2f);
    q.ToMatrix(m);
    TMhQuaternion back;
    back.FromMatrix(m);
    // Q and -q give the same matrix, so the conversion back may return either sign.
    EXPECT_TRUE(AllNear(back, q, kTrig) || AllNear(back, -q, kTrig));
    q.ToMatrix(m44);
    TMhQuaternion back44;
    back44.FromMatrix(m44);
    // The 4x4 route must agree with the 4x3 one.
    EXPECT_TRUE(AllNear(back44, back, kTrig));
}

TEST(MathsQuaternionClass, Operators)
{
    const TMhQuaternion q(1, 2, 3, 4);
    EXPECT_EQ(q.GetConjugate(), TMhQuaternion(-1, -2, -3, 4));
    EXPECT_EQ(-q.GetConjugate(), TMhQuaternion(1, 2, 3, -4));
    EXPECT_EQ(-q, TMhQuaternion(-1, -2, -3, -4));
    TMhQuaternion c = q;
    EXPECT_EQ(&c.Conjugate(), &c);
    EXPECT_EQ(c, q.GetConjugate());

    const TMhQuaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    const float afJ[4] = {0, 1, 0, 0};
    // Hamilton product: i * j = k; the float-array overload reads afJ as x, y, z, w.
    EXPECT_EQ(i * j, k);
    EXPECT_EQ(i * afJ, k);
    TMhQuaternion p = i;
    EXPECT_EQ(&(p *= j), &p);
    EXPECT_EQ(p, k);
    p = i;
    p *= afJ;
    EXPECT_EQ(p, k);
    // Q times its conjugate is (0, 0, 0, |q| squared) with |q| squared = 1 + 4 + 9 + 16 = 30.
    EXPECT_TRUE(AllNear(q * q.GetConjugate(), TMhQuaternion(0, 0, 0, 30), kExact));

    EXPECT_EQ(q + q, TMhQuaternion(2, 4, 6, 8));
    EXPECT_EQ(q - q, TMhQuaternion(0, 0, 0, 0));
    EXPECT_EQ(q * 0.5f, TMhQuaternion(0.5f, 1, 1.5f, 2));
    EXPECT_EQ(q / 2.0f, TMhQuaternion(0.5f, 1, 1.5f, 2));
    p = q;
    EXPECT_EQ(&(p += q), &p);
    EXPECT_EQ(&(p -= q), &p);
    EXPECT_EQ(p, q);
    EXPECT_EQ(q.Dot(q), 30.0f);
    EXPECT_EQ(q.LengthSquared(), 30.0f);
    EXPECT_NEAR(q.Length(), std::sqrt(30.0f), kExact);
    EXPECT_NE(q, TMhQuaternion(1, 2, 3, std::nextafter(4.0f, 5.0f)));

    // Scaling in place returns an independent copy.
    static_assert(!std::is_reference<decltype(p *= 2.0f)>::value, "a copy, not a reference");
    static_assert(!std::is_reference<decltype(p /= 2.0f)>::value, "a copy, not a reference");
    p = q;
    // Copy is separate from p, so changing copy.x below leaves p as it is.
    TMhQuaternion copy = (p *= 2.0f);
    EXPECT_EQ(p, TMhQuaternion(2, 4, 6, 8));
    copy.x = 100.0f;
    EXPECT_EQ(p.x, 2.0f);
    copy = (p /= 2.0f);
    EXPECT_EQ(p, q);
    EXPECT_EQ(copy, q);

    TMhQuaternion n(0, 3, 0, 4);
    // (0, 3, 0, 4) has length 5, so each component is divided by 5.
    n.Normalize();
    EXPECT_TRUE(AllNear(n, TMhQuaternion(0, 0.6f, 0, 0.8f), kExact));
    TMhQuaternion zero(0, 0, 0, 0);
    // Length 0 is not checked for, so dividing by it leaves not-a-number.
    zero.Normalize();
    EXPECT_TRUE(std::isnan(zero.x)) << "not-a-number, nothing reported";
}

TEST(MathsQuaternionClass, StaticBlends)
{
    // B is a quarter turn about z in half-angle form; a is the identity.
    const TMhQuaternion a, b(0, 0, std::sin(kPi / 4), std::cos(kPi / 4));
    TMhQuaternion out;
    EXPECT_EQ(&TMhQuaternion::Slerp(out, a, b, 1.0f), &out);
    EXPECT_TRUE(AllNear(out, b, kTrig));
    EXPECT_EQ(&TMhQuaternion::Lerp(out, a, b, 0.0f), &out);
    EXPECT_TRUE(AllNear(out, a, kTrig));
    TMhQuaternion::Lerp(out, a, b, 0.5f);
    // The two unit quaternions are pi / 4 apart as 4D vectors, so their straight-line midpoint has
    // length cos(pi / 8), about 0.92.
    EXPECT_LT(out.Length(), 1.0f) << "not normalised";
}
