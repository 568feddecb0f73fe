// The engine window on SDL with a real OpenGL context (Mesa's software
// renderer under Xvfb): creation from a "Window" node, pixels read back,
// SDL events to the event receiver, and the pixel-format fallback. Each frame
// drawn is saved as a PNG under screenshots/. Without a display these skip.
#include "testkit/engine/TestWindow.h"
#include "testkit/engine/GraphicsFakes.h"
#include "testkit/SdlInput.h"
#include "ImageSupport.h"
#include "TestSupport.h"
#include "XvfbSupport.h"

#include "basic/NxKeyCodes.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGLTexture.h"
#include "platform/Clipboard.h"
#include "render/NxTextureFormat.h"
#include "window/NxGLWindow.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <sys/stat.h>
#include <thread>

using namespace NxTest;
using Nx::Vector2i;

namespace
{
// The controller as the graphics object: Initialize runs the capability check.
class WindowGraphics : public TestController
{
public:
    // Initialize bumps iInitialized and Set3DMode bumps iSet3D. The receiver copies iSet3D into
    // each resize line, so tests can tell whether a mode switch came before it.
    int iInitialized = 0;
    int iSet3D = 0;
    bool Initialize() override
    {
        ++iInitialized;
        // The reset makes each Initialize run the full check at level 1.0, and Initialize returns
        // that check's result.
        Nx::ResetCapabilitiesForTests();
        return Nx::CheckCapabilities(1.0f);
    }
    void Set3DMode(uint32_t uMode) override
    {
        ++iSet3D;
        TestController::Set3DMode(uMode);
    }
};

// Turns each event into one log line in arrival order, so a test compares the whole sequence
// against a single vector. Every handler that has a result returns true.
class Receiver : public Nx::IEventReceiver
{
public:
    std::vector<std::string> log;
    WindowGraphics* pGraphics = nullptr;
    bool OnChar(uint16_t u) override
    {
        // u is one 16-bit unit, so a character above 16 bits arrives as two calls (55357 then
        // 56832 in the events test).
        log.push_back("char " + std::to_string(u));
        return true;
    }
    bool OnKey(const Vector2i* p, uint16_t uKey, bool bDown) override
    {
        // Keys carry the position of the last pointer move: in the events test that is 35,38,
        // though the key events pushed hold no position.
        log.push_back("key " + std::to_string(uKey) + (bDown ? " down" : " up") + " at " +
                      std::to_string(p->x) + "," + std::to_string(p->y));
        return true;
    }
    // d is the change from this window's previous pointer position; a window's first move reports
    // 0,0.
    bool OnMouseMove(const Vector2i* p, const Vector2i* d) override
    {
        log.push_back("move " + std::to_string(p->x) + "," + std::to_string(p->y) + " by " +
                      std::to_string(d->x) + "," + std::to_string(d->y));
        return true;
    }
    bool OnMouseWheel(const Vector2i*, float f) override
    {
        char ac[32];
        // Two decimals, so 0.5 logs as "wheel 0.50".
        std::snprintf(ac, sizeof ac, "wheel %.2f", double(f));
        log.push_back(ac);
        return true;
    }
    void OnResize(const Vector2i* p) override
    {
        // iSet3D is read at the moment of the resize; -1 means no graphics object was linked.
        log.push_back("resize " + std::to_string(p->x) + "x" + std::to_string(p->y) + " after 3D " +
                      std::to_string(pGraphics ? pGraphics->iSet3D : -1));
    }
    bool OnClose() override
    {
        log.push_back("close");
        return true;
    }
};

class WindowXvfb : public NxTest::XvfbTest
{
protected:
    // The window goes before the system it was made on. The format filter is cleared so a later
    // test's window sees every format.
    void TearDown() override
    {
        m_pWindow.reset();
        m_pSystem.reset();
        plat::SetGlFormatFilter(nullptr);
        Nx::gl = Nx::GlInertTable(); // the driver's entries go with the context
        Nx::ResetCapabilitiesForTests();
    }
    // A "Window" node as the core's loader hands it over.
    bool Open(const char* pcTitle, Vector2i size, uint32_t uSamples = 0, Nx::IGraphics* pGraphics = nullptr)
    {
        Nx::TreeNode node;
        node.AddChild("Title")->Value().SetString(pcTitle);
        node.AddChild("Size")->Value().SetShort2(size);
        node.AddChild("Position")->Value().SetShort2(Vector2i(20, 20));
        node.AddChild("Full Screen")->Value().SetBool(false);
        if (uSamples)
            node.AddChild("Sample")->Value().SetUInt(uSamples);
        m_pWindow.reset(new NxTest::TestWindow(m_pSystem.get()));
        m_pWindow->SetGraphics(pGraphics ? pGraphics : &m_graphics);
        m_receiver.pGraphics = &m_graphics;
        m_pWindow->SetEventReceiver(&m_receiver);
        return m_pWindow->Load(node);
    }
    // A pointer move posted to a window's SDL queue.
    static void Move(NxTest::TestWindow& k, int x, int y)
    {
        // Posts to the SDL queue under this window's id, so the event is meant for k and no other
        // window.
        dvtest::PushMouseMove(dvtest::WindowIdOf(k.GetHandle()), x, y);
    }
    // The pixel at (x, y) from the top-left, as r, g, b.
    std::vector<int> Pixel(int x, int y)
    {
        uint8_t au[4] = {};
        // Rows are flipped against the window's current height, so top-left coordinates stay right
        // after a resize. On a 640 x 480 window, y = 240 reads row 239.
        Nx::gl.glReadPixels(x, m_pWindow->GetSize(true).y - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
        return {au[0], au[1], au[2]};
    }
    // The back buffer as a PNG under screenshots/ of the working folder.
    void Screenshot(const char* pcName)
    {
        Vector2i size = m_pWindow->GetSize(true);
        NxTest::SaveScreenshot(pcName, size.x, size.y);
    }
    // SDL_PushEvent copies the event into its queue, so passing a local by value is enough.
    void Push(SDL_Event k) { SDL_PushEvent(&k); }
    uint32_t WindowId() { return SDL_GetWindowID(static_cast<SDL_Window*>(m_pWindow->GetHandle())); }

    std::unique_ptr<NxTest::TestWindow> m_pWindow;
    WindowGraphics m_graphics;
    Receiver m_receiver;
};

TEST_F(WindowXvfb, WindowNodeMakesAWindowWithAContextAndClearsToTheBackground)
{
    ASSERT_TRUE(Open("Gfx clear", Vector2i(640, 480)));
    EXPECT_TRUE(m_pWindow->HasContext());
    EXPECT_EQ(Vector2i(640, 480), m_pWindow->GetSize(true));
    // Load initialized the graphics exactly once and set its viewport to the full 640 x 480 client
    // size.
    EXPECT_EQ(1, m_graphics.iInitialized);
    EXPECT_EQ(Vector2i(640, 480), m_graphics.GetViewport());
    EXPECT_TRUE(Nx::GLState().caps.bChecked);
    // A window loaded with Full Screen off reports style 2, as it does again after leaving full
    // screen; with full screen on it reports 5.
    EXPECT_EQ(2u, m_pWindow->GetStyle());
    // SetTitle("Other") leaves GetTitle on the title that came from the node.
    m_pWindow->SetTitle("Other");
    EXPECT_STREQ("Gfx clear", m_pWindow->GetTitle().c_str());

    m_pWindow->BeginFrame();
    Nx::gl.glClearColor(0.2f, 0.4f, 0.6f, 1);
    Nx::gl.glClear(GL_COLOR_BUFFER_BIT);
    // Each clear channel becomes value x 255 as a byte: 0.2, 0.4 and 0.6 give 51, 102 and 153.
    EXPECT_EQ((std::vector<int>{51, 102, 153}), Pixel(320, 240));
    Screenshot("clear");
    m_pWindow->EndFrame();

    Nx::TreeNode saved;
    // Save writes a "Window" child holding the size the window was made with.
    ASSERT_TRUE(m_pWindow->Save(saved));
    EXPECT_EQ(Vector2i(640, 480),
              [&]
              {
                  Vector2i v;
                  saved.FindChild("Window")->FindChild("Size")->Value().GetShort2(v);
                  return v;
              }());
    m_pWindow->Destroy();
    // Once destroyed, ProcessMessages reports the window gone, while GetStyle still returns 2.
    EXPECT_FALSE(m_pWindow->ProcessMessages());
    EXPECT_EQ(2u, m_pWindow->GetStyle());
}

// A frame left open, as a failed ASSERT between BeginFrame and EndFrame
// leaves it, is ended before the next frame begins and when the window goes:
// nothing waits on the window lock (were it held, this test would hang).
TEST_F(WindowXvfb, AFrameLeftOpenIsEndedBeforeTheNextAndWhenTheWindowGoes)
{
    ASSERT_TRUE(Open("Gfx open frame", Vector2i(64, 64)));
    m_pWindow->BeginFrame();
    // A second BeginFrame, with the first never ended, must return and leave a frame open.
    m_pWindow->BeginFrame();
    EXPECT_TRUE(m_pWindow->IsInFrame());
    Nx::gl.glClearColor(1, 0, 0, 1);
    Nx::gl.glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ((std::vector<int>{255, 0, 0}), Pixel(32, 32));
    // Resetting the window with a frame still open ends that frame, so the next Open gets through.
    m_pWindow.reset();
    ASSERT_TRUE(Open("Gfx open frame", Vector2i(64, 64)));
    m_pWindow->BeginFrame();
    m_pWindow->Destroy();
    EXPECT_FALSE(m_pWindow->IsInFrame());
}

TEST_F(WindowXvfb, FourColourTextureDrawnAsA2DQuadShowsItsCorners)
{
    ASSERT_TRUE(Open("Gfx quad", Vector2i(320, 240)));
    NxTest::TempDir dir;
    NxTest::PngSettings k;
    // Sixteen RGBA bytes give four pixels: red, green, blue and white in stored order. The checks
    // below find them at the top-left, top-right, bottom-left and bottom-right.
    k.iColorType = PNG_COLOR_TYPE_RGBA;
    k.rows = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    NxTest::WriteFile(dir / "corners.png", NxTest::WritePng(k));
    // The texture is named by its path without the .png extension.
    Nx::GLTexture texture((dir / "corners").c_str(), &m_graphics);
    // Nearest filtering gives the exact colour matches the checks below compare against.
    texture.SetFiltering(Nx::TFILTER_NEAREST);

    m_pWindow->BeginFrame();
    Nx::gl.glClearColor(0, 0, 0, 1);
    Nx::gl.glClear(GL_COLOR_BUFFER_BIT);
    // Mode 0 is the 2D projection, in which vertex (0, 0) lands at the top-left area read at (10,
    // 10).
    m_graphics.Set3DMode(0);
    ASSERT_TRUE(m_graphics.SetTexture(&texture));
    // Four corners in pixels, three floats (12 bytes) per vertex; each texture coordinate takes
    // two floats (8 bytes).
    const float afPositions[12] = {0, 0, 0, 320, 0, 0, 320, 240, 0, 0, 240, 0};
    const float afCoords[8] = {0, 1, 1, 1, 1, 0, 0, 0}; // the image's top row is the texture's last
    m_graphics.SetVertexStream(0, nullptr, afPositions, GL_FLOAT, 3, 12);
    m_graphics.SetVertexStream(8, nullptr, afCoords, GL_FLOAT, 2, 8);
    // Four vertices make two triangles, the count DrawArrays returns.
    EXPECT_EQ(2u, m_graphics.DrawArrays(5, 4));
    EXPECT_EQ((std::vector<int>{255, 0, 0}), Pixel(10, 10));
    EXPECT_EQ((std::vector<int>{0, 255, 0}), Pixel(310, 10));
    EXPECT_EQ((std::vector<int>{0, 0, 255}), Pixel(10, 230));
    EXPECT_EQ((std::vector<int>{255, 255, 255}), Pixel(310, 230));
    Screenshot("quad");
    m_graphics.SetTexture(nullptr);
    m_pWindow->EndFrame();
}

TEST_F(WindowXvfb, SdlEventsReachTheReceiverAsTheEngineKnowsThem)
{
    ASSERT_TRUE(Open("Gfx events", Vector2i(320, 240)));
    // Pumps the events of window creation first, so the log holds only what is pushed below.
    m_pWindow->ProcessMessages();
    m_receiver.log.clear();
    // Every event below carries this id, so it is routed to this window.
    const uint32_t uId = WindowId();
    auto key = [&](SDL_Scancode e, uint16_t uMod = 0, bool bDown = true)
    {
        SDL_Event k = {};
        k.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        k.key.windowID = uId;
        k.key.keysym.scancode = e;
        k.key.keysym.mod = uMod;
        Push(k);
    };
    auto text = [&](const char* pc, bool bEditing)
    {
        SDL_Event k = {};
        k.type = bEditing ? SDL_TEXTEDITING : SDL_TEXTINPUT;
        k.text.windowID = uId;
        // snprintf keeps the text inside SDL's fixed-size buffer, terminator included.
        std::snprintf(k.text.text, sizeof k.text.text, "%s", pc);
        Push(k);
    };
    auto move = [&](int x, int y) { dvtest::PushMouseMove(uId, x, y); };
    auto wheel = [&](float f)
    {
        SDL_Event k = {};
        k.type = SDL_MOUSEWHEEL;
        k.wheel.windowID = uId;
        // Only preciseY is set, and the log shows it passed through unchanged.
        k.wheel.preciseY = f;
        Push(k);
    };
    auto window = [&](SDL_WindowEventID e, int a, int b)
    {
        SDL_Event k = {};
        k.type = SDL_WINDOWEVENT;
        k.window.windowID = uId;
        k.window.event = e;
        k.window.data1 = a;
        k.window.data2 = b;
        Push(k);
    };
    // The second move reports its change from the first: 35 - 30 = 5 and 38 - 40 = -2.
    move(30, 40);
    move(35, 38);
    key(SDL_SCANCODE_ESCAPE);
    key(SDL_SCANCODE_F5);
    key(SDL_SCANCODE_F6);
    key(SDL_SCANCODE_UP);
    key(SDL_SCANCODE_RCTRL, 0, false);
    // Alt+X and F10 add no line to the expected log, and neither does the edited text "ni". The N
    // pressed during composition shows up only as "key 49 up", after the characters.
    key(SDL_SCANCODE_X, KMOD_LALT);
    key(SDL_SCANCODE_F10);
    text("a\xE4\xB8\xAD\xF0\x9F\x98\x80", false); // "a", a Chinese character, one above 16 bits
    text("ni", true);
    key(SDL_SCANCODE_N);
    text("", true);
    wheel(1.0f);
    wheel(-1.0f);
    wheel(0.5f);
    // The close request is logged, but the window lives on, as the check after the pump shows.
    window(SDL_WINDOWEVENT_CLOSE, 0, 0);
    // The size change reaches the receiver after exactly one more Set3DMode call, which is why the
    // expectation uses i3D + 1, read before the pump.
    window(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200);
    m_pWindow->PostMessage(plat::WMSG_CHAR, 9, 0); // below 32: not a character
    int i3D = m_graphics.iSet3D;
    EXPECT_TRUE(m_pWindow->ProcessMessages());
    std::vector<std::string> expected = {"move 30,40 by 0,0",
                                         "move 35,38 by 5,-2",
                                         "key 1 down at 35,38",
                                         "key 63 down at 35,38",
                                         "key 64 down at 35,38",
                                         "key 200 down at 35,38",
                                         "key 157 up at 35,38",
                                         "char 97",
                                         "char 20013",
                                         "char 55357",
                                         "char 56832",
                                         "key 49 up at 35,38",
                                         "wheel 1.00",
                                         "wheel -1.00",
                                         "wheel 0.50",
                                         "close",
                                         "resize 300x200 after 3D " + std::to_string(i3D + 1)};
    EXPECT_EQ(expected, m_receiver.log);
    EXPECT_TRUE(m_pWindow->ProcessMessages()) << "a close request leaves the window to the receiver";
    // The 300 x 200 from the size event becomes the window's size.
    EXPECT_EQ(Vector2i(300, 200), m_pWindow->GetSize(true));
}

// Every named key code is the one the window really sends for that key or
// button, so a panel comparing against a name hears the key it means.
TEST_F(WindowXvfb, EveryNamedKeyCodeIsWhatTheWindowSends)
{
    ASSERT_TRUE(Open("Key names", Vector2i(320, 240)));
    m_pWindow->ProcessMessages();
    const uint32_t uId = WindowId();
    // Pairs each SDL scancode with the named code the receiver should hear for it; aButtons does
    // the same for mouse buttons.
    const struct
    {
        SDL_Scancode e;
        uint16_t uNamed;
    } aKeys[] = {
        {SDL_SCANCODE_ESCAPE, Nx::KEY_ESCAPE},
        {SDL_SCANCODE_BACKSPACE, Nx::KEY_BACKSPACE},
        {SDL_SCANCODE_TAB, Nx::KEY_TAB},
        {SDL_SCANCODE_RETURN, Nx::KEY_ENTER},
        {SDL_SCANCODE_LCTRL, Nx::KEY_LEFT_CTRL},
        {SDL_SCANCODE_LSHIFT, Nx::KEY_LEFT_SHIFT},
        {SDL_SCANCODE_X, Nx::KEY_X},
        {SDL_SCANCODE_C, Nx::KEY_C},
        {SDL_SCANCODE_V, Nx::KEY_V},
        {SDL_SCANCODE_RSHIFT, Nx::KEY_RIGHT_SHIFT},
        {SDL_SCANCODE_F1, Nx::KEY_F1},
        {SDL_SCANCODE_F2, Nx::KEY_F2},
        {SDL_SCANCODE_F3, Nx::KEY_F3},
        {SDL_SCANCODE_F5, Nx::KEY_F5},
        {SDL_SCANCODE_F6, Nx::KEY_F6},
        {SDL_SCANCODE_F8, Nx::KEY_F8},
        {SDL_SCANCODE_F9, Nx::KEY_F9},
        {SDL_SCANCODE_KP_ENTER, Nx::KEY_PAD_ENTER},
        {SDL_SCANCODE_RCTRL, Nx::KEY_RIGHT_CTRL},
        {SDL_SCANCODE_HOME, Nx::KEY_HOME},
        {SDL_SCANCODE_UP, Nx::KEY_UP},
        {SDL_SCANCODE_LEFT, Nx::KEY_LEFT},
        {SDL_SCANCODE_RIGHT, Nx::KEY_RIGHT},
        {SDL_SCANCODE_END, Nx::KEY_END},
        {SDL_SCANCODE_DOWN, Nx::KEY_DOWN},
        {SDL_SCANCODE_DELETE, Nx::KEY_DELETE},
        {SDL_SCANCODE_LGUI, Nx::KEY_LEFT_WINDOWS},
        {SDL_SCANCODE_RGUI, Nx::KEY_RIGHT_WINDOWS},
    };
    const struct
    {
        uint8_t uButton;
        uint16_t uNamed;
    } aButtons[] = {{SDL_BUTTON_LEFT, Nx::KEY_MOUSE_LEFT},
                    {SDL_BUTTON_RIGHT, Nx::KEY_MOUSE_RIGHT},
                    {SDL_BUTTON_MIDDLE, Nx::KEY_MOUSE_MIDDLE},
                    {SDL_BUTTON_X1, Nx::KEY_MOUSE_EXTRA}};
    std::vector<std::string> expected;
    for (const auto& k : aKeys)
    {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.windowID = uId;
        e.key.keysym.scancode = k.e;
        Push(e);
        expected.push_back("key " + std::to_string(k.uNamed) + " down");
    }
    for (const auto& b : aButtons)
    {
        // Button releases are pushed at 0,0. Each named button code must count as both a button
        // key and a mouse key.
        dvtest::PushMouseButton(uId, SDL_MOUSEBUTTONUP, 0, 0, b.uButton);
        expected.push_back("key " + std::to_string(b.uNamed) + " up");
        EXPECT_TRUE(Nx::IsButtonKey(b.uNamed) && Nx::IsMouseKey(b.uNamed)) << b.uNamed;
    }
    m_receiver.log.clear();
    EXPECT_TRUE(m_pWindow->ProcessMessages());
    std::vector<std::string> heard;
    // Only key lines are kept, cut before " at ", so the position takes no part in the comparison.
    for (const std::string& s : m_receiver.log)
        if (s.compare(0, 4, "key ") == 0)
            heard.push_back(s.substr(0, s.find(" at ")));
    EXPECT_EQ(expected, heard);
    // No named keyboard key may be taken for a mouse key.
    for (const auto& k : aKeys)
        EXPECT_FALSE(Nx::IsMouseKey(k.uNamed)) << k.uNamed;
    EXPECT_TRUE(Nx::IsEnterKey(Nx::KEY_ENTER) && Nx::IsEnterKey(Nx::KEY_PAD_ENTER));
}

// Each window keeps its own pointer: the second window's first move starts
// from where it is, not from the first window's last position.
TEST_F(WindowXvfb, ASecondWindowMeasuresItsFirstMoveFromItself)
{
    ASSERT_TRUE(Open("Pointer one", Vector2i(320, 240)));
    m_pWindow->ProcessMessages();
    m_receiver.log.clear();
    Move(*m_pWindow, 200, 150);
    Move(*m_pWindow, 210, 160);
    EXPECT_TRUE(m_pWindow->ProcessMessages());
    EXPECT_EQ((std::vector<std::string>{"move 200,150 by 0,0", "move 210,160 by 10,10"}), m_receiver.log);

    // The first window is kept alive while the second opens. Open gives both windows m_receiver,
    // so both are pumped before the log is cleared.
    std::unique_ptr<NxTest::TestWindow> pFirst = std::move(m_pWindow);
    ASSERT_TRUE(Open("Pointer two", Vector2i(320, 240)));
    m_pWindow->ProcessMessages();
    pFirst->ProcessMessages();
    m_receiver.log.clear();
    // The second window's first move reports 0,0, not the distance from the first window's
    // 210,160.
    Move(*m_pWindow, 30, 40);
    Move(*m_pWindow, 25, 45);
    EXPECT_TRUE(m_pWindow->ProcessMessages());
    EXPECT_EQ((std::vector<std::string>{"move 30,40 by 0,0", "move 25,45 by -5,5"}), m_receiver.log);

    // The first window goes on from its own last position.
    Receiver again;
    // A receiver of its own keeps this window's line apart from m_receiver, which both windows
    // were given by Open.
    pFirst->SetEventReceiver(&again);
    Move(*pFirst, 215, 150);
    EXPECT_TRUE(pFirst->ProcessMessages());
    // Measured from this window's own last position 210,160: 215 - 210 = 5 and 150 - 160 = -10.
    EXPECT_EQ((std::vector<std::string>{"move 215,150 by 5,-10"}), again.log);
    pFirst.reset();
}

// Records, in order, every pixel format the window asks about; only a format with zero samples is
// accepted.
std::vector<int> s_triedSamples;
bool RefuseMultisampling(const plat::GlPixelFormat& k)
{
    s_triedSamples.push_back(k.iSamples);
    return k.iSamples == 0;
}

TEST_F(WindowXvfb, SampleSettingFallsBackStepByStep)
{
    s_triedSamples.clear();
    plat::SetGlFormatFilter(&RefuseMultisampling);
    ASSERT_TRUE(Open("Gfx samples", Vector2i(160, 120), 6));
    // Only the first four tries are compared, since the filter may be asked again after the
    // zero-sample format is accepted.
    ASSERT_GE(s_triedSamples.size(), 4u);
    // The sequence halves the count with integer division: 6, 3, 1, then 0.
    EXPECT_EQ((std::vector<int>{6, 3, 1, 0}),
              std::vector<int>(s_triedSamples.begin(), s_triedSamples.begin() + 4));
    // The window ends up with the format the filter let through.
    EXPECT_EQ(0, m_pWindow->GetNativeWindow()->GetGlFormat().iSamples);
    m_pWindow.reset();
    // Without a filter the desktop decides; the window opens either way.
    plat::SetGlFormatFilter(nullptr);
    EXPECT_TRUE(Open("Gfx samples 2", Vector2i(160, 120), 4));
    EXPECT_TRUE(m_pWindow->HasContext());
}
} // namespace

namespace
{
TEST_F(WindowXvfb, FullScreenAndSettingsOnALiveWindow)
{
    ASSERT_TRUE(Open("Gfx place", Vector2i(640, 480)));
    // Loads a node holding only the chosen keys into the window already open, so each call changes
    // just those settings.
    auto load = [&](bool bSize, Vector2i size, bool bFullScreenKey, bool bFullScreen)
    {
        Nx::TreeNode node;
        if (bSize)
            node.AddChild("Size")->Value().SetShort2(size);
        if (bFullScreenKey)
            node.AddChild("Full Screen")->Value().SetBool(bFullScreen);
        return m_pWindow->Load(node);
    };
    EXPECT_FALSE(load(false, Vector2i(), false, false)) << "neither key: nothing to do";
    // Going full screen puts the window at 0,0, at the size of the Xvfb screen, with style 5.
    ASSERT_TRUE(load(false, Vector2i(), true, true));
    EXPECT_EQ(5u, m_pWindow->GetStyle());
    EXPECT_EQ(Vector2i(0, 0), m_pWindow->GetPosition());
    EXPECT_EQ(Vector2i(1024, 768), m_pWindow->GetSize(true)) << "the screen of xvfb-run";
    Nx::TreeNode saved;
    ASSERT_TRUE(m_pWindow->Save(saved));
    const Nx::TreeNode* pWindow = saved.FindChild("Window");
    Vector2i position, size;
    bool bFullScreen = false;
    pWindow->FindChild("Position")->Value().GetShort2(position);
    pWindow->FindChild("Size")->Value().GetShort2(size);
    pWindow->FindChild("Full Screen")->Value().GetBool(bFullScreen);
    EXPECT_EQ(Vector2i(20, 20), position) << "the windowed placement is saved";
    EXPECT_EQ(Vector2i(640, 480), size);
    EXPECT_TRUE(bFullScreen);

    // Leaving full screen restores style 2 and the 640 x 480 size from before.
    ASSERT_TRUE(load(false, Vector2i(), true, false));
    EXPECT_EQ(2u, m_pWindow->GetStyle());
    EXPECT_EQ(Vector2i(640, 480), m_pWindow->GetSize(true));
    ASSERT_TRUE(load(true, Vector2i(400, 300), false, false));
    EXPECT_EQ(2u, m_pWindow->GetStyle()) << "only the size changes";
    EXPECT_EQ(Vector2i(400, 300), m_pWindow->GetSize(true));
    // The last line is the resize, logged with the current iSet3D, so no Set3DMode call came after
    // the receiver was told.
    EXPECT_EQ("resize 400x300 after 3D " + std::to_string(m_graphics.iSet3D), m_receiver.log.back());
    EXPECT_FALSE(m_pWindow->Create("Again", 0, 0, 10, 10, 2, 0, 0, nullptr)) << "one native window at a time";
}

TEST_F(WindowXvfb, HooksWithoutMessageBoxesLogAndAnswerAndTheClipboardKeepsGbk)
{
    // With the hooks installed with false, AssertDialog answers on its own: it returns false,
    // leaves bSite true, and writes its report to the captured stderr.
    plat::InstallSdlDesktopHooks(false);
    testing::internal::CaptureStderr();
    std::atomic<bool> bSite{true};
    EXPECT_FALSE(Nx::AssertDialog("checked", 12, "file.cpp", bSite)) << "answered: continue";
    EXPECT_TRUE(bSite);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Assert Failed!"));

    const std::string sGbk = "\xD6\xD0\xCE\xC4 text"; // two Chinese characters in GBK
    // SetClipboardText takes GBK bytes. Read straight through SDL, the desktop holds them as
    // UTF-8, and GetClipboardText turns them back into the same GBK.
    ASSERT_TRUE(plat::SetClipboardText(sGbk.c_str()));
    char* pc = SDL_GetClipboardText();
    EXPECT_STREQ("\xE4\xB8\xAD\xE6\x96\x87 text", pc) << "the desktop holds UTF-8";
    // SDL_GetClipboardText allocates the string it returns, so it is freed with SDL_free.
    SDL_free(pc);
    std::string sBack;
    ASSERT_TRUE(plat::GetClipboardText(sBack));
    EXPECT_EQ(sGbk, sBack);
}
} // namespace

namespace
{
TEST_F(WindowXvfb, OnlyTheOwnerThreadChangesTheWindow)
{
    ASSERT_TRUE(Open("Gfx owner", Vector2i(200, 150)));
    bool bSize = true, bStyle = true, bPump = false;
    // The flags are written on the other thread and read only after join, which orders the writes
    // before the reads. Both the size and the style change must be refused there.
    std::thread other(
        [&]
        {
            bSize = m_pWindow->SetSize(Vector2i(300, 200), true);
            bStyle = m_pWindow->SetStyle(5);
            bPump = m_pWindow->ProcessMessages(); // pumps nothing, reports the window alive
        });
    other.join();
    EXPECT_FALSE(bSize);
    EXPECT_FALSE(bStyle);
    EXPECT_TRUE(bPump);
    EXPECT_EQ(Vector2i(200, 150), m_pWindow->GetSize(true));
    EXPECT_EQ(2u, m_pWindow->GetStyle());
    // The same resize succeeds from the owner thread.
    EXPECT_TRUE(m_pWindow->SetSize(Vector2i(300, 200), true));
    EXPECT_EQ(Vector2i(300, 200), m_pWindow->GetSize(true));
}

using Nx::Vector3f;

// The graphics object itself on the window, at a capability level.
class GraphicsXvfb : public WindowXvfb
{
protected:
    // Opens the window with the real GLGraphics m_gl at capability level fLevel, after clearing
    // any capability state left from before.
    bool OpenAt(float fLevel, const char* pcTitle, Vector2i size)
    {
        Nx::ResetCapabilitiesForTests();
        m_gl.SetCapabilityLevel(fLevel);
        return Open(pcTitle, size, 0, &m_gl);
    }
    void TearDown() override
    {
        if (m_pWindow && m_pWindow->HasContext())
        {
            m_pWindow->BeginFrame();
            // The skybox is dropped before ReleaseResources, and BeginScene then carries out the
            // deferred deletions while the context still exists.
            m_gl.SetSkybox(nullptr);
            m_gl.ReleaseResources();
            m_gl.BeginScene();
            m_pWindow->EndFrame();
        }
        WindowXvfb::TearDown();
    }
    // Some pixel within one of (x, y) has the colour: lines may land a pixel off.
    bool ColourNear(Vector2i p, std::vector<int> colour)
    {
        // Tries the 3 x 3 block centred on p and stops at the first exact match.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Pixel(p.x + dx, p.y + dy) == colour)
                    return true;
        return false;
    }
    // A square PNG of one colour, its path without the extension.
    std::string SolidPng(const char* pcName, uint32_t uSide, uint8_t r, uint8_t g, uint8_t b)
    {
        NxTest::PngSettings k;
        k.uWidth = k.uHeight = uSide;
        k.iColorType = PNG_COLOR_TYPE_RGB;
        // uSide * uSide pixels of three bytes each, all the same colour.
        for (uint32_t i = 0; i < uSide * uSide; ++i)
            k.rows.insert(k.rows.end(), {r, g, b});
        NxTest::WriteFile(m_dir / (std::string(pcName) + ".png"), NxTest::WritePng(k));
        // The path without its extension is the form GetTexture and LoadCube are given.
        return m_dir / std::string(pcName);
    }
    void LookFrom(Vector3f eye, Vector3f direction, Vector3f up)
    {
        m_gl.SetCameraOrientation(eye, direction, up);
        m_gl.Set3DMode(1);
    }

