// Arbitrary bytes through the one- and two-dimensional fax decoder. The
// first three bytes choose the columns (1 to 2048), the rows (1 to 64) and
// the flags (K sign, blackIs1, encodedByteAlign, rowsWithoutEol).
#include <cstddef>
#include <cstdint>
#include <string>

#include "images/ccitt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int32_t columns = 1 + ((int32_t{data[0]} << 3) | (data[2] >> 5));
    const int32_t rows = 1 + (data[1] & 63);
    const uint8_t flags = data[2];
    const int32_t K = (flags & 3) == 0 ? 0 : ((flags & 3) == 1 ? 4 : -1);
    const std::string coded(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::string plane =
        zorva::G3Decode(coded, columns, rows, K, (flags & 4) != 0, (flags & 8) != 0, (flags & 16) != 0);
    if (plane.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows)) __builtin_trap();
    for (char c : plane)
        if (c != 0 && c != 1) __builtin_trap();
    return 0;
}
