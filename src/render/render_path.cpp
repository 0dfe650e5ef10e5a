#include "render/render_path.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "render/render_scratch.h"

namespace zorva {

namespace {

struct Edge {
    double x0, y0, x1, y1;  // y0 < y1
    double slope;           // dx per dy
    int32_t first, last;    // rows whose sample line crosses the edge
    int32_t dir;            // +1 downward, -1 upward
};

// A double row or column position clamped into int range before narrowing.
int32_t ClampToInt(double v) {
    if (!(v > -2.0e9)) return -2000000000;
    if (v > 2.0e9) return 2000000000;
    return static_cast<int32_t>(v);
}

}  // namespace

void FlattenCubicRec(const Pt& p0, const Pt& p1, const Pt& p2, const Pt& p3, std::vector<Pt>& out,
                     int32_t depth) {
    const double dx = p3.x - p0.x, dy = p3.y - p0.y;
    const double l2 = dx * dx + dy * dy;
    bool flat;
    if (!std::isfinite(l2) || !std::isfinite(p1.x + p1.y + p2.x + p2.y)) {
        flat = true;  // nothing sensible to split; the end point stands for it
    } else if (l2 > 1e-12) {
        const double c1 = std::fabs((p1.x - p0.x) * dy - (p1.y - p0.y) * dx);
        const double c2 = std::fabs((p2.x - p0.x) * dy - (p2.y - p0.y) * dx);
        flat = (c1 + c2) * (c1 + c2) <= l2 * 0.0625;
    } else {
        const double a = (p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y);
        const double b = (p2.x - p0.x) * (p2.x - p0.x) + (p2.y - p0.y) * (p2.y - p0.y);
        flat = a <= 0.0625 && b <= 0.0625;
    }
    if (depth <= 15 && !flat) {
        const Pt q0{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
        const Pt m{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
        const Pt r2{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
        const Pt q1{(q0.x + m.x) / 2, (q0.y + m.y) / 2};
        const Pt r1{(m.x + r2.x) / 2, (m.y + r2.y) / 2};
        const Pt s{(q1.x + r1.x) / 2, (q1.y + r1.y) / 2};
        FlattenCubicRec(p0, q0, q1, s, out, depth + 1);
        FlattenCubicRec(s, r1, r2, p3, out, depth + 1);
        return;
    }
    out.push_back(p3);
}

PathBounds BoundsOf(const DevPath& path) {
    PathBounds b;
    bool any = false;
    for (const SubPath& sp : path)
        for (const Pt& p : sp.pts) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            if (!any) {
                b.x0 = b.x1 = p.x;
                b.y0 = b.y1 = p.y;
                any = true;
            } else {
                b.x0 = std::min(b.x0, p.x);
                b.x1 = std::max(b.x1, p.x);
                b.y0 = std::min(b.y0, p.y);
                b.y1 = std::max(b.y1, p.y);
            }
        }
    return b;
}

namespace {

// Edges held at once by one band of rows: a path of millions of segments is
// scanned band by band, each band building only the edges that cross it.
constexpr size_t kBandEdges = size_t{1} << 18;
// Winding counts one band of a long path's rows holds at once.
constexpr size_t kBandCells = size_t{1} << 21;
// Points per piece of a subpath whose row extent lets a band skip it.
constexpr size_t kPiecePoints = 4096;

// The edge from a to b over the rows of [rowLo, rowHi) whose sample line it
// crosses; false when it crosses none.
bool MakeEdge(const Pt& a, const Pt& b, int32_t rowLo, int32_t rowHi, Edge& e) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
    if (a.y == b.y) return false;  // horizontal edges never cross a sample line
    if (a.y < b.y) {
        e = {a.x, a.y, b.x, b.y, 0, 0, 0, 1};
    } else {
        e = {b.x, b.y, a.x, a.y, 0, 0, 0, -1};
    }
    // Rows j whose centre j + 0.5 lies in [y0, y1).
    const double f = std::ceil(e.y0 - 0.5);
    const double l = std::ceil(e.y1 - 0.5) - 1;
    if (l < rowLo || f >= rowHi || f > l) return false;
    e.first = std::max(rowLo, ClampToInt(f));
    e.last = std::min(rowHi - 1, ClampToInt(l));
    e.slope = (e.x1 - e.x0) / (e.y1 - e.y0);
    return std::isfinite(e.slope);
}

// The subpaths and points of a path, as the scan reads them: Edges calls
// fn(a, b) for edges from..to-1 of subpath s (edge k runs from point k to
// point k + 1, the last back to the first), Cut gives where a piece that
// starts at from ends.
struct DevView {
    const DevPath& p;
    size_t Subs() const { return p.size(); }
    // Whether all its edges fit in one band.
    bool Short() const {
        size_t segments = 0;
        for (const SubPath& sp : p)
            if (sp.pts.size() >= 2) segments += sp.pts.size();
        return segments <= kBandEdges;
    }
    size_t Count(size_t s) const { return p[s].pts.size(); }
    size_t Cut(size_t s, size_t from) const { return std::min(Count(s), from + kPiecePoints); }
    template <class Fn>
    void Edges(size_t s, size_t from, size_t to, Fn fn) const {
        const std::vector<Pt>& pts = p[s].pts;
        for (size_t k = from; k < to; ++k) fn(pts[k], pts[k + 1 < pts.size() ? k + 1 : 0]);
    }
};

struct CompactView {
    const CompactPath& p;
    size_t Subs() const { return p.Subs().size(); }
    // Compact paths are long: they go band by band.
    bool Short() const { return false; }
    size_t Count(size_t s) const { return p.Subs()[s].count; }
    // Pieces end at the blocks of the store, so each starts near a full
    // position.
    size_t Cut(size_t s, size_t from) const {
        const size_t at = p.Subs()[s].first + from;
        const size_t end = (at / CompactPath::kBlock + 1) * CompactPath::kBlock;
        return std::min(Count(s), end - p.Subs()[s].first);
    }
    template <class Fn>
    void Edges(size_t s, size_t from, size_t to, Fn fn) const {
        const CompactPath::Sub& sub = p.Subs()[s];
        const bool closes = to == sub.count;
        bool have = false;
        Pt prev;
        p.Walk(sub, from, closes ? to : to + 1, [&](const Pt& q) {
            if (have) fn(prev, q);
            prev = q;
            have = true;
        });
        if (closes && have) fn(prev, Pt{sub.x / 256.0, sub.y / 256.0});
    }
};

// A run of edges of one subpath (from..to-1) and the rows its points span,
// so a band visits only the pieces that reach it.
struct Piece {
    size_t sub, from, to;
    double y0, y1;
};

template <class View>
void PiecesOf(const View& v, std::vector<Piece>& pieces) {
    pieces.clear();
    for (size_t s = 0; s < v.Subs(); ++s) {
        const size_t n = v.Count(s);
        if (n < 2) continue;
        for (size_t from = 0; from < n;) {
            Piece p{s, from, v.Cut(s, from), HUGE_VAL, -HUGE_VAL};
            v.Edges(s, p.from, p.to, [&](const Pt& a, const Pt& b) {
                // An edge through a point that is not finite is left out.
                if (!std::isfinite(a.y) || !std::isfinite(b.y)) return;
                p.y0 = std::min({p.y0, a.y, b.y});
                p.y1 = std::max({p.y1, a.y, b.y});
            });
            from = p.to;
            pieces.push_back(p);
        }
    }
}

// Buffers of one scan, kept by the thread between paths.
struct ScanScratch {
    std::vector<Edge> edges;
    std::vector<Piece> pieces;
    std::vector<size_t> active;
    std::vector<double> xs;
    std::vector<std::pair<double, size_t>> order;  // a row sorted outright
    std::vector<Edge> sorted;                      // the edges by their first row
    std::vector<uint32_t> rowCount;
    std::vector<int32_t> cells;  // a long path's winding counts of one band
    // A long path's buffers go back, so a thread keeps only what ordinary
    // paths need.
    void Trim() {
        constexpr size_t kKeep = size_t{1} << 14;
        if (edges.capacity() > kKeep) std::vector<Edge>().swap(edges);
        if (active.capacity() > kKeep) std::vector<size_t>().swap(active);
        if (xs.capacity() > kKeep) std::vector<double>().swap(xs);
        if (pieces.capacity() > kKeep) std::vector<Piece>().swap(pieces);
        if (order.capacity() > kKeep) std::vector<std::pair<double, size_t>>().swap(order);
        if (sorted.capacity() > kKeep) std::vector<Edge>().swap(sorted);
        if (rowCount.capacity() > kKeep) std::vector<uint32_t>().swap(rowCount);
        if (cells.capacity() > kKeep) std::vector<int32_t>().swap(cells);
    }
};

constexpr size_t kSortCopyEdges = size_t{1} << 11;

// The edges in the order of the row they start on. Counting them per row
// costs the rows they span, which the scan walks anyway; a few edges over
// very many rows are sorted outright.
void SortByFirstRow(ScanScratch& sc) {
    std::vector<Edge>& edges = sc.edges;
    int32_t lo = edges.front().first, hi = lo;
    bool sorted = true;
    for (size_t k = 1; k < edges.size(); ++k) {
        sorted = sorted && edges[k - 1].first <= edges[k].first;
        lo = std::min(lo, edges[k].first);
        hi = std::max(hi, edges[k].first);
    }
    if (sorted) return;
    const uint64_t rows = static_cast<uint64_t>(int64_t{hi} - lo) + 1;
    // A long path's band sorts in place: a second copy of its edges would
    // add to the memory the bands bound.
    if (rows > 4 * edges.size() + 4096 || edges.size() > kSortCopyEdges) {
        std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.first < b.first; });
        return;
    }
    std::vector<uint32_t>& at = sc.rowCount;
    at.assign(static_cast<size_t>(rows) + 1, 0);
    for (const Edge& e : edges) ++at[static_cast<size_t>(e.first - lo) + 1];
    for (size_t r = 1; r <= rows; ++r) at[r] += at[r - 1];
    std::vector<Edge>& out = sc.sorted;
    out.resize(edges.size());
    for (const Edge& e : edges) out[at[static_cast<size_t>(e.first - lo)]++] = e;
    // Copied back rather than swapped, so that the copy's buffer stays as
    // small as the paths it serves.
    std::copy(out.begin(), out.end(), edges.begin());
}

// The spans of one row from its sorted crossings, by the rule.
template <bool kNonZero>
void RowSpans(const std::vector<Edge>& edges, const std::vector<size_t>& active,
              const std::vector<double>& xs, int32_t row, int32_t colLo, int32_t colHi, SpanSink& sink) {
    int32_t wind = 0;
    double start = 0;
    // Spans of one row never share a column, so no sub-pixel is painted twice.
    double lastEnd = static_cast<double>(colLo) - 1;
    const size_t n = xs.size();
    for (size_t k = 0; k < n; ++k) {
        const double cx = xs[k];
        const bool wasIn = kNonZero ? wind != 0 : (wind & 1) != 0;
        wind += kNonZero ? edges[active[k]].dir : 1;
        const bool isIn = kNonZero ? wind != 0 : (wind & 1) != 0;
        if (!wasIn && isIn) {
            start = cx;
        } else if (wasIn && !isIn) {
            // Columns whose centre i + 0.5 lies in [start, cx): a span
            // without width paints nothing.
            const double a = std::max(std::ceil(start - 0.5), lastEnd + 1);
            const double b = std::min(std::ceil(cx - 0.5) - 1, static_cast<double>(colHi - 1));
            if (a <= b) {
                sink.Span(row, static_cast<int32_t>(a), static_cast<int32_t>(b));
                lastEnd = b;
            }
        }
    }
}

// Scans rows [rowLo, rowHi) of the edges, which all lie within them.
// The active edges stay ordered by their crossing of the previous row, so
// each row's crossings come nearly sorted and an insertion sort puts them
// in order in about one pass.
void ScanEdges(ScanScratch& sc, FillRule rule, int32_t rowHi, int32_t colLo, int32_t colHi, SpanSink& sink) {
    std::vector<Edge>& edges = sc.edges;
    if (edges.empty()) return;
    SortByFirstRow(sc);

    std::vector<size_t>& active = sc.active;
    std::vector<double>& xs = sc.xs;
    active.clear();
    xs.clear();
    size_t next = 0;
    int32_t row = edges.front().first;
    while (row < rowHi) {
        if (active.empty()) {
            if (next >= edges.size()) break;
            row = std::max(row, edges[next].first);
        }
        while (next < edges.size() && edges[next].first <= row) active.push_back(next++);
        const double yc = row + 0.5;
        size_t keep = 0;
        xs.resize(active.size());
        for (size_t k = 0; k < active.size(); ++k) {
            const size_t idx = active[k];
            const Edge& e = edges[idx];
            if (e.last < row) continue;
            xs[keep] = e.x0 + (yc - e.y0) * e.slope;
            active[keep++] = idx;
        }
        active.resize(keep);
        xs.resize(keep);
        // An insertion sort while the row's order is close to the last
        // one's; a row that moved much (many new edges, many crossings) is
        // sorted outright, so no row costs more than n log n.
        const size_t budget = 4 * keep + 64;
        size_t moves = 0;
        for (size_t i = 1; i < keep && moves <= budget; ++i) {
            const double x = xs[i];
            const size_t idx = active[i];
            size_t at = i;
            while (at > 0 && xs[at - 1] > x && moves++ <= budget) {
                xs[at] = xs[at - 1];
                active[at] = active[at - 1];
                --at;
            }
            xs[at] = x;
            active[at] = idx;
        }
        if (moves > budget) {
            std::vector<std::pair<double, size_t>>& order = sc.order;
            order.resize(keep);
            for (size_t k = 0; k < keep; ++k) order[k] = {xs[k], active[k]};
            std::sort(order.begin(), order.end(),
                      [](const std::pair<double, size_t>& a, const std::pair<double, size_t>& b) {
                          return a.first < b.first;
                      });
            for (size_t k = 0; k < keep; ++k) {
                xs[k] = order[k].first;
                active[k] = order[k].second;
            }
        }
        if (keep >= 2) {
            if (rule == FillRule::kNonZero) {
                RowSpans<true>(edges, active, xs, row, colLo, colHi, sink);
            } else {
                RowSpans<false>(edges, active, xs, row, colLo, colHi, sink);
            }
        }
        ++row;
        if (active.empty() && next >= edges.size()) break;
    }
}

template <class View>
void ScanView(const View& v, FillRule rule, int32_t rowLo, int32_t rowHi, int32_t colLo, int32_t colHi,
              SpanSink& sink) {
    if (rowLo >= rowHi || colLo >= colHi) return;
    const ScratchLease<ScanScratch> lease;
    ScanScratch& sc = *lease;
    std::vector<Edge>& edges = sc.edges;
    if (v.Short()) {
        // A path that one band holds: its edges straight away, without
        // the survey of pieces that lets a band skip the rest.
        edges.clear();
        for (size_t s = 0; s < v.Subs(); ++s) {
            const size_t n = v.Count(s);
            if (n < 2) continue;
            v.Edges(s, 0, n, [&](const Pt& a, const Pt& b) {
                Edge e;
                if (MakeEdge(a, b, rowLo, rowHi, e)) edges.push_back(e);
            });
        }
        ScanEdges(sc, rule, rowHi, colLo, colHi, sink);
        return;
    }
    std::vector<Piece>& pieces = sc.pieces;
    PiecesOf(v, pieces);
    // A long path: its crossings of each band of rows go into a count per
    // sub-pixel of the band (the change of winding there), so no band holds
    // its edges; the winding of a sub-pixel is the sum of the counts up to
    // it in its row, whatever order the crossings came in, so the spans are
    // those the scan of all edges at once finds, by either rule. Bands are
    // cut so the counts stay within kBandCells.
    const int64_t cols = int64_t{colHi} - colLo;
    // The counts lie in tiles of kTileRows x kTileCols, so the crossings of
    // a steep edge on successive rows fall near each other in memory.
    constexpr int64_t kTileRows = 32, kTileCols = 16;
    const int64_t tilesAcross = (cols + 1 + kTileCols - 1) / kTileCols;
    const int64_t bandRows =
        std::max<int64_t>(1, static_cast<int64_t>(kBandCells) / (tilesAcross * kTileCols * kTileRows)) *
        kTileRows;
    const auto cell = [&](int64_t r, int64_t c) {
        return static_cast<size_t>(((r / kTileRows) * tilesAcross + c / kTileCols) * (kTileRows * kTileCols) +
                                   (r % kTileRows) * kTileCols + c % kTileCols);
    };
    std::vector<int32_t>& cells = sc.cells;
    for (int64_t lo64 = rowLo; lo64 < rowHi; lo64 += bandRows) {
        const int32_t lo = static_cast<int32_t>(lo64);
        const int32_t hi = static_cast<int32_t>(std::min<int64_t>(rowHi, lo64 + bandRows));
        bool any = false;
        for (const Piece& p : pieces) {
            // Rows j with centre j + 0.5 in [y0, y1): none of the band's.
            if (p.y1 < lo + 0.5 || p.y0 >= hi + 0.5) continue;
            v.Edges(p.sub, p.from, p.to, [&](const Pt& a, const Pt& b) {
                Edge e;
                if (!MakeEdge(a, b, lo, hi, e)) return;
                if (!any) {
                    cells.assign(static_cast<size_t>(bandRows * tilesAcross * kTileCols), 0);
                    any = true;
                }
                const int32_t add = rule == FillRule::kNonZero ? e.dir : 1;
                for (int32_t row = e.first; row <= e.last; ++row) {
                    const double x = e.x0 + (row + 0.5 - e.y0) * e.slope;
                    // The first column whose centre i + 0.5 is at or past x.
                    const double c = std::ceil(x - 0.5);
                    if (c >= colHi) continue;
                    const int64_t at = c <= colLo ? 0 : static_cast<int64_t>(c) - colLo;
                    cells[cell(row - lo, at)] += add;
                }
            });
        }
        if (!any) continue;
        for (int32_t row = lo; row < hi; ++row) {
            const int32_t* r = cells.data() + cell(row - lo, 0);
            int32_t wind = 0;
            int64_t start = -1;
            for (int64_t k = 0; k < cols; ++k) {
                wind += r[(k / kTileCols) * (kTileRows * kTileCols) + k % kTileCols];
                const bool in = rule == FillRule::kNonZero ? wind != 0 : (wind & 1) != 0;
                if (in && start < 0) {
                    start = k;
                } else if (!in && start >= 0) {
                    sink.Span(row, static_cast<int32_t>(colLo + start), static_cast<int32_t>(colLo + k - 1));
                    start = -1;
                }
            }
            if (start >= 0) sink.Span(row, static_cast<int32_t>(colLo + start), colHi - 1);
        }
    }
}

}  // namespace

