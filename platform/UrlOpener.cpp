#include "platform/UrlOpener.h"

#include "platform/FileSystem.h"
#include "platform/Process.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <strings.h>
#include <sys/wait.h>
#include <vector>

namespace plat
{
namespace
{
std::mutex s_urlOpenerLock;
std::string s_sProgram = "xdg-open";
// Openers started and not yet collected.
std::vector<ProcessId> s_vecOpeners;

// With s_urlOpenerLock held. An opener another waiter collected is gone too.
size_t ReapLocked()
{
    std::vector<ProcessId> vecRunning;
    for (ProcessId pid : s_vecOpeners)
    {
        pid_t r;
        do
            r = ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == 0 || (r < 0 && errno != ECHILD))
            vecRunning.push_back(pid);
    }
    s_vecOpeners.swap(vecRunning);
    return s_vecOpeners.size();
}

bool HasScheme(const std::string& sUrl, const char* pcScheme, size_t nLength)
{
    return sUrl.size() > nLength && ::strncasecmp(sUrl.c_str(), pcScheme, nLength) == 0;
}
} // namespace

void SetUrlOpenerProgram(const std::string& sProgram)
{
    std::lock_guard<std::mutex> guard(s_urlOpenerLock);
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
    std::lock_guard<std::mutex> guard(s_urlOpenerLock);
    ReapLocked();
    const ProcessId pid = StartProcess(s_sProgram, {sUrl}, nullptr);
    if (pid == 0)
        return URL_NO_OPENER;
    s_vecOpeners.push_back(pid);
    return URL_OPENED;
}
} // namespace

size_t ReapUrlOpeners()
{
    std::lock_guard<std::mutex> guard(s_urlOpenerLock);
    return ReapLocked();
}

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

namespace
{
// The root as an absolute path without a trailing separator ("" for "/").
std::string AbsoluteRoot(const std::string& sRoot)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(sRoot.empty() ? "." : sRoot, error);
    if (error)
        return std::string();
    std::string sOut = path.lexically_normal().string();
    while (!sOut.empty() && sOut.back() == '/')
        sOut.pop_back();
    return sOut;
}
} // namespace

std::string MakeOpenableUrl(const std::string& sTarget, const std::string& sInstallRoot, std::string* psWhy)
{
    auto refuse = [psWhy](const char* pcWhy)
    {
        if (psWhy)
            *psWhy = pcWhy;
        return std::string();
    };
    for (unsigned char c : sTarget)
        if (c < 0x20 || c == 0x7F)
            return refuse("a control byte");
    if (IsOpenableUrl(sTarget))
        return sTarget;
    const std::string sRoot = AbsoluteRoot(sInstallRoot);
    if (sRoot.empty() && !sInstallRoot.empty() && sInstallRoot[0] != '/')
        return refuse("no install folder");
    std::string sRelative;
    if (HasScheme(sTarget, "file:", 5))
    {
        if (!HasScheme(sTarget, "file://", 7))
            return refuse("a file address without a path");
        const std::string sPath = sTarget.substr(7);
        const std::string sPrefix = sRoot + '/';
        if (sPath.compare(0, sPrefix.size(), sPrefix) != 0)
            return refuse("a file outside the install folder");
        sRelative = sPath.substr(sPrefix.size());
    }
    else
    {
        sRelative = sTarget;
    }
    if (sRelative.find('%') != std::string::npos)
        return refuse("an escaped byte in a page's path");
    std::string sResolved;
    const PathFault fault = ResolveUnderRoot(sRoot.empty() ? "/" : sRoot, sRelative, sResolved);
    if (fault != PathFault::None)
        return refuse(PathFaultText(fault));
    if (sResolved.empty() || sResolved[0] != '/')
        return refuse("a page outside the install folder");
    return "file://" + sResolved;
}

UrlOpenResult OpenUrlOrPage(const std::string& sTarget, const std::string& sInstallRoot, std::string* psWhy)
{
    const std::string sUrl = MakeOpenableUrl(sTarget, sInstallRoot, psWhy);
    if (sUrl.empty())
        return URL_REFUSED;
    return Open(sUrl);
}
} // namespace plat
