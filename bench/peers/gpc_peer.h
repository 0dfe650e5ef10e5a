#pragma once

#include <cstddef>
#include <vector>

// The clipping workload done by the peer clipper: each pair's contours
// scaled to its integer grid, clipped with the even-odd rule, and the
// result read back as doubles. op is 0 difference, 1 intersection,
// 2 exclusive-or, 3 union. The number of result points, so the work cannot
// be optimised away.
struct PeerPoint {
    double x, y;
};
size_t PeerClip(int op, const std::vector<PeerPoint>& subject, const std::vector<PeerPoint>& clip,
                std::vector<std::vector<PeerPoint>>& result);
