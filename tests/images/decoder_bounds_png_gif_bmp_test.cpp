// Hostile PNG, GIF and BMP files made here: headers that declare huge
// pictures over data too short to fill them, and long honest streams of one
// colour. A short file must be refused before anything of the declared size
// exists; an honest one may hold its samples once, plus 64 MB and one and a
// half times its file, never a second full-size copy.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "images/image_loader.h"
#include "support/peak_memory.h"

namespace zorva {
namespace {

using testsupport::ResetPeak;
using testsupport::StatusBytes;

constexpr long long kMiB = 1024 * 1024;

bool Load(const std::string& bytes, ZorvaLoadedImage& image) {
    return LoadImageFromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, 0);
}

// Decodes bytes and checks that the rise of the resident size stays within
// 64 MB + 1.5 x the file + the samples the decoded image keeps.
bool LoadWithinBound(const std::string& bytes, ZorvaLoadedImage& image) {
#ifndef __SANITIZE_ADDRESS__
    const long long base = StatusBytes("VmRSS");
    if (base >= 0 && ResetPeak()) {
        const bool loaded = Load(bytes, image);
        const long long rise = StatusBytes("VmHWM") - base;
        const long long kept = static_cast<long long>(image.data.size() + image.alpha.size());
        const long long bound = 64 * kMiB + static_cast<long long>(bytes.size()) * 3 / 2 + kept;
        EXPECT_LE(rise, bound) << "peak " << rise / kMiB << " MiB above the start, kept " << kept / kMiB
                               << " MiB, file " << bytes.size() << " bytes";
        return loaded;
    }
#endif
    return Load(bytes, image);
}

void Le16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void Le32(std::string& s, uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}
void Be32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift & 0xFF));
}

// ---- PNG ----------------------------------------------------------------

// zlib's own deflater over `zeros` zero bytes, fed in slices so that the
// test never holds the inflated size; `finish` false cuts the stream short.
std::string DeflateZeros(uint64_t zeros, bool finish) {
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, Z_BEST_COMPRESSION), Z_OK);
    static const std::vector<unsigned char> slice(1 << 20, 0);
    std::string out;
    std::vector<unsigned char> room(1 << 16);
    uint64_t left = zeros;
    for (;;) {
        const uInt take = static_cast<uInt>(std::min<uint64_t>(left, slice.size()));
        left -= take;
        zs.next_in = const_cast<unsigned char*>(slice.data());
        zs.avail_in = take;
        const int flush = left == 0 && finish ? Z_FINISH : Z_NO_FLUSH;
        int ret;
        do {
            zs.next_out = room.data();
            zs.avail_out = static_cast<uInt>(room.size());
            ret = deflate(&zs, flush);
            out.append(reinterpret_cast<char*>(room.data()), room.size() - zs.avail_out);
        } while (zs.avail_out == 0);
        if (left == 0) break;
        (void)ret;
    }
    deflateEnd(&zs);
    return out;
}

