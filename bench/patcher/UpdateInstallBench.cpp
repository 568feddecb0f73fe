// Installing a release through the update run against the local update server,
// the run stepped back to back in this process:
// - 50 files of 4 MB (DV_INSTALL_MB per file), beside a loop in the same run
//   that gunzips the same gzip copies onto disk and hashes them, as the run does
//   after receiving a file; reported as MB/s of both and their ratio, and the
//   ratio of this process's processor time (the server runs on any core: it
//   stands for another machine);
// - 5000 files of 1 KB, reported as files per second and the share of the run
//   spent saving the index after each file.
// The run's log lines are dropped: their cost is the log's, not the install's.
//
// How the install ratio is measured (BM_InstallLargeFiles), the same method as
// the serving ratio of the update server's benchmark: each iteration runs the
// whole install, then the loop over the same files, one after the other, both
// timed on the wall clock (the server is another process: this one's
// processor time would leave its work out). Each side starts after a
// write-back (syncfs) of the scratch file system, so neither pays for the
// other's pending writes; neither waits for its own writes to reach the disk
// (what a patcher does: the files are in the page cache when it moves on).
// 5 repetitions of 1 iteration; speed_ratio is the loop's time over the
// install's (1 when installing is as fast as the loop), and bench.sh reports
// its median and spread over the repetitions. cpu_speed_ratio is the same on
// this process's processor time, for information.
#include "update/TUsListFile.h"
#include "update/TUsLog.h"
#include "update/TUsPatcher.h"

#include "Network/TNwSocket.h"
#include "Utility/TUtCompress.h"
#include "platform/FileSystem.h"

#include "BenchNoise.h"
#include "BenchServer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <map>

