// The window system on SDL2. Every SDL window carries a pointer to its Window
// object, so that events find their window by the SDL window id.
#include "platform/Window.h"

#include <SDL.h>

namespace plat
{
namespace
{

const char* const kWindowDataName = "plat.window";

uint32_t SdlFlagsOf(uint32_t uStyle)
{
    uint32_t uFlags = SDL_WINDOW_HIDDEN;
    if (!StyleHasFrame(uStyle))
        uFlags |= SDL_WINDOW_BORDERLESS;
    if (StyleIsResizable(uStyle))
        uFlags |= SDL_WINDOW_RESIZABLE;
    return uFlags;
}

intptr_t PackPair(int32_t iLow, int32_t iHigh)
{
    return intptr_t((uint32_t(iHigh) & 0xFFFFu) << 16 | (uint32_t(iLow) & 0xFFFFu));
}

class SdlWindow : public Window
{
public:
    SdlWindow(WindowSystem* pSystem, const std::string& sClassName, SDL_Window* pSdl, uint32_t uStyle)
        : Window(pSystem, sClassName), m_pSdl(pSdl), m_uStyle(uStyle)
    {
        SDL_SetWindowData(m_pSdl, kWindowDataName, this);
    }
    ~SdlWindow() override { SdlWindow::_Close(); }

    WindowRect GetClientRect() const override
    {
        WindowRect kRect;
        if (m_pSdl)
            SDL_GetWindowSize(m_pSdl, &kRect.right, &kRect.bottom);
        return kRect;
    }

    WindowRect GetWindowRect() const override
    {
        WindowRect kRect;
        if (!m_pSdl)
            return kRect;
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(m_pSdl, &x, &y);
        SDL_GetWindowSize(m_pSdl, &w, &h);
        // Without a window manager there is no frame, and SDL says so by failing.
        int iTop = 0, iLeft = 0, iBottom = 0, iRight = 0;
        if (SDL_GetWindowBordersSize(m_pSdl, &iTop, &iLeft, &iBottom, &iRight) != 0)
            iTop = iLeft = iBottom = iRight = 0;
        kRect.left = x - iLeft;
        kRect.top = y - iTop;
        kRect.right = x + w + iRight;
        kRect.bottom = y + h + iBottom;
        return kRect;
    }

    uint32_t GetStyle() const override { return m_uStyle; }

    void SetStyle(uint32_t uStyle) override
    {
        m_uStyle = uStyle;
        if (!m_pSdl)
            return;
        SDL_SetWindowBordered(m_pSdl, StyleHasFrame(uStyle) ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(m_pSdl, StyleIsResizable(uStyle) ? SDL_TRUE : SDL_FALSE);
        if (uStyle & WSTYLE_VISIBLE)
            SDL_ShowWindow(m_pSdl);
    }

    void Show() override
    {
        if (m_pSdl)
            SDL_ShowWindow(m_pSdl);
    }
    bool IsVisible() const override { return m_pSdl && (SDL_GetWindowFlags(m_pSdl) & SDL_WINDOW_SHOWN) != 0; }
    void Restore() override
    {
        if (m_pSdl)
            SDL_RestoreWindow(m_pSdl);
    }
    bool IsMinimized() const override
    {
        return m_pSdl && (SDL_GetWindowFlags(m_pSdl) & SDL_WINDOW_MINIMIZED) != 0;
    }
    void Focus() override
    {
        if (!m_pSdl)
            return;
        SDL_RaiseWindow(m_pSdl);
        SDL_SetWindowInputFocus(m_pSdl);
    }

    void* GetNativeHandle() const override { return m_pSdl; }

protected:
    void _Close() override
    {
        if (!m_pSdl)
            return;
        SDL_SetWindowData(m_pSdl, kWindowDataName, nullptr);
        SDL_DestroyWindow(m_pSdl);
        m_pSdl = nullptr;
    }

private:
    SDL_Window* m_pSdl;
    uint32_t m_uStyle;
};

class SdlWindowSystem : public WindowSystem
{
public:
    SdlWindowSystem() = default;
    ~SdlWindowSystem() override
    {
        _CloseAll();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last user of SDL also lets go of what SDL keeps for the process
        // (its desktop-bus connection among them).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }

protected:
    std::unique_ptr<Window> _CreateWindow(const std::string& sClassName, const WindowDesc& kDesc) override
    {
        const std::string sTitle = GbkToUtf8(kDesc.caption);
        SDL_Window* pSdl =
            SDL_CreateWindow(sTitle.c_str(), kDesc.x, kDesc.y, kDesc.width > 0 ? kDesc.width : 1,
                             kDesc.height > 0 ? kDesc.height : 1, SdlFlagsOf(kDesc.style));
        if (!pSdl)
            return nullptr;
        return std::unique_ptr<Window>(new SdlWindow(this, sClassName, pSdl, kDesc.style));
    }

    void _PollEvents() override
    {
        SDL_Event kEvent;
        while (SDL_PollEvent(&kEvent))
        {
            if (kEvent.type == SDL_QUIT)
            {
                RequestQuit();
                continue;
            }
            if (kEvent.type != SDL_WINDOWEVENT)
                continue;
            SDL_Window* pSdl = SDL_GetWindowFromID(kEvent.window.windowID);
            Window* pWindow = pSdl ? static_cast<Window*>(SDL_GetWindowData(pSdl, kWindowDataName)) : nullptr;
            if (!pWindow)
                continue;
            const int32_t a = kEvent.window.data1, b = kEvent.window.data2;
            switch (kEvent.window.event)
            {
            case SDL_WINDOWEVENT_CLOSE:
                Deliver(pWindow, WMSG_CLOSE, 0, 0);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                Deliver(pWindow, WMSG_PAINT, 0, 0);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                Deliver(pWindow, WMSG_SIZE, 0, PackPair(a, b));
                break;
            case SDL_WINDOWEVENT_MOVED:
                Deliver(pWindow, WMSG_MOVE, 0, PackPair(a, b));
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                Deliver(pWindow, WMSG_SETFOCUS, 0, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                Deliver(pWindow, WMSG_KILLFOCUS, 0, 0);
                break;
            default:
                break;
            }
        }
    }
};

} // namespace

std::unique_ptr<WindowSystem> OpenSdlWindowSystem(std::string* psError)
{
    // A closed window goes through its procedure, which may keep it open;
    // only the desktop's own quit request ends the program directly.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        if (psError)
            *psError = SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<WindowSystem>(new SdlWindowSystem());
}

} // namespace plat
