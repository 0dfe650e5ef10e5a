// GIF87a and GIF89a: one frame, chosen by the caller's index, decoded at its
// own size into 8-bit RGB, with an alpha plane when the frame names a
// transparent colour. The logical screen, frame position, disposal and timing
// play no part. Every read is checked against the buffer; frame sizes are
// judged in 64 bits, and the codes must fill the frame before its output is
// allocated. Indexes go straight to RGB, never through an index plane.

#include <algorithm>
#include <cstdint>
#include <string>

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
    // Steps over sub-blocks up to a size byte of 0 or the end of the buffer.
    void SkipSubBlocks() {
        while (pos < n) {
            const size_t size = p[pos++];
            if (size == 0) return;
            pos += std::min(size, n - pos);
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

// The bytes of a frame's data sub-blocks, read in place: -1 after a size
// byte of 0 or at the end of the buffer.
struct SubBlockBytes {
    const uint8_t* p;
    size_t n;
    size_t pos;
    size_t left = 0;  // bytes still to come in the current sub-block
    bool ended = false;

    int Next() {
        while (left == 0) {
            if (ended || pos >= n || p[pos] == 0) {
                ended = true;
                return -1;
            }
            left = p[pos++];
        }
        if (pos >= n) {
            ended = true;
            return -1;
        }
        --left;
        return p[pos++];
    }
    // Bytes the sub-blocks hold from here, for a first bound on the frame.
    size_t Count() const {
        size_t total = 0;
        for (size_t at = pos; at < n && p[at] != 0;) {
            const size_t size = p[at];
            total += std::min(size, n - at - 1);
            at += size + 1;
        }
        return total;
    }
};

// Codes packed least significant bit first into exactly wanted indexes, each
// handed to put in order; false when the data end or stop early or a code is
// unusable.
template <typename Put>
bool DecodeLzw(SubBlockBytes data, int minCodeSize, uint64_t wanted, Put&& put) {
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
    uint64_t out = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    while (out < wanted) {
        while (bitCount < width) {
            const int byte = data.Next();
            if (byte < 0) return false;
            bits |= static_cast<uint32_t>(byte) << bitCount;
            bitCount += 8;
        }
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
            put(static_cast<uint8_t>(code));
            ++out;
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
        for (; depth > 0 && out < wanted; ++out) put(stack[--depth]);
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

struct Frame {
    uint32_t width = 0;
    uint32_t height = 0;
    bool interlaced = false;
    int minCodeSize = 0;
    SubBlockBytes data{nullptr, 0, 0};
};

// The output row of each decoded row in turn: an interlaced frame stores
// every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
struct RowOrder {
    uint32_t height;
    bool interlaced;
    int pass = 0;
    uint64_t row = 0;

    uint64_t Row() const { return row; }
    void Advance() {
        static constexpr uint32_t kStarts[4] = {0, 4, 2, 1}, kSteps[4] = {8, 8, 4, 2};
        if (!interlaced) {
            ++row;
            return;
        }
        row += kSteps[pass];
        while (row >= height && pass < 3) row = kStarts[++pass];
    }
};

bool Render(const Frame& frame, const std::string& table, int transparent, ZorvaLoadedImage& image) {
    const uint64_t pixels = uint64_t{frame.width} * frame.height;
    if (pixels > kMaxDecodedPixels || pixels > MostIndexes(frame.data.Count(), frame.minCodeSize))
        return false;
    // The codes are decoded twice: once to prove they fill the frame, so that
    // short data fail before the output exists, then into the output itself.
    if (!DecodeLzw(frame.data, frame.minCodeSize, pixels, [](uint8_t) {})) return false;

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
    const size_t colours = table.size() / 3;
    char* rgb = image.data.data();
    char* alpha = image.alpha.data();
    RowOrder order{frame.height, frame.interlaced};
    uint32_t x = 0;
    size_t to = 0;
    const bool filled = DecodeLzw(frame.data, frame.minCodeSize, pixels, [&](uint8_t index) {
        // Indexes the table does not hold stay black.
        if (index < colours) std::copy_n(table.data() + size_t{index} * 3, 3, rgb + to * 3);
        if (index == transparent) alpha[to] = '\0';
        ++to;
        if (++x == frame.width) {
            x = 0;
            order.Advance();
            to = static_cast<size_t>(order.Row()) * frame.width;
        }
    });
    if (!filled) FreeLoadedImage(image);
    return filled;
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
                in.SkipSubBlocks();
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
            in.SkipSubBlocks();
            ++frameCount;
            localTable.clear();
            transparent = -1;
            continue;
        }
        frame.data = SubBlockBytes{bytes, length, in.pos};
        const std::string& table = localTable.empty() ? globalTable : localTable;
        if (table.empty()) return false;
        return Render(frame, table, transparent, image);
    }
    return false;
}

}  // namespace zorva
