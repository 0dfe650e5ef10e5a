// The JPEG 2000 decoder: tile-parts gathered per tile, packets read in the
// tile's progression (with its progression changes), code-block
// contributions collected by codeword segment, and each tile reconstructed
// into the interleaved output.
//
// Packet state (inclusion and zero-bit-plane trees, each block's length
// indicator and segment) lives per precinct for the whole tile, because
// later layers continue what earlier layers started. Code-blocks and
// precincts are aligned on the band and resolution grids of the whole
// image, not of the tile, so tiles at any origin partition as the encoder
// did.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "images/image_loader.h"
#include "images/j2k_codestream.h"
#include "images/j2k_entropy.h"
#include "images/j2k_layout.h"
#include "images/j2k_wavelet.h"

namespace zorva {
namespace {

uint32_t Rd16(std::string_view d, size_t p) {
    return p + 2 <= d.size() ? (uint32_t(uint8_t(d[p])) << 8) | uint8_t(d[p + 1]) : 0;
}
uint32_t Rd32(std::string_view d, size_t p) { return (Rd16(d, p) << 16) | Rd16(d, p + 2); }

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }
int64_t CeilShift(int64_t a, int s) { return (a + (int64_t{1} << s) - 1) >> s; }

constexpr uint32_t kSOT = 0xFF90, kSOD = 0xFF93, kSOP = 0xFF91, kEPH = 0xFF92, kPPT = 0xFF61;

// The most bit-planes a block may claim: guard bits, exponent and region
// shift together stay well below this, and damaged trees stop here.
constexpr int32_t kPlaneLimit = 80;

// Bytes of one packet body contribution, at an offset of the tile's data.
struct Piece {
    size_t offset = 0, length = 0;
};

struct Block {
    int x0 = 0, y0 = 0, w = 0, h = 0;  // rectangle in the tile-component buffer
    int band = 0;
    bool included = false;
    // A layer beyond those decoded reached the block: what follows is parsed only.
    bool frozen = false;
    int lblock = 3;
    int bitPlanes = 0;  // the band's planes less the zero planes; the region shift comes on top
    // Segment bookkeeping of everything parsed.
    int parsedPasses = 0;
    int openFirst = 0;   // first pass of the open segment
    int openPasses = 0;  // passes it holds so far; 0 when none is open
    // What is decoded.
    int passes = 0;
    size_t bytes = 0;
    std::vector<T1Segment> segments;
    std::vector<Piece> pieces;
};

struct PrecinctBand {
    int band = 0;
    int nbx = 0, nby = 0;
    TagTree inclusion{1, 1}, zeroPlanes{1, 1};
    std::vector<int> blocks;  // nbx * nby indices into the component's blocks, in rows
};

struct Precinct {
    std::vector<PrecinctBand> bands;
    int nextLayer = 0;
    int64_t refX = 0, refY = 0;  // where it starts on the reference grid, for position orders
};

struct Resolution {
    int npx = 0, npy = 0;
    std::vector<Precinct> precincts;  // rows of npx
};

struct TileComponent {
    int64_t x0 = 0, y0 = 0;  // first sample on the component's grid
    int w = 0, h = 0;
    std::vector<JSubband> bands;
    std::vector<Block> blocks;
    std::vector<Resolution> res;
};

int ReadPassCount(BIOReader &br) {
    if (!br.ReadBit()) return 1;
    if (!br.ReadBit()) return 2;
    const uint32_t two = br.ReadBits(2);
    if (two < 3) return 3 + int(two);
    const uint32_t five = br.ReadBits(5);
    if (five < 31) return 6 + int(five);
    return 37 + int(br.ReadBits(7));
}

int FloorLog2(int v) {
    int n = 0;
    while (v > 1) v >>= 1, ++n;
    return n;
}

// Irreversible coefficients in single precision: the reference decoder
// computes in single precision too, and at 16 bits double precision alone
// lands 2 away from it here and there.
using Real = float;

// A tile-component's coefficients. Left unfilled when made: the
// code-blocks partition the bands, and the bands the plane, so every
// sample is written once before the inverse transform reads it. Fresh
// pages cost more than the decoding of most blocks.
template <typename T>
struct Plane {
    std::unique_ptr<T[]> data;
    size_t size = 0;
    void Make(size_t n) { data = std::make_unique_for_overwrite<T[]>(n), size = n; }
    T *get() const { return data.get(); }
    std::span<T> span() const { return {data.get(), size}; }
};

size_t AddClamped(size_t a, size_t b) { return b > std::numeric_limits<size_t>::max() - a ? a : a + b; }

class TileDecoder {
public:
    TileDecoder(const J2KHeader &h, const J2KTileCoding &coding, int64_t tx0, int64_t ty0, int64_t tx1,
                int64_t ty1, int decodeLayers)
        : h_(h), k_(coding), tx0_(tx0), ty0_(ty0), tx1_(tx1), ty1_(ty1), decodeLayers_(decodeLayers) {}

