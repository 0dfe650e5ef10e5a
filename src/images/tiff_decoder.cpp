// TIFF pages: bilevel (kept at one bit per pixel), grey, palette, RGB, RGBA and CMYK in strips or tiles,
// uncompressed, LZW, Deflate, PackBits, fax-coded, or one self-contained JPEG
// stream taken over unchanged. Every offset and count comes from the file,
// so each read is checked against the buffer and every size is computed in
// 64 bits and held to the one pixel limit before anything is allocated.

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/flate.h"
#include "foundation/lzw.h"
#include "foundation/large_pages.h"
#include "foundation/number_text.h"
#include "images/ccitt.h"
#include "images/image_loader.h"
#include "images/png_decoder.h"

namespace zorva {
namespace {

// The fields of one directory that the decoder uses, with their defaults.
struct TiffTags {
    uint32_t width = 0;
    uint32_t height = 0;
    // Writers leave the tag out at one bit per sample, its standard default.
    uint32_t bitsPerSample = 1;
    uint32_t compression = 1;
    uint32_t photometric = 1;
    uint32_t samplesPerPixel = 1;
    uint32_t planar = 1;
    uint32_t t4Options = 0;
    uint32_t resolutionUnit = 2;
    uint32_t predictor = 1;
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    uint32_t rowsPerStrip = UINT32_MAX;  // the whole image in one strip
    double xResolution = 0;
    double yResolution = 0;
    std::vector<uint32_t> stripOffsets;
    std::vector<uint32_t> stripByteCounts;
    std::vector<uint32_t> colorMap;
    std::vector<uint32_t> tileOffsets;
    std::vector<uint32_t> tileByteCounts;
};

// Reads in the file's byte order; anything outside the buffer reads as 0.
struct TiffBytes {
    const uint8_t* p;
    uint64_t n;
    bool little;

