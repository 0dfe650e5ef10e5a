#include "render/render_path.h"

#include <algorithm>
#include <cmath>

namespace zorva {

namespace {

struct Edge {
    double x0, y0, x1, y1;  // y0 < y1
    double slope;           // dx per dy
    int32_t first, last;    // rows whose sample line crosses the edge
    int32_t dir;            // +1 downward, -1 upward
};

struct Crossing {
    double x;
    int32_t dir;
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

void ScanPath(const DevPath& path, FillRule rule, int32_t rowLo, int32_t rowHi, int32_t colLo, int32_t colHi,
              SpanSink& sink) {
    if (rowLo >= rowHi || colLo >= colHi) return;
    std::vector<Edge> edges;
    auto addEdge = [&](const Pt& a, const Pt& b) {
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
        if (a.y == b.y) return;  // horizontal edges never cross a sample line
        Edge e;
        if (a.y < b.y) {
            e = {a.x, a.y, b.x, b.y, 0, 0, 0, 1};
        } else {
            e = {b.x, b.y, a.x, a.y, 0, 0, 0, -1};
        }
        // Rows j whose centre j + 0.5 lies in [y0, y1).
        const double f = std::ceil(e.y0 - 0.5);
        const double l = std::ceil(e.y1 - 0.5) - 1;
        if (l < rowLo || f >= rowHi || f > l) return;
        e.first = std::max(rowLo, ClampToInt(f));
        e.last = std::min(rowHi - 1, ClampToInt(l));
        e.slope = (e.x1 - e.x0) / (e.y1 - e.y0);
        if (!std::isfinite(e.slope)) return;
        edges.push_back(e);
    };
    for (const SubPath& sp : path) {
        const size_t n = sp.pts.size();
        if (n < 2) continue;
        for (size_t k = 0; k + 1 < n; ++k) addEdge(sp.pts[k], sp.pts[k + 1]);
        addEdge(sp.pts[n - 1], sp.pts[0]);
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.first < b.first; });

    std::vector<size_t> active;
    std::vector<Crossing> xs;
    size_t next = 0;
    int32_t row = edges.front().first;
    while (row < rowHi) {
        if (active.empty()) {
            if (next >= edges.size()) break;
            row = std::max(row, edges[next].first);
        }
        while (next < edges.size() && edges[next].first <= row) active.push_back(next++);
        const double yc = row + 0.5;
        xs.clear();
        size_t keep = 0;
        for (size_t idx : active) {
            const Edge& e = edges[idx];
            if (e.last < row) continue;
            active[keep++] = idx;
            xs.push_back({e.x0 + (yc - e.y0) * e.slope, e.dir});
        }
        active.resize(keep);
        if (xs.size() >= 2) {
            std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            int32_t wind = 0;
            double start = 0;
            // Spans of one row never share a column, so no sub-pixel is painted twice.
            double lastEnd = static_cast<double>(colLo) - 1;
            for (const Crossing& c : xs) {
                const bool wasIn = rule == FillRule::kNonZero ? wind != 0 : (wind & 1) != 0;
                wind += rule == FillRule::kNonZero ? c.dir : 1;
                const bool isIn = rule == FillRule::kNonZero ? wind != 0 : (wind & 1) != 0;
                if (!wasIn && isIn) {
                    start = c.x;
                } else if (wasIn && !isIn) {
                    // Columns whose centre i + 0.5 lies in [start, c.x): a
                    // span without width paints nothing.
                    const double a = std::max(std::ceil(start - 0.5), lastEnd + 1);
                    const double b = std::min(std::ceil(c.x - 0.5) - 1, static_cast<double>(colHi - 1));
                    if (a <= b) {
                        sink.Span(row, static_cast<int32_t>(a), static_cast<int32_t>(b));
                        lastEnd = b;
                    }
                }
            }
        }
        ++row;
        if (active.empty() && next >= edges.size()) break;
    }
}

}  // namespace zorva
