/*
 * Checks dates held as one double: the whole part counts days from 1899-12-30 and the size of the
 * fraction is the time of day, also for negative values. The first tests set encoding and decoding
 * against known dates, then against each other over the whole range from year 1 to 9999. Later
 * ones cover time of day, month and year steps, elapsed units, and the text writer and reader,
 * which are finally run back to back. Expected values are fixed or computed in place, so the tests
 * share no state and run in any order, and only the last one reads the clock.
 */
#include "foundation/date_serial.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/date_text.h"

namespace zorva {
namespace {

struct Ymd {
    int y, m, d;
    bool operator==(const Ymd&) const = default;
};

// Gathers the three output arguments into one value that EXPECT_EQ can compare whole. A fraction
// in the serial is cut toward zero, so -1.25 gives day -1, 1899-12-29.
Ymd DateOf(DateSerial serial) {
    Ymd r{};
    DecodeDate(serial, r.y, r.m, r.d);
    return r;
}

// Day numbers and ISO weekdays (1 Monday .. 7 Sunday) from an independent
// proleptic Gregorian calendar.
TEST(DateSerials, KnownDays) {
    struct Case {
        Ymd date;
        double serial;
        int isoWeekday;
    } cases[] = {
        {{1899, 12, 30}, 0, 6},       {{1900, 1, 1}, 2, 1},        {{2000, 1, 1}, 36526, 6},
        {{2024, 1, 1}, 45292, 1},     {{2024, 3, 5}, 45356, 2},    {{1, 1, 1}, -693593, 1},
        {{9999, 12, 31}, 2958465, 5}, {{1600, 2, 29}, -109512, 2}, {{1752, 9, 14}, -53797, 4},
        {{2400, 12, 31}, 182988, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.date.y, c.date.m, c.date.d), c.serial) << c.serial;
        EXPECT_EQ(DateOf(c.serial), c.date) << c.serial;
        EXPECT_EQ(DayOfTheWeek(c.serial), c.isoWeekday) << c.serial;
    }
    // This weekday count differs from the ISO one above: Saturday is 7 here and 6 there.
    int y, m, d, dow;
    DecodeDateFully(0, y, m, d, dow);
    EXPECT_EQ(dow, 7);  // Sunday-first count: 1899-12-30 is a Saturday
    // One day before 0001-01-01, the first valid day, every output becomes 0.
    DecodeDateFully(-693594, y, m, d, dow);
    EXPECT_EQ(Ymd(y, m, d), Ymd(0, 0, 0));
    EXPECT_EQ(dow, 0);
}

TEST(DateSerials, InvalidDatesAndLeapYears) {
    for (int year : {2024, 2000, 2400, 4, 1600}) EXPECT_TRUE(IsLeapYear(year)) << year;
    for (int year : {2023, 1900, 2100, 1, 1700}) EXPECT_FALSE(IsLeapYear(year)) << year;
    // EncodeDate reports failure as 0, which is also the serial of 1899-12-30. Comparing with 0
    // therefore proves success only for other dates.
    EXPECT_NE(EncodeDate(2024, 2, 29), 0);
    EXPECT_NE(EncodeDate(2000, 2, 29), 0);
    const Ymd invalid[] = {{2024, 2, 30}, {1900, 2, 29}, {2023, 2, 29}, {2024, 13, 1}, {2024, 0, 1},
                           {2024, 4, 31}, {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (const auto& c : invalid) {
        // 77 is a marker: a rejected date must leave the caller's variable as it was.
        DateSerial serial = 77;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, serial)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(serial, 77);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), 0);
    }
}

// Every day of the valid range decodes back to itself and follows the day
// before it, across all month, leap-day and 400-year cycle boundaries.
TEST(DateSerials, WholeRangeIsContinuous) {
    Ymd previous = DateOf(-693593);
    for (int serial = -693592; serial <= 2958465; ++serial) {
        const Ymd now = DateOf(serial);
        // ASSERT ends the test at the first bad day; EXPECT could report millions of failures over
        // this range.
        ASSERT_EQ(EncodeDate(now.y, now.m, now.d), serial);
        const bool nextDay = now.y == previous.y && now.m == previous.m && now.d == previous.d + 1;
        const bool nextMonth = now.y == previous.y && now.m == previous.m + 1 && now.d == 1;
        const bool nextYear = now.y == previous.y + 1 && now.m == 1 && now.d == 1;
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << serial;
        previous = now;
    }
    // Decoding is wider than encoding here, since TryEncodeDate refuses 10000-01-01.
    EXPECT_EQ(DateOf(2958466), (Ymd{10000, 1, 1}));  // the calendar continues past 9999
}

