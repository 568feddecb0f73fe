// Skinned models: tracks and sampling, playback windows, fades and stops,
// layered blending, the bone palette, drawing through shaders that take the
// palette or not, and the core's model registry. The engine clock is driven
// by hand.
#include "CoreLoadSupport.h"

#include "render/NxIMaterial.h"
#include "render/NxIShader.h"
#include "render/NxITechnique.h"
#include "scene/NxMesh.h"
#include "scene/NxModel.h"
#include "scene/NxSkeleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using Nx::ActiveAnimation;
using Nx::Animation;
using Nx::Model;
using Nx::Quaternion;
using Nx::Vector3f;

namespace
{
// Two bones, the second a child one unit along x; both keyed in position and
// rotation at frames 0 and 10, so a clip over those frames moves every bone.
class ModelAnimation : public testing::Test
{
protected:
    // m_source is built from m_clock, which is declared first and so already exists; from here on
    // the engine's clock readings come from the manual clock that Step advances.
    ModelAnimation() : m_source(m_clock)
    {
        Nx::ResetClock();
        Nx::UpdateClock();
        // Bone 0 is the root and bone 1 hangs off it. Each bone gets position keys from x = 0 at
        // frame 0 to x = 10 at frame 10, so a clip over frames 0 to 10 sampled halfway gives x =
        // 5.
        for (uint32_t u : {0u, 1u})
        {
            Nx::Bone* pBone = m_skeleton.GetBone(u, true);
            pBone->parent = int32_t(u) - 1;
            pBone->position = Vector3f(float(u), 0, 0);
            pBone->FindPositionKey(0, true)->value = Vector3f(0, 0, 0);
            pBone->FindPositionKey(10, true)->value = Vector3f(10, 0, 0);
            pBone->FindRotationKey(0, true)->value = Quaternion();
            pBone->FindRotationKey(10, true)->value = Quaternion();
        }
        // Without an instance UpdateAnimation takes the time but clips do not advance (see
        // WithoutInstancesOnlyTheTimeMoves), so the fixture adds one.
        m_model.SetSkeleton(&m_skeleton);
        m_model.AddInstance();
        m_model.UpdateAnimation(); // the first update takes the time only
    }
    ~ModelAnimation() override { Nx::ResetClock(); }

    // FindAnimation with true creates the clip on first use and returns the same one afterwards,
    // so a repeated name reconfigures it. The three durations act as fade-in, playing length and
    // fade-out: (0.2, 1.0, 0.3) gives fadeInEnd 0.2 and fadeOutStart 0.7.
    Animation* Clip(const char* pcName, float a, float b, float c, bool bLooping, uint32_t uLayer = 0)
    {
        Animation* pClip = m_skeleton.FindAnimation(pcName, true);
        pClip->SetFrames(0, 10);
        pClip->duration[0] = a;
        pClip->duration[1] = b;
        pClip->duration[2] = c;
        pClip->looping = bLooping;
        pClip->layer = uLayer;
        return pClip;
    }
    // The engine must read the clock after the advance and before the model update, or the update
    // would not see the uMs step.
    void Step(uint32_t uMs)
    {
        m_clock.AdvanceNanoseconds(int64_t(uMs) * 1000000);
        Nx::UpdateClock();
        m_model.UpdateAnimation();
    }
    // Only for clips already played on m_model, since the found record is dereferenced directly.
    const ActiveAnimation& Record(const Animation* pClip) { return *m_model.FindRecord(pClip); }
    // A layer number that was never used gives 0.
    size_t Playing(uint32_t uLayer = 0)
    {
        for (const Model::AnimationLayer& layer : m_model.GetLayers())
            if (layer.uNumber == uLayer)
                return layer.playing.size();
        return 0;
    }

    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source;
    Nx::Skeleton m_skeleton{"rig"};
    Model m_model{"model"};
};

// Counts the calls it hears and what the record said then.
struct Listener
{
    Model* pModel = nullptr;
    // One entry per call, so a test can tell a fade-out notice (record still active) from an end
    // notice (inactive).
    std::vector<float> times;
    std::vector<bool> active;
    // When set, a call that finds the record inactive plays the clip again from inside the
    // callback; uReplayed keeps what that Play returned.
    bool bReplay = false;
    uint32_t uReplayed = 0;
    void Heard(Model* pFrom, Animation* pClip, float)
    {
        times.push_back(pFrom->FindRecord(pClip)->time);
        active.push_back(pFrom->FindRecord(pClip)->active);
        // Only the end notice finds the record inactive, so the fade-out notice never replays.
        if (bReplay && !pFrom->FindRecord(pClip)->active)
            uReplayed = pFrom->Play(pClip, Model::Callback()); // the lock is free again
    }
    // The callback points at this listener, which must outlive every playback bound to it.
    Model::Callback Bound()
    {
        Model::Callback callback;
        callback.bind(this, &Listener::Heard);
        return callback;
    }
};
} // namespace

