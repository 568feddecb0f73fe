/*
 * Tests the platform window layer twice over: against FakeWindowSystem, a desktop held in memory,
 * and against the SDL-backed system from OpenSdlWindowSystem on a real X display. One procedure,
 * RecordingProc, is registered under the class name "game". It logs every message into g_Seen and,
 * steered by two global flags, either keeps a window open on close or posts the quit on destroy,
 * then passes the message on to DefWindowProc. Each fixture's SetUp resets those globals, so no
 * test sees what an earlier one recorded. Further tests cover the style-bit helpers, GBK-to-UTF-8
 * caption conversion and the message box's fallback to standard error.
 */
#include "platform/Window.h"
#include "platform/MessageBox.h"
#include "testkit/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Every message a procedure sees, and what the procedure does with it.
struct Seen
{
    plat::Window* pWindow;
    uint32_t uMessage;
    // Only lParam is kept of the two message parameters, because the size test looks for the
    // packed client size there.
    intptr_t lParam;
};
// Shared by every test in this file and cleared in both fixtures' SetUp; the plain TESTs never
// touch it.
std::vector<Seen> g_Seen;
bool g_bKeepOpen = false;     // WMSG_CLOSE is handled: the window stays
bool g_bQuitOnDestroy = true; // WMSG_DESTROY posts the quit

// Records first, so even messages the procedure then handles itself appear in g_Seen. Returning 0
// for WMSG_CLOSE without calling DefWindowProc is what keeps the window. Any other message,
// including a close while g_bKeepOpen is false, goes on to DefWindowProc, which the close test
// shows turns a close into WMSG_DESTROY.
intptr_t RecordingProc(plat::Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam)
{
    g_Seen.push_back(Seen{pWindow, uMessage, lParam});
    if (uMessage == plat::WMSG_CLOSE && g_bKeepOpen)
        return 0;
    // PostQuit(0) here is where the close test's quit code of 0 comes from.
    if (uMessage == plat::WMSG_DESTROY && g_bQuitOnDestroy)
        pWindow->GetSystem()->PostQuit(0);
    // Destroying again from inside the destroy message changes nothing.
    if (uMessage == plat::WMSG_DESTROY)
        pWindow->GetSystem()->DestroyWindow(pWindow);
    return pWindow->GetSystem()->DefWindowProc(pWindow, uMessage, wParam, lParam);
}

// Strips g_Seen down to message ids, so a whole sequence can be compared in one EXPECT_EQ.
std::vector<uint32_t> SeenMessages()
{
    std::vector<uint32_t> v;
    for (const Seen& s : g_Seen)
        v.push_back(s.uMessage);
    return v;
}

class WindowSystemTest : public testing::Test
{
protected:
    // The globals are reset before registering because RecordingProc reads them. If the ASSERT
    // fails, gtest records a fatal failure in SetUp and skips the test body.
    void SetUp() override
    {
        g_Seen.clear();
        g_bKeepOpen = false;
        g_bQuitOnDestroy = true;
        ASSERT_TRUE(m_System.RegisterClass("game", &RecordingProc));
    }
    // A fresh fake for each test, so class registrations and windows never carry over.
    FakeWindowSystem m_System;
};

} // namespace

TEST_F(WindowSystemTest, ClassesAreRegisteredOnceByName)
{
    EXPECT_FALSE(m_System.RegisterClass("game", &RecordingProc)) << "a name is taken once";
    // An empty name and a null procedure are refused just like a taken name.
    EXPECT_FALSE(m_System.RegisterClass("", &RecordingProc));
    EXPECT_FALSE(m_System.RegisterClass("other", nullptr));
    EXPECT_TRUE(m_System.IsClassRegistered("game"));
    // Unregistering a name that was never registered reports failure.
    EXPECT_FALSE(m_System.UnregisterClass("other"));
    EXPECT_TRUE(m_System.UnregisterClass("game"));
    EXPECT_FALSE(m_System.IsClassRegistered("game"));
    EXPECT_TRUE(m_System.RegisterClass("game", &RecordingProc)) << "free again after unregistering";
}

