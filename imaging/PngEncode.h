// The one PNG writer: whole frames the programs save of their own windows
// (the client's screenshots). 8-bit RGB or RGBA samples, rows top first,
// tightly packed; libpng does the encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imaging
{
// The pixels as a PNG file's bytes. False, with the reason, for a size
// outside 1..kMaxSide a side, channels other than 3 or 4, too few pixels or
// a refusal of libpng.
bool EncodePng(const std::vector<uint8_t>& pixels, int nWidth, int nHeight, int nChannels,
               std::vector<uint8_t>& rOut, std::string& sError);
} // namespace imaging
