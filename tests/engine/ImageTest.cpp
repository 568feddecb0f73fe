// Image codecs, the file lookup, wrapped ".opf" files and normal maps, on
// sample images the tests write themselves.
#include "ImageSupport.h"
#include "TestSupport.h"

#include "image/NxImage.h"
#include "imaging/Image.h"
#include "render/NxTextureFormat.h"
#include "testkit/ImageSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using NxTest::Hex;

namespace
{
// Renders the whole pixel buffer through Hex so each check can compare it as one string against
// golden byte lists such as "03 04 01 02".
std::string Pixels(const Nx::Image& image)
{
    return Hex(image.m_data.pixels.Data(), image.m_data.pixels.Size());
}

// Hands the string's bytes to the engine's in-memory decoder, with the length narrowed to
// uint32_t; the result is the decoder's success flag.
bool Decode(Nx::Image& image, const std::string& s)
{
    return Nx::DecodeImage(image, reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size()));
}

// One parameter of PngDecode: the settings WritePng turns into a file, the texture format the
// engine should report, and the expected pixel bytes.
struct PngCase
{
    const char* pcName;
    NxTest::PngSettings shape;
    uint32_t uFormat;
    const char* pcBottomUp; // the decoded bytes, bottom row first
};

// Test names and failures show the case by its name, not as a dump of its bytes.
void PrintTo(const PngCase& c, std::ostream* os)
{
    *os << c.pcName;
}

// The cases reuse one PngSettings and change only some fields each time, so a case inherits the
// rest from the case before it; for example, PaletteWithAlpha keeps the palette and rows of
// Palette and only adds trns. k is reset to defaults before the bit-depth cases and before the
// 16-bit case.
std::vector<PngCase> PngCases()
{
    std::vector<PngCase> v;
    NxTest::PngSettings k;
    k.rows = {1, 2, 3, 4};
    // 2 x 2 grey with rows 1 2 over 3 4; the bottom row goes first, so the bytes are 03 04 01 02,
    // and one channel is reported as TF_ALPHA.
    v.push_back({"Grey", k, Nx::TF_ALPHA, "03 04 01 02"});
    k.iColorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    k.rows = {1, 10, 2, 20, 3, 30, 4, 40};
    // Pairs of grey and alpha: the bottom row (3,30)(4,40) comes first, giving 03 1e 04 28, then
    // the top row (1,10)(2,20); two channels are reported as TF_LUMINANCE.
    v.push_back({"GreyAlpha", k, Nx::TF_LUMINANCE, "03 1e 04 28 01 0a 02 14"});
    k.iColorType = PNG_COLOR_TYPE_RGBA;
    k.uWidth = 1;
    k.rows = {1, 2, 3, 4, 5, 6, 7, 8};
    // At width 1 each row is one pixel, so the bottom pixel 5 6 7 8 precedes the top pixel 1 2 3
    // 4.
    v.push_back({"RGBA", k, Nx::TF_RGBA, "05 06 07 08 01 02 03 04"});
    k.iColorType = PNG_COLOR_TYPE_PALETTE;
    k.uWidth = 2;
    k.palette = {{255, 0, 0}, {0, 0, 255}};
    k.rows = {0, 1, 1, 0};
    // Index 0 is red and 1 is blue; the bottom row 1 0 gives blue then red, and the top row 0 1
    // gives red then blue, expanded to three bytes per pixel.
    v.push_back({"Palette", k, Nx::TF_RGB, "00 00 ff ff 00 00 ff 00 00 00 00 ff"});
    k.trns = {128};
    // The single tRNS entry gives index 0 (red) alpha 0x80, while index 1 has no entry and comes
    // out opaque, so the output turns RGBA.
    v.push_back({"PaletteWithAlpha", k, Nx::TF_RGBA, "00 00 ff ff ff 00 00 80 ff 00 00 80 00 00 ff ff"});
    k = NxTest::PngSettings();
    k.iBitDepth = 1;
    // At 1 bit the bottom row 0 1 comes first, and each 1 is scaled up to ff.
    k.rows = {0x80, 0x40}; // 1 0 / 0 1
    v.push_back({"OneBitGrey", k, Nx::TF_ALPHA, "00 ff ff 00"});
    k.iBitDepth = 2;
    // 0x70 packs 01 11 (1, 3) and 0xC0 packs 11 00 (3, 0); each 2-bit value is scaled by 85, so
    // the bottom row gives ff 00 and the top row gives 55 ff.
    k.rows = {0x70, 0xC0}; // 1 3 / 3 0
    v.push_back({"TwoBitGrey", k, Nx::TF_ALPHA, "ff 00 55 ff"});
    k.iBitDepth = 4;
    // 4-bit samples are scaled by 17: the bottom row 8 0 gives 88 00, and the top row 1 15 gives
    // 11 ff.
    k.rows = {0x1F, 0x80}; // 1 15 / 8 0
    v.push_back({"FourBitGrey", k, Nx::TF_ALPHA, "88 00 11 ff"});
    k = NxTest::PngSettings();
    k.uWidth = 1;
    k.iColorType = PNG_COLOR_TYPE_RGBA;
    k.iBitDepth = 16;
    k.rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Only the high byte of each 16-bit sample survives: the bottom pixel 0001 0203 0405 0607
    // gives 01 03 05 07, then the top pixel gives 12 56 9a de.
    v.push_back({"SixteenBitRGBA", k, Nx::TF_RGBA, "01 03 05 07 12 56 9a de"});
    return v;
}

