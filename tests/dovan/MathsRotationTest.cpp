/*
 * Checks the rotation builders for 4x3 and 4x4 matrices, turns about any axis or about a line,
 * view and placement matrices, the quaternion-matrix conversions and blends, and the helpers that
 * turn directions. Points are turned as row vectors through the two Point overloads, so each case
 * states where a chosen point or direction must land. Where a 4x3 and a 4x4 form exist, both are
 * run and the 4x4 is expected to be the 4x3 with a fourth column of (0, 0, 0, 1). Some tests fill
 * the output with a sentinel first, to show that a refused input leaves it unchanged.
 */
#include "Maths/TMhAngle.h"
#include "Maths/TMhMatrix.h"
#include "Maths/TMhQuaternion.h"
#include "Maths/TMhRotation.h"

#include "MathsTestHelpers.h"

#include <cmath>

namespace
{
// Row vector times matrix, the order the library's transforms use, so each expected point reads as
// (x, y, z) times the matrix.
TMhVector3 Point(const TMhVector3& p, const TMhMatrix43& m)
{
    return p * m;
}

TMhVector3 Point(const TMhVector3& p, const TMhMatrix44& m)
{
    return p * m;
}

// A matrix with every element distinct, a translation and (4x4) a projective
// fourth column, so that misplaced elements show.
TMhMatrix43 Busy43()
{
    TMhMatrix43 m;
    TMhRotationX(&m, 0.5f);
    TMhRotateY(&m, 0.7f, true);
    m.Translate(1, 2, 3, true);
    m.ScaleAxes(1.5f, 1, 0.5f);
    return m;
}

TMhMatrix44 Busy44()
{
    TMhMatrix44 m(Busy43());
    // The 4x3 has no fourth column, so (0.25, 0, 0, 2) is set by hand and any write to it by a 4x4
    // routine shows.
    m.m[0][3] = 0.25f;
    m.m[3][3] = 2.0f;
    return m;
}

const float kRotationQuarter = kPi / 2;
} // namespace

