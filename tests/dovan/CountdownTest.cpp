/*
 * Tests two timers. TUtCountdown adds up steps and reports once when it reaches its duration, then
 * drops the time left over. TUtTimedLerp moves a value from a start to a target over a duration
 * and holds the target once done.
 */
#include "Utility/TUtCountdown.h"

#include <gtest/gtest.h>

TEST(Countdown, ReportsOnceAndDropsTheRest)
{
    TUtCountdown countdown(3.0f);
    EXPECT_FALSE(countdown.Add(1.0f));
    EXPECT_FALSE(countdown.Add(0.5f));
    EXPECT_TRUE(countdown.Add(2.0f));
    // 1 + 0.5 + 2 makes 3.5, which passes 3, yet the 0.5 past the duration is thrown away instead
    // of carried into the next round.
    EXPECT_EQ(countdown.GetElapsed(), 0.0f); // not 0.5

    EXPECT_TRUE(countdown.Add(10.0f)); // one report for a step far beyond the duration
    EXPECT_FALSE(countdown.Add(0.0f));
    EXPECT_EQ(countdown.GetElapsed(), 0.0f);

    // Elapsed is 0 after the zero step, so 2 stays under 3; Reset clears it again before the next
    // 2.
    EXPECT_FALSE(countdown.Add(2.0f));
    countdown.Reset();
    EXPECT_FALSE(countdown.Add(2.0f));
    countdown.Set(1.0f);
    EXPECT_EQ(countdown.GetDuration(), 1.0f);
    EXPECT_EQ(countdown.GetElapsed(), 0.0f);
    EXPECT_TRUE(countdown.Add(1.0f)); // reaching the duration exactly reports
}

TEST(Countdown, TimedChangeReachesItsTargetExactly)
{
    TUtTimedLerp lerp(5.0f);
    EXPECT_TRUE(lerp.IsIdle());
    EXPECT_EQ(lerp.Update(1.0f), 0.0f);

    float fFrom = 1.0f, fTarget = 2.0f;
    lerp.Start(1.0f, &fTarget, &fFrom);
    EXPECT_EQ(lerp.GetDirection(), 1);
    // From 1 to 2 over one second, a 0.2 step gives 1 + 0.2 * (2 - 1) = 1.2.
    EXPECT_FLOAT_EQ(lerp.Update(0.2f), 1.2f);
    EXPECT_FLOAT_EQ(lerp.GetValue(), 1.2f);
    EXPECT_FALSE(lerp.IsIdle());
    // The final step is compared without tolerance: the lerp lands on the target itself, not a
    // near value.
    EXPECT_EQ(lerp.Update(0.8f), 2.0f);
    EXPECT_TRUE(lerp.IsIdle());
    EXPECT_EQ(lerp.Update(0.3f), 2.0f);
    EXPECT_EQ(lerp.GetCurrent(), 2.0f);

    // Downwards, with the duration kept from before.
    lerp.Start(&fFrom, &fTarget);
    EXPECT_EQ(lerp.GetDirection(), -1);
    EXPECT_FLOAT_EQ(lerp.Update(0.5f), 1.5f);
    EXPECT_EQ(lerp.Update(2.0f), 1.0f);
}

TEST(Countdown, ConstantChangeRunsForItsDuration)
{
    TUtTimedLerp lerp;
    float fValue = 4.0f;
    // Start and target are the same variable, so the value stays 4 while the two-second timer
    // still runs out.
    lerp.Start(2.0f, &fValue, &fValue);
    EXPECT_EQ(lerp.GetDirection(), 1);
    EXPECT_EQ(lerp.Update(1.0f), 4.0f);
    EXPECT_FALSE(lerp.IsIdle());
    EXPECT_EQ(lerp.Update(1.0f), 4.0f);
    EXPECT_TRUE(lerp.IsIdle());

    // A zero duration: the target at the first step, and no division by zero.
    float fTarget = 9.0f;
    lerp.Start(0.0f, &fTarget, &fValue);
    EXPECT_EQ(lerp.GetValue(), 9.0f);
    EXPECT_EQ(lerp.Update(0.0f), 9.0f);
    EXPECT_TRUE(lerp.IsIdle());
}
