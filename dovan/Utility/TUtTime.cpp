/*
 * Supplies the current time through a replaceable source, formats local broken-down times as
 * texts, converts calendar fields to seconds with its own leap and daylight rules, and maps dates
 * to zodiac signs. Every "now" helper goes through TUtGetTime, so a source set with
 * TUtSetTimeSource drives the texts, stamps, short date and week day alike. Local conversions go
 * through localtime_r into a per-thread record. TUtMakeTime carries fields upwards, walks whole
 * months out of the day count, counts days since 1970, then adds the zone offset and takes off an
 * hour for daylight time.
 */
#include "Utility/TUtTime.h"

#include "Utility/TUtNumber.h"

#include <atomic>

namespace
{
// Atomic, so a source set on one thread is seen by readers on others; null means std::time.
std::atomic<TUtTimeSource> s_pfnTimeSource{nullptr};

const int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days of a common year before each month: e.g. [2] is 31 + 28 = 59, the day of the year (from 0)
// of 1 March.
const int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// Days of four years, one of them leap: the calendar of TUtMakeTime repeats after it.
const int kDaysInFourYears = 4 * 365 + 1;

void Begin(TUtString& out, bool bAppend)
{
    if (!bAppend)
        out.Empty();
}

// A number below 10 gets a leading "0".
void AppendTwoDigits(TUtString& out, int iValue)
{
    if (iValue < 10)
        out += '0';
    out += TUtInteger(iValue).ToString();
}

void AppendTimeText(TUtString& out, const struct tm* pTime)
{
    if (pTime)
        out.AppendFormat("%d-%d-%d %d:%d:%d", pTime->tm_year + 1900, pTime->tm_mon + 1, pTime->tm_mday,
                         pTime->tm_hour, pTime->tm_min, pTime->tm_sec);
}
} // namespace

TUtTimeSource TUtSetTimeSource(TUtTimeSource pfnSource)
{
    return s_pfnTimeSource.exchange(pfnSource);
}

int64_t TUtGetTime()
{
    if (TUtTimeSource pfnSource = s_pfnTimeSource.load())
        return pfnSource();
    return static_cast<int64_t>(std::time(nullptr));
}

struct tm* TUtGetLocalTimeOf(int64_t iTime)
{
    // Thread-local, so concurrent callers do not overwrite each other's result; the returned
    // pointer stays valid until this thread converts again.
    static thread_local struct tm s_Time;
    time_t tTime = static_cast<time_t>(iTime);
    return localtime_r(&tTime, &s_Time);
}

struct tm* TUtGetLocalTime()
{
    return TUtGetLocalTimeOf(TUtGetTime());
}

void TUtGetTimeText(TUtString& out, bool bAppend)
{
    TUtGetTimeTextOf(out, TUtGetTime(), bAppend);
}

void TUtGetTimeTextOf(TUtString& out, int64_t iTime, bool bAppend)
{
    Begin(out, bAppend);
    AppendTimeText(out, TUtGetLocalTimeOf(iTime));
}

void TUtGetDateText(TUtString& out, bool bAppend)
{
    Begin(out, bAppend);
    if (const struct tm* pTime = TUtGetLocalTime())
        out.AppendFormat("%d-%d-%d ", pTime->tm_year + 1900, pTime->tm_mon + 1, pTime->tm_mday);
}

void TUtGetStampText(TUtString& out, bool bAppend, bool bYear, bool bMonth, bool bDay, bool bDash, bool bHour,
                     bool bMinute, bool bSecond)
{
    Begin(out, bAppend);
    const struct tm* pTime = TUtGetLocalTime();
    if (!pTime)
        return;
    const struct
    {
        bool bOn;
        int iValue;
    } parts[] = {{bYear, pTime->tm_year + 1900}, {bMonth, pTime->tm_mon + 1}, {bDay, pTime->tm_mday},
                 {bHour, pTime->tm_hour},        {bMinute, pTime->tm_min},    {bSecond, pTime->tm_sec}};
    for (int i = 0; i < 6; ++i)
    {
        // The dash goes before the hour whenever bDash is set, even with no time part selected:
        // the date alone with a dash gives "20260105-".
        if (i == 3 && bDash)
            out += '-';
        if (parts[i].bOn)
            out.AppendFormat("%02d", parts[i].iValue);
    }
}

TUtString TUtGetShortDate()
{
    TUtString sDate;
    if (const struct tm* pTime = TUtGetLocalTime())
    {
        AppendTwoDigits(sDate, pTime->tm_year - 100);
        AppendTwoDigits(sDate, pTime->tm_mon + 1);
        AppendTwoDigits(sDate, pTime->tm_mday);
    }
    return sDate;
}

int TUtGetWeekDay()
{
    const struct tm* pTime = TUtGetLocalTime();
    // 0 when the time cannot be converted, the same as Sunday.
    return pTime ? pTime->tm_wday : 0;
}

namespace
{
bool IsLeapYear1900(int64_t iYear)
{
    return iYear % 4 == 0; // years since 1900; 1900 itself counts as leap here
}
} // namespace

