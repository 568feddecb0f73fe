#include "Maths/TMhAngle.h"

#include "Maths/TMhScalar.h"
#include "Maths/TMhVector.h"

namespace
{
// acos of the dot product over the product of the lengths, the quotient rounded
// to float. A zero length gives not-a-number (0/0) unless the caller tests it.
template <class V>
float AngleOf(const V* pA, const V* pB, float fLengths)
{
    return TMhACos(static_cast<float>(static_cast<double>(TMhDot(pA, pB)) / fLengths));
}

template <class V>
float Lengths(const V* pA, const V* pB)
{
    return static_cast<float>(static_cast<double>(TMhLength(pA)) * TMhLength(pB));
}
} // namespace

float TMhAngle(const TMhVector2* pA, const TMhVector2* pB)
{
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
    return TMhCross(pA, pB) < 0.0f ? -fAngle : fAngle;
}

float TMhSignedAngle(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pReference)
{
    const float fAngle = TMhAngle(pA, pB);
    TMhVector3 n;
    TMhCross(&n, pA, pB);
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
    if (fLength < TMH_EPSILON)
        return 0.0f;
    return TMhACos(n.z / fLength);
}

float TMhDegTriangleSlope(const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pC)
{
    return TMhRadToDeg(TMhTriangleSlope(pA, pB, pC));
}
