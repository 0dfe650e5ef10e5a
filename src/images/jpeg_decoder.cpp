// Baseline and extended-sequential Huffman JPEG with 8-bit samples and one
// or three components, coded in one interleaved scan, to 8-bit RGB. The
// engine only needs pixels of a JPEG to look at them (rendering, colour
// rewriting, bounding boxes, downsampling on save), so everything else
// (progressive, lossless, arithmetic coding, 12-bit, CMYK) is refused and
// each caller treats the image as undecodable.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/checked_int.h"
#include "images/image_loader.h"
#include "images/jpeg_bands.h"

namespace zorva {

namespace {

// Zig-zag position to natural (row-major) position in an 8 x 8 block.
constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// cos((2x + 1) u pi / 16) for frequency u and position x.
struct CosTable {
    double c[8][8];
    CosTable() {
        const double pi = std::acos(-1.0);
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x) c[u][x] = std::cos((2 * x + 1) * u * pi / 16);
    }
};

// Built once, on first use; a function-local static is initialised
// thread-safely, so decoders may run on several threads.
const CosTable& Cos() {
    static const CosTable table;
    return table;
}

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
        madeUp_ = std::min(madeUp_, count_);
    }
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

    // Drops the buffered bits and moves past the next restart marker. Data
    // bytes before it are passed over; another marker or the end fails.
    // The restart number is not checked.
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
                return true;
            }
            if (next == 0x00) {
                i += 2;
            } else if (next == 0xFF) {
                ++i;
            } else {
                return false;
            }
        }
        return false;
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
};

