// Keyframe curves and their toolbox.
#include "scene/NxSpline.h"

#include "MathSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Nx;
using NxTest::ExpectNear;

namespace
{
// Builds the unit quaternion for a turn of fAngle radians about z, with the half-angle sine in z
// and the cosine in w. For example, AboutZ(0) is (0, 0, 0, 1), the identity.
Quaternion AboutZ(float fAngle)
{
    return Quaternion(0, 0, std::sin(fAngle / 2), std::cos(fAngle / 2));
}

// Compares component by component, so q and -q count as different even though they are the same
// rotation. The hemisphere and no-flip checks below depend on that.
void ExpectNearQ(const Quaternion& a, const Quaternion& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
    EXPECT_NEAR(a.w, b.w, fTolerance);
}
} // namespace

TEST(SplineTest, EvaluationTable)
{
    // Unkeyed curves of every kind evaluate to their zero value: the zero vector, the identity
    // rotation and 0. Their end time is 0.
    SplineV empty;
    SplineQ emptyQ;
    SplineF emptyF;
    ExpectNear(Vector3f(), empty.Evaluate(1, true));
    EXPECT_TRUE(emptyQ.Evaluate(1, true).IsIdentity());
    EXPECT_EQ(0.0f, emptyF.Evaluate(1, true));
    EXPECT_EQ(0.0f, empty.GetEndTime());

    SplineV v;
    v.AddPoint(1, Vector3f(2, 0, 0));
    v.AddPoint(3, Vector3f(6, 4, 0));
    // The rows cover a time before the first key (clamped to it), both keys, the midpoint, a time
    // after the last key (clamped to it) and NaN (which yields the first key). Linear and smooth
    // agree here because with two keys and zero end tangents the Hermite weights at s = 0.5 are
    // 0.5 each, giving (4, 2, 0).
    const struct
    {
        float t;
        Vector3f expected;
    } rows[] = {{0.5f, Vector3f(2, 0, 0)}, {1, Vector3f(2, 0, 0)}, {2, Vector3f(4, 2, 0)},
                {3, Vector3f(6, 4, 0)},    {7, Vector3f(6, 4, 0)}, {NAN, Vector3f(2, 0, 0)}};
    for (const auto& row : rows)
        for (bool bSmooth : {false, true})
        {
            // Labels any failure with the row's time and mode.
            SCOPED_TRACE(testing::Message() << "t " << row.t << " smooth " << bSmooth);
            ExpectNear(row.expected, v.Evaluate(row.t, bSmooth), 1e-5f);
        }
    EXPECT_EQ(3.0f, v.GetEndTime());

    // A float curve is linear even when asked to be smooth.
    SplineF f;
    f.AddPoint(0, 0);
    f.AddPoint(1, 10);
    f.AddPoint(2, 0);
    // At 0.25 the value lies a quarter of the way from 0 to 10, which is 2.5.
    EXPECT_EQ(f.Evaluate(0.25f, false), f.Evaluate(0.25f, true));
    EXPECT_FLOAT_EQ(2.5f, f.Evaluate(0.25f, true));
}

TEST(SplineTest, PointsSortByTimeAndEqualTimesKeepTheirOrder)
{
    SplineF f;
    // Keys are inserted out of order. The two keys at time 2 must keep insertion order (20 before
    // 21), so the insert is stable.
    f.AddPoint(2, 20);
    f.AddPoint(1, 10);
    f.AddPoint(3, 30);
    f.AddPoint(2, 21);
    const float afTimes[] = {1, 2, 2, 3}, afValues[] = {10, 20, 21, 30};
    ASSERT_EQ(4u, f.Count());
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(afTimes[i], f.PointAt(i).time);
        EXPECT_EQ(afValues[i], f.PointAt(i).value);
    }
    // PointFromEnd(0) is the last key after sorting.
    EXPECT_EQ(30.0f, f.PointFromEnd(0).value);
    f.Clear();
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_EQ(0.0f, f.GetEndTime());
}

