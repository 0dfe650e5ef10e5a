/*
 * Formats a double by a picture string. The picture is split into sections, the sign of the value
 * picks one, and that section is cut into tokens; one pass over the tokens counts what is asked
 * for, the value is then turned into digit strings to match, and a second pass writes tokens and
 * digits together. Both passes must recognise exponent parts, the first point and placeholders in
 * the same way, or digits would land in the wrong places. Tokens are views into the caller's
 * picture and live only during the call.
 */
#include "foundation/number_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/decimal_digits.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// One piece of a section: a quoted literal (without its quotes) or a single
// unquoted byte.
struct Token {
    bool quoted;
    std::string_view text;

    // The quoted test comes first because a quoted literal may be empty, while an unquoted token
    // always has its one byte.
    bool Is(char c) const { return !quoted && text[0] == c; }
    bool IsPlaceholder() const { return Is('0') || Is('#'); }
};

bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Index past the quoted literal opening at `open` (an unterminated one runs
// to the end).
size_t QuotedEnd(std::string_view s, size_t open) {
    const size_t close = s.find(s[open], open + 1);
    return close == std::string_view::npos ? s.size() : close + 1;
}

// A ";" inside quotes does not split. There is always at least one section, and a trailing ";"
// yields an empty last one.
std::vector<std::string_view> SplitSections(std::string_view format) {
    std::vector<std::string_view> sections;
    size_t start = 0;
    for (size_t i = 0; i < format.size();) {
        if (IsQuote(format[i])) {
            i = QuotedEnd(format, i);
        } else if (format[i] == ';') {
            sections.push_back(format.substr(start, i - start));
            start = ++i;
        } else {
            ++i;
        }
    }
    sections.push_back(format.substr(start));
    return sections;
}

std::vector<Token> Tokenize(std::string_view section) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < section.size();) {
        if (IsQuote(section[i])) {
            // For an unterminated literal find gives npos, which min turns into the section's end;
            // i then steps past the end and the loop stops.
            const size_t close = std::min(section.find(section[i], i + 1), section.size());
            tokens.push_back({true, section.substr(i + 1, close - i - 1)});
            i = close + 1;
        } else {
            tokens.push_back({false, section.substr(i, 1)});
            ++i;
        }
    }
    return tokens;
}

// An "E" or "e" directly followed by a sign starts the exponent part.
bool IsExponentAt(const std::vector<Token>& t, size_t i) {
    return (t[i].Is('E') || t[i].Is('e')) && i + 1 < t.size() && (t[i + 1].Is('+') || t[i + 1].Is('-'));
}

// Index just past the exponent part at i: the letter, the sign and the
// placeholders that follow.
size_t ExponentEnd(const std::vector<Token>& t, size_t i) {
    // Skips the letter and the sign, both of which IsExponentAt must have confirmed at i.
    size_t end = i + 2;
    while (end < t.size() && t[end].IsPlaceholder()) ++end;
    return end;
}

// What a section asks for.
struct Layout {
    int64_t placeholders = 0;     // P
    int64_t intPlaceholders = 0;  // I: placeholders before the first "."
    int64_t mandatoryInt = 0;     // MI
    int64_t mandatoryFrac = 0;    // MD
    bool grouping = false;
    bool exponent = false;
    bool exponentPlus = false;
    int64_t exponentDigits = 0;  // X
};

// Placeholders are numbered from left to right across the point, leaving out those of exponent
// parts. "#,##0.00" has 6, of which 4 are integer ones; its zeros run from number 3 to 5, so 1
// integer digit and 2 decimals are mandatory.
Layout Analyse(const std::vector<Token>& t) {
    Layout l;
    int64_t firstZero = -1, lastZero = -1, point = -1;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].quoted) continue;
        if (IsExponentAt(t, i)) {
            const size_t end = ExponentEnd(t, i);
            // Only the first exponent part sets the sign style and the digit count; later ones are
            // skipped here and written with the same settings.
            if (!l.exponent) {
                l.exponentPlus = t[i + 1].Is('+');
                l.exponentDigits = static_cast<int64_t>(end - i - 2);
            }
            l.exponent = true;
            i = end - 1;
        } else if (t[i].IsPlaceholder()) {
            if (t[i].Is('0')) {
                if (firstZero < 0) firstZero = l.placeholders;
                lastZero = l.placeholders;
            }
            ++l.placeholders;
        } else if (t[i].Is('.') && point < 0) {
            point = l.placeholders;
        } else if (t[i].Is(',')) {
            l.grouping = true;
        }
    }
    l.intPlaceholders = point < 0 ? l.placeholders : point;
    // Every placeholder from the first "0" to the point counts as mandatory, so "0##" asks for
    // three digits. The difference is negative when the first "0" stands well behind the point, as
    // in "#.#0", hence the floor at 0.
    l.mandatoryInt = firstZero < 0 ? 0 : std::max<int64_t>(0, l.intPlaceholders - firstZero);
    l.mandatoryFrac = lastZero < 0 ? 0 : std::max<int64_t>(0, lastZero + 1 - l.intPlaceholders);
    return l;
}

