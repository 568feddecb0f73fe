/*
 * Encodes tightly packed 8-bit RGB or RGBA rows into PNG file bytes with libpng's simplified write
 * API. It first checks the size, the channel count and the buffer length, and reports any refusal
 * as text.
 */
#include "imaging/PngEncode.h"

#include "imaging/Image.h"

#include <png.h>

namespace imaging
{
bool EncodePng(const std::vector<uint8_t>& pixels, int nWidth, int nHeight, int nChannels,
               std::vector<uint8_t>& rOut, std::string& sError)
{
    rOut.clear();
    if (nWidth < 1 || nHeight < 1 || nWidth > kMaxSide || nHeight > kMaxSide)
    {
        sError = "PNG: a size of " + std::to_string(nWidth) + " x " + std::to_string(nHeight);
        return false;
    }
    if (nChannels != 3 && nChannels != 4)
    {
        sError = "PNG: " + std::to_string(nChannels) + " channels";
        return false;
    }
    // Bytes per row, which is also the stride libpng gets: 640 wide with 4 channels is 2560, so
    // 480 rows need 1228800 bytes.
    const size_t nRow = size_t(nWidth) * size_t(nChannels);
    if (pixels.size() < nRow * size_t(nHeight))
    {
        sError =
            "PNG: " + std::to_string(pixels.size()) + " bytes for " + std::to_string(nRow * size_t(nHeight));
        return false;
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(nWidth);
    image.height = png_uint_32(nHeight);
    image.format = nChannels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The size first, then the bytes.
    png_alloc_size_t nSize = 0;
    // With a null buffer, libpng only stores the needed size in nSize; the positive stride means
    // the first row is the top one.
    if (png_image_write_to_memory(&image, nullptr, &nSize, 0, pixels.data(), png_int_32(nRow), nullptr))
    {
        rOut.resize(nSize);
        if (png_image_write_to_memory(&image, rOut.data(), &nSize, 0, pixels.data(), png_int_32(nRow),
                                      nullptr))
        {
            // nSize now holds the bytes actually written, which can be fewer than the first call's
            // estimate.
            rOut.resize(nSize);
            return true;
        }
    }
    sError = std::string("PNG: ") + image.message;
    png_image_free(&image);
    rOut.clear();
    return false;
}
} // namespace imaging
