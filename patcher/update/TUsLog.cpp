/*
 * Routes every log call through Emit. Emit formats the text into a fixed buffer and passes it to
 * the hook when one is set. Without a hook, plain lines go to debug_out and titled errors and
 * warnings go to TUtReport.
 */
#include "update/TUsLog.h"

#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"

#include <cstdarg>
#include <cstdio>

namespace
{
TUsLogHook s_pfnHook = nullptr;

void Emit(int iKind, const char* pcTitle, const char* pcFormat, va_list args)
    __attribute__((format(printf, 3, 0)));

void Emit(int iKind, const char* pcTitle, const char* pcFormat, va_list args)
{
    char acText[4096];
    // vsnprintf truncates anything past 4095 characters and always ends the buffer with a NUL.
    std::vsnprintf(acText, sizeof(acText), pcFormat, args);
    if (s_pfnHook)
        s_pfnHook(iKind, pcTitle, acText);
    else if (iKind == 0)
        debug_out << acText;
    else
        TUtReport(TUT_REPORT_MODE_LOG, iKind, pcTitle, "%s", acText);
}
} // namespace

TUsLogHook TUsSetLogHook(TUsLogHook pfnHook)
{
    TUsLogHook pfnOld = s_pfnHook;
    // The hook is a plain global without a lock; it is swapped here and read by every Emit.
    s_pfnHook = pfnHook;
    return pfnOld;
}

void TUsLogLine(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    Emit(0, "", pcFormat, args);
    va_end(args);
}

void TUsLogError(const char* pcTitle, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    Emit(TUT_REPORT_KIND_ERROR, pcTitle, pcFormat, args);
    va_end(args);
}

void TUsLogWarning(const char* pcTitle, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    Emit(TUT_REPORT_KIND_WARNING, pcTitle, pcFormat, args);
    va_end(args);
}
