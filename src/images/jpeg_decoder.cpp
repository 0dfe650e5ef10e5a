// Huffman-coded JPEG with 8-bit samples, sequential or progressive, of one,
// three or four components (grey, YCbCr or RGB, CMYK or YCCK), to 8-bit
// samples. The engine needs the pixels of a JPEG only to look at them
// (rendering, colour rewriting, bounding boxes, downsampling on save);
// arithmetic coding, 12-bit samples, lossless and hierarchical frames are
// refused and each caller treats the image as undecodable.
//
// A sequential frame whose first scan holds every component is decoded as
// it is read, one row of MCUs at a time, so memory stays at one band. Any
// other frame (progressive, or components in separate scans) keeps the
// coefficients of the whole picture until its last scan, then converts
// them band by band the same way.
//
// Subsampled components are replicated up to full resolution for RGB
// output; the native output (what pages are drawn from) smooths those at
// half width or height as page readers do, and where that smoothing looks
// at the rows above and below, a band goes out once the next is decoded.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/checked_int.h"
#include "foundation/large_pages.h"
#include "images/image_loader.h"
#include "images/jpeg_bands.h"

namespace zorva {

namespace {

// Zig-zag position to natural (row-major) position in an 8 x 8 block; the
// 16 extra entries let a hostile run land past 63 without a check.
constexpr uint8_t kZigzag[80] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
                                 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// The entropy-coded data, most significant bit first. 0xFF 0x00 is a data
// byte 0xFF; any other marker (and the end of the data) stops the reader on
// it, after which it supplies zero bits indefinitely (counted, so that a
// caller can tell real data from made-up bits). Bytes are taken into
// a 64-bit buffer ahead of use, but never past a marker, so the read
// position only ever passes over data bytes a restart scan would skip too.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size, size_t pos) : data_(data), size_(size), pos_(pos) {}

    // The next 16 bits, without consuming them.
    uint32_t Peek16() {
        if (count_ < 16) Fill();
        return static_cast<uint32_t>(bits_ >> 48);
    }
    void Skip(int n) {
        bits_ <<= n;
        count_ -= n;
        if (count_ < madeUp_) {
            overran_ = true;
            madeUp_ = count_;
        }
    }
    // True once a made-up bit was used since the last restart marker.
    bool Overran() const { return overran_; }
    // True once every bit of the data before the marker (or the end) is
    // used: what follows would be decoded from made-up zero bits only.
    bool Exhausted() {
        if (count_ <= 56) Fill();
        return marker_ && count_ <= madeUp_;
    }
    // n (0 to 16) bits as an unsigned number.
    uint32_t Bits(int n) {
        if (n == 0) return 0;
        if (count_ < n) Fill();
        const uint32_t v = static_cast<uint32_t>(bits_ >> (64 - n));
        Skip(n);
        return v;
    }
    uint32_t Bit() { return Bits(1); }

    // Drops the buffered bits and moves past the next restart marker. Data
    // bytes before it are passed over; another marker or the end fails and
    // leaves the reader there, supplying zero bits.
    bool SyncRestart() {
        bits_ = 0;
        count_ = 0;
        madeUp_ = 0;
        size_t i = pos_;
        while (i + 1 < size_) {
            if (data_[i] != 0xFF) {
                ++i;
                continue;
            }
            const uint8_t next = data_[i + 1];
            if (next >= 0xD0 && next <= 0xD7) {
                pos_ = i + 2;
                marker_ = false;
                overran_ = false;
                return true;
            }
            if (next == 0x00) {
                i += 2;
            } else if (next == 0xFF) {
                ++i;
            } else {
                pos_ = i;
                marker_ = true;
                return false;
            }
        }
        pos_ = size_;
        marker_ = true;
        return false;
    }

