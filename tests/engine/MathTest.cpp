/*
 * Checks the engine's scalar helpers, vectors, quaternions, matrices and colours against worked
 * values. Tolerance checks pin where each helper draws its zero or equality line, including NaN,
 * which is neither zero nor non-zero. Quaternions are compared by ExpectSameRotation rather than
 * component-wise, since q and -q describe one rotation. Rotation tests fix the conventions:
 * right-hand rule, the right factor of a product applied first, Euler X then Z then Y, and +Y as
 * the axis a direction quaternion turns. Colour tests trace packing, hex parsing, clamps and byte
 * wrap-around.
 */
#include "basic/NxMatrix.h"
#include "basic/NxVector.h"

#include "MathSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Nx;
using NxTest::ExpectNear;

namespace
{
// Two quaternions of the same rotation (q and -q alike).
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float fTolerance = 1e-5f)
{
    // For unit quaternions the absolute dot product is 1 exactly when both give the same rotation.
    // For example, q against -q gives -1, which fabs turns into 1.
    float fDot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    EXPECT_NEAR(fDot, 1.0f, fTolerance) << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x
                                        << " " << b.y << " " << b.z << " " << b.w;
}
} // namespace

TEST(Scalars, ToleranceRoundingAndClamps)
{
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    // FloatIsZero's threshold lies between 9.9e-7 and 1.1e-6.
    EXPECT_TRUE(FloatIsZero(9.9e-7f));
    EXPECT_FALSE(FloatIsZero(1.1e-6f));
    EXPECT_FALSE(FloatIsZero(fNan));
    EXPECT_FALSE(FloatIsNonZero(fNan));
    EXPECT_TRUE(FloatIsNonZero(-2e-6f));
    EXPECT_TRUE(FloatsNearlyEqual(1.0f, 1.0000005f));
    EXPECT_TRUE(FloatsDiffer(1.0f, 1.00001f));

    struct Round
    {
        float f;
        int32_t i;
    };
    // Halves round to even: 2.5 → 2, 3.5 → 4, -1.5 → -2, -2.5 → -2. At 1e6 the float spacing is
    // 0.0625, so 1e6 + 0.5 is exact and rounds to even 1000000.
    const Round rounds[] = {{2.5f, 2},   {3.5f, 4},  {-1.5f, -2},
                            {-2.5f, -2}, {0.49f, 0}, {1e6f + 0.5f, 1000000}};
    for (const Round& r : rounds)
        EXPECT_EQ(RoundToInt(r.f), r.i) << r.f;
    EXPECT_EQ(RoundToByteSaturated(254.4f), 254);
    EXPECT_EQ(RoundToByteSaturated(300.0f), 255);
    EXPECT_EQ(RoundToByteSaturated(-3.0f), 255) << "negative results read as unsigned saturate";

    EXPECT_EQ(ClampFloat(-1, 0, 1), 0);
    EXPECT_EQ(ClampFloat(2, 0, 1), 1);
    EXPECT_TRUE(std::isnan(ClampFloat(fNan, 0, 1)));
    EXPECT_EQ(MaxFloat(1, 2), 2);
    // Out-of-range arguments are clamped first, so 2 gives acos(1) = 0, -2 gives pi and -7 gives
    // asin(-1) = -pi/2.
    EXPECT_FLOAT_EQ(SafeAcos(2), 0);
    EXPECT_FLOAT_EQ(SafeAcos(-2), NX_PI);
    EXPECT_FLOAT_EQ(SafeAsin(-7), -NX_PI / 2);
    EXPECT_EQ(HexDigitValue('7'), 7u);
    EXPECT_EQ(HexDigitValue('c'), 12u);
    EXPECT_EQ(HexDigitValue('E'), 14u);
    EXPECT_EQ(HexDigitValue('f'), 15u);
    // A non-hex 'G' reads as 15. A char16_t digit is taken as well.
    EXPECT_EQ(HexDigitValue('G'), 15u);
    EXPECT_EQ(HexDigitValue(u'3'), 3u);
    EXPECT_FLOAT_EQ(SignedUnitFromByte(0), -1.0f);
    EXPECT_FLOAT_EQ(SignedUnitFromByte(255), 1.0f);
}

