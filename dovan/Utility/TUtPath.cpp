/*
 * Keeps a path as drive, folder, name and extension, normalising the folder to '/' separators when
 * it is split and joining the parts back with '/'. Each join method fills an out-parameter, and
 * its by-value form wraps it through one template. TUtCreateFile walks a resolved path one
 * separator at a time. TUtCopyDirectoryTree feeds it the folders a finder lists, and
 * TUtMakeRelativePath compares the split folder lists of two paths. Names from outside are checked
 * by the platform layer, and a refusal is logged with control bytes masked.
 */
#include "Utility/TUtPath.h"

#include "Utility/TUtFileSystem.h"
#include "Utility/TUtOut.h"
#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <string>

TUtPath TUtConfigPath;
TUtPath TUtTablePath;

namespace
{

std::string_view PathView(const TUtString& s)
{
    return std::string_view(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}

// A folder text in '/' form without its closing separators; the root stays "/".
TUtString FolderOf(std::string_view text)
{
    if (text.empty())
        return TUtString();
    std::string s = plat::ToSlashes(text);
    // Trailing separators are dropped but one character always stays: "a\b//" becomes "a/b", while
    // "/" and "//" both become "/".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return TUtString(s);
}

// Appends a file name to a folder text, with one '/' between them.
void AppendToFolder(TUtString& sOut, const TUtString& sFolder, const TUtString& sName)
{
    sOut += sFolder;
    // The test keeps a root folder "/" from gaining a second separator, so "/" plus "a.txt" gives
    // "/a.txt"; an empty folder adds no separator at all.
    if (sFolder.GetLength() > 0 && sFolder.GetAt(sFolder.GetLength() - 1) != '/')
        sOut += '/';
    sOut += sName;
}

bool HasDotDot(const TUtString& s)
{
    return s.Find("../") >= 0 || s.Find("..\\") >= 0;
}

bool HasDot(const TUtString& s)
{
    return s.Find("./") >= 0 || s.Find(".\\") >= 0;
}

// Control bytes of an outside text shown as '?', so a report stays one line.
std::string Printable(std::string_view text, size_t max)
{
    // At most max bytes are kept, so a long outside path cannot flood the log line.
    std::string s(text.substr(0, max));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return s;
}

} // namespace

// ---------------------------------------------------------------- TUtPath

TUtPath::TUtPath(const TUtString& sPath, bool bLastIsFile)
{
    Split(sPath, bLastIsFile);
}

TUtPath::TUtPath(const TUtString& sDrive, const TUtString& sDirectory, const TUtString& sName,
                 const TUtString& sExtension)
{
    Set(sDrive, sDirectory, sName, sExtension);
}

void TUtPath::Split(const TUtString& sPath, bool bLastIsFile)
{
    m_sDrive.Empty();
    m_sDirectory.Empty();
    m_sName.Empty();
    m_sExtension.Empty();
    const std::string_view path = PathView(sPath);
    if (!bLastIsFile)
    {
        // Without a file part the whole text is the folder, so "a/b/" gives the folder "a/b" and
        // an empty name.
        m_sDirectory = FolderOf(path);
        return;
    }
    const size_t sep = path.find_last_of("/\\");
    std::string_view name = path;
    if (sep != std::string_view::npos)
    {
        name = path.substr(sep + 1);
        // The kept separator lets FolderOf see "/" for a file at the root rather than an empty
        // text.
        m_sDirectory = FolderOf(path.substr(0, sep + 1));
    }
    // Only the last dot splits: "y.tar.gz" gives the name "y.tar" and the extension "gz", and
    // ".bashrc" gives an empty name with the extension "bashrc".
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
    {
        m_sExtension = TUtString(std::string(name.substr(dot + 1)));
        name = name.substr(0, dot);
    }
    m_sName = TUtString(std::string(name));
}

void TUtPath::Set(const TUtString& sDrive, const TUtString& sDirectory, const TUtString& sName,
                  const TUtString& sExtension)
{
    m_sDrive = sDrive;
    m_sDirectory = sDirectory;
    m_sName = sName;
    m_sExtension = sExtension;
}

void TUtPath::GetFileName(TUtString& sOut) const
{
    sOut = m_sName;
    if (m_sExtension.GetLength() > 0)
    {
        sOut += '.';
        sOut += m_sExtension;
    }
}

void TUtPath::GetFullPath(TUtString& sOut) const
{
    sOut.Empty();
    if (m_sDrive.GetLength() > 0)
    {
        sOut += m_sDrive;
        sOut += ':';
    }
    // Example: drive "c", folder "x", name "y" and extension "t" join to "c:x/y.t".
    AppendToFolder(sOut, m_sDirectory, GetFileName());
}

void TUtPath::GetDirectoryPath(TUtString& sOut) const
{
    sOut.Empty();
    if (m_sDrive.GetLength() > 0)
    {
        sOut += m_sDrive;
        sOut += ':';
        // A drive with no folder still gets a separator, giving "c:/".
        if (m_sDirectory.GetLength() == 0)
            sOut += '/';
    }
    if (m_sDirectory.GetLength() > 0)
        AppendToFolder(sOut, m_sDirectory, TUtString());
}

void TUtPath::GetPathNoExtension(TUtString& sOut) const
{
    GetDirectoryPath(sOut);
    sOut += m_sName;
}

namespace
{
// The by-value form of a join.
template <void (TUtPath::*Join)(TUtString&) const> TUtString Joined(const TUtPath& path)
{
    TUtString s;
    (path.*Join)(s);
    return s;
}
} // namespace

TUtString TUtPath::GetFileName() const
{
    // The explicit member pointer picks the out-parameter overload, so this calls that form rather
    // than itself.
    return Joined<&TUtPath::GetFileName>(*this);
}

TUtString TUtPath::GetFullPath() const
{
    return Joined<&TUtPath::GetFullPath>(*this);
}

TUtString TUtPath::GetDirectoryPath() const
{
    return Joined<&TUtPath::GetDirectoryPath>(*this);
}

TUtString TUtPath::GetPathNoExtension() const
{
    return Joined<&TUtPath::GetPathNoExtension>(*this);
}

bool TUtPath::IsEquivalent(const TUtPath& other) const
{
    if (m_sDrive != other.m_sDrive || m_sName != other.m_sName || m_sExtension != other.m_sExtension)
        return false;
    if (m_sDirectory == other.m_sDirectory)
        return true;
    // "../" contains "./", so a folder holding "../" also counts as holding "./". The test is
    // therefore true only when one folder holds "../" and the other holds neither, as with
    // "a/../b" against "b".
    const bool bDotDotOnce = HasDotDot(m_sDirectory) != HasDotDot(other.m_sDirectory);
    const bool bDotOnce = HasDot(m_sDirectory) != HasDot(other.m_sDirectory);
    return bDotDotOnce && bDotOnce;
}

TUtOut& operator<<(TUtOut& out, const TUtPath& path)
{
    return out << path.GetFullPath().GetBuffer();
}

// ---------------------------------------------------------------- current folder

TUtString TUtGetCurrentDirectory()
{
    return TUtString(plat::CurrentDirectory());
}

bool TUtSetCurrentDirectory(const TUtString& sPath)
{
    return plat::ChangeDirectory(sPath.GetBuffer()) == 0;
}

TUtPath TUtGetCurrentDirectoryPath()
{
    // The appended '/' makes the last component an empty file name, so the whole current folder
    // lands in the folder part.
    return TUtPath(TUtGetCurrentDirectory() + "/", true);
}

TUtString TUtToBackslashes(const TUtString& sPath)
{
    TUtString s(sPath);
    s.ReplaceChar('/', '\\');
    return s;
}

TUtString TUtToSlashes(const TUtString& sPath)
{
    TUtString s(sPath);
    s.ReplaceChar('\\', '/');
    return s;
}

// ---------------------------------------------------------------- folders

bool TUtCreateFile(const char* pcPath, bool bQuiet)
{
    if (!pcPath)
        return false;
    // Resolving first lets existing folders match whatever letter case they have on disk before
    // any is created.
    const std::string s = plat::ResolveDataPath(pcPath);
    size_t pos = 0;
    // The ordered checks strip the longest matching prefix: "../a" skips 3 bytes, "./a" 2 and "/a"
    // 1; a start of ".." or "." without a slash also skips its dots.
    if (s.compare(0, 3, "../") == 0)
        pos = 3;
    else if (s.compare(0, 2, "./") == 0)
        pos = 2;
    else if (s.compare(0, 1, "/") == 0)
        pos = 1;
    else if (s.compare(0, 2, "..") == 0)
        pos = 2;
    else if (s.compare(0, 1, ".") == 0)
        pos = 1;

    bool bResult = true;
    while (pos < s.size())
    {
        size_t sep = s.find('/', pos);
        if (sep == pos)
        {
            ++pos; // a doubled separator: nothing to create
            continue;
        }
        // Each prefix ends before the next separator, so "./a/b" creates "./a" and then "./a/b";
        // once no separator remains, the last prefix is the whole text.
        const std::string sPrefix = s.substr(0, sep);
        int err = plat::MakeDir(sPrefix.c_str());
        if (err == EEXIST && !plat::IsDirectory(sPrefix.c_str()))
            err = ENOTDIR; // a file stands where the folder should be
        if (err != 0)
        {
            if (bQuiet)
            {
                if (err != EEXIST)
                {
                    bResult = false;
                    break;
                }
            }
            else
                g_Out << "TUtCreateFile:: Error, error code: " << err
                      << " error msg: " << plat::ErrorText(err).c_str() << "\n";
        }
        if (sep == std::string::npos)
            break;
        pos = sep + 1;
    }
    return bResult;
}

bool TUtCopyDirectoryTree(const TUtString& sSource, const TUtString& sDestination, bool bQuiet)
{
    TUtFileFinder finder;
    finder.Find(sSource, "*.*", true, 0);
    // The finder lists below the source as it normalises it.
    const size_t rootLength = TUtFileFinder::NormaliseFolder(sSource).size();
    bool bResult = true;
    for (const TUtString* pDir = finder.GetFirstDir(); pDir; pDir = finder.GetNextDir())
    {
        // The source prefix is cut by length, then leading separators are dropped. With a
        // normalised source of 3 bytes, a listed folder "src/a/b" leaves "a/b" and becomes the
        // destination plus "/a/b".
        std::string_view rest =
            PathView(*pDir).substr(std::min(rootLength, static_cast<size_t>(pDir->GetLength())));
        while (!rest.empty() && rest[0] == '/')
            rest.remove_prefix(1);
        TUtString sTarget(sDestination);
        if (sTarget.GetLength() > 0 && !plat::IsPathSeparator(sTarget.GetAt(sTarget.GetLength() - 1)))
            sTarget += '/';
        sTarget += TUtString(std::string(rest));
        // A failed folder marks the result false, but the remaining folders are still tried.
        if (!TUtCreateFile(sTarget.GetBuffer(), bQuiet))
            bResult = false;
    }
    return bResult;
}

bool TUtDeleteDirectory(const TUtString& sPath, bool bFiles, bool bSubdirectories, bool bQuiet,
                        bool bRenameOnFail)
{
    return TUtFileEx::DeleteDir(sPath, bFiles, bSubdirectories, bQuiet, bRenameOnFail);
}

// ---------------------------------------------------------------- texts

int TUtSplitString(const TUtString& sText, const TUtString& sSeparator, std::vector<TUtString>& pieces)
{
    pieces.clear();
    const std::string_view text = PathView(sText);
    const std::string_view sep = PathView(sSeparator);
    // An empty separator would match at every position, so the whole text is returned as one
    // piece.
    if (sep.empty())
    {
        pieces.push_back(sText);
        return 1;
    }
    size_t pos = 0;
    for (;;)
    {
        const size_t hit = text.find(sep, pos);
        if (hit == std::string_view::npos)
            break;
        pieces.push_back(TUtString(std::string(text.substr(pos, hit - pos))));
        pos = hit + sep.size();
    }
    // Example: "a//b/" with "/" gives "a", "" and "b", the empty tail being dropped; an empty text
    // still gives one empty piece.
    if (pos < text.size() || pieces.empty())
        pieces.push_back(TUtString(std::string(text.substr(pos))));
    return static_cast<int>(pieces.size());
}

const char* TUtMakeRelativePath(const TUtString& sFromFile, const TUtString& sToFile, TUtString& sOut)
{
    sOut.Empty();
    const TUtPath from(TUtToSlashes(sFromFile), true);
    const TUtPath to(TUtToSlashes(sToFile), true);
    std::vector<TUtString> fromDirs, toDirs;
    TUtSplitString(from.GetDirectoryPath(), "/", fromDirs);
    TUtSplitString(to.GetDirectoryPath(), "/", toDirs);
    // An empty folder text gives one empty piece, which is no folder.
    if (from.GetDirectoryPath().GetLength() == 0)
        fromDirs.clear();
    if (to.GetDirectoryPath().GetLength() == 0)
        toDirs.clear();

    // Example: from "a/b/f.txt" to "a/c/g.txt" the lists are a,b and a,c. One folder is common, so
    // one "../" and "c/" precede "g.txt", giving "../c/g.txt".
    size_t common = 0;
    while (common < fromDirs.size() && common < toDirs.size() && fromDirs[common] == toDirs[common])
        ++common;
    // With nothing in common no "../" is written, so the result is toFile's folders and name as
    // given.
    if (common > 0)
        for (size_t i = common; i < fromDirs.size(); ++i)
            sOut += "../";
    for (size_t i = common; i < toDirs.size(); ++i)
    {
        sOut += toDirs[i];
        sOut += '/';
    }
    sOut += to.GetFileName();
    return sOut.GetBuffer();
}

// ---------------------------------------------------------------- names from data and peers

TUtString TUtResolveDataPath(const TUtString& sPath)
{
    return TUtString(plat::ResolveDataPath(PathView(sPath)));
}

bool TUtResolveUnderRoot(const TUtString& sRoot, std::string_view relative, TUtString& sOut)
{
    std::string sResolved;
    const plat::PathFault fault = plat::ResolveUnderRoot(PathView(sRoot), relative, sResolved);
    // Out takes whatever the platform call left in the resolved text, on success and on refusal
    // alike.
    sOut = TUtString(sResolved);
    if (fault == plat::PathFault::None)
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TUtResolveUnderRoot() error !",
              "refused path \"%s\": %s", Printable(relative, 260).c_str(), plat::PathFaultText(fault));
    return false;
}

bool TUtResolveUnderRoot(const TUtString& sRoot, const TUtString& sRelative, TUtString& sOut)
{
    return TUtResolveUnderRoot(sRoot, PathView(sRelative), sOut);
}