// The digits to place: integer and fraction digits, the printed exponent and
// whether the automatic minus still applies.
struct Digits {
    std::string integer;
    std::string fraction;
    int64_t exponent = 0;
    bool minus = false;
};

// Drops optional zeros only: under "0.0##" the value 1.5 arrives as "500" and leaves as "5".
void TrimFraction(std::string& fraction, int64_t mandatory) {
    while (static_cast<int64_t>(fraction.size()) > mandatory && fraction.back() == '0') fraction.pop_back();
}

Digits FixedDigits(double magnitude, const Layout& l, bool minus) {
    Digits d;
    const int64_t decimals = std::max<int64_t>(l.placeholders - l.intPlaceholders, 0);
    const std::string text =
        FloatToFixedInv(magnitude, static_cast<int>(std::min<int64_t>(decimals, INT32_MAX)));
    const size_t point = text.find('.');
    d.integer = text.substr(0, point);
    if (point != std::string::npos) d.fraction = text.substr(point + 1);
    // Removes the lone "0" of values below 1 too, so that "#.##" shows 0.5 as ".5"; a mandatory
    // "0" is put back below.
    d.integer.erase(0, d.integer.find_first_not_of('0'));
    // Judged on the rounded digits and before the padding, which would make the integer part
    // non-empty. It lets -0.001 under "0.00" print as "0.00" without a minus.
    const bool zero = d.integer.empty() && d.fraction.find_first_not_of('0') == std::string::npos;
    d.minus = minus && !zero;
    if (static_cast<int64_t>(d.integer.size()) < l.mandatoryInt) {
        d.integer.insert(0, static_cast<size_t>(l.mandatoryInt) - d.integer.size(), '0');
    }
    TrimFraction(d.fraction, l.mandatoryFrac);
    return d;
}

// Spreads the significant digits over all placeholders and adjusts the exponent to the number in
// front of the point. 12345 gives the digits 123 under "0.00E+00" and prints as 1.23E+04;
// "00.0E+0" takes two integer digits and prints 12.3E+3.
Digits ExponentDigits(double magnitude, const Layout& l, bool minus) {
    Digits d;
    const int64_t significant = std::max<int64_t>(l.placeholders, 1);
    const size_t intCount = static_cast<size_t>(l.intPlaceholders);
    // Zero has no leading digit to scale by, so it gets plain zeros, exponent 0 and no minus.
    if (magnitude == 0) {
        d.integer.assign(intCount, '0');
        d.fraction.assign(static_cast<size_t>(l.placeholders - l.intPlaceholders), '0');
    } else {
        Dec dec = ToDec17(magnitude);
        RoundSig(dec, significant, false);
        std::string all(dec.digits, dec.len);
        if (static_cast<int64_t>(all.size()) < significant)
            all.append(static_cast<size_t>(significant) - all.size(), '0');
        d.integer = all.substr(0, intCount);
        d.fraction = all.substr(std::min(intCount, all.size()));
        d.exponent = dec.exponent - l.intPlaceholders + 1;
        d.minus = minus;
    }
    TrimFraction(d.fraction, l.mandatoryFrac);
    return d;
}

// Writes one section for one value. It keeps references to the layout and the digits, which must
// outlive it, and its counters are not reset, so each object serves a single Run.
class Writer {
public:
    Writer(const Layout& l, const Digits& d) : l_(l), d_(d) {}

