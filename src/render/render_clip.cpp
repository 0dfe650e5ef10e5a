#include "render/render_clip.h"

#include <algorithm>
#include <cmath>

namespace zorva {

namespace {

// One subpath of 4 points, or 5 whose last repeats the first, with sides
// parallel to the axes and corners at the extremes.
bool AsRect(const DevPath& path, double& rx0, double& ry0, double& rx1, double& ry1) {
    if (path.size() != 1) return false;
    const std::vector<Pt>& p = path[0].pts;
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

// First sub-pixel whose centre is at or past v.
int32_t FirstCentreAtOrAfter(double v, int32_t lo, int32_t hi) {
    const double c = std::ceil(v - 0.5);
    if (!(c > lo)) return lo;
    if (c > hi) return hi;
    return static_cast<int32_t>(c);
}

class MaskSink final : public SpanSink {
public:
    explicit MaskSink(ClipRegion& out) : out_(out) {}
    void Span(int32_t y, int32_t x0, int32_t x1) override {
        uint8_t* row =
            out_.mask.data() + static_cast<size_t>(y - out_.y0) * static_cast<size_t>(out_.x1 - out_.x0);
        std::fill(row + (x0 - out_.x0), row + (x1 - out_.x0) + 1, uint8_t{1});
    }

private:
    ClipRegion& out_;
};

}  // namespace

ClipRef SurfaceClip(const Surface& surf) {
    auto c = std::make_shared<ClipRegion>();
    c->x0 = surf.x0;
    c->y0 = surf.y0;
    c->x1 = surf.x0 + surf.w;
    c->y1 = surf.y0 + surf.h;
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
        if (out->Empty()) return out;
        if (clip->mask.empty()) return out;
        const size_t ow = static_cast<size_t>(out->x1 - out->x0);
        const size_t cw = static_cast<size_t>(clip->x1 - clip->x0);
        out->mask.resize(ow * static_cast<size_t>(out->y1 - out->y0));
        for (int32_t y = out->y0; y < out->y1; ++y) {
            const uint8_t* src =
                clip->mask.data() + static_cast<size_t>(y - clip->y0) * cw + (out->x0 - clip->x0);
            std::copy(src, src + ow, out->mask.data() + static_cast<size_t>(y - out->y0) * ow);
        }
        return out;
    }
    // Narrow to the path's bounds first so the mask covers only what can show.
    const PathBounds b = BoundsOf(path);
    if (b.x0 > b.x1) {
        return out;  // no finite point: nothing is visible
    }
    out->x0 = FirstCentreAtOrAfter(b.x0, clip->x0, clip->x1);
    out->x1 = std::max(out->x0, FirstCentreAtOrAfter(b.x1 + 1, clip->x0, clip->x1));
    out->y0 = FirstCentreAtOrAfter(b.y0, clip->y0, clip->y1);
    out->y1 = std::max(out->y0, FirstCentreAtOrAfter(b.y1 + 1, clip->y0, clip->y1));
    if (out->Empty()) return out;
    out->mask.assign(static_cast<size_t>(out->x1 - out->x0) * static_cast<size_t>(out->y1 - out->y0), 0);
    MaskSink sink(*out);
    FillThroughClip(path, rule, *clip, sink);
    return out;
}

void ClippedSink::Span(int32_t y, int32_t x0, int32_t x1) {
    if (y < clip_.y0 || y >= clip_.y1) return;
    x0 = std::max(x0, clip_.x0);
    x1 = std::min(x1, clip_.x1 - 1);
    if (x0 > x1) return;
    if (clip_.mask.empty()) {
        inner_.Span(y, x0, x1);
        return;
    }
    const uint8_t* row =
        clip_.mask.data() + static_cast<size_t>(y - clip_.y0) * static_cast<size_t>(clip_.x1 - clip_.x0);
    int32_t x = x0;
    while (x <= x1) {
        while (x <= x1 && row[x - clip_.x0] == 0) ++x;
        const int32_t start = x;
        while (x <= x1 && row[x - clip_.x0] != 0) ++x;
        if (start < x) inner_.Span(y, start, x - 1);
    }
}

void FillThroughClip(const DevPath& path, FillRule rule, const ClipRegion& clip, SpanSink& sink) {
    if (clip.Empty()) return;
    ClippedSink clipped(clip, sink);
    ScanPath(path, rule, clip.y0, clip.y1, clip.x0, clip.x1, clipped);
}

}  // namespace zorva
