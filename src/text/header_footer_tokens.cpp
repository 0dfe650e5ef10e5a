// The token language of header and footer texts: "<<...>>" holds a Bates
// number, a date or a page expression.

#include <charconv>
#include <cstdio>
#include <ctime>
#include <limits>

#include "text/header_footer.h"

namespace zorva {

namespace {

struct LocalDate {
    int year = 1970, month = 1, day = 1;
};

LocalDate Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A run of ASCII digits as a number; false when it does not fit 64 bits.
bool ReadDigits(std::u16string_view digits, uint64_t& value) {
    // Narrowing loses nothing, because both callers pass only units already checked as ASCII
    // digits; from_chars reads char, not char16_t.
    std::string narrow(digits.begin(), digits.end());
    const auto r = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return r.ec == std::errc() && r.ptr == narrow.data() + narrow.size();
}

bool AllDigits(std::u16string_view s) {
    if (s.empty()) return false;
    for (char16_t c : s)
        if (!IsDigit(c)) return false;
    return true;
}

// The decimal digits of value, zero-padded to at least `digits`.
std::u16string Padded(int64_t value, int digits) {
    char buf[64];
    // The precision sets a minimum, not a limit: 7 with 3 digits gives 007, and 12345 stays whole.
    // Callers ask for at most 10 digits, well within the buffer.
    const int n = std::snprintf(buf, sizeof buf, "%.*lld", digits, static_cast<long long>(value));
    return n > 0 ? std::u16string(buf, buf + n) : std::u16string();
}

// "Bates#D#S": S + index - 1 with at least D digits.
bool TryBates(std::u16string_view token, int32_t batesIndex, std::u16string& out) {
    constexpr std::u16string_view kKey = u"Bates#";
    if (token.substr(0, kKey.size()) != kKey) return false;
    token.remove_prefix(kKey.size());
    const size_t hash = token.find(u'#');
    if (hash == std::u16string_view::npos) return false;
    // Everything after the first "#" counts as S, so a further "#" fails the digit check and the
    // token is no Bates number.
    const std::u16string_view d = token.substr(0, hash), s = token.substr(hash + 1);
    uint64_t width = 0, start = 0;
    if (!AllDigits(d) || !AllDigits(s) || !ReadDigits(d, width) || !ReadDigits(s, start)) return false;
    // A start of at most 2^31 plus a 32-bit index cannot overflow the 64-bit sum below.
    if (width > 10 || start < 1 || start > 2147483648u) return false;
    // "Bates#4#100" on the third stamped page gives 100 + 3 - 1, written 0102.
    out = Padded(static_cast<int64_t>(start) + batesIndex - 1, static_cast<int>(width));
    return true;
}

bool IsDateSeparator(char16_t c) { return c == u'-' || c == u'.' || c == u'/'; }

// Fields of d, m and y between "-", "." and "/".
bool TryDate(std::u16string_view token, const LocalDate& date, std::u16string& out) {
    for (char16_t c : token)
        if (c != u'd' && c != u'm' && c != u'y' && !IsDateSeparator(c)) return false;
    std::u16string result;
    size_t start = 0;
    // Runs one step past the last unit, so the final field is closed the same way as those before
    // a separator. On 5 March 2024, "dd.mm.yyyy" becomes 05.03.2024.
    for (size_t i = 0; i <= token.size(); ++i) {
        if (i < token.size() && !IsDateSeparator(token[i])) continue;
        std::u16string field;
        // An empty field is refused, so an empty token and a leading, trailing or doubled
        // separator are not dates.
        if (!HFFormatDateField(token.substr(start, i - start), date.year, date.month, date.day, field))
            return false;
        result += field;
        if (i < token.size()) result += token[i];
        start = i + 1;
    }
    out = std::move(result);
    return true;
}

// Digit runs N become N + page - 1 and a free-standing "n" the page count;
// false when nothing was replaced or a number does not fit 64 bits.
bool TryPageExpression(std::u16string_view token, int32_t page, int32_t count, std::u16string& out) {
    std::u16string result;
    bool replaced = false;
    size_t i = 0;
    while (i < token.size()) {
        if (IsDigit(token[i])) {
            size_t end = i;
            while (end < token.size() && IsDigit(token[end])) ++end;
            uint64_t n = 0;
            if (!ReadDigits(token.substr(i, end - i), n)) return false;
            const int64_t shift = static_cast<int64_t>(page) - 1;
            // Compares against the limit less the shift, because adding first could already
            // overflow.
            if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - (shift > 0 ? shift : 0)))
                return false;
            // On page 3 of 12, "1/n" becomes 3/12, and "10" becomes 12, the number a count
            // starting at 10 has reached by then.
            result += U16FromInt(static_cast<int64_t>(n) + shift);
            replaced = true;
            i = end;
            continue;
        }
        // Only an "n" between delimiters or token ends stands for the page count; the one in "and"
        // is copied as a letter.
        const bool freeN = token[i] == u'n' && (i == 0 || HFIsEscW(token[i - 1])) &&
                           (i + 1 == token.size() || HFIsEscW(token[i + 1]));
        if (freeN) {
            result += U16FromInt(count);
            replaced = true;
        } else {
            result += token[i];
        }
        ++i;
    }
    // A token without a number or free "n" is no page expression, and out stays untouched.
    if (!replaced) return false;
    out = std::move(result);
    return true;
}

}  // namespace

