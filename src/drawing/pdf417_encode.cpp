#include "drawing/pdf417_encode.h"

#include <array>
#include <cstddef>

namespace zorva {

namespace {

constexpr int32_t kPrime = 929;
constexpr int32_t kMaxDataCodewords = 927;  // pads included, length descriptor not
constexpr int32_t kMinRows = 3;
constexpr int32_t kMaxRows = 90;
constexpr int32_t kLatchByte = 901;
constexpr int32_t kLatchByte6 = 924;
constexpr int32_t kPad = 900;
constexpr uint32_t kStartPattern = 0x1FEA8;  // 17 modules
constexpr uint32_t kStopPattern = 0x3FA29;   // 18 modules

// The coefficients of g(x) = (x - 3)(x - 3^2)...(x - 3^k) over GF(929) for
// every level, lowest power first, worked out once when the library loads,
// so that the table needs no typing.
std::array<uint16_t, 1022> MakeEcCoefficients() {
    std::array<uint16_t, 1022> all{};
    size_t at = 0;
    for (int32_t level = 0; level <= 8; ++level) {
        const int32_t k = 2 << level;
        std::array<int32_t, 513> g{};  // g[j] is the coefficient of x^j
        g[0] = 1;
        int32_t root = 1;
        for (int32_t i = 1; i <= k; ++i) {
            root = root * 3 % kPrime;
            // Multiply by (x - root): from the top down so each g[j-1] is still old.
            g[i] = g[i - 1];
            for (int32_t j = i - 1; j >= 1; --j) g[j] = (g[j - 1] + kPrime - root * g[j] % kPrime) % kPrime;
            g[0] = (kPrime - root * g[0] % kPrime) % kPrime;
        }
        for (int32_t j = 0; j < k; ++j) all[at++] = static_cast<uint16_t>(g[j]);
    }
    return all;
}


// Number of codewords Byte Compaction gives for n bytes, latch included.
size_t ByteCompactedLength(size_t n) { return 1 + n / 6 * 5 + n % 6; }

void SetPattern(uint8_t* row, uint32_t pattern, int32_t length) {
    for (int32_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>((pattern >> (length - 1 - i)) & 1U);
}

}  // namespace

// Nothing reads it while the library loads, so its place in the order of
// static initialisation does not matter.
const std::array<uint16_t, 1022> PDF_EC_ALL = MakeEcCoefficients();
const int32_t PDF_EC_OFS[9] = {0, 2, 6, 14, 30, 62, 126, 254, 510};

std::vector<int32_t> PDF417ReedSolomon(const std::vector<int32_t>& codewords, int32_t ecLevel) {
    if (ecLevel < 0 || ecLevel > 8) return {};
    const int32_t k = 2 << ecLevel;
    const uint16_t* a = PDF_EC_ALL.data() + PDF_EC_OFS[ecLevel];
    std::vector<int32_t> c(static_cast<size_t>(k), 0);
    for (int32_t d : codewords) {
        const int32_t value = (d % kPrime + kPrime) % kPrime;
        const int32_t t = (value + c[k - 1]) % kPrime;
        for (int32_t j = k - 1; j >= 1; --j) c[j] = (c[j - 1] + kPrime - t * a[j] % kPrime) % kPrime;
        c[0] = (kPrime - t * a[0] % kPrime) % kPrime;
    }
    std::vector<int32_t> result(static_cast<size_t>(k));
    for (int32_t j = 0; j < k; ++j) {
        const int32_t e = c[k - 1 - j];
        result[j] = e > 0 ? kPrime - e : 0;
    }
    return result;
}

bool PDF417Codewords(std::string_view data, int32_t columns, int32_t ecLevel, std::vector<int32_t>& out) {
    if (columns < 1 || columns > 30 || ecLevel < 0 || ecLevel > 8) return false;
    const size_t n = data.size();
    // Refuse long input from its length alone, before any codeword is built.
    if (n > 6 * static_cast<size_t>(kMaxDataCodewords)) return false;
    const size_t m = ByteCompactedLength(n);
    const size_t k = size_t{2} << ecLevel;
    const size_t r = (k + m + 1) % static_cast<size_t>(columns);
    const size_t pads = r > 0 ? static_cast<size_t>(columns) - r : 0;
    if (m + pads > static_cast<size_t>(kMaxDataCodewords)) return false;
    const size_t total = m + pads + 1 + k;
    const size_t rows = total / static_cast<size_t>(columns);
    if (rows < kMinRows || rows > kMaxRows) return false;

    std::vector<int32_t> cw;
    cw.reserve(total);
    cw.push_back(static_cast<int32_t>(m + pads + 1));
    cw.push_back(n % 6 == 0 ? kLatchByte6 : kLatchByte);
    const auto byteAt = [&](size_t i) { return static_cast<uint64_t>(static_cast<uint8_t>(data[i])); };
    size_t i = 0;
    for (; i + 6 <= n; i += 6) {
        uint64_t value = 0;
        for (size_t j = 0; j < 6; ++j) value = value << 8 | byteAt(i + j);
        int32_t digits[5];
        for (int32_t j = 4; j >= 0; --j) {
            digits[j] = static_cast<int32_t>(value % 900);
            value /= 900;
        }
        cw.insert(cw.end(), digits, digits + 5);
    }
    for (; i < n; ++i) cw.push_back(static_cast<int32_t>(byteAt(i)));
    cw.insert(cw.end(), pads, kPad);
    const std::vector<int32_t> ec = PDF417ReedSolomon(cw, ecLevel);
    cw.insert(cw.end(), ec.begin(), ec.end());
    out = std::move(cw);
    return true;
}

bool PDF417Encode(std::string_view data, int32_t columns, int32_t ecLevel, PDF417Matrix& out) {
    std::vector<int32_t> cw;
    if (!PDF417Codewords(data, columns, ecLevel, cw)) return false;
    const int32_t rows = static_cast<int32_t>(cw.size()) / columns;
    const int32_t width = 17 * columns + 69;
    std::vector<uint8_t> modules(static_cast<size_t>(rows) * static_cast<size_t>(width), 0);
    const int32_t rowsLess1 = rows - 1;
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t cluster = i % 3;
        const int32_t base = 30 * (i / 3);
        // Each cluster's indicators carry a different third of the symbol's
        // shape, so a reader learns rows, columns and level from any three rows.
        const int32_t shape[3] = {rowsLess1 / 3, 3 * ecLevel + rowsLess1 % 3, columns - 1};
        const int32_t left = base + shape[cluster];
        const int32_t right = base + shape[(cluster + 2) % 3];
        uint8_t* row = modules.data() + static_cast<size_t>(i) * static_cast<size_t>(width);
        const uint32_t* codes = PDF_CODES[cluster];
        SetPattern(row, kStartPattern, 17);
        SetPattern(row + 17, codes[left], 17);
        for (int32_t j = 0; j < columns; ++j) {
            SetPattern(row + 34 + 17 * j, codes[cw[static_cast<size_t>(i * columns + j)]], 17);
        }
        SetPattern(row + 34 + 17 * columns, codes[right], 17);
        SetPattern(row + width - 18, kStopPattern, 18);
    }
    out.width = width;
    out.rows = rows;
    out.modules = std::move(modules);
    return true;
}

}  // namespace zorva
