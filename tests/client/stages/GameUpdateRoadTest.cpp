// The game-update manager with the real patcher (Repair.exe) against the local
// update server on 127.0.0.1: the manager starts the patcher in the install
// above the lobby folder, follows its record in the shared block to 100 % and
// enters the room; the game's files are then installed and current.
#include "UpdateTestSupport.h"

#include "stages/CtUpdateManager.h"
#include "base/Settings.h"
#include "platform/KeyFile.h"
#include "platform/Process.h"
#include "testkit/IpcNamespace.h"
#include "testkit/ScratchTest.h"
#include "testkit/WorkingFolder.h"

#include "Utility/TUtConfig.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A program the build did not make fails the test that runs it.
#ifndef DV_PATCHER_PATH
#define DV_PATCHER_PATH ""
#endif
#ifndef DV_UPDATESERVER_PATH
#define DV_UPDATESERVER_PATH ""
#endif
#ifndef DV_MAKERELEASE_PATH
#define DV_MAKERELEASE_PATH ""
#endif

namespace
{
using ClientTest::RecordingOwner;
using ClientTest::Row;

bool IsRunnable(const char* pcPath)
{
    return pcPath[0] != 0 && ::access(pcPath, X_OK) == 0;
}

// The exit code of a program run to its end, or -2 when it had to be killed
// after the limit.
int RunToEnd(const std::string& sProgram, const std::vector<std::string>& vecArgs, const char* pcFolder,
             int iSeconds)
{
    const plat::ProcessId pid = plat::StartProcess(sProgram, vecArgs, pcFolder);
    if (!pid)
        return -3;
    int iCode = -1;
    for (int i = 0; i < iSeconds * 100; ++i)
    {
        if (plat::WaitProcess(pid, false, &iCode))
            return iCode;
        ::poll(nullptr, 0, 10);
    }
    ::kill(pid_t(pid), SIGKILL);
    plat::WaitProcess(pid, true, &iCode);
    return -2;
}

// The children of this process that are still there (the patcher the
// manager starts is not handed back).
std::vector<pid_t> Children()
{
    std::vector<pid_t> vecPids;
    DIR* pTasks = ::opendir("/proc/self/task");
    if (!pTasks)
        return vecPids;
    while (const dirent* pEntry = ::readdir(pTasks))
    {
        if (pEntry->d_name[0] == '.')
            continue;
        const std::string sText =
            dvtest::GetFile(std::string("/proc/self/task/") + pEntry->d_name + "/children");
        size_t i = 0;
        while (i < sText.size())
        {
            char* pcEnd = nullptr;
            const long l = std::strtol(sText.c_str() + i, &pcEnd, 10);
            if (pcEnd == sText.c_str() + i)
                break;
            vecPids.push_back(pid_t(l));
            i = size_t(pcEnd - sText.c_str());
        }
    }
    ::closedir(pTasks);
    return vecPids;
}

// The children but the one kept.
std::vector<pid_t> OtherChildren(pid_t pidKept)
{
    std::vector<pid_t> vecPids;
    for (pid_t pid : Children())
        if (pid != pidKept)
            vecPids.push_back(pid);
    return vecPids;
}

// Whether the process has ended (a zombie not collected yet, or gone).
bool HasEnded(pid_t pid)
{
    const std::string sStat = dvtest::GetFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t uName = sStat.rfind(')');
    return uName == std::string::npos || sStat.compare(uName + 1, 3, " Z ") == 0;
}

// The program name of a process, running or ended but not collected.
std::string ProgramNameOf(pid_t pid)
{
    const std::string sStat = dvtest::GetFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t uOpen = sStat.find('(');
    const size_t uClose = sStat.rfind(')');
    if (uOpen == std::string::npos || uClose == std::string::npos || uClose < uOpen)
        return "";
    return sStat.substr(uOpen + 1, uClose - uOpen - 1);
}

// Waits at most iSeconds for the children but the one kept to end, without
// collecting them; those still running then are killed and collected.
// False when one had to be.
bool AwaitChildren(pid_t pidKept, int iSeconds)
{
    bool bEnded = true;
    const auto kEnd = std::chrono::steady_clock::now() + std::chrono::seconds(iSeconds);
    for (pid_t pid : OtherChildren(pidKept))
    {
        while (!HasEnded(pid))
        {
            if (std::chrono::steady_clock::now() >= kEnd)
            {
                bEnded = false;
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                break;
            }
            ::poll(nullptr, 0, 10);
        }
    }
    return bEnded;
}

std::string FolderText(const std::string& sFolder)
{
    std::string sAll;
    DIR* pDir = ::opendir(sFolder.c_str());
    if (!pDir)
        return sAll;
    while (const dirent* pEntry = ::readdir(pDir))
        if (pEntry->d_name[0] != '.')
            sAll += dvtest::GetFile(sFolder + "/" + pEntry->d_name);
    ::closedir(pDir);
    return sAll;
}

class GameUpdateRoad : public ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        ASSERT_TRUE(IsRunnable(DV_PATCHER_PATH)) << "Repair.exe was not built: \"" << DV_PATCHER_PATH << "\"";
        ASSERT_TRUE(IsRunnable(DV_UPDATESERVER_PATH))
            << "updateserver was not built: \"" << DV_UPDATESERVER_PATH << "\"";
        ASSERT_TRUE(IsRunnable(DV_MAKERELEASE_PATH))
            << "makerelease was not built: \"" << DV_MAKERELEASE_PATH << "\"";
        // The patcher runs without a window.
        if (const char* pc = std::getenv("DISPLAY"))
            m_sDisplay = pc;
        ::unsetenv("DISPLAY");
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
        Pathes::Instance().Reset();
    }
    void TearDown() override
    {
        StopServer();
        Pathes::Instance().Reset();
        m_pWorking.reset();
        plat::SetInstallFolder(".");
        if (!m_sDisplay.empty())
            ::setenv("DISPLAY", m_sDisplay.c_str(), 1);
        ScratchTest::TearDown();
    }

    // A release of the files (name below the install, text) made by the
    // release maker, and the server over it: its port, or 0.
    int StartServer(const std::vector<std::pair<std::string, std::string>>& vecFiles)
    {
        for (const auto& kFile : vecFiles)
        {
            const std::filesystem::path kPath = P("src/" + kFile.first);
            std::filesystem::create_directories(kPath.parent_path());
            Put(kPath.string(), kFile.second);
        }
        if (RunToEnd(DV_MAKERELEASE_PATH, {"src", "rel"}, m_sDir.c_str(), 120) != 0)
            return 0;
        m_pidServer = plat::StartProcess(
            DV_UPDATESERVER_PATH,
            {"--release", "rel", "--port", "0", "--install", DV_SOURCE_DIR "/data", "--port-file", "port"},
            m_sDir.c_str());
        for (int i = 0; m_pidServer && i < 6000; ++i)
        {
            const std::string s = Get(P("port"));
            if (!s.empty())
                return std::atoi(s.c_str());
            if (plat::WaitProcess(m_pidServer, false, nullptr))
            {
                m_pidServer = 0;
                break;
            }
            ::poll(nullptr, 0, 10);
        }
        return 0;
    }
    void StopServer()
    {
        if (!m_pidServer)
            return;
        ::kill(pid_t(m_pidServer), SIGTERM);
        plat::WaitProcess(m_pidServer, true, nullptr);
        m_pidServer = 0;
    }
    // The install: the patcher with its key file, configuration (the server
    // at that port) and an empty index; the lobby folder is the working folder.
    void MakeInstall(int iPort)
    {
        for (const char* pc : {"inst", "inst/config", "inst/lobby", "inst/games"})
            ASSERT_TRUE(MkDir(P(pc))) << pc;
        ASSERT_EQ(::symlink(DV_PATCHER_PATH, P("inst/Repair.exe").c_str()), 0);
        Put(P("inst/config/keys.cfg"), Get(DV_SOURCE_DIR "/data/config/keys.cfg"));
        TUtConfiguration kConfig(false);
        ASSERT_TRUE(
            kConfig.ParseText(("UpdateServerIP0 = 127.0.0.1;\nUpdateServerPort = " + std::to_string(iPort) +
                               ";\nLauncher = \"Launcher.exe\";\nPatcher = \"Repair.exe\";\n"
                               "Application = \"client.exe\";\nConnectTimeout = 1;\n")
                                  .c_str()));
        ASSERT_TRUE(kConfig.SaveAs(P("inst/config/Updater.bcc").c_str(), TUtConfiguration::KIND_CRYPT));
        Put(P("inst/update.log"), "");
        m_pWorking.reset(new dvtest::WorkingFolder(P("inst/lobby")));
        ASSERT_TRUE(m_pWorking->Entered());
        // As the sample settings script has it.
        Pathes::Instance().update = "../Repair.exe";
    }

    dvtest::ScopedIpcNamespace m_kSpace;
    plat::ProcessId m_pidServer = 0;
    std::unique_ptr<dvtest::WorkingFolder> m_pWorking;
    std::string m_sDisplay;
};

