// Frames of the core drawn for real (Mesa's software renderer under Xvfb)
// where nothing changed: the picture kept from the last drawn frame is
// copied into the back buffer, which then holds exactly the drawn pixels;
// a change of a widget, of a texture's content, of the clear colour or any
// input after such a frame is drawn afresh. Mesa blits the picture; state a
// caller left set (a scissor box, a viewport, a colour mask, a framebuffer
// object of its own) neither spoils the copy nor is lost by it; a driver
// without blits gets the same bytes from the quad.
#include "testkit/engine/TestWindow.h"
#include "ImageSupport.h"
#include "TestSupport.h"
#include "XvfbSupport.h"

#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "font/NxFontFiles.h"
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLContextState.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlApi.h"
#include "platform/Clock.h"
#include "render/NxITexture.h"
#include "scene/NxCamera.h"
#include "ui/NxUI.h"
#include "ui/NxUILabel.h"
#include "window/NxGLWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Nx::Vector2i;

class KeptFrameXvfb : public NxTest::XvfbTest
{
protected:
    static constexpr int WIDTH = 320, HEIGHT = 240;

    void SetUp() override
    {
        NxTest::XvfbTest::SetUp();
        if (IsSkipped())
            return;
        Nx::SetFontFolders({"/usr/share/fonts/truetype/wqy"});
        Nx::ResetCapabilitiesForTests();
        m_pHere.reset(new NxTest::InDataFolder(m_dir.Path()));
        Nx::TreeNode node;
        node.AddChild("Title")->Value().SetString("Kept frame");
        node.AddChild("Size")->Value().SetShort2(Vector2i(WIDTH, HEIGHT));
        node.AddChild("Full Screen")->Value().SetBool(false);
        m_pWindow.reset(new NxTest::TestWindow(m_pSystem.get()));
        m_pWindow->SetGraphics(&m_gl);
        ASSERT_TRUE(m_pWindow->Load(node));
        m_gl.SetBackgroundColor(Nx::Color4f(0, 0, 0, 1));

        NxTest::WriteFile("skin.png", NxTest::BorderedSkinPng());
        NxTest::WriteFile("panel.cs", "//NxA\nRoot\n{\nUI\n{\n"
                                      "Skin = \"main\"\n{\nTexture = \"skin.png\"\n"
                                      "Face = \"Panel\"\n{\nPosition = 0 0\nSize = 64 64\nBorder = 8\n}\n}\n"
                                      "Layout\n{\nFrame = \"f\"\n{\n"
                                      "SubPicture = \"back\"\n{\nLeft = 0 40\nTop = 0 40\nRight = 0 280\n"
                                      "Bottom = 0 140\nSkin = \"main\"\nFace = \"Panel\"\n"
                                      "Label = \"label\"\n{\nFont = \"wqy-zenhei 24\"\nText = \"kept\"\n"
                                      "Color = 1.0 0.0 0.0\n}\n}\n"
                                      // Textures through its own units, no shader program.
                                      "Shaded Area = \"shade\"\n{\nLeft = 0 200\nTop = 0 160\n"
                                      "Right = 0 260\nBottom = 0 220\nTexture 0 = \"skin.png\"\n}\n"
                                      "}\n}\n}\n}\n");
        m_pUI.reset(new Nx::UI(&m_gl, nullptr));
        const Vector2i size(WIDTH, HEIGHT);
        m_pUI->OnResize(&size);
        ASSERT_TRUE(m_pUI->LoadFile("panel", "test"));
        m_pLabel = static_cast<Nx::UILabel*>(m_pUI->FindArea("label", true));
        ASSERT_NE(nullptr, m_pLabel);
        m_pCore.reset(new Nx::Core(m_pWindow.get(), &m_gl, nullptr, m_pUI.get()));
    }
    void TearDown() override
    {
        if (m_pCore && m_pWindow && m_pWindow->HasContext())
            m_pCore->Release(); // GL names go while the context lives
        m_pCore.reset();
        m_pUI.reset();
        m_pWindow.reset();
        m_pSystem.reset();
        m_pHere.reset();
        Nx::SetFontFolders(Nx::ReadFontFolders(""));
        Nx::gl = Nx::GlInertTable();
        Nx::ResetCapabilitiesForTests();
    }

