/*
 * Tests points, segments, rays, rectangles, boxes, oriented boxes and triangles against one
 * another in 2D and 3D, widening products to double and rounding them back through Flt.
 * Axis-aligned rectangles and boxes come as two-element arrays, min corner then max corner.
 * Triangles come as three corners, and oriented boxes as half sizes with a centre and three axes.
 * The hit functions report the point and the parameter through optional out-pointers: segments run
 * from t = 0 at a to t = 1 at b, and rays take t >= 0 in units of the direction. Larger tests are
 * built from smaller ones; for example, the box-triangle test uses the point-in-box, segment-face
 * and segment-triangle tests.
 */
#include "Maths/TMhGeometry.h"

#include "Maths/TMhScalar.h"
#include "Maths/TMhVector.h"

#include <utility>

namespace
{
float Flt(double d)
{
    // Rounds a double intermediate back to float; the tests form their products in double and
    // narrow them here.
    return static_cast<float>(d);
}

void WriteHit(TMhVector3* pOut, const TMhVector3& point, float* pT, float t)
{
    // Either out-pointer may be null, and the other is still written.
    if (pOut)
        *pOut = point;
    if (pT)
        *pT = t;
}

// o + d * t, each component rounded.
TMhVector3 Along(const TMhVector3& o, const TMhVector3& d, float t)
{
    // Example: o = (1, 0, 0), d = (2, 0, 0) and t = 0.5 give (2, 0, 0).
    return TMhVector3(Flt(o.x + static_cast<double>(d.x) * t), Flt(o.y + static_cast<double>(d.y) * t),
                      Flt(o.z + static_cast<double>(d.z) * t));
}

TMhVector3 Cross(const TMhVector3& a, const TMhVector3& b)
{
    TMhVector3 r;
    TMhCross(&r, &a, &b);
    return r;
}

// Segment a-b against the face on the plane k = face min[k], tested in the
// coordinates u and v of the other two axes.
bool CrossesFace(const TMhVector3& a, const TMhVector3& b, const TMhVector3* pFace, int k, int u, int v)
{
    // pFace holds the min corner then the max corner. Both share coordinate k, and the plane is
    // taken from the min one.
    const TMhVector3& lo = pFace[0];
    const TMhVector3& hi = pFace[1];
    const float fPlane = lo[k];
    const float dk = b[k] - a[k];
    // Less than TMH_EPSILON of change along k counts as parallel to the face.
    if (TMhAbsF(dk) < TMH_EPSILON)
    {
        // Parallel: only a segment lying in the plane can meet the face.
        if (TMhAbsF(a[k] - fPlane) >= TMH_EPSILON)
            return false;
        // The test then drops to 2D: the u, v coordinates of the segment against the face's
        // rectangle.
        const TMhVector2 a2(a[u], a[v]), b2(b[u], b[v]);
        const TMhVector2 rect[2] = {TMhVector2(lo[u], lo[v]), TMhVector2(hi[u], hi[v])};
        return TMhSegmentCrossesRect(&a2, &b2, rect);
    }
    // Both ends strictly on one side means no crossing; an end exactly on the plane goes on.
    if (fPlane > a[k] && fPlane > b[k])
        return false;
    if (fPlane < a[k] && fPlane < b[k])
        return false;
    // Example: face z = 0 over x, y in [0, 1], with a = (0.5, 0.5, -1) and b = (0.5, 0.5, 1),
    // gives t = 0.5 and a crossing at (0.5, 0.5), which is inside.
    const float t = (fPlane - a[k]) / dk;
    const float fU = Flt(a[u] + static_cast<double>(b[u] - a[u]) * t);
    const float fV = Flt(a[v] + static_cast<double>(b[v] - a[v]) * t);
    // The face's edges count as inside.
    return lo[u] <= fU && fU <= hi[u] && lo[v] <= fV && fV <= hi[v];
}

// The face of the box on the plane k = fPlane.
void FaceOf(const TMhVector3* pBox, int k, float fPlane, TMhVector3* pFace)
{
    // Both corners are copied and then flattened onto the plane, so the face keeps the box's
    // ranges on the other two axes.
    pFace[0] = pBox[0];
    pFace[1] = pBox[1];
    pFace[0][k] = fPlane;
    pFace[1][k] = fPlane;
}

// The faces in the order x min, x max, y min, y max, z min, z max; the first hit
// wins. Axes the direction does not move along are skipped.
bool FirstFaceHit(const TMhVector3& a, const TMhVector3& dir, const TMhVector3* pBox, bool bSegment,
                  TMhVector3* pOut, float* pT)
{
    for (int k = 0; k < 3; ++k)
    {
        // A zero component would divide by zero; the planes of that axis are never reached.
        if (dir[k] == 0.0f)
            continue;
        for (int iSide = 0; iSide < 2; ++iSide)
        {
            const float fPlane = pBox[iSide][k];
            const float t = (fPlane - a[k]) / dir[k];
            // The negated comparisons also drop a not-a-number t. A segment keeps only t in 0..1;
            // a ray keeps any t from 0.
            if (!(t >= 0.0f) || (bSegment && !(t <= 1.0f)))
                continue;
            TMhVector3 point = Along(a, dir, t);
            // This puts the point exactly on the face's plane despite rounding in Along.
            point[k] = fPlane;
            bool bInside = true;
            for (int j = 0; j < 3; ++j)
                if (j != k && !(pBox[0][j] <= point[j] && point[j] <= pBox[1][j]))
                    bInside = false;
            // The first inside hit in face order is returned, and it need not be the nearest.
            // Example: box [0, 1]^3, origin (0.5, -1, 0.5) and direction (1, 3, 0) report x max at
            // t = 0.5, although y min is met at t = 1/3.
            if (bInside)
            {
                WriteHit(pOut, point, pT, t);
                return true;
            }
        }
    }
    return false;
}
} // namespace

