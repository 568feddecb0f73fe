/*
 * Bodies of the free vector functions declared in TMhVectorOps.h. Small size-templated helpers
 * work on raw float runs, and a macro stamps out the element-wise family for each record type
 * through its Data() pointer. Distance, normalisation, cross products and the triangle helpers are
 * built on those helpers, and TMhTriangleTangent also uses the vector operators.
 */
#include "Maths/TMhVectorOps.h"

#include "Maths/TMhQuaternion.h"
#include "Maths/TMhScalar.h"
#include "Maths/TMhVector.h"

namespace
{
// One operation of a float each: float arithmetic already rounds exactly as the
// double computation rounded to float would. Outputs may alias inputs since each
// component is read before it is written.
template <int N> void Add(float* pfOut, const float* pfA, const float* pfB)
{
    for (int i = 0; i < N; ++i)
        pfOut[i] = pfA[i] + pfB[i];
}

template <int N> void Sub(float* pfOut, const float* pfA, const float* pfB)
{
    for (int i = 0; i < N; ++i)
        pfOut[i] = pfA[i] - pfB[i];
}

template <int N> void Scale(float* pfOut, const float* pfV, float s)
{
    for (int i = 0; i < N; ++i)
        pfOut[i] = pfV[i] * s;
}

template <int N> void Divide(float* pfOut, const float* pfV, float s)
{
    for (int i = 0; i < N; ++i)
        pfOut[i] = pfV[i] / s;
}

// For N up to 4, each float-by-float product is exact in double, and only the running sum and the
// final narrowing round, so the result is rounded to float once at the end.
template <int N> float Dot(const float* pfA, const float* pfB)
{
    double d = 0.0;
    for (int i = 0; i < N; ++i)
        d += static_cast<double>(pfA[i]) * pfB[i];
    return static_cast<float>(d);
}

// With fLength 0 the length is computed here. For example (3, 4) gives 5, the vector becomes (0.6,
// 0.8) and 5 is returned. A length the caller supplies is trusted as given.
template <int N> float Normalize(float* pfV, float fLength)
{
    if (fLength == 0.0f)
        fLength = TMhSqrt(Dot<N>(pfV, pfV));
    // This covers a near-zero computed length and any supplied length at or below 1e-5, negatives
    // included. In each case the vector is left as it was.
    if (fLength <= TMH_EPSILON)
        return 0.0f;
    Divide<N>(pfV, pfV, fLength);
    return fLength;
}

// The difference goes into a local array so neither input is touched. For example (1, 2) and (4,
// 6) give (-3, -4), whose squared length is 25.
template <int N> float DistanceSquared(const float* pfA, const float* pfB)
{
    float afDiff[N];
    Sub<N>(afDiff, pfA, pfB);
    return Dot<N>(afDiff, afDiff);
}
} // namespace

// The element-wise family, the same for every size.
#define TMH_VECTOR_FAMILY(V, N)                                                                              \
    void TMhCopy(V* pOut, const V* pIn)                                                                      \
    {                                                                                                        \
        *pOut = *pIn;                                                                                        \
    }                                                                                                        \
    void TMhAdd(V* pOut, const V* pA, const V* pB)                                                           \
    {                                                                                                        \
        Add<N>(pOut->Data(), pA->Data(), pB->Data());                                                        \
    }                                                                                                        \
    void TMhSub(V* pOut, const V* pA, const V* pB)                                                           \
    {                                                                                                        \
        Sub<N>(pOut->Data(), pA->Data(), pB->Data());                                                        \
    }                                                                                                        \
    void TMhScale(V* pOut, const V* pV, float s)                                                             \
    {                                                                                                        \
        Scale<N>(pOut->Data(), pV->Data(), s);                                                               \
    }                                                                                                        \
    void TMhDivide(V* pOut, const V* pV, float s)                                                            \
    {                                                                                                        \
        Divide<N>(pOut->Data(), pV->Data(), s);                                                              \
    }                                                                                                        \
    float TMhDot(const V* pA, const V* pB)                                                                   \
    {                                                                                                        \
        return Dot<N>(pA->Data(), pB->Data());                                                               \
    }                                                                                                        \
    float TMhLengthSquared(const V* pV)                                                                      \
    {                                                                                                        \
        return Dot<N>(pV->Data(), pV->Data());                                                               \
    }                                                                                                        \
    float TMhLength(const V* pV)                                                                             \
    {                                                                                                        \
        return TMhSqrt(Dot<N>(pV->Data(), pV->Data()));                                                      \
    }

// The quaternion gets the same four-float bodies as TMhVector4.
TMH_VECTOR_FAMILY(TMhVector2, 2)
TMH_VECTOR_FAMILY(TMhVector3, 3)
TMH_VECTOR_FAMILY(TMhVector4, 4)
TMH_VECTOR_FAMILY(TMhQuaternion, 4)
#undef TMH_VECTOR_FAMILY

void TMhZero(TMhVector3* pOut)
{
    // Only the 3-component form exists as a free function. The other sizes use the member Zero.
    pOut->Zero();
}

