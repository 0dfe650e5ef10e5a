// The BMP, PNG and TIFF writers judged by independent readers: python3-pil
// decodes every file back to the pixels handed in, `pngcheck` and `tiffinfo`
// check the structure, and the byte layouts the formats fix (header fields,
// sizes, directory chaining, chunk order) are read straight from the file.

#include "images/raster_writers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/oracle.h"
#include "support/special_files.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;
using zorva::ImgOutPath;
using zorva::TiffFrameRef;

ImgOutPath Out(const std::string& file) {
    ImgOutPath p;
    p.path = file;
    return p;
}

// Pixels with no pattern a padding or channel-order fault could hide in.
std::string Noise(size_t n, uint32_t seed) {
    std::string out(n, '\0');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return out;
}

uint32_t LE(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s.at(at + static_cast<size_t>(i)));
    return v;
}

TiffFrameRef Frame(const std::string& rgb, int32_t w, int32_t h) {
    TiffFrameRef f;
    f.pixels = reinterpret_cast<const uint8_t*>(rgb.data());
    f.size = rgb.size();
    f.width = w;
    f.height = h;
    return f;
}

// One decoded frame as PIL sees it, converted to RGB.
struct Decoded {
    std::string format;
    int width = 0, height = 0;
    std::string rgb;
};

// PIL's decode of every frame of every file, in order.
std::vector<std::vector<Decoded>> PilFrames(const std::vector<std::string>& files) {
    static const char* script =
        "import sys\n"
        "from PIL import Image, ImageSequence\n"
        "for p in sys.argv[1:]:\n"
        "    im = Image.open(p)\n"
        "    print(im.format, getattr(im, 'n_frames', 1))\n"
        "    for i, f in enumerate(ImageSequence.Iterator(im)):\n"
        "        f.load()\n"
        "        open('%s.%d.raw' % (p, i), 'wb').write(f.convert('RGB').tobytes())\n"
        "        print(f.size[0], f.size[1])\n";
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), files.begin(), files.end());
    const ToolResult r = RunTool(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.output);
    std::vector<std::vector<Decoded>> out;
    for (const std::string& file : files) {
        std::string format;
        size_t count = 0;
        lines >> format >> count;
        std::vector<Decoded> frames(count);
        for (size_t i = 0; i < count; ++i) {
            frames[i].format = format;
            lines >> frames[i].width >> frames[i].height;
            frames[i].rgb = ReadFile(file + "." + std::to_string(i) + ".raw");
        }
        out.push_back(frames);
    }
    return out;
}

// `pngcheck` or `tiffinfo` finds no fault in the file.
void ExpectCleanStructure(const std::string& file) {
    const bool png = file.ends_with(".png");
    const ToolResult r = png ? RunTool({"pngcheck", "-v", file}) : RunTool({"tiffinfo", "-D", file});
    EXPECT_EQ(r.status, 0) << file << ": " << r.output;
    if (png) {
        EXPECT_NE(r.output.find("No errors detected"), std::string::npos) << r.output;
    } else {
        EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Warning"), std::string::npos) << r.output;
    }
}

enum class Kind { kBmp24, kBmpGrey, kPng, kTiff, kTiffDeflate };

bool Write(Kind kind, const ImgOutPath& path, const std::string& pixels, int32_t w, int32_t h) {
    switch (kind) {
        case Kind::kBmp24:
            return zorva::WriteBMP24(path, pixels, w, h);
        case Kind::kBmpGrey:
            return zorva::WriteBMP8Gray(path, pixels, w, h);
        case Kind::kPng:
            return zorva::WritePNG24(path, pixels, w, h);
        case Kind::kTiff:
            return zorva::WriteTIFF24(path, pixels, w, h, false);
        case Kind::kTiffDeflate:
            return zorva::WriteTIFF24(path, pixels, w, h, true);
    }
    return false;
}