TEST_F(WindowSystemTest, WindowsComeOnlyFromRegisteredClassesAndAnAcceptingDesktop)
{
    plat::WindowDesc kDesc;
    // Two ways to get null: a class name that was never registered, and a registered class while
    // the fake's m_bRefuse is set. Neither one adds to the window count.
    EXPECT_EQ(m_System.CreateWindow("unknown", kDesc), nullptr);
    m_System.m_bRefuse = true;
    EXPECT_EQ(m_System.CreateWindow("game", kDesc), nullptr);
    EXPECT_EQ(m_System.GetWindowCount(), 0);
    m_System.m_bRefuse = false;
    plat::Window* pWindow = m_System.CreateWindow("game", kDesc);
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(pWindow->GetClassName(), "game");
    EXPECT_EQ(pWindow->GetSystem(), &m_System);
    // Index 0 is the only window; 1 is past the end and -1 is below it, and both give null.
    EXPECT_EQ(m_System.GetWindow(0), pWindow);
    EXPECT_EQ(m_System.GetWindow(1), nullptr);
    EXPECT_EQ(m_System.GetWindow(-1), nullptr);
    EXPECT_TRUE(g_Seen.empty()) << "creation sends nothing";
}

TEST_F(WindowSystemTest, ClosingGoesThroughTheProcedureToDestroyAndQuit)
{
    plat::Window* pWindow = m_System.CreateWindow("game", plat::WindowDesc());
    ASSERT_NE(pWindow, nullptr);
    m_System.Queue(pWindow, plat::WMSG_PAINT);
    m_System.Queue(pWindow, plat::WMSG_CLOSE);
    m_System.Queue(pWindow, plat::WMSG_PAINT); // after the window has gone: dropped

    // One pump runs the whole queue: PAINT, then CLOSE, which DefWindowProc turns into DESTROY,
    // where RecordingProc posts the quit. The pump returns true because it met the quit, and the
    // trailing PAINT for the destroyed window reaches nobody.
    EXPECT_TRUE(m_System.PumpMessages());
    EXPECT_EQ(SeenMessages(),
              (std::vector<uint32_t>{plat::WMSG_PAINT, plat::WMSG_CLOSE, plat::WMSG_DESTROY}));
    EXPECT_TRUE(pWindow->IsDestroyed());
    // Fake(0) is the fake's record of the first window; m_bClosed shows that the desktop side went
    // as well.
    EXPECT_TRUE(m_System.Fake(0)->m_bClosed);
    EXPECT_EQ(m_System.GetQuitCode(), 0);
    EXPECT_FALSE(m_System.PumpMessages()) << "a quit is answered once";

    // The handle stays valid after destruction and ignores every request.
    EXPECT_EQ(pWindow->GetClientRect().Width(), 0);
    // A second DestroyWindow on a destroyed handle sends nothing more, so g_Seen keeps the three
    // messages above.
    m_System.DestroyWindow(pWindow);
    EXPECT_EQ(g_Seen.size(), 3u);
}

TEST_F(WindowSystemTest, AProcedureThatHandlesCloseKeepsTheWindow)
{
    // With g_bKeepOpen set, RecordingProc returns 0 on WMSG_CLOSE before DefWindowProc sees it: no
    // destroy and no quit, so the pump returns false.
    g_bKeepOpen = true;
    plat::Window* pWindow = m_System.CreateWindow("game", plat::WindowDesc());
    m_System.Queue(pWindow, plat::WMSG_CLOSE);
    EXPECT_FALSE(m_System.PumpMessages());
    EXPECT_FALSE(pWindow->IsDestroyed());
    EXPECT_EQ(SeenMessages(), (std::vector<uint32_t>{plat::WMSG_CLOSE}));
}

TEST_F(WindowSystemTest, QuitRequestsEndThePumpWithoutTouchingWindows)
{
    plat::Window* pWindow = m_System.CreateWindow("game", plat::WindowDesc());
    // QueueQuit puts a quit straight into the queue; unlike the close path it reaches no
    // procedure, so g_Seen stays empty.
    m_System.QueueQuit();
    EXPECT_TRUE(m_System.PumpMessages());
    EXPECT_FALSE(pWindow->IsDestroyed());
    EXPECT_TRUE(g_Seen.empty());

    // PostQuit carries the code: IsQuitPosted is true before the pump, the pump answers it, and
    // GetQuitCode then reads 3.
    m_System.PostQuit(3);
    EXPECT_TRUE(m_System.IsQuitPosted());
    EXPECT_TRUE(m_System.PumpMessages());
    EXPECT_EQ(m_System.GetQuitCode(), 3);
    EXPECT_FALSE(m_System.PumpMessages());
}