// ---- plane ----

int TMhOrientation(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pC)
{
    const double ax = pA->x, ay = pA->y;
    // This is the z of (b - a) x (c - a), computed in double. Example: a = (0, 0), b = (1, 0), c =
    // (0, 1) gives 1, so the result is 2 (counter-clockwise with y up); clockwise gives 1, and
    // collinear gives 0.
    const float k = Flt((pB->x - ax) * (pC->y - ay) - (pC->x - ax) * (pB->y - ay));
    if (k > 0.0f)
        return 2;
    if (k < 0.0f)
        return 1;
    return 0;
}

float TMhTwiceSignedArea(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pC)
{
    // Positive for counter-clockwise corners: (0, 0), (1, 0), (0, 1) gives 1, and TMhSignedArea
    // then gives 0.5.
    return Flt((static_cast<double>(pB->y) - pC->y) * pA->x + (static_cast<double>(pC->y) - pA->y) * pB->x +
               (static_cast<double>(pA->y) - pB->y) * pC->x);
}

float TMhSignedArea(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pC)
{
    return TMhTwiceSignedArea(pA, pB, pC) / 2.0f;
}

bool TMhPointInRect(const TMhVector2* pP, const TMhVector2* pRect)
{
    // pRect is the min corner then the max corner; points on the edges are inside.
    return pRect[0].x <= pP->x && pP->x <= pRect[1].x && pRect[0].y <= pP->y && pP->y <= pRect[1].y;
}

bool TMhSegmentsCross(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pC, const TMhVector2* pD)
{
    // C and D must lie on different sides of line AB, and A and B on different sides of CD. Four
    // collinear points give orientation 0 throughout, so overlapping collinear segments are not a
    // crossing. An end lying inside the other segment, with the fourth point off the line, does
    // count.
    if (TMhOrientation(pA, pB, pC) == TMhOrientation(pA, pB, pD))
        return false;
    if (TMhOrientation(pC, pD, pA) == TMhOrientation(pC, pD, pB))
        return false;
    return true;
}

