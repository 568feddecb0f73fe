/*
 * Builds the lock file's path once, at construction, and holds the lock as an open descriptor
 * carrying an exclusive flock. A non-negative descriptor is the only record that the lock is held,
 * and TryLock, Unlock and the destructor all test it.
 */
#include "platform/NamedLock.h"

#include "platform/IpcName.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace plat
{
namespace
{
std::string RuntimeFolder()
{
    // An empty variable counts as unset, so a blank XDG_RUNTIME_DIR falls through to TMPDIR and
    // then to /tmp.
    for (const char* pcVar : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* pc = std::getenv(pcVar))
            if (*pc)
                return pc;
    return "/tmp";
}
} // namespace

NamedLock::NamedLock(const std::string& sName)
    : m_sPath(RuntimeFolder() + "/" + IpcName(sName) + ".lock"), m_iDescriptor(-1), m_iError(0)
{
}

NamedLock::~NamedLock()
{
    Unlock();
}

bool NamedLock::TryLock()
{
    if (m_iDescriptor >= 0)
        return true;
    const int fd = ::open(m_sPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        m_iError = errno;
        return false;
    }
    int iResult;
    do
        iResult = ::flock(fd, LOCK_EX | LOCK_NB);
    while (iResult != 0 && errno == EINTR);
    if (iResult != 0)
    {
        // A refusal by another holder leaves the error at 0, which is how callers tell it from a
        // failed open.
        m_iError = errno == EWOULDBLOCK ? 0 : errno;
        ::close(fd);
        return false;
    }
    m_iError = 0;
    m_iDescriptor = fd;
    return true;
}

void NamedLock::Unlock()
{
    if (m_iDescriptor < 0)
        return;
    // The file stays: removing it would let a waiter lock an unlinked file
    // while a newcomer creates and locks another.
    ::close(m_iDescriptor);
    m_iDescriptor = -1;
}
} // namespace plat
