#include "drawing/datamatrix_encode.h"

#include <array>
#include <cstddef>
#include <utility>

#include "drawing/galois_field.h"

namespace zorva {

namespace {

// side, data-region side, data codewords, error-correction codewords
constexpr std::array<std::array<int32_t, 4>, 9> kSym = {{
    {10, 8, 3, 5},
    {12, 10, 5, 7},
    {14, 12, 8, 10},
    {16, 14, 12, 12},
    {18, 16, 18, 14},
    {20, 18, 22, 18},
    {22, 20, 30, 20},
    {24, 22, 36, 24},
    {26, 24, 44, 28},
}};
constexpr size_t kMaxDataCodewords = 44;

const GfTables& Gf() { return Gf256<0x12D>(); }

uint8_t Mul(const GfTables& gf, uint8_t a, uint8_t b) {
    if (a == 0 || b == 0) return 0;
    return static_cast<uint8_t>(gf.exp[static_cast<size_t>(gf.log[a] + gf.log[b])]);
}

// Mapping matrix of the placement: -1 unassigned, else 10 * codeword (from 1)
// + bit (1 = most significant).
struct Place {
    int32_t nrow = 0;
    int32_t ncol = 0;
    std::vector<int32_t> cells;

    int32_t& At(int32_t r, int32_t c) { return cells[static_cast<size_t>(r * ncol + c)]; }

    // Positions beyond an edge wrap onto the opposite edge, shifted as the
    // symbol's cylinder-and-torus placement requires.
    void Module(int32_t r, int32_t c, int32_t chr, int32_t bit) {
        if (r < 0) {
            r += nrow;
            c += 4 - ((nrow + 4) % 8);
        }
        if (c < 0) {
            c += ncol;
            r += 4 - ((ncol + 4) % 8);
        }
        if (r < 0 || r >= nrow || c < 0 || c >= ncol) return;  // cannot happen for the sizes in kSym
        At(r, c) = 10 * chr + bit;
    }
};

void PUtah(Place& p, int32_t row, int32_t col, int32_t chr) {
    p.Module(row - 2, col - 2, chr, 1);
    p.Module(row - 2, col - 1, chr, 2);
    p.Module(row - 1, col - 2, chr, 3);
    p.Module(row - 1, col - 1, chr, 4);
    p.Module(row - 1, col, chr, 5);
    p.Module(row, col - 2, chr, 6);
    p.Module(row, col - 1, chr, 7);
    p.Module(row, col, chr, 8);
}

// The four corner shapes of the placement (the square single-region sizes
// reach only the first two): {row, col} of bits 1..8, where negative values
// count from the far edge (-1 = last row or column).
using Corner = std::array<std::array<int32_t, 2>, 8>;
constexpr Corner kCorner1 = {{{-1, 0}, {-1, 1}, {-1, 2}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}}};
constexpr Corner kCorner2 = {{{-3, 0}, {-2, 0}, {-1, 0}, {0, -4}, {0, -3}, {0, -2}, {0, -1}, {1, -1}}};
constexpr Corner kCorner3 = {{{-3, 0}, {-2, 0}, {-1, 0}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}}};
constexpr Corner kCorner4 = {{{-1, 0}, {-1, -1}, {0, -3}, {0, -2}, {0, -1}, {1, -3}, {1, -2}, {1, -1}}};

void PCorner(Place& p, const Corner& shape, int32_t chr) {
    for (size_t i = 0; i < shape.size(); ++i) {
        const int32_t r = shape[i][0] < 0 ? p.nrow + shape[i][0] : shape[i][0];
        const int32_t c = shape[i][1] < 0 ? p.ncol + shape[i][1] : shape[i][1];
        p.Module(r, c, chr, static_cast<int32_t>(i) + 1);
    }
}

Place MapRegion(int32_t side) {
    Place p;
    p.nrow = side;
    p.ncol = side;
    p.cells.assign(static_cast<size_t>(side * side), -1);
    const int32_t nrow = p.nrow, ncol = p.ncol;
    int32_t chr = 1, row = 4, col = 0;
    do {
        if (row == nrow && col == 0) PCorner(p, kCorner1, chr++);
        if (row == nrow - 2 && col == 0 && ncol % 4 != 0) PCorner(p, kCorner2, chr++);
        if (row == nrow - 2 && col == 0 && ncol % 8 == 4) PCorner(p, kCorner3, chr++);
        if (row == nrow + 4 && col == 2 && ncol % 8 == 0) PCorner(p, kCorner4, chr++);
        // Each sweep checks all four edges, not only the one it heads for,
        // so no position outside the region is ever read.
        do {
            if (row >= 0 && row < nrow && col >= 0 && col < ncol && p.At(row, col) == -1)
                PUtah(p, row, col, chr++);
            row -= 2;
            col += 2;
        } while (row >= 0 && col < ncol);
        row += 1;
        col += 3;
        do {
            if (row >= 0 && row < nrow && col >= 0 && col < ncol && p.At(row, col) == -1)
                PUtah(p, row, col, chr++);
            row += 2;
            col -= 2;
        } while (row < nrow && col >= 0);
        row += 3;
        col += 1;
    } while (row < nrow || col < ncol);
    return p;
}

