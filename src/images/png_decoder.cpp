// PNG files in memory to 8-bit grey or RGB samples with an optional alpha
// plane. Only what a placed image needs is read: the critical chunks, the
// pixel density, the five row filters and Adam7 interlacing; colour
// management chunks and tRNS are skipped, checksums are not verified.
// Every size from the header is computed in 64 bits and bounded before
// anything is allocated or inflated.

#include "images/png_decoder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#define ZLIB_CONST
#include <zlib.h>

#include "foundation/large_pages.h"
#include "foundation/number_text.h"
#include "images/image_loader.h"

namespace zorva {
namespace {

// Built by the compiler, so two threads decoding at once share nothing
// that is filled at run time.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// Adam7 pass geometry.
constexpr int kPasses = 7;
constexpr uint64_t cStartRow[kPasses] = {0, 0, 4, 0, 2, 0, 1};
constexpr uint64_t cStartCol[kPasses] = {0, 4, 0, 2, 0, 1, 0};
constexpr uint64_t cRowInc[kPasses] = {8, 8, 8, 4, 4, 2, 2};
constexpr uint64_t cColInc[kPasses] = {8, 8, 4, 4, 2, 2, 1};

const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Cells of a pass along one axis: how many of 0..size-1 lie on start + k * step.
uint64_t PassCount(uint64_t size, uint64_t start, uint64_t step) {
    return start < size ? (size - start + step - 1) / step : 0;
}

bool PixelsInRange(int32_t width, int32_t height) {
    return width > 0 && height > 0 &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMaxDecodedPixels;
}

// Row filters undone in place with the pixel size known to the compiler:
// the loops run without a test per byte, and the first pixel, whose left
// neighbours are zero, is done apart. prev is the unfiltered row above, or
// null for the first row (an all-zero row).
template <size_t B>
void UnfilterSub(uint8_t* row, size_t length) {
    for (size_t i = B; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - B]);
}

void UnfilterUp(uint8_t* row, const uint8_t* prev, size_t length) {
    if (prev)
        for (size_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
}

template <size_t B>
void UnfilterAverage(uint8_t* row, const uint8_t* prev, size_t length) {
    if (!prev) {
        for (size_t i = B; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - B] >> 1));
        return;
    }
    const size_t head = length < B ? length : B;
    for (size_t i = 0; i < head; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
    for (size_t i = B; i < length; ++i)
        row[i] = static_cast<uint8_t>(row[i] + ((unsigned{row[i - B]} + prev[i]) >> 1));
}

// Paeth's predictor with its tie order: left, then above, then upper left.
inline int Paeth(int a, int b, int c) {
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int pc = (a + b - 2 * c) < 0 ? 2 * c - a - b : a + b - 2 * c;
    const int bc = pb <= pc ? b : c;
    return (pa <= pb && pa <= pc) ? a : bc;
}

template <size_t B>
void UnfilterPaeth(uint8_t* row, const uint8_t* prev, size_t length) {
    if (!prev) {
        UnfilterSub<B>(row, length);  // above and upper left are zero: the left neighbour wins
        return;
    }
    const size_t head = length < B ? length : B;
    for (size_t i = 0; i < head; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
    for (size_t i = B; i < length; ++i)
        row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - B], prev[i], prev[i - B]));
}

template <size_t B>
bool UnfilterWith(uint8_t* row, const uint8_t* prev, size_t length, uint8_t type) {
    switch (type) {
        case 0:
            return true;
        case 1:
            UnfilterSub<B>(row, length);
            return true;
        case 2:
            UnfilterUp(row, prev, length);
            return true;
        case 3:
            UnfilterAverage<B>(row, prev, length);
            return true;
        case 4:
            UnfilterPaeth<B>(row, prev, length);
            return true;
        default:
            return false;
    }
}

// Undoes one row filter in place. False for a type above 4.
bool Unfilter(uint8_t* row, const uint8_t* prev, size_t length, size_t bpp, uint8_t type) {
    switch (bpp) {
        case 1:
            return UnfilterWith<1>(row, prev, length, type);
        case 2:
            return UnfilterWith<2>(row, prev, length, type);
        case 3:
            return UnfilterWith<3>(row, prev, length, type);
        case 4:
            return UnfilterWith<4>(row, prev, length, type);
        case 5:
            return UnfilterWith<5>(row, prev, length, type);
        case 6:
            return UnfilterWith<6>(row, prev, length, type);
        case 7:
            return UnfilterWith<7>(row, prev, length, type);
        default:
            return UnfilterWith<8>(row, prev, length, type);
    }
}

