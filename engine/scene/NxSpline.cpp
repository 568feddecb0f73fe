/*
 * Implements the curve math that the keyframe curves use, together with each curve type's insert,
 * evaluate and tangent steps. Evaluate asks the shared Locate for either a clamped end point or
 * the segment that holds the time, and Locate first calls the curve's ComputeTangents whenever a
 * change has left the tangents stale. Vector curves then use Hermite with per-point tangents, and
 * rotation curves use squad with control points and a Hermite time warp driven by per-point
 * speeds; float curves always interpolate linearly.
 */
#include "scene/NxSpline.h"

namespace Nx
{
Vector3f HermiteInterpolate(const Vector3f& p0, const Vector3f& p1, const Vector3f& m0, const Vector3f& m1,
                            float s, float dt)
{
    return Vector3f(HermiteInterpolate(p0.x, p1.x, m0.x, m1.x, s, dt),
                    HermiteInterpolate(p0.y, p1.y, m0.y, m1.y, s, dt),
                    HermiteInterpolate(p0.z, p1.z, m0.z, m1.z, s, dt));
}

// s is the fraction of the segment and dt its length; tangents are per unit of time, so dt scales
// them. At s = 0 only h00 is 1, giving p0, and at s = 1 only h01 is 1, giving p1.
float HermiteInterpolate(float p0, float p1, float m0, float m1, float s, float dt)
{
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h01 = 3 * s2 - 2 * s3, h10 = s3 - 2 * s2 + s, h11 = s3 - s2;
    return h00 * p0 + h01 * p1 + dt * (h10 * m0 + h11 * m1);
}

// With a = b = 0 this is smoothstep, and s = 0.5 gives 0.5. With a = b = 1 and dt = 1, the extra
// terms 0.125 and -0.125 cancel, so s = 0.5 still gives 0.5.
float SplineTimeWarp(float a, float b, float s, float dt)
{
    float s2 = s * s, s3 = s2 * s;
    return 3 * s2 - 2 * s3 + ((s3 - 2 * s2 + s) * a + (s3 - s2) * b) * dt;
}

float SplineTangent(float d0, float d1, float dt0, float dt1)
{
    // Two keys at one time would divide by zero: that interval has no slope.
    float fSum = 0;
    if (dt0 != 0)
        fSum += d0 / dt0;
    if (dt1 != 0)
        fSum += d1 / dt1;
    // Example: a rise of 2 over 1 and a rise of 4 over 2 give 0.75 × (2 + 2) = 3.
    return 0.75f * fSum;
}

Vector3f SplineTangent(const Vector3f& d0, const Vector3f& d1, float dt0, float dt1)
{
    return Vector3f(SplineTangent(d0.x, d1.x, dt0, dt1), SplineTangent(d0.y, d1.y, dt0, dt1),
                    SplineTangent(d0.z, d1.z, dt0, dt1));
}

Vector3f CatmullRom(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, float t)
{
    Vector3f a = p2 - p0;
    Vector3f b = p0 * 2 - p1 * 5 + p2 * 4 - p3;
    Vector3f c = p1 * 3 - p0 - p2 * 3 + p3;
    // Uniform Catmull-Rom in polynomial form: t = 0 gives p1, and t = 1 gives p1 + 0.5 (2 p2 - 2
    // p1) = p2, so the segment runs from p1 to p2.
    return p1 + (a + (b + c * t) * t) * (0.5f * t);
}

Vector3f CatmullRomStart(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, float t)
{
    // The first segment repeats p1 as its own predecessor; CatmullRomEnd repeats p2 after it.
    return CatmullRom(p1, p1, p2, p3, t);
}

Vector3f CatmullRomEnd(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, float t)
{
    return CatmullRom(p0, p1, p2, p2, t);
}

Vector3f BezierQuadratic(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, float t)
{
    float u = 1 - t;
    // Bernstein weights sum to 1 for every t: t = 0 gives p0 and t = 1 gives p2.
    return p0 * (u * u) + p1 * (2 * t * u) + p2 * (t * t);
}

Vector3f BezierCubic(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, float t)
{
    float u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * t * u * u) + p2 * (3 * t * t * u) + p3 * (t * t * t);
}

namespace
{
bool NearlyEqual(const Quaternion& a, const Quaternion& b)
{
    return FloatsNearlyEqual(a.x, b.x) && FloatsNearlyEqual(a.y, b.y) && FloatsNearlyEqual(a.z, b.z) &&
           FloatsNearlyEqual(a.w, b.w);
}

bool NearlyEqual(const Vector3f& a, const Vector3f& b)
{
    // Vectors must match exactly at the seam; the closing key that BuildTracks adds is a copy of
    // the first value, so it does.
    return a == b;
}

bool NearlyEqual(float a, float b)
{
    return FloatsNearlyEqual(a, b);
}

// The tangents of a vector or float curve: interior points from their
// neighbours, and across the seam of a closed loop.
template <typename Point> void ComputeValueTangents(Array<Point>& points, bool bLoop)
{
    const uint32_t n = points.Count();
    // With fewer than three points nothing changes and every tangent stays as AddPoint set it, at
    // zero; the end points of an open curve also keep zero.
    if (n < 3)
        return;
    for (uint32_t i = 1; i + 1 < n; ++i)
        points[i].tangent =
            SplineTangent(points[i].value - points[i - 1].value, points[i + 1].value - points[i].value,
                          points[i].time - points[i - 1].time, points[i + 1].time - points[i].time);
    // The seam tangent treats the last interval as the one before the first point, and both ends
    // share it, so the curve crosses the seam with one slope.
    if (bLoop && NearlyEqual(points[0].value, points[n - 1].value))
    {
        points[0].tangent =
            SplineTangent(points[n - 1].value - points[n - 2].value, points[1].value - points[0].value,
                          points[n - 1].time - points[n - 2].time, points[1].time - points[0].time);
        points[n - 1].tangent = points[0].tangent;
    }
}
} // namespace

