// The PNG decoder judged by PIL: every file of make_png_fixtures.py (PIL and
// ImageMagick, every colour type, 8 and 16 bits, interlaced, each row
// filter) must give PIL's samples and alpha plane, damaged files must be
// refused without leaving their buffer, and through the exports poppler
// must extract the same pixels and soft masks from the saved file.

#include "images/png_decoder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "images/image_fixtures.h"
#include "images/image_loader.h"
#include "support/child_process.h"
#include "support/hex.h"
#include "support/oracle.h"
#include "zorva.h"

namespace zorva {
namespace {

using testsupport::ImageFixtures;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToHex;
using testsupport::ToolResult;

std::string Fixture(const std::string& name) { return ReadFile(ImageFixtures::Path(name)); }

bool Load(const std::string& bytes, ZorvaLoadedImage& image) {
    return LoadImageFromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, 0);
}

uint32_t Be32(const std::string& s, size_t at) {
    return uint32_t{static_cast<uint8_t>(s[at])} << 24 | uint32_t{static_cast<uint8_t>(s[at + 1])} << 16 |
           uint32_t{static_cast<uint8_t>(s[at + 2])} << 8 | uint32_t{static_cast<uint8_t>(s[at + 3])};
}

struct GoodCase {
    const char* file;
    const char* expected;  // NAME of NAME.pix (and NAME.alpha when alpha)
    int32_t width, height, components;
    bool alpha;
    float dpiX, dpiY;
};

// The pixel size of every fixture is 13 x 7 unless the name says otherwise.
const GoodCase kGood[] = {
    {"png_g8", "png_g8", 13, 7, 1, false, 72, 72},
    {"png_rgb8", "png_rgb8", 13, 7, 3, false, 72, 72},
    {"png_la8", "png_la8", 13, 7, 1, true, 72, 72},
    {"png_rgba8", "png_rgba8", 13, 7, 3, true, 72, 72},
    {"png_pal8", "png_pal8", 13, 7, 3, false, 72, 72},
    // A transparent palette entry gives no alpha plane; pHYs 11811 x 5906
    // per metre is 299.9994 x 150.0124 dpi.
    {"png_pal8_trns_dpi300x150", "png_pal8_trns_dpi300x150", 13, 7, 3, false, 300, 150},
    {"png_g16", "png_g16", 13, 7, 1, false, 72, 72},
    {"png_rgb16", "png_rgb16", 13, 7, 3, false, 72, 72},
    {"png_la16", "png_la16", 13, 7, 1, true, 72, 72},
    {"png_rgba16", "png_rgba16", 13, 7, 3, true, 72, 72},
    {"png_g16_interlaced", "png_g16_interlaced", 13, 7, 1, false, 72, 72},
    {"png_rgb16_interlaced", "png_rgb16_interlaced", 13, 7, 3, false, 72, 72},
    {"png_la16_interlaced", "png_la16_interlaced", 13, 7, 1, true, 72, 72},
    {"png_rgba16_interlaced", "png_rgba16_interlaced", 13, 7, 3, true, 72, 72},
    // Adam7 passes without columns or rows take no bytes.
    {"png_interlaced_rgb_13x7", "png_interlaced_rgb_13x7", 13, 7, 3, false, 72, 72},
    {"png_interlaced_rgb_1x1", "png_interlaced_rgb_1x1", 1, 1, 3, false, 72, 72},
    {"png_interlaced_rgba_3x2", "png_interlaced_rgba_3x2", 3, 2, 3, true, 72, 72},
    {"png_interlaced_l_9x11", "png_interlaced_l_9x11", 9, 11, 1, false, 72, 72},
    {"png_interlaced_pal8", "png_interlaced_pal8", 13, 7, 3, false, 72, 72},
    // Filter types 0 to 4 at 3 and at 8 bytes per pixel; IDAT in pieces.
    {"png_filters_rgb8", "png_filters_rgb8", 13, 7, 3, false, 72, 72},
    {"png_filters_rgba16", "png_filters_rgba16", 13, 7, 3, true, 72, 72},
    {"png_split_idat", "png_split_idat", 13, 7, 3, false, 72, 72},
    // The same pixels as png_rgb8: checksums are not verified, IEND may be
    // missing, and pHYs sets the resolution only in metres (2835 per metre
    // is 72.009 dpi).
    {"png_bad_crc", "png_rgb8", 13, 7, 3, false, 72, 72},
    {"png_no_iend", "png_rgb8", 13, 7, 3, false, 72, 72},
    {"png_phys2835", "png_rgb8", 13, 7, 3, false, 72, 72},
    {"png_phys_nounit", "png_rgb8", 13, 7, 3, false, 72, 72},
    // Indexes past a 5-entry palette show entry 0 (expected bytes written
    // by that rule, not by PIL).
    {"png_pal_short", "png_pal_short", 13, 7, 3, false, 72, 72},
};

TEST(PngDecoder, SamplesAndAlphaEqualPilDecode) {
    ASSERT_TRUE(ImageFixtures::Ready());
    for (const GoodCase& c : kGood) {
        SCOPED_TRACE(c.file);
        ZorvaLoadedImage image;
        ASSERT_TRUE(Load(Fixture(std::string(c.file) + ".png"), image));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.components, c.components);
        EXPECT_EQ(image.bitsPerComponent, 8);
        EXPECT_EQ(image.encoding, 0);
        EXPECT_EQ(image.dpiX, c.dpiX);
        EXPECT_EQ(image.dpiY, c.dpiY);
        EXPECT_EQ(ToHex(image.data), ToHex(Fixture(std::string(c.expected) + ".pix")));
        EXPECT_EQ(image.hasAlpha, c.alpha);
        EXPECT_EQ(ToHex(image.alpha), c.alpha ? ToHex(Fixture(std::string(c.expected) + ".alpha")) : "");
    }
}

