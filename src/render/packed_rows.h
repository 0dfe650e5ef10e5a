#pragma once

// Rows of one-bit samples (first pixel in the high bit) turned into one byte
// a pixel, each bit standing for one of two byte levels.

#include <array>
#include <cstdint>
#include <cstring>

namespace zorva {

class BitRowExpander {
public:
    explicit BitRowExpander(const std::array<uint8_t, 2>& levels) {
        for (uint32_t byte = 0; byte < 256; ++byte)
            for (int32_t k = 0; k < 8; ++k) eight_[byte][k] = levels[byte >> (7 - k) & 1];
        levels_ = levels;
    }

    // Pixels from .. from + count - 1 of row into out[0 .. count - 1]; row
    // must hold the bytes those pixels lie in.
    void Expand(const uint8_t* row, uint64_t from, uint64_t count, uint8_t* out) const {
        uint64_t x = from;
        const uint64_t end = from + count;
        while (x < end && (x & 7) != 0) {
            *out++ = levels_[row[x >> 3] >> (7 - (x & 7)) & 1];
            ++x;
        }
        for (; x + 8 <= end; x += 8, out += 8) std::memcpy(out, eight_[row[x >> 3]], 8);
        for (; x < end; ++x) *out++ = levels_[row[x >> 3] >> (7 - (x & 7)) & 1];
    }

private:
    uint8_t eight_[256][8];
    std::array<uint8_t, 2> levels_;
};

}  // namespace zorva
