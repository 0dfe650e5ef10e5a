/*
 * Implements the functions that report expressions call, and finds them by name. A name becomes a
 * row index through RptFindBuiltin, and RptCallBuiltin later runs the function in that row;
 * TBuiltinTable offers the same two steps, plus the argument range, behind an interface. Most
 * functions here follow one path: return null for a null argument, convert the arguments with the
 * As...V helpers, compute, and wrap the result with an RV... helper. Arguments that a function
 * refuses itself are reported through ExprErr.
 */
#include "report/rpt_builtins.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "foundation/date_serial.h"
#include "foundation/date_text.h"
#include "foundation/number_picture.h"
#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "report/rpt_error.h"
#include "report/rpt_regex.h"

namespace zorva {

namespace {

// Codes passed to ExprErr below: 3003 for an unknown DATEDIFF unit, 3004 for a value CBOOL cannot
// read, 3006 for arguments outside a function's range and for results that grow too long.
constexpr int32_t kErrArgument = 3003;
constexpr int32_t kErrConvert = 3004;
constexpr int32_t kErrDomain = 3006;

using Args = std::vector<TRptValue>;

// Tests just the first count arguments. Functions that take more but pass 1, such as SUBSTR or
// ROUND, leave a null in the later ones to the conversion helpers.
bool AnyNull(const Args& args, size_t count) {
    for (size_t i = 0; i < count && i < args.size(); ++i) {
        if (IsNullV(args[i])) return true;
    }
    return false;
}

// Counts the space and every control byte as blank. The unsigned cast matters: where char is
// signed, UTF-8 bytes from 0x80 up would be negative and would be trimmed too.
bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The result is a view into the caller's text, so callers keep that text in a named string until
// they have copied the trimmed part.
std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlankByte(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlankByte(s.back())) s.remove_suffix(1);
    return s;
}

[[noreturn]] void TooLong() { ExprErr(kErrDomain, 0, "Result text too long"); }

// A count of bytes as the caller asked for it, as a size: 0 for nothing.
size_t ByteCount(int64_t n) { return n <= 0 ? 0 : static_cast<size_t>(n); }

// The date moved by whole months with the time of day carried over; a
// target outside the calendar stays the plain 0 IncMonth gives for it.
int64_t MillisecondsBetween(double a, double b) { return RoundHalfEven(std::fabs(a - b) * 86400000.0); }

// Whole-number rounding that keeps magnitudes beyond the 64-bit range:
// those doubles are integers already.
double RoundHalfEvenFloat(double x) {
    // Written as a negated less-than because each comparison with NaN is false, which sends NaN
    // through this early return as well.
    if (!(std::fabs(x) < 4503599627370496.0)) return x;  // 2^52; NaN too
    return static_cast<double>(RoundHalfEven(x));
}

// A group number beyond the int range is still out of range, not wrapped.
int32_t GroupIndex(int64_t group) { return std::in_range<int32_t>(group) ? static_cast<int32_t>(group) : -1; }

}  // namespace

// ---- text ----

TRptValue FnLength(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVInt(static_cast<int64_t>(AsStrV(args[0]).size()));
}

TRptValue FnUpper(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVStr(AnsiUpperCase(AsStrV(args[0])));
}

TRptValue FnLower(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVStr(AnsiLowerCase(AsStrV(args[0])));
}

TRptValue FnTrim(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const std::string s = AsStrV(args[0]);
    return RVStr(std::string(TrimRight(TrimLeft(s))));
}

TRptValue FnLTrim(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const std::string s = AsStrV(args[0]);
    return RVStr(std::string(TrimLeft(s)));
}

TRptValue FnRTrim(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const std::string s = AsStrV(args[0]);
    return RVStr(std::string(TrimRight(s)));
}

// Positions start at 1. SUBSTR("abcdef", 3, 2) gives from = 2 and returns "cd". A start below 1 is
// moved to 1 without shortening the length, so SUBSTR("abcdef", 0, 3) returns "abc".
TRptValue FnSubstr(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const std::string s = AsStrV(args[0]);
    const int64_t length = args.size() > 2 ? AsIntV(args[2]) : 2147483647;
    int64_t start = AsIntV(args[1]);
    if (start < 1) start = 1;
    // A start past the end gives empty text here; letting it through could make substr throw
    // std::out_of_range.
    if (length <= 0 || start > static_cast<int64_t>(s.size())) return RVStr(std::string());
    const size_t from = static_cast<size_t>(start - 1);
    return RVStr(s.substr(from, std::min(ByteCount(length), s.size() - from)));
}

