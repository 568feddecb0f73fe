/*
 * Steps sprite frames over time for three kinds of animation: a grid of frames in one image at a
 * fixed rate, GIF frames with per-frame delays, and a list of frames with delays. Update adds
 * elapsed time to a clock and steps while the clock holds a frame's time. The play mode decides at
 * each end whether to stop, turn or wrap. SetFrame then points the sprite at the frame and
 * reapplies the flip.
 */
#include "gui/hgeAnimation.h"

#include "gui/GuiTexture.h"

#include <cmath>
#include <functional>

namespace
{
// More frame steps than this in one update (an absurd rate or step) drop the rest
// of the time, so that no rate can keep Update looping.
constexpr int kMaxFrameSteps = 10000;
// A GIF or list frame without a delay shows this long, as browsers do.
constexpr float kZeroDelayMs = 100.0f;

// Starts the frame clock, or adds dt to it; a clock that is not a number restarts.
void AdvanceClock(float& rfSince, float dt)
{
    // -1 is the value Play leaves, so the first update after it only starts the clock and steps no
    // frame.
    rfSince = rfSince == -1.0f ? 0.0f : rfSince + dt;
    if (!std::isfinite(rfSince))
        rfSince = 0.0f;
}

// The mode's decision at the end of a step: stops, turns or lets SetFrame wrap.
void DecideStep(int nCur, int& rnDelta, int nFrames, int nMode, bool& rbPlaying)
{
    // At the far end, modes 0 and 3 stop and 2, 6 and 7 turn back; any other mode keeps its delta,
    // and SetFrame wraps to frame 0. With 4 frames at frame 3 in mode 2, delta becomes -1 and
    // frame 2 comes next.
    if (nCur + rnDelta == nFrames)
    {
        if (nMode == 0 || nMode == 3)
            rbPlaying = false;
        else if (nMode == 2 || nMode == 6 || nMode == 7)
            rnDelta = -rnDelta;
    }
    else if (nCur + rnDelta < 0)
    {
        // Before the start, modes 1 and 2 stop and 3, 6 and 7 turn forward; any other mode wraps
        // to the last frame.
        if (nMode == 1 || nMode == 2)
            rbPlaying = false;
        else if (nMode == 3 || nMode == 6 || nMode == 7)
            rnDelta = -rnDelta;
    }
}

// n within 0 .. nFrames - 1.
int WrapFrame(int n, int nFrames)
{
    // C++ % keeps the sign of n, so a negative remainder is moved up: -1 with 4 frames gives 3.
    // nFrames must not be 0.
    n %= nFrames;
    return n < 0 ? n + nFrames : n;
}
} // namespace

// ---------------------------------------------------------------- hgeSprite's frame clock

void hgeSprite::_StepTimed(float fDeltaTime, const std::function<int(int)>& delayOf)
{
    auto frameTime = [&](int n)
    {
        const int nDelay = delayOf(WrapFrame(n, nFrames));
        return nDelay > 0 ? (float)nDelay : kZeroDelayMs;
    };
    AdvanceClock(fSinceLastFrame, fDeltaTime * 1000.0f);
    fSpeed = frameTime(nCurFrame);
    // Each pass spends one frame's time: with 50 ms frames, 120 ms steps twice and keeps 20 ms.
    for (int nSteps = 0; fSinceLastFrame >= fSpeed; ++nSteps)
    {
        if (nSteps == kMaxFrameSteps)
        {
            // Only the remainder of one frame's time is kept, so the next update starts mid-frame
            // instead of catching up.
            fSinceLastFrame = std::fmod(fSinceLastFrame, fSpeed);
            break;
        }
        fSinceLastFrame -= fSpeed;
        DecideStep(nCurFrame, nDelta, nFrames, m_nMode, m_bPlaying);
        // This is the time for the frame about to be shown; adding nFrames keeps the index
        // non-negative before it wraps.
        fSpeed = frameTime(nCurFrame + nDelta + nFrames);
        // A stop takes no step, so the current frame stays shown.
        if (!m_bPlaying)
            break;
        SetFrame(nCurFrame + nDelta);
    }
}

void hgeSprite::_Rewind()
{
    // A mode with the MODE_REV bit starts at the last frame and goes backward; any other mode
    // starts at frame 0 and goes forward.
    if (m_nMode & MODE_REV)
    {
        nDelta = -1;
        SetFrame(nFrames - 1);
    }
    else
    {
        nDelta = 1;
        SetFrame(0);
    }
}

void hgeSprite::_Play()
{
    fSinceLastFrame = -1.0f;
    m_bPlaying = true;
    _Rewind();
}

void hgeSprite::_SetPlayMode(int nMode)
{
    m_nMode = nMode;
    _Rewind();
}

// ---------------------------------------------------------------- hgeAnimation

hgeAnimation::hgeAnimation(GuiTexture* pTexture, int nFrameCount, float fFps, float x, float y, float w,
                           float h)
    : hgeSprite(pTexture, x, y, w, h)
{
    m_nKind = KIND_ANIMATION;
    orig_width = pTexture ? pTexture->m_nWidth : 0;
    fSinceLastFrame = -1.0f;
    m_bPlaying = false;
    nFrames = nFrameCount;
    m_nMode = MODE_LOOP;
    nDelta = 1;
    fSpeed = 1.0f / fFps; // an fps of 0 never steps
    SetFrame(0);
}