struct PngHeader {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colorType = 0;
    bool interlaced = false;
    int channels = 0;    // samples per pixel in the file
    int components = 0;  // samples per pixel in the output
    bool palette = false;
    bool alpha = false;
};

// Sets the layout of a colour type; false for the types a PNG cannot have.
bool TakeColorType(uint8_t type, PngHeader& h) {
    switch (type) {
        case 0:
            h.channels = 1, h.components = 1, h.palette = false, h.alpha = false;
            return true;
        case 2:
            h.channels = 3, h.components = 3, h.palette = false, h.alpha = false;
            return true;
        case 3:
            h.channels = 1, h.components = 3, h.palette = true, h.alpha = false;
            return true;
        case 4:
            h.channels = 2, h.components = 1, h.palette = false, h.alpha = true;
            return true;
        case 6:
            h.channels = 4, h.components = 3, h.palette = false, h.alpha = true;
            return true;
        default:
            return false;
    }
}

// The size of the inflated data of an image: a filter byte per row, per
// pass when interlaced. The caller has bounded the pixel count, so this
// stays far below 2^64.
uint64_t InflatedSize(const PngHeader& h, uint64_t bpp) {
    const uint64_t w = static_cast<uint64_t>(h.width), ht = static_cast<uint64_t>(h.height);
    if (!h.interlaced) return ht * (w * bpp + 1);
    uint64_t total = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        const uint64_t cols = PassCount(w, cStartCol[pass], cColInc[pass]);
        const uint64_t rows = PassCount(ht, cStartRow[pass], cRowInc[pass]);
        if (cols != 0 && rows != 0) total += rows * (cols * bpp + 1);
    }
    return total;
}

// The IDAT chunks inflated in sequence as one zlib stream, handed out in
// exact lengths, so that rows exist only as the data deliver them.
class RowInflater {
public:
    explicit RowInflater(const std::vector<std::pair<const uint8_t*, uint32_t>>& chunks) : chunks_(chunks) {}
    ~RowInflater() {
        if (ready_) inflateEnd(&zs_);
    }
    RowInflater(const RowInflater&) = delete;
    RowInflater& operator=(const RowInflater&) = delete;

    bool Init() { return ready_ = inflateInit(&zs_) == Z_OK; }

    // Fills length bytes; false when the stream ends, breaks or runs out first.
    bool Read(uint8_t* out, size_t length) {
        while (length > 0) {
            if (zs_.avail_in == 0) {
                if (next_ >= chunks_.size()) return false;
                zs_.next_in = chunks_[next_].first;
                zs_.avail_in = chunks_[next_].second;
                ++next_;
                continue;
            }
            const uInt room = static_cast<uInt>(length < (size_t{1} << 30) ? length : size_t{1} << 30);
            zs_.next_out = out;
            zs_.avail_out = room;
            const uInt given = zs_.avail_in;
            const int ret = inflate(&zs_, Z_NO_FLUSH);
            const size_t made = room - zs_.avail_out;
            out += made;
            length -= made;
            if (length > 0 && ret != Z_OK && ret != Z_BUF_ERROR) return false;
            if (made == 0 && zs_.avail_in == given) return false;  // no progress possible
        }
        return true;
    }

private:
    const std::vector<std::pair<const uint8_t*, uint32_t>>& chunks_;
    size_t next_ = 0;
    z_stream zs_{};
    bool ready_ = false;
};

// One image row, or one row of an Adam7 pass: where its pixels land.
struct RowPlace {
    uint64_t y = 0;
    uint64_t x0 = 0;
    uint64_t xStep = 1;
    uint64_t cols = 0;
};