TEST(Vectors, NormalizeAndComparisons)
{
    // Vectors too short to divide fall back to a fixed unit axis: +Z in 3D and +Y in 2D.
    Vector3f zero;
    zero.Normalize();
    EXPECT_EQ(zero, Vector3f(0, 0, 1));
    Vector2f tiny(1e-7f, 0);
    tiny.Normalize();
    EXPECT_EQ(tiny.x, 0.0f);
    EXPECT_EQ(tiny.y, 1.0f);
    Vector3f v(3, 0, 4);
    v.Normalize();
    ExpectNear(v, Vector3f(0.6f, 0, 0.8f));

    // < and > hold only when every component does, so (1,5,1) and (2,2,2) are not ordered either
    // way. == tolerates a 5e-7 difference but not 1e-5.
    EXPECT_FALSE(Vector3f(1, 5, 1) < Vector3f(2, 2, 2));
    EXPECT_FALSE(Vector3f(2, 2, 2) < Vector3f(1, 5, 1));
    EXPECT_TRUE(Vector3f(1, 1, 1) < Vector3f(2, 2, 2));
    EXPECT_TRUE(Vector3f(3, 3, 3) > Vector3f(2, 2, 2));
    EXPECT_TRUE(Vector3f(1, 2, 3) == Vector3f(1.0000005f, 2, 3));
    EXPECT_FALSE(Vector3f(1, 2, 3) == Vector3f(1.00001f, 2, 3));
    // bool() treats 9e-7 components as zero. IsZero is stricter, drawing its line between 3e-7 and
    // 4e-7 per component.
    EXPECT_FALSE(bool(Vector3f(9e-7f, -9e-7f, 0)));
    EXPECT_TRUE(bool(Vector3f(0, 0, -1e-6f)));
    EXPECT_FALSE(Vector3f(4e-7f, 4e-7f, 4e-7f).IsZero());
    EXPECT_TRUE(Vector3f(3e-7f, 3e-7f, 3e-7f).IsZero());

    Vector3f a(1, 0, 0), b(0, 1, 0), c;
    Vector3f::Cross(a, b, c);
    EXPECT_EQ(c, Vector3f(0, 0, 1));
    a.Cross(b);
    EXPECT_EQ(a, Vector3f(0, 0, 1));
    EXPECT_FLOAT_EQ(Vector3f(1, 2, 2).Magnitude(), 3);
    // The differences are 0, 3 and 4, giving a distance of 5.
    EXPECT_FLOAT_EQ(Vector3f(1, 1, 1).GetDistanceTo(1, 4, 5), 5);
    Vector3f i;
    // 0.25 of the way from zero to (10, 20, 30) is (2.5, 5, 7.5).
    i.Interpolation(Vector3f(0, 0, 0), Vector3f(10, 20, 30), 0.25f);
    EXPECT_EQ(i, Vector3f(2.5f, 5, 7.5f));
    EXPECT_EQ(Vector3f(1, 2, 3).AddVector2f(Vector2f(1, 1)), Vector3f(2, 3, 3));
    EXPECT_EQ(Vector3f(3, 6, 9) / 3.0f, Vector3f(1, 2, 3));
    // Component-wise: 6/2 = 3 and 8/4 = 2.
    Vector2f d = Vector2f(6, 8) / Vector2i(2, 4);
    EXPECT_EQ(d.x, 3);
    EXPECT_EQ(d.y, 2);
    EXPECT_TRUE(Vector2i(3, -4) == Vector2i(3, -4));
}

