// The process and server status records: their element lists (the wire
// order peers expect), ranges, the machine measurements from a fake machine,
// the moving averages and the report and table texts.
#include "Entities/VSvEnSyncSystem.h"
#include "Status/VSvEnProcessStatus.h"
#include "Status/VSvEnServerStatus.h"
#include "Status/VSvMovingAverage.h"
#include "Stubs/VSvStub.h"
#include "Utility/TUtCpuInfo.h"
#include "Utility/TUtSystemMonitor.h"
#include "platform/SystemFacts.h"
#include "testkit/QuietReports.h"

#include "MwTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Processors, /proc files and disk figures that the system monitor reads
// while the object lives; clocks are measured instantly at 2000 MHz.
class FakeMachine
{
public:
    // The previous source is copied before anything changes so that the destructor can put it
    // back. Current() is set first because none of the hooks capture anything. ReadFile and the
    // lambdas below reach this object only through that one static pointer, so only one
    // FakeMachine may be alive at a time.
    FakeMachine() : m_kPrevious(plat::GetSystemSource())
    {
        Current() = this;
        // Starting from the default source leaves every hook not replaced here working as it
        // normally does.
        plat::SystemSource kSource = plat::DefaultSystemSource();
        kSource.readFile = &ReadFile;
        // Every disk query, whatever its path, reports m_kDisk as it stands at that moment, so a
        // test may change it between updates.
        kSource.statDisk = [](const char*, plat::DiskFacts& out)
        {
            out = Current()->m_kDisk;
            return true;
        };
        // An empty processor list is reported as a failure, not as zero processors.
        kSource.usableProcessors = [](std::vector<int>& out)
        {
            out = Current()->m_kProcessors;
            return !out.empty();
        };
        kSource.pinThread = [](pthread_t, int) { return true; };
        plat::SetSystemSource(&kSource);
        // The old measure function is kept for the destructor. Every processor measures 2000 MHz,
        // and the ranking expectations are computed from that figure.
        m_pfnMeasure = CPUInfo::SetMeasureFunction([](int) { return uint32_t(2000); });
        // 1048576 kB in total is 1024 MB, and half of it is available; tests replace these figures
        // with SetMemory.
        SetMemory(1048576, 524288);
    }
    ~FakeMachine()
    {
        // The monitor is destroyed while the fake hooks are still installed and before they are
        // restored, so no monitor built from this machine's figures outlives it.
        TUtSystemMonitor::Destroy();
        CPUInfo::SetMeasureFunction(m_pfnMeasure);
        plat::SetSystemSource(&m_kPrevious);
        Current() = nullptr;
    }
    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;

    // Processor ids run from 0 to iCount - 1. The zero loads give each processor a first step of 0
    // busy and 100 idle jiffies, so the counters exist before the first real SetLoads.
    void SetProcessors(int iCount)
    {
        m_kProcessors.clear();
        for (int i = 0; i < iCount; ++i)
            m_kProcessors.push_back(i);
        SetLoads(std::vector<int>(size_t(iCount), 0));
    }
    // Jiffies so far of every processor: busy and idle 100 apiece a step,
    // so that the next load is the given percentage.
    void SetLoads(const std::vector<int>& kPercent)
    {
        // The aggregate line never changes; only the per-processor lines move. Busy goes in the
        // first column and idle in the fourth, which are the user and idle positions of
        // /proc/stat.
        std::string sText = "cpu  1 2 3 4\n";
        for (size_t i = 0; i < kPercent.size(); ++i)
        {
            // Resizing keeps the totals of processors already present and starts new ones at zero.
            // Example: after SetProcessors(2), SetLoads({40, 60}) makes cpu0 busy 40, idle 160 and
            // cpu1 busy 60, idle 140. The step since the last read is 40 of 100 and 60 of 100
            // jiffies, giving 40 % and 60 %.
            m_kBusy.resize(kPercent.size());
            m_kIdle.resize(kPercent.size());
            m_kBusy[i] += uint64_t(kPercent[i]);
            m_kIdle[i] += uint64_t(100 - kPercent[i]);
            sText += "cpu" + std::to_string(i) + " " + std::to_string(m_kBusy[i]) + " 0 0 " +
                     std::to_string(m_kIdle[i]) + "\n";
        }
        // The whole file is replaced, so each read sees only the latest totals.
        m_kFiles["/proc/stat"] = sText;
    }
    void SetMemory(uint64_t uTotalKB, uint64_t uAvailableKB)
    {
        // MemFree is pinned at 1 kB, so the expected usage comes from MemAvailable alone. With
        // 629146 of 1048576 kB available, about 60 %, the tests expect 40 % usage.
        m_kFiles["/proc/meminfo"] = "MemTotal: " + std::to_string(uTotalKB) +
                                    " kB\nMemFree: 1 kB\nMemAvailable: " + std::to_string(uAvailableKB) +
                                    " kB\n";
    }

