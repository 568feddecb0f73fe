/*
 * Drives TMnMain through its startup and application lifecycle and checks the results through the
 * reports recorded by MainTestBase. Covered are splitting either command-line form into a program
 * name and a capped argument list, naming the process and network logs, the identity banner,
 * loading the configuration, starting the network and crash reporter, and attaching, running and
 * releasing applications. Most tests construct a TMnMain, set any log or config folder, call Init,
 * and then call Release so the network is shut down and owned applications are deleted. The last
 * two tests launch the demo program as a child process in the scratch folder and read its dated
 * log file.
 */
#include "MainTestSupport.h"

#include "Main/TMnApp.h"
#include "Main/TMnMain.h"
#include "Main/TMnVersion.h"
#include "Network/TNwNetwork.h"
#include "Utility/TUtCrashReport.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include <dirent.h>

namespace
{

TMnVersion ClientVersion()
{
    return TMnVersion(1, 1, 10, 0, "No comment.");
}

class MainTest : public MainTestBase
{
protected:
    // Init over an argument list with the given flags.
    bool InitWith(TMnMain& rMain, const std::vector<std::string>& vecArgs, bool bLog, bool bConfig,
                  bool bBugReport, bool bNetwork)
    {
        // The pointers point into the strings held by vecArgs, so they stay valid only while that
        // vector lives, which covers the Init call below.
        std::vector<const char*> vecArgv;
        for (const std::string& s : vecArgs)
            vecArgv.push_back(s.c_str());
        return rMain.Init(int(vecArgv.size()), vecArgv.data(), bLog, bConfig, bBugReport, bNetwork);
    }
};

} // namespace

// ---- Command line

TEST_F(MainTest, ProgramNameIsArgumentZerosFileNameWithoutFolderOrExtension)
{
    struct Case
    {
        std::vector<std::string> vecArgs;
        const char* pcName;
    } cases[] = {
        {{"/usr/games/client", "zr/game"}, "client"},
        {{"./mndemo"}, "mndemo"},
        {{"client.exe"}, "client"},
        {{"C:\\Game\\Lobby\\client.exe", "-id", "1000"}, "client"},
        {{"../bin/Updater.bin"}, "Updater"},
        {{""}, "Unknown"}, // nothing to take a name from
        {{"/opt/game/"}, "Unknown"},
        {{}, "Unknown"},
    };
    for (const Case& c : cases)
    {
        TMnMain kMain(ClientVersion());
        ASSERT_TRUE(InitWith(kMain, c.vecArgs, false, false, false, false));
        EXPECT_STREQ(kMain.GetProgramName().GetBuffer(), c.pcName) << (c.vecArgs.empty() ? "" : c.vecArgs[0]);
        // The count includes argument zero, so {"client.exe"} counts 1 and the empty list counts
        // 0.
        EXPECT_EQ(kMain.GetArgCount(), int(c.vecArgs.size()));
    }
}

TEST_F(MainTest, TextCommandLinesSplitAtBlanksAndLineEndsOnly)
{
    TMnMain kMain(ClientVersion());
    // Leading and doubled spaces produce no empty arguments, the tab stays inside the first
    // argument, and quotes do not group "a b" into one argument.
    ASSERT_TRUE(kMain.Init(TUtString("  client\tzr/game\r\n-id  5 \"a b\""), false, false, false, false));
    const std::vector<std::string> vecExpected = {"client\tzr/game", "-id", "5", "\"a", "b\""};
    ASSERT_EQ(kMain.GetArgCount(), int(vecExpected.size()));
    for (int i = 0; i < kMain.GetArgCount(); ++i)
        EXPECT_STREQ(kMain.GetArg(i).GetBuffer(), vecExpected[size_t(i)].c_str()) << i;
    // An index past the end or below zero gives the empty string rather than failing.
    EXPECT_STREQ(kMain.GetArg(5).GetBuffer(), "");
    EXPECT_STREQ(kMain.GetArg(-1).GetBuffer(), "");
}

