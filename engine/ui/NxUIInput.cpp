/*
 * Implements the single-line editor and the input widget built around it. The label keeps
 * mWideText, which caret, anchor and scroll index, and mText, the byte string held to mMaxText;
 * mText is rebuilt from mWideText, except in password mode, where mWideText holds one star per
 * byte and mText is edited alongside it. Typing, Delete and Backspace go through Insert or Remove
 * and then Finish, which rescrolls, collapses the selection, redraws and passes the code to the
 * char delegate. Caret and selection live in an overlay queue one layer above the text, so a caret
 * move only requests that queue. The input forwards events to its label and lends the root's
 * shared context menu its history, claiming the menu by binding its value-change delegate.
 */
#include "ui/NxUIInput.h"

#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "font/NxIFont.h"
#include "ui/NxUIQueue.h"
#include "ui/NxUIRoot.h"
#include "ui/NxUISkin.h"
#include "ui/NxUIWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Nx
{
namespace
{
// The text cut to at most uBytes bytes, never inside a GBK pair.
String CutToBytes(const String& s, uint32_t uBytes)
{
    if (s.Length() <= uBytes)
        return s;
    uint32_t i = 0;
    while (i < s.Length())
    {
        const uint32_t n = s.CharUnitsAt(i);
        // Steps a whole character at a time, so a double-byte character never gets split: with
        // three two-byte characters and uBytes 5, i goes 0, 2, 4, then 4 + 2 > 5 stops it and 4
        // bytes are kept.
        if (i + n > uBytes)
            break;
        i += n;
    }
    return String(s.c_str(), i);
}

WString Stars(uint32_t uCount)
{
    WString s;
    for (uint32_t i = 0; i < uCount; ++i)
        s.AppendChar(u'*');
    return s;
}

template <typename S> S Part(const S& s, uint32_t a, uint32_t b)
{
    S out;
    // Both bounds are clamped to the length first, so indexes past the end give a shorter or empty
    // piece.
    s.SubString(out, std::min(a, s.Length()), std::min(b, s.Length()));
    return out;
}
} // namespace

UIEditableLabel::UIEditableLabel()
{
    mTags = 0;
}

bool UIEditableLabel::KeyDown(uint16_t uKey) const
{
    return mRoot && mRoot->IsKeyDown(uKey);
}

uint32_t UIEditableLabel::Width() const
{
    // The region width is rounded to whole pixels, and a negative width counts as 0.
    return uint32_t(std::max(0l, std::lround(mRegion.GetWidth())));
}

void UIEditableLabel::UpdateLastVisible()
{
    // The scroll start is clamped to the text length first, and without a font the visible range
    // is empty.
    mFirstVisible = std::min(mFirstVisible, mWideText.Length());
    mLastVisible = mFirstVisible + (mFont ? mFont->CountCharsInWidth(mWideText, Width(), mFirstVisible,
                                                                     WString::END, false, false, mTags != 0)
                                          : 0);
}

void UIEditableLabel::RequestOverlay()
{
    GetQueue(nullptr, mLayer + 1, nullptr);
}

void UIEditableLabel::SetDirty()
{
    BasicLabel::SetDirty();
    if (mFocused)
        RequestOverlay();
}

void UIEditableLabel::Selection(uint32_t& lo, uint32_t& hi) const
{
    const uint32_t n = mWideText.Length();
    // Caret and anchor are ordered and clamped: caret 7, anchor 3 on a 5-character text give lo 3,
    // hi 5.
    lo = std::min(std::min(mCaret, mAnchor), n);
    hi = std::min(std::max(mCaret, mAnchor), n);
}

void UIEditableLabel::SelectText(uint32_t uAnchor, uint32_t uCaret)
{
    if (uAnchor == mAnchor && uCaret == mCaret)
        return;
    mAnchor = uAnchor;
    mCaret = uCaret;
    // A hidden label only records the new selection; it is drawn once the label is visible and
    // dirty.
    if (GetAlpha() > 0)
        SetDirty();
}

String UIEditableLabel::GetSelectedText() const
{
    uint32_t lo = 0, hi = 0;
    Selection(lo, hi);
    return String(Part(mWideText, lo, hi));
}

void UIEditableLabel::SetSelectionColor(const Color4f& colour)
{
    const Color4f& c = mSelectionColor;
    if (!UIFloatsDiffer(c.r, colour.r) && !UIFloatsDiffer(c.g, colour.g) && !UIFloatsDiffer(c.b, colour.b) &&
        !UIFloatsDiffer(c.a, colour.a))
        return;
    mSelectionColor = colour;
    if (mFocused)
        RequestOverlay();
}

void UIEditableLabel::SetText(const String& sText)
{
    const String sKept = CutToBytes(sText, mMaxText);
    if (sKept == mText)
        return;
    mText = sKept;
    // The old caret and scroll would index into text that is no longer there, so all three go back
    // to the start.
    mFirstVisible = mCaret = mAnchor = 0;
    if (mEncrypt)
        mWideText = Stars(mText.Length());
    else
        mWideText = mText;
    if (GetAlpha() > 0)
        SetDirty();
}

void UIEditableLabel::SetFont(IFont* pFont)
{
    if (pFont == mFont)
        return;
    SetDirty();
    mFont = pFont;
    // The scroll start was chosen with the old font's widths, so scrolling restarts from the
    // beginning.
    mFirstVisible = mCaret = mAnchor = 0;
    SetDirty();
}

uint32_t UIEditableLabel::CaretFromPoint(const Vector2i& position)
{
    const float x = float(position.x) - mRegion.GetLeft();
    // A press left of the text, or on an empty field, puts the caret at the first visible
    // character.
    if (!mFont || mWideText.IsEmpty() || x <= 0)
        return mFirstVisible;
    // The caret lands after however many characters fit in x: with mFirstVisible 4 and three
    // characters fitting, it goes to 7.
    return mFirstVisible + mFont->CountCharsInWidth(mWideText, uint32_t(std::lround(x)), mFirstVisible,
                                                    WString::END, false, true, mTags != 0);
}

void UIEditableLabel::MoveCaret(uint32_t uIndex)
{
    // Without a font the caret never moves, so Home, End, the arrows and clicks do nothing.
    if (!mFont)
        return;
    uIndex = std::min(uIndex, mWideText.Length());
    bool bAnchorMoved = false;
    // Without Shift the anchor follows the caret and the selection collapses; with Shift the
    // anchor stays, which extends the selection.
    if (!ShiftHeld())
    {
        bAnchorMoved = mAnchor != uIndex;
        mAnchor = uIndex;
    }
    UpdateLastVisible();
    // Moving left of the visible window scrolls it so the caret becomes the first visible
    // character.
    if (uIndex < mFirstVisible)
    {
        mCaret = mFirstVisible = uIndex;
        SetDirty();
    }
    else if (uIndex > mLastVisible)
    {
        mCaret = uIndex;
        // Moving right of it scrolls so the caret sits at the right edge: counting back from
        // uIndex 20, with 8 characters fitting the width, mFirstVisible becomes 12.
        mFirstVisible = uIndex - std::min(uIndex, mFont->CountCharsInWidth(mWideText, Width(), 0, uIndex,
                                                                           true, false, mTags != 0));
        SetDirty();
    }
    else if (uIndex != mCaret || bAnchorMoved)
    {
        mCaret = uIndex;
        RequestOverlay();
    }
}

void UIEditableLabel::Rederive()
{
    mText = String(mWideText);
}

void UIEditableLabel::CutToLimit()
{
    if (mEncrypt)
    {
        // In password mode mText holds the real bytes, so it is cut at a whole character and the
        // stars are trimmed to the same count.
        mText = CutToBytes(mText, mMaxText);
        mWideText.Remove(std::min(mText.Length(), mWideText.Length()), WString::END);
        return;
    }
    while (mText.Length() > mMaxText && mWideText.IsNotEmpty())
    {
        // Otherwise one wide character comes off at a time, since a character may take one or two
        // bytes in mText.
        mWideText.Remove(mWideText.Length() - 1, WString::END);
        Rederive();
    }
}

void UIEditableLabel::Finish(uint32_t lo, uint16_t uCode)
{
    if (mFont)
    {
        UpdateLastVisible();
        // An edit point outside the visible window scrolls the window so that point sits at its
        // right edge.
        if (lo < mFirstVisible || lo > mLastVisible)
            mFirstVisible = lo - std::min(lo, mFont->CountCharsInWidth(mWideText, Width(), 0, lo, true, false,
                                                                       mTags != 0));
    }
    mCaret = mAnchor = lo;
    SetDirty();
    // The base OnChar runs last, so the char delegate hears the code only once the text has
    // already changed.
    UIArea::OnChar(uCode);
}

void UIEditableLabel::Remove(bool bBackward, uint16_t uCode)
{
    m_uLead = 0;
    uint32_t lo = 0, hi = 0;
    Selection(lo, hi);
    if (lo == hi)
    {
        // With no selection, Backspace takes the character before the caret and Delete the one
        // after; Backspace at 0 and Delete at the end remove nothing.
        if (bBackward)
            lo = lo > 0 ? lo - 1 : 0;
        else
            hi = std::min(hi + 1, mWideText.Length());
    }
    mWideText.Remove(lo, hi);
    if (mEncrypt)
        mText.Remove(lo, hi);
    else
        Rederive();
    Finish(lo, uCode);
}

bool UIEditableLabel::Insert(char16_t cChar)
{
    uint32_t lo = 0, hi = 0;
    Selection(lo, hi);
    // A password keeps one byte a character: what does not fit a byte is
    // refused rather than changed.
    if (mEncrypt && cChar > 127)
        return true;
    // A full field refuses a plain insert, but replacing a selection is allowed, since it may free
    // room; either way the event counts as handled.
    if (lo == hi && mText.Length() >= mMaxText)
        return true;
    WString sWide = Part(mWideText, 0, lo);
    sWide.AppendChar(mEncrypt ? u'*' : cChar);
    sWide.Append(Part(mWideText, hi, mWideText.Length()));
    mWideText = sWide;
    if (mEncrypt)
    {
        String sText = Part(mText, 0, lo);
        sText.AppendChar(char(cChar));
        sText.Append(Part(mText, hi, mText.Length()));
        mText = sText;
    }
    else
        Rederive();
    // An insert can still overflow, e.g. a two-byte character when one byte is left; CutToLimit
    // trims from the end, possibly the new character itself, and the caret is clamped to what
    // remains.
    if (mText.Length() > mMaxText)
    {
        CutToLimit();
        lo = std::min(lo, mWideText.Length());
    }
    else
        ++lo;
    Finish(lo, cChar);
    return true;
}

bool UIEditableLabel::OnChar(uint16_t uChar)
{
    // A unit above 255 is already a UTF-16 character, and any waiting lead byte is dropped.
    if (uChar > 0xFF)
    {
        m_uLead = 0;
        return Insert(char16_t(uChar));
    }
    if (m_uLead)
    {
        const char acPair[2] = {char(m_uLead), char(uChar)};
        m_uLead = 0;
        if (IsGbkTrail(uChar))
        {
            WString sWide;
            ConvertToWide(acPair, 2, sWide);
            // A pair that converts to nothing is swallowed but still counted as handled; a lead
            // followed by a non-trail is dropped, and that byte is judged alone below.
            return sWide.IsEmpty() || Insert(sWide.CharAt(0));
        }
    }
    // Control codes are not handled here.
    if (uChar < 32)
        return false;
    if (IsGbkLead(uChar))
    {
        // A lead byte is only stored; nothing is inserted until the next byte arrives.
        m_uLead = uint8_t(uChar);
        return true;
    }
    if (uChar > 127)
    {
        // Not a character of the code page on its own.
        const char c = char(uChar);
        WString sWide;
        ConvertToWide(&c, 1, sWide);
        return sWide.IsEmpty() || Insert(sWide.CharAt(0));
    }
    return Insert(char16_t(uChar));
}

void UIEditableLabel::Copy()
{
    // Nothing is copied from a password field or from an empty selection.
    if (mEncrypt || mCaret == mAnchor)
        return;
    SetClipboardText(GetSelectedText());
}

void UIEditableLabel::Cut()
{
    if (mEncrypt || mCaret == mAnchor)
        return;
    Copy();
    uint32_t lo = 0, hi = 0;
    Selection(lo, hi);
    // Unlike typing, Cut neither scrolls nor calls the char delegate; it only removes the
    // selection and redraws.
    mWideText.Remove(lo, hi);
    Rederive();
    mCaret = mAnchor = lo;
    SetDirty();
}

void UIEditableLabel::Paste()
{
    if (mEncrypt)
        return;
    // One line: a pasted line break or control byte would travel on with the
    // text (a chat line to other players), so those bytes stay out. None of
    // them is a GBK trail byte.
    const String sRaw = GetClipboardText();
    std::string sKept;
    for (const char* pc = sRaw.c_str(); pc && *pc; ++pc)
        if (uint8_t(*pc) >= 0x20 && uint8_t(*pc) != 0x7F)
            sKept += *pc;
    const String sClip(sKept.c_str());
    if (sClip.IsEmpty())
        return;
    uint32_t lo = 0, hi = 0;
    Selection(lo, hi);
    WString sWide = Part(mWideText, 0, lo);
    WString sAfter = Part(mWideText, hi, mWideText.Length());
    // Another program's text is cut to the room the field has left.
    const uint32_t uKept = String(sWide).Length() + String(sAfter).Length();
    const uint32_t uRoom = mMaxText > uKept ? mMaxText - uKept : 0;
    const WString sPasted(CutToBytes(sClip, uRoom));
    sWide.Append(sPasted);
    // The caret ends right after the pasted text.
    const uint32_t uCaret = sWide.Length();
    sWide.Append(sAfter);
    mWideText = sWide;
    Rederive();
    mCaret = mAnchor = uCaret;
    SetDirty();
}

bool UIEditableLabel::OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    if (bPressed)
    {
        const bool bCtrl = KeyDown(KEY_LEFT_CTRL) || KeyDown(KEY_RIGHT_CTRL);
        const bool bWindows = KeyDown(KEY_LEFT_WINDOWS) || KeyDown(KEY_RIGHT_WINDOWS);
        // Any key press drops a waiting lead byte, so a half-typed GBK pair never joins a later
        // byte.
        m_uLead = 0;
        switch (uKey)
        {
        case KEY_MOUSE_LEFT:
            if (pPosition)
                MoveCaret(CaretFromPoint(*pPosition));
            break;
        case KEY_HOME:
            MoveCaret(0);
            break;
        case KEY_END:
            MoveCaret(mWideText.Length());
            break;
        case KEY_LEFT:
            // With a Windows key held, the arrows jump to the ends; Left at 0 stays at 0, and
            // Right past the end is clamped in MoveCaret.
            MoveCaret(mCaret == 0 || bWindows ? 0 : mCaret - 1);
            break;
        case KEY_RIGHT:
            MoveCaret(bWindows ? mWideText.Length() : mCaret + 1);
            break;
        case KEY_BACKSPACE:
            Remove(true, KEY_BACKSPACE);
            break;
        case KEY_DELETE:
            Remove(false, KEY_DELETE);
            break;
        case KEY_ENTER:
            // Enter reports the value and then drops the focus; Escape drops the focus without
            // reporting.
            FireValueChange();
            if (mRoot)
                mRoot->SetKeyboardFocus(nullptr);
            break;
        case KEY_ESCAPE:
            if (mRoot)
                mRoot->SetKeyboardFocus(nullptr);
            break;
        case KEY_C:
            if (bCtrl)
                Copy();
            break;
        case KEY_X:
            if (bCtrl)
                Cut();
            break;
        case KEY_V:
            if (bCtrl)
                Paste();
            break;
        default:
            break;
        }
    }
    // The base handler hears every key, pressed or released, after any editing, and the key always
    // counts as handled.
    UIArea::OnKey(pPosition, uKey, bPressed);
    return true;
}