bool TMhSegmentsCrossAt(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pC,
                        const TMhVector2* pD, float* pT)
{
    if (!TMhSegmentsCross(pA, pB, pC, pD))
    {
        // t is -1 when there is no crossing.
        if (pT)
            *pT = -1.0f;
        return false;
    }
    const float dx1 = pB->x - pA->x, dy1 = pB->y - pA->y;
    const float dx2 = pD->x - pC->x, dy2 = pD->y - pC->y;
    const double P = dx2 * dx1, Q = dy2 * dx1, R = dy1 * dx2;
    float t;
    // Example for the vertical branch: a = (0, 0), b = (0, 2), c = (-1, 1), d = (1, 1) give Q = 0,
    // R = 4 and t = -2 / -4 = 0.5.
    if (dx1 != 0.0f)
    {
        // The crossing abscissa, then t from it.
        const float X = Flt((pA->y * P - pC->y * P + pC->x * Q - pA->x * R) / (Q - R));
        t = Flt((static_cast<double>(X) - pA->x) / dx1);
    }
    else
    {
        // A vertical first segment has no abscissa to go by: t from both
        // coordinates instead (the same value wherever both are defined).
        t = Flt(((static_cast<double>(pC->x) - pA->x) * dy2 - (static_cast<double>(pC->y) - pA->y) * dx2) /
                (Q - R));
    }
    if (pT)
        *pT = t;
    return true;
}

bool TMhSegmentsCrossPoint(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pC,
                           const TMhVector2* pD, TMhVector2* pOut)
{
    if (!TMhSegmentsCross(pA, pB, pC, pD))
        return false;
    // Both directions are made unit length, so s is a distance along CD.
    TMhVector2 u = *pB - *pA, v = *pD - *pC;
    u.Normalize(0.0f);
    v.Normalize(0.0f);
    // s places c + v s on line AB, using 2D cross products. Example: a = (0, 0), b = (2, 2), c =
    // (0, 2), d = (2, 0) give s = sqrt 2 and out = (1, 1).
    const float s =
        Flt(((static_cast<double>(pA->x) - pC->x) * u.y - (static_cast<double>(pA->y) - pC->y) * u.x) /
            (static_cast<double>(v.x) * u.y - static_cast<double>(v.y) * u.x));
    *pOut = *pC + v * s;
    return TMhIsBetween(pC->x, pD->x, pOut->x) && TMhIsBetween(pC->y, pD->y, pOut->y);
}

bool TMhSegmentCrossesRect(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pRect)
{
    // An end inside the rectangle, edges included, is enough.
    if (TMhPointInRect(pA, pRect) || TMhPointInRect(pB, pRect))
        return true;
    // Otherwise the segment must cross one of the rectangle's diagonals: first min to max corner,
    // then the other diagonal.
    if (TMhSegmentsCross(pA, pB, &pRect[0], &pRect[1]))
        return true;
    const TMhVector2 topLeft(pRect[0].x, pRect[1].y), bottomRight(pRect[1].x, pRect[0].y);
    return TMhSegmentsCross(pA, pB, &topLeft, &bottomRight);
}

// ---- space ----

bool TMhPointInBox(const TMhVector3* pP, const TMhVector3* pBox)
{
    // pBox is the two-element min, max form of the overload below.
    return TMhPointInBox(pP, &pBox[0], &pBox[1]);
}

bool TMhPointInBox(const TMhVector3* pP, const TMhVector3* pMin, const TMhVector3* pMax)
{
    for (int k = 0; k < 3; ++k)
        if (!((*pMin)[k] <= (*pP)[k] && (*pP)[k] <= (*pMax)[k]))
            return false;
    return true;
}

bool TMhBoxesOverlap(const TMhVector3* pMinA, const TMhVector3* pMaxA, const TMhVector3* pMinB,
                     const TMhVector3* pMaxB)
{
    // Touching boxes overlap; for example, [0, 1] and [1, 2] on one axis pass.
    for (int k = 0; k < 3; ++k)
        if (!((*pMinB)[k] <= (*pMaxA)[k] && (*pMaxB)[k] >= (*pMinA)[k]))
            return false;
    return true;
}