    bool Has(uint64_t offset, uint64_t count) const { return offset <= n && count <= n - offset; }
    uint32_t U16(uint64_t at) const {
        if (!Has(at, 2)) return 0;
        return little ? uint32_t{p[at]} | uint32_t{p[at + 1]} << 8
                      : uint32_t{p[at]} << 8 | uint32_t{p[at + 1]};
    }
    uint32_t U32(uint64_t at) const {
        if (!Has(at, 4)) return 0;
        const uint32_t b0 = p[at], b1 = p[at + 1], b2 = p[at + 2], b3 = p[at + 3];
        return little ? b0 | b1 << 8 | b2 << 16 | b3 << 24 : b0 << 24 | b1 << 16 | b2 << 8 | b3;
    }
};

uint64_t ElementSize(uint32_t type) {
    switch (type) {
        case 3:
            return 2;
        case 4:
            return 4;
        case 5:
            return 8;
        default:
            return 1;
    }
}

// The entry at `entry`: one value from its value field.
uint32_t SingleValue(const TiffBytes& in, uint64_t entry) {
    const uint32_t type = in.U16(entry + 2);
    if (type == 1) return in.Has(entry + 8, 1) ? in.p[entry + 8] : 0;
    if (type == 3) return in.U16(entry + 8);
    return in.U32(entry + 8);
}

// Every element of the entry, from its value field when they fit there;
// empty when they do not all lie in the buffer. The count is bounded by the
// buffer before anything is allocated.
std::vector<uint32_t> ArrayValue(const TiffBytes& in, uint64_t entry) {
    const uint32_t type = in.U16(entry + 2);
    const uint64_t count = in.U32(entry + 4);
    const uint64_t size = ElementSize(type);
    const uint64_t total = count * size;  // both below 2^32: no overflow
    const uint64_t start = total <= 4 ? entry + 8 : in.U32(entry + 8);
    std::vector<uint32_t> values;
    if (count == 0 || !in.Has(start, total)) return values;
    values.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        if (type == 4)
            values.push_back(in.U32(start + 4 * i));
        else if (type == 3)
            values.push_back(in.U16(start + 2 * i));
        else
            values.push_back(in.p[start + i * size]);
    }
    return values;
}

// A rational at the offset in the value field; false when it cannot be read.
bool RationalValue(const TiffBytes& in, uint64_t entry, double& value) {
    const uint64_t at = in.U32(entry + 8);
    if (!in.Has(at, 8)) return false;
    const uint32_t den = in.U32(at + 4);
    if (den == 0) return false;
    value = static_cast<double>(in.U32(at)) / den;
    return true;
}

void ReadTags(const TiffBytes& in, uint64_t ifd, uint32_t count, TiffTags& t) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t e = ifd + 2 + uint64_t{12} * i;
        switch (in.U16(e)) {
            case 256:
                t.width = SingleValue(in, e);
                break;
            case 257:
                t.height = SingleValue(in, e);
                break;
            case 258: {
                const auto bits = ArrayValue(in, e);
                t.bitsPerSample = bits.empty() ? 1 : bits[0];
                break;
            }
            case 259:
                t.compression = SingleValue(in, e);
                break;
            case 262:
                t.photometric = SingleValue(in, e);
                break;
            case 273:
                t.stripOffsets = ArrayValue(in, e);
                break;
            case 277:
                t.samplesPerPixel = SingleValue(in, e);
                break;
            case 278:
                t.rowsPerStrip = SingleValue(in, e);
                break;
            case 279:
                t.stripByteCounts = ArrayValue(in, e);
                break;
            case 282:
                RationalValue(in, e, t.xResolution);
                break;
            case 283:
                RationalValue(in, e, t.yResolution);
                break;
            case 284:
                t.planar = SingleValue(in, e);
                break;
            case 292:
                t.t4Options = SingleValue(in, e);
                break;
            case 296:
                t.resolutionUnit = SingleValue(in, e);
                break;
            case 317:
                t.predictor = SingleValue(in, e);
                break;
            case 320:
                t.colorMap = ArrayValue(in, e);
                break;
            case 322:
                t.tileWidth = SingleValue(in, e);
                break;
            case 323:
                t.tileLength = SingleValue(in, e);
                break;
            case 324:
                t.tileOffsets = ArrayValue(in, e);
                break;
            case 325:
                t.tileByteCounts = ArrayValue(in, e);
                break;
            default:
                break;  // ExtraSamples and the rest change nothing here
        }
    }
}

