/*
 * Turns PNG, JPEG or GIF bytes into a GuiImage whose frames are premultiplied Cairo ARGB32
 * surfaces. GuiDecodeImage picks a decoder from the first bytes. Each decoder reads only the
 * header first and passes the sizes through CheckSize before any pixel memory is taken, then
 * decodes. libpng and libjpeg report errors by longjmp into small helpers that hold only plain
 * data, and they leave their message in a C buffer. GIF frames are drawn in turn onto one canvas
 * by their control blocks, and a copy of the whole canvas becomes each frame; the GuiImage owns
 * and destroys every surface.
 */
#include "gui/GuiImageDecode.h"

#include <cstdio> // before jpeglib.h, which uses FILE
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

// ---------------------------------------------------------------- GuiImage

GuiImage::~GuiImage()
{
    // Each surface handed to AddFrame is owned here. Copying is deleted, so no surface is
    // destroyed twice.
    for (cairo_surface_t* p : m_frames)
        cairo_surface_destroy(p);
}

int GuiImage::GetFrameDelay(int nFrame) const
{
    // An out-of-range index gives 0 rather than failing. The index is valid for m_delays too,
    // because AddFrame always grows both vectors together.
    return nFrame >= 0 && nFrame < GetFrameCount() ? m_delays[nFrame] : 0;
}

bool GuiImage::SelectFrame(int nFrame)
{
    if (nFrame < 0 || nFrame >= GetFrameCount())
        return false;
    // m_nSelected only changes here after the range check, so it is always a valid index once any
    // frame exists.
    m_nSelected = nFrame;
    return true;
}

cairo_surface_t* GuiImage::GetSurface() const
{
    // Null only while there are no frames, since m_nSelected starts at 0 and SelectFrame refuses
    // out-of-range values.
    return GetFrame(m_nSelected);
}

cairo_surface_t* GuiImage::GetFrame(int nFrame) const
{
    return nFrame >= 0 && nFrame < GetFrameCount() ? m_frames[nFrame] : nullptr;
}

void GuiImage::AddFrame(cairo_surface_t* pSurface, int nDelay)
{
    // Takes ownership without checking the surface's size. The two pushes keep m_frames and
    // m_delays the same length.
    m_frames.push_back(pSurface);
    m_delays.push_back(nDelay);
}

