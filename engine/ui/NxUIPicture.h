// The image widgets. A sub-picture ("SubPicture") draws one face of a skin and
// lays its children out inside the face's border; a picture ("Picture")
// draws a whole texture, or one face of a skin on it, optionally without
// blending. Both rotate about a hot point, are cut to their clip rectangle,
// and draw a bordered face as nine parts whose borders keep their size.
#pragma once

#include "ui/NxUIArea.h"

namespace Nx
{
class UIFace;
class UISkin;

NX_CLASS_NAME(CLASS_UI_SUB_PICTURE, "SubPicture");
NX_CLASS_NAME(CLASS_UI_PICTURE, "Picture");

// What the two widgets share: the skin, the face, the rotation, and the quads.
class UIImageBase : public UIArea
{
public:
    void Set(UISkin* pSkin, const String& sFace, bool bMarkDirty);
    void SetSkin(UISkin* pSkin, bool bMarkDirty);
    void SetFace(const String& sName, bool bMarkDirty);
    void Rotation(float fDelta, bool bMarkDirty);
    void RotationTo(float fAngle, bool bMarkDirty);
    UISkin* GetSkin() const { return mSkin; }
    UIFace* GetFace() const { return mFace; }
    bool LoadProperties(const TreeNode& node) override;

    UISkin* mSkin = nullptr;
    UIFace* mFace = nullptr;
    float mAngle = 0;
    Vector2f mHotPoint;

protected:
    // The quads of the texture (with the face when there is one) over the rectangle.
    void DrawImage(UIQueue* pQueue, ITexture* pTexture);
    // The face's name kept when the skin went away, for the next skin.
    String mKeptFace;
};

class UISubPicture : public UIImageBase
{
public:
    static ClassID TypeName() { return CLASS_UI_SUB_PICTURE; }
    ClassID GetClassID() const override { return CLASS_UI_SUB_PICTURE; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_SUB_PICTURE || UIArea::IsOfClass(id); }
    UIRegion* GetRegion() override { return &mInnerRegion; }
    void SetDirty() override;
    void OnTextureChanged(ITexture* pTexture) override;
    bool OnLayout(bool bChanged) override;
    void DrawSelf(UIQueue* pQueue) override;
    void SaveProperties(TreeNode& node) override;

    int16_t mBorder = 0;
    UIRegion mInnerRegion;
};

class UIPicture : public UIImageBase
{
public:
    static ClassID TypeName() { return CLASS_UI_PICTURE; }
    ClassID GetClassID() const override { return CLASS_UI_PICTURE; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_PICTURE || UIArea::IsOfClass(id); }
    void SetDirty() override;
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;
    ITexture* GetTexture() const { return mTexture; }
    void SetTexture(ITexture* pTexture);
    bool IsIgnoringAlpha() const { return mIgnoreAlpha; }
    void IgnoreAlpha(bool bOn);

    ITexture* mTexture = nullptr;
    bool mIgnoreAlpha = false;
};
} // namespace Nx
