// The JPEG 2000 encoder: main header, JP2 boxes, tiles, tier-1 coding of the
// code-blocks, layering, rate control and packets.

#include "images/j2k_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "foundation/checked_int.h"
#include "foundation/large_pages.h"
#include "foundation/number_text.h"
#include "images/j2k_enc_dwt.h"
#include "images/j2k_enc_t1.h"
#include "images/j2k_layout.h"
#include "images/j2k_wavelet.h"

namespace zorva {
namespace {

using Buf = std::string;

void BPut8(Buf& b, uint32_t v) { b.push_back(char(v & 0xFF)); }
void BPut16(Buf& b, uint32_t v) {
    BPut8(b, v >> 8);
    BPut8(b, v);
}
void BPut32(Buf& b, uint32_t v) {
    BPut16(b, v >> 16);
    BPut16(b, v);
}

int BitCount(uint64_t v) {
    int n = 0;
    while (v) v >>= 1, ++n;
    return n;
}

int FloorLog2(int v) {
    int n = 0;
    while (v > 1) v >>= 1, ++n;
    return n;
}

// The parameters of one call after clamping.
struct Params {
    int w = 0, h = 0, nc = 0, nl = 1, depth = 8, tile = 0, layers = 1;
    int precinctExp = 15;  // 15 without precincts
    bool precincts = false, lossless = true, energy = false;
    bool rdFlag = false;  // rate-distortion layering asked for
    bool rd = false;      // ... and in force: at least two layers
    int targetBytes = 0;
    std::vector<int32_t> cbExp;
    std::vector<std::vector<int>> eps;       // [component][subband]
    std::vector<std::vector<int>> mantissa;  // [component][subband], 9/7 path only
    std::vector<std::vector<double>> step;   // [component][subband]: 1 on the 5/3 path
    // What a unit of squared error of a coefficient of [component][subband]
    // costs in squared sample error: step^2 x the energy of the band's
    // synthesis function x the inverse colour transform's gain.
    std::vector<std::vector<double>> weight;
};

int MagnitudePlanes(const Params& p, int c, int b) { return std::min(31, p.eps[c][b] + 1); }

// One tile's coefficients per component, after colour transform and wavelet.
struct PlaneFree {
    void operator()(float* p) const { std::free(p); }
};
using Plane = std::unique_ptr<float[], PlaneFree>;

// A coefficient plane, written whole by the colour transform, so never
// zero-filled first. A large one is asked for in huge pages where the
// system grants them: first touching a fresh page costs more than the
// transform's work on it.
Plane NewPlane(size_t count) {
    constexpr size_t kHuge = size_t(2) << 20;
    const auto bytes = TryMul<size_t>(count, sizeof(float));
    if (!bytes) throw std::bad_alloc();
    if (*bytes >= 2 * kHuge) {
        const size_t rounded = (*bytes + kHuge - 1) / kHuge * kHuge;
        if (void* p = std::aligned_alloc(kHuge, rounded)) {
            AdviseLargePages(p, rounded);
            return Plane(static_cast<float*>(p));
        }
    }
    void* p = std::malloc(std::max<size_t>(*bytes, 1));
    if (!p) throw std::bad_alloc();
    return Plane(static_cast<float*>(p));
}

struct TileCoefficients {
    std::vector<std::vector<int32_t>> ints;
    std::vector<Plane> reals;
};

int32_t Sample(const std::string& px, const Params& p, size_t index) {
    if (p.depth > 8) return int32_t(uint32_t(uint8_t(px[2 * index])) << 8 | uint8_t(px[2 * index + 1]));
    return int32_t(uint8_t(px[index]));
}

// Offset samples of the tile, colour transform and wavelet on each component.
void TransformTile(const std::string& px, const Params& p, int tx0, int ty0, int tw, int th,
                   TileCoefficients& out) {
    const size_t area = size_t(tw) * size_t(th);
    const int32_t offset = int32_t(1) << (p.depth - 1);
    const bool mct = p.nc == 3;
    if (!p.lossless) {
        out.ints.clear();
        out.reals.resize(p.nc);
        for (auto& v : out.reals) v = NewPlane(area);
        const float off = float(offset);
        for (int y = 0; y < th; ++y) {
            const size_t first = size_t(ty0 + y) * size_t(p.w) + size_t(tx0);
            const size_t at = size_t(y) * size_t(tw);
            if (p.depth <= 8) {
                const uint8_t* src = reinterpret_cast<const uint8_t*>(px.data()) + first * size_t(p.nc);
                if (mct) {
                    float* y0 = out.reals[0].get() + at;
                    float* y1 = out.reals[1].get() + at;
                    float* y2 = out.reals[2].get() + at;
                    for (int x = 0; x < tw; ++x) {
                        const float r = float(src[3 * x]) - off, g = float(src[3 * x + 1]) - off,
                                    b = float(src[3 * x + 2]) - off;
                        y0[x] = 0.299f * r + 0.587f * g + 0.114f * b;
                        y1[x] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                        y2[x] = 0.5f * r - 0.418688f * g - 0.081312f * b;
                    }
                } else {
                    for (int c = 0; c < p.nc; ++c) {
                        float* dst = out.reals[c].get() + at;
                        for (int x = 0; x < tw; ++x) dst[x] = float(src[size_t(x) * p.nc + c]) - off;
                    }
                }
                continue;
            }
            for (int x = 0; x < tw; ++x) {
                float s[4] = {0, 0, 0, 0};
                for (int c = 0; c < p.nc; ++c)
                    s[c] = float(Sample(px, p, (first + size_t(x)) * size_t(p.nc) + size_t(c)) - offset);
                if (mct) {
                    const float r = s[0], g = s[1], b = s[2];
                    s[0] = 0.299f * r + 0.587f * g + 0.114f * b;
                    s[1] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                    s[2] = 0.5f * r - 0.418688f * g - 0.081312f * b;
                }
                for (int c = 0; c < p.nc; ++c) out.reals[c][at + size_t(x)] = s[c];
            }
        }
        for (int c = 0; c < p.nc; ++c) J2KForward97(out.reals[c].get(), tw, th, p.nl, tx0, ty0);
        return;
    }
    out.reals.clear();
    out.ints.resize(p.nc);
    for (auto& v : out.ints) v.resize(area);
    int32_t s[4] = {0, 0, 0, 0};
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
            const size_t pixel = size_t(ty0 + y) * size_t(p.w) + size_t(tx0 + x);
            for (int c = 0; c < p.nc; ++c) s[c] = Sample(px, p, pixel * size_t(p.nc) + size_t(c)) - offset;
            const size_t at = size_t(y) * tw + x;
            if (mct) {
                const int32_t r = s[0], g = s[1], b = s[2];
                s[0] = (r + 2 * g + b) >> 2;
                s[1] = b - g;
                s[2] = r - g;
            }
            for (int c = 0; c < p.nc; ++c) out.ints[c][at] = s[c];
        }
    }
    for (int c = 0; c < p.nc; ++c) Fwd53(std::span<int32_t>(out.ints[c]), tw, th, p.nl, tx0, ty0);
}

