// The window system on SDL2. Every SDL window carries a pointer to its Window
// object, so that events find their window by the SDL window id.
#include "platform/Window.h"

#include "platform/AssertQuestion.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/TerminalText.h"
#include "platform/X11Desktop.h"

#include <SDL.h>

#include <SDL_shape.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace plat
{
namespace
{

// Key under which each SDL window stores its SdlWindow pointer. _WindowOf reads it back, and
// _Close clears it before destroying the SDL window, so a late event for that id finds no object.
const char* const kWindowDataName = "plat.window";
// Consulted by _CreateWindow for each GL candidate format; null accepts every candidate.
GlFormatFilter s_pfnFormatFilter = nullptr;

#if defined(__SANITIZE_ADDRESS__)
// Set only under AddressSanitizer, detected by GCC's macro or by Clang's __has_feature.
#define PLAT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAT_LEAK_CHECKED 1
#endif
#endif

// Builds that check leaks at exit keep every library SDL has loaded mapped
// to the end. SDL unloads the GL driver with the last GL window (and the X
// libraries with its video), and a block the driver keeps for the process
// is then reported with no library's name in its stack, out of reach of the
// suppressions that name the driver. Called before each step of SDL that
// may unload something.
void KeepLibrariesForLeakCheck()
{
#ifdef PLAT_LEAK_CHECKED
    // The main program, which reports an empty name, is skipped. Later, RTLD_NOLOAD reopens only
    // objects that are already loaded, and RTLD_NODELETE keeps each one mapped even after SDL's
    // own dlclose.
    std::vector<std::string> vecNames;
    dl_iterate_phdr(
        [](dl_phdr_info* pInfo, size_t, void* pNames)
        {
            if (pInfo->dlpi_name && pInfo->dlpi_name[0])
                static_cast<std::vector<std::string>*>(pNames)->push_back(pInfo->dlpi_name);
            return 0;
        },
        &vecNames);
    // Promoted outside the walk, which holds the loader's lock.
    for (const std::string& sName : vecNames)
        dlopen(sName.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

// SDL scancodes to PC set-1 key codes (extended keys with 0x80); 0: not a key
// the engine knows.
uint8_t KeyCodeOf(SDL_Scancode e)
{
    // Letters, digits, F1 to F10 and keypad 1 to 9 lie in contiguous runs of SDL scancodes and are
    // mapped by offset or a small table. Every other key is found by a linear search of the table
    // below.
    if (e >= SDL_SCANCODE_A && e <= SDL_SCANCODE_Z)
    {
        static const uint8_t s_auLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return s_auLetters[e - SDL_SCANCODE_A];
    }
    // SDL_SCANCODE_1 gives 0x02, and SDL_SCANCODE_0, the last of the run, gives 0x0B.
    if (e >= SDL_SCANCODE_1 && e <= SDL_SCANCODE_0)
        return uint8_t(0x02 + (e - SDL_SCANCODE_1));
    // F1 gives 0x3B and F10 gives 0x44. F11 and F12 are in the table below, because their codes do
    // not continue this run.
    if (e >= SDL_SCANCODE_F1 && e <= SDL_SCANCODE_F10)
        return uint8_t(0x3B + (e - SDL_SCANCODE_F1));
    // Keypad 0 is not in this run; it is in the table below.
    if (e >= SDL_SCANCODE_KP_1 && e <= SDL_SCANCODE_KP_9)
    {
        static const uint8_t s_auPad[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        return s_auPad[e - SDL_SCANCODE_KP_1];
    }
    static const struct
    {
        SDL_Scancode e;
        uint8_t u;
    } s_aKeys[] = {
        {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_ESCAPE, 0x01},
        {SDL_SCANCODE_BACKSPACE, 0x0E},
        {SDL_SCANCODE_TAB, 0x0F},
        {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_MINUS, 0x0C},
        {SDL_SCANCODE_EQUALS, 0x0D},
        {SDL_SCANCODE_LEFTBRACKET, 0x1A},
        {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
        {SDL_SCANCODE_BACKSLASH, 0x2B},
        {SDL_SCANCODE_SEMICOLON, 0x27},
        {SDL_SCANCODE_APOSTROPHE, 0x28},
        {SDL_SCANCODE_GRAVE, 0x29},
        {SDL_SCANCODE_COMMA, 0x33},
        {SDL_SCANCODE_PERIOD, 0x34},
        {SDL_SCANCODE_SLASH, 0x35},
        {SDL_SCANCODE_CAPSLOCK, 0x3A},
        {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_PRINTSCREEN, 0xB7},
        {SDL_SCANCODE_SCROLLLOCK, 0x46},
        {SDL_SCANCODE_PAUSE, 0xC5},
        {SDL_SCANCODE_INSERT, 0xD2},
        {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_PAGEUP, 0xC9},
        {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_END, 0xCF},
        {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_RIGHT, 0xCD},
        {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_DOWN, 0xD0},
        {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37},
        {SDL_SCANCODE_KP_MINUS, 0x4A},
        {SDL_SCANCODE_KP_PLUS, 0x4E},
        {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_KP_0, 0x52},
        {SDL_SCANCODE_KP_PERIOD, 0x53},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
        {SDL_SCANCODE_APPLICATION, 0xDD},
        {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_LGUI, 0xDB},
        {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_RGUI, 0xDC},
    };
    // A key missing from the table gives 0, and _Input then drops it without a message.
    for (const auto& k : s_aKeys)
        if (k.e == e)
            return k.u;
    return 0;
}

// UTF-8 text to UTF-16 units; a malformed byte is skipped.
std::vector<uint16_t> Utf16Of(const char* pc)
{
    std::vector<uint16_t> v;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pc);
    while (*p)
    {
        uint32_t c = *p, n = 0;
        // The lead byte fixes how many continuation bytes follow and keeps only its payload bits.
        // A byte that cannot lead is skipped on its own.
        if (c < 0x80)
            n = 0;
        else if ((c & 0xE0) == 0xC0)
            c &= 0x1F, n = 1;
        else if ((c & 0xF0) == 0xE0)
            c &= 0x0F, n = 2;
        else if ((c & 0xF8) == 0xF0)
            c &= 0x07, n = 3;
        else
        {
            ++p;
            continue;
        }
        ++p;
        bool bOk = true;
        for (uint32_t i = 0; i < n; ++i, ++p)
        {
            // A bad continuation byte drops the character but is not consumed, so it is read again
            // as a possible lead. A string that ends mid-character stops at its terminator.
            if ((*p & 0xC0) != 0x80)
            {
                bOk = false;
                break;
            }
            c = c << 6 | (*p & 0x3F);
        }
        if (!bOk || c > 0x10FFFF)
            continue;
        // U+1F600 minus 0x10000 is 0xF600, which gives the pair 0xD83D and 0xDE00.
        if (c >= 0x10000)
        {
            c -= 0x10000;
            v.push_back(uint16_t(0xD800 + (c >> 10)));
            v.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
        }
        else
            v.push_back(uint16_t(c));
    }
    return v;
}

// The formats to try, best first: the request, samples halved down to none,
// then no alpha, no stencil, a 16-bit depth buffer.
std::vector<GlPixelFormat> FormatsToTry(const GlPixelFormat& kWanted)
{
    std::vector<GlPixelFormat> v;
    GlPixelFormat k = kWanted;
    // A request with 8 samples gives candidates with 8, 4, 2, 1 and 0 samples, then no alpha, then
    // no stencil as well, then also a 16-bit depth: eight in all. A request with 6 samples halves
    // to 6, 3 and 1. Each step keeps the reductions before it.
    for (int i = kWanted.iSamples; i > 0; i >>= 1)
    {
        k.iSamples = i;
        v.push_back(k);
    }
    k.iSamples = 0;
    v.push_back(k);
    k.iAlphaBits = 0;
    v.push_back(k);
    k.iStencilBits = 0;
    v.push_back(k);
    k.iDepthBits = 16;
    v.push_back(k);
    return v;
}

void SetGlAttributes(const GlPixelFormat& k)
{
    // SDL reads these attributes when a GL window or context is made, so they are set right before
    // each creation. The one colour size goes to red, green and blue.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, k.iColorBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, k.iColorBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, k.iColorBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, k.iAlphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, k.iDepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, k.iStencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, k.bDoubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, k.iSamples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, k.iSamples);
    // The compatibility profile is requested for every format.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

uint32_t SdlFlagsOf(uint32_t uStyle)
{
    // Windows are created hidden. SdlWindow shows one through Show, or through SetStyle with
    // WSTYLE_VISIBLE.
    uint32_t uFlags = SDL_WINDOW_HIDDEN;
    if (!StyleHasFrame(uStyle))
        uFlags |= SDL_WINDOW_BORDERLESS;
    if (StyleIsResizable(uStyle))
        uFlags |= SDL_WINDOW_RESIZABLE;
    return uFlags;
}

intptr_t PackPair(int32_t iLow, int32_t iHigh)
{
    // The low 16 bits of each value are kept, with the high value shifted up. PackPair(-1, 2) is
    // 0x0002FFFF, and reading each half as a signed 16-bit value gives -1 and 2 back.
    return intptr_t((uint32_t(iHigh) & 0xFFFFu) << 16 | (uint32_t(iLow) & 0xFFFFu));
}

// Wraps one SDL window, optionally with a GL context or a software-presented image. A null m_pSdl
// means closed, and each method tests it first, so calls after _Close do nothing or return false.
class SdlWindow : public Window
{
public:
    SdlWindow(WindowSystem* pSystem, const std::string& sClassName, SDL_Window* pSdl, uint32_t uStyle,
              const GlPixelFormat& kFormat)
        : Window(pSystem, sClassName), m_pSdl(pSdl), m_uStyle(uStyle), m_kFormat(kFormat)
    {
        // This back-pointer lets _WindowOf map event window ids to this object until _Close clears
        // it.
        SDL_SetWindowData(m_pSdl, kWindowDataName, this);
    }

    bool Move(int32_t iX, int32_t iY) override
    {
        if (!m_pSdl)
            return false;
        SDL_SetWindowPosition(m_pSdl, iX, iY);
        return true;
    }
    bool Resize(int32_t iWidth, int32_t iHeight) override
    {
        if (!m_pSdl || iWidth <= 0 || iHeight <= 0)
            return false;
        SDL_SetWindowSize(m_pSdl, iWidth, iHeight);
        return true;
    }
    void SetTitle(const std::string& sCaption) override
    {
        if (m_pSdl)
            SDL_SetWindowTitle(m_pSdl, GbkToUtf8(sCaption).c_str());
    }
    bool SetIcon(const uint8_t* pRgba, int32_t iWidth, int32_t iHeight) override
    {
        if (!m_pSdl || !pRgba || iWidth <= 0 || iHeight <= 0)
            return false;
        // The surface borrows pRgba without copying and is freed right after SDL_SetWindowIcon, so
        // pRgba need only live for this call.
        SDL_Surface* pSurface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(pRgba), iWidth, iHeight, 32, iWidth * 4, SDL_PIXELFORMAT_ABGR8888);
        if (!pSurface)
            return false;
        SDL_SetWindowIcon(m_pSdl, pSurface);
        SDL_FreeSurface(pSurface);
        return true;
    }
    bool SetDesktopFullScreen(bool bOn) override
    {
        return m_pSdl && SDL_SetWindowFullscreen(m_pSdl, bOn ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    }

    bool CreateGlContext() override
    {
        // A second context, or one for a window not made for OpenGL, is refused. The attributes
        // are set again because SDL keeps them globally, and another window may have changed them
        // since.
        if (!m_pSdl || m_pContext || !m_kFormat.bOpenGL)
            return false;
        SetGlAttributes(m_kFormat);
        m_pContext = SDL_GL_CreateContext(m_pSdl); // current once made
        return m_pContext != nullptr;
    }
    bool MakeGlCurrent() override { return m_pContext && SDL_GL_MakeCurrent(m_pSdl, m_pContext) == 0; }
    void SwapGl() override
    {
        if (m_pSdl && m_pContext)
            SDL_GL_SwapWindow(m_pSdl);
    }
    void DeleteGlContext() override
    {
        if (!m_pContext)
            return;
        // The context is released from the calling thread before it is deleted, so that thread is
        // not left with a deleted context current.
        SDL_GL_MakeCurrent(m_pSdl, nullptr);
        SDL_GL_DeleteContext(m_pContext);
        m_pContext = nullptr;
    }
    bool HasGlContext() const override { return m_pContext != nullptr; }
    GlPixelFormat GetGlFormat() const override { return m_kFormat; }
    // The GL context and the SDL window are released here even if the owner never closed them; the
    // qualified call names SdlWindow's own _Close.
    ~SdlWindow() override { SdlWindow::_Close(); }

    WindowRect GetClientRect() const override
    {
        WindowRect kRect;
        // Only right and bottom are filled, with the client width and height.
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
        // A window at (100, 50), 640 by 480, with a 30-pixel title bar and 1-pixel sides and
        // bottom gives left 99, top 20, right 741 and bottom 531.
        kRect.left = x - iLeft;
        kRect.top = y - iTop;
        kRect.right = x + w + iRight;
        kRect.bottom = y + h + iBottom;
        return kRect;
    }

    uint32_t GetStyle() const override { return m_uStyle; }

    void SetStyle(uint32_t uStyle) override
    {
        // The style is stored even without an SDL window, so GetStyle still reports it. Clearing
        // WSTYLE_VISIBLE does not hide a window that is shown.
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
        // The window is raised first and then asked for input focus.
        SDL_RaiseWindow(m_pSdl);
        SDL_SetWindowInputFocus(m_pSdl);
    }

    // The handle is the SDL_Window pointer itself. GetNativeId gives SDL's window id, or 0 once
    // the window is closed.
    void* GetNativeHandle() const override { return m_pSdl; }
    uint32_t GetNativeId() const override { return m_pSdl ? SDL_GetWindowID(m_pSdl) : 0; }

    bool PresentImage(const uint8_t* pPixels, int32_t iWidth, int32_t iHeight, int32_t iStride) override
    {
        // Only windows made by _CreatePresented have a present mode. The image needs at least 4
        // bytes per pixel in each row and must match the window's current size exactly, or nothing
        // is drawn.
        if (!m_pSdl || m_iPresentMode == PRESENT_NONE || !pPixels || iWidth <= 0 || iHeight <= 0 ||
            iStride < iWidth * 4)
            return false;
        int w = 0, h = 0;
        SDL_GetWindowSize(m_pSdl, &w, &h);
        if (w != iWidth || h != iHeight)
            return false;
        // Shaped and opaque windows show colours without alpha: a shaped one the
        // straight colour inside its shape, an opaque one the image over black.
        std::vector<uint32_t> vecRows((size_t)iWidth * iHeight);
        for (int32_t y = 0; y < iHeight; ++y)
        {
            const uint32_t* pRow = reinterpret_cast<const uint32_t*>(pPixels + (size_t)y * iStride);
            for (int32_t x = 0; x < iWidth; ++x)
            {
                uint32_t p = pRow[x];
                const uint32_t a = p >> 24;
                // For a shaped window each channel becomes channel * 255 / alpha, rounded and
                // capped at 255: alpha 128 with red 64 gives (64*255+64)/128 = 128. In alpha mode
                // pixels pass through unchanged.
                if (m_iPresentMode == PRESENT_SHAPED && a > 0 && a < 255)
                {
                    auto ch = [&](int s)
                    { return std::min(255u, (((p >> s) & 0xFF) * 255 + a / 2) / a) << s; };
                    p = a << 24 | ch(16) | ch(8) | ch(0);
                }
                else if (m_iPresentMode == PRESENT_OPAQUE)
                    p |= 0xFF000000u;
                vecRows[(size_t)y * iWidth + x] = p;
            }
        }
        // SDL shapes a window only before its surface exists, and making the
        // surface puts a shaped window back where it waited off the screen for
        // its shape: the first shape comes first and the window moves after.
        // Later shapes are tried, and the first stays when SDL refuses them.
        const bool bFirstShape = m_iPresentMode == PRESENT_SHAPED && m_vecMask.empty();
        // If the very first shape fails, nothing is drawn and the mask stays empty, so the next
        // call tries again as a first shape.
        if (bFirstShape && !_Shape(vecRows, iWidth, iHeight))
            return false;
        if (m_iPresentMode == PRESENT_SHAPED && !bFirstShape)
            _Shape(vecRows, iWidth, iHeight);
        // Getting the surface is what moves a shaped window back on screen, so the position
        // recorded by SetPresentMode is applied after it.
        SDL_Surface* pSurface = SDL_GetWindowSurface(m_pSdl);
        if (bFirstShape)
            SDL_SetWindowPosition(m_pSdl, m_iShapedX, m_iShapedY);
        if (!pSurface || SDL_LockSurface(pSurface) != 0)
            return false;
        // SDL converts the prepared ARGB rows into whatever format the window surface has,
        // following its pitch.
        const int iResult =
            SDL_ConvertPixels(iWidth, iHeight, SDL_PIXELFORMAT_ARGB8888, vecRows.data(), iWidth * 4,
                              pSurface->format->format, pSurface->pixels, pSurface->pitch);
        SDL_UnlockSurface(pSurface);
        return iResult == 0 && SDL_UpdateWindowSurface(m_pSdl) == 0;
    }
    int GetPresentMode() const override { return m_pSdl ? m_iPresentMode : PRESENT_NONE; }
    bool SetDragAnywhere(bool bOn) override
    {
        // The hit test marks every point as draggable, so pressing anywhere moves the window;
        // passing null turns it off.
        return m_pSdl && SDL_SetWindowHitTest(m_pSdl, bOn ? &DragAnywhere : nullptr, nullptr) == 0;
    }
    bool ReadScreenPixels(std::vector<uint32_t>& rPixels, int32_t& rWidth, int32_t& rHeight) const override
    {
        return m_pSdl && X11ReadWindowPixels(m_pSdl, rPixels, rWidth, rHeight);
    }
    // _CreatePresented calls this right after construction. iX and iY are where a shaped window
    // goes once it has its first shape.
    void SetPresentMode(int iMode, int32_t iX, int32_t iY)
    {
        m_iPresentMode = iMode;
        m_iShapedX = iX;
        m_iShapedY = iY;
    }

protected:
    void _Close() override
    {
        if (!m_pSdl)
            return;
        DeleteGlContext();
        // The order matters. The context goes while its window still exists, the back-pointer is
        // cleared, and libraries are pinned before SDL may unload the GL driver along with the
        // last GL window.
        SDL_SetWindowData(m_pSdl, kWindowDataName, nullptr);
        KeepLibrariesForLeakCheck();
        SDL_DestroyWindow(m_pSdl);
        m_pSdl = nullptr;
    }

private:
    static SDL_HitTestResult DragAnywhere(SDL_Window*, const SDL_Point*, void*)
    {
        return SDL_HITTEST_DRAGGABLE;
    }

    // The window's shape from the alpha channel, set again only when it changed.
    bool _Shape(const std::vector<uint32_t>& vecPixels, int32_t iWidth, int32_t iHeight)
    {
        std::vector<uint8_t> vecMask(vecPixels.size());
        // Alpha of 128 or more is inside the shape, the same cutoff given to SDL below, so the
        // stored mask matches what SDL applied.
        for (size_t i = 0; i < vecPixels.size(); ++i)
            vecMask[i] = (vecPixels[i] >> 24) >= 128 ? 1 : 0;
        // An unchanged outline skips SDL_SetWindowShape, so repeated frames cost only this
        // comparison.
        if (vecMask == m_vecMask)
            return true;
        SDL_Surface* pShape =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(vecPixels.data()), iWidth, iHeight, 32,
                                               iWidth * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!pShape)
            return false;
        SDL_WindowShapeMode kMode;
        kMode.mode = ShapeModeBinarizeAlpha;
        kMode.parameters.binarizationCutoff = 128;
        const bool bOk = SDL_SetWindowShape(m_pSdl, pShape, &kMode) == 0;
        SDL_FreeSurface(pShape);
        if (bOk)
            m_vecMask.swap(vecMask);
        return bOk;
    }

    SDL_Window* m_pSdl;
    // PRESENT_NONE for ordinary windows; SetPresentMode sets it for presented ones.
    int m_iPresentMode = PRESENT_NONE;
    int32_t m_iShapedX = 0, m_iShapedY = 0;
    // The last mask SDL accepted. It stays empty until the first shape is set, which is how
    // PresentImage recognises the first frame.
    std::vector<uint8_t> m_vecMask;
    uint32_t m_uStyle;
    GlPixelFormat m_kFormat; // as obtained
    SDL_GLContext m_pContext = nullptr;
};

void SdlMessageBox(const char* pcTitle, const char* pcText)
{
    pcTitle = pcTitle ? pcTitle : "";
    pcText = pcText ? pcText : "";
    // A box that cannot be drawn (no fonts, a lost display) still leaves its text.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, GbkToUtf8(pcTitle).c_str(),
                                 GbkToUtf8(pcText).c_str(), nullptr) != 0)
    {
        std::fprintf(stderr, "%s: %s\n", TerminalText(pcTitle).c_str(), TerminalText(pcText).c_str());
        // SDL's reason follows the text, so a box that could not be shown can be told from one the
        // user dismissed.
        std::fprintf(stderr, "(the message box could not be shown: %s)\n", SDL_GetError());
        std::fflush(stderr);
    }
}

AssertAnswer SdlAssertQuestion(const char* pcCaption, const char* pcText)
{
    // The button ids are the AssertAnswer values themselves, so the pressed id converts straight
    // back. Enter picks Continue and Escape picks Ignore.
    const SDL_MessageBoxButtonData aButtons[3] = {
        {0, ASSERT_ANSWER_BREAK, "Break"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ASSERT_ANSWER_CONTINUE, "Continue"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ASSERT_ANSWER_SILENCE, "Ignore"},
    };
    std::string sCaption = GbkToUtf8(pcCaption ? pcCaption : ""), sText = GbkToUtf8(pcText ? pcText : "");
    SDL_MessageBoxData kData = {
        SDL_MESSAGEBOX_ERROR, nullptr, sCaption.c_str(), sText.c_str(), 3, aButtons, nullptr};
    int iButton = -1;
    // A box that fails, or closes without a button, answers Silence, the same as Escape.
    if (SDL_ShowMessageBox(&kData, &iButton) != 0 || iButton < 0)
        return ASSERT_ANSWER_SILENCE; // the box closed
    return AssertAnswer(iButton);
}

bool SdlAskYesNo(const char* pcTitle, const char* pcText, bool bDefaultYes)
{
    const int iReturn = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT,
              iEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    // With bDefaultYes true, Enter picks Yes and Escape picks No; with it false, No takes both
    // keys. Yes has id 1 and No id 0, so the answer is iButton == 1.
    const SDL_MessageBoxButtonData aButtons[2] = {
        {uint32_t(bDefaultYes ? iReturn : 0), 1, "Yes"},
        {uint32_t(bDefaultYes ? iEscape : iReturn | iEscape), 0, "No"},
    };
    std::string sTitle = GbkToUtf8(pcTitle ? pcTitle : ""), sText = GbkToUtf8(pcText ? pcText : "");
    SDL_MessageBoxData kData = {
        SDL_MESSAGEBOX_INFORMATION, nullptr, sTitle.c_str(), sText.c_str(), 2, aButtons, nullptr};
    int iButton = -1;
    if (SDL_ShowMessageBox(&kData, &iButton) != 0 || iButton < 0)
        return bDefaultYes; // the box could not show, or closed without an answer
    return iButton == 1;
}

bool SdlSetClipboard(const char* pcText)
{
    return pcText && SDL_SetClipboardText(GbkToUtf8(pcText).c_str()) == 0;
}

bool SdlGetClipboard(std::string& sOut)
{
    if (!SDL_HasClipboardText())
        return false;
    // SDL returns an allocated copy, which is freed with SDL_free once it has been converted.
    char* pc = SDL_GetClipboardText();
    if (!pc)
        return false;
    sOut = Utf8ToGbk(pc);
    SDL_free(pc);
    return true;
}

// Owns the windows through the base class and turns SDL's event queue into framework messages. It
// also keeps the IME composition flag and the present mode chosen for presented windows.
class SdlWindowSystem : public WindowSystem
{
public:
    SdlWindowSystem() = default;
    ~SdlWindowSystem() override
    {
        // Nothing of SDL may be called once its video is gone.
        SetMessageBoxHook(nullptr);
        SetQuestionHook(nullptr);
        SetAssertQuestionHook(nullptr);
        SetClipboardHooks(nullptr, nullptr);
        // Windows close before video quits. Libraries are pinned first, since closing the last GL
        // window and quitting video may unload them.
        _CloseAll();
        KeepLibrariesForLeakCheck();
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
        auto create = [&](uint32_t uFlags)
        {
            // Non-positive sizes are raised to 1 before SDL sees them.
            return SDL_CreateWindow(sTitle.c_str(), kDesc.x, kDesc.y, kDesc.width > 0 ? kDesc.width : 1,
                                    kDesc.height > 0 ? kDesc.height : 1, uFlags);
        };
        // Presented windows ignore the GL format and take their own path.
        if (kDesc.bPresented)
            return _CreatePresented(sClassName, kDesc, sTitle);
        if (!kDesc.glFormat.bOpenGL)
        {
            SDL_Window* pSdl = create(SdlFlagsOf(kDesc.style));
            return pSdl ? std::unique_ptr<Window>(
                              new SdlWindow(this, sClassName, pSdl, kDesc.style, kDesc.glFormat))
                        : nullptr;
        }
        // The pixel format belongs to the window: each candidate is a new one.
        for (const GlPixelFormat& k : FormatsToTry(kDesc.glFormat))
        {
            // If the filter vetoes every candidate, or SDL creates none, the result is null. The
            // SdlWindow records the candidate that worked, not the request.
            if (s_pfnFormatFilter && !s_pfnFormatFilter(k))
                continue;
            SetGlAttributes(k);
            if (SDL_Window* pSdl = create(SdlFlagsOf(kDesc.style) | SDL_WINDOW_OPENGL))
                return std::unique_ptr<Window>(new SdlWindow(this, sClassName, pSdl, kDesc.style, k));
        }
        return nullptr;
    }

    bool GetScreenSize(int32_t& iWidth, int32_t& iHeight) const override
    {
        SDL_DisplayMode kMode;
        // Only display 0 is consulted.
        if (SDL_GetDesktopDisplayMode(0, &kMode) != 0)
            return false;
        iWidth = kMode.w;
        iHeight = kMode.h;
        return true;
    }
    bool GetWorkAreaSize(int32_t& iWidth, int32_t& iHeight) const override
    {
        SDL_Rect kBounds;
        if (SDL_GetDisplayUsableBounds(0, &kBounds) != 0)
            return false;
        iWidth = kBounds.w;
        iHeight = kBounds.h;
        return true;
    }
    void ShowCursor(bool bShow) override { SDL_ShowCursor(bShow ? SDL_ENABLE : SDL_DISABLE); }

    void _WaitEvents(uint32_t uMilliseconds) override
    {
        // The cap keeps the timeout within SDL's int. Passing null leaves the waiting event queued
        // for _PollEvents.
        SDL_WaitEventTimeout(nullptr, (int)std::min<uint32_t>(uMilliseconds, 0x7FFFFFFF));
    }

    void _PollEvents() override
    {
        SDL_Event kEvent;
        while (SDL_PollEvent(&kEvent))
        {
            // The desktop's quit request goes to RequestQuit. A window's close button arrives
            // separately, as SDL_WINDOWEVENT_CLOSE.
            if (kEvent.type == SDL_QUIT)
            {
                RequestQuit();
                continue;
            }
            if (kEvent.type != SDL_WINDOWEVENT)
            {
                _Input(kEvent);
                continue;
            }
            Window* pWindow = _WindowOf(kEvent.window.windowID);
            // Events for an id with no object, such as a window being closed, are dropped.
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
                // Size and move events carry the new values packed into the second parameter.
                Deliver(pWindow, WMSG_SIZE, 0, PackPair(a, b));
                break;
            case SDL_WINDOWEVENT_MOVED:
                Deliver(pWindow, WMSG_MOVE, 0, PackPair(a, b));
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                Deliver(pWindow, WMSG_SETFOCUS, 0, 0);
                // Gaining focus sends SETFOCUS and then ACTIVATE with 1; losing it sends KILLFOCUS
                // and then ACTIVATE with 0.
                Deliver(pWindow, WMSG_ACTIVATE, 1, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                Deliver(pWindow, WMSG_KILLFOCUS, 0, 0);
                Deliver(pWindow, WMSG_ACTIVATE, 0, 0);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                // Minimising sends SIZE_MINIMIZED with no size. Restoring sends the current size
                // as an ordinary size change.
                Deliver(pWindow, WMSG_SIZE, SIZE_MINIMIZED, 0);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            {
                int w = 0, h = 0;
                // The restore event carries no size, so the size is read from the window.
                SDL_GetWindowSize(SDL_GetWindowFromID(kEvent.window.windowID), &w, &h);
                Deliver(pWindow, WMSG_SIZE, 0, PackPair(w, h));
                break;
            }
            default:
                break;
            }
        }
    }

private:
    // A borderless window for presented images in the best mode the desktop
    // offers; the mode found for the first one holds for the rest.
    std::unique_ptr<Window> _CreatePresented(const std::string& sClassName, const WindowDesc& kDesc,
                                             const std::string& sTitle)
    {
        const int w = kDesc.width > 0 ? kDesc.width : 1, h = kDesc.height > 0 ? kDesc.height : 1;
        const uint32_t uFlags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
        // The probe runs once per window system: PRESENT_ALPHA when a compositor offers an ARGB
        // visual, else shaped. Each fallback below lowers the mode for every later presented
        // window too.
        if (m_iPresentMode == PRESENT_NONE)
            m_iPresentMode = X11ArgbVisualUnderCompositor() ? PRESENT_ALPHA : PRESENT_SHAPED;
        SDL_Window* pSdl = nullptr;
        if (m_iPresentMode == PRESENT_ALPHA)
        {
            const unsigned long uVisual = X11ArgbVisualUnderCompositor();
            // Resetting the hint right after creation limits it to this one window. A zero visual
            // skips creation and falls back to shaped.
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(uVisual).c_str());
            pSdl = uVisual ? SDL_CreateWindow(sTitle.c_str(), kDesc.x, kDesc.y, w, h, uFlags) : nullptr;
            SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
            // Without an alpha channel in the window's pixels the visual is of no use.
            SDL_Surface* pSurface = pSdl ? SDL_GetWindowSurface(pSdl) : nullptr;
            // The window may get a surface without alpha despite the visual. It is then destroyed
            // and shaped is tried instead.
            if (!pSurface || pSurface->format->Amask == 0)
            {
                if (pSdl)
                {
                    KeepLibrariesForLeakCheck();
                    SDL_DestroyWindow(pSdl);
                }
                pSdl = nullptr;
                m_iPresentMode = PRESENT_SHAPED;
            }
        }
        if (m_iPresentMode == PRESENT_SHAPED)
        {
            // Negative positions are clamped to 0, since SDL_CreateShapedWindow takes unsigned
            // coordinates.
            pSdl = SDL_CreateShapedWindow(sTitle.c_str(), (unsigned)std::max(0, kDesc.x),
                                          (unsigned)std::max(0, kDesc.y), (unsigned)w, (unsigned)h, uFlags);
            // When a shaped window cannot be made, an opaque one is the last resort. If that fails
            // too, the result is null but the mode stays opaque.
            if (!pSdl)
                m_iPresentMode = PRESENT_OPAQUE;
        }
        if (m_iPresentMode == PRESENT_OPAQUE)
            pSdl = SDL_CreateWindow(sTitle.c_str(), kDesc.x, kDesc.y, w, h, uFlags);
        if (!pSdl)
            return nullptr;
        SdlWindow* pWindow = new SdlWindow(this, sClassName, pSdl, kDesc.style, kDesc.glFormat);
        // The requested position is passed on, so a shaped window can be moved there after its
        // first shape.
        pWindow->SetPresentMode(m_iPresentMode, kDesc.x, kDesc.y);
        return std::unique_ptr<Window>(pWindow);
    }

    Window* _WindowOf(uint32_t uId)
    {
        SDL_Window* pSdl = SDL_GetWindowFromID(uId);
        // This depends on the data set in the SdlWindow constructor. It gives null after _Close,
        // or for windows not made here.
        return pSdl ? static_cast<Window*>(SDL_GetWindowData(pSdl, kWindowDataName)) : nullptr;
    }

    // Keys, text, composition, mouse and wheel as the framework's messages.
    void _Input(const SDL_Event& k)
    {
        switch (k.type)
        {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            Window* pWindow = _WindowOf(k.key.windowID);
            uint8_t uCode = KeyCodeOf(k.key.keysym.scancode);
            // Keys without a code, any key with Alt held, and F10 are never delivered.
            if (!pWindow || !uCode || (k.key.keysym.mod & KMOD_ALT) ||
                k.key.keysym.scancode == SDL_SCANCODE_F10)
                return;
            Deliver(pWindow, k.type == SDL_KEYDOWN ? WMSG_KEYDOWN : WMSG_KEYUP, uCode, 0);
            return;
        }
        case SDL_TEXTINPUT:
        {
            Window* pWindow = _WindowOf(k.text.windowID);
            if (!pWindow)
                return;
            // Committed text ends a composition first, so the window sees the end message before
            // the characters.
            if (m_bComposing)
            {
                m_bComposing = false;
                Deliver(pWindow, WMSG_IME_ENDCOMPOSITION, 0, 0);
            }
            // One WMSG_CHAR is sent per UTF-16 unit, so a character beyond U+FFFF arrives as two
            // surrogate messages.
            for (uint16_t u : Utf16Of(k.text.text))
                Deliver(pWindow, WMSG_CHAR, u, 0);
            return;
        }
        case SDL_TEXTEDITING:
        {
            Window* pWindow = _WindowOf(k.edit.windowID);
            // Editing events only toggle composition: non-empty text starts it and empty text ends
            // it. Repeats in the same state send nothing, and the edited text itself is not passed
            // on.
            bool bText = k.edit.text[0] != 0;
            if (!pWindow || bText == m_bComposing)
                return;
            m_bComposing = bText;
            Deliver(pWindow, bText ? WMSG_IME_STARTCOMPOSITION : WMSG_IME_ENDCOMPOSITION, 0, 0);
            return;
        }
        case SDL_MOUSEMOTION:
            if (Window* pWindow = _WindowOf(k.motion.windowID))
                Deliver(pWindow, WMSG_MOUSEMOVE, 0, PackPair(k.motion.x, k.motion.y));
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            Window* pWindow = _WindowOf(k.button.windowID);
            if (!pWindow)
                return;
            bool bDown = k.type == SDL_MOUSEBUTTONDOWN;
            // Any other button maps to the X-button message. The up message is sent as the down
            // message plus one.
            uint32_t uMessage = k.button.button == SDL_BUTTON_LEFT     ? WMSG_LBUTTONDOWN
                                : k.button.button == SDL_BUTTON_RIGHT  ? WMSG_RBUTTONDOWN
                                : k.button.button == SDL_BUTTON_MIDDLE ? WMSG_MBUTTONDOWN
                                                                       : WMSG_XBUTTONDOWN;
            Deliver(pWindow, bDown ? uMessage : uMessage + 1, 0, PackPair(k.button.x, k.button.y));
            return;
        }
        case SDL_MOUSEWHEEL:
        {
            Window* pWindow = _WindowOf(k.wheel.windowID);
            if (!pWindow)
                return;
            // preciseY keeps fractional scrolling. Flipped devices are turned back, so a positive
            // value means the same direction on every device.
            float fNotches = k.wheel.preciseY;
            if (k.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                fNotches = -fNotches;
            // One notch is 120, so half a notch gives 60. The result is clamped to 16 bits and
            // placed in the high half of the first parameter, where -1 notch becomes 0xFF88.
            long lDelta = lroundf(fNotches * 120.0f);
            lDelta = lDelta > 32767 ? 32767 : lDelta < -32768 ? -32768 : lDelta;
            int x = 0, y = 0;
            // The mouse position is read from SDL's mouse state instead of the wheel event.
            SDL_GetMouseState(&x, &y);
            Deliver(pWindow, WMSG_MOUSEWHEEL, uintptr_t(uint16_t(int16_t(lDelta))) << 16, PackPair(x, y));
            return;
        }
        default:
            return;
        }
    }

    // True between a composition start and its end; both the TEXTEDITING and TEXTINPUT handling
    // read it.
    bool m_bComposing = false;
    // Chosen for the first presented window and lowered by fallbacks; later presented windows keep
    // it.
    int m_iPresentMode = PRESENT_NONE;
};

} // namespace

