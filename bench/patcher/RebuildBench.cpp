// The index rebuild over about 1 GB of files (DV_REBUILD_MB, default 1024: 64
// files in 8 folders) beside plain MD5 of the same files through
// TNwEncryptor::CalculateFileChecksum, in the same run and from the page cache
// alike. bytes_per_second counts file bytes; rss_growth_MB is how much the
// process's peak resident size grew during the benchmark (flat: the files are
// hashed in blocks, never read whole).
#include "Network/TNwEncryptor.h"
#include "Utility/TUtReport.h"
#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"
#include "update/TUsLog.h"
#include "update/TUsUpdateTool.h"

#include "BenchNoise.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Installed as the update log hook so the rebuild's log lines cost nothing in the timing.
void QuietLog(int, const char*, const char*) {}

// The generated folder, its file paths and the file bytes the benchmarks count for
// bytes_per_second.
struct Tree
{
    std::string sDir;
    std::vector<std::string> files;
    int64_t nBytes = 0;
};

const Tree& TheTree()
{
    // Built on the first call from either benchmark and then shared, so both hash the same files
    // and both can find them in the page cache.
    static const Tree s_tree = []
    {
        TUtSetReportHook(&dvtest::QuietReport);
        TUsSetLogHook(&QuietLog);
        Tree tree;
        // Static so the folder outlives the lambda and stays until exit; an empty path means it
        // could not be made, and the run aborts.
        static dvtest::ScratchFolder s_scratch("dv_rebuild"); // removed at exit
        if (s_scratch.Path().empty())
            std::abort();
        tree.sDir = s_scratch.Path();
        const char* pcMb = std::getenv("DV_REBUILD_MB");
        // Megabytes shifted into bytes: the default 1024 gives 1 GiB, which is 16 MiB per file,
        // written as sixteen 1 MiB blocks.
        const int64_t nTotal = int64_t(pcMb ? std::atoi(pcMb) : 1024) << 20;
        const int kFiles = 64;
        std::string block(1 << 20, '\0');
        FillNoise(block, 0x9E3779B9u);
        for (int i = 0; i < kFiles; ++i)
        {
            // Uses i % 8 to spread the 64 files over dir0 to dir7, eight in each; mkdir's result
            // is ignored, so a folder that already exists is not an error.
            const std::string sFolder = tree.sDir + "/dir" + std::to_string(i % 8);
            ::mkdir(sFolder.c_str(), 0755);
            const std::string sFile = sFolder + "/file" + std::to_string(i) + ".bin";
            FILE* pFile = std::fopen(sFile.c_str(), "wb");
            for (int64_t n = 0; n < nTotal / kFiles; n += int64_t(block.size()))
            {
                // Only byte 0 changes between files; the rest of each block is the same noise.
                block[0] = char(i); // every file differs
                std::fwrite(block.data(), 1, block.size(), pFile);
            }
            std::fclose(pFile);
            tree.files.push_back(sFile);
            tree.nBytes += nTotal / kFiles;
        }
        return tree;
    }();
    return s_tree;
}

double PeakRssMb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MB; it is a peak and never
    // falls, so the difference measures growth.
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_PlainMd5(benchmark::State& state)
{
    const Tree& tree = TheTree();
    const double dBefore = PeakRssMb();
    for (auto _ : state)
        for (const std::string& s : tree.files)
        {
            uint8_t ac[16];
            // A failed checksum marks the run as skipped, but the remaining files are still hashed
            // in this iteration.
            if (!TNwEncryptor::CalculateFileChecksum(s.c_str(), ac))
                state.SkipWithError("unreadable file");
        }
    state.SetBytesProcessed(state.iterations() * tree.nBytes);
    state.counters["rss_growth_MB"] = PeakRssMb() - dBefore;
}
BENCHMARK(BM_PlainMd5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IndexRebuild(benchmark::State& state)
{
    const Tree& tree = TheTree();
    char acOld[4096];
    // The rebuild works on the current directory, so the benchmark moves into the scratch folder
    // and moves back at the end.
    if (!::getcwd(acOld, sizeof(acOld)) || ::chdir(tree.sDir.c_str()) != 0)
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const double dBefore = PeakRssMb();
    for (auto _ : state)
    {
        // A fresh tool for each iteration, so no state carries over; the rebuild only counts as
        // done when it succeeds and reports one file for each generated file.
        TUsUpdateTool tool;
        if (!tool.Update(false, false, false, TUtString(), TUtString(), false) ||
            tool.GetDoneCount() != int(tree.files.size()))
            state.SkipWithError("rebuild failed");
    }
    state.SetBytesProcessed(state.iterations() * tree.nBytes);
    state.counters["rss_growth_MB"] = PeakRssMb() - dBefore;
    // Failing to return to the old directory would leave later benchmarks in the wrong place, so
    // it aborts.
    if (::chdir(acOld) != 0)
        std::abort();
}
BENCHMARK(BM_IndexRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