struct Tile {
    int x0 = 0, y0 = 0, w = 0, h = 0;
};

std::vector<Tile> Tiles(const Params& p) {
    std::vector<Tile> tiles;
    for (int ty = 0; int64_t(ty) * p.tile < p.h; ++ty) {
        for (int tx = 0; int64_t(tx) * p.tile < p.w; ++tx) {
            Tile t;
            t.x0 = tx * p.tile;
            t.y0 = ty * p.tile;
            t.w = std::min(p.tile, p.w - t.x0);
            t.h = std::min(p.tile, p.h - t.y0);
            tiles.push_back(t);
        }
    }
    return tiles;
}

// The L2 norm of the 1D synthesis function of one coefficient of the
// low-pass (high false) or high-pass band of decomposition level `level`,
// measured by running the inverse transform on an impulse.
double MeasureSynthesisNorm1D(int j, bool high, bool reversible) {
    const size_t n = size_t(32) << j, lowLen = n >> j;
    const size_t at = high ? lowLen + lowLen / 2 : lowLen / 2;
    double sum = 0;
    if (reversible) {
        // A large impulse keeps the integer rounding negligible.
        constexpr int32_t kImpulse = 1 << 20;
        std::vector<int32_t> sig(n, 0), tmp(n);
        sig[at] = kImpulse;
        for (int k = j; k >= 1; --k) {
            const size_t len = n >> (k - 1);
            Inv1D(sig.data(), tmp.data(), len);
            std::copy(tmp.begin(), tmp.begin() + ptrdiff_t(len), sig.begin());
        }
        for (int32_t v : sig) sum += (double(v) / kImpulse) * (double(v) / kImpulse);
    } else {
        std::vector<double> sig(n, 0.0), tmp(n);
        sig[at] = 1.0;
        for (int k = j; k >= 1; --k) {
            const size_t len = n >> (k - 1);
            Inv1D97(sig.data(), tmp.data(), len);
            std::copy(tmp.begin(), tmp.begin() + ptrdiff_t(len), sig.begin());
        }
        for (double v : sig) sum += v * v;
    }
    return std::sqrt(sum);
}

// Each band of each level asks for these; measured once per process, since
// an impulse run at 12 levels is far dearer than coding a small picture.
// Past 12 levels each level multiplies the norm by sqrt(2), the limit the
// ratio reaches.
double SynthesisNorm1D(int level, bool high, bool reversible) {
    static const auto table = [] {
        std::array<std::array<std::array<double, 2>, 2>, 13> t{};
        for (int j = 1; j <= 12; ++j)
            for (int h = 0; h < 2; ++h)
                for (int r = 0; r < 2; ++r) t[size_t(j)][size_t(h)][size_t(r)] = MeasureSynthesisNorm1D(j, h, r);
        return t;
    }();
    const int j = std::clamp(level, 1, 12);
    return table[size_t(j)][high][reversible] * std::pow(std::sqrt(2.0), level - j);
}

