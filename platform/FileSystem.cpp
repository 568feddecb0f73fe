/*
 * Wraps POSIX file calls with a seam that makes chosen operations fail with a chosen errno,
 * resolves data paths case-insensitively against what is on disk, checks relative paths and file
 * names before they are joined under a root, and copies, removes or moves aside files that cannot
 * be replaced. The wrapped operations first ask Injects whether a failure is queued for them; the
 * queue is guarded by a mutex, and an atomic flag lets calls skip the lock while it is empty. Most
 * operations return 0 or an errno value; the openers return null or -1 with errno set.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace plat
{

namespace
{

// ---------------------------------------------------------------- failure seam

struct Injected
{
    // The operation this failure applies to.
    FsOp eOp;
    // The errno value the failing call reports.
    int iError;
    // Calls still to fail; a positive count is removed on reaching zero, a negative one stays
    // until ClearFsFailures.
    int iCount;
    // Empty matches any path; otherwise the path must contain this text.
    std::string sPathPart;
};

std::mutex s_injectLock;
std::vector<Injected> s_injected;
// Mirrors whether s_injected has entries, so Injects can return without the lock when nothing is
// queued.
std::atomic<bool> s_bAnyInjected{false};

// true (with errno set) when a failure is injected for this call.
bool Injects(FsOp eOp, const char* pcPath)
{
    // Acquire pairs with the release stores made under the lock.
    if (!s_bAnyInjected.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> guard(s_injectLock);
    for (auto it = s_injected.begin(); it != s_injected.end(); ++it)
    {
        if (it->eOp != eOp)
            continue;
        // The first matching entry, in order of injection, wins; a null path only matches entries
        // without a path part.
        if (!it->sPathPart.empty() && (!pcPath || !std::strstr(pcPath, it->sPathPart.c_str())))
            continue;
        errno = it->iError;
        // Example: a count of 2 fails two calls; the second erases the entry and recomputes the
        // flag.
        if (it->iCount > 0 && --it->iCount == 0)
        {
            s_injected.erase(it);
            s_bAnyInjected.store(!s_injected.empty(), std::memory_order_release);
        }
        return true;
    }
    return false;
}

// Turns a POSIX 0 or -1 result into 0 or the errno of the failed call.
int Result(int iRc)
{
    return iRc == 0 ? 0 : errno;
}

// ---------------------------------------------------------------- helpers

std::string JoinPath(const std::string& sDir, std::string_view name)
{
    // An empty directory keeps the name relative; a trailing slash is not doubled, so "a/" and "a"
    // with "b" both give "a/b".
    if (sDir.empty())
        return std::string(name);
    std::string s = sDir;
    if (s.back() != '/')
        s += '/';
    s.append(name.data(), name.size());
    return s;
}

bool Lexists(const std::string& sPath)
{
    struct stat st;
    return ::lstat(sPath.c_str(), &st) == 0;
}

// The entry of dir whose folded name equals the folded name, or "".
std::string FindFolded(const std::string& sDir, std::string_view name)
{
    // FoldCase keeps the length, so the size check skips names that cannot match before folding
    // them; an empty directory lists ".".
    const std::string sWant = FoldCase(name);
    std::vector<DirEntry> entries;
    if (!ListDirectory(sDir.empty() ? std::string(".") : sDir, entries))
        return std::string();
    // ListDirectory sorts by bytes, so when several names fold alike the first in byte order wins.
    for (const DirEntry& e : entries)
        if (e.sName.size() == sWant.size() && FoldCase(e.sName) == sWant)
            return e.sName;
    return std::string();
}

// Resolves the components of rel (already in '/' form) below base (taken as written).
std::string ResolveBelow(std::string sBase, std::string_view rel)
{
    // Stays true while every component so far was found; once one is missing, the rest are
    // appended as written, since below it there is nothing to list.
    bool bFound = true;
    std::size_t pos = 0;
    // The bound includes rel.size(), so an empty rel or a trailing separator still reaches a final
    // empty part.
    while (pos <= rel.size())
    {
        std::size_t end = rel.find('/', pos);
        if (end == std::string_view::npos)
            end = rel.size();
        std::string_view part = rel.substr(pos, end - pos);
        const bool bLast = end == rel.size();
        // Example: "a//b" yields parts "a", "" and "b".
        if (part.empty())
        {
            // a doubled or trailing separator: keep one
            if (!sBase.empty() && sBase.back() != '/')
                sBase += '/';
        }
        else
        {
            std::string sNext = JoinPath(sBase, part);
            // "." and ".." are kept as written, and a name that exists exactly is kept without
            // listing the directory.
            if (bFound && part != "." && part != ".." && !Lexists(sNext))
            {
                // Example: base "data/", part "Maps", disk holds "maps": the exact name is
                // missing, the folded search finds "maps", giving "data/maps".
                std::string sMatch = FindFolded(sBase, part);
                if (sMatch.empty())
                    bFound = false;
                else
                    sNext = JoinPath(sBase, sMatch);
            }
            sBase = std::move(sNext);
        }
        if (bLast)
            break;
        pos = end + 1;
    }
    return sBase;
}

} // namespace

// ---------------------------------------------------------------- names

std::string ToSlashes(std::string_view path)
{
    std::string s(path);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string FoldCase(std::string_view text)
{
    std::string s(text);
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The byte after a lead byte is skipped unchanged even if it lies in 'a'..'z'; the
        // string's length never changes.
        if (c >= 0x80)
            ++i; // the second byte of a double-byte character
        else if (c >= 'a' && c <= 'z')
            s[i] = static_cast<char>(c - 0x20);
    }
    return s;
}

bool MatchWildcard(std::string_view pattern, std::string_view name)
{
    // These two patterns match every name without folding.
    if (pattern == "*.*" || pattern == "*")
        return true;
    const std::string p = FoldCase(pattern);
    const std::string n = FoldCase(name);
    std::size_t ip = 0, in = 0;
    std::size_t star = std::string::npos, mark = 0;
    while (in < n.size())
    {
        // A literal or '?' consumes one character of each; matching is case-blind because both
        // sides were folded.
        if (ip < p.size() && (p[ip] == '?' || p[ip] == n[in]))
        {
            ++ip;
            ++in;
        }
        else if (ip < p.size() && p[ip] == '*')
        {
            // Remembers the star and lets it cover nothing at first.
            star = ip++;
            mark = in;
        }
        else if (star != std::string::npos)
        {
            // Backtracks: the last star covers one more character. Example: "A*C" against "ABBC"
            // retries from positions 2 and 3 and matches.
            ip = star + 1;
            in = ++mark;
        }
        else
            return false;
    }
    // Trailing stars match an empty rest, so "AB*" matches "AB".
    while (ip < p.size() && p[ip] == '*')
        ++ip;
    return ip == p.size();
}

// ---------------------------------------------------------------- data names

std::string ResolveDataPath(std::string_view path)
{
    // An empty path or one that exists as written is returned without listing any directory.
    std::string sPath = ToSlashes(path);
    if (sPath.empty() || Lexists(sPath))
        return sPath;
    // The leading slash becomes the base so components are resolved below the root.
    if (sPath[0] == '/')
        return ResolveBelow("/", std::string_view(sPath).substr(1));
    return ResolveBelow(std::string(), sPath);
}

// ---------------------------------------------------------------- outside paths

PathFault CheckRelativePath(std::string_view path, std::size_t maxLength)
{
    // Checks run in this order and the first fault found is returned.
    if (path.empty())
        return PathFault::Empty;
    if (path.size() > maxLength)
        return PathFault::TooLong;
    if (path.find('\0') != std::string_view::npos)
        return PathFault::Nul;
    // A leading separator makes the path absolute.
    if (IsPathSeparator(path[0]))
        return PathFault::Absolute;
    // Any ':' is rejected, wherever it stands.
    if (path.find(':') != std::string_view::npos)
        return PathFault::Drive;
    std::size_t start = 0;
    // The loop runs to path.size() so the last component is checked too.
    for (std::size_t i = 0; i <= path.size(); ++i)
    {
        if (i < path.size() && !IsPathSeparator(path[i]))
            continue;
        std::string_view part = path.substr(start, i - start);
        // A doubled separator gives EmptyPart; a trailing one ends with an empty part at the end
        // and passes.
        if (part.empty() && i < path.size())
            return PathFault::EmptyPart;
        if (part == "." || part == "..")
            return PathFault::DotPart;
        // Each component is bounded by kMaxPathComponent as well as the whole path by maxLength.
        if (part.size() > kMaxPathComponent)
            return PathFault::TooLong;
        start = i + 1;
    }
    return PathFault::None;
}

const char* PathFaultText(PathFault fault)
{
    switch (fault)
    {
    case PathFault::None:
        return "ok";
    case PathFault::Empty:
        return "empty path";
    case PathFault::TooLong:
        return "path or name too long";
    case PathFault::Nul:
        return "zero byte in path";
    case PathFault::Absolute:
        return "path is not relative";
    case PathFault::Drive:
        return "drive or ':' in path";
    case PathFault::DotPart:
        return "'.' or '..' in path";
    case PathFault::EmptyPart:
        return "empty name in path";
    case PathFault::Separator:
        return "separator in a name";
    }
    // Reached only for values outside the named enumerators.
    return "bad path";
}

PathFault CheckFileName(std::string_view name, std::size_t maxLength)
{
    if (name.empty())
        return PathFault::Empty;
    if (name.size() > maxLength)
        return PathFault::TooLong;
    if (name == "." || name == "..")
        return PathFault::DotPart;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == 0)
            return PathFault::Nul;
        const unsigned char t = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        // A lead byte 0x81 to 0xFE followed by a trail byte 0x40 to 0xFE other than 0x7F counts as
        // one character; example: 0x81 then 0x5C is not a separator.
        if (c >= 0x81 && c <= 0xFE && t >= 0x40 && t <= 0xFE && t != 0x7F)
        {
            // A trail byte belongs to its character, even where it is a backslash.
            ++i;
            continue;
        }
        if (IsPathSeparator(static_cast<char>(c)))
            return PathFault::Separator;
    }
    return PathFault::None;
}

PathFault ResolveUnderRoot(std::string_view root, std::string_view relative, std::string& out)
{
    // On a fault out stays empty.
    out.clear();
    const PathFault fault = CheckRelativePath(relative);
    if (fault != PathFault::None)
        return fault;
    // The root is taken as written, not case-resolved; an empty root becomes "./".
    std::string sRoot = ToSlashes(root);
    if (sRoot.empty())
        sRoot = ".";
    if (sRoot.back() != '/')
        sRoot += '/';
    // Example: root "save" and "Slot1\game.dat" give "save/" plus the resolved "Slot1/game.dat".
    out = ResolveBelow(sRoot, ToSlashes(relative));
    return PathFault::None;
}

// ---------------------------------------------------------------- operations

void InjectFsFailure(FsOp op, int error, int count, std::string pathPart)
{
    // A zero count would fail nothing, so nothing is queued.
    if (count == 0)
        return;
    std::lock_guard<std::mutex> guard(s_injectLock);
    // Appended, so earlier injections for the same operation match first.
    s_injected.push_back({op, error, count, std::move(pathPart)});
    s_bAnyInjected.store(true, std::memory_order_release);
}

void ClearFsFailures()
{
    std::lock_guard<std::mutex> guard(s_injectLock);
    s_injected.clear();
    s_bAnyInjected.store(false, std::memory_order_release);
}

FILE* OpenStream(const char* path, const char* mode)
{
    // Injects has set errno from the entry.
    if (Injects(FsOp::Open, path))
        return nullptr;
    // "e": the descriptor is not inherited by the programs we start
    std::string sMode = std::string(mode) + "e";
    return std::fopen(path, sMode.c_str());
}

int OpenFile(const char* path, int flags, mode_t mode)
{
    if (Injects(FsOp::Open, path))
        return -1;
    int fd;
    // Retried when a signal interrupts the open.
    do
        fd = ::open(path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int RemoveFile(const char* path)
{
    if (Injects(FsOp::Remove, path))
        return errno;
    return Result(::unlink(path));
}

int RenamePath(const char* from, const char* to)
{
    // Only the source path is matched against injected failures.
    if (Injects(FsOp::Rename, from))
        return errno;
    return Result(::rename(from, to));
}

int RemoveDir(const char* path)
{
    if (Injects(FsOp::RemoveDir, path))
        return errno;
    return Result(::rmdir(path));
}

int MakeDir(const char* path, mode_t mode)
{
    if (Injects(FsOp::MakeDir, path))
        return errno;
    return Result(::mkdir(path, mode));
}

bool IsProgramFile(const char* path)
{
    char ac[4] = {};
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    const size_t n = std::fread(ac, 1, sizeof ac, f);
    std::fclose(f);
    // A program is a file starting with the four-byte ELF magic or "#!"; a file that cannot be
    // opened is not one.
    return (n == 4 && std::memcmp(ac,
                                  "\x7f"
                                  "ELF",
                                  4) == 0) ||
           (n >= 2 && ac[0] == '#' && ac[1] == '!');
}

int MarkProgramRunnable(const char* path)
{
    // Other files are left untouched and give 0.
    return IsProgramFile(path) ? Result(::chmod(path, 0755)) : 0;
}

int AddOwnerReadWrite(const char* path)
{
    if (Injects(FsOp::Chmod, path))
        return errno;
    struct stat st;
    if (::lstat(path, &st) != 0)
        return errno;
    // A symbolic link is left alone, since chmod would change its target.
    if (S_ISLNK(st.st_mode))
        return 0;
    // Nothing to do when the owner can already read and write.
    if ((st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR))
        return 0;
    // Keeps every other mode bit; example: 0444 becomes 0644.
    return Result(::chmod(path, (st.st_mode & 07777) | S_IRUSR | S_IWUSR));
}

namespace
{
// Short writes continue from where they stopped; EINTR retries.
int WriteAll(int fd, const char* p, std::size_t n)
{
    while (n > 0)
    {
        ssize_t w = ::write(fd, p, n);
        if (w < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

int CopyData(int in, int out)
{
    // A 64 KiB buffer, read and written until read returns 0.
    std::vector<char> buf(1 << 16);
    for (;;)
    {
        ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (r == 0)
            return 0;
        if (int err = WriteAll(out, buf.data(), static_cast<std::size_t>(r)))
            return err;
    }
}

// Closes its descriptor at scope exit; setting fd to -1 takes it back.
struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

int CopyFile(const char* src, const char* dst)
{
    // Injected failures match on the destination path.
    if (Injects(FsOp::Copy, dst))
        return errno;
    Fd in;
    in.fd = OpenFile(src, O_RDONLY, 0);
    if (in.fd < 0)
        return errno;
    struct stat sst;
    if (::fstat(in.fd, &sst) != 0)
        return errno;
    // Sets errno and returns it, as the other failures here do.
    if (S_ISDIR(sst.st_mode))
        return errno = EISDIR;
    // Permission bits only; set-id and sticky bits are not copied.
    const mode_t perm = sst.st_mode & 0777;
    Fd out;
    // No O_TRUNC yet: a copy onto the source itself must not empty it first.
    out.fd = OpenFile(dst, O_WRONLY | O_CREAT, perm);
    if (out.fd < 0)
        return errno;
    struct stat dst_st;
    if (::fstat(out.fd, &dst_st) != 0)
        return errno;
    // Same device and inode means the destination is the source, reached by another name; it is
    // refused before truncation.
    if (dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino)
        return errno = EINVAL;
    if (::ftruncate(out.fd, 0) != 0)
        return errno;
    if (int err = CopyData(in.fd, out.fd))
        return errno = err;
    // The mode given to open only applies to a new file and is masked by umask, so it is set
    // again.
    if (::fchmod(out.fd, perm) != 0)
        return errno;
    // Copies the access and modification times.
    const struct timespec times[2] = {sst.st_atim, sst.st_mtim};
    if (::futimens(out.fd, times) != 0)
        return errno;
    // Closed here so a close error is returned; fd set to -1 so the destructor does not close it
    // again.
    const int fd = out.fd;
    out.fd = -1;
    return Result(::close(fd));
}

int RemoveFileOrAside(const char* path, const char* suffix, bool bMoveAside)
{
    // Owner read and write first, so permission bits alone do not stop the removal.
    AddOwnerReadWrite(path);
    int err = RemoveFile(path);
    // A missing file is reported as ENOENT, with nothing moved aside.
    if (err == 0 || !bMoveAside || err == ENOENT)
        return err;
    // Example: "a.so" with ".old" goes to "a.so.old", after any earlier file of that name is
    // removed.
    const std::string sAside = std::string(path) + suffix;
    AddOwnerReadWrite(sAside.c_str());
    RemoveFile(sAside.c_str());
    return RenamePath(path, sAside.c_str());
}

int RemoveDirOrAside(const char* path, const char* suffix, bool bMoveAside)
{
    // The directory is not emptied first; removing one with entries fails, and it is then moved
    // aside.
    int err = RemoveDir(path);
    if (err == 0 || !bMoveAside || err == ENOENT)
        return err;
    return RenamePath(path, (std::string(path) + suffix).c_str());
}

int CopyFileOrAside(const char* src, const char* dst, const char* suffix, bool bMoveAside)
{
    AddOwnerReadWrite(dst);
    int err = CopyFile(src, dst);
    // An unreadable source would fail the second copy too, so the first error is returned.
    if (err == 0 || !bMoveAside || !CanReadFile(src))
        return err;
    // The old destination goes to dst plus suffix so a fresh file can be created in its place.
    const std::string sSpare = std::string(dst) + suffix;
    AddOwnerReadWrite(sSpare.c_str());
    RemoveFile(sSpare.c_str());
    // If the old file cannot be moved, the first copy's error is returned.
    if (RenamePath(dst, sSpare.c_str()) != 0)
        return err;
    err = CopyFile(src, dst);
    if (err != 0)
    {
        // The old file back in place rather than a broken one.
        RemoveFile(dst);
        RenamePath(sSpare.c_str(), dst);
    }
    return err;
}

std::string ErrorText(int error)
{
    char buf[256];
    // GNU strerror_r returns the text, which may or may not be buf.
    const char* p = ::strerror_r(error, buf, sizeof(buf));
    return p ? std::string(p) : std::string();
}

// ---------------------------------------------------------------- streams

int64_t StreamBytesLeft(FILE* stream)
{
    // -1 when the position cannot be read.
    const off_t pos = ::ftello(stream);
    if (pos < 0)
        return -1;
    struct stat st;
    const int fd = ::fileno(stream);
    // A regular file is measured by fstat without seeking; a position past the end gives 0.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        return st.st_size > pos ? static_cast<int64_t>(st.st_size - pos) : 0;
    // A stream in memory (or a descriptor of another kind): measured by its end.
    if (::fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ::ftello(stream);
    // The position is restored before returning; any failed seek gives -1.
    if (::fseeko(stream, pos, SEEK_SET) != 0 || end < 0)
        return -1;
    return end > pos ? static_cast<int64_t>(end - pos) : 0;
}

bool ReadStreamBytes(FILE* stream, std::vector<uint8_t>& out, std::size_t n)
{
    // Grows and reads in 1 MiB steps, so 2.5 MiB takes reads of 1, 1 and 0.5 MiB; n of 0 gives
    // true and an empty out.
    const std::size_t kStep = 1u << 20;
    out.clear();
    while (out.size() < n)
    {
        const std::size_t old = out.size();
        const std::size_t want = std::min(kStep, n - old);
        out.resize(old + want);
        if (std::fread(out.data() + old, 1, want, stream) != want)
        {
            out.clear();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- queries

bool PathExists(const char* path)
{
    struct stat st;
    // stat follows links, so a dangling link does not exist; a null path gives false.
    return path && ::stat(path, &st) == 0;
}

bool IsDirectory(const char* path)
{
    struct stat st;
    return path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const char* path)
{
    struct stat st;
    return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool CanReadFile(const char* path)
{
    Fd file;
    file.fd = OpenFile(path, O_RDONLY, 0);
    struct stat st;
    // Opening tests the permission itself; a directory opens but is not readable as a file.
    return file.fd >= 0 && ::fstat(file.fd, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ListDirectory(const std::string& dir, std::vector<DirEntry>& entries)
{
    // Cleared first, so a failed listing leaves entries empty.
    entries.clear();
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    while (struct dirent* e = ::readdir(d))
    {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        bool bDir = e->d_type == DT_DIR;
        // Where the file system gives no type, lstat-style fstatat decides, so a link to a
        // directory is not counted as one.
        if (e->d_type == DT_UNKNOWN)
        {
            struct stat st;
            bDir = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({e->d_name, bDir});
    }
    ::closedir(d);
    // Sorted by bytes so the order does not depend on readdir.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.sName < b.sName; });
    return true;
}

std::string CurrentDirectory()
{
    std::vector<char> buf(4096);
    for (;;)
    {
        if (::getcwd(buf.data(), buf.size()))
            return std::string(buf.data());
        // The buffer doubles on ERANGE up to 1 MiB; any other failure gives "".
        if (errno != ERANGE || buf.size() >= (1u << 20))
            return std::string();
        buf.resize(buf.size() * 2);
    }
}

int ChangeDirectory(const char* path)
{
    // 0 on success, otherwise the errno of chdir.
    return Result(::chdir(path));
}

} // namespace plat
