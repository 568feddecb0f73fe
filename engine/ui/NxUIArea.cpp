/*
 * A node of the UI tree. Each area owns its children, draws itself and then them into queues that
 * its ancestors supply, finds the topmost area under a point, clips to culling ancestors, and
 * loads and saves itself and its subtree in a tree document. Input and change notifications go
 * through delegates, and the root may queue a call instead of running it at once. Every walk of
 * the child list except the leaf shortcuts holds mChildLock. A process-wide hook is told about
 * every area that is created or destroyed.
 */
#include "ui/NxUIArea.h"

#include "basic/NxMath.h"
#include "basic/NxTreeNode.h"
#include "ui/NxUIRoot.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Nx
{
namespace
{
// Atomic, so the hook can be set on one thread while areas are built or destroyed on another.
std::atomic<UIArea::LifeHook> s_pfnAreaLifeHook{nullptr};
}

void UIArea::SetLifeHook(LifeHook pfnHook)
{
    s_pfnAreaLifeHook.store(pfnHook);
}

UIArea::LifeHook UIArea::GetLifeHook()
{
    return s_pfnAreaLifeHook.load();
}

UIArea::UIArea()
{
    // While this constructor runs the object is only a UIArea, so the hook must not rely on the
    // derived type.
    if (LifeHook pfnHook = s_pfnAreaLifeHook.load())
        pfnHook(this, true);
}

UIArea::~UIArea()
{
    if (LifeHook pfnHook = s_pfnAreaLifeHook.load())
        pfnHook(this, false);
    // Children go first, and each one forgets itself at the root; then this area does, so the root
    // keeps no pointer to a dead area.
    mChildren.Release();
    if (mRoot)
        mRoot->ForgetArea(this);
}

UIQueue* UIArea::GetQueue(ITexture* pTexture, uint32_t uLayer, UIArea* pShaderOwner)
{
    // The request walks up the parent chain; a parentless area that does not override this gets no
    // queue.
    return mParent ? mParent->GetQueue(pTexture, uLayer, pShaderOwner) : nullptr;
}

void UIArea::Draw(UIQueue* pQueue)
{
    // An invisible area draws neither itself nor its children.
    if (!mRegion.IsVisible())
        return;
    DrawSelf(pQueue);
    UILockGuard guard(mChildLock);
    // Children draw after the area and in list order, so a later child's quads follow an earlier
    // one's.
    for (UIArea* pChild : mChildren)
        if (pChild)
            pChild->Draw(pQueue);
}

uint32_t UIArea::Render()
{
    // The base class draws nothing here; RenderTree sums this over the tree.
    return 0;
}

bool UIArea::IsCulling() const
{
    if (mCulling)
        return true;
    // Culling set on any ancestor counts.
    return mParent ? mParent->IsCulling() : false;
}

bool UIArea::GetClipRect(UIRegion& out) const
{
    // A non-culling area passes on the nearest culling ancestor's rectangle, or false when there
    // is none.
    if (!mCulling)
        return mParent ? mParent->GetClipRect(out) : false;
    out = mRegion;
    UIRegion clip;
    if (mParent && mParent->GetClipRect(clip))
    {
        // Intersects with the ancestor's clip: own left 10 and right 100 with clip left 0 and
        // right 50 gives left 10 and right 50.
        out.mRect[UIRegion::EDGE_LEFT] = std::max(mRegion.GetLeft(), clip.GetLeft());
        out.mRect[UIRegion::EDGE_RIGHT] = std::min(mRegion.GetRight(), clip.GetRight());
        out.mRect[UIRegion::EDGE_TOP] = std::max(mRegion.GetTop(), clip.GetTop());
        out.mRect[UIRegion::EDGE_BOTTOM] = std::min(mRegion.GetBottom(), clip.GetBottom());
    }
    return true;
}

void UIArea::SetAlpha(float fAlpha, float fTime)
{
    (void)fTime;
    // The time argument is ignored, and the alpha takes effect at once.
    mRegion.mAlpha = fAlpha;
}

bool UIArea::Deliver(const std::function<bool()>& call)
{
    if (mRoot && mRoot->IsDeferring())
    {
        // A deferred call reports false, meaning the event was not handled now.
        mRoot->Defer(this, call);
        return false;
    }
    return call();
}

bool UIArea::OnMouseOver(bool bEntered)
{
    if (mOnMouseOver.empty())
        return false;
    // The delegate is copied, so a queued call keeps the handler that was set when the event came.
    FlagDelegate d = mOnMouseOver;
    return Deliver([this, d, bEntered] { return d(this, bEntered); });
}

bool UIArea::OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    if (mOnMouseMove.empty())
        return false;
    MoveDelegate d = mOnMouseMove;
    // Null pointers become zero vectors, and the queued call points at its own copies, never at
    // the caller's values.
    Vector2i position = pPosition ? *pPosition : Vector2i(), movement = pMovement ? *pMovement : Vector2i();
    return Deliver([this, d, position, movement] { return d(this, &position, &movement); });
}

