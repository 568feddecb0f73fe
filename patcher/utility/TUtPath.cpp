/*
 * Splits path strings into drive, folder, name and extension and rebuilds them with '/'
 * separators. It also wraps the platform's current-folder calls and creates chains of folders.
 * Split fills a TUtPath from text, and the Get methods join its parts back together. Split never
 * sets the drive; only the four-part constructor or Set supplies one.
 */
#include "Utility/TUtPath.h"

#include "Utility/TUtOut.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <string>
#include <string_view>

TUtPath TUtConfigPath;
TUtPath TUtTablePath;

namespace
{

std::string_view PathView(const TUtString& s)
{
    // The view borrows the string's buffer, so it is valid only while s is alive and unchanged.
    return std::string_view(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}

TUtString Text(std::string_view v)
{
    return TUtString(std::string(v));
}

// A folder in '/' form without closing separators; the root stays "/".
TUtString Folder(std::string_view v)
{
    std::string s = plat::ToSlashes(v);
    // Example: "a/b//" becomes "a/b", while "/" or "//" becomes "/".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return TUtString(s);
}

bool HoldsParentStep(const TUtString& s)
{
    return s.Find("../") >= 0 || s.Find("..\\") >= 0;
}

bool HoldsCurrentStep(const TUtString& s)
{
    return s.Find("./") >= 0 || s.Find(".\\") >= 0;
}

// How much of a path names folders that are never created: a leading "/", "./",
// "../", or a lone "." or "..".
size_t FirstCreatedIndex(const std::string& s)
{
    // Longer prefixes are tried first, so "../x" yields 3 rather than the 2 of "..", and "./x"
    // yields 2 rather than 1.
    for (const char* pcLead : {"../", "./", "/", "..", "."})
        if (s.compare(0, std::char_traits<char>::length(pcLead), pcLead) == 0)
            return std::char_traits<char>::length(pcLead);
    return 0;
}

} // namespace

// ---------------------------------------------------------------- TUtPath

TUtPath::TUtPath(const TUtString& sPath, bool bIsFile)
{
    Split(sPath, bIsFile);
}

TUtPath::TUtPath(const TUtString& sDrive, const TUtString& sDirectory, const TUtString& sName,
                 const TUtString& sExtension)
    : m_sDrive(sDrive), m_sDirectory(sDirectory), m_sName(sName), m_sExtension(sExtension)
{
}

void TUtPath::Set(const TUtString& sDrive, const TUtString& sDirectory, const TUtString& sName,
                  const TUtString& sExtension)
{
    *this = TUtPath(sDrive, sDirectory, sName, sExtension);
}

void TUtPath::Split(const TUtString& sPath, bool bIsFile)
{
    *this = TUtPath();
    std::string_view path = PathView(sPath);
    if (!bIsFile)
    {
        // A folder path keeps its whole text, minus closing separators, as the directory, and the
        // name and extension stay empty.
        m_sDirectory = Folder(path);
        return;
    }
    // The last dot after the last separator decides: "a/b/c.tar.gz" gives directory "a/b", name
    // "c.tar" and extension "gz".
    const size_t sep = path.find_last_of("/\\");
    if (sep != std::string_view::npos)
    {
        m_sDirectory = Folder(path.substr(0, sep + 1));
        path.remove_prefix(sep + 1);
    }
    // A leading dot counts as well, so ".cfg" gives an empty name and the extension "cfg".
    const size_t dot = path.rfind('.');
    if (dot != std::string_view::npos)
    {
        m_sExtension = Text(path.substr(dot + 1));
        path = path.substr(0, dot);
    }
    m_sName = Text(path);
}

TUtString TUtPath::GetFileName() const
{
    if (m_sExtension.IsEmpty())
        return m_sName;
    return m_sName + '.' + m_sExtension;
}

TUtString TUtPath::GetDir() const
{
    TUtString s;
    if (!m_sDrive.IsEmpty())
        s = m_sDrive + (m_sDirectory.IsEmpty() ? ":/" : ":");
    if (!m_sDirectory.IsEmpty())
    {
        s += m_sDirectory;
        // Adds one closing '/' unless the directory already ends with one, as "/" does.
        if (m_sDirectory.GetAt(m_sDirectory.GetLength() - 1) != '/')
            s += '/';
    }
    return s;
}

TUtString TUtPath::GetFullPath() const
{
    // A drive with no directory joins straight to the name ("C:f.txt"), whereas GetDir would add a
    // '/'.
    if (!m_sDrive.IsEmpty() && m_sDirectory.IsEmpty())
        return m_sDrive + ':' + GetFileName();
    return GetDir() + GetFileName();
}

TUtString TUtPath::GetPathNoExtension() const
{
    return GetDir() + m_sName;
}

bool TUtPath::operator==(const TUtPath& other) const
{
    if (m_sDrive != other.m_sDrive || m_sName != other.m_sName || m_sExtension != other.m_sExtension)
        return false;
    if (m_sDirectory == other.m_sDirectory)
        return true;
    return HoldsParentStep(m_sDirectory) != HoldsParentStep(other.m_sDirectory) &&
           HoldsCurrentStep(m_sDirectory) != HoldsCurrentStep(other.m_sDirectory);
}

// ---------------------------------------------------------------- current folder

TUtString TUtGetCurrentDirectory()
{
    return TUtString(plat::CurrentDirectory());
}

bool TUtSetCurrentDirectory(const TUtString& sPath)
{
    // The path is resolved through the platform's data path first, and success means the change
    // call returned 0.
    return plat::ChangeDirectory(plat::ResolveDataPath(PathView(sPath)).c_str()) == 0;
}

TUtPath TUtGetCurrentDirectoryPath()
{
    // The closing '/' makes Split treat the whole text as the folder, which leaves the name and
    // extension empty.
    return TUtPath(TUtGetCurrentDirectory() + "/", true);
}

// ---------------------------------------------------------------- folders and names

bool TUtCreateFile(const char* pcPath, bool bQuiet)
{
    if (!pcPath)
        return false;
    const std::string sPath = plat::ResolveDataPath(pcPath);
    // Creates each folder along the path in turn, including the last part, after skipping the lead
    // that FirstCreatedIndex marks. Example: "data/a/b" makes "data", then "data/a", then
    // "data/a/b".
    for (size_t pos = FirstCreatedIndex(sPath); pos < sPath.size();)
    {
        const size_t sep = sPath.find('/', pos);
        const std::string sFolder = sPath.substr(0, sep);
        if (sep != pos) // a doubled separator names no new folder
        {
            int err = plat::MakeDir(sFolder.c_str());
            if (err == EEXIST && !plat::IsDirectory(sFolder.c_str()))
                err = ENOTDIR; // a file stands where the folder should be
            if (err != 0 && !bQuiet)
                g_Out << "TUtCreateFile:: Error, error code: " << err
                      << " error msg: " << plat::ErrorText(err).c_str() << "\n";
            else if (err != 0 && err != EEXIST)
                return false;
        }
        // sep is npos only after the last part, which ends the walk; a closing '/' also ends it,
        // because pos then reaches the end.
        if (sep == std::string::npos)
            break;
        pos = sep + 1;
    }
    return true;
}

bool TUtCreateFile(const TUtString& sPath, bool bQuiet)
{
    return TUtCreateFile(sPath.GetBuffer(), bQuiet);
}

TUtString TUtResolveDataPath(const TUtString& sPath)
{
    return TUtString(plat::ResolveDataPath(PathView(sPath)));
}

TUtString TUtToSlashes(const TUtString& sPath)
{
    return TUtString(plat::ToSlashes(PathView(sPath)));
}

TUtString TUtToBackslashes(const TUtString& sPath)
{
    TUtString s(sPath);
    // Works on a copy, so sPath itself is unchanged.
    s.ReplaceChar('/', '\\');
    return s;
}
