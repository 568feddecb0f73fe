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
#include <mutex>
#include <string>
#include <vector>

namespace plat
{

// Message numbers delivered to window procedures.
enum WindowMessage : uint32_t
{
    WMSG_DESTROY = 2,
    WMSG_MOVE = 3,     // lParam: y << 16 | x of the client area (16 bits each)
    WMSG_SIZE = 5,     // lParam: height << 16 | width of the client area; wParam SIZE_MINIMIZED
    WMSG_ACTIVATE = 6, // wParam: 0 deactivated, 1 activated
    WMSG_SETFOCUS = 7,
    WMSG_KILLFOCUS = 8,
    WMSG_PAINT = 15,
    WMSG_CLOSE = 16,
    WMSG_QUIT = 18,
    WMSG_ACTIVATEAPP = 28,
    // Keys: wParam the key code, a PC set-1 scan code with 0x80 added for an
    // extended key (right Ctrl 0x9D, cursor up 0xC8). Repeats arrive as
    // presses; keys with Alt, and F10, are the desktop's and do not arrive.
    WMSG_KEYDOWN = 0x100,
    WMSG_KEYUP = 0x101,
    WMSG_CHAR = 0x102, // wParam: one UTF-16 unit of typed text
    WMSG_IME_STARTCOMPOSITION = 0x10D,
    WMSG_IME_ENDCOMPOSITION = 0x10E,
    // Mouse: lParam y << 16 | x in the client area (signed 16 bits each).
    WMSG_MOUSEMOVE = 0x200,
    WMSG_LBUTTONDOWN = 0x201,
    WMSG_LBUTTONUP = 0x202,
    WMSG_RBUTTONDOWN = 0x204,
    WMSG_RBUTTONUP = 0x205,
    WMSG_MBUTTONDOWN = 0x207,
    WMSG_MBUTTONUP = 0x208,
    WMSG_MOUSEWHEEL = 0x20A, // wParam high word: signed delta, 120 a notch
    WMSG_XBUTTONDOWN = 0x20B,
    WMSG_XBUTTONUP = 0x20C,
    WMSG_USER = 0x400, // the first message number of a program's own
};

enum : uintptr_t
{
    SIZE_MINIMIZED = 1
};

// The OpenGL pixel format a window is made with (when bOpenGL is set).
struct GlPixelFormat
{
    bool bOpenGL = false;
    int iColorBits = 8; // per colour channel
    int iAlphaBits = 8;
    int iDepthBits = 24;
    int iStencilBits = 8;
    bool bDoubleBuffer = true;
    int iSamples = 0; // multisample samples; 0 none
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
    // A window whose face is an image the program composes (PresentImage): it
    // shows the image's alpha with per-pixel alpha where the desktop allows (an
    // ARGB visual under a compositor), else as a shape cut by the alpha, else
    // opaque; the window system picks the mode once, for all such windows.
    bool bPresented = false;
    // Set before the window is made. Without a matching visual the format is
    // relaxed step by step: samples halved down to none, then no alpha, no
    // stencil, a 16-bit depth buffer; GetGlFormat tells what was obtained.
    GlPixelFormat glFormat;
};

// Tests only: a format the filter refuses counts as not offered by the desktop.
typedef bool (*GlFormatFilter)(const GlPixelFormat& kFormat);
void SetGlFormatFilter(GlFormatFilter pfnFilter);

// The current context's entry points and swap interval (0 on success), for
// the engine's entry-point table.
void* GlGetProcAddress(const char* pcName);
int GlSetSwapInterval(int iInterval);

// How a window made with bPresented shows its image (PRESENT_NONE: it cannot).
enum PresentMode
{
    PRESENT_NONE = 0,
    PRESENT_ALPHA = 1,
    PRESENT_SHAPED = 2,
    PRESENT_OPAQUE = 3,
};
const char* PresentModeName(int iMode);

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
    // The desktop's number for the window (SDL's window id); 0 without one.
    virtual uint32_t GetNativeId() const { return 0; }

    // One word of the owner's (a pointer to its own object).
    uintptr_t GetUserData() const { return m_uUserData; }
    void SetUserData(uintptr_t uData) { m_uUserData = uData; }

