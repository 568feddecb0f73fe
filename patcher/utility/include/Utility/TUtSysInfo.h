// Stand-ins of system-information queries that this revision does not answer:
// each writes that it is not implemented to the log and gives a fixed value.
#pragma once

#include <cstdint>

class TUtSysInfo
{
public:
    static double GetCPUUsage();        // 1.0
    static double GetCPUUsageAverage(); // 500.0
    static void UpdateCPUUsage();       // calls GetCPUUsage, drops the value
    static uint32_t GetFreeMem();       // 40000
    static uint32_t GetFreeSwap();      // 40000
};
