// Clean quits of client.exe in its window, as a person runs it from a
// terminal of this build: the leak check on, none of the tests' leak settings,
// nothing of the renderer kept loaded by the test. Once the window has drawn,
// closing it at the login screen, answering OK to the lobby's quit box, or
// TERM ends the program with 0 and no leak report, although SDL unloads the
// GL driver before the leak check runs.
#include "HeadlessClientFixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "testkit/SampleInstall.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <cstring>
#include <string>

namespace
{
const char* const kWindowedQuitPassword = "Pw-windowed-5";

// The OK button of the lobby's quit box: ui/lobby_common_widgets.cs makes the
// box 360 x 200, centred on the 800 x 600 window, OK the first of its two
// buttons (320..396 x 364..390).
const int kQuitBoxOkX = 358, kQuitBoxOkY = 377;

std::string WindowedQuitScenario()
{
    return dvtest::AliceScenario(kWindowedQuitPassword, "5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 1001",
                                 // A room's address only for an entry asked: the client stays in the lobby.
                                 "ENTERRESULTS = 1001, 0;\n");
}

int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0; // a window that went away between two requests
}

// A program's top-level window on the suite's display, found by the process
// id SDL sets on it, closed and clicked as the desktop does.
class ProgramWindow
{
public:
    ProgramWindow() { m_pfnOld = XSetErrorHandler(&IgnoreXErrors); }
    ~ProgramWindow()
    {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
        XSetErrorHandler(m_pfnOld);
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    // A viewable window of the process, when there is one (the connection
    // made on the first call, again while the loaded server refuses it).
    bool Find(long lPid)
    {
        if (!m_pDisplay)
            m_pDisplay = XOpenDisplay(nullptr);
        m_window = m_pDisplay ? _Search(DefaultRootWindow(m_pDisplay), lPid, 0) : 0;
        return m_window != 0;
    }
    // The pixel (RRGGBB) the window shows at the point; -1 when unread.
    long Pixel(int x, int y)
    {
        XImage* pImage = XGetImage(m_pDisplay, m_window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!pImage)
            return -1;
        const long l = long(XGetPixel(pImage, 0, 0) & 0xFFFFFF);
        XDestroyImage(pImage);
        return l;
    }
    void Close()
    {
        XEvent kEvent;
        std::memset(&kEvent, 0, sizeof kEvent);
        kEvent.xclient.type = ClientMessage;
        kEvent.xclient.window = m_window;
        kEvent.xclient.message_type = XInternAtom(m_pDisplay, "WM_PROTOCOLS", False);
        kEvent.xclient.format = 32;
        kEvent.xclient.data.l[0] = long(XInternAtom(m_pDisplay, "WM_DELETE_WINDOW", False));
        kEvent.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_pDisplay, m_window, False, NoEventMask, &kEvent);
        XFlush(m_pDisplay);
    }
    // The pointer moved to the point, then the left button pressed and let go
    // there, with a pause after each.
    void Click(int x, int y, const std::function<void()>& fnPause)
    {
        XEvent kEvent;
        std::memset(&kEvent, 0, sizeof kEvent);
        kEvent.xmotion.type = MotionNotify;
        kEvent.xmotion.window = m_window;
        kEvent.xmotion.root = DefaultRootWindow(m_pDisplay);
        kEvent.xmotion.x = x;
        kEvent.xmotion.y = y;
        kEvent.xmotion.same_screen = True;
        _Send(kEvent, PointerMotionMask);
        fnPause();
        std::memset(&kEvent, 0, sizeof kEvent);
        kEvent.xbutton.type = ButtonPress;
        kEvent.xbutton.window = m_window;
        kEvent.xbutton.root = DefaultRootWindow(m_pDisplay);
        kEvent.xbutton.x = x;
        kEvent.xbutton.y = y;
        kEvent.xbutton.button = Button1;
        kEvent.xbutton.same_screen = True;
        _Send(kEvent, ButtonPressMask);
        fnPause();
        kEvent.xbutton.type = ButtonRelease;
        kEvent.xbutton.state = Button1Mask;
        _Send(kEvent, ButtonReleaseMask);
    }

private:
    void _Send(XEvent& rEvent, long lMask)
    {
        XSendEvent(m_pDisplay, m_window, False, lMask, &rEvent);
        XFlush(m_pDisplay);
    }
    Window _Search(Window w, long lPid, int iDepth)
    {
        const Atom pidAtom = XInternAtom(m_pDisplay, "_NET_WM_PID", False);
        Atom type = 0;
        int iFormat = 0;
        unsigned long nItems = 0, nAfter = 0;
        unsigned char* pData = nullptr;
        bool bOurs = false;
        if (XGetWindowProperty(m_pDisplay, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &iFormat, &nItems,
                               &nAfter, &pData) == Success &&
            pData)
        {
            bOurs = nItems == 1 && long(*reinterpret_cast<unsigned long*>(pData)) == lPid;
            XFree(pData);
        }
        XWindowAttributes kAttributes;
        if (bOurs && XGetWindowAttributes(m_pDisplay, w, &kAttributes) && kAttributes.map_state == IsViewable)
            return w;
        Window root = 0, parent = 0, *pChildren = nullptr;
        unsigned int nChildren = 0;
        Window found = 0;
        if (iDepth < 2 && XQueryTree(m_pDisplay, w, &root, &parent, &pChildren, &nChildren))
            for (unsigned int i = 0; i < nChildren && found == 0; ++i)
                found = _Search(pChildren[i], lPid, iDepth + 1);
        if (pChildren)
            XFree(pChildren);
        return found;
    }

