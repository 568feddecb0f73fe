// A slider ("Slider") shows a value from 0 to 1 as a filled bar with a knob
// drawn from three faces of one skin; a click or a drag sets it. It lies
// horizontally when wider than tall. Value 1 is at the top of a vertical
// slider and at the right end of a horizontal one, so the knob always sits
// where the fill ends. The animated slider moves its shown value to a new
// one over "Animation Time".
#pragma once

#include "ui/NxUIArea.h"

namespace Nx
{
class UIFace;
class UISkin;

NX_CLASS_NAME(CLASS_UI_SLIDER, "Slider");

class UISlider : public UIArea
{
public:
    static ClassID TypeName() { return CLASS_UI_SLIDER; }
    ClassID GetClassID() const override { return CLASS_UI_SLIDER; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_SLIDER || UIArea::IsOfClass(id); }
    void SetDirty() override;
    void OnTextureChanged(ITexture* pTexture) override;
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;
    bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement) override;
    bool OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed) override;
    bool OnFocus(bool bGained) override;
    virtual float GetValue() const { return mValue; }
    // Clamped to 0..1; true when the value changed.
    virtual bool SetValue(float fValue);
    virtual void SetKnob(float fFraction);

    void SetSkin(UISkin* pSkin);
    void SetColor(const Vector3f& colour);
    bool IsHorizontal() const { return mRegion.GetWidth() > mRegion.GetHeight(); }

    UISkin* mSkin = nullptr;
    UIFace* mFullFace = nullptr;
    UIFace* mEmptyFace = nullptr;
    UIFace* mKnobFace = nullptr;
    float mKnob = 0;
    float mKnobStart = 0, mKnobEnd = 0;
    Vector2f mLastPointer{-1, -1};
    float mValue = 1.01f;
    Vector3f mColor{1, 1, 1};
    bool mDragging = false;
    bool mValueAnimating = false;

protected:
    float Length() const { return IsHorizontal() ? mRegion.GetWidth() : mRegion.GetHeight(); }
    // A screen coordinate along the axis as a distance from the end of value
    // 1 towards the end of value 0, and back.
    float FromTop(float fScreen) const;
    float ToScreen(float fDistance) const;
    // The knob between two distances from the value-1 end.
    void PlaceKnob(float fNear, float fFar);
    void KnobFromValue();
    void Step(const Vector2i& position, const Vector2i& movement);
};

class UIAnimatedSlider : public UISlider
{
public:
    float GetValue() const override { return mTargetValue; }
    bool SetValue(float fValue) override;
    bool OnLayout(bool bChanged) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;

    float mStartValue = 0;
    float mTargetValue = 0;
    float mStartTime = 0;
    float mAnimationTime = 0;
};
} // namespace Nx