float TMhNormalize(TMhVector2* pV, float fLength)
{
    return Normalize<2>(pV->Data(), fLength);
}

float TMhNormalize(TMhVector3* pV, float fLength)
{
    return Normalize<3>(pV->Data(), fLength);
}

float TMhNormalize(TMhVector4* pV, float fLength)
{
    return Normalize<4>(pV->Data(), fLength);
}

float TMhDistanceSquared(const TMhVector2* pA, const TMhVector2* pB)
{
    return DistanceSquared<2>(pA->Data(), pB->Data());
}

float TMhDistanceSquared(const TMhVector3* pA, const TMhVector3* pB)
{
    return DistanceSquared<3>(pA->Data(), pB->Data());
}

float TMhDistance(const TMhVector2* pA, const TMhVector2* pB)
{
    // This is the square root of the squared distance, so the difference is formed only once.
    return TMhSqrt(TMhDistanceSquared(pA, pB));
}

float TMhDistance(const TMhVector3* pA, const TMhVector3* pB)
{
    return TMhSqrt(TMhDistanceSquared(pA, pB));
}

float TMhCross(const TMhVector2* pA, const TMhVector2* pB)
{
    // Both products are exact in double before the subtraction. The result is positive when b lies
    // counter-clockwise of a: (1,0) and (0,1) give 1, and swapped they give -1.
    return static_cast<float>(static_cast<double>(pA->x) * pB->y - static_cast<double>(pA->y) * pB->x);
}

void TMhCross(TMhVector3* pOut, const TMhVector3* pA, const TMhVector3* pB)
{
    // The components are widened to double first, so each product is exact and each component is
    // rounded to float only once.
    const double ax = pA->x, ay = pA->y, az = pA->z;
    const double bx = pB->x, by = pB->y, bz = pB->z;
    // Formed in full before storing: out may be a or b.
    const TMhVector3 r(static_cast<float>(ay * bz - az * by), static_cast<float>(az * bx - ax * bz),
                       static_cast<float>(ax * by - ay * bx));
    *pOut = r;
}

void TMhCrossNormalized(TMhVector3* pOut, const TMhVector3* pA, const TMhVector3* pB)
{
    // For parallel or zero inputs the cross product is at or below 1e-5 long, which Normalize
    // leaves unchanged. The output is then that near-zero vector, not a unit one.
    TMhCross(pOut, pA, pB);
    TMhNormalize(pOut, 0.0f);
}

void TMhTriangleNormal(TMhVector3* pOut, const TMhVector3* pP1, const TMhVector3* pP2, const TMhVector3* pP3)
{
    // For example P1 (0,0,0), P2 (1,0,0) and P3 (0,1,0) give edges x and y and the normal (0,0,1).
    // Its length 1 is twice the area 0.5. A counter-clockwise order seen from +z points along +z.
    TMhVector3 e1, e2;
    TMhSub(&e1, pP2, pP1);
    TMhSub(&e2, pP3, pP1);
    TMhCross(pOut, &e1, &e2);
}

void TMhCornerNormal(TMhVector3* pOut, const TMhVector3* pA, const TMhVector3* pB, const TMhVector3* pC)
{
    // The edges from B are made unit length first, so the result's length is the sine of the angle
    // at B, whatever the edge lengths. For example A (2,0,0), B at the origin and C (0,3,0) give
    // (0,1,0) x (1,0,0) = (0,0,-1).
    TMhVector3 toC, toA;
    TMhSub(&toC, pC, pB);
    TMhSub(&toA, pA, pB);
    TMhNormalize(&toC, 0.0f);
    TMhNormalize(&toA, 0.0f);
    TMhCross(pOut, &toC, &toA);
}

void TMhTriangleTangent(TMhVector3* pOut, const TMhVector3* pP0, const TMhVector3* pP1, const TMhVector3* pP2,
                        float s0, float t0, float s1, float t1, float s2, float t2)
{
    // With e1 = p0 - p1 and e2 = p2 - p0, the normal e2 x e1 equals (p1 - p0) x (p2 - p0). So n
    // points the same way as TMhTriangleNormal(p0, p1, p2).
    TMhVector3 e1, e2, n;
    TMhSub(&e1, pP0, pP1);
    TMhSub(&e2, pP2, pP0);
    TMhCrossNormalized(&n, &e2, &e1);

    // tangent = e1 (t2 - t0) - e2 (t0 - t1); bitangent alike with s. The
    // bitangent only decides the sign, whichever way the corners wind.
    TMhVector3 tangent = e1 * (t2 - t0) - e2 * (t0 - t1);
    // When the coordinate differences vanish, the tangent is near zero and Normalize leaves it so.
    tangent.Normalize(0.0f);
    TMhVector3 bitangent = e1 * (s2 - s0) - e2 * (s0 - s1);
    bitangent.Normalize(0.0f);
    // A zero tangent or bitangent makes this dot 0, which is not below 0, so no flip happens.
    if (tangent.Cross(bitangent).Dot(n) < 0.0f)
        tangent = -tangent;
    *pOut = tangent;
}
