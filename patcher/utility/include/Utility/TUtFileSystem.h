// File-system helpers of the patcher's file family: deleting files and folder
// trees even when a file is read-only or in use, copying over a file that is in
// use, mirroring a folder tree, a file over a descriptor (TUtFileEx) and a finder
// that lists the files and folders of a folder or a whole tree.
//
// Nothing here runs a shell. Paths take either separator and are resolved as data
// names (TUtResolveDataPath); the finder lists with '/' separators. Error texts go
// to the console output g_Out, with errno values and the system's text for them.
//
// A file that cannot be deleted is moved aside to its name + "_del"; the target of
// a copy that cannot be overwritten (a running program: ETXTBSY) is moved to its
// name + "_ren" and the copy is made again. Installed program files stay
// runnable: a copy keeps the run bits of the file it replaces.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>
#include <string>
#include <vector>

struct stat;

#define TUT_DELETE_SUFFIX "_del"
#define TUT_RENAME_SUFFIX "_ren"

// Gives the file read and write permission for its owner, then deletes it. When
// that fails and renameIfFail is set, an older name + "_del" is deleted (when it
// can be) and the file is renamed to it. Unless quiet, a failure writes
// "TUtDeleteFile:: Error, error code: <errno> error msg: <text>\n".
bool TUtDeleteFile(const TUtString& sName, bool bQuiet = false, bool bRenameIfFail = false);

// Gives the target owner write permission, then copies the source over it. When
// that fails and renameIfFail is set (and the source can be read): an older
// target + "_ren" is removed, the target is renamed to it and the copy is made
// again; the old content stays under the "_ren" name. The copy takes the
// source's permission bits plus the run bits of the file it replaces. A failure
// writes "TUtCopyFile::Unable to copy file <source> to <target>\n".
bool TUtCopyFile(const TUtString& sSource, const TUtString& sTarget, bool bRenameIfFail = false);
// The same copy for a caller that tells the failure itself: nothing is written,
// and *psWhy gets "Unable to copy file <source> to <target>: <system's text>".
bool TUtCopyFile(const TUtString& sSource, const TUtString& sTarget, bool bRenameIfFail, std::string* psWhy);

// Creates below targetRoot every folder that sourceRoot has below it (no files).
// false when any creation failed.
bool TUtCreateDirTree(const TUtString& sSourceRoot, const TUtString& sTargetRoot, bool bQuiet);

// A file over a descriptor. A file that it creates gets mode 0444 (read-only for
// everyone); TUtDeleteFile and TUtCopyFile give the owner write permission back
// before they act.
class TUtFileEx
{
public:
    // Opens the name (when not empty) with open(2) flags.
    TUtFileEx(const TUtString& sName, int32_t iOpenFlags);
    ~TUtFileEx();
    TUtFileEx(const TUtFileEx&) = delete;
    TUtFileEx& operator=(const TUtFileEx&) = delete;

    bool IsOpen() const { return m_iDescriptor != -1; }
    const TUtString& GetName() const { return m_sName; }
    int32_t GetOpenFlags() const { return m_iOpenFlags; }
    void Close();

    // read(2) and write(2): the count, 0 at the end, -1 on failure.
    int32_t Read(void* pBuffer, uint32_t uSize);
    int32_t Write(const void* pBuffer, uint32_t uSize);
    bool ReadByte(uint8_t& byte);

    // The size of the file of that name; -1 after writing
    // "TUtFileEx::FileSize() error ! : Get filesize error\n".
    int64_t FileSize() const;
    // Of the open descriptor; -1 after writing "TUtFileEx: Retrieve file state error !\n".
    // Times are seconds since 1970, cut to 32 bits; creation is the birth time
    // where the file system keeps one, otherwise the last status change.
    int64_t Size() const;
    int32_t CreateTime() const;
    int32_t AccessTime() const;
    int32_t ModifyTime() const;
    // Access and modification time; "TUtFileEx: Modify file time error !\n" on failure.
    void SetTime(int32_t iTime);

    // Removes an empty folder; when that fails and renameIfFail is set, renames it
    // to dir + "_del". Unless quiet, a failure writes
    // "TUtFileEx::_DeleteDir:: Error, error code: <errno> error msg: <text>\n".
    static bool _DeleteDir(const TUtString& sDir, bool bQuiet, bool bRenameIfFail);
    // With neither flag, removes the folder alone. Otherwise: with files, deletes
    // every file of the tree (TUtDeleteFile, quiet and renameIfFail as given); with
    // subdirectories, removes the folders below it deepest first, each reported on
    // failure and moved aside when it stays; then removes dir itself, whose result
    // is the result.
    static bool DeleteDir(const TUtString& sDir, bool bDeleteFiles, bool bDeleteSubdirs, bool bQuiet,
                          bool bRenameIfFail);

private:
    // fstat of the descriptor; writes the state error on failure.
    bool _Stat(struct stat* pStat) const;

    TUtString m_sName;
    int32_t m_iDescriptor;
    int32_t m_iOpenFlags;
};

// Lists the files and folders of a folder or of a whole tree. Within a folder the
// entries come in name order (bytes); a folder comes before its contents.
// Symbolic links are listed as files and never followed.
class TUtFileFinder
{
public:
    TUtFileFinder();
    ~TUtFileFinder();

    void Clear();

    // The entries that match the pattern's last component ('*', '?', letters in any
    // case; "*.*" is everything); with withDirectory stored behind the pattern's
    // folder (TUtPath::GetDir), otherwise as bare names. With clearFirst both lists
    // are emptied first. false when the folder cannot be listed.
    bool Find(const TUtString& sPattern, bool bClearFirst, bool bWithDirectory);
    // The whole tree below dir with full paths, appended; dir and dir/ list alike.
    // true when the tree holds a file or a folder.
    bool FindAll(const TUtString& sDir);
    // Find(root/pattern) in root and every folder below it; depth 0 (what callers
    // pass) empties the lists first. true when any level found something.
    bool FindInTree(const TUtString& sRoot, const TUtString& sPattern, bool bWithDirectory, int iDepth);

    // "First" starts a walk and returns the first entry, "next" the one after the
    // entry returned last; null at the end.
    const TUtString* GetFirstFile();
    const TUtString* GetNextFile();
    const TUtString* GetFirstDir();
    const TUtString* GetNextDir();

    // Without caseSensitive both sides compare upper-cased (ASCII letters only).
    bool HasFile(const TUtString& sName, bool bCaseSensitive) const;
    bool HasDir(const TUtString& sName, bool bCaseSensitive) const;

    const std::vector<TUtString>& GetFiles() const { return m_Files.items; }
    const std::vector<TUtString>& GetDirs() const { return m_Dirs.items; }

    // A folder as the finder walks it: '/' separators, resolved as a data name,
    // without a closing separator (the root stays "/", "" becomes ".").
    static std::string Root(const TUtString& sDir);

private:
    bool _FindAll(const std::string& sRoot);
    bool _FindTree(const std::string& sRoot, const TUtString& sPattern, bool bWithDirectory, int iDepth);

    // A list in discovery order with its read cursor.
    struct List
    {
        std::vector<TUtString> items;
        size_t cursor = 0;
        bool bWalking = false;
        void Clear();
        const TUtString* First();
        const TUtString* Next();
        bool Holds(const TUtString& sName, bool bCaseSensitive) const;
    };
    List m_Files;
    List m_Dirs;
};
