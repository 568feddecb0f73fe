/*
 * Exercises the windowed main object and the windowed application over a fake window system: the
 * limits on the single main and its class name, command-line parsing in Init, the window procedure
 * and run loop driven by Tick, and window creation and full-screen switching. The fixture's Start
 * builds a TMnWinMain, runs Init on the fake system with a two-entry argv and attaches a recording
 * WindowedApp. TearDown releases the main before destroying it. WindowedApp logs every message
 * offered to OnWndProc and claims those listed in m_vecHandled, so tests can see which messages
 * reach the default handling. The last test repeats the loop checks against a real SDL window on
 * an X display.
 */
#include "MainTestSupport.h"

#include "Main/TMnWinApp.h"
#include "Main/TMnWinMain.h"
#include "Main/TMnWindow.h"
#include "platform/Window.h"
#include "testkit/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Every main in this file is built with this same version, so no test depends on its fields.
TMnVersion Version()
{
    return TMnVersion(1, 1, 10, 0, "No comment.");
}

// A windowed application that records the window messages offered to it and
// handles those it is told to.
class WindowedApp : public RecordingAppT<TMnWinApp>
{
public:
    explicit WindowedApp(int iAppType = TMN_APPTYPE_WINDOW) : m_iAppType(iAppType) {}
    int AppType() const override { return m_iAppType; }
    // Returning true for a listed message keeps it from TMnWinApp::OnWndProc; in
    // MessagesTheApplicationHandlesGoNoFurther this is what stops a close from destroying the
    // window.
    bool OnWndProc(plat::Window* hWnd, uint32_t uMessage, uintptr_t wParam, intptr_t lParam) override
    {
        m_vecOffered.push_back(uMessage);
        for (uint32_t u : m_vecHandled)
        {
            if (u == uMessage)
                return true;
        }
        return TMnWinApp::OnWndProc(hWnd, uMessage, wParam, lParam);
    }
    int m_iAppType;
    std::vector<uint32_t> m_vecOffered;
    std::vector<uint32_t> m_vecHandled;
};

class WinAppTest : public MainTestBase
{
protected:
    // A windowed main over the fake window system, initialised with an
    // attached windowed application.
    void Start(const char* pcClassName = nullptr, int iAppType = TMnApp::TMN_APPTYPE_WINDOW)
    {
        // A null pcClassName makes Init name the class after the program, as
        // InitRegistersTheClassUnderTheProgramNameWhenNoneWasGiven shows with "client".
        m_pMain.reset(new TMnWinMain(Version(), pcClassName));
        const char* apcArgv[] = {"/usr/games/client", "zr/game"};
        ASSERT_TRUE(m_pMain->Init(&m_kSystem, 2, apcArgv, false, false, false, false));
        // Ownership passes to the main, since ReleaseUnhooksThePump shows that Release deletes it;
        // the fixture therefore keeps only a raw pointer.
        m_pApp = new WindowedApp(iAppType);
        ASSERT_TRUE(m_pMain->InitializeApp(m_pApp, true));
    }
    void TearDown() override
    {
        // Release runs only if Start got as far as building the main. Resetting afterwards
        // destroys the main, so the next test can build one; only one may exist at a time.
        if (m_pMain)
            m_pMain->Release();
        m_pMain.reset();
        MainTestBase::TearDown();
    }

    FakeWindowSystem m_kSystem;
    std::unique_ptr<TMnWinMain> m_pMain;
    WindowedApp* m_pApp = nullptr;
};

} // namespace

// ---- The windowed main object

TEST_F(WinAppTest, OneWindowedMainAtATime)
{
    EXPECT_EQ(TMnWinMain::GetWinMain(), nullptr);
    {
        TMnWinMain kMain(Version(), "game");
        EXPECT_EQ(TMnWinMain::GetWinMain(), &kMain);
        EXPECT_EQ(kMain.MainType(), int(TMnMain::TMN_MAINTYPE_WINDOW));
        // gtest runs the death statement in a child process, so the failed construction cannot
        // disturb kMain or the static pointer checked below.
        EXPECT_DEATH(TMnWinMain(Version(), "other"), "exp: \"m_pWinMain == NULL\"");
    }
    EXPECT_EQ(TMnWinMain::GetWinMain(), nullptr);
    TMnMain kPlain(Version());
    EXPECT_EQ(kPlain.MainType(), int(TMnMain::TMN_MAINTYPE_NORMAL));
}