// The L2 norm of the synthesis function of a coefficient of subband b (in
// the order of BuildSubbands) of an NL-level transform.
double SynthesisNorm(int b, int levels, bool reversible) {
    if (b == 0) return std::pow(SynthesisNorm1D(levels, false, reversible), 2);
    const int r = (b - 1) / 3 + 1, type = (b - 1) % 3;  // HL, LH, HH
    const int level = levels - r + 1;
    const double lo = SynthesisNorm1D(level, false, reversible),
                 hi = SynthesisNorm1D(level, true, reversible);
    return type == 2 ? hi * hi : lo * hi;
}

// What a unit of squared error in component c adds to the squared error of
// the samples through the inverse colour transform.
double ComponentGain(const Params& p, int c) {
    if (p.nc != 3) return 1.0;
    if (p.lossless) return c == 0 ? 3.0 : 11.0 / 16.0;  // G = Y - (U + V) / 4, R = V + G, B = U + G
    static constexpr double kGain[3] = {3.0, 0.344136 * 0.344136 + 1.772 * 1.772,
                                        1.402 * 1.402 + 0.714136 * 0.714136};
    return kGain[c];
}

// At full rate the 9/7 path keeps every 8-bit sample within 2 of the input.
// A band's step is k sample units over the norm of its synthesis function,
// so that every coefficient adds about k^2 / 12 to the samples' squared
// error whatever its band; k^2 times the largest gain of the inverse colour
// transform is held to this, which leaves the error's spread small enough
// that no sample of a large picture strays past 2.5.
constexpr double kFullRateError = 0.5;

// The 9/7 steps: per band, k / norm (scaled with the depth above 8 bits) as
// the header writes it, exponent and 11-bit mantissa over the band's
// nominal range depth + gain.
void ChooseSteps(Params& p, const std::vector<JSubband>& bands) {
    double gain = 0;
    for (int c = 0; c < p.nc; ++c) gain = std::max(gain, ComponentGain(p, c));
    double scale = std::sqrt(kFullRateError / gain) * std::ldexp(1.0, std::max(0, p.depth - 8));
    // Under a byte target the finest planes would be coded only to be cut
    // away; steps twice as coarse save their coding and still leave the
    // quantisation error far below what the target allows.
    if (p.targetBytes >= 1 && !p.rdFlag) scale *= 2;
    p.mantissa.assign(p.nc, std::vector<int>(bands.size(), 0));
    p.step.assign(p.nc, std::vector<double>(bands.size(), 1.0));
    for (size_t b = 0; b < bands.size(); ++b) {
        const double want = scale / SynthesisNorm(int(b), p.nl, false);
        const int range = p.depth + bands[b].log2Gain;
        int e = int(std::floor(std::log2(want)));
        int mu = int(std::lround((want / std::ldexp(1.0, e) - 1.0) * 2048.0));
        if (mu >= 2048) mu = 0, ++e;
        int eps = range - e;
        if (eps > 31) eps = 31, mu = 0;  // the finest step the marker can say
        if (eps < 1) eps = 1, mu = 0;
        for (int c = 0; c < p.nc; ++c) {
            p.eps[c][b] = eps;
            p.mantissa[c][b] = mu;
            p.step[c][b] = std::ldexp(1.0 + mu / 2048.0, range - eps);
        }
    }
}

void ChooseWeights(Params& p, const std::vector<JSubband>& bands) {
    p.weight.assign(p.nc, std::vector<double>(bands.size(), 1.0));
    for (size_t b = 0; b < bands.size(); ++b) {
        const double norm = SynthesisNorm(int(b), p.nl, p.lossless);
        for (int c = 0; c < p.nc; ++c)
            p.weight[c][b] = p.step[c][b] * p.step[c][b] * norm * norm * ComponentGain(p, c);
    }
}

// keep, when given, receives the coefficients of the last tile transformed.
void ComputeExponents(const std::string& px, Params& p, const std::vector<Tile>& tiles,
                      TileCoefficients* keep) {
    const std::vector<JSubband> bands = BuildSubbands(p.w, p.h, p.nl);
    p.eps.assign(p.nc, std::vector<int>(bands.size(), 1));
    if (!p.lossless) {
        ChooseSteps(p, bands);
        ChooseWeights(p, bands);
        return;
    }
    p.step.assign(p.nc, std::vector<double>(bands.size(), 1.0));
    ChooseWeights(p, bands);
    std::vector<std::vector<uint32_t>> most(p.nc, std::vector<uint32_t>(bands.size(), 0));
    TileCoefficients local;
    TileCoefficients& t = keep ? *keep : local;
    for (const Tile& tile : tiles) {
        TransformTile(px, p, tile.x0, tile.y0, tile.w, tile.h, t);
        const std::vector<JSubband> tb = BuildSubbands(tile.w, tile.h, p.nl, tile.x0, tile.y0);
        for (int c = 0; c < p.nc; ++c) {
            for (size_t b = 0; b < tb.size(); ++b) {
                const JSubband& sb = tb[b];
                uint32_t m = most[c][b];
                for (int y = sb.y0; y < sb.y1; ++y)
                    for (int x = sb.x0; x < sb.x1; ++x) {
                        const int64_t v = t.ints[c][size_t(y) * tile.w + x];
                        m = std::max(m, uint32_t(v < 0 ? -v : v));
                    }
                most[c][b] = m;
            }
        }
    }
    for (int c = 0; c < p.nc; ++c)
        for (size_t b = 0; b < bands.size(); ++b) p.eps[c][b] = std::max(1, BitCount(most[c][b]) - 1);
}