// Calls row(place, isFirstOfItsPass) for every stored row in stream order.
template <typename OnRow>
bool ForEachRow(const PngHeader& h, OnRow&& row) {
    const uint64_t w = static_cast<uint64_t>(h.width), ht = static_cast<uint64_t>(h.height);
    if (!h.interlaced) {
        for (uint64_t y = 0; y < ht; ++y)
            if (!row(RowPlace{y, 0, 1, w}, y == 0)) return false;
        return true;
    }
    for (int pass = 0; pass < kPasses; ++pass) {
        const uint64_t cols = PassCount(w, cStartCol[pass], cColInc[pass]);
        const uint64_t rows = PassCount(ht, cStartRow[pass], cRowInc[pass]);
        if (cols == 0) continue;
        for (uint64_t j = 0; j < rows; ++j)
            if (!row(RowPlace{cStartRow[pass] + j * cRowInc[pass], cStartCol[pass], cColInc[pass], cols},
                     j == 0))
                return false;
    }
    return true;
}

// Reads the whole stream once without keeping it: every row must arrive
// with a known filter type before anything of the image's size is made.
bool StreamCoversImage(const std::vector<std::pair<const uint8_t*, uint32_t>>& idat, const PngHeader& h,
                       size_t bpp) {
    RowInflater in(idat);
    if (!in.Init()) return false;
    std::vector<uint8_t> scratch(64 * 1024);
    return ForEachRow(h, [&](const RowPlace& place, bool) {
        uint8_t type = 0;
        if (!in.Read(&type, 1) || type > 4) return false;
        for (uint64_t left = place.cols * bpp; left > 0;) {
            const size_t take = static_cast<size_t>(left < scratch.size() ? left : scratch.size());
            if (!in.Read(scratch.data(), take)) return false;
            left -= take;
        }
        return true;
    });
}

// Unfilters every row and writes its pixels straight to their place in the
// output samples and alpha, which the caller has sized.
bool DecodeInto(const std::vector<std::pair<const uint8_t*, uint32_t>>& idat, const PngHeader& h, size_t bpp,
                const uint8_t (&palette)[256][3], uint32_t paletteCount, ZorvaLoadedImage& image) {
    RowInflater in(idat);
    if (!in.Init()) return false;
    const size_t width = static_cast<size_t>(h.width);
    const size_t sampleBytes = h.bitDepth == 16 ? 2 : 1;
    const size_t components = static_cast<size_t>(h.components);
    const int colourChannels = h.alpha ? h.channels - 1 : h.channels;
    std::vector<uint8_t> current(width * bpp + 1), previous(width * bpp + 1);
    uint8_t* out = reinterpret_cast<uint8_t*>(image.data.data());
    uint8_t* alphaOut = reinterpret_cast<uint8_t*>(image.alpha.data());
    return ForEachRow(h, [&](const RowPlace& place, bool first) {
        const size_t length = static_cast<size_t>(place.cols) * bpp;
        if (!in.Read(current.data(), length + 1)) return false;
        if (!Unfilter(current.data() + 1, first ? nullptr : previous.data() + 1, length, bpp, current[0]))
            return false;
        const uint8_t* p = current.data() + 1;
        const size_t rowStart = static_cast<size_t>(place.y) * width;
        if (place.xStep == 1 && !h.palette && !h.alpha && sampleBytes == 1) {
            std::memcpy(out + rowStart * components, p, length);
        } else {
            size_t at = rowStart + static_cast<size_t>(place.x0);
            const size_t step = static_cast<size_t>(place.xStep);
            for (uint64_t i = 0; i < place.cols; ++i, at += step, p += bpp) {
                if (h.palette) {
                    uint32_t index = p[0];
                    if (index >= paletteCount) index = 0;
                    std::memcpy(out + at * 3, palette[index], 3);
                    continue;
                }
                for (int c = 0; c < colourChannels; ++c)
                    out[at * components + static_cast<size_t>(c)] = p[static_cast<size_t>(c) * sampleBytes];
                if (h.alpha) alphaOut[at] = p[static_cast<size_t>(colourChannels) * sampleBytes];
            }
        }
        current.swap(previous);
        return true;
    });
}