// Every writer at widths 1 to 7 (each BMP padding, odd strip lengths) and
// a few heights, from buffers one byte longer than needed; PIL must give
// back exactly the pixels (a grey pixel g as g, g, g).
TEST(RasterWriters, FilesDecodeToThePixelsGiven) {
    struct Format {
        Kind kind;
        const char *ext, *pilFormat;
    };
    const Format formats[] = {{Kind::kBmp24, "bmp", "BMP"},
                              {Kind::kBmpGrey, "bmp", "BMP"},
                              {Kind::kPng, "png", "PNG"},
                              {Kind::kTiff, "tif", "TIFF"},
                              {Kind::kTiffDeflate, "tif", "TIFF"}};
    TempDir dir;
    struct Case {
        std::string file, expectedRgb, pilFormat;
        int w, h;
    };
    std::vector<Case> cases;
    for (const Format& f : formats) {
        for (int w = 1; w <= 7; ++w) {
            const int h = 1 + w % 3;
            const size_t channels = f.kind == Kind::kBmpGrey ? 1 : 3;
            const std::string pixels = Noise(channels * static_cast<size_t>(w * h) + 1, w * 7 + h);
            const std::string file = dir.Path("k" + std::to_string(static_cast<int>(f.kind)) + "_w" +
                                              std::to_string(w) + "." + f.ext);
            const ImgOutPath out = Out(file);
            ASSERT_TRUE(Write(f.kind, out, pixels, w, h)) << file << ": " << out.failure;
            EXPECT_EQ(out.failure, "");
            std::string expected;
            for (size_t i = 0; i < static_cast<size_t>(w * h); ++i)
                expected += channels == 3 ? pixels.substr(3 * i, 3) : std::string(3, pixels[i]);
            cases.push_back({file, expected, f.pilFormat, w, h});
        }
    }
    std::vector<std::string> files;
    for (const Case& c : cases) files.push_back(c.file);
    const auto decoded = PilFrames(files);
    ASSERT_EQ(decoded.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(decoded[i].size(), 1u) << c.file;
        EXPECT_EQ(decoded[i][0].format, c.pilFormat) << c.file;
        EXPECT_EQ(decoded[i][0].width, c.w) << c.file;
        EXPECT_EQ(decoded[i][0].height, c.h) << c.file;
        EXPECT_TRUE(decoded[i][0].rgb == c.expectedRgb) << c.file;
        if (!c.file.ends_with(".bmp")) ExpectCleanStructure(c.file);
    }
}

// Both BMP headers, field by field as the format fixes them, with the
// bottom-up BGR rows and their zero padding.
TEST(RasterWriters, BmpHeadersAndPadding) {
    TempDir dir;
    // 1 x 1 colour: 54 header bytes, then blue, green, red and one pad byte.
    ASSERT_TRUE(zorva::WriteBMP24(Out(dir.Path("c.bmp")), "\x11\x22\x33", 1, 1));
    const std::string c = ReadFile(dir.Path("c.bmp"));
    std::string header(54, '\0');
    const uint32_t fields[][3] = {{2, 4, 58}, {10, 4, 54}, {14, 4, 40}, {18, 4, 1},
                                  {22, 4, 1}, {26, 2, 1},  {28, 2, 24}, {34, 4, 4}};
    header[0] = 'B';
    header[1] = 'M';
    for (const auto& f : fields)
        for (uint32_t b = 0; b < f[1]; ++b) header[f[0] + b] = static_cast<char>(f[2] >> (8 * b));
    EXPECT_EQ(c, header + std::string("\x33\x22\x11\0", 4));

    // 1 x 1 grey: 1082 bytes, a linear grey palette, the pixel and three pads.
    ASSERT_TRUE(zorva::WriteBMP8Gray(Out(dir.Path("g.bmp")), "\x7F", 1, 1));
    const std::string g = ReadFile(dir.Path("g.bmp"));
    ASSERT_EQ(g.size(), 1082u);
    EXPECT_EQ(LE(g, 2, 4), 1082u);
    EXPECT_EQ(LE(g, 10, 4), 1078u);
    EXPECT_EQ(LE(g, 28, 2), 8u);
    EXPECT_EQ(LE(g, 34, 4), 4u);
    EXPECT_EQ(LE(g, 46, 4), 256u);
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(LE(g, 54 + 4 * i, 4), i * 0x010101u) << "palette entry " << i;
    EXPECT_EQ(g.substr(1078), std::string("\x7F\0\0\0", 4));

    // Width 4 needs no padding: a stride of 12; the last row comes first.
    const std::string rgb = Noise(4 * 3 * 2, 5);
    ASSERT_TRUE(zorva::WriteBMP24(Out(dir.Path("w4.bmp")), rgb, 4, 2));
    const std::string w4 = ReadFile(dir.Path("w4.bmp"));
    ASSERT_EQ(w4.size(), 54u + 24u);
    EXPECT_EQ(LE(w4, 34, 4), 24u);
    EXPECT_EQ(static_cast<uint8_t>(w4[54]), static_cast<uint8_t>(rgb[12 + 2]));  // blue of the bottom row
    EXPECT_EQ(static_cast<uint8_t>(w4[66]), static_cast<uint8_t>(rgb[2]));       // then the top row
}

