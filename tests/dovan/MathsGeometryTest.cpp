/*
 * Checks TMh geometry predicates against hand-worked cases: orientation and area in the plane,
 * points and segments against rectangles, axis-aligned and oriented box overlap, spheres against
 * boxes, and segments and rays against box faces, boxes, triangles and oriented boxes. Boxes are
 * passed either as a {min, max} array or as separate min and max pointers, and many tests call
 * both forms and expect identical results. The shared data are the unit box, a right triangle in z
 * = 0 and the world axes. Helper functions cycle coordinates, turn axes, list box corners and test
 * containment, which lets a random test compare the oriented-box overlap against its corners.
 */
#include "Maths/TMhGeometry.h"
#include "Maths/TMhMatrix.h"
#include "Maths/TMhScalar.h"
#include "Maths/TMhVector.h"

#include "MathsTestHelpers.h"

#include <cmath>
#include <random>

namespace
{
// Min corner first, then max corner, in the two-element form the box functions take.
const TMhVector3 kUnitBox[2] = {TMhVector3(0, 0, 0), TMhVector3(1, 1, 1)};
// A right triangle in the plane z = 0, with its right angle at the origin.
const TMhVector3 kTriangle[3] = {TMhVector3(0, 0, 0), TMhVector3(1, 0, 0), TMhVector3(0, 1, 0)};
// The world axes as the rows of an identity frame, used wherever an oriented box is unturned.
const TMhVector3 kAxes[3] = {TMhVector3(1, 0, 0), TMhVector3(0, 1, 0), TMhVector3(0, 0, 1)};

struct SegmentCase
{
    const char* pcWhat;
    TMhVector3 a, b;
    bool bHit;
};

// A ray, whether it hits, and where.
struct RayCase
{
    const char* pcWhat;
    TMhVector3 o, d;
    bool bHit;
    // Parameter along d, so the hit point is o + d * t and a longer d gives a smaller t.
    float t;
    TMhVector3 point;
};

// The coordinates cycled once (x, y, z) -> (y, z, x), to run one face table
// against the three face functions.
TMhVector3 Cycle(const TMhVector3& v, int iTimes)
{
    TMhVector3 r = v;
    for (int i = 0; i < iTimes; ++i)
        r = TMhVector3(r.z, r.x, r.y);
    return r;
}

// The axes of a box turned 45 degrees about z.
void TurnedAboutZ(TMhVector3* pAxes)
{
    TMhMatrix43 turn;
    turn.SetRotationZ(kPi / 4);
    for (int k = 0; k < 3; ++k)
        turn.GetRow(k, pAxes[k]);
}

// The eight corners of an oriented box.
void Corners(const TMhVector3& half, const TMhVector3& centre, const TMhVector3* pAxes, TMhVector3* pOut)
{
    for (int i = 0; i < 8; ++i)
    {
        pOut[i] = centre;
        for (int k = 0; k < 3; ++k)
            pOut[i] += pAxes[k] * (((i >> k) & 1) ? half[k] : -half[k]);
    }
}

bool InsideOriented(const TMhVector3& p, const TMhVector3& half, const TMhVector3& centre,
                    const TMhVector3* pAxes)
{
    const TMhVector3 d = p - centre;
    for (int k = 0; k < 3; ++k)
        if (std::fabs(d.Dot(pAxes[k])) > half[k] * 0.999f)
            return false;
    return true;
}
} // namespace

// ---- plane ----

TEST(MathsGeometryPlane, OrientationAndArea)
{
    const TMhVector2 o(0, 0), x(1, 0), y(0, 1), d1(1, 1), d2(2, 2), nan(std::nanf(""), 0);
    // 2 for the counter-clockwise order o, x, y, 1 for clockwise, and 0 for collinear points and
    // for a NaN coordinate.
    EXPECT_EQ(TMhOrientation(&o, &x, &y), 2);
    EXPECT_EQ(TMhOrientation(&o, &y, &x), 1);
    EXPECT_EQ(TMhOrientation(&o, &d1, &d2), 0);
    EXPECT_EQ(TMhOrientation(&o, &x, &nan), 0);
    EXPECT_EQ(TMhTwiceSignedArea(&o, &x, &y), 1.0f);
    EXPECT_EQ(TMhSignedArea(&o, &x, &y), 0.5f);
    EXPECT_EQ(TMhSignedArea(&o, &y, &x), -0.5f);
    const TMhVector2 a(1, 1), b(5, 1), c(1, 4);
    // Base 4 along x and height 3 along y give area 6, positive because a, b, c runs
    // counter-clockwise.
    EXPECT_EQ(TMhSignedArea(&a, &b, &c), 6.0f);
}

