/*
 * Formats the network layer's diagnostic lines and reports and sends them on. Lines go to one of
 * two logs, or to the hook installed with TNwSetDebugLineHook, which takes every line while it is
 * set. Errors and warnings go through TUtReport in log mode. Each varargs entry point captures its
 * arguments and hands a va_list to one shared formatter.
 */
#include "Network/TNwDebug.h"

#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// While non-null, Line hands every formatted line here and writes nothing to either log.
TNwDebugLineHook s_pfnDebugLineHook = nullptr;

void Line(int iLog, int iLevel, const char* pcFormat, va_list args) __attribute__((format(printf, 3, 0)));

void Line(int iLog, int iLevel, const char* pcFormat, va_list args)
{
    // vsnprintf cuts text longer than 4095 characters, and the buffer always ends with a
    // terminator.
    char acText[4096];
    vsnprintf(acText, sizeof(acText), pcFormat, args);
    if (s_pfnDebugLineHook)
    {
        s_pfnDebugLineHook(iLog, iLevel, acText);
        return;
    }
    // Any log number other than TNW_LOG_TNW_DEBUG_OUT selects debug_out.
    TUtLog& log = iLog == TNW_LOG_TNW_DEBUG_OUT ? tnw_debug_out : debug_out;
    // The old level is put back after the write, so the line's level applies to this line only.
    // With TNW_LINE_KEEP_LEVEL the level is read and written back unchanged.
    int iOldLevel = log.GetMessageLevel();
    if (iLevel != TNW_LINE_KEEP_LEVEL)
        log.SetMessageLevel(iLevel);
    log << acText;
    log.SetMessageLevel(iOldLevel);
}

void Report(int iKind, const char* pcTitle, const char* pcFormat, va_list args)
    __attribute__((format(printf, 3, 0)));

void Report(int iKind, const char* pcTitle, const char* pcFormat, va_list args)
{
    char acText[4096];
    vsnprintf(acText, sizeof(acText), pcFormat, args);
    // Passing the text as a "%s" argument keeps any percent signs in it from being read as format
    // directives a second time.
    TUtReport(TUT_REPORT_MODE_LOG, iKind, pcTitle, "%s", acText);
}
} // namespace

TNwDebugLineHook TNwSetDebugLineHook(TNwDebugLineHook pfnHook)
{
    TNwDebugLineHook pfnOld = s_pfnDebugLineHook;
    s_pfnDebugLineHook = pfnHook;
    return pfnOld;
}

void TNwDebugLine(int iLevel, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    Line(TNW_LOG_DEBUG_OUT, iLevel, pcFormat, args);
    va_end(args);
}

void TNwTnwDebugLine(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    Line(TNW_LOG_TNW_DEBUG_OUT, TNW_LINE_KEEP_LEVEL, pcFormat, args);
    va_end(args);
}

void TNwReportError(const char* pcTitle, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    Report(TUT_REPORT_KIND_ERROR, pcTitle, pcFormat, args);
    va_end(args);
}

void TNwReportWarning(const char* pcTitle, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    Report(TUT_REPORT_KIND_WARNING, pcTitle, pcFormat, args);
    va_end(args);
}
