#pragma once

// Discrete wavelet transforms of the JPEG 2000 codec and the subband
// geometry the encoder and decoder share. The transforms work in place on
// one tile-component, rows of the full tile width w.
//
// Layout after NL levels, with level sizes W0 = w and Wi = the number of
// low-pass samples of Wi-1 (ceil(Wi-1 / 2) for a tile whose origin is even
// at every level): LL of the coarsest level in [0, WNL) x [0, HNL); per
// level i, HL in [Wi, Wi-1) x [0, Hi), LH in [0, Wi) x [Hi, Hi-1) and HH in
// [Wi, Wi-1) x [Hi, Hi-1).
//
// Every function also takes the tile-component's origin on the reference
// grid (originX, originY; 0 by default). Whether a sample is low- or
// high-pass depends on the parity of its position on that grid at each
// level, so a tile not aligned to 2^NL (a 100-wide tile at x = 100 with three
// levels starts on an odd sample at the third) splits differently from one
// at 0. With origin 0, a signal always starts at an even index and the
// low-pass half of an odd length is the longer one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zorva {

// Codestreams may ask for at most 32 decomposition levels; the functions
// refuse more rather than allocate or loop on a count from outside.
inline constexpr int kMaxJ2KLevels = 32;

// Lifting steps and scaling of the irreversible 9/7 filter pair, in the
// precision T of the transform that applies them.
template <class T>
struct J2KLifting97 {
    static constexpr T kAlpha = T(-1.586134342059924);
    static constexpr T kBeta = T(-0.052980118572961);
    static constexpr T kGamma = T(0.882911075530934);
    static constexpr T kDelta = T(0.443506852043971);
    static constexpr T kK = T(1.230174104914001);
    static constexpr T kInvK = T(1.0 / 1.230174104914001);
};

// One subband of a tile. Field order is part of the contract with the codec.
struct JSubband {
    int resolution = 0;   // 0 for LL; NL - i + 1 for the bands of level i
    int orientation = 0;  // tier-1 context code: 0 LL and LH, 1 HL, 2 HH
    int x0 = 0;           // rectangle in the tile buffer, end-exclusive
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int exponent = 0;   // filled by the codec from the quantisation markers
    int bitPlanes = 0;  // magnitude bit-planes, filled by the codec
    int log2Gain = 0;   // 0 LL, 1 HL and LH, 2 HH
    double step = 1.0;  // quantisation step, filled by the codec
    // Position of the band's first sample in the band's own coordinates
    // (0 for a tile at origin 0): code-blocks are aligned on this grid.
    int64_t bandX0 = 0;
    int64_t bandY0 = 0;
};

// The 3 * levels + 1 subbands of a w x h tile: LL at resolution 0, then per
// resolution 1..levels its HL, LH and HH, the order of packets and of the
// quantisation exponents. Bands of levels that a side of 1 leaves nothing to
// split are listed empty. Empty result for negative sizes or origin, or a
// level count outside 0..kMaxJ2KLevels.
std::vector<JSubband> BuildSubbands(int w, int h, int levels, int64_t originX = 0, int64_t originY = 0);

// One signal of n samples; in and out must not overlap. The forward forms
// write the low-pass coefficients first, then the high-pass ones; the
// inverse forms read that layout and write the samples interleaved.
// oddStart says the first sample sits at an odd position on its grid, so it
// is a high-pass sample. A single sample is copied (doubled forward and
// halved inverse when it is odd, so that the pair stays exact).
void Fwd1D(const int32_t* in, int32_t* out, size_t n, bool oddStart = false);
void Inv1D(const int32_t* in, int32_t* out, size_t n, bool oddStart = false);
void Fwd1D97(const double* in, double* out, size_t n, bool oddStart = false);
void Inv1D97(const double* in, double* out, size_t n, bool oddStart = false);

// The 2D transforms in place over data[0, w * h). Each inverse level works
// along rows, then along columns, as every decoder of the format does (with
// integer rounding the order changes the 5/3 coefficients); each forward
// level is the exact mirror, columns then rows, so Inv53 undoes Fwd53 bit
// for bit. False, with data untouched, when a size, the origin or the
// level count is out of range or data holds fewer than w * h values.
bool Fwd53(std::span<int32_t> data, int w, int h, int levels, int64_t originX = 0, int64_t originY = 0);
bool Inv53(std::span<int32_t> data, int w, int h, int levels, int64_t originX = 0, int64_t originY = 0);
bool Fwd97(std::span<double> data, int w, int h, int levels, int64_t originX = 0, int64_t originY = 0);
bool Inv97(std::span<double> data, int w, int h, int levels, int64_t originX = 0, int64_t originY = 0);
// The inverse 9/7 in single precision: about twice the speed, and within
// rounding of the double form, far inside a sample's step of 8 or 16 bits.
bool Inv97(std::span<float> data, int w, int h, int levels, int64_t originX = 0, int64_t originY = 0);

}  // namespace zorva