    // One frame of the core as the client runs it, with the back buffer read
    // before the swap; true when it was drawn afresh. leave sets OpenGL state
    // of the caller's before the draw, takeBack checks it is still there and
    // undoes it after.
    bool Frame(const std::function<void()>& leave = {}, const std::function<void()>& takeBack = {})
    {
        m_clock.AdvanceSeconds(0.02);
        EXPECT_TRUE(m_pCore->Update());
        m_pCore->BeginFrame();
        // The back buffer spoilt first: a steady frame must paint all of it.
        Nx::gl.glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        Nx::gl.glDisable(GL_SCISSOR_TEST);
        Nx::gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        Nx::gl.glClearColor(1, 0, 1, 1);
        Nx::gl.glClear(GL_COLOR_BUFFER_BIT);
        Nx::gl.glPopAttrib();
        if (leave)
            leave();
        const bool bDrawn = m_pCore->DrawFrame(&m_camera);
        if (takeBack)
            takeBack();
        m_pixels.assign(size_t(WIDTH) * HEIGHT * 4, 0);
        Nx::gl.glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), Nx::gl.glGetError());
        m_pCore->EndFrame();
        return bDrawn;
    }
    // Frames until one is presented (the first ones settle the fonts and the
    // layout); its pixels stay in m_pixels, the last drawn ones in m_drawn.
    void Settle()
    {
        for (int i = 0; i < 4 && Frame(); ++i)
            m_drawn = m_pixels;
        ASSERT_FALSE(Frame()) << "no frame presented the kept picture";
    }
    // The pixels that differ from the last drawn frame's.
    int Differing() const
    {
        int n = 0;
        for (size_t i = 0; i < m_pixels.size(); i += 4)
            n += std::memcmp(&m_pixels[i], &m_drawn[i], 4) != 0;
        return n;
    }
    // The pixel at (x, y) from the top-left, as text.
    std::string At(int x, int y) const
    {
        const uint8_t* p = &m_pixels[(size_t(HEIGHT - 1 - y) * WIDTH + x) * 4];
        return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " +
               std::to_string(p[3]);
    }
    // How many pixels (top-left origin) pass the test.
    int Count(const std::function<bool(const uint8_t*)>& test) const
    {
        int n = 0;
        for (size_t i = 0; i < m_pixels.size(); i += 4)
            n += test(&m_pixels[i]);
        return n;
    }
    static bool Red(const uint8_t* p) { return p[0] > 150 && p[1] < 80 && p[2] < 80; }
    static bool Green(const uint8_t* p) { return p[1] > 200 && p[0] < 40 && p[2] < 40; }
    static bool Blue(const uint8_t* p) { return p[2] > 200 && p[0] < 40 && p[1] < 40; }
    static bool Grey(const uint8_t* p) { return p[0] == 128 && p[1] == 128 && p[2] == 128; }

    // The skin texture's content replaced behind the engine's back, through
    // the OpenGL table: every face turns grey.
    void GreySkin()
    {
        Nx::ITexture* pSkin = m_gl.GetTexture("skin.png", false);
        ASSERT_NE(nullptr, pSkin);
        std::vector<uint8_t> grey(64 * 64 * 4, 128);
        for (size_t i = 3; i < grey.size(); i += 4)
            grey[i] = 255;
        Nx::gl.glPushAttrib(GL_TEXTURE_BIT);
        Nx::gl.glBindTexture(GL_TEXTURE_2D, pSkin->GetHandle());
        Nx::gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
        Nx::gl.glPopAttrib();
    }

    // The driver's list without the blit extension, as a driver without it
    // answers: the kept picture goes back as a quad.
    static void WithoutBlits()
    {
        Nx::String& sList = Nx::GLState().sExtensions;
        ASSERT_FALSE(sList.IsEmpty()) << "the capability check read no extension list";
        std::string s = sList.c_str();
        const size_t uAt = s.find("GL_EXT_framebuffer_blit ");
        ASSERT_NE(std::string::npos, uAt);
        s.replace(uAt, 23, "GL_EXT_framebuffer_blix");
        sList = s.c_str();
    }
    static std::vector<GLint> Integers(GLenum eName, int n)
    {
        std::vector<GLint> values(size_t(n), -1);
        Nx::gl.glGetIntegerv(eName, values.data());
        return values;
    }
    // State a caller leaves set over steady frames (a scissor box, a
    // viewport, a colour mask, with bFramebuffer its own framebuffer object
    // bound): the window holds the drawn picture all the same, and the state
    // is there after the frame.
    void CallerStateSpoilsNothing(bool bFramebuffer)
    {
        struct CallerState
        {
            const char* pcName;
            std::function<void()> leave;
            std::function<void()> takeBack;
        };
        std::vector<CallerState> states = {
            {"scissor box",
             []
             {
                 Nx::gl.glEnable(GL_SCISSOR_TEST);
                 Nx::gl.glScissor(10, 10, 20, 20);
             },
             []
             {
                 EXPECT_TRUE(Nx::gl.glIsEnabled(GL_SCISSOR_TEST));
                 EXPECT_EQ(std::vector<GLint>({10, 10, 20, 20}), Integers(GL_SCISSOR_BOX, 4));
                 Nx::gl.glDisable(GL_SCISSOR_TEST);
             }},
            {"viewport", [] { Nx::gl.glViewport(5, 5, 50, 40); },
             []
             {
                 EXPECT_EQ(std::vector<GLint>({5, 5, 50, 40}), Integers(GL_VIEWPORT, 4));
                 Nx::gl.glViewport(0, 0, WIDTH, HEIGHT);
             }},
            {"colour mask", [] { Nx::gl.glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE); },
             []
             {
                 EXPECT_EQ(std::vector<GLint>({0, 1, 0, 0}), Integers(GL_COLOR_WRITEMASK, 4));
                 Nx::gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
             }},
        };
        GLuint uTexture = 0, uObject = 0;
        if (bFramebuffer)
        {
            // A magenta picture of the caller's own; made after a drawn frame
            // has loaded the entries.
            ASSERT_NE(nullptr, Nx::gl.glGenFramebuffersEXT);
            Nx::gl.glPushAttrib(GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT);
            Nx::gl.glGenTextures(1, &uTexture);
            Nx::gl.glBindTexture(GL_TEXTURE_2D, uTexture);
            Nx::gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            Nx::gl.glGenFramebuffersEXT(1, &uObject);
            Nx::gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, uObject);
            Nx::gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                             uTexture, 0);
            Nx::gl.glClearColor(1, 0, 1, 1);
            Nx::gl.glClear(GL_COLOR_BUFFER_BIT);
            Nx::gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            Nx::gl.glPopAttrib();
            states.push_back(
                {"framebuffer object",
                 [uObject] { Nx::gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, uObject); },
                 [uObject]
                 {
                     EXPECT_EQ(std::vector<GLint>({GLint(uObject)}),
                               Integers(GL_READ_FRAMEBUFFER_BINDING_EXT, 1));
                     EXPECT_EQ(std::vector<GLint>({GLint(uObject)}),
                               Integers(GL_DRAW_FRAMEBUFFER_BINDING_EXT, 1));
                     uint8_t au[4] = {};
                     Nx::gl.glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
                     EXPECT_EQ(std::vector<uint8_t>({255, 0, 255, 255}), std::vector<uint8_t>(au, au + 4))
                         << "the caller's picture was written";
                     Nx::gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
                 }});
        }
        for (const CallerState& state : states)
        {
            Settle();
            EXPECT_FALSE(Frame(state.leave, state.takeBack)) << state.pcName;
            EXPECT_EQ(0, Differing()) << state.pcName;
            EXPECT_FALSE(Frame()) << state.pcName;
            EXPECT_EQ(0, Differing()) << state.pcName;
        }
        if (bFramebuffer)
        {
            Nx::gl.glDeleteFramebuffersEXT(1, &uObject);
            Nx::gl.glDeleteTextures(1, &uTexture);
        }
        // Every state the copies touched went back: a change is drawn as it
        // should be.
        Settle();
        m_iRedBefore = Count(Red);
        m_pLabel->SetText("a longer text now");
        EXPECT_TRUE(Frame());
        EXPECT_GT(Count(Red), m_iRedBefore + 50);
        EXPECT_GT(Count(Green), 10000);
        EXPECT_GT(Count(Blue), 1000);
        const std::vector<uint8_t> changed = m_pixels;
        Settle();
        EXPECT_TRUE(changed == m_pixels);
    }

    NxTest::TempDir m_dir;
    std::unique_ptr<NxTest::InDataFolder> m_pHere;
    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source{m_clock};
    Nx::GLGraphics m_gl;
    std::unique_ptr<NxTest::TestWindow> m_pWindow;
    std::unique_ptr<Nx::UI> m_pUI;
    std::unique_ptr<Nx::Core> m_pCore;
    Nx::UILabel* m_pLabel = nullptr;
    Nx::Camera m_camera;
    std::vector<uint8_t> m_pixels;
    std::vector<uint8_t> m_drawn;
    // The picture before a change.
    std::vector<uint8_t> m_before;
    int m_iRedBefore = 0;
};