bool UIEditableLabel::OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    // Dragging with the left button moves only the caret; the anchor stays where the press set it,
    // and the window does not scroll.
    if (pPosition && KeyDown(KEY_MOUSE_LEFT))
    {
        const uint32_t uCaret = CaretFromPoint(*pPosition);
        if (uCaret != mCaret)
        {
            mCaret = uCaret;
            RequestOverlay();
        }
    }
    UIArea::OnMouseMove(pPosition, pMovement);
    return true;
}

bool UIEditableLabel::OnFocus(bool bGained)
{
    m_uLead = 0;
    mFocused = bGained;
    // Gaining or losing focus shows or hides the caret, so the overlay queue is requested either
    // way.
    RequestOverlay();
    UIArea::OnFocus(bGained);
    return true;
}

void UIEditableLabel::DrawSelection(UIQueue* pQueue)
{
    const UIRegion& r = mRegion;
    const Color4ub colour(UIColorByte(mSelectionColor.r), UIColorByte(mSelectionColor.g),
                          UIColorByte(mSelectionColor.b), UIColorByte(mSelectionColor.a * r.mComputedAlpha));
    uint32_t lo = 0, hi = 0;
    Selection(lo, hi);
    UpdateLastVisible();
    const bool bSkip = mTags != 0;
    float x0 = r.GetLeft();
    // Selection start is measured from the first visible character; a start scrolled out of view
    // is drawn from the left edge.
    if (lo > mFirstVisible)
        x0 += mFont->GetWidth(mWideText, mFirstVisible, lo, bSkip);
    else
        lo = mFirstVisible;
    hi = std::min(hi, mLastVisible);
    // An empty selection is drawn as a caret bar a tenth of the height wide, e.g. 2 pixels for a
    // 20-pixel line; a selection that ends before the window gets no width.
    const float x1 =
        lo == hi ? x0 + r.GetHeight() / 10 : x0 + (hi > lo ? mFont->GetWidth(mWideText, lo, hi, bSkip) : 0);
    pQueue->AddRect(x0, r.GetTop() + 1, x1, r.GetBottom(), 0, 0, 1, 1, colour);
}

