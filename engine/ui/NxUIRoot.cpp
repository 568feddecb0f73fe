/*
 * Owns the UI's top-level areas, skins and sound tables, and routes input, layout, drawing,
 * tooltips and document loading through them. Widgets are made by type name from creators
 * registered in the constructor; GetArea creates and lists top-level areas, the last in mAreas
 * drawn last and hit first. Layout runs inside LayoutScope objects, and calls queued with Defer
 * run when the outermost scope closes. ForgetArea clears the root's pointers to an area and its
 * queued calls, so those calls never run.
 */
#include "ui/NxUIRoot.h"

#include "basic/NxFile.h"
#include "basic/NxLog.h"
#include "basic/NxTreeNode.h"
#include "font/NxIFont.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIHighlight.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIMenu.h"
#include "ui/NxUIMovieClip.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <algorithm>

namespace Nx
{
UIRoot::UIRoot()
{
    // The full set, in its order.
    RegisterWidget<UIArea>();
    RegisterWidget<UIHighlight>();
    RegisterWidget<UIPicture>();
    RegisterWidget<UISubPicture>();
    RegisterWidget<UILabel>();
    RegisterWidget<UITextArea>();
    RegisterWidget<UIInput>();
    RegisterWidget<UIContext>();
    RegisterWidget<UIMenu>();
    RegisterWidget<UIList>();
    RegisterWidget<UIWindow>();
    RegisterWidget<UIAnimatedFrame>();
    RegisterWidget<UIAnimatedSlider>();
    RegisterWidget<UIAnimatedButton>();
    RegisterWidget<UIAnimatedCheckbox>();
    RegisterWidget<UIShadedArea>();
    RegisterWidget<UIMovieClip>();

    // The tooltip frame lives outside mAreas; it starts transparent and takes no events until
    // ShowTooltip reveals it.
    mTooltipFrame.mName = "Tooltip";
    mTooltipFrame.SetRoot(this);
    mTooltipFrame.mRegion.mAlpha = 0;
    mTooltipFrame.mReceivesEvents = false;
}

UIRoot::~UIRoot()
{
    // The tooltip frame's children go first, then all content, and each creator is reset before
    // the table is freed.
    m_bDestroying = true;
    mTooltipFrame.DeleteAllChildren();
    mTooltipFrame.ReleaseQueues();
    DestroyContent();
    for (uint32_t i = 0; i < mWidgetTypes.Count(); ++i)
        mWidgetTypes.ValueAt(i) = Creator();
    mWidgetTypes.Free();
}

UIRoot::LayoutScope::~LayoutScope()
{
    // Only the outermost scope runs the queued calls, so nested layouts finish before any of them
    // runs.
    if (--m_root.m_uLayoutDepth == 0)
        m_root.RunDeferred();
}

void UIRoot::Defer(UIArea* pSource, const std::function<bool()>& call)
{
    m_deferred.emplace_back(pSource, call);
}

void UIRoot::RunDeferred()
{
    // A call that closes a scope while the list runs does not start a second pass; what it queues
    // joins the running one.
    if (m_bRunningDeferred)
        return;
    m_bRunningDeferred = true;
    // A call may delete areas whose later calls are then dropped (ForgetArea).
    for (size_t i = 0; i < m_deferred.size(); ++i)
    {
        // The size is read each time, so calls queued during the pass run in it too; each call is
        // moved out first because a push may move the list's storage.
        std::function<bool()> call = std::move(m_deferred[i].second);
        // Entries cleared by ForgetArea have no source and are skipped.
        if (m_deferred[i].first && call)
            call();
    }
    m_deferred.clear();
    m_bRunningDeferred = false;
}

String UIRoot::GetText(uint32_t uTextId)
{
    (void)uTextId;
    return String();
}

void UIRoot::RegisterWidgetType(const char* pcTypeName, const Creator& creator)
{
    // A name registered again gets the new creator in its slot.
    UILockGuard guard(mWidgetTypeLock);
    *mWidgetTypes.InsertByName(pcTypeName) = creator;
}

UIArea* UIRoot::CreateWidget(const char* pcTypeName, const String& sName, UIArea* pParent)
{
    Creator creator;
    {
        UILockGuard guard(mWidgetTypeLock);
        Creator* pCreator = mWidgetTypes.FindByName(pcTypeName);
        if (!pCreator || pCreator->empty())
            return nullptr;
        // The creator is copied so it runs after the lock is released; an unknown type or an empty
        // creator gives null.
        creator = *pCreator;
    }
    UIArea* pArea = creator();
    if (!pArea)
        return nullptr;
    pArea->mName = sName;
    pArea->SetParent(pParent);
    pArea->SetRoot(this);
    return pArea;
}

UIArea* UIRoot::GetArea(const char* pcTypeName, const String& sName, bool bSearch)
{
    LayoutScope scope(*this);
    UILockGuard guard(mAreaLock);
    // Only top-level areas are searched, by name alone, so an area of another type can come back;
    // GetContextMenu checks the class for that reason.
    if (bSearch)
        for (UIArea* pArea : mAreas)
            if (pArea && pArea->mName == sName)
                return pArea;
    UIArea* pNew = CreateWidget(pcTypeName, sName, nullptr);
    if (!pNew)
        return nullptr;
    // A new area is laid out at once when the screen size is known; otherwise the next Update does
    // it.
    if (mScreenSize.x != 0 || mScreenSize.y != 0)
        pNew->UpdateLayout(mScreenSize, false);
    // Pushed last, the new area is in front: HitTest walks from the end, Render from the start.
    mAreas.Push(pNew);
    return pNew;
}

UIArea* UIRoot::FindArea(const String& sName, bool bRecursive)
{
    UILockGuard guard(mAreaLock);
    for (UIArea* pArea : mAreas)
        if (pArea && pArea->mName == sName)
            return pArea;
    if (bRecursive)
        for (UIArea* pArea : mAreas)
            if (pArea)
                if (UIArea* pFound = pArea->FindChild(sName, true))
                    return pFound;
    return nullptr;
}

UIArea* UIRoot::HitTest(const Vector2i& position)
{
    UILockGuard guard(mAreaLock);
    for (uint32_t i = mAreas.Count(); i-- > 0;)
        if (mAreas[i])
            if (UIArea* pHit = mAreas[i]->HitTest(position))
                return pHit;
    return nullptr;
}

void UIRoot::BringToFront(UIArea* pArea)
{
    bool bFound = false;
    {
        UILockGuard guard(mAreaLock);
        // Moving to the end brings it to the front; SetDirty runs after the lock is released, and
        // not at all for an area not listed.
        int32_t i = mAreas.IndexOf(pArea);
        if (i >= 0)
        {
            mAreas.RemoveAt(uint32_t(i));
            mAreas.Push(pArea);
            bFound = true;
        }
    }
    if (bFound)
        pArea->SetDirty();
}

void UIRoot::ForgetArea(UIArea* pArea)
{
    if (mHover == pArea)
        mHover = nullptr;
    if (mKeyboardFocus == pArea)
        mKeyboardFocus = nullptr;
    if (mCapture == pArea)
        mCapture = nullptr;
    if (mTooltipSource == pArea)
        mTooltipSource = nullptr;
    if (m_pContextArea == pArea)
    {
        m_pContextArea = nullptr;
        mContextMenu = nullptr;
    }
    // Entries are emptied rather than erased, so the indices of a RunDeferred in progress stay
    // valid.
    for (auto& entry : m_deferred)
        if (entry.first == pArea)
        {
            entry.first = nullptr;
            entry.second = nullptr;
        }
}

void UIRoot::SetHover(UIArea* pArea)
{
    if (pArea == mHover)
        return;
    UIArea* pOld = mHover;
    if (pOld)
        pOld->OnMouseOver(false);
    mHover = pArea;
    if (pArea)
        pArea->OnMouseOver(true);
}

void UIRoot::SetKeyboardFocus(UIArea* pArea)
{
    if (pArea == mKeyboardFocus)
        return;
    UIArea* pOld = mKeyboardFocus;
    // Focus moves before the old area is told, so it sees itself unfocused; the new area is then
    // brought to front.
    mKeyboardFocus = pArea;
    if (pOld)
        pOld->OnFocus(false);
    if (pArea)
    {
        pArea->OnFocus(true);
        pArea->BringToFront(nullptr);
    }
}

bool UIRoot::OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    mMouse = *pPosition;
    // A capturing area gets every move; without one, a held button stops hover and tooltip
    // tracking and the move is not passed on.
    if (mCapture)
        return mCapture->OnMouseMove(pPosition, pMovement);
    for (uint32_t u = FIRST_BUTTON; u <= LAST_BUTTON; ++u)
        if (mKeyState[u])
            return false;
    UIArea* pHit = HitTest(*pPosition);
    // Hovering a new area hides the tooltip and waits again; every move resets the timer, so a
    // tooltip shows only after the pointer rests for mTooltipDelay.
    if (pHit != mHover)
    {
        HideTooltip();
        SetHover(pHit);
        mTooltipPending = true;
    }
    mTooltipSource = mHover;
    mTooltipTime = GetTime();
    return mHover ? mHover->OnMouseMove(pPosition, pMovement) : false;
}

