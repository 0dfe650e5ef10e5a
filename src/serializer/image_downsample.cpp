#include "serializer/image_downsample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/checked_int.h"
#include "images/image_loader.h"
#include "images/image_table.h"
#include "images/jpeg_bands.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// width * height * per as a size; nothing when a factor is not positive or
// the product does not fit.
std::optional<size_t> PixelBytes(int32_t width, int32_t height, int32_t per) {
    if (width < 1 || height < 1 || per < 1) return std::nullopt;
    const auto area = TryMul<size_t>(static_cast<size_t>(width), static_cast<size_t>(height));
    if (!area) return std::nullopt;
    return TryMul<size_t>(*area, static_cast<size_t>(per));
}

// n / d truncated, for n at most 255 * d (a sum of d bytes): below 2^23 as
// a multiplication by a rounded-up reciprocal, whose error, under
// 255 * d / 2^55, stays below the 1 / d that separates n / d from the next
// integer; the hardware division costs far more on every pixel.
class ByteMean {
public:
    explicit ByteMean(uint64_t d) : d_(d), m_(d < kFastLimit ? ((uint64_t{1} << 55) + d - 1) / d : 0) {}
    uint8_t operator()(uint64_t n) const { return static_cast<uint8_t>(m_ != 0 ? (n * m_) >> 55 : n / d_); }
    // The multiplier, 0 when n / d takes the division.
    uint64_t Multiplier() const { return m_; }

private:
    static constexpr uint64_t kFastLimit = uint64_t{1} << 23;
    uint64_t d_, m_;
};

// The loops a shrink spends most of its time in, over bytes that the sums
// never overlap: said so, the compiler vectorises them.
void SetSums(uint32_t* __restrict sum, const uint8_t* __restrict rgb, size_t n) {
    for (size_t i = 0; i < n; ++i) sum[i] = rgb[i];
}
void AddSums(uint32_t* __restrict sum, const uint8_t* __restrict rgb, size_t n) {
    for (size_t i = 0; i < n; ++i) sum[i] += rgb[i];
}

// One target row from the column sums, for boxes of narrow or narrow + 1
// columns (narrow fixed when Narrow is not 0) whose means take the
// multipliers. Without branches on the box width: the column after a
// narrow box is read and masked off (the sums end in one zero pixel).
template <size_t Narrow>
void MeanBoxes(const uint32_t* sums, const int32_t* starts, size_t across, size_t narrow,
               const uint64_t (&multiplier)[2], uint8_t* out) {
    const size_t n = Narrow != 0 ? Narrow : narrow;
    for (size_t x = 0; x < across; ++x, out += 3) {
        const uint32_t* p = sums + static_cast<size_t>(starts[x]) * 3;
        const size_t extra = static_cast<size_t>(starts[x + 1] - starts[x]) - n;  // 0 or 1
        const uint32_t mask = 0u - static_cast<uint32_t>(extra);
        uint64_t r = p[3 * n] & mask, g = p[3 * n + 1] & mask, b = p[3 * n + 2] & mask;
        for (size_t k = 0; k < 3 * n; k += 3) {
            r += p[k];
            g += p[k + 1];
            b += p[k + 2];
        }
        const uint64_t m = multiplier[extra];
        out[0] = static_cast<uint8_t>((r * m) >> 55);
        out[1] = static_cast<uint8_t>((g * m) >> 55);
        out[2] = static_cast<uint8_t>((b * m) >> 55);
    }
}

// Box averages of RGB rows that arrive top to bottom, for a target no
// larger than the source either way: the boxes then tile the source, so
// each source row adds to one target row and each source column to one
// target column. Rows are summed column by column first (a plain add the
// compiler vectorises), and each finished target row is then summed across
// its boxes once, so only one row of sums is held.
class BoxShrink {
public:
    // False when the target is larger than the source or a size is bad.
    bool Init(int32_t width, int32_t height, int32_t targetWidth, int32_t targetHeight) {
        const std::optional<size_t> outSize = PixelBytes(targetWidth, targetHeight, 3);
        if (!PixelBytes(width, height, 3) || !outSize || targetWidth > width || targetHeight > height)
            return false;
        w_ = width;
        h_ = height;
        tw_ = targetWidth;
        th_ = targetHeight;
        narrow_ = static_cast<int32_t>(w_ / tw_);
        starts_.resize(static_cast<size_t>(tw_) + 1);
        for (int64_t x = 0; x <= tw_; ++x)
            starts_[static_cast<size_t>(x)] = static_cast<int32_t>(x * w_ / tw_);
        sums_.resize(static_cast<size_t>(w_) * 3 + 3);
        row_.resize(static_cast<size_t>(tw_) * 3);
        nextEnd_ = h_ / th_;
        // Reserved, not filled: a picture whose data stop early costs only
        // the rows it delivered.
        out_.reserve(*outSize);
        return true;
    }
    // The next source row, width * 3 bytes.
    void AddRow(const uint8_t* rgb) {
        if (taken_ >= h_) return;
        if (summed_ == kMaxSummedRows) Spill();
        // The first row of a target row starts the sums, so they are never cleared.
        if (summed_ == 0)
            SetSums(sums_.data(), rgb, static_cast<size_t>(w_) * 3);
        else
            AddSums(sums_.data(), rgb, static_cast<size_t>(w_) * 3);
        ++summed_;
        ++taken_;
        if (taken_ == nextEnd_) EmitRow();
    }
    bool Done() const { return taken_ == h_ && made_ == th_; }
    std::string Take() { return std::move(out_); }

private:
    // A column sum holds at most this many rows of 255 below 2^32.
    static constexpr int64_t kMaxSummedRows = 16843009;

