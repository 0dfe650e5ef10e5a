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

// Big-endian read that gives 0 when the bytes are not all there. No marker compared against in
// this code is 0, so a short read fails the comparison instead of matching.
uint32_t Rd16(const std::string& d, size_t p) {
    return p + 2 <= d.size() ? (uint32_t(uint8_t(d[p])) << 8) | uint8_t(d[p + 1]) : 0;
}
uint32_t Rd32(const std::string& d, size_t p) {
    return p + 4 <= d.size() ? (Rd16(d, p) << 16) | Rd16(d, p + 2) : 0;
}

// One marker segment: offsets count from the marker's first byte.
struct Segment {
    // A view only: the data it was cut from must outlive it. Each reader returns false and leaves
    // v as it was when the field runs past the end.
    std::string_view d;  // the whole segment
    bool U8(size_t off, uint32_t& v) const {
        if (off + 1 > d.size()) return false;
        v = uint8_t(d[off]);
        return true;
    }
    bool U16(size_t off, uint32_t& v) const {
        if (off + 2 > d.size()) return false;
        v = (uint32_t(uint8_t(d[off])) << 8) | uint8_t(d[off + 1]);
        return true;
    }
    bool U32(size_t off, uint32_t& v) const {
        uint32_t hi = 0, lo = 0;
        if (!U16(off, hi) || !U16(off + 2, lo)) return false;
        v = (hi << 16) | lo;
        return true;
    }
};

constexpr uint32_t kSOT = 0xFF90, kEOC = 0xFFD9, kSIZ = 0xFF51, kCOD = 0xFF52, kCOC = 0xFF53, kQCD = 0xFF5C,
                   kQCC = 0xFF5D, kRGN = 0xFF5E, kPOC = 0xFF5F, kPPM = 0xFF60;

// The code-block and precinct fields shared by COD and COC, starting at the
// decomposition-level byte.
bool ReadCodeStyle(const Segment& s, size_t off, bool precincts, J2KCodeStyle& cs) {
    // All five bytes are read and checked before cs is touched. A refusal among the precinct bytes
    // leaves cs half filled, so callers parse into a local and move it on success.
    uint32_t levels, xcb, ycb, style, transform;
    if (!s.U8(off, levels) || !s.U8(off + 1, xcb) || !s.U8(off + 2, ycb) || !s.U8(off + 3, style) ||
        !s.U8(off + 4, transform))
        return false;
    // Code-blocks of 4 to 1024 samples a side and at most 4096 in all; the
    // high-throughput block coder (style bit 6) is another format.
    if (levels > kMaxLevels || xcb > 8 || ycb > 8 || xcb + ycb > 8 || (style & 0xC0) != 0 || transform > 1)
        return false;
    // The side exponents are coded less 2: a coded 4 becomes 6, a side of 64 samples. With both
    // coded values summing to at most 8, the exponents sum to at most 12, which is the limit of
    // 4096 samples.
    cs.levels = int32_t(levels);
    cs.cbExpX = int32_t(xcb) + 2;
    cs.cbExpY = int32_t(ycb) + 2;
    cs.cbStyle = int32_t(style);
    cs.transform = int32_t(transform);
    // Filled before the early return, so both vectors hold levels + 1 entries either way and can
    // be indexed by any resolution from 0 to levels.
    cs.ppx.assign(levels + 1, 15);
    cs.ppy.assign(levels + 1, 15);
    if (!precincts) return true;
    // One byte per resolution, lowest first, with the width exponent in the low half. At 5 levels
    // that is six bytes; 0x87 means precincts 128 wide and 256 high.
    for (uint32_t r = 0; r <= levels; ++r) {
        uint32_t b = 0;
        if (!s.U8(off + 5 + r, b)) return false;
        // Above resolution 0 a precinct is halved into its bands: it must
        // hold at least one sample of each.
        if (r > 0 && ((b & 0x0F) == 0 || (b >> 4) == 0)) return false;
        cs.ppx[r] = uint8_t(b & 0x0F);
        cs.ppy[r] = uint8_t(b >> 4);
    }
    return true;
}

