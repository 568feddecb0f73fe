// Objects and cameras that move along curves on the engine clock, and the
// debug camera's input, inertia and flights.
#include "SceneSupport.h"

#include "scene/NxAnimatable.h"

#include <gtest/gtest.h>

using namespace NxTest;
using namespace Nx;

namespace
{
// Each test gets a fresh core whose clock has already had one frame, so GetElapsedSeconds gives a
// base that key times are offset from; Step is how these tests move time and run updates together.
class AnimationTest : public CoreFixture
{
protected:
    AnimationTest()
    {
        MakeCore();
        m_pCore->Frame(nullptr); // the clock's first reading
    }
    // Advances the engine clock and runs the update pass.
    void Step(uint32_t uMs)
    {
        // The clock moves first so that the update pass evaluates curves and camera motion at the
        // new time.
        Tick(uMs);
        m_pCore->Update();
    }
    template <typename T> T* Add(const char* pcType, const char* pcName)
    {
        // The type string picks what the scene builds and the result is cast to T unchecked, so
        // the string must name a T; a failed creation comes back as nullptr, which the tests
        // assert on.
        return static_cast<T*>(GetScene().CreateChild(pcType, pcName));
    }
    void Key(uint16_t uKey, bool bDown)
    {
        // Key events go through the core rather than the camera, and the camera's later mouse
        // moves react to the buttons held this way; the position is left default-constructed.
        Vector2i position;
        m_pCore->OnKey(&position, uKey, bDown);
    }
    bool Move(DebugCamera* pCamera, int16_t dx, int16_t dy)
    {
        // Movement goes straight to the camera; the result is whether it accepted the input, false
        // with no button held or while it flies.
        Vector2i position, movement(dx, dy);
        return pCamera->OnMouseMove(&position, &movement);
    }
};

// Collects the channel number each end-hook call reports, in call order; the position track
// reports channel 0.
struct TrackEnds
{
    std::vector<uint32_t> channels;
    void OnEnd(Animatable*, uint32_t u) { channels.push_back(u); }
};

// Counts stop-hook calls and keeps the engine time of the latest one.
struct Stops
{
    int iCount = 0;
    float fAt = 0;
    void OnStop(DebugCamera*)
    {
        ++iCount;
        fAt = GetElapsedSeconds();
    }
};
} // namespace

TEST_F(AnimationTest, AnimatableOnePointAppliesAtOnceAndEndsAfterIt)
{
    Animatable* p = Add<Animatable>("Animatable", "a");
    ASSERT_NE(nullptr, p);
    TrackEnds ends;
    p->SetTrackEndHook(Animatable::TrackEndHook(&ends, &TrackEnds::OnEnd));
    float fNow = GetElapsedSeconds();
    // A single key is applied from the first update, long before its time; the track only ends
    // once the clock has passed that time.
    p->GetPositionTrack().AddPoint(fNow + 2, Vector3f(4, 0, 0));
    Step(16);
    ExpectNear(Vector3f(4, 0, 0), p->GetAbsolutePosition());
    // 16 + 1984 = 2000 ms after fNow, so the clock equals the key time.
    Step(1984); // exactly at the point's time: not past it
    EXPECT_TRUE(ends.channels.empty());
    // One more millisecond passes the key: the end hook fires once with channel 0 and the track is
    // emptied, leaving the last value in place.
    Step(1);
    EXPECT_EQ(std::vector<uint32_t>({0}), ends.channels);
    EXPECT_TRUE(p->GetPositionTrack().IsEmpty());
    ExpectNear(Vector3f(4, 0, 0), p->GetAbsolutePosition());
}

