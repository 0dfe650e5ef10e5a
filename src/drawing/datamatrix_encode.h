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

// The n error-correction codewords of data in GF(256)/0x12D (generator roots
// 2^1 to 2^n), in the order in which they follow the data; empty for n <= 0.
std::vector<uint8_t> DMReedSolomon(const std::vector<uint8_t>& data, int n);

// Product in GF(256)/0x12D; 0 when either factor is 0.
uint8_t DMGFMul(uint8_t a, uint8_t b);

}  // namespace zorva
