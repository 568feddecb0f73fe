#include "basic/NxFile.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace Nx
{
namespace
{
bool Exists(const std::string& sPath)
{
    struct stat st;
    return ::stat(sPath.c_str(), &st) == 0;
}

// The entry of sFolder whose name equals sName without regard to ASCII case.
bool FindNoCase(const std::string& sFolder, const std::string& sName, std::string& sFound)
{
    DIR* pDir = ::opendir(sFolder.empty() ? "." : sFolder.c_str());
    if (!pDir)
        return false;
    bool bFound = false;
    while (struct dirent* pEntry = ::readdir(pDir))
    {
        if (::strcasecmp(pEntry->d_name, sName.c_str()) == 0)
        {
            sFound = pEntry->d_name;
            bFound = true;
            break;
        }
    }
    ::closedir(pDir);
    return bFound;
}
} // namespace

std::string ResolveFilePath(const char* pcPath)
{
    std::string sPath = pcPath ? pcPath : "";
    for (char& c : sPath)
        if (c == '\\')
            c = '/';
    if (sPath.empty() || Exists(sPath))
        return sPath;

    std::string sResult;
    size_t uPos = 0;
    if (sPath[0] == '/')
    {
        sResult = "/";
        uPos = 1;
    }
    while (uPos <= sPath.size())
    {
        size_t uEnd = sPath.find('/', uPos);
        if (uEnd == std::string::npos)
            uEnd = sPath.size();
        std::string sPart = sPath.substr(uPos, uEnd - uPos);
        bool bLast = uEnd == sPath.size();
        if (!sPart.empty())
        {
            std::string sCandidate = sResult + sPart;
            std::string sFound;
            if (!Exists(sCandidate) && sPart != "." && sPart != ".." && FindNoCase(sResult, sPart, sFound))
                sCandidate = sResult + sFound;
            else if (!Exists(sCandidate))
                return sCandidate + sPath.substr(uEnd); // nothing further can match
            sResult = sCandidate;
        }
        if (bLast)
            break;
        sResult += '/';
        uPos = uEnd + 1;
    }
    return sResult;
}

std::FILE* OpenFile(const char* pcPath, const char* pcMode)
{
    if (!pcPath || !*pcPath || !pcMode)
        return nullptr;
    return std::fopen(ResolveFilePath(pcPath).c_str(), pcMode);
}
} // namespace Nx
