// The layout record of a UI area: four anchors against the parent and the
// edges computed from them at the last layout. Panels and the font's clip test
// read the computed edges directly.
#pragma once

#include "basic/NxVector.h"
#include "render/NxUIVertex.h"

#include <cstdint>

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

    void SetLeft(float fRelative, float fAbsolute) { SetAnchor(mLeft, fRelative, fAbsolute); }
    void SetTop(float fRelative, float fAbsolute) { SetAnchor(mTop, fRelative, fAbsolute); }
    void SetRight(float fRelative, float fAbsolute) { SetAnchor(mRight, fRelative, fAbsolute); }
    void SetBottom(float fRelative, float fAbsolute) { SetAnchor(mBottom, fRelative, fAbsolute); }
    UIAnchor& GetRelativeLeft() { return mLeft; }
    UIAnchor& GetRelativeTop() { return mTop; }
    UIAnchor& GetRelativeRight() { return mRight; }
    UIAnchor& GetRelativeBottom() { return mBottom; }
    const UIAnchor& GetRelativeLeft() const { return mLeft; }
    const UIAnchor& GetRelativeTop() const { return mTop; }
    const UIAnchor& GetRelativeRight() const { return mRight; }
    const UIAnchor& GetRelativeBottom() const { return mBottom; }
    // The own alpha; the next layout picks it up.
    void SetAlpha(float fAlpha) { mAlpha = fAlpha; }
    float GetAlpha() const { return mComputedAlpha; }
    float GetRelativeAlpha() const { return mAlpha; }
    // Absolute: pixel offsets x, y, x + w, y + h with no relative part; else
    // the same four numbers as fractions with no pixel part.
    void SetRect(float x, float y, float w, float h, bool bAbsolute);
    // Adds to the four pixel offsets.
    void Adjust(float fLeft, float fTop, float fRight, float fBottom);

    float GetLeft() const { return mRect[EDGE_LEFT]; }
    float GetRight() const { return mRect[EDGE_RIGHT]; }
    float GetTop() const { return mRect[EDGE_TOP]; }
    float GetBottom() const { return mRect[EDGE_BOTTOM]; }
    float GetWidth() const { return GetRight() - GetLeft(); }
    float GetHeight() const { return GetBottom() - GetTop(); }
    // Every edge inclusive: left <= x <= right and top <= y <= bottom.
    bool Contains(const Vector2i& point) const;
    // The computed edges as the fonts clip their quads to them.
    ClipRect GetClipRect() const
    {
        ClipRect clip;
        clip.fLeft = GetLeft();
        clip.fRight = GetRight();
        clip.fTop = GetTop();
        clip.fBottom = GetBottom();
        return clip;
    }
    // Overlaps its parent, is not empty and is more than faintly opaque.
    bool IsVisible() const { return mVisible && mComputedAlpha > VISIBLE_ALPHA; }

    // Lays the edges out against the parent's; true when the rectangle, the
    // visibility or the computed alpha changed, and always when forced.
    bool Layout(const UIRegion& parent, bool bForce);
    // The parent of a top-level area: the whole screen, fully opaque.
    static UIRegion Screen(const Vector2i& size);

    // An alpha at or below this is invisible.
    static constexpr float VISIBLE_ALPHA = 0.001f;

private:
    void SetAnchor(UIAnchor& anchor, float fRelative, float fAbsolute)
    {
        anchor.Set(fRelative, fAbsolute);
        mChanged = true;
    }
};

// Floats closer than this count as equal throughout the UI.
constexpr float UI_EPSILON = 1e-6f;
inline bool UIFloatsDiffer(float a, float b)
{
    float d = a - b;
    return d > UI_EPSILON || d < -UI_EPSILON;
}
// How far a timed change has come: 0 at its start, 1 once its time has
// passed (at once for a time of 0 or less).
inline float UIFadeFraction(float fNow, float fStart, float fTime)
{
    if (fTime <= 0)
        return 1.0f;
    const float t = (fNow - fStart) / fTime;
    return t < 0 ? 0.0f : t > 1 ? 1.0f : t;
}
// A colour channel or alpha of 0..1 as a byte: x 255, rounded, clamped.
inline uint8_t UIColorByte(float f)
{
    const float v = f * 255.0f + 0.5f;
    return v <= 0.0f ? 0 : v >= 255.0f ? 255 : uint8_t(v);
}
} // namespace Nx
