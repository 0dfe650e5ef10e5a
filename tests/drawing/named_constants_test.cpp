// The named constants of the barcode and table exports do what their names
// say, as independent readers see it: scanners read the symbol a type
// constant names, pdftotext finds a cell's text where its alignment puts
// it, and pdftoppm shows the colour where its kind puts it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/barcode_support.h"
#include "drawing/table_support.h"
#include "support/oracle.h"
#include "zorva.h"

using namespace testsupport;

namespace {

bool ToolMissing(const char* tool) {
    if (RunTool({tool, "-v"}).status == -1) {
        if (UnderCi()) ADD_FAILURE() << tool << " missing";
        return true;
    }
    return false;
}

}  // namespace

// One page per type constant, scanned from poppler's picture. Expected texts
// are the data with the check characters the symbologies' own rules give.
TEST(NamedConstants, BarcodeTypesDrawTheSymbologiesTheyName) {
    if (!BarcodeReadersPresent()) GTEST_SKIP() << "zbarimg, the zxing reader, dmtxread or pdftoppm missing";
    struct Case {
        int32_t type;
        const char* data;
        std::string expected;
    };
    const std::string gs = "\x1d";
    const std::vector<Case> cases = {
        {ZORVA_BARCODE_EAN, "1234567", "12345670"},
        {ZORVA_BARCODE_EAN_CHECK_GIVEN, "4006381333931", "4006381333931"},
        {ZORVA_BARCODE_UPCA, "03600029145", "036000291452"},
        {ZORVA_BARCODE_UPCA_CHECK_GIVEN, "036000291452", "036000291452"},
        {ZORVA_BARCODE_UPCE, "0123456", "01234565"},
        {ZORVA_BARCODE_ISBN, "030640615", "9780306406157"},
        {ZORVA_BARCODE_CODE39, "CODE39", "CODE39"},
        {ZORVA_BARCODE_CODE39_CHECK, "ABC", "ABCX"},  // mod-43 character
        {ZORVA_BARCODE_CODE93, "CODE93", "CODE93"},
        {ZORVA_BARCODE_CODE128, "Hello-128", "Hello-128"},
        {ZORVA_BARCODE_CODE128_B, "1234", "1234"},
        {ZORVA_BARCODE_CODE128_FNC1, "[10]123[21]45", "10123" + gs + "2145"},
        {ZORVA_BARCODE_GS1_128, "[01]09501101530003", "0109501101530003"},
        {ZORVA_BARCODE_EAN14, "1234567890123", "0112345678901231"},
        {ZORVA_BARCODE_SSCC18, "12345678901234567", "00123456789012345675"},
        {ZORVA_BARCODE_ITF, "1234567890", "1234567890"},
        {ZORVA_BARCODE_ITF14, "1234567890123", "12345678901231"},
        {ZORVA_BARCODE_CODABAR, "A40156B", "A40156B"},
        {ZORVA_BARCODE_DATABAR, "2001234567890", "0120012345678909"},
        {ZORVA_BARCODE_QR, "named QR", "named QR"},
        {ZORVA_BARCODE_QR_LEVEL_Q, "level Q", "level Q"},
        {ZORVA_BARCODE_DATAMATRIX, "named matrix", "named matrix"},
        {ZORVA_BARCODE_PDF417, "named stack", "named stack"},
        {ZORVA_BARCODE_AZTEC, "named aztec", "named aztec"},
    };
    TempDir dir;
    const std::string path = dir.Path("types.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
    for (const Case& c : cases) {
        pdfSetPageWidth(pdf, 340);
        pdfSetPageHeight(pdf, 200);
        ASSERT_TRUE(pdfAppend(pdf));
        ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 10), 0);
        EXPECT_EQ(pdfInsertBarcodeStrA(pdf, ZORVA_BARCODE_HALIGN_CENTER, ZORVA_BARCODE_VALIGN_CENTER, c.type,
                                       c.data, 0, 40, 40, 260, 120),
                  0)
            << c.type << ": " << ErrorOf(pdf);
        ASSERT_TRUE(pdfEndPage(pdf));
    }
    ASSERT_TRUE(pdfCloseFile(pdf));
    pdfDeletePDF(pdf);
    ASSERT_EQ(RunTool({"pdftoppm", "-r", "300", "-png", path, dir.Path("p")}).status, 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string number = std::to_string(i + 1);
        if (number.size() < 2) number.insert(0, "0");
        std::string all;
        bool found = false;
        for (const std::string& line :
             ScanBarcode(dir.Path("p-" + number + ".png"), cases[i].type == ZORVA_BARCODE_DATAMATRIX)) {
            all += line + " ";
            const size_t colon = line.find(':');
            if (colon != std::string::npos && line.substr(colon + 1) == HexOf(cases[i].expected))
                found = true;
        }
        EXPECT_TRUE(found) << "type " << cases[i].type << " read: " << all;
    }
}