constexpr int kFastBits = 9;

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
            for (int l = 1; l <= kFastBits; ++l) {
                const int32_t c = prefix >> (kFastBits - l);
                if (c <= maxCode[l]) {
                    fastLength[prefix] = static_cast<uint8_t>(l);
                    fastSymbol[prefix] = static_cast<int16_t>(Symbol(c, l));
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
int HuffDecode(BitReader& reader, const HuffTable& table) {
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

struct Comp {
    int32_t id = 0;
    int32_t h = 1, v = 1;  // sampling factors
    int32_t quant = 0;
    int32_t dcTable = 0, acTable = 0;
    int32_t blocksPerLine = 0, blockRows = 0;
    int32_t stride = 0;
    std::vector<uint8_t> plane;
    int32_t dcPred = 0;
};

// v rounded to the nearest integer, halves away from zero, for |v| below
// 2^31 (callers clamp first); std::round gives the same, more slowly.
int32_t RoundHalfAway(double v) {
    const int32_t i = static_cast<int32_t>(v);  // toward zero
    const double rest = v - i;                  // exact
    return rest >= 0.5 ? i + 1 : rest <= -0.5 ? i - 1 : i;
}

// A sample of the inverse DCT as a plane byte: rounded, clamped to -128 to
// 127 and moved up by 128.
uint8_t SampleByte(double s) {
    if (s <= -128.5) return 0;
    if (s >= 127.5) return 255;
    return static_cast<uint8_t>(RoundHalfAway(s) + 128);
}

// T.81 EXTEND: s bits of v as a signed difference.
int32_t Extend(uint32_t v, int s) {
    if (s == 0) return 0;
    const int32_t value = static_cast<int32_t>(v);
    return value < (1 << (s - 1)) ? value - (1 << s) + 1 : value;
}

constexpr double kSqrt2 = 1.4142135623730951;

// One 8-point inverse DCT: out[x] = 0.5 (in[0] / sqrt 2 + sum over u of
// in[u] cos((2x + 1) u pi / 16)). Zero terms add nothing to a sum, so they
// are left out; the loop over x is the inner one so that it vectorises.
void Idct1D8(const double* in, double* out) {
    const CosTable& cos = Cos();
    double acc[8];
    for (int x = 0; x < 8; ++x) acc[x] = in[0] / kSqrt2;
    for (int u = 1; u < 8; ++u) {
        if (in[u] == 0) continue;
        for (int x = 0; x < 8; ++x) acc[x] += in[u] * cos.c[u][x];
    }
    for (int x = 0; x < 8; ++x) out[x] = 0.5 * acc[x];
}

// The two-dimensional inverse DCT of a block in natural order: Idct1D8 over
// the eight rows, then over the eight columns. The column transforms run
// side by side (the same sums, term by term), skipping rows that are zero.
void InverseDct(const double* block, double* samples) {
    const CosTable& cos = Cos();
    double rows[64];
    bool nonzero[8];
    for (int y = 0; y < 8; ++y) {
        const double* in = block + 8 * y;
        nonzero[y] = std::any_of(in, in + 8, [](double v) { return v != 0; });
        if (nonzero[y])
            Idct1D8(in, rows + 8 * y);
        else
            std::fill(rows + 8 * y, rows + 8 * y + 8, 0.0);
    }
    for (int y = 0; y < 8; ++y) {
        double acc[8];
        for (int x = 0; x < 8; ++x) acc[x] = rows[x] / kSqrt2;
        for (int v = 1; v < 8; ++v) {
            if (!nonzero[v]) continue;
            const double c = cos.c[v][y];
            for (int x = 0; x < 8; ++x) acc[x] += rows[8 * v + x] * c;
        }
        for (int x = 0; x < 8; ++x) samples[8 * y + x] = 0.5 * acc[x];
    }
}

// Decodes one 8 x 8 block into the component plane at block (blockRow,
// blockCol); false when a code cannot be resolved.
bool DecodeBlock(BitReader& reader, Comp& comp, const HuffTable& dc, const HuffTable& ac,
                 const QuantTable& quant, int32_t blockRow, int32_t blockCol) {
    int32_t coef[64] = {};
    const int s0 = HuffDecode(reader, dc);
    if (s0 < 0 || s0 > 16) return false;
    // The predictor of hostile data may run past 32 bits: wrap, do not overflow.
    comp.dcPred = static_cast<int32_t>(static_cast<uint32_t>(comp.dcPred) +
                                       static_cast<uint32_t>(Extend(reader.Bits(s0), s0)));
    coef[0] = comp.dcPred;
    int last = 0;  // the last AC coefficient stored
    for (int k = 1; k < 64;) {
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
        coef[k] = Extend(reader.Bits(size), size);
        last = k++;
    }
    const int64_t top = int64_t{8} * blockRow, left = int64_t{8} * blockCol;
    if (top + 8 > int64_t{8} * comp.blockRows || left + 8 > comp.stride) return true;
    uint8_t* dst = comp.plane.data() + static_cast<size_t>(top) * static_cast<size_t>(comp.stride) +
                   static_cast<size_t>(left);
    const double dcValue = static_cast<double>(coef[0]) * quant.values[0];
    if (last == 0) {
        // Only the DC term: both passes give one value, computed as they would.
        const uint8_t v = SampleByte(0.5 * ((0.5 * (dcValue / kSqrt2)) / kSqrt2));
        for (int y = 0; y < 8; ++y, dst += comp.stride) std::fill(dst, dst + 8, v);
        return true;
    }
    double block[64] = {};
    block[0] = dcValue;
    for (int k = 1; k <= last; ++k)
        if (coef[k] != 0) block[kZigzag[k]] = static_cast<double>(coef[k]) * quant.values[k];
    double samples[64];
    InverseDct(block, samples);
    for (int y = 0; y < 8; ++y, dst += comp.stride)
        for (int x = 0; x < 8; ++x) dst[x] = SampleByte(samples[8 * y + x]);
    return true;
}

uint32_t Be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

int32_t CeilDiv(int64_t a, int64_t b) { return static_cast<int32_t>((a + b - 1) / b); }

// Decodes the first scan one row of MCUs (a band) at a time into planes
// that hold that band only, and hands each band's rows to the sink as RGB.
class Decoder {
public:
    // strict: fail when the entropy-coded data run out before the last MCU
    // instead of decoding the rest from made-up zero bits.
    Decoder(const uint8_t* data, size_t size, JpegBandSink& sink, bool strict)
        : data_(data), size_(size), sink_(sink), strict_(strict) {}

    bool Run();

private:
    bool Frame(const uint8_t* p, size_t n);
    bool Huffman(const uint8_t* p, size_t n);
    bool Quant(const uint8_t* p, size_t n);
    bool Scan(const uint8_t* p, size_t n, size_t entropyStart);
    // Converts the band whose first plane rows are the band-th block rows
    // (bandBlockRows_ of each component) and passes it on.
    bool EmitBand(int32_t band);

    const uint8_t* data_;
    size_t size_;
    JpegBandSink& sink_;
    bool strict_;
    int32_t hmax_ = 1, vmax_ = 1;
    int32_t bandLines_ = 8;                     // output rows per band
    std::vector<std::vector<size_t>> columns_;  // per component, the plane column of each output x
    std::string bandRgb_;
    int32_t width_ = 0, height_ = 0;
    bool haveFrame_ = false;
    int32_t restartInterval_ = 0;
    int32_t adobeTransform_ = -1;
    std::vector<Comp> comps_;
    HuffTable dc_[4], ac_[4];
    QuantTable quant_[4];
};

bool Decoder::Run() {
    if (size_ < 4 || data_[0] != 0xFF || data_[1] != 0xD8) return false;
    size_t pos = 2;
    for (;;) {
        while (pos < size_ && data_[pos] != 0xFF) ++pos;
        if (pos + 1 >= size_) return false;
        const uint8_t marker = data_[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD9) return false;  // end of image before any scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;
            continue;
        }
        if (size_ - pos < 4) return false;
        const uint32_t length = Be16(data_ + pos + 2);
        if (length < 2 || size_ - pos - 2 < length) return false;
        const uint8_t* payload = data_ + pos + 4;
        const size_t n = length - 2;
        const size_t next = pos + 2 + length;
        switch (marker) {
            case 0xC0:
            case 0xC1:
                if (!Frame(payload, n)) return false;
                break;
            case 0xC2:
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
                return false;  // progressive, lossless, differential or arithmetic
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
            case 0xDA:
                // Only the first scan is read: later scans and the end are never looked at.
                return Scan(payload, n, next);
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
    if ((count != 1 && count != 3) || n < 6 + 3 * static_cast<size_t>(count)) return false;
    std::vector<Comp> comps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t* c = p + 6 + 3 * i;
        comps[i].id = c[0];
        comps[i].h = c[1] >> 4;
        comps[i].v = c[1] & 15;
        comps[i].quant = c[2];
        if (comps[i].h < 1 || comps[i].h > 4 || comps[i].v < 1 || comps[i].v > 4 || comps[i].quant > 3)
            return false;
    }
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

bool Decoder::Scan(const uint8_t* p, size_t n, size_t entropyStart) {
    if (!haveFrame_ || width_ < 1 || n == 0) return false;
    const size_t count = p[0];
    // Components coded in separate scans are not supported: the one scan
    // holds them all.
    if (count != comps_.size() || n < 2 * count + 4) return false;
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = p + 1 + 2 * i;
        const auto found =
            std::find_if(comps_.begin(), comps_.end(), [&](const Comp& c) { return c.id == e[0]; });
        if (found == comps_.end()) return false;
        const int dc = e[1] >> 4, ac = e[1] & 15;
        if (dc > 3 || ac > 3) return false;
        found->dcTable = dc;
        found->acTable = ac;
        order[i] = static_cast<size_t>(found - comps_.begin());
    }
    const uint8_t* tail = p + 1 + 2 * count;
    if (tail[0] != 0 || tail[1] != 63 || tail[2] != 0) return false;

    for (const Comp& c : comps_) {
        hmax_ = std::max(hmax_, c.h);
        vmax_ = std::max(vmax_, c.v);
    }
    const int32_t mcusAcross = CeilDiv(width_, 8 * hmax_);
    const int32_t mcusDown = CeilDiv(height_, 8 * vmax_);
    // A single component is coded block row by block row, each of 8 output
    // rows (its factors are the largest); interleaved ones by MCU rows.
    bandLines_ = count == 1 ? 8 : 8 * vmax_;
    for (Comp& c : comps_) {
        if (!quant_[c.quant].defined) return false;
        // At most 4 x 8192 blocks of 8 across: the products fit.
        c.blocksPerLine = c.h * mcusAcross;
        c.blockRows = count == 1 ? 1 : c.v;
        c.stride = 8 * c.blocksPerLine;
        c.dcPred = 0;
    }
    for (size_t i : order)
        if (!dc_[comps_[i].dcTable].defined || !ac_[comps_[i].acTable].defined) return false;
    if (!sink_.Start(width_, height_)) return false;
    for (Comp& c : comps_)
        c.plane.assign(
            CheckedMul<size_t>(size_t{8} * static_cast<size_t>(c.stride), static_cast<size_t>(c.blockRows)),
            128);
    const size_t w = static_cast<size_t>(width_);
    columns_.assign(comps_.size(), std::vector<size_t>(w));
    for (size_t i = 0; i < comps_.size(); ++i)
        for (size_t x = 0; x < w; ++x) columns_[i][x] = static_cast<size_t>(comps_[i].h) * x / hmax_;
    bandRgb_.assign(CheckedMul<size_t>(w * 3, static_cast<size_t>(bandLines_)), '\0');

    BitReader reader(data_, size_, entropyStart);
    const int64_t interval = restartInterval_;
    if (count == 1) {
        Comp& c = comps_[order[0]];
        const int32_t across = CeilDiv(CeilDiv(int64_t{width_} * c.h, hmax_), 8);
        const int32_t down = CeilDiv(CeilDiv(int64_t{height_} * c.v, vmax_), 8);
        int64_t index = 0;
        for (int32_t row = 0; row < down; ++row) {
            for (int32_t col = 0; col < across; ++col, ++index) {
                if (interval > 0 && index > 0 && index % interval == 0) {
                    if (!reader.SyncRestart()) return false;
                    c.dcPred = 0;
                }
                if (strict_ && reader.Exhausted()) return false;
                if (!DecodeBlock(reader, c, dc_[c.dcTable], ac_[c.acTable], quant_[c.quant], 0, col))
                    return false;
            }
            if (!EmitBand(row)) return false;
        }
        return true;
    }
    int64_t index = 0;
    for (int32_t my = 0; my < mcusDown; ++my) {
        for (int32_t mx = 0; mx < mcusAcross; ++mx, ++index) {
            if (interval > 0 && index > 0 && index % interval == 0) {
                if (!reader.SyncRestart()) return false;
                for (Comp& c : comps_) c.dcPred = 0;
            }
            if (strict_ && reader.Exhausted()) return false;
            for (size_t i : order) {
                Comp& c = comps_[i];
                for (int32_t v = 0; v < c.v; ++v)
                    for (int32_t h = 0; h < c.h; ++h)
                        if (!DecodeBlock(reader, c, dc_[c.dcTable], ac_[c.acTable], quant_[c.quant], v,
                                         mx * c.h + h))
                            return false;
            }
        }
        if (!EmitBand(my)) return false;
    }
    return true;
}

uint8_t ClampByte(double v) {
    if (v < 0.5) return 0;
    if (v >= 254.5) return 255;
    return static_cast<uint8_t>(RoundHalfAway(v));
}

// R = Y + 1.402 (Cr - 128), G = Y - 0.344136 (Cb - 128) - 0.714136 (Cr - 128),
// B = Y + 1.772 (Cb - 128): the products, taken from tables.
struct YccTables {
    double crToR[256], cbToG[256], crToG[256], cbToB[256];
    YccTables() {
        for (int v = 0; v < 256; ++v) {
            crToR[v] = 1.402 * (v - 128.0);
            cbToG[v] = 0.344136 * (v - 128.0);
            crToG[v] = 0.714136 * (v - 128.0);
            cbToB[v] = 1.772 * (v - 128.0);
        }
    }
};

const YccTables& Ycc() {
    static const YccTables tables;
    return tables;
}

bool Decoder::EmitBand(int32_t band) {
    const size_t w = static_cast<size_t>(width_);
    const int64_t first = int64_t{band} * bandLines_;
    const int64_t last = std::min<int64_t>(first + bandLines_, height_);
    if (first >= last) return true;
    auto* out = reinterpret_cast<uint8_t*>(bandRgb_.data());
    // Nearest neighbours: output row y reads plane row v * y / vmax, whose
    // band starts at plane row 8 * blockRows * band.
    auto planeRow = [&](const Comp& c, int64_t y) {
        const int64_t row = int64_t{c.v} * y / vmax_ - int64_t{8} * c.blockRows * band;
        return c.plane.data() + static_cast<size_t>(row) * static_cast<size_t>(c.stride);
    };
    if (comps_.size() == 1) {
        const Comp& c = comps_[0];
        for (int64_t y = first; y < last; ++y) {
            const uint8_t* row = planeRow(c, y);
            for (size_t x = 0; x < w; ++x, out += 3) out[0] = out[1] = out[2] = row[columns_[0][x]];
        }
    } else {
        const bool asRgb =
            adobeTransform_ == 0 || (comps_[0].id == 'R' && comps_[1].id == 'G' && comps_[2].id == 'B');
        const YccTables& t = Ycc();
        for (int64_t y = first; y < last; ++y) {
            const uint8_t* row[3];
            for (size_t i = 0; i < 3; ++i) row[i] = planeRow(comps_[i], y);
            for (size_t x = 0; x < w; ++x, out += 3) {
                const uint8_t a = row[0][columns_[0][x]], b = row[1][columns_[1][x]],
                              c = row[2][columns_[2][x]];
                if (asRgb) {
                    out[0] = a;
                    out[1] = b;
                    out[2] = c;
                    continue;
                }
                out[0] = ClampByte(a + t.crToR[c]);
                out[1] = ClampByte(a - t.cbToG[b] - t.crToG[c]);
                out[2] = ClampByte(a + t.cbToB[b]);
            }
        }
    }
    return sink_.Rows(static_cast<int32_t>(first), static_cast<int32_t>(last - first),
                      reinterpret_cast<const uint8_t*>(bandRgb_.data()));
}

// Collects the bands into one picture for DecodeImageRGB.
class WholeImage : public JpegBandSink {
public:
    explicit WholeImage(std::string& rgb) : rgb_(rgb) {}
    bool Start(int32_t width, int32_t height) override {
        width_ = width;
        height_ = height;
        // Reserved, not filled: pages are touched only as rows arrive.
        rgb_.reserve(CheckedMul<size_t>(CheckedMul<size_t>(static_cast<size_t>(width), 3),
                                        static_cast<size_t>(height)));
        return true;
    }
    bool Rows(int32_t, int32_t rows, const uint8_t* rgb) override {
        rgb_.append(reinterpret_cast<const char*>(rgb),
                    static_cast<size_t>(width_) * 3 * static_cast<size_t>(rows));
        return true;
    }
    int32_t width_ = 0, height_ = 0;

private:
    std::string& rgb_;
};

}  // namespace

bool DecodeImageRGB(const std::string& jpeg, int32_t& width, int32_t& height, std::string& rgb,
                    const std::string&) {
    width = height = 0;
    rgb.clear();
    WholeImage whole(rgb);
    Decoder decoder(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), whole, false);
    if (decoder.Run() &&
        rgb.size() == static_cast<size_t>(whole.width_) * 3 * static_cast<size_t>(whole.height_)) {
        width = whole.width_;
        height = whole.height_;
        return true;
    }
    width = height = 0;
    rgb.clear();
    return false;
}

bool DecodeJpegBands(const uint8_t* data, size_t size, JpegBandSink& sink) {
    if (data == nullptr) return false;
    Decoder decoder(data, size, sink, true);
    return decoder.Run();
}

}  // namespace zorva
