/*
 * Turns a password into one canonical UTF-8 form, or rejects it. The bytes are decoded strictly to
 * code points, some of which are dropped or become plain spaces; the rest is decomposed, put in
 * canonical mark order and recomposed. The prohibited and text direction checks then run on that
 * normalised result, so they also see characters that normalisation produced. The lookups are
 * binary searches over tables from the included .inc file, which have to stay sorted.
 */
#include "foundation/saslprep.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace zorva {

namespace {

struct DecompositionRun {
    char32_t first;
    uint16_t count;   // above 1: characters that each map to one, stepping together
    uint16_t length;  // characters of the decomposition
    uint32_t offset;  // into kDecompositionPool
};
struct ClassRange {
    char32_t first, last;
    uint8_t combiningClass;
};
struct Composition {
    char32_t first, second, composed;
};
struct CodeRange {
    char32_t first, last;
};

#include "foundation/saslprep_tables.inc"

// The search finds the first range that starts above c, so only the range before it can hold c.
// This needs ranges sorted by first that don't overlap.
template <size_t N>
bool InRanges(const CodeRange (&table)[N], char32_t c) {
    const auto* it = std::upper_bound(std::begin(table), std::end(table), c,
                                      [](char32_t v, const CodeRange& r) { return v < r.first; });
    return it != std::begin(table) && c <= std::prev(it)->last;
}

// Gives 0 for a character in no range, which the callers treat as a starter.
uint8_t CombiningClass(char32_t c) {
    const auto* it = std::upper_bound(std::begin(kCombiningClasses), std::end(kCombiningClasses), c,
                                      [](char32_t v, const ClassRange& r) { return v < r.first; });
    if (it == std::begin(kCombiningClasses)) return 0;
    --it;
    return c <= it->last ? it->combiningClass : 0;
}

constexpr char32_t kHangulFirst = 0xAC00, kLeadFirst = 0x1100, kVowelFirst = 0x1161, kTrailFirst = 0x11A7;
constexpr char32_t kVowels = 21, kTrails = 28, kSyllables = 11172;

// Appends the decomposition of c, or c itself when it has none. The result is not decomposed
// again, so a pool entry has to be complete already.
void Decompose(char32_t c, std::vector<char32_t>& out) {
    if (c >= kHangulFirst && c < kHangulFirst + kSyllables) {
        // Hangul syllables are computed, not looked up. U+D55C gives s = 10588: lead 10588 / 588 =
        // 18, vowel 4 / 28 = 0, trail 10588 % 28 = 4, so U+1112, U+1161, U+11AB. A remainder of 0
        // means the syllable has no trail.
        const char32_t s = c - kHangulFirst;
        out.push_back(kLeadFirst + s / (kVowels * kTrails));
        out.push_back(kVowelFirst + (s % (kVowels * kTrails)) / kTrails);
        if (s % kTrails) out.push_back(kTrailFirst + s % kTrails);
        return;
    }
    const auto* it = std::upper_bound(std::begin(kDecompositions), std::end(kDecompositions), c,
                                      [](char32_t v, const DecompositionRun& r) { return v < r.first; });
    if (it != std::begin(kDecompositions)) {
        const DecompositionRun& run = *std::prev(it);
        if (c < run.first + run.count) {
            if (run.count > 1) {
                // A run stores only the target of its first character; the others lie at the same
                // distance from it.
                out.push_back(kDecompositionPool[run.offset] + (c - run.first));
            } else {
                out.insert(out.end(), kDecompositionPool + run.offset,
                           kDecompositionPool + run.offset + run.length);
            }
            return;
        }
    }
    out.push_back(c);
}

// The composition of a starter and a following character; 0 for none.
char32_t Compose(char32_t a, char32_t b) {
    if (a >= kLeadFirst && a < kLeadFirst + 19 && b >= kVowelFirst && b < kVowelFirst + kVowels)
        return kHangulFirst + ((a - kLeadFirst) * kVowels + (b - kVowelFirst)) * kTrails;
    // A trail joins only a syllable that has none yet, hence the % kTrails test. The bound on b is
    // strict because kTrailFirst itself stands for no trail.
    if (a >= kHangulFirst && a < kHangulFirst + kSyllables && (a - kHangulFirst) % kTrails == 0 &&
        b > kTrailFirst && b < kTrailFirst + kTrails)
        return a + (b - kTrailFirst);
    // Needs kCompositions sorted by first, then second, as the comparison orders them.
    const auto* it = std::lower_bound(std::begin(kCompositions), std::end(kCompositions),
                                      Composition{a, b, 0}, [](const Composition& x, const Composition& y) {
                                          return x.first != y.first ? x.first < y.first : x.second < y.second;
                                      });
    return it != std::end(kCompositions) && it->first == a && it->second == b ? it->composed : 0;
}

std::vector<char32_t> Nfkc(const std::vector<char32_t>& in) {
    std::vector<char32_t> d;
    for (char32_t c : in) Decompose(c, d);
    // Marks in canonical order: a stable sort of each run by class.
    for (size_t i = 1; i < d.size(); ++i) {
        const uint8_t k = CombiningClass(d[i]);
        if (k == 0) continue;
        // Moves a mark back past higher classes only, so marks of equal class keep their order.
        // Classes 230, 220 become 220, 230. A starter has class 0 and stops the move.
        for (size_t j = i; j > 0 && CombiningClass(d[j - 1]) > k; --j) std::swap(d[j - 1], d[j]);
    }
    // Each character joins the last starter unless a character between
    // them is a starter or has a class as high as its own.
    std::vector<char32_t> out;
    size_t starter = SIZE_MAX;
    int lastClass = -1;  // -1: nothing since the starter
    for (char32_t c : d) {
        const int k = CombiningClass(c);
        // With nothing kept since the starter, even another starter may join it, as a Hangul vowel
        // joins its lead. After a kept mark, lastClass is above 0, so a character of class 0 can
        // no longer join.
        if (starter != SIZE_MAX && (lastClass == -1 || lastClass < k))
            if (const char32_t composed = Compose(out[starter], c)) {
                // lastClass stays as it is, because the absorbed character no longer stands
                // between the starter and what follows.
                out[starter] = composed;
                continue;
            }
        if (k == 0) {
            starter = out.size();
            lastClass = -1;
        } else {
            lastClass = k;
        }
        out.push_back(c);
    }
    return out;
}

// Appends to out as it goes, so out may hold a decoded prefix when the result is false.
bool DecodeUtf8(std::string_view s, std::vector<char32_t>& out) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80)
            extra = 0, c = b;
        else if (b >= 0xC2 && b <= 0xDF)
            extra = 1, c = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF)
            extra = 2, c = b & 0x0F;
        else if (b >= 0xF0 && b <= 0xF4)
            extra = 3, c = b & 0x07;
        else
            return false;
        // The whole sequence has to fit: a lead byte with extra = 2 needs 3 bytes left. This check
        // comes before the continuation bytes are read.
        if (s.size() - i <= static_cast<size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
            if ((n & 0xC0) != 0x80) return false;
            c = (c << 6) | (n & 0x3F);
        }
        // Rejects overlong forms, surrogates and values above U+10FFFF; E0 80 80, for example,
        // would decode to 0. Overlong two-byte forms can't get here, since lead bytes C0 and C1
        // are refused above.
        if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Writes the shortest form for the value: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::optional<std::string> SaslPrepare(std::string_view utf8) {
    std::vector<char32_t> chars;
    if (!DecodeUtf8(utf8, chars)) return std::nullopt;
    std::vector<char32_t> mapped;
    // Zero width space is in both lists: it vanishes.
    for (char32_t c : chars) {
        if (InRanges(kMappedToNothing, c)) continue;
        mapped.push_back(InRanges(kNonAsciiSpaces, c) ? U' ' : c);
    }
    const std::vector<char32_t> normal = Nfkc(mapped);
    bool rightToLeft = false, leftToRight = false;
    for (char32_t c : normal) {
        if (InRanges(kProhibited, c)) return std::nullopt;
        rightToLeft = rightToLeft || InRanges(kRandAL, c);
        // Both flags need the full pass, because a character of the other direction may come at
        // any later position.
        leftToRight = leftToRight || InRanges(kLeftToRight, c);
    }
    // Right-to-left text holds no left-to-right letter and starts and ends
    // with a right-to-left one.
    if (rightToLeft &&
        (leftToRight || !InRanges(kRandAL, normal.front()) || !InRanges(kRandAL, normal.back())))
        return std::nullopt;
    // Reading front() and back() above needs a non-empty normal, which a set rightToLeft
    // guarantees. An empty result passes and gives an empty string, not nullopt.
    std::string out;
    for (char32_t c : normal) AppendUtf8(out, c);
    return out;
}

}  // namespace zorva
