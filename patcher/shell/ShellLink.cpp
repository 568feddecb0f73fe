/*
 * Writes and reads shortcut records as freedesktop desktop entry files: Application entries for
 * program shortcuts and Link entries for web addresses. Save turns the stored target and argument
 * string into one Exec line, and _Write puts the group, Name, the type's own lines and the
 * remaining record fields into the file. _Read parses the group back, and ParseExec with
 * JoinArguments rebuilds the single argument string, so a saved record loads with the same fields.
 * SaveOnDesktop and SaveInCommonPrograms first check the description as a file name and create the
 * XDG desktop or applications folder. URL shortcuts open only http and https addresses, through a
 * replaceable opener that runs xdg-open by default.
 */
#include "shell/ShellLink.h"

#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace
{
// The group whose keys ParseEntry collects; _Write always writes it first.
const char* const kGroup = "[Desktop Entry]";
// Extension keys for the record fields the entry format has no key for; _Read parses them back
// with range checks.
const char* const kHotKey = "X-ShellLink-HotKey";
const char* const kShowCmd = "X-ShellLink-ShowCmd";
const char* const kIconIndex = "X-ShellLink-IconIndex";
// Set when the record had no description and Name holds the target's name.
const char* const kNoDescription = "X-ShellLink-NoDescription";
// Entries are small: a larger file is no shortcut of ours.
const long kMaxEntryBytes = 1 << 20;

// Logs the error under the title; callers still return false themselves.
void Fail(const char* pcTitle, const std::string& sText)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "%s", sText.c_str());
}

// A string value of the entry format: backslash, line ends and tabs escaped,
// a leading blank kept.
std::string EscapeValue(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        char c = s[i];
        // Only a blank at index 0 is escaped, because ParseEntry drops the blanks after '='.
        // Example: " a\b" becomes "\sa\\b".
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

std::string UnescapeValue(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        // A lone backslash at the end of the value is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size())
        {
            out += s[i];
            continue;
        }
        char c = s[++i];
        switch (c)
        {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        // Unknown escapes keep both characters, so "\x" stays "\x".
        default:
            out += '\\';
            out += c;
        }
    }
    return out;
}

// One Exec argument: quoted when it holds a reserved character; '%' doubled.
std::string QuoteExecArg(const std::string& s)
{
    // An empty argument is quoted so it does not vanish. Inside quotes a backslash escapes ", `, $
    // and \, and '%' is doubled in both forms because Exec reads '%' as the start of a field code.
    // Example: a b%c gives "a b%%c" with the quotes.
    const bool bQuote = s.empty() || s.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    std::string out = bQuote ? "\"" : "";
    for (char c : s)
    {
        if (bQuote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        out += c;
        if (c == '%')
            out += '%';
    }
    if (bQuote)
        out += '"';
    return out;
}

// A command line's arguments: blanks separate, double quotes group, \" is a
// quote and \\ a backslash; any other backslash stands for itself.
std::vector<std::string> SplitArguments(const std::string& s)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < s.size())
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i == s.size())
            break;
        std::string token;
        bool bQuoted = false;
        // The token runs to the first unquoted blank, and quote marks only toggle grouping and are
        // dropped, so a"b c"d gives the one token ab cd.
        for (; i < s.size() && (bQuoted || (s[i] != ' ' && s[i] != '\t')); ++i)
        {
            if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\'))
                token += s[++i];
            else if (s[i] == '"')
                bQuoted = !bQuoted;
            else
                token += s[i];
        }
        tokens.push_back(token);
    }
    return tokens;
}

std::string JoinArguments(const std::vector<std::string>& tokens)
{
    std::string out;
    for (const std::string& t : tokens)
    {
        if (!out.empty())
            out += ' ';
        // The inverse of SplitArguments: quoting an empty token or one with blanks makes splitting
        // the result give back the same list.
        const bool bQuote = t.empty() || t.find_first_of(" \t") != std::string::npos;
        if (bQuote)
            out += '"';
        for (size_t i = 0; i < t.size(); ++i)
        {
            // A backslash is doubled where SplitArguments would take it as an escape.
            const bool bLast = i + 1 == t.size();
            if (t[i] == '"' ||
                (t[i] == '\\' && ((!bLast && (t[i + 1] == '\\' || t[i + 1] == '"')) || (bLast && bQuote))))
                out += '\\';
            out += t[i];
        }
        if (bQuote)
            out += '"';
    }
    return out;
}