    bool Build();
    // Reads the tile's packets from body, their headers from packed when
    // usePacked (headers moved to PPM or PPT), else from body.
    void ReadPackets(std::string_view body, std::string_view packed, bool usePacked);
    // Bytes of coefficient planes Reconstruct holds at once.
    uint64_t PlaneBytes() const;
    void Reconstruct(std::string &out) const;

private:
    struct Contribution {
        int block;
        size_t length;
        int passes;
        bool startsSegment;
    };
    // False when the data is used up: no packet can follow.
    bool ReadPacket(int comp, Precinct &p, int layer);
    bool Emit(int comp, int res, int precinct, int layer);
    bool RunProgression(const J2KProgression &prog);
    void DecodeComponent(int comp, Plane<int32_t> &ints, Plane<Real> &reals) const;
    // Whether any block of the component has data to decode.
    bool Coded(int comp) const;
    // Components reconstructed together: the colour transform's three, then
    // each of the others alone.
    std::vector<std::vector<int>> Groups() const;

    const J2KHeader &h_;
    const J2KTileCoding &k_;
    int64_t tx0_, ty0_, tx1_, ty1_;
    int decodeLayers_;
    std::vector<TileComponent> comps_;
    std::string_view body_, headers_;
    size_t bodyPos_ = 0, headerPos_ = 0;
    bool packed_ = false;
    std::vector<Contribution> got_;
};

bool TileDecoder::Build() {
    comps_.resize(h_.components);
    for (int c = 0; c < h_.components; ++c) {
        TileComponent &tc = comps_[c];
        const J2KComponentCoding &cc = k_.comp[c];
        const int64_t dx = h_.dx[c], dy = h_.dy[c];
        tc.x0 = CeilDiv(tx0_, dx), tc.y0 = CeilDiv(ty0_, dy);
        tc.w = int(CeilDiv(tx1_, dx) - tc.x0), tc.h = int(CeilDiv(ty1_, dy) - tc.y0);
        J2KComponentLayout layout;
        if (!J2KBuildComponentLayout(tc.w, tc.h, tc.x0, tc.y0, cc.code.levels, cc.code.ppx, cc.code.ppy,
                                     cc.code.cbExpX, cc.code.cbExpY, layout))
            return false;
        tc.bands = std::move(layout.bands);
        tc.blocks.resize(layout.blocks.size());
        for (size_t i = 0; i < tc.blocks.size(); ++i) {
            const J2KBlockRect &r = layout.blocks[i];
            Block &blk = tc.blocks[i];
            blk.band = r.band, blk.x0 = r.x0, blk.y0 = r.y0, blk.w = r.w, blk.h = r.h;
        }
        const int levels = cc.code.levels;
        tc.res.resize(size_t(levels) + 1);
        for (int r = 0; r <= levels; ++r) {
            J2KResolutionLayout &from = layout.res[r];
            Resolution &res = tc.res[r];
            res.npx = from.npx, res.npy = from.npy;
            res.precincts.resize(from.precincts.size());
            const int levelNo = levels - r;
            const int ppx = cc.code.ppx[r], ppy = cc.code.ppy[r];
            const int64_t rx0 = CeilShift(tc.x0, levelNo), ry0 = CeilShift(tc.y0, levelNo);
            for (size_t p = 0; p < from.precincts.size(); ++p) {
                Precinct &prec = res.precincts[p];
                const int64_t kx = (rx0 >> ppx) + int64_t(p % size_t(res.npx));
                const int64_t ky = (ry0 >> ppy) + int64_t(p / size_t(res.npx));
                prec.refX = std::max(tx0_, (kx << (ppx + levelNo)) * dx);
                prec.refY = std::max(ty0_, (ky << (ppy + levelNo)) * dy);
                for (J2KPrecinctBand &fb : from.precincts[p].bands) {
                    PrecinctBand pb;
                    pb.band = fb.band, pb.nbx = fb.nbx, pb.nby = fb.nby;
                    if (pb.nbx > 0 && pb.nby > 0) {
                        pb.inclusion = TagTree(pb.nbx, pb.nby);
                        pb.zeroPlanes = TagTree(pb.nbx, pb.nby);
                    }
                    pb.blocks = std::move(fb.blocks);
                    prec.bands.push_back(std::move(pb));
                }
            }
        }
    }
    return true;
}

bool TileDecoder::ReadPacket(int comp, Precinct &p, int layer) {
    if (k_.sop && bodyPos_ + 6 <= body_.size() && Rd16(body_, bodyPos_) == kSOP) bodyPos_ += 6;
    const std::string_view hs = packed_ ? headers_ : body_;
    size_t &hp = packed_ ? headerPos_ : bodyPos_;
    if (hp >= hs.size()) return false;
    TileComponent &tc = comps_[comp];
    const J2KComponentCoding &cc = k_.comp[comp];
    const int style = cc.code.cbStyle;
    got_.clear();
    BIOReader br(hs, hp);
    if (br.ReadBit()) {
        for (PrecinctBand &pb : p.bands) {
            if (pb.nbx == 0 || pb.nby == 0) continue;
            const int mb = cc.guard + cc.exponent[pb.band] - 1;
            const int32_t zeroLimit = std::min<int32_t>(mb + cc.roiShift + 1, kPlaneLimit);
            for (int j = 0; j < pb.nby; ++j) {
                for (int i = 0; i < pb.nbx; ++i) {
                    const int index = pb.blocks[size_t(j) * pb.nbx + i];
                    Block &blk = tc.blocks[index];
                    if (!blk.included) {
                        if (pb.inclusion.Decode(br, i, j, layer + 1) > layer) continue;
                        const int32_t z = pb.zeroPlanes.Decode(br, i, j, zeroLimit);
                        // A count the tree never reached leaves no planes to decode.
                        blk.bitPlanes = z == TagTree::kUnknown ? -kPlaneLimit : mb - z;
                        blk.included = true;
                    } else if (!br.ReadBit()) {
                        continue;
                    }
                    int left = ReadPassCount(br);
                    while (br.ReadBit()) blk.lblock = std::min(blk.lblock + 1, 64);
                    // One length per codeword segment the passes reach into.
                    while (left > 0) {
                        const bool starts = blk.openPasses == 0;
                        if (starts) blk.openFirst = blk.parsedPasses;
                        const int limit = T1SegmentPassLimit(style, blk.openFirst);
                        const int take = std::max(1, std::min(left, limit - blk.openPasses));
                        const size_t length = br.ReadBits(blk.lblock + FloorLog2(take));
                        got_.push_back({index, length, take, starts});
                        blk.openPasses += take;
                        blk.parsedPasses += take;
                        left -= take;
                        if (blk.openPasses >= limit) blk.openPasses = 0;
                    }
                }
            }
        }
    }
    hp = br.Position();
    if (br.LastByteWasFF()) ++hp;
    if (k_.eph && hp + 2 <= hs.size() && Rd16(hs, hp) == kEPH) hp += 2;
    for (const Contribution &c : got_) {
        Block &blk = tc.blocks[c.block];
        if (layer < decodeLayers_ && !blk.frozen && (c.startsSegment || !blk.segments.empty())) {
            if (c.startsSegment) {
                blk.segments.push_back({blk.bytes, c.length, c.passes});
            } else {
                blk.segments.back().length += c.length;
                blk.segments.back().passes += c.passes;
            }
            if (c.length > 0) blk.pieces.push_back({bodyPos_, c.length});
            blk.bytes += c.length;
            blk.passes += c.passes;
        } else {
            blk.frozen = true;
        }
        bodyPos_ = AddClamped(bodyPos_, c.length);
    }
    return true;
}

bool TileDecoder::Emit(int comp, int res, int precinct, int layer) {
    Precinct &p = comps_[comp].res[res].precincts[precinct];
    // Each packet comes once: a later progression skips what an earlier one read.
    if (layer < p.nextLayer) return true;
    p.nextLayer = layer + 1;
    return ReadPacket(comp, p, layer);
}

bool TileDecoder::RunProgression(const J2KProgression &prog) {
    int maxRes = 0;
    for (const J2KComponentCoding &cc : k_.comp) maxRes = std::max(maxRes, cc.code.levels + 1);
    const int rs = std::max(0, prog.resStart), re = std::min(prog.resEnd, maxRes);
    const int cs = std::max(0, prog.compStart), ce = std::min(prog.compEnd, h_.components);
    const int le = std::min(prog.layerEnd, k_.layers);
    auto precincts = [&](int c, int r) {
        return r < int(comps_[c].res.size()) ? int(comps_[c].res[r].precincts.size()) : 0;
    };
    switch (prog.order) {
        case 0:  // layer, resolution, component, position
            for (int l = 0; l < le; ++l)
                for (int r = rs; r < re; ++r)
                    for (int c = cs; c < ce; ++c)
                        for (int p = 0; p < precincts(c, r); ++p)
                            if (!Emit(c, r, p, l)) return false;
            return true;
        case 1:  // resolution, layer, component, position
            for (int r = rs; r < re; ++r)
                for (int l = 0; l < le; ++l)
                    for (int c = cs; c < ce; ++c)
                        for (int p = 0; p < precincts(c, r); ++p)
                            if (!Emit(c, r, p, l)) return false;
            return true;
        default:
            break;
    }
    // Position orders visit precincts by where they start on the reference
    // grid, rows first, then by the remaining keys of the order.
    struct Visit {
        int64_t y, x;
        int c, r, p;
    };
    std::vector<Visit> visits;
    for (int c = cs; c < ce; ++c)
        for (int r = rs; r < re; ++r)
            for (int p = 0; p < precincts(c, r); ++p) {
                const Precinct &prec = comps_[c].res[r].precincts[p];
                visits.push_back({prec.refY, prec.refX, c, r, p});
            }
    auto run = [&](const std::vector<Visit> &list) {
        for (const Visit &v : list)
            for (int l = 0; l < le; ++l)
                if (!Emit(v.c, v.r, v.p, l)) return false;
        return true;
    };
    auto position = [](const Visit &a, const Visit &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
    if (prog.order == 2) {  // resolution, position, component, layer
        std::stable_sort(visits.begin(), visits.end(), [&](const Visit &a, const Visit &b) {
            if (a.r != b.r) return a.r < b.r;
            if (a.y != b.y || a.x != b.x) return position(a, b);
            return a.c < b.c;
        });
    } else if (prog.order == 3) {  // position, component, resolution, layer
        std::stable_sort(visits.begin(), visits.end(), [&](const Visit &a, const Visit &b) {
            if (a.y != b.y || a.x != b.x) return position(a, b);
            return a.c != b.c ? a.c < b.c : a.r < b.r;
        });
    } else {  // component, position, resolution, layer
        std::stable_sort(visits.begin(), visits.end(), [&](const Visit &a, const Visit &b) {
            if (a.c != b.c) return a.c < b.c;
            if (a.y != b.y || a.x != b.x) return position(a, b);
            return a.r < b.r;
        });
    }
    return run(visits);
}

void TileDecoder::ReadPackets(std::string_view body, std::string_view packed, bool usePacked) {
    body_ = body, headers_ = packed, packed_ = usePacked;
    bodyPos_ = headerPos_ = 0;
    if (k_.progressions.empty()) {
        J2KProgression all;
        all.layerEnd = k_.layers;
        all.resEnd = kMaxJ2KLevels + 1;
        all.compEnd = h_.components;
        all.order = k_.order;
        RunProgression(all);
        return;
    }
    for (const J2KProgression &prog : k_.progressions)
        if (!RunProgression(prog)) return;
}

// Coefficients of one tile-component, dequantised and inverse transformed,
// into ints (reversible) or reals (irreversible).
void TileDecoder::DecodeComponent(int comp, Plane<int32_t> &ints, Plane<Real> &reals) const {
    const TileComponent &tc = comps_[comp];
    const J2KComponentCoding &cc = k_.comp[comp];
    const bool reversible = cc.code.transform == 1;
    const size_t area = size_t(tc.w) * size_t(tc.h);
    if (reversible)
        ints.Make(area);
    else
        reals.Make(area);
    int32_t *const iplane = ints.get();
    Real *const rplane = reals.get();
    auto clear = [&](const Block &blk) {
        for (int y = 0; y < blk.h; ++y) {
            const size_t row = size_t(blk.y0 + y) * size_t(tc.w) + size_t(blk.x0);
            if (reversible)
                std::fill_n(iplane + row, blk.w, 0);
            else
                std::fill_n(rplane + row, blk.w, Real(0));
        }
    };
    std::vector<int32_t> coef;
    std::string joined;
    std::vector<T1Segment> segments;
    const int roi = cc.roiShift;
    for (const Block &blk : tc.blocks) {
        const int planes = blk.bitPlanes + roi;
        if (blk.passes <= 0 || planes < 1 || planes > 31 || blk.segments.empty()) {
            clear(blk);
            continue;
        }
        // The block's bytes: in place when one piece holds them, else joined.
        std::string_view data;
        if (blk.pieces.size() == 1) {
            const Piece &pc = blk.pieces[0];
            if (pc.offset < body_.size()) data = body_.substr(pc.offset, pc.length);
        } else {
            joined.clear();
            for (const Piece &pc : blk.pieces)
                if (pc.offset < body_.size()) joined.append(body_.substr(pc.offset, pc.length));
            data = joined;
        }
        // Segments cut short by the end of the data keep what is there.
        segments.assign(blk.segments.begin(), blk.segments.end());
        for (T1Segment &s : segments) {
            s.start = std::min(s.start, data.size());
            s.length = std::min(s.length, data.size() - s.start);
        }
        const JSubband &sb = tc.bands[blk.band];
        // Damage seen through segmentation symbols ends a block early: its
        // lowest decoded plane comes from the passes actually decoded.
        int decoded = 0;
        if (!T1DecodeSegments(data, segments, blk.w, blk.h, sb.orientation, planes, cc.code.cbStyle, coef,
                              decoded) ||
            coef.size() != size_t(blk.w) * size_t(blk.h)) {
            clear(blk);
            continue;
        }
        const int total = 3 * planes - 2;
        const int passes = std::min(blk.passes, decoded);
        const bool complete = passes >= total && roi == 0;
        const int shiftedExp = h_.depth + sb.log2Gain - cc.exponent[blk.band];
        // Coefficients are kept at twice their value plus the half of the
        // lowest decoded plane, as the region shift and the midpoint need.
        const Real step = Real(std::ldexp(1.0 + cc.mantissa[blk.band] / 2048.0, shiftedExp));
        const Real halfStep = step * Real(0.5);
        for (int y = 0; y < blk.h; ++y) {
            const int32_t *src = coef.data() + size_t(y) * blk.w;
            const size_t row = size_t(blk.y0 + y) * size_t(tc.w) + size_t(blk.x0);
            if (complete) {
                if (reversible) {
                    std::copy(src, src + blk.w, iplane + row);
                } else {
                    Real *dst = rplane + row;
                    for (int x = 0; x < blk.w; ++x) {
                        const int32_t v = src[x];
                        dst[x] = v == 0 ? Real(0)
                                        : Real(v < 0 ? 2 * int64_t(v) - 1 : 2 * int64_t(v) + 1) * halfStep;
                    }
                }
                continue;
            }
            for (int x = 0; x < blk.w; ++x) {
                const int32_t v = src[x];
                if (v == 0) {
                    if (reversible)
                        iplane[row + x] = 0;
                    else
                        rplane[row + x] = Real(0);
                    continue;
                }
                const uint32_t mag = v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
                // The lowest plane decoded for this coefficient.
                const int k = std::min(passes, total) - 1;
                int low = 0;
                if (k == 0) {
                    low = planes - 1;
                } else {
                    low = planes - 2 - (k - 1) / 3;
                    // After a significance pass, coefficients significant earlier
                    // still wait for this plane's refinement.
                    if ((k - 1) % 3 == 0 && low < 31 && mag >= (uint32_t{1} << (low + 1))) low += 1;
                }
                uint64_t m2 = (uint64_t(mag) << 1) + (uint64_t{1} << low);
                if (roi > 0 && m2 >= (uint64_t{1} << roi)) m2 >>= roi;
                if (reversible) {
                    // Bounded so the integer lifting cannot overflow on damaged data.
                    const int64_t m = std::min<int64_t>(int64_t(m2 >> 1), int64_t{1} << 26);
                    iplane[row + x] = int32_t(v < 0 ? -m : m);
                } else {
                    const Real m = Real(m2) * halfStep;
                    rplane[row + x] = v < 0 ? -m : m;
                }
            }
        }
    }
    const int levels = cc.code.levels;
    if (reversible)
        Inv53(ints.span(), tc.w, tc.h, levels, tc.x0, tc.y0);
    else
        Inv97(reals.span(), tc.w, tc.h, levels, tc.x0, tc.y0);
}

bool TileDecoder::Coded(int comp) const {
    const int roi = k_.comp[comp].roiShift;
    for (const Block &blk : comps_[comp].blocks)
        if (blk.passes > 0 && blk.bitPlanes + roi >= 1 && blk.bitPlanes + roi <= 31 && !blk.segments.empty())
            return true;
    return false;
}

std::vector<std::vector<int>> TileDecoder::Groups() const {
    // The colour transform needs the first three components alike.
    bool mct = k_.mct == 1 && h_.components >= 3;
    for (int c = 1; mct && c < 3; ++c)
        mct = comps_[c].w == comps_[0].w && comps_[c].h == comps_[0].h && h_.dx[c] == h_.dx[0] &&
              h_.dy[c] == h_.dy[0] && k_.comp[c].code.transform == k_.comp[0].code.transform;
    std::vector<std::vector<int>> groups;
    int c = 0;
    if (mct) groups.push_back({0, 1, 2}), c = 3;
    for (; c < h_.components; ++c) groups.push_back({c});
    return groups;
}

uint64_t TileDecoder::PlaneBytes() const {
    uint64_t most = 0;
    for (const std::vector<int> &g : Groups()) {
        if (std::none_of(g.begin(), g.end(), [&](int c) { return Coded(c); })) continue;
        uint64_t bytes = 0;
        for (int c : g) {
            const uint64_t each = k_.comp[c].code.transform == 1 ? sizeof(int32_t) : sizeof(Real);
            bytes += uint64_t(comps_[c].w) * uint64_t(comps_[c].h) * each;
        }
        most = std::max(most, bytes);
    }
    return most;
}

void TileDecoder::Reconstruct(std::string &out) const {
    const int64_t offset = int64_t{1} << (h_.depth - 1), maximum = (int64_t{1} << h_.depth) - 1;
    const bool wide = h_.depth > 8;
    const size_t stride = size_t(h_.components) * (wide ? 2 : 1);
    const int64_t ox0 = std::max(tx0_, h_.x0), oy0 = std::max(ty0_, h_.y0);
    const int ow = int(tx1_ - ox0), oh = int(ty1_ - oy0);
    // Each group's planes live only while it is written: the colour
    // transform's three together, every other component alone, and none for
    // a group without coded data (zero coefficients stay zero through either
    // colour transform, leaving the level shift alone).
    for (const std::vector<int> &group : Groups()) {
        const size_t n = group.size();
        const bool coded = std::any_of(group.begin(), group.end(), [&](int c) { return Coded(c); });
        std::vector<Plane<int32_t>> ints(n);
        std::vector<Plane<Real>> reals(n);
        if (coded)
            for (size_t g = 0; g < n; ++g) DecodeComponent(group[g], ints[g], reals[g]);
        // Rows of samples before the level shift: the planes' own rows, or
        // for the colour transform's three, rows it has just undone.
        const bool mct = coded && n == 3;
        const bool reversibleGroup = k_.comp[group[0]].code.transform == 1;
        std::vector<std::vector<int>> columns(n);
        for (size_t g = 0; g < n; ++g) {
            const TileComponent &tc = comps_[group[g]];
            const int64_t dx = h_.dx[group[g]];
            columns[g].resize(size_t(std::max(ow, 0)));
            // A subsampled component is brought to full size by repeating each
            // sample over the reference positions from its own up to the next one.
            for (int x = 0; x < ow; ++x)
                columns[g][x] = int(std::clamp<int64_t>((ox0 + x) / dx - tc.x0, 0, std::max(tc.w - 1, 0)));
        }
        std::vector<int32_t> mctInts(mct && reversibleGroup ? size_t(3) * size_t(comps_[group[0]].w) : 0);
        std::vector<Real> mctReals(mct && !reversibleGroup ? size_t(3) * size_t(comps_[group[0]].w) : 0);
        for (int y = 0; y < oh; ++y) {
            const int64_t sy = std::clamp<int64_t>((oy0 + y) / h_.dy[group[0]] - comps_[group[0]].y0, 0,
                                                   std::max(comps_[group[0]].h - 1, 0));
            if (mct) {
                const size_t w = size_t(comps_[group[0]].w), row = size_t(sy) * w;
                if (reversibleGroup) {
                    const int32_t *a = ints[0].get() + row, *b = ints[1].get() + row,
                                  *d = ints[2].get() + row;
                    int32_t *r = mctInts.data(), *gg = r + w, *bb = gg + w;
                    for (size_t i = 0; i < w; ++i) {
                        const int64_t g = int64_t(a[i]) - ((int64_t(b[i]) + d[i]) >> 2);
                        r[i] = int32_t(d[i] + g), gg[i] = int32_t(g), bb[i] = int32_t(b[i] + g);
                    }
                } else {
                    const Real *a = reals[0].get() + row, *b = reals[1].get() + row,
                               *d = reals[2].get() + row;
                    Real *r = mctReals.data(), *gg = r + w, *bb = gg + w;
                    for (size_t i = 0; i < w; ++i) {
                        r[i] = a[i] + Real(1.402) * d[i];
                        gg[i] = a[i] - Real(0.344136) * b[i] - Real(0.714136) * d[i];
                        bb[i] = a[i] + Real(1.772) * b[i];
                    }
                }
            }
            for (size_t g = 0; g < n; ++g) {
                const int c = group[g];
                const TileComponent &tc = comps_[c];
                if (tc.w <= 0 || tc.h <= 0) continue;
                const bool reversible = k_.comp[c].code.transform == 1;
                const int64_t rowY =
                    mct ? sy : std::clamp<int64_t>((oy0 + y) / h_.dy[c] - tc.y0, 0, tc.h - 1);
                uint8_t *dst = reinterpret_cast<uint8_t *>(out.data()) +
                               (size_t(oy0 - h_.y0 + y) * size_t(h_.width) + size_t(ox0 - h_.x0)) * stride +
                               size_t(c) * (wide ? 2 : 1);
                const int *cols = columns[g].data();
                auto put = [&](int64_t v, uint8_t *at) {
                    v = std::clamp<int64_t>(v + offset, 0, maximum);
                    if (wide) {
                        at[0] = uint8_t(v >> 8), at[1] = uint8_t(v);
                    } else {
                        at[0] = uint8_t(v);
                    }
                };
                if (!coded) {
                    for (int x = 0; x < ow; ++x, dst += stride) put(0, dst);
                } else if (reversible) {
                    const int32_t *src =
                        mct ? mctInts.data() + g * size_t(tc.w) : ints[g].get() + size_t(rowY) * size_t(tc.w);
                    for (int x = 0; x < ow; ++x, dst += stride) put(src[cols[x]], dst);
                } else {
                    const Real *src = mct ? mctReals.data() + g * size_t(tc.w)
                                          : reals[g].get() + size_t(rowY) * size_t(tc.w);
                    for (int x = 0; x < ow; ++x, dst += stride) {
                        const double s = src[cols[x]];
                        // Damaged data may overflow the lifting; such samples clamp to 0.
                        put(std::isfinite(s) ? int64_t(std::nearbyint(std::clamp(s, -1e12, 1e12))) : -offset,
                            dst);
                    }
                }
            }
        }
    }
}

// A decode may take this much memory for whatever its header declares;
// beyond it, the samples and working buffers must be paid for by data, at
// most kBytesPerDataByte of them per byte of the stream (or of the tile,
// for a tile's buffers). Honest streams compress a few hundred to one at
// most, even counting the coefficient planes; a header that declares 2^28
// samples over a few hundred bytes is refused before anything large is
// allocated.
constexpr uint64_t kFreeAllowance = uint64_t{64} << 20;
constexpr uint64_t kBytesPerDataByte = 4096;

bool Affordable(uint64_t bytes, uint64_t data) {
    return bytes <= kFreeAllowance || bytes / kBytesPerDataByte <= data;
}

// An upper bound of what TileDecoder::Build holds for a tile, from the
// geometry alone: small code-blocks or precincts over a large tile make
// millions of records before any packet is read.
uint64_t LayoutBytes(const J2KHeader &h, const J2KTileCoding &k, int64_t tx0, int64_t ty0, int64_t tx1,
                     int64_t ty1) {
    constexpr uint64_t kPerBlock = 192, kPerPrecinct = 1024;
    uint64_t blocks = 0, precincts = 0;
    for (int c = 0; c < h.components; ++c) {
        const J2KCodeStyle &cs = k.comp[c].code;
        const int64_t cx0 = CeilDiv(tx0, h.dx[c]), cx1 = CeilDiv(tx1, h.dx[c]);
        const int64_t cy0 = CeilDiv(ty0, h.dy[c]), cy1 = CeilDiv(ty1, h.dy[c]);
        for (int r = 0; r <= cs.levels; ++r) {
            const int shift = cs.levels - r;
            const int64_t rw = CeilShift(cx1, shift) - CeilShift(cx0, shift);
            const int64_t rh = CeilShift(cy1, shift) - CeilShift(cy0, shift);
            if (rw <= 0 || rh <= 0) continue;
            const int px = cs.ppx[r], py = cs.ppy[r];
            const int64_t npx = CeilShift(rw, px) + 1, npy = CeilShift(rh, py) + 1;
            precincts += uint64_t(npx) * uint64_t(npy);
            const int pex = r == 0 ? px : px - 1, pey = r == 0 ? py : py - 1;
            const int ex = std::min<int>(cs.cbExpX, pex), ey = std::min<int>(cs.cbExpY, pey);
            // Bands above resolution 0 are at most half the resolution, plus one.
            const int64_t bw = r == 0 ? rw : rw / 2 + 1, bh = r == 0 ? rh : rh / 2 + 1;
            const uint64_t perBand = uint64_t(CeilShift(bw, ex) + npx) * uint64_t(CeilShift(bh, ey) + npy);
            blocks += (r == 0 ? 1 : 3) * perBand;
        }
    }
    return blocks * kPerBlock + precincts * kPerPrecinct;
}

// One tile-part as found in the codestream.
struct TilePart {
    uint32_t tile = 0, part = 0;
    std::string_view header;  // the segments between SOT and SOD
    std::string_view body;
    std::string_view packed;  // its share of the main header's packed headers
};

struct PptPiece {
    uint32_t part, z;
    std::string_view bytes;
};

}  // namespace

bool J2KDecode(const std::string &input, std::string &output, int32_t &width, int32_t &height,
               int32_t &components, int32_t &bitDepth, int32_t layers) {
    output.clear();
    width = height = components = 0;
    size_t start = 0;
    if (!J2KFindCodestream(input, start)) return false;
    J2KHeader h;
    const bool ok = J2KReadMainHeader(input, start, h);
    if (start + 2 <= input.size() && Rd16(input, start) == 0xFF4F) bitDepth = h.depth;
    width = h.width, height = h.height, components = h.components;
    if (!ok) return false;
    const int64_t ntx = CeilDiv(h.x1 - h.tileX0, h.tileW), nty = CeilDiv(h.y1 - h.tileY0, h.tileH);
    const uint64_t bytes =
        uint64_t(h.width) * uint64_t(h.height) * uint64_t(h.components) * (h.depth > 8 ? 2 : 1);
    if (!Affordable(bytes, input.size() - start)) return false;
    const std::string_view all(input);

    // Every tile-part first: a tile's parts may lie anywhere in the stream.
    std::vector<TilePart> parts;
    for (size_t sot = h.firstSot; sot + 12 <= all.size() && Rd16(all, sot) == kSOT;) {
        TilePart tp;
        tp.tile = Rd16(all, sot + 4);
        const uint32_t psot = Rd32(all, sot + 6);
        tp.part = uint8_t(all[sot + 10]);
        size_t end = all.size();
        if (psot >= 12) end = std::min<size_t>(all.size(), sot + size_t(psot));
        // Without a length the last tile-part runs up to the end of the codestream.
        if (psot == 0 && end >= sot + 14 && Rd16(all, end - 2) == 0xFFD9) end -= 2;
        size_t p = sot + 12;
        while (p + 4 <= end && Rd16(all, p) != kSOD) {
            const uint32_t len = Rd16(all, p + 2);
            if ((Rd16(all, p) & 0xFF00) != 0xFF00 || len < 2) break;
            p += 2 + size_t(len);
        }
        p = std::min(p, end);
        tp.header = all.substr(sot + 12, p - (sot + 12));
        const size_t bodyStart = std::min(p + 2, end);
        tp.body = all.substr(bodyStart, end - bodyStart);
        for (const TilePart &other : parts)
            if (other.tile == tp.tile && other.part == tp.part) return false;  // a repeat is damage
        parts.push_back(tp);
        if (psot < 12 || end <= sot) break;
        sot = end;
    }
    // The packed headers of the main header, one share per tile-part in stream order.
    if (h.hasPpm) {
        const std::string_view ppm(h.ppm);
        size_t at = 0;
        for (TilePart &tp : parts) {
            if (at + 4 > ppm.size()) break;
            const size_t n = Rd32(ppm, at);
            at += 4;
            tp.packed = ppm.substr(at, std::min(n, ppm.size() - at));
            at = AddClamped(at, n);
        }
    }
    std::map<uint32_t, std::vector<const TilePart *>> tiles;
    for (const TilePart &tp : parts)
        if (int64_t(tp.tile) < ntx * nty) tiles[tp.tile].push_back(&tp);

    std::string out;
    for (auto &[index, list] : tiles) {
        std::stable_sort(list.begin(), list.end(),
                         [](const TilePart *a, const TilePart *b) { return a->part < b->part; });
        // The tile's own coding segments and packed headers.
        J2KHeaderMarkers tileMarkers;
        std::vector<PptPiece> ppt;
        for (const TilePart *tp : list) {
            for (size_t p = 0; p + 4 <= tp->header.size();) {
                const uint32_t m = Rd16(tp->header, p), len = Rd16(tp->header, p + 2);
                if (len < 2 || p + 2 + len > tp->header.size()) break;
                const std::string_view seg = tp->header.substr(p, 2 + size_t(len));
                if (m == kPPT) {
                    if (len >= 3) ppt.push_back({tp->part, uint8_t(seg[4]), seg.substr(5)});
                } else if (!J2KReadCodingSegment(seg, h.components, tileMarkers)) {
                    return false;
                }
                p += 2 + size_t(len);
            }
        }
        J2KTileCoding coding;
        if (!J2KResolveCoding(h, &tileMarkers, coding)) return false;
        std::stable_sort(ppt.begin(), ppt.end(), [](const PptPiece &a, const PptPiece &b) {
            return a.part != b.part ? a.part < b.part : a.z < b.z;
        });
        std::string joinedBody, joinedHeaders;
        std::string_view body, packed;
        if (list.size() == 1) {
            body = list[0]->body;
        } else {
            for (const TilePart *tp : list) joinedBody.append(tp->body);
            body = joinedBody;
        }
        const bool usePacked = h.hasPpm || !ppt.empty();
        if (h.hasPpm) {
            for (const TilePart *tp : list) joinedHeaders.append(tp->packed);
        } else {
            for (const PptPiece &piece : ppt) joinedHeaders.append(piece.bytes);
        }
        packed = joinedHeaders;

        const int64_t tx = int64_t(index) % ntx, ty = int64_t(index) / ntx;
        const int64_t tx0 = std::max(h.tileX0 + tx * h.tileW, h.x0);
        const int64_t tx1 = std::min(h.tileX0 + (tx + 1) * h.tileW, h.x1);
        const int64_t ty0 = std::max(h.tileY0 + ty * h.tileH, h.y0);
        const int64_t ty1 = std::min(h.tileY0 + (ty + 1) * h.tileH, h.y1);
        if (tx0 >= tx1 || ty0 >= ty1) continue;
        // The tile's own bytes pay for its records and its planes.
        uint64_t tileData = packed.size() + 14;
        for (const TilePart *tp : list) tileData += tp->header.size() + tp->body.size() + 14;
        if (!Affordable(LayoutBytes(h, coding, tx0, ty0, tx1, ty1), tileData)) return false;
        const int tileLayers = std::max(1, coding.layers);
        const int decodeLayers = layers > 0 && layers < tileLayers ? layers : tileLayers;
        TileDecoder tile(h, coding, tx0, ty0, tx1, ty1, decodeLayers);
        if (!tile.Build()) return false;
        tile.ReadPackets(body, packed, usePacked);
        if (!Affordable(tile.PlaneBytes(), tileData)) return false;
        if (out.empty()) out.assign(size_t(bytes), '\0');
        tile.Reconstruct(out);
    }
    if (out.empty()) out.assign(size_t(bytes), '\0');
    output.swap(out);
    return true;
}

bool J2KDecode(const std::string &input, std::string &output, int32_t &width, int32_t &height,
               int32_t &components) {
    std::string full;
    int32_t depth = 8;
    if (!J2KDecode(input, full, width, height, components, depth, 0)) return false;
    if (depth <= 8) {
        output.swap(full);
        return true;
    }
    // Narrowed in place: the high byte of sample i moves to byte i.
    for (size_t i = 0; i < full.size() / 2; ++i)
        full[i] =
            char(((uint32_t(uint8_t(full[2 * i])) << 8 | uint8_t(full[2 * i + 1])) >> (depth - 8)) & 0xFF);
    full.resize(full.size() / 2);
    full.shrink_to_fit();
    output.swap(full);
    return true;
}

}  // namespace zorva