TEST(AnimationMath, EaseAndFracAreGolden)
{
    EXPECT_EQ(0.0f, ActiveAnimation::Ease(0, 1, 0));
    EXPECT_EQ(0.5f, ActiveAnimation::Ease(0, 1, 0.5f));
    // 2 + (4 − 2)·(1 − cos(π/4))/2 = 2.2928932, the value a cosine ease from 2 to 4 gives at a
    // quarter; Ease(0, 1, 0.5) = 0.5 fits the same curve.
    EXPECT_FLOAT_EQ(2.2928932f, ActiveAnimation::Ease(2, 4, 0.25f));
    EXPECT_FLOAT_EQ(1.0f, ActiveAnimation::Ease(0, 1, 1));
    // Frac keeps the part above the floor, so −0.25 gives 0.75.
    EXPECT_EQ(0.25f, ActiveAnimation::Frac(1.25f));
    EXPECT_EQ(0.75f, ActiveAnimation::Frac(-0.25f));
    // Just below an integer the rounding to 1/65536 goes up: slightly negative.
    const float f = ActiveAnimation::Frac(0.99999994f);
    // Just below zero, and no lower than half of one 1/65536 step.
    EXPECT_LT(f, 0.0f);
    EXPECT_GE(f, -1.0f / 131072.0f);
}

// Bone 0 gets keys at 15, 20 and 25 besides 0 and 10. The range 10 to 20 keeps 10, 15 and 20 at
// times (frame − 10)/10 = 0, 0.5, 1.
TEST_F(ModelAnimation, TracksNormaliseTheFrameRangeAndCloseLoops)
{
    Nx::Bone* pBone = m_skeleton.GetBone(0);
    pBone->FindPositionKey(15, true)->value = Vector3f(5, 0, 0);
    pBone->FindPositionKey(20, true)->value = Vector3f(9, 0, 0);
    // Frame 25 is outside the range, so the count of 3 shows its value 99 is dropped.
    pBone->FindPositionKey(25, true)->value = Vector3f(99, 0, 0);
    Animation* pClip = m_skeleton.FindAnimation("range", true);
    pClip->SetFrames(10, 20);
    pClip->BuildTracks(m_skeleton.GetBones());
    EXPECT_FALSE(pClip->NeedsBuild());
    ASSERT_EQ(2u, pClip->tracks.Count());
    const Nx::SplineV& once = pClip->tracks[0].position;
    ASSERT_EQ(3u, once.Count());
    EXPECT_EQ(0.0f, once.PointAt(0).time);
    EXPECT_EQ(0.5f, once.PointAt(1).time);
    EXPECT_EQ(1.0f, once.PointAt(2).time);
    EXPECT_FALSE(once.GetLoop());

    // Looping adds one frame to the span. Frame 20 lands at 10/11, and a closing point at 1
    // repeats frame 10's value.
    pClip->looping = true;
    pClip->BuildTracks(m_skeleton.GetBones());
    const Nx::SplineV& loop = pClip->tracks[0].position;
    ASSERT_EQ(4u, loop.Count());
    EXPECT_FLOAT_EQ(10.0f / 11.0f, loop.PointAt(2).time);
    EXPECT_EQ(1.0f, loop.PointAt(3).time);
    EXPECT_EQ(10.0f, loop.PointAt(3).value.x); // frame 10's pose again
    EXPECT_TRUE(loop.GetLoop());

    // Two frames: no closing point; a bone past the tracks samples nothing.
    pClip->SetFrames(10, 11);
    // Bone 0 has a key at 10 but none at 11, so its track keeps one point.
    pClip->BuildTracks(m_skeleton.GetBones());
    EXPECT_EQ(1u, pClip->tracks[0].position.Count());
    EXPECT_FALSE(pClip->tracks[0].position.GetLoop());
    Vector3f position;
    Quaternion rotation;
    EXPECT_EQ(3u, pClip->Sample(1, 0.5f, position, rotation)); // bone 1: keys at 10
    EXPECT_EQ(0u, pClip->Sample(2, 0.5f, position, rotation));
}

