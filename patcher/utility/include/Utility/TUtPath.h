// Paths of the patcher's file family. A TUtPath holds a path as drive, folder,
// name and extension; the free functions give and set the current folder, create
// folder chains and resolve the file names that data gives.
//
// Paths follow the Linux rules of the core library:
// - the last separator of either kind ('/' or '\') ends the folder, and the
//   folder is kept with '/' separators: ..\a/b\c.d gives the folder ../a/b;
// - text before a ':' is no drive (c:\x\y.txt gives the folder c:/x); only Set
//   gives a drive, which the composed texts then write with its ':';
// - composed texts join with '/'; a folder that is the root keeps its separator
//   (/a.txt gives the folder "/").
#pragma once

#include "Utility/TUtString.h"

class TUtPath
{
public:
    TUtPath() = default;
    // Split(path, isFile).
    TUtPath(const TUtString& sPath, bool bIsFile);
    TUtPath(const TUtString& sDrive, const TUtString& sDirectory, const TUtString& sName,
            const TUtString& sExtension);

    // Fills the parts. A file path ends in a name, split at its last '.' into name
    // and extension (archive.tar.gz: archive.tar and gz; .cfg: an empty name).
    // Otherwise the whole path is a folder, kept without a final separator.
    void Split(const TUtString& sPath, bool bIsFile);
    void Set(const TUtString& sDrive, const TUtString& sDirectory, const TUtString& sName,
             const TUtString& sExtension);

    const TUtString& GetDrive() const { return m_sDrive; }
    const TUtString& GetDirectory() const { return m_sDirectory; }
    const TUtString& GetName() const { return m_sName; }
    const TUtString& GetExtension() const { return m_sExtension; }

    // name.extension, or the name alone without an extension.
    TUtString GetFileName() const;
    // The folder with a closing '/' ("" without a folder); with a drive,
    // drive:folder/ or drive:/ .
    TUtString GetDir() const;
    // GetDir + GetFileName; a drive without a folder gives drive:name.ext .
    TUtString GetFullPath() const;
    // GetDir followed by the name.
    TUtString GetPathNoExtension() const;
    // The core library's name for GetDir.
    TUtString GetDirectoryPath() const { return GetDir(); }

    void GetFileName(TUtString& sOut) const { sOut = GetFileName(); }
    void GetFullPath(TUtString& sOut) const { sOut = GetFullPath(); }
    void GetDirectoryPath(TUtString& sOut) const { sOut = GetDir(); }
    void GetPathNoExtension(TUtString& sOut) const { sOut = GetPathNoExtension(); }

    // Drive, name and extension equal byte for byte, and then either equal folders,
    // or folders of which exactly one holds "../" (or "..\") and exactly one holds
    // "./" (or ".\").
    bool operator==(const TUtPath& other) const;
    bool operator!=(const TUtPath& other) const { return !(*this == other); }

private:
    TUtString m_sDrive;
    TUtString m_sDirectory;
    TUtString m_sName;
    TUtString m_sExtension;
};

// The process-wide configuration and table folders; empty until the start-up sets them.
extern TUtPath TUtConfigPath;
extern TUtPath TUtTablePath;

// The current folder, whole ("" when it cannot be read).
TUtString TUtGetCurrentDirectory();
bool TUtSetCurrentDirectory(const TUtString& sPath);
// The current folder with '/' appended, split as a file path: all of it is the folder.
TUtPath TUtGetCurrentDirectoryPath();

// Creates every folder along the path, the last component included; either
// separator splits, and a leading "/", "./" or "../" is not created. Existing
// folders are found in any letter case. Quiet: only a failure other than "already
// exists" counts, and it ends the walk with false. Not quiet: every failure,
// "already exists" included, is written to g_Out as
// "TUtCreateFile:: Error, error code: <errno> error msg: <text>" and the walk goes
// on; the result is then true. A null path gives false.
bool TUtCreateFile(const char* pcPath, bool bQuiet);
bool TUtCreateFile(const TUtString& sPath, bool bQuiet);

// The file on disk that a data name means: either separator, any letter case.
TUtString TUtResolveDataPath(const TUtString& sPath);

// Copies with every '\' turned into '/' (names on disk), and with every '/' turned
// into '\' (texts for peers that expect Windows separators).
TUtString TUtToSlashes(const TUtString& sPath);
TUtString TUtToBackslashes(const TUtString& sPath);
