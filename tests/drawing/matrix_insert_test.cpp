// Two-dimensional barcodes and placeholders inserted through the exports:
// read back byte for byte by independent readers from the pictures of two
// renderers, placed in their boxes as the drawing rules say, refused with a
// reason, and the same picture for the same placeholder data.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc.h"
#include "drawing/barcode_support.h"
#include "drawing/matrix_draw.h"
#include "foundation/zorva_memory.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

using namespace testsupport;

namespace {

ZorvaBarcodeParams Record(int32_t type, const char* data, int32_t option1 = -1, int32_t option2 = 0) {
    ZorvaBarcodeParams rec{};
    rec.structSize = sizeof rec;
    EXPECT_EQ(pdfInitBarcode2(&rec), -1);
    rec.barcodeType = type;
    rec.data = data;
    rec.option1 = option1;
    rec.option2 = option2;
    return rec;
}

struct ScanCase {
    int32_t type;
    std::string data;
    int32_t option1 = -1;
    int32_t option2 = 0;
    bool fits = true;
    const char* level = nullptr;  // QR level the reader must report
    int side = 0;                 // QR side in modules the picture must show
};

}  // namespace

// Every two-dimensional type code over a table of data, on pages of their
// own, rendered at 300 dpi by pdftoppm and by the library and decoded by
// the zxing reader (zbar for QR, dmtxread for Data Matrix as well).
TEST(MatrixScan, EveryTypeCodeReadsBackByteForByte) {
    if (!BarcodeReadersPresent()) GTEST_SKIP() << "a barcode reader or pdftoppm is missing";
    const std::string digits = "0123456789012345678901234567890123456789";
    const std::string upper = "HELLO WORLD 2026";
    const std::string lower = "hello, world: zorva makes pdf";
    const std::string high = "caf\xE9 \xA3\xFF \x80\x81";
    std::string longText;
    for (int i = 0; longText.size() < 300; ++i) longText += "Line " + std::to_string(i) + " of a longer text; ";
    std::vector<ScanCase> cases;
    // The full data table for one code of each symbology.
    for (int32_t type : {58, 55, 71, 92}) {
        for (const std::string& d : {std::string(), digits, upper, lower, high, longText}) {
            ScanCase c;
            c.type = type;
            c.data = d;
            // Data Matrix stops at 44 codewords; Aztec has no symbol
            // without data that a reader reads, and PDF417 without data
            // needs more than the default level's two correction codewords.
            if (type == 71 && d == longText) c.fits = false;
            if ((type == 55 || type == 92) && d.empty()) c.fits = false;
            cases.push_back(c);
        }
    }
    // The other codes of each symbology with one datum.
    for (int32_t type : {104, 97, 143, 145, 56, 84, 106, 108, 102, 112}) {
        ScanCase c;
        c.type = type;
        c.data = lower;
        cases.push_back(c);
    }
    // QR level and version from the record, as the readers see them.
    cases.push_back({58, upper, 4, 7, true, "H", 45});
    cases.push_back({58, upper, 1, 0, true, "L", 21});
    cases.push_back({58, upper, -1, 0, true, "M", 21});
    cases.push_back({97, upper, 1, 10, true, "Q", 21});  // level Q, options ignored

    TempDir dir;
    const std::string path = dir.Path("matrix.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
    std::vector<size_t> drawn;
    for (size_t i = 0; i < cases.size(); ++i) {
        const ScanCase& c = cases[i];
        const bool pdf417 = c.type == 55 || c.type == 56 || c.type == 84 || c.type == 106 || c.type == 108;
        pdfSetPageWidth(pdf, pdf417 ? 400 : 220);
        pdfSetPageHeight(pdf, 220);
        ASSERT_TRUE(pdfAppend(pdf));
        const ZorvaBarcodeParams rec = Record(c.type, c.data.c_str(), c.option1, c.option2);
        const int32_t r = pdfInsertBarcode(pdf, 2, 2, &rec, 30, 30, pdf417 ? 340 : 160, 160);
        if (c.fits) {
            EXPECT_EQ(r, 0) << c.type << " " << c.data.size() << ": " << ErrorOf(pdf);
            drawn.push_back(i);
        } else {
            EXPECT_EQ(r, -1) << c.type << " " << c.data.size();
            const char* name = c.type == 71 ? "Data Matrix" : c.type == 55 ? "PDF417" : "Aztec Code";
            if (c.type == 55)
                EXPECT_EQ(
                    ErrorOf(pdf),
                    "InsertBarcode: PDF417 without data needs error correction level 1 or more, or 1 column");
            else
                EXPECT_EQ(ErrorOf(pdf), std::string("InsertBarcode: the data cannot be encoded as ") + name);
        }
        ASSERT_TRUE(pdfEndPage(pdf));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string png = dir.Path("own-" + std::to_string(i + 1) + ".png");
        ASSERT_EQ(pdfRenderPageToImageA(pdf, static_cast<int32_t>(i + 1), png.c_str(), 300, 0, 0, 0, 0, 0, 2), -1);
    }
    ASSERT_TRUE(pdfCloseFile(pdf));
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(path, &report)) << report;
    ASSERT_EQ(RunTool({"pdftoppm", "-r", "300", "-png", path, dir.Path("poppler")}).status, 0);

    for (size_t i : drawn) {
        const ScanCase& c = cases[i];
        char name[32];
        std::snprintf(name, sizeof name, "poppler-%02zu.png", i + 1);
        for (const std::string& png : {dir.Path(name), dir.Path("own-" + std::to_string(i + 1) + ".png")}) {
            const bool dm = c.type == 71 || c.type == 102;
            const bool qr = c.level != nullptr;
            const auto read = ScanBarcode(png, dm, qr);
            std::string all;
            // zbar reads QR (but prints nothing for an empty one), dmtxread
            // Data Matrix; the zxing reader reads them all.
            bool zxing = false, second = !(dm || ((c.type == 58 || c.type == 104) && !c.data.empty()));
            bool levelSeen = false, sideSeen = false;
            for (const std::string& line : read) {
                all += line + " ";
                if (line == "zxing:" + HexOf(c.data)) zxing = true;
                if (line == (dm ? "dmtx:" : "zbar:") + HexOf(c.data)) second = true;
                if (qr && line.rfind("level:", 0) == 0) {
                    levelSeen = true;
                    EXPECT_EQ(line, std::string("level:") + c.level) << png;
                }
                if (qr && line.rfind("side:", 0) == 0) {
                    sideSeen = true;
                    EXPECT_EQ(line, "side:" + std::to_string(c.side)) << png;
                }
            }
            EXPECT_EQ(levelSeen, qr);
            EXPECT_EQ(sideSeen, qr);
            EXPECT_TRUE(zxing && second) << "type " << c.type << " data of " << c.data.size() << " bytes from "
                                         << png << " read: " << all << " wanted " << HexOf(c.data);
        }
    }
}

