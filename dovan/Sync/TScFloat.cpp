/*
 * A float element that goes on the wire either as a raw 32-bit float or, when its error step is
 * positive and the range needs fewer bits, as a whole number of steps from its minimum. SetRange
 * and SetError recompute the bit length through BitLengthFor, and SerializeTo and SerializeFrom
 * both use that width. A local assignment must pass CanModify first; a received value goes
 * straight to _SetValue marked as received. A received definition is checked in full before its
 * bounds and step are taken.
 */
#include "Sync/TScFloat.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <cfloat>
#include <cmath>

namespace
{
constexpr const char* kFloatRangeTitle = "TScFloat::SetRange() error !";
constexpr double kMaxSteps = 4294967295.0; // 2^32 - 1

// Rounds to single precision; beyond the largest float gives an infinity.
float ToFloat(double d)
{
    // In C++, converting a double outside the float range is undefined, so such values become
    // infinities first.
    if (d > double(FLT_MAX))
        return INFINITY;
    if (d < -double(FLT_MAX))
        return -INFINITY;
    return float(d);
}
} // namespace

TScFloat::TScFloat(const TScFloat& other)
    : _m_fVal(other._m_fVal), _m_fPrevVal(other._m_fPrevVal), _m_fMin(other._m_fMin), _m_fMax(other._m_fMax),
      _m_fErr(other._m_fErr)
{
    // The base is default-constructed, not copied. The copy therefore starts with the default id,
    // level and flags and no owner; only the value fields and the bit length carry over.
    SetBitLength(other.GetBitLength());
}

int TScFloat::BitLengthFor(float min, float max, float fErr)
{
    // A zero, negative, NaN or infinite step means no quantising, so the value goes as a full
    // float.
    if (!(fErr > 0) || !std::isfinite(fErr))
        return 32;
    double dSteps;
    // For a step above 1 the span is divided first. For a step at or below 1 the span is rounded
    // to float, and for a step below 1 it is compared with step times kMaxSteps before dividing.
    // Example: range 0..100 with step 2 gives 50 steps.
    if (fErr > 1)
    {
        const float s = ToFloat((double(max) - double(min)) / double(fErr));
        if (!(s <= kMaxSteps))
            return 32;
        dSteps = s;
    }
    else
    {
        const float r = ToFloat(double(max) - double(min));
        if (fErr < 1)
        {
            if (!(double(r) <= double(fErr) * kMaxSteps))
                return 32;
            dSteps = std::fmin(double(r) / double(fErr), kMaxSteps);
        }
        else
        {
            if (!(r <= kMaxSteps))
                return 32;
            dSteps = r;
        }
    }
    // A negative span (minimum above maximum) or a NaN ends here and keeps the full float.
    if (!(dSteps >= 0))
        return 32;
    const int iBitLen = int(TUtBitsNeeded(uint32_t(std::trunc(dSteps))));
    TUT_ASSERT(iBitLen <= 32);
    return iBitLen;
}

void TScFloat::SetRange(float min, float max, bool bClamp)
{
    // Reversed bounds are reported and asserted, but they are still stored.
    if (min > max)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kFloatRangeTitle, "iMin > iMax !");
        TUT_ASSERT(0);
    }
    _m_fMin = min;
    _m_fMax = max;
    // operator= is the guarded setter. If CanModify refuses it, the value is still brought inside
    // by _SetValue.
    TScKeepInRange(
        _m_fVal, min, max, bClamp, [this](float v) { *this = v; }, [this](float v) { _SetValue(v, false); },
        [&]
        {
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kFloatRangeTitle,
                      "_m_fVal out of range! (fMin:%f, fMax:%f)", double(min), double(max));
        });
    SetBitLength(BitLengthFor(_m_fMin, _m_fMax, _m_fErr));
}

void TScFloat::SetError(float fErr)
{
    TUT_ASSERT(fErr >= 0.0f);
    _m_fErr = fErr;
    SetBitLength(BitLengthFor(_m_fMin, _m_fMax, _m_fErr));
}

TScFloat& TScFloat::operator=(float v)
{
    // A refused assignment is dropped without any report.
    if (CanModify())
        _SetValue(v, false);
    return *this;
}

TScFloat TScFloat::Result(double v)
{
    TScFloat result;
    // A fresh element with default settings. ToFloat turns a double outside the float range into
    // an infinity before _SetValue sees it.
    result._SetValue(ToFloat(v), false);
    return result;
}

void TScFloat::_ReportValue(float v, bool bReceived) const
{
    if (std::isnan(v))
        TUtReport(ReportMode(bReceived), TUT_REPORT_KIND_ERROR, "TScFloat::__SetValue() error !",
                  "_m_fVal is not a number! (elementID:%d)", GetElementID());
    else
        TUtReport(ReportMode(bReceived), TUT_REPORT_KIND_ERROR, "TScFloat::__SetValue() error !",
                  "_m_fVal out of range! (fMin:%f, fMax:%f, elementID:%d)", double(_m_fMin), double(_m_fMax),
                  GetElementID());
}

