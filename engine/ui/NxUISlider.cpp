/*
 * Draws and drives a slider whose value runs from 0 to 1, with a knob whose length is a fraction
 * of the slider's. Positions are distances from the value-1 end: the right edge when horizontal,
 * the top when vertical. KnobFromValue places the knob from the value. Step works the other way:
 * from clicks and left-button moves it sets the value from the pointer and places the knob itself,
 * and mDragging keeps SetDirty from moving it back. The animated slider moves toward a target
 * value during layout.
 */
#include "ui/NxUISlider.h"

#include "basic/NxTreeNode.h"
#include "render/NxITexture.h"
#include "ui/NxUIQueue.h"
#include "ui/NxUIRoot.h"

#include <algorithm>
#include <cmath>

namespace Nx
{
namespace
{
float Clamp01(float f)
{
    return f < 0 ? 0.0f : f > 1 ? 1.0f : f;
}
} // namespace

void UISlider::SetSkin(UISkin* pSkin)
{
    // Missing faces are created empty, so all three face pointers are set whenever a skin is.
    if (pSkin == mSkin)
        return;
    mSkin = pSkin;
    mFullFace = pSkin ? pSkin->GetFace("Slider: Full", true) : nullptr;
    mEmptyFace = pSkin ? pSkin->GetFace("Slider: Empty", true) : nullptr;
    mKnobFace = pSkin ? pSkin->GetFace("Slider: Knob", true) : nullptr;
    SetDirty();
}

void UISlider::SetColor(const Vector3f& colour)
{
    if (!UIFloatsDiffer(colour.x, mColor.x) && !UIFloatsDiffer(colour.y, mColor.y) &&
        !UIFloatsDiffer(colour.z, mColor.z))
        return;
    mColor = colour;
    SetDirty();
}

bool UISlider::SetValue(float fValue)
{
    // Returns whether the clamped value changed; it fires no value-change event itself.
    fValue = Clamp01(fValue);
    if (fValue == mValue)
        return false;
    mValue = fValue;
    SetDirty();
    return true;
}

void UISlider::SetKnob(float fFraction)
{
    if (fFraction == mKnob)
        return;
    mKnob = fFraction;
    KnobFromValue();
    SetDirty();
}

void UISlider::SetDirty()
{
    // Asks for the skin texture's queue. Unless mValueAnimating is set, it also ends any drag and
    // places the knob from the value again.
    if (mSkin && mSkin->mTexture)
        AcquireQueue(mSkin->mTexture);
    if (!mValueAnimating)
    {
        mDragging = false;
        KnobFromValue();
    }
}

void UISlider::OnTextureChanged(ITexture* pTexture)
{
    if (mSkin && pTexture && pTexture == mSkin->mTexture)
        AcquireQueue(pTexture);
}

float UISlider::FromTop(float fScreen) const
{
    return IsHorizontal() ? mRegion.GetRight() - fScreen : fScreen - mRegion.GetTop();
}

float UISlider::ToScreen(float fDistance) const
{
    return IsHorizontal() ? mRegion.GetRight() - fDistance : mRegion.GetTop() + fDistance;
}

void UISlider::PlaceKnob(float fNear, float fFar)
{
    const float a = ToScreen(fNear), b = ToScreen(fFar);
    mKnobStart = std::min(a, b);
    mKnobEnd = std::max(a, b);
}

void UISlider::KnobFromValue()
{
    if (mDragging)
        return;
    // With L = 200, knob 0.1 (k = 20) and value 0.25, the knob spans 140 to 160, centred on (1 -
    // v) * L. Near an end it is pushed inside, so value 0.98 gives 0 to 20.
    const float L = Length(), k = mKnob * L;
    const float v = Clamp01(mValue);
    float fNear = (1 - v) * L - k / 2, fFar = fNear + k;
    if (fNear <= 0)
        fNear = 0, fFar = k;
    else if (fFar >= L)
        fFar = L, fNear = L - k;
    PlaceKnob(fNear, fFar);
}

void UISlider::Step(const Vector2i& position, const Vector2i& movement)
{
    const bool bHorizontal = IsHorizontal();
    const float L = Length(), k = mKnob * L;
    const float fPointer = FromTop(bHorizontal ? position.x : position.y);
    float fNear = std::min(FromTop(mKnobStart), FromTop(mKnobEnd));
    float fFar = std::max(FromTop(mKnobStart), FromTop(mKnobEnd));
    // A click outside the knob sets the value that centres the knob on the pointer, snapping to 1
    // or 0 within half a knob of an end. With L = 200, a pointer 50 from the value-1 end gives
    // 0.75.
    if (movement.x == 0 && movement.y == 0)
    {
        if (fPointer < fNear || fPointer > fFar)
        {
            const float h = k / 2;
            SetValue(fPointer - h <= 0 ? 1.0f : fPointer + h >= L ? 0.0f : 1 - fPointer / L);
        }
    }
    else
    {
        // The rate spreads the value left in the direction of movement over the knob's room, so
        // value and knob reach the end together. With value 0.5, L = 200 and the knob at 90 to
        // 110, moving 18 pixels down gives 0.4 and a knob at 108 to 128.
        const float m = bHorizontal ? -float(movement.x) : float(movement.y);
        const float fRoom = m > 0.1f ? L - fFar : fNear;
        const float fSpan = m > 0.1f ? mValue : 1 - mValue;
        if (fRoom != 0)
        {
            const float fRate = fSpan / fRoom;
            const float fLast = FromTop(bHorizontal ? mLastPointer.x : mLastPointer.y);
            float d = fPointer - fLast;
            float fValue;
            if (fNear + d <= 0)
            {
                // Against the end: exactly its value, whatever the rounding.
                d = -fNear;
                fNear = 0, fFar = k;
                fValue = 1;
            }
            else if (fFar + d >= L)
            {
                d = L - fFar;
                fNear = L - k, fFar = L;
                fValue = 0;
            }
            else
            {
                fNear += d, fFar += d;
                fValue = mValue - d * fRate;
            }
            SetValue(fValue);
            mDragging = false;
            PlaceKnob(fNear, fFar);
        }
        // While this is set, KnobFromValue leaves the knob where the drag put it (108, not the 110
        // the value alone would give).
        mDragging = true;
    }
    // Also recorded on presses, so the first move is measured from the press point.
    mLastPointer = Vector2f(position.x, position.y);
}

bool UISlider::OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    if (uKey != KEY_MOUSE_LEFT)
        return UIArea::OnKey(pPosition, uKey, bPressed);
    // Only the left button is taken here; it is reported handled whatever the base class returns.
    if (bPressed && pPosition)
        Step(*pPosition, Vector2i());
    UIArea::OnKey(pPosition, uKey, bPressed);
    return true;
}