void WriteMainHeader(Buf& out, const Params& p) {
    BPut16(out, 0xFF4F);
    BPut16(out, 0xFF51);
    BPut16(out, uint32_t(3 * p.nc + 38));
    BPut16(out, 0);
    BPut32(out, uint32_t(p.w));
    BPut32(out, uint32_t(p.h));
    BPut32(out, 0);
    BPut32(out, 0);
    BPut32(out, uint32_t(p.tile));
    BPut32(out, uint32_t(p.tile));
    BPut32(out, 0);
    BPut32(out, 0);
    BPut16(out, uint32_t(p.nc));
    for (int c = 0; c < p.nc; ++c) {
        BPut8(out, uint32_t(p.depth - 1));
        BPut8(out, 1);
        BPut8(out, 1);
    }
    BPut16(out, 0xFF52);
    BPut16(out, uint32_t(p.precincts ? p.nl + 13 : 12));
    BPut8(out, p.precincts ? 1 : 0);
    BPut8(out, 0);
    BPut16(out, uint32_t(p.layers));
    BPut8(out, p.nc == 3 ? 1 : 0);
    BPut8(out, uint32_t(p.nl));
    BPut8(out, 4);
    BPut8(out, 4);
    BPut8(out, 0);
    BPut8(out, p.lossless ? 1 : 0);
    auto precinctBytes = [&]() {
        for (int r = 0; r <= p.nl; ++r) BPut8(out, uint32_t(p.precinctExp * 17));
    };
    if (p.precincts) precinctBytes();
    for (int c = 0; c < p.nc; ++c) {
        if (p.cbExp[c] == 6) continue;
        BPut16(out, 0xFF53);
        // A COC replaces the coding style of its component whole, so it
        // repeats the precinct sizes; without them the component would have
        // one precinct per resolution.
        BPut16(out, uint32_t(p.precincts ? p.nl + 10 : 9));
        BPut8(out, uint32_t(c));
        BPut8(out, p.precincts ? 1 : 0);
        BPut8(out, uint32_t(p.nl));
        BPut8(out, uint32_t(p.cbExp[c] - 2));
        BPut8(out, uint32_t(p.cbExp[c] - 2));
        BPut8(out, 0);
        BPut8(out, p.lossless ? 1 : 0);
        if (p.precincts) precinctBytes();
    }
    const uint32_t nb = uint32_t(3 * p.nl + 1);
    auto values = [&](int c) {
        for (uint32_t b = 0; b < nb; ++b) {
            if (p.lossless)
                BPut8(out, uint32_t(p.eps[c][b]) << 3);
            else
                BPut16(out, uint32_t(p.eps[c][b]) << 11 | uint32_t(p.mantissa[c][b]));
        }
    };
    BPut16(out, 0xFF5C);
    BPut16(out, p.lossless ? nb + 3 : 2 * nb + 3);
    BPut8(out, p.lossless ? 0x40 : 0x42);
    values(0);
    for (int c = 1; c < p.nc; ++c) {
        if (p.eps[c] == p.eps[0] && (p.lossless || p.mantissa[c] == p.mantissa[0])) continue;
        BPut16(out, 0xFF5D);
        BPut16(out, p.lossless ? nb + 4 : 2 * nb + 4);
        BPut8(out, uint32_t(c));
        BPut8(out, p.lossless ? 0x40 : 0x42);
        values(c);
    }
}

void PutBox(Buf& out, const char* type, const Buf& content) {
    BPut32(out, uint32_t(content.size() + 8));
    out.append(type, 4);
    out.append(content);
}

