// Tiling patterns. The cell is rendered by a pass of its own, one cell
// pixel per sub-pixel of the painting pass, once per pass and placement;
// each painted sub-pixel then takes its centre back into pattern space,
// wraps it into the cell by the steps and samples the nearest cell pixel.
// Positions in the cell are fixed point and found by integer steps, and a
// cell square to the device sums each kind of whole pixel once.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "render/render_compose.h"
#include "render/render_sample_row.h"
#include "render/render_scratch.h"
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

// Positions along one axis of the cell, in cell pixels with kFrac bits of
// fraction, kept within the cell: [0, n << kFrac). Integer steps along a
// row find the same position for a sub-pixel whichever span or tile it is
// reached from.
constexpr int kFrac = 32;
__extension__ typedef __int128 WideInt;

struct CellAxis {
    uint64_t mod = 0;            // n << kFrac
    uint64_t at0 = 0;            // at the centre of device sub-pixel (0, 0)
    uint64_t perX = 0, perY = 0; // one sub-pixel right, one down

    // cells: the position at sub-pixel (0, 0); dx, dy: steps per sub-pixel.
    bool Set(int32_t n, double cells, double dx, double dy) {
        mod = uint64_t(uint32_t(n)) << kFrac;
        return Fixed(cells, at0) && Fixed(dx, perX) && Fixed(dy, perY);
    }
    uint64_t At(int64_t x, int64_t y) const {
        WideInt v = WideInt(at0) + WideInt(x) * WideInt(perX) + WideInt(y) * WideInt(perY);
        v %= WideInt(mod);
        if (v < 0) v += WideInt(mod);
        return static_cast<uint64_t>(v);
    }

private:
    bool Fixed(double v, uint64_t& out) const {
        const double n = static_cast<double>(mod >> kFrac);
        if (!std::isfinite(v)) return false;
        v = std::fmod(v, n);
        if (v < 0) v += n;
        out = static_cast<uint64_t>(v * 4294967296.0);
        if (out >= mod) out = 0;
        return true;
    }
};

// The cell row (from the top, the last one top) of position v up the cell:
// a position on the line between two rows takes the row above it, and the
// bottom line the bottom row.
inline size_t RowOf(uint64_t v, size_t top) {
    const size_t up = static_cast<size_t>((v + ((uint64_t{1} << kFrac) - 1)) >> kFrac);
    return up == 0 ? top : top + 1 - up;
}

// Sums of the samples of one pixel: colour times weight, and weight.
struct PixelSums {
    uint32_t r = 0, g = 0, b = 0, w = 0;
    void Add(uint32_t v) {
        const uint32_t a = v >> 24;
        r += (v & 0xFF) * a;
        g += (v >> 8 & 0xFF) * a;
        b += (v >> 16 & 0xFF) * a;
        w += a;
    }
};

// A pixel all of whose samples are painted; covered opaquely, it takes
// the same bytes whatever lay beneath.
struct WholePixel {
    PixelSums sums;
    uint32_t bgra = 0;  // the pixel's bytes when the samples are opaque
    static WholePixel Of(const PixelSums& s) {
        WholePixel whole{s, 0};
        if (s.w == kFullWeight) {
            uint8_t px[4] = {0, 0, 0, 0};
            CoverOpaque(px, s.r, s.g, s.b, s.w);
            std::memcpy(&whole.bgra, px, 4);
        }
        return whole;
    }
};