bool UIArea::OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    if (mOnKey.empty())
        return false;
    KeyDelegate d = mOnKey;
    Vector2i position = pPosition ? *pPosition : Vector2i();
    return Deliver([this, d, position, uKey, bPressed] { return d(this, &position, uKey, bPressed); });
}

bool UIArea::OnScroll(const Vector2i* pPosition, float fSteps)
{
    if (mOnScroll.empty())
        return false;
    ScrollDelegate d = mOnScroll;
    Vector2i position = pPosition ? *pPosition : Vector2i();
    return Deliver([this, d, position, fSteps] { return d(this, &position, fSteps); });
}

bool UIArea::OnFocus(bool bGained)
{
    if (mOnFocus.empty())
        return false;
    FlagDelegate d = mOnFocus;
    return Deliver([this, d, bGained] { return d(this, bGained); });
}

bool UIArea::OnTooltip(bool bShow)
{
    if (mOnTooltip.empty())
        return false;
    FlagDelegate d = mOnTooltip;
    return Deliver([this, d, bShow] { return d(this, bShow); });
}

bool UIArea::OnChar(uint16_t uChar)
{
    if (mOnChar.empty())
        return false;
    CharDelegate d = mOnChar;
    return Deliver([this, d, uChar] { return d(this, uChar); });
}

bool UIArea::FireStateChange()
{
    if (mOnStateChange.empty())
        return false;
    AreaDelegate d = mOnStateChange;
    return Deliver([this, d] { return d(this); });
}

bool UIArea::FireValueChange()
{
    if (mOnValueChange.empty())
        return false;
    AreaDelegate d = mOnValueChange;
    return Deliver([this, d] { return d(this); });
}

void UIArea::InvalidateQueues()
{
    if (mParent)
        mParent->InvalidateQueues();
}

bool UIArea::IsChildOf(const UIArea* pArea) const
{
    // The walk starts at this area, so an area counts as a child of itself.
    for (const UIArea* p = this; p; p = p->mParent)
        if (p == pArea)
            return true;
    return false;
}

UIArea* UIArea::FindChild(const String& sName, bool bRecursive)
{
    UILockGuard guard(mChildLock);
    // Direct children are checked first, then each child's subtree depth-first, taking each
    // level's own lock.
    for (UIArea* pChild : mChildren)
        if (pChild && pChild->mName == sName)
            return pChild;
    if (bRecursive)
        for (UIArea* pChild : mChildren)
            if (pChild)
                if (UIArea* pFound = pChild->FindChild(sName, true))
                    return pFound;
    return nullptr;
}

UIArea* UIArea::GetChild(const char* pcTypeName, const String& sName, bool bSearch)
{
    if (!mRoot)
        return nullptr;
    // When bSearch is false, a new child is created even if one with that name exists.
    UIRoot::LayoutScope scope(*mRoot);
    UILockGuard guard(mChildLock);
    if (bSearch)
        for (UIArea* pChild : mChildren)
            if (pChild && pChild->mName == sName)
                return pChild;
    UIArea* pNew = mRoot->CreateWidget(pcTypeName, sName, this);
    if (!pNew)
        return nullptr;
    // The new child is laid out at once only when this area is visible; otherwise its region waits
    // for the next layout pass.
    if (mRegion.IsVisible())
        pNew->UpdateLayout(mRegion, false);
    mChildren.Push(pNew);
    return pNew;
}

void UIArea::AppendChild(UIArea* pChild)
{
    if (!pChild)
        return;
    // The parent is set before the lock is taken; only the list push is guarded.
    pChild->SetParent(this);
    UILockGuard guard(mChildLock);
    mChildren.Push(pChild);
}

