#pragma once

// The JPEG 2000 encoder: interleaved samples to a codestream or a minimal
// JP2 file, in the subset the decoder reads (one tile-part per tile, LRCP
// order, default code-block style, 5/3 reversible or 9/7 irreversible).
// Nothing in the engine writes JPEG 2000 images; the encoder completes the
// codec for tests and measurements.

#include <string>
#include <vector>

namespace zorva {

// pixels: width * height * components samples interleaved by pixel, rows
// from the top; one byte per sample up to 8 bits, two (high byte first,
// unsigned) above. components 1 to 4, levels (NL) 1 to 32, layers 1 to
// 65535; tileSize below 1 means one tile; precinctBlocks below 1 means no
// precincts; bitDepth outside 1 to 16 means 8; blockExponents (may be null)
// gives component c's code-block side exponent when entry c lies in 2 to 6,
// else 6. energyLayers, targetBytes and rdLayers choose the layering and
// rate control. Empty result for a component count outside 1 to 4, a side
// below 1 or a pixel string shorter than the image.
std::string J2KEncode(const std::string& pixels, int width, int height, int components, int levels, bool jp2,
                      bool lossless, int tileSize, int layers, int precinctBlocks, int bitDepth,
                      const std::vector<int>* blockExponents, bool energyLayers, int targetBytes, bool rdLayers);

}  // namespace zorva
