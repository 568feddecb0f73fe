// What a click on a panel's button is.
#pragma once

#include "basic/NxKeyCodes.h"
#include "ui/NxUIArea.h"

#include <cstdint>

namespace Nx
{
namespace panelkey
{
// A release of the left button over the area, or of either Enter key.
inline bool IsClick(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (bPressed)
        return false;
    if (IsEnterKey(uKey))
        return true;
    return uKey == KEY_MOUSE_LEFT && pPoint && pArea->mRegion.Contains(*pPoint);
}

// The key handler of an area that takes its keys and does nothing with them.
inline bool Swallow(UIArea*, const Vector2i*, uint16_t, bool)
{
    return true;
}
} // namespace panelkey
} // namespace Nx
