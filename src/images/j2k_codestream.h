#pragma once

// The JPEG 2000 container and main header as the decoder reads them. Only
// the subset the decoder reconstructs faithfully is accepted: one tile-part
// per tile, layer-resolution-component-position order, the default
// code-block style, full-size components of one depth. Anything else is
// refused here rather than decoded into wrong pixels.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

struct J2KHeader {
    // Reference grid (image area is [x0, x1) x [y0, y1)) and tile grid.
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int64_t tileX0 = 0, tileY0 = 0, tileW = 0, tileH = 0;
    int32_t width = 0, height = 0, components = 0, depth = 0;
    int32_t layers = 0;
    int32_t mct = 0;
    int32_t levels = -1;       // -1 until a COD is read
    int32_t transform = 0;     // 0 irreversible 9/7, 1 reversible 5/3
    int32_t precinctExp = 15;  // precinct side exponent, the same at every resolution
    // Code-block side exponents per component.
    std::vector<int32_t> cbExpX, cbExpY;
    // Per component: guard bits and, per subband, exponent and mantissa.
    std::vector<int32_t> guard;
    std::vector<std::vector<int32_t>> exponent, mantissa;
    size_t firstSot = 0;
};

// Finds the codestream in data (a bare codestream or a JP2 file); false for
// anything else or a damaged box structure.
bool J2KFindCodestream(const std::string& data, size_t& start);

// Reads the main header from the SOC at start. Fills header as far as it got;
// false on any refusal. bitDepth follows the decoder's out-parameter rules.
bool J2KReadMainHeader(const std::string& data, size_t start, J2KHeader& header);

// The 8-bit form: samples above 8 bits are shifted down to 8.
bool J2KDecode(const std::string& input, std::string& output, int32_t& width, int32_t& height,
               int32_t& components);

}  // namespace zorva