    // Placement of the whole window on the screen, and the client size.
    virtual bool Move(int32_t iX, int32_t iY) { return false; }
    virtual bool Resize(int32_t iWidth, int32_t iHeight) { return false; }
    virtual void SetTitle(const std::string& sCaption) {}
    // An icon from RGBA pixels, top row first.
    virtual bool SetIcon(const uint8_t* pRgba, int32_t iWidth, int32_t iHeight) { return false; }
    // The desktop's full screen at its current mode (no mode change), or back.
    virtual bool SetDesktopFullScreen(bool bOn) { return false; }

    // A window made with bPresented: shows the premultiplied ARGB32 image (rows
    // iStride bytes apart) as its face, at its size; false when it cannot.
    virtual bool PresentImage(const uint8_t* pPixels, int32_t iWidth, int32_t iHeight, int32_t iStride)
    {
        return false;
    }
    virtual int GetPresentMode() const { return PRESENT_NONE; }
    // A press anywhere in the window drags the whole window (the desktop moves it).
    virtual bool SetDragAnywhere(bool bOn) { return false; }
    // What the desktop shows of the client area, as ARGB32 rows (for checks);
    // false when it cannot be read.
    virtual bool ReadScreenPixels(std::vector<uint32_t>& rPixels, int32_t& rWidth, int32_t& rHeight) const
    {
        return false;
    }

    // The OpenGL context of a window made with a pixel format: one
    // compatibility context, current on the calling thread once made.
    virtual bool CreateGlContext() { return false; }
    virtual bool MakeGlCurrent() { return false; }
    virtual void SwapGl() {}
    virtual void DeleteGlContext() {}
    virtual bool HasGlContext() const { return false; }
    virtual GlPixelFormat GetGlFormat() const { return GlPixelFormat(); }

protected:
    Window(WindowSystem* pSystem, const std::string& sClassName)
        : m_pSystem(pSystem), m_sClassName(sClassName)
    {
    }
    uintptr_t m_uUserData = 0;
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

    // Queues a message for the window's procedure at the next pump; safe from
    // any thread.
    void PostMessage(Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam);

    // Dispatches the posted messages, then every waiting event; true when a
    // quit was posted or asked for since the last pump.
    bool PumpMessages();
    // The same, but first waits up to uMilliseconds for an event when none is
    // waiting and nothing is posted.
    bool WaitMessages(uint32_t uMilliseconds);

    // The desktop's size; false when it is not known.
    virtual bool GetScreenSize(int32_t& iWidth, int32_t& iHeight) const { return false; }
    // What of the desktop windows may use (without panels and docks); false
    // when it is not known.
    virtual bool GetWorkAreaSize(int32_t& iWidth, int32_t& iHeight) const { return false; }
    // Forces the mouse cursor shown or hidden; the default is the arrow.
    virtual void ShowCursor(bool bShow) {}

    // Windows made so far, destroyed ones included, in creation order.
    int GetWindowCount() const { return int(m_vecWindows.size()); }
    Window* GetWindow(int iIndex) const;

protected:
    WindowSystem() = default;

    // The desktop's window for a description; null when it refuses one.
    virtual std::unique_ptr<Window> _CreateWindow(const std::string& sClassName, const WindowDesc& kDesc) = 0;
    // Hands the waiting events to Deliver / RequestQuit.
    virtual void _PollEvents() = 0;
    // Returns when an event waits or the time is up; the default does not wait.
    virtual void _WaitEvents(uint32_t uMilliseconds) {}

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

    struct Posted
    {
        Window* pWindow;
        uint32_t uMessage;
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::vector<ClassEntry> m_vecClasses;
    std::vector<std::unique_ptr<Window>> m_vecWindows;
    std::mutex m_postLock;
    std::vector<Posted> m_vecPosted;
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
// UTF-8 from the desktop as the system's GBK text; characters GBK lacks become '?'.
std::string Utf8ToGbk(const std::string& sText);

// Fills the message-box, yes/no question, assertion-question and clipboard hooks from SDL while
// its video is up (an open SDL window system): the clipboard always, converting
// GBK and UTF-8; SDL boxes only when bMessageBoxes (the client's "MessageBoxes"
// setting), else the headless defaults that log and answer at once. The SDL
// window system restores the defaults when it closes.
void InstallSdlDesktopHooks(bool bMessageBoxes);

} // namespace plat
