// Container and main header of a JPEG 2000 image. Every field is read
// through a bounded view of its segment, so a short segment is a refusal
// and never a read past the data.

#include "images/j2k_codestream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "images/image_loader.h"

namespace zorva {
namespace {

// The deepest decomposition a codestream may declare.
constexpr uint32_t kMaxLevels = 32;

uint32_t Rd16(const std::string& d, size_t p) {
    return p + 2 <= d.size() ? (uint32_t(uint8_t(d[p])) << 8) | uint8_t(d[p + 1]) : 0;
}
uint32_t Rd32(const std::string& d, size_t p) {
    return p + 4 <= d.size() ? (Rd16(d, p) << 16) | Rd16(d, p + 2) : 0;
}

// One marker segment: offsets count from the marker's first byte.
struct Segment {
    const std::string& d;
    size_t at;
    size_t size;  // 2 + segment length
    bool U8(size_t off, uint32_t& v) const {
        if (off + 1 > size) return false;
        v = uint8_t(d[at + off]);
        return true;
    }
    bool U16(size_t off, uint32_t& v) const {
        if (off + 2 > size) return false;
        v = Rd16(d, at + off);
        return true;
    }
    bool U32(size_t off, uint32_t& v) const {
        if (off + 4 > size) return false;
        v = Rd32(d, at + off);
        return true;
    }
};

constexpr uint32_t kSOT = 0xFF90, kEOC = 0xFFD9, kSIZ = 0xFF51, kCOD = 0xFF52, kCOC = 0xFF53, kQCD = 0xFF5C,
                   kQCC = 0xFF5D, kRGN = 0xFF5E, kPOC = 0xFF5F, kPPM = 0xFF60;

struct CodingStyle {
    uint32_t levels = 0, xcb = 0, ycb = 0, style = 0, transform = 0;
    int32_t precinctExp = 15;
};

// The code-block and precinct fields shared by COD and COC, starting at the
// decomposition-level byte. Only square-free sizes up to 64, the default
// block style and one precinct size at every resolution are decoded.
bool ReadCodingStyle(const Segment& s, size_t off, bool precincts, CodingStyle& cs) {
    if (!s.U8(off, cs.levels) || !s.U8(off + 1, cs.xcb) || !s.U8(off + 2, cs.ycb) ||
        !s.U8(off + 3, cs.style) || !s.U8(off + 4, cs.transform))
        return false;
    if (cs.levels > uint32_t(kMaxLevels) || cs.xcb + 2 > 6 || cs.ycb + 2 > 6 || cs.style != 0 ||
        cs.transform > 1)
        return false;
    cs.precinctExp = 15;
    if (!precincts) return true;
    uint32_t first = 0;
    if (!s.U8(off + 5, first)) return false;
    for (uint32_t r = 1; r <= cs.levels; ++r) {
        uint32_t b = 0;
        if (!s.U8(off + 5 + r, b) || b != first) return false;
    }
    if ((first & 0x0F) != (first >> 4)) return false;
    cs.precinctExp = int32_t(first & 0x0F);
    // A precinct must hold at least one sample of each subband above LL.
    return cs.levels == 0 || cs.precinctExp >= 1;
}

// Exponents (and mantissas) of QCD or QCC from offset off: style 0 one
// byte each, style 2 sixteen bits each.
bool ReadQuant(const Segment& s, size_t off, uint32_t style, int32_t levels, std::vector<int32_t>& exps,
               std::vector<int32_t>& mants) {
    const size_t n = size_t(3) * size_t(levels) + 1;
    exps.assign(n, 0);
    mants.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        uint32_t v = 0;
        if (style == 0) {
            if (!s.U8(off + i, v)) return false;
            exps[i] = int32_t(v >> 3);
        } else {
            if (!s.U16(off + 2 * i, v)) return false;
            exps[i] = int32_t(v >> 11);
            mants[i] = int32_t(v & 0x7FF);
        }
    }
    return true;
}

}  // namespace

