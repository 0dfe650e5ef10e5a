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

// One tile-component as the decoder cuts it: its bands, its code-blocks
// (J2KBlockRect::comp left 0) and per resolution its precincts.
struct J2KComponentLayout {
    std::vector<JSubband> bands;
    std::vector<J2KBlockRect> blocks;
    std::vector<J2KResolutionLayout> res;  // 0..levels
};

// Lays out a w x h tile-component whose first sample sits at (x0, y0) on the
// component's grid, with precinct side exponents per resolution (ppx, ppy:
// levels + 1 entries each, at least 1 above resolution 0) and code-block
// side exponents cbExpX, cbExpY. False for sizes BuildSubbands refuses or
// exponent lists of the wrong length.
bool J2KBuildComponentLayout(int w, int h, int64_t x0, int64_t y0, int levels,
                             const std::vector<uint8_t>& ppx, const std::vector<uint8_t>& ppy, int cbExpX,
                             int cbExpY, J2KComponentLayout& layout);

}  // namespace zorva
