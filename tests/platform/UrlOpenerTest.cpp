/*
 * Tests the URL opener in three parts: IsOpenableUrl's check, MakeOpenableUrl's rule that turns a
 * script or panel target into an http(s) or file address inside an install root, and the starting
 * of openers. OpenUrl and OpenUrlOrPage start the program chosen by SetUrlOpenerProgram and hand
 * back a ticket, and ReapUrlOpeners later reports each started opener's end under that ticket. The
 * opener program is process-wide state, so each test that sets it sets it back to "" before
 * returning.
 */
#include "platform/UrlOpener.h"

#include "testkit/ArgumentRecorder.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

// Only http or https with something after "//" and no control byte passes. Scheme case does not
// matter and spaces are allowed, while "-h", empty text and 0x7f fail.
TEST(UrlOpener, OnlyHttpAndHttpsAddressesWithoutControlBytesOpen)
{
    struct Case
    {
        const char* pcUrl;
        bool bOpenable;
    } cases[] = {
        {"http://www.example.com/", true},
        {"HTTPS://example.com/a b?x=1#y", true},
        {"http://", false},
        {"https:/example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-h", false},
        {"", false},
        {"http://example.com/\nx", false},
        {"http://example.com/\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::IsOpenableUrl(c.pcUrl), c.bOpenable) << c.pcUrl;
}

TEST(UrlOpener, ReportsARefusedAddressAndAMissingOpener)
{
    // /bin/true starts and counts as opened. ftp is refused before any start, and a program that
    // does not exist gives URL_NO_OPENER.
    plat::SetUrlOpenerProgram("/bin/true");
    EXPECT_EQ(plat::OpenUrl("http://example.com/"), plat::URL_OPENED);
    EXPECT_EQ(plat::OpenUrl("ftp://example.com/"), plat::URL_REFUSED);
    plat::SetUrlOpenerProgram("/nonexistent/xdg-open");
    EXPECT_EQ(plat::OpenUrl("http://example.com/"), plat::URL_NO_OPENER);
    plat::SetUrlOpenerProgram("");
}

// The one rule for what scripts and web panels open, against a real install root.
TEST(UrlOpener, OpeningRuleCases)
{
    dvtest::ScratchFolder root("dv_urlrule");
    ASSERT_FALSE(root.Path().empty());
    ASSERT_TRUE(dvtest::PutFile(root / "Help.html", "<p>"));
    const std::string sInside = "file://" + root.Path() + "/";
    struct Case
    {
        const char* pcWhat;
        std::string sTarget;
        std::string sUrl; // empty: refused
    } cases[] = {
        {"http as it is", "http://www.example.com/a?b=1", "http://www.example.com/a?b=1"},
        {"HTTPS in capitals", "HTTPS://example.com/%41", "HTTPS://example.com/%41"},
        {"a file address inside the install", sInside + "pages/a.html", sInside + "pages/a.html"},
        {"a file address finds the page's case", sInside + "help.html", sInside + "Help.html"},
        {"a file address outside the install", "file:///etc/passwd", ""},
        {"a file address beside the install", "file://" + root.Path() + "x/a.html", ""},
        {"a file address leaving through ..", sInside + "../x", ""},
        {"an escaped .. in a file address", sInside + "%2e%2e/x", ""},
        {"a file address without a path", "file:pages/a.html", ""},
        {"a relative page", "pages\\a.html", sInside + "pages/a.html"},
        {"a relative page leaving through ..", "../x", ""},
        {"a leading dash becomes part of a page path", "-x", sInside + "-x"},
        {"an absolute path", "/etc/passwd", ""},
        {"a control byte", "http://example.com/\x01", ""},
        {"a line break in a page", "pages/a\nb.html", ""},
        {"javascript", "javascript:alert(1)", ""},
        {"another scheme", "ftp://example.com/", ""},
        {"an empty target", "", ""},
    };
    // Among these cases: a page whose case differs finds the existing Help.html, a root + "x"
    // sibling is refused although it shares the root's text prefix, and backslashes in a relative
    // page become slashes.
    for (const Case& c : cases)
    {
        std::string sWhy;
        const std::string sUrl = plat::MakeOpenableUrl(c.sTarget, root.Path(), &sWhy);
        EXPECT_EQ(c.sUrl, sUrl) << c.pcWhat;
        // A refusal always comes with a reason in sWhy and an accepted address with none.
        EXPECT_EQ(c.sUrl.empty(), !sWhy.empty()) << c.pcWhat << ": " << sWhy;
    }
    // A relative root is made absolute.
    EXPECT_EQ(0u, plat::MakeOpenableUrl("a.html", ".").find("file:///"));
}

// A recording program named as the opener gets the address as its only argument.
TEST(UrlOpener, TheOpenerGetsTheAddressAsItsOnlyArgument)
{
    dvtest::ScratchFolder dir("dv_urlopen");
    // The recorder's Wait returns the argument count and then each argument, one per line.
    dvtest::ArgumentRecorder recorder(dir.Path());
    ASSERT_FALSE(recorder.Program().empty());
    plat::SetUrlOpenerProgram(recorder.Program());
    // "-x" becomes a file address inside the folder, so the opener gets it as an address and not
    // as an option.
    EXPECT_EQ(plat::URL_OPENED, plat::OpenUrlOrPage("-x", dir.Path()));
    const std::string sArgs = recorder.Wait();
    EXPECT_EQ("1\nfile://" + dir.Path() + "/-x\n", sArgs);
    // A refused target starts nothing.
    EXPECT_EQ(plat::URL_REFUSED, plat::OpenUrlOrPage("javascript:x", dir.Path()));
    plat::SetUrlOpenerProgram("");
}

// An opener that starts may still fail: its end, with its ticket and status,
// is handed out once, after it has ended; one that is not there says why.
TEST(UrlOpener, AnOpenersEndTellsWhetherItOpened)
{
    dvtest::ScratchFolder dir("dv_urlend");
    struct Case
    {
        const char* pcScript;
        int iStatus;
    } cases[] = {
        {"#!/bin/sh\necho 'xdg-open: no method available' >&2\nexit 3\n", 3},
        {"#!/bin/sh\nexit 0\n", 0},
        {"#!/bin/sh\nkill -9 $$\n", 128 + 9},
    };
    // Openers that earlier tests started may end at any time: only the ends
    // of this test's own tickets count.
    std::vector<plat::UrlOpenerEnd> kEnds, kReaped;
    // Keeps only the ends of this case's two tickets, because openers started by earlier tests may
    // be reaped in the same call.
    const auto ReapOwn = [&](plat::UrlOpenTicket iFirst, plat::UrlOpenTicket iSecond)
    {
        kReaped.clear();
        plat::ReapUrlOpeners(&kReaped);
        for (plat::UrlOpenerEnd& kEnd : kReaped)
            if (kEnd.iTicket == iFirst || kEnd.iTicket == iSecond)
                kEnds.push_back(std::move(kEnd));
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcScript);
        const std::string sOpener = dir / "opener";
        ASSERT_TRUE(dvtest::PutFile(sOpener, c.pcScript));
        // The script must be executable for the opener to start.
        ASSERT_EQ(0, ::chmod(sOpener.c_str(), 0755));
        plat::SetUrlOpenerProgram(sOpener);
        plat::UrlOpenTicket iFirst = 0, iSecond = 0;
        // URL_OPENED means only that the opener started; the script's exit code shows up later in
        // its end.
        ASSERT_EQ(plat::URL_OPENED, plat::OpenUrl("http://example.com/a", &iFirst));
        ASSERT_EQ(plat::URL_OPENED,
                  plat::OpenUrlOrPage("https://example.com/b", dir.Path(), nullptr, &iSecond));
        // Tickets are nonzero and differ for each start.
        EXPECT_NE(0u, iFirst);
        EXPECT_NE(iFirst, iSecond);
        kEnds.clear();
        // Polls up to 1000 times at 5 ms, about five seconds, until both ends are in.
        for (int i = 0; i < 1000 && kEnds.size() < 2; ++i)
        {
            ReapOwn(iFirst, iSecond);
            ::usleep(5000);
        }
        ASSERT_EQ(2u, kEnds.size());
        // Either may end first.
        if (kEnds[0].iTicket != iFirst)
            std::swap(kEnds[0], kEnds[1]);
        EXPECT_EQ(iFirst, kEnds[0].iTicket);
        EXPECT_EQ("http://example.com/a", kEnds[0].sUrl);
        EXPECT_EQ(iSecond, kEnds[1].iTicket);
        EXPECT_EQ("https://example.com/b", kEnds[1].sUrl);
        // The exit code comes through as it is, and death by signal 9 is reported as 128 + 9 =
        // 137.
        for (const plat::UrlOpenerEnd& kEnd : kEnds)
            EXPECT_EQ(c.iStatus, kEnd.iStatus) << kEnd.sUrl;
        // Handed out once.
        kEnds.clear();
        // An end already handed out is not reported again.
        ReapOwn(iFirst, iSecond);
        EXPECT_TRUE(kEnds.empty());
    }
    plat::SetUrlOpenerProgram(dir / "missing-opener");
    std::string sWhy;
    EXPECT_EQ(plat::URL_NO_OPENER, plat::OpenUrlOrPage("http://example.com/", dir.Path(), &sWhy));
    // The reason names the program and the system's error text.
    EXPECT_EQ((dir / "missing-opener") + " could not be started: No such file or directory", sWhy);
    plat::SetUrlOpenerProgram("");
}
