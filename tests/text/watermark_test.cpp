// The user watermark: its setters and text helpers, and the stamps drawn at
// save time as pdftoppm, pdftotext, mutool and qpdf see them.

#include "text/watermark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "support/oracle.h"
#include "text/decorations.h"
#include "zorva.h"

namespace zorva {
namespace {

using testsupport::Rgb;
using testsupport::RunTool;
using testsupport::TempDir;

// Keeps the low byte of each UTF-16 unit, so only ASCII text comes through unchanged; use it for
// values the test itself wrote in ASCII.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Counts matches that do not overlap, because each search resumes behind the previous match. The
// word must not be empty, or the search would never advance.
size_t Occurrences(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
    return n;
}

// A document of blank square pages, each already ended, whose file is still open: the setters can
// run until Close, which is when the stamps are drawn. Tests that only inspect settings never call
// Close, and the destructor releases the handle either way.
struct Document {
    explicit Document(const std::string& path, int pages = 1, double size = 300) {
        pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, path.c_str());
        pdfSetPageWidth(pdf, size);
        pdfSetPageHeight(pdf, size);
        for (int i = 0; i < pages; ++i) {
            pdfAppend(pdf);
            pdfEndPage(pdf);
        }
    }
    ~Document() { pdfDeletePDF(pdf); }
    // Reaches the object behind the public handle, so that tests can compare internal state with
    // what the API returned. The result is dereferenced unchecked and needs a live handle.
    TRuzuvAduDoc& Doc() const { return *ResolveHandleAs<TRuzuvAduDoc>(pdf); }
    // Returns the live settings by reference: a test takes it once and sees the effect of each
    // later setter call through it.
    const WatermarkBag& Bag() const { return Doc().Part<Decorations>().settings.watermark; }
    // ASSERT_EQ needs a void function and leaves only Close when it fails; the calling test
    // carries on. -1 is the success value of pdfCloseFile here, not an error.
    void Close(const std::string& path) const {
        ASSERT_EQ(pdfCloseFile(pdf), -1);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    }
    void* pdf = nullptr;
};

// The page number counts from 1, as in mutool's own path syntax. The stream comes back
// decompressed, so operators such as Tj can be counted as text.
std::string DecodedContent(const std::string& path, int page) {
    return RunTool({"mutool", "show", "-b", path, "pages/" + std::to_string(page) + "/Contents"}).output;
}

TEST(WatermarkSetters, ChecksOfEachProperty) {
    Document d("");
    void* p = d.pdf;
    const WatermarkBag& bag = d.Bag();
    // One setter call and what must be in the bag afterwards. For a refused call (result 0) stored
    // is the value from before; a null field means that only the result is checked.
    struct IntCase {
        int32_t id, value, result;
        const int32_t* field;
        int32_t stored;
    };
    // The rows share one bag and run in order, so a row may depend on those before it: position
    // stays 4 through the refused -1 and 9, then becomes 8. Accepted values are not always stored
    // as given, since enabled turns 5 into 1.
    const IntCase ints[] = {
        {3, -1, 0, &bag.position, 4},    {3, 9, 0, &bag.position, 4},
        {3, 8, 1, &bag.position, 8},     {1, 5, 1, &bag.enabled, 1},
        {2, 2, 0, &bag.reserved2, 0},    {24, 70, 1, &bag.reserved24, 70},
        {6, 17, 0, &bag.blendMode, 1},   {22, -7, 1, &bag.textStyle, -7},
        {100, 2, 1, &bag.tileMode, 2},   {101, -1, 0, &bag.tileMaxCount, 0},
        {120, 0, 0, &bag.firstPage, 1},  {121, 0, 1, &bag.lastPage, 0},
        {122, 3, 0, &bag.pageParity, 0}, {26, 0, 1, &bag.drawText, 0},
        {7, 1, 0, nullptr, 0},           {999, 1, 0, nullptr, 0},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(pdfSetWatermarkIntProperty(p, c.id, c.value), c.result) << c.id << " " << c.value;
        if (c.field) {
            EXPECT_EQ(*c.field, c.stored) << c.id;
        }
    }
    struct DblCase {
        int32_t id;
        double value;
        int32_t result;
        const double* field;
        double stored;
    };
    // Out-of-range values are treated in two ways. Opacity is accepted and clamped, 1.5 to 1 and
    // -2 to 0, while text opacity, scale, miter and margin refuse the value and keep the old one.
    // A text size of -4 is accepted but ends as 48. Id 3 belongs to the integer setter and is
    // refused here.
    const DblCase dbls[] = {
        {10, 1.5, 1, &bag.opacity, 1},
        {10, -2, 1, &bag.opacity, 0},
        {27, -4, 1, &bag.textSize, 48},
        {11, -0.5, 0, &bag.textOpacity, -1},
        {11, 0.25, 1, &bag.textOpacity, 0.25},
        {13, 0, 0, &bag.scale, 1},
        {44, 0.5, 0, &bag.outlineMiter, 10},
        {14, -1, 0, &bag.margin, 0},
        {9, std::numeric_limits<double>::infinity(), 0, &bag.angle, 0},
        {3, 1, 0, nullptr, 0},
    };
    for (const DblCase& c : dbls) {
        EXPECT_EQ(pdfSetWatermarkDblProperty(p, c.id, c.value), c.result) << c.id << " " << c.value;
        if (c.field) {
            EXPECT_EQ(*c.field, c.stored) << c.id;
        }
    }
    // A width above 0 switches the outline on; 0 afterwards leaves it on.
    EXPECT_EQ(pdfSetWatermarkDblProperty(p, 43, 2), 1);
    EXPECT_EQ(pdfSetWatermarkDblProperty(p, 43, 0), 1);
    EXPECT_EQ(bag.outline, 1);
    // The arguments after the id are the colour space and the colour. Space -2 is refused for id
    // 31, and id 32 is refused even with space 0.
    EXPECT_EQ(pdfSetWatermarkClrProperty(p, 31, -2, 0), 0);
    EXPECT_EQ(pdfSetWatermarkClrProperty(p, 32, 0, 0), 0);
    EXPECT_EQ(pdfSetWatermarkClrProperty(p, 89, 2, 0x80), 1);
    EXPECT_EQ(bag.frameFillColor.space, 2);
    // An empty item between commas is valid in a dash pattern. The refused "3 x" must not disturb
    // the stored pattern, which is why the bag is read after both calls.
    EXPECT_EQ(pdfSetWatermarkStrPropertyA(p, 46, "3,,1"), 1);
    EXPECT_EQ(pdfSetWatermarkStrPropertyA(p, 46, "3 x"), 0);
    EXPECT_EQ(Narrow(bag.outlineDash), "3,,1");
    EXPECT_EQ(pdfSetWatermarkStrPropertyA(p, 123, "4-x"), 0);
    EXPECT_EQ(pdfSetWatermarkStrPropertyA(p, 21, "Courier"), 1);
    // Id 22 is the text style, an integer property, so the string setter must refuse it.
    EXPECT_EQ(pdfSetWatermarkStrPropertyA(p, 22, "x"), 0);

    // Success is -1 here, unlike the 1 of the property setters. Size 0 gives 48 and opacity 7 is
    // clamped to 1; the table above left the opacity at 0, so the 1 can only come from this call.
    EXPECT_EQ(pdfSetWatermarkTextA(p, "Draft", 0xFF, 0, 30, 7), -1);
    EXPECT_EQ(bag.textSize, 48);
    EXPECT_EQ(bag.opacity, 1);
    EXPECT_EQ(bag.textColor.space, -1);
    EXPECT_TRUE(d.Doc().Part<Decorations>().settings.userWatermarkSet);
    // Empty text also returns -1, but it withdraws the watermark: the flag that the previous call
    // set is cleared.
    EXPECT_EQ(pdfSetWatermarkTextA(p, "", 0, 12, 0, 1), -1);
    EXPECT_FALSE(d.Doc().Part<Decorations>().settings.userWatermarkSet);
    EXPECT_EQ(pdfResetWatermark(p), 1);
    EXPECT_EQ(Narrow(bag.textFont), "Helvetica");
    EXPECT_EQ(bag.angle, 0);
    EXPECT_EQ(pdfSetWatermarkIntProperty(nullptr, 1, 1), 0);

    // For deletion -1 means refusal and 0 or more is a count. The document has one page, so pages
    // 0 and 2 are both out of range, whereas page -1 stands for the whole document.
    EXPECT_EQ(pdfDeleteWatermark(p, 0, 0), -1);
    EXPECT_EQ(pdfDeleteWatermark(p, 2, 0), -1);
    EXPECT_EQ(pdfDeleteWatermark(p, -1, 1), 0);
    EXPECT_EQ(pdfDeleteWatermark(nullptr, -1, 0), -1);
}

// Watermark annotations go with -1 (deleted) or leave the one page named
// (detached); other annotations stay, and the count covers only templates
// and form objects.
TEST(WatermarkSetters, DeletingWatermarkAnnotations) {
    struct Case {
        int32_t page;
        int32_t withAnnots;
        std::vector<int32_t> pages;  // page index of records 1..3 afterwards
        std::vector<bool> deleted;
    };
    // The page argument counts from 1 but the records count from 0, so page 2 touches only record
    // 2, at index 1. That record gets page -1 without being marked deleted; with page -1 both
    // watermark records are also marked. Without withAnnots nothing changes.
    const Case cases[] = {
        {-1, 0, {0, 1, 1}, {false, false, false}},
        {-1, 1, {-1, -1, 1}, {true, true, false}},
        {2, 1, {0, -1, 1}, {false, false, false}},
    };
    for (const Case& c : cases) {
        Document d("", 2);
        Annotations& annots = d.Doc().Part<Annotations>();
        const char* subtypes[] = {"Watermark", "Watermark", "Square"};
        // Record 1 is alone on the first page; the second page holds a Watermark and a Square, so
        // deleting there must tell the subtypes apart. Handle h ends up at table index h - 1.
        for (uint32_t h = 1; h <= 3; ++h) {
            Annot a;
            a.handle = h;
            a.page = h == 1 ? 0 : 1;
            a.subtype = subtypes[h - 1];
            annots.Append(std::move(a));
        }
        EXPECT_EQ(pdfDeleteWatermark(d.pdf, c.page, c.withAnnots), 0);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(annots.table[i].page, c.pages[i]) << c.page << " " << c.withAnnots << " record " << i;
            EXPECT_EQ(annots.table[i].deleted, c.deleted[i])
                << c.page << " " << c.withAnnots << " record " << i;
        }
    }
}

