/*
 * Frames own the render queues their subtree draws into, one per texture, layer and shader owner.
 * GetQueue finds or creates a queue and marks it dirty. Render rebuilds each dirty queue by
 * letting the frame and its children draw into it, then has the root build and draw every queue.
 * DrawsAsListed repeats Render's choices without changing anything. UIAnimatedFrame adds timed
 * fades, moves and delayed show, hide or move, all advanced from OnAnimate against the root's
 * clock. Queue access takes mQueueLock; Render also takes mChildLock inside it.
 */
#include "ui/NxUIFrame.h"

#include "render/NxITexture.h"
#include "ui/NxUIRoot.h"

#include <algorithm>
#include <vector>

namespace Nx
{
namespace
{
// A stable sort by layer of an engine array of pointers. Lists are nearly
// always in order already (layers change rarely, fronting moves within a
// layer): those are left as they are, without a copy.
template <typename T> void StableSortByLayer(PointerArray<T>& list)
{
    // The comparison treats a null entry as layer 0.
    if (std::is_sorted(list.begin(), list.end(),
                       [](const T* a, const T* b) { return (a ? a->mLayer : 0) < (b ? b->mLayer : 0); }))
        return;
    std::vector<T*> sorted(list.begin(), list.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const T* a, const T* b) { return (a ? a->mLayer : 0) < (b ? b->mLayer : 0); });
    // The sorted copy has the same length, so writing it back index by index reorders the list in
    // place.
    for (uint32_t i = 0; i < sorted.size(); ++i)
        list[i] = sorted[i];
}
} // namespace

UIFrame::~UIFrame()
{
    ReleaseQueues();
}

void UIFrame::ReleaseQueues()
{
    UILockGuard guard(mQueueLock);
    mQueues.Release();
}

UIQueue* UIFrame::GetQueue(ITexture* pTexture, uint32_t uLayer, UIArea* pShaderOwner)
{
    UIQueue* pFound = nullptr;
    {
        UILockGuard guard(mQueueLock);
        for (UIQueue* pQueue : mQueues)
            if (pQueue && pQueue->Matches(pTexture, uLayer, pShaderOwner))
            {
                pFound = pQueue;
                break;
            }
        // Without a root no queue can be made, and the call returns null.
        if (!pFound && mRoot)
        {
            pFound = mRoot->CreateQueue();
            if (pFound)
            {
                pFound->mTexture = pTexture;
                pFound->mLayer = uLayer;
                pFound->mShaderOwner = pShaderOwner;
                mQueues.Push(pFound);
            }
        }
        if (pFound)
            pFound->mDirty = true;
    }
    // This is flagged after the lock is released, and even when no queue was found.
    if (mRoot)
        mRoot->mNeedsRender = true;
    return pFound;
}

void UIFrame::SortChildrenByLayer()
{
    UILockGuard guard(mChildLock);
    StableSortByLayer(mChildren);
}

void UIFrame::SetDirty()
{
    // Sorting first means the next rebuild draws children in layer order.
    SortChildrenByLayer();
    InvalidateQueues();
}

void UIFrame::InvalidateQueues()
{
    {
        UILockGuard guard(mQueueLock);
        for (UIQueue* pQueue : mQueues)
            if (pQueue)
                pQueue->mDirty = true;
    }
    if (mRoot)
        mRoot->mNeedsRender = true;
}

uint32_t UIFrame::Render()
{
    if (!mRegion.IsVisible() || !mRoot)
        return 0;
    UILockGuard guard(mQueueLock);
    bool bRebuilt = false;
    for (UIQueue* pQueue : mQueues)
    {
        if (!pQueue)
            continue;
        // Every queue's CPU vertices are freed, including clean ones that are not rebuilt.
        pQueue->mVertices.Free();
        if (!pQueue->mDirty)
            continue;
        // A queue whose texture is not valid stays dirty, so it is rebuilt once the texture
        // returns.
        if (pQueue->mTexture && !pQueue->mTexture->IsValid())
            continue;
        DrawSelf(pQueue);
        {
            // The child lock is taken while the queue lock is held; code that draws must not ask
            // this frame for a queue.
            UILockGuard children(mChildLock);
            for (UIArea* pChild : mChildren)
                if (pChild)
                    pChild->Draw(pQueue);
        }
        mRoot->BuildQueue(pQueue);
        pQueue->mVertices.Free();
        pQueue->mDirty = false;
        pQueue->mStream = false;
        bRebuilt = true;
    }
    if (bRebuilt)
        StableSortByLayer(mQueues);
    // Walks backwards so removal does not shift unvisited entries. It stops at index 1, so the
    // first queue is never removed.
    for (uint32_t i = mQueues.Count(); i-- > 1;)
        if (!mQueues[i] || !mQueues[i]->HasContent())
        {
            delete mQueues[i];
            mQueues.RemoveAt(i);
        }
    uint32_t uSum = 0;
    for (UIQueue* pQueue : mQueues)
        if (pQueue && (!pQueue->mTexture || pQueue->mTexture->IsValid()))
        {
            // The order recorded here is what DrawsAsListed later compares against.
            mRoot->NoteDrawn(pQueue);
            uSum += mRoot->DrawQueue(pQueue);
        }
    return uSum;
}