// The placement constants of two-dimensional symbols put the square at the
// side they name of a wide box.
TEST(NamedConstants, BarcodePlacementPutsTheSquareWhereNamed) {
    struct Case {
        int32_t hAlign, vAlign;
        double left, bottom;  // of the symbol's white square, box (100, 100, 300, 100)
    };
    const Case cases[] = {
        {ZORVA_BARCODE_HALIGN_LEFT, ZORVA_BARCODE_VALIGN_BOTTOM, 100, 100},
        {ZORVA_BARCODE_HALIGN_RIGHT, ZORVA_BARCODE_VALIGN_BOTTOM, 300, 100},
        {ZORVA_BARCODE_HALIGN_CENTER, ZORVA_BARCODE_VALIGN_CENTER, 200, 100},
    };
    for (const Case& c : cases) {
        void* pdf = NewDocWithPage();
        ASSERT_EQ(pdfInsertBarcodeStrA(pdf, c.hAlign, c.vAlign, ZORVA_BARCODE_QR, "x", 0, 100, 100, 300, 100),
                  0);
        const std::vector<PageRect> rects = PageRects(PageContent(pdf));
        ASSERT_FALSE(rects.empty());
        // The first rectangle is the white square behind the modules, as
        // tall as the box.
        EXPECT_NEAR(rects[0].x, c.left, 0.01) << c.hAlign;
        EXPECT_NEAR(rects[0].y, c.bottom, 0.01) << c.vAlign;
        EXPECT_NEAR(std::fabs(rects[0].h), 100, 0.01);
        pdfDeletePDF(pdf);
    }
    // The upper edge: a tall box, the square at its top.
    void* pdf = NewDocWithPage();
    ASSERT_EQ(pdfInsertBarcodeStrA(pdf, ZORVA_BARCODE_HALIGN_LEFT, ZORVA_BARCODE_VALIGN_TOP, ZORVA_BARCODE_QR,
                                   "x", 0, 100, 100, 100, 300),
              0);
    const std::vector<PageRect> rects = PageRects(PageContent(pdf));
    ASSERT_FALSE(rects.empty());
    EXPECT_NEAR(rects[0].y + std::fabs(rects[0].h), 400, 0.01);
    pdfDeletePDF(pdf);
}