    // Where the marker walk resumes after the scan: the first marker from
    // the read position on that is neither a restart marker nor a stuffed
    // 0xFF, or the end of the data.
    size_t NextMarker() const {
        size_t i = pos_;
        while (i + 1 < size_) {
            if (data_[i] == 0xFF) {
                const uint8_t next = data_[i + 1];
                if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) return i;
                i += next == 0xFF ? 1 : 2;
                continue;
            }
            ++i;
        }
        return size_;
    }

private:
    uint32_t NextByte() {
        if (marker_) return 0;
        if (pos_ >= size_) {
            marker_ = true;
            return 0;
        }
        const uint8_t b = data_[pos_];
        if (b != 0xFF) {
            ++pos_;
            return b;
        }
        size_t p = pos_;
        while (p + 1 < size_ && data_[p + 1] == 0xFF) ++p;
        if (p + 1 < size_ && data_[p + 1] == 0x00) {
            pos_ = p + 2;
            return 0xFF;
        }
        // A marker (or a last lone 0xFF): stay on it.
        pos_ = p;
        marker_ = true;
        return 0;
    }
    void Fill() {
        // Plain data bytes, the common case, go in without the marker checks.
        while (count_ <= 56 && !marker_ && pos_ < size_ && data_[pos_] != 0xFF) {
            bits_ |= static_cast<uint64_t>(data_[pos_++]) << (56 - count_);
            count_ += 8;
        }
        while (count_ <= 56) {
            const bool madeUp = marker_;
            bits_ |= static_cast<uint64_t>(NextByte()) << (56 - count_);
            count_ += 8;
            // NextByte sets marker_ when it meets the marker: that byte is made up too.
            if (madeUp || marker_) madeUp_ += 8;
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_;
    uint64_t bits_ = 0;  // left-aligned
    int count_ = 0;      // valid bits in bits_
    int madeUp_ = 0;     // of those, the zero bits supplied past the data (the last ones)
    bool marker_ = false;
    bool overran_ = false;
};

constexpr int kFastBits = 10;

struct HuffTable {
    bool defined = false;
    // Per code length 1 to 16 (index 0 unused); maxCode is -1 without codes.
    int32_t minCode[17] = {};
    int32_t maxCode[17] = {};
    int32_t firstIndex[17] = {};
    uint8_t symbols[256] = {};
    int32_t count = 0;
    // For every kFastBits-bit prefix, what the bit-by-bit walk gives within
    // that many bits: the code length (0: the code is longer) and the symbol
    // (-1: a code no symbol answers).
    uint8_t fastLength[1 << kFastBits] = {};
    int16_t fastSymbol[1 << kFastBits] = {};
    // For AC tables: where the prefix holds a whole code and the value bits
    // it announces, the coefficient itself: run << 8 | (code + value bits),
    // and the value in fastValue (0 in fastAcBits: not resolved here).
    uint8_t fastAcBits[1 << kFastBits] = {};
    uint8_t fastAcRun[1 << kFastBits] = {};
    int16_t fastAcValue[1 << kFastBits] = {};

    // counts[i]: the number of codes of length i + 1; symbols are stored.
    void Build(const uint8_t counts[16]) {
        int32_t code = 0, k = 0;
        for (int l = 1; l <= 16; ++l) {
            firstIndex[l] = k;
            minCode[l] = code;
            code += counts[l - 1];
            k += counts[l - 1];
            maxCode[l] = counts[l - 1] ? code - 1 : -1;
            code <<= 1;
        }
        for (int32_t prefix = 0; prefix < (1 << kFastBits); ++prefix) {
            fastLength[prefix] = 0;
            fastSymbol[prefix] = -1;
            fastAcBits[prefix] = 0;
            for (int l = 1; l <= kFastBits; ++l) {
                const int32_t c = prefix >> (kFastBits - l);
                if (c <= maxCode[l]) {
                    fastLength[prefix] = static_cast<uint8_t>(l);
                    const int32_t s = Symbol(c, l);
                    fastSymbol[prefix] = static_cast<int16_t>(s);
                    const int size = s & 15;
                    if (s > 0 && size != 0 && l + size <= kFastBits) {
                        const int32_t v = (prefix >> (kFastBits - l - size)) & ((1 << size) - 1);
                        fastAcBits[prefix] = static_cast<uint8_t>(l + size);
                        fastAcRun[prefix] = static_cast<uint8_t>(s >> 4);
                        fastAcValue[prefix] =
                            static_cast<int16_t>(v < (1 << (size - 1)) ? v - (1 << size) + 1 : v);
                    }
                    break;
                }
            }
        }
        defined = true;
    }

    // The symbol of code c of length l, or -1 when the index leaves the table.
    int32_t Symbol(int32_t c, int l) const {
        const int64_t index = int64_t{c} - minCode[l] + firstIndex[l];
        return index >= 0 && index < count ? symbols[index] : -1;
    }
};

// The next symbol, or -1 when the table resolves no code within 16 bits.
// The same walk as one bit at a time: short codes come from the prefix table.
inline int HuffDecode(BitReader& reader, const HuffTable& table) {
    const uint32_t peek = reader.Peek16();
    const uint32_t prefix = peek >> (16 - kFastBits);
    if (table.fastLength[prefix] != 0) {
        reader.Skip(table.fastLength[prefix]);
        return table.fastSymbol[prefix];
    }
    for (int l = kFastBits + 1; l <= 16; ++l) {
        const int32_t c = static_cast<int32_t>(peek >> (16 - l));
        if (c <= table.maxCode[l]) {
            reader.Skip(l);
            return table.Symbol(c, l);
        }
    }
    return -1;
}

struct QuantTable {
    bool defined = false;
    uint16_t values[64] = {};  // zig-zag order
};

// T.81 EXTEND: s bits of v as a signed difference.
inline int32_t Extend(uint32_t v, int s) {
    if (s == 0) return 0;
    const int32_t value = static_cast<int32_t>(v);
    return value < (1 << (s - 1)) ? value - (1 << s) + 1 : value;
}

// Coefficients are held in int16 as the standard bounds them; hostile data
// wrap instead of overflowing.
inline int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Storage that starts zeroed without being written: calloc hands out fresh
// pages for large sizes, so a header that declares a large picture over
// little data costs no more than the data it has.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using CoefStore = std::unique_ptr<int16_t[], FreeDeleter>;

// How a component's plane reaches full resolution. Replication repeats
// each sample; the smooth kinds put every output sample at its place
// between the two nearest plane samples, weighted 3:1 (a triangle filter),
// across, down, or both for half resolution in each direction, as page
// readers draw JPEGs.
enum class Upsample : uint8_t {
    kNone,       // full resolution already
    kReplicate,  // any whole (or other) ratio, nearest sample
    kSmoothH,    // half width
    kSmoothV,    // half height
    kSmoothHV,   // half width and half height
};

struct Comp {
    int32_t id = 0;
    int32_t h = 1, v = 1;  // sampling factors
    int32_t quant = 0;
    int32_t dcTable = 0, acTable = 0;
    // The block grid padded to whole MCUs, and the part of it that holds
    // picture data (what a scan of this component alone codes).
    int32_t blocksPerLine = 0, blockRows = 0;
    int32_t usedAcross = 0, usedDown = 0;
    int32_t bandRows = 1;  // block rows per band
    int32_t stride = 0;
    std::vector<uint8_t> plane;  // one band
    int32_t dcPred = 0;
    CoefStore coefs;       // whole-picture coefficients, natural order, 64 per block
    bool dcCoded = false;  // a first DC scan (or a sequential scan) covered every block
    alignas(16) float multipliers[64] = {};
    std::vector<uint8_t> wide;  // one output row, brought to full width
    // How the plane is brought to the output's resolution, and the samples
    // of the plane that belong to the picture (the rest is block padding).
    Upsample upsample = Upsample::kNone;
    int32_t samplesAcross = 0, samplesDown = 0;
    // While rows go out one band late: the band being emitted, and the last
    // plane row of the band before it (what vertical smoothing looks at).
    std::vector<uint8_t> held, above;
    // Smoothing's working rows, one sample of edge padding at each end.
    std::vector<uint8_t> padded;
    std::vector<int16_t> sums;
};

// The scaled multipliers of the separable float inverse DCT (the
// Arai-Agui-Nakajima factorisation): quantisation value times
// s(row) s(col) / 8 with s(0) = 1 and s(k) = sqrt 2 cos(k pi / 16), so that
// the transform itself needs five multiplications per eight points.
void BuildMultipliers(const QuantTable& quant, float* out) {
    static const double kScale[8] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                     1.0, 0.785694958, 0.541196100, 0.275899379};
    for (int k = 0; k < 64; ++k) {
        const int n = kZigzag[k];
        out[n] = static_cast<float>(quant.values[k] * kScale[n >> 3] * kScale[n & 7] * 0.125);
    }
}

// One 8-point inverse transform over eight lanes at once (a lane is a
// column in the first pass, a row in the second); V is float or a vector
// of floats.
template <typename V>
inline void Idct8(V* p) {
    V tmp0 = p[0], tmp1 = p[2], tmp2 = p[4], tmp3 = p[6];
    V tmp10 = tmp0 + tmp2, tmp11 = tmp0 - tmp2;
    V tmp13 = tmp1 + tmp3, tmp12 = (tmp1 - tmp3) * 1.414213562f - tmp13;
    tmp0 = tmp10 + tmp13;
    tmp3 = tmp10 - tmp13;
    tmp1 = tmp11 + tmp12;
    tmp2 = tmp11 - tmp12;
    const V tmp4i = p[1], tmp5i = p[3], tmp6i = p[5], tmp7i = p[7];
    const V z13 = tmp6i + tmp5i, z10 = tmp6i - tmp5i, z11 = tmp4i + tmp7i, z12 = tmp4i - tmp7i;
    const V tmp7 = z11 + z13;
    tmp11 = (z11 - z13) * 1.414213562f;
    const V z5 = (z10 + z12) * 1.847759065f;
    tmp10 = z12 * 1.082392200f - z5;
    tmp12 = z10 * -2.613125930f + z5;
    const V tmp6 = tmp12 - tmp7, tmp5 = tmp11 - tmp6, tmp4 = tmp10 + tmp5;
    p[0] = tmp0 + tmp7;
    p[7] = tmp0 - tmp7;
    p[1] = tmp1 + tmp6;
    p[6] = tmp1 - tmp6;
    p[2] = tmp2 + tmp5;
    p[5] = tmp2 - tmp5;
    p[4] = tmp3 + tmp4;
    p[3] = tmp3 - tmp4;
}

// v carries the level shift. Halves round to even (the default rounding
// mode), as the reference floating-point decode rounds: whole flat areas
// otherwise come out one level apart where dc x quant is an odd multiple of 4.
inline uint8_t SampleOf(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(std::lrint(v));
}

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define ZORVA_JPEG_SSE2 1
#endif

#ifdef ZORVA_JPEG_SSE2
// Transposes the 4 x 4 block held in a, b, c, d (one row each).
inline void Transpose4(__m128& a, __m128& b, __m128& c, __m128& d) {
    const __m128 t0 = _mm_unpacklo_ps(a, b), t1 = _mm_unpacklo_ps(c, d);
    const __m128 t2 = _mm_unpackhi_ps(a, b), t3 = _mm_unpackhi_ps(c, d);
    a = _mm_movelh_ps(t0, t1);
    b = _mm_movehl_ps(t1, t0);
    c = _mm_movelh_ps(t2, t3);
    d = _mm_movehl_ps(t3, t2);
}

// Four lanes of samples to bytes as SampleOf gives them (a NaN to 0).
inline __m128i Samples4(__m128 v) {
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    return _mm_cvtps_epi32(v);
}
#endif

// The inverse DCT of one block of coefficients in natural order, written
// as 8 x 8 samples at dst.
inline void InverseDct(const int16_t* coef, const float* mult, uint8_t* dst, size_t stride) {
#ifdef ZORVA_JPEG_SSE2
    // Each row of eight is two halves of four lanes: lo holds columns 0 to
    // 3, hi columns 4 to 7.
    __m128 lo[8], hi[8];
    for (int r = 0; r < 8; ++r) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 8 * r));
        const __m128i l = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i h = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        lo[r] = _mm_mul_ps(_mm_cvtepi32_ps(l), _mm_loadu_ps(mult + 8 * r));
        hi[r] = _mm_mul_ps(_mm_cvtepi32_ps(h), _mm_loadu_ps(mult + 8 * r + 4));
    }
    Idct8(lo);  // columns 0 to 3
    Idct8(hi);  // columns 4 to 7
    // Transposed: top[u] holds frequency u of rows 0 to 3, bottom[u] of rows 4 to 7.
    __m128 top[8] = {lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], hi[3]};
    __m128 bottom[8] = {lo[4], lo[5], lo[6], lo[7], hi[4], hi[5], hi[6], hi[7]};
    Transpose4(top[0], top[1], top[2], top[3]);
    Transpose4(top[4], top[5], top[6], top[7]);
    Transpose4(bottom[0], bottom[1], bottom[2], bottom[3]);
    Transpose4(bottom[4], bottom[5], bottom[6], bottom[7]);
    top[0] = _mm_add_ps(top[0], _mm_set1_ps(128.0f));
    bottom[0] = _mm_add_ps(bottom[0], _mm_set1_ps(128.0f));
    Idct8(top);  // top[x]: the samples of column x in rows 0 to 3
    Idct8(bottom);
    Transpose4(top[0], top[1], top[2], top[3]);
    Transpose4(top[4], top[5], top[6], top[7]);
    Transpose4(bottom[0], bottom[1], bottom[2], bottom[3]);
    Transpose4(bottom[4], bottom[5], bottom[6], bottom[7]);
    for (int y = 0; y < 8; ++y, dst += stride) {
        const __m128 left = y < 4 ? top[y] : bottom[y - 4];
        const __m128 right = y < 4 ? top[4 + y] : bottom[y];
        const __m128i words = _mm_packs_epi32(Samples4(left), Samples4(right));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(words, words));
    }
