/*
 * Checks the time utilities against a fixed clock and a fixed time zone. The fixture installs
 * FixedNow as the time source and sets TZ, so every "now" reading is g_iNow. The tests then cover
 * the date and stamp texts, TUtMakeTime's range and carrying, its daylight rule, TUtIsInDst and
 * the star signs. Expected values come from Utc, which does not depend on the zone. TearDown puts
 * back the previous source and TZ.
 */
#include "Utility/TUtTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
std::string Text(const TUtString& s)
{
    // Copies exactly GetLength() characters rather than stopping at a terminating NUL.
    return std::string(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}

// Seconds of a UTC calendar date (day of the month from 1).
int64_t Utc(int iYear, int iMonth, int iDay, int iHour, int iMinute, int iSecond)
{
    struct tm t = {};
    // tm_year counts from 1900 and tm_mon from 0, so Utc(2026, 1, 5, ...) sets 126 and 0.
    t.tm_year = iYear - 1900;
    t.tm_mon = iMonth - 1;
    t.tm_mday = iDay;
    t.tm_hour = iHour;
    t.tm_min = iMinute;
    t.tm_sec = iSecond;
    // timegm reads the fields as UTC whatever TZ says, so expected values stay put when a test
    // calls UseZone.
    return static_cast<int64_t>(timegm(&t));
}

// FixedNow returns this on each call, so assigning it moves "now" for TUtGetTime.
int64_t g_iNow = 0;
int64_t FixedNow()
{
    return g_iNow;
}

// Runs each test under a fixed time zone and a fixed "now", restoring both.
class TimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* pcTz = std::getenv("TZ");
        m_bHadTz = pcTz != nullptr;
        // Records whether TZ existed at all, so TearDown can unset it instead of leaving it set to
        // empty.
        if (pcTz)
            m_sTz = pcTz;
        UseZone("UTC0");
        // The previous source is kept so TearDown can reinstall it.
        m_pfnOld = TUtSetTimeSource(&FixedNow);
        // 2026-01-05 09:07:00 UTC, a Monday.
        g_iNow = Utc(2026, 1, 5, 9, 7, 0);
    }
    void TearDown() override
    {
        TUtSetTimeSource(m_pfnOld);
        if (m_bHadTz)
            setenv("TZ", m_sTz.c_str(), 1);
        else
            unsetenv("TZ");
        // tzset makes the C library reread TZ; without it the local time would stay in the test's
        // last zone.
        tzset();
    }
    static void UseZone(const char* pcZone)
    {
        setenv("TZ", pcZone, 1);
        tzset();
    }

    bool m_bHadTz = false;
    std::string m_sTz;
    TUtTimeSource m_pfnOld = nullptr;
};
} // namespace

TEST_F(TimeTest, TimeTexts)
{
    EXPECT_EQ(TUtGetTime(), g_iNow);
    TUtString s("old");
    TUtGetTimeText(s);
    // Fields are not padded: month 1, day 5, minute 7 and second 0 print as "1-5 9:7:0".
    EXPECT_EQ(Text(s), "2026-1-5 9:7:0");
    TUtGetTimeText(s, true);
    // With true the text is appended to what s holds instead of replacing it.
    EXPECT_EQ(Text(s), "2026-1-5 9:7:02026-1-5 9:7:0");
    TUtGetTimeTextOf(s, Utc(1999, 12, 31, 23, 59, 58));
    EXPECT_EQ(Text(s), "1999-12-31 23:59:58");

    TUtGetDateText(s);
    EXPECT_EQ(Text(s), "2026-1-5 ");
    TUtGetDateText(s, true);
    EXPECT_EQ(Text(s), "2026-1-5 2026-1-5 ");

    // Two-digit year, then month and day padded to two digits each.
    EXPECT_EQ(Text(TUtGetShortDate()), "260105");
    EXPECT_EQ(TUtGetWeekDay(), 1); // a Monday

    const struct tm* pTime = TUtGetLocalTime();
    ASSERT_NE(pTime, nullptr);
    EXPECT_EQ(pTime->tm_mday, 5);
    // tm_mon counts from 0, so January reads 0.
    EXPECT_EQ(pTime->tm_mon, 0);

    // The local time follows the zone.
    UseZone("CST-8");
    TUtGetTimeText(s);
    // POSIX zone signs are inverted: CST-8 is eight hours ahead of UTC, so 9:07 UTC reads 17:07.
    EXPECT_EQ(Text(s), "2026-1-5 17:7:0");
}

