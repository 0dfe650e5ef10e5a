// Polygon clipping of star pairs through the gpc* exports, beside the peer
// clipper doing the same pairs: 10,000 pairs of 16-vertex stars and 100
// pairs of 2,000-vertex ones, for each of the four operations. Both sides
// start from the host's doubles and hand back doubles.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../peers/gpc_peer.h"
#include "zorva.h"

namespace {

// Times polygon clipping of generated star pairs, once through the gpc* calls and once through
// PeerClip. StarPairs builds the input before the timed loop, and both ClipOurs and ClipPeer pass
// it the same seed, so for equal sizes they clip identical pairs. The benchmark argument reaches
// both as the operation code, and the resulting point totals are kept observable so the work can't
// be optimised away.
struct Pair {
    std::vector<PeerPoint> a, b;
};

// Simple star-shaped contours: rising angles, a radius of their own each,
// the second star shifted so that most pairs overlap.
std::vector<Pair> StarPairs(int count, int vertices, uint64_t seed) {
    // The seed is captured by reference, so each draw advances one shared sequence. Keeping the
    // top 53 bits and dividing by 2^53 gives an exact double in [0, 1).
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    auto star = [&](double cx, double cy) {
        std::vector<PeerPoint> c;
        for (int i = 0; i < vertices; ++i) {
            // The jitter keeps vertex i between 0.2 and 0.8 of its own slot, so angles strictly
            // rise and the contour can't cross itself. With 16 vertices a slot is 22.5 degrees,
            // and vertex 0 falls between 4.5 and 18.
            const double angle = 6.283185307179586 * (i + 0.2 + 0.6 * next()) / vertices;
            const double radius = 0.5 + 0.5 * next();
            c.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
        }
        return c;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < count; ++i) {
        Pair p;
        p.a = star(0, 0);
        p.b = star(next() - 0.5, next() - 0.5);
        pairs.push_back(std::move(p));
    }
    return pairs;
}

void FreeResult(ZorvaGpcPolygon& p) {
    // The vertex arrays go first because their pointers are stored in the contours array freed
    // next.
    for (int32_t i = 0; i < p.numContours; ++i) std::free(p.contours[i].vertices);
    std::free(p.contours);
    p = ZorvaGpcPolygon{};
}

void ClipOurs(benchmark::State& state, int count, int vertices) {
    const int32_t op = static_cast<int32_t>(state.range(0));
    const std::vector<Pair> pairs = StarPairs(count, vertices, 42);
    void* gpc = gpcNewGPC();
    size_t points = 0;
    for (auto _ : state) {
        for (const Pair& p : pairs) {
            // The list borrows the pair's own storage without copying, which relies on PeerPoint
            // and ZorvaGpcVertex having the same layout.
            ZorvaGpcVertexList a{static_cast<int32_t>(p.a.size()), 0,
                                 reinterpret_cast<ZorvaGpcVertex*>(const_cast<PeerPoint*>(p.a.data()))};
            ZorvaGpcVertexList b{static_cast<int32_t>(p.b.size()), 0,
                                 reinterpret_cast<ZorvaGpcVertex*>(const_cast<PeerPoint*>(p.b.data()))};
            const ZorvaGpcPolygon subject{1, 0, &a}, clip{1, 0, &b};
            ZorvaGpcPolygon result{};
            if (gpcClipPoly(gpc, op, &subject, &clip, &result) != 0) state.SkipWithError("clip failed");
            for (int32_t i = 0; i < result.numContours; ++i) points += result.contours[i].numVertices;
            FreeResult(result);
        }
    }
    gpcDeleteGPC(gpc);
    benchmark::DoNotOptimize(points);
    // The library multiplies count by the iterations and divides by the time: 10,000 pairs at 10
    // ms per iteration reads as 1,000,000 pairs/s.
    state.counters["pairs/s"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}

void ClipPeer(benchmark::State& state, int count, int vertices) {
    const int op = static_cast<int>(state.range(0));
    const std::vector<Pair> pairs = StarPairs(count, vertices, 42);
    // Declared outside the loop, so one result object serves every call.
    std::vector<std::vector<PeerPoint>> result;
    size_t points = 0;
    for (auto _ : state)
        for (const Pair& p : pairs) points += PeerClip(op, p.a, p.b, result);
    benchmark::DoNotOptimize(points);
    state.counters["pairs/s"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SmallPairs(benchmark::State& state) { ClipOurs(state, 10000, 16); }
void BM_SmallPairsPeer(benchmark::State& state) { ClipPeer(state, 10000, 16); }
void BM_LargePairs(benchmark::State& state) { ClipOurs(state, 100, 2000); }
void BM_LargePairsPeer(benchmark::State& state) { ClipPeer(state, 100, 2000); }

// Argument: the operation, 0 difference, 1 intersection, 2 exclusive-or,
// 3 union.
BENCHMARK(BM_SmallPairs)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallPairsPeer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargePairs)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargePairsPeer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
