// Shared by the configuration fuzz targets: a round trip must keep the entries.
#pragma once

#include "Utility/TUtConfig.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "testkit/QuietReports.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

inline void ConfigCheck(bool b)
{
    if (!b)
        std::abort();
}

// Aborts unless both hold the same labels with the same values.
inline void ConfigCheckSame(TUtConfiguration& a, TUtConfiguration& b)
{
    ConfigCheck(a.LabelCount() == b.LabelCount());
    TUtString sLabelA, sLabelB;
    const TUtConfiguration::Values* pB = b.FirstEntry(sLabelB);
    for (const TUtConfiguration::Values* pA = a.FirstEntry(sLabelA); pA;
         pA = a.NextEntry(sLabelA), pB = b.NextEntry(sLabelB))
        ConfigCheck(pB && sLabelA == sLabelB && *pA == *pB);
}

// The duplicate-label report goes to debug_out; a fuzz run keeps it quiet.
inline bool ConfigQuietLog()
{
    debug_out.SetConsoleOutput(false);
    debug_out.SetFileOutput(false, true);
    return true;
}

// Reports and the duplicate-label lines both kept quiet, once per run.
inline void ConfigQuietReports()
{
    static const bool s_bQuiet = (TUtSetReportHook(&dvtest::QuietReport), ConfigQuietLog());
    (void)s_bQuiet;
}

// A scratch file of this process, in memory (/dev/shm) where there is one:
// the readers under test only read files.
inline const char* ConfigScratch(const char* pcExtension)
{
    static const char* s_pcFolder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    static char s_ac[2][64];
    char* pc = s_ac[pcExtension[0] == 'b'];
    std::snprintf(pc, 64, "%s/dv_fuzz_config_%d.%s", s_pcFolder, int(getpid()), pcExtension);
    return pc;
}
