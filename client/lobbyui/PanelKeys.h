// The engine's key codes the room panels listen for, and what a click on a
// panel's button is.
#pragma once

#include "ui/NxUIArea.h"

#include <cstdint>

namespace Nx
{
namespace panelkey
{
enum : uint16_t
{
    TAB = 15,
    ENTER = 28,
    PAD_ENTER = 156,
    LEFT_BUTTON = 240,
    RIGHT_BUTTON = 241,
};

// A release of the left button over the area, or of either Enter key.
inline bool IsClick(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (bPressed)
        return false;
    if (uKey == ENTER || uKey == PAD_ENTER)
        return true;
    return uKey == LEFT_BUTTON && pPoint && pArea->mRegion.Contains(*pPoint);
}

// The key handler of an area that takes its keys and does nothing with them.
inline bool Swallow(UIArea*, const Vector2i*, uint16_t, bool)
{
    return true;
}
} // namespace panelkey
} // namespace Nx