    // The fields are, in order, block size, total, free and available blocks. The free-disk figure
    // the tests expect (2500, later 2000) follows the available count, not the 3000.
    plat::DiskFacts m_kDisk{1024 * 1024, 5000, 3000, 2500}; // MB blocks: 5000 in all, 2500 free to us

private:
    // A function-local static: one pointer shared by all instances, null outside a FakeMachine's
    // lifetime.
    static FakeMachine*& Current()
    {
        static FakeMachine* s_p = nullptr;
        return s_p;
    }
    // An unknown path returns -1. Otherwise at most uSize bytes are copied, without a terminating
    // NUL, and the count is returned; a longer file is cut at uSize.
    static long ReadFile(const char* pcPath, char* pcBuffer, size_t uSize)
    {
        auto it = Current()->m_kFiles.find(pcPath);
        if (it == Current()->m_kFiles.end())
            return -1;
        const size_t n = std::min(uSize, it->second.size());
        std::memcpy(pcBuffer, it->second.data(), n);
        return long(n);
    }

    plat::SystemSource m_kPrevious;
    CPUInfo::MeasureFunction m_pfnMeasure = nullptr;
    std::map<std::string, std::string> m_kFiles;
    std::vector<int> m_kProcessors;
    std::vector<uint64_t> m_kBusy, m_kIdle;
};

// The elements registered, in order.
std::vector<const TScElement*> ElementsOf(TScSyncObj& kObj)
{
    // GetSyncElement's index order is the registration order, which the tests treat as the wire
    // order.
    std::vector<const TScElement*> k;
    for (int i = 0; i < kObj.GetSyncElementCount(); ++i)
        k.push_back(kObj.GetSyncElement(i));
    return k;
}

bool EndsWith(const std::string& s, const std::string& sEnd)
{
    // The size check comes first so that the unsigned subtraction cannot wrap for a short string.
    return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
}
} // namespace

// The window is 30. Four samples of 10 last 40, so the oldest goes and (2 + 3 + 4) / 3 = 3
// remains. A single 31 exceeds the window by itself, leaving nothing and an average of 0. Adding
// 25 to 10 + 10 passes 30, so both older samples go and only 9 is left.
TEST(MovingAverage, KeepsTheNewestSamplesWithinItsWindow)
{
    const struct
    {
        std::vector<std::pair<float, float>> kSamples; // (value, duration), oldest first
        float fAverage;
        int iKept;
    } kCases[] = {
        {{{1, 10}, {2, 10}, {3, 10}, {4, 10}}, 3.0f, 3}, // the oldest of four goes
        {{{1, 10}, {2, 10}, {3, 10}}, 2.0f, 3},          // exactly the window stays
        {{{5, 31}}, 0.0f, 0},                            // longer than the window alone
        {{{1, 10}, {2, 10}, {9, 25}}, 9.0f, 1},          // a long one drops all older
    };
    for (const auto& c : kCases)
    {
        VSvMovingAverage kAverage(30.0f);
        // The value -1 marks that Add never ran; every case has at least one sample, so it is
        // always overwritten.
        float fLast = -1.0f;
        for (const auto& kSample : c.kSamples)
            fLast = kAverage.Add(kSample.first, kSample.second);
        EXPECT_FLOAT_EQ(c.fAverage, fLast);
        EXPECT_FLOAT_EQ(c.fAverage, kAverage.GetAverage());
        EXPECT_EQ(c.iKept, kAverage.GetSampleCount());
    }
}

