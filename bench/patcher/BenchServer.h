// The local update server as the patcher benchmarks start it: a scratch folder
// removed at exit, a release made there by makerelease, and the server process
// on a free port of 127.0.0.1 over that release.
#pragma once

#include "Network/TNwNetwork.h"
#include "Network/TNwTCPSocket.h"
#include "Utility/TUtReport.h"
#include "platform/Clock.h"
#include "platform/KeyFile.h"
#include "platform/Process.h"

#include "testkit/QuietReports.h"

#include <ftw.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

inline double BenchNow()
{
    return double(plat::MonotonicNanoseconds()) / 1e9;
}

// A new folder under TMPDIR (or /tmp), removed with everything in it at exit.
inline std::string BenchScratchFolder(const char* pcPrefix)
{
    TUtSetReportHook(&dvtest::QuietReport);
    const char* pcTmp = std::getenv("TMPDIR");
    std::string sDir = std::string(pcTmp ? pcTmp : "/tmp") + "/" + pcPrefix + "_XXXXXX";
    if (!::mkdtemp(&sDir[0]))
        std::abort();
    static std::vector<std::string> s_folders;
    if (s_folders.empty())
        std::atexit(
            []
            {
                for (const std::string& s : s_folders)
                    ::nftw(
                        s.c_str(),
                        [](const char* pc, const struct stat*, int, struct FTW*) { return ::remove(pc); }, 16,
                        FTW_DEPTH | FTW_PHYS);
            });
    s_folders.push_back(sDir);
    return sDir;
}

// makerelease SRC REL in the folder; aborts when it fails.
inline void BenchMakeRelease(const std::string& sDir, const char* pcSource = "src",
                             const char* pcRelease = "rel")
{
    int iCode = -1;
    const plat::ProcessId pid = plat::StartProcess(DV_MAKERELEASE_PATH, {pcSource, pcRelease}, sDir.c_str());
    if (!pid || !plat::WaitProcess(pid, true, &iCode) || iCode != 0)
        std::abort();
}

// The cores of DV_BENCH_SERVER_CPUS, a list such as "2-7" or "0,2-4" (bench.sh
// sets it to the cores it may use itself); every core online without it.
inline cpu_set_t ServerCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const char* pc = ::getenv("DV_BENCH_SERVER_CPUS");
    while (pc && *pc)
    {
        char* pcEnd = nullptr;
        const long lFirst = std::strtol(pc, &pcEnd, 10);
        long lLast = lFirst;
        if (pcEnd == pc)
            break;
        if (*pcEnd == '-')
        {
            pc = pcEnd + 1;
            lLast = std::strtol(pc, &pcEnd, 10);
            if (pcEnd == pc)
                break;
        }
        for (long i = lFirst; i <= lLast && i >= 0 && i < CPU_SETSIZE; ++i)
            CPU_SET(int(i), &cores);
        pc = *pcEnd == ',' ? pcEnd + 1 : "";
    }
    if (CPU_COUNT(&cores) == 0)
        for (long i = 0, n = ::sysconf(_SC_NPROCESSORS_ONLN); i < n && i < CPU_SETSIZE; ++i)
            CPU_SET(int(i), &cores);
    return cores;
}

// The server over <folder>/rel while it lives; iPort 0 when it did not start.
struct BenchServer
{
    plat::ProcessId pid = 0;
    int iPort = 0;
    BenchServer(const std::string& sDir, const std::vector<std::string>& extra)
    {
        const std::string sPortFile = sDir + "/port";
        std::remove(sPortFile.c_str());
        std::vector<std::string> args = {"--release",           "rel",         "--port", "0", "--install",
                                         DV_SOURCE_DIR "/data", "--port-file", "port"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid = plat::StartProcess(DV_UPDATESERVER_PATH, args, sDir.c_str());
        // The server stands for another machine: it is not held to the core the
        // benchmark is pinned to, but to the cores bench.sh was given.
        cpu_set_t cores = ServerCores();
        if (pid)
            ::sched_setaffinity(pid_t(pid), sizeof cores, &cores);
        for (int i = 0; pid && i < 5000 && !iPort; ++i)
        {
            std::ifstream f(sPortFile);
            f >> iPort;
            ::poll(nullptr, 0, 1);
        }
    }
    ~BenchServer()
    {
        if (pid)
        {
            ::kill(pid_t(pid), SIGTERM);
            plat::WaitProcess(pid, true, nullptr);
        }
    }
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;
};

inline void BenchStartNetwork()
{
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    TNwNetwork::Initialize();
}

inline void BenchEndNetwork()
{
    while (TNwTCPSocket::GetInitCount() > 0)
        TNwTCPSocket::End();
}
