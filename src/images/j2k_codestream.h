#pragma once

// The JPEG 2000 container, main header and tile-part headers as the decoder
// reads them. Coding and quantisation segments are kept as given, per
// header, and resolved per tile with the format's precedence: a tile-part
// COC over a tile-part COD over a main COC over the main COD (QCC and QCD
// alike). Anything outside the format, or beyond what the output can carry
// (components of different depths), is refused here rather than decoded
// into wrong pixels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// The code-block and precinct fields of COD or COC.
struct J2KCodeStyle {
    int32_t levels = 0;
    int32_t cbExpX = 6, cbExpY = 6;  // code-block side exponents
    int32_t cbStyle = 0;             // kCblk* bits
    int32_t transform = 0;           // 0 irreversible 9/7, 1 reversible 5/3
    // Precinct side exponents per resolution 0..levels; 15 when not given.
    std::vector<uint8_t> ppx, ppy;
};

// QCD or QCC as coded: style 0 (no quantisation), 1 (scalar derived) or 2
// (scalar expounded), guard bits, and the 8- or 16-bit values.
struct J2KQuantStyle {
    int32_t style = 0, guard = 2;
    std::vector<uint32_t> values;
};

// One progression of a POC: packets of layers below layerEnd, resolutions
// [resStart, resEnd) and components [compStart, compEnd) in order `order`.
struct J2KProgression {
    int32_t resStart = 0, compStart = 0, layerEnd = 0, resEnd = 0, compEnd = 0, order = 0;
};

// The coding segments one header (main or tile-part) carried.
struct J2KHeaderMarkers {
    bool hasCod = false;
    int32_t scod = 0, order = 0, layers = 0, mct = 0;
    J2KCodeStyle cod;
    std::vector<std::optional<J2KCodeStyle>> coc;  // per component
    std::optional<J2KQuantStyle> qcd;
    std::vector<std::optional<J2KQuantStyle>> qcc;  // per component
    std::vector<int32_t> roiShift;                  // per component, -1 when not given
    std::vector<J2KProgression> poc;
};

// What one tile-component decodes with.
struct J2KComponentCoding {
    J2KCodeStyle code;
    int32_t guard = 2;
    std::vector<int32_t> exponent, mantissa;  // per subband, 3 * levels + 1
    int32_t roiShift = 0;
};

// What one tile decodes with.
struct J2KTileCoding {
    int32_t order = 0, layers = 1, mct = 0;
    bool sop = false, eph = false;
    std::vector<J2KComponentCoding> comp;
    std::vector<J2KProgression> progressions;  // empty: one, from order, over everything
};

struct J2KHeader {
    // Reference grid (image area is [x0, x1) x [y0, y1)) and tile grid.
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int64_t tileX0 = 0, tileY0 = 0, tileW = 0, tileH = 0;
    int32_t width = 0, height = 0, components = 0, depth = 0;
    std::vector<int32_t> dx, dy;  // per component subsampling, 1 to 255
    // The main COD, for callers that look at it.
    int32_t layers = 0, mct = 0, levels = -1, transform = 0;
    J2KHeaderMarkers main;
    // Packed packet headers of the main header, PPM segments in Zppm order,
    // each tile-part's share (Nppm and the bytes) one after another.
    bool hasPpm = false;
    std::string ppm;
    size_t firstSot = 0;
};

// Finds the codestream in data (a bare codestream or a JP2 file); false for
// anything else or a damaged box structure.
bool J2KFindCodestream(const std::string& data, size_t& start);

// Reads the main header from the SOC at start. Fills header as far as it got;
// false on any refusal. bitDepth follows the decoder's out-parameter rules.
bool J2KReadMainHeader(const std::string& data, size_t start, J2KHeader& header);

// Reads one coding segment (COD, COC, QCD, QCC, RGN or POC) of a main or
// tile-part header; segment holds the whole segment from its marker on.
// Other markers are left alone. False for a damaged or out-of-range segment.
bool J2KReadCodingSegment(std::string_view segment, int components, J2KHeaderMarkers& markers);

// The coding of a tile: the tile's own segments (tile may be null) over the
// main header's. False when a component's quantisation does not cover its
// subbands.
bool J2KResolveCoding(const J2KHeader& header, const J2KHeaderMarkers* tile, J2KTileCoding& coding);

// The 8-bit form: samples above 8 bits are shifted down to 8.
bool J2KDecode(const std::string& input, std::string& output, int32_t& width, int32_t& height,
               int32_t& components);

}  // namespace zorva
