// Baseline JPEG encoder: sequential DCT, the example Huffman and
// quantisation tables scaled by a quality number, no chroma subsampling,
// JFIF layout. Eight blocks side by side go through colour conversion, a
// fast float DCT and quantisation together, one block per vector lane; the
// image is read one row of blocks at a time, so memory stays near the size
// of the coded output.

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "images/image_loader.h"
#include "images/raster_writers.h"

namespace zorva {
namespace {

// The example luminance and chrominance quantisation tables, natural order.
constexpr int32_t kStdLumaQ[64] = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99,
};
constexpr int32_t kStdChromaQ[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Natural index of the k-th coefficient in zigzag order.
constexpr int32_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// The example Huffman tables: counts of codes of lengths 1 to 16, then the
// symbols in code order.
constexpr uint8_t kDcLumaBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kDcLumaVals[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr uint8_t kDcChromaBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr uint8_t kDcChromaVals[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

constexpr uint8_t kAcLumaBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr uint8_t kAcLumaVals[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
    0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33,
    0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34,
    0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,
    0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76,
    0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5,
    0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4,
    0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};
constexpr uint8_t kAcChromaBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t kAcChromaVals[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
    0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62,
    0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29,
    0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54,
    0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94,
    0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3,
    0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2,
    0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

// The frame header stores each side in 16 bits.
constexpr int32_t kMaxSide = 65535;

struct HuffCode {
    uint16_t code = 0;  // right-aligned
    uint8_t len = 0;    // 0: the symbol has no code
};

struct HuffTable {
    HuffCode bySymbol[256];
};

// Canonical code assignment: codes count up within a length and double
// when the length grows.
HuffTable BuildHuffTable(const uint8_t (&bits)[16], const uint8_t* vals) {
    HuffTable t;
    uint32_t code = 0;
    size_t next = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < bits[len - 1]; ++i) {
            t.bySymbol[vals[next++]] = {static_cast<uint16_t>(code), static_cast<uint8_t>(len)};
            ++code;
        }
        code <<= 1;
    }
    return t;
}

// The coded bytes go to a buffer the writer grows itself, so that a block
// is written by plain stores, without a size check per byte and without
// zero-filling what is written whole.
class JpegBitWriter {
public:
    // Room for one block at its worst: 63 codes of 16 bits with 10 value
    // bits and a DC code, every byte stuffed, plus one pending word.
    static constexpr size_t kBlockRoom = 512;

    explicit JpegBitWriter(size_t expected) { Grow(std::max<size_t>(expected, 4 * kBlockRoom)); }

    void Reserve() {
        if (cap_ - len_ < kBlockRoom) Grow(cap_ * 2);
    }

    // n bits of `bits`, right-aligned, n from 1 to 32; no bit above n is set.
    void Put(uint32_t bits, int32_t n) {
        if (n < free_) {
            acc_ = (acc_ << n) | bits;
            free_ -= n;
            return;
        }
        // The top of the code fills the word; its low bits start the next,
        // where what lies above them leaves the word before it is written.
        const int32_t over = n - free_;
        acc_ = (acc_ << free_) | (bits >> over);
        Word(acc_);
        acc_ = bits;
        free_ = 64 - over;
    }

    // Pending bits are completed with 1 bits to a whole byte.
    void Flush() {
        int32_t pending = 64 - free_;
        if (pending == 0) return;
        const int32_t pad = (8 - pending % 8) % 8;
        uint64_t v = (acc_ << pad) | ((uint64_t{1} << pad) - 1);
        pending += pad;
        for (int32_t s = pending - 8; s >= 0; s -= 8) Byte(static_cast<uint8_t>(v >> s));
        acc_ = 0;
        free_ = 64;
    }

    const char* data() const { return reinterpret_cast<const char*>(buf_.get()); }
    size_t size() const { return len_; }

private:
    void Byte(uint8_t b) {
        buf_[len_++] = b;
        if (b == 0xFF) buf_[len_++] = 0;
    }
    // Eight bytes high first; a byte 0xFF among them takes the slow path
    // for its stuffing zero.
    void Word(uint64_t v) {
        const uint64_t inv = ~v;
        const bool hasFF = ((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) != 0;
        if (hasFF) {
            for (int s = 56; s >= 0; s -= 8) Byte(static_cast<uint8_t>(v >> s));
            return;
        }
        uint8_t* p = buf_.get() + len_;
        for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
        len_ += 8;
    }
    void Grow(size_t cap) {
        std::unique_ptr<uint8_t[]> bigger(new uint8_t[cap]);
        if (len_ != 0) std::memcpy(bigger.get(), buf_.get(), len_);
        buf_ = std::move(bigger);
        cap_ = cap;
    }

    std::unique_ptr<uint8_t[]> buf_;
    size_t len_ = 0, cap_ = 0;
    uint64_t acc_ = 0;   // newest bits lowest
    int32_t free_ = 64;  // bits still free in acc_, 1 to 64
};

// Eight floats worked on side by side: eight blocks at once, one block per
// lane, so that both passes of the transform are plain arithmetic between
// vectors and no block is ever transposed.
#if defined(__GNUC__) || defined(__clang__)
typedef float Lanes __attribute__((vector_size(32)));
typedef int32_t IntLanes __attribute__((vector_size(32)));
#else
struct Lanes {
    float v[8];
    float& operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
    friend Lanes operator+(Lanes a, Lanes b) {
        for (int i = 0; i < 8; ++i) a.v[i] += b.v[i];
        return a;
    }
    friend Lanes operator-(Lanes a, Lanes b) {
        for (int i = 0; i < 8; ++i) a.v[i] -= b.v[i];
        return a;
    }
    friend Lanes operator*(Lanes a, Lanes b) {
        for (int i = 0; i < 8; ++i) a.v[i] *= b.v[i];
        return a;
    }
    friend Lanes operator*(Lanes a, float b) {
        for (int i = 0; i < 8; ++i) a.v[i] *= b;
        return a;
    }
};
#endif

constexpr int kLanes = 8;

// Vectors are passed by reference: returning one by value would change
// the calling convention with the instruction set.
void Splat(float f, Lanes& v) {
    for (int i = 0; i < kLanes; ++i) v[i] = f;
}

// One 8-point forward DCT on each lane (the fast factorisation with five
// multiplications), over the elements at in[0], in[step], ... in[7 step].
// The outputs are the true DCT times 8 c'(u), with c'(0) = 1 and
// c'(u) = sqrt(2) cos(u pi / 16); the quantiser takes the factor out.
void Dct1D8(Lanes* d, int step) {
    const Lanes d0 = d[0], d1 = d[step], d2 = d[2 * step], d3 = d[3 * step];
    const Lanes d4 = d[4 * step], d5 = d[5 * step], d6 = d[6 * step], d7 = d[7 * step];
    const Lanes t0 = d0 + d7, t7 = d0 - d7, t1 = d1 + d6, t6 = d1 - d6;
    const Lanes t2 = d2 + d5, t5 = d2 - d5, t3 = d3 + d4, t4 = d3 - d4;

    const Lanes e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
    d[0] = e10 + e11;
    d[4 * step] = e10 - e11;
    const Lanes z1 = (e12 + e13) * 0.707106781f;
    d[2 * step] = e13 + z1;
    d[6 * step] = e13 - z1;

    const Lanes o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
    const Lanes z5 = (o10 - o12) * 0.382683433f;
    const Lanes z2 = o10 * 0.541196100f + z5;
    const Lanes z4 = o12 * 1.306562965f + z5;
    const Lanes z3 = o11 * 0.707106781f;
    const Lanes z11 = t7 + z3, z13 = t7 - z3;
    d[5 * step] = z13 + z2;
    d[3 * step] = z13 - z2;
    d[1 * step] = z11 + z4;
    d[7 * step] = z11 - z4;
}

// Zigzag position of each natural index.
struct ZigzagPositions {
    int32_t of[64];
    constexpr ZigzagPositions() : of() {
        for (int k = 0; k < 64; ++k) of[kZigzag[k]] = k;
    }
};
constexpr ZigzagPositions kZigzagPos;

// Eight quantised blocks: coefficients in zigzag order, kLanes values (one
// per block) per position, and per block a mask of its non-zero
// coefficients, bit k for zigzag position k.
struct Quantised {
    int32_t zz[64 * kLanes];
    uint64_t nonzero[kLanes];
};

// The transform of eight blocks at once (64 positions of kLanes lanes, row
// major), quantised by multiplying with the reciprocals of the table in
// natural order with the transform's scale folded in, and rounded to the
// nearest integer with halves away from zero.
void TransformAndQuantise(Lanes* blocks, const float* reciprocal, Quantised& out) {
    for (int r = 0; r < 8; ++r) Dct1D8(blocks + 8 * r, 1);
    for (int c = 0; c < 8; ++c) Dct1D8(blocks + c, 8);
#if defined(__GNUC__) || defined(__clang__)
    IntLanes low = {}, high = {};
    for (int n = 0; n < 64; ++n) {
        const Lanes v = blocks[n] * reciprocal[n];
        IntLanes bits;
        std::memcpy(&bits, &v, sizeof bits);
        const IntLanes halfBits = (bits & int32_t(0x80000000u)) | 0x3F000000;  // 0.5 with v's sign
        Lanes half;
        std::memcpy(&half, &halfBits, sizeof half);
        const IntLanes q = __builtin_convertvector(v + half, IntLanes);  // truncates
        const int k = kZigzagPos.of[n];
        std::memcpy(out.zz + kLanes * k, &q, sizeof q);
        if (k < 32)
            low |= (q != 0) & static_cast<int32_t>(uint32_t{1} << k);
        else
            high |= (q != 0) & static_cast<int32_t>(uint32_t{1} << (k - 32));
    }
    for (int i = 0; i < kLanes; ++i)
        out.nonzero[i] = uint64_t{static_cast<uint32_t>(high[i])} << 32 | static_cast<uint32_t>(low[i]);
#else
    for (int i = 0; i < kLanes; ++i) out.nonzero[i] = 0;
    for (int n = 0; n < 64; ++n) {
        const Lanes v = blocks[n] * reciprocal[n];
        const int k = kZigzagPos.of[n];
        for (int i = 0; i < kLanes; ++i) {
            const int32_t q = static_cast<int32_t>(v[i] + (v[i] < 0 ? -0.5f : 0.5f));
            out.zz[kLanes * k + i] = q;
            out.nonzero[i] |= uint64_t{q != 0} << k;
        }
    }
#endif
}

// Bit length of |v|.
int32_t Category(int32_t v) {
    return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(v < 0 ? -v : v)));
}

// A code and the size low bits of v (of v - 1 when negative) in one write.
void PutCodeAndValue(JpegBitWriter& w, const HuffCode& c, int32_t v, int32_t size) {
    const uint32_t value = static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((uint32_t{1} << size) - 1);
    if (c.len == 0) return;  // cannot arise with these tables and 8-bit samples
    w.Put((uint32_t{c.code} << size) | value, c.len + size);
}

// One block's coefficients, lane `lane` of `q`, coded against its
// component's tables.
void EncodeBlock(JpegBitWriter& w, const Quantised& q, int lane, const HuffTable& dc, const HuffTable& ac,
                 int32_t& predictor) {
    const int32_t* zz = q.zz + lane;  // position k at zz[kLanes * k]
    uint64_t nonzero = q.nonzero[lane];
    w.Reserve();
    const int32_t diff = zz[0] - predictor;
    predictor = zz[0];
    const int32_t dcSize = Category(diff);
    PutCodeAndValue(w, dc.bySymbol[dcSize], diff, dcSize);

    nonzero &= ~uint64_t{1};
    int last = 0;
    while (nonzero != 0) {
        const int k = std::countr_zero(nonzero);
        nonzero &= nonzero - 1;
        int run = k - last - 1;
        for (; run >= 16; run -= 16) {
            const HuffCode& zrl = ac.bySymbol[0xF0];
            if (zrl.len != 0) w.Put(zrl.code, zrl.len);
        }
        const int32_t v = zz[kLanes * k];
        const int32_t size = Category(v);
        PutCodeAndValue(w, ac.bySymbol[run * 16 + size], v, size);
        last = k;
    }
    if (last != 63) {
        const HuffCode& eob = ac.bySymbol[0x00];
        if (eob.len != 0) w.Put(eob.code, eob.len);
    }
}

// The quality number as a scale of the example tables, in zigzag order.
void ScaleTable(const int32_t (&base)[64], int32_t quality, uint16_t (&out)[64]) {
    const int32_t q = quality <= 0 ? 85 : quality > 99 ? 100 : quality;
    const int32_t scale = q < 50 ? 5000 / q : 200 - 2 * q;
    for (int k = 0; k < 64; ++k) {
        const int32_t v = (scale * base[kZigzag[k]] + 50) / 100;
        out[k] = static_cast<uint16_t>(v < 1 ? 1 : v > 255 ? 255 : v);
    }
}

// 1 / (quantiser x the transform's output scale), natural order.
void Reciprocals(const uint16_t (&zigzagQuant)[64], float (&out)[64]) {
    static constexpr double kScale[8] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                         1.0, 0.785694958, 0.541196100, 0.275899379};
    for (int k = 0; k < 64; ++k) {
        const int n = kZigzag[k];
        out[n] = static_cast<float>(1.0 / (zigzagQuant[k] * kScale[n / 8] * kScale[n % 8] * 8.0));
    }
}

// The samples at row[at[i]], row[at[i] + 1], row[at[i] + 2] of each lane i,
// as floats.
inline void Gather(const uint8_t* row, const size_t (&at)[kLanes], int offset, Lanes& out) {
#if defined(__GNUC__) || defined(__clang__)
    const IntLanes v = {row[at[0] + offset], row[at[1] + offset], row[at[2] + offset], row[at[3] + offset],
                        row[at[4] + offset], row[at[5] + offset], row[at[6] + offset], row[at[7] + offset]};
    out = __builtin_convertvector(v, Lanes);
#else
    for (int i = 0; i < kLanes; ++i) out[i] = row[at[i] + offset];
#endif
}

// The JFIF equations with the +128 of the chroma cancelled by the level
// shift, so that all three hold signed samples around 0.
inline void ToYCbCr(const uint8_t* row, const size_t (&at)[kLanes], Lanes& y, Lanes& cb, Lanes& cr) {
    Lanes R, G, B, shift;
    Gather(row, at, 0, R);
    Gather(row, at, 1, G);
    Gather(row, at, 2, B);
    Splat(128.0f, shift);
    y = R * 0.299f + G * 0.587f + B * 0.114f - shift;
    cb = R * -0.168736f + G * -0.331264f + B * 0.5f;
    cr = R * 0.5f + G * -0.418688f + B * -0.081312f;
}

inline void ToGrey(const uint8_t* row, const size_t (&at)[kLanes], Lanes& y) {
    Lanes v, shift;
    Gather(row, at, 0, v);
    Splat(128.0f, shift);
    y = v - shift;
}

}  // namespace

