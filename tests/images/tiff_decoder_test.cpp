// TIFF pages decoded byte for byte as independent readers decode them: the
// files come from libtiff's tiffcp over PIL pictures (make_tiff_fixtures.py),
// the expected samples from PIL (16-bit files: netpbm, high bytes). Hostile
// files must be refused without reading outside the buffer (run under ASan),
// and pages, resolution and pixels must reach the PDF as poppler sees them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "images/image_fixtures.h"
#include "images/image_loader.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::ImageFixtures;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;

constexpr int kW = 70;
constexpr int kH = 50;

std::string Fixture(const std::string& name) { return ReadFile(ImageFixtures::Path(name)); }

bool Load(const std::string& bytes, zorva::ZorvaLoadedImage& image, int32_t page = 0) {
    return zorva::LoadImageFromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image,
                                      page);
}

// First differing sample, for a readable failure instead of two dumps.
std::string FirstDifference(const std::string& got, const std::string& want) {
    if (got.size() != want.size())
        return "size " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "byte " + std::to_string(i) + ": " + std::to_string(uint8_t(got[i])) + " instead of " +
                   std::to_string(uint8_t(want[i]));
    return "";
}

// One-bit rows (padded to whole bytes) as the 8-bit grey a reader shows.
std::string Widened(const zorva::ZorvaLoadedImage& image) {
    if (image.bitsPerComponent != 1) return image.data;
    const size_t rowBytes = (size_t(image.width) + 7) / 8;
    std::string grey;
    for (size_t y = 0; y < size_t(image.height); ++y)
        for (size_t x = 0; x < size_t(image.width); ++x)
            grey.push_back((uint8_t(image.data.at(y * rowBytes + x / 8)) >> (7 - x % 8)) & 1 ? char(255)
                                                                                             : char(0));
    return grey;
}

struct Expect {
    std::string file;  // NAME.tif, decoded as NAME.rgb / .grey / .cmyk (+ .alpha) say
    int32_t page;
    std::string expected;  // NAME of the expected files ("" = the file's own)
    int32_t components;
    bool alpha;
};

