// A window system without a desktop: windows are records, and the test queues
// the events that the next pump delivers. Used by the platform tests and by the
// framework's tests.
#pragma once

#include "platform/Window.h"

#include <deque>
#include <vector>
#include <string>

// A window held as its description and flags. Each override edits or reports those fields, and
// once _Close sets m_bClosed, rectangles come back default, Move and full-screen changes fail, and
// there is no native handle.
class FakeWindow : public plat::Window
{
public:
    // The fake desktop's size.
    static constexpr int32_t SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;

    FakeWindow(plat::WindowSystem* pSystem, const std::string& sClassName, const plat::WindowDesc& kDesc)
        : plat::Window(pSystem, sClassName), m_kDesc(kDesc)
    {
    }

    // Full screen spans the whole fake desktop from 0,0, whatever the description's size.
    plat::WindowRect GetClientRect() const override
    {
        plat::WindowRect k;
        if (!m_bClosed)
        {
            k.right = m_bFullScreen ? SCREEN_WIDTH : m_kDesc.width;
            k.bottom = m_bFullScreen ? SCREEN_HEIGHT : m_kDesc.height;
        }
        return k;
    }
    // A frame of 4 pixels and a title bar of 20 when the style has a frame.
    plat::WindowRect GetWindowRect() const override
    {
        plat::WindowRect k;
        if (m_bClosed)
            return k;
        if (m_bFullScreen)
            return GetClientRect();
        // Example: a framed client at 100,50 of 640x480 gives the rectangle 96,26 to 744,534.
        const bool bFrame = plat::StyleHasFrame(m_kDesc.style);
        k.left = m_kDesc.x - (bFrame ? 4 : 0);
        k.top = m_kDesc.y - (bFrame ? 24 : 0);
        k.right = m_kDesc.x + m_kDesc.width + (bFrame ? 4 : 0);
        k.bottom = m_kDesc.y + m_kDesc.height + (bFrame ? 4 : 0);
        return k;
    }
    uint32_t GetStyle() const override { return m_kDesc.style; }
    // A visible style shows the window; a style without it does not hide it.
    void SetStyle(uint32_t uStyle) override
    {
        m_kDesc.style = uStyle;
        if (uStyle & plat::WSTYLE_VISIBLE)
            m_bVisible = true;
    }
    void Show() override { m_bVisible = true; }
    bool IsVisible() const override { return m_bVisible; }
    void Restore() override { m_bMinimized = false; }
    bool IsMinimized() const override { return m_bMinimized; }
    void Focus() override { m_bFocused = true; }
    // The object itself serves as the handle, so tests can tell windows apart by it.
    void* GetNativeHandle() const override { return m_bClosed ? nullptr : const_cast<FakeWindow*>(this); }

    bool Move(int32_t iX, int32_t iY) override
    {
        if (m_bClosed)
            return false;
        // The frame's top-left corner goes there; the description keeps the client's.
        const bool bFrame = plat::StyleHasFrame(m_kDesc.style);
        // The inverse of GetWindowRect: Move(96, 26) on a framed window puts the client back at
        // 100,50.
        m_kDesc.x = iX + (bFrame ? 4 : 0);
        m_kDesc.y = iY + (bFrame ? 24 : 0);
        return true;
    }
    bool Resize(int32_t iWidth, int32_t iHeight) override
    {
        if (m_bClosed || iWidth <= 0 || iHeight <= 0)
            return false;
        // Full-screen state is kept apart from this, so GetClientRect still reports the screen
        // while it is on.
        m_kDesc.width = iWidth;
        m_kDesc.height = iHeight;
        return true;
    }
    void SetTitle(const std::string& sCaption) override { m_kDesc.caption = sCaption; }
    bool SetIcon(const uint8_t* pRgba, int32_t iWidth, int32_t iHeight) override
    {
        if (!pRgba || iWidth <= 0 || iHeight <= 0)
            return false;
        // Only the size is kept, not the pixels.
        m_iIconWidth = iWidth;
        m_iIconHeight = iHeight;
        return true;
    }
    bool SetDesktopFullScreen(bool bOn) override
    {
        if (m_bClosed)
            return false;
        m_bFullScreen = bOn;
        return true;
    }

    // A context record: made only for a window described with an OpenGL format.
    bool CreateGlContext() override
    {
        if (m_bClosed || !m_kDesc.glFormat.bOpenGL)
            return false;
        m_bContext = true;
        return true;
    }
    // Both succeed or count only while a context record exists.
    bool MakeGlCurrent() override { return m_bContext; }
    void SwapGl() override { m_iSwaps += m_bContext ? 1 : 0; }
    void DeleteGlContext() override { m_bContext = false; }
    bool HasGlContext() const override { return m_bContext; }
    plat::GlPixelFormat GetGlFormat() const override { return m_kDesc.glFormat; }

