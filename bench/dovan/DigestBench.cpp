// MD5 and CRC-32 over one 64 MB buffer, beside the OpenSSL and zlib baselines
// on the same buffer in the same run.
#include "Utility/TUtCRC32.h"
#include "Utility/TUtMD5.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <vector>

namespace
{
const std::vector<uint8_t>& Buffer()
{
    // Built once, on the first call and so outside any timed loop, then shared by all four
    // benchmarks, so each pair digests the same bytes.
    static const std::vector<uint8_t> s_buffer = []
    {
        // 64u << 20 is 67,108,864 bytes.
        std::vector<uint8_t> v(64u << 20);
        uint32_t x = 0x2545F491u;
        for (auto& b : v)
        {
            // Xorshift with shifts 13, 17 and 5 from a fixed seed gives the same contents every
            // run; each step keeps the low byte.
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = uint8_t(x);
        }
        return v;
    }();
    return s_buffer;
}

void BM_Md5(benchmark::State& state)
{
    const auto& buffer = Buffer();
    // 16 bytes hold one MD5 digest.
    uint8_t ac[16];
    for (auto _ : state)
    {
        TUtMd5(buffer.data(), buffer.size(), ac);
        benchmark::DoNotOptimize(ac);
    }
    // Iterations times the buffer size, so the reported rate is bytes per second and comparable
    // across the four benchmarks.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

void BM_Md5_OpenSSL(benchmark::State& state)
{
    const auto& buffer = Buffer();
    uint8_t ac[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    for (auto _ : state)
    {
        // No engine is given; n receives the digest length.
        EVP_Digest(buffer.data(), buffer.size(), ac, &n, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(ac);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

void BM_Crc32(benchmark::State& state)
{
    const auto& buffer = Buffer();
    uint32_t n = 0;
    for (auto _ : state)
    {
        TUtCrc32(buffer.data(), buffer.size(), &n);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

void BM_Crc32_Zlib(benchmark::State& state)
{
    const auto& buffer = Buffer();
    uLong n = 0;
    for (auto _ : state)
    {
        // Starts from the initial value 0 on every pass; the 64 MB size fits in uInt.
        n = crc32(0L, buffer.data(), uInt(buffer.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
} // namespace

// Each pass over 64 MB takes milliseconds, so all four report in that unit.
BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32_Zlib)->Unit(benchmark::kMillisecond);