void UIEditableLabel::DrawSelf(UIQueue* pQueue)
{
    // Without a font, or with one of MIN_FONT_SIZE or smaller, neither text nor caret is drawn.
    if (!mFont || uint8_t(mFont->GetSize()) <= MIN_FONT_SIZE)
        return;
    // The overlay queue gets only caret and selection, and only while focused; every other queue
    // gets the label's text.
    if (pQueue->Matches(nullptr, mLayer + 1, nullptr))
    {
        if (mFocused)
            DrawSelection(pQueue);
        return;
    }
    BasicLabel::DrawSelf(pQueue);
}

bool UIEditableLabel::LoadProperties(const TreeNode& node)
{
    const String& sKey = node.Name();
    if (UITextLine::LoadProperties(node))
    {
        // A text read before its limit is cut once the limit is known.
        if (sKey.IsEqualNoCase("MaxText") && mText.Length() > mMaxText)
        {
            const String sKept = CutToBytes(mText, mMaxText);
            mText.Clear();
            SetText(sKept);
        }
        return true;
    }
    if (sKey.IsEqualNoCase("Encrypt"))
        return node.Value().GetBool(mEncrypt);
    if (sKey.IsEqualNoCase("Selection Color"))
    {
        Color4f colour;
        if (!node.Value().GetColor4f(colour))
            return false;
        SetSelectionColor(colour);
        return true;
    }
    return false;
}