// Signature, IHDR, one IDAT and IEND and nothing else; the image data
// inflates (by Python's zlib) to h rows of one 0 filter byte and 3w bytes.
TEST(RasterWriters, PngHasFourPartsAndUnfilteredRows) {
    TempDir dir;
    const std::string file = dir.Path("p.png");
    const int w = 5, h = 4;
    ASSERT_TRUE(zorva::WritePNG24(Out(file), Noise(w * h * 3, 9), w, h));
    const std::string png = ReadFile(file);
    ASSERT_GE(png.size(), 8u + 25u + 12u + 12u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    std::vector<std::string> types;
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t len = 0;
        for (size_t i = 0; i < 4; ++i) len = len << 8 | static_cast<uint8_t>(png[at + i]);
        types.push_back(png.substr(at + 4, 4));
        at += 12 + len;
        if (types.back() == "IEND") {
            EXPECT_EQ(at, png.size());
        }
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(png.substr(png.size() - 4), "\xAE\x42\x60\x82");
    EXPECT_EQ(png.substr(8, 4 + 4 + 8), std::string("\0\0\0\x0DIHDR\0\0\0\x05\0\0\0\x04", 16));
    EXPECT_EQ(png.substr(24, 5), std::string("\x08\x02\0\0\0", 5));

    const ToolResult r = RunTool({"/usr/bin/python3", "-c",
                                  "import sys, zlib\n"
                                  "d = open(sys.argv[1], 'rb').read()\n"
                                  "n = int.from_bytes(d[33:37], 'big')\n"
                                  "raw = zlib.decompress(d[41:41 + n])\n"
                                  "print(len(raw), sorted(set(raw[i * 16] for i in range(4))))\n",
                                  file});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "64 [0]\n");  // 4 x (3 x 5 + 1)

    // The plain-path entry writes the same picture.
    ASSERT_TRUE(zorva::WritePNG24Path(dir.Path("q.png").c_str(),
                                      reinterpret_cast<const uint8_t*>(Noise(w * h * 3, 9).data()), w, h));
    const auto decoded = PilFrames({file, dir.Path("q.png")});
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_TRUE(decoded[0][0].rgb == Noise(w * h * 3, 9));
    EXPECT_TRUE(decoded[1][0].rgb == Noise(w * h * 3, 9));
    ExpectCleanStructure(dir.Path("q.png"));
}

// One directory of the file: entry types and values by tag, and the next link.
struct TiffDir {
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> entries;  // tag -> (type, value)
    uint32_t next = 0;
};
TiffDir ReadDir(const std::string& f, uint32_t at) {
    TiffDir d;
    const uint32_t count = LE(f, at, 2);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = at + 2 + 12 * i;
        d.entries[LE(f, e, 2)] = {LE(f, e + 2, 2), LE(f, e + 8, 4)};
    }
    d.next = LE(f, at + 2 + 12 * count, 4);
    return d;
}