    // Moves the column sums into 64-bit ones: only a target row more than
    // kMaxSummedRows source rows tall needs them.
    void Spill() {
        wide_.resize(sums_.size());
        for (size_t i = 0; i < static_cast<size_t>(w_) * 3; ++i) wide_[i] += sums_[i];
        summed_ = 0;
    }

    void EmitRow() {
        const uint64_t rows = static_cast<uint64_t>(taken_ - rowStart_);
        // Boxes are narrow_ or narrow_ + 1 source columns wide.
        const ByteMean meanNarrow(rows * static_cast<uint64_t>(narrow_));
        const ByteMean meanWide(rows * static_cast<uint64_t>(narrow_ + 1));
        const uint32_t* sums = sums_.data();
        const uint64_t* wide = wide_.empty() ? nullptr : wide_.data();
        uint8_t* out = row_.data();
        if (!wide && meanNarrow.Multiplier() != 0 && meanWide.Multiplier() != 0) {
            const uint64_t multiplier[2] = {meanNarrow.Multiplier(), meanWide.Multiplier()};
            const size_t across = static_cast<size_t>(tw_);
            // Shrinks by less than 3 take one of the first two.
            switch (narrow_) {
                case 1:
                    MeanBoxes<1>(sums, starts_.data(), across, 1, multiplier, out);
                    break;
                case 2:
                    MeanBoxes<2>(sums, starts_.data(), across, 2, multiplier, out);
                    break;
                default:
                    MeanBoxes<0>(sums, starts_.data(), across, static_cast<size_t>(narrow_), multiplier, out);
                    break;
            }
        } else {
            EmitRowSlowly(meanNarrow, meanWide);
        }
        Finish();
    }

    // The same for rows whose sums spilled or whose boxes are too large for
    // the multipliers.
    void EmitRowSlowly(const ByteMean& meanNarrow, const ByteMean& meanWide) {
        const uint32_t* sums = sums_.data();
        const uint64_t* wide = wide_.empty() ? nullptr : wide_.data();
        uint8_t* out = row_.data();
        for (size_t x = 0; x < static_cast<size_t>(tw_); ++x, out += 3) {
            const size_t from = static_cast<size_t>(starts_[x]) * 3,
                         to = static_cast<size_t>(starts_[x + 1]) * 3;
            uint64_t r = 0, g = 0, b = 0;
            for (size_t i = from; i < to; i += 3) {
                r += sums[i];
                g += sums[i + 1];
                b += sums[i + 2];
            }
            if (wide)
                for (size_t i = from; i < to; i += 3) {
                    r += wide[i];
                    g += wide[i + 1];
                    b += wide[i + 2];
                }
            const ByteMean& mean = to - from == static_cast<size_t>(narrow_) * 3 ? meanNarrow : meanWide;
            out[0] = mean(r);
            out[1] = mean(g);
            out[2] = mean(b);
        }
    }

    void Finish() {
        out_.append(reinterpret_cast<const char*>(row_.data()), row_.size());
        std::fill(wide_.begin(), wide_.end(), 0);
        summed_ = 0;
        ++made_;
        rowStart_ = taken_;
        nextEnd_ = (made_ + 1) * h_ / th_;
    }

    int64_t w_ = 0, h_ = 0, tw_ = 0, th_ = 0;
    int32_t narrow_ = 1;
    int64_t taken_ = 0, made_ = 0;        // source rows taken, target rows made
    int64_t rowStart_ = 0, nextEnd_ = 0;  // source rows of the target row being made
    int64_t summed_ = 0;                  // rows in sums_ since the last spill
    std::vector<int32_t> starts_;         // first source column of each target column, and width
    // Per source column and channel, of the target row being made, and one
    // pixel of zeros after the last.
    std::vector<uint32_t> sums_;
    std::vector<uint64_t> wide_;  // spilled sums; empty unless needed
    std::vector<uint8_t> row_;    // the target row being made
    std::string out_;
};

