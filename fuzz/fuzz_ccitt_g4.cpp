// Arbitrary bytes through the two-dimensional fax decoder, and the plane it
// gives back through the encoder and decoder again, which must reproduce it;
// the packed form must hold the same pixels.
// The first two bytes choose the columns (1 to 2048) and the rows (1 to 32).
#include <cstddef>
#include <cstdint>
#include <string>

#include "images/ccitt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t columns = 1 + ((int32_t{data[0]} << 3) | (data[1] >> 5));
    const int32_t rows = 1 + (data[1] & 31);
    const std::string coded(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string plane = zorva::G4Decode(coded, columns, rows);
    if (plane.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows)) __builtin_trap();
    std::string packed;
    if (!zorva::FaxDecodePacked(data + 2, size - 2, columns, rows, -1, false, false, packed))
        __builtin_trap();
    const size_t rowBytes = (static_cast<size_t>(columns) + 7) / 8;
    if (packed.size() != rowBytes * static_cast<size_t>(rows)) __builtin_trap();
    for (size_t y = 0; y < static_cast<size_t>(rows); ++y)
        for (size_t x = 0; x < static_cast<size_t>(columns); ++x) {
            const int bit = (static_cast<uint8_t>(packed[y * rowBytes + x / 8]) >> (7 - x % 8)) & 1;
            if (bit != plane[y * static_cast<size_t>(columns) + x]) __builtin_trap();
        }
    if (zorva::G4Decode(zorva::G4Encode(plane, columns, rows), columns, rows) != plane) __builtin_trap();
    if (zorva::G3Decode(zorva::G3Encode(plane, columns, rows, 3), columns, rows, 3, false, false, false) !=
        plane)
        __builtin_trap();
    return 0;
}
