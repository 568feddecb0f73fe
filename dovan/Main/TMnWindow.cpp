/*
 * Fills and applies window descriptions. TMnWindowInfo starts at 0, 0 with a 640 by 480 client
 * area, the default style, an empty caption and windowed mode, and Set replaces all of it at once.
 * TMnWindow::Create turns the description into a plat::WindowDesc, makes and shows the window and
 * records its rectangles. SetFullScreen switches the style of a live window.
 */
#include "Main/TMnWindow.h"

#include "Utility/TUtAssert.h"

#include <cstring>

TMnWindowInfo::TMnWindowInfo()
    : m_iX(0), m_iY(0), m_iWidth(640), m_iHeight(480), m_uStyle(TMN_DEFAULT_STYLE), m_acCaption{},
      m_bFullScreen(false)
{
}

void TMnWindowInfo::Set(const char* pcCaption, int32_t iX, int32_t iY, int32_t iWidth, int32_t iHeight,
                        bool bFullScreen, uint32_t uStyle)
{
    // A null caption is stored as empty text.
    if (!pcCaption)
        pcCaption = "";
    // The expression is logged as written.
    // clang-format off
    TUT_ASSERT(::strlen( pcCaption ) < 256);
    // clang-format on
    std::strcpy(m_acCaption, pcCaption);
    m_iX = iX;
    m_iY = iY;
    m_iWidth = iWidth;
    m_iHeight = iHeight;
    m_bFullScreen = bFullScreen;
    m_uStyle = uStyle;
}

TMnWindow::TMnWindow() : m_hWnd(nullptr), m_hMenu(nullptr) {}

bool TMnWindow::Create(plat::WindowSystem* pInstance, const char* pcClassName)
{
    if (!pInstance)
        return false;
    plat::WindowDesc kDesc;
    kDesc.caption = m_acCaption;
    kDesc.width = m_iWidth;
    kDesc.height = m_iHeight;
    if (m_bFullScreen)
    {
        kDesc.x = 0;
        kDesc.y = 0;
        kDesc.style = plat::WSTYLE_POPUP;
        // The stored position is reset too, so the description matches where the window is placed.
        m_iX = 0;
        m_iY = 0;
    }
    else
    {
        // The window system sizes the client area; the frame comes on top.
        kDesc.x = m_iX;
        kDesc.y = m_iY;
        kDesc.style = m_uStyle;
    }
    // A null class name is passed as empty text.
    m_hWnd = pInstance->CreateWindow(pcClassName ? pcClassName : "", kDesc);
    if (!m_hWnd)
        return false;
    if (m_bFullScreen)
        m_hWnd->Focus();
    // Only Create sets the two rectangles, so they hold the sizes at creation.
    m_kClientRect = m_hWnd->GetClientRect();
    m_kWindowRect = m_hWnd->GetWindowRect();
    m_hWnd->Show();
    return true;
}

void TMnWindow::SetFullScreen(bool bOn)
{
    if (bOn == m_bFullScreen)
        return;
    // Without a live window only the flag changes, and the next Create uses it.
    if (m_hWnd && !m_hWnd->IsDestroyed())
    {
        if (bOn)
        {
            if (m_hWnd->IsMinimized())
                m_hWnd->Restore();
            m_hWnd->Show();
            m_hWnd->SetStyle(TMN_FULLSCREEN_STYLE);
        }
        else
        {
            // When leaving full screen, the description's style comes back before the window is
            // restored and shown.
            m_hWnd->SetStyle(m_uStyle);
            if (m_hWnd->IsMinimized())
                m_hWnd->Restore();
            m_hWnd->Show();
        }
    }
    m_bFullScreen = bOn;
}
