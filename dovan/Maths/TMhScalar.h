// Scalar layer of the maths library: square root, degree/radian conversion,
// the trigonometric functions with a degree twin each, and the single-precision
// wrappers the classes use. Every function computes in double and rounds its
// result to float once.
#pragma once

// 1e-5 as a float (9.9999997e-6): the library's one threshold for "too small".
constexpr float TMH_EPSILON = 1e-5f;
constexpr float TMH_DEG_TO_RAD = 0.017453292f;
constexpr float TMH_RAD_TO_DEG = 57.29578f;

float TMhSqrt(float x);
float TMhDegToRad(float x);
float TMhRadToDeg(float x);

float TMhSin(float x);
float TMhCos(float x);
float TMhTan(float x);
float TMhASin(float x); // not clamped: outside [-1, 1] the runtime's not-a-number
float TMhACos(float x); // clamped to [-1, 1] first; not-a-number passes through
float TMhATan(float x);
float TMhATan2(float y, float x);

// Degree twins: the argument (or the result) is in degrees.
float TMhDegSin(float x);
float TMhDegCos(float x);
float TMhDegTan(float x);
float TMhDegASin(float x);
float TMhDegACos(float x);
float TMhDegATan(float x);
float TMhDegATan2(float y, float x);

// Plain wrappers of the runtime functions; none clamps.
float TMhSqrtF(float x);
float TMhCosF(float x);
float TMhTanF(float x);
float TMhASinF(float x);
float TMhACosF(float x);
float TMhATanF(float x);
float TMhAbsF(float x); // x negated when below 0 (so -0 and not-a-number pass through)

// True when value lies in the closed interval between the bounds, in either order.
bool TMhIsBetween(float fBound1, float fBound2, float fValue);
