/*
 * Gives named POSIX shared-memory blocks to cooperating processes. Create makes a new object
 * exclusively and sizes it. Open attaches to an existing one. Map then maps the whole object
 * read-write after checking its owner and size. Create, Open and Map first drop any earlier
 * mapping, and Create and Open also drop any earlier descriptor, so one instance can be reused.
 * The word helpers store and load 32-bit values little-endian in one relaxed atomic access.
 */
#include "platform/SharedMemory.h"

#include "platform/IpcName.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plat
{
SharedMemory::SharedMemory()
    : m_iDescriptor(-1), m_iError(0), m_pData(nullptr), m_nSize(0), m_bCreated(false), m_bRemoveOnClose(false)
{
}

SharedMemory::~SharedMemory()
{
    Unmap();
    Close();
    // The name is unlinked only by the instance that created it, and only when
    // SetRemoveOnClose(true) was called; openers never remove it.
    if (m_bCreated && m_bRemoveOnClose)
        ::shm_unlink(m_sSystemName.c_str());
}

std::string SharedMemory::SystemName(const std::string& sName)
{
    return "/" + IpcName(sName);
}

SharedMemory::Result SharedMemory::Create(const std::string& sName, size_t nSize)
{
    Unmap();
    Close();
    m_sSystemName = SystemName(sName);
    // O_EXCL makes an already existing name fail with EEXIST, which becomes SHM_EXISTS instead of
    // silently sharing someone else's block.
    const int fd = ::shm_open(m_sSystemName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        m_iError = errno;
        return m_iError == EEXIST ? SHM_EXISTS : SHM_FAILED;
    }
    // A fresh object has size zero until truncated. On failure the name is unlinked so no empty
    // object is left behind.
    if (::ftruncate(fd, off_t(nSize)) != 0)
    {
        m_iError = errno;
        ::close(fd);
        ::shm_unlink(m_sSystemName.c_str());
        return SHM_FAILED;
    }
    m_iDescriptor = fd;
    m_bCreated = true;
    return SHM_OK;
}

SharedMemory::Result SharedMemory::Open(const std::string& sName)
{
    Unmap();
    Close();
    m_sSystemName = SystemName(sName);
    const int fd = ::shm_open(m_sSystemName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
    {
        m_iError = errno;
        return m_iError == ENOENT ? SHM_NOT_FOUND : SHM_FAILED;
    }
    m_iDescriptor = fd;
    m_bCreated = false;
    return SHM_OK;
}

SharedMemory::Result SharedMemory::Map(size_t nMinimumSize)
{
    if (m_iDescriptor < 0)
        return SHM_FAILED;
    Unmap();
    struct stat st;
    if (::fstat(m_iDescriptor, &st) != 0)
    {
        m_iError = errno;
        return SHM_FAILED;
    }
    // Blocks owned by another effective user are rejected before any mapping is made.
    if (st.st_uid != ::geteuid())
        return SHM_FOREIGN;
    // A zero-size object is refused even when nMinimumSize is 0, since mmap cannot map zero bytes.
    if (st.st_size < 0 || size_t(st.st_size) < nMinimumSize || st.st_size == 0)
        return SHM_TOO_SMALL;
    void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, m_iDescriptor, 0);
    if (p == MAP_FAILED)
    {
        m_iError = errno;
        return SHM_FAILED;
    }
    m_pData = static_cast<uint8_t*>(p);
    m_nSize = size_t(st.st_size);
    return SHM_OK;
}

void SharedMemory::Unmap()
{
    if (!m_pData)
        return;
    ::munmap(m_pData, m_nSize);
    m_pData = nullptr;
    m_nSize = 0;
}

void SharedMemory::Close()
{
    if (m_iDescriptor < 0)
        return;
    ::close(m_iDescriptor);
    m_iDescriptor = -1;
}

bool SharedMemory::Remove(const std::string& sName)
{
    return ::shm_unlink(SystemName(sName).c_str()) == 0;
}

void StoreShared32(uint8_t* pAddress, uint32_t uValue)
{
    uint32_t uLittle = uValue;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // Values are swapped on big-endian hosts so the bytes in the block always have the
    // little-endian layout.
    uLittle = __builtin_bswap32(uValue);
#endif
    // pAddress must be 4-byte aligned for the atomic access to be one whole-word store.
    __atomic_store_n(reinterpret_cast<uint32_t*>(pAddress), uLittle, __ATOMIC_RELAXED);
}

uint32_t LoadShared32(const uint8_t* pAddress)
{
    uint32_t u = __atomic_load_n(reinterpret_cast<const uint32_t*>(pAddress), __ATOMIC_RELAXED);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    u = __builtin_bswap32(u);
#endif
    return u;
}
} // namespace plat
