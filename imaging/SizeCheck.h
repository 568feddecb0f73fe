// The size check every decoder runs on a header before it takes pixel memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace imaging
{
// Width and height within the side limit, every frame so far within the pixel
// budget, and not more pixels than nSize bytes could encode at nPixelsPerByte.
// False with the reason (without the format's prefix) in rsError.
bool CheckSize(uint64_t nWidth, uint64_t nHeight, uint64_t nFrames, size_t nSize, uint64_t nPixelsPerByte,
               std::string& rsError);
} // namespace imaging
