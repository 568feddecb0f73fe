// A synchronised 32-bit float (element type code 2), quantised by its range
// and error. Error 0 travels raw in 32 bits; otherwise the value travels as
// q = trunc((value - min) / error) in the bits that the range and error need
// (recomputed by SetRange and SetError) and is received as min + error * q,
// so a sent value is the grid point at or below it. Ranges too wide for 32
// bits of steps travel raw as well. Definition fields after the common ones:
// min, max and error as 32-bit floats.
#pragma once

#include "Sync/TScElement.h"

class TScFloat : public TScElement
{
public:
    TScFloat() { SetBitLength(32); }
    explicit TScFloat(float fValue) : _m_fVal(fValue) { SetBitLength(32); }
    // Value, previous value, range and error.
    TScFloat(const TScFloat& other);

    float GetValue() const { return _m_fVal; }
    float GetPrevValue() const { return _m_fPrevVal; }
    float GetMin() const { return _m_fMin; }
    float GetMax() const { return _m_fMax; }
    float GetError() const { return _m_fErr; }

    // min > max is a programming error (reported, asserted). With bClamp a
    // value outside the new range is assigned the nearer bound through the
    // guarded setter; without it, it is reported and brought into the range.
    void SetRange(float min, float max, bool bClamp);
    void SetError(float fErr); // fErr >= 0 (asserted)
    // Unguarded: the range rules of a local assignment; a NaN is refused.
    void __SetValue(float v) { _SetValue(v, false); }

    TScFloat& operator=(float v);
    TScFloat& operator=(const TScFloat& other) { return *this = other.GetValue(); }
    // In double precision, rounded to single precision before the assignment.
    TScFloat& operator+=(float v) { return *this = float(double(_m_fVal) + double(v)); }
    TScFloat& operator-=(float v) { return *this = float(double(_m_fVal) - double(v)); }
    TScFloat& operator*=(float v) { return *this = float(double(_m_fVal) * double(v)); }
    TScFloat& operator/=(float v) { return *this = float(double(_m_fVal) / double(v)); }
    // A new free-standing element with the default range holds the result.
    TScFloat operator+(float v) const { return Result(double(_m_fVal) + double(v)); }
    TScFloat operator-(float v) const { return Result(double(_m_fVal) - double(v)); }
    TScFloat operator*(float v) const { return Result(double(_m_fVal) * double(v)); }
    TScFloat operator/(float v) const { return Result(double(_m_fVal) / double(v)); }

    int GetType() const override { return TYPE_FLOAT; }
    bool SerializeTo(TUtMemoryStream& stream) override;
    bool SerializeFrom(TUtMemoryStream& stream, bool bSkip) override;
    bool CopyValue(const TScElement* pOther) override;
    bool SerializeDefinitionTo(TUtMemoryStream& stream) override;
    bool SerializeDefinitionFrom(TUtMemoryStream& stream) override;
    bool IsChanged() const override { return _m_fVal != _m_fPrevVal; }
    void CommitSent() override { _m_fPrevVal = _m_fVal; }

    // The bit length for a range and error (32: raw).
    static int BitLengthFor(float min, float max, float fErr);

private:
    static TScFloat Result(double v);
    void _SetValue(float v, bool bReceived)
    {
        if (TScApplyRange(_m_fVal, _m_fPrevVal, _m_fMin, _m_fMax, GetAutoClamp(), bReceived, v,
                          [&] { _ReportValue(v, bReceived); }))
            OnChanged();
    }
    void _ReportValue(float v, bool bReceived) const;

    float _m_fVal = 0;
    float _m_fPrevVal = 0;
    // Single-precision constants, not the largest finite float.
    float _m_fMin = -3.4e38f;
    float _m_fMax = 3.4e38f;
    float _m_fErr = 0;
};