    NxTest::TempDir m_dir;
    Nx::GLGraphics m_gl;
};

TEST_F(GraphicsXvfb, DebugGridAndAxesShowWhereTheCameraProjectsThem)
{
    ASSERT_TRUE(OpenAt(1.0f, "Gfx grid", Vector2i(320, 240)));
    m_pWindow->BeginFrame();
    m_gl.SetBackgroundColor(Nx::Color4f(0, 0, 0, 1));
    // The camera sits 10 units out on +z, looking at the origin with y up, so the z = 0 plane
    // faces it.
    LookFrom(Vector3f(0, 0, 10), Vector3f(0, 0, -1), Vector3f(0, 1, 0));
    m_gl.BeginScene();
    m_gl.Clear(true, true, false);
    EXPECT_EQ(42u, m_gl.DrawHelper(4));
    // The red x axis shows at (2.5, 0, 0) and the green y axis at (0, -2.5, 0). The grey lines
    // pass through (1, 1.5) and (-1.5, -2), each of which has one whole coordinate, while (1.5,
    // 1.5), whole in neither coordinate, stays black.
    EXPECT_TRUE(ColourNear(m_gl.ConvertTo2D(Vector3f(2.5f, 0, 0)), {255, 0, 0}));
    EXPECT_TRUE(ColourNear(m_gl.ConvertTo2D(Vector3f(0, -2.5f, 0)), {0, 255, 0}));
    EXPECT_TRUE(ColourNear(m_gl.ConvertTo2D(Vector3f(1, 1.5f, 0)), {50, 50, 50}));
    EXPECT_TRUE(ColourNear(m_gl.ConvertTo2D(Vector3f(-1.5f, -2, 0)), {50, 50, 50}));
    Vector2i between = m_gl.ConvertTo2D(Vector3f(1.5f, 1.5f, 0));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Pixel(between.x, between.y));
    Screenshot("grid");
    m_pWindow->EndFrame();