TEST(MathsRotation, PerAxisRotationsTurnCounterClockwiseSeenFromTheTip)
{
    struct Case
    {
        void (*pfn43)(TMhMatrix43*, float);
        void (*pfn44)(TMhMatrix44*, float);
        void (*pfnDeg43)(TMhMatrix43*, float);
        TMhVector3 from, to;
    };
    // Each row pairs an axis with the quarter turn that takes one unit axis to the next: y to z
    // about x, z to x about y, x to y about z.
    const Case aCases[] = {
        {&TMhRotationX, &TMhRotationX, &TMhDegRotationX, {0, 1, 0}, {0, 0, 1}},
        {&TMhRotationY, &TMhRotationY, &TMhDegRotationY, {0, 0, 1}, {1, 0, 0}},
        {&TMhRotationZ, &TMhRotationZ, &TMhDegRotationZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : aCases)
    {
        TMhMatrix43 m43(false), deg43(false);
        c.pfn43(&m43, kRotationQuarter);
        c.pfnDeg43(&deg43, 90.0f);
        EXPECT_TRUE(AllNear(Point(c.from, m43), c.to, kTrig));
        EXPECT_TRUE(AllNear(deg43, m43, kTrig));
        EXPECT_EQ(m43.m[3][0], 0.0f);
        EXPECT_EQ(m43.m[3][1], 0.0f);
        EXPECT_EQ(m43.m[3][2], 0.0f);
        // M44 starts all zeros, so the 1 in its corner and the zero translation must be written by
        // the builder.
        TMhMatrix44 m44(false);
        c.pfn44(&m44, kRotationQuarter);
        EXPECT_TRUE(AllNear(m44, TMhMatrix44(m43), 0.0f)) << "4x4: the same, with (0, 0, 0, 1) added";
    }
    TMhMatrix44 deg44;
    // About y, +90 degrees takes z to x, so -90 takes x to z.
    TMhDegRotationY(&deg44, -90.0f);
    EXPECT_TRUE(AllNear(Point(TMhVector3(1, 0, 0), deg44), TMhVector3(0, 0, 1), kTrig));
    // Each TMhDegRotation call rebuilds the whole matrix, so only the last, z by 180, shapes the
    // result: (1, 2, 3) becomes (-1, -2, 3).
    TMhDegRotationX(&deg44, 180.0f);
    TMhDegRotationZ(&deg44, 180.0f);
    EXPECT_TRUE(AllNear(Point(TMhVector3(1, 2, 3), deg44), TMhVector3(-1, -2, 3), 1e-5f));
}

TEST(MathsRotation, RotateInPlaceInTheParentsOrTheOwnFrame)
{
    struct Case
    {
        void (*pfnRotate43)(TMhMatrix43*, float, bool);
        void (*pfnRotate44)(TMhMatrix44*, float, bool);
        void (*pfnRotation43)(TMhMatrix43*, float);
        void (*pfnRotation44)(TMhMatrix44*, float);
        void (*pfnDegRotate43)(TMhMatrix43*, float, bool);
    };
    const Case aCases[] = {
        {&TMhRotateX, &TMhRotateX, &TMhRotationX, &TMhRotationX, &TMhDegRotateX},
        {&TMhRotateY, &TMhRotateY, &TMhRotationY, &TMhRotationY, &TMhDegRotateY},
        {&TMhRotateZ, &TMhRotateZ, &TMhRotationZ, &TMhRotationZ, &TMhDegRotateZ},
    };
    const float fAngle = 0.6f;
    for (const Case& c : aCases)
    {
        TMhMatrix43 r43;
        // R on its own, to build the expected products by hand.
        c.pfnRotation43(&r43, fAngle);
        const TMhMatrix43 m43 = Busy43();

        // World: m x R, the translation turns with it.
        TMhMatrix43 world = m43, expected;
        c.pfnRotate43(&world, fAngle, true);
        TMhMultiply(&expected, &m43, &r43);
        EXPECT_TRUE(AllNear(world, expected, kTrig));

        // Own frame: R x m on the rotation rows, the translation stays.
        TMhMatrix43 own = m43;
        c.pfnRotate43(&own, fAngle, false);
        TMhMultiply(&expected, &r43, &m43);
        for (int k = 0; k < 3; ++k)
            expected.m[3][k] = m43.m[3][k];
        EXPECT_TRUE(AllNear(own, expected, kTrig));

        TMhMatrix43 deg = m43;
        // The degree form takes the same angle converted with TMhRadToDeg and must match the
        // radian result.
        c.pfnDegRotate43(&deg, TMhRadToDeg(fAngle), false);
        EXPECT_TRUE(AllNear(deg, own, kTrig));

        // The 4x4 forms leave the fourth column alone either way.
        TMhMatrix44 r44;
        c.pfnRotation44(&r44, fAngle);
        // Busy44 has a fourth column of (0.25, 0, 0, 2), so a routine that touched it would fail
        // the checks below.
        const TMhMatrix44 m44 = Busy44();
        TMhMatrix44 world44 = m44, expected44;
        c.pfnRotate44(&world44, fAngle, true);
        TMhMultiply(&expected44, &m44, &r44);
        EXPECT_TRUE(AllNear(world44, expected44, kTrig));
        TMhMatrix44 own44 = m44;
        c.pfnRotate44(&own44, fAngle, false);
        TMhMultiply(&expected44, &r44, &m44);
        // Expected own-frame 4x4: R x m, then the fourth column and the translation row copied
        // back from m44.
        for (int r = 0; r < 4; ++r)
            expected44.m[r][3] = m44.m[r][3];
        for (int k = 0; k < 3; ++k)
            expected44.m[3][k] = m44.m[3][k];
        EXPECT_TRUE(AllNear(own44, expected44, kTrig));
    }

    // The listed case: translation (1, 0, 0) turned by 90 degrees about z.
    TMhMatrix43 m(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0);
    TMhRotateZ(&m, kRotationQuarter, true);
    EXPECT_TRUE(AllNear(TMhVector3(m.m[3]), TMhVector3(0, 1, 0), kTrig));
    m = TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0);
    TMhRotateZ(&m, kRotationQuarter, false);
    EXPECT_EQ(TMhVector3(m.m[3]), TMhVector3(1, 0, 0));
}

