// The announcement page's address and the page opener that receives it.
#include "skin/Announcement.h"

#include "platform/UrlOpener.h"

#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Stands in for a page viewer: records each address it is asked to open and reports success.
class RecordingViewer : public IPageViewer
{
public:
    bool Navigate(const std::string& sAddress) override
    {
        addresses.push_back(sAddress);
        return true;
    }
    std::vector<std::string> addresses;
};

// Runs in another current folder and comes back.
class InFolder
{
public:
    explicit InFolder(const std::string& sPath)
    {
        char buffer[4096];
        // Keeps the folder in effect before the switch, or "/" if getcwd fails, so the destructor
        // can return there.
        m_sOld = ::getcwd(buffer, sizeof(buffer)) ? buffer : "/";
        EXPECT_EQ(::chdir(sPath.c_str()), 0) << sPath;
    }
    ~InFolder() { EXPECT_EQ(::chdir(m_sOld.c_str()), 0); }

private:
    std::string m_sOld;
};
} // namespace

TEST(Announcement, AddressesEscapeWhatWouldNameAnotherFile)
{
    // Backslashes become slashes, repeated and trailing separators collapse, and space, # and %
    // are percent-escaped, while ? and non-ASCII bytes pass through; bHtml picks announce.htm,
    // otherwise announce.txt.
    const struct
    {
        const char* pcFolder;
        bool bHtml;
        const char* pcAddress;
    } cases[] = {
        {"C:\\Game Dir\\lobby", true, "file:///C:/Game%20Dir/lobby/announce.htm"},
        {"/tmp/Game Dir/lobby", false, "file:///tmp/Game%20Dir/lobby/announce.txt"},
        {"/x/a  b#%", true, "file:///x/a%20%20b%23%25/announce.htm"},
        {"//x\\\\y//", true, "file:///x/y/announce.htm"},
        {"/", false, "file:///announce.txt"},
        {"/x/caf\xC3\xA9?", true, "file:///x/caf\xC3\xA9?/announce.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnnouncementAddress(c.pcFolder, c.bHtml), c.pcAddress) << c.pcFolder;
    // A 5000-character folder name is kept whole in the address.
    const std::string sLong(5000, 'd');
    EXPECT_EQ(AnnouncementAddress("/" + sLong, true), "file:///" + sLong + "/announce.htm");
}

TEST(Announcement, ShowAnnouncementPrefersTheHtmlFileOfTheCurrentFolder)
{
    dvtest::ScratchFolder folder("dv_announce");
    const std::string sLobby = folder / "Game Dir/lobby";
    ASSERT_EQ(::mkdir((folder / "Game Dir").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(sLobby.c_str(), 0755), 0);
    // The expected address escapes only spaces; the rest of the scratch path is expected to need
    // no escaping.
    std::string sExpected = "file://";
    for (char c : sLobby)
        sExpected += c == ' ' ? std::string("%20") : std::string(1, c);
    RecordingViewer viewer;
    {
        InFolder in(sLobby);
        // With no announce.htm in the current folder the first call opens announce.txt; once the
        // html file is written the second call opens it.
        EXPECT_TRUE(ShowAnnouncement(viewer));
        ASSERT_TRUE(dvtest::PutFile(sLobby + "/announce.htm", "<p>news</p>"));
        EXPECT_TRUE(ShowAnnouncement(viewer));
    }
    EXPECT_EQ(viewer.addresses,
              (std::vector<std::string>{sExpected + "/announce.txt", sExpected + "/announce.htm"}));
}

TEST(Announcement, TheOpenerTakesWebAddressesAndFilesOfTheInstallOnly)
{
    dvtest::ScratchFolder folder("dv_announce");
    const std::string sRoot = folder / "install";
    const std::string sOdd = sRoot + "/a  b#%";
    ASSERT_EQ(::mkdir(sRoot.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(sOdd.c_str(), 0755), 0);
    ASSERT_TRUE(dvtest::PutFile(sOdd + "/announce.htm", "x"));
    ASSERT_TRUE(dvtest::PutFile(folder / "outside.htm", "x"));
    std::vector<std::string> opened;
    // The opener is limited to files under sRoot, and its launcher is replaced by a lambda that
    // records each address handed to it.
    CPageOpener opener(sRoot,
                       [&opened](const std::string& s)
                       {
                           opened.push_back(s);
                           return true;
                       });
    const std::string sInside = AnnouncementAddress(sOdd, true);
    const struct
    {
        std::string sAddress;
        bool bOpened;
    } cases[] = {
        {sInside, true},
        {"https://www.example.com/news", true},
        {"HTTP://www.example.com/", true},
        {AnnouncementAddress(folder.Path(), true).substr(0, 8) + (folder / "outside.htm").substr(1), false},
        {AnnouncementAddress(sRoot + "/..", true), false},
        {AnnouncementAddress(sRoot, false), false},
        {"ftp://www.example.com/", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://www.example.com/\n", false},
        {sInside + "%00", false},
        {"file:///%zz", false},
    };
    dvtest::QuietReports quiet;
    for (const auto& c : cases)
    {
        opened.clear();
        EXPECT_EQ(opener.Navigate(c.sAddress), c.bOpened) << c.sAddress;
        // A refused address must never reach the launcher; an accepted one reaches it once,
        // unchanged, as a single argument.
        EXPECT_EQ(opened, c.bOpened ? std::vector<std::string>{c.sAddress} : std::vector<std::string>{})
            << "the address as one argument";
    }
}

TEST(Announcement, TheDesktopsOpenerTakesTheCheckedFileAddress)
{
    dvtest::ScratchFolder folder("dv_announce");
    ASSERT_TRUE(dvtest::PutFile(folder / "announce.txt", "x"));
    // The program "true" exits with success without opening anything, so the desktop path can run;
    // the setting is cleared at the end.
    plat::SetUrlOpenerProgram("true");
    CPageOpener opener(folder.Path());
    EXPECT_TRUE(opener.Navigate(AnnouncementAddress(folder.Path(), false)));
    // OpenFileUrl itself refuses a web address and a file address holding a tab.
    EXPECT_EQ(plat::OpenFileUrl("http://www.example.com/"), plat::URL_REFUSED);
    EXPECT_EQ(plat::OpenFileUrl("file:///a\tb"), plat::URL_REFUSED);
    plat::SetUrlOpenerProgram("");
}
