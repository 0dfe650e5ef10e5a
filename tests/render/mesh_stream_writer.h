// Packs the values of a mesh shading's stream, most significant bit first,
// for tests that build their own streams.
#pragma once

#include <cstdint>
#include <string>

namespace zorva::test {

struct BitWriter {
    std::string bytes;
    int used = 8;
    void Put(uint64_t v, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used == 8) {
                bytes += '\0';
                used = 0;
            }
            if ((v >> i) & 1) bytes.back() = static_cast<char>(bytes.back() | (0x80 >> used));
            ++used;
        }
    }
    // The next value starts on a new byte.
    void Align() { used = 8; }
};

}  // namespace zorva::test
