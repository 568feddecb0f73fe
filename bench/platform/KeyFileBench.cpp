// Loading a key file of n distinct labels ("k<i in hex>=<i mod 10>", 9 bytes a
// line at 100,000 labels, under the 1 MB cap), plus a lookup.
// The time per label must stay flat as n grows: the reported complexity is O(n).
#include "platform/KeyFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
std::string Label(const char* pcPrefix, int i)
{
    char acLabel[32];
    std::snprintf(acLabel, sizeof acLabel, "%s%x", pcPrefix, unsigned(i));
    return acLabel;
}

std::string KeyText(int iLabels)
{
    std::string sText;
    sText.reserve(size_t(iLabels) * 10);
    for (int i = 0; i < iLabels; ++i)
        sText += Label("k", i) + "=" + char('0' + i % 10) + "\n";
    return sText;
}

void BM_KeyFileLoadLabels(benchmark::State& state)
{
    const int iLabels = int(state.range(0));
    const std::string sText = KeyText(iLabels);
    if (sText.size() > plat::KeyFile::MAX_FILE_BYTES)
    {
        state.SkipWithError("the text passes the key file's size cap");
        return;
    }
    for (auto _ : state)
    {
        plat::KeyFile file;
        file.LoadFromText(sText, "bench.cfg");
        benchmark::DoNotOptimize(file.Has(Label("K", iLabels - 1)));
    }
    state.SetComplexityN(iLabels);
    state.SetItemsProcessed(state.iterations() * iLabels);
    state.SetBytesProcessed(state.iterations() * int64_t(sText.size()));
}
BENCHMARK(BM_KeyFileLoadLabels)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The later of two equal labels replaces the earlier: every line after the first
// half repeats a label in upper case.
void BM_KeyFileLoadRepeatedLabels(benchmark::State& state)
{
    const int iLabels = int(state.range(0));
    std::string sText = KeyText(iLabels / 2);
    for (int i = 0; i < iLabels / 2; ++i)
        sText += Label("K", i) + "=x\n";
    for (auto _ : state)
    {
        plat::KeyFile file;
        file.LoadFromText(sText, "bench.cfg");
        benchmark::DoNotOptimize(file.Count());
    }
    state.SetItemsProcessed(state.iterations() * iLabels);
}
BENCHMARK(BM_KeyFileLoadRepeatedLabels)->Arg(100000)->Unit(benchmark::kMillisecond);
} // namespace
