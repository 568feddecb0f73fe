/*
 * Checks that a program entry and an Internet shortcut, written by CShellLinkFile and CUrlLinkFile
 * as desktop entry files, read back field for field, including the quoting the Exec line needs.
 * Create fills a link from a CShellLinkInfo. Save, SaveOnDesktop or SaveInCommonPrograms writes
 * it, and Load reads it back. The tests also pin where the desktop and menu folders lie under HOME
 * and the XDG variables. They pin which URLs Invoke passes to a swappable opener, and which Exec
 * strings ParseExec refuses.
 */
#include "shell/ShellLink.h"

#include "PatcherTestSupport.h"
#include "testkit/FileReports.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace
{
// One record holds blanks, quotes, a percent sign, backslash-escaped quotes and a dollar word, so
// every quoting rule of the Exec line is met at once; the hot key, icon index and show command are
// plain numbers that only have to round-trip.
CShellLinkInfo Record()
{
    CShellLinkInfo info;
    info.m_strTarget = "/opt/my games/run \"it\" 100%.sh";
    info.m_strArguments = "-name \"two words\" -p 50% say \\\"hi\\\" $HOME";
    info.m_strDescription = "Card room";
    info.m_wHotKey = 0x0246;
    info.m_strIconLocation = "/opt/my games/icon.png";
    info.m_nIconIndex = 3;
    info.m_nShowCmd = 7;
    info.m_strWorkingDirectory = "/opt/my games";
    return info;
}

// Compares every field of the record, so a field the file drops or changes on Load fails here.
void ExpectSame(const CShellLinkInfo& a, const CShellLinkInfo& b)
{
    EXPECT_EQ(a.m_strTarget, b.m_strTarget);
    EXPECT_EQ(a.m_strArguments, b.m_strArguments);
    EXPECT_EQ(a.m_strDescription, b.m_strDescription);
    EXPECT_EQ(a.m_wHotKey, b.m_wHotKey);
    EXPECT_EQ(a.m_strIconLocation, b.m_strIconLocation);
    EXPECT_EQ(a.m_nIconIndex, b.m_nIconIndex);
    EXPECT_EQ(a.m_nShowCmd, b.m_nShowCmd);
    EXPECT_EQ(a.m_strWorkingDirectory, b.m_strWorkingDirectory);
}

// RecordOpen, the opener swapped in below, sets this, so a case can see which URL, if any, Invoke
// passed on; it is cleared before each case.
std::string s_sOpened;
bool RecordOpen(const std::string& sUrl)
{
    s_sOpened = sUrl;
    return true;
}
} // namespace

class PatcherShellLink : public PatcherDir
{
};

TEST_F(PatcherShellLink, ARecordWithBlanksQuotesAndPercentSurvivesSaveAndLoad)
{
    CShellLinkFile link;
    ASSERT_TRUE(link.Create(Record()));
    ASSERT_TRUE(link.Save(P("room.desktop")));
    const std::string sText = Get(P("room.desktop"));
    EXPECT_NE(sText.find("[Desktop Entry]\nType=Application\nName=Card room\n"), std::string::npos);
    // In the file, percent signs are doubled. A word holding a quote or a dollar sign is put in
    // quotes with that character backslash-escaped, and each backslash is then doubled again for
    // the key file: the target's quote becomes \\" and $HOME becomes "\\$HOME".
    EXPECT_NE(sText.find("Exec=\"/opt/my games/run \\\\\"it\\\\\" 100%%.sh\" -name \"two words\" -p 50%% say "
                         "\"\\\\\"hi\\\\\"\" \"\\\\$HOME\"\n"),
              std::string::npos)
        << sText;

    CShellLinkFile back;
    ASSERT_TRUE(back.Load(P("room.desktop")));
    ExpectSame(back, Record());
    EXPECT_TRUE(back.Resolve(nullptr, 0) == false); // the target does not exist here

    // Without a description, Name is the target's name and the record stays empty.
    CShellLinkInfo bare;
    bare.m_strTarget = "cards";
    CShellLinkFile plain;
    plain.Create(bare);
    ASSERT_TRUE(plain.Save(P("bare.desktop")));
    CShellLinkFile plainBack;
    // Load must reset every field, so this description is gone after loading a file that names
    // none.
    plainBack.m_strDescription = "kept?";
    ASSERT_TRUE(plainBack.Load(P("bare.desktop")));
    ExpectSame(plainBack, bare);
}