void UIArea::DeleteAllChildren()
{
    if (mChildren.IsEmpty())
        return;
    // The area is marked dirty and its queues invalidated while the children still exist.
    SetDirty();
    InvalidateQueues();
    PointerArray<UIArea> doomed;
    {
        // Children are moved out under the lock and deleted after it is released, so their
        // destructors run without it held.
        UILockGuard guard(mChildLock);
        for (UIArea* pChild : mChildren)
            doomed.Push(pChild);
        mChildren.Free();
    }
    // Each area forgets itself at the root as it goes (its destructor).
    doomed.Release();
}

void UIArea::BringToFront(UIArea* pChild)
{
    // An area with mReceivesBound off neither reorders its children nor passes the request upward.
    if (!mReceivesBound)
        return;
    if (pChild)
    {
        bool bFound = false;
        {
            UILockGuard guard(mChildLock);
            int32_t i = mChildren.IndexOf(pChild);
            if (i >= 0)
            {
                // Moving the child to the end makes it draw last and be hit-tested first.
                mChildren.RemoveAt(uint32_t(i));
                mChildren.Push(pChild);
                bFound = true;
            }
        }
        if (bFound)
            pChild->SetDirty();
    }
    // The whole ancestor chain comes to the front; SetFocus passes null so that only this step
    // runs for the area itself.
    if (mParent)
        mParent->BringToFront(this);
    else if (mRoot)
        mRoot->BringToFront(this);
}

void UIArea::SetFocus(bool bOn)
{
    if (!mRoot)
        return;
    if (bOn)
    {
        mRoot->SetCapture(this);
        mRoot->SetKeyboardFocus(this);
        BringToFront(nullptr);
        return;
    }
    // Losing focus clears capture, keyboard focus and hover wherever this area or one of its
    // descendants holds them.
    if (mRoot->GetCapture() && mRoot->GetCapture()->IsChildOf(this))
        mRoot->SetCapture(nullptr);
    if (mRoot->GetKeyboardFocus() && mRoot->GetKeyboardFocus()->IsChildOf(this))
        mRoot->SetKeyboardFocus(nullptr);
    if (mRoot->GetHover() && mRoot->GetHover()->IsChildOf(this))
        mRoot->SetHover(nullptr);
}

void UIArea::SetKeyboardFocus()
{
    if (mRoot)
        mRoot->SetKeyboardFocus(this);
}

void UIArea::SetLayer(uint32_t uLayer, bool bMarkDirty)
{
    // An unchanged layer does nothing, not even OnLayerChanged.
    if (uLayer == mLayer)
        return;
    if (bMarkDirty)
        SetDirty();
    mLayer = uLayer;
    OnLayerChanged();
    if (bMarkDirty)
        SetDirty();
}

void UIArea::GetRect(float& fLeft, float& fTop, float& fWidth, float& fHeight) const
{
    fLeft = mRegion.GetLeft();
    fTop = mRegion.GetTop();
    fWidth = mRegion.GetWidth();
    fHeight = mRegion.GetHeight();
}

UIArea* UIArea::HitTest(const Vector2i& point)
{
    // A hidden area or one not receiving events also hides its whole subtree from hits.
    if (!mReceivesEvents || !mRegion.Contains(point) || !mRegion.IsVisible())
        return nullptr;
    UILockGuard guard(mChildLock);
    // Children are tried from last to first, the reverse of drawing order, so the topmost hit
    // wins; with no child hit, the area itself is the result.
    for (uint32_t i = mChildren.Count(); i-- > 0;)
        if (mChildren[i])
            if (UIArea* pHit = mChildren[i]->HitTest(point))
                return pHit;
    return this;
}

bool UIArea::HasInterection(const UIArea* pOther) const
{
    if (!pOther || !mRegion.IsVisible() || !pOther->mRegion.IsVisible())
        return false;
    const UIRegion& a = mRegion;
    const UIRegion& b = pOther->mRegion;
    // Compares centres with half the summed sizes, strictly. Left 0 width 10 has centre 5, left 10
    // width 10 has centre 15, and 10 < 10 fails, so touching edges do not intersect.
    const float ax = a.GetLeft() + a.GetWidth() / 2, ay = a.GetTop() + a.GetHeight() / 2;
    const float bx = b.GetLeft() + b.GetWidth() / 2, by = b.GetTop() + b.GetHeight() / 2;
    return std::fabs(ax - bx) < (a.GetWidth() + b.GetWidth()) / 2 &&
           std::fabs(ay - by) < (a.GetHeight() + b.GetHeight()) / 2;
}