// The rows of a non-interlaced image inflated in one pass, a row at a time,
// unfiltered and appended to the output, which is reserved (address space,
// not memory) and never zero-filled: memory grows only as the data deliver
// rows, so a short stream of a huge image is refused having cost what it
// held. False, with the image's samples dropped, when a row is missing or
// has a filter type above 4.
bool DecodeRowsInOnePass(const std::vector<std::pair<const uint8_t*, uint32_t>>& idat, const PngHeader& h,
                         size_t bpp, const uint8_t (&palette)[256][3], uint32_t paletteCount,
                         ZorvaLoadedImage& image) {
    RowInflater in(idat);
    if (!in.Init()) return false;
    const size_t width = static_cast<size_t>(h.width), height = static_cast<size_t>(h.height);
    const size_t length = width * bpp;
    const size_t components = static_cast<size_t>(h.components);
    const size_t sampleBytes = h.bitDepth == 16 ? 2 : 1;
    const size_t colourChannels = static_cast<size_t>(h.alpha ? h.channels - 1 : h.channels);
    const bool plain = !h.palette && !h.alpha && sampleBytes == 1;
    std::string data, alpha;
    // Room ahead of the rows only for data that could fill it: a deflate
    // stream gives at most 1032 bytes per byte it holds. A huge header over
    // a few bytes grows its output only as rows come, and a row longer than
    // the whole stream could give is refused before its buffers exist.
    uint64_t compressed = 0;
    for (const auto& chunk : idat) compressed += chunk.second;
    const uint64_t most = compressed * 1032 + 1024;
    if (uint64_t{length} + 1 > most) return false;
    if (uint64_t{height} * (length + 1) <= most) {
        ReserveLarge(data, width * height * components);
        if (h.alpha) ReserveLarge(alpha, width * height);
    }
    std::vector<uint8_t> current(length + 1), previous(length + 1);
    std::vector<char> pixels(plain ? 0 : width * components), alphaRow(h.alpha ? width : 0);
    for (size_t y = 0; y < height; ++y) {
        if (!in.Read(current.data(), length + 1) ||
            !Unfilter(current.data() + 1, y == 0 ? nullptr : previous.data() + 1, length, bpp, current[0]))
            return false;
        const uint8_t* p = current.data() + 1;
        if (plain) {
            data.append(reinterpret_cast<const char*>(p), length);
        } else {
            for (size_t x = 0; x < width; ++x, p += bpp) {
                if (h.palette) {
                    const uint32_t index = p[0] < paletteCount ? p[0] : 0;
                    std::memcpy(&pixels[x * 3], palette[index], 3);
                    continue;
                }
                for (size_t c = 0; c < colourChannels; ++c)
                    pixels[x * components + c] = char(p[c * sampleBytes]);
                if (h.alpha) alphaRow[x] = char(p[colourChannels * sampleBytes]);
            }
            data.append(pixels.data(), pixels.size());
            alpha.append(alphaRow.data(), alphaRow.size());
        }
        current.swap(previous);
    }
    image.data = std::move(data);
    image.alpha = std::move(alpha);
    return true;
}

}  // namespace

uint32_t PngCrc32(const uint8_t* bytes, size_t length, uint32_t crc) {
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string Adam7Deinterlace(const std::string& inflated, int32_t width, int32_t height,
                             int32_t bytesPerPixel) {
    if (!PixelsInRange(width, height) || bytesPerPixel < 1 || bytesPerPixel > 8) return {};
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const uint64_t bpp = static_cast<uint64_t>(bytesPerPixel);
    PngHeader geometry;
    geometry.width = width;
    geometry.height = height;
    geometry.interlaced = true;
    // Short data fail before the full image is allocated.
    if (inflated.size() < InflatedSize(geometry, bpp)) return {};

    const uint64_t rowLength = w * bpp;
    std::string image(static_cast<size_t>(h * rowLength), '\0');
    std::string passRows;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(inflated.data());
    uint64_t pos = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        const uint64_t cols = PassCount(w, cStartCol[pass], cColInc[pass]);
        const uint64_t rows = PassCount(h, cStartRow[pass], cRowInc[pass]);
        if (cols == 0 || rows == 0) continue;
        const uint64_t passLength = cols * bpp;
        passRows.assign(in + pos, in + pos + rows * (passLength + 1));
        pos += rows * (passLength + 1);
        uint8_t* rowsBase = reinterpret_cast<uint8_t*>(passRows.data());
        const uint8_t* prev = nullptr;
        for (uint64_t j = 0; j < rows; ++j) {
            uint8_t* row = rowsBase + j * (passLength + 1);
            if (!Unfilter(row + 1, prev, passLength, bpp, row[0])) return {};
            ++row;
            prev = row;
            char* dst = image.data() + (cStartRow[pass] + j * cRowInc[pass]) * rowLength;
            for (uint64_t i = 0; i < cols; ++i)
                std::memcpy(dst + (cStartCol[pass] + i * cColInc[pass]) * bpp, row + i * bpp, bpp);
        }
    }
    std::string out;
    out.reserve(static_cast<size_t>(h * (rowLength + 1)));
    for (uint64_t y = 0; y < h; ++y) {
        out.push_back('\0');
        out.append(image, static_cast<size_t>(y * rowLength), static_cast<size_t>(rowLength));
    }
    return out;
}

