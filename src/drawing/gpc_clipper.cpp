#include "drawing/gpc_clipper.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace zorva {

namespace {

constexpr double kCloseTolerance = 1e-9;
// Edges whose cross product is below this share of their lengths
// product are parallel.
constexpr double kParallel = 1e-12;
// Distances, as shares of the pair's extent: what counts as on a boundary,
// and how far a contour is moved off a boundary it shares.
constexpr double kBoundaryTolerance = 1e-10;
constexpr double kNudge = 1e-8;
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
// so the crossings are met in the order of the plain n*m loop. Edges are
// bucketed in cells some eight times a typical edge, kept as sorted
// (cell, edge) pairs: a grid sized by the edge count alone puts many edges
// of a long boundary in each cell, which grows faster than the count.
class EdgeIndex {
public:
    EdgeIndex(const std::vector<EdgeBox>& boxes) : boxes_(boxes) {
        const size_t m = boxes.size();
        if (m < kGridFrom) return;
        minX_ = minY_ = INFINITY;
        double maxX = -INFINITY, maxY = -INFINITY;
        std::vector<double> sizes(m);
        for (size_t i = 0; i < m; ++i) {
            const EdgeBox& b = boxes[i];
            if (!(std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) &&
                  std::isfinite(b.maxY)))
                return;  // the plain loop copes with anything
            minX_ = std::min(minX_, b.minX);
            minY_ = std::min(minY_, b.minY);
            maxX = std::max(maxX, b.maxX);
            maxY = std::max(maxY, b.maxY);
            sizes[i] = std::max(b.maxX - b.minX, b.maxY - b.minY);
        }
        const double extent = std::max(maxX - minX_, maxY - minY_);
        if (!(extent > 0) || !std::isfinite(extent)) return;
        std::nth_element(sizes.begin(), sizes.begin() + m / 2, sizes.end());
        // Cell indices stay well inside 31 bits.
        cell_ = std::max(8 * sizes[m / 2], extent / static_cast<double>(1 << 28));
        std::vector<std::pair<uint64_t, uint32_t>> entries;
        entries.reserve(m + m / 2);
        for (size_t i = 0; i < m; ++i) {
            const Span sp = SpanOf(boxes[i]);
            if (sp.Cells() > kLongEdge) {
                long_.push_back(static_cast<uint32_t>(i));
                continue;
            }
            for (uint64_t cy = sp.y0; cy <= sp.y1; ++cy)
                for (uint64_t cx = sp.x0; cx <= sp.x1; ++cx)
                    entries.emplace_back(cy << 32 | cx, static_cast<uint32_t>(i));
        }
        // Entries come in edge order; a stable sort by cell keeps each
        // cell's edges ascending, and merging does not degrade on the long
        // runs of one cell that a boundary gives.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& l, const auto& r) { return l.first < r.first; });
        keys_.resize(entries.size());
        cells_.resize(entries.size());
        for (size_t k = 0; k < entries.size(); ++k) {
            keys_[k] = entries[k].first;
            cells_[k] = entries[k].second;
        }
        seen_.assign(m, 0);
        gridded_ = true;
    }

    // The edges of B whose bounds meet box, ascending.
    const std::vector<uint32_t>& Candidates(const EdgeBox& box) {
        found_.clear();
        const Span sp = gridded_ ? SpanOf(box) : Span{};
        if (!gridded_ || sp.Cells() > std::max<uint64_t>(kLongEdge, boxes_.size() / 4)) {
            for (size_t i = 0; i < boxes_.size(); ++i)
                if (!BoxesApart(box, boxes_[i])) found_.push_back(static_cast<uint32_t>(i));
            return found_;
        }
        ++stamp_;
        for (uint64_t cy = sp.y0; cy <= sp.y1; ++cy) {
            for (uint64_t cx = sp.x0; cx <= sp.x1; ++cx) {
                const uint64_t key = cy << 32 | cx;
                for (auto k = std::lower_bound(keys_.begin(), keys_.end(), key);
                     k != keys_.end() && *k == key; ++k) {
                    const uint32_t i = cells_[static_cast<size_t>(k - keys_.begin())];
                    if (seen_[i] == stamp_) continue;
                    seen_[i] = stamp_;
                    if (!BoxesApart(box, boxes_[i])) found_.push_back(i);
                }
            }
        }
        for (const uint32_t i : long_)
            if (!BoxesApart(box, boxes_[i])) found_.push_back(i);
        std::sort(found_.begin(), found_.end());
        return found_;
    }

private:
    static constexpr size_t kGridFrom = 64;
    static constexpr uint64_t kLongEdge = 64;  // cells an edge may fill before it is listed apart
    struct Span {
        uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        uint64_t Cells() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
    };

