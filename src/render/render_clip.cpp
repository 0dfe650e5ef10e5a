#include "render/render_clip.h"

#include <algorithm>
#include <cmath>

#include "render/render_compose.h"
#include "render/render_scratch.h"

namespace zorva {

namespace {

// A subpath of 4 points, or 5 whose last repeats the first, with sides
// parallel to the axes and corners at the extremes.
bool RectOf(const SubPath& sub, double& rx0, double& ry0, double& rx1, double& ry1) {
    const std::vector<Pt>& p = sub.pts;
    if (p.size() == 5) {
        if (p[4].x != p[0].x || p[4].y != p[0].y) return false;
    } else if (p.size() != 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        const Pt& a = p[i];
        const Pt& b = p[(i + 1) % 4];
        if (a.x != b.x && a.y != b.y) return false;
        if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;
    }
    rx0 = std::min({p[0].x, p[1].x, p[2].x, p[3].x});
    rx1 = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    ry0 = std::min({p[0].y, p[1].y, p[2].y, p[3].y});
    ry1 = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    for (int i = 0; i < 4; ++i) {
        if (p[i].x != rx0 && p[i].x != rx1) return false;
        if (p[i].y != ry0 && p[i].y != ry1) return false;
    }
    return true;
}

// A path of one such subpath whose four corners all differ: a subpath
// that runs back along a side (four points on three corners) encloses no
// area and is left to the scan.
bool AsRect(const DevPath& path, double& rx0, double& ry0, double& rx1, double& ry1) {
    if (path.size() != 1 || !RectOf(path[0], rx0, ry0, rx1, ry1)) return false;
    const std::vector<Pt>& p = path[0].pts;
    return p[0].x != p[2].x && p[0].y != p[2].y && p[1].x != p[3].x && p[1].y != p[3].y;
}

// First sub-pixel whose centre is at or past v.
int32_t FirstCentreAtOrAfter(double v, int32_t lo, int32_t hi) {
    const double c = std::ceil(v - 0.5);
    if (!(c > lo)) return lo;
    if (c > hi) return hi;
    return static_cast<int32_t>(c);
}

// Collects runs row by row (rows ascending, runs ascending in a row).
class RunCollector final : public SpanSink {
public:
    void Span(int32_t y, int32_t x0, int32_t x1) override {
        if (rows_.empty() || rows_.back() != y) {
            rows_.push_back(y);
            starts_.push_back(static_cast<uint32_t>(runs_.size()));
        }
        runs_.push_back(x0);
        runs_.push_back(x1 + 1);
        minX_ = std::min(minX_, x0);
        maxX_ = std::max(maxX_, x1 + 1);
    }