float Dpi(double value, uint32_t unit) {
    if (unit == 3) value *= 2.54;
    return static_cast<float>(RoundHalfEven(value));
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Deflate strips up to this size inflate whole by libdeflate; a larger one
// (a page in one strip) streams through zlib, so memory stays near the page.
constexpr uint64_t kMaxWholeStrip = uint64_t{4} << 20;
// A deflate stream gives at most 1032 bytes per byte it holds.
constexpr uint64_t kMaxInflateRatio = 1032;

// The decoded bytes of one strip or tile, handed out as they are asked for:
// Deflate and PackBits inflate only what is read, so a strip whose data end
// early fails before its rows cost memory. LZW strips are decoded whole, up
// to the bytes they may give, and so are small Deflate strips that inflate
// to no more than the `expect`ed bytes (else they stream after all).
class StripSource {
public:
    StripSource(uint32_t compression, const uint8_t* p, uint64_t n, uint64_t limit, uint64_t expect)
        : compression_(compression), p_(p), n_(n) {
        if (compression == 5) {
            whole_ = LzwDecode(std::string(reinterpret_cast<const char*>(p), n), 1, limit);
            wholeReady_ = true;
        } else if (compression == 8 || compression == 32946) {
            expect = std::min(expect, limit);
            if (expect <= kMaxWholeStrip && expect <= n * kMaxInflateRatio + 1024) InflateWhole(expect);
            if (!wholeReady_) inflating_ = inflateInit(&zs_) == Z_OK;
        }
    }
    ~StripSource() {
        if (inflating_) inflateEnd(&zs_);
    }
    StripSource(const StripSource&) = delete;
    StripSource& operator=(const StripSource&) = delete;

    // Up to count bytes into dst; fewer only when the strip has no more.
    uint64_t Read(uint8_t* dst, uint64_t count) {
        if (wholeReady_)
            return Copy(reinterpret_cast<const uint8_t*>(whole_.data()), whole_.size(), dst, count);
        switch (compression_) {
            case 8:
            case 32946:
                return Inflate(dst, count);
            case 32773:
                return Unpack(dst, count);
            default:
                return Copy(p_, n_, dst, count);
        }
    }

private:
    // One decompressor per thread, kept: strips come by the hundred.
    static libdeflate_decompressor* Decompressor() {
        thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(
            libdeflate_alloc_decompressor());
        return d.get();
    }

    void InflateWhole(uint64_t expect) {
        libdeflate_decompressor* d = Decompressor();
        if (d == nullptr || expect == 0) return;
        whole_.resize(expect);
        size_t made = 0;
        if (libdeflate_zlib_decompress(d, p_, n_, whole_.data(), whole_.size(), &made) ==
            LIBDEFLATE_SUCCESS) {
            whole_.resize(made);
            wholeReady_ = true;
        } else {
            std::string().swap(whole_);
        }
    }

    uint64_t Copy(const uint8_t* from, uint64_t size, uint8_t* dst, uint64_t count) {
        const uint64_t take = std::min(count, size - std::min(size, pos_));
        if (take > 0) std::memcpy(dst, from + pos_, take);
        pos_ += take;
        return take;
    }

    uint64_t Inflate(uint8_t* dst, uint64_t count) {
        uint64_t done = 0;
        while (inflating_ && !ended_ && done < count) {
            // zlib counts in 32-bit units: the input and the room go in pieces.
            if (zs_.avail_in == 0 && pos_ < n_) {
                const uint64_t piece = std::min<uint64_t>(n_ - pos_, UINT32_MAX);
                zs_.next_in = const_cast<Bytef*>(p_ + pos_);
                zs_.avail_in = static_cast<uInt>(piece);
                pos_ += piece;
            }
            const uint64_t room = std::min<uint64_t>(count - done, UINT32_MAX);
            zs_.next_out = dst + done;
            zs_.avail_out = static_cast<uInt>(room);
            const int ret = inflate(&zs_, Z_NO_FLUSH);
            done += room - zs_.avail_out;
            if (ret == Z_STREAM_END || (ret != Z_OK && ret != Z_BUF_ERROR)) ended_ = true;
            // No progress and no input left: the data are cut short.
            if (ret == Z_BUF_ERROR && zs_.avail_in == 0 && pos_ >= n_) ended_ = true;
        }
        return done;
    }

    // PackBits: a header byte n < 128 copies n + 1 bytes, n > 128 repeats the
    // next byte 257 - n times, 128 is skipped. A run may span reads.
    uint64_t Unpack(uint8_t* dst, uint64_t count) {
        uint64_t done = 0;
        while (done < count) {
            if (runLeft_ == 0) {
                if (pos_ >= n_) break;
                const int8_t header = static_cast<int8_t>(p_[pos_++]);
                if (header >= 0) {
                    literal_ = true;
                    runLeft_ = std::min<uint64_t>(uint64_t(header) + 1, n_ - pos_);
                } else if (header != -128) {
                    if (pos_ >= n_) break;
                    literal_ = false;
                    runByte_ = p_[pos_++];
                    runLeft_ = static_cast<uint64_t>(1 - header);
                }
                continue;
            }
            const uint64_t take = std::min(runLeft_, count - done);
            if (literal_) {
                std::memcpy(dst + done, p_ + pos_, take);
                pos_ += take;
            } else {
                std::memset(dst + done, runByte_, take);
            }
            runLeft_ -= take;
            done += take;
        }
        return done;
    }

    uint32_t compression_;
    const uint8_t* p_;
    uint64_t n_;
    uint64_t pos_ = 0;
    std::string whole_;
    bool wholeReady_ = false;
    z_stream zs_{};
    bool inflating_ = false;
    bool ended_ = false;
    uint64_t runLeft_ = 0;
    bool literal_ = false;
    uint8_t runByte_ = 0;
};

// A JPEG stream whose tables live in the directory instead (abbreviated
// strips) cannot be embedded alone: viewers could not decode it. Its
// quantisation tables must come before its first scan.
bool HasOwnQuantTables(const uint8_t* p, uint64_t n) {
    uint64_t pos = 2;
    while (pos + 4 <= n) {
        if (p[pos] != 0xFF) return false;
        const uint8_t marker = p[pos + 1];
        if (marker == 0xDB) return true;
        if (marker == 0xDA || marker == 0xD9) return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8) || marker == 0xFF) {
            pos += marker == 0xFF ? 1 : 2;
            continue;
        }
        pos += 2 + (uint64_t{p[pos + 2]} << 8 | p[pos + 3]);
    }
    return false;
}