// Shrinks a JPEG's rows as the decoder delivers them, when the frame has
// the size the entry says.
class ShrinkingSink : public JpegBandSink {
public:
    ShrinkingSink(BoxShrink& shrink, int32_t width, int32_t height, ShrinkSize target)
        : shrink_(shrink), width_(width), height_(height), target_(target) {}
    bool Start(int32_t width, int32_t height) override {
        return width == width_ && height == height_ &&
               shrink_.Init(width, height, target_.width, target_.height);
    }
    bool Rows(int32_t, int32_t rows, const uint8_t* rgb) override {
        const size_t rowBytes = static_cast<size_t>(width_) * 3;
        for (int32_t r = 0; r < rows; ++r, rgb += rowBytes) shrink_.AddRow(rgb);
        return true;
    }

private:
    BoxShrink& shrink_;
    int32_t width_, height_;
    ShrinkSize target_;
};

}  // namespace

std::string BoxDownsampleRGB24(const std::string& rgb, int32_t width, int32_t height, int32_t targetWidth,
                               int32_t targetHeight) {
    const std::optional<size_t> need = PixelBytes(width, height, 3);
    const std::optional<size_t> outSize = PixelBytes(targetWidth, targetHeight, 3);
    if (!need || !outSize || rgb.size() < *need) return {};
    if (targetWidth <= width && targetHeight <= height) {
        BoxShrink shrink;
        if (!shrink.Init(width, height, targetWidth, targetHeight)) return {};
        for (size_t y = 0; y < static_cast<size_t>(height); ++y)
            shrink.AddRow(reinterpret_cast<const uint8_t*>(rgb.data()) + y * static_cast<size_t>(width) * 3);
        return shrink.Take();
    }
    std::string out(*outSize, '\0');
    const auto* src = reinterpret_cast<const uint8_t*>(rgb.data());
    const int64_t w = width, h = height, tw = targetWidth, th = targetHeight;
    size_t at = 0;
    for (int64_t y = 0; y < th; ++y) {
        const int64_t y0 = y * h / th;
        const int64_t y1 = std::min(std::max((y + 1) * h / th, y0 + 1), h);
        for (int64_t x = 0; x < tw; ++x) {
            const int64_t x0 = x * w / tw;
            const int64_t x1 = std::min(std::max((x + 1) * w / tw, x0 + 1), w);
            uint64_t sum[3] = {0, 0, 0};
            uint64_t count = 0;
            for (int64_t sy = y0; sy < y1; ++sy) {
                const uint8_t* p = src + static_cast<size_t>((sy * w + x0) * 3);
                for (int64_t sx = x0; sx < x1; ++sx, p += 3, ++count) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            if (count == 0) count = 1;
            for (uint64_t s : sum) out[at++] = static_cast<char>(s / count);
        }
    }
    return out;
}

std::optional<ShrinkSize> ShrinkOnSaveSize(const ImageEntry& e, int32_t resolution) {
    if (resolution == 0 || !e.jpegPassThrough || !e.filterName.empty()) return std::nullopt;
    if (!e.alpha.empty() || !e.colorKeyMask.empty() || !e.decode.empty() || e.adobeCmyk) return std::nullopt;
    if (e.components != 3 || !(e.maxPlacedWidth > 0) || !(e.maxPlacedHeight > 0)) return std::nullopt;
    if (e.width < 1 || e.height < 1) return std::nullopt;
    const double wantW = e.maxPlacedWidth / 72 * resolution;
    const double wantH = e.maxPlacedHeight / 72 * resolution;
    // Sizes not smaller than the image itself cannot pass the test below.
    if (!(wantW < e.width) || !(wantH < e.height)) return std::nullopt;
    ShrinkSize size;
    size.width = std::max<int32_t>(1, static_cast<int32_t>(std::llround(wantW)));
    size.height = std::max<int32_t>(1, static_cast<int32_t>(std::llround(wantH)));
    // Only a shrink by more than 5 % in both directions is worth a new JPEG.
    const auto u64 = [](int32_t v) { return static_cast<uint64_t>(v); };
    if (!(u64(size.width) * 20 < u64(e.width) * 19 && u64(size.height) * 20 < u64(e.height) * 19))
        return std::nullopt;
    return size;
}

std::string ShrinkJpeg(const uint8_t* jpeg, size_t size, int32_t width, int32_t height, ShrinkSize target,
                       int32_t quality) {
    // Decoded a band at a time into the box sums: the whole picture is never
    // held, and data that stop early stop the decoding (the JPEG stays).
    std::string small;
    {
        BoxShrink shrink;
        ShrinkingSink sink(shrink, width, height, target);
        if (!DecodeJpegBands(jpeg, size, sink) || !shrink.Done()) return {};
        small = shrink.Take();
    }
    std::string coded;
    if (small.empty() || !EncodeJPEG24(small, target.width, target.height, quality, 3, coded)) return {};
    if (coded.empty() || coded.size() >= size) return {};
    return coded;
}

}  // namespace zorva