TEST_F(WinAppTest, ClassNamesAreBoundedProgramTexts)
{
    {
        // The assertion requires a length below 255, so 254 characters is the longest accepted and
        // the next statement with 255 dies.
        TMnWinMain kLongest(Version(), std::string(254, 'c').c_str());
        EXPECT_EQ(std::string(kLongest.GetClassName()), std::string(254, 'c'));
    }
    EXPECT_DEATH(TMnWinMain(Version(), std::string(255, 'c').c_str()),
                 "exp: \"::strlen\\( pcClassName \\) < 255\"");
}

TEST_F(WinAppTest, InitRegistersTheClassUnderTheProgramNameWhenNoneWasGiven)
{
    Start();
    EXPECT_STREQ(m_pMain->GetClassName(), "client");
    EXPECT_TRUE(m_kSystem.IsClassRegistered("client"));
    EXPECT_EQ(m_pMain->GetInstance(), &m_kSystem);
    // The recorded class description carries the fake system as its instance and the derived name;
    // size and style are pinned to the values Init sets.
    const TMnWindowClass& kClass = m_pMain->GetWindowClass();
    EXPECT_EQ(kClass.uSize, 48u);
    EXPECT_EQ(kClass.uStyle, 0x2Bu);
    EXPECT_EQ(kClass.pInstance, &m_kSystem);
    EXPECT_STREQ(kClass.pcClassName, "client");
    // Both argv entries count, including the program path.
    EXPECT_EQ(m_pMain->GetArgCount(), 2);

    m_pMain->Release();
    EXPECT_FALSE(m_kSystem.IsClassRegistered("client")) << "Release unregisters the class";
    m_pMain.reset();
}

TEST_F(WinAppTest, AGivenClassNameIsKept)
{
    Start("DvGameWindow");
    EXPECT_TRUE(m_kSystem.IsClassRegistered("DvGameWindow"));
    EXPECT_FALSE(m_kSystem.IsClassRegistered("client"));
}

TEST_F(WinAppTest, ATextCommandLineLosesQuotesAndTheCurrentFolder)
{
    const std::string sCurrent = TUtGetCurrentDirectory().GetBuffer();
    // The first line quotes a path inside the current folder, which Init strips to "client". The
    // second shows that runs of spaces and CR/LF separate words and that a path elsewhere keeps
    // its folder. The third shows that quotes are only removed, so "a b" still splits in two. In
    // every case the program name drops folder and extension; "/opt/game/client.bin" gives
    // "client".
    struct Case
    {
        std::string sLine;
        std::vector<std::string> vecArgs;
    } cases[] = {
        {"\"" + sCurrent + "/client\" zr/game", {"client", "zr/game"}},
        {"\"/opt/game/client.bin\"   zr/game\r\n-id 5", {"/opt/game/client.bin", "zr/game", "-id", "5"}},
        {"client \"-p\" \"a b\"", {"client", "-p", "a", "b"}},
    };
    for (const Case& c : cases)
    {
        TMnWinMain kMain(Version(), nullptr);
        ASSERT_TRUE(kMain.Init(&m_kSystem, nullptr, c.sLine.c_str(), false, false, false, false));
        ASSERT_EQ(kMain.GetArgCount(), int(c.vecArgs.size())) << c.sLine;
        for (int i = 0; i < kMain.GetArgCount(); ++i)
            EXPECT_STREQ(kMain.GetArg(i).GetBuffer(), c.vecArgs[size_t(i)].c_str()) << c.sLine;
        EXPECT_STREQ(kMain.GetProgramName().GetBuffer(), "client");
        kMain.Release();
    }
}

TEST_F(WinAppTest, InTheRootFolderTheSeparatorsStay)
{
    const TUtString sOld = TUtGetCurrentDirectory();
    // With "/" as the current folder every absolute path starts with it. The expectations show
    // that neither the leading separator nor the doubled one in "a//b" is removed.
    ASSERT_TRUE(TUtSetCurrentDirectory("/"));
    TMnWinMain kMain(Version(), nullptr);
    const bool bOk = kMain.Init(&m_kSystem, nullptr, "/usr/games/client -p a//b", false, false, false, false);
    // The old folder is restored before any assertion can end the test early.
    TUtSetCurrentDirectory(sOld);
    ASSERT_TRUE(bOk);
    ASSERT_EQ(kMain.GetArgCount(), 3);
    EXPECT_STREQ(kMain.GetArg(0).GetBuffer(), "/usr/games/client");
    EXPECT_STREQ(kMain.GetArg(2).GetBuffer(), "a//b");
    kMain.Release();
}

