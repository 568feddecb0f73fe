/*
 * Provides file-system helpers over data paths resolved through plat::ResolveDataPath. These
 * include deleting and copying with an optional move aside on failure, copying that keeps the run
 * bits of a replaced regular file, and rebuilding a source tree's folders under a new root.
 * TUtFileEx wraps a raw descriptor for reads, writes, sizes and times. TUtFileFinder gathers file
 * names and folder names into two lists, each walked with a First/Next cursor. The lists grow
 * across searches unless cleared. Recursive searches add each folder before the entries inside it.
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

namespace
{

std::string Resolve(const TUtString& s)
{
    return plat::ResolveDataPath(std::string_view(s.GetBuffer(), static_cast<size_t>(s.GetLength())));
}

void WriteError(const char* pcHead, int err)
{
    // Prints the heading, the error number and the platform's text for it on one line.
    g_Out << pcHead << err << " error msg: " << plat::ErrorText(err).c_str() << "\n";
}

// The run bits of the regular file at the path, 0 when there is none.
mode_t RunBits(const std::string& sPath)
{
    struct stat st;
    // For example, mode 0755 gives 0111 and 0644 gives 0. A folder or a missing path gives 0.
    return ::stat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 0111 : 0;
}

// A replacement of an installed program must stay runnable.
void AddRunBits(const std::string& sPath, mode_t bits)
{
    struct stat st;
    // Only missing bits are added, and the other permission and special bits (07777) are kept: a
    // copy left at 0644 with bits 0111 becomes 0755.
    if (bits != 0 && ::stat(sPath.c_str(), &st) == 0 && (st.st_mode & bits) != bits)
        ::chmod(sPath.c_str(), (st.st_mode & 07777) | bits);
}

// A read(2) or write(2) of at most 2 GiB, again when a signal cut it short.
template <typename Call> int32_t Retried(Call call)
{
    ssize_t n;
    do
        n = call();
    while (n < 0 && errno == EINTR);
    // The result is narrowed to 32 bits. The callers cap each count at 0x7FFFF000, so it fits.
    return static_cast<int32_t>(n);
}

std::string Join(const std::string& sFolder, const std::string& sName)
{
    // sFolder must be non-empty. Every caller passes a Root result or a Join of one, and neither
    // is empty. Both "a" and "a/" joined with "b" give "a/b".
    return sFolder.back() == '/' ? sFolder + sName : sFolder + '/' + sName;
}

} // namespace

// ---------------------------------------------------------------- delete, copy, mirror

bool TUtDeleteFile(const TUtString& sName, bool bQuiet, bool bRenameIfFail)
{
    // err is 0 on success. Otherwise it is an error number that WriteError prints with its text.
    const int err = plat::RemoveFileOrAside(Resolve(sName).c_str(), TUT_DELETE_SUFFIX, bRenameIfFail);
    if (err == 0)
        return true;
    if (!bQuiet)
        WriteError("TUtDeleteFile:: Error, error code: ", err);
    return false;
}

namespace
{
// 0, or the errno of the failed copy.
int CopyKeepingRunBits(const TUtString& sSource, const TUtString& sTarget, bool bRenameIfFail)
{
    const std::string sTo = Resolve(sTarget);
    // The target's run bits are read before the copy replaces it, then put back on success.
    const mode_t runBits = RunBits(sTo);
    const int err =
        plat::CopyFileOrAside(Resolve(sSource).c_str(), sTo.c_str(), TUT_RENAME_SUFFIX, bRenameIfFail);
    if (err == 0)
        AddRunBits(sTo, runBits);
    return err;
}
} // namespace

bool TUtCopyFile(const TUtString& sSource, const TUtString& sTarget, bool bRenameIfFail)
{
    if (CopyKeepingRunBits(sSource, sTarget, bRenameIfFail) == 0)
        return true;
    g_Out << "TUtCopyFile::Unable to copy file " << sSource.GetBuffer() << " to " << sTarget.GetBuffer()
          << "\n";
    return false;
}

// Unlike the other overload, this one writes nothing to g_Out. It gives the reason through psWhy,
// which may be null.
bool TUtCopyFile(const TUtString& sSource, const TUtString& sTarget, bool bRenameIfFail, std::string* psWhy)
{
    const int err = CopyKeepingRunBits(sSource, sTarget, bRenameIfFail);
    if (err != 0 && psWhy)
        *psWhy = std::string("Unable to copy file ") + sSource.GetBuffer() + " to " + sTarget.GetBuffer() +
                 ": " + plat::ErrorText(err);
    return err == 0;
}

bool TUtCreateDirTree(const TUtString& sSourceRoot, const TUtString& sTargetRoot, bool bQuiet)
{
    TUtFileFinder finder;
    // Depth 0 clears the finder first, and bWithDirectory makes every found folder a full path
    // under the resolved root.
    finder.FindInTree(sSourceRoot, "*.*", true, 0);
    const size_t rootLength = TUtFileFinder::Root(sSourceRoot).size();
    bool bResult = true;
    for (const TUtString& sDir : finder.GetDirs())
    {
        // The root prefix and any leading slashes are cut off. For example, root /data/a and
        // folder /data/a/x/y leave x/y, which is created as <target>/x/y. The min keeps a shorter
        // path from overrunning.
        std::string sRest(sDir.GetBuffer() + std::min(rootLength, static_cast<size_t>(sDir.GetLength())));
        sRest.erase(0, sRest.find_first_not_of('/'));
        TUtString sTarget = sTargetRoot;
        if (sTarget.IsEmpty() || !plat::IsPathSeparator(sTarget.GetAt(sTarget.GetLength() - 1)))
            sTarget += '/';
        sTarget += sRest.c_str();
        if (!TUtCreateFile(sTarget, bQuiet))
            bResult = false;
    }
    return bResult;
}

// ---------------------------------------------------------------- TUtFileEx

TUtFileEx::TUtFileEx(const TUtString& sName, int32_t iOpenFlags)
    : m_sName(sName), m_iDescriptor(-1), m_iOpenFlags(iOpenFlags)
{
    if (!sName.IsEmpty())
        m_iDescriptor = plat::OpenFile(Resolve(sName).c_str(), iOpenFlags, 0444);
}

TUtFileEx::~TUtFileEx()
{
    Close();
}

void TUtFileEx::Close()
{
    if (m_iDescriptor != -1)
        ::close(m_iDescriptor);
    m_iDescriptor = -1;
}

int32_t TUtFileEx::Read(void* pBuffer, uint32_t uSize)
{
    // One call moves at most 0x7FFFF000 bytes, so larger requests return a short count the caller
    // must loop on. The result is -1 when nothing is open or the call fails.
    const size_t n = std::min<uint32_t>(uSize, 0x7FFFF000u);
    return m_iDescriptor == -1 ? -1 : Retried([&] { return ::read(m_iDescriptor, pBuffer, n); });
}

int32_t TUtFileEx::Write(const void* pBuffer, uint32_t uSize)
{
    const size_t n = std::min<uint32_t>(uSize, 0x7FFFF000u);
    return m_iDescriptor == -1 ? -1 : Retried([&] { return ::write(m_iDescriptor, pBuffer, n); });
}

bool TUtFileEx::ReadByte(uint8_t& byte)
{
    return Read(&byte, 1) == 1;
}

int64_t TUtFileEx::FileSize() const
{
    struct stat st;
    // Stats the resolved path by name, so it works without an open descriptor, unlike Size, which
    // uses fstat.
    if (::stat(Resolve(m_sName).c_str(), &st) != 0)
    {
        g_Out << "TUtFileEx::FileSize() error ! : Get filesize error\n";
        return -1;
    }
    return st.st_size;
}

bool TUtFileEx::_Stat(struct stat* pStat) const
{
    if (m_iDescriptor != -1 && ::fstat(m_iDescriptor, pStat) == 0)
        return true;
    g_Out << "TUtFileEx: Retrieve file state error !\n";
    return false;
}

int64_t TUtFileEx::Size() const
{
    struct stat st;
    return _Stat(&st) ? st.st_size : -1;
}

int32_t TUtFileEx::CreateTime() const
{
    struct statx stx;
    if (m_iDescriptor == -1 ||
        ::statx(m_iDescriptor, "", AT_EMPTY_PATH, STATX_BTIME | STATX_CTIME, &stx) != 0)
    {
        g_Out << "TUtFileEx: Retrieve file state error !\n";
        return -1;
    }
    // Uses the birth time when the file system reports it and the status-change time otherwise.
    // Seconds are cut to 32 bits.
    return static_cast<int32_t>((stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_ctime.tv_sec);
}

int32_t TUtFileEx::AccessTime() const
{
    struct stat st;
    return _Stat(&st) ? static_cast<int32_t>(st.st_atim.tv_sec) : -1;
}

int32_t TUtFileEx::ModifyTime() const
{
    struct stat st;
    return _Stat(&st) ? static_cast<int32_t>(st.st_mtim.tv_sec) : -1;
}

void TUtFileEx::SetTime(int32_t iTime)
{
    // Sets both the access time and the modification time to iTime seconds, with zero nanoseconds.
    const struct timespec times[2] = {{static_cast<time_t>(iTime), 0}, {static_cast<time_t>(iTime), 0}};
    if (m_iDescriptor == -1 || ::futimens(m_iDescriptor, times) != 0)
        g_Out << "TUtFileEx: Modify file time error !\n";
}

bool TUtFileEx::_DeleteDir(const TUtString& sDir, bool bQuiet, bool bRenameIfFail)
{
    const int err = plat::RemoveDirOrAside(Resolve(sDir).c_str(), TUT_DELETE_SUFFIX, bRenameIfFail);
    if (err == 0)
        return true;
    if (!bQuiet)
        WriteError("TUtFileEx::_DeleteDir:: Error, error code: ", err);
    return false;
}

bool TUtFileEx::DeleteDir(const TUtString& sDir, bool bDeleteFiles, bool bDeleteSubdirs, bool bQuiet,
                          bool bRenameIfFail)
{
    // Order of removal: files first, then subfolders, then the folder itself. Failures on single
    // files are not counted. The result is only the final folder's removal.
    if (bDeleteFiles || bDeleteSubdirs)
    {
        TUtFileFinder finder;
        finder.FindAll(sDir);
        if (bDeleteFiles)
            for (const TUtString& sFile : finder.GetFiles())
                TUtDeleteFile(sFile, bQuiet, bRenameIfFail);
        if (bDeleteSubdirs)
        {
            // Longest path first: a folder's path is longer than its parent's. A
            // folder that stays is reported and moved aside, whatever was asked.
            std::vector<TUtString> dirs = finder.GetDirs();
            std::stable_sort(dirs.begin(), dirs.end(),
                             [](const TUtString& a, const TUtString& b)
                             { return a.GetLength() > b.GetLength(); });
            for (const TUtString& sSub : dirs)
                _DeleteDir(sSub, false, true);
        }
    }
    return _DeleteDir(sDir, bQuiet, bRenameIfFail);
}

// ---------------------------------------------------------------- TUtFileFinder

void TUtFileFinder::List::Clear()
{
    // Clearing also ends any walk, so Next returns null until First is called.
    items.clear();
    bWalking = false;
}

const TUtString* TUtFileFinder::List::First()
{
    cursor = 0;
    bWalking = true;
    return items.empty() ? nullptr : &items[0];
}

const TUtString* TUtFileFinder::List::Next()
{
    // Next needs a prior First. With two items, First gives item 0 and Next gives item 1. The next
    // call moves the cursor to 2 and gives null, and every later call stays null.
    if (!bWalking || cursor >= items.size())
        return nullptr;
    ++cursor;
    return cursor < items.size() ? &items[cursor] : nullptr;
}

bool TUtFileFinder::List::Holds(const TUtString& sName, bool bCaseSensitive) const
{
    // A case-insensitive match uppercases both sides before comparing.
    const TUtString sWanted = bCaseSensitive ? sName : sName.GetUpper();
    return std::any_of(items.begin(), items.end(),
                       [&](const TUtString& s) { return (bCaseSensitive ? s : s.GetUpper()) == sWanted; });
}

TUtFileFinder::TUtFileFinder() = default;

TUtFileFinder::~TUtFileFinder() = default;

void TUtFileFinder::Clear()
{
    m_Files.Clear();
    m_Dirs.Clear();
}

std::string TUtFileFinder::Root(const TUtString& sDir)
{
    std::string s = Resolve(sDir);
    // Trailing slashes are removed, but a lone "/" is kept. An empty result becomes ".", so Join
    // always gets a non-empty folder.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s.empty() ? std::string(".") : s;
}

bool TUtFileFinder::Find(const TUtString& sPattern, bool bClearFirst, bool bWithDirectory)
{
    if (bClearFirst)
        Clear();
    const TUtPath pattern(sPattern, true);
    const TUtString sMatch = pattern.GetFileName();
    const bool bInFolder = !pattern.GetDir().IsEmpty();
    const std::string sFolder = bInFolder ? Root(pattern.GetDir()) : std::string(".");
    // Names found in a given folder are prefixed with "folder/" when bWithDirectory is set. Names
    // found in the current folder are never prefixed.
    const std::string sPrefix = bInFolder ? Join(sFolder, std::string()) : std::string();
    std::vector<plat::DirEntry> entries;
    // An empty wildcard or an unreadable folder returns false, leaving the lists as they were
    // apart from the clear.
    if (sMatch.IsEmpty() || !plat::ListDirectory(sFolder, entries))
        return false;
    bool bFound = false;
    for (const plat::DirEntry& e : entries)
    {
        if (!plat::MatchWildcard(sMatch.GetBuffer(), e.sName))
            continue;
        (e.bDirectory ? m_Dirs : m_Files)
            .items.push_back(TUtString(bWithDirectory ? sPrefix + e.sName : e.sName));
        bFound = true;
    }
    // True when at least one entry matched.
    return bFound;
}

bool TUtFileFinder::FindAll(const TUtString& sDir)
{
    return _FindAll(Root(sDir));
}

bool TUtFileFinder::_FindAll(const std::string& sRoot)
{
    std::vector<plat::DirEntry> entries;
    if (!plat::ListDirectory(sRoot, entries))
        return false;
    for (const plat::DirEntry& e : entries)
    {
        const std::string sPath = Join(sRoot, e.sName);
        (e.bDirectory ? m_Dirs : m_Files).items.push_back(TUtString(sPath));
        if (e.bDirectory)
            _FindAll(sPath); // a folder before its contents
    }
    // True when the root listed anything, whatever happened in its subfolders.
    return !entries.empty();
}

bool TUtFileFinder::FindInTree(const TUtString& sRoot, const TUtString& sPattern, bool bWithDirectory,
                               int iDepth)
{
    return _FindTree(Root(sRoot), sPattern, bWithDirectory, iDepth);
}

bool TUtFileFinder::_FindTree(const std::string& sRoot, const TUtString& sPattern, bool bWithDirectory,
                              int iDepth)
{
    // Only depth 0 clears the lists, so each deeper level appends to them. Then every subfolder is
    // searched, whether or not its own name matches. The result is true when any level matched.
    bool bFound = Find(TUtString(Join(sRoot, sPattern.GetBuffer())), iDepth == 0, bWithDirectory);
    std::vector<plat::DirEntry> entries;
    if (!plat::ListDirectory(sRoot, entries))
    {
        g_Out << "Warning: TUtFileFinder::Find(), handle == INVALID_HANDLE_VALUE\n";
        return bFound;
    }
    for (const plat::DirEntry& e : entries)
        if (e.bDirectory && _FindTree(Join(sRoot, e.sName), sPattern, bWithDirectory, iDepth + 1))
            bFound = true;
    return bFound;
}

const TUtString* TUtFileFinder::GetFirstFile()
{
    return m_Files.First();
}

const TUtString* TUtFileFinder::GetNextFile()
{
    return m_Files.Next();
}

const TUtString* TUtFileFinder::GetFirstDir()
{
    return m_Dirs.First();
}

const TUtString* TUtFileFinder::GetNextDir()
{
    return m_Dirs.Next();
}

bool TUtFileFinder::HasFile(const TUtString& sName, bool bCaseSensitive) const
{
    return m_Files.Holds(sName, bCaseSensitive);
}

bool TUtFileFinder::HasDir(const TUtString& sName, bool bCaseSensitive) const
{
    return m_Dirs.Holds(sName, bCaseSensitive);
}