class PngDecode : public testing::TestWithParam<PngCase>
{
};

// Besides the bytes, it checks that the size matches the settings and that a PNG always decodes
// with depth 1.
TEST_P(PngDecode, GivesGoldenBottomUpBytes)
{
    const PngCase& k = GetParam();
    Nx::Image image;
    ASSERT_TRUE(Decode(image, NxTest::WritePng(k.shape)));
    EXPECT_EQ(k.uFormat, image.m_data.uFormat);
    EXPECT_EQ(k.shape.uWidth, image.m_data.uWidth);
    EXPECT_EQ(k.shape.uHeight, image.m_data.uHeight);
    EXPECT_EQ(1u, image.m_data.uDepth);
    EXPECT_EQ(k.pcBottomUp, Pixels(image));
}

// Each case is named after pcName, so the names must stay distinct and valid as test-name
// characters.
INSTANTIATE_TEST_SUITE_P(Images, PngDecode, testing::ValuesIn(PngCases()),
                         [](const testing::TestParamInfo<PngCase>& i)
                         { return std::string(i.param.pcName); });

TEST(ImageJpeg, ColourAndGreyDecodeAsLibjpegDoesExifIsNotTheCodecs)
{
    // 128 pixels of 16 x 8; for RGB, red rises by 2 per pixel, green falls by 1 and blue is the
    // column times 16, so no value wraps.
    std::vector<uint8_t> rgb, grey;
    for (uint32_t i = 0; i < 16 * 8; ++i)
    {
        grey.push_back(uint8_t(i * 2));
        rgb.push_back(uint8_t(i * 2));
        rgb.push_back(uint8_t(255 - i));
        rgb.push_back(uint8_t(i % 16 * 16));
    }
    struct
    {
        std::string sFile;
        uint32_t uFormat;
    } aCases[] = {{NxTest::WriteJpeg(16, 8, 3, rgb), Nx::TF_RGB},
                  {NxTest::WriteJpeg(16, 8, 1, grey), Nx::TF_ALPHA}};
    // The codec takes only a start of image followed by APP0.
    const std::string sExif = NxTest::WriteJpeg(16, 8, 3, rgb, true);
    // Byte 3 is the marker code after FF D8 FF; with the JFIF header switched off, the first
    // marker is the APP1 written by WriteJpeg.
    EXPECT_EQ('\xE1', sExif[3]) << "an Exif file starts with APP1";
    Nx::Image exif;
    // The refused file must leave the image without pixels, not a partial decode.
    EXPECT_FALSE(Decode(exif, sExif));
    EXPECT_FALSE(exif.HasPixels());
    for (const auto& k : aCases)
    {
        Nx::Image image;
        ASSERT_TRUE(Decode(image, k.sFile));
        EXPECT_EQ(k.uFormat, image.m_data.uFormat);
        EXPECT_EQ(16u, image.m_data.uWidth);
        int iComponents = 0;
        // ReferenceJpeg stores rows bottom first, so it should match the engine byte for byte; the
        // component count it returns is not checked here.
        std::vector<uint8_t> reference = NxTest::ReferenceJpeg(k.sFile, iComponents);
        EXPECT_EQ(Hex(reference.data(), reference.size()), Pixels(image));
    }
}

