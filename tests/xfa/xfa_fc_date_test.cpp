/*
 * The date and time built-ins are called directly, without compiling a script, and their results
 * are compared with fixed values or with figures computed by Python. Dates are day numbers in
 * which 1 is 1900-01-01, and times are milliseconds since midnight plus 1. Tests that need
 * reference days get them from PythonDays first and then index into the returned list. The clock
 * test passes fixed instants to the conversion functions, so that only a few range checks depend
 * on the current time.
 */
#include "xfa/xfa_fc_date.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace zorva {
namespace {

const TXfaValue N = XfaVNull();
TXfaValue I(int64_t v) { return XfaVInt(v); }
TXfaValue F(double v) { return XfaVFloat(v); }
TXfaValue S(const std::string& v) { return XfaVStr(v); }

// The name is turned into a table id, and the id selects the function. Only date and time names
// fit here, because XfaFcCallDateTime raises an error for an id such as 31 that lies outside
// 32..37.
TXfaValue Call(const char* name, const std::vector<TXfaValue>& args) {
    return XfaFcCallDateTime(XfaFcFindBuiltin(name), args);
}

// FormCalc day numbers of ISO dates, as python's proleptic Gregorian
// calendar counts them from 1899-12-31.
std::vector<double> PythonDays(const std::vector<std::string>& isoDates) {
    // The base date itself counts as 0 and earlier dates are negative, so 1899-12-30 gives -1. The
    // year 1900 has no February 29 in this calendar: 1900-02-28 is 59 and 1900-03-01 is 60.
    const std::string out = testsupport::RunPython(
        "import sys, datetime\n"
        "base = datetime.date(1899, 12, 31)\n"
        "for a in sys.argv[1:]:\n"
        "    print((datetime.date.fromisoformat(a) - base).days)\n",
        isoDates);
    std::vector<double> days;
    // The script prints one number per argument in argument order, which lets callers match
    // results to dates by index.
    for (const std::string& line : testsupport::SplitLines(out)) days.push_back(std::stod(line));
    return days;
}

TEST(XfaFcDate, Num2DateFormatsThroughFormCalcPictures) {
    // Day -693594 is 0001-01-01, so -693595 is the first number below the calendar and yields
    // empty text.
    struct {
        std::vector<TXfaValue> args;
        const char* want;
    } cases[] = {
        {{I(1)}, "Jan 1, 1900"},
        {{I(0)}, "Dec 31, 1899"},
        {{I(-693595)}, ""},  // before year 1
        {{I(44259), S("YYYY-MM-DD")}, "2021-03-05"},
        {{I(44259), S("MMMM DD")}, "March 05"},
        {{I(44259)}, "Mar 5, 2021"},
        {{F(44259.9)}, "Mar 5, 2021"},                   // the fraction is dropped
        {{I(44259), S("DD 'de' MMMM")}, "05 5e March"},  // quotes are ordinary bytes
        {{I(44259), S("M/D/YY")}, "3/5/21"},
        {{S(" 44259 "), S("YYYY")}, "2021"},
        {{F(1e300)}, ""},  // far beyond any calendar
    };
    for (const auto& c : cases) {
        const TXfaValue got = Call("Num2Date", c.args);
        // A day that cannot be shown still gives a string, not null, so the kind is checked as
        // well as the text.
        EXPECT_EQ(got.kind, kXfaVString) << c.want;
        EXPECT_EQ(got.text, c.want);
    }
    EXPECT_EQ(XfaFcPictureToFormat("MMM D, YYYY"), "mmm' 'd', 'yyyy");
    // Blanks come out quoted, but the picture's own quotes do not protect the letters between
    // them. The d of "de" is left bare and prints the day, which explains the 5e in the case
    // above.
    EXPECT_EQ(XfaFcPictureToFormat("DD 'de' MMMM"), "dd' 'de' 'mmmm");
}

TEST(XfaFcDate, DayNumbersAgreeWithPythonBothWays) {
    // Around the 1900 non-leap day, the base, a recent date, the ends of the calendar.
    const std::vector<std::string> iso = {"1900-02-28", "1900-03-01", "1899-12-30", "2000-02-29",
                                          "2021-03-05", "0001-01-01", "9999-12-31"};
    const std::vector<double> days = PythonDays(iso);
    // Stopping here keeps the loop from reading past the end of days if Python returned fewer
    // lines.
    ASSERT_EQ(days.size(), iso.size());
    for (size_t i = 0; i < iso.size(); ++i) {
        EXPECT_EQ(Call("Num2Date", {F(days[i]), S("YYYY-MM-DD")}).text, iso[i]);
        EXPECT_TRUE(Call("Date2Num", {S(iso[i]), S("YYYY-MM-DD")}) == XfaVDate(days[i])) << iso[i];
    }
}

TEST(XfaFcDate, Date2NumReadsPicturesAndTwoDigitYears) {
    // The cases below refer to these dates by index, so a new date belongs at the end of the list.
    const std::vector<double> d = PythonDays(
        {"1900-01-01", "2021-03-05", "2049-03-05", "1950-03-05", "1899-03-05", "2021-12-01", "1899-01-01"});
    ASSERT_EQ(d.size(), 7u);
    // Text that does not match gives date 0, while a null argument gives null. Parts the picture
    // omits default to 1899, month 1 and day 1, so "Mar 5" becomes 1899-03-05. A single M takes up
    // to two digits, which is why "32021" is read as month 32 and fails.
    struct {
        std::vector<TXfaValue> args;
        TXfaValue want;
        const char* note;
    } cases[] = {
        {{S("Jan 1, 1900")}, XfaVDate(d[0]), "default picture"},
        {{S("Feb 30, 2001")}, XfaVDate(0), "no such day"},
        {{S("  Mar 5, 2021  ")}, XfaVDate(d[1]), "trimmed"},
        {{S("mar 5, 2021")}, XfaVDate(d[1]), "month names ignore case"},
        {{S("Mar 5, 2021 and more")}, XfaVDate(d[1]), "trailing text ignored"},
        {{S("03/05/21"), S("MM/DD/YY")}, XfaVDate(d[1]), "two-digit year below 50"},
        {{S("03/05/49"), S("MM/DD/YY")}, XfaVDate(d[2]), "49 is 2049"},
        {{S("03/05/50"), S("MM/DD/YY")}, XfaVDate(d[3]), "50 is 1950"},
        {{S("3/5/2"), S("MM/DD/YY")}, XfaVDate(0), "YY needs two digits"},
        {{S("5 3 2021"), S("D  M YYYY")}, XfaVDate(d[1]), "blank runs"},
        {{S("5   32021"), S("D  M YYYY")}, XfaVDate(0), "M then reads 32"},
        {{S("5   3 2021"), S("D  M YYYY")}, XfaVDate(d[1]), "many blanks"},
        {{S("2021-03-05"), S("YYYY-MM-DD")}, XfaVDate(d[1]), "ISO"},
        {{S("Mar 5"), S("MMM D")}, XfaVDate(d[4]), "no year: 1899"},
        {{S("December 1, 2021"), S("MMMM D, YYYY")}, XfaVDate(d[5]), "long month"},
        {{S("Dec 1, 2021"), S("MMMM D, YYYY")}, XfaVDate(0), "short name for a long one"},
        {{S("2021-03-05"), S("yyyy-MM-DD")}, XfaVDate(0), "lower-case letters are literals"},
        {{S("")}, XfaVDate(0), "empty text"},
        {{S("anything"), S("")}, XfaVDate(d[6]), "an empty picture gives 1899-01-01"},
        {{N}, N, "null date"},
        {{S("x"), N}, N, "null picture"},
        {{S("Mar 5, 2021"), S("MMM D, YYYY"), N}, N, "null locale"},
    };
    for (const auto& c : cases) EXPECT_TRUE(Call("Date2Num", c.args) == c.want) << c.note;
}

TEST(XfaFcDate, StylePicturesAndConversionErrors) {
    // A style with a fraction is rounded before the lookup, and styles such as 7 or -1 fall back
    // to the default picture. A null second argument makes the result null even when the style is
    // valid.
    struct {
        const char* fn;
        std::vector<TXfaValue> args;
        TXfaValue want;
    } cases[] = {
        {"DateFmt", {}, S("MMM D, YYYY")},
        {"DateFmt", {I(4)}, S("EEEE, MMMM D, YYYY")},
        {"DateFmt", {I(7)}, S("MMM D, YYYY")},
        {"DateFmt", {I(-1)}, S("MMM D, YYYY")},
        {"DateFmt", {F(2.5)}, S("MMM D, YYYY")},
        {"DateFmt", {F(3.5)}, S("EEEE, MMMM D, YYYY")},  // 3.5 rounds to even 4
        {"DateFmt", {I(1), N}, N},
        {"TimeFmt", {I(1)}, S("h:MM A")},
        {"TimeFmt", {I(3)}, S("h:MM:SS A Z")},
        {"TimeFmt", {N}, N},
    };
    for (const auto& c : cases) EXPECT_TRUE(Call(c.fn, c.args) == c.want) << c.fn << " " << c.want.text;

    // Text that is no number raises an error here, unlike Date2Num, which answers unreadable date
    // text with 0.
    struct {
        const char* fn;
        std::vector<TXfaValue> args;
        const char* message;
    } errors[] = {
        {"Num2Date", {S("abc")}, "Cannot convert string \"abc\" to a number"},
        {"DateFmt", {S("x")}, "Cannot convert string \"x\" to a number"},
        {"TimeFmt", {S("x")}, "Cannot convert string \"x\" to a number"},
    };
    for (const auto& c : errors) {
        try {
            Call(c.fn, c.args);
            ADD_FAILURE() << c.fn << " did not raise";
        } catch (const EXfaFcError& e) {
            EXPECT_EQ(e.kind, kXfaFcErrNumber);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    try {
        // The id is passed directly because 31 lies just below the accepted range.
        XfaFcCallDateTime(31, {});
        ADD_FAILURE() << "id 31 accepted";
    } catch (const EXfaFcError& e) {
        EXPECT_EQ(e.kind, kXfaFcErrFunction);
        EXPECT_STREQ(e.what(), "XfaFcCallDateTime: id 31 is not a DateTime-category builtin (32..37)");
    }
}

TEST(XfaFcDate, ClockFunctionsAgreeWithPythonAtFixedInstants) {
    // 2021-03-05 13:01:01.5 UTC, and an instant near a day's end.
    const std::vector<std::string> instants = {"1614949261.5", "1614988799.9996"};
    // The day is taken in the machine's local zone but the milliseconds in UTC, and both sides
    // must follow that split. The first instant is 46861.5 seconds into the UTC day, giving
    // 46861501. The second rounds up to a full 86400000 ms, giving 86400001.
    const std::string out = testsupport::RunPython(
        "import sys, datetime\n"
        "base = datetime.date(1899, 12, 31)\n"
        "for a in sys.argv[1:]:\n"
        "    t = float(a)\n"
        "    local = datetime.datetime.fromtimestamp(int(t // 1)).date()\n"
        "    ms = round((t % 86400) * 1000)\n"
        "    print((local - base).days, ms + 1)\n",
        instants);
    const std::vector<std::string> lines = testsupport::SplitLines(out);
    ASSERT_EQ(lines.size(), instants.size());
    for (size_t i = 0; i < instants.size(); ++i) {
        const double t = std::stod(instants[i]);
        const size_t blank = lines[i].find(' ');
        EXPECT_EQ(XfaFcDayAtClock(static_cast<std::time_t>(t)), std::stod(lines[i].substr(0, blank)));
        EXPECT_EQ(XfaFcTimeAtClock(t), std::stoll(lines[i].substr(blank + 1))) << instants[i];
    }
    // Shape of the live clock.
    const TXfaValue now = Call("Time", {});
    EXPECT_EQ(now.kind, kXfaVTime);
    EXPECT_GE(now.number, 1);
    // The limit is one above a day's milliseconds plus nothing more: 86400000 is reached by
    // rounding just before midnight, and the count starts at 1.
    EXPECT_LE(now.number, 86400001);
    const TXfaValue today = Call("Date", {});
    EXPECT_EQ(today.kind, kXfaVDate);
    // Day 44259 is 2021-03-05, so this holds on a machine whose clock is set later than that.
    EXPECT_GT(today.number, 44259);
    // 06:00 local in a zone two hours east is 04:00 UTC.
    EXPECT_EQ(XfaFcMsSinceMidnightUtc(44260.25, 2), 4 * 3600000 + 1);
    // Eight hours before 06:00 falls on the previous day, so the result wraps round to 22:00
    // instead of going negative.
    EXPECT_EQ(XfaFcMsSinceMidnightUtc(44260.25, 8), 22 * 3600000 + 1);
}

}  // namespace
}  // namespace zorva
