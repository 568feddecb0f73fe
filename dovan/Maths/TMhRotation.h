// Rotation builders and quaternion functions. Row vectors, A x B applies A first;
// the world is right-handed with Z up. Every function taking radians has a TMhDeg
// twin taking degrees.
//
// Three sign conventions of this library look like mistakes and are relied on:
// - TMhRotateAxis turns by minus the angle (its matrix is the transpose of the
//   per-axis ones), where TMhRotateX/Y/Z and TMhRotationX/Y/Z turn
//   counter-clockwise seen from the axis tip;
// - TMhQuaternionToMatrix turns the opposite way to the textbook axis-angle
//   reading: (0, 0, sin(t/2), cos(t/2)) gives TMhRotationZ(-t);
// - so TMhQuaternion::SetAxisAngle stores w = -cos(t/2) to compensate.
#pragma once

class TMhVector3;
class TMhQuaternion;
class TMhMatrix33;
class TMhMatrix43;
class TMhMatrix44;

// Pure rotations about a coordinate axis, translation 0.
void TMhRotationX(TMhMatrix43* pOut, float fAngle);
void TMhRotationY(TMhMatrix43* pOut, float fAngle);
void TMhRotationZ(TMhMatrix43* pOut, float fAngle);
void TMhRotationX(TMhMatrix44* pOut, float fAngle);
void TMhRotationY(TMhMatrix44* pOut, float fAngle);
void TMhRotationZ(TMhMatrix44* pOut, float fAngle);
void TMhDegRotationX(TMhMatrix43* pOut, float fDegrees);
void TMhDegRotationY(TMhMatrix43* pOut, float fDegrees);
void TMhDegRotationZ(TMhMatrix43* pOut, float fDegrees);
void TMhDegRotationX(TMhMatrix44* pOut, float fDegrees);
void TMhDegRotationY(TMhMatrix44* pOut, float fDegrees);
void TMhDegRotationZ(TMhMatrix44* pOut, float fDegrees);

// In place. bWorld: m = m x R (the parent's frame; the translation turns too).
// Otherwise m = R x m on the 3x3 part only (the matrix's own axes and origin).
void TMhRotateX(TMhMatrix43* pM, float fAngle, bool bWorld);
void TMhRotateY(TMhMatrix43* pM, float fAngle, bool bWorld);
void TMhRotateZ(TMhMatrix43* pM, float fAngle, bool bWorld);
void TMhRotateX(TMhMatrix44* pM, float fAngle, bool bWorld);
void TMhRotateY(TMhMatrix44* pM, float fAngle, bool bWorld);
void TMhRotateZ(TMhMatrix44* pM, float fAngle, bool bWorld);
void TMhDegRotateX(TMhMatrix43* pM, float fDegrees, bool bWorld);
void TMhDegRotateY(TMhMatrix43* pM, float fDegrees, bool bWorld);
void TMhDegRotateZ(TMhMatrix43* pM, float fDegrees, bool bWorld);
void TMhDegRotateX(TMhMatrix44* pM, float fDegrees, bool bWorld);
void TMhDegRotateY(TMhMatrix44* pM, float fDegrees, bool bWorld);
void TMhDegRotateZ(TMhMatrix44* pM, float fDegrees, bool bWorld);

// out = in x R (bWorld) or R x in, R the turn about the axis through the origin
// by MINUS the angle. An axis of squared length below 1e-5 writes nothing; one
// within [0.9, 1.1] is used as it is, others are normalised first.
void TMhRotateAxis(TMhMatrix43* pOut, const TMhMatrix43* pIn, const TMhVector3* pAxis, float fAngle,
                   bool bWorld);
void TMhRotateAxis(TMhMatrix44* pOut, const TMhMatrix44* pIn, const TMhVector3* pAxis, float fAngle,
                   bool bWorld);
void TMhDegRotateAxis(TMhMatrix43* pOut, const TMhMatrix43* pIn, const TMhVector3* pAxis, float fDegrees,
                      bool bWorld);
void TMhDegRotateAxis(TMhMatrix44* pOut, const TMhMatrix44* pIn, const TMhVector3* pAxis, float fDegrees,
                      bool bWorld);

// Counter-clockwise turn about the line through the point along the axis; points
// on the line stay put. A zero axis gives the identity.
void TMhRotationAboutLine(TMhMatrix44* pOut, const TMhVector3* pPoint, const TMhVector3* pAxis, float fAngle);
void TMhRotationAboutLine(TMhMatrix43* pOut, const TMhVector3* pPoint, const TMhVector3* pAxis, float fAngle);
void TMhDegRotationAboutLine(TMhMatrix44* pOut, const TMhVector3* pPoint, const TMhVector3* pAxis,
                             float fDegrees);
void TMhDegRotationAboutLine(TMhMatrix43* pOut, const TMhVector3* pPoint, const TMhVector3* pAxis,
                             float fDegrees);

// Camera matrix: a world point times it gives camera coordinates (x right, y the
// viewing direction, z up). A direction shorter than 1e-5 gives the identity. The
// roll of a tilted up vector always leans up toward the right vector.
void TMhViewMatrix(TMhMatrix43* pOut, const TMhVector3* pEye, const TMhVector3* pDirection,
                   const TMhVector3* pUp);

// Object matrix: local -Y along the direction (null: (0, 0, -1)), local +Z along
// up (null: no roll), then the scale along the parent's axes, then the position.
// An up vector along the direction leaves no rotation to build: the rotation is
// then the identity (scale and position still apply).
void TMhPlacementMatrix(TMhMatrix43* pOut, const TMhVector3* pPosition, const TMhVector3* pDirection,
                        const TMhVector3* pUp, const TMhVector3* pScale);

// The 4x4 form writes elements 0-2, 4-6 and 8-10 only.
void TMhQuaternionToMatrix(TMhMatrix33* pOut, const TMhQuaternion* pQ);
void TMhQuaternionToMatrix(TMhMatrix44* pOut, const TMhQuaternion* pQ);
// The inverse for rotation matrices, up to the sign of q.
void TMhMatrixToQuaternion(TMhQuaternion* pOut, const TMhMatrix33* pM);
void TMhMatrixToQuaternion(TMhQuaternion* pOut, const TMhMatrix44* pM);

// q times 1 / length; a zero quaternion gives not-a-number.
void TMhNormalize(TMhQuaternion* pQ);
// Hamilton product a b; out may be a or b.
void TMhMultiply(TMhQuaternion* pOut, const TMhQuaternion* pA, const TMhQuaternion* pB);
// Weights (1 - t, t) when fSinAngle is 0, else the spherical ones; a negative d
// subtracts b's share (the shorter path).
TMhQuaternion* TMhQuaternionBlend(TMhQuaternion* pOut, const TMhQuaternion* pA, const TMhQuaternion* pB,
                                  float t, float d, float fAngle, float fSinAngle);
// Shortest-path linear blend, not normalised.
TMhQuaternion* TMhLerp(TMhQuaternion* pOut, const TMhQuaternion* pA, const TMhQuaternion* pB, float t);
// Spherical blend, linear when the quaternions are within 1e-5 of (anti)parallel;
// not normalised.
TMhQuaternion* TMhSlerp(TMhQuaternion* pOut, const TMhQuaternion* pA, const TMhQuaternion* pB, float t);