// Nine cells of one column, each a word aligned by one pair of constants;
// pdftotext's box of the word lies at the side of the cell the pair names.
TEST(NamedConstants, TableTextAlignmentsPlaceTheText) {
    if (ToolMissing("pdftotext")) GTEST_SKIP();
    struct Case {
        int32_t hAlign, vAlign;
    };
    const Case cases[] = {
        {ZORVA_TBL_HALIGN_LEFT, ZORVA_TBL_VALIGN_TOP},
        {ZORVA_TBL_HALIGN_CENTER, ZORVA_TBL_VALIGN_TOP},
        {ZORVA_TBL_HALIGN_RIGHT, ZORVA_TBL_VALIGN_TOP},
        {ZORVA_TBL_HALIGN_LEFT, ZORVA_TBL_VALIGN_CENTER},
        {ZORVA_TBL_HALIGN_CENTER, ZORVA_TBL_VALIGN_CENTER},
        {ZORVA_TBL_HALIGN_RIGHT, ZORVA_TBL_VALIGN_CENTER},
        {ZORVA_TBL_HALIGN_LEFT, ZORVA_TBL_VALIGN_BOTTOM},
        {ZORVA_TBL_HALIGN_CENTER, ZORVA_TBL_VALIGN_BOTTOM},
        {ZORVA_TBL_HALIGN_RIGHT, ZORVA_TBL_VALIGN_BOTTOM},
    };
    constexpr double kLeft = 50, kTop = 50, kWidth = 300, kRow = 80;
    TempDir dir;
    const std::string path = dir.Path("align.pdf");
    {
        tabletest::TableDoc doc(path);
        void* t = tblCreateTable(doc.pdf, 0, 1, static_cast<float>(kWidth), static_cast<float>(kRow));
        tblSetFontSize(t, 12);
        tblAddRows(t, 9, 0);
        for (int i = 0; i < 9; ++i) {
            const std::string word = "cell" + std::to_string(i);
            ASSERT_EQ(tblSetCellTextA(t, i, 0, cases[i].hAlign, cases[i].vAlign, word.c_str(), 0), -1);
        }
        ASSERT_GT(tblDrawTable(t, static_cast<float>(kLeft), static_cast<float>(kTop), 0), 0.0f);
        tblDeleteTable(&t);
        doc.Close();
    }
    const std::vector<BBoxWord> words = PdftotextBBoxWords(path, 1);
    for (int i = 0; i < 9; ++i) {
        const std::string word = "cell" + std::to_string(i);
        const BBoxWord* w = nullptr;
        for (const BBoxWord& b : words)
            if (b.text == word) w = &b;
        ASSERT_NE(w, nullptr) << word;
        const double top = kTop + kRow * i, bottom = top + kRow;
        const double midX = (w->xMin + w->xMax) / 2, midY = (w->yMin + w->yMax) / 2;
        // Cells keep a margin of a few points; 10 points tell the sides apart
        // in a cell 300 wide and 80 high.
        switch (cases[i].hAlign) {
            case ZORVA_TBL_HALIGN_LEFT:
                EXPECT_NEAR(w->xMin, kLeft, 10) << word;
                break;
            case ZORVA_TBL_HALIGN_CENTER:
                EXPECT_NEAR(midX, kLeft + kWidth / 2, 3) << word;
                break;
            default:
                EXPECT_NEAR(w->xMax, kLeft + kWidth, 10) << word;
                break;
        }
        switch (cases[i].vAlign) {
            case ZORVA_TBL_VALIGN_TOP:
                EXPECT_NEAR(w->yMin, top, 10) << word;
                break;
            case ZORVA_TBL_VALIGN_CENTER:
                EXPECT_NEAR(midY, (top + bottom) / 2, 5) << word;
                break;
            default:
                EXPECT_NEAR(w->yMax, bottom, 10) << word;
                break;
        }
    }
}

// Colour kinds: the background kind fills the cell, the text kind colours
// its glyphs, and a kind of no name changes neither.
TEST(NamedConstants, TableColourKindsColourWhatTheyName) {
    if (ToolMissing("pdftoppm")) GTEST_SKIP();
    struct Case {
        int32_t kind;
        bool background, text;  // whether the colour shows there
    };
    const Case cases[] = {
        {ZORVA_TBL_COLOR_BACKGROUND, true, false},
        {ZORVA_TBL_COLOR_TEXT, false, true},
        {3, false, false},
    };
    const float red[3] = {1, 0, 0};
    TempDir dir;
    const std::string path = dir.Path("kinds.pdf");
    {
        tabletest::TableDoc doc(path);
        void* t = tblCreateTable(doc.pdf, 0, 1, 300, 60);
        tblSetFontSize(t, 40);
        tblAddRows(t, 3, 0);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(tblSetCellTextA(t, i, 0, ZORVA_TBL_HALIGN_LEFT, ZORVA_TBL_VALIGN_CENTER, "MMMM", 0),
                      -1);
            ASSERT_EQ(tblSetColorEx(t, i, 0, cases[i].kind, red, 3), -1);
        }
        ASSERT_GT(tblDrawTable(t, 50, 50, 0), 0.0f);
        tblDeleteTable(&t);
        doc.Close();
    }
    Picture page;
    ASSERT_TRUE(RenderPagePoppler(path, 1, 72, page));
    auto pixel = [&](int x, int y) { return tabletest::At(page, x, y); };
    auto isRed = [](const tabletest::Rgb3& p) { return p.r > 200 && p.g < 60 && p.b < 60; };
    for (int i = 0; i < 3; ++i) {
        const int top = 50 + 60 * i;
        // Right of the text, inside the cell: only the background is there.
        EXPECT_EQ(isRed(pixel(330, top + 30)), cases[i].background) << "kind " << cases[i].kind;
        // Along the middle of the glyphs: red pixels only with the text kind.
        bool redText = false, darkText = false;
        for (int x = 55; x < 200; ++x) {
            const tabletest::Rgb3 p = pixel(x, top + 30);
            redText = redText || (isRed(p) && !cases[i].background);
            darkText = darkText || (p.r < 80 && p.g < 80 && p.b < 80);
        }
        EXPECT_EQ(redText, cases[i].text) << "kind " << cases[i].kind;
        EXPECT_EQ(darkText, !cases[i].text) << "kind " << cases[i].kind;
    }
}
