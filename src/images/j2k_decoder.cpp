// The JPEG 2000 decoder: tile loop, packet headers, code-block accumulation
// and reconstruction of each tile into the interleaved output.
//
// Packet state (inclusion and zero-bit-plane trees, each block's length
// indicator) lives per precinct for the whole tile, because later layers
// continue what earlier layers started. Code-blocks and precincts are
// aligned on the band and resolution grids of the whole image, not of the
// tile, so tiles at any origin partition as the encoder did.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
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

struct Block {
    int comp = 0, band = 0;
    int x0 = 0, y0 = 0, w = 0, h = 0;  // rectangle in the tile buffer
    bool included = false;
    int lblock = 3;
    int bitPlanes = 0;
    int passes = 0;
    std::string data;
};

struct PrecinctBand {
    int band = 0;
    int nbx = 0, nby = 0;
    TagTree inclusion{1, 1}, zeroPlanes{1, 1};
    std::vector<int> blocks;  // nbx * nby indices into the tile's blocks, in rows
};

struct Precinct {
    std::vector<PrecinctBand> bands;
};

struct Resolution {
    int npx = 0, npy = 0;
    std::vector<Precinct> precincts;  // rows of npx
};

class TileDecoder {
public:
    TileDecoder(const J2KHeader &h, int64_t tx0, int64_t ty0, int64_t tx1, int64_t ty1)
        : h_(h), tx0_(tx0), ty0_(ty0), tw_(int(tx1 - tx0)), th_(int(ty1 - ty0)) {}

    bool Build();
    // Reads the packets of the first `layers` layers from pos; returns where they
    // end.
    size_t ReadPackets(std::string_view data, size_t pos, int layers);
    // Bytes of coefficient planes Reconstruct holds at once: none for
    // components without coded data, one tile-sized plane per component (three
    // under the colour transform) for the others.
    uint64_t PlaneBytes() const;
    void Reconstruct(std::string &out) const;

private:
    bool ReadPacket(std::string_view data, size_t &pos, int layer, Precinct &p, int comp);
    // Components reconstructed together: the colour transform's three, then
    // each of the others alone.
    std::vector<std::vector<int>> Groups() const;
    bool Coded(int comp) const;

    const J2KHeader &h_;
    int64_t tx0_, ty0_;
    int tw_, th_;
    std::vector<JSubband> bands_;
    std::vector<Block> blocks_;
    std::vector<std::vector<Resolution>> res_;  // [component][resolution]
};

bool TileDecoder::Build() {
    J2KTileLayout layout;
    if (!J2KBuildTileLayout(tw_, th_, h_.levels, tx0_, ty0_, h_.components, h_.precinctExp, h_.cbExpX,
                            h_.cbExpY, layout))
        return false;
    bands_ = std::move(layout.bands);
    blocks_.resize(layout.blocks.size());
    for (size_t i = 0; i < blocks_.size(); ++i) {
        const J2KBlockRect &r = layout.blocks[i];
        Block &blk = blocks_[i];
        blk.comp = r.comp, blk.band = r.band, blk.x0 = r.x0, blk.y0 = r.y0, blk.w = r.w, blk.h = r.h;
    }
    res_.assign(h_.components, std::vector<Resolution>(h_.levels + 1));
    for (int c = 0; c < h_.components; ++c) {
        for (int r = 0; r <= h_.levels; ++r) {
            J2KResolutionLayout &from = layout.res[c][r];
            Resolution &res = res_[c][r];
            res.npx = from.npx, res.npy = from.npy;
            res.precincts.resize(from.precincts.size());
            for (size_t p = 0; p < from.precincts.size(); ++p) {
                for (J2KPrecinctBand &fb : from.precincts[p].bands) {
                    PrecinctBand pb;
                    pb.band = fb.band, pb.nbx = fb.nbx, pb.nby = fb.nby;
                    if (pb.nbx > 0 && pb.nby > 0) {
                        pb.inclusion = TagTree(pb.nbx, pb.nby);
                        pb.zeroPlanes = TagTree(pb.nbx, pb.nby);
                    }
                    pb.blocks = std::move(fb.blocks);
                    res.precincts[p].bands.push_back(std::move(pb));
                }
            }
        }
    }
    return true;
}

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

