// The classic one-dimensional encoders: Code 11, the 2 of 5 family, Code 39,
// the EAN family, Code 128, Codabar, Code 93, and the two thin wrappers
// UPC-A and Code 32. Every table lookup goes through a range check first,
// since the data can hold any byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/barcode_tables.h"
#include "drawing/linear_symbologies.h"

namespace zorva {
namespace {

// Narrow/wide patterns: element i is 'n' (one module) or 'w' (`wide`
// modules), alternating dark and light from `startDark`.
void AppendNarrowWide(std::string& out, std::string_view pattern, size_t wide, bool startDark = true) {
    bool dark = startDark;
    for (char e : pattern) {
        // An 'n' adds one module whatever `wide` is, so "nwn" with wide 2 gives "1001". Patterns
        // with an odd number of elements end dark, which is why the Code 11 and Code 39 encoders
        // add a '0' between characters themselves.
        out.append(e == 'w' ? wide : 1, dark ? '1' : '0');
        dark = !dark;
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for an empty string as well, so callers that need at least one digit test emptiness or an
// exact length themselves.
bool DigitsOnly(std::string_view s) {
    for (char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

// Folds ASCII letters only; any other byte passes through unchanged and is left for the encoder's
// own character check.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Weights 3, 1, 3, ... from the rightmost digit; the caller has checked the digits.
char Mod10Check(std::string_view digits) {
    uint32_t sum = 0;
    bool three = true;
    // Counting from the right keeps the weights independent of length, so leading zeros never
    // change the result. For "1234567" the sum is 21+6+15+4+9+2+3 = 60.
    for (size_t i = digits.size(); i-- > 0;) {
        sum = (sum + static_cast<uint32_t>(digits[i] - '0') * (three ? 3u : 1u)) % 10u;
        three = !three;
    }
    // The outer modulo turns the 10 that a zero sum would give into '0'.
    return static_cast<char>('0' + (10u - sum) % 10u);
}

// ---- Code 11 ----

constexpr std::array<std::string_view, 11> kCode11 = {"nnnnw", "wnnnw", "nwnnw", "wwnnn", "nnwnw", "wnwnn",
                                                      "nwwnn", "nnnww", "wnnwn", "wnnnn", "nnwnn"};
// A character's position is both its row in kCode11 and its value in the check sum, so '-' counts
// as 10. The two tables must keep the same order.
constexpr std::string_view kCode11Chars = "0123456789-";

// Weighted sum of values from the right, weights 1..maxWeight cycling,
// modulo the symbology's character count (Code 11 and Code 93 checks).
int32_t WeightedCheck(const std::vector<int32_t>& values, uint32_t maxWeight, uint32_t modulus) {
    uint32_t sum = 0;
    uint32_t weight = 1;
    for (size_t i = values.size(); i-- > 0;) {
        // Reducing at each step keeps the sum below the modulus, so the result can index the
        // symbology's pattern table directly.
        sum = (sum + static_cast<uint32_t>(values[i]) * weight) % modulus;
        weight = weight == maxWeight ? 1 : weight + 1;
    }
    return static_cast<int32_t>(sum);
}

// ---- 2 of 5 ----

constexpr std::array<std::string_view, 10> k2of5 = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                                    "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};

// ---- Code 39: the 43 characters in value order, then the start/stop '*'. ----

constexpr std::array<std::string_view, 44> kCode39 = {
    "nnnwwnwnn", "wnnwnnnnw", "nnwwnnnnw", "wnwwnnnnn", "nnnwwnnnw", "wnnwwnnnn", "nnwwwnnnn", "nnnwnnwnw",
    "wnnwnnwnn", "nnwwnnwnn", "wnnnnwnnw", "nnwnnwnnw", "wnwnnwnnn", "nnnnwwnnw", "wnnnwwnnn", "nnwnwwnnn",
    "nnnnnwwnw", "wnnnnwwnn", "nnwnnwwnn", "nnnnwwwnn", "wnnnnnnww", "nnwnnnnww", "wnwnnnnwn", "nnnnwnnww",
    "wnnnwnnwn", "nnwnwnnwn", "nnnnnnwww", "wnnnnnwwn", "nnwnnnwwn", "nnnnwnwwn", "wwnnnnnnw", "nwwnnnnnw",
    "wwwnnnnnn", "nwnnwnnnw", "wwnnwnnnn", "nwwnwnnnn", "nwnnnnwnw", "wwnnnnwnn", "nwwnnnwnn", "nwnwnwnnn",
    "nwnwnnnwn", "nwnnnwnwn", "nnnwnwnwn", "nwnnwnwnn"};
// The star has no check value. It sits just past the 43 data characters, so a sum modulo 43 can
// never select it.
constexpr size_t kCode39Star = 43;

// ---- EAN ----

constexpr std::array<std::string_view, 10> kEan5Parity = {"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                                          "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};
// The row is chosen by the first of the thirteen digits, which has no bars of its own; the L and G
// choices of the six left-hand digits carry it.
constexpr std::array<std::string_view, 10> kEan13Parity = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                           "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// L: the odd-parity pattern; R: L inverted; G: R reversed.
void AppendEanDigit(std::string& out, char digit, char set) {
    // The digit indexes the table unchecked, so callers must have validated it. With an L pattern
    // of 0001101, R is 1110010 and G is 0100111. A set other than 'L' or 'G' is drawn as R.
    const std::string_view l = kEanL[digit - '0'];
    if (set == 'L') {
        out.append(l);
        return;
    }
    std::string r;
    for (char m : l) r += m == '1' ? '0' : '1';
    if (set == 'G') r.assign(r.rbegin(), r.rend());
    out += r;
}

LinearBarcode EanAddOn(std::string_view data, std::string_view parity) {
    // Two dark modules first, not the add-on standard's single one.
    std::string bars = "11011";
    for (size_t i = 0; i < data.size(); ++i) {
        // The two-module separator stands between digits only, never after the last. The parity
        // string needs one letter for each data character.
        if (i > 0) bars += "01";
        AppendEanDigit(bars, data[i], parity[i]);
    }
    return BarsSymbol(std::move(bars), std::string(data));
}

// ---- Codabar, in the order of kCodabarChars; wide = 2 modules. ----

constexpr std::string_view kCodabarChars = "0123456789-$:/.+ABCD";
// Seven elements, bars and spaces alternating, so each character both starts and ends with a bar
// and needs a gap before its neighbour.
constexpr std::array<std::string_view, 20> kCodabar = {"1111122", "1111221", "1112112", "2211111", "1121121",
                                                       "2111121", "1211112", "1211211", "1221111", "2112111",
                                                       "1112211", "1122111", "2111212", "2121112", "2121211",
                                                       "1121212", "1122121", "1212112", "1112122", "1112221"};

// ---- Code 93: values 0 to 42 as Code 39; 43 to 46 are the shift
// characters, unused here but reachable as check values. ----

constexpr std::array<std::string_view, 47> kCode93 = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211"};


// ---- Code 128 ----

size_t DigitRun(std::string_view s, size_t from) {
    size_t n = 0;
    while (from + n < s.size() && IsDigit(s[from + n])) ++n;
    return n;
}

}  // namespace

LinearBarcode EncodeCode11(std::string_view data) {
    std::vector<int32_t> values;
    values.reserve(data.size() + 2);
    for (char c : data) {
        const size_t v = kCode11Chars.find(c);
        // The default record has ok false, which is how the encoders here report data they refuse.
        if (v == std::string_view::npos) return {};
        values.push_back(static_cast<int32_t>(v));
    }
    // The length that matters is that of the data alone, so the decision is taken before any check
    // value is appended: nine characters get one check, ten get two.
    const bool withK = data.size() >= 10;
    values.push_back(WeightedCheck(values, 10, 11));
    // The second check is computed over the data and the first check together, so the order of
    // these two calls matters. For "123-45" only the first applies: 5+8+30+12+10+6 = 71, and 71
    // mod 11 is 5.
    if (withK) values.push_back(WeightedCheck(values, 9, 11));

    std::string bars;
    AppendWidths(bars, "11221");
    bars += '0';
    for (int32_t v : values) {
        AppendNarrowWide(bars, kCode11[static_cast<size_t>(v)], 2);
        bars += '0';
    }
    AppendWidths(bars, "11221");
    // The text line shows the data only; the check characters are drawn but not printed.
    return BarsSymbol(std::move(bars), std::string(data));
}

LinearBarcode EncodeC25Bars(std::string_view data, int variant) {
    static constexpr std::array<std::string_view, 4> kStart = {"11011010", "1010", "10100", "1101101"};
    static constexpr std::array<std::string_view, 4> kStop = {"110101", "1101", "10010", "110101"};
    // The variant is range-checked before it indexes the start and stop tables, and empty data is
    // refused because DigitsOnly would accept it.
    if (variant < 0 || variant > 3 || data.empty() || !DigitsOnly(data)) return {};
    const size_t v = static_cast<size_t>(variant);
    std::string bars(kStart[v]);
    for (char c : data)
        for (char e : k2of5[static_cast<size_t>(c - '0')]) bars += e == 'w' ? "1110" : "10";
    bars += kStop[v];
    return BarsSymbol(std::move(bars), std::string(data));
}

LinearBarcode EncodeC25Interleaved(std::string_view data, bool check, std::string_view text) {
    if (data.empty() || !DigitsOnly(data)) return {};
    std::string digits(data);
    if (check) digits += Mod10Check(digits);
    // Digits are drawn in pairs, so an odd count gets a leading zero. This has to follow the check
    // digit, which changes the count: "1234" gains the check 8 and becomes "012348".
    if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');

    std::string bars = "1010";
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        const std::string_view a = k2of5[static_cast<size_t>(digits[i] - '0')];
        const std::string_view b = k2of5[static_cast<size_t>(digits[i + 1] - '0')];
        // The first digit of the pair sets the bar widths and the second the widths of the spaces
        // between them. The pair "01" gives 1000 10 1110 1110 1000, and every pair takes 18
        // modules.
        for (size_t e = 0; e < 5; ++e) {
            bars.append(a[e] == 'w' ? 3 : 1, '1');
            bars.append(b[e] == 'w' ? 3 : 1, '0');
        }
    }
    bars += "11101";
    // Without a caller's text the printed line is the full digit string as drawn, including any
    // padding zero and check digit.
    return BarsSymbol(std::move(bars), text.empty() ? digits : std::string(text));
}

LinearBarcode EncodeCode39(std::string_view data, bool check, std::string_view text) {
    const std::string upper = Upper(data);
    std::string bars;
    AppendNarrowWide(bars, kCode39[kCode39Star], 3);
    bars += '0';
    uint32_t sum = 0;
    for (char c : upper) {
        const int32_t v = Code39Value(c);
        if (v < 0) return {};
        sum = (sum + static_cast<uint32_t>(v)) % 43u;
        AppendNarrowWide(bars, kCode39[static_cast<size_t>(v)], 3);
        bars += '0';
    }
    if (check) {
        // The check is the plain sum of the values modulo 43. "CODE39" adds up to 75, leaving 32,
        // which is 'W'. It is drawn but not added to the default text.
        AppendNarrowWide(bars, kCode39[sum], 3);
        bars += '0';
    }
    AppendNarrowWide(bars, kCode39[kCode39Star], 3);
    return BarsSymbol(std::move(bars), text.empty() ? "*" + upper + "*" : std::string(text));
}

LinearBarcode EncodeEAN2(std::string_view data) {
    if (data.size() != 2 || !DigitsOnly(data)) return {};
    static constexpr std::array<std::string_view, 4> kParity = {"LL", "LG", "GL", "GG"};
    const int value = (data[0] - '0') * 10 + (data[1] - '0');
    // The add-on has no check digit; the two-digit value modulo 4 is expressed through the parity
    // instead. "53" leaves 1 and uses "LG".
    return EanAddOn(data, kParity[static_cast<size_t>(value % 4)]);
}

LinearBarcode EncodeEAN5(std::string_view data) {
    if (data.size() != 5 || !DigitsOnly(data)) return {};
    int sum = 0;
    // The weights alternate 3 and 9 from the left, and the last digit of the sum picks the parity
    // row. "52495" gives 15+18+12+81+15 = 141, so row 1, "GLGLL".
    for (size_t i = 0; i < 5; ++i) sum += (data[i] - '0') * (i % 2 == 0 ? 3 : 9);
    return EanAddOn(data, kEan5Parity[static_cast<size_t>(sum % 10)]);
}

LinearBarcode EncodeEAN8(std::string_view data, char checkDigit) {
    if (data.size() != 7 || !DigitsOnly(data)) return {};
    // A zero byte asks for the digit to be computed, whereas the character '0' is a real check
    // digit. A supplied digit is drawn as given, without being compared with the computed one.
    if (checkDigit != 0 && !IsDigit(checkDigit)) return {};
    std::string digits(data);
    digits += checkDigit == 0 ? Mod10Check(data) : checkDigit;
    std::string bars = "101";
    for (size_t i = 0; i < 4; ++i) AppendEanDigit(bars, digits[i], 'L');
    bars += "01010";
    for (size_t i = 4; i < 8; ++i) AppendEanDigit(bars, digits[i], 'R');
    bars += "101";
    return BarsSymbol(std::move(bars), std::move(digits));
}

LinearBarcode EncodeEAN13(std::string_view data, char checkDigit) {
    if (data.size() != 12 || !DigitsOnly(data)) return {};
    if (checkDigit != 0 && !IsDigit(checkDigit)) return {};
    std::string digits(data);
    digits += checkDigit == 0 ? Mod10Check(data) : checkDigit;
    // For "590123412345" the check digit is 7 and the leading 5 selects "LGGLLG" for the digits
    // 901234.
    const std::string_view parity = kEan13Parity[static_cast<size_t>(digits[0] - '0')];
    std::string bars = "101";
    // The loop starts at 1 because digit 0 is already expressed by the parity; parity[i - 1] lines
    // the six letters up with digits 1 to 6.
    for (size_t i = 1; i < 7; ++i) AppendEanDigit(bars, digits[i], parity[i - 1]);
    bars += "01010";
    for (size_t i = 7; i < 13; ++i) AppendEanDigit(bars, digits[i], 'R');
    bars += "101";
    return BarsSymbol(std::move(bars), std::move(digits));
}

LinearBarcode EncodeUPCA(std::string_view digits, char checkDigit) {
    // UPC-A is an EAN-13 with a leading zero: parity row 0 is all L and the zero adds nothing to
    // the check sum. EncodeEAN13 does the validation, so exactly eleven digits are accepted here.
    std::string data = "0";
    data += digits;
    LinearBarcode r = EncodeEAN13(data, checkDigit);
    // Removes the added zero so the printed line has the twelve UPC-A digits.
    if (r.ok) r.text.erase(0, 1);
    return r;
}

LinearBarcode EncodeCode128(std::string_view data, bool bOnly, bool brackets, std::string_view text) {
    // With brackets, '[' marks the next kept character for an FNC1 and ']' is dropped.
    std::string kept;
    // Runs parallel to `kept`, one flag per kept character. Repeated '[' before a character
    // collapse into one mark, and a '[' with nothing after it marks nothing.
    std::vector<bool> marked;
    bool pendingMark = false;
    for (char c : data) {
        if (brackets && c == '[') {
            pendingMark = true;
            continue;
        }
        if (brackets && c == ']') continue;
        const auto b = static_cast<unsigned char>(c);
        // Set B covers exactly these bytes, so subtracting 32 later always gives a code from 0 to
        // 95.
        if (b < 0x20 || b > 0x7F) return {};
        kept += c;
        marked.push_back(pendingMark);
        pendingMark = false;
    }

    const size_t lead = DigitRun(kept, 0);
    // Set C packs two digits into a code, so starting in it pays off for four leading digits, or
    // when the whole data is a single pair. "123A" starts in set B.
    const bool startC = !bOnly && (lead >= 4 || (lead == 2 && kept.size() == 2));
    std::vector<int32_t> codes;
    codes.reserve(kept.size() + 8);
    codes.push_back(startC ? kCode128StartC : kCode128StartB);
    if (brackets) codes.push_back(kCode128Fnc1);

    bool setC = startC;
    size_t fnc1Done = 0;  // the FNC1 after the start stands for a mark at the first character
    size_t i = 0;
    while (i < kept.size()) {
        // A set switch goes round the loop again without advancing i; remembering the position
        // keeps the same mark from producing a second FNC1.
        if (marked[i] && fnc1Done != i) {
            codes.push_back(kCode128Fnc1);
            fnc1Done = i;
        }
        if (setC) {
            if (i + 1 < kept.size() && IsDigit(kept[i]) && IsDigit(kept[i + 1])) {
                if (marked[i + 1]) {
                    // A mark inside the pair: the first digit goes alone in set B, so
                    // the FNC1 stands exactly where the mark was; the normal rules
                    // then decide from the marked digit on (back to C for six digits).
                    codes.push_back(kCode128CodeB);
                    setC = false;
                    // The digit is emitted here, not left to the set B step below: with six or
                    // more digits ahead that step would return to set C at the same position, and
                    // the two would alternate without end.
                    codes.push_back(kept[i] - 32);
                    ++i;
                    continue;
                }
                codes.push_back((kept[i] - '0') * 10 + (kept[i + 1] - '0'));
                i += 2;
                continue;
            }
            // A non-digit or the odd digit at the end of a run cannot be coded in set C. i stays
            // put, and the next pass emits the character in set B, since fewer than six digits can
            // start here.
            codes.push_back(kCode128CodeB);
            setC = false;
            continue;
        }
        // A switch costs a code of its own, so shorter runs stay in set B. "AB1234567" becomes
        // start B, A, B, code C, 12, 34, 56, code B, 7.
        if (!bOnly && DigitRun(kept, i) >= 6) {
            codes.push_back(kCode128CodeC);
            setC = true;
            continue;
        }
        codes.push_back(static_cast<unsigned char>(kept[i]) - 32);
        ++i;
    }

    uint32_t sum = static_cast<uint32_t>(codes[0]);
    // The start code has weight 1, and so does the first code after it; later weights grow by one.
    // Reducing k modulo 103 leaves the result unchanged and keeps the product small for long data.
    for (size_t k = 1; k < codes.size(); ++k)
        sum = (sum + static_cast<uint32_t>(k % 103) * static_cast<uint32_t>(codes[k])) % 103u;
    codes.push_back(static_cast<int32_t>(sum));
    codes.push_back(kCode128Stop);

    std::string bars;
    // Eleven modules for each code, plus two because the stop pattern is thirteen wide.
    bars.reserve(codes.size() * 11 + 2);
    for (int32_t c : codes) AppendWidths(bars, kCode128Widths[c]);
    return BarsSymbol(std::move(bars), text.empty() ? kept : std::string(text));
}

LinearBarcode EncodeCodabar(std::string_view data) {
    const std::string upper = Upper(data);
    std::string bars;
    for (char c : upper) {
        const size_t v = kCodabarChars.find(c);
        if (v == std::string_view::npos) return {};
        // A one-module gap goes before every character but the first, when bars is still empty.
        // Start and stop letters are not added; they are drawn only where the data contains them.
        if (!bars.empty()) bars += '0';
        AppendWidths(bars, kCodabar[v]);
    }
    return BarsSymbol(std::move(bars), upper);
}

LinearBarcode EncodeCode93(std::string_view data) {
    const std::string upper = Upper(data);
    std::vector<int32_t> values;
    values.reserve(upper.size() + 2);
    for (char c : upper) {
        const int32_t v = Code39Value(c);
        if (v < 0) return {};
        values.push_back(v);
    }
    values.push_back(WeightedCheck(values, 20, 47));
    // The second check covers the first as well, so it must come after it. "TEST93" gives 464 mod
    // 47 = 41, then, with the 41 included, 617 mod 47 = 6.
    values.push_back(WeightedCheck(values, 15, 47));

    std::string bars;
    AppendWidths(bars, "111141");
    for (int32_t v : values) AppendWidths(bars, kCode93[static_cast<size_t>(v)]);
    AppendWidths(bars, "111141");
    // Code 93 patterns end in a space, so characters need no gap between them, but the stop
    // pattern needs this last bar to close it.
    bars += '1';
    return BarsSymbol(std::move(bars), upper);
}

LinearBarcode EncodeCode32(std::string_view data) {
    if (data.empty() || data.size() > 8 || !DigitsOnly(data)) return {};
    std::string digits(8 - data.size(), '0');
    digits += data;
    int sum = 0;
    for (size_t i = 0; i < 8; ++i) {
        const int d = digits[i] - '0';
        // Every second digit is doubled and the digits of the product added, so 8 gives 16 and
        // counts as 7. "12345678" sums to 38.
        sum += i % 2 == 0 ? d : (2 * d) / 10 + (2 * d) % 10;
    }
    // The check is the last digit of the sum itself, not its complement to ten: a sum of 38
    // appends '8'.
    digits += static_cast<char>('0' + sum % 10);

    uint64_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<uint64_t>(c - '0');
    static constexpr std::string_view kBase32 = "0123456789BCDFGHJKLMNPQRSTUVWXYZ";
    std::string symbols(6, '0');
    // Fills the base-32 digits from the right, keeping leading zeros. Six places are enough
    // because the largest nine-digit number is below 32^6 = 1073741824. 123456788 becomes
    // "3PRM8N".
    for (size_t k = 6; k-- > 0;) {
        symbols[k] = kBase32[value % 32];
        value /= 32;
    }
    // Code 39's own check stays off because the number already ends in one. The printed line shows
    // the decimal digits behind an 'A' instead of the six symbols drawn.
    return EncodeCode39(symbols, false, "A" + digits);
}

}  // namespace zorva
