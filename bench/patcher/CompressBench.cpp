// Whole-file gzip through TUtCompress (zlib's gzip file functions at their default
// level 6) beside the gzip program at levels 1 and 6 on the same 8 MB in the same
// run: compression, decompression, and the comparison of a gzip file with its
// source. Wall time (the gzip program runs as a child process, started without a
// shell); bytes_per_second counts plain bytes.
#include "Utility/TUtCompress.h"
#include "platform/Process.h"
#include "testkit/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const size_t kDataSize = 8u << 20;

// The scratch folder with data.bin (text-like bytes with a binary stretch in every
// 64 KB), data.bin.gz made by TUtCompress, and tool.bin for the gzip program.
const std::string& Folder()
{
    static const std::string s_sDir = []
    {
        static dvtest::ScratchFolder s_scratch("dv_gzbench");
        std::string sTemplate = s_scratch.Path();
        if (sTemplate.empty())
            std::abort();
        static const char* const apcWords[] = {"player ", "room ", "lobby ",  "card ", "table ", "score ",
                                               "patch ",  "file ", "update ", "md5 ",  "12345 ", "\n"};
        std::string data;
        data.reserve(kDataSize);
        uint32_t x = 0x2545F491u;
        while (data.size() < kDataSize)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            if (data.size() % 65536 < 4096)
                data += static_cast<char>(x);
            else
                data += apcWords[x % 12];
        }
        data.resize(kDataSize);
        std::ofstream(sTemplate + "/data.bin", std::ios::binary) << data;
        std::ofstream(sTemplate + "/tool.bin", std::ios::binary) << data;
        return sTemplate;
    }();
    // Registered once the name exists, so that it runs before the name goes.
    static const int s_iCleanUp = std::atexit(
        []
        {
            for (const char* pcName : {"data.bin", "data.bin.gz", "out.bin", "tool.bin", "tool.bin.gz"})
                ::unlink((s_sDir + "/" + pcName).c_str());
            ::rmdir(s_sDir.c_str());
        });
    (void)s_iCleanUp;
    return s_sDir;
}

std::string In(const char* pcName)
{
    return Folder() + "/" + pcName;
}

// The functions write their progress lines to standard output, where the results
// go too: while a benchmark runs they go nowhere.
class QuietStdout
{
public:
    QuietStdout() : m_saved(::dup(1))
    {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        ::dup2(m_saved, 1);
        ::close(m_saved);
    }

private:
    int m_saved;
};

bool RunGzip(const std::vector<std::string>& args)
{
    const plat::ProcessId pid = plat::StartProcess("gzip", args, nullptr);
    int code = -1;
    return pid != 0 && plat::WaitProcess(pid, true, &code) && code == 0;
}

void Finish(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

void BM_CompressFile(benchmark::State& state)
{
    QuietStdout quiet;
    for (auto _ : state)
        if (!TUtCompress::CompressFile(In("data.bin").c_str(), In("data.bin.gz").c_str()))
            state.SkipWithError("CompressFile failed");
    Finish(state);
}

void BM_UnCompressFile(benchmark::State& state)
{
    QuietStdout quiet;
    TUtCompress::CompressFile(In("data.bin").c_str(), In("data.bin.gz").c_str());
    for (auto _ : state)
        if (!TUtCompress::UnCompressFile(In("data.bin.gz").c_str(), In("out.bin").c_str()))
            state.SkipWithError("UnCompressFile failed");
    Finish(state);
}

void BM_FileCompareEx(benchmark::State& state)
{
    QuietStdout quiet;
    TUtCompress::CompressFile(In("data.bin").c_str(), In("data.bin.gz").c_str());
    for (auto _ : state)
        if (!TUtFileCompareEx(In("data.bin.gz").c_str(), In("data.bin").c_str()))
            state.SkipWithError("TUtFileCompareEx found a difference");
    Finish(state);
}

// gzip -N -k -f tool.bin: tool.bin.gz beside it.
void BM_GzipProgram(benchmark::State& state)
{
    const std::string sLevel = "-" + std::to_string(state.range(0));
    for (auto _ : state)
        if (!RunGzip({sLevel, "-k", "-f", "--", In("tool.bin")}))
            state.SkipWithError("gzip did not run");
    Finish(state);
}

// gzip -d -k -f tool.bin.gz: tool.bin again.
void BM_GunzipProgram(benchmark::State& state)
{
    if (!RunGzip({"-" + std::to_string(state.range(0)), "-k", "-f", "--", In("tool.bin")}))
        state.SkipWithError("gzip did not run");
    for (auto _ : state)
        if (!RunGzip({"-d", "-k", "-f", "--", In("tool.bin.gz")}))
            state.SkipWithError("gzip -d did not run");
    Finish(state);
}
} // namespace

BENCHMARK(BM_CompressFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GzipProgram)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnCompressFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GunzipProgram)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileCompareEx)->Unit(benchmark::kMillisecond)->UseRealTime();
