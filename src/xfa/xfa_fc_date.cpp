/*
 * Converts between calendar dates and FormCalc day numbers, and reads and writes dates through
 * pictures. XfaFcCallDateTime turns an id into a slot of the handler table, checks the argument
 * count and runs the handler. Text becomes a number by matching it against a picture, encoding the
 * parts as a DateSerial and shifting that by one day; the way back shifts first, then formats
 * through a translated pattern. The current date is taken in local time, but the current time of
 * day in UTC. The tables shared by these steps are constant.
 */
#include "xfa/xfa_fc_date.h"

#include <chrono>
#include <cmath>
#include <string>

#include "foundation/number_text.h"
#include "foundation/strings.h"

namespace zorva {

const std::array<const char*, 12> kLongMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};
const std::array<const char*, 12> kShortMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
};
// Indexed by style number. Entry 0 also answers for a style out of range.
const std::array<const char*, 5> XfaFcDateFmtPics = {
    "MMM D, YYYY", "M/D/YY", "MMM D, YYYY", "MMMM D, YYYY", "EEEE, MMMM D, YYYY",
};
const std::array<const char*, 5> XfaFcTimeFmtPics = {
    "h:MM:SS A", "h:MM A", "h:MM:SS A", "h:MM:SS A Z", "h:MM:SS A Z",
};

namespace {

constexpr const char* kDefaultDatePicture = "MMM D, YYYY";
constexpr double kMsPerDay = 86400000.0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Ignores the case of ASCII letters only. `at` must not exceed text.size(), or the unsigned
// subtraction wraps and the length test lets the loop read past the end.
bool StartsWithCI(std::string_view text, size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[at + i]) != LowerAscii(prefix[i])) return false;
    return true;
}

// Near the end substr returns a shorter piece, so a token that does not fit compares unequal.
bool Starts(std::string_view text, size_t at, std::string_view token) {
    return text.substr(at, token.size()) == token;
}

// One digit, and a second when one follows.
bool ReadOneOrTwoDigits(std::string_view text, size_t& p, int& out) {
    if (p >= text.size() || !IsDigit(text[p])) return false;
    out = text[p++] - '0';
    if (p < text.size() && IsDigit(text[p])) out = out * 10 + (text[p++] - '0');
    return true;
}

// `month` is 1-based, and `p` moves only on a match. No name in either table begins another, so
// the order of the tests does not affect the result.
bool ReadMonthName(std::string_view text, size_t& p, const std::array<const char*, 12>& names, int& month) {
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        if (StartsWithCI(text, p, name)) {
            month = static_cast<int>(i) + 1;
            p += name.size();
            return true;
        }
    }
    return false;
}

// Decimal digits of |value|, left-padded with '0' to `width`, '-' in front
// for negatives; never cut.
void AppendPadded(std::string& out, int64_t value, size_t width) {
    // Negating in unsigned arithmetic keeps the lowest int64_t value defined. The sign does not
    // count towards `width`: -5 at width 4 gives "-0005".
    const uint64_t mag =
        value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(mag);
    if (value < 0) out += '-';
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

bool AnyGivenNull(XfaFcArgs args) {
    for (const TXfaValue& v : args)
        if (XfaIsNullV(v)) return true;
    return false;
}

// With no argument the style is 0. Rounding is half to even, so 2.5 selects entry 2; -1 becomes
// 4294967295 and falls back to entry 0.
TXfaValue StylePicture(XfaFcArgs args, const std::array<const char*, 5>& pics) {
    if (AnyGivenNull(args)) return XfaVNull();
    uint32_t style = 0;
    // Wraps like an unsigned 32-bit number, so -1 is far out of range.
    if (!args.empty())
        style = static_cast<uint32_t>(static_cast<uint64_t>(RoundHalfEven(XfaFcAsFloat(args[0]))));
    return XfaVStr(pics[style < pics.size() ? style : 0]);
}

}  // namespace

// 1900-01-01 is serial 2 but day 1, so the two scales differ by one.
double XfaFcSerialToDay(DateSerial serial) { return serial - 1; }
DateSerial XfaFcDayToSerial(double day) { return day + 1; }

// Midnight UTC is 1, not 0. Serial 10.25 is 06:00 local; with an offset of 2 hours, 0.25 - 2/24
// leaves a sixth of a day, which gives 14400001.
int64_t XfaFcMsSinceMidnightUtc(DateSerial serial, double offsetHours) {
    // A negative serial keeps its time of day in the magnitude of the fraction.
    double f = std::fabs(serial - std::trunc(serial)) - offsetHours / 24.0;
    // Wraps into the neighbouring UTC day: 01:00 at offset 2 is -1/24, and subtracting its floor
    // of -1 gives 23/24, or 23:00.
    f -= std::floor(f);
    return RoundHalfEven(f * kMsPerDay) + 1;
}

