/*
 * Holds the size check that every decoder runs, the step that turns an Into decoder into a
 * one-frame image, and the dispatcher that picks a decoder from the leading bytes. DecodeImage
 * sniffs the buffer and hands it to the matching decoder. PNG and JPEG go through DecodeToFrame,
 * which collects their rows in a local vector and moves it into the image's single frame.
 */
#include "imaging/Image.h"

#include "imaging/DecodeSteps.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace imaging
{
bool CheckSize(uint64_t w, uint64_t h, uint64_t nFrames, size_t nSize, uint64_t nPixelsPerByte,
               std::string& rsError)
{
    char ac[160];
    if (w == 0 || h == 0 || w > uint64_t(kMaxSide) || h > uint64_t(kMaxSide))
    {
        std::snprintf(ac, sizeof(ac), "image size %llux%llu outside 1..%d", (unsigned long long)w,
                      (unsigned long long)h, kMaxSide);
        rsError = ac;
        return false;
    }
    // Sides are at most kMaxSide here, so w*h stays under 2^28; the frame count (at most
    // kMaxGifFrames from the GIF reader) keeps the product far inside 64 bits. For example,
    // 4096x4096 with 2 frames is 33554432 pixels, over the 16777216 limit.
    const uint64_t nPixels = w * h * nFrames;
    if (nPixels > kMaxPixels)
    {
        std::snprintf(ac, sizeof(ac), "image of %llu pixels over the limit of %llu",
                      (unsigned long long)nPixels, (unsigned long long)kMaxPixels);
        rsError = ac;
        return false;
    }
    // The slack of 65536 pixels lets tiny files hold small images: a 100-byte JPEG at 1024 pixels
    // a byte allows 102400 + 65536 = 167936 pixels.
    if (w * h > uint64_t(nSize) * nPixelsPerByte + 65536)
    {
        std::snprintf(ac, sizeof(ac), "image of %llux%llu pixels cannot come from %zu bytes",
                      (unsigned long long)w, (unsigned long long)h, nSize);
        rsError = ac;
        return false;
    }
    return true;
}

bool DecodeToFrame(const std::function<bool(const uint8_t*, size_t, const RowTarget&, Image&, Notes&)>& into,
                   const uint8_t* pData, size_t nSize, Image& rImage, Notes& rNotes)
{
    std::vector<uint8_t> pixels;
    RowTarget target;
    // The decoder calls this only after its header checks, so the resize follows sizes that
    // CheckSize has already bounded.
    target.place = [&pixels](const Image& header)
    {
        pixels.resize(header.RowBytes() * size_t(header.nHeight));
        return pixels.data();
    };
    if (!into(pData, nSize, target, rImage, rNotes))
        return false;
    // The swap hands the rows over without a copy; on failure the local vector is simply dropped.
    rImage.frames.resize(1);
    rImage.frames[0].pixels.swap(pixels);
    return true;
}

Format Sniff(const uint8_t* pData, size_t nSize)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Null data is Unknown, so each decoder refuses it with its own signature reason.
    if (!pData)
        return Format::Unknown;
    if (nSize >= 8 && std::memcmp(pData, kPng, 8) == 0)
        return Format::Png;
    if (nSize >= 3 && pData[0] == 0xFF && pData[1] == 0xD8 && pData[2] == 0xFF)
        return Format::Jpeg;
    if (nSize >= 6 && (std::memcmp(pData, "GIF87a", 6) == 0 || std::memcmp(pData, "GIF89a", 6) == 0))
        return Format::Gif;
    return Format::Unknown;
}

bool DecodeImage(const uint8_t* pData, size_t nSize, Image& rImage, Notes& rNotes)
{
    switch (Sniff(pData, nSize))
    {
    case Format::Png:
        return DecodePng(pData, nSize, rImage, rNotes);
    case Format::Jpeg:
        return DecodeJpeg(pData, nSize, rImage, rNotes);
    case Format::Gif:
        return DecodeGif(pData, nSize, rImage, rNotes);
    default:
        rImage.Clear();
        rNotes.sError = "not a PNG, JPEG or GIF image";
        return false;
    }
}
} // namespace imaging
