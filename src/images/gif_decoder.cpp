// GIF87a and GIF89a: one frame, chosen by the caller's index, decoded at its
// own size into 8-bit RGB, with an alpha plane when the frame names a
// transparent colour. The logical screen, frame position, disposal and timing
// play no part. Every read is checked against the buffer; frame sizes are
// judged in 64 bits before the index plane is allocated.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "images/image_loader.h"

namespace zorva {
namespace {

constexpr int kTableSize = 4096;

// A cursor over the file. Single bytes past the end read as -1; a u16 that
// runs past the end reads negative, so every caller can tell.
struct GifReader {
    const uint8_t* p;
    size_t n;
    size_t pos = 6;

    bool AtEnd() const { return pos >= n; }
    int Byte() { return pos < n ? p[pos++] : (pos++, -1); }
    int32_t U16() {
        const int lo = Byte();
        const int hi = Byte();
        return lo < 0 || hi < 0 ? -1 : lo | hi << 8;
    }
    void Skip(size_t count) { pos = count > n - std::min(pos, n) ? n : pos + count; }
    // A colour table of 2^(bits+1) entries; bytes past the end read as 0xFF.
    std::string ColourTable(int bits) {
        std::string table(3u << (bits + 1), '\xFF');
        for (char& c : table) {
            if (pos >= n) break;
            c = static_cast<char>(p[pos++]);
        }
        return table;
    }
    // Sub-blocks up to a size byte of 0 or the end of the buffer; with out
    // null they are only stepped over.
    void SubBlocks(std::string* out) {
        while (pos < n) {
            const size_t size = p[pos++];
            if (size == 0) return;
            const size_t take = std::min(size, n - pos);
            if (out) out->append(reinterpret_cast<const char*>(p + pos), take);
            pos += take;
        }
    }
};

// The most indexes LZW data of `bytes` bytes can expand to: each code adds
// at most one byte to the longest string, and no string outlives a full
// table. A frame asking for more cannot be filled, so it is refused before
// its index plane is allocated.
uint64_t MostIndexes(size_t bytes, int minCodeSize) {
    const uint64_t codes = uint64_t{bytes} * 8 / static_cast<uint64_t>(minCodeSize + 1);
    if (codes > 2 * kTableSize) return codes > (uint64_t{1} << 50) ? UINT64_MAX : codes * kTableSize;
    return codes * (codes + 1) / 2;
}

// Codes packed least significant bit first into exactly indexes.size()
// indexes; false when the data end or stop early or a code is unusable.
bool DecodeLzw(const std::string& data, int minCodeSize, std::string& indexes) {
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    int16_t prefix[kTableSize];
    uint8_t suffix[kTableSize];
    uint8_t stack[kTableSize];
    for (int i = 0; i < clear; ++i) {
        prefix[i] = -1;
        suffix[i] = static_cast<uint8_t>(i);
    }
    int width = minCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    uint8_t previousFirst = 0;
    const size_t wanted = indexes.size();
    size_t out = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    size_t in = 0;
    while (out < wanted) {
        while (bitCount < width && in < data.size()) {
            bits |= uint32_t{static_cast<uint8_t>(data[in++])} << bitCount;
            bitCount += 8;
        }
        if (bitCount < width) return false;
        const int code = static_cast<int>(bits & ((1u << width) - 1));
        bits >>= width;
        bitCount -= width;
        if (code == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) return false;
        if (previous < 0) {
            if (code >= clear) return false;
            indexes[out++] = static_cast<char>(code);
            previous = code;
            previousFirst = static_cast<uint8_t>(code);
            continue;
        }
        // A code not yet in the table stands for the previous string plus
        // its own first byte.
        const bool unseen = code >= next;
        const int current = unseen ? next : code;
        int depth = 0;
        int walk = code;
        if (unseen) {
            stack[depth++] = previousFirst;
            walk = previous;
        }
        while (walk >= 0) {
            if (depth >= kTableSize) return false;
            stack[depth++] = suffix[walk];
            walk = prefix[walk];
        }
        const uint8_t first = stack[depth - 1];
        while (depth > 0 && out < wanted) indexes[out++] = static_cast<char>(stack[--depth]);
        if (next < kTableSize) {
            prefix[next] = static_cast<int16_t>(previous);
            suffix[next] = first;
            ++next;
            if (next == 1 << width && width < 12) ++width;
        }
        previous = current;
        previousFirst = first;
    }
    return true;
}

// Row r of an interlaced frame: every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<uint32_t> InterlacedRows(uint32_t height) {
    std::vector<uint32_t> rows;
    rows.reserve(height);
    const uint32_t starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (uint64_t y = starts[pass]; y < height; y += steps[pass])
            rows.push_back(static_cast<uint32_t>(y));
    return rows;
}

struct Frame {
    uint32_t width = 0;
    uint32_t height = 0;
    bool interlaced = false;
    int minCodeSize = 0;
    std::string data;
};

bool Render(const Frame& frame, const std::string& table, int transparent, ZorvaLoadedImage& image) {
    const uint64_t pixels = uint64_t{frame.width} * frame.height;
    if (pixels > kMaxDecodedPixels || pixels > MostIndexes(frame.data.size(), frame.minCodeSize))
        return false;
    std::string indexes(static_cast<size_t>(pixels), '\0');
    if (!DecodeLzw(frame.data, frame.minCodeSize, indexes)) return false;

    image.width = static_cast<int32_t>(frame.width);
    image.height = static_cast<int32_t>(frame.height);
    image.components = 3;
    image.bitsPerComponent = 8;
    image.encoding = 0;
    image.data.assign(static_cast<size_t>(pixels) * 3, '\0');
    if (transparent >= 0) {
        image.alpha.assign(static_cast<size_t>(pixels), '\xFF');
        image.hasAlpha = true;
    }
    std::vector<uint32_t> rowOf;
    if (frame.interlaced) rowOf = InterlacedRows(frame.height);
    const size_t colours = table.size() / 3;
    for (uint32_t r = 0; r < frame.height; ++r) {
        const size_t row = frame.interlaced ? rowOf[r] : r;
        for (uint32_t x = 0; x < frame.width; ++x) {
            const size_t from = size_t{r} * frame.width + x;
            const size_t to = row * frame.width + x;
            const auto index = static_cast<uint8_t>(indexes[from]);
            // Indexes the table does not hold stay black.
            if (index < colours) std::copy_n(table.data() + size_t{index} * 3, 3, image.data.data() + to * 3);
            if (transparent >= 0 && index == transparent) image.alpha[to] = '\0';
        }
    }
    return true;
}

}  // namespace

