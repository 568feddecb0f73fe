#include "ui/NxUIRegion.h"

namespace Nx
{
bool UIRegion::Contains(const Vector2i& point) const
{
    const float x = point.x, y = point.y;
    return GetLeft() <= x && x <= GetRight() && GetTop() <= y && y <= GetBottom();
}
} // namespace Nx