TEST_F(TimeTest, StampTexts)
{
    struct Case
    {
        bool bYear, bMonth, bDay, bDash, bHour, bMinute, bSecond;
        const char* pcText;
    } cases[] = {
        {true, true, true, true, true, true, true, "20260105-090700"},
        {false, false, false, true, false, false, false, "-"},
        {true, true, true, false, false, false, false, "20260105"},
        {false, true, false, false, true, false, true,
         "0109"
         "00"},
        {false, false, false, false, false, false, false, ""},
    };
    // Each flagged field is written as two digits (four for the year), in order, and replaces
    // "old". For example, month, hour and second alone give "01", "09", "00".
    for (const Case& c : cases)
    {
        TUtString s("old");
        TUtGetStampText(s, false, c.bYear, c.bMonth, c.bDay, c.bDash, c.bHour, c.bMinute, c.bSecond);
        EXPECT_EQ(Text(s), c.pcText);
    }
    TUtString s("dump_");
    // With true the stamp is appended after "dump_", all fields on.
    TUtGetStampText(s, true);
    EXPECT_EQ(Text(s), "dump_20260105-090700");
}

TEST_F(TimeTest, MakeTimeRangeAndNormalisation)
{
    // Years count from 1900 and only 70 to 138 pass. Out-of-range years, the epoch itself and a
    // negative month all give -1.
    EXPECT_EQ(TUtMakeTime(69, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(TUtMakeTime(139, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(TUtMakeTime(70, 0, 0, 0, 0, 0), -1); // the epoch itself is 0: no time
    EXPECT_EQ(TUtMakeTime(70, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(TUtMakeTime(70, -1, 3, 0, 0, 0), -1);

    struct Case
    {
        int iYear, iMonth, iDay, iHour, iMinute, iSecond;
        int64_t iExpected;
    } cases[] = {
        {126, 0, 4, 9, 7, 0, Utc(2026, 1, 5, 9, 7, 0)}, // the day counts from 0
        {126, 0, 4, 9, 7, 75, Utc(2026, 1, 5, 9, 8, 15)},
        {126, 0, 4, 9, 61, 0, Utc(2026, 1, 5, 10, 1, 0)},
        {126, 0, 4, 25, 0, 0, Utc(2026, 1, 6, 1, 0, 0)},
        {126, 0, 31, 0, 0, 0, Utc(2026, 2, 1, 0, 0, 0)},
        {124, 0, 59, 0, 0, 0, Utc(2024, 2, 29, 0, 0, 0)}, // leap February
        {123, 0, 59, 0, 0, 0, Utc(2023, 3, 1, 0, 0, 0)},
        {124, 1, 28, 12, 0, 0, Utc(2024, 2, 29, 12, 0, 0)},
        {126, 13, 0, 0, 0, 0, Utc(2027, 2, 1, 0, 0, 0)},
        {126, 11, 31, 0, 0, 0, Utc(2027, 1, 1, 0, 0, 0)}, // a thirteenth month
        {100, 0, 365 * 8 + 2, 0, 0, 0, Utc(2008, 1, 1, 0, 0, 0)},
        {138, 0, 18, 3, 14, 7, Utc(2038, 1, 19, 3, 14, 7)},
        {138, 0, 0, 0, 0, 0, Utc(2038, 1, 1, 0, 0, 0)},
        {72, 1, 28, 0, 0, 0, Utc(1972, 2, 29, 0, 0, 0)},
        {72, 2, 0, 0, 0, 0, Utc(1972, 3, 1, 0, 0, 0)},
    };
    // Days count from 0 and every overflowing unit carries into the next. Day 59 of 2024 is 29
    // February, but day 59 of 2023 is 1 March. Month 13 of 2026 is February 2027.
    for (const Case& c : cases)
        EXPECT_EQ(TUtMakeTime(c.iYear, c.iMonth, c.iDay, c.iHour, c.iMinute, c.iSecond), c.iExpected)
            << c.iYear << "/" << c.iMonth << "/" << c.iDay << " " << c.iHour << ":" << c.iMinute << ":"
            << c.iSecond;

    // A huge day count is carried quickly, and the same as walking it.
    EXPECT_EQ(TUtMakeTime(70, 0, 1000000000, 0, 0, 0), 1000000000LL * 86400);
}

TEST_F(TimeTest, MakeTimeUsesZoneAndItsOwnDaylightRule)
{
    // Without daylight saving only the zone's offset applies.
    UseZone("CST-8");
    // Local noon at UTC+8 is 04:00 UTC. A last argument of 1 forces a further hour of daylight
    // saving even though CST-8 has none.
    EXPECT_EQ(TUtMakeTime(126, 6, 0, 12, 0, 0), Utc(2026, 7, 1, 12, 0, 0) - 8 * 3600);
    EXPECT_EQ(TUtMakeTime(126, 6, 0, 12, 0, 0, 1), Utc(2026, 7, 1, 12, 0, 0) - 9 * 3600);

    // A zone with daylight saving: the rule decides, not the zone's own dates.
    UseZone("EST5EDT");
    // EST is five hours behind UTC; in daylight time the offset is one hour less.
    const int64_t kEst = 5 * 3600, kDst = 3600;
    struct Case
    {
        int iMonth, iDay, iHour, iDstFlag;
        int64_t iOffset;
    } cases[] = {
        {0, 14, 12, -1, kEst},       // January
        {6, 0, 12, -1, kEst - kDst}, // July
        {2, 14, 12, -1, kEst},       // 15 March: not yet (the zone itself would say yes)
        {3, 4, 1, -1, kEst},         // 5 April 2026, the first Sunday, before 2:00
        {3, 4, 2, -1, kEst - kDst},  // from 2:00
        {3, 3, 23, -1, kEst},        {3, 5, 0, -1, kEst - kDst},
        {9, 24, 1, -1, kEst - kDst}, // 25 October, the last Sunday, up to hour 1
        {9, 24, 2, -1, kEst},        {9, 23, 23, -1, kEst - kDst},
        {10, 0, 12, -1, kEst},       // 1 November (the zone itself would say yes)
        {0, 14, 12, 1, kEst - kDst}, // forced daylight time
        {6, 0, 12, 0, kEst},         // forced standard time
    };
    // The wall time is read as UTC and then shifted by the offset. Month and day get +1 because
    // TUtMakeTime counts both from 0 while Utc counts from 1. A flag of -1 lets the rule decide; 0
    // and 1 force the result.
    for (const Case& c : cases)
        EXPECT_EQ(TUtMakeTime(126, c.iMonth, c.iDay, c.iHour, 0, 0, c.iDstFlag),
                  Utc(2026, c.iMonth + 1, c.iDay + 1, c.iHour, 0, 0) + c.iOffset)
            << c.iMonth + 1 << "/" << c.iDay + 1 << " " << c.iHour << "h flag " << c.iDstFlag;
}

TEST(Time, DaylightRule)
{
    struct Case
    {
        int iHour, iDay, iMonth, iYears;
        bool bDst;
    } cases[] = {
        {12, 10, 3, 56, false},
        {12, 10, 5, 56, true},
        {12, 10, 9, 56, true},
        {12, 10, 11, 56, false},
        {2, 4, 4, 56, true},
        {1, 4, 4, 56, false},
        {12, 3, 4, 56, false},
        {12, 5, 4, 56, true},
        {1, 24, 10, 56, true},
        {2, 24, 10, 56, false},
        {12, 25, 10, 56, false},
        {12, 23, 10, 56, true},
        // 1986 (before the rule changed): the last Sunday of April, 27 April.
        {2, 26, 4, 16, true},
        {1, 26, 4, 16, false},
        {12, 25, 4, 16, false},
        // 1987: the first Sunday of April, 5 April.
        {2, 4, 4, 17, true},
        {12, 3, 4, 17, false},
        // 2024, a leap year: 7 April; by day of the year (month 0) as well.
        {2, 6, 4, 54, true},
        {1, 6, 4, 54, false},
        {2, 97, 0, 54, true},
        {1, 97, 0, 54, false},
        {12, 59, 0, 54, false},
        {12, 200, 0, 54, true},
        {12, 300, 0, 54, false},
    };
    // iYears counts from 1970, so 56 is 2026. iMonth counts from 1, and 0 makes iDay the day of
    // the year. iDay counts from 0: in 2024, day 97 is 7 April (31 + 29 + 31 = 91, plus 6).
    // Daylight time starts at hour 2 and ends after hour 1.
    for (const Case& c : cases)
        EXPECT_EQ(TUtIsInDst(c.iHour, c.iDay, c.iMonth, c.iYears), c.bDst)
            << c.iHour << "h day " << c.iDay << " month " << c.iMonth << " years " << c.iYears;
}

TEST(Time, StarSignBoundaries)
{
    struct Case
    {
        int iMonth, iDay, iSign;
    } cases[] = {{1, 1, 10}, {1, 20, 10}, {1, 21, 11}, {2, 19, 11}, {2, 20, 12}, {3, 20, 12},  {3, 21, 1},
                 {4, 20, 1}, {4, 21, 2},  {5, 21, 2},  {5, 22, 3},  {6, 22, 4},  {7, 23, 5},   {8, 24, 6},
                 {9, 23, 6}, {9, 24, 7},  {10, 24, 8}, {11, 23, 9}, {12, 21, 9}, {12, 22, 10}, {12, 31, 10}};
    // Month and day count from 1 here. Sign 1 starts on 21 March, and sign 10 runs from 22
    // December across the new year to 20 January.
    for (const Case& c : cases)
        EXPECT_EQ(TUtGetStarSign(c.iMonth, c.iDay), c.iSign) << c.iMonth << "/" << c.iDay;
}
