#pragma once

// A stroke as one outline: the quadrilaterals of its segments, its caps and
// joins (and the dashes of a dash pattern), every polygon turned the same
// way so that one nonzero fill paints their union and each sub-pixel once.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/render_path.h"

namespace zorva {

struct StrokeStyle {
    double halfWidth = 0.5;  // sub-pixels
    int32_t cap = 0;         // 0 butt, 1 round, 2 projecting square
    int32_t join = 0;        // 0 miter, 1 round, 2 bevel
    double miterLimit = 10;
    std::vector<double> dash;  // device lengths; empty for a solid line
    double dashPhase = 0;      // device length
};

// Polygons whose nonzero union is the stroke of the path.
DevPath StrokeOutline(const DevPath& path, const StrokeStyle& style);

// The linear map p -> {a x + c y, b x + d y}.
struct Linear2 {
    double a = 1, b = 0, c = 0, d = 1;
};

// A pen that is not round on the device strokes in its own space: the
// path's points go there by toPen, the outline comes back by toDevice.
struct PenSpace {
    Linear2 toPen, toDevice;
};

struct ClipRegion;

// What a banded stroke did, for tests that bound its work and memory. The
// two limits are for tests too: 0 keeps the defaults.
struct CompactStrokeWork {
    size_t bandVertices = 0;  // outline vertices a band aims to hold
    size_t piecePoints = 0;   // points between the places a band may resume
    size_t bands = 0;
    size_t pieces = 0;
    size_t pointsWalked = 0;    // by the bands, not counting the survey before them
    size_t polygons = 0;        // built by all bands
    size_t maxBandVertices = 0;  // the most one band held at once
};

// The stroke of a long path, painted through the clip without ever holding
// its whole outline: the rows are cut into bands, and each band strokes only
// the pieces of the path that reach it (resuming the dash pattern and the
// joins where the piece starts) and fills their outline in its own rows.
// The sub-pixels are those of filling StrokeOutline of the expanded path
// (in the pen's space when pen is given) by the nonzero rule; spans go to
// sink in ascending rows.
void StrokeCompactThroughClip(const CompactPath& path, const StrokeStyle& style, const PenSpace* pen,
                              const ClipRegion& clip, SpanSink& sink, CompactStrokeWork* work = nullptr);

}  // namespace zorva