TEST_F(WinAppTest, AFailingInitRegistersNoClass)
{
    TMnWinMain kMain(Version(), nullptr);
    // Pointing the config path at a missing file makes this Init fail; the checks show that no
    // class registration or instance is left behind.
    kMain.SetConfigPath(TUtString(P("missing").c_str()));
    EXPECT_FALSE(kMain.Init(&m_kSystem, nullptr, "client", false, true, false, false));
    EXPECT_FALSE(m_kSystem.IsClassRegistered("client"));
    EXPECT_EQ(kMain.GetInstance(), nullptr);
}

// ---- The window procedure and the run loop

TEST_F(WinAppTest, ClosingTheWindowDestroysItAndEndsTheLoop)
{
    Start();
    TMnWindowInfo kInfo;
    ASSERT_TRUE(m_pApp->CreateWindow(0, kInfo));
    plat::Window* hWnd = m_pApp->GetWindow(0)->GetHandle();

    // Each Tick(true) pumps the fake system once, which is what m_iPolls counts.
    m_pApp->Tick(true);
    EXPECT_FALSE(m_pApp->GetQuit()) << "nothing waiting";
    EXPECT_EQ(m_kSystem.m_iPolls, 1) << "the run loop pumps the window system";

    // The default procedure handles both messages in one tick. The close destroys the window,
    // whose destroy message is then offered in turn, and the loop ends.
    m_kSystem.Queue(hWnd, plat::WMSG_PAINT);
    m_kSystem.Queue(hWnd, plat::WMSG_CLOSE);
    m_pApp->Tick(true);
    EXPECT_TRUE(m_pApp->GetQuit());
    EXPECT_TRUE(hWnd->IsDestroyed());
    EXPECT_EQ(m_pApp->m_vecOffered,
              (std::vector<uint32_t>{plat::WMSG_PAINT, plat::WMSG_CLOSE, plat::WMSG_DESTROY}));
}

TEST_F(WinAppTest, TheDesktopsQuitEndsTheLoopAndTheWindowsStay)
{
    Start();
    ASSERT_TRUE(m_pApp->CreateWindow(1, TMnWindowInfo()));
    m_kSystem.QueueQuit();
    m_pApp->Tick(false);
    EXPECT_FALSE(m_pApp->GetQuit()) << "a tick without pumping leaves the events waiting";
    m_pApp->Tick(true);
    EXPECT_TRUE(m_pApp->GetQuit());
    // The desktop quit ends the loop without destroying any window, unlike the WMSG_CLOSE case
    // above.
    EXPECT_FALSE(m_pApp->GetWindow(1)->GetHandle()->IsDestroyed());
}

TEST_F(WinAppTest, MessagesTheApplicationHandlesGoNoFurther)
{
    Start();
    m_pApp->m_vecHandled = {plat::WMSG_CLOSE};
    ASSERT_TRUE(m_pApp->CreateWindow(0, TMnWindowInfo()));
    plat::Window* hWnd = m_pApp->GetWindow(0)->GetHandle();
    m_kSystem.Queue(hWnd, plat::WMSG_CLOSE);
    m_pApp->Tick(true);
    EXPECT_FALSE(m_pApp->GetQuit());
    EXPECT_FALSE(hWnd->IsDestroyed());
    // The main's WndProc called directly with a claimed close returns 0 and still leaves the
    // window alive, so the claim also holds outside the run loop.
    EXPECT_EQ(m_pMain->WndProc(hWnd, plat::WMSG_CLOSE, 0, 0), 0);
    EXPECT_FALSE(hWnd->IsDestroyed());

    // A destroy that the application handles posts no quit.
    m_pApp->m_vecHandled = {plat::WMSG_DESTROY};
    m_kSystem.DestroyWindow(hWnd);
    EXPECT_FALSE(m_kSystem.IsQuitPosted());
}

