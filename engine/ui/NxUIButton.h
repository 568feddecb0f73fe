// Push buttons and check boxes: a skinned picture showing one face per
// state, a caption on top, three state bits, an optional latch (sticky
// buttons and every check box toggle) and UI sounds. The animated variants
// ("Button", "Checkbox") cross-fade the highlight and pressed faces.
#pragma once

#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"

namespace Nx
{
class UISound;

NX_CLASS_NAME(CLASS_UI_BUTTON, "Button");
NX_CLASS_NAME(CLASS_UI_CHECKBOX, "Checkbox");

class UIButton : public UIArea
{
public:
    enum : uint32_t
    {
        STATE_ENABLED = 1,
        STATE_HIGHLIGHTED = 2,
        STATE_PRESSED = 4,
    };

    static ClassID TypeName() { return CLASS_UI_BUTTON; }
    UIButton();
    ClassID GetClassID() const override { return CLASS_UI_BUTTON; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_BUTTON || UIArea::IsOfClass(id); }
    void SetParent(UIArea* pParent) override;
    void SetRoot(UIRoot* pRoot) override;
    void SetDirty() override;
    void OnTextureChanged(ITexture* pTexture) override { mPicture.OnTextureChanged(pTexture); }
    void OnLayerChanged() override;
    bool OnLayout(bool bChanged) override;
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;
    bool OnMouseOver(bool bEntered) override;
    bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement) override;
    bool OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed) override;
    // Sets or clears the bits; false, with nothing fired, when nothing changed.
    virtual bool SetState(uint32_t uFlags, bool bOn);

    uint32_t GetState() const { return mState; }
    void SetEnabled(bool bOn);
    void SetSticky(bool bOn) { mSticky = bOn; }
    bool IsSticky() const { return mSticky; }
    void SetSound(UISound* pSound) { mSound = pSound; }
    void SetSkin(UISkin* pSkin) { mPicture.SetSkin(pSkin, true); }
    void SetText(const String& sText) { mLabel.SetText(sText); }
    UILabel& GetLabel() { return mLabel; }
    UISubPicture& GetPicture() { return mPicture; }

    UISubPicture mPicture;
    UISound* mSound = nullptr;
    UILabel mLabel;
    uint32_t mState = STATE_ENABLED;
    bool mSticky = false;
    bool mLatched = false;

protected:
    // The faces of the enabled base, the highlight, the pressed overlay and
    // the disabled state.
    virtual const char* const* FaceNames() const;
    virtual bool IsCheckbox() const { return false; }
    void Play(const char* pcSound);
    bool IsPictureQueue(const UIQueue* pQueue) const;
    void SelectFace(const char* pcName);
    void DrawPicture(UIQueue* pQueue, float fAlpha);
    void DrawLabel(UIQueue* pQueue);
    // The state key's reading and writing, which check boxes name differently.
    bool ReadState(const String& sValue);
    const char* StateText() const;
};

class UICheckbox : public UIButton
{
public:
    static ClassID TypeName() { return CLASS_UI_CHECKBOX; }
    UICheckbox();
    ClassID GetClassID() const override { return CLASS_UI_CHECKBOX; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_CHECKBOX || UIButton::IsOfClass(id); }
    bool OnLayout(bool bChanged) override;

protected:
    const char* const* FaceNames() const override;
    bool IsCheckbox() const override { return true; }
};

// The fades of the two overlays, shared by the animated button and check box.
struct UIFades
{
    float mWeight[2] = {0, 0};
    float mStartWeight[2] = {0, 0};
    float mTargetWeight[2] = {0, 0};
    float mStartTime[2] = {0, 0};
    float mAnimationTime = 0.15f;

    void Retarget(uint32_t uState, float fNow);
    bool Running() const;
    void Step(float fNow);
};

template <typename Base> class UIAnimated : public Base
{
public:
    bool SetState(uint32_t uFlags, bool bOn) override;
    bool OnLayout(bool bChanged) override;
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;

    UIFades mFades;
};

class UIAnimatedButton : public UIAnimated<UIButton>
{
};

class UIAnimatedCheckbox : public UIAnimated<UICheckbox>
{
};
} // namespace Nx
