// The bootstrap launcher in a scratch folder, with a recording program shipped
// as "Repair.exe": what it passes to the patcher it starts, the refresh of
// "Updater.bin" (absent, running, impossible to delete), the box of a copy
// that failed or cannot start (logged in the terminal's character set after
// the reason, on the desktop only with a display and the setting, and a failed
// status), and its help.
#include "bootstrap/BootstrapLauncher.h"

#include "Utility/TUtConfig.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/KeyFile.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/TerminalText.h"

#include "testkit/ChildProcess.h"
#include "testkit/FakeWindowSystem.h"
#include "testkit/FileTestDir.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Writes its arguments, one a line, to args.txt (whole or not at all).
const char* const kRecorder =
    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.tmp && mv args.tmp args.txt\n";

std::vector<std::string> s_boxes;

void RecordBox(const char* pcTitle, const char* pcText)
{
    s_boxes.push_back(std::string(pcTitle) + "|" + pcText);
}

class LauncherTest : public FileTestDir
{
protected:
    void SetUp() override
    {
        FileTestDir::SetUp();
        m_sOld = plat::CurrentDirectory();
        ASSERT_EQ(plat::ChangeDirectory(m_sDir.c_str()), 0);
        Put(P("Repair.exe"), kRecorder);
        ASSERT_EQ(::chmod(P("Repair.exe").c_str(), 0755), 0);
        s_boxes.clear();
        m_pfnOldBox = plat::SetMessageBoxHook(&RecordBox);
        m_pOldClock = plat::SetClockSource(&m_clock);
        // The key of the enciphered configuration.
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    }
    void TearDown() override
    {
        plat::SetInstallFolder(".");
        plat::SetClockSource(m_pOldClock);
        plat::SetMessageBoxHook(m_pfnOldBox);
        plat::ClearFsFailures();
        if (m_busy)
        {
            ::kill(pid_t(m_busy), SIGKILL);
            plat::WaitProcess(m_busy, true, nullptr);
        }
        plat::ChangeDirectory(m_sOld.c_str());
        FileTestDir::TearDown();
    }
    // Runs the launcher with these arguments after the program path; what the
    // started patcher received (its own name left out).
    std::vector<std::string> Launch(std::vector<const char*> args, LauncherOutcome& outcome)
    {
        args.insert(args.begin(), "Launcher.exe");
        std::remove(P("args.txt").c_str());
        const int iStatus = RunBootstrapLauncher(int(args.size()), args.data(), &outcome);
        EXPECT_EQ(iStatus, outcome.bHelp || outcome.bStarted ? 0 : outcome.bCopied ? 2 : 1);
        if (!outcome.bStarted)
            return {};
        int iCode = -1;
        EXPECT_TRUE(plat::WaitProcess(outcome.pid, true, &iCode));
        EXPECT_EQ(iCode, 0);
        std::vector<std::string> lines;
        const std::string s = Get(P("args.txt"));
        for (size_t i = 0, j; (j = s.find('\n', i)) != std::string::npos; i = j + 1)
            lines.push_back(s.substr(i, j - i));
        return lines;
    }
    // A real program running from "Updater.bin" (a copy of sleep, waiting).
    void StartBusyPatcher()
    {
        ASSERT_EQ(plat::CopyFile("/bin/sleep", P("Updater.bin").c_str()), 0);
        ASSERT_EQ(::chmod(P("Updater.bin").c_str(), 0755), 0);
        m_busy = plat::StartProcess(P("Updater.bin"), {"600"}, m_sDir.c_str());
        ASSERT_NE(m_busy, 0);
        // Running once /proc shows the image (no fixed wait).
        const std::string sExe = "/proc/" + std::to_string(m_busy) + "/exe";
        char ac[4096] = {};
        for (int i = 0;
             i < 5000 &&
             std::string(ac, size_t(std::max<ssize_t>(0, ::readlink(sExe.c_str(), ac, sizeof ac - 1))))
                     .find("Updater.bin") == std::string::npos;
             ++i)
            ::poll(nullptr, 0, 1);
    }

