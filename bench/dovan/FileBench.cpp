// A 10 MB compressed body written through TUtFile in 4 KB pieces and read back
// whole, beside the same job done the plain way in the same run: compress2
// and uncompress of the same bytes, in memory (through_file:0, the goal's
// baseline: within 1.1x) or with the block (packed size, packed bytes, plain
// size) written to a file with one fwrite and read back with one fread in
// between (through_file:1). Besides zlib (and the disk) the file only copies
// the bytes into its buffer and out of it. BM_FileBodyVsZlib runs both in
// every iteration (processor time of the thread), after one untimed round of
// each, and reports ms per round trip of each and their ratio.
#include "Utility/TUtFile.h"
#include "Utility/TUtFormat.h"
#include "testkit/BenchPair.h"
#include "testkit/ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const size_t kBodySize = 10u << 20;
const uint32_t kPiece = 4096;

// Text-like bytes: words from a small vocabulary, so zlib has work to do.
const std::vector<uint8_t>& Body()
{
    static const std::vector<uint8_t> s_body = []
    {
        static const char* const apcWords[] = {"player ", "room ", "lobby ", "card ", "table ", "score ",
                                               "friend ", "mail ", "item ",  "bank ", "12345 ", "\n"};
        std::vector<uint8_t> v;
        v.reserve(kBodySize);
        uint32_t x = 0x2545F491u;
        while (v.size() < kBodySize)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            for (const char* p = apcWords[x % 12]; *p && v.size() < kBodySize; ++p)
                v.push_back(static_cast<uint8_t>(*p));
        }
        return v;
    }();
    return s_body;
}

std::string TempName()
{
    static dvtest::ScratchFolder s_dir("dv_filebench");
    return s_dir / "body.bin";
}

void FileRoundTrip(const std::string& sName, std::vector<uint8_t>& back)
{
    const std::vector<uint8_t>& body = Body();
    {
        TUtFile out(sName.c_str(), TUtFile::MODE_BINARY | TUtFile::MODE_WRITE | TUtFile::MODE_COMPRESS);
        for (size_t i = 0; i < body.size(); i += kPiece)
            out.Write(body.data() + i, kPiece);
    }
    TUtFile in(sName.c_str(), TUtFile::MODE_BINARY | TUtFile::MODE_READ | TUtFile::MODE_COMPRESS);
    in.Read(back.data(), static_cast<uint32_t>(back.size()));
}

// The plain way: compress2 and uncompress of the same bytes; through the
// file, the block bytes (packed size, packed bytes, plain size) also written
// with one fwrite and read back with one fread in between.
void ZlibRoundTrip(const std::string& sName, std::vector<uint8_t>& packed, std::vector<uint8_t>& back,
                   bool bThroughFile)
{
    const std::vector<uint8_t>& body = Body();
    uLongf n = packed.size() - 8;
    compress2(packed.data() + 4, &n, body.data(), body.size(), Z_DEFAULT_COMPRESSION);
    if (bThroughFile)
    {
        TUtPutU32(packed.data(), uint32_t(n));
        TUtPutU32(packed.data() + 4 + n, uint32_t(body.size()));
        FILE* pOut = std::fopen(sName.c_str(), "wb");
        std::fwrite(packed.data(), 1, n + 8, pOut);
        std::fclose(pOut);
        FILE* pIn = std::fopen(sName.c_str(), "rb");
        const size_t got = std::fread(packed.data(), 1, n + 8, pIn);
        std::fclose(pIn);
        if (got != n + 8)
            return;
    }
    uLongf m = back.size();
    uncompress(back.data(), &m, packed.data() + 4, n);
}

void BM_FileBody(benchmark::State& state)
{
    const std::string sName = TempName();
    std::vector<uint8_t> back(Body().size());
    for (auto _ : state)
    {
        FileRoundTrip(sName, back);
        benchmark::DoNotOptimize(back.data());
    }
    ::unlink(sName.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Body().size()));
}

void BM_ZlibBaseline(benchmark::State& state)
{
    const std::string sName = TempName();
    std::vector<uint8_t> packed(compressBound(Body().size()) + 8);
    std::vector<uint8_t> back(Body().size());
    for (auto _ : state)
    {
        ZlibRoundTrip(sName, packed, back, false);
        benchmark::DoNotOptimize(back.data());
    }
    ::unlink(sName.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Body().size()));
}

// range(0): 0 the baseline in memory, 1 through the file as well.
void BM_FileBodyVsZlib(benchmark::State& state)
{
    const bool bThroughFile = state.range(0) != 0;
    const std::string sName = TempName();
    std::vector<uint8_t> packed(compressBound(Body().size()) + 8);
    std::vector<uint8_t> back(Body().size());
    // One round of each untimed: the first round pays for the heap and the
    // file growing to their size, which a one-iteration run would charge to
    // the side that happens to go first.
    FileRoundTrip(sName, back);
    ZlibRoundTrip(sName + ".plain", packed, back, bThroughFile);
    dvbench::PairTimer timer;
    for (auto _ : state)
    {
        state.SetIterationTime(timer.Both([&] { FileRoundTrip(sName, back); }, [&]
                                          { ZlibRoundTrip(sName + ".plain", packed, back, bThroughFile); }));
        benchmark::DoNotOptimize(back.data());
    }
    ::unlink(sName.c_str());
    ::unlink((sName + ".plain").c_str());
    timer.Report(state, 1, "ms");
}
} // namespace

BENCHMARK(BM_FileBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileBodyVsZlib)
    ->ArgName("through_file")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
