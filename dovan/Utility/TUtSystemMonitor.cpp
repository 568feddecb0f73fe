/*
 * Keeps one current monitor behind a file-level pointer and answers processor, memory, swap and
 * disk queries through free functions. Create replaces the current monitor and runs Init, which
 * probes /proc/stat through Connect and makes the CPUInfo only when that succeeds. The processor
 * functions reach that CPUInfo through the pointer and give 0 when there is none. Memory and disk
 * figures read platform facts on each call and need no monitor, while free swap needs a connected
 * one. A static holder destroys the monitor at program exit, and TUtLogSystemReport logs every
 * figure.
 */
#include "Utility/TUtSystemMonitor.h"

#include "Utility/TUtCpuInfo.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtSystemInfo.h"
#include "Utility/TUtTokenizer.h"

#include "platform/SystemFacts.h"

#include <unistd.h>

#include <climits>

namespace
{
// Only Create and Destroy write this pointer, and Destroy deletes what it points to.
TUtSystemMonitor* s_pCurrent = nullptr;

// Destroys the monitor at exit.
struct MonitorHolder
{
    ~MonitorHolder() { TUtSystemMonitor::Destroy(); }
} s_kHolder;

// Clamps to the largest 32-bit unsigned value instead of letting the cast wrap: 2^32 becomes
// 4294967295.
unsigned Cap32(uint64_t u)
{
    return u > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(u);
}

// Measures the filesystem holding the working folder; false when the folder path does not fit in
// 4096 bytes or its facts cannot be read.
bool CurrentDisk(plat::DiskFacts& facts)
{
    char acFolder[4096];
    return ::getcwd(acFolder, sizeof(acFolder)) && plat::ReadDiskFacts(acFolder, facts);
}

CPUInfo* CurrentCpuInfo()
{
    return s_pCurrent ? s_pCurrent->GetCpuInfo() : nullptr;
}
} // namespace

TUtSystemMonitor::TUtSystemMonitor() : m_pCpuInfo(nullptr), m_bConnected(false) {}

TUtSystemMonitor::~TUtSystemMonitor()
{
    delete m_pCpuInfo;
}

bool TUtSystemMonitor::Create()
{
    // Deleting first keeps a single monitor. When Init fails the new one stays current, so
    // GetCpuInfo returns null and the processor functions give 0.
    Destroy();
    s_pCurrent = new TUtSystemMonitor;
    return s_pCurrent->Init();
}

void TUtSystemMonitor::Destroy()
{
    delete s_pCurrent;
    s_pCurrent = nullptr;
}

TUtSystemMonitor* TUtSystemMonitor::GetCurrent()
{
    return s_pCurrent;
}

bool TUtSystemMonitor::Connect()
{
    char acProbe[64];
    // Only checks that some bytes can be read; the content is not parsed.
    if (plat::ReadFile("/proc/stat", acProbe, sizeof(acProbe)) <= 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "", "Could not connect. \n");
        m_bConnected = false;
        return false;
    }
    m_bConnected = true;
    return true;
}

bool TUtSystemMonitor::Init()
{
    if (!Connect())
        return false;
    // Replaces any earlier CPUInfo, so Init can run again without leaking.
    delete m_pCpuInfo;
    m_pCpuInfo = new CPUInfo;
    return true;
}

int TUtGetCpuCount()
{
    CPUInfo* p = CurrentCpuInfo();
    return p ? p->GetCount() : 0;
}

void TUtUpdateCpuLoad()
{
    if (CPUInfo* p = CurrentCpuInfo())
        p->UpdateLoad();
}

double TUtGetCpuLoad(int i)
{
    CPUInfo* p = CurrentCpuInfo();
    return p ? p->GetLoad(i) : 0.0;
}

int TUtGetCpuClock(int i)
{
    CPUInfo* p = CurrentCpuInfo();
    return p ? p->GetMeasuredClock(i) : 0;
}

