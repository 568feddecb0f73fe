#include "platform/UrlOpener.h"

#include "platform/Process.h"

#include <mutex>
#include <strings.h>

namespace plat
{
namespace
{
std::mutex s_lock;
std::string s_sProgram = "xdg-open";

bool HasScheme(const std::string& sUrl, const char* pcScheme, size_t nLength)
{
    return sUrl.size() > nLength && ::strncasecmp(sUrl.c_str(), pcScheme, nLength) == 0;
}
} // namespace

void SetUrlOpenerProgram(const std::string& sProgram)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_sProgram = sProgram.empty() ? "xdg-open" : sProgram;
}

bool IsOpenableUrl(const std::string& sUrl)
{
    if (!HasScheme(sUrl, "http://", 7) && !HasScheme(sUrl, "https://", 8))
        return false;
    for (unsigned char c : sUrl)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

namespace
{
UrlOpenResult Open(const std::string& sUrl)
{
    std::string sProgram;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        sProgram = s_sProgram;
    }
    return StartProcess(sProgram, {sUrl}, nullptr) != 0 ? URL_OPENED : URL_NO_OPENER;
}
} // namespace

UrlOpenResult OpenUrl(const std::string& sUrl)
{
    return IsOpenableUrl(sUrl) ? Open(sUrl) : URL_REFUSED;
}

UrlOpenResult OpenFileUrl(const std::string& sUrl)
{
    if (!HasScheme(sUrl, "file:///", 8))
        return URL_REFUSED;
    for (unsigned char c : sUrl)
        if (c < 0x20 || c == 0x7F)
            return URL_REFUSED;
    return Open(sUrl);
}
} // namespace plat
