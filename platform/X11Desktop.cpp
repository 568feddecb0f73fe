/*
 * Answers two questions about the X desktop: whether a compositor owns the default screen's
 * compositing selection while a 32-bit TrueColor visual exists, and what pixels a viewable SDL
 * window shows. The pixel read gets the window's X display and id from SDL, checks that the window
 * lies wholly on the root window, and grabs that area of the root with XGetImage while OnError
 * stands in for the error handler. It then turns each pixel into ARGB32 using channel positions
 * that MaskShape finds and Channel scales. s_bFailed is the state OnError and the read share: it
 * is cleared before the request and checked after the XSync.
 */
#include "platform/X11Desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace plat
{
namespace
{
// Set only by OnError; cleared just before the image request.
bool s_bFailed = false;

// Records the error in place of the default handler; the return value is ignored by Xlib.
int OnError(Display*, XErrorEvent*)
{
    s_bFailed = true;
    return 0;
}

// The shift that brings a channel mask's lowest bit to bit 0, and its width.
void MaskShape(unsigned long uMask, int& rShift, int& rBits)
{
    rShift = rBits = 0;
    if (!uMask)
        return;
    // Example: mask 0xF800 gives shift 11 and width 5, and mask 0x00FF0000 gives shift 16 and
    // width 8. The width stops at the first gap in the mask.
    while (!(uMask & 1))
    {
        uMask >>= 1;
        ++rShift;
    }
    while (uMask & 1)
    {
        uMask >>= 1;
        ++rBits;
    }
}

uint32_t Channel(unsigned long uPixel, int iShift, int iBits)
{
    if (iBits == 0)
        return 0;
    const uint32_t v = (uint32_t)((uPixel >> iShift) & ((1ul << iBits) - 1));
    // Wider channels keep their top 8 bits (10 bits: 1023 becomes 255). Narrower ones scale to
    // 0..255 (5 bits: 31 becomes 255, 16 becomes 131).
    return iBits >= 8 ? v >> (iBits - 8) : v * 255 / ((1u << iBits) - 1);
}
} // namespace

unsigned long X11ArgbVisualUnderCompositor()
{
    // A connection of its own, apart from SDL's; it is closed on every path once opened.
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return 0;
    const int iScreen = DefaultScreen(pDisplay);
    const std::string sSelection = "_NET_WM_CM_S" + std::to_string(iScreen);
    const Atom atom = XInternAtom(pDisplay, sSelection.c_str(), False);
    unsigned long uVisual = 0;
    XVisualInfo info;
    // A selection owner means a compositor runs; the visual must also exist, or the result stays
    // 0.
    if (XGetSelectionOwner(pDisplay, atom) != 0 && XMatchVisualInfo(pDisplay, iScreen, 32, TrueColor, &info))
        uVisual = info.visualid;
    XCloseDisplay(pDisplay);
    return uVisual;
}

bool X11ReadWindowPixels(SDL_Window* pWindow, std::vector<uint32_t>& rPixels, int32_t& rWidth,
                         int32_t& rHeight)
{
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    // SDL_GetWindowWMInfo needs the version filled in first.
    if (!pWindow || !SDL_GetWindowWMInfo(pWindow, &wm) || wm.subsystem != SDL_SYSWM_X11)
        return false;
    Display* pDisplay = wm.info.x11.display;
    const ::Window uWindow = wm.info.x11.window;
    // Flushes pending requests so that the attributes and image reflect what was last drawn.
    XSync(pDisplay, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(pDisplay, uWindow, &attributes) || attributes.width <= 0 ||
        attributes.height <= 0 || attributes.map_state != IsViewable)
        return false;
    // The screen's picture where the window lies; the window must lie wholly on it.
    int x = 0, y = 0;
    ::Window uChild = 0;
    const ::Window uRoot = attributes.root;
    XWindowAttributes root;
    // XGetImage fails on a rectangle outside the root, so off-screen windows are turned down here.
    if (!XTranslateCoordinates(pDisplay, uWindow, uRoot, 0, 0, &x, &y, &uChild) ||
        !XGetWindowAttributes(pDisplay, uRoot, &root) || x < 0 || y < 0 ||
        x + attributes.width > root.width || y + attributes.height > root.height)
        return false;
    // A refused request must not end the process through the default handler.
    s_bFailed = false;
    XErrorHandler pfnOld = XSetErrorHandler(&OnError);
    // Read from the root, so any window overlapping this one shows in the result.
    XImage* pImage =
        XGetImage(pDisplay, uRoot, x, y, attributes.width, attributes.height, AllPlanes, ZPixmap);
    // Errors from the request arrive only after this sync, so the handler must still be in place
    // here.
    XSync(pDisplay, False);
    XSetErrorHandler(pfnOld);
    if (!pImage || s_bFailed)
    {
        if (pImage)
            XDestroyImage(pImage);
        return false;
    }
    attributes.depth = root.depth;
    int rs, rb, gs, gb, bs, bb, as, ab;
    MaskShape(pImage->red_mask, rs, rb);
    MaskShape(pImage->green_mask, gs, gb);
    MaskShape(pImage->blue_mask, bs, bb);
    const unsigned long uColour = pImage->red_mask | pImage->green_mask | pImage->blue_mask;
    // At depth 32, alpha is what the colour masks leave: 0xFF0000|0xFF00|0xFF leaves 0xFF000000,
    // giving shift 24 and width 8. Otherwise the width is 0 and pixels are opaque.
    const unsigned long uAlpha = attributes.depth == 32 ? 0xFFFFFFFFul & ~uColour : 0;
    MaskShape(uAlpha, as, ab);
    rWidth = attributes.width;
    rHeight = attributes.height;
    // size_t keeps width times height from overflowing int.
    rPixels.assign((size_t)rWidth * (size_t)rHeight, 0);
    for (int y = 0; y < rHeight; ++y)
        for (int x = 0; x < rWidth; ++x)
        {
            const unsigned long p = XGetPixel(pImage, x, y);
            const uint32_t a = ab ? Channel(p, as, ab) : 0xFF;
            // Packed as a<<24 | r<<16 | g<<8 | b.
            rPixels[(size_t)y * rWidth + x] =
                a << 24 | Channel(p, rs, rb) << 16 | Channel(p, gs, gb) << 8 | Channel(p, bs, bb);
        }
    XDestroyImage(pImage);
    return true;
}
} // namespace plat
