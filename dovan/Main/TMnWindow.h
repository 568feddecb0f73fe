// The framework's windows: a description (position, client size, style,
// caption, full screen) and the window made from it through the window
// system's registered class.
#pragma once

#include "platform/Window.h"

#include <cstdint>

#define TMN_MAX_WINDOWS 4

class TMnWindowInfo
{
public:
    enum
    {
        TMN_CAPTION_SIZE = 256,
    };
    static const uint32_t TMN_DEFAULT_STYLE = plat::WSTYLE_OVERLAPPEDWINDOW;
    // The style of a full-screen window: popup, visible, system menu.
    static const uint32_t TMN_FULLSCREEN_STYLE =
        plat::WSTYLE_POPUP | plat::WSTYLE_VISIBLE | plat::WSTYLE_SYSMENU;

    TMnWindowInfo();
    TMnWindowInfo(const TMnWindowInfo& other) = default;
    TMnWindowInfo& operator=(const TMnWindowInfo& other) = default;
    virtual ~TMnWindowInfo() = default;

    // The caption is the program's own text: shorter than 256 characters.
    void Set(const char* pcCaption, int32_t iX, int32_t iY, int32_t iWidth, int32_t iHeight, bool bFullScreen,
             uint32_t uStyle = TMN_DEFAULT_STYLE);

    int32_t m_iX;
    int32_t m_iY;
    int32_t m_iWidth;
    int32_t m_iHeight;
    uint32_t m_uStyle;
    char m_acCaption[TMN_CAPTION_SIZE];
    bool m_bFullScreen;
};

class TMnWindow : public TMnWindowInfo
{
public:
    TMnWindow();
    TMnWindow(const TMnWindow&) = delete;
    TMnWindow& operator=(const TMnWindow&) = delete;
    ~TMnWindow() override = default;

    // Only the description part is copied.
    TMnWindow& operator=(const TMnWindowInfo& kInfo)
    {
        TMnWindowInfo::operator=(kInfo);
        return *this;
    }

    // Makes the window of the description through the window system (the
    // module instance) and shows it. False for no system or when the window
    // cannot be made. In full screen the window is a frameless one at 0, 0
    // with the keyboard focus.
    bool Create(plat::WindowSystem* pInstance, const char* pcClassName);
    // Frameless (popup) and back to the description's style.
    void SetFullScreen(bool bOn);

    plat::Window* GetHandle() const { return m_hWnd; }
    const plat::WindowRect& GetClientRect() const { return m_kClientRect; }
    const plat::WindowRect& GetWindowRect() const { return m_kWindowRect; }
    // Menus are the application's; the desktop layer has none to show, so the
    // handle is only kept.
    void SetMenu(void* hMenu) { m_hMenu = hMenu; }
    void* GetMenu() const { return m_hMenu; }

private:
    plat::Window* m_hWnd;
    plat::WindowRect m_kClientRect;
    plat::WindowRect m_kWindowRect;
    void* m_hMenu;
};