TEST(MathsRotation, RotateAxisTurnsByMinusTheAngle)
{
    // The library's convention, kept: clockwise where TMhRotateZ is counter-clockwise.
    const TMhMatrix43 identity;
    const TMhVector3 z(0, 0, 1);
    TMhMatrix43 out;
    // Worked: a quarter turn about +z takes (1, 0, 0) to (0, -1, 0) here, where TMhRotationZ would
    // give (0, 1, 0).
    TMhRotateAxis(&out, &identity, &z, kRotationQuarter, true);
    EXPECT_TRUE(AllNear(Point(TMhVector3(1, 0, 0), out), TMhVector3(0, -1, 0), kTrig));

    struct Case
    {
        TMhVector3 axis;
        void (*pfnRotation)(TMhMatrix43*, float);
    };
    const Case aCases[] = {
        {{1, 0, 0}, &TMhRotationX}, {{0, 1, 0}, &TMhRotationY}, {{0, 0, 1}, &TMhRotationZ}};
    for (const Case& c : aCases)
    {
        TMhMatrix43 expected;
        // Expected is the per-axis builder at -0.8, the same turn TMhRotateAxis gives at +0.8.
        c.pfnRotation(&expected, -0.8f);
        TMhRotateAxis(&out, &identity, &c.axis, 0.8f, false);
        EXPECT_TRUE(AllNear(out, expected, kTrig));
        // The world flag makes no difference here, because the identity has no translation to
        // turn.
        TMhDegRotateAxis(&out, &identity, &c.axis, TMhRadToDeg(0.8f), true);
        EXPECT_TRUE(AllNear(out, expected, kTrig));
    }

    // Axis length: used as it is inside [0.9, 1.1] squared, normalised outside,
    // refused below 1e-5 squared.
    const TMhVector3 slightlyLong(0, 0, 1.04f), doubled(0, 0, 2), tiny(0, 0, 0.001f);
    TMhRotateAxis(&out, &identity, &slightlyLong, kRotationQuarter, true);
    // 1.04 squared is 1.0816, inside the band, so the axis is used unnormalised: the cross terms
    // come out as 1.04 and -1.04 and the z-z entry as 1.0816.
    EXPECT_TRUE(AllNear(out, TMhMatrix43(0, -1.04f, 0, 1.04f, 0, 0, 0, 0, 1.0816f, 0, 0, 0), kTrig));
    TMhRotateAxis(&out, &identity, &doubled, kRotationQuarter, true);
    // Length 2 squared is 4, outside the band, so the axis is normalised and the plain quarter
    // turn results.
    EXPECT_TRUE(AllNear(out, TMhMatrix43(0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0), kTrig));
    const TMhMatrix43 sentinel(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    out = sentinel;
    // 0.001 squared is 1e-6, under 1e-5, so the call returns without writing out.
    TMhRotateAxis(&out, &identity, &tiny, kRotationQuarter, true);
    EXPECT_EQ(out, sentinel);

    // World true turns the translation, false keeps it; in place works.
    TMhMatrix43 moved(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0);
    TMhRotateAxis(&moved, &moved, &z, kRotationQuarter, true);
    // Turned the same way as the rotation part, the translation (1, 0, 0) ends at (0, -1, 0).
    EXPECT_TRUE(AllNear(TMhVector3(moved.m[3]), TMhVector3(0, -1, 0), kTrig));
    moved = TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0);
    TMhRotateAxis(&moved, &moved, &z, kRotationQuarter, false);
    EXPECT_EQ(TMhVector3(moved.m[3]), TMhVector3(1, 0, 0));

    TMhMatrix44 out44, expected44;
    const TMhMatrix44 identity44;
    TMhRotateAxis(&out44, &identity44, &z, 0.3f, true);
    // The 4x4 form keeps the same sign convention, so +0.3 about z matches TMhRotationZ at -0.3.
    TMhRotationZ(&expected44, -0.3f);
    EXPECT_TRUE(AllNear(out44, expected44, kTrig));
}

