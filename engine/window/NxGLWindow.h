// The engine's window with its OpenGL context: made when a graphics object is
// attached to a live window, or by Create with one attached; making it loads
// the core entry points through the window layer, initialises the graphics
// object and sets its viewport to the client size. Each frame makes the
// context current and ends with a buffer swap.
//
// The window owns the state the OpenGL layer keeps of its context
// (gl/NxGLContextState.h) and makes it current with the context. The state
// lives as long as the window, across contexts made again: the capability
// check runs once per window.
//
// The pixel format (8 bits a colour and alpha, 24 depth, 8 stencil, double
// buffer, the "Sample" setting's multisampling) is chosen when the native
// window is made; the window layer relaxes it step by step when the desktop
// offers no such visual, and the format obtained is logged when it differs.
#pragma once

#include "gl/NxGLContextState.h"
#include "window/NxSysWindow.h"

namespace Nx
{
class GLWindow : public SysWindow
{
public:
    explicit GLWindow(plat::WindowSystem* pSystem) : SysWindow(pSystem) {}
    ~GLWindow() override;

    void BeginFrame() override;
    void EndFrame() override;
    bool HasContext() const { return m_bContext; }
    GLContextState& GetContextState() { return m_glState; }

protected:
    bool CreateContext() override;
    void DestroyContext() override;
    plat::GlPixelFormat PixelFormat() const override;

private:
    bool m_bContext = false;
    std::thread::id m_contextThread;
    GLContextState m_glState;
};
} // namespace Nx