    uint64_t CellOf(double v, double origin) const {
        const double at = std::floor((v - origin) / cell_);
        if (!(at > 0)) return 0;  // also NaN
        return at >= kLastCell ? static_cast<uint64_t>(kLastCell) : static_cast<uint64_t>(at);
    }
    Span SpanOf(const EdgeBox& b) const {
        return {CellOf(b.minX, minX_), CellOf(b.minY, minY_), CellOf(b.maxX, minX_), CellOf(b.maxY, minY_)};
    }
    static constexpr double kLastCell = static_cast<double>(1u << 30);

    const std::vector<EdgeBox>& boxes_;
    bool gridded_ = false;
    double minX_ = 0, minY_ = 0, cell_ = 1;
    std::vector<uint64_t> keys_;
    std::vector<uint32_t> cells_, long_;
    std::vector<uint32_t> seen_;
    uint32_t stamp_ = 0;
    std::vector<uint32_t> found_;
};

// Links the crossings of one ring behind the vertex nodes of their edges,
// each edge's crossings in ascending parameter (on equal parameters the
// later crossing first). Sorting once keeps edges with many crossings from
// costing a walk per insertion.
struct OnEdge {
    uint32_t edge;
    double alpha;
    int32_t node;
};

void LinkCrossings(std::vector<GHNode>& nodes, size_t base, std::vector<OnEdge>& crossings) {
    std::sort(crossings.begin(), crossings.end(), [](const OnEdge& l, const OnEdge& r) {
        if (l.edge != r.edge) return l.edge < r.edge;
        if (l.alpha != r.alpha) return l.alpha < r.alpha;
        return l.node > r.node;
    });
    for (size_t k = 0; k < crossings.size();) {
        const int32_t vertex = static_cast<int32_t>(base + crossings[k].edge);
        const int32_t following = nodes[vertex].next;
        int32_t at = vertex;
        for (; k < crossings.size() && static_cast<int32_t>(base + crossings[k].edge) == vertex; ++k) {
            const int32_t node = crossings[k].node;
            nodes[at].next = node;
            nodes[node].prev = at;
            at = node;
        }
        nodes[at].next = following;
        nodes[following].prev = at;
    }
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

// The larger extent of the two contours' bounds, the scale of the
// tolerances below; 0 when it is not a finite positive number.
double ScaleOf(const GpcContour& a, const GpcContour& b) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const GpcContour* c : {&a, &b})
        for (const GpcPoint& p : *c) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    const double scale = std::max(maxX - minX, maxY - minY);
    return std::isfinite(scale) && scale > 0 ? scale : 0;
}

double SegmentDistance(const GpcPoint& p, const GpcPoint& s0, const GpcPoint& s1) {
    const double ex = s1.x - s0.x, ey = s1.y - s0.y;
    const double len2 = ex * ex + ey * ey;
    double t = len2 > 0 ? ((p.x - s0.x) * ex + (p.y - s0.y) * ey) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (s0.x + t * ex), p.y - (s0.y + t * ey));
}

bool OnBoundary(const GpcPoint& p, const GpcContour& c, double tolerance) {
    for (size_t i = 0; i < c.size(); ++i)
        if (SegmentDistance(p, c[i], c[(i + 1) % c.size()]) <= tolerance) return true;
    return false;
}

enum class Where { Inside, Outside, OnBoundary };

// Where contour a lies against b when their boundaries do not cross: the
// first of some vertices, then edge midpoints, that is off b's boundary
// decides, so a shared vertex or edge does not. A bounded sample keeps
// coincident contours from costing n*m.
Where Locate(const GpcContour& a, const GpcContour& b, double tolerance) {
    constexpr size_t kSamples = 64;
    const size_t n = a.size();
    const size_t step = std::max<size_t>(1, n / kSamples);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < n; i += step) {
            GpcPoint p = a[i];
            if (pass == 1) {
                const GpcPoint& q = a[(i + 1) % n];
                p = {(p.x + q.x) / 2, (p.y + q.y) / 2};
            }
            if (!OnBoundary(p, b, tolerance)) return GpcPointInside(p, b) ? Where::Inside : Where::Outside;
        }
    }
    return Where::OnBoundary;
}