TEST(MathsRotation, RotationAboutALine)
{
    struct Case
    {
        const char* pcWhat;
        TMhVector3 point, axis;
        float fDegrees;
        TMhVector3 from, to;
    };
    // Each coordinate of a unit vector along (1, 1, 1).
    const float fCorner = 1.0f / std::sqrt(3.0f);
    // Worked: the first case takes (2, 1, 0) to (1, 0, 0) relative to the point (1, 1, 0), turns
    // it to (0, 1, 0) and moves back to (1, 2, 0). About (1, 1, 1) a third of a turn takes x to y
    // and y to z, so 240 degrees takes x to z. Unlike TMhRotateAxis, a positive angle here is
    // counter-clockwise seen from the axis tip.
    const Case aCases[] = {
        {"vertical line off the origin", {1, 1, 0}, {0, 0, 1}, 90, {2, 1, 0}, {1, 2, 0}},
        {"downward axis turns the other way", {0, 0, 0}, {0, 0, -1}, 90, {1, 0, 0}, {0, -1, 0}},
        {"a point on the line stays", {1, 2, 3}, {1, 1, 1}, 120, {3, 4, 5}, {3, 4, 5}},
        {"diagonal axis cycles x, y, z", {1, 2, 3}, {1, 1, 1}, 120, {2, 2, 3}, {1, 3, 3}},
        {"diagonal axis of any length", {0, 0, 0}, {5, 5, 5}, 120, {0, 1, 0}, {0, 0, 1}},
        {"axis along x", {0, 1, 1}, {2, 0, 0}, 90, {0, 2, 1}, {0, 1, 2}},
        {"tilted axis", {0, 0, 0}, {0, 1, 1}, 180, {0, 1, 0}, {0, 0, 1}},
        {"unit corner axis", {0, 0, 0}, {fCorner, fCorner, fCorner}, 240, {1, 0, 0}, {0, 0, 1}},
        {"zero axis: identity", {4, 5, 6}, {0, 0, 0}, 90, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : aCases)
    {
        TMhMatrix44 m44;
        TMhDegRotationAboutLine(&m44, &c.point, &c.axis, c.fDegrees);
        // The degree 4x4 form, the radian 4x3 form and the degree 4x3 form must all agree, the
        // last element by element after widening.
        EXPECT_TRUE(AllNear(Point(c.from, m44), c.to, 1e-5f)) << c.pcWhat;
        TMhMatrix43 m43;
        TMhRotationAboutLine(&m43, &c.point, &c.axis, TMhDegToRad(c.fDegrees));
        EXPECT_TRUE(AllNear(Point(c.from, m43), c.to, 1e-5f)) << c.pcWhat;
        TMhDegRotationAboutLine(&m43, &c.point, &c.axis, c.fDegrees);
        EXPECT_TRUE(AllNear(TMhMatrix44(m43), m44, kTrig)) << c.pcWhat;
    }
}

TEST(MathsRotation, ViewMatrix)
{
    // Eye at the origin, looking along +y with +z up, gives the identity: camera x is right, y is
    // ahead and z is up.
    const TMhVector3 origin, north(0, 1, 0), up(0, 0, 1);
    TMhMatrix43 view;
    TMhViewMatrix(&view, &origin, &north, &up);
    EXPECT_TRUE(AllNear(view, TMhMatrix43(), kExact));

    const TMhVector3 back(0, -5, 0), longNorth(0, 7, 0);
    // Eye (0, -5, 0) gives the translation (0, 5, 0), minus the eye; the length 7 of the direction
    // does not matter.
    TMhViewMatrix(&view, &back, &longNorth, &up);
    EXPECT_TRUE(AllNear(view, TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 0), kExact));

    // Looking along +x: ahead is camera y, the right (0, -1, 0) camera x.
    const TMhVector3 east(1, 0, 0);
    TMhViewMatrix(&view, &origin, &east, &up);
    EXPECT_TRUE(AllNear(Point(TMhVector3(5, 0, 0), view), TMhVector3(0, 5, 0), kExact));
    EXPECT_TRUE(AllNear(Point(TMhVector3(0, -1, 0), view), TMhVector3(1, 0, 0), kExact));
    EXPECT_TRUE(AllNear(Point(TMhVector3(0, 0, 2), view), TMhVector3(0, 0, 2), kExact));

    // Pitched down 45 degrees: the point ahead and below lies on the camera's y.
    const TMhVector3 eye(0, 0, 10), down45(0, 1, -1);
    TMhViewMatrix(&view, &eye, &down45, &up);
    // (0, 10, 0) lies at (0, 10, -10) from the eye, exactly along the direction and 10 * sqrt(2)
    // away.
    EXPECT_TRUE(AllNear(Point(TMhVector3(0, 10, 0), view), TMhVector3(0, 10 * std::sqrt(2.0f), 0), 1e-5f));

    // The roll leans the same way for up vectors tilted either side.
    const TMhVector3 tiltRight(1, 0, 1), tiltLeft(-1, 0, 1);
    TMhMatrix43 other;
    TMhViewMatrix(&view, &origin, &north, &tiltRight);
    TMhViewMatrix(&other, &origin, &north, &tiltLeft);
    const float h = std::sqrt(0.5f);
    // Expected rows (h, 0, h), (0, 1, 0) and (-h, 0, h), with h = sqrt(0.5): an eighth of a turn
    // about the camera's y, the same for both tilts.
    EXPECT_TRUE(AllNear(view, TMhMatrix43(h, 0, h, 0, 1, 0, -h, 0, h, 0, 0, 0), kTrig));
    EXPECT_TRUE(AllNear(other, view, kTrig));

    // Straight down counts as looking along +y; no direction gives the identity.
    const TMhVector3 straightDown(0, 0, -3), none(0, 0, 5e-6f);
    // The direction is parallel to up; the expected identity is what looking along +y from the
    // origin gives.
    TMhViewMatrix(&view, &origin, &straightDown, &up);
    EXPECT_TRUE(AllNear(view, TMhMatrix43(), kExact));
    // View is cleared first so that the identity can only come from the call; the eye (0, 0, 10)
    // adds no translation in this case.
    view = TMhMatrix43(false);
    TMhViewMatrix(&view, &eye, &none, &up);
    EXPECT_EQ(view, TMhMatrix43());
}