bool UIArea::CheckRay(const Vector2f& a, const Vector2f& b) const
{
    if (!mRegion.IsVisible())
        return false;
    // The start is rounded to whole pixels, and all four edges count as inside.
    const float x = std::round(a.x), y = std::round(a.y);
    if (mRegion.GetLeft() <= x && x <= mRegion.GetRight() && mRegion.GetTop() <= y &&
        y <= mRegion.GetBottom())
        return true;
    // With the start outside and no direction, there is no ray to test.
    if (!UIFloatsDiffer(a.x, b.x) && !UIFloatsDiffer(a.y, b.y))
        return false;
    // The corners' angles about the ray, in (-pi, pi]: the ray meets the
    // rectangle when they lie on both sides of it within half a turn.
    const double dPi = 3.14159265358979323846;
    const double dRay = std::atan2(double(b.y) - a.y, double(b.x) - a.x);
    const float afX[2] = {mRegion.GetLeft(), mRegion.GetRight()};
    const float afY[2] = {mRegion.GetTop(), mRegion.GetBottom()};
    double dMin = dPi, dMax = -dPi;
    for (float cx : afX)
        for (float cy : afY)
        {
            double d = std::atan2(double(cy) - a.y, double(cx) - a.x) - dRay;
            while (d <= -dPi)
                d += 2 * dPi;
            while (d > dPi)
                d -= 2 * dPi;
            dMin = std::min(dMin, d);
            dMax = std::max(dMax, d);
        }
    // A rectangle ahead gives angles such as -0.3 and 0.3, which is true. One behind gives angles
    // near -pi and pi, a span above pi, which is false.
    return dMin <= 0 && dMax >= 0 && dMax - dMin < dPi;
}

namespace
{
bool ReadAnchor(const TreeNode& node, UIAnchor& anchor)
{
    Vector2f value;
    if (!node.Value().GetFloat2(value))
        return false;
    anchor.Set(value.x, value.y);
    return true;
}

bool IsIntegerValue(const TreeValue& value)
{
    // Only integer kinds qualify, so a string value is kept as literal tooltip text.
    return value.IsInt() || value.IsUInt() || value.IsUShort();
}
} // namespace

bool UIArea::Load(const TreeNode& node)
{
    // The layer is applied once after all keys, so OnLayerChanged runs at most once per load.
    uint32_t uLayer = mLayer;
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        // Entries with neither a value nor children are skipped.
        if (!child.Value().IsSet() && !child.HasChildren())
            continue;
        const String& sKey = child.Name();
        const TreeValue& value = child.Value();
        // A key whose value fails to read falls through to the later branches, ending with
        // LoadProperties and child creation.
        if (sKey.IsEqualNoCase("Left") && ReadAnchor(child, mRegion.mLeft))
            mRegion.mChanged = true;
        else if (sKey.IsEqualNoCase("Right") && ReadAnchor(child, mRegion.mRight))
            mRegion.mChanged = true;
        else if (sKey.IsEqualNoCase("Top") && ReadAnchor(child, mRegion.mTop))
            mRegion.mChanged = true;
        else if (sKey.IsEqualNoCase("Bottom") && ReadAnchor(child, mRegion.mBottom))
            mRegion.mChanged = true;
        else if (sKey.IsEqualNoCase("Alpha") && value.GetFloat(mRegion.mAlpha))
        {
        }
        else if (sKey.IsEqualNoCase("Receives Events") && value.GetBool(mReceivesEvents))
        {
        }
        else if (sKey.IsEqualNoCase("Receives Bound") && value.GetBool(mReceivesBound))
        {
        }
        else if (sKey.IsEqualNoCase("Tooltip"))
        {
            uint32_t uId = 0;
            if (IsIntegerValue(value) && value.GetUInt(uId))
            {
                mTooltipID = uId;
                // A numeric tooltip is looked up as text by ID, and is empty without a root.
                mTooltip = mRoot ? mRoot->GetText(uId) : String();
            }
            else
            {
                mTooltipID = 0;
                value.ToString(mTooltip);
            }
        }
        else if (sKey.IsEqualNoCase("Serializable") && value.GetBool(mSerializable))
        {
        }
        else if (sKey.IsEqualNoCase("Layer") && value.GetUInt(uLayer))
        {
        }
        else if (sKey.IsEqualNoCase("Culling") && value.GetBool(mCulling))
        {
        }
        else if (LoadProperties(child))
        {
        }
        else
        {
            // Any other key is taken as a widget type name and its value as the child's name; an
            // existing child with that name is reused and loaded.
            String sName;
            value.ToString(sName);
            if (UIArea* pChild = GetChild(sKey.c_str(), sName, true))
                pChild->Load(child);
        }
    }
    SetLayer(uLayer, true);
    return true;
}