void hgeAnimation::SetFrame(int n)
{
    const int nWidth = (int)width;
    // The grid divides by both.
    if (nFrames <= 0 || nWidth < 1)
        return;
    // This is the number of frames per full row below the first. It is 0 when a frame is wider
    // than the image, and then no row wrap happens.
    const int nCols = orig_width / nWidth;
    n = WrapFrame(n, nFrames);
    if (n != nCurFrame)
        _FrameChanged();
    nCurFrame = n;
    float tx1 = tx + n * width, ty1 = ty;
    // Frames past the first row continue at x 0 in the rows below. Take an image 100 wide with
    // frames 30 wide and tx 40: the first row holds 2 frames and the rows below hold 3. Frame 2
    // lands at x 0 one row down, and frame 5 at x 0 two rows down.
    if (tx1 > orig_width - width && nCols > 0)
    {
        n -= (int)(orig_width - tx) / nWidth;
        tx1 = width * (n % nCols);
        ty1 += height * (1 + n / nCols);
    }
    _SetTexCoords(tx1 / tex_width, ty1 / tex_height, (tx1 + width) / tex_width, (ty1 + height) / tex_height);
    // _SetTexCoords lays the coordinates unflipped, so the flip is done again.
    _ReapplyFlip();
}

void hgeAnimation::Update(float fDeltaTime)
{
    if (!m_bPlaying)
        return;
    AdvanceClock(fSinceLastFrame, fDeltaTime);
    // A frame time of 0 or less (a negative or infinite rate) never steps.
    for (int nSteps = 0; fSpeed > 0.0f && fSinceLastFrame >= fSpeed; ++nSteps)
    {
        if (nSteps == kMaxFrameSteps)
        {
            fSinceLastFrame = std::fmod(fSinceLastFrame, fSpeed);
            break;
        }
        fSinceLastFrame -= fSpeed;
        DecideStep(nCurFrame, nDelta, nFrames, m_nMode, m_bPlaying);
        if (!m_bPlaying)
            break;
        SetFrame(nCurFrame + nDelta);
    }
    // Update returns at once while stopped, so the finish handler runs only in the update that
    // stopped play.
    if (!m_bPlaying)
        InvokeFinished();
}

float hgeAnimation::GetLength() const
{
    // Seconds, as the GIF's: frames / fps.
    return nFrames * fSpeed;
}

// ---------------------------------------------------------------- hgeGifAnimation

hgeGifAnimation::hgeGifAnimation(GuiTexture* pTexture, float x, float y, float w, float h)
    : hgeSprite(pTexture, x, y, w, h)
{
    m_nKind = KIND_GIF;
    fSinceLastFrame = -1.0f;
    fSpeed = 1.0f;
    m_bPlaying = false;
    m_nMode = MODE_LOOP;
    nDelta = 1;
    const GuiImage* pImage = pTexture ? pTexture->m_pImage : nullptr;
    nFrames = pImage ? pImage->GetFrameCount() : 0;
    if (nFrames > 1)
    {
        m_delays.resize(nFrames);
        // Delays are read only when there is more than one frame; a still image keeps an empty
        // list, and Update never steps it.
        for (int i = 0; i < nFrames; ++i)
            m_delays[i] = pImage->GetFrameDelay(i) * 10;
    }
    SetFrame(0);
}

int hgeGifAnimation::GetFrameDelay(int nFrame) const
{
    return nFrame >= 0 && nFrame < (int)m_delays.size() ? m_delays[nFrame] : 0;
}

void hgeGifAnimation::SetFrame(int n)
{
    GuiImage* pImage = m_quad.tex ? m_quad.tex->m_pImage : nullptr;
    if (pImage && nFrames > 0)
    {
        n = WrapFrame(n, nFrames);
        // The image's frame is selected only on an actual change; m_bFrameChanged tells the caller
        // whether this call changed it.
        if (n != nCurFrame)
        {
            m_bFrameChanged = true;
            pImage->SelectFrame(n);
            _FrameChanged();
        }
        else
            m_bFrameChanged = false;
        nCurFrame = n;
    }
    _ReapplyFlip();
}

void hgeGifAnimation::Update(float fDeltaTime)
{
    if (!m_bPlaying || nFrames < 2 || (int)m_delays.size() != nFrames)
        return;
    _StepTimed(fDeltaTime, [this](int n) { return m_delays[n]; });
    if (!m_bPlaying)
        InvokeFinished();
}

float hgeGifAnimation::GetLength() const
{
    if (nFrames < 2)
        return 0.0f;
    // The delays are summed in a 64-bit integer. Delays of 10 and 20 hundredths give 100 + 200 ms,
    // so 0.3 seconds.
    long long nSum = 0;
    for (int n : m_delays)
        nSum += n;
    return nSum / 1000.0f;
}

// ---------------------------------------------------------------- hgeDiyAnimation

hgeDiyAnimation::hgeDiyAnimation() : hgeSprite(nullptr, 0, 0, 0, 0)
{
    m_nKind = KIND_DIY;
    fSinceLastFrame = -1.0f;
    fSpeed = 1.0f;
    m_bPlaying = false;
    m_nMode = MODE_LOOP;
    nDelta = 1;
    nFrames = 0;
}

void hgeDiyAnimation::SetFrame(int n)
{
    if (!_HasFrames())
        return;
    n = WrapFrame(n, nFrames);
    if (n != nCurFrame)
    {
        m_bFrameChanged = true;
        // The whole stored quad replaces the current one, texture and vertices included.
        m_quad = m_frames[n];
        _FrameChanged();
    }
    nCurFrame = n;
    _ReapplyFlip();
}

void hgeDiyAnimation::Update(float fDeltaTime)
{
    if (!m_bPlaying || !_HasFrames())
        return;
    _StepTimed(fDeltaTime, [this](int n) { return m_delays[n]; });
}
