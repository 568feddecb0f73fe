// The UI drawn for real (Mesa's software renderer under Xvfb): a UI document
// in GBK shows a red, shadowed Chinese label over a sub-picture stretched
// from a bordered skin face; a skinned window is pressed and dragged through
// SDL events. Frames are saved under screenshots/. The window layer keeps the
// last pointer position for the whole process, so this file runs after the
// window's own event test, which expects a fresh one.
#include "testkit/engine/TestWindow.h"
#include "ImageSupport.h"
#include "TestSupport.h"
#include "UIDocumentCheck.h"
#include "XvfbSupport.h"

#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "font/NxIFont.h"
#include "font/NxFontFiles.h"
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlApi.h"
#include "render/NxITexture.h"
#include "ui/NxUI.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIInput.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"
#include "window/NxGLWindow.h"

#include "platform/Clock.h"

#include "testkit/SdlInput.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <functional>
#include <memory>

namespace
{
using Nx::Vector2i;

// Folder holding the CJK font files; SetUp makes it the font search path so a layout's "wqy-zenhei
// 24" font resolves, and TearDown puts back the folders from ReadFontFolders("").
const char* const ZENHEI_FOLDER = "/usr/share/fonts/truetype/wqy";

// Fixture that opens a real SDL window of WindowSize() and a GL context, draws with m_gl, and
// reads the back buffer through WIDTH and HEIGHT. It leaves a frame begun, and Core-driven tests
// must hand it back that way.
class UIXvfb : public NxTest::XvfbTest
{
protected:
    void SetUp() override
    {
        // The base opens the window system or skips; without one there is nothing to draw with, so
        // the rest of SetUp must not run.
        NxTest::XvfbTest::SetUp();
        if (IsSkipped())
            return;
        Nx::SetFontFolders({ZENHEI_FOLDER});
        // Capability state is reset before this window creates its context, and again in TearDown,
        // so no test inherits another's.
        Nx::ResetCapabilitiesForTests();
        Nx::TreeNode node;
        node.AddChild("Title")->Value().SetString("UI");
        // WindowSize() is virtual so a derived fixture can open a larger window; WIDTH and HEIGHT
        // stay 320 x 240 for Pixel and CoreFrame.
        node.AddChild("Size")->Value().SetShort2(WindowSize());
        node.AddChild("Full Screen")->Value().SetBool(false);
        m_pWindow.reset(new NxTest::TestWindow(m_pSystem.get()));
        m_pWindow->SetGraphics(&m_gl);
        ASSERT_TRUE(m_pWindow->Load(node));
        // Leaves a frame open; the plain UI tests draw into it with Frame(), while Core tests end
        // it first and begin it again before returning.
        m_pWindow->BeginFrame();
        m_gl.SetBackgroundColor(Nx::Color4f(0, 0, 0, 1));
        // From here on, relative file names (skin.png, panel.cs) are written to and loaded from
        // the temporary folder m_dir.
        m_pHere.reset(new NxTest::InDataFolder(m_dir.Path()));
    }
    void TearDown() override
    {
        // The UI goes first, while the window and its GL context still exist to release what it
        // holds.
        m_pUI.reset();
        if (m_pWindow && m_pWindow->HasContext())
        {
            // GL resources are released while the context is still current; BeginScene and
            // EndFrame then close the frame SetUp opened.
            m_gl.ReleaseResources();
            m_gl.BeginScene();
            m_pWindow->EndFrame();
        }
        m_pWindow.reset();
        // The system is reset only after the window, which the XvfbTest contract requires.
        m_pSystem.reset();
        m_pHere.reset();
        Nx::SetFontFolders(Nx::ReadFontFolders(""));
        // Drops the live GL function table, so later code cannot call into a destroyed context.
        Nx::gl = Nx::GlInertTable();
        Nx::ResetCapabilitiesForTests();
    }
    virtual Vector2i WindowSize() const { return Vector2i(WIDTH, HEIGHT); }
    // One engine frame: the window's events reach the UI through the core;
    // the UI is drawn into the back buffer, read before the swap.
    void CoreFrame(Nx::Core& core, plat::ManualClock& clock, double dSeconds, const char* pcShot,
                   const std::function<void()>& read)
    {
        // The manual clock moves by exactly dSeconds, so UI animations advance the same amount on
        // every run.
        clock.AdvanceSeconds(dSeconds);
        // Update pumps the window's queued SDL events into the UI; a false return fails the test
        // at once.
        ASSERT_TRUE(core.Update());
        core.BeginFrame();
        m_gl.Clear(true, true, false);
        core.RenderUI();
        if (pcShot)
        {
            // Leaves the data folder while saving, so the PNG lands in the working folder's
            // screenshots/, then goes back so later files still resolve there.
            m_pHere.reset();
            NxTest::SaveScreenshot(pcShot, WIDTH, HEIGHT);
            m_pHere.reset(new NxTest::InDataFolder(m_dir.Path()));
        }
        // The read callback runs before EndFrame, which swaps, so its pixel checks see the frame
        // just drawn.
        if (read)
            read();
        core.EndFrame();
    }
    // One frame of the UI into the back buffer.
    void Frame()
    {
        // Unlike CoreFrame, this draws straight through the UI without the core, so no window
        // events are handled.
        m_gl.BeginScene();
        m_gl.Clear(true, true, false);
        m_pUI->Update();
        m_pUI->Render();
    }
    // The pixel (top-left origin) as r, g, b.
    void Pixel(int x, int y, uint8_t au[4])
    {
        // glReadPixels counts rows from the bottom, so a top-left y becomes HEIGHT - 1 - y; with
        // HEIGHT 240, y = 0 reads row 239.
        Nx::gl.glReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
    }
    // Counts pixels in the half-open box [x0, x1) x [y0, y1), clipped to 0..WIDTH and 0..HEIGHT,
    // for which test returns true; each pixel is one glReadPixels call.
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
    // The colour tests use thresholds, not exact values, so filtered and anti-aliased pixels near
    // a colour still count.
    static bool Red(int r, int g, int b) { return r > 150 && g < 80 && b < 80; }
    static bool Black(int r, int g, int b) { return r < 40 && g < 40 && b < 40; }
    static bool Blue(int r, int g, int b) { return b > 200 && r < 40 && g < 40; }
    static bool Green(int r, int g, int b) { return g > 200 && r < 40 && b < 40; }

