// Windows and context areas. A window ("Window") is the animated frame every
// panel is built on: a skinned background, a title bar with its title, a
// client region for the children, dragging by the title bar, resizing from
// the right and bottom edges, and "open"/"close" sounds. A context
// ("Context") is the pop-up list of text entries that menus, lists and the
// input history share.
#pragma once

#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"

namespace Nx
{
class IFont;
class UISound;

NX_CLASS_NAME(CLASS_UI_WINDOW, "Window");
NX_CLASS_NAME(CLASS_UI_CONTEXT, "Context");

class UIWindow : public UIAnimatedFrame
{
public:
    enum : uint8_t
    {
        DRAG_MOVE = 1,
        DRAG_WIDTH = 2,
        DRAG_HEIGHT = 4,
    };

    static ClassID TypeName() { return CLASS_UI_WINDOW; }
    UIWindow();
    ClassID GetClassID() const override { return CLASS_UI_WINDOW; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_WINDOW || UIFrame::IsOfClass(id); }
    void SetParent(UIArea* pParent) override;
    void SetRoot(UIRoot* pRoot) override;
    UIRegion* GetRegion() override { return &mClientRegion; }
    void SetDirty() override;
    void OnTextureChanged(ITexture* pTexture) override;
    bool OnLayout(bool bChanged) override;
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;
    bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement) override;
    bool OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed) override;
    void Show(float fTime) override;
    void Hide(float fTime) override;

    void SetTitlebarHeight(uint8_t uHeight);
    // How much taller the window is than its client region, where its
    // children lie: the title bar (or the face's border, when wider) above
    // and the border below. A window sized to hold its children adds it.
    float GetHeightAroundClient() const;
    void SetResizeable(bool b) { mResizeable = b; }
    void SetMoveable(bool b) { mMoveable = b; }

    UISubPicture mBackground;
    UISubPicture mTitlebar;
    UISound* mSound = nullptr;
    UILabel mTitle;
    UIRegion mClientRegion;
    uint8_t mTitlebarHeight = 0;
    uint8_t mDrag = 0;
    bool mResizeable = true;
    bool mMoveable = true;

private:
    int16_t BackgroundBorder() const;
    float ClientSideInset() const;
    float ClientTopInset() const;
    // The region as the next layout will make it, the window itself untouched.
    UIRegion PendingRegion() const;
};

class UIContext : public UIAnimatedFrame
{
public:
    static ClassID TypeName() { return CLASS_UI_CONTEXT; }
    UIContext();
    ClassID GetClassID() const override { return CLASS_UI_CONTEXT; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_CONTEXT || UIFrame::IsOfClass(id); }
    void SetAlpha(float fAlpha, float fTime) override;
    bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement) override;
    bool OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed) override;
    bool OnFocus(bool bGained) override;

    void ClearEntries();
    void AddEntry(const String& sText);
    uint32_t GetEntryCount() const { return mEntries.Count(); }
    void SetSkin(UISkin* pSkin);
    void SetFaceName(const String& sFace);
    void SetFont(IFont* pFont);
    void SetColor(const Vector3f& colour);
    // The opener's own text decides: a dark caption drawn plain must not
    // have its entries smeared by a black shadow.
    void SetShadow(bool bOn);
    void SetAlignment(uint32_t uAlignment);
    void SetMinWidth(float fWidth);
    void SetAnchor(float x, float y, float fOpenerHeight);
    const String& GetSelection() const { return mSelection; }
    // The entry label of that index, or null.
    UILabel* GetEntryLabel(uint32_t i);

    UISkin* mSkin = nullptr;
    IFont* mFont = nullptr;
    String mFaceName;
    Vector3f mColor{1, 1, 1};
    bool mShadow = true;
    uint32_t mAlignment = 0;
    Array<String> mEntries;
    UILock mEntryLock{"entry list"};
    bool mChanged = false;
    float mMinWidth = 0;
    Vector3f mAnchor;
    Vector2f mSize;
    String mSelection;
    // The widget that opened the context: a left-button release over it is
    // its own (the context holds the focus while it is open).
    UIArea* mOpener = nullptr;

private:
    void Rebuild();
    bool OnEntryOver(UIArea* pLabel, bool bEntered);
    bool OnEntryFocus(UIArea* pLabel, bool bGained);
};
} // namespace Nx