#else
    float block[64];
    for (int i = 0; i < 64; ++i) block[i] = static_cast<float>(coef[i]) * mult[i];
    for (int c = 0; c < 8; ++c) {
        float col[8];
        for (int r = 0; r < 8; ++r) col[r] = block[8 * r + c];
        Idct8(col);
        for (int r = 0; r < 8; ++r) block[8 * r + c] = col[r];
    }
    for (int y = 0; y < 8; ++y, dst += stride) {
        float* row = block + 8 * y;
        row[0] += 128.0f;
        Idct8(row);
        for (int x = 0; x < 8; ++x) dst[x] = SampleOf(row[x]);
    }
#endif
}

// A block with only its DC coefficient: one flat value.
inline void FlatBlock(int32_t dc, const float* mult, uint8_t* dst, size_t stride) {
    const uint8_t v = SampleOf(static_cast<float>(dc) * mult[0] + 128.0f);
    for (int y = 0; y < 8; ++y, dst += stride) std::memset(dst, v, 8);
}

// Decodes the Huffman codes of one sequential block into coef (natural
// order, zeroed by the caller); false when a code cannot be resolved.
// Returns through last the zig-zag index of the last AC coefficient set.
inline bool DecodeSequential(BitReader& reader, Comp& comp, const HuffTable& dc, const HuffTable& ac,
                             int16_t* coef, int& last) {
    const int s0 = HuffDecode(reader, dc);
    if (s0 < 0 || s0 > 16) return false;
    // The predictor of hostile data may run past 32 bits: wrap, do not overflow.
    comp.dcPred = static_cast<int32_t>(static_cast<uint32_t>(comp.dcPred) +
                                       static_cast<uint32_t>(Extend(reader.Bits(s0), s0)));
    coef[0] = Wrap16(comp.dcPred);
    last = 0;
    for (int k = 1; k < 64;) {
        const uint32_t prefix = reader.Peek16() >> (16 - kFastBits);
        if (ac.fastAcBits[prefix] != 0) {
            reader.Skip(ac.fastAcBits[prefix]);
            k += ac.fastAcRun[prefix];
            if (k > 63) break;
            coef[kZigzag[k]] = ac.fastAcValue[prefix];
            last = k++;
            continue;
        }
        const int rs = HuffDecode(reader, ac);
        if (rs < 0) return false;
        const int run = rs >> 4, size = rs & 15;
        if (size == 0) {
            if (run != 15) break;
            k += 16;
            continue;
        }
        k += run;
        if (k > 63) break;
        coef[kZigzag[k]] = Wrap16(Extend(reader.Bits(size), size));
        last = k++;
    }
    return true;
}

uint32_t Be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

int32_t CeilDiv(int64_t a, int64_t b) { return static_cast<int32_t>((a + b - 1) / b); }

// What the samples are turned into.
enum class Output {
    kRgb,     // 8-bit RGB whatever the stream holds
    kNative,  // the stream's own components: grey, RGB or CMYK (0 = no ink)
};

// Collects whole rows for DecodeImageRGB and DecodeImageNative.
class WholeImage : public JpegBandSink {
public:
    WholeImage(std::string& out, int32_t components) : out_(out), components_(components) {}
    bool Start(int32_t width, int32_t height) override {
        width_ = width;
        height_ = height;
        // Reserved, not filled: pages are touched only as rows arrive.
        const size_t size = CheckedMul<size_t>(
            CheckedMul<size_t>(static_cast<size_t>(width), static_cast<size_t>(components_)),
            static_cast<size_t>(height));
        out_.reserve(size);
        AdviseLargePages(out_.data(), size);
        return true;
    }
    bool Rows(int32_t, int32_t rows, const uint8_t* samples) override {
        out_.append(
            reinterpret_cast<const char*>(samples),
            static_cast<size_t>(width_) * static_cast<size_t>(components_) * static_cast<size_t>(rows));
        return true;
    }
    void SetComponents(int32_t components) { components_ = components; }
    int32_t width_ = 0, height_ = 0;

private:
    std::string& out_;
    int32_t components_;
};

// YCbCr to RGB in 16-bit fixed point, rounded as the usual integer
// converters round: R = Y + 1.402 (Cr - 128),
// G = Y - 0.34414 (Cb - 128) - 0.71414 (Cr - 128), B = Y + 1.772 (Cb - 128).
// Plain arithmetic, not tables, so that loops over it vectorise.
constexpr int32_t kCrToR = 91881, kCbToB = 116130, kCbToG = -22554, kCrToG = -46802, kHalf = 32768;

inline uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

inline void YccToRgb(int32_t y, int32_t cb, int32_t cr, uint8_t& r, uint8_t& g, uint8_t& b) {
    const int32_t u = cb - 128, v = cr - 128;
    r = Clamp255(y + ((kCrToR * v + kHalf) >> 16));
    g = Clamp255(y + ((kCbToG * u + kCrToG * v + kHalf) >> 16));
    b = Clamp255(y + ((kCbToB * u + kHalf) >> 16));
}

// Sixteen pixels of R, G and B planes interleaved at out: 48 bytes, and
// up to 2 bytes after them overwritten with garbage (the caller leaves room).
inline void Interleave16(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* out) {
#ifdef ZORVA_JPEG_SSE2
    const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
    const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgLo = _mm_unpacklo_epi8(vr, vg), rgHi = _mm_unpackhi_epi8(vr, vg);
    const __m128i b0Lo = _mm_unpacklo_epi8(vb, zero), b0Hi = _mm_unpackhi_epi8(vb, zero);
    // Four pixels as R G B 0 each.
    const __m128i quads[4] = {_mm_unpacklo_epi16(rgLo, b0Lo), _mm_unpackhi_epi16(rgLo, b0Lo),
                              _mm_unpacklo_epi16(rgHi, b0Hi), _mm_unpackhi_epi16(rgHi, b0Hi)};
    // Each 64-bit half: R0 G0 B0 R1 G1 B1 and two bytes of 0.
    const __m128i low3 = _mm_set1_epi64x(0xFFFFFF), high3 = _mm_set1_epi64x(0xFFFFFF000000);
    for (int q = 0; q < 4; ++q) {
        const __m128i packed =
            _mm_or_si128(_mm_and_si128(quads[q], low3), _mm_and_si128(_mm_srli_epi64(quads[q], 8), high3));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12 * q), packed);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12 * q + 6), _mm_srli_si128(packed, 8));
    }