int64_t TUtMakeTime(int iYear, int iMonth, int iDay, int iHour, int iMinute, int iSecond, int iDstFlag)
{
    // Checked before carrying: 70..138 are the years 1970 to 2038.
    if (iYear < 70 || iYear >= 139)
        return -1;

    // Carry upwards; 64 bits so that no field can overflow.
    int64_t iSec = iSecond, iMin = iMinute, iHr = iHour, iD = iDay, iMon = iMonth, iYr = iYear;
    // Carries go only upwards: a negative field is not borrowed from, and days reach months only
    // through the walk below.
    if (iSec > 59)
    {
        iMin += iSec / 60;
        iSec %= 60;
    }
    if (iMin > 59)
    {
        iHr += iMin / 60;
        iMin %= 60;
    }
    if (iHr > 23)
    {
        iD += iHr / 24;
        iHr %= 24;
    }
    // E.g. iMonth 14 becomes month 2 of the next year.
    if (iMon > 11)
    {
        iYr += iMon / 12;
        iMon %= 12;
    }
    // Whole four-year spans first (the month-by-month walk would end the
    // same), so that a huge day count takes no time.
    if (iMon >= 0 && iD >= kDaysInFourYears)
    {
        iYr += 4 * (iD / kDaysInFourYears);
        iD %= kDaysInFourYears;
    }
    // Moves whole months out of the day count; e.g. 1970, month 1, day 30: February has 28 days,
    // so the result is month 2, day 2, that is 3 March.
    while (iMon >= 0)
    {
        int iLength = kDaysInMonth[iMon] + (iMon == 1 && IsLeapYear1900(iYr) ? 1 : 0);
        if (iD < iLength)
            break;
        iD -= iLength;
        if (++iMon == 12)
        {
            iMon = 0;
            ++iYr;
        }
    }
    // A month below 0 is a caller's mistake: the result is then -1.
    if (iMon < 0)
        return -1;

    // (y + 2) / 4 counts the leap years from 1972 up to and including this one, so this year's own
    // leap day is taken back in January and February; e.g. 1 March 1972 gives 2 * 365 + 1 + 59 + 0
    // = 790 days.
    int64_t y = iYr - 70;
    int64_t iLeapDays = (y + 2) / 4;
    if (IsLeapYear1900(iYr) && iMon < 2)
        --iLeapDays;
    int64_t iDays = y * 365 + iLeapDays + kDaysBeforeMonth[iMon] + iD;

    // tzset fills timezone (seconds west of UTC) and daylight; adding timezone turns local time
    // into UTC, and daylight time is one hour further ahead.
    tzset();
    int64_t t = iDays * 86400 + iHr * 3600 + iMin * 60 + iSec + static_cast<int64_t>(timezone);
    if (iDstFlag != -1)
    {
        if (iDstFlag != 0)
            t -= 3600;
    }
    else if (daylight && TUtIsInDst(static_cast<int>(iHr), static_cast<int>(iD), static_cast<int>(iMon) + 1,
                                    static_cast<int>(y)))
        t -= 3600;
    // A result at or before the epoch answers -1, as a failure does.
    return t <= 0 ? -1 : t;
}

bool TUtIsInDst(int iHour, int iDay, int iMonth, int iYears)
{
    // iYears + 2 divisible by four marks 1972, 1976 and so on, as in TUtMakeTime.
    bool bLeap = (static_cast<int64_t>(iYears) + 2) % 4 == 0;
    int iYearDay;
    if (iMonth != 0)
    {
        // A month outside 1..12 is never daylight time.
        if (iMonth < 1 || iMonth > 12)
            return false;
        iYearDay = iDay + kDaysBeforeMonth[iMonth - 1] + (bLeap && iMonth > 2 ? 1 : 0);
    }
    else
    {
        iYearDay = iDay;
        // In a leap year, days from 59 (29 February) are shifted back one so the common-year table
        // finds the month; e.g. day 60 becomes 59, which starts March.
        int iFind = bLeap && iDay >= 59 ? iDay - 1 : iDay;
        iMonth = 1;
        while (iMonth < 12 && iFind >= kDaysBeforeMonth[iMonth])
            ++iMonth;
    }

    if (iMonth < 4 || iMonth > 10)
        return false;
    if (iMonth > 4 && iMonth < 10)
        return true;

    // The limit day: 7 April from 1987 on, 30 April before; 31 October.
    int iLimit = iMonth == 4 ? kDaysBeforeMonth[3] + (iYears > 16 ? 6 : 29) : kDaysBeforeMonth[9] + 30;
    // A leap year moves both limit days one later in the day-of-year count.
    if (bLeap)
        ++iLimit;
    // 1 January 1970 was a Thursday.
    int64_t iWeekDay =
        ((static_cast<int64_t>(iYears) + 1) / 4 + iLimit + static_cast<int64_t>(iYears) * 365 + 4) % 7;
    // iWeekDay is the weekday (0 Sunday) of the limit day: iYears * 365 plus (iYears + 1) / 4
    // earlier leap days plus iLimit, shifted by 4 for Thursday. iSunday is the last Sunday on or
    // before the limit; e.g. 1987: (4 + 96 + 6205 + 4) % 7 = 2, so the Sunday is day 94, 5 April.
    int64_t iSunday = iLimit - iWeekDay;

    // April: daylight from 2:00 on that Sunday; October: hour 1 of that Sunday is the last
    // daylight hour.
    if (iMonth == 4)
        return iYearDay > iSunday || (iYearDay == iSunday && iHour >= 2);
    return iYearDay < iSunday || (iYearDay == iSunday && iHour <= 1);
}

int TUtGetStarSign(int iMonth, int iDay)
{
    static const struct
    {
        int iBelow, iSign;
    } kSigns[] = {{121, 10}, {220, 11}, {321, 12}, {421, 1},  {522, 2},  {622, 3},
                  {723, 4},  {824, 5},  {924, 6},  {1024, 7}, {1123, 8}, {1222, 9}};
    // v orders dates by month, then day; the first bound above it gives the sign, e.g. 20 April
    // (420) gives 1, and a date from 22 December on passes every bound and gets 10.
    int v = iMonth * 100 + iDay;
    for (const auto& sign : kSigns)
    {
        if (v < sign.iBelow)
            return sign.iSign;
    }
    return 10;
}