TEST_F(KeptFrameXvfb, ASteadyFrameHoldsTheDrawnPixels)
{
    ASSERT_TRUE(Frame()) << "the first frame has nothing kept";
    m_drawn = m_pixels;
    Settle();
    // Mesa blits: the picture is copied, not drawn as a quad.
    EXPECT_NE(0u, Nx::GLState().uKeptFrameFramebuffer) << "no framebuffer object for the kept picture";
    // Every byte of the back buffer, over several steady frames.
    EXPECT_EQ(0, Differing()) << "the kept picture differs from the drawn one";
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(Frame()) << i;
        EXPECT_EQ(0, Differing()) << i;
    }
    // A picture of substance: the border, the face and the label.
    EXPECT_GT(Count(Blue), 1000);
    EXPECT_GT(Count(Green), 10000);
    EXPECT_GT(Count(Red), 50);
    m_pHere.reset(); // the screenshot goes beside the other suites'
    NxTest::SaveScreenshot("kept_frame_steady", WIDTH, HEIGHT);
}

TEST_F(KeptFrameXvfb, AChangeAfterASteadyFrameIsDrawn)
{
    const Vector2i position(100, 100), movement(1, 1);
    struct Case
    {
        const char* pcName;
        std::function<void()> change;
        // What the new picture shows.
        std::function<bool()> shows;
    } cases[] = {
        {"label text", [&] { m_pLabel->SetText("a longer text now"); },
         [&] { return Count(Red) > m_iRedBefore + 50; }},
        {"texture content", [&] { GreySkin(); }, [&] { return Count(Grey) > 20000 && Count(Green) == 0; }},
        {"clear colour", [&] { m_gl.SetBackgroundColor(Nx::Color4f(1, 1, 1, 1)); },
         [&] {
             return Count([](const uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }) > 20000;
         }},
        // Input that changes nothing on the screen: drawn all the same.
        {"pointer", [&] { m_pCore->OnMouseMove(&position, &movement); },
         [&] { return m_pixels == m_before; }},
    };
    for (const Case& c : cases)
    {
        Settle();
        m_before = m_pixels;
        m_iRedBefore = Count(Red);
        c.change();
        EXPECT_TRUE(Frame()) << c.pcName;
        EXPECT_TRUE(c.shows()) << c.pcName << ": " << At(160, 90) << " / " << At(44, 44);
        // The new picture is kept in its turn.
        const std::vector<uint8_t> changed = m_pixels;
        Settle();
        EXPECT_TRUE(changed == m_pixels) << c.pcName;
    }
}