void UIEditableLabel::SaveProperties(TreeNode& node)
{
    SaveKeys(node, !mEncrypt);
    node.AddChild("Encrypt")->Value().SetBool(mEncrypt);
    node.AddChild("Selection Color")->Value().SetFloat4(mSelectionColor);
}

UIInput::UIInput()
{
    mPicture.mName = "Picture";
    mLine.mName = "Line";
    // Both parts are members parented to the input; the line is drawn above the picture, and its
    // key, focus and value events go to the input.
    mPicture.SetParent(this);
    mLine.SetParent(this);
    mLine.mLayer = 1;
    mLine.mOnKey.bind(this, &UIInput::OnLineKey);
    mLine.mOnFocus.bind(this, &UIInput::OnLineFocus);
    mLine.mOnValueChange.bind(this, &UIInput::OnLineValueChange);
}

UIInput::~UIInput()
{
    // An open history menu must not call back into an input that is gone.
    UIContext* pContext = mRoot ? mRoot->GetContextMenu(false) : nullptr;
    if (pContext && pContext->mOnValueChange.GetObject() == this)
    {
        pContext->mOnFocus.clear();
        pContext->mOnValueChange.clear();
    }
}

void UIInput::SetParent(UIArea* pParent)
{
    UIArea::SetParent(pParent);
    mPicture.SetParent(this);
    mLine.SetParent(this);
}