TEST(DateSerials, TimeOfDay) {
    // Times are rounded to the nearest millisecond: 0.999999 of a day is 86399.9136 s, hence 914
    // ms. Rounding up to a full day is not carried into the date, so 1 - 1e-10 reads as hour 24.
    struct Case {
        double serial;
        int h, n, s, ms;
    } cases[] = {
        {0.5, 12, 0, 0, 0},       {-1.25, 6, 0, 0, 0},
        {45292.75, 18, 0, 0, 0},  {1.0 / 86400 / 1000 * 1500, 0, 0, 1, 500},
        {1 - 1e-10, 24, 0, 0, 0}, {0.999999, 23, 59, 59, 914},
    };
    for (const auto& c : cases) {
        int h, n, s, ms;
        DecodeTime(c.serial, h, n, s, ms);
        EXPECT_EQ(h, c.h) << c.serial;
        EXPECT_EQ(n, c.n) << c.serial;
        EXPECT_EQ(s, c.s) << c.serial;
        EXPECT_EQ(ms, c.ms) << c.serial;
    }
    EXPECT_EQ(DateOf(-1.25), (Ymd{1899, 12, 29}));
    EXPECT_EQ(HourOf(45292.5), 12);
    EXPECT_EQ(MinuteOf(45292.5 + 90.0 / 1440), 30);
    EXPECT_EQ(SecondOf(45292.5 + 7.0 / 86400), 7);

    double fraction = 77;
    EXPECT_TRUE(TryEncodeTime(23, 59, 59, 999, fraction));
    EXPECT_DOUBLE_EQ(fraction, 86399999.0 / 86400000);
    EXPECT_TRUE(TryEncodeTime(6, 0, 0, 0, fraction));
    EXPECT_EQ(fraction, 0.25);
    // The successful calls overwrote the marker, so it is set again before the four failing ones.
    fraction = 77;
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, fraction));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, fraction));
    EXPECT_FALSE(TryEncodeTime(0, 0, -1, 0, fraction));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, fraction));
    EXPECT_EQ(fraction, 77);
}

TEST(DateSerials, CalendarArithmetic) {
    EXPECT_EQ(DayOfTheYear(EncodeDate(2024, 12, 31)), 366);
    EXPECT_EQ(DayOfTheYear(EncodeDate(2023, 12, 31) + 0.9), 365);
    EXPECT_EQ(DayOfTheYear(EncodeDate(2024, 3, 1)), 61);

    // The day is cut to the length of the target month: January 31 plus 13 months lands in
    // February 2025 and becomes the 28th. Negative counts cross year ends the same way.
    struct Case {
        Ymd from;
        int64_t months;
        Ymd to;
    } cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}},  {{2024, 1, 31}, -1, {2023, 12, 31}},
        {{2024, 1, 31}, 13, {2025, 2, 28}}, {{2024, 1, 31}, -14, {2022, 11, 30}},
        {{2024, 5, 15}, 0, {2024, 5, 15}},  {{2024, 12, 1}, 1, {2025, 1, 1}},
        {{2024, 1, 1}, -1, {2023, 12, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateOf(IncMonth(EncodeDate(c.from.y, c.from.m, c.from.d), c.months)), c.to) << c.months;
    }
    // Leaving the years 1 to 9999 in either direction gives 0, the same failure value as
    // EncodeDate.
    EXPECT_EQ(IncMonth(EncodeDate(9999, 12, 1), 1), 0);
    EXPECT_EQ(IncMonth(EncodeDate(1, 1, 1), -1), 0);
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15) + 0.75, 1), EncodeDate(2024, 2, 15));  // time of day is lost
    EXPECT_EQ(DateOf(IncYear(EncodeDate(2024, 2, 29), 1)), (Ymd{2025, 2, 28}));
    // Twelve times this count does not fit in 64 bits, and the result must still be 0.
    EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29), INT64_MAX), 0);

    // The differences ignore argument order and drop the unfinished unit: 119 seconds is 1 minute,
    // 2.9 days is 2.
    const double a = 45292.25;
    EXPECT_EQ(SecondsBetween(a, a + 1.5 / 86400), 1);
    EXPECT_EQ(SecondsBetween(a + 1.5 / 86400, a), 1);
    EXPECT_EQ(MinutesBetween(a, a + 119.0 / 86400), 1);
    EXPECT_EQ(HoursBetween(a, a + 0.5), 12);
    EXPECT_EQ(DaysBetween(a, a - 2.9), 2);
}

