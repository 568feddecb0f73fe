#include "Utility/TUtCpuInfo.h"

#include "SystemInfoFakes.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(CpuInfoThreads, TablesAreSizedByTheProcessorCount)
{
    fake::InstantMeasure kMeasure;
    fake::FakeMachine m;
    m.processors.clear();
    for (int i = 0; i < 16; ++i)
        m.processors.push_back(i * 2); // a cpuset of every second processor
    std::vector<std::pair<uint64_t, uint64_t>> kStat(16, {100, 900});
    m.SetStat(kStat);
    CPUInfo k;
    ASSERT_EQ(k.GetCount(), 16);
    EXPECT_EQ(fake::InstantMeasure::Count().load(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(k.GetMeasuredClock(i), 1000 + 2 * i) << i;
    // Outside the tables: 0, never a stray read.
    EXPECT_EQ(k.GetMeasuredClock(16), 0);
    EXPECT_EQ(k.GetMeasuredClock(-1), 0);
    EXPECT_EQ(k.GetMaxClockSpeed(99), 0);

    // Busy 300 and idle 100 more on every processor: 75 percent, the total too.
    for (auto& p : kStat)
        p = {400, 1000};
    m.SetStat(kStat);
    EXPECT_TRUE(k.UpdateLoad());
    for (int i = 0; i <= 16; ++i)
        EXPECT_FLOAT_EQ(k.GetLoad(i), 75.0f) << i;
    EXPECT_EQ(k.GetLoad(17), 0.0f);
    EXPECT_TRUE(fake::FakeMachine::Reports().empty());
}

TEST(CpuInfoThreads, AProcessorWithoutAThreadCountsAsFinishedWithClockZero)
{
    fake::InstantMeasure kMeasure;
    fake::FakeMachine m;
    m.processors = {0, 1, 2, 3, 4};
    m.SetStat({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}});
    m.failPinAt = 2;
    {
        CPUInfo k;
        EXPECT_EQ(k.GetCount(), 5);
        const int aiClock[] = {1000, 1001, 0, 0, 0};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(k.GetMeasuredClock(i), aiClock[i]) << i;
        EXPECT_TRUE(fake::Reported("|SetThreadAffinityMask Error\n"));
    }
    fake::FakeMachine::Reports().clear();
    m.failPinAt = -1;
    m.starts = 0;
    m.failStartAt = 1;
    {
        CPUInfo k;
        const int aiClock[] = {1000, 0, 0, 0, 0};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(k.GetMeasuredClock(i), aiClock[i]) << i;
        EXPECT_TRUE(fake::Reported("|Creat Thread Error\n"));
    }
}

TEST(CpuInfoThreads, LoadsFromTwoSamples)
{
    fake::InstantMeasure kMeasure;
    fake::FakeMachine m;
    m.processors = {0, 1};
    const uint64_t uNearWrap = 0xFFFFFF00u;
    // Processor 1's counters pass 2^32 between the samples.
    m.SetStat({{100, 100}, {uNearWrap - 1000, 1000}});
    CPUInfo k;
    m.SetStat({{100, 100}, {uNearWrap - 1000 + 384, 1000 + 128}});
    EXPECT_TRUE(k.UpdateLoad());
    // Equal time stamps give 0.
    EXPECT_FLOAT_EQ(k.GetLoad(0), 0.0f);
    EXPECT_FLOAT_EQ(k.GetLoad(1), 75.0f);
    EXPECT_FLOAT_EQ(k.GetLoad(2), 75.0f);

    // Idle that steps back (I/O wait) is no more than the time that passed:
    // never outside 0 to 100.
    m.files["/proc/stat"] = "cpu0 200 0 0 200\ncpu1 99999 0 0 0\n";
    EXPECT_TRUE(k.UpdateLoad());
    EXPECT_FLOAT_EQ(k.GetLoad(0), 50.0f);
    for (int i = 0; i <= 2; ++i)
    {
        EXPECT_GE(k.GetLoad(i), 0.0f);
        EXPECT_LE(k.GetLoad(i), 100.0f);
    }

    // A processor missing from the kernel's list is reported; the rest is used.
    m.files["/proc/stat"] = "cpu0 300 0 0 300\n";
    EXPECT_TRUE(k.UpdateLoad());
    EXPECT_TRUE(fake::Reported("CPUInfo::GetValue|Size not match"));
    EXPECT_FLOAT_EQ(k.GetLoad(0), 50.0f);
}

TEST(CpuInfoThreads, UpdateLoadAfterAFailedSampleStartsAgain)
{
    fake::InstantMeasure kMeasure;
    fake::FakeMachine m;
    m.processors = {0};
    CPUInfo k; // no /proc/stat: no first sample
    EXPECT_EQ(k.GetCount(), 1);
    EXPECT_FALSE(k.UpdateLoad());
    EXPECT_EQ(k.GetLoad(0), 0.0f);

    m.SetStat({{100, 100}});
    EXPECT_TRUE(k.UpdateLoad()); // a new first sample, the loads unchanged
    EXPECT_EQ(k.GetLoad(0), 0.0f);
    m.SetStat({{150, 150}});
    EXPECT_TRUE(k.UpdateLoad());
    EXPECT_FLOAT_EQ(k.GetLoad(0), 50.0f);

    // The second sample failing leaves the loads as they were.
    m.files.clear();
    EXPECT_FALSE(k.UpdateLoad());
    EXPECT_FLOAT_EQ(k.GetLoad(0), 50.0f);
    m.SetStat({{150, 150}});
    EXPECT_TRUE(k.UpdateLoad());
    EXPECT_FLOAT_EQ(k.GetLoad(0), 50.0f);
}

TEST(CpuInfoThreads, BusyProcessorStaysWithinZeroToHundred)
{
    fake::InstantMeasure kMeasure;
    CPUInfo k;
    ASSERT_GT(k.GetCount(), 0);
    const int iProcessor = k.GetProcessors()[0];
    std::atomic<bool> bStop{false};
    std::thread kBusy(
        [&]
        {
            plat::PinThread(pthread_self(), iProcessor);
            while (!bStop.load(std::memory_order_relaxed))
            {
            }
        });
    ASSERT_TRUE(k.UpdateLoad());
    // Until the kernel has counted a few ticks on that processor.
    std::vector<plat::CpuTimes> kStart, kNow;
    std::vector<bool> kFound;
    ASSERT_TRUE(plat::ReadCpuTimes({iProcessor}, kStart, kFound));
    do
    {
        std::this_thread::yield();
        ASSERT_TRUE(plat::ReadCpuTimes({iProcessor}, kNow, kFound));
    } while (kNow[0].total - kStart[0].total < 5);
    ASSERT_TRUE(k.UpdateLoad());
    bStop = true;
    kBusy.join();
    for (int i = 0; i <= k.GetCount(); ++i)
    {
        EXPECT_GE(k.GetLoad(i), 0.0f) << i;
        EXPECT_LE(k.GetLoad(i), 100.0f) << i;
    }
    EXPECT_GT(k.GetLoad(0), 50.0f);
}

TEST(CpuInfoThreads, ClockMeasureCountsTicksPerMicrosecond)
{
    plat::ManualClock kClock;
    kClock.SetTscRate(2.0e9);
    kClock.SetAdvancePerRead(10000); // 10 microseconds per clock read
    {
        plat::ScopedClockSource kScope(kClock);
        // 5001 reads of a 50 ms wait less the 2 reads of the overhead run.
        EXPECT_EQ(ClockMeasure().GetValue(), 1999u);
        kClock.SetFailing(true);
        EXPECT_EQ(ClockMeasure().GetValue(), 0u);
    }
}
