/*
 * Implements the shared integer element for both widths: value fields, range changes, division
 * checks and definition fields, with one explicit instantiation each for the 32-bit and 64-bit
 * element. The anonymous helpers are overloaded on the value type, so each template body picks the
 * matching stream call (32-bit int or 64-bit long long) without branching. SetRange and
 * SerializeDefinitionFrom set the range that SerializeTo and SerializeFrom measure offsets from.
 * Sender and receiver must hold the same minimum and bit length, or the offsets decode to other
 * values.
 */
#include "Sync/TScIntegral.h"

#include "Sync/TScInteger.h"
#include "Sync/TScLongLong.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

namespace
{
// Both instantiations report under these titles, the 64-bit element included.
constexpr const char* kIntegerRangeTitle = "TScInteger::SetRange() error !";
constexpr const char* kIntegerSetTitle = "TScInteger::__SetValue() error !";

// The value at the full width, in the stream's own form for the type.
bool WriteFull(TUtMemoryStream& stream, int32_t iValue)
{
    return stream.WriteInt(iValue, 32);
}
bool WriteFull(TUtMemoryStream& stream, int64_t llValue)
{
    const long long ll = llValue;
    return stream.WriteLongLong(ll, 64);
}
bool ReadFull(TUtMemoryStream& stream, int32_t& iValue)
{
    return stream.ReadInt(iValue, 32);
}
bool ReadFull(TUtMemoryStream& stream, int64_t& llValue)
{
    long long ll = 0;
    if (!stream.ReadLongLong(ll, 64))
        return false;
    llValue = ll;
    return true;
}

// An offset of fewer bits than the full width (it is below 2^31 or 2^63).
bool WriteOffset(TUtMemoryStream& stream, uint64_t ulOffset, uint32_t uBits, int32_t)
{
    // The unnamed last parameter only selects the overload. Offsets reach here only with fewer
    // than 32 bits, so the cast to int cannot overflow: range -5..10 and value 3 give offset 8 in
    // a 4-bit field.
    return stream.WriteInt(int(ulOffset), int(uBits));
}
bool WriteOffset(TUtMemoryStream& stream, uint64_t ulOffset, uint32_t uBits, int64_t)
{
    const long long ll = (long long)ulOffset;
    return stream.WriteLongLong(ll, int(uBits));
}
// Only the 64-bit path uses this; SerializeFrom reads the 32-bit offset through ReadField.
bool ReadOffset(TUtMemoryStream& stream, uint64_t& ulOffset, uint32_t uBits)
{
    long long ll = 0;
    if (!stream.ReadLongLong(ll, int(uBits)))
        return false;
    ulOffset = uint64_t(ll);
    return true;
}
} // namespace

template <class Derived, class T>
TScIntegralT<Derived, T>::TScIntegralT(const TScIntegralT& other, bool bWithRange)
    : _m_iVal(other._m_iVal), _m_iPrevVal(other._m_iPrevVal)
{
    // A copy without its range keeps the default full range, so full width is the matching bit
    // length.
    SetBitLength(int(FULL_WIDTH));
    if (bWithRange)
    {
        _m_iMin = other._m_iMin;
        _m_iMax = other._m_iMax;
        // Taken from the other element rather than recomputed, so the copy writes exactly as the
        // source does.
        SetBitLength(other.GetBitLength());
    }
}

template <class Derived, class T> void TScIntegralT<Derived, T>::SetRange(T min, T max, bool bClamp)
{
    if (min > max)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kIntegerRangeTitle, "iMin > iMax !");
        TUT_ASSERT(0);
    }
    // The bounds are stored before TScKeepInRange runs, so both setters below judge the value
    // against the new range.
    _m_iMin = min;
    _m_iMax = max;
    TScKeepInRange(
        _m_iVal, min, max, bClamp, [this](T v) { _SetGuarded(Wide(v)); },
        [this](T v) { _SetWide(Wide(v), false); },
        [&]
        {
            if constexpr (sizeof(T) == 4)
                TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kIntegerRangeTitle,
                          "_m_iVal out of range! (iMin:%d, iMax:%d)", int(min), int(max));
            else
                TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kIntegerRangeTitle,
                          "_m_iVal out of range! (iMin:%lld, iMax:%lld)", (long long)min, (long long)max);
        });
    // Recomputed after every range change so the next SerializeTo uses the new width.
    _UpdateBitLength();
}

template <class Derived, class T> void TScIntegralT<Derived, T>::_ReportValue(Wide v, bool bReceived) const
{
    // The 32-bit text includes the value that was refused; the 64-bit text carries only the range
    // and element id.
    if constexpr (sizeof(T) == 4)
        TUtReport(ReportMode(bReceived), TUT_REPORT_KIND_ERROR, kIntegerSetTitle,
                  "iVal out of range! (iVal:%lld, iMin:%d, iMax:%d, elementID:%d)", (long long)v,
                  int(_m_iMin), int(_m_iMax), GetElementID());
    else
        TUtReport(ReportMode(bReceived), TUT_REPORT_KIND_ERROR, kIntegerSetTitle,
                  "iVal out of range! (iMin:%lld, iMax:%lld, elementID:%d)", (long long)_m_iMin,
                  (long long)_m_iMax, GetElementID());
}

template <class Derived, class T> bool TScIntegralT<Derived, T>::_CheckDivisor(T v) const
{
    // 0 and the one overflowing quotient are refused: INT_MIN / -1 would be 2^31, which an int32_t
    // cannot hold.
    if (v != 0 && !(v == -1 && _m_iVal == std::numeric_limits<T>::min()))
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TScInteger::operator/() error !",
              "division refused (iVal:%lld, divisor:%lld, elementID:%d)", (long long)_m_iVal, (long long)v,
              GetElementID());
    return false;
}

