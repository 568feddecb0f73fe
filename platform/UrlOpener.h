// Opening a web address in the user's browser: xdg-open started with the
// address as its one argument (no shell, no wait). Only http and https
// addresses are opened. The openers started are collected once they end
// (each open, and ReapUrlOpeners, which the client calls every frame), so
// none stays behind as a finished process. An opener that starts may still
// fail (xdg-open exits 3 when no tool on the desktop can open the address):
// each opener's end is kept, with its ticket and status, until ReapUrlOpeners
// hands it out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat
{
enum UrlOpenResult
{
    URL_OPENED = 0,
    URL_REFUSED,   // not an http or https address, or it holds a control character
    URL_NO_OPENER, // xdg-open could not be started
};

// One opener started, told apart from every other of the process (never 0).
typedef uint64_t UrlOpenTicket;

// The program that opens addresses: "xdg-open" unless a test names another.
void SetUrlOpenerProgram(const std::string& sProgram);
// On URL_OPENED, *pTicket (when given) names the opener for ReapUrlOpeners.
UrlOpenResult OpenUrl(const std::string& sUrl, UrlOpenTicket* pTicket = nullptr);
// Whether the address may be opened: "http://" or "https://" (any letter case)
// followed by something, and no byte below 0x20 or 0x7F.
bool IsOpenableUrl(const std::string& sUrl);
// A "file:///" address that the caller has checked (a page inside the install
// folder), handed to the same opener; refused when it holds a control character.
UrlOpenResult OpenFileUrl(const std::string& sUrl, UrlOpenTicket* pTicket = nullptr);

// The one rule for what the client opens for scripts and web panels: an http
// or https address as it is, or one of the install's own pages as an absolute
// "file://" address. A page is a "file://" address whose path lies below the
// install root, or a path relative to it (either separator); both must pass
// CheckRelativePath below the root and hold no '%' (an escaped ".." would leave
// it). Anything else (another scheme, a control byte, a path that leaves the
// root) gives an empty text and the reason in *psWhy. What comes out never
// starts with '-' and holds no control byte.
std::string MakeOpenableUrl(const std::string& sTarget, const std::string& sInstallRoot,
                            std::string* psWhy = nullptr);
// MakeOpenableUrl, then the opener; URL_REFUSED for a refused target and
// URL_NO_OPENER when the opener does not start, each with the reason in
// *psWhy; the ticket as for OpenUrl.
UrlOpenResult OpenUrlOrPage(const std::string& sTarget, const std::string& sInstallRoot,
                            std::string* psWhy = nullptr, UrlOpenTicket* pTicket = nullptr);

// An opener that has ended: its status (128 + the signal that ended it; a
// status other than 0 is a failure its start could not tell).
struct UrlOpenerEnd
{
    UrlOpenTicket iTicket = 0;
    std::string sUrl;
    int iStatus = 0;
};
// Collects the openers that have ended, never waiting for one; answers how
// many still run. The ends found since the last call that asked for them are
// moved to *pEnded, oldest first; without pEnded they are kept (the latest
// kMaxKeptUrlOpenerEnds).
size_t ReapUrlOpeners(std::vector<UrlOpenerEnd>* pEnded = nullptr);
const size_t kMaxKeptUrlOpenerEnds = 64;
} // namespace plat
