// The whole update chain as a player meets it: a release made by makerelease
// from the built programs (the patcher shipped with a marker appended, so that
// every chain passes through the patcher's self-update), the local update
// server on a free port of 127.0.0.1, and a player folder holding only the
// bootstrap set. Each test has its own scratch folder, port and IPC name space.
#pragma once

#include "Utility/TUtMD5.h"
#include "update/TUsListFile.h"
#include "platform/Clock.h"
#include "platform/Process.h"

#include "testkit/FileTestDir.h"
#include "testkit/IpcNamespace.h"
#include "testkit/LoopbackTools.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace chain
{
namespace fs = std::filesystem;

// The programs of the chain and what the release ships beside them.
inline const char* const kBootstrapSet[] = {"Launcher.exe", "Repair.exe", "config/Updater.bcc",
                                            "config/keys.cfg", "lobby/config/client.ini"};

// The skin's lines of the sample configuration (the "Def" keys), so that the
// chain's patcher shows its window as a stock install's does.
inline std::string SampleSkinKeys()
{
    std::ifstream in(DV_SOURCE_DIR "/tools/makeconfig/Updater.cfg");
    std::string sKeys;
    for (std::string s; std::getline(in, s);)
        if (s.compare(0, 3, "Def") == 0)
            sKeys += s + "\n";
    return sKeys;
}

// As the index records it.
inline std::string Md5Hex(const std::string& sBytes)
{
    uint8_t ac[16];
    TUtMd5(sBytes.data(), sBytes.size(), ac);
    return TUsDigestText(ac).GetBuffer();
}

// key -> value of a list or version file (lines `key = "value";`).
inline std::map<std::string, std::string> Entries(const std::string& sText)
{
    std::map<std::string, std::string> out;
    std::istringstream in(sText);
    for (std::string s; std::getline(in, s);)
    {
        const size_t iEq = s.find(" = \"");
        const size_t iEnd = s.rfind("\";");
        if (iEq != std::string::npos && iEnd != std::string::npos && iEnd > iEq + 4)
            out[s.substr(0, iEq)] = s.substr(iEq + 4, iEnd - iEq - 4);
    }
    return out;
}

inline std::vector<std::string> Lines(const std::string& sText)
{
    std::vector<std::string> out;
    std::istringstream in(sText);
    for (std::string s; std::getline(in, s);)
        out.push_back(s);
    return out;
}

// The files below a folder, relative, '/' separated.
inline std::vector<std::string> FilesBelow(const std::string& sRoot)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(sRoot))
        if (e.is_regular_file())
            out.push_back(fs::relative(e.path(), sRoot).string());
    return out;
}

// Bytes that gzip cannot shrink.
inline std::string Noise(size_t n, uint32_t x)
{
    std::string s(n, '\0');
    for (char& c : s)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x | 1);
    }
    return s;
}

