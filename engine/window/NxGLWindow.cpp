/*
 * Drives the OpenGL context on the native window that SysWindow makes. CreateContext loads the
 * entry points and initialises the attached graphics object, and DestroyContext drops both.
 * BeginFrame and EndFrame hold the window lock from making the context current until the buffer
 * swap. m_glState is made current together with the context each time.
 */
#include "window/NxGLWindow.h"

#include "basic/NxLog.h"
#include "gl/NxGlApi.h"

namespace Nx
{
// Destroy is called here rather than left to ~SysWindow, because there the virtual DestroyContext
// would resolve to the base's empty one.
GLWindow::~GLWindow()
{
    // The context goes before the native window.
    Destroy();
    ForgetGLState(&m_glState);
}

plat::GlPixelFormat GLWindow::PixelFormat() const
{
    plat::GlPixelFormat k;
    k.bOpenGL = true;
    // Sample requests above 64 are capped: a setting of 128 asks for 64, and a setting of 4 asks
    // for 4.
    k.iSamples = int(GetSampleCount() > 64 ? 64 : GetSampleCount());
    return k;
}

bool GLWindow::CreateContext()
{
    if (m_bContext || !m_pWindow || !m_pWindow->CreateGlContext())
        return false;
    m_bContext = true;
    m_contextThread = std::this_thread::get_id();
    plat::GlPixelFormat wanted = PixelFormat(), got = m_pWindow->GetGlFormat();
    // Only a mismatch is logged; for example, asking for 8 samples and getting 4.
    if (got.iSamples != wanted.iSamples || got.iAlphaBits != wanted.iAlphaBits ||
        got.iStencilBits != wanted.iStencilBits || got.iDepthBits != wanted.iDepthBits)
        LogPrintf(
            "[OPENGL]  Pixel format: %d samples, %d alpha, %d depth, %d stencil bits (asked %d samples)",
            got.iSamples, got.iAlphaBits, got.iDepthBits, got.iStencilBits, wanted.iSamples);
    GlLoader loader;
    loader.pfnGetProcAddress = &plat::GlGetProcAddress;
    loader.pfnSwapInterval = &plat::GlSetSwapInterval;
    GlSetLoader(loader);
    SetCurrentGLState(&m_glState);
    GlLoadCore();
    if (!m_pGraphics || !m_pGraphics->Initialize())
        return false;
    m_pGraphics->SetViewport(GetSize(true));
    return true;
}

void GLWindow::DestroyContext()
{
    if (!m_bContext)
        return;
    if (m_pWindow)
        m_pWindow->DeleteGlContext();
    m_bContext = false;
    m_contextThread = std::thread::id();
    m_pGraphics = nullptr;
    // What is released from now on is no longer of this context.
    ForgetGLState(&m_glState);
}

void GLWindow::BeginFrame()
{
    if (!m_bContext)
        return;
    SpinLock(m_uLock);
    m_pWindow->MakeGlCurrent();
    SetCurrentGLState(&m_glState);
}

void GLWindow::EndFrame()
{
    if (!m_pWindow)
        return;
    m_pWindow->SwapGl();
    SpinUnlock(m_uLock);
}
} // namespace Nx