// The file layout: header, then per frame the strip, three 8s and a
// 126-byte directory, nothing padded; the directories chain in order.
TEST(RasterWriters, TiffLayoutAndChaining) {
    TempDir dir;
    const int w = 3, h = 5;
    const std::string one = dir.Path("one.tif");
    ASSERT_TRUE(zorva::WriteTIFF24(Out(one), Noise(w * h * 3, 3), w, h, false));
    const std::string f = ReadFile(one);
    EXPECT_EQ(f.size(), 8u + 3 * w * h + 132);
    EXPECT_EQ(f.substr(0, 4), std::string("II\x2A\0", 4));
    EXPECT_EQ(LE(f, 4, 4), 3u * w * h + 14);
    EXPECT_EQ(LE(f, f.size() - 4, 4), 0u);
    EXPECT_EQ(f.substr(8 + 3 * w * h, 6), std::string("\x08\0\x08\0\x08\0", 6));

    // Two frames of different sizes, Deflate and not; PIL reads both pages.
    for (const bool deflate : {false, true}) {
        const std::string two = dir.Path(deflate ? "two_z.tif" : "two.tif");
        const std::string a = Noise(7 * 2 * 3, 11), b = Noise(2 * 9 * 3, 12);
        ASSERT_TRUE(zorva::WriteMultiPageTIFF(Out(two), {Frame(a, 7, 2), Frame(b, 2, 9)}, deflate));
        const std::string t = ReadFile(two);
        const uint32_t first = LE(t, 4, 4);
        const TiffDir d1 = ReadDir(t, first);
        ASSERT_NE(d1.next, 0u);
        const TiffDir d2 = ReadDir(t, d1.next);
        EXPECT_EQ(d1.entries.size(), 10u);
        EXPECT_EQ(d1.entries.at(273).second, 8u);             // first strip at 8
        EXPECT_EQ(first, 8 + d1.entries.at(279).second + 6);  // values, then the directory
        EXPECT_EQ(d2.entries.at(273).second, first + 126);    // just past the first directory
        EXPECT_EQ(d1.next, d2.entries.at(273).second + d2.entries.at(279).second + 6);
        EXPECT_EQ(d2.next, 0u);
        EXPECT_EQ(d1.next + 126, t.size());
        EXPECT_EQ(d2.entries.at(259).second, deflate ? 8u : 1u);
        const auto decoded = PilFrames({two});
        ASSERT_EQ(decoded.size(), 1u);
        ASSERT_EQ(decoded[0].size(), 2u);
        EXPECT_EQ(decoded[0][0].width, 7);
        EXPECT_EQ(decoded[0][1].height, 9);
        EXPECT_TRUE(decoded[0][0].rgb == a);
        EXPECT_TRUE(decoded[0][1].rgb == b);
        ExpectCleanStructure(two);
    }
}

// Sides above 65,535 do not fit SHORT: width, length and rows per strip
// become LONG only where needed, and the readers agree.
TEST(RasterWriters, TiffSidesAboveShortUseLongEntries) {
    TempDir dir;
    struct Case {
        int32_t w, h;
        uint32_t widthType, lengthType;
    };
    const Case cases[] = {{70000, 1, 4, 3}, {1, 70000, 3, 4}, {65535, 1, 3, 3}};
    for (const Case& c : cases) {
        const std::string file = dir.Path("big" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".tif");
        const std::string rgb = Noise(static_cast<size_t>(c.w) * c.h * 3, 1);
        ASSERT_TRUE(zorva::WriteTIFF24(Out(file), rgb, c.w, c.h, true));
        const std::string t = ReadFile(file);
        const TiffDir d = ReadDir(t, LE(t, 4, 4));
        EXPECT_EQ(d.entries.at(256), std::make_pair(c.widthType, static_cast<uint32_t>(c.w))) << file;
        EXPECT_EQ(d.entries.at(257), std::make_pair(c.lengthType, static_cast<uint32_t>(c.h))) << file;
        EXPECT_EQ(d.entries.at(278), std::make_pair(c.lengthType, static_cast<uint32_t>(c.h))) << file;
        ExpectCleanStructure(file);
        const auto decoded = PilFrames({file});
        ASSERT_EQ(decoded.size(), 1u);
        ASSERT_EQ(decoded[0].size(), 1u);
        EXPECT_EQ(decoded[0][0].width, c.w);
        EXPECT_EQ(decoded[0][0].height, c.h);
        EXPECT_TRUE(decoded[0][0].rgb == rgb) << file;
    }
}