// The first byte packs the style in its low five bits and the guard bits in the top three: 0x42 is
// style 2 with 2 guard bits. How many values the levels need is not known here, so ResolveQuant
// checks that later.
bool ReadQuantStyle(const Segment& s, size_t off, J2KQuantStyle& q) {
    uint32_t sq = 0;
    if (!s.U8(off, sq)) return false;
    q.style = int32_t(sq & 0x1F);
    q.guard = int32_t(sq >> 5);
    if (q.style > 2) return false;
    q.values.clear();
    const size_t width = q.style == 0 ? 1 : 2;
    // The count comes from the bytes that remain, and the subtraction cannot wrap because the read
    // at off succeeded. A QCD of 37 bytes in style 2 leaves 32, so 16 values, enough for 5 levels.
    // An odd last byte is dropped.
    const size_t count = q.style == 1 ? 1 : (s.d.size() - off - 1) / width;
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        if (!(width == 1 ? s.U8(off + 1 + i, v) : s.U16(off + 1 + 2 * i, v))) return false;
        q.values.push_back(v);
    }
    return !q.values.empty();
}

// Gives each per-component list one entry per component before anything is stored by index. New
// shifts start at -1, not 0, because 0 is a real value that would hide the main header's shift
// when a tile is resolved.
void SizeFor(J2KHeaderMarkers& m, int components) {
    if (m.coc.size() != size_t(components)) m.coc.resize(components);
    if (m.qcc.size() != size_t(components)) m.qcc.resize(components);
    if (m.roiShift.size() != size_t(components)) m.roiShift.resize(components, -1);
}

// Exponents and mantissas of the 3 * levels + 1 subbands.
bool ResolveQuant(const J2KQuantStyle& q, int32_t levels, J2KComponentCoding& cc) {
    const size_t n = size_t(3) * size_t(levels) + 1;
    cc.guard = q.guard;
    cc.exponent.assign(n, 0);
    cc.mantissa.assign(n, 0);
    // Extra values are ignored, but too few are a refusal. This also catches a tile whose own COD
    // asks for more levels than the main QCD covers. Style 1 needs just the one value
    // ReadQuantStyle made sure of.
    if (q.style != 1 && q.values.size() < n) return false;
    for (size_t b = 0; b < n; ++b) {
        if (q.style == 0) {
            // Without quantisation only an exponent is coded, in the top five bits of the byte:
            // 0x48 gives 9. The mantissa stays 0.
            cc.exponent[b] = int32_t(q.values[b] >> 3);
        } else if (q.style == 2) {
            // Five bits of exponent over eleven of mantissa: 0x7020 gives exponent 14 and mantissa
            // 32.
            cc.exponent[b] = int32_t(q.values[b] >> 11);
            cc.mantissa[b] = int32_t(q.values[b] & 0x7FF);
        } else {
            // Derived: one step for LL; each finer resolution's bands one
            // exponent less.
            const int32_t e = int32_t(q.values[0] >> 11) - (b == 0 ? 0 : int32_t((b - 1) / 3));
            // From a coded exponent of 14, bands 0 to 3 get 14 and bands 4 to 6 get 13. With many
            // levels the subtraction can pass below zero, so it stops at 0.
            cc.exponent[b] = std::max<int32_t>(e, 0);
            cc.mantissa[b] = int32_t(q.values[0] & 0x7FF);
        }
    }
    return true;
}

}  // namespace

