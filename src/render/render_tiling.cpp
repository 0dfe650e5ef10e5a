// Tiling patterns. The cell is rendered by a pass of its own, one cell
// pixel per sub-pixel of the painting pass, once per pass and placement;
// each painted sub-pixel then takes its centre back into pattern space,
// wraps it into the cell by the steps and samples the nearest cell pixel.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "render/render_sample_row.h"
#include "render/renderer.h"

namespace zorva {

namespace {

// One cell image at most, and all the cells of one render together (cells
// may hold patterns whose cells hold patterns).
constexpr double kMaxCellPixels = 4000000;
constexpr int64_t kMaxCellPixelsPerRender = 64000000;
// Cell passes nest at most this deep: a cell that uses its own pattern
// stops here.
constexpr int32_t kMaxTilingDepth = 4;

}  // namespace

struct TileCell {
    int32_t w = 0, h = 0;
    double x0 = 0, y0 = 0;  // pattern-space corner the cell starts at
    double xStep = 0, yStep = 0;
    // Per pixel red, green, blue (not premultiplied) and alpha as packed
    // samples (PackSample), rows from the top of the cell.
    std::vector<uint32_t> px;
};

namespace {

// Paints the spans of a path from a cell placed on the device.
class TileSink final : public SpanSink {
public:
    TileSink(SampleRow& rows, const TileCell& cell, const Mat6& inv, const PaintSource& src, bool stencil)
        : rows_(rows), cell_(cell), inv_(inv) {
        colScale_ = cell.w / cell.xStep;
        rowScale_ = cell.h / cell.yStep;
        // An uncoloured cell paints the given colour through its alpha.
        keep_ = stencil ? 0xFF000000u : 0xFFFFFFFFu;
        colour_ = stencil ? PackSample(src.r, src.g, src.b, 255) & 0x00FFFFFFu : 0;
    }

    void Span(int32_t y, int32_t x0, int32_t x1) override {
        if (!rows_.Clip(y, x0, x1)) return;
        uint32_t* out = rows_.Slots(y, x0, x1);
        const double cy = y + 0.5;
        const TileCell& c = cell_;
        // Pattern space moves linearly along the row; positions are wrapped
        // into the cell incrementally while a step is smaller than the cell.
        const double du = inv_[0], dv = inv_[1];
        const bool incremental = std::fabs(du) < c.xStep && std::fabs(dv) < c.yStep;
        double u = 0, v = 0;
        bool fresh = true;
        if (incremental && dv == 0) {
            // The row stays in one line of the cell: only u moves.
            const double cx = x0 + 0.5;
            u = Wrap(inv_[0] * cx + inv_[2] * cy + inv_[4] - c.x0, c.xStep);
            v = Wrap(inv_[1] * cx + inv_[3] * cy + inv_[5] - c.y0, c.yStep);
            if (u >= 0 && v >= 0) {
                const int32_t row = Index(c.h - v * rowScale_, c.h);
                const uint32_t* line = c.px.data() + static_cast<size_t>(row) * static_cast<size_t>(c.w);
                for (int32_t x = x0;; ++x) {
                    const uint32_t p = line[Index(u * colScale_, c.w)];
                    if (p != 0) out[x - x0] = (p & keep_) | colour_;
                    if (x == x1) return;
                    u += du;
                    if (u >= c.xStep) u -= c.xStep;
                    if (u < 0) u += c.xStep;
                }
            }
        }
        for (int32_t x = x0; x <= x1; ++x) {
            if (fresh || !incremental) {
                const double cx = x + 0.5;
                u = Wrap(inv_[0] * cx + inv_[2] * cy + inv_[4] - c.x0, c.xStep);
                v = Wrap(inv_[1] * cx + inv_[3] * cy + inv_[5] - c.y0, c.yStep);
                fresh = false;
            } else {
                u += du;
                v += dv;
                if (u >= c.xStep) u -= c.xStep;
                if (u < 0) u += c.xStep;
                if (v >= c.yStep) v -= c.yStep;
                if (v < 0) v += c.yStep;
            }
            if (!(u >= 0) || !(v >= 0)) {
                fresh = true;  // not a number: start afresh at the next column
                continue;
            }
            const int32_t col = Index(u * colScale_, c.w);
            const int32_t row = Index(c.h - v * rowScale_, c.h);
            const uint32_t p = c.px[static_cast<size_t>(row) * static_cast<size_t>(c.w) + static_cast<size_t>(col)];
            if (p != 0) out[x - x0] = (p & keep_) | colour_;
        }
    }

private:
    static double Wrap(double v, double step) {
        if (!std::isfinite(v)) return -1;
        v = std::fmod(v, step);
        if (v < 0) v += step;
        return v >= step ? 0 : v;
    }
    static int32_t Index(double v, int32_t n) {
        if (!(v > 0)) return 0;
        if (v >= n - 1) return n - 1;
        return static_cast<int32_t>(v);
    }

