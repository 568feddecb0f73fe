// Scalar helpers of the engine's maths: one tolerance (1e-6) for every
// near-zero and near-equal test, rounding by the 1.5 x 2^23 addition, and
// inverse trigonometry that clamps its argument.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if FLT_EVAL_METHOD != 0
#error "the engine's rounding needs float arithmetic in single precision"
#endif

namespace Nx
{
const float NX_PI = 3.14159265358979323846f;
// Near zero and near equal: below this.
const float NX_EPSILON = 9.99999997e-7f;
// pi / 180 as the engine writes it.
const float NX_DEG_TO_RAD = 0.0174532924f;
// The float nearest to 1/255.
const float NX_BYTE_TO_UNIT = 0.003921568859368563f;

inline float FloatAbs(float x)
{
    return std::fabs(x);
}
inline float Sqrt(float x)
{
    return std::sqrt(x);
}
inline bool FloatIsZero(float x)
{
    return std::fabs(x) < NX_EPSILON;
}
inline bool FloatIsNonZero(float x)
{
    return std::fabs(x) > NX_EPSILON;
}
inline bool FloatsNearlyEqual(float a, float b)
{
    return std::fabs(a - b) < NX_EPSILON;
}
inline bool FloatsDiffer(float a, float b)
{
    return std::fabs(a - b) > NX_EPSILON;
}
// min when min > x; x when x <= max; else max (a NaN comes back unchanged).
inline float ClampFloat(float x, float fMin, float fMax)
{
    if (fMin > x)
        return fMin;
    if (!(x > fMax))
        return x;
    return fMax;
}
inline float MaxFloat(float a, float b)
{
    return b < a ? a : b;
}

// Nearest integer, ties to even: the float is added to 1.5 x 2^23 in single
// precision and the bit patterns subtracted. Exact for |x| < 2^22.
inline int32_t RoundToInt(float x)
{
    const float fMagic = 12582912.0f;
    float fSum = x + fMagic;
    int32_t iSum, iMagic;
    std::memcpy(&iSum, &fSum, 4);
    std::memcpy(&iMagic, &fMagic, 4);
    return int32_t(uint32_t(iSum) - uint32_t(iMagic));
}
// RoundToInt, then 255 when the result read as unsigned is 255 or more
// (negative results too).
inline uint8_t RoundToByteSaturated(float x)
{
    uint32_t u = uint32_t(RoundToInt(x));
    return u >= 255 ? uint8_t(255) : uint8_t(u);
}
// clamp(RoundToInt(c x 255), 0, 255): every float-to-byte conversion.
inline uint8_t UnitToByte(float c)
{
    int32_t i = RoundToInt(c * 255.0f);
    return i < 0 ? uint8_t(0) : i > 255 ? uint8_t(255) : uint8_t(i);
}
// b x (1/255), clamped to [0, 1].
inline float ByteToUnit(uint8_t b)
{
    return ClampFloat(float(b) * NX_BYTE_TO_UNIT, 0.0f, 1.0f);
}

inline float SafeAsin(float x)
{
    if (x < -1.0f)
        return -NX_PI / 2;
    if (x > 1.0f)
        return NX_PI / 2;
    return std::asin(x);
}
inline float SafeAcos(float x)
{
    if (x < -1.0f)
        return NX_PI;
    if (x > 1.0f)
        return 0.0f;
    return std::acos(x);
}
inline float Atan2(float y, float x)
{
    return std::atan2(y, x);
}
inline float InverseSqrt(float x)
{
    return 1.0f / std::sqrt(x);
}

// '0'-'9' give 0-9, 'a'-'e' and 'A'-'E' give 10-14, every other character 15.
inline uint32_t HexDigitValue(uint32_t uCh)
{
    if (uCh >= '0' && uCh <= '9')
        return uCh - '0';
    if (uCh >= 'a' && uCh <= 'e')
        return uCh - 'a' + 10;
    if (uCh >= 'A' && uCh <= 'E')
        return uCh - 'A' + 10;
    return 15;
}
inline uint32_t HexDigitValue(char ch)
{
    return HexDigitValue(uint32_t(uint8_t(ch)));
}
inline uint32_t HexDigitValue(char16_t ch)
{
    return HexDigitValue(uint32_t(ch));
}

// One component of a normal stored in a colour byte: b x (2/255) - 1, clamped.
inline float SignedUnitFromByte(uint8_t b)
{
    return ClampFloat(float(b) * 0.00784313772f - 1.0f, -1.0f, 1.0f);
}
} // namespace Nx