bool UISlider::OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    // Drags follow the root's left-button state; moves with the button up only reach the base
    // class.
    if (mRoot && mRoot->IsKeyDown(KEY_MOUSE_LEFT) && pPosition && pMovement)
        Step(*pPosition, *pMovement);
    UIArea::OnMouseMove(pPosition, pMovement);
    return true;
}

bool UISlider::OnFocus(bool bGained)
{
    UIArea::OnFocus(bGained);
    return true;
}

void UISlider::DrawSelf(UIQueue* pQueue)
{
    ITexture* pTexture = mSkin ? mSkin->mTexture : nullptr;
    // Draws nothing until the skin has a texture and all three faces, and only into the queue for
    // that texture and this layer.
    if (!pTexture || !mFullFace || !mEmptyFace || !mKnobFace || !pQueue->Matches(pTexture, mLayer, nullptr))
        return;
    const Vector2i size = pTexture->GetSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    float full[4], empty[4], knob[4];
    mFullFace->GetUV(size, full);
    mEmptyFace->GetUV(size, empty);
    mKnobFace->GetUV(size, knob);
    const UIRegion& r = mRegion;
    const float L = Length();
    if (L <= 0)
        return;
    // The split is rounded to a whole pixel and the UV fraction is taken from it, so the crop
    // matches the edge: L = 200 and value 0.333 give n = 67 and f = 0.335.
    const float n = std::round(Clamp01(mValue) * L), f = n / L;
    const uint8_t a = UIColorByte(r.mComputedAlpha);
    const Color4ub tint(UIColorByte(mColor.x), UIColorByte(mColor.y), UIColorByte(mColor.z), a);
    const Color4ub white(255, 255, 255, a);
    if (IsHorizontal())
    {
        // Full grows from the left using the left share of its face; empty takes the right share
        // of its own. Only full is tinted.
        pQueue->AddRect(r.GetLeft(), r.GetTop(), r.GetLeft() + n, r.GetBottom(), full[0], full[2],
                        full[0] + (full[1] - full[0]) * f, full[3], tint);
        pQueue->AddRect(r.GetLeft() + n, r.GetTop(), r.GetRight(), r.GetBottom(),
                        empty[1] - (empty[1] - empty[0]) * (1 - f), empty[2], empty[1], empty[3], white);
        pQueue->AddRect(mKnobStart, r.GetTop(), mKnobEnd, r.GetBottom(), knob[0], knob[2], knob[1], knob[3],
                        white);
    }
    else
    {
        // Full grows up from the bottom using the bottom share of its face, and all three parts
        // are tinted.
        pQueue->AddRect(r.GetLeft(), r.GetBottom() - n, r.GetRight(), r.GetBottom(), full[0],
                        full[3] - (full[3] - full[2]) * f, full[1], full[3], tint);
        pQueue->AddRect(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop() + L - n, empty[0], empty[2],
                        empty[1], empty[2] + (empty[3] - empty[2]) * (1 - f), tint);
        pQueue->AddRect(r.GetLeft(), mKnobStart, r.GetRight(), mKnobEnd, knob[0], knob[2], knob[1], knob[3],
                        tint);
    }
}

