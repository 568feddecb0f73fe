// The registry key file's reader over arbitrary text, asked for fixed names and
// for every key and value name the text itself holds. A value found is the text
// after the first '=' of one line of the input, blanks trimmed; a value not
// found leaves the output as it was.
#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
void Check(bool b)
{
    if (!b)
        __builtin_trap();
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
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

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t uPos = 0;
    while (uPos < text.size())
    {
        size_t uEnd = text.find('\n', uPos);
        if (uEnd == std::string::npos)
            uEnd = text.size();
        lines.push_back(text.substr(uPos, uEnd - uPos));
        uPos = uEnd + 1;
    }
    return lines;
}

void Ask(const std::string& text, const std::vector<std::string>& lines, const std::string& sKey,
         const std::string& sName)
{
    std::string out = "\n unchanged";
    if (!plat::FindRegistryValue(text, sKey.c_str(), sName.c_str(), out))
    {
        Check(out == "\n unchanged");
        return;
    }
    bool bFromLine = false;
    for (const std::string& sLine : lines)
    {
        const size_t uEq = sLine.find('=');
        if (uEq != std::string::npos && Trim(sLine.substr(uEq + 1)) == Trim(out))
            bFromLine = true;
    }
    Check(bFromLine && out == Trim(out));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = Lines(text);
    Ask(text, lines, "SOFTWARE\\Dv\\Game", "InstallPath");
    Ask(text, lines, "", "x");

    // The text's own keys with the names that follow them, at most 16 pairs.
    std::set<std::pair<std::string, std::string>> asked;
    std::string sKey;
    for (const std::string& sLine : lines)
    {
        const std::string s = Trim(sLine);
        if (!s.empty() && s[0] == '[' && s.find(']') != std::string::npos)
            sKey = s.substr(1, s.rfind(']') - 1);
        else if (s.find('=') != std::string::npos && asked.size() < 16 &&
                 asked.emplace(sKey, s.substr(0, s.find('='))).second)
            Ask(text, lines, sKey, s.substr(0, s.find('=')));
    }
    return 0;
}