TEST(MathsRotation, PlacementMatrix)
{
    struct Case
    {
        const char* pcWhat;
        bool bDirection;
        TMhVector3 direction;
        bool bUp;
        TMhVector3 up, scale, position, local, expected;
    };
    // Worked: facing (1, 0, 0), local -Y turns onto +x, so local +x turns onto +y. With scale (2,
    // 3, 4) along the parent's axes, local (0, -1, 0) lands at 2 * (1, 0, 0) + (5, 0, 0) = (7, 0,
    // 0) and local (1, 0, 0) at (0, 3, 0).
    const Case aCases[] = {
        {"-Y faces the direction", true, {1, 0, 0}, false, {}, {1, 1, 1}, {5, 0, 0}, {0, -1, 0}, {6, 0, 0}},
        {"+Z stays up", true, {1, 0, 0}, false, {}, {1, 1, 1}, {5, 0, 0}, {0, 0, 1}, {5, 0, 1}},
        {"no direction faces down", false, {}, false, {}, {1, 1, 1}, {0, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {"direction straight up", true, {0, 0, 3}, false, {}, {1, 1, 1}, {0, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {"direction of any length",
         true,
         {0, -4, 0},
         false,
         {},
         {1, 1, 1},
         {0, 0, 0},
         {0, -1, 0},
         {0, -1, 0}},
        {"up rolls +Z", true, {1, 0, 0}, true, {0, 1, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"up keeps the facing",
         true,
         {1, 0, 0},
         true,
         {0, 1, 0},
         {1, 1, 1},
         {0, 0, 0},
         {0, -1, 0},
         {1, 0, 0}},
        {"scale along the parent's axes",
         true,
         {1, 0, 0},
         false,
         {},
         {2, 3, 4},
         {5, 0, 0},
         {0, -1, 0},
         {7, 0, 0}},
        {"scale after the turn", true, {1, 0, 0}, false, {}, {2, 3, 4}, {0, 0, 0}, {1, 0, 0}, {0, 3, 0}},
        {"up along the facing: no rotation",
         true,
         {1, 0, 0},
         true,
         {2, 0, 0},
         {1, 1, 1},
         {1, 2, 3},
         {0, -1, 0},
         {1, 1, 3}},
    };
    for (const Case& c : aCases)
    {
        TMhMatrix43 m;
        // Null pointers select the defaults the table names: facing down without a direction, +Z
        // up without an up vector.
        TMhPlacementMatrix(&m, &c.position, c.bDirection ? &c.direction : nullptr, c.bUp ? &c.up : nullptr,
                           &c.scale);
        EXPECT_TRUE(AllNear(Point(c.local, m), c.expected, 1e-5f)) << c.pcWhat;
    }
}

TEST(MathsQuaternionOps, ToMatrixTurnsOppositeToTheAxisAngleReading)
{
    // The library's convention, kept: (0, 0, sin(t/2), cos(t/2)) is TMhRotationZ(-t).
    for (float t : {0.3f, 1.0f, -2.0f})
    {
        const TMhQuaternion q(0, 0, std::sin(t / 2), std::cos(t / 2));
        TMhMatrix33 m;
        TMhQuaternionToMatrix(&m, &q);
        TMhMatrix43 expected;
        TMhRotationZ(&expected, -t);
        EXPECT_TRUE(AllNear(m, TMhMatrix33(expected), kTrig)) << t;

        // The 4x4 form writes the 3x3 part only.
        TMhMatrix44 m44(false);
        // M44 starts all zeros with three 7s outside the 3x3 block, which must survive the call.
        m44.m[0][3] = m44.m[3][0] = m44.m[3][3] = 7.0f;
        TMhQuaternionToMatrix(&m44, &q);
        TMhMatrix44 expected44(expected);
        expected44.m[0][3] = expected44.m[3][0] = expected44.m[3][3] = 7.0f;
        // The 3x3-only write leaves these at the zero m44 started with.
        expected44.m[1][3] = expected44.m[2][3] = 0.0f;
        EXPECT_TRUE(AllNear(m44, expected44, kTrig)) << t;
    }
    // The same rule about x: (sin 0.4, 0, 0, cos 0.4) reads as 0.8 about x and gives
    // TMhRotationX(-0.8).
    const TMhQuaternion xTurn(std::sin(0.4f), 0, 0, std::cos(0.4f));
    TMhMatrix33 m;
    TMhQuaternionToMatrix(&m, &xTurn);
    TMhMatrix43 expected;
    TMhRotationX(&expected, -0.8f);
    EXPECT_TRUE(AllNear(m, TMhMatrix33(expected), kTrig));
}

TEST(MathsQuaternionOps, MatrixRoundTrips)
{
    // Each branch of the conversion back: positive trace, then the largest
    // diagonal element x, y or z.
    const TMhQuaternion aCases[] = {
        {0.1f, 0.2f, 0.3f, 0.927362f},
        {0.5f, -0.5f, 0.5f, 0.5f},
        {1, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        {0.8f, 0.6f, 0, 0},
        {0.2f, 0.9f, 0.3f, 0.244949f},
        {0.1f, 0.3f, -0.9f, 0.3f},
        {-0.3f, 0.1f, 0.2f, -0.927362f},
    };
    // 0.927362 is sqrt(1 - 0.01 - 0.04 - 0.09) and 0.244949 is sqrt(1 - 0.04 - 0.81 - 0.09), so
    // the table entries are close to unit length.
    for (TMhQuaternion q : aCases)
    {
        // Q is a copy; normalising it removes the rounding in the six-digit literals before the
        // round trip.
        q.Normalize();
        TMhMatrix33 m;
        TMhQuaternionToMatrix(&m, &q);
        // Back starts at 9s so that every component must be written.
        TMhQuaternion back(9, 9, 9, 9);
        TMhMatrixToQuaternion(&back, &m);
        // Q and -q give the same matrix, so either sign is accepted to within 4e-6.
        const bool bSame = AllNear(back, q, 4e-6f);
        const bool bNegated = AllNear(back, -q, 4e-6f);
        EXPECT_TRUE(bSame || bNegated) << q.x << " " << q.y << " " << q.z << " " << q.w << " came back as "
                                       << back.x << " " << back.y << " " << back.z << " " << back.w;
        // For a unit q the trace is 4 w squared - 1, so w above 0.5 means a positive trace, and
        // that branch must return q with its own sign.
        if (q.w > 0.5f)
        {
            EXPECT_TRUE(bSame) << "w above 0.5 comes back unchanged";
        }

        TMhMatrix44 m44;
        TMhQuaternionToMatrix(&m44, &q);
        TMhQuaternion back44;
        TMhMatrixToQuaternion(&back44, &m44);
        EXPECT_TRUE(AllNear(back44, back, 0.0f)) << "the 4x4 form reads the same nine elements";
    }
    TMhMatrix33 flip;
    const TMhQuaternion x(1, 0, 0, 0);
    // (1, 0, 0, 0) is a half turn about x, giving the diagonal (1, -1, -1) and trace -1.
    TMhQuaternionToMatrix(&flip, &x);
    TMhQuaternion back;
    TMhMatrixToQuaternion(&back, &flip);
    EXPECT_EQ(back, x) << "trace -1 takes the x branch";
}

TEST(MathsQuaternionOps, ProductAndNormalize)
{
    const TMhQuaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0), one;
    TMhQuaternion out;
    // Hamilton rules: i * j = k, j * i = -k, k * k = -1.
    TMhMultiply(&out, &i, &j);
    EXPECT_EQ(out, k);
    TMhMultiply(&out, &j, &i);
    EXPECT_EQ(out, -k);
    TMhMultiply(&out, &k, &k);
    EXPECT_EQ(out, -one);
    out = i;
    TMhMultiply(&out, &out, &j);
    EXPECT_EQ(out, k) << "out may be a";
    out = j;
    TMhMultiply(&out, &k, &out);
    EXPECT_EQ(out, -i) << "out may be b";
    const TMhQuaternion a(1, 2, 3, 4), b(-2, 0.5f, 1, 3);
    // Worked: w = 4 * 3 - (1 * -2 + 2 * 0.5 + 3 * 1) = 10, and xyz = 4 * b.xyz + 3 * a.xyz + a.xyz
    // cross b.xyz = (-8, 2, 4) + (3, 6, 9) + (0.5, -7, 4.5) = (-4.5, 1, 17.5).
    TMhMultiply(&out, &a, &b);
    EXPECT_TRUE(AllNear(out, TMhQuaternion(-4.5f, 1.0f, 17.5f, 10.0f), kExact));

    TMhQuaternion q(0, 0, 3, 4);
    // (0, 0, 3, 4) has length 5.
    TMhNormalize(&q);
    EXPECT_TRUE(AllNear(q, TMhQuaternion(0, 0, 0.6f, 0.8f), kExact));
    TMhQuaternion zero(0, 0, 0, 0);
    TMhNormalize(&zero);
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.w)) << "no test for length 0";
}

TEST(MathsQuaternionOps, LerpAndSlerp)
{
    // Half is a quarter turn about z in half-angle form; one is the identity.
    const TMhQuaternion one, half(0, 0, std::sin(kPi / 4), std::cos(kPi / 4));
    TMhQuaternion out;
    EXPECT_EQ(TMhSlerp(&out, &one, &half, 0.0f), &out);
    EXPECT_TRUE(AllNear(out, one, kTrig)) << "t = 0 gives a";
    TMhSlerp(&out, &one, &half, 1.0f);
    EXPECT_TRUE(AllNear(out, half, kTrig)) << "t = 1 gives b";
    TMhSlerp(&out, &one, &half, 0.5f);
    // The spherical midpoint lies half way along the arc, at half-angle pi / 8.
    EXPECT_TRUE(AllNear(out, TMhQuaternion(0, 0, std::sin(kPi / 8), std::cos(kPi / 8)), kTrig));
    EXPECT_NEAR(out.Length(), 1.0f, kTrig) << "the spherical blend keeps unit length";

    // -half is the same turn as half: subtracting b's share takes the shorter
    // path and lands on the same midpoint.
    const TMhQuaternion negHalf = -half;
    TMhSlerp(&out, &one, &negHalf, 0.5f);
    EXPECT_TRUE(AllNear(out, TMhQuaternion(0, 0, std::sin(kPi / 8), std::cos(kPi / 8)), kTrig));
    const TMhQuaternion a(0.5f, 0.5f, 0.5f, 0.5f), minusA = -a;
    TMhSlerp(&out, &a, &minusA, 0.5f);
    EXPECT_TRUE(AllNear(out, a, kExact)) << "a and -a blend linearly: a*0.5 - (-a)*0.5";

    // The 1e-5 threshold: inside it the weights are exactly (1 - t, t).
    const TMhQuaternion nearOne(0, 0, 0, 0.999995f), farther(0, 0, 0, 0.99998f);
    // The dot 0.999995 is within 1e-5 of 1, so the plain weights 0.5 and 0.5 give w = 0.5 + 0.5 *
    // 0.999995.
    TMhSlerp(&out, &one, &nearOne, 0.5f);
    EXPECT_EQ(out.w, static_cast<float>(0.5 + 0.5 * static_cast<double>(0.999995f)));
    // The dot 0.99998 is 2e-5 from 1, outside the threshold; each spherical weight sin(theta / 2)
    // / sin(theta) exceeds 0.5, which the next check sees as a w more than 1e-6 above the linear
    // result.
    TMhSlerp(&out, &one, &farther, 0.5f);
    const double dAngle = std::acos(static_cast<double>(0.99998f));
    const double dWeight = std::sin(0.5 * dAngle) / std::sin(dAngle);
    EXPECT_NEAR(out.w, dWeight * (1.0 + 0.99998f), 2e-7) << "outside it, the spherical weights";
    EXPECT_GT(out.w, static_cast<float>(0.5 + 0.5 * static_cast<double>(0.99998f)) + 1e-6f);
    const TMhQuaternion nearMinusOne(0, 0, 0, -0.999995f);
    // A dot near -1 is treated the same way: b's share is subtracted, 0.5 * 1 - 0.5 * -0.999995.
    TMhSlerp(&out, &one, &nearMinusOne, 0.5f);
    EXPECT_EQ(out.w, static_cast<float>(0.5 + 0.5 * static_cast<double>(0.999995f)));

    // Lerp: linear, shortest path, not normalised.
    EXPECT_EQ(TMhLerp(&out, &one, &half, 0.5f), &out);
    EXPECT_TRUE(AllNear(out, TMhQuaternion(0, 0, 0.5f * half.z, 0.5f + 0.5f * half.w), kExact));
    EXPECT_LT(out.Length(), 1.0f);
    // With negHalf the dot is negative, so b is subtracted: 0.75 * one - 0.25 * negHalf = 0.75 *
    // one + 0.25 * half.
    TMhLerp(&out, &one, &negHalf, 0.25f);
    EXPECT_TRUE(AllNear(out, TMhQuaternion(0, 0, 0.25f * half.z, 0.75f + 0.25f * half.w), kExact));

    // With these arguments the blend gives the same result as the linear one at 0.5.
    TMhQuaternionBlend(&out, &one, &half, 0.5f, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(AllNear(out, TMhQuaternion(0, 0, 0.5f * half.z, 0.5f + 0.5f * half.w), kExact));
}

TEST(MathsRotateDirection, AboutACoordinateAxis)
{
    struct Case
    {
        void (*pfn)(TMhVector3*, const TMhVector3*, float);
        void (*pfnDeg)(TMhVector3*, const TMhVector3*, float);
        TMhVector3 in, out;
    };
    // Quarter turns as in the per-axis builders; the inputs of length 3 and 2 show that the output
    // comes back with unit length.
    const Case aCases[] = {
        {&TMhRotateDirectionX, &TMhDegRotateDirectionX, {0, 3, 0}, {0, 0, 1}},
        {&TMhRotateDirectionY, &TMhDegRotateDirectionY, {0, 0, 1}, {1, 0, 0}},
        {&TMhRotateDirectionZ, &TMhDegRotateDirectionZ, {2, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : aCases)
    {
        TMhVector3 out;
        c.pfn(&out, &c.in, kRotationQuarter);
        EXPECT_TRUE(AllNear(out, c.out, kTrig)) << "a unit vector: the length is not kept";
        TMhVector3 same = c.in;
        c.pfnDeg(&same, &same, 90.0f);
        EXPECT_TRUE(AllNear(same, c.out, kTrig)) << "in place, in degrees";
    }
    // Too short to normalise: the turned vector stays as it is.
    const TMhVector3 tiny(1e-6f, 0, 0);
    TMhVector3 out;
    // (1e-6, 0, 0) turns to (0, 1e-6, 0), compared within 1e-12 because the values are so small.
    TMhRotateDirectionZ(&out, &tiny, kRotationQuarter);
    EXPECT_TRUE(AllNear(out, TMhVector3(0, 1e-6f, 0), 1e-12f));
}

TEST(MathsRotateDirection, AboutAnyAxis)
{
    struct Case
    {
        const char* pcWhat;
        TMhVector3 v, axis;
        float fDegrees;
        TMhVector3 out;
    };
    const float h = std::sqrt(0.5f);
    // Worked for the tilted axis k = (0, h, h) and v = (1, 0, 0): k dot v = 0 and k cross v = (0,
    // h, -h), so a quarter turn gives (0, h, -h). In the (1, 0, 1) case the axis part 1 is kept
    // while (1, 0, 0) turns to (0, 1, 0), and (0, 1, 1) is then normalised to (0, h, h).
    const Case aCases[] = {
        {"quarter turn about z", {1, 0, 0}, {0, 0, 1}, 90, {0, 1, 0}},
        {"lengths are not kept", {2, 0, 0}, {0, 0, 5}, 90, {0, 1, 0}},
        {"negative angle is clockwise", {1, 0, 0}, {0, 0, 1}, -90, {0, -1, 0}},
        {"half turn", {0, 1, 0}, {0, 0, 1}, 180, {0, -1, 0}},
        {"the axis part is kept", {1, 0, 1}, {0, 0, 1}, 90, {0, h, h}},
        {"below the plane", {1, 0, -1}, {0, 0, 1}, 90, {0, h, -h}},
        {"about x", {0, 1, 0}, {1, 0, 0}, 90, {0, 0, 1}},
        {"tilted axis", {1, 0, 0}, {0, h, h}, 90, {0, h, -h}},
    };
    for (const Case& c : aCases)
    {
        TMhVector3 out;
        TMhDegRotateDirection(&out, &c.v, &c.axis, c.fDegrees);
        EXPECT_TRUE(AllNear(out, c.out, 1e-5f)) << c.pcWhat;
    }

    // Parallel or zero inputs leave out untouched.
    const TMhVector3 x(1, 0, 0), minusX(-3, 0, 0), zero;
    const TMhVector3 sentinel(7, 7, 7);
    // Each pass uses one refused axis: parallel, antiparallel and of length 3, or zero; out is
    // reset to the sentinel every time.
    for (const TMhVector3* pAxis : {&x, &minusX, &zero})
    {
        TMhVector3 out = sentinel;
        TMhRotateDirection(&out, &x, pAxis, kRotationQuarter);
        EXPECT_EQ(out, sentinel);
        // A zero vector is refused the same way, whatever the axis.
        TMhRotateDirection(&out, &zero, &x, kRotationQuarter);
        EXPECT_EQ(out, sentinel);
    }
}