    // Back-buffer size used by Pixel, CountPixels and CoreFrame's screenshots, whatever
    // WindowSize() returns.
    static constexpr int WIDTH = 320, HEIGHT = 240;
    NxTest::TempDir m_dir;
    std::unique_ptr<NxTest::InDataFolder> m_pHere;
    Nx::GLGraphics m_gl;
    std::unique_ptr<NxTest::TestWindow> m_pWindow;
    std::unique_ptr<Nx::UI> m_pUI;
};

TEST_F(UIXvfb, ChineseLabelFromAGbkDocumentOverABorderedFace)
{
    // The skin face is a 64 x 64 image with an 8-pixel border, stretched by the layout into a 240
    // x 100 sub-picture.
    NxTest::WriteFile("skin.png", NxTest::BorderedSkinPng());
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
    // The UI is sized to the 320 x 240 window before the layout loads.
    m_pUI->OnResize(&size);
    ASSERT_TRUE(m_pUI->LoadFile("panel", "test"));
    // The casts assume the document made "back" a sub-picture and "label" a label; the null checks
    // only catch a missing name.
    auto* back = static_cast<Nx::UISubPicture*>(m_pUI->FindArea("back", true));
    auto* label = static_cast<Nx::UILabel*>(m_pUI->FindArea("label", true));
    ASSERT_NE(nullptr, back);
    ASSERT_NE(nullptr, label);
    ASSERT_NE(nullptr, label->GetFont()) << "the CJK face was found";
    // The expected string is the GBK bytes the build makes of the document's literal; a UTF-8
    // result would fail here.
    EXPECT_STREQ("\xD6\xD0\xCE\xC4\xB1\xEA\xC7\xA9", label->GetText().c_str()) << "GBK text";
    Frame();
    Frame();
    m_pHere.reset(); // the screenshot goes beside the other suites'
    NxTest::SaveScreenshot("ui_label_over_face", WIDTH, HEIGHT);

    // Red glyphs inside the label, each stroke with its black shadow a pixel
    // down and right.
    const int l = int(label->mRegion.GetLeft()), t = int(label->mRegion.GetTop());
    const int r = int(label->mRegion.GetRight()), b = int(label->mRegion.GetBottom());
    // 48 is the sub-picture's left edge 40 plus its 8-pixel border; likewise the bottom, 140 - 8 =
    // 132.
    EXPECT_EQ(48, l);
    EXPECT_EQ(132, b);
    const int iRed = CountPixels(l, t, r, b, [](int r, int g, int b, int, int) { return Red(r, g, b); });
    EXPECT_GT(iRed, 200);
    // Counting red over the whole screen and getting the same total proves no red pixel lies
    // outside the label box.
    EXPECT_EQ(iRed,
              CountPixels(0, 0, WIDTH, HEIGHT, [](int r, int g, int b, int, int) { return Red(r, g, b); }))
        << "red outside the label";
    // A red pixel counts as shadowed when the pixel one right and one down is black.
    const int iShadowed = CountPixels(l, t, r, b,
                                      [&](int cr, int cg, int cb, int x, int y)
                                      {
                                          if (!Red(cr, cg, cb))
                                              return false;
                                          uint8_t au[4];
                                          Pixel(x + 1, y + 1, au);
                                          return Black(au[0], au[1], au[2]);
                                      });
    EXPECT_GT(iShadowed, 20);

    // The borders keep their 8 pixels; the stretched centre is green.
    uint8_t au[4];
    // Each point lies within 8 pixels of an edge of the 40..280 x 40..140 sub-picture, e.g. (44,
    // 44) is 4 in from the top-left corner, so it samples the unstretched border.
    const int aBlue[][2] = {{44, 44}, {44, 90}, {276, 90}, {160, 44}, {160, 136}, {276, 136}};
    for (const auto& p : aBlue)
    {
        Pixel(p[0], p[1], au);
        EXPECT_TRUE(Blue(au[0], au[1], au[2]))
            << p[0] << "," << p[1] << ": " << int(au[0]) << " " << int(au[1]) << " " << int(au[2]);
    }
    // Each point lies more than 8 pixels inside the edges, e.g. (52, 52) is 12 in, so it samples
    // the stretched centre.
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
    // Any pixel outside the sub-picture with r + g + b over 30 counts; there must be none.
    EXPECT_EQ(0, CountPixels(0, 0, WIDTH, HEIGHT, lit));
}

// A 256 x 256 skin of solid faces: window background grey, title bar blue,
// and the button's enabled green, highlighted yellow, pressed red.
std::string WindowSkinPng()
{
    // Builds an RGBA image row by row: k.rows holds 256 x 256 x 4 bytes, top row first.
    NxTest::PngSettings k;
    k.uWidth = k.uHeight = 256;
    k.iColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    const uint8_t aColours[8][3] = {{128, 128, 128}, {0, 0, 255},  {0, 200, 0}, {255, 255, 0},
                                    {255, 0, 0},     {60, 60, 60}, {0, 0, 0},   {0, 0, 0}};
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x)
        {
            // Only the top 32 rows hold colours, one per 32-pixel cell: x = 70 gives cell 2,
            // green; every lower row uses entry 7, black.
            const uint8_t* c = aColours[y < 32 ? x / 32 : 7];
            const uint8_t au[4] = {c[0], c[1], c[2], 255};
            k.rows.insert(k.rows.end(), au, au + 4);
        }
    return NxTest::WritePng(k);
}