// The text to look for comes first, the text to search second, the reverse of CONTAINS. POS("b",
// "abc") finds offset 1 and returns 2, leaving 0 free to mean not found.
TRptValue FnPos(const Args& args) {
    if (AnyNull(args, 2)) return RVNull();
    const std::string needle = AsStrV(args[0]);
    const std::string s = AsStrV(args[1]);
    // find would report an empty needle at offset 0, which would come out as position 1.
    if (needle.empty()) return RVInt(0);
    const size_t at = s.find(needle);
    return RVInt(at == std::string::npos ? 0 : static_cast<int64_t>(at) + 1);
}

TRptValue FnLeft(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    std::string s = AsStrV(args[0]);
    const size_t n = ByteCount(AsIntV(args[1]));
    if (n < s.size()) s.resize(n);
    return RVStr(std::move(s));
}

TRptValue FnRight(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    std::string s = AsStrV(args[0]);
    const size_t n = ByteCount(AsIntV(args[1]));
    // Drops the front so that the last n bytes remain: RIGHT("abcde", 2) erases 3 bytes and leaves
    // "de". A count of zero or less erases everything.
    if (n < s.size()) s.erase(0, s.size() - n);
    return RVStr(std::move(s));
}

// Pads up to width and never cuts: a text already that long comes back whole. PADL("7", 3, "0")
// needs 2 fill bytes and gives "007".
TRptValue PadCore(const Args& args, bool left) {
    if (AnyNull(args, 1)) return RVNull();
    std::string s = AsStrV(args[0]);
    const int64_t width = AsIntV(args[1]);
    const std::string pad = args.size() > 2 ? AsStrV(args[2]) : std::string();
    // The test for width <= 0 has to come first, because a negative width cast to unsigned would
    // look enormous.
    if (width <= 0 || s.size() >= static_cast<uint64_t>(width)) return RVStr(std::move(s));
    if (static_cast<uint64_t>(width) > kRptMaxBuiltinText) TooLong();
    const size_t fill = static_cast<size_t>(width) - s.size();
    // Just the first byte of the pad text is used; a missing or empty pad means a space.
    const char byte = pad.empty() ? ' ' : pad[0];
    if (left) {
        s.insert(0, fill, byte);
    } else {
        s.append(fill, byte);
    }
    return RVStr(std::move(s));
}

TRptValue FnPadL(const Args& args) { return PadCore(args, true); }
TRptValue FnPadR(const Args& args) { return PadCore(args, false); }

TRptValue FnReplace(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const std::string s = AsStrV(args[0]);
    const std::string from = AsStrV(args[1]);
    const std::string to = AsStrV(args[2]);
    // Besides having nothing to replace, an empty search text would keep the counting loop below
    // at the same offset forever.
    if (from.empty()) return RVStr(s);
    // The size check is needed just when the replacement is longer, since otherwise the result
    // cannot outgrow the source.
    if (to.size() > from.size()) {
        // Count first: each hit may add to.size() - from.size() bytes.
        size_t hits = 0;
        // Continues after each hit, so overlapping matches count once: "aaaa" holds "aa" twice.
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + from.size())) ++hits;
        const size_t growth = to.size() - from.size();
        // The division is tested first so that hits * growth cannot overflow in the second test,
        // and hits != 0 guards the division. Three hits that grow by 2 bytes each turn a 10-byte
        // text into 16 bytes.
        if (hits != 0 &&
            (growth > kRptMaxBuiltinText / hits || s.size() + hits * growth > kRptMaxBuiltinText)) {
            TooLong();
        }
    }
    return RVStr(dstr::ReplaceAll(s, from, to));
}

// An empty needle gives false here, while STARTSWITH and ENDSWITH give true for an empty text.
TRptValue FnContains(const Args& args) {
    if (AnyNull(args, 2)) return RVNull();
    const std::string needle = AsStrV(args[1]);
    return RVBool(!needle.empty() && AsStrV(args[0]).find(needle) != std::string::npos);
}

