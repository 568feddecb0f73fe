// Loading a table of 100,000 cells (10,000 rows of 10 columns of short texts)
// from its text form and from its binary form, and reading and uncompressing
// the same .btb bytes raw. The .btb load should stay within 2x of the raw read:
// it adds only the walk over the body and one string per cell.
// BM_BtbVsRaw runs both in every iteration (processor time of the thread) and
// reports ms per load of each and their ratio. The table loaded is released
// between the two, untimed, and so is the heap's merging of its freed cells:
// neither side pays for the cells of the load before. Beside the times it
// reports the page faults of each call: fresh memory the load touches costs a
// fault per page, and on a busy machine that can outweigh the walk itself.
#include "Utility/TUtFormat.h"
#include "Utility/TUtTable.h"
#include "testkit/BenchPair.h"
#include "testkit/ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int kRows = 10000;
const int kColumns = 10;

std::string TempBase()
{
    static dvtest::ScratchFolder s_dir("dv_tablebench");
    return s_dir / "table";
}

// Both forms of the table, written once.
const std::string& Files()
{
    static const std::string s_sBase = []
    {
        static const char* const apcWords[] = {"长剑",      "sword", "12345", "",
                                               "盾牌,木制", "0.75",  "lobby", "#7"};
        TUtTable table;
        TUtTableListData* pTable = new TUtTableListData;
        pTable->SetTableID(0);
        const int32_t aiSizes[] = {kRows, kColumns};
        pTable->SetDimensions(aiSizes, 2);
        uint32_t x = 0x2545F491u;
        for (int i = 0; i < kRows * kColumns; ++i)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            pTable->SetCell(i, i % kColumns == 0 ? TUtString(i / kColumns) : TUtString(apcWords[x % 8]));
        }
        table.AddTable(pTable);
        const std::string sBase = TempBase();
        table.Save(sBase.c_str(), true);
        table.Save(sBase.c_str(), false);
        return sBase;
    }();
    return s_sBase;
}

struct Cleanup
{
    ~Cleanup()
    {
        ::unlink((TempBase() + ".btb").c_str());
        ::unlink((TempBase() + ".tab").c_str());
    }
} s_Cleanup;

// Page faults of this thread so far.
int64_t ThreadFaults()
{
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The table is handed back so that its release is not timed as part of the load.
std::unique_ptr<TUtTable> LoadForm(const char* pcExtension)
{
    std::unique_ptr<TUtTable> pTable(new TUtTable);
    const bool bOK = pTable->Load((Files() + pcExtension).c_str());
    benchmark::DoNotOptimize(bOK);
    return pTable;
}

// What the .btb load cannot avoid: reading the file and uncompressing its body.
void RawRead(std::vector<uint8_t>& plain)
{
    FILE* pFile = std::fopen((Files() + ".btb").c_str(), "rb");
    std::vector<uint8_t> file;
    uint8_t ac[65536];
    for (size_t n; (n = std::fread(ac, 1, sizeof ac, pFile)) > 0;)
        file.insert(file.end(), ac, ac + n);
    std::fclose(pFile);
    const uint32_t uPacked = TUtGetU32(file.data());
    const uint8_t* pEnd = file.data() + 4 + uPacked;
    const uint32_t uPlain = TUtGetU32(pEnd);
    plain.resize(uPlain);
    uLongf n = uPlain;
    uncompress(plain.data(), &n, file.data() + 4, uPacked);
}

void BM_LoadTab(benchmark::State& state)
{
    Files();
    for (auto _ : state)
    {
        std::unique_ptr<TUtTable> pTable = LoadForm(".tab");
        state.PauseTiming();
        pTable.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows * kColumns);
}

void BM_LoadBtb(benchmark::State& state)
{
    Files();
    for (auto _ : state)
    {
        std::unique_ptr<TUtTable> pTable = LoadForm(".btb");
        state.PauseTiming();
        pTable.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows * kColumns);
}

void BM_RawReadUncompress(benchmark::State& state)
{
    Files();
    std::vector<uint8_t> plain;
    for (auto _ : state)
    {
        RawRead(plain);
        benchmark::DoNotOptimize(plain.data());
    }
}

void BM_BtbVsRaw(benchmark::State& state)
{
    Files();
    std::vector<uint8_t> plain;
    dvbench::PairTimer timer;
    int64_t iPathFaults = 0, iBaseFaults = 0;
    for (auto _ : state)
    {
        std::unique_ptr<TUtTable> pTable;
        state.SetIterationTime(timer.Both(
            [&]
            {
                const int64_t iBefore = ThreadFaults();
                pTable = LoadForm(".btb");
                iPathFaults += ThreadFaults() - iBefore;
            },
            [&]
            {
                const int64_t iBefore = ThreadFaults();
                RawRead(plain);
                iBaseFaults += ThreadFaults() - iBefore;
            }));
        benchmark::DoNotOptimize(plain.data());
        pTable.reset();
        // The heap merges the freed cells at its next large request: made
        // here, untimed, so that neither side pays for it.
        void* pLarge = std::malloc(1 << 16);
        benchmark::DoNotOptimize(pLarge);
        std::free(pLarge);
    }
    timer.Report(state, 1, "ms");
    if (state.iterations() > 0)
    {
        state.counters["path_faults"] = double(iPathFaults) / double(state.iterations());
        state.counters["base_faults"] = double(iBaseFaults) / double(state.iterations());
    }
}
} // namespace

BENCHMARK(BM_LoadTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBtb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BtbVsRaw)->UseManualTime()->Unit(benchmark::kMillisecond);
