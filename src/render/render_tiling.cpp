// Tiling patterns. The cell is rendered by a pass of its own, one cell
// pixel per device pixel of the painting pass (per sub-pixel for a small
// repeat), once per pass and placement;
// each painted sub-pixel then takes its centre back into pattern space,
// wraps it into the cell by the steps and samples the nearest cell pixel.
// Positions in the cell are fixed point and found by integer steps, and a
// cell square to the device sums each kind of whole pixel once.

#include <algorithm>
#include <array>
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
// The cells a pass keeps for its later paints hold at most this many
// pixels; past it the kept ones go (a page of many patterns would otherwise
// hold every cell to its end), and their pixels go back to the budget.
constexpr int64_t kMaxKeptCellPixels = 4000000;
// Cell passes nest at most this deep: a cell that uses its own pattern
// stops here.
constexpr int32_t kMaxTilingDepth = 4;

}  // namespace

struct TileCell {
    // The repeat, one step across, in pixels: positions wrap by these.
    int32_t stepW = 0, stepH = 0;
    // The image holds only the w x h pixels of the repeat that can show
    // (the box, and the part the paint reaches of a large one), starting
    // offX pixels from the repeat's left and offTop from its top.
    int32_t w = 0, h = 0, offX = 0, offTop = 0;
    double x0 = 0, y0 = 0;  // pattern-space corner the repeat starts at
    double xStep = 0, yStep = 0;
    // Per pixel red, green, blue (not premultiplied) and alpha as packed
    // samples (PackSample), rows from the top of the image, w + 1 to a row
    // and h + 1 rows: the last column and row are transparent and stand for
    // every position of the repeat outside the image.
    std::vector<uint32_t> px;

    size_t Stride() const { return static_cast<size_t>(w) + 1; }
    // The image column of repeat column c, the transparent one outside.
    uint32_t Col(uint64_t c) const {
        const uint64_t i = c - static_cast<uint64_t>(offX);
        return static_cast<uint32_t>(i < static_cast<uint64_t>(w) ? i : static_cast<uint64_t>(w));
    }
    // The index of the first pixel of the image row of repeat row r.
    size_t Row(size_t r) const {
        const size_t i = r - static_cast<size_t>(offTop);
        return (i < static_cast<size_t>(h) ? i : static_cast<size_t>(h)) * Stride();
    }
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
    // The same sample n times over.
    void Add(uint32_t v, uint32_t n) {
        const uint32_t a = (v >> 24) * n;
        r += (v & 0xFF) * a;
        g += (v >> 8 & 0xFF) * a;
        b += (v >> 16 & 0xFF) * a;
        w += a;
    }
};