TRptValue FnStartsWith(const Args& args) {
    if (AnyNull(args, 2)) return RVNull();
    // The view points into a temporary string that lives until the end of this statement, so the
    // view must not be stored for later use.
    return RVBool(std::string_view(AsStrV(args[0])).starts_with(AsStrV(args[1])));
}

TRptValue FnEndsWith(const Args& args) {
    if (AnyNull(args, 2)) return RVNull();
    return RVBool(std::string_view(AsStrV(args[0])).ends_with(AsStrV(args[1])));
}

TRptValue FnReverse(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    std::string s = AsStrV(args[0]);
    std::reverse(s.begin(), s.end());
    return RVStr(std::move(s));
}

TRptValue FnReplicate(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const std::string s = AsStrV(args[0]);
    const int64_t n = AsIntV(args[1]);
    // Returning for empty text also keeps the division in the next test from dividing by zero.
    if (n <= 0 || s.empty()) return RVStr(std::string());
    // Dividing the limit avoids overflowing n * s.size(). For a 3-byte text the limit of 67108864
    // bytes allows 22369621 copies.
    if (static_cast<uint64_t>(n) > kRptMaxBuiltinText / s.size()) TooLong();
    const size_t count = static_cast<size_t>(n);
    std::string out;
    out.reserve(s.size() * count);
    for (size_t i = 0; i < count; ++i) out += s;
    return RVStr(std::move(out));
}

// Makes one byte from the low 8 bits of the code, not a UTF-8 character: 65 and 321 both give "A",
// and -1 gives the byte 255.
TRptValue FnChr(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const uint64_t code = static_cast<uint64_t>(AsIntV(args[0]));
    return RVStr(std::string(1, static_cast<char>(code & 0xFF)));
}

// Returns the first byte as 0 to 255; the unsigned cast keeps bytes from 0x80 up from turning
// negative. Empty text has no first byte and gives null.
TRptValue FnAsc(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const std::string s = AsStrV(args[0]);
    if (s.empty()) return RVNull();
    return RVInt(static_cast<unsigned char>(s[0]));
}

// The format comes first and the number second, and the null test covers the number alone.
TRptValue FnFormatNum(const Args& args) {
    if (IsNullV(args[1])) return RVNull();
    return RVStr(FormatFloat(AsStrV(args[0]), AsFloatV(args[1])));
}

// ---- numbers ----

TRptValue FnAbs(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    if (args[0].kind == kRptVInt) {
        // Wraps like integer negation does: the smallest value stays as it is.
        const int64_t v = args[0].integer;
        return RVInt(v < 0 ? static_cast<int64_t>(uint64_t{0} - static_cast<uint64_t>(v)) : v);
    }
    return RVFloat(std::fabs(AsFloatV(args[0])));
}

// Without digits, or with 0, the result is an integer; with any other digit count it is a float.
// Negative digits round to the left of the point: ROUND(1234, -2) uses scale 0.01, rounds 12.34 to
// 12 and divides back to 1200.
TRptValue FnRound(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const int64_t digits = args.size() > 1 ? AsIntV(args[1]) : 0;
    if (digits == 0) return RVInt(RoundHalfEven(AsFloatV(args[0])));
    // Negating in unsigned arithmetic keeps the smallest 64-bit value defined, where signed
    // negation would overflow.
    const uint64_t places =
        digits < 0 ? uint64_t{0} - static_cast<uint64_t>(digits) : static_cast<uint64_t>(digits);
    double f = 1.0;
    // Past about 309 places the factor is infinite and stays so.
    for (uint64_t i = 0; i < places && !std::isinf(f); ++i) f *= 10.0;
    const double scale = digits > 0 ? f : 1.0 / f;
    return RVFloat(RoundHalfEvenFloat(AsFloatV(args[0]) * scale) / scale);
}

TRptValue FnFloor(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    // Rounding down comes before the conversion, which alone would cut toward zero: -1.5 gives -2
    // here and -1 from TRUNC.
    return RVInt(TruncToInt64(std::floor(AsFloatV(args[0]))));
}

TRptValue FnCeil(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVInt(TruncToInt64(std::ceil(AsFloatV(args[0]))));
}

TRptValue FnTrunc(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVInt(TruncToInt64(AsFloatV(args[0])));
}

TRptValue FnSqrt(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const double x = AsFloatV(args[0]);
    // NaN is not below zero, so it passes this test and comes back as NaN.
    if (x < 0.0) ExprErr(kErrDomain, 0, "Sqrt of negative number");
    return RVFloat(std::sqrt(x));
}

