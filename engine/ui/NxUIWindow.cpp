/*
 * Builds two UI pieces: a window made of a background picture, a titlebar and a title label, and a
 * pop-up context list of text entries. The window's three parts follow its parent and root, are
 * laid out inside its region with the client region inset by the background border and titlebar,
 * and are drawn in that order. The window handles the left button itself: a press picks a move or
 * resize drag from where it lands, mouse moves apply it, and a release ends it. The context's
 * setters only mark it changed, and its rows are rebuilt when it is next shown at full alpha, then
 * placed below or above its anchor.
 */
#include "ui/NxUIWindow.h"

#include "basic/NxTreeNode.h"
#include "font/NxIFont.h"
#include "ui/NxUIRoot.h"

#include <algorithm>
#include <cmath>

namespace Nx
{
UIWindow::UIWindow()
{
    mBackground.mName = "Background";
    mTitlebar.mName = "Titlebar";
    mTitle.mName = "Title";
    // The titlebar's bottom edge is set in pixels from the window's top, so the bar has no height
    // until SetTitlebarHeight gives it one.
    mTitlebar.mRegion.SetBottom(0, 0);
    mTitle.mAlignment = UILabel::ALIGN_CENTER;
    mTitle.mLayer = 1;
    // Wires the three parts to this window from the start.
    SetParent(nullptr);
}

void UIWindow::SetParent(UIArea* pParent)
{
    // The parts are re-parented to this window after each change of its own parent, so they always
    // lay out inside it.
    UIAnimatedFrame::SetParent(pParent);
    mBackground.SetParent(this);
    mTitlebar.SetParent(this);
    mTitle.SetParent(this);
}

void UIWindow::SetRoot(UIRoot* pRoot)
{
    UIAnimatedFrame::SetRoot(pRoot);
    mBackground.SetRoot(pRoot);
    mTitlebar.SetRoot(pRoot);
    mTitle.SetRoot(pRoot);
}

void UIWindow::SetDirty()
{
    mBackground.SetDirty();
    mTitlebar.SetDirty();
    mTitle.SetDirty();
}

void UIWindow::OnTextureChanged(ITexture* pTexture)
{
    // The title label is not told of texture changes here.
    mBackground.OnTextureChanged(pTexture);
    mTitlebar.OnTextureChanged(pTexture);
}

void UIWindow::SetTitlebarHeight(uint8_t uHeight)
{
    if (uHeight == mTitlebarHeight)
        return;
    mTitlebarHeight = uHeight;
    mTitlebar.mRegion.SetBottom(0, uHeight);
    mTitlebar.SetDirty();
}

int16_t UIWindow::BackgroundBorder() const
{
    const UIFace* pFace = mBackground.GetFace();
    return pFace ? pFace->mBorder : 0;
}

float UIWindow::ClientSideInset() const
{
    // A negative border, or no face at all, gives no inset.
    return std::max<float>(BackgroundBorder(), 0);
}

float UIWindow::ClientTopInset() const
{
    // For example, a border of 6 and a 20-pixel titlebar give a top inset of 20 and side insets of
    // 6, so GetHeightAroundClient is 26.
    return std::max(mTitlebar.mRegion.GetHeight(), ClientSideInset());
}

float UIWindow::GetHeightAroundClient() const
{
    return ClientTopInset() + ClientSideInset();
}

bool UIWindow::OnLayout(bool bChanged)
{
    // A background change counts as a change of the whole window. The title is laid out inside the
    // titlebar's region, using the titlebar's own change flag.
    bChanged |= mBackground.UpdateLayout(mRegion, bChanged);
    const bool bTitle = mTitlebar.UpdateLayout(mRegion, bChanged);
    mTitle.UpdateLayout(*mTitlebar.GetRegion(), bTitle);
    // The client edges are recomputed only on a change. The client region is still laid out every
    // time below.
    if (bChanged)
    {
        const float b = ClientSideInset();
        mClientRegion.SetLeft(0, b);
        mClientRegion.SetTop(0, ClientTopInset());
        mClientRegion.SetRight(1, -b);
        mClientRegion.SetBottom(1, -b);
    }
    mClientRegion.Layout(mRegion, bChanged);
    return bChanged;
}

void UIWindow::DrawSelf(UIQueue* pQueue)
{
    mBackground.DrawSelf(pQueue);
    if (mTitlebar.mRegion.IsVisible())
        mTitlebar.DrawSelf(pQueue);
    if (mTitle.mRegion.IsVisible())
        mTitle.DrawSelf(pQueue);
}

bool UIWindow::LoadProperties(const TreeNode& node)
{
    const String& sKey = node.Name();
    const TreeValue& value = node.Value();
    String sValue;
    // Skin and Sound are looked up by this string form of the value.
    value.ToString(sValue);
    if (sKey.IsEqualNoCase("Skin"))
    {
        UISkin* pSkin = mRoot ? mRoot->GetSkin(sValue) : nullptr;
        mBackground.Set(pSkin, "Window: Background", true);
        mTitlebar.Set(pSkin, "Window: Titlebar", true);
        return true;
    }
    if (sKey.IsEqualNoCase("Sound"))
    {
        mSound = mRoot ? mRoot->GetSoundTable(sValue) : nullptr;
        return true;
    }
    if (sKey.IsEqualNoCase("Titlebar Height"))
    {
        uint32_t u = 0;
        if (value.GetUInt(u))
            SetTitlebarHeight(uint8_t(u % 256));
        return true;
    }
    if (sKey.IsEqualNoCase("Resizeable"))
    {
        // When the value is not a bool, the flag keeps its value and the key still counts as
        // handled.
        value.GetBool(mResizeable);
        return true;
    }
    if (sKey.IsEqualNoCase("Moveable"))
    {
        value.GetBool(mMoveable);
        return true;
    }
    // Any other key is offered to the title label.
    return mTitle.LoadProperties(node);
}

void UIWindow::SaveProperties(TreeNode& node)
{
    // The Skin entry is written even without a skin, with no value set.
    TreeNode* pSkin = node.AddChild("Skin");
    if (mBackground.GetSkin())
        pSkin->Value().SetString(mBackground.GetSkin()->GetName());
    if (mSound)
        node.AddChild("Sound")->Value().SetString(mSound->GetName());
    node.AddChild("Titlebar Height")->Value().SetInt(mTitlebarHeight);
    node.AddChild("Resizeable")->Value().SetBool(mResizeable);
    node.AddChild("Moveable")->Value().SetBool(mMoveable);
    // The title's properties are saved into the window's own node.
    mTitle.SaveProperties(node);
}

UIRegion UIWindow::PendingRegion() const
{
    UIRegion region = mRegion;
    // The region is laid out at once against the parent or the screen, so edge adjustments not yet
    // laid out are already in its size.
    if (mParent)
        region.Layout(*mParent->GetRegion(), true);
    else if (mRoot)
        region.Layout(UIRegion::Screen(mRoot->GetScreenSize()), true);
    return region;
}

bool UIWindow::OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    const float dx = pMovement ? pMovement->x : 0, dy = pMovement ? pMovement->y : 0;
    if (mDrag == DRAG_MOVE)
    {
        if (mMoveable)
            mRegion.Adjust(dx, dy, dx, dy);
        return true;
    }
    if (mDrag & (DRAG_WIDTH | DRAG_HEIGHT))
    {
        const float fMinW = 100, fMinH = std::max(mTitlebar.mRegion.GetHeight(), 10.0f);
        // Measured with the steps not laid out yet, so that no run of steps
        // between two layouts goes below the minimum.
        const UIRegion pending = PendingRegion();
        const float w = pending.GetWidth(), h = pending.GetHeight();
        // A step that would go below the minimum is cut to reach it exactly. With a pending width
        // of 120 and dx of -30, ddx becomes -20, leaving 100.
        const float ddx = (mDrag & DRAG_WIDTH) ? (w + dx >= fMinW ? dx : fMinW - w) : 0;
        const float ddy = (mDrag & DRAG_HEIGHT) ? (h + dy >= fMinH ? dy : fMinH - h) : 0;
        if (ddx != 0 || ddy != 0)
            mRegion.Adjust(0, 0, ddx, ddy);
        return true;
    }
    // Moves that are not drags pass to the areas below but are always reported as taken.
    UIArea::OnMouseMove(pPosition, pMovement);
    return true;
}

