// Intersection and containment tests, in the plane and in space. Records are runs
// of vectors: a rectangle is {low corner, high corner}; a box (and a face, a box
// flat along one axis) is {min corner, max corner}; a triangle three corners; an
// oriented box's axes three unit vectors, and its record the three axes followed
// by the centre. A ray's direction need not be unit length: its parameter t counts
// multiples of it. Optional outputs (hit point, parameter) may be null.
#pragma once

class TMhVector2;
class TMhVector3;

// ---- plane ----

// 2 when c lies left of the line a to b (counter-clockwise turn), 1 right, 0 on
// it (not-a-number also gives 0).
int TMhOrientation(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pC);
// Positive counter-clockwise.
float TMhTwiceSignedArea(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pC);
float TMhSignedArea(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pC);
// Every edge and corner inclusive.
bool TMhPointInRect(const TMhVector2* pP, const TMhVector2* pRect);
// An end lying on the other segment's line counts as crossing; collinear segments
// never cross, even overlapping.
bool TMhSegmentsCross(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pC, const TMhVector2* pD);
// Also writes t along a to b (-1 when they do not cross).
bool TMhSegmentsCrossAt(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pC,
                        const TMhVector2* pD, float* pT);
// Writes the crossing point (before its final bounds check) when they cross.
bool TMhSegmentsCrossPoint(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pC,
                           const TMhVector2* pD, TMhVector2* pOut);
bool TMhSegmentCrossesRect(const TMhVector2* pA, const TMhVector2* pB, const TMhVector2* pRect);

// ---- space ----

bool TMhPointInBox(const TMhVector3* pP, const TMhVector3* pBox);
bool TMhPointInBox(const TMhVector3* pP, const TMhVector3* pMin, const TMhVector3* pMax);
// Touching boxes overlap.
bool TMhBoxesOverlap(const TMhVector3* pMinA, const TMhVector3* pMaxA, const TMhVector3* pMinB,
                     const TMhVector3* pMaxB);
// By half size and centre; touching boxes do not overlap.
bool TMhCentredBoxesOverlap(const TMhVector3* pHalfA, const TMhVector3* pCentreA, const TMhVector3* pHalfB,
                            const TMhVector3* pCentreB);
// The third argument is the squared radius; a touching sphere counts.
bool TMhSphereTouchesBox(const TMhVector3* pBox, const TMhVector3* pCentre, float fRadiusSquared);
// Separating-axis test over 15 axes; equality counts as overlap.
bool TMhOrientedBoxesOverlap(const TMhVector3* pHalfA, const TMhVector3* pCentreA, const TMhVector3* pAxesA,
                             const TMhVector3* pHalfB, const TMhVector3* pCentreB, const TMhVector3* pAxesB);

// A segment against a face on the plane z = face min z (y, x alike).
bool TMhSegmentCrossesFaceZ(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pFace);
bool TMhSegmentCrossesFaceY(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pFace);
bool TMhSegmentCrossesFaceX(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pFace);
// The segment meets one of the six faces (a segment wholly inside meets none).
bool TMhSegmentCrossesBoxSurface(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pBox);

// 0 <= t <= 1; points on an edge count. The outputs are written once the plane is
// crossed, even when the point then lies outside the triangle.
bool TMhSegmentHitsTriangle(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pTri,
                            TMhVector3* pOut, float* pT);
// t >= 0.
bool TMhRayHitsTriangle(const TMhVector3* pOrigin, const TMhVector3* pDirection, const TMhVector3* pTri,
                        TMhVector3* pOut, float* pT);
// Nearest entry, t >= 0; an origin inside gives t = 0 and the origin.
bool TMhRayHitsBox(const TMhVector3* pOrigin, const TMhVector3* pDirection, const TMhVector3* pBox,
                   TMhVector3* pOut, float* pT);
bool TMhRayHitsBox(const TMhVector3* pOrigin, const TMhVector3* pDirection, const TMhVector3* pMin,
                   const TMhVector3* pMax, TMhVector3* pOut, float* pT);
// The first face hit in the order x min, x max, y min, y max, z min, z max: not
// necessarily the nearest.
bool TMhSegmentFaceHit(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pBox, TMhVector3* pOut,
                       float* pT);
bool TMhRayFaceHit(const TMhVector3* pOrigin, const TMhVector3* pDirection, const TMhVector3* pBox,
                   TMhVector3* pOut, float* pT);
// An end inside gives t = 0 (a) or 1 (b) without writing the point.
bool TMhSegmentHitsBox(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pBox, TMhVector3* pOut,
                       float* pT);
bool TMhSegmentHitsBox(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pMin,
                       const TMhVector3* pMax, TMhVector3* pOut, float* pT);
bool TMhBoxTouchesTriangle(const TMhVector3* pBox, const TMhVector3* pTri);
// Slab test over the box's own axes; t is never below 1e-5, so an origin inside
// gives t = 1e-5.
bool TMhRayHitsOrientedBox(const TMhVector3* pOrigin, const TMhVector3* pDirection, const TMhVector3* pCentre,
                           const TMhVector3* pAxes, const TMhVector3* pHalf, TMhVector3* pOut, float* pT);
bool TMhRayHitsOrientedBox(const TMhVector3* pOrigin, const TMhVector3* pDirection, const TMhVector3* pRecord,
                           const TMhVector3* pHalf, TMhVector3* pOut, float* pT);