// A loader thread reads the clip's entry again and again while the main
// thread plays, steps and stops the clip: what a playback reads of the clip
// is taken under the clip's lock (the thread sanitizer's run shows it).
TEST_F(ModelAnimation, ClipEntryReadWhilePlayingThreads)
{
    // The loader rewrites this same clip through the skeleton's Load while the main thread's Play,
    // Step and GetTimeLeft read its timing.
    Animation* pWalk = Clip("walk", 0.1f, 0.5f, 0.1f, false);
    std::atomic<bool> bPlaying{true};
    std::atomic<int> iLoads{0};
    std::thread loader(
        [&]
        {
            for (int i = 0; bPlaying.load() || i < 50; ++i)
            {
                Nx::TreeNode entry;
                Nx::TreeNode* pClip = entry.AddChild("Animation");
                pClip->Value().SetString("walk");
                pClip->AddChild("Frames")->Value().SetShort2(Nx::Vector2i(0, 10));
                // The playing length cycles through 0.5, 1.5 and 2.5, and looping flips on each
                // load, so successive loads hand playback different timing.
                pClip->AddChild("Duration")->Value().SetFloat3(Vector3f(0.1f, 0.5f + float(i % 3), 0.1f));
                pClip->AddChild("Looping")->Value().SetBool(i % 2 == 0);
                pClip->AddChild("Layer")->Value().SetUInt(0);
                m_skeleton.Load(entry, true);
                ++iLoads;
            }
        });
    // 300 frames of 16 ms. Every seventh frame, StopAll with no fade ends the playback, so the
    // next Play starts it fresh rather than finding it running.
    for (int i = 0; i < 300; ++i)
    {
        m_model.Play(pWalk, Model::Callback());
        Step(16);
        // The result is ignored; the call only reads the clip's timing while the loader writes it.
        m_model.GetTimeLeft(pWalk);
        if (i % 7 == 0)
            m_model.StopAll(0, Model::Callback());
    }
    bPlaying = false;
    loader.join();
    // Which load ran last is not fixed, so only the fields every load sets alike are checked.
    EXPECT_GE(iLoads.load(), 50);
    const Animation::Timing timing = pWalk->GetTiming();
    EXPECT_EQ(10, timing.frames[1]);
    EXPECT_EQ(0.1f, timing.duration[0]);
    EXPECT_EQ(m_skeleton.FindAnimation("walk", false), pWalk) << "the entry names the same clip";
}

TEST_F(ModelAnimation, PlayStartsAPlaybackWindowOrLeavesARunningOne)
{
    Animation* pOnce = Clip("once", 0.2f, 1.0f, 0.3f, false);
    // Play returns 1 for a fresh start, 2 when the clip is already running, and 0 when it cannot
    // play.
    EXPECT_EQ(1u, m_model.Play(pOnce, Model::Callback()));
    const ActiveAnimation& once = Record(pOnce);
    // The fade-out starts 0.3 before the 1 s end: 1.0 − 0.3 = 0.7.
    EXPECT_FLOAT_EQ(0.2f, once.fadeInEnd);
    EXPECT_FLOAT_EQ(0.0f, once.loopStart);
    EXPECT_FLOAT_EQ(1.0f, once.loopLength);
    EXPECT_FLOAT_EQ(0.7f, once.fadeOutStart);
    EXPECT_FLOAT_EQ(1.0f, once.duration);
    // A second Play 250 ms in leaves the running playback alone, so its time stays 0.25.
    Step(250);
    EXPECT_EQ(2u, m_model.Play(pOnce, Model::Callback()));
    EXPECT_FLOAT_EQ(0.25f, Record(pOnce).time); // not restarted

    // (0.5, 0.6, 0.5): the clip plays over 0.6 s centred in 1 s.
    Animation* pCentred = Clip("centred", 0.5f, 0.6f, 0.5f, false, 1);
    EXPECT_EQ(1u, m_model.Play(pCentred, Model::Callback()));
    // The fades add up to 1 s, longer than the 0.6 s playing length, so the playing part is
    // centred: (1 − 0.6)/2 = 0.2.
    EXPECT_FLOAT_EQ(0.2f, Record(pCentred).loopStart);
    EXPECT_FLOAT_EQ(0.6f, Record(pCentred).loopLength);
    Step(100);
    EXPECT_EQ(0.0f, Record(pCentred).phase); // the first pose held
    // The time is now 0.85, past loopStart + loopLength = 0.8.
    Step(750);
    EXPECT_EQ(1.0f, Record(pCentred).phase); // the last pose from 0.8

    EXPECT_EQ(0u, m_model.Play(nullptr, Model::Callback()));
    const uint32_t uClips = m_skeleton.GetAnimations().Count();
    // An unknown name adds no clip to the skeleton.
    EXPECT_EQ(0u, m_model.PlayByName("unknown", Model::Callback()));
    EXPECT_EQ(uClips, m_skeleton.GetAnimations().Count());
    // A model with no skeleton refuses to play and never counts as animating.
    Model bare("bare");
    EXPECT_EQ(0u, bare.Play(pOnce, Model::Callback()));
    EXPECT_FALSE(bare.IsAnimating());
}