TEST_F(AnimationTest, AnimatableTwoPointsMoveLinearly)
{
    Animatable* p = Add<Animatable>("Animatable", "a");
    TrackEnds ends;
    p->SetTrackEndHook(Animatable::TrackEndHook(&ends, &TrackEnds::OnEnd));
    float fNow = GetElapsedSeconds();
    p->GetPositionTrack().AddPoint(fNow, Vector3f(0, 0, 0));
    p->GetPositionTrack().AddPoint(fNow + 1, Vector3f(10, 0, 0));
    // The scale track has one key at fNow + 5, so it applies 3 at once and has not ended when
    // position does; that keeps the end list at one entry.
    p->GetScaleTrack().AddPoint(fNow + 5, 3);
    // Linear between the keys: 250 ms into the 1 s span gives 10 × 0.25 = 2.5, and 750 ms gives
    // 7.5.
    Step(250);
    ExpectNear(Vector3f(2.5f, 0, 0), p->GetAbsolutePosition());
    Step(500);
    ExpectNear(Vector3f(7.5f, 0, 0), p->GetAbsolutePosition());
    for (int i = 0; i < 4; ++i)
        Step(250);
    // At 1750 ms the position track has ended, once, and holds its last key.
    EXPECT_EQ(std::vector<uint32_t>({0}), ends.channels);
    ExpectNear(Vector3f(10, 0, 0), p->GetAbsolutePosition());
    EXPECT_FLOAT_EQ(3.0f, p->GetAbsoluteScale());
    // Stopping empties only the chosen curve and tells no one.
    p->GetRotationTrack().AddPoint(fNow + 9, Quaternion());
    // With this flag set, neither the scale track nor the rotation track is emptied.
    p->StopTracks(true, false, false);
    Step(16);
    EXPECT_FALSE(p->GetScaleTrack().IsEmpty());
    EXPECT_FALSE(p->GetRotationTrack().IsEmpty());
    // The third flag clears the scale track; ends still has one entry, so stopping calls no hook.
    p->StopTracks(false, false, true);
    EXPECT_TRUE(p->GetScaleTrack().IsEmpty());
    EXPECT_EQ(1u, ends.channels.size());
}

TEST_F(AnimationTest, AnimatedCameraQueuesItsMoves)
{
    Step(10000 - 16); // engine time 10 (the fixture's first frame saw none)
    Step(16);
    ASSERT_FLOAT_EQ(10.0f, GetElapsedSeconds());
    AnimatedCamera* p = Add<AnimatedCamera>("Animated Camera", "fly");
    ASSERT_NE(nullptr, p);
    p->SetRelativePosition(Vector3f(0, 0, 0));
    // Nothing moves while only the other tracks hold keys.
    p->GetRotationTrack().AddPoint(10, Quaternion(Vector3f(0, 0, 1), 1));
    p->GetFieldOfViewTrack().AddPoint(10, 45);
    m_pCore->Update();
    EXPECT_TRUE(p->GetRelativeRotation().IsIdentity());
    // The range's z starts at 90 here, the value the next move fades from.
    EXPECT_EQ(90.0f, p->GetRange().z);
    p->GetRotationTrack().Clear();
    p->GetFieldOfViewTrack().Clear();

    // From (0,0,0) to (4,0,0) over 2 s, running from 10 to 12, with the range's z going from 90 to
    // 60.
    p->AnimateTo(Vector3f(4, 0, 0), Quaternion(), 60, 2);
    Tick(0);
    m_pCore->Update(); // no whole millisecond: no update, the pose stays
    ExpectNear(Vector3f(0, 0, 0), p->GetRelativePosition());
    Step(1000);
    // Halfway through: 4 × 0.5 = 2 on x, and 90 + (60 − 90) × 0.5 = 75 for z.
    ExpectNear(Vector3f(2, 0, 0), p->GetRelativePosition(), 1e-4f);
    EXPECT_FLOAT_EQ(75.0f, p->GetRange().z);
    // A second move issued at 11 goes after the first one's end.
    p->AnimateTo(Vector3f(4, 4, 0), Quaternion(), 60, 1);
    // The first move ends at 12, so a 1 s move queued at 11 runs from 12 to 13.
    EXPECT_EQ(13.0f, p->GetPositionTrack().GetEndTime());
    Step(1000);
    ExpectNear(Vector3f(4, 0, 0), p->GetRelativePosition(), 1e-4f);
    Step(1000);
    ExpectNear(Vector3f(4, 4, 0), p->GetRelativePosition(), 1e-4f);
    // Past the end of the queue the pose holds the last target.
    Step(5000);
    ExpectNear(Vector3f(4, 4, 0), p->GetRelativePosition(), 1e-4f);
}

