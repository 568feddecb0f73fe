// The input interface that the window calls and the engine core and the UI
// root implement. Every handler but OnResize tells whether it took the event;
// the defaults take nothing.
#pragma once

#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
class IEventReceiver
{
public:
    virtual ~IEventReceiver() {}
    virtual bool OnChar(uint16_t uChar)
    {
        (void)uChar;
        return false;
    }
    // Key codes are the window's: scan codes, extended keys with 0x80 added, and
    // the mouse buttons 240 (left), 241 (right), 242 (middle), 243 (extra).
    virtual bool OnKey(const Vector2i* pPosition, uint16_t uKey, bool bDown)
    {
        (void)pPosition;
        (void)uKey;
        (void)bDown;
        return false;
    }
    virtual bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
    {
        (void)pPosition;
        (void)pMovement;
        return false;
    }
    // The delta is in notches (the raw wheel delta divided by 120).
    virtual bool OnMouseWheel(const Vector2i* pPosition, float fDelta)
    {
        (void)pPosition;
        (void)fDelta;
        return false;
    }
    // The new client size (width, height).
    virtual void OnResize(const Vector2i* pSize) { (void)pSize; }
    virtual bool OnClose() { return false; }
};

// The window's key codes that the engine itself knows.
enum : uint16_t
{
    KEY_ESCAPE = 1,
    KEY_F5 = 63,
    KEY_F6 = 64,
    KEY_MOUSE_LEFT = 240,
    KEY_MOUSE_RIGHT = 241,
    KEY_MOUSE_MIDDLE = 242,
    KEY_MOUSE_EXTRA = 243,
};
} // namespace Nx
