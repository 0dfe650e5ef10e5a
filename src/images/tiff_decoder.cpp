// TIFF pages: bilevel, grey, palette, RGB, RGBA and CMYK in strips or tiles,
// uncompressed, LZW, Deflate, PackBits, fax-coded, or one self-contained JPEG
// stream taken over unchanged. Every offset and count comes from the file,
// so each read is checked against the buffer and every size is computed in
// 64 bits and held to the one pixel limit before anything is allocated.

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/flate.h"
#include "foundation/lzw.h"
#include "foundation/number_text.h"
#include "images/ccitt.h"
#include "images/image_loader.h"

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

// PackBits runs, stopping once `limit` bytes are out: later bytes would be
// cut off anyway, and the cap keeps hostile runs from growing memory.
std::string UnpackBits(const uint8_t* p, uint64_t n, uint64_t limit) {
    std::string out;
    uint64_t i = 0;
    while (i < n && out.size() < limit) {
        const int8_t header = static_cast<int8_t>(p[i++]);
        if (header >= 0) {
            const uint64_t take = std::min<uint64_t>(uint64_t(header) + 1, n - i);
            out.append(reinterpret_cast<const char*>(p + i), take);
            i += take;
        } else if (header != -128) {
            if (i >= n) break;
            out.append(static_cast<size_t>(1 - header), static_cast<char>(p[i++]));
        }
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

// One strip or tile decompressed, at most `limit` bytes.
std::string Decompress(uint32_t compression, const uint8_t* p, uint64_t n, uint64_t limit) {
    switch (compression) {
        case 5:
            return LzwDecode(std::string(reinterpret_cast<const char*>(p), n), 1, limit);
        case 8:
        case 32946:
            return FlateDecompress(std::string(reinterpret_cast<const char*>(p), n), limit);
        case 32773:
            return UnpackBits(p, n, limit);
        default:
            return std::string(reinterpret_cast<const char*>(p), std::min(n, limit));
    }
}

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
// white reference row), so every strip decodes separately into its rows.
bool LoadFax(const TiffBytes& in, const TiffTags& t, ZorvaLoadedImage& image) {
    if (t.stripOffsets.empty() || t.stripByteCounts.empty()) return false;
    const auto w = static_cast<int32_t>(t.width), h = static_cast<int32_t>(t.height);
    // A single strip, or a RowsPerStrip of 0, holds the whole page.
    const uint32_t perStrip = t.stripOffsets.size() == 1 || t.rowsPerStrip == 0 ? t.height : t.rowsPerStrip;
    const uint64_t pixels = uint64_t{t.width} * t.height;
    // Fax codes call set bits black; a page that says 0 is black shows those
    // bits white, as every reader of such files does.
    const char coded = t.photometric == 1 ? char(255) : char(0);
    std::string out;
    uint32_t row = 0;
    for (size_t i = 0; row < t.height; ++i) {
        if (i >= t.stripOffsets.size() || i >= t.stripByteCounts.size()) return false;
        if (!in.Has(t.stripOffsets[i], t.stripByteCounts[i])) return false;
        const std::string strip(reinterpret_cast<const char*>(in.p + t.stripOffsets[i]),
                                t.stripByteCounts[i]);
        const auto rows = static_cast<int32_t>(std::min<uint32_t>(perStrip, t.height - row));
        std::string bits;
        if (t.compression == 2)
            bits = G3Decode(strip, w, rows, 0, false, false, true);
        else if (t.compression == 3)
            bits = G3Decode(strip, w, rows, static_cast<int32_t>(t.t4Options & 1), false,
                            (t.t4Options & 4) != 0, false);
        else
            bits = G4Decode(strip, w, rows);
        const uint64_t stripPixels = uint64_t{t.width} * static_cast<uint32_t>(rows);
        if (bits.size() < stripPixels) return false;
        if (out.empty()) out.reserve(pixels);
        for (uint64_t k = 0; k < stripPixels; ++k)
            out.push_back(bits[k] == 0 ? char(255 - uint8_t(coded)) : coded);
        row += static_cast<uint32_t>(rows);
    }
    image.data = std::move(out);
    image.width = w;
    image.height = h;
    image.components = 1;
    image.bitsPerComponent = 8;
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

// Decoded samples, planes one after another, and the layout to read them.
struct Planes {
    uint64_t planes = 1;
    uint64_t samplesPerPlanePixel = 1;
    uint64_t rowBytes = 0;
    uint64_t planeBytes = 0;
    std::string bytes;
};

bool DecodeStrips(const TiffBytes& in, const TiffTags& t, Planes& d) {
    const auto& offsets = t.stripOffsets;
    const auto& counts = t.stripByteCounts;
    if (offsets.empty() || offsets.size() != counts.size()) return false;
    const uint64_t needed = d.planes * d.planeBytes;
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (!in.Has(offsets[i], counts[i])) return false;
        if (d.bytes.size() >= needed) continue;  // surplus strips add nothing
        d.bytes += Decompress(t.compression, in.p + offsets[i], counts[i], needed - d.bytes.size());
    }
    return d.bytes.size() >= needed;
}

bool DecodeTiles(const TiffBytes& in, const TiffTags& t, Planes& d) {
    if (t.predictor == 2 || t.tileWidth == 0 || t.tileLength == 0) return false;
    if (uint64_t{t.tileWidth} * t.tileLength > kMaxDecodedPixels) return false;
    const auto& offsets = t.tileOffsets;
    const auto& counts = t.tileByteCounts;
    if (offsets.empty() || offsets.size() != counts.size()) return false;
    const uint64_t across = (uint64_t{t.width} + t.tileWidth - 1) / t.tileWidth;
    const uint64_t down = (uint64_t{t.height} + t.tileLength - 1) / t.tileLength;
    if (offsets.size() < across * down * d.planes) return false;
    const uint64_t bitsPerTileRow = d.samplesPerPlanePixel * t.bitsPerSample * t.tileWidth;
    const uint64_t tileRowBytes = (bitsPerTileRow + 7) / 8;
    const uint64_t tileStep = bitsPerTileRow / 8;
    const uint64_t tileBytes = tileRowBytes * t.tileLength;
    for (uint64_t plane = 0; plane < d.planes; ++plane) {
        for (uint64_t row = 0; row < down; ++row) {
            for (uint64_t col = 0; col < across; ++col) {
                const uint64_t index = plane * across * down + row * across + col;
                if (!in.Has(offsets[index], counts[index])) return false;
                const std::string tile =
                    Decompress(t.compression, in.p + offsets[index], counts[index], tileBytes);
                if (tile.size() < tileBytes) return false;
                // Sized once a tile has proved real, so that a few bytes
                // claiming a large page cost no memory.
                if (d.bytes.empty()) d.bytes.assign(d.planes * d.planeBytes, '\0');
                const uint64_t x0 = col * tileStep;
                if (x0 >= d.rowBytes) continue;
                const uint64_t span = std::min(tileRowBytes, d.rowBytes - x0);
                for (uint64_t r = 0; r < t.tileLength; ++r) {
                    const uint64_t y = row * t.tileLength + r;
                    if (y >= t.height) break;
                    d.bytes.replace(plane * d.planeBytes + y * d.rowBytes + x0, span, tile, r * tileRowBytes,
                                    span);
                }
            }
        }
    }
    return true;
}

// Horizontal differencing undone, 8 or 16 bits, in every row of every plane.
void UndoPredictor(const TiffTags& t, bool little, Planes& d) {
    const uint64_t step = d.samplesPerPlanePixel;
    for (uint64_t row = 0; row < d.planes * t.height; ++row) {
        auto* r = reinterpret_cast<uint8_t*>(d.bytes.data() + row * d.rowBytes);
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

    Planes d;
    d.planes = t.planar == 2 ? spp : 1;
    d.samplesPerPlanePixel = t.planar == 2 ? 1 : spp;
    d.rowBytes = (d.samplesPerPlanePixel * bps * t.width + 7) / 8;
    d.planeBytes = d.rowBytes * t.height;
    const bool tiled = t.tileWidth > 0 || !t.tileOffsets.empty();
    if (!(tiled ? DecodeTiles(in, t, d) : DecodeStrips(in, t, d))) return false;
    if (t.predictor == 2) UndoPredictor(t, in.little, d);

    const auto* s = reinterpret_cast<const uint8_t*>(d.bytes.data());
    // Sample c of pixel x in row y, widened or narrowed to 8 bits.
    const auto raw = [&](uint64_t y, uint64_t x, uint64_t c) -> uint32_t {
        const uint64_t plane = t.planar == 2 ? c : 0;
        const uint64_t index = t.planar == 2 ? x : x * spp + c;
        const uint8_t* row = s + plane * d.planeBytes + y * d.rowBytes;
        switch (bps) {
            case 1:
                return (row[index / 8] >> (7 - index % 8)) & 1;
            case 4:
                return (row[index / 2] >> (index % 2 == 0 ? 4 : 0)) & 15;
            case 8:
                return row[index];
            default:
                return row[2 * index + (in.little ? 1 : 0)];
        }
    };
    const auto sample = [&](uint64_t y, uint64_t x, uint64_t c) -> uint8_t {
        const uint32_t v = raw(y, x, c);
        return uint8_t(bps == 1 ? (v ? 255 : 0) : bps == 4 ? v * 17 : v);
    };

    const uint64_t w = t.width, h = t.height;
    std::string out;
    if (t.photometric == 3 && !t.colorMap.empty() && spp == 1) {
        if (t.colorMap.size() < 3) return false;
        const uint64_t n = t.colorMap.size() / 3;
        out.resize(w * h * 3);
        for (uint64_t y = 0; y < h; ++y) {
            for (uint64_t x = 0; x < w; ++x) {
                uint64_t index = bps == 16 ? 0 : raw(y, x, 0);
                if (index >= n) index = 0;
                char* px = out.data() + (y * w + x) * 3;
                px[0] = char(t.colorMap[index] / 256);
                px[1] = char(t.colorMap[n + index] / 256);
                px[2] = char(t.colorMap[2 * n + index] / 256);
            }
        }
        image.components = 3;
    } else if (spp == 4 && t.photometric != 5) {
        out.resize(w * h * 3);
        image.alpha.resize(w * h);
        for (uint64_t y = 0; y < h; ++y) {
            for (uint64_t x = 0; x < w; ++x) {
                for (uint64_t c = 0; c < 3; ++c) out[(y * w + x) * 3 + c] = char(sample(y, x, c));
                image.alpha[y * w + x] = char(sample(y, x, 3));
            }
        }
        image.hasAlpha = true;
        image.components = 3;
    } else {
        const bool invert = spp == 1 && t.photometric == 0;
        out.resize(w * h * spp);
        for (uint64_t y = 0; y < h; ++y) {
            for (uint64_t x = 0; x < w; ++x) {
                for (uint64_t c = 0; c < spp; ++c) {
                    const uint8_t v = sample(y, x, c);
                    out[(y * w + x) * spp + c] = char(invert ? 255 - v : v);
                }
            }
        }
        image.components = static_cast<int32_t>(spp);
    }
    image.data = std::move(out);
    image.width = static_cast<int32_t>(w);
    image.height = static_cast<int32_t>(h);
    image.bitsPerComponent = 8;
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