bool UIFrame::DrawsAsListed(const std::vector<const UIQueue*>& drawn, size_t& next)
{
    if (!mRegion.IsVisible() || !mRoot)
        return true;
    UILockGuard guard(mQueueLock);
    for (UIQueue* pQueue : mQueues)
    {
        // Render neither rebuilds nor draws a queue whose texture is not there.
        if (!pQueue || (pQueue->mTexture && !pQueue->mTexture->IsValid()))
            continue;
        // A shader may draw differently every frame.
        if (pQueue->mDirty || (pQueue->mShaderOwner && pQueue->mShaderOwner->UsesShader()))
            return false;
        // The queue must be the next one recorded as drawn, in the same order, or the picture
        // would change.
        if (next >= drawn.size() || drawn[next] != pQueue)
            return false;
        ++next;
    }
    return true;
}

void UIFrame::Hide(float fTime)
{
    // Drops focus before fading to fully transparent.
    SetFocus(false);
    SetAlpha(0.0f, fTime);
}

void UIFrame::DelayShow(float, float) {}
void UIFrame::DelayHide(float, float) {}
void UIFrame::MoveTo(float, float, float, bool) {}
void UIFrame::DelayMoveTo(float, float, float, float, bool) {}

void UIFrame::Move(float dx, float dy, float fTime, bool bAbsolute)
{
    (void)bAbsolute;
    // A zero offset moves nothing and starts no animation.
    if (dx == 0 && dy == 0)
        return;
    MoveTo(mRegion.GetLeft() + dx, mRegion.GetTop() + dy, fTime, true);
}

float UIAnimatedFrame::Now() const
{
    return mRoot ? mRoot->GetTime() : 0.0f;
}

void UIAnimatedFrame::SetAlpha(float fAlpha, float fTime)
{
    // The same target returns early, so repeated calls do not restart a fade in progress.
    if (fAlpha == mRegion.mAlpha)
        return;
    // While this is set, ReceivesEvents answers false, so a fading frame is not hit-tested.
    mAnimating = true;
    mFadeTime = fTime;
    mFadeFrom = mRegion.mParentAlpha * mFadeAlpha;
    mFadeStart = Now();
    mRegion.mAlpha = fAlpha;
}

void UIAnimatedFrame::DelayShow(float fDelay, float fTime)
{
    // A delay of zero, within the float tolerance, acts at once instead of scheduling.
    if (!UIFloatsDiffer(fDelay, 0))
    {
        Show(fTime);
        return;
    }
    mDelayShow = true;
    mDelayShowTime = fTime;
    mDelayShowAt = Now() + fDelay;
}

void UIAnimatedFrame::DelayHide(float fDelay, float fTime)
{
    if (!UIFloatsDiffer(fDelay, 0))
    {
        Hide(fTime);
        return;
    }
    mDelayHide = true;
    mDelayHideTime = fTime;
    mDelayHideAt = Now() + fDelay;
}

void UIAnimatedFrame::PlaceAt(float x, float y)
{
    const float w = mRegion.GetWidth(), h = mRegion.GetHeight();
    // The point is on the screen and the anchors count from the parent: a
    // frame inside another lands where it was sent, not that far further.
    if (mParent)
    {
        x -= mParent->mRegion.GetLeft();
        y -= mParent->mRegion.GetTop();
    }
    // Each edge gets the offset computed here, and right and bottom add the old width and height,
    // so the size is kept.
    mRegion.SetLeft(0, x);
    mRegion.SetTop(0, y);
    mRegion.SetRight(0, x + w);
    mRegion.SetBottom(0, y + h);
}

