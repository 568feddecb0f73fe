// The Utility library on a real display (Xvfb): the screen's size, the work
// area, and the display adapter while an OpenGL context exists.
#include "BareLua.h"

#include "script/ScriptUtility.h"

#include "gl/NxGLCapabilities.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlApi.h"
#include "platform/Window.h"
#include "testkit/MesaPreload.h"
#include "window/NxGLWindow.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
using ClientTest::BareLua;

// Fixture that binds the Utility library to an SDL window system and a GLGraphics on the X
// display, skipping rather than failing when no display or SDL video is available.
class UtilityXvfb : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without DISPLAY there is no X server to connect to, so the test is skipped rather than
        // failed.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        dvtest::PreloadMesa();
        std::string sError;
        m_pSystem = plat::OpenSdlWindowSystem(&sError);
        if (!m_pSystem)
            GTEST_SKIP() << "no SDL video: " << sError;
        // The host gets the window system and the graphics object, with null as its second member.
        Nx::SetUtilityHost(Nx::UtilityHost{m_pSystem.get(), nullptr, &m_graphics});
        ASSERT_TRUE(m_lua.Open(Nx::OpenUtilityLibrary));
    }
    void TearDown() override
    {
        // The host is reset first, before the window and window system it points at are destroyed.
        Nx::SetUtilityHost(Nx::UtilityHost());
        m_pWindow.reset();
        m_pSystem.reset();
        // Puts back the inert GL table and clears the capabilities, so nothing loaded while the
        // context existed carries over to later tests.
        Nx::gl = Nx::GlInertTable();
        Nx::ResetCapabilitiesForTests();
    }

    std::unique_ptr<plat::WindowSystem> m_pSystem;
    Nx::GLGraphics m_graphics;
    std::unique_ptr<Nx::GLWindow> m_pWindow;
    BareLua m_lua;
};

TEST_F(UtilityXvfb, ScreenDotsAreTheScreensSize)
{
    // The virtual server's screen (scripts/xvfb-exec.sh).
    const char* pcScreen = std::getenv("DV_XVFB_SCREEN");
    // These defaults apply when DV_XVFB_SCREEN is unset; when it is set it must parse as two
    // numbers, as in "1280x1024".
    int iWidth = 1024, iHeight = 768;
    if (pcScreen)
    {
        ASSERT_EQ(2, std::sscanf(pcScreen, "%dx%d", &iWidth, &iHeight)) << pcScreen;
    }
    EXPECT_EQ(std::to_string(iWidth) + ", " + std::to_string(iHeight),
              m_lua.Run("return Utility.GetScreenDots()"));
    // Without panels the work area is the whole screen; it is never larger.
    EXPECT_EQ("true",
              m_lua.Run("local w, h = Utility.GetWorkAreaDots() local sw, sh = Utility.GetScreenDots() "
                        "return w > 0 and h > 0 and w <= sw and h <= sh"));
}

TEST_F(UtilityXvfb, AdapterWhileAContextExists)
{
    // With no GL context yet, GetVGACard returns no values at all, so select('#') counts 0.
    EXPECT_EQ("0", m_lua.Run("return select('#', Utility.GetVGACard())"));
    m_pWindow.reset(new Nx::GLWindow(m_pSystem.get()));
    m_pWindow->SetGraphics(&m_graphics);
    ASSERT_TRUE(m_pWindow->Create("adapter", 0, 0, 64, 64, 2, 0, 0, nullptr));
    ASSERT_TRUE(m_pWindow->HasContext());
    // The renderer string is read straight from GL and upper-cased byte by byte, so "abc" would be
    // expected as "ABC".
    const std::string sRenderer(reinterpret_cast<const char*>(Nx::gl.glGetString(GL_RENDERER)));
    std::string sUpper = sRenderer;
    for (char& c : sUpper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(sUpper.empty());
    EXPECT_EQ(sUpper, m_lua.Run("return Utility.GetVGACard()"));
}
} // namespace
