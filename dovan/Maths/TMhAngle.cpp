/*
 * Measures angles between vectors as the acos of the dot product over the lengths, with the sign
 * taken from a cross product. It also turns directions about axes through rotation matrices. The
 * Deg forms only convert on the way in or out through TMhDegToRad and TMhRadToDeg. Rotation about
 * any axis builds a frame from the vector and the axis, rotates that frame, and reads the result
 * from one of its rows.
 */
#include "Maths/TMhAngle.h"

#include "Maths/TMhMatrix.h"
#include "Maths/TMhRotation.h"
#include "Maths/TMhScalar.h"
#include "Maths/TMhVector.h"

namespace
{
// acos of the dot product over the product of the lengths, the quotient rounded
// to float. A zero length gives not-a-number (0/0) unless the caller tests it.
template <class V> float AngleOf(const V* pA, const V* pB, float fLengths)
{
    // Example: (1, 0) and (1, 1) give a dot product of 1 over lengths 1 times sqrt 2, acos of
    // about 0.7071, about 0.785 (pi/4).
    return TMhACos(static_cast<float>(static_cast<double>(TMhDot(pA, pB)) / fLengths));
}

template <class V> float Lengths(const V* pA, const V* pB)
{
    // The product is formed in double before rounding; for example, lengths 3 and 4 give 12.
    return static_cast<float>(static_cast<double>(TMhLength(pA)) * TMhLength(pB));
}
} // namespace

float TMhAngle(const TMhVector2* pA, const TMhVector2* pB)
{
    // Only this 2D form tests the length product; a zero vector makes it 0, and the angle is then
    // 0.
    const float fLengths = Lengths(pA, pB);
    if (fLengths == 0.0f)
        return 0.0f;
    return AngleOf(pA, pB, fLengths);
}

float TMhAngle(const TMhVector3* pA, const TMhVector3* pB)
{
    return AngleOf(pA, pB, Lengths(pA, pB));
}

float TMhAngle(const TMhVector4* pA, const TMhVector4* pB)
{
    return AngleOf(pA, pB, Lengths(pA, pB));
}

float TMhDegAngle(const TMhVector2* pA, const TMhVector2* pB)
{
    return TMhRadToDeg(TMhAngle(pA, pB));
}

float TMhDegAngle(const TMhVector3* pA, const TMhVector3* pB)
{
    return TMhRadToDeg(TMhAngle(pA, pB));
}

float TMhDegAngle(const TMhVector4* pA, const TMhVector4* pB)
{
    return TMhRadToDeg(TMhAngle(pA, pB));
}

float TMhSignedAngle(const TMhVector2* pA, const TMhVector2* pB)
{
    const float fAngle = AngleOf(pA, pB, Lengths(pA, pB));
    // Example: b = (0, -1) lies clockwise of a = (1, 0), so the result is -pi/2.
    return TMhCross(pA, pB) < 0.0f ? -fAngle : fAngle;
}

float TMhSignedAngle(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pReference)
{
    const float fAngle = TMhAngle(pA, pB);
    TMhVector3 n;
    TMhCross(&n, pA, pB);
    // The sign depends on which side of the reference a x b points. With a = x and b = y, a
    // reference of +z gives +pi/2 and -z gives -pi/2.
    return TMhDot(&n, pReference) < 0.0f ? -fAngle : fAngle;
}

float TMhDegSignedAngle(const TMhVector2* pA, const TMhVector2* pB)
{
    return TMhRadToDeg(TMhSignedAngle(pA, pB));
}

float TMhDegSignedAngle(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pReference)
{
    return TMhRadToDeg(TMhSignedAngle(pA, pB, pReference));
}

float TMhTriangleSlope(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pC)
{
    TMhVector3 n;
    TMhTriangleNormal(&n, pA, pB, pC);
    const float fLength = TMhLength(&n);
    // A collinear or repeated-corner triangle has no usable normal, so its slope is 0.
    if (fLength < TMH_EPSILON)
        return 0.0f;
    // n.z over the normal's length is the cosine to +Z. A vertical triangle gives pi/2; a flat
    // triangle that is clockwise seen from above gives pi.
    return TMhACos(n.z / fLength);
}

float TMhDegTriangleSlope(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pC)
{
    return TMhRadToDeg(TMhTriangleSlope(pA, pB, pC));
}

namespace
{
void RotateDirection(TMhVector3* pOut, const TMhVector3* pIn, void (*pfnRotation)(TMhMatrix43*, float),
                     float fAngle)
{
    TMhMatrix43 m;
    // pfnRotation fills m with a rotation by fAngle about its coordinate axis.
    pfnRotation(&m, fAngle);
    TMhTransformPoint(pOut, pIn, &m);
    TMhNormalize(pOut, 0.0f);
}
} // namespace

void TMhRotateDirectionX(TMhVector3* pOut, const TMhVector3* pIn, float fAngle)
{
    RotateDirection(pOut, pIn, &TMhRotationX, fAngle);
}

void TMhRotateDirectionY(TMhVector3* pOut, const TMhVector3* pIn, float fAngle)
{
    RotateDirection(pOut, pIn, &TMhRotationY, fAngle);
}

void TMhRotateDirectionZ(TMhVector3* pOut, const TMhVector3* pIn, float fAngle)
{
    RotateDirection(pOut, pIn, &TMhRotationZ, fAngle);
}

void TMhDegRotateDirectionX(TMhVector3* pOut, const TMhVector3* pIn, float fDegrees)
{
    TMhRotateDirectionX(pOut, pIn, TMhDegToRad(fDegrees));
}

void TMhDegRotateDirectionY(TMhVector3* pOut, const TMhVector3* pIn, float fDegrees)
{
    TMhRotateDirectionY(pOut, pIn, TMhDegToRad(fDegrees));
}

void TMhDegRotateDirectionZ(TMhVector3* pOut, const TMhVector3* pIn, float fDegrees)
{
    TMhRotateDirectionZ(pOut, pIn, TMhDegToRad(fDegrees));
}

void TMhRotateDirection(TMhVector3* pOut, const TMhVector3* pV, const TMhVector3* pAxis, float fAngle)
{
    TMhVector3 n;
    TMhCross(&n, pV, pAxis);
    // Only all three components being exactly zero stop here; a nearly parallel pair still goes
    // on.
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
        return; // parallel (or a zero vector): no plane to turn in
    // w is v with its axis part removed, and fTilt is v's angle out of the plane normal to the
    // axis. Example: v = (1, 0, 1) about axis (0, 0, 1) gives n = (0, -1, 0), w = (1, 0, 0) and
    // fTilt = +pi/4.
    TMhVector3 w;
    TMhCross(&w, pAxis, &n);
    const float fTilt = TMhSignedAngle(&w, pV, &n);

    // A frame with x = n, y = w (v without its axis part) and z = the axis: turn
    // y about z by the angle, then tilt it back toward v about x.
    TMhMatrix43 frame(w, *pAxis, &n);
    TMhRotateZ(&frame, fAngle, false);
    TMhRotateX(&frame, fTilt, false);
    // Row 1 carries the turned and tilted w, which is the result.
    frame.GetRow(1, *pOut);
}

void TMhDegRotateDirection(TMhVector3* pOut, const TMhVector3* pV, const TMhVector3* pAxis, float fDegrees)
{
    TMhRotateDirection(pOut, pV, pAxis, TMhDegToRad(fDegrees));
}
