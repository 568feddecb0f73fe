// The three decoders. PNG and JPEG go to the shared decoder (imaging/), which
// checks sizes and refuses damaged data; it writes the rows straight into
// the image, bottom first, in the texture format of their channels. Radiance
// files are the engine's own: sizes from the header are checked against
// MAX_IMAGE_SIDE and multiplied in 64 bits before anything is allocated.
#include "image/NxImage.h"

#include "basic/NxLog.h"
#include "render/NxTextureFormat.h"
#include "imaging/Image.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Nx
{
static_assert(uint32_t(imaging::kMaxSide) == MAX_IMAGE_SIDE, "textures and the decoder share the side limit");

namespace
{
bool SidesOk(uint32_t uWidth, uint32_t uHeight)
{
    return uWidth > 0 && uHeight > 0 && uWidth <= MAX_IMAGE_SIDE && uHeight <= MAX_IMAGE_SIDE;
}

// Grey images load as alpha and grey with alpha as luminance, as they always have.
uint32_t FormatOfChannels(int nChannels)
{
    switch (nChannels)
    {
    case 1:
        return TF_ALPHA;
    case 2:
        return TF_LUMINANCE;
    case 3:
        return TF_RGB;
    case 4:
        return TF_RGBA;
    default:
        return 0;
    }
}

// Where the shared decoder puts a picture's rows: the image's own block, in
// the texture format of the channels, bottom row first.
imaging::RowTarget BottomUpInto(ImageData& image)
{
    imaging::RowTarget target;
    target.bBottomUp = true;
    target.place = [&image](const imaging::Image& header) -> uint8_t*
    {
        uint32_t uFormat = FormatOfChannels(header.nChannels);
        return uFormat ? image.Allocate(uint32_t(header.nWidth), uint32_t(header.nHeight), 1, uFormat)
                       : nullptr;
    };
    return target;
}

// libpng's warnings logged as they always were; a refusal leaves nothing.
bool Kept(bool bDecoded, const imaging::Notes& notes, ImageData& image)
{
    for (const std::string& s : notes.warnings)
        LogPrintf("[WARNING] %s", s.c_str());
    if (!bDecoded)
        image.Reset();
    return bDecoded;
}

// ---- HDR ----

void ConvertRGBE(const uint8_t* pRGBE, float* pOut)
{
    if (pRGBE[3] == 0)
    {
        pOut[0] = pOut[1] = pOut[2] = 0;
        return;
    }
    float f = float(std::ldexp(1.0, int(pRGBE[3]) - 136));
    pOut[0] = pRGBE[0] * f;
    pOut[1] = pRGBE[1] * f;
    pOut[2] = pRGBE[2] * f;
}

// One plane of a run-length scanline; false for a malformed or cut run.
bool ReadPlane(const uint8_t*& p, uint32_t& uLeft, uint8_t* pPlane, uint32_t uWidth)
{
    uint32_t x = 0;
    while (x < uWidth)
    {
        if (uLeft < 1)
            return false;
        uint32_t c = *p++;
        --uLeft;
        if (c > 128)
        {
            c -= 128;
            if (c > uWidth - x || uLeft < 1)
                return false;
            std::memset(pPlane + x, *p++, c);
            --uLeft;
        }
        else
        {
            if (c == 0 || c > uWidth - x || uLeft < c)
                return false;
            std::memcpy(pPlane + x, p, c);
            p += c;
            uLeft -= c;
        }
        x += c;
    }
    return true;
}
} // namespace

bool DecodeJPG(const uint8_t* pData, uint32_t uSize, const String&, ImageData& image)
{
    imaging::Image header;
    imaging::Notes notes;
    return Kept(
        imaging::DecodeJpegInto(pData, uSize, BottomUpInto(image), header, notes, imaging::JpegStart::App0),
        notes, image);
}

bool DecodePNG(const uint8_t* pData, uint32_t uSize, const String&, ImageData& image)
{
    imaging::Image header;
    imaging::Notes notes;
    return Kept(imaging::DecodePngInto(pData, uSize, BottomUpInto(image), header, notes), notes, image);
}

namespace
{
// The size line "-Y <height> +X <width>" and the data after its line; false
// without one, or for a size outside the limits.
bool HdrHeader(const uint8_t* pData, uint32_t uSize, uint32_t& uWidth, uint32_t& uHeight, const uint8_t*& p)
{
    uint32_t uLine = 0;
    bool bFound = false;
    for (uint32_t i = 4; i + 17 <= uSize; ++i)
    {
        if (pData[i] != '-' || pData[i + 1] != 'Y')
            continue;
        // sscanf needs a terminated text: a bounded copy of the line.
        char ac[64];
        uint32_t n = uSize - i < sizeof ac - 1 ? uSize - i : uint32_t(sizeof ac - 1);
        std::memcpy(ac, pData + i, n);
        ac[n] = 0;
        if (std::sscanf(ac, "-Y %u +X %u", &uHeight, &uWidth) == 2)
        {
            uLine = i;
            bFound = true;
            break;
        }
    }
    if (!bFound || !SidesOk(uWidth, uHeight))
        return false;
    const uint8_t* pEnd = static_cast<const uint8_t*>(std::memchr(pData + uLine, '\n', uSize - uLine));
    if (!pEnd)
        return false;
    p = pEnd + 1;
    return true;
}

// Run-length scanlines, stored bottom row first; false for a damaged one.
bool HdrRunLength(const uint8_t* p, uint32_t uLeft, uint32_t uWidth, uint32_t uHeight, float* pPixels)
{
    ByteBuffer line;
    uint8_t* pLine = line.Grow(uWidth * 4);
    for (uint32_t y = 0; y < uHeight && uLeft >= 5; ++y)
    {
        if (p[0] != 2 || p[1] != 2 || p[2] != (uWidth >> 8) || p[3] != (uWidth & 0xFF))
            return false;
        p += 4;
        uLeft -= 4;
        for (uint32_t c = 0; c < 4; ++c)
            if (!ReadPlane(p, uLeft, pLine + c * uWidth, uWidth))
                return false;
        float* pRow = pPixels + size_t(uHeight - 1 - y) * uWidth * 3;
        for (uint32_t x = 0; x < uWidth; ++x)
        {
            const uint8_t aRGBE[4] = {pLine[x], pLine[uWidth + x], pLine[2 * uWidth + x],
                                      pLine[3 * uWidth + x]};
            ConvertRGBE(aRGBE, pRow + 3 * x);
        }
    }
    return true;
}
} // namespace

bool DecodeHDR(const uint8_t* pData, uint32_t uSize, const String&, ImageData& image)
{
    if (!pData || uSize < 4 || std::memcmp(pData, "#?RA", 4) != 0)
        return false;
    image.Reset();
    uint32_t uWidth = 0, uHeight = 0;
    const uint8_t* p = nullptr;
    if (!HdrHeader(pData, uSize, uWidth, uHeight, p))
        return false;
    uint32_t uLeft = uint32_t(pData + uSize - p);
    if (uLeft < 2)
        return false;
    // Zero-filled: rows that a short file never reaches stay black.
    float* pPixels = reinterpret_cast<float*>(image.Allocate(uWidth, uHeight, 1, TF_RGB32F));
    if (!pPixels)
        return false;
    if (uWidth >= 8 && uWidth <= 32767 && uLeft >= 3 && p[0] == 2 && p[1] == 2 && p[2] < 128)
    {
        if (HdrRunLength(p, uLeft, uWidth, uHeight, pPixels))
            return true;
        image.Reset();
        return false;
    }
    LogPrintf(
        "[WARNING] %s",
        "Loading of an uncompressed Radiance file format is untested, and does not currently flip the image");
    uint64_t uPixels = uint64_t(uWidth) * uHeight;
    uint64_t uAvailable = uLeft / 4;
    for (uint64_t i = 0; i < uPixels && i < uAvailable; ++i)
        ConvertRGBE(p + 4 * i, pPixels + 3 * i);
    return true;
}
} // namespace Nx
