// The render target on a framebuffer object: up to the driver's number of
// colour textures and one depth texture (which may also be the stencil
// texture, as one packed depth-stencil texture). The textures belong to the
// graphics object; the target (re)creates them at its size when it is bound
// after a change, and a rebuilt target starts cleared to its clear colour.
// Made only where the driver has draw buffers (never at level 1.0).
#pragma once

#include "basic/NxLock.h"
#include "render/NxIRenderTarget.h"

#include <cstdint>

namespace Nx
{
class IGraphics;

class GLFBO : public IRenderTarget
{
public:
    // The attachment table never has more entries than OpenGL names.
    static constexpr uint32_t MAX_COLOR_ATTACHMENTS = 16;

    // The graphics object defers the deletion of the framebuffer name.
    explicit GLFBO(IGraphics* pGraphics);
    ~GLFBO() override;

    void Release() override;
    uint32_t GetMaxColorAttachments() const override { return m_uAttachments; }
    bool PackedDepthStencil() const override;
    Vector2i GetSize() const override { return m_size; }
    bool SetSize(const Vector2i& size) override;
    const Color4f& GetClearColor() const override { return m_clearColor; }
    void SetClearColor(const Color4f& color) override { m_clearColor = color; }
    bool UsesSkybox() const override { return m_bUsesSkybox; }
    void SetUsesSkybox(bool bUses) override { m_bUsesSkybox = bUses; }
    bool SetColorAttachment(uint32_t uIndex, ITexture* pTexture, uint32_t uFormat) override;
    bool SetDepthTexture(ITexture* pTexture) override;
    bool SetStencilTexture(ITexture* pTexture) override;
    bool ColorAttached() const override;
    bool DepthAttached() const override { return m_pDepth != nullptr; }
    bool StencilAttached() const override { return m_pStencil != nullptr; }
    void Bind() override;
    void Unbind() override;

    uint32_t GetHandle() const { return m_uName; }
    // The format an attachment will be made with (after the mixed-format rule).
    uint32_t GetColorFormat(uint32_t uIndex) const;
    // True when the bound framebuffer is complete; with verbose set an
    // incomplete one is logged with the description of its status.
    static bool CheckFramebufferStatus(bool bVerbose);
    // The description of a completeness status; "Unknown" for any other.
    static const char* DescribeStatus(uint32_t uStatus);

private:
    struct Attachment
    {
        ITexture* pTexture;
        uint32_t uFormat;
    };

    void Rebuild();
    // Deletes a framebuffer name, binding the window's framebuffer first when it is bound.
    static void DeleteName(uint32_t uName);

    IGraphics* m_pGraphics;
    uint32_t m_uName = 0;
    Vector2i m_size;
    ITexture* m_pDepth = nullptr;
    ITexture* m_pStencil = nullptr;
    Attachment* m_pAttachments = nullptr;
    uint32_t m_uAttachments = 0;
    Color4f m_clearColor;
    bool m_bUsesSkybox = true;
    bool m_bChanged = true;
    LockWord m_uLock = 0;
};
} // namespace Nx
