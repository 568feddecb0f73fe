// The network layer's plain debug lines (texts written to the default log as
// they are, with their own line ends).
#pragma once

#include "Utility/TUtReport.h"

inline void TNwDebugOut(const char* pcText)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%s", pcText);
}
