#include "Utility/TUtAssert.h"

#include "platform/Process.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace
{
const char* const kHead = "Assertion failed, exp: \"";
// The file and line are the routine's own, the same for every assertion.
const char* const kTail = "\" in .\\Utility\\TUtAssert at line 18\n";
const size_t kLineSize = 2048;

std::atomic<TUtAssertCrashHook> s_pfnCrashHook{nullptr};
std::atomic<TUtAssertLineHook> s_pfnLineHook{nullptr};
// The thread inside the failure path (0: none).
std::atomic<uint32_t> s_iAssertingThread{0};
} // namespace

TUtAssertCrashHook TUtSetAssertCrashHook(TUtAssertCrashHook pfnHook)
{
    return s_pfnCrashHook.exchange(pfnHook);
}

TUtAssertCrashHook TUtGetAssertCrashHook()
{
    return s_pfnCrashHook.load();
}

TUtAssertLineHook TUtSetAssertLineHook(TUtAssertLineHook pfnHook)
{
    return s_pfnLineHook.exchange(pfnHook);
}

void TUtAssert(const char* pcExpression)
{
    // A failure inside the failure path (the report or the crash hook) must
    // not loop: end at once. Another thread that fails meanwhile waits for
    // the first one to finish its report and end the process.
    uint32_t iSelf = plat::CurrentThreadId();
    uint32_t iNone = 0;
    if (!s_iAssertingThread.compare_exchange_strong(iNone, iSelf))
    {
        if (iNone == iSelf)
        {
            std::fflush(nullptr);
            std::_Exit(1);
        }
        for (;;)
            pause();
    }
    if (!pcExpression)
        pcExpression = "";

    // The line is built on the stack; the expression is cut so that the tail
    // always fits.
    char acLine[kLineSize];
    size_t iHead = std::strlen(kHead), iTail = std::strlen(kTail);
    size_t iExp = std::strlen(pcExpression);
    size_t iRoom = kLineSize - 1 - iHead - iTail;
    if (iExp > iRoom)
        iExp = iRoom;
    std::memcpy(acLine, kHead, iHead);
    std::memcpy(acLine + iHead, pcExpression, iExp);
    std::memcpy(acLine + iHead + iExp, kTail, iTail + 1);

    // The line goes to the default log (console and main file, flushed) and,
    // since the process is about to end abnormally, to standard error too.
    if (TUtAssertLineHook pfnLine = s_pfnLineHook.load())
        pfnLine(acLine);
    std::fputs(acLine, stderr);

    if (TUtAssertCrashHook pfnHook = s_pfnCrashHook.load())
        pfnHook(pcExpression, acLine);

    std::fflush(nullptr);
    std::_Exit(1);
}