// Works the same for main and tile-part headers, which differ only in the markers object passed
// in. A repeated COD, COC, QCD, QCC or RGN replaces the earlier one, while POC entries add up.
bool J2KReadCodingSegment(std::string_view segment, int components, J2KHeaderMarkers& m) {
    const Segment s{segment};
    uint32_t marker = 0;
    if (!s.U16(0, marker) || components < 1) return false;
    SizeFor(m, components);
    switch (marker) {
        case kCOD: {
            uint32_t scod, order, layers, mct;
            // Offsets 0 to 3 are the marker and its length, so parameters start at 4. The layer
            // count is the only two-byte field here, and the shared code style begins at 9.
            if (!s.U8(4, scod) || !s.U8(5, order) || !s.U16(6, layers) || !s.U8(8, mct)) return false;
            if (order > 4 || layers == 0 || mct > 1) return false;
            J2KCodeStyle cs;
            if (!ReadCodeStyle(s, 9, (scod & 1) != 0, cs)) return false;
            m.hasCod = true;
            // Kept whole, because J2KResolveCoding later takes the SOP and EPH flags from bits 1
            // and 2; bit 0 has just been used for the precincts.
            m.scod = int32_t(scod);
            m.order = int32_t(order);
            m.layers = int32_t(layers);
            m.mct = int32_t(mct);
            m.cod = std::move(cs);
            return true;
        }
        case kCOC: {
            uint32_t comp, scoc;
            if (!s.U8(4, comp) || !s.U8(5, scoc)) return false;
            J2KCodeStyle cs;
            if (!ReadCodeStyle(s, 6, (scoc & 1) != 0, cs)) return false;
            // A segment for a component the image does not have must still parse, but is then
            // ignored rather than refused.
            if (comp < uint32_t(components)) m.coc[comp] = std::move(cs);
            return true;
        }
        case kQCD: {
            J2KQuantStyle q;
            if (!ReadQuantStyle(s, 4, q)) return false;
            m.qcd = std::move(q);
            return true;
        }
        case kQCC: {
            uint32_t comp;
            J2KQuantStyle q;
            if (!s.U8(4, comp) || !ReadQuantStyle(s, 5, q)) return false;
            if (comp < uint32_t(components)) m.qcc[comp] = std::move(q);
            return true;
        }
        case kRGN: {
            uint32_t comp, style, shift;
            // Only the max-shift method exists; shifts past 37 leave no plane to code.
            if (!s.U8(4, comp) || !s.U8(5, style) || !s.U8(6, shift) || style != 0 || shift > 37)
                return false;
            if (comp < uint32_t(components)) m.roiShift[comp] = int32_t(shift);
            return true;
        }
        case kPOC: {
            // Each progression change takes seven bytes after the marker and length, so an 18-byte
            // segment holds two. Bytes left over at the end are ignored.
            const size_t n = (s.d.size() - 4) / 7;
            if (n == 0) return false;
            for (size_t i = 0; i < n; ++i) {
                uint32_t rs, cs, le, re, ce, order;
                const size_t at = 4 + 7 * i;
                if (!s.U8(at, rs) || !s.U8(at + 1, cs) || !s.U16(at + 2, le) || !s.U8(at + 4, re) ||
                    !s.U8(at + 5, ce) || !s.U8(at + 6, order))
                    return false;
                if (order > 4) return false;
                J2KProgression p;
                p.resStart = int32_t(rs), p.compStart = int32_t(cs), p.layerEnd = int32_t(le);
                // A single byte cannot hold 256, so an end of 0 stands for it. RunProgression
                // later cuts the end to the real component count.
                p.resEnd = int32_t(re), p.compEnd = ce == 0 ? 256 : int32_t(ce), p.order = int32_t(order);
                m.poc.push_back(p);
            }
            return true;
        }
        default:
            // Tile-part headers pass every segment except PPT through here, so a marker that
            // carries no coding must succeed or it would fail the whole image.
            return true;
    }
}

