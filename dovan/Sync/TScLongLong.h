// A synchronised 64-bit signed integer (element type code 4). The full range
// travels raw in the stream's 64-bit field; a narrower one as an offset from
// its minimum in the stream's 64-bit field with as few bits as it needs.
#pragma once

#include "Sync/TScIntegral.h"

class TScLongLong : public TScIntegralT<TScLongLong, int64_t>
{
public:
    TScLongLong() = default;
    // The value the pointer shows (0 for null).
    explicit TScLongLong(const int64_t* pValue) : TScIntegralT(pValue != nullptr ? *pValue : 0) {}
    // Value and previous value; the range too with bWithRange.
    TScLongLong(const TScLongLong& other, bool bWithRange = false) : TScIntegralT(other, bWithRange) {}

    int GetType() const override { return TYPE_LONGLONG; }

    using TScIntegralT::operator=;
    // The other's value, through the guarded setter.
    TScLongLong& operator=(const TScLongLong& other) { return *this = other.GetValue(); }
};

extern template class TScIntegralT<TScLongLong, int64_t>;
