// The core library's one report hook. Strings, files and assertions report
// through it before (and while) the logs exist; the logs point it at debug_out.
#pragma once

// Report modes and kinds, as the logs use them.
enum
{
    TUT_REPORT_MODE_LOG = 0,  // log only
    TUT_REPORT_MODE_SHOW = 1, // also shown to the user by the display handler
    TUT_REPORT_KIND_NONE = 0,
    TUT_REPORT_KIND_ERROR = 1,
    TUT_REPORT_KIND_WARNING = 2,
};

// mode, kind, title, text (already formatted).
typedef void (*TUtReportHook)(int iMode, int iKind, const char* pcTitle, const char* pcText);

// Installs a hook; NULL restores the default (title, a blank and the text to stderr).
// Returns the hook that was installed before.
TUtReportHook TUtSetReportHook(TUtReportHook pfnHook);
TUtReportHook TUtGetReportHook();

// Formats the text (cut to 4095 bytes) and hands it to the hook. An empty title
// with kind 0 is a plain line: the logs write the text alone, ended by one newline.
void TUtReport(int iMode, int iKind, const char* pcTitle, const char* pcFormat, ...)
    __attribute__((format(printf, 4, 5)));

// The default hook: writes "title text\n" (or "text\n" without a title) to stderr.
void TUtDefaultReport(int iMode, int iKind, const char* pcTitle, const char* pcText);
