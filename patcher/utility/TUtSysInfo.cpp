/*
 * Reports system load and memory figures; each getter logs that it is not implemented and returns
 * a fixed value.
 */
#include "Utility/TUtSysInfo.h"

#include "Utility/TUtReport.h"

namespace
{
// A plain log line: the log ends it.
void Note(const char* pcText)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%s", pcText);
}
} // namespace

double TUtSysInfo::GetCPUUsage()
{
    Note("TUtSysInfo::GetCPUUsage(), not implemented on WIN32");
    return 1.0;
}

double TUtSysInfo::GetCPUUsageAverage()
{
    // Logs the same text as GetCPUUsage.
    Note("TUtSysInfo::GetCPUUsage(), not implemented on WIN32");
    return 500.0;
}

// Does no sampling; it only calls GetCPUUsage, which logs its note.
void TUtSysInfo::UpdateCPUUsage()
{
    (void)GetCPUUsage();
}

uint32_t TUtSysInfo::GetFreeMem()
{
    Note("TUtSysInfo::GetFreeMem(), not implemented on WIN32");
    return 40000;
}

uint32_t TUtSysInfo::GetFreeSwap()
{
    Note("TUtSysInfo::GetFreeSwap(), not implemented on WIN32");
    return 40000;
}
