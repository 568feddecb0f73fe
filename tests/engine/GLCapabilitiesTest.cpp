// The capability check, the extension test and the error check against
// scripted drivers of the recording table.
#include "testkit/engine/GraphicsFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace NxTest;

namespace
{
// Each test builds a fresh fixture, so the recorder member is constructed before SetUp runs and
// the state SetUp resets is the recorder's own, as the GlContextState tests below show.
class Capabilities : public testing::Test
{
protected:
    // The check runs once per state, so resetting here and in TearDown lets every test see a
    // first, reporting check.
    void SetUp() override { Nx::ResetCapabilitiesForTests(); }
    void TearDown() override { Nx::ResetCapabilitiesForTests(); }

    // A driver with the limits of Mesa's software renderer.
    void ScriptDriver(const char* pcVersion, const char* pcExtensions)
    {
        // These strings are what the recorder answers to glGetString; the GL_VERSION text is
        // parsed by its leading number, as the report in the first test shows with "4.5[...]".
        rec.SetString(GL_RENDERER, "llvmpipe (LLVM 15.0.6, 256 bits)");
        rec.SetString(GL_VENDOR, "Mesa");
        rec.SetString(GL_VERSION, pcVersion);
        rec.SetString(GL_SHADING_LANGUAGE_VERSION, "4.50");
        rec.SetString(GL_EXTENSIONS, pcExtensions);
        // Integer limits answered to glGetIntegerv; the anisotropy limit of 16 is what
        // GetDefaultAnisotropy later clamps to.
        rec.SetInteger(GL_MAX_TEXTURE_UNITS, 8);
        rec.SetInteger(GL_MAX_TEXTURE_COORDS, 8);
        rec.SetInteger(GL_MAX_TEXTURE_SIZE, 16384);
        rec.SetInteger(GL_MAX_LIGHTS, 8);
        rec.SetInteger(GL_MAX_COLOR_ATTACHMENTS_EXT, 8);
        rec.SetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16);
    }
    // True if any optional entry point was filled; a check that confirms no tier above the base
    // must leave all five null.
    static bool AnyExtensionLoaded()
    {
        return Nx::gl.glActiveTextureARB || Nx::gl.glBindBuffer || Nx::gl.glCreateShaderObjectARB ||
               Nx::gl.glGenQueriesARB || Nx::gl.SwapIntervalEXT;
    }

    Nx::GlRecorder rec;
};

// Holds every extension the 2.0 tier needs, so only the version string or a missing function can
// hold a driver below that tier.
const char* const s_pcFull = "GL_ARB_depth_texture GL_EXT_framebuffer_object GL_ARB_vertex_buffer_object "
                             "GL_ARB_draw_buffers GL_EXT_packed_depth_stencil GL_ARB_half_float_pixel "
                             "GL_ARB_texture_float GL_ARB_occlusion_query GL_ARB_shader_objects "
                             "GL_ARB_fragment_shader GL_ARB_vertex_shader GL_EXT_texture_filter_anisotropic";

// Asking for 1.0 still yields 1.1, and at that level no optional entry point is loaded even though
// the driver offers everything.
TEST_F(Capabilities, LevelOneLoadsNothingAndWritesTheReport)
{
    ScriptDriver("4.5 (Compatibility Profile) Mesa 22.3.6", s_pcFull);
    NxTest::LogCapture log;
    EXPECT_TRUE(Nx::CheckCapabilities(1.0f));
    EXPECT_FALSE(AnyExtensionLoaded());
    const Nx::GLCapabilities& c = Nx::GLState().caps;
    EXPECT_TRUE(c.bChecked);
    EXPECT_FLOAT_EQ(1.1f, c.fLevel);
    // With only the base tier confirmed, every feature flag stays off whatever the extension list
    // says.
    EXPECT_FALSE(c.bBufferObjects || c.bShaderPrograms || c.bDrawBuffers || c.bOcclusionQueries ||
                 c.bPackedDepthStencil || c.bFloatTextures || c.bHalfFloatPixels);
    EXPECT_EQ(16u, c.uMaxAnisotropy);
    // Image units are reported as 1 here although the driver answers 8 texture units; anisotropy,
    // in contrast, comes straight from the driver.
    EXPECT_EQ(1u, c.uMaxTextureImageUnits);
    EXPECT_EQ("[OPENGL]\tVideo Card: \n"
              "    Renderer:               llvmpipe (LLVM 15.0.6, 256 bits) \n"
              "    Vendor:                 Mesa \n"
              "    Version:                4.5[4.5 (Compatibility Profile) Mesa 22.3.6] \n"
              "    Checked Version:        1.1[complete] \n"
              "    Shader:                 4.5 \n"
              "    Max Texture Units:      8 \n"
              "    Max Texture Image Units:1 \n"
              "    Max Texture Size:       16384 \n"
              "    Max Texture Coords:     8 \n"
              "    Max Lights:             8 \n"
              "    Max Color Attach:       8 \n"
              "    Packed Depth Stencil:   Not supported \n",
              log.Text());
}