TEST(MathsGeometryPlane, PointInRectIsInclusive)
{
    const TMhVector2 rect[2] = {TMhVector2(0, 0), TMhVector2(2, 1)};
    // Edges and corners count as inside the rectangle.
    for (const TMhVector2& p : {TMhVector2(0, 0), TMhVector2(2, 1), TMhVector2(2, 0), TMhVector2(1, 1),
                                TMhVector2(0, 0.5f), TMhVector2(1, 0.5f)})
        EXPECT_TRUE(TMhPointInRect(&p, rect)) << p.x << " " << p.y;
    for (const TMhVector2& p : {TMhVector2(-0.01f, 0), TMhVector2(2, 1.01f), TMhVector2(3, 3)})
        EXPECT_FALSE(TMhPointInRect(&p, rect)) << p.x << " " << p.y;
}

TEST(MathsGeometryPlane, SegmentsCrossing)
{
    struct Case
    {
        const char* pcWhat;
        TMhVector2 a, b, c, d;
        bool bCross;
        float t;
    };
    // t is the crossing's parameter along the first segment and is -1 when there is no crossing;
    // for example, the vertical segment of length 4 is crossed at y = 1, giving t = 0.25. Touching
    // ends count, while collinear overlap and degenerate segments do not.
    const Case aCases[] = {
        {"an end on the other segment", {0, 0}, {2, 0}, {1, 0}, {1, 1}, true, 0.5f},
        {"collinear overlap never crosses", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, -1},
        {"plain crossing", {0, 0}, {2, 0}, {1, -1}, {1, 1}, true, 0.5f},
        {"diagonals", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, 0.5f},
        {"touching at the far end", {0, 0}, {2, 0}, {2, -1}, {2, 1}, true, 1.0f},
        {"lines cross beyond the segments", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false, -1},
        {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false, -1},
        {"vertical first segment", {0, 0}, {0, 4}, {-1, 1}, {1, 1}, true, 0.25f},
        {"degenerate first segment", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false, -1},
    };
    for (const Case& c : aCases)
    {
        EXPECT_EQ(TMhSegmentsCross(&c.a, &c.b, &c.c, &c.d), c.bCross) << c.pcWhat;
        // Starting from 99 shows the function writes -1 itself when there is no crossing.
        float t = 99.0f;
        EXPECT_EQ(TMhSegmentsCrossAt(&c.a, &c.b, &c.c, &c.d, &t), c.bCross) << c.pcWhat;
        EXPECT_NEAR(t, c.t, kExact) << c.pcWhat;
        // A null output pointer is accepted and does not change the answer.
        EXPECT_EQ(TMhSegmentsCrossAt(&c.a, &c.b, &c.c, &c.d, nullptr), c.bCross) << c.pcWhat;
    }

    TMhVector2 out(9, 9);
    const TMhVector2 a(0, 0), b(4, 4), c(0, 4), d(4, 0), e(1, 0), f(1, 1);
    EXPECT_TRUE(TMhSegmentsCrossPoint(&a, &b, &c, &d, &out));
    EXPECT_TRUE(AllNear(out, TMhVector2(2, 2), kTrig));
    const TMhVector2 a2(0, 0), b2(2, 0);
    EXPECT_TRUE(TMhSegmentsCrossPoint(&a2, &b2, &e, &f, &out));
    EXPECT_TRUE(AllNear(out, TMhVector2(1, 0), kTrig));
    out.Set(9, 9);
    const TMhVector2 far1(5, 5), far2(6, 6);
    EXPECT_FALSE(TMhSegmentsCrossPoint(&a, &c, &far1, &far2, &out));
    // When there is no crossing, the point is left as it was.
    EXPECT_EQ(out, TMhVector2(9, 9)) << "no crossing: out untouched";
}