// The drawing rules on the content stream: a white square over symbol and
// quiet zone, modules as large as the box allows, the alignments, and the
// PDF417 column count that best matches the box.
TEST(MatrixGeometry, SymbolsFillAndAlignInTheirBoxes) {
    struct Case {
        const char* what;
        int32_t type;
        const char* data;
        int32_t option2;
        int32_t hAlign, vAlign;
        double w, h;
        double bgX, bgY, bgW, bgH;  // the white background, relative to the box
    } cases[] = {
        // QR version 1 (21 modules) in 105 x 105: modules of 5.
        {"square box", 58, "HELLO", 1, 0, 0, 105, 105, 0, 0, 105, 105},
        {"wide box, left", 58, "HELLO", 1, 0, 1, 200, 105, 0, 0, 105, 105},
        {"wide box, right", 58, "HELLO", 1, 1, 1, 200, 105, 95, 0, 105, 105},
        {"wide box, centred", 58, "HELLO", 1, 2, 1, 200, 105, 47.5, 0, 105, 105},
        {"tall box, top", 58, "HELLO", 1, 0, 0, 105, 200, 0, 95, 105, 105},
        {"tall box, bottom", 58, "HELLO", 1, 0, 1, 105, 200, 0, 0, 105, 105},
        {"tall box, centred", 58, "HELLO", 1, 0, 2, 105, 200, 0, 47.5, 105, 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* pdf = NewDocWithPage();
        const ZorvaBarcodeParams rec = Record(c.type, c.data, 1, c.option2);
        ASSERT_EQ(pdfInsertBarcode(pdf, c.hAlign, c.vAlign, &rec, 100, 300, c.w, c.h), 0) << ErrorOf(pdf);
        const std::string content = PageContent(pdf);
        const auto rects = PageRects(content);
        ASSERT_GT(rects.size(), 1u);
        const PageRect& bg = rects.front();
        EXPECT_EQ(bg.red, 1);
        EXPECT_NEAR(bg.x, 100 + c.bgX, 1e-6);
        EXPECT_NEAR(bg.y, 300 + c.bgY, 1e-6);
        EXPECT_NEAR(bg.w, c.bgW, 1e-6);
        EXPECT_NEAR(bg.h, c.bgH, 1e-6);
        // Every module a black 5 x 5 square inside the background; the
        // top-left finder's corner module sits at the background's top left.
        bool topLeft = false;
        for (size_t i = 1; i < rects.size(); ++i) {
            const PageRect& m = rects[i];
            EXPECT_EQ(m.red, 0);
            EXPECT_NEAR(m.w, 5, 1e-6);
            EXPECT_NEAR(m.h, 5, 1e-6);
            EXPECT_GE(m.x, bg.x - 1e-6);
            EXPECT_LE(m.y + m.h, bg.y + bg.h + 1e-6);
            if (std::fabs(m.x - bg.x) < 1e-6 && std::fabs(m.y + m.h - (bg.y + bg.h)) < 1e-6) topLeft = true;
        }
        EXPECT_TRUE(topLeft);
        // Colours stay inside the symbol's own graphics state.
        EXPECT_EQ(content.rfind("Q\n"), content.size() - 2);
        pdfDeletePDF(pdf);
    }

    // PDF417 in 300 x 100 picks its columns by the box: rows three modules
    // high, and the symbol's width to height the closest to 3 of the
    // counts 2 to 9 (checked against every count's own symbol).
    void* pdf = NewDocWithPage();
    const ZorvaBarcodeParams automatic = Record(55, "PDF417 columns follow the box", 2, 0);
    ASSERT_EQ(pdfInsertBarcode(pdf, 0, 1, &automatic, 0, 0, 300, 100), 0) << ErrorOf(pdf);
    const auto rects = PageRects(PageContent(pdf));
    ASSERT_GT(rects.size(), 1u);
    const double chosen = rects.front().w / rects.front().h;
    double bestDistance = 1e9, bestAspect = 0;
    for (int32_t columns = 2; columns <= 9; ++columns) {
        void* probe = NewDocWithPage();
        const ZorvaBarcodeParams forced = Record(55, "PDF417 columns follow the box", 2, columns);
        ASSERT_EQ(pdfInsertBarcode(probe, 0, 1, &forced, 0, 0, 300, 100), 0) << ErrorOf(probe);
        const auto r = PageRects(PageContent(probe));
        const double aspect = r.front().w / r.front().h;
        // The fewer columns win a tie.
        if (std::fabs(aspect - 3) < bestDistance) {
            bestDistance = std::fabs(aspect - 3);
            bestAspect = aspect;
        }
        // A bar is three modules high.
        EXPECT_NEAR(r[1].h, 3 * r[1].w, 1e-6);
        pdfDeletePDF(probe);
    }
    EXPECT_NEAR(chosen, bestAspect, 1e-9);
    pdfDeletePDF(pdf);
}

TEST(MatrixRecord, RefusalsSayWhy) {
    void* pdf = NewDocWithPage();
    const std::string before = PageContent(pdf);
    const std::string tooLong(3000, 'x');
    const std::string beyondAztec(6000, 'x');
    struct Case {
        const char* what;
        ZorvaBarcodeParams rec;
        double w;
        const char* message;
    } cases[] = {
        {"QR beyond version 40", Record(58, tooLong.c_str()), 100,
         "InsertBarcode: the data cannot be encoded as QR Code"},
        {"forced version too small", Record(58, "a text that needs more than version one holds", 1, 1), 100,
         "InsertBarcode: the data does not fit QR Code version 1"},
        {"Data Matrix beyond 44 codewords", Record(71, tooLong.c_str() + 2950), 100,
         "InsertBarcode: the data cannot be encoded as Data Matrix"},
        {"PDF417 beyond 90 rows", Record(55, tooLong.c_str(), 0, 1), 100,
         "InsertBarcode: the data cannot be encoded as PDF417"},
        {"Aztec too long", Record(92, beyondAztec.c_str()), 100,
         "InsertBarcode: the data cannot be encoded as Aztec Code"},
        {"no room", Record(58, "HELLO"), 0, "InsertBarcode: the box must have a width and a height above 0"},
        {"box not finite", Record(71, "HELLO"), NAN, "InsertBarcode: Invalid value!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pdfInsertBarcode(pdf, 0, 0, &c.rec, 10, 10, c.w, 100), -1) << c.what;
        EXPECT_EQ(ErrorOf(pdf), c.message) << c.what;
    }
    EXPECT_EQ(PageContent(pdf), before);
    ASSERT_TRUE(pdfEndPage(pdf));
    for (int32_t type : {58, 55, 71, 92, 128, 57, 115, 141, 144}) {
        const ZorvaBarcodeParams rec = Record(type, "1");
        EXPECT_EQ(pdfInsertBarcode(pdf, 0, 0, &rec, 10, 10, 100, 100), -1) << type;
        EXPECT_EQ(ErrorOf(pdf), "InsertBarcode: No open page!") << type;
    }
    pdfDeletePDF(pdf);
}

// Placeholders encode nothing: the same data gives the same content, other
// data another picture, and their grids sit in the box as drawn.
TEST(MatrixPlaceholders, SameDataSamePictureAndTheirGrids) {
    auto content = [](int32_t type, const char* data, double w, double h) {
        void* pdf = NewDocWithPage();
        const ZorvaBarcodeParams rec = Record(type, data);
        EXPECT_EQ(pdfInsertBarcode(pdf, 0, 0, &rec, 50, 60, w, h), 0) << ErrorOf(pdf);
        std::string c = PageContent(pdf);
        pdfDeletePDF(pdf);
        return c;
    };
    for (int32_t type : {57, 115, 141, 144}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(content(type, "same data", 200, 200), content(type, "same data", 200, 200));
        EXPECT_NE(content(type, "same data", 200, 200), content(type, "other data", 200, 200));
        EXPECT_EQ(content(type, "", 200, 200), content(type, "", 200, 200));
    }
    // Code One-like in 180 x 200: cells of 10 from (60, 70); rows 8 and 9
    // solid, so their 32 cells are all there.
    {
        const auto rects = PageRects(content(141, "x", 180, 200));
        int solid = 0;
        for (const PageRect& r : rects) {
            EXPECT_NEAR(r.w, 10, 1e-6);
            EXPECT_GE(r.x, 60 - 1e-6);
            EXPECT_LE(r.x + r.w, 220 + 1e-6);
            if (std::fabs(r.y - 150) < 1e-6 || std::fabs(r.y - 160) < 1e-6) ++solid;
        }
        EXPECT_EQ(solid, 32);
    }
    // DotCode-like in 140 x 100: pitch 10 from (55, 65), dots of radius 3.6
    // (a circle path starts at its right-most point); the corner dots at
    // grid (0, 0) and (9, 13) are always there.
    for (const char* data : {"a", "b", "c"}) {
        const auto starts = MoveTos(content(115, data, 140, 100));
        auto has = [&](double x, double y) {
            for (const auto& [px, py] : starts)
                if (std::fabs(px - x) < 1e-6 && std::fabs(py - y) < 1e-6) return true;
            return false;
        };
        EXPECT_TRUE(has(55 + 3.6, 65)) << data;
        EXPECT_TRUE(has(55 + 130 + 3.6, 65 + 90)) << data;
    }
    // MaxiCode-like in 330 x 330: rings of radius 20, 40 and 60 around
    // (215, 225), and no dot within 70 of the centre in both directions.
    {
        const auto starts = MoveTos(content(57, "x", 330, 330));
        ASSERT_GT(starts.size(), 3u);
        for (int ring = 0; ring < 3; ++ring) {
            EXPECT_NEAR(starts[static_cast<size_t>(ring)].first, 215 + 20.0 * (ring + 1), 1e-6);
            EXPECT_NEAR(starts[static_cast<size_t>(ring)].second, 225, 1e-6);
        }
        for (size_t i = 3; i < starts.size(); ++i) {
            const double cx = starts[i].first - 4.8, cy = starts[i].second;
            EXPECT_TRUE(std::fabs(cx - 215) > 70 || std::fabs(cy - 225) > 70) << cx << " " << cy;
        }
    }
    // Ultracode-like in 220 x 130: cells of 10 from y + 15; the corner cells black.
    {
        const auto rects = PageRects(content(144, "x", 220, 130));
        ASSERT_EQ(rects.size(), 220u);
        EXPECT_NEAR(rects.front().x, 50, 1e-6);
        EXPECT_NEAR(rects.front().y, 75, 1e-6);
        EXPECT_EQ(rects.front().red, 0);
        EXPECT_EQ(rects[22 + 2].red, 1);  // row 1, column 2: white
    }
}

// Any bytes, 0 to 4,000 of them, for every two-dimensional type code: an
// answer and a reason, never a crash.
TEST(MatrixRecord, ArbitraryDataForEveryTwoDimensionalCode) {
    void* pdf = NewDocWithPage();
    std::mt19937 random(1217);
    const int32_t types[] = {55, 56, 57, 58, 71, 84, 92, 97, 102, 104, 106, 108, 112, 115, 128, 141, 143, 144, 145};
    for (int32_t type : types) {
        for (size_t length : {0, 1, 17, 100, 1000, 4000}) {
            std::string data;
            for (size_t i = 0; i < length; ++i) data += static_cast<char>(1 + random() % 255);
            const ZorvaBarcodeParams rec = Record(type, data.c_str(), static_cast<int32_t>(random() % 12) - 2,
                                                  static_cast<int32_t>(random() % 45) - 2);
            const int32_t r = pdfInsertBarcode(pdf, 2, 2, &rec, 20, 20, 300, 300);
            ASSERT_TRUE(r == 0 || r == -1);
            if (r == -1) {
                EXPECT_FALSE(ErrorOf(pdf).empty());
            }
        }
    }
    ASSERT_TRUE(pdfEndPage(pdf));
    pdfDeletePDF(pdf);
}

// The module drawing itself, with what the exports never pass: a quiet
// zone, a module byte other than 0 and 1, and an empty matrix.
TEST(MatrixGeometry, QuietZoneAndModuleBytes) {
    void* pdf = NewDocWithPage();
    zorva::TRuzuvAduDoc& doc = *zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf);
    // 21 x 21 with only the top-left module dark and the next one 2 (light).
    std::vector<uint8_t> bits(21 * 21, 0);
    bits[0] = 1;
    bits[1] = 2;
    zorva::ModulePlacement place;
    place.quiet = 4;
    place.vAlign = 1;
    ASSERT_TRUE(zorva::DrawModuleBits(doc, bits, 21, 21, place, 0, 0, 105, 105, 1));
    const auto rects = PageRects(PageContent(pdf));
    ASSERT_EQ(rects.size(), 2u);
    const double m = 105.0 / 29;
    EXPECT_NEAR(rects[0].w, 105, 1e-6);  // the white square takes the quiet zone
    // The module size goes into the stream with six decimals.
    EXPECT_NEAR(rects[1].w, m, 1e-5);
    EXPECT_NEAR(rects[1].x, 4 * m, 1e-4);
    EXPECT_NEAR(rects[1].y + rects[1].h, 105 - 4 * m, 1e-4);
    // A quiet zone below 0 means 4; nothing at all for an empty matrix or
    // a box without room.
    place.quiet = -1;
    const std::string before = PageContent(pdf);
    EXPECT_FALSE(zorva::DrawModuleBits(doc, bits, 0, 21, place, 0, 0, 105, 105, 1));
    EXPECT_FALSE(zorva::DrawModuleBits(doc, bits, 21, 21, place, 0, 0, 0, 105, 1));
    EXPECT_EQ(PageContent(pdf), before);
    ASSERT_TRUE(zorva::DrawModuleBits(doc, bits, 21, 21, place, 0, 0, 105, 105, 1));
    EXPECT_NEAR(PageRects(PageContent(pdf)).back().w, m, 1e-5);
    pdfDeletePDF(pdf);
}
