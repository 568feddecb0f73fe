/*
 * Vector, colour and quaternion arithmetic, written as free-standing methods with no shared state.
 * The normalizers fall back to a fixed result when the length is near zero, so they never divide
 * by (almost) zero. Colours convert between unit floats and bytes, and normals and floats can be
 * packed into the four byte channels. Quaternions are built from an axis and angle, a direction,
 * Euler angles or a matrix, and are read back as axes, Euler angles or axis and angle. Slerp,
 * Squad and their Log/Exp helpers interpolate between quaternions.
 */
#include "basic/NxVector.h"

#include "basic/NxMatrix.h"

#include <cmath>

namespace Nx
{
// ---------------------------------------------------------------- Vector2f

Vector2f::Vector2f(const Vector2i& v) : x(float(v.x)), y(float(v.y)) {}

Vector2f Vector2f::operator/(const Vector2i& v) const
{
    return Vector2f(x / float(v.x), y / float(v.y));
}

void Vector2f::Normalize()
{
    // A length at or below NX_EPSILON yields (0, 1) instead of a division by a near-zero length.
    float fLength = Magnitude();
    if (fLength <= NX_EPSILON)
    {
        Set(0, 1);
        return;
    }
    x /= fLength;
    y /= fLength;
}

// ---------------------------------------------------------------- Vector3f

Vector3f::Vector3f(const Quaternion& q)
{
    *this = q.YAxis();
}

// Each byte channel goes through SignedUnitFromByte, and the result is normalized, so a triple
// that decodes to near-zero length becomes (0, 0, 1).
Vector3f::Vector3f(const Color4ub& c)
    : x(SignedUnitFromByte(c.r)), y(SignedUnitFromByte(c.g)), z(SignedUnitFromByte(c.b))
{
    Normalize();
}

void Vector3f::Normalize()
{
    float fLength = Magnitude();
    if (fLength <= NX_EPSILON)
    {
        Set(0, 0, 1);
        return;
    }
    *this *= 1.0f / fLength;
}

void Vector3f::Rotate(const Vector3f& axis, float fAngle)
{
    // The formula is the rotation matrix about the axis, so the axis must be unit length; angles
    // below NX_EPSILON leave the vector unchanged.
    if (FloatAbs(fAngle) < NX_EPSILON)
        return;
    float c = std::cos(fAngle), s = std::sin(fAngle), t = 1.0f - c;
    float ax = axis.x, ay = axis.y, az = axis.z;
    // The copy is needed because x and y are overwritten before the later rows read them.
    Vector3f v = *this;
    x = (c + t * ax * ax) * v.x + (t * ax * ay - s * az) * v.y + (t * ax * az + s * ay) * v.z;
    y = (t * ax * ay + s * az) * v.x + (c + t * ay * ay) * v.y + (t * ay * az - s * ax) * v.z;
    z = (t * ax * az - s * ay) * v.x + (t * ay * az + s * ax) * v.y + (c + t * az * az) * v.z;
}

Vector3f Vector3f::operator*(const Quaternion& q) const
{
    // Computes v + 2(w(u×v) + u×(u×v)) with a = u×v and b = u×a, which rotates v by a unit
    // quaternion; the identity (0, 0, 0, 1) makes a and b zero and returns v.
    Vector3f u(q.x, q.y, q.z), a, b;
    Cross(u, *this, a);
    Cross(u, a, b);
    return *this + (a * q.w + b) * 2.0f;
}

// ---------------------------------------------------------------- colours

void Color3f::LimitToLDR()
{
    r = ClampFloat(r, 0, 1);
    g = ClampFloat(g, 0, 1);
    b = ClampFloat(b, 0, 1);
}

void Color3f::Normalize()
{
    // The largest channel by value; a tie goes to the later channel.
    float m = g >= r ? g : r;
    m = b >= m ? b : m;
    // Dividing by the largest channel makes it 1, so (2, 1, 0.5) becomes (1, 0.5, 0.25); a maximum
    // below NX_EPSILON in magnitude gives white instead.
    if (FloatAbs(m) >= NX_EPSILON)
    {
        float k = 1.0f / m;
        r *= k;
        g *= k;
        b *= k;
    }
    else
        r = g = b = 1.0f;
}

void Color4f::SetRGBA(uint32_t uPacked)
{
    // The low byte goes to r, the next to g and the third to b; the top byte is not read, and a
    // keeps its value.
    r = ByteToUnit(uint8_t(uPacked));
    g = ByteToUnit(uint8_t(uPacked >> 8));
    b = ByteToUnit(uint8_t(uPacked >> 16));
}

Color4ub::Color4ub(const Color4f& c)
    : r(UnitToByte(c.r)), g(UnitToByte(c.g)), b(UnitToByte(c.b)), a(UnitToByte(c.a))
{
}

Color4ub::Color4ub(const Color3f& c, float fAlpha)
    : r(UnitToByte(c.r)), g(UnitToByte(c.g)), b(UnitToByte(c.b)), a(UnitToByte(fAlpha))
{
}

// Alpha is scaled by the factor before conversion, while r, g and b convert as they are.
Color4ub::Color4ub(const Color4f& c, float fAlphaFactor)
    : r(UnitToByte(c.r)), g(UnitToByte(c.g)), b(UnitToByte(c.b)), a(UnitToByte(c.a * fAlphaFactor))
{
}

namespace
{
uint8_t PackNormalComponent(float c)
{
    // Maps -1..1 onto 0..255: c = 0 gives 127.5 + 0.5 = 128, and c = 1 gives 255.5, which the
    // clamp holds at 255 however it rounds.
    int32_t i = RoundToInt((c + 1.0f) * 127.5f + 0.5f);
    return i < 0 ? uint8_t(0) : i > 255 ? uint8_t(255) : uint8_t(i);
}

// A product truncated toward zero, kept to its low 8 bits.
uint8_t LowByte(double dProduct)
{
    // NaN fails both comparisons, so it also returns 0.
    if (!(dProduct > -2147483648.0 && dProduct < 2147483648.0))
        return 0; // far out of range (or NaN): nothing sensible to keep
    // Truncation to int32 and then to uint32 wraps negatives, so 300.0 keeps 44 and -1.5 becomes
    // -1, which keeps 255.
    return uint8_t(uint32_t(int32_t(dProduct)));
}
} // namespace

Color4ub::Color4ub(const Vector3f& n)
    : r(PackNormalComponent(n.x)), g(PackNormalComponent(n.y)), b(PackNormalComponent(n.z)), a(255)
{
}

Color4ub Color4ub::operator*(float k) const
{
    // Channels wrap through LowByte rather than saturate (200 * 1.5 gives 44), and alpha is always
    // 255.
    return Color4ub(LowByte(double(r) * k), LowByte(double(g) * k), LowByte(double(b) * k), 255);
}

Color4ub Color4ub::operator*(const Color4ub& c) const
{
    // Each int product is cut to its low byte, so 16 * 16 = 256 gives 0.
    return Color4ub(uint8_t(r * c.r), uint8_t(g * c.g), uint8_t(b * c.b), uint8_t(a * c.a));
}

void Color4ub::SetToAverage(const Color4ub& c1, const Color4ub& c2)
{
    // The sum is formed in int, so it cannot overflow; the shift truncates, so 255 and 0 average
    // to 127.
    r = uint8_t((c1.r + c2.r) >> 1);
    g = uint8_t((c1.g + c2.g) >> 1);
    b = uint8_t((c1.b + c2.b) >> 1);
    a = uint8_t((c1.a + c2.a) >> 1);
}

namespace
{
template <typename C> void SetFromHex(Color4ub& c, const C* pcText, uint32_t uLength)
{
    if (!pcText)
        return;
    uint8_t* apChannels[4] = {&c.r, &c.g, &c.b, &c.a};
    // Channels take two hex digits each in r, g, b, a order, and only as many as whole digit pairs
    // fit in uLength; a length of 6 or 7 sets r, g and b and leaves a as it was.
    for (uint32_t i = 0; i < 4 && uLength >= 2 * (i + 1); ++i)
        *apChannels[i] = uint8_t(16 * HexDigitValue(pcText[2 * i]) + HexDigitValue(pcText[2 * i + 1]));
}
} // namespace

void Color4ub::SetByHexString(const char* pcText, uint32_t uLength)
{
    SetFromHex(*this, pcText, uLength);
}

void Color4ub::SetByHexString(const char16_t* pcText, uint32_t uLength)
{
    SetFromHex(*this, pcText, uLength);
}

namespace
{
// Powers of 256 and their inverses in single precision.
const float POW1 = 256.0f, POW2 = 65536.0f, POW3 = 16777216.0f;
const float INV1 = 1.0f / 256.0f, INV2 = 1.0f / 65536.0f, INV3 = 1.0f / 16777216.0f,
            INV4 = 1.0f / 4294967296.0f;

// x minus the floor of x rounded to a multiple of 1/65536.
float Fraction(float x)
{
    // Rounding first snaps values just under an integer upward: x = 3 - 2^-20 rounds to 3, so the
    // result is -2^-20 rather than nearly 1.
    float fRounded = std::nearbyint(x * 65536.0f) / 65536.0f;
    return x - std::floor(fRounded);
}
} // namespace

void Color4ub::PackFloat(float f)
{
    // Splits f into base-256 digits: a holds the top one (f*256), then b, g and r; UnpackFloat
    // sums them back.
    float x3 = Fraction(f * POW3), x2 = Fraction(f * POW2), x1 = Fraction(f * POW1);
    // The order matters, because each line subtracts the next finer fraction before that fraction
    // is itself reduced.
    f -= x1 * INV1;
    x1 -= x2 * INV1;
    x2 -= x3 * INV1;
    int32_t iA = RoundToInt(f * POW1);
    // The unsigned cast also catches negatives, so any f outside about 0..1 (for example 1.0,
    // which gives 256) packs as all 255; f = 0.5 packs as a = 128 with the rest 0.
    if (uint32_t(iA) > 255)
    {
        r = g = b = a = 255;
        return;
    }
    r = RoundToByteSaturated(x3 * POW1);
    g = RoundToByteSaturated(x2 * POW1);
    b = RoundToByteSaturated(x1 * POW1);
    a = uint8_t(iA);
}

float Color4ub::UnpackFloat() const
{
    return float(a) * INV1 + float(b) * INV2 + float(g) * INV3 + float(r) * INV4;
}

// ---------------------------------------------------------------- Quaternion

void Quaternion::SetFromAxisAngle(const Vector3f& axis, float fAngle)
{
    // Half angles give a unit quaternion only when the axis is unit length; the axis is not
    // normalized here.
    float s = std::sin(fAngle * 0.5f);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(fAngle * 0.5f);
}

void Quaternion::SetFromDirection(const Vector3f& direction)
{
    Quaternion q;
    Vector3f v = direction;
    // A zero direction normalizes to (0, 0, 1); a vertical one leaves p at the (0, 1) fallback, so
    // a = 0 and b = acos(0)/2 = π/4.
    v.Normalize();
    Vector2f p(v.x, v.y);
    p.Normalize();
    // a is half the heading between the horizontal projection and +Y, and b is half the elevation;
    // direction (1, 0, 0) gives a = π/4 and b = 0, so the result's Y axis is (1, 0, 0).
    float a = SafeAcos(p.y) / 2, b = 0;
    float k = v.x * p.x + v.y * p.y;
    if (k < 1)
        b = SafeAcos(k) / 2;
    if (b > NX_EPSILON)
    {
        // Elevation about the horizontal axis (p.y, -p.x, 0), after the turn about Z.
        if (v.z < 0)
            b = -b;
        float sb = std::sin(b);
        q = Quaternion(p.y * sb, -p.x * sb, 0, std::cos(b));
        if (a > NX_EPSILON)
        {
            if (v.x < 0)
                a = -a;
            q *= Quaternion(0, 0, -std::sin(a), std::cos(a));
        }
    }
    else if (a > NX_EPSILON)
    {
        if (v.x < 0)
            a = -a;
        q.z = -std::sin(a);
        q.w = std::cos(a);
    }
    q.Normalize();
    *this = q;
}

void Quaternion::SetFromEuler(const Vector3f& e)
{
    // Zero angles give sa = sc = sb = 0 and ca = cb = cc = 1, that is (0, 0, 0, 1).
    float sa = std::sin(e.x * 0.5f), ca = std::cos(e.x * 0.5f);
    float sb = std::sin(e.y * 0.5f), cb = std::cos(e.y * 0.5f);
    float sc = std::sin(e.z * 0.5f), cc = std::cos(e.z * 0.5f);
    x = sa * cb * cc + ca * sb * sc;
    y = sa * cb * sc + ca * sb * cc;
    z = ca * cb * sc - sa * sb * cc;
    w = ca * cb * cc - sa * sb * sc;
}

Vector3f Quaternion::ToEuler() const
{
    float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    // Comparing t against 0.499 of the squared norm n detects the poles without a unit quaternion;
    // there x is fixed at 0 and z at ±π/2.
    float n = xx + yy + zz + ww;
    float t = x * y + z * w;
    if (t > 0.499f * n)
        return Vector3f(0, 2 * Atan2(x, w), NX_PI / 2);
    if (t < -0.499f * n)
        return Vector3f(0, -2 * Atan2(x, w), -NX_PI / 2);
    return Vector3f(Atan2(2 * x * w - 2 * y * z, ww - xx + yy - zz),
                    Atan2(2 * y * w - 2 * x * z, ww + xx - yy - zz), SafeAsin(2 * t / n));
}

void Quaternion::ToAxisAngle(Vector3f& axis, float& fAngle) const
{
    // This assumes a unit quaternion, so that sqrt(1 - w²) = sin(angle/2) is the length of (x, y,
    // z) and the axis comes out unit length.
    fAngle = 2 * SafeAcos(w);
    float fRest = 1 - w * w;
    if (fRest <= 0)
    {
        axis.Set(0, 0, 1); // no rotation: any axis will do
        return;
    }
    axis = Vector3f(x, y, z) * InverseSqrt(fRest);
}

void Quaternion::SetFromMatrix(const Matrix44& matrix)
{
    const float* m = matrix.m;
    // With trace + 1 too small, the branches below build from the largest diagonal element, so the
    // square root never approaches zero; the identity matrix gives T = 4, s = 0.25 and w = 1.
    float T = m[0] + m[5] + m[10] + 1;
    if (T > NX_EPSILON)
    {
        float s = 0.5f / std::sqrt(T);
        w = 0.25f / s;
        x = (m[6] - m[9]) * s;
        y = (m[8] - m[2]) * s;
        z = (m[1] - m[4]) * s;
    }
    else if (m[0] > m[5] && m[0] > m[10])
    {
        float k = 1 / std::sqrt(1 + m[0] - m[5] - m[10]), h = 0.5f * k;
        x = 0.5f / k;
        y = (m[4] + m[1]) * h;
        z = (m[8] + m[2]) * h;
        w = (m[6] - m[9]) * h;
    }
    else if (m[5] > m[10])
    {
        float k = 1 / std::sqrt(1 + m[5] - m[0] - m[10]), h = 0.5f * k;
        y = 0.5f / k;
        x = (m[4] + m[1]) * h;
        z = (m[9] + m[6]) * h;
        w = (m[8] - m[2]) * h;
    }
    else
    {
        float k = 1 / std::sqrt(1 + m[10] - m[0] - m[5]), h = 0.5f * k;
        z = 0.5f / k;
        x = (m[8] + m[2]) * h;
        y = (m[9] + m[6]) * h;
        w = (m[1] - m[4]) * h;
    }
    Normalize();
}

Quaternion Quaternion::operator*(const Quaternion& q) const
{
    // Hamilton product of this and q, with w stored last.
    return Quaternion(w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                      w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z);
}

void Quaternion::Normalize()
{
    float fLength = std::sqrt(x * x + y * y + z * z + w * w);
    if (fLength <= NX_EPSILON)
    {
        *this = Quaternion();
        return;
    }
    float k = 1 / fLength;
    x *= k;
    y *= k;
    z *= k;
    w *= k;
}

Vector3f Quaternion::GetXAxis() const
{
    // The rotated axes of a unit quaternion; the identity gives (1, 0, 0), and likewise for YAxis
    // and ZAxis.
    return Vector3f(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w));
}

