// File-system helpers: deleting files and folder trees even when a file is
// read-only or in use, copying over a file that is in use, a thin file object over
// a descriptor (TUtFileEx), comparing files, existence tests, whole-file reads, and
// TUtFileFinder, which lists files and folders that match a pattern.
//
// Every operation is a direct file operation: no shell is ever run. Paths take
// either separator and are resolved as data names (TUtResolveDataPath). Error texts
// go to the console output g_Out, never to a log file; the error codes in them are
// errno values with the system's text.
//
// When a file cannot be deleted or replaced, it is moved aside under its name +
// "_del" (deleting) or + "_ren" (the destination of a copy). The patcher relies on
// the second: a running program cannot be overwritten (ETXTBSY) but can be renamed.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>
#include <string>
#include <vector>

struct stat;

// Suffixes of files and folders moved aside.
#define TUT_DELETE_SUFFIX "_del"
#define TUT_RENAME_SUFFIX "_ren"

// Gives the file read and write permission for its owner, then deletes it. When that
// fails and renameOnFail is set, an older path + "_del" is deleted (when possible)
// and the file is renamed to it. Unless quiet, a failure writes
// "TUtDeleteFile:: Error, error code: <errno> error msg: <text>\n" about the last
// operation tried.
bool TUtDeleteFile(const TUtString& sPath, bool bQuiet = false, bool bRenameOnFail = false);

// Gives the destination owner write permission, then copies source onto it (the
// copy takes the source's permission bits and modification time). When that fails
// and renameOnFail is set, while the source can be read: an older destination +
// "_ren" is removed, the destination is renamed to it and the copy is made again.
// A failure writes "TUtCopyFile::Unable to copy file <source> to <destination>\n".
// A source that cannot be read never moves the destination aside.
bool TUtCopyFile(const TUtString& sSource, const TUtString& sDestination, bool bRenameOnFail = false);

// Opens both with the flags and compares them in blocks of 1024 bytes: true when
// they hold the same bytes. false when either does not open.
bool TUtCompareFile(const TUtString& sPath1, const TUtString& sPath2, int iOpenFlags);

// A file (not a folder) that opens for reading.
bool TUtFileExists(const TUtString& sPath);
// A file or folder; one trailing separator is ignored.
bool TUtPathExists(const TUtString& sPath);
// The whole file into bytes (emptied first); false when it does not open for reading.
bool TUtReadWholeFile(const TUtString& sPath, std::vector<uint8_t>& bytes);

// A file over a descriptor. A file that it creates gets mode 0444 (read-only for
// everyone); TUtDeleteFile and TUtCopyFile give the owner write permission back
// before they act.
class TUtFileEx
{
public:
    // Opens the path (when not empty) with open(2) flags.
    TUtFileEx(const TUtString& sPath, int32_t iOpenFlags);
    ~TUtFileEx();
    TUtFileEx(const TUtFileEx&) = delete;
    TUtFileEx& operator=(const TUtFileEx&) = delete;

    bool IsOpen() const { return m_iDescriptor >= 0; }
    const TUtString& GetName() const { return m_sName; }
    int32_t GetOpenFlags() const { return m_iOpenFlags; }
    void Close();

    bool ReadByte(uint8_t& byte);
    // read(2) and write(2) results: the count, 0 at the end, -1 on failure.
    int32_t Read(void* pBuffer, uint32_t uSize);
    int32_t Write(const void* pBuffer, uint32_t uSize);

    // 0xFFFFFFFF (or -1) after writing "TUtFileEx: Retrieve file state error !\n".
    uint32_t GetSize();
    // Seconds since 1970. Creation is the birth time where the file system keeps
    // one, otherwise the last status change.
    int64_t GetCreationTime();
    int64_t GetAccessTime();
    int64_t GetModificationTime();
    // Access and modification time; "TUtFileEx: Modify file time error !\n" on failure.
    void SetTime(int32_t iTime);

    // 0xFFFFFFFF after writing "TUtFileEx::FileSize() error ! : Get filesize error\n".
    static uint32_t FileSize(const TUtString& sPath);

    // Removes an empty folder; when that fails and renameOnFail is set, renames it
    // to path + "_del". Unless quiet, a failure writes
    // "TUtFileEx::_DeleteDir:: Error, error code: <errno> error msg: <text>\n".
    static bool _DeleteDir(const TUtString& sPath, bool bQuiet, bool bRenameOnFail);
    // With files, deletes every file of the tree (TUtDeleteFile, quiet and
    // renameOnFail as given); with subdirectories, removes the folders below path
    // deepest first (renameOnFail always on); then removes path itself. Goes on after
    // a failure; the result is that of path alone.
    static bool DeleteDir(const TUtString& sPath, bool bFiles, bool bSubdirectories, bool bQuiet,
                          bool bRenameOnFail);

private:
    // fstat of the descriptor; writes the state error on failure.
    bool _Stat(struct stat* pStat);

    TUtString m_sName;
    int32_t m_iDescriptor;
    int32_t m_iOpenFlags;
};

// Lists files and folders. Within each folder the entries come sorted by name
// (bytes); a folder comes before its contents. Symbolic links are listed as files
// and never followed, so a walk cannot loop.
class TUtFileFinder
{
public:
    TUtFileFinder();
    ~TUtFileFinder();

    void Clear();

    // The entries that match the pattern's last component ('*', '?', letters in any
    // case; "*.*" is everything). Folders go to the folder list, the rest to the file
    // list; with fullPath as the pattern's folder + '/' + name. false when nothing
    // matches. With clear, both lists are emptied first.
    bool Find(const TUtString& sPattern, bool bClear, bool bFullPath);
    // The whole tree below the folder with full paths, each folder before its
    // contents. true when anything was added at this level.
    bool FindAll(const TUtString& sDirectory);
    // Find(directory/pattern) in the folder and every folder below it. Callers pass
    // depth 0, which empties the lists first.
    bool Find(const TUtString& sDirectory, const TUtString& sPattern, bool bFullPath, int iDepth);

    // "First" starts a walk and returns the first entry; "next" the entry after the
    // one returned last. Null at the end.
    const TUtString* GetFirstFile();
    const TUtString* GetNextFile();
    const TUtString* GetFirstDir();
    const TUtString* GetNextDir();

    bool HasFile(const TUtString& sName, bool bCaseSensitive) const;
    bool HasDir(const TUtString& sName, bool bCaseSensitive) const;

    const std::vector<TUtString>& GetFiles() const { return m_Files; }
    const std::vector<TUtString>& GetDirs() const { return m_Dirs; }

    // A folder as the finder walks it: '/' separators, resolved as a data name,
    // without its closing separator (the root stays "/").
    static std::string NormaliseFolder(const TUtString& sDirectory);

private:
    bool _FindAll(const std::string& sDirectory);
    bool _FindTree(const std::string& sDirectory, const TUtString& sPattern, bool bFullPath, int iDepth);

    std::vector<TUtString> m_Files;
    size_t m_iFileCursor;
    std::vector<TUtString> m_Dirs;
    size_t m_iDirCursor;
};
