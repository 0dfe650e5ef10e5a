// Baseline JPEG encoder: sequential DCT, the example Huffman and
// quantisation tables scaled by a quality number, no chroma subsampling,
// JFIF layout. The DCT is a direct matrix product in double precision; the
// image is converted one row of blocks at a time, so memory stays near the
// size of the coded output.

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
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

struct JpegBitWriter {
    std::string bytes;
    uint32_t acc = 0;  // newest bits lowest
    int32_t nbits = 0;

    void Put(uint32_t code, int32_t n) {
        if (n <= 0) return;
        acc = (acc << n) | (code & ((uint32_t{1} << n) - 1));
        nbits += n;
        while (nbits >= 8) {
            Byte(static_cast<uint8_t>(acc >> (nbits - 8)));
            nbits -= 8;
        }
    }
    // Pending bits become one last byte, completed with 1 bits.
    void Flush() {
        if (nbits > 0) Put(0x7F, 8 - nbits);
    }

private:
    void Byte(uint8_t b) {
        bytes.push_back(static_cast<char>(b));
        if (b == 0xFF) bytes.push_back('\0');
    }
};

// cos((2x + 1) u pi / 16) scaled by c(u), held as [x][u] so that one input
// sample updates all eight outputs at once. Filled once on first use; a
// function-local static is initialised once even when threads race to it.
struct DctMatrix {
    double m[8][8];
    DctMatrix() {
        for (int u = 0; u < 8; ++u) {
            const double c = u == 0 ? 0.35355339059327373 : 0.5;
            for (int x = 0; x < 8; ++x) m[x][u] = c * std::cos((2 * x + 1) * u * std::numbers::pi / 16);
        }
    }
};

const DctMatrix& Cosines() {
    static const DctMatrix table;
    return table;
}

// Each output is the sum over x in increasing order, as the plain formula
// reads; the loops only run the eight sums side by side.
void Dct1D8(const double* in, double* out) {
    const DctMatrix& t = Cosines();
    double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int x = 0; x < 8; ++x)
        for (int u = 0; u < 8; ++u) s[u] += in[x] * t.m[x][u];
    for (int u = 0; u < 8; ++u) out[u] = s[u];
}

// Dct1D8 down each of the eight columns of a row-major block, the columns
// side by side.
void DctColumns(const double* in, double* out) {
    const DctMatrix& t = Cosines();
    for (int u = 0; u < 8; ++u) {
        double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 8; ++c) s[c] += in[8 * x + c] * t.m[x][u];
        for (int c = 0; c < 8; ++c) out[8 * u + c] = s[c];
    }
}

// Nearest integer, halves away from zero; |v| stays far below 2^31. The
// fraction v - trunc(v) is exact, so no half is lost to rounding.
int32_t RoundHalfAway(double v) {
    int32_t i = static_cast<int32_t>(v);
    const double frac = v - i;
    if (frac >= 0.5) ++i;
    if (frac <= -0.5) --i;
    return i;
}

// Bit length of |v|.
int32_t Category(int32_t v) {
    return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(v < 0 ? -v : v)));
}

void PutCode(JpegBitWriter& w, const HuffTable& t, int32_t symbol) {
    const HuffCode& c = t.bySymbol[symbol];
    w.Put(c.code, c.len);
}

// Negative values are sent as v - 1 in their low bits (one's complement).
void PutValue(JpegBitWriter& w, int32_t v, int32_t size) {
    w.Put(static_cast<uint32_t>(v < 0 ? v - 1 : v), size);
}

