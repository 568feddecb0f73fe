// The text area ("Text Area"): a scrolling list of paragraphs, each with its
// own font, colour and shadow, word-wrapped to the area's width into text
// lines. "Chat" puts the newest line at the bottom, "Normal" the oldest at
// the top. It keeps at most its limit of paragraphs (plus the one being
// added), dropping the oldest.
#pragma once

#include "ui/NxUILabel.h"

namespace Nx
{
class IFont;

NX_CLASS_NAME(CLASS_UI_TEXT_AREA, "Text Area");

struct UITextParagraph
{
    Vector3f mColor{1, 1, 1};
    IFont* mFont = nullptr;
    WString mText;
    bool mShadow = false;
    // Known when the text is set: all ASCII (a line's bytes are its units),
    // and whether a '[' (a colour tag's start) is in it.
    bool mAscii = false;
    bool mTagged = false;
};
NX_BITWISE_MOVABLE(UITextParagraph);

class UITextArea : public UIArea
{
public:
    enum : uint32_t
    {
        STYLE_NORMAL = 0,
        STYLE_CHAT = 1,
    };

    static ClassID TypeName() { return CLASS_UI_TEXT_AREA; }
    ClassID GetClassID() const override { return CLASS_UI_TEXT_AREA; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_TEXT_AREA || UIArea::IsOfClass(id); }
    void SetDirty() override;
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;
    bool OnScroll(const Vector2i* pPosition, float fSteps) override;
    // The font of later paragraphs; those there keep theirs.
    virtual void SetFont(IFont* pFont) { mFont = pFont; }

    // A null font means the area's; without any nothing is added.
    void AddParagraph(const String& sText, IFont* pFont, const Vector3f& colour, bool bShadow);
    void Clear();
    void SetScroll(float fPosition);
    // The lines laid out now when the paragraphs changed since the last
    // layout, which otherwise waits for the next frame's drawing.
    void UpdateLines();
    // The line drawn at the top at the current scroll position.
    uint32_t GetFirstLine();
    // The top line that shows the text's end whole: 0 when it all fits.
    uint32_t GetLastFirstLine();
    // The scroll position that puts that line at the top.
    void ScrollToLine(uint32_t uLine);
    void SetLinespacing(float fValue);
    void SetStyle(uint32_t uStyle);
    // Requests the text queues: the lines are laid out in the style at the next build.
    void UpdateStyle() { RequestQueues(); }
    uint32_t GetStyle() const { return mStyle; }
    float GetScroll() const { return mScroll; }
    float GetLinespacing() const { return mLinespacing; }
    IFont* GetFont() const { return mFont; }
    uint32_t GetMaxParagraphs() const { return mMaxParagraphs; }
    void SetMaxParagraphs(uint32_t uMax) { mMaxParagraphs = uMax; }
    uint32_t GetParagraphCount() const { return mParagraphs.Count(); }
    uint32_t GetLineCount() const { return mLines.Count(); }
    UITextLine* GetLine(uint32_t i) const { return i < mLines.Count() ? mLines[i] : nullptr; }

    Array<UITextParagraph> mParagraphs;
    UILock mParagraphLock{"paragraph list"};
    PointerArray<UITextLine> mLines;
    UILock mLineLock{"line list"};
    bool mRelayout = false;
    float mScroll = 0;
    uint32_t mStyle = STYLE_NORMAL;
    IFont* mFont = nullptr;
    uint32_t mTags = 2;
    uint32_t mMaxParagraphs = 255;
    float mLinespacing = 1.25f;

private:
    // Under the paragraph lock; LayOut takes the line list's.
    void LayOut(uint32_t uFirst);
    void RelayOutIfStale();
    void AddLine(const UITextParagraph& paragraph, uint32_t uFrom, uint32_t uTo, const Vector3f& colour);
    void RequestQueues();
    void DestroyLines();
    void DropSpareLines();
    uint32_t LineHeight(const UITextLine* pLine) const;

    // Line objects out of the list, for the next layout to fill again.
    PointerArray<UITextLine> m_spare;
    // The distinct fonts of the paragraphs (under the paragraph lock).
    Array<IFont*> m_fonts;
    bool m_bFontsStale = false;
};
} // namespace Nx
