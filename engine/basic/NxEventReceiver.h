// The input interface that the window calls and the engine core and the UI
// root implement. Every handler but OnResize tells whether it took the event;
// the defaults take nothing.
#pragma once

#include "basic/NxKeyCodes.h"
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
    // Key codes are the window's (basic/NxKeyCodes.h).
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

} // namespace Nx
