#include "xfa/xfa_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/number_text.h"
#include "support/oracle.h"

namespace zorva {
namespace {

using testsupport::RunPython;
using testsupport::SplitLines;

struct Case {
    const char* picture;
    const char* value;
    const char* expected;
};

std::string Apply(std::string_view picture, std::string_view value) {
    return XfaFormatPicture(XfaParsePictureSpec(picture).first, value);
}

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(Apply(c.picture, c.value), c.expected) << c.picture << " on \"" << c.value << "\"";
}

TEST(XfaPicture, Numbers) {
    RunCases({
        {"num{$zzz,zz9.99}", "1234.5", "$1,234.50"},
        {"num{zzz,zz9.99}", "1234.5", "1,234.50"},
        {"num{zzz,zz9.99}", "0.5", "0.50"},
        {"num{zzz,zz9.99}", "-1234.5", "-1,234.50"},
        {"num{zzz,zz9.99}", "  1234.5\t", "1,234.50"},
        // Every integer digit is written, and grouped, even past the mask.
        {"num{z,zz9}", "1234567", "1,234,567"},
        {"num{$zzz9.99}", "-3.1", "-$3.10"},
        {"num{zzz9.99CR}", "-3.1", "3.10CR"},
        {"num{zzz9.99CR}", "3.1", "3.10  "},
        {"num{zzz9.99DB}", "-3.1", "3.10DB"},
        {"num{(zzz9.99)}", "-5", "(5.00)"},
        {"num{(zzz9.99)}", "5", " 5.00 "},
        {"num{S9999}", "12", " 0012"},
        {"num{S9999}", "-12", "-0012"},
        {"num{s9999}", "12", "0012"},
        {"num{zz9%}", "0.25", "25%"},
        {"num{zzz.zz}", "0", ""},
        {"num{zz9.zz}", "2.5", "2.5"},
        {"num{999V99}", "12.345", "01234"},
        {"num{9.99E}", "12345", "1.23E+04"},
        {"num{9.99E}", "0.00012345", "1.23E-04"},
        {"num{9.99E}", "0", "0.00E+00"},
        // Literals never stand between digits.
        {"num{999-99}", "12345", "12345-"},
        {"num{'Total: 'zz9}", "12", "Total: 12"},
        // Unreadable number text stays as it is.
        {"num{zzz9}", "$5", "$5"},
        {"num{zzz9}", "1,234.50", "1,234.50"},
        {"num{zzz9}", "", ""},
        {"num{zzz9}", "12abc", "12abc"},
        {"num{zzz9}", "0x10", "0x10"},
        // Texts that read as infinite or not-a-number have no digits to show.
        {"num{zzz9}", "1e999", "1e999"},
        {"num{zzz9}", "-1e999", "-1e999"},
        {"num{zzz9}", "inf", "inf"},
        {"num{zzz9}", "nan", "nan"},
        {"num{zzz9}", "Infinity", "Infinity"},
        // Finite values whose scaling overflows are left alone as well.
        {"num{9%}", "1e307", "1e307"},
    });
}

// The fixed notation of the digit mask rounds like C's "%.*f": to nearest on
// the exact binary value, exact ties to even.
TEST(XfaPicture, DigitMaskRoundsLikePrintf) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"0.125", 2}, {"0.375", 2}, {"2.675", 2}, {"1.005", 2},
        {"2.5", 0},   {"3.5", 0},   {"1e21", 1},  {"123456.7890123", 6},
    };
    for (const auto& [text, precision] : cases) {
        double x = 0;
        ASSERT_TRUE(TryStrToFloat(text, x)) << text;
        const std::string mask = precision == 0 ? "0" : "0." + std::string(precision, '0');
        const std::string expected =
            RunPython("import sys; print('%.*f' % (int(sys.argv[2]), float(sys.argv[1])))",
                      {text, std::to_string(precision)});
        EXPECT_EQ(XfaFormatFloatDigitMask(mask, x) + "\n", expected) << mask << " " << text;
    }
}