TEST(ImageHdr, RunLengthFileIsStoredBottomRowFirst)
{
    // Row y: every pixel (y + 1, 64, 32) x 2^(129 - 136) = ((y + 1) / 128, 0.5, 0.25).
    std::vector<uint8_t> rgbe;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            rgbe.insert(rgbe.end(), {uint8_t(y + 1), 64, 32, 129});
    Nx::Image image;
    // The Radiance exponent bias is 136 here (128 plus 8 mantissa bits), so mantissa 64 at
    // exponent 129 becomes 64 / 128 = 0.5.
    ASSERT_TRUE(Decode(image, NxTest::WriteHdr(16, 4, rgbe, true)));
    ASSERT_EQ(Nx::TF_RGB32F, image.m_data.uFormat);
    // 16 x 4 pixels, each three 4-byte floats: 768 bytes, so TF_RGB32F drops the exponent byte.
    ASSERT_EQ(16u * 4 * 12, image.m_data.pixels.Size());
    const float* pf = reinterpret_cast<const float*>(image.m_data.pixels.Data());
    for (uint32_t row = 0; row < 4; ++row)
    {
        // Stored row r holds file row 3 - r, whose red mantissa is 4 - r: stored row 0 has red 4 /
        // 128.
        float fTopRowFirst = float(4 - row) / 128; // the last file row is stored first
        // Each stored row is 16 pixels x 3 floats = 48 floats; offset 0 is the first red, and
        // offsets 46 and 47 are the green and blue of pixel 15.
        EXPECT_EQ(fTopRowFirst, pf[row * 48]) << row;
        EXPECT_EQ(0.5f, pf[row * 48 + 46]);
        EXPECT_EQ(0.25f, pf[row * 48 + 47]);
    }
}

TEST(ImageHdr, FlatFileIsTopRowFirstWithItsWarning)
{
    std::vector<uint8_t> rgbe = {128, 0, 0, 129, 0,  128, 0,  129, 0,   0, 128, 129,
                                 0,   0, 0, 0,   64, 64,  64, 130, 255, 0, 0,   136};
    NxTest::LogCapture log;
    Nx::Image image;
    ASSERT_TRUE(Decode(image, NxTest::WriteHdr(3, 2, rgbe, false)));
    EXPECT_EQ(3u, image.m_data.uWidth);
    EXPECT_EQ(2u, image.m_data.uHeight);
    const float* pf = reinterpret_cast<const float*>(image.m_data.pixels.Data());
    // Decoded in file order: 128 at exponent 129 gives 1 in its channel, an all-zero pixel gives
    // black, 64 at 130 gives 1, and 255 at 136 gives 255.
    const float afExpected[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 255, 0, 0};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(afExpected[i], pf[i]) << i;
    // The exact log text, including the space before each newline, is part of the contract.
    EXPECT_EQ(
        "[WARNING] Loading of an uncompressed Radiance file format is untested, and does not currently flip "
        "the image \n",
        log.Text());
}