TEST(WatermarkText, PatternsRangesAndPageSelection) {
    struct Case {
        const char16_t* text;
        bool valid;
    };
    // Numbers may be separated by commas or white space and may have a leading plus and one
    // decimal point. A minus, an exponent, a second point or a sign without digits makes the
    // pattern invalid.
    const Case dashes[] = {{u"", true},     {u"3,,1", true},   {u"2.5\t1 +4", true}, {u"-1", false},
                           {u"1e3", false}, {u"1.2.3", false}, {u"+", false},        {u"3 a", false}};
    for (const Case& c : dashes) EXPECT_EQ(WmkIsValidDashPattern(c.text), c.valid) << Narrow(c.text);
    // Blanks around numbers are allowed and an empty range is valid. Unlike in dash patterns, an
    // empty item is not, nor are page 0, a descending range or an open end.
    const Case ranges[] = {{u"", true},      {u"1, 3-5,10", true}, {u" 2 - 2 ", true},
                           {u"4-x", false},  {u"0", false},        {u"5-3", false},
                           {u"1,,2", false}, {u"1,", false},       {u"3-", false}};
    for (const Case& c : ranges) EXPECT_EQ(WmkIsValidPageRange(c.text), c.valid) << Narrow(c.text);

    WatermarkBag bag;
    bag.pageRange = u"1, 3-5,10";
    std::vector<int> selected;
    // Starts at 0, which is no page, to show that the selection never includes it.
    for (int page = 0; page <= 11; ++page)
        if (WmkPageSelected(bag, page, 11)) selected.push_back(page);
    EXPECT_EQ(selected, (std::vector<int>{1, 3, 4, 5, 10}));
    // With the range emptied, parity alone decides, and 2 selects the even pages.
    bag.pageRange.clear();
    bag.pageParity = 2;
    selected.clear();
    for (int page = 1; page <= 7; ++page)
        if (WmkPageSelected(bag, page, 7)) selected.push_back(page);
    EXPECT_EQ(selected, (std::vector<int>{2, 4, 6}));

    // The token is matched without regard to case, so [PAGE] is replaced; [pages] stays because
    // the closing bracket is part of the token.
    EXPECT_EQ(Narrow(WmkReplaceToken(u"Page [PAGE] of [pages]", u"[page]", 7)), "Page 7 of [pages]");
    // CR LF counts as one break, and the final LF opens a fourth, empty line: "a", "", "b", "".
    const auto lines = WmkSplitLines(u"a\r\n\nb\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Narrow(lines[0]), "a");
    EXPECT_EQ(Narrow(lines[1]), "");
    EXPECT_EQ(Narrow(lines[2]), "b");
}

// Packed colours: byte 0 red, byte 1 green, byte 2 blue.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00;

// The tolerance of 40 per channel absorbs smoothing at edges. The pure colours compared here
// differ by 255 in at least one channel, so they cannot be confused.
bool Near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 40 && std::abs(a.g - b.g) <= 40 && std::abs(a.b - b.b) <= 40;
}