void UIAnimatedFrame::MoveTo(float x, float y, float fTime, bool bAbsolute)
{
    if (!bAbsolute)
    {
        // Relative coordinates are fractions of the screen: 0.5 on a 1280-wide screen gives x =
        // 640.
        const Vector2i screen = mRoot ? mRoot->GetScreenSize() : Vector2i();
        x = float(screen.x) * x;
        y = float(screen.y) * y;
    }
    // A repeat of the current target changes nothing.
    if (!UIFloatsDiffer(x, mMoveTarget.x) && !UIFloatsDiffer(y, mMoveTarget.y))
        return;
    mMovePosition = Vector2f(mRegion.GetLeft(), mRegion.GetTop());
    mMoveFrom = mMovePosition;
    // Already standing at the target means a move time of 0, which places the frame immediately. A
    // time of 0 does the same, without setting mAnimating.
    if (!UIFloatsDiffer(mMovePosition.x, x) && !UIFloatsDiffer(mMovePosition.y, y))
        mMoveTime = 0;
    else
    {
        mMoveTime = fTime;
        mMoveStart = Now();
        if (fTime != 0)
            mAnimating = true;
    }
    mMoveTarget = Vector2f(x, y);
    if (!UIFloatsDiffer(mMoveTime, 0))
    {
        PlaceAt(x, y);
        SetDirty();
    }
}

void UIAnimatedFrame::DelayMoveTo(float fDelay, float x, float y, float fTime, bool bAbsolute)
{
    if (!UIFloatsDiffer(fDelay, 0))
    {
        MoveTo(x, y, fTime, bAbsolute);
        return;
    }
    // The arguments are kept until OnAnimate sees the delay pass.
    mDelayMove = true;
    mDelayMoveAt = Now() + fDelay;
    mDelayMoveX = x;
    mDelayMoveY = y;
    mDelayMoveTime = fTime;
    mDelayMoveAbsolute = bAbsolute;
}

bool UIAnimatedFrame::OnAnimate(bool bChanged)
{
    (void)bChanged;
    const float fNow = Now();
    bool bActed = false;
    // Delayed actions fire once their time has strictly passed, in this order: move, show, hide.
    // Each fires once, because its flag is cleared first.
    if (mDelayMove && mDelayMoveAt < fNow)
    {
        mDelayMove = false;
        MoveTo(mDelayMoveX, mDelayMoveY, mDelayMoveTime, mDelayMoveAbsolute);
        bActed = true;
    }
    if (mDelayShow && mDelayShowAt < fNow)
    {
        mDelayShow = false;
        Show(mDelayShowTime);
        bActed = true;
    }
    if (mDelayHide && mDelayHideAt < fNow)
    {
        mDelayHide = false;
        Hide(mDelayHideTime);
        bActed = true;
    }
    if (UIFloatsDiffer(mFadeAlpha, mRegion.mAlpha))
    {
        const float t = UIFadeFraction(fNow, mFadeStart, mFadeTime);
        // The fade runs from mFadeFrom toward the target in mRegion.mAlpha, and the result is
        // scaled by the parent's alpha into the alpha used for drawing.
        mFadeAlpha = (1 - t) * mFadeFrom + t * mRegion.mAlpha;
        mRegion.mComputedAlpha = mRegion.mParentAlpha * mFadeAlpha;
        // Events resume only when the fraction reaches 1.
        if (!UIFloatsDiffer(t, 1))
            mAnimating = false;
        bActed = true;
    }
    // A move with zero time was already placed by MoveTo, so only timed moves still short of their
    // target are stepped here.
    if (mMoveTime > 0 &&
        (UIFloatsDiffer(mMovePosition.x, mMoveTarget.x) || UIFloatsDiffer(mMovePosition.y, mMoveTarget.y)))
    {
        const float t = UIFadeFraction(fNow, mMoveStart, mMoveTime);
        mMovePosition.x = (1 - t) * mMoveFrom.x + t * mMoveTarget.x;
        mMovePosition.y = (1 - t) * mMoveFrom.y + t * mMoveTarget.y;
        PlaceAt(mMovePosition.x, mMovePosition.y);
        if (!UIFloatsDiffer(t, 1))
            mAnimating = false;
        bActed = true;
    }
    return bActed;
}
} // namespace Nx
