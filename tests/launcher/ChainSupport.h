// The whole update chain as a player meets it: a release made by makerelease
// from the built programs (the patcher shipped with a marker appended, so that
// every chain passes through the patcher's self-update), the local update
// server on a free port of 127.0.0.1, and a player folder holding only the
// bootstrap set. Each test has its own scratch folder, port and IPC name space.
#pragma once

#include "Utility/TUtMD5.h"
#include "platform/Process.h"

#include "testkit/FileTestDir.h"
#include "testkit/IpcNamespace.h"
#include "testkit/LoopbackTools.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

inline std::string Md5Hex(const std::string& sBytes)
{
    uint8_t ac[16];
    TUtMd5(sBytes.data(), sBytes.size(), ac);
    char acHex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(acHex + 2 * i, 3, "%02X", ac[i]);
    return acHex;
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

// Live processes whose current folder lies in the folder (zombies have none).
inline std::vector<pid_t> ProcessesIn(const std::string& sFolder)
{
    std::vector<pid_t> out;
    DIR* pDir = ::opendir("/proc");
    if (!pDir)
        return out;
    while (const dirent* p = ::readdir(pDir))
    {
        const pid_t pid = pid_t(std::atoi(p->d_name));
        if (pid <= 0 || pid == ::getpid())
            continue;
        char acCwd[4096];
        const ssize_t n =
            ::readlink(("/proc/" + std::string(p->d_name) + "/cwd").c_str(), acCwd, sizeof(acCwd) - 1);
        if (n <= 0)
            continue;
        const std::string sCwd(acCwd, size_t(n));
        if (sCwd == sFolder || sCwd.compare(0, sFolder.size() + 1, sFolder + "/") == 0)
            out.push_back(pid);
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
        FileTestDir::SetUp();
        m_iPort = dvtest::FreeLoopbackPort();
        ASSERT_NE(m_iPort, 0);
    }
    void TearDown() override
    {
        if (!m_bSetUp)
            return;
        KillAllIn(m_sDir);
        StopServer();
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

    // Starts the launcher in the player folder and waits until no program of the
    // chain runs there any more; false when that took longer than the limit.
    bool RunChain(const std::string& sPlayer, const std::vector<std::string>& args, int iSeconds = 120)
    {
        const plat::ProcessId pid = StartLauncher(sPlayer, args);
        if (!pid)
            return false;
        int iCode = -1;
        plat::WaitProcess(pid, true, &iCode);
        EXPECT_EQ(iCode, 0);
        return WaitQuiet(sPlayer, iSeconds);
    }
    plat::ProcessId StartLauncher(const std::string& sPlayer, const std::vector<std::string>& args)
    {
        return plat::StartProcess(sPlayer + "/Launcher.exe", args, sPlayer.c_str());
    }
    // Quiet means a second and a half without a program in the folder: a program
    // may start the next one just before it ends.
    static bool WaitQuiet(const std::string& sPlayer, int iSeconds)
    {
        int iQuiet = 0;
        for (int i = 0; i < iSeconds * 200; ++i)
        {
            iQuiet = ProcessesIn(sPlayer).empty() ? iQuiet + 1 : 0;
            if (iQuiet >= 300)
                return true;
            ::poll(nullptr, 0, 5);
        }
        KillAllIn(sPlayer);
        return false;
    }
    static void KillAllIn(const std::string& sFolder)
    {
        for (int iRound = 0; iRound < 100; ++iRound)
        {
            const std::vector<pid_t> pids = ProcessesIn(sFolder);
            if (pids.empty())
                return;
            for (pid_t pid : pids)
                ::kill(pid, SIGKILL);
            ::poll(nullptr, 0, 5);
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