// Three cell indices a pixel's columns (or rows) of samples read.
struct Triple {
    uint32_t v[kSub];
    bool operator==(const Triple& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
};
struct TripleHash {
    size_t operator()(const Triple& t) const {
        uint64_t h = t.v[0] * 0x9E3779B97F4A7C15ULL;
        h ^= (h >> 29) + t.v[1] * 0xBF58476D1CE4E5B9ULL;
        h ^= (h >> 31) + t.v[2] * 0x94D049BB133111EBULL;
        return static_cast<size_t>(h ^ (h >> 32));
    }
};

// Per-thread buffers of the painter, kept between paints.
struct TileScratch {
    std::vector<uint16_t> mask;        // per surface column: which of its 9 samples are painted
    std::vector<uint32_t> values;      // kSub sub-rows of samples (cells at other angles)
    std::vector<uint32_t> colPart;     // per surface sub-pixel column: its share of the cell index
    std::vector<int32_t> colClass;     // per surface column: its class, -1 not known yet
    std::unordered_map<Triple, int32_t, TripleHash> rowClasses, colClasses;
    std::vector<std::vector<WholePixel>> tables;  // per class of rows, per class of columns
    size_t stored = 0;                             // whole pixels in the tables
    // A very wide surface's buffers, or tables of a cell that did not
    // repeat within the page, go back; ordinary paints keep theirs.
    void Trim() {
        if (mask.size() > (size_t{1} << 16)) {
            std::vector<uint16_t>().swap(mask);
            std::vector<uint32_t>().swap(values);
            std::vector<uint32_t>().swap(colPart);
            std::vector<int32_t>().swap(colClass);
        }
        if (stored > (size_t{1} << 14)) {
            std::unordered_map<Triple, int32_t, TripleHash>().swap(rowClasses);
            std::unordered_map<Triple, int32_t, TripleHash>().swap(colClasses);
            std::vector<std::vector<WholePixel>>().swap(tables);
        }
    }
};

// Whole pixels of a paint whose cell lies square to the device repeat: the
// samples of a pixel depend on which columns and which rows of the cell its
// columns and rows of samples read, and those repeat with the cell. Each
// such pair of classes is summed once.
constexpr size_t kMaxClassPixels = size_t{1} << 18;

// Paints the spans of a path from a cell placed on the device. Sub-rows
// arrive in ascending order; each output row is composited once when done.
class TilePainter final : public SpanSink {
public:
    // Only surface columns first..last (within the surface) are painted.
    TilePainter(Surface& surf, const TileCell& cell, const CellAxis& u, const CellAxis& v, const PaintSource& src,
                bool stencil, int32_t first, int32_t last)
        : surf_(surf), cell_(cell), u_(u), v_(v), src_(src) {
        subA_ = int64_t{first} * kSub;
        subB_ = int64_t{last} * kSub + kSub - 1;
        // An uncoloured cell paints the given colour through its alpha.
        keep_ = stencil ? 0xFF000000u : 0xFFFFFFFFu;
        colour_ = stencil ? PackSample(src.r, src.g, src.b, 255) & 0x00FFFFFFu : 0;
        subX0_ = surf.SubX0();
        // Opaque Normal paint without mask or knockout composites here; any
        // other goes through the Coverage, sample by sample.
        direct_ = src.softMask == nullptr && !src.knockout && src.blend <= 1 && src.alpha >= 0.999;
        if (!direct_) paint_.emplace(surf, src, true);
        // A cell square to the device (or a quarter turn from it) reads its
        // column from the device column and its row from the device row (or
        // the other way round).
        square_ = u.perY == 0 && v.perX == 0;
        turned_ = !square_ && u.perX == 0 && v.perY == 0;
        const size_t w = static_cast<size_t>(std::max(surf.w, 0));
        if (scratch_->mask.size() < w) scratch_->mask.resize(w, 0);
        mask_ = scratch_->mask.data();
        if (square_ || turned_) {
            // Along the row by exact steps: the same as At for each column.
            if (scratch_->colPart.size() < w * kSub) scratch_->colPart.resize(w * kSub);
            const CellAxis& axis = square_ ? u_ : v_;
            uint64_t at = axis.At(subX0_ + subA_, 0);
            for (int64_t i = subA_; i <= subB_; ++i) {
                scratch_->colPart[static_cast<size_t>(i)] = Part(at, square_);
                at += axis.perX;
                if (at >= axis.mod) at -= axis.mod;
            }
            colPart_ = scratch_->colPart.data();
            if (direct_) {
                scratch_->rowClasses.clear();
                scratch_->colClasses.clear();
                scratch_->stored = 0;
                if (scratch_->colClass.size() < w) scratch_->colClass.resize(w);
                if (first <= last) std::fill(scratch_->colClass.begin() + first, scratch_->colClass.begin() + last + 1, -1);
                colClass_ = scratch_->colClass.data();
            }
        } else {
            if (scratch_->values.size() < w * kSub * kSub) scratch_->values.resize(w * kSub * kSub);
            values_ = scratch_->values.data();
        }
    }
    ~TilePainter() override { FlushRow(); }
    TilePainter(const TilePainter&) = delete;
    TilePainter& operator=(const TilePainter&) = delete;

