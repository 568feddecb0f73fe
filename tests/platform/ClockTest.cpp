/*
 * Tests the platform clock. The real monotonic reading and time-stamp counter never go backwards.
 * A ManualClock installed through ScopedClockSource takes over every clock call for the scope's
 * lifetime. While in place it turns sleeps into recorded advances, can advance on each read or
 * fail on demand, and runs its counter at separate rates awake and asleep.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, SystemClockRunsForward)
{
    int64_t iFirst = 0, iSecond = 0;
    ASSERT_TRUE(plat::ReadMonotonic(iFirst));
    ASSERT_TRUE(plat::ReadMonotonic(iSecond));
    // A successful reading is expected to be positive, so the zero that MonotonicNanoseconds gives
    // for a failed read can be told apart.
    EXPECT_GT(iFirst, 0);
    EXPECT_GE(iSecond, iFirst);
    const uint64_t uTsc = plat::ReadTsc();
    EXPECT_GE(plat::ReadTsc(), uTsc);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_TRUE(plat::HasTsc());
#endif
}

TEST(Clock, ManualClockReplacesTheSystemAndIsRestored)
{
    plat::ManualClock kClock;
    {
        plat::ScopedClockSource kScope(kClock);
        const int64_t iStart = plat::MonotonicNanoseconds();
        EXPECT_EQ(iStart, kClock.Now());
        kClock.AdvanceSeconds(0.25);
        // 0.25 s is exactly 250000000 ns, so the difference can be compared with equality.
        EXPECT_EQ(plat::MonotonicNanoseconds() - iStart, 250000000);

        // A sleep moves the clock on instead of waiting, and is recorded.
        plat::SleepMilliseconds(16);
        plat::SleepMilliseconds(0);
        // The 16 ms and 0 ms sleeps add to the earlier 250 ms for 266 ms, that is 266000000 ns.
        // The zero-length sleep moves time by nothing but is still recorded.
        EXPECT_EQ(plat::MonotonicNanoseconds() - iStart, 266000000);
        EXPECT_EQ(kClock.Sleeps(), (std::vector<uint32_t>{16, 0}));

        // Each read may move time on, so a loop waiting on the clock ends.
        kClock.SetAdvancePerRead(1000);
        const int64_t iBefore = kClock.Now();
        EXPECT_EQ(plat::MonotonicNanoseconds(), iBefore + 1000);
        kClock.SetAdvancePerRead(0);

        kClock.SetFailing(true);
        int64_t iNow = 7;
        EXPECT_FALSE(plat::ReadMonotonic(iNow));
        // While failing, MonotonicNanoseconds reports 0 rather than a stale value.
        EXPECT_EQ(plat::MonotonicNanoseconds(), 0);
        kClock.SetFailing(false);

        kClock.SetHasTsc(false);
        EXPECT_FALSE(plat::HasTsc());
    }
    // The system clock is back: far from the manual clock's one second.
    EXPECT_NE(plat::MonotonicNanoseconds(), kClock.Now());
}

TEST(Clock, ManualCounterRunsAtItsRatesAwakeAndAsleep)
{
    plat::ManualClock kClock;
    plat::ScopedClockSource kScope(kClock);
    kClock.SetTscRate(2.0e9);
    kClock.SetTscRateWhileSleeping(1.0e9);
    const uint64_t uStart = plat::ReadTsc();
    kClock.AdvanceSeconds(0.5);
    // At 2e9 ticks per second, 0.5 s awake gives 1e9 ticks.
    EXPECT_EQ(plat::ReadTsc() - uStart, 1000000000u);
    plat::SleepMilliseconds(500);
    // The 500 ms sleep counts at the sleeping rate: 0.5 s × 1e9 adds 5e8, for 1.5e9 in total.
    EXPECT_EQ(plat::ReadTsc() - uStart, 1500000000u);
}