TEST(MathsGeometryPlane, SegmentAgainstRectangle)
{
    const TMhVector2 rect[2] = {TMhVector2(0, 0), TMhVector2(2, 1)};
    struct Case
    {
        const char* pcWhat;
        TMhVector2 a, b;
        bool bHit;
    };
    const Case aCases[] = {
        {"first end inside", {1, 0.5f}, {5, 5}, true},
        {"second end inside", {5, 5}, {1, 0.5f}, true},
        {"straight through", {-1, 0.5f}, {3, 0.5f}, true},
        {"through top to bottom", {1.5f, 2}, {1.5f, -1}, true},
        {"passes above", {-1, 1.5f}, {3, 1.5f}, false},
        {"beside", {3, 0}, {3, 1}, false},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(TMhSegmentCrossesRect(&c.a, &c.b, rect), c.bHit) << c.pcWhat;
}

// ---- boxes and spheres ----

TEST(MathsGeometryBox, PointsBoxesAndSpheres)
{
    const TMhVector3 corner(1, 1, 1), inside(0.5f, 0.5f, 0.5f), outside(1.01f, 0.5f, 0.5f);
    // Inclusive: the far corner (1, 1, 1) is inside, but 1.01 along x is outside.
    EXPECT_TRUE(TMhPointInBox(&corner, kUnitBox));
    EXPECT_TRUE(TMhPointInBox(&inside, &kUnitBox[0], &kUnitBox[1]));
    EXPECT_FALSE(TMhPointInBox(&outside, kUnitBox));
    EXPECT_FALSE(TMhPointInBox(&outside, &kUnitBox[0], &kUnitBox[1]));

    // Touching boxes overlap by corners, but not by centre and half size.
    const TMhVector3 minB(1, 0, 0), maxB(2, 1, 1), minC(1.01f, 0, 0), maxC(2, 1, 1);
    // Min/max overlap is inclusive, so boxes sharing the face x = 1 overlap, while a 0.01 gap
    // separates them.
    EXPECT_TRUE(TMhBoxesOverlap(&kUnitBox[0], &kUnitBox[1], &minB, &maxB));
    EXPECT_FALSE(TMhBoxesOverlap(&kUnitBox[0], &kUnitBox[1], &minC, &maxC));
    const TMhVector3 half(0.5f, 0.5f, 0.5f), centreA(0.5f, 0.5f, 0.5f), centreB(1.5f, 0.5f, 0.5f),
        centreC(1.4f, 0.5f, 0.5f), centreD(1.4f, 0.5f, 1.6f);
    // Centre-and-half overlap is strict. Centres 1 apart with halves of 0.5 only touch, so they do
    // not overlap; 0.9 apart overlaps, but centre D is also 1.1 off along z.
    EXPECT_FALSE(TMhCentredBoxesOverlap(&half, &centreA, &half, &centreB));
    EXPECT_TRUE(TMhCentredBoxesOverlap(&half, &centreA, &half, &centreC));
    EXPECT_FALSE(TMhCentredBoxesOverlap(&half, &centreA, &half, &centreD));

    struct Case
    {
        TMhVector3 centre;
        float fRadiusSquared;
        bool bTouches;
    };
    // The radius is given squared and compared with the squared distance to the nearest box point.
    // From (2, 0.5, 0.5) that distance is 1, so it touches at 1.0 but not at 0.99. From (2, 2, 2)
    // it is 3, from (-1, 0.5, -1) it is 2, and from (0.5, -3, 0.5) it is 9, more than 8.
    const Case aCases[] = {
        {{2, 0.5f, 0.5f}, 1.0f, true},   {{2, 0.5f, 0.5f}, 0.99f, false}, {{0.5f, 0.5f, 0.5f}, 0.0f, true},
        {{2, 2, 2}, 3.0f, true},         {{2, 2, 2}, 2.99f, false},       {{-1, 0.5f, -1}, 2.0f, true},
        {{0.5f, -3, 0.5f}, 8.0f, false},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(TMhSphereTouchesBox(kUnitBox, &c.centre, c.fRadiusSquared), c.bTouches)
            << c.centre.x << " " << c.centre.y << " " << c.centre.z << " r2 " << c.fRadiusSquared;
}

TEST(MathsGeometryBox, OrientedBoxesOverlap)
{
    const TMhVector3 one(1, 1, 1), origin;
    TMhVector3 turned[3];
    TurnedAboutZ(turned);

    struct Case
    {
        const char* pcWhat;
        TMhVector3 centreB;
        const TMhVector3* pAxesB;
        bool bOverlap;
    };
    // Both half sizes are 1, so unturned boxes 2 apart touch and count. The turned box reaches √2
    // ≈ 1.414 along x: from 2.3 it reaches 0.886, inside A's face at 1, and from 2.5 it reaches
    // 1.086, outside it. At (2.2, 2.2) A's axes do not separate the boxes, but B's diagonal axis
    // does, since 3.11 exceeds 1.414 + 1.
    const Case aCases[] = {
        {"same box", {0, 0, 0}, kAxes, true},
        {"touching faces count", {2, 0, 0}, kAxes, true},
        {"apart along x", {2.01f, 0, 0}, kAxes, false},
        {"apart along z", {0.5f, 0.5f, -2.5f}, kAxes, false},
        {"turned corner reaches in", {2.3f, 0, 0}, turned, true},
        {"turned corner stays out", {2.5f, 0, 0}, turned, false},
        {"turned, apart along its own axis", {2.2f, 2.2f, 0}, turned, false},
    };
    for (const Case& c : aCases)
    {
        EXPECT_EQ(TMhOrientedBoxesOverlap(&one, &origin, kAxes, &one, &c.centreB, c.pAxesB), c.bOverlap)
            << c.pcWhat;
        // Swapping the boxes must not change the answer.
        EXPECT_EQ(TMhOrientedBoxesOverlap(&one, &c.centreB, c.pAxesB, &one, &origin, kAxes), c.bOverlap)
            << c.pcWhat << " (swapped)";
    }

    // A thin rod past A's vertical edge at (1, 1): only the cross product of
    // that edge and the rod separates them.
    const TMhVector3 rod = TMhVector3(1, -1, 1) / std::sqrt(3.0f);
    const TMhVector3 side = TMhVector3(1, 1, 0) / std::sqrt(2.0f);
    // rod and side are perpendicular (their dot product is 0), so third completes an orthonormal
    // frame.
    const TMhVector3 third = rod.Cross(side);
    // The rod's two thin axes are turned 45 degrees away from side, so neither face axis lines the
    // rod up with A's edge.
    const TMhVector3 rodAxes[3] = {rod, (side + third) / std::sqrt(2.0f), (third - side) / std::sqrt(2.0f)};
    const TMhVector3 rodHalf(2, 0.01f, 0.01f);
    const TMhVector3 corner(1, 1, 0);
    // 0.05 along side takes the rod's centre just outside or just inside A's vertical edge at (1,
    // 1).
    const TMhVector3 beyond = corner + side * 0.05f, within = corner - side * 0.05f;
    EXPECT_FALSE(TMhOrientedBoxesOverlap(&one, &origin, kAxes, &rodHalf, &beyond, rodAxes));
    EXPECT_TRUE(TMhOrientedBoxesOverlap(&one, &origin, kAxes, &rodHalf, &within, rodAxes));
}

TEST(MathsGeometryBox, OrientedBoxesAgreeWithTheirCorners)
{
    // Whenever a corner of one box lies inside the other they overlap; a
    // separation claim must leave every corner outside.
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> pos(-3, 3), size(0.2f, 1.5f), angle(-kPi, kPi);
    int iOverlaps = 0, iSeparated = 0;
    // A fixed seed makes the 500 random pairs the same on every run.
    for (int i = 0; i < 500; ++i)
    {
        TMhVector3 half[2], centre[2], axes[2][3];
        for (int b = 0; b < 2; ++b)
        {
            half[b].Set(size(gen), size(gen), size(gen));
            centre[b].Set(pos(gen), pos(gen), pos(gen));
            TMhMatrix43 m;
            m.SetRotationX(angle(gen));
            m.RotateY(angle(gen), true);
            // Three random angles give a random orientation, and its rows become the box axes.
            m.RotateZ(angle(gen), true);
            for (int k = 0; k < 3; ++k)
                m.GetRow(k, axes[b][k]);
        }
        const bool bOverlap =
            TMhOrientedBoxesOverlap(&half[0], &centre[0], axes[0], &half[1], &centre[1], axes[1]);
        bool bCornerInside = false;
        for (int b = 0; b < 2; ++b)
        {
            TMhVector3 corners[8];
            Corners(half[b], centre[b], axes[b], corners);
            for (const TMhVector3& p : corners)
                bCornerInside = bCornerInside || InsideOriented(p, half[1 - b], centre[1 - b], axes[1 - b]);
        }
        // Only one direction is checked: a box with no corner inside the other can still overlap
        // it, for instance edge through edge.
        if (bCornerInside)
        {
            EXPECT_TRUE(bOverlap) << "pair " << i;
        }
        (bOverlap ? iOverlaps : iSeparated)++;
    }
    // Requiring both outcomes more than 20 times keeps the check from passing on a sample that is
    // all one kind.
    EXPECT_GT(iOverlaps, 20);
    EXPECT_GT(iSeparated, 20);
}

// ---- segments and rays against faces, boxes and triangles ----

TEST(MathsGeometryFace, SegmentAgainstAFaceOnEachAxis)
{
    // Written for the face z = 1 of the unit box, then cycled onto y and x.
    const SegmentCase aCases[] = {
        {"through the face", {0.5f, 0.5f, 0}, {0.5f, 0.5f, 2}, true},
        {"slanted through", {0, 0, 0}, {1, 1, 2}, true},
        {"ending on the plane", {0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}, true},
        {"starting on the plane", {0.5f, 0.5f, 1}, {0.5f, 0.5f, 3}, true},
        {"on the face's edge", {1, 1, 0}, {1, 1, 2}, true},
        {"through the plane beside the face", {1.5f, 0.5f, 0}, {1.5f, 0.5f, 2}, false},
        {"not reaching the plane", {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.9f}, false},
        {"beyond the plane", {0.5f, 0.5f, 1.1f}, {0.5f, 0.5f, 3}, false},
        {"lying in the plane across the face", {-1, 0.5f, 1}, {2, 0.5f, 1}, true},
        {"lying in the plane beside the face", {-1, 1.5f, 1}, {2, 1.5f, 1}, false},
        {"parallel just off the plane", {-1, 0.5f, 1.001f}, {2, 0.5f, 1.001f}, false},
    };
    // The face z = 1 of the unit box, given by two opposite corners.
    const TMhVector3 face[2] = {TMhVector3(0, 0, 1), TMhVector3(1, 1, 1)};
    // The order Z, X, Y matches what 0, 1 and 2 cycles make of the face z = 1.
    bool (*const apfn[3])(const TMhVector3*, const TMhVector3*, const TMhVector3*) = {
        &TMhSegmentCrossesFaceZ, &TMhSegmentCrossesFaceX, &TMhSegmentCrossesFaceY};
    for (int iCycle = 0; iCycle < 3; ++iCycle)
    {
        const TMhVector3 cycledFace[2] = {Cycle(face[0], iCycle), Cycle(face[1], iCycle)};
        for (const SegmentCase& c : aCases)
        {
            const TMhVector3 a = Cycle(c.a, iCycle), b = Cycle(c.b, iCycle);
            EXPECT_EQ(apfn[iCycle](&a, &b, cycledFace), c.bHit) << c.pcWhat << " (form " << iCycle << ")";
        }
    }
}

TEST(MathsGeometryFace, SegmentAgainstTheBoxSurface)
{
    // Only crossing the surface counts, so a segment wholly inside misses. From (2, 0) to (0, 2)
    // the segment passes the vertical edge at (1, 1) and counts; shifted to 2.5 it passes the
    // corner by.
    const SegmentCase aCases[] = {
        {"through the box", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
        {"out through the bottom", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -1}, true},
        {"out through a side", {0.5f, 0.5f, 0.5f}, {0.5f, 3, 0.5f}, true},
        {"wholly inside", {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, false},
        {"outside", {2, 2, 2}, {3, 3, 3}, false},
        {"grazing an edge counts", {2, 0, 0.5f}, {0, 2, 0.5f}, true},
        {"past a corner", {2.5f, 0, 0.5f}, {0, 2.5f, 0.5f}, false},
    };
    for (const SegmentCase& c : aCases)
        EXPECT_EQ(TMhSegmentCrossesBoxSurface(&c.a, &c.b, kUnitBox), c.bHit) << c.pcWhat;
}

TEST(MathsGeometryTriangle, SegmentAgainstTriangle)
{
    struct Case
    {
        const char* pcWhat;
        TMhVector3 a, b;
        bool bHit;
        float t; // -1: the outputs stay untouched
        TMhVector3 point;
    };
    // t is measured along ab. From z = -1 to 3 the plane z = 0 is reached at 0.25. When the plane
    // is crossed beside the triangle, the result is false but t and the point are still written;
    // -1 marks cases where both must stay untouched.
    const Case aCases[] = {
        {"through the corner", {0, 0, 1}, {0, 0, -1}, true, 0.5f, {0, 0, 0}},
        {"through the middle", {0.25f, 0.25f, -1}, {0.25f, 0.25f, 3}, true, 0.25f, {0.25f, 0.25f, 0}},
        {"on an edge", {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, true, 0.5f, {0.5f, 0.5f, 0}},
        {"plane crossed beside it: outputs still written", {1, 1, 1}, {1, 1, -1}, false, 0.5f, {1, 1, 0}},
        {"too short", {0.2f, 0.2f, 2}, {0.2f, 0.2f, 1}, false, -1, {}},
        {"parallel", {0, 0, 0.5f}, {1, 1, 0.5f}, false, -1, {}},
        {"lying in the plane", {-1, 0.2f, 0}, {2, 0.2f, 0}, false, -1, {}},
    };
    for (const Case& c : aCases)
    {
        TMhVector3 out(9, 9, 9);
        float t = 9.0f;
        EXPECT_EQ(TMhSegmentHitsTriangle(&c.a, &c.b, kTriangle, &out, &t), c.bHit) << c.pcWhat;
        if (c.t < 0)
        {
            EXPECT_EQ(t, 9.0f) << c.pcWhat;
            EXPECT_EQ(out, TMhVector3(9, 9, 9)) << c.pcWhat;
            continue;
        }
        EXPECT_NEAR(t, c.t, kExact) << c.pcWhat;
        EXPECT_TRUE(AllNear(out, c.point, kExact)) << c.pcWhat;
        // Null outputs give the same answer.
        EXPECT_EQ(TMhSegmentHitsTriangle(&c.a, &c.b, kTriangle, nullptr, nullptr), c.bHit) << c.pcWhat;
    }
}

TEST(MathsGeometryTriangle, RayAgainstTriangle)
{
    // The origin must lie in front along d; for example, straight down from height 1 with d of
    // length 2 gives t = 0.5. A corner of the triangle counts as a hit.
    const RayCase aCases[] = {
        {"straight down", {0.2f, 0.2f, 1}, {0, 0, -1}, true, 1, {0.2f, 0.2f, 0}},
        {"longer direction, smaller t", {0.2f, 0.2f, 1}, {0, 0, -2}, true, 0.5f, {0.2f, 0.2f, 0}},
        {"from below", {0.2f, 0.2f, -3}, {0, 0, 1}, true, 3, {0.2f, 0.2f, 0}},
        {"through a corner", {1, 0, 1}, {0, 0, -1}, true, 1, {1, 0, 0}},
        {"pointing away", {0.2f, 0.2f, 1}, {0, 0, 1}, false, 0, {}},
        {"beside it", {0.8f, 0.8f, 1}, {0, 0, -1}, false, 0, {}},
        {"below the first edge", {0.5f, -0.1f, 1}, {0, 0, -1}, false, 0, {}},
        {"parallel", {0.2f, 0.2f, 1}, {1, 0, 0}, false, 0, {}},
    };
    for (const RayCase& c : aCases)
    {
        TMhVector3 out(9, 9, 9);
        float t = 9.0f;
        EXPECT_EQ(TMhRayHitsTriangle(&c.o, &c.d, kTriangle, &out, &t), c.bHit) << c.pcWhat;
        if (!c.bHit)
        {
            // On a miss, t keeps its starting value.
            EXPECT_EQ(t, 9.0f) << c.pcWhat;
            continue;
        }
        EXPECT_NEAR(t, c.t, kExact) << c.pcWhat;
        EXPECT_TRUE(AllNear(out, c.point, kExact)) << c.pcWhat;
    }
}

TEST(MathsGeometryRayBox, NearestEntry)
{
    // An origin inside gives t = 0 at the origin itself. For example, (2, 2, 3) + (-1, -1, -2)
    // meets the corner (1, 1, 1) at t = 1. The "missing past an edge" ray reaches x = 0 only where
    // y = 2, and reaches y = 1 where x = -0.5.
    const RayCase aCases[] = {
        {"from below", {0.5f, -1, 0.5f}, {0, 1, 0}, true, 1, {0.5f, 0, 0.5f}},
        {"origin inside", {0.5f, 0.5f, 0.5f}, {0, 1, 0}, true, 0, {0.5f, 0.5f, 0.5f}},
        {"longer direction", {-2, 0.5f, 0.5f}, {4, 0, 0}, true, 0.5f, {0, 0.5f, 0.5f}},
        {"slanted, enters through x", {-1, 0, 0.5f}, {1, 0.5f, 0}, true, 1, {0, 0.5f, 0.5f}},
        {"from above and beside", {2, 2, 3}, {-1, -1, -2}, true, 1, {1, 1, 1}},
        {"pointing away", {0.5f, -1, 0.5f}, {0, -1, 0}, false, 0, {}},
        {"passing beside", {2, -1, 0.5f}, {0, 1, 0}, false, 0, {}},
        {"parallel outside", {2, 0.5f, 0.5f}, {0, 1, 0}, false, 0, {}},
        {"missing past an edge", {-1, 0, 0.5f}, {1, 2, 0}, false, 0, {}},
    };
    for (const RayCase& c : aCases)
    {
        TMhVector3 out(9, 9, 9), out2(9, 9, 9);
        float t = 9.0f, t2 = 9.0f;
        EXPECT_EQ(TMhRayHitsBox(&c.o, &c.d, kUnitBox, &out, &t), c.bHit) << c.pcWhat;
        // The array form, the min/max form and null outputs must all agree, down to exact equality
        // of t and the point.
        EXPECT_EQ(TMhRayHitsBox(&c.o, &c.d, &kUnitBox[0], &kUnitBox[1], &out2, &t2), c.bHit) << c.pcWhat;
        EXPECT_EQ(TMhRayHitsBox(&c.o, &c.d, kUnitBox, nullptr, nullptr), c.bHit) << c.pcWhat;
        if (!c.bHit)
            continue;
        EXPECT_NEAR(t, c.t, kExact) << c.pcWhat;
        EXPECT_TRUE(AllNear(out, c.point, kExact)) << c.pcWhat;
        EXPECT_EQ(t2, t);
        EXPECT_EQ(out2, out);
    }
}

TEST(MathsGeometryRayBox, FirstFaceInAFixedOrder)
{
    // Enters through y = 0 at t = 1/3 and leaves through x = 1 at t = 8/15: the x
    // faces are tried first, so the exit is reported.
    const TMhVector3 a(0.2f, -0.5f, 0.5f), b(1.7f, 1.0f, 0.5f);
    TMhVector3 out;
    float t = 0;
    ASSERT_TRUE(TMhSegmentFaceHit(&a, &b, kUnitBox, &out, &t));
    EXPECT_NEAR(t, 8.0f / 15.0f, kExact);
    EXPECT_TRUE(AllNear(out, TMhVector3(1, 0.3f, 0.5f), kExact));
    // The hit coordinate on the face's own axis is set exactly rather than computed.
    EXPECT_EQ(out.x, 1.0f) << "the plane coordinate is exact";
    const TMhVector3 dir = b - a;
    // The direction b - a equals the segment, so the ray reports the same t.
    ASSERT_TRUE(TMhRayFaceHit(&a, &dir, kUnitBox, &out, &t));
    EXPECT_NEAR(t, 8.0f / 15.0f, kExact);

    // A segment that stops short still lets the ray hit.
    const TMhVector3 c(-2, 0.5f, 0.5f), d(-1, 0.5f, 0.5f), towards(1, 0, 0);
    // The segment ends at x = -1, short of the box.
    EXPECT_FALSE(TMhSegmentFaceHit(&c, &d, kUnitBox, &out, &t));
    ASSERT_TRUE(TMhRayFaceHit(&c, &towards, kUnitBox, &out, &t));
    // From x = -2 with a unit direction, the face x = 0 lies at t = 2.
    EXPECT_EQ(t, 2.0f);
    EXPECT_EQ(out, TMhVector3(0, 0.5f, 0.5f));
    const TMhVector3 away(-1, 0, 0), still(0, 0, 0);
    EXPECT_FALSE(TMhRayFaceHit(&c, &away, kUnitBox, &out, &t));
    EXPECT_FALSE(TMhRayFaceHit(&c, &still, kUnitBox, &out, &t)) << "a zero direction tries no face";
}

TEST(MathsGeometryRayBox, SegmentAgainstBox)
{
    const TMhVector3 in(0.5f, 0.5f, 0.5f), out1(3, 0.5f, 0.5f), out2(-1, 0.5f, 0.5f), far(5, 5, 5);
    TMhVector3 point(9, 9, 9);
    float t = 9.0f;
    // An end inside reports t = 0 and writes no point.
    EXPECT_TRUE(TMhSegmentHitsBox(&in, &out1, kUnitBox, &point, &t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(point, TMhVector3(9, 9, 9)) << "an end inside writes no point";
    EXPECT_TRUE(TMhSegmentHitsBox(&out1, &in, &kUnitBox[0], &kUnitBox[1], &point, &t));
    // With only the second end inside, t is 1.
    EXPECT_EQ(t, 1.0f);
    EXPECT_TRUE(TMhSegmentHitsBox(&out2, &out1, kUnitBox, &point, &t));
    // From x = -1 to 3 the length is 4, so the face x = 0 is entered at t = 0.25.
    EXPECT_EQ(t, 0.25f);
    EXPECT_EQ(point, TMhVector3(0, 0.5f, 0.5f));
    EXPECT_FALSE(TMhSegmentHitsBox(&out1, &far, kUnitBox, &point, &t));
    EXPECT_TRUE(TMhSegmentHitsBox(&in, &far, kUnitBox, nullptr, nullptr));
}

TEST(MathsGeometryTriangle, BoxTouchesTriangle)
{
    struct Case
    {
        const char* pcWhat;
        TMhVector3 p0, p1, p2;
        bool bTouches;
    };
    // A corner inside the box, an edge through it, or a face slicing it all count; a plane at z =
    // 1.5 misses.
    const Case aCases[] = {
        {"a corner inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, {5, 6, 5}, true},
        {"an edge through the box", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {2, 5, 5}, true},
        {"a large triangle slicing the box", {-10, -10, 0.5f}, {10, -10, 0.5f}, {0, 10, 0.5f}, true},
        {"slicing, met by another diagonal", {-10, -10, 0.2f}, {10, -10, 0.2f}, {0, 10, 0.2f}, true},
        {"far away", {5, 5, 5}, {6, 5, 5}, {5, 6, 5}, false},
        {"large but above", {-10, -10, 1.5f}, {10, -10, 1.5f}, {0, 10, 1.5f}, false},
    };
    for (const Case& c : aCases)
    {
        const TMhVector3 tri[3] = {c.p0, c.p1, c.p2};
        EXPECT_EQ(TMhBoxTouchesTriangle(kUnitBox, tri), c.bTouches) << c.pcWhat;
    }
}

TEST(MathsGeometryRayBox, OrientedBox)
{
    const TMhVector3 centre(0, 0, 0), half(1, 1, 1);
    TMhVector3 turned[3];
    TurnedAboutZ(turned);

    struct Case
    {
        const char* pcWhat;
        const TMhVector3* pAxes;
        TMhVector3 o, d;
        bool bHit;
        float t;
    };
    // From x = -5 the face x = -1 is 4 away, or t = 2 with double the direction; the turned box's
    // corner lies at x = -√2. A ray parallel to a slab hits only if its origin lies within that
    // slab, here |z| ≤ 1.
    const Case aCases[] = {
        {"head on", kAxes, {-5, 0, 0}, {1, 0, 0}, true, 4},
        {"longer direction", kAxes, {-5, 0, 0}, {2, 0, 0}, true, 2},
        {"origin inside reports 1e-5", kAxes, {0.2f, 0, 0}, {0, 1, 0}, true, 1e-5f},
        {"box behind", kAxes, {5, 0, 0}, {1, 0, 0}, false, 0},
        {"passing beside", kAxes, {-5, 2, 0}, {1, 0, 0}, false, 0},
        {"parallel inside the slab", kAxes, {-5, 0.5f, 0.5f}, {1, 0, 0}, true, 4},
        {"parallel outside the slab", kAxes, {-5, 0.5f, 1.5f}, {1, 0, 0}, false, 0},
        {"turned box, onto its edge", turned, {-5, 0, 0}, {1, 0, 0}, true, 5 - std::sqrt(2.0f)},
        {"turned box, missed", turned, {-5, 1.5f, 0}, {1, 0, 0}, false, 0},
    };
    for (const Case& c : aCases)
    {
        TMhVector3 out(9, 9, 9);
        float t = 9.0f;
        EXPECT_EQ(TMhRayHitsOrientedBox(&c.o, &c.d, &centre, c.pAxes, &half, &out, &t), c.bHit) << c.pcWhat;
        // The second form takes the three axes followed by the centre in a single four-element
        // array.
        const TMhVector3 record[4] = {c.pAxes[0], c.pAxes[1], c.pAxes[2], centre};
        EXPECT_EQ(TMhRayHitsOrientedBox(&c.o, &c.d, record, &half, nullptr, nullptr), c.bHit) << c.pcWhat;
        if (!c.bHit)
            continue;
        EXPECT_NEAR(t, c.t, 1e-5f) << c.pcWhat;
        // The reported point is o + d * t.
        EXPECT_TRUE(AllNear(out, c.o + c.d * t, kExact)) << c.pcWhat;
    }

    // Starting inside, the hit parameter is the floor 1e-5 itself.
    const TMhVector3 inside(0.2f, 0, 0), up(0, 1, 0);
    float t = 0;
    EXPECT_TRUE(TMhRayHitsOrientedBox(&inside, &up, &centre, kAxes, &half, nullptr, &t));
    EXPECT_EQ(t, TMH_EPSILON);

    // An offset centre.
    const TMhVector3 shifted(10, 0, 0), o(0, 0, 0), d(1, 0, 0);
    EXPECT_TRUE(TMhRayHitsOrientedBox(&o, &d, &shifted, kAxes, &half, nullptr, &t));
    // With the centre moved to x = 10, the near face is at x = 9, so the unit direction gives t =
    // 9.
    EXPECT_EQ(t, 9.0f);
}