#else
    for (size_t i = 0; i < 16; ++i) {
        out[3 * i] = r[i];
        out[3 * i + 1] = g[i];
        out[3 * i + 2] = b[i];
    }
#endif
}

// One row of YCbCr to interleaved RGB; the blocks of 16 have a fixed count
// so that the compiler turns them into vector code. Up to 2 bytes after the
// row may be overwritten.
void YccRowToRgb(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, size_t w) {
    constexpr size_t kBlock = 16;
    size_t x = 0;
    for (; x + kBlock <= w; x += kBlock) {
        alignas(16) uint8_t r[kBlock], g[kBlock], b[kBlock];
        for (size_t i = 0; i < kBlock; ++i) YccToRgb(y[x + i], cb[x + i], cr[x + i], r[i], g[i], b[i]);
        Interleave16(r, g, b, out + 3 * x);
    }
    for (; x < w; ++x) YccToRgb(y[x], cb[x], cr[x], out[3 * x], out[3 * x + 1], out[3 * x + 2]);
}

// Smoothing works in the fixed point page readers use: a plane sample
// between its two neighbours is (3 near + far) / 4, and in both directions
// the column sums 3 near + far of two plane rows are blended the same way
// across, /16. The rounding alternates (+1 and +2 of 4, +8 and +7 of 16)
// so that neither direction drifts. SSE2 does 16 or 8 samples at a time,
// the plain loops the rest and everything elsewhere.

// Half-height smoothing of one row of w samples: near is the plane row
// nearest the output row, far the next one on the other side; lower
// tells an output row below its plane row (rounding +2) from one above it.
void SmoothRowDown(const uint8_t* near, const uint8_t* far, bool lower, uint8_t* out, size_t w) {
    const uint32_t bias = lower ? 2 : 1;
    size_t x = 0;
#ifdef ZORVA_JPEG_SSE2
    const __m128i zero = _mm_setzero_si128(), b = _mm_set1_epi16(static_cast<int16_t>(bias));
    for (; x + 16 <= w; x += 16) {
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(near + x));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(far + x));
        __m128i half[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i nw = h ? _mm_unpackhi_epi8(n, zero) : _mm_unpacklo_epi8(n, zero);
            const __m128i fw = h ? _mm_unpackhi_epi8(f, zero) : _mm_unpacklo_epi8(f, zero);
            const __m128i n3 = _mm_add_epi16(nw, _mm_add_epi16(nw, nw));
            half[h] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(n3, fw), b), 2);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(half[0], half[1]));
    }
#endif
    for (; x < w; ++x) out[x] = static_cast<uint8_t>((3u * near[x] + far[x] + bias) >> 2);
}

// Half-width smoothing of one plane row of n samples into 2n output
// samples. pad receives the row with its edge samples repeated once at
// each end (n + 2 bytes), so that the ends need no case of their own:
// an edge output sample comes out equal to its plane sample.
void SmoothRowAcross(const uint8_t* in, size_t n, uint8_t* pad, uint8_t* out) {
    pad[0] = in[0];
    std::memcpy(pad + 1, in, n);
    pad[n + 1] = in[n - 1];
    size_t i = 0;
#ifdef ZORVA_JPEG_SSE2
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), two = _mm_set1_epi16(2);
    for (; i + 16 <= n; i += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pad + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pad + i + 1));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pad + i + 2));
        __m128i even[2], odd[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i pw = half ? _mm_unpackhi_epi8(p, zero) : _mm_unpacklo_epi8(p, zero);
            const __m128i cw = half ? _mm_unpackhi_epi8(c, zero) : _mm_unpacklo_epi8(c, zero);
            const __m128i qw = half ? _mm_unpackhi_epi8(q, zero) : _mm_unpacklo_epi8(q, zero);
            const __m128i c3 = _mm_add_epi16(cw, _mm_add_epi16(cw, cw));
            even[half] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(c3, pw), one), 2);
            odd[half] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(c3, qw), two), 2);
        }
        const __m128i e = _mm_packus_epi16(even[0], even[1]), o = _mm_packus_epi16(odd[0], odd[1]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(e, o));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(e, o));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t c3 = 3u * pad[i + 1];
        out[2 * i] = static_cast<uint8_t>((c3 + pad[i] + 1) >> 2);
        out[2 * i + 1] = static_cast<uint8_t>((c3 + pad[i + 2] + 2) >> 2);
    }
}

// Half-width and half-height smoothing: the column sums of the plane rows
// near and far (n samples each) into sums (n + 2 entries, the edge sums
// repeated at each end), then blended across into 2n output samples.
void SmoothRowBoth(const uint8_t* near, const uint8_t* far, size_t n, int16_t* sums, uint8_t* out) {
    size_t x = 0;
#ifdef ZORVA_JPEG_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(near + x));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(far + x));
        for (int h = 0; h < 2; ++h) {
            const __m128i aw = h ? _mm_unpackhi_epi8(a, zero) : _mm_unpacklo_epi8(a, zero);
            const __m128i fw = h ? _mm_unpackhi_epi8(f, zero) : _mm_unpacklo_epi8(f, zero);
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(aw, _mm_add_epi16(aw, aw)), fw);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x + 1 + 8 * h), sum);
        }
    }
#endif
    for (; x < n; ++x) sums[x + 1] = static_cast<int16_t>(3 * near[x] + far[x]);
    sums[0] = sums[1];
    sums[n + 1] = sums[n];
    size_t i = 0;
#ifdef ZORVA_JPEG_SSE2
    // At most 4 x 1020 + 8: the sums stay within 16 bits.
    const __m128i seven = _mm_set1_epi16(7), eight = _mm_set1_epi16(8);
    for (; i + 8 <= n; i += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 1));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 2));
        const __m128i c3 = _mm_add_epi16(c, _mm_add_epi16(c, c));
        const __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(c3, p), eight), 4);
        const __m128i odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(c3, q), seven), 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                         _mm_packus_epi16(_mm_unpacklo_epi16(even, odd), _mm_unpackhi_epi16(even, odd)));
    }
#endif
    for (; i < n; ++i) {
        const int32_t c3 = 3 * sums[i + 1];
        out[2 * i] = static_cast<uint8_t>((c3 + sums[i] + 8) >> 4);
        out[2 * i + 1] = static_cast<uint8_t>((c3 + sums[i + 2] + 7) >> 4);
    }
}

// Decodes a frame and hands its rows to the sink band by band.
class Decoder {
public:
    // strict: fail when the entropy-coded data run out before the last MCU
    // instead of decoding the rest as empty blocks. smooth: bring subsampled
    // components to full resolution with the triangle filter where their
    // ratio is 2 (as page readers draw them), not by replication.
    Decoder(const uint8_t* data, size_t size, JpegBandSink& sink, bool strict, Output output, bool smooth)
        : data_(data), size_(size), sink_(sink), strict_(strict), output_(output), smooth_(smooth) {}

