#include "drawing/aztec_encode.h"

#include <array>
#include <cstddef>
#include <utility>

namespace zorva {
namespace {

// Exponent and logarithm tables of one Galois field GF(2^bits).
struct GaloisField {
    int size = 0;
    int polynomial = 0;
    std::vector<int> exp;  // 2 * size entries, so that a sum of two logs indexes it directly
    std::vector<int> log;  // size entries; log[0] is unused

    GaloisField(int fieldSize, int poly)
        : size(fieldSize), polynomial(poly), exp(2 * fieldSize), log(fieldSize) {
        int value = 1;
        for (int i = 0; i < size - 1; ++i) {
            exp[i] = value;
            log[value] = i;
            value <<= 1;
            if (value >= size) value ^= polynomial;
        }
        for (int i = size - 1; i < 2 * size; ++i) exp[i] = exp[i - (size - 1)];
    }
    int Mul(int a, int b) const { return a == 0 || b == 0 ? 0 : exp[log[a] + log[b]]; }
};

// The five fields the symbology uses, built once for the whole process.
const GaloisField* FindField(int fieldSize, int polynomial) {
    static const std::array<GaloisField, 5> fields = {GaloisField(16, 19), GaloisField(64, 67),
                                                      GaloisField(256, 301), GaloisField(1024, 1033),
                                                      GaloisField(4096, 4201)};
    for (const GaloisField& f : fields)
        if (f.size == fieldSize && f.polynomial == polynomial) return &f;
    return nullptr;
}

int PolynomialFor(int wordSize) {
    switch (wordSize) {
        case 4:
            return 19;
        case 6:
            return 67;
        case 8:
            return 301;
        case 10:
            return 1033;
        case 12:
            return 4201;
        default:
            return 0;
    }
}

struct Configuration {
    int side;
    bool compact;
    int layers;
    int codewords;
    int wordSize;
};

// The 36 configurations by increasing side, a compact one before the
// full-range one of the same side: at equal side the compact symbol holds
// more and carries more check words.
constexpr int kConfigurationCount = 36;
// Computed at compile time: no process-wide state beyond the field tables.
constexpr std::array<Configuration, kConfigurationCount> kConfigurations = [] {
    std::array<Configuration, kConfigurationCount> t{};
    auto make = [](bool compact, int layers) {
        const int bits = ((compact ? 88 : 112) + 16 * layers) * layers;
        const int wordSize = layers <= 2 ? 6 : layers <= 8 ? 8 : layers <= 22 ? 10 : 12;
        const int base = (compact ? 11 : 14) + 4 * layers;
        // Full-range symbols add a reference-grid line every 15 data rows on each side.
        const int side = compact ? base : base + 1 + 2 * ((base / 2 - 1) / 15);
        return Configuration{side, compact, layers, bits / wordSize, wordSize};
    };
    t[0] = make(true, 1);
    t[1] = make(true, 2);
    t[2] = make(false, 1);
    t[3] = make(true, 3);
    t[4] = make(false, 2);
    t[5] = make(true, 4);
    t[6] = make(false, 3);
    for (int layers = 4; layers <= 32; ++layers) t[static_cast<size_t>(layers + 3)] = make(false, layers);
    return t;
}();
static_assert(kConfigurations[8].side == 37 && kConfigurations[12].codewords == 230 &&
              kConfigurations[35].side == 151 && kConfigurations[35].codewords == 1664);

void AppendBits(std::vector<uint8_t>& bits, unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) bits.push_back(static_cast<uint8_t>((value >> i) & 1u));
}

// The largest symbol holds 1278 data words of 12 bits; no longer input can
// fit, so it is refused before any bit stream is built.
constexpr size_t kMaxInputBytes = 1278 * 12 / 8;

void SetBullsEyeAndMarks(std::vector<uint8_t>& m, int size, int c, int r) {
    for (int row = c - r + 1; row <= c + r - 1; ++row)
        for (int col = c - r + 1; col <= c + r - 1; ++col) {
            const int dr = row > c ? row - c : c - row;
            const int dc = col > c ? col - c : c - col;
            const int dist = dr > dc ? dr : dc;
            m[static_cast<size_t>(row * size + col)] = dist % 2 == 0 ? 1 : 0;
        }
    auto dark = [&](int row, int col) { m[static_cast<size_t>(row * size + col)] = 1; };
    dark(c - r, c - r);
    dark(c - r, c - r + 1);
    dark(c - r + 1, c - r);
    dark(c - r, c + r);
    dark(c - r + 1, c + r);
    dark(c + r - 1, c + r);
}

// The mode message (or rune message) clockwise round the ring at distance r
// from the centre, starting two modules in from the top-left corner.
void PlaceRingBits(std::vector<uint8_t>& m, int size, int c, bool compact, const std::vector<uint8_t>& bits) {
    auto set = [&](int row, int col, size_t at) { m[static_cast<size_t>(row * size + col)] = bits[at]; };
    if (compact) {
        for (int i = 0; i < 7; ++i) {
            const int offset = c - 3 + i;
            const size_t k = static_cast<size_t>(i);
            set(c - 5, offset, k);
            set(offset, c + 5, k + 7);
            set(c + 5, offset, 20 - k);
            set(offset, c - 5, 27 - k);
        }
    } else {
        // Ten bits a side, stepping over the centre module of the reference grid.
        for (int i = 0; i < 10; ++i) {
            const int offset = c - 5 + i + i / 5;
            const size_t k = static_cast<size_t>(i);
            set(c - 7, offset, k);
            set(offset, c + 7, k + 10);
            set(c + 7, offset, 29 - k);
            set(offset, c - 7, 39 - k);
        }
    }
}

// Words of 4 bits followed by their check words, as a bit stream.
std::vector<uint8_t> RingMessage(std::vector<int> words, int checkCount) {
    const int dataCount = static_cast<int>(words.size());
    AztecRS(words, dataCount, checkCount, 16, 19);
    std::vector<uint8_t> bits;
    for (int w : words) AppendBits(bits, static_cast<unsigned>(w), 4);
    return bits;
}

}  // namespace

