// The PNG writer: what it writes reads back through the decoder pixel for
// pixel, and sizes, channels and short pixel buffers it cannot write are
// refused with a reason.
#include "imaging/Image.h"
#include "imaging/PngEncode.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ImagingPngEncode, WhatItWritesDecodesToTheSamePixels)
{
    // Each of three and four channels is written and read back; two channels is among the refusals
    // below.
    for (int nChannels : {3, 4})
    {
        SCOPED_TRACE(nChannels);
        const int nWidth = 5, nHeight = 3;
        std::vector<uint8_t> pixels(size_t(nWidth * nHeight * nChannels));
        // The bytes wrap modulo 256, so neighbours differ: bytes 0, 1 and 2 are 11, 48 and 85, and
        // byte 7 is 270, kept as 14.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 37 + 11);
        std::vector<uint8_t> file;
        std::string sError;
        ASSERT_TRUE(imaging::EncodePng(pixels, nWidth, nHeight, nChannels, file, sError)) << sError;
        // Sniff needs the whole 8-byte PNG signature, since seven bytes of it give Unknown.
        ASSERT_GE(file.size(), 8u);
        EXPECT_EQ(imaging::Format::Png, imaging::Sniff(file.data(), file.size()));
        imaging::Image image;
        imaging::Notes notes;
        ASSERT_TRUE(imaging::DecodeImage(file.data(), file.size(), image, notes)) << notes.sError;
        EXPECT_EQ(nWidth, image.nWidth);
        EXPECT_EQ(nHeight, image.nHeight);
        EXPECT_EQ(nChannels, image.nChannels);
        ASSERT_EQ(1u, image.frames.size());
        EXPECT_EQ(pixels, image.frames[0].pixels);
    }
}

TEST(ImagingPngEncode, RefusesWhatItCannotWriteWithAReason)
{
    const struct
    {
        int nWidth, nHeight, nChannels;
        size_t nBytes;
        // The whole reason is compared: 2 x 2 pixels of 4 channels need 16 bytes, so a 15-byte
        // buffer is refused as "15 bytes for 16".
        const char* pcReason;
    } kCases[] = {
        {0, 4, 3, 12, "PNG: a size of 0 x 4"},
        {4, imaging::kMaxSide + 1, 3, 12, "PNG: a size of 4 x 16385"},
        {2, 2, 2, 8, "PNG: 2 channels"},
        {2, 2, 4, 15, "PNG: 15 bytes for 16"},
    };
    for (const auto& c : kCases)
    {
        // Three bytes already in the output show that a refusal empties it rather than leaving it
        // as it was.
        std::vector<uint8_t> file(3, 1);
        std::string sError;
        EXPECT_FALSE(imaging::EncodePng(std::vector<uint8_t>(c.nBytes), c.nWidth, c.nHeight, c.nChannels,
                                        file, sError));
        EXPECT_EQ(c.pcReason, sError);
        EXPECT_TRUE(file.empty());
    }
}