void InstallSdlDesktopHooks(bool bMessageBoxes)
{
    // Without video initialised, nothing is installed and the standard-error defaults stay.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    // The clipboard hooks are installed whatever bMessageBoxes is. With it false, the three
    // question hooks go back to their defaults.
    SetClipboardHooks(&SdlSetClipboard, &SdlGetClipboard);
    SetMessageBoxHook(bMessageBoxes ? &SdlMessageBox : nullptr);
    SetQuestionHook(bMessageBoxes ? &SdlAskYesNo : nullptr);
    SetAssertQuestionHook(bMessageBoxes ? &SdlAssertQuestion : nullptr);
}

void SetGlFormatFilter(GlFormatFilter pfnFilter)
{
    // _CreateWindow reads this, so it applies only to GL windows created after it is set.
    s_pfnFormatFilter = pfnFilter;
}

void* GlGetProcAddress(const char* pcName)
{
    // A null name returns null without asking SDL.
    return pcName ? SDL_GL_GetProcAddress(pcName) : nullptr;
}

int GlSetSwapInterval(int iInterval)
{
    // SDL's result is passed on: 0 on success, negative when the interval is not supported.
    return SDL_GL_SetSwapInterval(iInterval);
}

std::unique_ptr<WindowSystem> OpenSdlWindowSystem(std::string* psError)
{
    // A closed window goes through its procedure, which may keep it open;
    // only the desktop's own quit request ends the program directly.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Only the video subsystem is started. The destructor quits it, and calls SDL_Quit only when
    // no other subsystem remains.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        if (psError)
            *psError = SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<WindowSystem>(new SdlWindowSystem());
}

} // namespace plat
