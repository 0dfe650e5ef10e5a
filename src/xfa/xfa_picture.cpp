/*
 * Turns XFA picture clauses into tokens and uses those tokens to format raw field values as
 * display text. XfaParsePictureSpec splits a text into up to three alternatives and hands the
 * pattern of each to XfaParsePictureClause, which picks the lexer by category and stores the
 * tokens in the clause. XfaFormatPicture later takes such a clause and a value and dispatches by
 * the same category to the text, number or date formatter. The number path builds a digit mask of
 * '0' and '#' first and lets XfaFormatFloatDigitMask write the digits. A number or date value that
 * cannot be read comes back unchanged instead of raising an error. No state is kept between calls;
 * everything a formatter needs is in the clause.
 */
#include "xfa/xfa_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "foundation/date_serial.h"
#include "foundation/date_text.h"
#include "foundation/number_text.h"

namespace zorva {

using xfa_pic::ScanQuotedRun;
using xfa_pic::StartsTextCI;
using xfa_pic::TrimStr;

namespace {

// Indexed by month - 1. The names are English whatever locale the clause carries.
const char* const kShortMonth[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonth[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
// Indexed Sunday first from 1 to 7. Slot 0 is empty so that a weekday of 0 prints nothing instead
// of reading a wrong name.
const char* const kShortDay[8] = {"", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDay[8] = {"",          "Sunday",   "Monday", "Tuesday",
                                 "Wednesday", "Thursday", "Friday", "Saturday"};

// Highest fraction precision written; beyond it a double has no digits left.
constexpr size_t kMaxFractionDigits = 15;

// Most integer digits a mantissa can have: 10^308 is the last power of ten
// a double holds.
constexpr size_t kMaxMantissaDigits = 308;

// Compares against fixed ASCII characters, so neither the host's locale nor bytes of a multi-byte
// character affect trimming.
bool IsTrimBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "%.*f" without the host's locale: digits of the exact binary value rounded
// to nearest, ties to even.
std::string PrintFixed(double x, int precision) {
    char buf[400];  // 309 integer digits, point, 15 decimals, sign
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, precision);
    // A finite double with at most 15 decimals fits the buffer; raising the highest precision
    // means enlarging buf as well, or large numbers would end up here as "0".
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

// Pads on the left with zeros up to width and never cuts: 7 with width 3 gives "007", 1234 with
// width 3 stays "1234", and width 0 means no padding. Callers pass values that are not negative,
// since a minus sign would end up behind the zeros.
void AppendPadded(std::string& out, int64_t value, size_t width) {
    const std::string digits = IntToStr(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

// ---- Digit masks ---------------------------------------------------------

// x scaled by 10^-e in steps that neither overflow nor underflow for the
// exponents a double can produce.
double ScaleByPowerOfTen(double x, int64_t e) {
    // A single power would leave the range of a double for tiny numbers. With e = -320, 10^320 is
    // infinite, so x is first multiplied by 1e300 and then by 10^20.
    while (e > 300) {
        x /= 1e300;
        e -= 300;
    }
    while (e < -300) {
        x *= 1e300;
        e += 300;
    }
    return e >= 0 ? x / std::pow(10.0, static_cast<double>(e)) : x * std::pow(10.0, static_cast<double>(-e));
}

// Formats x by a mask with an exponent at ePos: "0.00E+00" turns 1234 into "1.23E+03". The caller
// has checked that a sign character follows the E, so ePos + 1 is a valid index. x must not be
// negative because its logarithm is taken. In this form '#' counts like '0', trailing zeros stay,
// and commas in the mantissa are ignored.
std::string FormatExponentMask(std::string_view mask, size_t ePos, double x) {
    const std::string_view mantissa = mask.substr(0, ePos);
    const char eChar = mask[ePos];
    const char signChar = mask[ePos + 1];
    size_t width = 0;
    // The zeros after the sign give the least number of exponent digits, at most 4. Anything
    // behind them in the mask is not read.
    for (size_t k = ePos + 2; k < mask.size() && mask[k] == '0' && width < 4; ++k) ++width;
    if (width == 0) width = 1;

    size_t intPositions = 0;
    size_t fracPositions = 0;
    bool afterPoint = false;
    for (char c : mantissa) {
        if (c == '.') {
            afterPoint = true;
        } else if ((c == '0' || c == '#') && afterPoint) {
            ++fracPositions;
        } else if (c == '0' || c == '#') {
            ++intPositions;
        }
    }
    // A mantissa such as ".00" still gets one integer digit, because the exponent is derived from
    // the number of integer digits.
    if (intPositions < 1) intPositions = 1;
    if (intPositions > kMaxMantissaDigits) intPositions = kMaxMantissaDigits;
    const int precision = static_cast<int>(std::min<size_t>(fracPositions, kMaxFractionDigits));

    double m = 0;
    int64_t e = 0;
    std::string text;
    if (x != 0) {
        // Chooses e so that x / 10^e has exactly intPositions integer digits. For "000.0E+00" and
        // 12340 the logarithm's floor is 4, e becomes 4 - 3 + 1 = 2, and the mantissa is 123.4,
        // which gives "123.4E+02".
        e = static_cast<int64_t>(std::floor(std::log10(x))) - static_cast<int64_t>(intPositions) + 1;
        m = ScaleByPowerOfTen(x, e);
        text = PrintFixed(m, precision);
        const size_t point = text.find('.');
        const size_t intDigits = point == std::string::npos ? text.size() : point;
        // Rounding can carry into an additional digit. With "0.00E+00", 9.999 first prints as
        // "10.00", so the mantissa is divided by ten and the exponent raised, which gives
        // "1.00E+01".
        if (intDigits > intPositions) {
            m /= 10;
            ++e;
            text = PrintFixed(m, precision);
        }
    } else {
        text = PrintFixed(0.0, precision);
    }
    text += eChar;
    // A negative exponent shows its minus under either mask sign; '+' in the mask only adds a plus
    // to exponents from zero up. The digits are therefore written from the absolute value.
    if (e < 0) {
        text += '-';
    } else if (signChar == '+') {
        text += '+';
    }
    AppendPadded(text, e < 0 ? -e : e, width);
    return text;
}

}  // namespace

// Writes x by a mask in which '0' is a digit that must appear and '#' one that may be missing. An
// E or e followed by a sign sends the whole mask to FormatExponentMask; otherwise the integer and
// fraction parts around the first point are handled separately. Integer digits beyond the mask's
// positions are kept, so a number that is too large is never cut.
std::string XfaFormatFloatDigitMask(std::string_view mask, double x) {
    for (size_t k = 0; k + 1 < mask.size(); ++k) {
        if ((mask[k] == 'E' || mask[k] == 'e') && (mask[k + 1] == '+' || mask[k + 1] == '-'))
            return FormatExponentMask(mask, k, x);
    }

    const size_t dot = mask.find('.');
    const std::string_view intMask = mask.substr(0, dot);
    const std::string_view fracMask =
        dot == std::string_view::npos ? std::string_view() : mask.substr(dot + 1);
    // Only the presence of a comma matters, not its place: one comma in the integer part groups
    // all digits by three.
    const bool grouping = intMask.find(',') != std::string_view::npos;
    std::string intPositions, fracPositions;
    for (char c : intMask)
        if (c == '0' || c == '#') intPositions += c;
    for (char c : fracMask)
        if (c == '0' || c == '#') fracPositions += c;

    const bool manyFractionPositions = fracPositions.size() > kMaxFractionDigits;
    const int precision = static_cast<int>(std::min(fracPositions.size(), kMaxFractionDigits));
    // Printing to the mask's full precision comes first, so a carry from rounding is already in
    // the integer part when padding and grouping look at it.
    const std::string printed = PrintFixed(x, precision);
    const size_t point = printed.find('.');
    const std::string rawInt = printed.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : printed.substr(point + 1);

    // Missing leftmost positions: '0' pads with a zero, '#' with nothing.
    std::string digits;
    // The mask's leftmost positions are the ones without a digit. For "##00" and 5 three positions
    // are missing, '#', '#' and '0', so one zero is added and the result is "05".
    if (rawInt.size() < intPositions.size()) {
        const size_t missing = intPositions.size() - rawInt.size();
        for (size_t k = 0; k < missing; ++k)
            if (intPositions[k] == '0') digits += '0';
    }
    digits += rawInt;

    // Drops trailing zeros only where the mask has '#'. With "0.0##", 1.5 prints as "1.500" and
    // shrinks to "1.5"; the '0' position would keep its zero. Masks with more than 15 fraction
    // positions keep all the digits printed.
    if (!manyFractionPositions) {
        size_t keep = fraction.size();
        while (keep > 0 && fracPositions[keep - 1] == '#' && fraction[keep - 1] == '0') --keep;
        fraction.resize(keep);
    }

    // Zero under a mask without any required digit prints as nothing, so "##" turns 0 into an
    // empty text. While a fraction digit remains the leading zero stays: "#.##" writes 0.5 as
    // "0.5".
    if (rawInt == "0" && fraction.empty() && intPositions.find('0') == std::string::npos) digits.clear();

    std::string out;
    if (grouping && digits.size() > 3) {
        out.reserve(digits.size() + digits.size() / 3);
        for (size_t k = 0; k < digits.size(); ++k) {
            // A comma goes in wherever the number of digits still to come is a multiple of three;
            // k > 0 prevents a leading one. 1234567 gets commas before its second and fifth
            // digits.
            if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
            out += digits[k];
        }
    } else {
        out = std::move(digits);
    }
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    return out;
}

// ---- Text helpers ----------------------------------------------------------

namespace xfa_pic {

// On entry position must be at the opening quote; on return it is just past the closing one. The
// position always moves on by at least one, which the lexers rely on for their loops to end. A
// doubled quote inside the run stands for one quote, so 'it''s' yields it's.
std::string ScanQuotedRun(std::string_view pattern, size_t& position) {
    std::string text;
    size_t k = position + 1;
    while (k < pattern.size()) {
        if (pattern[k] == '\'') {
            if (k + 1 < pattern.size() && pattern[k + 1] == '\'') {
                text += '\'';
                k += 2;
                continue;
            }
            ++k;
            position = k;
            return text;
        }
        text += pattern[k++];
    }
    // Without a closing quote the rest of the pattern is taken as literal text.
    position = pattern.size();
    return text;
}

std::string TrimStr(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsTrimBlank(text[begin])) ++begin;
    while (end > begin && IsTrimBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// The prefix is the first argument. Only ASCII letters are folded, and an empty prefix matches any
// text.
bool StartsTextCI(std::string_view prefix, std::string_view text) {
    if (text.size() < prefix.size()) return false;
    for (size_t k = 0; k < prefix.size(); ++k)
        if (LowerAscii(prefix[k]) != LowerAscii(text[k])) return false;
    return true;
}

}  // namespace xfa_pic

// ---- Clauses and lexers ------------------------------------------------------

TXfaPictureClause::TXfaPictureClause(TXfaPictureClause&& other) noexcept
    : category(other.category),
      pattern(std::move(other.pattern)),
      numTokens(std::move(other.numTokens)),
      dateTokens(std::move(other.dateTokens)),
      textTokens(std::move(other.textTokens)),
      locale(std::move(other.locale)),
      hasPattern(other.hasPattern) {
    // The standard leaves moved-from strings and vectors in an unspecified state, so they are
    // emptied explicitly. The source keeps its category and hasPattern.
    other.pattern.clear();
    other.numTokens.clear();
    other.dateTokens.clear();
    other.textTokens.clear();
    other.locale.clear();
}

TXfaPictureClause& TXfaPictureClause::operator=(TXfaPictureClause&& other) noexcept {
    // Needed because the clears below would otherwise wipe the clause's own content on
    // self-assignment.
    if (this == &other) return *this;
    category = other.category;
    pattern = std::move(other.pattern);
    numTokens = std::move(other.numTokens);
    dateTokens = std::move(other.dateTokens);
    textTokens = std::move(other.textTokens);
    locale = std::move(other.locale);
    hasPattern = other.hasPattern;
    other.pattern.clear();
    other.numTokens.clear();
    other.dateTokens.clear();
    other.textTokens.clear();
    other.locale.clear();
    return *this;
}

// Yields one token per character, except for quoted runs and the two-letter marks CR and DB.
// "zz9.99" becomes two DigitOrBlank, a Digit, a Point and two Digit tokens. Each single-character
// token keeps its character, which the formatter writes out for those without a meaning.
std::vector<TXfaNumToken> XfaLexNumPattern(std::string_view pattern) {
    std::vector<TXfaNumToken> tokens;
    size_t k = 0;
    while (k < pattern.size()) {
        const char c = pattern[k];
        if (c == '\'') {
            std::string text = ScanQuotedRun(pattern, k);
            tokens.push_back({TXfaNumKind::Literal, 0, std::move(text)});
            continue;
        }
        // CR and DB are tested in any letter case before the single characters. At the end of the
        // pattern next is 0, so a last c or d falls through to an ordinary character.
        const char next = k + 1 < pattern.size() ? LowerAscii(pattern[k + 1]) : 0;
        if (LowerAscii(c) == 'c' && next == 'r') {
            tokens.push_back({TXfaNumKind::Credit, c, {}});
            k += 2;
            continue;
        }
        if (LowerAscii(c) == 'd' && next == 'b') {
            tokens.push_back({TXfaNumKind::Debit, c, {}});
            k += 2;
            continue;
        }
        TXfaNumKind kind = TXfaNumKind::Char;
        // From here case matters: only a capital E is an exponent, and 's' and 'S' differ in what
        // they show for a number that is not negative.
        switch (c) {
            case '9':
                kind = TXfaNumKind::Digit;
                break;
            case 'z':
                kind = TXfaNumKind::DigitOrBlank;
                break;
            case 'Z':
                kind = TXfaNumKind::DigitOrSpace;
                break;
            case ',':
                kind = TXfaNumKind::Grouping;
                break;
            case '.':
                kind = TXfaNumKind::Point;
                break;
            case 'V':
            case 'v':
                kind = TXfaNumKind::ImpliedPoint;
                break;
            case 's':
                kind = TXfaNumKind::SignMinus;
                break;
            case 'S':
                kind = TXfaNumKind::SignMinusPlus;
                break;
            case '%':
                kind = TXfaNumKind::Percent;
                break;
            case '$':
                kind = TXfaNumKind::Currency;
                break;
            case 'E':
                kind = TXfaNumKind::Exponent;
                break;
            case '(':
                kind = TXfaNumKind::OpenParen;
                break;
            case ')':
                kind = TXfaNumKind::CloseParen;
                break;
            default:
                break;
        }
        tokens.push_back({kind, c, {}});
        ++k;
    }
    return tokens;
}

namespace {

// The date token of a run of `run` letters `c`; Char when the letter has no
// meaning. `perLetter` is set for the letters that give one token each.
TXfaDateKind DateKindOfRun(char c, size_t run, TXfaPictureCategory category, bool& perLetter) {
    perLetter = false;
    switch (c) {
        case 'D':
            // Longer runs fall into the widest form the letter has, so "DDD" is still one
            // two-digit day.
            return run == 1 ? TXfaDateKind::Day : TXfaDateKind::Day2;
        case 'J':
            return run < 3 ? TXfaDateKind::DayOfYear : TXfaDateKind::DayOfYear3;
        case 'M':
            // M means minutes only in a Time clause. Date and DateTime clauses read it as the
            // month, which is why the category is passed down to here.
            if (category == TXfaPictureCategory::Time)
                return run == 1 ? TXfaDateKind::Minute : TXfaDateKind::Minute2;
            if (run == 1) return TXfaDateKind::Month;
            if (run == 2) return TXfaDateKind::Month2;
            return run == 3 ? TXfaDateKind::MonthShort : TXfaDateKind::MonthLong;
        case 'E':
            if (run < 3) return TXfaDateKind::Weekday;
            return run == 3 ? TXfaDateKind::WeekdayShort : TXfaDateKind::WeekdayLong;
        case 'Y':
            return run < 4 ? TXfaDateKind::Year2 : TXfaDateKind::Year4;
        case 'G':
            perLetter = true;
            return TXfaDateKind::Era;
        case 'w':
            perLetter = true;
            return TXfaDateKind::WeekOfMonth;
        case 'W':
            return TXfaDateKind::WeekOfYear;
        case 'h':
            return run == 1 ? TXfaDateKind::Hour12 : TXfaDateKind::Hour12Two;
        case 'H':
            return run == 1 ? TXfaDateKind::Hour24 : TXfaDateKind::Hour24Two;
        case 'k':
            return run == 1 ? TXfaDateKind::Hour11 : TXfaDateKind::Hour11Two;
        case 'K':
            return run == 1 ? TXfaDateKind::HourTo24 : TXfaDateKind::HourTo24Two;
        case 'S':
            return run == 1 ? TXfaDateKind::Second : TXfaDateKind::Second2;
        case 'F':
            return TXfaDateKind::Millisecond;
        case 'A':
            perLetter = true;
            return TXfaDateKind::Meridiem;
        case 'z':
            return run == 1 ? TXfaDateKind::Zone : TXfaDateKind::ZoneLong;
        case 'Z':
            perLetter = true;
            return TXfaDateKind::ZoneZ;
        default:
            perLetter = true;
            return TXfaDateKind::Char;
    }
}

}  // namespace

// Groups equal neighbouring letters into runs, whose length picks the width or style of the field.
// "YYYY-MM-DD" becomes Year4, "-", Month2, "-", Day2.
std::vector<TXfaDateToken> XfaLexDatePattern(std::string_view pattern, TXfaPictureCategory category) {
    std::vector<TXfaDateToken> tokens;
    size_t k = 0;
    while (k < pattern.size()) {
        const char c = pattern[k];
        if (c == '\'') {
            std::string text = ScanQuotedRun(pattern, k);
            tokens.push_back({TXfaDateKind::Literal, std::move(text)});
            continue;
        }
        size_t run = 1;
        while (k + run < pattern.size() && pattern[k + run] == c) ++run;
        bool perLetter = false;
        const TXfaDateKind kind = DateKindOfRun(c, run, category, perLetter);
        // Letters with one token each advance by a single character, so "GG" gives two Era tokens.
        // Only Char carries text, since the formatter writes that text as it stands.
        if (perLetter) {
            tokens.push_back({kind, kind == TXfaDateKind::Char ? std::string(1, c) : std::string()});
            ++k;
        } else {
            tokens.push_back({kind, {}});
            k += run;
        }
    }
    return tokens;
}

// Each character outside quotes is one token, and letter case counts: 'A' is a placeholder while
// 'a' is written as itself.
std::vector<TXfaTextToken> XfaLexTextPattern(std::string_view pattern) {
    std::vector<TXfaTextToken> tokens;
    size_t k = 0;
    while (k < pattern.size()) {
        const char c = pattern[k];
        if (c == '\'') {
            std::string text = ScanQuotedRun(pattern, k);
            tokens.push_back({TXfaTextKind::Literal, 0, std::move(text)});
            continue;
        }
        TXfaTextKind kind = TXfaTextKind::Char;
        switch (c) {
            case 'A':
                kind = TXfaTextKind::Alpha;
                break;
            case 'X':
                kind = TXfaTextKind::AlphaNum;
                break;
            case 'O':
                kind = TXfaTextKind::AlphaNumO;
                break;
            case '0':
                kind = TXfaTextKind::Digit0;
                break;
            case '9':
                kind = TXfaTextKind::Digit9;
                break;
            case '?':
                kind = TXfaTextKind::AnyToBlank;
                break;
            case '*':
                kind = TXfaTextKind::Blanks;
                break;
            case '+':
                kind = TXfaTextKind::BlanksPlus;
                break;
            default:
                break;
        }
        tokens.push_back({kind, c, {}});
        ++k;
    }
    return tokens;
}

// Keeps the pattern itself beside its tokens. The locale stays empty here and is filled in by
// XfaParsePictureSpec.
TXfaPictureClause XfaParsePictureClause(TXfaPictureCategory category, std::string_view pattern) {
    TXfaPictureClause clause;
    clause.category = category;
    clause.pattern = std::string(pattern);
    clause.hasPattern = !pattern.empty();
    // An overlong pattern is stored but not lexed. XfaFormatPicture tests the same limit and
    // returns the value as it is, so the two checks must stay in step.
    if (pattern.size() > kXfaMaxPicturePattern) return clause;
    switch (category) {
        case TXfaPictureCategory::Num:
            clause.numTokens = XfaLexNumPattern(pattern);
            break;
        case TXfaPictureCategory::Text:
            clause.textTokens = XfaLexTextPattern(pattern);
            break;
        case TXfaPictureCategory::Date:
        case TXfaPictureCategory::Time:
        case TXfaPictureCategory::DateTime:
            clause.dateTokens = XfaLexDatePattern(pattern, category);
            break;
        default:
            break;
    }
    return clause;
}

// Reads alternatives separated by '|', each a category word, an optional locale in parentheses and
// a pattern in braces. For "num(en_US){zz9.99}" the category is Num, the locale "en_US" and the
// pattern "zz9.99". Alternatives without a known word or without braces are skipped and take no
// slot, so the first accepted one is always spec.first; reading stops after three.
TXfaPictureSpec XfaParsePictureSpec(std::string_view text) {
    static constexpr struct {
        const char* word;
        TXfaPictureCategory category;
    } kWords[] = {
        // "datetime" before "date", which is its prefix.
        {"datetime", TXfaPictureCategory::DateTime}, {"date", TXfaPictureCategory::Date},
        {"time", TXfaPictureCategory::Time},         {"num", TXfaPictureCategory::Num},
        {"text", TXfaPictureCategory::Text},
    };
    TXfaPictureSpec spec;
    int accepted = 0;
    size_t start = 0;
    while (accepted < 3) {
        const size_t bar = text.find('|', start);
        const std::string alt =
            TrimStr(text.substr(start, bar == std::string_view::npos ? text.npos : bar - start));
        // A view into alt, which lives until the end of this pass; the clause makes its own copies
        // of pattern and locale.
        const std::string_view a = alt;

        // The word is matched as a prefix in any letter case, and the first hit in table order
        // wins.
        const auto* word = std::begin(kWords);
        while (word != std::end(kWords) && !StartsTextCI(word->word, a)) ++word;
        if (word != std::end(kWords)) {
            size_t pos = std::string_view(word->word).size();
            std::string locale;
            if (pos < a.size() && a[pos] == '(') {
                const size_t close = a.find(')', pos + 1);
                locale = std::string(a.substr(pos + 1, close == a.npos ? a.npos : close - pos - 1));
                // An unclosed parenthesis moves pos to the end, so no brace is found and the
                // alternative is dropped.
                pos = close == a.npos ? a.size() : close + 1;
            }
            // Text between the word or locale and the opening brace is passed over. The last
            // closing brace ends the pattern, so braces inside it belong to it.
            const size_t open = a.find('{', pos);
            const size_t close = open == a.npos ? a.npos : a.rfind('}');
            if (open != a.npos && close != a.npos && close > open) {
                TXfaPictureClause clause =
                    XfaParsePictureClause(word->category, a.substr(open + 1, close - open - 1));
                clause.locale = std::move(locale);
                if (accepted == 0) {
                    spec.first = std::move(clause);
                } else if (accepted == 1) {
                    spec.second = std::move(clause);
                    spec.hasSecond = true;
                } else {
                    spec.third = std::move(clause);
                    spec.hasThird = true;
                }
                ++accepted;
            }
        }
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return spec;
}

// ---- Formatting ----------------------------------------------------------------

namespace {

// Walks the tokens and takes bytes from the value as placeholders ask for them: "999-9999" turns
// "5551234" into "555-1234". Placeholders do not check what kind of character they take. When the
// value runs out they write nothing, while literals still appear; what is left of the value after
// the last token is dropped.
std::string FormatText(const TXfaPictureClause& clause, std::string_view value) {
    std::string out;
    size_t pos = 0;
    for (const TXfaTextToken& t : clause.textTokens) {
        switch (t.kind) {
            case TXfaTextKind::Alpha:
            case TXfaTextKind::AlphaNum:
            case TXfaTextKind::AlphaNumO:
            case TXfaTextKind::Digit0:
            case TXfaTextKind::Digit9:
                if (pos < value.size()) out += value[pos++];
                break;
            case TXfaTextKind::AnyToBlank:
                if (pos < value.size()) {
                    out += ' ';
                    ++pos;
                }
                break;
            case TXfaTextKind::Blanks:
            case TXfaTextKind::BlanksPlus:
                while (pos < value.size() && value[pos] == ' ') ++pos;
                out += ' ';
                break;
            case TXfaTextKind::Literal:
                out += t.text;
                break;
            default:
                out += t.character;
                break;
        }
    }
    return out;
}

// Most marks are replaced by blanks of the same width when the number is not negative, which keeps
// columns aligned; SignMinus alone then leaves nothing. Currency and literals do not depend on the
// sign and return their stored text.
std::string DecoText(const TXfaNumDeco& d, bool negative) {
    switch (d.kind) {
        case TXfaNumDecoKind::SignMinus:
            return negative ? "-" : "";
        case TXfaNumDecoKind::SignMinusPlus:
            return negative ? "-" : " ";
        case TXfaNumDecoKind::Credit:
            return negative ? "CR" : "  ";
        case TXfaNumDecoKind::Debit:
            return negative ? "DB" : "  ";
        case TXfaNumDecoKind::OpenParen:
            return negative ? "(" : " ";
        case TXfaNumDecoKind::CloseParen:
            return negative ? ")" : " ";
        default:
            return d.text;
    }
}

// Splits the tokens into a digit mask and decorations, scales the absolute value, formats it by
// the mask and puts the decorations around it. For "$z,zz9.99" and -1234.5 the mask is "#,##0.00",
// the digits are "1,234.50" and the result is "-$1,234.50".
std::string FormatNumber(const TXfaPictureClause& clause, std::string_view value) {
    double v = 0;
    if (!TryStrToFloat(TrimStr(value), v)) return std::string(value);
    // "1e999" reads as an infinity; there is no digit text for it.
    if (!std::isfinite(v)) return std::string(value);

    std::string mask;
    std::vector<TXfaNumDeco> decos;
    bool implied = false, percent = false, signSeen = false, digitSeen = false;
    int digitsAfterImplied = 0;
    auto addDeco = [&](TXfaNumDecoKind kind, std::string text) {
        // A decoration belongs to the prefix as long as no digit token has been seen; every later
        // one goes behind the whole number, even if more digits follow it in the pattern.
        decos.push_back({kind, std::move(text), !digitSeen});
    };
    for (const TXfaNumToken& t : clause.numTokens) {
        switch (t.kind) {
            case TXfaNumKind::Digit:
            case TXfaNumKind::DigitOrBlank:
            case TXfaNumKind::DigitOrSpace:
                // Both blank-filled kinds map to '#', so a missing digit leaves no blank behind.
                mask += t.kind == TXfaNumKind::Digit ? '0' : '#';
                digitSeen = true;
                if (implied) ++digitsAfterImplied;
                break;
            case TXfaNumKind::Grouping:
                mask += ',';
                break;
            case TXfaNumKind::Point:
                mask += '.';
                break;
            case TXfaNumKind::Exponent:
                // This text sends XfaFormatFloatDigitMask down its exponent branch, so the pattern
                // "9.99E" writes 1234 as "1.23E+03".
                mask += "E+00";
                break;
            case TXfaNumKind::ImpliedPoint:
                implied = true;
                break;
            case TXfaNumKind::Percent:
                percent = true;
                break;
            case TXfaNumKind::SignMinus:
                signSeen = true, addDeco(TXfaNumDecoKind::SignMinus, {});
                break;
            case TXfaNumKind::SignMinusPlus:
                signSeen = true, addDeco(TXfaNumDecoKind::SignMinusPlus, {});
                break;
            case TXfaNumKind::Credit:
                signSeen = true, addDeco(TXfaNumDecoKind::Credit, {});
                break;
            case TXfaNumKind::Debit:
                signSeen = true, addDeco(TXfaNumDecoKind::Debit, {});
                break;
            case TXfaNumKind::OpenParen:
                signSeen = true, addDeco(TXfaNumDecoKind::OpenParen, {});
                break;
            case TXfaNumKind::CloseParen:
                signSeen = true, addDeco(TXfaNumDecoKind::CloseParen, {});
                break;
            case TXfaNumKind::Currency:
                addDeco(TXfaNumDecoKind::Currency, "$");
                break;
            case TXfaNumKind::Literal:
                addDeco(TXfaNumDecoKind::Literal, t.text);
                break;
            default:
                addDeco(TXfaNumDecoKind::Literal, std::string(1, t.character));
                break;
        }
    }

    double a = std::fabs(v);
    // Percent scaling comes before the implied point and its rounding, so 0.25 under "zz9%" gives
    // 25 and then "25%".
    if (percent) a *= 100;
    // A pattern without digit positions still shows the number, as an integer: "$" turns 7 into
    // "$7".
    if (mask.empty()) mask.push_back('0');
    if (implied) {
        // The implied point writes no character; the value is shifted left by the digits behind it
        // instead. "999V99" has the mask "00000" and turns 1.23 into 123, printed as "00123".
        if (digitsAfterImplied > 0) a *= std::pow(10.0, digitsAfterImplied);
        // From 2^53 on every double is an integer already; rounding through
        // int64 would only saturate.
        if (a < 9007199254740992.0) a = static_cast<double>(RoundHalfEven(a));
    }
    // Scaling can overflow ("1e307" under a percent sign): no digits to write.
    if (!std::isfinite(a)) return std::string(value);

    std::string digits = XfaFormatFloatDigitMask(mask, a);
    // The percent sign follows the digits directly, ahead of the suffix, wherever it stood in the
    // pattern.
    if (percent) digits += '%';

    const bool negative = v < 0;
    std::string prefix, suffix;
    // Pattern order is kept within the prefix and within the suffix.
    for (const TXfaNumDeco& d : decos) (d.prefix ? prefix : suffix) += DecoText(d, negative);

    std::string out;
    // A pattern with a sign mark of its own shows the sign through it, so "($9)" gives "($5)" for
    // -5. Otherwise a minus goes in front of everything, including the currency sign.
    if (negative && !signSeen) out += '-';
    out += prefix;
    out += digits;
    out += suffix;
    return out;
}

// A field of the value that must be all decimal digits.
bool ReadField(std::string_view s, size_t start, size_t length, int& out) {
    int64_t n = 0;
    // The upper bound is the largest four-digit field and makes the cast to int lossless.
    if (!TryStrToInt64(s.substr(start, length), n) || n < 0 || n > 9999) return false;
    out = static_cast<int>(n);
    return true;
}

// Tests only length and hyphens; the size check must come first because it guards the indexing.
// The digits are checked by ReadField.
bool LooksLikeIsoDate(std::string_view s) { return s.size() >= 10 && s[4] == '-' && s[7] == '-'; }

// ISO 8601 week number; it needs DayOfTheWeek to count from Monday as 1 to Sunday as 7. For
// 2021-01-01, a Friday, d is 1 - 5 = -4, so the count moves to 2020-12-31, a Thursday and day 366:
// d is 362 and the week (362 + 10) / 7 = 53.
int IsoWeek(DateSerial x) {
    const int k = DayOfTheWeek(x);
    int d = DayOfTheYear(x) - k;
    int year = YearOf(x);
    if (d < -3) {
        // The days before the year's first Thursday week belong to the last
        // week of the year before.
        --year;
        const DateSerial lastDay = EncodeDate(year, 12, 31);
        d = DayOfTheYear(lastDay) - DayOfTheWeek(lastDay);
    }
    int week = (d + 10) / 7;
    // From 361 on the formula gives 53, which exists only if the year ends on a Thursday or later.
    // 2024-12-31 is a Tuesday and day 366, so d is 364, the highest week is 52 and the day counts
    // as week 1 of the next year.
    if (d >= 361) {
        const int maxWeek = DayOfTheWeek(EncodeDate(year, 12, 31)) >= 4 ? 53 : 52;
        if (week > maxWeek) week = 1;
    }
    return week;
}

// Splits the value into date and time, reads both strictly and writes them token by token. Any
// part that does not fit its fixed form returns the value untouched, with its surrounding blanks.
std::string FormatDate(const TXfaPictureClause& clause, std::string_view value) {
    const std::string v = TrimStr(value);
    if (v.empty()) return std::string(value);
    std::string datePart, timePart;
    // The hyphen positions decide first, so a value with date and time is not mistaken for a time
    // because of its colons. Only blanks may separate the two parts, since the rest must be
    // exactly a time once trimmed.
    if (LooksLikeIsoDate(v)) {
        datePart = v.substr(0, 10);
        timePart = TrimStr(std::string_view(v).substr(10));
    } else if (v.find(':') != std::string::npos) {
        timePart = v;
    } else {
        datePart = v;
    }

    // Serial 0 is 1899-12-30, so a value with only a time shows that day if the pattern asks for
    // date fields. A value with only a date has the time midnight.
    DateSerial date = 0;
    double time = 0;
    if (!datePart.empty()) {
        int y = 0, m = 0, d = 0;
        if (datePart.size() != 10 || !LooksLikeIsoDate(datePart) || !ReadField(datePart, 0, 4, y) ||
            !ReadField(datePart, 5, 2, m) || !ReadField(datePart, 8, 2, d) || !TryEncodeDate(y, m, d, date)) {
            return std::string(value);
        }
    }
    if (!timePart.empty()) {
        int h = 0, n = 0, s = 0;
        // Exactly HH:MM:SS is accepted, with leading zeros and without fractions of a second.
        if (timePart.size() != 8 || timePart[2] != ':' || timePart[5] != ':' ||
            !ReadField(timePart, 0, 2, h) || !ReadField(timePart, 3, 2, n) || !ReadField(timePart, 6, 2, s) ||
            !TryEncodeTime(h, n, s, 0, time)) {
            return std::string(value);
        }
    }
    // Before 1899-12-30 a serial is negative and its fraction counts away
    // from zero, so the time is subtracted to stay on the same day.
    const DateSerial x = date < 0 ? date - time : date + time;

    std::string out;
    for (const TXfaDateToken& t : clause.dateTokens) {
        switch (t.kind) {
            case TXfaDateKind::Day:
                out += FormatDateTime("d", x);
                break;
            case TXfaDateKind::Day2:
                out += FormatDateTime("dd", x);
                break;
            case TXfaDateKind::DayOfYear:
                AppendPadded(out, DayOfTheYear(x), 0);
                break;
            case TXfaDateKind::DayOfYear3:
                AppendPadded(out, DayOfTheYear(x), 3);
                break;
            case TXfaDateKind::Month:
                out += FormatDateTime("m", x);
                break;
            case TXfaDateKind::Month2:
                out += FormatDateTime("mm", x);
                break;
            case TXfaDateKind::MonthShort:
            case TXfaDateKind::MonthLong: {
                const int month = MonthOf(x);
                if (month >= 1 && month <= 12)
                    out += (t.kind == TXfaDateKind::MonthShort ? kShortMonth : kLongMonth)[month - 1];
                break;
            }
            case TXfaDateKind::Weekday:
            case TXfaDateKind::WeekdayShort:
            case TXfaDateKind::WeekdayLong: {
                const int iso = DayOfTheWeek(x);
                // Turns Monday-first 1 to 7 into Sunday-first: Sunday 7 becomes 1 and Monday 1
                // becomes 2, matching the name tables.
                const int sundayFirst = iso == 0 ? 0 : iso % 7 + 1;
                if (t.kind == TXfaDateKind::Weekday) {
                    AppendPadded(out, sundayFirst, 0);
                } else {
                    out += (t.kind == TXfaDateKind::WeekdayShort ? kShortDay : kLongDay)[sundayFirst];
                }
                break;
            }
            case TXfaDateKind::Year2:
                out += FormatDateTime("yy", x);
                break;
            case TXfaDateKind::Year4:
                out += FormatDateTime("yyyy", x);
                break;
            case TXfaDateKind::Era:
                out += "AD";
                break;
            case TXfaDateKind::WeekOfMonth: {
                const DateSerial first = EncodeDate(YearOf(x), MonthOf(x), 1);
                // Weeks start on Sunday and count from 0. March 2024 begins on a Friday, so the
                // 2nd gives (2 + 5 - 1) / 7 = 0 and Sunday the 3rd gives 7 / 7 = 1.
                AppendPadded(out, (DayOf(x) + DayOfTheWeek(first) % 7 - 1) / 7, 0);
                break;
            }
            case TXfaDateKind::WeekOfYear:
                AppendPadded(out, IsoWeek(x), 2);
                break;
            case TXfaDateKind::Hour12:
            case TXfaDateKind::Hour12Two: {
                // A twelve-hour clock without a zero: hours 0 and 12 both show 12, and 13 shows 1.
                const int h = HourOf(x) % 12;
                AppendPadded(out, h == 0 ? 12 : h, t.kind == TXfaDateKind::Hour12 ? 0 : 2);
                break;
            }
            case TXfaDateKind::Hour24:
                out += FormatDateTime("h", x);
                break;
            case TXfaDateKind::Hour24Two:
                out += FormatDateTime("hh", x);
                break;
            case TXfaDateKind::Hour11:
            case TXfaDateKind::Hour11Two:
                // The same clock counted from 0 to 11, so noon and midnight show 0.
                AppendPadded(out, HourOf(x) % 12, t.kind == TXfaDateKind::Hour11 ? 0 : 2);
                break;
            case TXfaDateKind::HourTo24:
            case TXfaDateKind::HourTo24Two:
                AppendPadded(out, HourOf(x) + 1, t.kind == TXfaDateKind::HourTo24 ? 0 : 2);
                break;
            case TXfaDateKind::Minute:
                // FormatDateTime uses "n" for minutes because "m" is its month, as in the month
                // cases above.
                out += FormatDateTime("n", x);
                break;
            case TXfaDateKind::Minute2:
                out += FormatDateTime("nn", x);
                break;
            case TXfaDateKind::Second:
                out += FormatDateTime("s", x);
                break;
            case TXfaDateKind::Second2:
                out += FormatDateTime("ss", x);
                break;
            case TXfaDateKind::Millisecond: {
                int h, n, s, ms;
                DecodeTime(x, h, n, s, ms);
                AppendPadded(out, ms, 3);
                break;
            }
            case TXfaDateKind::Meridiem:
                out += HourOf(x) < 12 ? "AM" : "PM";
                break;
            // The accepted value forms carry no time zone, so the zone fields write nothing.
            case TXfaDateKind::Zone:
            case TXfaDateKind::ZoneLong:
            case TXfaDateKind::ZoneZ:
                break;
            // Literals and characters without a meaning, both of which hold their text in the
            // token.
            default:
                out += t.text;
                break;
        }
    }
    return out;
}

}  // namespace

std::string XfaFormatPicture(const TXfaPictureClause& clause, std::string_view value) {
    // Without the length test an overlong pattern would reach the formatters with no tokens: a
    // text value would come out empty and a number would lose its decimals.
    if (!clause.hasPattern || clause.pattern.size() > kXfaMaxPicturePattern) return std::string(value);
    switch (clause.category) {
        case TXfaPictureCategory::Text:
            return FormatText(clause, value);
        case TXfaPictureCategory::Num:
            return FormatNumber(clause, value);
        case TXfaPictureCategory::Date:
        case TXfaPictureCategory::Time:
        case TXfaPictureCategory::DateTime:
            return FormatDate(clause, value);
        default:
            return std::string(value);
    }
}

}  // namespace zorva
