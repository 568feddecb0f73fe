// Writing and reading back 10 million ints of mixed widths (1 to 32 bits)
// through TUtMemoryStream, plain and typed, beside a minimal unchecked bit
// packer on 64-bit words doing the same work in the same run. Plain writing is
// meant to stay at least half as fast as the baseline's writing:
// BM_StreamWriteVsPacker times both in every iteration and reports their
// ratio (stream time over packer time, at most 2).
#include "Utility/TUtMemoryStream.h"
#include "testkit/BenchPair.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
// Ten million fields make each pass long enough that the times are reported in milliseconds; every
// loop below runs over all of them.
const size_t kFields = 10000000;

struct Fields
{
    std::vector<int> values;
    std::vector<uint8_t> widths;
    uint64_t ulBits = 0;
    // The sum wraps modulo 2^32, and the read benchmarks compare their wrapped sums with it.
    uint32_t uSum = 0; // of the values, to check what is read back
};

const Fields& MixedFields()
{
    // Built once on first use, so the cost of generating the fields stays outside every timed
    // loop.
    static const Fields s_fields = []
    {
        Fields f;
        f.values.resize(kFields);
        f.widths.resize(kFields);
        // A fixed seed for a 32-bit xorshift, so every run packs the same widths and values.
        uint32_t x = 0x9E3779B9u;
        for (size_t i = 0; i < kFields; ++i)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // The top five bits give 0..31, so widths run from 1 to 32; a second xorshift step
            // then draws the value.
            const uint32_t uBits = 1 + (x >> 27); // 1..32
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            f.widths[i] = uint8_t(uBits);
            // Width 32 keeps all the bits, because shifting 1u by 32 is undefined; narrower widths
            // are masked, e.g. width 5 keeps x & 31.
            f.values[i] = int(uBits == 32 ? x : x & ((1u << uBits) - 1));
            f.ulBits += uBits;
            f.uSum += uint32_t(f.values[i]);
        }
        return f;
    }();
    return s_fields;
}

// The baseline: no checks, no framing, whole 64-bit words.
class WordPacker
{
public:
    explicit WordPacker(uint64_t* pWords) : m_pWords(pWords) {}
    void Put(uint32_t uValue, uint32_t uBits)
    {
        // Bits fill the accumulator from the low end; m_uFill is always below 64 here, so the
        // shift is defined.
        m_ulAcc |= uint64_t(uValue) << m_uFill;
        m_uFill += uBits;
        if (m_uFill >= 64)
        {
            *m_pWords++ = m_ulAcc;
            m_uFill -= 64;
            // The value's bits that did not fit go into the new word. Example: fill 60 plus 10
            // bits gives 70, so four bits go out with the word, fill drops to 6 and the
            // accumulator takes uValue >> 4.
            m_ulAcc = m_uFill ? uint64_t(uValue) >> (uBits - m_uFill) : 0;
        }
    }
    void Flush()
    {
        // A partly filled last word is written too; an empty accumulator is not.
        if (m_uFill)
            *m_pWords++ = m_ulAcc;
    }

private:
    uint64_t* m_pWords;
    uint64_t m_ulAcc = 0;
    uint32_t m_uFill = 0;
};

class WordUnpacker
{
public:
    explicit WordUnpacker(const uint64_t* pWords) : m_pWords(pWords) {}
    uint32_t Get(uint32_t uBits)
    {
        const uint64_t uWord = m_ulPos >> 6;
        const uint32_t uShift = uint32_t(m_ulPos & 63);
        // Reads from the bit position; a field that crosses a word boundary takes its high bits
        // from the next word, which the spare words after the packed data keep in bounds.
        uint64_t v = m_pWords[uWord] >> uShift;
        if (uShift + uBits > 64)
            v |= m_pWords[uWord + 1] << (64 - uShift);
        m_ulPos += uBits;
        return uint32_t(v & ((uint64_t(1) << uBits) - 1));
    }

private:
    const uint64_t* m_pWords;
    uint64_t m_ulPos = 0;
};

void PackAll(uint64_t* pWords, const Fields& f)
{
    WordPacker p(pWords);
    for (size_t i = 0; i < kFields; ++i)
        p.Put(uint32_t(f.values[i]), f.widths[i]);
    p.Flush();
}

int32_t BufferBytes(bool bTyped)
{
    const Fields& f = MixedFields();
    // Packed bits rounded down to bytes, plus 16 spare bytes; the typed mode reserves 13 more bits
    // per field, 16,250,000 bytes for ten million fields.
    return int32_t((f.ulBits + (bTyped ? 13 * kFields : 0)) / 8 + 16);
}