bool UIRoot::OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    HideTooltip();
    if (uKey < 256)
        mKeyState[uKey] = bPressed;
    if (IsButton(uKey))
    {
        if (bPressed)
        {
            // A press captures and focuses the area under the pointer, clearing both over empty
            // space; a release ends capture and finds the hover area again.
            mCapture = HitTest(*pPosition);
            SetKeyboardFocus(mCapture);
        }
        else
        {
            mCapture = nullptr;
            SetHover(HitTest(*pPosition));
        }
    }
    return mKeyboardFocus ? mKeyboardFocus->OnKey(pPosition, uKey, bPressed) : false;
}

bool UIRoot::OnMouseWheel(const Vector2i* pPosition, float fSteps)
{
    HideTooltip();
    // The wheel scrolls what the pointer is over, focused or not: a player
    // turns it over the text they read without clicking it first.
    std::vector<UIArea*> under;
    for (UIArea* p = pPosition ? HitTest(*pPosition) : nullptr; p; p = p->GetParent())
        under.push_back(p);
    for (UIArea* p : under)
        if (p->OnScroll(pPosition, fSteps))
            return true;
    // Over nothing that scrolls: the focus and its ancestors, those not
    // asked already.
    for (UIArea* p = mKeyboardFocus; p; p = p->GetParent())
    {
        // The first ancestor already asked ends the walk, since its ancestors were in the list
        // too.
        if (std::find(under.begin(), under.end(), p) != under.end())
            break;
        if (p->OnScroll(pPosition, fSteps))
            return true;
    }
    return false;
}

