/*
 * Starts an external opener program on one address and tracks it until it ends. All state is
 * guarded by s_urlOpenerLock: the program name, the running openers with their tickets, the last
 * ticket issued and a capped list of ended openers. Each start reaps first, and ReapUrlOpeners
 * reaps and then hands the ended entries to its caller. OpenUrl and OpenFileUrl check only the
 * scheme and control bytes. MakeOpenableUrl turns a web address, or a page below the install root,
 * into an absolute address, and OpenUrlOrPage passes that address on to the start.
 */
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
// One started opener: the process to reap, the ticket given to the caller and the address reported
// back when it ends.
struct RunningOpener
{
    ProcessId pid;
    UrlOpenTicket iTicket;
    std::string sUrl;
};

std::mutex s_urlOpenerLock;
std::string s_sProgram = "xdg-open";
// Openers started and not yet collected.
std::vector<RunningOpener> s_vecOpeners;
// Incremented before each use, so the first ticket is 1 and 0 never names an opener.
UrlOpenTicket s_iLastTicket = 0;
// Openers that have ended, not yet handed out.
std::vector<UrlOpenerEnd> s_vecEnded;

// With s_urlOpenerLock held. An opener another waiter collected is gone too,
// its status unknown.
size_t ReapLocked()
{
    // Rebuilt on each pass: openers still running are collected here and replace s_vecOpeners, and
    // the ended ones move to s_vecEnded.
    std::vector<RunningOpener> vecRunning;
    for (RunningOpener& kOpener : s_vecOpeners)
    {
        int iStatus = 0;
        pid_t r;
        do
            r = ::waitpid(static_cast<pid_t>(kOpener.pid), &iStatus, WNOHANG);
        while (r < 0 && errno == EINTR);
        // With WNOHANG, 0 means the child still runs. An error other than ECHILD keeps the entry
        // so a later reap can try again. ECHILD means the child can no longer be waited for.
        if (r == 0 || (r < 0 && errno != ECHILD))
        {
            vecRunning.push_back(std::move(kOpener));
            continue;
        }
        // Gives the exit code, or 128 plus the signal number (SIGTERM gives 128 + 15 = 143); an
        // entry lost to ECHILD reports 0.
        const int iCode = r < 0 ? 0 : WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
        s_vecEnded.push_back({kOpener.iTicket, std::move(kOpener.sUrl), iCode});
    }
    s_vecOpeners.swap(vecRunning);
    // Only the newest kMaxKeptUrlOpenerEnds are kept: with 70 ended and a cap of 64, the six
    // oldest are erased.
    if (s_vecEnded.size() > kMaxKeptUrlOpenerEnds)
        s_vecEnded.erase(s_vecEnded.begin(), s_vecEnded.end() - kMaxKeptUrlOpenerEnds);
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
    // An empty name restores the default program.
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
UrlOpenResult Open(const std::string& sUrl, UrlOpenTicket* pTicket, std::string* psWhy)
{
    std::lock_guard<std::mutex> guard(s_urlOpenerLock);
    // Reaping before each start collects finished openers even for a caller that never calls
    // ReapUrlOpeners.
    ReapLocked();
    int iError = 0;
    const ProcessId pid = StartProcess(s_sProgram, {sUrl}, nullptr, &iError);
    if (pid == 0)
    {
        if (psWhy)
            *psWhy = s_sProgram + " could not be started: " + ErrorText(iError);
        return URL_NO_OPENER;
    }
    s_vecOpeners.push_back({pid, ++s_iLastTicket, sUrl});
    if (pTicket)
        *pTicket = s_iLastTicket;
    return URL_OPENED;
}
} // namespace

size_t ReapUrlOpeners(std::vector<UrlOpenerEnd>* pEnded)
{
    std::lock_guard<std::mutex> guard(s_urlOpenerLock);
    const size_t nRunning = ReapLocked();
    if (pEnded)
    {
        // Appended after whatever the caller's vector already holds, oldest first.
        pEnded->insert(pEnded->end(), s_vecEnded.begin(), s_vecEnded.end());
        s_vecEnded.clear();
    }
    return nRunning;
}

UrlOpenResult OpenUrl(const std::string& sUrl, UrlOpenTicket* pTicket)
{
    return IsOpenableUrl(sUrl) ? Open(sUrl, pTicket, nullptr) : URL_REFUSED;
}

UrlOpenResult OpenFileUrl(const std::string& sUrl, UrlOpenTicket* pTicket)
{
    if (!HasScheme(sUrl, "file:///", 8))
        return URL_REFUSED;
    for (unsigned char c : sUrl)
        if (c < 0x20 || c == 0x7F)
            return URL_REFUSED;
    return Open(sUrl, pTicket, nullptr);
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
    // Trailing separators are cut, so "/opt/game/" becomes "/opt/game" and "/" becomes ""; callers
    // add the '/' themselves.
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
    // An empty result is also what "/" gives, so it counts as a failure only for a relative root
    // that could not be made absolute.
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
    // A root of "/" reaches this point as "" and is passed on as "/".
    const PathFault fault = ResolveUnderRoot(sRoot.empty() ? "/" : sRoot, sRelative, sResolved);
    if (fault != PathFault::None)
        return refuse(PathFaultText(fault));
    if (sResolved.empty() || sResolved[0] != '/')
        return refuse("a page outside the install folder");
    return "file://" + sResolved;
}

UrlOpenResult OpenUrlOrPage(const std::string& sTarget, const std::string& sInstallRoot, std::string* psWhy,
                            UrlOpenTicket* pTicket)
{
    const std::string sUrl = MakeOpenableUrl(sTarget, sInstallRoot, psWhy);
    if (sUrl.empty())
        return URL_REFUSED;
    // psWhy is passed on so that a failed start also reports its reason, which OpenUrl and
    // OpenFileUrl do not do.
    return Open(sUrl, pTicket, psWhy);
}
} // namespace plat