bool UIWindow::OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    if (uKey == KEY_MOUSE_LEFT)
    {
        if (!bPressed)
            mDrag = 0;
        else if (pPosition)
        {
            // The grab margin at the right and bottom edges is the background border, but at least
            // 8 pixels. A press in the bottom-right corner sets both resize flags.
            const float m = std::max<float>(BackgroundBorder(), 8.0f);
            if (mResizeable)
            {
                if (pPosition->x >= mRegion.GetRight() - m)
                    mDrag |= DRAG_WIDTH;
                if (pPosition->y >= mRegion.GetBottom() - m)
                    mDrag |= DRAG_HEIGHT;
            }
            // A titlebar height of 0 makes the whole window a move handle. A resize press takes
            // precedence over a move.
            if (mDrag == 0 && (mTitlebarHeight == 0 || mTitlebar.mRegion.Contains(*pPosition)))
                mDrag = DRAG_MOVE;
        }
    }
    if (mDrag != 0)
        return true;
    const bool bTaken = UIArea::OnKey(pPosition, uKey, bPressed);
    // Mouse buttons are reported as taken even when nothing handled them, so clicks do not reach
    // what lies behind the window.
    return bTaken || (uKey >= UIRoot::FIRST_BUTTON && uKey <= UIRoot::LAST_BUTTON);
}