// There is no null test here; nulls go to ValPow as they are.
TRptValue FnPower(const Args& args) { return ValPow(args[0], args[1]); }

TRptValue FnExp(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVFloat(std::exp(AsFloatV(args[0])));
}

TRptValue FnLn(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const double x = AsFloatV(args[0]);
    // Zero is refused along with negatives, because std::log would return minus infinity for it.
    if (x <= 0.0) ExprErr(kErrDomain, 0, "Ln requires a positive number");
    return RVFloat(std::log(x));
}

TRptValue FnLog10(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const double x = AsFloatV(args[0]);
    if (x <= 0.0) ExprErr(kErrDomain, 0, "Log10 requires a positive number");
    return RVFloat(std::log10(x));
}

TRptValue FnSin(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVFloat(std::sin(AsFloatV(args[0])));
}

TRptValue FnCos(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVFloat(std::cos(AsFloatV(args[0])));
}

TRptValue FnTan(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVFloat(std::tan(AsFloatV(args[0])));
}

namespace {

// MIN and MAX: ties keep the earlier argument, any null makes the result null.
TRptValue Extreme(const Args& args, TRptCmpOp better) {
    TRptValue best = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        // The table demands at least two arguments, so the loop runs at least once and this test
        // sees a null first argument. Later nulls are caught at the end of their own round.
        if (IsNullV(best)) return RVNull();
        const TRptValue cmp = ValCompare(better, args[i], best);
        // The strict operator is what keeps the earlier of two equal arguments. MAX(2, 5, 5) takes
        // the first 5 and leaves it in place.
        if (cmp.kind == kRptVBool && cmp.boolean) best = args[i];
        if (IsNullV(args[i])) return RVNull();
    }
    return best;
}

}  // namespace

TRptValue FnMin(const Args& args) { return Extreme(args, kRptCmpLt); }
TRptValue FnMax(const Args& args) { return Extreme(args, kRptCmpGt); }

// NaN is neither above nor below zero and therefore gives 0.
TRptValue FnSign(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const double x = AsFloatV(args[0]);
    return RVInt(x > 0.0 ? 1 : (x < 0.0 ? -1 : 0));
}

TRptValue FnPi(const Args&) { return RVFloat(3.141592653589793); }

// ---- dates ----

TRptValue FnNow(const Args&) { return RVDate(RptNow()); }
TRptValue FnToday(const Args&) { return RVDate(RptToday()); }

TRptValue FnDate3(const Args& args) {
    if (AnyNull(args, 3)) return RVNull();
    const int64_t year = AsIntV(args[0]);
    const int64_t month = AsIntV(args[1]);
    const int64_t day = AsIntV(args[2]);
    DateSerial out = 0;
    // The ranges are checked on the 64-bit values before narrowing to int; otherwise a month of
    // 4294967298 could wrap to 2 and be accepted.
    const bool inRange = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
    if (!inRange ||
        !TryEncodeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), out)) {
        ExprErr(kErrDomain, 0, "Invalid date components");
    }
    return RVDate(out);
}

// Gives a date value built from the time alone, with milliseconds set to 0. Hour 24 and second 60
// are refused rather than carried over.
TRptValue FnTime3(const Args& args) {
    if (AnyNull(args, 3)) return RVNull();
    const int64_t hour = AsIntV(args[0]);
    const int64_t minute = AsIntV(args[1]);
    const int64_t second = AsIntV(args[2]);
    double out = 0;
    const bool inRange = hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
    if (!inRange ||
        !TryEncodeTime(static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second), 0, out)) {
        ExprErr(kErrDomain, 0, "Invalid time components");
    }
    return RVDate(out);
}

TRptValue FnYear(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVInt(YearOf(AsDateV(args[0])));
}

TRptValue FnMonth(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVInt(MonthOf(AsDateV(args[0])));
}

TRptValue FnDay(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVInt(DayOf(AsDateV(args[0])));
}

TRptValue FnHour(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVInt(HourOf(AsDateV(args[0])));
}

TRptValue FnMinute(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVInt(MinuteOf(AsDateV(args[0])));
}

TRptValue FnSecond(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVInt(SecondOf(AsDateV(args[0])));
}

TRptValue FnDayOfWeek(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVInt(DayOfTheWeek(AsDateV(args[0])));
}

