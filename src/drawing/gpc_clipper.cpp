#include "drawing/gpc_clipper.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace zorva {

namespace {

constexpr double kCloseTolerance = 1e-9;
constexpr double kParallel = 1e-12;
constexpr double kEdgeLow = 1e-9;
constexpr double kEdgeHigh = 0.999999999;
constexpr int32_t kNone = -1;
constexpr int32_t kMaxNodes = INT32_MAX - 8;

// A node of a Greiner-Hormann ring; links are indices into the pair's
// node list, which owns every node.
struct GHNode {
    double x = 0, y = 0;
    double alpha = 0;
    int32_t next = kNone, prev = kNone;
    int32_t neighbour = kNone;
    bool intersection = false;
    bool entry = false;
    bool visited = false;
};

// Axis-aligned bounds of one edge, tested before the exact crossing test.
struct EdgeBox {
    double minX, minY, maxX, maxY;
};

EdgeBox BoxOf(const GpcPoint& p, const GpcPoint& q) {
    return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

std::vector<EdgeBox> EdgeBoxes(const GpcContour& c) {
    std::vector<EdgeBox> boxes(c.size());
    for (size_t i = 0; i < c.size(); ++i) boxes[i] = BoxOf(c[i], c[(i + 1) % c.size()]);
    return boxes;
}

// Edges whose bounds cannot meet cannot cross; NaN bounds fall through to
// the exact test, which refuses them.
bool BoxesApart(const EdgeBox& a, const EdgeBox& b) {
    return a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY;
}

// Candidate edges of B for each edge of A, each list in ascending order,
// so the crossings are met in the order of the plain n*m loop. A uniform
// grid over B's edges keeps large pairs from testing every edge with
// every other.
class EdgeIndex {
public:
    EdgeIndex(const std::vector<EdgeBox>& boxes) : boxes_(boxes) {
        const size_t m = boxes.size();
        if (m < kGridFrom) return;
        minX_ = minY_ = INFINITY;
        double maxX = -INFINITY, maxY = -INFINITY;
        for (const EdgeBox& b : boxes) {
            if (!(std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) &&
                  std::isfinite(b.maxY)))
                return;  // the plain loop copes with anything
            minX_ = std::min(minX_, b.minX);
            minY_ = std::min(minY_, b.minY);
            maxX = std::max(maxX, b.maxX);
            maxY = std::max(maxY, b.maxY);
        }
        const double width = maxX - minX_, height = maxY - minY_;
        if (!(width > 0 && height > 0) || !std::isfinite(width) || !std::isfinite(height)) return;
        side_ = static_cast<int32_t>(std::clamp(std::sqrt(static_cast<double>(m)), 1.0, 1024.0));
        cellW_ = width / side_;
        cellH_ = height / side_;
        // Bucketed in two passes: counts, then edges, in ascending order.
        std::vector<uint32_t> counts(static_cast<size_t>(side_) * side_ + 1, 0);
        size_t entries = 0;
        for (const EdgeBox& b : boxes) {
            const Span s = SpanOf(b);
            for (int32_t cy = s.y0; cy <= s.y1; ++cy)
                for (int32_t cx = s.x0; cx <= s.x1; ++cx) ++counts[static_cast<size_t>(cy) * side_ + cx];
            entries += static_cast<size_t>(s.x1 - s.x0 + 1) * static_cast<size_t>(s.y1 - s.y0 + 1);
            if (entries > 64 * m) return;  // long edges everywhere: the grid would not pay
        }
        start_.assign(counts.size(), 0);
        for (size_t c = 1; c < counts.size(); ++c) start_[c] = start_[c - 1] + counts[c - 1];
        cells_.resize(entries);
        std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
        for (size_t i = 0; i < m; ++i) {
            const Span s = SpanOf(boxes[i]);
            for (int32_t cy = s.y0; cy <= s.y1; ++cy)
                for (int32_t cx = s.x0; cx <= s.x1; ++cx)
                    cells_[fill[static_cast<size_t>(cy) * side_ + cx]++] = static_cast<uint32_t>(i);
        }
        seen_.assign(m, 0);
        gridded_ = true;
    }

    // The edges of B whose bounds meet box, ascending.
    const std::vector<uint32_t>& Candidates(const EdgeBox& box) {
        found_.clear();
        if (!gridded_) {
            for (size_t i = 0; i < boxes_.size(); ++i)
                if (!BoxesApart(box, boxes_[i])) found_.push_back(static_cast<uint32_t>(i));
            return found_;
        }
        if (!(box.maxX >= minX_ && box.maxY >= minY_)) return found_;
        const Span s = SpanOf(box);
        ++stamp_;
        for (int32_t cy = s.y0; cy <= s.y1; ++cy) {
            for (int32_t cx = s.x0; cx <= s.x1; ++cx) {
                const size_t cell = static_cast<size_t>(cy) * side_ + cx;
                for (uint32_t k = start_[cell]; k < start_[cell + 1]; ++k) {
                    const uint32_t i = cells_[k];
                    if (seen_[i] == stamp_) continue;
                    seen_[i] = stamp_;
                    if (!BoxesApart(box, boxes_[i])) found_.push_back(i);
                }
            }
        }
        std::sort(found_.begin(), found_.end());
        return found_;
    }

private:
    static constexpr size_t kGridFrom = 64;
    struct Span {
        int32_t x0, y0, x1, y1;
    };

    int32_t CellOf(double v, double origin, double cell) const {
        const double at = std::floor((v - origin) / cell);
        if (!(at > 0)) return 0;  // also NaN
        return at >= side_ - 1 ? side_ - 1 : static_cast<int32_t>(at);
    }
    Span SpanOf(const EdgeBox& b) const {
        return {CellOf(b.minX, minX_, cellW_), CellOf(b.minY, minY_, cellH_), CellOf(b.maxX, minX_, cellW_),
                CellOf(b.maxY, minY_, cellH_)};
    }

    const std::vector<EdgeBox>& boxes_;
    bool gridded_ = false;
    double minX_ = 0, minY_ = 0, cellW_ = 1, cellH_ = 1;
    int32_t side_ = 1;
    std::vector<uint32_t> start_, cells_;
    std::vector<uint32_t> seen_;
    uint32_t stamp_ = 0;
    std::vector<uint32_t> found_;
};

// Puts node after the vertex node of its edge, behind the crossings of
// that edge with smaller parameters (a crossing of equal parameter goes
// first).
void InsertOnEdge(std::vector<GHNode>& nodes, int32_t vertex, int32_t node) {
    int32_t at = vertex;
    for (;;) {
        const int32_t following = nodes[at].next;
        if (!nodes[following].intersection || !(nodes[node].alpha > nodes[following].alpha)) break;
        at = following;
    }
    const int32_t following = nodes[at].next;
    nodes[node].prev = at;
    nodes[node].next = following;
    nodes[at].next = node;
    nodes[following].prev = node;
}

// Entry marks alternate along the ring from its head; the first crossing
// enters unless the head lies inside the other contour (after inversion).
void MarkEntries(std::vector<GHNode>& nodes, int32_t head, bool inside, bool invert) {
    bool entry = !(inside != invert);
    int32_t at = head;
    do {
        if (nodes[at].intersection) {
            nodes[at].entry = entry;
            entry = !entry;
        }
        at = nodes[at].next;
    } while (at != head);
}

void Append(std::vector<GpcContour>& out, const GpcContour& c) {
    if (c.size() >= 2) out.push_back(c);
}

// A pair without crossings: containment of first vertices decides.
void ClipApart(const GpcContour& a, const GpcContour& b, bool invertA, bool invertB,
               std::vector<GpcContour>& out) {
    const bool aInB = GpcPointInside(a[0], b);
    const bool bInA = !aInB && GpcPointInside(b[0], a);
    if (!invertA && !invertB) {  // intersection
        if (aInB)
            Append(out, a);
        else if (bInA)
            Append(out, b);
    } else if (invertA && invertB) {  // union
        if (aInB) {
            Append(out, b);
        } else if (bInA) {
            Append(out, a);
        } else {
            Append(out, a);
            Append(out, b);
        }
    } else if (!aInB) {  // difference
        Append(out, a);
        if (bInA) Append(out, b);
    }
}

}  // namespace

