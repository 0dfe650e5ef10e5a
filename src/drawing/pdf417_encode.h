#pragma once

// PDF417 symbols as module matrices.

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

}  // namespace zorva
