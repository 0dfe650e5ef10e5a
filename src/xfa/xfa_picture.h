#pragma once

// Picture clauses of XFA fields and draws ("num{$zzz,zz9.99}",
// "date{MMMM D, YYYY}", "text{999-99-9999}"): parsed into typed clauses and
// applied to a value's canonical text. Neither step fails: a picture that is
// not understood, or a value that cannot be read, leaves the value as it was.
// Stateless and locale-independent; safe on any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

enum class TXfaPictureCategory : int32_t { Num = 0, Text = 1, Date = 2, Time = 3, DateTime = 4 };

// Longest clause pattern that is lexed and applied. Real pictures are a few
// dozen bytes; past this a clause formats nothing (values pass unchanged), so
// neither the token lists nor a formatted text can grow with a hostile picture.
inline constexpr size_t kXfaMaxPicturePattern = 4096;

enum class TXfaNumKind : int32_t {
    Digit = 0,          // '9'
    DigitOrBlank = 1,   // 'z'
    DigitOrSpace = 2,   // 'Z'
    Grouping = 3,       // ','
    Point = 4,          // '.'
    ImpliedPoint = 5,   // 'V' or 'v'
    SignMinus = 6,      // 's'
    SignMinusPlus = 7,  // 'S'
    Credit = 8,         // "CR"
    Debit = 9,          // "DB"
    Percent = 10,       // '%'
    Currency = 11,      // '$'
    Exponent = 12,      // 'E'
    OpenParen = 13,     // '('
    CloseParen = 14,    // ')'
    Char = 15,          // any other single character
    Literal = 16,       // a quoted literal
};

struct TXfaNumToken {
    TXfaNumKind kind = TXfaNumKind::Char;
    char character = 0;
    std::string text;
};

enum class TXfaDateKind : int32_t {
    Day = 0,
    Day2 = 1,
    DayOfYear = 2,
    DayOfYear3 = 3,
    Month = 4,
    Month2 = 5,
    MonthShort = 6,
    MonthLong = 7,
    Weekday = 8,
    WeekdayShort = 9,
    WeekdayLong = 10,
    Year2 = 11,
    Year4 = 12,
    Era = 13,
    WeekOfMonth = 14,
    WeekOfYear = 15,
    Hour12 = 16,  // 1..12
    Hour12Two = 17,
    Hour24 = 18,  // 0..23
    Hour24Two = 19,
    Hour11 = 20,  // 0..11
    Hour11Two = 21,
    HourTo24 = 22,  // 1..24
    HourTo24Two = 23,
    Minute = 24,
    Minute2 = 25,
    Second = 26,
    Second2 = 27,
    Millisecond = 28,
    Meridiem = 29,
    Zone = 30,
    ZoneLong = 31,
    ZoneZ = 32,
    Char = 33,
    Literal = 34,
};

struct TXfaDateToken {
    TXfaDateKind kind = TXfaDateKind::Char;
    std::string text;
};

enum class TXfaTextKind : int32_t {
    Alpha = 0,       // 'A'
    AlphaNum = 1,    // 'X'
    AlphaNumO = 2,   // 'O'
    Digit0 = 3,      // '0'
    Digit9 = 4,      // '9'
    AnyToBlank = 5,  // '?'
    Blanks = 6,      // '*'
    BlanksPlus = 7,  // '+'
    Char = 8,        // any other single character
    Literal = 9,     // a quoted literal
};

struct TXfaTextToken {
    TXfaTextKind kind = TXfaTextKind::Char;
    char character = 0;
    std::string text;
};

// A decoration of a formatted number, in picture order.
enum class TXfaNumDecoKind : int32_t {
    Currency = 0,
    Literal = 1,
    SignMinus = 2,
    SignMinusPlus = 3,
    Credit = 4,
    Debit = 5,
    OpenParen = 6,
    CloseParen = 7,
};

struct TXfaNumDeco {
    TXfaNumDecoKind kind = TXfaNumDecoKind::Literal;
    std::string text;
    bool prefix = false;  // stands before the picture's first digit symbol
};

struct TXfaPictureClause {
    TXfaPictureCategory category = TXfaPictureCategory::Text;
    std::string pattern;
    std::vector<TXfaNumToken> numTokens;    // category Num
    std::vector<TXfaDateToken> dateTokens;  // categories Date, Time, DateTime
    std::vector<TXfaTextToken> textTokens;  // category Text
    std::string locale;                     // stored, not read by any formatting step
    bool hasPattern = false;

    TXfaPictureClause() = default;
    TXfaPictureClause(const TXfaPictureClause&) = default;
    TXfaPictureClause& operator=(const TXfaPictureClause&) = default;
    // A moved-from clause is left with empty strings and sequences, which
    // the standard types alone do not promise.
    TXfaPictureClause(TXfaPictureClause&& other) noexcept;
    TXfaPictureClause& operator=(TXfaPictureClause&& other) noexcept;
    ~TXfaPictureClause() = default;
};

struct TXfaPictureSpec {
    TXfaPictureClause first;
    TXfaPictureClause second;
    TXfaPictureClause third;
    bool hasSecond = false;
    bool hasThird = false;
};

// Up to three clauses from the '|'-separated alternatives of `text`;
// alternatives without a category word or braces are skipped.
TXfaPictureSpec XfaParsePictureSpec(std::string_view text);

// A clause of `category` over `pattern`, lexed by the category's lexer (no
// tokens for an unknown category or a pattern over kXfaMaxPicturePattern).
TXfaPictureClause XfaParsePictureClause(TXfaPictureCategory category, std::string_view pattern);

std::vector<TXfaNumToken> XfaLexNumPattern(std::string_view pattern);
// 'M' is the minute in the Time category and the month otherwise.
std::vector<TXfaDateToken> XfaLexDatePattern(std::string_view pattern, TXfaPictureCategory category);
std::vector<TXfaTextToken> XfaLexTextPattern(std::string_view pattern);

// `value` laid out by `clause`; `value` unchanged when the clause has no
// pattern, its category is unknown or the value cannot be read.
std::string XfaFormatPicture(const TXfaPictureClause& clause, std::string_view value);

// The digits of a finite x >= 0 laid out by `mask`: '0' a required digit, '#' an
// optional one, ',' grouping, '.' the point, "E+00" an exponent.
std::string XfaFormatFloatDigitMask(std::string_view mask, double x);

// Text helpers of the picture reader; kept in their own namespace because
// other rooms use the same generic names for their own rules.
namespace xfa_pic {

// Called at an opening single quote: the literal up to the closing one ("''"
// inside stands for one quote; an unclosed literal runs to the end), with
// `position` moved past the closing quote.
std::string ScanQuotedRun(std::string_view pattern, size_t& position);

// Without leading and trailing blank, tab, LF, VT, FF and CR.
std::string TrimStr(std::string_view text);

// True when `text` begins with `prefix`, ASCII letters compared without case;
// always for an empty prefix.
bool StartsTextCI(std::string_view prefix, std::string_view text);

}  // namespace xfa_pic

}  // namespace zorva
