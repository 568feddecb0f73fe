// A 10 MB compressed body written through TUtFile in 4 KB pieces and read back,
// beside compress2/uncompress of the same bytes in the same run. The file's time
// should stay within 1.3x of the baseline: its buffer grows geometrically, so the
// writes cost O(n) copies; the rest is zlib and the disk. BM_FileBodyVsZlib times
// both in every iteration (processor time) and reports their ratio.
#include "Utility/TUtFile.h"
#include "testkit/ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <ctime>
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

void ZlibRoundTrip(std::vector<uint8_t>& packed, std::vector<uint8_t>& back)
{
    const std::vector<uint8_t>& body = Body();
    uLongf n = packed.size();
    compress2(packed.data(), &n, body.data(), body.size(), Z_DEFAULT_COMPRESSION);
    uLongf m = back.size();
    uncompress(back.data(), &m, packed.data(), n);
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
    std::vector<uint8_t> packed(compressBound(Body().size()));
    std::vector<uint8_t> back(Body().size());
    for (auto _ : state)
    {
        ZlibRoundTrip(packed, back);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Body().size()));
}

// Seconds of processor time of this thread (user and system): steadier than the
// wall clock on a machine that is busy with other work.
double ThreadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_FileBodyVsZlib(benchmark::State& state)
{
    const std::string sName = TempName();
    std::vector<uint8_t> packed(compressBound(Body().size()));
    std::vector<uint8_t> back(Body().size());
    double dFile = 0, dZlib = 0;
    for (auto _ : state)
    {
        const double t0 = ThreadSeconds();
        FileRoundTrip(sName, back);
        const double t1 = ThreadSeconds();
        ZlibRoundTrip(packed, back);
        const double t2 = ThreadSeconds();
        dFile += t1 - t0;
        dZlib += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    ::unlink(sName.c_str());
    state.counters["file_to_zlib"] = dZlib > 0 ? dFile / dZlib : 0;
}
} // namespace

BENCHMARK(BM_FileBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileBodyVsZlib)->UseManualTime()->Unit(benchmark::kMillisecond);
