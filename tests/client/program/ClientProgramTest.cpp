// client.exe as a process in sample installs (the sample table set and the
// lobby folder's settings, under a scratch folder): a run until its standard
// input ends, its help, the hand-over to a recording launcher (and what it
// tells the terminal), the failures that end it with -1, and one client per
// user (a second one says why and fails).
#include "platform/Process.h"
#include "testkit/ChildProcess.h"
#include "testkit/IpcNamespace.h"
#include "testkit/ScratchTest.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A client started with a pipe on its standard input.
struct Client
{
    plat::ProcessId pid = 0;
    int iInput = -1;

    // Still running after the given time.
    bool RunsFor(int iMs)
    {
        const auto kEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(iMs);
        while (std::chrono::steady_clock::now() < kEnd)
        {
            if (plat::WaitProcess(pid, false, &iExit))
            {
                pid = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // The exit code (255 for -1); the process is killed after 60 s.
    int Finish()
    {
        if (iInput >= 0)
        {
            ::close(iInput);
            iInput = -1;
        }
        if (pid && RunsFor(60000))
            return Kill();
        return iExit;
    }
    int Kill()
    {
        if (pid <= 0)
            return -1000;
        ::kill(pid_t(pid), SIGKILL);
        plat::WaitProcess(pid, true, &iExit);
        pid = 0;
        return -1000;
    }
    ~Client()
    {
        if (iInput >= 0)
            ::close(iInput);
        if (pid)
            Kill();
    }
    int iExit = -1;
};

class ClientProgram : public ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        // The program runs headless, and silent.
        if (const char* pc = std::getenv("DISPLAY"))
            m_sDisplay = pc;
        ::unsetenv("DISPLAY");
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        m_pSpace.reset(new dvtest::ScopedIpcNamespace());
        MakeInstall("inst", true);
    }
    void TearDown() override
    {
        m_pSpace.reset();
        if (!m_sDisplay.empty())
            ::setenv("DISPLAY", m_sDisplay.c_str(), 1);
        ScratchTest::TearDown();
    }

    // The sample lobby folder and, when asked, the sample table set.
    void MakeInstall(const std::string& sName, bool bTables)
    {
        const fs::path kRoot = P(sName);
        fs::create_directories(kRoot);
        fs::copy(DV_SOURCE_DIR "/data/lobby", kRoot / "lobby", fs::copy_options::recursive);
        fs::copy(DV_SOURCE_DIR "/data/config", kRoot / "config", fs::copy_options::recursive);
        if (bTables)
            fs::copy(DV_SOURCE_DIR "/data/table", kRoot / "table", fs::copy_options::recursive);
        // The launcher records how it was started.
        const std::string sLauncher = (kRoot / "Launcher.exe").string();
        Put(sLauncher, "#!/bin/sh\necho \"$# [$*] $(pwd)\" >> launcher.rec\n");
        ::chmod(sLauncher.c_str(), 0755);
    }
    // Lines the settings script runs after the sample's.
    void AddSettings(const std::string& sName, const std::string& sLines)
    {
        std::ofstream(P(sName + "/lobby/globals.es"), std::ios::app) << "\n" << sLines << "\n";
    }
    // With an error file, the client's standard error goes there.
    void Start(Client& rClient, const std::string& sInstall, const std::vector<std::string>& vecArgs,
               const std::string& sErrFile = std::string())
    {
        plat::ProcessPipes kPipes;
        kPipes.bInput = true;
        std::vector<std::string> vecShell = {"-c", "exec \"$0\" \"$@\" 2>'" + sErrFile + "'", DV_CLIENT_PATH};
        vecShell.insert(vecShell.end(), vecArgs.begin(), vecArgs.end());
        rClient.pid =
            sErrFile.empty()
                ? plat::StartProcess(DV_CLIENT_PATH, vecArgs, P(sInstall + "/lobby").c_str(), kPipes)
                : plat::StartProcess("/bin/sh", vecShell, P(sInstall + "/lobby").c_str(), kPipes);
        ASSERT_NE(0, rClient.pid);
        rClient.iInput = kPipes.iInput;
    }
    // The lobby's log files' text.
    std::string LogText(const std::string& sInstall)
    {
        std::string sAll;
        const fs::path kLog = P(sInstall + "/lobby/log");
        if (!fs::exists(kLog))
            return sAll;
        for (const auto& kEntry : fs::directory_iterator(kLog))
            sAll += Get(kEntry.path().string());
        return sAll;
    }
    std::string LauncherRecord(const std::string& sInstall)
    {
        const std::string sPath = P(sInstall + "/launcher.rec");
        for (int i = 0; i < 250 && !Exists(sPath); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Exists(sPath) ? Get(sPath) : std::string();
    }

    std::string m_sDisplay;
    std::unique_ptr<dvtest::ScopedIpcNamespace> m_pSpace;
};

TEST_F(ClientProgram, RunsHeadlessUntilItsInputEnds)
{
    Client kClient;
    Start(kClient, "inst", {"zr/game"});
    EXPECT_TRUE(kClient.RunsFor(1500));
    EXPECT_EQ(0, kClient.Finish());
    // Folders from the settings: the log in "log/", the configuration in "config/".
    const std::string sLog = LogText("inst");
    EXPECT_NE(std::string::npos, sLog.find("Initialize done...")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("config/client")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("standard input ended: close requested.")) << sLog;
    // The login stage runs its script and shows its panel; no login starts without input.
    EXPECT_NE(std::string::npos, sLog.find("login panel: two lines of input")) << sLog;
    EXPECT_EQ(std::string::npos, sLog.find("Stage code 1 has no stage")) << sLog;
    EXPECT_FALSE(Exists(P("inst/launcher.rec")));
}

TEST_F(ClientProgram, WithoutTheTableSetInitializeFails)
{
    MakeInstall("bare", false);
    Client kClient;
    // Its standard error kept in a file: a shown report is written there
    // without a desktop.
    plat::ProcessPipes kPipes;
    kPipes.bInput = true;
    kClient.pid = plat::StartProcess("/bin/sh", {"-c", "exec \"$0\" zr/game 2>stderr.txt", DV_CLIENT_PATH},
                                     P("bare/lobby").c_str(), kPipes);
    ASSERT_NE(0, kClient.pid);
    kClient.iInput = kPipes.iInput;
    EXPECT_EQ(255, kClient.Finish());
    const std::string sLog = LogText("bare");
    EXPECT_NE(std::string::npos, sLog.find("[GameApp]")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("Initialize FAIL...")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("Load world table error!")) << sLog;
    // Shown, not only logged.
    const std::string sShown = Get(P("bare/lobby/stderr.txt"));
    EXPECT_NE(std::string::npos, sShown.find("[GameApp]: Initialize FAIL...")) << sShown;
}

TEST_F(ClientProgram, OtherCommandLinesHandOverToTheLauncher)
{
    const std::vector<std::vector<std::string>> kLines = {{}, {"zr/game "}, {"ZR/GAME"}, {"zr/game", "x"}};
    int i = 0;
    for (const std::vector<std::string>& vecArgs : kLines)
    {
        const std::string sName = "hand" + std::to_string(i++);
        MakeInstall(sName, true);
        Client kClient;
        Start(kClient, sName, vecArgs);
        EXPECT_EQ(0, kClient.Finish()) << sName;
        // Once, without arguments, in the install folder.
        EXPECT_EQ("0 [] " + fs::canonical(P(sName)).string() + "\n", LauncherRecord(sName)) << sName;
        EXPECT_FALSE(fs::exists(P(sName + "/lobby/log"))) << sName;
    }
}

// Help is asked for: the usage on standard output, and nothing started
// even though the sample forces updates.
TEST_F(ClientProgram, HelpPrintsTheUsageAndStartsNoUpdate)
{
    for (const char* pcHelp : {"--help", "-h"})
    {
        SCOPED_TRACE(pcHelp);
        dvtest::ChildProcess kClient;
        ASSERT_TRUE(kClient.Start(DV_CLIENT_PATH, {pcHelp}, P("inst/lobby").c_str()));
        EXPECT_EQ(0, kClient.Finish(60000));
        const std::string sOut = kClient.Output();
        EXPECT_EQ(0u, sOut.rfind("usage: client.exe zr/game", 0)) << sOut;
        EXPECT_NE(std::string::npos, sOut.find("../Launcher.exe")) << sOut;
        EXPECT_NE(std::string::npos, sOut.find("../log/launcher_output.log")) << sOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(Exists(P("inst/launcher.rec")));
    EXPECT_FALSE(fs::exists(P("inst/lobby/log")));
}

// The hand-over says on standard error what happens. Started from a terminal,
// the launcher's output (and the patcher's after it) goes to a file of the
// install's log folder, not into the terminal after the client has ended;
// through a pipe, as the chain starts programs, it stays on the pipe.
TEST_F(ClientProgram, TheHandOverSaysWhatHappensAndWhereTheOutputGoes)
{
    const std::string sLauncher = P("inst/Launcher.exe");
    Put(sLauncher, "#!/bin/sh\necho launcher speaking\necho \"$# [$*] $(pwd)\" >> launcher.rec\n");
    ::chmod(sLauncher.c_str(), 0755);
    const std::string sTold = "starting ../Launcher.exe to bring the install up to date";

    // A terminal: script(1) gives the client one. Its shell waits for the
    // launcher, as a user's shell outlives the client.
    dvtest::ChildProcess kTerminal;
    const std::string sCommand = std::string("'") + DV_CLIENT_PATH +
                                 "' update; rc=$?; for i in $(seq 250); do [ -e ../launcher.rec ] && break; "
                                 "sleep 0.02; done; exit $rc";
    ASSERT_TRUE(kTerminal.Start("script", {"-qec", sCommand, "/dev/null"}, P("inst/lobby").c_str()));
    EXPECT_EQ(0, kTerminal.Finish(60000));
    EXPECT_NE("", LauncherRecord("inst"));
    const std::string sLog = P("inst/log/launcher_output.log");
    for (int i = 0; i < 250 && (!Exists(sLog) || Get(sLog).find("launcher speaking") == std::string::npos);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string sOnTerminal = kTerminal.Output();
    EXPECT_NE(std::string::npos, sOnTerminal.find(sTold)) << sOnTerminal;
    EXPECT_NE(std::string::npos, sOnTerminal.find("../log/launcher_output.log")) << sOnTerminal;
    EXPECT_EQ(std::string::npos, sOnTerminal.find("launcher speaking")) << sOnTerminal;
    EXPECT_NE(std::string::npos, Get(sLog).find("launcher speaking")) << Get(sLog);

    // A pipe: the message on standard error, the launcher's output on the pipe.
    MakeInstall("piped", true);
    Put(P("piped/Launcher.exe"), Get(sLauncher));
    dvtest::ChildProcess kPiped;
    ASSERT_TRUE(kPiped.Start("/bin/sh", {"-c", "exec \"$0\" update 2>stderr.txt", DV_CLIENT_PATH},
                             P("piped/lobby").c_str()));
    EXPECT_EQ(0, kPiped.Finish(60000));
    EXPECT_NE("", LauncherRecord("piped"));
    EXPECT_NE(std::string::npos, Get(P("piped/lobby/stderr.txt")).find(sTold));
    EXPECT_FALSE(fs::exists(P("piped/log")));
}

TEST_F(ClientProgram, ALauncherThatCannotStartEndsWithMinusOne)
{
    ::unlink(P("inst/Launcher.exe").c_str());
    Client kClient;
    Start(kClient, "inst", {});
    EXPECT_EQ(255, kClient.Finish());
}

TEST_F(ClientProgram, WithoutForcedUpdatesAnyCommandLineRuns)
{
    AddSettings("inst", "option.forceupdate = false");
    Client kClient;
    Start(kClient, "inst", {"whatever", "else"});
    EXPECT_TRUE(kClient.RunsFor(1500));
    EXPECT_EQ(0, kClient.Finish());
    EXPECT_FALSE(Exists(P("inst/launcher.rec")));
}

TEST_F(ClientProgram, AMissingMainConfigurationEndsWithMinusOne)
{
    ::unlink(P("inst/lobby/config/client.cfg").c_str());
    Client kClient;
    Start(kClient, "inst", {"zr/game"});
    EXPECT_EQ(255, kClient.Finish());
}

// The second client ends at once and says why: on standard error (its log
// is no place a person looks) and in its status.
TEST_F(ClientProgram, ASecondClientEndsAtOnceWhenSingleAndSaysWhy)
{
    Client kFirst;
    Start(kFirst, "inst", {"zr/game"});
    ASSERT_TRUE(kFirst.RunsFor(1500));
    Client kSecond;
    Start(kSecond, "inst", {"zr/game"}, P("second.err"));
    // It ends by itself, its input still open.
    EXPECT_FALSE(kSecond.RunsFor(30000));
    EXPECT_EQ(255, kSecond.iExit);
    const std::string sErr = Exists(P("second.err")) ? Get(P("second.err")) : std::string();
    EXPECT_NE(std::string::npos, sErr.find("client.exe: another client is running (it holds ")) << sErr;
    EXPECT_NE(std::string::npos, sErr.find("): this one ends (option.single = false allows more)\n")) << sErr;
    EXPECT_TRUE(kFirst.RunsFor(200));
    EXPECT_EQ(0, kFirst.Finish());
}

TEST_F(ClientProgram, WithoutSingleBothRun)
{
    AddSettings("inst", "option.single = false");
    Client kFirst;
    Start(kFirst, "inst", {"zr/game"});
    ASSERT_TRUE(kFirst.RunsFor(1500));
    Client kSecond;
    Start(kSecond, "inst", {"zr/game"});
    EXPECT_TRUE(kSecond.RunsFor(1500));
    EXPECT_EQ(0, kSecond.Finish());
    EXPECT_EQ(0, kFirst.Finish());
}
} // namespace