// Pointers are compared, not values, so both the set and the order of the seven registered
// elements are fixed. m_fProcessTimePerSec is not among them, so it stays local, although it is
// clamped like the others.
TEST(ProcessStatus, RegistersSevenElementsAndKeepsTheTimeLocal)
{
    VSvEnProcessStatus kStatus;
    EXPECT_EQ(247, kStatus.GetEntityType());
    const std::vector<const TScElement*> kExpected = {
        &kStatus.m_sName, &kStatus.m_sInnerAddr, &kStatus.m_iProcessTypeID, &kStatus.m_iServerManagerID,
        &kStatus.m_fRPS,  &kStatus.m_iObjects,   &kStatus.m_iConnections,
    };
    EXPECT_EQ(kExpected, ElementsOf(kStatus));
    EXPECT_EQ(1024, kStatus.m_sName.GetMaxLength());
    // Clamped where the record says so.
    kStatus.m_iConnections = 20000;
    kStatus.m_fRPS = 150.0f;
    kStatus.m_fProcessTimePerSec = 11.0f;
    EXPECT_EQ(10000, kStatus.m_iConnections.GetValue());
    EXPECT_FLOAT_EQ(100.0f, kStatus.m_fRPS.GetValue());
    EXPECT_FLOAT_EQ(10.0f, kStatus.m_fProcessTimePerSec.GetValue());
    EXPECT_EQ(100, kStatus.m_iServerManagerID.GetMax());
}

TEST(ProcessStatus, ReportAndTableTexts)
{
    VSvEnProcessStatus kDefault;
    EXPECT_EQ("ProcessStatus Report:\nInnerAddr: \nProcessTypeID: 0\nBelong Server Manager ID: 0"
              "\nTime Of Process Used Per Second: 0.0000, Process RPS: 0.00\nTotal connections: 0",
              std::string(kDefault.Report().GetBuffer()));
    // Without a sync system: the heading alone.
    const std::string sHeading = "                Name   Objects    Connections       RPS";
    // The heading is a right-aligned name column of 20 characters, then number columns of 10, 15
    // and 10.
    EXPECT_EQ(sHeading, kDefault.StatusTable().GetBuffer());

    dvtest::QuietReports kQuiet;
    VSvEnSyncSystem kSync(0.2f);
    VSvEnProcessStatus kFirst, kSecond;
    const std::string sLong(30, 'n'); // wider than its column
    kSecond.m_sName = "login";
    kSecond.m_iObjects = 12;
    kSecond.m_iConnections = 3;
    kSecond.m_fRPS = 29.5f;
    kFirst.m_sName = sLong.c_str();
    // The sync system is set on each record before it registers. The keys put 229 above the 16-bit
    // process id.
    for (auto* p : {&kSecond, &kFirst})
        p->SetSyncSystem(&kSync);
    kSecond.Register((229 << 16) + 2);
    kFirst.Register((229 << 16) + 1);
    // kFirst registers second, yet its row comes first. Its 30-character name is printed whole and
    // makes its row wider, while the columns after it keep their own widths.
    EXPECT_EQ(sHeading + "\n" + sLong + "         0              0      0.00" +
                  "\n               login        12              3     29.50",
              kFirst.StatusTable().GetBuffer());
}

