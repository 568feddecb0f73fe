// One update pass of the sync system: P peers (sync stubs) over O owner
// objects of E integer elements, with 1 % or 100 % of the objects changed
// before the pass; counters give the bytes sent per pass. BM_UpdateVsRaw
// runs, in every iteration, the pass of one peer and the plain way of the
// same job: the same changed values written raw into a stream with the same
// fields (per message the record count, per record its length, the type-id,
// the element count, each element's index and value), a new message every
// 60 records; it reports us per pass of each and their ratio. The pass
// walks only the views with something to send: within 3x of the raw writes
// at 1 % changed of 1000 and of 10000 objects, and at 100 % within 10x and
// growing with the objects alone (10x the objects, at most 12x the time:
// BM_UpdateGrowth times both sizes in one run, from the same cache state;
// BM_UpdateGrowthSameChanged the same number changed in both, at most
// 1.5x). Beside them, a proxy's read and apply of one changed record.
#include "Distributed/TDsStub.h"
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScInteger.h"
#include "Sync/TScStreamMsg.h"
#include "Sync/TScSyncObj.h"
#include "Sync/TScSyncSystem.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"
#include "testkit/BenchPair.h"
#include "testkit/StandInStub.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
const int kBits = 10; // range 0..1000

class CountingStub : public dvtest::StandInStub
{
public:
    explicit CountingStub(int iID) : StandInStub(7, iID) {}
    bool SendMsg(TDsMsg* pMsg, bool) override
    {
        if (TUtMemoryStream* p = pMsg->GetSendStream())
            m_llBytes += p->GetByteSize();
        return true;
    }
    long long m_llBytes = 0;
};

class System : public TScSyncSystem
{
public:
    System() : TScSyncSystem(0.2f) {}
    TDsStub* FindStub(const TUtIntTypeIntID& pair) const override
    {
        return pair.m_iID >= 1 && size_t(pair.m_iID) <= m_stubs.size() ? m_stubs[size_t(pair.m_iID - 1)].get()
                                                                       : nullptr;
    }
    std::vector<std::unique_ptr<CountingStub>> m_stubs;
};

class Obj : public TScSyncObj
{
public:
    Obj(System& sync, int iID, int iElements) : TScSyncObj(&sync)
    {
        for (int i = 0; i < iElements; ++i)
        {
            m_elements.push_back(std::make_unique<TScInteger>(0));
            m_elements.back()->SetRange(0, 1000, false);
            m_elements.back()->SetSyncLevel(5);
            AddSyncElement(m_elements.back().get());
        }
        SetSyncTypeID(1, iID);
    }
    ~Obj() override { ClearSyncTypeID(); }
    std::vector<std::unique_ptr<TScInteger>> m_elements;
};

void NoReports(int, int, const char*, const char*) {}

struct Rig
{
    Rig(int iPeers, int iObjects, int iElements)
    {
        for (int p = 1; p <= iPeers; ++p)
            sync.m_stubs.push_back(std::make_unique<CountingStub>(p));
        for (int o = 1; o <= iObjects; ++o)
        {
            objs.push_back(std::make_unique<Obj>(sync, o, iElements));
            for (int p = 1; p <= iPeers; ++p)
                static_cast<TScConnectedSyncObj*>(sync.AddConnectedSyncBase(objs.back().get(), {7, p}))
                    ->SetUpdateChangedEnabled(true);
        }
    }
    System sync;
    std::vector<std::unique_ptr<Obj>> objs;
};

// Args: peers, objects, elements, percent changed.
void BM_UpdatePass(benchmark::State& state)
{
    TUtSetReportHook(&NoReports);
    Rig rig(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    const int iStep = state.range(3) >= 100 ? 1 : 100;
    int iValue = 0;
    long long llBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ++iValue;
        for (size_t o = 0; o < rig.objs.size(); o += size_t(iStep))
            for (auto& e : rig.objs[o]->m_elements)
                *e = iValue % 1000;
        state.ResumeTiming();
        for (int p = 1; p <= int(state.range(0)); ++p)
        {
            TScSyncStub* pSyncStub = rig.sync.FindSyncStub({7, p});
            pSyncStub->SendUpdateChangedMsg(rig.sync.FindStub({7, p}));
        }
    }
    for (auto& s : rig.sync.m_stubs)
        llBytes += s->m_llBytes;
    state.counters["bytes_per_pass"] = benchmark::Counter(double(llBytes) / double(state.iterations()));
    TUtSetReportHook(nullptr);
}

