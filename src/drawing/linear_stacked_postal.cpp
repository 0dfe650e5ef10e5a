#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/barcode_tables.h"
#include "drawing/linear_symbologies.h"

namespace zorva {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool OnlyDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

// Appends element widths (each 0 to 9) alternating dark and light from the
// given colour; a width of 0 keeps its turn in the alternation.
void AppendWidthList(std::string& modules, const int* widths, size_t count, bool startDark) {
    bool dark = startDark;
    for (size_t i = 0; i < count; ++i) {
        if (widths[i] > 0) modules.append(static_cast<size_t>(widths[i]), dark ? '1' : '0');
        dark = !dark;
    }
}

// Binomial coefficient n over r; 0 outside 0 <= r <= n. 64-bit, so no
// argument GetRSSWidths accepts can overflow it.
int64_t Combins(int n, int r) {
    if (r < 0 || n < 0 || r > n) return 0;
    if (r > n - r) r = n - r;
    int64_t value = 1;
    for (int i = 1; i <= r; ++i) value = value * (n - r + i) / i;
    return value;
}

// DataBar Omnidirectional character groups: outside characters (groups 0 to
// 4, sixteen modules) and inside characters (groups 5 to 8, fifteen modules).
struct RssGroup {
    int first;   // lowest character value of the group
    int combos;  // even combinations (outside) or odd combinations (inside)
    int oddModules;
    int evenModules;
    int oddWidest;
    int evenWidest;
};

constexpr std::array<RssGroup, 9> kRssGroups = {{
    {0, 1, 12, 4, 8, 1},
    {161, 10, 10, 6, 6, 3},
    {961, 34, 8, 8, 4, 5},
    {2015, 70, 6, 10, 3, 6},
    {2715, 126, 4, 12, 1, 8},
    {0, 4, 5, 10, 2, 7},
    {336, 20, 7, 8, 4, 5},
    {1036, 48, 9, 6, 6, 3},
    {1516, 81, 11, 4, 8, 1},
}};

constexpr int kRssOutsideLimit = 2841;  // outside values are 0 to 2840
constexpr int kRssInsideLimit = 1597;   // inside values are 0 to 1596

// The nine finder patterns, five elements each.
constexpr int kRssFinders[9][5] = {{3, 8, 2, 1, 1}, {3, 5, 5, 1, 1}, {3, 3, 7, 1, 1},
                                   {3, 1, 9, 1, 1}, {2, 7, 4, 1, 1}, {2, 5, 6, 1, 1},
                                   {2, 3, 8, 1, 1}, {1, 5, 7, 1, 1}, {1, 3, 9, 1, 1}};

// Code 128 pattern of a value as module string.
void AppendCode128(std::string& modules, int value) { AppendWidths(modules, kCode128Widths[value]); }

}  // namespace

LinearBarcode EncodeFlattermarken(std::string_view data) {
    if (!OnlyDigits(data)) return LinearBarcode{};
    LinearBarcode out;
    out.bars.reserve(data.size() * 4);
    for (size_t i = 0; i < data.size(); ++i) out.bars += "1000";
    out.bars.resize(out.bars.size() - 3);  // no trailing gap after the last mark
    out.ok = true;
    out.kind = kBarsKind;
    return out;
}

void GetRSSWidths(int value, int modules, int elements, int maxWidth, int noNarrow, int* widths) {
    if (widths == nullptr || elements <= 0) return;
    for (int i = 0; i < elements; ++i) widths[i] = 0;
    // Beyond these no DataBar character lies, and the sums could overflow.
    if (elements > 16 || modules < elements || modules > 64 || value < 0) return;
    int64_t val = value;
    int n = modules;
    int narrowMask = 0;
    int bar = 0;
    for (; bar < elements - 1; ++bar) {
        int elmWidth = 1;
        int64_t subVal = 0;
        narrowMask |= 1 << bar;
        // Each remaining element keeps at least one module, which bounds the search.
        const int widest = n - (elements - bar - 1);
        for (;; ++elmWidth, narrowMask &= ~(1 << bar)) {
            subVal = Combins(n - elmWidth - 1, elements - bar - 2);
            if (noNarrow == 0 && narrowMask == 0 &&
                n - elmWidth - (elements - bar - 1) >= elements - bar - 1) {
                subVal -= Combins(n - elmWidth - (elements - bar), elements - bar - 2);
            }
            if (elements - bar - 1 > 1) {
                int64_t lessVal = 0;
                for (int mxw = n - elmWidth - (elements - bar - 2); mxw > maxWidth; --mxw) {
                    lessVal += Combins(n - elmWidth - mxw - 1, elements - bar - 3);
                }
                subVal -= lessVal * (elements - 1 - bar);
            } else if (n - elmWidth > maxWidth) {
                subVal--;
            }
            val -= subVal;
            if (val < 0 || elmWidth >= widest) break;
        }
        val += subVal;
        n -= elmWidth;
        widths[bar] = elmWidth;
    }
    widths[bar] = n;
}

