// A window system without a desktop: windows are records, and the test queues
// the events that the next pump delivers. Used by the platform tests and by the
// framework's tests.
#pragma once

#include "platform/Window.h"

#include <deque>
#include <string>

class FakeWindow : public plat::Window
{
public:
    FakeWindow(plat::WindowSystem* pSystem, const std::string& sClassName, const plat::WindowDesc& kDesc)
        : plat::Window(pSystem, sClassName), m_kDesc(kDesc)
    {
    }

    plat::WindowRect GetClientRect() const override
    {
        plat::WindowRect k;
        if (!m_bClosed)
        {
            k.right = m_kDesc.width;
            k.bottom = m_kDesc.height;
        }
        return k;
    }
    // A frame of 4 pixels and a title bar of 20 when the style has a frame.
    plat::WindowRect GetWindowRect() const override
    {
        plat::WindowRect k;
        if (m_bClosed)
            return k;
        const bool bFrame = plat::StyleHasFrame(m_kDesc.style);
        k.left = m_kDesc.x - (bFrame ? 4 : 0);
        k.top = m_kDesc.y - (bFrame ? 24 : 0);
        k.right = m_kDesc.x + m_kDesc.width + (bFrame ? 4 : 0);
        k.bottom = m_kDesc.y + m_kDesc.height + (bFrame ? 4 : 0);
        return k;
    }
    uint32_t GetStyle() const override { return m_kDesc.style; }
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
    void* GetNativeHandle() const override { return m_bClosed ? nullptr : const_cast<FakeWindow*>(this); }

    const plat::WindowDesc& Desc() const { return m_kDesc; }
    bool m_bVisible = false;
    bool m_bMinimized = false;
    bool m_bFocused = false;
    bool m_bClosed = false;

protected:
    void _Close() override { m_bClosed = true; }

private:
    plat::WindowDesc m_kDesc;
};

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
    ~FakeWindowSystem() override { _CloseAll(); }

    void Queue(plat::Window* pWindow, uint32_t uMessage, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        m_Events.push_back(Event{pWindow, uMessage, wParam, lParam});
    }
    void QueueQuit() { m_Events.push_back(Event{nullptr, plat::WMSG_QUIT, 0, 0}); }
    FakeWindow* Fake(int i) const { return static_cast<FakeWindow*>(GetWindow(i)); }

    bool m_bRefuse = false; // the desktop refuses new windows
    int m_iPolls = 0;

protected:
    std::unique_ptr<plat::Window> _CreateWindow(const std::string& sClassName,
                                                const plat::WindowDesc& kDesc) override
    {
        if (m_bRefuse)
            return nullptr;
        return std::unique_ptr<plat::Window>(new FakeWindow(this, sClassName, kDesc));
    }
    void _PollEvents() override
    {
        ++m_iPolls;
        while (!m_Events.empty())
        {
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