Buf WrapJP2(const Params& p, const Buf& codestream) {
    Buf out;
    PutBox(out, "jP  ", std::string("\x0D\x0A\x87\x0A", 4));
    Buf ftyp("jp2 ", 4);
    BPut32(ftyp, 0);
    ftyp.append("jp2 ", 4);
    PutBox(out, "ftyp", ftyp);
    Buf ihdr;
    BPut32(ihdr, uint32_t(p.h));
    BPut32(ihdr, uint32_t(p.w));
    BPut16(ihdr, uint32_t(p.nc));
    BPut8(ihdr, uint32_t(p.depth - 1));
    BPut8(ihdr, 7);
    BPut8(ihdr, 0);
    BPut8(ihdr, 0);
    Buf colr;
    BPut8(colr, 1);
    BPut8(colr, 0);
    BPut8(colr, 0);
    BPut32(colr, p.nc == 3 ? 16 : 17);
    Buf header;
    PutBox(header, "ihdr", ihdr);
    PutBox(header, "colr", colr);
    PutBox(out, "jp2h", header);
    BPut32(out, uint32_t(codestream.size() + 8));
    out.append("jp2c", 4);
    out.append(codestream);
    return out;
}

// The passes a block has contributed once layer l (inclusive) is written;
// 0 for l < 0.
int PassesUpTo(const JCB& b, int l, bool rd) {
    if (b.bitPlanes < 1 || b.passRates.empty() || l < 0) return 0;
    const int n = int(b.passRates.size());
    if (rd) return std::min(b.cumPasses[size_t(l)], n);
    return l >= b.layer ? std::min(b.passCount, n) : 0;
}

int RateAt(const JCB& b, int passes) { return passes <= 0 ? 0 : b.passRates[size_t(passes) - 1]; }

// Packet-header state of one precinct band, kept across the tile's layers:
// decoders learn a block's first layer from the inclusion tree, its missing
// planes once, and keep its length indicator, so a fresh state per packet
// would be misread from the second layer on.
struct BandState {
    int band = 0, nbx = 0, nby = 0;
    std::vector<int> blocks;
    TagTree inclusion{1, 1}, zeroPlanes{1, 1};
    std::vector<uint8_t> included;
    std::vector<int> lblock;
};

class TileWriter {
public:
    TileWriter(const Params& p, const Tile& t) : p_(p), t_(t) {}
    // ready: the tile's coefficients when already transformed, else null.
    bool Encode(const std::string& px, const TileCoefficients* ready, Buf& packets);

private:
    void CodeBlocks(const TileCoefficients& coeffs);
    // Whole-block or rate-distortion layering; budget below 0 means none.
    void Layer(int64_t budget);
    void WritePackets(Buf& packets);
    void WritePacket(std::vector<BandState>& bands, int layer, int comp, Buf& out);

    const Params& p_;
    Tile t_;
    J2KTileLayout layout_;
    std::vector<JCB> jcb_;
};

bool TileWriter::Encode(const std::string& px, const TileCoefficients* ready, Buf& packets) {
    std::vector<int32_t> cb(p_.cbExp.begin(), p_.cbExp.end());
    if (!J2KBuildTileLayout(t_.w, t_.h, p_.nl, t_.x0, t_.y0, p_.nc, p_.precinctExp, cb, cb, layout_))
        return false;
    if (ready) {
        CodeBlocks(*ready);
    } else {
        TileCoefficients coeffs;
        TransformTile(px, p_, t_.x0, t_.y0, t_.w, t_.h, coeffs);
        CodeBlocks(coeffs);
    }
    if (p_.targetBytes < 1 || p_.rdFlag) {
        Layer(-1);
        WritePackets(packets);
        return true;
    }
    // The target covers the whole packet data. Code-block bytes are fitted
    // first; the packet headers then written take their bytes off the
    // budget and the fit runs again until the packets fit.
    const double share = double(t_.w) * double(t_.h) / (double(p_.w) * double(p_.h));
    const int64_t target = std::max<int64_t>(1, RoundHalfEven(share * p_.targetBytes));
    int64_t budget = target;
    for (int round = 0; round < 32; ++round) {
        Layer(budget);
        packets.clear();
        WritePackets(packets);
        const int64_t over = int64_t(packets.size()) - target;
        if (over <= 0 || budget == 0) break;
        budget = std::max<int64_t>(0, budget - over);
    }
    return true;
}