TEST(Vectors, RotationsFollowTheRightHandRule)
{
    // Counter-clockwise about the axis, so +X turns onto +Y. An angle of 5e-7 leaves the vector
    // exactly as it was.
    Vector3f v(1, 0, 0);
    v.Rotate(Vector3f(0, 0, 1), NX_PI / 2);
    ExpectNear(v, Vector3f(0, 1, 0));
    Vector3f w(1, 0, 0);
    w.Rotate(Vector3f(0, 0, 1), 5e-7f);
    EXPECT_EQ(w.x, 1.0f) << "tiny angles do nothing";

    Quaternion q(Vector3f(0, 0, 1), NX_PI / 2);
    ExpectNear(Vector3f(1, 0, 0) * q, Vector3f(0, 1, 0));
    // Built from a quaternion, a Vector3f is the rotated +Y: a quarter turn about Z takes it to
    // -X, while GetXAxis gives +Y.
    Vector3f yAxis(q);
    ExpectNear(yAxis, Vector3f(-1, 0, 0));
    ExpectNear(q.GetXAxis(), Vector3f(0, 1, 0));
    ExpectNear(q.ZAxis(), Vector3f(0, 0, 1));
    // In a·b, b applies first.
    Quaternion aboutX(Vector3f(1, 0, 0), NX_PI / 2);
    // (0,1,0) goes first to (0,0,1) by aboutX, which q then leaves unchanged.
    ExpectNear(Vector3f(0, 1, 0) * (q * aboutX), Vector3f(0, 1, 0) * aboutX * q);
}

TEST(Quaternions, EulerOrderAndPoles)
{
    struct Case
    {
        Vector3f e;
    };
    const Vector3f cases[] = {Vector3f(0.1f, 0.2f, 0.3f), Vector3f(-1.0f, 0.5f, 1.2f),
                              Vector3f(0.7f, -2.0f, -0.4f), Vector3f(0, 0.3f, NX_PI / 2)};
    for (const Vector3f& e : cases)
    {
        Quaternion q;
        q.SetFromEuler(e);
        // X first, then Z, then Y.
        Quaternion expected = Quaternion(Vector3f(0, 1, 0), e.y) * Quaternion(Vector3f(0, 0, 1), e.z) *
                              Quaternion(Vector3f(1, 0, 0), e.x);
        ExpectSameRotation(q, expected);
        Quaternion back;
        back.SetFromEuler(q.ToEuler());
        ExpectSameRotation(back, q, 1e-4f);
    }
    // At the pole the result is (0, y, pi/2).
    Quaternion pole;
    // With z = pi/2 the X and Y turns share one axis, and ToEuler puts the whole of it in y with x
    // at 0.
    pole.SetFromEuler(0, 0.3f, NX_PI / 2);
    Vector3f e = pole.ToEuler();
    EXPECT_NEAR(e.x, 0, 1e-5f);
    EXPECT_NEAR(e.y, 0.3f, 1e-4f);
    EXPECT_NEAR(e.z, NX_PI / 2, 1e-5f);
}

TEST(Quaternions, FromDirection)
{
    struct Case
    {
        Vector3f direction;
        Quaternion expected;
    };
    const float h = std::sqrt(0.5f);
    // Components are x, y, z, w, so (h, 0, 0, h) is a quarter turn about +X, the turn that takes
    // +Y onto +Z.
    const Case cases[] = {
        {Vector3f(0, 1, 0), Quaternion()},
        {Vector3f(0, -1, 0), Quaternion(0, 0, -1, 0)}, // a half turn about Z
        {Vector3f(0, 0, 1), Quaternion(h, 0, 0, h)},   // a quarter turn about +X
        {Vector3f(0, 0, 0), Quaternion(h, 0, 0, h)},   // a zero direction counts as +Z
        {Vector3f(1, 0, 0), Quaternion(0, 0, -h, h)},
    };
    for (const Case& c : cases)
    {
        Quaternion q(c.direction);
        ExpectSameRotation(q, c.expected);
    }
    // Every direction: +Y turns onto it.
    const Vector3f directions[] = {Vector3f(1, 2, 3), Vector3f(-1, 0.5f, -2), Vector3f(0.3f, -4, 0.1f),
                                   Vector3f(-2, -2, 5)};
    for (Vector3f d : directions)
    {
        Quaternion q(d);
        // The constructor takes unnormalised directions, and only the expectation needs a unit
        // vector.
        d.Normalize();
        ExpectNear(Vector3f(0, 1, 0) * q, d);
    }
}