namespace
{
// A run that times each save of the index.
class TimedPatcher : public TUsPatcher
{
public:
    using TUsPatcher::TUsPatcher;
    bool SaveIndex() override
    {
        const double dStart = BenchNow();
        const bool bSaved = TUsPatcher::SaveIndex();
        dSaveSeconds += BenchNow() - dStart;
        return bSaved;
    }
    double dSaveSeconds = 0;
};

void DropLine(int, const char*, const char*) {}

double CpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// Writes back what is pending on the scratch folder's file system.
void SyncScratch(const std::string& sDir)
{
    const int fd = ::open(sDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::syncfs(fd);
        ::close(fd);
    }
}

// A release of nFiles noise files of nBytes in ten folders, made once per shape.
const std::string& Release(int nFiles, size_t nBytes)
{
    static std::map<std::pair<int, size_t>, std::string> s_releases;
    std::string& sDir = s_releases[{nFiles, nBytes}];
    if (!sDir.empty())
        return sDir;
    sDir = BenchScratchFolder("dv_install");
    std::string bytes(nBytes, '\0');
    for (int i = 0; i < nFiles; ++i)
    {
        const std::string sFolder = sDir + "/src/d" + std::to_string(i % 10);
        plat::MakeDir((sDir + "/src").c_str());
        plat::MakeDir(sFolder.c_str());
        FillNoise(bytes, 0x9E3779B9u + uint32_t(i) * 7919u);
        std::ofstream(sFolder + "/f" + std::to_string(i) + ".bin", std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
    BenchMakeRelease(sDir);
    return sDir;
}

void RemoveTree(const std::string& sDir)
{
    ::nftw(
        sDir.c_str(), [](const char* pc, const struct stat*, int, struct FTW*) { return ::remove(pc); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

struct Outcome
{
    double dSeconds = 0, dSaveSeconds = 0;
    bool bFinished = false;
};

// One whole run into a fresh player folder of the release folder.
Outcome Install(const std::string& sRelease, int iPort)
{
    const std::string sPlayer = sRelease + "/player";
    RemoveTree(sPlayer);
    plat::MakeDir(sPlayer.c_str());
    std::ofstream(sPlayer + "/update.log").close();
    std::ofstream(sPlayer + "/Updater.cfg")
        << "UpdateServerIP0 = 127.0.0.1;\nUpdateServerPort = " << iPort
        << ";\nLauncher = \"Launcher.exe\";\nPatcher = \"Repair.exe\";\nApplication = \"client.exe\";\n";
    const std::string sOld = plat::CurrentDirectory();
    plat::ChangeDirectory(sPlayer.c_str());
    TUsPatcher::ResetVersionQuery();
    Outcome out;
    const double dStart = BenchNow();
    {
        // The blocking connect looks once a second: a hand-stepped clock looks again at once.
        plat::ManualClock clock;
        plat::IClockSource* pOld = plat::SetClockSource(&clock);
        TimedPatcher run(TUtString("./Updater.cfg"), TUtString("zr/game"), TUtString());
        plat::SetClockSource(pOld);
        run.SetClock(&BenchNow);
        while (run.Run() == 0 && !(out.bFinished = run.IsFinished()))
        {
            const bool bMoved = run.IsStatusChanged() || run.IsFileTextChanged();
            run.SetStatusChanged(false);
            run.SetFileTextChanged(false);
            if (!bMoved && run.GetSocket() && run.GetSocket()->GetSocket())
            {
                pollfd fd{run.GetSocket()->GetSocket()->GetHandle(), POLLIN, 0};
                ::poll(&fd, 1, 10);
            }
        }
        out.dSaveSeconds = run.dSaveSeconds;
    }
    out.dSeconds = BenchNow() - dStart;
    plat::ChangeDirectory(sOld.c_str());
    return out;
}

// The same gzip copies gunzipped onto disk and hashed, in a plain loop.
double GunzipHashWrite(const std::string& sRelease, int nFiles)
{
    const std::string sOut = sRelease + "/loop";
    RemoveTree(sOut);
    plat::MakeDir(sOut.c_str());
    const double dStart = BenchNow();
    for (int i = 0; i < nFiles; ++i)
    {
        const std::string sName = "/d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".bin";
        const std::string sTarget = sOut + "/f" + std::to_string(i) + ".bin";
        TUtString sDigest;
        if (!TUtCompress::UnCompressFile(TUtString((sRelease + "/rel" + sName).c_str()),
                                         TUtString(sTarget.c_str())) ||
            !TUsFileDigest(TUtString(sTarget.c_str()), sDigest, "bench"))
            std::abort();
    }
    return BenchNow() - dStart;
}

void BM_InstallLargeFiles(benchmark::State& state)
{
    const int nFiles = 50;
    const char* pcMb = std::getenv("DV_INSTALL_MB");
    const size_t nBytes = size_t(pcMb ? std::atoi(pcMb) : 4) << 20;
    const std::string& sRelease = Release(nFiles, nBytes);
    TUsLogHook pfnOld = TUsSetLogHook(&DropLine);
    BenchStartNetwork();
    BenchServer server(sRelease, {});
    const double dMb = double(nFiles) * double(nBytes) / double(1 << 20);
    double dInstall = 0, dLoop = 0, dInstallCpu = 0, dLoopCpu = 0;
    for (auto _ : state)
    {
        // Each side starts with nothing of the other's left to write back.
        SyncScratch(sRelease);
        const double dCpu0 = CpuSeconds();
        const Outcome outcome = Install(sRelease, server.iPort);
        dInstallCpu = CpuSeconds() - dCpu0;
        if (!outcome.bFinished)
            state.SkipWithError("the run did not finish");
        dInstall = outcome.dSeconds;
        SyncScratch(sRelease);
        const double dCpu1 = CpuSeconds();
        dLoop = GunzipHashWrite(sRelease, nFiles);
        dLoopCpu = CpuSeconds() - dCpu1;
        state.SetIterationTime(dInstall);
    }
    state.counters["install_MBps"] = dMb / dInstall;
    state.counters["loop_MBps"] = dMb / dLoop;
    state.counters["speed_ratio"] = dLoop / dInstall;
    // The same on this process's processor time: what the run costs apart from
    // waiting for the server (and for a busy machine).
    state.counters["cpu_speed_ratio"] = dLoopCpu / dInstallCpu;
    state.counters["install_cpu_MBps"] = dMb / dInstallCpu;
    state.counters["loop_cpu_MBps"] = dMb / dLoopCpu;
    BenchEndNetwork();
    TUsSetLogHook(pfnOld);
}
BENCHMARK(BM_InstallLargeFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);

void BM_InstallSmallFiles(benchmark::State& state)
{
    const int nFiles = 5000;
    const std::string& sRelease = Release(nFiles, 1024);
    TUsLogHook pfnOld = TUsSetLogHook(&DropLine);
    BenchStartNetwork();
    BenchServer server(sRelease, {});
    Outcome outcome;
    for (auto _ : state)
    {
        outcome = Install(sRelease, server.iPort);
        if (!outcome.bFinished)
            state.SkipWithError("the run did not finish");
        state.SetIterationTime(outcome.dSeconds);
    }
    state.counters["files_per_s"] = double(nFiles) / outcome.dSeconds;
    state.counters["index_save_share"] = outcome.dSaveSeconds / outcome.dSeconds;
    BenchEndNetwork();
    TUsSetLogHook(pfnOld);
}
BENCHMARK(BM_InstallSmallFiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
} // namespace