// ---------------------------------------------------------------- SplineV

void SplineV::AddPoint(float fTime, const Vector3f& value)
{
    Insert(CtrlPoint{fTime, value, Vector3f()});
}

Vector3f SplineV::Evaluate(float fTime, bool bSmooth)
{
    if (m_points.IsEmpty())
        return Vector3f();
    uint32_t i = 0;
    float s = 0, dt = 0;
    if (const CtrlPoint* pEnd = Locate(fTime, i, s, dt))
        return pEnd->value;
    const CtrlPoint &a = m_points[i], &b = m_points[i + 1];
    if (bSmooth)
        return HermiteInterpolate(a.value, b.value, a.tangent, b.tangent, s, dt);
    // Example: with points 0 at time 0 and 10 at time 1, time 0.25 evaluated linearly gives 2.5.
    return a.value * (1 - s) + b.value * s;
}

void SplineV::ComputeTangents()
{
    ComputeValueTangents(m_points, m_bLoop);
    m_bTangentsValid = true;
}

// ---------------------------------------------------------------- SplineF

void SplineF::AddPoint(float fTime, float fValue)
{
    Insert(CtrlPoint{fTime, fValue, 0.0f});
}

float SplineF::Evaluate(float fTime, bool bSmooth)
{
    if (m_points.IsEmpty())
        return 0.0f;
    uint32_t i = 0;
    float s = 0, dt = 0;
    if (const CtrlPoint* pEnd = Locate(fTime, i, s, dt))
        return pEnd->value;
    // Locate still computes tangents, but this evaluation does not use them.
    return (1 - s) * m_points[i].value + s * m_points[i + 1].value;
}

void SplineF::ComputeTangents()
{
    ComputeValueTangents(m_points, m_bLoop);
    m_bTangentsValid = true;
}

// ---------------------------------------------------------------- SplineQ

void SplineQ::AddPoint(float fTime, const Quaternion& value)
{
    // The control starts equal to the value and the speed at 0, so an end point keeps both unless
    // a closed loop replaces them.
    uint32_t i = Insert(CtrlPoint{fTime, value, 0.0f, value});
    // Bring the new key, and each later key that then disagrees, into its
    // predecessor's hemisphere.
    for (i = i ? i : 1; i < m_points.Count(); ++i)
    {
        // Starting at the new key's index, or at 1 when the new key went first so that the key
        // after it is checked, each key is compared with its already settled predecessor; the
        // first pair that agrees ends the loop.
        CtrlPoint& point = m_points[i];
        if (m_points[i - 1].value.Dot(point.value) >= 0)
            break;
        point.value.Negate();
        point.control.Negate();
    }
}

Quaternion SplineQ::Evaluate(float fTime, bool bSmooth)
{
    if (m_points.IsEmpty())
        return Quaternion();
    uint32_t i = 0;
    float s = 0, dt = 0;
    if (const CtrlPoint* pEnd = Locate(fTime, i, s, dt))
        return pEnd->value;
    const CtrlPoint &a = m_points[i], &b = m_points[i + 1];
    // Squad between the values with their control points, its time eased by the Hermite warp of
    // the two speeds; speeds of 0 make the warp smoothstep.
    if (bSmooth)
        return Quaternion::Squad(a.value, b.value, a.control, b.control,
                                 SplineTimeWarp(a.speed, b.speed, s, dt));
    Quaternion out;
    Quaternion::Slerp(a.value, b.value, s, out);
    return out;
}

void SplineQ::ComputeTangents()
{
    // Marked valid before the early return: with fewer than three points there is nothing to
    // compute, and the defaults from AddPoint stand.
    m_bTangentsValid = true;
    const uint32_t n = m_points.Count();
    if (n < 3)
        return;
    for (uint32_t i = 1; i + 1 < n; ++i)
    {
        CtrlPoint& p = m_points[i];
        const CtrlPoint &prev = m_points[i - 1], &next = m_points[i + 1];
        // Dot products with the neighbours take the place of value differences, so the speed is
        // 0.75 times the sum of each side's dot product over its interval.
        p.speed = SplineTangent(p.value.Dot(prev.value), p.value.Dot(next.value), p.time - prev.time,
                                next.time - p.time);
        p.control = Quaternion::SquadControlPoint(prev.value, p.value, next.value);
    }
    CtrlPoint &first = m_points[0], &last = m_points[n - 1];
    // The comparison is componentwise, so a closing key stored as the negation of the first does
    // not count as equal.
    if (m_bLoop && NearlyEqual(first.value, last.value))
    {
        const CtrlPoint &beforeLast = m_points[n - 2], &second = m_points[1];
        first.speed = SplineTangent(first.value.Dot(beforeLast.value), first.value.Dot(second.value),
                                    last.time - beforeLast.time, second.time - first.time);
        first.control = Quaternion::SquadControlPoint(beforeLast.value, first.value, second.value);
        last.speed = first.speed;
        last.control = first.control;
    }
}
} // namespace Nx
