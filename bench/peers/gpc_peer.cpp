/*
 * Clips one contour against another on an integer grid: both inputs are scaled up and rounded, the
 * clipper combines them, and the resulting contours are scaled back into doubles while their
 * points are counted.
 */
#include "gpc_peer.h"

#include <cmath>
#include <polyclipping/clipper.hpp>

namespace {

// Coordinates of the workload lie within a few units: 1e9 keeps nine
// decimals on the peer's integer grid.
constexpr double kScale = 1e9;

// Rounds to the nearest grid step instead of truncating, so 1.5 becomes 1500000000 and negative
// values are treated symmetrically.
ClipperLib::Path ToPath(const std::vector<PeerPoint>& points) {
    ClipperLib::Path path;
    path.reserve(points.size());
    for (const PeerPoint& p : points)
        path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                          static_cast<ClipperLib::cInt>(std::llround(p.y * kScale)));
    return path;
}

}  // namespace

size_t PeerClip(int op, const std::vector<PeerPoint>& subject, const std::vector<PeerPoint>& clip,
                std::vector<std::vector<PeerPoint>>& result) {
    // The order of this table defines the op codes; the mask below keeps the index within its four
    // entries, so 5 acts as 1.
    static const ClipperLib::ClipType kTypes[] = {ClipperLib::ctDifference, ClipperLib::ctIntersection,
                                                  ClipperLib::ctXor, ClipperLib::ctUnion};
    ClipperLib::Clipper clipper;
    clipper.AddPath(ToPath(subject), ClipperLib::ptSubject, true);
    clipper.AddPath(ToPath(clip), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    clipper.Execute(kTypes[op & 3], solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    // Contours from an earlier call are dropped, so the caller may reuse one vector.
    result.clear();
    size_t points = 0;
    for (const ClipperLib::Path& path : solution) {
        std::vector<PeerPoint>& out = result.emplace_back();
        out.reserve(path.size());
        for (const ClipperLib::IntPoint& p : path)
            out.push_back({static_cast<double>(p.X) / kScale, static_cast<double>(p.Y) / kScale});
        points += path.size();
    }
    return points;
}
