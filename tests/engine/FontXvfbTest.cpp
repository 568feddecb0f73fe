// Text drawn for real (Mesa's software renderer under Xvfb): a red 3D text in
// the "Particle" pass where the camera projects it, and a 2D line of quads
// from BuildQuads drawn with its glyph page. Frames are saved as PNG files
// under screenshots/. Without a display these skip.
#include "testkit/engine/TestWindow.h"
#include "TestSupport.h"
#include "XvfbSupport.h"

#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "core/NxCore.h"
#include "font/NxFontFiles.h"
#include "font/NxIFont.h"
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlApi.h"
#include "scene/NxScene.h"
#include "scene/NxText.h"
#include "window/NxGLWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
using Nx::Vector2i;
using Nx::Vector3f;

const char* const DEJAVU_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontXvfb : public NxTest::XvfbTest
{
protected:
    void SetUp() override
    {
        if (!NxTest::FileExists(DEJAVU_FONT))
            GTEST_SKIP() << "DejaVu Sans is not installed";
        NxTest::XvfbTest::SetUp();
        if (IsSkipped())
            return;
        Nx::SetFontFolders({"/usr/share/fonts/truetype/dejavu"});
        Nx::ResetCapabilitiesForTests();
        Nx::TreeNode node;
        node.AddChild("Title")->Value().SetString("Fonts");
        node.AddChild("Size")->Value().SetShort2(Vector2i(WIDTH, HEIGHT));
        node.AddChild("Full Screen")->Value().SetBool(false);
        m_pWindow.reset(new NxTest::TestWindow(m_pSystem.get()));
        m_pWindow->SetGraphics(&m_gl);
        ASSERT_TRUE(m_pWindow->Load(node));
        m_pWindow->BeginFrame();
        m_gl.SetBackgroundColor(Nx::Color4f(0, 0, 0, 1));
        m_gl.BeginScene();
        m_gl.Clear(true, true, false);
    }
    void TearDown() override
    {
        if (m_pWindow && m_pWindow->HasContext())
        {
            m_pCore.reset();
            m_gl.ReleaseResources();
            m_gl.BeginScene();
            m_pWindow->EndFrame();
        }
        m_pWindow.reset();
        m_pSystem.reset();
        Nx::SetFontFolders(Nx::ReadFontFolders(""));
        Nx::gl = Nx::GlInertTable();
        Nx::ResetCapabilitiesForTests();
    }
    // Pixels of the rectangle (top-left origin) whose colour passes the test.
    template <typename Test> int CountPixels(int x0, int y0, int x1, int y1, Test test)
    {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, HEIGHT); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, WIDTH); ++x)
            {
                uint8_t au[4] = {};
                Nx::gl.glReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
                n += test(au[0], au[1], au[2]);
            }
        return n;
    }
    static bool Red(int r, int g, int b) { return r > 150 && g < 60 && b < 60; }
    static bool Lit(int r, int g, int b) { return r + g + b > 300; }
    static constexpr int WIDTH = 320, HEIGHT = 240;
    Nx::GLGraphics m_gl;
    std::unique_ptr<NxTest::TestWindow> m_pWindow;
    std::unique_ptr<Nx::Core> m_pCore;
};