bool ReadWhole(const std::string& sPath, std::string& rOut)
{
    FILE* pFile = fopen(sPath.c_str(), "rb");
    if (pFile == nullptr)
        return false;
    char acChunk[4096];
    size_t uGot;
    bool bOk = true;
    while ((uGot = fread(acChunk, 1, sizeof(acChunk), pFile)) > 0)
    {
        // Stops once the total would pass kMaxEntryBytes and returns false. rOut is appended to
        // and never cleared, so it keeps the chunks read so far.
        if (rOut.size() + uGot > static_cast<size_t>(kMaxEntryBytes))
        {
            bOk = false;
            break;
        }
        rOut.append(acChunk, uGot);
    }
    fclose(pFile);
    return bOk;
}

// The keys of the [Desktop Entry] group (the first of each; localised keys
// are left out). False when the group is missing.
bool ParseEntry(const std::string& sText, std::map<std::string, std::string>& rKeys)
{
    bool bInGroup = false, bSeen = false;
    size_t uStart = 0;
    // The <= also reads a final line that has no newline. An empty text gives one empty line and a
    // false result.
    while (uStart <= sText.size())
    {
        size_t uEnd = sText.find('\n', uStart);
        if (uEnd == std::string::npos)
            uEnd = sText.size();
        std::string sLine = sText.substr(uStart, uEnd - uStart);
        uStart = uEnd + 1;
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        if (sLine.empty() || sLine[0] == '#')
            continue;
        if (sLine[0] == '[')
        {
            // Any other group header stops collection; a later [Desktop Entry] header resumes it.
            bInGroup = sLine == kGroup;
            bSeen = bSeen || bInGroup;
            continue;
        }
        size_t uEq = sLine.find('=');
        if (!bInGroup || uEq == std::string::npos)
            continue;
        std::string sKey = sLine.substr(0, uEq);
        // Blanks around '=' are dropped, so "Name = x" gives the key Name with the value x.
        while (!sKey.empty() && sKey.back() == ' ')
            sKey.pop_back();
        size_t uValue = sLine.find_first_not_of(' ', uEq + 1);
        std::string sValue = uValue == std::string::npos ? std::string() : sLine.substr(uValue);
        // Keys holding '[' are localised variants and are skipped. emplace keeps the first value
        // of a repeated key.
        if (sKey.find('[') == std::string::npos)
            rKeys.emplace(sKey, UnescapeValue(sValue));
    }
    return bSeen;
}

bool ParseInt(const std::string& s, long lMin, long lMax, long& rOut)
{
    if (s.empty())
        return false;
    char* pEnd = nullptr;
    errno = 0;
    long l = strtol(s.c_str(), &pEnd, 10);
    // Trailing text, overflow and values outside [lMin, lMax] are refused, and rOut is then left
    // unchanged; strtol still accepts leading blanks and a sign.
    if (errno != 0 || *pEnd != '\0' || l < lMin || l > lMax)
        return false;
    rOut = l;
    return true;
}

std::string BaseName(const std::string& s)
{
    size_t uSep = s.find_last_of('/');
    return uSep == std::string::npos ? s : s.substr(uSep + 1);
}

std::string HomeFolder()
{
    const char* pcHome = getenv("HOME");
    // A relative or missing HOME gives an empty string, which callers take as no folder.
    return pcHome != nullptr && pcHome[0] == '/' ? pcHome : "";
}

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
std::string XdgFolder(const char* pcVariable, const char* pcFallback)
{
    const char* pcValue = getenv(pcVariable);
    if (pcValue != nullptr && pcValue[0] == '/')
        return pcValue;
    std::string sHome = HomeFolder();
    return sHome.empty() ? "" : sHome + "/" + pcFallback;
}