    void Span(int32_t y, int32_t x0, int32_t x1) override {
        if (y < surf_.SubY0() || y >= surf_.SubY1()) return;
        const int64_t a = std::max<int64_t>(int64_t{x0} - subX0_, subA_);
        const int64_t b = std::min<int64_t>(int64_t{x1} - subX0_, subB_);
        if (a > b) return;
        const int64_t row = FloorDivSub(y);
        if (row != row_) {
            FlushRow();
            StartRow(row);
        }
        const int32_t s = static_cast<int32_t>(y - row * kSub);
        Mark(a, b, 1u << (s * kSub));
        if (values_ == nullptr) return;
        // A cell at another angle: step through it along the sub-row.
        uint32_t* out = values_ + static_cast<size_t>(s) * static_cast<size_t>(surf_.w) * kSub;
        uint64_t pu = u_.At(subX0_ + a, y), pv = v_.At(subX0_ + a, y);
        // Locals: the stores into out could otherwise alias them.
        const uint32_t* px = cell_.px.data();
        const size_t w = static_cast<size_t>(cell_.w), top = static_cast<size_t>(cell_.h - 1);
        const uint32_t keep = keep_, colour = colour_;
        const uint64_t stepU = u_.perX, modU = u_.mod, stepV = v_.perX, modV = v_.mod;
        for (int64_t i = a;; ++i) {
            const uint32_t p = px[static_cast<size_t>(pu >> kFrac) + RowOf(pv, top) * w];
            out[i] = p == 0 ? 0 : (p & keep) | colour;
            if (i == b) break;
            pu += stepU;
            pu = pu >= modU ? pu - modU : pu;
            pv += stepV;
            pv = pv >= modV ? pv - modV : pv;
        }
    }

    // Rows of a block that cover an output row whole mark it at once.
    void Block(int32_t y0, int32_t y1, int32_t x0, int32_t x1) override {
        const int64_t ya = std::max<int64_t>(y0, surf_.SubY0()), yb = std::min<int64_t>(int64_t{y1} + 1, surf_.SubY1());
        const int64_t a = std::max<int64_t>(int64_t{x0} - subX0_, subA_);
        const int64_t b = std::min<int64_t>(int64_t{x1} - subX0_, subB_);
        if (a > b) return;
        for (int64_t y = ya; y < yb;) {
            const int64_t row = FloorDivSub(y), to = std::min(yb, (row + 1) * kSub);
            if (to - y < kSub || values_ != nullptr) {
                for (; y < to; ++y) Span(static_cast<int32_t>(y), x0, x1);
                continue;
            }
            if (row != row_) {
                FlushRow();
                StartRow(row);
            }
            Mark(a, b, 0x49u);  // the same columns on all three sub-rows
            y = to;
        }
    }

private:
    // Marks sub-pixel columns a..b (from the surface's first) of the current
    // row painted; spread places a pixel's three bits of one sub-row on the
    // sub-rows painted.
    void Mark(int64_t a, int64_t b, uint32_t spread) {
        const int32_t ca = static_cast<int32_t>(a / kSub), cb = static_cast<int32_t>(b / kSub);
        const uint32_t ja = static_cast<uint32_t>(a % kSub), jb = static_cast<uint32_t>(b % kSub);
        if (ca == cb) {
            mask_[ca] |= static_cast<uint16_t>(((7u >> (2 - (jb - ja))) << ja) * spread);
        } else {
            mask_[ca] |= static_cast<uint16_t>(((7u << ja) & 7u) * spread);
            const uint16_t whole = static_cast<uint16_t>(7u * spread);
            for (int32_t c = ca + 1; c < cb; ++c) mask_[c] |= whole;
            mask_[cb] |= static_cast<uint16_t>((7u >> (2 - jb)) * spread);
        }
        lo_ = std::min(lo_, ca);
        hi_ = std::max(hi_, cb);
    }