// Process id -> parent id of the processes in the caller's session (a program
// that detached into a session of its own, a message bus say, is no part of a
// chain).
inline std::map<pid_t, pid_t> ParentsInSession()
{
    std::map<pid_t, pid_t> out;
    const pid_t iSession = ::getsid(0);
    DIR* pDir = ::opendir("/proc");
    if (!pDir)
        return out;
    while (const dirent* p = ::readdir(pDir))
    {
        const pid_t pid = pid_t(std::atoi(p->d_name));
        if (pid <= 0)
            continue;
        // "pid (name) state ppid pgrp session ...": the name may hold anything.
        char acStat[512];
        const int fd = ::open(("/proc/" + std::string(p->d_name) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = ::read(fd, acStat, sizeof(acStat) - 1);
        ::close(fd);
        acStat[n > 0 ? n : 0] = '\0';
        const char* pcName = std::strrchr(acStat, ')');
        char cState = 0;
        int iParent = 0, iGroup = 0, iSid = 0;
        if (pcName && std::sscanf(pcName + 1, " %c %d %d %d", &cState, &iParent, &iGroup, &iSid) == 4 &&
            iSid == iSession)
            out[pid] = pid_t(iParent);
    }
    ::closedir(pDir);
    return out;
}

class ChainTest : public FileTestDir
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display: the chain runs under xvfb-run (test_launcher_xvfb)";
        m_bSetUp = true;
        // Every program of a chain descends from the test. As its subreaper the
        // test becomes the parent of each program whose parent has ended, so
        // the chain has ended exactly when the test has no child left but the
        // server, however the programs hand over to each other.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0) << std::strerror(errno);
        FileTestDir::SetUp();
        m_iPort = dvtest::FreeLoopbackPort();
        ASSERT_NE(m_iPort, 0);
    }
    void TearDown() override
    {
        if (!m_bSetUp)
            return;
        KillChain();
        StopServer();
        ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
        FileTestDir::TearDown();
    }

    // src/: the release's source. `extra` adds files (path -> bytes); settings of
    // the stand-in in lobby/standin.cfg; the patcher's configuration with lines added.
    void MakeRelease(const std::map<std::string, std::string>& extra, const std::string& sStandIn,
                     const std::string& sConfigExtra = "")
    {
        fs::remove_all(P("src"));
        fs::remove_all(P("rel"));
        for (const char* pc : {"src", "src/config", "src/lobby", "src/lobby/config", "src/games",
                               "src/games/1001", "src/data"})
            MkDir(P(pc));
        Copy(DV_LAUNCHER_PATH, P("src/Launcher.exe"));
        Put(P("src/Repair.exe"), Get(DV_PATCHER_PATH) + "release marker\n");
        ::chmod(P("src/Repair.exe").c_str(), 0755);
        Copy(DV_STANDIN_PATH, P("src/lobby/client.exe"));
        Copy(DV_STANDIN_PATH, P("src/client.exe"));
        Put(P("src/config/keys.cfg"), Get(DV_SOURCE_DIR "/data/config/keys.cfg"));
        Put(P("src/lobby/config/client.ini"), "[Section]\nSpnumber=0\n");
        Put(P("src/lobby/standin.cfg"), sStandIn);
        Put(P("src/data/a.txt"), "alpha\n");
        // Incompressible: it travels in several pieces.
        Put(P("src/data/b.txt"), Noise(200000, 2463534242u));
        Put(P("src/games/1001/rules.txt"), "rules of 1001\n");
        for (const auto& f : extra)
            Put(P("src/" + f.first), f.second);
        Put(P("Updater.cfg"),
            "UpdateServerIP0 = \"127.0.0.1\";\nUpdateServerPort = " + std::to_string(m_iPort) +
                ";\nLauncher = \"Launcher.exe\";\nPatcher = \"Repair.exe\";\n"
                "Application = \"client.exe\";\nConnectTimeout = 5;\nCompressMode = 1;\n"
                "CalculateCheckSum = 1, 0;\nLABEL_PatchFinished = \"Patch Finished.\";\n" +
                SampleSkinKeys() + sConfigExtra);
        ASSERT_EQ(RunTool(DV_MAKECONFIG_PATH, {P("src"), P("Updater.cfg"), P("src/config/Updater.bcc")}), 0);
        ASSERT_EQ(RunTool(DV_MAKERELEASE_PATH, {"src", "rel"}), 0);
    }

    // player/ with only the bootstrap set (or the folder name given).
    std::string MakePlayer(const std::string& sName = "player")
    {
        const std::string sPlayer = P(sName);
        for (const std::string& s :
             {sPlayer, sPlayer + "/config", sPlayer + "/lobby", sPlayer + "/lobby/config"})
            MkDir(s);
        for (const char* pc : kBootstrapSet)
            Copy(P(std::string("src/") + pc), sPlayer + "/" + pc);
        // The player's patcher is the one before the release: without the marker.
        Copy(DV_PATCHER_PATH, sPlayer + "/Repair.exe");
        return sPlayer;
    }

    bool StartServer(const std::vector<std::string>& faults = {})
    {
        std::vector<std::string> args = {"--release",    "rel",       "--port",      std::to_string(m_iPort),
                                         "--install",    P("src"),    "--port-file", "port",
                                         "--transcript", "transcript"};
        for (const std::string& s : faults)
        {
            args.push_back("--fault");
            args.push_back(s);
        }
        std::remove(P("port").c_str());
        m_server = plat::StartProcess(DV_UPDATESERVER_PATH, args, m_sDir.c_str());
        for (int i = 0; m_server && i < 10000; ++i)
        {
            if (!Get(P("port")).empty())
                return true;
            int iCode = 0;
            if (plat::WaitProcess(m_server, false, &iCode))
            {
                m_server = 0;
                return false;
            }
            ::poll(nullptr, 0, 1);
        }
        return false;
    }
    void StopServer()
    {
        if (!m_server)
            return;
        ::kill(pid_t(m_server), SIGTERM);
        plat::WaitProcess(m_server, true, nullptr);
        m_server = 0;
    }

    // Starts the launcher in the player folder and waits until the chain has
    // ended; false when that took longer than the limit.
    bool RunChain(const std::string& sPlayer, const std::vector<std::string>& args, int iSeconds = 120)
    {
        const plat::ProcessId pid = StartLauncher(sPlayer, args);
        if (!pid)
            return false;
        int iCode = -1;
        plat::WaitProcess(pid, true, &iCode);
        EXPECT_EQ(iCode, 0);
        return WaitChainEnd(iSeconds);
    }
    plat::ProcessId StartLauncher(const std::string& sPlayer, const std::vector<std::string>& args)
    {
        return plat::StartProcess(sPlayer + "/Launcher.exe", args, sPlayer.c_str());
    }

    // The test's children but the server: the chain's programs (ended ones not
    // yet reaped too).
    std::vector<pid_t> ChainChildren(const std::map<pid_t, pid_t>& parents = ParentsInSession()) const
    {
        std::vector<pid_t> out;
        for (const auto& e : parents)
            if (e.second == ::getpid() && e.first != pid_t(m_server))
                out.push_back(e.first);
        return out;
    }
    // Reaps the chain's programs that have ended; false once none is left. A
    // program hands over only by starting the next one before it ends, and the
    // next one is then the test's child at once, so a look that finds no child
    // is final.
    bool ChainRunning() const
    {
        const std::vector<pid_t> children = ChainChildren();
        for (pid_t pid : children)
            ::waitpid(pid, nullptr, WNOHANG);
        return !children.empty();
    }
    // Waits until the chain has ended; after the limit kills it and returns false.
    bool WaitChainEnd(int iSeconds)
    {
        const int64_t iGiveUp = plat::MonotonicNanoseconds() + int64_t(iSeconds) * plat::kMonotonicFrequency;
        for (;;)
        {
            const std::vector<pid_t> children = ChainChildren();
            if (children.empty())
                return true;
            const int64_t iLeft = iGiveUp - plat::MonotonicNanoseconds();
            if (iLeft <= 0)
            {
                std::string sLeft;
                for (pid_t pid : ChainProcesses(ParentsInSession()))
                    sLeft += " " + std::to_string(pid) + " " + Get("/proc/" + std::to_string(pid) + "/comm");
                ADD_FAILURE() << "the chain still runs after " << iSeconds << " s:" << sLeft;
                KillChain();
                return false;
            }
            // Only a child's end changes what the next look finds: sleep until
            // one of them has ended (its process descriptor reads ready).
            std::vector<pollfd> ends;
            for (pid_t pid : children)
            {
                const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
                if (fd >= 0)
                    ends.push_back(pollfd{fd, POLLIN, 0});
            }
            const int iWaitMs = ends.size() == children.size() ? int(iLeft / 1000000 + 1) : 5;
            ::poll(ends.data(), ends.size(), iWaitMs);
            for (const pollfd& e : ends)
                ::close(e.fd);
            for (pid_t pid : children)
                ::waitpid(pid, nullptr, WNOHANG);
        }
    }
    // The test's descendants but the server (children first).
    std::vector<pid_t> ChainProcesses(const std::map<pid_t, pid_t>& parents) const
    {
        std::vector<pid_t> chain = ChainChildren(parents);
        for (size_t i = 0; i < chain.size(); ++i)
            for (const auto& e : parents)
                if (e.second == chain[i])
                    chain.push_back(e.first);
        return chain;
    }
    // Kills every program of the chain and reaps them.
    void KillChain() const
    {
        for (int iRound = 0; iRound < 100; ++iRound)
        {
            const std::map<pid_t, pid_t> parents = ParentsInSession();
            const std::vector<pid_t> children = ChainChildren(parents);
            const std::vector<pid_t> chain = ChainProcesses(parents);
            if (chain.empty())
                return;
            for (pid_t pid : chain)
                ::kill(pid, SIGKILL);
            // Killed children end at once; their killed children come to the
            // test in the next round.
            for (pid_t pid : children)
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
                {
                }
        }
    }

    // Every release file in the player folder with the release's digest, the
    // index and version records holding the release's values.
    void ExpectReleaseInstalled(const std::string& sPlayer, bool bWithGames = false)
    {
        for (const std::string& sFile : FilesBelow(P("src")))
            if (bWithGames || !IsGameFile(sFile))
            {
                EXPECT_EQ(Md5Hex(Get(sPlayer + "/" + sFile)), Md5Hex(Get(P("src/" + sFile)))) << sFile;
            }
        const auto index = Entries(Get(sPlayer + "/update.log"));
        for (const auto& e : Entries(Get(P("rel/update.log"))))
        {
            if (!bWithGames && IsGameFile(e.first))
                continue;
            const auto it = index.find(e.first);
            EXPECT_TRUE(it != index.end() && it->second == e.second) << e.first;
        }
        EXPECT_EQ(Entries(Get(sPlayer + "/version.log"))["DataVersion"],
                  Entries(Get(P("rel/version.log")))["DataVersion"]);
    }
    // No record of a release file differs from the file.
    void ExpectIndexTruthful(const std::string& sPlayer)
    {
        const auto release = Entries(Get(P("rel/update.log")));
        for (const auto& e : Entries(Get(sPlayer + "/update.log")))
        {
            if (!release.count(e.first))
                continue;
            struct stat st
            {
            };
            if (::stat((sPlayer + "/" + e.first).c_str(), &st) == 0)
            {
                EXPECT_EQ(e.second.substr(0, 32), Md5Hex(Get(sPlayer + "/" + e.first))) << e.first;
            }
        }
    }

    // Size and change time of every file below the scratch folder but the
    // players' folders and the server's own files.
    std::map<std::string, std::string> Outside() const
    {
        return dvtest::TreeSnapshot(m_sDir,
                                    [](const std::string& sTop)
                                    {
                                        return sTop.rfind("player", 0) == 0 || sTop == "transcript" ||
                                               sTop == "port" || sTop == "debug_out.log";
                                    });
    }

    // Game files come with the game's update, not with the lobby's.
    static bool IsGameFile(const std::string& s) { return s.compare(0, 6, "games/") == 0; }

    std::vector<std::string> Transcript() const { return Lines(Get(P("transcript"))); }

    static void Copy(const std::string& sFrom, const std::string& sTo)
    {
        Put(sTo, Get(sFrom));
        struct stat st
        {
        };
        ::stat(sFrom.c_str(), &st);
        ::chmod(sTo.c_str(), st.st_mode & 07777);
    }
    int RunTool(const char* pcProgram, const std::vector<std::string>& args)
    {
        int iCode = -1;
        const plat::ProcessId pid = plat::StartProcess(pcProgram, args, m_sDir.c_str());
        return pid && plat::WaitProcess(pid, true, &iCode) ? iCode : -1;
    }

    dvtest::ScopedIpcNamespace m_space;
    bool m_bSetUp = false;
    int m_iPort = 0;
    plat::ProcessId m_server = 0;
};
} // namespace chain
