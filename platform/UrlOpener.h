// Opening a web address in the user's browser: xdg-open started with the
// address as its one argument (no shell, no wait). Only http and https
// addresses are opened. The openers started are collected once they end
// (each open, and ReapUrlOpeners, which the client calls every frame), so
// none stays behind as a finished process.
#pragma once

#include <cstddef>
#include <string>

namespace plat
{
enum UrlOpenResult
{
    URL_OPENED = 0,
    URL_REFUSED,   // not an http or https address, or it holds a control character
    URL_NO_OPENER, // xdg-open could not be started
};

// The program that opens addresses: "xdg-open" unless a test names another.
void SetUrlOpenerProgram(const std::string& sProgram);
UrlOpenResult OpenUrl(const std::string& sUrl);
// Whether the address may be opened: "http://" or "https://" (any letter case)
// followed by something, and no byte below 0x20 or 0x7F.
bool IsOpenableUrl(const std::string& sUrl);
// A "file:///" address that the caller has checked (a page inside the install
// folder), handed to the same opener; refused when it holds a control character.
UrlOpenResult OpenFileUrl(const std::string& sUrl);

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
// MakeOpenableUrl, then the opener; URL_REFUSED (with the reason) for a refused target.
UrlOpenResult OpenUrlOrPage(const std::string& sTarget, const std::string& sInstallRoot,
                            std::string* psWhy = nullptr);
// Collects the openers that have ended, never waiting for one; answers how
// many still run.
size_t ReapUrlOpeners();
} // namespace plat
