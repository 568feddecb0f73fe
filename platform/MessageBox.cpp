/*
 * Routes message boxes and yes/no questions through hooks held in atomics, so the window layer can
 * install or remove them from any thread. Each call loads its hook once and uses that copy, so a
 * hook swapped mid-call still finishes the call it began. With no hook, both write a line to
 * standard error and return at once.
 */
#include "platform/MessageBox.h"

#include "platform/TerminalText.h"

#include <atomic>
#include <cstdio>

namespace plat
{
namespace
{
std::atomic<MessageBoxHook> s_pfnMessageBoxHook{nullptr};
std::atomic<QuestionHook> s_pfnQuestion{nullptr};
} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook pfnHook)
{
    return s_pfnMessageBoxHook.exchange(pfnHook);
}

void ShowMessageBox(const char* title, const char* text)
{
    // Null texts become empty, so neither a hook nor the fallback ever receives null.
    title = title ? title : "";
    text = text ? text : "";
    if (MessageBoxHook pfn = s_pfnMessageBoxHook.load())
    {
        pfn(title, text);
        return;
    }
    // The texts are GBK; the line is for the user's terminal.
    std::fprintf(stderr, "%s: %s\n", TerminalText(title).c_str(), TerminalText(text).c_str());
    std::fflush(stderr);
}

QuestionHook SetQuestionHook(QuestionHook pfnHook)
{
    return s_pfnQuestion.exchange(pfnHook);
}

bool AskYesNo(const char* title, const char* text, bool defaultYes)
{
    title = title ? title : "";
    text = text ? text : "";
    if (QuestionHook pfn = s_pfnQuestion.load())
        return pfn(title, text, defaultYes);
    std::fprintf(stderr, "%s: %s [%s]\n", TerminalText(title).c_str(), TerminalText(text).c_str(),
                 defaultYes ? "yes" : "no");
    std::fflush(stderr);
    return defaultYes;
}
} // namespace plat