TEST(TiffDecoder, PagesDecodeAsPilDecodesThem) {
    ASSERT_TRUE(ImageFixtures::Ready());
    std::vector<Expect> cases;
    // Every colour kind through every compression, in strips (one or
    // several, with and without the predictor) and in tiles overhanging the
    // right and bottom edges.
    const struct {
        const char* kind;
        int32_t components;
        bool alpha;
    } kinds[] = {{"rgb", 3, false},     {"grey", 1, false}, {"rgba", 3, true},
                 {"palette", 3, false}, {"cmyk", 4, false}, {"rgb16", 3, false}};
    for (const auto& k : kinds)
        for (const char* c : {"none", "lzw", "lzw2", "zip", "packbits", "tiles", "strips"})
            cases.push_back({std::string(k.kind) + "_" + c, 0, "", k.components, k.alpha});
    const Expect more[] = {
        // Byte orders with the predictor, at 8 and 16 bits.
        {"rgb_be_lzw2", 0, "", 3, false},
        {"rgb_le_zip2", 0, "", 3, false},
        {"rgb16_be_lzw2", 0, "", 3, false},
        {"rgb16_le_zip2", 0, "", 3, false},
        // Separate planes, in strips and tiles; big-endian small tiles.
        {"rgb_separate_lzw", 0, "", 3, false},
        {"rgb_separate_tiles", 0, "", 3, false},
        {"rgb_be_tiles", 0, "", 3, false},
        // One bit per pixel, 0 as black (no BitsPerSample tag: one bit is
        // its default) and 0 as white, fax-coded.
        {"bilevel_minisblack", 0, "", 1, false},
        {"bilevel_miniswhite", 0, "", 1, false},
        {"bilevel_packbits", 0, "", 1, false},
        {"bilevel_g3", 0, "", 1, false},
        {"bilevel_g3_2d", 0, "", 1, false},
        {"bilevel_g3_fill", 0, "", 1, false},
        {"bilevel_g4", 0, "", 1, false},
        {"bilevel_be_g4", 0, "", 1, false},
        {"bilevel_g4_strips", 0, "", 1, false},
        {"bilevel_g3_2d_strips", 0, "", 1, false},
        {"bilevel_g4_minisblack", 0, "", 1, false},
        {"bilevel_mh", 0, "", 1, false},
        // Pages of a three-page file (RGB, grey, palette).
        {"pages3", 0, "pages3_0", 3, false},
        {"pages3", 1, "pages3_1", 1, false},
        {"pages3", 2, "pages3_2", 3, false},
        {"pages3", -5, "pages3_0", 3, false},
    };
    cases.insert(cases.end(), std::begin(more), std::end(more));

    for (const Expect& c : cases) {
        const std::string expected = c.expected.empty() ? c.file : c.expected;
        SCOPED_TRACE(c.file + " page " + std::to_string(c.page));
        zorva::ZorvaLoadedImage image;
        if (!Load(Fixture(c.file + ".tif"), image, c.page)) {
            ADD_FAILURE() << "refused";
            continue;
        }
        EXPECT_EQ(image.width, kW);
        EXPECT_EQ(image.height, kH);
        EXPECT_EQ(image.components, c.components);
        // Bilevel pages stay at one bit per pixel.
        EXPECT_EQ(image.bitsPerComponent, c.file.rfind("bilevel", 0) == 0 ? 1 : 8);
        EXPECT_EQ(image.encoding, 0);
        const char* ext = c.components == 1 ? ".grey" : c.components == 4 ? ".cmyk" : ".rgb";
        EXPECT_EQ(FirstDifference(Widened(image), Fixture(expected + ext)), "");
        EXPECT_EQ(image.hasAlpha, c.alpha);
        if (c.alpha) {
            EXPECT_EQ(FirstDifference(image.alpha, Fixture(expected + ".alpha")), "");
        }
    }
}

// What the file says: resolution per centimetre turned into whole dots per
// inch (118.11 -> 300, 59.055 -> 150), and a JPEG strip kept as it is.
TEST(TiffDecoder, ResolutionAndJpegStrips) {
    ASSERT_TRUE(ImageFixtures::Ready());
    zorva::ZorvaLoadedImage image;
    ASSERT_TRUE(Load(Fixture("rgb_dpcm.tif"), image));
    EXPECT_EQ(image.dpiX, 300.0f);
    EXPECT_EQ(image.dpiY, 150.0f);

    ASSERT_TRUE(Load(Fixture("jpeg_strip.tif"), image));
    EXPECT_EQ(image.encoding, 1);
    EXPECT_EQ(image.width, kW);
    EXPECT_EQ(image.height, kH);
    EXPECT_EQ(image.components, 3);
    EXPECT_TRUE(image.data == Fixture("jpeg_strip.jpg")) << "the strip is the cjpeg file, unchanged";

    // libtiff's own JPEG strips keep their tables in the directory: alone
    // they are no JPEG a viewer can decode.
    EXPECT_FALSE(Load(Fixture("jpeg_tables.tif"), image));
}