// Each strip of a fax page is coded on its own (2-D coding restarts from a
// white reference row), so every strip decodes separately into its rows,
// packed at one bit per pixel as they come.
bool LoadFax(const TiffBytes& in, const TiffTags& t, ZorvaLoadedImage& image) {
    if (t.stripOffsets.empty() || t.stripByteCounts.empty()) return false;
    const auto w = static_cast<int32_t>(t.width), h = static_cast<int32_t>(t.height);
    // A single strip, or a RowsPerStrip of 0, holds the whole page.
    const uint32_t perStrip = t.stripOffsets.size() == 1 || t.rowsPerStrip == 0 ? t.height : t.rowsPerStrip;
    std::string out;
    ReserveLarge(out, (uint64_t{t.width} + 7) / 8 * t.height);
    uint32_t row = 0;
    for (size_t i = 0; row < t.height; ++i) {
        if (i >= t.stripOffsets.size() || i >= t.stripByteCounts.size()) return false;
        if (!in.Has(t.stripOffsets[i], t.stripByteCounts[i])) return false;
        const uint8_t* strip = in.p + t.stripOffsets[i];
        const uint64_t length = t.stripByteCounts[i];
        const auto rows = static_cast<int32_t>(std::min<uint32_t>(perStrip, t.height - row));
        bool ok = false;
        if (t.compression == 2)
            ok = FaxDecodePacked(strip, length, w, rows, 0, false, true, out);
        else if (t.compression == 3)
            ok = FaxDecodePacked(strip, length, w, rows, static_cast<int32_t>(t.t4Options & 1), false, false,
                                 out);
        else
            ok = FaxDecodePacked(strip, length, w, rows, -1, false, false, out);
        if (!ok) return false;
        row += static_cast<uint32_t>(rows);
    }
    // Fax codes call set bits black, grey samples call them white. A page
    // that says 0 is black shows the coded bits white, as every reader of
    // such files does, so only the usual white-is-zero page is inverted.
    if (t.photometric != 1)
        for (char& c : out) c = static_cast<char>(~c);
    image.data = std::move(out);
    image.width = w;
    image.height = h;
    image.components = 1;
    image.bitsPerComponent = 1;
    image.encoding = 0;
    return true;
}

bool LoadTiffJpeg(const TiffBytes& in, const TiffTags& t, ZorvaLoadedImage& image) {
    uint64_t offset = 0, count = 0;
    if (t.tileOffsets.size() == 1 && t.tileByteCounts.size() == 1) {
        offset = t.tileOffsets[0];
        count = t.tileByteCounts[0];
    } else if (t.stripOffsets.size() == 1 && t.stripByteCounts.size() == 1) {
        offset = t.stripOffsets[0];
        count = t.stripByteCounts[0];
    } else {
        return false;
    }
    if (!in.Has(offset, count) || count < 4) return false;
    const uint8_t* jpeg = in.p + offset;
    if (jpeg[0] != 0xFF || jpeg[1] != 0xD8 || !HasOwnQuantTables(jpeg, count)) return false;
    return LoadJpeg(jpeg, count, image);
}

