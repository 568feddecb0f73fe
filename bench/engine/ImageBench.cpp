// Image decoding: DecodeImage of a 1024 x 1024 PNG and JPEG beside libpng's
// and libjpeg's own decode of the same bytes in the same run, and the same
// PNG read as a wrapped ".opf" file (unscrambling included).
#include "basic/NxKeys.h"
#include "image/NxImage.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Width and height of every test picture; each RGB buffer holds SIDE x SIDE x 3 = 3,145,728 bytes.
const uint32_t SIDE = 1024;

// A picture with gradients and some noise, so that both codecs have work.
std::vector<uint8_t> Picture()
{
    std::vector<uint8_t> v(size_t(SIDE) * SIDE * 3);
    uint32_t uSeed = 12345;
    for (size_t i = 0; i < v.size(); ++i)
    {
        // A linear congruential step; its top three bits (uSeed >> 29, which is 0 to 7) add the
        // noise.
        uSeed = uSeed * 1664525u + 1013904223u;
        // i / 3 is the pixel index, and column/4 plus row/8 makes the gradients. For column 512,
        // row 256 that is 128 + 32 plus noise, and sums above 255 wrap in the uint8_t cast.
        v[i] = uint8_t((i / 3 % SIDE) / 4 + (i / 3 / SIDE) / 8 + (uSeed >> 29));
    }
    return v;
}

const std::string& PngBytes()
{
    // Encoded once on the first call and kept, so no benchmark times the encoding.
    static const std::string s = []
    {
        std::vector<uint8_t> pixels = Picture();
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = SIDE;
        image.height = SIDE;
        image.format = PNG_FORMAT_RGB;
        png_alloc_size_t uSize = 0;
        // The first call passes no buffer and only reports the needed size in uSize. The second
        // call writes into a string of that size, and resize then applies the written size left in
        // uSize.
        png_image_write_to_memory(&image, nullptr, &uSize, 0, pixels.data(), 0, nullptr);
        std::string out(uSize, '\0');
        png_image_write_to_memory(&image, &out[0], &uSize, 0, pixels.data(), 0, nullptr);
        out.resize(uSize);
        return out;
    }();
    return s;
}

const std::string& JpegBytes()
{
    static const std::string s = []
    {
        std::vector<uint8_t> pixels = Picture();
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        unsigned char* pOut = nullptr;
        unsigned long uOut = 0;
        // libjpeg allocates the output itself; after finishing, pOut and uOut describe it, and it
        // is released with std::free once copied.
        jpeg_mem_dest(&c, &pOut, &uOut);
        c.image_width = c.image_height = SIDE;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_start_compress(&c, TRUE);
        // Each row starts SIDE x 3 bytes after the previous one; next_scanline advances by one per
        // written line.
        for (JSAMPROW row = pixels.data(); c.next_scanline < SIDE; row += SIDE * 3)
            jpeg_write_scanlines(&c, &row, 1);
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::string out(reinterpret_cast<const char*>(pOut), uOut);
        std::free(pOut);
        return out;
    }();
    return s;
}

// Shared by both DecodeImage runs; each iteration decodes into a fresh Image.
void Decode(benchmark::State& state, const std::string& s)
{
    for (auto _ : state)
    {
        Nx::Image image;
        if (!Nx::DecodeImage(image, reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size())))
            state.SkipWithError("the image did not decode");
        benchmark::DoNotOptimize(image.m_data.pixels.Data());
    }
    // Throughput counts decoded RGB bytes, not compressed input, so all five decoders report on
    // one scale.
    state.SetBytesProcessed(state.iterations() * SIDE * SIDE * 3);
}

void BM_DecodeImagePng(benchmark::State& state)
{
    Decode(state, PngBytes());
}
BENCHMARK(BM_DecodeImagePng)->Unit(benchmark::kMillisecond);

void BM_LibpngDirect(benchmark::State& state)
{
    const std::string& s = PngBytes();
    // The output buffer is allocated once, outside the timing.
    std::vector<uint8_t> out(size_t(SIDE) * SIDE * 3);
    for (auto _ : state)
    {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, s.data(), s.size());
        // Set after the header is read, asking for RGB output whatever the file's own format.
        image.format = PNG_FORMAT_RGB;
        // A negative stride stores the rows bottom first, as the engine does.
        png_image_finish_read(&image, nullptr, out.data(), -int(SIDE * 3), nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * SIDE * SIDE * 3);
}
BENCHMARK(BM_LibpngDirect)->Unit(benchmark::kMillisecond);

void BM_DecodeImageJpeg(benchmark::State& state)
{
    Decode(state, JpegBytes());
}
BENCHMARK(BM_DecodeImageJpeg)->Unit(benchmark::kMillisecond);

void BM_LibjpegDirect(benchmark::State& state)
{
    const std::string& s = JpegBytes();
    std::vector<uint8_t> out(size_t(SIDE) * SIDE * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(s.data()), s.size());
        jpeg_read_header(&d, TRUE);
        jpeg_start_decompress(&d);
        while (d.output_scanline < d.output_height)
        {
            // Rows are filled bottom first, as in the libpng run: scanline 0 goes to row 1023, at
            // byte offset 3072 x 1023.
            JSAMPROW row = out.data() + size_t(SIDE * 3) * (SIDE - 1 - d.output_scanline);
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * SIDE * SIDE * 3);
}
BENCHMARK(BM_LibjpegDirect)->Unit(benchmark::kMillisecond);

// The loader's path for a wrapped file: a copy of the file (as read from
// disk), the stretch unscrambled, then the decode.
void BM_DecodeWrappedPng(benchmark::State& state)
{
    // Both key tables are set before any wrapping or unwrapping call in this benchmark.
    const uint32_t auRandom[3] = {0x33395289, 0x54C21782, 0x35DB8368};
    const uint32_t auImage[3] = {0x4F50461A, 0x9E3A51C7, 0x2B7D84E3};
    Nx::SetKeyWords(Nx::KEY_RANDOM_WORDS, 3, auRandom);
    Nx::SetKeyWords(Nx::KEY_IMAGE_SIGNATURES, 3, auImage);
    const std::string& s = PngBytes();
    Nx::ByteBuffer wrapped;
    Nx::WrapImageData(reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size()), 1, wrapped);
    std::vector<uint8_t> file(wrapped.Data(), wrapped.Data() + wrapped.Size());
    for (auto _ : state)
    {
        // ToggleWrappedStretch is given the copy's own bytes, so each iteration starts from the
        // stored file and not from the previous iteration's output.
        std::vector<uint8_t> copy(file);
        uint32_t uVariant = Nx::WrappedVariant(copy.data(), uint32_t(copy.size()));
        // The header length follows from the variant read from the file, and decoding starts right
        // after the header.
        uint32_t uHeader = Nx::WrappedHeaderLength(uVariant);
        Nx::Image image;
        // If the toggle fails, DecodeImage is not called and the run is reported as an error.
        if (!Nx::ToggleWrappedStretch(copy.data(), uint32_t(copy.size()), uVariant) ||
            !Nx::DecodeImage(image, copy.data() + uHeader, uint32_t(copy.size()) - uHeader))
            state.SkipWithError("the wrapped image did not decode");
        benchmark::DoNotOptimize(image.m_data.pixels.Data());
    }
    state.SetBytesProcessed(state.iterations() * SIDE * SIDE * 3);
}
BENCHMARK(BM_DecodeWrappedPng)->Unit(benchmark::kMillisecond);
} // namespace