void ScanPath(const DevPath& path, FillRule rule, int32_t rowLo, int32_t rowHi, int32_t colLo, int32_t colHi,
              SpanSink& sink) {
    ScanView(DevView{path}, rule, rowLo, rowHi, colLo, colHi, sink);
}

void ScanPath(const CompactPath& path, FillRule rule, int32_t rowLo, int32_t rowHi, int32_t colLo,
              int32_t colHi, SpanSink& sink) {
    ScanView(CompactView{path}, rule, rowLo, rowHi, colLo, colHi, sink);
}

void CompactPath::Begin() {
    if (open_) Finish(false);
    Sub sub;
    sub.first = points_;
    subs_.push_back(sub);
    open_ = true;
}

void CompactPath::Push(int64_t x, int64_t y) {
    if (points_ % kChunk == 0 && points_ / kChunk == chunks_.size())
        chunks_.push_back(std::make_unique<int16_t[]>(kChunk * 2));
    if (points_ % kBlock == 0) {
        heads_.push_back(x);
        heads_.push_back(y);
    }
    Sub& sub = subs_.back();
    int16_t* d = chunks_[points_ / kChunk].get() + (points_ % kChunk) * 2;
    if (sub.count == 0) {
        sub.x = x;
        sub.y = y;
        d[0] = d[1] = 0;  // a subpath starts from its own full position
    } else {
        d[0] = static_cast<int16_t>(x - lastX_);
        d[1] = static_cast<int16_t>(y - lastY_);
    }
    lastX_ = x;
    lastY_ = y;
    ++sub.count;
    ++points_;
}

