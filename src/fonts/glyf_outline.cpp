/*
 * Turns glyphs of a TrueType program into flattened contours and reads its advances and character
 * map. GlyfOutline finds the tables, loads loca and starts ParseGlyph, which hands simple glyphs
 * to ParseSimple and composites to ParseComposite, and the latter calls back into ParseGlyph for
 * its components. One visit budget and one point allowance are shared by that whole recursion, so
 * they limit the glyph as a whole and not each part. Table positions come from FindTable, which
 * does not check table lengths, so readers test the ranges they use.
 */
#include "fonts/glyf_outline.h"

#include <algorithm>
#include <cstdint>

#include "fonts/sfnt_bytes.h"
#include "foundation/checked_int.h"

namespace zorva {

namespace {

// Depth alone does not limit the work: 100 components on each of five levels would be ten billion
// visits.
constexpr int kVisitBudget = 20000;
constexpr int kMaxCompositeDepth = 5;
constexpr int kCurveSteps = 8;
// Points one outline may hold once flattened, composites included. A real
// glyph flattens to a few thousand; the bound keeps a composite that
// places a huge contour many times within 2 MiB of output.
constexpr uint64_t kMaxOutlinePoints = uint64_t{1} << 18;

// Maps (x, y) to (a*x + c*y + e, b*x + d*y + f); the defaults leave a point where it is.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// What the recursion shares for one outline. The loca entries are byte offsets into glyf, already
// widened from the short form.
struct GlyfSource {
    SfntBytes in;
    uint32_t glyfOffset = 0;
    uint32_t glyfLength = 0;
    std::vector<uint32_t> loca;
    uint64_t pointsLeft = kMaxOutlinePoints;
};

struct Table {
    uint32_t offset = 0, length = 0;
    bool found = false;
};

Table Find(std::string_view program, const char* tag) {
    Table t;
    t.found = FindTable(program, std::string_view(tag, 4), t.offset, t.length);
    return t;
}

// A quadratic curve from p at t = 0 to r at t = 1, with q as the control point that is normally
// not touched. For 0, 10, 0 the value at t = 0.5 is 5.
float Quad(float p, float q, float r, float t) {
    const float u = 1.0f - t;
    return u * u * p + 2.0f * u * t * q + t * t * r;
}

GlyfPointF Mid(const GlyfPointF& p, const GlyfPointF& q) {
    return {static_cast<float>((static_cast<double>(p.x) + q.x) / 2),
            static_cast<float>((static_cast<double>(p.y) + q.y) / 2)};
}

// Flattens one closed contour. Curves need a start on the outline, so the points are turned until
// an on-curve one leads; if there is none, the midpoint between the last and first control points
// is put in front, as TrueType implies a point there.
void EmitContour(std::vector<GlyfPointF> pts, std::vector<bool> on, std::vector<GlyfContour>& outline) {
    if (pts.size() < 2) return;
    const auto firstOn = std::find(on.begin(), on.end(), true);
    if (firstOn != on.end()) {
        const auto shift = firstOn - on.begin();
        std::rotate(pts.begin(), pts.begin() + shift, pts.end());
        std::rotate(on.begin(), on.begin() + shift, on.end());
    } else {
        pts.insert(pts.begin(), Mid(pts.back(), pts.front()));
        on.insert(on.begin(), true);
    }
    GlyfContour out{pts[0]};
    GlyfPointF p = pts[0];
    for (size_t i = 1; i < pts.size(); ++i) {
        const GlyfPointF q = pts[i];
        if (on[i]) {
            out.push_back(q);
            p = q;
            continue;
        }
        // r is where the curve controlled by q ends. The last point closes to the start, an
        // on-curve neighbour is used up by the ++i, and between two control points the curve ends
        // at their midpoint while the second waits for the next turn. On (0,0), off (10,0), off
        // (10,10) gives a curve to (10,5) and one back to (0,0), so 1 + 8 + 8 = 17 points.
        GlyfPointF r;
        if (i + 1 == pts.size()) {
            r = pts[0];
        } else if (on[i + 1]) {
            r = pts[++i];
        } else {
            r = Mid(q, pts[i + 1]);
        }
        for (int k = 1; k <= kCurveSteps; ++k) {
            const float t = static_cast<float>(k) / kCurveSteps;
            out.push_back({Quad(p.x, q.x, r.x, t), Quad(p.y, q.y, r.y, t)});
        }
        p = r;
    }
    // Fewer than three points enclose no area.
    if (out.size() >= 3) outline.push_back(std::move(out));
}

// Declared early because glyphs and composites call each other.
bool ParseGlyph(GlyfSource& src, int gid, const Transform& m, int depth, int& budget,
                std::vector<GlyfContour>& outline);

bool ParseComposite(GlyfSource& src, uint64_t at, const Transform& m, int depth, int& budget,
                    std::vector<GlyfContour>& outline) {
    // The outermost glyph has depth 0. Nesting past the limit adds no contours and is not reported
    // as a failure.
    if (depth > kMaxCompositeDepth) return true;
    const SfntBytes& in = src.in;
    // The first component record follows the contour count and the bounding box, 10 bytes in all.
    for (uint64_t p = at + 10;;) {
        if (!in.Holds(p, 4)) return false;
        const uint16_t flags = in.U16(p), component = in.U16(p + 2);
        p += 4;
        double arg1 = 0, arg2 = 0;
        if (flags & 0x0001) {
            if (!in.Holds(p, 4)) return false;
            arg1 = in.S16(p), arg2 = in.S16(p + 2), p += 4;
        } else {
            if (!in.Holds(p, 2)) return false;
            arg1 = static_cast<int8_t>(in.U8(p)), arg2 = static_cast<int8_t>(in.U8(p + 1)), p += 2;
        }
        double xs = 1, s01 = 0, s10 = 0, ys = 1;
        // Signed fixed point with 14 fraction bits: 0x6000 is 24576 / 16384 = 1.5 and 0xC000 is
        // -1.
        const auto f2dot14 = [&](uint64_t q) { return in.S16(q) / 16384.0; };
        if (flags & 0x0008) {
            if (!in.Holds(p, 2)) return false;
            xs = ys = f2dot14(p), p += 2;
        } else if (flags & 0x0040) {
            if (!in.Holds(p, 4)) return false;
            xs = f2dot14(p), ys = f2dot14(p + 2), p += 4;
        } else if (flags & 0x0080) {
            if (!in.Holds(p, 8)) return false;
            xs = f2dot14(p), s01 = f2dot14(p + 2), s10 = f2dot14(p + 4), ys = f2dot14(p + 6), p += 8;
        }
        // The arguments are a shift only under flag 0x0002; otherwise they are point numbers and
        // the shift stays 0.
        const double dx = (flags & 0x0002) ? arg1 : 0, dy = (flags & 0x0002) ? arg2 : 0;
        // The component's own matrix applies first, then m. The shift goes through m but not
        // through the component's scale: under an m that doubles, dx = 100 moves the part by 200.
        const Transform n{m.a * xs + m.c * s01, m.b * xs + m.d * s01,      m.a * s10 + m.c * ys,
                          m.b * s10 + m.d * ys, m.a * dx + m.c * dy + m.e, m.b * dx + m.d * dy + m.f};
        // The result is ignored on purpose, so one bad component does not lose the others. Only a
        // spent budget ends the glyph, and each composite above sees the same budget and stops
        // too.
        ParseGlyph(src, component, n, depth + 1, budget, outline);
        if (budget < 1) return false;
        if (!(flags & 0x0020)) return true;
    }
}

bool ReadSimplePoints(const SfntBytes& in, uint64_t p, uint32_t numPoints, std::vector<uint8_t>& flags,
                      std::vector<int32_t>& xs, std::vector<int32_t>& ys) {
    while (flags.size() < numPoints) {
        if (!in.Holds(p, 1)) return false;
        const uint8_t f = in.U8(p++);
        flags.push_back(f);
        if (f & 0x08) {
            if (!in.Holds(p, 1)) return false;
            // The repeat count is for further copies, so a count of 3 makes four equal flags. A
            // run that goes past numPoints is cut.
            for (uint32_t r = in.U8(p++); r > 0 && flags.size() < numPoints; --r) flags.push_back(f);
        }
    }
    // With the short bit set, one byte holds the distance and the other bit its sign. Without it,
    // the other bit means no change and no bytes, else a signed 16-bit step follows. For x, flag
    // 0x12 with byte 5 is +5, 0x02 is -5. At most 65,536 steps of -32,768 sum to the lowest
    // int32_t, so value cannot overflow.
    const auto readAxis = [&](uint8_t shortBit, uint8_t sameBit, std::vector<int32_t>& v) {
        int32_t value = 0;
        for (uint8_t f : flags) {
            if (f & shortBit) {
                if (!in.Holds(p, 1)) return false;
                const int32_t delta = in.U8(p++);
                value += (f & sameBit) ? delta : -delta;
            } else if (!(f & sameBit)) {
                if (!in.Holds(p, 2)) return false;
                value += in.S16(p), p += 2;
            }
            v.push_back(value);
        }
        return true;
    };
    // The y data starts where the x data ended; both calls move the same p, so their order
    // matters.
    return readAxis(0x02, 0x10, xs) && readAxis(0x04, 0x20, ys);
}

bool ParseSimple(const SfntBytes& in, uint64_t at, uint32_t n, const Transform& m, uint64_t& pointsLeft,
                 std::vector<GlyfContour>& outline) {
    if (!in.Holds(at + 10, 2ull * n)) return false;
    if (n == 0) return true;
    std::vector<uint32_t> ends(n);
    for (uint32_t k = 0; k < n; ++k) {
        ends[k] = in.U16(at + 10 + 2ull * k);
        // Ends may repeat but not fall, which makes the last one the largest, so the arrays sized
        // from it cover every contour.
        if (k > 0 && ends[k] < ends[k - 1]) return false;
    }
    const uint64_t instrAt = at + 10 + 2ull * n;
    if (!in.Holds(instrAt, 2)) return false;
    const uint16_t instrLength = in.U16(instrAt);
    if (!in.Holds(instrAt + 2, instrLength)) return false;
    std::vector<uint8_t> flags;
    std::vector<int32_t> xs, ys;
    if (!ReadSimplePoints(in, instrAt + 2 + instrLength, ends.back() + 1, flags, xs, ys)) return false;
    uint32_t first = 0;
    for (uint32_t end : ends) {
        // Contours of one point, and empty ones from a repeated end, are skipped here.
        if (end >= first + 1) {
            // At most one start point and the steps of a curve per point.
            const uint64_t most = 1 + kCurveSteps * (end - first + 2ull);
            if (most > pointsLeft) {
                // Zero tells ParseGlyph that the allowance ran out, as opposed to the glyph being
                // damaged.
                pointsLeft = 0;
                return false;
            }
            pointsLeft -= most;
            std::vector<GlyfPointF> pts;
            std::vector<bool> on;
            for (uint32_t i = first; i <= end; ++i) {
                const float x = static_cast<float>(xs[i]), y = static_cast<float>(ys[i]);
                pts.push_back({static_cast<float>(m.a * x + m.c * y + m.e),
                               static_cast<float>(m.b * x + m.d * y + m.f)});
                on.push_back(flags[i] & 0x01);
            }
            EmitContour(std::move(pts), std::move(on), outline);
        }
        first = end + 1;
    }
    return true;
}

bool ParseGlyph(GlyfSource& src, int gid, const Transform& m, int depth, int& budget,
                std::vector<GlyfContour>& outline) {
    // Every visit spends budget, failing ones too, so a composite can see
    // that its components ran dry.
    if (budget-- < 2) return false;
    // Component ids come straight from the font and get their only check here. Entry gid + 1 must
    // exist too, since it marks the end of the glyph.
    if (gid < 0 || static_cast<size_t>(gid) + 1 >= src.loca.size()) return false;
    const uint32_t start = src.loca[gid], end = src.loca[gid + 1];
    // Equal offsets mean a glyph without an outline, such as a blank, which is a success.
    if (start == end) return true;
    const uint64_t at = static_cast<uint64_t>(src.glyfOffset) + start;
    if (end > src.glyfLength || !src.in.Holds(at, 10)) return false;
    const int16_t contours = src.in.S16(at);
    // A negative contour count marks a composite.
    if (contours < 0) return ParseComposite(src, at, m, depth, budget, outline);
    if (ParseSimple(src.in, at, static_cast<uint32_t>(contours), m, src.pointsLeft, outline)) return true;
    // An outline out of points stops every composite above it too.
    if (src.pointsLeft == 0) budget = 0;
    return false;
}

}  // namespace

// The first record with the tag decides. Its offset must lie inside the program, but the length is
// returned as the record gives it, so callers have to test the bytes they read. On failure both
// are 0.
bool FindTable(std::string_view program, std::string_view tag, uint32_t& offset, uint32_t& length) {
    offset = length = 0;
    const SfntBytes in(program);
    if (in.Size() < 12 || tag.size() != 4) return false;
    const uint16_t count = in.U16(4);
    for (uint32_t i = 0; i < count && in.Holds(12 + 16ull * i, 16); ++i) {
        const uint64_t rec = 12 + 16ull * i;
        if (program.substr(rec, 4) != tag) continue;
        if (in.U32(rec + 8) >= in.Size()) return false;
        offset = in.U32(rec + 8);
        length = in.U32(rec + 12);
        return true;
    }
    return false;
}

bool HasGlyfOutlines(std::string_view program) {
    return program.size() >= 12 && Find(program, "loca").found && Find(program, "glyf").found;
}

// On false, out may already hold the units, advance, box and some contours.
bool GlyfOutline(std::string_view program, int gid, GlyfOutlineResult& out) {
    out = GlyfOutlineResult{};
    GlyfSource src{SfntBytes(program), 0, 0, {}, kMaxOutlinePoints};
    const SfntBytes& in = src.in;
    const Table head = Find(program, "head"), maxp = Find(program, "maxp");
    const Table loca = Find(program, "loca"), glyf = Find(program, "glyf");
    if (in.Size() < 12 || !head.found || !maxp.found || !loca.found || !glyf.found) return false;
    if (!in.Holds(head.offset, 54)) return false;
    // A zero here would break callers that divide by it, so 1000 stands in.
    out.unitsPerEm = in.U16(head.offset + 18) ? in.U16(head.offset + 18) : 1000;
    if (!in.Holds(maxp.offset + 4, 2)) return false;
    const uint32_t numGlyphs = in.U16(maxp.offset + 4);
    if (gid < 0 || static_cast<uint32_t>(gid) >= numGlyphs) return false;
    const bool longLoca = in.U16(head.offset + 50) != 0;
    // One entry more than there are glyphs, because the last glyph needs an end offset.
    if (!in.Holds(loca.offset, (longLoca ? 4ull : 2ull) * (numGlyphs + 1))) return false;
    // Short entries hold half the byte offset: 100 means byte 200.
    for (uint32_t i = 0; i <= numGlyphs; ++i)
        src.loca.push_back(longLoca ? in.U32(loca.offset + 4ull * i) : in.U16(loca.offset + 2ull * i) * 2u);
    src.glyfOffset = glyf.offset;
    src.glyfLength = glyf.length;

    const Table hhea = Find(program, "hhea"), hmtx = Find(program, "hmtx");
    if (hhea.found && hmtx.found && in.Holds(hhea.offset, 36) && in.U16(hhea.offset + 34) != 0) {
        // Glyphs past the last full metric share its advance: with 3 metrics, glyph 10 uses metric
        // 2. The nonzero test above keeps the subtraction from wrapping.
        const uint32_t metric = std::min<uint32_t>(gid, in.U16(hhea.offset + 34) - 1u);
        if (in.Holds(hmtx.offset + 4ull * metric, 2)) out.advance = in.U16(hmtx.offset + 4ull * metric);
    }
    const uint64_t at = static_cast<uint64_t>(glyf.offset) + src.loca[gid];
    // The box is the one stored in the glyph header, not one measured from the contours. A blank
    // glyph has no header, and its offset leads to the next glyph's data.
    if (src.loca[gid] != src.loca[gid + 1] && in.Holds(at, 10)) {
        out.xMin = in.S16(at + 2), out.yMin = in.S16(at + 4);
        out.xMax = in.S16(at + 6), out.yMax = in.S16(at + 8);
    }
    int budget = kVisitBudget;
    return ParseGlyph(src, gid, Transform{}, 0, budget, out.contours);
}

// The list holds one advance per full metric and may be shorter than the glyph count; ids past its
// end take the last entry. unitsPerEm can already be set when the result is false.
bool GlyfAdvanceTable(std::string_view program, int& unitsPerEm, std::vector<uint16_t>& advances) {
    advances.clear();
    unitsPerEm = 0;
    const SfntBytes in(program);
    const Table head = Find(program, "head"), hhea = Find(program, "hhea"), hmtx = Find(program, "hmtx");
    if (!head.found || !hhea.found || !hmtx.found) return false;
    if (!in.Holds(head.offset, 54) || !in.Holds(hhea.offset, 36)) return false;
    unitsPerEm = in.U16(head.offset + 18) ? in.U16(head.offset + 18) : 1000;
    const uint16_t longs = in.U16(hhea.offset + 34);
    if (longs == 0 || !in.Holds(hmtx.offset, 4ull * longs)) return false;
    for (uint32_t i = 0; i < longs; ++i) advances.push_back(in.U16(hmtx.offset + 4ull * i));
    return true;
}

namespace {

// Returns glyph 0 for a code the subtable does not map and for a format or range that cannot be
// read.
int LookupSubtable(const SfntBytes& in, uint64_t sub, uint32_t code) {
    if (!in.Holds(sub, 4)) return 0;
    switch (in.U16(sub)) {
        case 0:
            return code <= 255 && in.Holds(sub + 6, 256) ? in.U8(sub + 6 + code) : 0;
        case 4: {
            const uint16_t segX2 = in.U16(sub + 6);
            // segX2 is twice the segment count, the byte size of each of four parallel arrays. For
            // segX2 = 8 the ends start at 14, the starts at 24, the deltas at 32 and the range
            // offsets at 40, so holding the last array holds them all.
            if (!in.Holds(sub, 14) || segX2 < 2 || !in.Holds(sub + 16 + 3ull * segX2, segX2)) return 0;
            for (uint32_t i = 0; i < segX2 / 2u; ++i) {
                // Segments are sorted by end code, so the first one ending at or after the code is
                // the only candidate, and a start beyond it means a gap.
                if (in.U16(sub + 14 + 2ull * i) < code) continue;
                const uint32_t start = in.U16(sub + 16 + segX2 + 2ull * i);
                if (start > code) return 0;
                const uint16_t delta = in.U16(sub + 16 + 2ull * segX2 + 2ull * i);
                const uint64_t rangeAt = sub + 16 + 3ull * segX2 + 2ull * i;
                const uint16_t range = in.U16(rangeAt);
                // The delta works modulo 65,536: code 0x41 with delta 0xFFC4 is 0x10005, so glyph
                // 5.
                if (range == 0) return (code + delta) & 0xFFFF;
                // The range offset counts from its own position in the array, not from the
                // subtable.
                const uint64_t glyphAt = rangeAt + range + 2ull * (code - start);
                if (!in.Holds(glyphAt, 2)) return 0;
                const uint16_t g = in.U16(glyphAt);
                // A stored 0 means no glyph and must not have the delta added.
                return g ? (g + delta) & 0xFFFF : 0;
            }
            return 0;
        }
        case 6: {
            const uint32_t first = in.U16(sub + 6), count = in.U16(sub + 8);
            if (code < first || code >= first + count || !in.Holds(sub + 10, 2ull * count)) return 0;
            return in.U16(sub + 10 + 2ull * (code - first));
        }
        case 12: {
            // The group count is cut to what the remaining bytes can hold, so a damaged count
            // cannot drive the loop past the end.
            const uint64_t fit = in.Size() > sub + 16 ? (in.Size() - sub - 16) / 12 : 0;
            const uint64_t groups = std::min<uint64_t>(in.U32(sub + 12), fit);
            for (uint64_t i = 0; i < groups; ++i) {
                const uint64_t g = sub + 16 + 12 * i;
                // A glyph id past what an int holds is no glyph.
                if (code >= in.U32(g) && code <= in.U32(g + 4))
                    return TryCast<int>(uint64_t{in.U32(g + 8)} + (code - in.U32(g))).value_or(0);
            }
            return 0;
        }
        default:
            return 0;
    }
}

// Ranks encodings, full Unicode first and Mac Roman last. Any other pair scores 0, which still
// beats the starting -1 and is used when nothing better exists.
int CmapScore(uint16_t platform, uint16_t encoding) {
    if (platform == 3 && encoding == 10) return 5;
    if (platform == 3 && encoding == 1) return 4;
    if (platform == 0) return 3;
    if (platform == 3 && encoding == 0) return 2;
    if (platform == 1 && encoding == 0) return 1;
    return 0;
}

}  // namespace

int CmapUnicodeToGID(std::string_view program, uint16_t code) {
    const SfntBytes in(program);
    const Table cmap = Find(program, "cmap");
    if (in.Size() < 12 || !cmap.found || in.U16(cmap.offset + 2) == 0) return 0;
    const uint16_t count = in.U16(cmap.offset + 2);
    int best = -1;
    uint64_t bestSub = 0;
    bool symbol = false;
    for (uint32_t i = 0; i < count && in.Holds(cmap.offset + 4 + 8ull * i, 8); ++i) {
        const uint64_t rec = cmap.offset + 4 + 8ull * i;
        const int score = CmapScore(in.U16(rec), in.U16(rec + 2));
        if (score <= best) continue;
        best = score;
        bestSub = cmap.offset + static_cast<uint64_t>(in.U32(rec + 4));
        symbol = in.U16(rec) == 3 && in.U16(rec + 2) == 0;
    }
    if (best < 0) return 0;
    const int g = LookupSubtable(in, bestSub, code);
    // Symbol fonts often place their characters at 0xF000 to 0xF0FF, so after a miss code 0x41 is
    // tried again as 0xF041.
    if (g == 0 && symbol) return LookupSubtable(in, bestSub, 0xF000u + (code & 0xFFu));
    return g;
}

}  // namespace zorva