double XfaFcDayAtClock(std::time_t epochSeconds) {
    std::tm local{};
    if (!localtime_r(&epochSeconds, &local)) return 0;
    return XfaFcSerialToDay(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
}

// 25569 is the serial of 1970-01-01. Being whole, it leaves the time of day unchanged: second 3600
// gives 1/24 of a day and the result 3600001.
int64_t XfaFcTimeAtClock(double epochSeconds) {
    const double t = epochSeconds / 86400.0 + 25569.0;
    double f = t - std::floor(t);
    if (f < 0 || f >= 1) f = 0;
    return RoundHalfEven(f * kMsPerDay) + 1;
}

// "MMM D, YYYY" becomes "mmm' 'd', 'yyyy". Text that is no token is quoted so that the formatter
// copies it instead of reading a literal "d" or "m" as a date part.
std::string XfaFcPictureToFormat(std::string_view picture) {
    static constexpr struct {
        const char* from;
        const char* to;
    } kTokens[] = {{"YYYY", "yyyy"}, {"MMMM", "mmmm"}, {"MMM", "mmm"}, {"YY", "yy"},
                   {"MM", "mm"},     {"DD", "dd"},     {"D", "d"},     {"M", "m"}};
    std::string out, pending;
    auto flush = [&] {
        if (pending.empty()) return;
        out += '\'';
        out += pending;
        out += '\'';
        pending.clear();
    };
    for (size_t i = 0; i < picture.size();) {
        bool matched = false;
        for (const auto& t : kTokens) {
            if (Starts(picture, i, t.from)) {
                // Literal text gathered so far has to go out before the token to keep its place;
                // the flush after the loop handles text at the end.
                flush();
                out += t.to;
                i += std::char_traits<char>::length(t.from);
                matched = true;
                break;
            }
        }
        if (!matched) pending += picture[i++];
    }
    flush();
    return out;
}

// On failure the outputs hold defaults or partly read values, so use them only after true. A space
// in the picture accepts any run of spaces in the text, even none. Month names ignore case, while
// other literals must match exactly.
bool XfaFcTryParseDatePicture(std::string_view picture, std::string_view text, int& year, int& month,
                              int& day) {
    year = 1899, month = 1, day = 1;
    size_t p = 0;
    size_t i = 0;
    // Longer tokens are tested first. Otherwise "MMMM" would be taken as "MMM" and then "M", which
    // wants a digit after the short name.
    while (i < picture.size()) {
        if (Starts(picture, i, "YYYY")) {
            if (p >= text.size() || !IsDigit(text[p])) return false;
            int y = 0;
            // Stopping at four digits leaves the rest to the next token: "YYYYMMDD" splits
            // "20240115" into 2024, 1 and 15. Fewer digits are taken as they stand, so "98" is
            // year 98.
            for (int n = 0; n < 4 && p < text.size() && IsDigit(text[p]); ++n) y = y * 10 + (text[p++] - '0');
            year = y;
            i += 4;
        } else if (Starts(picture, i, "YY")) {
            if (text.size() - p < 2 || !IsDigit(text[p]) || !IsDigit(text[p + 1])) return false;
            const int y = (text[p] - '0') * 10 + (text[p + 1] - '0');
            // The century turns at 50: "49" is 2049 and "50" is 1950.
            year = y >= 50 ? y + 1900 : y + 2000;
            p += 2;
            i += 2;
        } else if (Starts(picture, i, "MMMM")) {
            if (!ReadMonthName(text, p, kLongMonthNames, month)) return false;
            i += 4;
        } else if (Starts(picture, i, "MMM")) {
            if (!ReadMonthName(text, p, kShortMonthNames, month)) return false;
            i += 3;
        } else if (Starts(picture, i, "MM") || picture[i] == 'M') {
            if (!ReadOneOrTwoDigits(text, p, month)) return false;
            i += Starts(picture, i, "MM") ? 2 : 1;
        } else if (Starts(picture, i, "DD") || picture[i] == 'D') {
            if (!ReadOneOrTwoDigits(text, p, day)) return false;
            i += Starts(picture, i, "DD") ? 2 : 1;
        } else if (picture[i] == ' ') {
            while (p < text.size() && text[p] == ' ') ++p;
            while (i < picture.size() && picture[i] == ' ') ++i;
        } else {
            if (p >= text.size() || text[p] != picture[i]) return false;
            ++p;
            ++i;
        }
    }
    return true;
}

// Pattern "mmm' 'd', 'yyyy" with serial 2 gives "Jan 1, 1900". Inside quotes a doubled quote
// stands for one, and an unclosed quote runs to the end of the pattern.
std::string FormatSerialDatePicture(std::string_view pattern, DateSerial serial) {
    int year = 0, month = 0, day = 0;
    DecodeDate(serial, year, month, day);
    // Guards the name tables' index; for a month outside 1..12 the name is left out.
    const bool namedMonth = month >= 1 && month <= 12;
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        if (pattern[i] == '\'') {
            for (++i; i < pattern.size(); ++i) {
                if (pattern[i] != '\'') {
                    out += pattern[i];
                } else if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                    out += '\'';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else if (Starts(pattern, i, "yyyy")) {
            AppendPadded(out, year, 4), i += 4;
        } else if (Starts(pattern, i, "mmmm")) {
            if (namedMonth) out += kLongMonthNames[static_cast<size_t>(month - 1)];
            i += 4;
        } else if (Starts(pattern, i, "mmm")) {
            if (namedMonth) out += kShortMonthNames[static_cast<size_t>(month - 1)];
            i += 3;
        } else if (Starts(pattern, i, "yy")) {
            AppendPadded(out, year % 100, 2), i += 2;
        } else if (Starts(pattern, i, "mm")) {
            AppendPadded(out, month, 2), i += 2;
        } else if (Starts(pattern, i, "dd")) {
            AppendPadded(out, day, 2), i += 2;
        } else if (pattern[i] == 'd') {
            AppendPadded(out, day, 0), ++i;
        } else if (pattern[i] == 'm') {
            AppendPadded(out, month, 0), ++i;
        } else {
            out += pattern[i++];
        }
        // Each step adds a few bytes at most, so the check holds memory near the cap.
        XfaFcCheckResultSize("Num2Date", out.size());
    }
    return out;
}

TXfaValue XfaFcDate(XfaFcArgs) { return XfaVDate(XfaFcDayAtClock(std::time(nullptr))); }

TXfaValue XfaFcTime(XfaFcArgs) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const double seconds = std::chrono::duration<double>(now).count();
    return XfaVTime(static_cast<double>(XfaFcTimeAtClock(seconds)));
}

// A null argument gives null, but text that does not match or is no valid date gives day 0 rather
// than an error. "Jan 2, 1900" with the default picture encodes to serial 3, so day 2.
TXfaValue XfaFcDate2Num(XfaFcArgs args) {
    if (args.empty() || AnyGivenNull(args)) return XfaVNull();
    const std::string text = dstr::Trim(LAsStr(args[0]));
    const std::string picture = args.size() > 1 ? LAsStr(args[1]) : std::string(kDefaultDatePicture);
    int y = 0, m = 0, d = 0;
    DateSerial serial = 0;
    // The parser checks no ranges, so a month of 13 gets this far and TryEncodeDate has to decide.
    if (XfaFcTryParseDatePicture(picture, text, y, m, d) && TryEncodeDate(y, m, d, serial))
        return XfaVDate(XfaFcSerialToDay(serial));
    return XfaVDate(0);
}

TXfaValue XfaFcNum2Date(XfaFcArgs args) {
    if (args.empty() || AnyGivenNull(args)) return XfaVNull();
    const double n = XfaFcAsFloat(args[0]);
    const std::string picture = args.size() > 1 ? LAsStr(args[1]) : std::string(kDefaultDatePicture);
    const std::string pattern = XfaFcPictureToFormat(picture);
    const DateSerial serial = XfaFcDayToSerial(n);
    int year = 0, month = 0, day = 0;
    DecodeDate(serial, year, month, day);
    // A day number that decodes to year 0 gives empty text.
    if (year == 0) return XfaVStr("");
    return XfaVStr(FormatSerialDatePicture(pattern, serial));
}

TXfaValue XfaFcDateFmt(XfaFcArgs args) { return StylePicture(args, XfaFcDateFmtPics); }
TXfaValue XfaFcTimeFmt(XfaFcArgs args) { return StylePicture(args, XfaFcTimeFmtPics); }

// Slot n serves id 32 + n, so the order here is fixed by the ids. XfaFcIsDateTimeId repeats the
// same range and must change with it.
const std::array<XfaFcFn, 6> XfaFcDateTimeFns = {
    XfaFcDate, XfaFcDate2Num, XfaFcNum2Date, XfaFcTime, XfaFcDateFmt, XfaFcTimeFmt,
};

bool XfaFcIsDateTimeId(int id) { return id >= 32 && id <= 37; }

TXfaValue XfaFcCallDateTime(int id, XfaFcArgs args) {
    // An id below 32 wraps to a huge unsigned value, so one comparison rejects both sides. The
    // lookup further down relies on XfaFcErr not returning.
    const unsigned slot = static_cast<unsigned>(id) - 32u;
    if (slot >= XfaFcDateTimeFns.size()) {
        XfaFcErr(kXfaFcErrFunction, 0,
                 "XfaFcCallDateTime: id " + IntToStr(id) + " is not a DateTime-category builtin (32..37)");
    }
    // The handlers look at surplus arguments only for nulls, so the count limits are enforced
    // here.
    XfaFcCheckArgCount(id, args.size());
    return XfaFcDateTimeFns[slot](args);
}

}  // namespace zorva
