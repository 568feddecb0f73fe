// One update pass of the sync system: P peers (sync stubs) over O owner
// objects of E integer elements, with 1 % or 100 % of the objects changed
// before the pass; counters give the bytes sent per pass. Beside it, the
// same values written raw into a stream of the same widths in the same run,
// and a proxy's read and apply of one changed record.
#include "Distributed/TDsStub.h"
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScInteger.h"
#include "Sync/TScStreamMsg.h"
#include "Sync/TScSyncObj.h"
#include "Sync/TScSyncSystem.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"
#include "testkit/StandInStub.h"

#include <benchmark/benchmark.h>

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

// The same changed values written raw, per peer.
void BM_RawStream(benchmark::State& state)
{
    const int iPeers = int(state.range(0)), iObjects = int(state.range(1)), iElements = int(state.range(2));
    const int iStep = state.range(3) >= 100 ? 1 : 100;
    TUtMemoryStream stream(16384);
    stream.SetCheckedMode(false);
    int iValue = 0;
    for (auto _ : state)
    {
        ++iValue;
        for (int p = 0; p < iPeers; ++p)
        {
            stream.Reset();
            for (int o = 0; o < iObjects; o += iStep)
            {
                if (stream.GetBitSize() > 16384 * 8 - 4096)
                    stream.Reset();
                stream.WriteInt(o, 32);
                for (int e = 0; e < iElements; ++e)
                    stream.WriteInt(iValue % 1000, kBits);
            }
        }
        benchmark::DoNotOptimize(stream.GetBuffer());
    }
}

void Args(benchmark::internal::Benchmark* b)
{
    for (int iPeers : {1, 50})
        for (int iObjects : {100, 10000})
            for (int iPercent : {1, 100})
                b->Args({iPeers, iObjects, 4, iPercent});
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
        owner.WriteContent(&record, pOwnerView, false, true, true, false);
        record.SetBitPos(0);
        state.ResumeTiming();
        proxy.ReadContent(&record, pProxyView, false, true);
        proxy.ApplyReceivedContent();
    }
    TUtSetReportHook(nullptr);
}
} // namespace

BENCHMARK(BM_UpdatePass)->Apply(Args)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawStream)->Apply(Args)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProxyReadApply)->Arg(4)->Arg(32);