// A 1.4 driver without shader or draw-buffer extensions, asked for 2.0, stops at 1.3 yet gets that
// tier's entry points.
TEST_F(Capabilities, OldDriverConfirmsOnlyTheFirstTierAndASecondCallChangesNothing)
{
    ScriptDriver("1.4", "GL_ARB_depth_texture GL_ARB_vertex_buffer_object");
    NxTest::LogCapture log;
    EXPECT_TRUE(Nx::CheckCapabilities(2.0f));
    EXPECT_FLOAT_EQ(1.3f, Nx::GLState().caps.fLevel);
    EXPECT_TRUE(Nx::gl.glActiveTextureARB != nullptr);
    EXPECT_TRUE(Nx::gl.SwapIntervalEXT != nullptr);
    EXPECT_FALSE(Nx::GLState().caps.bBufferObjects);
    EXPECT_FALSE(Nx::GLState().caps.bShaderPrograms);
    EXPECT_NE(std::string::npos, log.Text().find("    Checked Version:        1.3[complete] \n"));

    // The driver is rescripted as a full one, but the check already ran for this state, so the
    // second call must keep 1.3.
    rec.Clear();
    rec.SetString(GL_VERSION, "4.5");
    rec.SetString(GL_EXTENSIONS, s_pcFull);
    EXPECT_TRUE(Nx::CheckCapabilities(2.0f));
    EXPECT_FLOAT_EQ(1.3f, Nx::GLState().caps.fLevel);
    EXPECT_FALSE(Nx::GLState().caps.bBufferObjects);
    // The repeated check issues no driver call at all.
    EXPECT_EQ(Calls{}, rec.Take());
}

// A 2.1 driver with GLSL 1.20 reaches the full 2.0 tier, and the check logs nothing.
TEST_F(Capabilities, FullDriverPassesSilently)
{
    ScriptDriver("2.1 Mesa", s_pcFull);
    rec.SetString(GL_SHADING_LANGUAGE_VERSION, "1.20");
    NxTest::LogCapture log;
    EXPECT_TRUE(Nx::CheckCapabilities(2.0f));
    EXPECT_FLOAT_EQ(2.0f, Nx::GLState().caps.fLevel);
    EXPECT_TRUE(Nx::GLState().caps.bBufferObjects && Nx::GLState().caps.bShaderPrograms &&
                Nx::GLState().caps.bDrawBuffers && Nx::GLState().caps.bPackedDepthStencil &&
                Nx::GLState().caps.bOcclusionQueries);
    // These two flags stay off even with the full extension list.
    EXPECT_FALSE(Nx::GLState().caps.bMixedFormatTargets || Nx::GLState().caps.bAlphaOnlyTargets);
    EXPECT_EQ("", log.Text());
}

// A missing required function refuses its tier, leaving 1.1 for a 1.5 request; a missing optional
// one is logged and nothing more.
TEST_F(Capabilities, MissingFunctionIsLoggedAndTheTierRefused)
{
    ScriptDriver("1.4", "GL_ARB_depth_texture");
    rec.SetMissing("glTexImage3DEXT");
    rec.SetMissing("glGenQueriesARB"); // optional: only logged
    NxTest::LogCapture log;
    EXPECT_TRUE(Nx::CheckCapabilities(1.5f));
    EXPECT_FLOAT_EQ(1.1f, Nx::GLState().caps.fLevel);
    std::string s = log.Text();
    EXPECT_NE(std::string::npos, s.find("[OPENGL]  ERROR! Function not supported: 'glTexImage3DEXT' \n"));
    EXPECT_NE(std::string::npos, s.find("[OPENGL]  ERROR! Function not supported: 'glGenQueriesARB' \n"));
    // An unconfirmed tier leaves no entry point to call through.
    EXPECT_FALSE(AnyExtensionLoaded());
}

