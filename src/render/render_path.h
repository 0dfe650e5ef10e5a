#pragma once

// Paths in device space (sub-pixels, y downward) and their scan conversion:
// an active-edge scanline fill that samples each row at sub-pixel centres
// and hands out the painted spans.

#include <cstddef>
#include <cstdint>
#include <memory>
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
    // Every row y0 to y1 painted from column x0 to x1 (all inclusive), as
    // that many spans; sinks that can take a block whole override it.
    virtual void Block(int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
        for (int32_t y = y0; y <= y1; ++y) {
            Span(y, x0, x1);
            if (y == INT32_MAX) break;
        }
    }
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

// A path too long to keep as points of doubles (a million points and
// more): each point a step of two 16-bit numbers in 1/256 sub-pixel from the
// one before, with a full position at the start of every subpath and every
// kBlock points; a step too long for 16 bits goes in pieces along the same
// line. About a quarter of the bytes, and it grows in blocks without
// copying. Points that are not finite are left out.
class CompactPath {
public:
    static constexpr size_t kBlock = 4096;
    struct Sub {
        size_t first = 0;  // index of its first point
        size_t count = 0;
        bool closed = false;
        int64_t x = 0, y = 0;  // its first point
    };

    bool Empty() const { return subs_.empty(); }
    size_t Points() const { return points_; }
    const std::vector<Sub>& Subs() const { return subs_; }
    // Starts a new subpath; Extend adds points to it, Finish ends it.
    void Begin();
    void Extend(const Pt* pts, size_t n);
    void Finish(bool closed);
    void Append(const SubPath& sub) {
        Begin();
        Extend(sub.pts.data(), sub.pts.size());
        Finish(sub.closed);
    }
    void Clear();
    // Keeps the first n points (and the subpaths they begin), dropping the
    // rest.
    void KeepFirst(size_t n);
    // Calls fn(point) for points from..to-1 of subpath s, in order.
    template <class Fn>
    void Walk(const Sub& s, size_t from, size_t to, Fn fn) const {
        if (from >= to) return;
        const size_t at = s.first + from;
        size_t anchor = at / kBlock * kBlock;
        int64_t x, y;
        if (anchor <= s.first) {
            anchor = s.first;
            x = s.x;
            y = s.y;
        } else {
            x = heads_[anchor / kBlock * 2];
            y = heads_[anchor / kBlock * 2 + 1];
        }
        for (size_t i = anchor + 1; i <= at; ++i) Step(i, x, y);
        fn(ToPt(x, y));
        for (size_t i = at + 1; i < s.first + to; ++i) {
            Step(i, x, y);
            fn(ToPt(x, y));
        }
    }
    // The path as points of doubles, for the work that needs them (strokes,
    // clips, patterns).
    DevPath Expanded() const;

private:
    static constexpr size_t kChunk = size_t{1} << 16;  // points per allocation
    static Pt ToPt(int64_t x, int64_t y) { return {x / 256.0, y / 256.0}; }
    void Step(size_t i, int64_t& x, int64_t& y) const {
        const int16_t* d = chunks_[i / kChunk].get() + (i % kChunk) * 2;
        x += d[0];
        y += d[1];
    }
    void Push(int64_t x, int64_t y);
    std::vector<std::unique_ptr<int16_t[]>> chunks_;
    std::vector<int64_t> heads_;  // the position of every kBlock-th point
    std::vector<Sub> subs_;
    size_t points_ = 0;
    int64_t lastX_ = 0, lastY_ = 0;
    bool open_ = false;
};

// ScanPath for a compact path.
void ScanPath(const CompactPath& path, FillRule rule, int32_t rowLo, int32_t rowHi, int32_t colLo,
              int32_t colHi, SpanSink& sink);

struct PathBounds {
    double x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // empty when x0 > x1
};
PathBounds BoundsOf(const DevPath& path);

}  // namespace zorva
