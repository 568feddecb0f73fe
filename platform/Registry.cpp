/*
 * Keeps the registry file's path behind a mutex and finds values by scanning the file's text line
 * by line. ReadRegistryString reads the whole file, refusing it past the size limit, and hands the
 * text to FindRegistryValue. That function tracks whether the current section matches the wanted
 * key and returns the first matching name's value. KeyForm normalises keys and names on both sides
 * before any comparison.
 */
#include "platform/Registry.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace plat
{
namespace
{
std::mutex s_registryLock;
// The path is relative, so it is resolved against the process's current folder at each read.
std::string s_sFile = "config/registry.cfg";

bool IsRegistryBlank(char c)
{
    // Carriage returns count as blanks, so files with CRLF line ends read like LF files.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string TrimRegistryText(const std::string& s, size_t iBegin, size_t iEnd)
{
    while (iBegin < iEnd && IsRegistryBlank(s[iBegin]))
        ++iBegin;
    while (iEnd > iBegin && IsRegistryBlank(s[iEnd - 1]))
        --iEnd;
    return s.substr(iBegin, iEnd - iBegin);
}

// Key paths compare without letter case, with either separator and without
// separators at either end; only ASCII letters fold, so GBK bytes stay as they are.
std::string KeyForm(const std::string& s, bool bPath)
{
    std::string r;
    r.reserve(s.size());
    for (char c : s)
    {
        if (bPath && c == '/')
            c = '\\';
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        r += c;
    }
    if (bPath)
    {
        size_t b = r.find_first_not_of('\\');
        size_t e = r.find_last_not_of('\\');
        // A path made only of separators becomes empty. Inner repeats stay, so A//B does not match
        // A/B.
        r = b == std::string::npos ? std::string() : r.substr(b, e - b + 1);
    }
    return r;
}
} // namespace

void SetRegistryFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(s_registryLock);
    s_sFile = path;
}

std::string GetRegistryFile()
{
    std::lock_guard<std::mutex> guard(s_registryLock);
    return s_sFile;
}

bool FindRegistryValue(const std::string& text, const char* subKey, const char* valueName, std::string& out)
{
    if (!subKey || !valueName)
        return false;
    const std::string sKey = KeyForm(subKey, true);
    // The wanted name is trimmed like the names in the file, so " Name " still matches.
    const std::string sName = KeyForm(TrimRegistryText(valueName, 0, std::strlen(valueName)), false);
    bool bInKey = false;
    size_t iPos = 0;
    while (iPos < text.size())
    {
        size_t iEnd = text.find('\n', iPos);
        if (iEnd == std::string::npos)
            iEnd = text.size();
        const std::string sLine = TrimRegistryText(text, iPos, iEnd);
        iPos = iEnd + 1;
        if (sLine.empty() || sLine[0] == '#' || sLine[0] == ';')
            continue;
        if (sLine[0] == '[')
        {
            const size_t iClose = sLine.rfind(']');
            // Every section header resets bInKey, so a value is found only under its own key. A
            // header without "]" closes the current key and opens none. When a key appears twice,
            // both sections are searched in order.
            bInKey = iClose != std::string::npos && KeyForm(TrimRegistryText(sLine, 1, iClose), true) == sKey;
            continue;
        }
        const size_t iEq = sLine.find('=');
        if (!bInKey || iEq == std::string::npos)
            continue;
        if (KeyForm(TrimRegistryText(sLine, 0, iEq), false) == sName)
        {
            // The first match wins. The value may contain "=", since only the first one splits the
            // line.
            out = TrimRegistryText(sLine, iEq + 1, sLine.size());
            return true;
        }
    }
    return false;
}

bool ReadRegistryString(const char* subKey, const char* valueName, std::string& out)
{
    std::FILE* f = std::fopen(GetRegistryFile().c_str(), "rb");
    if (!f)
        return false;
    std::string text;
    char acBuf[4096];
    size_t n;
    // Reading stops once more than the limit has been gathered, so an oversized file costs at most
    // one extra buffer before it is refused.
    while ((n = std::fread(acBuf, 1, sizeof(acBuf), f)) > 0 && text.size() <= size_t(REGISTRY_FILE_LIMIT))
        text.append(acBuf, n);
    std::fclose(f);
    if (text.size() > size_t(REGISTRY_FILE_LIMIT))
        return false;
    return FindRegistryValue(text, subKey, valueName, out);
}
} // namespace plat
