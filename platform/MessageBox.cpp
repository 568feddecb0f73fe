#include "platform/MessageBox.h"

#include <atomic>
#include <cstdio>

namespace plat
{
namespace
{
std::atomic<MessageBoxHook> s_pfnHook{nullptr};
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook pfnHook)
{
    return s_pfnHook.exchange(pfnHook);
}

void ShowMessageBox(const char* title, const char* text)
{
    title = title ? title : "";
    text = text ? text : "";
    if (MessageBoxHook pfn = s_pfnHook.load())
    {
        pfn(title, text);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
}
} // namespace plat