// Every refusal returns false with its reason and leaves a file already
// at the path as it was. The size limits are checked before the pixels, so
// a huge request with a tiny buffer shows them without the memory.
TEST(RasterWriters, RefusalsLeaveTheFileAlone) {
    TempDir dir;
    const std::string file = dir.Path("keep.img");
    const std::string rgb12 = Noise(12, 4);  // 2 x 2 colour, or 12 grey pixels
    const char tiny[1] = {0};
    TiffFrameRef hugeFrame;  // claims 40000 x 40000 pixels: 4.8 GB of strip
    hugeFrame.pixels = reinterpret_cast<const uint8_t*>(tiny);
    hugeFrame.size = uint64_t{40000} * 40000 * 3;
    hugeFrame.width = hugeFrame.height = 40000;
    TiffFrameRef nullFrame = Frame(rgb12, 2, 2);
    nullFrame.pixels = nullptr;

    struct Case {
        const char* name;
        std::function<bool(const ImgOutPath&)> write;
        std::string reason;
    };
    const std::string bad = "Invalid image size!";
    const Case cases[] = {
        {"bmp width 0", [&](auto& p) { return zorva::WriteBMP24(p, rgb12, 0, 2); }, bad},
        {"bmp negative height", [&](auto& p) { return zorva::WriteBMP24(p, rgb12, 2, -2); }, bad},
        {"bmp one byte short", [&](auto& p) { return zorva::WriteBMP24(p, rgb12.substr(1), 2, 2); }, bad},
        {"grey one byte short", [&](auto& p) { return zorva::WriteBMP8Gray(p, rgb12, 13, 1); }, bad},
        {"grey width 0", [&](auto& p) { return zorva::WriteBMP8Gray(p, rgb12, 0, 1); }, bad},
        // 54 + 3,000,000 x 1500 does not fit the 32-bit size fields.
        {"bmp over 4 GiB", [&](auto& p) { return zorva::WriteBMP24(p, "", 1000000, 1500); },
         "Image too large for a BMP file!"},
        {"grey over 4 GiB", [&](auto& p) { return zorva::WriteBMP8Gray(p, "", 65536, 65536); },
         "Image too large for a BMP file!"},
        {"png width 0", [&](auto& p) { return zorva::WritePNG24(p, rgb12, 0, 2); }, bad},
        {"png negative height", [&](auto& p) { return zorva::WritePNG24(p, rgb12, 2, -1); }, bad},
        {"png one byte short", [&](auto& p) { return zorva::WritePNG24(p, rgb12.substr(1), 2, 2); }, bad},
        {"tiff width 0", [&](auto& p) { return zorva::WriteTIFF24(p, rgb12, 0, 2, false); }, bad},
        {"tiff negative height", [&](auto& p) { return zorva::WriteTIFF24(p, rgb12, 2, -2, true); }, bad},
        {"tiff one byte short", [&](auto& p) { return zorva::WriteTIFF24(p, rgb12.substr(1), 2, 2, false); },
         bad},
        {"tiff no frames", [&](auto& p) { return zorva::WriteMultiPageTIFF(p, {}, false); },
         "No image to write!"},
        {"tiff second frame short",
         [&](auto& p) {
             return zorva::WriteMultiPageTIFF(p, {Frame(rgb12, 2, 2), Frame(rgb12, 3, 2)}, true);
         },
         bad},
        {"tiff second frame null",
         [&](auto& p) {
             return zorva::WriteMultiPageTIFF(p, {Frame(rgb12, 2, 2), nullFrame}, false);
         },
         bad},
        {"tiff over 4 GiB",
         [&](auto& p) {
             return zorva::WriteMultiPageTIFF(p, {Frame(rgb12, 2, 2), hugeFrame}, false);
         },
         "Image too large for a TIFF file!"},
    };
    for (const Case& c : cases) {
        testsupport::WriteFile(file, "unchanged");
        const ImgOutPath out = Out(file);
        EXPECT_FALSE(c.write(out)) << c.name;
        EXPECT_EQ(out.failure, c.reason) << c.name;
        EXPECT_EQ(ReadFile(file), "unchanged") << c.name;
    }
    // The plain-path entry refuses what it cannot use.
    const auto* px = reinterpret_cast<const uint8_t*>(rgb12.data());
    EXPECT_FALSE(zorva::WritePNG24Path(nullptr, px, 2, 2));
    EXPECT_FALSE(zorva::WritePNG24Path("", px, 2, 2));
    EXPECT_FALSE(zorva::WritePNG24Path(file.c_str(), nullptr, 2, 2));
    EXPECT_FALSE(zorva::WritePNG24Path(file.c_str(), px, 2, 0));
    EXPECT_EQ(ReadFile(file), "unchanged");
}