// Creates the folder and those above it.
bool MakeFolders(const std::string& sFolder)
{
    // Tries each prefix that ends before a '/' and then the whole path, so /a/b tries /a and then
    // /a/b. Starting at index 1 avoids the empty prefix before a leading '/'. EEXIST is accepted
    // when the folder appears between the stat and the creation.
    for (size_t i = 1; i <= sFolder.size(); ++i)
        if (i == sFolder.size() || sFolder[i] == '/')
        {
            std::string sPart = sFolder.substr(0, i);
            struct stat st;
            if (stat(sPart.c_str(), &st) == 0)
                continue;
            if (plat::MakeDir(sPart.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    return true;
}

bool OpenWithXdg(const std::string& sUrl)
{
    plat::ProcessId pid = plat::StartProcess("xdg-open", {sUrl}, nullptr);
    int iExit = -1;
    // True only when the process started (pid 0 means it did not), the wait succeeded and the exit
    // status was 0.
    return pid != 0 && plat::WaitProcess(pid, true, &iExit) && iExit == 0;
}

// The opener Invoke calls; SetUrlOpener replaces it.
CUrlLinkFile::UrlOpener s_pfnOpener = &OpenWithXdg;
} // namespace

// Only sets the flag. Create, Save, Load and Resolve call it, so _SaveInto's check passes after
// any of them.
bool CShellLinkFile::Initialise()
{
    m_bInitialised = true;
    return true;
}

bool CShellLinkFile::Create(const CShellLinkInfo& info)
{
    Initialise();
    // Copies the record fields into the base part of this object.
    static_cast<CShellLinkInfo&>(*this) = info;
    return true;
}

// Example: the target /opt/x y with the arguments -a "b c" gives "/opt/x y" -a "b c".
std::string CShellLinkFile::ExecLine(const std::string& sTarget, const std::string& sArguments)
{
    std::string sLine = QuoteExecArg(sTarget);
    for (const std::string& sArg : SplitArguments(sArguments))
        sLine += " " + QuoteExecArg(sArg);
    return sLine;
}

// The reverse of ExecLine. A token counts as quoted only when it starts with a quote; elsewhere a
// quote is an ordinary character.
bool CShellLinkFile::ParseExec(const std::string& sExec, std::string& rTarget, std::string& rArguments)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < sExec.size())
    {
        if (sExec[i] == ' ' || sExec[i] == '\t')
        {
            ++i;
            continue;
        }
        std::string token;
        bool bQuoted = sExec[i] == '"';
        if (bQuoted)
            ++i;
        for (; i < sExec.size(); ++i)
        {
            char c = sExec[i];
            if (bQuoted && c == '"')
                break;
            if (!bQuoted && (c == ' ' || c == '\t'))
                break;
            // Backslash escapes apply only inside quotes, and only before ", `, $ or \.
            if (bQuoted && c == '\\' && i + 1 < sExec.size() && strchr("\"`$\\", sExec[i + 1]) != nullptr)
                c = sExec[++i];
            else if (c == '%')
            {
                // "%%" is a percent sign; other field codes stand for nothing here.
                if (++i == sExec.size())
                    return false;
                // Field codes such as %f are dropped; a '%' at the very end makes the whole line
                // fail.
                if (sExec[i] != '%')
                    continue;
            }
            token += c;
        }
        if (bQuoted)
        {
            if (i == sExec.size())
                return false; // unclosed quote
            ++i;
        }
        tokens.push_back(token);
    }
    // An Exec of blanks alone has no target and fails.
    if (tokens.empty())
        return false;
    rTarget = tokens[0];
    // The remaining tokens are joined again so a later Save splits them back into the same
    // arguments.
    rArguments = JoinArguments(std::vector<std::string>(tokens.begin() + 1, tokens.end()));
    return true;
}

bool CShellLinkFile::_Write(const std::string& sPath, const char* pcType, const std::string& sOwnLines)
{
    std::string sText = std::string(kGroup) + "\nType=" + pcType + "\n";
    // With no description, Name gets the target's file name, and the marker key lets _Read restore
    // the empty description.
    const bool bNoDescription = m_strDescription.empty();
    sText += "Name=" + EscapeValue(bNoDescription ? BaseName(m_strTarget) : m_strDescription) + "\n";
    if (bNoDescription)
        sText += std::string(kNoDescription) + "=true\n";
    // The type's own lines, Exec or URL, go between Name and Path.
    sText += sOwnLines;
    if (!m_strWorkingDirectory.empty())
        sText += "Path=" + EscapeValue(m_strWorkingDirectory) + "\n";
    if (!m_strIconLocation.empty())
        sText += "Icon=" + EscapeValue(m_strIconLocation) + "\n";
    sText += std::string(kIconIndex) + "=" + std::to_string(m_nIconIndex) + "\n";
    sText += std::string(kHotKey) + "=" + std::to_string(m_wHotKey) + "\n";
    sText += std::string(kShowCmd) + "=" + std::to_string(m_nShowCmd) + "\n";

    FILE* pFile = fopen(sPath.c_str(), "wb");
    if (pFile == nullptr)
    {
        Fail("CShellLinkFile::Save()", "cannot write " + sPath);
        return false;
    }
    bool bOk = fwrite(sText.data(), 1, sText.size(), pFile) == sText.size();
    // fclose runs even when fwrite wrote less, and its failure also counts, since buffered data
    // may be lost there.
    bOk = fclose(pFile) == 0 && bOk;
    if (!bOk)
        Fail("CShellLinkFile::Save()", "cannot write " + sPath);
    return bOk;
}