    std::string Run(const std::vector<Token>& t) {
        // The automatic minus goes before everything, literals at the front of the section
        // included.
        if (d_.minus) out_ += '-';
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].quoted) {
                out_ += t[i].text;
            } else if (IsExponentAt(t, i)) {
                WriteExponent(t[i].text[0]);
                i = ExponentEnd(t, i) - 1;
            } else if (t[i].IsPlaceholder()) {
                WritePlaceholder();
            } else if (t[i].Is('.')) {
                WritePoint();
            } else if (!t[i].Is(',')) {
                out_ += t[i].text;
            }
        }
        return out_;
    }

private:
    void WriteIntegerDigit(size_t j) {
        const size_t count = d_.integer.size();
        // A comma precedes a digit when a multiple of three digits remains from it on: with 7
        // digits, before the second and the fifth. Zeros added as padding count as well.
        if (l_.grouping && j > 0 && (count - j) % 3 == 0) out_ += ',';
        out_ += d_.integer[j];
    }

    // Integer placeholders take the digits from the right; the first one also
    // takes every digit in excess, so no digit is lost.
    void WritePlaceholder() {
        if (pointSeen_) {
            // Placeholders whose zeros were trimmed away print nothing.
            if (nextFraction_ < d_.fraction.size()) out_ += d_.fraction[nextFraction_++];
            return;
        }
        // Under "#,##0" the digits 1234567 give the first placeholder index 3, so it writes
        // "1,234" and the other three write ",567". A single digit 5 gives -3, -2, -1 and 0, so
        // only the last placeholder writes.
        const int64_t index = static_cast<int64_t>(d_.integer.size()) - l_.intPlaceholders + intSeen_;
        if (intSeen_++ == 0) {
            for (int64_t j = 0; j <= index; ++j) WriteIntegerDigit(static_cast<size_t>(j));
        } else if (index >= 0) {
            WriteIntegerDigit(static_cast<size_t>(index));
        }
    }

    void WritePoint() {
        if (pointSeen_) return;
        pointSeen_ = true;
        // With no integer placeholder the integer digits would have no place
        // to go; they stand in front of the point instead of being lost.
        if (l_.intPlaceholders == 0) {
            // ".00" thus shows 12.5 as "12.50".
            for (size_t j = 0; j < d_.integer.size(); ++j) WriteIntegerDigit(j);
        }
        // With no fraction digits left the point goes too: "0.##" shows 3 as "3".
        if (!d_.fraction.empty()) out_ += '.';
    }

    void WriteExponent(char letter) {
        out_ += letter;
        // "E-" shows a sign only for negative exponents, "E+" for all.
        if (l_.exponentPlus || d_.exponent < 0) out_ += d_.exponent < 0 ? '-' : '+';
        const std::string digits = std::to_string(d_.exponent < 0 ? -d_.exponent : d_.exponent);
        // The placeholders set a minimum width; a longer exponent is written in full.
        if (static_cast<int64_t>(digits.size()) < l_.exponentDigits) {
            out_.append(static_cast<size_t>(l_.exponentDigits) - digits.size(), '0');
        }
        out_ += digits;
    }

    const Layout& l_;
    const Digits& d_;
    std::string out_;
    bool pointSeen_ = false;
    int64_t intSeen_ = 0;
    size_t nextFraction_ = 0;
};

}  // namespace

std::string FormatFloat(std::string_view format, double x) {
    if (format.empty() || !std::isfinite(x)) return FloatToStrInv(x);
    const std::vector<std::string_view> sections = SplitSections(format);
    std::string_view section = sections[0];
    bool minus = false;
    if (x < 0) {
        // A negative section supplies its own marks: -1.5 under "0.00;(0.00)" becomes "(1.50)",
        // while under "0.00" alone it becomes "-1.50".
        if (sections.size() > 1 && !sections[1].empty()) {
            section = sections[1];
        } else {
            minus = true;
        }
    } else if (x == 0 && sections.size() > 2 && !sections[2].empty()) {
        section = sections[2];
    }
    const double magnitude = std::fabs(x);
    // Zero is exempt from the lower bound, since it is formatted by the picture. The signed x is
    // passed on because no section applies any more.
    if (magnitude != 0 && (magnitude >= 1e17 || magnitude < 1e-18)) return FloatToStrInv(x);
    const std::vector<Token> tokens = Tokenize(section);
    const Layout layout = Analyse(tokens);
    const Digits digits =
        layout.exponent ? ExponentDigits(magnitude, layout, minus) : FixedDigits(magnitude, layout, minus);
    return Writer(layout, digits).Run(tokens);
}

}  // namespace zorva