std::vector<int> GetDataCodewords(const std::vector<uint8_t>& bits, int wordSize) {
    std::vector<int> words;
    if (wordSize < 2 || wordSize > 12) return words;
    const int allOnes = (1 << (wordSize - 1)) - 1;
    words.reserve(bits.size() / static_cast<size_t>(wordSize - 1) + 1);
    int word = 0, held = 0;
    for (uint8_t bit : bits) {
        word = (word << 1) | (bit ? 1 : 0);
        ++held;
        if (held == wordSize - 1) {
            // A word may not start with wordSize - 1 equal bits: the opposite bit is stuffed in.
            if (word == 0) {
                word = 1;
                held = wordSize;
            } else if (word == allOnes) {
                word <<= 1;
                held = wordSize;
            }
        }
        if (held == wordSize) {
            words.push_back(word);
            word = 0;
            held = 0;
        }
    }
    if (held > 0) {
        const int pad = wordSize - held;
        word = (word << pad) | ((1 << pad) - 1);
        if (word == (1 << wordSize) - 1) word &= ~1;
        words.push_back(word);
    }
    return words;
}

bool AztecRS(std::vector<int>& words, int dataCount, int checkCount, int fieldSize, int polynomial) {
    const GaloisField* field = FindField(fieldSize, polynomial);
    // A Reed-Solomon word is at most fieldSize - 1 symbols long.
    if (!field || dataCount < 0 || checkCount < 0 || static_cast<size_t>(dataCount) > words.size() ||
        dataCount > fieldSize - 1 - checkCount)
        return false;
    const size_t k = static_cast<size_t>(dataCount);
    const size_t m = static_cast<size_t>(checkCount);
    for (size_t i = 0; i < k; ++i)
        if (words[i] < 0 || words[i] >= fieldSize) return false;

    // Generator (x - a^1)...(x - a^m), highest degree first, monic.
    std::vector<int> gen(m + 1, 0);
    gen[0] = 1;
    for (size_t i = 1; i <= m; ++i) {
        const int root = field->exp[i % static_cast<size_t>(fieldSize - 1)];
        for (size_t j = i; j >= 1; --j) gen[j] ^= field->Mul(gen[j - 1], root);
    }
    std::vector<int> remainder(m, 0);
    for (size_t i = 0; i < k; ++i) {
        if (m == 0) break;
        const int factor = words[i] ^ remainder[0];
        for (size_t j = 0; j + 1 < m; ++j) remainder[j] = remainder[j + 1] ^ field->Mul(gen[j + 1], factor);
        remainder[m - 1] = field->Mul(gen[m], factor);
    }
    if (words.size() < k + m) words.resize(k + m);
    for (size_t j = 0; j < m; ++j) words[k + j] = remainder[j];
    return true;
}

