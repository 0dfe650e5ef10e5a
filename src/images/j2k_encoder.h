#pragma once

// The JPEG 2000 encoder: interleaved samples to a codestream or a minimal
// JP2 file, in the subset the decoder reads (one tile-part per tile, LRCP
// order, default code-block style, 5/3 reversible or 9/7 irreversible).
// Nothing in the engine writes JPEG 2000 images; the encoder completes the
// codec for tests and measurements.

#include <cstdint>
#include <string>
#include <vector>

#include "images/j2k_entropy.h"

namespace zorva {

// pixels: width * height * components samples interleaved by pixel, rows
// from the top; one byte per sample up to 8 bits, two (high byte first,
// unsigned) above. components 1 to 4, levels (NL) 1 to 32, layers 1 to
// 65535; tileSize below 1 means one tile; precinctBlocks below 1 means no
// precincts; bitDepth outside 1 to 16 means 8; blockExponents (may be null)
// gives component c's code-block side exponent when entry c lies in 2 to 6,
// else 6. energyLayers, targetBytes and rdLayers choose the layering and
// rate control. Empty result for a component count outside 1 to 4, a side
// below 1, a pixel string shorter than the image or more than 65535 tiles
// (the tile index has 16 bits).
std::string J2KEncode(const std::string& pixels, int width, int height, int components, int levels, bool jp2,
                      bool lossless, int tileSize, int layers, int precinctBlocks, int bitDepth,
                      const std::vector<int>* blockExponents, bool energyLayers, int targetBytes,
                      bool rdLayers);

// One coded code-block of a tile and what layering decided for it.
struct JCB {
    int width = 0, height = 0;
    int bitPlanes = 0;
    std::string codeword;
    double energy = 0;  // sum of the squared coefficients as coded
    int layer = 0;
    std::vector<int32_t> passRates;  // codeword bytes needed up to each pass
    std::vector<double> passDistortions;
    int passCount = 0;           // passes kept
    int length = 0;              // bytes kept: passRates[passCount - 1], 0 without passes
    std::vector<int> cumPasses;  // rate-distortion layering: passes up to each layer
};

// Pieces of the encoder's layering and packets, exposed for unit tests.

// Pass count as packet headers write it: 1 -> 0, 2 -> 10, 3..5 -> 11xx,
// 6..36 -> 1111 xxxxx, 37..164 -> 1111 11111 xxxxxxx.
void J2KWritePassCount(BIOWriter& writer, int passes);
// Keeps, in each block, the passes that minimise rate * lambda + remaining
// distortion; returns the bytes kept over all blocks.
int64_t J2KChoosePasses(std::vector<JCB>& blocks, double lambda);
// Bisects lambda so that the blocks keep at most budget bytes where a
// choice allows it, and leaves that choice in the blocks.
void J2KFitBudget(std::vector<JCB>& blocks, int64_t budget);
// Whole-block layering. By resolution: a block of resolution r goes to layer
// min(L * r / (levels + 1), L - 1). By energy: blocks with bit-planes, in the
// given order, sorted by energy (highest first, ties kept in order), the
// i-th of k to layer min(i * L / k, L - 1).
void J2KLayersByResolution(std::vector<JCB>& blocks, const std::vector<int>& resolutions, int layers,
                           int levels);
void J2KLayersByEnergy(std::vector<JCB>& blocks, const std::vector<int>& order, int layers);

}  // namespace zorva
