// What the two integer elements share (TScInteger, 32 bits; TScLongLong, 64
// bits): the value with its previous value and range, the guarded and
// unguarded setters, the arithmetic and the value and definition fields.
//
// Value field, b = the bit length: at the full width the value itself
// (TScInteger: 32 bits; TScLongLong: the stream's 64-bit field), otherwise
// value - min as an unsigned b-bit field (the stream's 64-bit field with b
// bits for TScLongLong); b = 0 writes nothing and the reader takes min.
// Definition fields after the common ones: min and max at the full width.
#pragma once

#include "Sync/TScElement.h"

#include <cstdint>
#include <limits>
#include <type_traits>

template <class Derived, class T> class TScIntegralT : public TScElement
{
public:
    // Wide enough for the sum, difference and product of any two values.
    using Wide = std::conditional_t<sizeof(T) == 4, int64_t, __int128>;
    static constexpr uint32_t FULL_WIDTH = sizeof(T) * 8;

    T GetValue() const { return _m_iVal; }
    T GetPrevValue() const { return _m_iPrevVal; }
    T GetMin() const { return _m_iMin; }
    T GetMax() const { return _m_iMax; }

    // min > max is a programming error (reported, asserted). With bClamp a
    // value outside the new range is assigned the nearer bound through the
    // guarded setter; without it, it is reported and brought into the range.
    void SetRange(T min, T max, bool bClamp);
    // Unguarded: the range rules of a local assignment.
    void __SetValue(T v) { _SetWide(Wide(v), false); }

    Derived& operator=(T v)
    {
        _SetGuarded(Wide(v));
        return Self();
    }
    Derived& operator+=(T v)
    {
        _SetGuarded(Wide(_m_iVal) + Wide(v));
        return Self();
    }
    Derived& operator-=(T v)
    {
        _SetGuarded(Wide(_m_iVal) - Wide(v));
        return Self();
    }
    Derived& operator*=(T v)
    {
        _SetGuarded(Wide(_m_iVal) * Wide(v));
        return Self();
    }
    // Division by 0, and the one quotient the type cannot hold (min / -1),
    // are refused with a log line.
    Derived& operator/=(T v)
    {
        if (_CheckDivisor(v))
            _SetGuarded(Wide(_m_iVal / v));
        return Self();
    }
    // A new free-standing element with the default range holds the result.
    Derived operator+(T v) const { return Result(Wide(_m_iVal) + Wide(v)); }
    Derived operator-(T v) const { return Result(Wide(_m_iVal) - Wide(v)); }
    Derived operator*(T v) const { return Result(Wide(_m_iVal) * Wide(v)); }
    // A refused division leaves the result at the operand's value.
    Derived operator/(T v) const { return Result(_CheckDivisor(v) ? Wide(_m_iVal / v) : Wide(_m_iVal)); }

    bool SerializeTo(TUtMemoryStream& stream) override;
    bool SerializeFrom(TUtMemoryStream& stream, bool bSkip) override;
    bool CopyValue(const TScElement* pOther) override;
    bool SerializeDefinitionTo(TUtMemoryStream& stream) override;
    bool SerializeDefinitionFrom(TUtMemoryStream& stream) override;
    bool IsChanged() const override { return _m_iVal != _m_iPrevVal; }
    void CommitSent() override { _m_iPrevVal = _m_iVal; }

protected:
    explicit TScIntegralT(T value = 0) : _m_iVal(value) { SetBitLength(int(FULL_WIDTH)); }
    // Value and previous value; the range (and its bit length) too when asked.
    TScIntegralT(const TScIntegralT& other, bool bWithRange);

    T _m_iVal;
    T _m_iPrevVal = 0;
    T _m_iMin = std::numeric_limits<T>::min();
    T _m_iMax = std::numeric_limits<T>::max();

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    static Derived Result(Wide v)
    {
        Derived result;
        result._SetWide(v, false);
        return result;
    }
    void _SetGuarded(Wide v)
    {
        if (CanModify())
            _SetWide(v, false);
    }
    // The range rules, then OnChanged when the value changed.
    void _SetWide(Wide v, bool bReceived)
    {
        if (TScApplyRange(_m_iVal, _m_iPrevVal, _m_iMin, _m_iMax, GetAutoClamp(), bReceived, v,
                          [&] { _ReportValue(v, bReceived); }))
            OnChanged();
    }
    void _ReportValue(Wide v, bool bReceived) const;
    bool _CheckDivisor(T v) const;
    void _UpdateBitLength();
};