TEST_F(ModelAnimation, AOneShotIsToldOfItsFadeOutAndItsEndAndMayPlayAgain)
{
    Animation* pOnce = Clip("once", 0.2f, 1.0f, 0.3f, false);
    Listener listener;
    listener.bReplay = true;
    ASSERT_EQ(1u, m_model.Play(pOnce, listener.Bound()));
    // Eight 125 ms steps cover the 1 s clip. The first step past the 0.7 fade-out start is 0.75,
    // and the end notice comes at 1.0.
    for (int i = 0; i < 8; ++i)
        Step(125);
    EXPECT_EQ((std::vector<float>{0.75f, 1.0f}), listener.times);
    EXPECT_EQ((std::vector<bool>{true, false}), listener.active);
    // The end notice replays the clip; the ended record makes this a fresh start (1).
    EXPECT_EQ(1u, listener.uReplayed);

    // Played again from the callback; a stop without fade ends it silently.
    EXPECT_TRUE(m_model.Stop(pOnce, 0, Model::Callback()));
    EXPECT_FALSE(m_model.IsAnimating());
    EXPECT_EQ(0.0f, m_model.GetTimeLeft(pOnce));
    EXPECT_EQ(1u, m_model.Play(pOnce, listener.Bound()));
    EXPECT_FLOAT_EQ(1.0f, m_model.GetTimeLeft(pOnce));
    // A looping clip has no end, which GetTimeLeft reports as −1.
    Animation* pLoop = Clip("loop", 0, 1, 0, true, 2);
    m_model.Play(pLoop, Model::Callback());
    EXPECT_EQ(-1.0f, m_model.GetTimeLeft(pLoop));
    // Neither the silent stop nor the looping clip added a notice.
    EXPECT_EQ(2u, listener.times.size());
}

TEST_F(ModelAnimation, AClipWithoutDurationAloneInItsLayerNeverAdvances)
{
    // All three durations are 0, so the playback stays listed at weight 0 and never calls back.
    Animation* pStill = Clip("still", 0, 0, 0, false);
    Listener listener;
    ASSERT_EQ(1u, m_model.Play(pStill, listener.Bound()));
    for (int i = 0; i < 4; ++i)
        Step(100);
    EXPECT_TRUE(m_model.IsAnimating());
    EXPECT_EQ(1u, Playing());
    EXPECT_EQ(0.0f, Record(pStill).weight);
    EXPECT_TRUE(listener.times.empty());
    // True because something was stopped; the zero fade ends it without a notice.
    EXPECT_TRUE(m_model.StopLayer(0, 0, Model::Callback()));
    EXPECT_FALSE(m_model.IsAnimating());
    EXPECT_TRUE(listener.times.empty());
    // False for the now empty layer 0, and for layer 7, which was never used.
    EXPECT_FALSE(m_model.StopLayer(0, 0, Model::Callback()));
    EXPECT_FALSE(m_model.StopLayer(7, 0, Model::Callback()));
}

TEST_F(ModelAnimation, AnOlderPlaybackAdvancesUnderANewerOneUntilCovered)
{
    // The newer clip fades in over 0.5 s. The older one keeps advancing only until that fade
    // completes.
    Animation* pOld = Clip("old", 0, 1, 0, true);
    Animation* pNew = Clip("new", 0.5f, 1, 0, true);
    Listener listener;
    m_model.Play(pOld, listener.Bound());
    Step(125);
    m_model.Play(pNew, Model::Callback());
    float fOld = Record(pOld).time;
    Step(125); // the newer at weight 0.15
    Step(125); // at 0.5
    EXPECT_FLOAT_EQ(0.5f, Record(pNew).weight);
    // While the newer clip is below full weight, the older one's time still moves.
    EXPECT_GT(Record(pOld).time, fOld);
    fOld = Record(pOld).time;
    Step(250); // the newer reaches 1: the older is not advanced any more
    EXPECT_EQ(1.0f, Record(pNew).weight);
    EXPECT_EQ(fOld, Record(pOld).time);
    EXPECT_TRUE(listener.times.empty());
    // The covered playback ends with one notice, leaving one playback in the layer.
    Step(125); // and then ends
    EXPECT_EQ(1u, listener.times.size());
    EXPECT_FALSE(Record(pOld).active);
    EXPECT_EQ(1u, Playing());

    // Playing the covered clip again fades the newer one out over its fade-in time.
    EXPECT_EQ(1u, m_model.Play(pOld, Model::Callback()));
    EXPECT_EQ(2u, m_model.Play(pOld, Model::Callback()));
    EXPECT_EQ(0.0f, Record(pNew).stopFade); // older than the clip: left alone
    // old was restarted after new, so it is the newer one. Replaying new fades old out over new's
    // 0.5 s fade-in.
    EXPECT_EQ(2u, m_model.Play(pNew, Model::Callback()));
    EXPECT_EQ(0.5f, Record(pOld).stopFade); // newer than "new" now
    // shot, started after new, is newer too, so replaying new fades it with the same 0.5 s.
    Animation* pShot = Clip("shot", 0, 1, 0, false);
    m_model.Play(pShot, Model::Callback());
    EXPECT_EQ(2u, m_model.Play(pNew, Model::Callback()));
    EXPECT_FLOAT_EQ(0.5f, Record(pShot).stopFade);
}

