/*
 * Drives a menu button through the root's shared context menu and adds a drop-down arrow for
 * lists. Pressing an enabled menu fills the context menu with its entries, copies its own look
 * onto it and binds the context's focus and pick callbacks to this menu. Releasing it closes the
 * context and unbinds them. A pick stores the selection and fires the value-change delegate, and
 * unless the menu is sticky it also releases the button. The entry list is guarded by its own lock
 * wherever it is read or replaced.
 */
#include "ui/NxUIMenu.h"

#include "basic/NxTreeNode.h"
#include "ui/NxUIRoot.h"
#include "ui/NxUIWindow.h"

namespace Nx
{
UIMenu::~UIMenu()
{
    // A context left open must not call back into a menu that is gone.
    UIContext* pContext = mRoot ? mRoot->GetContextMenu(false) : nullptr;
    if (pContext && pContext->mOpener == this)
        pContext->mOpener = nullptr;
    // The callbacks are cleared only when they are bound to this menu, so another menu's open
    // context keeps working.
    if (pContext && pContext->mOnValueChange.GetObject() == this)
    {
        pContext->mOnFocus.clear();
        pContext->mOnValueChange.clear();
    }
}

void UIMenu::AddEntry(const String& sText)
{
    UILockGuard guard(mEntryLock);
    // An entry equal to one already in the list is dropped.
    for (const String& s : mEntries)
        if (s == sText)
            return;
    mEntries.Push(sText);
}

bool UIMenu::SetState(uint32_t uFlags, bool bOn)
{
    // The press state is read before the base call, so only a press or release edge opens or
    // closes the menu. A disabled menu changes state without opening.
    const bool bWasPressed = (mState & STATE_PRESSED) != 0;
    const bool bChanged = UIAnimatedButton::SetState(uFlags, bOn);
    if (mState & STATE_ENABLED)
    {
        const bool bPressed = (mState & STATE_PRESSED) != 0;
        if (bPressed && !bWasPressed)
            Open();
        else if (!bPressed && bWasPressed)
            Close();
    }
    return bChanged;
}

void UIMenu::Open()
{
    UIContext* pContext = mRoot ? mRoot->GetContextMenu(true) : nullptr;
    if (!pContext)
        return;
    pContext->mOnFocus.bind(this, &UIMenu::OnMenuFocus);
    pContext->mOnValueChange.bind(this, &UIMenu::OnMenuPick);
    // The context is shared, so its old entries, possibly another menu's, are cleared before it is
    // refilled.
    pContext->ClearEntries();
    {
        UILockGuard guard(mEntryLock);
        for (const String& s : mEntries)
            pContext->AddEntry(s);
    }
    pContext->SetSkin(mPicture.GetSkin());
    pContext->SetFaceName(mMenuFace.IsNotEmpty() ? mMenuFace : String("Button: Pressed"));
    pContext->SetFont(mLabel.GetFont());
    pContext->SetColor(mLabel.mColor);
    pContext->SetShadow(mLabel.mShadow);
    // Anchored at the button's left and bottom with its height, and made at least as wide as the
    // button.
    pContext->SetAnchor(mRegion.GetLeft(), mRegion.GetBottom(), mRegion.GetHeight());
    pContext->SetMinWidth(mRegion.GetWidth());
    pContext->SetAlignment(uint32_t(GetEntryAlignment()));
    pContext->mOpener = this;
    pContext->Show(0.15f);
    pContext->SetFocus(true);
    m_bOpen = true;
}

void UIMenu::Close()
{
    // Marked closed first, so IsOpen is false even when the root has no context menu.
    m_bOpen = false;
    UIContext* pContext = mRoot ? mRoot->GetContextMenu(false) : nullptr;
    if (!pContext)
        return;
    pContext->mOnFocus.clear();
    pContext->mOnValueChange.clear();
    if (pContext->mOpener == this)
        pContext->mOpener = nullptr;
    pContext->Hide(0.15f);
}

bool UIMenu::OnMenuFocus(UIArea* pArea, bool bGained)
{
    (void)pArea;
    // Losing focus with the mouse outside the button releases it, which closes the menu through
    // SetState. With the mouse over the button, the button's own handling decides.
    if (!bGained && mRoot && !mRegion.Contains(mRoot->GetMouse()))
    {
        SetState(STATE_PRESSED, false);
        mLatched = false;
    }
    return true;
}

bool UIMenu::OnMenuPick(UIArea* pArea)
{
    (void)pArea;
    Close();
    UIContext* pContext = mRoot ? mRoot->GetContextMenu(false) : nullptr;
    if (pContext)
    {
        mRoot->SetCapture(pContext);
        mSelection = pContext->GetSelection();
        // SetText does nothing for a plain menu; a list shows the pick as its caption.
        SetText(mSelection);
        FireValueChange();
        if (!mSticky)
            SetState(STATE_PRESSED, false);
    }
    return true;
}

bool UIMenu::LoadProperties(const TreeNode& node)
{
    if (UIAnimatedButton::LoadProperties(node))
        return true;
    const String& sKey = node.Name();
    if (sKey.IsEqualNoCase("Menu"))
    {
        node.Value().ToString(mMenuFace);
        return true;
    }
    if (!sKey.IsEqualNoCase("Entries"))
        return false;
    const TreeValue& value = node.Value();
    // Only an array of strings takes this path. Any other value rebuilds the list from the child
    // node names below.
    if (value.GetType() == (TreeValue::TYPE_ARRAY | TreeValue::TYPE_STRING))
    {
        // A list of texts is taken whole, repeats and all.
        UILockGuard guard(mEntryLock);
        mEntries.CopyFrom(const_cast<TreeValue&>(value).StringArray());
        return true;
    }
    {
        UILockGuard guard(mEntryLock);
        mEntries.Free();
    }
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const String& sChild = node.ElementAt(i)->Name();
        uint32_t uId = 0;
        // When a root exists, a numeric child name is a text id; otherwise the name itself is the
        // entry. AddEntry drops repeats.
        if (sChild.IsInteger() && sChild.ToUInt(uId) && mRoot)
            AddEntry(mRoot->GetText(uId));
        else
            AddEntry(sChild);
    }
    return true;
}

