/*
 * Checks the process-wide system monitor and its free functions against a faked machine. With no
 * monitor, every processor figure reads zero. Create connects and measures each processor,
 * TUtUpdateCpuLoad turns the change in the faked stat counters into percentages, and Destroy
 * returns the figures to zero. Memory figures come from the faked meminfo text even without a
 * connected monitor, while free swap needs one. Disk figures, the keyed-value parser, the report
 * lines and a check on the real machine follow. Each test that makes a monitor destroys it before
 * it ends, so the next test starts without one.
 */
#include "Utility/TUtSystemMonitor.h"

#include "Utility/TUtCpuInfo.h"

#include "SystemInfoFakes.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cstdio>

namespace
{
// The processor information of the real machine, measured once for the
// whole program (the other tests create and destroy monitors of their own).
CPUInfo& SharedRealCpuInfo()
{
    // A function-local static is built on the first call only, so the real processors are measured
    // once however many tests ask for it.
    static CPUInfo s_kInfo;
    return s_kInfo;
}

// Returns a temporary file holding the text, rewound so a reader starts at its first byte; the
// caller closes it.
FILE* TextFile(const char* pcText)
{
    FILE* p = std::tmpfile();
    std::fputs(pcText, p);
    std::rewind(p);
    return p;
}
} // namespace

TEST(SystemMonitorThreads, FiguresBeforeAndAfterCreate)
{
    fake::InstantMeasure kMeasure;
    fake::FakeMachine m;
    // Destroy comes first so that no monitor left by an earlier test answers; without one, the
    // processor getters all read zero.
    TUtSystemMonitor::Destroy();
    EXPECT_EQ(TUtGetCpuCount(), 0);
    EXPECT_EQ(TUtGetCpuClock(0), 0);
    EXPECT_EQ(TUtGetCpuLoad(0), 0.0);
    TUtUpdateCpuLoad();
    m.files["/proc/meminfo"] = "MemTotal: 16318244 kB\nMemAvailable: 8000000 kB\nSwapFree: 39936000 kB\n";
    EXPECT_EQ(TUtGetFreeSwapKB(), 0); // needs a connected monitor

    // Three pairs make three processors; the first of each pair counts busy time and the second
    // idle time, as the loads below show.
    m.SetStat({{10, 10}, {10, 10}, {10, 10}});
    ASSERT_TRUE(TUtSystemMonitor::Create());
    EXPECT_EQ(TUtGetCpuCount(), 3);
    EXPECT_EQ(TUtGetCpuClock(2), 1002);
    EXPECT_EQ(TUtGetCpuClock(3), 0);
    // Against the previous counts, processor 0 gains 10 busy and 10 idle (50%), processor 1 gains
    // 20 busy and no idle (100%), and processor 2 gains only 20 idle (0%).
    m.SetStat({{20, 20}, {30, 10}, {10, 30}});
    TUtUpdateCpuLoad();
    EXPECT_DOUBLE_EQ(TUtGetCpuLoad(0), 50.0);
    EXPECT_DOUBLE_EQ(TUtGetCpuLoad(1), 100.0);
    EXPECT_DOUBLE_EQ(TUtGetCpuLoad(2), 0.0);
    // Index 3 lies past the three processors; its 50 matches the sums, 30 busy against 30 idle.
    EXPECT_DOUBLE_EQ(TUtGetCpuLoad(3), 50.0);
    EXPECT_EQ(TUtGetFreeSwapKB(), 39936000);
    // Memory is not capped to 4 GB in kilobytes.
    EXPECT_EQ(TUtGetTotalMemoryKB(), 16318244u);
    EXPECT_EQ(TUtGetFreeMemoryKB(), 8000000u);

    // A second Create replaces the first and measures again.
    TUtSystemMonitor* pFirst = TUtSystemMonitor::GetCurrent();
    ASSERT_TRUE(TUtSystemMonitor::Create());
    // Three processors measured by each of the two Creates give 6.
    EXPECT_EQ(fake::InstantMeasure::Count().load(), 6);
    EXPECT_EQ(TUtGetCpuLoad(0), 0.0);
    (void)pFirst;
    TUtSystemMonitor::Destroy();
    EXPECT_EQ(TUtSystemMonitor::GetCurrent(), nullptr);
    EXPECT_EQ(TUtGetCpuCount(), 0);
}