TEST(Quaternions, SlerpMatrixAndAxisAngle)
{
    Quaternion q(Vector3f(0, 0, 1), 1.0f), r;
    Quaternion minus = q;
    minus.Negate();
    // The dot product is negative, so the second rotation is flipped first and halfway lands on q
    // itself with q's sign.
    Quaternion::Slerp(q, minus, 0.5f, r);
    ExpectSameRotation(r, q);
    EXPECT_NEAR(r.w, q.w, 1e-6f) << "the second is flipped first";

    Quaternion a, b(Vector3f(1, 0, 0), NX_PI / 2);
    Quaternion::Slerp(a, b, 0.5f, r);
    ExpectSameRotation(r, Quaternion(Vector3f(1, 0, 0), NX_PI / 4));
    // Near-equal rotations take the linear branch (not normalised).
    Quaternion near(Vector3f(1, 0, 0), 1e-4f);
    Quaternion::Slerp(a, near, 0.5f, r);
    // For near-equal rotations the result is a plain linear blend: identity's x of 0 and near.x
    // halve to near.x × 0.5.
    EXPECT_NEAR(r.x, near.x * 0.5f, 1e-7f);

    // A turn of 3.1 about each axis leaves w near cos(1.55) ≈ 0.02, so these matrices have a trace
    // near -1.
    const Quaternion rotations[] = {Quaternion(Vector3f(0.6f, 0, 0.8f), 2.5f),
                                    Quaternion(Vector3f(1, 0, 0), 3.1f), Quaternion(Vector3f(0, 1, 0), 3.1f),
                                    Quaternion(Vector3f(0, 0, 1), 3.1f), Quaternion(Vector3f(0, 0, 1), 0.2f)};
    for (const Quaternion& rotation : rotations)
    {
        Matrix44 m;
        m.Compose(Vector3f(), rotation, 1);
        Quaternion back;
        back.SetFromMatrix(m);
        ExpectSameRotation(back, rotation);
    }

    Vector3f axis;
    float fAngle;
    Quaternion(Vector3f(0, 1, 0), 1.25f).ToAxisAngle(axis, fAngle);
    EXPECT_NEAR(fAngle, 1.25f, 1e-5f);
    ExpectNear(axis, Vector3f(0, 1, 0));
    // For the identity the angle is 0 and the axis stays finite.
    Quaternion().ToAxisAngle(axis, fAngle);
    EXPECT_EQ(fAngle, 0);
    EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z));

    Quaternion zero(0, 0, 0, 0);
    zero.Normalize();
    EXPECT_TRUE(zero.IsIdentity());
    // Dot yields 1 here, not the raw 4.
    EXPECT_EQ(Quaternion(2, 0, 0, 0).Dot(Quaternion(2, 0, 0, 0)), 1.0f);
}

