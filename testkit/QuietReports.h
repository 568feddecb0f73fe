// Keeps the core library's reports (Utility/TUtReport.h) out of the output of
// benchmarks and fuzz targets, whose inputs are refused with a report by design.
#pragma once

#include "Utility/TUtReport.h"

namespace dvtest
{
// A report hook that drops every report.
inline void QuietReport(int, int, const char*, const char*) {}

// Drops every report while it lives, then puts the former hook back.
class QuietReports
{
public:
    QuietReports() : m_pfnOld(TUtSetReportHook(&QuietReport)) {}
    ~QuietReports() { TUtSetReportHook(m_pfnOld); }
    QuietReports(const QuietReports&) = delete;
    QuietReports& operator=(const QuietReports&) = delete;

private:
    TUtReportHook m_pfnOld;
};

// Drops every report from now on; true, so that a fuzz target can call it once
// from a static initialiser.
inline bool SilenceReports()
{
    TUtSetReportHook(&QuietReport);
    return true;
}
} // namespace dvtest
