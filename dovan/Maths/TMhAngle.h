// Angles between vectors, the tilt of a triangle, and the rotation of a direction
// about a coordinate axis or any axis. Radians; each TMhDeg twin takes or returns
// degrees.
#pragma once

class TMhVector2;
class TMhVector3;
class TMhVector4;

// Unsigned angle, 0 to pi. The 2-component form gives 0 when either vector has
// length 0; the others then give not-a-number.
float TMhAngle(const TMhVector2* pA, const TMhVector2* pB);
float TMhAngle(const TMhVector3* pA, const TMhVector3* pB);
float TMhAngle(const TMhVector4* pA, const TMhVector4* pB);
float TMhDegAngle(const TMhVector2* pA, const TMhVector2* pB);
float TMhDegAngle(const TMhVector3* pA, const TMhVector3* pB);
float TMhDegAngle(const TMhVector4* pA, const TMhVector4* pB);

// Signed angle, -pi to pi: positive counter-clockwise from a to b (x right, y
// up), or in 3D positive when a x b points along the reference axis.
float TMhSignedAngle(const TMhVector2* pA, const TMhVector2* pB);
float TMhSignedAngle(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pReference);
float TMhDegSignedAngle(const TMhVector2* pA, const TMhVector2* pB);
float TMhDegSignedAngle(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pReference);

// Angle between the normal of the triangle a, b, c and +Z (0: flat and
// counter-clockwise seen from above); 0 for a triangle of doubled area below 1e-5.
float TMhTriangleSlope(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pC);
float TMhDegTriangleSlope(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pC);

// Out receives v turned about the axis by the angle, normalised (its length is
// not kept). In may be out.
void TMhRotateDirectionX(TMhVector3* pOut, const TMhVector3* pIn, float fAngle);
void TMhRotateDirectionY(TMhVector3* pOut, const TMhVector3* pIn, float fAngle);
void TMhRotateDirectionZ(TMhVector3* pOut, const TMhVector3* pIn, float fAngle);
void TMhDegRotateDirectionX(TMhVector3* pOut, const TMhVector3* pIn, float fDegrees);
void TMhDegRotateDirectionY(TMhVector3* pOut, const TMhVector3* pIn, float fDegrees);
void TMhDegRotateDirectionZ(TMhVector3* pOut, const TMhVector3* pIn, float fDegrees);

// Out receives the unit vector of v turned about the axis by the angle,
// counter-clockwise when the axis points toward the viewer. When v and the axis
// are parallel (or either is zero) out is left untouched.
void TMhRotateDirection(TMhVector3* pOut, const TMhVector3* pV, const TMhVector3* pAxis, float fAngle);
void TMhDegRotateDirection(TMhVector3* pOut, const TMhVector3* pV, const TMhVector3* pAxis, float fDegrees);
