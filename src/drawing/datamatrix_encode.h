#pragma once

// Data Matrix (ECC 200) symbols of one data region, 10 x 10 to 26 x 26, as
// module matrices.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zorva {

struct DMMatrix {
    int32_t size = 0;  // side in modules: 10, 12, ... 26
    // size * size bytes, top row first, left to right; 1 dark, 0 light.
    std::vector<uint8_t> modules;
};

// Encodes data (any bytes) in ASCII encodation; false, with out untouched,
// when it needs more than 44 codewords.
bool DMEncode(std::string_view data, DMMatrix& out);

}  // namespace zorva