namespace
{
// Premultiplied ARGB32 as Cairo keeps it in a native 32-bit word.
inline uint32_t Premultiply(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // Fully opaque pixels skip the three divisions.
    if (a == 255)
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    // The +127 rounds to nearest. For example, r=255 and a=128 gives (32640+127)/255 = 128.
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Width and height within the side limit and the pixel budget, and not more pixels
// than nSize bytes could encode at nPixelsPerByte.
bool CheckSize(uint64_t w, uint64_t h, uint64_t nFrames, size_t nSize, uint64_t nPixelsPerByte,
               std::string& rsError)
{
    char ac[160];
    // A zero side is refused as well as an oversized one.
    if (w == 0 || h == 0 || w > kGuiMaxImageSide || h > kGuiMaxImageSide)
    {
        std::snprintf(ac, sizeof(ac), "image size %llux%llu outside 1..%d", (unsigned long long)w,
                      (unsigned long long)h, kGuiMaxImageSide);
        rsError = ac;
        return false;
    }
    // Counts the pixels of all frames, since every frame is a full surface. Sides are at most
    // 16384, so this cannot overflow 64 bits for any frame count used here. A 4096x4096 image is
    // exactly 16<<20 pixels and passes, but a second frame of it fails.
    const uint64_t nPixels = w * h * nFrames;
    if (nPixels > kGuiMaxImagePixels)
    {
        std::snprintf(ac, sizeof(ac), "image of %llu pixels over the limit of %llu",
                      (unsigned long long)nPixels, (unsigned long long)kGuiMaxImagePixels);
        rsError = ac;
        return false;
    }
    // Plausibility bound; the 65536 slack lets tiny files hold small images. For example, a
    // 100-byte PNG at 8256 pixels a byte allows 100*8256+65536 = 891136 pixels.
    if (w * h > (uint64_t)nSize * nPixelsPerByte + 65536)
    {
        std::snprintf(ac, sizeof(ac), "image of %llux%llu pixels cannot come from %zu bytes",
                      (unsigned long long)w, (unsigned long long)h, nSize);
        rsError = ac;
        return false;
    }
    return true;
}

// A new surface of the given size, or null.
cairo_surface_t* NewSurface(int w, int h)
{
    // On failure Cairo returns an error surface rather than null. That surface is destroyed here,
    // and callers only ever see null.
    cairo_surface_t* p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(p) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(p);
        return nullptr;
    }
    return p;
}

// A surface holding w x h premultiplied words.
cairo_surface_t* SurfaceFromWords(const uint32_t* pWords, int w, int h)
{
    cairo_surface_t* p = NewSurface(w, h);
    if (!p)
        return nullptr;
    // The flush must come before writing to the data directly, and mark_dirty must follow it. The
    // stride may exceed w*4, so the rows are copied one by one from the tightly packed words.
    cairo_surface_flush(p);
    uint8_t* pData = cairo_image_surface_get_data(p);
    const int nStride = cairo_image_surface_get_stride(p);
    for (int y = 0; y < h; ++y)
        std::memcpy(pData + (size_t)y * nStride, pWords + (size_t)y * w, (size_t)w * 4);
    cairo_surface_mark_dirty(p);
    return p;
}

// ---------------------------------------------------------------- PNG
// The parts that libpng and libjpeg may leave by longjmp hold no C++ objects.

struct PngSource
{
    // The bytes and their length, with pos as the read offset. acError is filled by PngError, and
    // a leading zero byte means that no message was given.
    const uint8_t* p;
    size_t n;
    size_t pos;
    char acError[200];
};

void PngRead(png_structp png, png_bytep pOut, png_size_t n)
{
    PngSource* s = static_cast<PngSource*>(png_get_io_ptr(png));
    // pos never passes n, so the subtraction cannot wrap. png_error does not return here, because
    // PngError longjmps.
    if (n > s->n - s->pos)
        png_error(png, "file ends early");
    std::memcpy(pOut, s->p + s->pos, n);
    s->pos += n;
}

void PngError(png_structp png, png_const_charp pcMsg)
{
    PngSource* s = static_cast<PngSource*>(png_get_error_ptr(png));
    // The message must be stored before the jump. The jump lands in the setjmp of PngReadHeader or
    // PngReadRows, which then returns false.
    std::snprintf(s->acError, sizeof(s->acError), "PNG: %s", pcMsg);
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop decoding.
void PngWarning(png_structp, png_const_charp) {}

// Reads the header; false (the reason in the source) on any error.
bool PngReadHeader(png_structp png, png_infop info, png_uint_32* pW, png_uint_32* pH)
{
    // setjmp sits in this small function so that no C++ object lives between it and the longjmp.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // libpng itself refuses sides over the limit while reading the header. Ancillary chunk
    // allocations are capped at 8 MiB.
    png_set_user_limits(png, kGuiMaxImageSide, kGuiMaxImageSide);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    *pW = png_get_image_width(png, info);
    *pH = png_get_image_height(png, info);
    return true;
}

// Reads the pixels as RGBA rows into the given row pointers.
bool PngReadRows(png_structp png, png_infop info, png_bytep* pRows, png_uint_32 w)
{
    // Same setjmp arrangement as the header read, for errors raised while decoding rows.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Together these turn every PNG kind into 8-bit RGBA: palette and low-bit grey are expanded,
    // 16-bit samples are cut to 8, grey becomes RGB, and opaque alpha is added where missing.
    // Interlace handling makes png_read_image deinterlace.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Guarantees that each row fits the w*4-byte rows the caller allocated.
    if (png_get_rowbytes(png, info) != (size_t)w * 4)
        png_error(png, "unexpected row layout");
    png_read_image(png, pRows);
    // Reads through to the end chunk, so a file cut after the pixel data still fails through
    // PngRead.
    png_read_end(png, nullptr);
    return true;
}

// ---------------------------------------------------------------- JPEG

struct JpegError
{
    // mgr must stay first: libjpeg keeps a pointer to it, and JpegExit and JpegMessage cast that
    // pointer back to JpegError.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool bCorrupt;
    char acError[JMSG_LENGTH_MAX + 8];
};

// Replaces libjpeg's default error exit. It formats the message, then jumps back to the setjmp in
// JpegReadHeader or JpegReadRows.
void JpegExit(j_common_ptr pInfo)
{
    JpegError* e = reinterpret_cast<JpegError*>(pInfo->err);
    char ac[JMSG_LENGTH_MAX];
    e->mgr.format_message(pInfo, ac);
    std::snprintf(e->acError, sizeof(e->acError), "JPEG: %s", ac);
    std::longjmp(e->jump, 1);
}

// libjpeg passes -1 for warnings and 0 or more for trace output; only warnings are recorded.
void JpegMessage(j_common_ptr pInfo, int nLevel)
{
    // Warnings mean damaged data, which libjpeg would otherwise paint over in grey.
    if (nLevel < 0)
        reinterpret_cast<JpegError*>(pInfo->err)->bCorrupt = true;
}

// jpeg_create_decompress runs inside the setjmp region, so a failure there also returns false.
bool JpegReadHeader(jpeg_decompress_struct* pInfo, JpegError* pErr, const uint8_t* pData, size_t nSize)
{
    if (setjmp(pErr->jump))
        return false;
    jpeg_create_decompress(pInfo);
    // Markers and tables take what they need; cap libjpeg's own pools.
    pInfo->mem->max_memory_to_use = 256l << 20;
    jpeg_mem_src(pInfo, pData, (unsigned long)nSize);
    // TRUE makes a file with tables but no image an error.
    jpeg_read_header(pInfo, TRUE);
    return true;
}

// Decodes into BGRA rows (Cairo's ARGB32 word in memory on little-endian).
bool JpegReadRows(jpeg_decompress_struct* pInfo, JpegError* pErr, uint8_t* pOut, int nStride)
{
    if (setjmp(pErr->jump))
        return false;
    // libjpeg-turbo's BGRA output sets the fourth byte to 0xFF. Pixels are therefore opaque and
    // already premultiplied.
    pInfo->out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(pInfo);
    // Four components are needed for each row to fill w*4 bytes of the surface.
    if (pInfo->output_components != 4)
    {
        std::snprintf(pErr->acError, sizeof(pErr->acError), "JPEG: unexpected output layout");
        return false;
    }
    // Decodes one row per call at the surface's stride, and stops at the first warning instead of
    // letting damaged data be painted over.
    while (pInfo->output_scanline < pInfo->output_height && !pErr->bCorrupt)
    {
        JSAMPROW row = pOut + (size_t)pInfo->output_scanline * nStride;
        jpeg_read_scanlines(pInfo, &row, 1);
    }
    if (pErr->bCorrupt)
    {
        std::snprintf(pErr->acError, sizeof(pErr->acError), "JPEG: damaged data");
        return false;
    }
    // Finishing can raise warnings too, so bCorrupt is checked again.
    jpeg_finish_decompress(pInfo);
    return !pErr->bCorrupt;
}

// ---------------------------------------------------------------- GIF

struct GifSource
{
    // The bytes, their length and the read offset.
    const uint8_t* p;
    size_t n;
    size_t pos;
};

int GifRead(GifFileType* pGif, GifByteType* pOut, int n)
{
    GifSource* s = static_cast<GifSource*>(pGif->UserData);
    // A negative request reads nothing. Near the end, fewer bytes than asked are returned, which
    // giflib sees as the file ending.
    size_t nTake = n < 0 ? 0 : (size_t)n;
    if (nTake > s->n - s->pos)
        nTake = s->n - s->pos;
    std::memcpy(pOut, s->p + s->pos, nTake);
    s->pos += nTake;
    return (int)nTake;
}

struct GifCloser
{
    // The unique_ptr deleter, so every early return in GuiDecodeGif closes the handle; the close
    // error is ignored.
    void operator()(GifFileType* p) const
    {
        int nError = 0;
        DGifCloseFile(p, &nError);
    }
};

std::string GifErrorText(int nError)
{
    // GifErrorString can return null, for example for an unknown code.
    const char* pc = GifErrorString(nError);
    return std::string("GIF: ") + (pc ? pc : "unknown error");
}
} // namespace

GuiImageFormat GuiSniffImage(const uint8_t* pData, size_t nSize)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Null data is Unknown, so the decoders refuse it before reading anything.
    if (!pData)
        return GuiImageFormat::Unknown;
    if (nSize >= 8 && std::memcmp(pData, kPng, 8) == 0)
        return GuiImageFormat::Png;
    // The start-of-image marker must be followed by the 0xFF of the next marker.
    if (nSize >= 3 && pData[0] == 0xFF && pData[1] == 0xD8 && pData[2] == 0xFF)
        return GuiImageFormat::Jpeg;
    // Both GIF versions are accepted.
    if (nSize >= 6 && (std::memcmp(pData, "GIF87a", 6) == 0 || std::memcmp(pData, "GIF89a", 6) == 0))
        return GuiImageFormat::Gif;
    return GuiImageFormat::Unknown;
}

