// Appending and formatting with TUtString, beside std::string doing the same
// work in the same run. The byte-by-byte append runs from 1 KB to 1 MB with a
// fitted complexity: it must come out linear, not quadratic.
#include "Utility/TUtString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
void AppendBytes(benchmark::State& state)
{
    // Sizes are 1 KB, 4 KB, 16 KB, 64 KB, 256 KB and 1 MB, multiplying by 4 each step.
    const int iBytes = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        TUtString s;
        for (int i = 0; i < iBytes; ++i)
            s += static_cast<char>('a' + (i & 15));
        benchmark::DoNotOptimize(s.GetBuffer());
    }
    // Passing the byte count as N lets the library fit the growth of time against size over all
    // the sizes.
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AppendBytes)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity();

void AppendBytesStd(benchmark::State& state)
{
    const int iBytes = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        std::string s;
        for (int i = 0; i < iBytes; ++i)
            s += static_cast<char>('a' + (i & 15));
        benchmark::DoNotOptimize(s.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AppendBytesStd)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity();

// Lines of a log-sized text appended one after the other.
void AppendLines(benchmark::State& state)
{
    const TUtString sLine("2026-1-5 9:7:0 TUtFile::Open() error ! open file a.txt Fail!\n");
    const int iLines = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        TUtString s;
        for (int i = 0; i < iLines; ++i)
            s += sLine;
        benchmark::DoNotOptimize(s.GetBuffer());
    }
    state.SetComplexityN(state.range(0));
    // Bytes per iteration are the line count times the line length.
    state.SetBytesProcessed(state.iterations() * state.range(0) * sLine.GetLength());
}
// Runs 64, 512, 4096 and 32768 lines, multiplying by 8 each step.
BENCHMARK(AppendLines)->RangeMultiplier(8)->Range(64, 1 << 15)->Complexity();

void Format(benchmark::State& state)
{
    TUtString s;
    int i = 0;
    for (auto _ : state)
    {
        // The counter changes each call, so every format produces new text into the same string.
        s.Format("stub name:%s(%d,%d), reason:%s", "gamebase", ++i, 7, "time out");
        benchmark::DoNotOptimize(s.GetBuffer());
    }
}
BENCHMARK(Format);

void FormatStd(benchmark::State& state)
{
    std::string s;
    char acBuffer[1024];
    int i = 0;
    for (auto _ : state)
    {
        // The formatted text is far shorter than the 1024-byte buffer, so snprintf returns the
        // full length and assign copies exactly that many bytes.
        int iLength = std::snprintf(acBuffer, sizeof(acBuffer), "stub name:%s(%d,%d), reason:%s", "gamebase",
                                    ++i, 7, "time out");
        s.assign(acBuffer, static_cast<size_t>(iLength));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(FormatStd);

void AppendFormat(benchmark::State& state)
{
    const int iLines = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        TUtString s;
        for (int i = 0; i < iLines; ++i)
            s.AppendFormat("%d:%s;", i, "entry");
        benchmark::DoNotOptimize(s.GetBuffer());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(AppendFormat)->RangeMultiplier(8)->Range(64, 1 << 15)->Complexity();
} // namespace