// Five scalars, eight clock slots, five more scalars, eight usage slots and ten more scalars make
// the 36. Of the two 30-second averages, the CPU usage one is registered ahead of the loading one.
TEST(ServerStatusThreads, RegistersThirtySixElementsWithTheAveragesSwapped)
{
    VSvEnServerStatus s;
    EXPECT_EQ(246, s.GetEntityType());
    std::vector<const TScElement*> kExpected = {&s.m_iServerID, &s.m_sInnerAddr, &s.m_sOuterAddr,
                                                &s.m_iOuterPort, &s.m_iSpareValue};
    for (const TScInteger& k : s.m_aiCpuPower)
        kExpected.push_back(&k);
    for (const TScElement* p :
         std::initializer_list<const TScElement*>{&s.m_iTotalDiskMB, &s.m_iMemoryMB, &s.m_iMaxConnections,
                                                  &s.m_iCellCapacity, &s.m_iOverallRanking})
        kExpected.push_back(p);
    for (const TScFloat& k : s.m_afCpuUsage)
        kExpected.push_back(&k);
    for (const TScElement* p : std::initializer_list<const TScElement*>{
             &s.m_fAllCpuUsage, &s.m_iMemoryUsage, &s.m_iFreeDiskMB, &s.m_fProcessesRanPerSec,
             &s.m_iOverallLoading, &s.m_iTableConnections, &s.m_iConnectionsNow, &s.m_fCpuUsageAvg30,
             &s.m_fLoadingAvg30, &s.m_iSpareFlag})
        kExpected.push_back(p);
    ASSERT_EQ(36u, kExpected.size());
    EXPECT_EQ(kExpected, ElementsOf(s));
    // The port starts inside its range; levels and clamps as the record says.
    EXPECT_EQ(1, s.m_iOuterPort.GetValue());
    // A sync level of -1 is checked for the inner address and the table connection count only.
    EXPECT_EQ(-1, s.m_sInnerAddr.GetSyncLevel());
    EXPECT_EQ(-1, s.m_iTableConnections.GetSyncLevel());
    // 70000 is clamped to the port maximum of 65535, and 120 % to 100 %.
    s.m_iOuterPort = 70000;
    s.m_afCpuUsage[7] = 120.0f;
    EXPECT_EQ(65535, s.m_iOuterPort.GetValue());
    EXPECT_FLOAT_EQ(100.0f, s.m_afCpuUsage[7].GetValue());
}

TEST(ServerStatusThreads, MeasuresRankingLoadingAndAverages)
{
    dvtest::QuietReports kQuiet;
    FakeMachine kMachine;
    kMachine.SetProcessors(2);
    kMachine.SetMemory(1048576, 629146); // 1024 MB, about 60 % available
    VSvEnServerStatus s;
    // InitStaticInfo fills the static figures. Two processors at 2000 MHz fill slots 0 and 1 and
    // slot 2 stays 0. 1048576 kB gives 1024 MB, and 5000 and 2500 one-megabyte blocks give the
    // disk figures.
    s.InitStaticInfo();
    EXPECT_EQ(2000, s.m_aiCpuPower[0].GetValue());
    EXPECT_EQ(2000, s.m_aiCpuPower[1].GetValue());
    EXPECT_EQ(0, s.m_aiCpuPower[2].GetValue());
    EXPECT_EQ(1024, s.m_iMemoryMB.GetValue());
    EXPECT_EQ(5000, s.m_iTotalDiskMB.GetValue());
    EXPECT_EQ(2500, s.m_iFreeDiskMB.GetValue());
    // Traced: 4000 / 16384 * 80 = 19.53 and 1024 / 2048 * 20 = 10, making 29.53, which truncates
    // to 29.
    EXPECT_EQ(29, s.m_iOverallRanking.GetValue()); // trunc(4000 / 16384 * 80 + 1024 / 2048 * 20)

    // The first update sets 2; once the capacity has been set to 3, an update keeps 3.
    s.UpdateCellCapacity();
    EXPECT_EQ(2, s.m_iCellCapacity.GetValue());
    s.m_iCellCapacity = 3;
    s.UpdateCellCapacity();
    EXPECT_EQ(3, s.m_iCellCapacity.GetValue());

    s.m_iMaxConnections = 600;
    s.m_iConnectionsNow = 300;
    kMachine.SetLoads({40, 60});
    kMachine.m_kDisk.availableBlocks = 2000;
    // Update reads the disk again, so the 2000 available blocks become 2000 MB free.
    s.Update(10.0f);
    EXPECT_EQ(2000, s.m_iFreeDiskMB.GetValue());
    EXPECT_FLOAT_EQ(40.0f, s.m_afCpuUsage[0].GetValue());
    EXPECT_FLOAT_EQ(60.0f, s.m_afCpuUsage[1].GetValue());
    // The overall usage is the mean of the processors: (40 + 60) / 2 = 50.
    EXPECT_FLOAT_EQ(50.0f, s.m_fAllCpuUsage.GetValue());
    EXPECT_EQ(40, s.m_iMemoryUsage.GetValue());
    EXPECT_EQ(44, s.m_iOverallLoading.GetValue()); // trunc((400 + 40 + 0.5) / 10)
    // The average takes the untruncated load of 44.05, while m_iOverallLoading keeps the truncated
    // 44.
    EXPECT_NEAR(44.05f, s.m_fLoadingAvg30.GetValue(), 1e-4);
    EXPECT_FLOAT_EQ(50.0f, s.m_fCpuUsageAvg30.GetValue());
    kMachine.SetLoads({100, 100});
    s.Update(10.0f);
    // With two samples of 10 s each, the CPU average is (50 + 100) / 2 = 75.
    EXPECT_FLOAT_EQ(75.0f, s.m_fCpuUsageAvg30.GetValue());

    // The report gives the second loading as 84 and its average as 64.05, which is (44.05 + 84.05)
    // / 2.
    EXPECT_EQ("ServerStatus Report:\nServerID: 0\nAddress Inner  , Outer :1"
              "\nCPUPower #0 : 2000 MHz Usage 100.00 %\nCPUPower #1 : 2000 MHz Usage 100.00 %"
              "\nAll CPU Usage 100.00 % Avg 30s 75.00 %\nMemory Capacity: 1024 MB Usage 40 %"
              "\nTotal Disk Space: 5000 MB\nCell Capacity: 3\nFree Disk Space: 2000 MB"
              "\nTime Of Processes Ran Per Sec: 0.0000\nOverallRanking: 29 "
              "\nOverallLoading: 84 % Avg 30s 64.05 %\nNumber of connection Now/Max: 300/600",
              std::string(s.Report().GetBuffer()));
}

