// Date and time helpers: the current time, the time texts of log lines,
// reports and crash-file names, a calendar-to-seconds conversion with its own
// daylight-saving rule, and the zodiac sign of a date.
//
// Times are 64-bit seconds since 1 January 1970 UTC. Broken-down times are
// the C library's tm (tm_mon 0..11, tm_year since 1900, tm_mday 1..31).
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>
#include <ctime>

// The current time.
int64_t TUtGetTime();

// Where TUtGetTime (and every "now" below) takes the time from; NULL
// restores the system clock. Returns the former source (NULL for the system's).
typedef int64_t (*TUtTimeSource)();
TUtTimeSource TUtSetTimeSource(TUtTimeSource pfnSource);

// The local broken-down time of now / of a given time, or NULL when the time
// cannot be converted. The record belongs to the calling thread and is
// overwritten by its next conversion.
struct tm* TUtGetLocalTime();
struct tm* TUtGetLocalTimeOf(int64_t iTime);

// "2026-1-5 9:7:0": year-month-day hour:minute:second without leading zeros.
// Replaces out, or appends to it (no separator) when bAppend is set. A time
// that cannot be converted gives no text.
void TUtGetTimeText(TUtString& out, bool bAppend = false);
void TUtGetTimeTextOf(TUtString& out, int64_t iTime, bool bAppend = false);
// "2026-1-5 " (with the trailing blank) for now.
void TUtGetDateText(TUtString& out, bool bAppend = false);

// The stamp of now: the selected parts, each zero-padded to two digits (the
// year has four), in the order year, month, day, "-", hour, minute, second.
// All selected: "20260105-090700". Without bAppend, out is emptied first.
void TUtGetStampText(TUtString& out, bool bAppend = false, bool bYear = true, bool bMonth = true,
                     bool bDay = true, bool bDash = true, bool bHour = true, bool bMinute = true,
                     bool bSecond = true);

// "260105": the year after 2000, the month and the day, two digits each.
TUtString TUtGetShortDate();

// The day of the week of now, 0 for Sunday to 6 for Saturday.
int TUtGetWeekDay();

// Local calendar fields to seconds since 1970 UTC, or -1. iYear counts from
// 1900 and must be 70..138; iMonth is 0..11; iDay counts from 0 (0 is the
// first of the month). Fields beyond their range carry upwards. iDstFlag: -1
// applies TUtIsInDst when the time zone has daylight saving (tzset's
// daylight), 0 standard time, other values daylight time. The zone's offset is
// tzset's timezone. Leap years are the years divisible by four.
int64_t TUtMakeTime(int iYear, int iMonth, int iDay, int iHour, int iMinute, int iSecond, int iDstFlag = -1);

// The daylight-saving rule of TUtMakeTime (the United States rule of 1987 to
// 2006): from 2:00 on the first Sunday of April (the last one before 1987) to
// 2:00 on the last Sunday of October. iDay counts from 0; iMonth is 1..12, or
// 0 when iDay is the day of the year (from 0); iYears counts from 1970.
bool TUtIsInDst(int iHour, int iDay, int iMonth, int iYears);

// The zodiac sign of a date (month 1..12): 1 from 21 March, 2 from 21 April,
// ... 12 from 20 February.
int TUtGetStarSign(int iMonth, int iDay);
