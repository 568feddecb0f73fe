// Machine figures in plain numbers for the middleware's server status:
// processor count, clocks and loads (CPUInfo), physical memory, swap and
// disk space. There is at most one current monitor; creating it measures the
// processor clocks, which takes about a quarter of a second.
#pragma once

#include <cstdio>

class CPUInfo;

class TUtSystemMonitor
{
public:
    // Destroys the current monitor, makes a new one current and initialises
    // it. The new monitor stays current even when that fails.
    static bool Create();
    static void Destroy();
    static TUtSystemMonitor* GetCurrent();

    // Connect, then the processor information (clocks and the first sample).
    bool Init();
    // Checks that the kernel's processor times can be read; a failure is
    // logged (mode 0, warning) and leaves the monitor without processor figures.
    bool Connect();

    ~TUtSystemMonitor();
    TUtSystemMonitor(const TUtSystemMonitor&) = delete;
    TUtSystemMonitor& operator=(const TUtSystemMonitor&) = delete;

    bool IsConnected() const { return m_bConnected; }
    CPUInfo* GetCpuInfo() const { return m_pCpuInfo; }

private:
    TUtSystemMonitor();

    CPUInfo* m_pCpuInfo;
    bool m_bConnected;
};

// Processor figures; 0 without a current monitor holding processor information.
int TUtGetCpuCount();
void TUtUpdateCpuLoad();
// Percent; i == count is the total.
double TUtGetCpuLoad(int i);
// Measured MHz.
int TUtGetCpuClock(int i);

// Figures that need no monitor, each 0 when it cannot be read.
unsigned TUtGetFreeMemoryKB();
unsigned TUtGetTotalMemoryKB();
// The filesystem of the current folder: space free for the caller, and its size.
unsigned TUtGetDiskFreeMB();
unsigned TUtGetDiskTotalMB();

// Free swap in KB; 0 without a connected monitor.
int TUtGetFreeSwapKB();

// Sums the integer after every token that, upper-cased, equals key (which
// callers write in upper case): "SwapFree: 1024 kB" with "SWAPFREE:" gives 1024.
int TUtSumKeyedValues(FILE* pFile, const char* pcKey);

// Writes every figure to the log (creates the monitor).
void TUtLogSystemReport();
