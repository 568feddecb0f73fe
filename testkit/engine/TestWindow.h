// The engine window for tests that draw for real. A failed ASSERT between
// BeginFrame and EndFrame returns from the test with the frame still open,
// and the window lock it holds would make the next frame, the fixture's
// tear-down or the window's own end spin until the suite times out. This
// window ends a frame left open before the next one begins and before it is
// destroyed, so a failure stays a failure; the engine's window is unchanged.
#pragma once

#include "window/NxGLWindow.h"

namespace NxTest
{
class TestWindow : public Nx::GLWindow
{
public:
    using Nx::GLWindow::GLWindow;
    ~TestWindow() override { EndOpenFrame(); }

    void BeginFrame() override
    {
        EndOpenFrame();
        Nx::GLWindow::BeginFrame();
        m_bInFrame = true;
    }
    void EndFrame() override
    {
        m_bInFrame = false;
        Nx::GLWindow::EndFrame();
    }
    void Destroy() override
    {
        EndOpenFrame();
        Nx::GLWindow::Destroy();
    }
    bool IsInFrame() const { return m_bInFrame; }

private:
    void EndOpenFrame()
    {
        if (m_bInFrame)
            EndFrame();
    }

    bool m_bInFrame = false;
};
} // namespace NxTest
