// The shared image decoder: formats told by their bytes, the layouts it gives,
// GIF frames, and every kind of refusal with its reason; over the sample files
// and every cut of them, an image is within its limits or refused with a reason.
#include "imaging/Image.h"
#include "testkit/ImageSamples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string Sample(const std::string& sName)
{
    return dvtest::GetFile(dvtest::ImageSampleFolder() + "/" + sName);
}

bool Decode(const std::string& s, imaging::Image& image, imaging::Notes& notes)
{
    return imaging::DecodeImage(reinterpret_cast<const uint8_t*>(s.data()), s.size(), image, notes);
}

// A GIF of 1 x 1 frames, each one pixel of colour 0: logical screen, a global
// table of two colours, the frames, the trailer.
std::string OnePixelGif(int nFrames)
{
    std::string s("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    s += std::string("\xFF\x00\x00\x00\x00\xFF", 6);
    for (int i = 0; i < nFrames; ++i)
    {
        s += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        s += std::string("\x02\x02\x44\x01\x00", 5); // clear, 0, end of information
    }
    return s + ";";
}
} // namespace

TEST(ImagingSniff, TheFirstBytesNameTheFormat)
{
    const struct
    {
        std::string sBytes;
        imaging::Format eFormat;
    } cases[] = {
        {std::string("\x89PNG\r\n\x1A\n", 8), imaging::Format::Png},
        {std::string("\x89PNG\r\n\x1A", 7), imaging::Format::Unknown},
        {"\xFF\xD8\xFF", imaging::Format::Jpeg},
        {"\xFF\xD8", imaging::Format::Unknown},
        {"GIF87a", imaging::Format::Gif},
        {"GIF89a", imaging::Format::Gif},
        {"GIF88a", imaging::Format::Unknown},
        {"BM\x36\x00", imaging::Format::Unknown},
        {"", imaging::Format::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imaging::Sniff(reinterpret_cast<const uint8_t*>(c.sBytes.data()), c.sBytes.size()),
                  c.eFormat)
            << c.sBytes;
    EXPECT_EQ(imaging::Sniff(nullptr, 8), imaging::Format::Unknown);
}

TEST(ImagingDecode, EachFormatGivesItsLayout)
{
    const struct
    {
        const char* pcName;
        imaging::Format eFormat;
        int nChannels;
        size_t nFrames;
    } cases[] = {
        {"png_grey", imaging::Format::Png, 1, 1},   {"png_palette_trns", imaging::Format::Png, 4, 1},
        {"skin.png", imaging::Format::Png, 4, 1},   {"jpeg_rgb", imaging::Format::Jpeg, 3, 1},
        {"jpeg_exif", imaging::Format::Jpeg, 3, 1}, {"two_frames.gif", imaging::Format::Gif, 4, 2},
    };
    for (const auto& c : cases)
    {
        imaging::Image image;
        imaging::Notes notes;
        ASSERT_TRUE(Decode(Sample(c.pcName), image, notes)) << c.pcName << ": " << notes.sError;
        EXPECT_EQ(image.eFormat, c.eFormat) << c.pcName;
        EXPECT_EQ(image.nChannels, c.nChannels) << c.pcName;
        ASSERT_EQ(image.frames.size(), c.nFrames) << c.pcName;
        for (const imaging::Frame& f : image.frames)
            EXPECT_EQ(f.pixels.size(), image.RowBytes() * size_t(image.nHeight)) << c.pcName;
    }
}

TEST(ImagingDecode, GifFramesAreWholeScreensWithDelays)
{
    imaging::Image image;
    imaging::Notes notes;
    ASSERT_TRUE(Decode(OnePixelGif(3), image, notes)) << notes.sError;
    ASSERT_EQ(image.frames.size(), 3u);
    EXPECT_EQ(image.nWidth, 1);
    for (const imaging::Frame& f : image.frames)
    {
        EXPECT_EQ(f.pixels, (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}));
        EXPECT_EQ(f.nDelay, 0);
    }
}

TEST(ImagingDecode, RefusalsLeaveNothingAndSayWhy)
{
    const std::string sPng = Sample("png_grey");
    const std::string sJpeg = Sample("jpeg_rgb");
    std::string sPngHuge = sPng;
    for (int i : {16, 17, 20, 21})
        sPngHuge[i] = '\x7F';
    const struct
    {
        const char* pcName;
        std::string sBytes;
        const char* pcReason;
    } cases[] = {
        {"no format", "plain text", "not a PNG, JPEG or GIF image"},
        {"PNG signature only", sPng.substr(0, 8), "PNG: "},
        {"PNG cut before its end chunk", sPng.substr(0, sPng.size() - 12), "PNG: "},
        {"PNG of 2 gigapixels a side", sPngHuge, "PNG: "},
        {"PNG chunk longer than the file", Sample("png_huge_ancillary_chunk"), "PNG: "},
        {"JPEG cut in half", sJpeg.substr(0, sJpeg.size() / 2), "JPEG: "},
        {"GIF without frames", OnePixelGif(0), "GIF: no frames"},
        {"GIF of 4097 frames", OnePixelGif(imaging::kMaxGifFrames + 1), "GIF: too many frames"},
        {"GIF cut in half", OnePixelGif(2).substr(0, 30), "GIF: "},
    };
    for (const auto& c : cases)
    {
        imaging::Image image;
        imaging::Notes notes;
        EXPECT_FALSE(Decode(c.sBytes, image, notes)) << c.pcName;
        EXPECT_EQ(notes.sError.rfind(c.pcReason, 0), 0u) << c.pcName << ": " << notes.sError;
        EXPECT_TRUE(image.frames.empty()) << c.pcName;
        EXPECT_EQ(image.nWidth, 0) << c.pcName;
        EXPECT_EQ(image.eFormat, imaging::Format::Unknown) << c.pcName;
    }
}

