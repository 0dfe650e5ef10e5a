#pragma once

// QR Code symbols (versions 1 to 40, levels L, M, Q and H) as module
// matrices. A plain function of the data: the report engine's HTML and SVG
// exports call it directly, as the barcode drawing does.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zorva {

struct QRMatrix {
    int32_t size = 0;     // side in modules, 4 * version + 17
    int32_t version = 0;  // 1 to 40
    int32_t mask = 0;     // mask pattern used, 0 to 7
    int32_t ecLevel = 0;  // 0 L, 1 M, 2 Q, 3 H
    // size * size bytes, top row first, left to right; 1 dark, 0 light.
    std::vector<uint8_t> modules;
};

// Encodes data (any bytes) at ecLevel 0..3; version 1..40 or -1 for the
// smallest that holds the data; mask 0..7 or -1 for the best by the
// standard's penalty rules (the lower number wins a tie). False, with out
// untouched, when no symbol can be made.
bool QREncode(std::string_view data, int32_t ecLevel, int32_t version, int32_t mask, QRMatrix& out);

// GF(256) over x^8 + x^4 + x^3 + x^2 + 1 with generator 2.
// alpha^e for any e; negative exponents count backwards (QRGFExp(-1) = 0x8E).
int32_t QRGFExp(int32_t e);
// Logarithm of x (1..255); 0 for x = 0, which has none.
int32_t QRGFLog(uint8_t x);
// Field product; 0 when either factor is 0.
uint8_t QRGFMul(uint8_t a, uint8_t b);
// Product of (x - alpha^i) for i = 0..n-1 as n + 1 coefficients, lowest power
// first (the last is 1); empty for n outside 0..255.
std::vector<uint8_t> QRGeneratorPoly(int32_t n);
// The n error-correction codewords that follow data in one block; empty for n
// outside 1..255.
std::vector<uint8_t> QRReedSolomon(const std::vector<uint8_t>& data, int32_t n);

// Codewords of version v (26 for version 1); 0 outside 1..40.
int32_t QRTotalCodewords(int32_t v);
// Data codewords of version v at ecLevel 0..3; 0 when either is out of range.
int32_t QRDataCodewords(int32_t v, int32_t ecLevel);
// Self-check of the block table against the codeword counts: true when every
// version and level splits into positive blocks that add up to the total.
bool QRECTableConsistent();

// A bit stream, one bit per byte, written most significant bit first.
class BitBuf {
public:
    BitBuf() : bits_(72, 0) {}
    // Appends the low `count` bits of value (count 0..32).
    void Append(uint32_t value, int32_t count);
    uint32_t len() const { return len_; }
    // Eight bits to a byte, first bit most significant; a last partial byte
    // is filled with 0 bits.
    std::vector<uint8_t> ToCodewords() const;

private:
    std::vector<uint8_t> bits_;
    uint32_t len_ = 0;
};

}  // namespace zorva