TEST_F(WindowSystemTest, AnUnregisteredClassReceivesNothingButItsWindowsCloseCleanly)
{
    plat::Window* pWindow = m_System.CreateWindow("game", plat::WindowDesc());
    // The window outlives its class. Afterwards queued and sent messages find no procedure,
    // SendMessage answers 0, and DestroyWindow still marks the window destroyed without any
    // WMSG_DESTROY being recorded.
    ASSERT_TRUE(m_System.UnregisterClass("game"));
    m_System.Queue(pWindow, plat::WMSG_PAINT);
    EXPECT_FALSE(m_System.PumpMessages());
    EXPECT_EQ(m_System.SendMessage(pWindow, plat::WMSG_PAINT, 0, 0), 0);
    m_System.DestroyWindow(pWindow);
    EXPECT_TRUE(pWindow->IsDestroyed());
    EXPECT_TRUE(g_Seen.empty());
}

TEST_F(WindowSystemTest, WindowsOfAnotherSystemAreNotServed)
{
    // A second system with its own class registry; m_System must ignore that system's window for
    // both SendMessage and DestroyWindow, so it stays alive.
    FakeWindowSystem kOther;
    ASSERT_TRUE(kOther.RegisterClass("game", &RecordingProc));
    plat::Window* pForeign = kOther.CreateWindow("game", plat::WindowDesc());
    EXPECT_EQ(m_System.SendMessage(pForeign, plat::WMSG_PAINT, 0, 0), 0);
    m_System.DestroyWindow(pForeign);
    EXPECT_FALSE(pForeign->IsDestroyed());
    EXPECT_TRUE(g_Seen.empty());
}

TEST_F(WindowSystemTest, TheFakeDesktopPlacesTitlesAndMakesContextRecords)
{
    plat::WindowDesc kDesc;
    kDesc.x = 50;
    kDesc.y = 60;
    plat::Window* pWindow = m_System.CreateWindow("game", kDesc);
    ASSERT_NE(pWindow, nullptr);
    FakeWindow* pFake = m_System.Fake(0);
    // After Move(10, 20) the frame's left edge is 10, but the fake's description holds x = 14,
    // four more. The position kept in the description is therefore not the frame corner.
    EXPECT_TRUE(pWindow->Move(10, 20));
    EXPECT_EQ(10, pWindow->GetWindowRect().left) << "the frame's corner goes where asked";
    EXPECT_EQ(14, pFake->Desc().x);
    // A zero width is refused; 300 by 200 is accepted, and 300 becomes the client rect's right
    // edge.
    EXPECT_FALSE(pWindow->Resize(0, 10));
    EXPECT_TRUE(pWindow->Resize(300, 200));
    EXPECT_EQ(300, pWindow->GetClientRect().right);
    pWindow->SetTitle("title");
    EXPECT_EQ("title", pFake->Desc().caption);
    const uint8_t aIcon[4] = {1, 2, 3, 4};
    // A null pixel buffer is refused; aIcon holds four bytes for the single 1-by-1 pixel.
    EXPECT_FALSE(pWindow->SetIcon(nullptr, 1, 1));
    EXPECT_TRUE(pWindow->SetIcon(aIcon, 1, 1));

    int32_t iWidth = 0, iHeight = 0;
    ASSERT_TRUE(m_System.GetScreenSize(iWidth, iHeight));
    // Full screen spans the width GetScreenSize reported and puts the frame at 0. Switching it off
    // restores the 300-wide client from before.
    EXPECT_TRUE(pWindow->SetDesktopFullScreen(true));
    EXPECT_EQ(iWidth, pWindow->GetClientRect().right);
    EXPECT_EQ(0, pWindow->GetWindowRect().left);
    EXPECT_TRUE(pWindow->SetDesktopFullScreen(false));
    EXPECT_EQ(300, pWindow->GetClientRect().right) << "the windowed size comes back";

    // kDesc still has glFormat.bOpenGL false for this window. The second window is made from the
    // same kDesc with the flag set.
    EXPECT_FALSE(pWindow->CreateGlContext()) << "no pixel format was asked for";
    kDesc.glFormat.bOpenGL = true;
    plat::Window* pGl = m_System.CreateWindow("game", kDesc);
    ASSERT_NE(pGl, nullptr);
    EXPECT_TRUE(pGl->CreateGlContext());
    EXPECT_TRUE(pGl->MakeGlCurrent());
    pGl->SwapGl();
    // One SwapGl is one count in the fake's m_iSwaps. A depth of 24 bits is reported although
    // kDesc never sets a depth.
    EXPECT_EQ(1, m_System.Fake(1)->m_iSwaps);
    EXPECT_EQ(24, pGl->GetGlFormat().iDepthBits);
    pGl->DeleteGlContext();
    EXPECT_FALSE(pGl->HasGlContext());
    m_System.ShowCursor(false);
    // ShowCursor is recorded in the fake's m_bCursorShown.
    EXPECT_FALSE(m_System.m_bCursorShown);
}