bool LoadPng(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image) {
    if (bytes == nullptr || length < 16 || std::memcmp(bytes, kSignature, 8) != 0) return false;
    const uint64_t n = length;
    PngHeader h;
    uint8_t palette[256][3] = {};
    uint32_t paletteCount = 0;
    float dpiX = 72, dpiY = 72;
    std::vector<std::pair<const uint8_t*, uint32_t>> idat;

    // Chunks: length, type, data, checksum. The walk ends where the next
    // chunk's data would start past the buffer, or at IEND.
    uint64_t pos = 8;
    while (pos + 8 <= n) {
        const uint64_t size = Be32(bytes + pos);
        const uint8_t* type = bytes + pos + 4;
        const uint64_t start = pos + 8;
        const uint8_t* data = bytes + start;
        const uint64_t held = n - start;  // data bytes inside the buffer
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (size < 13 || held < 13) return false;
            const int32_t width = static_cast<int32_t>(Be32(data));
            const int32_t height = static_cast<int32_t>(Be32(data + 4));
            const uint8_t interlace = data[12];
            if (interlace > 1 || width <= 0 || height <= 0 || !TakeColorType(data[9], h)) return false;
            h.width = width;
            h.height = height;
            h.bitDepth = data[8];
            h.colorType = data[9];
            h.interlaced = interlace == 1;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            uint64_t entries = (size < held ? size : held) / 3;
            if (entries > 256) entries = 256;
            paletteCount = static_cast<uint32_t>(entries);
            std::memcpy(palette, data, static_cast<size_t>(entries * 3));
        } else if (std::memcmp(type, "pHYs", 4) == 0) {
            if (size >= 9 && held >= 9 && data[8] == 1) {
                const uint32_t x = Be32(data), y = Be32(data + 4);
                if (x != 0) dpiX = static_cast<float>(RoundHalfEven(x * 0.0254));
                if (y != 0) dpiY = static_cast<float>(RoundHalfEven(y * 0.0254));
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (size > held) return false;
            if (size > 0) idat.emplace_back(data, static_cast<uint32_t>(size));
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        pos = start + size + 4;
    }

    if (h.width <= 0 || h.height <= 0 || idat.empty()) return false;
    if (h.palette && paletteCount == 0) return false;
    if (h.bitDepth < 8) return false;
    // Refused before anything of the image's size exists.
    if (!PixelsInRange(h.width, h.height)) return false;
    const size_t bpp = static_cast<size_t>(h.channels) * (h.bitDepth == 16 ? 2 : 1);

    if (!h.interlaced) {
        if (!DecodeRowsInOnePass(idat, h, bpp, palette, paletteCount, image)) {
            FreeLoadedImage(image);
            return false;
        }
    } else {
        // Interlaced rows land all over the image: the stream is inflated
        // twice, once to prove it holds every row, then into the output.
        // Short or damaged data so fail before the image's size is
        // allocated, and no inflated copy of the image is ever held.
        if (!StreamCoversImage(idat, h, bpp)) {
            FreeLoadedImage(image);
            return false;
        }
        const size_t pixels = static_cast<size_t>(h.width) * static_cast<size_t>(h.height);
        image.data.assign(pixels * static_cast<size_t>(h.components), '\0');
        if (h.alpha) image.alpha.assign(pixels, '\0');
        if (!DecodeInto(idat, h, bpp, palette, paletteCount, image)) {
            FreeLoadedImage(image);
            return false;
        }
    }
    image.hasAlpha = h.alpha;
    image.width = h.width;
    image.height = h.height;
    image.components = h.components;
    image.bitsPerComponent = 8;
    image.encoding = 0;
    image.dpiX = dpiX;
    image.dpiY = dpiY;
    return true;
}

}  // namespace zorva