    SampleRow& rows_;
    const TileCell& cell_;
    Mat6 inv_;
    double colScale_ = 0, rowScale_ = 0;  // cell pixels per pattern unit
    uint32_t keep_ = 0, colour_ = 0;
};

// Pattern space to device space: p, then the pass's page-to-device map.
Mat6 DeviceOf(const Mat6& p, const Renderer& r) {
    return {p[0] * r.scaleX,
            -p[1] * r.scaleY,
            p[2] * r.scaleX,
            -p[3] * r.scaleY,
            (p[4] - r.originX) * r.scaleX,
            r.devH - (p[5] - r.originY) * r.scaleY};
}

bool Finite(const Mat6& m) {
    for (double v : m)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

std::shared_ptr<const TileCell> Renderer::TilingCell(int32_t index, const Mat6& p) {
    const auto key = std::make_pair(index, p);
    const auto found = cells_.find(key);
    if (found != cells_.end()) return found->second;
    std::shared_ptr<const TileCell>& slot = cells_[key];

    const RPattern& pat = res->Patterns[static_cast<size_t>(index)];
    const double xStep = std::fabs(pat.XStep), yStep = std::fabs(pat.YStep);
    if (!(xStep > 0) || !(yStep > 0) || !std::isfinite(xStep) || !std::isfinite(yStep)) return nullptr;
    if (pat.Content.empty()) return nullptr;
    if (depth >= kMaxTilingDepth) {
        CutTooDeep("pattern", pat.Name);
        return nullptr;
    }
    const Mat6 d = DeviceOf(p, *this);
    // One cell pixel per sub-pixel along each edge of the cell.
    double w = std::max(1.0, std::round(std::hypot(d[0], d[1]) * xStep));
    double h = std::max(1.0, std::round(std::hypot(d[2], d[3]) * yStep));
    if (!std::isfinite(w) || !std::isfinite(h)) return nullptr;
    if (w * h > kMaxCellPixels) {
        const double s = std::sqrt(kMaxCellPixels / (w * h));
        w = std::max(1.0, std::floor(w * s));
        h = std::max(1.0, std::floor(h * s));
        // A very long, thin cell stays long and thin within the limit.
        if (w * h > kMaxCellPixels) {
            if (w > h) {
                w = std::floor(kMaxCellPixels / h);
            } else {
                h = std::floor(kMaxCellPixels / w);
            }
        }
    }
    const int64_t pixels = static_cast<int64_t>(w) * static_cast<int64_t>(h);
    if (!cellBudget) cellBudget = std::make_shared<int64_t>(kMaxCellPixelsPerRender);
    if (*cellBudget < pixels) return nullptr;
    *cellBudget -= pixels;

    try {
        auto cell = std::make_shared<TileCell>();
        cell->w = static_cast<int32_t>(w);
        cell->h = static_cast<int32_t>(h);
        // The cell's view starts at the lower left of its box, so content
        // drawn at negative coordinates of the box shows.
        const auto& bb = pat.BBox;
        const bool box = std::isfinite(bb[0]) && std::isfinite(bb[1]) && std::isfinite(bb[2]) &&
                         std::isfinite(bb[3]) && bb[0] != bb[2] && bb[1] != bb[3];
        cell->x0 = box ? std::min(bb[0], bb[2]) : 0;
        cell->y0 = box ? std::min(bb[1], bb[3]) : 0;
        cell->xStep = xStep;
        cell->yStep = yStep;

        Renderer child;
        child.res = res;
        child.lines = lines;
        child.pageW = xStep;
        child.pageH = yStep;
        child.outW = cell->w;
        child.outH = cell->h;
        child.originX = cell->x0;
        child.originY = cell->y0;
        child.viewW = xStep;
        child.viewH = yStep;
        child.scaleX = kSub * w / xStep;
        child.scaleY = kSub * h / yStep;
        child.devH = kSub * h;
        child.depth = depth + 1;
        child.ignoreColour = pat.PaintType == 2;
        child.cellBudget = cellBudget;
        child.work = work;
        Surface& cs = child.surf;
        cs.w = cell->w;
        cs.h = cell->h;
        cs.px.resize(static_cast<size_t>(pixels) * 4);
        std::memset(cs.px.data(), 0, cs.px.size());
        cs.overBlack = true;
        child.gs.clip = SurfaceClip(cs);
        if (box) {
            // Nothing of the content outside its box belongs to the cell.
            DevPath rect(1);
            const double bx1 = std::max(bb[0], bb[2]), by1 = std::max(bb[1], bb[3]);
            auto dev = [&](double x, double y) {
                return Pt{(x - cell->x0) * child.scaleX, child.devH - (y - cell->y0) * child.scaleY};
            };
            rect[0].pts = {dev(cell->x0, cell->y0), dev(bx1, cell->y0), dev(bx1, by1), dev(cell->x0, by1),
                           dev(cell->x0, cell->y0)};
            rect[0].closed = true;
            child.gs.clip = IntersectClip(child.gs.clip, rect, FillRule::kNonZero);
        }
        const ChainLink link(*this, Drawn::kPattern, index, "pattern", pat.Name);
        if (!link.entered()) return nullptr;
        child.RunStreamed(pat.Content);

        // The pass painted over transparent black: take the colour back out
        // of the coverage.
        cell->px.resize(static_cast<size_t>(pixels));
        const uint8_t* src = cs.px.data();
        for (int64_t i = 0; i < pixels; ++i, src += 4) {
            const uint8_t a = src[3];
            if (a == 0) continue;
            uint8_t rgb[3];
            for (int k = 0; k < 3; ++k) {
                const unsigned v = (static_cast<unsigned>(src[2 - k]) * 255u + a / 2u) / a;
                rgb[k] = static_cast<uint8_t>(std::min(v, 255u));
            }
            cell->px[static_cast<size_t>(i)] = PackSample(rgb[0], rgb[1], rgb[2], a);
        }
        slot = std::move(cell);
    } catch (const std::bad_alloc&) {
        // Without room for its cell the pattern paints nothing.
    } catch (const std::length_error&) {
    }
    return slot;
}

void Renderer::PaintTiling(int32_t index, const DevPath& path, FillRule rule, const PaintSource& src) {
    const RPattern& pat = res->Patterns[static_cast<size_t>(index)];
    const Mat6 p = MatMul(pat.Matrix, baseMatrix);
    if (!Finite(p)) return;
    const Mat6 d = DeviceOf(p, *this);
    const double det = d[0] * d[3] - d[1] * d[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return;
    const std::shared_ptr<const TileCell> cell = TilingCell(index, p);
    if (!cell) return;
    const Mat6 inv{d[3] / det,
                   -d[1] / det,
                   -d[2] / det,
                   d[0] / det,
                   (d[2] * d[5] - d[3] * d[4]) / det,
                   (d[1] * d[4] - d[0] * d[5]) / det};
    // An uncoloured pattern is painted in the colour given with its name.
    Coverage paint(surf, src, true);
    SampleRow rows(paint, surf);
    TileSink sink(rows, *cell, inv, src, pat.PaintType == 2);
    FillThroughClip(path, rule, *gs.clip, sink);
}

}  // namespace zorva
