// Bit-level checks of the message fuzz targets: a message read from fuzz
// input and written again must give back the bits it consumed.
#pragma once

#include "Utility/TUtMemoryStream.h"

#include <cstdint>

namespace dvtest
{
inline bool Bit(const uint8_t* p, uint32_t i)
{
    return ((p[i / 8] >> (i % 8)) & 1) != 0;
}

// The bits the message consumed, from uFrom to the input's position, against
// the bits written from 0 (both start on a byte). A bit may differ only where
// the writer put zeros up to the next byte: the padding before an aligned field.
inline void CheckSameBits(const TUtMemoryStream& in, uint32_t uFrom, const TUtMemoryStream& out)
{
    const uint32_t uRead = uint32_t(in.GetPos()) - uFrom;
    if (out.GetPos() < 0 || uint32_t(out.GetPos()) != uRead)
        __builtin_trap();
    const uint8_t* pIn = in.GetBuffer();
    const uint8_t* pOut = out.GetBuffer();
    for (uint32_t i = 0; i < uRead; ++i)
    {
        if (Bit(pIn, uFrom + i) == Bit(pOut, i))
            continue;
        uint32_t j = i;
        while (j % 8 != 0 && !Bit(pOut, j))
            ++j;
        if (i % 8 == 0 || j % 8 != 0)
            __builtin_trap();
    }
}
} // namespace dvtest