bool UISlider::LoadProperties(const TreeNode& node)
{
    const String& sKey = node.Name();
    const TreeValue& value = node.Value();
    if (sKey.IsEqualNoCase("Skin"))
    {
        String s;
        value.ToString(s);
        SetSkin(mRoot ? mRoot->GetSkin(s) : nullptr);
        return true;
    }
    // A loaded value fires a change event even when unchanged. Known keys report handled even if
    // parsing fails.
    if (sKey.IsEqualNoCase("Value"))
    {
        float f;
        if (value.GetFloat(f))
        {
            SetValue(f);
            FireValueChange();
        }
        return true;
    }
    if (sKey.IsEqualNoCase("Knob"))
    {
        float f;
        if (value.GetFloat(f))
            SetKnob(f);
        return true;
    }
    if (sKey.IsEqualNoCase("Color"))
    {
        Color3f c;
        if (value.GetColor3(c))
            SetColor(Vector3f(c.r, c.g, c.b));
        return true;
    }
    return false;
}

void UISlider::SaveProperties(TreeNode& node)
{
    TreeNode* pSkin = node.AddChild("Skin");
    if (mSkin)
        pSkin->Value().SetString(mSkin->GetName());
    node.AddChild("Knob")->Value().SetFloat(mKnob);
    node.AddChild("Value")->Value().SetFloat(GetValue());
    node.AddChild("Color")->Value().SetFloat3(mColor);
}

bool UIAnimatedSlider::SetValue(float fValue)
{
    fValue = Clamp01(fValue);
    // Only records start, target and start time; the value itself moves in OnLayout.
    if (fValue == mValue && fValue == mTargetValue)
        return false;
    mStartValue = mValue;
    mTargetValue = fValue;
    mStartTime = mRoot ? mRoot->GetTime() : 0.0f;
    mDragging = false;
    return true;
}

bool UIAnimatedSlider::OnLayout(bool bChanged)
{
    (void)bChanged;
    // Within the tolerance the animation ends and layout reports no change. Otherwise each pass
    // interpolates the value and fires a change event.
    if (!UIFloatsDiffer(mTargetValue, mValue))
    {
        mValueAnimating = false;
        return false;
    }
    mValueAnimating = true;
    const float fNow = mRoot ? mRoot->GetTime() : 0.0f;
    const float t = UIFadeFraction(fNow, mStartTime, mAnimationTime);
    mValue = (1 - t) * mStartValue + t * mTargetValue;
    KnobFromValue();
    FireValueChange();
    return true;
}

bool UIAnimatedSlider::LoadProperties(const TreeNode& node)
{
    // Returns whether the float parsed.
    if (node.Name().IsEqualNoCase("Animation Time"))
        return node.Value().GetFloat(mAnimationTime);
    return UISlider::LoadProperties(node);
}

void UIAnimatedSlider::SaveProperties(TreeNode& node)
{
    UISlider::SaveProperties(node);
    node.AddChild("Animation Time")->Value().SetFloat(mAnimationTime);
}
} // namespace Nx
