// Single-line text entry. An editable label is a basic label with a caret, a
// selection, horizontal scrolling, keyboard and mouse editing, the clipboard
// and a password mode; an input ("Input") puts one over a skinned picture
// and remembers the lines entered, offering them in the root's shared
// context menu.
//
// Typed text reaches the label as the root hands it over: GBK bytes, one at a
// time. A lead byte waits for its trail, and the pair is edited as one
// character; a unit above 255 (from a caller that has UTF-16 text) is taken
// as a character of its own. The label's char delegate hears each character
// it took (also one cut off again for length) as one UTF-16 unit, and the
// Delete and Backspace keys as 211 and 14.
#pragma once

#include "basic/NxKeyCodes.h"
#include "basic/NxVector.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"

namespace Nx
{
NX_CLASS_NAME(CLASS_UI_EDITABLE_LABEL, "Editable Label");
NX_CLASS_NAME(CLASS_UI_INPUT, "Input");

class UIEditableLabel : public BasicLabel
{
public:
    // Fonts this small or smaller show neither text nor caret.
    static constexpr uint32_t MIN_FONT_SIZE = 5;

    static ClassID TypeName() { return CLASS_UI_EDITABLE_LABEL; }
    UIEditableLabel();
    ClassID GetClassID() const override { return CLASS_UI_EDITABLE_LABEL; }
    bool IsOfClass(ClassID id) const override
    {
        return id == CLASS_UI_EDITABLE_LABEL || BasicLabel::IsOfClass(id);
    }
    void SetDirty() override;
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;
    bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement) override;
    bool OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed) override;
    bool OnFocus(bool bGained) override;
    bool OnChar(uint16_t uChar) override;
    // Cut to "MaxText" bytes at a whole character first.
    void SetText(const String& sText) override;
    void SetFont(IFont* pFont) override;
    using UITextLine::SetText;

    void SelectText(uint32_t uAnchor, uint32_t uCaret);
    String GetSelectedText() const;
    void SetSelectionColor(const Color4f& colour);
    // The caret index a press at the position gives.
    uint32_t CaretFromPoint(const Vector2i& position);
    void MoveCaret(uint32_t uIndex);
    uint32_t GetCaret() const { return mCaret; }
    uint32_t GetAnchor() const { return mAnchor; }
    bool IsFocused() const { return mFocused; }

    Color4f mSelectionColor{1.0f, 0.667f, 0.161f, 0.5f};
    bool mFocused = false;
    bool mEncrypt = false;
    uint32_t mCaret = 0;
    uint32_t mAnchor = 0;

private:
    bool KeyDown(uint16_t uKey) const;
    bool ShiftHeld() const { return KeyDown(KEY_LEFT_SHIFT) || KeyDown(KEY_RIGHT_SHIFT); }
    uint32_t Width() const;
    void UpdateLastVisible();
    // The overlay queue (no texture, the layer above) holds caret and selection.
    void RequestOverlay();
    void DrawSelection(UIQueue* pQueue);
    void Selection(uint32_t& lo, uint32_t& hi) const;
    // The Delete and Backspace step, then the common end of an edit.
    void Remove(bool bBackward, uint16_t uCode);
    bool Insert(char16_t cChar);
    void Finish(uint32_t lo, uint16_t uCode);
    void Copy();
    void Cut();
    void Paste();
    // mText from mWideText (not in password mode).
    void Rederive();
    // Whole characters off the end until mText fits "MaxText".
    void CutToLimit();

    uint8_t m_uLead = 0; // a GBK lead byte waiting for its trail
};

class UIInput : public UIArea
{
public:
    static ClassID TypeName() { return CLASS_UI_INPUT; }
    UIInput();
    ~UIInput() override;
    ClassID GetClassID() const override { return CLASS_UI_INPUT; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_INPUT || UIArea::IsOfClass(id); }
    void SetParent(UIArea* pParent) override;
    void SetRoot(UIRoot* pRoot) override;
    void SetDirty() override;
    void OnTextureChanged(ITexture* pTexture) override { mPicture.OnTextureChanged(pTexture); }
    void OnLayerChanged() override;
    bool OnLayout(bool bChanged) override;
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;
    bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement) override;
    bool OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed) override;
    bool OnFocus(bool bGained) override;
    bool OnChar(uint16_t uChar) override;

    void SetText(const String& sText) { mLine.SetText(sText); }
    void SetFont(IFont* pFont) { mLine.SetFont(pFont); }
    void SelectText(uint32_t uAnchor, uint32_t uCaret) { mLine.SelectText(uAnchor, uCaret); }
    const String& GetText() const { return mLine.GetText(); }
    // A smaller size empties the history.
    void SetMaxHistorySize(uint32_t uSize);
    void ClearHistory();
    // Nothing for an empty text, with the history off or in password mode.
    void AddToHistory(const String& sText);
    uint32_t GetHistoryCount() const { return mHistory.Count(); }
    // The kept lines, oldest first.
    void GetHistory(Array<String>& out);
    bool IsMenuOpen() const;
    UIEditableLabel& GetLine() { return mLine; }
    UISubPicture& GetPicture() { return mPicture; }

    UISubPicture mPicture;
    UIEditableLabel mLine;
    uint32_t mMaxHistory = 0;
    Array<String> mHistory;
    UILock mHistoryLock{"history list"};
    bool mMenuAllowed = true;

private:
    bool OnLineKey(UIArea* pLine, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnLineFocus(UIArea* pLine, bool bGained);
    bool OnLineValueChange(UIArea* pLine);
    bool OnMenuPick(UIArea* pMenu);
    void OpenMenu();
    void CloseMenu();
};
} // namespace Nx
