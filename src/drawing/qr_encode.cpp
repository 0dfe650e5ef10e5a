#include "drawing/qr_encode.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "drawing/galois_field.h"

namespace zorva {
namespace {

// Error-correction codewords per block and number of blocks, ISO/IEC 18004
// Table 9, indexed [level L M Q H][version]; column 0 is unused.
constexpr int16_t QR_ECPB[4][41] = {
    {0,  7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {0,  13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};
constexpr int16_t QR_NBLK[4][41] = {
    {0, 1, 1, 1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {0,  1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {0,  1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Alignment-pattern centre coordinates per version (Annex E), -1 past the last.
constexpr int16_t ALIGN[41][7] = {
    {-1, -1, -1, -1, -1, -1, -1},   {-1, -1, -1, -1, -1, -1, -1},   {6, 18, -1, -1, -1, -1, -1},
    {6, 22, -1, -1, -1, -1, -1},    {6, 26, -1, -1, -1, -1, -1},    {6, 30, -1, -1, -1, -1, -1},
    {6, 34, -1, -1, -1, -1, -1},    {6, 22, 38, -1, -1, -1, -1},    {6, 24, 42, -1, -1, -1, -1},
    {6, 26, 46, -1, -1, -1, -1},    {6, 28, 50, -1, -1, -1, -1},    {6, 30, 54, -1, -1, -1, -1},
    {6, 32, 58, -1, -1, -1, -1},    {6, 34, 62, -1, -1, -1, -1},    {6, 26, 46, 66, -1, -1, -1},
    {6, 26, 48, 70, -1, -1, -1},    {6, 26, 50, 74, -1, -1, -1},    {6, 30, 54, 78, -1, -1, -1},
    {6, 30, 56, 82, -1, -1, -1},    {6, 30, 58, 86, -1, -1, -1},    {6, 34, 62, 90, -1, -1, -1},
    {6, 28, 50, 72, 94, -1, -1},    {6, 26, 50, 74, 98, -1, -1},    {6, 30, 54, 78, 102, -1, -1},
    {6, 28, 54, 80, 106, -1, -1},   {6, 32, 58, 84, 110, -1, -1},   {6, 30, 58, 86, 114, -1, -1},
    {6, 34, 62, 90, 118, -1, -1},   {6, 26, 50, 74, 98, 122, -1},   {6, 30, 54, 78, 102, 126, -1},
    {6, 26, 52, 78, 104, 130, -1},  {6, 30, 56, 82, 108, 134, -1},  {6, 34, 60, 86, 112, 138, -1},
    {6, 30, 58, 86, 114, 142, -1},  {6, 34, 62, 90, 118, 146, -1},  {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154}, {6, 28, 54, 80, 106, 132, 158}, {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166}, {6, 30, 58, 86, 114, 142, 170},
};

// Level indicator of the format information for L, M, Q, H.
constexpr uint32_t ECIND[4] = {1, 0, 3, 2};

constexpr std::string_view kAlnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

const GfTables& Gf() { return Gf256<0x11D>(); }

int32_t AlnumValue(uint8_t c) {
    const size_t at = kAlnum.find(static_cast<char>(c));
    return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
}

int32_t CountBits(int32_t mode, int32_t version) {
    static constexpr int32_t kWidth[3][3] = {{10, 9, 8}, {12, 11, 16}, {14, 13, 16}};
    const int32_t band = version <= 9 ? 0 : (version <= 26 ? 1 : 2);
    return kWidth[band][mode];
}

// The working matrix of one mask trial plus the map of function modules.
struct Grid {
    explicit Grid(int32_t side)
        : size(side), cells(static_cast<size_t>(side) * side, 0), reserved(cells.size(), 0) {}
    uint8_t& At(int32_t r, int32_t c) { return cells[static_cast<size_t>(r) * size + c]; }
    void SetFunction(int32_t r, int32_t c, uint8_t dark) {
        At(r, c) = dark;
        reserved[static_cast<size_t>(r) * size + c] = 1;
    }
    bool Reserved(int32_t r, int32_t c) const { return reserved[static_cast<size_t>(r) * size + c] != 0; }

    int32_t size;
    std::vector<uint8_t> cells;
    std::vector<uint8_t> reserved;
};

void PlaceFinder(Grid& g, int32_t top, int32_t left) {
    // The 7 x 7 pattern and its one-module separator, clipped at the edges.
    for (int32_t dr = -1; dr <= 7; ++dr) {
        for (int32_t dc = -1; dc <= 7; ++dc) {
            const int32_t r = top + dr, c = left + dc;
            if (r < 0 || c < 0 || r >= g.size || c >= g.size) continue;
            const int32_t ring = std::max(std::abs(dr - 3), std::abs(dc - 3));
            g.SetFunction(r, c, (ring == 0 || ring == 1 || ring == 3) ? 1 : 0);
        }
    }
}

void PlaceFunctionPatterns(Grid& g, int32_t version) {
    const int32_t n = g.size;
    PlaceFinder(g, 0, 0);
    PlaceFinder(g, 0, n - 7);
    PlaceFinder(g, n - 7, 0);
    for (int32_t k = 8; k <= n - 9; ++k) {
        const uint8_t dark = (k % 2 == 0) ? 1 : 0;
        if (!g.Reserved(6, k)) g.SetFunction(6, k, dark);
        if (!g.Reserved(k, 6)) g.SetFunction(k, 6, dark);
    }
    g.SetFunction(n - 8, 8, 1);
    for (int32_t a = 0; a < 7 && ALIGN[version][a] >= 0; ++a) {
        for (int32_t b = 0; b < 7 && ALIGN[version][b] >= 0; ++b) {
            const int32_t r = ALIGN[version][a], c = ALIGN[version][b];
            if ((r == 6 && c == 6) || (r == 6 && c == n - 7) || (r == n - 7 && c == 6)) continue;
            for (int32_t dr = -2; dr <= 2; ++dr)
                for (int32_t dc = -2; dc <= 2; ++dc)
                    g.SetFunction(r + dr, c + dc, std::max(std::abs(dr), std::abs(dc)) != 1 ? 1 : 0);
        }
    }
    // Format areas stay light until written; timing and dark modules keep theirs.
    for (int32_t k = 0; k <= 8; ++k) {
        if (!g.Reserved(8, k)) g.SetFunction(8, k, 0);
        if (!g.Reserved(k, 8)) g.SetFunction(k, 8, 0);
    }
    for (int32_t k = n - 8; k < n; ++k) {
        if (!g.Reserved(8, k)) g.SetFunction(8, k, 0);
        if (!g.Reserved(k, 8)) g.SetFunction(k, 8, 0);
    }
    if (version >= 7) {
        for (int32_t a = 0; a <= 5; ++a) {
            for (int32_t b = n - 11; b <= n - 9; ++b) {
                g.SetFunction(a, b, 0);
                g.SetFunction(b, a, 0);
            }
        }
    }
}

void PlaceData(Grid& g, const std::vector<uint8_t>& codewords) {
    const size_t totalBits = codewords.size() * 8;
    size_t bit = 0;
    bool upwards = true;
    for (int32_t right = g.size - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;  // the vertical timing column carries no data
        for (int32_t step = 0; step < g.size; ++step) {
            const int32_t r = upwards ? g.size - 1 - step : step;
            for (int32_t c = right; c >= right - 1; --c) {
                if (g.Reserved(r, c)) continue;
                uint8_t v = 0;  // remainder bits
                if (bit < totalBits) v = (codewords[bit / 8] >> (7 - bit % 8)) & 1;
                g.At(r, c) = v;
                ++bit;
            }
        }
        upwards = !upwards;
    }
}

inline bool MaskHolds(int32_t m, int32_t i, int32_t j) {
    switch (m) {
        case 0:
            return (i + j) % 2 == 0;
        case 1:
            return i % 2 == 0;
        case 2:
            return j % 3 == 0;
        case 3:
            return (i + j) % 3 == 0;
        case 4:
            return (i / 2 + j / 3) % 2 == 0;
        case 5:
            return (i * j) % 2 + (i * j) % 3 == 0;
        case 6:
            return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
        default:
            return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}

// Flips the data modules mask m selects; the mask is fixed per loop so the
// test inlines.
template <int32_t M>
void ApplyMask(Grid& g) {
    const int32_t n = g.size;
    uint8_t* cell = g.cells.data();
    const uint8_t* reserved = g.reserved.data();
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j, ++cell, ++reserved)
            *cell ^= static_cast<uint8_t>(!*reserved & MaskHolds(M, i, j));
}

void ApplyMask(Grid& g, int32_t m) {
    switch (m) {
        case 0: ApplyMask<0>(g); break;
        case 1: ApplyMask<1>(g); break;
        case 2: ApplyMask<2>(g); break;
        case 3: ApplyMask<3>(g); break;
        case 4: ApplyMask<4>(g); break;
        case 5: ApplyMask<5>(g); break;
        case 6: ApplyMask<6>(g); break;
        default: ApplyMask<7>(g); break;
    }
}

uint32_t FormatBits(int32_t ecLevel, int32_t mask) {
    const uint32_t data = (ECIND[ecLevel] << 3) | static_cast<uint32_t>(mask);
    uint32_t rem = data << 10;
    for (int32_t b = 14; b >= 10; --b)
        if (rem & (1u << b)) rem ^= 0x537u << (b - 10);
    return ((data << 10) | rem) ^ 0x5412u;
}

uint32_t VersionBits(int32_t version) {
    const uint32_t data = static_cast<uint32_t>(version);
    uint32_t rem = data << 12;
    for (int32_t b = 17; b >= 12; --b)
        if (rem & (1u << b)) rem ^= 0x1F25u << (b - 12);
    return (data << 12) | rem;
}

void WriteFormat(Grid& g, int32_t ecLevel, int32_t mask) {
    const uint32_t bits = FormatBits(ecLevel, mask);
    const int32_t n = g.size;
    for (int32_t k = 0; k < 15; ++k) {
        const uint8_t v = (bits >> k) & 1;
        if (k <= 5)
            g.At(k, 8) = v;
        else if (k == 6)
            g.At(7, 8) = v;
        else if (k == 7)
            g.At(8, 8) = v;
        else if (k == 8)
            g.At(8, 7) = v;
        else
            g.At(8, 14 - k) = v;
        if (k <= 7)
            g.At(8, n - 1 - k) = v;
        else
            g.At(n - 15 + k, 8) = v;
    }
    g.At(n - 8, 8) = 1;
}

void WriteVersion(Grid& g, uint32_t bits) {
    const int32_t n = g.size;
    for (int32_t k = 0; k < 18; ++k) {
        const uint8_t v = (bits >> k) & 1;
        g.At(n - 11 + k % 3, k / 3) = v;
        g.At(k / 3, n - 11 + k % 3) = v;
    }
}

// Penalties of one line of modules read left to right: runs of five or
// more alike, and the finder-like sequence 1 0 1 1 1 0 1 0 0 0 0, found
// with an eleven-module window.
int64_t LineScore(const uint8_t* line, int32_t n) {
    static constexpr uint32_t kFinderLike = 0x5D0;  // 10111010000, the first module highest
    int64_t score = 0;
    int32_t run = 0;
    uint32_t window = 0;
    for (int32_t k = 0; k < n; ++k) {
        const uint8_t v = line[k];
        if (k > 0 && v == line[k - 1]) {
            ++run;
        } else {
            if (run >= 5) score += 3 + (run - 5);
            run = 1;
        }
        window = ((window << 1) | v) & 0x7FF;
        if (k >= 10 && window == kFinderLike) score += 40;
    }
    if (run >= 5) score += 3 + (run - 5);
    return score;
}

int64_t Score(const Grid& g) {
    const int32_t n = g.size;
    const size_t side = static_cast<size_t>(n);
    const uint8_t* cells = g.cells.data();
    // Columns are read as the rows of a transposed copy, so both passes
    // walk memory in order.
    std::vector<uint8_t> columns(side * side);
    for (size_t r = 0; r < side; ++r)
        for (size_t c = 0; c < side; ++c) columns[c * side + r] = cells[r * side + c];
    int64_t score = 0;
    for (size_t line = 0; line < side; ++line)
        score += LineScore(cells + line * side, n) + LineScore(columns.data() + line * side, n);
    for (size_t r = 0; r + 1 < side; ++r) {
        const uint8_t* upper = cells + r * side;
        const uint8_t* lower = upper + side;
        // Without branches: the blocks come out as random as the data.
        int64_t blocks = 0;
        for (size_t c = 0; c + 1 < side; ++c) {
            const uint8_t v = upper[c];
            blocks += (upper[c + 1] == v) & (lower[c] == v) & (lower[c + 1] == v);
        }
        score += 3 * blocks;
    }
    int64_t dark = 0;
    for (uint8_t v : g.cells) dark += v;
    const int64_t p = dark * 100 / (static_cast<int64_t>(n) * n);
    score += 10 * (std::abs(p - 50) / 5);
    return score;
}

}  // namespace

int32_t QRGFExp(int32_t e) {
    int32_t r = e % 255;  // takes the sign of e
    r = (r + 255) % 255;
    return Gf().exp[r];
}

int32_t QRGFLog(uint8_t x) { return Gf().log[x]; }

uint8_t QRGFMul(uint8_t a, uint8_t b) {
    if (a == 0 || b == 0) return 0;
    const GfTables& t = Gf();
    return static_cast<uint8_t>(t.exp[t.log[a] + t.log[b]]);
}

std::vector<uint8_t> QRGeneratorPoly(int32_t n) {
    if (n < 0 || n > 255) return {};
    // Lowest power first; multiply by (x - alpha^i), and minus is plus in GF(2^8).
    std::vector<uint8_t> g(static_cast<size_t>(n) + 1, 0);
    g[0] = 1;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t root = static_cast<uint8_t>(QRGFExp(i));
        for (int32_t k = i + 1; k >= 1; --k) g[k] = g[k - 1] ^ QRGFMul(g[k], root);
        g[0] = QRGFMul(g[0], root);
    }
    return g;
}

std::vector<uint8_t> QRReedSolomon(const std::vector<uint8_t>& data, int32_t n) {
    if (n < 1 || n > 255) return {};
    const GfTables& t = Gf();
    const auto mul = [&](uint8_t a, uint8_t b) -> uint8_t {
        return (a == 0 || b == 0) ? 0 : static_cast<uint8_t>(t.exp[t.log[a] + t.log[b]]);
    };
    // The monic generator without its leading 1, highest power first.
    std::vector<uint8_t> r(static_cast<size_t>(n), 0);
    r[n - 1] = 1;
    uint8_t root = 1;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            r[j] = mul(r[j], root);
            if (j + 1 < n) r[j] ^= r[j + 1];
        }
        root = mul(root, 2);
    }
    std::vector<uint8_t> e(static_cast<size_t>(n), 0);
    for (uint8_t b : data) {
        const uint8_t f = b ^ e[0];
        for (int32_t j = 0; j + 1 < n; ++j) e[j] = e[j + 1];
        e[n - 1] = 0;
        for (int32_t j = 0; j < n; ++j) e[j] ^= mul(r[j], f);
    }
    return e;
}

int32_t QRTotalCodewords(int32_t v) {
    if (v < 1 || v > 40) return 0;
    int32_t raw = (16 * v + 128) * v + 64;
    if (v >= 2) {
        const int32_t a = v / 7 + 2;
        raw = (16 * v + 128) * v + (10 - 25 * a) * a + 119;
        if (v >= 7) raw -= 36;
    }
    return raw / 8;
}

int32_t QRDataCodewords(int32_t v, int32_t ecLevel) {
    if (v < 1 || v > 40 || ecLevel < 0 || ecLevel > 3) return 0;
    return QRTotalCodewords(v) - QR_NBLK[ecLevel][v] * QR_ECPB[ecLevel][v];
}

bool QRECTableConsistent() {
    for (int32_t v = 1; v <= 40; ++v) {
        for (int32_t level = 0; level < 4; ++level) {
            const int32_t blocks = QR_NBLK[level][v], ec = QR_ECPB[level][v];
            const int32_t data = QRDataCodewords(v, level);
            if (blocks < 1 || ec < 1 || data < blocks) return false;
            const int32_t shortLen = data / blocks, longCount = data % blocks;
            const int32_t sum = shortLen * (blocks - longCount) + (shortLen + 1) * longCount;
            if (sum + blocks * ec != QRTotalCodewords(v)) return false;
        }
    }
    return true;
}

void BitBuf::Append(uint32_t value, int32_t count) {
    if (count <= 0) return;
    if (count > 32) count = 32;
    const size_t needed = static_cast<size_t>(len_) + static_cast<size_t>(count);
    if (needed > bits_.size()) bits_.resize(needed * 2 + 64, 0);
    for (int32_t b = count - 1; b >= 0; --b) bits_[len_++] = static_cast<uint8_t>((value >> b) & 1);
}

std::vector<uint8_t> BitBuf::ToCodewords() const {
    std::vector<uint8_t> out((static_cast<size_t>(len_) + 7) / 8, 0);
    for (uint32_t i = 0; i < len_; ++i)
        if (bits_[i]) out[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
    return out;
}

bool QREncode(std::string_view data, int32_t ecLevel, int32_t version, int32_t mask, QRMatrix& out) {
    Gf();
    if (ecLevel < 0 || ecLevel > 3) return false;

    int32_t mode = 0;  // 0 numeric, 1 alphanumeric, 2 byte
    for (char ch : data) {
        const uint8_t c = static_cast<uint8_t>(ch);
        if (c >= '0' && c <= '9') continue;
        if (AlnumValue(c) >= 0) {
            mode = std::max(mode, 1);
        } else {
            mode = 2;
            break;
        }
    }
    if (data.empty()) mode = 2;

    // 64-bit so that any input length is counted without overflow.
    const int64_t n = static_cast<int64_t>(data.size());
    const int64_t dataBits = mode == 0   ? 10 * (n / 3) + 4 * (n % 3)
                             : mode == 1 ? 11 * (n / 2) + 6 * (n % 2)
                                         : 8 * n;
    const auto fits = [&](int32_t v) {
        return 4 + CountBits(mode, v) + dataBits <= 8 * static_cast<int64_t>(QRDataCodewords(v, ecLevel));
    };
    if (version >= 1 && version <= 40) {
        if (!fits(version)) return false;
    } else {
        version = 0;
        for (int32_t v = 1; v <= 40 && version == 0; ++v)
            if (fits(v)) version = v;
        if (version == 0) return false;
    }

    const int32_t dataCount = QRDataCodewords(version, ecLevel);
    const uint32_t capacity = 8u * static_cast<uint32_t>(dataCount);
    BitBuf bits;
    bits.Append(mode == 0 ? 1u : mode == 1 ? 2u : 4u, 4);
    bits.Append(static_cast<uint32_t>(n), CountBits(mode, version));
    if (mode == 0) {
        size_t i = 0;
        for (; i + 3 <= data.size(); i += 3)
            bits.Append(
                static_cast<uint32_t>((data[i] - '0') * 100 + (data[i + 1] - '0') * 10 + (data[i + 2] - '0')),
                10);
        if (data.size() - i == 2)
            bits.Append(static_cast<uint32_t>((data[i] - '0') * 10 + (data[i + 1] - '0')), 7);
        if (data.size() - i == 1) bits.Append(static_cast<uint32_t>(data[i] - '0'), 4);
    } else if (mode == 1) {
        size_t i = 0;
        for (; i + 2 <= data.size(); i += 2)
            bits.Append(static_cast<uint32_t>(45 * AlnumValue(static_cast<uint8_t>(data[i])) +
                                              AlnumValue(static_cast<uint8_t>(data[i + 1]))),
                        11);
        if (i < data.size()) bits.Append(static_cast<uint32_t>(AlnumValue(static_cast<uint8_t>(data[i]))), 6);
    } else {
        for (char ch : data) bits.Append(static_cast<uint8_t>(ch), 8);
    }
    bits.Append(0, static_cast<int32_t>(std::min<uint32_t>(4, capacity - bits.len())));
    bits.Append(0, static_cast<int32_t>((8 - bits.len() % 8) % 8));
    std::vector<uint8_t> codewords = bits.ToCodewords();
    for (uint8_t pad = 0xEC; codewords.size() < static_cast<size_t>(dataCount); pad ^= 0xEC ^ 0x11)
        codewords.push_back(pad);

    // Short blocks first, then those one codeword longer.
    const int32_t blockCount = QR_NBLK[ecLevel][version], ecLen = QR_ECPB[ecLevel][version];
    const int32_t shortLen = dataCount / blockCount, longFrom = blockCount - dataCount % blockCount;
    std::vector<std::vector<uint8_t>> blocks, ecBlocks;
    size_t at = 0;
    for (int32_t b = 0; b < blockCount; ++b) {
        const size_t len = static_cast<size_t>(shortLen + (b >= longFrom ? 1 : 0));
        blocks.emplace_back(codewords.begin() + static_cast<std::ptrdiff_t>(at),
                            codewords.begin() + static_cast<std::ptrdiff_t>(at + len));
        at += len;
        ecBlocks.push_back(QRReedSolomon(blocks.back(), ecLen));
    }
    std::vector<uint8_t> stream;
    stream.reserve(static_cast<size_t>(QRTotalCodewords(version)));
    for (int32_t k = 0; k <= shortLen; ++k)
        for (const auto& block : blocks)
            if (static_cast<size_t>(k) < block.size()) stream.push_back(block[k]);
    for (int32_t k = 0; k < ecLen; ++k)
        for (const auto& ec : ecBlocks) stream.push_back(ec[k]);

    // Function patterns and unmasked data are the same for every trial, so
    // they are built once and copied.
    Grid base(4 * version + 17);
    PlaceFunctionPatterns(base, version);
    PlaceData(base, stream);
    const uint32_t versionBits = version >= 7 ? VersionBits(version) : 0;

    const bool forced = mask >= 0 && mask <= 7;
    Grid best(0);
    int32_t bestMask = -1;
    int64_t bestScore = 0;
    for (int32_t m = 0; m < 8; ++m) {
        if (forced && m != mask) continue;
        Grid g = base;
        ApplyMask(g, m);
        WriteFormat(g, ecLevel, m);
        if (version >= 7) WriteVersion(g, versionBits);
        const int64_t score = forced ? 0 : Score(g);
        if (bestMask < 0 || score < bestScore) {
            best = std::move(g);
            bestMask = m;
            bestScore = score;
        }
    }

    out.size = best.size;
    out.version = version;
    out.mask = bestMask;
    out.ecLevel = ecLevel;
    out.modules = std::move(best.cells);
    return true;
}

}  // namespace zorva