// Eight slots on a machine with more processors: the first eight are
// recorded and reported, the mean is that of all of them.
TEST(ServerStatusThreads, MoreProcessorsThanSlotsFillTheFirstEight)
{
    dvtest::QuietReports kQuiet;
    FakeMachine kMachine;
    kMachine.SetProcessors(10);
    VSvEnServerStatus s;
    // All ten processors at 2000 MHz count toward the ranking, although only eight slots exist.
    s.InitStaticInfo();
    // All ten clocks count: trunc(20000 / 16384 * 80 + 1024 / 2048 * 20) = 107, clamped.
    EXPECT_EQ(100, s.m_iOverallRanking.GetValue());
    std::vector<int> kLoads(10, 10);
    // Eight loads of 10 fill the slots. The two loads of 60 appear only in the mean: (8 × 10 + 2 ×
    // 60) / 10 = 20.
    kLoads[8] = kLoads[9] = 60;
    kMachine.SetLoads(kLoads);
    s.Update(1.0f);
    for (const TScFloat& k : s.m_afCpuUsage)
        EXPECT_FLOAT_EQ(10.0f, k.GetValue());
    EXPECT_FLOAT_EQ(20.0f, s.m_fAllCpuUsage.GetValue());
    // An unchanged 5000 shows that the extra processors wrote nothing into the figure that follows
    // the eight slots.
    EXPECT_EQ(5000, s.m_iTotalDiskMB.GetValue()); // after the slots, untouched
    const std::string sReport = s.Report().GetBuffer();
    EXPECT_NE(std::string::npos, sReport.find("\nCPUPower #7 : 2000 MHz Usage 10.00 %"));
    // With no "#8" anywhere in the report, the listing stops at the eighth slot.
    EXPECT_EQ(std::string::npos, sReport.find("#8"));
}