bool LoadGif(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image, int32_t pageIndex) {
    if (bytes == nullptr || length < 13) return false;
    if (bytes[0] != 'G' || bytes[1] != 'I' || bytes[2] != 'F' || bytes[3] != '8' ||
        (bytes[4] != '9' && bytes[4] != '7') || bytes[5] != 'a')
        return false;
    GifReader in{bytes, length};
    const int32_t screenWidth = in.U16();
    const int32_t screenHeight = in.U16();
    const int screenFlags = in.Byte();
    in.Skip(2);  // background colour, aspect ratio
    if (screenWidth <= 0 || screenHeight <= 0) return false;
    std::string globalTable, localTable;
    if (screenFlags & 0x80) globalTable = in.ColourTable(screenFlags & 7);

    int transparent = -1;
    const int32_t target = std::max(pageIndex, 0);
    int32_t frameCount = 0;
    while (!in.AtEnd()) {
        const int block = in.Byte();
        if (block == 0x21) {
            const int label = in.Byte();
            if (label == 0xF9) {
                in.Skip(1);  // block size, trusted to be 4
                const int packed = in.Byte();
                in.U16();  // delay
                const int index = in.Byte();
                in.Skip(1);  // terminator
                if (packed >= 0 && (packed & 1)) transparent = index;
            } else {
                in.SubBlocks(nullptr);
            }
            continue;
        }
        if (block != 0x2C) return false;  // the trailer too: the frame was not found
        in.Skip(4);                       // position on the logical screen
        Frame frame;
        const int32_t width = in.U16();
        const int32_t height = in.U16();
        int flags = in.Byte();
        if (flags < 0) flags = 0xFF;
        frame.interlaced = (flags & 0x40) != 0;
        localTable.clear();
        if (flags & 0x80) localTable = in.ColourTable(flags & 7);
        if (width <= 0 || height <= 0) return false;
        frame.width = static_cast<uint32_t>(width);
        frame.height = static_cast<uint32_t>(height);
        frame.minCodeSize = in.Byte();
        if (frame.minCodeSize < 2 || frame.minCodeSize > 8) return false;
        if (frameCount < target) {
            in.SubBlocks(nullptr);
            ++frameCount;
            localTable.clear();
            transparent = -1;
            continue;
        }
        in.SubBlocks(&frame.data);
        const std::string& table = localTable.empty() ? globalTable : localTable;
        if (table.empty()) return false;
        return Render(frame, table, transparent, image);
    }
    return false;
}

}  // namespace zorva