bool TMhCentredBoxesOverlap(const TMhVector3* pHalfA, const TMhVector3* pCentreA, const TMhVector3* pHalfB,
                            const TMhVector3* pCentreB)
{
    for (int k = 0; k < 3; ++k)
    {
        const float fDistance = TMhAbsF((*pCentreA)[k] - (*pCentreB)[k]);
        // Strict, so touching does not count. Example: centres 0 and 2 with half sizes 1 and 1
        // give a distance of 2, which is not below 2, so this axis fails. TMhBoxesOverlap on [-1,
        // 1] and [1, 3] says true.
        if (!(fDistance < (*pHalfA)[k] + (*pHalfB)[k]))
            return false;
    }
    return true;
}

bool TMhSphereTouchesBox(const TMhVector3* pBox, const TMhVector3* pCentre, float fRadiusSquared)
{
    // d gathers the squared distance from the centre to the nearest point of the box, one axis at
    // a time.
    double d = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        const double c = (*pCentre)[k], lo = pBox[0][k], hi = pBox[1][k];
        if (c < lo)
            d += (c - lo) * (c - lo);
        else if (c > hi)
            d += (c - hi) * (c - hi);
        // The check runs after each axis, so a far axis ends the test early. Example: box [0, 1]^3
        // and centre (2, 0.5, 0.5) give d = 1, so a radius squared of 1 touches and 0.99 does not.
        if (fRadiusSquared < Flt(d))
            return false;
    }
    return true;
}

bool TMhOrientedBoxesOverlap(const TMhVector3* pHalfA, const TMhVector3* pCentreA, const TMhVector3* pAxesA,
                             const TMhVector3* pHalfB, const TMhVector3* pCentreB, const TMhVector3* pAxesB)
{
    // Separating-axis test over 15 axes: the 3 of A, the 3 of B and their 9 cross products. pAxesA
    // and pAxesB hold each box's three axes, and a and b are the half sizes along them.
    const TMhVector3& a = *pHalfA;
    const TMhVector3& b = *pHalfB;
    const TMhVector3 between = *pCentreB - *pCentreA;
    float T[3], R[3][3], AbsR[3][3];
    for (int i = 0; i < 3; ++i)
    {
        // T is the centre offset in A's axes, and R[i][j] relates A's axis i to B's axis j.
        T[i] = between.Dot(pAxesA[i]);
        for (int j = 0; j < 3; ++j)
        {
            R[i][j] = pAxesA[i].Dot(pAxesB[j]);
            AbsR[i][j] = TMhAbsF(R[i][j]);
        }
    }
    // A's axes.
    for (int i = 0; i < 3; ++i)
    {
        const double rb = b[0] * AbsR[i][0] + b[1] * AbsR[i][1] + static_cast<double>(b[2]) * AbsR[i][2];
        // Boxes that only touch along an axis are not separated, because the test is strictly
        // greater.
        if (TMhAbsF(T[i]) > Flt(a[i] + rb))
            return false;
    }
    // B's axes.
    for (int j = 0; j < 3; ++j)
    {
        const float fDistance =
            Flt(static_cast<double>(T[0]) * R[0][j] + static_cast<double>(T[1]) * R[1][j] +
                static_cast<double>(T[2]) * R[2][j]);
        const double ra = a[0] * AbsR[0][j] + a[1] * AbsR[1][j] + static_cast<double>(a[2]) * AbsR[2][j];
        if (TMhAbsF(fDistance) > Flt(ra + b[j]))
            return false;
    }
    // The nine cross products A_i x B_j.
    for (int i = 0; i < 3; ++i)
    {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j)
        {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The distance along A_i x B_j comes from T and R without forming the cross product.
            const float fDistance =
                Flt(static_cast<double>(T[i2]) * R[i1][j] - static_cast<double>(T[i1]) * R[i2][j]);
            const double ra =
                static_cast<double>(a[i1]) * AbsR[i2][j] + static_cast<double>(a[i2]) * AbsR[i1][j];
            const double rb =
                static_cast<double>(b[j1]) * AbsR[i][j2] + static_cast<double>(b[j2]) * AbsR[i][j1];
            if (TMhAbsF(fDistance) > Flt(ra + rb))
                return false;
        }
    }
    return true;
}