TEST_F(AnimationTest, DebugCameraDollyAndFlights)
{
    DebugCamera* p = Add<DebugCamera>("Debug Camera", "debug");
    ASSERT_NE(nullptr, p);
    // The vector holds the lower limit, the current dolly and the upper limit; a single value is
    // clamped between them, so 80 becomes 50 and −5 becomes 0.
    p->SetDolly(Vector3f(0, 10, 50));
    p->SetDolly(80);
    EXPECT_EQ(50.0f, p->GetDolly().y);
    p->SetDolly(-5);
    EXPECT_EQ(0.0f, p->GetDolly().y);
    p->SetDolly(10);
    p->SetRelativePosition(Vector3f(1, 2, 3));
    Step(16);
    // The eye sits the dolly behind the target, which stays in the local position.
    ExpectNear(Vector3f(1, -8, 3), p->GetAbsolutePosition());
    ExpectNear(Vector3f(1, 2, 3), p->GetRelativePosition());

    Stops stops;
    p->SetStopHook(DebugCamera::StopHook(&stops, &Stops::OnStop));
    float fStart = GetElapsedSeconds();
    // The flight runs from target (1,2,3) and dolly 10 to (11,2,3) and dolly 20 over 2 s;
    // GetMovementTime reports when the queue ends.
    p->AnimateTo(Vector3f(11, 2, 3), Quaternion(), 20, 2);
    EXPECT_FLOAT_EQ(fStart + 2, p->GetMovementTime());
    // The flight starts from the pose at the call.
    Step(1);
    ExpectNear(Vector3f(1, 2, 3), p->GetRelativePosition(), 1e-3f);
    // After 1 ms the dolly is 10 + 10 × 0.001 / 2 = 10.005, inside the tolerance.
    EXPECT_NEAR(10.0f, p->GetDolly().y, 0.01f); // linear: 10 to 20 over 2 s
    Step(999);
    // A second leg of one second goes after the first.
    p->AnimateTo(Vector3f(11, 12, 3), Quaternion(), 20, 1);
    // The second leg starts at the first's end, fStart + 2, and ends one second later.
    EXPECT_FLOAT_EQ(fStart + 3, p->GetMovementTime());
    // Input is ignored during the flight.
    Key(KEY_MOUSE_LEFT, true);
    EXPECT_FALSE(Move(p, 5, 5));
    Vector2i position;
    EXPECT_FALSE(p->OnMouseWheel(&position, 1));
    EXPECT_EQ(0.0f, p->GetAngularVelocity().x);
    EXPECT_EQ(0.0f, p->GetDollyVelocity());
    Key(KEY_MOUSE_LEFT, false);
    Step(1000);
    // At fStart + 2 the first leg is done and the second begins from its target.
    ExpectNear(Vector3f(11, 2, 3), p->GetRelativePosition(), 1e-3f);
    EXPECT_EQ(0, stops.iCount);
    Step(1000);
    EXPECT_EQ(0, stops.iCount); // exactly at the end: still flying
    Step(1);
    // The hook fires once the clock passes fStart + 3; the movement time drops to 0 and the pose
    // ends on the second leg's target and dolly.
    EXPECT_EQ(1, stops.iCount);
    EXPECT_EQ(0.0f, p->GetMovementTime());
    ExpectNear(Vector3f(11, 12, 3), p->GetRelativePosition(), 1e-3f);
    EXPECT_NEAR(20.0f, p->GetDolly().y, 1e-3f);
}

TEST_F(AnimationTest, ALegOfNoDurationKeepsTheFlightFinite)
{
    DebugCamera* p = Add<DebugCamera>("Debug Camera", "debug");
    // The middle leg has zero duration; the eye is sampled every 200 ms over 2 s, covering all
    // three legs, and each coordinate must be a finite number.
    p->AnimateTo(Vector3f(10, 0, 0), Quaternion(), 5, 1);
    p->AnimateTo(Vector3f(20, 0, 0), Quaternion(), 5, 0);
    p->AnimateTo(Vector3f(30, 0, 0), Quaternion(), 5, 1);
    for (int i = 0; i < 10; ++i)
    {
        Step(200);
        Vector3f eye = p->GetAbsolutePosition();
        ASSERT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z)) << i;
    }
}

