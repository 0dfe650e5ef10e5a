// The encoder's single-precision forward 9/7 transform and tier-1 coder
// against the codec's shared double-precision transform and decoder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "images/j2k_enc_dwt.h"
#include "images/j2k_enc_t1.h"
#include "images/j2k_entropy.h"
#include "images/j2k_wavelet.h"

namespace {

// Same layout and boundary rules as the shared transform, to single
// precision, for odd sizes, tiles at odd origins and more levels than a
// side can split.
TEST(J2KEncTransform, MatchesTheSharedTransform) {
    struct Case {
        int w, h, levels;
        int64_t x0, y0;
    };
    const std::vector<Case> cases = {{64, 64, 3, 0, 0},     {250, 170, 5, 0, 0}, {101, 77, 4, 3, 5},
                                     {1, 9, 2, 1, 0},       {9, 1, 3, 0, 1},     {2, 2, 6, 1, 1},
                                     {130, 67, 2, 100, 37}, {17, 300, 7, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " NL " + std::to_string(c.levels) +
                     " at " + std::to_string(c.x0) + "," + std::to_string(c.y0));
        const size_t n = size_t(c.w) * size_t(c.h);
        std::vector<double> reference(n);
        std::vector<float> ours(n);
        uint32_t state = 12345;
        for (size_t i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            reference[i] = double(int(state >> 24) - 128) + std::sin(double(i) * 0.01) * 40;
            ours[i] = float(reference[i]);
        }
        ASSERT_TRUE(zorva::Fwd97(reference, c.w, c.h, c.levels, c.x0, c.y0));
        ASSERT_TRUE(zorva::J2KForward97(ours.data(), c.w, c.h, c.levels, c.x0, c.y0));
        double worst = 0;
        for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(reference[i] - double(ours[i])));
        EXPECT_LT(worst, 2e-3);
    }
}

// Every codeword the block coder writes decodes, through the shared
// decoder, to the coded indices, whole and cut after each pass at the byte
// count the coder gives for it; the distortions it reports add up to the
// squared error the passes remove.
TEST(J2KEncTier1, CodewordsDecodeWholeAndCut) {
    struct Case {
        int w, h, orientation, frac, spread;
    };
    const std::vector<Case> cases = {
        {64, 64, 0, 6, 1 << 14}, {32, 16, 1, 0, 300}, {13, 7, 2, 3, 9}, {4, 4, 0, 6, 1}, {64, 64, 2, 6, 0}};
    zorva::J2KBlockCoder coder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " orientation " +
                     std::to_string(c.orientation));
        const size_t n = size_t(c.w) * size_t(c.h);
        std::vector<uint32_t> mag(n);
        std::vector<uint8_t> neg(n);
        std::vector<int32_t> index(n);
        uint32_t state = 99;
        for (size_t i = 0; i < n; ++i) {
            state = state * 1103515245u + 12345u;
            // Mostly small, some large: runs, refinements and empty stripes.
            const uint32_t r = state >> 8;
            const uint32_t m =
                c.spread == 0 ? 0 : (r % 7 == 0 ? r % (uint32_t(c.spread) << c.frac) : r % (4u << c.frac));
            mag[i] = m;
            neg[i] = (state >> 3) & 1;
            index[i] = int32_t(m >> c.frac) * (neg[i] ? -1 : 1);
        }
        std::string codeword;
        int planes = 0;
        std::vector<int32_t> rates;
        std::vector<double> distortions;
        ASSERT_TRUE(coder.Encode(mag.data(), neg.data(), c.w, c.h, c.orientation, c.frac, 0, codeword, planes,
                                 rates, distortions));
        if (c.spread == 0) {
            EXPECT_EQ(planes, 0);
            EXPECT_TRUE(codeword.empty());
            continue;
        }
        ASSERT_EQ(rates.size(), size_t(3 * planes - 2));
        EXPECT_EQ(rates.back(), int32_t(codeword.size()));
        std::vector<int32_t> decoded;
        ASSERT_TRUE(
            zorva::T1Decode(codeword, 0, codeword.size(), c.w, c.h, c.orientation, planes, decoded, 0));
        EXPECT_TRUE(decoded == index);
        // The squared error once decoders rebuild each index in the middle
        // of its interval, in magnitude units with the fraction bits.
        auto error = [&](const std::vector<int32_t>& q, int lowestPlane) {
            double sum = 0;
            for (size_t i = 0; i < n; ++i) {
                const double v = mag[i];
                const uint32_t a = uint32_t(std::abs(q[i]));
                const double rebuilt =
                    a == 0 ? 0.0 : std::ldexp(double(a) + 0.5 * std::ldexp(1.0, lowestPlane), c.frac);
                sum += (v - rebuilt) * (v - rebuilt);
            }
            return sum;
        };
        double removed = 0;
        for (size_t k = 1; k <= rates.size(); ++k) {
            SCOPED_TRACE("cut after pass " + std::to_string(k));
            ASSERT_TRUE(zorva::T1Decode(codeword, 0, size_t(rates[k - 1]), c.w, c.h, c.orientation, planes,
                                        decoded, int(k)));
            removed += distortions[k - 1];
            // Passes of plane p: cleanup of the top plane is pass 1, then three per plane.
            const int plane = planes - 1 - int(k + 1) / 3;
            std::vector<int32_t> expected = index;
            for (int32_t& v : expected) {
                const int32_t a = std::abs(v) >> plane << plane;
                v = v < 0 ? -a : a;
            }
            // At each plane's end every coefficient is known down to it.
            if (int(k) % 3 != 1) continue;
            EXPECT_TRUE(decoded == expected);
            const double start = error(std::vector<int32_t>(n, 0), 0);
            EXPECT_NEAR(start - removed, error(decoded, plane), 1e-6 * start);
        }
    }
}

}  // namespace