bool CShellLinkFile::_Read(const std::string& sPath, const char* pcType)
{
    std::string sText;
    std::map<std::string, std::string> keys;
    if (!ReadWhole(sPath, sText) || !ParseEntry(sText, keys))
        return false;
    auto it = keys.find("Type");
    // The type must match exactly, so CUrlLinkFile::Load refuses an Application file and
    // CShellLinkFile::Load refuses a Link file.
    if (it == keys.end() || it->second != pcType)
        return false;
    if ((it = keys.find("Name")) != keys.end())
        m_strDescription = keys.count(kNoDescription) != 0 ? std::string() : it->second;
    if ((it = keys.find("Path")) != keys.end())
        m_strWorkingDirectory = it->second;
    if ((it = keys.find("Icon")) != keys.end())
        m_strIconLocation = it->second;
    long l;
    // A malformed or out-of-range number leaves the field unchanged. The hot key must fit in 16
    // bits.
    if ((it = keys.find(kIconIndex)) != keys.end() && ParseInt(it->second, INT_MIN, INT_MAX, l))
        m_nIconIndex = static_cast<int>(l);
    if ((it = keys.find(kHotKey)) != keys.end() && ParseInt(it->second, 0, 0xFFFF, l))
        m_wHotKey = static_cast<uint16_t>(l);
    if ((it = keys.find(kShowCmd)) != keys.end() && ParseInt(it->second, INT_MIN, INT_MAX, l))
        m_nShowCmd = static_cast<int>(l);
    // Link entries take URL as the target and leave the arguments unchanged.
    if (strcmp(pcType, "Link") == 0)
    {
        if ((it = keys.find("URL")) != keys.end())
            m_strTarget = it->second;
        return true;
    }
    // Without Exec, target and arguments keep their values. A bad Exec fails the load, but the
    // fields set above stay changed.
    if ((it = keys.find("Exec")) != keys.end())
    {
        std::string sTarget, sArguments;
        if (!ParseExec(it->second, sTarget, sArguments))
            return false;
        m_strTarget = sTarget;
        m_strArguments = sArguments;
    }
    return true;
}

bool CShellLinkFile::Save(const std::string& sPath)
{
    Initialise();
    return _Write(sPath, "Application", "Exec=" + EscapeValue(ExecLine(m_strTarget, m_strArguments)) + "\n");
}

bool CShellLinkFile::Load(const std::string& sPath)
{
    Initialise();
    return _Read(sPath, "Application");
}

bool CShellLinkFile::Resolve(void*, uint32_t)
{
    Initialise();
    if (m_strTarget.empty())
        return false;
    // A target holding a slash only has to exist. A bare name needs an executable file in one of
    // the PATH folders; empty PATH entries are skipped and not taken as the current folder.
    if (m_strTarget.find('/') != std::string::npos)
        return access(m_strTarget.c_str(), F_OK) == 0;
    const char* pcPath = getenv("PATH");
    std::string sPath = pcPath != nullptr ? pcPath : "";
    size_t uStart = 0;
    while (uStart <= sPath.size())
    {
        size_t uEnd = sPath.find(':', uStart);
        if (uEnd == std::string::npos)
            uEnd = sPath.size();
        std::string sDir = sPath.substr(uStart, uEnd - uStart);
        if (!sDir.empty() && access((sDir + "/" + m_strTarget).c_str(), X_OK) == 0)
            return true;
        uStart = uEnd + 1;
    }
    return false;
}