bool TScFloat::SerializeTo(TUtMemoryStream& stream)
{
    const uint32_t uBits = uint32_t(GetBitLength());
    // Full width sends the raw float. Width 0 sends nothing, and the receiver takes its minimum.
    if (uBits >= 32)
        return stream.WriteFloat(_m_fVal, 32);
    if (uBits == 0)
        return true;
    // Steps are truncated from the minimum: with minimum 0 and step 0.5, the value 3.2 goes as 6
    // and arrives as 3.0. A step of 0 gives -1, which fails below.
    const double q = _m_fErr > 0 ? std::trunc((double(_m_fVal) - double(_m_fMin)) / double(_m_fErr)) : -1.0;
    // A value at its maximum can land one step past a field that the
    // single-precision span just fills: it goes as the field's top. Anything
    // further out means a definition whose bit length does not match its range.
    const double dTop = double((uint64_t(1) << uBits) - 1);
    // With 7 bits the top is 127: a count of 128 goes as 127, and 129 fails.
    if (q >= 0 && q <= dTop + 1 && stream.WriteInt(int(uint32_t(std::fmin(q, dTop))), int(uBits)))
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TScFloat::SerializeTo",
              "fail value %f, min %f, max %f, error %f", double(_m_fVal), double(_m_fMin), double(_m_fMax),
              double(_m_fErr));
    // The caller's content block must not go out without this field.
    if (stream.GetErrorState(false) == TUtStream::ERROR_NONE)
        stream.SetLastError(TUtStream::ERROR_VALUE_RANGE, false);
    return false;
}

bool TScFloat::SerializeFrom(TUtMemoryStream& stream, bool bSkip)
{
    const uint32_t uBits = uint32_t(GetBitLength());
    // Width 0 reads nothing, so the value becomes the minimum.
    float v = _m_fMin;
    if (uBits >= 32)
    {
        if (!stream.ReadFloat(v, 32))
            return false;
    }
    else if (uBits > 0)
    {
        int iField = 0;
        if (!ReadField(stream, iField, uBits))
            return false;
        v = ToFloat(double(_m_fMin) + double(_m_fErr) * double(uint32_t(iField)));
    }
    // With bSkip the field has still been consumed, so the next field is read from the right
    // place.
    if (!bSkip)
        _SetValue(v, true);
    return true;
}

bool TScFloat::CopyValue(const TScElement* pOther)
{
    if (pOther == nullptr)
        return false;
    // An element of another kind is left alone and the answer is still true. The same kind goes
    // through operator=, so CanModify applies.
    if (pOther->GetType() == GetType())
        *this = static_cast<const TScFloat*>(pOther)->GetValue();
    return true;
}

bool TScFloat::SerializeDefinitionTo(TUtMemoryStream& stream)
{
    uint32_t uStart = 0;
    if (!_BeginDefinitionWrite(stream, uStart))
        return false;
    const bool bOk = _WriteDefinitionHead(stream) && stream.WriteFloat(_m_fMin, 32) &&
                     stream.WriteFloat(_m_fMax, 32) && stream.WriteFloat(_m_fErr, 32);
    return _EndDefinitionWrite(stream, uStart, bOk);
}

bool TScFloat::SerializeDefinitionFrom(TUtMemoryStream& stream)
{
    DefinitionHead head;
    float min = 0, max = 0, fErr = 0;
    // Every field is read before any check, so even a refused definition is consumed whole.
    const bool bOk = _ReadDefinitionHead(stream, head) && stream.ReadFloat(min, 32) &&
                     stream.ReadFloat(max, 32) && stream.ReadFloat(fErr, 32);
    if (!_EndDefinitionRead(stream, bOk))
        return false;
    const char* pcWhy = nullptr;
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(fErr) || fErr < 0)
        pcWhy = "bounds or error not finite, or a negative error";
    else if (min > max)
        pcWhy = "minimum above maximum";
    else if (head.iBitLength < 32 && !(fErr > 0))
        pcWhy = "steps of error 0";
    // Width 32 caps the bit length, so a definition with 33 bits is refused.
    if (!_CheckDefinition(head, 32, pcWhy))
        return false;
    _TakeDefinitionHead(head);
    _m_fMin = min;
    _m_fMax = max;
    _m_fErr = fErr;
    // A new range is not a change of the value; it only keeps it inside.
    _m_fVal = std::fmin(std::fmax(_m_fVal, min), max);
    _m_fPrevVal = std::fmin(std::fmax(_m_fPrevVal, min), max);
    return true;
}