template <class Derived, class T> void TScIntegralT<Derived, T>::_UpdateBitLength()
{
    using U = std::make_unsigned_t<T>;
    // Unsigned subtraction wraps instead of overflowing: the full range INT_MIN..INT_MAX gives
    // 0xFFFFFFFF, so 32 bits, the full width; -5..10 gives 15, so 4 bits.
    const U uSpan = U(U(_m_iMax) - U(_m_iMin));
    int iBitLen;
    if constexpr (sizeof(T) == 4)
        iBitLen = int(TUtBitsNeeded(uSpan));
    else
        iBitLen = int(TUtBitsNeeded64((long long)uSpan));
    // The span always fits the unsigned type of the same width, so its bit count cannot exceed
    // FULL_WIDTH.
    TUT_ASSERT(iBitLen <= int(FULL_WIDTH));
    SetBitLength(iBitLen);
}

template <class Derived, class T> bool TScIntegralT<Derived, T>::SerializeTo(TUtMemoryStream& stream)
{
    const uint32_t uBits = uint32_t(GetBitLength());
    if (uBits >= FULL_WIDTH)
        return WriteFull(stream, _m_iVal);
    // Zero bits means min == max: nothing is written and the reader takes min.
    if (uBits == 0)
        return true;
    using U = std::make_unsigned_t<T>;
    // The difference is formed in the same-width unsigned type and only then widened, so min -5
    // and value 3 give 8, not a sign-extended value.
    const uint64_t ulOffset = U(U(_m_iVal) - U(_m_iMin));
    if (_m_iVal < _m_iMin || (ulOffset >> uBits) != 0)
    {
        // Only a definition that does not match its range gets here.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TScInteger::SerializeTo() error !",
                  "iVal does not fit its field! (iVal:%lld, iMin:%lld, bits:%u, elementID:%d)",
                  (long long)_m_iVal, (long long)_m_iMin, uBits, GetElementID());
        // The stream carries the range error to its caller, and nothing of the field has been
        // written.
        stream.SetLastError(TUtStream::ERROR_VALUE_RANGE, false);
        return false;
    }
    return WriteOffset(stream, ulOffset, uBits, T());
}

template <class Derived, class T>
bool TScIntegralT<Derived, T>::SerializeFrom(TUtMemoryStream& stream, bool bSkip)
{
    const uint32_t uBits = uint32_t(GetBitLength());
    // Starting at min makes a zero-width field read as min with no stream access.
    Wide v = _m_iMin;
    if (uBits >= FULL_WIDTH)
    {
        T value = 0;
        if (!ReadFull(stream, value))
            return false;
        v = value;
    }
    else if (uBits > 0)
    {
        uint64_t ulOffset = 0;
        if constexpr (sizeof(T) == 4)
        {
            int iField = 0;
            if (!ReadField(stream, iField, uBits))
                return false;
            // The field is taken as unsigned 32 bits, so an offset is never read back as negative.
            ulOffset = uint32_t(iField);
        }
        else if (!ReadOffset(stream, ulOffset, uBits))
            return false;
        // Adding in Wide cannot overflow; the range rules in _SetWide then judge the sum.
        v += Wide(ulOffset);
    }
    // A skipped read still consumes the field's bits, keeping the following fields aligned.
    if (!bSkip)
        _SetWide(v, true);
    return true;
}

template <class Derived, class T> bool TScIntegralT<Derived, T>::CopyValue(const TScElement* pOther)
{
    if (pOther == nullptr)
        return false;
    // Only a null source fails; a source of another type is ignored and still reported as copied.
    if (pOther->GetType() == GetType())
        _SetGuarded(Wide(static_cast<const Derived*>(pOther)->GetValue()));
    return true;
}

template <class Derived, class T>
bool TScIntegralT<Derived, T>::SerializeDefinitionTo(TUtMemoryStream& stream)
{
    uint32_t uStart = 0;
    if (!_BeginDefinitionWrite(stream, uStart))
        return false;
    // Head, min, max: SerializeDefinitionFrom reads them in the same order.
    const bool bOk = _WriteDefinitionHead(stream) && WriteFull(stream, _m_iMin) && WriteFull(stream, _m_iMax);
    return _EndDefinitionWrite(stream, uStart, bOk);
}

template <class Derived, class T>
bool TScIntegralT<Derived, T>::SerializeDefinitionFrom(TUtMemoryStream& stream)
{
    DefinitionHead head;
    T min = 0, max = 0;
    const bool bOk = _ReadDefinitionHead(stream, head) && ReadFull(stream, min) && ReadFull(stream, max);
    // Everything is read and checked before any member changes, so a failed definition leaves the
    // element as it was.
    if (!_EndDefinitionRead(stream, bOk) ||
        !_CheckDefinition(head, FULL_WIDTH, min > max ? "minimum above maximum" : nullptr))
        return false;
    _TakeDefinitionHead(head);
    _m_iMin = min;
    _m_iMax = max;
    // A new range is not a change of the value; it only keeps it inside.
    _m_iVal = _m_iVal < min ? min : _m_iVal > max ? max : _m_iVal;
    // Both are clamped to the same bounds, so a value equal to its previous one stays equal and
    // IsChanged reports no change caused by the range alone.
    _m_iPrevVal = _m_iPrevVal < min ? min : _m_iPrevVal > max ? max : _m_iPrevVal;
    return true;
}

// The header declares these extern, so these are the only instantiations of the template bodies
// above.
template class TScIntegralT<TScInteger, int32_t>;
template class TScIntegralT<TScLongLong, int64_t>;
