// A long path is stroked from its compact points band by band, never
// holding its whole outline. It must paint exactly the sub-pixels of
// stroking the whole expanded path and filling that outline (each cap and
// join, dashes, curves, closed and open subpaths, repeated points, thick
// and hairline widths, a pen stroked in its own space, a clip of runs),
// however small the bands and however often a band takes up the walk; and
// on a long path each band holds a bounded share of the outline.

#include "render/render_stroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "render/render_clip.h"
#include "render/render_path.h"

namespace {

using namespace zorva;

using RowSpan = std::array<int32_t, 3>;  // row, first column, last column

struct SpanList final : SpanSink {
    std::vector<RowSpan> spans;
    bool ascending = true;
    void Span(int32_t y, int32_t x0, int32_t x1) override {
        if (!spans.empty() && y < spans.back()[0]) ascending = false;
        spans.push_back({y, x0, x1});
    }
    // The painted sub-pixels as sorted runs, adjoining spans merged; twice
    // counts the sub-pixels painted more than once.
    std::vector<RowSpan> Covered(size_t& twice) const {
        std::vector<RowSpan> sorted = spans, out;
        std::sort(sorted.begin(), sorted.end());
        twice = 0;
        for (const RowSpan& s : sorted) {
            if (!out.empty() && out.back()[0] == s[0] && s[1] <= out.back()[2] + 1) {
                if (s[1] <= out.back()[2]) twice += static_cast<size_t>(std::min(s[2], out.back()[2]) - s[1] + 1);
                out.back()[2] = std::max(out.back()[2], s[2]);
            } else {
                out.push_back(s);
            }
        }
        return out;
    }
};

// The pen's space of a device matrix, as the renderer builds it for a pen
// that the matrix does not keep round.
PenSpace PenOf(double a, double b, double c, double d) {
    const double det = a * d - b * c;
    const double k = std::sqrt(std::fabs(det));
    PenSpace pen;
    pen.toPen = {d / det * k, -b / det * k, -c / det * k, a / det * k};
    pen.toDevice = {a / k, b / k, c / k, d / k};
    return pen;
}

// The reference: the whole expanded path stroked at once.
DevPath WholeOutline(const CompactPath& path, const StrokeStyle& style, const PenSpace* pen) {
    DevPath dev = path.Expanded();
    if (!pen) return StrokeOutline(dev, style);
    const Linear2& t = pen->toPen;
    for (SubPath& sp : dev)
        for (Pt& p : sp.pts) p = {t.a * p.x + t.c * p.y, t.b * p.x + t.d * p.y};
    DevPath out = StrokeOutline(dev, style);
    const Linear2& f = pen->toDevice;
    for (SubPath& sp : out)
        for (Pt& p : sp.pts) p = {f.a * p.x + f.c * p.y, f.b * p.x + f.d * p.y};
    return out;
}

// Paths in device sub-pixels.
struct PathBuilder {
    DevPath path;
    PathBuilder& Move(double x, double y) {
        path.push_back({});
        path.back().pts.push_back({x, y});
        return *this;
    }
    PathBuilder& Line(double x, double y) {
        path.back().pts.push_back({x, y});
        return *this;
    }
    PathBuilder& Curve(double x1, double y1, double x2, double y2, double x3, double y3) {
        FlattenCubicRec(path.back().pts.back(), {x1, y1}, {x2, y2}, {x3, y3}, path.back().pts, 0);
        return *this;
    }
    // As the renderer closes a subpath: back to its first point.
    PathBuilder& Close() {
        path.back().pts.push_back(path.back().pts.front());
        path.back().closed = true;
        return *this;
    }
};

CompactPath Compact(const DevPath& path) {
    CompactPath c;
    for (const SubPath& sp : path) c.Append(sp);
    return c;
}

StrokeStyle Style(double halfWidth, int32_t cap, int32_t join, std::vector<double> dash = {}, double phase = 0,
                  double miterLimit = 10) {
    StrokeStyle s;
    s.halfWidth = halfWidth;
    s.cap = cap;
    s.join = join;
    s.dash = std::move(dash);
    s.dashPhase = phase;
    s.miterLimit = miterLimit;
    return s;
}

ClipRegion RectClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ClipRegion c;
    c.x0 = x0;
    c.y0 = y0;
    c.x1 = x1;
    c.y1 = y1;
    return c;
}

