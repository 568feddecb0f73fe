// Windows and the event pump behind them.
//
// A window system registers window classes (a name and a window procedure),
// creates windows from a description and takes the waiting events, handing
// each to the procedure of its window's class as a message with the numbers
// the framework knows (WMSG_...). Closing a window asks its procedure
// (WMSG_CLOSE); the default procedure then destroys the window, and its
// procedure sees WMSG_DESTROY on the way. A posted quit, or the desktop's own
// quit request (SDL_QUIT: the session ends, SIGINT, SIGTERM), makes the pump
// answer true.
//
// The window objects stay allocated until the window system goes, also after
// they were destroyed, so that a handle kept by a caller never dangles: a
// destroyed window only reports IsDestroyed and ignores every request.
//
// OpenSdlWindowSystem gives the SDL2 implementation; tests of callers derive
// a fake from WindowSystem and Window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat
{

// Message numbers delivered to window procedures.
enum WindowMessage : uint32_t
{
    WMSG_DESTROY = 2,
    WMSG_MOVE = 3, // lParam: y << 16 | x of the client area (16 bits each)
    WMSG_SIZE = 5, // lParam: height << 16 | width of the client area
    WMSG_SETFOCUS = 7,
    WMSG_KILLFOCUS = 8,
    WMSG_PAINT = 15,
    WMSG_CLOSE = 16,
    WMSG_QUIT = 18,
    WMSG_ACTIVATEAPP = 28,
};

// Window style bits as the framework's descriptions carry them.
enum WindowStyle : uint32_t
{
    WSTYLE_POPUP = 0x80000000u,
    WSTYLE_VISIBLE = 0x10000000u,
    WSTYLE_CAPTION = 0x00C00000u,
    WSTYLE_SYSMENU = 0x00080000u,
    WSTYLE_THICKFRAME = 0x00040000u,
    WSTYLE_MINIMIZEBOX = 0x00020000u,
    WSTYLE_MAXIMIZEBOX = 0x00010000u,
    WSTYLE_OVERLAPPEDWINDOW = 0x00CF0000u,
};

// Whether a style asks for a frame with a title bar (a popup has none), and
// whether the frame lets the user resize the window.
inline bool StyleHasFrame(uint32_t uStyle)
{
    return !(uStyle & WSTYLE_POPUP) && (uStyle & WSTYLE_CAPTION) != 0;
}
inline bool StyleIsResizable(uint32_t uStyle)
{
    return StyleHasFrame(uStyle) && (uStyle & WSTYLE_THICKFRAME) != 0;
}

struct WindowRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

struct WindowDesc
{
    int32_t x = 0, y = 0;              // the window's top-left corner on the screen
    int32_t width = 640, height = 480; // the client area; the frame comes on top
    uint32_t style = WSTYLE_OVERLAPPEDWINDOW;
    std::string caption; // the system's 8-bit (GBK) text
};

class Window;
class WindowSystem;

// A window procedure: (window, message, wParam, lParam) -> result.
typedef intptr_t (*WindowProc)(Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam);

class Window
{
public:
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowSystem* GetSystem() const { return m_pSystem; }
    const std::string& GetClassName() const { return m_sClassName; }
    bool IsDestroyed() const { return m_bDestroyed; }

    // The client area at 0, 0, and the whole window with its frame in screen
    // coordinates. Empty rectangles once destroyed.
    virtual WindowRect GetClientRect() const = 0;
    virtual WindowRect GetWindowRect() const = 0;
    virtual uint32_t GetStyle() const = 0;
    // A new frame (or none); WSTYLE_VISIBLE also shows the window.
    virtual void SetStyle(uint32_t uStyle) = 0;
    virtual void Show() = 0;
    virtual bool IsVisible() const = 0;
    virtual void Restore() = 0;
    virtual bool IsMinimized() const = 0;
    // Raises the window and gives it the keyboard.
    virtual void Focus() = 0;
    // The desktop's window (an SDL_Window* of the SDL system) for the layers
    // that draw into it; null once destroyed.
    virtual void* GetNativeHandle() const = 0;

protected:
    Window(WindowSystem* pSystem, const std::string& sClassName)
        : m_pSystem(pSystem), m_sClassName(sClassName)
    {
    }
    // Releases what the window holds of the desktop; called once.
    virtual void _Close() = 0;

private:
    friend class WindowSystem;
    WindowSystem* m_pSystem;
    std::string m_sClassName;
    bool m_bDestroyed = false;
};

class WindowSystem
{
public:
    virtual ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // False for an empty name, a null procedure or a name already taken.
    bool RegisterClass(const std::string& sName, WindowProc pfnProc);
    // False when the name is not registered. Windows of the class keep working
    // but receive nothing further.
    bool UnregisterClass(const std::string& sName);
    bool IsClassRegistered(const std::string& sName) const;

    // A new window of a registered class, hidden until Show; null when the
    // class is unknown or the desktop refuses the window.
    Window* CreateWindow(const std::string& sClassName, const WindowDesc& kDesc);
    // WMSG_DESTROY to the window's procedure, then the window goes from the
    // desktop. Nothing for null or a window destroyed already.
    void DestroyWindow(Window* pWindow);

    // Calls the procedure of the window's class (0 when it has none).
    intptr_t SendMessage(Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam);
    // What a procedure returns for a message it leaves alone: WMSG_CLOSE
    // destroys the window; everything else answers 0.
    intptr_t DefWindowProc(Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam);

    // The next pump answers true (and the exit code is kept).
    void PostQuit(int iExitCode);
    bool IsQuitPosted() const { return m_bQuitPosted; }
    int GetQuitCode() const { return m_iQuitCode; }

    // Dispatches every waiting event; true when a quit was posted or asked for
    // since the last pump.
    bool PumpMessages();

    // Windows made so far, destroyed ones included, in creation order.
    int GetWindowCount() const { return int(m_vecWindows.size()); }
    Window* GetWindow(int iIndex) const;

protected:
    WindowSystem() = default;

    // The desktop's window for a description; null when it refuses one.
    virtual std::unique_ptr<Window> _CreateWindow(const std::string& sClassName, const WindowDesc& kDesc) = 0;
    // Hands the waiting events to Deliver / RequestQuit.
    virtual void _PollEvents() = 0;

    // For _PollEvents: a message for a window of this system (ignored for
    // windows it does not know or that are destroyed).
    void Deliver(Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam);
    void RequestQuit() { PostQuit(0); }
    // Releases every window still open (a derived destructor calls it while
    // its desktop connection is still up).
    void _CloseAll();

private:
    struct ClassEntry
    {
        std::string sName;
        WindowProc pfnProc;
    };
    const ClassEntry* _FindClass(const std::string& sName) const;
    bool _Owns(const Window* pWindow) const;

    std::vector<ClassEntry> m_vecClasses;
    std::vector<std::unique_ptr<Window>> m_vecWindows;
    bool m_bQuitPosted = false;
    int m_iQuitCode = 0;
};

// The SDL2 window system. Null when no display can be opened (no X server,
// no video driver), with the reason in *psError when given. The video part
// of SDL stays up while the object lives.
std::unique_ptr<WindowSystem> OpenSdlWindowSystem(std::string* psError);

// The system's 8-bit (GBK) text as UTF-8 for the desktop; bytes that are not
// GBK become '?'.
std::string GbkToUtf8(const std::string& sText);

} // namespace plat