unsigned TUtGetFreeMemoryKB()
{
    plat::MemoryFacts facts;
    // Bytes become KB by integer division and are then clamped: 2^43 bytes is 2^33 KB and reports
    // 4294967295.
    return plat::ReadMemoryFacts(facts) ? Cap32(facts.availablePhysical / 1024) : 0;
}

unsigned TUtGetTotalMemoryKB()
{
    plat::MemoryFacts facts;
    return plat::ReadMemoryFacts(facts) ? Cap32(facts.totalPhysical / 1024) : 0;
}

unsigned TUtGetDiskFreeMB()
{
    plat::DiskFacts facts;
    // Block count times block size gives bytes, divided twice by 1024 for MB.
    return CurrentDisk(facts) ? Cap32(facts.availableBlocks * facts.blockSize / 1024 / 1024) : 0;
}

unsigned TUtGetDiskTotalMB()
{
    plat::DiskFacts facts;
    return CurrentDisk(facts) ? Cap32(facts.totalBlocks * facts.blockSize / 1024 / 1024) : 0;
}

int TUtGetFreeSwapKB()
{
    // Unlike the memory figures, swap needs a current monitor that connected.
    if (!s_pCurrent || !s_pCurrent->IsConnected())
        return 0;
    plat::MemoryFacts facts;
    if (!plat::ReadMemoryFacts(facts))
        return 0;
    uint64_t uKB = facts.freeSwap / 1024;
    // Clamped to INT_MAX rather than wrapping negative in the int result.
    return uKB > INT_MAX ? INT_MAX : static_cast<int>(uKB);
}

int TUtSumKeyedValues(FILE* pFile, const char* pcKey)
{
    if (!pFile || !pcKey)
        return 0;
    TUtTokenizer kTokens(pFile);
    TUtString sToken;
    int iSum = 0;
    // Keys are matched against upper-cased tokens, so the key must be upper case; the value token
    // is taken as read and converted with ToInt.
    while (kTokens.NextTokenUpper(sToken))
    {
        if (sToken != pcKey)
            continue;
        // A key at the end of input ends the scan with the sum so far.
        if (!kTokens.NextToken(sToken))
            break;
        // Wraps as the 32-bit sum it is.
        iSum = static_cast<int>(static_cast<uint32_t>(iSum) + static_cast<uint32_t>(sToken.ToInt()));
    }
    return iSum;
}

void TUtLogSystemReport()
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "Cpu Information", "%s", "");
    // Creates or recreates the monitor so the processor lines have data; it stays current after
    // the report.
    TUtSystemMonitor::Create();
    for (int i = 0; i < TUtGetCpuCount(); ++i)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", " #%i Cpu Power %i Usage  %f  MIPS %f ", i,
                  TUtGetCpuClock(i), TUtGetCpuLoad(i), static_cast<double>(TUtGetCpuClock(i)));
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Free Memory %i KB",
              static_cast<int>(TUtGetFreeMemoryKB()));
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Free Swap %i KB", TUtGetFreeSwapKB());
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Total Memory %i KB",
              static_cast<int>(TUtGetTotalMemoryKB()));
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Hard Disk Free Space %i MB",
              static_cast<int>(TUtGetDiskFreeMB()));
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Hard Dis Total Space %i MB",
              static_cast<int>(TUtGetDiskTotalMB()));
    ProcessInfo kProcess;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Process Mem Info %f MB",
              static_cast<double>(kProcess.GetWorkingSetKB()) / 1024.0);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "<<<<<<<<<<<testing linux Parser>>>>>>>>", "%s", "");
    // Opens a file named meminfo relative to the working folder, not under /proc; the section is
    // skipped when it cannot be opened.
    if (FILE* pFile = std::fopen("meminfo", "r"))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Test Swap Free For Linux File [%d]mb",
                  TUtSumKeyedValues(pFile, "SWAPFREE:"));
        std::fclose(pFile);
    }
}