TEST(WindowStyle, FrameAndResizingFollowTheStyleBits)
{
    // Each case pairs a style with whether it has a frame and whether it can be resized. The popup
    // bit overrides caption and thick frame: a popup with both has neither property, while caption
    // plus system menu gives a frame without resizing.
    struct Case
    {
        uint32_t uStyle;
        bool bFrame, bResizable;
    } cases[] = {
        {plat::WSTYLE_OVERLAPPEDWINDOW, true, true},
        {plat::WSTYLE_CAPTION | plat::WSTYLE_SYSMENU, true, false},
        {0x90080000u, false, false}, // popup, visible, system menu: the full-screen style
        {plat::WSTYLE_POPUP | plat::WSTYLE_CAPTION | plat::WSTYLE_THICKFRAME, false, false},
        {0, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(plat::StyleHasFrame(c.uStyle), c.bFrame) << std::hex << c.uStyle;
        EXPECT_EQ(plat::StyleIsResizable(c.uStyle), c.bResizable) << std::hex << c.uStyle;
    }
}

TEST(WindowText, CaptionsTurnFromGbkIntoUtf8)
{
    // The fourth case's literals are split because a hex escape takes in every hex digit that
    // follows it: written as one literal, \xD0b would be a single escape, not \xD0 followed by
    // 'b'.
    struct Case
    {
        std::string sIn, sOut;
    } cases[] = {
        {"", ""},
        {"Lobby 1", "Lobby 1"},
        {"\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"}, // two ideographs
        {"a\xD6\xD0"
         "b",
         "a\xE4\xB8\xAD"
         "b"},
        {"\xD6", "?"},                                              // a pair cut at the end
        {"\xFFz", "?z"},                                            // no GBK lead byte
        {std::string(300, '\xB0') + "\xA1", std::string(300, '?')}, // long runs cross the buffer
    };
    for (const Case& c : cases)
    {
        const std::string sOut = plat::GbkToUtf8(c.sIn);
        // Only the last case is longer than 100 bytes, so this test singles it out for the length
        // and last-byte check.
        if (c.sIn.size() > 100)
        {
            // B0 B0 pairs are one ideograph each: 150 of them, three bytes apiece, then a lone A1.
            EXPECT_EQ(sOut.size(), 150u * 3 + 1);
            EXPECT_EQ(sOut.back(), '?');
            continue;
        }
        EXPECT_EQ(sOut, c.sOut);
    }
}

// ---- Real windows on an X server (ctest runs these under xvfb-run)

namespace
{

class WindowXvfb : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Seen.clear();
        g_bKeepOpen = false;
        g_bQuitOnDestroy = true;
        // Without DISPLAY the test is skipped rather than failed.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "No X display: these tests run under xvfb-run (ctest's test_platform_xvfb)";
        std::string sError;
        // OpenSdlWindowSystem fills sError on failure, and the assertion message below prints it.
        m_pSystem = plat::OpenSdlWindowSystem(&sError);
        ASSERT_NE(m_pSystem, nullptr) << "SDL video does not start: " << sError;
        ASSERT_TRUE(m_pSystem->RegisterClass("game", &RecordingProc));
    }
    // Deletes the SDL system after each test, so every test opens its own.
    void TearDown() override { m_pSystem.reset(); }

    // GetNativeHandle returns void*; for this system it is the SDL_Window, so the tests can query
    // SDL directly.
    static SDL_Window* Sdl(plat::Window* pWindow)
    {
        return static_cast<SDL_Window*>(pWindow->GetNativeHandle());
    }

    std::unique_ptr<plat::WindowSystem> m_pSystem;
};

} // namespace

