// Diagnostic lines of the packet sockets and their channels, written to the
// logs as they are (with their own line ends). A line may carry a console
// level: the log's message level is set to it just for that line, so the
// console shows it only while the log's threshold reaches the level.
#pragma once

enum
{
    TNW_LINE_KEEP_LEVEL = 0, // the log's message level is left as it is
    TNW_LOG_DEBUG_OUT = 0,
    TNW_LOG_TNW_DEBUG_OUT = 1,
};

// A line for debug_out, the program's default log.
void TNwDebugLine(int iLevel, const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
// A line for tnw_debug_out, the network layer's own log.
void TNwTnwDebugLine(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
// An error (kind 1) or a warning (kind 2) with its title, through the report
// hook (debug_out while it lives), log only.
void TNwReportError(const char* pcTitle, const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
void TNwReportWarning(const char* pcTitle, const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));

// Receives the lines instead of the logs while set (for tests): the log
// (TNW_LOG_...), the level and the text. Returns the hook set before.
typedef void (*TNwDebugLineHook)(int iLog, int iLevel, const char* pcText);
TNwDebugLineHook TNwSetDebugLineHook(TNwDebugLineHook pfnHook);