TEST(SystemMonitorThreads, AFailedConnectionLeavesAMonitorWithoutProcessorFigures)
{
    fake::InstantMeasure kMeasure;
    fake::FakeMachine m;
    m.files["/proc/meminfo"] = "MemTotal: 2048 kB\nMemAvailable: 1024 kB\nSwapFree: 5 kB\n";
    // No stat lines are faked here, so the connection fails, yet a monitor is still made and stays
    // current.
    EXPECT_FALSE(TUtSystemMonitor::Create());
    EXPECT_TRUE(fake::Reported("|Could not connect. \n"));
    ASSERT_NE(TUtSystemMonitor::GetCurrent(), nullptr);
    EXPECT_FALSE(TUtSystemMonitor::GetCurrent()->IsConnected());
    EXPECT_EQ(TUtGetCpuCount(), 0);
    EXPECT_EQ(TUtGetFreeSwapKB(), 0);
    // Total memory comes from meminfo even without a connection; free swap does not.
    EXPECT_EQ(TUtGetTotalMemoryKB(), 2048u);
    EXPECT_EQ(fake::InstantMeasure::Count().load(), 0);
    TUtSystemMonitor::Destroy();
}

TEST(SystemMonitorThreads, DiskFiguresOfTheCurrentFolder)
{
    fake::FakeMachine m;
    // Blocks are 4096 bytes, so 262144 of them make 1024 MB: 500 give 512000 MB total, and the
    // fourth field, 120, gives 122880 MB free; the third field, 130, is in neither figure.
    m.disk = plat::DiskFacts{4096, 500ull * 262144, 130ull * 262144, 120ull * 262144};
    EXPECT_EQ(TUtGetDiskFreeMB(), 122880u);
    EXPECT_EQ(TUtGetDiskTotalMB(), 512000u);
    // When the disk query fails, both figures fall back to 0.
    m.diskOk = false;
    EXPECT_EQ(TUtGetDiskFreeMB(), 0u);
    EXPECT_EQ(TUtGetDiskTotalMB(), 0u);
}

TEST(SystemMonitorThreads, SumsTheValuesAfterAKey)
{
    struct Case
    {
        const char* pcText;
        int iSum;
    } cases[] = {
        {"SwapTotal:  2048 kB\nSwapFree:       1024 kB\n", 1024},
        {"SwapFree: 1024 kB\nswapfree: 24 kB\n", 1048},
        {"MemFree: 5 kB\n", 0},
        {"SwapFree:", 0},
        {"", 0},
    };
    // The key matches regardless of letter case and every matching line adds its number; a key
    // with no number after it, a file without the key, or an empty file sum to 0.
    for (const Case& c : cases)
    {
        FILE* p = TextFile(c.pcText);
        EXPECT_EQ(TUtSumKeyedValues(p, "SWAPFREE:"), c.iSum) << c.pcText;
        std::fclose(p);
    }
    EXPECT_EQ(TUtSumKeyedValues(nullptr, "SWAPFREE:"), 0);
}

TEST(SystemMonitorThreads, SystemReportLines)
{
    fake::InstantMeasure kMeasure;
    fake::FakeMachine m;
    // One processor, so the report holds a single #0 line.
    m.processors = {0};
    m.SetStat({{10, 10}});
    m.files["/proc/meminfo"] = "MemTotal: 2048 kB\nMemAvailable: 1024 kB\nSwapFree: 5 kB\n";
    TUtLogSystemReport();
    EXPECT_TRUE(fake::Reported("Cpu Information|"));
    EXPECT_TRUE(fake::Reported("| #0 Cpu Power 1000 Usage  0.000000  MIPS 1000.000000 "));
    EXPECT_TRUE(fake::Reported("|Free Memory 1024 KB"));
    EXPECT_TRUE(fake::Reported("|Free Swap 5 KB"));
    EXPECT_TRUE(fake::Reported("|Total Memory 2048 KB"));
    EXPECT_TRUE(fake::Reported("<<<<<<<<<<<testing linux Parser>>>>>>>>|"));
    TUtSystemMonitor::Destroy();
}

TEST(SystemMonitorThreads, TheRealMachineCountsEveryUsableProcessor)
{
    CPUInfo& k = SharedRealCpuInfo();
    cpu_set_t set;
    // The count must equal the processors this process may run on, which the affinity set gives.
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    EXPECT_EQ(k.GetCount(), CPU_COUNT(&set));
    for (int i = 0; i < k.GetCount(); ++i)
        EXPECT_GT(k.GetMeasuredClock(i), 0) << i;
    EXPECT_TRUE(k.UpdateLoad());
    EXPECT_GT(TUtGetTotalMemoryKB(), 0u);
    EXPECT_GE(TUtGetTotalMemoryKB(), TUtGetFreeMemoryKB());
    EXPECT_GT(TUtGetDiskTotalMB(), 0u);
}
