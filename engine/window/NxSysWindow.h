// The engine's window on the platform's window layer: one native window made
// from settings, its placement and style, the message pump that turns window
// messages into calls on one event receiver, and the frame bracket. The window
// system is handed in (the client's framework owns it and pumps it too); the
// window never talks to SDL itself.
//
// Styles: 0 no window; 2 and 3 fixed-size with a title bar; 4 (a child of a
// native parent) cannot be made here and fails Create; 5 the desktop's full
// screen at its current mode; any other a borderless popup.
//
// The window belongs to the thread that made it: only that thread pumps,
// moves, resizes or restyles it. The window lock (an engine spin lock)
// brackets each frame and every rebuild of the window.
#pragma once

#include "basic/NxEventReceiver.h"
#include "basic/NxLock.h"
#include "platform/Window.h"
#include "render/NxIGraphics.h"
#include "window/NxIWindow.h"

#include <thread>

namespace Nx
{
class SysWindow : public IWindow
{
public:
    explicit SysWindow(plat::WindowSystem* pSystem);
    ~SysWindow() override;

    ClassID GetClassID() const override { return CLASS_WINDOW; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_WINDOW; }
    bool Create(const String& sTitle, int16_t iX, int16_t iY, int16_t iWidth, int16_t iHeight,
                uint32_t uStyle, uint16_t uIcon, uint16_t uCursor, NativeWindowHandle parent) override;
    void SetTitle(const String& sTitle) override;
    void SetEventReceiver(IEventReceiver* pReceiver) override { m_pReceiver = pReceiver; }
    bool SetGraphics(IGraphics* pGraphics) override;
    bool SetPosition(const Vector2i& position) override;
    bool SetSize(const Vector2i& size, bool bClientArea) override;
    bool SetStyle(uint32_t uStyle) override;
    void SetFocus() override;
    NativeWindowHandle GetHandle() const override;
    uint32_t GetHandleNumber() const override;
    String GetTitle() const override { return m_sTitle; }
    Vector2i GetPosition() const override;
    Vector2i GetSize(bool bClientArea) const override;
    uint32_t GetStyle() const override { return m_uStyle ? m_uStyle : m_uPreviousStyle; }
    bool IsMinimized() const override { return m_bMinimized; }
    void ShowCursor(bool bShow) override;
    void Destroy() override;
    bool ProcessMessages() override;
    void BeginFrame() override { SpinLock(m_uLock); }
    void EndFrame() override { SpinUnlock(m_uLock); }
    bool Load(const TreeNode& node) override;
    bool Save(TreeNode& parent) override;

    // Queues a message for the window's procedure (any thread).
    bool PostMessage(uint32_t uMessage, uintptr_t wParam, intptr_t lParam);
    uint32_t GetSampleCount() const { return m_uSamples; }
    plat::Window* GetNativeWindow() const { return m_pWindow; }
    IGraphics* GetGraphics() const { return m_pGraphics; }

protected:
    virtual bool CreateContext() { return true; }
    virtual void DestroyContext() {}
    // The pixel format the native window is made with (none here).
    virtual plat::GlPixelFormat PixelFormat() const { return plat::GlPixelFormat(); }
    bool OnOwnerThread() const { return m_pWindow && std::this_thread::get_id() == m_owner; }

    plat::WindowSystem* m_pSystem;
    plat::Window* m_pWindow = nullptr;
    IGraphics* m_pGraphics = nullptr;
    LockWord m_uLock = 0;

private:
    static intptr_t WindowProc(plat::Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam);
    intptr_t OnMessage(uint32_t uMessage, uintptr_t wParam, intptr_t lParam);
    bool CreateNativeWindow();
    void DestroyNativeWindow();
    void ApplyStyle(const Vector2i& position, const Vector2i& size, uint32_t uStyle);
    void NotifyResize();

    std::thread::id m_owner;
    String m_sTitle;
    uint32_t m_uSamples = 0;
    uint32_t m_uStyle = 0;
    uint32_t m_uPreviousStyle = 0;
    bool m_bMinimized = false;
    bool m_bBusy = false;
    Vector2i m_position, m_size, m_fullScreenSize;
    IEventReceiver* m_pReceiver = nullptr;
    // Pointer and composition state of this window: a new window measures its
    // first move from its own position, not from another window's last.
    Vector2i m_mouse, m_previousMouse;
    bool m_bMoved = false;
    bool m_bComposing = false;
};
} // namespace Nx