bool J2KFindCodestream(const std::string& data, size_t& start) {
    if (data.size() >= 4 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0x4F) {
        start = 0;
        return true;
    }
    if (data.size() < 8 || std::memcmp(data.data(), "\0\0\0\x0CjP  ", 8) != 0) return false;
    size_t pos = 0;
    while (pos + 8 <= data.size()) {
        uint64_t length = Rd32(data, pos);
        size_t header = 8;
        const bool isCodestream = data.compare(pos + 4, 4, "jp2c") == 0;
        if (length == 1) {
            if (pos + 16 > data.size()) return false;
            length = (uint64_t(Rd32(data, pos + 8)) << 32) | Rd32(data, pos + 12);
            header = 16;
        }
        if (isCodestream) {
            start = pos + header;
            return true;
        }
        if (length == 0 || length < header || length > data.size() - pos) return false;
        pos += size_t(length);
    }
    return false;
}

bool J2KReadMainHeader(const std::string& data, size_t start, J2KHeader& h) {
    if (start + 2 > data.size() || Rd16(data, start) != 0xFF4F) return false;
    h.depth = 8;
    bool sizSeen = false, codSeen = false, qcdSeen = false, sotSeen = false;
    CodingStyle cod;
    int32_t qcdGuard = 2;
    std::vector<int32_t> qcdExp, qcdMant;
    std::vector<std::vector<int32_t>> qccExp, qccMant;
    std::vector<int32_t> qccGuard;
    std::vector<int32_t> cocX, cocY;  // -1: the COD value
    size_t pos = start + 2;
    while (pos + 2 <= data.size()) {
        const uint32_t marker = Rd16(data, pos);
        if (marker == kSOT) {
            h.firstSot = pos;
            sotSeen = true;
            break;
        }
        if (marker == kEOC) break;
        if ((marker & 0xFF00) != 0xFF00 || pos + 4 > data.size()) return false;
        const uint32_t length = Rd16(data, pos + 2);
        if (length < 2 || length > data.size() - pos - 2) return false;
        const Segment s{data, pos, size_t(length) + 2};
        switch (marker) {
            case kSIZ: {
                uint32_t xs, ys, xo, yo, xt, yt, xto, yto, csiz;
                if (sizSeen || !s.U32(6, xs) || !s.U32(10, ys) || !s.U32(14, xo) || !s.U32(18, yo) ||
                    !s.U32(22, xt) || !s.U32(26, yt) || !s.U32(30, xto) || !s.U32(34, yto) ||
                    !s.U16(38, csiz))
                    return false;
                sizSeen = true;
                h.x0 = xo, h.y0 = yo, h.x1 = xs, h.y1 = ys;
                h.tileX0 = xto, h.tileY0 = yto, h.tileW = xt, h.tileH = yt;
                h.width = xs > xo ? int32_t(std::min<uint64_t>(xs - xo, INT32_MAX)) : 0;
                h.height = ys > yo ? int32_t(std::min<uint64_t>(ys - yo, INT32_MAX)) : 0;
                h.components = int32_t(csiz);
                if (csiz < 1 || csiz > 4) return false;
                // A tile side of 0 would divide by zero; offsets must leave the
                // first tile touching the image area.
                if (xt == 0 || yt == 0 || h.width < 1 || h.height < 1 || xto > xo || yto > yo ||
                    uint64_t(xto) + xt <= xo || uint64_t(yto) + yt <= yo)
                    return false;
                if (uint64_t(h.width) * uint64_t(h.height) > kMaxDecodedPixels) return false;
                for (uint32_t c = 0; c < csiz; ++c) {
                    uint32_t ssiz, xr, yr;
                    if (!s.U8(40 + 3 * c, ssiz) || !s.U8(41 + 3 * c, xr) || !s.U8(42 + 3 * c, yr))
                        return false;
                    const int32_t depth = int32_t(ssiz & 0x7F) + 1;
                    if (c == 0) {
                        if (depth > 16) return false;
                        h.depth = depth;
                    } else if (depth != h.depth) {
                        return false;  // one depth describes every sample of the output
                    }
                    if (xr != 1 || yr != 1) return false;  // subsampled components are not decoded
                }
                break;
            }
            case kCOD: {
                uint32_t scod, order, layers, mct;
                if (!s.U8(4, scod) || !s.U8(5, order) || !s.U16(6, layers) || !s.U8(8, mct)) return false;
                // Start-of-packet and end-of-header markers inside the data are not parsed.
                if ((scod & 0x06) != 0 || order != 0 || layers == 0 || mct > 1) return false;
                if (!ReadCodingStyle(s, 9, (scod & 1) != 0, cod)) return false;
                codSeen = true;
                h.layers = int32_t(layers);
                h.mct = int32_t(mct);
                h.levels = int32_t(cod.levels);
                h.transform = int32_t(cod.transform);
                h.precinctExp = cod.precinctExp;
                break;
            }
            case kCOC: {
                uint32_t comp, scoc;
                if (h.components == 0 || !codSeen || !s.U8(4, comp) || !s.U8(5, scoc)) return false;
                CodingStyle cs;
                if (!ReadCodingStyle(s, 6, (scoc & 1) != 0, cs)) return false;
                // Per-component levels, transforms or precincts are not decoded.
                if (int32_t(cs.levels) != h.levels || int32_t(cs.transform) != h.transform ||
                    cs.precinctExp != h.precinctExp)
                    return false;
                if (cocX.size() != size_t(h.components))
                    cocX.assign(h.components, -1), cocY.assign(h.components, -1);
                if (comp < uint32_t(h.components))
                    cocX[comp] = int32_t(cs.xcb) + 2, cocY[comp] = int32_t(cs.ycb) + 2;
                break;
            }
            case kQCD: {
                uint32_t sqcd;
                if (!s.U8(4, sqcd) || (sqcd & 0x1D) != 0 || !codSeen || h.levels < 1) return false;
                if (!ReadQuant(s, 5, sqcd & 0x1F, h.levels, qcdExp, qcdMant)) return false;
                qcdGuard = int32_t(sqcd >> 5);
                qcdSeen = true;
                break;
            }
            case kQCC: {
                uint32_t comp, sqcc;
                if (h.levels < 1 || h.components < 1 || !s.U8(4, comp) || !s.U8(5, sqcc) ||
                    (sqcc & 0x1D) != 0)
                    return false;
                if (qccExp.size() != size_t(h.components)) {
                    qccExp.assign(h.components, {});
                    qccMant.assign(h.components, {});
                    qccGuard.assign(h.components, 2);
                }
                if (comp < uint32_t(h.components)) {
                    if (!ReadQuant(s, 6, sqcc & 0x1F, h.levels, qccExp[comp], qccMant[comp])) return false;
                    qccGuard[comp] = int32_t(sqcc >> 5);
                }
                break;
            }
            // Regions of interest, progression changes and packed headers
            // would change what the packets mean.
            case kRGN:
            case kPOC:
            case kPPM:
                return false;
            default:
                break;
        }
        pos += size_t(length) + 2;
    }
    if (!sotSeen || !sizSeen || !codSeen || !qcdSeen || h.levels < 1 ||
        qcdExp.size() != size_t(3) * size_t(h.levels) + 1)
        return false;
    const size_t bands = qcdExp.size();
    h.guard.assign(h.components, qcdGuard);
    h.exponent.assign(h.components, qcdExp);
    h.mantissa.assign(h.components, qcdMant);
    h.cbExpX.assign(h.components, int32_t(cod.xcb) + 2);
    h.cbExpY.assign(h.components, int32_t(cod.ycb) + 2);
    for (int32_t c = 0; c < h.components; ++c) {
        if (size_t(c) < qccExp.size() && qccExp[c].size() == bands) {
            h.exponent[c] = qccExp[c];
            h.mantissa[c] = qccMant[c];
            h.guard[c] = qccGuard[c];
        }
        if (size_t(c) < cocX.size() && cocX[c] >= 0) h.cbExpX[c] = cocX[c], h.cbExpY[c] = cocY[c];
    }
    return true;
}

}  // namespace zorva