TEST(SplineTest, TangentsOfInteriorPointsAndOfALoop)
{
    SplineV v;
    v.AddPoint(0, Vector3f(0, 0, 0));
    v.AddPoint(1, Vector3f(1, 0, 0));
    v.AddPoint(2, Vector3f(2, 0, 0));
    // For the interior key the tangent is 0.75 times the sum of its incoming and outgoing
    // differences: 0.75 * (1 + 1) = 1.5. The ends of an open curve stay at zero.
    v.ComputeTangents();
    ExpectNear(Vector3f(1.5f, 0, 0), v.PointAt(1).tangent);
    ExpectNear(Vector3f(), v.PointAt(0).tangent);
    ExpectNear(Vector3f(), v.PointAt(2).tangent);
    // The loop flag on unequal ends changes no tangent.
    v.SetLoop(true);
    v.ComputeTangents();
    ExpectNear(Vector3f(), v.PointAt(0).tangent);
    ExpectNear(Vector3f(), v.PointAt(2).tangent);
    // A closed loop gets its end tangents across the seam.
    SplineV loop;
    loop.SetLoop(true);
    loop.AddPoint(0, Vector3f(0, 0, 0));
    loop.AddPoint(1, Vector3f(1, 0, 0));
    loop.AddPoint(2, Vector3f(1, 1, 0));
    loop.AddPoint(3, Vector3f(0, 0, 0));
    loop.ComputeTangents();
    // Across the seam key 0 sees incoming (0,0,0) - (1,1,0) = (-1,-1,0) and outgoing (1,0,0).
    // Their sum times 0.75 is (0, -0.75, 0), and key 3 shares it.
    ExpectNear(Vector3f(0.75f * (-1 + 1), 0.75f * (-1 + 0), 0), loop.PointAt(0).tangent);
    ExpectNear(loop.PointAt(0).tangent, loop.PointAt(3).tangent);
}

TEST(SplineTest, KeysAtOneTimeLeaveTangentsFinite)
{
    SplineV v;
    v.AddPoint(0, Vector3f(0, 0, 0));
    v.AddPoint(1, Vector3f(1, 0, 0));
    v.AddPoint(1, Vector3f(1, 0, 0)); // a leg of duration 0
    v.AddPoint(2, Vector3f(3, 0, 0));
    // Smooth evaluation on both sides of and at the repeated time must not divide by the
    // zero-length leg. The tangent read afterwards is already filled without a ComputeTangents
    // call.
    for (float t : {0.5f, 1.0f, 1.5f})
    {
        Vector3f p = v.Evaluate(t, true);
        EXPECT_TRUE(std::isfinite(p.x)) << t;
    }
    // The zero interval adds nothing: only the real slope counts.
    ExpectNear(Vector3f(0.75f, 0, 0), v.PointAt(1).tangent);
    // The rotation curve gets the same zero-length leg. Its result and the key's speed must stay
    // finite.
    SplineQ q;
    q.AddPoint(0, AboutZ(0));
    q.AddPoint(1, AboutZ(1));
    q.AddPoint(1, AboutZ(1));
    q.AddPoint(2, AboutZ(2));
    Quaternion r = q.Evaluate(1.5f, true);
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.z) && std::isfinite(r.w));
    EXPECT_TRUE(std::isfinite(q.PointAt(1).speed));
}

TEST(SplineTest, RotationKeysStayInOneHemisphere)
{
    SplineQ q;
    q.AddPoint(0, AboutZ(0));
    Quaternion far = AboutZ(3.0f);
    // Negating gives -AboutZ(3), whose dot with the identity is -cos(1.5) < 0. AddPoint must flip
    // it back to a positive dot.
    far.Negate(); // the same rotation on the other side
    q.AddPoint(1, far);
    EXPECT_GT(q.PointAt(0).value.Dot(q.PointAt(1).value), 0.0f);
    EXPECT_GT(q.PointAt(1).control.Dot(q.PointAt(1).value), 0.99f);
    // A key inserted before others carries the later keys along.
    q.AddPoint(0.5f, Quaternion(0, 0, -0.7071068f, -0.7071068f));
    for (uint32_t i = 1; i < q.Count(); ++i)
        EXPECT_GE(q.PointAt(i - 1).value.Dot(q.PointAt(i).value), 0.0f) << i;
    // Linear evaluation is unchanged: the shorter arc either way.
    Quaternion mid = q.Evaluate(0.25f, false);
    // Time 0.25 is halfway between the identity and the quarter turn at 0.5, so the expected angle
    // is about pi/4.
    ExpectNearQ(AboutZ(0.7853982f), mid);
    // Smooth evaluation turns the short way too.
    Quaternion smooth = q.Evaluate(0.25f, true);
    // The smooth result is compared by absolute dot, so either sign of the same rotation passes.
    EXPECT_GT(std::fabs(smooth.Dot(AboutZ(0.7853982f))), 0.95f);
}

