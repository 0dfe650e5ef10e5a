#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "images/image_fixtures.h"
#include "images/image_loader.h"
#include "support/error_seen.h"
#include "support/oracle.h"
#include "zorva.h"

// GIF frames against PIL's decode of each frame on its own (written by
// make_gif_fixtures.py, checked there against giftopnm), damaged and hostile
// files against the decoder's refusals, and one file through the exports
// judged by pdfimages and qpdf.

namespace {

using testsupport::ImageFixtures;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;
using zorva::ZorvaLoadedImage;

std::string Fixture(const std::string& name) { return ReadFile(ImageFixtures::Path(name)); }

bool Load(const std::string& bytes, ZorvaLoadedImage& image, int32_t frame) {
    return zorva::LoadImageFromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image,
                                      frame);
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string U16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A GIF89a with a global table of four colours (red, green, blue, white) and
// one frame of w x h pixels whose LZW data (minimum code size `minCode`)
// are given as sub-block contents.
const std::string kColours = std::string("\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF", 12);
std::string OneFrame(int w, int h, int minCode, const std::string& lzw, int screenW = 8, int screenH = 8) {
    std::string gif = "GIF89a" + U16(screenW) + U16(screenH) + "\x81" + std::string(2, '\0') + kColours;
    gif += "\x2C" + std::string(4, '\0') + U16(w) + U16(h) + std::string(1, '\0');
    gif += static_cast<char>(minCode);
    gif += static_cast<char>(lzw.size()) + lzw + std::string(1, '\0') + "\x3B";
    return gif;
}

// 3-bit codes (minimum code size 2) packed least significant bit first.
std::string Codes3(std::initializer_list<int> codes) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
        acc |= static_cast<uint32_t>(c) << bits;
        bits += 3;
        while (bits >= 8) {
            out.push_back(static_cast<char>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits) out.push_back(static_cast<char>(acc));
    return out;
}

TEST(GifDecoder, FramesEqualPilDecodeOfEachFrame) {
    ASSERT_TRUE(ImageFixtures::Ready());
    struct Case {
        const char* file;
        int32_t frame;      // as passed by the caller
        int expectedFrame;  // the frame of the fixture it must give
        int32_t width, height;
        bool alpha;
    };
    const Case cases[] = {
        {"gif87a", 0, 0, 13, 7, false},
        {"gif89a_transparent", 0, 0, 13, 7, true},
        // The interlaced file must give its rows in picture order.
        {"gif_interlaced", 0, 0, 24, 21, false},
        {"gif_progressive_twin", 0, 0, 24, 21, false},
        // Local table, then the global one again, then local.
        {"gif3frames", 0, 0, 13, 7, false},
        {"gif3frames", 1, 1, 13, 7, false},
        {"gif3frames", 2, 2, 13, 7, false},
        {"gif3frames", -5, 0, 13, 7, false},
        // Frames of their own sizes at offsets; only the middle one names a
        // transparent colour, and skipping it must not leave that behind.
        {"gif_offsets", 0, 0, 20, 16, false},
        {"gif_offsets", 1, 1, 9, 5, true},
        {"gif_offsets", 2, 2, 6, 11, false},
        // A table left full without a clear code, read on at 12 bits.
        {"gif_full_table", 0, 0, 100, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " frame " + std::to_string(c.frame));
        const std::string stem = std::string(c.file) + ".f" + std::to_string(c.expectedFrame);
        ZorvaLoadedImage image;
        ASSERT_TRUE(Load(Fixture(std::string(c.file) + ".gif"), image, c.frame));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.components, 3);
        EXPECT_EQ(image.bitsPerComponent, 8);
        EXPECT_EQ(image.encoding, 0);
        EXPECT_EQ(image.dpiX, 0);
        EXPECT_EQ(Hex(image.data), Hex(Fixture(stem + ".rgb")));
        ASSERT_EQ(image.hasAlpha, c.alpha);
        if (c.alpha)
            EXPECT_EQ(Hex(image.alpha), Hex(Fixture(stem + ".alpha")));
        else
            EXPECT_TRUE(image.alpha.empty());
    }
    // PIL decodes both files of one picture alike; so must we.
    EXPECT_EQ(Fixture("gif_interlaced.f0.rgb"), Fixture("gif_progressive_twin.f0.rgb"));
}