// A desktop box that SDL cannot draw (here: its dummy driver, which has no
// boxes, and no X display to fall back on) still leaves its text.
TEST(SdlMessageBox, ABoxThatCannotBeDrawnLeavesItsTextOnStandardError)
{
    // Saves an environment variable on construction and, on destruction, puts it back or removes
    // it if it was unset. The overrides below therefore never outlive the test, even when it skips
    // or fails.
    struct SavedEnv
    {
        std::string sName, sValue;
        bool bSet;
        explicit SavedEnv(const char* pcName) : sName(pcName), bSet(std::getenv(pcName) != nullptr)
        {
            if (bSet)
                sValue = std::getenv(pcName);
        }
        ~SavedEnv()
        {
            if (bSet)
                setenv(sName.c_str(), sValue.c_str(), 1);
            else
                unsetenv(sName.c_str());
        }
    } display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string sError;
    // If even the dummy driver does not start, the test is skipped.
    std::unique_ptr<plat::WindowSystem> pSystem = plat::OpenSdlWindowSystem(&sError);
    if (!pSystem)
        GTEST_SKIP() << "SDL's dummy video driver does not start: " << sError;
    // The hooks are installed only around the one ShowMessageBox call and removed before the
    // system is reset.
    plat::InstallSdlDesktopHooks(true);
    // Captures everything written to standard error until GetCapturedStderr, which is where the
    // box's fallback text lands.
    testing::internal::CaptureStderr();
    plat::ShowMessageBox("Title", "the text");
    const std::string sErr = testing::internal::GetCapturedStderr();
    plat::InstallSdlDesktopHooks(false);
    pSystem.reset();
    // The fallback writes the title, a colon, the text and a newline, plus a note that the box
    // could not be shown.
    EXPECT_NE(sErr.find("Title: the text\n"), std::string::npos) << sErr;
    EXPECT_NE(sErr.find("could not be shown"), std::string::npos) << sErr;
}

