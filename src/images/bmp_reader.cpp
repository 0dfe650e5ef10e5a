// Windows bitmaps: direct 24 and 32 bits, 16-bit bit fields, 1, 4 and 8-bit
// palettes, uncompressed or run-length coded. The header is untrusted: sizes
// are checked against the buffer before anything is allocated, and every
// offset is computed in 64 bits, so no field can make a read leave it.

#include "images/bmp_reader.h"

#include <bit>
#include <cstdint>
#include <string>

#include "foundation/checked_int.h"
#include "foundation/number_text.h"
#include "images/loader_steps.h"

namespace zorva {
namespace {

// A bitmap may not ask for more pixels than this: it bounds the memory and
// work a hostile header can demand.
constexpr uint64_t kMaxBmpPixels = uint64_t{1} << 26;

// Little-endian fields at an offset; false when they do not lie in the buffer.
struct BmpBytes {
    const uint8_t* p;
    uint64_t n;

    bool Has(uint64_t offset, uint64_t count) const { return offset <= n && count <= n - offset; }
    bool U16(uint64_t offset, uint32_t& v) const {
        if (!Has(offset, 2)) return false;
        v = uint32_t{p[offset]} | uint32_t{p[offset + 1]} << 8;
        return true;
    }
    bool U32(uint64_t offset, uint32_t& v) const {
        if (!Has(offset, 4)) return false;
        v = uint32_t{p[offset]} | uint32_t{p[offset + 1]} << 8 | uint32_t{p[offset + 2]} << 16 |
            uint32_t{p[offset + 3]} << 24;
        return true;
    }
};

struct BmpLayout {
    uint64_t width = 0;
    uint64_t rows = 0;
    bool topDown = false;
    uint32_t headerSize = 0;
    uint32_t dataOffset = 0;
    uint32_t bitCount = 0;
    uint32_t compression = 0;

    // The file row that output row r shows: bitmaps are stored bottom-up
    // unless the height is negative.
    uint64_t FileRow(uint64_t r) const { return topDown ? r : rows - 1 - r; }
};

// Bytes of one stored row: whole 32-bit words.
uint64_t StoredRowBytes(uint64_t width, uint64_t bitsPerPixel) {
    return (CheckedMul(width, bitsPerPixel) + 31) / 32 * 4;
}

// The pixel data of rows stored rows must lie inside the buffer.
bool RowsFit(const BmpBytes& in, const BmpLayout& b, uint64_t rowBytes) {
    auto total = TryMul(b.rows, rowBytes);
    return total && in.Has(b.dataOffset, *total);
}

std::string& SizeOutput(ZorvaLoadedImage& image, const BmpLayout& b) {
    image.data.assign(static_cast<size_t>(b.width * b.rows * 3), '\0');
    return image.data;
}

bool ReadDirect(const BmpBytes& in, const BmpLayout& b, ZorvaLoadedImage& image) {
    const uint64_t bytesPerPixel = b.bitCount / 8;
    const uint64_t rowBytes = StoredRowBytes(b.width, b.bitCount);
    if (!RowsFit(in, b, rowBytes)) return false;
    std::string& out = SizeOutput(image, b);
    size_t o = 0;
    for (uint64_t r = 0; r < b.rows; ++r) {
        const uint8_t* row = in.p + b.dataOffset + b.FileRow(r) * rowBytes;
        for (uint64_t x = 0; x < b.width; ++x, row += bytesPerPixel) {
            out[o++] = static_cast<char>(row[2]);
            out[o++] = static_cast<char>(row[1]);
            out[o++] = static_cast<char>(row[0]);
        }
    }
    return true;
}

// One channel of a 16-bit pixel widened to 8 bits: short fields repeat their
// high bits in the low ones, so full scale stays full scale.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int length = 0;

