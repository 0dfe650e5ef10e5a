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

}  // namespace zorva