// Only a regular file is replaced: a folder, a FIFO (which would block the
// open) and a device are refused untouched, and a path that cannot be
// created gives the system's reason.
TEST(RasterWriters, OutputMustBeARegularFile) {
    TempDir dir;
    const testsupport::NonRegularFiles special(dir);
    const std::string rgb = Noise(12, 2);
    const std::string missing = dir.Path("no/such/folder.png");
    // A reader on the FIFO turns a writer that opens it into a failure
    // instead of a hang.
    const int reader = open(special.fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Kind kinds[] = {Kind::kBmp24, Kind::kBmpGrey, Kind::kPng, Kind::kTiff};
    for (const Kind kind : kinds) {
        for (const std::string& p : {special.folder, special.fifo, special.device}) {
            const ImgOutPath out = Out(p);
            EXPECT_FALSE(Write(kind, out, rgb, 2, 2)) << p;
            EXPECT_EQ(out.failure, "Cannot create file: " + p + " (not a regular file)");
        }
        const ImgOutPath out = Out(missing);
        EXPECT_FALSE(Write(kind, out, rgb, 2, 2));
        EXPECT_EQ(out.failure, "Cannot create file: " + missing + " (" + std::strerror(ENOENT) + ")");
    }
    close(reader);
    special.ExpectUntouched();

    // A stream that already has a file stays on it.
    std::ofstream open(dir.Path("first.bin"));
    const ImgOutPath second = Out(dir.Path("second.bin"));
    zorva::OpenImgOut(open, second);
    EXPECT_TRUE(open.fail());
    EXPECT_FALSE(std::filesystem::exists(dir.Path("second.bin")));
    EXPECT_FALSE(second.failure.empty());
}

// A path from a UTF-16 interface is taken from widePathUtf8; the other
// string is not used. A success clears an earlier failure.
TEST(RasterWriters, WidePathSelectsTheUtf8Name) {
    TempDir dir;
    ImgOutPath out;
    out.fromWide = true;
    out.path = dir.Path("narrow.png");
    out.widePathUtf8 = dir.Path("\xC3\xBC\xE2\x82\xAC.png");  // "ü€.png"
    EXPECT_FALSE(zorva::WritePNG24(out, "", 1, 1));
    EXPECT_EQ(out.failure, "Invalid image size!");
    ASSERT_TRUE(zorva::WritePNG24(out, "\1\2\3", 1, 1)) << out.failure;
    EXPECT_EQ(out.failure, "");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(out.widePathUtf8)));
    EXPECT_FALSE(std::filesystem::exists(out.path));
}

// A write that fails after the open (here the file-size limit of a child
// process) gives false with the system's reason and leaves the partial
// file in place.
TEST(RasterWriters, WriteFailureKeepsThePartialFile) {
    TempDir dir;
    const std::string rgb = Noise(40 * 40 * 3, 6);
    const Kind kinds[] = {Kind::kBmp24, Kind::kPng, Kind::kTiff};
    for (const Kind kind : kinds) {
        const std::string file = dir.Path("cut" + std::to_string(static_cast<int>(kind)));
        const std::string expected = "Write error: " + file + " (" + std::strerror(EFBIG) + ")";
        const int result = testsupport::RunInChild(
            [&] {
                const ImgOutPath out = Out(file);
                if (Write(kind, out, rgb, 40, 40)) return 1;
                return out.failure == expected ? 0 : 2;
            },
            [] {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit cap{100, 100};
                setrlimit(RLIMIT_FSIZE, &cap);
            });
        EXPECT_EQ(result, 0) << file;
        EXPECT_EQ(ReadFile(file).size(), 100u) << file;
    }
}

}  // namespace