void Args(benchmark::internal::Benchmark* b)
{
    for (int iPeers : {1, 50})
        for (int iObjects : {100, 10000})
            for (int iPercent : {1, 100})
                b->Args({iPeers, iObjects, 4, iPercent});
}

// The changed objects' records written raw as the pass lays them out; the
// bytes of the messages.
long long RawPass(TUtMemoryStream& stream, int iObjects, int iStep, int iElements, int iValue)
{
    const int iIndexBits = int(TUtBitsNeeded(uint32_t(iElements + 1)));
    const int iRecordBits = 18 + 32 + iIndexBits + iElements * (iIndexBits + kBits);
    long long llBytes = 0;
    int iRecords = 0;
    stream.Reset();
    for (int o = 0; o < iObjects; o += iStep)
    {
        if (iRecords == 0)
            stream.WriteInt(0, 6);
        stream.WriteInt(iRecordBits, 18);
        stream.WriteInt((1 << 24) | (o + 1), 32);
        stream.WriteInt(iElements, iIndexBits);
        for (int e = 0; e < iElements; ++e)
        {
            stream.WriteInt(e, iIndexBits);
            stream.WriteInt(iValue, kBits);
        }
        if (++iRecords == TScMsgT::MAX_RECORDS || o + iStep >= iObjects)
        {
            const uint32_t uEnd = stream.GetBitSize();
            stream.SetBitPos(0);
            stream.WriteInt(iRecords, 6);
            stream.SetBitPos(uEnd);
            llBytes += stream.GetByteSize();
            stream.Reset();
            iRecords = 0;
        }
    }
    return llBytes;
}

// Args: objects, percent changed; one peer, 4 elements.
void BM_UpdateVsRaw(benchmark::State& state)
{
    TUtSetReportHook(&NoReports);
    const int iObjects = int(state.range(0)), iElements = 4;
    Rig rig(1, iObjects, iElements);
    const int iStep = state.range(1) >= 100 ? 1 : 100;
    TScSyncStub* pSyncStub = rig.sync.FindSyncStub({7, 1});
    TDsStub* pStub = rig.sync.FindStub({7, 1});
    TUtMemoryStream stream(TScMsgUpdateChanged::BYTE_SIZE);
    stream.SetCheckedMode(false);
    dvbench::PairTimer timer;
    int iValue = 0;
    long long llRawBytes = 0;
    for (auto _ : state)
    {
        ++iValue;
        for (size_t o = 0; o < rig.objs.size(); o += size_t(iStep))
            for (auto& e : rig.objs[o]->m_elements)
                *e = iValue % 1000;
        state.SetIterationTime(
            timer.Both([&] { pSyncStub->SendUpdateChangedMsg(pStub); },
                       [&] { llRawBytes += RawPass(stream, iObjects, iStep, iElements, iValue % 1000); }));
        benchmark::DoNotOptimize(stream.GetBuffer());
    }
    timer.Report(state, 1, "us");
    const double dIterations = double(state.iterations());
    state.counters["bytes_per_pass"] = double(rig.sync.m_stubs[0]->m_llBytes) / dIterations;
    state.counters["raw_bytes"] = double(llRawBytes) / dIterations;
    TUtSetReportHook(nullptr);
}

// Reads and writes a block four times the second-level cache (4 MB when the
// system does not say), so that the cache holds none of what ran before.
class CacheSweep
{
public:
    CacheSweep()
    {
        const long lLevel2 = ::sysconf(_SC_LEVEL2_CACHE_SIZE);
        m_bytes.resize(size_t(lLevel2 > 0 ? lLevel2 : 1 << 20) * 4);
    }
    void operator()()
    {
        for (size_t i = 0; i < m_bytes.size(); i += 64)
            m_bytes[i] = uint8_t(m_bytes[i] + 1);
        benchmark::DoNotOptimize(m_bytes.data());
        benchmark::ClobberMemory();
    }

private:
    std::vector<uint8_t> m_bytes;
};