TEST_F(ModelAnimation, AStopFadesTheWeightOutAndPlayTurnsItBack)
{
    Animation* pLoop = Clip("loop", 0, 1, 0, true);
    Listener listener;
    m_model.Play(pLoop, Model::Callback());
    Step(100);
    EXPECT_EQ(1.0f, Record(pLoop).weight);
    EXPECT_TRUE(m_model.Stop(pLoop, 0.5f, listener.Bound()));
    Step(250);
    EXPECT_LE(Record(pLoop).weight, 0.5f);
    // Playing a stopping clip returns 2 and turns the fade around: stopFade goes negative, and 250
    // ms later the weight is back at 1.
    EXPECT_EQ(2u, m_model.Play(pLoop, Model::Callback()));
    EXPECT_EQ(-0.5f, Record(pLoop).stopFade);
    Step(250);
    EXPECT_EQ(1.0f, Record(pLoop).weight);

    Animation* pOther = Clip("other", 0, 1, 0, true, 1);
    m_model.Play(pOther, Model::Callback());
    Step(100);
    EXPECT_TRUE(m_model.StopAll(0.5f, listener.Bound()));
    Step(250);
    EXPECT_LE(Record(pOther).weight, 0.5f);
    Step(250);
    // The weight hits 0 after 500 ms, but the playback stays active and silent. Only the next
    // update ends it with one notice.
    EXPECT_EQ(0.0f, Record(pOther).weight);
    EXPECT_TRUE(Record(pOther).active);
    EXPECT_TRUE(listener.times.empty());
    Step(100);
    EXPECT_FALSE(Record(pOther).active);
    EXPECT_EQ(1u, listener.times.size());
}

TEST_F(ModelAnimation, AdvanceWrapsLoopsAndBlendsNewestFirst)
{
    Animation* pNear = Clip("near", 0, 1, 0, false);
    Animation* pFar = Clip("far", 0, 1, 0, false);
    std::vector<Nx::BoneTransform> transforms(2);

    // A looping playback built by hand, at the end of its 1 s, with a fade window from 0.2 to 0.8.
    ActiveAnimation looping;
    looping.clip = Clip("wrap", 0, 1, 0, true);
    looping.duration = 1.0f;
    looping.time = 1.0f;
    looping.fadeInEnd = 0.2f;
    looping.fadeOutStart = 0.8f;
    looping.active = true;
    EXPECT_FALSE(looping.Advance(0, m_skeleton.GetBones(), transforms)); // step 0: nothing
    EXPECT_EQ(1.0f, looping.time);
    // 1 + 0.25 wraps to 0.25. After the wrap, fadeInEnd is 0 and fadeOutStart equals the duration,
    // which leaves no fade window.
    looping.Advance(0.25f, m_skeleton.GetBones(), transforms);
    EXPECT_EQ(0.25f, looping.time);
    EXPECT_EQ(0.0f, looping.fadeInEnd);
    EXPECT_EQ(1.0f, looping.fadeOutStart);
    EXPECT_EQ(1.0f, looping.weight);

    // Newer at weight 0.5 (halfway through its fade-in), then an older at 1.
    std::vector<Nx::BoneTransform> pose(2);
    // The newer clip fades in over the whole 1 s, so at 0.5 s its weight is 0.5.
    ActiveAnimation newer;
    newer.clip = pNear;
    newer.duration = 1.0f;
    newer.fadeInEnd = 1.0f;
    newer.active = true;
    EXPECT_FALSE(newer.Advance(0.5f, m_skeleton.GetBones(), pose));
    EXPECT_EQ(0.5f, newer.weight);
    ActiveAnimation older;
    older.clip = pFar;
    older.duration = 1.0f;
    older.active = true;
    EXPECT_TRUE(older.Advance(0.5f, m_skeleton.GetBones(), pose));
    // Both at phase 0.5 sample x = 5: the newer blends 0 -> 5 by 0.5, the older 2.5 -> 5 by 0.5.
    EXPECT_FLOAT_EQ(3.75f, pose[0].localPosition.x);
    // After the full-weight older clip has blended, each bone's channel weights are 1.
    EXPECT_EQ(1.0f, pose[0].positionWeight);
    EXPECT_EQ(1.0f, pose[1].rotationWeight);
}