void UIWindow::Show(float fTime)
{
    if (mSound)
        mSound->Play("window", "open");
    SetAlpha(1.0f, fTime);
}

void UIWindow::Hide(float fTime)
{
    if (mSound)
        mSound->Play("window", "close");
    // Focus is dropped before the fade, not at its end.
    SetFocus(false);
    SetAlpha(0.0f, fTime);
}

UIContext::UIContext()
{
    // Starts hidden and is left out of saving.
    mRegion.mAlpha = 0;
    mSerializable = false;
}

void UIContext::ClearEntries()
{
    UILockGuard guard(mEntryLock);
    // The selection goes with the entries.
    mSelection.Clear();
    mEntries.Free();
    mChanged = true;
}

void UIContext::AddEntry(const String& sText)
{
    UILockGuard guard(mEntryLock);
    mEntries.Push(sText);
    mChanged = true;
}

void UIContext::SetSkin(UISkin* pSkin)
{
    mSkin = pSkin;
    mChanged = true;
}

void UIContext::SetFaceName(const String& sFace)
{
    mFaceName = sFace;
    mChanged = true;
}

void UIContext::SetFont(IFont* pFont)
{
    mFont = pFont;
    mChanged = true;
}

void UIContext::SetColor(const Vector3f& colour)
{
    mColor = colour;
    mChanged = true;
}

void UIContext::SetShadow(bool bOn)
{
    mShadow = bOn;
    mChanged = true;
}

void UIContext::SetAlignment(uint32_t uAlignment)
{
    mAlignment = uAlignment;
    mChanged = true;
}

void UIContext::SetMinWidth(float fWidth)
{
    mMinWidth = fWidth;
    mChanged = true;
}

void UIContext::SetAnchor(float x, float y, float fOpenerHeight)
{
    mAnchor = Vector3f(x, y, fOpenerHeight);
    mChanged = true;
}

UILabel* UIContext::GetEntryLabel(uint32_t i)
{
    UIArea* pBackground = FindChild("_Background_", false);
    if (!pBackground)
        return nullptr;
    // Each row's label is named by its index in decimal.
    UIArea* p = pBackground->FindChild(String(0, "%u", i), false);
    return p && p->IsOfClass(UILabel::TypeName()) ? static_cast<UILabel*>(p) : nullptr;
}

void UIContext::Rebuild()
{
    if (!mFont || !mSkin || !mRoot)
        return;
    // When a button is still held, as when the context opened on a press, the context captures the
    // mouse so the release comes to it. Otherwise capture is released.
    mRoot->SetCapture(mRoot->IsKeyDown(KEY_MOUSE_LEFT) || mRoot->IsKeyDown(KEY_MOUSE_RIGHT) ? this : nullptr);
    DeleteAllChildren();
    const UIFace* pFace = mSkin->FindFace(mFaceName);
    const UIFace* pHighlight = mSkin->FindFace("Generic Highlight");
    const float b1 = std::max<float>(pFace ? pFace->mBorder : 0, 0);
    // The highlight's border is negated and clamped at 0, and it sets the gap between and around
    // rows.
    const float b2 = std::max<float>(pHighlight ? -pHighlight->mBorder : 0, 0);
    // For a font size of 13, 13 × 1.5 = 19.5 is truncated to a 19-pixel row.
    const float fLine = float(int(float(mFont->GetSize()) * 1.5f));
    Array<String> entries;
    {
        UILockGuard guard(mEntryLock);
        // The entries are copied so that measuring and building run outside the entry lock.
        entries.CopyFrom(mEntries);
    }
    // With 3 entries, fLine 19, b1 4 and b2 2, the height is 3 × 21 + 8 + 2 = 73.
    const float fHeight = float(entries.Count()) * (fLine + b2) + 2 * b1 + b2;
    float fWidth = std::round(mMinWidth);
    for (const String& s : entries)
    {
        const float w = float(int(mFont->GetWidth(WString(s), 0, WString::END, true) + 2 * b1 + 2 * b2));
        fWidth = std::max(fWidth, w);
    }
    // The size is stored even when the rebuild stops below, and it places the context in SetAlpha.
    mSize = Vector2f(fWidth, fHeight);
    const float fInner = fWidth - 2 * b1 - 2 * b2;
    // A context too narrow for any text gets no rows.
    if (fInner <= 0)
        return;
    auto* pBackground = GetTypedChild<UISubPicture>("_Background_");
    if (!pBackground)
        return;
    pBackground->Set(mSkin, mFaceName, true);
    // The rows are the background's children, laid out inside its border
    // already: they start one highlight border in, as they do across.
    float y = b2;
    // Each entry has a label of its own, named by its index: entries equal
    // but for case, or repeated, still get a row each.
    for (uint32_t i = 0; i < entries.Count(); ++i)
    {
        auto* pLabel = pBackground->GetTypedChild<UILabel>(String(0, "%u", i));
        if (!pLabel)
            continue;
        pLabel->mRegion.SetRect(b2, y, fInner, fLine, true);
        pLabel->SetLayer(1, false);
        pLabel->SetShadow(mShadow);
        pLabel->SetAlignment(int8_t(mAlignment));
        pLabel->SetColor(mColor);
        pLabel->SetFont(mFont);
        pLabel->SetText(entries[i]);
        pLabel->mOnMouseOver.bind(this, &UIContext::OnEntryOver);
        pLabel->mOnFocus.bind(this, &UIContext::OnEntryFocus);
        y += b2 + fLine;
    }
}

