/*
 * Carries out the file-system helpers declared in the header: deleting, copying and comparing
 * files, existence tests, whole-file reads, the descriptor-backed TUtFileEx and the pattern
 * finder. Paths are turned into platform paths through plat::ResolveDataPath (Resolve or
 * NormaliseFolder) before any system call, and failures are written to g_Out. TUtCompareFile and
 * DeleteDir build on TUtFileEx and TUtFileFinder. The finder fills two vectors, files and folders,
 * from plat::ListDirectory listings, and walks each with its own cursor that the First and Next
 * helpers move.
 */
#include "Utility/TUtFileSystem.h"

#include "Utility/TUtOut.h"
#include "Utility/TUtPath.h"
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{

std::string_view FsView(const TUtString& s)
{
    return std::string_view(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}

std::string Resolve(const TUtString& s)
{
    return plat::ResolveDataPath(FsView(s));
}

// One line: the head, the numeric error code, then the platform's text for that code.
void WriteError(const char* pcHead, int err)
{
    g_Out << pcHead << err << " error msg: " << plat::ErrorText(err).c_str() << "\n";
}

// Reads until size bytes came or the file ended.
int32_t ReadFull(TUtFileEx& file, char* p, uint32_t size)
{
    uint32_t done = 0;
    while (done < size)
    {
        const int32_t n = file.Read(p + done, size - done);
        // A failure discards whatever was already read: the caller gets -1, not a partial count.
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

// The cursor of a list whose walk has not begun: "next" gives nothing.
constexpr size_t kNoWalk = static_cast<size_t>(-1);

std::string JoinFolder(const std::string& sFolder, const std::string& sName)
{
    // A folder already ending in '/' (the root "/") is not doubled: ("/", "a") gives "/a", ("dir",
    // "a") gives "dir/a", and ("dir", "") gives the prefix "dir/".
    if (!sFolder.empty() && sFolder.back() == '/')
        return sFolder + sName;
    return sFolder + "/" + sName;
}

const TUtString* First(const std::vector<TUtString>& list, size_t& cursor)
{
    cursor = 0;
    return list.empty() ? nullptr : &list[0];
}

const TUtString* Next(const std::vector<TUtString>& list, size_t& cursor)
{
    // kNoWalk is the largest size_t, so before First, or after the end, this test returns null
    // without moving the cursor. With two entries: First gives [0], Next moves to 1 and gives [1],
    // the next Next moves to 2 and gives null, and later calls stop here.
    if (cursor >= list.size())
        return nullptr;
    ++cursor;
    return cursor < list.size() ? &list[cursor] : nullptr;
}

bool Holds(const std::vector<TUtString>& list, const TUtString& sName, bool bCaseSensitive)
{
    // Without case sensitivity both sides are upper-cased with GetUpper; the scan is linear over
    // the stored strings as stored.
    const TUtString sWant = bCaseSensitive ? sName : sName.GetUpper();
    for (const TUtString& s : list)
        if ((bCaseSensitive ? s : s.GetUpper()) == sWant)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- delete, copy

bool TUtDeleteFile(const TUtString& sPath, bool bQuiet, bool bRenameOnFail)
{
    const int err = plat::RemoveFileOrAside(Resolve(sPath).c_str(), TUT_DELETE_SUFFIX, bRenameOnFail);
    // Zero means done; any other value is the error code that WriteError prints.
    if (err == 0)
        return true;
    if (!bQuiet)
        WriteError("TUtDeleteFile:: Error, error code: ", err);
    return false;
}

bool TUtCopyFile(const TUtString& sSource, const TUtString& sDestination, bool bRenameOnFail)
{
    if (plat::CopyFileOrAside(Resolve(sSource).c_str(), Resolve(sDestination).c_str(), TUT_RENAME_SUFFIX,
                              bRenameOnFail) == 0)
        return true;
    // The message names the paths as the caller gave them, not as resolved.
    g_Out << "TUtCopyFile::Unable to copy file " << sSource.GetBuffer() << " to " << sDestination.GetBuffer()
          << "\n";
    return false;
}

// ---------------------------------------------------------------- compare, exist, read

bool TUtCompareFile(const TUtString& sPath1, const TUtString& sPath2, int iOpenFlags)
{
    TUtFileEx file1(sPath1, iOpenFlags);
    TUtFileEx file2(sPath2, iOpenFlags);
    // Both are opened before either is checked; the destructors close whichever did open.
    if (!file1.IsOpen() || !file2.IsOpen())
        return false;
    char ac1[1024], ac2[1024];
    for (;;)
    {
        const int32_t n1 = ReadFull(file1, ac1, sizeof(ac1));
        const int32_t n2 = ReadFull(file2, ac2, sizeof(ac2));
        // Each side is read in full blocks, so the two stay aligned even when read(2) returns
        // short counts. Files of 1500 and 1500 bytes give 1024/1024, then 476/476, then 0/0 and
        // true; 1500 against 1024 gives 476 against 0 and false. The negative checks come first,
        // so memcmp never gets a negative length.
        if (n1 < 0 || n2 < 0 || n1 != n2 || std::memcmp(ac1, ac2, static_cast<size_t>(n1)) != 0)
            return false;
        if (n1 == 0)
            return true;
    }
}

bool TUtFileExists(const TUtString& sPath)
{
    return plat::CanReadFile(Resolve(sPath).c_str());
}

bool TUtPathExists(const TUtString& sPath)
{
    std::string_view path = FsView(sPath);
    // Only one separator is dropped and never from a one-character path: "data/" becomes "data",
    // "/" stays "/".
    if (path.size() > 1 && plat::IsPathSeparator(path.back()))
        path.remove_suffix(1);
    return plat::PathExists(plat::ResolveDataPath(path).c_str());
}

bool TUtReadWholeFile(const TUtString& sPath, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const int fd = plat::OpenFile(Resolve(sPath).c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    struct stat st;
    // A folder opens read-only without error, so it is refused here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(fd);
        return false;
    }
    // The size is a hint only: the file may change while it is read.
    if (S_ISREG(st.st_mode))
        bytes.reserve(static_cast<size_t>(st.st_size));
    bool bOK = true;
    uint8_t buf[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        // An interrupted read is retried; any other error ends the loop and the bytes gathered so
        // far are dropped.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            bOK = false;
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    ::close(fd);
    if (!bOK)
        bytes.clear();
    return bOK;
}

// ---------------------------------------------------------------- TUtFileEx

TUtFileEx::TUtFileEx(const TUtString& sPath, int32_t iOpenFlags)
    : m_sName(sPath), m_iDescriptor(-1), m_iOpenFlags(iOpenFlags)
{
    // With an empty path the descriptor stays -1, so IsOpen is false and Read and Write return -1.
    // Mode 0444 matters only when the flags create the file.
    if (sPath.GetLength() > 0)
        m_iDescriptor = plat::OpenFile(Resolve(sPath).c_str(), iOpenFlags, 0444);
}

TUtFileEx::~TUtFileEx()
{
    Close();
}

void TUtFileEx::Close()
{
    if (m_iDescriptor != -1)
    {
        ::close(m_iDescriptor);
        m_iDescriptor = -1;
    }
}

bool TUtFileEx::ReadByte(uint8_t& byte)
{
    return Read(&byte, 1) == 1;
}

int32_t TUtFileEx::Read(void* pBuffer, uint32_t uSize)
{
    if (m_iDescriptor < 0)
        return -1;
    ssize_t n;
    do
        n = ::read(m_iDescriptor, pBuffer, std::min<uint32_t>(uSize, 0x7FFFF000));
    while (n < 0 && errno == EINTR);
    return static_cast<int32_t>(n);
}

int32_t TUtFileEx::Write(const void* pBuffer, uint32_t uSize)
{
    if (m_iDescriptor < 0)
        return -1;
    ssize_t n;
    do
        n = ::write(m_iDescriptor, pBuffer, std::min<uint32_t>(uSize, 0x7FFFF000));
    while (n < 0 && errno == EINTR);
    return static_cast<int32_t>(n);
}

bool TUtFileEx::_Stat(struct stat* pStat)
{
    if (m_iDescriptor >= 0 && ::fstat(m_iDescriptor, pStat) == 0)
        return true;
    g_Out << "TUtFileEx: Retrieve file state error !\n";
    return false;
}

uint32_t TUtFileEx::GetSize()
{
    struct stat st;
    if (!_Stat(&st))
        return 0xFFFFFFFFu;
    // Clamped to 0xFFFFFFFE so a file of 4 GiB or more is never mistaken for the 0xFFFFFFFF error
    // value.
    return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), 0xFFFFFFFEu));
}

int64_t TUtFileEx::GetCreationTime()
{
    struct statx stx;
    // An empty path with AT_EMPTY_PATH makes statx describe the open descriptor itself.
    if (m_iDescriptor < 0 || ::statx(m_iDescriptor, "", AT_EMPTY_PATH, STATX_BTIME | STATX_CTIME, &stx) != 0)
    {
        g_Out << "TUtFileEx: Retrieve file state error !\n";
        return -1;
    }
    // The birth time is used only when statx reports it in stx_mask.
    return (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_ctime.tv_sec;
}

int64_t TUtFileEx::GetAccessTime()
{
    struct stat st;
    return _Stat(&st) ? st.st_atim.tv_sec : -1;
}

int64_t TUtFileEx::GetModificationTime()
{
    struct stat st;
    return _Stat(&st) ? st.st_mtim.tv_sec : -1;
}

void TUtFileEx::SetTime(int32_t iTime)
{
    // The first entry is the access time, the second the modification time; both get iTime seconds
    // and no nanoseconds.
    const struct timespec times[2] = {{static_cast<time_t>(iTime), 0}, {static_cast<time_t>(iTime), 0}};
    if (m_iDescriptor < 0 || ::futimens(m_iDescriptor, times) != 0)
        g_Out << "TUtFileEx: Modify file time error !\n";
}

uint32_t TUtFileEx::FileSize(const TUtString& sPath)
{
    struct stat st;
    if (::stat(Resolve(sPath).c_str(), &st) != 0)
    {
        g_Out << "TUtFileEx::FileSize() error ! : Get filesize error\n";
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), 0xFFFFFFFEu));
}

bool TUtFileEx::_DeleteDir(const TUtString& sPath, bool bQuiet, bool bRenameOnFail)
{
    const int err = plat::RemoveDirOrAside(Resolve(sPath).c_str(), TUT_DELETE_SUFFIX, bRenameOnFail);
    if (err == 0)
        return true;
    if (!bQuiet)
        WriteError("TUtFileEx::_DeleteDir:: Error, error code: ", err);
    return false;
}

bool TUtFileEx::DeleteDir(const TUtString& sPath, bool bFiles, bool bSubdirectories, bool bQuiet,
                          bool bRenameOnFail)
{
    TUtFileFinder finder;
    // With neither flag the finder stays empty and only the final removal of sPath runs, which
    // needs sPath already empty.
    if (bFiles || bSubdirectories)
        finder.FindAll(sPath);
    if (bFiles)
        for (const TUtString& sFile : finder.GetFiles())
            TUtDeleteFile(sFile, bQuiet, bRenameOnFail);
    if (bSubdirectories)
    {
        // Deepest first: a folder's path is longer than its parent's.
        std::vector<TUtString> dirs = finder.GetDirs();
        std::stable_sort(dirs.begin(), dirs.end(),
                         [](const TUtString& a, const TUtString& b)
                         { return a.GetLength() > b.GetLength(); });
        // Each result is ignored; only the removal of sPath decides the return value.
        for (const TUtString& sDir : dirs)
            _DeleteDir(sDir, bQuiet, true);
    }
    return _DeleteDir(sPath, bQuiet, bRenameOnFail);
}

// ---------------------------------------------------------------- TUtFileFinder

TUtFileFinder::TUtFileFinder() : m_iFileCursor(kNoWalk), m_iDirCursor(kNoWalk) {}

TUtFileFinder::~TUtFileFinder() = default;

void TUtFileFinder::Clear()
{
    m_Files.clear();
    m_Dirs.clear();
    // Cursors go back to kNoWalk, so Next gives nothing until First is called again.
    m_iFileCursor = kNoWalk;
    m_iDirCursor = kNoWalk;
}

std::string TUtFileFinder::NormaliseFolder(const TUtString& sDirectory)
{
    std::string s = plat::ResolveDataPath(FsView(sDirectory));
    // Trailing slashes are stripped but the root keeps its one: "data//" becomes "data", "/" stays
    // "/", and an empty result becomes ".".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s.empty() ? std::string(".") : s;
}

bool TUtFileFinder::Find(const TUtString& sPattern, bool bClear, bool bFullPath)
{
    if (bClear)
        Clear();
    const TUtPath pattern(sPattern, true);
    const TUtString sName = pattern.GetFileName();
    // A pattern ending in a separator has no name to match, so nothing is listed.
    if (sName.GetLength() == 0)
        return false;
    std::string sPrefix;
    std::string sFolder = ".";
    if (pattern.GetDirectory().GetLength() > 0)
    {
        sFolder = NormaliseFolder(pattern.GetDirectory());
        sPrefix = JoinFolder(sFolder, std::string());
    }
    std::vector<plat::DirEntry> entries;
    if (!plat::ListDirectory(sFolder, entries))
        return false;
    bool bFound = false;
    for (const plat::DirEntry& e : entries)
    {
        if (!plat::MatchWildcard(FsView(sName), e.sName))
            continue;
        TUtString sEntry(bFullPath ? sPrefix + e.sName : e.sName);
        (e.bDirectory ? m_Dirs : m_Files).push_back(sEntry);
        bFound = true;
    }
    // Without bClear, matches are appended to whatever the lists already hold.
    return bFound;
}

bool TUtFileFinder::FindAll(const TUtString& sDirectory)
{
    return _FindAll(NormaliseFolder(sDirectory));
}

// Depth first: each folder is pushed before its contents are listed, so it precedes them. The
// results of deeper calls are ignored; the return says only whether this folder had any entry, and
// a folder that cannot be listed adds nothing.
bool TUtFileFinder::_FindAll(const std::string& sDirectory)
{
    std::vector<plat::DirEntry> entries;
    if (!plat::ListDirectory(sDirectory, entries))
        return false;
    for (const plat::DirEntry& e : entries)
    {
        const std::string sPath = JoinFolder(sDirectory, e.sName);
        if (e.bDirectory)
        {
            m_Dirs.push_back(TUtString(sPath));
            _FindAll(sPath);
        }
        else
            m_Files.push_back(TUtString(sPath));
    }
    return !entries.empty();
}

bool TUtFileFinder::Find(const TUtString& sDirectory, const TUtString& sPattern, bool bFullPath, int iDepth)
{
    return _FindTree(NormaliseFolder(sDirectory), sPattern, bFullPath, iDepth);
}

bool TUtFileFinder::_FindTree(const std::string& sDirectory, const TUtString& sPattern, bool bFullPath,
                              int iDepth)
{
    // Only the outermost call (depth 0) clears the lists; deeper calls append. The pattern is
    // joined to the folder, so full paths carry the folder.
    const bool bFound = Find(TUtString(JoinFolder(sDirectory, sPattern.GetBuffer())), iDepth == 0, bFullPath);
    std::vector<plat::DirEntry> entries;
    if (!plat::ListDirectory(sDirectory, entries))
    {
        g_Out << "Warning: TUtFileFinder::Find(), handle == INVALID_HANDLE_VALUE\n";
        return bFound;
    }
    bool bBelow = false;
    // Every subfolder is descended, whether or not it matched the pattern; depth only grows and
    // sets no limit.
    for (const plat::DirEntry& e : entries)
        if (e.bDirectory && _FindTree(JoinFolder(sDirectory, e.sName), sPattern, bFullPath, iDepth + 1))
            bBelow = true;
    return bFound || bBelow;
}

const TUtString* TUtFileFinder::GetFirstFile()
{
    return First(m_Files, m_iFileCursor);
}

const TUtString* TUtFileFinder::GetNextFile()
{
    return Next(m_Files, m_iFileCursor);
}

const TUtString* TUtFileFinder::GetFirstDir()
{
    return First(m_Dirs, m_iDirCursor);
}

const TUtString* TUtFileFinder::GetNextDir()
{
    return Next(m_Dirs, m_iDirCursor);
}

// The name is compared with entries as stored, so after a full-path search it must be given as a
// full path.
bool TUtFileFinder::HasFile(const TUtString& sName, bool bCaseSensitive) const
{
    return Holds(m_Files, sName, bCaseSensitive);
}

bool TUtFileFinder::HasDir(const TUtString& sName, bool bCaseSensitive) const
{
    return Holds(m_Dirs, sName, bCaseSensitive);
}