// A bold "I" turned by 90 degrees, fitted to the page height less the
// margins and halved (size 50: its stem runs across the anchor, about 36
// points long and 7.5 wide), in an 80-point green square with a black
// border, tiled every 150 points from the page centre.
TEST(WatermarkDrawing, RotatedFittedFramedTiledStamps) {
    TempDir dir;
    const std::string path = dir.Path("tiles.pdf");
    Document d(path);
    void* p = d.pdf;
    ASSERT_EQ(pdfSetWatermarkStrPropertyA(p, 20, "I"), 1);
    ASSERT_EQ(pdfSetWatermarkIntProperty(p, 22, 2), 1);  // bold
    ASSERT_EQ(pdfSetWatermarkDblProperty(p, 9, 90), 1);
    ASSERT_EQ(pdfSetWatermarkIntProperty(p, 4, 2), 1);
    // Margins of 100 at both ends leave 100 of the 300 points, and the scale of 0.5 set next
    // halves that to the size of 50.
    ASSERT_EQ(pdfSetWatermarkDblProperty(p, 14, 100), 1);
    ASSERT_EQ(pdfSetWatermarkDblProperty(p, 13, 0.5), 1);
    ASSERT_EQ(pdfSetWatermarkClrProperty(p, 31, 0, kRed), 1);
    ASSERT_EQ(pdfSetWatermarkIntProperty(p, 80, 1), 1);
    ASSERT_EQ(pdfSetWatermarkDblProperty(p, 83, 80), 1);
    ASSERT_EQ(pdfSetWatermarkDblProperty(p, 84, 80), 1);
    ASSERT_EQ(pdfSetWatermarkDblProperty(p, 85, 4), 1);
    ASSERT_EQ(pdfSetWatermarkClrProperty(p, 89, 0, kGreen), 1);
    ASSERT_EQ(pdfSetWatermarkIntProperty(p, 100, 1), 1);
    ASSERT_EQ(pdfSetWatermarkDblProperty(p, 102, 150), 1);
    ASSERT_EQ(pdfSetWatermarkDblProperty(p, 103, 150), 1);
    d.Close(path);

    int w = 0, h = 0;
    std::vector<Rgb> pixels;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, pixels));
    ASSERT_EQ(w, 300);
    const Rgb red{255, 0, 0}, green{0, 255, 0}, black{0, 0, 0}, white{255, 255, 255};
    struct Sample {
        int x, y;  // PDF points
        Rgb expected;
    };
    // The middle square covers 110 to 190 both ways. Points 12 along the stem are red, but 12
    // across it are past its 7.5-point width and green. (190, 170) lies on the border, and (75,
    // 75) falls in the gap between tiles. The last five samples belong to neighbours centred at 0
    // or 300, which the page edge cuts off.
    const Sample samples[] = {
        {150, 150, red},   {162, 150, red},   {138, 150, red},  {150, 162, green}, {150, 138, green},
        {180, 180, green}, {190, 170, black}, {75, 75, white},  {225, 225, white}, {12, 150, red},
        {288, 150, red},   {150, 298, red},   {30, 180, green}, {270, 30, green},
    };
    for (const Sample& s : samples) {
        // At 72 dpi a pixel is a point, but rows count from the top and PDF y from the bottom: y
        // 298 is row 1 of 300.
        const Rgb got = pixels[static_cast<size_t>(h - 1 - s.y) * w + s.x];
        EXPECT_TRUE(Near(got, s.expected))
            << s.x << "," << s.y << ": " << got.r << " " << got.g << " " << got.b;
    }
}