bool EncodeJPEG24(const std::string& samples, int32_t width, int32_t height, int32_t quality,
                  int32_t components, std::string& out) {
    out.clear();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    if (components != 1 && components != 3) return false;
    if (samples.size() / static_cast<uint64_t>(components) / static_cast<uint64_t>(width) <
        static_cast<uint64_t>(height))
        return false;
    const auto* pixels = reinterpret_cast<const uint8_t*>(samples.data());
    const bool colour = components == 3;

    uint16_t quant[2][64];
    ScaleTable(kStdLumaQ, quality, quant[0]);
    ScaleTable(kStdChromaQ, quality, quant[1]);
    float reciprocal[2][64];
    Reciprocals(quant[0], reciprocal[0]);
    Reciprocals(quant[1], reciprocal[1]);
    const HuffTable dcLuma = BuildHuffTable(kDcLumaBits, kDcLumaVals);
    const HuffTable acLuma = BuildHuffTable(kAcLumaBits, kAcLumaVals);
    const HuffTable dcChroma = BuildHuffTable(kDcChromaBits, kDcChromaVals);
    const HuffTable acChroma = BuildHuffTable(kAcChromaBits, kAcChromaVals);

    // Sides are at most 65,535, so every size below fits in 64 bits with room.
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t comps = static_cast<size_t>(components);
    const size_t stride = w * comps;
    const size_t blocksAcross = (w + 7) / 8;
    // Eight blocks side by side per component, one per lane.
    Lanes blocks[3][64];
    Quantised coefficients[3];
    int32_t predictors[3] = {0, 0, 0};
    JpegBitWriter bits(w * h * comps / 8);

    for (size_t by = 0; by < h; by += 8) {
        const uint8_t* rows[8];
        for (size_t r = 0; r < 8; ++r) rows[r] = pixels + std::min(by + r, h - 1) * stride;
        for (size_t first = 0; first < blocksAcross; first += kLanes) {
            const int count = static_cast<int>(std::min<size_t>(kLanes, blocksAcross - first));
            const size_t x0 = first * 8;
            // Offsets of the eight lanes' pixels in a row, for column c of
            // each block; past the right edge the last pixel repeats, and
            // lanes without a block take it too (they are never coded).
            size_t at[kLanes];
            const bool inside = x0 + 8 * kLanes <= w;
            for (int c = 0; c < 8; ++c) {
                for (int lane = 0; lane < kLanes; ++lane) {
                    const size_t x = x0 + 8 * static_cast<size_t>(lane) + static_cast<size_t>(c);
                    at[lane] = (inside ? x : std::min(x, w - 1)) * comps;
                }
                for (int r = 0; r < 8; ++r) {
                    const uint8_t* row = rows[r];
                    if (colour)
                        ToYCbCr(row, at, blocks[0][8 * r + c], blocks[1][8 * r + c], blocks[2][8 * r + c]);
                    else
                        ToGrey(row, at, blocks[0][8 * r + c]);
                }
            }
            for (size_t c = 0; c < comps; ++c)
                TransformAndQuantise(blocks[c], reciprocal[c == 0 ? 0 : 1], coefficients[c]);
            for (int lane = 0; lane < count; ++lane) {
                EncodeBlock(bits, coefficients[0], lane, dcLuma, acLuma, predictors[0]);
                if (!colour) continue;
                EncodeBlock(bits, coefficients[1], lane, dcChroma, acChroma, predictors[1]);
                EncodeBlock(bits, coefficients[2], lane, dcChroma, acChroma, predictors[2]);
            }
        }
    }
    bits.Flush();

    std::string head;
    const auto marker = [&head](uint8_t code) {
        head.push_back('\xFF');
        head.push_back(static_cast<char>(code));
    };
    const auto u16 = [&head](uint32_t v) {
        head.push_back(static_cast<char>((v >> 8) & 0xFF));
        head.push_back(static_cast<char>(v & 0xFF));
    };
    const auto huffSegment = [&](uint8_t classAndId, const uint8_t(&counts)[16], const uint8_t* vals) {
        size_t n = 0;
        for (uint8_t c : counts) n += c;
        marker(0xC4);
        u16(static_cast<uint32_t>(19 + n));
        head.push_back(static_cast<char>(classAndId));
        head.append(reinterpret_cast<const char*>(counts), 16);
        head.append(reinterpret_cast<const char*>(vals), n);
    };

    marker(0xD8);
    marker(0xE0);
    u16(16);
    head.append("JFIF\0", 5);
    head.append("\x01\x01\x00", 3);  // version 1.01, aspect ratio only
    u16(1);
    u16(1);
    head.append("\x00\x00", 2);  // no thumbnail
    for (int t = 0; t < (colour ? 2 : 1); ++t) {
        marker(0xDB);
        u16(67);
        head.push_back(static_cast<char>(t));
        for (uint16_t v : quant[t]) head.push_back(static_cast<char>(v));
    }
    marker(0xC0);
    u16(static_cast<uint32_t>(8 + 3 * components));
    head.push_back(8);
    u16(static_cast<uint32_t>(height));
    u16(static_cast<uint32_t>(width));
    head.push_back(static_cast<char>(components));
    for (int c = 0; c < components; ++c) {
        head.push_back(static_cast<char>(c + 1));
        head.push_back(0x11);
        head.push_back(static_cast<char>(c == 0 ? 0 : 1));
    }
    huffSegment(0x00, kDcLumaBits, kDcLumaVals);
    huffSegment(0x10, kAcLumaBits, kAcLumaVals);
    if (colour) {
        huffSegment(0x01, kDcChromaBits, kDcChromaVals);
        huffSegment(0x11, kAcChromaBits, kAcChromaVals);
    }
    marker(0xDA);
    u16(static_cast<uint32_t>(6 + 2 * components));
    head.push_back(static_cast<char>(components));
    for (int c = 0; c < components; ++c) {
        head.push_back(static_cast<char>(c + 1));
        head.push_back(static_cast<char>(c == 0 ? 0x00 : 0x11));
    }
    head.append("\x00\x3F\x00", 3);  // spectral 0 to 63, no approximation

    head.reserve(head.size() + bits.size() + 2);
    head.append(bits.data(), bits.size());
    head.append("\xFF\xD9", 2);
    out = std::move(head);
    return true;
}

bool WriteJPEG24(const ImgOutPath& path, const std::string& rgb, int32_t width, int32_t height,
                 int32_t quality) {
    path.failure.clear();
    std::string jpeg;
    const bool sized = width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
    // Sides of at most 65,535 keep the product far inside 64 bits.
    if (!sized || rgb.size() < uint64_t{3} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height) ||
        !EncodeJPEG24(rgb, width, height, quality, 3, jpeg)) {
        path.failure = "Invalid image size!";
        return false;
    }
    std::ofstream file;
    OpenImgOut(file, path);
    if (file.fail() || file.bad()) {
        if (path.failure.empty()) path.failure = "Cannot create file: " + path.Used();
        return false;
    }
    errno = 0;  // what a failed write leaves here is its reason
    file.write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
    if (!file.fail()) file.flush();
    const bool written = !file.fail() && !file.bad() && !file.eof();
    const int error = errno;
    // Closing stores what is still buffered, so its failure counts too; the
    // partial file stays.
    file.close();
    if (!written || file.fail()) {
        path.failure = "Write error: " + path.Used() + " (" +
                       (error != 0 ? std::strerror(error) : "unknown error") + ")";
        return false;
    }
    return true;
}

}  // namespace zorva
