// Image files as they arrive from the update server and in game data, through
// the decoder's file-level entry. An accepted image is within the limits, of
// the size its header declares (PNG and GIF read from the bytes, JPEG from
// libjpeg's own header read), with whole frames; a refused one is empty with a
// reason to log; a second decode of the same bytes gives the same result.
#include "imaging/Image.h"

#include <cstdio> // before jpeglib.h, which uses FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
struct SilentJpegError
{
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void JpegJump(j_common_ptr pInfo)
{
    std::longjmp(reinterpret_cast<SilentJpegError*>(pInfo->err)->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

bool ReadJpegSize(jpeg_decompress_struct* pInfo, SilentJpegError* pErr, const uint8_t* p, size_t n)
{
    if (setjmp(pErr->jump))
        return false;
    jpeg_mem_src(pInfo, p, (unsigned long)n);
    jpeg_read_header(pInfo, TRUE);
    return true;
}

// The size the header declares, read apart from the decoder.
bool HeaderSize(imaging::Format eFormat, const uint8_t* p, size_t n, uint64_t& w, uint64_t& h)
{
    switch (eFormat)
    {
    case imaging::Format::Png:
        if (n < 24)
            return false;
        w = uint64_t(p[16]) << 24 | uint64_t(p[17]) << 16 | uint64_t(p[18]) << 8 | p[19];
        h = uint64_t(p[20]) << 24 | uint64_t(p[21]) << 16 | uint64_t(p[22]) << 8 | p[23];
        return true;
    case imaging::Format::Gif:
        if (n < 10)
            return false;
        w = p[6] | uint64_t(p[7]) << 8;
        h = p[8] | uint64_t(p[9]) << 8;
        return true;
    case imaging::Format::Jpeg:
    {
        jpeg_decompress_struct info;
        SilentJpegError err;
        std::memset(&info, 0, sizeof(info));
        info.err = jpeg_std_error(&err.mgr);
        err.mgr.error_exit = &JpegJump;
        err.mgr.emit_message = &JpegQuiet;
        jpeg_create_decompress(&info);
        const bool bOk = ReadJpegSize(&info, &err, p, n);
        w = info.image_width;
        h = info.image_height;
        jpeg_destroy_decompress(&info);
        return bOk;
    }
    default:
        return false;
    }
}

void CheckAccepted(const imaging::Image& image, const uint8_t* p, size_t n)
{
    const uint64_t w = uint64_t(image.nWidth), h = uint64_t(image.nHeight);
    if (image.nWidth < 1 || image.nHeight < 1 || w > imaging::kMaxSide || h > imaging::kMaxSide ||
        image.nChannels < 1 || image.nChannels > 4 || image.frames.empty() ||
        image.frames.size() > size_t(imaging::kMaxGifFrames) ||
        w * h * image.frames.size() > imaging::kMaxPixels)
        std::abort();
    if (image.eFormat != imaging::Sniff(p, n) ||
        (image.eFormat != imaging::Format::Gif && image.frames.size() != 1))
        std::abort();
    uint64_t nHeaderW = 0, nHeaderH = 0;
    if (!HeaderSize(image.eFormat, p, n, nHeaderW, nHeaderH) || nHeaderW != w || nHeaderH != h)
        std::abort();
    for (const imaging::Frame& f : image.frames)
        if (f.pixels.size() != image.RowBytes() * h || f.nDelay < 0)
            std::abort();
}

bool Same(const imaging::Image& a, const imaging::Image& b)
{
    if (a.eFormat != b.eFormat || a.nWidth != b.nWidth || a.nHeight != b.nHeight ||
        a.nChannels != b.nChannels || a.frames.size() != b.frames.size())
        return false;
    for (size_t i = 0; i < a.frames.size(); ++i)
        if (a.frames[i].pixels != b.frames[i].pixels || a.frames[i].nDelay != b.frames[i].nDelay)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    imaging::Image image;
    imaging::Notes notes;
    const bool bOk = imaging::DecodeImage(pData, nSize, image, notes);
    if (bOk)
        CheckAccepted(image, pData, nSize);
    else if (notes.sError.empty() || !image.frames.empty() || image.nWidth != 0 || image.nHeight != 0)
        std::abort();
    imaging::Image again;
    imaging::Notes againNotes;
    if (imaging::DecodeImage(pData, nSize, again, againNotes) != bOk || !Same(image, again) ||
        againNotes.sError != notes.sError || againNotes.warnings != notes.warnings)
        std::abort();
    return 0;
}
