// A window whose whole face is an image the program composes: borderless, of
// the image's size, shown with per-pixel alpha where the desktop allows (else
// shaped by the alpha, else opaque), dragged as a whole by the desktop, and
// waiting for its events up to a time-out.
#pragma once

#include "platform/Window.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CSkinWindow
{
public:
    // Centred on the screen when its size is known; null (logged) when the
    // desktop refuses the window. The caption is GBK text.
    static std::unique_ptr<CSkinWindow> Create(plat::WindowSystem& rSystem, int iWidth, int iHeight,
                                               const std::string& sCaption);
    ~CSkinWindow();
    CSkinWindow(const CSkinWindow&) = delete;
    CSkinWindow& operator=(const CSkinWindow&) = delete;

    plat::Window* GetWindow() const { return m_pWindow; }
    int GetPresentMode() const { return m_pWindow->GetPresentMode(); }
    void Show() { m_pWindow->Show(); }
    // Shows the image (premultiplied ARGB32 of the window's size); nothing while
    // the window is minimised.
    bool Present(cairo_surface_t* pImage);

    // What the window's events ask of its owner: a repaint, or closing.
    void SetPaintHandler(std::function<void()> fn) { m_fnPaint = std::move(fn); }
    void SetCloseHandler(std::function<void()> fn) { m_fnClose = std::move(fn); }
    // Handles the events that come within uMilliseconds (returning after the
    // first batch); true when the desktop asked the program to quit.
    bool Wait(uint32_t uMilliseconds);

private:
    CSkinWindow(plat::WindowSystem& rSystem, plat::Window* pWindow);
    static intptr_t Proc(plat::Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam);

    plat::WindowSystem& m_rSystem;
    plat::Window* m_pWindow;
    std::function<void()> m_fnPaint, m_fnClose;
};
