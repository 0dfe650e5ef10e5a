#pragma once

// Paths in device space (sub-pixels, y downward) and their scan conversion:
// an active-edge scanline fill that samples each row at sub-pixel centres
// and hands out the painted spans.

#include <cstdint>
#include <vector>

namespace zorva {

struct Pt {
    double x = 0;
    double y = 0;
};

struct SubPath {
    std::vector<Pt> pts;
    bool closed = false;  // ended by h, s, b or re: stroked with a join, not caps
};

using DevPath = std::vector<SubPath>;

enum class FillRule { kNonZero, kEvenOdd };

// Receives the painted sub-pixels of one row, columns x0 to x1 inclusive.
class SpanSink {
public:
    virtual ~SpanSink() = default;
    virtual void Span(int32_t y, int32_t x0, int32_t x1) = 0;
};

// Appends points approximating the cubic after p0 (p0 itself is not
// appended); splitting stops when the control points lie within a quarter
// sub-pixel of the chord or after 16 levels.
void FlattenCubicRec(const Pt& p0, const Pt& p1, const Pt& p2, const Pt& p3, std::vector<Pt>& out,
                     int32_t depth);

// Every sub-pixel (i, j) with rowLo <= j < rowHi and colLo <= i < colHi whose
// centre is inside the path by the rule goes to sink, row by row, spans in
// ascending order. Inside is half-open on both axes (a centre on a left or
// top edge is in, on a right or bottom edge out), so shapes without area
// paint nothing and abutting shapes share no sub-pixel. Every subpath is closed for filling; edges with
// coordinates that are not finite are left out.
void ScanPath(const DevPath& path, FillRule rule, int32_t rowLo, int32_t rowHi, int32_t colLo, int32_t colHi,
              SpanSink& sink);

struct PathBounds {
    double x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // empty when x0 > x1
};
PathBounds BoundsOf(const DevPath& path);

}  // namespace zorva