void TileWriter::WritePackets(Buf& packets) {
    // Per component and resolution, the packet state of each precinct. The
    // inclusion tree holds each block's first contributing layer (layers
    // when none).
    std::vector<std::vector<std::vector<std::vector<BandState>>>> state(p_.nc);
    for (int c = 0; c < p_.nc; ++c) {
        state[c].resize(p_.nl + 1);
        for (int r = 0; r <= p_.nl; ++r) {
            const J2KResolutionLayout& res = layout_.res[c][r];
            state[c][r].resize(res.precincts.size());
            for (size_t q = 0; q < res.precincts.size(); ++q) {
                for (const J2KPrecinctBand& pb : res.precincts[q].bands) {
                    BandState s;
                    s.band = pb.band, s.nbx = pb.nbx, s.nby = pb.nby, s.blocks = pb.blocks;
                    if (s.nbx > 0 && s.nby > 0) {
                        s.inclusion = TagTree(s.nbx, s.nby);
                        s.zeroPlanes = TagTree(s.nbx, s.nby);
                        for (int j = 0; j < s.nby; ++j) {
                            for (int i = 0; i < s.nbx; ++i) {
                                const JCB& b = jcb_[size_t(s.blocks[size_t(j) * s.nbx + i])];
                                int first = p_.layers;
                                for (int l = 0; l < p_.layers; ++l)
                                    if (PassesUpTo(b, l, p_.rd) > 0) {
                                        first = l;
                                        break;
                                    }
                                s.inclusion.SetValue(i, j, first);
                                s.zeroPlanes.SetValue(
                                    i, j, std::max(0, MagnitudePlanes(p_, c, pb.band) - b.bitPlanes));
                            }
                        }
                        s.inclusion.BuildMins();
                        s.zeroPlanes.BuildMins();
                    }
                    s.included.assign(s.blocks.size(), 0);
                    s.lblock.assign(s.blocks.size(), 3);
                    state[c][r][q].push_back(std::move(s));
                }
            }
        }
    }
    for (int l = 0; l < p_.layers; ++l)
        for (int r = 0; r <= p_.nl; ++r)
            for (int c = 0; c < p_.nc; ++c)
                for (std::vector<BandState>& prec : state[c][r]) WritePacket(prec, l, c, packets);
}

void TileWriter::CodeBlocks(const TileCoefficients& coeffs) {
    jcb_.assign(layout_.blocks.size(), JCB());
    std::vector<uint32_t> mags;
    std::vector<uint8_t> negative;
    J2KBlockCoder coder;
    for (size_t i = 0; i < layout_.blocks.size(); ++i) {
        const J2KBlockRect& r = layout_.blocks[i];
        const JSubband& sb = layout_.bands[size_t(r.band)];
        const int mb = MagnitudePlanes(p_, r.comp, r.band);
        // Fraction bits below the coded index measure what each pass takes
        // off the error; the magnitude with them stays within 32 bits.
        const int frac = std::clamp(32 - mb, 0, 6);
        // Never more planes than the band declares: the zero-plane count in
        // the packet header cannot go below 0.
        const uint32_t cap = uint32_t((uint64_t{1} << (mb + frac)) - 1);
        JCB& b = jcb_[i];
        b.width = r.w, b.height = r.h;
        const size_t area = size_t(r.w) * size_t(r.h);
        mags.resize(area);
        negative.resize(area);
        double energy = 0;
        if (p_.lossless) {
            const std::vector<int32_t>& src = coeffs.ints[size_t(r.comp)];
            for (int y = 0; y < r.h; ++y) {
                const int32_t* row = src.data() + size_t(r.y0 + y) * t_.w + r.x0;
                for (int x = 0; x < r.w; ++x) {
                    const int64_t v = row[x];
                    const uint64_t m = uint64_t(v < 0 ? -v : v) << frac;
                    const size_t at = size_t(y) * r.w + x;
                    mags[at] = uint32_t(std::min<uint64_t>(m, cap));
                    negative[at] = v < 0;
                    const double q = double(mags[at] >> frac);
                    energy += q * q;
                }
            }
        } else {
            // The index truncates toward zero: decoders put a coefficient
            // back in the middle of its interval (|q| + 1/2 steps), so a
            // rounded index would come back half a step too large.
            const float* src = coeffs.reals[size_t(r.comp)].get();
            const double scale = std::ldexp(1.0, frac) / p_.step[size_t(r.comp)][size_t(r.band)];
            for (int y = 0; y < r.h; ++y) {
                const float* row = src + size_t(r.y0 + y) * t_.w + r.x0;
                for (int x = 0; x < r.w; ++x) {
                    const double v = row[x];
                    const double m = std::min(std::fabs(v) * scale, double(cap));
                    const size_t at = size_t(y) * r.w + x;
                    mags[at] = uint32_t(m);
                    negative[at] = v < 0;
                    const double q = double(mags[at] >> frac);
                    energy += q * q;
                }
            }
        }
        b.energy = energy;
        coder.Encode(mags.data(), negative.data(), r.w, r.h, sb.orientation, frac, 0, b.codeword, b.bitPlanes,
                     b.passRates, b.passDistortions);
        const double w = p_.weight[size_t(r.comp)][size_t(r.band)] / std::ldexp(1.0, 2 * frac);
        for (double& d : b.passDistortions) d *= w;
        b.passCount = int(b.passRates.size());
        b.length = int(b.codeword.size());
    }
}