// ASCII encodation; stops (returning false) as soon as the codewords exceed
// the largest symbol, so long input costs no more than a short one.
bool AsciiCodewords(std::string_view data, std::vector<uint8_t>& cw) {
    cw.reserve(kMaxDataCodewords + 1);
    auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (digit(b) && i + 1 < data.size() && digit(static_cast<unsigned char>(data[i + 1]))) {
            const auto b2 = static_cast<unsigned char>(data[i + 1]);
            cw.push_back(static_cast<uint8_t>(130 + 10 * (b - '0') + (b2 - '0')));
            ++i;
        } else if (b >= 128) {
            cw.push_back(235);  // Upper Shift
            cw.push_back(static_cast<uint8_t>(b - 127));
        } else {
            cw.push_back(static_cast<uint8_t>(b + 1));
        }
        if (cw.size() > kMaxDataCodewords) return false;
    }
    return true;
}

}  // namespace

uint8_t DMGFMul(uint8_t a, uint8_t b) { return Mul(Gf(), a, b); }

std::vector<uint8_t> DMReedSolomon(const std::vector<uint8_t>& data, int n) {
    if (n <= 0) return {};
    const GfTables& gf = Gf();
    const auto len = static_cast<size_t>(n);
    // Generator without its leading 1, highest power first; roots 2^1..2^n.
    std::vector<uint8_t> divisor(len, 0);
    divisor[len - 1] = 1;
    uint8_t root = 2;
    for (size_t round = 0; round < len; ++round) {
        for (size_t j = 0; j < len; ++j) {
            divisor[j] = Mul(gf, divisor[j], root);
            if (j + 1 < len) divisor[j] ^= divisor[j + 1];
        }
        root = Mul(gf, root, 2);
    }
    std::vector<uint8_t> rem(len, 0);
    for (uint8_t b : data) {
        const uint8_t factor = static_cast<uint8_t>(b ^ rem[0]);
        for (size_t j = 0; j + 1 < len; ++j) rem[j] = rem[j + 1];
        rem[len - 1] = 0;
        for (size_t j = 0; j < len; ++j) rem[j] ^= Mul(gf, divisor[j], factor);
    }
    return rem;
}

bool DMEncode(std::string_view data, DMMatrix& out) {
    std::vector<uint8_t> cw;
    if (!AsciiCodewords(data, cw)) return false;

    size_t row = 0;
    while (row < kSym.size() && static_cast<size_t>(kSym[row][2]) < cw.size()) ++row;
    if (row == kSym.size()) return false;
    const int32_t side = kSym[row][0];
    const int32_t region = kSym[row][1];
    const auto dataCount = static_cast<size_t>(kSym[row][2]);

    // The first pad is plain; later ones are scrambled so that long pad runs
    // do not form a regular pattern.
    if (cw.size() < dataCount) cw.push_back(129);
    while (cw.size() < dataCount) {
        const int32_t p = static_cast<int32_t>(cw.size()) + 1;
        const int32_t r = (149 * p) % 253 + 1;
        const int32_t v = 129 + r;
        cw.push_back(static_cast<uint8_t>(v <= 254 ? v : v - 254));
    }
    const std::vector<uint8_t> ecc = DMReedSolomon(cw, kSym[row][3]);
    cw.insert(cw.end(), ecc.begin(), ecc.end());

    Place place = MapRegion(region);
    // Regions whose codewords leave the bottom-right 2 x 2 free fill it with
    // a fixed pattern.
    if (place.At(region - 1, region - 1) == -1) {
        place.At(region - 1, region - 1) = 1;
        place.At(region - 2, region - 2) = 1;
    }

    DMMatrix m;
    m.size = side;
    m.modules.assign(static_cast<size_t>(side * side), 0);
    auto set = [&](int32_t r, int32_t c) { m.modules[static_cast<size_t>(r * side + c)] = 1; };
    for (int32_t i = 0; i < side; ++i) {
        set(i, 0);         // solid left edge
        set(side - 1, i);  // solid bottom edge
        if (i % 2 == 0) set(0, i);
        if (i % 2 == 1) set(i, side - 1);
    }
    for (int32_t r = 0; r < region; ++r) {
        for (int32_t c = 0; c < region; ++c) {
            const int32_t v = place.At(r, c);
            bool dark = false;
            if (v == 1) {
                dark = true;  // fixed corner pattern
            } else if (v >= 10) {
                const auto chr = static_cast<size_t>(v / 10 - 1);
                const int32_t bit = v % 10;
                dark = chr < cw.size() && ((cw[chr] >> (8 - bit)) & 1) != 0;
            }
            if (dark) set(r + 1, c + 1);
        }
    }
    out = std::move(m);
    return true;
}

}  // namespace zorva