// Every layer at once, with each frame shape: readers take the content
// without complaint and ink the stamp's centre.
TEST(WatermarkDrawing, AllLayersAndShapesReadCleanly) {
    TempDir dir;
    for (int32_t shape = 1; shape <= 4; ++shape) {
        const std::string path = dir.Path("shape" + std::to_string(shape) + ".pdf");
        Document d(path, 1, 200);
        void* p = d.pdf;
        pdfSetWatermarkTextA(p, "Two\r\nlines", kRed, 30, 30, 0.8);
        pdfSetWatermarkIntProperty(p, 80, shape);
        pdfSetWatermarkIntProperty(p, 25, 2);
        pdfSetWatermarkDblProperty(p, 62, 3);
        pdfSetWatermarkDblProperty(p, 64, 2);
        pdfSetWatermarkDblProperty(p, 63, 0.4);
        // A width above 0 also switches the outline on, which gives the dash pattern set next a
        // stroke to apply to.
        pdfSetWatermarkDblProperty(p, 43, 0.5);
        pdfSetWatermarkStrPropertyA(p, 46, "2, 1");
        pdfSetWatermarkDblProperty(p, 28, 1);
        pdfSetWatermarkDblProperty(p, 29, 2);
        pdfSetWatermarkClrProperty(p, 89, 2, 0x80);
        d.Close(path);
        const auto draw = RunTool({"mutool", "draw", "-o", "/dev/null", path});
        EXPECT_EQ(draw.status, 0) << draw.output;
        // The output is searched as well as the status, since mupdf can recover from bad content
        // and still exit with 0.
        EXPECT_EQ(draw.output.find("error"), std::string::npos) << shape << draw.output;
        int w = 0, h = 0;
        std::vector<Rgb> pixels;
        ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, pixels));
        // On the 200-point page the second pixel is 20 left of and 15 above the centre. It only
        // has to be inked, as its colour may vary with the shape; the white corner shows that no
        // layer floods the page.
        const Rgb corner = pixels[0], frame = pixels[static_cast<size_t>(h / 2 - 15) * w + w / 2 - 20];
        EXPECT_TRUE(Near(corner, {255, 255, 255})) << shape;
        EXPECT_FALSE(Near(frame, {255, 255, 255})) << shape;
    }
}