void RSS14Char(int value, bool outside, int widths[8]) {
    for (int i = 0; i < 8; ++i) widths[i] = 0;
    if (value < 0 || value >= (outside ? kRssOutsideLimit : kRssInsideLimit)) return;
    size_t group = outside ? 0 : 5;
    const size_t lastGroup = outside ? 4 : 8;
    while (group < lastGroup && value >= kRssGroups[group + 1].first) ++group;
    const RssGroup& g = kRssGroups[group];
    const int rest = value - g.first;
    // Outside characters count odd combinations in the quotient, inside ones
    // in the remainder; the narrow-element rule swaps sides with them.
    const int oddValue = outside ? rest / g.combos : rest % g.combos;
    const int evenValue = outside ? rest % g.combos : rest / g.combos;
    int odd[4];
    int even[4];
    GetRSSWidths(oddValue, g.oddModules, 4, g.oddWidest, outside ? 1 : 0, odd);
    GetRSSWidths(evenValue, g.evenModules, 4, g.evenWidest, outside ? 0 : 1, even);
    for (int i = 0; i < 4; ++i) {
        widths[2 * i] = odd[i];
        widths[2 * i + 1] = even[i];
    }
}

LinearBarcode EncodeDataBar14(std::string_view data, bool stacked, bool tall) {
    if (!OnlyDigits(data) || data.size() >= 14) return LinearBarcode{};
    std::string digits(13 - data.size(), '0');
    digits += data;
    int64_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');

    const int64_t left = value / 4537077;
    const int64_t right = value % 4537077;
    const int chars[4] = {static_cast<int>(left / 1597), static_cast<int>(left % 1597),
                          static_cast<int>(right / 1597), static_cast<int>(right % 1597)};
    int widths[4][8];
    for (int i = 0; i < 4; ++i) RSS14Char(chars[i], i % 2 == 0, widths[i]);

    // Weights are the powers of 3 mod 79, in character order.
    int checksum = 0;
    int weight = 1;
    for (int i = 0; i < 4; ++i) {
        for (int e = 0; e < 8; ++e) {
            checksum = (checksum + weight * widths[i][e]) % 79;
            weight = weight * 3 % 79;
        }
    }
    if (checksum >= 8) ++checksum;
    if (checksum >= 72) ++checksum;
    const int* leftFinder = kRssFinders[checksum / 9];
    const int* rightFinder = kRssFinders[checksum % 9];

    int elements[46];
    size_t at = 0;
    elements[at++] = 1;
    elements[at++] = 1;
    for (int e = 0; e < 8; ++e) elements[at++] = widths[0][e];
    for (int e = 0; e < 5; ++e) elements[at++] = leftFinder[e];
    for (int e = 7; e >= 0; --e) elements[at++] = widths[1][e];
    for (int e = 0; e < 8; ++e) elements[at++] = widths[3][e];
    for (int e = 4; e >= 0; --e) elements[at++] = rightFinder[e];
    for (int e = 7; e >= 0; --e) elements[at++] = widths[2][e];
    elements[at++] = 1;
    elements[at++] = 1;

    LinearBarcode out;
    out.ok = true;
    // The symbol opens with the light module of its left guard: elements at
    // even positions are light, or every element would read in the wrong colour.
    if (!stacked) {
        out.kind = kBarsKind;
        AppendWidthList(out.bars, elements, 46, false);
        int sum = 0;
        for (size_t i = 0; i < digits.size(); ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 3 : 1);
        out.text = "(01)" + digits;
        out.text += static_cast<char>('0' + (10 - sum % 10) % 10);
        return out;
    }
    out.kind = kStackedRowsKind;
    std::string upper;
    std::string lower;
    AppendWidthList(upper, elements, 23, false);
    AppendWidthList(lower, elements + 23, 23, true);
    if (upper.size() < lower.size()) upper.append(lower.size() - upper.size(), '0');
    if (lower.size() < upper.size()) lower.insert(0, upper.size() - lower.size(), '0');
    out.separator.reserve(upper.size());
    for (size_t i = 0; i < upper.size(); ++i) out.separator += i % 2 == 0 ? '1' : '0';
    out.rows.push_back(std::move(upper));
    out.rows.push_back(std::move(lower));
    out.rowHeights = tall ? std::vector<double>{10, 10} : std::vector<double>{5, 7};
    return out;
}

