// Render targets on the recording table at level 2.0: sizes, the format rules
// of the attachments, stencil sharing the depth texture, what a bind builds
// and clears, and the deferred deletion of a released target's name.
#include "testkit/engine/GraphicsFakes.h"
#include "TestSupport.h"

#include "gl/NxGLFBO.h"
#include "gl/NxGLGraphics.h"
#include "render/NxTextureFormat.h"

#include <gtest/gtest.h>

#include <regex>

using namespace NxTest;
using Nx::GLFBO;
using Nx::Vector2i;

namespace
{
// A texture that logs what the target asks of it as pseudo-calls.
class TargetTexture : public FakeTexture
{
public:
    // The name prefixes each pseudo-call, as in "depth.Create". Size, format and filtering start
    // as given, so a test can offer a texture that already matches the target.
    TargetTexture(const char* pcName, uint32_t uHandle, Vector2i size = Vector2i(), uint32_t uFormat = 0,
                  uint32_t uFiltering = 0)
        : FakeTexture(uHandle), m_sLabel(pcName), m_size(size), m_uFormat(uFormat), m_uFiltering(uFiltering)
    {
    }
    // These return the values last set by Create or SetFiltering; the target reads them to decide
    // whether to make the texture again.
    Vector2i GetSize() const override { return m_size; }
    uint32_t GetFormat() const override { return m_uFormat; }
    uint32_t GetFiltering() const override { return m_uFiltering; }
    // Records the call and takes on the new size and format, so a later bind at the same size and
    // format finds nothing to redo.
    bool Create(const void* p, uint32_t w, uint32_t h, uint32_t d, uint32_t uSource,
                uint32_t uFormat) override
    {
        Note(".Create", p, w, h, d, uSource, uFormat);
        m_size = Vector2i(int16_t(w), int16_t(h));
        m_uFormat = uFormat;
        return true;
    }
    void SetFiltering(uint32_t u) override
    {
        Note(".SetFiltering", u);
        m_uFiltering = u;
    }
    void SetWrapMode(uint32_t u) override { Note(".SetWrapMode", u); }

private:
    // Goes to the active GlRecorder, so texture calls land in the same ordered list as the OpenGL
    // calls.
    template <typename... A> void Note(const char* pcWhat, const A&... args)
    {
        Nx::GlRecorder::Active()->Note((m_sLabel + pcWhat).c_str(), args...);
    }
    std::string m_sLabel;
    Vector2i m_size;
    uint32_t m_uFormat, m_uFiltering;
};

// Level 2.0 with four colour attachments, a largest texture of 2048 and
// complete framebuffers.
struct TargetFixture
{
    GlFixture gl{2.0f};
    NxTest::LogCapture log;
    TestController controller;
    GLFBO target{&controller};