bool TMhSegmentCrossesFaceZ(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pFace)
{
    // The face lies in an xy plane, so u = x and v = y.
    return CrossesFace(*pA, *pB, pFace, 2, 0, 1);
}

bool TMhSegmentCrossesFaceY(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pFace)
{
    return CrossesFace(*pA, *pB, pFace, 1, 0, 2);
}

bool TMhSegmentCrossesFaceX(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pFace)
{
    return CrossesFace(*pA, *pB, pFace, 0, 1, 2);
}

bool TMhSegmentCrossesBoxSurface(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pBox)
{
    // z faces first, then x, then y.
    static const int s_aiAxes[3] = {2, 0, 1};
    TMhVector3 face[2];
    for (int k : s_aiAxes)
    {
        // u and v are the other two axes in ascending order, matching the FaceX, FaceY and FaceZ
        // forms.
        const int u = k == 0 ? 1 : 0, v = k == 2 ? 1 : 2;
        for (int iSide = 0; iSide < 2; ++iSide)
        {
            // For each axis, the min side is tested first, then the max side.
            FaceOf(pBox, k, pBox[iSide][k], face);
            if (CrossesFace(*pA, *pB, face, k, u, v))
                return true;
        }
    }
    return false;
}

bool TMhSegmentHitsTriangle(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pTri,
                            TMhVector3* pOut, float* pT)
{
    const TMhVector3 dir = *pB - *pA;
    // n is the unnormalised normal, and its direction follows the corner order.
    const TMhVector3 n = Cross(pTri[1] - pTri[0], pTri[2] - pTri[0]);
    const float fDen = n.Dot(dir);
    // n and dir are not normalised, so this parallel threshold scales with the triangle's size and
    // the segment's length.
    if (TMhAbsF(fDen) < TMH_EPSILON)
        return false;
    // t is where the segment meets the triangle's plane: 0 at a, 1 at b.
    const float t = Flt((static_cast<double>(n.Dot(pTri[0])) - n.Dot(*pA)) / fDen);
    if (t < 0.0f || t > 1.0f)
        return false;
    const TMhVector3 p = Along(*pA, dir, t);
    WriteHit(pOut, p, pT, t);

    // Inside when the three corner cross products point the same way.
    const TMhVector3 a = pTri[0] - p, b = pTri[1] - p, c = pTri[2] - p;
    const TMhVector3 ab = Cross(a, b), bc = Cross(b, c), ca = Cross(c, a);
    // The point is inside when ab, bc and ca point the same way; a point on an edge gives a zero
    // product, which passes.
    if (ab.Dot(bc) < 0.0f || bc.Dot(ca) < 0.0f)
        return false;
    return ca.Dot(ab) >= 0.0f;
}

bool TMhRayHitsTriangle(const TMhVector3* pOrigin, const TMhVector3* pDirection, const TMhVector3* pTri,
                        TMhVector3* pOut, float* pT)
{
    // Möller-Trumbore: u and v are the hit's barycentric coordinates, and t is the distance in
    // units of the direction.
    const TMhVector3& d = *pDirection;
    const TMhVector3 e1 = pTri[1] - pTri[0], e2 = pTri[2] - pTri[0];
    const TMhVector3 p = Cross(d, e2);
    const float fDet = e1.Dot(p);
    // Both faces can be hit; only a direction near the triangle's plane (determinant under
    // TMH_EPSILON) misses.
    if (TMhAbsF(fDet) < TMH_EPSILON)
        return false;
    const float fInv = 1.0f / fDet;
    const TMhVector3 s = *pOrigin - pTri[0];
    const float u = s.Dot(p) * fInv;
    if (u < 0.0f || u > 1.0f)
        return false;
    const TMhVector3 q = Cross(s, e1);
    const float v = d.Dot(q) * fInv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = e2.Dot(q) * fInv;
    // Hits behind the origin are rejected, and t = 0 counts.
    if (t < 0.0f)
        return false;
    WriteHit(pOut, Along(*pOrigin, d, t), pT, t);
    return true;
}