TEST_F(AnimationTest, DebugCameraInput)
{
    DebugCamera* p = Add<DebugCamera>("Debug Camera", "debug");
    // The camera refuses motion unless a mouse button is held through Key.
    EXPECT_FALSE(Move(p, 10, 0)); // no button held
    Key(KEY_MOUSE_LEFT, true);
    Key(KEY_MOUSE_RIGHT, true);
    // With left and right both held the movement rotates, each axis scaled by −0.0002 per pixel:
    // 10 gives −0.002 and 5 gives −0.001.
    EXPECT_TRUE(Move(p, 10, 5));
    // Rotates, does not pan.
    EXPECT_FLOAT_EQ(-0.002f, p->GetAngularVelocity().x);
    EXPECT_FLOAT_EQ(-0.001f, p->GetAngularVelocity().y);
    ExpectNear(Vector3f(), p->GetVelocity(), 0);
    Key(KEY_MOUSE_LEFT, false);
    // Right alone pans: 10 pixels across give 0.025 on x.
    EXPECT_TRUE(Move(p, 10, 0));
    ExpectNear(Vector3f(0.025f, 0, 0), p->GetVelocity(), 1e-7f);
    Key(KEY_MOUSE_RIGHT, false);
    Key(KEY_MOUSE_MIDDLE, true);
    // Middle drags move along z; velocity adds up, so the earlier x pan remains.
    EXPECT_TRUE(Move(p, 0, 10));
    ExpectNear(Vector3f(0.025f, 0, -0.025f), p->GetVelocity(), 1e-7f);
    Key(KEY_MOUSE_MIDDLE, false);
    p->Stop(false);

    Vector2i position;
    // A zero wheel step is refused; one step gives a dolly velocity of −0.02, so turning forward
    // shortens the dolly.
    EXPECT_FALSE(p->OnMouseWheel(&position, 0));
    EXPECT_TRUE(p->OnMouseWheel(&position, 1));
    EXPECT_FLOAT_EQ(-0.02f, p->GetDollyVelocity());
    // The dolly stays within its limits however hard the wheel turns.
    p->SetDolly(Vector3f(2, 5, 8));
    // Fifty steps of 40 push the dolly far below the lower limit of 2, and a second of updates
    // leaves it clamped there; the hundred negative steps then end on the upper limit 8.
    for (int i = 0; i < 50; ++i)
        p->OnMouseWheel(&position, 40);
    Step(1000);
    EXPECT_EQ(2.0f, p->GetDolly().y);
    for (int i = 0; i < 100; ++i)
        p->OnMouseWheel(&position, -40);
    Step(1000);
    EXPECT_EQ(8.0f, p->GetDolly().y);
}

TEST_F(AnimationTest, MotionIsIntegratedPerMillisecond)
{
    enum Kind
    {
        Pan,
        Zoom,
        Yaw
    };
    // Each kind of input runs twice from the same start, once as ten 10 ms frames and once as one
    // 100 ms frame; the final target, rotation and dolly must agree within 1e-4, so the outcome
    // cannot depend on how time is split into frames.
    for (Kind kind : {Pan, Zoom, Yaw})
    {
        SCOPED_TRACE(kind);
        Vector3f targets[2];
        Quaternion rotations[2];
        float afDolly[2];
        for (int iRun = 0; iRun < 2; ++iRun)
        {
            DebugCamera* p = Add<DebugCamera>("Debug Camera", iRun ? "b" : "a");
            p->SetDolly(10);
            Step(1); // settle before the input
            Vector2i position;
            if (kind == Zoom)
                p->OnMouseWheel(&position, 2);
            else
            {
                // Right drags pan and left drags rotate, as DebugCameraInput shows.
                uint16_t uButton = kind == Pan ? KEY_MOUSE_RIGHT : KEY_MOUSE_LEFT;
                Key(uButton, true);
                Move(p, 20, 0);
                Key(uButton, false);
            }
            if (iRun == 0)
                for (int i = 0; i < 10; ++i)
                    Step(10);
            else
                Step(100);
            targets[iRun] = p->GetRelativePosition();
            rotations[iRun] = p->GetRelativeRotation();
            afDolly[iRun] = p->GetDolly().y;
            m_pCore->Release();
        }
        ExpectNear(targets[0], targets[1], 1e-4f);
        // Only the z and w parts of the rotations are compared.
        EXPECT_NEAR(rotations[0].z, rotations[1].z, 1e-4f);
        EXPECT_NEAR(rotations[0].w, rotations[1].w, 1e-4f);
        EXPECT_NEAR(afDolly[0], afDolly[1], 1e-4f);
        // At least one of the three must have moved from its start, or the comparisons above would
        // pass with no motion at all.
        EXPECT_TRUE(targets[0] != Vector3f() || afDolly[0] != 10.0f || !rotations[0].IsIdentity());
    }
}