TEST(DateText, FormatsPictures) {
    // Picture letters work in either case, and the length of a run selects the padding: "d" gives
    // 5, while "dd" and "ddd" give 05. "Y" writes two year digits and "yyy" four. "m" is the month
    // and "n" the minute; brackets, quotes and other characters are copied.
    struct Case {
        const char* picture;
        double serial;
        const char* text;
    } cases[] = {
        {"yyyy-mm-dd hh:nn:ss", 45292.5, "2024-01-01 12:00:00"},
        {"d/m/yy", 45356, "5/3/24"},
        {"ddd", 45356, "05"},
        {"MMM dD", 45356, "03 05"},
        {"h:n:s", 0.3, "7:12:0"},
        {"Y yyy", EncodeDate(5, 6, 7), "05 0005"},
        {"[at] \"x\" ", 45356, "[at] \"x\" "},
        {"", 45356, ""},
        {"xXx-d", 45356, "xXx-5"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.picture, c.serial), c.text) << c.picture;
    // A long run of one literal character is copied as it stands; read
    // once, it takes no longer than any other text of its length.
    const std::string run(1000000, 'x');
    EXPECT_EQ(FormatDateTime(run, 45356), run);
}

TEST(DateText, ReadsDatesAndTimes) {
    const double date = EncodeDate(2024, 3, 5);
    // Digits after the point count milliseconds and are no decimal fraction: "1:2.5" is 1 h, 2 min
    // and 0.005 s. Before the epoch the time is subtracted from the day, so 06:00 on day -1 is -1
    // - 0.25. With AM or PM the hour must be 1 to 12, and a time needs at least hours and minutes.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"2024-3-5", true, date},
        {" \t2024-03-05 14:30\t ", true, date + 14.5 / 24},
        {"2:05:09.123 pm", true, (0.123 + 9 + 3600 * 14 + 60 * 5) / 86400},
        {"12:30 AM", true, 0.5 / 24},
        {"12:00pm", true, 0.5},
        {"1899-12-29 06:00", true, -1.25},
        {"0:00", true, 0},
        {"1:2.5", true, (0.005 + 120 + 3600) / 86400},
        {"2024-02-30", false, 0},
        {"24:00", false, 0},
        {"13:00 PM", false, 0},
        {"0:00 AM", false, 0},
        {"12345-01-01", false, 0},
        {"2024-03-05T14:30", false, 0},
        {"2024-03-05 14", false, 0},
        {"12:60", false, 0},
        {"1:2:", false, 0},
        {"1:2.", false, 0},
        {"14:30 x", false, 0},
        {"2024", false, 0},
        {"", false, 0},
        {"  ", false, 0},
    };
    for (const auto& c : cases) {
        double v = 77;
        EXPECT_EQ(TryStrToDateTime(c.text, v), c.ok) << c.text;
        if (c.ok) {
            // The expected sums may round differently from the reader's own arithmetic, so a few
            // last-place units of difference are allowed.
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        } else {
            EXPECT_EQ(v, 77) << c.text;
        }
    }
}

// What the picture writes, the reader takes back, also before the epoch.
TEST(DateText, WrittenTextReadsBack) {
    // Each serial falls on a whole second, because the picture writes no milliseconds. The last
    // two lie on the first and last valid days, and year 1 relies on "yyyy" padding it to 0001.
    for (double serial : {45292.5, 45356.0 + 51330.0 / 86400, -1.25, -693593.0, 2958465.0 + 0.25}) {
        const std::string text = FormatDateTime("yyyy-mm-dd hh:nn:ss", serial);
        double back = 0;
        ASSERT_TRUE(TryStrToDateTime(text, back)) << text;
        EXPECT_DOUBLE_EQ(back, serial) << text;
    }
}

TEST(DateSerials, NowIsTodayPlusTime) {
    // Today is read first, so now cannot be smaller even if midnight passes between the calls. In
    // that case now is slightly above today + 1, which is why the upper bound is today + 2.
    const double today = RptToday();
    const double now = RptNow();
    EXPECT_GT(today, EncodeDate(2020, 1, 1));
    EXPECT_EQ(today, static_cast<double>(static_cast<int64_t>(today)));
    EXPECT_GE(now, today);
    EXPECT_LT(now, today + 2);
}

}  // namespace
}  // namespace zorva