    explicit Channel(uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        length = std::bit_width(m >> shift);
    }
    uint8_t Of(uint32_t pixel) const {
        if (mask == 0) return 0;
        const uint32_t v = (pixel & mask) >> shift;
        uint32_t c;
        if (length >= 8)
            c = v >> (length - 8);
        else if (length >= 4)
            c = v << (8 - length) | v >> (2 * length - 8);
        else
            c = v << (8 - length);
        return static_cast<uint8_t>(c);
    }
};

bool ReadBitFields(const BmpBytes& in, const BmpLayout& b, ZorvaLoadedImage& image) {
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (b.compression == 3) {
        const uint64_t at = uint64_t{b.headerSize} + 14;
        if (!in.Has(0, at + 12)) return false;
        for (int i = 0; i < 3; ++i) in.U32(at + 4 * i, masks[i]);
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    const uint64_t rowBytes = StoredRowBytes(b.width, 16);
    if (!RowsFit(in, b, rowBytes)) return false;
    std::string& out = SizeOutput(image, b);
    size_t o = 0;
    for (uint64_t r = 0; r < b.rows; ++r) {
        const uint8_t* row = in.p + b.dataOffset + b.FileRow(r) * rowBytes;
        for (uint64_t x = 0; x < b.width; ++x, row += 2) {
            const uint32_t pixel = uint32_t{row[0]} | uint32_t{row[1]} << 8;
            out[o++] = static_cast<char>(red.Of(pixel));
            out[o++] = static_cast<char>(green.Of(pixel));
            out[o++] = static_cast<char>(blue.Of(pixel));
        }
    }
    return true;
}

// Palette entries (B, G, R, reserved) the bitmap may use.
uint64_t PaletteSize(const BmpBytes& in, const BmpLayout& b, uint64_t paletteOffset) {
    const uint64_t most = uint64_t{1} << b.bitCount;
    uint32_t used = 0;
    in.U32(46, used);
    uint64_t size = used;
    if (size == 0) size = b.dataOffset > paletteOffset ? (b.dataOffset - paletteOffset) / 4 : most;
    if (size > most) size = most;
    const uint64_t held = paletteOffset < in.n ? (in.n - paletteOffset) / 4 : 0;
    return size < held ? size : held;
}

// Palette colours written straight to the output pixel of a file row.
struct PaletteWriter {
    const uint8_t* palette;
    uint64_t size;
    const BmpLayout& b;
    char* out;

    void Put(uint64_t fileRow, uint64_t x, uint32_t index) const {
        if (index >= size) index = 0;
        const uint8_t* entry = palette + uint64_t{index} * 4;
        // Bottom-up storage mirrors the rows, and mirroring is its own inverse.
        char* o = out + (b.FileRow(fileRow) * b.width + x) * 3;
        o[0] = static_cast<char>(entry[2]);
        o[1] = static_cast<char>(entry[1]);
        o[2] = static_cast<char>(entry[0]);
    }
};

void ReadIndexRows(const BmpBytes& in, const BmpLayout& b, uint64_t rowBytes, const PaletteWriter& to) {
    const uint32_t bits = b.bitCount;
    const uint32_t perByte = 8 / bits;
    const uint32_t valueMask = (1u << bits) - 1;
    for (uint64_t y = 0; y < b.rows; ++y) {
        const uint8_t* row = in.p + b.dataOffset + y * rowBytes;
        for (uint64_t x = 0; x < b.width; ++x) {
            const uint32_t byte = row[x / perByte];
            // Leftmost pixel in the most significant bits.
            const uint32_t shift = 8 - bits * (static_cast<uint32_t>(x % perByte) + 1);
            to.Put(y, x, byte >> shift & valueMask);
        }
    }
}

// Run-length data can paint at most 255 pixels per two bytes (one run);
// line ends, deltas and an early end paint none and leave the background.
// A bitmap declaring more pixels than its data could paint is refused
// before its output exists: a few bytes could otherwise ask for the
// reader's whole pixel limit.
bool RleDataCanPaint(const BmpBytes& in, const BmpLayout& b) {
    const uint64_t coded = in.n > b.dataOffset ? in.n - b.dataOffset : 0;
    return (b.width * b.rows + 254) / 255 <= coded / 2;
}

// Run-length data into the output (file row order). Damage ends the
// decoding quietly: pixels never written keep palette entry 0.
void DecodeRle(const BmpBytes& in, const BmpLayout& b, const PaletteWriter& to) {
    const bool nibbles = b.compression == 2;
    int64_t x = 0, y = 0;
    const auto put = [&](uint8_t index) {
        if (x >= 0 && static_cast<uint64_t>(x) < b.width && y >= 0 && static_cast<uint64_t>(y) < b.rows)
            to.Put(static_cast<uint64_t>(y), static_cast<uint64_t>(x), index);
        ++x;
    };
    uint64_t pos = b.dataOffset;
    // y never decreases, so once it has left the bitmap nothing more lands.
    while (in.Has(pos, 2) && static_cast<uint64_t>(y) < b.rows) {
        const uint32_t count = in.p[pos], value = in.p[pos + 1];
        pos += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i)
                put(nibbles ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F)
                            : static_cast<uint8_t>(value));
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (!in.Has(pos, 2)) break;
            x += in.p[pos];
            y += in.p[pos + 1];
            pos += 2;
        } else {
            const uint64_t bytes = nibbles ? (value + 1) / 2 : value;
            if (!in.Has(pos, bytes)) break;
            for (uint32_t i = 0; i < value; ++i) {
                const uint8_t v = in.p[pos + (nibbles ? i / 2 : i)];
                put(nibbles ? static_cast<uint8_t>(i % 2 == 0 ? v >> 4 : v & 0x0F) : v);
            }
            // Absolute runs end on a 16-bit boundary.
            pos += bytes + bytes % 2;
        }
    }
}