void BM_BaselineWrite(benchmark::State& state)
{
    const Fields& f = MixedFields();
    // One word per 64 bits plus two spare: one for the flushed partial word and one for the
    // unpacker's look at the next word.
    std::vector<uint64_t> words(f.ulBits / 64 + 2);
    for (auto _ : state)
    {
        PackAll(words.data(), f);
        benchmark::DoNotOptimize(words.data());
        // Makes the packed words count as written, so the packing loop cannot be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFields));
}
BENCHMARK(BM_BaselineWrite)->Unit(benchmark::kMillisecond);

void BM_BaselineRead(benchmark::State& state)
{
    const Fields& f = MixedFields();
    std::vector<uint64_t> words(f.ulBits / 64 + 2);
    PackAll(words.data(), f);
    for (auto _ : state)
    {
        WordUnpacker u(words.data());
        uint32_t uSum = 0;
        for (size_t i = 0; i < kFields; ++i)
            uSum += u.Get(f.widths[i]);
        benchmark::DoNotOptimize(uSum);
        // The wrapped sum must equal the one taken when the fields were made, or the run is marked
        // as failed.
        if (uSum != f.uSum)
            state.SkipWithError("baseline read back wrong values");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFields));
}
BENCHMARK(BM_BaselineRead)->Unit(benchmark::kMillisecond);

void WriteAll(TUtMemoryStream& s, const Fields& f)
{
    for (size_t i = 0; i < kFields; ++i)
        s.WriteInt(f.values[i], f.widths[i]);
}

void BM_StreamWrite(benchmark::State& state)
{
    const bool bTyped = state.range(0) != 0;
    const Fields& f = MixedFields();
    TUtMemoryStream s(BufferBytes(bTyped), true);
    s.SetCheckedMode(bTyped);
    for (auto _ : state)
    {
        // Rewinds the stream so each iteration writes into the same buffer from the start.
        s.Reset();
        WriteAll(s, f);
        benchmark::DoNotOptimize(s.GetBuffer());
        benchmark::ClobberMemory();
    }
    // Checked once after the loop, so an error in any iteration fails the run without putting a
    // check in the timed loop.
    if (s.GetErrorState(false) != 0)
        state.SkipWithError("stream error");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFields));
    state.SetLabel(bTyped ? "typed" : "plain");
}
BENCHMARK(BM_StreamWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The plain stream's writes and the packer's, by turns in every iteration.
void BM_StreamWriteVsPacker(benchmark::State& state)
{
    const Fields& f = MixedFields();
    TUtMemoryStream s(BufferBytes(false), true);
    s.SetCheckedMode(false);
    std::vector<uint64_t> words(f.ulBits / 64 + 2);
    dvbench::PairTimer timer;
    for (auto _ : state)
    {
        // Manual time: each iteration's time comes from the pair timer, which times the stream
        // writes and the packer.
        state.SetIterationTime(timer.Both(
            [&]
            {
                s.Reset();
                WriteAll(s, f);
                benchmark::DoNotOptimize(s.GetBuffer());
                benchmark::ClobberMemory();
            },
            [&]
            {
                PackAll(words.data(), f);
                benchmark::DoNotOptimize(words.data());
                benchmark::ClobberMemory();
            }));
    }
    if (s.GetErrorState(false) != 0)
        state.SkipWithError("stream error");
    timer.Report(state, double(kFields), "ns");
}
BENCHMARK(BM_StreamWriteVsPacker)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StreamRead(benchmark::State& state)
{
    const bool bTyped = state.range(0) != 0;
    const Fields& f = MixedFields();
    TUtMemoryStream s(BufferBytes(bTyped), true);
    s.SetCheckedMode(bTyped);
    WriteAll(s, f);
    bool bOk = true;
    for (auto _ : state)
    {
        // Rewinds to the first bit so that every iteration reads the same ten million fields
        // again.
        s.SetBitPos(0);
        int iValue = 0;
        uint32_t uSum = 0;
        for (size_t i = 0; i < kFields; ++i)
        {
            bOk &= s.ReadInt(iValue, f.widths[i]);
            uSum += uint32_t(iValue);
        }
        benchmark::DoNotOptimize(uSum);
        // A false read or a wrong sum in any iteration clears bOk for good.
        bOk &= uSum == f.uSum;
    }
    if (!bOk || s.GetErrorState(false) != 0)
        state.SkipWithError("read failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kFields));
    state.SetLabel(bTyped ? "typed" : "plain");
}
BENCHMARK(BM_StreamRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