    // A presented window keeps the last image (straight ARGB32 rows, opaque).
    bool PresentImage(const uint8_t* pPixels, int32_t iWidth, int32_t iHeight, int32_t iStride) override
    {
        // The image must match the described client size exactly; full screen does not change that
        // size.
        if (m_bClosed || !m_kDesc.bPresented || iWidth != m_kDesc.width || iHeight != m_kDesc.height)
            return false;
        m_vecPresented.resize((size_t)iWidth * iHeight);
        for (int32_t y = 0; y < iHeight; ++y)
            for (int32_t x = 0; x < iWidth; ++x)
                m_vecPresented[(size_t)y * iWidth + x] =
                    reinterpret_cast<const uint32_t*>(pPixels + (size_t)y * iStride)[x] | 0xFF000000u;
        ++m_iPresents;
        return true;
    }
    int GetPresentMode() const override
    {
        return m_kDesc.bPresented && !m_bClosed ? plat::PRESENT_OPAQUE : plat::PRESENT_NONE;
    }
    bool SetDragAnywhere(bool bOn) override
    {
        m_bDragAnywhere = bOn;
        // The flag is recorded even on a closed window, which still returns false.
        return !m_bClosed;
    }
    bool ReadScreenPixels(std::vector<uint32_t>& rPixels, int32_t& rWidth, int32_t& rHeight) const override
    {
        // False until the first successful PresentImage; after that it returns the last presented
        // image.
        if (m_vecPresented.empty())
            return false;
        rPixels = m_vecPresented;
        rWidth = m_kDesc.width;
        rHeight = m_kDesc.height;
        return true;
    }

    const plat::WindowDesc& Desc() const { return m_kDesc; }
    // Public so that tests read and set the state directly.
    std::vector<uint32_t> m_vecPresented;
    int m_iPresents = 0;
    bool m_bDragAnywhere = false;
    bool m_bVisible = false;
    bool m_bMinimized = false;
    bool m_bFocused = false;
    bool m_bClosed = false;
    bool m_bFullScreen = false;
    bool m_bContext = false;
    int m_iSwaps = 0;
    int32_t m_iIconWidth = 0, m_iIconHeight = 0;

protected:
    // Closing drops the context record but keeps the last presented image.
    void _Close() override
    {
        m_bClosed = true;
        m_bContext = false;
    }

private:
    plat::WindowDesc m_kDesc;
};

// Events go into a first-in, first-out queue. Each poll drains the queue in order, handing window
// events to Deliver and turning a null window into RequestQuit. Waiting never blocks and only
// records its time-out.
class FakeWindowSystem : public plat::WindowSystem
{
public:
    struct Event
    {
        plat::Window* pWindow; // null: the desktop asks to quit
        uint32_t uMessage;
        uintptr_t wParam;
        intptr_t lParam;
    };
    // The windows close while this object still exists.
    ~FakeWindowSystem() override { _CloseAll(); }

    void Queue(plat::Window* pWindow, uint32_t uMessage, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        m_Events.push_back(Event{pWindow, uMessage, wParam, lParam});
    }
    void QueueQuit() { m_Events.push_back(Event{nullptr, plat::WMSG_QUIT, 0, 0}); }
    // The static_cast holds because _CreateWindow here makes only FakeWindow objects.
    FakeWindow* Fake(int i) const { return static_cast<FakeWindow*>(GetWindow(i)); }

    bool GetScreenSize(int32_t& iWidth, int32_t& iHeight) const override
    {
        iWidth = FakeWindow::SCREEN_WIDTH;
        iHeight = FakeWindow::SCREEN_HEIGHT;
        return true;
    }
    void ShowCursor(bool bShow) override { m_bCursorShown = bShow; }

    bool m_bRefuse = false; // the desktop refuses new windows
    int m_iPolls = 0;
    std::vector<uint32_t> m_vecWaits; // the time-outs WaitMessages was given
    bool m_bCursorShown = true;

protected:
    std::unique_ptr<plat::Window> _CreateWindow(const std::string& sClassName,
                                                const plat::WindowDesc& kDesc) override
    {
        // Refusing gives the base class a null window instead of a record.
        if (m_bRefuse)
            return nullptr;
        return std::unique_ptr<plat::Window>(new FakeWindow(this, sClassName, kDesc));
    }
    void _WaitEvents(uint32_t uMilliseconds) override { m_vecWaits.push_back(uMilliseconds); }
    void _PollEvents() override
    {
        ++m_iPolls;
        // A handler that queues more events during delivery has them delivered in this same poll.
        while (!m_Events.empty())
        {
            // Copied and popped before delivery, so that Deliver may change the queue.
            const Event e = m_Events.front();
            m_Events.pop_front();
            if (!e.pWindow)
                RequestQuit();
            else
                Deliver(e.pWindow, e.uMessage, e.wParam, e.lParam);
        }
    }

private:
    std::deque<Event> m_Events;
};