TEST(ImageHdr, DamagedFilesAreRefusedOrKeepTheirZeroedRows)
{
    std::vector<uint8_t> rgbe(16 * 4 * 4, 100);
    std::string s = NxTest::WriteHdr(16, 4, rgbe, true);
    Nx::Image image;
    // Cut after the second scanline: the two rows read, the others zero.
    size_t uHeader = s.find("+X 16\n") + 6;
    // Each RLE scanline of width 16 is 4 header bytes plus 4 planes of 1 + 1 + 1 + 14 bytes, i.e.
    // 72, so the data after the header divides evenly into the four lines.
    size_t uLine = (s.size() - uHeader) / 4;
    // File rows 0 and 1 survive; stored bottom first, they land in stored rows 3 and 2, so stored
    // row 0 stays zero and stored row 3 (float 144) is set.
    ASSERT_TRUE(Decode(image, s.substr(0, uHeader + 2 * uLine)));
    const float* pf = reinterpret_cast<const float*>(image.m_data.pixels.Data());
    EXPECT_EQ(0.0f, pf[0]);
    EXPECT_NE(0.0f, pf[16 * 3 * 3]);
    // Cut inside a plane, a zero count, a wrong scanline header: refused.
    std::string sZero = s;
    // The first byte of the first plane is the run marker 130; zeroing it gives a count of zero.
    sZero[uHeader + 4] = 0;
    std::string sHeader = s;
    // The fourth header byte of the second scanline is the low byte of the width, so 15 no longer
    // matches the 16 of the resolution line.
    sHeader[uHeader + uLine + 3] = 15;
    // uHeader + uLine + 9 stops 5 bytes into the first plane of the second scanline.
    for (const std::string& bad : {s.substr(0, uHeader + uLine + 9), sZero, sHeader})
    {
        Nx::Image refused;
        NxTest::LogCapture log;
        EXPECT_FALSE(Decode(refused, bad));
        // A refusal must leave the format and the pixels at zero, even after the first scanline
        // has decoded.
        EXPECT_EQ(0u, refused.m_data.uFormat);
        EXPECT_EQ(0u, refused.m_data.pixels.Size());
    }
    // A size past the limit is refused before anything is allocated.
    Nx::Image huge;
    NxTest::LogCapture log;
    EXPECT_FALSE(Decode(huge, "#?RADIANCE\n\n-Y 100000 +X 100000\n\x02\x02\x01\x00"));
}

