// Textures against the recording OpenGL table: lazy loading by name, the
// default sampler states, the upload and its size in memory, cube maps,
// memory content, deferred deletion, failed uploads and saving.
#include "testkit/engine/GraphicsFakes.h"
#include "ImageSupport.h"
#include "TestSupport.h"

#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "gl/NxGLTexture.h"
#include "render/NxTextureFormat.h"

#include <gtest/gtest.h>

using namespace NxTest;
using Nx::GLTexture;

namespace
{
// Builds an in-memory PNG of uSide × uSide RGBA pixels in which every byte is uShade, so images
// made with different shades differ in content but not in size.
std::string RgbaPng(uint32_t uSide, uint8_t uShade)
{
    NxTest::PngSettings k;
    k.uWidth = k.uHeight = uSide;
    k.iColorType = PNG_COLOR_TYPE_RGBA;
    k.rows.assign(size_t(uSide) * uSide * 4, uShade);
    return NxTest::WritePng(k);
}

// One row of the defaults table: the size and format given to Create, and the filtering and wrap
// mode that Prepare must settle on.
struct DefaultCase
{
    uint32_t uWidth, uHeight, uFormat;
    uint32_t uFiltering, uWrapMode;
};

TEST(Texture, DefaultFilteringAndWrapFollowSizeAndFormat)
{
    GlFixture f;
    TestController graphics;
    const DefaultCase aCases[] = {
        {1, 1, Nx::TF_RGBA, Nx::TFILTER_NEAREST, Nx::TWRAP_CLAMP_TO_EDGE},
        {3, 5, Nx::TF_RGBA, Nx::TFILTER_NEAREST, Nx::TWRAP_CLAMP_TO_EDGE},
        {256, 128, Nx::TF_RGBA, Nx::TFILTER_ANISOTROPIC, Nx::TWRAP_REPEAT},
        {256, 256, Nx::TF_RGB32F, Nx::TFILTER_LINEAR, Nx::TWRAP_CLAMP_TO_EDGE},
        {64, 64, Nx::TF_DEPTH, Nx::TFILTER_ANISOTROPIC, Nx::TWRAP_CLAMP_TO_ONE},
    };
    // Each case gets a fresh texture, so no state from an earlier case can carry into the next.
    for (const DefaultCase& k : aCases)
    {
        GLTexture t("t", &graphics);
        ASSERT_TRUE(t.Create(nullptr, k.uWidth, k.uHeight, 1, k.uFormat, k.uFormat));
        // TFILTER_DEFAULT leaves the choice to Prepare; per the table, 1 × 1 and 3 × 5 RGBA get
        // nearest and edge clamping, 256 × 128 RGBA gets anisotropic and repeat, the float format
        // gets linear and the depth format gets clamp to one.
        t.SetFiltering(Nx::TFILTER_DEFAULT);
        EXPECT_NE(0u, t.Prepare());
        EXPECT_EQ(k.uFiltering, t.GetFiltering()) << k.uWidth << "x" << k.uHeight;
        EXPECT_EQ(k.uWrapMode, t.GetWrapMode()) << k.uWidth << "x" << k.uHeight;
    }
}

// The name is only read: before the first Prepare it is 0 and asks nothing of
// OpenGL, a pending change stays pending, and Prepare does the work.
TEST(Texture, GetHandleOnlyReadsTheNameAndPrepareUploads)
{
    GlFixture f;
    TestController graphics;
    GLTexture t("t", &graphics);
    ASSERT_TRUE(t.Create(nullptr, 4, 4, 1, Nx::TF_RGBA, Nx::TF_RGBA));
    // Clearing the recorder here means the checks see only what GetHandle and Prepare do, not what
    // Create did.
    f.rec.Clear();
    EXPECT_EQ(0u, t.GetHandle());
    EXPECT_EQ(Calls{}, f.Take());
    uint32_t uName = t.Prepare();
    ASSERT_NE(0u, uName);
    EXPECT_FALSE(f.Take().empty());
    t.SetWrapMode(Nx::TWRAP_MIRROR);
    EXPECT_EQ(uName, t.GetHandle());
    EXPECT_EQ(Calls{}, f.Take()) << "the changed wrap mode waits for Prepare";
    EXPECT_EQ(uName, t.Prepare());
    // The second Prepare sends at least one glTexParameteri, carrying the changed wrap mode.
    EXPECT_FALSE(OnlyCalls(f.Take(), {"glTexParameteri"}).empty());
}

TEST(Texture, UploadAppliesStatesOnceAndAMipmappedFilteringIsLinearWithoutMipmaps)
{
    GlFixture f;
    TestController graphics;
    GLTexture t("t", &graphics);
    ASSERT_TRUE(t.Create(nullptr, 256, 128, 1, Nx::TF_RGBA, Nx::TF_RGBA));
    t.SetFiltering(Nx::TFILTER_DEFAULT);
    f.rec.Clear();
    // Prepare returns the new name, 1, and every later bind in this test uses it.
    EXPECT_EQ(1u, t.Prepare());
    // The upload order is a name, a bind, the image with no data, an error check, and then every
    // sampler state once; with no mipmaps the default filtering goes out as plain GL_LINEAR for
    // both min and mag.
    Calls expected = {GlCall("glGenTextures", 1),
                      GlCall("glBindTexture", GL_TEXTURE_2D, 1),
                      GlCall("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA, 256, 128, 0, GL_RGB, GL_UNSIGNED_BYTE,
                             static_cast<const void*>(nullptr)),
                      GlCall("glGetError"),
                      GlCall("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR),
                      GlCall("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR),
                      GlCall("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT),
                      GlCall("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT),
                      GlCall("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_REPEAT)};
    EXPECT_EQ(expected, f.Take());
    // RGBA counts 4 bytes per texel: 256 × 128 × 4 = 131072.
    EXPECT_EQ(256u * 128 * 4, t.GetSizeInMemory());
    EXPECT_EQ(1u, t.Prepare());
    // An unchanged texture costs no OpenGL calls on later Prepares.
    EXPECT_EQ(Calls{}, f.Take());
    // A change binds once and sends only itself.
    t.SetWrapMode(Nx::TWRAP_CLAMP_TO_ZERO);
    t.Prepare();
    // Clamping to zero is sent as the border mode with a border colour of all zeros.
    const float afZero[4] = {0, 0, 0, 0};
    EXPECT_EQ((Calls{GlCall("glBindTexture", GL_TEXTURE_2D, 1),
                     GlCall("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER),
                     GlCall("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER),
                     GlCall("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_BORDER),
                     GlCall("glTexParameterfv", GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, afZero)}),
              f.Take());
}

class CubeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The faces are passed to LoadCube in this order, with shades 0, 10, … 50.
        const char* apcFaces[6] = {"pz", "nz", "py", "px", "ny", "nx"};
        for (int i = 0; i < 6; ++i)
            NxTest::WriteFile(dir / (std::string(apcFaces[i]) + ".png"), RgbaPng(64, uint8_t(10 * i)));
        // A 32-pixel face for the mismatch test, half the 64 pixels of the others.
        NxTest::WriteFile(dir / "small.png", RgbaPng(32, 1));
    }
    // pcLast replaces the sixth face so a test can slip in the smaller image; the paths carry no
    // extension, yet LoadCube succeeds on the .png files.
    bool LoadCube(GLTexture& t, const char* pcLast = "nx")
    {
        return t.LoadCube((dir / "pz").c_str(), (dir / "nz").c_str(), (dir / "py").c_str(),
                          (dir / "px").c_str(), (dir / "ny").c_str(), (dir / pcLast).c_str(), 0);
    }
    NxTest::TempDir dir;
};

TEST_F(CubeTest, SixFacesInTheirOrderAndTheirSizeInMemory)
{
    GlFixture f;
    TestController graphics;
    GLTexture t("sky", &graphics);
    ASSERT_TRUE(LoadCube(t));
    // GetSource reports the faces in px, nx, py, ny, pz, nz order, whatever order LoadCube
    // received them in.
    const char* apcOrder[6] = {"px", "nx", "py", "ny", "pz", "nz"};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(dir / apcOrder[i], t.GetSource(i).c_str()) << i;
    // An index past the six faces gives the source of the first face.
    EXPECT_EQ(dir / "px", t.GetSource(7).c_str());
    EXPECT_EQ(uint32_t(Nx::ITexture::TYPE_CUBE), t.GetType());
    t.SetFiltering(Nx::TFILTER_LINEAR);
    EXPECT_NE(0u, t.Prepare());
    // Six 64 × 64 RGBA faces take 64 × 64 × 4 × 6 = 98304 bytes, and the same amount is added to
    // the shared count of texture bytes.
    EXPECT_EQ(98304u, t.GetSizeInMemory());
    EXPECT_EQ(98304u, Nx::GLState().caps.uTextureBytes);
    EXPECT_EQ(uint32_t(Nx::TWRAP_CLAMP_TO_EDGE), t.GetWrapMode());
}

TEST_F(CubeTest, MipmapsCountTheWholeChainFromLevelOneThree)
{
    GlFixture f(1.3f);
    TestController graphics;
    GLTexture t("sky", &graphics);
    ASSERT_TRUE(LoadCube(t));
    t.SetFiltering(Nx::TFILTER_MIPMAP);
    f.rec.Clear();
    t.Prepare();
    // The whole chain per face is 64² + 32² + … + 1² = 5461 texels; × 4 bytes × 6 faces = 131064.
    EXPECT_EQ(131064u, t.GetSizeInMemory());
    EXPECT_EQ(131064u, Nx::GLState().caps.uTextureBytes);
    Calls calls = f.Take();
    // Call 9 of the upload sets the min filter, GL_LINEAR_MIPMAP_NEAREST for TFILTER_MIPMAP, and
    // one glGenerateMipmapEXT as the last call builds the chain.
    EXPECT_EQ(GlCall("glTexParameteri", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST),
              calls.at(9));
    EXPECT_EQ(GlCall("glGenerateMipmapEXT", GL_TEXTURE_CUBE_MAP), calls.back());
    // Dirty mipmaps are made again at the next use.
    t.InvalidateMipmaps();
    t.Prepare();
    EXPECT_EQ((Calls{GlCall("glBindTexture", GL_TEXTURE_CUBE_MAP, 1),
                     GlCall("glGenerateMipmapEXT", GL_TEXTURE_CUBE_MAP)}),
              f.Take());
}

TEST_F(CubeTest, FacesOfDifferentSizesAreRefusedWithAWarning)
{
    GlFixture f;
    TestController graphics;
    GLTexture t("sky", &graphics);
    NxTest::LogCapture log;
    // The 32-pixel sixth face does not match the 64-pixel others, so the whole cube is refused and
    // the warning names the texture.
    EXPECT_FALSE(LoadCube(t, "small"));
    EXPECT_EQ("[WARNING] Width and height parameters didn't match on a potential cube map texture 'sky' \n",
              log.Text());
    // Nothing is kept: the format stays 0 and the texture reports itself not valid.
    EXPECT_EQ(0u, t.GetFormat());
    EXPECT_FALSE(t.IsValid()) << "not pending: the name is not tried";
}

TEST(Texture, MipmappedOnePixelDxt1CountsOneByte)
{
    GlFixture f(1.3f);
    TestController graphics;
    GLTexture t("t", &graphics);
    const uint8_t au[4] = {1, 2, 3, 4};
    ASSERT_TRUE(t.Create(au, 1, 1, 1, Nx::TF_RGBA, Nx::TF_DXT1));
    t.SetFiltering(Nx::TFILTER_MIPMAP);
    t.Prepare();
    EXPECT_EQ(1u, t.GetSizeInMemory());
}

TEST(Texture, LoadedByNameOnFirstUseJpegNamesBecomeDxt3)
{
    GlFixture f;
    TestController graphics;
    NxTest::TempDir dir;
    std::vector<uint8_t> rgb(4 * 4 * 3, 50);
    NxTest::WriteFile(dir / "photo.jpg", NxTest::WriteJpeg(4, 4, 3, rgb));
    GLTexture byFile((dir / "photo.jpg").c_str(), &graphics);
    GLTexture byStem((dir / "photo").c_str(), &graphics);
    // The constructor only records the name, so the format is still 0.
    EXPECT_EQ(0u, byFile.GetFormat()) << "nothing is read before the first use";
    // IsValid counts as a use: it reads the file, and afterwards the format is known.
    EXPECT_TRUE(byFile.IsValid());
    // A name ending in .jpg gets DXT3 as both the requested and the actual format.
    EXPECT_EQ(uint32_t(Nx::TF_DXT3), byFile.GetFormat());
    EXPECT_EQ(uint32_t(Nx::TF_DXT3), byFile.GetRequestedFormat());
    EXPECT_TRUE(byStem.IsValid());
    // Found by its stem, the same image loads as plain RGB.
    EXPECT_EQ(uint32_t(Nx::TF_RGB), byStem.GetFormat());
    EXPECT_FALSE(byStem.IsSerializable()) << "made by lookup: not saved";
}

TEST(Texture, ReleaseReloadsAndTheStatisticsReturnToTheSameValue)
{
    GlFixture f;
    TestController graphics;
    NxTest::TempDir dir;
    NxTest::WriteFile(dir / "grey.png", RgbaPng(16, 7));
    GLTexture t((dir / "grey").c_str(), &graphics);
    uint32_t uFirst = t.Prepare();
    ASSERT_NE(0u, uFirst);
    // A 16 × 16 RGBA image adds 1024 bytes to the shared statistics.
    uint32_t uBytes = Nx::GLState().caps.uTextureBytes;
    EXPECT_EQ(16u * 16 * 4, uBytes);
    // Release takes the bytes off at once, but the deletion only waits as a callback of the
    // graphics object.
    t.Release();
    EXPECT_EQ(0u, Nx::GLState().caps.uTextureBytes);
    EXPECT_EQ(1u, graphics.PendingCallbacks());
    f.rec.Clear();
    // BeginScene runs the waiting callback, which deletes name 1.
    graphics.BeginScene();
    EXPECT_EQ(Calls{GlCall("glDeleteTextures", 1, std::string("[1]"))}, f.Take());
    // The next Prepare reads the file again, and the statistics return to 1024.
    EXPECT_NE(0u, t.Prepare());
    EXPECT_EQ(uBytes, Nx::GLState().caps.uTextureBytes);
}

TEST(Texture, FailedUploadIsRememberedUntilTheContentIsReplaced)
{
    GlFixture f;
    TestController graphics;
    NxTest::TempDir dir;
    NxTest::WriteFile(dir / "big.png", RgbaPng(8, 7));
    GLTexture t((dir / "big").c_str(), &graphics);
    // The next glGetError reports out of memory, so the upload that comes before it fails.
    f.rec.PushError(GL_OUT_OF_MEMORY);
    NxTest::LogCapture log;
    EXPECT_EQ(0u, t.Prepare());
    EXPECT_TRUE(t.UploadFailed());
    EXPECT_EQ(0u, Nx::GLState().caps.uTextureBytes);
    f.rec.Clear();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0u, t.Prepare());
    EXPECT_FALSE(t.IsValid());
    EXPECT_EQ(Calls{}, f.Take()) << "no reload, no upload";
    EXPECT_EQ("[WARNING] GL_OUT_OF_MEMORY \n"
              "[WARNING] glTexImage returned: 'GL_OUT_OF_MEMORY' \n",
              log.Text());
    // Release clears the failure, so the next Prepare loads and uploads again and succeeds.
    t.Release();
    EXPECT_NE(0u, t.Prepare());
}

TEST(Texture, CreateFromMemory)
{
    GlFixture f;
    TestController graphics;
    GLTexture t("t", &graphics);
    const float af[2] = {0.5f, 0.25f};
    // Two floats are given as TF_FLOAT and stored as TF_RGBA; at 2 × 1 the texture gets nearest
    // filtering.
    ASSERT_TRUE(t.Create(af, 2, 1, 1, Nx::TF_FLOAT, Nx::TF_RGBA));
    EXPECT_EQ(uint32_t(Nx::TF_RGBA), t.GetFormat());
    EXPECT_EQ(uint32_t(Nx::TFILTER_NEAREST), t.GetFiltering());
    // Storage only: up to the largest size the driver reports (2048 here).
    EXPECT_FALSE(t.Create(nullptr, 4096, 16, 1, Nx::TF_RGBA, Nx::TF_RGBA));
    // A zero side is refused just like an oversized one.
    EXPECT_FALSE(t.Create(nullptr, 0, 16, 1, Nx::TF_RGBA, Nx::TF_RGBA));
    EXPECT_TRUE(t.Create(nullptr, 2048, 16, 1, Nx::TF_RGBA, Nx::TF_RGBA));
    // Source formats without an upload layout or size are refused.
    const uint8_t au[64] = {};
    // A DXT1 source and a TF_DEFAULT source are refused, while RGBA data may still be stored as
    // TF_DXTN.
    EXPECT_FALSE(t.Create(au, 4, 4, 1, Nx::TF_DXT1, Nx::TF_DXT1));
    EXPECT_FALSE(t.Create(au, 4, 4, 1, Nx::TF_DEFAULT, Nx::TF_RGBA));
    EXPECT_TRUE(t.Create(au, 4, 4, 1, Nx::TF_RGBA, Nx::TF_DXTN));
}

// The rectangle goes to the texture's own name; the 2D binding then comes
// back from what the controller bound on the active unit, never from a query
// of OpenGL (a stall on real drivers). A unit without a 2D texture gets none
// back: the controller binds afresh when it turns 2D on.
TEST(Texture, UpdateReplacesARectangleAndPutsBackTheControllersBinding)
{
    GlFixture f(1.3f); // with the volume upload
    TestController graphics;
    GLTexture t("glyphs", &graphics);
    const uint8_t au[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(t.Update(au, 0, 0, 3, 2)) << "nothing to update before the upload";
    ASSERT_TRUE(t.Create(nullptr, 64, 64, 1, Nx::TF_ALPHA, Nx::TF_ALPHA));
    // uHandle is the name each case's update binds on GL_TEXTURE_2D.
    uint32_t uHandle = t.Prepare();
    // The first argument is the name each fake reports, as the restored bind of 9 shows; the cube
    // lives on another target.
    FakeTexture other(9), cube(7, Nx::ITexture::TYPE_CUBE);
    const struct
    {
        const char* pcUnit;
        Nx::ITexture* pOnUnit;
        Calls restore;
    } aCases[] = {{"another 2D texture", &other, {GlCall("glBindTexture", GL_TEXTURE_2D, 9)}},
                  {"the updated texture", &t, {}},
                  {"a cube map", &cube, {}},
                  {"nothing", nullptr, {}}};
    for (const auto& k : aCases)
    {
        SCOPED_TRACE(k.pcUnit);
        graphics.SetTexture(k.pOnUnit);
        f.rec.Clear();
        // The rectangle at (4, 5), 3 × 2, goes out tightly packed (alignment 1, row length 0),
        // with the pixel-store state saved and restored by the client attribute push and pop
        // around it.
        EXPECT_TRUE(t.Update(au, 4, 5, 3, 2));
        Calls expected = {GlCall("glPushClientAttrib", GL_CLIENT_PIXEL_STORE_BIT),
                          GlCall("glPixelStorei", GL_UNPACK_LSB_FIRST, 0),
                          GlCall("glPixelStorei", GL_UNPACK_ROW_LENGTH, 0),
                          GlCall("glPixelStorei", GL_UNPACK_ALIGNMENT, 1),
                          GlCall("glBindTexture", GL_TEXTURE_2D, uHandle),
                          GlCall("glTexSubImage2D", GL_TEXTURE_2D, 0, 4, 5, 3, 2, GL_ALPHA, GL_UNSIGNED_BYTE,
                                 static_cast<const void*>(au))};
        // Only a different 2D texture on the unit is bound again; when the unit holds the updated
        // texture itself, a cube map or nothing, no bind is added.
        expected.insert(expected.end(), k.restore.begin(), k.restore.end());
        expected.push_back(GlCall("glPopClientAttrib"));
        EXPECT_EQ(expected, f.Take());
        // The controller's cache stays true: asked again, it binds nothing.
        graphics.SetTexture(k.pOnUnit);
        EXPECT_TRUE(OnlyCalls(f.Take(), {"glBindTexture"}).empty());
    }

    // A volume does not bind on the 2D target: the rectangle would land in
    // whatever texture is bound there.
    GLTexture volume("volume", &graphics);
    const uint8_t auVolume[8] = {};
    ASSERT_TRUE(volume.Create(auVolume, 2, 2, 2, Nx::TF_ALPHA, Nx::TF_ALPHA));
    ASSERT_NE(0u, volume.Prepare());
    f.rec.Clear();
    EXPECT_FALSE(volume.Update(au, 0, 0, 1, 1));
    EXPECT_EQ(Calls{}, f.Take());
}

TEST(Texture, SaveWritesALookedUpTextureOnlyOnceASetterChangedIt)
{
    GlFixture f;
    TestController graphics;
    NxTest::TempDir dir;
    NxTest::WriteFile(dir / "wall.png", RgbaPng(4, 3));
    GLTexture t((dir / "wall").c_str(), &graphics);
    ASSERT_TRUE(t.IsValid());
    Nx::TreeNode root;
    // A texture made by lookup is not saved, and Save adds nothing to the tree.
    EXPECT_FALSE(t.Save(root));
    EXPECT_EQ(0u, root.Count());
    // Any setter makes the texture savable.
    t.SetFiltering(Nx::TFILTER_NEAREST);
    ASSERT_TRUE(t.Save(root));
    const Nx::TreeNode* pNode = root.FindChild("Texture");
    ASSERT_NE(nullptr, pNode);
    EXPECT_STREQ("Nearest", pNode->FindChild("Filtering")->Value().GetString()->c_str());
    // The format is written as Default because none was asked for, and the source is the lookup
    // name without its extension.
    EXPECT_STREQ("Default", pNode->FindChild("Format")->Value().GetString()->c_str());
    EXPECT_STREQ((dir / "wall").c_str(), pNode->FindChild("Source")->Value().GetString()->c_str());

    // Read back into a new texture: the same source, format and filtering.
    GLTexture again("again", &graphics);
    EXPECT_TRUE(again.Load(*pNode, false));
    EXPECT_EQ(uint32_t(Nx::TFILTER_NEAREST), again.GetFiltering());
    // Loading the node brings back the filtering, and the format comes from the PNG, RGBA.
    EXPECT_EQ(uint32_t(Nx::TF_RGBA), again.GetFormat());
}
} // namespace
