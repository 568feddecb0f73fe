// 10 million synchronised values through their value fields: a TScInteger of
// range 0..100 (7 bits) and a TScFloat of range 0..10 with error 0.0001 (17
// bits), each given the next value and encoded, then decoded and applied;
// beside writing and reading the same fields of the same widths straight into
// a TUtMemoryStream in the same run. The elements are meant to stay within
// twice the stream's time.
#include "Sync/TScFloat.h"
#include "Sync/TScInteger.h"
#include "Utility/TUtMemoryStream.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Measures how fast 10 million values go through TScInteger and TScFloat elements, and how fast
// the same fields go straight through a TUtMemoryStream. One shared table, built lazily, supplies
// the values and their precomputed fields. Each benchmark takes range(0): 0 selects the integer
// path and 1 the float path. Encode and write benchmarks reset the stream every iteration. Decode
// and read benchmarks fill the stream once before timing and then rewind it in each iteration.
const size_t kValues = 10000000;
// The integer values run from 0 to 100, which is 101 values, so they fit in 7 bits (2^7 = 128).
const int kIntBits = 7;
// The float fields are 0.0001 steps up to about 99999, which fit in 17 bits (2^17 = 131072).
const int kFloatBits = 17;

struct Values
{
    std::vector<int> ints;
    std::vector<float> floats;
    // The fields the elements write for them: offsets and float steps.
    std::vector<int> intFields;
    std::vector<int> floatFields;
};

const Values& TheValues()
{
    // This function-local static is built on the first call only, so every benchmark reads the
    // same 10 million entries and only the first caller pays for building them.
    static const Values s_values = []
    {
        Values v;
        v.ints.resize(kValues);
        v.floats.resize(kValues);
        v.intFields.resize(kValues);
        v.floatFields.resize(kValues);
        // An xorshift32 generator with a fixed nonzero seed gives the same sequence on every run;
        // a zero state would stay zero forever.
        uint32_t x = 0x9E3779B9u;
        for (size_t i = 0; i < kValues; ++i)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            v.ints[i] = int(x % 101);
            // x % 100000 steps of 0.0001 keep every float between 0 and 9.9999, inside the
            // element's range of 0..10.
            v.floats[i] = float(x % 100000) * 0.0001f;
            v.intFields[i] = v.ints[i];
            // The field is the number of 0.0001 steps, truncated; for example, 1.2345 gives about
            // 12345, and float rounding can move it by one.
            v.floatFields[i] = int(std::trunc(double(v.floats[i]) / double(0.0001f)));
        }
        return v;
    }();
    return s_values;
}

int32_t BufferBytes(int iBits)
{
    // Bits for every field, rounded down to bytes, plus 16 spare bytes. For example, 7 bits gives
    // 70,000,000 / 8 + 16 = 8,750,016 bytes.
    return int32_t(uint64_t(kValues) * uint64_t(iBits) / 8 + 16);
}

struct Elements
{
    Elements()
    {
        // Both the sender and the receiver are built this way, so the decode reads fields of the
        // same width the encode wrote.
        i.SetRange(0, 100, false);
        f.SetRange(0, 10, false);
        f.SetError(0.0001f);
    }
    TScInteger i;
    TScFloat f;
};