TEST(SplineTest, ToolboxGoldenValues)
{
    // With zero tangents the weights at s = 0.5 are 0.5 each. In the second call the third
    // argument 1, scaled by the last argument 2, times the basis weight s^3 - 2s^2 + s = 0.125,
    // gives 0.25.
    EXPECT_FLOAT_EQ(0.5f, HermiteInterpolate(0, 1, 0, 0, 0.5f, 1));
    EXPECT_FLOAT_EQ(0.25f, HermiteInterpolate(0, 0, 1, 0, 0.5f, 2));
    // At s = 0.25 with zero tangents the end weight is 3s^2 - 2s^3 = 0.15625, so x = 1 + 2 *
    // 0.15625 = 1.3125 and z = 3 - 2 * 0.15625 = 2.6875.
    ExpectNear(Vector3f(1.3125f, 2, 2.6875f),
               HermiteInterpolate(Vector3f(1, 2, 3), Vector3f(3, 2, 1), Vector3f(), Vector3f(), 0.25f, 1),
               1e-6f);
    EXPECT_FLOAT_EQ(0.5f, SplineTimeWarp(1, 1, 0.5f, 1));
    EXPECT_FLOAT_EQ(0.75f, SplineTimeWarp(2, 0, 0.5f, 1));
    // Unit slopes on both sides give 0.75 * (1 + 1) = 1.5, the same rule as for interior keys.
    EXPECT_FLOAT_EQ(1.5f, SplineTangent(1, 1, 1, 1));

    // Log keeps the half angle on the axis: AboutZ(1) gives (0, 0, 0.5, 0). Exp maps it back, and
    // both map the identity to zero and back.
    ExpectNearQ(Quaternion(0, 0, 0.5f, 0), Quaternion::Log(AboutZ(1)));
    ExpectNearQ(Quaternion(0, 0, 0, 0), Quaternion::Log(Quaternion()));
    ExpectNearQ(AboutZ(1), Quaternion::Exp(Quaternion(0, 0, 0.5f, 0)));
    ExpectNearQ(Quaternion(), Quaternion::Exp(Quaternion(0, 0, 0, 0)));
    ExpectNearQ(AboutZ(0.5f), Quaternion::Squad(Quaternion(), AboutZ(1), Quaternion(), AboutZ(1), 0.5f));
    // For evenly spaced turns about one axis, the control point of the middle key is that key
    // itself.
    ExpectNearQ(AboutZ(1), Quaternion::SquadControlPoint(AboutZ(0), AboutZ(1), AboutZ(2)));
    // No flip: opposite signs meet at zero, where Slerp takes the short way.
    ExpectNearQ(Quaternion(0, 0, 0, 0), Quaternion::SlerpNoFlip(Quaternion(), Quaternion(0, 0, 0, -1), 0.5f));
    Quaternion shortWay;
    Quaternion::Slerp(Quaternion(), Quaternion(0, 0, 0, -1), 0.5f, shortWay);
    ExpectNearQ(Quaternion(), shortWay);
    ExpectNearQ(AboutZ(0.25f), Quaternion::SlerpNoFlip(Quaternion(), AboutZ(1), 0.25f));

    Vector3f p0(0, 0, 0), p1(1, 0, 0), p2(2, 0, 0), p3(3, 0, 0);
    ExpectNear(Vector3f(1.5f, 0, 0), CatmullRom(p0, p1, p2, p3, 0.5f), 1e-6f);
    ExpectNear(Vector3f(0.4375f, 0, 0), CatmullRomStart(p0, p1, p2, 0.5f), 1e-6f);
    ExpectNear(Vector3f(1.5625f, 0, 0), CatmullRomEnd(p0, p1, p2, 0.5f), 1e-6f);
    // The quadratic weights at 0.5 are 0.25, 0.5 and 0.25, giving (0.5 + 0.5, 1, 0) = (1, 1, 0).
    // The cubic weights 1/8, 3/8, 3/8 and 1/8 give 3/8 + 6/8 + 3/8 = 1.5.
    ExpectNear(Vector3f(1, 1, 0), BezierQuadratic(p0, Vector3f(1, 2, 0), p2, 0.5f), 1e-6f);
    ExpectNear(Vector3f(1.5f, 0, 0), BezierCubic(p0, p1, p2, p3, 0.5f), 1e-6f);
}