// A diamond of visible runs around (cx, cy), two runs a row with a gap in
// the middle, inside the rectangle of the given radius.
ClipRegion DiamondClip(int32_t cx, int32_t cy, int32_t r) {
    ClipRegion c = RectClip(cx - r, cy - r, cx + r, cy + r);
    c.rowStart.push_back(0);
    for (int32_t y = c.y0; y < c.y1; ++y) {
        const int32_t half = r - std::abs(y - cy);
        if (half > 4) {
            c.runs.insert(c.runs.end(), {cx - half, cx - 2, cx + 2, cx + half});
        }
        c.rowStart.push_back(static_cast<uint32_t>(c.runs.size()));
    }
    return c;
}

struct Case {
    std::string name;
    DevPath path;
    StrokeStyle style;
    bool pen = false;  // stroked in the pen's space of an oblique, stretched matrix
    bool runsClip = false;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const auto zigzag = [] {
        PathBuilder b;
        b.Move(20, 40);
        for (int i = 1; i <= 12; ++i) b.Line(20 + 17 * i, i % 2 ? 150 - 3 * i : 40 + 5 * i);
        return b.path;
    };
    cases.push_back({"butt caps, miter joins", zigzag(), Style(6, 0, 0)});
    cases.push_back({"round caps, round joins", zigzag(), Style(7.5, 1, 1)});
    cases.push_back({"square caps, bevel joins", zigzag(), Style(5, 2, 2)});
    cases.push_back({"miters past the limit are bevelled", zigzag(), Style(9, 0, 0, {}, 0, 1.5)});
    cases.push_back({"hairline", zigzag(), Style(0.5, 0, 0)});
    cases.push_back({"thick", zigzag(), Style(24, 2, 0)});

    const auto shapes = [] {
        PathBuilder b;
        // A closed triangle, a closed curve, an open curve, and a subpath
        // marked closed whose last point does not meet its first.
        b.Move(40, 30).Line(220, 60).Line(90, 200).Close();
        b.Move(160, 120).Curve(240, 60, 300, 180, 250, 240).Curve(200, 300, 120, 260, 160, 120).Close();
        b.Move(30, 260).Curve(80, 180, 150, 340, 260, 250);
        b.Move(280, 30).Line(320, 90).Line(270, 110);
        b.path.back().closed = true;
        return b.path;
    };
    cases.push_back({"closed and open, miter", shapes(), Style(5, 0, 0)});
    cases.push_back({"closed and open, round", shapes(), Style(4, 1, 1)});
    cases.push_back({"dashed", shapes(), Style(3, 0, 0, {18, 7}, 5)});
    cases.push_back({"dashed, round caps, odd pattern", shapes(), Style(3.5, 1, 1, {12, 4, 2}, 31)});
    cases.push_back({"zero-length dashes are dots", shapes(), Style(4, 1, 1, {0, 11})});
    cases.push_back({"zero-length dashes, square caps", shapes(), Style(4, 2, 2, {0, 9}, 3)});
    cases.push_back({"negative phase", zigzag(), Style(3, 2, 0, {14, 6}, -9)});
    cases.push_back({"a dash too fine is drawn solid", shapes(), Style(3, 0, 1, {1e-5, 1e-5})});

    const auto degenerate = [] {
        PathBuilder b;
        // A dot (m x y l x y), a lone m, repeated points inside a line, a
        // closed subpath of two points, and a zero-length closed one.
        b.Move(50, 50).Line(50, 50);
        b.Move(90, 90);
        b.Move(100, 40).Line(140, 60).Line(140, 60).Line(140, 60).Line(180, 30).Line(180, 30);
        b.Move(60, 150).Line(160, 170).Close();
        b.Move(200, 150).Line(200, 150).Close();
        b.Move(230, 60).Line(290, 60).Line(230, 60.001);
        return b.path;
    };
    cases.push_back({"degenerate, round", degenerate(), Style(5, 1, 1)});
    cases.push_back({"degenerate, square", degenerate(), Style(5, 2, 0)});
    cases.push_back({"degenerate, butt", degenerate(), Style(5, 0, 2)});
    cases.push_back({"degenerate, dashed", degenerate(), Style(3, 1, 0, {9, 5}, 2)});

    cases.push_back({"pen space", shapes(), Style(4, 1, 1), true});
    cases.push_back({"pen space, dashed, miter", zigzag(), Style(5, 2, 0, {15, 5}, 4), true});
    cases.push_back({"through a clip of runs", shapes(), Style(6, 1, 0, {20, 6}), false, true});
    cases.push_back({"pen space through a clip of runs", zigzag(), Style(6, 0, 1), true, true});
    return cases;
}