TEST_F(WindowXvfb, CreatesTheRequestedClientSizeHiddenUntilShown)
{
    plat::WindowDesc kDesc;
    kDesc.x = 40;
    kDesc.y = 30;
    kDesc.width = 320;
    kDesc.height = 200;
    // The caption goes in as GBK; the SDL title checked below must be its UTF-8 form.
    kDesc.caption = "Lobby \xD6\xD0\xCE\xC4";
    plat::Window* pWindow = m_pSystem->CreateWindow("game", kDesc);
    ASSERT_NE(pWindow, nullptr);
    SDL_Window* pSdl = Sdl(pWindow);
    ASSERT_NE(pSdl, nullptr);

    int w = 0, h = 0;
    // SDL's window size is the client size, so it must equal the requested 320 by 200. The frame
    // rect may be larger by the decorations.
    SDL_GetWindowSize(pSdl, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    const plat::WindowRect kClient = pWindow->GetClientRect();
    EXPECT_EQ(kClient.left, 0);
    EXPECT_EQ(kClient.top, 0);
    EXPECT_EQ(kClient.right, 320);
    EXPECT_EQ(kClient.bottom, 200);
    const plat::WindowRect kFrame = pWindow->GetWindowRect();
    EXPECT_GE(kFrame.Width(), 320);
    EXPECT_GE(kFrame.Height(), 200);
    EXPECT_STREQ(SDL_GetWindowTitle(pSdl), "Lobby \xE4\xB8\xAD\xE6\x96\x87");
    // The default style gives a bordered, resizable window: of the two flags, only RESIZABLE is
    // set.
    EXPECT_EQ(SDL_GetWindowFlags(pSdl) & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE),
              SDL_WINDOW_RESIZABLE);

    // Windows are created hidden. After Show, the pump drains whatever events showing produced.
    EXPECT_FALSE(pWindow->IsVisible());
    pWindow->Show();
    EXPECT_TRUE(pWindow->IsVisible());
    m_pSystem->PumpMessages();

    // The full-screen style drops the frame; the description's style brings it back.
    pWindow->SetStyle(0x90080000u);
    EXPECT_NE(SDL_GetWindowFlags(pSdl) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_EQ(SDL_GetWindowFlags(pSdl) & SDL_WINDOW_RESIZABLE, 0u);
    pWindow->SetStyle(plat::WSTYLE_OVERLAPPEDWINDOW);
    EXPECT_EQ(SDL_GetWindowFlags(pSdl) & SDL_WINDOW_BORDERLESS, 0u);
    // GetStyle returns the last style set.
    EXPECT_EQ(pWindow->GetStyle(), plat::WSTYLE_OVERLAPPEDWINDOW);
}

TEST_F(WindowXvfb, APopupStyleMakesAWindowWithoutFrame)
{
    plat::WindowDesc kDesc;
    kDesc.width = 200;
    kDesc.height = 100;
    kDesc.style = plat::WSTYLE_POPUP;
    plat::Window* pWindow = m_pSystem->CreateWindow("game", kDesc);
    ASSERT_NE(pWindow, nullptr);
    // WSTYLE_POPUP alone makes the window borderless; the client width stays the 200 asked for.
    EXPECT_NE(SDL_GetWindowFlags(Sdl(pWindow)) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_EQ(pWindow->GetClientRect().Width(), 200);
}

TEST_F(WindowXvfb, APushedQuitEndsThePump)
{
    plat::Window* pWindow = m_pSystem->CreateWindow("game", plat::WindowDesc());
    ASSERT_NE(pWindow, nullptr);
    // An empty queue pumps to false. An SDL_QUIT pushed into SDL's own queue then makes the next
    // pump return true without destroying the window, and the quit is not reported again.
    EXPECT_FALSE(m_pSystem->PumpMessages());
    SDL_Event kEvent{};
    kEvent.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
    EXPECT_TRUE(m_pSystem->PumpMessages());
    EXPECT_FALSE(pWindow->IsDestroyed());
    EXPECT_FALSE(m_pSystem->PumpMessages());
}

TEST_F(WindowXvfb, APushedCloseReachesTheProcedureAndDestroysTheWindow)
{
    plat::Window* pWindow = m_pSystem->CreateWindow("game", plat::WindowDesc());
    ASSERT_NE(pWindow, nullptr);
    pWindow->Show();
    m_pSystem->PumpMessages();
    // Showing can produce messages, so they are drained and g_Seen is cleared; only the close
    // sequence is checked.
    g_Seen.clear();
    // The id is read before the close, because afterwards the native handle is null.
    const uint32_t uId = SDL_GetWindowID(Sdl(pWindow));

    SDL_Event kEvent{};
    kEvent.type = SDL_WINDOWEVENT;
    kEvent.window.event = SDL_WINDOWEVENT_CLOSE;
    kEvent.window.windowID = uId;
    ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
    EXPECT_TRUE(m_pSystem->PumpMessages()) << "the procedure posts the quit on destroy";
    std::vector<uint32_t> vecSeen = SeenMessages();
    // Other messages may come around the close, so the test only requires exactly one WMSG_CLOSE
    // and WMSG_DESTROY as the last message.
    EXPECT_EQ(std::count(vecSeen.begin(), vecSeen.end(), plat::WMSG_CLOSE), 1);
    ASSERT_FALSE(vecSeen.empty());
    EXPECT_EQ(vecSeen.back(), plat::WMSG_DESTROY);
    EXPECT_TRUE(pWindow->IsDestroyed());
    EXPECT_EQ(pWindow->GetNativeHandle(), nullptr);
    EXPECT_EQ(SDL_GetWindowFromID(uId), nullptr) << "the X window is gone";

    // Events still queued for the window are dropped.
    kEvent.window.event = SDL_WINDOWEVENT_EXPOSED;
    // The same event, now EXPOSED, names an id that no window holds any more. The pump returns
    // false and no procedure is called.
    SDL_PushEvent(&kEvent);
    g_Seen.clear();
    EXPECT_FALSE(m_pSystem->PumpMessages());
    EXPECT_TRUE(g_Seen.empty());
}

TEST_F(WindowXvfb, SizeChangesArriveAsSizeMessagesWithThePackedClientSize)
{
    plat::Window* pWindow = m_pSystem->CreateWindow("game", plat::WindowDesc());
    ASSERT_NE(pWindow, nullptr);
    SDL_Event kEvent{};
    kEvent.type = SDL_WINDOWEVENT;
    kEvent.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    kEvent.window.windowID = SDL_GetWindowID(Sdl(pWindow));
    // data1 and data2 are width and height. WMSG_SIZE packs them with height in the high 16 bits
    // and width in the low 16: 800 by 600 becomes 600 << 16 | 800 = 39322400.
    kEvent.window.data1 = 800;
    kEvent.window.data2 = 600;
    g_Seen.clear();
    ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
    m_pSystem->PumpMessages();
    // Other messages may arrive with the change, so the loop accepts any WMSG_SIZE that carries
    // that value.
    bool bFound = false;
    for (const Seen& s : g_Seen)
    {
        if (s.uMessage == plat::WMSG_SIZE && s.lParam == (600 << 16 | 800))
            bFound = true;
    }
    EXPECT_TRUE(bFound);
}