GpcOp GpcOpFromCode(int32_t code) {
    switch (code) {
        case 1:
            return GpcOp::Intersection;
        case 2:
            return GpcOp::ExclusiveOr;
        case 3:
            return GpcOp::Union;
        default:
            return GpcOp::Difference;
    }
}

void NormaliseContour(GpcContour& c) {
    if (c.size() >= 2 && std::fabs(c.back().x - c.front().x) <= kCloseTolerance &&
        std::fabs(c.back().y - c.front().y) <= kCloseTolerance)
        c.pop_back();
}

bool GpcPointInside(const GpcPoint& p, const GpcContour& contour) {
    const size_t k = contour.size();
    if (k < 3) return false;
    bool inside = false;
    for (size_t i = 0, j = k - 1; i < k; j = i++) {
        const GpcPoint& pi = contour[i];
        const GpcPoint& pj = contour[j];
        if ((pi.y > p.y) != (pj.y > p.y)) {
            const double x = (pj.x - pi.x) * (p.y - pi.y) / (pj.y - pi.y) + pi.x;
            if (x > p.x) inside = !inside;
        }
    }
    return inside;
}

void GHClipContour(const GpcContour& a, const GpcContour& b, bool invertA, bool invertB,
                   std::vector<GpcContour>& out) {
    const size_t n = a.size(), m = b.size();
    if (n < 3 || m < 3) {
        // A short contour encloses nothing: a union or difference keeps the
        // other one, an intersection is empty.
        if (!invertA) return;
        if (n >= 3) Append(out, a);
        if (invertB && m >= 3) Append(out, b);
        return;
    }
    // Ring A is nodes 0..n-1, ring B n..n+m-1, crossings follow in pairs;
    // links are 32-bit.
    if (n + m > static_cast<size_t>(kMaxNodes)) throw std::length_error("GHClipContour: contours too long");
    std::vector<GHNode> nodes(n + m);
    auto ring = [&nodes](const GpcContour& c, size_t base) {
        const size_t k = c.size();
        for (size_t i = 0; i < k; ++i) {
            GHNode& node = nodes[base + i];
            node.x = c[i].x;
            node.y = c[i].y;
            node.next = static_cast<int32_t>(base + (i + 1) % k);
            node.prev = static_cast<int32_t>(base + (i + k - 1) % k);
        }
    };
    ring(a, 0);
    ring(b, n);

    const std::vector<EdgeBox> boxesA = EdgeBoxes(a);
    const std::vector<EdgeBox> boxesB = EdgeBoxes(b);
    EdgeIndex index(boxesB);
    bool crossed = false;
    for (size_t h = 0; h < n; ++h) {
        const GpcPoint& a0 = a[h];
        const GpcPoint& a1 = a[(h + 1) % n];
        const double dx = a1.x - a0.x, dy = a1.y - a0.y;
        for (const uint32_t i : index.Candidates(boxesA[h])) {
            const GpcPoint& b0 = b[i];
            const GpcPoint& b1 = b[(i + 1) % m];
            const double ex = b1.x - b0.x, ey = b1.y - b0.y;
            const double c = dx * ey - dy * ex;
            if (!(std::fabs(c) >= kParallel)) continue;  // parallel, or not a number
            const double wx = b0.x - a0.x, wy = b0.y - a0.y;
            const double alpha = (wx * ey - wy * ex) / c;
            const double beta = (wx * dy - wy * dx) / c;
            if (!(alpha > kEdgeLow && alpha < kEdgeHigh && beta > kEdgeLow && beta < kEdgeHigh)) continue;
            if (nodes.size() + 2 > static_cast<size_t>(kMaxNodes))
                throw std::length_error("GHClipContour: too many crossings");
            const int32_t na = static_cast<int32_t>(nodes.size());
            const int32_t nb = na + 1;
            GHNode node;
            node.x = a0.x + alpha * dx;
            node.y = a0.y + alpha * dy;
            node.intersection = true;
            node.alpha = alpha;
            node.neighbour = nb;
            nodes.push_back(node);
            node.alpha = beta;
            node.neighbour = na;
            nodes.push_back(node);
            InsertOnEdge(nodes, static_cast<int32_t>(h), na);
            InsertOnEdge(nodes, static_cast<int32_t>(n + i), nb);
            crossed = true;
        }
    }
    if (!crossed) {
        ClipApart(a, b, invertA, invertB, out);
        return;
    }
    MarkEntries(nodes, 0, GpcPointInside(a[0], b), invertA);
    MarkEntries(nodes, static_cast<int32_t>(n), GpcPointInside(b[0], a), invertB);

    // A walk that does not come back within as many steps as there are
    // nodes is lost on inconsistent marks and is dropped.
    const size_t limit = nodes.size() + 8;
    GpcContour piece;
    for (size_t s = n + m; s < nodes.size(); ++s) {
        if (nodes[s].visited) continue;
        const int32_t start = static_cast<int32_t>(s);
        piece.assign(1, GpcPoint{nodes[start].x, nodes[start].y});
        size_t steps = 0;
        bool complete = false;
        int32_t at = start;
        while (steps < limit) {
            nodes[at].visited = true;
            nodes[nodes[at].neighbour].visited = true;
            const bool forward = nodes[at].entry;
            do {
                at = forward ? nodes[at].next : nodes[at].prev;
                piece.push_back(GpcPoint{nodes[at].x, nodes[at].y});
                ++steps;
            } while (!nodes[at].intersection && steps < limit);
            if (!nodes[at].intersection) break;
            at = nodes[at].neighbour;
            if (at == start) {
                complete = steps < limit;
                break;
            }
        }
        if (complete && piece.size() >= 3) Append(out, piece);
    }
}

std::vector<GpcContour> GpcClipPolygons(GpcOp op, const std::vector<GpcContour>& subject,
                                        const std::vector<GpcContour>& clip, int64_t clipCount) {
    std::vector<GpcContour> out;
    for (const GpcContour& s : subject) {
        if (clipCount == 0) {
            if (op != GpcOp::Intersection) Append(out, s);
            continue;
        }
        for (const GpcContour& c : clip) {
            switch (op) {
                case GpcOp::Intersection:
                    GHClipContour(s, c, false, false, out);
                    break;
                case GpcOp::Union:
                    GHClipContour(s, c, true, true, out);
                    break;
                case GpcOp::ExclusiveOr:
                    GHClipContour(s, c, true, false, out);
                    GHClipContour(c, s, true, false, out);
                    break;
                case GpcOp::Difference:
                    GHClipContour(s, c, true, false, out);
                    break;
            }
        }
    }
    return out;
}

}  // namespace zorva
