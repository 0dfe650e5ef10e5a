// Arbitrary bytes through the one- and two-dimensional fax decoder. The
// first three bytes choose the columns (1 to 2048), the rows (1 to 64) and
// the flags (K sign, blackIs1, encodedByteAlign, rowsWithoutEol). The
// packed form must hold the same pixels. The same bytes then go through the
// PDF filter's entry, the flags read as its parameters, with and without a
// row count: its rows must have their size, and without a count be no more
// than the data could hold.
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
    // The packed rows hold the same pixels, before any blackIs1 inversion.
    std::string packed;
    if (!zorva::FaxDecodePacked(data + 3, size - 3, columns, rows, K, (flags & 8) != 0, (flags & 16) != 0,
                                packed))
        __builtin_trap();
    const size_t rowBytes = (static_cast<size_t>(columns) + 7) / 8;
    if (packed.size() != rowBytes * static_cast<size_t>(rows)) __builtin_trap();
    // blackIs1 inverts the plane, except where K < 0 hands over to G4Decode,
    // which has no such flag.
    const int invert = (flags & 4) != 0 && K >= 0 ? 1 : 0;
    for (size_t y = 0; y < static_cast<size_t>(rows); ++y)
        for (size_t x = 0; x < static_cast<size_t>(columns); ++x) {
            const int bit = (static_cast<uint8_t>(packed[y * rowBytes + x / 8]) >> (7 - x % 8)) & 1;
            if (bit != (plane[y * static_cast<size_t>(columns) + x] ^ invert)) __builtin_trap();
        }

    zorva::FaxFilterParams params;
    params.K = K;
    params.columns = columns;
    params.blackIs1 = (flags & 4) != 0;
    params.encodedByteAlign = (flags & 8) != 0;
    params.endOfLine = (flags & 16) != 0;
    params.damagedRowsBeforeError = data[1] >> 6;
    for (int32_t given : {rows, 0}) {
        params.rows = given;
        std::string samples;
        zorva::FaxFilterResult result;
        if (!zorva::DecodeFaxFilter(data + 3, size - 3, params, samples, &result)) __builtin_trap();
        if (samples.size() != rowBytes * static_cast<size_t>(result.rows)) __builtin_trap();
        if (given > 0 && result.rows != given) __builtin_trap();
        // Every row read takes at least one bit.
        if (given == 0 && static_cast<uint64_t>(result.rows) > uint64_t{8} * (size - 3)) __builtin_trap();
    }
    return 0;
}