bool HFIsEscW(char16_t c) {
    switch (c) {
        case u' ':
        case u'%':
        case u'(':
        case u')':
        case u'/':
        case u'<':
        case u'>':
        case u'[':
        case u']':
        case u'{':
        case u'}':
            return true;
        default:
            return false;
    }
}

bool HFFormatDateField(std::u16string_view piece, int year, int month, int day, std::u16string& out) {
    if (piece.empty()) return false;
    // A field is one letter repeated, so mixed pieces such as "dm" end here.
    for (char16_t c : piece)
        if (c != piece[0]) return false;
    const size_t n = piece.size();
    const char16_t letter = piece[0];
    // The length sets the padding: in March "m" gives 3 and "mm" gives 03, while "ddd" is refused.
    if ((letter == u'd' || letter == u'm') && n <= 2) {
        out = Padded(letter == u'd' ? day : month, static_cast<int>(n));
        return true;
    }
    if (letter == u'y' && n == 2) {
        out = Padded(year % 100, 2);
        return true;
    }
    if (letter == u'y' && n == 4) {
        out = Padded(year, 4);
        return true;
    }
    return false;
}

std::u16string U16FromInt(int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits
    // and its result needs no check.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::u16string(buf, r.ptr);
}

std::u16string HFExpandTokens(std::u16string_view text, int32_t page, int32_t count, int32_t batesIndex) {
    // Read once, so all dates in one text agree even if midnight passes meanwhile.
    const LocalDate today = Today();
    std::u16string out;
    size_t i = 0;
    // Once no ">>" follows, none follows any later "<<" either.
    bool closerLeft = true;
    while (i < text.size()) {
        size_t close = std::u16string_view::npos;
        if (closerLeft && text.substr(i, 2) == u"<<") {
            close = text.find(u">>", i + 2);
            // Remembering a failed search keeps a text full of unclosed "<<" from being scanned to
            // its end again and again.
            closerLeft = close != std::u16string_view::npos;
        }
        if (close == std::u16string_view::npos) {
            // Plain text and an unclosed "<<" are both copied unit by unit.
            out += text[i++];
            continue;
        }
        const std::u16string_view token = text.substr(i + 2, close - i - 2);
        std::u16string value;
        // Bates has to be tried before the page expression, which would take its digits for page
        // numbers: on page 2, "Bates#4#1" would become "Bates#5#2". A token that none of the three
        // accepts is copied with its brackets.
        if (TryBates(token, batesIndex, value) || TryDate(token, today, value) ||
            TryPageExpression(token, page, count, value))
            out += value;
        else
            out.append(text.substr(i, close + 2 - i));
        // Goes on behind the closer, so an expanded value is not searched for tokens again.
        i = close + 2;
    }
    return out;
}

}  // namespace zorva