void CompactPath::Extend(const Pt* pts, size_t n) {
    if (!open_) Begin();
    // Far beyond any surface; keeps the sums of steps inside 64 bits.
    constexpr double kFar = 4.0e15;
    for (size_t k = 0; k < n; ++k) {
        if (!std::isfinite(pts[k].x) || !std::isfinite(pts[k].y)) continue;
        const int64_t x = std::llround(std::clamp(pts[k].x * 256, -kFar, kFar));
        const int64_t y = std::llround(std::clamp(pts[k].y * 256, -kFar, kFar));
        if (subs_.back().count > 0) {
            // A step beyond 16 bits goes in pieces along the same line.
            const int64_t dx = x - lastX_, dy = y - lastY_;
            const int64_t far = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
            const int64_t steps = (far + 32766) / 32767;
            const int64_t x0 = lastX_, y0 = lastY_;
            for (int64_t i = 1; i < steps; ++i)
                Push(x0 + static_cast<int64_t>(static_cast<double>(dx) * i / steps),
                     y0 + static_cast<int64_t>(static_cast<double>(dy) * i / steps));
        }
        Push(x, y);
    }
}

void CompactPath::Finish(bool closed) {
    if (!open_) return;
    subs_.back().closed = closed;
    open_ = false;
}

void CompactPath::KeepFirst(size_t n) {
    if (n >= points_) return;
    while (!subs_.empty() && subs_.back().first >= n) subs_.pop_back();
    if (!subs_.empty() && subs_.back().first + subs_.back().count > n) {
        // A subpath cut short no longer ends where it began.
        subs_.back().count = n - subs_.back().first;
        subs_.back().closed = false;
    }
    points_ = n;
    heads_.resize(std::min(heads_.size(), (n + kBlock - 1) / kBlock * 2));
    open_ = false;
}

void CompactPath::Clear() {
    chunks_.clear();
    heads_.clear();
    subs_.clear();
    points_ = 0;
    open_ = false;
}

DevPath CompactPath::Expanded() const {
    DevPath out(subs_.size());
    for (size_t s = 0; s < subs_.size(); ++s) {
        out[s].closed = subs_[s].closed;
        out[s].pts.reserve(subs_[s].count);
        Walk(subs_[s], 0, subs_[s].count, [&](const Pt& q) { out[s].pts.push_back(q); });
    }
    return out;
}

}  // namespace zorva