TEST_F(UIXvfb, SkinnedWindowPressedAndDraggedThroughSdlEvents)
{
    // The scoped source makes the manual clock the one the engine reads, and ResetClock starts
    // engine time from it.
    plat::ManualClock clock;
    plat::ScopedClockSource source(clock);
    Nx::ResetClock();
    // Core::BeginFrame and EndFrame bracket each frame, so the frame SetUp left open is closed
    // first.
    m_pWindow->EndFrame(); // the core's frames bracket themselves
    NxTest::WriteFile("skin.png", WindowSkinPng());
    NxTest::WriteFile(
        "window.cs",
        "//NxA\nRoot\n{\nUI\n{\n"
        "Skin = \"main\"\n{\nTexture = \"skin.png\"\n"
        "Face = \"Window: Background\"\n{\nPosition = 2 2\nSize = 28 28\n}\n"
        "Face = \"Window: Titlebar\"\n{\nPosition = 34 2\nSize = 28 28\n}\n"
        "Face = \"Button: Enabled\"\n{\nPosition = 66 2\nSize = 28 28\n}\n"
        "Face = \"Button: Highlighted\"\n{\nPosition = 98 2\nSize = 28 28\n}\n"
        "Face = \"Button: Pressed\"\n{\nPosition = 130 2\nSize = 28 28\n}\n"
        "Face = \"Button: Disabled\"\n{\nPosition = 162 2\nSize = 28 28\n}\n}\n"
        "Layout\n{\nWindow = \"win\"\n{\nLeft = 0 40\nTop = 0 40\nRight = 0 240\nBottom = 0 190\n"
        "Skin = \"main\"\nTitlebar Height = 24\nText = \"Test\"\n"
        "Button = \"ok\"\n{\nLeft = 0 20\nTop = 0 20\nRight = 0 120\nBottom = 0 60\n"
        "Skin = \"main\"\nAnimation Time = 0.15\n}\n}\n}\n}\n}\n");
    m_pUI.reset(new Nx::UI(&m_gl, nullptr));
    std::unique_ptr<Nx::Core> pCore(new Nx::Core(m_pWindow.get(), &m_gl, nullptr, m_pUI.get()));
    Vector2i size(WIDTH, HEIGHT);
    m_pUI->OnResize(&size);
    ASSERT_TRUE(m_pUI->LoadFile("window", "test"));
    // Pushed SDL events carry this window's id so the core takes them as this window's input.
    const uint32_t uId = dvtest::WindowIdOf(m_pWindow->GetHandle());
    auto push = [&](uint32_t uType, int x, int y)
    {
        if (uType == SDL_MOUSEMOTION)
            dvtest::PushMouseMove(uId, x, y);
        else
            dvtest::PushMouseButton(uId, uType, x, y);
    };
    auto frame = [&](double dSeconds, const char* pcShot, const std::function<void()>& read)
    { CoreFrame(*pCore, clock, dSeconds, pcShot, read); };
    auto colourAt = [&](int x, int y)
    {
        uint8_t au[4] = {};
        Pixel(x, y, au);
        return std::vector<int>{au[0], au[1], au[2]};
    };
    const std::vector<int> grey{128, 128, 128}, blue{0, 0, 255}, green{0, 200, 0}, yellow{255, 255, 0},
        red{255, 0, 0}, black{0, 0, 0};
    // The window at (40, 40), its title bar 24 high, the button at
    // (60, 84) to (160, 124) in its client region.
    frame(1.0, nullptr, nullptr);
    // Window 40..240 x 40..190 with its title bar at y 40..64: (140, 50) is title bar, (140, 170)
    // client below the button, (110, 104) the button, (10, 10) outside everything.
    frame(0.1, "ui_window",
          [&]
          {
              EXPECT_EQ(blue, colourAt(140, 50));
              EXPECT_EQ(grey, colourAt(140, 170));
              EXPECT_EQ(green, colourAt(110, 104));
              EXPECT_EQ(black, colourAt(10, 10));
          });
    // A 0.01 s frame delivers the move; the 0.2 s frame then passes the button's 0.15 s animation,
    // so the face has fully turned yellow.
    push(SDL_MOUSEMOTION, 110, 104);
    frame(0.01, nullptr, nullptr);
    frame(0.2, "ui_window_highlighted", [&] { EXPECT_EQ(yellow, colourAt(110, 104)); });
    // The pressed face is checked the same way: one frame to deliver, one longer than the
    // animation.
    push(SDL_MOUSEBUTTONDOWN, 110, 104);
    frame(0.01, nullptr, nullptr);
    frame(0.2, "ui_window_pressed", [&] { EXPECT_EQ(red, colourAt(110, 104)); });
    push(SDL_MOUSEBUTTONUP, 110, 104);
    // Dragged by its title bar by (50, 30).
    push(SDL_MOUSEMOTION, 200, 50);
    frame(0.01, nullptr, nullptr);
    // Press, two moves and release are queued together and handled in one frame, so the drag
    // totals 250 - 200 = 50 across and 80 - 50 = 30 down.
    push(SDL_MOUSEBUTTONDOWN, 200, 50);
    push(SDL_MOUSEMOTION, 225, 65);
    push(SDL_MOUSEMOTION, 250, 80);
    push(SDL_MOUSEBUTTONUP, 250, 80);
    frame(0.01, nullptr, nullptr);
    frame(0.3, "ui_window_dragged",
          [&]
          {
              // Moved by (50, 30) the window spans 90..290 x 70..220 and its button 110..210 x
              // 114..154, which each checked point follows.
              EXPECT_EQ(blue, colourAt(250, 80)) << "the title bar moved with the pointer";
              EXPECT_EQ(black, colourAt(45, 45)) << "the window left its old corner";
              EXPECT_EQ(grey, colourAt(140, 210));
              EXPECT_EQ(green, colourAt(160, 134)) << "the button moved with it";
          });
    auto* win = m_pUI->GetTypedArea<Nx::UIWindow>("win");
    ASSERT_NE(nullptr, win);
    // 90 = 40 + 50 and 70 = 40 + 30: the window moved exactly by the pointer's offset.
    EXPECT_FLOAT_EQ(90, win->mRegion.GetLeft());
    EXPECT_FLOAT_EQ(70, win->mRegion.GetTop());
    // UI and core go before the clock reset, while the manual clock they were using is still the
    // source.
    m_pUI->Clear();
    pCore.reset();
    Nx::ResetClock();
    m_pWindow->BeginFrame(); // as the fixture leaves it
}
// A 64 x 64 skin of one face: dark grey.
std::string GreyPng(int iSize)
{
    // Fills iSize x iSize opaque pixels of (40, 40, 40), dim enough to stay below the "lit"
    // thresholds of the checks that use it.
    NxTest::PngSettings k;
    k.uWidth = k.uHeight = uint32_t(iSize);
    k.iColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int i = 0; i < iSize * iSize; ++i)
    {
        const uint8_t au[4] = {40, 40, 40, 255};
        k.rows.insert(k.rows.end(), au, au + 4);
    }
    return NxTest::WritePng(k);
}

