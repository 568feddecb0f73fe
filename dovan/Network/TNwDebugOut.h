// The network layer's plain debug lines: texts written to the default log as
// they are, with their own line ends.
#pragma once

#include "Utility/TUtLog.h"

inline void TNwDebugOut(const char* pcText)
{
    debug_out << pcText;
}