bool J2KResolveCoding(const J2KHeader& h, const J2KHeaderMarkers* tile, J2KTileCoding& out) {
    const J2KHeaderMarkers& main = h.main;
    // Order, layers, colour transform and packet marker flags come together from one COD, the
    // tile's if it has one. They are never mixed between the two headers.
    const J2KHeaderMarkers& cod = tile && tile->hasCod ? *tile : main;
    if (!cod.hasCod) return false;
    out = J2KTileCoding();
    out.order = cod.order;
    out.layers = cod.layers;
    out.mct = cod.mct;
    out.sop = (cod.scod & 2) != 0;
    out.eph = (cod.scod & 4) != 0;
    out.comp.resize(h.components);
    for (int c = 0; c < h.components; ++c) {
        J2KComponentCoding& cc = out.comp[c];
        // The tile's lists stay empty when its header carried no segments, so the size is tested
        // before the index.
        const bool tileCoc = tile && size_t(c) < tile->coc.size() && tile->coc[c];
        const bool mainCoc = size_t(c) < main.coc.size() && main.coc[c];
        if (tileCoc)
            cc.code = *tile->coc[c];
        else if (tile && tile->hasCod)
            cc.code = tile->cod;
        else if (mainCoc)
            cc.code = *main.coc[c];
        else
            cc.code = main.cod;
        // Chosen apart from the code style, so a tile's level count may meet the main header's
        // step sizes. ResolveQuant then decides whether the two fit.
        const J2KQuantStyle* q = nullptr;
        if (tile && size_t(c) < tile->qcc.size() && tile->qcc[c])
            q = &*tile->qcc[c];
        else if (tile && tile->qcd)
            q = &*tile->qcd;
        else if (size_t(c) < main.qcc.size() && main.qcc[c])
            q = &*main.qcc[c];
        else if (main.qcd)
            q = &*main.qcd;
        if (!q || !ResolveQuant(*q, cc.code.levels, cc)) return false;
        // A tile's shift of 0 is a given value and overrides a main shift of, say, 5. Only -1
        // falls through to the main header, and -1 in both ends as 0.
        int32_t roi = -1;
        if (tile && size_t(c) < tile->roiShift.size()) roi = tile->roiShift[c];
        if (roi < 0 && size_t(c) < main.roiShift.size()) roi = main.roiShift[c];
        cc.roiShift = std::max(roi, 0);
    }
    // A tile's progression changes replace the main header's list as a whole; the two are not
    // joined.
    out.progressions = tile && !tile->poc.empty() ? tile->poc : main.poc;
    return true;
}

bool J2KFindCodestream(const std::string& data, size_t& start) {
    if (data.size() >= 4 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0x4F) {
        start = 0;
        return true;
    }
    // The first box of a JP2 file: length 12, then its type. The literal contains zero bytes, so
    // it is compared by an explicit length and not as a C string.
    if (data.size() < 8 || std::memcmp(data.data(), "\0\0\0\x0CjP  ", 8) != 0) return false;
    size_t pos = 0;
    while (pos + 8 <= data.size()) {
        uint64_t length = Rd32(data, pos);
        size_t header = 8;
        const bool isCodestream = data.compare(pos + 4, 4, "jp2c") == 0;
        // A length of 1 means the real one follows as 64 bits, which makes the box header 16 bytes
        // long.
        if (length == 1) {
            if (pos + 16 > data.size()) return false;
            length = (uint64_t(Rd32(data, pos + 8)) << 32) | Rd32(data, pos + 12);
            header = 16;
        }
        // Tested before the length check, so a codestream box whose length is 0, or runs past a
        // truncated file, is still found. Only its start is reported.
        if (isCodestream) {
            start = pos + header;
            return true;
        }
        // A length of 0 means the box runs to the end, so no codestream can follow it. The other
        // two tests make each step move forward by at least the header and stay within the data,
        // so the loop ends.
        if (length == 0 || length < header || length > data.size() - pos) return false;
        pos += size_t(length);
    }
    return false;
}