TEST(WatermarkDrawing, OpacityMakesAGraphicsStateUnlessTheTargetForbidsIt) {
    TempDir dir;
    const std::string path = dir.Path("alpha.pdf");
    Document d(path);
    ASSERT_EQ(pdfSetWatermarkTextA(d.pdf, "Faint", kRed, 40, 45, 0.5), -1);
    d.Close(path);
    const std::string gs = RunTool({"mutool", "show", path, "pages/1/Resources/ExtGState/GS1"}).output;
    // Readers differ in how they print 0.5; compare the number.
    const auto alpha = [&gs](const std::string& key) {
        const size_t at = gs.find(key + " ");
        // A missing key gives -1, which fails the comparison and prints the dictionary, instead of
        // letting stod throw. The search is case-sensitive, which keeps /ca and /CA apart.
        return at == std::string::npos ? -1.0 : std::stod(gs.substr(at + key.size() + 1));
    };
    EXPECT_EQ(alpha("/ca"), 0.5) << gs;
    EXPECT_EQ(alpha("/CA"), 0.5) << gs;

    Document pdfa("");
    pdfSetWatermarkTextA(pdfa.pdf, "Faint", kRed, 40, 45, 0.3);
    // The target is set directly and the drawing step called without saving, so the resource table
    // can be inspected in memory. An opacity of 0.3 would otherwise need a graphics state entry.
    pdfa.Doc().content.conformanceTarget = 0;
    pdfa.Doc().Part<Decorations>().DrawPageDecorations();
    EXPECT_TRUE(pdfa.Doc().Part<GraphicsResources>().graphics.extGStates.empty());
}

