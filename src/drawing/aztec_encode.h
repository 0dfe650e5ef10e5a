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

// The codewords of wordSize bits (2 to 12) that a bit stream (one byte per
// bit, nonzero meaning 1, most significant first) becomes: a word whose first
// wordSize - 1 bits are all equal gets the opposite bit, an unfinished last
// word is filled with 1 bits (its last bit 0 when all are 1). Empty for a
// wordSize out of range.
std::vector<int> GetDataCodewords(const std::vector<uint8_t>& bits, int wordSize);

// Reed-Solomon check words over GF(fieldSize) with the generator roots
// alpha^1 to alpha^checkCount: words[dataCount .. dataCount + checkCount - 1]
// receive the remainder of words[0 .. dataCount - 1], highest degree first;
// the vector grows when it is shorter. Fields: 16/19, 64/67, 256/301,
// 1024/1033, 4096/4201 (size/primitive polynomial). False, with words
// untouched, for another field, negative counts or a data word outside it.
bool AztecRS(std::vector<int>& words, int dataCount, int checkCount, int fieldSize, int polynomial);

}  // namespace zorva
