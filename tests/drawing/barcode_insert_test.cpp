// Barcodes inserted through the exports: read back by two independent
// scanners from the pictures of two renderers, placed as the drawing rules
// say, refused with a reason, and the data texts of barcode fields.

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

#include "drawing/barcode_support.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

using namespace testsupport;

namespace {

// One barcode per page, in a box with a wide quiet margin on every side.
struct ScanCase {
    int32_t type;
    const char* data;
    std::string expected;  // what a scanner reads, check characters included
};

constexpr double kPageW = 340, kPageH = 200;
constexpr double kBoxX = 40, kBoxY = 40, kBoxW = 260, kBoxH = 120;

}  // namespace

TEST(BarcodeScan, EachDecodableSymbologyReadsBackFromBothRenderers) {
    if (!BarcodeReadersPresent()) GTEST_SKIP() << "zbarimg, the zxing reader or pdftoppm missing";
    const std::string gs = "\x1d";
    const std::vector<ScanCase> cases = {
        {13, "1234567", "12345670"},                 // EAN-8, check digit computed
        {13, "400638133393", "4006381333931"},       // EAN-13
        {34, "03600029145", "036000291452"},         // UPC-A
        {37, "0123456", "01234565"},                 // UPC-E
        {8, "CODE39", "CODE39"},                     // Code 39
        {50, "ABC", "ABCX"},                         // Code 39 with its mod-43 character
        {25, "CODE93", "CODE93"},                    // Code 93 (readers drop C and K)
        {20, "Hello-128", "Hello-128"},              // Code 128, set B
        {20, "12345678", "12345678"},                // Code 128, set C
        {16, "[01]09501101530003[10]AB", "0109501101530003" + gs + "10AB"},
        {16, "[10]123[21]45", "10123" + gs + "2145"},  // a mark inside a digit pair
        {3, "1234567890", "1234567890"},             // Interleaved 2 of 5
        {18, "A40156B", "A40156B"},                  // Codabar
        {29, "2001234567890", "0120012345678909"},   // GS1 DataBar
    };
    TempDir dir;
    void* pdf = pdfNewPDF();
    const std::string path = dir.Path("scan.pdf");
    ASSERT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
    pdfSetUseObjectStreams(pdf, 0);
    for (const ScanCase& c : cases) {
        pdfSetPageWidth(pdf, kPageW);
        pdfSetPageHeight(pdf, kPageH);
        ASSERT_TRUE(pdfAppend(pdf));
        ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 10), 0);
        EXPECT_EQ(pdfInsertBarcodeStrA(pdf, 0, 0, c.type, c.data, 0, kBoxX, kBoxY, kBoxW, kBoxH), 0)
            << c.type << " " << c.data << ": " << ErrorOf(pdf);
        ASSERT_TRUE(pdfEndPage(pdf));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string png = dir.Path("own-" + std::to_string(i + 1) + ".png");
        ASSERT_EQ(pdfRenderPageToImageA(pdf, static_cast<int32_t>(i + 1), png.c_str(), 300, 0, 0, 0, 0, 0, 2), -1)
            << ErrorOf(pdf);
    }
    ASSERT_TRUE(pdfCloseFile(pdf));
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(path, &report)) << report;

    ASSERT_EQ(RunTool({"pdftoppm", "-r", "300", "-png", path, dir.Path("poppler")}).status, 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const ScanCase& c = cases[i];
        // pdftoppm numbers its pages with at least two digits.
        std::string number = std::to_string(i + 1);
        if (number.size() < 2) number.insert(0, "0");
        for (const std::string& png : {dir.Path("poppler-" + number + ".png"), dir.Path("own-" + std::to_string(i + 1) + ".png")}) {
            const auto read = ScanBarcode(png);
            bool found = false;
            for (const std::string& line : read) {
                const size_t colon = line.find(':');
                if (colon != std::string::npos && line.substr(colon + 1) == HexOf(c.expected)) found = true;
            }
            std::string all;
            for (const std::string& line : read) all += line + " ";
            EXPECT_TRUE(found) << "type " << c.type << " data " << c.data << " from " << png << " read: " << all
                               << " wanted " << HexOf(c.expected);
        }
    }
}

TEST(BarcodeText, HumanReadableLinesExtractAsTheTypeCodesShowThem) {
    if (RunTool({"pdftotext", "-v"}).status != 0) {
        if (UnderCi()) ADD_FAILURE() << "pdftotext missing";
        GTEST_SKIP();
    }
    struct Case {
        int32_t type;
        const char* data;
        const char* shown;
    } cases[] = {
        {52, "123", "PZN-0000123"},
        {13, "400638133393", "4006381333931"},
        {8, "abc", "*ABC*"},
        {31, "[01]1234", "(01)1234"},
        {72, "123", "(01)00000000001236"},
        {3, "123", "0123"},
        {34, "03600029145", "036000291452"},
    };
    TempDir dir;
    const std::string path = dir.Path("text.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
    for (const Case& c : cases) {
        pdfSetPageWidth(pdf, kPageW);
        pdfSetPageHeight(pdf, kPageH);
        ASSERT_TRUE(pdfAppend(pdf));
        ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 10), 0);
        EXPECT_EQ(pdfInsertBarcodeStrA(pdf, 0, 0, c.type, c.data, 0, kBoxX, kBoxY, kBoxW, kBoxH), 0) << c.data;
        ASSERT_TRUE(pdfEndPage(pdf));
    }
    ASSERT_TRUE(pdfCloseFile(pdf));
    pdfDeletePDF(pdf);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string page = std::to_string(i + 1);
        const ToolResult r = RunTool({"pdftotext", "-f", page, "-l", page, path, "-"});
        EXPECT_EQ(SqueezeBlanks(r.output), cases[i].shown) << "type " << cases[i].type;
    }
}