// The distinct values of three in order, each with how often it comes:
// a cell near the device's scale gives a pixel's samples two or one.
struct Runs {
    uint32_t v[kSub] = {0, 0, 0}, n[kSub] = {0, 0, 0};
    int count = 0;
    static Runs Of(const uint32_t* t) {
        Runs r;
        for (int i = 0; i < kSub; ++i) {
            if (r.count > 0 && r.v[r.count - 1] == t[i]) {
                ++r.n[r.count - 1];
            } else {
                r.v[r.count] = t[i];
                r.n[r.count++] = 1;
            }
        }
        return r;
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
    // Only surface columns first..last (within the surface) are painted,
    // on at most rows sub-rows.
    TilePainter(Surface& surf, const TileCell& cell, const CellAxis& u, const CellAxis& v,
                const PaintSource& src, bool stencil, int32_t first, int32_t last, double rows)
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
            if (direct_ && Repeats(rows)) {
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
        const size_t top = static_cast<size_t>(cell_.stepH - 1);
        const uint32_t keep = keep_, colour = colour_;
        const uint64_t stepU = u_.perX, modU = u_.mod, stepV = v_.perX, modV = v_.mod;
        for (int64_t i = a;; ++i) {
            const uint32_t p = px[cell_.Col(pu >> kFrac) + cell_.Row(RowOf(pv, top))];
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
    // Whether a paint of a cell square to the device reaches past one repeat
    // across or down, so that the tables of whole pixels are read again:
    // otherwise filling them costs more than it saves.
    bool Repeats(double rows) const {
        const auto beyond = [](const CellAxis& a, uint64_t per, double n) {
            const uint64_t step = std::min(per, a.mod - per);
            return step == 0 || !(n * static_cast<double>(step) < static_cast<double>(a.mod));
        };
        const double cols = static_cast<double>(subB_ - subA_ + 1);
        return square_ ? beyond(u_, u_.perX, cols) || beyond(v_, v_.perY, rows)
                       : beyond(v_, v_.perX, cols) || beyond(u_, u_.perY, rows);
    }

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
        if (column) return cell_.Col(at >> kFrac);
        return static_cast<uint32_t>(cell_.Row(RowOf(at, static_cast<size_t>(cell_.stepH - 1))));
    }
    uint32_t Shade(uint32_t p) const { return p == 0 ? 0 : (p & keep_) | colour_; }

    void StartRow(int64_t row) {
        row_ = row;
        if (values_ != nullptr) return;
        for (int s = 0; s < kSub; ++s) rowPart_[s] = RowPart(row * kSub + s);
        rowRuns_ = Runs::Of(rowPart_);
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
        if (m == 0x1FF && values_ == nullptr) {
            // Sample runs that read the same cell pixel are summed at once.
            const Runs cols = Runs::Of(colPart_ + static_cast<size_t>(c) * kSub);
            for (int s = 0; s < rowRuns_.count; ++s)
                for (int j = 0; j < cols.count; ++j)
                    sums.Add(Shade(cell_.px[cols.v[j] + rowRuns_.v[s]]), cols.n[j] * rowRuns_.n[s]);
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
    Runs rowRuns_;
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

namespace {

// The repeat in pixels and the part of it the image holds: columns
// [c0, c1) from the left, rows [r0, r1) from the top.
struct CellFrame {
    double stepW = 0, stepH = 0;
    double c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    bool narrowed = false;  // less than the box, for one paint
    double Pixels() const { return (c1 - c0) * (r1 - r0); }
};

// The part [a, b) of [0, n) that pattern-space span [lo, hi] wraps onto,
// with start the repeat's corner, step its size and scale pixels per unit;
// the whole repeat when the span wraps across its edge.
void NarrowAxis(double lo, double hi, double start, double step, double scale, double n, double& a,
                double& b) {
    if (!(hi >= lo) || !((hi - lo) * scale + 4 < n)) return;
    const double k = std::floor((lo - start) / step);
    const double from = (lo - start - k * step) * scale, to = from + (hi - lo) * scale;
    if (!std::isfinite(from) || !(to + 2 <= n)) return;
    a = std::max(a, std::floor(from) - 2);
    b = std::min(b, std::ceil(to) + 2);
}

// The pixels of a cell's pass, kept by the thread between cells: a page of
// many patterns would otherwise take and give back memory for each.
struct CellPass {
    SurfacePixels px;
    void Trim() {
        if (px.capacity() > (size_t{1} << 22)) SurfacePixels().swap(px);
    }
};
// Lends the buffer to the surface's pixels for a scope.
class LentPixels {
public:
    LentPixels(SurfacePixels& kept, SurfacePixels& to) : kept_(kept), to_(to) { kept_.swap(to_); }
    ~LentPixels() { kept_.swap(to_); }
    LentPixels(const LentPixels&) = delete;
    LentPixels& operator=(const LentPixels&) = delete;

private:
    SurfacePixels& kept_;
    SurfacePixels& to_;
};

// Images of this many pixels or fewer cover the whole box, so that paints
// of other areas share them.
constexpr double kNarrowAbove = 250000;
// Pixels across a repeat within one device pixel, before it is averaged.
constexpr double kTinyCellPixels = 16;
// A repeat this many device pixels across or more, painted where fewer
// than kCoarseRepeats of it show, is rendered one cell pixel per device
// pixel: the cell would otherwise cost nine times the pixels it paints.
// The pass renders its own sub-pixels, and paints wrap positions in pattern
// space, so placements stay where they belong; sampled at device scale the
// edges soften a little, which a cell that repeats across its paint keeps
// from, as its cost is shared.
constexpr double kCoarseFrom = 8;
constexpr double kCoarseRepeats = 4;

}  // namespace

std::shared_ptr<const TileCell> Renderer::TilingCell(int32_t index, const Mat6& p,
                                                     const std::array<double, 4>& seen, double repeats) {
    const RPattern& pat = res->Patterns[static_cast<size_t>(index)];
    const double xStep = std::fabs(pat.XStep), yStep = std::fabs(pat.YStep);
    if (!(xStep > 0) || !(yStep > 0) || !std::isfinite(xStep) || !std::isfinite(yStep)) return nullptr;
    if (pat.Content.empty()) return nullptr;
    const Mat6 d = DeviceOf(p, *this);
    // The cell's view starts at the lower left of its box, so content
    // drawn at negative coordinates of the box shows.
    const auto& bb = pat.BBox;
    const bool box = std::isfinite(bb[0]) && std::isfinite(bb[1]) && std::isfinite(bb[2]) &&
                     std::isfinite(bb[3]) && bb[0] != bb[2] && bb[1] != bb[3];
    const double x0 = box ? std::min(bb[0], bb[2]) : 0, y0 = box ? std::min(bb[1], bb[3]) : 0;
    const double bx1 = box ? std::max(bb[0], bb[2]) : x0 + xStep,
                 by1 = box ? std::max(bb[1], bb[3]) : y0 + yStep;

    // One pixel per device pixel (or sub-pixel) along each edge of the
    // repeat, of which the image keeps the box and, for a large box, the part the paint reaches.
    // Beyond the limit the whole is rendered coarser.
    bool firstPaint = false;
    const auto frameAt = [&](double colScale, double rowScale, CellFrame& f) {
        f.stepW = std::max(1.0, std::round(colScale * xStep));
        f.stepH = std::max(1.0, std::round(rowScale * yStep));
        if (!(f.stepW < 1073741824.0) || !(f.stepH < 1073741824.0)) return false;
        const double cs = f.stepW / xStep, rs = f.stepH / yStep;
        f.c0 = 0;
        f.c1 = std::min(f.stepW, std::ceil((bx1 - x0) * cs));
        f.r0 = std::max(0.0, f.stepH - std::ceil((by1 - y0) * rs));
        f.r1 = f.stepH;
        f.narrowed = false;
        if (f.Pixels() > kNarrowAbove || firstPaint) {
            const double whole = f.Pixels();
            CellFrame n = f;
            NarrowAxis(seen[0], seen[2], x0, xStep, cs, n.stepW, n.c0, n.c1);
            double ra = 0, rb = n.stepH;  // rows from the bottom
            NarrowAxis(seen[1], seen[3], y0, yStep, rs, n.stepH, ra, rb);
            n.r0 = std::max(n.r0, n.stepH - rb);
            n.r1 = std::min(n.r1, n.stepH - ra);
            // A small cell is narrowed on its first paint only, and only
            // when that saves half of it: later paints make and keep it whole.
            if (whole > kNarrowAbove || n.Pixels() * 2 <= whole) {
                f = n;
                f.narrowed = f.Pixels() < whole;
            }
        }
        f.c0 = std::max(f.c0, 0.0);
        f.c1 = std::min(f.c1, f.stepW);
        return true;
    };
    double colScale = std::hypot(d[0], d[1]), rowScale = std::hypot(d[2], d[3]);
    // A repeat within one device pixel shows as its average colour: sampled
    // at a few points per pixel it would alias into the wrong share of
    // ink. It is rendered finer and averaged into one pixel.
    const bool tiny = colScale * xStep <= kSub && rowScale * yStep <= kSub;
    // A repeat averaged whole is never narrowed.
    firstPaint = !tiny && tiled_.emplace(index, p).second;
    if (tiny) {
        colScale = kTinyCellPixels / xStep;
        rowScale = kTinyCellPixels / yStep;
    } else if (colScale * xStep >= kCoarseFrom * kSub && rowScale * yStep >= kCoarseFrom * kSub &&
               repeats < kCoarseRepeats) {
        colScale /= kSub;
        rowScale /= kSub;
    }
    CellFrame f;
    if (!frameAt(colScale, rowScale, f)) return nullptr;
    if (!(f.c1 > f.c0) || !(f.r1 > f.r0)) return nullptr;  // nothing of the cell can show
    if (f.Pixels() > kMaxCellPixels) {
        // A very long, thin image keeps at least a pixel across.
        double s = std::sqrt(kMaxCellPixels / f.Pixels());
        for (int tries = 0; tries < 40; ++tries, s *= 0.9) {
            if (!frameAt(colScale * s, rowScale * s, f)) return nullptr;
            if (f.Pixels() <= kMaxCellPixels) break;
        }
        if (!(f.Pixels() <= kMaxCellPixels) || !(f.c1 > f.c0) || !(f.r1 > f.r0)) return nullptr;
    }

    const auto key =
        std::make_tuple(index, p,
                        std::array<int64_t, 4>{static_cast<int64_t>(f.c0), static_cast<int64_t>(f.r0),
                                               static_cast<int64_t>(f.c1), static_cast<int64_t>(f.r1)});
    const auto found = cells_.find(key);
    if (found != cells_.end()) return found->second;
    if (depth >= kMaxTilingDepth) {
        CutTooDeep("pattern", pat.Name);
        if (!f.narrowed) cells_[key] = nullptr;
        return nullptr;
    }
    const int64_t w = static_cast<int64_t>(f.c1 - f.c0), h = static_cast<int64_t>(f.r1 - f.r0);
    const int64_t pixels = w * h;
    if (!cellBudget) cellBudget = std::make_shared<int64_t>(kMaxCellPixelsPerRender);
    if (!f.narrowed && cellsPixels_ + pixels > kMaxKeptCellPixels) {
        // Cells painting now hold their own references.
        *cellBudget += cellsPixels_;
        cellsPixels_ = 0;
        cells_.clear();
    }
    // A part of a large cell serves its own paint only: it is not kept, and
    // its pixels go back to the budget once it is made.
    std::shared_ptr<const TileCell> once;
    std::shared_ptr<const TileCell>& slot = f.narrowed ? once : cells_[key];
    if (*cellBudget < pixels) return nullptr;
    *cellBudget -= pixels;

    try {
        auto cell = std::make_shared<TileCell>();
        cell->stepW = static_cast<int32_t>(f.stepW);
        cell->stepH = static_cast<int32_t>(f.stepH);
        cell->w = static_cast<int32_t>(w);
        cell->h = static_cast<int32_t>(h);
        cell->offX = static_cast<int32_t>(f.c0);
        cell->offTop = static_cast<int32_t>(f.r0);
        cell->x0 = x0;
        cell->y0 = y0;
        cell->xStep = xStep;
        cell->yStep = yStep;
        const double cs = f.stepW / xStep, rs = f.stepH / yStep;

        Renderer child;
        child.res = res;
        child.lines = lines;
        child.pageW = static_cast<double>(w) / cs;
        child.pageH = static_cast<double>(h) / rs;
        child.outW = cell->w;
        child.outH = cell->h;
        // The image's lower left corner in pattern space.
        child.originX = x0 + f.c0 / cs;
        child.originY = y0 + (f.stepH - f.r1) / rs;
        child.viewW = child.pageW;
        child.viewH = child.pageH;
        child.scaleX = kSub * cs;
        child.scaleY = kSub * rs;
        child.devH = kSub * static_cast<double>(h);
        child.depth = depth + 1;
        child.ignoreColour = pat.PaintType == 2;
        child.cellBudget = cellBudget;
        child.work = work;
        Surface& cs0 = child.surf;
        cs0.w = cell->w;
        cs0.h = cell->h;
        // The pass paints into the thread's buffer, which goes back (with
        // whatever the pass left in the surface) when the cell is made.
        ScratchLease<CellPass> pass;
        const LentPixels lent(pass->px, cs0.px);
        cs0.px.resize(static_cast<size_t>(pixels) * 4);
        std::memset(cs0.px.data(), 0, cs0.px.size());
        cs0.overBlack = true;
        child.gs.clip = SurfaceClip(cs0);
        if (box) {
            // Nothing of the content outside its box belongs to the cell.
            DevPath rect(1);
            auto dev = [&](double x, double y) {
                return Pt{(x - child.originX) * child.scaleX,
                          child.devH - (y - child.originY) * child.scaleY};
            };
            rect[0].pts = {dev(x0, y0), dev(bx1, y0), dev(bx1, by1), dev(x0, by1), dev(x0, y0)};
            rect[0].closed = true;
            child.gs.clip = IntersectClip(child.gs.clip, rect, FillRule::kNonZero);
        }
        const ChainLink link(*this, Drawn::kPattern, index, "pattern", pat.Name);
        if (!link.entered()) {
            if (f.narrowed) *cellBudget += pixels;
            return nullptr;
        }
        child.RunStreamed(pat.Content);

        // The pass painted over transparent black: take the colour back out
        // of the coverage.
        cell->px.assign(cell->Stride() * static_cast<size_t>(h + 1), 0);
        // (v * 255 + a / 2) / a through a's reciprocal in 24 bits of
        // fraction: exact for every numerator below 2^16, as these are.
        static const std::array<uint64_t, 256> kReciprocal = [] {
            std::array<uint64_t, 256> r{};
            for (uint64_t a = 1; a < 256; ++a) r[a] = ((uint64_t{1} << 24) + a - 1) / a;
            return r;
        }();
        const uint8_t* src = cs0.px.data();
        for (int64_t j = 0; j < h; ++j) {
            uint32_t* row = cell->px.data() + static_cast<size_t>(j) * cell->Stride();
            for (int64_t i = 0; i < w; ++i, src += 4) {
                const uint32_t a = src[3];
                if (a == 0) continue;
                if (a == 255) {
                    row[i] = PackSample(src[2], src[1], src[0], 255);
                    continue;
                }
                const uint64_t m = kReciprocal[a];
                uint8_t rgb[3];
                for (int k = 0; k < 3; ++k) {
                    const uint64_t v = ((uint64_t{src[2 - k]} * 255u + a / 2u) * m) >> 24;
                    rgb[k] = static_cast<uint8_t>(std::min<uint64_t>(v, 255u));
                }
                row[i] = PackSample(rgb[0], rgb[1], rgb[2], static_cast<uint8_t>(a));
            }
        }
        if (tiny) {
            // One pixel of the ink's average over the whole repeat.
            uint64_t r = 0, g = 0, b = 0, a = 0;
            for (const uint32_t px : cell->px) {
                const uint32_t pa = px >> 24;
                r += (px & 0xFF) * pa;
                g += (px >> 8 & 0xFF) * pa;
                b += (px >> 16 & 0xFF) * pa;
                a += pa;
            }
            const uint64_t n = static_cast<uint64_t>(f.stepW) * static_cast<uint64_t>(f.stepH);
            const uint32_t alpha = static_cast<uint32_t>((a + n / 2) / n);
            cell->stepW = cell->stepH = cell->w = cell->h = 1;
            cell->offX = cell->offTop = 0;
            cell->px.assign(4, 0);
            if (alpha != 0)
                cell->px[0] =
                    PackSample(static_cast<uint8_t>((r + a / 2) / a), static_cast<uint8_t>((g + a / 2) / a),
                               static_cast<uint8_t>((b + a / 2) / a), static_cast<uint8_t>(alpha));
        }
        slot = std::move(cell);
        if (!f.narrowed) cellsPixels_ += pixels;
    } catch (const std::bad_alloc&) {
        // Without room for its cell the pattern paints nothing.
    } catch (const std::length_error&) {
    }
    if (f.narrowed) *cellBudget += pixels;
    return slot;
}

void Renderer::PaintTiling(int32_t index, const DevPath& path, FillRule rule, const PaintSource& src) {
    const RPattern& pat = res->Patterns[static_cast<size_t>(index)];
    const Mat6 p = MatMul(pat.Matrix, baseMatrix);
    if (!Finite(p)) return;
    const Mat6 d = DeviceOf(p, *this);
    const double det = d[0] * d[3] - d[1] * d[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return;
    const Mat6 inv{d[3] / det,
                   -d[1] / det,
                   -d[2] / det,
                   d[0] / det,
                   (d[2] * d[5] - d[3] * d[4]) / det,
                   (d[1] * d[4] - d[0] * d[5]) / det};
    // The pattern-space rectangle the paint can reach: its path within the
    // clip and the surface.
    const PathBounds bounds = BoundsOf(path);
    if (!(bounds.x0 <= bounds.x1) || surf.w <= 0) return;
    const ClipRegion& clip = *gs.clip;
    const double sx0 = std::max({bounds.x0, double(clip.x0), double(surf.SubX0())}) - 1;
    const double sx1 =
        std::min({bounds.x1, double(clip.x1), double(surf.SubX0() + int64_t{surf.w} * kSub)}) + 1;
    const double sy0 = std::max({bounds.y0, double(clip.y0), double(surf.SubY0())}) - 1;
    const double sy1 = std::min({bounds.y1, double(clip.y1), double(surf.SubY1())}) + 1;
    if (!(sx0 <= sx1) || !(sy0 <= sy1)) return;
    std::array<double, 4> seen{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const double x : {sx0, sx1})
        for (const double y : {sy0, sy1}) {
            const double px = inv[0] * x + inv[2] * y + inv[4], py = inv[1] * x + inv[3] * y + inv[5];
            seen = {std::min(seen[0], px), std::min(seen[1], py), std::max(seen[2], px),
                    std::max(seen[3], py)};
        }
    // The repeats the path spans, from its bounds alone: a tile of the page
    // makes the same cell as the whole page.
    std::array<double, 4> spans{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const double x : {bounds.x0, bounds.x1})
        for (const double y : {bounds.y0, bounds.y1}) {
            const double px = inv[0] * x + inv[2] * y + inv[4], py = inv[1] * x + inv[3] * y + inv[5];
            spans = {std::min(spans[0], px), std::min(spans[1], py), std::max(spans[2], px),
                     std::max(spans[3], py)};
        }
    const double repeats =
        (spans[2] - spans[0]) / std::fabs(pat.XStep) * ((spans[3] - spans[1]) / std::fabs(pat.YStep));
    const std::shared_ptr<const TileCell> cell = TilingCell(index, p, seen, repeats);
    if (!cell) return;
    // Cell pixels per pattern unit, and the cell position of the centre of
    // device sub-pixel (0, 0) with its steps to the right and down.
    const double colScale = cell->stepW / cell->xStep, rowScale = cell->stepH / cell->yStep;
    CellAxis u, v;
    if (!u.Set(cell->stepW, colScale * (inv[0] * 0.5 + inv[2] * 0.5 + inv[4] - cell->x0), colScale * inv[0],
               colScale * inv[2]) ||
        !v.Set(cell->stepH, rowScale * (inv[1] * 0.5 + inv[3] * 0.5 + inv[5] - cell->y0), rowScale * inv[1],
               rowScale * inv[3]))
        return;
    // The surface columns the path can reach (a sub-pixel of margin each
    // side), so that a small paint prepares no more than its width.
    const double first = std::floor(bounds.x0 / kSub) - 1 - surf.x0, last = std::floor(bounds.x1 / kSub) + 1 - surf.x0;
    if (!(last >= 0) || !(first < surf.w)) return;
    // An uncoloured pattern is painted in the colour given with its name.
    TilePainter painter(surf, *cell, u, v, src, pat.PaintType == 2,
                        static_cast<int32_t>(std::max(first, 0.0)),
                        static_cast<int32_t>(std::min<double>(last, surf.w - 1)), sy1 - sy0 + 2);
    FillThroughClip(path, rule, *gs.clip, painter);
}

}  // namespace zorva