TEST_F(WinAppTest, AnApplicationThatIsNotWindowedIsNeverAsked)
{
    // With TMN_APPTYPE_NORMAL the main never calls OnWndProc, so the listed close still gets the
    // default handling: the window is destroyed and the loop ends.
    Start(nullptr, TMnApp::TMN_APPTYPE_NORMAL);
    ASSERT_TRUE(m_pApp->CreateWindow(0, TMnWindowInfo()));
    plat::Window* hWnd = m_pApp->GetWindow(0)->GetHandle();
    m_pApp->m_vecHandled = {plat::WMSG_CLOSE};
    m_kSystem.Queue(hWnd, plat::WMSG_CLOSE);
    m_pApp->Tick(true);
    EXPECT_TRUE(m_pApp->m_vecOffered.empty());
    EXPECT_TRUE(hWnd->IsDestroyed());
    EXPECT_TRUE(m_pApp->GetQuit());
}

TEST_F(WinAppTest, ReleaseUnhooksThePump)
{
    Start();
    // After Release the pump is detached, so the Tick of a new windowed app neither polls the fake
    // system nor sees the queued quit.
    m_pMain->Release();
    m_pApp = nullptr; // deleted: it was owned
    m_kSystem.QueueQuit();
    TMnWinApp* pOther = new WindowedApp();
    pOther->Tick(true);
    EXPECT_FALSE(pOther->GetQuit());
    EXPECT_EQ(m_kSystem.m_iPolls, 0);
    delete pOther;
    m_pMain.reset();
}

TEST_F(WinAppTest, LastErrorIsLoggedWithItsText)
{
    TMnWinMain kMain(Version(), nullptr);
    for (bool bDisplay : {false, true})
    {
        Reports().clear();
        // errno is set just before each call, so the logged code 2 and its text both come from
        // ENOENT. bDisplay only switches the report mode between show and log.
        errno = ENOENT;
        kMain.DisplayLastError(bDisplay);
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(Reports()[0].iMode, bDisplay ? TUT_REPORT_MODE_SHOW : TUT_REPORT_MODE_LOG);
        EXPECT_EQ(Reports()[0].sTitle, "Display WindowAPI Last Error ");
        EXPECT_EQ(Reports()[0].sText, "Error Code: 2, Error Msg: No such file or directory");
    }
}

// ---- Windows

TEST_F(WinAppTest, WindowDescriptionsHaveDefaultsAndBoundedCaptions)
{
    TMnWindowInfo kInfo;
    EXPECT_EQ(kInfo.m_iX, 0);
    EXPECT_EQ(kInfo.m_iY, 0);
    EXPECT_EQ(kInfo.m_iWidth, 640);
    EXPECT_EQ(kInfo.m_iHeight, 480);
    EXPECT_EQ(kInfo.m_uStyle, 0x00CF0000u);
    EXPECT_STREQ(kInfo.m_acCaption, "");
    EXPECT_FALSE(kInfo.m_bFullScreen);

    // 255 characters is the longest caption Set accepts, since the assertion requires a length
    // below 256. The copy assignment below must carry the whole caption and every other field.
    kInfo.Set(std::string(255, 'w').c_str(), 10, 20, 800, 600, true, 0x00C00000u);
    TMnWindowInfo kCopy;
    kCopy = kInfo;
    EXPECT_EQ(std::string(kCopy.m_acCaption), std::string(255, 'w'));
    EXPECT_EQ(kCopy.m_iX, 10);
    EXPECT_EQ(kCopy.m_iY, 20);
    EXPECT_EQ(kCopy.m_iWidth, 800);
    EXPECT_EQ(kCopy.m_iHeight, 600);
    EXPECT_TRUE(kCopy.m_bFullScreen);
    EXPECT_EQ(kCopy.m_uStyle, 0x00C00000u);
    EXPECT_DEATH(kInfo.Set(std::string(256, 'w').c_str(), 0, 0, 1, 1, false),
                 "exp: \"::strlen\\( pcCaption \\) < 256\"");
}