// The drawing rules, read off the content stream with mutool: module width
// from the box, bar height from the text line, and the symbol centred.
TEST(BarcodeGeometry, BarsAndTextFollowTheBox) {
    TempDir dir;
    const std::string path = dir.Path("geometry.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
    pdfSetUseObjectStreams(pdf, 0);
    // Page 1: EAN-13 (95 modules) with no active font: bars 85 high from y + 7.5.
    ASSERT_TRUE(pdfAppend(pdf));
    ASSERT_EQ(pdfInsertBarcodeStrA(pdf, 0, 0, 13, "400638133393", 0, 100, 300, 200, 100), 0) << ErrorOf(pdf);
    ASSERT_TRUE(pdfEndPage(pdf));
    // Page 2: the same in a box 500 wide, with Helvetica 10: modules of 4,
    // 60 free on each side, bars 50 high from y + 19.25, text 1.5 above them.
    ASSERT_TRUE(pdfAppend(pdf));
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 10), 0);
    ASSERT_EQ(pdfInsertBarcodeStrA(pdf, 0, 0, 13, "400638133393", 0, 50, 300, 500, 100), 0) << ErrorOf(pdf);
    ASSERT_TRUE(pdfEndPage(pdf));
    // Page 3: KIX of "1", the bars tracker, descender, ascender, full, in a
    // box 70 wide: pitch 10; 16 high (0.16 of the box) from y + 42, the
    // ascender reaching up and the descender down, as on paper.
    ASSERT_TRUE(pdfAppend(pdf));
    ASSERT_EQ(pdfInsertBarcodeStrA(pdf, 0, 0, 90, "1", 0, 100, 300, 70, 100), 0) << ErrorOf(pdf);
    ASSERT_TRUE(pdfEndPage(pdf));
    // Page 4: Code 128 in two rows of height 10, no separator, box 100
    // high: each row 35 high, the symbol from y + 15 to y + 85, the first
    // row on top.
    ASSERT_TRUE(pdfAppend(pdf));
    ASSERT_EQ(pdfInsertBarcodeStrA(pdf, 0, 0, 81, "AB", 0, 100, 300, 300, 100), 0) << ErrorOf(pdf);
    ASSERT_TRUE(pdfEndPage(pdf));
    ASSERT_TRUE(pdfCloseFile(pdf));
    pdfDeletePDF(pdf);

    auto content = [&](int page) {
        const ToolResult r = RunTool({"mutool", "show", "-b", path, "pages/" + std::to_string(page) + "/Contents"});
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    };
    if (RunTool({"mutool", "-v"}).status != 0 && RunTool({"mutool"}).status < 0) {
        if (UnderCi()) ADD_FAILURE() << "mutool missing";
        GTEST_SKIP();
    }
    const double m200 = 200.0 / 95;
    {
        const std::string c = content(1);
        const auto rects = PageRects(c);
        ASSERT_FALSE(rects.empty());
        // EAN starts with the guard 101: a one-module bar at the box's left edge.
        EXPECT_NEAR(rects.front().x, 100, 0.01);
        EXPECT_NEAR(rects.front().w, m200, 0.01);
        // The last guard bar ends at the right edge: no margin at all.
        EXPECT_NEAR(rects.back().x + rects.back().w, 300, 0.01);
        for (const auto& r : rects) {
            EXPECT_NEAR(r.y, 307.5, 0.01);
            EXPECT_NEAR(r.h, 85, 0.01);
        }
        EXPECT_EQ(c.find("Tj"), std::string::npos);
        EXPECT_EQ(c.find("TJ"), std::string::npos);
        // Black in a graphics state of its own.
        EXPECT_NE(c.find("q\n0 g"), std::string::npos) << c.substr(0, 40);
    }
    {
        const std::string c = content(2);
        const auto rects = PageRects(c);
        ASSERT_FALSE(rects.empty());
        EXPECT_NEAR(rects.front().x, 110, 0.01);
        EXPECT_NEAR(rects.front().w, 4, 0.01);
        EXPECT_NEAR(rects.back().x + rects.back().w, 490, 0.01);
        for (const auto& r : rects) {
            EXPECT_NEAR(r.y, 319.25, 0.01);
            EXPECT_NEAR(r.h, 50, 0.01);
        }
        // Baseline 1.5 above the bars' top (369.25).
        EXPECT_NE(c.find(" 370.75 Td"), std::string::npos) << c;
    }
    {
        const auto rects = PageRects(content(3));
        ASSERT_EQ(rects.size(), 4u);
        const double bottoms[4] = {348, 342, 348, 342}, heights[4] = {4, 10, 10, 16};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(rects[i].x, 100 + 20.0 * static_cast<double>(i), 0.01);
            EXPECT_NEAR(rects[i].w, 10, 0.01);
            EXPECT_NEAR(rects[i].y, bottoms[i], 0.01) << i;
            EXPECT_NEAR(rects[i].h, heights[i], 0.01) << i;
        }
    }
    {
        const auto rects = PageRects(content(4));
        ASSERT_FALSE(rects.empty());
        double lowest = 1e9, highest = -1e9;
        for (const auto& r : rects) {
            EXPECT_NEAR(r.h, 35, 0.01);
            lowest = std::min(lowest, r.y);
            highest = std::max(highest, r.y + r.h);
        }
        EXPECT_NEAR(lowest, 315, 0.01);
        EXPECT_NEAR(highest, 385, 0.01);
        // Code 128 begins with a start character of two modules' bar: the
        // upper row (the first half of the symbol) starts at the left edge
        // with it, and it is the one on top.
        EXPECT_NEAR(rects.front().y, 350, 0.01);
    }
}
