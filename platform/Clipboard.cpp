/*
 * Routes clipboard text through installed hooks, or keeps it in a string of the process when no
 * hook is set; one mutex guards the hooks and that text.
 */
#include "platform/Clipboard.h"

#include <mutex>

namespace plat
{
namespace
{
std::mutex s_lock;
ClipboardSetHook s_pfnSet = nullptr;
ClipboardGetHook s_pfnGet = nullptr;
std::string s_sText;
bool s_bHasText = false;
} // namespace

void SetClipboardHooks(ClipboardSetHook pfnSet, ClipboardGetHook pfnGet)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_pfnSet = pfnSet;
    s_pfnGet = pfnGet;
}

bool SetClipboardText(const char* text)
{
    if (!text)
        return false;
    std::unique_lock<std::mutex> guard(s_lock);
    if (ClipboardSetHook pfn = s_pfnSet)
    {
        // Unlocked before the hook runs, so a hook that calls back into these functions does not
        // block on this non-recursive mutex.
        guard.unlock();
        return pfn(text);
    }
    s_sText = text;
    s_bHasText = true;
    return true;
}

bool GetClipboardText(std::string& out)
{
    std::unique_lock<std::mutex> guard(s_lock);
    if (ClipboardGetHook pfn = s_pfnGet)
    {
        guard.unlock();
        return pfn(out);
    }
    if (!s_bHasText)
        return false;
    out = s_sText;
    return true;
}
} // namespace plat
