// Frames: the unit of UI drawing. A frame owns the render queues of every
// widget below it (up to the next frame), rebuilds the ones its widgets mark
// and draws them once a frame. The animated frame ("Frame" in documents)
// fades, moves, and does either after a delay; windows, context menus and
// the tooltip are animated frames.
#pragma once

#include "ui/NxUIArea.h"
#include "ui/NxUIQueue.h"

namespace Nx
{
NX_CLASS_NAME(CLASS_UI_FRAME, "Frame");

class UIFrame : public UIArea
{
public:
    static ClassID TypeName() { return CLASS_UI_FRAME; }

    ~UIFrame() override;
    UIQueue* GetQueue(ITexture* pTexture, uint32_t uLayer, UIArea* pShaderOwner) override;
    void Draw(UIQueue* pQueue) override { (void)pQueue; }
    uint32_t Render() override;
    bool DrawsAsListed(const std::vector<const UIQueue*>& drawn, size_t& next) override;
    ClassID GetClassID() const override { return CLASS_UI_FRAME; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_FRAME || UIArea::IsOfClass(id); }
    void SetDirty() override;
    void InvalidateQueues() override;

    virtual void Show(float fTime) { SetAlpha(1.0f, fTime); }
    virtual void Hide(float fTime);
    virtual void DelayShow(float fDelay, float fTime);
    virtual void DelayHide(float fDelay, float fTime);
    virtual void MoveTo(float x, float y, float fTime, bool bAbsolute);
    virtual void Move(float dx, float dy, float fTime, bool bAbsolute);
    virtual void DelayMoveTo(float fDelay, float x, float y, float fTime, bool bAbsolute);

    // Drops every queue (their quads go with them).
    void ReleaseQueues();
    uint32_t GetQueueCount() const { return mQueues.Count(); }
    UIQueue* GetQueueAt(uint32_t i) const { return i < mQueues.Count() ? mQueues[i] : nullptr; }

    PointerArray<UIQueue> mQueues;
    UILock mQueueLock{"queue list"};

protected:
    void SortChildrenByLayer();
};

class UIAnimatedFrame : public UIFrame
{
public:
    float GetAlpha() const override { return mRegion.mParentAlpha * mRegion.mAlpha; }
    void SetAlpha(float fAlpha, float fTime) override;
    bool OnAnimate(bool bChanged) override;
    void DelayShow(float fDelay, float fTime) override;
    void DelayHide(float fDelay, float fTime) override;
    void MoveTo(float x, float y, float fTime, bool bAbsolute) override;
    void DelayMoveTo(float fDelay, float x, float y, float fTime, bool bAbsolute) override;

    float mFadeFrom = 0;
    float mFadeAlpha = 0;
    // Long before any clock: a new frame's first pass finds its fade over.
    float mFadeStart = -1000.0f;
    float mFadeTime = 0.15f;
    Vector2f mMoveFrom;
    Vector2f mMoveTarget;
    Vector2f mMovePosition;
    float mMoveStart = 0;
    float mMoveTime = 0;
    bool mDelayShow = false;
    float mDelayShowTime = 0;
    float mDelayShowAt = 0;
    bool mDelayHide = false;
    float mDelayHideTime = 0;
    float mDelayHideAt = 0;
    bool mDelayMove = false;
    float mDelayMoveAt = 0;
    float mDelayMoveX = 0, mDelayMoveY = 0, mDelayMoveTime = 0;
    bool mDelayMoveAbsolute = false;

private:
    float Now() const;
    // Anchors the frame's top-left corner at (x, y) keeping its size.
    void PlaceAt(float x, float y);
};
} // namespace Nx