bool ReadPalette(const BmpBytes& in, const BmpLayout& b, ZorvaLoadedImage& image) {
    const uint64_t paletteOffset = uint64_t{b.headerSize} + 14;
    const uint64_t paletteSize = PaletteSize(in, b, paletteOffset);
    if (paletteSize == 0) return false;
    const bool rle = b.compression == 1 || b.compression == 2;
    uint64_t rowBytes = 0;
    if (rle) {
        if (!RleDataCanPaint(in, b)) return false;
    } else {
        rowBytes = StoredRowBytes(b.width, b.bitCount);
        if (!RowsFit(in, b, rowBytes)) return false;
    }
    std::string& out = SizeOutput(image, b);
    const PaletteWriter to{in.p + paletteOffset, paletteSize, b, out.data()};
    if (rle) {
        for (uint64_t y = 0; y < b.rows; ++y)
            for (uint64_t x = 0; x < b.width; ++x) to.Put(y, x, 0);
        DecodeRle(in, b, to);
    } else {
        ReadIndexRows(in, b, rowBytes, to);
    }
    return true;
}

// Width and rows from the header, or false when the reader would refuse
// them before reading pixels.
bool Dimensions(const BmpBytes& in, BmpLayout& b) {
    uint32_t width = 0, height = 0;
    in.U32(18, width);
    in.U32(22, height);
    const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    if (w <= 0 || h == 0) return false;
    b.width = static_cast<uint64_t>(w);
    b.topDown = h < 0;
    b.rows =
        b.topDown ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(h)) : static_cast<uint64_t>(h);
    // Both factors are below 2^31, so the product cannot wrap.
    return b.width * b.rows <= kMaxBmpPixels;
}

}  // namespace

BmpSpan TrustedBmpLength(const uint8_t* bytes, uint32_t sizeField, uint64_t& length) {
    length = 0;
    if (sizeField < 54) return BmpSpan::kShorterThanHeader;
    if (sizeField > kMaxBmpFileBytes) return BmpSpan::kTooLarge;
    const BmpBytes in{bytes, 54};
    BmpLayout b;
    in.U32(10, b.dataOffset);
    in.U32(14, b.headerSize);
    in.U16(28, b.bitCount);
    in.U32(30, b.compression);
    // A header the reader refuses anyway: let it see the headers only.
    if (b.headerSize < 12 || !Dimensions(in, b)) {
        length = 54;
        return BmpSpan::kTrusted;
    }
    uint64_t needed = 0;
    if (b.compression == 1 || b.compression == 2) {
        // Run-length rows have no fixed size: the header's image size field
        // is the only account of them.
        uint32_t coded = 0;
        in.U32(34, coded);
        if (coded == 0) return BmpSpan::kMismatch;
        needed = uint64_t{b.dataOffset} + coded;
    } else {
        const auto rows = TryMul(b.rows, StoredRowBytes(b.width, b.bitCount));
        if (!rows) return BmpSpan::kMismatch;
        needed = uint64_t{b.dataOffset} + *rows;
    }
    if (needed < 54 || sizeField < needed || sizeField - needed > kBmpSizeSlack) return BmpSpan::kMismatch;
    length = needed;
    return BmpSpan::kTrusted;
}

bool LoadBmp(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image) {
    const BmpBytes in{bytes, length};
    if (bytes == nullptr || length < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    BmpLayout b;
    in.U32(14, b.headerSize);
    in.U32(10, b.dataOffset);
    in.U16(28, b.bitCount);
    in.U32(30, b.compression);
    if (b.headerSize < 12 || !Dimensions(in, b)) return false;

    if (b.headerSize >= 40) {
        uint32_t perMetreX = 0, perMetreY = 0;
        in.U32(38, perMetreX);
        in.U32(42, perMetreY);
        if (perMetreX != 0) image.dpiX = static_cast<float>(RoundHalfEven(perMetreX * 0.0254));
        if (perMetreY != 0) image.dpiY = static_cast<float>(RoundHalfEven(perMetreY * 0.0254));
    }
    image.width = static_cast<int32_t>(b.width);
    image.height = static_cast<int32_t>(b.rows);
    image.components = 3;
    image.bitsPerComponent = 8;
    image.encoding = 0;

    switch (b.bitCount) {
        case 1:
        case 4:
        case 8:
            return ReadPalette(in, b, image);
        case 16:
            return ReadBitFields(in, b, image);
        case 24:
        case 32:
            return ReadDirect(in, b, image);
        default:
            return false;
    }
}

}  // namespace zorva