bool UIContext::OnEntryOver(UIArea* pLabel, bool bEntered)
{
    if (!bEntered)
        return true;
    UIArea* pParent = pLabel->GetParent();
    if (!pParent || !pParent->IsOfClass(UISubPicture::TypeName()))
        return true;
    auto* pBackground = static_cast<UISubPicture*>(pParent);
    if (!pBackground->GetSkin())
        return true;
    auto* pHighlight = pBackground->GetTypedChild<UISubPicture>("_Highlight_");
    if (!pHighlight)
        return true;
    pHighlight->Set(pBackground->GetSkin(), "Generic Highlight", true);
    // The offset is between computed regions, so the highlight covers exactly the label's rows
    // inside the background.
    const float d = pLabel->mRegion.GetTop() - pBackground->GetRegion()->GetTop();
    pHighlight->mRegion.SetTop(0, d);
    pHighlight->mRegion.SetBottom(0, d + pLabel->mRegion.GetHeight());
    // The highlight takes no events, so it cannot take the mouse-over away from the labels under
    // it.
    pHighlight->SetReceivesEvents(false);
    return true;
}

bool UIContext::OnEntryFocus(UIArea* pLabel, bool bGained)
{
    if (bGained)
    {
        // Focusing a row selects its text and reports the value change.
        mSelection = static_cast<UILabel*>(pLabel)->GetText();
        FireValueChange();
    }
    else
        OnFocus(false);
    return true;
}

void UIContext::SetAlpha(float fAlpha, float fTime)
{
    if (fAlpha == 1.0f)
    {
        if (mChanged)
        {
            mChanged = false;
            Rebuild();
        }
        const float H = mRoot ? mRoot->GetScreenSize().y : 0;
        const float x = mAnchor.x, y = mAnchor.y, fOpener = mAnchor.z;
        // The context opens below the anchor when it fits on screen, or when opening above the
        // opener would not fit either. With a screen height of 600, y of 550, a height of 100 and
        // an opener of 20, it opens above with its top at 430.
        if (y + mSize.y <= H || y - fOpener - mSize.y <= 0)
            mRegion.SetRect(x, y, mSize.x, mSize.y, true);
        else
            mRegion.SetRect(x, y - fOpener - mSize.y, mSize.x, mSize.y, true);
        SetReceivesEvents(true);
    }
    else if (fAlpha == 0.0f && GetAlpha() > 0)
        SetFocus(false);
    UIAnimatedFrame::SetAlpha(fAlpha, fTime);
}

bool UIContext::OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    UIArea::OnMouseMove(pPosition, pMovement);
    return true;
}

bool UIContext::OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    // The release of a left press over the opener goes to the opener itself.
    if (uKey == KEY_MOUSE_LEFT && !bPressed && mOpener && pPosition && mOpener->mRegion.Contains(*pPosition))
        return mOpener->OnKey(pPosition, uKey, bPressed);
    UIArea::OnKey(pPosition, uKey, bPressed);
    // Every other key is consumed by the context.
    return true;
}

bool UIContext::OnFocus(bool bGained)
{
    // Moving between entries keeps the focus inside the context.
    const UIArea* pFocus = mRoot ? mRoot->GetKeyboardFocus() : nullptr;
    // Focus counts as kept while it rests on any area inside the context.
    const bool bKept = bGained || (pFocus && pFocus->IsChildOf(this));
    return UIArea::OnFocus(bKept);
}
} // namespace Nx
