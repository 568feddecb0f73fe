// What 2D quads are made of where the fonts and the UI meet: the vertex of a
// textured quad and the clip rectangle that picks the quads kept.
#pragma once

#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
// One corner of a UI quad (20 bytes, the layout of the UI's vertex buffers);
// quads are four consecutive vertices.
struct UIVertex
{
    float x, y;
    float u, v;
    Color4ub colour;
};
static_assert(sizeof(UIVertex) == 20, "a UI vertex is 20 bytes");

// A rectangle in screen pixels, every edge inclusive.
struct ClipRect
{
    float fLeft = 0, fRight = 0, fTop = 0, fBottom = 0;

    bool Contains(const Vector2i& point) const
    {
        const float x = point.x, y = point.y;
        return fLeft <= x && x <= fRight && fTop <= y && y <= fBottom;
    }
};
} // namespace Nx