bool J2KReadMainHeader(const std::string& data, size_t start, J2KHeader& h) {
    if (start + 2 > data.size() || Rd16(data, start) != 0xFF4F) return false;
    // Set before anything can be refused after the SOC, because J2KDecode hands this depth to its
    // caller even when the header fails.
    h.depth = 8;
    bool sizSeen = false, sotSeen = false;
    struct PpmPart {
        uint32_t z;
        std::string_view bytes;
    };
    // The parts are views into data and are held back until the loop ends, since their order is
    // only known once all have been seen.
    std::vector<PpmPart> ppm;
    size_t pos = start + 2;
    while (pos + 2 <= data.size()) {
        const uint32_t marker = Rd16(data, pos);
        if (marker == kSOT) {
            // The first tile-part ends the main header; J2KDecode starts its walk over the
            // tile-parts from this position.
            h.firstSot = pos;
            sotSeen = true;
            break;
        }
        if (marker == kEOC) break;
        if ((marker & 0xFF00) != 0xFF00 || pos + 4 > data.size()) return false;
        const uint32_t length = Rd16(data, pos + 2);
        // The length counts its own two bytes but not the marker, hence the 2 added for the
        // segment and for the step to the next marker. A SIZ of three components has length 47 and
        // fills 49 bytes.
        if (length < 2 || length > data.size() - pos - 2) return false;
        const Segment s{std::string_view(data).substr(pos, size_t(length) + 2)};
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
                // The difference may exceed what int32_t holds, so it is capped, and an empty or
                // reversed area becomes 0, which is refused below. The grid corners keep their
                // full values.
                h.width = xs > xo ? int32_t(std::min<uint64_t>(xs - xo, INT32_MAX)) : 0;
                h.height = ys > yo ? int32_t(std::min<uint64_t>(ys - yo, INT32_MAX)) : 0;
                h.components = int32_t(csiz);
                if (csiz < 1 || csiz > 4) return false;
                // A tile side of 0 would divide by zero; offsets must leave the
                // first tile touching the image area.
                if (xt == 0 || yt == 0 || h.width < 1 || h.height < 1 || xto > xo || yto > yo ||
                    uint64_t(xto) + xt <= xo || uint64_t(yto) + yt <= yo)
                    return false;
                // Both sides are widened first, since the product of two 32-bit sides would
                // overflow the very check meant to bound it.
                if (uint64_t(h.width) * uint64_t(h.height) > kMaxDecodedPixels) return false;
                h.dx.assign(csiz, 1);
                h.dy.assign(csiz, 1);
                for (uint32_t c = 0; c < csiz; ++c) {
                    uint32_t ssiz, xr, yr;
                    if (!s.U8(40 + 3 * c, ssiz) || !s.U8(41 + 3 * c, xr) || !s.U8(42 + 3 * c, yr))
                        return false;
                    // The low seven bits hold the depth less one, so 0x07 is 8 bits. Above 16 is
                    // refused because an output sample has at most two bytes.
                    const int32_t depth = int32_t(ssiz & 0x7F) + 1;
                    if (c == 0) {
                        if (depth > 16) return false;
                        h.depth = depth;
                    } else if (depth != h.depth) {
                        return false;  // one depth describes every sample of the output
                    }
                    // The decoder divides grid positions by these factors, so 0 must not get
                    // through.
                    if (xr == 0 || yr == 0) return false;
                    h.dx[c] = int32_t(xr), h.dy[c] = int32_t(yr);
                }
                break;
            }
            case kCOD:
            case kCOC:
            case kQCD:
            case kQCC:
            case kRGN:
            case kPOC:
                // Coding segments need the component count first.
                if (!sizSeen) return false;
                if (!J2KReadCodingSegment(s.d, h.components, h.main)) return false;
                if (marker == kCOD) {
                    h.layers = h.main.layers;
                    h.mct = h.main.mct;
                    h.levels = h.main.cod.levels;
                    h.transform = h.main.cod.transform;
                }
                break;
            case kPPM: {
                uint32_t z;
                if (!s.U8(4, z)) return false;
                // The read at offset 4 proves the segment has at least five bytes, so substr
                // cannot throw; the part may be empty.
                ppm.push_back({z, s.d.substr(5)});
                h.hasPpm = true;
                break;
            }
            default:
                break;
        }
        pos += size_t(length) + 2;
    }
    // Reaching the end of the data or an EOC before any tile-part also ends here. A main QCD is
    // required even if QCC segments cover every component.
    if (!sotSeen || !sizSeen || !h.main.hasCod || !h.main.qcd) return false;
    // The main coding must resolve for every component.
    J2KTileCoding coding;
    if (!J2KResolveCoding(h, nullptr, coding)) return false;
    // Segments may arrive out of order, and one tile-part's share may run from one segment into
    // the next. They are therefore joined into one string, which J2KDecode then splits by the
    // length before each share.
    std::stable_sort(ppm.begin(), ppm.end(), [](const PpmPart& a, const PpmPart& b) { return a.z < b.z; });
    for (const PpmPart& part : ppm) h.ppm.append(part.bytes);
    return true;
}

}  // namespace zorva