GuiImage* GuiDecodeImage(const uint8_t* pData, size_t nSize, std::string& rsError)
{
    // Each decoder checks the signature again, because the decoders can also be called directly.
    switch (GuiSniffImage(pData, nSize))
    {
    case GuiImageFormat::Png:
        return GuiDecodePng(pData, nSize, rsError);
    case GuiImageFormat::Jpeg:
        return GuiDecodeJpeg(pData, nSize, rsError);
    case GuiImageFormat::Gif:
        return GuiDecodeGif(pData, nSize, rsError);
    default:
        rsError = "not a PNG, JPEG or GIF image";
        return nullptr;
    }
}

GuiImage* GuiDecodePng(const uint8_t* pData, size_t nSize, std::string& rsError)
{
    if (GuiSniffImage(pData, nSize) != GuiImageFormat::Png)
    {
        rsError = "PNG: no signature";
        return nullptr;
    }
    // src serves as both the I/O and the error pointer. acError starts empty, so the fallback
    // message at the end applies when libpng gave none.
    PngSource src{pData, nSize, 0, {0}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, &PngError, &PngWarning);
    // png_create_info_struct is called only if png exists, and the read struct is destroyed only
    // if it was made.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        rsError = "PNG: no memory";
        return nullptr;
    }
    png_set_read_fn(png, &src, &PngRead);
    png_uint_32 w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    // If the header read fails, both checks below are skipped and control falls through to the
    // shared cleanup and error report.
    bool bOk = PngReadHeader(png, info, &w, &h);
    // Deflate gives at most 1032 bytes a byte; a 1-bit image packs 8 pixels in each.
    if (bOk && !CheckSize(w, h, 1, nSize, 1032 * 8, rsError))
    {
        // CheckSize leaves its reason in rsError, and the prefix is added to it here.
        png_destroy_read_struct(&png, &info, nullptr);
        rsError = "PNG: " + rsError;
        return nullptr;
    }
    if (bOk)
    {
        // CheckSize has already bounded w*h, so this buffer is at most 64 MiB. The row pointers
        // index into it.
        rgba.resize((size_t)w * h * 4);
        rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = rgba.data() + (size_t)y * w * 4;
        bOk = PngReadRows(png, info, rows.data(), w);
    }
    // Destroyed on both paths before the result is examined.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!bOk)
    {
        rsError = src.acError[0] ? src.acError : "PNG: damaged file";
        return nullptr;
    }
    // Packing into native words lets Cairo's word layout handle byte order.
    std::vector<uint32_t> words((size_t)w * h);
    for (size_t i = 0; i < words.size(); ++i)
    {
        const uint8_t* p = &rgba[i * 4];
        words[i] = Premultiply(p[0], p[1], p[2], p[3]);
    }
    cairo_surface_t* pSurface = SurfaceFromWords(words.data(), (int)w, (int)h);
    if (!pSurface)
    {
        rsError = "PNG: no surface";
        return nullptr;
    }
    std::unique_ptr<GuiImage> pImage(new GuiImage);
    pImage->SetSize((int)w, (int)h);
    pImage->AddFrame(pSurface, 0);
    return pImage.release();
}