TEST_F(GameUpdateRoad, TheRealPatcherBringsTheGameToAHundredAndTheRoomIsEntered)
{
    const int iPort =
        StartServer({{"games/1001/rules.txt", "rules"}, {"games/1001/data/deck.txt", "52 cards"}});
    ASSERT_NE(0, iPort);
    ASSERT_NO_FATAL_FAILURE(MakeInstall(iPort));
    // The lobby's update left the game's expected version, longer than the 32
    // characters that count; the game is not installed yet.
    const std::string sVersion = "0123456789ABCDEF0123456789ABCDEF";
    Put(P("inst/gameversion.log"), "games/1001 = \"" + sVersion + "tail0001\";\n");

    RecordingOwner kOwner;
    std::unique_ptr<Nx::CtUpdateManager> pManager(new Nx::CtUpdateManager(&kOwner));
    const auto pRow = Row(1001, 8);
    EXPECT_TRUE(pManager->NeedUpdateGame(*pRow));
    const pid_t pidServer = pid_t(m_pidServer);
    ASSERT_EQ(std::vector<pid_t>(), OtherChildren(pidServer));
    ASSERT_TRUE(pManager->StartUpdate(*pRow));
    EXPECT_TRUE(pManager->IsRegionUpdateing(8));
    // The manager collects ended patchers only before it starts one and on
    // its ticks, so right after the start its patcher is a child however
    // fast it runs: one, and the patcher.
    const std::vector<pid_t> vecStarted = OtherChildren(pidServer);
    ASSERT_EQ(1u, vecStarted.size()) << "patchers started";
    const pid_t pidPatcher = vecStarted[0];
    EXPECT_EQ("Repair.exe", ProgramNameOf(pidPatcher));

    // The update timer's ticks until the room is entered; at most two minutes.
    const int kTimer = 7;
    const auto kEnd = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (kOwner.entered.empty() && kOwner.boxes.empty() && std::chrono::steady_clock::now() < kEnd)
    {
        pManager->OnUpdateTimer(kTimer, 1, 0.05f);
        ::poll(nullptr, 0, 50);
    }
    // The ticks started no other patcher. Whether they have collected this
    // one yet depends on how soon it ended after its last record.
    for (pid_t pid : OtherChildren(pidServer))
        EXPECT_EQ(pidPatcher, pid) << "another child: " << ProgramNameOf(pid);
    EXPECT_TRUE(AwaitChildren(pidServer, 60)) << "the patcher was still running";
    ASSERT_EQ(std::vector<int>{8}, kOwner.entered) << FolderText(P("inst/log"));
    EXPECT_TRUE(kOwner.boxes.empty());
    // Progress of game 1001 only, rising, ending at 100.
    ASSERT_FALSE(kOwner.progress.empty());
    int iLast = 0;
    for (const auto& kStep : kOwner.progress)
    {
        EXPECT_EQ(1001, kStep.first);
        EXPECT_GE(kStep.second, iLast);
        iLast = kStep.second;
    }
    EXPECT_EQ(100, iLast);
    // The slot is free again: the tick that entered the room found nothing
    // busy and stopped the timer.
    EXPECT_FALSE(pManager->IsBusying());
    EXPECT_EQ(-1, pManager->GetDownLoadProcess(1001));
    EXPECT_EQ(std::vector<int>{kTimer}, kOwner.killed);

    // The game's files are installed,
    EXPECT_EQ("rules", Get(P("inst/games/1001/rules.txt")));
    EXPECT_EQ("52 cards", Get(P("inst/games/1001/data/deck.txt")));
    // and current: the patcher wrote the expected version as installed.
    EXPECT_FALSE(pManager->NeedUpdateGame(*pRow)) << Get(P("inst/games/1001/version.log"));
    // The patcher has ended; the manager collects it, by a tick or at its
    // end at the latest: no ended one is left.
    pManager.reset();
    EXPECT_EQ(std::vector<pid_t>(), OtherChildren(pidServer));
    for (pid_t pid : OtherChildren(pidServer))
        ::waitpid(pid, nullptr, 0);
}
} // namespace