    Display* m_pDisplay = nullptr;
    Window m_window = 0;
    XErrorHandler m_pfnOld = nullptr;
};

class WindowedQuitXvfb : public DisplayClientTest
{
protected:
    void SetUp() override { PrepareDisplayRoad(WindowedQuitScenario()); }
    void TearDown() override
    {
        ::unsetenv("DV_CLIENT_DRIVE");
        HeadlessClientTest::TearDown();
    }

    // The client in its window as from a terminal, its input at its end;
    // with bToLobby a drive file logs in and waits for the lobby's shot. True
    // once its window shows something other than the login panel's corner.
    void StartWindowed(bool bToLobby)
    {
        if (bToLobby)
        {
            Put(P("drive.txt"), "account=alice\npassword=" + std::string(kWindowedQuitPassword) +
                                    "\nshots=" + P("shots") + "\n");
            ::setenv("DV_CLIENT_DRIVE", P("drive.txt").c_str(), 1);
        }
        m_pClient.reset(new dvtest::ChildProcess());
        ASSERT_TRUE(m_pClient->Start("/bin/sh",
                                     dvtest::AsFromATerminal(DV_CLIENT_PATH, {"zr/game"}, P("client.err")),
                                     P("inst/lobby").c_str()));
        m_pClient->CloseInput();
        ASSERT_LE(0, Expect("Initialize"));
        ASSERT_TRUE(Until([this] { return m_window.Find(m_pClient->Pid()); })) << "no window of the client:\n"
                                                                               << m_pClient->Output();
        if (bToLobby)
        {
            ASSERT_LE(0, m_pClient->WaitLine([](const std::string& s)
                                             { return s.rfind("drive shot lobby ", 0) == 0; },
                                             kWaitMs))
                << m_pClient->Output() << LogText();
        }
        else
        {
            // The login panel drawn over the black background.
            ASSERT_TRUE(WaitChange(250, 400, 0)) << "the login panel was not drawn";
        }
    }
    // Waits for the condition, reading the client's output meanwhile (a
    // client whose output pipe is full stops).
    bool Until(const std::function<bool()>& fnDone)
    {
        const auto kEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (!fnDone())
        {
            if (std::chrono::steady_clock::now() > kEnd || !m_pClient->RunsFor(100))
                return false;
        }
        return true;
    }
    bool WaitLog(const std::string& sText)
    {
        return Until([&] { return LogText().find(sText) != std::string::npos; });
    }
    // Waits until the window's point shows something other than lFrom.
    bool WaitChange(int x, int y, long lFrom)
    {
        return Until(
            [&]
            {
                const long l = m_window.Pixel(x, y);
                return l >= 0 && l != lFrom;
            });
    }
    // Its end: status 0, nothing of LeakSanitizer on standard error.
    void ExpectCleanEnd()
    {
        const int iStatus = m_pClient->Finish();
        const std::string sErr = Exists(P("client.err")) ? Get(P("client.err")) : std::string();
        EXPECT_EQ(0, iStatus) << m_pClient->Output() << sErr << LogText();
        EXPECT_EQ(std::string::npos, sErr.find("LeakSanitizer")) << sErr;
    }

    ProgramWindow m_window;
};
} // namespace

TEST_F(WindowedQuitXvfb, TheWindowClosedAtTheLoginScreenEndsWithZeroAndNoLeakReport)
{
    StartWindowed(false);
    if (HasFatalFailure())
        return;
    m_window.Close();
    ExpectCleanEnd();
}

TEST_F(WindowedQuitXvfb, OkInTheLobbysQuitBoxEndsWithZeroAndNoLeakReport)
{
    StartWindowed(true);
    if (HasFatalFailure())
        return;
    const long lBefore = m_window.Pixel(kQuitBoxOkX, kQuitBoxOkY);
    m_window.Close();
    ASSERT_TRUE(WaitLog("the user is asked whether to quit")) << m_pClient->Output() << LogText();
    ASSERT_TRUE(WaitChange(kQuitBoxOkX, kQuitBoxOkY, lBefore)) << "no quit box drawn";
    m_window.Click(kQuitBoxOkX, kQuitBoxOkY, [this] { m_pClient->RunsFor(200); });
    ExpectCleanEnd();
    EXPECT_NE(std::string::npos, LogText().find("the user quits")) << LogText();
}

TEST_F(WindowedQuitXvfb, TermInTheLobbyEndsWithZeroAndNoLeakReport)
{
    StartWindowed(true);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(0, ::kill(pid_t(m_pClient->Pid()), SIGTERM));
    ExpectCleanEnd();
}