TEST(ImageFiles, LookupOrderAndWrappedVariants)
{
    NxTest::TempDir dir;
    NxTest::PngSettings grey;
    grey.rows = {1, 2, 3, 4};
    NxTest::PngSettings other = grey;
    other.rows = {9, 9, 9, 9};
    std::string sPng = NxTest::WritePng(grey);
    std::vector<uint8_t> rgb(8 * 8 * 3, 77);
    std::string sJpeg = NxTest::WriteJpeg(8, 8, 3, rgb);
    std::vector<uint8_t> rgbe(16 * 4 * 4, 130);
    std::string sHdr = NxTest::WriteHdr(16, 4, rgbe, true);

    // Round-trips each wrapped buffer through WrappedVariant so that any variant number the
    // wrapper does not record fails here, not in the lookups.
    auto wrap = [](const std::string& s, uint32_t uVariant)
    {
        Nx::ByteBuffer out;
        EXPECT_TRUE(
            Nx::WrapImageData(reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size()), uVariant, out));
        std::string w(reinterpret_cast<const char*>(out.Data()), out.Size());
        EXPECT_EQ(uVariant, Nx::WrappedVariant(out.Data(), out.Size()));
        return w;
    };
    // The stretch is really scrambled: the PNG signature is not in the clear.
    std::string sWrapped = wrap(sPng, 3);
    // Offset 16 of the wrapped data is compared against the 8-byte PNG signature.
    EXPECT_NE(sPng.substr(0, 8), sWrapped.substr(16, 8));

    NxTest::WriteFile(dir / "tex.jpg", sJpeg);
    NxTest::WriteFile(dir / "tex.png", NxTest::WritePng(other));
    NxTest::WriteFile(dir / "tex.opf", sWrapped);
    Nx::Image image;
    // With jpg, png and opf files under one stem, the unextended name picks the .opf, whose
    // content is the grey PNG.
    ASSERT_TRUE(Nx::LoadImage(image, (dir / "tex").c_str()));
    EXPECT_EQ("03 04 01 02", Pixels(image)) << "the .opf comes first";
    // m_sSource keeps the name as asked for, not the file found.
    EXPECT_EQ(dir / "tex", image.m_sSource.c_str());
    EXPECT_TRUE(image.m_sPending.IsEmpty());
    std::remove((dir / "tex.opf").c_str());
    ASSERT_TRUE(Nx::LoadImage(image, (dir / "tex").c_str()));
    EXPECT_EQ("09 09 09 09", Pixels(image)) << "then the .png";
    std::remove((dir / "tex.png").c_str());
    ASSERT_TRUE(Nx::LoadImage(image, (dir / "tex").c_str()));
    EXPECT_EQ(Nx::TF_RGB, image.m_data.uFormat) << "then the .jpg";
    // A name with an extension finds the file of its stem.
    ASSERT_TRUE(Nx::LoadImage(image, (dir / "tex.tga").c_str()));
    EXPECT_EQ(dir / "tex.tga", image.m_sSource.c_str());

    // A dot only in a folder name: the name variants still find the file.
    ASSERT_EQ(0, mkdir((dir / "set.d").c_str(), 0700));
    NxTest::WriteFile(dir / "set.d/img.png", sPng);
    ASSERT_TRUE(Nx::LoadImage(image, (dir / "set.d/img").c_str()));
    EXPECT_EQ("03 04 01 02", Pixels(image));

    // Variants 1 and 2 holding a JPEG and an HDR image decode as the plain files.
    Nx::Image plainJpeg, plainHdr;
    ASSERT_TRUE(Decode(plainJpeg, sJpeg));
    ASSERT_TRUE(Decode(plainHdr, sHdr));
    NxTest::WriteFile(dir / "a.opf", wrap(sJpeg, 1));
    NxTest::WriteFile(dir / "b.opf", wrap(sHdr, 2));
    ASSERT_TRUE(Nx::LoadImage(image, (dir / "a").c_str()));
    EXPECT_EQ(Pixels(plainJpeg), Pixels(image));
    ASSERT_TRUE(Nx::LoadImage(image, (dir / "b").c_str()));
    EXPECT_EQ(Pixels(plainHdr), Pixels(image));

    // Nothing under any name: false, the image kept.
    EXPECT_FALSE(Nx::LoadImage(image, (dir / "none").c_str()));
    EXPECT_EQ(Pixels(plainHdr), Pixels(image));
    EXPECT_FALSE(Nx::LoadImage(image, ""));
}

TEST(ImageFiles, ShortWrappedFilesAreRefusedWithoutReadingPastThem)
{
    NxTest::TempDir dir;
    NxTest::PngSettings grey;
    grey.rows = {1, 2, 3, 4};
    std::string sPng = NxTest::WritePng(grey);
    Nx::ByteBuffer out;
    ASSERT_TRUE(
        Nx::WrapImageData(reinterpret_cast<const uint8_t*>(sPng.data()), uint32_t(sPng.size()), 1, out));
    std::string sWrapped(reinterpret_cast<const char*>(out.Data()), out.Size());
    NxTest::LogCapture log;
    // Cut inside the header, the stretch, the PNG signature and the image data.
    for (size_t n : {size_t(4), size_t(33), size_t(34), size_t(40), sWrapped.size() - 13})
    {
        NxTest::WriteFile(dir / "cut.opf", sWrapped.substr(0, n));
        Nx::Image image;
        EXPECT_FALSE(Nx::LoadImage(image, (dir / "cut").c_str())) << n;
        EXPECT_FALSE(image.HasPixels());
    }
}

TEST(ImageFiles, DataNoCodecTakesLogsTheThreeLines)
{
    NxTest::TempDir dir;
    // A start of image followed by FF DB rather than APP0, which the JPEG codec refuses.
    NxTest::WriteFile(dir / "q.jpg", std::string("\xFF\xD8\xFF\xDB\x00\x43\x00\x01", 8));
    NxTest::LogCapture log;
    Nx::Image image;
    EXPECT_FALSE(Nx::LoadImage(image, (dir / "q").c_str()));
    // The header word is the first four bytes read little-endian: FF D8 FF DB prints as
    // 0xdbffd8ff.
    EXPECT_EQ("[IMAGE]   ERROR! No registered codec was able to parse this file \n"
              "    Filename: " +
                  dir / "q" +
                  " \n"
                  "    Header: 0xdbffd8ff \n",
              log.Text());
    Nx::Image memory;
    // With only two bytes the header word holds just those: "ab" gives 0x6261.
    EXPECT_FALSE(Decode(memory, "ab"));
    EXPECT_NE(std::string::npos,
              log.Text().find("parse the specified memory buffer \n    Header: 0x6261 \n"));
}