    m_pWindow->BeginFrame();
    // The eye at (3, -4, 3) looks along the normalized negative of its own position, straight at
    // the origin, with z up, so all three axes are in view.
    Vector3f toOrigin(-3, 4, -3);
    toOrigin.Normalize();
    LookFrom(Vector3f(3, -4, 3), toOrigin, Vector3f(0, 0, 1));
    m_gl.Clear(true, true, false);
    // 0.6 along each axis finds that axis's colour: red for x, green for y and blue for z.
    EXPECT_EQ(3u, m_gl.DrawHelper(5));
    EXPECT_TRUE(ColourNear(m_gl.ConvertTo2D(Vector3f(0.6f, 0, 0)), {255, 0, 0}));
    EXPECT_TRUE(ColourNear(m_gl.ConvertTo2D(Vector3f(0, 0.6f, 0)), {0, 255, 0}));
    EXPECT_TRUE(ColourNear(m_gl.ConvertTo2D(Vector3f(0, 0, 0.6f)), {0, 0, 255}));
    Screenshot("axes");
    m_pWindow->EndFrame();
}

TEST_F(GraphicsXvfb, CubeMapSkyboxClearShowsTheFaceInView)
{
    ASSERT_TRUE(OpenAt(1.0f, "Gfx skybox", Vector2i(320, 240)));
    // The views below tie each face name to a direction: looking along +y shows py's blue, +x px's
    // red, -y ny's yellow and +z pz's magenta.
    Nx::ITexture* pSky = m_gl.GetTexture("sky", true);
    auto face = [&](const char* pcName, uint8_t r, uint8_t g, uint8_t b)
    { return String(SolidPng(pcName, 8, r, g, b).c_str()); };
    ASSERT_TRUE(pSky->LoadCube(face("pz", 255, 0, 255), face("nz", 0, 255, 255), face("py", 0, 0, 255),
                               face("px", 255, 0, 0), face("ny", 255, 255, 0), face("nx", 0, 255, 0), 0));
    m_gl.SetSkybox(pSky);
    const struct
    {
        Vector3f direction, up;
        std::vector<int> colour;
    } aViews[] = {{Vector3f(0, 1, 0), Vector3f(0, 0, 1), {0, 0, 255}},
                  {Vector3f(1, 0, 0), Vector3f(0, 0, 1), {255, 0, 0}},
                  {Vector3f(0, -1, 0), Vector3f(0, 0, 1), {255, 255, 0}},
                  {Vector3f(0, 0, 1), Vector3f(0, 1, 0), {255, 0, 255}}};
    for (const auto& v : aViews)
    {
        m_pWindow->BeginFrame();
        LookFrom(Vector3f(5, 5, 5), v.direction, v.up); // the box follows the eye
        // With a skybox set, Clear alone fills the view; no draw call is made before the pixels
        // are read.
        m_gl.Clear(true, true, false);
        // Two pixels near the centre must both show the face straight ahead.
        EXPECT_EQ(v.colour, Pixel(160, 120));
        EXPECT_EQ(v.colour, Pixel(150, 110));
        Screenshot("skybox");
        m_pWindow->EndFrame();
    }
}

TEST_F(GraphicsXvfb, LevelTwoQuadFromBufferObjectsAndACompleteMipmappedTexture)
{
    ASSERT_TRUE(OpenAt(2.0f, "Gfx buffers", Vector2i(320, 240)));
    ASSERT_TRUE(m_gl.SupportsVBO());
    NxTest::PngSettings k;
    k.iColorType = PNG_COLOR_TYPE_RGBA;
    k.rows = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    NxTest::WriteFile(m_dir / "corners.png", NxTest::WritePng(k));
    Nx::ITexture* pCorners = m_gl.GetTexture((m_dir / "corners").c_str(), true);
    pCorners->SetFiltering(Nx::TFILTER_NEAREST);
    // One buffer holds both streams: twelve position floats (48 bytes), then eight texture
    // coordinates, hence the byte offset 48 for the second stream.
    const float afVertices[20] = {0, 0, 0, 320, 0, 0, 320, 240, 0, 0, 240, 0, 0, 1, 1, 1, 1, 0, 0, 0};
    Nx::IVBO* pBuffer = m_gl.CreateVBO();
    m_pWindow->BeginFrame();
    // The data is written between Lock and Unlock inside the frame, after which the buffer has a
    // non-zero GL name.
    pBuffer->Lock();
    ASSERT_TRUE(pBuffer->SetData(afVertices, sizeof afVertices, Nx::IVBO::KIND_VERTEX, false));
    pBuffer->Unlock();
    EXPECT_NE(0u, pBuffer->GetHandle());
    m_gl.Set3DMode(0);
    m_gl.SetCulling(0); // the 2D projection turns the winding over
    m_gl.SetBackgroundColor(Nx::Color4f(0, 0, 0, 1));
    m_gl.Clear(true, true, false);
    ASSERT_TRUE(m_gl.SetTexture(pCorners));
    m_gl.SetVertexStream(0, pBuffer, nullptr, GL_FLOAT, 3, 12);
    m_gl.SetVertexStream(8, pBuffer, reinterpret_cast<const void*>(uintptr_t(48)), GL_FLOAT, 2, 8);
    EXPECT_EQ(2u, m_gl.DrawArrays(5, 4));
    EXPECT_EQ((std::vector<int>{255, 0, 0}), Pixel(10, 10));
    EXPECT_EQ((std::vector<int>{0, 255, 0}), Pixel(310, 10));
    EXPECT_EQ((std::vector<int>{0, 0, 255}), Pixel(10, 230));
    EXPECT_EQ((std::vector<int>{255, 255, 255}), Pixel(310, 230));
    Screenshot("buffer_quad");

    // A 64 x 64 check pattern drawn over 8 x 8 pixels: each pixel's linear
    // sample of the full image falls on two texels of one colour (black), while
    // level 3 averages every 8 x 8 block to grey. So grey shows the levels were
    // made and sampled, black a texture filtered without them.
    ASSERT_NE(nullptr, Nx::gl.glGenerateMipmapEXT);
    NxTest::PngSettings checks;
    checks.uWidth = checks.uHeight = 64;
    checks.iColorType = PNG_COLOR_TYPE_GRAY;
    // ((x + 1) / 2) is 0 for x = 0, 1 for x = 1 and 2, and 2 for x = 3 and 4. So the squares
    // alternate every two pixels after a single first column, in both directions.
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            checks.rows.push_back(((((x + 1) / 2) ^ ((y + 1) / 2)) & 1) ? 255 : 0);
    NxTest::WriteFile(m_dir / "checks.png", NxTest::WritePng(checks));
    Nx::ITexture* pMipmapped = m_gl.GetTexture((m_dir / "checks").c_str(), true);
    pMipmapped->SetFiltering(Nx::TFILTER_MIPMAP | Nx::TFILTER_LINEAR);
    m_gl.Clear(true, true, false);
    ASSERT_TRUE(m_gl.SetTexture(pMipmapped));
    // The same quad layout shrunk to 8 x 8 pixels and written into the same buffer.
    const float afSmall[20] = {0, 0, 0, 8, 0, 0, 8, 8, 0, 0, 8, 0, 0, 1, 1, 1, 1, 0, 0, 0};
    pBuffer->Lock();
    pBuffer->SetData(afSmall, sizeof afSmall, Nx::IVBO::KIND_VERTEX, false);
    pBuffer->Unlock();
    m_gl.SetVertexStream(0, pBuffer, nullptr, GL_FLOAT, 3, 12);
    m_gl.SetVertexStream(8, pBuffer, reinterpret_cast<const void*>(uintptr_t(48)), GL_FLOAT, 2, 8);
    EXPECT_EQ(2u, m_gl.DrawArrays(5, 4));
    std::vector<int> grey = Pixel(4, 4);
    // About half of 255 with equal channels: the grey average, not black or white.
    EXPECT_NEAR(128, grey[0], 3);
    EXPECT_EQ(grey[0], grey[1]);
    Screenshot("mipmapped");
    m_gl.SetTexture(nullptr);
    // Leaves no texture bound and detaches the texture-coordinate stream from the buffer.
    m_gl.SetVertexStream(8, nullptr, nullptr, 0, 0, 0);
    m_pWindow->EndFrame();
}

TEST_F(GraphicsXvfb, IsVisibleTellsAPointBehindAQuadFromOneInFront)
{
    ASSERT_TRUE(OpenAt(2.0f, "Gfx occlusion", Vector2i(320, 240)));
    ASSERT_TRUE(Nx::GLState().caps.bOcclusionQueries);
    m_pWindow->BeginFrame();
    // The eye is at the origin looking along +y with z up; the wall stands across the view at y =
    // 5, spanning -3..3 in x and z.
    LookFrom(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    m_gl.SetBackgroundColor(Nx::Color4f(0, 0, 0, 1));
    m_gl.Clear(true, true, false);
    m_gl.SetCulling(0);
    m_gl.SetColor(Nx::ColorPair(Nx::Color4f(1, 0.5f, 0, 1)));
    const float afWall[12] = {-3, 5, -3, 3, 5, -3, 3, 5, 3, -3, 5, 3};
    m_gl.SetVertexStream(0, nullptr, afWall, GL_FLOAT, 3, 12);
    EXPECT_EQ(2u, m_gl.DrawArrays(5, 4));
    // The orange 1, 0.5, 0 reads back as 255, 128, 0, since 0.5 x 255 = 127.5 rounds to 128.
    EXPECT_EQ((std::vector<int>{255, 128, 0}), Pixel(160, 120));
    Screenshot("occlusion");
    // Depth testing is off here, yet IsVisible still finds (0, 10, 0) hidden behind the wall and
    // (0, 2, 0) in front of it. Afterwards the depth test is still off in both m_gl and GL.
    m_gl.SetDepthTest(false);
    EXPECT_FALSE(m_gl.IsVisible(Vector3f(0, 10, 0)));
    EXPECT_TRUE(m_gl.IsVisible(Vector3f(0, 2, 0)));
    EXPECT_FALSE(m_gl.GetDepthTest());
    EXPECT_FALSE(Nx::gl.glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(m_gl.IsVisible(Vector3f(0, -2, 0))); // behind the eye
    m_gl.SetVertexStream(0, nullptr, nullptr, 0, 0, 0);
    m_pWindow->EndFrame();
}
// The window owns the state of its context. A context made again finds it as
// it was (checked once, one report); a texture released while the window has
// no context counts off the detached state, never the window's.
TEST_F(GraphicsXvfb, TheWindowKeepsItsContextStateAcrossItsContexts)
{
    NxTest::LogCapture log;
    ASSERT_TRUE(OpenAt(1.0f, "Gfx state", Vector2i(64, 64)));
    // The window's state object is the one GLState returns while the window's context is current.
    Nx::GLContextState& state = m_pWindow->GetContextState();
    EXPECT_EQ(&state, &Nx::GLState());
    EXPECT_TRUE(state.caps.bChecked);
    const uint32_t uMaxSize = state.caps.uMaxTextureSize;
    EXPECT_GE(uMaxSize, 64u);
    m_pWindow->BeginFrame();
    Nx::ITexture* pTexture = m_gl.GetTexture("late", true);
    const uint8_t auRgb[3] = {255, 0, 0};
    // A 1 x 1 RGB texture; Prepare gives it a GL name, and its bytes then show in uTextureBytes.
    ASSERT_TRUE(pTexture->Create(auRgb, 1, 1, 1, Nx::TF_RGB, Nx::TF_RGB));
    EXPECT_NE(0u, pTexture->Prepare());
    m_pWindow->EndFrame();
    const uint32_t uBytes = state.caps.uTextureBytes;
    EXPECT_NE(0u, uBytes);

    // SetGraphics(nullptr) takes the context away, so GLState returns a different, detached object
    // and the release below must leave the window's count alone.
    ASSERT_TRUE(m_pWindow->SetGraphics(nullptr));
    EXPECT_FALSE(m_pWindow->HasContext());
    EXPECT_NE(&state, &Nx::GLState());
    pTexture->Release();
    EXPECT_EQ(uBytes, state.caps.uTextureBytes);

    // Given the graphics again, the window's state is current once more with its limits kept, and
    // the video card line has been logged only once in all.
    ASSERT_TRUE(m_pWindow->SetGraphics(&m_gl));
    EXPECT_EQ(&state, &Nx::GLState());
    EXPECT_EQ(uMaxSize, state.caps.uMaxTextureSize);
    EXPECT_EQ(1u, Occurrences(log.Text(), "[OPENGL]\tVideo Card:")) << log.Text();
    m_pWindow->BeginFrame();
    Nx::gl.glClearColor(0, 1, 0, 1);
    Nx::gl.glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ((std::vector<int>{0, 255, 0}), Pixel(32, 32));
    m_pWindow->EndFrame();
}

// A graphics object handed to a second window (the first one gone) finds that
// window's context checked, with the limits of the first.
TEST_F(GraphicsXvfb, ASecondWindowOfTheSameGraphicsHasItsContextChecked)
{
    ASSERT_TRUE(OpenAt(1.0f, "Gfx first", Vector2i(64, 64)));
    // Copied by value, because the state belongs to the window that is reset next.
    const Nx::GLCapabilities first = Nx::GLState().caps;
    ASSERT_TRUE(first.bChecked);
    m_pWindow.reset();
    // Open rather than OpenAt, so nothing resets the capability state between the two windows.
    ASSERT_TRUE(Open("Gfx second", Vector2i(64, 64), 0, &m_gl));
    const Nx::GLCapabilities& second = m_pWindow->GetContextState().caps;
    EXPECT_EQ(&second, &Nx::GLState().caps);
    EXPECT_TRUE(second.bChecked);
    EXPECT_FLOAT_EQ(first.fLevel, second.fLevel);
    EXPECT_EQ(first.uMaxTextureSize, second.uMaxTextureSize);
    EXPECT_EQ(first.uMaxLights, second.uMaxLights);
}

// The controller skips binding a texture its unit already holds; a texture
// filled again (at once, or after its release and the deletion of its old
// name) has a new name and must still be bound, and a sub-image update of
// another texture must leave the held one drawn.
TEST_F(GraphicsXvfb, ReloadedAndUpdatedTexturesDrawTheirCurrentContent)
{
    ASSERT_TRUE(OpenAt(1.0f, "Gfx texture cache", Vector2i(64, 64)));
    // Twelve position floats for a 64 x 64 quad, then eight texture coordinates starting at afQuad
    // + 12.
    const float afQuad[20] = {0, 0, 0, 64, 0, 0, 64, 64, 0, 0, 64, 0, 0, 1, 1, 1, 1, 0, 0, 0};
    m_pWindow->BeginFrame();
    m_gl.Set3DMode(0);
    m_gl.SetCulling(0);
    m_gl.SetBackgroundColor(Nx::Color4f(0, 0, 0, 1));
    // Clears, binds the texture, draws the full-window quad and reads the centre pixel, so the
    // result shows what the bound texture holds now.
    auto draw = [&](Nx::ITexture* pTexture)
    {
        m_gl.Clear(true, true, false);
        EXPECT_TRUE(m_gl.SetTexture(pTexture));
        m_gl.SetVertexStream(0, nullptr, afQuad, GL_FLOAT, 3, 12);
        m_gl.SetVertexStream(8, nullptr, afQuad + 12, GL_FLOAT, 2, 8);
        EXPECT_EQ(2u, m_gl.DrawArrays(5, 4));
        return Pixel(32, 32);
    };
    auto fill = [](Nx::ITexture* pTexture, std::vector<uint8_t> rgb)
    { return pTexture->Create(rgb.data(), 1, 1, 1, Nx::TF_RGB, Nx::TF_RGB); };

    Nx::ITexture* pTexture = m_gl.GetTexture("cached", true);
    ASSERT_TRUE(fill(pTexture, {255, 0, 0}));
    EXPECT_EQ((std::vector<int>{255, 0, 0}), draw(pTexture));
    const struct
    {
        const char* pcHow;
        bool bReleased;
        std::vector<uint8_t> rgb;
    } aCases[] = {{"filled again while held", false, {0, 255, 0}},
                  {"released, its name deleted, filled again", true, {0, 0, 255}}};
    for (const auto& k : aCases)
    {
        SCOPED_TRACE(k.pcHow);
        if (k.bReleased)
        {
            pTexture->Release();
            m_gl.BeginScene(); // the deferred deletion
        }
        ASSERT_TRUE(fill(pTexture, k.rgb));
        EXPECT_EQ((std::vector<int>(k.rgb.begin(), k.rgb.end())), draw(pTexture));
    }
    Screenshot("texture_cache");

    // An alpha page updated while the unit holds the blue texture, then
    // updated while it holds the page itself.
    Nx::ITexture* pPage = m_gl.GetTexture("page", true);
    const std::vector<uint8_t> clear(16, 0), opaque(16, 255);
    // A 4 x 4 alpha page, all 0, which Prepare gives a GL name before any update.
    ASSERT_TRUE(pPage->Create(clear.data(), 4, 4, 1, Nx::TF_ALPHA, Nx::TF_ALPHA));
    ASSERT_NE(0u, pPage->Prepare());
    // The page is updated while the unit holds the blue texture from the last draw, and blue must
    // still draw afterwards.
    EXPECT_TRUE(pPage->Update(opaque.data(), 0, 0, 4, 4));
    EXPECT_EQ((std::vector<int>{0, 0, 255}), draw(pTexture));
    // The opaque alpha page draws white; cleared to 0, it lets the black background through.
    EXPECT_EQ((std::vector<int>{255, 255, 255}), draw(pPage));
    EXPECT_TRUE(pPage->Update(clear.data(), 0, 0, 4, 4));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), draw(pPage));
    Screenshot("texture_update");

    // After a release of every resource a new texture draws from scratch.
    m_gl.ReleaseResources();
    Nx::ITexture* pAfter = m_gl.GetTexture("after", true);
    ASSERT_TRUE(fill(pAfter, {255, 255, 0}));
    EXPECT_EQ((std::vector<int>{255, 255, 0}), draw(pAfter));
    m_gl.SetTexture(nullptr);
    m_gl.SetVertexStream(0, nullptr, nullptr, 0, 0, 0);
    m_pWindow->EndFrame();
}
} // namespace
