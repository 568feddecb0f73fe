/*
 * Wraps one platform window whose class is registered once, under a fixed name, with the static
 * Proc. The object stores its own address in the window's user data, so Proc can route paint and
 * close messages to the handlers the owner set; every other message goes to the system's default
 * procedure. Create fills in a popup description, centres it when the screen size is known and
 * turns on dragging by any point. The destructor clears the user data before it destroys the
 * window, so that later messages find no object.
 */
#include "skin/SkinWindow.h"

#include "Utility/TUtReport.h"

#include <algorithm>

namespace
{
const char kClassName[] = "PatcherSkinWindow";
}

CSkinWindow::CSkinWindow(plat::WindowSystem& rSystem, plat::Window* pWindow)
    : m_rSystem(rSystem), m_pWindow(pWindow)
{
    m_pWindow->SetUserData(reinterpret_cast<uintptr_t>(this));
}

CSkinWindow::~CSkinWindow()
{
    // Cleared before DestroyWindow, so messages sent while the window is torn down do not reach an
    // object that is being destroyed.
    m_pWindow->SetUserData(0);
    m_rSystem.DestroyWindow(m_pWindow);
}

std::unique_ptr<CSkinWindow> CSkinWindow::Create(plat::WindowSystem& rSystem, int iWidth, int iHeight,
                                                 const std::string& sCaption)
{
    if (!rSystem.IsClassRegistered(kClassName))
        rSystem.RegisterClass(kClassName, &CSkinWindow::Proc);
    plat::WindowDesc desc;
    desc.width = iWidth;
    desc.height = iHeight;
    desc.style = plat::WSTYLE_POPUP;
    desc.caption = sCaption;
    desc.bPresented = true;
    int32_t iScreenW = 0, iScreenH = 0;
    if (rSystem.GetScreenSize(iScreenW, iScreenH))
    {
        // Example: a 1920-wide screen and an 800-wide window give x = (1920 - 800) / 2 = 560; a
        // window wider than the screen is clamped to 0 instead of a negative position.
        desc.x = std::max(0, (iScreenW - iWidth) / 2);
        desc.y = std::max(0, (iScreenH - iHeight) / 2);
    }
    plat::Window* pWindow = rSystem.CreateWindow(kClassName, desc);
    if (!pWindow)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "SkinWindow",
                  "the desktop refuses a %d x %d window", iWidth, iHeight);
        return nullptr;
    }
    pWindow->SetDragAnywhere(true);
    return std::unique_ptr<CSkinWindow>(new CSkinWindow(rSystem, pWindow));
}

bool CSkinWindow::Present(cairo_surface_t* pImage)
{
    // A null image or a minimised window presents nothing and reports false.
    if (!pImage || m_pWindow->IsMinimized())
        return false;
    // Flushing makes pending cairo drawing land in the pixel data before its bytes are handed to
    // the window.
    cairo_surface_flush(pImage);
    return m_pWindow->PresentImage(
        cairo_image_surface_get_data(pImage), cairo_image_surface_get_width(pImage),
        cairo_image_surface_get_height(pImage), cairo_image_surface_get_stride(pImage));
}

bool CSkinWindow::Wait(uint32_t uMilliseconds)
{
    return m_rSystem.WaitMessages(uMilliseconds);
}

intptr_t CSkinWindow::Proc(plat::Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam)
{
    // A message that comes before the constructor stores the pointer, or after the destructor
    // clears it, reads zero and falls through to the default procedure.
    CSkinWindow* pSelf = reinterpret_cast<CSkinWindow*>(pWindow->GetUserData());
    if (pSelf && uMessage == plat::WMSG_PAINT)
    {
        if (pSelf->m_fnPaint)
            pSelf->m_fnPaint();
        return 0;
    }
    if (pSelf && uMessage == plat::WMSG_CLOSE)
    {
        // The owner decides; the window stays until it is destroyed.
        if (pSelf->m_fnClose)
            pSelf->m_fnClose();
        return 0;
    }
    return pWindow->GetSystem()->DefWindowProc(pWindow, uMessage, wParam, lParam);
}
