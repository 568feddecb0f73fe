#include "update/TUsListFile.h"

#include "Network/TNwEncryptor.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtPath.h"
#include "update/TUsLog.h"

#include "platform/FileSystem.h"
#include "platform/Registry.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

namespace
{
// The bytes a plain named save writes: per label, the label and " = ", then
// each value quoted and followed by "," or, the last, ";\n" (no value: ",;\n").
uint64_t NamedSaveBytes(TUtConfiguration& config)
{
    uint64_t n = 0;
    TUtString sLabel;
    for (const TUtConfiguration::Values* p = config.FirstEntry(sLabel); p; p = config.NextEntry(sLabel))
    {
        n += uint64_t(sLabel.GetLength()) + 3;
        if (p->empty())
            n += 3;
        for (const TUtString& sValue : *p)
            n += uint64_t(sValue.GetLength()) + 3;
        if (!p->empty())
            n += 1; // ";\n" ends the last value where "," ends the others
    }
    return n;
}
} // namespace

bool TUsSaveList(TUtConfiguration& config, const TUtString& sName)
{
    const TUtString sTemp = sName + ".tmp";
    const std::string sFrom = TUtResolveDataPath(sTemp).GetBuffer();
    // The save does not see a short write (a full disk): the copy must have every
    // byte before it replaces the file. Its size tells, without reading it back
    // (the index is saved after every received file).
    struct stat st
    {
    };
    if (!config.SaveAs(sTemp.GetBuffer(), TUtConfiguration::KIND_NAMED) || ::stat(sFrom.c_str(), &st) != 0 ||
        uint64_t(st.st_size) != NamedSaveBytes(config))
    {
        TUsLogLine("TUsSaveList: can't write %s\n", sTemp.GetBuffer());
        plat::RemoveFile(sFrom.c_str());
        return false;
    }
    const std::string sTo = TUtResolveDataPath(sName).GetBuffer();
    if (plat::RenamePath(sFrom.c_str(), sTo.c_str()) != 0)
    {
        TUsLogLine("TUsSaveList: can't rename %s to %s\n", sFrom.c_str(), sTo.c_str());
        plat::RemoveFile(sFrom.c_str());
        return false;
    }
    return true;
}

TUtString TUsDigestText(const uint8_t acDigest[16])
{
    static const char kHex[] = "0123456789ABCDEF";
    char ac[33];
    for (int i = 0; i < 16; ++i)
    {
        ac[2 * i] = kHex[acDigest[i] >> 4];
        ac[2 * i + 1] = kHex[acDigest[i] & 15];
    }
    ac[32] = 0;
    return TUtString(ac);
}

bool TUsFileDigest(const TUtString& sName, TUtString& sDigest, const char* pcTitle)
{
    sDigest.Empty();
    uint8_t ac[16];
    if (!plat::IsRegularFile(TUtResolveDataPath(sName).GetBuffer()) ||
        !TNwEncryptor::CalculateFileChecksum(sName.GetBuffer(), ac))
    {
        TUsLogLine("%s Unable to caculate file checksum: %s\n", pcTitle, sName.GetBuffer());
        return false;
    }
    sDigest = TUsDigestText(ac);
    return true;
}

TUtString TUsValueDigest(const TUtString* pValue)
{
    return pValue ? pValue->Mid(0, 32) : TUtString();
}

int TUsProfileInt(const std::string& sValue, int iDefault)
{
    size_t i = 0;
    while (i < sValue.size() && (sValue[i] == ' ' || sValue[i] == '\t'))
        ++i;
    bool bNegative = false;
    if (i < sValue.size() && (sValue[i] == '-' || sValue[i] == '+'))
        bNegative = sValue[i++] == '-';
    if (i >= sValue.size() || sValue[i] < '0' || sValue[i] > '9')
        return iDefault;
    uint32_t n = 0; // wraps as the 32-bit reader did
    for (; i < sValue.size() && sValue[i] >= '0' && sValue[i] <= '9'; ++i)
        n = n * 10u + uint32_t(sValue[i] - '0');
    return int(bNegative ? 0u - n : n);
}

int TUsSpnumberOf(const std::string& sText)
{
    std::string sValue;
    if (!plat::FindRegistryValue(sText, "Section", "Spnumber", sValue))
        return 0;
    return TUsProfileInt(sValue, 0);
}

int TUsReadSpnumber(const TUtString& sPath)
{
    FILE* pFile = plat::OpenStream(TUtResolveDataPath(sPath).GetBuffer(), "rb");
    if (!pFile)
        return 0;
    std::string sText;
    char ac[4096];
    size_t n;
    while ((n = std::fread(ac, 1, sizeof(ac), pFile)) > 0 && sText.size() < size_t(plat::REGISTRY_FILE_LIMIT))
        sText.append(ac, n);
    std::fclose(pFile);
    if (sText.size() >= size_t(plat::REGISTRY_FILE_LIMIT))
    {
        TUsLogLine("TUsPatcher: %s is too large, Spnumber taken as 0\n", sPath.GetBuffer());
        return 0;
    }
    return TUsSpnumberOf(sText);
}