// The engine's textures load through the shared decoder: over its sample
// files and their cuts, the engine takes a PNG or JPEG exactly when the
// decoder does, as the decoder's rows bottom first in the format of their
// channels, and leaves nothing when it refuses; GIF is not a texture format.
TEST(ImageCodecs, SharedDecoderSamplesLoadBottomRowFirst)
{
    const auto samples = dvtest::ImageSamples();
    ASSERT_GE(samples.size(), 8u) << dvtest::ImageSampleFolder();
    NxTest::LogCapture log;
    // Indexed by channel count 1 to 4; index 0 is never used for a decoded image.
    const uint32_t auFormats[5] = {0, Nx::TF_ALPHA, Nx::TF_LUMINANCE, Nx::TF_RGB, Nx::TF_RGBA};
    for (const auto& [sName, sFile] : samples)
        for (size_t n : dvtest::SampleCuts(sFile.size()))
        {
            const std::string s = sFile.substr(0, n);
            imaging::Image shared;
            imaging::Notes notes;
            const auto* p = reinterpret_cast<const uint8_t*>(s.data());
            // The shared decoder is held to the engine's rules: a JPEG only with APP0 first, and
            // any other format except GIF.
            const bool bShared =
                imaging::Sniff(p, s.size()) == imaging::Format::Jpeg
                    ? imaging::DecodeJpeg(p, s.size(), shared, notes, imaging::JpegStart::App0)
                    : imaging::DecodeImage(p, s.size(), shared, notes) &&
                          shared.eFormat != imaging::Format::Gif;
            Nx::Image image;
            ASSERT_EQ(bShared, Decode(image, s)) << sName << " cut at " << n;
            const Nx::ImageData& d = image.m_data;
            if (!bShared)
            {
                EXPECT_EQ(0u, d.uFormat);
                EXPECT_EQ(0u, d.pixels.Size());
                continue;
            }
            ASSERT_EQ(auFormats[shared.nChannels], d.uFormat) << sName;
            ASSERT_EQ(uint32_t(shared.nWidth), d.uWidth);
            ASSERT_EQ(uint32_t(shared.nHeight), d.uHeight);
            // Both must use the same row size, so the engine's buffer is exactly RowBytes times
            // the height.
            ASSERT_EQ(shared.RowBytes() * d.uHeight, d.pixels.Size());
            // Row y of the shared decoder's first frame must equal engine row height - 1 - y.
            for (uint32_t y = 0; y < d.uHeight; ++y)
                ASSERT_TRUE(std::equal(shared.frames[0].pixels.begin() + shared.RowBytes() * y,
                                       shared.frames[0].pixels.begin() + shared.RowBytes() * (y + 1),
                                       d.pixels.Data() + shared.RowBytes() * (d.uHeight - 1 - y)))
                    << sName << " row " << y;
        }
}

