// What the application core adds to every received message and every
// system-loop pass: the routing to a system by id, the own table with its
// notice to every system, and a pass over the stub managers (each timed by
// its profiling scope).
#include "Distributed/TDsApp.h"
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsStubManager.h"
#include "Distributed/TDsSystem.h"
#include "Utility/TUtReport.h"
#include "testkit/QuietReports.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

// A message with base type 118, which is among the registered system ids 110..119, and id 3; its
// serialization reads and writes nothing, so only the application's handling is timed.
class SyncMsg : public TDsMsg
{
public:
    SyncMsg() { SetBaseType(118); }
    int GetID() const override { return 3; }
    const char* GetClassName() const override { return "SyncMsg"; }
    bool SerializeTo(TUtStream&) override { return true; }
    bool SerializeFrom(TUtStream&) override { return true; }
};

// Every HandleMsg call and every connect notice adds one to m_iSeen; HandleMsg returns true while
// the raised count is positive.
class BenchSystem : public TDsSystem
{
public:
    explicit BenchSystem(int iID) : m_iID(iID) {}
    TUtString GetName() const override { return "Bench"; }
    int GetSystemID() const override { return m_iID; }
    bool RegisterFactoryEntries() override { return true; }
    bool HandleMsg(TDsMsg*, TDsStub*) override { return ++m_iSeen > 0; }
    void OnStubConnected(TDsMsg*, TDsStub*) override { ++m_iSeen; }
    int m_iID;
    int m_iSeen = 0;
};

// Run only counts its calls, so a loop pass costs the application's own work around five trivial
// managers.
class BenchManager : public TDsStubManager
{
public:
    explicit BenchManager(int iType)
        : TDsStubManager(nullptr, nullptr, 1, TDS_SM_TYPE_CONNECTOR, TDS_SM_CLS_TYPE_STD), m_iType(iType)
    {
    }
    int GetStubType() const override { return m_iType; }
    void Run(int, float) override { ++m_iRuns; }
    int m_iType;
    int m_iRuns = 0;
};

// An application with ten systems (ids 110..119) and five stub managers.
struct BenchApp
{
    // Every system and manager is registered before Initialize; the vectors own them, while the
    // application is given raw pointers.
    BenchApp()
    {
        for (int i = 0; i < 10; ++i)
        {
            kSystems.emplace_back(new BenchSystem(110 + i));
            app.RegisterSystem(kSystems.back().get());
        }
        for (int i = 0; i < 5; ++i)
        {
            kManagers.emplace_back(new BenchManager(220 + i));
            app.RegisterStubManager(kManagers.back().get());
        }
        app.Initialize();
    }
    TDsApp app;
    std::vector<std::unique_ptr<BenchSystem>> kSystems;
    std::vector<std::unique_ptr<BenchManager>> kManagers;
};

void BM_AppRouteToSystem(benchmark::State& state)
{
    // Reports are silenced for the whole run; the inner block ends before the old hook is
    // restored, so tearing the application down also stays quiet.
    TUtReportHook pfnOld = TUtSetReportHook(&dvtest::QuietReport);
    {
        BenchApp bench;
        SyncMsg msg;
        for (auto _ : state)
            benchmark::DoNotOptimize(bench.app.HandleMsg(&msg, nullptr));
    }
    TUtSetReportHook(pfnOld);
}
BENCHMARK(BM_AppRouteToSystem);

void BM_AppConnectNoticeToTenSystems(benchmark::State& state)
{
    TUtReportHook pfnOld = TUtSetReportHook(&dvtest::QuietReport);
    {
        BenchApp bench;
        // The connect notice is handled with a null stub, as the SyncMsg is; each of the ten
        // systems' counts rises on every pass.
        TDsMsgStubConnected msg;
        for (auto _ : state)
            benchmark::DoNotOptimize(bench.app.HandleMsg(&msg, nullptr));
    }
    TUtSetReportHook(pfnOld);
}
BENCHMARK(BM_AppConnectNoticeToTenSystems);

void BM_AppSystemLoopPass(benchmark::State& state)
{
    TUtReportHook pfnOld = TUtSetReportHook(&dvtest::QuietReport);
    {
        BenchApp bench;
        for (auto _ : state)
            bench.app.RunSystems(1, 1.0f / 30.0f);
    }
    TUtSetReportHook(pfnOld);
}
BENCHMARK(BM_AppSystemLoopPass);

} // namespace