void TileWriter::Layer(int64_t budget) {
    const int L = p_.layers;
    if (p_.rd) {
        int64_t total = 0;
        for (const JCB& b : jcb_) total += int64_t(b.codeword.size());
        for (JCB& b : jcb_) b.cumPasses.assign(size_t(L), 0);
        for (int l = 1; l <= L; ++l) {
            J2KFitBudget(jcb_, RoundHalfEven(double(total) * l / L));
            for (JCB& b : jcb_)
                b.cumPasses[size_t(l - 1)] = std::max(b.passCount, l >= 2 ? b.cumPasses[size_t(l - 2)] : 0);
        }
        // The last layer completes every block.
        for (JCB& b : jcb_)
            if (b.bitPlanes > 0) b.cumPasses[size_t(L - 1)] = int(b.passRates.size());
        return;
    }
    if (budget >= 0) J2KFitBudget(jcb_, budget);
    if (p_.energy && L >= 2) {
        // Component, band, then code-blocks in rows across the whole band.
        std::vector<int> order(jcb_.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const J2KBlockRect &x = layout_.blocks[size_t(a)], &y = layout_.blocks[size_t(b)];
            if (x.comp != y.comp) return x.comp < y.comp;
            if (x.band != y.band) return x.band < y.band;
            if (x.y0 != y.y0) return x.y0 < y.y0;
            return x.x0 < y.x0;
        });
        J2KLayersByEnergy(jcb_, order, L);
    } else {
        std::vector<int> resolutions(jcb_.size());
        for (size_t i = 0; i < jcb_.size(); ++i)
            resolutions[i] = layout_.bands[size_t(layout_.blocks[i].band)].resolution;
        J2KLayersByResolution(jcb_, resolutions, L, p_.nl);
    }
}

void TileWriter::WritePacket(std::vector<BandState>& bands, int layer, int comp, Buf& out) {
    BIOWriter bio;
    Buf body;
    bool any = false;
    for (const BandState& s : bands)
        for (int idx : s.blocks) {
            const JCB& b = jcb_[size_t(idx)];
            if (PassesUpTo(b, layer, p_.rd) > PassesUpTo(b, layer - 1, p_.rd)) any = true;
        }
    bio.WriteBit(any ? 1 : 0);
    if (any) {
        for (BandState& s : bands) {
            if (s.nbx == 0 || s.nby == 0) continue;
            const int mb = MagnitudePlanes(p_, comp, s.band);
            for (int j = 0; j < s.nby; ++j) {
                for (int i = 0; i < s.nbx; ++i) {
                    const size_t k = size_t(j) * s.nbx + i;
                    const JCB& b = jcb_[size_t(s.blocks[k])];
                    const int a = PassesUpTo(b, layer - 1, p_.rd), z = PassesUpTo(b, layer, p_.rd);
                    if (!s.included[k]) {
                        s.inclusion.Encode(bio, i, j, layer + 1);
                        if (z <= a) continue;
                        s.zeroPlanes.Encode(bio, i, j, mb + 1);
                        s.included[k] = 1;
                    } else {
                        bio.WriteBit(z > a ? 1 : 0);
                        if (z <= a) continue;
                    }
                    const int passes = z - a;
                    J2KWritePassCount(bio, passes);
                    const int64_t bytes = RateAt(b, z) - RateAt(b, a);
                    int& lblock = s.lblock[k];
                    while (bytes >= (int64_t{1} << (lblock + FloorLog2(passes)))) {
                        bio.WriteBit(1);
                        ++lblock;
                    }
                    bio.WriteBit(0);
                    bio.WriteBits(uint32_t(bytes), lblock + FloorLog2(passes));
                    body.append(b.codeword, size_t(RateAt(b, a)), size_t(bytes));
                }
            }
        }
    }
    Buf header = bio.Finish();
    // A header ending on 0xFF owes the stuffed byte that follows it.
    if (!header.empty() && uint8_t(header.back()) == 0xFF) header.push_back('\0');
    out.append(header);
    out.append(body);
}

}  // namespace

void J2KWritePassCount(BIOWriter& writer, int passes) {
    passes = std::clamp(passes, 1, 164);
    if (passes == 1) {
        writer.WriteBit(0);
    } else if (passes == 2) {
        writer.WriteBits(2, 2);
    } else if (passes <= 5) {
        writer.WriteBits(3, 2);
        writer.WriteBits(uint32_t(passes - 3), 2);
    } else if (passes <= 36) {
        writer.WriteBits(15, 4);
        writer.WriteBits(uint32_t(passes - 6), 5);
    } else {
        writer.WriteBits(0x1FF, 9);
        writer.WriteBits(uint32_t(passes - 37), 7);
    }
}

int64_t J2KChoosePasses(std::vector<JCB>& blocks, double lambda) {
    int64_t kept = 0;
    for (JCB& b : blocks) {
        b.passCount = 0;
        b.length = 0;
        if (b.bitPlanes < 1 || b.passRates.empty()) continue;
        const size_t n = std::min(b.passRates.size(), b.passDistortions.size());
        const double total = std::accumulate(b.passDistortions.begin(), b.passDistortions.end(), 0.0);
        double best = total, removed = 0;
        for (size_t k = 1; k <= n; ++k) {
            removed += b.passDistortions[k - 1];
            const double cost = double(b.passRates[k - 1]) * lambda + std::max(0.0, total - removed);
            if (cost < best - 1e-9) {
                best = cost;
                b.passCount = int(k);
            }
        }
        b.length = b.passCount > 0 ? b.passRates[size_t(b.passCount) - 1] : 0;
        kept += b.length;
    }
    return kept;
}