TEST_F(FontXvfb, RedTextInTheParticlePassShowsWhereTheCameraProjectsIt)
{
    m_pCore.reset(new Nx::Core(nullptr, &m_gl, nullptr, nullptr));
    Nx::Scene& scene = *m_pCore->GetScene();
    auto* pText = static_cast<Nx::Text*>(scene.CreateObject("Text"));
    ASSERT_NE(nullptr, pText);
    pText->SetCore(m_pCore.get());
    pText->SetParent(&scene);
    pText->SetFont("DejaVuSans 32");
    ASSERT_NE(nullptr, pText->GetFont());
    pText->SetText("Hi");
    m_gl.SetCameraOrientation(Vector3f(0, 0, 4), Vector3f(0, 0, -1), Vector3f(0, 1, 0));
    m_gl.Set3DMode(1);

    // One frame's update, cull and "Particle" pass.
    Nx::ITechnique* pParticle = m_gl.GetTechnique("Particle", true);
    auto drawFrame = [&]
    {
        m_gl.Clear(true, true, false);
        scene.UpdateScene();
        Nx::Frustum frustum;
        frustum.SetFromMatrix(m_gl.GetViewProjectionMatrix());
        scene.Cull(frustum);
        m_gl.SetTechnique(pParticle, false);
        return scene.Render(&m_gl, pParticle, false);
    };
    // The text spans about 2 x 1.5 units around the origin: the middle of the window.
    const Vector2i topLeft = m_gl.ConvertTo2D(Vector3f(-1.5f, 1.5f, 0));
    const Vector2i bottomRight = m_gl.ConvertTo2D(Vector3f(1.5f, -1.5f, 0));
    ASSERT_LT(topLeft.x, bottomRight.x);
    ASSERT_LT(topLeft.y, bottomRight.y);

    // The scene's own base cull hook hides the tree at its first call only.
    scene.Cull(Nx::Frustum());
    // Without a colour the quads are drawn but the alpha test drops them.
    EXPECT_GT(drawFrame(), 0u);
    EXPECT_EQ(0, CountPixels(0, 0, WIDTH, HEIGHT, [](int r, int g, int b) { return r + g + b > 0; }));

    pText->SetColor(1, 0, 0, 1);
    EXPECT_GT(drawFrame(), 0u);
    const int iInside = CountPixels(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, Red);
    EXPECT_GT(iInside, 150);
    EXPECT_EQ(iInside, CountPixels(0, 0, WIDTH, HEIGHT, Red)) << "red outside the projected text";
    NxTest::SaveScreenshot("text3d", WIDTH, HEIGHT);

    // Out of view: culled, nothing drawn.
    pText->SetRelativePosition(Vector3f(0, 0, 20));
    EXPECT_EQ(0u, drawFrame());
}

TEST_F(FontXvfb, ALineOfQuadsDrawnWithItsPageShowsItsGlyphs)
{
    Nx::IFont* pFont = m_gl.GetFont("DejaVuSans 24", true);
    ASSERT_NE(nullptr, pFont);
    const Nx::WString line(u"Hello [00FF00]glyphs");
    m_gl.Set3DMode(0);
    m_gl.SetTechnique(nullptr, false);
    m_gl.SetDepthTest(false);
    m_gl.SetLighting(0);
    m_gl.SetCulling(0);
    m_gl.SetBlending(1);
    m_gl.SetAlphaTest(true);
    m_gl.SetADT(1.0f / 255.0f);
    const Nx::Vector2f pen(10, 60); // the baseline
    Nx::ITexture* pFirst = nullptr;
    const uint32_t uPages = pFont->GetPages(&pFirst);
    ASSERT_GE(uPages, 1u);
    uint32_t uQuads = 0;
    for (uint32_t i = 0; i < uPages; ++i)
    {
        Nx::Array<Nx::UIVertex> v;
        Nx::ITexture* pPage = pFont->GetPage(i);
        pFont->BuildQuads(v, pPage, pen, Nx::Color4ub(255, 255, 255, 255), line, 0, Nx::WString::END,
                          Nx::IFont::TAGS_APPLY, nullptr);
        if (v.IsEmpty())
            continue;
        ASSERT_TRUE(m_gl.SetTexture(pPage));
        m_gl.SetVertexStream(0, nullptr, &v[0].x, GL_FLOAT, 2, sizeof(Nx::UIVertex));
        m_gl.SetVertexStream(8, nullptr, &v[0].u, GL_FLOAT, 2, sizeof(Nx::UIVertex));
        m_gl.SetVertexStream(3, nullptr, &v[0].colour, GL_UNSIGNED_BYTE, 4, sizeof(Nx::UIVertex));
        uQuads += m_gl.DrawArrays(5, v.Count());
    }
    EXPECT_EQ(2 * 12u, uQuads); // two triangles a quad; the blank has a quad too, the tag none
    m_gl.SetTexture(nullptr);
    NxTest::SaveScreenshot("buildquads", WIDTH, HEIGHT);

    const int iWidth = int(pFont->GetWidth(line, 0, Nx::WString::END, true));
    const int iHello = int(pFont->GetWidth(line, 0, 5, true));
    // White glyphs before the tag, green after it, on the line and nowhere else.
    const int iWhite = CountPixels(10, 30, 10 + iHello, 70, Lit);
    const int iGreen =
        CountPixels(10 + iHello, 30, 12 + iWidth, 70, [](int r, int g, int b) { return g > 150 && r < 60; });
    EXPECT_GT(iWhite, 150);
    EXPECT_GT(iGreen, 150);
    EXPECT_EQ(0, CountPixels(0, 0, WIDTH, 30, Lit));
    EXPECT_EQ(0, CountPixels(0, 70, WIDTH, HEIGHT, Lit));
    EXPECT_EQ(0, CountPixels(12 + iWidth, 0, WIDTH, HEIGHT, Lit));
}
} // namespace
