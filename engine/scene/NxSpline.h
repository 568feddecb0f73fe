// Keyframe curves over time: SplineV for vectors, SplineQ for rotations and
// SplineF for floats. Points are kept sorted by time (a point at a time
// already present goes after it); tangents are computed on the first
// evaluation after a change. A curve holds its end values outside its range.
// Smooth evaluation is a cubic Hermite curve for vectors and squad with an
// eased time warp for rotations; float curves are always linear.
#pragma once

#include "basic/NxArray.h"
#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
// h00 p0 + h01 p1 + dt (h10 m0 + h11 m1).
Vector3f HermiteInterpolate(const Vector3f& p0, const Vector3f& p1, const Vector3f& m0, const Vector3f& m1,
                            float s, float dt);
float HermiteInterpolate(float p0, float p1, float m0, float m1, float s, float dt);
// The Hermite curve from 0 to 1 with end slopes a dt and b dt.
float SplineTimeWarp(float a, float b, float s, float dt);
// 0.75 (d0 / dt0 + d1 / dt1); an interval of length 0 adds nothing.
float SplineTangent(float d0, float d1, float dt0, float dt1);
Vector3f SplineTangent(const Vector3f& d0, const Vector3f& d1, float dt0, float dt1);
Vector3f CatmullRom(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, float t);
Vector3f CatmullRomStart(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, float t);
Vector3f CatmullRomEnd(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, float t);
Vector3f BezierQuadratic(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, float t);
Vector3f BezierCubic(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, float t);

namespace Detail
{
// The points and flags the three curves share; Curve gives ComputeTangents.
template <typename Curve, typename Point> class SplineBase
{
public:
    bool IsEmpty() const { return m_points.IsEmpty(); }
    uint32_t Count() const { return m_points.Count(); }
    float GetEndTime() const { return m_points.IsEmpty() ? 0.0f : m_points[m_points.Count() - 1].time; }
    // Removes the points (the storage stays); the loop flag stays.
    void Clear()
    {
        m_points.Clear();
        m_bTangentsValid = false;
    }
    bool GetLoop() const { return m_bLoop; }
    void SetLoop(bool bLoop)
    {
        if (bLoop == m_bLoop)
            return;
        m_bLoop = bLoop;
        m_bTangentsValid = false;
    }
    const Point& PointAt(uint32_t i) const { return m_points[i]; }
    // 0 is the last point.
    const Point& PointFromEnd(uint32_t i) const { return m_points[m_points.Count() - 1 - i]; }

protected:
    // Appends the point after every point of the same or an earlier time;
    // gives its index.
    uint32_t Insert(const Point& point)
    {
        m_points.Push(point);
        m_bTangentsValid = false;
        uint32_t i = m_points.Count() - 1;
        for (; i > 0 && m_points[i - 1].time > point.time; --i)
        {
            Point t = m_points[i - 1];
            m_points[i - 1] = m_points[i];
            m_points[i] = t;
        }
        return i;
    }
    // For a curve with points: the end point whose value t gives (t not
    // above the first time, NaN included, or at or past the last), or null
    // with the segment i holding t, its fraction s and its length dt. The
    // tangents are brought up to date first.
    const Point* Locate(float t, uint32_t& i, float& s, float& dt)
    {
        if (!(t > m_points[0].time))
            return &m_points[0];
        const Point& last = m_points[m_points.Count() - 1];
        if (t >= last.time)
            return &last;
        if (!m_bTangentsValid)
            static_cast<Curve*>(this)->ComputeTangents();
        for (i = 0; i + 1 < m_points.Count(); ++i)
            if (m_points[i + 1].time > t)
            {
                dt = m_points[i + 1].time - m_points[i].time;
                s = (t - m_points[i].time) / dt;
                return nullptr;
            }
        return &last;
    }

    Array<Point> m_points;
    bool m_bTangentsValid = false;
    bool m_bLoop = false;
};
} // namespace Detail

struct SplineVPoint
{
    float time;
    Vector3f value;
    Vector3f tangent;
};

struct SplineQPoint
{
    float time;
    Quaternion value;
    float speed;
    Quaternion control;
};

struct SplineFPoint
{
    float time;
    float value;
    float tangent;
};

class SplineV : public Detail::SplineBase<SplineV, SplineVPoint>
{
public:
    typedef SplineVPoint CtrlPoint;
    void AddPoint(float fTime, const Vector3f& value);
    Vector3f Evaluate(float fTime, bool bSmooth);
    void ComputeTangents();
};

class SplineQ : public Detail::SplineBase<SplineQ, SplineQPoint>
{
public:
    typedef SplineQPoint CtrlPoint;
    // A key whose dot product with its predecessor is negative is negated
    // (value and control), and so are the keys after it that then disagree,
    // so that smooth evaluation never turns the long way round.
    void AddPoint(float fTime, const Quaternion& value);
    Quaternion Evaluate(float fTime, bool bSmooth);
    void ComputeTangents();
};

class SplineF : public Detail::SplineBase<SplineF, SplineFPoint>
{
public:
    typedef SplineFPoint CtrlPoint;
    void AddPoint(float fTime, float fValue);
    // Linear whatever the smooth flag says.
    float Evaluate(float fTime, bool bSmooth);
    void ComputeTangents();
};
} // namespace Nx
