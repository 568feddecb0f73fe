/*
 * Answers a failed check's question through an installable hook, or, when none is set, prints it
 * to standard error and answers continue; also reports whether a tracer is attached. The hook sits
 * in an atomic, so it can be installed on one thread and asked on another.
 */
#include "platform/AssertQuestion.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat
{
namespace
{
std::atomic<AssertQuestionHook> s_pfnHook{nullptr};
}

AssertQuestionHook SetAssertQuestionHook(AssertQuestionHook pfnHook)
{
    return s_pfnHook.exchange(pfnHook);
}

AssertAnswer AskAssertQuestion(const char* pcCaption, const char* pcText)
{
    // Null texts become empty so the hook and the print get valid strings.
    pcCaption = pcCaption ? pcCaption : "";
    pcText = pcText ? pcText : "";
    if (AssertQuestionHook pfn = s_pfnHook.load())
        return pfn(pcCaption, pcText);
    std::fprintf(stderr, "%s: %s\n(no display: continuing)\n", pcCaption, pcText);
    std::fflush(stderr);
    return ASSERT_ANSWER_CONTINUE;
}

bool IsDebuggerAttached()
{
    std::FILE* pFile = std::fopen("/proc/self/status", "r");
    if (!pFile)
        return false;
    char acLine[256];
    bool bTraced = false;
    while (std::fgets(acLine, sizeof(acLine), pFile))
    {
        if (std::strncmp(acLine, "TracerPid:", 10) == 0)
        {
            // strtol skips the blanks after the tag; any non-zero tracer id counts as traced.
            bTraced = std::strtol(acLine + 10, nullptr, 10) != 0;
            break;
        }
    }
    std::fclose(pFile);
    return bTraced;
}
} // namespace plat
