// The UI drawn for real (Mesa's software renderer under Xvfb): a UI document
// in GBK shows a red, shadowed Chinese label over a sub-picture stretched
// from a bordered skin face. Frames are saved under screenshots/.
#include "ImageSupport.h"
#include "TestSupport.h"
#include "XvfbSupport.h"

#include "basic/NxTreeNode.h"
#include "font/NxFontFiles.h"
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlApi.h"
#include "render/NxITexture.h"
#include "ui/NxUI.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "window/NxGLWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
using Nx::Vector2i;

// Handed to SetFontFolders in SetUp so the document's "wqy-zenhei 24" label font can be found;
// TearDown puts back the folders that ReadFontFolders("") gives.
const char* const ZENHEI_FOLDER = "/usr/share/fonts/truetype/wqy";

// Each test gets a real WIDTH x HEIGHT GL window driving m_gl, with a frame already begun. A
// temporary directory is the working folder, so relative names such as skin.png and panel.cs are
// written and loaded there.
class UIXvfb : public NxTest::XvfbTest
{
protected:
    void SetUp() override
    {
        NxTest::XvfbTest::SetUp();
        if (IsSkipped())
            return;
        Nx::SetFontFolders({ZENHEI_FOLDER});
        // Cleared here and again in TearDown, so each test's context starts from an unchecked
        // capability state.
        Nx::ResetCapabilitiesForTests();
        Nx::TreeNode node;
        node.AddChild("Title")->Value().SetString("UI");
        node.AddChild("Size")->Value().SetShort2(Vector2i(WIDTH, HEIGHT));
        node.AddChild("Full Screen")->Value().SetBool(false);
        m_pWindow.reset(new Nx::GLWindow(m_pSystem.get()));
        m_pWindow->SetGraphics(&m_gl);
        ASSERT_TRUE(m_pWindow->Load(node));
        // The frame opened here stays open through the whole test: Frame only begins scenes inside
        // it, and TearDown ends it.
        m_pWindow->BeginFrame();
        m_gl.SetBackgroundColor(Nx::Color4f(0, 0, 0, 1));
        // Entered last, once the window exists; the test drops it before its screenshot so the PNG
        // lands in the original working folder.
        m_pHere.reset(new NxTest::InDataFolder(m_dir.Path()));
    }
    void TearDown() override
    {
        m_pUI.reset();
        if (m_pWindow && m_pWindow->HasContext())
        {
            m_gl.ReleaseResources();
            // BeginScene carries out the deletions that ReleaseResources deferred; EndFrame then
            // closes the frame SetUp began.
            m_gl.BeginScene();
            m_pWindow->EndFrame();
        }
        m_pWindow.reset();
        m_pSystem.reset();
        m_pHere.reset();
        Nx::SetFontFolders(Nx::ReadFontFolders(""));
        Nx::gl = Nx::GlInertTable();
        Nx::ResetCapabilitiesForTests();
    }
    // One frame of the UI into the back buffer.
    void Frame()
    {
        m_gl.BeginScene();
        m_gl.Clear(true, true, false);
        m_pUI->Update();
        m_pUI->Render();
    }
    // The pixel (top-left origin) as r, g, b.
    void Pixel(int x, int y, uint8_t au[4])
    {
        // glReadPixels counts rows from the bottom, so row y from the top is HEIGHT - 1 - y; for
        // example, y = 0 reads row 239. The alpha byte is written too, so au needs four bytes.
        Nx::gl.glReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
    }
    // Counts the pixels of the half-open box [x0, x1) x [y0, y1), clipped to the window, for which
    // test returns true. test also gets the pixel's x and y, so it can read neighbours. Each pixel
    // costs one glReadPixels call.
    template <typename Test> int CountPixels(int x0, int y0, int x1, int y1, Test test)
    {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, HEIGHT); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, WIDTH); ++x)
            {
                uint8_t au[4] = {};
                Pixel(x, y, au);
                n += test(au[0], au[1], au[2], x, y);
            }
        return n;
    }
    // Loose bounds, so that edge pixels blended by the renderer still count; Red and Black judge
    // glyphs and shadows, Blue and Green the skin.
    static bool Red(int r, int g, int b) { return r > 150 && g < 80 && b < 80; }
    static bool Black(int r, int g, int b) { return r < 40 && g < 40 && b < 40; }
    static bool Blue(int r, int g, int b) { return b > 200 && r < 40 && g < 40; }
    static bool Green(int r, int g, int b) { return g > 200 && r < 40 && b < 40; }

    static constexpr int WIDTH = 320, HEIGHT = 240;
    NxTest::TempDir m_dir;
    std::unique_ptr<NxTest::InDataFolder> m_pHere;
    Nx::GLGraphics m_gl;
    std::unique_ptr<Nx::GLWindow> m_pWindow;
    std::unique_ptr<Nx::UI> m_pUI;
};

// A 64 x 64 skin: a blue border of 8 pixels around green.
std::string SkinPng()
{
    // Row-major, four bytes a pixel. A pixel is blue (0, 0, 255) where x or y is under 8 or at
    // least 56, and green (0, 255, 0) otherwise, with alpha 255 throughout. So (8, 8) is the first
    // green pixel and (56, 8) is blue again.
    NxTest::PngSettings k;
    k.uWidth = k.uHeight = 64;
    k.iColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
        {
            const bool bBorder = x < 8 || y < 8 || x >= 56 || y >= 56;
            const uint8_t au[4] = {0, uint8_t(bBorder ? 0 : 255), uint8_t(bBorder ? 255 : 0), 255};
            k.rows.insert(k.rows.end(), au, au + 4);
        }
    return NxTest::WritePng(k);
}