void UIMenu::SaveProperties(TreeNode& node)
{
    UIAnimatedButton::SaveProperties(node);
    node.AddChild("Menu")->Value().SetString(mMenuFace);
    TreeNode* pEntries = node.AddChild("Entries");
    UILockGuard guard(mEntryLock);
    // Written as a string array, which the load path then takes whole.
    pEntries->Value().StringArray().CopyFrom(mEntries);
}

UIList::UIList()
{
    mArrow.mName = "Arrow";
    mArrow.SetParent(this);
}

void UIList::SetParent(UIArea* pParent)
{
    UIMenu::SetParent(pParent);
    // The arrow is parented to this list again after the base call.
    mArrow.SetParent(this);
}

void UIList::SetRoot(UIRoot* pRoot)
{
    UIMenu::SetRoot(pRoot);
    mArrow.SetRoot(pRoot);
}

void UIList::OnLayerChanged()
{
    UIMenu::OnLayerChanged();
    mArrow.SetLayer(mLayer, false);
}

bool UIList::OnLayout(bool bChanged)
{
    // The arrow is resized when either the base layout or the caller reports a change.
    const bool c = UIMenu::OnLayout(bChanged) || bChanged;
    const UIRegion& inner = *mPicture.GetRegion();
    if (c && mArrow.GetFace() && mArrow.GetFace()->mSize.y != 0)
    {
        // The arrow's width follows its face's aspect at the inner height, so a 16 x 32 face in a
        // picture 24 high is 12 wide. The arrow sits on the left for right-aligned text and on the
        // right otherwise, opposite the caption.
        const float fAspect = float(mArrow.GetFace()->mSize.x) / float(mArrow.GetFace()->mSize.y);
        const float h = inner.GetHeight();
        mArrow.mRegion.SetTop(0, 0);
        mArrow.mRegion.SetBottom(1, 0);
        if (mLabel.mAlignment == UILabel::ALIGN_RIGHT)
        {
            mArrow.mRegion.SetLeft(0, 0);
            mArrow.mRegion.SetRight(0, fAspect * h);
        }
        else
        {
            mArrow.mRegion.SetLeft(1, -fAspect * h);
            mArrow.mRegion.SetRight(1, 0);
        }
    }
    return mArrow.UpdateLayout(inner, c) || c;
}

void UIList::DrawSelf(UIQueue* pQueue)
{
    UIMenu::DrawSelf(pQueue);
    if (mArrow.mRegion.IsVisible())
        mArrow.DrawSelf(pQueue);
}

bool UIList::LoadProperties(const TreeNode& node)
{
    // Only keys the menu accepted get the list's extra handling.
    if (!UIMenu::LoadProperties(node))
        return false;
    const String& sKey = node.Name();
    if (sKey.IsEqualNoCase("Text"))
    {
        // A loaded caption becomes the selection and is announced.
        mSelection = mLabel.GetText();
        FireValueChange();
    }
    else if (sKey.IsEqualNoCase("Skin"))
        mArrow.Set(mPicture.GetSkin(), "Down Arrow", true);
    return true;
}
} // namespace Nx
