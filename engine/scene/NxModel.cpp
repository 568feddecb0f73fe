/*
 * Runs skeletal animation for a model and feeds the resulting bone palette to its meshes when
 * drawing. Play and the Stop calls manage per-clip ActiveAnimation records, listed in numbered
 * layers and guarded by m_uLock. UpdateAnimation is gated by m_uUpdateInterval: it advances each
 * layer's playbacks newest first, each blending into the shared bone transforms until they are
 * fully weighted, then composes world poses into the palette. Draw hands that palette to shaders
 * through file-level statics that PaletteProvider reads, and skins meshes on the CPU when a shader
 * does not take it. Rebuild sizes the transforms and palette to the bone count and records the
 * inverse bind pose that UpdateAnimation relies on.
 */
#include "scene/NxModel.h"

#include "basic/NxLock.h"
#include "basic/NxPlatform.h"
#include "render/NxIGraphics.h"
#include "render/NxIMaterial.h"
#include "render/NxIShader.h"
#include "render/NxITechnique.h"
#include "scene/NxMesh.h"
#include "scene/NxSkeleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Nx
{
namespace
{
// Models are drawn on the engine's main thread only.
const Matrix43* s_pPalette = nullptr;
// Draw sets the palette pointer and count just before SetMaterial, so PaletteProvider can hand
// them to any shader that asks during that call.
uint32_t s_uPaletteCount = 0;
// PaletteProvider sets this flag; Draw clears it before each SetMaterial and reads it afterwards
// to learn whether the shader took the palette.
bool s_bPaletteTaken = false;
// Holds the model whose palette Draw last handed out; any other model drawing next must reskin.
// The destructor clears it so that a new model at the same address is not taken for this one.
const Model* s_pLastDrawn = nullptr;

// These bits live in a shader's m_uUserFlags: one records that the shader has been probed for the
// palette uniform, the other that it took it.
constexpr uint32_t SHADER_ASKED = 0x1;
constexpr uint32_t SHADER_TAKES_PALETTE = 0x2;
// The palette uniform is registered and applied under this slot.
constexpr uint32_t PALETTE_UNIFORM = 1;
constexpr uint8_t UNIFORM_MATRIX4_ARRAY = 48;

// Runs as a uniform provider; besides filling the value, it records that a shader actually
// requested the palette.
void PaletteProvider(const String&, UniformValue& value)
{
    s_bPaletteTaken = true;
    value.uType = UNIFORM_MATRIX4_ARRAY;
    value.pElements = s_pPalette;
    value.uCount = s_uPaletteCount;
}

// A callback is queued while the lock is held and run after it is released; every fTime queued in
// this file is 0.
struct Notification
{
    Model::Callback callback;
    Animation* pClip;
    float fTime;
};
} // namespace

// ---------------------------------------------------------------- playbacks

float ActiveAnimation::Ease(float a, float b, float x)
{
    // Cosine ease: k runs from 0 to 1 as x does, slowly at both ends. At x = 0.5, cos(pi/2) = 0
    // gives k = 0.5, the midpoint of a and b.
    const float k = (1.0f - std::cos(x * 3.1415927f)) * 0.5f;
    return a * (1.0f - k) + b * k;
}

float ActiveAnimation::Frac(float x)
{
    // The floor is taken of x rounded to 1/65536, so a value within 1/131072 below an integer
    // counts as that integer; 2.5 gives 0.5.
    const double dRounded = std::nearbyint(double(x) * 65536.0) / 65536.0;
    return x - float(std::floor(dRounded));
}

bool ActiveAnimation::Advance(float fStep, PointerArray<Bone>& bones, std::vector<BoneTransform>& transforms)
{
    // The step's sign is ignored; only its size advances the normalised time.
    const float s = std::fabs(fStep);
    if (s == 0 || !clip || bones.IsEmpty())
        return false;
    const bool bLooping = clip->GetTiming().looping;
    if (duration == 0)
    {
        phase = 0;
        active = false;
    }
    else
    {
        // time is a fraction of duration in 0..1; a 0.5 s step on a 2 s clip adds 0.25.
        time += s / duration;
        if (time >= 1.0f)
        {
            if (!bLooping)
            {
                time = 1.0f;
                active = false;
            }
            else
            {
                // From the first wrap on the whole play time is the loop.
                fadeInEnd = 0;
                loopStart = 0;
                loopLength = 1.0f;
                fadeOutStart = 1.0f;
                time = Frac(time);
            }
        }
        else if (time < 0)
            time = 0;
        // A fadeInEnd of 0 never enters the first branch, so there is no division by zero there.
        // With fadeOutStart at 1, the clamp above keeps time out of the last branch.
        if (time < fadeInEnd)
            weight = Ease(0, 1, time / fadeInEnd);
        else if (time <= fadeOutStart)
            weight = 1.0f;
        else
            weight = Ease(0, 1, 1.0f - (time - fadeOutStart) / (1.0f - fadeOutStart));
        if (stopFade != 0)
        {
            // A stop fade caps the weight linearly. With stopFade 0.5 and steps of 0.1, the cap
            // falls by 0.2 per advance, reaches about 0 after five and deactivates the playback
            // once it goes negative.
            stopProgress += s / stopFade;
            weight = std::min(weight, 1.0f - stopProgress);
            if (weight < 0)
            {
                weight = 0;
                active = false;
            }
            else if (weight > 1.0f)
            {
                weight = 1.0f;
                stopFade = 0;
            }
        }
        if (loopLength == 0)
            phase = 0;
        else
        {
            // phase maps time into the loop region: loopStart 0.25, loopLength 0.5 and time 0.5
            // give phase 0.5. Non-looping clips clamp; looping ones wrap after adding the offset
            // that keeps them in step with their layer.
            phase = (time - loopStart) / loopLength;
            if (!bLooping)
                phase = std::max(0.0f, std::min(1.0f, phase));
            else
                phase = Frac(phase + phaseOffset);
        }
    }
    // A playback with no weight contributes nothing and never counts as covering the pose.
    if (weight <= 0)
        return false;
    // Tracks are built before the tracks lock is taken, then sampled under it.
    if (clip->NeedsBuild())
        clip->BuildTracks(bones);
    SpinGuard tracksGuard(clip->tracks.LockWordRef());
    bool bFull = true;
    // Transforms already fully weighted by newer or higher-layer playbacks are skipped.
    for (size_t i = transforms.size(); i-- > 0;)
    {
        BoneTransform& t = transforms[i];
        const bool bNeedPosition = t.positionWeight != 1.0f, bNeedRotation = t.rotationWeight != 1.0f;
        if (!bNeedPosition && !bNeedRotation)
            continue;
        Vector3f position;
        Quaternion rotation;
        // Bit 1 of the result marks a sampled position and bit 2 a rotation; a missing channel
        // leaves that weight short of 1.
        const uint32_t uFlags = clip->Sample(uint32_t(i), phase, position, rotation);
        if (bNeedPosition && (uFlags & 1))
        {
            // f is this playback's share of what is still unclaimed. After a newer playback at
            // weight 0.6, a full-weight one here blends with f = 0.4.
            const float f = (1.0f - t.positionWeight) * weight;
            t.localPosition = t.localPosition * (1.0f - f) + position * f;
            t.positionWeight += weight;
        }
        if (bNeedRotation && (uFlags & 2))
        {
            const float f = (1.0f - t.rotationWeight) * weight;
            Quaternion blended;
            Quaternion::Slerp(t.localRotation, rotation, f, blended);
            t.localRotation = blended;
            t.rotationWeight += weight;
        }
        // Weights are clamped at 1. bFull stays true only if every transform ends saturated, which
        // lets the caller skip older playbacks.
        if (t.positionWeight >= 1.0f)
            t.positionWeight = 1.0f;
        else
            bFull = false;
        if (t.rotationWeight >= 1.0f)
            t.rotationWeight = 1.0f;
        else
            bFull = false;
    }
    return bFull;
}

// ---------------------------------------------------------------- models

Model::Model(const String& sName) : Prop(sName) {}

Model::~Model()
{
    if (s_pLastDrawn == this)
        s_pLastDrawn = nullptr;
}

void Model::AddInstance()
{
    // The instance count is atomic. UpdateAnimation skips its work while the count is zero, and
    // Draw passes it to Skin.
    AtomicIncrement(m_iInstances);
}

void Model::RemoveInstance()
{
    AtomicDecrement(m_iInstances);
}

int32_t Model::GetInstanceCount() const
{
    return AtomicRead(m_iInstances);
}

Animation* Model::FindAnimation(const String& sName, bool bCreate)
{
    return m_pSkeleton ? m_pSkeleton->FindAnimation(sName, bCreate) : nullptr;
}

bool Model::IsAnimating() const
{
    if (!m_pSkeleton)
        return false;
    for (const AnimationLayer& layer : m_layers)
        if (!layer.playing.empty())
            return true;
    return false;
}

ActiveAnimation* Model::FindRecordLocked(const Animation* pClip) const
{
    // Records are searched from the newest.
    for (size_t i = m_records.size(); i-- > 0;)
        if (m_records[i]->clip == pClip)
            return m_records[i].get();
    return nullptr;
}

const ActiveAnimation* Model::FindRecord(const Animation* pClip) const
{
    return FindRecordLocked(pClip);
}

Model::AnimationLayer& Model::FindLayer(uint32_t uNumber)
{
    // Returns the existing layer, or inserts one so that m_layers stays sorted by number: with
    // layers 0 and 2, layer 1 goes before 2. An insertion can move the vector's storage, so
    // references to layers must not be held across this call.
    for (size_t i = m_layers.size(); i-- > 0;)
        if (m_layers[i].uNumber == uNumber)
            return m_layers[i];
    auto it = std::find_if(m_layers.begin(), m_layers.end(),
                           [uNumber](const AnimationLayer& layer) { return layer.uNumber > uNumber; });
    return *m_layers.insert(it, AnimationLayer{uNumber, {}});
}

void Model::FadeOutNewer(uint32_t uLayer, const Animation* pClip, float fFade)
{
    // Only the first layer with this number is touched. Each playback newer than the clip's entry
    // starts a stop fade, unless one is already running.
    for (AnimationLayer& layer : m_layers)
    {
        if (layer.uNumber != uLayer)
            continue;
        for (size_t i = layer.playing.size(); i-- > 0;)
        {
            ActiveAnimation* pRecord = layer.playing[i].pRecord;
            if (pRecord->clip == pClip)
                break;
            if (pRecord->stopFade == 0)
            {
                pRecord->stopProgress = 0;
                pRecord->stopFade = fFade;
            }
        }
        return;
    }
}

uint32_t Model::Play(Animation* pClip, const Callback& callback)
{
    // Returns 0 when nothing plays, 2 when the clip was already active, and 1 when a new playback
    // starts.
    if (!pClip || !m_pSkeleton)
        return 0;
    const Animation::Timing timing = pClip->GetTiming();
    SpinGuard guard(m_uLock);
    const uint32_t uLayer = timing.layer;
    ActiveAnimation* pRecord = FindRecordLocked(pClip);
    if (pRecord && pRecord->active)
    {
        // Replaying an active clip negates a running stop fade and fades out whatever was started
        // after it in the layer. The fade lasts the fade-in time for looping clips and the
        // fade-out time otherwise; a zero, negative or NaN time becomes 0.25.
        if (pRecord->stopFade > 0)
            pRecord->stopFade = -pRecord->stopFade;
        float fFade = timing.looping ? timing.duration[0] : timing.duration[2];
        if (!(fFade > 0))
            fFade = 0.25f;
        FadeOutNewer(uLayer, pClip, fFade);
        return 2;
    }
    if (!pRecord)
    {
        // m_records owns the records and reuses one per clip; the layer lists hold raw pointers to
        // them.
        m_records.emplace_back(new ActiveAnimation);
        pRecord = m_records.back().get();
        pRecord->clip = pClip;
    }
    AnimationLayer& layer = FindLayer(uLayer);
    layer.playing.push_back({pRecord, callback});

    // a is the fade-in, b the body and c the fade-out (none when looping); d is the play time, and
    // the rest become fractions of it. a = b = c = 1 gives d = 2, fadeInEnd 0.5, a loop over
    // 0.25..0.75 and fadeOutStart 0.5.
    const float a = std::fabs(timing.duration[0]), b = std::fabs(timing.duration[1]);
    const float c = timing.looping ? 0.0f : std::fabs(timing.duration[2]);
    const float d = std::max(b, a + c);
    const float ra = d == 0 ? 0.0f : a / d, rb = d == 0 ? 0.0f : b / d, rc = d == 0 ? 0.0f : c / d;
    *pRecord = ActiveAnimation();
    // The reset above also wipes the clip pointer, so it is set again here.
    pRecord->clip = pClip;
    pRecord->fadeInEnd = ra;
    pRecord->loopStart = 0.5f - rb * 0.5f;
    pRecord->loopLength = rb;
    pRecord->fadeOutStart = 1.0f - rc;
    pRecord->duration = d;
    pRecord->active = true;
    if (layer.playing.size() > 1)
    {
        // Looping clips of one layer stay in step.
        const ActiveAnimation* pPrevious = layer.playing[layer.playing.size() - 2].pRecord;
        // The new playback takes the previous one's phase as its offset only when both clips loop.
        if (timing.looping && pPrevious->clip->GetTiming().looping)
            pRecord->phaseOffset = pPrevious->phase;
    }
    return 1;
}

uint32_t Model::PlayByName(const String& sName, const Callback& callback)
{
    Animation* pClip = m_pSkeleton ? m_pSkeleton->FindAnimation(sName, false) : nullptr;
    return pClip ? Play(pClip, callback) : 0;
}

bool Model::StopIn(AnimationLayer& layer, const Animation* pClip, float fFade, const Callback& callback)
{
    // The fade's sign is ignored. Zero stops a playback at once by deactivating and erasing it.
    // Otherwise a stop fade starts, and the given callback replaces the playback's own, unless a
    // stop fade is already running.
    const float f = std::fabs(fFade);
    bool bFound = false;
    for (size_t i = layer.playing.size(); i-- > 0;)
    {
        PlayingAnimation& playing = layer.playing[i];
        // A null clip matches every playback in the layer; a given clip stops only its newest
        // entry.
        if (pClip && playing.pRecord->clip != pClip)
            continue;
        bFound = true;
        if (f == 0)
        {
            playing.pRecord->active = false;
            layer.playing.erase(layer.playing.begin() + std::ptrdiff_t(i));
        }
        else if (playing.pRecord->stopFade == 0)
        {
            playing.pRecord->stopProgress = 0;
            playing.pRecord->stopFade = f;
            playing.callback = callback;
        }
        if (pClip)
            break;
    }
    return bFound;
}

bool Model::Stop(Animation* pClip, float fFade, const Callback& callback)
{
    if (!pClip)
        return false;
    SpinGuard guard(m_uLock);
    // Layers are tried from the highest number down, stopping at the first one that holds the
    // clip.
    for (size_t i = m_layers.size(); i-- > 0;)
        if (StopIn(m_layers[i], pClip, fFade, callback))
            return true;
    return false;
}

bool Model::StopLayer(uint32_t uLayer, float fFade, const Callback& callback)
{
    SpinGuard guard(m_uLock);
    for (AnimationLayer& layer : m_layers)
        if (layer.uNumber == uLayer)
            return StopIn(layer, nullptr, fFade, callback);
    return false;
}

bool Model::StopAll(float fFade, const Callback& callback)
{
    SpinGuard guard(m_uLock);
    bool bAny = false;
    for (AnimationLayer& layer : m_layers)
        bAny = StopIn(layer, nullptr, fFade, callback) || bAny;
    return bAny;
}

float Model::GetTimeLeft(Animation* pClip)
{
    if (!pClip)
        return 0;
    SpinGuard guard(m_uLock);
    const ActiveAnimation* pRecord = FindRecordLocked(pClip);
    if (!pRecord || !pRecord->active)
        return 0;
    // Looping clips and a non-positive speed report -1. Otherwise time 0.25 of a 2 s clip at speed
    // 1 leaves 1.5 s.
    if (pClip->GetTiming().looping || !(m_fSpeed > 0))
        return -1.0f;
    return (1.0f - pRecord->time) * pRecord->duration / m_fSpeed;
}

void Model::ComposePose(uint32_t uParentLimit, size_t i)
{
    BoneTransform& t = m_boneTransforms[i];
    // Compared unsigned: -1 and numbers past the limit make roots.
    if (uint32_t(t.parent) < uParentLimit)
    {
        // The world position is the local position rotated by the parent's world rotation, plus
        // the parent's world position.
        const BoneTransform& parent = m_boneTransforms[uint32_t(t.parent)];
        t.worldPosition = t.localPosition * parent.worldRotation + parent.worldPosition;
        t.worldRotation = parent.worldRotation * t.localRotation;
    }
    else
    {
        t.worldPosition = t.localPosition;
        t.worldRotation = t.localRotation;
    }
}

void Model::UpdateAnimation()
{
    // Times are unsigned milliseconds, so the subtraction still works across wrap-around; the
    // first call only starts the clock.
    const uint32_t uNow = GetCurTime();
    if (!m_bTimed)
    {
        m_bTimed = true;
        m_uLastUpdate = uNow;
        return;
    }
    if (uNow - m_uLastUpdate < m_uUpdateInterval)
        return;
    // With no instances nothing is advanced, yet m_uLastUpdate still moves on below, so idle time
    // is not replayed later.
    if (GetInstanceCount() != 0)
    {
        UpdateBounds();
        if (IsAnimating())
        {
            // dt is in seconds, scaled by speed: 40 ms at speed 1.5 gives 0.06.
            const float dt = std::fabs(float(uNow - m_uLastUpdate) * 0.001f * m_fSpeed);
            std::vector<Notification> notifications;
            {
                SpinGuard guard(m_uLock);
                // Weights restart at 0 so each update blends afresh. Higher-numbered layers go
                // first and claim weight before lower ones.
                for (BoneTransform& t : m_boneTransforms)
                    t.positionWeight = t.rotationWeight = 0;
                for (size_t l = m_layers.size(); l-- > 0;)
                {
                    std::vector<PlayingAnimation>& playing = m_layers[l].playing;
                    if (playing.empty())
                        continue;
                    // First pass, newest to oldest, using the weights from the previous update.
                    // Playbacks beyond full coverage are dropped, and fTotal blends durations by
                    // each one's share of the remaining weight.
                    float fRemaining = 1.0f, fTotal = 0;
                    for (size_t i = playing.size(); i-- > 0;)
                    {
                        ActiveAnimation* pRecord = playing[i].pRecord;
                        if (fRemaining <= 0)
                        {
                            // Fully covered by newer playbacks.
                            pRecord->active = false;
                            if (playing[i].callback)
                                notifications.push_back({playing[i].callback, pRecord->clip, 0});
                            playing.erase(playing.begin() + std::ptrdiff_t(i));
                            continue;
                        }
                        // A newest playback at weight 0.5 lasting 2 s gives fTotal 2 with 0.5
                        // left; an older 4 s one then gives 0.5*2 + 0.5*4 = 3.
                        fTotal = (1.0f - fRemaining) * fTotal + pRecord->duration * fRemaining;
                        fRemaining -= pRecord->weight;
                    }
                    if (!(fTotal > 0))
                        continue;
                    for (size_t i = playing.size(); i-- > 0;)
                    {
                        ActiveAnimation* pRecord = playing[i].pRecord;
                        // The callback is copied because the erase below may destroy the entry.
                        const Callback callback = playing[i].callback;
                        const bool bBefore = pRecord->time < pRecord->fadeOutStart;
                        // Scaling the step by duration/fTotal advances every playback in the layer
                        // by the same fraction dt/fTotal, keeping them in step: with fTotal 3 and
                        // dt 0.06, each moves 0.02.
                        const float fStep = pRecord->duration / fTotal * dt;
                        const bool bFull = pRecord->Advance(fStep, m_pSkeleton->GetBones(), m_boneTransforms);
                        if (!pRecord->active)
                            playing.erase(playing.begin() + std::ptrdiff_t(i));
                        const bool bAfter = pRecord->active && pRecord->time < pRecord->fadeOutStart;
                        // Queues a notification when the playback ends, or when it crosses
                        // fadeOutStart in this step.
                        if (callback && (!pRecord->active || (bBefore && !bAfter)))
                            notifications.push_back({callback, pRecord->clip, 0});
                        // Once the pose is fully weighted, older playbacks in this layer are not
                        // advanced in this update.
                        if (bFull)
                            break;
                    }
                }
                const uint32_t uCount = uint32_t(m_boneTransforms.size());
                for (size_t i = 0; i < m_boneTransforms.size(); ++i)
                {
                    // Poses are composed in index order, so a child gets this update's parent
                    // transform only when its parent comes earlier in the list.
                    ComposePose(uCount, i);
                    const BoneTransform& t = m_boneTransforms[i];
                    Matrix44 matrix;
                    matrix.ComposeWithPivot(t.inverseBindPosition, t.worldPosition, t.inverseBindRotation,
                                            t.worldRotation);
                    std::memcpy(m_palette[uint32_t(i)].m, matrix.m, sizeof(matrix.m));
                }
            }
            // After the lock: a callback may play or stop clips.
            for (size_t i = notifications.size(); i-- > 0;)
                notifications[i].callback(this, notifications[i].pClip, notifications[i].fTime);
            // Marks the palette so that the next Draw reskins.
            m_bPaletteChanged = true;
        }
    }
    m_uLastUpdate = uNow;
}

void Model::Rebuild()
{
    // Everything derived from the skeleton is dropped first. Without a skeleton the model stays
    // empty, and Draw falls back to Prop::Draw.
    m_layers.clear();
    m_records.clear();
    m_boneTransforms.clear();
    m_palette.Clear();
    if (!m_pSkeleton)
        return;
    ResourceArray<Animation>& clips = m_pSkeleton->GetAnimations();
    {
        // A loader thread may be adding clips to the skeleton.
        SpinGuard clipsGuard(clips.LockWordRef());
        // Each non-null clip's tracks are cleared under the array's lock word; Advance builds them
        // again against the current bones when NeedsBuild asks for it.
        for (uint32_t i = clips.Count(); i-- > 0;)
            if (clips[i])
                clips[i]->ClearTracks();
    }
    PointerArray<Bone>& bones = m_pSkeleton->GetBones();
    for (uint32_t i = 0; i < bones.Count(); ++i)
    {
        BoneTransform t;
        // A null bone keeps a default transform, so the indices still line up with the skeleton.
        if (const Bone* pBone = bones[i])
        {
            t.parent = pBone->parent;
            t.localPosition = pBone->position;
            t.localRotation = pBone->rotation;
        }
        m_boneTransforms.push_back(t);
        // Only an earlier bone can be a parent in the bind pose.
        ComposePose(i, i);
        BoneTransform& bound = m_boneTransforms.back();
        // The inverse bind is the negated world position and the conjugated rotation;
        // UpdateAnimation composes each palette matrix against it.
        bound.inverseBindPosition = Vector3f() - bound.worldPosition;
        bound.inverseBindRotation = bound.worldRotation.Conjugate();
        // One palette entry is added per bone, to be overwritten by UpdateAnimation.
        m_palette.Push(Matrix43());
    }
}

void Model::Reset()
{
    // Swapping with empty containers releases their storage, unlike the clear() calls in Rebuild.
    std::vector<AnimationLayer>().swap(m_layers);
    std::vector<std::unique_ptr<ActiveAnimation>>().swap(m_records);
    std::vector<BoneTransform>().swap(m_boneTransforms);
    m_palette.Free();
}

uint32_t Model::Draw(IGraphics* pGraphics, ITechnique* pTechnique)
{
    if (!m_pSkeleton || m_palette.IsEmpty())
        return Prop::Draw(pGraphics, pTechnique);
    if (!pGraphics || !pTechnique)
        return 0;
    const uint32_t uMask = pTechnique->GetMask();
    // Reskins when the palette changed, when the technique mask changed, or when another model's
    // palette was the last one handed out.
    const bool bReskin = m_bPaletteChanged || uMask != m_uTechniqueMask || s_pLastDrawn != this;
    SpinGuard guard(m_uLock);
    // The palette is published before SetMaterial, which may call PaletteProvider.
    s_pPalette = m_palette.Data();
    s_uPaletteCount = m_palette.Count();
    uint32_t uDrawn = 0;
    for (Limb* pLimb : m_limbs)
    {
        if (!pLimb || !pLimb->DrawsIn(uMask))
            continue;
        IMaterial* pMaterial = pLimb->GetMaterial();
        const IMaterial::RenderingMethod* pMethod = pMaterial->FindRenderingMethod(pTechnique);
        if (!pMethod)
            continue;
        IShader* pShader = pMethod->pShader;
        // Cleared for each limb, so its value after SetMaterial tells whether this shader asked
        // for the palette.
        s_bPaletteTaken = false;
        if (!pGraphics->SetMaterial(pMaterial))
            continue;
        Mesh* pMesh = pLimb->GetMesh();
        if (bReskin)
        {
            if (!s_bPaletteTaken && pShader)
            {
                // A shader already probed while this model drew last reuses its cached answer.
                // Otherwise it is probed: slot PALETTE_UNIFORM is applied, and if that fails,
                // Nx_boneTransforms is registered with PaletteProvider and applied again. Whether
                // the provider ran is then cached.
                if (s_pLastDrawn == this && (pShader->m_uUserFlags & SHADER_ASKED))
                    s_bPaletteTaken = (pShader->m_uUserFlags & SHADER_TAKES_PALETTE) != 0;
                else
                {
                    pShader->m_uUserFlags |= SHADER_ASKED;
                    if (!pShader->ApplyUniform(PALETTE_UNIFORM, IShader::UniformProvider()))
                    {
                        IShader::UniformProvider provider;
                        provider.bind(&PaletteProvider);
                        pShader->AddUniform("Nx_boneTransforms", provider, PALETTE_UNIFORM);
                        pShader->ApplyUniform(PALETTE_UNIFORM, IShader::UniformProvider());
                    }
                    if (s_bPaletteTaken)
                        pShader->m_uUserFlags |= SHADER_TAKES_PALETTE;
                    else
                        pShader->m_uUserFlags &= ~SHADER_TAKES_PALETTE;
                }
            }
            // A shader that takes the palette skins on the GPU, so the CPU-skinned data is
            // dropped. Otherwise the mesh skins itself for the current instance count, with a
            // negative count treated as 0.
            if (s_bPaletteTaken)
                pMesh->DropSkinnedData();
            else
                pMesh->Skin(pGraphics, m_palette, uint32_t(std::max(GetInstanceCount(), 0)));
        }
        // Every limb is drawn whether or not it was reskinned; earlier skinning is reused when
        // nothing changed.
        uDrawn += pMesh->Draw(pGraphics);
    }
    // These are recorded after all limbs, so the next Draw can skip reskinning when nothing has
    // changed.
    m_bPaletteChanged = false;
    m_uTechniqueMask = uMask;
    s_pLastDrawn = this;
    return uDrawn;
}
} // namespace Nx