void UIInput::SetRoot(UIRoot* pRoot)
{
    UIArea::SetRoot(pRoot);
    mPicture.SetRoot(pRoot);
    mLine.SetRoot(pRoot);
}

void UIInput::SetDirty()
{
    // Marking an input dirty marks its two parts.
    mPicture.SetDirty();
    mLine.SetDirty();
}

void UIInput::OnLayerChanged()
{
    mPicture.SetLayer(mLayer, false);
    // The line sits one layer above the picture, so its caret overlay lands two layers above the
    // input.
    mLine.SetLayer(mLayer + 1, false);
}

bool UIInput::OnLayout(bool bChanged)
{
    // The picture is laid out inside the input and the line inside the picture, so a picture
    // change forces the line to follow.
    const bool bPicture = mPicture.UpdateLayout(mRegion, bChanged);
    const bool bLine = mLine.UpdateLayout(*mPicture.GetRegion(), bChanged || bPicture);
    return bChanged || bPicture || bLine;
}

void UIInput::DrawSelf(UIQueue* pQueue)
{
    // Both parts draw into the same queue, and each keeps only the queues that match it.
    if (mPicture.mRegion.IsVisible())
        mPicture.DrawSelf(pQueue);
    if (mLine.mRegion.IsVisible())
        mLine.DrawSelf(pQueue);
}