// The growth of the pass with the objects, measured in one run: a rig of O
// objects and one of 10 O (one peer, 4 elements, all changed), the two by
// turns. Before each timed pass, untimed, its rig's values change and a sweep
// clears the second-level cache, so both passes start from the same state:
// nothing of either rig in it. Timed as separate benchmarks, one after the
// other, the sizes do not: 1000 objects (about 1 MB) stay in that cache from
// pass to pass where 10000 cannot, and each row meets whatever load the
// machine has at its own moment. "ratio" is the time of the large pass over
// the small one's: at most 12 for a pass linear in the objects. TimeGrowth
// times the two; iChanged objects of each change before its pass (0: all).
void TimeGrowth(benchmark::State& state, int iObjects, int iChanged)
{
    TUtSetReportHook(&NoReports);
    const int iElements = 4;
    Rig small(1, iObjects, iElements), large(1, iObjects * 10, iElements);
    dvbench::PairTimer timer;
    CacheSweep sweep;
    int iValue = 0;
    // The values changed, the cache swept, then the pass of the rig alone
    // timed: path for the large rig, baseline for the small one.
    auto pass = [&](Rig& rig, bool bLarge)
    {
        const size_t uStep = iChanged > 0 ? rig.objs.size() / size_t(iChanged) : 1;
        for (size_t o = 0; o < rig.objs.size(); o += uStep)
            for (auto& e : rig.objs[o]->m_elements)
                *e = iValue % 1000;
        sweep();
        TScSyncStub* pSyncStub = rig.sync.FindSyncStub({7, 1});
        TDsStub* pStub = rig.sync.FindStub({7, 1});
        auto run = [&] { pSyncStub->SendUpdateChangedMsg(pStub); };
        return bLarge ? timer.Path(run) : timer.Base(run);
    };
    bool bLargeFirst = false;
    for (auto _ : state)
    {
        ++iValue;
        double d = 0;
        if ((bLargeFirst = !bLargeFirst))
        {
            d = pass(large, true);
            pass(small, false);
        }
        else
        {
            pass(small, false);
            d = pass(large, true);
        }
        state.SetIterationTime(d);
    }
    timer.Report(state, 1, "us");
    TUtSetReportHook(nullptr);
}

void BM_UpdateGrowth(benchmark::State& state)
{
    TimeGrowth(state, int(state.range(0)), 0);
}

// The growth of the pass with the objects when the same number of them
// changed: a rig of O objects and one of 10 O, each with C objects changed
// before its pass, timed as BM_UpdateGrowth times them. The pass walks only
// the views with something to send, so "ratio" (large over small) stays
// near 1: at most 1.5.
void BM_UpdateGrowthSameChanged(benchmark::State& state)
{
    TimeGrowth(state, int(state.range(0)), int(state.range(1)));
}

// A proxy reads and applies one changed record of E elements.
void BM_ProxyReadApply(benchmark::State& state)
{
    TUtSetReportHook(&NoReports);
    System ownerSide, proxySide;
    ownerSide.m_stubs.push_back(std::make_unique<CountingStub>(1));
    proxySide.m_stubs.push_back(std::make_unique<CountingStub>(1));
    const int iElements = int(state.range(0));
    Obj owner(ownerSide, 1, iElements), proxy(proxySide, 1, iElements);
    auto* pOwnerView = static_cast<TScConnectedSyncObj*>(ownerSide.AddConnectedSyncBase(&owner, {7, 1}));
    proxy.Connect({7, 1}, 0);
    proxySide.SyncProcess(1, 0.1f);
    proxy.SetConnectionState(CON_STATE_CONNECTED);
    auto* pProxyView = static_cast<TScConnectedSyncObj*>(proxySide.FindConnectedSyncBase({7, 1}, &proxy));
    TUtMemoryStream record(16384);
    record.SetCheckedMode(false);
    int iValue = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ++iValue;
        for (auto& e : owner.m_elements)
            *e = iValue % 1000;
        record.Reset();
        owner.WriteContent(&record, pOwnerView, TScWriteOptions());
        record.SetBitPos(0);
        state.ResumeTiming();
        proxy.ReadContent(&record, pProxyView, false, true);
        proxy.ApplyReceivedContent();
    }
    TUtSetReportHook(nullptr);
}
} // namespace

BENCHMARK(BM_UpdatePass)->Apply(Args)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateVsRaw)
    ->ArgNames({"objects", "percent"})
    ->ArgsProduct({{100, 1000, 10000}, {1, 100}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateGrowth)
    ->ArgName("objects")
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateGrowthSameChanged)
    ->ArgNames({"objects", "changed"})
    ->Args({1000, 10})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProxyReadApply)->Arg(4)->Arg(32);
