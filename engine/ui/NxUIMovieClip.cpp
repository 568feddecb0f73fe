/*
 * Plays a sprite-sheet animation on a UI area and draws areas through a shader of their own. A
 * movie clip fetches its texture from the root by name. Its layout pass advances the frame by
 * elapsed time and turns the frame index into a texture rectangle, which DrawSelf emits as one
 * quad. Start, Stop, Pause and Restart move it between play states and fire the value-change
 * delegate. A shaded area draws a plain quad into the queue it owns, and BeginShader and EndShader
 * bind and unbind its shader and textures around that queue.
 */
#include "ui/NxUIMovieClip.h"

#include "basic/NxLog.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "render/NxIGraphics.h"
#include "render/NxIShader.h"
#include "render/NxITexture.h"
#include "ui/NxUIQueue.h"
#include "ui/NxUIRoot.h"

#include <cstdlib>

namespace Nx
{
UIMovieClip::~UIMovieClip() {}

void UIMovieClip::SetDirty()
{
    if (mTexture)
        AcquireQueue(mTexture);
}

void UIMovieClip::Set(const String& sSource, const Vector2i& dimension, uint32_t uFrames, float fInterval,
                      bool bLoop, bool bReverse)
{
    mDimension = dimension;
    mFrameCount = uFrames;
    mInterval = fInterval;
    mLoop = bLoop;
    mReverse = bReverse;
    SetSource(sSource);
}

void UIMovieClip::SetSource(const String& sName)
{
    // The same name is skipped only if its texture is held or the name is empty, so a name whose
    // texture was missing is looked up again.
    if (sName == mSource && (mTexture || sName.IsEmpty()))
        return;
    // The previous texture is released before the lookup replaces it.
    if (mTexture)
        mTexture->Release();
    mSource = sName;
    mTexture = mRoot && sName.IsNotEmpty() ? mRoot->GetTexture(sName) : nullptr;
    if (mTexture)
    {
        mTexture->SetFiltering(2);
        mTexture->SetSerializable(false);
    }
    // A new source invalidates the shown frame and its rectangle.
    mShownFrame = NO_FRAME;
    mHasFrameRect = false;
}

bool UIMovieClip::ComputeFrame(uint32_t uFrame)
{
    if (uFrame == mShownFrame && mHasFrameRect)
        return true;
    // Dimension x is taken as the row count and y as the column count.
    const int32_t iRows = mDimension.x, iColumns = mDimension.y;
    const Vector2i size = mTexture ? mTexture->GetSize() : Vector2i();
    // The run goes on without a picture: a clip whose texture is missing or
    // not loaded yet still ends its run on time, and draws once it can.
    mShownFrame = uFrame;
    mHasFrameRect = false;
    // A grid of no cells, or a texture not loaded yet: no rectangle.
    if (iRows < 1 || iColumns < 1 || size.x <= 0 || size.y <= 0)
        return false;
    const int32_t W = size.x, H = size.y;
    // Cell size in pixels: a 256 x 128 texture with 2 rows and 4 columns gives 64 x 64 cells.
    const int32_t w = W / iColumns, h = H / iRows;
    const int32_t c = int32_t(uFrame % uint32_t(iColumns));
    // Columns run left to right, and the first row lies at the highest V. Frame 5 in that grid is
    // column 1, with r = 2 - 1 = 1.
    const int32_t r = iRows - int32_t(uFrame / uint32_t(iColumns));
    // Each edge is pulled in by one texel, so sampling at the rim does not reach a neighbouring
    // cell. Frame 5 gives U from 65/256 to 127/256 and V from 63/128 to 1/128.
    mFrameRect[0] = float(c * w + 1) / float(W);
    mFrameRect[1] = float((c + 1) * w - 1) / float(W);
    mFrameRect[2] = float(r * h - 1) / float(H);
    mFrameRect[3] = float((r - 1) * h + 1) / float(H);
    mShownFrame = uFrame;
    mHasFrameRect = true;
    return true;
}

void UIMovieClip::Start(uint32_t uFirst)
{
    if (mFrameCount == 0)
        return; // a clip without frames does not start
    // The first frame is 1-based, and an out-of-range value falls back to 1.
    if (uFirst < 1 || uFirst > mFrameCount)
        uFirst = 1;
    mElapsed = 0;
    mPlayState = PLAYING;
    SetAlpha(1, 0.25f);
    // The first frame becomes a 0-based index, counted from the end when reversed. With 10 frames
    // and a first frame of 1 this gives 0 forward and 9 reversed.
    ComputeFrame(mReverse ? mFrameCount - uFirst : uFirst - 1);
    SetDirty();
    FireValueChange();
}

void UIMovieClip::Stop()
{
    if (mPlayState != PLAYING)
        return;
    mPlayState = STOPPED;
    // The value change fires before the fade-out, and the last frame is kept and drawn while alpha
    // falls.
    FireValueChange();
    SetAlpha(0, 0.25f);
}

void UIMovieClip::Pause()
{
    if (mPlayState != PLAYING)
        return;
    mPlayState = PAUSED;
    FireValueChange();
}

void UIMovieClip::Restart()
{
    if (mPlayState != PAUSED)
        return;
    mPlayState = PLAYING;
    FireValueChange();
}

bool UIMovieClip::OnLayout(bool bChanged)
{
    (void)bChanged;
    if (mPlayState != PLAYING)
        return false;
    // A texture that has loaded since the frame was chosen shows it now.
    if (!mHasFrameRect && mShownFrame != NO_FRAME)
        ComputeFrame(mShownFrame);
    mElapsed += GetFrameSeconds();
    // Leftover time carries over, and each call advances at most one frame. With an interval of
    // 0.1 and 0.25 elapsed, the clip steps once and keeps 0.15.
    if (mElapsed < mInterval)
        return true;
    mElapsed -= mInterval;
    // Stepping back from frame 0 wraps the unsigned index past the frame count, which the check
    // below treats as the end of the run.
    uint32_t uNext = mReverse ? mShownFrame - 1 : mShownFrame + 1;
    // With no frame shown yet, the run starts at the first frame in play order.
    if (mShownFrame == NO_FRAME)
        uNext = mReverse ? mFrameCount - 1 : 0;
    if (uNext >= mFrameCount)
    {
        // A clip that does not loop stops and fades at the end; a looping clip wraps to its first
        // frame in play order.
        if (!mLoop)
        {
            Stop();
            return false;
        }
        uNext = mReverse ? mFrameCount - 1 : 0;
    }
    ComputeFrame(uNext);
    return true;
}

void UIMovieClip::DrawSelf(UIQueue* pQueue)
{
    // Drawn only with a texture, a computed rectangle and a queue that matches that texture and
    // this layer.
    if (!mTexture || !mHasFrameRect || !pQueue->Matches(mTexture, mLayer, nullptr))
        return;
    const UIRegion& r = mRegion;
    // The region's top takes the larger V of the frame rectangle and its bottom the smaller. The
    // colour is white with the region's computed alpha.
    pQueue->AddRect(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom(), mFrameRect[0], mFrameRect[2],
                    mFrameRect[1], mFrameRect[3], Color4ub(255, 255, 255, UIColorByte(r.mComputedAlpha)));
}

bool UIMovieClip::LoadProperties(const TreeNode& node)
{
    const String& sKey = node.Name();
    const TreeValue& value = node.Value();
    if (sKey.IsEqualNoCase("Source"))
    {
        String s;
        value.ToString(s);
        SetSource(s);
        return true;
    }
    if (sKey.IsEqualNoCase("Dimension"))
    {
        // An unreadable value here leaves the old setting, but the key still counts as handled.
        value.GetShort2(mDimension);
        return true;
    }
    if (sKey.IsEqualNoCase("Frame"))
    {
        value.GetUInt(mFrameCount);
        return true;
    }
    if (sKey.IsEqualNoCase("Interval"))
    {
        value.GetFloat(mInterval);
        return true;
    }
    if (sKey.IsEqualNoCase("Loop"))
    {
        value.GetBool(mLoop);
        return true;
    }
    if (sKey.IsEqualNoCase("Reverse"))
    {
        value.GetBool(mReverse);
        return true;
    }
    return false;
}

void UIMovieClip::SaveProperties(TreeNode& node)
{
    node.AddChild("Source")->Value().SetString(mSource);
    node.AddChild("Dimension")->Value().SetShort2(mDimension);
    node.AddChild("Frame")->Value().SetUInt(mFrameCount);
    node.AddChild("Interval")->Value().SetFloat(mInterval);
    node.AddChild("Loop")->Value().SetBool(mLoop);
    node.AddChild("Reverse")->Value().SetBool(mReverse);
}

void UIShadedArea::SetShader(IShader* pShader)
{
    if (pShader == mShader)
        return;
    // SetDirty runs under the old shader and again under the new one.
    SetDirty();
    mShader = pShader;
    SetDirty();
}

bool UIShadedArea::SetTexture(uint32_t uUnit, ITexture* pTexture)
{
    if (uUnit >= MAX_UNITS)
    {
        LogPrintf("UIShadedArea::SetTexture Warning ! texture unit %u of \"%s\" is not one of the %u units",
                  uUnit, mName.c_str(), MAX_UNITS);
        return false;
    }
    // The table grows with null units up to the one asked for, so unit 3 on an empty table adds
    // four slots.
    while (mTextures.Count() <= uUnit)
        mTextures.Push(nullptr);
    mTextures[uUnit] = pTexture;
    return true;
}

void UIShadedArea::DrawSelf(UIQueue* pQueue)
{
    // Only the queue this area owns takes the quad, which spans the full 0..1 texture range.
    if (!pQueue->Matches(nullptr, mLayer, this))
        return;
    const UIRegion& r = mRegion;
    pQueue->AddRect(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom(), 0, 0, 1, 1,
                    Color4ub(255, 255, 255, UIColorByte(r.mComputedAlpha)));
}

void UIShadedArea::BeginShader(IGraphics* pGraphics)
{
    if (!pGraphics)
        return;
    // Null units are skipped, leaving whatever the graphics device had bound there.
    for (uint32_t u = 0; u < mTextures.Count(); ++u)
        if (mTextures[u])
            pGraphics->SetTexture(u, mTextures[u]);
    pGraphics->SetShader(mShader, false);
}

void UIShadedArea::EndShader(IGraphics* pGraphics)
{
    if (!pGraphics)
        return;
    pGraphics->SetShader(nullptr, false);
    // Every slot up to the table's size is unbound, whether or not it is null.
    for (uint32_t u = 0; u < mTextures.Count(); ++u)
        pGraphics->SetTexture(u, nullptr);
}

bool UIShadedArea::LoadProperties(const TreeNode& node)
{
    const String& sKey = node.Name();
    String sValue;
    node.Value().ToString(sValue);
    if (sKey.IsEqualNoCase("Shader"))
    {
        SetShader(mRoot && sValue.IsNotEmpty() ? mRoot->GetShader(sValue) : nullptr);
        return true;
    }
    if (!sKey.StartsWithNoCase("Texture "))
        return false;
    // Skips the eight characters of "Texture ", so "Texture 3" names unit 3. A key whose remainder
    // is not an integer is accepted but ignored.
    const String sUnit(sKey.c_str() + 8);
    uint32_t uUnit = 0;
    if (sUnit.ToUInt(uUnit) && sUnit.IsInteger())
        SetTexture(uUnit, mRoot && sValue.IsNotEmpty() ? mRoot->GetTexture(sValue) : nullptr);
    return true;
}

void UIShadedArea::SaveProperties(TreeNode& node)
{
    // The Shader key is always written, with no value when there is no shader.
    TreeNode* pShader = node.AddChild("Shader");
    if (mShader)
        pShader->Value().SetString(mShader->GetName());
    // Only units that are set are written, so null units are absent on reload.
    for (uint32_t u = 0; u < mTextures.Count(); ++u)
        if (mTextures[u])
            node.AddChild(String(0, "Texture %u", u).c_str())->Value().SetString(mTextures[u]->GetName());
}
} // namespace Nx
