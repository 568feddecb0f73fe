// The install's key file "config/keys.cfg": construction words and keys that the
// programs, the engine, the data tools and the local test servers share.
//
// Format: one "label = value" a line; lines that begin with '#' (after blanks) and
// blank lines are skipped. Labels are compared without regard to ASCII case; the
// value is the text after the first '=', blanks trimmed at both ends.
//
// The words and keys in this file hide data, they do not protect it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat
{

// The outcome of a key-file operation: ok, or a message that names the file and,
// for a lookup, the label.
struct KeyResult
{
    bool bOk = false;
    std::string sMessage;

    explicit operator bool() const { return bOk; }
    static KeyResult Ok() { return KeyResult{true, std::string()}; }
    static KeyResult Fail(std::string sMessage) { return KeyResult{false, std::move(sMessage)}; }
};

class KeyFile
{
public:
    // Where the file lies inside an install folder.
    static const char* RelativePath() { return "config/keys.cfg"; }
    // Files above this size are refused: a key file is a few lines.
    static constexpr size_t MAX_FILE_BYTES = 1 << 20;

    // Reads the file at this path, replacing what was held. A missing, unreadable
    // or oversized file fails; lines without '=' or with an empty label are skipped
    // and listed in Warnings().
    KeyResult Load(const std::string& sPath);
    // Parses text as the contents of a file named sName (for tests and tools).
    void LoadFromText(const std::string& sText, const std::string& sName);

    bool IsLoaded() const { return m_bLoaded; }
    const std::string& Path() const { return m_sPath; }
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    size_t Count() const { return m_entries.size(); }

    bool Has(const std::string& sLabel) const;
    // The value as text.
    KeyResult GetText(const std::string& sLabel, std::string& sOut) const;
    // The value as one unsigned 32-bit number, decimal or "0x" hexadecimal.
    KeyResult GetU32(const std::string& sLabel, uint32_t& uOut) const;
    // The value as a list of such numbers, separated by commas and/or blanks;
    // an empty list fails.
    KeyResult GetU32List(const std::string& sLabel, std::vector<uint32_t>& out) const;

    // Number parsing on its own, for callers that read values elsewhere.
    static bool ParseU32(const std::string& sText, uint32_t& uOut);
    static bool ParseU32List(const std::string& sText, std::vector<uint32_t>& out);

private:
    const std::string* Find(const std::string& sLabel) const;
    std::string Missing(const std::string& sLabel) const;
    std::string Malformed(const std::string& sLabel, const char* pcWhat) const;

    bool m_bLoaded = false;
    std::string m_sPath;
    std::vector<std::pair<std::string, std::string>> m_entries; // label, value
    // Lower-cased label to its entry, so that a file's labels load in linear time.
    std::unordered_map<std::string, size_t> m_index;
    std::vector<std::string> m_warnings;
};

// The install folder, set once by the program at start ("." until then: the
// programs run from their install folder).
void SetInstallFolder(const std::string& sFolder);
std::string GetInstallFolder();
// <install folder>/config/keys.cfg
std::string GetKeyFilePath();

// Lookups in the install's key file. The file is read at the first lookup and
// kept; a failed read is retried at the next lookup. SetInstallFolder and
// ReloadKeyFile make the next lookup read the file again. Thread-safe.
KeyResult ReadKeyText(const std::string& sLabel, std::string& sOut);
KeyResult ReadKeyU32(const std::string& sLabel, uint32_t& uOut);
KeyResult ReadKeyU32List(const std::string& sLabel, std::vector<uint32_t>& out);
void ReloadKeyFile();

} // namespace plat
