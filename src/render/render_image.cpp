// Images in the renderer: the unit square of an image record mapped through
// the current matrix, nearest-below sampling at every sub-pixel centre where
// image pixels are at least an output pixel. Where they are smaller, an
// upright or quarter-turned image is averaged over each output pixel's
// footprint in integer weights, any other placement over each sub-pixel's.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/checked_int.h"
#include "foundation/number_text.h"
#include "foundation/pdf_object.h"
#include "import/object_importer.h"
#include "render/image_xobject.h"
#include "render/packed_rows.h"
#include "render/render_compose.h"
#include "render/renderer.h"

namespace zorva {

namespace {

// The visible runs of one clip row, walked left to right as columns grow.
class RowClip {
public:
    RowClip(const ClipRegion& clip, int32_t y) {
        if (clip.IsRect()) return;
        // Rows above the clip show nothing (their unsigned offset would wrap).
        const int64_t offset = static_cast<int64_t>(y) - clip.y0;
        const size_t row = static_cast<size_t>(offset);
        if (offset < 0 || row + 1 >= clip.rowStart.size()) {
            end_ = cur_ = nullptr;
            none_ = true;
            return;
        }
        const size_t first = clip.rowStart[row], last = clip.rowStart[row + 1];
        if (first > last || last > clip.runs.size() || (last - first) % 2 != 0) {
            none_ = true;
            return;
        }
        cur_ = clip.runs.data() + first;
        end_ = clip.runs.data() + last;
        runs_ = true;
    }
    // The end (exclusive) of the visible run holding x, or x when x does
    // not show. Columns must come in ascending order.
    int64_t VisibleEnd(int32_t x) {
        if (none_) return x;
        if (!runs_) return INT64_MAX;
        while (cur_ != end_ && cur_[1] <= x) cur_ += 2;
        return cur_ != end_ && cur_[0] <= x ? cur_[1] : x;
    }
    // Columns must come in ascending order.
    bool Shows(int32_t x) {
        if (none_) return false;
        if (!runs_) return true;
        while (cur_ != end_ && cur_[1] <= x) cur_ += 2;
        return cur_ != end_ && cur_[0] <= x;
    }

private:
    const int32_t* cur_ = nullptr;
    const int32_t* end_ = nullptr;
    bool runs_ = false;
    bool none_ = false;
};

// A device coordinate limited to [lo, hi] before it becomes an integer, so
// placements far off the surface cost nothing.
int64_t ClampFloor(double v, int64_t lo, int64_t hi) {
    if (!(v > static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(std::floor(v));
}

int64_t ClampCeil(double v, int64_t lo, int64_t hi) {
    if (!(v > static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(std::ceil(v));
}

int64_t SourceIndex(double t, int64_t size) {
    // t is finite and bounded by the [0, 1) test of the caller.
    return std::clamp<int64_t>(TruncToInt64(t * static_cast<double>(size)), 0, size - 1);
}

// Sub-pixels per output pixel along each axis of the surface.
constexpr double kSubPerPixel = 3;

// One side of an axis-aligned placement, origin and signed extent in
// sub-pixels, widened to the output pixels it touches.
void SnapOutward(double& origin, double& extent) {
    const double lo = std::min(origin, origin + extent), hi = std::max(origin, origin + extent);
    const double snappedLo = std::floor(lo / kSubPerPixel) * kSubPerPixel;
    const double snappedHi = std::ceil(hi / kSubPerPixel) * kSubPerPixel;
    if (!std::isfinite(snappedLo) || !std::isfinite(snappedHi)) return;
    origin = extent >= 0 ? snappedLo : snappedHi;
    extent = extent >= 0 ? snappedHi - snappedLo : snappedLo - snappedHi;
}

// The samples an image draws from: the record itself, or a copy shrunk by
// whole factors where the image is far smaller than the sub-pixels. Each
// view pixel stands for fx x fy source pixels (fewer at the far edges).
struct ImageView {
    const uint8_t* pixels = nullptr;  // comps bytes a pixel; none for a stencil
    const uint8_t* alpha = nullptr;   // coverage of a stencil, or the alpha plane
    uint64_t width = 0, height = 0, comps = 1;
    uint64_t available = 0;  // pixels with samples; those past it draw nothing
    uint64_t alphaLen = 0;   // alpha samples; colour pixels past them are opaque
    bool stencil = false;
    uint64_t fx = 1, fy = 1;
    uint64_t srcW = 0, srcH = 0;
    std::vector<uint8_t> ownPixels, ownAlpha;
};

// The whole factor to shrink one axis by: the source pixels a sub-pixel's
// footprint spans, rounded down, so that a footprint meets few view pixels.
uint64_t ShrinkFactor(double span, uint64_t size) {
    if (!(span >= 2)) return 1;
    if (span >= static_cast<double>(size)) return size;
    return static_cast<uint64_t>(span);
}

// Box-filters the record into fx x fy blocks: colour weighted by alpha,
// alpha (or stencil coverage) averaged over the block, missing samples
// counting as clear. Work follows the samples present, memory the blocks
// that hold any.
void ShrinkInto(const RImage& img, ImageView& view, uint64_t fx, uint64_t fy) {
    const uint64_t w = view.srcW, h = view.srcH, comps = view.comps;
    const uint64_t rowsWithData = std::min<uint64_t>(h, view.available / w + (view.available % w != 0));
    // Samples that stop inside the first row leave the blocks past them
    // out; blocks past the view's end read as clear.
    const uint64_t colsWithData = std::min(w, view.available);
    const uint64_t outW = (colsWithData + fx - 1) / fx, outH = (rowsWithData + fy - 1) / fy;
    const uint8_t* px = reinterpret_cast<const uint8_t*>(img.Pixels.data());
    const uint8_t* al = reinterpret_cast<const uint8_t*>(img.Alpha.data());
    const uint64_t alphaLen = img.Alpha.size();
    const uint64_t cells = CheckedMul<uint64_t>(outW, outH);
    if (!view.stencil) view.ownPixels.assign(CheckedCast<size_t>(CheckedMul<uint64_t>(cells, comps)), 0);
    view.ownAlpha.assign(CheckedCast<size_t>(cells), 0);
    // Per block of the current band: alpha-weighted colour sums, alpha sum.
    std::vector<double> sums(static_cast<size_t>(outW * (comps + 1)));
    bool translucent = false;
    for (uint64_t by = 0; by < outH; ++by) {
        std::fill(sums.begin(), sums.end(), 0.0);
        const uint64_t r0 = by * fy, r1 = std::min(r0 + fy, h);
        for (uint64_t r = r0; r < std::min(r1, rowsWithData); ++r) {
            const uint64_t rowStart = r * w;
            const uint64_t cols = std::min<uint64_t>(w, view.available - rowStart);
            for (uint64_t c = 0; c < cols; ++c) {
                const uint64_t pos = rowStart + c;
                double* acc = sums.data() + (c / fx) * (comps + 1);
                // A stencil's samples are its coverage; colour past a short
                // alpha plane is opaque.
                const double a = pos < alphaLen ? al[pos] : 255.0;
                if (!view.stencil) {
                    const uint8_t* s = px + pos * comps;
                    for (uint64_t k = 0; k < comps; ++k) acc[k] += a * s[k];
                }
                acc[comps] += a;
            }
        }
        for (uint64_t bx = 0; bx < outW; ++bx) {
            const double* acc = sums.data() + bx * (comps + 1);
            const uint64_t c0 = bx * fx, c1 = std::min(c0 + fx, w);
            const double area = static_cast<double>((c1 - c0) * (r1 - r0));
            const uint64_t cell = by * outW + bx;
            const uint8_t alpha =
                static_cast<uint8_t>(std::lround(std::clamp(acc[comps] / area, 0.0, 255.0)));
            view.ownAlpha[cell] = alpha;
            translucent = translucent || alpha != 255;
            if (view.stencil || acc[comps] <= 0) continue;
            for (uint64_t k = 0; k < comps; ++k)
                view.ownPixels[cell * comps + k] =
                    static_cast<uint8_t>(std::lround(std::clamp(acc[k] / acc[comps], 0.0, 255.0)));
        }
    }
    view.width = outW;
    view.height = outH;
    view.fx = fx;
    view.fy = fy;
    view.available = cells;
    view.pixels = view.stencil ? nullptr : view.ownPixels.data();
    // An opaque image stays opaque, so it keeps the direct write.
    view.alpha = view.stencil || translucent ? view.ownAlpha.data() : nullptr;
    view.alphaLen = view.alpha == nullptr ? 0 : view.available;
}

// One view pixel along an axis and the length of source it shares with a
// footprint.
struct Tap {
    uint64_t index;
    double weight;
};

// The view pixels the source interval [a, b) meets along an axis of `size`
// source pixels grouped by `factor`, each weighted by the overlap.
void AppendTaps(double a, double b, uint64_t size, uint64_t factor, std::vector<Tap>& out) {
    const double n = static_cast<double>(size);
    a = std::clamp(a, 0.0, n);
    b = std::clamp(b, 0.0, n);
    const double f = static_cast<double>(factor);
    const uint64_t views = (size + factor - 1) / factor;
    uint64_t k = std::min(static_cast<uint64_t>(a / f), views - 1);
    const size_t first = out.size();
    for (; k < views; ++k) {
        const double lo = static_cast<double>(k) * f, hi = std::min(lo + f, n);
        if (lo >= b) break;
        const double overlap = std::min(hi, b) - std::max(lo, a);
        if (overlap > 0) out.push_back({k, overlap});
    }
    // A footprint thinner than rounding still shows the pixel it sits in.
    if (out.size() == first) out.push_back({std::min(static_cast<uint64_t>(a / f), views - 1), 1});
}

// The averaged colour of one sub-pixel; alpha 0 when nothing shows.
struct Mix {
    double r = 0, g = 0, b = 0, a = 0, total = 0;
    void Add(const ImageView& v, uint64_t pos, double weight) {
        total += weight;
        if (pos >= v.available) return;
        double alpha = 1;
        if (v.stencil || (v.alpha != nullptr && pos < v.alphaLen)) alpha = v.alpha[pos] / 255.0;
        if (alpha <= 0) return;
        const double wa = weight * alpha;
        a += wa;
        if (v.stencil) return;
        const uint8_t* s = v.pixels + pos * v.comps;
        r += wa * s[0];
        g += wa * s[v.comps == 1 ? 0 : 1];
        b += wa * s[v.comps == 1 ? 0 : 2];
    }
};

// One output pixel's share of source pixels along an axis: taps[first[k]]
// .. taps[first[k + 1]] for output pixel k (their indices: the source
// pixel's offset in the image, ascending), weights in 1/65536 of the
// footprint's length inside the image, and the sub-pixels of k (bit s for
// sub-pixel s) whose centres fall on the image and in the scan range.
struct AxisTaps {
    struct Tap {
        uint64_t index;
        uint64_t weight;
    };
    std::vector<Tap> taps;
    std::vector<size_t> first;
    std::vector<uint8_t> subs;
    std::vector<uint64_t> total;  // sum of the weights of k, with source past the samples
    std::vector<uint64_t> tapped; // sum of the weights of k's taps
    uint64_t maxIndex = 0;        // the greatest tap index
};

constexpr uint64_t kTapUnit = 65536;

// Sub-pixels in a mask of kSub bits, and the first of them.
static_assert(kSub == 3, "the masks below hold three sub-pixels");
constexpr uint8_t kSubCount[8] = {0, 1, 1, 2, 1, 2, 2, 3};
constexpr uint8_t kFirstSub[8] = {0, 0, 1, 0, 2, 0, 1, 0};

// Output pixels lo..hi (device, whole pixels) of an axis whose sub-pixel
// coordinate t maps to the source coordinate origin + t * scale (source
// pixels from 0 to size, stride apart in the image); sub-pixels outside
// subLo..subHi are left out. Only the first `present` source pixels can
// hold samples: those past them count in a footprint's total weight but get
// no taps, so work and memory follow the samples, not the claimed size.
void BuildAxisTaps(int64_t lo, int64_t hi, int64_t subLo, int64_t subHi, double origin, double scale,
                   uint64_t size, uint64_t present, uint64_t stride, AxisTaps& axis) {
    const double n = static_cast<double>(size);
    const size_t count = static_cast<size_t>(hi - lo + 1);
    axis.first.assign(count + 1, 0);
    axis.subs.assign(count, 0);
    axis.total.assign(count, 0);
    axis.tapped.assign(count, 0);
    axis.taps.clear();
    for (size_t k = 0; k < count; ++k) {
        axis.first[k] = axis.taps.size();
        const int64_t sub0 = (lo + static_cast<int64_t>(k)) * kSub;
        uint8_t subs = 0;
        for (int32_t s = 0; s < kSub; ++s) {
            const int64_t sub = sub0 + s;
            const double c = origin + (static_cast<double>(sub) + 0.5) * scale;
            if (sub >= subLo && sub <= subHi && c >= 0 && c < n) subs = static_cast<uint8_t>(subs | 1u << s);
        }
        axis.subs[k] = subs;
        if (subs == 0) continue;
        double a = origin + static_cast<double>(sub0) * scale;
        double b = origin + static_cast<double>(sub0 + kSub) * scale;
        if (a > b) std::swap(a, b);
        a = std::clamp(a, 0.0, n);
        b = std::clamp(b, 0.0, n);
        const double len = b - a;
        const uint64_t firstPx = std::min(static_cast<uint64_t>(a), size - 1);
        if (!(len > 0)) {
            // A footprint thinner than rounding shows the pixel it sits in.
            if (firstPx < present) axis.taps.push_back({firstPx, kTapUnit});
            axis.total[k] = kTapUnit;
            continue;
        }
        auto weightOf = [&](double overlap) {
            return std::max<uint64_t>(1, static_cast<uint64_t>(overlap / len * static_cast<double>(kTapUnit) + 0.5));
        };
        for (uint64_t px = firstPx; px < present; ++px) {
            const double pLo = static_cast<double>(px), pHi = pLo + 1;
            if (pLo >= b) break;
            const double overlap = std::min(pHi, b) - std::max(pLo, a);
            if (!(overlap > 0)) continue;
            const uint64_t weight = weightOf(overlap);
            axis.taps.push_back({px, weight});
            axis.total[k] += weight;
        }
        const double blank = b - std::max(a, static_cast<double>(present));
        if (blank > 0) axis.total[k] += weightOf(blank);
        if (axis.total[k] == 0) {
            if (firstPx < present) axis.taps.push_back({firstPx, kTapUnit});
            axis.total[k] = kTapUnit;
        }
    }
    axis.first[count] = axis.taps.size();
    for (size_t k = 0; k < count; ++k)
        for (size_t t = axis.first[k]; t < axis.first[k + 1]; ++t) axis.tapped[k] += axis.taps[t].weight;
    for (AxisTaps::Tap& tap : axis.taps) {
        tap.index *= stride;
        axis.maxIndex = std::max(axis.maxIndex, tap.index);
    }
}

// Alpha-weighted sums of one output pixel.
struct AreaSums {
    uint64_t a = 0, r = 0, g = 0, b = 0;
};

// Colour of source pixel c weighted by wa into the line's sums.
template <int kComps>
inline void TakeColour(const uint8_t* px, uint64_t c, uint64_t wa, uint64_t& hr, uint64_t& hg, uint64_t& hb) {
    if constexpr (kComps == 1) {
        hr += wa * px[c];
    } else if constexpr (kComps == 3) {
        hr += wa * px[3 * c];
        hg += wa * px[3 * c + 1];
        hb += wa * px[3 * c + 2];
    }
}

// One source line's sums for an output pixel, weighted by the line's weight.
template <int kComps>
void AddLine(AreaSums& s, uint64_t rowWeight, uint64_t ha, uint64_t hr, uint64_t hg, uint64_t hb) {
    s.a += ha * rowWeight;
    if constexpr (kComps != 0) {
        s.r += hr * rowWeight;
        if constexpr (kComps == 3) {
            s.g += hg * rowWeight;
            s.b += hb * rowWeight;
        }
    }
}

// Adds one line of source pixels (a row, or a column of a turned image)
// from px and alpha on, weighted by rowWeight, to the sums of every output
// column. comps 0 is a stencil (only alpha counts); alpha null is opaque.
// Offsets at or past `present` have no samples, those at or past
// `alphaPresent` no alpha byte (opaque).
template <int kComps>
void AddSourceRow(const AxisTaps& cols, const uint8_t* px, const uint8_t* alpha, uint64_t present,
                  uint64_t alphaPresent, uint64_t rowWeight, std::vector<AreaSums>& sums) {
    const size_t count = cols.subs.size();
    for (size_t k = 0; k < count; ++k) {
        if (cols.subs[k] == 0) continue;
        uint64_t ha = 0, hr = 0, hg = 0, hb = 0;
        for (size_t t = cols.first[k]; t < cols.first[k + 1]; ++t) {
            const uint64_t c = cols.taps[t].index;
            if (c >= present) break;  // taps ascend
            const uint64_t wa = cols.taps[t].weight * (alpha != nullptr && c < alphaPresent ? alpha[c] : 255u);
            ha += wa;
            TakeColour<kComps>(px, c, wa, hr, hg, hb);
        }
        AddLine<kComps>(sums[k], rowWeight, ha, hr, hg, hb);
    }
}

// The same for a line whose every tap has its samples, and its alpha when
// kAlpha (an opaque line otherwise): the common case, without the per-tap
// tests.
template <int kComps, bool kAlpha>
void AddWholeSourceRow(const AxisTaps& cols, const uint8_t* px, const uint8_t* alpha, uint64_t rowWeight,
                       std::vector<AreaSums>& sums) {
    const size_t count = cols.subs.size();
    const AxisTaps::Tap* taps = cols.taps.data();
    for (size_t k = 0; k < count; ++k) {
        if (cols.subs[k] == 0) continue;
        uint64_t ha = 0, hr = 0, hg = 0, hb = 0;
        for (size_t t = cols.first[k], end = cols.first[k + 1]; t < end; ++t) {
            const uint64_t c = taps[t].index;
            // Opaque rows weigh by 255 once, below.
            const uint64_t wa = kAlpha ? taps[t].weight * alpha[c] : taps[t].weight;
            if constexpr (kAlpha) ha += wa;
            TakeColour<kComps>(px, c, wa, hr, hg, hb);
        }
        if constexpr (!kAlpha) {
            ha = cols.tapped[k] * 255;
            hr *= 255;
            hg *= 255;
            hb *= 255;
        }
        AddLine<kComps>(sums[k], rowWeight, ha, hr, hg, hb);
    }
}

// Rows of a packed one-bit plane (RImage::BitsPerSample 1) as bytes, one
// row at a time into a buffer of its own, for the routes that read the
// record a source row at a time. Offsets are those of the unpacked plane
// (row x width + column).
class PackedRows {
public:
    explicit PackedRows(const RImage& img)
        : on_(img.BitsPerSample == 1 && img.RowBytes > 0),
          width_(img.Width > 0 ? static_cast<uint64_t>(img.Width) : 0),
          rowBytes_(img.RowBytes),
          bits_(reinterpret_cast<const uint8_t*>((img.Stencil ? img.Alpha : img.Pixels).data())),
          expand_(img.Levels) {
        if (on_) row_.resize(static_cast<size_t>(width_));
    }
    bool On() const { return on_; }
    // The bytes of the row that starts at offset rowStart of the plane.
    const uint8_t* Row(uint64_t rowStart) {
        const uint64_t row = rowStart / width_;
        if (row != last_) {
            expand_.Expand(bits_ + row * rowBytes_, 0, width_, row_.data());
            last_ = row;
        }
        return row_.data();
    }

private:
    bool on_;
    uint64_t width_, rowBytes_;
    const uint8_t* bits_;
    BitRowExpander expand_;
    std::vector<uint8_t> row_;
    uint64_t last_ = ~uint64_t{0};
};

// The deferred records decoded last, kept for their next draws: the tiles
// and bands of one page ask for the same images in turn. Two at most, so
// that what stays is an image or two rather than all of a page's; an entry
// whose record is gone no longer matches and goes first.
class RecentDecodes {
public:
    static std::shared_ptr<const RImage> Get(const RImage& record) {
        std::weak_ptr<const DeferredImage> key = record.Deferred;
        auto same = [&](const Entry& e) { return !e.source.owner_before(key) && !key.owner_before(e.source); };
        {
            std::lock_guard<std::mutex> hold(Lock());
            for (const Entry& e : Entries())
                if (same(e)) return e.image;
        }
        auto image = std::make_shared<RImage>();
        if (!DecodeDeferredImage(record, *image)) return nullptr;
        std::lock_guard<std::mutex> hold(Lock());
        std::vector<Entry>& entries = Entries();
        std::erase_if(entries, [](const Entry& e) { return e.source.expired(); });
        if (entries.size() >= kKept) entries.erase(entries.begin());
        entries.push_back({std::move(key), image});
        return image;
    }

private:
    struct Entry {
        std::weak_ptr<const DeferredImage> source;
        std::shared_ptr<const RImage> image;
    };
    static constexpr size_t kKept = 2;
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<Entry>& Entries() {
        static std::vector<Entry> entries;
        return entries;
    }
};

// Pixels that have samples: a packed plane holds whole rows.
uint64_t PixelsPresent(const RImage& img, uint64_t comps) {
    if (img.BitsPerSample == 1)
        return img.RowBytes == 0 ? 0
                                 : CheckedMul<uint64_t>((img.Stencil ? img.Alpha : img.Pixels).size() / img.RowBytes,
                                                        static_cast<uint64_t>(img.Width));
    return img.Stencil ? img.Alpha.size() : img.Pixels.size() / comps;
}

// The rows of one output row summed down each source column first (one
// pass over contiguous bytes), then across each output pixel's columns:
// the same integer sums as adding row by row, in fewer steps. For upright
// opaque images and stencils whose rows all have their samples.
class ColumnSums {
public:
    ColumnSums(bool upright, bool stencil, uint64_t comps, bool alpha, const AxisTaps& cols)
        : usable_(upright && (stencil || !alpha) && !cols.taps.empty()),
          stencil_(stencil),
          bytes_(stencil ? 1 : comps) {
        if (!usable_) return;
        lo_ = cols.taps.front().index;
        for (const AxisTaps::Tap& tap : cols.taps) lo_ = std::min(lo_, tap.index);
        down_.resize(static_cast<size_t>((cols.maxIndex - lo_ + 1) * bytes_));
    }

    // False when the row taps of output row rk do not qualify; sums are
    // then left alone.
    bool Sum(const AxisTaps& rows, size_t rk, const AxisTaps& cols, const uint8_t* pixels, const uint8_t* alpha,
             uint64_t available, PackedRows& packed, std::vector<AreaSums>& sums) {
        const size_t first = rows.first[rk], last = rows.first[rk + 1];
        // The column sums stay within 32 bits: weights of one footprint add
        // up to about kTapUnit plus one per tap.
        if (!usable_ || last - first > kTapUnit) return false;
        for (size_t t = first; t < last; ++t)
            if (rows.taps[t].index + cols.maxIndex >= available) return false;
        std::fill(down_.begin(), down_.end(), 0u);
        const uint8_t* plane = stencil_ ? alpha : pixels;
        uint64_t rowWeights = 0;
        const size_t n = down_.size();
        uint32_t* d = down_.data();
        for (size_t t = first; t < last; ++t) {
            const uint8_t* src = packed.On() ? packed.Row(rows.taps[t].index) + lo_
                                             : plane + (rows.taps[t].index + lo_) * bytes_;
            const auto w = static_cast<uint32_t>(rows.taps[t].weight);
            for (size_t i = 0; i < n; ++i) d[i] += w * src[i];
            rowWeights += w;
        }
        const auto across = [&]<uint64_t B>(size_t k, uint64_t* h) {
            for (size_t t = cols.first[k]; t < cols.first[k + 1]; ++t) {
                const uint64_t wc = cols.taps[t].weight;
                const uint32_t* col = d + (cols.taps[t].index - lo_) * B;
                for (uint64_t c = 0; c < B; ++c) h[c] += wc * col[c];
            }
        };
        for (size_t k = 0; k < cols.subs.size(); ++k) {
            if (cols.subs[k] == 0) continue;
            uint64_t h[3] = {0, 0, 0};
            if (bytes_ == 1)
                across.template operator()<1>(k, h);
            else
                across.template operator()<3>(k, h);
            AreaSums& s = sums[k];
            if (stencil_) {
                s.a = h[0];
                continue;
            }
            // Opaque: alpha 255 over every tapped source pixel.
            s.a = 255 * rowWeights * cols.tapped[k];
            s.r = 255 * h[0];
            s.g = 255 * h[bytes_ == 3 ? 1 : 0];
            s.b = 255 * h[bytes_ == 3 ? 2 : 0];
        }
        return true;
    }

private:
    bool usable_;
    bool stencil_;
    uint64_t bytes_;
    uint64_t lo_ = 0;
    std::vector<uint32_t> down_;
};

// Where an upright or quarter-turned image lies: its corner P00, the
// extents of U and V in sub-pixels along x and y (ux and vy when upright,
// vx and uy when turned), and the scan rectangle (sub-pixels, inclusive).
struct AreaPlacement {
    bool turned;
    double p00x, p00y, xExtent, yExtent;
    int64_t colLo, colHi, rowLo, rowHi;
};

// An upright or quarter-turned image whose pixels are smaller than output
// pixels along at least one axis: each output pixel takes the area average of the source pixels its
// footprint covers, in integer weights, built row by row from the source
// rows it meets; the covered sub-pixels of that pixel all take its colour.
// surf, when given, takes pixels the image covers whole straight from
// here, as Coverage would composite them (opaque Normal paint only).
void DrawAreaAveraged(const RImage& img, const AreaPlacement& at, const ClipRegion& clip, Coverage& paintTo,
                      const PaintSource& src, Surface* surf) {
    const uint64_t width = static_cast<uint64_t>(img.Width), height = static_cast<uint64_t>(img.Height);
    const bool stencil = img.Stencil;
    const uint64_t comps = stencil ? 0 : img.Components == 1 ? 1 : 3;
    const uint64_t available = PixelsPresent(img, comps == 0 ? 1 : comps);
    // A packed stencil's coverage comes a row at a time; so do packed grey
    // samples, beside an alpha plane of bytes.
    PackedRows packed(img);
    const uint64_t alphaLen = packed.On() && stencil ? available : img.Alpha.size();
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(img.Pixels.data());
    const uint8_t* alphaPlane = alphaLen > 0 ? reinterpret_cast<const uint8_t*>(img.Alpha.data()) : nullptr;
    if (available == 0) return;

    const int64_t outColLo = FloorDivSub(at.colLo), outColHi = FloorDivSub(at.colHi);
    const int64_t outRowLo = FloorDivSub(at.rowLo), outRowHi = FloorDivSub(at.rowHi);
    AxisTaps cols, rows;
    // Upright: source column = (x - p00.x) / ux * width, source row = (1 -
    // (y - p00.y) / vy) * height. Turned a quarter, x gives the source row
    // through vx and y the column through uy.
    const double w = static_cast<double>(width), h = static_cast<double>(height);
    const uint64_t colsPresent = std::min(width, available);
    const uint64_t rowsPresent = std::min(height, available / width + (available % width != 0));
    if (!at.turned) {
        const double sx = w / at.xExtent, sy = -h / at.yExtent;
        BuildAxisTaps(outColLo, outColHi, at.colLo, at.colHi, -at.p00x * sx, sx, width, colsPresent, 1, cols);
        BuildAxisTaps(outRowLo, outRowHi, at.rowLo, at.rowHi, h - at.p00y * sy, sy, height, rowsPresent, width,
                      rows);
    } else {
        const double sx = -h / at.xExtent, sy = w / at.yExtent;
        BuildAxisTaps(outColLo, outColHi, at.colLo, at.colHi, h - at.p00x * sx, sx, height, rowsPresent, width,
                      cols);
        BuildAxisTaps(outRowLo, outRowHi, at.rowLo, at.rowHi, -at.p00y * sy, sy, width, colsPresent, 1, rows);
    }

    std::vector<AreaSums> sums(cols.subs.size());
    ColumnSums columnSums(!at.turned, stencil, comps, alphaPlane != nullptr, cols);
    const bool rectClip = clip.IsRect();
    for (size_t rk = 0; rk < rows.subs.size(); ++rk) {
        const uint8_t rowSubs = rows.subs[rk];
        if (rowSubs == 0) continue;
        const int64_t subRow0 = (outRowLo + static_cast<int64_t>(rk)) * kSub;
        std::fill(sums.begin(), sums.end(), AreaSums{});
        // Most rows sum down the columns first; the rest go row by row.
        if (!columnSums.Sum(rows, rk, cols, pixels, alphaPlane, available, packed, sums)) {
            for (size_t t = rows.first[rk]; t < rows.first[rk + 1]; ++t) {
                const uint64_t rowStart = rows.taps[t].index;
                if (rowStart >= available) break;
                const uint64_t present = available - rowStart;
                const uint8_t* a = nullptr;
                uint64_t alphaPresent = 0;
                if (stencil || (alphaPlane != nullptr && rowStart < alphaLen)) {
                    a = packed.On() && stencil ? packed.Row(rowStart) : alphaPlane + rowStart;
                    alphaPresent = alphaLen - rowStart;
                }
                // Grey samples of this line: a packed row expanded, or the plane.
                const uint8_t* grey = comps != 1 ? nullptr : packed.On() ? packed.Row(rowStart) : pixels + rowStart;
                const uint64_t w = rows.taps[t].weight;
                if (cols.maxIndex < present && (a == nullptr || cols.maxIndex < alphaPresent)) {
                    if (comps == 0)
                        AddWholeSourceRow<0, true>(cols, nullptr, a, w, sums);
                    else if (comps == 1 && a != nullptr)
                        AddWholeSourceRow<1, true>(cols, grey, a, w, sums);
                    else if (comps == 1)
                        AddWholeSourceRow<1, false>(cols, grey, nullptr, w, sums);
                    else if (a != nullptr)
                        AddWholeSourceRow<3, true>(cols, pixels + rowStart * 3, a, w, sums);
                    else
                        AddWholeSourceRow<3, false>(cols, pixels + rowStart * 3, nullptr, w, sums);
                    continue;
                }
                if (comps == 0)
                    AddSourceRow<0>(cols, nullptr, a, present, alphaPresent, w, sums);
                else if (comps == 1)
                    AddSourceRow<1>(cols, grey, a, present, alphaPresent, w, sums);
                else
                    AddSourceRow<3>(cols, pixels + rowStart * 3, a, present, alphaPresent, w, sums);
            }
        }
        RowClip rowClips[kSub] = {RowClip(clip, static_cast<int32_t>(subRow0)),
                                  RowClip(clip, static_cast<int32_t>(subRow0 + 1)),
                                  RowClip(clip, static_cast<int32_t>(subRow0 + 2))};
        const uint32_t rowCount = kSubCount[rowSubs];
        for (size_t ck = 0; ck < cols.subs.size(); ++ck) {
            const uint8_t colSubs = cols.subs[ck];
            const AreaSums& s = sums[ck];
            if (colSubs == 0 || s.a == 0) continue;
            const int64_t subCol0 = (outColLo + static_cast<int64_t>(ck)) * kSub;
            // Sub-pixels of this pixel that show; a clip of runs is asked
            // for each, in ascending columns per sub-row.
            int64_t firstX = -1, firstY = 0;
            uint32_t shown = 0;
            if (rectClip) {
                shown = rowCount * kSubCount[colSubs];
                firstX = subCol0 + kFirstSub[colSubs];
                firstY = subRow0 + kFirstSub[rowSubs];
            } else {
                for (int32_t ys = 0; ys < kSub; ++ys) {
                    if ((rowSubs >> ys & 1) == 0) continue;
                    for (int32_t xs = 0; xs < kSub; ++xs) {
                        if ((colSubs >> xs & 1) == 0 ||
                            !rowClips[ys].Shows(static_cast<int32_t>(subCol0 + xs)))
                            continue;
                        if (shown++ == 0) {
                            firstX = subCol0 + xs;
                            firstY = subRow0 + ys;
                        }
                    }
                }
            }
            if (shown == 0) continue;
            const uint64_t total = rows.total[rk] * cols.total[ck];
            const auto weight = static_cast<uint32_t>(std::min<uint64_t>((s.a + total / 2) / total, 255));
            if (weight == 0) continue;
            const auto channel = [&](uint64_t v) {
                return static_cast<uint8_t>(std::min<uint64_t>((v + s.a / 2) / s.a, 255));
            };
            uint8_t r = src.r, g = src.g, b = src.b;
            if (!stencil) {
                r = channel(s.r);
                g = comps == 1 ? r : channel(s.g);
                b = comps == 1 ? r : channel(s.b);
            }
            if (surf != nullptr && shown == kSub * kSub) {
                // The pixel's one sample: its colour over weight * 9 of it.
                const int64_t row = outRowLo + static_cast<int64_t>(rk) - surf->y0;
                const int64_t col = outColLo + static_cast<int64_t>(ck) - surf->x0;
                if (row >= 0 && row < surf->h && col >= 0 && col < surf->w) {
                    uint8_t* p = surf->px.data() + (static_cast<size_t>(row) * static_cast<size_t>(surf->w) +
                                                    static_cast<size_t>(col)) *
                                                       4;
                    const uint32_t all = weight * shown;
                    if (all == kFullWeight) {
                        p[0] = b;
                        p[1] = g;
                        p[2] = r;
                        p[3] = 255;
                    } else {
                        CoverOpaque(p, r * all, g * all, b * all, all);
                    }
                }
                continue;
            }
            paintTo.Sample(static_cast<int32_t>(firstY), static_cast<int32_t>(firstX), r, g, b, weight * shown);
        }
    }
}

}  // namespace

void Renderer::DrawImage(int32_t index) {
    if (res == nullptr || index < 0 || static_cast<size_t>(index) >= res->Images.size()) return;
    const RImage& record = res->Images[static_cast<size_t>(index)];
    const bool stencil = record.Stencil;
    auto blank = [](const RImage& r) {
        return r.Width <= 0 || r.Height <= 0 || (r.Stencil ? r.Alpha.empty() : r.Pixels.empty());
    };
    if (record.Deferred ? record.Width <= 0 || record.Height <= 0 : blank(record)) return;
    // A stencil paints like a fill: a pattern colour has no single colour
    // to paint it in.
    if (stencil && (gs.fillPat >= 0 || gs.fillPatMissing)) return;

    Pt p00 = Map(0, 0);
    const Pt p10 = Map(1, 0), p01 = Map(0, 1);
    double ux = p10.x - p00.x, uy = p10.y - p00.y;
    double vx = p01.x - p00.x, vy = p01.y - p00.y;
    if (!std::isfinite(ux * vy - vx * uy) || !std::isfinite(p00.x + p00.y + ux + uy + vx + vy) ||
        std::fabs(ux * vy - vx * uy) < 1e-9)
        return;
    // Readers widen an upright or quarter-turned image to whole output
    // pixels, so its edges come out sharp rather than half-covered.
    if (uy == 0 && vx == 0) {
        SnapOutward(p00.x, ux);
        SnapOutward(p00.y, vy);
    } else if (ux == 0 && vy == 0) {
        SnapOutward(p00.x, vx);
        SnapOutward(p00.y, uy);
    }
    const double det = ux * vy - vx * uy;
    if (!std::isfinite(det) || std::fabs(det) < 1e-9) return;

    const ClipRegion& clip = *gs.clip;
    if (clip.Empty() || surf.w <= 0 || surf.h <= 0) return;

    const PaintSource src = SourceFor(stencil ? gs.fill : Rgb8{}, gs.fillAlpha);
    Coverage paintTo(surf, src, true);

    // Scan rectangle: the corners' bounds, the surface and the clip.
    const double xs[4] = {p00.x, p00.x + ux, p00.x + vx, p00.x + ux + vx};
    const double ys[4] = {p00.y, p00.y + uy, p00.y + vy, p00.y + uy + vy};
    const int64_t sx0 = std::max<int64_t>(surf.SubX0(), clip.x0);
    const int64_t sx1 = std::min<int64_t>(surf.SubX1(), clip.x1) - 1;
    const int64_t sy0 = std::max<int64_t>(surf.SubY0(), clip.y0);
    const int64_t sy1 = std::min<int64_t>(surf.SubY1(), clip.y1) - 1;
    if (sx0 > sx1 || sy0 > sy1) return;
    const int64_t colLo = ClampFloor(*std::min_element(xs, xs + 4), sx0, sx1 + 1);
    const int64_t colHi = ClampCeil(*std::max_element(xs, xs + 4), sx0 - 1, sx1);
    const int64_t rowLo = ClampFloor(*std::min_element(ys, ys + 4), sy0, sy1 + 1);
    const int64_t rowHi = ClampCeil(*std::max_element(ys, ys + 4), sy0 - 1, sy1);
    if (colLo > colHi || rowLo > rowHi) return;

    // A deferred record is decoded now that it shows (or taken from the
    // last decodes), never kept in the bundle. A packed plane is read
    // packed by the upright averaging route; the other routes index pixels
    // anywhere and take it as bytes.
    RImage held;
    const RImage* use = &record;
    std::shared_ptr<const RImage> decoded;
    if (record.Deferred) {
        decoded = RecentDecodes::Get(record);
        if (!decoded || decoded->Stencil != stencil || blank(*decoded)) return;
        use = decoded.get();
    }
    if (use->BitsPerSample == 1) {
        const bool minified = std::hypot(ux, uy) < kSubPerPixel * use->Width ||
                              std::hypot(vx, vy) < kSubPerPixel * use->Height;
        if (!(minified && uy == 0 && vx == 0)) {
            if (use != &held) held = *use;
            ExpandPackedImage(held);
            use = &held;
        }
    }
    const RImage& img = *use;
    const uint64_t width = static_cast<uint64_t>(img.Width), height = static_cast<uint64_t>(img.Height);
    const uint64_t comps = img.Components == 1 ? 1 : 3;
    // Both sides are below 2^31, so the products fit in 64 bits. Samples
    // shorter than the image claims draw as far as they go, as a truncated
    // stream shows in readers.
    const uint64_t available = PixelsPresent(img, comps);
    const bool hasAlpha = !img.Alpha.empty();

    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(img.Pixels.data());
    const uint8_t* alphaPlane = reinterpret_cast<const uint8_t*>(img.Alpha.data());
    // One image colour at a sub-pixel, weighted by how much of it shows
    // (0 to 255); the paint's constant alpha comes on top.
    auto put = [&](int64_t x, int64_t y, uint8_t r, uint8_t g, uint8_t b, uint32_t weight) {
        paintTo.Sample(static_cast<int32_t>(y), static_cast<int32_t>(x), r, g, b, weight);
    };
    // times sub-pixels alike (same source pixel, same output pixel) add up
    // to what painting each of them would.
    auto paint = [&](int64_t x, int64_t y, uint64_t pos, uint32_t times = 1) {
        if (pos >= available) return;
        if (stencil) {
            put(x, y, src.r, src.g, src.b, alphaPlane[pos] * times);
            return;
        }
        const uint8_t* s = pixels + pos * comps;
        const uint8_t r = s[0], g = comps == 1 ? s[0] : s[1], b = comps == 1 ? s[0] : s[2];
        // Positions past a short alpha plane keep the constant alpha alone.
        put(x, y, r, g, b, (hasAlpha && pos < img.Alpha.size() ? alphaPlane[pos] : 255u) * times);
    };
    auto uAt = [&](double cx, double cy) { return ((cx - p00.x) * vy - (cy - p00.y) * vx) / det; };
    auto vAt = [&](double cx, double cy) { return ((cy - p00.y) * ux - (cx - p00.x) * uy) / det; };
    const int64_t w = static_cast<int64_t>(width), h = static_cast<int64_t>(height);

    // An image pixel smaller than an output pixel along an axis is averaged
    // over each sub-pixel's footprint, as readers average it over the output
    // pixel; point samples would weight thin lines and dithering unevenly.
    const bool minU = std::hypot(ux, uy) < kSubPerPixel * static_cast<double>(width);
    const bool minV = std::hypot(vx, vy) < kSubPerPixel * static_cast<double>(height);
    if ((minU || minV) && ((uy == 0 && vx == 0) || (ux == 0 && vy == 0))) {
        const bool turned = ux == 0 && vy == 0;
        DrawAreaAveraged(img,
                         AreaPlacement{turned, p00.x, p00.y, turned ? vx : ux, turned ? uy : vy, colLo, colHi,
                                       rowLo, rowHi},
                         clip, paintTo, src, clip.IsRect() && paintTo.WholeIsColour() ? &surf : nullptr);
        return;
    }
    if (minU || minV) {
        ImageView view;
        view.stencil = stencil;
        view.comps = comps;
        view.srcW = view.width = width;
        view.srcH = view.height = height;
        view.available = available;
        view.pixels = stencil ? nullptr : pixels;
        view.alpha = hasAlpha ? alphaPlane : nullptr;
        view.alphaLen = img.Alpha.size();
        // Source pixels the footprint of one sub-pixel spans along each axis.
        const double spanU = static_cast<double>(width) * (std::fabs(vx) + std::fabs(vy)) / std::fabs(det);
        const double spanV = static_cast<double>(height) * (std::fabs(ux) + std::fabs(uy)) / std::fabs(det);
        const uint64_t fx = minU ? ShrinkFactor(spanU, width) : 1;
        const uint64_t fy = minV ? ShrinkFactor(spanV, height) : 1;
        if (fx > 1 || fy > 1) ShrinkInto(img, view, fx, fy);
        if (view.available == 0) return;

        auto paintMix = [&](int64_t x, int64_t y, const Mix& m) {
            if (m.total <= 0 || m.a <= 0) return;
            const double cover = std::min(m.a / m.total, 1.0);
            const auto weight = static_cast<uint32_t>(cover * 255 + 0.5);
            if (stencil) {
                put(x, y, src.r, src.g, src.b, weight);
                return;
            }
            // Half away from zero, as lround, without the library call: the
            // value is never negative.
            const auto channel = [&](double sum) {
                return static_cast<uint8_t>(std::clamp(sum / m.a, 0.0, 255.0) + 0.5);
            };
            put(x, y, channel(m.r), channel(m.g), channel(m.b), weight);
        };

        const bool straight = uy == 0 && vx == 0, turned = ux == 0 && vy == 0;
        if (straight || turned) {
            // Each device column meets a fixed run of source columns (or of
            // source rows when the image is turned a quarter), each device row
            // the other axis: the weights are found once per column and row.
            // Taps hold offsets into the view, weights in source pixels.
            auto axisTaps = [&](double t0, double t1, double tc, bool rowAxis, std::vector<Tap>& out) {
                if (!(tc >= 0 && tc < 1)) return;
                const size_t first = out.size();
                const uint64_t size = rowAxis ? height : width;
                const uint64_t factor = rowAxis ? view.fy : view.fx;
                if (rowAxis ? minV : minU) {
                    const double n = static_cast<double>(size);
                    const double s0 = rowAxis ? (1 - t0) * n : t0 * n, s1 = rowAxis ? (1 - t1) * n : t1 * n;
                    AppendTaps(std::min(s0, s1), std::max(s0, s1), size, factor, out);
                } else {
                    const int64_t at = SourceIndex(rowAxis ? 1 - tc : tc, static_cast<int64_t>(size));
                    out.push_back({static_cast<uint64_t>(at), 1});
                }
                if (rowAxis)
                    for (size_t k = first; k < out.size(); ++k) out[k].index *= view.width;
            };
            std::vector<Tap> colTaps, rowTaps;
            std::vector<size_t> colFirst, rowFirst;
            colFirst.reserve(static_cast<size_t>(colHi - colLo + 2));
            rowFirst.reserve(static_cast<size_t>(rowHi - rowLo + 2));
            for (int64_t i = colLo; i <= colHi; ++i) {
                colFirst.push_back(colTaps.size());
                const double x = static_cast<double>(i), y = p00.y;
                if (straight)
                    axisTaps(uAt(x, y), uAt(x + 1, y), uAt(x + 0.5, y), false, colTaps);
                else
                    axisTaps(vAt(x, y), vAt(x + 1, y), vAt(x + 0.5, y), true, colTaps);
            }
            colFirst.push_back(colTaps.size());
            for (int64_t j = rowLo; j <= rowHi; ++j) {
                rowFirst.push_back(rowTaps.size());
                const double x = p00.x, y = static_cast<double>(j);
                if (straight)
                    axisTaps(vAt(x, y), vAt(x, y + 1), vAt(x, y + 0.5), true, rowTaps);
                else
                    axisTaps(uAt(x, y), uAt(x, y + 1), uAt(x, y + 0.5), false, rowTaps);
            }
            rowFirst.push_back(rowTaps.size());
            for (int64_t j = rowLo; j <= rowHi; ++j) {
                const size_t r0 = rowFirst[static_cast<size_t>(j - rowLo)];
                const size_t r1 = rowFirst[static_cast<size_t>(j - rowLo) + 1];
                if (r0 == r1) continue;
                RowClip rowClip(clip, static_cast<int32_t>(j));
                for (int64_t i = colLo; i <= colHi; ++i) {
                    const size_t c0 = colFirst[static_cast<size_t>(i - colLo)];
                    const size_t c1 = colFirst[static_cast<size_t>(i - colLo) + 1];
                    if (c0 == c1 || !rowClip.Shows(static_cast<int32_t>(i))) continue;
                    Mix m;
                    for (size_t r = r0; r < r1; ++r)
                        for (size_t c = c0; c < c1; ++c)
                            m.Add(view, rowTaps[r].index + colTaps[c].index,
                                  rowTaps[r].weight * colTaps[c].weight);
                    paintMix(i, j, m);
                }
            }
            return;
        }

        // Skewed or turned by another angle: a grid of point samples over
        // each sub-pixel, taken from the view, which is shrunk so that a
        // footprint meets few of its pixels.
        constexpr int kGrid = 3;
        for (int64_t j = rowLo; j <= rowHi; ++j) {
            RowClip rowClip(clip, static_cast<int32_t>(j));
            for (int64_t i = colLo; i <= colHi; ++i) {
                const double cx = static_cast<double>(i) + 0.5, cy = static_cast<double>(j) + 0.5;
                const double uc = uAt(cx, cy), vc = vAt(cx, cy);
                if (!(uc >= 0 && uc < 1 && vc >= 0 && vc < 1)) continue;
                if (!rowClip.Shows(static_cast<int32_t>(i))) continue;
                Mix m;
                for (int b = 0; b < kGrid; ++b)
                    for (int a = 0; a < kGrid; ++a) {
                        const double sx = static_cast<double>(i) + (a + 0.5) / kGrid;
                        const double sy = static_cast<double>(j) + (b + 0.5) / kGrid;
                        const double u = uAt(sx, sy), v = vAt(sx, sy);
                        if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) continue;
                        const uint64_t col = static_cast<uint64_t>(SourceIndex(u, w)) / view.fx;
                        const uint64_t row = static_cast<uint64_t>(SourceIndex(1 - v, h)) / view.fy;
                        m.Add(view, row * view.width + col, 1);
                    }
                paintMix(i, j, m);
            }
        }
        return;
    }

    if (uy == 0 && vx == 0) {
        // Axis-aligned: the source column depends on the device column only.
        std::vector<int64_t> cols(static_cast<size_t>(colHi - colLo + 1));
        for (int64_t i = colLo; i <= colHi; ++i) {
            const double u = uAt(static_cast<double>(i) + 0.5, p00.y);
            cols[static_cast<size_t>(i - colLo)] = u >= 0 && u < 1 ? SourceIndex(u, w) : -1;
        }
        // Sub-rows of one output row that read the same source row, and
        // sub-columns of one output column that read the same source column,
        // are painted as one sample of their summed weight. A clip of runs
        // is asked for every sub-pixel.
        const bool rectClip = clip.IsRect();
        auto rowBaseAt = [&](int64_t j) -> int64_t {
            const double v = vAt(p00.x, static_cast<double>(j) + 0.5);
            if (!(v >= 0 && v < 1)) return -1;
            return SourceIndex(1 - v, h) * w;
        };
        if (rectClip && !stencil && paintTo.WholeIsColour()) {
            // An opaque pixel whose nine sub-pixels all lie on the image
            // comes out as their mean colour, truncated, as Coverage would
            // leave it: such pixels are written straight to the surface,
            // and an output row reading the same source rows as the one
            // above copies its pixels. Pixels on the image's edges, or over
            // missing or translucent samples, go through the samples.
            const int64_t oc0 = FloorDivSub(colLo), oc1 = FloorDivSub(colHi);
            const size_t outCols = static_cast<size_t>(oc1 - oc0 + 1);
            // The distinct source columns of each output column's
            // sub-columns and how many read each; none where the column is
            // not all on the image (or off the surface).
            struct Taps {
                int64_t src[kSub];
                uint32_t weight[kSub];
                int32_t n = 0;
            };
            std::vector<Taps> colTaps(outCols);
            int64_t maxCol = 0;
            for (size_t k = 0; k < outCols; ++k) {
                const int64_t base = (oc0 + static_cast<int64_t>(k)) * kSub;
                const int64_t outCol = oc0 + static_cast<int64_t>(k) - surf.x0;
                if (base < colLo || base + kSub - 1 > colHi || outCol < 0 || outCol >= surf.w) continue;
                Taps& t = colTaps[k];
                bool all = true;
                for (int32_t s = 0; s < kSub; ++s) {
                    const int64_t c = cols[static_cast<size_t>(base + s - colLo)];
                    all = all && c >= 0;
                    if (t.n > 0 && t.src[t.n - 1] == c) {
                        ++t.weight[t.n - 1];
                    } else {
                        t.src[t.n] = c;
                        t.weight[t.n++] = 1;
                    }
                    maxCol = std::max(maxCol, c);
                }
                if (!all) t.n = 0;
            }
            std::vector<uint8_t> done(outCols, 0);
            // Of the last row worked out: the output columns left to the
            // samples, and the runs [first, last) of those written.
            std::vector<size_t> pending;
            std::vector<std::pair<size_t, size_t>> runs;
            int64_t prevBases[kSub] = {-1, -1, -1};
            bool prevWhole = false;
            const size_t rowBytes = static_cast<size_t>(surf.w) * 4;
            const auto opaqueAt = [&](uint64_t pos) {
                return pos < available && (!hasAlpha || pos >= img.Alpha.size() || alphaPlane[pos] == 255);
            };
            // The last two source rows read, each summed across every
            // output column's sub-columns (comps sums a column): a source row
            // shared by several output rows is summed once.
            struct Line {
                int64_t base = -1;
                std::vector<uint32_t> sum;
            };
            Line lines[2];
            size_t nextLine = 0;
            const auto lineOf = [&](int64_t base) -> const uint32_t* {
                for (const Line& l : lines)
                    if (l.base == base) return l.sum.data();
                Line& l = lines[nextLine];
                nextLine ^= 1;
                l.base = base;
                l.sum.assign(outCols * comps, 0);
                const auto sumLine = [&]<int C>() {
                    const uint8_t* row = pixels + static_cast<uint64_t>(base) * C;
                    uint32_t* out = l.sum.data();
                    for (size_t k = 0; k < outCols; ++k, out += C) {
                        const Taps& t = colTaps[k];
                        for (int32_t c = 0; c < t.n; ++c) {
                            const uint8_t* px = row + static_cast<uint64_t>(t.src[c]) * C;
                            for (int ch = 0; ch < C; ++ch) out[ch] += t.weight[c] * px[ch];
                        }
                    }
                };
                if (comps == 1)
                    sumLine.template operator()<1>();
                else
                    sumLine.template operator()<3>();
                return l.sum.data();
            };
            for (int64_t orow = FloorDivSub(rowLo); orow <= FloorDivSub(rowHi); ++orow) {
                const int64_t j0 = std::max(rowLo, orow * kSub), j1 = std::min(rowHi, orow * kSub + kSub - 1);
                int64_t bases[kSub] = {-1, -1, -1};
                for (int64_t j = j0; j <= j1; ++j) bases[j - orow * kSub] = rowBaseAt(j);
                const int64_t r = orow - surf.y0;
                const bool wholeRow = j0 == orow * kSub && j1 == orow * kSub + kSub - 1 && bases[0] >= 0 &&
                                      bases[1] >= 0 && bases[2] >= 0 && r >= 0 && r < surf.h;
                uint8_t* rowPx = wholeRow ? surf.px.data() + static_cast<size_t>(r) * rowBytes : nullptr;
                const bool again = wholeRow && prevWhole && std::equal(bases, bases + kSub, prevBases);
                if (again) {
                    // The same sources as the row above: the same bytes.
                    for (const auto& [first, last] : runs) {
                        uint8_t* p =
                            rowPx + static_cast<size_t>(oc0 + static_cast<int64_t>(first) - surf.x0) * 4;
                        std::memcpy(p, p - rowBytes, (last - first) * 4);
                    }
                } else {
                    std::fill(done.begin(), done.end(), uint8_t{0});
                }
                if (wholeRow && !again) {
                    // The distinct source rows of the sub-rows, as for columns.
                    int64_t rowSrc[kSub];
                    uint32_t rowWeight[kSub];
                    int32_t rows = 0;
                    for (int32_t s = 0; s < kSub; ++s) {
                        if (rows > 0 && rowSrc[rows - 1] == bases[s]) {
                            ++rowWeight[rows - 1];
                        } else {
                            rowSrc[rows] = bases[s];
                            rowWeight[rows++] = 1;
                        }
                    }
                    // Every sample of the row present and opaque: no tests
                    // per pixel.
                    const bool clean =
                        !hasAlpha &&
                        static_cast<uint64_t>(*std::max_element(bases, bases + kSub) + maxCol) < available;
                    if (clean) {
                        // Nine sub-pixels at 255 each over kFullWeight: the
                        // sum over nine, truncated.
                        constexpr uint32_t kNine = kSub * kSub;
                        // Rows past the distinct ones weigh nothing.
                        const uint32_t* line[kSub];
                        uint32_t weight[kSub] = {0, 0, 0};
                        for (int32_t a = 0; a < kSub; ++a) {
                            line[a] = a < rows ? lineOf(rowSrc[a]) : line[0];
                            if (a < rows) weight[a] = rowWeight[a];
                        }
                        const auto combine = [&]<int C>() {
                            uint8_t* p = rowPx + static_cast<size_t>(oc0 - surf.x0) * 4;
                            for (size_t k = 0; k < outCols; ++k, p += 4) {
                                if (colTaps[k].n == 0) continue;
                                done[k] = 1;
                                uint32_t sum[C];
                                for (int ch = 0; ch < C; ++ch)
                                    sum[ch] = weight[0] * line[0][k * C + ch] +
                                              weight[1] * line[1][k * C + ch] +
                                              weight[2] * line[2][k * C + ch];
                                p[2] = static_cast<uint8_t>(sum[0] / kNine);
                                p[1] = static_cast<uint8_t>(sum[C == 1 ? 0 : 1] / kNine);
                                p[0] = static_cast<uint8_t>(sum[C == 1 ? 0 : 2] / kNine);
                                p[3] = 255;
                            }
                        };
                        if (comps == 1)
                            combine.template operator()<1>();
                        else
                            combine.template operator()<3>();
                    }
                    for (size_t k = 0; !clean && k < outCols; ++k) {
                        const Taps& t = colTaps[k];
                        if (t.n == 0) continue;
                        if (!clean) {
                            bool ok = true;
                            for (int32_t a = 0; a < rows; ++a)
                                for (int32_t c = 0; c < t.n; ++c)
                                    ok = ok && opaqueAt(static_cast<uint64_t>(rowSrc[a] + t.src[c]));
                            if (!ok) continue;
                        }
                        done[k] = 1;
                        uint8_t* p = rowPx + static_cast<size_t>(oc0 + static_cast<int64_t>(k) - surf.x0) * 4;
                        if (rows == 1 && t.n == 1) {
                            const uint8_t* s = pixels + static_cast<uint64_t>(rowSrc[0] + t.src[0]) * comps;
                            p[0] = comps == 1 ? s[0] : s[2];
                            p[1] = comps == 1 ? s[0] : s[1];
                            p[2] = s[0];
                            p[3] = 255;
                            continue;
                        }
                        // Nine sub-pixels at 255 each over kFullWeight: the
                        // sum over nine, truncated.
                        uint32_t sum[3] = {0, 0, 0};
                        for (int32_t a = 0; a < rows; ++a)
                            for (int32_t c = 0; c < t.n; ++c) {
                                const uint32_t wt = rowWeight[a] * t.weight[c];
                                const uint8_t* s =
                                    pixels + static_cast<uint64_t>(rowSrc[a] + t.src[c]) * comps;
                                sum[0] += wt * s[0];
                                sum[1] += wt * s[comps == 1 ? 0 : 1];
                                sum[2] += wt * s[comps == 1 ? 0 : 2];
                            }
                        constexpr uint32_t kNine = kSub * kSub;
                        p[0] = static_cast<uint8_t>(sum[2] / kNine);
                        p[1] = static_cast<uint8_t>(sum[1] / kNine);
                        p[2] = static_cast<uint8_t>(sum[0] / kNine);
                        p[3] = 255;
                    }
                }
                std::copy(bases, bases + kSub, prevBases);
                prevWhole = wholeRow;
                if (!again) {
                    pending.clear();
                    runs.clear();
                    for (size_t k = 0; k < outCols; ++k) {
                        if (done[k] == 0) {
                            pending.push_back(k);
                        } else if (!runs.empty() && runs.back().second == k) {
                            ++runs.back().second;
                        } else {
                            runs.emplace_back(k, k + 1);
                        }
                    }
                }
                // The rest of the row, sub-row by sub-row: sub-columns of one
                // output column reading the same source column are one sample.
                for (int64_t j = j0; j <= j1; ++j) {
                    const int64_t rowBase = bases[j - orow * kSub];
                    if (rowBase < 0) continue;
                    for (const size_t k : pending) {
                        const int64_t base = (oc0 + static_cast<int64_t>(k)) * kSub;
                        const int64_t last = std::min(colHi, base + kSub - 1);
                        for (int64_t i = std::max(colLo, base); i <= last;) {
                            const int64_t col = cols[static_cast<size_t>(i - colLo)];
                            int64_t end = i + 1;
                            while (end <= last && cols[static_cast<size_t>(end - colLo)] == col) ++end;
                            if (col >= 0)
                                paint(i, j, static_cast<uint64_t>(rowBase + col),
                                      static_cast<uint32_t>(end - i));
                            i = end;
                        }
                    }
                }
            }
            return;
        }
        for (int64_t j = rowLo; j <= rowHi;) {
            const int64_t rowBase = rowBaseAt(j);
            int64_t next = j + 1;
            while (next <= rowHi && FloorDivSub(next) == FloorDivSub(j) && rowBaseAt(next) == rowBase) ++next;
            const uint32_t rowsAlike = static_cast<uint32_t>(next - j);
            if (rowBase >= 0) {
                RowClip rowClips[kSub] = {RowClip(clip, static_cast<int32_t>(j)),
                                          RowClip(clip, static_cast<int32_t>(std::min(j + 1, next - 1))),
                                          RowClip(clip, static_cast<int32_t>(std::min(j + 2, next - 1)))};
                // phase: the sub-column of i within its output column; a
                // group stays within one output column and within the
                // clip's visible runs on each of its sub-rows.
                int32_t phase = static_cast<int32_t>(colLo - FloorDivSub(colLo) * kSub);
                for (int64_t i = colLo; i <= colHi;) {
                    const int64_t col = cols[static_cast<size_t>(i - colLo)];
                    int64_t visibleEnd = INT64_MAX;
                    uint32_t shown = 0;  // bit r: sub-row j + r shows column i
                    for (uint32_t r = 0; r < rowsAlike; ++r) {
                        const int64_t e = rowClips[r].VisibleEnd(static_cast<int32_t>(i));
                        if (e > i) shown |= 1u << r;
                        visibleEnd = std::min(visibleEnd, e);
                    }
                    const bool all = shown == (1u << rowsAlike) - 1;
                    int64_t end = i + 1;
                    int32_t endPhase = phase + 1;
                    while (all && end <= colHi && end < visibleEnd && endPhase < kSub &&
                           cols[static_cast<size_t>(end - colLo)] == col) {
                        ++end;
                        ++endPhase;
                    }
                    if (col >= 0 && all) {
                        paint(i, j, static_cast<uint64_t>(rowBase + col), rowsAlike * static_cast<uint32_t>(end - i));
                    } else if (col >= 0) {
                        for (uint32_t r = 0; r < rowsAlike; ++r)
                            if (shown >> r & 1u) paint(i, j + r, static_cast<uint64_t>(rowBase + col));
                    }
                    i = end;
                    phase = endPhase == kSub ? 0 : endPhase;
                }
            }
            j = next;
        }
        return;
    }

    for (int64_t j = rowLo; j <= rowHi; ++j) {
        const double cy = static_cast<double>(j) + 0.5;
        RowClip rowClip(clip, static_cast<int32_t>(j));
        for (int64_t i = colLo; i <= colHi; ++i) {
            const double cx = static_cast<double>(i) + 0.5;
            const double u = uAt(cx, cy), v = vAt(cx, cy);
            if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) continue;
            if (!rowClip.Shows(static_cast<int32_t>(i))) continue;
            const uint64_t pos = static_cast<uint64_t>(SourceIndex(1 - v, h)) * width +
                                 static_cast<uint64_t>(SourceIndex(u, w));
            paint(i, j, pos);
        }
    }
}

namespace {

// Inline images spell some names short.
std::string LongKey(const std::string& key) {
    static const std::pair<const char*, const char*> kKeys[] = {{"BPC", "BitsPerComponent"},
                                                                {"CS", "ColorSpace"},
                                                                {"D", "Decode"},
                                                                {"DP", "DecodeParms"},
                                                                {"F", "Filter"},
                                                                {"H", "Height"},
                                                                {"IM", "ImageMask"},
                                                                {"I", "Interpolate"},
                                                                {"W", "Width"},
                                                                {"L", "Length"}};
    for (const auto& [abbrev, full] : kKeys)
        if (key == abbrev) return full;
    return key;
}

std::string LongName(const std::string& name) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"G", "DeviceGray"},       {"RGB", "DeviceRGB"},      {"CMYK", "DeviceCMYK"}, {"I", "Indexed"},
        {"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"},  {"LZW", "LZWDecode"},   {"Fl", "FlateDecode"},
        {"RL", "RunLengthDecode"}, {"CCF", "CCITTFaxDecode"}, {"DCT", "DCTDecode"}};
    for (const auto& [abbrev, full] : kNames)
        if (name == abbrev) return full;
    return name;
}

// Operands nest at most kPsrMaxArrayDepth deep; image dictionaries need
// far less, and what lies deeper reads as null.
constexpr int kMaxOperandDepth = 16;

IPtr<IPdfObj> ObjectOf(const PsrOperand& o, int depth) {
    switch (o.kind) {
        case kPsrNumber:
            if (std::isfinite(o.num) && o.num == std::trunc(o.num) && std::fabs(o.num) < 9e15)
                return PdfInt(TruncToInt64(o.num));
            return PdfReal(std::isfinite(o.num) ? o.num : 0);
        case kPsrString:
            return PdfLitStr(o.str);
        case kPsrName:
            // The colour space of a page resource keeps its name; only the
            // standard short names are spelt out.
            return PdfNameObj(LongName(o.str));
        case kPsrBool:
            return PdfBool(o.boolValue);
        case kPsrArray: {
            IPtr<IPdfArray> a = PdfArray();
            if (depth < kMaxOperandDepth)
                for (const PsrOperand& item : o.items) a->Add(ObjectOf(item, depth + 1));
            return a;
        }
        case kPsrDict: {
            IPtr<IPdfDict> d = PdfDict();
            if (depth < kMaxOperandDepth)
                for (size_t i = 0; i + 1 < o.items.size(); i += 2)
                    if (o.items[i].kind == kPsrName)
                        d->Put(LongKey(o.items[i].str), ObjectOf(o.items[i + 1], depth + 1));
            return d;
        }
        default:
            return PdfNull();
    }
}

}  // namespace

void Renderer::DrawInlineImage(const PsrOp& op) {
    if (res == nullptr) return;
    // An image off the clip (another tile of the page) is not decoded; its
    // placement may widen it to whole pixels, hence the margin.
    DevPath square(1);
    square[0].pts = {Map(0, 0), Map(1, 0), Map(1, 1), Map(0, 1)};
    if (MissesClip(square, 2 * kSubPerPixel)) return;
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    for (size_t i = 0; i + 1 < op.operands.size(); i += 2)
        if (op.operands[i].kind == kPsrName)
            stream->Put(LongKey(op.operands[i].str), ObjectOf(op.operands[i + 1], 0));
    stream->SetData(op.inlineData.data(), op.inlineData.size());
    RenderBundle local;
    local.Images.emplace_back();
    if (!DecodeImageStreamWith(PdfImpRes(nullptr, nullptr), stream, &res->ColorSpaces, local.Images.back()))
        return;
    // DrawImage paints records of the bundle; the decoded image stands in
    // one of its own for the one call.
    const RenderBundle* saved = res;
    res = &local;
    try {
        DrawImage(0);
    } catch (...) {
        res = saved;
        throw;
    }
    res = saved;
}

}  // namespace zorva