    bool Run();
    // The samples per pixel the sink receives; known once Start was called.
    int32_t OutputComponents() const {
        return output_ == Output::kRgb ? 3 : static_cast<int32_t>(comps_.size());
    }

private:
    bool Frame(const uint8_t* p, size_t n);
    bool Huffman(const uint8_t* p, size_t n);
    bool Quant(const uint8_t* p, size_t n);
    // Reads a scan header and decodes its data; next receives where the
    // marker walk goes on (only for scans into the coefficient store).
    bool Scan(const uint8_t* p, size_t n, size_t entropyStart, size_t& next, bool& done);
    bool Setup();
    bool Finish();
    bool DecodeMcuStreaming(BitReader& reader, int32_t mx);
    bool DecodeBlockStored(BitReader& reader, Comp& c, int16_t* coef);
    // Takes the band whose plane rows are the band-th block rows (bandRows
    // of each component) once it is decoded; EmitLast after the last band.
    // With vertical smoothing a band goes out only once the next one is
    // decoded, whose first rows it looks at.
    bool EmitBand(int32_t band);
    bool EmitLast();
    // Converts one band and passes it on.
    bool EmitRows(int32_t band);
    // Plane row r (counted from the top of the picture) of a component
    // while band is converted: within the band, the row just above it or
    // the first row of the next band.
    const uint8_t* PlaneRow(const Comp& c, int64_t r, int32_t band) const;
    // Output row y of component index at full resolution.
    const uint8_t* ComponentRow(Comp& c, size_t index, int64_t y, int32_t band);
    void Widen(Comp& c, size_t index, const uint8_t* row);

    const uint8_t* data_;
    size_t size_;
    JpegBandSink& sink_;
    bool strict_;
    Output output_;
    bool smooth_;
    bool late_ = false;  // bands go out one band late (see EmitBand)
    bool progressive_ = false;
    bool stored_ = false;   // coefficients kept for the whole picture
    bool started_ = false;  // planes allocated, sink started
    int32_t scans_ = 0;
    int32_t hmax_ = 1, vmax_ = 1;
    int32_t mcusAcross_ = 0, mcusDown_ = 0;
    int32_t bandLines_ = 8;                       // output rows per band
    std::vector<std::vector<uint32_t>> columns_;  // per component, the plane column of each output x
    std::string band_;
    int32_t width_ = 0, height_ = 0;
    bool haveFrame_ = false;
    int32_t restartInterval_ = 0;
    int32_t adobeTransform_ = -1;
    std::vector<Comp> comps_;
    HuffTable dc_[4], ac_[4];
    QuantTable quant_[4];
    // The scan being decoded.
    std::vector<size_t> scanComps_;
    int32_t ss_ = 0, se_ = 63, ah_ = 0, al_ = 0;
    uint32_t eobRun_ = 0;
};

bool Decoder::Run() {
    if (size_ < 4 || data_[0] != 0xFF || data_[1] != 0xD8) return false;
    size_t pos = 2;
    for (;;) {
        while (pos < size_ && data_[pos] != 0xFF) ++pos;
        if (pos + 1 >= size_) {
            // The end without an end-of-image marker: stored scans that came
            // whole still make a picture, as other readers show it.
            return stored_ && scans_ > 0 && !strict_ && Finish();
        }
        const uint8_t marker = data_[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD9) return stored_ && scans_ > 0 && Finish();
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;
            continue;
        }
        if (size_ - pos < 4) return stored_ && scans_ > 0 && !strict_ && Finish();
        const uint32_t length = Be16(data_ + pos + 2);
        if (length < 2 || size_ - pos - 2 < length) {
            if (stored_ && scans_ > 0 && !strict_) return Finish();
            return false;
        }
        const uint8_t* payload = data_ + pos + 4;
        const size_t n = length - 2;
        size_t next = pos + 2 + length;
        switch (marker) {
            case 0xC0:
            case 0xC1:
            case 0xC2:
                // A frame header after a scan starts another picture: not ours.
                if (started_) return stored_ && scans_ > 0 && Finish();
                progressive_ = marker == 0xC2;
                if (!Frame(payload, n)) return false;
                break;
            case 0xC3:
            case 0xC5:
            case 0xC6:
            case 0xC7:
            case 0xC9:
            case 0xCA:
            case 0xCB:
            case 0xCD:
            case 0xCE:
            case 0xCF:
                return false;  // lossless, differential or arithmetic
            case 0xC4:
                if (!Huffman(payload, n)) return false;
                break;
            case 0xDB:
                if (!Quant(payload, n)) return false;
                break;
            case 0xDD:
                if (n < 2) return false;
                restartInterval_ = static_cast<int32_t>(Be16(payload));
                break;
            case 0xEE:
                if (n > 11 && std::equal(payload, payload + 5, "Adobe")) adobeTransform_ = payload[11];
                break;
            case 0xDA: {
                bool done = false;
                if (!Scan(payload, n, next, next, done)) return false;
                if (done) return true;
                break;
            }
            default:
                break;  // application data, comments and the like
        }
        pos = next;
    }
}

bool Decoder::Frame(const uint8_t* p, size_t n) {
    if (n < 6 || p[0] != 8) return false;
    const int32_t height = static_cast<int32_t>(Be16(p + 1));
    const int32_t width = static_cast<int32_t>(Be16(p + 3));
    if (height == 0 || width == 0) return false;
    // Nothing is allocated for more pixels than any decoder makes.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxDecodedPixels) return false;
    const int count = p[5];
    if ((count != 1 && count != 3 && count != 4) || n < 6 + 3 * static_cast<size_t>(count)) return false;
    std::vector<Comp> comps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t* c = p + 6 + 3 * i;
        comps[i].id = c[0];
        comps[i].h = c[1] >> 4;
        comps[i].v = c[1] & 15;
        comps[i].quant = c[2];
        if (comps[i].h < 1 || comps[i].h > 4 || comps[i].v < 1 || comps[i].v > 4 || comps[i].quant > 3)
            return false;
        for (int j = 0; j < i; ++j)
            if (comps[j].id == comps[i].id) return false;
    }
    // One component alone is never subsampled: its blocks are its MCUs.
    if (count == 1) comps[0].h = comps[0].v = 1;
    width_ = width;
    height_ = height;
    comps_ = std::move(comps);
    haveFrame_ = true;
    return true;
}

bool Decoder::Huffman(const uint8_t* p, size_t n) {
    if (n < 17) return true;
    size_t at = 0;
    while (n - at >= 17) {
        const int cls = p[at] >> 4, id = p[at] & 15;
        if (cls > 1 || id > 3) return false;
        const uint8_t* counts = p + at + 1;
        size_t total = 0;
        for (int i = 0; i < 16; ++i) total += counts[i];
        if (total > 256 || n - at - 17 < total) return false;
        HuffTable& table = cls == 0 ? dc_[id] : ac_[id];
        std::copy(p + at + 17, p + at + 17 + total, table.symbols);
        table.count = static_cast<int32_t>(total);
        table.Build(counts);
        at += 17 + total;
    }
    return true;
}

bool Decoder::Quant(const uint8_t* p, size_t n) {
    size_t at = 0;
    while (at < n) {
        const int precision = p[at] >> 4, id = p[at] & 15;
        if (precision > 1 || id > 3) return false;
        const size_t bytes = precision == 0 ? 64 : 128;
        if (n - at - 1 < bytes) return false;
        const uint8_t* v = p + at + 1;
        for (int k = 0; k < 64; ++k)
            quant_[id].values[k] = static_cast<uint16_t>(precision == 0 ? v[k] : Be16(v + 2 * k));
        quant_[id].defined = true;
        at += 1 + bytes;
    }
    return true;
}

