// Sample images written by the tests themselves: PNG through libpng, JPEG
// through libjpeg, Radiance files through a small RGBE writer of our own.
#pragma once

#include <png.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace NxTest
{
struct PngSettings
{
    uint32_t uWidth = 2, uHeight = 2;
    int iColorType = PNG_COLOR_TYPE_GRAY;
    int iBitDepth = 8;
    std::vector<uint8_t> rows; // packed rows as libpng wants them, top row first
    std::vector<png_color> palette;
    std::vector<uint8_t> trns; // palette alphas
};

inline void PngCollect(png_structp png, png_bytep p, png_size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(p), n);
}
inline void PngNoFlush(png_structp) {}

inline std::string WritePng(const PngSettings& k)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &PngCollect, &PngNoFlush);
    png_set_IHDR(png, info, k.uWidth, k.uHeight, k.iBitDepth, k.iColorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!k.palette.empty())
        png_set_PLTE(png, info, k.palette.data(), int(k.palette.size()));
    if (!k.trns.empty())
        png_set_tRNS(png, info, k.trns.data(), int(k.trns.size()), nullptr);
    png_write_info(png, info);
    size_t uRow = k.rows.size() / k.uHeight;
    for (uint32_t y = 0; y < k.uHeight; ++y)
        png_write_row(png, k.rows.data() + y * uRow);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A 64 x 64 skin: a blue border of 8 pixels around green, which the window
// tests cut their faces from.
inline std::string BorderedSkinPng()
{
    PngSettings k;
    k.uWidth = k.uHeight = 64;
    k.iColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
        {
            const bool bBorder = x < 8 || y < 8 || x >= 56 || y >= 56;
            const uint8_t au[4] = {0, uint8_t(bBorder ? 0 : 255), uint8_t(bBorder ? 255 : 0), 255};
            k.rows.insert(k.rows.end(), au, au + 4);
        }
    return WritePng(k);
}

// A JPEG of the given components (1 grey, 3 colour); bExif writes an APP1
// "Exif" segment in place of the JFIF one.
inline std::string WriteJpeg(uint32_t uWidth, uint32_t uHeight, int iComponents,
                             const std::vector<uint8_t>& pixels, bool bExif = false)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* pOut = nullptr;
    unsigned long uOut = 0;
    jpeg_mem_dest(&c, &pOut, &uOut);
    c.image_width = uWidth;
    c.image_height = uHeight;
    c.input_components = iComponents;
    c.in_color_space = iComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (bExif)
        c.write_JFIF_header = FALSE;
    jpeg_start_compress(&c, TRUE);
    if (bExif)
    {
        static const unsigned char s_ab[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
        jpeg_write_marker(&c, JPEG_APP0 + 1, s_ab, sizeof s_ab);
    }
    while (c.next_scanline < c.image_height)
    {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + size_t(c.next_scanline) * uWidth * iComponents;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string s(reinterpret_cast<const char*>(pOut), uOut);
    free(pOut);
    return s;
}

// libjpeg's own decode, bottom row first as the engine stores images.
inline std::vector<uint8_t> ReferenceJpeg(const std::string& sFile, int& iComponents)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(sFile.data()), sFile.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    iComponents = d.output_components;
    size_t uRow = size_t(d.output_width) * d.output_components;
    std::vector<uint8_t> out(uRow * d.output_height);
    while (d.output_scanline < d.output_height)
    {
        JSAMPROW row = out.data() + uRow * (d.output_height - 1 - d.output_scanline);
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return out;
}

// Radiance RGBE: a header, the resolution line, then pixels (four bytes each,
// top row first): run-length scanlines when bRle, else flat.
inline std::string WriteHdr(uint32_t uWidth, uint32_t uHeight, const std::vector<uint8_t>& rgbe, bool bRle)
{
    std::string s = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(uHeight) + " +X " +
                    std::to_string(uWidth) + "\n";
    if (!bRle)
        return s + std::string(rgbe.begin(), rgbe.end());
    for (uint32_t y = 0; y < uHeight; ++y)
    {
        s += char(2);
        s += char(2);
        s += char(uWidth >> 8);
        s += char(uWidth & 0xFF);
        for (uint32_t c = 0; c < 4; ++c)
        {
            // Each plane: a run of its first byte, then one copy of the rest.
            const uint8_t* pRow = rgbe.data() + size_t(y) * uWidth * 4;
            s += char(128 + 2);
            s += char(pRow[c]);
            s += char(uWidth - 2);
            for (uint32_t x = 2; x < uWidth; ++x)
                s += char(pRow[4 * x + c]);
        }
    }
    return s;
}
} // namespace NxTest
