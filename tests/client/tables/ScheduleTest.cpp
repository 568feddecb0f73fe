// Schedules of time windows on a clock the tests set: one-shot and repeating
// windows, the exact end of a window, the next occurrence, and the
// assertions that guard calls from code.
#include "TableTestSupport.h"

#include "tables/Schedule.h"

#include <gtest/gtest.h>

using namespace Nx;
using ClientTest::FixedClock;
using ClientTest::kAug1;
using ClientTest::kDay;
using ClientTest::kHour;

namespace
{
// Two evenings, 20:00 to 22:00 on 1 and 2 August 2009 (UTC).
Schedule TwoEvenings()
{
    Schedule s;
    s.AddWindow(kAug1 + 20 * kHour, kAug1 + 22 * kHour);
    s.AddWindow(kAug1 + kDay + 20 * kHour, kAug1 + kDay + 22 * kHour);
    return s;
}
} // namespace

TEST(Schedule, NoWindowIsAlwaysOpen)
{
    FixedClock clock(kAug1);
    Schedule s;
    EXPECT_TRUE(s.InSchedule());
    EXPECT_EQ(s.GetBegin(), 0);
    EXPECT_EQ(s.GetEnd(), 0);
    EXPECT_EQ(s.GetNextBegin(), 0);
    EXPECT_EQ(s.GetNextEnd(), 0);
}

TEST(Schedule, OneShotWindowsOnTwoDays)
{
    FixedClock clock(kAug1 + 12 * kHour);
    Schedule s = TwoEvenings();
    EXPECT_FALSE(s.InSchedule());
    // The earliest upcoming begin of the two.
    EXPECT_EQ(s.GetNextBegin(), kAug1 + 20 * kHour);
    EXPECT_EQ(s.GetNextEnd(), kAug1 + 22 * kHour);

    clock.Set(kAug1 + 21 * kHour);
    EXPECT_TRUE(s.InSchedule());
    EXPECT_EQ(s.GetBegin(), kAug1 + 20 * kHour);
    EXPECT_EQ(s.GetEnd(), kAug1 + 22 * kHour);
    EXPECT_EQ(s.GetNextBegin(), kAug1 + kDay + 20 * kHour);

    clock.Set(kAug1 + 23 * kHour);
    EXPECT_FALSE(s.InSchedule());
    EXPECT_EQ(s.GetBegin(), 0);

    clock.Set(kAug1 + kDay + 21 * kHour);
    EXPECT_TRUE(s.InSchedule());
    EXPECT_EQ(s.GetBegin(), kAug1 + kDay + 20 * kHour);
    EXPECT_EQ(s.GetNextBegin(), 0);

    clock.Set(kAug1 + kDay + 23 * kHour);
    EXPECT_FALSE(s.InSchedule());
}

// Leaving needs now after the end, entering now before it: at exactly 22:00
// only a window already found open stays open.
TEST(Schedule, ExactEndIsOpenOnlyForAWindowFoundOpen)
{
    FixedClock clock(kAug1 + 12 * kHour);
    Schedule seen = TwoEvenings();
    Schedule fresh = TwoEvenings();
    clock.Set(kAug1 + 21 * kHour);
    EXPECT_TRUE(seen.InSchedule());
    clock.Set(kAug1 + 22 * kHour);
    EXPECT_TRUE(seen.InSchedule());
    EXPECT_FALSE(fresh.InSchedule());
    clock.Advance(1);
    EXPECT_FALSE(seen.InSchedule());
}

TEST(Schedule, RepeatingWindowEndsAfterItsLastOccurrence)
{
    FixedClock clock(kAug1 + 12 * kHour);
    const int64_t iBegin = kAug1 + 12 * kHour - 2 * kDay - kHour;
    ScheduleWindow w;
    w.Init(iBegin, iBegin + 2 * kHour, 3, int32_t(kDay));
    EXPECT_TRUE(w.IsIn());
    EXPECT_EQ(w.GetIndex(), 3);
    EXPECT_EQ(w.GetBegin(), kAug1 + 11 * kHour);
    EXPECT_FALSE(w.HasNext());

    clock.Advance(kDay);
    EXPECT_FALSE(w.IsIn());
    EXPECT_FALSE(w.IsAlive());
    // Closed for good, also at the hour a fourth occurrence would have had.
    clock.Set(kAug1 + 3 * kDay + 11 * kHour + 30 * 60);
    EXPECT_FALSE(w.IsIn());
    EXPECT_FALSE(w.HasNext());
}

