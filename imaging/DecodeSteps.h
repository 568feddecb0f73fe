// Steps the decoders share: the size check every decoder runs on a header
// before it takes pixel memory, and a still image decoded into a frame.
#pragma once

#include "imaging/Image.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace imaging
{
// Width and height within the side limit, every frame so far within the pixel
// budget, and not more pixels than nSize bytes could encode at nPixelsPerByte.
// False with the reason (without the format's prefix) in rsError.
bool CheckSize(uint64_t nWidth, uint64_t nHeight, uint64_t nFrames, size_t nSize, uint64_t nPixelsPerByte,
               std::string& rsError);

// A still image through its decoder's Into form, its rows into the one frame.
bool DecodeToFrame(const std::function<bool(const uint8_t*, size_t, const RowTarget&, Image&, Notes&)>& into,
                   const uint8_t* pData, size_t nSize, Image& rImage, Notes& rNotes);
} // namespace imaging