bool UIInput::LoadProperties(const TreeNode& node)
{
    // Keys go to the picture first, then the line, then the history keys.
    if (mPicture.LoadProperties(node))
        return true;
    if (mLine.LoadProperties(node))
    {
        // A password's field keeps no history.
        if (mLine.mEncrypt)
            ClearHistory();
        return true;
    }
    const String& sKey = node.Name();
    if (sKey.IsEqualNoCase("History Size"))
    {
        uint32_t uSize = 0;
        if (!node.Value().GetUInt(uSize))
            return false;
        SetMaxHistorySize(uSize);
        return true;
    }
    if (!sKey.IsEqualNoCase("History"))
        return false;
    for (uint32_t i = 0; i < node.Count(); ++i)
        AddToHistory(node.ElementAt(i)->Name());
    return true;
}

void UIInput::SaveProperties(TreeNode& node)
{
    mPicture.SaveProperties(node);
    mLine.SaveProperties(node);
    node.AddChild("History Size")->Value().SetUInt(mMaxHistory);
    if (mMaxHistory == 0 || mLine.mEncrypt)
        return;
    UILockGuard guard(mHistoryLock);
    if (mHistory.IsEmpty())
        return;
    // Oldest first: reading adds them in document order. A line the text
    // form cannot carry as a key (an '=', a brace, a quote...) is left out:
    // it would make the whole document fail to be written.
    TreeNode* pHistory = nullptr;
    const uint32_t n = mHistory.Count();
    // Only the newest mMaxHistory lines are written; the "History" node is created only once a
    // line qualifies.
    for (uint32_t i = n - std::min(n, mMaxHistory); i < n; ++i)
        if (TreeNode::IsTextSafeName(mHistory[i]))
        {
            if (!pHistory)
                pHistory = node.AddChild("History");
            pHistory->AddChild(mHistory[i].c_str());
        }
}