TEST_F(WinAppTest, CreateWindowMakesTheDescribedWindowShown)
{
    Start();
    TMnWindowInfo kInfo;
    kInfo.Set("Lobby", 100, 50, 800, 600, false);
    ASSERT_TRUE(m_pApp->CreateWindow(3, kInfo));
    TMnWindow* pWindow = m_pApp->GetWindow(3);
    FakeWindow* pFake = m_kSystem.Fake(0);
    ASSERT_EQ(pWindow->GetHandle(), pFake);
    EXPECT_EQ(pFake->GetClassName(), "client");
    EXPECT_EQ(pFake->Desc().caption, "Lobby");
    EXPECT_EQ(pFake->Desc().x, 100);
    EXPECT_EQ(pFake->Desc().y, 50);
    EXPECT_EQ(pFake->Desc().style, 0x00CF0000u);
    EXPECT_TRUE(pFake->IsVisible());
    EXPECT_FALSE(pFake->m_bFocused);
    // The client area is the described size; the frame comes on top of it.
    EXPECT_EQ(pWindow->GetClientRect().right, 800);
    EXPECT_EQ(pWindow->GetClientRect().bottom, 600);
    // An 800 by 600 client area gives an 808 by 628 window, so the fake frame adds 8 to the width
    // and 28 to the height.
    EXPECT_EQ(pWindow->GetWindowRect().Width(), 808);
    EXPECT_EQ(pWindow->GetWindowRect().Height(), 628);
    EXPECT_EQ(pWindow->m_iX, 100);
}

TEST_F(WinAppTest, AFullScreenWindowIsAFramelessFocusedWindowAtTheOrigin)
{
    Start();
    TMnWindowInfo kInfo;
    kInfo.Set("Lobby", 100, 50, 1024, 768, true);
    ASSERT_TRUE(m_pApp->CreateWindow(0, kInfo));
    TMnWindow* pWindow = m_pApp->GetWindow(0);
    FakeWindow* pFake = m_kSystem.Fake(0);
    // Full screen overrides the requested 100,50 with the origin and a popup style, but m_uStyle
    // keeps the windowed style given in the description.
    EXPECT_EQ(pWindow->m_iX, 0) << "the description follows the window";
    EXPECT_EQ(pWindow->m_iY, 0);
    EXPECT_EQ(pFake->Desc().x, 0);
    EXPECT_EQ(pFake->Desc().y, 0);
    EXPECT_EQ(pFake->Desc().style, plat::WSTYLE_POPUP);
    EXPECT_TRUE(pFake->m_bFocused);
    EXPECT_EQ(pWindow->GetWindowRect().Width(), 1024);
    EXPECT_EQ(pWindow->m_uStyle, 0x00CF0000u) << "the description keeps its style for leaving full screen";
}

TEST_F(WinAppTest, CreateWindowFailsBeforeInitAndWhenTheDesktopRefuses)
{
    TMnWinMain kMain(Version(), "game");
    WindowedApp kApp;
    kApp.SetMain(&kMain);
    EXPECT_FALSE(kApp.CreateWindow(0, TMnWindowInfo())) << "no window system before Init";
    EXPECT_EQ(kApp.GetWindow(0)->GetHandle(), nullptr);

    ASSERT_TRUE(kMain.Init(&m_kSystem, nullptr, "client", false, false, false, false));
    m_kSystem.m_bRefuse = true;
    EXPECT_FALSE(kApp.CreateWindow(0, TMnWindowInfo()));
    m_kSystem.m_bRefuse = false;
    EXPECT_TRUE(kApp.CreateWindow(0, TMnWindowInfo()));
    // CreateWindow(3) succeeds while 4 fails the TMN_MAX_WINDOWS assertion in the next test, so
    // the slots are 0 to 3. GetWindow returns null outside them instead of asserting.
    EXPECT_EQ(kApp.GetWindow(4), nullptr);
    EXPECT_EQ(kApp.GetWindow(-1), nullptr);
    kMain.Release();
}

TEST_F(WinAppTest, CreateWindowChecksItsCaller)
{
    Start();
    EXPECT_DEATH(m_pApp->CreateWindow(4, TMnWindowInfo()), "exp: \"iIdx >=0 && iIdx < TMN_MAX_WINDOWS\"");
    EXPECT_DEATH(m_pApp->CreateWindow(-1, TMnWindowInfo()), "exp: \"iIdx >=0 && iIdx < TMN_MAX_WINDOWS\"");

    TMnMain kPlain(Version());
    WindowedApp kApp;
    kApp.SetMain(&kPlain);
    // A plain main makes CreateWindow fail its main-type assertion.
    EXPECT_DEATH(kApp.CreateWindow(0, TMnWindowInfo()), "TMN_MAINTYPE_WINDOW");
}

