/*
 * Checks a stop watch timed by the fixture's manual clock, which moves only through Advance, and
 * whose reports reach a hook that Reports() collects. Watches built with a root pointer, or
 * through TUtStopWatchScope, add their own elapsed time and one hit to that root and send no
 * report themselves. The root's report gives its name, total, hit count and total divided by hits.
 * Calibrating against a failing clock leaves the fast timer unready, so both timing paths are
 * covered.
 */
#include "TimerTestClock.h"

#include "Utility/TUtStopWatch.h"

#include <gtest/gtest.h>

using StopWatchTest = ManualClockTest;

TEST_F(StopWatchTest, RootReportsItsOwnTimeAtDestruction)
{
    {
        TUtStopWatch kRoot("Load", true);
        // Only these 0.25 s pass while the root lives, so total and average are both 0.25 s with
        // one hit.
        Advance(0.25);
    }
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].iMode, 0);
    EXPECT_EQ(Reports()[0].sTitle, "Stop Watch Result");
    EXPECT_EQ(Reports()[0].sText,
              "FuncName-Load Total Time 0.25000s, Hit Count 1, Avg Process Time 0.25000s");
}

TEST_F(StopWatchTest, ChildrenAddTheirTimesAndHitsToTheRoot)
{
    {
        TUtStopWatch kRoot("TDsApp_RunOnce", false);
        for (int i = 0; i < 10; ++i)
        {
            Advance(0.5); // between calls: not counted
            TUtStopWatch kCall("TDsApp_RunOnce", &kRoot, true);
            // Child times are 0.01, 0.02, ... 0.10, summing to 0.55 s over 10 hits, so the average
            // is 0.055 s; the 0.5 s gaps fall outside any child.
            Advance(0.01 * (i + 1));
        }
        EXPECT_EQ(kRoot.GetHitCount(), 10);
        EXPECT_NEAR(kRoot.GetTotal(), 0.55, 1e-6);
        EXPECT_TRUE(Reports().empty()); // children do not report
        // Time the root spends after its last child is not added: the report still shows 0.55 s.
        Advance(3.0);
    }
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].sText,
              "FuncName-TDsApp_RunOnce Total Time 0.55000s, Hit Count 10, Avg Process Time 0.05500s");
}

// On the fast counter once it is found usable, else the monotonic clock read
// by the general timer's call.
TEST_F(StopWatchTest, ScopesAddTheirTimesAndHitsToTheRoot)
{
    for (bool bCounter : {true, false})
    {
        // The failing clock is only there during Calibrate, so IsReady picks the path and the
        // measurements below use a working clock.
        m_kClock.SetFailing(!bCounter);
        Calibrate();
        m_kClock.SetFailing(false);
        ASSERT_EQ(bCounter, TUtFastTimer::IsReady());
        Reports().clear();
        TUtStopWatch kRoot("TDsApp_HandleMessage", false);
        for (int i = 0; i < 4; ++i)
        {
            Advance(0.5);
            TUtStopWatchScope kHit(kRoot);
            Advance(0.25);
        }
        EXPECT_EQ(kRoot.GetHitCount(), 4);
        // Four scopes of 0.25 s give 1.0 s on either path.
        EXPECT_NEAR(kRoot.GetTotal(), 1.0, 1e-6) << bCounter;
        EXPECT_TRUE(Reports().empty());
    }
}

TEST_F(StopWatchTest, RootWithoutHitsAveragesZero)
{
    TUtStopWatch kRoot("Idle", false);
    // With no hits the root's own second is not counted, and the zero hit count gives an average
    // of 0.
    Advance(1.0);
    const TUtString sText = kRoot.Report();
    EXPECT_STREQ(sText.GetBuffer(),
                 "FuncName-Idle Total Time 0.00000s, Hit Count 0, Avg Process Time 0.00000s");
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].sText, sText.GetBuffer());

    TUtStopWatch kUnnamed(nullptr, false);
    EXPECT_STREQ(kUnnamed.GetName().GetBuffer(), "");
}
