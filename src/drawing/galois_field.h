#pragma once

// Logarithm and exponent tables of GF(256) for the Reed-Solomon codes of
// the two-dimensional barcodes, one set per field polynomial (QR Code 0x11D,
// Data Matrix 0x12D). Filled once per process; a function-local static is
// initialised safely across threads.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorva {

struct GfTables {
    std::array<int32_t, 512> exp{};  // doubled so a sum of two logarithms needs no reduction
    std::array<int32_t, 256> log{};
};

template <int32_t Polynomial>
const GfTables& Gf256() {
    static const GfTables tables = [] {
        GfTables t;
        int32_t x = 1;
        for (size_t i = 0; i < 255; ++i) {
            t.exp[i] = x;
            t.log[static_cast<size_t>(x)] = static_cast<int32_t>(i);
            x <<= 1;
            if (x & 0x100) x ^= Polynomial;
        }
        for (size_t i = 255; i < t.exp.size(); ++i) t.exp[i] = t.exp[i - 255];
        return t;
    }();
    return tables;
}

}  // namespace zorva
