#include "TimerTestClock.h"

#include "Utility/TUtTimer.h"

#include <gtest/gtest.h>

using TimerTest = ManualClockTest;

TEST_F(TimerTest, IntervalDecidesWhenTheTimerIsUp)
{
    TUtTimer kZero(0.0f), kNever(-1.0f), kOne(1.0f), kDisabled(0.0f);
    kDisabled.SetEnabled(false);
    EXPECT_TRUE(kZero.IsTimeUp());
    EXPECT_FALSE(kDisabled.IsTimeUp());

    Advance(0.999);
    EXPECT_FALSE(kOne.IsTimeUp());
    Advance(0.001);
    EXPECT_TRUE(kOne.IsTimeUp());
    Advance(1000.0);
    EXPECT_FALSE(kNever.IsTimeUp());
    EXPECT_FLOAT_EQ(kNever.Elapsed(), 1001.0f);
}

TEST_F(TimerTest, ResetKeepsThePhaseOrRestarts)
{
    TUtTimer kTimer(0.2f);
    Advance(0.3); // up for 1.5 intervals
    kTimer.Reset(true);
    EXPECT_NEAR(kTimer.Elapsed(), 0.1f, 1e-6);
    // Many periodic resets do not drift.
    for (int i = 0; i < 1000; ++i)
    {
        Advance(0.2);
        kTimer.Reset(true);
    }
    EXPECT_NEAR(kTimer.Elapsed(), 0.1f, 1e-5);
    kTimer.Reset(false);
    EXPECT_EQ(kTimer.Elapsed(), 0.0f);
}

TEST_F(TimerTest, FailingClockReadsZeroAndRestartAsserts)
{
    TUtTimer kTimer(1.0f);
    Advance(2.0);
    m_kClock.SetFailing(true);
    EXPECT_EQ(kTimer.Elapsed(), 0.0f);
    EXPECT_FALSE(kTimer.IsTimeUp());
    TUtSetReportHook(nullptr); // the death test reads the assertion from stderr
    EXPECT_EXIT(kTimer.Reset(false), ::testing::ExitedWithCode(1), "Assertion failed, exp: \"bOK\"");
}

TEST_F(TimerTest, CalibrationAcceptsASteadyCounter)
{
    EXPECT_TRUE(TUtFastTimer::IsUsable());
    EXPECT_EQ(TUtFastTimer::GetTicksPerSecond(), 3000000000);
    int64_t iTicks = 0;
    m_kClock.SetAdvancePerRead(10000);
    EXPECT_TRUE(TUtFastTimer::Measure(iTicks, 0.2f));
    EXPECT_NEAR(static_cast<double>(iTicks), 3.0e9, 3.0e9 * 1e-4);
    // Half the measurement is a sleep, never a busy wait.
    EXPECT_EQ(m_kClock.Sleeps(), std::vector<uint32_t>{100});
}

TEST_F(TimerTest, CalibrationRejectsACounterThatSlowsWhileAsleep)
{
    struct Case
    {
        double dSleepRate;
        bool bHasTsc;
        bool bUsable;
    } cases[] = {
        {3.0e9, true, true},  {2.86e9, true, true},  // within a twentieth
        {2.8e9, true, false},                        // beyond it
        {3.2e9, true, false}, {3.0e9, false, false}, // no counter at all: the stand-in is never trusted
    };
    for (const Case& c : cases)
    {
        m_kClock.SetTscRateWhileSleeping(c.dSleepRate);
        m_kClock.SetHasTsc(c.bHasTsc);
        Calibrate();
        EXPECT_EQ(TUtFastTimer::IsUsable(), c.bUsable) << c.dSleepRate << " " << c.bHasTsc;
        EXPECT_EQ(TUtFastTimer(1.0f).WasUsable(), c.bUsable);
        // The rate of the busy half is kept either way.
        EXPECT_EQ(TUtFastTimer::GetTicksPerSecond(), 3000000000);
    }
}

TEST_F(TimerTest, CalibrationNeedsAPositiveTime)
{
    int64_t iTicks = 0;
    TUtSetReportHook(nullptr); // the death test reads the assertion from stderr
    EXPECT_EXIT(TUtFastTimer::Measure(iTicks, 0.0f), ::testing::ExitedWithCode(1),
                "Assertion failed, exp: \"fMeasureTime > 0.0f\"");
}

TEST_F(TimerTest, FastTimerCountsFromItsFirstReset)
{
    TUtFastTimer kTimer(0.5f);
    // Not started yet: the time since the counter started.
    EXPECT_NEAR(kTimer.Elapsed(), static_cast<float>(plat::ReadTsc() / 3.0e9), 1e-3);
    kTimer.Reset(false);
    EXPECT_EQ(kTimer.Elapsed(), 0.0f);
    EXPECT_FALSE(kTimer.IsTimeUp());
    Advance(0.25);
    EXPECT_FLOAT_EQ(kTimer.GetProgress(), 0.5f);
    Advance(0.5);
    EXPECT_TRUE(kTimer.IsTimeUp());
    kTimer.Reset(true);
    EXPECT_NEAR(kTimer.Elapsed(), 0.25f, 1e-6);

    kTimer.SetInterval(0.0f);
    EXPECT_TRUE(kTimer.IsTimeUp());
    EXPECT_EQ(kTimer.GetProgress(), 0.0f);
    kTimer.SetEnabled(false);
    EXPECT_FALSE(kTimer.IsTimeUp());
    kTimer.SetInterval(-1.0f);
    kTimer.SetEnabled(true);
    EXPECT_FALSE(kTimer.IsTimeUp());
}