TEST_F(PatcherShellLink, AnInternetShortcutRoundTripsAndOpensOnlyHttp)
{
    CShellLinkInfo info;
    info.m_strTarget = "https://example.test/a b?x=1&y=%41";
    info.m_strDescription = "Home page";
    CUrlLinkFile link;
    ASSERT_TRUE(link.Create(info));
    ASSERT_TRUE(link.Save(P("home.desktop")));
    EXPECT_NE(Get(P("home.desktop")).find("Type=Link\n"), std::string::npos);
    CUrlLinkFile back;
    ASSERT_TRUE(back.Load(P("home.desktop")));
    ExpectSame(back, info);
    // A program entry is no Internet shortcut, and the other way round.
    CShellLinkFile program;
    // Load checks the entry's Type, so a program link refuses the Type=Link file.
    EXPECT_FALSE(program.Load(P("home.desktop")));

    // SetUrlOpener hands back the previous opener, which is restored at the end so later tests
    // open URLs as before.
    CUrlLinkFile::UrlOpener pfnOld = CUrlLinkFile::SetUrlOpener(&RecordOpen);
    FileReports reports;
    struct Case
    {
        const char* pcUrl;
        bool bOpens;
    };
    // Only http and https in any letter case, with something after the scheme and no line feed,
    // reach the opener; other schemes, an option-like word and a bare scheme are refused.
    const Case aCases[] = {
        {"http://example.test/", true},
        {"HTTPS://example.test/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"http://", false},
        {"http://a\nb", false},
        {"ftp://example.test/", false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcUrl);
        s_sOpened.clear();
        back.m_strTarget = c.pcUrl;
        // Invoke's result follows whether the opener was called, and a refused URL must leave
        // s_sOpened empty.
        EXPECT_EQ(back.Invoke(nullptr, 0, "open"), c.bOpens);
        EXPECT_EQ(s_sOpened, c.bOpens ? c.pcUrl : "");
    }
    CUrlLinkFile::SetUrlOpener(pfnOld);
}

TEST_F(PatcherShellLink, DesktopAndMenuFoldersTakeOnlyASingleName)
{
    const std::string sHome = P("home");
    const char* pcOldHome = getenv("HOME");
    const std::string sOldHome = pcOldHome != nullptr ? pcOldHome : "";
    // HOME points into the test folder and XDG_DATA_HOME is unset, so both folders fall back under
    // HOME: Desktop and .local/share/applications.
    setenv("HOME", sHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (sHome + "/cfg").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(CShellLinkFile::DesktopFolder(), sHome + "/Desktop");
    EXPECT_EQ(CShellLinkFile::ProgramsFolder(), sHome + "/.local/share/applications");
    ASSERT_EQ(mkdir(sHome.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((sHome + "/cfg").c_str(), 0755), 0);
    // A user-dirs.dirs file in XDG_CONFIG_HOME moves the desktop; $HOME in its value is expanded
    // and the comment line is passed over.
    Put(sHome + "/cfg/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(CShellLinkFile::DesktopFolder(), sHome + "/Schreibtisch");

    CShellLinkFile link;
    CShellLinkInfo info = Record();
    link.Create(info);
    // Only home and cfg exist, so the saves make the Schreibtisch and applications folders
    // themselves and name the file after the description plus .desktop.
    ASSERT_TRUE(link.SaveOnDesktop());
    ASSERT_TRUE(link.SaveInCommonPrograms());
    CShellLinkFile back;
    ASSERT_TRUE(back.Load(sHome + "/Schreibtisch/Card room.desktop"));
    ASSERT_TRUE(back.Load(sHome + "/.local/share/applications/Card room.desktop"));

    FileReports reports;
    // The description becomes the file name, so both saves refuse a separator of either kind, a
    // parent step, an empty name and an absolute path.
    for (const char* pcBad : {"../evil", "a/b", "a\\b", "", "..", "/abs"})
    {
        SCOPED_TRACE(pcBad);
        link.m_strDescription = pcBad;
        EXPECT_FALSE(link.SaveOnDesktop());
        EXPECT_FALSE(link.SaveInCommonPrograms());
    }
    // Six names, two saves each: each refusal writes exactly one report.
    EXPECT_EQ(reports.All().size(), 12u);

    CShellLinkFile fresh; // never initialised
    fresh.m_strDescription = "x";
    // A link that Create never filled is refused, even with a valid name.
    EXPECT_FALSE(fresh.SaveOnDesktop());
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", sOldHome.c_str(), 1);
}

TEST(PatcherShellLinkExec, DamagedEntriesAreRefused)
{
    std::string sTarget = "kept", sArguments = "kept";
    // An empty or blank line, an unclosed quote and a lone percent sign at the end are all
    // refused.
    for (const char* pcExec : {"", "   ", "\"unclosed", "run %"})
    {
        SCOPED_TRACE(pcExec);
        EXPECT_FALSE(CShellLinkFile::ParseExec(pcExec, sTarget, sArguments));
    }
    // The first word is the target; the field code %u becomes an empty quoted argument, %% one
    // percent sign, and the quoted backslash pair a single backslash.
    ASSERT_TRUE(CShellLinkFile::ParseExec("run %u --x=%% \"a\\\\b\"", sTarget, sArguments));
    EXPECT_EQ(sTarget, "run");
    EXPECT_EQ(sArguments, "\"\" --x=% a\\b");
}
