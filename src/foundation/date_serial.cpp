/*
 * Converts between day-count serials held in doubles and calendar dates, times of day and month
 * steps. Reading a date goes through Decode, which splits the whole days into 400-, 100-, 4- and
 * 1-year spans, while TryEncodeDate goes the other way by counting leap days. The time of day is
 * handled apart, as whole milliseconds, so rounding is done once before hours, minutes and seconds
 * are cut out. IncMonth decodes, shifts and encodes again, and RptNow builds its serial from the
 * system clock.
 */
#include "foundation/date_serial.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "foundation/number_text.h"

namespace zorva {

const int MonthDays[2][13] = {
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

namespace {

constexpr int64_t kDaysToEpoch = 693594;  // 0000-12-31 to 1899-12-30
constexpr int64_t kMsPerDay = 86400000;

bool IsLeapYear64(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

struct CivilDate {
    int year = 0, month = 0, day = 0, dayOfWeek = 0;
};

CivilDate Decode(DateSerial serial) {
    CivilDate c;
    const int64_t whole = TruncToInt64(serial);
    // Past this the year would no longer fit an int (about two billion years).
    if (whole < 1 - kDaysToEpoch || whole > int64_t{730000000000}) return c;
    // Serial 36526 becomes 730120, which is 730119 days after 0001-01-01. Four 400-year spans
    // leave 145731 days, three centuries 36159, 24 four-year spans 1095 and three years 0, so the
    // date is 1 January of 1 + 1600 + 300 + 96 + 3 = 2000.
    int64_t t = whole + kDaysToEpoch;  // 1 is 0001-01-01
    // Day 1 was a Monday and gives 1 % 7 + 1 = 2, counting Sunday as 1. This has to be taken
    // before t is made zero-based.
    c.dayOfWeek = static_cast<int>(t % 7 + 1);
    --t;
    int64_t year = 1 + 400 * (t / 146097);
    t %= 146097;
    int64_t centuries = t / 36524;
    t %= 36524;
    if (centuries == 4) centuries = 3, t += 36524;  // last day of a 400-year cycle
    year += 100 * centuries + 4 * (t / 1461);
    t %= 1461;
    int64_t years = t / 365;
    t %= 365;
    if (years == 4) years = 3, t += 365;  // last day of a 4-year cycle
    year += years;
    const int* lengths = MonthDays[IsLeapYear64(year)];
    int month = 1;
    while (t >= lengths[month]) t -= lengths[month++];
    c.year = static_cast<int>(year);
    c.month = month;
    c.day = static_cast<int>(t) + 1;
    return c;
}

int64_t TimeOfDayMs(DateSerial serial) {
    return RoundHalfEven(std::fabs(serial - static_cast<double>(TruncToInt64(serial))) * kMsPerDay);
}

// Rounding to whole milliseconds first keeps a gap of one second, which doubles may hold as
// slightly less, from being cut to 0 by the callers' division.
int64_t MsBetween(DateSerial a, DateSerial b) { return RoundHalfEven(std::fabs((a - b) * kMsPerDay)); }

}  // namespace

bool IsLeapYear(int year) { return IsLeapYear64(year); }

bool TryEncodeDate(int year, int month, int day, DateSerial& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    const int* lengths = MonthDays[IsLeapYear(year)];
    if (day < 1 || day > lengths[month]) return false;
    int64_t days = day;
    for (int m = 1; m < month; ++m) days += lengths[m];
    const int64_t y = year - 1;
    // For 2000-03-01 days is 1 + 31 + 29 = 61 and the 1999 full years before it have 729635 + 499
    // - 19 + 4 = 730119 days; less the epoch offset that is 36586.
    out = static_cast<double>(days + 365 * y + y / 4 - y / 100 + y / 400 - kDaysToEpoch);
    return true;
}

DateSerial EncodeDate(int year, int month, int day) {
    DateSerial serial = 0;
    return TryEncodeDate(year, month, day, serial) ? serial : 0;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& out) {
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
        millisecond < 0 || millisecond >= 1000) {
        return false;
    }
    out = static_cast<double>(hour * 3600000 + minute * 60000 + second * 1000 + millisecond) / kMsPerDay;
    return true;
}

void DecodeDate(DateSerial serial, int& year, int& month, int& day) {
    const CivilDate c = Decode(serial);
    year = c.year, month = c.month, day = c.day;
}

void DecodeDateFully(DateSerial serial, int& year, int& month, int& day, int& dayOfWeek) {
    const CivilDate c = Decode(serial);
    year = c.year, month = c.month, day = c.day, dayOfWeek = c.dayOfWeek;
}

void DecodeTime(DateSerial serial, int& hour, int& minute, int& second, int& millisecond) {
    // The value is already rounded, so the seconds cannot come out as 60: 45296789 ms splits into
    // 12:34:56.789.
    const int64_t ms = TimeOfDayMs(serial);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 - int64_t{hour} * 60);
    second = static_cast<int>(ms % 60000 / 1000);
    millisecond = static_cast<int>(ms % 1000);
}

int YearOf(DateSerial serial) { return Decode(serial).year; }
int MonthOf(DateSerial serial) { return Decode(serial).month; }
int DayOf(DateSerial serial) { return Decode(serial).day; }

int HourOf(DateSerial serial) {
    int h, n, s, ms;
    DecodeTime(serial, h, n, s, ms);
    return h;
}

int MinuteOf(DateSerial serial) {
    int h, n, s, ms;
    DecodeTime(serial, h, n, s, ms);
    return n;
}

int SecondOf(DateSerial serial) {
    int h, n, s, ms;
    DecodeTime(serial, h, n, s, ms);
    return s;
}

int DayOfTheWeek(DateSerial serial) {
    const int sundayFirst = Decode(serial).dayOfWeek;
    // Turns Sunday = 1 into Monday = 1: Monday goes from 2 to 1 and Sunday from 1 to 7. The 0 of a
    // serial without a date is passed on.
    return sundayFirst == 0 ? 0 : (sundayFirst + 5) % 7 + 1;
}

int DayOfTheYear(DateSerial serial) {
    const CivilDate c = Decode(serial);
    return static_cast<int>(TruncToInt64(serial - EncodeDate(c.year, 1, 1)) + 1);
}

DateSerial IncMonth(DateSerial serial, int64_t months) {
    const CivilDate c = Decode(serial);
    int64_t year = c.year + months / 12;
    // The remainder keeps the sign of months, so one step of 12 is enough to bring the month back
    // into range: January 2024 less one month gives 0, then December 2023.
    int64_t month = c.month + months % 12;
    if (month < 1) {
        --year, month += 12;
    } else if (month > 12) {
        ++year, month -= 12;
    }
    if (year < 1 || year > 9999) return 0;
    // 31 January 2024 plus one month becomes 29 February. A serial without a date has day 0 here,
    // which EncodeDate turns into 0.
    const int day = std::min(c.day, MonthDays[IsLeapYear64(year)][month]);
    return EncodeDate(static_cast<int>(year), static_cast<int>(month), day);
}

DateSerial IncYear(DateSerial serial, int64_t years) {
    int64_t months = 0;
    if (__builtin_mul_overflow(years, 12, &months)) return 0;  // far outside 1..9999
    return IncMonth(serial, months);
}

int64_t DaysBetween(DateSerial a, DateSerial b) { return TruncToInt64(std::fabs(a - b)); }
int64_t SecondsBetween(DateSerial a, DateSerial b) { return MsBetween(a, b) / 1000; }
int64_t MinutesBetween(DateSerial a, DateSerial b) { return MsBetween(a, b) / 60000; }
int64_t HoursBetween(DateSerial a, DateSerial b) { return MsBetween(a, b) / 3600000; }

DateSerial RptNow() {
    timeval now{};
    gettimeofday(&now, nullptr);
    const time_t seconds = now.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    const DateSerial date = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    double time = 0;
    // tm_sec may be 60 in a leap second, which TryEncodeTime would refuse; 59 keeps the rest of
    // the time.
    if (!TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                       static_cast<int>(now.tv_usec / 1000), time)) {
        time = 0;
    }
    return date + time;
}

DateSerial RptToday() { return std::trunc(RptNow()); }

}  // namespace zorva