TEST_F(TimerTest, HolderPicksAndForwardsToItsClock)
{
    TUtTimerHolder kBest(TUtTimerHolder::KIND_BEST);
    EXPECT_NE(kBest.GetFast(), nullptr);
    EXPECT_EQ(kBest.GetGeneral(), nullptr);
    TUtTimerHolder kFast(TUtTimerHolder::KIND_FAST), kGeneral(TUtTimerHolder::KIND_GENERAL), kNone(3);
    EXPECT_NE(kFast.GetFast(), nullptr);
    EXPECT_NE(kGeneral.GetGeneral(), nullptr);
    EXPECT_EQ(kNone.GetGeneral(), nullptr);
    EXPECT_EQ(kNone.GetFast(), nullptr);
    EXPECT_EQ(kGeneral.GetInterval(), -1.0f);

    kBest.Reset(false);
    kGeneral.Reset(false);
    Advance(1.5);
    EXPECT_FLOAT_EQ(kBest.Elapsed(), 1.5f);
    EXPECT_FLOAT_EQ(kGeneral.Elapsed(), 1.5f);

    // A holder that does not own its clock leaves it alone.
    TUtTimer kOwn(2.0f);
    {
        TUtTimerHolder kBorrowed(&kOwn, false);
        EXPECT_EQ(kBorrowed.GetInterval(), 2.0f);
    }
    EXPECT_EQ(kOwn.GetInterval(), 2.0f);

    m_kClock.SetTscRateWhileSleeping(1.0e9);
    Calibrate();
    TUtTimerHolder kUnusable(TUtTimerHolder::KIND_BEST);
    EXPECT_NE(kUnusable.GetGeneral(), nullptr);
}

TEST_F(TimerTest, HolderWithoutAClockAsserts)
{
    TUtTimerHolder kNone(-1);
    TUtSetReportHook(nullptr); // the death test reads the assertion from stderr
    EXPECT_EXIT(kNone.Elapsed(), ::testing::ExitedWithCode(1), "m_pGeneral \\|\\| m_pFast");
}

TEST_F(TimerTest, TrackingSettlesOnTheMeasuredRate)
{
    TUtFastTimer::StartTracking();
    // The counter really runs at 3.4 GHz: more than a tenth off, so it takes
    // four fast samples in a row to make the new rate.
    m_kClock.SetTscRate(3.4e9);
    for (int i = 0; i < 3; ++i)
    {
        Advance(1.0);
        TUtFastTimer::Track(1.0f);
        EXPECT_EQ(TUtFastTimer::GetTicksPerSecond(), 3000000000) << i;
    }
    Advance(1.0);
    TUtFastTimer::Track(1.0f);
    EXPECT_EQ(TUtFastTimer::GetTicksPerSecond(), 3400000000);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports().back().sTitle, "");
    EXPECT_EQ(Reports().back().sText, "FA-timer Ticks per sec.:3242.00 MHz, std dif.:381.00 MHz");

    // Small wobbles agree and refine it.
    Reports().clear();
    m_kClock.SetTscRate(3.402e9);
    Advance(4.0);
    TUtFastTimer::Track(4.0f);
    EXPECT_NEAR(static_cast<double>(TUtFastTimer::GetTicksPerSecond()), 3.401e9, 10.0);
    EXPECT_TRUE(Reports().empty()); // below 3 MHz of change

    TUtSetReportHook(nullptr); // the death test reads the assertion from stderr
    EXPECT_EXIT(TUtFastTimer::Track(0.0f), ::testing::ExitedWithCode(1),
                "Assertion failed, exp: \"fTimePass > 0.0f\"");
}

TEST_F(TimerTest, TrackingIgnoresAlternatingOutliers)
{
    // Fast and slow by the rate they show, whatever the length of the sample.
    TUtFastTimer::StartTracking();
    for (int i = 0; i < 10; ++i)
    {
        m_kClock.SetTscRate(i % 2 ? 2.0e9 : 4.0e9);
        Advance(0.5);
        TUtFastTimer::Track(0.5f);
    }
    EXPECT_EQ(TUtFastTimer::GetTicksPerSecond(), 3000000000);
}

TEST(TimerAbs, Abs64)
{
    EXPECT_EQ(TUtAbs64(-5), 5);
    EXPECT_EQ(TUtAbs64(5), 5);
    EXPECT_EQ(TUtAbs64(-(int64_t(1) << 40)), int64_t(1) << 40);
}
