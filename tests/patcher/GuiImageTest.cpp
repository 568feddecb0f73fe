// The GUI toolkit's images: the three decoders, damaged files refused with a log
// line, GIF frames composited with their delays, and the manager's texture cache.
#include "GuiTestSupport.h"
#include "PatcherTestSupport.h"

#include "gui/GuiManager.h"
#include "gui/GuiResources.h"
#include "imaging/Image.h"
#include "testkit/FileReports.h"
#include "testkit/ImageSamples.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <memory>

using guitest::Canvas;
using guitest::Coord;

namespace
{
// Returns null when the decoder refuses the bytes, and copies its error text out only when a
// string is given.
std::unique_ptr<GuiImage> Decode(const std::string& s, std::string* pError = nullptr)
{
    std::string sError;
    std::unique_ptr<GuiImage> p(GuiDecodeImage(reinterpret_cast<const uint8_t*>(s.data()), s.size(), sError));
    if (pError)
        *pError = sError;
    return p;
}

uint32_t FramePixel(const GuiImage& image, int nFrame, int x, int y)
{
    return Canvas::Pixel(image.GetFrame(nFrame), x, y);
}

// The PNG's header with another width and height (the CRC made good again).
std::string WithSize(std::string s, uint32_t w, uint32_t h)
{
    for (int i = 0; i < 4; ++i)
    {
        s[16 + i] = (char)(w >> (24 - 8 * i));
        s[20 + i] = (char)(h >> (24 - 8 * i));
    }
    uLong nCrc = crc32(0, reinterpret_cast<const Bytef*>(s.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        s[29 + i] = (char)(nCrc >> (24 - 8 * i));
    return s;
}
} // namespace

TEST(GuiImage, EachDecoderGivesPremultipliedPixels)
{
    // Half-transparent white in one corner shows the premultiplication.
    const std::string sPng =
        guitest::MakePng(40, 30, [](int x, int y) { return x == 39 && y == 29 ? 0x80808080u : Coord(x, y); });
    auto pPng = Decode(sPng);
    ASSERT_NE(pPng, nullptr);
    EXPECT_EQ(pPng->GetWidth(), 40);
    EXPECT_EQ(pPng->GetHeight(), 30);
    EXPECT_EQ(pPng->GetFrameCount(), 1);
    EXPECT_EQ(FramePixel(*pPng, 0, 7, 9), Coord(7, 9));
    // The corner must come out as 0x80808080, with alpha 0x80 in the top byte.
    EXPECT_EQ(FramePixel(*pPng, 0, 39, 29), 0x80808080u);

    auto pJpeg = Decode(guitest::MakeJpeg(24, 16, 200, 40, 90));
    ASSERT_NE(pJpeg, nullptr);
    EXPECT_EQ(pJpeg->GetWidth(), 24);
    // JPEG is lossy, so the colour is checked within 4 of each value asked for, with alpha always
    // 0xFF.
    const uint32_t c = FramePixel(*pJpeg, 0, 5, 5);
    EXPECT_EQ(c >> 24, 0xFFu);
    EXPECT_NEAR((int)((c >> 16) & 0xFF), 200, 4);
    EXPECT_NEAR((int)((c >> 8) & 0xFF), 40, 4);
    EXPECT_NEAR((int)(c & 0xFF), 90, 4);
}

// The skin reads any valid JPEG, as the platform's decoder does: real files
// whose start of image is followed by APP0, by their tables, by Exif's APP1.
TEST(GuiImage, RealJpegsOfEveryMarkerOrderLoad)
{
    const char* const apcNames[] = {"jpeg_app0_rgb",          "jpeg_app0_grey",
                                    "jpeg_app0_progressive",  "jpeg_tables_first_rgb",
                                    "jpeg_tables_first_grey", "jpeg_tables_first_progressive",
                                    "jpeg_app0_late_rgb",     "jpeg_exif"};
    for (const char* pcName : apcNames)
    {
        std::string sError;
        auto p = Decode(dvtest::GetFile(dvtest::ImageSampleFolder() + "/" + pcName), &sError);
        ASSERT_NE(p, nullptr) << pcName << ": " << sError;
        EXPECT_GT(p->GetHeight(), 0) << pcName;
        EXPECT_EQ(FramePixel(*p, 0, 0, 0) >> 24, 0xFFu) << pcName;
    }
    // Without its APP0 segment a file shows the same pixels.
    auto pWith = Decode(dvtest::GetFile(dvtest::ImageSampleFolder() + "/jpeg_app0_rgb"));
    auto pWithout = Decode(dvtest::GetFile(dvtest::ImageSampleFolder() + "/jpeg_tables_first_rgb"));
    ASSERT_TRUE(pWith && pWithout);
    // Pixels are sampled every 7 columns and 5 rows across the 24 x 16 image.
    for (int y = 0; y < 16; y += 5)
        for (int x = 0; x < 24; x += 7)
            EXPECT_EQ(FramePixel(*pWith, 0, x, y), FramePixel(*pWithout, 0, x, y)) << x << "," << y;
}

TEST(GuiImage, GifFramesFollowTheirDisposalAndKeepTheirDelays)
{
    using guitest::GifFrame;
    // 1: all red. 2: green 2x2 at (2, 2), its index 0 transparent, then cleared.
    // 3: blue pixel at (0, 0) over what the clearing left.
    const std::vector<GifFrame> frames = {
        {0, 0, 4, 4, std::vector<uint8_t>(16, 1), 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR},
        {2, 2, 2, 2, {0, 2, 2, 2}, 20, DISPOSE_BACKGROUND, 0},
        {0, 0, 1, 1, {3}, 30, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR},
    };
    auto p = Decode(guitest::MakeGif(4, 4, frames));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetFrameCount(), 3);
    EXPECT_EQ(p->GetFrameDelay(0), 10);
    EXPECT_EQ(p->GetFrameDelay(2), 30);
    EXPECT_EQ(FramePixel(*p, 0, 3, 3), 0xFFFF0000u);
    // At (2, 2) frame 2 uses transparent index 0, so frame 1's red shows through.
    EXPECT_EQ(FramePixel(*p, 1, 2, 2), 0xFFFF0000u) << "transparent index shows the frame beneath";
    EXPECT_EQ(FramePixel(*p, 1, 3, 3), 0xFF00FF00u);
    // Frame 2 is disposed to the background, so its area reads 0 in frame 3. (1, 1) lies outside
    // that 2 x 2 area and stays red.
    EXPECT_EQ(FramePixel(*p, 2, 3, 3), 0u) << "disposed to the background";
    EXPECT_EQ(FramePixel(*p, 2, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(FramePixel(*p, 2, 1, 1), 0xFFFF0000u);
}

TEST(GuiImage, DamagedFilesAreRefused)
{
    const std::string sPng = guitest::MakePng(16, 16, Coord);
    const std::string sGif = guitest::MakeGif(
        4, 4, {{0, 0, 4, 4, std::vector<uint8_t>(16, 1), 10, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR}});
    const std::string sJpeg = guitest::MakeJpeg(32, 32, 10, 20, 30);
    std::string sBadCrc = sPng;
    // 20 bytes from the end lies before the final 12-byte IEND chunk, in the image data chunk.
    sBadCrc[sBadCrc.size() - 20] ^= 0x55;
    std::string sGifHuge = sGif;
    // GIF bytes 6 to 9 hold the screen width and height as little-endian 16-bit values, set here
    // to 65535 each.
    sGifHuge[6] = sGifHuge[7] = sGifHuge[8] = sGifHuge[9] = (char)0xFF;
    const struct
    {
        const char* pcName;
        std::string sBytes;
    } cases[] = {
        {"empty", ""},
        {"text", "not an image at all"},
        {"PNG signature only", sPng.substr(0, 8)},
        {"PNG cut in half", sPng.substr(0, sPng.size() / 2)},
        {"PNG with a damaged data chunk", sBadCrc},
        {"PNG of 20000 pixels a side", WithSize(sPng, 20000, 16)},
        {"PNG of 16384 x 16384 from a few bytes", WithSize(sPng, 16384, 16384)},
        {"JPEG cut in half", sJpeg.substr(0, sJpeg.size() / 2)},
        {"JPEG header only", sJpeg.substr(0, 20)},
        {"GIF cut in half", sGif.substr(0, sGif.size() / 2)},
        {"GIF of 65535 x 65535", sGifHuge},
    };
    for (const auto& c : cases)
    {
        std::string sError;
        EXPECT_EQ(Decode(c.sBytes, &sError), nullptr) << c.pcName;
        // Each refusal must also explain itself with a non-empty error.
        EXPECT_FALSE(sError.empty()) << c.pcName;
    }
}

// The skin loads through the shared decoder: over its sample files and their
// cuts, a texture loads from the file exactly when the decoder takes the bytes,
// with the decoder's frames premultiplied, and a refusal is logged with the
// file's name and leaves the texture empty.
class GuiTextureLoad : public PatcherDir
{
};

TEST_F(GuiTextureLoad, SharedDecoderSamplesLoadAsPremultipliedFrames)
{
    const auto samples = dvtest::ImageSamples();
    ASSERT_GE(samples.size(), 8u) << dvtest::ImageSampleFolder();
    FileReports reports;
    for (const auto& [sName, sFile] : samples)
        for (size_t n : dvtest::SampleCuts(sFile.size()))
        {
            const std::string s = sFile.substr(0, n);
            Put(P("sample.img"), s);
            imaging::Image shared;
            imaging::Notes notes;
            const bool bShared =
                imaging::DecodeImage(reinterpret_cast<const uint8_t*>(s.data()), s.size(), shared, notes);
            reports.Clear();
            GuiTexture texture;
            ASSERT_EQ(texture.Load("sample.img"), bShared) << sName << " cut at " << n;
            if (!bShared)
            {
                EXPECT_EQ(texture.m_pImage, nullptr);
                EXPECT_TRUE(texture.m_hBuffer.empty());
                ASSERT_EQ(reports.Count(), 1u);
                // The one report must contain the shared decoder's own error text.
                EXPECT_NE(reports.LastText().find(notes.sError), std::string::npos) << reports.LastText();
                continue;
            }
            ASSERT_EQ(texture.m_nWidth, shared.nWidth);
            ASSERT_EQ(texture.m_nHeight, shared.nHeight);
            ASSERT_EQ(texture.m_pImage->GetFrameCount(), (int)shared.frames.size());
            for (size_t f = 0; f < shared.frames.size(); ++f)
            {
                EXPECT_EQ(texture.m_pImage->GetFrameDelay((int)f), shared.frames[f].nDelay);
                for (int y = 0; y < shared.nHeight; y += 7)
                    for (int x = 0; x < shared.nWidth; x += 5)
                    {
                        const uint8_t* p =
                            &shared.frames[f].pixels[shared.RowBytes() * y + x * shared.nChannels];
                        // Grey images give g = b = r. Alpha comes from channel 2 or 4, and
                        // otherwise is 255.
                        const uint32_t a = shared.nChannels == 2 ? p[1] : shared.nChannels == 4 ? p[3] : 255;
                        const uint32_t r = p[0], g = shared.nChannels >= 3 ? p[1] : r,
                                       b = shared.nChannels >= 3 ? p[2] : r;
                        // Each channel is premultiplied with rounding: r = 200 at a = 128 gives
                        // (25600 + 127) / 255 = 100.
                        const uint32_t want = a << 24 | (r * a + 127) / 255 << 16 | (g * a + 127) / 255 << 8 |
                                              (b * a + 127) / 255;
                        ASSERT_EQ(FramePixel(*texture.m_pImage, (int)f, x, y), want)
                            << sName << " frame " << f << " at " << x << "," << y;
                    }
            }
        }
}

class GuiTextureCache : public PatcherDir
{
protected:
    GuiManager m_manager;
};

TEST_F(GuiTextureCache, ANameIsLoadedOnceAndAFailureIsNotKept)
{
    MkDir(P("skin"));
    Put(P("skin/face.png"), guitest::MakePng(20, 10, Coord));
    GuiTexture* p = m_manager.LoadTexture("skin\\FACE.png");
    ASSERT_NE(p, nullptr) << "either separator, any letter case";
    EXPECT_EQ(p->m_nWidth, 20);
    EXPECT_EQ(p->m_nHeight, 10);
    // The cached texture holds the file's bytes.
    EXPECT_EQ(p->m_hBuffer.size(), Get(P("skin/face.png")).size()) << "the file's bytes stay";
    // Gone from the disk: the second call never opens the file.
    ASSERT_EQ(::remove(P("skin/face.png").c_str()), 0);
    // The name maps to the cached texture, so removing the file does not stop the second call from
    // returning the same pointer.
    EXPECT_EQ(m_manager.LoadTexture("skin\\FACE.png"), p);

    FileReports reports;
    EXPECT_EQ(m_manager.LoadTexture("skin/later.png"), nullptr);
    // A failed load is reported but not cached: the count stays 1 and the same name is tried again
    // later.
    EXPECT_EQ(m_manager.GetTextureCount(), 1u);
    EXPECT_EQ(reports.Count(), 1u);
    Put(P("skin/later.png"), guitest::MakePng(4, 4, Coord));
    EXPECT_NE(m_manager.LoadTexture("skin/later.png"), nullptr) << "tried again";

    std::string sDamaged = guitest::MakePng(8, 8, Coord);
    sDamaged.resize(sDamaged.size() - 30);
    Put(P("skin/damaged.png"), sDamaged);
    reports.Clear();
    EXPECT_EQ(m_manager.LoadTexture("skin/damaged.png"), nullptr);
    ASSERT_EQ(reports.Count(), 1u);
    // The damaged file's report names it, and the count reaches 2 with later.png now loaded.
    EXPECT_NE(reports.LastText().find("skin/damaged.png"), std::string::npos) << reports.LastText();
    EXPECT_EQ(m_manager.GetTextureCount(), 2u);

    Put(P("direct.jpg"), guitest::MakeJpeg(8, 8, 0, 0, 0));
    GuiTexture* pDirect = m_manager.LoadTextureDirect("direct.jpg");
    ASSERT_NE(pDirect, nullptr);
    // LoadTextureDirect keeps no copy of the file's bytes.
    EXPECT_TRUE(pDirect->m_hBuffer.empty()) << "decoded straight from the file";
}

TEST_F(GuiTextureCache, ResourceTexturesAreCachedByType)
{
    GuiTexture* p = m_manager.LoadResourceTexture(kGuiSkinResourceId, "png");
    ASSERT_NE(p, nullptr);
    EXPECT_GT(p->m_nWidth, 0);
    // The cache is keyed by type, so a different id with "png" returns the cached texture.
    EXPECT_EQ(m_manager.LoadResourceTexture(7, "png"), p) << "the type is the key, not the id";
    FileReports reports;
    EXPECT_EQ(m_manager.LoadResourceTexture(kGuiSkinResourceId, "gif"), nullptr);
    EXPECT_EQ(reports.Count(), 1u);
    // The skin resource offers no "gif", and that miss is reported once. GuiFindResource with a
    // null type finds nothing.
    EXPECT_EQ(GuiFindResource(kGuiSkinResourceId, nullptr), nullptr);
}