void PngChunk(std::string& png, const char* type, const std::string& data) {
    Be32(png, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    Be32(png, static_cast<uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string Png(uint32_t width, uint32_t height, int depth, int colourType, bool interlaced,
                const std::string& zlibData) {
    std::string png("\x89PNG\r\n\x1A\n", 8);
    std::string ihdr;
    Be32(ihdr, width);
    Be32(ihdr, height);
    ihdr += static_cast<char>(depth);
    ihdr += static_cast<char>(colourType);
    ihdr += std::string(2, '\0');
    ihdr += static_cast<char>(interlaced ? 1 : 0);
    PngChunk(png, "IHDR", ihdr);
    if (colourType == 3) PngChunk(png, "PLTE", std::string("\x0A\x14\x1E", 3));
    // Split like writers do, so the data cross chunk boundaries.
    for (size_t at = 0; at < zlibData.size(); at += 8192) PngChunk(png, "IDAT", zlibData.substr(at, 8192));
    PngChunk(png, "IEND", "");
    return png;
}

// Bytes of the filtered rows: a filter byte per row, per Adam7 pass when
// interlaced (passes start at column/row 0,4,0,2,0,1,0 / 0,0,4,0,2,0,1 and
// step 8,8,4,4,2,2,1 / 8,8,8,4,4,2,2).
uint64_t FilteredSize(uint64_t w, uint64_t h, uint64_t bytesPerPixel, bool interlaced) {
    if (!interlaced) return h * (w * bytesPerPixel + 1);
    const uint64_t c0[] = {0, 4, 0, 2, 0, 1, 0}, r0[] = {0, 0, 4, 0, 2, 0, 1};
    const uint64_t cs[] = {8, 8, 4, 4, 2, 2, 1}, rs[] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int p = 0; p < 7; ++p) {
        const uint64_t cols = w > c0[p] ? (w - c0[p] + cs[p] - 1) / cs[p] : 0;
        const uint64_t rows = h > r0[p] ? (h - r0[p] + rs[p] - 1) / rs[p] : 0;
        if (cols && rows) total += rows * (cols * bytesPerPixel + 1);
    }
    return total;
}

TEST(HostilePng, ShortDataUnderAHugeHeaderIsRefusedWithoutItsSize) {
    struct Case {
        const char* what;
        uint32_t width, height;
        int depth, colourType;
        bool interlaced, finish;
    };
    // 16384 x 16384 is the decoders' pixel limit; 2 MB of rows is a sliver of
    // it. Half the limit in one row of 16-bit RGBA is a 1 GiB row.
    const Case cases[] = {
        {"RGBA, stream cut short", 16384, 16384, 8, 6, false, false},
        {"RGBA interlaced, stream cut short", 16384, 16384, 8, 6, true, false},
        {"16-bit RGB, stream ends early", 16384, 16384, 16, 2, false, true},
        {"palette interlaced, stream ends early", 16384, 16384, 8, 3, true, true},
        {"16-bit RGBA, one row longer than the stream", 1u << 27, 2, 16, 6, false, true},
    };
    for (const Case& c : cases) {
        const std::string png =
            Png(c.width, c.height, c.depth, c.colourType, c.interlaced, DeflateZeros(2 << 20, c.finish));
        ZorvaLoadedImage image;
        EXPECT_FALSE(LoadWithinBound(png, image)) << c.what;
    }
}

TEST(HostilePng, LongHonestStreamsAreHeldOnce) {
    struct Case {
        const char* what;
        uint32_t width, height;
        int depth, colourType, bytesPerPixel;
        bool interlaced;
        int components;
        bool alpha;
        char sample;  // every output sample: 0, or the palette's red
    };
    // All-zero rows with filter 0 decode to zero samples, or palette entry 0.
    const Case cases[] = {
        {"16-bit RGBA interlaced", 4096, 4096, 16, 6, 8, true, 3, true, 0},
        {"16-bit grey and alpha", 8192, 4096, 16, 4, 4, false, 1, true, 0},
        {"palette interlaced", 8192, 4096, 8, 3, 1, true, 3, false, 0x0A},
    };
    for (const Case& c : cases) {
        const std::string png =
            Png(c.width, c.height, c.depth, c.colourType, c.interlaced,
                DeflateZeros(FilteredSize(c.width, c.height, c.bytesPerPixel, c.interlaced), true));
        ZorvaLoadedImage image;
        ASSERT_TRUE(LoadWithinBound(png, image)) << c.what;
        const size_t pixels = size_t{c.width} * c.height;
        EXPECT_EQ(image.width, static_cast<int32_t>(c.width)) << c.what;
        EXPECT_EQ(image.components, c.components) << c.what;
        ASSERT_EQ(image.data.size(), pixels * static_cast<size_t>(c.components)) << c.what;
        if (c.colourType == 3) {
            EXPECT_EQ(image.data.substr(image.data.size() - 3), std::string("\x0A\x14\x1E", 3)) << c.what;
        } else {
            EXPECT_EQ(std::count(image.data.begin(), image.data.end(), c.sample),
                      static_cast<std::ptrdiff_t>(image.data.size()))
                << c.what;
        }
        EXPECT_EQ(image.hasAlpha, c.alpha) << c.what;
        EXPECT_EQ(image.alpha.size(), c.alpha ? pixels : 0) << c.what;
    }
}

// ---- GIF ----------------------------------------------------------------

// LZW codes, packed least significant bit first, for a run of index 0 with
// 8-bit roots (clear 256, end 257): each new code is the previous string
// plus one zero, so code k stands for k - 256 zeros; once the table is full
// code 4095 repeats. The code width follows the table as a decoder grows it.
std::string LzwZeroRun(uint64_t pixels, bool endCode) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    int width = 9;
    const auto put = [&](uint32_t code) {
        bits |= code << count;
        count += width;
        while (count >= 8) {
            out.push_back(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    put(256);
    put(0);
    uint64_t done = 1;
    uint32_t next = 258;
    while (done < pixels) {
        const uint32_t code = next < 4096 ? next : 4095;
        put(code);
        done += code - 256;
        if (next < 4096) {
            ++next;
            if (next == (1u << width) && width < 12) ++width;
        }
    }
    if (endCode) put(257);
    if (count > 0) out.push_back(static_cast<char>(bits & 0xFF));
    return out;
}

std::string Gif(uint16_t width, uint16_t height, bool interlaced, const std::string& lzw) {
    std::string gif = "GIF89a";
    Le16(gif, width);
    Le16(gif, height);
    gif += '\xF7';  // global table of 256 entries
    gif += std::string(2, '\0');
    std::string table(768, '\0');
    table.replace(0, 3, "\x0A\x14\x1E", 3);
    gif += table;
    gif += ',';
    Le32(gif, 0);
    Le16(gif, width);
    Le16(gif, height);
    gif += static_cast<char>(interlaced ? 0x40 : 0);
    gif += '\x08';
    for (size_t at = 0; at < lzw.size(); at += 255) {
        const std::string block = lzw.substr(at, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    gif += '\0';
    gif += ';';
    return gif;
}

TEST(HostileGif, ShortDataUnderAHugeFrameIsRefusedWithoutItsSize) {
    // 65535 x 4096 (at the pixel limit) over codes for 220 million pixels.
    for (const bool endCode : {true, false}) {
        const std::string gif = Gif(65535, 4096, false, LzwZeroRun(220'000'000, endCode));
        ZorvaLoadedImage image;
        EXPECT_FALSE(LoadWithinBound(gif, image)) << (endCode ? "end code" : "data run out");
    }
}

TEST(HostileGif, LongHonestFrameIsHeldOnce) {
    const uint16_t width = 12288, height = 8192;
    const std::string gif = Gif(width, height, true, LzwZeroRun(uint64_t{width} * height, true));
    ZorvaLoadedImage image;
    ASSERT_TRUE(LoadWithinBound(gif, image));
    ASSERT_EQ(image.data.size(), size_t{width} * height * 3);
    std::string expected;
    for (int i = 0; i < 4; ++i) expected.append("\x0A\x14\x1E", 3);
    EXPECT_EQ(image.data.substr(0, 12), expected);
    EXPECT_EQ(image.data.substr(image.data.size() / 2 / 3 * 3, 12), expected);
    EXPECT_EQ(image.data.substr(image.data.size() - 12), expected);
    EXPECT_FALSE(image.hasAlpha);
}

// ---- BMP ----------------------------------------------------------------

// A run-length BMP: RLE8 (compression 1, 8 bits) or RLE4 (2, 4 bits), a
// palette of 16 entries whose entry i is (i, 2i, 3i), and the coded data.
std::string RleBmp(int32_t width, int32_t height, bool nibbles, const std::string& coded) {
    const uint32_t paletteBytes = 16 * 4;
    const uint32_t offset = 14 + 40 + paletteBytes;
    std::string bmp = "BM";
    Le32(bmp, offset + static_cast<uint32_t>(coded.size()));
    Le32(bmp, 0);
    Le32(bmp, offset);
    Le32(bmp, 40);
    Le32(bmp, static_cast<uint32_t>(width));
    Le32(bmp, static_cast<uint32_t>(height));
    Le16(bmp, 1);
    Le16(bmp, nibbles ? 4 : 8);
    Le32(bmp, nibbles ? 2 : 1);
    Le32(bmp, static_cast<uint32_t>(coded.size()));
    Le32(bmp, 2835);
    Le32(bmp, 2835);
    Le32(bmp, 16);
    Le32(bmp, 0);
    for (int i = 0; i < 16; ++i) {
        bmp += static_cast<char>(3 * i);  // blue, green, red, reserved
        bmp += static_cast<char>(2 * i);
        bmp += static_cast<char>(i);
        bmp += '\0';
    }
    return bmp + coded;
}

TEST(HostileBmp, RunLengthDataTooShortForTheDeclaredSizeIsRefused) {
    struct Case {
        const char* what;
        int32_t width, height;
        bool nibbles;
        std::string coded;
    };
    // 8192 x 8192 is the bitmaps' pixel limit. A run paints at most 255
    // pixels per two bytes; line ends, deltas and an early end paint none.
    const Case cases[] = {
        {"RLE8, end of bitmap at once", 8192, 8192, false, std::string("\0\1", 2)},
        {"RLE8, top-down, one run then the end", 8192, -8192, false, std::string("\xFF\x01\0\1", 4)},
        {"RLE4, deltas down the picture", 8192, 8192, true,
         std::string("\0\2\xFF\xFF\0\2\xFF\xFF\0\2\xFF\xFF\0\2\xFF\xFF\0\1", 18)},
    };
    for (const Case& c : cases) {
        ZorvaLoadedImage image;
        EXPECT_FALSE(LoadWithinBound(RleBmp(c.width, c.height, c.nibbles, c.coded), image)) << c.what;
    }
}

TEST(HostileBmp, DenseRunLengthDataStillDecodes) {
    // Rows of 510 pixels as two full runs and a line end; the last row ends
    // the bitmap instead. Stored bottom-up, so output row 0 is the last coded.
    // PIL decodes both files to the same pixels.
    for (const bool nibbles : {false, true}) {
        const std::string value = nibbles ? "\x21" : "\x02";  // RLE4 alternates 2 and 1
        std::string coded;
        for (int row = 0; row < 3; ++row) {
            coded += "\xFF" + value + "\xFF" + value;
            coded += row < 2 ? std::string("\0\0", 2) : std::string("\0\1", 2);
        }
        ZorvaLoadedImage image;
        ASSERT_TRUE(LoadWithinBound(RleBmp(510, 3, nibbles, coded), image)) << nibbles;
        ASSERT_EQ(image.data.size(), size_t{510} * 3 * 3);
        // Palette entry i is RGB (i, 2i, 3i).
        const std::string first =
            nibbles ? std::string("\x02\x04\x06\x01\x02\x03", 6) : std::string("\x02\x04\x06\x02\x04\x06", 6);
        EXPECT_EQ(image.data.substr(0, 6), first) << nibbles;
        EXPECT_EQ(image.data.substr(image.data.size() - 3), first.substr(0, 3)) << nibbles;
    }
}

}  // namespace
}  // namespace zorva