TEST_F(UIXvfb, InputTakesTextComposedThroughSdlAsGbk)
{
    plat::ManualClock clock;
    plat::ScopedClockSource source(clock);
    Nx::ResetClock();
    // Closes SetUp's frame for the core, as in the window test.
    m_pWindow->EndFrame();
    NxTest::WriteFile("grey.png", GreyPng(64));
    NxTest::WriteFile("input.cs",
                      "//NxA\nRoot\n{\nUI\n{\n"
                      "Skin = \"main\"\n{\nTexture = \"grey.png\"\n"
                      "Face = \"Input\"\n{\nPosition = 0 0\nSize = 64 64\nBorder = 4\n}\n}\n"
                      "Layout\n{\nFrame = \"f\"\n{\n"
                      "Input = \"in\"\n{\nLeft = 0 20\nTop = 0 40\nRight = 0 300\nBottom = 0 80\n"
                      "Skin = \"main\"\nFace = \"Input\"\nFont = \"wqy-zenhei 24\"\nMaxText = 12\n"
                      "Selection Color = 1.0 0.0 0.0 1.0\n}\n}\n}\n}\n}\n");
    m_pUI.reset(new Nx::UI(&m_gl, nullptr));
    std::unique_ptr<Nx::Core> pCore(new Nx::Core(m_pWindow.get(), &m_gl, nullptr, m_pUI.get()));
    Vector2i size(WIDTH, HEIGHT);
    m_pUI->OnResize(&size);
    ASSERT_TRUE(m_pUI->LoadFile("input", "test"));
    auto* input = static_cast<Nx::UIInput*>(m_pUI->FindArea("in", true));
    ASSERT_NE(nullptr, input);
    ASSERT_NE(nullptr, input->mLine.GetFont()) << "the CJK face was found";
    const uint32_t uId = dvtest::WindowIdOf(m_pWindow->GetHandle());
    // (30, 60) lies inside the input's 20..300 x 40..80 box.
    auto click = [&](int x, int y) { dvtest::PushPress(uId, x, y); };
    auto editing = [&](const char* pcText) { dvtest::PushEditing(uId, pcText); };
    auto commit = [&](const char* pcUtf8) { dvtest::PushText(uId, pcUtf8); };
    auto backspace = [&] { dvtest::PushKey(uId, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE); };
    auto frame = [&](const char* pcShot, const std::function<void()>& read)
    { CoreFrame(*pCore, clock, 0.05, pcShot, read); };
    // The GBK bytes the UI keeps for the committed UTF-8 text, compared after the commit and after
    // the ignored Backspace.
    const Nx::String sChinese("\xD6\xD0\xCE\xC4");
    frame(nullptr, nullptr);
    click(30, 60);
    frame(nullptr, nullptr);
    EXPECT_EQ(input, m_pUI->GetKeyboardFocus()) << "the pushed click focuses the input";
    // The input method composes "zhong"; a Backspace meanwhile reaches the
    // UI as a release and deletes nothing.
    editing("zhong");
    frame(nullptr, nullptr);
    backspace();
    frame(nullptr, nullptr);
    EXPECT_STREQ("", input->GetText().c_str());
    // The region is read after the commit but before any frame; the checks below need only its
    // position.
    commit("\xE4\xB8\xAD\xE6\x96\x87"); // 中文 in UTF-8, as SDL hands it over
    const int l = int(input->mLine.mRegion.GetLeft()), t = int(input->mLine.mRegion.GetTop());
    const int r = int(input->mLine.mRegion.GetRight()), b = int(input->mLine.mRegion.GetBottom());
    frame(nullptr, nullptr);
    frame("ui_input_composed",
          [&]
          {
              // Counts pixels between x0 and x1 over the input line's rows t..b that pass test.
              auto lit = [&](int x0, int x1, bool (*test)(int, int, int)) {
                  return CountPixels(x0, t, x1, b,
                                     [&](int cr, int cg, int cb, int, int) { return test(cr, cg, cb); });
              };
              // The caret's x is the line's left plus the font's width of its first two wide
              // characters, i.e. the committed text.
              const int iCaretX =
                  l + int(input->mLine.GetFont()->GetWidth(input->mLine.mWideText, 0, 2, false));
              EXPECT_GT(
                  lit(l, iCaretX, [](int cr, int cg, int cb) { return cr > 150 && cg > 150 && cb > 150; }),
                  60)
                  << "the glyphs in white";
              // The caret is drawn in the red selection colour, within 5 pixels after the text;
              // nothing red lies 6 or more pixels past it.
              EXPECT_GT(lit(iCaretX, iCaretX + 5, [](int cr, int cg, int cb) { return Red(cr, cg, cb); }), 60)
                  << "the caret after them";
              EXPECT_EQ(0, lit(iCaretX + 6, r, [](int cr, int cg, int cb) { return Red(cr, cg, cb); }));
          });
    // Comparing hex strings shows the differing bytes on failure instead of unprintable text.
    EXPECT_EQ(NxTest::Hex("\xD6\xD0\xCE\xC4", 4),
              NxTest::Hex(input->GetText().c_str(), input->GetText().Length()));
    // Caret and anchor both at 2, so nothing is selected after the commit.
    EXPECT_EQ(2u, input->mLine.GetCaret());
    EXPECT_EQ(2u, input->mLine.GetAnchor());

    // Again while the text is there: nothing goes until the composition ends.
    editing("wen");
    frame(nullptr, nullptr);
    backspace();
    frame(nullptr, nullptr);
    EXPECT_STREQ(sChinese.c_str(), input->GetText().c_str());
    // An empty editing event ends the composition, after which Backspace removes one character,
    // two GBK bytes.
    editing("");
    frame(nullptr, nullptr);
    backspace();
    frame(nullptr, nullptr);
    EXPECT_STREQ("\xD6\xD0", input->GetText().c_str()) << "outside a composition Backspace deletes";

    // Ten characters where five fit ("MaxText" 12): what fits is kept.
    commit("\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE4\xBA\x94\xE5\x85\xAD\xE4\xB8\x83\xE5\x85\xAB"
           "\xE4\xB9\x9D\xE5\x8D\x81"); // 一二三四五六七八九十
    frame("ui_input_full", nullptr);
    EXPECT_STREQ("\xD6\xD0\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5", input->GetText().c_str());
    // One character kept from before plus five new leaves the caret at character 6.
    EXPECT_EQ(6u, input->mLine.GetCaret());
    m_pUI->Clear();
    pCore.reset();
    Nx::ResetClock();
    m_pWindow->BeginFrame();
}