bool UIArea::Save(TreeNode& node)
{
    // Returning false skips the area and its whole subtree.
    if (!mSerializable)
        return false;
    // The entry is keyed by class and valued by name, the shape that Load's child branch reads
    // back.
    TreeNode* pOut = node.AddChild(GetClassID());
    pOut->Value().SetString(mName);
    const UIAnchor* apAnchors[4] = {&mRegion.mLeft, &mRegion.mRight, &mRegion.mTop, &mRegion.mBottom};
    const char* apcKeys[4] = {"Left", "Right", "Top", "Bottom"};
    // Each anchor is saved as a relative and absolute pair, which ReadAnchor passes back to Set.
    for (int i = 0; i < 4; ++i)
        pOut->AddChild(apcKeys[i])
            ->Value()
            .SetFloat2(Vector2f(apAnchors[i]->mRelative, apAnchors[i]->mAbsolute));
    pOut->AddChild("Alpha")->Value().SetFloat(mRegion.mAlpha);
    SaveProperties(*pOut);
    pOut->AddChild("Receives Events")->Value().SetBool(mReceivesEvents);
    // A tooltip ID takes precedence over the tooltip text.
    if (mTooltipID)
        pOut->AddChild("Tooltip")->Value().SetUInt(mTooltipID);
    else if (mTooltip.IsNotEmpty())
        pOut->AddChild("Tooltip")->Value().SetString(mTooltip);
    TreeNode* pLayer = pOut->AddChild("Layer");
    // The layer is written as a signed value when it fits and unsigned only above INT32_MAX.
    if (mLayer <= uint32_t(INT32_MAX))
        pLayer->Value().SetInt(int32_t(mLayer));
    else
        pLayer->Value().SetUInt(mLayer);
    UILockGuard guard(mChildLock);
    for (UIArea* pChild : mChildren)
        if (pChild)
            pChild->Save(*pOut);
    return true;
}

bool UIArea::UpdateLayout(const UIRegion& parent, bool bForce)
{
    // Region layout comes first; the animation and layout hooks are each told whether anything has
    // changed so far.
    bool bChanged = mRegion.Layout(parent, bForce);
    bChanged |= OnAnimate(bChanged);
    bChanged |= OnLayout(bChanged);
    if (bChanged)
        SetDirty();
    // bChanged covers only this area and forces the children's layout; bAny also reports changes
    // anywhere below.
    bool bAny = bChanged;
    // A leaf takes no lock: the list is changed on this thread only.
    if (mChildren.IsEmpty())
        return bAny;
    const UIRegion& inner = *GetRegion();
    UILockGuard guard(mChildLock);
    for (UIArea* pChild : mChildren)
        if (pChild)
            bAny |= pChild->UpdateLayout(inner, bChanged);
    return bAny;
}

bool UIArea::UpdateLayout(const Vector2i& screenSize, bool bForce)
{
    return UpdateLayout(UIRegion::Screen(screenSize), bForce);
}

uint32_t UIArea::RenderTree()
{
    uint32_t uSum = Render();
    if (mChildren.IsEmpty())
        return uSum;
    UILockGuard guard(mChildLock);
    for (UIArea* pChild : mChildren)
        if (pChild)
            uSum += pChild->RenderTree();
    return uSum;
}

bool UIArea::TreeDrawsAsListed(const std::vector<const UIQueue*>& drawn, size_t& next)
{
    // The check stops at the first area that does not match the drawn list; next advances across
    // the whole tree in drawing order.
    if (!DrawsAsListed(drawn, next))
        return false;
    if (mChildren.IsEmpty())
        return true;
    UILockGuard guard(mChildLock);
    for (UIArea* pChild : mChildren)
        if (pChild && !pChild->TreeDrawsAsListed(drawn, next))
            return false;
    return true;
}

void UIArea::RefreshTexture(ITexture* pTexture)
{
    // The area handles the change first, then each descendant does, depth-first.
    OnTextureChanged(pTexture);
    UILockGuard guard(mChildLock);
    for (UIArea* pChild : mChildren)
        if (pChild)
            pChild->RefreshTexture(pTexture);
}
} // namespace Nx
