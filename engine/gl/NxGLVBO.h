// The two buffer implementations behind IVBO: GLVBO, an OpenGL buffer object
// (from the buffer-object tier), and GLVAO, plain client memory handed to
// OpenGL as a pointer. The same calling code runs on both.
#pragma once

#include "basic/NxLock.h"
#include "render/NxIVBO.h"

#include <cstdint>

namespace Nx
{
class IGraphics;

class GLVBO : public IVBO
{
public:
    explicit GLVBO(IGraphics* pGraphics) : m_pGraphics(pGraphics) {}
    ~GLVBO() override { Destroy(false); }

    uint32_t GetHandle() const override { return m_uName; }
    uint32_t GetType() const override { return m_uKind; }
    uint32_t GetSize() const override { return m_uSize; }
    bool IsValid() const override { return m_uName != 0; }
    void Release() override;
    void Lock() override { SpinLock(m_uLock); }
    bool MapForReading(const void*& pData, uint32_t& uSize, uint32_t& uKind) override;
    bool GetData(const void*& pData) const override;
    bool SetData(const void* pData, uint32_t uSize, uint32_t uKind, bool bDynamic) override;
    void* Map(uint32_t uSize, uint32_t uKind, bool bDynamic) override;
    void Unlock() override;

private:
    void EnsureBuffer(uint32_t uKind);
    // Reallocates the storage to the size, keeping the statistics.
    void Allocate(uint32_t uSize, const void* pData, bool bDynamic);
    // The name deleted at once, or at the next frame on the render thread.
    void Destroy(bool bDeferred);

    IGraphics* m_pGraphics;
    uint32_t m_uName = 0;
    uint32_t m_uSize = 0;
    uint32_t m_uKind = 0;
    uint32_t m_uTarget = 0;
    void* m_pMapped = nullptr;
    LockWord m_uLock = 0;
};

// Map and MapForReading give the held block (grown for a larger request), so
// that code mapping the same buffer every frame works on both kinds.
class GLVAO : public IVBO
{
public:
    explicit GLVAO(IGraphics* pGraphics) : m_pGraphics(pGraphics) {}
    ~GLVAO() override { Release(); }

    uint32_t GetHandle() const override { return 0; }
    uint32_t GetType() const override { return m_uKind; }
    uint32_t GetSize() const override { return m_uSize; }
    bool IsValid() const override { return m_pData != nullptr; }
    void Release() override;
    void Lock() override { SpinLock(m_uLock); }
    bool MapForReading(const void*& pData, uint32_t& uSize, uint32_t& uKind) override;
    bool GetData(const void*& pData) const override;
    bool SetData(const void* pData, uint32_t uSize, uint32_t uKind, bool bDynamic) override;
    void* Map(uint32_t uSize, uint32_t uKind, bool bDynamic) override;
    void Unlock() override { SpinUnlock(m_uLock); }

    IGraphics* GetGraphics() const { return m_pGraphics; }

private:
    IGraphics* m_pGraphics;
    uint32_t m_uSize = 0;
    uint32_t m_uKind = 0;
    uint32_t m_uTag = 0;
    uint8_t* m_pData = nullptr;
    LockWord m_uLock = 0;
};
} // namespace Nx