TEST_F(WinAppTest, FullScreenSwitchesTheFrameAndBack)
{
    Start();
    TMnWindowInfo kInfo;
    kInfo.Set("Lobby", 0, 0, 640, 480, false, 0x00CA0000u);
    ASSERT_TRUE(m_pApp->CreateWindow(0, kInfo));
    TMnWindow* pWindow = m_pApp->GetWindow(0);
    FakeWindow* pFake = m_kSystem.Fake(0);

    pFake->m_bMinimized = true;
    // Switching while minimised restores the window first and then sets the fixed full-screen
    // style. Switching back takes the windowed style from the description (0x00CA0000 here), not
    // from the window.
    pWindow->SetFullScreen(true);
    EXPECT_EQ(pFake->GetStyle(), 0x90080000u);
    EXPECT_FALSE(pFake->IsMinimized()) << "a minimised window is restored first";
    EXPECT_TRUE(pWindow->m_bFullScreen);

    pFake->SetStyle(0x12345678u); // the same value again changes nothing
    pWindow->SetFullScreen(true);
    EXPECT_EQ(pFake->GetStyle(), 0x12345678u);

    pFake->m_bMinimized = true;
    pWindow->SetFullScreen(false);
    EXPECT_EQ(pFake->GetStyle(), 0x00CA0000u);
    EXPECT_FALSE(pFake->IsMinimized());
    EXPECT_FALSE(pWindow->m_bFullScreen);

    TMnWindow kUnmade;
    kUnmade.SetFullScreen(true);
    EXPECT_TRUE(kUnmade.m_bFullScreen) << "without a window only the flag changes";
}

// ---- A real window on an X server (ctest runs these under xvfb-run)

TEST_F(WinAppTest, XvfbWindowHasTheClientSizeAndItsCloseEndsTheLoop)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "No X display: this test runs under xvfb-run (ctest's test_dovan_xvfb)";
    std::string sError;
    std::unique_ptr<plat::WindowSystem> pSystem = plat::OpenSdlWindowSystem(&sError);
    ASSERT_NE(pSystem, nullptr) << "SDL video does not start: " << sError;
    {
        TMnWinMain kMain(Version(), nullptr);
        const char* apcArgv[] = {"/usr/games/client"};
        ASSERT_TRUE(kMain.Init(pSystem.get(), 1, apcArgv, false, false, false, false));
        WindowedApp* pApp = new WindowedApp();
        ASSERT_TRUE(kMain.InitializeApp(pApp, true));
        TMnWindowInfo kInfo;
        kInfo.Set("Lobby", 10, 10, 400, 300, false);
        ASSERT_TRUE(pApp->CreateWindow(0, kInfo));
        // The native handle under the platform window is the SDL window, so SDL itself can confirm
        // the size and the shown flag.
        SDL_Window* pSdl = static_cast<SDL_Window*>(pApp->GetWindow(0)->GetHandle()->GetNativeHandle());
        ASSERT_NE(pSdl, nullptr);
        int w = 0, h = 0;
        SDL_GetWindowSize(pSdl, &w, &h);
        EXPECT_EQ(w, 400);
        EXPECT_EQ(h, 300);
        EXPECT_EQ(pApp->GetWindow(0)->GetClientRect().right, 400);
        EXPECT_NE(SDL_GetWindowFlags(pSdl) & SDL_WINDOW_SHOWN, 0u);

        // The desktop's quit ends the loop; the window stays.
        SDL_Event kEvent{};
        kEvent.type = SDL_QUIT;
        // The pushed SDL_QUIT reaches the app only through the pump in Tick(true).
        ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
        pApp->Tick(true);
        EXPECT_TRUE(pApp->GetQuit());
        EXPECT_FALSE(pApp->GetWindow(0)->GetHandle()->IsDestroyed());

        // Closing the window ends it too, through the window procedure.
        pApp->SetQuit(false);
        kEvent = SDL_Event{};
        kEvent.type = SDL_WINDOWEVENT;
        kEvent.window.event = SDL_WINDOWEVENT_CLOSE;
        // The window ID ties the close event to this window, so it reaches its window procedure.
        kEvent.window.windowID = SDL_GetWindowID(pSdl);
        ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
        pApp->Tick(true);
        EXPECT_TRUE(pApp->GetQuit());
        EXPECT_TRUE(pApp->GetWindow(0)->GetHandle()->IsDestroyed());
        kMain.Release();
    }
}
