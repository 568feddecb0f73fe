/*
 * Parses "label = value" text into an ordered list of entries plus an index keyed by lower-cased
 * label, reads that text from disk under a size cap, and answers typed lookups with messages that
 * name the file and the label. Load clears what is held, reads the bytes and passes them to
 * LoadFromText, so a failed Load leaves an empty file that is not loaded. Every getter goes
 * through Find, and the number getters rely on the static parsers. One process-wide Installed
 * record, guarded by a single mutex, holds the install folder and a KeyFile that is loaded on
 * first use; SetInstallFolder and ReloadKeyFile clear its read flag so that the next lookup loads
 * it again.
 */
#include "platform/KeyFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace plat
{

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Returns s[uBegin, uEnd) without leading and trailing blanks; '\n' is not a blank, because lines
// are split on it before they are trimmed.
std::string Trim(const std::string& s, size_t uBegin, size_t uEnd)
{
    while (uBegin < uEnd && IsBlank(s[uBegin]))
        ++uBegin;
    while (uEnd > uBegin && IsBlank(s[uEnd - 1]))
        --uEnd;
    return s.substr(uBegin, uEnd - uBegin);
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Only ASCII letters are lowered, so bytes of 0x80 or above in a label compare exactly.
std::string LowerLabel(const std::string& s)
{
    std::string sLower(s);
    for (char& c : sLower)
        c = LowerAscii(c);
    return sLower;
}
} // namespace

void KeyFile::LoadFromText(const std::string& sText, const std::string& sName)
{
    m_entries.clear();
    m_index.clear();
    m_warnings.clear();
    m_sPath = sName;
    // Set even for empty text, so Missing then reports an absent label rather than a file that is
    // not loaded.
    m_bLoaded = true;

    size_t uPos = 0;
    // A byte-order mark left by an editor is not part of the first label.
    if (sText.compare(0, 3, "\xEF\xBB\xBF") == 0)
        uPos = 3;
    unsigned uLine = 0;
    while (uPos < sText.size())
    {
        // A last line without '\n' ends at the end of the text; the '\r' of a CRLF ending is
        // trimmed as a blank.
        size_t uEnd = sText.find('\n', uPos);
        if (uEnd == std::string::npos)
            uEnd = sText.size();
        ++uLine;
        std::string sLine = Trim(sText, uPos, uEnd);
        // After the last line uPos can be one past the end, which ends the loop.
        uPos = uEnd + 1;
        if (sLine.empty() || sLine[0] == '#')
            continue;
        size_t uEq = sLine.find('=');
        std::string sLabel = uEq == std::string::npos ? std::string() : Trim(sLine, 0, uEq);
        if (sLabel.empty())
        {
            m_warnings.push_back(sName + ":" + std::to_string(uLine) + ": not a \"label = value\" line");
            continue;
        }
        std::string sValue = Trim(sLine, uEq + 1, sLine.size());
        // emplace inserts only a new label. For "Key = 1" followed by "KEY = 2", the index keeps
        // entry 0, that entry's value becomes "2", and the first spelling "Key" stays as its
        // label.
        const auto inserted = m_index.emplace(LowerLabel(sLabel), m_entries.size());
        if (!inserted.second)
        {
            m_warnings.push_back(sName + ":" + std::to_string(uLine) + ": label \"" + sLabel +
                                 "\" given again; the later value holds");
            m_entries[inserted.first->second].second = std::move(sValue);
            continue;
        }
        m_entries.emplace_back(std::move(sLabel), std::move(sValue));
    }
}

KeyResult KeyFile::Load(const std::string& sPath)
{
    m_entries.clear();
    m_index.clear();
    m_warnings.clear();
    m_sPath = sPath;
    // Stays false until the text is parsed, so after a failed Load, Missing reports that the file
    // is not loaded.
    m_bLoaded = false;

    std::FILE* pFile = std::fopen(sPath.c_str(), "rb");
    if (!pFile)
        return KeyResult::Fail("key file \"" + sPath + "\" cannot be opened: " + std::strerror(errno));
    std::string sText;
    char acChunk[4096];
    size_t uRead;
    bool bTooBig = false;
    while ((uRead = std::fread(acChunk, 1, sizeof(acChunk), pFile)) > 0)
    {
        // The check runs before appending, so text over the limit is never held; a file of exactly
        // 1 << 20 bytes is accepted.
        if (sText.size() + uRead > MAX_FILE_BYTES)
        {
            bTooBig = true;
            break;
        }
        sText.append(acChunk, uRead);
    }
    // ferror must be read before fclose, since the stream cannot be queried once closed.
    bool bError = std::ferror(pFile) != 0;
    std::fclose(pFile);
    // When the file is both oversized and unreadable, the size message is the one returned.
    if (bTooBig)
        return KeyResult::Fail("key file \"" + sPath + "\" is larger than " + std::to_string(MAX_FILE_BYTES) +
                               " bytes");
    if (bError)
        return KeyResult::Fail("key file \"" + sPath + "\" cannot be read");
    LoadFromText(sText, sPath);
    return KeyResult::Ok();
}

const std::string* KeyFile::Find(const std::string& sLabel) const
{
    const auto found = m_index.find(LowerLabel(sLabel));
    // The index holds a position in m_entries, so the returned pointer stays valid until the next
    // Load or LoadFromText rebuilds the entries.
    return found == m_index.end() ? nullptr : &m_entries[found->second].second;
}

std::string KeyFile::Missing(const std::string& sLabel) const
{
    if (!m_bLoaded)
        return "key file \"" + m_sPath + "\" is not loaded; label \"" + sLabel + "\" is unavailable";
    return "key file \"" + m_sPath + "\" has no label \"" + sLabel + "\"";
}

std::string KeyFile::Malformed(const std::string& sLabel, const char* pcWhat) const
{
    return "key file \"" + m_sPath + "\": label \"" + sLabel + "\" is not " + pcWhat;
}

bool KeyFile::Has(const std::string& sLabel) const
{
    return Find(sLabel) != nullptr;
}

KeyResult KeyFile::GetText(const std::string& sLabel, std::string& sOut) const
{
    const std::string* pValue = Find(sLabel);
    if (!pValue)
        return KeyResult::Fail(Missing(sLabel));
    sOut = *pValue;
    return KeyResult::Ok();
}

KeyResult KeyFile::GetU32(const std::string& sLabel, uint32_t& uOut) const
{
    const std::string* pValue = Find(sLabel);
    if (!pValue)
        return KeyResult::Fail(Missing(sLabel));
    // Parsing into a local leaves uOut unchanged when the value is malformed; GetU32List does the
    // same with its list.
    uint32_t uValue;
    if (!ParseU32(*pValue, uValue))
        return KeyResult::Fail(Malformed(sLabel, "an unsigned 32-bit number"));
    uOut = uValue;
    return KeyResult::Ok();
}

KeyResult KeyFile::GetU32List(const std::string& sLabel, std::vector<uint32_t>& out) const
{
    const std::string* pValue = Find(sLabel);
    if (!pValue)
        return KeyResult::Fail(Missing(sLabel));
    std::vector<uint32_t> values;
    if (!ParseU32List(*pValue, values))
        return KeyResult::Fail(Malformed(sLabel, "a list of unsigned 32-bit numbers"));
    out = std::move(values);
    return KeyResult::Ok();
}

bool KeyFile::ParseU32(const std::string& sText, uint32_t& uOut)
{
    // Blanks are trimmed here as well, so values taken from elsewhere need not be trimmed first.
    size_t uPos = 0, uEnd = sText.size();
    while (uPos < uEnd && IsBlank(sText[uPos]))
        ++uPos;
    while (uEnd > uPos && IsBlank(sText[uEnd - 1]))
        --uEnd;
    if (uPos == uEnd)
        return false;
    unsigned uBase = 10;
    // The length test needs more than two bytes, so "0x" alone is read as decimal and fails on
    // 'x', while "0x1F" gives 31. Signs are not digits and always fail.
    if (uEnd - uPos > 2 && sText[uPos] == '0' && (sText[uPos + 1] == 'x' || sText[uPos + 1] == 'X'))
    {
        uBase = 16;
        uPos += 2;
    }
    uint64_t uValue = 0;
    for (; uPos < uEnd; ++uPos)
    {
        char c = sText[uPos];
        unsigned uDigit;
        if (c >= '0' && c <= '9')
            uDigit = unsigned(c - '0');
        else if (uBase == 16 && c >= 'a' && c <= 'f')
            uDigit = unsigned(c - 'a' + 10);
        else if (uBase == 16 && c >= 'A' && c <= 'F')
            uDigit = unsigned(c - 'A' + 10);
        else
            return false;
        // The sum is 64-bit and checked after each digit, so it cannot wrap: "4294967296" fails on
        // its last digit.
        uValue = uValue * uBase + uDigit;
        if (uValue > 0xFFFFFFFFull)
            return false;
    }
    uOut = uint32_t(uValue);
    return true;
}

bool KeyFile::ParseU32List(const std::string& sText, std::vector<uint32_t>& out)
{
    std::vector<uint32_t> values;
    size_t uPos = 0;
    bool bExpectNumber = true; // no empty item between two commas
    while (uPos < sText.size())
    {
        char c = sText[uPos];
        if (IsBlank(c))
        {
            ++uPos;
            continue;
        }
        if (c == ',')
        {
            if (bExpectNumber)
                return false;
            bExpectNumber = true;
            ++uPos;
            continue;
        }
        size_t uEnd = uPos;
        // An item runs to the next blank or comma, so "1 2" and "1,2" both give two numbers, while
        // "1,,2" and a leading comma fail.
        while (uEnd < sText.size() && !IsBlank(sText[uEnd]) && sText[uEnd] != ',')
            ++uEnd;
        uint32_t uValue;
        if (!ParseU32(sText.substr(uPos, uEnd - uPos), uValue))
            return false;
        values.push_back(uValue);
        bExpectNumber = false;
        uPos = uEnd;
    }
    // A trailing comma leaves bExpectNumber set, so "1,2," fails, and so does an all-blank text.
    if (values.empty() || bExpectNumber)
        return false;
    out = std::move(values);
    return true;
}

// The install's key file, shared by every caller of the process.
namespace
{
// Every member is read and written only while mutex is held.
struct Installed
{
    std::mutex mutex;
    std::string sFolder = ".";
    KeyFile file;
    bool bRead = false;
};

Installed& TheInstalled()
{
    // A function-local static is built on the first call, and C++ runs that construction once even
    // when threads race.
    static Installed s_installed;
    return s_installed;
}

std::string JoinKeyPath(const std::string& sFolder)
{
    // An empty folder counts as ".", and a slash is added only when one is missing: "/opt/app" and
    // "/opt/app/" both give "/opt/app/config/keys.cfg".
    std::string sPath = sFolder.empty() ? std::string(".") : sFolder;
    if (sPath.back() != '/')
        sPath += '/';
    return sPath + KeyFile::RelativePath();
}

// The lock is held across both the load and the getter, so a concurrent reload cannot replace the
// file while a lookup reads it. A failed load leaves bRead false and returns the load's message,
// so the next lookup tries again.
template <typename Get> KeyResult WithInstalled(Get get)
{
    Installed& inst = TheInstalled();
    std::lock_guard<std::mutex> guard(inst.mutex);
    if (!inst.bRead)
    {
        KeyResult loaded = inst.file.Load(JoinKeyPath(inst.sFolder));
        if (!loaded)
            return loaded;
        inst.bRead = true;
    }
    return get(inst.file);
}
} // namespace

void SetInstallFolder(const std::string& sFolder)
{
    Installed& inst = TheInstalled();
    std::lock_guard<std::mutex> guard(inst.mutex);
    inst.sFolder = sFolder.empty() ? std::string(".") : sFolder;
    // The held KeyFile is kept until the next lookup reads the file from the new folder.
    inst.bRead = false;
}

std::string GetInstallFolder()
{
    Installed& inst = TheInstalled();
    std::lock_guard<std::mutex> guard(inst.mutex);
    return inst.sFolder;
}

std::string GetKeyFilePath()
{
    // GetInstallFolder locks and returns a copy, so the path is joined outside the lock.
    return JoinKeyPath(GetInstallFolder());
}

void ReloadKeyFile()
{
    Installed& inst = TheInstalled();
    std::lock_guard<std::mutex> guard(inst.mutex);
    inst.bRead = false;
}

KeyResult ReadKeyText(const std::string& sLabel, std::string& sOut)
{
    // sOut is captured by reference, and GetText writes it under the lock only when the label is
    // found.
    return WithInstalled([&](const KeyFile& file) { return file.GetText(sLabel, sOut); });
}

KeyResult ReadKeyU32(const std::string& sLabel, uint32_t& uOut)
{
    return WithInstalled([&](const KeyFile& file) { return file.GetU32(sLabel, uOut); });
}

KeyResult ReadKeyU32List(const std::string& sLabel, std::vector<uint32_t>& out)
{
    return WithInstalled([&](const KeyFile& file) { return file.GetU32List(sLabel, out); });
}

} // namespace plat
