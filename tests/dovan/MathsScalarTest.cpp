/*
 * Google Test cases pin down the scalar and angle helpers: the exact values of the conversion
 * constants, the square-root and trigonometric wrappers in radian and degree forms, which inverse
 * functions clamp their input, absolute value and range tests, and the unsigned, signed and
 * triangle-slope angles of vectors. The table-driven tests loop over a const array and tag each
 * failure with the case's label or inputs.
 */
#include "Maths/TMhAngle.h"
#include "Maths/TMhScalar.h"
#include "Maths/TMhVector.h"

#include "MathsTestHelpers.h"

#include <cmath>

// Exact equality is used, so each constant must be the float rounding of its double value and not
// merely close to it.
TEST(MathsScalar, ConstantsAreTheFloatsNearestToTheirValues)
{
    EXPECT_EQ(TMH_EPSILON, 9.9999997e-6f);
    EXPECT_EQ(TMH_DEG_TO_RAD, static_cast<float>(M_PI / 180.0));
    EXPECT_EQ(TMH_RAD_TO_DEG, static_cast<float>(180.0 / M_PI));
}

TEST(MathsScalar, FunctionsAndDegreeTwins)
{
    // One row per call: a label for the failure message, the value the function returned, and the
    // value it should return.
    struct Case
    {
        const char* pcWhat;
        float fGot, fExpected;
    };
    const Case aCases[] = {
        {"sqrt", TMhSqrt(2.0f), static_cast<float>(std::sqrt(2.0))},
        {"deg to rad", TMhDegToRad(180.0f), kPi},
        {"rad to deg", TMhRadToDeg(kPi), 180.0f},
        {"sin", TMhSin(kPi / 2), 1.0f},
        {"cos", TMhCos(0.0f), 1.0f},
        {"tan", TMhTan(kPi / 4), 1.0f},
        {"asin", TMhASin(1.0f), kPi / 2},
        {"atan", TMhATan(1.0f), kPi / 4},
        {"atan2 takes y first", TMhATan2(1.0f, 0.0f), kPi / 2},
        {"deg sin 90", TMhDegSin(90.0f), 1.0f},
        {"deg cos 180", TMhDegCos(180.0f), -1.0f},
        {"deg tan 45", TMhDegTan(45.0f), 1.0f},
        {"deg asin", TMhDegASin(0.5f), 30.0f},
        {"deg acos", TMhDegACos(0.0f), 90.0f},
        {"deg atan", TMhDegATan(1.0f), 45.0f},
        {"deg atan2 (1, 0)", TMhDegATan2(1.0f, 0.0f), 90.0f},
        {"sqrtf", TMhSqrtF(9.0f), 3.0f},
        {"cosf", TMhCosF(kPi), -1.0f},
        {"tanf", TMhTanF(0.0f), 0.0f},
        {"asinf", TMhASinF(-1.0f), -kPi / 2},
        {"acosf", TMhACosF(-1.0f), kPi},
        {"atanf", TMhATanF(-1.0f), -kPi / 4},
    };
    // The tolerance grows with the expected value above magnitude 1. An expected 180 allows
    // 1.8e-3, while an expected 1 or less allows 1e-5.
    for (const Case& c : aCases)
        EXPECT_NEAR(c.fGot, c.fExpected, 1e-5f * std::max(1.0f, std::fabs(c.fExpected))) << c.pcWhat;
}

TEST(MathsScalar, OnlyTMhACosClampsItsArgument)
{
    // A value just above 1 is clamped and gives exactly 0, and -2 gives exactly π as a float. The
    // F form and both arcsine forms return NaN for out-of-range input instead.
    EXPECT_EQ(TMhACos(1.0000001f), 0.0f);
    EXPECT_EQ(TMhACos(1.0f), 0.0f);
    EXPECT_EQ(TMhACos(-2.0f), static_cast<float>(M_PI));
    EXPECT_TRUE(std::isnan(TMhACos(std::nanf("")))) << "not-a-number passes through";
    EXPECT_TRUE(std::isnan(TMhACosF(1.5f)));
    EXPECT_TRUE(std::isnan(TMhASin(2.0f)));
    EXPECT_TRUE(std::isnan(TMhASinF(-1.5f)));
}