std::string PastTablePixels() {
    const std::string colours[4] = {"\xC8\x0A\x14", "\x05\xFA\x5A", std::string(3, '\0'),
                                    std::string(3, '\0')};
    std::string rgb;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) rgb += colours[(x + y) % 4];
    return rgb;
}

TEST(GifDecoder, DamagedAndHostileFiles) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const std::string gif87 = Fixture("gif87a.gif");
    // gif87a.gif without its global table (flags 0x80 cleared, 16 entries
    // of 3 bytes cut): nothing gives the frame colours.
    std::string noTable = gif87.substr(0, 13) + gif87.substr(13 + 48);
    noTable[10] = static_cast<char>(noTable[10] & 0x7F);
    // Clear, literal 1 and a code far past the next free entry (6): read as
    // that entry, the previous string and its first byte again.
    const std::string pastNextFree = Codes3({4, 1, 7});
    struct Case {
        const char* label;
        std::string bytes;
        int32_t frame;
        bool ok;
        std::string rgb;  // expected when ok
    };
    const Case cases[] = {
        {"frame index past the last frame", Fixture("gif3frames.gif"), 3, false, ""},
        {"LZW data one pixel short", Fixture("gif_one_short.gif"), 0, false, ""},
        {"no colour table at all", noTable, 0, false, ""},
        {"logical screen of width 0", OneFrame(3, 1, 2, Codes3({4, 1, 1, 1, 5}), 0, 8), 0, false, ""},
        // The screen plays no part: its size is never allocated.
        {"logical screen of 65535 x 65535", OneFrame(3, 1, 2, Codes3({4, 1, 1, 1, 5}), 65535, 65535), 0, true,
         std::string("\0\xFF\0\0\xFF\0\0\xFF\0", 9)},
        {"frame of width 0", OneFrame(0, 1, 2, Codes3({4, 1, 5})), 0, false, ""},
        {"frame of height 0", OneFrame(3, 0, 2, Codes3({4, 1, 5})), 0, false, ""},
        // 2^28 pixels + 16,384 and 65535^2: refused before the index plane.
        {"frame of 16384 x 16385", OneFrame(16384, 16385, 2, Codes3({4, 1, 5})), 0, false, ""},
        {"frame of 65535 x 65535", OneFrame(65535, 65535, 2, Codes3({4, 1, 5})), 0, false, ""},
        {"minimum code size 1", OneFrame(3, 1, 1, Codes3({4, 1, 1, 1})), 0, false, ""},
        {"minimum code size 9", OneFrame(3, 1, 9, Codes3({4, 1, 1, 1})), 0, false, ""},
        {"first code past the roots", OneFrame(3, 1, 2, Codes3({4, 6, 1, 1})), 0, false, ""},
        {"end code before the last pixel", OneFrame(3, 1, 2, Codes3({4, 1, 1, 5})), 0, false, ""},
        {"code past the next free entry", OneFrame(3, 1, 2, pastNextFree), 0, true,
         std::string("\0\xFF\0\0\xFF\0\0\xFF\0", 9)},
        // Indexes (x + y) % 4 over a table of two colours: 2 and 3 lie past
        // it and stay black.
        {"indexes past the colour table", Fixture("gif_past_table.gif"), 0, true, PastTablePixels()},
        {"trailer before any frame", gif87.substr(0, 13 + 48) + "\x3B", 0, false, ""},
        {"unknown block", gif87.substr(0, 13 + 48) + "\x2A", 0, false, ""},
        {"header only", gif87.substr(0, 13), 0, false, ""},
        {"GIF88a", "GIF88a" + gif87.substr(6), 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZorvaLoadedImage image;
        ASSERT_EQ(Load(c.bytes, image, c.frame), c.ok);
        if (c.ok) {
            EXPECT_EQ(Hex(image.data), Hex(c.rgb));
        }
    }

    // Any prefix of a file either fails or gives the whole picture: the
    // frame cannot be filled from data it does not have.
    for (const char* name : {"gif89a_transparent", "gif_interlaced", "gif3frames", "gif_offsets"}) {
        SCOPED_TRACE(name);
        const std::string whole = Fixture(std::string(name) + ".gif");
        for (int32_t frame : {0, 2}) {
            ZorvaLoadedImage full;
            const bool fullOk = Load(whole, full, frame);
            for (size_t cut = 0; cut < whole.size(); cut += 7) {
                ZorvaLoadedImage image;
                if (!Load(whole.substr(0, cut), image, frame)) continue;
                ASSERT_TRUE(fullOk) << cut;
                EXPECT_EQ(image.data, full.data) << cut;
                EXPECT_EQ(image.alpha, full.alpha) << cut;
            }
        }
    }
}

