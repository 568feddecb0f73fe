// Free functions on the matrix records: transforming vectors and points,
// identity, conversion between the shapes, products, element-wise arithmetic,
// exact comparison, axis scaling and the two inverses. Computed in double, each
// stored element rounded to float. An output may be one of the inputs.
#pragma once

class TMhVector3;
class TMhVector4;
class TMhMatrix33;
class TMhMatrix43;
class TMhMatrix44;

// Direction through a 3x3 matrix.
void TMhTransform(TMhVector3* pOut, const TMhVector3* pV, const TMhMatrix33* pM);
// Point: rotation rows, then the translation row added. The 4x4 form ignores the
// fourth column and divides by nothing.
void TMhTransformPoint(TMhVector3* pOut, const TMhVector3* pP, const TMhMatrix43* pM);
void TMhTransformPoint(TMhVector3* pOut, const TMhVector3* pP, const TMhMatrix44* pM);
// 4-vector: through a 4x3 matrix w scales the translation and is kept; through a
// 4x4 matrix the full product.
void TMhTransform(TMhVector4* pOut, const TMhVector4* pV, const TMhMatrix43* pM);
void TMhTransform(TMhVector4* pOut, const TMhVector4* pV, const TMhMatrix44* pM);

void TMhIdentity(TMhMatrix33* pM);
void TMhIdentity(TMhMatrix43* pM);
void TMhIdentity(TMhMatrix44* pM);
// The 3x3 part only; the fourth column and the translation row keep their values.
void TMhIdentityRotation(TMhMatrix44* pM);
void TMhZero(TMhMatrix43* pM);
void TMhZero(TMhMatrix44* pM);
void TMhCopy(TMhMatrix43* pOut, const TMhMatrix43* pIn);
void TMhCopy(TMhMatrix44* pOut, const TMhMatrix44* pIn);
// The first three columns of every row.
void TMhToMatrix43(TMhMatrix43* pOut, const TMhMatrix44* pIn);
// The rows with the fourth column 0, 0, 0, 1.
void TMhToMatrix44(TMhMatrix44* pOut, const TMhMatrix43* pIn);

// out = a x b: a applied first.
void TMhMultiply(TMhMatrix43* pOut, const TMhMatrix43* pA, const TMhMatrix43* pB);
void TMhMultiply(TMhMatrix44* pOut, const TMhMatrix44* pA, const TMhMatrix44* pB);

void TMhScale(TMhMatrix43* pOut, const TMhMatrix43* pIn, float s);
void TMhScale(TMhMatrix44* pOut, const TMhMatrix44* pIn, float s);
void TMhDivide(TMhMatrix43* pOut, const TMhMatrix43* pIn, float s);
void TMhDivide(TMhMatrix44* pOut, const TMhMatrix44* pIn, float s);
void TMhAdd(TMhMatrix43* pOut, const TMhMatrix43* pA, const TMhMatrix43* pB);
void TMhAdd(TMhMatrix44* pOut, const TMhMatrix44* pA, const TMhMatrix44* pB);
void TMhSub(TMhMatrix43* pOut, const TMhMatrix43* pA, const TMhMatrix43* pB);
void TMhSub(TMhMatrix44* pOut, const TMhMatrix44* pA, const TMhMatrix44* pB);

// Every element equal as a float: no tolerance, and not-a-number is unequal.
bool TMhEqual(const TMhMatrix43* pA, const TMhMatrix43* pB);
bool TMhEqual(const TMhMatrix44* pA, const TMhMatrix44* pB);

// Columns 0, 1, 2 of the rotation rows times sx, sy, sz; the translation row
// (and the 4x4 fourth column) keep their values.
void TMhScaleAxes(TMhMatrix43* pM, float sx, float sy, float sz);
void TMhScaleAxes(TMhMatrix44* pM, float sx, float sy, float sz);

// General inverse by cofactors. A determinant strictly inside (-1e-5, 1e-5)
// leaves out exactly as it was and nothing says so: initialise out (for instance
// to the identity) to tell. The mixed forms convert the input to the output's
// shape first (4x4 into 4x3 ignores the input's fourth column).
void TMhInverse(TMhMatrix43* pOut, const TMhMatrix43* pIn);
void TMhInverse(TMhMatrix44* pOut, const TMhMatrix44* pIn);
void TMhInverse(TMhMatrix43* pOut, const TMhMatrix44* pIn);
void TMhInverse(TMhMatrix44* pOut, const TMhMatrix43* pIn);

// Inverse of a rotation plus translation: the 3x3 part transposed, the
// translation turned back. Equals the general inverse only for an orthonormal 3x3
// part; nothing is tested. The input's fourth column is ignored; a 4x4 output
// gets the fourth column (0, 0, 0, 1).
void TMhRigidInverse(TMhMatrix43* pOut, const TMhMatrix43* pIn);
void TMhRigidInverse(TMhMatrix44* pOut, const TMhMatrix44* pIn);
void TMhRigidInverse(TMhMatrix43* pOut, const TMhMatrix44* pIn);
void TMhRigidInverse(TMhMatrix44* pOut, const TMhMatrix43* pIn);