    TargetFixture()
    {
        // Every framebuffer check reports complete unless a test sets another answer.
        gl.rec.SetAnswer("glCheckFramebufferStatusEXT", GL_FRAMEBUFFER_COMPLETE_EXT);
        EXPECT_TRUE(Nx::GLState().caps.bDrawBuffers);
        EXPECT_EQ(4u, target.GetMaxColorAttachments());
    }
    // The calls with addresses shown as "*".
    Calls Take()
    {
        // Addresses differ from run to run, so each hex number becomes "*":
        // "glDrawBuffers(2,0x7f...)" compares as "glDrawBuffers(2,*)".
        Calls calls = gl.Take();
        for (std::string& s : calls)
            s = std::regex_replace(s, std::regex("0x[0-9a-f]+"), "*");
        return calls;
    }
};

TEST(RenderTarget, SizesFromEightUpToTheLargestTexture)
{
    TargetFixture f;
    const struct
    {
        Vector2i size;
        bool bTaken;
    } aCases[] = {{Vector2i(4, 4), false},      {Vector2i(8, 7), false},    {Vector2i(8, 8), true},
                  {Vector2i(2048, 2048), true}, {Vector2i(2049, 8), false}, {Vector2i(8, 2049), false},
                  {Vector2i(-16, 64), false},   {Vector2i(640, 480), true}};
    for (const auto& c : aCases)
    {
        // A refused size must leave the earlier one unchanged.
        Vector2i before = f.target.GetSize();
        EXPECT_EQ(c.bTaken, f.target.SetSize(c.size)) << c.size.x << "x" << c.size.y;
        EXPECT_EQ(c.bTaken ? c.size : before, f.target.GetSize());
    }
    EXPECT_TRUE(f.target.SetSize(Vector2i(640, 480))) << "the same size again";

    // A driver limit beyond 16 bits counts as the largest 16 bits hold.
    Nx::GLState().caps.uMaxTextureSize = 65536;
    // With the limit clamped to what 16 bits hold, 32000 still fits.
    EXPECT_TRUE(f.target.SetSize(Vector2i(32000, 16)));
    // Without colour attachments no size is taken.
    Nx::GLState().caps.uMaxColorAttachments = 0;
    // Built after the count drops to 0, this target reports no attachments and refuses both sizes
    // and attachments.
    GLFBO none(&f.controller);
    EXPECT_EQ(0u, none.GetMaxColorAttachments());
    EXPECT_FALSE(none.SetSize(Vector2i(64, 64)));
    EXPECT_FALSE(none.SetColorAttachment(0, nullptr, 0));
    // None of the refused calls reaches OpenGL.
    EXPECT_EQ(Calls{}, f.Take());
}

TEST(RenderTarget, AlphaOrMixedFormatsMakeEveryAttachmentRgba)
{
    TargetTexture a("a", 1), b("b", 2), c("c", 3);
    const struct
    {
        uint32_t auFormats[3]; // of a, b, c attached in turn (0: not attached)
        uint32_t auExpected[3];
    } aCases[] = {
        {{Nx::TF_RGBA, Nx::TF_RGBA, 0}, {Nx::TF_RGBA, Nx::TF_RGBA, 0}},
        {{Nx::TF_ALPHA, 0, 0}, {Nx::TF_RGBA, 0, 0}},
        {{Nx::TF_RGB30A2, Nx::TF_RGB30A2, 0}, {Nx::TF_RGB30A2, Nx::TF_RGB30A2, 0}},
        {{Nx::TF_RGBA, Nx::TF_RGB30A2, 0}, {Nx::TF_RGBA, Nx::TF_RGBA, 0}},
        {{Nx::TF_RGB30A2, Nx::TF_RGB30A2, Nx::TF_ALPHA}, {Nx::TF_RGBA, Nx::TF_RGBA, Nx::TF_RGBA}},
        {{Nx::TF_RGBA16F, Nx::TF_RGBA16F, Nx::TF_RGBA16F}, {Nx::TF_RGBA16F, Nx::TF_RGBA16F, Nx::TF_RGBA16F}},
    };
    // A fresh fixture per case keeps attachments from carrying over. Two RGB30A2 stay as they are;
    // RGBA next to RGB30A2 makes both RGBA; an ALPHA anywhere makes every attachment RGBA.
    for (const auto& k : aCases)
    {
        TargetFixture f;
        FakeTexture* apTextures[3] = {&a, &b, &c};
        for (uint32_t i = 0; i < 3; ++i)
            if (k.auFormats[i])
            {
                // The format passed is the one asked for; GetColorFormat reports the one the
                // target will use.
                EXPECT_TRUE(f.target.SetColorAttachment(i, apTextures[i], k.auFormats[i]));
            }
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(k.auExpected[i], f.target.GetColorFormat(i)) << "attachment " << i;
        EXPECT_TRUE(f.target.ColorAttached());
    }

    TargetFixture f;
    // Four attachments means indices 0..3, so 4 is refused.
    EXPECT_FALSE(f.target.SetColorAttachment(4, &a, Nx::TF_RGBA)) << "beyond the driver's count";
    EXPECT_FALSE(f.target.ColorAttached());
    EXPECT_TRUE(f.target.SetColorAttachment(0, &a, Nx::TF_RGBA));
    // Attaching the same texture again keeps its first format, and the ALPHA asked for is ignored.
    EXPECT_TRUE(f.target.SetColorAttachment(0, &a, Nx::TF_ALPHA)) << "the same texture: no change";
    EXPECT_EQ(uint32_t(Nx::TF_RGBA), f.target.GetColorFormat(0));
    // A null texture detaches; with nothing left, ColorAttached turns false.
    EXPECT_TRUE(f.target.SetColorAttachment(0, nullptr, 0));
    EXPECT_FALSE(f.target.ColorAttached());
}

TEST(RenderTarget, StencilNeedsPackedDepthStencilAndIsTheDepthTextureToo)
{
    TargetFixture f;
    TargetTexture depth("depth", 7), other("other", 8);
    // Without packed depth-stencil a stencil texture is refused and nothing is attached.
    Nx::GLState().caps.bPackedDepthStencil = false;
    EXPECT_FALSE(f.target.SetStencilTexture(&depth));
    EXPECT_FALSE(f.target.DepthAttached());
    EXPECT_FALSE(f.target.StencilAttached());
    EXPECT_TRUE(f.target.SetStencilTexture(nullptr)) << "no stencil asked, none set";

    Nx::GLState().caps.bPackedDepthStencil = true;
    ASSERT_TRUE(f.target.SetDepthTexture(&other));
    // The stencil must share the depth texture, so a different depth texture already set blocks
    // it.
    EXPECT_FALSE(f.target.SetStencilTexture(&depth)) << "another depth texture is set";
    ASSERT_TRUE(f.target.SetDepthTexture(nullptr));
    // Setting the stencil texture also makes it the depth attachment.
    ASSERT_TRUE(f.target.SetStencilTexture(&depth));
    EXPECT_TRUE(f.target.DepthAttached());
    EXPECT_TRUE(f.target.StencilAttached());
    EXPECT_FALSE(f.target.ColorAttached());

    ASSERT_TRUE(f.target.SetSize(Vector2i(64, 32)));
    // The first bind makes framebuffer 1 and empties all four colour slots. It creates texture 7
    // at 64x32 as depth-stencil with nearest filtering and clamping, attaches it as both depth and
    // stencil, sets no draw buffer, then checks status. With no colour attached it clears only
    // depth and stencil.
    f.target.Bind();
    EXPECT_EQ(
        Calls({GlCall("glGenFramebuffersEXT", 1), GlCall("glBindFramebufferEXT", GL_FRAMEBUFFER_EXT, 1),
               GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                      GL_TEXTURE_2D, 0, 0),
               GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT,
                      GL_TEXTURE_2D, 0, 0),
               GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT2_EXT,
                      GL_TEXTURE_2D, 0, 0),
               GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT3_EXT,
                      GL_TEXTURE_2D, 0, 0),
               GlCall("depth.Create", static_cast<const void*>(nullptr), 64, 32, 1, Nx::TF_DEPTHSTENCIL,
                      Nx::TF_DEPTHSTENCIL),
               GlCall("depth.SetFiltering", Nx::TFILTER_NEAREST),
               GlCall("depth.SetWrapMode", Nx::TWRAP_CLAMP_TO_ONE),
               GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                      7, 0),
               GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                      GL_TEXTURE_2D, 7, 0),
               GlCall("glDrawBuffer", GL_NONE), GlCall("glCheckFramebufferStatusEXT", GL_FRAMEBUFFER_EXT),
               GlCall("glClear", GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)}),
        f.Take());

    // Without packed depth-stencil at bind time only depth is made, as "Depth".
    Nx::GLState().caps.bPackedDepthStencil = false;
    // A new size makes the next bind create the depth texture again.
    ASSERT_TRUE(f.target.SetSize(Vector2i(32, 32)));
    f.target.Bind();
    Calls calls = f.Take();
    EXPECT_EQ(Calls({GlCall("depth.Create", static_cast<const void*>(nullptr), 32, 32, 1, Nx::TF_DEPTH,
                            Nx::TF_DEPTH),
                     GlCall("depth.SetFiltering", Nx::TFILTER_NEAREST),
                     GlCall("depth.SetWrapMode", Nx::TWRAP_CLAMP_TO_ONE),
                     GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                            GL_TEXTURE_2D, 7, 0),
                     GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                            GL_TEXTURE_2D, 0, 0)}),
              Calls(calls.begin() + 4, calls.begin() + 9));
}