TEST_F(ModelAnimation, BonesNoClipMovesKeepTheirPoseUntilRebuild)
{
    Animation* pClip = Clip("move", 0, 1, 0, false);
    m_skeleton.GetBone(1)->positionKeys.Clear();
    m_skeleton.GetBone(1)->rotationKeys.Clear();
    m_model.Play(pClip, Model::Callback());
    // Halfway through the 1 s clip, bone 0 samples x = 5 between its keys 0 and 10.
    Step(500);
    EXPECT_FLOAT_EQ(5.0f, m_model.GetBoneTransforms()[0].localPosition.x);
    EXPECT_EQ(1.0f, m_model.GetBoneTransforms()[1].localPosition.x); // bind pose kept
    // Rebuild returns bone 0 to its bind x of 0 and leaves no playback.
    m_model.Rebuild();
    EXPECT_EQ(0.0f, m_model.GetBoneTransforms()[0].localPosition.x);
    EXPECT_FALSE(m_model.IsAnimating());
}

TEST_F(ModelAnimation, APaletteCarriesTheBindPoseToTheCurrentPose)
{
    // Bone 1 turned 90 degrees about z for the whole clip.
    const Quaternion turn(Vector3f(0, 0, 1), 1.5707964f);
    // Bone 1 is held at a constant quarter turn. Bone 0 keeps only identity rotation keys, so its
    // palette entry stays the identity.
    Nx::Bone* pArm = m_skeleton.GetBone(1);
    pArm->positionKeys.Clear();
    pArm->FindRotationKey(0, true)->value = turn;
    pArm->FindRotationKey(10, true)->value = turn;
    m_skeleton.GetBone(0)->positionKeys.Clear();
    m_model.Rebuild();
    m_model.Play(Clip("turn", 0, 1, 0, true), Model::Callback());
    // Nothing has been posed before the first step after Play, so the palette is not marked
    // changed yet.
    EXPECT_FALSE(m_model.IsPaletteChanged());
    Step(100);
    EXPECT_TRUE(m_model.IsPaletteChanged());
    // In aTurned, the first four floats are the image of the x axis, (0, 1, 0), and elements 12 to
    // 14 are the translation.
    const float* m0 = m_model.GetPalette()[0].m;
    const float* m1 = m_model.GetPalette()[1].m;
    const float aIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Rotation about z by 90 degrees, and (1,0,0) kept in place: t = (1,-1,0).
    const float aTurned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, -1, 0, 1};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(aIdentity[i], m0[i], 1e-6) << i;
        EXPECT_NEAR(aTurned[i], m1[i], 1e-6) << i;
    }
}

TEST_F(ModelAnimation, WithoutInstancesOnlyTheTimeMoves)
{
    Model idle("idle");
    idle.SetSkeleton(&m_skeleton);
    idle.Play(Clip("loop", 0, 1, 0, true), Model::Callback());
    Step(100);
    idle.UpdateAnimation(); // its first: the time only
    m_clock.AdvanceNanoseconds(300000000);
    Nx::UpdateClock();
    // With no instance, the 300 ms step is taken but the clip's time stays 0.
    idle.UpdateAnimation();
    EXPECT_EQ(0.0f, idle.FindRecord(m_skeleton.FindAnimation("loop", false))->time);
    idle.AddInstance();
    m_clock.AdvanceNanoseconds(100000000);
    Nx::UpdateClock();
    idle.UpdateAnimation();
    // The step since the previous call, not since the clip started.
    EXPECT_FLOAT_EQ(0.1f, idle.FindRecord(m_skeleton.FindAnimation("loop", false))->time);
    EXPECT_EQ(1, idle.GetInstanceCount());
    idle.RemoveInstance();
    EXPECT_EQ(0, idle.GetInstanceCount());
}

// ---- drawing and the core ----