LinearBarcode EncodeStacked128(std::string_view data, int perRow) {
    // Only a few characters per row are meaningful; the bound keeps the rows
    // of a wild value from growing without limit.
    constexpr size_t kMaxRows = 16;
    if (data.empty() || perRow < 1 || perRow > 64) return LinearBarcode{};
    const size_t per = static_cast<size_t>(perRow);
    // Dropping the rest would let a scanner read less than was given.
    if (data.size() > kMaxRows * per) return LinearBarcode{};
    size_t rowCount = (data.size() + per - 1) / per;
    if (rowCount < 2) rowCount = 2;

    LinearBarcode out;
    out.ok = true;
    out.kind = kStackedRowsKind;
    out.separator = "X";
    for (size_t t = 0; t < rowCount; ++t) {
        std::string row;
        const int starts[3] = {kCode128StartA, kCode128StartB, kCode128StartC};
        AppendCode128(row, starts[t % 3]);
        for (size_t k = t * per; k < t * per + per; ++k) {
            int value = 3;
            if (k < data.size()) {
                // Control characters show as space; high bytes wrap into 0 to 102.
                const int shifted = static_cast<int>(static_cast<unsigned char>(data[k])) - 32;
                value = shifted < 0 ? 0 : shifted % 103;
            }
            AppendCode128(row, value);
        }
        AppendCode128(row, kCode128Stop);
        out.rows.push_back(std::move(row));
        out.rowHeights.push_back(8);
    }
    return out;
}

std::string HIBCBody(std::string_view data) {
    std::string body = "+";
    body.reserve(data.size() + 2);
    for (char c : data) body += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    int sum = 0;
    for (char c : body) {
        const int32_t v = Code39Value(c);
        if (v > 0) sum = (sum + v) % 43;
    }
    body += kCode39Chars[static_cast<size_t>(sum)];
    return body;
}

LinearBarcode EncodeJapanPost(std::string_view data) {
    if (data.empty()) return LinearBarcode{};
    static constexpr const char* kStates[10] = {"FFT", "FDA", "DFA", "FAD", "FTF",
                                                "DAF", "AFD", "ADF", "TFF", "FTT"};
    LinearBarcode out;
    out.ok = true;
    out.kind = kFourStateKind;
    out.states = "F";
    for (char c : data) {
        if (IsDigit(c)) out.states += kStates[c - '0'];
    }
    if (out.states.size() < 61) out.states.append(61 - out.states.size(), 'T');
    out.states += 'F';
    return out;
}

LinearBarcode EncodeKoreaPost(std::string_view data) {
    if (!OnlyDigits(data) || data.size() >= 7) return LinearBarcode{};
    static constexpr int kWidths[10][10] = {{1, 3, 1, 3, 1, 5, 0, 6, 1, 3}, {0, 7, 1, 3, 1, 3, 1, 3, 1, 3},
                                            {0, 4, 1, 7, 1, 3, 1, 3, 1, 3}, {1, 5, 0, 6, 1, 3, 1, 3, 1, 3},
                                            {0, 4, 1, 3, 1, 7, 1, 3, 1, 3}, {1, 7, 1, 3, 1, 3, 1, 3, 1, 3},
                                            {1, 3, 1, 5, 0, 6, 1, 3, 1, 3}, {0, 4, 1, 3, 1, 3, 1, 7, 1, 3},
                                            {1, 7, 1, 3, 1, 3, 1, 7, 1, 3}, {1, 3, 1, 7, 1, 3, 1, 7, 1, 3}};
    std::string digits(6 - data.size(), '0');
    digits += data;
    int sum = 0;
    for (char c : digits) sum += c - '0';
    digits += static_cast<char>('0' + (10 - sum % 10) % 10);

    LinearBarcode out;
    out.ok = true;
    out.kind = kBarsKind;
    for (size_t i = digits.size(); i-- > 0;) AppendWidthList(out.bars, kWidths[digits[i] - '0'], 10, true);
    out.text = digits.substr(0, 6);
    return out;
}

}  // namespace zorva