bool TileDecoder::ReadPacket(std::string_view data, size_t &pos, int layer, Precinct &p, int comp) {
    struct Contribution {
        int block;
        uint32_t length;
        int passes;
    };
    std::vector<Contribution> got;
    BIOReader br(data, pos);
    if (br.ReadBit()) {
        for (PrecinctBand &pb : p.bands) {
            if (pb.nbx == 0 || pb.nby == 0) continue;
            const int mb = h_.guard[comp] + h_.exponent[comp][pb.band] - 1;
            for (int j = 0; j < pb.nby; ++j) {
                for (int i = 0; i < pb.nbx; ++i) {
                    Block &blk = blocks_[pb.blocks[size_t(j) * pb.nbx + i]];
                    if (!blk.included) {
                        if (pb.inclusion.Decode(br, i, j, layer + 1) > layer) continue;
                        const int32_t z = pb.zeroPlanes.Decode(br, i, j, mb + 1);
                        // A count the tree never reached leaves no planes to decode.
                        blk.bitPlanes = z == TagTree::kUnknown ? 0 : mb - z;
                        blk.included = true;
                    } else if (!br.ReadBit()) {
                        continue;
                    }
                    const int passes = ReadPassCount(br);
                    while (br.ReadBit()) blk.lblock = std::min(blk.lblock + 1, 64);
                    const uint32_t length = br.ReadBits(blk.lblock + FloorLog2(passes));
                    got.push_back({pb.blocks[size_t(j) * pb.nbx + i], length, passes});
                }
            }
        }
    }
    pos = br.Position();
    if (br.LastByteWasFF()) ++pos;
    for (const Contribution &c : got) {
        Block &blk = blocks_[c.block];
        if (pos < data.size())
            blk.data.append(data.substr(pos, std::min<size_t>(c.length, data.size() - pos)));
        pos += c.length;
        blk.passes += c.passes;
    }
    return true;
}

size_t TileDecoder::ReadPackets(std::string_view data, size_t pos, int layers) {
    for (int l = 0; l < layers; ++l) {
        for (int r = 0; r <= h_.levels; ++r) {
            for (int c = 0; c < h_.components; ++c) {
                for (Precinct &p : res_[c][r].precincts) {
                    // Past the data every packet is empty: nothing more to learn.
                    if (pos >= data.size()) return pos;
                    ReadPacket(data, pos, l, p, c);
                }
            }
        }
    }
    return pos;
}

// The lowest bit-plane decoded for a coefficient of magnitude mag, given the
// block's plane count and the passes decoded; -1 when none.
int LowestPlane(int bitPlanes, int passes, uint32_t mag) {
    const int total = std::min(passes, 3 * bitPlanes - 2);
    if (total <= 0) return -1;
    const int k = total - 1;
    if (k == 0) return bitPlanes - 1;
    const int plane = bitPlanes - 2 - (k - 1) / 3;
    // After a significance pass, coefficients significant earlier still wait
    // for this plane's refinement.
    if ((k - 1) % 3 == 0 && plane < 31 && mag >= (uint32_t{1} << (plane + 1))) return plane + 1;
    return plane;
}

bool BlockDecodable(const Block &blk) { return blk.passes > 0 && blk.bitPlanes >= 1 && blk.bitPlanes <= 31; }

bool TileDecoder::Coded(int comp) const {
    for (const Block &blk : blocks_)
        if (blk.comp == comp && BlockDecodable(blk)) return true;
    return false;
}

std::vector<std::vector<int>> TileDecoder::Groups() const {
    std::vector<std::vector<int>> groups;
    int c = 0;
    if (h_.mct == 1 && h_.components >= 3) groups.push_back({0, 1, 2}), c = 3;
    for (; c < h_.components; ++c) groups.push_back({c});
    return groups;
}