bool UIRoot::OnChar(uint16_t uChar)
{
    HideTooltip();
    if (!mKeyboardFocus)
        return false;
    // Areas take text as the system's 8-bit bytes, one at a time.
    String sBytes;
    const char16_t cUnit = char16_t(uChar);
    // One 16-bit unit may narrow to several bytes or none; focus is checked before each byte, as a
    // handler may clear it.
    ConvertToNarrow(&cUnit, 1, sBytes);
    bool bTaken = false;
    for (uint32_t i = 0; i < sBytes.Length(); ++i)
        if (mKeyboardFocus)
            bTaken |= mKeyboardFocus->OnChar(uint8_t(sBytes.CharAt(i)));
    return bTaken;
}

void UIRoot::OnResize(const Vector2i* pSize)
{
    if (*pSize == mScreenSize)
        return;
    mScreenSize = *pSize;
    UILockGuard guard(mAreaLock);
    // Only a flag is set; the next Update lays every area out again with force.
    mForceLayout = true;
}

void UIRoot::Update()
{
    {
        // This scope closes before the tooltip check, so the calls it queued run first.
        LayoutScope scope(*this);
        UILockGuard guard(mAreaLock);
        for (UIArea* pArea : mAreas)
            if (pArea)
                pArea->UpdateLayout(mScreenSize, mForceLayout);
        mForceLayout = false;
    }
    if (mTooltipPending && GetTime() > mTooltipTime + mTooltipDelay)
    {
        mTooltipPending = false;
        if (ShowTooltip())
            mTooltipShown = true;
    }
    LayoutScope scope(*this);
    mTooltipFrame.UpdateLayout(mScreenSize, false);
}

uint32_t UIRoot::Render()
{
    mNeedsRender = false;
    m_drawn.clear();
    m_bDrawnKnown = true;
    // With no areas nothing is drawn, not even the tooltip frame, and 0 is returned.
    if (mAreas.IsEmpty())
        return 0;
    BeginRender();
    uint32_t uSum = 0;
    {
        UILockGuard guard(mAreaLock);
        for (UIArea* pArea : mAreas)
            if (pArea)
                uSum += pArea->RenderTree();
    }
    uSum += mTooltipFrame.RenderTree();
    EndRender();
    return uSum;
}