TEST_F(MainTest, OverlongCommandLinesAreCutAndLoggedNotAsserted)
{
    // With 253 leading bytes, a two-byte character would occupy positions 254 and 255 and straddle
    // the 254-character cap.
    const std::string sLead(253, 'a');
    struct Case
    {
        std::string sArg;
        size_t uKept; // characters kept
        bool bNote;
    } cases[] = {
        {std::string(254, 'x'), 254, false},
        {std::string(255, 'x'), 254, true},
        {std::string(5000, 'x'), 254, true},
        {sLead + "\xD6\xD0" + "tail", 253, true}, // a double-byte character is not split
        {std::string(252, 'a') + "\xD6\xD0" + "tail", 254, true},
    };
    for (const Case& c : cases)
    {
        Reports().clear();
        TMnMain kMain(ClientVersion());
        // The trailing "last" checks that cutting one argument neither drops nor shifts the
        // arguments after it.
        ASSERT_TRUE(InitWith(kMain, {"client", c.sArg, "last"}, false, false, false, false));
        ASSERT_EQ(kMain.GetArgCount(), 3);
        EXPECT_EQ(size_t(kMain.GetArg(1).GetLength()), c.uKept) << c.sArg.size();
        EXPECT_EQ(std::string(kMain.GetArg(1).GetBuffer()), c.sArg.substr(0, c.uKept));
        EXPECT_STREQ(kMain.GetArg(2).GetBuffer(), "last");
        const std::vector<ReportLine> vecNotes = ReportsTitled("TMnMain::Init() warning !");
        ASSERT_EQ(vecNotes.size(), c.bNote ? 1u : 0u) << c.sArg.size();
        if (c.bNote)
        {
            EXPECT_EQ(vecNotes[0].iKind, TUT_REPORT_KIND_WARNING);
            // The message gives the argument's index, its original length and the kept length.
            EXPECT_EQ(vecNotes[0].sText, "Argument 1 has " + std::to_string(c.sArg.size()) +
                                             " characters; cut to " + std::to_string(c.uKept) + ".");
        }
    }

    // Too many arguments: the first 128 stay, in either form of the command line.
    std::vector<std::string> vecMany;
    std::string sLine;
    for (int i = 0; i < 200; ++i)
    {
        vecMany.push_back("a" + std::to_string(i));
        // The text form gets a trailing space after every argument, including the last, so it also
        // checks that a trailing blank adds no empty argument.
        sLine += vecMany.back() + " ";
    }
    for (int iForm = 0; iForm < 2; ++iForm)
    {
        Reports().clear();
        TMnMain kMain(ClientVersion());
        ASSERT_TRUE(iForm == 0 ? InitWith(kMain, vecMany, false, false, false, false)
                               : kMain.Init(TUtString(sLine.c_str()), false, false, false, false));
        ASSERT_EQ(kMain.GetArgCount(), 128);
        EXPECT_STREQ(kMain.GetArg(127).GetBuffer(), "a127");
        // 200 minus the 128 kept gives the 72 reported as left out.
        EXPECT_TRUE(Reported("TMnMain::Init() warning !",
                             "The command line has 200 arguments; the 72 after the first 128 are left out."));
    }
}

// ---- Logs

