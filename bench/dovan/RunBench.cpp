// The run loop's pacing: how close frames start to their due time and how much
// of a core an idle loop takes; and the cost of the clocks and of one frame.
#include "Utility/TUtRun.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtTimer.h"
#include "testkit/QuietReports.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace
{

double CpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double WallSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// An idle program: frames that do nothing, measured against their due time.
class PacingRun : public TUtRun
{
public:
    explicit PacingRun(int iFrames) : m_iFrames(iFrames) {}

    void Tick(bool bPumpMessages) override
    {
        const float fOffset = GetFrameClock()->Elapsed() - GetFrameDueTime();
        if (m_kOffsets.empty())
        {
            m_dCpuStart = CpuSeconds();
            m_dWallStart = WallSeconds();
        }
        m_kOffsets.push_back(fOffset);
        TUtRun::Tick(bPumpMessages);
        if (static_cast<int>(m_kOffsets.size()) > m_iFrames)
        {
            m_dCpu = CpuSeconds() - m_dCpuStart;
            m_dWall = WallSeconds() - m_dWallStart;
            SetQuit(true);
        }
    }

    int m_iFrames;
    std::vector<float> m_kOffsets;
    double m_dCpuStart = 0, m_dWallStart = 0, m_dCpu = 0, m_dWall = 0;
};

void NoOp(int, int, float) {}

// Run(60) for 4 seconds (one report window) with two idle timers bound, as
// the client binds its frame and system timers.
void BM_RunPacing60(benchmark::State& state)
{
    TUtReportHook pfnOld = TUtSetReportHook(&dvtest::QuietReport);
    TUtFastTimer::IsUsable(); // the fast counter's rate, outside the measurement
    for (auto _ : state)
    {
        PacingRun kRun(240);
        kRun.AddTimer(60.0f, &NoOp, 3, true);
        kRun.AddTimer(30.0f, &NoOp, 3, false);
        kRun.Run(60.0f, false);

        std::vector<float> kOffsets(kRun.m_kOffsets.begin() + 1, kRun.m_kOffsets.end());
        std::sort(kOffsets.begin(), kOffsets.end());
        const auto Pick = [&](double dShare)
        { return 1000.0 * kOffsets[static_cast<size_t>(dShare * (kOffsets.size() - 1))]; };
        state.counters["frames"] = static_cast<double>(kOffsets.size());
        state.counters["cpu_pct"] = 100.0 * kRun.m_dCpu / kRun.m_dWall;
        state.counters["early_max_ms"] = -Pick(0.0);
        state.counters["late_median_ms"] = Pick(0.5);
        state.counters["late_p99_ms"] = Pick(0.99);
        state.counters["late_max_ms"] = Pick(1.0);
        // Frames that started between 1 ms before and 1 ms after their due time.
        const auto iIn = std::count_if(kOffsets.begin(), kOffsets.end(),
                                       [](float f) { return f >= -0.001f && f <= 0.001f; });
        state.counters["in_window_pct"] =
            100.0 * static_cast<double>(iIn) / static_cast<double>(kOffsets.size());
    }
    TUtSetReportHook(pfnOld);
}
BENCHMARK(BM_RunPacing60)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TimerElapsed(benchmark::State& state)
{
    TUtTimer kTimer(-1.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(kTimer.Elapsed());
}
BENCHMARK(BM_TimerElapsed);

void BM_FastTimerElapsed(benchmark::State& state)
{
    TUtFastTimer kTimer(-1.0f);
    kTimer.Reset(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(kTimer.Elapsed());
}
BENCHMARK(BM_FastTimerElapsed);

// One frame's work of the loop itself: eight bound slots, none due.
void BM_RunTickEightSlots(benchmark::State& state)
{
    TUtRun kRun;
    for (int i = 0; i < TUT_RUN_MAXTIMERS; ++i)
        kRun.AddTimer(1.0f, &NoOp, 3, true);
    kRun.Tick(false);
    for (auto _ : state)
        kRun.Tick(false);
}
BENCHMARK(BM_RunTickEightSlots);

} // namespace