// HasExtension matches any substring of the list, so "GL_ARB_occlusion" is found inside
// "GL_ARB_occlusion_query"; the second argument picks ERROR over WARNING in the log.
TEST_F(Capabilities, ExtensionIsASubstringOfTheListReadOnce)
{
    ScriptDriver("1.1", "GL_EXT_bgra GL_ARB_occlusion_query");
    NxTest::LogCapture log;
    EXPECT_TRUE(Nx::HasExtension("GL_ARB_occlusion", false));
    EXPECT_FALSE(Nx::HasExtension("GL_ARB_multisample", false));
    EXPECT_FALSE(Nx::HasExtension("GL_EXT_blend", true));
    // Three lookups cost one glGetString, so the list is read once and kept.
    EXPECT_EQ(Calls{GlCall("glGetString", GL_EXTENSIONS)}, rec.Take());
    EXPECT_EQ("[OPENGL]  WARNING! not supported: 'GL_ARB_multisample' \n"
              "[OPENGL]  ERROR! not supported: 'GL_EXT_blend' \n",
              log.Text());
}

// No pending error gives nullptr and logs nothing; a known code is named, and an unknown one is
// logged in hex before the generic name.
TEST_F(Capabilities, ErrorCheckNamesAndLogsTheError)
{
    NxTest::LogCapture log;
    EXPECT_EQ(nullptr, Nx::CheckGLError());
    rec.PushError(GL_OUT_OF_MEMORY);
    EXPECT_STREQ("GL_OUT_OF_MEMORY", Nx::CheckGLError());
    rec.PushError(0x1234);
    EXPECT_STREQ("Unknow OpenGL error", Nx::CheckGLError());
    EXPECT_EQ("[WARNING] GL_OUT_OF_MEMORY \n"
              "[OPENGL]  Unknow error: '0x1234' \n"
              "[WARNING] Unknow OpenGL error \n",
              log.Text());
}

// Trace: textures 100 (peak 100), buffers 50 (peak total 150), textures 20, buffers 60 (peak 60),
// then subtracting 1000 clamps buffers at 0.
TEST_F(Capabilities, MemoryStatisticsKeepTheirPeaks)
{
    Nx::AddTextureBytes(100);
    Nx::AddBufferBytes(50);
    Nx::SubTextureBytes(80);
    Nx::AddBufferBytes(10);
    Nx::SubBufferBytes(1000); // never below zero
    const Nx::GLCapabilities& c = Nx::GLState().caps;
    EXPECT_EQ(20u, c.uTextureBytes);
    EXPECT_EQ(0u, c.uBufferBytes);
    EXPECT_EQ(100u, c.uPeakTextureBytes);
    EXPECT_EQ(60u, c.uPeakBufferBytes);
    EXPECT_EQ(150u, c.uPeakTotalBytes);
}

// The controller keeps the 64 asked for, while GetDefaultAnisotropy bounds it by the driver's 16;
// once rechecked without the extension it answers 0.
TEST_F(Capabilities, DefaultAnisotropyIsBoundByTheDriver)
{
    ScriptDriver("1.1", "GL_EXT_texture_filter_anisotropic");
    Nx::CheckCapabilities(1.0f);
    TestController c;
    c.SetDefaultAF(64);
    EXPECT_EQ(64u, c.GetDefaultAF());
    EXPECT_EQ(16u, Nx::GetDefaultAnisotropy());
    Nx::ResetCapabilitiesForTests();
    rec.SetString(GL_EXTENSIONS, "");
    Nx::CheckCapabilities(1.0f);
    c.SetDefaultAF(4);
    EXPECT_EQ(0u, Nx::GetDefaultAnisotropy());
}