uint64_t TileDecoder::PlaneBytes() const {
    const uint64_t area = uint64_t(tw_) * uint64_t(th_);
    const uint64_t each = h_.transform == 1 ? sizeof(int32_t) : sizeof(double);
    uint64_t most = 0;
    for (const std::vector<int> &g : Groups())
        if (std::any_of(g.begin(), g.end(), [&](int c) { return Coded(c); }))
            most = std::max<uint64_t>(most, uint64_t(g.size()) * area * each);
    return most;
}

void TileDecoder::Reconstruct(std::string &out) const {
    const size_t area = size_t(tw_) * size_t(th_);
    const bool reversible = h_.transform == 1;
    const int64_t offset = int64_t{1} << (h_.depth - 1), maximum = (int64_t{1} << h_.depth) - 1;
    const bool wide = h_.depth > 8;
    const size_t sampleBytes = wide ? 2 : 1;
    bool anyCoded = false;
    for (int c = 0; c < h_.components && !anyCoded; ++c) anyCoded = Coded(c);
    if (!anyCoded) {
        // The level shift alone: every row of the tile is the same bytes.
        std::string row(size_t(tw_) * size_t(h_.components) * sampleBytes, '\0');
        for (size_t i = 0; i < row.size(); i += sampleBytes) {
            if (wide)
                row[i] = char(offset >> 8), row[i + 1] = char(offset & 0xFF);
            else
                row[i] = char(offset);
        }
        for (int y = 0; y < th_; ++y) {
            const size_t pixel = size_t(ty0_ - h_.y0 + y) * size_t(h_.width) + size_t(tx0_ - h_.x0);
            out.replace(pixel * size_t(h_.components) * sampleBytes, row.size(), row);
        }
        return;
    }
    std::vector<int32_t> coef;
    for (const std::vector<int> &group : Groups()) {
        const size_t n = group.size();
        const bool coded = std::any_of(group.begin(), group.end(), [&](int c) { return Coded(c); });
        // A group without coded data is the level shift alone: no planes.
        std::vector<std::vector<int32_t>> ints;
        std::vector<std::vector<double>> reals;
        // Each plane made in place: a prototype copied n times would hold one more.
        if (coded && reversible) {
            ints.resize(n);
            for (std::vector<int32_t> &plane : ints) plane.assign(area, 0);
        }
        if (coded && !reversible) {
            reals.resize(n);
            for (std::vector<double> &plane : reals) plane.assign(area, 0.0);
        }
        for (size_t g = 0; coded && g < n; ++g) {
            const int c = group[g];
            for (const Block &blk : blocks_) {
                if (blk.comp != c || !BlockDecodable(blk)) continue;
                const JSubband &sb = bands_[blk.band];
                if (!T1Decode(blk.data, 0, blk.data.size(), blk.w, blk.h, sb.orientation, blk.bitPlanes, coef,
                              blk.passes))
                    continue;
                // Each coefficient is taken at the middle of the interval its decoded
                // bits leave open, as the encoder's truncation points assume.
                const int gain = sb.orientation == 0 ? (sb.resolution == 0 ? 0 : 1) : sb.orientation;
                const double step = std::ldexp(1.0 + h_.mantissa[c][blk.band] / 2048.0,
                                               h_.depth + gain - h_.exponent[c][blk.band]);
                for (int y = 0; y < blk.h; ++y) {
                    for (int x = 0; x < blk.w; ++x) {
                        const int32_t v = coef[size_t(y) * blk.w + x];
                        const size_t at = size_t(blk.y0 + y) * tw_ + size_t(blk.x0 + x);
                        if (v == 0) continue;
                        const uint32_t mag = v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
                        const int low = LowestPlane(blk.bitPlanes, blk.passes, mag);
                        if (reversible) {
                            int64_t m = int64_t(mag) + (low >= 1 ? int64_t{1} << (low - 1) : 0);
                            // Bounded so the integer lifting cannot overflow on damaged data.
                            m = std::min<int64_t>(m, int64_t{1} << 26);
                            ints[g][at] = int32_t(v < 0 ? -m : m);
                        } else {
                            const double m = double(mag) + (low >= 1 ? std::ldexp(1.0, low - 1) : 0.5);
                            reals[g][at] = (v < 0 ? -m : m) * step;
                        }
                    }
                }
            }
            if (reversible)
                Inv53(std::span<int32_t>(ints[g]), tw_, th_, h_.levels, tx0_, ty0_);
            else
                Inv97(std::span<double>(reals[g]), tw_, th_, h_.levels, tx0_, ty0_);
        }
        const bool mct = n == 3 && h_.mct == 1;
        int64_t px[3] = {0, 0, 0};
        for (int y = 0; y < th_; ++y) {
            for (int x = 0; x < tw_; ++x) {
                const size_t at = size_t(y) * tw_ + x;
                if (!coded) {
                    // Zero coefficients stay zero through either colour transform.
                } else if (reversible) {
                    for (size_t g = 0; g < n; ++g) px[g] = ints[g][at];
                    if (mct) {
                        const int64_t yy = px[0], u = px[1], v = px[2];
                        const int64_t gr = yy - ((u + v) >> 2);
                        px[0] = v + gr, px[1] = gr, px[2] = u + gr;
                    }
                } else {
                    double s[3] = {0, 0, 0};
                    for (size_t g = 0; g < n; ++g) s[g] = reals[g][at];
                    if (mct) {
                        const double yy = s[0], cb = s[1], cr = s[2];
                        s[0] = yy + 1.402 * cr;
                        s[1] = yy - 0.344136 * cb - 0.714136 * cr;
                        s[2] = yy + 1.772 * cb;
                    }
                    for (size_t g = 0; g < n; ++g) {
                        // Damaged data may overflow the lifting; such samples clamp to 0.
                        px[g] =
                            std::isfinite(s[g]) ? int64_t(std::clamp(std::nearbyint(s[g]), -1e12, 1e12)) : 0;
                    }
                }
                const size_t pixel = size_t(ty0_ - h_.y0 + y) * size_t(h_.width) + size_t(tx0_ - h_.x0 + x);
                for (size_t g = 0; g < n; ++g) {
                    const int64_t value = std::clamp<int64_t>(px[g] + offset, 0, maximum);
                    const size_t sample = pixel * size_t(h_.components) + size_t(group[g]);
                    if (wide) {
                        out[2 * sample] = char(value >> 8);
                        out[2 * sample + 1] = char(value & 0xFF);
                    } else {
                        out[sample] = char(value);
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

int64_t CeilShift(int64_t a, int s) { return (a + (int64_t{1} << s) - 1) >> s; }

// An upper bound of what TileDecoder::Build holds for a tile, from the
// geometry alone: small code-blocks or precincts over a large tile make
// millions of records before any packet is read.
uint64_t LayoutBytes(const J2KHeader &h, int64_t tx0, int64_t ty0, int64_t tx1, int64_t ty1) {
    constexpr uint64_t kPerBlock = 192, kPerPrecinct = 1024;
    const int pp = h.precinctExp;
    uint64_t blocks = 0, precincts = 0;
    for (int c = 0; c < h.components; ++c) {
        for (int r = 0; r <= h.levels; ++r) {
            const int shift = h.levels - r;
            const int64_t rw = CeilShift(tx1, shift) - CeilShift(tx0, shift);
            const int64_t rh = CeilShift(ty1, shift) - CeilShift(ty0, shift);
            if (rw <= 0 || rh <= 0) continue;
            const int64_t npx = CeilShift(rw, pp) + 1, npy = CeilShift(rh, pp) + 1;
            precincts += uint64_t(npx) * uint64_t(npy);
            const int pe = r == 0 ? pp : pp - 1;
            const int ex = std::min<int>(h.cbExpX[c], pe), ey = std::min<int>(h.cbExpY[c], pe);
            // Bands above resolution 0 are at most half the resolution, plus one.
            const int64_t bw = r == 0 ? rw : rw / 2 + 1, bh = r == 0 ? rh : rh / 2 + 1;
            const uint64_t perBand = uint64_t(CeilShift(bw, ex) + npx) * uint64_t(CeilShift(bh, ey) + npy);
            blocks += (r == 0 ? 1 : 3) * perBand;
        }
    }
    return blocks * kPerBlock + precincts * kPerPrecinct;
}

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
    const int decodeLayers = layers > 0 && layers < h.layers ? layers : std::max(1, h.layers);
    const int64_t ntx = CeilDiv(h.x1 - h.tileX0, h.tileW), nty = CeilDiv(h.y1 - h.tileY0, h.tileH);
    const uint64_t bytes =
        uint64_t(h.width) * uint64_t(h.height) * uint64_t(h.components) * (h.depth > 8 ? 2 : 1);
    if (!Affordable(bytes, input.size() - start)) return false;
    // The output is made when the first tile is ready to fill it.
    std::string out;
    const std::string_view all(input);
    size_t sot = h.firstSot;
    // Each tile comes once: a repeat would be a second tile-part, and would
    // let a short stream demand the whole image's work again and again.
    std::unordered_set<uint32_t> seen;
    while (sot + 2 <= all.size() && Rd16(all, sot) == 0xFF90) {
        const uint32_t isot = Rd16(all, sot + 4), psot = Rd32(all, sot + 6);
        const uint32_t tpsot = sot + 10 < all.size() ? uint8_t(all[sot + 10]) : 0;
        const uint32_t tnsot = sot + 11 < all.size() ? uint8_t(all[sot + 11]) : 0;
        // A tile split over several tile-parts is not reassembled.
        if (tpsot != 0 || tnsot > 1) return false;
        const size_t end = psot >= 1 ? std::min<size_t>(all.size(), sot + size_t(psot)) : all.size();
        size_t p = sot + 12;
        while (p + 2 <= end) {
            const uint32_t m = Rd16(all, p);
            if (m == 0xFF93) {
                p += 2;
                break;
            }
            // Tile-part coding or quantisation changes would alter what follows.
            if (m == 0xFF52 || m == 0xFF53 || m == 0xFF5C || m == 0xFF5D || m == 0xFF5E || m == 0xFF5F ||
                m == 0xFF61)
                return false;
            const uint32_t len = Rd16(all, p + 2);
            if ((m & 0xFF00) != 0xFF00 || len < 2) break;
            p += 2 + size_t(len);
        }
        size_t next = end;
        const int64_t tx = int64_t(isot) % ntx, ty = int64_t(isot) / ntx;
        if (!seen.insert(isot).second) return false;
        if (ty < nty) {
            const int64_t tx0 = std::max(h.tileX0 + tx * h.tileW, h.x0);
            const int64_t tx1 = std::min(h.tileX0 + (tx + 1) * h.tileW, h.x1);
            const int64_t ty0 = std::max(h.tileY0 + ty * h.tileH, h.y0);
            const int64_t ty1 = std::min(h.tileY0 + (ty + 1) * h.tileH, h.y1);
            if (tx0 < tx1 && ty0 < ty1) {
                // The tile's own bytes pay for its records and its planes.
                const uint64_t tileData = end > sot ? end - sot : 0;
                if (!Affordable(LayoutBytes(h, tx0, ty0, tx1, ty1), tileData)) return false;
                TileDecoder tile(h, tx0, ty0, tx1, ty1);
                if (!tile.Build()) return false;
                const size_t last = tile.ReadPackets(all.substr(0, end), std::min(p, end), decodeLayers);
                if (!Affordable(tile.PlaneBytes(), tileData)) return false;
                if (out.empty()) out.assign(size_t(bytes), '\0');
                tile.Reconstruct(out);
                if (psot == 0) next = last;
            }
        }
        if (psot == 0 && next >= all.size()) break;
        if (next <= sot) break;
        sot = next;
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
