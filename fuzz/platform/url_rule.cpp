// A target a script or a web page hands to the opener, as it may be: any bytes
// through the opening rule against a fixed install root. What the rule accepts
// is an http or https address as given, or a "file://" address of a path below
// the root without a ".." or "." part or an escaped byte; nothing it accepts
// holds a control byte or starts with '-'.
#include "platform/UrlOpener.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <strings.h>

namespace
{
void Check(bool b)
{
    if (!b)
        std::abort();
}

const char kRoot[] = "/fuzz-install/root";

bool HasPart(const std::string& sPath, const std::string& sPart)
{
    size_t uStart = 0;
    while (uStart <= sPath.size())
    {
        size_t uEnd = sPath.find('/', uStart);
        if (uEnd == std::string::npos)
            uEnd = sPath.size();
        if (sPath.compare(uStart, uEnd - uStart, sPart) == 0)
            return true;
        uStart = uEnd + 1;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sTarget(reinterpret_cast<const char*>(pData), uSize);
    std::string sWhy;
    const std::string sUrl = plat::MakeOpenableUrl(sTarget, kRoot, &sWhy);
    if (sUrl.empty())
    {
        Check(!sWhy.empty());
        return 0;
    }
    Check(sUrl[0] != '-');
    for (unsigned char c : sUrl)
        Check(c >= 0x20 && c != 0x7F);
    if (plat::IsOpenableUrl(sUrl))
    {
        Check(sUrl == sTarget);
        return 0;
    }
    const std::string sPrefix = std::string("file://") + kRoot + "/";
    Check(sUrl.compare(0, sPrefix.size(), sPrefix) == 0);
    const std::string sBelow = sUrl.substr(sPrefix.size());
    Check(!sBelow.empty());
    Check(sBelow.find('%') == std::string::npos);
    Check(sBelow.find('\\') == std::string::npos);
    Check(!HasPart(sBelow, "..") && !HasPart(sBelow, "."));
    return 0;
}
