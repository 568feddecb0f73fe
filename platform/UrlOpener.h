// Opening a web address in the user's browser: xdg-open started with the
// address as its one argument (no shell, no wait). Only http and https
// addresses are opened.
#pragma once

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
} // namespace plat
