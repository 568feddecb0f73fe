// A texture: one image, a volume or a cube map, loaded by name on first use,
// or made from memory. Types: 0 none, 1 1D, 2 2D, 3 3D, 4 cube map.
#pragma once

#include "basic/NxClass.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
class TreeNode;

NX_CLASS_NAME(CLASS_TEXTURE, "Texture");

class ITexture
{
public:
    enum : uint32_t
    {
        TYPE_NONE = 0,
        TYPE_1D = 1,
        TYPE_2D = 2,
        TYPE_3D = 3,
        TYPE_CUBE = 4,
    };

    virtual ClassID GetClassID() const = 0;
    virtual bool IsOfClass(ClassID id) const = 0;
    virtual ~ITexture() {}
    // Frees the content (deleted at the next frame); it reloads on next use.
    virtual void Release() = 0;
    virtual const String& GetName() const = 0;
    virtual Vector2i GetSize() const = 0;
    // Runs the pending load; true when the texture has a format.
    virtual bool IsValid() = 0;
    virtual uint32_t GetDepth() const = 0;
    virtual uint32_t GetFormat() const = 0;
    virtual uint32_t GetFiltering() const = 0;
    virtual uint32_t GetWrapMode() const = 0;
    virtual uint32_t GetSizeInMemory() const = 0;
    // The largest texture size the driver reports.
    virtual uint32_t GetMaxSize() const = 0;
    // The OpenGL name, or 0 before the first Prepare (or after a release).
    virtual uint32_t GetHandle() const = 0;
    // Makes the texture ready to sample: uploads the pending content on first
    // use and sends changed filtering, wrap mode and mipmaps to OpenGL. The
    // OpenGL name, or 0 when there is no content.
    virtual uint32_t Prepare() = 0;
    virtual uint32_t GetType() const = 0;
    virtual uint32_t GetLastUsedTime() const = 0;
    // The source name of a face; 6 or more gives face 0's.
    virtual const String& GetSource(uint32_t uFace) const = 0;
    virtual void SetWrapMode(uint32_t uMode) = 0;
    virtual void SetFiltering(uint32_t uFiltering) = 0;
    virtual void InvalidateMipmaps() = 0;
    virtual bool LoadCube(const String& sPositiveZ, const String& sNegativeZ, const String& sPositiveY,
                          const String& sPositiveX, const String& sNegativeY, const String& sNegativeX,
                          uint32_t uFormat) = 0;
    virtual bool Load(const String& sSource, uint32_t uFormat) = 0;
    // Content from memory (or empty storage without data).
    virtual bool Create(const void* pData, uint32_t uWidth, uint32_t uHeight, uint32_t uDepth,
                        uint32_t uSourceFormat, uint32_t uFormat) = 0;
    // Replaces a rectangle of an uploaded 2D texture with alpha bytes.
    virtual bool Update(const uint8_t* pAlpha, uint32_t uX, uint32_t uY, uint32_t uWidth,
                        uint32_t uHeight) = 0;
    virtual bool IsSerializable() const = 0;
    virtual void SetSerializable(bool bSerializable) = 0;
    virtual bool Load(const TreeNode& node, bool bOverwrite) = 0;
    virtual bool Save(TreeNode& parent) = 0;
};
} // namespace Nx