TEST(RenderTarget, FirstBindBuildsAndClearsLaterBindsOnlyBind)
{
    TargetFixture f;
    // "made" already has the target's size: kept even though RGBA30 is asked.
    TargetTexture fresh("fresh", 11, Vector2i(), 0, Nx::TFILTER_LINEAR | Nx::TFILTER_MIPMAP);
    TargetTexture made("made", 12, Vector2i(128, 64), Nx::TF_RGBA);
    // The right size but depth-stencil format; with no stencil asked, it is made again as depth
    // only.
    TargetTexture depth("depth", 13, Vector2i(128, 64), Nx::TF_DEPTHSTENCIL);
    // With no size set, a bind issues nothing.
    f.target.Bind();
    EXPECT_EQ(Calls{}, f.Take()) << "no size: nothing";
    ASSERT_TRUE(f.target.SetSize(Vector2i(128, 64)));
    ASSERT_TRUE(f.target.SetColorAttachment(0, &fresh, Nx::TF_RGB30A2));
    ASSERT_TRUE(f.target.SetColorAttachment(2, &made, Nx::TF_RGB30A2));
    ASSERT_TRUE(f.target.SetDepthTexture(&depth));
    f.target.SetClearColor(Nx::Color4f(0.25f, 0.5f, 0.75f, 1));
    // Binding through the controller also sets the viewport to the target's 128x64.
    f.controller.SetRenderTarget(&f.target);
    // Slots 0 and 2 are used, so glDrawBuffers gets a count of 2. The clear covers colour and
    // depth with the colour set above.
    EXPECT_EQ(Calls({GlCall("glGenFramebuffersEXT", 1), GlCall("glBindFramebufferEXT", GL_FRAMEBUFFER_EXT, 1),
                     GlCall("fresh.Create", static_cast<const void*>(nullptr), 128, 64, 1, Nx::TF_RGB30A2,
                            Nx::TF_RGB30A2),
                     GlCall("fresh.SetFiltering", Nx::TFILTER_LINEAR),
                     GlCall("fresh.SetWrapMode", Nx::TWRAP_CLAMP_TO_EDGE),
                     GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                            GL_TEXTURE_2D, 11, 0),
                     GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT,
                            GL_TEXTURE_2D, 0, 0),
                     GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT2_EXT,
                            GL_TEXTURE_2D, 12, 0),
                     GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT3_EXT,
                            GL_TEXTURE_2D, 0, 0),
                     // A depth texture of the right size but another format is made again.
                     GlCall("depth.Create", static_cast<const void*>(nullptr), 128, 64, 1, Nx::TF_DEPTH,
                            Nx::TF_DEPTH),
                     GlCall("depth.SetFiltering", Nx::TFILTER_NEAREST),
                     GlCall("depth.SetWrapMode", Nx::TWRAP_CLAMP_TO_ONE),
                     GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                            GL_TEXTURE_2D, 13, 0),
                     GlCall("glFramebufferTexture2DEXT", GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                            GL_TEXTURE_2D, 0, 0),
                     "glDrawBuffers(2,*)", GlCall("glCheckFramebufferStatusEXT", GL_FRAMEBUFFER_EXT),
                     GlCall("glClearColor", 0.25f, 0.5f, 0.75f, 1.0f),
                     GlCall("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT),
                     GlCall("glViewport", 0, 0, 128, 64)}),
              f.Take());

    // Bound already: nothing; after the window again, only the bind.
    f.target.Bind();
    EXPECT_EQ(Calls{}, f.Take());
    // Back to the window: framebuffer 0 with the controller's zero-sized viewport, then the target
    // is bound again without rebuilding.
    f.controller.SetRenderTarget(nullptr);
    f.controller.SetRenderTarget(&f.target);
    EXPECT_EQ(
        Calls({GlCall("glBindFramebufferEXT", GL_FRAMEBUFFER_EXT, 0), GlCall("glViewport", 0, 0, 0, 0),
               GlCall("glBindFramebufferEXT", GL_FRAMEBUFFER_EXT, 1), GlCall("glViewport", 0, 0, 128, 64)}),
        f.Take());

    // An incomplete framebuffer is bound anyway, not cleared, and logged.
    f.gl.rec.SetAnswer("glCheckFramebufferStatusEXT", GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT);
    // Detaching slot 2 makes the next bind rebuild with one draw buffer.
    ASSERT_TRUE(f.target.SetColorAttachment(2, nullptr, 0));
    f.target.Bind();
    Calls calls = f.Take();
    // The status check comes last, so an incomplete framebuffer gets no clear.
    EXPECT_EQ(GlCall("glCheckFramebufferStatusEXT", GL_FRAMEBUFFER_EXT), calls.back());
    EXPECT_EQ("glDrawBuffers(1,*)", calls[calls.size() - 2]);
    // Both textures already have the target's size and format, so neither is made again.
    EXPECT_EQ(0u, OnlyCalls(calls, {"fresh.", "depth."}).size()) << "all at the target's size already";
    // The failure is logged under the status's name.
    EXPECT_EQ("[OPENGL]  Framebuffer incomplete: Format mismatch \n", f.log.Text());
}

