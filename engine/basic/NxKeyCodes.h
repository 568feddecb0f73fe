// The key codes the window hands the engine, and through it the UI and the
// scripts: PC set-1 scan codes, with 128 added for an extended key, and the
// mouse buttons as keys of their own. One list, so that no panel or system
// keeps a copy that could drift.
#pragma once

#include <cstdint>

namespace Nx
{
enum : uint16_t
{
    KEY_ESCAPE = 1,
    KEY_BACKSPACE = 14,
    KEY_TAB = 15,
    KEY_ENTER = 28,
    KEY_LEFT_CTRL = 29,
    KEY_LEFT_SHIFT = 42,
    KEY_X = 45,
    KEY_C = 46,
    KEY_V = 47,
    KEY_RIGHT_SHIFT = 54,
    KEY_F1 = 59,
    KEY_F2 = 60,
    KEY_F3 = 61,
    KEY_F5 = 63,
    KEY_F6 = 64,
    KEY_F8 = 66,
    KEY_F9 = 67,
    // Extended keys.
    KEY_PAD_ENTER = 156,
    KEY_RIGHT_CTRL = 157,
    KEY_HOME = 199,
    KEY_UP = 200,
    KEY_PAGE_UP = 201,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_END = 207,
    KEY_DOWN = 208,
    KEY_PAGE_DOWN = 209,
    KEY_DELETE = 211,
    KEY_LEFT_WINDOWS = 219,
    KEY_RIGHT_WINDOWS = 220,
    // The mouse buttons. The window sends 240 to 243; a press of a button key
    // (240 to 245) captures the area under the pointer; 239 to 246 is the
    // mouse's range, which panels keep from reaching what lies below them.
    KEY_MOUSE_FIRST = 239,
    KEY_MOUSE_LEFT = 240,
    KEY_MOUSE_RIGHT = 241,
    KEY_MOUSE_MIDDLE = 242,
    KEY_MOUSE_EXTRA = 243,
    KEY_BUTTON_FIRST = KEY_MOUSE_LEFT,
    KEY_BUTTON_LAST = 245,
    KEY_MOUSE_LAST = 246,
};

// Either Enter key: the main one or the numeric pad's.
inline bool IsEnterKey(uint16_t uKey)
{
    return uKey == KEY_ENTER || uKey == KEY_PAD_ENTER;
}

// A code of the mouse's range rather than the keyboard's.
inline bool IsMouseKey(uint16_t uKey)
{
    return uKey >= KEY_MOUSE_FIRST && uKey <= KEY_MOUSE_LAST;
}

// A mouse button's key, one that captures the area under the pointer.
inline bool IsButtonKey(uint16_t uKey)
{
    return uKey >= KEY_BUTTON_FIRST && uKey <= KEY_BUTTON_LAST;
}
} // namespace Nx