TEST(XfaPicture, DatesAndTimes) {
    RunCases({
        {"date{MM/DD/YYYY}", "2021-03-05", "03/05/2021"},
        {"date{EEEE, MMMM D, YYYY}", "2021-03-05", "Friday, March 5, 2021"},
        {"date{EEE MMM}", "2021-03-05", "Fri Mar"},
        {"date{YY}", "2021-03-05", "21"},
        {"date{JJJ}", "2021-03-05", "064"},
        {"date{J}", "2021-03-05", "64"},
        {"date{E}", "2021-03-05", "6"},
        {"date{E}", "2021-03-07", "1"},
        {"date{G}", "2021-03-05", "AD"},
        // Weeks of the month start on Sunday; the week of the 1st is week 0.
        {"date{w}", "2021-03-06", "0"},
        {"date{w}", "2021-03-07", "1"},
        {"date{'Day' D}", "2021-03-05", "Day 5"},
        {"date{'it''s' D}", "2021-03-05", "it's 5"},
        {"date{d m y}", "2021-03-05", "d m y"},
        {"time{h:MM A}", "13:05:09", "1:05 PM"},
        {"time{h:MM A}", "00:05:09", "12:05 AM"},
        {"time{HH:MM:SS}", "00:00:00", "00:00:00"},
        {"time{H:M:S.FFF}", "09:05:07", "9:5:7.000"},
        {"time{h}", "00:00:00", "12"},
        {"time{k}", "13:00:00", "1"},
        {"time{K}", "13:00:00", "14"},
        {"time{KK}", "23:00:00", "24"},
        {"time{HH:MM zZ}", "23:59:59", "23:59 "},
        // In the datetime category 'M' is the month.
        {"datetime{YYYY-MM-DD HH:MM}", "2021-03-05 10:30:00", "2021-03-05 10:03"},
        {"datetime{D HH:SS}", "2021-03-05 10:30:09", "5 10:09"},
        // Before 1899-12-30 the time must stay on the same day.
        {"datetime{YYYY-MM-DD HH}", "1800-01-01 06:00:00", "1800-01-01 06"},
        {"date{YYYY}", "2021-03-05T10:00:00", "2021-03-05T10:00:00"},
        {"date{YYYY}", "2021-3-5", "2021-3-5"},
        {"date{YYYY}", "05.03.2021", "05.03.2021"},
        {"date{YYYY}", "2021-02-29", "2021-02-29"},
        {"date{YYYY}", "2021-0a-05", "2021-0a-05"},
        {"date{YYYY}", "", ""},
        {"time{HH}", "24:00:00", "24:00:00"},
        {"time{HH}", "10:60:00", "10:60:00"},
        {"time{HH}", "9:00:00", "9:00:00"},
    });
}

// Calendar outputs over dates from the first to the last valid year, judged
// against Python's datetime.
TEST(XfaPicture, CalendarFieldsMatchPython) {
    const std::vector<std::string> dates = {"0001-01-01", "1600-02-29", "1800-01-01", "1899-12-30",
                                            "1900-03-01", "1999-12-31", "2000-02-29", "2021-03-05",
                                            "2024-12-30", "9999-12-31"};
    const char* script =
        "import sys, datetime\n"
        "for a in sys.argv[1:]:\n"
        "    d = datetime.date.fromisoformat(a)\n"
        "    print('%s %s %s %s %03d %d %02d %d %02d %02d %04d %d %02d' % (d.strftime('%a'), "
        "d.strftime('%A'),"
        " d.strftime('%b'), d.strftime('%B'), d.timetuple().tm_yday, d.day, d.day, d.month, d.month,"
        " d.year % 100, d.year, d.isoweekday() % 7 + 1, d.isocalendar()[1]))\n";
    const std::vector<std::string> expected = SplitLines(RunPython(script, dates));
    ASSERT_EQ(expected.size(), dates.size());
    for (size_t k = 0; k < dates.size(); ++k)
        EXPECT_EQ(Apply("date{EEE EEEE MMM MMMM JJJ D DD M MM YY YYYY E WW}", dates[k]), expected[k])
            << dates[k];
}

// ISO weeks around every year end of a 28-year cycle (all weekday and leap
// combinations), judged against Python's isocalendar.
TEST(XfaPicture, IsoWeeksAtYearEnds) {
    const char* script =
        "import datetime\n"
        "for y in range(2000, 2028):\n"
        "    for off in range(-7, 8):\n"
        "        d = datetime.date(y, 1, 1) + datetime.timedelta(days=off)\n"
        "        print(d.isoformat(), '%02d' % d.isocalendar()[1])\n";
    for (const std::string& line : SplitLines(RunPython(script, {}))) {
        const std::string date = line.substr(0, 10);
        EXPECT_EQ(Apply("date{WW}", date), line.substr(11)) << date;
    }
}

TEST(XfaPicture, TextPatterns) {
    RunCases({
        {"text{999-99-9999}", "123456789", "123-45-6789"},
        {"text{999-99-9999}", "12345", "123-45-"},
        {"text{999-99-9999}", "1234567890", "123-45-6789"},
        {"text{XXX}", "ab", "ab"},
        {"text{A?A}", "abc", "a c"},
        // Symbols copy bytes without checking their class.
        {"text{AAA}", "1x2", "1x2"},
        {"text{9*9}", "1   2", "1 2"},
        {"text{9+9}", "12", "1 2"},
        {"text{99*}", "12", "12 "},
        {"text{' ('999') '}", "555", " (555) "},
        {"text{'unclosed}", "x", "unclosed"},
    });
}

