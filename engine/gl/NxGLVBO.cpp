/*
 * Implements two stores behind one buffer interface: GLVBO keeps the data in an OpenGL buffer
 * object, bound through the shared binding helpers and counted in the buffer-byte statistics, and
 * GLVAO keeps it in a malloc block. For GLVBO a caller takes Lock, then SetData, Map or
 * MapForReading, and ends with Unlock, which unmaps and releases the spin lock; SetData, Map and
 * MapForReading refuse while a mapping is open. Release on GLVBO defers deleting the name to a
 * frame callback, while the destructor deletes it at once.
 */
#include "gl/NxGLVBO.h"

#include "basic/NxLog.h"
#include "gl/NxGLCapabilities.h"
#include "gl/NxGlApi.h"
#include "render/NxIGraphics.h"

#include <cstdlib>
#include <cstring>

namespace Nx
{
namespace
{
// Any kind other than KIND_INDEX binds as vertex data.
uint32_t BindKind(uint32_t uKind)
{
    return uKind == IVBO::KIND_INDEX ? IVBO::KIND_INDEX : IVBO::KIND_VERTEX;
}

// Also serves as the frame callback of a deferred Destroy, with the name as its argument; does
// nothing when the entry is not loaded.
void DeleteBufferName(uint32_t uName)
{
    if (gl.glDeleteBuffers)
        gl.glDeleteBuffers(1, &uName);
}
} // namespace

// ---- buffer objects ----

void GLVBO::EnsureBuffer(uint32_t uKind)
{
    // A change of kind drops the old name, since its binding target changes; a fresh name is made
    // below.
    if (uKind != m_uKind && m_uName)
    {
        DeleteBufferName(m_uName);
        ForgetBufferBinding(m_uName);
        m_uName = 0;
        LogPrintf("[WARNING] %s\n", "Warning: Buffer type changed. Is this intentional?");
    }
    m_uKind = uKind;
    m_uTarget = uKind == KIND_INDEX ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    // Without glGenBuffers the name stays 0 and 0 is what gets bound.
    if (!m_uName && gl.glGenBuffers)
        gl.glGenBuffers(1, &m_uName);
    BindBufferObject(m_uName, BindKind(uKind));
}

void GLVBO::Allocate(uint32_t uSize, const void* pData, bool bDynamic)
{
    // The statistics move from the old size to the new one, so repeated calls do not accumulate
    // bytes.
    SubBufferBytes(m_uSize);
    m_uSize = uSize;
    gl.glBufferData(m_uTarget, GLsizeiptr(uSize), pData, bDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    AddBufferBytes(m_uSize);
}

bool GLVBO::SetData(const void* pData, uint32_t uSize, uint32_t uKind, bool bDynamic)
{
    if (!pData || m_pMapped || !gl.glBufferData)
        return false;
    EnsureBuffer(uKind);
    Allocate(uSize, pData, bDynamic);
    return true;
}

void* GLVBO::Map(uint32_t uSize, uint32_t uKind, bool bDynamic)
{
    if (m_pMapped || !gl.glMapBuffer)
        return nullptr;
    EnsureBuffer(uKind);
    // Only growth reallocates, and with null data, so the old contents are not kept; a smaller
    // request maps the existing storage at its full size.
    if (uSize > m_uSize)
        Allocate(uSize, nullptr, bDynamic);
    m_pMapped = gl.glMapBuffer(m_uTarget, GL_WRITE_ONLY);
    return m_pMapped;
}

// uKind is both the kind to bind as and, on success, the buffer's own kind on return.
bool GLVBO::MapForReading(const void*& pData, uint32_t& uSize, uint32_t& uKind)
{
    pData = nullptr;
    uSize = 0;
    if (m_uSize == 0 || m_pMapped || !gl.glMapBuffer)
    {
        uKind = 0;
        return false;
    }
    EnsureBuffer(uKind);
    m_pMapped = gl.glMapBuffer(m_uTarget, GL_READ_ONLY);
    pData = m_pMapped;
    uSize = m_uSize;
    uKind = m_uKind;
    return pData != nullptr;
}

bool GLVBO::GetData(const void*& pData) const
{
    pData = m_pMapped;
    return pData != nullptr;
}

void GLVBO::Unlock()
{
    if (m_pMapped)
    {
        // glUnmapBuffer acts on the buffer bound to the target, so the name is bound again first
        // in case another buffer took the target since Map.
        BindBufferObject(m_uName, BindKind(m_uKind));
        gl.glUnmapBuffer(m_uTarget);
        m_pMapped = nullptr;
    }
    // Runs even when nothing was mapped, pairing with Lock.
    SpinUnlock(m_uLock);
}

void GLVBO::Destroy(bool bDeferred)
{
    if (!m_uName)
        return;
    SubBufferBytes(m_uSize);
    m_uSize = 0;
    m_uKind = 0;
    m_uTarget = 0;
    m_pMapped = nullptr;
    // The binding cache forgets the name before it is deleted or queued, so it never reports a
    // deleted name as bound.
    ForgetBufferBinding(m_uName);
    if (bDeferred && m_pGraphics)
        m_pGraphics->AddFrameCallback(IGraphicsManager::FrameCallback(&DeleteBufferName), m_uName);
    else
        DeleteBufferName(m_uName);
    m_uName = 0;
}

void GLVBO::Release()
{
    SpinGuard guard(m_uLock);
    Destroy(true);
}

// ---- client memory ----

void GLVAO::Release()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_uSize = 0;
    m_uKind = 0;
    m_uTag = 0;
}

bool GLVAO::SetData(const void* pData, uint32_t uSize, uint32_t uKind, bool /*bDynamic*/)
{
    if (!pData)
        return false;
    // A zero size still allocates one byte, so the block exists and IsValid holds; the new block
    // is filled before the old one is freed, so a failed allocation leaves the old data in place.
    uint8_t* pNew = static_cast<uint8_t*>(std::malloc(uSize ? uSize : 1));
    if (!pNew)
        return false;
    std::memcpy(pNew, pData, uSize);
    std::free(m_pData);
    m_pData = pNew;
    m_uSize = uSize;
    m_uKind = uKind;
    m_uTag = uKind == KIND_INDEX ? GL_INDEX_ARRAY : GL_VERTEX_ARRAY;
    return true;
}

void* GLVAO::Map(uint32_t uSize, uint32_t uKind, bool /*bDynamic*/)
{
    if (!m_pData || uSize > m_uSize)
    {
        // realloc keeps the old bytes up to the former size; a smaller request keeps the block and
        // its recorded size.
        uint8_t* pNew = static_cast<uint8_t*>(std::realloc(m_pData, uSize ? uSize : 1));
        if (!pNew)
            return nullptr;
        m_pData = pNew;
        m_uSize = uSize;
    }
    m_uKind = uKind;
    m_uTag = uKind == KIND_INDEX ? GL_INDEX_ARRAY : GL_VERTEX_ARRAY;
    return m_pData;
}

bool GLVAO::MapForReading(const void*& pData, uint32_t& uSize, uint32_t& uKind)
{
    pData = m_pData;
    uSize = m_pData ? m_uSize : 0;
    uKind = m_pData ? m_uKind : 0;
    return pData != nullptr;
}

bool GLVAO::GetData(const void*& pData) const
{
    pData = m_pData;
    return pData != nullptr;
}
} // namespace Nx
