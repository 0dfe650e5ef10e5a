#pragma once

// PDF417 symbols as module matrices.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zorva {

struct PDF417Matrix {
    int32_t width = 0;  // modules per row, 17 * columns + 69
    int32_t rows = 0;   // symbol rows, 3 to 90
    // rows * width bytes, top row first, left to right; 1 dark, 0 light.
    std::vector<uint8_t> modules;
};

// Encodes data (any bytes) in `columns` data columns (1 to 30) at
// error-correction level ecLevel (0 to 8). False, with out untouched, when
// the arguments are out of range or the data does not fit 90 rows.
bool PDF417Encode(std::string_view data, int32_t columns, int32_t ecLevel, PDF417Matrix& out);

// The codeword sequence PDF417Encode draws: length descriptor, Byte
// Compaction of the data, pads of 900, then the error-correction codewords.
// False, with out untouched, in the cases PDF417Encode refuses.
bool PDF417Codewords(std::string_view data, int32_t columns, int32_t ecLevel, std::vector<int32_t>& out);

// The 2^(ecLevel+1) error-correction codewords of `codewords` (each taken
// modulo 929), in the order they follow the data; empty when ecLevel is
// outside 0 to 8.
std::vector<int32_t> PDF417ReedSolomon(const std::vector<int32_t>& codewords, int32_t ecLevel);

// Bar-space patterns of the codeword values 0 to 928 in the clusters 0, 3
// and 6 (here 0, 1, 2): 17 bits, the leftmost module in the most significant.
extern const uint32_t PDF_CODES[3][929];
// Error-correction coefficients a_0, a_1, ... of the levels 0 to 8, one level
// after the other; level s holds 2^(s+1) of them from PDF_EC_OFS[s] on.
extern const std::array<uint16_t, 1022> PDF_EC_ALL;
extern const int32_t PDF_EC_OFS[9];

}  // namespace zorva