void UIInput::SetMaxHistorySize(uint32_t uSize)
{
    // Shrinking the limit empties the whole history rather than trimming it; growing it keeps the
    // lines.
    if (uSize < mMaxHistory)
        ClearHistory();
    mMaxHistory = uSize;
}

void UIInput::ClearHistory()
{
    UILockGuard guard(mHistoryLock);
    mHistory.Free();
}

void UIInput::AddToHistory(const String& sText)
{
    if (mMaxHistory == 0 || mLine.mEncrypt || sText.IsEmpty())
        return;
    UILockGuard guard(mHistoryLock);
    // A repeated line is ignored and keeps its old position.
    for (const String& s : mHistory)
        if (s == sText)
            return;
    // The oldest lines go until there is room: with a limit of 3 and 3 lines, the first is removed
    // before the push.
    while (mHistory.Count() >= mMaxHistory)
        mHistory.RemoveAt(0);
    mHistory.Push(sText);
}

void UIInput::GetHistory(Array<String>& out)
{
    UILockGuard guard(mHistoryLock);
    out.CopyFrom(mHistory);
}

bool UIInput::OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    mLine.OnMouseMove(pPosition, pMovement);
    UIArea::OnMouseMove(pPosition, pMovement);
    return true;
}

bool UIInput::OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    mLine.OnKey(pPosition, uKey, bPressed);
    UIArea::OnKey(pPosition, uKey, bPressed);
    return true;
}

bool UIInput::OnFocus(bool bGained)
{
    mLine.OnFocus(bGained);
    UIArea::OnFocus(bGained);
    return true;
}

bool UIInput::OnChar(uint16_t uChar)
{
    // With a char delegate set, the base handler runs first as a filter, and a false result keeps
    // the character from the line.
    if (!mOnChar.empty() && !UIArea::OnChar(uChar))
        return false;
    mLine.OnChar(uChar);
    UIArea::OnChar(uChar);
    return true;
}

bool UIInput::IsMenuOpen() const
{
    UIContext* pContext = mRoot ? mRoot->GetContextMenu(false) : nullptr;
    // The shared menu counts as this input's only while its pick delegate is bound here and it is
    // showing.
    return pContext && pContext->mOnValueChange.GetObject() == this && pContext->GetAlpha() > 0;
}

bool UIInput::OnLineKey(UIArea* pLine, const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    (void)pLine;
    // Only a release inside the line acts; presses and releases elsewhere are ignored.
    if (bPressed || !pPosition || !mLine.mRegion.Contains(*pPosition))
        return true;
    // A button release opens the history when the shared menu is hidden, otherwise closes it;
    // CloseMenu leaves another widget's menu alone.
    if (uKey >= UIRoot::FIRST_BUTTON && uKey <= UIRoot::LAST_BUTTON)
    {
        UIContext* pContext = mRoot ? mRoot->GetContextMenu(false) : nullptr;
        if (!pContext || !(pContext->GetAlpha() > 0))
            OpenMenu();
        else
            CloseMenu();
    }
    else
        CloseMenu();
    return true;
}