void EncodeBlock(JpegBitWriter& w, double* block, const uint16_t* quant, const HuffTable& dc,
                 const HuffTable& ac, int32_t& predictor) {
    double rows[64];
    for (int r = 0; r < 8; ++r) Dct1D8(block + 8 * r, rows + 8 * r);
    DctColumns(rows, block);
    int32_t q[64];
    for (int k = 0; k < 64; ++k) q[k] = RoundHalfAway(block[kZigzag[k]] / quant[k]);

    const int32_t diff = q[0] - predictor;
    predictor = q[0];
    const int32_t dcSize = Category(diff);
    PutCode(w, dc, dcSize);
    PutValue(w, diff, dcSize);

    int32_t run = 0;
    for (int k = 1; k < 64; ++k) {
        if (q[k] == 0) {
            ++run;
            continue;
        }
        for (; run >= 16; run -= 16) PutCode(w, ac, 0xF0);
        const int32_t size = Category(q[k]);
        PutCode(w, ac, run * 16 + size);
        PutValue(w, q[k], size);
        run = 0;
    }
    if (run > 0) PutCode(w, ac, 0x00);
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

}  // namespace

bool EncodeJPEG24(const uint8_t* pixels, int32_t width, int32_t height, int32_t quality, int32_t components,
                  std::string& out) {
    out.clear();
    if (pixels == nullptr || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    if (components != 1 && components != 3) return false;
    const bool colour = components == 3;

    uint16_t quant[2][64];
    ScaleTable(kStdLumaQ, quality, quant[0]);
    ScaleTable(kStdChromaQ, quality, quant[1]);
    const HuffTable dcLuma = BuildHuffTable(kDcLumaBits, kDcLumaVals);
    const HuffTable acLuma = BuildHuffTable(kAcLumaBits, kAcLumaVals);
    const HuffTable dcChroma = BuildHuffTable(kDcChromaBits, kDcChromaVals);
    const HuffTable acChroma = BuildHuffTable(kAcChromaBits, kAcChromaVals);

    // Sides are at most 65,535, so every size below fits in 64 bits with room.
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t pw = (w + 7) / 8 * 8;
    const size_t stride = w * static_cast<size_t>(components);
    // One row of blocks per component; edge pixels repeat into the padding.
    std::vector<double> strip(pw * 8 * static_cast<size_t>(components));
    double* planes[3] = {strip.data(), nullptr, nullptr};
    if (colour) {
        planes[1] = strip.data() + pw * 8;
        planes[2] = strip.data() + pw * 16;
    }
    int32_t predictors[3] = {0, 0, 0};
    JpegBitWriter bits;

    for (size_t by = 0; by < h; by += 8) {
        for (size_t r = 0; r < 8; ++r) {
            const uint8_t* row = pixels + std::min(by + r, h - 1) * stride;
            for (size_t x = 0; x < pw; ++x) {
                const uint8_t* p = row + std::min(x, w - 1) * static_cast<size_t>(components);
                const size_t at = r * pw + x;
                if (!colour) {
                    planes[0][at] = static_cast<double>(p[0]) - 128;
                    continue;
                }
                const double R = p[0], G = p[1], B = p[2];
                planes[0][at] = 0.299 * R + 0.587 * G + 0.114 * B - 128;
                planes[1][at] = -0.168736 * R - 0.331264 * G + 0.5 * B;
                planes[2][at] = 0.5 * R - 0.418688 * G - 0.081312 * B;
            }
        }
        for (size_t bx = 0; bx < pw; bx += 8) {
            for (int c = 0; c < components; ++c) {
                double block[64];
                for (size_t r = 0; r < 8; ++r)
                    for (size_t x = 0; x < 8; ++x) block[8 * r + x] = planes[c][r * pw + bx + x];
                if (c == 0)
                    EncodeBlock(bits, block, quant[0], dcLuma, acLuma, predictors[0]);
                else
                    EncodeBlock(bits, block, quant[1], dcChroma, acChroma, predictors[c]);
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

    head.reserve(head.size() + bits.bytes.size() + 2);
    head += bits.bytes;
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
        !EncodeJPEG24(reinterpret_cast<const uint8_t*>(rgb.data()), width, height, quality, 3, jpeg)) {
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
