#pragma once

// How one tile is cut into precincts and code-blocks. Encoder and decoder
// share it, because a stream is readable only when both cut alike: precincts
// sit on multiples of 2^precinctExp in the resolution's coordinates of the
// whole image (2^(precinctExp - 1) in a band above resolution 0), and
// code-blocks on multiples of their side in the band's coordinates, never
// larger than the band's precinct.

#include <cstdint>
#include <vector>

#include "images/j2k_wavelet.h"

namespace zorva {

// One code-block: its rectangle in the tile buffer.
struct J2KBlockRect {
    int comp = 0, band = 0;
    int x0 = 0, y0 = 0, w = 0, h = 0;
};

// The code-blocks of one band inside one precinct, nbx * nby in rows. A band
// the precinct does not reach has nbx = nby = 0.
struct J2KPrecinctBand {
    int band = 0;
    int nbx = 0, nby = 0;
    std::vector<int> blocks;  // indices into J2KTileLayout::blocks
};

struct J2KPrecinctLayout {
    std::vector<J2KPrecinctBand> bands;  // the resolution's bands, in subband order
};

struct J2KResolutionLayout {
    int npx = 0, npy = 0;
    std::vector<J2KPrecinctLayout> precincts;  // rows of npx
};

struct J2KTileLayout {
    std::vector<JSubband> bands;
    // Ordered by component, resolution, precinct, band, then in rows.
    std::vector<J2KBlockRect> blocks;
    std::vector<std::vector<J2KResolutionLayout>> res;  // [component][resolution]
};

// Lays out a tw x th tile at (tx0, ty0) on the reference grid. cbExpX and
// cbExpY hold one code-block exponent per component. False for a level count
// or sizes BuildSubbands refuses, or exponent lists shorter than components.
bool J2KBuildTileLayout(int tw, int th, int levels, int64_t tx0, int64_t ty0, int components, int precinctExp,
                        const std::vector<int32_t>& cbExpX, const std::vector<int32_t>& cbExpY,
                        J2KTileLayout& layout);

}  // namespace zorva
