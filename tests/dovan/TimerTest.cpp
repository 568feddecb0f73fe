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

// The fast counter is the monotonic clock in nanoseconds: its rate is known
// without waiting, and the time-stamp counter has no say in it.
TEST_F(TimerTest, FastCounterIsMonotonicNanosecondsWithoutMeasuring)
{
    struct Case
    {
        double dSleepRate;
        bool bHasTsc;
    } cases[] = {{3.0e9, true}, {1.0e9, true}, {3.0e9, false}};
    for (const Case& c : cases)
    {
        m_kClock.SetTscRateWhileSleeping(c.dSleepRate);
        m_kClock.SetHasTsc(c.bHasTsc);
        const int64_t iBefore = m_kClock.Now();
        TUtFastTimer::Calibrate(1.0f, true);
        // No sleep and no busy wait: the clock stands where it stood.
        EXPECT_EQ(m_kClock.Now(), iBefore);
        EXPECT_TRUE(m_kClock.Sleeps().empty());
        EXPECT_TRUE(TUtFastTimer::IsUsable()) << c.dSleepRate << " " << c.bHasTsc;
        EXPECT_TRUE(TUtFastTimer::IsReady());
        EXPECT_TRUE(TUtFastTimer(1.0f).WasUsable());
        EXPECT_EQ(TUtFastTimer::GetTicksPerSecond(), 1000000000);
        EXPECT_EQ(TUtFastTimer::GetTicksPerSecond(), TUtTimer::GetFrequency());
        EXPECT_EQ(TUtFastTimer::ReadCounter(), uint64_t(m_kClock.Now()));
    }
    // A tick is a nanosecond: the counter moves by the time that passed.
    const uint64_t uStart = TUtFastTimer::ReadCounter();
    Advance(0.25);
    EXPECT_EQ(TUtFastTimer::ReadCounter() - uStart, 250000000u);

    // A clock that cannot be read leaves the fast timer unusable.
    m_kClock.SetFailing(true);
    TUtFastTimer::Calibrate(1.0f, true);
    EXPECT_FALSE(TUtFastTimer::IsUsable());
    EXPECT_FALSE(TUtFastTimer::IsReady());
    EXPECT_FALSE(TUtFastTimer(1.0f).WasUsable());
    EXPECT_EQ(TUtFastTimer::ReadCounter(), 0u);
}

// The fast timer and the general timer give the same seconds for the same time.
TEST_F(TimerTest, FastAndGeneralTimersAgree)
{
    TUtFastTimer kFast(0.1f);
    TUtTimer kGeneral(0.1f);
    kFast.Reset(false);
    kGeneral.Reset(false);
    for (double d : {0.0001, 0.05, 0.0499, 1.0, 250.0})
    {
        Advance(d);
        EXPECT_EQ(kFast.Elapsed(), kGeneral.Elapsed()) << d;
        EXPECT_EQ(kFast.IsTimeUp(), kGeneral.IsTimeUp()) << d;
    }
    kFast.Reset(false);
    kGeneral.Reset(false);
    Advance(0.25);
    kFast.Reset(true);
    kGeneral.Reset(true);
    EXPECT_EQ(kFast.Elapsed(), kGeneral.Elapsed());
    EXPECT_NEAR(kFast.Elapsed(), 0.15f, 1e-6);
}

// The processor's speed is still measured on its time-stamp counter.
TEST_F(TimerTest, MeasureCountsTheTimeStampCounter)
{
    struct Case
    {
        double dSleepRate;
        bool bAgrees;
    } cases[] = {
        {3.0e9, true},
        {2.86e9, true}, // within a twentieth
        {2.8e9, false}, // beyond it
        {3.2e9, false},
    };
    for (const Case& c : cases)
    {
        m_kClock.SetTscRateWhileSleeping(c.dSleepRate);
        m_kClock.ClearSleeps();
        int64_t iTicks = 0;
        m_kClock.SetAdvancePerRead(10000);
        EXPECT_EQ(TUtFastTimer::Measure(iTicks, 0.2f), c.bAgrees) << c.dSleepRate;
        m_kClock.SetAdvancePerRead(0);
        // The rate of the busy half either way.
        EXPECT_NEAR(static_cast<double>(iTicks), 3.0e9, 3.0e9 * 1e-4);
        // Half the measurement is a sleep, never a busy wait.
        EXPECT_EQ(m_kClock.Sleeps(), std::vector<uint32_t>{100});
        // The fast timer's rate is not touched by it.
        EXPECT_EQ(TUtFastTimer::GetTicksPerSecond(), 1000000000);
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
    EXPECT_FLOAT_EQ(kTimer.Elapsed(), static_cast<float>(m_kClock.Now() / 1.0e9));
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

    // A clock that could not be read when the rate was taken.
    m_kClock.SetFailing(true);
    Calibrate();
    m_kClock.SetFailing(false);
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
    // Another clock counts 1 s while the counter moves 1.25 s: more than a
    // tenth off, so it takes four such samples in a row to make a new rate.
    for (int i = 0; i < 3; ++i)
    {
        Advance(1.25);
        TUtFastTimer::Track(1.0f);
        EXPECT_EQ(TUtFastTimer::GetTicksPerSecond(), 1000000000) << i;
    }
    Advance(1.25);
    TUtFastTimer::Track(1.0f);
    EXPECT_EQ(TUtFastTimer::GetTicksPerSecond(), 1250000000);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports().back().sTitle, "");
    EXPECT_EQ(Reports().back().sText, "FA-timer Ticks per sec.:1192.00 MHz, std dif.:238.00 MHz");

    // Small wobbles agree and refine it.
    Reports().clear();
    Advance(5.004);
    TUtFastTimer::Track(4.0f);
    EXPECT_NEAR(static_cast<double>(TUtFastTimer::GetTicksPerSecond()), 1.2505e9, 10.0);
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
        Advance(i % 2 ? 0.25 : 0.75);
        TUtFastTimer::Track(0.5f);
    }
    EXPECT_EQ(TUtFastTimer::GetTicksPerSecond(), 1000000000);
}

TEST(TimerAbs, Abs64)
{
    EXPECT_EQ(TUtAbs64(-5), 5);
    EXPECT_EQ(TUtAbs64(5), 5);
    EXPECT_EQ(TUtAbs64(-(int64_t(1) << 40)), int64_t(1) << 40);
}
