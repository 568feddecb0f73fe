/*
 * Puts the render target on an OpenGL framebuffer object. The setters only record the new size,
 * textures and formats under the spin lock and raise the changed flag. Bind creates and binds the
 * framebuffer name, then, after a change, Rebuild re-attaches every texture, recreates any whose
 * size no longer fits, picks the draw buffers and clears the complete result. The bound
 * framebuffer is cached in the shared context state, so binding and unbinding reach OpenGL only
 * when the cached name differs.
 */
#include "gl/NxGLFBO.h"

#include "basic/NxLog.h"
#include "gl/NxGLContextState.h"
#include "gl/NxGlApi.h"
#include "render/NxIGraphics.h"
#include "render/NxITexture.h"
#include "render/NxTextureFormat.h"

#include <algorithm>

namespace Nx
{
GLFBO::GLFBO(IGraphics* pGraphics)
    : m_pGraphics(pGraphics),
      m_uAttachments(std::min(GLState().caps.uMaxColorAttachments, MAX_COLOR_ATTACHMENTS)),
      m_clearColor(0, 0, 0, 1)
{
    // Allocates at least one entry so the table is never null, even when the driver reports no
    // colour attachments; the count stays 0 then, so SetSize fails for every size.
    m_pAttachments = new Attachment[m_uAttachments ? m_uAttachments : 1]();
}

GLFBO::~GLFBO()
{
    delete[] m_pAttachments;
    if (m_uName)
        DeleteName(m_uName);
}

void GLFBO::DeleteName(uint32_t uName)
{
    uint32_t& uBound = GLState().bindings.uFramebuffer;
    // Deleting the bound framebuffer goes through the window's framebuffer, and the cache is set
    // to 0 to match.
    if (uBound == uName)
    {
        uBound = 0;
        gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    GLuint u = uName;
    gl.glDeleteFramebuffersEXT(1, &u);
}

void GLFBO::Release()
{
    // With the count at 0 the loops in Rebuild and ColorAttached run zero times and
    // SetColorAttachment rejects every index.
    delete[] m_pAttachments;
    m_pAttachments = nullptr;
    m_uAttachments = 0;
    if (!m_uName)
        return;
    // The name goes on the rendering thread, at the next scene begin.
    if (m_pGraphics)
        m_pGraphics->AddFrameCallback(IGraphicsManager::FrameCallback(&GLFBO::DeleteName), m_uName);
    else
        DeleteName(m_uName);
    m_uName = 0;
}

bool GLFBO::PackedDepthStencil() const
{
    return GLState().caps.bPackedDepthStencil;
}

bool GLFBO::SetSize(const Vector2i& size)
{
    // An unchanged size is accepted before the limits are checked and raises no change.
    if (size == m_size)
        return true;
    // A driver limit above what 16 bits hold counts as the largest they hold.
    const int16_t iLargest = int16_t(std::min<uint32_t>(GLState().caps.uMaxTextureSize, 0x7FFF));
    // Each axis must be 8 to iLargest; with a driver limit of 65536, iLargest is 32767.
    if (m_uAttachments == 0 || size.x < 8 || size.y < 8 || size.x > iLargest || size.y > iLargest)
        return false;
    SpinGuard guard(m_uLock);
    m_size = size;
    m_bChanged = true;
    return true;
}

bool GLFBO::SetColorAttachment(uint32_t uIndex, ITexture* pTexture, uint32_t uFormat)
{
    if (uIndex >= m_uAttachments)
        return false;
    if (m_pAttachments[uIndex].pTexture == pTexture)
        return true;
    SpinGuard guard(m_uLock);
    m_pAttachments[uIndex] = Attachment{pTexture, uFormat};
    m_bChanged = true;
    // A format of 0 takes no part in the mixed-format rule and is never promoted.
    if (uFormat == 0)
        return true;
    // The driver takes neither alpha-only nor mixed-format targets: all RGBA then.
    bool bMixed = uFormat == TF_ALPHA;
    for (uint32_t i = 0; i < m_uAttachments; ++i)
        bMixed =
            bMixed || (i != uIndex && m_pAttachments[i].uFormat != 0 && m_pAttachments[i].uFormat != uFormat);
    if (bMixed)
        for (uint32_t i = 0; i < m_uAttachments; ++i)
            if (m_pAttachments[i].uFormat != 0)
                m_pAttachments[i].uFormat = TF_RGBA;
    return true;
}

uint32_t GLFBO::GetColorFormat(uint32_t uIndex) const
{
    return uIndex < m_uAttachments ? m_pAttachments[uIndex].uFormat : 0;
}

bool GLFBO::SetDepthTexture(ITexture* pTexture)
{
    if (pTexture == m_pDepth)
        return true;
    SpinGuard guard(m_uLock);
    m_pDepth = pTexture;
    m_bChanged = true;
    return true;
}

bool GLFBO::SetStencilTexture(ITexture* pTexture)
{
    if (pTexture == m_pStencil)
        return true;
    // Stencil is only a packed depth-stencil texture shared with depth, so null is refused while a
    // depth texture is attached.
    if ((pTexture && !PackedDepthStencil()) || (m_pDepth && m_pDepth != pTexture))
        return false;
    // Called before this guard because SetDepthTexture takes the same spin lock.
    if (!m_pDepth)
        SetDepthTexture(pTexture);
    SpinGuard guard(m_uLock);
    m_pStencil = pTexture;
    m_bChanged = true;
    return true;
}

bool GLFBO::ColorAttached() const
{
    for (uint32_t i = 0; i < m_uAttachments; ++i)
        if (m_pAttachments[i].pTexture)
            return true;
    return false;
}

void GLFBO::Bind()
{
    if (m_size == Vector2i(0, 0))
        return;
    if (!m_uName)
    {
        GLuint u = 0;
        gl.glGenFramebuffersEXT(1, &u);
        m_uName = u;
    }
    uint32_t& uBound = GLState().bindings.uFramebuffer;
    if (uBound != m_uName)
    {
        uBound = m_uName;
        gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_uName);
    }
    // Setters wait on the lock while the rebuild runs; one that lands afterwards raises the flag
    // again for the next Bind.
    if (m_bChanged)
    {
        SpinGuard guard(m_uLock);
        m_bChanged = false;
        Rebuild();
    }
}

void GLFBO::Rebuild()
{
    const uint32_t uWidth = uint32_t(m_size.x), uHeight = uint32_t(m_size.y);
    GLbitfield uMask = 0;
    GLenum aeDrawBuffers[MAX_COLOR_ATTACHMENTS];
    GLsizei iDrawBuffers = 0;
    for (uint32_t i = 0; i < m_uAttachments; ++i)
    {
        ITexture* pTexture = m_pAttachments[i].pTexture;
        const GLenum eAttachment = GL_COLOR_ATTACHMENT0_EXT + i;
        if (!pTexture)
        {
            gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, eAttachment, GL_TEXTURE_2D, 0, 0);
            continue;
        }
        uMask |= GL_COLOR_BUFFER_BIT;
        uint32_t uFormat = m_pAttachments[i].uFormat;
        // A texture already in RGBA is recreated as RGBA rather than RGB30A2 when its size
        // changes.
        if (uFormat == TF_RGB30A2 && pTexture->GetFormat() == TF_RGBA)
            uFormat = TF_RGBA;
        if (pTexture->GetSize() != m_size)
        {
            // Keeps nearest filtering when the texture's filtering was nearest or lower, otherwise
            // linear.
            uint32_t uFiltering =
                pTexture->GetFiltering() <= TFILTER_NEAREST ? TFILTER_NEAREST : TFILTER_LINEAR;
            pTexture->Create(nullptr, uWidth, uHeight, 1, uFormat, uFormat);
            pTexture->SetFiltering(uFiltering);
            pTexture->SetWrapMode(TWRAP_CLAMP_TO_EDGE);
        }
        // Lists only attached slots, in index order: textures at 0 and 2 give ATTACHMENT0 and
        // ATTACHMENT2.
        aeDrawBuffers[iDrawBuffers++] = eAttachment;
        gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, eAttachment, GL_TEXTURE_2D, pTexture->Prepare(), 0);
    }

    uint32_t uDepthFormat = 0, uStencilFormat = 0;
    if (m_pDepth)
    {
        // One texture serves both parts only when depth and stencil are the same pointer;
        // otherwise the stencil format stays 0 and the stencil attachment is detached.
        if (PackedDepthStencil() && m_pDepth == m_pStencil)
            uDepthFormat = uStencilFormat = TF_DEPTHSTENCIL;
        else
            uDepthFormat = TF_DEPTH;
    }
    const struct
    {
        ITexture* pTexture;
        uint32_t uFormat;
        GLenum eAttachment;
        GLbitfield uBit;
    } aDepthParts[2] = {{m_pDepth, uDepthFormat, GL_DEPTH_ATTACHMENT_EXT, GL_DEPTH_BUFFER_BIT},
                        {m_pStencil, uStencilFormat, GL_STENCIL_ATTACHMENT_EXT, GL_STENCIL_BUFFER_BIT}};
    for (const auto& part : aDepthParts)
    {
        if (!part.uFormat)
        {
            gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, part.eAttachment, GL_TEXTURE_2D, 0, 0);
            continue;
        }
        uMask |= part.uBit;
        // Unlike colour textures, depth parts are also recreated when their format differs.
        if (part.pTexture->GetSize() != m_size || part.pTexture->GetFormat() != part.uFormat)
        {
            part.pTexture->Create(nullptr, uWidth, uHeight, 1, part.uFormat, part.uFormat);
            part.pTexture->SetFiltering(TFILTER_NEAREST);
            part.pTexture->SetWrapMode(TWRAP_CLAMP_TO_ONE);
        }
        gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, part.eAttachment, GL_TEXTURE_2D,
                                     part.pTexture->Prepare(), 0);
    }

    if (iDrawBuffers > 0)
        gl.glDrawBuffers(iDrawBuffers, aeDrawBuffers);
    else
        gl.glDrawBuffer(GL_NONE);
    // Clears only when complete and something is attached; the clear colour set here stays in the
    // context.
    if (CheckFramebufferStatus(true) && uMask)
    {
        if (uMask & GL_COLOR_BUFFER_BIT)
            gl.glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
        gl.glClear(uMask);
    }
}

void GLFBO::Unbind()
{
    uint32_t& uBound = GLState().bindings.uFramebuffer;
    // Skips the call when the cache already holds the window's framebuffer.
    if (!uBound)
        return;
    uBound = 0;
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

const char* GLFBO::DescribeStatus(uint32_t uStatus)
{
    switch (uStatus)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
        return "Not all framebuffer attachments are in a complete state";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
        return "No attachments were associated with the frame buffer";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        return "Not all attachments have identical width and height";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        return "Format mismatch";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
        return "Missing a call to 'glDrawBuffers'";
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
        return "The requested combination of attachments is not supported on your hardware";
    default:
        return "Unknown";
    }
}

bool GLFBO::CheckFramebufferStatus(bool bVerbose)
{
    // Asks about whichever framebuffer is bound now, not necessarily this one.
    GLenum eStatus = gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (eStatus == GL_FRAMEBUFFER_COMPLETE_EXT)
        return true;
    if (bVerbose)
        LogPrintf("[OPENGL]  Framebuffer incomplete: %s", DescribeStatus(eStatus));
    return false;
}
} // namespace Nx
