// Input posted to SDL's queue as a real window delivers it, for the tests
// that drive a window: pointer moves, button presses with their state and
// click count, clicks (a move, a press and a release), text, keys and close requests. Every
// event names its window by SDL id (WindowIdOf a window's handle).
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>

namespace dvtest
{
inline uint32_t WindowIdOf(void* pHandle)
{
    return SDL_GetWindowID(static_cast<SDL_Window*>(pHandle));
}

inline void PushMouseMove(uint32_t uWindow, int x, int y)
{
    SDL_Event kEvent = {};
    kEvent.type = SDL_MOUSEMOTION;
    kEvent.motion.windowID = uWindow;
    kEvent.motion.x = x;
    kEvent.motion.y = y;
    SDL_PushEvent(&kEvent);
}

// SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP, one click.
inline void PushMouseButton(uint32_t uWindow, uint32_t uType, int x, int y, uint8_t uButton = SDL_BUTTON_LEFT)
{
    SDL_Event kEvent = {};
    kEvent.type = uType;
    kEvent.button.windowID = uWindow;
    kEvent.button.button = uButton;
    kEvent.button.state = uType == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    kEvent.button.clicks = 1;
    kEvent.button.x = x;
    kEvent.button.y = y;
    SDL_PushEvent(&kEvent);
}

// A press and a release where the pointer already is.
inline void PushPress(uint32_t uWindow, int x, int y, uint8_t uButton = SDL_BUTTON_LEFT)
{
    PushMouseButton(uWindow, SDL_MOUSEBUTTONDOWN, x, y, uButton);
    PushMouseButton(uWindow, SDL_MOUSEBUTTONUP, x, y, uButton);
}

// The pointer moved there, then a press and a release.
inline void PushClick(uint32_t uWindow, int x, int y, uint8_t uButton = SDL_BUTTON_LEFT)
{
    PushMouseMove(uWindow, x, y);
    PushPress(uWindow, x, y, uButton);
}

// Committed text (UTF-8, cut to one event's room).
inline void PushText(uint32_t uWindow, const char* pcUtf8)
{
    SDL_Event kEvent = {};
    kEvent.type = SDL_TEXTINPUT;
    kEvent.text.windowID = uWindow;
    std::snprintf(kEvent.text.text, sizeof kEvent.text.text, "%s", pcUtf8);
    SDL_PushEvent(&kEvent);
}

// Text being composed, the cursor at its end.
inline void PushEditing(uint32_t uWindow, const char* pcUtf8)
{
    SDL_Event kEvent = {};
    kEvent.type = SDL_TEXTEDITING;
    kEvent.edit.windowID = uWindow;
    const int iLength = std::snprintf(kEvent.edit.text, sizeof kEvent.edit.text, "%s", pcUtf8);
    kEvent.edit.start = iLength < 0 ? 0 : iLength;
    SDL_PushEvent(&kEvent);
}

// The window manager's close request (the title bar's close box).
inline void PushCloseRequest(uint32_t uWindow)
{
    SDL_Event kEvent = {};
    kEvent.type = SDL_WINDOWEVENT;
    kEvent.window.windowID = uWindow;
    kEvent.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&kEvent);
}

// A key pressed and released.
// The wheel turned by whole notches, away from the user for a positive count.
inline void PushWheel(uint32_t uWindow, int iNotches)
{
    SDL_Event kEvent = {};
    kEvent.type = SDL_MOUSEWHEEL;
    kEvent.wheel.windowID = uWindow;
    kEvent.wheel.y = iNotches;
    kEvent.wheel.preciseY = float(iNotches);
    kEvent.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&kEvent);
}

inline void PushKey(uint32_t uWindow, SDL_Scancode eKey, SDL_Keycode iSymbol = SDLK_UNKNOWN)
{
    for (uint32_t uType : {uint32_t(SDL_KEYDOWN), uint32_t(SDL_KEYUP)})
    {
        SDL_Event kEvent = {};
        kEvent.type = uType;
        kEvent.key.windowID = uWindow;
        kEvent.key.keysym.scancode = eKey;
        kEvent.key.keysym.sym = iSymbol;
        SDL_PushEvent(&kEvent);
    }
}
} // namespace dvtest