    // config/Updater.bcc from plain text, enciphered as the build makes it;
    // null removes it.
    void WriteConfig(const char* pcText)
    {
        std::remove(P("config/Updater.bcc").c_str());
        if (!pcText)
            return;
        MkDir(P("config"));
        TUtConfiguration config(false);
        ASSERT_TRUE(config.ParseText(pcText));
        ASSERT_TRUE(config.SaveAs(P("config/Updater.bcc").c_str(), TUtConfiguration::KIND_CRYPT));
    }

    plat::ManualClock m_clock;
    plat::IClockSource* m_pOldClock = nullptr;
    plat::MessageBoxHook m_pfnOldBox = nullptr;
    plat::ProcessId m_busy = 0;
    std::string m_sOld;
};

TEST_F(LauncherTest, ArgumentsReachThePatcherAsTheTableSays)
{
    struct Case
    {
        std::vector<const char*> args;
        std::vector<std::string> received;
    };
    const Case cases[] = {
        {{}, {"zr/game", "-id", "1000"}},
        {{"-P", "text"}, {"zr/game", "-id", "1000"}},
        {{"-Id", "1234"}, {"zr/game", "-id", "1234"}},
        {{"-IDX", "5", "-I", "6"}, {"zr/game", "-id", "1000"}},
        {{"-id", "1", "-ID", "2"}, {"zr/game", "-id", "2"}},
        {{"-id", "7", "-p"}, {"zr/game", "-id", "7"}},
        {{"-p", "one", "-p", "two"}, {"zr/game", "-id", "1000", "two"}},
        // The text is joined into the command line and split again there.
        {{"-p", "zr/game -id 1000 -P \"a b\"", "-id", "1001"},
         {"zr/game", "-id", "1001", "zr/game", "-id", "1000", "-P", "a b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : std::string(c.args[0]) + " ...");
        LauncherOutcome outcome;
        EXPECT_EQ(Launch(c.args, outcome), c.received);
        EXPECT_TRUE(outcome.bCopied);
        EXPECT_EQ(outcome.args.size(), c.received.size() > 3 ? 5u : 4u);
        EXPECT_EQ(Get(P("Updater.bin")), kRecorder);
    }
    // Neither a missing "Updater.bin" (the first case) nor one that deletes waited.
    EXPECT_TRUE(m_clock.Sleeps().empty());
    EXPECT_TRUE(s_boxes.empty());
}

TEST_F(LauncherTest, ALongTextIsKeptWhole)
{
    const std::string sText(1000, 'x');
    LauncherOutcome outcome;
    EXPECT_EQ(Launch({"-p", sText.c_str()}, outcome),
              (std::vector<std::string>{"zr/game", "-id", "1000", sText}));
}

TEST_F(LauncherTest, AFailedCopyShowsTheBoxAndStartsNothing)
{
    std::remove(P("Repair.exe").c_str());
    LauncherOutcome outcome;
    EXPECT_TRUE(Launch({"-id", "1001"}, outcome).empty());
    EXPECT_FALSE(outcome.bCopied);
    EXPECT_FALSE(outcome.bStarted);
    EXPECT_TRUE(outcome.args.empty());
    EXPECT_FALSE(Exists(P("Updater.bin")));
    EXPECT_EQ(s_boxes, std::vector<std::string>{"引导程序无法启动|请您从新启动计算机再进行游戏。"});
}

// A "Repair.exe" that copies but is no program: the start fails, and the
// reason and the box say so before the status does.
TEST_F(LauncherTest, ACopyThatCannotStartShowsTheReasonAndTheBox)
{
    struct Case
    {
        const char* pcContent;
        mode_t mode;
        const char* pcReason;
    };
    const Case cases[] = {
        {"a text, no program\n", 0644, "Permission denied"},
        {"a text, no program\n", 0755, "Exec format error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcReason);
        Put(P("Repair.exe"), c.pcContent);
        ASSERT_EQ(::chmod(P("Repair.exe").c_str(), c.mode), 0);
        s_boxes.clear();
        LauncherOutcome outcome;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Launch({"-id", "1001"}, outcome).empty());
        const std::string sLog = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(outcome.bCopied);
        EXPECT_FALSE(outcome.bStarted);
        EXPECT_EQ(outcome.pid, 0);
        EXPECT_EQ(Get(P("Updater.bin")), c.pcContent);
        EXPECT_EQ(s_boxes, std::vector<std::string>{"引导程序无法启动|请您从新启动计算机再进行游戏。"});
        EXPECT_NE(sLog.find(std::string("Launcher: Unable to start Updater.bin (copied from Repair.exe): ") +
                            c.pcReason + "\n"),
                  std::string::npos)
            << sLog;
    }
}

// The desktop a seam opens: whether it is still open when the box shows.
bool s_bDesktopOpen = false;
std::vector<bool> s_openAtBox;

void RecordDesktopBox(const char* pcTitle, const char* pcText)
{
    s_openAtBox.push_back(s_bDesktopOpen);
    RecordBox(pcTitle, pcText);
}

class OpenedDesktop : public FakeWindowSystem
{
public:
    OpenedDesktop() { s_bDesktopOpen = true; }
    ~OpenedDesktop() override { s_bDesktopOpen = false; }
};

TEST_F(LauncherTest, TheFailureBoxReachesTheDesktopOnlyWithADisplayAndTheSetting)
{
    const std::string sLine = plat::TerminalText("引导程序无法启动: 请您从新启动计算机再进行游戏。\n");
    const std::string sBox = "引导程序无法启动|请您从新启动计算机再进行游戏。";
    struct Case
    {
        const char* pcConfig; // null: no configuration file
        bool bDisplay;
        bool bAsked;   // the display is opened
        bool bDesktop; // the box is the desktop's
    };
    const Case cases[] = {
        {nullptr, false, false, false},
        {nullptr, true, false, false},
        {"Other = 1;", true, false, false},
        {"MessageBoxes = 0;", false, false, false},
        {"MessageBoxes = 0;", true, false, false},
        {"MessageBoxes = 1;", false, true, false},
        {"MessageBoxes = 1;", true, true, true},
        {"MessageBoxes = -2;", true, true, true},
        // No whole number: the patcher's default, off.
        {"MessageBoxes = yes;", true, false, false},
        {"MessageBoxes = 1x;", true, false, false},
    };
    std::remove(P("Repair.exe").c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pcConfig ? c.pcConfig : "(no file)") + (c.bDisplay ? " display" : ""));
        WriteConfig(c.pcConfig);
        s_boxes.clear();
        s_openAtBox.clear();
        // The headless default, until the desktop's hooks are installed.
        plat::SetMessageBoxHook(nullptr);
        int iOpens = 0;
        std::vector<bool> installs;
        LauncherEnvironment env;
        env.fnOpenWindowSystem = [&](std::string* psError)
        {
            ++iOpens;
            if (c.bDisplay)
                return std::unique_ptr<plat::WindowSystem>(new OpenedDesktop());
            *psError = "no X server";
            return std::unique_ptr<plat::WindowSystem>();
        };
        env.fnInstallDesktopHooks = [&](bool bBoxes)
        {
            installs.push_back(bBoxes);
            plat::SetMessageBoxHook(&RecordDesktopBox);
        };
        const char* const argv[] = {"Launcher.exe"};
        LauncherOutcome outcome;
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunBootstrapLauncher(1, argv, &outcome, env), 1);
        const std::string sLog = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(outcome.bStarted);
        EXPECT_EQ(outcome.bDesktopBox, c.bDesktop);
        EXPECT_EQ(iOpens, c.bAsked ? 1 : 0);
        EXPECT_EQ(installs, c.bDesktop ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(s_boxes, c.bDesktop ? std::vector<std::string>{sBox} : std::vector<std::string>{});
        EXPECT_EQ(s_openAtBox, c.bDesktop ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_FALSE(s_bDesktopOpen) << "the desktop is closed again";
        // Logged once in every case, the desktop's box as well.
        const size_t nAt = sLog.find(sLine);
        EXPECT_NE(nAt, std::string::npos) << sLog;
        EXPECT_EQ(sLog.find(sLine, nAt + 1), std::string::npos) << sLog;
        EXPECT_EQ(sLog.find("no display (no X server)") != std::string::npos, c.bAsked && !c.bDisplay)
            << sLog;
    }
}

TEST_F(LauncherTest, ARunningPatcherIsReplacedAtOnce)
{
    StartBusyPatcher();
    LauncherOutcome outcome;
    EXPECT_EQ(Launch({}, outcome), (std::vector<std::string>{"zr/game", "-id", "1000"}));
    EXPECT_EQ(Get(P("Updater.bin")), kRecorder);
    EXPECT_FALSE(Exists(P("Updater.bin_ren")));
    EXPECT_TRUE(m_clock.Sleeps().empty());
}

TEST_F(LauncherTest, APatcherThatWillNotGoIsTriedElevenTimesThenMovedAside)
{
    StartBusyPatcher();
    const std::string sOld = Get(P("Updater.bin"));
    plat::InjectFsFailure(plat::FsOp::Remove, EBUSY, -1, "Updater.bin");
    LauncherOutcome outcome;
    EXPECT_EQ(Launch({}, outcome), (std::vector<std::string>{"zr/game", "-id", "1000"}));
    EXPECT_EQ(m_clock.Sleeps(), std::vector<uint32_t>(10, 1000));
    // The copy met the running program (busy text file) and moved it aside.
    EXPECT_EQ(Get(P("Updater.bin")), kRecorder);
    EXPECT_EQ(Get(P("Updater.bin_ren")), sOld);
    EXPECT_TRUE(s_boxes.empty());
}

// The program itself: exit status 0, the patcher started in its folder.
TEST_F(LauncherTest, TheProgramExitsZeroAndStartsThePatcher)
{
    int iCode = -1;
    const plat::ProcessId pid = plat::StartProcess(DV_LAUNCHER_PATH, {"-p", "x y"}, m_sDir.c_str());
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(plat::WaitProcess(pid, true, &iCode));
    EXPECT_EQ(iCode, 0);
    for (int i = 0; i < 5000 && !Exists(P("args.txt")); ++i)
        ::poll(nullptr, 0, 1);
    EXPECT_EQ(Get(P("args.txt")), "zr/game\n-id\n1000\nx\ny\n");
}

// Help asked for: the usage, and nothing removed, copied or started. Only the
// exact words as arguments of their own ask for it.
TEST_F(LauncherTest, HelpPrintsTheUsageAndTouchesNothing)
{
    struct Case
    {
        std::vector<const char*> args;
        bool bHelp;
        std::vector<std::string> received; // by the patcher, without help
    };
    const Case cases[] = {
        {{"--help"}, true, {}},
        {{"-h"}, true, {}},
        {{"-id", "1001", "-p", "t", "--help"}, true, {}},
        {{"x", "-h", "y"}, true, {}},
        // Values of the options are passed on, not read as a request.
        {{"-p", "--help"}, false, {"zr/game", "-id", "1000", "--help"}},
        {{"-ID", "-h"}, false, {"zr/game", "-id", "-h"}},
        // Anything else stays ignored.
        {{"--HELP", "-H", "-help", "--help=1", "help"}, false, {"zr/game", "-id", "1000"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.args[0]) + " ... " + c.args.back());
        Put(P("Updater.bin"), "the old patcher");
        LauncherOutcome outcome;
        testing::internal::CaptureStdout();
        const std::vector<std::string> received = Launch(c.args, outcome);
        const std::string sOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ(outcome.bHelp, c.bHelp);
        EXPECT_EQ(received, c.received);
        if (c.bHelp)
        {
            EXPECT_EQ(sOut, kLauncherUsage);
            EXPECT_FALSE(outcome.bCopied);
            EXPECT_FALSE(outcome.bStarted);
            EXPECT_EQ(Get(P("Updater.bin")), "the old patcher");
            EXPECT_FALSE(Exists(P("args.txt")));
        }
        else
        {
            EXPECT_EQ(sOut.find("usage:"), std::string::npos) << sOut;
            EXPECT_EQ(Get(P("Updater.bin")), kRecorder);
        }
    }
    EXPECT_TRUE(s_boxes.empty());
}

// The program in a folder, started as from a terminal of the locale: its
// standard output and error apart, and its status. Its error goes through
// the file named, outside the folder.
struct ProgramRun
{
    int iStatus = -1;
    std::string sOut;
    std::string sErr;
};
ProgramRun RunLauncherProgram(const std::string& sFolder, const char* pcLocale, std::vector<std::string> args,
                              const std::string& sErrFile)
{
    args.insert(args.begin(),
                {"-c", std::string("exec env LC_ALL=") + pcLocale + " \"$0\" \"$@\" 2>" + sErrFile,
                 DV_LAUNCHER_PATH});
    dvtest::ChildProcess launcher;
    ProgramRun run;
    if (!launcher.Start("/bin/sh", args, sFolder.c_str()))
        return run;
    run.iStatus = launcher.Finish(60000);
    run.sOut = launcher.Output();
    std::ifstream kErr(sErrFile, std::ios::binary);
    run.sErr.assign(std::istreambuf_iterator<char>(kErr), std::istreambuf_iterator<char>());
    return run;
}

TEST_F(LauncherTest, TheProgramAsksForHelpInAnEmptyFolder)
{
    MkDir(P("empty"));
    for (const char* pcHelp : {"--help", "-h"})
    {
        SCOPED_TRACE(pcHelp);
        const ProgramRun run = RunLauncherProgram(P("empty"), "C.UTF-8", {pcHelp}, P("stderr.txt"));
        EXPECT_EQ(run.iStatus, 0);
        EXPECT_EQ(run.sOut, kLauncherUsage);
        EXPECT_EQ(run.sErr, "");
        EXPECT_TRUE(std::filesystem::is_empty(P("empty")));
    }
}

// Without "Repair.exe" nothing can start: the status says so, the reason and
// the box's line go to standard error alone, and read on a UTF-8 terminal and
// on the plain C locale's (UTF-8 too).
TEST_F(LauncherTest, TheProgramWithoutRepairFailsAndSaysWhyOnStandardError)
{
    MkDir(P("empty"));
    for (const char* pcLocale : {"C.UTF-8", "C"})
    {
        SCOPED_TRACE(pcLocale);
        const ProgramRun run = RunLauncherProgram(P("empty"), pcLocale, {}, P("stderr.txt"));
        EXPECT_EQ(run.iStatus, 1);
        EXPECT_EQ(run.sOut, "");
        EXPECT_EQ(run.sErr,
                  u8"Launcher: Unable to copy file Repair.exe to Updater.bin: No such file or directory\n"
                  u8"引导程序无法启动: 请您从新启动计算机再进行游戏。\n");
        EXPECT_TRUE(std::filesystem::is_empty(P("empty")));
    }
}

// A "Repair.exe" that is a text without the run bit is copied, and its copy
// cannot start: the status is 2, and standard error says why.
TEST_F(LauncherTest, TheProgramWithARepairThatCannotStartFailsAndSaysWhy)
{
    MkDir(P("install"));
    Put(P("install/Repair.exe"), "not a program\n");
    ASSERT_EQ(::chmod(P("install/Repair.exe").c_str(), 0644), 0);
    const ProgramRun run = RunLauncherProgram(P("install"), "C.UTF-8", {}, P("stderr.txt"));
    EXPECT_EQ(run.iStatus, 2);
    EXPECT_EQ(run.sOut, "");
    EXPECT_EQ(run.sErr,
              u8"Launcher: Unable to start Updater.bin (copied from Repair.exe): Permission denied\n"
              u8"引导程序无法启动: 请您从新启动计算机再进行游戏。\n");
    EXPECT_EQ(Get(P("install/Updater.bin")), "not a program\n");
}
} // namespace
