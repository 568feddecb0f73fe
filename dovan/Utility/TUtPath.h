// Paths and folders. A TUtPath holds a path as folder, name and extension; the free
// functions create folder chains, split texts, make one path relative to another,
// and resolve the names that data and peers give.
//
// Linux rules, which the log names, crash reports and the patcher rely on:
// - the last separator of either kind ('/' or '\') ends the folder: a\b/c.txt gives
//   the folder a/b, the name c and the extension txt;
// - the folder is kept with '/' separators and the joins write '/';
// - text before a ':' is not a drive: c:\x\y.txt gives the folder c:/x. A drive is
//   only ever present when Set gives one; the joins then write it with its ':'.
// - a folder that is the root keeps its separator: /a.txt gives the folder "/".
#pragma once

#include "Utility/TUtString.h"

#include <string_view>
#include <vector>

class TUtOut;

class TUtPath
{
public:
    TUtPath() = default;
    // Split(path, lastIsFile).
    TUtPath(const TUtString& sPath, bool bLastIsFile);
    // Set(drive, directory, name, extension).
    TUtPath(const TUtString& sDrive, const TUtString& sDirectory, const TUtString& sName,
            const TUtString& sExtension);

    // Fills the parts. With lastIsFile the last component is a file name (a path
    // ending in a separator then has an empty name); otherwise the whole path is a
    // folder, kept without a final separator.
    void Split(const TUtString& sPath, bool bLastIsFile);
    void Set(const TUtString& sDrive, const TUtString& sDirectory, const TUtString& sName,
             const TUtString& sExtension);

    const TUtString& GetDrive() const { return m_sDrive; }
    const TUtString& GetDirectory() const { return m_sDirectory; }
    const TUtString& GetName() const { return m_sName; }
    const TUtString& GetExtension() const { return m_sExtension; }

    // name.extension, or the name alone without an extension.
    void GetFileName(TUtString& sOut) const;
    // folder/name.extension, or the file name alone without a folder.
    void GetFullPath(TUtString& sOut) const;
    // The folder with a closing '/', or "" without a folder.
    void GetDirectoryPath(TUtString& sOut) const;
    // GetDirectoryPath followed by the name.
    void GetPathNoExtension(TUtString& sOut) const;

    TUtString GetFileName() const;
    TUtString GetFullPath() const;
    TUtString GetDirectoryPath() const;
    TUtString GetPathNoExtension() const;

    // Drive, name and extension must be equal (case-sensitive). Equal folders make
    // the paths equivalent; otherwise they are only when exactly one folder holds
    // "../" (or "..\") and exactly one holds "./" (or ".\").
    bool IsEquivalent(const TUtPath& other) const;

private:
    TUtString m_sDrive;
    TUtString m_sDirectory;
    TUtString m_sName;
    TUtString m_sExtension;
};

// Writes GetFullPath.
TUtOut& operator<<(TUtOut& out, const TUtPath& path);

// The process-wide configuration and table folders; empty until the start-up sets them.
extern TUtPath TUtConfigPath;
extern TUtPath TUtTablePath;

// The current folder; "" when it cannot be read.
TUtString TUtGetCurrentDirectory();
bool TUtSetCurrentDirectory(const TUtString& sPath);
// The current folder with '/' appended, split with lastIsFile: all of it is the folder.
TUtPath TUtGetCurrentDirectoryPath();

// Copies with every '/' turned into '\' (texts for Windows-style peers), and with
// every '\' turned into '/' (names on disk).
TUtString TUtToBackslashes(const TUtString& sPath);
TUtString TUtToSlashes(const TUtString& sPath);

// Creates every folder along the path, the last component included; either
// separator splits. A leading "/", "./" or "../" is not created. Existing folders
// are looked up without regard to case (TUtResolveDataPath). Quiet: only a failure
// other than "already exists" is one, and it ends the walk with false. Not quiet:
// every failure, "already exists" included, is written to g_Out as
// "TUtCreateFile:: Error, error code: <errno> error msg: <text>" and the walk goes
// on; the result is then true.
bool TUtCreateFile(const char* pcPath, bool bQuiet);

// Recreates under destination every folder found below source, without files.
bool TUtCopyDirectoryTree(const TUtString& sSource, const TUtString& sDestination, bool bQuiet);

// TUtFileEx::DeleteDir with the same arguments.
bool TUtDeleteDirectory(const TUtString& sPath, bool bFiles, bool bSubdirectories, bool bQuiet,
                        bool bRenameOnFail);

// Cuts text at every occurrence of separator (left to right, case-sensitive): the
// pieces before, between (empty when two touch) and after the occurrences, the last
// only when it is not empty. A text without the separator (or an empty separator)
// gives one piece. Returns the count of pieces.
int TUtSplitString(const TUtString& sText, const TUtString& sSeparator, std::vector<TUtString>& pieces);

// The path of toFile seen from the folder of fromFile ('/' separators): "../" for
// every folder of fromFile beyond the common ones, then toFile's further folders and
// its file name. Without a common folder, toFile's own path. Returns out's text.
const char* TUtMakeRelativePath(const TUtString& sFromFile, const TUtString& sToFile, TUtString& sOut);

// The file on disk that a data name means: either separator, any letter case
// (plat::ResolveDataPath). Every open of a data file goes through it.
TUtString TUtResolveDataPath(const TUtString& sPath);

// For relative paths that come from outside (update lists, received files, account
// names, script arguments): checks the path (relative, no drive, no "." or ".."
// part, no zero byte, bounded length) and sets out to it below root, resolved as
// TUtResolveDataPath does. A refused path is reported (mode 0, kind 1) and gives false
// with out empty. The view form takes raw bytes (a zero byte in them is refused).
bool TUtResolveUnderRoot(const TUtString& sRoot, std::string_view relative, TUtString& sOut);
bool TUtResolveUnderRoot(const TUtString& sRoot, const TUtString& sRelative, TUtString& sOut);
