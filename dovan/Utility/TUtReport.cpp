/*
 * Holds the report hook in an atomic pointer that never holds null: setting null swaps the stderr
 * default back in. TUtReport formats into a stack buffer, then calls whichever hook is current.
 */
#include "Utility/TUtReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
std::atomic<TUtReportHook> s_pfnHook{&TUtDefaultReport};
}

void TUtDefaultReport(int, int, const char* pcTitle, const char* pcText)
{
    if (pcTitle && *pcTitle)
        std::fprintf(stderr, "%s %s\n", pcTitle, pcText ? pcText : "");
    else
        std::fprintf(stderr, "%s\n", pcText ? pcText : "");
    std::fflush(stderr);
}

TUtReportHook TUtSetReportHook(TUtReportHook pfnHook)
{
    return s_pfnHook.exchange(pfnHook ? pfnHook : &TUtDefaultReport);
}

TUtReportHook TUtGetReportHook()
{
    return s_pfnHook.load();
}

void TUtReport(int iMode, int iKind, const char* pcTitle, const char* pcFormat, ...)
{
    char acText[4096];
    acText[0] = 0;
    if (pcFormat)
    {
        va_list args;
        va_start(args, pcFormat);
        // vsnprintf cuts the text to the buffer and terminates it; a null format leaves the text
        // empty.
        std::vsnprintf(acText, sizeof(acText), pcFormat, args);
        va_end(args);
    }
    s_pfnHook.load()(iMode, iKind, pcTitle ? pcTitle : "", acText);
}