TEST(XfaPicture, PictureTexts) {
    RunCases({
        // No category word, no braces or no pattern: values pass unchanged.
        {"zzz9", "12", "12"},
        {"num zzz9", "12", "12"},
        {"num{zzz9", "12", "12"},
        {"numzzz9}", "12", "12"},
        {"money{zzz9}", "12", "12"},
        {"", "12", "12"},
        {"date.short{}", "2021-03-05", "2021-03-05"},
        {"num{}", "12", "12"},
        // Text between the category word and the brace is skipped.
        {"num.integer{zzz9}", "12", "12"},
        {"NUM{9}", "7", "7"},
        {"  Num{999}  ", "7", "007"},
        {"num(en_US){999}", "7", "007"},
        {"num(en_US{999}", "7", "7"},
        {"num{999}trailing", "7", "007"},
        {"num{'{'999'}'}", "7", "{007}"},
        // Only the first accepted alternative formats.
        {"date{D MMM YYYY}|time{HH:MM}", "2021-03-05", "5 Mar 2021"},
        // A time alone sits on day 0 of the serial calendar.
        {"date{D MMM YYYY}|time{HH:MM}", "10:30:00", "30 Dec 1899"},
        {"bogus|num{999}|text{9}", "7", "007"},
        {"datetime{YYYY}", "2021-03-05", "2021"},
    });
}

TEST(XfaPicture, SpecKeepsThreeClausesAndTheLocale) {
    const TXfaPictureSpec spec = XfaParsePictureSpec("num(de){9}|bad|text{X}| date{D} |time{H}");
    EXPECT_EQ(spec.first.category, TXfaPictureCategory::Num);
    EXPECT_EQ(spec.first.locale, "de");
    ASSERT_TRUE(spec.hasSecond);
    EXPECT_EQ(spec.second.category, TXfaPictureCategory::Text);
    ASSERT_TRUE(spec.hasThird);
    EXPECT_EQ(spec.third.category, TXfaPictureCategory::Date);
    EXPECT_EQ(spec.third.pattern, "D");

    TXfaPictureClause moved = XfaParsePictureClause(TXfaPictureCategory::Num, "zz9");
    TXfaPictureClause target;
    target = std::move(moved);
    EXPECT_EQ(target.numTokens.size(), 3u);
    EXPECT_TRUE(moved.pattern.empty());
    EXPECT_TRUE(moved.numTokens.empty());

    // A category the formatter does not know leaves values alone.
    const TXfaPictureClause unknown = XfaParsePictureClause(static_cast<TXfaPictureCategory>(7), "999");
    EXPECT_EQ(XfaFormatPicture(unknown, "7"), "7");
}

// Hostile sizes: the output stays bounded and nothing turns into "inf".
TEST(XfaPicture, HostileSizesStayBounded) {
    const std::string longDigits(1 << 20, '9');
    // Over-long patterns are not applied.
    EXPECT_EQ(Apply("num{" + longDigits + "}", "7"), "7");
    EXPECT_EQ(Apply("text{" + longDigits + "}", "7"), "7");
    // A long value is read only as far as the picture reaches.
    EXPECT_EQ(Apply("text{999}", longDigits), "999");
    EXPECT_EQ(Apply("num{9}", std::string(1 << 20, '1')), std::string(1 << 20, '1'));
    EXPECT_EQ(Apply("date{D}", longDigits), longDigits);
    // The implied-decimal scale overflows: the value is left as it was.
    EXPECT_EQ(Apply("num{9V" + std::string(4000, '9') + "}", "1"), "1");
    EXPECT_EQ(Apply("num{9V" + std::string(4000, '9') + "}", "0"), "0");

    // Mantissas wider than any double: digits, never an infinity.
    for (const char* value : {"1e308", "5e-324", "1"}) {
        const std::string out = Apply("num{" + std::string(4000, '9') + ".99E}", value);
        EXPECT_EQ(out.find_first_not_of("0123456789.E+-"), std::string::npos)
            << value << ": " << out.substr(0, 40);
        EXPECT_LE(out.size(), 400u) << value;
    }
    // As Python's '%.2E' writes them.
    EXPECT_EQ(Apply("num{9.99E}", "5e-324"), "4.94E-324");
    EXPECT_EQ(Apply("num{9.99E}", "1.7976931348623157e308"), "1.80E+308");
}

}  // namespace
}  // namespace zorva
