/*
 * Lays out a region's edges from its anchors against the parent's computed edges, and multiplies
 * its alpha down from the parent's. Apart from Screen, only Layout writes the computed rectangle
 * and visibility; SetRect, Adjust and the anchor setters just store anchors and set mChanged for
 * the next layout.
 */
#include "ui/NxUIRegion.h"

#include <cmath>

namespace Nx
{
bool UIRegion::Contains(const Vector2i& point) const
{
    const float x = point.x, y = point.y;
    return GetLeft() <= x && x <= GetRight() && GetTop() <= y && y <= GetBottom();
}

void UIRegion::SetRect(float x, float y, float w, float h, bool bAbsolute)
{
    // In relative mode the numbers are fractions: SetRect(0.25, 0, 0.5, 1, false) spans 25% to 75%
    // of the parent's width and all its height.
    const float afValues[4] = {x, y, x + w, y + h};
    UIAnchor* apAnchors[4] = {&mLeft, &mTop, &mRight, &mBottom};
    for (int i = 0; i < 4; ++i)
        apAnchors[i]->Set(bAbsolute ? 0.0f : afValues[i], bAbsolute ? afValues[i] : 0.0f);
    mChanged = true;
}

void UIRegion::Adjust(float fLeft, float fTop, float fRight, float fBottom)
{
    mLeft.mAbsolute += fLeft;
    mTop.mAbsolute += fTop;
    mRight.mAbsolute += fRight;
    mBottom.mAbsolute += fBottom;
    mChanged = true;
}

bool UIRegion::Layout(const UIRegion& parent, bool bForce)
{
    const bool bWasVisible = IsVisible();
    bool bResult = bForce;
    // Alpha is passed down at every layout, even with unchanged anchors, so a parent's alpha
    // change reaches its children.
    mParentAlpha = parent.mComputedAlpha;
    const float a = mParentAlpha * mAlpha;
    if (UIFloatsDiffer(a, mComputedAlpha))
    {
        mComputedAlpha = a;
        bResult = true;
    }
    if (!bForce && !mChanged)
        return bResult;

    const float pl = parent.GetLeft(), pr = parent.GetRight(), pt = parent.GetTop(), pb = parent.GetBottom();
    const float w = pr - pl, h = pb - pt;
    // A parent from 0 to 800 with anchors left (0, 10) and right (1, -10) gives edges 10 and 790.
    float l = pl + mLeft.mAbsolute + mLeft.mRelative * w;
    float r = pl + mRight.mAbsolute + mRight.mRelative * w;
    float t = pt + mTop.mAbsolute + mTop.mRelative * h;
    float b = pt + mBottom.mAbsolute + mBottom.mRelative * h;
    // Crossed edges collapse to a zero-size rectangle, which the inside test then counts as not
    // visible.
    if (l > r)
        r = l;
    if (t > b)
        b = t;
    const bool bRectChanged = UIFloatsDiffer(l, mRect[EDGE_LEFT]) || UIFloatsDiffer(r, mRect[EDGE_RIGHT]) ||
                              UIFloatsDiffer(t, mRect[EDGE_TOP]) || UIFloatsDiffer(b, mRect[EDGE_BOTTOM]);
    // Edges a document pushed past the float range show nothing.
    const bool bFinite = std::isfinite(l) && std::isfinite(r) && std::isfinite(t) && std::isfinite(b);
    const bool bInside = bFinite && pl <= r && l <= pr && pt <= b && t <= pb && l < r && t < b;
    mChanged = false;
    // With neither the rectangle nor the visibility changed, only the alpha result is returned.
    if (!bRectChanged && bWasVisible == (bInside && mComputedAlpha > VISIBLE_ALPHA))
        return bResult;
    mVisible = bInside;
    mRect[EDGE_LEFT] = l;
    mRect[EDGE_RIGHT] = r;
    mRect[EDGE_TOP] = t;
    mRect[EDGE_BOTTOM] = b;
    return true;
}

UIRegion UIRegion::Screen(const Vector2i& size)
{
    UIRegion screen;
    screen.mRect[EDGE_RIGHT] = size.x;
    screen.mRect[EDGE_BOTTOM] = size.y;
    screen.mVisible = true;
    screen.mChanged = false;
    return screen;
}
} // namespace Nx