bool UIRoot::IsUnchangedSinceRender()
{
    // False until the first Render has recorded what it drew.
    if (!m_bDrawnKnown)
        return false;
    if (mAreas.IsEmpty())
        return m_drawn.empty();
    // Walks the trees in drawing order with one cursor; every recorded draw must be matched, with
    // none left over.
    size_t next = 0;
    {
        UILockGuard guard(mAreaLock);
        for (UIArea* pArea : mAreas)
            if (pArea && !pArea->TreeDrawsAsListed(m_drawn, next))
                return false;
    }
    return mTooltipFrame.TreeDrawsAsListed(m_drawn, next) && next == m_drawn.size();
}

void UIRoot::DestroyContent()
{
    // The root's pointers into content are cleared before any of it is deleted.
    mHover = mKeyboardFocus = mCapture = mTooltipSource = nullptr;
    mContextMenu = nullptr;
    m_pContextArea = nullptr;
    mDefaultSkin = nullptr;
    mDefaultFont = nullptr;
    {
        UILockGuard guard(mSoundLock);
        for (uint32_t i = 0; i < mSounds.Count(); ++i)
            delete mSounds.ValueAt(i);
        mSounds.Free();
    }
    {
        UILockGuard guard(mSkinLock);
        for (uint32_t i = 0; i < mSkins.Count(); ++i)
            delete mSkins.ValueAt(i);
        mSkins.Free();
    }
    // The areas move to a local list and mAreas is emptied under the lock; the list is released
    // only after the lock is let go.
    PointerArray<UIArea> doomed;
    {
        UILockGuard guard(mAreaLock);
        for (UIArea* pArea : mAreas)
            doomed.Push(pArea);
        mAreas.Free();
    }
    doomed.Release();
}

void UIRoot::Clear()
{
    // Resets the tooltip too, leaving the root empty and ready for another load.
    HideTooltip();
    mTooltipFrame.DeleteAllChildren();
    mTooltipFrame.ReleaseQueues();
    mTooltipFrame.mRegion.mAlpha = 0;
    mTooltipShown = mTooltipPending = false;
    DestroyContent();
}

UISkin* UIRoot::GetSkin(const String& sName)
{
    // Any non-empty name gives a skin: an unknown one creates an empty skin that a later Skin node
    // can fill.
    if (sName.IsEmpty())
        return nullptr;
    UILockGuard guard(mSkinLock);
    UISkin** ppSkin = mSkins.InsertByName(sName.c_str());
    if (!*ppSkin)
        *ppSkin = new UISkin(this, sName);
    return *ppSkin;
}

UISound* UIRoot::GetSoundTable(const String& sName)
{
    if (sName.IsEmpty())
        return nullptr;
    UILockGuard guard(mSoundLock);
    UISound** ppTable = mSounds.InsertByName(sName.c_str());
    if (!*ppTable)
        *ppTable = new UISound(this, sName);
    return *ppTable;
}

UIContext* UIRoot::GetContextMenu(bool bCreate)
{
    // Made once under a fixed name; if an area of another class holds that name, null is returned
    // and the next call tries again.
    if (!mContextMenu && bCreate)
    {
        UIArea* pArea = GetArea(UIContext::TypeName(), "_Context Menu_", true);
        if (pArea && pArea->IsOfClass(UIContext::TypeName()))
        {
            pArea->mSerializable = false;
            mContextMenu = static_cast<UIContext*>(pArea);
            m_pContextArea = pArea;
        }
    }
    return mContextMenu;
}

void UIRoot::RefreshTexture(ITexture* pTexture)
{
    {
        UILockGuard guard(mAreaLock);
        for (UIArea* pArea : mAreas)
            if (pArea)
                pArea->RefreshTexture(pTexture);
    }
    mTooltipFrame.RefreshTexture(pTexture);
}

void UIRoot::HideTooltip()
{
    mTooltipPending = false;
    mTooltipTime = GetTime();
    if (mTooltipSource && mTooltipShown)
    {
        // The source may hide its own tooltip; the frame is hidden only when it returns false, and
        // the source is cleared either way.
        if (!mTooltipSource->OnTooltip(false))
            mTooltipFrame.Hide(0.15f);
    }
    mTooltipShown = false;
    mTooltipSource = nullptr;
}

bool UIRoot::ShowTooltip()
{
    if (!mTooltipSource)
        return false;
    // A source that shows its own tooltip returns true and needs no frame.
    if (mTooltipSource->OnTooltip(true))
        return true;
    if (mTooltipSource->mTooltip.IsEmpty())
        return false;
    mTooltipFrame.DeleteAllChildren();
    // The frame shrinks to nothing first, so BuildTooltip sizes it afresh.
    mTooltipFrame.mRegion.SetRect(0, 0, 0, 0, true);
    if (!BuildTooltip(mTooltipSource) || !PlaceTooltip())
        return false;
    mTooltipFrame.Show(0.15f);
    return true;
}

