// Single-line text widgets. A text line draws its whole text with a font, a
// colour, an optional drop shadow or outline and colour tags; a basic label
// draws the part of its text that fits its width from a first visible
// character; a label ("Label") aligns that part left, centred or right.
#pragma once

#include "basic/NxVector.h"
#include "ui/NxUIArea.h"

namespace Nx
{
class IFont;

NX_CLASS_NAME(CLASS_UI_TEXT_LINE, "Text Line");
NX_CLASS_NAME(CLASS_UI_BASIC_LABEL, "Basic Label");
NX_CLASS_NAME(CLASS_UI_LABEL, "Label");

class UITextLine : public UIArea
{
public:
    static ClassID TypeName() { return CLASS_UI_TEXT_LINE; }
    ClassID GetClassID() const override { return CLASS_UI_TEXT_LINE; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_TEXT_LINE || UIArea::IsOfClass(id); }
    void SetDirty() override;
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;
    virtual void SetText(const String& sText);
    virtual void SetFont(IFont* pFont);

    void SetText(const WString& sText) { SetText(String(sText)); }
    const String& GetText() const { return mText; }
    IFont* GetFont() const { return mFont; }
    void SetColor(const Vector3f& colour);
    void SetColor(const Color4ub& packed);
    void SetShadow(bool bOn);
    // A dark ring all round each glyph: the text reads on any ground, even
    // one of its own colour.
    void SetOutline(bool bOn);
    void SetTags(uint32_t uMode) { mTags = uMode; }
    bool UsesTexture(const ITexture* pTexture) const;

    Vector3f mColor{1, 1, 1};
    IFont* mFont = nullptr;
    String mText;
    WString mWideText;
    bool mShadow = false;
    bool mOutline = false;
    uint32_t mTags = 2;
    uint32_t mMaxText = 1000;
    uint32_t mTextID = 0;

protected:
    // The pen at the left edge with the text centred vertically, and the colour.
    void Pen(Vector2f& pen, Color4ub& colour) const;
    // The outline or the shadow (when on) and the text of [from, to) at the pen.
    void DrawRange(UIQueue* pQueue, Vector2f pen, const Color4ub& colour, uint32_t uFrom, uint32_t uTo,
                   const UIRegion* pClip);
    bool QueueIsMine(const UIQueue* pQueue) const;
    // The writer's keys; "Text" only when asked for (a password is not written).
    void SaveKeys(TreeNode& node, bool bWithText);
};

class BasicLabel : public UITextLine
{
public:
    static ClassID TypeName() { return CLASS_UI_BASIC_LABEL; }
    ClassID GetClassID() const override { return CLASS_UI_BASIC_LABEL; }
    bool IsOfClass(ClassID id) const override
    {
        return id == CLASS_UI_BASIC_LABEL || UITextLine::IsOfClass(id);
    }
    void DrawSelf(UIQueue* pQueue) override;

    uint32_t mFirstVisible = 0;
    uint32_t mLastVisible = 0;
};

class UILabel : public BasicLabel
{
public:
    enum : int8_t
    {
        ALIGN_LEFT = 0,
        ALIGN_CENTER = 1,
        ALIGN_RIGHT = 2,
    };

    static ClassID TypeName() { return CLASS_UI_LABEL; }
    ClassID GetClassID() const override { return CLASS_UI_LABEL; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_LABEL || BasicLabel::IsOfClass(id); }
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;
    void SetAlignment(int8_t iAlignment);

    int8_t mAlignment = ALIGN_LEFT;
};
} // namespace Nx