TEST(MathsScalar, AbsAndIsBetween)
{
    EXPECT_EQ(TMhAbsF(-0.5f), 0.5f);
    EXPECT_EQ(TMhAbsF(2.0f), 2.0f);
    EXPECT_TRUE(std::signbit(TMhAbsF(-0.0f))) << "-0 is not below 0, so it is kept";
    EXPECT_TRUE(std::isnan(TMhAbsF(std::nanf(""))));

    struct Case
    {
        float a, b, v;
        bool bIn;
    };
    // The columns are a, b, value and expected. The bounds work in either order, both ends are
    // inclusive, and a NaN value is never in range.
    const Case aCases[] = {
        {0, 10, 5, true}, {10, 0, 5, true},  {0, 10, 15, false}, {3, 3, 3, true},
        {0, 10, 0, true}, {0, 10, 10, true}, {10, 0, -1, false}, {-1, 1, std::nanf(""), false},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(TMhIsBetween(c.a, c.b, c.v), c.bIn) << c.a << " " << c.b << " " << c.v;
}

TEST(MathsAngle, UnsignedAnglesInEverySize)
{
    const TMhVector2 x2(1, 0), y2(0, 1), zero2;
    const TMhVector3 x3(1, 0, 0), y3(0, 1, 0), zero3;
    const TMhVector4 x4(1, 0, 0, 0), y4(0, 1, 0, 0);
    EXPECT_NEAR(TMhAngle(&x2, &y2), kPi / 2, kTrig);
    EXPECT_NEAR(TMhAngle(&x3, &y3), kPi / 2, kTrig);
    EXPECT_NEAR(TMhAngle(&x4, &y4), kPi / 2, kTrig);
    EXPECT_NEAR(TMhDegAngle(&x2, &y2), 90.0f, 1e-4f);
    EXPECT_NEAR(TMhDegAngle(&x3, &y3), 90.0f, 1e-4f);
    EXPECT_NEAR(TMhDegAngle(&x4, &y4), 90.0f, 1e-4f);

    const TMhVector3 longX(5, 0, 0), back(-2, 0, 0);
    EXPECT_NEAR(TMhAngle(&longX, &back), kPi, kTrig) << "lengths do not matter";
    // Identical vectors must give exactly 0, with no small remainder left by rounding.
    EXPECT_EQ(TMhAngle(&longX, &longX), 0.0f);

    // Zero length: only the 2-component form tests it.
    EXPECT_EQ(TMhAngle(&zero2, &x2), 0.0f);
    EXPECT_TRUE(std::isnan(TMhAngle(&zero3, &x3)));
}

TEST(MathsAngle, SignedAngles)
{
    const TMhVector2 x2(1, 0), y2(0, 1);
    EXPECT_NEAR(TMhSignedAngle(&x2, &y2), kPi / 2, kTrig);
    EXPECT_NEAR(TMhSignedAngle(&y2, &x2), -kPi / 2, kTrig);
    EXPECT_NEAR(TMhDegSignedAngle(&y2, &x2), -90.0f, 1e-4f);

    const TMhVector3 x3(1, 0, 0), y3(0, 1, 0), up(0, 0, 1), down(0, 0, -1);
    // The third vector picks the sign. Turning x to y is a turn about +z, so measured against down
    // the angle is negative and against up it is positive.
    EXPECT_NEAR(TMhSignedAngle(&x3, &y3, &down), -kPi / 2, kTrig);
    EXPECT_NEAR(TMhSignedAngle(&x3, &y3, &up), kPi / 2, kTrig);
    EXPECT_NEAR(TMhDegSignedAngle(&y3, &x3, &up), -90.0f, 1e-4f);
}

TEST(MathsAngle, TriangleSlope)
{
    const TMhVector3 o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), tiny(1e-3f, 0, 0), tinyZ(0, 0, 1e-3f);
    // The result follows the angle between the winding normal and +z. For o, x, y the normal is
    // +z, giving 0. The reversed order points down, giving π. For o, x, z the normal is -y, giving
    // π/2.
    EXPECT_EQ(TMhTriangleSlope(&o, &x, &y), 0.0f) << "flat, counter-clockwise from above";
    EXPECT_NEAR(TMhTriangleSlope(&o, &y, &x), kPi, kTrig) << "flat, clockwise";
    EXPECT_NEAR(TMhTriangleSlope(&o, &x, &z), kPi / 2, kTrig) << "vertical";
    EXPECT_NEAR(TMhDegTriangleSlope(&o, &x, &z), 90.0f, 1e-4f);
    // Two equal corners make a zero-area triangle, which returns 0 rather than NaN.
    EXPECT_EQ(TMhTriangleSlope(&o, &x, &x), 0.0f) << "degenerate";
    EXPECT_EQ(TMhTriangleSlope(&o, &tiny, &tinyZ), 0.0f) << "vertical, but doubled area 1e-6 is below 1e-5";
}