namespace
{
// A shader whose program takes "Nx_boneTransforms", or one without it.
class PaletteShader : public NxTest::FakeShader
{
public:
    explicit PaletteShader(bool bTakes) : m_bTakes(bTakes) {}
    // Every call is counted. It answers true only if this shader takes the palette, a provider is
    // registered and the id matches; it then records the type and count the provider fills.
    bool ApplyUniform(uint32_t uId, const UniformProvider&) override
    {
        ++uApplied;
        if (!m_bTakes || !m_provider || uId != m_uId)
            return false;
        Nx::UniformValue value = {};
        m_provider(m_sUniform, value);
        uType = value.uType;
        uCount = value.uCount;
        return true;
    }
    // Keeps only the latest uniform registered.
    void AddUniform(const Nx::String& sName, const UniformProvider& provider, uint32_t uId) override
    {
        m_sUniform = sName;
        m_provider = provider;
        m_uId = uId;
    }
    // uType and uCount stay 0 unless a provider fills them, which is how the tests recognise a
    // declining shader.
    uint32_t uApplied = 0, uType = 0, uCount = 0;

private:
    bool m_bTakes;
    Nx::String m_sUniform;
    UniformProvider m_provider;
    uint32_t m_uId = 0;
};

class ModelDraw : public NxTest::CoreLoadFixture
{
protected:
    ModelDraw() { MakeCore(); }
    // A skinned strip on two bones, its skeleton and a model of it drawn with the shader.
    Model* MakeModel(const char* pcName, Nx::IShader* pShader)
    {
        // All models share the skeleton "rig". Its bones and its 1 s looping "idle" clip are made
        // only while bone 1 does not exist yet.
        Nx::Skeleton* pSkeleton = m_pCore->GetSkeleton("rig", true);
        if (!pSkeleton->GetBone(1))
        {
            pSkeleton->GetBone(0, true);
            pSkeleton->GetBone(1, true)->parent = 0;
            Nx::Animation* pClip = pSkeleton->FindAnimation("idle", true);
            pClip->duration[1] = 1;
            pClip->looping = true;
        }
        // A triangle (0,0,0), (1,0,0), (1,1,0): the first two vertices follow bone 0 alone, and
        // the third takes half of bones 0 and 1.
        Nx::Mesh* pMesh = m_pCore->GetMesh("strip", true);
        Nx::TreeNode node;
        Nx::Array<Vector3f>& vertices = node.AddChild("Vertices")->Value().Float3Array();
        Nx::Array<Nx::Color4f>& weights = node.AddChild("Bone Weights")->Value().Float4Array();
        Nx::Array<Nx::Color4ub>& bones = node.AddChild("Bone Indices")->Value().ColorArray();
        for (int i = 0; i < 3; ++i)
        {
            vertices.Push(Vector3f(float(i > 0), float(i > 1), 0));
            weights.Push(i < 2 ? Nx::Color4f(1, 0, 0, 0) : Nx::Color4f(0.5f, 0.5f, 0, 0));
            bones.Push(Nx::Color4ub(0, uint8_t(i == 2), 0, 0));
        }
        Nx::Array<uint16_t>& indices = node.AddChild("Triangles")->Value().UShortArray();
        for (uint16_t u : {0, 1, 2})
            indices.Push(u);
        pMesh->Load(node, false);
        // Release empties the graphics lists: the technique is fetched afresh.
        m_pOpaque = m_graphics.GetTechnique("Opaque", true);
        m_graphics.SetTechnique(m_pOpaque, false);
        Nx::IMaterial* pMaterial = m_graphics.GetMaterial(pcName, true);
        pMaterial->SetDiffuse(Nx::ColorPair(Nx::Color4f(1, 1, 1, 1)));
        // The shader is bound for the Opaque technique only; null leaves the material without one.
        pMaterial->GetRenderingMethod(m_pOpaque, true)->pShader = pShader;
        Model* pModel = m_pCore->GetModel(pcName, true);
        pModel->SetSkeleton(pSkeleton);
        pModel->FindLimb("body", true)->Set(pMesh, pMaterial);
        pModel->AddInstance();
        pModel->Play(pSkeleton->FindAnimation("idle", false), Model::Callback());
        return pModel;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            m_pCore->Update();
    }
    Nx::ITechnique* m_pOpaque = nullptr;
};
} // namespace

