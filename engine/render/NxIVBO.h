// A vertex or index buffer: a buffer object of the driver, or client memory
// below the buffer-object tier. Kinds: 1 vertex data, 2 index data.
#pragma once

#include <cstdint>

namespace Nx
{
class IVBO
{
public:
    enum : uint32_t
    {
        KIND_VERTEX = 1,
        KIND_INDEX = 2,
    };

    virtual ~IVBO() {}
    // The OpenGL buffer name; 0 for client memory.
    virtual uint32_t GetHandle() const = 0;
    // 1 or 2; 0 before any data.
    virtual uint32_t GetType() const = 0;
    virtual uint32_t GetSize() const = 0;
    // The buffer holds storage.
    virtual bool IsValid() const = 0;
    // Drops the storage; the object stays usable.
    virtual void Release() = 0;
    virtual void Lock() = 0;
    // Readable data, its size and kind; false when none is given.
    virtual bool MapForReading(const void*& pData, uint32_t& uSize, uint32_t& uKind) = 0;
    // The mapped (buffer object) or owned (client memory) address.
    virtual bool GetData(const void*& pData) const = 0;
    virtual bool SetData(const void* pData, uint32_t uSize, uint32_t uKind, bool bDynamic) = 0;
    // A writable pointer, or null.
    virtual void* Map(uint32_t uSize, uint32_t uKind, bool bDynamic) = 0;
    // Unmaps when mapped, then releases the lock.
    virtual void Unlock() = 0;
};
} // namespace Nx
