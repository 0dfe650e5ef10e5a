#pragma once

// Aztec Code symbols (compact and full-range) and Aztec runes as module
// matrices.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zorva {

struct AztecMatrix {
    int32_t size = 0;      // side in modules: 15 to 151, 11 for a rune
    bool compact = false;  // a compact symbol or a rune
    // size * size bytes, top row first, left to right; 1 dark, 0 light.
    std::vector<uint8_t> modules;
};

// Encodes data (any bytes); false, with out untouched, when it does not fit
// the largest symbol.
bool AztecEncode(std::string_view data, AztecMatrix& out);
// The rune of a value 0 to 255; always true.
bool AztecRuneMatrix(uint8_t value, AztecMatrix& out);

}  // namespace zorva