TEST_F(MainTest, LogNamesCarryTheProgramAndTheDate)
{
    struct Case
    {
        int iYear, iMonth, iDay; // calendar year, 1..12, 1..31
        const char* pcFolder;
        const char* pcLog;
        const char* pcNetwork;
    } cases[] = {
        {2009, 1, 5, "log", "log/client010509", "log/tds_client010509"},
        {2014, 3, 3, "log/", "log/client030314", "log/tds_client030314"},
        {1999, 12, 31, "./", "./client123199", "./tds_client123199"},
        {2000, 2, 29, "/var/log/game", "/var/log/game/client022900", "/var/log/game/tds_client022900"},
    };
    for (const Case& c : cases)
    {
        struct tm kDate = {};
        // struct tm counts years from 1900 and months from 0, so the cases' calendar values are
        // converted here.
        kDate.tm_year = c.iYear - 1900;
        kDate.tm_mon = c.iMonth - 1;
        kDate.tm_mday = c.iDay;
        // The name is the folder, a single separator whether or not the folder ends in one, the
        // program name, then month, day and the last two year digits, each as two digits.
        const TUtString sLog = TMnMain::MakeLogName(TUtPath(TUtString(c.pcFolder), false), "client", kDate);
        EXPECT_STREQ(sLog.GetBuffer(), c.pcLog);
        // The network log name keeps the folder and puts a prefix before the file part.
        EXPECT_STREQ(TMnMain::MakeNetworkLogName(sLog).GetBuffer(), c.pcNetwork);
    }
}

TEST_F(MainTest, InitNamesTheProcessAndNetworkLogsAsAsked)
{
    const std::string sLog = P("log/client010509");
    struct Case
    {
        bool bLog, bNetwork;
        std::string sDebug, sNetwork;
    } cases[] = {
        {true, true, sLog, P("log/tds_client010509")},
        {true, false, sLog, "tnw_debug_out"},
        {false, true, "debug_out", "tnw_debug_out"}, // the network log keeps its own name
    };
    for (const Case& c : cases)
    {
        // Init renames these process-wide logs, so both names are reset before each case to make
        // each expectation independent of the previous case.
        debug_out.SetName("debug_out", false, false, true);
        tnw_debug_out.SetName("tnw_debug_out", false, false, true);
        TMnMain kMain(ClientVersion());
        kMain.SetLogPath(TUtString(P("log").c_str()));
        ASSERT_TRUE(InitWith(kMain, {"/usr/games/client"}, c.bLog, false, false, c.bNetwork));
        EXPECT_STREQ(debug_out.GetName().GetBuffer(), c.sDebug.c_str());
        EXPECT_STREQ(tnw_debug_out.GetName().GetBuffer(), c.sNetwork.c_str());
        // Release shuts down anything Init started, so the next case begins with the network
        // stopped.
        kMain.Release();
    }
}

TEST_F(MainTest, TheNamedLogFileStartsWithTheIdentityBanner)
{
    // Reports go to the logs as in a program.
    TUtSetReportHook(m_pfnOldReport);
    debug_out.SetConsoleOutput(false);
    {
        TMnMain kMain(ClientVersion());
        kMain.SetLogPath(TUtString(P("log").c_str()));
        // The 300-character argument triggers the cut warning, whose position relative to the
        // banner is checked below.
        ASSERT_TRUE(InitWith(kMain, {"client", std::string(300, 'x')}, true, false, false, false));
        kMain.Release();
    }
    // Renaming the log away from the dated file comes before reading that file.
    debug_out.SetName(m_sDebugName, false, false, false);
    debug_out.SetConsoleOutput(true);
    // The file name is the dated log name built from the fixture's fixed date, plus ".log".
    const std::string sText = Get(P("log/client010509.log"));
    EXPECT_NE(sText.find("-Program Identity:"), std::string::npos) << sText;
    EXPECT_NE(sText.find("client, ver. 1.1.10.0 "), std::string::npos);
    // The cut argument is logged in the program's own log, before the banner.
    EXPECT_LT(sText.find("Argument 1 has 300 characters; cut to 254."), sText.find("-Program Identity:"));
}

