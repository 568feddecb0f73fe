// Models: props that play skeletal clips in layers, blend them into one pose
// a frame and draw skinned, handing the bone palette to shaders that take it
// ("Nx_boneTransforms") and deforming the meshes on the CPU for the others.
#pragma once

#include "basic/FastDelegate.h"
#include "basic/NxMatrix.h"
#include "basic/NxVector.h"
#include "scene/NxModelTemplate.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Nx
{
class Animation;
class Bone;

NX_CLASS_NAME(CLASS_MODEL, "Model");

// One bone of a model's pose.
struct BoneTransform
{
    int32_t parent = -1;
    Vector3f inverseBindPosition;
    Quaternion inverseBindRotation;
    Vector3f localPosition;
    Quaternion localRotation;
    Vector3f worldPosition;
    Quaternion worldRotation;
    float positionWeight = 0;
    float rotationWeight = 0;
};

// One playback of one clip; times are normalised over the playback.
struct ActiveAnimation
{
    Animation* clip = nullptr;
    float time = 0;
    float phase = 0;
    float phaseOffset = 0;
    float fadeInEnd = 0;
    float loopStart = 0;
    float loopLength = 1.0f;
    float fadeOutStart = 1.0f;
    float duration = 0;
    // Seconds of a requested fade-out; negative while a stop runs backwards.
    float stopFade = 0;
    float stopProgress = 0;
    float weight = 0;
    bool active = false;

    // Advances by a step of seconds and blends the sampled pose into the
    // transforms; true when every transform is then fully weighted.
    bool Advance(float fStep, PointerArray<Bone>& bones, std::vector<BoneTransform>& transforms);

    // a (1 - k) + b k with k = (1 - cos(x pi)) / 2.
    static float Ease(float a, float b, float x);
    // x less x rounded to 1/65536 and then down to an integer.
    static float Frac(float x);
};

class Model : public Prop
{
public:
    typedef fastdelegate::FastDelegate<void(Model*, Animation*, float)> Callback;
    struct PlayingAnimation
    {
        ActiveAnimation* pRecord;
        Callback callback;
    };
    struct AnimationLayer
    {
        uint32_t uNumber;
        std::vector<PlayingAnimation> playing; // oldest first
    };

    explicit Model(const String& sName);
    ~Model() override;

    ClassID GetClassID() const override { return CLASS_MODEL; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_MODEL || Prop::IsOfClass(id); }
    void Rebuild() override;
    void Reset() override;
    uint32_t Draw(IGraphics* pGraphics, ITechnique* pTechnique) override;

    // 1 started, 2 already playing (left running), 0 without clip or skeleton.
    uint32_t Play(Animation* pClip, const Callback& callback);
    uint32_t PlayByName(const String& sName, const Callback& callback);
    Animation* FindAnimation(const String& sName, bool bCreate);
    bool Stop(Animation* pClip, float fFade, const Callback& callback);
    bool StopLayer(uint32_t uLayer, float fFade, const Callback& callback);
    bool StopAll(float fFade, const Callback& callback);
    // Seconds; -1 for a looping clip, 0 for one not playing.
    float GetTimeLeft(Animation* pClip);
    bool IsAnimating() const;
    // The per-frame step: blends the layers into the pose and the palette.
    void UpdateAnimation();

    void AddInstance();
    void RemoveInstance();
    int32_t GetInstanceCount() const;

    const std::vector<AnimationLayer>& GetLayers() const { return m_layers; }
    const std::vector<BoneTransform>& GetBoneTransforms() const { return m_boneTransforms; }
    const Array<Matrix43>& GetPalette() const { return m_palette; }
    bool IsPaletteChanged() const { return m_bPaletteChanged; }
    // The record of the newest playback of the clip, or null.
    const ActiveAnimation* FindRecord(const Animation* pClip) const;

private:
    ActiveAnimation* FindRecordLocked(const Animation* pClip) const;
    AnimationLayer& FindLayer(uint32_t uNumber);
    void FadeOutNewer(uint32_t uLayer, const Animation* pClip, float fFade);
    // Stops the newest matching playback (every one when the clip is null).
    bool StopIn(AnimationLayer& layer, const Animation* pClip, float fFade, const Callback& callback);
    void ComposePose(uint32_t uParentLimit, size_t i);

    int32_t m_iInstances = 0;
    std::vector<std::unique_ptr<ActiveAnimation>> m_records;
    std::vector<AnimationLayer> m_layers;
    float m_fSpeed = 1.0f;
    std::vector<BoneTransform> m_boneTransforms;
    Array<Matrix43> m_palette;
    uint32_t m_uUpdateInterval = 1;
    uint32_t m_uLastUpdate = 0;
    // The first update only takes the time: the engine clock's start is no step.
    bool m_bTimed = false;
    bool m_bPaletteChanged = false;
};
} // namespace Nx