bool UIInput::OnLineFocus(UIArea* pLine, bool bGained)
{
    (void)pLine;
    if (bGained || !mRoot)
        return true;
    const UIArea* pFocus = mRoot->GetKeyboardFocus();
    UIContext* pContext = mRoot->GetContextMenu(false);
    // Losing focus closes the menu, unless the focus moved into the menu itself, e.g. onto one of
    // its entries.
    if (!(pContext && pFocus && pFocus->IsChildOf(pContext)))
        CloseMenu();
    return true;
}

bool UIInput::OnLineValueChange(UIArea* pLine)
{
    (void)pLine;
    FireValueChange();
    return true;
}

void UIInput::OpenMenu()
{
    UIContext* pContext = mRoot ? mRoot->GetContextMenu(false) : nullptr;
    // OpenMenu does nothing while mMenuAllowed is false, as it is during OnMenuPick's refocus.
    if (!mMenuAllowed || mMaxHistory == 0 || mLine.mEncrypt || !pContext)
        return;
    Array<String> lines;
    GetHistory(lines);
    if (lines.IsEmpty())
        return;
    // Taking over the shared menu drops whatever focus handler its last user left, and binds the
    // pick to this input.
    pContext->mOnFocus.clear();
    pContext->mOnValueChange.bind(this, &UIInput::OnMenuPick);
    pContext->mOpener = nullptr;
    pContext->ClearEntries();
    const uint32_t n = lines.Count();
    // Entries go newest first: with 5 lines and a limit of 3, indexes 4, 3 and 2.
    for (uint32_t i = n; i-- > n - std::min(n, mMaxHistory);)
        pContext->AddEntry(lines[i]);
    // The menu borrows the input's skin, face, font, colour and shadow, and opens just below it,
    // at least as wide as the input.
    if (mPicture.GetFace())
    {
        pContext->SetSkin(mPicture.GetSkin());
        pContext->SetFaceName(mPicture.GetFace()->mName);
    }
    pContext->SetFont(mLine.GetFont());
    pContext->SetColor(mLine.mColor);
    pContext->SetShadow(mLine.mShadow);
    pContext->SetAnchor(mRegion.GetLeft(), mRegion.GetBottom(), mRegion.GetHeight());
    pContext->SetMinWidth(mRegion.GetWidth());
    pContext->SetAlignment(UILabel::ALIGN_LEFT);
    pContext->Show(0.15f);
    pContext->BringToFront(nullptr);
}

void UIInput::CloseMenu()
{
    // Only the history menu: the shared context may be open for another widget.
    UIContext* pContext = mRoot ? mRoot->GetContextMenu(false) : nullptr;
    if (!pContext || pContext->mOnValueChange.GetObject() != this || !(pContext->GetAlpha() > 0))
        return;
    mMenuAllowed = true;
    pContext->mOnFocus.clear();
    pContext->mOnValueChange.clear();
    pContext->Hide(0.15f);
}

bool UIInput::OnMenuPick(UIArea* pMenu)
{
    (void)pMenu;
    UIContext* pContext = mRoot ? mRoot->GetContextMenu(false) : nullptr;
    // The pick is read before CloseMenu unbinds and hides the menu.
    const String sPicked = pContext ? pContext->GetSelection() : String();
    CloseMenu();
    // SetText cuts the pick to "MaxText" and puts the caret at the start.
    SetText(sPicked);
    // The input takes the focus back, so its char filter keeps hearing what is typed.
    mMenuAllowed = false;
    SetKeyboardFocus();
    mMenuAllowed = true;
    return true;
}
} // namespace Nx