    // The region of the collected runs; empty when there are none.
    std::shared_ptr<ClipRegion> Finish() {
        auto out = std::make_shared<ClipRegion>();
        if (rows_.empty()) return out;
        out->x0 = minX_;
        out->x1 = maxX_;
        out->y0 = rows_.front();
        out->y1 = rows_.back() + 1;
        const size_t n = static_cast<size_t>(out->y1 - out->y0);
        out->rowStart.assign(n + 1, 0);
        // A row without runs starts where the next row with runs starts.
        size_t k = 0;
        for (size_t r = 0; r < n; ++r) {
            const int32_t y = out->y0 + static_cast<int32_t>(r);
            while (k < rows_.size() && rows_[k] < y) ++k;
            out->rowStart[r] = k < rows_.size() ? starts_[k] : static_cast<uint32_t>(runs_.size());
        }
        out->rowStart[n] = static_cast<uint32_t>(runs_.size());
        out->runs = std::move(runs_);
        return out;
    }

private:
    std::vector<int32_t> rows_;
    std::vector<uint32_t> starts_;
    std::vector<int32_t> runs_;
    int32_t minX_ = INT32_MAX;
    int32_t maxX_ = INT32_MIN;
};

}  // namespace

ClipRef SurfaceClip(const Surface& surf) {
    auto c = std::make_shared<ClipRegion>();
    c->x0 = static_cast<int32_t>(surf.SubX0());
    c->y0 = static_cast<int32_t>(surf.SubY0());
    c->x1 = static_cast<int32_t>(surf.SubX1());
    c->y1 = static_cast<int32_t>(surf.SubY1());
    return c;
}

ClipRef IntersectClip(const ClipRef& clip, const DevPath& path, FillRule rule) {
    if (clip->Empty()) return clip;
    auto out = std::make_shared<ClipRegion>();
    double rx0, ry0, rx1, ry1;
    if (AsRect(path, rx0, ry0, rx1, ry1)) {
        // Centres c with rx0 <= c < rx1.
        out->x0 = FirstCentreAtOrAfter(rx0, clip->x0, clip->x1);
        out->x1 = FirstCentreAtOrAfter(rx1, clip->x0, clip->x1);
        out->y0 = FirstCentreAtOrAfter(ry0, clip->y0, clip->y1);
        out->y1 = FirstCentreAtOrAfter(ry1, clip->y0, clip->y1);
        if (out->Empty() || clip->IsRect()) return out;
        RunCollector runs;
        ClippedSink inside(*clip, runs);
        for (int32_t y = out->y0; y < out->y1; ++y) inside.Span(y, out->x0, out->x1 - 1);
        return runs.Finish();
    }
    RunCollector runs;
    FillThroughClip(path, rule, *clip, runs);
    return runs.Finish();
}

ClipRef IntersectClip(const ClipRef& clip, const CompactPath& path, FillRule rule) {
    if (clip->Empty()) return clip;
    RunCollector runs;
    FillThroughClip(path, rule, *clip, runs);
    return runs.Finish();
}

void ClippedSink::Span(int32_t y, int32_t x0, int32_t x1) {
    if (y < clip_.y0 || y >= clip_.y1) return;
    x0 = std::max(x0, clip_.x0);
    x1 = std::min(x1, clip_.x1 - 1);
    if (x0 > x1) return;
    if (clip_.IsRect()) {
        inner_.Span(y, x0, x1);
        return;
    }
    const size_t r = static_cast<size_t>(y - clip_.y0);
    const uint32_t end = clip_.rowStart[r + 1];
    // Runs are ascending: find the first that ends past x0 by bisection.
    uint32_t lo = clip_.rowStart[r] / 2, hi = end / 2;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (clip_.runs[2 * mid + 1] <= x0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    for (uint32_t k = 2 * lo; k < end; k += 2) {
        const int32_t a = std::max(x0, clip_.runs[k]);
        const int32_t b = std::min(x1, clip_.runs[k + 1] - 1);
        if (clip_.runs[k] > x1) break;
        if (a <= b) inner_.Span(y, a, b);
    }
}

void ClippedSink::Block(int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
    y0 = std::max(y0, clip_.y0);
    y1 = std::min(y1, clip_.y1 - 1);
    if (!clip_.IsRect()) {
        for (int32_t y = y0; y <= y1; ++y) Span(y, x0, x1);
        return;
    }
    x0 = std::max(x0, clip_.x0);
    x1 = std::min(x1, clip_.x1 - 1);
    if (y0 <= y1 && x0 <= x1) inner_.Block(y0, y1, x0, x1);
}

bool WidenHairlineRects(const DevPath& path, DevPath& out) {
    // Sub-pixel j has its centre at j + 0.5: a side of [v0, v1) that holds
    // no centre becomes [j, j + 1) around its middle. An empty side (zero
    // area) stays empty, as the fill rule leaves it.
    const auto widen = [](double v0, double v1, double& n0, double& n1) {
        if (!(v1 > v0) || std::ceil(v0 - 0.5) < std::ceil(v1 - 0.5)) return false;
        const double j = std::floor((v0 + v1) / 2);
        if (!std::isfinite(j)) return false;
        n0 = j;
        n1 = j + 1;
        return true;
    };
    bool any = false;
    for (size_t i = 0; i < path.size(); ++i) {
        double rx0, ry0, rx1, ry1;
        if (!RectOf(path[i], rx0, ry0, rx1, ry1)) continue;
        double nx0 = rx0, nx1 = rx1, ny0 = ry0, ny1 = ry1;
        const bool wx = widen(rx0, rx1, nx0, nx1), wy = widen(ry0, ry1, ny0, ny1);
        if (!wx && !wy) continue;
        if (!any) out = path;
        any = true;
        // Corner by corner, so the winding stays as drawn.
        for (Pt& pt : out[i].pts) {
            pt.x = pt.x == rx0 ? nx0 : nx1;
            pt.y = pt.y == ry0 ? ny0 : ny1;
        }
    }
    return any;
}

void PixelRowSink::PassOn(int32_t y, int32_t x0, int32_t x1) { inner_.Span(y, x0, x1); }

void PixelRowSink::Block(int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
    Flush();
    inner_.Block(y0, y1, x0, x1);
}

void PixelRowSink::FindWhole() {
    std::vector<int32_t>(&spans)[kSub] = sc_->spans;
    std::vector<int32_t>& whole = sc_->whole;
    whole.clear();
    for (const std::vector<int32_t>& v : spans)
        if (v.empty()) return;
    // The intersection of the sorted span lists, narrowed to whole pixels.
    size_t at[kSub] = {};
    for (;;) {
        int32_t lo = INT32_MIN, hi = INT32_MAX;
        for (int k = 0; k < kSub; ++k) {
            if (at[k] >= spans[k].size()) return;
            lo = std::max(lo, spans[k][at[k]]);
            hi = std::min(hi, spans[k][at[k] + 1]);
        }
        if (lo <= hi) {
            const int64_t c0 = CeilDivSub(lo), c1 = FloorDivSub(int64_t{hi} + 1);
            if (c0 < c1) {
                whole.push_back(static_cast<int32_t>(c0 * kSub));
                whole.push_back(static_cast<int32_t>(c1 * kSub - 1));
            }
        }
        // The spans that end first share no more.
        for (int k = 0; k < kSub; ++k)
            if (spans[k][at[k] + 1] == hi) at[k] += 2;
    }
}

void PixelRowSink::Flush() {
    if (!any_) return;
    any_ = false;
    FindWhole();
    std::vector<int32_t>(&spans)[kSub] = sc_->spans;
    std::vector<int32_t>(&pieces)[kSub] = sc_->pieces;
    const std::vector<int32_t>& whole = sc_->whole;
    const int32_t y0 = static_cast<int32_t>(row_ * kSub);
    ++rows_;
    for (const std::vector<int32_t>& v : spans)
        for (size_t i = 0; i < v.size(); i += 2) painted_ += int64_t{v[i + 1]} - v[i] + 1;
    for (size_t i = 0; i < whole.size(); i += 2) inBlocks_ += (int64_t{whole[i + 1]} - whole[i] + 1) * kSub;
    // Rows come whole to the compositor either way; from a row boundary on
    // they may come as spans.
    if (rows_ >= 16 && inBlocks_ * 2 < painted_) direct_ = true;
    if (whole.empty()) {
        // No block to make (a thin line): the spans as they came.
        for (int k = 0; k < kSub; ++k) {
            std::vector<int32_t>& v = spans[k];
            for (size_t i = 0; i < v.size(); i += 2) inner_.Span(y0 + k, v[i], v[i + 1]);
            v.clear();
        }
        return;
    }
    // Each sub-row's spans without the blocks.
    const std::vector<int32_t>* rest[kSub];
    for (int k = 0; k < kSub; ++k) {
        const std::vector<int32_t>& v = spans[k];
        std::vector<int32_t>& out = pieces[k];
        rest[k] = whole.empty() ? &v : &out;
        if (whole.empty()) continue;
        out.clear();
        size_t w = 0;
        for (size_t i = 0; i < v.size(); i += 2) {
            int32_t a = v[i];
            const int32_t b = v[i + 1];
            while (w < whole.size() && whole[w + 1] < a) w += 2;
            for (; w < whole.size() && whole[w] <= b; w += 2) {
                if (whole[w] > a) {
                    out.push_back(a);
                    out.push_back(whole[w] - 1);
                }
                a = whole[w + 1] + 1;
            }
            if (a <= b) {
                out.push_back(a);
                out.push_back(b);
            }
        }
    }
    // Blocks and pieces from left to right. The row is composited before
    // each block and before a piece far right of all before it, which no
    // later piece can share a pixel with.
    constexpr int64_t kGap = 8;  // pixels a composite walks rather than split
    size_t at[kSub] = {};
    size_t w = 0;
    int64_t end = INT64_MIN / 2;  // the last pixel painted so far
    for (;;) {
        int best = -1;
        int32_t start = INT32_MAX;
        for (int k = 0; k < kSub; ++k)
            if (at[k] < rest[k]->size() && (*rest[k])[at[k]] < start) {
                start = (*rest[k])[at[k]];
                best = k;
            }
        if (w < whole.size() && whole[w] < start) {
            inner_.Finish();
            inner_.Block(y0, y0 + kSub - 1, whole[w], whole[w + 1]);
            end = FloorDivSub(whole[w + 1]);
            w += 2;
            continue;
        }
        if (best < 0) break;
        const int32_t last = (*rest[best])[at[best] + 1];
        if (FloorDivSub(start) > end + kGap) inner_.Finish();
        inner_.Span(y0 + best, start, last);
        end = std::max(end, FloorDivSub(last));
        at[best] += 2;
    }
    for (std::vector<int32_t>& v : spans) v.clear();
}

namespace {

// Coverage takes the spans of an output row in any order and can be
// composited part by part; other sinks (clip runs) want them row by row.
Coverage* TakesPixelRows(SpanSink& sink) { return dynamic_cast<Coverage*>(&sink); }

// Pixels a path must span across for the rows to be worth gathering: a
// glyph's outline or a small mark has few whole pixels and short rows.
constexpr double kWideRows = 24.0 * kSub;

bool Wide(const DevPath& path) {
    const PathBounds b = BoundsOf(path);
    return b.x1 - b.x0 >= kWideRows;
}

}  // namespace

void FillThroughClip(const DevPath& path, FillRule rule, const ClipRegion& clip, SpanSink& sink) {
    if (clip.Empty()) return;
    Coverage* paint = TakesPixelRows(sink);
    if (paint != nullptr && Wide(path)) {
        PixelRowSink rows(*paint);
        FillThroughClip(path, rule, clip, rows);
        return;
    }
    ClippedSink clipped(clip, sink);
    double rx0, ry0, rx1, ry1;
    if (AsRect(path, rx0, ry0, rx1, ry1)) {
        // One axis-aligned rectangle: the same centres the scan would find,
        // one span per row, without building edges.
        const int32_t c0 = FirstCentreAtOrAfter(rx0, clip.x0, clip.x1);
        const int32_t c1 = FirstCentreAtOrAfter(rx1, clip.x0, clip.x1);
        const int32_t r0 = FirstCentreAtOrAfter(ry0, clip.y0, clip.y1);
        const int32_t r1 = FirstCentreAtOrAfter(ry1, clip.y0, clip.y1);
        if (c0 < c1 && r0 < r1) clipped.Block(r0, r1 - 1, c0, c1 - 1);
        return;
    }
    ScanPath(path, rule, clip.y0, clip.y1, clip.x0, clip.x1, clipped);
}

void FillThroughClip(const CompactPath& path, FillRule rule, const ClipRegion& clip, SpanSink& sink) {
    if (clip.Empty()) return;
    if (Coverage* paint = TakesPixelRows(sink)) {
        PixelRowSink rows(*paint);
        FillThroughClip(path, rule, clip, rows);
        return;
    }
    ClippedSink clipped(clip, sink);
    ScanPath(path, rule, clip.y0, clip.y1, clip.x0, clip.x1, clipped);
}

}  // namespace zorva