// How the decoded samples of a page are kept: bilevel grey packed at one
// bit (1 white, as PDF reads one-bit grey), palette pages as RGB, four
// samples that are not CMYK as RGB with alpha, the rest as 8-bit samples.
enum class OutForm { kPacked, kPalette, kRgbAlpha, kPlain };

// Turns raw rows, in the file's layout, into the page's samples, growing
// the output only as rows arrive.
class PageWriter {
public:
    PageWriter(const TiffTags& t, bool little, OutForm form, uint64_t outComponents)
        : t_(t), little_(little), form_(form), spp_(t.samplesPerPixel), bps_(t.bitsPerSample) {
        const uint64_t w = t.width;
        outRowBytes_ = form == OutForm::kPacked ? (w + 7) / 8 : w * outComponents;
        invert_ = spp_ == 1 && t.photometric == 0;
        paletteCount_ = t.colorMap.size() / 3;
    }

    // Rows up to `rows` exist, white or black as zero bytes make them, ready
    // to be written. The whole page is reserved once, which costs address
    // space only: pages of memory are touched as rows are written.
    void EnsureRows(uint64_t rows) {
        const uint64_t bytes = rows * outRowBytes_;
        if (out.size() >= bytes) return;
        if (!reserved_) {
            reserved_ = true;
            ReserveLarge(out, outRowBytes_ * t_.height);
            if (form_ == OutForm::kRgbAlpha) ReserveLarge(alpha, uint64_t{t_.width} * t_.height);
        }
        out.resize(bytes, '\0');
        if (form_ == OutForm::kRgbAlpha) alpha.resize(rows * t_.width, '\0');
    }

    // count pixels of row y from x0 on, from raw samples of the given plane
    // (all samples of a pixel when the page is not planar).
    void Emit(const uint8_t* raw, uint64_t plane, uint64_t x0, uint64_t count, uint64_t y) {
        EmitTo(out.data() + y * outRowBytes_, alpha.data() + (form_ == OutForm::kRgbAlpha ? y * t_.width : 0),
               raw, plane, x0, count);
    }

    // The next row of a page that is not planar, whole: appended without
    // zero-filling the output first, through a row of scratch unless the
    // file's bytes are the samples.
    void AppendRow(const uint8_t* raw) {
        if (!reserved_) {
            reserved_ = true;
            ReserveLarge(out, outRowBytes_ * t_.height);
            if (form_ == OutForm::kRgbAlpha) ReserveLarge(alpha, uint64_t{t_.width} * t_.height);
        }
        if (form_ == OutForm::kPlain && bps_ == 8 && !invert_) {
            out.append(reinterpret_cast<const char*>(raw), outRowBytes_);
            return;
        }
        scratch_.resize(outRowBytes_);
        if (form_ == OutForm::kRgbAlpha) alphaScratch_.resize(t_.width);
        EmitTo(scratch_.data(), alphaScratch_.data(), raw, 0, 0, t_.width);
        out.append(scratch_.data(), scratch_.size());
        alpha.append(alphaScratch_.data(), alphaScratch_.size());
    }