bool CShellLinkFile::_SaveInto(const std::string& sFolder)
{
    if (!m_bInitialised || sFolder.empty())
        return false;
    // The description comes from the record's maker: it must be one plain name.
    plat::PathFault fault = plat::CheckRelativePath(m_strDescription, plat::kMaxPathComponent - 8);
    // Eight characters are kept free for the ".desktop" suffix. Backslashes are refused as well as
    // slashes.
    if (fault == plat::PathFault::None && m_strDescription.find_first_of("/\\") != std::string::npos)
        fault = plat::PathFault::Separator;
    if (fault != plat::PathFault::None)
    {
        Fail("CShellLinkFile::SaveOnDesktop()",
             "refused shortcut name \"" + m_strDescription + "\": " + plat::PathFaultText(fault));
        return false;
    }
    if (!MakeFolders(sFolder))
    {
        Fail("CShellLinkFile::SaveOnDesktop()", "cannot create " + sFolder);
        return false;
    }
    // An existing file of the same name is overwritten.
    return Save(sFolder + "/" + m_strDescription + ".desktop");
}

bool CShellLinkFile::SaveOnDesktop()
{
    return _SaveInto(DesktopFolder());
}

bool CShellLinkFile::SaveInCommonPrograms()
{
    return _SaveInto(ProgramsFolder());
}

std::string CShellLinkFile::DesktopFolder()
{
    const std::string sHome = HomeFolder();
    if (sHome.empty())
        return "";
    std::string sText;
    if (ReadWhole(XdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs", sText))
    {
        const std::string sKey = "XDG_DESKTOP_DIR=\"";
        size_t uAt = sText.find(sKey);
        // The key counts only at the start of a line, so indented or commented settings are passed
        // over. "$HOME/Desktop" keeps its slash through substr(5) and becomes home + "/Desktop".
        if (uAt != std::string::npos && (uAt == 0 || sText[uAt - 1] == '\n'))
        {
            size_t uStart = uAt + sKey.size();
            size_t uEnd = sText.find('"', uStart);
            std::string sValue = uEnd == std::string::npos ? "" : sText.substr(uStart, uEnd - uStart);
            if (sValue.compare(0, 6, "$HOME/") == 0)
                return sHome + sValue.substr(5);
            // A relative value, or a value with no closing quote, falls back to the Desktop folder
            // in home.
            if (!sValue.empty() && sValue[0] == '/')
                return sValue;
        }
    }
    return sHome + "/Desktop";
}

std::string CShellLinkFile::ProgramsFolder()
{
    // Empty when neither XDG_DATA_HOME nor HOME is an absolute path.
    std::string sData = XdgFolder("XDG_DATA_HOME", ".local/share");
    return sData.empty() ? "" : sData + "/applications";
}

bool CUrlLinkFile::Initialise()
{
    m_bInitialised = true;
    return true;
}

bool CUrlLinkFile::Create(const CShellLinkInfo& info)
{
    return CShellLinkFile::Create(info);
}

bool CUrlLinkFile::Save(const std::string& sPath)
{
    Initialise();
    return _Write(sPath, "Link", "URL=" + EscapeValue(m_strTarget) + "\n");
}

bool CUrlLinkFile::Load(const std::string& sPath)
{
    Initialise();
    return _Read(sPath, "Link");
}

bool CUrlLinkFile::IsOpenableUrl(const std::string& sUrl)
{
    auto starts = [&](const char* pcScheme)
    { return strncasecmp(sUrl.c_str(), pcScheme, strlen(pcScheme)) == 0; };
    // The scheme matches in any letter case.
    if (!starts("http://") && !starts("https://"))
        return false;
    // Control characters, DEL and blanks refuse the whole address.
    for (char c : sUrl)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ')
            return false;
    return sUrl.find("://") + 3 < sUrl.size();
}

bool CUrlLinkFile::Invoke(void*, uint32_t, const char*)
{
    if (!IsOpenableUrl(m_strTarget))
    {
        Fail("CUrlLinkFile::Invoke()",
             "refused address \"" + m_strTarget + "\": only http and https are opened");
        return false;
    }
    return s_pfnOpener(m_strTarget);
}

CUrlLinkFile::UrlOpener CUrlLinkFile::SetUrlOpener(UrlOpener pfnOpener)
{
    UrlOpener pfnOld = s_pfnOpener;
    // A null opener restores xdg-open. The old opener is returned so a caller can put it back.
    s_pfnOpener = pfnOpener != nullptr ? pfnOpener : &OpenWithXdg;
    return pfnOld;
}