// A pair without crossings: containment decides; contours whose sampled
// points all lie on each other's boundary are the same region.
void ClipApart(const GpcContour& a, const GpcContour& b, bool invertA, bool invertB, double tolerance,
               std::vector<GpcContour>& out) {
    const Where aWhere = Locate(a, b, tolerance);
    const Where bWhere = aWhere == Where::Inside ? Where::Outside : Locate(b, a, tolerance);
    const bool aInB = aWhere == Where::Inside || (aWhere == Where::OnBoundary && bWhere == Where::OnBoundary);
    const bool bInA = !aInB && bWhere == Where::Inside;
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

struct Crossing {
    uint32_t edgeA, edgeB;
    double alpha, beta;
};

// The proper crossings of the edges of a with those of b, in the order of
// the plain n*m loop; degenerate is set when an edge meets the other ring
// at or next to a vertex, or runs along one of its edges.
struct CrossingSearch {
    std::vector<Crossing> crossings;
    bool degenerate = false;
};

bool Parallel(double c, double dx, double dy, double ex, double ey) {
    return !(c * c > kParallel * kParallel * (dx * dx + dy * dy) * (ex * ex + ey * ey));
}

CrossingSearch FindCrossings(const GpcContour& a, const GpcContour& b, double tolerance) {
    CrossingSearch search;
    const size_t n = a.size(), m = b.size();
    const std::vector<EdgeBox> boxesA = EdgeBoxes(a);
    const std::vector<EdgeBox> boxesB = EdgeBoxes(b);
    EdgeIndex index(boxesB);
    constexpr double kNear = 1e-9;
    for (size_t h = 0; h < n; ++h) {
        const GpcPoint& a0 = a[h];
        const GpcPoint& a1 = a[(h + 1) % n];
        const double dx = a1.x - a0.x, dy = a1.y - a0.y;
        for (const uint32_t i : index.Candidates(boxesA[h])) {
            const GpcPoint& b0 = b[i];
            const GpcPoint& b1 = b[(i + 1) % m];
            const double ex = b1.x - b0.x, ey = b1.y - b0.y;
            const double c = dx * ey - dy * ex;
            if (Parallel(c, dx, dy, ex, ey)) {
                // Parallel edges never cross; collinear ones that overlap
                // or meet end to end are a degeneracy.
                if (SegmentDistance(b0, a0, a1) <= tolerance || SegmentDistance(b1, a0, a1) <= tolerance ||
                    SegmentDistance(a0, b0, b1) <= tolerance || SegmentDistance(a1, b0, b1) <= tolerance)
                    search.degenerate = true;
                continue;
            }
            const double wx = b0.x - a0.x, wy = b0.y - a0.y;
            const double alpha = (wx * ey - wy * ex) / c;
            const double beta = (wx * dy - wy * dx) / c;
            if (alpha > kEdgeLow && alpha < kEdgeHigh && beta > kEdgeLow && beta < kEdgeHigh) {
                search.crossings.push_back({static_cast<uint32_t>(h), i, alpha, beta});
            } else if (alpha >= -kNear && alpha <= 1 + kNear && beta >= -kNear && beta <= 1 + kNear) {
                search.degenerate = true;
            }
        }
    }
    return search;
}

// b moved inward by about distance at every vertex, so that a boundary it
// shares with another contour no longer touches it. Empty when b has no
// orientation.
GpcContour ShrunkInward(const GpcContour& b, double distance) {
    double twiceArea = 0;
    const size_t m = b.size();
    for (size_t i = 0; i < m; ++i) {
        const GpcPoint& p = b[i];
        const GpcPoint& q = b[(i + 1) % m];
        twiceArea += p.x * q.y - q.x * p.y;
    }
    if (!(twiceArea != 0) || !std::isfinite(twiceArea)) return {};
    const double side = twiceArea > 0 ? 1 : -1;  // inward is left of a counter-clockwise edge
    auto inwardNormal = [&](const GpcPoint& p, const GpcPoint& q, double& nx, double& ny) {
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        if (!(len > 0)) return false;
        nx = -side * (q.y - p.y) / len;
        ny = side * (q.x - p.x) / len;
        return true;
    };
    GpcContour moved(b);
    for (size_t i = 0; i < m; ++i) {
        double n1x = 0, n1y = 0, n2x = 0, n2y = 0;
        const bool has1 = inwardNormal(b[(i + m - 1) % m], b[i], n1x, n1y);
        const bool has2 = inwardNormal(b[i], b[(i + 1) % m], n2x, n2y);
        double sx = n1x + n2x, sy = n1y + n2y;
        double len = std::hypot(sx, sy);
        if (!(len > 1e-6)) {  // a spike folding back: either side's normal
            sx = has1 ? n1x : n2x;
            sy = has1 ? n1y : n2y;
            len = has1 || has2 ? 1 : 0;
        }
        if (len > 0) moved[i] = {b[i].x + distance * sx / len, b[i].y + distance * sy / len};
    }
    return moved;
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

void GHClipContour(const GpcContour& a, const GpcContour& given, bool invertA, bool invertB,
                   std::vector<GpcContour>& out) {
    const size_t n = a.size(), m = given.size();
    if (n < 3 || m < 3) {
        // A short contour encloses nothing: a union or difference keeps the
        // other one, an intersection is empty.
        if (!invertA) return;
        if (n >= 3) Append(out, a);
        if (invertB && m >= 3) Append(out, given);
        return;
    }
    // Ring A is nodes 0..n-1, ring B n..n+m-1, crossings follow in pairs;
    // links are 32-bit.
    if (n + m > static_cast<size_t>(kMaxNodes)) throw std::length_error("GHClipContour: contours too long");
    const double scale = ScaleOf(a, given);
    const double tolerance = kBoundaryTolerance * scale;
    CrossingSearch search = FindCrossings(a, given, tolerance);
    // Shared vertices and edges give crossings the alternation of entries
    // cannot follow: b is moved inward by a hair until none remain, so
    // boundaries that only touch come apart and ones that run through each
    // other cross properly. The area moved is of the order of the
    // perimeter times the distance.
    GpcContour moved;
    double distance = kNudge * scale;
    for (int attempt = 0; search.degenerate && scale > 0 && attempt < 4; ++attempt, distance *= 4) {
        GpcContour candidate = ShrunkInward(given, distance);
        if (candidate.empty()) break;
        // A vertex moved along the edge it lies on would stay there: a
        // shift of half the distance in a direction unlike the contours'
        // edges takes it off, and every edge still moves inward.
        const double turn = 0.7 + 1.9 * attempt;
        for (GpcPoint& p : candidate) {
            p.x += 0.5 * distance * std::cos(turn);
            p.y += 0.5 * distance * std::sin(turn);
        }
        CrossingSearch again = FindCrossings(a, candidate, tolerance);
        moved = std::move(candidate);
        search = std::move(again);
    }
    if (search.crossings.empty()) {
        ClipApart(a, given, invertA, invertB, tolerance, out);
        return;
    }
    const GpcContour& b = moved.empty() ? given : moved;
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
    if (search.crossings.size() > (static_cast<size_t>(kMaxNodes) - nodes.size()) / 2)
        throw std::length_error("GHClipContour: too many crossings");
    nodes.reserve(nodes.size() + 2 * search.crossings.size());
    std::vector<OnEdge> onA, onB;
    onA.reserve(search.crossings.size());
    onB.reserve(search.crossings.size());
    for (const Crossing& x : search.crossings) {
        const GpcPoint& a0 = a[x.edgeA];
        const GpcPoint& a1 = a[(x.edgeA + 1) % n];
        const int32_t na = static_cast<int32_t>(nodes.size());
        const int32_t nb = na + 1;
        GHNode node;
        node.x = a0.x + x.alpha * (a1.x - a0.x);
        node.y = a0.y + x.alpha * (a1.y - a0.y);
        node.intersection = true;
        node.alpha = x.alpha;
        node.neighbour = nb;
        nodes.push_back(node);
        node.alpha = x.beta;
        node.neighbour = na;
        nodes.push_back(node);
        onA.push_back({x.edgeA, x.alpha, na});
        onB.push_back({x.edgeB, x.beta, nb});
    }
    LinkCrossings(nodes, 0, onA);
    LinkCrossings(nodes, n, onB);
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

bool GpcCrossesItself(const GpcContour& c) {
    const size_t n = c.size();
    if (n < 4) return false;
    const std::vector<EdgeBox> boxes = EdgeBoxes(c);
    EdgeIndex index(boxes);
    for (size_t h = 0; h < n; ++h) {
        const GpcPoint& a0 = c[h];
        const GpcPoint& a1 = c[(h + 1) % n];
        const double dx = a1.x - a0.x, dy = a1.y - a0.y;
        for (const uint32_t i : index.Candidates(boxes[h])) {
            // Each pair once; neighbours meet at their shared vertex.
            if (i <= h + 1 || (h == 0 && i == n - 1)) continue;
            const GpcPoint& b0 = c[i];
            const GpcPoint& b1 = c[(i + 1) % n];
            const double ex = b1.x - b0.x, ey = b1.y - b0.y;
            const double cross = dx * ey - dy * ex;
            if (Parallel(cross, dx, dy, ex, ey)) continue;
            const double wx = b0.x - a0.x, wy = b0.y - a0.y;
            const double alpha = (wx * ey - wy * ex) / cross;
            const double beta = (wx * dy - wy * dx) / cross;
            if (alpha > kEdgeLow && alpha < kEdgeHigh && beta > kEdgeLow && beta < kEdgeHigh) return true;
        }
    }
    return false;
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