bool AztecEncode(std::string_view data, AztecMatrix& out) {
    const size_t n = data.size();
    // A zero-length binary shift is refused: readers find no symbol in it.
    if (n == 0 || n > kMaxInputBytes) return false;

    // The whole message is one binary-shift run from the initial Upper mode.
    std::vector<uint8_t> stream;
    stream.reserve(26 + 8 * n);
    AppendBits(stream, 31, 5);
    if (n <= 31) {
        AppendBits(stream, static_cast<unsigned>(n), 5);
    } else {
        AppendBits(stream, 0, 5);
        AppendBits(stream, static_cast<unsigned>(n - 31), 11);
    }
    for (char ch : data) AppendBits(stream, static_cast<uint8_t>(ch), 8);

    const Configuration* chosen = nullptr;
    std::vector<int> words;
    for (const Configuration& config : kConfigurations) {
        // Stuffing only adds words: skip sizes that cannot hold even the unstuffed stream.
        const size_t lowerBound =
            (stream.size() + static_cast<size_t>(config.wordSize) - 1) / static_cast<size_t>(config.wordSize);
        if (static_cast<size_t>(config.codewords) * 77 <= (lowerBound + 3) * 100) continue;
        std::vector<int> candidate = GetDataCodewords(stream, config.wordSize);
        // At least about 23 % of the words plus three are left for checking.
        if (static_cast<size_t>(config.codewords) * 77 > (candidate.size() + 3) * 100) {
            chosen = &config;
            words = std::move(candidate);
            break;
        }
    }
    if (!chosen) return false;

    const int size = chosen->side;
    const int layers = chosen->layers;
    const bool compact = chosen->compact;
    const int wordSize = chosen->wordSize;
    const int dataCount = static_cast<int>(words.size());
    const int c = size / 2;
    const int r = compact ? 5 : 7;
    std::vector<uint8_t> m(static_cast<size_t>(size) * static_cast<size_t>(size), 0);

    if (!AztecRS(words, dataCount, chosen->codewords - dataCount, 1 << wordSize, PolynomialFor(wordSize)))
        return false;

    // Data rows and columns of the symbol without its reference grid, mapped
    // onto the real matrix so that grid lines are stepped over.
    const int base = (compact ? 11 : 14) + 4 * layers;
    std::vector<int> map(static_cast<size_t>(base));
    const int half = base / 2;
    for (int i = 0; i < base; ++i) map[static_cast<size_t>(i)] = i;
    if (!compact) {
        // The core of a full-range symbol is centred on a grid line that the
        // unmapped (even) side lacks.
        for (int i = 0; i < half; ++i) {
            const int offset = i + i / 15;
            map[static_cast<size_t>(half - i - 1)] = c - offset - 1;
            map[static_cast<size_t>(half + i)] = c + offset + 1;
        }
    }

    // Laid from the outermost layer inward with the first data bit at the
    // top-left, which is the reversed stream laid from the core outward; the
    // bits the layers hold beyond whole words are the light ones at the start.
    const int layerBits = ((compact ? 88 : 112) + 16 * layers) * layers;
    std::vector<uint8_t> bits(static_cast<size_t>(layerBits - chosen->codewords * wordSize), 0);
    for (int w : words) AppendBits(bits, static_cast<unsigned>(w), wordSize);
    auto at = [&](int row, int col) -> uint8_t& {
        return m[static_cast<size_t>(row) * static_cast<size_t>(size) + static_cast<size_t>(col)];
    };
    auto mapped = [&](int i) { return map[static_cast<size_t>(i)]; };
    size_t layerStart = 0;
    for (int i = 0; i < layers; ++i) {
        const int band = (layers - i) * 4 + (compact ? 9 : 12);
        const size_t bandBits = static_cast<size_t>(band) * 2;
        const int lo = 2 * i;
        const int hi = base - 1 - 2 * i;
        for (int j = 0; j < band; ++j) {
            for (int k = 0; k < 2; ++k) {
                const size_t p = layerStart + static_cast<size_t>(2 * j + k);
                at(mapped(lo + j), mapped(lo + k)) = bits[p];                 // left, downward
                at(mapped(hi - k), mapped(lo + j)) = bits[p + bandBits];      // bottom, rightward
                at(mapped(hi - j), mapped(hi - k)) = bits[p + 2 * bandBits];  // right, upward
                at(mapped(lo + k), mapped(hi - j)) = bits[p + 3 * bandBits];  // top, leftward
            }
        }
        layerStart += 4 * bandBits;
    }

    if (!compact) {
        // Reference grid: every 16th row and column from the centre, alternating.
        for (int row = 0; row < size; ++row)
            for (int col = 0; col < size; ++col) {
                const int dr = row - c, dc = col - c;
                if (dr % 16 != 0 && dc % 16 != 0) continue;
                const int adr = dr < 0 ? -dr : dr, adc = dc < 0 ? -dc : dc;
                if (adr <= r && adc <= r) continue;
                at(row, col) = (adr + adc) % 2 == 0 ? 1 : 0;
            }
    }

    SetBullsEyeAndMarks(m, size, c, r);
    std::vector<int> mode;
    if (compact) {
        const unsigned v = static_cast<unsigned>(((layers - 1) << 6) | (dataCount - 1));
        mode = {static_cast<int>(v >> 4), static_cast<int>(v & 15u)};
    } else {
        const unsigned v = static_cast<unsigned>(((layers - 1) << 11) | (dataCount - 1));
        mode = {static_cast<int>(v >> 12), static_cast<int>((v >> 8) & 15u), static_cast<int>((v >> 4) & 15u),
                static_cast<int>(v & 15u)};
    }
    PlaceRingBits(m, size, c, compact, RingMessage(mode, compact ? 5 : 6));

    out.size = size;
    out.compact = compact;
    out.modules = std::move(m);
    return true;
}

bool AztecRuneMatrix(uint8_t value, AztecMatrix& out) {
    constexpr int kSize = 11, kCentre = 5;
    std::vector<uint8_t> m(kSize * kSize, 0);
    SetBullsEyeAndMarks(m, kSize, kCentre, 5);
    std::vector<uint8_t> bits = RingMessage({value >> 4, value & 15}, 5);
    // Runes invert every other ring bit, so that no rune reads as a compact mode message.
    for (size_t i = 0; i < bits.size(); i += 2) bits[i] ^= 1;
    PlaceRingBits(m, kSize, kCentre, true, bits);
    out.size = kSize;
    out.compact = true;
    out.modules = std::move(m);
    return true;
}

}  // namespace zorva