    // The share of device sub-pixel row y, read from the cell column (u) or
    // the cell row (v) as the cell lies.
    uint32_t RowPart(int64_t y) const { return square_ ? Part(v_.At(0, y), false) : Part(u_.At(0, y), true); }
    // The cell index share of position at along the cell's columns or rows.
    uint32_t Part(uint64_t at, bool column) const {
        if (column) return static_cast<uint32_t>(at >> kFrac);
        return static_cast<uint32_t>(RowOf(at, static_cast<size_t>(cell_.h - 1)) * static_cast<size_t>(cell_.w));
    }
    uint32_t Shade(uint32_t p) const { return p == 0 ? 0 : (p & keep_) | colour_; }

    void StartRow(int64_t row) {
        row_ = row;
        if (values_ != nullptr) return;
        for (int s = 0; s < kSub; ++s) rowPart_[s] = RowPart(row * kSub + s);
        rowClass_ = -1;
        if (colClass_ == nullptr) return;
        const Triple t{{rowPart_[0], rowPart_[1], rowPart_[2]}};
        TileScratch& k = *scratch_;
        const auto found = k.rowClasses.find(t);
        if (found != k.rowClasses.end()) {
            rowClass_ = found->second;
            return;
        }
        // A new class of rows: a table row left by an earlier paint serves.
        rowClass_ = static_cast<int32_t>(k.rowClasses.size());
        k.rowClasses.emplace(t, rowClass_);
        if (k.tables.size() <= static_cast<size_t>(rowClass_)) k.tables.emplace_back();
        k.tables[static_cast<size_t>(rowClass_)].clear();
    }

    // Calls fn(sub-row, sub-column, sample) for the painted samples of
    // column c.
    template <class Fn>
    void ForSamples(int32_t c, uint32_t m, Fn fn) const {
        const size_t x = static_cast<size_t>(c) * kSub;
        for (int s = 0; s < kSub; ++s) {
            const uint32_t bits = m >> (s * kSub) & 7u;
            if (bits == 0) continue;
            const uint32_t* vals =
                values_ ? values_ + static_cast<size_t>(s) * static_cast<size_t>(surf_.w) * kSub + x : nullptr;
            for (int j = 0; j < kSub; ++j) {
                if (!(bits >> j & 1u)) continue;
                const uint32_t p = vals ? vals[j] : Shade(cell_.px[colPart_[x + static_cast<size_t>(j)] + rowPart_[s]]);
                if (p != 0) fn(s, j, p);
            }
        }
    }
    PixelSums SumOf(int32_t c, uint32_t m) const {
        PixelSums sums;
        if (m == 0x1FF && values_ != nullptr) {
            const size_t stride = static_cast<size_t>(surf_.w) * kSub;
            const uint32_t* vals = values_ + static_cast<size_t>(c) * kSub;
            for (int s = 0; s < kSub; ++s, vals += stride)
                for (int j = 0; j < kSub; ++j) sums.Add(vals[j]);
            return sums;
        }
        ForSamples(c, m, [&](int, int, uint32_t p) { sums.Add(p); });
        return sums;
    }
    // A whole pixel of column c, from the table where it has it: the table
    // keeps at most kMaxClassPixels of them.
    WholePixel Whole(int32_t c) {
        if (rowClass_ < 0) return WholePixel::Of(SumOf(c, 0x1FF));
        int32_t& cc = colClass_[c];
        if (cc < 0) {
            const size_t x = static_cast<size_t>(c) * kSub;
            const Triple t{{colPart_[x], colPart_[x + 1], colPart_[x + 2]}};
            cc = scratch_->colClasses.emplace(t, static_cast<int32_t>(scratch_->colClasses.size())).first->second;
        }
        std::vector<WholePixel>& table = scratch_->tables[static_cast<size_t>(rowClass_)];
        const size_t k = static_cast<size_t>(cc);
        if (k < table.size() && table[k].sums.w != kUnset) return table[k];
        const WholePixel whole = WholePixel::Of(SumOf(c, 0x1FF));
        if (k >= table.size()) {
            size_t& stored = scratch_->stored;
            if (stored + (k + 1 - table.size()) > kMaxClassPixels) return whole;
            stored += k + 1 - table.size();
            table.resize(k + 1, WholePixel{{0, 0, 0, kUnset}, 0});
        }
        table[k] = whole;
        return whole;
    }
    static constexpr uint32_t kUnset = UINT32_MAX;

