// A pair of signed 32-bit ints, "type" and "id": stub identities, inner ids
// and virtual channels are all such pairs.
#pragma once

#include <cstdint>

struct TUtIntTypeIntID
{
    int32_t m_iType = 0;
    int32_t m_iID = 0;

    constexpr TUtIntTypeIntID() = default;
    constexpr TUtIntTypeIntID(int32_t iType, int32_t iID) : m_iType(iType), m_iID(iID) {}

    constexpr bool IsNull() const { return m_iType == 0 && m_iID == 0; }
    constexpr bool operator==(const TUtIntTypeIntID& o) const
    {
        return m_iType == o.m_iType && m_iID == o.m_iID;
    }
    constexpr bool operator!=(const TUtIntTypeIntID& o) const { return !(*this == o); }
    // By type, then id.
    constexpr bool operator<(const TUtIntTypeIntID& o) const
    {
        return m_iType != o.m_iType ? m_iType < o.m_iType : m_iID < o.m_iID;
    }
    constexpr bool operator>(const TUtIntTypeIntID& o) const { return o < *this; }
};