TRptValue FnDayOfYear(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVInt(DayOfTheYear(AsDateV(args[0])));
}

TRptValue FnAddDays(const Args& args) {
    if (AnyNull(args, 2)) return RVNull();
    const double date = AsDateV(args[0]);
    // Dates count in days, so a fraction moves the time of day: adding 1.5 moves the date by 36
    // hours.
    return RVDate(date + AsFloatV(args[1]));
}

TRptValue FnAddMonths(const Args& args) {
    if (AnyNull(args, 2)) return RVNull();
    const double date = AsDateV(args[0]);
    return RVDate(IncMonth(date, AsIntV(args[1])));
}

// Years are added as months, 2 years being 24 months, so ADDYEARS and ADDMONTHS share the rules of
// IncMonth.
TRptValue FnAddYears(const Args& args) {
    if (AnyNull(args, 2)) return RVNull();
    const double date = AsDateV(args[0]);
    int64_t months = 0;
    // Far outside the calendar either way: IncMonth's 0.
    if (__builtin_mul_overflow(AsIntV(args[1]), int64_t{12}, &months)) return RVDate(0);
    return RVDate(IncMonth(date, months));
}

int64_t CalendarMonths(double a, double b) {
    // Counts forward and negates, so swapping the dates changes just the sign. The swapped call
    // cannot take this branch again, so the recursion is one level deep.
    if (a > b) return -CalendarMonths(b, a);
    int ya = 0, ma = 0, da = 0, yb = 0, mb = 0, db = 0;
    DecodeDate(a, ya, ma, da);
    DecodeDate(b, yb, mb, db);
    int64_t months = (int64_t{yb} - ya) * 12 + (mb - ma);
    // An unfinished month does not count. From 15 March 2023 to 10 January 2024 the sum is 12 - 2
    // = 10, and day 10 before day 15 makes it 9.
    if (db < da) --months;
    return months;
}

// Months and years carry a sign, while hours, minutes and seconds come from an absolute difference
// and are the same in either order. A null date gives null even when the unit is unknown.
TRptValue FnDateDiff(const Args& args) {
    if (IsNullV(args[1]) || IsNullV(args[2])) return RVNull();
    const std::string unit = AnsiLowerCase(AsStrV(args[0]));
    const double a = AsDateV(args[1]);
    const double b = AsDateV(args[2]);
    if (unit.size() == 1) {
        switch (unit[0]) {
            case 'm':
                return RVInt(CalendarMonths(a, b));
            case 'y':
                // Integer division cuts toward zero: 23 months are 1 year and -23 months are -1
                // year.
                return RVInt(CalendarMonths(a, b) / 12);
            case 'd':
                return RVInt(DaysBetween(a, b));
            case 'h':
                return RVInt(MillisecondsBetween(a, b) / 3600000);
            // Minutes use n because m stands for months. A gap of 90 minutes is 5400000 ms, which
            // gives 90 here, 1 for h and 5400 for s.
            case 'n':
                return RVInt(MillisecondsBetween(a, b) / 60000);
            case 's':
                return RVInt(MillisecondsBetween(a, b) / 1000);
            default:
                break;
        }
    }
    // Reached by an unknown letter and by a unit that is empty or longer than one byte. No return
    // follows, so ExprErr must not come back.
    ExprErr(kErrArgument, 0, "DateDiff unit must be y/m/d/h/n/s");
}

TRptValue FnFormatDate(const Args& args) {
    if (IsNullV(args[1])) return RVNull();
    const std::string mask = AsStrV(args[0]);
    return RVStr(FormatDateTime(mask, AsDateV(args[1])));
}

TRptValue FnDateValue(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVDate(AsDateV(args[0]));
}

// ---- conversions and nulls ----

TRptValue FnCInt(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVInt(AsIntV(args[0]));
}

TRptValue FnCFloat(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    return RVFloat(AsFloatV(args[0]));
}

// A null is not passed through: it becomes a text value holding whatever AsStrV gives for it.
TRptValue FnCStr(const Args& args) { return RVStr(AsStrV(args[0])); }

