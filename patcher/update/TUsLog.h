// The update client's log lines: texts written to debug_out as they stand (with
// their own line ends), and titled errors and warnings that also reach the kind's
// own file. Tests read them through a hook instead.
#pragma once

// Receives every line while set: kind 0 for a plain line, else the report kind
// (1 error, 2 warning) with its title.
typedef void (*TUsLogHook)(int iKind, const char* pcTitle, const char* pcText);
// Returns the hook set before; null restores the log.
TUsLogHook TUsSetLogHook(TUsLogHook pfnHook);

void TUsLogLine(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
void TUsLogError(const char* pcTitle, const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
void TUsLogWarning(const char* pcTitle, const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
