// The three decoders. Each checks the leading bytes first and refuses other
// data silently; sizes from a header are checked against MAX_IMAGE_SIDE and
// multiplied in 64 bits before anything is allocated.
#include "graphics/NxImage.h"

#include "basic/NxLog.h"
#include "render/NxTextureFormat.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace Nx
{
namespace
{
// Both sides must be nonzero and no larger than MAX_IMAGE_SIDE; every decoder checks the sizes it
// reads from a header here before allocating pixels.
bool SidesOk(uint32_t uWidth, uint32_t uHeight)
{
    return uWidth > 0 && uHeight > 0 && uWidth <= MAX_IMAGE_SIDE && uHeight <= MAX_IMAGE_SIDE;
}

// ---- JPEG ----

struct JpegError
{
    // mgr must stay the first member: libjpeg hands back only the pointer stored in info.err, and
    // JpegErrorExit casts that pointer to the whole JpegError to reach jump.
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Replaces libjpeg's default error exit, which ends the program, with a jump back to the setjmp in
// JpegRead, which then returns false.
void JpegErrorExit(j_common_ptr pInfo)
{
    longjmp(reinterpret_cast<JpegError*>(pInfo->err)->jump, 1);
}

// Installed as output_message, so libjpeg prints nothing for its warnings or errors.
void JpegSilent(j_common_ptr) {}

// The decode proper; the caller owns the decompressor and destroys it.
bool JpegRead(jpeg_decompress_struct& info, JpegError& error, const uint8_t* pData, uint32_t uSize,
              ImageData& image)
{
    // Any libjpeg error in the calls below lands here with a nonzero value and the decode reports
    // false; DecodeJPG then destroys the decompressor and resets the image.
    if (setjmp(error.jump))
        return false;
    jpeg_mem_src(&info, const_cast<unsigned char*>(pData), uSize);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (!SidesOk(info.image_width, info.image_height))
        return false;
    // output_width, output_height and output_components are read only after this call, since
    // jpeg_start_decompress sets them.
    jpeg_start_decompress(&info);
    uint32_t uFormat = info.output_components == 3   ? TF_RGB
                       : info.output_components == 2 ? TF_LUMINANCE
                       : info.output_components == 1 ? uint32_t(TF_ALPHA)
                                                     : 0u;
    if (uFormat == 0)
        return false; // CMYK and other layouts have no texture format
    uint8_t* pPixels = image.Allocate(info.output_width, info.output_height, 1, uFormat);
    if (!pPixels)
        return false;
    // One byte per component, so a 640-wide RGB image has rows of 1920 bytes.
    size_t uRow = size_t(info.output_width) * info.output_components;
    uint32_t uRows = info.output_height;
    while (info.output_scanline < uRows)
    {
        // Rows are stored bottom-up: scanline 0 of the file goes to the last row of the buffer, so
        // with 480 rows it lands at offset 479 * uRow.
        JSAMPROW row = pPixels + uRow * (uRows - 1 - info.output_scanline);
        // A short read stops the loop; rows not reached keep the zeros Allocate wrote.
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
    }
    jpeg_finish_decompress(&info);
    return true;
}

// ---- PNG ----

struct PngSource
{
    // Read cursor over the caller's bytes; PngRead advances it together with uLeft.
    const uint8_t* p;
    // Bytes still unread; a request larger than this raises a libpng error rather than a short
    // read.
    uint32_t uLeft;
};

void PngRead(png_structp png, png_bytep pOut, png_size_t uWanted)
{
    PngSource* pSource = static_cast<PngSource*>(png_get_io_ptr(png));
    if (uWanted > pSource->uLeft)
    {
        // Past the end of the data: libpng's error path ends the decode.
        png_error(png, "Read past the end of the data");
        return;
    }
    std::memcpy(pOut, pSource->p, uWanted);
    pSource->p += uWanted;
    pSource->uLeft -= uint32_t(uWanted);
}

// libpng allocates a chunk's declared length before it reads the chunk, and
// its chunk limit does not cover every ancillary chunk: its allocations are
// refused above the data's own size (with a floor for inflated text and rows),
// so memory follows the bytes of the file.
struct PngMemoryLimit
{
    // The largest single allocation PngMalloc grants; DecodePNG sets it to the data size or 4 MiB,
    // whichever is larger, so a 300 KiB file gets 4 MiB and a 12 MiB file gets 12 MiB.
    png_alloc_size_t uMax;
};

png_voidp PngMalloc(png_structp png, png_alloc_size_t uSize)
{
    const PngMemoryLimit* pLimit = static_cast<const PngMemoryLimit*>(png_get_mem_ptr(png));
    // Above the limit, null is returned, which libpng sees as a failed allocation.
    if (pLimit && uSize > pLimit->uMax)
        return nullptr;
    return std::malloc(uSize);
}

void PngFree(png_structp, png_voidp p)
{
    std::free(p);
}

void PngError(png_structp png, png_const_charp)
{
    // libpng needs its error function not to return: this jumps to the setjmp in PngDecode.
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp pcMessage)
{
    // Warnings are logged and the decode goes on.
    LogPrintf("[WARNING] %s", pcMessage);
}

// Row pointers live outside the jump's scope so that an error frees them.
bool PngDecode(png_structp png, png_infop info, PngSource& source, ImageData& image, png_bytep*& ppRows)
{
    // Errors raised by any libpng call below, including PngRead running out of data, jump here and
    // PngDecode returns false.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, &PngRead);
    // libpng itself rejects headers wider or taller than MAX_IMAGE_SIDE while reading the info,
    // before SidesOk runs below.
    png_set_user_limits(png, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
    png_read_info(png, info);
    png_uint_32 uWidth, uHeight;
    int iDepth, iColor, iInterlace, iCompression, iFilter;
    png_get_IHDR(png, info, &uWidth, &uHeight, &iDepth, &iColor, &iInterlace, &iCompression, &iFilter);
    // The transforms requested from here bring layouts to eight bits per channel: low-depth gray
    // is widened, a palette is expanded to RGB, a transparency chunk becomes an alpha channel, and
    // 16-bit channels are cut to 8.
    if (iColor == PNG_COLOR_TYPE_GRAY && iDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_PLTE))
        png_set_palette_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (iDepth == 16)
        png_set_strip_16(png);
    png_get_IHDR(png, info, &uWidth, &uHeight, &iDepth, &iColor, &iInterlace, &iCompression, &iFilter);
    if (iDepth < 8)
        png_set_packing(png);
    // With interlacing, png_read_image performs all passes itself, so the rows come out complete.
    if (iInterlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    // Once the transforms are registered, the updated info reports the channel count and row size
    // of the transformed rows.
    png_read_update_info(png, info);
    uint32_t uChannels = png_get_channels(png, info);
    uint32_t uFormat = uChannels == 1   ? uint32_t(TF_ALPHA)
                       : uChannels == 2 ? TF_LUMINANCE
                       : uChannels == 3 ? TF_RGB
                       : uChannels == 4 ? uint32_t(TF_RGBA)
                                        : 0u;
    // Rows must hold exactly one byte per channel; any other transformed layout or channel count
    // is refused before anything is allocated.
    if (uFormat == 0 || png_get_rowbytes(png, info) != size_t(uWidth) * uChannels)
    {
        LogPrintf("[WARNING] %s", "Unsupported PNG format");
        return false;
    }
    if (!SidesOk(uWidth, uHeight))
        return false;
    uint8_t* pPixels = image.Allocate(uWidth, uHeight, 1, uFormat);
    if (!pPixels)
        return false;
    // Row y of the file points into buffer row uHeight-1-y, so the image is stored bottom-up as in
    // the JPEG path: with 3 rows, file row 0 lands in buffer row 2.
    ppRows = new png_bytep[uHeight];
    size_t uRow = size_t(uWidth) * uChannels;
    for (uint32_t y = 0; y < uHeight; ++y)
        ppRows[y] = pPixels + uRow * (uHeight - 1 - y);
    // If libpng fails mid-image it jumps back to the setjmp above; ppRows is already set through
    // the reference, so DecodePNG still deletes it.
    png_read_image(png, ppRows);
    return true;
}

// ---- HDR ----

void ConvertRGBE(const uint8_t* pRGBE, float* pOut)
{
    // An exponent byte of zero means black whatever the mantissas hold.
    if (pRGBE[3] == 0)
    {
        pOut[0] = pOut[1] = pOut[2] = 0;
        return;
    }
    // The scale is 2^(e-136): 128 removes the exponent bias and 8 more divides the 8-bit mantissa
    // by 256, so e = 129 with a mantissa of 128 gives 128 * 2^-7 = 1.0.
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
        // A count above 128 is a run: the next byte is repeated count-128 times, so 0x83 0x40
        // writes three 0x40 bytes.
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
            // Otherwise that many literal bytes follow; a zero count is refused because x would
            // never advance, and no count may pass the plane's width.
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
    // Start of image, then any application marker (JFIF's APP0, Exif's APP1...).
    if (!pData || uSize < 4 || pData[0] != 0xFF || pData[1] != 0xD8 || pData[2] != 0xFF ||
        (pData[3] & 0xF0) != 0xE0)
        return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = &JpegErrorExit;
    error.mgr.output_message = &JpegSilent;
    jpeg_create_decompress(&info);
    bool bOk = JpegRead(info, error, pData, uSize, image);
    jpeg_destroy_decompress(&info);
    if (!bOk)
        image.Reset();
    return bOk;
}

bool DecodePNG(const uint8_t* pData, uint32_t uSize, const String&, ImageData& image)
{
    if (!pData || uSize < 4 || pData[0] != 0x89 || pData[1] != 'P' || pData[2] != 'N' || pData[3] != 'G')
        return false;
    PngMemoryLimit limit = {std::max<png_alloc_size_t>(uSize, png_alloc_size_t(4) << 20)};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning, &limit,
                                               &PngMalloc, &PngFree);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_set_error_fn(png, nullptr, &PngError, &PngWarning);
    PngSource source = {pData, uSize};
    png_bytep* ppRows = nullptr;
    bool bOk = PngDecode(png, info, source, image, ppRows);
    delete[] ppRows;
    png_destroy_read_struct(&png, &info, nullptr);
    if (!bOk)
        image.Reset();
    return bOk;
}

bool DecodeHDR(const uint8_t* pData, uint32_t uSize, const String&, ImageData& image)
{
    if (!pData || uSize < 4 || std::memcmp(pData, "#?RA", 4) != 0)
        return false;
    image.Reset();
    uint32_t uWidth = 0, uHeight = 0;
    uint32_t uLine = 0;
    bool bFound = false;
    // Searches for the resolution line "-Y H +X W" anywhere after the magic; only this orientation
    // is parsed, and positions closer than 17 bytes to the end are not tried.
    for (uint32_t i = 4; i + 17 <= uSize; ++i)
    {
        if (pData[i] != '-' || pData[i + 1] != 'Y')
            continue;
        // sscanf needs a terminated text: a bounded copy of the line.
        char ac[64];
        // At most 63 bytes are copied, fewer when the data ends first, leaving room for the
        // terminator.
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
    // Pixel data starts after the newline that ends the resolution line; without one the file has
    // no data.
    const uint8_t* pEnd = static_cast<const uint8_t*>(std::memchr(pData + uLine, '\n', uSize - uLine));
    if (!pEnd)
        return false;
    const uint8_t* p = pEnd + 1;
    uint32_t uLeft = uint32_t(pData + uSize - p);
    if (uLeft < 2)
        return false;
    // Zero-filled: rows that a short file never reaches stay black.
    float* pPixels = reinterpret_cast<float*>(image.Allocate(uWidth, uHeight, 1, TF_RGB32F));
    if (!pPixels)
        return false;
    // New-style run-length data opens each scanline with 2, 2 and the width as two bytes, so the
    // third byte of the first scanline must be under 128; widths outside 8..32767 take the flat
    // path.
    if (uWidth >= 8 && uWidth <= 32767 && uLeft >= 3 && p[0] == 2 && p[1] == 2 && p[2] < 128)
    {
        ByteBuffer line;
        // One scanline held as four planes of uWidth bytes, one per RGBE component, each filled by
        // ReadPlane.
        uint8_t* pLine = line.Grow(uWidth * 4);
        for (uint32_t y = 0; y < uHeight && uLeft >= 5; ++y)
        {
            // Every scanline must repeat the header with this exact width; a mismatch or a
            // malformed run clears the image and fails the whole decode.
            if (p[0] != 2 || p[1] != 2 || p[2] != (uWidth >> 8) || p[3] != (uWidth & 0xFF))
            {
                image.Reset();
                return false;
            }
            p += 4;
            uLeft -= 4;
            bool bPlanes = true;
            for (uint32_t c = 0; c < 4 && bPlanes; ++c)
                bPlanes = ReadPlane(p, uLeft, pLine + c * uWidth, uWidth);
            if (!bPlanes)
            {
                image.Reset();
                return false;
            }
            // File row y is written bottom-up, at buffer row uHeight-1-y, three floats per pixel.
            float* pRow = pPixels + size_t(uHeight - 1 - y) * uWidth * 3;
            for (uint32_t x = 0; x < uWidth; ++x)
            {
                // Gathers one pixel's four bytes from the four planes back into RGBE order.
                const uint8_t aRGBE[4] = {pLine[x], pLine[uWidth + x], pLine[2 * uWidth + x],
                                          pLine[3 * uWidth + x]};
                ConvertRGBE(aRGBE, pRow + 3 * x);
            }
        }
        return true;
    }
    LogPrintf(
        "[WARNING] %s",
        "Loading of an uncompressed Radiance file format is untested, and does not currently flip the image");
    // Flat data is four bytes per pixel in file order, converted only as far as both the image and
    // the remaining bytes go.
    uint64_t uPixels = uint64_t(uWidth) * uHeight;
    uint64_t uAvailable = uLeft / 4;
    for (uint64_t i = 0; i < uPixels && i < uAvailable; ++i)
        ConvertRGBE(p + 4 * i, pPixels + 3 * i);
    return true;
}
} // namespace Nx