// Numbers are true when not zero, but text must be one of six words. The integer 2 is true, while
// the text "2" raises 3004.
TRptValue FnCBool(const Args& args) {
    const TRptValue& v = args[0];
    switch (v.kind) {
        case kRptVNull:
            return RVNull();
        case kRptVBool:
            return v;
        case kRptVInt:
            return RVBool(v.integer != 0);
        case kRptVFloat:
            return RVBool(v.number != 0.0);  // a NaN is true
        case kRptVStr: {
            // Blanks and letter case are ignored, so " Yes " counts as true. The error below
            // quotes the text as it was given.
            const std::string word = AnsiLowerCase(TrimRight(TrimLeft(v.text)));
            if (word == "true" || word == "1" || word == "yes") return RVBool(true);
            if (word == "false" || word == "0" || word == "no") return RVBool(false);
            ExprErr(kErrConvert, 0, "Cannot convert \"" + v.text + "\" to boolean");
        }
        default:
            ExprErr(kErrConvert, 0, "Cannot convert to boolean");
    }
}

// Text that is not a number gives 0 instead of the conversion error that CFLOAT raises.
TRptValue FnVal(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    const std::string s = AsStrV(args[0]);
    double out = 0.0;
    if (!TryStrToFloat(TrimRight(TrimLeft(s)), out)) out = 0.0;
    return RVFloat(out);
}

TRptValue FnIsNull(const Args& args) { return RVBool(IsNullV(args[0])); }

TRptValue FnCoalesce(const Args& args) {
    for (const TRptValue& v : args) {
        if (!IsNullV(v)) return v;
    }
    return RVNull();
}

// The replacement is returned unchecked, so the result is null when both arguments are.
TRptValue FnIfNull(const Args& args) { return IsNullV(args[0]) ? args[1] : args[0]; }

TRptValue FnNullIf(const Args& args) {
    const TRptValue same = ValCompare(kRptCmpEq, args[0], args[1]);
    // Only a comparison that yields a boolean true gives null; any other outcome returns the first
    // argument unchanged.
    if (same.kind == kRptVBool && same.boolean) return RVNull();
    return args[0];
}

// ---- regular expressions ----

TRptValue FnRegexMatch(const Args& args) {
    if (AnyNull(args, 2)) return RVNull();
    TRptRegex regex(AsStrV(args[1]));
    return RVBool(regex.IsMatch(AsStrV(args[0])));
}

// Takes text, pattern and replacement in that order. The null test covers the text alone, and the
// pattern object is built anew on each call.
TRptValue FnRegexReplace(const Args& args) {
    if (AnyNull(args, 1)) return RVNull();
    TRptRegex regex(AsStrV(args[1]));
    return RVStr(regex.Replace(AsStrV(args[0]), AsStrV(args[2])));
}

TRptValue FnRegexExtract(const Args& args) {
    if (AnyNull(args, 2)) return RVNull();
    TRptRegex regex(AsStrV(args[1]));
    // A missing group means 0. GroupIndex then narrows the number: 4294967297 becomes -1, where a
    // plain cast would select group 1.
    const int64_t group = args.size() > 2 ? AsIntV(args[2]) : 0;
    return regex.Extract(AsStrV(args[0]), GroupIndex(group));
}

// ---- the table ----