// Figures of 0 give a usage or load of 0, never a division by zero.
TEST(ServerStatusThreads, ZeroFiguresGiveZeroLoads)
{
    dvtest::QuietReports kQuiet;
    FakeMachine kMachine;
    kMachine.SetProcessors(2);
    kMachine.SetMemory(0, 0);
    VSvEnServerStatus s;
    // Five connections against a maximum of 0 give a load of 0, and the report still prints them
    // as 5/0.
    s.m_iConnectionsNow = 5;     // of a maximum of 0
    TUtSystemMonitor::Destroy(); // no processors either
    s.Update(1.0f);
    EXPECT_FLOAT_EQ(0.0f, s.m_fAllCpuUsage.GetValue());
    EXPECT_EQ(0, s.m_iMemoryUsage.GetValue());
    EXPECT_EQ(0, s.m_iOverallLoading.GetValue());
    EXPECT_TRUE(EndsWith(s.Report().GetBuffer(), "\nNumber of connection Now/Max: 5/0"));
}

TEST(ServerStatusThreads, TableListsTheRecordsOfItsSyncSystem)
{
    dvtest::QuietReports kQuiet;
    VSvEnSyncSystem kSync(0.2f);
    VSvEnServerStatus kA, kB;
    kA.m_iServerID = 7;
    kA.m_fLoadingAvg30 = 12.345f;
    kA.m_iTableConnections = 40;
    for (auto* p : {&kA, &kB})
        p->SetSyncSystem(&kSync);
    kA.Register(1);
    // Only kA registers. kB is on the same sync system but not registered, and its table lists kA
    // and not itself. The load is shown with two decimals, as 12.35.
    EXPECT_EQ("                  ID   Loading    Connections"
              "\n                   7     12.35             40",
              std::string(kB.StatusTable().GetBuffer()));
}

// A stub owns the status records it makes; a new one replaces the old.
TEST(StatusRecords, StubsMakeAndOwnTheirRecords)
{
    dvtest::QuietReports kQuiet;
    VSvEnSyncSystem kSync(0.2f);
    {
        VSvServerManagerStub kStub;
        // CreateProcessStatus builds the key as (type << 16) + id and registers the record under
        // entity type 247.
        VSvEnProcessStatus* pFirst = kStub.CreateProcessStatus(&kSync, 229, 1);
        ASSERT_TRUE(pFirst);
        EXPECT_EQ((229 << 16) + 1, pFirst->GetEntityID());
        EXPECT_EQ(pFirst, kSync.FindObjEntity(247, (229 << 16) + 1));
        // 255 and 65535 are the largest values the two parts can take: (255 << 16) + 65535 =
        // 0xFFFFFF. Making the second record unregisters the first, so its key is gone.
        VSvEnProcessStatus* pSecond = kStub.CreateProcessStatus(&kSync, 255, 65535);
        EXPECT_EQ(pSecond, kStub.GetProcessStatus());
        EXPECT_EQ(nullptr, kSync.FindObjEntity(247, (229 << 16) + 1));
        EXPECT_EQ(pSecond, kSync.FindObjEntity(247, 0xFFFFFF));

        // Server records use entity type 246, keyed by the plain id.
        VSvEnServerStatus* pServer = kStub.CreateServerStatus(&kSync, 3);
        EXPECT_EQ(pServer, kSync.FindObjEntity(246, 3));
        EXPECT_EQ(pServer, kStub.GetServerStatus());
    }
    // Gone with the stub.
    EXPECT_EQ(nullptr, kSync.FindObjEntity(247, 0xFFFFFF));
    EXPECT_EQ(nullptr, kSync.FindObjEntity(246, 3));
}

TEST(StatusRecordsDeathTest, ProcessKeysOutsideTheirBitsAreRefused)
{
    // The "fast" style forks the test process directly. The texts matched are those of the failed
    // checks.
    GTEST_FLAG_SET(death_test_style, "fast");
    VSvEnSyncSystem kSync(0.2f);
    VSvClientStub kStub;
    // A type of 256 needs more than 8 bits and an id of 65536 needs more than 16, so either would
    // spill out of its part of (type << 16) + id. Both are stopped, as is a null sync system.
    EXPECT_DEATH(kStub.CreateProcessStatus(&kSync, 256, 1), "iProcessStubType <= 255");
    EXPECT_DEATH(kStub.CreateProcessStatus(&kSync, 229, 65536), "iProcessID <= 65535");
    EXPECT_DEATH(kStub.CreateProcessStatus(nullptr, 229, 1), "pSyncSystem");
}
