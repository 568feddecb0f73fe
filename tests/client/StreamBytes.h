// The bytes a memory stream holds, for golden-byte comparisons.
#pragma once

#include "Utility/TUtMemoryStream.h"

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> Bytes(const TUtMemoryStream& s)
{
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetByteSize());
}