const TRptBuiltin Builtins[70] = {
    {"LENGTH", 1, 1, FnLength},
    {"LEN", 1, 1, FnLength},
    {"UPPER", 1, 1, FnUpper},
    {"LOWER", 1, 1, FnLower},
    {"TRIM", 1, 1, FnTrim},
    {"LTRIM", 1, 1, FnLTrim},
    {"RTRIM", 1, 1, FnRTrim},
    {"SUBSTR", 2, 3, FnSubstr},
    {"POS", 2, 2, FnPos},
    {"LEFT", 2, 2, FnLeft},
    {"RIGHT", 2, 2, FnRight},
    {"PADL", 2, 3, FnPadL},
    {"PADR", 2, 3, FnPadR},
    {"REPLACE", 3, 3, FnReplace},
    {"CONTAINS", 2, 2, FnContains},
    {"STARTSWITH", 2, 2, FnStartsWith},
    {"ENDSWITH", 2, 2, FnEndsWith},
    {"REVERSE", 1, 1, FnReverse},
    {"REPLICATE", 2, 2, FnReplicate},
    {"CHR", 1, 1, FnChr},
    {"ASC", 1, 1, FnAsc},
    {"FORMATNUM", 2, 2, FnFormatNum},
    {"ABS", 1, 1, FnAbs},
    {"ROUND", 1, 2, FnRound},
    {"FLOOR", 1, 1, FnFloor},
    {"CEIL", 1, 1, FnCeil},
    {"TRUNC", 1, 1, FnTrunc},
    {"SQRT", 1, 1, FnSqrt},
    {"POWER", 2, 2, FnPower},
    {"EXP", 1, 1, FnExp},
    {"LN", 1, 1, FnLn},
    {"LOG10", 1, 1, FnLog10},
    {"SIN", 1, 1, FnSin},
    {"COS", 1, 1, FnCos},
    {"TAN", 1, 1, FnTan},
    {"MIN", 2, -1, FnMin},
    {"MAX", 2, -1, FnMax},
    {"SIGN", 1, 1, FnSign},
    {"PI", 0, 0, FnPi},
    {"NOW", 0, 0, FnNow},
    {"TODAY", 0, 0, FnToday},
    {"DATE", 3, 3, FnDate3},
    {"TIME", 3, 3, FnTime3},
    {"YEAR", 1, 1, FnYear},
    {"MONTH", 1, 1, FnMonth},
    {"DAY", 1, 1, FnDay},
    {"HOUR", 1, 1, FnHour},
    {"MINUTE", 1, 1, FnMinute},
    {"SECOND", 1, 1, FnSecond},
    {"DAYOFWEEK", 1, 1, FnDayOfWeek},
    {"DAYOFYEAR", 1, 1, FnDayOfYear},
    {"ADDDAYS", 2, 2, FnAddDays},
    {"ADDMONTHS", 2, 2, FnAddMonths},
    {"ADDYEARS", 2, 2, FnAddYears},
    {"DATEDIFF", 3, 3, FnDateDiff},
    {"FORMATDATE", 2, 2, FnFormatDate},
    {"DATEVALUE", 1, 1, FnDateValue},
    {"CINT", 1, 1, FnCInt},
    {"CFLOAT", 1, 1, FnCFloat},
    {"CSTR", 1, 1, FnCStr},
    {"CBOOL", 1, 1, FnCBool},
    {"CDATE", 1, 1, FnDateValue},
    {"VAL", 1, 1, FnVal},
    {"ISNULL", 1, 1, FnIsNull},
    {"COALESCE", 1, -1, FnCoalesce},
    {"IFNULL", 2, 2, FnIfNull},
    {"NULLIF", 2, 2, FnNullIf},
    {"REGEXMATCH", 2, 2, FnRegexMatch},
    {"REGEXREPLACE", 3, 3, FnRegexReplace},
    {"REGEXEXTRACT", 2, 3, FnRegexExtract},
};

// Must equal the length of Builtins, because RptFindBuiltin uses it as the bound of its loop.
int32_t RptBuiltinCount() { return 70; }

TRptBuiltin RptBuiltinDef(int32_t index) { return Builtins[index]; }

// Upper-cases the name once, then compares it with each row in order, so "len" gives 1 and
// "Length" gives 0. The match is exact, which is why table names must be stored in upper case.
int32_t RptFindBuiltin(const std::string& name) {
    const std::string upper = AnsiUpperCase(name);
    for (int32_t i = 0; i < RptBuiltinCount(); ++i) {
        if (upper == Builtins[i].Name) return i;
    }
    return -1;
}

TRptValue RptCallBuiltin(int32_t index, const std::vector<TRptValue>& args) {
    return Builtins[index].Fn(args);
}

namespace {

// Adapter that holds no data of its own. An id returned by Find is the row index that GetDef and
// Call expect, and neither checks it, so -1 must not be passed on.
class TBuiltinTable final : public IRptFuncTable {
public:
    int32_t Find(const std::string& name) override { return RptFindBuiltin(name); }
    void GetDef(int32_t id, int32_t& minArgs, int32_t& maxArgs) override {
        minArgs = Builtins[id].MinArgs;
        maxArgs = Builtins[id].MaxArgs;
    }
    TRptValue Call(int32_t id, const std::vector<TRptValue>& args) override {
        return RptCallBuiltin(id, args);
    }
};

}  // namespace

IRptFuncTable* RptBuiltinTable() {
    // Created on the first call and kept until the program ends. The caller gets a plain pointer
    // to it and must not delete it.
    static TBuiltinTable table;
    return &table;
}

}  // namespace zorva
