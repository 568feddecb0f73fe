// The launcher program's failure box as a real window of the X server in
// $DISPLAY: found by its title, closed as a window manager closes it, after
// which the launcher ends. Skipped without a display, and without the X core
// fonts SDL draws its box with (xfonts-base).
#include "Utility/TUtConfig.h"

#include "platform/KeyFile.h"
#include "platform/Process.h"
#include "platform/TerminalText.h"
#include "platform/Window.h"

#include "testkit/FileTestDir.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace
{
// Waits of at most this many rounds of 50 ms each.
const int kRounds = 400;
// The faces SDL's X11 box asks the server for.
const char* const kBoxFonts = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0; // a window may go away while it is looked at
}

std::string NetWmName(Display* pDisplay, Window w)
{
    Atom type = None;
    int iFormat = 0;
    unsigned long nItems = 0, nAfter = 0;
    unsigned char* pData = nullptr;
    std::string s;
    if (XGetWindowProperty(pDisplay, w, XInternAtom(pDisplay, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(pDisplay, "UTF8_STRING", False), &type, &iFormat, &nItems, &nAfter,
                           &pData) == Success &&
        pData && iFormat == 8)
        s.assign(reinterpret_cast<const char*>(pData), nItems);
    if (pData)
        XFree(pData);
    return s;
}

// A viewable window titled sTitle at or below w; None when there is none.
Window FindTitled(Display* pDisplay, Window w, const std::string& sTitle, int iDepth = 0)
{
    XWindowAttributes attributes;
    if (iDepth > 0 && NetWmName(pDisplay, w) == sTitle && XGetWindowAttributes(pDisplay, w, &attributes) &&
        attributes.map_state == IsViewable)
        return w;
    Window root = None, parent = None, *pChildren = nullptr;
    unsigned int nChildren = 0;
    Window found = None;
    // A window manager's frame puts the box one or two levels down.
    if (iDepth < 3 && XQueryTree(pDisplay, w, &root, &parent, &pChildren, &nChildren))
        for (unsigned int i = 0; i < nChildren && found == None; ++i)
            found = FindTitled(pDisplay, pChildren[i], sTitle, iDepth + 1);
    if (pChildren)
        XFree(pChildren);
    return found;
}

// Waits for the next X event or 50 ms, and takes what came.
void AwaitRound(Display* pDisplay)
{
    pollfd fd = {ConnectionNumber(pDisplay), POLLIN, 0};
    if (XPending(pDisplay) == 0)
        ::poll(&fd, 1, 50);
    while (XPending(pDisplay) > 0)
    {
        XEvent event;
        XNextEvent(pDisplay, &event);
    }
}

void AskToClose(Display* pDisplay, Window w)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(pDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(pDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(pDisplay, w, False, NoEventMask, &event);
    XFlush(pDisplay);
}
} // namespace

class LauncherBoxXvfb : public FileTestDir
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display: runs under xvfb-run (test_launcher_xvfb)";
        FileTestDir::SetUp();
        m_pDisplay = XOpenDisplay(nullptr);
        if (!m_pDisplay)
            GTEST_SKIP() << "the display does not open";
        m_pfnOldError = XSetErrorHandler(&IgnoreXError);
        int nFonts = 0;
        if (char** ppFonts = XListFonts(m_pDisplay, kBoxFonts, 1, &nFonts))
            XFreeFontNames(ppFonts);
        if (nFonts == 0)
            GTEST_SKIP() << "no X core font for SDL's box (" << kBoxFonts << ")";
    }
    void TearDown() override
    {
        if (m_pid)
        {
            ::kill(pid_t(m_pid), SIGKILL);
            plat::WaitProcess(m_pid, true, nullptr);
        }
        if (m_pDisplay)
        {
            XSetErrorHandler(m_pfnOldError);
            XCloseDisplay(m_pDisplay);
        }
        if (!m_sDir.empty())
            FileTestDir::TearDown();
    }

    // Starts the launcher in the scratch folder, its standard error into launcher.err.
    void StartLauncher()
    {
        const int fd = ::open(P("launcher.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        std::fflush(stderr);
        const int iSaved = ::dup(2);
        ::dup2(fd, 2);
        m_pid = plat::StartProcess(DV_LAUNCHER_PATH, {}, m_sDir.c_str());
        ::dup2(iSaved, 2);
        ::close(iSaved);
        ::close(fd);
        ASSERT_NE(m_pid, 0);
    }
    // Whether the launcher ended; its exit status then in riCode.
    bool Ended(int& riCode)
    {
        if (!plat::WaitProcess(m_pid, false, &riCode))
            return false;
        m_pid = 0;
        return true;
    }

    Display* m_pDisplay = nullptr;
    int (*m_pfnOldError)(Display*, XErrorEvent*) = nullptr;
    plat::ProcessId m_pid = 0;
};

TEST_F(LauncherBoxXvfb, TheFailureBoxIsAWindowOfTheDesktopUntilClosed)
{
    // No "Repair.exe": the copy fails. The install's key and a configuration
    // that allows the desktop's boxes.
    MkDir(P("config"));
    Put(P("config/keys.cfg"), Get(DV_SOURCE_DIR "/data/config/keys.cfg"));
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    TUtConfiguration config(false);
    ASSERT_TRUE(config.ParseText("MessageBoxes = 1;"));
    const bool bSaved = config.SaveAs(P("config/Updater.bcc").c_str(), TUtConfiguration::KIND_CRYPT);
    plat::SetInstallFolder(".");
    ASSERT_TRUE(bSaved);

    const std::string sTitle = plat::GbkToUtf8("引导程序无法启动");
    XSelectInput(m_pDisplay, DefaultRootWindow(m_pDisplay), SubstructureNotifyMask);
    StartLauncher();
    Window box = None;
    int iCode = -1;
    bool bEnded = false;
    for (int i = 0; i < kRounds && box == None && !(bEnded = Ended(iCode)); ++i)
    {
        AwaitRound(m_pDisplay);
        box = FindTitled(m_pDisplay, DefaultRootWindow(m_pDisplay), sTitle);
    }
    // Logged before the box waits for the player.
    const std::string sLine = plat::TerminalText("引导程序无法启动: 请您从新启动计算机再进行游戏。\n");
    EXPECT_NE(Get(P("launcher.err")).find(sLine), std::string::npos);
    ASSERT_FALSE(bEnded) << "the launcher ended without a box, status " << iCode;
    ASSERT_NE(box, Window(None)) << "no window titled with the box's title";

    AskToClose(m_pDisplay, box);
    for (int i = 0; i < kRounds && !(bEnded = Ended(iCode)); ++i)
        AwaitRound(m_pDisplay);
    ASSERT_TRUE(bEnded) << "the launcher still waits after its box was closed";
    EXPECT_EQ(iCode, 1) << "nothing started: a failure";
    EXPECT_FALSE(Exists(P("Updater.bin")));
    bool bGone = false;
    for (int i = 0;
         i < kRounds && !(bGone = FindTitled(m_pDisplay, DefaultRootWindow(m_pDisplay), sTitle) == None); ++i)
        AwaitRound(m_pDisplay);
    EXPECT_TRUE(bGone);
}