void BM_SyncValueEncode(benchmark::State& state)
{
    const bool bFloat = state.range(0) != 0;
    const Values& v = TheValues();
    Elements e;
    TUtMemoryStream s(BufferBytes(bFloat ? kFloatBits : kIntBits), true);
    bool bOk = true;
    for (auto _ : state)
    {
        // Reset makes the stream hold exactly one pass, which the bit-size check after the loop
        // depends on.
        s.Reset();
        if (bFloat)
        {
            for (size_t k = 0; k < kValues; ++k)
            {
                e.f.__SetValue(v.floats[k]);
                bOk &= e.f.SerializeTo(s);
            }
        }
        else
        {
            for (size_t k = 0; k < kValues; ++k)
            {
                e.i.__SetValue(v.ints[k]);
                bOk &= e.i.SerializeTo(s);
            }
        }
        // These two calls keep the compiler from dropping the stream writes as unused.
        benchmark::DoNotOptimize(s.GetBuffer());
        benchmark::ClobberMemory();
    }
    // With &=, a single failed write marks the whole run. The size must equal one pass; for
    // example, 10,000,000 × 7 = 70,000,000 bits.
    if (!bOk || s.GetBitSize() != kValues * uint32_t(bFloat ? kFloatBits : kIntBits))
        state.SkipWithError("encode failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
    state.SetLabel(bFloat ? "TScFloat 17 bits" : "TScInteger 7 bits");
}
BENCHMARK(BM_SyncValueEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StreamFieldWrite(benchmark::State& state)
{
    const bool bFloat = state.range(0) != 0;
    const Values& v = TheValues();
    const std::vector<int>& fields = bFloat ? v.floatFields : v.intFields;
    const int iBits = bFloat ? kFloatBits : kIntBits;
    TUtMemoryStream s(BufferBytes(iBits), true);
    bool bOk = true;
    for (auto _ : state)
    {
        s.Reset();
        for (size_t k = 0; k < kValues; ++k)
            bOk &= s.WriteInt(fields[k], iBits);
        benchmark::DoNotOptimize(s.GetBuffer());
        benchmark::ClobberMemory();
    }
    if (!bOk)
        state.SkipWithError("write failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
    state.SetLabel(bFloat ? "17 bits" : "7 bits");
}
BENCHMARK(BM_StreamFieldWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SyncValueDecode(benchmark::State& state)
{
    const bool bFloat = state.range(0) != 0;
    const Values& v = TheValues();
    Elements sender, receiver;
    TUtMemoryStream s(BufferBytes(bFloat ? kFloatBits : kIntBits), true);
    // The values are encoded once, untimed, so the timed loop measures decoding only.
    for (size_t k = 0; k < kValues; ++k)
    {
        if (bFloat)
        {
            sender.f.__SetValue(v.floats[k]);
            sender.f.SerializeTo(s);
        }
        else
        {
            sender.i.__SetValue(v.ints[k]);
            sender.i.SerializeTo(s);
        }
    }
    bool bOk = true;
    double dSum = 0;
    for (auto _ : state)
    {
        // Rewinding makes each iteration read the same fields from the first bit.
        s.SetBitPos(0);
        dSum = 0;
        for (size_t k = 0; k < kValues; ++k)
        {
            if (bFloat)
            {
                bOk &= receiver.f.SerializeFrom(s, false);
                // Summing the decoded values keeps the reads from being optimised away.
                dSum += receiver.f.GetValue();
            }
            else
            {
                bOk &= receiver.i.SerializeFrom(s, false);
                dSum += receiver.i.GetValue();
            }
        }
        benchmark::DoNotOptimize(dSum);
    }
    if (!bOk)
        state.SkipWithError("decode failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
    state.SetLabel(bFloat ? "TScFloat 17 bits" : "TScInteger 7 bits");
}
BENCHMARK(BM_SyncValueDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StreamFieldRead(benchmark::State& state)
{
    const bool bFloat = state.range(0) != 0;
    const Values& v = TheValues();
    const std::vector<int>& fields = bFloat ? v.floatFields : v.intFields;
    const int iBits = bFloat ? kFloatBits : kIntBits;
    TUtMemoryStream s(BufferBytes(iBits), true);
    // The stream is filled once, untimed, and its write results are not checked; the read loop
    // reports any failure.
    for (size_t k = 0; k < kValues; ++k)
        s.WriteInt(fields[k], iBits);
    bool bOk = true;
    for (auto _ : state)
    {
        s.SetBitPos(0);
        int64_t llSum = 0;
        int iField = 0;
        for (size_t k = 0; k < kValues; ++k)
        {
            bOk &= s.ReadInt(iField, iBits);
            llSum += iField;
        }
        benchmark::DoNotOptimize(llSum);
    }
    if (!bOk)
        state.SkipWithError("read failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
    state.SetLabel(bFloat ? "17 bits" : "7 bits");
}
BENCHMARK(BM_StreamFieldRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
