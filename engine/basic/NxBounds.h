// Culling and picking volumes: an axis-aligned box carrying a lazily computed
// bounding sphere, and a view frustum of six planes.
#pragma once

#include "basic/NxMatrix.h"

namespace Nx
{
// The sphere of a box has the radius |max - min|: the whole diagonal, twice the
// sphere through the corners. Every sphere test uses that radius.
class BoundingBox
{
public:
    BoundingBox() : m_bValid(false), m_fRadius(0), m_bDirty(true) {}

    void Set(const Vector3f& min, const Vector3f& max);
    // Not valid any more; the corners stay.
    void Clear() { m_bValid = false; }
    void AddPoint(const Vector3f& p);
    // The cube whose corners lie on the sphere.
    void AddSphere(const Vector3f& center, float fRadius);
    void Merge(const BoundingBox& other);
    // The box of this box's image under scale, rotation and then translation.
    void Transform(const Vector3f& position, const Quaternion& rotation, float fScale);

    const Vector3f& GetCenter() const;
    float GetRadius() const;
    const Vector3f& GetMin() const { return m_min; }
    const Vector3f& GetMax() const { return m_max; }
    bool IsValid() const { return m_bValid; }
    // Strictly inside on every axis.
    bool Contains(const Vector3f& p) const;

private:
    void Refresh() const;

    Vector3f m_min, m_max;
    bool m_bValid;
    mutable Vector3f m_center;
    mutable float m_fRadius;
    mutable bool m_bDirty;
};

// Six planes (a, b, c, d): left, right, bottom, top, near, far. A point is
// inside a plane when a x + b y + c z + d >= 0.
class Frustum
{
public:
    enum
    {
        PLANE_LEFT,
        PLANE_RIGHT,
        PLANE_BOTTOM,
        PLANE_TOP,
        PLANE_NEAR,
        PLANE_FAR,
        PLANE_COUNT
    };

    Frustum() { Clear(); }

    void Clear();
    // From projection x view; each plane normalised (no guard for a zero normal).
    void SetFromMatrix(const Matrix44& m);
    void SetPlane(int iPlane, float a, float b, float c, float d);
    const float* GetPlane(int iPlane) const { return m_afPlanes[iPlane]; }

    // Fails when the centre lies more than the radius behind a plane.
    bool TestSphere(const Vector3f& center, float fRadius) const;
    // Fails when every corner lies behind one plane (conservative).
    bool TestBox(const Vector3f& min, const Vector3f& max) const;
    // Sphere, then box; an invalid box fails.
    bool TestBounds(const BoundingBox& box) const;
    // The box placed by a uniform scale, a rotation and a position.
    bool TestPlacedBounds(const BoundingBox& box, const Vector3f& position, const Quaternion& rotation,
                          float fScale) const;
    // As TestPlacedBounds, growing the collector by what passed.
    bool CollectPlacedBounds(const BoundingBox& box, const Vector3f& position, const Quaternion& rotation,
                             float fScale, BoundingBox& collector) const;

private:
    float Distance(int iPlane, const Vector3f& p) const
    {
        const float* q = m_afPlanes[iPlane];
        return q[0] * p.x + q[1] * p.y + q[2] * p.z + q[3];
    }

    float m_afPlanes[PLANE_COUNT][4];
};
} // namespace Nx
