/*
 * Builds axis-aligned boxes from points, spheres and other boxes, and keeps their centre and
 * radius as a cache that is rebuilt on demand. Every edit of the corners sets m_bDirty, and
 * GetCenter and GetRadius call Refresh first, so the cache is recomputed only after a change.
 * Frustum tests run the cheap sphere test first and the eight-corner box test second. The placed
 * variants move a box by scale, rotation and position before testing it, and CollectPlacedBounds
 * also grows a caller's box by what passed.
 */
#include "basic/NxBounds.h"

#include <cmath>
#include <cstring>

namespace Nx
{
void BoundingBox::Set(const Vector3f& min, const Vector3f& max)
{
    m_min = min;
    m_max = max;
    m_bValid = true;
    m_bDirty = true;
}

void BoundingBox::AddPoint(const Vector3f& p)
{
    // An empty box starts as the single point, and the loop below then changes nothing for it.
    if (!m_bValid)
    {
        m_bValid = true;
        m_bDirty = true;
        m_min = m_max = p;
    }
    float* afMin = &m_min.x;
    float* afMax = &m_max.x;
    const float* afP = &p.x;
    for (int i = 0; i < 3; ++i)
    {
        if (afP[i] < afMin[i])
        {
            afMin[i] = afP[i];
            m_bDirty = true;
        }
        if (afP[i] > afMax[i])
        {
            afMax[i] = afP[i];
            m_bDirty = true;
        }
    }
}

void BoundingBox::AddSphere(const Vector3f& center, float fRadius)
{
    // 0.5773503 is 1/√3, so a cube of half-edge r/√3 has its corners at distance r from the
    // centre; r = 3 puts the corners at centre ± 1.732 on each axis.
    float k = 0.5773503f * fRadius;
    AddPoint(center.SubtractScalar(k));
    AddPoint(center.AddScalar(k));
}

void BoundingBox::Merge(const BoundingBox& other)
{
    if (!other.m_bValid)
        return;
    // An invalid box takes a copy of the other one whole, including its cached centre, radius and
    // dirty flag.
    if (!m_bValid)
    {
        *this = other;
        return;
    }
    AddPoint(other.m_min);
    AddPoint(other.m_max);
}

// Refresh runs inside const getters, which is why the cached fields are mutable.
void BoundingBox::Refresh() const
{
    if (!m_bDirty)
        return;
    m_bDirty = false;
    m_center = (m_min + m_max) * 0.5f;
    m_fRadius = (m_max - m_min).Magnitude();
}

const Vector3f& BoundingBox::GetCenter() const
{
    Refresh();
    return m_center;
}

float BoundingBox::GetRadius() const
{
    Refresh();
    return m_fRadius;
}

bool BoundingBox::Contains(const Vector3f& p) const
{
    return m_bValid && m_min < p && p < m_max;
}

void BoundingBox::Transform(const Vector3f& position, const Quaternion& rotation, float fScale)
{
    if (!m_bValid)
        return;
    // Without a rotation the box stays axis-aligned, so scaling and moving both corners is exact.
    if (rotation.IsIdentity())
    {
        m_min = position + m_min * fScale;
        m_max = position + m_max * fScale;
        m_bDirty = true;
        return;
    }
    // This is half the scaled extent. The four offsets keep y positive, and each is used with +
    // and −, which gives all eight corners of the rotated box around its centre.
    Vector3f h = (m_max - m_min) * (fScale * 0.5f);
    Vector3f aOffsets[4] = {Vector3f(h.x, h.y, h.z), Vector3f(h.x, h.y, -h.z), Vector3f(-h.x, h.y, h.z),
                            Vector3f(-h.x, h.y, -h.z)};
    for (Vector3f& offset : aOffsets)
        offset *= rotation;
    // Clear only drops validity; m_min and m_max are still read on the next line to find the
    // centre.
    Clear();
    Vector3f c = (m_min + m_max) * (fScale * 0.5f) * rotation + position;
    m_center = c;
    for (const Vector3f& offset : aOffsets)
    {
        AddPoint(c + offset);
        AddPoint(c - offset);
    }
}

void Frustum::Clear()
{
    std::memset(m_afPlanes, 0, sizeof(m_afPlanes));
}

void Frustum::SetPlane(int iPlane, float a, float b, float c, float d)
{
    float* q = m_afPlanes[iPlane];
    q[0] = a;
    q[1] = b;
    q[2] = c;
    q[3] = d;
}

void Frustum::SetFromMatrix(const Matrix44& matrix)
{
    // Element (row r, column k) is read at m[4*k + r]. Each plane is the fourth row plus or minus
    // row j, so j = 1 with iSign = 1 gives plane 3 (top) as row 3 − row 1, which follows the enum
    // order.
    const float* m = matrix.m;
    for (int j = 0; j < 3; ++j)
    {
        for (int iSign = 0; iSign < 2; ++iSign)
        {
            float s = iSign ? -1.0f : 1.0f;
            float* q = m_afPlanes[2 * j + iSign];
            for (int k = 0; k < 4; ++k)
                q[k] = m[4 * k + 3] + s * m[4 * k + j];
            // Dividing by the normal's length makes Distance a true distance, which TestSphere
            // compares with a radius.
            float fInverse = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            for (int k = 0; k < 4; ++k)
                q[k] *= fInverse;
        }
    }
}

bool Frustum::TestSphere(const Vector3f& center, float fRadius) const
{
    for (int i = 0; i < PLANE_COUNT; ++i)
        if (Distance(i, center) < -fRadius)
            return false;
    return true;
}

bool Frustum::TestBox(const Vector3f& min, const Vector3f& max) const
{
    for (int i = 0; i < PLANE_COUNT; ++i)
    {
        bool bAnyInside = false;
        // Corner bits 1, 2 and 4 pick max on x, y and z, so corner 5 is (max.x, min.y, max.z). The
        // loop stops at the first corner on the inner side of the plane.
        for (int iCorner = 0; iCorner < 8 && !bAnyInside; ++iCorner)
        {
            Vector3f corner(iCorner & 1 ? max.x : min.x, iCorner & 2 ? max.y : min.y,
                            iCorner & 4 ? max.z : min.z);
            bAnyInside = !(Distance(i, corner) < 0);
        }
        if (!bAnyInside)
            return false;
    }
    return true;
}

bool Frustum::TestBounds(const BoundingBox& box) const
{
    // The sphere test goes first as the cheaper reject; GetCenter and GetRadius refresh the cache
    // when needed.
    return box.IsValid() && TestSphere(box.GetCenter(), box.GetRadius()) &&
           TestBox(box.GetMin(), box.GetMax());
}

namespace
{
struct Placed
{
    bool bIdentity;
    Vector3f center;
    float fRadius;
};

Placed Place(const BoundingBox& box, const Vector3f& position, const Quaternion& rotation, float fScale)
{
    Placed placed;
    placed.bIdentity = rotation.IsIdentity();
    Vector3f center = box.GetCenter();
    // A rotation moves the centre of a box that is off the origin, but it leaves the radius
    // unchanged.
    if (!placed.bIdentity)
        center *= rotation;
    placed.center = position + center * fScale;
    placed.fRadius = box.GetRadius() * fScale;
    return placed;
}
} // namespace

bool Frustum::TestPlacedBounds(const BoundingBox& box, const Vector3f& position, const Quaternion& rotation,
                               float fScale) const
{
    if (!box.IsValid())
        return false;
    Placed placed = Place(box, position, rotation, fScale);
    if (!TestSphere(placed.center, placed.fRadius))
        return false;
    // With a rotation the stored corners no longer bound the placed box, so the sphere result is
    // the answer.
    if (!placed.bIdentity)
        return true;
    return TestBox(position + box.GetMin() * fScale, position + box.GetMax() * fScale);
}

bool Frustum::CollectPlacedBounds(const BoundingBox& box, const Vector3f& position,
                                  const Quaternion& rotation, float fScale, BoundingBox& collector) const
{
    if (!TestPlacedBounds(box, position, rotation, fScale))
        return false;
    // Place runs again here, because TestPlacedBounds keeps its result to itself.
    Placed placed = Place(box, position, rotation, fScale);
    if (placed.bIdentity)
    {
        collector.AddPoint(position + box.GetMin() * fScale);
        collector.AddPoint(position + box.GetMax() * fScale);
    }
    else
        collector.AddSphere(placed.center, placed.fRadius);
    return true;
}
} // namespace Nx
