// Benchmarks that compare two jobs doing the same work time both in every
// iteration on the thread's processor clock, so that the machine's load
// weighs on both alike, and report the ratio of their totals as a counter.
// Only benchmark programs include this header.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>

namespace dvtest
{
inline double ThreadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Each job returns what it made; that is released after its clock stopped.
// The iteration time is the first job's (register with UseManualTime), and
// the counter is first / second.
template <class TFirst, class TSecond>
void TimePair(benchmark::State& state, TFirst first, TSecond second, const char* pcCounter)
{
    double dFirst = 0, dSecond = 0;
    for (auto _ : state)
    {
        double t0 = ThreadSeconds(), t1 = 0;
        {
            auto made = first();
            t1 = ThreadSeconds();
            benchmark::DoNotOptimize(made);
        }
        const double t2 = ThreadSeconds();
        double t3 = 0;
        {
            auto made = second();
            t3 = ThreadSeconds();
            benchmark::DoNotOptimize(made);
        }
        dFirst += t1 - t0;
        dSecond += t3 - t2;
        state.SetIterationTime(t1 - t0);
    }
    state.counters[pcCounter] = dSecond > 0 ? dFirst / dSecond : 0;
}
} // namespace dvtest
