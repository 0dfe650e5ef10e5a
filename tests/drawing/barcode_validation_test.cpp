// Data a type code cannot stand for is refused with its reason before
// anything is drawn; the data at the edges of what each code takes draws
// symbols that independent readers read back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/barcode_support.h"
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

// A PDF417 symbol's size as a picture shows it: modules across (the start
// pattern opens with a bar eight modules wide) and rows (three modules
// high each), from the box round its dark pixels.
std::string Pdf417Shape(const std::string& png) {
    return RunPython(R"(
import sys, PIL.Image, PIL.ImageOps
img = PIL.Image.open(sys.argv[1]).convert('L')
x0, y0, x1, y1 = PIL.ImageOps.invert(img).point(lambda v: 255 if v > 128 else 0).getbbox()
run = 0
while img.getpixel((x0 + run, y0)) < 128:
    run += 1
module = run / 8
print('%d across, %d rows' % (round((x1 - x0) / module), round((y1 - y0) / module / 3)), end='')
)",
                     {png});
}

}  // namespace

TEST(BarcodeValidation, InvalidDataIsRefusedWithItsReason) {
    void* pdf = NewDocWithPage();
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 10), 0);
    const std::string before = PageContent(pdf);
    struct Case {
        const char* what;
        int32_t type;
        const char* data;
        int32_t option1, option2;
        double w, h;
        const char* reason;
    } cases[] = {
        {"SSCC with a letter", 75, "0061414112345678A", -1, 0, 260, 100, "SSCC-18 takes digits only"},
        {"SSCC with a space", 75, "12 34", -1, 0, 260, 100, "SSCC-18 takes digits only"},
        {"SSCC of 18 digits", 75, "106141411234567897", -1, 0, 260, 100,
         "SSCC-18 takes at most 17 digits (the check digit is computed)"},
        {"EAN-14 with a letter", 72, "100123456789X", -1, 0, 260, 100, "EAN-14 takes digits only"},
        {"EAN-14 of 14 digits", 72, "10012345678902", -1, 0, 260, 100,
         "EAN-14 takes at most 13 digits (the check digit is computed)"},
        {"PZN with letters", 52, "12AB56", -1, 0, 260, 100, "PZN takes digits only"},
        {"PZN of 8 digits", 52, "12345678", -1, 0, 260, 100, "PZN takes at most 7 digits"},
        {"FIM F", 49, "F", -1, 0, 260, 100, "FIM takes one letter from A to E"},
        {"FIM of a digit", 49, "1", -1, 0, 260, 100, "FIM takes one letter from A to E"},
        {"FIM of two letters", 49, "AB", -1, 0, 260, 100, "FIM takes one letter from A to E"},
        {"FIM empty", 49, "", -1, 0, 260, 100, "FIM takes one letter from A to E"},
        {"rune 256", 128, "256", -1, 0, 100, 100, "an Aztec rune takes a number from 0 to 255"},
        {"rune 300", 128, "300", -1, 0, 100, 100, "an Aztec rune takes a number from 0 to 255"},
        {"rune far beyond", 128, "99999999999999999999", -1, 0, 100, 100,
         "an Aztec rune takes a number from 0 to 255"},
        {"rune -1", 128, "-1", -1, 0, 100, 100, "an Aztec rune takes a number from 0 to 255"},
        {"rune 12a", 128, "12a", -1, 0, 100, 100, "an Aztec rune takes a number from 0 to 255"},
        {"rune empty", 128, "", -1, 0, 100, 100, "an Aztec rune takes a number from 0 to 255"},
        {"QR version 41", 58, "HELLO", 2, 41, 100, 100, "QR Code versions run from 1 to 40, not 41"},
        {"QR version 1000", 104, "HELLO", -1, 1000, 100, 100, "QR Code versions run from 1 to 40, not 1000"},
        {"PDF417 of 31 columns", 55, "HELLO", 2, 31, 400, 100, "PDF417 takes 1 to 30 data columns, not 31"},
        {"PDF417 empty at level 0", 55, "", 0, 0, 400, 100,
         "PDF417 without data needs error correction level 1 or more, or 1 column"},
        {"linear, no width", 20, "ABC", -1, 0, 0, 100, "the box must have a width and a height above 0"},
        {"linear, negative height", 20, "ABC", -1, 0, 200, -50,
         "the box must have a width and a height above 0"},
        {"postal, negative width", 40, "12345", -1, 0, -200, 50,
         "the box must have a width and a height above 0"},
        {"QR, no height", 58, "HELLO", -1, 0, 100, 0, "the box must have a width and a height above 0"},
        {"rune, negative width", 128, "7", -1, 0, -100, 100,
         "the box must have a width and a height above 0"},
        {"placeholder, no width", 57, "x", -1, 0, 0, 100, "the box must have a width and a height above 0"},
        {"placeholder, negative height", 141, "x", -1, 0, 100, -100,
         "the box must have a width and a height above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ZorvaBarcodeParams rec = Record(c.type, c.data, c.option1, c.option2);
        EXPECT_EQ(pdfInsertBarcode(pdf, 2, 2, &rec, 20, 200, c.w, c.h), -1);
        EXPECT_EQ(ErrorOf(pdf), std::string("InsertBarcode: ") + c.reason);
        // The short forms refuse the same data with the same reason.
        if (c.option1 == -1 && c.option2 == 0) {
            EXPECT_EQ(pdfInsertBarcodeStrA(pdf, 2, 2, c.type, c.data, 0, 20, 200, c.w, c.h), -1);
            EXPECT_EQ(ErrorOf(pdf), std::string("InsertBarcodeStr: ") + c.reason);
        }
    }
    EXPECT_EQ(PageContent(pdf), before);
    // The edges of the same rules draw: the rune's bounds and leading
    // zeros, a lower-case FIM letter, numbers the padding completes.
    struct Accepted {
        int32_t type;
        const char* data;
    } accepted[] = {{128, "0"}, {128, "255"}, {128, "00255"}, {49, "e"}, {49, "A"}, {75, ""}, {72, "1"}};
    for (const Accepted& a : accepted)
        EXPECT_EQ(pdfInsertBarcodeStrA(pdf, 2, 2, a.type, a.data, 0, 20, 200, 260, 100), 0)
            << a.type << " " << a.data << ": " << ErrorOf(pdf);
    pdfDeletePDF(pdf);
}