TEST_F(UIXvfb, ChineseLabelFromAGbkDocumentOverABorderedFace)
{
    NxTest::WriteFile("skin.png", SkinPng());
    // The source is UTF-8; the build turns its literals into GBK, as data is.
    NxTest::WriteFile("panel.cs",
                      "//NxA\nRoot\n{\nUI\n{\n"
                      "Skin = \"main\"\n{\nTexture = \"skin.png\"\n"
                      "Face = \"Panel\"\n{\nPosition = 0 0\nSize = 64 64\nBorder = 8\n}\n}\n"
                      "Layout\n{\nFrame = \"f\"\n{\n"
                      "SubPicture = \"back\"\n{\nLeft = 0 40\nTop = 0 40\nRight = 0 280\nBottom = 0 140\n"
                      "Skin = \"main\"\nFace = \"Panel\"\n"
                      "Label = \"label\"\n{\nFont = \"wqy-zenhei 24\"\nText = \"中文标签\"\n"
                      "Color = 1.0 0.0 0.0\nShadow = true\n}\n}\n}\n}\n}\n}\n");
    m_pUI.reset(new Nx::UI(&m_gl, nullptr));
    Vector2i size(WIDTH, HEIGHT);
    m_pUI->OnResize(&size);
    ASSERT_TRUE(m_pUI->LoadFile("panel", "test"));
    auto* back = static_cast<Nx::UISubPicture*>(m_pUI->FindArea("back", true));
    auto* label = static_cast<Nx::UILabel*>(m_pUI->FindArea("label", true));
    ASSERT_NE(nullptr, back);
    ASSERT_NE(nullptr, label);
    ASSERT_NE(nullptr, label->GetFont()) << "the CJK face was found";
    // GetText holds the document's bytes as GBK, the same bytes the file was written with, not
    // UTF-8.
    EXPECT_STREQ("\xD6\xD0\xCE\xC4\xB1\xEA\xC7\xA9", label->GetText().c_str()) << "GBK text";
    Frame();
    // Two frames are drawn; every check below reads the back buffer as the second one left it.
    Frame();
    m_pHere.reset(); // the screenshot goes beside the other suites'
    NxTest::SaveScreenshot("ui_label_over_face", WIDTH, HEIGHT);

    // Red glyphs inside the label, each stroke with its black shadow a pixel
    // down and right.
    const int l = int(label->mRegion.GetLeft()), t = int(label->mRegion.GetTop());
    const int r = int(label->mRegion.GetRight()), b = int(label->mRegion.GetBottom());
    // 48 and 132 lie 8 pixels, the face's Border, inside the sub-picture's left edge of 40 and its
    // bottom of 140.
    EXPECT_EQ(48, l);
    EXPECT_EQ(132, b);
    const int iRed = CountPixels(l, t, r, b, [](int r, int g, int b, int, int) { return Red(r, g, b); });
    EXPECT_GT(iRed, 200);
    EXPECT_EQ(iRed,
              CountPixels(0, 0, WIDTH, HEIGHT, [](int r, int g, int b, int, int) { return Red(r, g, b); }))
        << "red outside the label";
    const int iShadowed = CountPixels(l, t, r, b,
                                      [&](int cr, int cg, int cb, int x, int y)
                                      {
                                          if (!Red(cr, cg, cb))
                                              return false;
                                          uint8_t au[4];
                                          // A red pixel counts only if the pixel one down and one
                                          // right, where the shadow falls, is black.
                                          Pixel(x + 1, y + 1, au);
                                          return Black(au[0], au[1], au[2]);
                                      });
    EXPECT_GT(iShadowed, 20);

    // The borders keep their 8 pixels; the stretched centre is green.
    uint8_t au[4];
    // The sub-picture spans x 40..280 and y 40..140, and each point sits in an 8-pixel border
    // band. For example, (44, 44) is in the top-left corner, (276, 90) in the right band 272..280,
    // and (160, 136) in the bottom band 132..140. So the 64-pixel skin stretched to 240 x 100
    // still keeps an 8-pixel edge.
    const int aBlue[][2] = {{44, 44}, {44, 90}, {276, 90}, {160, 44}, {160, 136}, {276, 136}};
    for (const auto& p : aBlue)
    {
        Pixel(p[0], p[1], au);
        EXPECT_TRUE(Blue(au[0], au[1], au[2]))
            << p[0] << "," << p[1] << ": " << int(au[0]) << " " << int(au[1]) << " " << int(au[2]);
    }
    // Points just inside the border, such as (52, 52) and (268, 128), and one in the middle at
    // (200, 90), where the stretched centre shows.
    const int aGreen[][2] = {{52, 52}, {268, 52}, {268, 128}, {200, 90}};
    for (const auto& p : aGreen)
    {
        Pixel(p[0], p[1], au);
        EXPECT_TRUE(Green(au[0], au[1], au[2]))
            << p[0] << "," << p[1] << ": " << int(au[0]) << " " << int(au[1]) << " " << int(au[2]);
    }
    // Nothing outside the sub-picture.
    auto lit = [](int r, int g, int b, int x, int y)
    { return !(x >= 40 && x < 280 && y >= 40 && y < 140) && r + g + b > 30; };
    EXPECT_EQ(0, CountPixels(0, 0, WIDTH, HEIGHT, lit));
}
} // namespace
