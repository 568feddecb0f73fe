// Named shared memory between processes: a POSIX shared-memory object
// ("/" + the name, in the name space of IpcName) mapped read-write. The creator
// makes it with mode 0600 and removes the name when it is done; the others open
// it without creating it. A block that is smaller than its user needs, or that
// belongs to another user, is refused when mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat
{
class SharedMemory
{
public:
    enum Result
    {
        SHM_OK = 0,
        SHM_NOT_FOUND, // no object of that name (yet)
        SHM_EXISTS,    // Create: the name is taken
        SHM_FAILED,    // a system call failed (see GetError)
        SHM_TOO_SMALL, // Map: smaller than the minimum size
        SHM_FOREIGN,   // Map: owned by another user
    };

    SharedMemory();
    // Unmaps and closes; the name stays unless this object created it and
    // SetRemoveOnClose asked for its removal.
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // A new object of that size, zero-filled, mode 0600.
    Result Create(const std::string& sName, size_t nSize);
    // An existing object, read-write, never created.
    Result Open(const std::string& sName);
    // Maps the whole object with write access when it holds at least
    // nMinimumSize bytes and belongs to this process's user.
    Result Map(size_t nMinimumSize);
    void Unmap();
    // Closes the descriptor (a mapping stays usable until unmapped).
    void Close();

    bool IsOpen() const { return m_iDescriptor >= 0; }
    uint8_t* GetData() const { return m_pData; }
    size_t GetSize() const { return m_nSize; }
    int GetError() const { return m_iError; }
    void SetRemoveOnClose(bool bRemove) { m_bRemoveOnClose = bRemove; }

    // Removes the name (existing mappings stay); false when there was none.
    static bool Remove(const std::string& sName);
    // "/" + IpcName(name): the system's name of the object.
    static std::string SystemName(const std::string& sName);

private:
    std::string m_sSystemName;
    int m_iDescriptor;
    int m_iError;
    uint8_t* m_pData;
    size_t m_nSize;
    bool m_bCreated;
    bool m_bRemoveOnClose;
};

// Plain aligned 32-bit stores and loads, for blocks that other processes read
// without a lock: each is one store (or load) of the whole word, little-endian.
void StoreShared32(uint8_t* pAddress, uint32_t uValue);
uint32_t LoadShared32(const uint8_t* pAddress);
} // namespace plat