TEST_F(MainTest, IdentityBannerShowsNameVersionBuildAndComment)
{
    TMnMain kMain(TMnVersion(2, 7, 301, 4, "Spring build"));
    ASSERT_TRUE(InitWith(kMain, {"/opt/game/client"}, false, false, false, false));
    const std::vector<ReportLine> vecBanner =
        ReportsTitled("-Program Identity:" + std::string(48, '-') + "\n");
    ASSERT_EQ(vecBanner.size(), 1u);
    EXPECT_EQ(vecBanner[0].iMode, TUT_REPORT_MODE_LOG);
    const std::string& sText = vecBanner[0].sText;
    // The library's build date and time, as the compiler wrote them ("Dec 16
    // 2026, 00:01:02"): not this file's, which a build across midnight dates a
    // day later.
    const std::string sHead = "client, ver. 2.7.301.4 \n Last Build: ";
    ASSERT_EQ(sText.substr(0, sHead.size()), sHead);
    // The 21 characters are "Mmm dd yyyy, hh:mm:ss": 11 for the date, 2 for ", " and 8 for the
    // time. A one-digit day is padded with a space, and the seconds allow values up to 60.
    EXPECT_TRUE(
        std::regex_match(sText.substr(sHead.size(), 21),
                         std::regex("[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}, [0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
        << sText;
    // The banner closes with the comment line and a rule of 66 dashes.
    EXPECT_EQ(sText.substr(sHead.size() + 21), " \n Comment: Spring build\n" + std::string(66, '-') + "\n");
}

// ---- Configuration and network

TEST_F(MainTest, ConfigurationComesFromTheConfigFolderUnderTheProgramName)
{
    ASSERT_TRUE(TUtCreateFile(P("cfg").c_str(), true));
    // The file uses "label = value;" pairs; its name is the program name plus ".cfg" inside the
    // config folder.
    Put(P("cfg/client.cfg"), "ServerAddress = 127.0.0.1; ServerPort = 7000;");
    TMnMain kMain(ClientVersion());
    kMain.SetConfigPath(TUtString(P("cfg").c_str()));
    ASSERT_TRUE(InitWith(kMain, {"/usr/games/client"}, false, true, false, true));

    // The file writes "ServerAddress", so a lowercase lookup succeeds only if labels are matched
    // without regard to case.
    const TUtString* pValue = kMain.GetConfig().GetValue("serveraddress");
    ASSERT_NE(pValue, nullptr) << "labels are compared without regard to case";
    EXPECT_STREQ(pValue->GetBuffer(), "127.0.0.1");
    EXPECT_EQ(kMain.GetConfig().LabelCount(), 2);
    EXPECT_TRUE(TNwNetwork::IsInitialized());

    // Banner, configuration, network: in this order.
    std::vector<std::string> vecOrder;
    for (const ReportLine& r : Reports())
        vecOrder.push_back(r.sTitle.substr(0, 10) + "|" + r.sText);
    const std::vector<std::string> vecExpected = {
        "-Program I|" + Reports()[0].sText,
        "TMnMain:|Config file - " + P("cfg/client") + " loaded.",
        "TMnMain:|Network system initialized.",
    };
    EXPECT_EQ(vecOrder, vecExpected);

    kMain.Release();
    EXPECT_FALSE(TNwNetwork::IsInitialized()) << "Release shuts the network down";
}

TEST_F(MainTest, AMissingConfigurationFailsInitBeforeTheNetworkStarts)
{
    TMnMain kMain(ClientVersion());
    kMain.SetConfigPath(TUtString(P("nowhere").c_str()));
    // Init returns false, the error is reported in show mode under the TDsMain title, and the
    // network is never started.
    EXPECT_FALSE(InitWith(kMain, {"client"}, false, true, false, true));
    const std::vector<ReportLine> vecErrors = ReportsTitled("TDsMain::TDsMain() error !!");
    ASSERT_EQ(vecErrors.size(), 1u);
    EXPECT_EQ(vecErrors[0].iMode, TUT_REPORT_MODE_SHOW);
    EXPECT_EQ(vecErrors[0].sText, "Load config file - " + P("nowhere/client") + " fail !!");
    EXPECT_FALSE(TNwNetwork::IsInitialized());
    EXPECT_FALSE(Reported("TMnMain:", "Network system initialized."));
}

TEST_F(MainTest, WithoutTheConfigFlagNothingIsReadOrLogged)
{
    // A config file is present in the config folder, so only the missing flag explains why nothing
    // is loaded.
    Put(P("client.cfg"), "Key = 1;");
    TMnMain kMain(ClientVersion());
    kMain.SetConfigPath(TUtString(m_sDir.c_str()));
    ASSERT_TRUE(InitWith(kMain, {"client"}, false, false, false, false));
    EXPECT_EQ(kMain.GetConfig().LabelCount(), 0);
    for (const ReportLine& r : Reports())
        EXPECT_EQ(r.sText.find("Config file"), std::string::npos) << r.sText;
    EXPECT_FALSE(TNwNetwork::IsInitialized());
}

TEST_F(MainTest, CrashReporterGetsTheVersionThePrefixAndTheErrorLog)
{
    // The reporter is process-wide: it is installed in a child process.
    const std::string sLog = P("log");
    EXPECT_EXIT(
        {
            TMnMain kMain(ClientVersion());
            kMain.SetLogPath(TUtString(sLog.c_str()));
            std::vector<const char*> vecArgv = {"/usr/games/client"};
            const bool bOk = kMain.Init(1, vecArgv.data(), true, false, true, false);
            std::fprintf(stderr, "ok=%d version=%s prefix=%s log=%s initialized=%d\n", int(bOk),
                         _TUtBugReport::GetVersion(), _TUtBugReport::GetFilePrefix(),
                         _TUtBugReport::GetLogName(),
                         int(Reported("TMnMain:", "BugReport system initialized.")));
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "ok=1 version=1\\.1\\.10\\.0 prefix=" + sLog + "/client log=" + sLog +
            "/client010509Er0 initialized=1");
}

// ---- Application

TEST_F(MainTest, ApplicationIsInitialisedRunAndDeletedInOrder)
{
    AppCalls().clear();
    TMnMain kMain(ClientVersion());
    ASSERT_TRUE(InitWith(kMain, {"client"}, false, false, false, false));
    RecordingApp* pApp = new RecordingApp();
    // Passing true hands ownership to kMain, which is why Release records "deleted" and clears
    // GetApp.
    ASSERT_TRUE(kMain.InitializeApp(pApp, true));
    EXPECT_EQ(pApp->GetMain(), &kMain);
    EXPECT_EQ(kMain.GetApp(), pApp);
    EXPECT_TRUE(kMain.IsAppInitialized());
    // The frame rate reaches Run truncated to an int, and false selects the "general" timer.
    kMain.AppRun(60.0f, false);
    kMain.Release();
    EXPECT_EQ(kMain.GetApp(), nullptr);
    EXPECT_EQ(AppCalls(), (std::vector<std::string>{"Initialize with main", "Run 60 general", "deleted"}));
    EXPECT_TRUE(ReportsTitled("TMnMain::AppRun() error !").empty());
}

TEST_F(MainTest, AFailingApplicationStaysAttachedAndAppRunSaysSoBeforeRunning)
{
    AppCalls().clear();
    TMnMain kMain(ClientVersion());
    // Built with false, so its Initialize fails; the object lives on the stack and is attached
    // without ownership.
    RecordingApp kApp(false);
    EXPECT_FALSE(kMain.InitializeApp(&kApp, false));
    EXPECT_EQ(kMain.GetApp(), &kApp);
    EXPECT_FALSE(kMain.IsAppInitialized());
    const std::vector<ReportLine> vecInit = ReportsTitled("TMnMain::InitializeApp() error !");
    ASSERT_EQ(vecInit.size(), 1u);
    // The reported text names OnParseConfig() even though the failure comes from Initialize
    // returning false.
    EXPECT_EQ(vecInit[0].sText, "OnParseConfig() fail !");
    EXPECT_EQ(vecInit[0].iKind, TUT_REPORT_KIND_ERROR);
    EXPECT_EQ(vecInit[0].iMode, TUT_REPORT_MODE_SHOW);

    Reports().clear();
    // AppRun logs the error and still calls Run, with the fast-timer flag passed through as given.
    kMain.AppRun(30.0f, true);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].sTitle, "TMnMain::AppRun() error !");
    EXPECT_EQ(Reports()[0].sText, "App is not initialized !");
    EXPECT_EQ(AppCalls().back(), "Run 30 fast");

    // Not owned: Release leaves it alone.
    kMain.Release();
    EXPECT_EQ(kMain.GetApp(), &kApp);
    EXPECT_EQ(AppCalls().back(), "Run 30 fast");
}

TEST_F(MainTest, AppRunWithoutAnApplicationIsLoggedAndReturns)
{
    TMnMain kMain(ClientVersion());
    kMain.AppRun(60.0f, false);
    EXPECT_TRUE(Reported("TMnMain::AppRun() error !", "App is not initialized !"));
    // With no application attached, AppRun reports both errors and returns without running
    // anything.
    EXPECT_TRUE(Reported("TMnMain::AppRun() error !", "No application attached !"));
    kMain.Release();
}

TEST_F(MainTest, InitializeAppWithoutApplicationIsAProgrammingError)
{
    TMnMain kMain(ClientVersion());
    // A null application fails an assertion on "pApp" and ends the process, so EXPECT_DEATH is
    // used.
    EXPECT_DEATH(kMain.InitializeApp(nullptr, true), "exp: \"pApp\"");
}

namespace
{
// Quits its loop on the third firing of its own timer.
class QuittingApp : public TMnApp
{
public:
    QuittingApp() { m_iTimer = AddTimer(10.0f, nullptr, 1, true); }
    TUtString GetAppName() override { return TUtString("QuittingApp"); }
    // Timers other than its own go to the base class, so the default behaviour of other timers is
    // left as it is.
    void OnTimer(int iTimerID, int iSteps, float fDt) override
    {
        if (iTimerID != m_iTimer)
        {
            TMnApp::OnTimer(iTimerID, iSteps, fDt);
            return;
        }
        // Quitting sets the flag that AppRun's loop checks, so the loop stops after the third
        // firing.
        if (++m_iFirings == 3)
            SetQuit(true);
    }
    int m_iTimer = -1;
    int m_iFirings = 0;
};
} // namespace

TEST_F(MainTest, AppRunDrivesTheApplicationsLoopUntilItQuits)
{
    TMnMain kMain(ClientVersion());
    QuittingApp* pApp = new QuittingApp();
    ASSERT_TRUE(kMain.InitializeApp(pApp, true));
    // AppRun returns only once the application has quit, so this call ends only after three timer
    // firings.
    kMain.AppRun(60.0f, false);
    EXPECT_EQ(pApp->m_iFirings, 3);
    EXPECT_TRUE(pApp->GetQuit());
    // Three firings a tenth of a second apart, on the hand-driven clock.
    EXPECT_GE(m_kClock.Now(), int64_t(1300000000));
    kMain.Release();
}

TEST_F(MainTest, ChildApplicationsShareTheMainObjectWhileAttached)
{
    TMnMain kMain(ClientVersion());
    RecordingApp kParent;
    // The main object is set on the parent before the child is added, and adding the child copies
    // it across.
    kParent.SetMain(&kMain);
    RecordingApp kChild;
    kParent.AddChildApp(&kChild);
    EXPECT_EQ(kChild.GetMain(), &kMain);
    EXPECT_EQ(kChild.GetParentApp(), &kParent);
    // Removing the child clears both its main object and its parent, so a detached child cannot
    // reach kMain.
    kParent.RemoveChildApp(&kChild);
    EXPECT_EQ(kChild.GetMain(), nullptr);
    EXPECT_EQ(kChild.GetParentApp(), nullptr);
    EXPECT_EQ(kChild.GetConfig().LabelCount(), 0) << "an application's own configuration starts empty";
    EXPECT_TRUE(kChild.GetConfig().IsIgnoreCase());

    // Built with its parent: adopted and linked at once.
    RecordingApp kBorn(true, &kParent);
    EXPECT_EQ(kBorn.GetParentApp(), &kParent);
    EXPECT_EQ(kBorn.GetMain(), &kMain);

    // A null child fails an assertion and ends the process.
    EXPECT_DEATH(kParent.AddChildApp(nullptr), "exp: \"pApp != NULL\"");
}

// ---- The demo program

namespace
{
// The log files the demo wrote (its log name carries today's date).
std::string DemoLog(const std::string& sDir)
{
    std::string sText;
    if (DIR* pDir = ::opendir((sDir + "/log").c_str()))
    {
        while (const dirent* pEntry = ::readdir(pDir))
        {
            const std::string sName = pEntry->d_name;
            // "mndemo" plus six date digits plus ".log" is 16 characters, and the suffix starts at
            // index 12. Files are appended in readdir order, which is unsorted.
            if (sName.rfind("mndemo", 0) == 0 && sName.size() == 16 && sName.substr(12) == ".log")
                sText += MainTestBase::Get(sDir + "/log/" + sName);
        }
        ::closedir(pDir);
    }
    return sText;
}
} // namespace

TEST_F(MainTest, TheDemoProgramRunsItsSystemAndQuitsOnItsTimer)
{
#ifndef DV_MNDEMO_PATH
    GTEST_SKIP() << "the demo program is not part of this build";
#else
    // The demo reads this setting and quits after three ticks, so the process ends without outside
    // help.
    Put(P("mndemo.cfg"), "QuitAfterTicks = 3;");
    // No arguments, with the scratch folder as the working directory, so "./mndemo" resolves to
    // the config written above.
    const plat::ProcessId iPid = plat::StartProcess(DV_MNDEMO_PATH, {}, m_sDir.c_str());
    ASSERT_NE(iPid, 0);
    int iCode = -1;
    ASSERT_TRUE(plat::WaitProcess(iPid, true, &iCode));
    EXPECT_EQ(iCode, 0);

    const std::string sLog = DemoLog(m_sDir);
    const char* apcInOrder[] = {
        "-Program Identity:",
        "mndemo, ver. 1.0.0.0 ",
        "TMnMain: BugReport system initialized.",
        "TMnMain: Config file - ./mndemo loaded.",
        "TMnMain: Network system initialized.",
        " APP: DemoApp",
        "DemoSystem: initialized.",
        "All systems go",
        "DemoApp: Quit after 3 ticks.",
    };
    size_t uAt = 0;
    for (const char* pcLine : apcInOrder)
    {
        // Each search starts where the previous line was found, so the lines must appear in this
        // order.
        const size_t uFound = sLog.find(pcLine, uAt);
        ASSERT_NE(uFound, std::string::npos) << pcLine << "\n" << sLog;
        uAt = uFound;
    }
#endif
}

TEST_F(MainTest, TheDemoProgramEndsWithFailureWithoutItsConfiguration)
{
#ifndef DV_MNDEMO_PATH
    GTEST_SKIP() << "the demo program is not part of this build";
#else
    // No config file is written, so loading "./mndemo" fails; the argument is passed along only as
    // a command-line argument.
    const plat::ProcessId iPid = plat::StartProcess(DV_MNDEMO_PATH, {"zr/game"}, m_sDir.c_str());
    ASSERT_NE(iPid, 0);
    int iCode = -1;
    ASSERT_TRUE(plat::WaitProcess(iPid, true, &iCode));
    // Exit code 1 signals the failed Init, and neither the network nor the application starts
    // after it.
    EXPECT_EQ(iCode, 1);
    const std::string sLog = DemoLog(m_sDir);
    EXPECT_NE(sLog.find("TDsMain::TDsMain() error !! Load config file - ./mndemo fail !!"), std::string::npos)
        << sLog;
    EXPECT_EQ(sLog.find("Network system initialized."), std::string::npos);
    EXPECT_EQ(sLog.find(" APP: DemoApp"), std::string::npos);
#endif
}