GuiImage* GuiDecodeJpeg(const uint8_t* pData, size_t nSize, std::string& rsError)
{
    if (GuiSniffImage(pData, nSize) != GuiImageFormat::Jpeg)
    {
        rsError = "JPEG: no start of image";
        return nullptr;
    }
    // Zeroing lets jpeg_destroy_decompress, which does nothing while mem is null, run after a
    // failure inside jpeg_create_decompress. It also starts acError empty and bCorrupt false.
    jpeg_decompress_struct info;
    JpegError err;
    std::memset(&info, 0, sizeof(info));
    std::memset(&err, 0, sizeof(err));
    // Takes libjpeg's default handlers, then replaces exit and message handling so errors never
    // end the process.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = &JpegExit;
    err.mgr.emit_message = &JpegMessage;
    if (!JpegReadHeader(&info, &err, pData, nSize))
    {
        jpeg_destroy_decompress(&info);
        rsError = err.acError;
        return nullptr;
    }
    // A minimal 4:2:0 block row costs about a byte per 256 pixels.
    if (!CheckSize(info.image_width, info.image_height, 1, nSize, 1024, rsError))
    {
        // For example, a 1000-byte JPEG may hold at most 1000*1024+65536 = 1089536 pixels.
        jpeg_destroy_decompress(&info);
        rsError = "JPEG: " + rsError;
        return nullptr;
    }
    // CMYK and YCCK are refused before any surface is made.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
    {
        jpeg_destroy_decompress(&info);
        rsError = "JPEG: CMYK images are not supported";
        return nullptr;
    }
    const int w = (int)info.image_width, h = (int)info.image_height;
    cairo_surface_t* pSurface = NewSurface(w, h);
    if (!pSurface)
    {
        jpeg_destroy_decompress(&info);
        rsError = "JPEG: no surface";
        return nullptr;
    }
    // The image takes the surface before decoding, so returning null on failure destroys the
    // surface with the image.
    std::unique_ptr<GuiImage> pImage(new GuiImage);
    pImage->SetSize(w, h);
    pImage->AddFrame(pSurface, 0);
    cairo_surface_flush(pSurface);
    // Decodes straight into the surface memory at Cairo's stride, with no intermediate buffer.
    const bool bOk = JpegReadRows(&info, &err, cairo_image_surface_get_data(pSurface),
                                  cairo_image_surface_get_stride(pSurface));
    jpeg_destroy_decompress(&info);
    // Marked dirty even on failure, because rows may already have been written.
    cairo_surface_mark_dirty(pSurface);
    if (!bOk)
    {
        rsError = err.acError[0] ? err.acError : "JPEG: damaged data";
        return nullptr;
    }
    return pImage.release();
}