Vector3f Quaternion::YAxis() const
{
    return Vector3f(2 * (x * y - w * z), 1 - 2 * (z * z + x * x), 2 * (x * w + z * y));
}

Vector3f Quaternion::ZAxis() const
{
    return Vector3f(2 * (z * x + w * y), 2 * (z * y - x * w), 1 - 2 * (y * y + x * x));
}

void Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t, Quaternion& out)
{
    float d = a.Dot(b), fSign = 1;
    // Negating the dot product and b's weight takes the shorter arc.
    if (d < 0)
    {
        d = -d;
        fSign = -1;
    }
    // Nearly parallel inputs use linear interpolation, which avoids dividing by sin(θ) near 0;
    // that result is not normalized.
    if (d <= 0.99999899f)
    {
        float fTheta = SafeAcos(d), k = 1 / std::sin(fTheta);
        float wa = std::sin((1 - t) * fTheta) * k, wb = std::sin(t * fTheta) * k * fSign;
        out = Quaternion(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
        return;
    }
    out = Quaternion(a.x + (fSign * b.x - a.x) * t, a.y + (fSign * b.y - a.y) * t,
                     a.z + (fSign * b.z - a.z) * t, a.w + (fSign * b.w - a.w) * t);
}

Quaternion Quaternion::SlerpNoFlip(const Quaternion& a, const Quaternion& b, float t)
{
    float d = a.Dot(b);
    // There is no sign flip, so a negative dot product interpolates the long way; |d| near 1 falls
    // back to linear interpolation.
    if (FloatAbs(d) <= 0.999999f)
    {
        float fTheta = SafeAcos(d), fSin = std::sin(fTheta);
        return a.Scaled(std::sin((1 - t) * fTheta) / fSin).Plus(b.Scaled(std::sin(t * fTheta) / fSin));
    }
    return a.Plus(b.Minus(a).Scaled(t));
}

Quaternion Quaternion::Squad(const Quaternion& q1, const Quaternion& q2, const Quaternion& c1,
                             const Quaternion& c2, float u)
{
    // The inner weight 2u(1 - u) is 0 at u = 0 and u = 1, so the curve passes through q1 and q2.
    return SlerpNoFlip(SlerpNoFlip(q1, q2, u), SlerpNoFlip(c1, c2, u), 2 * u * (1 - u));
}

Quaternion Quaternion::SquadControlPoint(const Quaternion& prev, const Quaternion& cur,
                                         const Quaternion& next)
{
    // The conjugate serves as the inverse, so cur must be unit length.
    Quaternion inverse = cur.Conjugate();
    Quaternion sum = Log(inverse * next).Plus(Log(inverse * prev));
    return cur * Exp(sum.Scaled(-0.25f));
}

Quaternion Quaternion::Log(const Quaternion& q)
{
    float fTheta = SafeAcos(q.w), fSin = std::sin(fTheta);
    // A unit quaternion maps to (θ·axis, 0); sin θ below NX_EPSILON yields zero.
    if (FloatAbs(fSin) >= NX_EPSILON)
    {
        float k = fTheta / fSin;
        return Quaternion(q.x * k, q.y * k, q.z * k, 0);
    }
    return Quaternion(0, 0, 0, 0);
}

Quaternion Quaternion::Exp(const Quaternion& v)
{
    float fTheta = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Near zero rotation gives (0, 0, 0, cos θ), avoiding sin θ / θ.
    if (fTheta < NX_EPSILON)
        return Quaternion(0, 0, 0, std::cos(fTheta));
    float k = std::sin(fTheta) / fTheta;
    return Quaternion(v.x * k, v.y * k, v.z * k, std::cos(fTheta));
}
} // namespace Nx
