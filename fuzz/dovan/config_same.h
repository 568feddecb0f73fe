// Shared by the configuration fuzz targets: a round trip must keep the entries.
#pragma once

#include "Utility/TUtConfig.h"
#include "Utility/TUtLog.h"

#include <cstdio>
#include <cstdlib>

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

// A scratch file of this process.
inline const char* ConfigScratch(const char* pcExtension)
{
    static char s_ac[2][64];
    char* pc = s_ac[pcExtension[0] == 'b'];
    std::snprintf(pc, 64, "/tmp/dv_fuzz_config_%d.%s", int(getpid()), pcExtension);
    return pc;
}