TEST(RenderTarget, AReleasedTargetsNameGoesAtTheNextBeginScene)
{
    GlFixture gl(2.0f);
    gl.rec.SetAnswer("glCheckFramebufferStatusEXT", GL_FRAMEBUFFER_COMPLETE_EXT);
    Nx::GLGraphics graphics;
    ASSERT_TRUE(graphics.Initialize());
    Nx::IRenderTarget* pKept = graphics.CreateRenderTarget();
    Nx::IRenderTarget* pReleased = graphics.CreateRenderTarget();
    ASSERT_NE(nullptr, pReleased);
    ASSERT_TRUE(pKept->SetSize(Vector2i(16, 16)));
    ASSERT_TRUE(pReleased->SetSize(Vector2i(16, 16)));
    pKept->Bind();
    // Both are bound so each holds a framebuffer name: 1 for the kept target, 2 for the released
    // one.
    pReleased->Bind();
    gl.Take();

    // Release followed by ReleaseRenderTarget defers the name's deletion to the next BeginScene.
    pReleased->Release();
    graphics.ReleaseRenderTarget(pReleased);
    EXPECT_EQ(Calls{}, gl.Take()) << "no OpenGL call off the next scene";
    // BeginScene binds framebuffer 0 before deleting name 2, so the tracked binding never points
    // at a deleted name.
    graphics.BeginScene();
    EXPECT_EQ(
        Calls({GlCall("glBindFramebufferEXT", GL_FRAMEBUFFER_EXT, 0), "glDeleteFramebuffersEXT(1,[2])"}),
        gl.Take());
    EXPECT_EQ(0u, Nx::GLState().bindings.uFramebuffer);

    // Deleted without Release: the name goes at once.
    graphics.ReleaseRenderTarget(pKept);
    EXPECT_EQ(Calls({"glDeleteFramebuffersEXT(1,[1])"}), gl.Take());
}

TEST(RenderTarget, NoneAtLevelOne)
{
    GlFixture gl(1.0f);
    Nx::GLGraphics graphics;
    ASSERT_TRUE(graphics.Initialize());
    // At level 1.0 no render target is created.
    EXPECT_EQ(nullptr, graphics.CreateRenderTarget());
}

} // namespace
