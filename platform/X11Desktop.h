// What the SDL window layer asks of the X desktop itself: whether windows can
// have per-pixel alpha, and the pixels a window shows.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace plat
{
// The id of a 32-bit TrueColor visual when a compositor runs on the default
// screen of $DISPLAY; 0 otherwise (or without an X display).
unsigned long X11ArgbVisualUnderCompositor();
// The window's client area as the X server has it, as ARGB32 rows (alpha from a
// 32-bit visual, else opaque); false when the window is no X window.
bool X11ReadWindowPixels(SDL_Window* pWindow, std::vector<uint32_t>& rPixels, int32_t& rWidth,
                         int32_t& rHeight);
} // namespace plat
