// PNG through libpng. The steps that libpng may leave by longjmp hold no C++
// objects; each sets its own jump point.
#include "imaging/Image.h"
#include "imaging/DecodeSteps.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace imaging
{
namespace
{
struct PngSource
{
    const uint8_t* p;
    size_t n;
    size_t pos;
    // libpng allocates a chunk's declared length before it reads the chunk,
    // and its chunk limit does not cover every ancillary chunk: its
    // allocations are refused above the data's own size (with a floor for
    // inflated text and rows), so memory follows the bytes of the file.
    png_alloc_size_t nMaxAlloc;
    Notes* pNotes;
    char acError[200];
};

void PngRead(png_structp png, png_bytep pOut, png_size_t n)
{
    PngSource* s = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > s->n - s->pos)
        png_error(png, "file ends early");
    std::memcpy(pOut, s->p + s->pos, n);
    s->pos += n;
}

png_voidp PngMalloc(png_structp png, png_alloc_size_t nSize)
{
    const PngSource* s = static_cast<const PngSource*>(png_get_mem_ptr(png));
    if (s && nSize > s->nMaxAlloc)
        return nullptr;
    return std::malloc(nSize);
}

void PngFree(png_structp, png_voidp p)
{
    std::free(p);
}

void PngError(png_structp png, png_const_charp pcMsg)
{
    PngSource* s = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(s->acError, sizeof(s->acError), "PNG: %s", pcMsg);
    png_longjmp(png, 1);
}

// A damaged file may warn once per chunk: the first ones are kept, so a file
// of many small chunks cannot grow the notes without end.
constexpr size_t kMaxWarnings = 64;

void PngWarning(png_structp png, png_const_charp pcMsg)
{
    std::vector<std::string>& warnings = static_cast<PngSource*>(png_get_error_ptr(png))->pNotes->warnings;
    if (warnings.size() < kMaxWarnings)
        warnings.push_back(pcMsg);
}

// Reads the header; false (the reason in the source) on any error.
bool PngReadHeader(png_structp png, png_infop info, png_uint_32* pW, png_uint_32* pH)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    *pW = png_get_image_width(png, info);
    *pH = png_get_image_height(png, info);
    return true;
}

// Asks for 8-bit samples in the image's own channels: palettes and grey below
// 8 bits expanded, transparency as alpha, 16 bits cut to their high byte.
bool PngSetUpRows(png_structp png, png_infop info, png_uint_32 w, int* pnChannels)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *pnChannels = png_get_channels(png, info);
    if (*pnChannels < 1 || *pnChannels > 4 || png_get_rowbytes(png, info) != size_t(w) * size_t(*pnChannels))
        png_error(png, "unexpected row layout");
    return true;
}

bool PngReadRows(png_structp png, png_bytep* pRows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, pRows);
    png_read_end(png, nullptr);
    return true;
}

// The header, the size check and the layout; false with the reason in rsError.
bool PngPrepare(png_structp png, png_infop info, PngSource& src, Image& rImage, std::string& rsError)
{
    png_uint_32 w = 0, h = 0;
    int nChannels = 0;
    if (!PngReadHeader(png, info, &w, &h))
    {
        rsError = src.acError[0] ? src.acError : "PNG: damaged file";
        return false;
    }
    // Deflate gives at most 1032 bytes a byte; a 1-bit image packs 8 pixels in each.
    if (!CheckSize(w, h, 1, src.n, 1032 * 8, rsError))
    {
        rsError = "PNG: " + rsError;
        return false;
    }
    if (!PngSetUpRows(png, info, w, &nChannels))
    {
        rsError = src.acError[0] ? src.acError : "PNG: damaged file";
        return false;
    }
    rImage.eFormat = Format::Png;
    rImage.nWidth = int(w);
    rImage.nHeight = int(h);
    rImage.nChannels = nChannels;
    return true;
}
} // namespace

bool DecodePngInto(const uint8_t* pData, size_t nSize, const RowTarget& target, Image& rImage, Notes& rNotes)
{
    rImage.Clear();
    if (Sniff(pData, nSize) != Format::Png)
    {
        rNotes.sError = "PNG: no signature";
        return false;
    }
    PngSource src{pData,   nSize, 0, std::max<png_alloc_size_t>(nSize, png_alloc_size_t(4) << 20),
                  &rNotes, {0}};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &src, &PngError, &PngWarning, &src,
                                               &PngMalloc, &PngFree);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        rNotes.sError = "PNG: no memory";
        return false;
    }
    png_set_read_fn(png, &src, &PngRead);
    bool bOk = PngPrepare(png, info, src, rImage, rNotes.sError);
    uint8_t* pPixels = bOk ? target.place(rImage) : nullptr;
    if (bOk && !pPixels)
    {
        rNotes.sError = "PNG: no memory for the pixels";
        bOk = false;
    }
    if (bOk)
    {
        const size_t nRows = size_t(rImage.nHeight);
        std::vector<png_bytep> rows(nRows);
        for (size_t y = 0; y < nRows; ++y)
            rows[y] = pPixels + rImage.RowBytes() * (target.bBottomUp ? nRows - 1 - y : y);
        bOk = PngReadRows(png, rows.data());
        if (!bOk)
            rNotes.sError = src.acError[0] ? src.acError : "PNG: damaged file";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!bOk)
        rImage.Clear();
    return bOk;
}

bool DecodePng(const uint8_t* pData, size_t nSize, Image& rImage, Notes& rNotes)
{
    return DecodeToFrame(&DecodePngInto, pData, nSize, rImage, rNotes);
}
} // namespace imaging
