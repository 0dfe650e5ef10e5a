#pragma once

// Sub-pixel samples of paints whose colour varies from sample to sample
// (shadings, pattern cells) gathered per output row before they reach the
// Coverage accumulator: runs of equal samples of one pixel go in as one,
// which sums to the same totals as handing each sample in alone.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/render_compose.h"
#include "render/render_surface.h"

namespace zorva {

// One sample: red, green, blue and its weight (1 to 255) in the top byte;
// 0 stands for no sample.
inline uint32_t PackSample(uint8_t r, uint8_t g, uint8_t b, uint8_t weight) {
    if (weight == 0) return 0;
    return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{weight} << 24;
}

class SampleRow {
public:
    SampleRow(Coverage& paint, const Surface& surf)
        : paint_(paint), subX0_(surf.SubX0()), subX1_(surf.SubX1()), subY0_(surf.SubY0()), subY1_(surf.SubY1()) {
        if (subX1_ > subX0_) slots_.assign(static_cast<size_t>(subX1_ - subX0_) * kSub, 0);
    }
    ~SampleRow() { Finish(); }
    SampleRow(const SampleRow&) = delete;
    SampleRow& operator=(const SampleRow&) = delete;

    // The slots of sub-row y for sub-pixel columns x0..x1, which the caller
    // clips to the surface first (Clip); sub-rows come in ascending order.
    // Write PackSample values into them; slots left at 0 paint nothing.
    uint32_t* Slots(int32_t y, int32_t x0, int32_t x1) {
        const int64_t row = FloorDivSub(int64_t{y});
        if (row != row_) {
            Flush();
            row_ = row;
        }
        const int64_t a = int64_t{x0} - subX0_, b = int64_t{x1} - subX0_;
        lo_ = std::min(lo_, a);
        hi_ = std::max(hi_, b);
        const int64_t sub = int64_t{y} - row * kSub;
        return slots_.data() + static_cast<size_t>(sub) * Width() + static_cast<size_t>(a);
    }
    // Narrows the span [x0, x1] of sub-row y to the surface; false when
    // nothing of it is on the surface.
    bool Clip(int32_t y, int32_t& x0, int32_t& x1) const {
        if (y < subY0_ || y >= subY1_) return false;
        x0 = static_cast<int32_t>(std::max<int64_t>(x0, subX0_));
        x1 = static_cast<int32_t>(std::min<int64_t>(x1, subX1_ - 1));
        return x0 <= x1;
    }
    // Hands the row in progress to the Coverage.
    void Finish() { Flush(); }

private:
    void Emit(int32_t y, int32_t x, uint32_t v, uint32_t count) {
        if (v == 0) return;
        paint_.Sample(y, x, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                      (v >> 24) * count);
    }
    size_t Width() const { return static_cast<size_t>(subX1_ - subX0_); }

    void Flush() {
        if (lo_ > hi_) return;
        const size_t w = Width();
        const int32_t y = static_cast<int32_t>(row_ * kSub);
        uint32_t* s0 = slots_.data();
        uint32_t* s1 = s0 + w;
        uint32_t* s2 = s1 + w;
        static_assert(kSub == 3, "a pixel's samples are read as three rows of three");
        for (int64_t c = lo_ / kSub; c <= hi_ / kSub; ++c) {
            const size_t i = static_cast<size_t>(c * kSub);
            const uint32_t v[9] = {s0[i], s0[i + 1], s0[i + 2], s1[i], s1[i + 1], s1[i + 2], s2[i], s2[i + 1], s2[i + 2]};
            const int32_t x = static_cast<int32_t>(subX0_ + c * kSub);
            uint32_t diff = 0;
            for (int k = 1; k < 9; ++k) diff |= v[k] ^ v[0];
            if (diff == 0) {
                Emit(y, x, v[0], 9);  // the common case: one colour over the pixel
                continue;
            }
            // Runs of equal samples go in as one sample of their summed weight.
            uint32_t run = v[0], count = 1;
            for (int k = 1; k < 9; ++k) {
                if (v[k] == run) {
                    ++count;
                    continue;
                }
                Emit(y, x, run, count);
                run = v[k];
                count = 1;
            }
            Emit(y, x, run, count);
        }
        // Columns lo_..hi_ rounded out to whole pixels, within the width.
        const size_t a = static_cast<size_t>(lo_ / kSub * kSub);
        const size_t b = std::min(w, static_cast<size_t>((hi_ / kSub + 1) * kSub));
        for (uint32_t* s : {s0, s1, s2}) std::fill(s + a, s + b, 0u);
        lo_ = INT64_MAX;
        hi_ = INT64_MIN;
    }

    Coverage& paint_;
    int64_t subX0_, subX1_, subY0_, subY1_;
    int64_t row_ = INT64_MIN;
    int64_t lo_ = INT64_MAX, hi_ = INT64_MIN;  // sub-pixel columns touched, from subX0_
    std::vector<uint32_t> slots_;              // kSub sub-rows of the surface's width
};

}  // namespace zorva