TEST_F(KeptFrameXvfb, AHiddenFrameIsDrawnAway)
{
    Settle();
    EXPECT_GT(Count(Green), 10000);
    // Visibility is read at draw time, without a rebuild.
    Nx::UIArea* pFrame = m_pUI->FindArea("f", true);
    ASSERT_NE(nullptr, pFrame);
    pFrame->mRegion.mVisible = false;
    EXPECT_TRUE(Frame());
    EXPECT_EQ(0, Count(Green));
    Settle();
    EXPECT_EQ(0, Count(Green));
}
TEST_F(KeptFrameXvfb, StateLeftByTheCallerSpoilsNothing)
{
    ASSERT_TRUE(Frame());
    m_drawn = m_pixels;
    CallerStateSpoilsNothing(true);
    EXPECT_NE(0u, Nx::GLState().uKeptFrameFramebuffer);
}

TEST_F(KeptFrameXvfb, WithoutBlitsTheQuadHoldsTheDrawnPixels)
{
    WithoutBlits();
    ASSERT_TRUE(Frame());
    m_drawn = m_pixels;
    Settle();
    EXPECT_EQ(0u, Nx::GLState().uKeptFrameFramebuffer) << "a framebuffer object without the blit extension";
    EXPECT_EQ(0, Differing()) << "the quad differs from the drawn picture";
    EXPECT_GT(Count(Green), 10000);
    CallerStateSpoilsNothing(false);
}
} // namespace
