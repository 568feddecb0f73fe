// A texture render target (framebuffer object) with colour, depth and stencil
// attachments. The controller's SetRenderTarget binds and unbinds it.
#pragma once

#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
class ITexture;

class IRenderTarget
{
public:
    virtual ~IRenderTarget() {}
    // Frees the attachment table and the framebuffer name (deferred).
    virtual void Release() = 0;
    virtual uint32_t GetMaxColorAttachments() const = 0;
    virtual bool PackedDepthStencil() const = 0;
    virtual Vector2i GetSize() const = 0;
    virtual bool SetSize(const Vector2i& size) = 0;
    virtual const Color4f& GetClearColor() const = 0;
    virtual void SetClearColor(const Color4f& color) = 0;
    // A colour clear may draw the skybox.
    virtual bool UsesSkybox() const = 0;
    virtual void SetUsesSkybox(bool bUses) = 0;
    virtual bool SetColorAttachment(uint32_t uIndex, ITexture* pTexture, uint32_t uFormat) = 0;
    virtual bool SetDepthTexture(ITexture* pTexture) = 0;
    virtual bool SetStencilTexture(ITexture* pTexture) = 0;
    virtual bool ColorAttached() const = 0;
    virtual bool DepthAttached() const = 0;
    virtual bool StencilAttached() const = 0;
    // Makes the target the draw target, rebuilding it when changed.
    virtual void Bind() = 0;
    // Back to the window's framebuffer.
    virtual void Unbind() = 0;
};
} // namespace Nx