// Real JPEGs of both marker orders: the engine's codec takes those whose start
// of image is followed by APP0 and refuses the others silently, as data no
// codec takes (the patcher's skin reads them all).
TEST(ImageCodecs, JpegTakenOnlyWithApp0First)
{
    const struct
    {
        const char* pcName;
        bool bTaken;
    } cases[] = {
        {"jpeg_app0_rgb", true},           {"jpeg_app0_grey", true},
        {"jpeg_app0_progressive", true},   {"jpeg_tables_first_rgb", false},
        {"jpeg_tables_first_grey", false}, {"jpeg_tables_first_progressive", false},
        {"jpeg_app0_late_rgb", false},     {"jpeg_exif", false},
    };
    NxTest::LogCapture log;
    for (const auto& c : cases)
    {
        const std::string s = dvtest::GetFile(dvtest::ImageSampleFolder() + "/" + c.pcName);
        Nx::Image image;
        EXPECT_EQ(c.bTaken, Decode(image, s)) << c.pcName;
        // Only taken files report width 24; a refused one is left with some other width.
        EXPECT_EQ(c.bTaken, image.m_data.uWidth == 24u) << c.pcName;
    }
    // No captured line may mention JPEG, so these refusals add nothing that names the codec.
    EXPECT_EQ(log.Text().find("JPEG"), std::string::npos) << log.Text();
}

TEST(ImageCodecs, RegistryListsReplacesAndAppends)
{
    Nx::Array<Nx::String> names;
    Nx::ListCodecs(names);
    // Three built-in codecs: JPG first and HDR last; the middle one is found under the lowercase
    // "png".
    ASSERT_EQ(3u, names.Count());
    EXPECT_STREQ("JPG", names[0].c_str());
    EXPECT_STREQ("HDR", names[2].c_str());
    EXPECT_TRUE(bool(Nx::FindCodec("png")));
    EXPECT_FALSE(bool(Nx::FindCodec("TGA")));
    // An empty decoder under a new name is kept but not listed.
    Nx::RegisterCodec("TGA", Nx::Codec::Decoder());
    Nx::ListCodecs(names);
    EXPECT_EQ(3u, names.Count());
}

TEST(ImageNormalMap, RampGivesGoldenColours)
{
    const float afHeights[3] = {0, 0.4f, 1};
    auto expect = [](const Nx::Array<Nx::Color4ub>& colors, const std::vector<Nx::Vector3f>& normals)
    {
        ASSERT_EQ(normals.size(), colors.Count());
        // Alpha is height x 255: 0.4 gives 102.
        const uint8_t auAlpha[3] = {0, 102, 255};
        for (uint32_t i = 0; i < colors.Count(); ++i)
        {
            Nx::Vector3f n = normals[i];
            n.Normalize();
            // The expected colour comes from the normalized normal through Color4ub's own
            // conversion, so rounding matches the engine's.
            Nx::Color4ub c(n);
            c.a = auAlpha[i];
            EXPECT_EQ(c.ToWord(), colors[i].ToWord()) << i;
        }
    };
    Nx::Array<Nx::Color4ub> colors;
    // kx = 1/3, ky = 1, kz = 2; (L - R) x ky over the clamped columns.
    Nx::MakeNormalMap(afHeights, 3, 1, colors, false, Nx::Vector3f(1, 1, 1));
    // Expected x is three times the left height minus the right: column 0 gives (0 - 0.4) x 3 =
    // -1.2, column 1 gives (0 - 1) x 3 = -3, and column 2, with its right neighbour clamped to
    // itself, gives (0.4 - 1) x 3 = -1.8.
    expect(colors, {Nx::Vector3f(-1.2f, 0, 2), Nx::Vector3f(-3, 0, 2), Nx::Vector3f(-1.8f, 0, 2)});
    Nx::MakeNormalMap(afHeights, 3, 1, colors, true, Nx::Vector3f(1, 1, 1));
    // With true, the edges wrap: column 0 takes column 2 as its left, giving (1 - 0.4) x 3 = 1.8,
    // and column 2 takes column 0 as its right, giving (0.4 - 0) x 3 = 1.2.
    expect(colors, {Nx::Vector3f(1.8f, 0, 2), Nx::Vector3f(-3, 0, 2), Nx::Vector3f(1.2f, 0, 2)});
    // Flat ground points straight up.
    const float afFlat[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    Nx::MakeNormalMap(afFlat, 2, 2, colors, false, Nx::Vector3f(1, 1, 1));
    // colors[3] is the last pixel of the 2 x 2 map, and its alpha 128 comes from the 0.5 height.
    EXPECT_EQ(Nx::Color4ub(128, 128, 255, 128).ToWord(), colors[3].ToWord());
}
} // namespace