bool TMhRayHitsBox(const TMhVector3* pOrigin, const TMhVector3* pDirection, const TMhVector3* pBox,
                   TMhVector3* pOut, float* pT)
{
    return TMhRayHitsBox(pOrigin, pDirection, &pBox[0], &pBox[1], pOut, pT);
}

bool TMhRayHitsBox(const TMhVector3* pOrigin, const TMhVector3* pDirection, const TMhVector3* pMin,
                   const TMhVector3* pMax, TMhVector3* pOut, float* pT)
{
    const TMhVector3& o = *pOrigin;
    const TMhVector3& d = *pDirection;
    TMhVector3 candidate;
    bool abMiddle[3];
    bool bInside = true;
    // For each axis, an origin outside the bounds takes the nearer bounding plane as the
    // candidate; an origin between them sets abMiddle.
    for (int k = 0; k < 3; ++k)
    {
        abMiddle[k] = false;
        if (o[k] < (*pMin)[k])
            candidate[k] = (*pMin)[k];
        else if (o[k] > (*pMax)[k])
            candidate[k] = (*pMax)[k];
        else
            abMiddle[k] = true;
        bInside = bInside && abMiddle[k];
    }
    if (bInside)
    {
        // An origin inside the box, edges included, is its own hit at t = 0.
        WriteHit(pOut, o, pT, 0.0f);
        return true;
    }

    // The plane the ray enters last among the candidates is the one it hits.
    float afT[3];
    for (int k = 0; k < 3; ++k)
        afT[k] = (!abMiddle[k] && d[k] != 0.0f) ? (candidate[k] - o[k]) / d[k] : -1.0f;
    int iPlane = 0;
    // The largest t wins, and on a tie the lower axis stays. Example: box [0, 1]^3, origin (-2,
    // 0.5, 0.5) and direction (1, 0, 0) give afT = (2, -1, -1), so the x plane wins at t = 2 with
    // the point (0, 0.5, 0.5).
    for (int k = 1; k < 3; ++k)
        if (afT[k] > afT[iPlane])
            iPlane = k;
    const float t = afT[iPlane];
    // A negative t means the ray points away from the box; the negated test also drops
    // not-a-number.
    if (!(t >= 0.0f))
        return false;

    TMhVector3 point;
    for (int k = 0; k < 3; ++k)
    {
        if (k == iPlane)
        {
            // The winning axis takes the plane's value exactly.
            point[k] = candidate[k];
            continue;
        }
        point[k] = Flt(o[k] + static_cast<double>(t) * d[k]);
        // The other coordinates must lie in the box, edges included.
        if (!((*pMin)[k] <= point[k] && point[k] <= (*pMax)[k]))
            return false;
    }
    WriteHit(pOut, point, pT, t);
    return true;
}

bool TMhSegmentFaceHit(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pBox, TMhVector3* pOut,
                       float* pT)
{
    // The direction is b - a, so t runs from 0 to 1 along the segment.
    return FirstFaceHit(*pA, *pB - *pA, pBox, true, pOut, pT);
}

bool TMhRayFaceHit(const TMhVector3* pOrigin, const TMhVector3* pDirection, const TMhVector3* pBox,
                   TMhVector3* pOut, float* pT)
{
    return FirstFaceHit(*pOrigin, *pDirection, pBox, false, pOut, pT);
}

bool TMhSegmentHitsBox(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pBox, TMhVector3* pOut,
                       float* pT)
{
    // An end inside the box gives t = 0 or 1 without testing the faces.
    if (TMhPointInBox(pA, pBox))
    {
        if (pT)
            *pT = 0.0f;
        return true;
    }
    if (TMhPointInBox(pB, pBox))
    {
        if (pT)
            *pT = 1.0f;
        return true;
    }
    return TMhSegmentFaceHit(pA, pB, pBox, pOut, pT);
}

bool TMhSegmentHitsBox(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pMin,
                       const TMhVector3* pMax, TMhVector3* pOut, float* pT)
{
    // Packs the two corners into the two-element form.
    const TMhVector3 box[2] = {*pMin, *pMax};
    return TMhSegmentHitsBox(pA, pB, box, pOut, pT);
}

