// A named OpenGL texture with its source images kept in memory until the
// upload: loaded by name at first use, from image files, from memory, or
// storage only. The upload and the sampler state go to OpenGL lazily at the
// first Prepare after a change; the memory copy is freed after the upload,
// and a dropped OpenGL name is deleted through a frame callback of the owning
// graphics object.
//
// A failed upload is remembered: the texture stays without content, with one
// warning, until Release, Load, LoadCube or Create, rather than reloading its
// file and failing again every frame.
#pragma once

#include "image/NxImage.h"
#include "render/NxIGraphics.h"
#include "render/NxITexture.h"

#include <cstdint>

namespace Nx
{
class GLController;

class GLTexture : public ITexture
{
public:
    GLTexture(const String& sName, IGraphics* pGraphics);
    ~GLTexture() override;

    ClassID GetClassID() const override { return CLASS_TEXTURE; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_TEXTURE; }
    void Release() override;
    const String& GetName() const override { return m_sName; }
    Vector2i GetSize() const override { return m_size; }
    bool IsValid() override;
    uint32_t GetDepth() const override { return m_uDepth; }
    uint32_t GetFormat() const override { return m_uFormat; }
    uint32_t GetFiltering() const override { return m_uFiltering; }
    uint32_t GetWrapMode() const override { return m_uWrapMode; }
    uint32_t GetSizeInMemory() const override { return m_uSizeInMemory; }
    uint32_t GetMaxSize() const override;
    uint32_t GetHandle() const override { return m_uHandle; }
    uint32_t Prepare() override;
    uint32_t GetType() const override { return m_uType; }
    uint32_t GetLastUsedTime() const override { return m_uLastUsed; }
    const String& GetSource(uint32_t uFace) const override;
    void SetWrapMode(uint32_t uMode) override;
    void SetFiltering(uint32_t uFiltering) override;
    void InvalidateMipmaps() override { m_bMipmapsDirty = true; }
    bool LoadCube(const String& sPositiveZ, const String& sNegativeZ, const String& sPositiveY,
                  const String& sPositiveX, const String& sNegativeY, const String& sNegativeX,
                  uint32_t uFormat) override;
    bool Load(const String& sSource, uint32_t uFormat) override;
    bool Create(const void* pData, uint32_t uWidth, uint32_t uHeight, uint32_t uDepth, uint32_t uSourceFormat,
                uint32_t uFormat) override;
    bool Update(const uint8_t* pAlpha, uint32_t uX, uint32_t uY, uint32_t uWidth, uint32_t uHeight) override;
    bool IsSerializable() const override;
    void SetSerializable(bool bSerializable) override { m_bSerializable = bSerializable; }
    bool Load(const TreeNode& node, bool bOverwrite) override;
    bool Save(TreeNode& parent) override;

    uint32_t GetRequestedFormat() const { return m_uRequestedFormat; }
    bool UploadFailed() const { return m_bUploadFailed; }

private:
    // Drops the content: the OpenGL name deleted at once or at the next frame.
    void Drop(bool bDeferred);
    // Under the lock; true when an OpenGL name came of it.
    bool Upload();
    void FailUpload();
    // The steps of Prepare. bBound says whether the texture is bound on the
    // active unit already: each step binds it once, before its first call.
    bool UploadOnFirstUse();
    void BindOnce(bool& bBound);
    bool WantsMipmaps() const;
    bool CanMipmap() const;
    void ApplyFiltering(bool bPowers, bool& bBound);
    void ApplyAnisotropy(bool& bBound);
    void ApplyWrapMode(bool bPowers, bool& bBound);
    void UpdateMipmaps(bool& bBound);
    // The bytes of every level of the mipmap chain, counted for the memory
    // statistics.
    uint32_t MipmappedSize() const;
    // After binding itself: the active unit gets back what the controller
    // bound there.
    void RestoreBinding();

    String m_sName;
    IGraphics* m_pGraphics;
    // The owner as an OpenGL controller; null for another kind of owner.
    GLController* m_pController;
    Image m_aFaces[6];
    bool m_bPending = true;
    uint32_t m_uHandle = 0;
    uint32_t m_uType = 0;
    uint32_t m_uTarget = 0;
    uint32_t m_uFormat = 0;
    uint32_t m_uRequestedFormat = 0;
    Vector2i m_size;
    uint32_t m_uDepth = 0;
    uint32_t m_uSizeInMemory = 0;
    uint32_t m_uLastUsed = 0;
    uint32_t m_uWrapMode = 0;
    uint32_t m_uFiltering = 2;
    uint32_t m_uAppliedWrapMode = 0;
    uint32_t m_uAppliedFiltering = 0;
    bool m_bMipmapsMade = false;
    bool m_bMipmapsDirty = false;
    uint32_t m_uAppliedAnisotropy = 0;
    bool m_bSerializable = true;
    bool m_bUploadFailed = false;
    LockWord m_uLock = 0;
};
} // namespace Nx