bool Decoder::Setup() {
    for (const Comp& c : comps_) {
        hmax_ = std::max(hmax_, c.h);
        vmax_ = std::max(vmax_, c.v);
    }
    mcusAcross_ = CeilDiv(width_, 8 * hmax_);
    mcusDown_ = CeilDiv(height_, 8 * vmax_);
    bandLines_ = 8 * vmax_;
    for (Comp& c : comps_) {
        // At most 4 x 8192 blocks of 8 across: the products fit.
        c.blocksPerLine = c.h * mcusAcross_;
        c.blockRows = c.v * mcusDown_;
        c.usedAcross = CeilDiv(CeilDiv(int64_t{width_} * c.h, hmax_), 8);
        c.usedDown = CeilDiv(CeilDiv(int64_t{height_} * c.v, vmax_), 8);
        c.bandRows = c.v;
        c.stride = 8 * c.blocksPerLine;
        c.dcPred = 0;
        c.samplesAcross = CeilDiv(int64_t{width_} * c.h, hmax_);
        c.samplesDown = CeilDiv(int64_t{height_} * c.v, vmax_);
        const bool whole = hmax_ % c.h == 0 && vmax_ % c.v == 0;
        const int32_t fh = hmax_ / c.h, fv = vmax_ / c.v;
        if (fh == 1 && fv == 1 && whole) {
            c.upsample = Upsample::kNone;
        } else if (!smooth_ || !whole) {
            c.upsample = Upsample::kReplicate;
        } else if (fh == 1 && fv == 2) {
            c.upsample = Upsample::kSmoothV;
        } else if (fh == 2 && fv <= 2 && c.samplesAcross > 2) {
            // Rows of one or two samples are replicated, as readers do.
            c.upsample = fv == 1 ? Upsample::kSmoothH : Upsample::kSmoothHV;
        } else {
            c.upsample = Upsample::kReplicate;
        }
        if (c.upsample == Upsample::kSmoothV || c.upsample == Upsample::kSmoothHV) late_ = true;
    }
    if (output_ == Output::kNative && comps_.size() == 2) return false;
    if (!sink_.Start(width_, height_)) return false;
    const size_t w = static_cast<size_t>(width_);
    columns_.assign(comps_.size(), {});
    for (size_t i = 0; i < comps_.size(); ++i) {
        Comp& c = comps_[i];
        c.plane.resize(
            CheckedMul<size_t>(size_t{8} * static_cast<size_t>(c.stride), static_cast<size_t>(c.bandRows)));
        const size_t across = static_cast<size_t>(c.samplesAcross);
        if (c.upsample == Upsample::kSmoothH || c.upsample == Upsample::kSmoothHV) {
            // 2 x across may pass the width by one.
            c.wide.resize(2 * across);
            c.padded.resize(across + 2);
            c.sums.resize(across + 2);
        } else if (c.upsample == Upsample::kSmoothV) {
            c.wide.resize(w);
        } else if (c.h != hmax_) {
            c.wide.resize(w);
            if (hmax_ % c.h != 0) {
                columns_[i].resize(w);
                for (size_t x = 0; x < w; ++x)
                    columns_[i][x] = static_cast<uint32_t>(static_cast<size_t>(c.h) * x / hmax_);
            }
        }
        if (stored_) {
            const size_t blocks =
                CheckedMul<size_t>(static_cast<size_t>(c.blocksPerLine), static_cast<size_t>(c.blockRows));
            c.coefs.reset(static_cast<int16_t*>(std::calloc(blocks, 64 * sizeof(int16_t))));
            if (!c.coefs) throw std::bad_alloc();
        }
        if (late_) {
            c.held.resize(c.plane.size());
            c.above.resize(static_cast<size_t>(c.stride));
        }
    }
    // Room for the 2 bytes a row's conversion may write past its end.
    band_.resize(
        CheckedMul<size_t>(w * static_cast<size_t>(OutputComponents()), static_cast<size_t>(bandLines_)) +
        16);
    started_ = true;
    return true;
}

bool Decoder::Scan(const uint8_t* p, size_t n, size_t entropyStart, size_t& next, bool& done) {
    if (!haveFrame_ || width_ < 1 || n == 0) return false;
    const size_t count = p[0];
    if (count < 1 || count > 4 || n != 2 * count + 4) return false;
    scanComps_.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = p + 1 + 2 * i;
        const auto found =
            std::find_if(comps_.begin(), comps_.end(), [&](const Comp& c) { return c.id == e[0]; });
        if (found == comps_.end()) return false;
        const int dc = e[1] >> 4, ac = e[1] & 15;
        if (dc > 3 || ac > 3) return false;
        found->dcTable = dc;
        found->acTable = ac;
        scanComps_[i] = static_cast<size_t>(found - comps_.begin());
        for (size_t j = 0; j < i; ++j)
            if (scanComps_[j] == scanComps_[i]) return false;
    }
    const uint8_t* tail = p + 1 + 2 * count;
    ss_ = tail[0];
    se_ = tail[1];
    ah_ = tail[2] >> 4;
    al_ = tail[2] & 15;
    if (progressive_) {
        if (ss_ > se_ || se_ > 63 || ah_ > 13 || al_ > 13 || (ah_ != 0 && al_ != ah_ - 1)) return false;
        if ((ss_ == 0) != (se_ == 0) || (ss_ > 0 && count != 1)) return false;
    } else if (ss_ != 0 || se_ != 63 || ah_ != 0 || al_ != 0) {
        return false;
    }
    if (!started_) {
        stored_ = progressive_ || count != comps_.size();
        for (const Comp& c : comps_)
            if (!quant_[c.quant].defined) return false;
    }
    // Blocks interleaved in MCUs need every table of their component.
    for (size_t i : scanComps_) {
        const Comp& c = comps_[i];
        if (!quant_[c.quant].defined) return false;
        if (ss_ == 0 && ah_ == 0 && !dc_[c.dcTable].defined) return false;
        if (se_ > 0 && !ac_[c.acTable].defined) return false;
    }
    if (!started_ && !Setup()) return false;
    for (size_t i : scanComps_) {
        comps_[i].dcPred = 0;
        if (!stored_) BuildMultipliers(quant_[comps_[i].quant], comps_[i].multipliers);
    }
    eobRun_ = 0;
    ++scans_;

    BitReader reader(data_, size_, entropyStart);
    const int64_t interval = restartInterval_;
    // A single component is coded block by block over the part of its grid
    // that holds the picture; several are interleaved in MCUs.
    const bool single = count == 1;
    const int32_t across = single ? comps_[scanComps_[0]].usedAcross : mcusAcross_;
    const int32_t down = single ? comps_[scanComps_[0]].usedDown : mcusDown_;
    bool starved = false;
    int64_t index = 0;
    for (int32_t my = 0; my < down; ++my) {
        for (int32_t mx = 0; mx < across; ++mx, ++index) {
            if (interval > 0 && index > 0 && index % interval == 0) {
                // Without its restart marker the next MCU is decoded from
                // made-up bits, as other readers do, and the rest are empty.
                if (!reader.SyncRestart() && strict_) return false;
                starved = false;
                for (size_t i : scanComps_) comps_[i].dcPred = 0;
                eobRun_ = 0;
            }
            if (strict_) {
                // Blocks inside a run of empty bands need no data at all.
                const bool needsData = !(progressive_ && ss_ > 0 && eobRun_ > 0);
                if (needsData && reader.Exhausted()) return false;
            } else if (reader.Overran()) {
                // The data ran out inside an earlier MCU: the rest of the
                // scan (up to a restart marker) adds nothing.
                starved = true;
            }
            if (!stored_) {
                if (!DecodeMcuStreaming(reader, starved ? -1 - mx : mx)) return false;
                continue;
            }
            if (starved) continue;
            for (size_t i : scanComps_) {
                Comp& c = comps_[i];
                const int32_t hs = single ? 1 : c.h, vs = single ? 1 : c.v;
                for (int32_t v = 0; v < vs; ++v)
                    for (int32_t h = 0; h < hs; ++h) {
                        const size_t row = static_cast<size_t>(single ? my : my * c.v + v);
                        const size_t col = static_cast<size_t>(single ? mx : mx * c.h + h);
                        int16_t* coef =
                            c.coefs.get() + (row * static_cast<size_t>(c.blocksPerLine) + col) * 64;
                        if (!DecodeBlockStored(reader, c, coef)) return false;
                    }
            }
        }
        if (!stored_ && !EmitBand(my)) return false;
    }
    if (!stored_) {
        // Only the first scan is read: later scans and the end are never looked at.
        done = true;
        return EmitLast();
    }
    if (ss_ == 0 && ah_ == 0)
        for (size_t i : scanComps_) comps_[i].dcCoded = true;
    next = reader.NextMarker();
    return true;
}

