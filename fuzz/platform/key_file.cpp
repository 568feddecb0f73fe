// The install's key file as it may be found: any bytes through LoadFromText,
// then every label the text holds through the text, number and number-list
// readers. Each label of a "label = value" line is found, and its value is
// the one of its last line (labels compared without ASCII case); a number or
// list that reads writes out and reads back the same.
#include "platform/KeyFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
void Check(bool b)
{
    if (!b)
        std::abort();
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& s)
{
    size_t uBegin = 0, uEnd = s.size();
    while (uBegin < uEnd && IsBlank(s[uBegin]))
        ++uBegin;
    while (uEnd > uBegin && IsBlank(s[uEnd - 1]))
        --uEnd;
    return s.substr(uBegin, uEnd - uBegin);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// A number read back from its decimal and its hexadecimal form.
void CheckNumber(uint32_t u)
{
    uint32_t uBack = 0;
    Check(plat::KeyFile::ParseU32(std::to_string(u), uBack) && uBack == u);
    char acHex[16];
    std::snprintf(acHex, sizeof acHex, "0x%X", unsigned(u));
    Check(plat::KeyFile::ParseU32(acHex, uBack) && uBack == u);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size > plat::KeyFile::MAX_FILE_BYTES)
        return 0;
    const std::string sText(reinterpret_cast<const char*>(pData), size);
    plat::KeyFile file;
    file.LoadFromText(sText, "fuzz.cfg");
    Check(file.IsLoaded());

    // The last value of each label, line by line.
    std::unordered_map<std::string, std::pair<std::string, std::string>> last; // lower label: label, value
    size_t uPos = sText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    size_t uLines = 0;
    while (uPos < sText.size())
    {
        size_t uEnd = sText.find('\n', uPos);
        if (uEnd == std::string::npos)
            uEnd = sText.size();
        const std::string sLine = Trim(sText.substr(uPos, uEnd - uPos));
        uPos = uEnd + 1;
        ++uLines;
        const size_t uEq = sLine.find('=');
        if (sLine.empty() || sLine[0] == '#' || uEq == std::string::npos)
            continue;
        const std::string sLabel = Trim(sLine.substr(0, uEq));
        if (!sLabel.empty())
            last[Lower(sLabel)] = {sLabel, Trim(sLine.substr(uEq + 1))};
    }
    Check(file.Count() == last.size());
    Check(file.Warnings().size() <= uLines);

    for (const auto& entry : last)
    {
        const std::string& sLabel = entry.second.first;
        std::string sValue;
        Check(file.Has(sLabel) && file.Has(entry.first));
        Check(file.GetText(sLabel, sValue) && sValue == entry.second.second);

        uint32_t u = 0;
        const bool bNumber = bool(file.GetU32(sLabel, u));
        uint32_t uAgain = 0;
        Check(bNumber == plat::KeyFile::ParseU32(sValue, uAgain));
        if (bNumber)
        {
            Check(u == uAgain);
            CheckNumber(u);
        }
        std::vector<uint32_t> list;
        if (file.GetU32List(sLabel, list))
        {
            Check(!list.empty());
            std::string sJoined;
            for (uint32_t n : list)
                sJoined += (sJoined.empty() ? "" : ", ") + std::to_string(n);
            std::vector<uint32_t> back;
            Check(plat::KeyFile::ParseU32List(sJoined, back) && back == list);
            Check(!bNumber || (list.size() == 1 && list[0] == u));
        }
        else
            Check(!bNumber);
    }
    std::string sMissing;
    Check(!file.GetText("\n", sMissing)); // no label holds a line break
    return 0;
}
