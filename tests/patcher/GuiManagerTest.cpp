// The GUI manager's animation step on a clock moved by hand.
#include "gui/GuiManager.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(GuiManagerUpdate, StepsGatherTo30MsAndLongPausesAreCut)
{
    // While scoped lives, the manager's updates read this hand-moved clock, so each Update sees
    // exactly the time advanced just before it.
    plat::ManualClock clock;
    plat::ScopedClockSource scoped(clock);
    GuiManager manager;
    // A playing one-second animation shows the time each step hands on.
    hgeAnimation* pAnim = manager.CreateAnimation(nullptr, 2.0f, 1.0f, 0, 0, 1, 1);
    ASSERT_NE(pAnim, nullptr);
    pAnim->Play();

    manager.Update(0.0f);
    EXPECT_EQ(pAnim->GetTimeSinceLastFrame(), -1.0f) << "the first call only remembers the tick";
    // Two 10 ms advances: GetLastDelta reports the gathered total, 0.01 then 0.02 s, while the
    // animation's time stays untouched.
    for (int i = 0; i < 2; ++i)
    {
        clock.AdvanceNanoseconds(10000000);
        manager.Update(0.0f);
        EXPECT_NEAR(manager.GetLastDelta(), 0.01f * (i + 1), 1e-6);
        EXPECT_EQ(pAnim->GetTimeSinceLastFrame(), -1.0f) << "below 30 ms nothing moves";
    }
    // The third 10 ms brings the gathered time to 0.03 s, enough to be handed to the animation.
    clock.AdvanceNanoseconds(10000000);
    manager.Update(0.0f);
    EXPECT_NEAR(manager.GetLastDelta(), 0.03f, 1e-6);
    EXPECT_EQ(pAnim->GetTimeSinceLastFrame(), 0.0f) << "the step reached the sprite";

    // A one-second gap is reported in full by GetLastDelta, but the animation only receives 0.2 s
    // of it.
    clock.AdvanceSeconds(1.0);
    manager.Update(0.0f);
    EXPECT_NEAR(manager.GetLastDelta(), 1.0f, 1e-6);
    EXPECT_NEAR(pAnim->GetTimeSinceLastFrame(), 0.2f, 1e-6) << "a long pause counts as 0.2 s";

    EXPECT_FALSE(manager.Update(0.5f)) << "the animation still shows its first frame";
    EXPECT_NEAR(pAnim->GetTimeSinceLastFrame(), 0.4f, 1e-6) << "a given step is cut the same way";
    int nChanged = 0;
    // Three more 0.2 s steps take the animation's time from 0.4 to 1.0 s, and exactly one of these
    // Update calls reports a changed frame.
    for (int i = 0; i < 3; ++i)
        nChanged += manager.Update(0.2f) ? 1 : 0;
    EXPECT_EQ(nChanged, 1) << "one second in, the step tells of the second frame";
}