GuiImage* GuiDecodeGif(const uint8_t* pData, size_t nSize, std::string& rsError)
{
    if (GuiSniffImage(pData, nSize) != GuiImageFormat::Gif)
    {
        rsError = "GIF: no signature";
        return nullptr;
    }
    GifSource src{pData, nSize, 0};
    int nError = 0;
    // The closer runs on every return path. On open failure nError carries the reason.
    std::unique_ptr<GifFileType, GifCloser> pGif(DGifOpen(&src, &GifRead, &nError));
    if (!pGif)
    {
        rsError = GifErrorText(nError);
        return nullptr;
    }
    // The logical screen sets the image size; each frame only covers a rectangle of it.
    const int sw = pGif->SWidth, sh = pGif->SHeight;
    // LZW tops out near 4096 codes per 6 KB, each code at most 4096 pixels long.
    const uint64_t kGifPixelsPerByte = 2048;
    if (!CheckSize(sw, sh, 1, nSize, kGifPixelsPerByte, rsError))
    {
        rsError = "GIF: " + rsError;
        return nullptr;
    }
    // Made before the loop, so frames added so far are freed on any early return.
    std::unique_ptr<GuiImage> pImage(new GuiImage);
    pImage->SetSize(sw, sh);
    // The canvas starts fully transparent. saved holds the snapshot that DISPOSE_PREVIOUS
    // restores.
    std::vector<uint32_t> canvas((size_t)sw * sh, 0), saved;
    std::vector<GifByteType> raster;
    GraphicsControlBlock gcb;
    // Defaults for frames that have no control block before them.
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.DelayTime = 0;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    gcb.UserInputFlag = false;
    GifRecordType eType;
    do
    {
        if (DGifGetRecordType(pGif.get(), &eType) == GIF_ERROR)
        {
            rsError = GifErrorText(pGif->Error);
            return nullptr;
        }
        if (eType == EXTENSION_RECORD_TYPE)
        {
            int nCode = 0;
            GifByteType* pExt = nullptr;
            if (DGifGetExtension(pGif.get(), &nCode, &pExt) == GIF_ERROR)
            {
                rsError = GifErrorText(pGif->Error);
                return nullptr;
            }
            // pExt[0] is the block length, and DGifExtensionToGCB needs at least 4 bytes.
            if (nCode == GRAPHICS_EXT_FUNC_CODE && pExt && pExt[0] >= 4)
                DGifExtensionToGCB(pExt[0], pExt + 1, &gcb);
            // The remaining sub-blocks are read and dropped until giflib returns null.
            while (pExt)
            {
                if (DGifGetExtensionNext(pGif.get(), &pExt) == GIF_ERROR)
                {
                    rsError = GifErrorText(pGif->Error);
                    return nullptr;
                }
            }
        }
        else if (eType == IMAGE_DESC_RECORD_TYPE)
        {
            // Checked before each frame is read, so at most kGuiMaxGifFrames frames are built.
            if (pImage->GetFrameCount() >= kGuiMaxGifFrames)
            {
                rsError = "GIF: too many frames";
                return nullptr;
            }
            if (DGifGetImageDesc(pGif.get()) == GIF_ERROR)
            {
                rsError = GifErrorText(pGif->Error);
                return nullptr;
            }
            const GifImageDesc& d = pGif->Image;
            // The first check keeps the whole animation within the pixel budget, counting one full
            // screen per frame including this one. The second bounds the frame rectangle itself,
            // which may differ from the screen.
            if (!CheckSize((uint64_t)sw, (uint64_t)sh, (uint64_t)pImage->GetFrameCount() + 1, nSize,
                           kGifPixelsPerByte, rsError) ||
                !CheckSize(d.Width, d.Height, 1, nSize, kGifPixelsPerByte, rsError))
            {
                rsError = "GIF: " + rsError;
                return nullptr;
            }
            // A local colour table takes precedence over the global one.
            const ColorMapObject* pMap = d.ColorMap ? d.ColorMap : pGif->SColorMap;
            if (!pMap || !pMap->Colors)
            {
                rsError = "GIF: frame without a colour table";
                return nullptr;
            }
            // Zero-filled, so any row left unwritten holds index 0.
            raster.assign((size_t)d.Width * d.Height, 0);
            if (d.Interlace)
            {
                // Interlaced lines arrive in pass order: rows 0,8,16..., then 4,12..., then
                // 2,6,10..., then 1,3,5.... Each line is written into its display row.
                static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
                for (int nPass = 0; nPass < 4; ++nPass)
                    for (int y = kStart[nPass]; y < d.Height; y += kStep[nPass])
                        if (DGifGetLine(pGif.get(), &raster[(size_t)y * d.Width], d.Width) == GIF_ERROR)
                        {
                            rsError = GifErrorText(pGif->Error);
                            return nullptr;
                        }
            }
            else
            {
                for (int y = 0; y < d.Height; ++y)
                    if (DGifGetLine(pGif.get(), &raster[(size_t)y * d.Width], d.Width) == GIF_ERROR)
                    {
                        rsError = GifErrorText(pGif->Error);
                        return nullptr;
                    }
            }
            // The snapshot is taken before drawing, so restoring it undoes this frame.
            if (gcb.DisposalMode == DISPOSE_PREVIOUS)
                saved = canvas;
            // Composite the frame onto the canvas, clipped to the logical screen.
            for (int y = 0; y < d.Height; ++y)
            {
                const int cy = d.Top + y;
                if (cy < 0 || cy >= sh)
                    continue;
                for (int x = 0; x < d.Width; ++x)
                {
                    const int cx = d.Left + x;
                    if (cx < 0 || cx >= sw)
                        continue;
                    const int nIndex = raster[(size_t)y * d.Width + x];
                    // A transparent index leaves the canvas pixel as it was. An index beyond the
                    // table's colour count is skipped too.
                    if (nIndex == gcb.TransparentColor || nIndex >= pMap->ColorCount)
                        continue;
                    const GifColorType& c = pMap->Colors[nIndex];
                    canvas[(size_t)cy * sw + cx] = Premultiply(c.Red, c.Green, c.Blue, 255);
                }
            }
            // Each frame is a copy of the whole composited canvas, not just the frame's rectangle.
            cairo_surface_t* pSurface = SurfaceFromWords(canvas.data(), sw, sh);
            if (!pSurface)
            {
                rsError = "GIF: no surface";
                return nullptr;
            }
            // The delay is kept in hundredths of a second, as stored in the file.
            pImage->AddFrame(pSurface, gcb.DelayTime);
            // Disposal runs after the copy, so it only affects what the next frame is drawn on.
            // The area is cleared to transparent, clipped to the screen.
            if (gcb.DisposalMode == DISPOSE_BACKGROUND)
            {
                for (int y = d.Top; y < d.Top + d.Height && y < sh; ++y)
                    for (int x = d.Left; x < d.Left + d.Width && x < sw; ++x)
                        if (x >= 0 && y >= 0)
                            canvas[(size_t)y * sw + x] = 0;
            }
            else if (gcb.DisposalMode == DISPOSE_PREVIOUS)
                canvas.swap(saved);
            // A control block speaks for the one frame after it.
            gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
            gcb.DelayTime = 0;
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        }
    } while (eType != TERMINATE_RECORD_TYPE);
    // A file that ends without any image descriptor yields no image.
    if (pImage->GetFrameCount() == 0)
    {
        rsError = "GIF: no frames";
        return nullptr;
    }
    return pImage.release();
}