// The data at the edges of what each code takes, drawn on pages of their own
// and read back from the pictures of pdftoppm and of the library.
TEST(BarcodeValidation, DataAtTheEdgesDrawsReadableSymbols) {
    if (!BarcodeReadersPresent()) GTEST_SKIP() << "a barcode reader or pdftoppm is missing";
    struct Case {
        const char* what;
        int32_t type;
        const char* data;
        int32_t option1, option2;
        double w, h;
        std::string read;        // what a reader returns
        const char* shape = "";  // or, for PDF417 without data, its size
    } cases[] = {
        // GS1's own examples; readers drop the leading FNC1.
        {"SSCC of 17 digits", 75, "10614141123456789", -1, 0, 300, 100, "00106141411234567897"},
        {"SSCC padded", 75, "1", -1, 0, 300, 100, "00000000000000000017"},
        {"EAN-14 of 13 digits", 72, "1001234567890", -1, 0, 300, 100, "0110012345678902"},
        // PZN 1234562 carries its own mod-11 digit; Code 39 adds G (mod 43).
        {"PZN of 7 digits", 52, "1234562", -1, 0, 300, 100, "-1234562G"},
        {"PZN padded", 52, "42", -1, 0, 300, 100, "-0000042%"},
        {"QR version 40", 58, "HELLO", 1, 40, 400, 400, "HELLO"},
        {"QR version 40 by the short form's default", 104, "HELLO", 4, 40, 400, 400, "HELLO"},
        // Readers take a symbol without data for a misread and return
        // nothing, so its shape is measured instead: 17 modules a column
        // and 69 for the patterns and indicators, the descriptor, the latch
        // and the correction codewords filling the rows.
        {"PDF417 without data, 2 columns at level 2", 55, "", 2, 2, 340, 100, "", "103 across, 5 rows"},
        {"PDF417 without data, columns for the box", 55, "", 2, 0, 340, 100, "", "103 across, 5 rows"},
        {"PDF417 without data, 4 columns at level 2", 55, "", 2, 4, 340, 100, "", "137 across, 3 rows"},
        {"PDF417 without data, 1 column at level 0", 55, "", 0, 1, 340, 100, "", "86 across, 4 rows"},
    };
    TempDir dir;
    const std::string path = dir.Path("edges.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
    for (const Case& c : cases) {
        pdfSetPageWidth(pdf, c.w + 60);
        pdfSetPageHeight(pdf, c.h + 60);
        ASSERT_TRUE(pdfAppend(pdf));
        ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 10), 0);
        const ZorvaBarcodeParams rec = Record(c.type, c.data, c.option1, c.option2);
        EXPECT_EQ(pdfInsertBarcode(pdf, 2, 2, &rec, 30, 30, c.w, c.h), 0) << c.what << ": " << ErrorOf(pdf);
        ASSERT_TRUE(pdfEndPage(pdf));
    }
    const size_t n = sizeof cases / sizeof cases[0];
    for (size_t i = 0; i < n; ++i) {
        const std::string png = dir.Path("own-" + std::to_string(i + 1) + ".png");
        ASSERT_EQ(pdfRenderPageToImageA(pdf, static_cast<int32_t>(i + 1), png.c_str(), 300, 0, 0, 0, 0, 0, 2),
                  -1);
    }
    ASSERT_TRUE(pdfCloseFile(pdf));
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(path, &report)) << report;
    ASSERT_EQ(RunTool({"pdftoppm", "-r", "300", "-png", path, dir.Path("poppler")}).status, 0);
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        char name[32];
        std::snprintf(name, sizeof name, "poppler-%02zu.png", i + 1);
        for (const std::string& png : {dir.Path(name), dir.Path("own-" + std::to_string(i + 1) + ".png")}) {
            if (*c.shape) {
                EXPECT_EQ(Pdf417Shape(png), c.shape) << c.what << " from " << png;
                continue;
            }
            bool found = false;
            std::string all;
            for (const std::string& line : ScanBarcode(png)) {
                all += line + " ";
                const size_t colon = line.find(':');
                if (colon != std::string::npos && line.substr(colon + 1) == HexOf(c.read)) found = true;
            }
            EXPECT_TRUE(found) << c.what << " from " << png << " read: " << all << " wanted "
                               << HexOf(c.read);
        }
    }
}