    // Into `row` (and `alphaRow`, one byte per pixel of the row).
    void EmitTo(char* row, char* alphaRow, const uint8_t* raw, uint64_t plane, uint64_t x0, uint64_t count) {
        const bool planar = t_.planar == 2;
        if (form_ == OutForm::kPacked) {
            if (x0 % 8 == 0) {
                // Whole bytes: the file's bits are the samples.
                const uint64_t bytes = (count + 7) / 8;
                std::memcpy(row + x0 / 8, raw, bytes);
                if (invert_)
                    for (uint64_t i = 0; i < bytes; ++i)
                        row[x0 / 8 + i] = static_cast<char>(~row[x0 / 8 + i]);
                return;
            }
            for (uint64_t i = 0; i < count; ++i) {
                const uint64_t x = x0 + i;
                const uint32_t bit = ((raw[i / 8] >> (7 - i % 8)) & 1) ^ (invert_ ? 1 : 0);
                const char mask = static_cast<char>(0x80 >> (x % 8));
                row[x / 8] = static_cast<char>(bit ? row[x / 8] | mask : row[x / 8] & ~mask);
            }
            return;
        }
        if (form_ == OutForm::kPlain && bps_ == 8 && !planar && !invert_) {
            std::memcpy(row + x0 * spp_, raw, count * spp_);
            return;
        }
        const uint64_t first = planar ? plane : 0;
        const uint64_t last = planar ? plane + 1 : spp_;
        const uint64_t perPixel = planar ? 1 : spp_;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t x = x0 + i;
            for (uint64_t c = first; c < last; ++c) {
                const uint32_t v = Raw(raw, i * perPixel + (c - first));
                switch (form_) {
                    case OutForm::kPalette: {
                        uint64_t index = bps_ == 16 ? 0 : v;
                        if (index >= paletteCount_) index = 0;
                        char* px = row + x * 3;
                        px[0] = char(t_.colorMap[index] / 256);
                        px[1] = char(t_.colorMap[paletteCount_ + index] / 256);
                        px[2] = char(t_.colorMap[2 * paletteCount_ + index] / 256);
                        break;
                    }
                    case OutForm::kRgbAlpha:
                        if (c < 3)
                            row[x * 3 + c] = char(Widen(v));
                        else
                            alphaRow[x] = char(Widen(v));
                        break;
                    default: {
                        const uint8_t s = Widen(v);
                        row[x * spp_ + c] = char(invert_ ? 255 - s : s);
                        break;
                    }
                }
            }
        }
    }

    std::string out;
    std::string alpha;

private:
    // Sample `index` of a raw row as the file stores it.
    uint32_t Raw(const uint8_t* raw, uint64_t index) const {
        switch (bps_) {
            case 1:
                return (raw[index / 8] >> (7 - index % 8)) & 1;
            case 4:
                return (raw[index / 2] >> (index % 2 == 0 ? 4 : 0)) & 15;
            case 8:
                return raw[index];
            default:
                // The most significant byte of the 16-bit value.
                return raw[2 * index + (little_ ? 1 : 0)];
        }
    }
    uint8_t Widen(uint32_t v) const { return uint8_t(bps_ == 1 ? (v ? 255 : 0) : bps_ == 4 ? v * 17 : v); }

    const TiffTags& t_;
    bool little_;
    OutForm form_;
    uint64_t spp_;
    uint64_t bps_;
    uint64_t outRowBytes_ = 0;
    bool invert_ = false;
    uint64_t paletteCount_ = 0;
    bool reserved_ = false;
    std::vector<char> scratch_, alphaScratch_;
};

// Horizontal differencing undone in one raw row, 8 or 16 bits.
void UndoPredictor(const TiffTags& t, bool little, uint64_t step, uint8_t* r) {
    if (t.bitsPerSample == 8) {
        for (uint64_t i = step; i < uint64_t{t.width} * step; ++i) r[i] = uint8_t(r[i] + r[i - step]);
    } else if (t.bitsPerSample == 16) {
        const auto get = [&](uint64_t s) {
            return little ? uint32_t{r[2 * s]} | uint32_t{r[2 * s + 1]} << 8
                          : uint32_t{r[2 * s]} << 8 | uint32_t{r[2 * s + 1]};
        };
        for (uint64_t s = step; s < uint64_t{t.width} * step; ++s) {
            const uint32_t v = (get(s) + get(s - step)) & 0xFFFF;
            r[2 * s] = uint8_t(little ? v : v >> 8);
            r[2 * s + 1] = uint8_t(little ? v >> 8 : v);
        }
    }
}

