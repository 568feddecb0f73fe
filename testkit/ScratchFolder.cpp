/*
 * Makes, tracks and removes scratch folders, and reads and writes whole files. Each ScratchFolder
 * made by mkdtemp is recorded, under a lock, in one process-wide list with the id of the process
 * that made it. The destructor removes the tree and then drops the entry. RemoveScratchFolders
 * walks that list without the lock and removes only this process's folders. RemoveTree runs two
 * nftw walks: the first gives every folder its permissions back, so that the second, depth-first
 * walk can delete what is inside it.
 */
#include "testkit/ScratchFolder.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

namespace dvtest
{
namespace
{
// A folder still held, with the id of the process that made it; a forked child inherits the list
// but skips entries whose owner is not its own pid.
struct LiveFolder
{
    std::string sPath;
    pid_t owner;
};

// A function-local static is built on its first call, so the crash path can reach the lock
// whatever the order of static initialisation.
std::mutex& LiveLock()
{
    static std::mutex s_lock;
    return s_lock;
}

std::vector<LiveFolder>& Live()
{
    static std::vector<LiveFolder> s_live;
    return s_live;
}

// Runs before the folder's entries are visited, so an unreadable or read-only folder gets 0755 and
// can then be listed and emptied; files keep their mode, since removing one needs only its
// folder's write bit.
int Unlock(const char* pcPath, const struct stat*, int iType, struct FTW*)
{
    if (iType == FTW_D || iType == FTW_DNR)
        ::chmod(pcPath, 0755);
    return 0;
}

// Errors are ignored and 0 is returned, so the walk goes on past an entry it cannot remove.
int RemoveOne(const char* pcPath, const struct stat*, int, struct FTW*)
{
    ::remove(pcPath);
    return 0;
}
} // namespace

std::string TempRoot()
{
    const char* pcDir = std::getenv("TMPDIR");
    return pcDir && *pcDir ? pcDir : "/tmp";
}

ScratchFolder::ScratchFolder(const char* pcPrefix)
{
    // mkdtemp rewrites the six X's in place through &sTemplate[0]; when it fails, m_sPath stays
    // empty and nothing is recorded.
    std::string sTemplate = TempRoot() + "/" + pcPrefix + "_XXXXXX";
    if (!::mkdtemp(&sTemplate[0]))
        return;
    m_sPath = sTemplate;
    std::lock_guard<std::mutex> lock(LiveLock());
    Live().push_back({m_sPath, ::getpid()});
}

ScratchFolder::~ScratchFolder()
{
    if (m_sPath.empty())
        return;
    RemoveTree(m_sPath);
    std::lock_guard<std::mutex> lock(LiveLock());
    std::vector<LiveFolder>& live = Live();
    live.erase(
        std::remove_if(live.begin(), live.end(), [&](const LiveFolder& f) { return f.sPath == m_sPath; }),
        live.end());
}

void RemoveScratchFolders()
{
    // No lock: this runs on the way out of a failed assertion, possibly while
    // another thread holds it.
    for (const LiveFolder& f : Live())
        if (f.owner == ::getpid())
            RemoveTree(f.sPath);
}

// FTW_PHYS keeps links from being followed out of the tree; FTW_DEPTH on the second walk deletes
// contents before their folder; 16 is the most descriptors nftw holds open.
void RemoveTree(const std::string& path)
{
    ::nftw(path.c_str(), &Unlock, 16, FTW_PHYS);
    ::nftw(path.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

bool PutFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    return bool(f.flush());
}

std::string GetFile(const std::string& path)
{
    // Read in blocks: a character at a time took seconds of processor time on
    // the program files the chain tests copy and compare (unoptimised, under
    // the sanitizers). The size is not asked first: /proc files report none.
    std::ifstream f(path, std::ios::binary);
    std::string bytes;
    char block[1 << 16];
    // The last, partial read fails but gcount still holds its size: a 70000-byte file appends
    // 65536 bytes, then 4464, and the loop stops when gcount is 0.
    while (f.read(block, sizeof block) || f.gcount() > 0)
        bytes.append(block, size_t(f.gcount()));
    return bytes;
}

bool CopyTables(const std::string& from, const std::string& to)
{
    if (::mkdir(to.c_str(), 0700) != 0)
        return false;
    DIR* pDir = ::opendir(from.c_str());
    if (pDir == nullptr)
        return false;
    bool bOk = true;
    while (const dirent* pEntry = ::readdir(pDir))
    {
        const std::string name = pEntry->d_name;
        // Skips a name that is only ".tab"; once bOk is false the && short-circuits, so no further
        // file is copied.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tab") == 0)
            bOk = bOk && PutFile(to + "/" + name, GetFile(from + "/" + name));
    }
    ::closedir(pDir);
    return bOk;
}

bool PathExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}
} // namespace dvtest
