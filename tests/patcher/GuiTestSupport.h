// Helpers of the GUI toolkit's tests: images made on the spot (PNG through
// Cairo, JPEG through libjpeg, GIF through giflib's encoder), an off-screen
// canvas to draw into, and its pixels read back.
#pragma once

#include "gui/GuiTexture.h"

#include <cairo.h>
#include <gif_lib.h>

#include <cstdio> // before jpeglib.h, which uses FILE
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace guitest
{
// A w x h ARGB32 image whose pixel (x, y) is colour(x, y) (premultiplied ARGB).
inline cairo_surface_t* MakeSurface(int w, int h, const std::function<uint32_t(int, int)>& colour)
{
    cairo_surface_t* p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(p);
    uint8_t* pData = cairo_image_surface_get_data(p);
    const int nStride = cairo_image_surface_get_stride(p);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(pData + y * nStride)[x] = colour(x, y);
    cairo_surface_mark_dirty(p);
    return p;
}

inline cairo_status_t AppendBytes(void* pClosure, const unsigned char* p, unsigned int n)
{
    static_cast<std::string*>(pClosure)->append(reinterpret_cast<const char*>(p), n);
    return CAIRO_STATUS_SUCCESS;
}

// The bytes of a PNG of that picture.
inline std::string MakePng(int w, int h, const std::function<uint32_t(int, int)>& colour)
{
    cairo_surface_t* p = MakeSurface(w, h, colour);
    std::string s;
    cairo_surface_write_to_png_stream(p, &AppendBytes, &s);
    cairo_surface_destroy(p);
    return s;
}

// A picture whose every pixel tells where it is: red = x, green = y (opaque).
inline uint32_t Coord(int x, int y)
{
    return 0xFF000000u | ((uint32_t)(x & 0xFF) << 16) | ((uint32_t)(y & 0xFF) << 8);
}

// A texture of one colour, decoded from a PNG.
inline std::unique_ptr<GuiTexture> Solid(int w, int h, uint32_t c)
{
    const std::string s = MakePng(w, h, [c](int, int) { return c; });
    std::unique_ptr<GuiTexture> p(new GuiTexture);
    EXPECT_TRUE(p->LoadFromMemory(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    return p;
}

// The bytes of a baseline RGB JPEG of one colour.
inline std::string MakeJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* pOut = nullptr;
    unsigned long nOut = 0;
    jpeg_mem_dest(&info, &pOut, &nOut);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row((size_t)w * 3);
    for (int x = 0; x < w; ++x)
    {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string s(reinterpret_cast<char*>(pOut), nOut);
    std::free(pOut);
    return s;
}

// One frame of a GIF: its rectangle on the screen, palette indices, delay in
// hundredths, disposal method and transparent index (-1 none).
struct GifFrame
{
    int left, top, width, height;
    std::vector<uint8_t> pixels;
    int delay;
    int disposal;
    int transparent;
};

inline int GifWrite(GifFileType* pGif, const GifByteType* p, int n)
{
    static_cast<std::string*>(pGif->UserData)->append(reinterpret_cast<const char*>(p), n);
    return n;
}

// A GIF89a of the frames over a 4-colour palette: 0 black, 1 red, 2 green, 3 blue.
inline std::string MakeGif(int w, int h, const std::vector<GifFrame>& frames)
{
    std::string s;
    int nError = 0;
    GifFileType* pGif = EGifOpen(&s, &GifWrite, &nError);
    EXPECT_NE(pGif, nullptr);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* pMap = GifMakeMapObject(4, colours);
    EGifSetGifVersion(pGif, true);
    EGifPutScreenDesc(pGif, w, h, 2, 0, pMap);
    for (const GifFrame& f : frames)
    {
        GraphicsControlBlock gcb;
        gcb.DisposalMode = f.disposal;
        gcb.UserInputFlag = false;
        gcb.DelayTime = f.delay;
        gcb.TransparentColor = f.transparent;
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(pGif, GRAPHICS_EXT_FUNC_CODE, (int)n, ext);
        EGifPutImageDesc(pGif, f.left, f.top, f.width, f.height, false, nullptr);
        for (int y = 0; y < f.height; ++y)
            EGifPutLine(pGif, const_cast<GifByteType*>(&f.pixels[(size_t)y * f.width]), f.width);
    }
    EGifCloseFile(pGif, &nError);
    GifFreeMapObject(pMap);
    return s;
}

// An off-screen target, transparent at first.
class Canvas
{
public:
    Canvas(int w, int h)
        : m_pSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), m_pCr(cairo_create(m_pSurface))
    {
    }
    ~Canvas()
    {
        cairo_destroy(m_pCr);
        cairo_surface_destroy(m_pSurface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* Cr() const { return m_pCr; }
    cairo_surface_t* Surface() const { return m_pSurface; }
    uint32_t At(int x, int y) const { return Pixel(m_pSurface, x, y); }

    static uint32_t Pixel(cairo_surface_t* p, int x, int y)
    {
        cairo_surface_flush(p);
        const uint8_t* pData = cairo_image_surface_get_data(p);
        return reinterpret_cast<const uint32_t*>(pData + y * cairo_image_surface_get_stride(p))[x];
    }

    // The bounding box of the pixels that are not transparent: x1, y1 inclusive,
    // x2, y2 exclusive; all 0 when nothing was drawn.
    void Covered(int& x1, int& y1, int& x2, int& y2) const
    {
        const int w = cairo_image_surface_get_width(m_pSurface),
                  h = cairo_image_surface_get_height(m_pSurface);
        x1 = w;
        y1 = h;
        x2 = y2 = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y) >> 24)
                {
                    x1 = std::min(x1, x);
                    y1 = std::min(y1, y);
                    x2 = std::max(x2, x + 1);
                    y2 = std::max(y2, y + 1);
                }
        if (x2 == 0)
            x1 = y1 = 0;
    }

private:
    cairo_surface_t* m_pSurface;
    cairo_t* m_pCr;
};
} // namespace guitest