// A daily window found open one evening is open at the first query of the
// next: the window moves to the current occurrence, then tests it.
TEST(Schedule, DailyWindowOpensAtTheFirstQueryOfEachEvening)
{
    FixedClock clock(kAug1 + 12 * kHour);
    Schedule s;
    s.SetRepeat(7, int32_t(kDay));
    s.AddWindow(kAug1 + 20 * kHour, kAug1 + 22 * kHour);
    EXPECT_EQ(s.GetNextBegin(), kAug1 + 20 * kHour);
    for (int iDay = 0; iDay < 7; ++iDay)
    {
        clock.Set(kAug1 + iDay * kDay + 21 * kHour);
        EXPECT_TRUE(s.InSchedule()) << "evening " << iDay + 1;
        EXPECT_EQ(s.GetBegin(), kAug1 + iDay * kDay + 20 * kHour);
        EXPECT_EQ(s.GetEnd(), kAug1 + iDay * kDay + 22 * kHour);
        EXPECT_EQ(s.GetNextBegin(), iDay < 6 ? kAug1 + (iDay + 1) * kDay + 20 * kHour : 0);
    }
    clock.Set(kAug1 + 7 * kDay + 21 * kHour);
    EXPECT_FALSE(s.InSchedule());
}

TEST(Schedule, WindowNotYetBegunIsTheNextOne)
{
    FixedClock clock(kAug1);
    ScheduleWindow w;
    w.Init(kAug1 + kHour, kAug1 + 2 * kHour, 2, int32_t(kDay));
    EXPECT_EQ(w.GetIndex(), 0);
    EXPECT_TRUE(w.HasNext());
    EXPECT_EQ(w.GetNextBegin(), kAug1 + kHour);
    EXPECT_EQ(w.GetNextEnd(), kAug1 + 2 * kHour);
    EXPECT_FALSE(w.IsIn());
}

TEST(Schedule, RefusedRepeatsNameTheirAssertion)
{
    struct Case
    {
        int iWindows;
        int32_t iRepeat, iCycle;
        const char* pcWhy;
    };
    const Case cases[] = {
        {0, 0, -5, nullptr},          {1, 1, 0, nullptr},       {1, 7, 86400, nullptr},
        {3, 1, 0, nullptr},           {3, 1, 60, nullptr},      {1, 0, 86400, "_iRepeat!=0"},
        {1, 1, -1, "_iCircleLive>0"}, {1, 2, 0, "_iRepeat==1"}, {2, 2, 60, "iRepeat==1"},
        {1, -1, 60, "_iRepeat>0"},
    };
    for (const Case& c : cases)
    {
        const char* pcWhy = Schedule::RefuseRepeat(c.iWindows, c.iRepeat, c.iCycle);
        EXPECT_STREQ(pcWhy ? pcWhy : "", c.pcWhy ? c.pcWhy : "")
            << c.iWindows << " " << c.iRepeat << " " << c.iCycle;
    }
}

// Calls from code keep their assertions.
TEST(ScheduleDeathTest, AssertionsStopTheProgram)
{
    FixedClock clock(kAug1);
    ScheduleWindow w;
    EXPECT_EXIT(w.IsAlive(), testing::ExitedWithCode(1), "\"m_bInit\"");
    EXPECT_EXIT(w.Init(0, 1, 0, 60), testing::ExitedWithCode(1), "\"_iRepeat!=0\"");
    EXPECT_EXIT(w.Init(0, 1, 1, -1), testing::ExitedWithCode(1), "\"_iCircleLive>0\"");
    EXPECT_EXIT(w.Init(0, 1, 2, 0), testing::ExitedWithCode(1), "\"_iRepeat==1\"");
    Schedule s;
    s.SetRepeat(2, 60);
    s.AddWindow(0, 1);
    EXPECT_EXIT(s.AddWindow(100, 101), testing::ExitedWithCode(1), "\"iRepeat==1\"");
}