TEST_F(ModelDraw, AShaderThatTakesThePaletteSkinsAndTheOthersAreSkinnedOnTheCpu)
{
    // They outlive the draws: the controller keeps the last one bound.
    PaletteShader takes(true), declines(false);
    Nx::Mesh* pMesh = nullptr;
    for (bool bTakes : {true, false})
    {
        SCOPED_TRACE(bTakes);
        PaletteShader& shader = bTakes ? takes : declines;
        Model* pModel = MakeModel(bTakes ? "gpu" : "cpu", &shader);
        pMesh = pModel->GetLimbs()[0]->GetMesh();
        Frames(3); // the clock's first reading, the models' first update, a step
        ASSERT_TRUE(pModel->IsPaletteChanged());
        EXPECT_EQ(1u, pModel->Draw(&m_graphics, m_pOpaque));
        // The taking shader gets a palette of 2 entries, one per bone, and the value 2 in its user
        // flags. The declining one gets nothing, and all 3 vertices are skinned on the CPU.
        EXPECT_EQ(bTakes ? 48u : 0u, shader.uType);
        EXPECT_EQ(bTakes ? 2u : 0u, shader.uCount);
        EXPECT_EQ(bTakes, (shader.m_uUserFlags & 2) != 0);
        EXPECT_EQ(bTakes ? 0u : 3u, pMesh->GetSkinnedVertices().Count());

        // Same model, technique and palette: not again.
        pMesh->DropSkinnedData();
        // With the CPU data dropped, a second draw with unchanged model, technique and palette
        // neither applies a uniform nor skins again.
        const uint32_t uApplied = shader.uApplied;
        EXPECT_EQ(1u, pModel->Draw(&m_graphics, m_pOpaque));
        EXPECT_EQ(uApplied, shader.uApplied);
        EXPECT_EQ(0u, pMesh->GetSkinnedVertices().Count());
        // Release empties the core's lists, so the next pass builds its model, mesh and technique
        // anew.
        m_pCore->Release();
    }

    // Without a shader the meshes are skinned on the CPU.
    Model* pModel = MakeModel("plain", nullptr);
    Frames(3);
    EXPECT_EQ(1u, pModel->Draw(&m_graphics, m_pOpaque));
    EXPECT_EQ(3u, pModel->GetLimbs()[0]->GetMesh()->GetSkinnedVertices().Count());
}

TEST_F(ModelDraw, TheCoreLoadsSavesUpdatesAndReleasesItsModels)
{
    ASSERT_TRUE(m_pCore->Load(
        *Doc("Root\n{\n\tModel Template = \"shape\"\n"
             "\tModel = \"walker\"\n\t{\n\t\tSource = \"shape\"\n\t\tLayer = 2\n\t}\n"
             "\tSerializable = false\n\tModel = \"hidden\"\n\t{\n\t\tSource = \"shape\"\n\t}\n}\n"),
        false));
    Model* pWalker = m_pCore->GetModel("walker", false);
    ASSERT_NE(nullptr, pWalker);
    EXPECT_EQ(m_pCore.get(), pWalker->GetCore());
    EXPECT_TRUE(pWalker->IsSerializable());
    EXPECT_FALSE(m_pCore->GetModel("hidden", false)->IsSerializable());
    // An empty name gives null even when creation is asked for.
    EXPECT_EQ(nullptr, m_pCore->GetModel("", true));

    // Models alone make the core section.
    Nx::TreeNode root;
    ASSERT_TRUE(m_pCore->Save(root));
    ASSERT_NE(nullptr, root.FindChild("Core"));
    // Only walker is written, with just the keys it was loaded with; the template and the
    // non-serializable hidden are left out.
    EXPECT_EQ("Core\n{\n\tModel = \"walker\"\n\t{\n\t\tSource = \"shape\"\n\t\tLayer = 2\n\t}\n}\n",
              Text(*root.FindChild("Core")));

    // Updated under the registry's lock, from the last to the first.
    PaletteShader declines(false);
    Model* pFirst = MakeModel("first", &declines);
    Model* pSecond = MakeModel("second", &declines);
    Frames(3);
    EXPECT_TRUE(pFirst->IsPaletteChanged());
    EXPECT_TRUE(pSecond->IsPaletteChanged());
    // Records the order of the calls. A try-lock that succeeds means the registry lock was free
    // during a call, which clears bLocked.
    struct Order
    {
        Nx::Core* pCore;
        std::vector<std::string> names;
        bool bLocked = true;
        void Heard(Model* pModel, Nx::Animation*, float)
        {
            names.push_back(pModel->GetName().c_str());
            Nx::LockWord& word = pCore->GetModels().LockWordRef();
            if (Nx::SpinTryLock(word))
            {
                bLocked = false;
                Nx::SpinUnlock(word);
            }
        }
    } order{m_pCore.get(), {}};
    Model::Callback heard;
    heard.bind(&order, &Order::Heard);
    for (Model* p : {pFirst, pSecond})
    {
        Nx::Animation* pBlink = p->GetSkeleton()->FindAnimation("blink", true);
        // A 1 ms playing length ends within the next frame, so the callbacks fire during that
        // Update.
        pBlink->duration[1] = 0.001f; // over within a frame
        pBlink->layer = 1;
        EXPECT_EQ(1u, p->Play(pBlink, heard));
    }
    Frames(1);
    // second comes before first: the update walks the registry from its end.
    EXPECT_EQ((std::vector<std::string>{"second", "first"}), order.names);
    EXPECT_TRUE(order.bLocked);
    m_pCore->Release();
    // After Release the registry keeps no storage at all.
    EXPECT_EQ(0u, m_pCore->GetModels().Capacity());
}
