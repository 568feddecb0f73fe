/*
 * Keeps the bytes in a memfd, writes them once at construction, and exposes the file by its
 * /proc/self/fd name. Stream reopens the file by that name, so each stream gets its own offset
 * starting at zero.
 */
#include "testkit/MemoryFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace dvtest
{
MemoryFile::MemoryFile(const void* pData, size_t size) : m_fd(::memfd_create("dv_memory_file", MFD_CLOEXEC))
{
    const char* pc = static_cast<const char*>(pData);
    size_t done = 0;
    while (m_fd >= 0 && done < size)
    {
        const ssize_t n = ::write(m_fd, pc + done, size - done);
        // A failed or zero-length write closes the descriptor, which leaves IsOpen false.
        if (n <= 0)
        {
            ::close(m_fd);
            m_fd = -1;
        }
        else
            done += static_cast<size_t>(n);
    }
}

MemoryFile::~MemoryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string MemoryFile::Name() const
{
    return "/proc/self/fd/" + std::to_string(m_fd);
}

FILE* MemoryFile::Stream() const
{
    if (m_fd < 0)
        return nullptr;
    const int fd = ::open(Name().c_str(), O_RDONLY | O_CLOEXEC);
    FILE* pFile = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !pFile)
        ::close(fd);
    return pFile;
}

bool MemoryFile::StartsWith(const void* pBytes, size_t size) const
{
    std::vector<char> head(size);
    // A file shorter than size gives a short pread, so the answer is false.
    return m_fd >= 0 && ::pread(m_fd, head.data(), size, 0) == static_cast<ssize_t>(size) &&
           std::memcmp(head.data(), pBytes, size) == 0;
}
} // namespace dvtest
