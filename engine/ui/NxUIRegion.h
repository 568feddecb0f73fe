// The layout record of a UI area: four anchors against the parent and the
// edges computed from them at the last layout. Panels and the font's clip test
// read the computed edges directly.
#pragma once

#include "basic/NxVector.h"

namespace Nx
{
// One edge: a fraction of the parent's width or height plus a pixel offset.
struct UIAnchor
{
    float mRelative;
    float mAbsolute;

    UIAnchor(float fRelative = 0, float fAbsolute = 0) : mRelative(fRelative), mAbsolute(fAbsolute) {}
    void Set(float fRelative, float fAbsolute)
    {
        mRelative = fRelative;
        mAbsolute = fAbsolute;
    }
};

class UIRegion
{
public:
    enum
    {
        EDGE_LEFT = 0,
        EDGE_RIGHT = 1,
        EDGE_TOP = 2,
        EDGE_BOTTOM = 3
    };

    UIAnchor mLeft{0, 0};
    UIAnchor mTop{0, 0};
    UIAnchor mRight{1, 0};
    UIAnchor mBottom{1, 0};
    float mAlpha = 1.0f;
    float mParentAlpha = 1.0f;
    bool mChanged = true;
    // Computed edges in screen pixels: left, right, top, bottom.
    float mRect[4] = {0, 0, 0, 0};
    float mComputedAlpha = 1.0f;
    bool mVisible = false;

    float GetLeft() const { return mRect[EDGE_LEFT]; }
    float GetRight() const { return mRect[EDGE_RIGHT]; }
    float GetTop() const { return mRect[EDGE_TOP]; }
    float GetBottom() const { return mRect[EDGE_BOTTOM]; }
    float GetWidth() const { return GetRight() - GetLeft(); }
    float GetHeight() const { return GetBottom() - GetTop(); }
    // Every edge inclusive: left <= x <= right and top <= y <= bottom.
    bool Contains(const Vector2i& point) const;
};
} // namespace Nx
