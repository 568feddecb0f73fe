/*
 * Sends the containers' log lines to the program's debug output.
 */
#include "Utility/TUtContainer.h"

#include "Utility/TUtLog.h"

void TUtContainerLogLine(const char* pcText)
{
    debug_out << pcText;
}
