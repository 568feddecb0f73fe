// Free functions on 2-, 3- and 4-component vectors and on quaternions taken as
// four floats. Output arguments come first; an output may be one of the inputs.
// Components are computed in double and each stored value is rounded to float.
#pragma once

class TMhVector2;
class TMhVector3;
class TMhVector4;
class TMhQuaternion;

void TMhZero(TMhVector3* pOut);

void TMhCopy(TMhVector2* pOut, const TMhVector2* pIn);
void TMhCopy(TMhVector3* pOut, const TMhVector3* pIn);
void TMhCopy(TMhVector4* pOut, const TMhVector4* pIn);
void TMhCopy(TMhQuaternion* pOut, const TMhQuaternion* pIn);

void TMhAdd(TMhVector2* pOut, const TMhVector2* pA, const TMhVector2* pB);
void TMhAdd(TMhVector3* pOut, const TMhVector3* pA, const TMhVector3* pB);
void TMhAdd(TMhVector4* pOut, const TMhVector4* pA, const TMhVector4* pB);
void TMhAdd(TMhQuaternion* pOut, const TMhQuaternion* pA, const TMhQuaternion* pB);

void TMhSub(TMhVector2* pOut, const TMhVector2* pA, const TMhVector2* pB);
void TMhSub(TMhVector3* pOut, const TMhVector3* pA, const TMhVector3* pB);
void TMhSub(TMhVector4* pOut, const TMhVector4* pA, const TMhVector4* pB);
void TMhSub(TMhQuaternion* pOut, const TMhQuaternion* pA, const TMhQuaternion* pB);

void TMhScale(TMhVector2* pOut, const TMhVector2* pV, float s);
void TMhScale(TMhVector3* pOut, const TMhVector3* pV, float s);
void TMhScale(TMhVector4* pOut, const TMhVector4* pV, float s);
void TMhScale(TMhQuaternion* pOut, const TMhQuaternion* pV, float s);

// Component by component; dividing by 0 follows the floating-point rules.
void TMhDivide(TMhVector2* pOut, const TMhVector2* pV, float s);
void TMhDivide(TMhVector3* pOut, const TMhVector3* pV, float s);
void TMhDivide(TMhVector4* pOut, const TMhVector4* pV, float s);
void TMhDivide(TMhQuaternion* pOut, const TMhQuaternion* pV, float s);

float TMhDot(const TMhVector2* pA, const TMhVector2* pB);
float TMhDot(const TMhVector3* pA, const TMhVector3* pB);
float TMhDot(const TMhVector4* pA, const TMhVector4* pB);
float TMhDot(const TMhQuaternion* pA, const TMhQuaternion* pB);

float TMhLengthSquared(const TMhVector2* pV);
float TMhLengthSquared(const TMhVector3* pV);
float TMhLengthSquared(const TMhVector4* pV);
float TMhLengthSquared(const TMhQuaternion* pV);

float TMhLength(const TMhVector2* pV);
float TMhLength(const TMhVector3* pV);
float TMhLength(const TMhVector4* pV);
float TMhLength(const TMhQuaternion* pV);

// fLength 0 means "compute it"; any other value is taken as the length unchecked.
// A length at or below 1e-5 leaves the vector unchanged and returns 0; otherwise
// the vector is divided by the length, which is returned.
float TMhNormalize(TMhVector2* pV, float fLength);
float TMhNormalize(TMhVector3* pV, float fLength);
float TMhNormalize(TMhVector4* pV, float fLength);

float TMhDistanceSquared(const TMhVector2* pA, const TMhVector2* pB);
float TMhDistanceSquared(const TMhVector3* pA, const TMhVector3* pB);
float TMhDistance(const TMhVector2* pA, const TMhVector2* pB);
float TMhDistance(const TMhVector3* pA, const TMhVector3* pB);

// 2D: a.x*b.y - a.y*b.x. 3D: right-handed, x cross y = z.
float TMhCross(const TMhVector2* pA, const TMhVector2* pB);
void TMhCross(TMhVector3* pOut, const TMhVector3* pA, const TMhVector3* pB);
void TMhCrossNormalized(TMhVector3* pOut, const TMhVector3* pA, const TMhVector3* pB);

// (p2 - p1) x (p3 - p1), not normalised: its length is twice the area.
void TMhTriangleNormal(TMhVector3* pOut, const TMhVector3* pP1, const TMhVector3* pP2, const TMhVector3* pP3);
// unit(c - b) x unit(a - b), not normalised itself.
void TMhCornerNormal(TMhVector3* pOut, const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pC);
// Unit vector along which the first surface coordinate s grows across the triangle.
void TMhTriangleTangent(TMhVector3* pOut, const TMhVector3* pP0, const TMhVector3* pP1, const TMhVector3* pP2,
                        float s0, float t0, float s1, float t1, float s2, float t2);
