#include "skin/Announcement.h"

#include "Utility/TUtReport.h"
#include "platform/UrlOpener.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace
{
bool HasPrefix(const std::string& s, const char* pcPrefix)
{
    const size_t n = std::char_traits<char>::length(pcPrefix);
    return s.size() > n && ::strncasecmp(s.c_str(), pcPrefix, n) == 0;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The canonical path, or empty when it does not exist.
std::string RealPath(const std::string& sPath)
{
    std::unique_ptr<char, decltype(&std::free)> p(::realpath(sPath.c_str(), nullptr), &std::free);
    return p ? std::string(p.get()) : std::string();
}

// The current folder, however long.
std::string CurrentFolder()
{
    // The buffer doubles from 512 while getcwd reports ERANGE; once a 2 MiB buffer also fails, the
    // result is empty, as it is for any other error.
    std::vector<char> buffer(512);
    while (!::getcwd(buffer.data(), buffer.size()))
    {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

void Refuse(const std::string& sAddress, const char* pcWhy)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "Announcement", "%s is not opened: %s",
              sAddress.c_str(), pcWhy);
}
} // namespace

std::string AnnouncementAddress(const std::string& sFolder, bool bHtml)
{
    std::string sPath;
    size_t nStart = 0;
    while (nStart <= sFolder.size())
    {
        size_t nEnd = sFolder.find_first_of("/\\", nStart);
        if (nEnd == std::string::npos)
            nEnd = sFolder.size();
        if (nEnd > nStart)
            sPath.append(sFolder, nStart, nEnd - nStart).append("/");
        nStart = nEnd + 1;
    }
    std::string sAddress = "file:///";
    for (char c : sPath)
    {
        // Each of these would otherwise name another file.
        if (c == ' ')
            sAddress += "%20";
        else if (c == '#')
            sAddress += "%23";
        else if (c == '%')
            sAddress += "%25";
        else
            sAddress += c;
    }
    return sAddress + (bHtml ? "announce.htm" : "announce.txt");
}

CPageOpener::CPageOpener(const std::string& sInstallRoot, std::function<bool(const std::string&)> fnOpen)
    : m_sRoot(sInstallRoot), m_fnOpen(std::move(fnOpen))
{
}

CPageOpener::CPageOpener(const std::string& sInstallRoot)
    : CPageOpener(sInstallRoot,
                  [](const std::string& sAddress)
                  {
                      return (HasPrefix(sAddress, "file:///") ? plat::OpenFileUrl(sAddress)
                                                              : plat::OpenUrl(sAddress)) == plat::URL_OPENED;
                  })
{
}

bool CPageOpener::FilePath(const std::string& sAddress, std::string& rsPath)
{
    if (!HasPrefix(sAddress, "file:///"))
        return false;
    rsPath.clear();
    for (size_t i = 7; i < sAddress.size(); ++i)
    {
        char c = sAddress[i];
        if (c == '%')
        {
            const int hi = i + 2 < sAddress.size() ? HexDigit(sAddress[i + 1]) : -1;
            const int lo = hi >= 0 ? HexDigit(sAddress[i + 2]) : -1;
            if (lo < 0)
                return false;
            c = (char)(hi * 16 + lo);
            i += 2;
        }
        if ((unsigned char)c < 0x20 || c == 0x7F)
            return false;
        rsPath += c;
    }
    return true;
}

bool CPageOpener::Navigate(const std::string& sAddress)
{
    for (unsigned char c : sAddress)
        if (c < 0x20 || c == 0x7F)
        {
            // The address is left out of this log line, so its control characters never reach the
            // log.
            Refuse("an address", "it holds a control character");
            return false;
        }
    if (HasPrefix(sAddress, "http://") || HasPrefix(sAddress, "https://"))
        return m_fnOpen && m_fnOpen(sAddress);
    std::string sPath;
    if (!FilePath(sAddress, sPath))
    {
        Refuse(sAddress, "only http, https and file addresses are");
        return false;
    }
    // realpath resolves links and ".." on both sides, so a link inside the root is judged by where
    // it lands.
    const std::string sFile = RealPath(sPath), sRoot = RealPath(m_sRoot);
    if (sFile.empty() || sRoot.empty())
    {
        Refuse(sAddress, "no such file");
        return false;
    }
    // The root must be followed by "/": with root "/opt/game", both "/opt/gamex/a.htm" and the
    // root itself are refused.
    if (sFile.compare(0, sRoot.size() + 1, sRoot + "/") != 0)
    {
        Refuse(sAddress, "outside the install folder");
        return false;
    }
    return m_fnOpen && m_fnOpen(sAddress);
}

bool ShowAnnouncement(IPageViewer& viewer)
{
    // The bare name in fopen is looked up in the same current folder the address is built from.
    // announce.txt is chosen whenever announce.htm cannot be opened, whether or not announce.txt
    // exists.
    const std::string sFolder = CurrentFolder();
    if (sFolder.empty())
        return false;
    FILE* pFile = std::fopen("announce.htm", "rb");
    if (pFile)
        std::fclose(pFile);
    return viewer.Navigate(AnnouncementAddress(sFolder, pFile != nullptr));
}
