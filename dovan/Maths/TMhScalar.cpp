/*
 * Thin float wrappers over the C maths runtime: each widens its argument to double, calls the std
 * function and rounds to float on return. The degree forms chain two of these through TMhDegToRad
 * or TMhRadToDeg, so the value is rounded to float once more in between. The F forms forward to
 * the plain ones, except TMhACosF, which calls std::acos directly and so skips TMhACos's clamp.
 */
#include "Maths/TMhScalar.h"

#include <cmath>

float TMhSqrt(float x)
{
    return static_cast<float>(std::sqrt(static_cast<double>(x)));
}

float TMhDegToRad(float x)
{
    return static_cast<float>(static_cast<double>(x) * TMH_DEG_TO_RAD);
}

float TMhRadToDeg(float x)
{
    return static_cast<float>(static_cast<double>(x) * TMH_RAD_TO_DEG);
}

float TMhSin(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}

float TMhCos(float x)
{
    return static_cast<float>(std::cos(static_cast<double>(x)));
}

float TMhTan(float x)
{
    return static_cast<float>(std::tan(static_cast<double>(x)));
}

float TMhASin(float x)
{
    return static_cast<float>(std::asin(static_cast<double>(x)));
}

float TMhACos(float x)
{
    // The clamp turns a value rounded just past the domain, such as a dot product of 1.0000001,
    // into 0 instead of not-a-number; TMhSlerp calls this.
    if (x > 1.0f)
        x = 1.0f;
    else if (x < -1.0f)
        x = -1.0f;
    return static_cast<float>(std::acos(static_cast<double>(x)));
}

float TMhATan(float x)
{
    return static_cast<float>(std::atan(static_cast<double>(x)));
}

float TMhATan2(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float TMhDegSin(float x)
{
    return TMhSin(TMhDegToRad(x));
}

float TMhDegCos(float x)
{
    return TMhCos(TMhDegToRad(x));
}

float TMhDegTan(float x)
{
    return TMhTan(TMhDegToRad(x));
}

float TMhDegASin(float x)
{
    return TMhRadToDeg(TMhASin(x));
}

float TMhDegACos(float x)
{
    return TMhRadToDeg(TMhACos(x));
}

float TMhDegATan(float x)
{
    return TMhRadToDeg(TMhATan(x));
}

float TMhDegATan2(float y, float x)
{
    return TMhRadToDeg(TMhATan2(y, x));
}

float TMhSqrtF(float x)
{
    return TMhSqrt(x);
}

float TMhCosF(float x)
{
    return TMhCos(x);
}

float TMhTanF(float x)
{
    return TMhTan(x);
}

float TMhASinF(float x)
{
    return TMhASin(x);
}

float TMhACosF(float x)
{
    return static_cast<float>(std::acos(static_cast<double>(x)));
}

float TMhATanF(float x)
{
    return TMhATan(x);
}

float TMhAbsF(float x)
{
    return x < 0.0f ? -x : x;
}

bool TMhIsBetween(float fBound1, float fBound2, float fValue)
{
    // A not-a-number value fails every comparison and gives false; equal bounds accept only that
    // one value.
    return (fBound1 <= fValue && fValue <= fBound2) || (fBound2 <= fValue && fValue <= fBound1);
}