// One MCU of the streamed scan, decoded and transformed into the band
// planes; a negative column -1 - mx stands for an empty MCU at mx (the data
// ran out), whose blocks have no coefficients.
bool Decoder::DecodeMcuStreaming(BitReader& reader, int32_t mx) {
    const bool empty = mx < 0;
    if (empty) mx = -1 - mx;
    for (size_t i : scanComps_) {
        Comp& c = comps_[i];
        const HuffTable& dc = dc_[c.dcTable];
        const HuffTable& ac = ac_[c.acTable];
        const size_t stride = static_cast<size_t>(c.stride);
        for (int32_t v = 0; v < c.v; ++v)
            for (int32_t h = 0; h < c.h; ++h) {
                uint8_t* dst = c.plane.data() + static_cast<size_t>(8 * v) * stride +
                               static_cast<size_t>(8 * (mx * c.h + h));
                if (empty) {
                    FlatBlock(0, c.multipliers, dst, stride);
                    continue;
                }
                alignas(16) int16_t coef[64] = {};
                int last = 0;
                if (!DecodeSequential(reader, c, dc, ac, coef, last)) return false;
                if (last == 0)
                    FlatBlock(coef[0], c.multipliers, dst, stride);
                else
                    InverseDct(coef, c.multipliers, dst, stride);
            }
    }
    return true;
}

// One block of a scan into the coefficient store: sequential, or one of
// the four kinds of progressive scan.
bool Decoder::DecodeBlockStored(BitReader& reader, Comp& c, int16_t* coef) {
    if (!progressive_) {
        alignas(16) int16_t block[64] = {};
        int last = 0;
        if (!DecodeSequential(reader, c, dc_[c.dcTable], ac_[c.acTable], block, last)) return false;
        std::memcpy(coef, block, sizeof block);
        return true;
    }
    if (ss_ == 0) {
        if (ah_ == 0) {
            const int s = HuffDecode(reader, dc_[c.dcTable]);
            if (s < 0 || s > 16) return false;
            c.dcPred = static_cast<int32_t>(static_cast<uint32_t>(c.dcPred) +
                                            static_cast<uint32_t>(Extend(reader.Bits(s), s)));
            coef[0] = Wrap16(static_cast<int32_t>(static_cast<uint32_t>(c.dcPred) << al_));
        } else if (reader.Bit()) {
            coef[0] = Wrap16(coef[0] | (1 << al_));
        }
        return true;
    }
    const HuffTable& ac = ac_[c.acTable];
    if (ah_ == 0) {
        if (eobRun_ > 0) {
            --eobRun_;
            return true;
        }
        for (int k = ss_; k <= se_; ++k) {
            const int rs = HuffDecode(reader, ac);
            if (rs < 0) return false;
            const int r = rs >> 4, s = rs & 15;
            if (s != 0) {
                k += r;
                if (k > 63) break;
                coef[kZigzag[k]] =
                    Wrap16(static_cast<int32_t>(static_cast<uint32_t>(Extend(reader.Bits(s), s)) << al_));
            } else if (r == 15) {
                k += 15;
            } else {
                eobRun_ = (1u << r) - 1;
                if (r) eobRun_ += reader.Bits(r);
                break;
            }
        }
        return true;
    }
    // Refinement: one more bit of every coefficient already set, and the
    // newly set ones (each 1 at this bit) placed among the zero ones.
    const int32_t p1 = 1 << al_, m1 = -p1;
    int k = ss_;
    auto refine = [&](int16_t& value) {
        if (reader.Bit() && (value & p1) == 0) value = Wrap16(value + (value >= 0 ? p1 : m1));
    };
    if (eobRun_ == 0) {
        for (; k <= se_; ++k) {
            const int rs = HuffDecode(reader, ac);
            if (rs < 0) return false;
            int r = rs >> 4;
            const int s = rs & 15;
            int32_t value = 0;
            if (s != 0) {
                value = reader.Bit() ? p1 : m1;
            } else if (r != 15) {
                eobRun_ = 1u << r;
                if (r) eobRun_ += reader.Bits(r);
                break;
            }
            do {
                int16_t& current = coef[kZigzag[k]];
                if (current != 0) {
                    refine(current);
                } else if (--r < 0) {
                    break;
                }
                ++k;
            } while (k <= se_);
            if (value != 0) coef[kZigzag[k]] = Wrap16(value);
        }
    }
    if (eobRun_ > 0) {
        for (; k <= se_; ++k) {
            int16_t& current = coef[kZigzag[k]];
            if (current != 0) refine(current);
        }
        --eobRun_;
    }
    return true;
}

bool Decoder::Finish() {
    // The banded decoder does work in proportion to the data only: every
    // block of a DC scan takes at least one bit, runs of empty AC blocks
    // almost none, so a picture without DC scans is not made up.
    if (strict_)
        for (const Comp& c : comps_)
            if (!c.dcCoded) return false;
    for (Comp& c : comps_) BuildMultipliers(quant_[c.quant], c.multipliers);
    for (int32_t band = 0; band < mcusDown_; ++band) {
        for (Comp& c : comps_) {
            const size_t stride = static_cast<size_t>(c.stride);
            for (int32_t v = 0; v < c.bandRows; ++v) {
                const size_t row = static_cast<size_t>(band * c.bandRows + v);
                const int16_t* coef = c.coefs.get() + row * static_cast<size_t>(c.blocksPerLine) * 64;
                uint8_t* dst = c.plane.data() + static_cast<size_t>(8 * v) * stride;
                for (int32_t col = 0; col < c.blocksPerLine; ++col, coef += 64, dst += 8) {
                    bool flat = true;
                    for (int i = 1; i < 64 && flat; ++i) flat = coef[i] == 0;
                    if (flat)
                        FlatBlock(coef[0], c.multipliers, dst, stride);
                    else
                        InverseDct(coef, c.multipliers, dst, stride);
                }
            }
        }
        if (!EmitBand(band)) return false;
    }
    return EmitLast();
}

// Brings one plane row to the output width by repeating samples (the
// nearest neighbour, as without smoothing).
void Decoder::Widen(Comp& c, size_t index, const uint8_t* row) {
    const size_t w = static_cast<size_t>(width_);
    uint8_t* out = c.wide.data();
    if (!columns_[index].empty()) {
        for (size_t x = 0; x < w; ++x) out[x] = row[columns_[index][x]];
        return;
    }
    const size_t f = static_cast<size_t>(hmax_ / c.h);
    size_t x = 0;
    if (f == 2) {
        for (; x + 32 <= w; x += 32) {
#ifdef ZORVA_JPEG_SSE2
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x / 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi8(v, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 16), _mm_unpackhi_epi8(v, v));
#else
            for (size_t i = 0; i < 16; ++i) out[x + 2 * i] = out[x + 2 * i + 1] = row[x / 2 + i];
#endif
        }
    }
    for (; x < w; ++x) out[x] = row[x / f];
}

bool Decoder::EmitBand(int32_t band) {
    if (!late_) return EmitRows(band);
    if (band > 0 && !EmitRows(band - 1)) return false;
    // The band just decoded is held; the plane is free for the next one.
    for (Comp& c : comps_) {
        if (band > 0) {
            const size_t stride = static_cast<size_t>(c.stride);
            std::memcpy(c.above.data(),
                        c.held.data() + (size_t{8} * static_cast<size_t>(c.bandRows) - 1) * stride, stride);
        }
        std::swap(c.held, c.plane);
    }
    return true;
}