bool UIRoot::BuildTooltip(UIArea* pSource)
{
    if (!mDefaultFont || !pSource || pSource->mTooltip.IsEmpty())
        return false;
    const WString sWide(pSource->mTooltip);
    const float h = float(uint8_t(mDefaultFont->GetSize()));
    const float w = mDefaultFont->GetWidth(sWide, 0, WString::END, true);
    // Text that measures zero wide shows no tooltip.
    if (!UIFloatsDiffer(w, 0))
        return false;
    UIFace* pFace = mDefaultSkin ? mDefaultSkin->GetFace("Tooltip", true) : nullptr;
    UIRegion& frame = mTooltipFrame.mRegion;
    UIArea* pHolder = nullptr;
    // Without a sized Tooltip face a black backdrop reaches 3 px beyond the frame on each side;
    // with one, the frame grows by the border on each side, so border 4 around 120 x 16 text gives
    // 128 x 24.
    if (!pFace || !pFace->HasSize())
    {
        auto* pBackdrop = mTooltipFrame.GetTypedChild<UIHighlight>("Tooltip Backdrop");
        if (!pBackdrop)
            return false;
        pBackdrop->SetColor(Color4f(0, 0, 0, 1));
        pBackdrop->mRegion.SetLeft(0, -3);
        pBackdrop->mRegion.SetTop(0, -3);
        pBackdrop->mRegion.SetRight(1, 3);
        pBackdrop->mRegion.SetBottom(1, 3);
        frame.SetRight(0, w);
        frame.SetBottom(0, h);
        pHolder = pBackdrop;
    }
    else
    {
        auto* pBackground = mTooltipFrame.GetTypedChild<UISubPicture>("Tooltip Background");
        if (!pBackground)
            return false;
        pBackground->Set(mDefaultSkin, "Tooltip", true);
        const float b = std::max<float>(pFace->mBorder, 0);
        frame.SetRight(0, 2 * b + w);
        frame.SetBottom(0, h + 2 * b);
        pHolder = pBackground;
    }
    auto* pLabel = pHolder->GetTypedChild<UILabel>("Tooltip Label");
    if (!pLabel)
        return false;
    // Layer 1 puts the text above its background.
    pLabel->SetLayer(1, true);
    pLabel->SetFont(mDefaultFont);
    pLabel->SetText(pSource->mTooltip);
    return true;
}

bool UIRoot::PlaceTooltip()
{
    UIRegion& r = mTooltipFrame.mRegion;
    // The frame's anchors are pure pixel offsets here, so their differences give its size.
    const float w = r.mRight.mAbsolute - r.mLeft.mAbsolute;
    const float h = r.mBottom.mAbsolute - r.mTop.mAbsolute;
    if (w <= 0 || h <= 0)
        return false;
    // Centred on the pointer and kept on screen: on an 800 px screen with the pointer at 780, a
    // 100 px tooltip at 730 would end at 830, so x becomes 700.
    float x = mMouse.x - w * 0.5f;
    if (x < 0)
        x = 0;
    else if (mScreenSize.x < mMouse.x + w * 0.5f)
        x = mScreenSize.x - w;
    // 25 px below the pointer, or 5 px above it when it would reach the bottom edge.
    float y = mMouse.y + 25.0f;
    if (mScreenSize.y <= y + h)
        y = mMouse.y - h - 5.0f;
    r.SetRect(x, y, w, h, true);
    return true;
}

bool UIRoot::LoadFile(const String& sPath, const char* pcWhy)
{
    // Before reading, the path must stay in the data folder, nesting must stay under
    // MAX_DOCUMENT_NESTING, and the document must not already be in the chain being read.
    if (!PathStaysInDataFolder(sPath.c_str()))
    {
        LogPrintf("UIRoot::Load Error ! %s \"%s\" leaves the data folder", pcWhy, sPath.c_str());
        return false;
    }
    if (m_loading.size() >= MAX_DOCUMENT_NESTING)
    {
        LogPrintf("UIRoot::Load Error ! %s \"%s\" nests documents deeper than %u", pcWhy, sPath.c_str(),
                  MAX_DOCUMENT_NESTING);
        return false;
    }
    // Documents are compared without their extension, so files differing only in extension count
    // as the same one.
    const String sKey = RemoveExtension(sPath);
    for (const String& s : m_loading)
        if (s == sKey)
        {
            LogPrintf("UIRoot::Load Error ! %s \"%s\" leads back to a document being read", pcWhy,
                      sPath.c_str());
            return false;
        }
    TreeNode document;
    // A file that fails to read returns false without a log line; once read, the result is true
    // whatever LoadNode finds.
    if (!document.Load(sPath.c_str()))
        return false;
    m_loading.push_back(sKey);
    LoadNode(document);
    m_loading.pop_back();
    return true;
}