bool TMhBoxTouchesTriangle(const TMhVector3* pBox, const TMhVector3* pTri)
{
    // A triangle corner inside the box is enough.
    for (int i = 0; i < 3; ++i)
        if (TMhPointInBox(&pTri[i], pBox))
            return true;
    // Next, any triangle edge crossing a box face is enough.
    if (TMhSegmentCrossesBoxSurface(&pTri[0], &pTri[1], pBox) ||
        TMhSegmentCrossesBoxSurface(&pTri[0], &pTri[2], pBox) ||
        TMhSegmentCrossesBoxSurface(&pTri[1], &pTri[2], pBox))
        return true;
    // Box diagonals through the triangle: the main one, then the three others.
    const TMhVector3& lo = pBox[0];
    const TMhVector3& hi = pBox[1];
    // The last case is a triangle spanning the box with its corners and edges outside; it is found
    // when one of these four diagonals passes through the triangle.
    const TMhVector3 aDiagonals[4][2] = {
        {TMhVector3(lo.x, lo.y, lo.z), TMhVector3(hi.x, hi.y, hi.z)},
        {TMhVector3(lo.x, lo.y, hi.z), TMhVector3(hi.x, hi.y, lo.z)},
        {TMhVector3(hi.x, lo.y, lo.z), TMhVector3(lo.x, hi.y, hi.z)},
        {TMhVector3(lo.x, hi.y, lo.z), TMhVector3(hi.x, lo.y, hi.z)},
    };
    for (const auto& diagonal : aDiagonals)
        if (TMhSegmentHitsTriangle(&diagonal[0], &diagonal[1], pTri, nullptr, nullptr))
            return true;
    return false;
}

bool TMhRayHitsOrientedBox(const TMhVector3* pOrigin, const TMhVector3* pDirection, const TMhVector3* pCentre,
                           const TMhVector3* pAxes, const TMhVector3* pHalf, TMhVector3* pOut, float* pT)
{
    // Packs the data into a four-vector record: the three axes, then the centre.
    const TMhVector3 record[4] = {pAxes[0], pAxes[1], pAxes[2], *pCentre};
    return TMhRayHitsOrientedBox(pOrigin, pDirection, record, pHalf, pOut, pT);
}

bool TMhRayHitsOrientedBox(const TMhVector3* pOrigin, const TMhVector3* pDirection, const TMhVector3* pRecord,
                           const TMhVector3* pHalf, TMhVector3* pOut, float* pT)
{
    // p runs from the origin to the centre; e is its length along each axis and f is the
    // direction's.
    const TMhVector3 p = pRecord[3] - *pOrigin;
    // With fMin starting at TMH_EPSILON and fMax at 1e10, an origin inside the box reports t =
    // TMH_EPSILON rather than 0.
    float fMin = TMH_EPSILON, fMax = 1e10f;
    for (int i = 0; i < 3; ++i)
    {
        const float e = pRecord[i].Dot(p);
        const float f = pRecord[i].Dot(*pDirection);
        const float h = (*pHalf)[i];
        // With |f| at most TMH_EPSILON, the ray is treated as parallel to slab i. -e is then the
        // origin's offset from the centre along the axis, and the ray misses when that offset is
        // beyond plus or minus h.
        if (TMhAbsF(f) > TMH_EPSILON)
        {
            const float fInv = 1.0f / f;
            // These are the slab's entry and exit, ordered so that t1 <= t2.
            float t1 = (e + h) * fInv, t2 = (e - h) * fInv;
            if (t1 > t2)
                std::swap(t1, t2);
            if (t1 > fMin)
                fMin = t1;
            if (t2 < fMax)
                fMax = t2;
            // An empty interval, or a box lying behind the origin, is a miss.
            if (fMax < fMin || fMax < 0.0f)
                return false;
        }
        else if (-e - h > 0.0f || -e + h < 0.0f)
        {
            return false; // parallel to this slab and outside it
        }
    }
    // The hit uses the entry t, the largest slab start.
    WriteHit(pOut, Along(*pOrigin, *pDirection, fMin), pT, fMin);
    return true;
}