// Every widget type from the document kept with the tests, in a window as
// large as the largest screen size; each size is drawn in its top-left part.
class UIDocumentXvfb : public UIXvfb
{
protected:
    // 1280 x 1024 is the largest of the three sizes drawn, so each fits in the window's top-left
    // part.
    Vector2i WindowSize() const override { return Vector2i(1280, 1024); }
};

// A 256 x 128 skin: 32 x 32 cells of distinct colours, as the document's faces lie.
std::string CellsPng()
{
    NxTest::PngSettings k;
    k.uWidth = 256;
    k.uHeight = 128;
    k.iColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 256; ++x)
        {
            // Cell index row * 8 + column, 0..31 over 4 rows of 8 cells; e.g. x 32..63, y 32..63
            // gives 9.
            const uint32_t c = (y / 32) * 8 + x / 32;
            const bool bEdge = x % 32 < 3 || y % 32 < 3 || x % 32 > 28 || y % 32 > 28;
            // Red 40 + 5c and blue 200 - 4c make every cell distinct (cell 9: 85 and 164); green
            // is 220 on each cell's 3-pixel edges and 90 inside.
            const uint8_t au[4] = {uint8_t(40 + c * 5), uint8_t(bEdge ? 220 : 90), uint8_t(200 - c * 4), 255};
            k.rows.insert(k.rows.end(), au, au + 4);
        }
    return NxTest::WritePng(k);
}

