// The announcement page: the address of the announcement file that an update
// run may have fetched into the current folder, and a page viewer that hands an
// address to the desktop's opener. Nothing in the patcher shows the page on its
// own; ShowAnnouncement is there for whoever wants it.
#pragma once

#include <functional>
#include <string>

// "file:///" + the folder's pieces (cut at "/" and "\", each followed by "/";
// blanks, "#" and "%" escaped) + "announce.htm" when bHtml, else "announce.txt".
std::string AnnouncementAddress(const std::string& sFolder, bool bHtml);

class IPageViewer
{
public:
    virtual ~IPageViewer() = default;
    // False when the address was refused or could not be handed on.
    virtual bool Navigate(const std::string& sAddress) = 0;
};

// Opens http and https addresses, and file addresses of existing files inside
// the install root; refuses anything else with a log line.
class CPageOpener : public IPageViewer
{
public:
    // fnOpen gets the address as one argument (the desktop's opener).
    CPageOpener(const std::string& sInstallRoot, std::function<bool(const std::string&)> fnOpen);
    // The desktop's opener (xdg-open, platform/UrlOpener.h).
    explicit CPageOpener(const std::string& sInstallRoot);
    bool Navigate(const std::string& sAddress) override;

    // The file a file address names (escapes undone); false when it is no
    // file address or holds a control character.
    static bool FilePath(const std::string& sAddress, std::string& rsPath);

private:
    std::string m_sRoot;
    std::function<bool(const std::string&)> m_fnOpen;
};

// Navigates the viewer to the announcement of the current folder: announce.htm
// when it can be read there, else announce.txt.
bool ShowAnnouncement(IPageViewer& viewer);