TEST(Colours, PackedNormalsHexAndFloats)
{
    // Bytes map -1 → 0, 0 → 128 and 1 → 255. Back, 128 reads as 0.0039, and normalising by √2
    // gives 0.0028 and ±0.7071.
    Color4ub n(Vector3f(-1, 0, 1));
    EXPECT_EQ(n, Color4ub(0, 128, 255, 255));
    Vector3f back(n);
    ExpectNear(back, Vector3f(-0.7071f, 0.0028f, 0.7071f), 1e-3f);

    Color4ub hex(1, 2, 3, 4);
    // Pairs of digits fill r, g, b, a in turn, and channels past the string keep their value. "GG"
    // gives 0xFF because G reads as 15. A fifth pair is ignored, and a lone odd digit changes
    // nothing.
    hex.SetByHexString("80FF", 4);
    EXPECT_EQ(hex, Color4ub(128, 255, 3, 4));
    hex.SetByHexString("GG", 2);
    EXPECT_EQ(hex.r, 255);
    hex.SetByHexString(u"0a0b0c0dff", 10);
    EXPECT_EQ(hex, Color4ub(10, 11, 12, 13));
    hex.SetByHexString("1", 1);
    EXPECT_EQ(hex.r, 10);

    Color4ub packed;
    // 0.5 packs into the top byte alone, and 1.0 fills all four.
    packed.PackFloat(0.5f);
    EXPECT_EQ(packed, Color4ub(0, 0, 0, 128));
    EXPECT_EQ(packed.UnpackFloat(), 0.5f);
    packed.PackFloat(1.0f);
    EXPECT_EQ(packed, Color4ub(255, 255, 255, 255));
    for (float f : {0.1f, 0.333f, 0.75f, 0.999f})
    {
        packed.PackFloat(f);
        EXPECT_NEAR(packed.UnpackFloat(), f, 1e-6f) << f;
    }

    // Float channels are clamped: -1 → 0, 2 → 255, 0.5 → 128. An alpha factor scales alpha, so 1 ×
    // 0.25 = 63.75 rounds to 64.
    EXPECT_EQ(Color4ub(Color4f(1, 0.5f, -1, 2)), Color4ub(255, 128, 0, 255));
    EXPECT_EQ(Color4ub(Color3f(0, 1, 0), 0.5f), Color4ub(0, 255, 0, 128));
    EXPECT_EQ(Color4ub(Color4f(0, 0, 0, 1), 0.25f).a, 64);
    Color4ub alpha;
    alpha.SetAlpha(0.2f);
    // 0.2 × 255 = 51, which reads back as 0.2.
    EXPECT_EQ(alpha.a, 51);
    EXPECT_FLOAT_EQ(alpha.GetAlpha(), 0.2f);
    // For example, 200 × 2 = 400 keeps 400 − 256 = 144, and 16 × 16 wraps to 0.
    EXPECT_EQ(Color4ub(100, 200, 3, 9) * 2.0f, Color4ub(200, 144, 6, 255))
        << "low eight bits of each product";
    EXPECT_EQ(Color4ub(16, 2, 3, 4) * Color4ub(16, 3, 3, 2), Color4ub(0, 6, 9, 8));
    Color4ub avg;
    avg.SetToAverage(Color4ub(10, 20, 255, 1), Color4ub(20, 21, 255, 2));
    // Averages truncate without overflow: (20 + 21) / 2 = 20, (255 + 255) / 2 = 255, (1 + 2) / 2 =
    // 1.
    EXPECT_EQ(avg, Color4ub(15, 20, 255, 1));
    // r goes to the lowest byte.
    EXPECT_EQ(Color4ub(1, 2, 3, 4).ToWord(), 0x04030201u);

    Color3f c(-2, -4, -8);
    // (-2, -4, -8) comes out as each channel divided by -2, and black becomes r = 1.
    c.Normalize();
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_FLOAT_EQ(c.g, 2);
    EXPECT_FLOAT_EQ(c.b, 4);
    Color3f dark(0, 0, 0);
    dark.Normalize();
    EXPECT_EQ(dark.r, 1);
    Color3f hdr(1.5f, -0.5f, 0.5f);
    hdr.LimitToLDR();
    EXPECT_EQ(hdr.r, 1);
    EXPECT_EQ(hdr.g, 0);
    Color4f rgba(0, 0, 0, 0.5f);
    // The low three bytes give r, g and b in order. The top byte leaves the alpha of 0.5 alone.
    rgba.SetRGBA(0xFF0080FFu);
    EXPECT_FLOAT_EQ(rgba.r, 1);
    EXPECT_FLOAT_EQ(rgba.g, 128 * NX_BYTE_TO_UNIT);
    EXPECT_EQ(rgba.b, 0);
    EXPECT_EQ(rgba.a, 0.5f);
    // The pair keeps a packed byte form beside the float channels.
    ColorPair pair(Color4f(1, 0, 0, 1));
    EXPECT_EQ(pair.packed, Color4ub(255, 0, 0, 255));
    EXPECT_EQ(pair.r, 1);
}
