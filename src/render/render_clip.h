#pragma once

// The clip of a graphics state: a device rectangle and, for clip paths that
// are not axis-aligned rectangles, the visible runs of sub-pixels per row. A
// clip path is rasterised once, when its path ends, by the same centre
// sample rule as fills; states share clips and never change them.

#include <cstdint>
#include <memory>
#include <vector>

#include "render/render_clip_region.h"
#include "render/render_path.h"
#include "render/render_scratch.h"
#include "render/render_surface.h"

namespace zorva {

class Coverage;

// The whole surface, in sub-pixels.
ClipRef SurfaceClip(const Surface& surf);

// The clip of `clip` and the path by the rule. A path of one axis-aligned
// rectangle narrows the rectangle and keeps the runs inside it.
ClipRef IntersectClip(const ClipRef& clip, const DevPath& path, FillRule rule);
// The same for a long path, from its compact points.
ClipRef IntersectClip(const ClipRef& clip, const CompactPath& path, FillRule rule);

// Paints the path's spans through the clip: spans go to the painter only
// where the clip shows them.
class ClippedSink final : public SpanSink {
public:
    ClippedSink(const ClipRegion& clip, SpanSink& inner) : clip_(clip), inner_(inner) {}
    void Span(int32_t y, int32_t x0, int32_t x1) override;
    void Block(int32_t y0, int32_t y1, int32_t x0, int32_t x1) override;

private:
    const ClipRegion& clip_;
    SpanSink& inner_;
};

// A filled axis-aligned rectangle thinner than one sub-pixel may fall
// between sample centres and vanish, where readers still show a faint rule
// (tables are often drawn so). In out, the path with each such side of its
// rectangle subpaths grown to the one sub-pixel nearest its middle; false
// (out untouched) when no subpath needs it.
bool WidenHairlineRects(const DevPath& path, DevPath& out);

// Spans of the sub-rows of one output row, kept until the row is complete.
struct PixelRowScratch {
    std::vector<int32_t> spans[kSub];   // pairs (first, last) per sub-row
    std::vector<int32_t> pieces[kSub];  // the spans without the whole pixels
    std::vector<int32_t> whole;         // pairs: sub-pixel columns every sub-row covers, pixel-aligned
    void Trim() {
        constexpr size_t kKeep = size_t{1} << 14;
        for (std::vector<int32_t>& v : spans)
            if (v.capacity() > kKeep) std::vector<int32_t>().swap(v);
        for (std::vector<int32_t>& v : pieces)
            if (v.capacity() > kKeep) std::vector<int32_t>().swap(v);
        if (whole.capacity() > kKeep) std::vector<int32_t>().swap(whole);
    }
};

// Hands a fill's spans to the compositor an output row at a time. The
// pixels all kSub sub-rows cover whole go as blocks, which opaque paint
// writes at once; the rest go as the pieces of the spans around them. The
// row is composited in parts, split before each block and across wide
// gaps, so that no pass walks pixels that were written already or that
// nothing painted (a thin stroke across the page). Each pixel still gets
// all its samples in one compositing: the picture is that of the spans one
// by one.
//
// FillThroughClip gathers so for a Coverage by itself. A caller that fills
// through the same Coverage more than once where an output row may fall
// between two fills (bands of rows) gathers all of them through one
// PixelRowSink: the compositor must not see a pixel's row in two parts.
class PixelRowSink final : public SpanSink {
public:
    explicit PixelRowSink(Coverage& inner) : inner_(inner) {}
    ~PixelRowSink() override { Flush(); }
    PixelRowSink(const PixelRowSink&) = delete;
    PixelRowSink& operator=(const PixelRowSink&) = delete;

    void Span(int32_t y, int32_t x0, int32_t x1) override {
        if (direct_) return PassOn(y, x0, x1);
        const int64_t r = FloorDivSub(y);
        if (r != row_) {
            Flush();
            row_ = r;
            if (direct_) return PassOn(y, x0, x1);
        }
        std::vector<int32_t>& v = sc_->spans[static_cast<size_t>(y - r * kSub)];
        v.push_back(x0);
        v.push_back(x1);
        any_ = true;
    }
    void Block(int32_t y0, int32_t y1, int32_t x0, int32_t x1) override;

private:
    void Flush();
    void FindWhole();
    void PassOn(int32_t y, int32_t x0, int32_t x1);

    Coverage& inner_;
    ScratchLease<PixelRowScratch> sc_;
    int64_t row_ = INT64_MIN;
    bool any_ = false;
    // Rows gathered, sub-pixels painted and those in blocks: a fill whose
    // rows have few whole pixels (a thin line) stops gathering and passes
    // its spans on.
    uint32_t rows_ = 0;
    int64_t painted_ = 0, inBlocks_ = 0;
    bool direct_ = false;
};

// Fills the path by the rule inside the clip, spans to sink.
void FillThroughClip(const DevPath& path, FillRule rule, const ClipRegion& clip, SpanSink& sink);
void FillThroughClip(const CompactPath& path, FillRule rule, const ClipRegion& clip, SpanSink& sink);

}  // namespace zorva