// Damaged and hostile files are refused, never read outside: every
// truncation (each 7th length) of a few fixtures, and files whose
// directories, strips or codes lie.
TEST(TiffDecoder, HostileFilesAreRefused) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const char* refused[] = {
        "bad_huge",             // 100000 x 100000 pixels claimed
        "bad_strip_past_end",   // the strip offset lies behind the file
        "bad_lzw_codes",        // a code the table does not hold yet
        "bad_compression6",     // old-style JPEG
        "bad_tiles_predictor",  // differencing is undone in strips only
    };
    zorva::ZorvaLoadedImage image;
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Load(Fixture(std::string(name) + ".tif"), image));
    }
    // A directory chain back to itself: the first page is fine, the second
    // and every later one do not exist.
    const std::string loop = Fixture("bad_ifd_loop.tif");
    EXPECT_TRUE(Load(loop, image, 0));
    EXPECT_FALSE(Load(loop, image, 1));
    EXPECT_FALSE(Load(loop, image, 0x7FFFFFFF));
    EXPECT_FALSE(Load(Fixture("pages3.tif"), image, 3));

    for (const char* name : {"rgb_tiles", "rgb16_be_lzw2", "palette_zip", "bilevel_g4", "rgba_packbits",
                             "jpeg_strip", "pages3"}) {
        SCOPED_TRACE(name);
        const std::string whole = Fixture(std::string(name) + ".tif");
        for (size_t cut = 0; cut < whole.size(); cut += 7) {
            // Copied so that ASan sees the exact end of the buffer.
            const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            for (int32_t page : {0, 2}) {
                if (!zorva::LoadImageFromBuffer(part.data(), part.size(), image, page)) continue;
                if (image.encoding == 1) continue;
                const size_t rowBits = size_t(image.width) * image.components * image.bitsPerComponent;
                EXPECT_EQ(image.data.size(), (rowBits + 7) / 8 * image.height) << cut;
            }
        }
    }
}

// Through the exports: pages counted and chosen, resolution reported, and
// the pixels as poppler extracts them from the saved file.
TEST(TiffDecoder, ReachesThePdfAsPopplerSeesIt) {
    ASSERT_TRUE(ImageFixtures::Ready());
    TempDir dir;
    void* pdf = pdfNewPDF();
    const std::string out = dir.Path("out.pdf");
    ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);

    const std::string pages = ImageFixtures::Path("pages3.tif");
    EXPECT_EQ(pdfGetImageCountA(pdf, pages.c_str()), 3);
    int32_t w = 0, h = 0, bpp = 0, decoded = 0;
    ASSERT_EQ(pdfReadImageFormat2A(pdf, pages.c_str(), 2, &w, &h, &bpp, &decoded), -1);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(bpp, 24) << "the third page is the palette page, stored as RGB";
    ASSERT_EQ(pdfReadImageFormat2A(pdf, pages.c_str(), 1, &w, &h, &bpp, &decoded), -1);
    EXPECT_EQ(bpp, 8) << "the second page is grey";
    EXPECT_EQ(pdfReadImageFormat2A(pdf, pages.c_str(), 3, &w, &h, &bpp, &decoded), 0);

    ASSERT_EQ(pdfSetCompressionFilter(pdf, 0), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    const int32_t image = pdfInsertImageExA(pdf, ImageFixtures::Path("rgb_dpcm.tif").c_str(), 50, 50, 0, 0);
    ASSERT_GT(image, 0);
    ZorvaImageRecord record{};
    ASSERT_EQ(pdfGetImageObj(pdf, image, 0, &record), -1);
    EXPECT_EQ(record.dpiX, 300.0f);
    EXPECT_EQ(record.dpiY, 150.0f);
    ASSERT_GT(pdfInsertImageExA(pdf, ImageFixtures::Path("palette_lzw2.tif").c_str(), 50, 300, 0, 0), 0);
    pdfEndPage(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;

    const ToolResult extracted = RunTool({"pdfimages", "-png", out, dir.Path("x")});
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "for p in sys.argv[1:]:\n"
        "    open(p + '.raw', 'wb').write(Image.open(p).convert('RGB').tobytes())\n";
    const std::vector<std::string> files = {dir.Path("x-000.png"), dir.Path("x-001.png")};
    const ToolResult pil = RunTool({"/usr/bin/python3", "-c", script, files[0], files[1]});
    ASSERT_EQ(pil.status, 0) << pil.output;
    EXPECT_EQ(FirstDifference(ReadFile(files[0] + ".raw"), Fixture("rgb_dpcm.rgb")), "");
    EXPECT_EQ(FirstDifference(ReadFile(files[1] + ".raw"), Fixture("palette_lzw2.rgb")), "");
}

}  // namespace