// Strips read as one stream of rows, planes one after another: a row may
// run on into the next strip, and strips past the last row add nothing.
bool DecodeStrips(const TiffBytes& in, const TiffTags& t, uint64_t planes, uint64_t perPixel,
                  PageWriter& page) {
    const auto& offsets = t.stripOffsets;
    const auto& counts = t.stripByteCounts;
    if (offsets.empty() || offsets.size() != counts.size()) return false;
    for (size_t i = 0; i < offsets.size(); ++i)
        if (!in.Has(offsets[i], counts[i])) return false;
    const uint64_t rowBytes = (perPixel * t.bitsPerSample * t.width + 7) / 8;
    const uint64_t totalRows = planes * t.height;
    // The most a strip can be asked for: everything still missing.
    const auto limitFrom = [&](uint64_t row) { return (totalRows - row) * rowBytes; };
    // Not zero-filled: a row claimed by a few bytes costs no memory until
    // its data arrive.
    const std::unique_ptr<uint8_t[]> raw(new uint8_t[rowBytes]);
    size_t strip = 0;
    // What one strip should give, by RowsPerStrip (0 or absent: everything).
    const uint64_t stripBytes =
        (t.rowsPerStrip == 0 ? totalRows : std::min<uint64_t>(t.rowsPerStrip, totalRows)) * rowBytes;
    std::unique_ptr<StripSource> source =
        std::make_unique<StripSource>(t.compression, in.p + offsets[0], counts[0], limitFrom(0), stripBytes);
    for (uint64_t row = 0; row < totalRows; ++row) {
        uint64_t got = 0;
        while (got < rowBytes) {
            got += source->Read(raw.get() + got, rowBytes - got);
            if (got == rowBytes) break;
            if (++strip >= offsets.size()) return false;
            source.reset();
            source = std::make_unique<StripSource>(t.compression, in.p + offsets[strip], counts[strip],
                                                   limitFrom(row) - got, stripBytes);
        }
        if (t.predictor == 2) UndoPredictor(t, in.little, perPixel, raw.get());
        const uint64_t y = row % t.height;
        if (planes == 1) {
            page.AppendRow(raw.get());
        } else {
            page.EnsureRows(y + 1);
            page.Emit(raw.get(), row / t.height, 0, t.width, y);
        }
    }
    return true;
}

bool DecodeTiles(const TiffBytes& in, const TiffTags& t, uint64_t planes, uint64_t perPixel,
                 PageWriter& page) {
    if (t.predictor == 2 || t.tileWidth == 0 || t.tileLength == 0) return false;
    if (uint64_t{t.tileWidth} * t.tileLength > kMaxDecodedPixels) return false;
    const auto& offsets = t.tileOffsets;
    const auto& counts = t.tileByteCounts;
    if (offsets.empty() || offsets.size() != counts.size()) return false;
    const uint64_t across = (uint64_t{t.width} + t.tileWidth - 1) / t.tileWidth;
    const uint64_t down = (uint64_t{t.height} + t.tileLength - 1) / t.tileLength;
    if (offsets.size() < across * down * planes) return false;
    for (uint64_t i = 0; i < across * down * planes; ++i)
        if (!in.Has(offsets[i], counts[i])) return false;
    const uint64_t tileRowBytes = (perPixel * t.bitsPerSample * t.tileWidth + 7) / 8;
    const uint64_t tileBytes = tileRowBytes * t.tileLength;
    const std::unique_ptr<uint8_t[]> raw(new uint8_t[tileRowBytes]);
    for (uint64_t plane = 0; plane < planes; ++plane) {
        for (uint64_t row = 0; row < down; ++row) {
            for (uint64_t col = 0; col < across; ++col) {
                const uint64_t index = plane * across * down + row * across + col;
                StripSource source(t.compression, in.p + offsets[index], counts[index], tileBytes, tileBytes);
                const uint64_t x0 = col * t.tileWidth;
                const uint64_t span = std::min<uint64_t>(t.tileWidth, t.width - x0);
                // Every row of a tile must be there, even those below the page.
                for (uint64_t r = 0; r < t.tileLength; ++r) {
                    if (source.Read(raw.get(), tileRowBytes) < tileRowBytes) return false;
                    const uint64_t y = row * t.tileLength + r;
                    if (y >= t.height) continue;
                    page.EnsureRows(y + 1);
                    page.Emit(raw.get(), plane, x0, span, y);
                }
            }
        }
    }
    return true;
}