void J2KFitBudget(std::vector<JCB>& blocks, int64_t budget) {
    double lo = 0, hi = 1e13;
    for (int round = 0; round < 61; ++round) {
        const double mid = (lo + hi) * 0.5;
        if (budget < J2KChoosePasses(blocks, mid))
            lo = mid;
        else
            hi = mid;
    }
    J2KChoosePasses(blocks, hi);
}

void J2KLayersByResolution(std::vector<JCB>& blocks, const std::vector<int>& resolutions, int layers,
                           int levels) {
    for (size_t i = 0; i < blocks.size() && i < resolutions.size(); ++i)
        blocks[i].layer = int(std::min<int64_t>(int64_t(layers) * resolutions[i] / (levels + 1), layers - 1));
}

void J2KLayersByEnergy(std::vector<JCB>& blocks, const std::vector<int>& order, int layers) {
    std::vector<int> coded;
    for (int i : order)
        if (i >= 0 && size_t(i) < blocks.size() && blocks[size_t(i)].bitPlanes > 0) coded.push_back(i);
    std::stable_sort(coded.begin(), coded.end(),
                     [&](int a, int b) { return blocks[size_t(a)].energy > blocks[size_t(b)].energy; });
    const int64_t k = int64_t(coded.size());
    for (int64_t i = 0; i < k; ++i)
        blocks[size_t(coded[size_t(i)])].layer = int(std::min<int64_t>(i * layers / k, layers - 1));
}

std::string J2KEncode(const std::string& pixels, int width, int height, int components, int levels, bool jp2,
                      bool lossless, int tileSize, int layers, int precinctBlocks, int bitDepth,
                      const std::vector<int>* blockExponents, bool energyLayers, int targetBytes,
                      bool rdLayers) {
    if (components < 1 || components > 4 || width < 1 || height < 1) return {};
    Params p;
    p.w = width, p.h = height, p.nc = components;
    p.nl = std::clamp(levels, 1, kMaxJ2KLevels);
    p.depth = bitDepth >= 1 && bitDepth <= 16 ? bitDepth : 8;
    p.layers = std::clamp(layers, 1, 65535);
    p.lossless = lossless;
    p.energy = energyLayers;
    p.rdFlag = rdLayers;
    p.rd = rdLayers && p.layers >= 2;
    p.targetBytes = targetBytes;
    const auto samples = TryMul<uint64_t>(uint64_t(width), uint64_t(height));
    const auto bytes = samples ? TryMul<uint64_t>(*samples, uint64_t(components * (p.depth > 8 ? 2 : 1)))
                               : std::optional<uint64_t>();
    if (!bytes || pixels.size() < *bytes) return {};
    p.tile = tileSize >= 1 ? tileSize : std::max(width, height);
    // Tile indices are 16 bits in the tile-part header.
    const int64_t ntx = (int64_t(width) + p.tile - 1) / p.tile, nty = (int64_t(height) + p.tile - 1) / p.tile;
    if (ntx * nty > 65535) return {};
    if (precinctBlocks >= 1) {
        const int k = FloorLog2(precinctBlocks);
        p.precincts = true;
        p.precinctExp = k < 9 ? k + 6 : 15;
    }
    p.cbExp.assign(size_t(components), 6);
    for (int c = 0; c < components; ++c)
        if (blockExponents && blockExponents->size() > size_t(c) && (*blockExponents)[size_t(c)] >= 2 &&
            (*blockExponents)[size_t(c)] <= 6)
            p.cbExp[size_t(c)] = (*blockExponents)[size_t(c)];

    const std::vector<Tile> tiles = Tiles(p);
    // A single tile is transformed once: the exponent pass keeps its result.
    TileCoefficients single;
    const bool reuse = p.lossless && tiles.size() == 1;
    ComputeExponents(pixels, p, tiles, reuse ? &single : nullptr);
    Buf out;
    WriteMainHeader(out, p);
    for (size_t i = 0; i < tiles.size(); ++i) {
        Buf packets;
        TileWriter writer(p, tiles[i]);
        if (!writer.Encode(pixels, reuse ? &single : nullptr, packets)) return {};
        const auto psot = TryAdd<uint32_t>(packets.size(), 14u);
        if (!psot) return {};
        BPut16(out, 0xFF90);
        BPut16(out, 10);
        BPut16(out, uint32_t(i));
        BPut32(out, *psot);
        BPut8(out, 0);
        BPut8(out, 1);
        BPut16(out, 0xFF93);
        out.append(packets);
    }
    BPut16(out, 0xFFD9);
    if (jp2 && out.size() > std::numeric_limits<uint32_t>::max() - 8) return {};
    return jp2 ? WrapJP2(p, out) : out;
}

}  // namespace zorva