bool Decoder::EmitLast() { return !late_ || EmitRows(mcusDown_ - 1); }

const uint8_t* Decoder::PlaneRow(const Comp& c, int64_t r, int32_t band) const {
    const int64_t rows = int64_t{8} * c.bandRows;
    const int64_t local = r - rows * band;
    const size_t stride = static_cast<size_t>(c.stride);
    if (!late_) return c.plane.data() + static_cast<size_t>(local) * stride;
    if (local < 0) return c.above.data();
    if (local >= rows) return c.plane.data() + static_cast<size_t>(local - rows) * stride;
    return c.held.data() + static_cast<size_t>(local) * stride;
}

const uint8_t* Decoder::ComponentRow(Comp& c, size_t index, int64_t y, int32_t band) {
    if (c.upsample == Upsample::kSmoothV || c.upsample == Upsample::kSmoothHV) {
        // The nearest plane row and the one on the other side of the output
        // row; at the picture's top and bottom the edge row stands in.
        const int64_t near = y / 2;
        const bool lower = (y & 1) != 0;
        const int64_t far = std::clamp<int64_t>(lower ? near + 1 : near - 1, 0, c.samplesDown - 1);
        const uint8_t* a = PlaneRow(c, near, band);
        const uint8_t* b = PlaneRow(c, far, band);
        if (c.upsample == Upsample::kSmoothV)
            SmoothRowDown(a, b, lower, c.wide.data(), static_cast<size_t>(width_));
        else
            SmoothRowBoth(a, b, static_cast<size_t>(c.samplesAcross), c.sums.data(), c.wide.data());
        return c.wide.data();
    }
    const uint8_t* src = PlaneRow(c, int64_t{c.v} * y / vmax_, band);
    switch (c.upsample) {
        case Upsample::kSmoothH:
            SmoothRowAcross(src, static_cast<size_t>(c.samplesAcross), c.padded.data(), c.wide.data());
            return c.wide.data();
        case Upsample::kReplicate:
            if (c.h == hmax_) return src;
            Widen(c, index, src);
            return c.wide.data();
        default:
            return src;
    }
}

bool Decoder::EmitRows(int32_t band) {
    const size_t w = static_cast<size_t>(width_);
    const int64_t first = int64_t{band} * bandLines_;
    const int64_t last = std::min<int64_t>(first + bandLines_, height_);
    if (first >= last) return true;
    const size_t outComps = static_cast<size_t>(OutputComponents());
    auto* out = reinterpret_cast<uint8_t*>(band_.data());
    const size_t count = comps_.size();
    const bool asRgb = count == 3 && (adobeTransform_ == 0 ||
                                      (comps_[0].id == 'R' && comps_[1].id == 'G' && comps_[2].id == 'B'));
    const bool ycck = count == 4 && adobeTransform_ == 2;
    // Adobe writes CMYK inverted: 0 is full ink.
    const bool inverted = count == 4 && adobeTransform_ >= 0;
    for (int64_t y = first; y < last; ++y) {
        const uint8_t* row[4] = {};
        for (size_t i = 0; i < count; ++i) row[i] = ComponentRow(comps_[i], i, y, band);
        if (count == 1) {
            if (outComps == 1) {
                std::memcpy(out, row[0], w);
            } else {
                const uint8_t* g = row[0];
                for (size_t x = 0; x < w; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g[x];
            }
        } else if (count == 3) {
            const uint8_t *a = row[0], *b = row[1], *c = row[2];
            if (asRgb) {
                for (size_t x = 0; x < w; ++x) {
                    out[3 * x] = a[x];
                    out[3 * x + 1] = b[x];
                    out[3 * x + 2] = c[x];
                }
            } else {
                YccRowToRgb(a, b, c, out, w);
            }
        } else {
            const uint8_t *a = row[0], *b = row[1], *c = row[2], *k = row[3];
            for (size_t x = 0; x < w; ++x) {
                int32_t s0 = a[x], s1 = b[x], s2 = c[x];
                if (ycck) {
                    // YCCK holds the stored C, M, Y as inverted RGB in YCbCr.
                    uint8_t r, g, bl;
                    YccToRgb(a[x], b[x], c[x], r, g, bl);
                    s0 = 255 - r;
                    s1 = 255 - g;
                    s2 = 255 - bl;
                }
                const int32_t s3 = k[x];
                if (outComps == 4) {
                    uint8_t* o = out + 4 * x;
                    o[0] = static_cast<uint8_t>(inverted ? 255 - s0 : s0);
                    o[1] = static_cast<uint8_t>(inverted ? 255 - s1 : s1);
                    o[2] = static_cast<uint8_t>(inverted ? 255 - s2 : s2);
                    o[3] = static_cast<uint8_t>(inverted ? 255 - s3 : s3);
                } else {
                    // R = (1 - C)(1 - K) and so on, on the amounts of ink.
                    const int32_t paperK = inverted ? s3 : 255 - s3;
                    const int32_t p0 = inverted ? s0 : 255 - s0, p1 = inverted ? s1 : 255 - s1,
                                  p2 = inverted ? s2 : 255 - s2;
                    out[3 * x] = static_cast<uint8_t>((p0 * paperK + 127) / 255);
                    out[3 * x + 1] = static_cast<uint8_t>((p1 * paperK + 127) / 255);
                    out[3 * x + 2] = static_cast<uint8_t>((p2 * paperK + 127) / 255);
                }
            }
        }
        out += w * outComps;
    }
    return sink_.Rows(static_cast<int32_t>(first), static_cast<int32_t>(last - first),
                      reinterpret_cast<const uint8_t*>(band_.data()));
}

// Runs the decoder into one buffer; on failure everything is left empty.
bool DecodeWhole(const std::string& jpeg, Output output, int32_t& width, int32_t& height, int32_t& components,
                 std::string& samples) {
    width = height = components = 0;
    samples.clear();
    WholeImage whole(samples, output == Output::kRgb ? 3 : 1);
    // The sink learns the component count only once the frame is read.
    struct Forward : JpegBandSink {
        WholeImage& whole;
        Decoder* decoder = nullptr;
        explicit Forward(WholeImage& w) : whole(w) {}
        bool Start(int32_t w, int32_t h) override {
            whole.SetComponents(decoder->OutputComponents());
            return whole.Start(w, h);
        }
        bool Rows(int32_t first, int32_t rows, const uint8_t* data) override {
            return whole.Rows(first, rows, data);
        }
    } forward(whole);
    // The pixels go to the renderer: subsampled colour is smoothed as
    // page readers smooth it. RGB keeps plain replication.
    Decoder decoder(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), forward, false, output,
                    output == Output::kNative);
    forward.decoder = &decoder;
    if (decoder.Run()) {
        const int32_t n = decoder.OutputComponents();
        if (samples.size() ==
            static_cast<size_t>(whole.width_) * static_cast<size_t>(n) * static_cast<size_t>(whole.height_)) {
            width = whole.width_;
            height = whole.height_;
            components = n;
            return true;
        }
    }
    samples.clear();
    return false;
}

}  // namespace

bool DecodeImageRGB(const std::string& jpeg, int32_t& width, int32_t& height, std::string& rgb,
                    const std::string&) {
    int32_t components = 0;
    return DecodeWhole(jpeg, Output::kRgb, width, height, components, rgb);
}

bool DecodeImageNative(const std::string& jpeg, int32_t& width, int32_t& height, int32_t& components,
                       std::string& samples) {
    return DecodeWhole(jpeg, Output::kNative, width, height, components, samples);
}

bool DecodeJpegBands(const uint8_t* data, size_t size, JpegBandSink& sink) {
    if (data == nullptr) return false;
    Decoder decoder(data, size, sink, true, Output::kRgb, false);
    return decoder.Run();
}

}  // namespace zorva
