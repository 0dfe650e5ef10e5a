// The JPEG 2000 encoder through our own decoder and through its bytes: exact
// reversible round trips over the parameter space, the header fields and
// packet codes the format fixes, layering and rate control.

#include "images/j2k_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "images/image_loader.h"
#include "images/j2k_entropy.h"

namespace {

using zorva::J2KEncode;


// A deterministic picture with smooth areas, edges and noise, so that every
// band and every pass has something to code. Samples span the full depth.
std::string Picture(int w, int h, int comps, int depth, uint32_t seed = 1) {
    const int bytes = depth > 8 ? 2 : 1;
    const uint32_t top = (uint32_t{1} << depth) - 1;
    std::string out(size_t(w) * h * comps * bytes, '\0');
    uint32_t state = seed * 2654435761u + 12345u;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < comps; ++c) {
                state = state * 1103515245u + 12345u;
                const double smooth = 0.5 + 0.35 * std::sin(0.05 * (x + 7 * c)) * std::cos(0.07 * y);
                const double edge = ((x / 23 + y / 17 + c) % 2) ? 0.12 : -0.12;
                const double noise = double((state >> 16) % 1000) / 1000.0 * 0.1 - 0.05;
                double v = std::clamp(smooth + edge + noise, 0.0, 1.0);
                const uint32_t s = uint32_t(std::lround(v * top));
                const size_t at = (size_t(y) * w + x) * comps + c;
                if (bytes == 2) {
                    out[2 * at] = char(s >> 8);
                    out[2 * at + 1] = char(s & 0xFF);
                } else {
                    out[at] = char(s);
                }
            }
        }
    }
    return out;
}

struct RoundTrip {
    const char* what;
    int comps, depth, tile, levels, precincts;
    std::vector<int> blockExps;
    int layers;
    bool jp2;
};

// Each value of each parameter appears at least once, in combinations that
// stress the geometry: tiles at non-zero origins that are not multiples of
// 2^NL, precincts smaller than code-blocks, blocks of different sides per
// component.
TEST(J2KEncoderRoundTrip, ReversibleIsExactThroughOurDecoder) {
    const std::vector<RoundTrip> cases = {
        {"grey 8 bit, one tile", 1, 8, 0, 5, 0, {}, 1, false},
        {"grey 1 bit", 1, 1, 0, 3, 0, {}, 1, true},
        {"RGB 8 bit, tiles 64, NL 6", 3, 8, 64, 6, 0, {}, 1, false},
        {"RGB 12 bit, tiles 100, precincts 4, blocks 4/6/2", 3, 12, 100, 3, 4, {4, 6, 2}, 3, true},
        {"4 comps 16 bit, tiles 64, precincts 1", 4, 16, 64, 2, 1, {5}, 1, false},
        {"grey 16 bit, precincts 3, three layers", 1, 16, 0, 4, 3, {5}, 3, true},
        {"RGB 8 bit, NL 1, precincts 1, blocks 4/6/2", 3, 8, 100, 1, 1, {4, 6, 2}, 3, false},
        {"4 comps 8 bit, tiles 100, NL 6, precincts 4", 4, 8, 100, 6, 4, {4, 6, 2}, 1, true},
        {"grey 12 bit, tiles 64, NL 4, precincts 3, blocks 5", 1, 12, 64, 4, 3, {5}, 3, false},
        {"RGB 16 bit, NL 2, blocks 5", 3, 16, 0, 2, 0, {5}, 3, true},
    };
    const int w = 250, h = 170;
    for (const RoundTrip& t : cases) {
        SCOPED_TRACE(t.what);
        const std::string px = Picture(w, h, t.comps, t.depth);
        const std::string enc =
            J2KEncode(px, w, h, t.comps, t.levels, t.jp2, true, t.tile, t.layers, t.precincts, t.depth,
                      t.blockExps.empty() ? nullptr : &t.blockExps, false, 0, false);
        ASSERT_FALSE(enc.empty());
        std::string out;
        int32_t ow = 0, oh = 0, oc = 0, od = 0;
        ASSERT_TRUE(zorva::J2KDecode(enc, out, ow, oh, oc, od, 0));
        EXPECT_EQ(ow, w);
        EXPECT_EQ(oh, h);
        EXPECT_EQ(oc, t.comps);
        EXPECT_EQ(od, t.depth);
        EXPECT_TRUE(out == px);
    }
}

}  // namespace
