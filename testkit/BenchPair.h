// A path and its baseline timed side by side in one benchmark: both run in
// every iteration, going first by turns, and the benchmark reports the time
// of one call of each and their ratio (the pair of PairedTiming.h, with the
// times per call beside the ratio and a choice of clock). Measured so, the
// ratio of one run stays steady on a shared machine where two separate
// figures drift apart. bench.sh gathers every counter named "ratio" (or
// ending in "_ratio", or of the form "x_to_y") into its summary. Only
// benchmark programs include this header.
#pragma once

#include "testkit/PairedTiming.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <string>

namespace dvbench
{
// Processor time of this thread (user and system): what the work costs,
// without the time other processes take the core away.
using dvtest::ThreadSeconds;

// Wall time: for work that waits on another process.
inline double WallSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

class PairTimer
{
public:
    explicit PairTimer(double (*pfnClock)() = &ThreadSeconds) : m_pfnClock(pfnClock) {}

    // Run f, add its time to the path's or the baseline's and return it.
    template <class F> double Path(F&& f) { return Add(m_dPath, f); }
    template <class F> double Base(F&& f) { return Add(m_dBase, f); }
    // Both, going first by turns (the one that runs second finds the caches
    // warm with what both touch, or pays for what the first left pending);
    // the path's time.
    template <class P, class B> double Both(P&& path, B&& base)
    {
        double d = 0;
        if ((m_bPathFirst = !m_bPathFirst))
        {
            d = Path(path);
            Base(base);
        }
        else
        {
            Base(base);
            d = Path(path);
        }
        return d;
    }

    // Counters "path_<unit>" and "base_<unit>": the time of one call (given
    // the calls per iteration) in "ns", "us" or "ms"; "ratio": path time over
    // baseline time.
    void Report(benchmark::State& state, double dCallsPerIteration, const char* pcUnit = "ns") const
    {
        const double dScale = pcUnit[0] == 'm' ? 1e3 : pcUnit[0] == 'u' ? 1e6 : 1e9;
        const double dCalls = double(state.iterations()) * dCallsPerIteration;
        if (dCalls <= 0)
            return;
        state.counters[std::string("path_") + pcUnit] = m_dPath / dCalls * dScale;
        state.counters[std::string("base_") + pcUnit] = m_dBase / dCalls * dScale;
        state.counters["ratio"] = m_dBase > 0 ? m_dPath / m_dBase : 0;
    }
    double PathSeconds() const { return m_dPath; }
    double BaseSeconds() const { return m_dBase; }

private:
    template <class F> double Add(double& dSum, F& f)
    {
        const double t0 = m_pfnClock();
        f();
        const double d = m_pfnClock() - t0;
        dSum += d;
        return d;
    }

    double (*m_pfnClock)();
    double m_dPath = 0, m_dBase = 0;
    bool m_bPathFirst = false;
};
} // namespace dvbench