TEST_F(UIDocumentXvfb, EveryWidgetTypeDrawnAtThreeSizes)
{
    // Captures the log for the whole test; it is searched for warnings and errors at the end.
    NxTest::LogCapture log;
    NxTest::WriteFile("skin.png", CellsPng());
    NxTest::WriteFile("clip.png", GreyPng(64));
    Nx::TreeNode doc;
    ASSERT_TRUE(NxTest::ParseDocument(doc, NxTest::EveryWidgetDocument()));
    m_pUI.reset(new Nx::UI(&m_gl, nullptr));
    ASSERT_TRUE(m_pUI->Load(doc));
    std::set<std::string> seen;
    std::vector<std::string> errors;
    ASSERT_NE(nullptr, NxTest::LayoutNode(doc));
    // Walks the layout node against the loaded UI, recording each widget type seen and any
    // mismatch as a message.
    NxTest::CheckIdentities(*m_pUI, *NxTest::LayoutNode(doc), nullptr, seen, errors);
    EXPECT_EQ(std::vector<std::string>{}, errors);
    // Both the types seen in the document and the types the UI registers number 17.
    EXPECT_EQ(17u, seen.size());
    EXPECT_EQ(17u, m_pUI->GetWidgetTypeCount());
    auto* area = static_cast<Nx::UITextArea*>(m_pUI->FindArea("text area", true));
    ASSERT_NE(nullptr, area);
    // Forty paragraphs, each long enough to wrap, give the text area enough lines to scroll.
    for (int i = 0; i < 40; ++i)
        area->AddParagraph(("第" + std::to_string(i) + "行 of the chat, long enough to wrap").c_str(),
                           nullptr, Nx::Vector3f(1, 1, 0.5f), true);

    const int aSizes[][2] = {{800, 600}, {1024, 768}, {1280, 1024}};
    for (const auto& s : aSizes)
    {
        const std::string sSize = std::to_string(s[0]) + "x" + std::to_string(s[1]);
        SCOPED_TRACE(sSize);
        // Vector2i holds 16-bit values, so each size is narrowed; 1280 and 1024 fit.
        const Vector2i size{int16_t(s[0]), int16_t(s[1])};
        m_pUI->OnResize(&size);
        Frame();
        Frame();
        EXPECT_EQ(std::vector<std::string>{}, NxTest::CheckLayout(*m_pUI));
        // The part of the back buffer the size covers: its top-left.
        std::vector<uint8_t> rgba(size_t(s[0]) * size_t(s[1]) * 4);
        // Rows count from the bottom of the 1024-high buffer, so the top-left part starts at row
        // 1024 - height, e.g. 424 for 800 x 600.
        Nx::gl.glReadPixels(0, 1024 - s[1], s[0], s[1], GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        size_t uLit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            uLit += rgba[i] + rgba[i + 1] + rgba[i + 2] > 60;
        EXPECT_GT(uLit, size_t(s[0]) * size_t(s[1]) / 2) << "the window covers most of the screen";
        m_pHere.reset();
        // The full 1280 x 1024 buffer is saved, leaving the part outside the size visible.
        NxTest::SaveScreenshot(("ui_every_widget_" + sSize).c_str(), 1280, 1024);
        m_pHere.reset(new NxTest::InDataFolder(m_dir.Path()));
        // The frame time, reported against a 60 Hz frame: layout, queue
        // rebuilds and drawing, with every queue rebuilt each frame.
        const int iFrames = 20;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < iFrames; ++i)
        {
            // Each timed frame first refreshes the UI's textures and changes the scroll to 0,
            // 0.125, 0.25 or 0.375, so drawing can't reuse the previous frame's work.
            m_pUI->RefreshTexture(nullptr);
            area->SetScroll(float(i % 4) / 8);
            Frame();
            // glFinish waits for the renderer, so the measured time includes the drawing itself,
            // not just the queuing of commands.
            Nx::gl.glFinish();
        }
        const double dMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
            iFrames;
        std::printf("every widget at %s: %.2f ms a frame (a 60 Hz frame is 16.7 ms)\n", sSize.c_str(), dMs);
        // Also stored as a test property, which gtest writes into its XML report.
        RecordProperty("frame_ms_" + sSize, std::to_string(dMs));
    }
    // The UI is destroyed before the log is read, so anything logged while tearing it down is
    // checked too.
    m_pUI.reset();
    const std::string sLog = log.Text();
    EXPECT_EQ(std::string::npos, sLog.find("Warning")) << sLog;
    EXPECT_EQ(std::string::npos, sLog.find("Error")) << sLog;
}
} // namespace