bool UIRoot::Load(const TreeNode& node)
{
    // A node given directly is not counted against the nesting limit or the cycle check.
    return LoadNode(node);
}

bool UIRoot::LoadNode(const TreeNode& node)
{
    // Serializable affects only the keys after it in this node; a nested UI node starts again from
    // true.
    bool bSerializable = true;
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        const String& sKey = child.Name();
        String sValue;
        child.Value().ToString(sValue);
        if (sKey.IsEqualNoCase("UI"))
            return LoadNode(child);
        if (sKey.IsEqualNoCase("Serializable"))
            child.Value().GetBool(bSerializable);
        else if (sKey.IsEqualNoCase("Default Skin"))
            mDefaultSkin = GetSkin(sValue);
        else if (sKey.IsEqualNoCase("Default Font"))
            mDefaultFont = sValue.IsEmpty() ? nullptr : GetFont(sValue);
        else if (sKey.IsEqualNoCase("Tooltip Delay"))
            child.Value().GetFloat(mTooltipDelay);
        else if (sKey.IsEqualNoCase("Skin"))
        {
            if (UISkin* pSkin = GetSkin(sValue))
            {
                pSkin->Load(child);
                if (!bSerializable)
                    pSkin->SetSerializable(false);
            }
        }
        else if (sKey.IsEqualNoCase("Sound"))
        {
            if (UISound* pTable = GetSoundTable(sValue))
            {
                pTable->Load(child);
                if (!bSerializable)
                    pTable->SetSerializable(false);
            }
        }
        else if (sKey.IsEqualNoCase("LoadSkin") || sKey.IsEqualNoCase("LoadSound"))
            LoadFile(sValue, sKey.c_str());
        else if (sKey.IsEqualNoCase("Layout"))
        {
            for (uint32_t j = 0; j < child.Count(); ++j)
            {
                const TreeNode& entry = *child.ElementAt(j);
                String sName;
                entry.Value().ToString(sName);
                // Each entry's name is the widget type and its value the area's name; an existing
                // area of that name is loaded again.
                if (UIArea* pArea = GetArea(entry.Name().c_str(), sName, true))
                {
                    pArea->Load(entry);
                    if (!bSerializable)
                        pArea->mSerializable = false;
                }
            }
        }
    }
    return true;
}

bool UIRoot::Save(TreeNode& parent)
{
    // A root marked not serializable writes nothing and returns false.
    if (!mSerializable)
        return false;
    TreeNode* pUI = parent.AddChild("UI");
    // Default Skin and Default Font are written even when empty, so reading back clears them.
    TreeNode* pSkin = pUI->AddChild("Default Skin");
    if (mDefaultSkin)
        pSkin->Value().SetString(mDefaultSkin->GetName());
    TreeNode* pFont = pUI->AddChild("Default Font");
    if (mDefaultFont)
        pFont->Value().SetString(mDefaultFont->GetName());
    pUI->AddChild("Tooltip Delay")->Value().SetFloat(mTooltipDelay);
    {
        // The default skin first: reading "Default Skin" makes it first, so
        // what was saved reads back to the same order.
        UILockGuard guard(mSkinLock);
        if (mDefaultSkin)
            mDefaultSkin->Save(*pUI);
        for (uint32_t i = 0; i < mSkins.Count(); ++i)
            if (mSkins.ValueAt(i) && mSkins.ValueAt(i) != mDefaultSkin)
                mSkins.ValueAt(i)->Save(*pUI);
    }
    UILockGuard guard(mAreaLock);
    // "Layout" only when something goes in it, so what was saved reads back
    // to the same document.
    bool bAny = false;
    for (UIArea* pArea : mAreas)
        bAny |= pArea && pArea->mSerializable;
    if (bAny)
    {
        TreeNode* pLayout = pUI->AddChild("Layout");
        for (UIArea* pArea : mAreas)
            if (pArea)
                pArea->Save(*pLayout);
    }
    return true;
}
} // namespace Nx