// pdfimages -list rows "type width height color" and the PIL decode of the
// files pdfimages -png wrote, in its order.
struct Extracted {
    std::vector<std::string> listed;
    std::vector<std::string> pixels;
};

Extracted ExtractImages(const std::string& pdf) {
    Extracted out;
    const ToolResult list = RunTool({"pdfimages", "-list", pdf});
    EXPECT_EQ(list.status, 0) << list.output;
    std::istringstream lines(list.output);
    std::string line;
    for (int row = 0; std::getline(lines, line); ++row) {
        if (row < 2) continue;
        std::istringstream cols(line);
        std::string page, num, type, width, height, color;
        if (cols >> page >> num >> type >> width >> height >> color)
            out.listed.push_back(type + " " + width + " " + height + " " + color);
    }
    TempDir dir;
    const ToolResult x = RunTool({"pdfimages", "-png", pdf, dir.Path("x")});
    EXPECT_EQ(x.status, 0) << x.output;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("")))
        if (entry.path().extension() == ".png") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        const ToolResult r =
            RunTool({"/usr/bin/python3", "-c",
                     "import sys\nfrom PIL import Image\n"
                     "open(sys.argv[1] + '.raw', 'wb').write(Image.open(sys.argv[1]).tobytes())",
                     f});
        EXPECT_EQ(r.status, 0) << f << r.output;
        out.pixels.push_back(ReadFile(f + ".raw"));
    }
    return out;
}

TEST(GifDecoder, FramesThroughTheExports) {
    ASSERT_TRUE(ImageFixtures::Ready());
    TempDir dir;
    const std::string pdfPath = dir.Path("gif.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_NE(pdf, nullptr);
    testsupport::ErrorSeen seen;
    ASSERT_EQ(pdfSetOnErrorProc(pdf, &seen, testsupport::ErrorSeen::Remember), -1);

    // The three frames of gif_offsets are 20 x 16, 9 x 5 and 6 x 11 pixels.
    const std::string offsets = ImageFixtures::Path("gif_offsets.gif");
    EXPECT_EQ(pdfGetImageCountA(pdf, offsets.c_str()), 1);
    int32_t w = 0, h = 0, bpp = 0, decoded = 0;
    EXPECT_EQ(pdfReadImageFormat2A(pdf, offsets.c_str(), 2, &w, &h, &bpp, &decoded), -1);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 11);
    EXPECT_EQ(bpp, 24);
    EXPECT_EQ(decoded, 1);
    EXPECT_EQ(pdfReadImageFormat2A(pdf, offsets.c_str(), 3, &w, &h, &bpp, &decoded), 0);
    EXPECT_EQ(seen.message, "ReadImageFormat2: Cannot load image file: " + offsets);

    // A transparent GIF and a frame with a local table, stored unfiltered.
    ASSERT_EQ(pdfCreateNewPDFA(pdf, pdfPath.c_str()), -1);
    ASSERT_EQ(pdfSetCompressionFilter(pdf, 0), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    EXPECT_EQ(pdfInsertImageExA(pdf, ImageFixtures::Path("gif89a_transparent.gif").c_str(), 10, 10, 0, 0), 1);
    EXPECT_EQ(pdfInsertImageExA(pdf, ImageFixtures::Path("gif3frames.gif").c_str(), 100, 10, 0, 0), 2);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(pdfPath, &report)) << report;
    const Extracted got = ExtractImages(pdfPath);
    EXPECT_EQ(got.listed, (std::vector<std::string>{"image 13 7 rgb", "smask 13 7 gray", "image 13 7 rgb"}));
    ASSERT_EQ(got.pixels.size(), 3u);
    EXPECT_EQ(Hex(got.pixels[0]), Hex(Fixture("gif89a_transparent.f0.rgb")));
    EXPECT_EQ(Hex(got.pixels[1]), Hex(Fixture("gif89a_transparent.f0.alpha")));
    EXPECT_EQ(Hex(got.pixels[2]), Hex(Fixture("gif3frames.f0.rgb")));
}

}  // namespace