// A recorder stands for a context: fresh state while it lives, the state
// current before it back when it goes, untouched by what was done meanwhile.
TEST(GlContextState, ARecorderHasAFreshStateAndGivesBackTheOneBefore)
{
    // Non-zero marks that must survive the recorder's lifetime untouched.
    Nx::GLContextState outer;
    outer.caps.uMaxTextureSize = 77;
    outer.bindings.uArrayBuffer = 5;
    outer.uProgramInUse = 9;
    // The previous current state is kept so it can be put back at the end.
    Nx::GLContextState* pBefore = Nx::SetCurrentGLState(&outer);
    {
        Nx::GlRecorder rec;
        rec.SetString(GL_VERSION, "1.1");
        rec.SetInteger(GL_MAX_TEXTURE_SIZE, 1024);
        ASSERT_EQ(&rec.ContextState(), &Nx::GLState());
        EXPECT_FALSE(Nx::GLState().caps.bChecked);
        EXPECT_EQ(0u, Nx::GLState().caps.uMaxTextureSize);
        EXPECT_EQ(0u, Nx::GLState().bindings.uArrayBuffer);
        EXPECT_EQ(0u, Nx::GLState().uProgramInUse);
        // The check and the texture bytes land in the recorder's state only.
        Nx::CheckCapabilities(1.0f);
        Nx::AddTextureBytes(300);
        EXPECT_EQ(1024u, rec.ContextState().caps.uMaxTextureSize);
    }
    // Leaving the scope destroys the recorder, which makes outer current again with every mark
    // intact.
    EXPECT_EQ(&outer, &Nx::GLState());
    EXPECT_FALSE(outer.caps.bChecked);
    EXPECT_EQ(77u, outer.caps.uMaxTextureSize);
    EXPECT_EQ(0u, outer.caps.uTextureBytes);
    EXPECT_EQ(5u, outer.bindings.uArrayBuffer);
    EXPECT_EQ(9u, outer.uProgramInUse);

    // An owner that goes forgets its state only when it is the current one.
    Nx::GLContextState other;
    // other was never current, so forgetting it leaves outer in place; forgetting outer detaches
    // the current state.
    Nx::ForgetGLState(&other);
    EXPECT_EQ(&outer, &Nx::GLState());
    Nx::ForgetGLState(&outer);
    EXPECT_NE(&outer, &Nx::GLState());
    EXPECT_EQ(nullptr, Nx::SetCurrentGLState(pBefore)) << "the detached state answers as none";
}

// Each context state is checked, and reports, once: again only after the
// test reset or for another context.
TEST(GlContextState, TheCheckAndItsReportRunOncePerState)
{
    // Counts the report header, which appears once per check that actually runs.
    auto reports = [](const std::string& s) { return Occurrences(s, "[OPENGL]\tVideo Card:"); };
    for (int iContext = 0; iContext < 2; ++iContext)
    {
        SCOPED_TRACE(iContext);
        // Each iteration's recorder is a new context state, so the count starts at zero again.
        Nx::GlRecorder rec;
        rec.SetString(GL_VERSION, "1.1");
        NxTest::LogCapture log;
        Nx::CheckCapabilities(1.0f);
        // A second call, even at a higher level, neither rechecks nor reports.
        Nx::CheckCapabilities(2.0f);
        EXPECT_EQ(1u, reports(log.Text()));
        // Only the reset lets the same state check and report a second time.
        Nx::ResetCapabilitiesForTests();
        Nx::CheckCapabilities(1.0f);
        EXPECT_EQ(2u, reports(log.Text()));
    }
}

TEST(GlApi, LoadCoreNeedsALoaderAndFillsEveryCoreEntry)
{
    // The global table and loader are saved and restored because later tests rely on them.
    Nx::GlApi saved = Nx::gl;
    Nx::GlLoader savedLoader = Nx::GlGetLoader();
    Nx::GlSetLoader(Nx::GlLoader());
    // With an empty loader the core cannot load.
    EXPECT_FALSE(Nx::GlLoadCore());
    {
        // The recorder's loader serves every name, so the core loads whole.
        Nx::GlRecorder rec;
        // Starting from the inert table makes the load visibly fill the entries.
        Nx::gl = Nx::GlInertTable();
        EXPECT_TRUE(Nx::GlLoadCore());
        Nx::gl.glEnable(GL_FOG);
        // The loaded glEnable reaches the recorder.
        EXPECT_EQ(Calls{GlCall("glEnable", GL_FOG)}, rec.Take());
        rec.SetMissing("glFogf");
        NxTest::LogCapture log;
        // One unresolved name fails the whole core load and is logged by name.
        EXPECT_FALSE(Nx::GlLoadCore());
        EXPECT_EQ("[OPENGL]  ERROR! Function not supported: 'glFogf' \n", log.Text());
    }
    Nx::gl = saved;
    Nx::GlSetLoader(savedLoader);
}
} // namespace