TEST(CompactStroke, BandsPaintTheSubPixelsOfTheWholeStroke) {
    // Default bands (one), then bands of a few polygons resuming at every
    // point, then at every few points.
    const std::array<std::array<size_t, 2>, 3> limits{{{0, 0}, {16, 1}, {24, 3}}};
    const PenSpace pen = PenOf(0.9, 0.45, -0.8, 1.7);
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const CompactPath path = Compact(c.path);
        const PenSpace* p = c.pen ? &pen : nullptr;
        const ClipRegion clip = c.runsClip ? DiamondClip(170, 160, 150) : RectClip(0, 0, 400, 400);
        SpanList whole;
        FillThroughClip(WholeOutline(path, c.style, p), FillRule::kNonZero, clip, whole);
        size_t twice = 0;
        const std::vector<RowSpan> expected = whole.Covered(twice);
        ASSERT_GT(expected.size(), 10u);
        for (const auto& limit : limits) {
            SCOPED_TRACE("band vertices " + std::to_string(limit[0]) + ", piece points " +
                         std::to_string(limit[1]));
            CompactStrokeWork work;
            work.bandVertices = limit[0];
            work.piecePoints = limit[1];
            SpanList banded;
            StrokeCompactThroughClip(path, c.style, p, clip, banded, &work);
            EXPECT_TRUE(banded.ascending);
            EXPECT_TRUE(banded.Covered(twice) == expected);
            EXPECT_EQ(twice, 0u);
            if (limit[0] > 0) {
                EXPECT_GE(work.bands, 2u);
            }
        }
    }
}

TEST(CompactStroke, EmptyPathsAndClipsPaintNothing) {
    SpanList spans;
    StrokeCompactThroughClip(CompactPath{}, Style(3, 1, 1), nullptr, RectClip(0, 0, 100, 100), spans);
    const CompactPath dot = Compact(PathBuilder{}.Move(50, 50).Line(50, 50).path);
    StrokeCompactThroughClip(dot, Style(3, 1, 1), nullptr, RectClip(0, 0, 0, 100), spans);
    // Wholly outside the clip's rows.
    StrokeCompactThroughClip(dot, Style(3, 1, 1), nullptr, RectClip(0, 200, 100, 300), spans);
    EXPECT_TRUE(spans.spans.empty());
}

// A wave sweeping back and forth over rows of a page, one short curve at a
// time, in a single open subpath.
DevPath Sweep(int rows, int curvesPerRow) {
    PathBuilder b;
    b.Move(10, 10);
    for (int k = 0; k < rows; ++k) {
        const double y = 10 + 6.0 * k;
        for (int i = 0; i < curvesPerRow; ++i) {
            const double x0 = k % 2 == 0 ? 10 + 2.0 * i : 10 + 2.0 * (curvesPerRow - i);
            const double x1 = k % 2 == 0 ? x0 + 2 : x0 - 2;
            b.Curve(x0 + (x1 - x0) / 3, y - 2.5, x0 + 2 * (x1 - x0) / 3, y + 2.5, x1, y);
        }
        b.Line(b.path.back().pts.back().x, y + 6);
    }
    return b.path;
}

TEST(CompactStroke, ALongPathIsStrokedWithBoundedBands) {
    const CompactPath path = Compact(Sweep(100, 300));
    ASSERT_GT(path.Points(), 150000u);
    const ClipRegion clip = RectClip(0, 0, 700, 700);
    for (const StrokeStyle& style : {Style(1.5, 0, 0), Style(1.2, 1, 1, {5, 3}, 1)}) {
        SCOPED_TRACE(style.dash.empty() ? "solid" : "dashed");
        CompactStrokeWork work;
        SpanList banded;
        StrokeCompactThroughClip(path, style, nullptr, clip, banded, &work);
        EXPECT_TRUE(banded.ascending);

        // The work: many bands, none holding much more than its share of
        // the outline, and each point walked by few bands.
        EXPECT_GT(work.bands, 5u);
        EXPECT_LE(work.maxBandVertices, size_t{2} << 18);
        EXPECT_LE(work.pointsWalked, 3 * path.Points());
        // The whole outline (three or more vertices a polygon) is many
        // times what one band held.
        EXPECT_GT(work.polygons, work.maxBandVertices);

        SpanList whole;
        FillThroughClip(WholeOutline(path, style, nullptr), FillRule::kNonZero, clip, whole);
        size_t twice = 0;
        const std::vector<RowSpan> expected = whole.Covered(twice);
        EXPECT_TRUE(banded.Covered(twice) == expected);
        EXPECT_EQ(twice, 0u);
    }
}

}  // namespace