TEST(PngDecoder, DamagedAndHostileFilesAreRefused) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const char* files[] = {
        "png_filter5",             // a row with filter type 5
        "png_filter5_interlaced",  // a row of pass 2 with filter type 5
        "png_idat_past_end",       // IDAT length runs 100 bytes past the file
        "png_no_ihdr",
        "png_no_idat",
        "png_pal_without_plte",
        "png_huge",            // 100,000 x 100,000
        "png_wide",            // 2^31 - 1 x 1
        "png_negative_width",  // the width's sign bit set
        "png_zero_height",
        "png_color5",
        "png_interlace2",
        "png_short_rows",  // one row less than the header says
        "png_not_zlib",
        "png_pal1",  // depths below 8
        "png_pal2",
        "png_pal4",
        "png_grey1_interlaced",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        // An exact-size copy, so that the sanitizer sees any read past it.
        const std::string file = Fixture(std::string(name) + ".png");
        ASSERT_FALSE(file.empty());
        std::vector<uint8_t> exact(file.begin(), file.end());
        ZorvaLoadedImage image;
        EXPECT_FALSE(LoadImageFromBuffer(exact.data(), exact.size(), image, 0));
        if (std::strncmp(name, "png_filter5", 11) == 0) {
            EXPECT_TRUE(image.data.empty());
            EXPECT_TRUE(image.alpha.empty());
            EXPECT_FALSE(image.hasAlpha);
        }
    }
}

// A cut file loads when all its IDAT data lie in the buffer (checksums and
// IEND are not needed) and then gives the uncut pixels. With one IDAT chunk
// any shorter cut fails; with IDAT in pieces a cut between pieces may still
// leave the whole deflate data, only the zlib checksum missing, which loads.
TEST(PngDecoder, CutAtEverySeventhByte) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const struct {
        const char* name;
        bool oneIdat;
    } files[] = {{"png_rgba16_interlaced", true}, {"png_split_idat", false}};
    for (const auto& [name, oneIdat] : files) {
        SCOPED_TRACE(name);
        const std::string whole = Fixture(std::string(name) + ".png");
        ZorvaLoadedImage full;
        ASSERT_TRUE(Load(whole, full));
        size_t idatEnd = 0;
        for (size_t pos = 8; pos + 8 <= whole.size(); pos += 12 + Be32(whole, pos))
            if (whole.compare(pos + 4, 4, "IDAT") == 0) idatEnd = pos + 8 + Be32(whole, pos);
        ASSERT_GT(idatEnd, 0u);
        for (size_t cut = 0; cut < whole.size(); cut += 7) {
            SCOPED_TRACE(cut);
            std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            ZorvaLoadedImage image;
            const bool loaded = LoadImageFromBuffer(part.data(), part.size(), image, 0);
            if (oneIdat || cut >= idatEnd) {
                EXPECT_EQ(loaded, cut >= idatEnd);
            }
            if (loaded) {
                EXPECT_EQ(image.data, full.data);
                EXPECT_EQ(image.alpha, full.alpha);
            }
        }
    }
}

// A 64 x 64 grey image over 512 MiB of zeros: inflating stops at the 4,160
// bytes the header allows. The child may grow by 256 MiB only, which an
// unbounded inflate would exceed (the sanitizer build keeps its own limits).
TEST(PngDecoder, InflatingStopsAtTheImageSize) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const std::string bomb = Fixture("png_bomb.png");
    ASSERT_GT(bomb.size(), 3000000u);
    const int result = testsupport::RunInChild(
        [&] {
            ZorvaLoadedImage image;
            if (!Load(bomb, image)) return 1;
            return image.data == std::string(64 * 64, '\0') && image.components == 1 ? 0 : 2;
        },
        [] { testsupport::LimitAddressSpaceAbove(rlim_t{1} << 28); });
    EXPECT_EQ(result, 0);
}

