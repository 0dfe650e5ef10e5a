#pragma once

// Date serials: days since 1899-12-30 00:00 as a double, the fraction being
// the time of day (for negative serials its magnitude: -1.25 is 1899-12-29
// 06:00). Valid calendar dates are the proleptic Gregorian years 1..9999.

#include <cstdint>

namespace zorva {

using DateSerial = double;

// Month lengths, [leap][month]; month 0 holds 0.
extern const int MonthDays[2][13];

bool IsLeapYear(int year);

// Serial of a calendar date; false (out untouched) when it is not valid.
bool TryEncodeDate(int year, int month, int day, DateSerial& out);

// As TryEncodeDate, 0 for an invalid date.
DateSerial EncodeDate(int year, int month, int day);

// Day fraction of a time of day (0 <= hour < 24, minute and second < 60,
// millisecond < 1000); false (out untouched) otherwise.
bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& out);

// Calendar date of the serial's day; all zero before 0001-01-01.
void DecodeDate(DateSerial serial, int& year, int& month, int& day);

// As DecodeDate, plus the day of week 1 (Sunday) .. 7 (Saturday).
void DecodeDateFully(DateSerial serial, int& year, int& month, int& day, int& dayOfWeek);

// Time of day to the nearest millisecond; a fraction within half a
// millisecond of a whole day gives hour 24.
void DecodeTime(DateSerial serial, int& hour, int& minute, int& second, int& millisecond);

int YearOf(DateSerial serial);
int MonthOf(DateSerial serial);
int DayOf(DateSerial serial);
int HourOf(DateSerial serial);
int MinuteOf(DateSerial serial);
int SecondOf(DateSerial serial);

// 1 (Monday) .. 7 (Sunday); 0 before 0001-01-01.
int DayOfTheWeek(DateSerial serial);

// 1 for 1 January.
int DayOfTheYear(DateSerial serial);

// The same day `months` later (clamped to the month's length), without the
// time of day; 0 when the year leaves 1..9999.
DateSerial IncMonth(DateSerial serial, int64_t months);

// IncMonth by 12 x years.
DateSerial IncYear(DateSerial serial, int64_t years);

// Whole days, seconds, minutes and hours between two serials (never
// negative; partial units are dropped).
int64_t DaysBetween(DateSerial a, DateSerial b);
int64_t SecondsBetween(DateSerial a, DateSerial b);
int64_t MinutesBetween(DateSerial a, DateSerial b);
int64_t HoursBetween(DateSerial a, DateSerial b);

// The current local date and time, to the millisecond.
DateSerial RptNow();

// The current local date, no time.
DateSerial RptToday();

}  // namespace zorva