TEST(WatermarkDrawing, PageTokensPerPage) {
    TempDir dir;
    const std::string path = dir.Path("pages.pdf");
    Document d(path, 3);
    ASSERT_EQ(pdfSetWatermarkTextA(d.pdf, "Page [page] of [PAGES]", 0, 20, 0, 1), -1);
    d.Close(path);
    for (int page = 1; page <= 3; ++page) {
        const std::string n = std::to_string(page);
        // Extracting one page at a time keeps another page's stamp from satisfying the check.
        const std::string text = RunTool({"pdftotext", "-f", n, "-l", n, path, "-"}).output;
        EXPECT_NE(text.find("Page " + n + " of 3"), std::string::npos) << text;
    }
}

TEST(WatermarkDrawing, PlacementsAreCapped) {
    TempDir dir;
    const std::string path = dir.Path("cap.pdf");
    Document d(path, 2);
    void* p = d.pdf;
    pdfSetWatermarkTextA(p, "x", 0, 2, 0, 1);
    pdfSetWatermarkIntProperty(p, 100, 2);
    // Steps of 1 point across a 300-point page would give roughly 90,000 placements, far beyond
    // the cap of 4096.
    pdfSetWatermarkDblProperty(p, 102, 1);
    pdfSetWatermarkDblProperty(p, 103, 1);
    // The page range limits the stamps to page 2, so page 1 must contain no text operator at all.
    pdfSetWatermarkStrPropertyA(p, 123, "2");
    d.Close(path);
    EXPECT_EQ(Occurrences(DecodedContent(path, 1), "Tj"), 0u);
    // Each stamp is a single one-line "x" and shows its text with one Tj, so the operators count
    // the placements.
    EXPECT_EQ(Occurrences(DecodedContent(path, 2), "Tj"), 4096u);

    const std::string few = dir.Path("few.pdf");
    Document e(few);
    pdfSetWatermarkTextA(e.pdf, "x", 0, 2, 0, 1);
    pdfSetWatermarkIntProperty(e.pdf, 100, 1);
    // Property 101 is the tile maximum, which the first document left unset; a value of 7 lowers
    // the limit to exactly that many stamps.
    pdfSetWatermarkIntProperty(e.pdf, 101, 7);
    e.Close(few);
    EXPECT_EQ(Occurrences(DecodedContent(few, 1), "Tj"), 7u);
}

}  // namespace
}  // namespace zorva