// Ancillary chunks with a wrong checksum are skipped with a warning each; the
// notes keep the first 64 however many the file holds.
TEST(ImagingDecode, PngWarningsAreKeptUpToALimit)
{
    const std::string sPng = Sample("png_grey");
    std::string sDamaged = sPng.substr(0, 33); // the signature and the header chunk
    for (int i = 0; i < 100; ++i)
        sDamaged += std::string("\x00\x00\x00\x01tEXta\x00\x00\x00\x00", 13);
    sDamaged += sPng.substr(33);
    imaging::Image image, plain;
    imaging::Notes notes, plainNotes;
    ASSERT_TRUE(Decode(sDamaged, image, notes)) << notes.sError;
    ASSERT_TRUE(Decode(sPng, plain, plainNotes));
    EXPECT_EQ(image.frames[0].pixels, plain.frames[0].pixels);
    EXPECT_TRUE(plainNotes.warnings.empty());
    ASSERT_EQ(notes.warnings.size(), 64u);
    EXPECT_NE(notes.warnings[0].find("CRC"), std::string::npos) << notes.warnings[0];
}

// Every cut of every sample (every 16th of the larger ones, whose pixels take
// most of the time): an image within the limits, or a refusal with a reason,
// the same on a second decode.
TEST(ImagingDecode, EveryCutOfTheSamplesIsDecodedOrRefusedAlike)
{
    const auto samples = dvtest::ImageSamples();
    ASSERT_GE(samples.size(), 8u) << dvtest::ImageSampleFolder();
    for (const auto& [sName, sFile] : samples)
    {
        const size_t nStep = sFile.size() > 1024 ? 16 : 1;
        for (size_t n = 0; n <= sFile.size(); n += nStep)
        {
            const std::string s = sFile.substr(0, n);
            imaging::Image a, b;
            imaging::Notes na, nb;
            const bool bOk = Decode(s, a, na);
            ASSERT_EQ(Decode(s, b, nb), bOk) << sName << " cut at " << n;
            EXPECT_EQ(na.sError, nb.sError);
            if (!bOk)
            {
                EXPECT_FALSE(na.sError.empty()) << sName << " cut at " << n;
                EXPECT_TRUE(a.frames.empty());
                continue;
            }
            EXPECT_LE(a.nWidth, imaging::kMaxSide);
            EXPECT_LE(uint64_t(a.nWidth) * a.nHeight * a.frames.size(), imaging::kMaxPixels);
            ASSERT_EQ(a.frames.size(), b.frames.size());
            for (size_t i = 0; i < a.frames.size(); ++i)
                EXPECT_EQ(a.frames[i].pixels, b.frames[i].pixels) << sName << " cut at " << n;
        }
    }
}

// Real files of both marker orders: every JPEG is read by default, as a
// platform decoder reads it; with the engine's rule only those whose start of
// image is followed by APP0, the others refused with the reason and nothing kept.
TEST(ImagingJpegStart, TablesFirstFilesAreReadUnlessApp0IsAskedFor)
{
    const struct
    {
        const char* pcName;
        int nWidth;
        int nChannels;
        bool bApp0First;
    } cases[] = {
        {"jpeg_app0_rgb", 24, 3, true},           {"jpeg_app0_grey", 24, 1, true},
        {"jpeg_app0_progressive", 24, 3, true},   {"jpeg_tables_first_rgb", 24, 3, false},
        {"jpeg_tables_first_grey", 24, 1, false}, {"jpeg_tables_first_progressive", 24, 3, false},
        {"jpeg_app0_late_rgb", 24, 3, false},     {"jpeg_exif", 8, 3, false},
    };
    for (const auto& c : cases)
    {
        const std::string s = Sample(c.pcName);
        const auto* p = reinterpret_cast<const uint8_t*>(s.data());
        imaging::Image any, app0;
        imaging::Notes anyNotes, app0Notes;
        ASSERT_TRUE(imaging::DecodeJpeg(p, s.size(), any, anyNotes)) << c.pcName << ": " << anyNotes.sError;
        EXPECT_EQ(any.nWidth, c.nWidth) << c.pcName;
        EXPECT_EQ(any.nChannels, c.nChannels) << c.pcName;
        EXPECT_EQ(imaging::DecodeJpeg(p, s.size(), app0, app0Notes, imaging::JpegStart::App0), c.bApp0First)
            << c.pcName;
        if (c.bApp0First)
        {
            EXPECT_EQ(app0.frames.at(0).pixels, any.frames.at(0).pixels) << c.pcName;
            continue;
        }
        EXPECT_EQ(app0Notes.sError, "JPEG: no APP0 segment after the start of image") << c.pcName;
        EXPECT_TRUE(app0.frames.empty()) << c.pcName;
        EXPECT_EQ(app0.eFormat, imaging::Format::Unknown) << c.pcName;
    }
    // The tables-first files are the APP0 ones without it: the same pixels.
    imaging::Image withApp0, without;
    imaging::Notes notes;
    const std::string sWith = Sample("jpeg_app0_rgb"), sWithout = Sample("jpeg_tables_first_rgb");
    ASSERT_TRUE(Decode(sWith, withApp0, notes));
    ASSERT_TRUE(Decode(sWithout, without, notes));
    EXPECT_EQ(withApp0.frames[0].pixels, without.frames[0].pixels);
}
