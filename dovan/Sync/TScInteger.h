// A synchronised 32-bit signed integer (element type code 1). The full range
// INT_MIN..INT_MAX travels raw in 32 bits; a narrower one as an offset from
// its minimum in as few bits as the range needs.
#pragma once

#include "Sync/TScIntegral.h"

class TScInteger : public TScIntegralT<TScInteger, int32_t>
{
public:
    TScInteger() = default;
    explicit TScInteger(int32_t iValue) : TScIntegralT(iValue) {}
    // Value and previous value; the range too with bWithRange.
    TScInteger(const TScInteger& other, bool bWithRange = false) : TScIntegralT(other, bWithRange) {}

    int GetType() const override { return TYPE_INTEGER; }

    using TScIntegralT::operator=;
    // The other's value, through the guarded setter.
    TScInteger& operator=(const TScInteger& other) { return *this = other.GetValue(); }
};

extern template class TScIntegralT<TScInteger, int32_t>;