    void FlushRow() {
        if (lo_ > hi_) return;
        const int32_t lo = lo_, hi = hi_;
        lo_ = INT32_MAX;
        hi_ = INT32_MIN;
        const int64_t row = row_ - surf_.y0;
        uint8_t* line = surf_.px.data() + static_cast<size_t>(row) * static_cast<size_t>(surf_.w) * 4;
        for (int32_t c = lo; c <= hi; ++c) {
            const uint32_t m = mask_[c];
            if (m == 0) continue;
            mask_[c] = 0;
            if (!direct_) {
                const int32_t y = static_cast<int32_t>(row_ * kSub);
                const int32_t x = static_cast<int32_t>(subX0_ + int64_t{c} * kSub);
                ForSamples(c, m, [&](int s, int j, uint32_t p) {
                    paint_->Sample(y + s, x + j, static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                                   static_cast<uint8_t>(p >> 16), p >> 24);
                });
                continue;
            }
            uint8_t* p = line + static_cast<size_t>(c) * 4;
            if (m == 0x1FF && colClass_ != nullptr) {
                const WholePixel whole = Whole(c);
                if (whole.sums.w == kFullWeight) {
                    std::memcpy(p, &whole.bgra, 4);
                } else if (whole.sums.w != 0) {
                    CoverOpaque(p, whole.sums.r, whole.sums.g, whole.sums.b, whole.sums.w);
                }
                continue;
            }
            const PixelSums s = SumOf(c, m);
            if (s.w != 0) CoverOpaque(p, s.r, s.g, s.b, s.w);
        }
    }

    Surface& surf_;
    const TileCell& cell_;
    CellAxis u_, v_;
    PaintSource src_;
    std::optional<Coverage> paint_;
    uint32_t keep_ = 0, colour_ = 0;
    bool direct_ = false, square_ = false, turned_ = false;
    int64_t subX0_ = 0;
    int64_t subA_ = 0, subB_ = -1;  // the sub-pixel columns painted, from the surface's first
    int64_t row_ = INT64_MIN;
    int32_t lo_ = INT32_MAX, hi_ = INT32_MIN;
    ScratchLease<TileScratch> scratch_;
    uint16_t* mask_ = nullptr;
    uint32_t* values_ = nullptr;
    const uint32_t* colPart_ = nullptr;
    int32_t* colClass_ = nullptr;
    uint32_t rowPart_[kSub] = {0, 0, 0};
    int32_t rowClass_ = -1;
};

}  // namespace

namespace {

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
    // Cell pixels per pattern unit, and the cell position of the centre of
    // device sub-pixel (0, 0) with its steps to the right and down.
    const double colScale = cell->w / cell->xStep, rowScale = cell->h / cell->yStep;
    CellAxis u, v;
    if (!u.Set(cell->w, colScale * (inv[0] * 0.5 + inv[2] * 0.5 + inv[4] - cell->x0), colScale * inv[0],
               colScale * inv[2]) ||
        !v.Set(cell->h, rowScale * (inv[1] * 0.5 + inv[3] * 0.5 + inv[5] - cell->y0), rowScale * inv[1],
               rowScale * inv[3]))
        return;
    // The surface columns the path can reach (a sub-pixel of margin each
    // side), so that a small paint prepares no more than its width.
    const PathBounds bounds = BoundsOf(path);
    if (!(bounds.x0 <= bounds.x1) || surf.w <= 0) return;
    const double first = std::floor(bounds.x0 / kSub) - 1 - surf.x0, last = std::floor(bounds.x1 / kSub) + 1 - surf.x0;
    if (!(last >= 0) || !(first < surf.w)) return;
    // An uncoloured pattern is painted in the colour given with its name.
    TilePainter painter(surf, *cell, u, v, src, pat.PaintType == 2, static_cast<int32_t>(std::max(first, 0.0)),
                        static_cast<int32_t>(std::min<double>(last, surf.w - 1)));
    FillThroughClip(path, rule, *gs.clip, painter);
}

}  // namespace zorva