bool LoadGeneral(const TiffBytes& in, const TiffTags& t, ZorvaLoadedImage& image) {
    const uint32_t bps = t.bitsPerSample, spp = t.samplesPerPixel;
    if (bps != 1 && bps != 4 && bps != 8 && bps != 16) return false;
    if (spp != 1 && spp != 3 && spp != 4) return false;
    if (t.planar != 1 && t.planar != 2) return false;
    if (bps < 8 && (spp != 1 || t.predictor == 2)) return false;
    if (t.compression != 1 && t.compression != 5 && t.compression != 8 && t.compression != 32946 &&
        t.compression != 32773)
        return false;

    OutForm form = OutForm::kPlain;
    uint64_t outComponents = spp;
    if (t.photometric == 3 && !t.colorMap.empty() && spp == 1) {
        if (t.colorMap.size() < 3) return false;
        form = OutForm::kPalette;
        outComponents = 3;
    } else if (spp == 4 && t.photometric != 5) {
        form = OutForm::kRgbAlpha;
        outComponents = 3;
    } else if (bps == 1) {
        form = OutForm::kPacked;
    }
    const uint64_t planes = t.planar == 2 ? spp : 1;
    const uint64_t perPixel = t.planar == 2 ? 1 : spp;
    PageWriter page(t, in.little, form, outComponents);
    const bool tiled = t.tileWidth > 0 || !t.tileOffsets.empty();
    if (!(tiled ? DecodeTiles(in, t, planes, perPixel, page) : DecodeStrips(in, t, planes, perPixel, page)))
        return false;

    image.data = std::move(page.out);
    if (form == OutForm::kRgbAlpha) {
        image.alpha = std::move(page.alpha);
        image.hasAlpha = true;
    }
    image.components = static_cast<int32_t>(outComponents);
    image.width = static_cast<int32_t>(t.width);
    image.height = static_cast<int32_t>(t.height);
    image.bitsPerComponent = form == OutForm::kPacked ? 1 : 8;
    image.encoding = 0;
    return true;
}

}  // namespace

bool LoadTiff(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image, int32_t pageIndex) {
    image.alpha.clear();
    image.hasAlpha = false;
    if (bytes == nullptr || length < 8 || (bytes[0] != 'I' && bytes[0] != 'M') || bytes[1] != bytes[0])
        return false;
    const TiffBytes in{bytes, length, bytes[0] == 'I'};
    if (in.U16(2) != 42) return false;
    uint64_t ifd = in.U32(4);
    if (!in.Has(ifd, 2)) return false;
    // A chain that comes back to a directory it passed would never end.
    std::unordered_set<uint64_t> seen{ifd};
    for (int32_t page = 0; page < pageIndex; ++page) {
        const uint64_t count = in.U16(ifd);
        const uint64_t link = ifd + 2 + 12 * count;
        if (!in.Has(link, 4)) return false;
        ifd = in.U32(link);
        if (ifd == 0 || !in.Has(ifd, 2) || !seen.insert(ifd).second) return false;
    }
    const uint32_t count = in.U16(ifd);
    if (!in.Has(ifd, 2 + uint64_t{12} * count)) return false;

    TiffTags t;
    ReadTags(in, ifd, count, t);
    if (t.xResolution > 0) image.dpiX = Dpi(t.xResolution, t.resolutionUnit);
    if (t.yResolution > 0) image.dpiY = Dpi(t.yResolution, t.resolutionUnit);
    if (t.width == 0 || t.height == 0) return false;
    // Image sizes must also fit the record's signed fields.
    if (t.width > INT32_MAX || t.height > INT32_MAX || uint64_t{t.width} * t.height > kMaxDecodedPixels)
        return false;

    if (t.compression == 2 || t.compression == 3 || t.compression == 4) return LoadFax(in, t, image);
    if (t.compression == 7) {
        const float dpiX = image.dpiX, dpiY = image.dpiY;
        const bool ok = LoadTiffJpeg(in, t, image);
        image.dpiX = dpiX;
        image.dpiY = dpiY;
        return ok;
    }
    return LoadGeneral(in, t, image);
}

}  // namespace zorva