TEST(PngDecoder, DeinterlacingRefusesShortOrBadPasses) {
    ASSERT_TRUE(ImageFixtures::Ready());
    // 2 x 2 grey: pass 1 (1 x 1), pass 6 (1 x 1 at column 1), pass 7 (2 x 1
    // at row 1): 2 + 2 + 3 bytes.
    const std::string good = std::string("\0\x10\0\x20\0\x30\x31", 7);
    EXPECT_EQ(ToHex(Adam7Deinterlace(good, 2, 2, 1)), "001020003031");
    EXPECT_EQ(Adam7Deinterlace(good.substr(0, 6), 2, 2, 1), "");
    EXPECT_EQ(Adam7Deinterlace(std::string("\0\x10\x05\x20\0\x30\x31", 7), 2, 2, 1), "");
    EXPECT_EQ(Adam7Deinterlace(good, 0, 2, 1), "");
    EXPECT_EQ(Adam7Deinterlace(good, 1 << 15, 1 << 15, 1), "") << "above the pixel limit";
}

// Every chunk of a file PIL wrote carries the checksum our table computes.
TEST(PngDecoder, ChecksumsMatchThoseOfPil) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const std::string file = Fixture("png_pal8_trns_dpi300x150.png");
    int chunks = 0;
    for (size_t pos = 8; pos + 12 <= file.size(); pos += 12 + Be32(file, pos), ++chunks) {
        const size_t length = Be32(file, pos);
        ASSERT_LE(pos + 12 + length, file.size());
        EXPECT_EQ(PngCrc32(reinterpret_cast<const uint8_t*>(file.data()) + pos + 4, length + 4),
                  Be32(file, pos + 8 + length))
            << file.substr(pos + 4, 4);
    }
    EXPECT_GE(chunks, 5);  // IHDR, pHYs, PLTE, tRNS, IDAT, IEND
}

// Through the exports: each colour type inserted with Flate, saved, then
// extracted by pdfimages -png and decoded by PIL.
struct Extracted {
    std::string mode;
    std::string bytes;
};

std::vector<Extracted> ExtractWithPoppler(const std::string& pdf, const TempDir& dir) {
    const std::string prefix = dir.Path("x");
    ToolResult r = RunTool({"pdfimages", "-png", pdf, prefix});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(prefix).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("x-", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    static const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "for p in sys.argv[1:]:\n"
        "    im = Image.open(p)\n"
        "    im.load()\n"
        "    open(p + '.raw', 'wb').write(im.tobytes())\n"
        "    print(im.mode)\n";
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), files.begin(), files.end());
    r = RunTool(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    std::istringstream modes(r.output);
    std::vector<Extracted> out;
    for (const std::string& file : files) {
        Extracted e;
        modes >> e.mode;
        e.bytes = ReadFile(file + ".raw");
        out.push_back(e);
    }
    return out;
}

TEST(PngDecoder, EachColourTypeSurvivesTheSavedFile) {
    ASSERT_TRUE(ImageFixtures::Ready());
    struct Row {
        const char* name;
        const char* mode;  // PIL's mode of what pdfimages wrote
        bool alpha;
    };
    const Row rows[] = {
        {"png_g8", "L", false},  {"png_rgb8", "RGB", false}, {"png_pal8", "RGB", false},
        {"png_la8", "L", true},  {"png_rgba8", "RGB", true}, {"png_rgba16_interlaced", "RGB", true},
        {"png_g16", "L", false},
    };
    TempDir dir;
    const std::string path = dir.Path("out.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfSetCompressionFilter(pdf, 0), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    int i = 0;
    for (const Row& r : rows) {
        const std::string file = ImageFixtures::Path(std::string(r.name) + ".png");
        EXPECT_EQ(pdfInsertImageExA(pdf, file.c_str(), 20 + 40 * i, 500, 0, 0), i + 1) << r.name;
        ++i;
    }
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    // pdfimages writes each image, then its soft mask.
    const std::vector<Extracted> got = ExtractWithPoppler(path, dir);
    size_t k = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_LT(k, got.size());
        EXPECT_EQ(got[k].mode, r.mode);
        EXPECT_EQ(ToHex(got[k].bytes), ToHex(Fixture(std::string(r.name) + ".pix")));
        ++k;
        if (!r.alpha) continue;
        ASSERT_LT(k, got.size());
        EXPECT_EQ(got[k].mode, "L");
        EXPECT_EQ(ToHex(got[k].bytes), ToHex(Fixture(std::string(r.name) + ".alpha")));
        ++k;
    }
    EXPECT_EQ(k, got.size());
}

TEST(PngDecoder, ImageRecordReportsTheResolution) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const struct {
        const char* file;
        float dpiX, dpiY;
    } cases[] = {
        {"png_phys2835.png", 72, 72},  // 2835 per metre
        {"png_g8.png", 72, 72},        // no pHYs
        {"png_pal8_trns_dpi300x150.png", 300, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, dir.Path("out.pdf").c_str()), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        const int32_t image = pdfInsertImageExA(pdf, ImageFixtures::Path(c.file).c_str(), 10, 10, 0, 0);
        ASSERT_EQ(image, 1);
        ZorvaImageRecord record;
        std::memset(&record, 0, sizeof record);
        ASSERT_EQ(pdfGetImageObj(pdf, image, 0, &record), -1);
        EXPECT_EQ(record.dpiX, c.dpiX);
        EXPECT_EQ(record.dpiY, c.dpiY);
        pdfDeletePDF(pdf);
    }
}

}  // namespace
}  // namespace zorva
