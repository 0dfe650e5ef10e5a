/*
 * Drives document-level exports of the C API through a live handle and checks return values, log
 * entries and written files. Tests mostly open a page, feed it raw operators or drawing calls, and
 * ask one export about the result; a fresh document per case keeps state from leaking between
 * table rows. Where the output file matters, the document is closed first and then read back by a
 * renderer or command-line PDF tools. One table of vector content serves two tests, which compare
 * the computed box with fixed numbers and with rendered pixels. Success is -1 for some exports and
 * 1 for others, so expected values are spelled out per call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;
using testsupport::TempDir;

// Starts with a document but no open page, so Page() has to run before content can be set or
// measured. Tests that read the file back pass a path; the others leave it empty.
struct Pdf : testsupport::PdfHandle {
    explicit Pdf(const std::string& path = "") : PdfHandle(testsupport::Start::kDocument, path) {}
    // The size is set before pdfAppend so that the page it opens gets it; the render test depends
    // on this when it expects 400 pixels for 200 points. The second parameter is h2 because h is
    // the inherited handle.
    void Page(double w = 200, double h2 = 200) {
        pdfSetPageWidth(h, w);
        pdfSetPageHeight(h, h2);
        pdfAppend(h);
    }
    // The length goes along explicitly, so no terminating zero enters the stream. The "q\nQ" case
    // needs this, as its Q has to be the very last byte.
    void Set(const std::string& text) {
        pdfSetContent(h, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    }
};

// Two opposite corners in points, y upwards, not a corner and a size: the operands 10 20 30 40 of
// re become {10, 20, 40, 60}.
struct Box {
    double x1, y1, x2, y2;
};

// pdfComputeBBox on the current surface; found is its result.
Box Measure(void* h, int32_t& found) {
    // Filled with -1 so that a call which leaves the array alone can be told from one that writes
    // zeros, which ExpectNothing demands.
    double b[4] = {-1, -1, -1, -1};
    found = pdfComputeBBox(h, b, 0);
    return {b[0], b[1], b[2], b[3]};
}

// Compares with a tolerance of 1e-9 because the coordinates pass through matrix and font width
// arithmetic in doubles.
void ExpectBox(void* h, const Box& want, const std::string& what) {
    int32_t found = 0;
    const Box got = Measure(h, found);
    EXPECT_EQ(found, 1) << what;
    EXPECT_NEAR(got.x1, want.x1, 1e-9) << what;
    EXPECT_NEAR(got.y1, want.y1, 1e-9) << what;
    EXPECT_NEAR(got.x2, want.x2, 1e-9) << what;
    EXPECT_NEAR(got.y2, want.y2, 1e-9) << what;
}

// Finding nothing means a result of 0 and four zeroed coordinates. The same holds with no page,
// with an empty page and with content that paints nothing but white.
void ExpectNothing(void* h, const std::string& what) {
    int32_t found = -1;
    const Box got = Measure(h, found);
    EXPECT_EQ(found, 0) << what;
    EXPECT_EQ(got.x1, 0) << what;
    EXPECT_EQ(got.y1, 0) << what;
    EXPECT_EQ(got.x2, 0) << what;
    EXPECT_EQ(got.y2, 0) << what;
}

// Vector content on a 200 x 200 page, with the box it paints and half the
// width of its strokes (0 for fills). found false: nothing paints.
struct VectorCase {
    const char* name;
    const char* content;
    bool found;
    // Extent of the path after matrix, clip and page edge, without the line width: 4 w around 10
    // 10 50 50 re still gives 10 to 60.
    Box box;
    double halfLine;
    bool tight;  // the paint reaches every edge of the box
};

// Worked rows: the rotation 0 1 -1 0 100 50 maps (x, y) to (100 - y, 50 + x), so a 20 x 10
// rectangle covers x 90 to 100 and y 50 to 70. The curve's box is that of its control points, y -5
// to 80, cut at 0 by the page. Seven operands before cm use the last six, 2 0 0 2 10 20, so 5 x 5
// grows to 10 x 10 at 10, 20. A component of 0.998 is within 1/255 of white and does not count;
// 0.99 is not.
const VectorCase kVectorCases[] = {
    {"filled", "0 0 1 rg 10 20 30 40 re f\n", true, {10, 20, 40, 60}, 0, true},
    {"stroked", "4 w 10 10 50 50 re S\n", true, {10, 10, 60, 60}, 2, true},
    {"white fill", "1 g 10 10 50 50 re f\n", false, {}, 0, false},
    {"white fill, black stroke", "1 g 2 w 10 10 50 50 re B\n", true, {10, 10, 60, 60}, 1, true},
    {"nearly white rg", "0.998 0.998 0.998 rg 10 10 50 50 re f\n", false, {}, 0, false},
    {"light cyan rg", "0.99 1 1 rg 10 10 50 50 re f\n", true, {10, 10, 60, 60}, 0, false},
    {"clip outside", "q 0 0 10 10 re W n 20 20 10 10 re f Q\n", false, {}, 0, false},
    {"clip restored by Q",
     "q 0 0 10 10 re W n 20 20 10 10 re f Q 20 20 10 10 re f\n",
     true,
     {20, 20, 30, 30},
     0,
     true},
    {"clip cuts", "q 30 30 100 100 re W n 0 0 0.5 rg 0 0 80 60 re f Q\n", true, {30, 30, 80, 60}, 0, true},
    {"cm scale", "q 2 0 0 3 10 10 cm 0 0 10 10 re f Q\n", true, {10, 10, 30, 40}, 0, true},
    {"cm rotation", "q 0 1 -1 0 100 50 cm 0 0 20 10 re f Q\n", true, {90, 50, 100, 70}, 0, true},
    {"curve", "1 w 10 10 m 20 80 60 -5 90 30 c S\n", true, {10, 0, 90, 80}, 0.5, false},
    {"page clips", "0 0 1 rg -50 150 100 100 re f\n", true, {0, 150, 50, 200}, 0, true},
    {"seven numbers before cm", "1 2 0 0 2 10 20 cm 0 0 5 5 re f\n", true, {10, 20, 20, 30}, 0, true},
};

TEST(ComputeBBox, VectorContentGivesItsBox) {
    for (const VectorCase& c : kVectorCases) {
        // A new document for each row, so no content or graphics state of the previous row can
        // widen the box.
        Pdf pdf;
        pdf.Page();
        pdf.Set(c.content);
        if (c.found)
            ExpectBox(pdf.h, c.box, c.name);
        else
            ExpectNothing(pdf.h, c.name);
    }
}

// Rendered at 144 dpi, paint reaches each edge of the box (where the box is
// tight) and never lies outside it grown by half the line width.
TEST(ComputeBBox, RenderedPaintStaysInsideTheBox) {
    TempDir dir;
    for (const VectorCase& c : kVectorCases) {
        // Each case writes to the same path again, so the file has to be rendered before the loop
        // goes on.
        const std::string path = dir.Path("case.pdf");
        {
            Pdf pdf(path);
            pdf.Page();
            pdf.Set(c.content);
            pdfEndPage(pdf.h);
            // The file is complete only after a successful close, reported as -1; RenderPage below
            // reads it from disk.
            ASSERT_EQ(pdfCloseFile(pdf.h), -1);
        }
        int w = 0, h = 0;
        std::vector<testsupport::Rgb> px;
        ASSERT_TRUE(testsupport::RenderPage(path, 1, 144, w, h, px)) << c.name;
        // 200 points at 144 dpi are 400 pixels, two per point. The divisions by 2 below rest on
        // this scale.
        ASSERT_EQ(w, 400);
        // Anti-aliased pixels may reach just past an edge.
        const double grow = c.halfLine + 1.0;
        bool left = false, right = false, bottom = false, top = false, any = false;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const testsupport::Rgb p = px[static_cast<size_t>(y) * w + x];
                // Within 1/255 of white counts as white, as the measurement takes it.
                if (p.r >= 254 && p.g >= 254 && p.b >= 254) continue;
                any = true;
                // Pixel centre in page points. Image rows run downwards while page y runs upwards,
                // hence the subtraction: column 20 lies at x 10.25, and row 399, the lowest, at y
                // 0.25.
                const double cx = (x + 0.5) / 2, cy = 200 - (y + 0.5) / 2;
                // A failed ASSERT leaves the whole test, so the first stray pixel is reported once
                // instead of thousands of times.
                ASSERT_TRUE(c.found) << c.name << ": paint at " << cx << ", " << cy;
                ASSERT_TRUE(cx >= c.box.x1 - grow && cx <= c.box.x2 + grow && cy >= c.box.y1 - grow &&
                            cy <= c.box.y2 + grow)
                    << c.name << ": paint at " << cx << ", " << cy << " outside the box";
                // An edge counts as reached when some painted pixel centre lies within grow of it,
                // inside or outside. The flags collect over the whole image and are judged after
                // the loops.
                left |= std::fabs(cx - c.box.x1) <= grow;
                right |= std::fabs(cx - c.box.x2) <= grow;
                bottom |= std::fabs(cy - c.box.y1) <= grow;
                top |= std::fabs(cy - c.box.y2) <= grow;
            }
        }
        // Catches the opposite error to the checks in the loop: a box was promised but the page
        // came out white.
        EXPECT_EQ(any, c.found) << c.name;
        // The curve is one row that has to be left out: it stays well below y 80, where its
        // control point pulls the box.
        if (c.tight) {
            EXPECT_TRUE(left && right && bottom && top) << c.name;
        }
    }
}

// On a page still being written, text joins the box only when a painting operator such as f or Do
// follows it. Text alone therefore finds nothing, and text after the last fill leaves the box at
// the fill.
TEST(ComputeBBox, TextCountsUpToTheLastPaintingOperator) {
    // Widths in these rows: (Hello) at 12 points is 5 x 6 = 30 wide, so it runs from 10 to 40, and
    // its top is the baseline plus the size, 112. Invisible (ab) paints nothing but moves the pen
    // from 10 to 20, so (cd) ends at 30. In the TJ row a ends at 15, -1000 adds one em of 10 to
    // reach 25, and b ends at 30. The matrix 10 0 0 20 30 40 turns the unit square into 30 to 40
    // by 40 to 60.
    struct Case {
        const char* name;
        const char* content;
        bool found;
        Box box;
    };
    // Without a font of the document a string of n bytes is n half ems wide.
    const Case cases[] = {
        {"text only", "BT /Fx 12 Tf 10 100 Td (Hello) Tj ET\n", false, {}},
        {"text before a fill", "BT /Fx 12 Tf 10 100 Td (Hello) Tj ET 0 0 5 5 re f\n", true, {0, 0, 40, 112}},
        {"text after the fill", "0 0 5 5 re f BT /Fx 12 Tf 10 100 Td (Hello) Tj ET\n", true, {0, 0, 5, 5}},
        {"invisible text moves the pen",
         "BT /Fx 10 Tf 3 Tr 10 10 Td (ab) Tj 0 Tr (cd) Tj ET 0 0 1 1 re f\n",
         true,
         {0, 0, 30, 20}},
        {"TJ adjusts", "BT /Fx 10 Tf 10 10 Td [(a) -1000 (b)] TJ ET 0 0 1 1 re f\n", true, {0, 0, 30, 20}},
        {"white text", "BT 1 g /Fx 10 Tf 10 10 Td (ab) Tj ET 0 g 0 0 1 1 re f\n", true, {0, 0, 1, 1}},
        {"unknown XObject is a unit square", "q 10 0 0 20 30 40 cm /Im9 Do Q\n", true, {30, 40, 40, 60}},
    };
    for (const Case& c : cases) {
        Pdf pdf;
        pdf.Page();
        pdf.Set(c.content);
        if (c.found)
            ExpectBox(pdf.h, c.box, c.name);
        else
            ExpectNothing(pdf.h, c.name);
    }
}

// The same text that finds nothing on the fresh page gives its full box once the page has been
// ended and opened again with pdfEditPage, although no painting operator was added.
TEST(ComputeBBox, TextOfAReopenedPageCounts) {
    Pdf pdf;
    pdf.Page();
    pdf.Set("BT /Fx 12 Tf 10 100 Td (Hello) Tj ET\n");
    ExpectNothing(pdf.h, "before reopening");
    pdfEndPage(pdf.h);
    pdfEditPage(pdf.h, 1);
    ExpectBox(pdf.h, {10, 100, 40, 112}, "after reopening");
}

TEST(ComputeBBox, DocumentFontsMeasureText) {
    Pdf pdf;
    pdf.Page();
    // The font must belong to the document for /F1 to resolve when the box is measured; a name
    // such as /Fx falls back to half an em per byte.
    ASSERT_GT(pdfSetFontA(pdf.h, "Helvetica", 0, 0, 10), 0);
    // Helvetica's published width of A is 667/1000 em.
    pdf.Set("BT /F1 10 Tf 0 50 Td (AAA) Tj ET 0 0 1 1 re f\n");
    // 3 x 6.67 = 20.01 across, where the half-em fallback would give 15. The top is the baseline
    // 50 plus the size 10.
    ExpectBox(pdf.h, {0, 0, 20.01, 60}, "three A at 10 points");
}

TEST(ComputeBBox, TemplatesShadingsAndCropBox) {
    Pdf pdf;
    pdf.Page();
    const int32_t tpl = pdfBeginTemplate(pdf.h, 50, 50);
    ASSERT_GT(tpl, 0);
    // Reaches from -10 to 90, beyond the 50 x 50 template on each side. With the template open,
    // the measurement looks at the template and not at the page beneath.
    pdfRectangle(pdf.h, 0, -10, -10, 100, 100);
    ExpectBox(pdf.h, {0, 0, 50, 50}, "inside the template, its own box clips");
    pdfEndTemplate(pdf.h);
    // Zero for width and height keeps the template's own size, so placing it at 20, 30 gives 70
    // and 80 as the far corner.
    ASSERT_EQ(pdfPlaceTemplate(pdf.h, tpl, 20, 30, 0, 0), -1);
    ExpectBox(pdf.h, {20, 30, 70, 80}, "a template contributes at most its box");

    Pdf shaded;
    shaded.Page();
    // Circle one has centre 50, 50 and radius 10 and covers 40 to 60; circle two has centre 60, 60
    // and radius 20 and covers 40 to 80. Their union is the expected box.
    const int32_t sh = pdfCreateRadialShading(shaded.h, 0xFF, 0xFF00, 0, 0, 50, 50, 10, 60, 60, 20);
    ASSERT_GT(sh, 0);
    ASSERT_EQ(pdfApplyShading(shaded.h, sh), -1);
    ExpectBox(shaded.h, {40, 40, 80, 80}, "radial shading: both circles");

    Pdf cropped;
    cropped.Page();
    // Smaller than both the 200 x 200 page and the 150 x 150 fill below, so the result can only
    // come from this box cutting the fill.
    ASSERT_EQ(pdfSetBBox(cropped.h, 2, 0, 0, 100, 120), -1);
    cropped.Set("0 0 150 150 re f\n");
    ExpectBox(cropped.h, {0, 0, 100, 120}, "the crop box clips");
}

// The steps build up in order: no page, a page without content, then a null array and a null
// handle. All four report 0 rather than an error value of their own.
TEST(ComputeBBox, NoSurfaceOrNullBox) {
    Pdf pdf;
    ExpectNothing(pdf.h, "no page");
    pdf.Page();
    ExpectNothing(pdf.h, "no content");
    EXPECT_EQ(pdfComputeBBox(pdf.h, nullptr, 0), 0);
    double b[4];
    EXPECT_EQ(pdfComputeBBox(nullptr, b, 0), 0);
}

TEST(ContentQuestions, AnswersFollowTheContent) {
    struct Case {
        const char* content;
        // color and colorWithGray are the answers of pdfIsColorPage for 0 and 1 as its last
        // argument. Grey from 0.5 g counts only in the second; pure black in k or three equal rg
        // components count in neither. safe is 1 when q and Q pair up, as the first row shows with
        // two q and one Q. empty stays 0 throughout, since operators that paint nothing are still
        // content.
        int32_t safe, empty, color, colorWithGray, fonts;
    };
    // With five numbers before rg the first four are kept, so the colour reads 0.3 0.3 0.3 and the
    // final 1 is lost; taking the last three would have made it blue. scn and SCN are judged by
    // their operand count, three as RGB and four as CMYK, while cs sets no colour.
    const Case cases[] = {
        {"q q 0 0 m Q\n", 0, 0, 0, 0, 0},
        {"q (a q b) Tj Q\n", 1, 0, 0, 0, 0},  // a q inside a string is not counted
        {"q\nQ", 1, 0, 0, 0, 0},              // a Q as the very last byte counts
        {"Tf (x) Tj\n", 1, 0, 0, 0, 0},       // no space before Tf
        {"(a Tf) Tj\n", 1, 0, 0, 0, 1},       // " Tf" inside a string counts
        {"0.5 g\n", 1, 0, 0, 1, 0},
        {"1 0 0 rg\n", 1, 0, 1, 1, 0},
        {"0 0 0 1 k\n", 1, 0, 0, 0, 0},
        {"0.2 0.2 0.2 rg\n", 1, 0, 0, 0, 0},
        {"0.3 0.3 0.3 0.3 1 rg\n", 1, 0, 0, 0, 0},  // only the first four numbers are kept
        {"0 1 0.5 scn\n", 1, 0, 1, 1, 0},
        {"0 0.5 0 0 SCN\n", 1, 0, 1, 1, 0},
        {"1 0 0 cs\n", 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Pdf pdf;
        pdf.Page();
        pdf.Set(c.content);
        EXPECT_EQ(pdfContentStreamSafe(pdf.h), c.safe) << c.content;
        EXPECT_EQ(pdfIsEmptyPage(pdf.h), c.empty) << c.content;
        EXPECT_EQ(pdfIsColorPage(pdf.h, 0), c.color) << c.content;
        EXPECT_EQ(pdfIsColorPage(pdf.h, 1), c.colorWithGray) << c.content;
        EXPECT_EQ(pdfPageHasFontResources(pdf.h, 1), c.fonts) << c.content;
    }
}

TEST(ContentQuestions, WithoutPageOrContent) {
    Pdf pdf;
    // Without a page the colour question answers -1, which keeps it apart from the 0 for a page
    // without colour. The null handle at the end gives 0 instead.
    EXPECT_EQ(pdfIsColorPage(pdf.h, 1), -1);
    EXPECT_EQ(pdfIsEmptyPage(pdf.h), 1);
    EXPECT_EQ(pdfContentStreamSafe(pdf.h), 1);
    EXPECT_EQ(pdfContentStreamCount(pdf.h), 0);
    pdf.Page();
    EXPECT_EQ(pdfIsColorPage(pdf.h, 1), 0);
    EXPECT_EQ(pdfContentStreamCount(pdf.h), 0);
    // The first drawing call starts the content stream: the count goes from 0 to 1 here, not when
    // the page is opened.
    pdfRectangle(pdf.h, 0, 1, 1, 5, 5);
    EXPECT_EQ(pdfContentStreamCount(pdf.h), 1);
    // Page numbers start at 1 and one page exists, so 0 and 2 are both out of range and answer 0.
    EXPECT_EQ(pdfPageHasFontResources(pdf.h, 0), 0);
    EXPECT_EQ(pdfPageHasFontResources(pdf.h, 2), 0);
    EXPECT_EQ(pdfIsColorPage(nullptr, 1), 0);
}

TEST(ContentQuestions, StreamCounterIsDocumentWide) {
    Pdf pdf;
    pdf.Page();
    for (int i = 0; i < 3; ++i) pdfNewContentStream(pdf.h);
    EXPECT_EQ(pdfContentStreamCount(pdf.h), 3);
    pdfEndPage(pdf.h);
    pdf.Page();
    // The second page has no streams of its own, yet the count still shows the three from the
    // first page.
    EXPECT_EQ(pdfContentStreamCount(pdf.h), 3);
    // The counter does not bound the selection: it stands at 3, but index 1 is refused on this
    // page and index 0 is accepted.
    EXPECT_EQ(pdfSelectContentStream(pdf.h, 1), 0);
    EXPECT_EQ(pdfSelectContentStream(pdf.h, 0), 1);
}

TEST(Optimize, KeepsOnlyTheUsedFontAndTheActiveOne) {
    TempDir dir;
    const std::string path = dir.Path("optimized.pdf");
    {
        Pdf pdf(path);
        pdf.Page(400, 200);
        ASSERT_GT(pdfSetFontA(pdf.h, "Helvetica", 0, 0, 12), 0);
        ASSERT_GT(pdfSetFontA(pdf.h, "Courier", 0, 0, 12), 0);
        ASSERT_GT(pdfSetFontA(pdf.h, "Times-Roman", 0, 0, 12), 0);
        ASSERT_EQ(pdfWriteTextA(pdf.h, "Before tidying", 20, 150), -1);
        // Runs while the page is still open. Times-Roman is the last font set and the one that
        // wrote text; the other two were set but never used, so the count drops from 3 to 1.
        EXPECT_EQ(pdfOptimize(pdf.h, 0, nullptr), -1);
        EXPECT_EQ(pdfGetFontCount(pdf.h), 1);
        ASSERT_EQ(pdfWriteTextA(pdf.h, "After tidying", 20, 100), -1) << "the used font stays active";
        pdfEndPage(pdf.h);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // The font list comes from the finished file, which shows that the dropped fonts were not
    // written either, beyond leaving the table in memory.
    const auto fonts = RunTool({"pdffonts", path});
    ASSERT_EQ(fonts.status, 0) << fonts.output;
    EXPECT_NE(fonts.output.find("Times-Roman"), std::string::npos) << fonts.output;
    EXPECT_EQ(fonts.output.find("Helvetica"), std::string::npos) << fonts.output;
    EXPECT_EQ(fonts.output.find("Courier"), std::string::npos) << fonts.output;
    // Text from both sides of the pdfOptimize call must still be readable, so earlier content has
    // to go on matching the font that moved.
    const auto text = RunTool({"pdftotext", path, "-"});
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("Before tidying"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("After tidying"), std::string::npos) << text.output;
}

TEST(Optimize, WidthOverridesFollowTheirFont) {
    Pdf pdf;
    pdf.Page();
    pdfSetFontA(pdf.h, "Helvetica", 0, 0, 10);
    pdfSetFontA(pdf.h, "Courier", 0, 0, 10);
    pdfSetFontA(pdf.h, "Times-Roman", 0, 0, 10);
    // Widths are in thousandths of the font size: 1000 at 10 points makes A 10 wide instead of its
    // normal 7.22.
    ASSERT_EQ(pdfSetCharWidth(pdf.h, 'A', 1000), 1);
    ASSERT_NEAR(pdfGetTextWidthA(pdf.h, "A"), 10, 1e-9);
    // Writing text marks Times-Roman as used, so it survives pdfOptimize. It moves from third
    // place to the only one; an override tied to the old place would let the width fall back to
    // 7.22.
    pdfWriteTextA(pdf.h, "A", 10, 10);
    ASSERT_EQ(pdfOptimize(pdf.h, 0, nullptr), -1);
    EXPECT_NEAR(pdfGetTextWidthA(pdf.h, "A"), 10, 1e-9) << "the override moved with Times-Roman";
}

// Courier is active but has written nothing, so it goes, and Helvetica does not take over although
// it remains. Measuring then gives 0 and writing is refused until a font is set again.
TEST(Optimize, ARemovedActiveFontLeavesNoneActive) {
    Pdf pdf;
    pdf.Page();
    pdfSetFontA(pdf.h, "Helvetica", 0, 0, 10);
    pdfWriteTextA(pdf.h, "used", 10, 10);
    pdfSetFontA(pdf.h, "Courier", 0, 0, 10);
    ASSERT_EQ(pdfOptimize(pdf.h, 0, nullptr), -1);
    EXPECT_EQ(pdfGetFontCount(pdf.h), 1);
    EXPECT_EQ(pdfGetTextWidthA(pdf.h, "x"), 0) << "no font is active";
    EXPECT_EQ(pdfWriteTextA(pdf.h, "lost", 10, 30), 0);
}

// Handles stay with their fonts when the table shrinks, and are not handed
// out again.
TEST(Optimize, FontHandlesFollowTheirFonts) {
    Pdf pdf;
    pdf.Page();
    const int32_t helvetica = pdfSetFontA(pdf.h, "Helvetica", 0, 0, 10);
    const int32_t courier = pdfSetFontA(pdf.h, "Courier", 0, 0, 10);
    const int32_t times = pdfSetFontA(pdf.h, "Times-Roman", 0, 0, 10);
    pdfWriteTextA(pdf.h, "used", 10, 10);
    ASSERT_EQ(pdfOptimize(pdf.h, 0, nullptr), -1);
    // Handles of removed fonts are refused rather than leading to whichever font now sits in their
    // old place.
    EXPECT_EQ(pdfChangeFont(pdf.h, helvetica), 0);
    EXPECT_EQ(pdfChangeFont(pdf.h, courier), 0);
    ASSERT_NE(pdfChangeFont(pdf.h, times), 0);
    EXPECT_NEAR(pdfGetTextWidthA(pdf.h, "A"), 7.22, 1e-9);  // Times-Roman's A is 722/1000 em
    const int32_t symbol = pdfSetFontA(pdf.h, "Symbol", 0, 0, 10);
    // Only one font was left, yet the new handle is above the old ones, so the numbers of removed
    // fonts stay retired. The switch back to times shows that adding Symbol did not disturb it.
    EXPECT_GT(symbol, times);
    ASSERT_NE(pdfChangeFont(pdf.h, times), 0);
    EXPECT_NEAR(pdfGetTextWidthA(pdf.h, "A"), 7.22, 1e-9);
}

TEST(Optimize, RecordSizeIsChecked) {
    Pdf pdf;
    // The first integer of the record states its size in bytes. 22 integers are 88 bytes, so 80 is
    // refused and 88 accepted; a null record, as in the tests above, is accepted too.
    const int32_t wrong[22] = {80};
    EXPECT_EQ(pdfOptimize(pdf.h, 0, wrong), 0);
    ZorvaErrLogRecord rec;
    std::memset(&rec, 0, sizeof rec);
    // Log entries are indexed from 0, so the newest is at count - 1.
    ASSERT_EQ(pdfGetErrLogMessage(pdf.h, pdfGetErrLogMessageCount(pdf.h) - 1, &rec), -1);
    EXPECT_EQ(rec.errCode, 308);
    EXPECT_STREQ(rec.message, "Optimize: Structure size must be set to sizeof(StructureName)!");
    const int32_t right[22] = {88};
    EXPECT_EQ(pdfOptimize(pdf.h, 0, right), -1);
    EXPECT_EQ(pdfOptimize(nullptr, 0, nullptr), 0);
}

TEST(DocumentOps, HandleOnlyExports) {
    Pdf pdf;
    pdf.Page();
    struct Case {
        const char* name;
        int32_t (*call)(void*);
        // The answer to a bad handle differs by export: where 0 is a good result, as for
        // CheckObjects, it is -1, but the two object counters give 0 in both cases.
        int32_t onDoc, onBadHandle;
    };
    const Case cases[] = {
        {"CombineContentStreams", pdfCombineContentStreams, 1, 0},
        {"BalancePageTree", pdfBalancePageTree, 1, 0},
        {"RemoveUsageRights", pdfRemoveUsageRights, 1, 0},
        {"RemoveSharedContentStreams", pdfRemoveSharedContentStreams, 1, 0},
        {"CheckCollection", pdfCheckCollection, -1, 0},
        {"CheckObjects", pdfCheckObjects, 0, -1},
        {"CheckPageAnnots", pdfCheckPageAnnots, 0, -1},
        {"IsLinearized", pdfIsLinearized, 0, -1},
        {"GetObjectCount", pdfGetObjectCount, 0, 0},
        {"GetMaxObjectNumber", pdfGetMaxObjectNumber, 0, 0},
    };
    // Its address is not null but no handle either, so the exports have to recognise a foreign
    // pointer and not just test for null.
    int bogus = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(pdf.h), c.onDoc) << c.name;
        EXPECT_EQ(c.call(&bogus), c.onBadHandle) << c.name;
    }
    EXPECT_EQ(pdfGetObjectDecodeError(pdf.h, 1), 1) << "no import file";
    EXPECT_EQ(pdfGetObjectDecodeError(&bogus, 1), -1);
    // Moving a stream onto itself succeeds even though the page has no streams, but -1 to -1
    // fails, so a negative index is refused before equal ones are accepted.
    EXPECT_EQ(pdfMoveContentStream(pdf.h, 2, 2), 1);
    EXPECT_EQ(pdfMoveContentStream(pdf.h, 1, 2), 0);
    EXPECT_EQ(pdfMoveContentStream(pdf.h, -1, -1), 0);
    EXPECT_EQ(pdfNormalizePage(pdf.h, 1), 1);
    EXPECT_EQ(pdfNormalizePage(pdf.h, 2), 0);
    EXPECT_EQ(pdfCheckAndRepairFonts(pdf.h), 0);
    pdfSetFontA(pdf.h, "Helvetica", 0, 0, 10);
    pdfSetFontA(pdf.h, "Courier", 0, 0, 10);
    // The result is the number of fonts looked at, 0 before any was set and 2 now. Courier, the
    // active one, has glyphs 600/1000 em wide, so W at 10 points still measures 6.
    EXPECT_EQ(pdfCheckAndRepairFonts(pdf.h), 2);
    EXPECT_EQ(pdfGetTextWidthA(pdf.h, "W"), 6) << "a sound record is left alone";
}

TEST(DocumentOps, CanvasExportsFailWithoutAViewer) {
    Pdf pdf;
    pdf.Page();
    EXPECT_EQ(pdfGetCanvasDC(pdf.h, 100, 100), 0);
    EXPECT_EQ(pdfGetCanvasDCEx(pdf.h, 100, 100), 0);
    EXPECT_EQ(pdfLoadFromCanvasDC(pdf.h, 96), 0);
    EXPECT_EQ(pdfNewPageFromCanvasDC(pdf.h, 96), 0);
    // Still the one page from the start: the refused pdfNewPageFromCanvasDC has not left an empty
    // page behind.
    EXPECT_EQ(pdfGetPageCount(pdf.h), 1);
}

TEST(DocumentOps, RenameSpotColorEverywhere) {
    Pdf pdf;
    const char* colorants[] = {"Magenta2", "Magenta2", "Yellow"};
    const int32_t devn = pdfCreateDeviceNColorSpace(pdf.h, colorants, 3, "{pop pop pop 0 0 0}", 2);
    ASSERT_GT(devn, 0);
    const int32_t sep = pdfCreateSeparationCS(pdf.h, "Magenta2", 1, 0, 0x00FF0000);
    ASSERT_GT(sep, 0);
    // Counts names replaced, not colour spaces: two entries in the DeviceN space and one
    // Separation make 3. The second run finds no Magenta2 left and gives 0, the same answer as for
    // an empty old name or a null new one.
    EXPECT_EQ(pdfRenameSpotColor(pdf.h, "Magenta2", "Rubine"), 3);
    EXPECT_EQ(pdfRenameSpotColor(pdf.h, "Magenta2", "Rubine"), 0);
    EXPECT_EQ(pdfRenameSpotColor(pdf.h, "", "Rubine"), 0);
    EXPECT_EQ(pdfRenameSpotColor(pdf.h, "Rubine", nullptr), 0);

    const char* attrNames[] = {"Rubine"};
    const int32_t attrSpaces[] = {sep};
    ASSERT_EQ(pdfAddDeviceNSeparations(pdf.h, devn, attrNames, attrSpaces, 1), -1);
    // The same three names as before plus the attribute name just added.
    EXPECT_EQ(pdfRenameSpotColor(pdf.h, "Rubine", "Warm Red"), 4) << "attribute names count too";
}

TEST(DocumentOps, CapturedPageAttributesReachTheFile) {
    TempDir dir;
    const std::string path = dir.Path("captured.pdf");
    {
        Pdf pdf(path);
        pdf.Page();
        const int32_t ocg = pdfCreateOCGA(pdf.h, "Layer", nullptr, 1);
        ASSERT_GT(ocg, 0);
        const int32_t tpl = pdfBeginTemplate(pdf.h, 50, 50);
        pdfRectangle(pdf.h, 0, 0, 0, 50, 50);
        pdfEndTemplate(pdf.h);
        EXPECT_EQ(pdfSetCapturedPageOptional(pdf.h, tpl, 1000001), 0)
            << "membership dictionaries are refused";
        // Handles are checked against what exists: there is one template and one layer, so 2 and
        // ocg + 1 are both refused. Unlike many exports here, this one reports success as 1.
        EXPECT_EQ(pdfSetCapturedPageOptional(pdf.h, 2, ocg), 0);
        EXPECT_EQ(pdfSetCapturedPageOptional(pdf.h, tpl, ocg + 1), 0);
        EXPECT_EQ(pdfSetCapturedPageOptional(pdf.h, tpl, ocg), 1);
        EXPECT_EQ(pdfSetCapturedPageTransparencyGroup(pdf.h, 0, 1, 1, 0), 0);
        // These settings surface in the file as the /CS and /I entries searched for below.
        EXPECT_EQ(pdfSetCapturedPageTransparencyGroup(pdf.h, tpl, 1, 1, 0), 1);
        pdfPlaceTemplate(pdf.h, tpl, 10, 10, 0, 0);
        pdfEndPage(pdf.h);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // The JSON is searched as plain text, so the spacing after the colon in the patterns has to
    // match what qpdf prints.
    const auto json = RunTool({"qpdf", "--json", path});
    ASSERT_EQ(json.status, 0);
    EXPECT_NE(json.output.find("\"/OC\""), std::string::npos) << json.output;
    EXPECT_NE(json.output.find("\"/CS\": \"/DeviceCMYK\""), std::string::npos) << json.output;
    EXPECT_NE(json.output.find("\"/I\": true"), std::string::npos) << json.output;
}

TEST(DocumentOps, DeletePageLabels) {
    Pdf pdf;
    pdf.Page();
    ASSERT_GE(pdfAddPageLabelA(pdf.h, 1, 0, "A-", 1), 0);
    ASSERT_EQ(pdfGetPageLabelCount(pdf.h), 1);
    pdfDeletePageLabels(pdf.h);
    EXPECT_EQ(pdfGetPageLabelCount(pdf.h), 0);
    // There is no result to compare; the call just has to return on a null handle.
    pdfDeletePageLabels(nullptr);
}

TEST(NumberFormats, MeasureFormatsIntoTheRecord) {
    Pdf pdf;
    pdf.Page();
    ASSERT_EQ(pdfCreateViewportA(pdf.h, "Plan", 0, 0, 100, 100), 1);
    ASSERT_EQ(pdfCreateRectilinearMeasureA(pdf.h, 1, "mi", "km", "sq km", 2.5), 1);
    // Number formats are reached step by step: the viewport record gives the measure descriptor,
    // and the measure record gives arrays of format descriptors.
    TViewportInfo vp;
    ASSERT_EQ(pdfGetViewport(pdf.h, 1, 0, &vp), -1);
    TMeasureInfo measure;
    ASSERT_EQ(pdfGetMeasureObj(vp.measure, &measure), -1);
    ASSERT_EQ(measure.xCount, 1);
    ASSERT_EQ(measure.dCount, 1);
    void* xFormat = measure.xFormats[0];
    void* dFormat = measure.dFormats[0];

    TNumberFormatInfo info;
    // A known byte pattern makes a refused call visible: an untouched structSize reads 0x5A5A5A5A.
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(pdfGetNumberFormatObj(vp.measure, &info), 0) << "a measure descriptor is not a number format";
    EXPECT_EQ(info.structSize, 0x5A5A5A5A) << "left untouched";
    EXPECT_EQ(pdfGetNumberFormatObj(xFormat, nullptr), 0);

    ASSERT_EQ(pdfGetNumberFormatObj(xFormat, &info), -1);
    EXPECT_EQ(info.structSize, 104);
    // The scale 2.5 ends up in the x format together with the first unit; the distance format has
    // the factor 1 and the second unit.
    EXPECT_FLOAT_EQ(info.convFactor, 2.5f);
    EXPECT_STREQ(info.label, "mi");
    ASSERT_NE(info.labelW, nullptr);
    EXPECT_EQ(info.labelW[0], 'm');
    EXPECT_EQ(info.labelW[2], 0);
    ASSERT_EQ(pdfGetNumberFormatObj(dFormat, &info), -1);
    EXPECT_FLOAT_EQ(info.convFactor, 1.0f);
    EXPECT_STREQ(info.label, "km");

    // A geospatial measure has no /X: the lookup fails with a zeroed record.
    ASSERT_EQ(pdfCreateGeospatialMeasure(pdf.h, 1, "GEOGCS[]"), 1);
    // Filled again so that the zeros checked below must come from this call. Unlike the wrong kind
    // of descriptor above, a failed lookup does write the record and sets structSize to 104.
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(pdfGetNumberFormatObj(xFormat, &info), 0);
    EXPECT_EQ(info.structSize, 104);
    EXPECT_EQ(info.label, nullptr);
    EXPECT_EQ(info.convFactor, 0.0f);
}

// A created field takes the format and keystroke scripts into its /AA.
TEST(NumberFormats, FieldFormatsReachCreatedFields) {
    TempDir dir;
    const std::string path = dir.Path("formats.pdf");
    {
        Pdf pdf(path);
        pdf.Page();
        const int32_t amount = pdfCreateTextField(pdf.h, "amount", 0, 0, 0, 10, 10, 100, 20);
        const int32_t date = pdfCreateTextField(pdf.h, "date", 0, 0, 0, 10, 40, 100, 20);
        // Field handles start at 1, which the pdfSetActiveSigField call below relies on.
        ASSERT_EQ(amount, 1);
        EXPECT_EQ(pdfSetNumberFormat(pdf.h, amount, 0, 2, 0, "$", 1), -1);
        EXPECT_EQ(pdfSetDateTimeFormat(pdf.h, date, 1), -1);
        EXPECT_EQ(pdfSetActiveSigField(pdf.h, 1), -1) << "handle 1 names a field now";
        EXPECT_EQ(pdfSetNumberFormat(pdf.h, 99, 0, 2, 0, "$", 1), 0);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    const std::string fields = "trailer/Root/AcroForm/Fields/";
    // mutool counts array items from 1 and shows the scripts as literal
    // strings, parentheses escaped.
    const struct {
        // The function name and its arguments are searched for separately because the parenthesis
        // between them is escaped in the output. The currency text arrives quoted and the final 1
        // as true.
        std::string object, call, args;
    } cases[] = {
        {fields + "1/AA/F/JS", "AFNumber_Format", "2,0,0,0,\"$\",true"},
        {fields + "1/AA/K/JS", "AFNumber_Keystroke", "2,0,0,0,\"$\",true"},
        {fields + "2/AA/F/JS", "AFDate_FormatEx", "\"mm/dd/yyyy\""},
        {fields + "2/AA/K/JS", "AFDate_KeystrokeEx", "\"mm/dd/yyyy\""},
    };
    for (const auto& c : cases) {
        const std::string shown = testsupport::MutoolShowCompact(path, c.object);
        EXPECT_NE(shown.find(c.call), std::string::npos) << c.object << ": " << shown;
        EXPECT_NE(shown.find(c.args), std::string::npos) << c.object << ": " << shown;
    }
}

// Every refusal of these exports says why.
TEST(DocumentOps, RefusalsTellWhy) {
    // Tells a bad argument from a document in the wrong state; the same export can give either, as
    // the rows for ComputeBBox show.
    constexpr int32_t kArgument = 0x08000000, kState = 0x04000000;
    const struct {
        const char* name;
        std::function<int64_t(void*)> call;  // on a document with one empty page open
        std::string message;
        int32_t code, flags;
    } cases[] = {
        {"bounding box into null", [](void* h) { return pdfComputeBBox(h, nullptr, 0); },
         "ComputeBBox: Invalid value!", 15, kArgument},
        {"bounding box of an empty page",
         [](void* h) {
             double b[4];
             return pdfComputeBBox(h, b, 0);
         },
         "ComputeBBox: The page has no visible content!", 1, kState},
        {"bounding box without a page",
         [](void* h) {
             double b[4];
             pdfEndPage(h);
             // Drops whatever pdfEndPage may have logged, so the entry read afterwards belongs to
             // pdfComputeBBox.
             pdfClearErrorLog(h);
             return pdfComputeBBox(h, b, 0);
         },
         "ComputeBBox: No open page!", 19, kState},
        {"content stream 1", [](void* h) { return pdfSelectContentStream(h, 1); },
         "SelectContentStream: Invalid index!", 15, kArgument},
        {"content stream moved", [](void* h) { return pdfMoveContentStream(h, 1, 2); },
         "MoveContentStream: Invalid index!", 15, kArgument},
        {"page 2 normalised", [](void* h) { return pdfNormalizePage(h, 2); },
         "NormalizePage: Invalid page number!", 15, kArgument},
        {"signature field 1", [](void* h) { return pdfSetActiveSigField(h, 1); },
         "SetActiveSigField: Invalid handle!", 40, kArgument},
        {"template 1 made optional", [](void* h) { return pdfSetCapturedPageOptional(h, 1, 1); },
         "SetCapturedPageOptional: Invalid handle!", 40, kArgument},
        {"template 0 as a group", [](void* h) { return pdfSetCapturedPageTransparencyGroup(h, 0, 1, 1, 0); },
         "SetCapturedPageTransparencyGroup: Invalid handle!", 40, kArgument},
        {"canvas", [](void* h) { return pdfGetCanvasDC(h, 100, 100); },
         "GetCanvasDC: No canvas is available!", 1, kState},
        {"canvas, boolean form", [](void* h) { return pdfGetCanvasDCEx(h, 100, 100); },
         "GetCanvasDCEx: No canvas is available!", 1, kState},
        {"canvas captured", [](void* h) { return pdfLoadFromCanvasDC(h, 96); },
         "LoadFromCanvasDC: No canvas is available!", 1, kState},
        {"canvas captured to a new page", [](void* h) { return pdfNewPageFromCanvasDC(h, 96); },
         "NewPageFromCanvasDC: No canvas is available!", 1, kState},
    };
    for (const auto& c : cases) {
        Pdf pdf;
        pdf.Page();
        // Cleared after the page is set up, so an entry found after the call was made by the call
        // itself.
        pdfClearErrorLog(pdf.h);
        EXPECT_EQ(c.call(pdf.h), 0) << c.name;
        const int32_t count = pdfGetErrLogMessageCount(pdf.h);
        ZorvaErrLogRecord record{};
        ASSERT_EQ(pdfGetErrLogMessage(pdf.h, count - 1, &record), -1) << c.name;
        EXPECT_STREQ(record.message, c.message.c_str()) << c.name;
        EXPECT_EQ(record.errCode, c.code) << c.name;
        EXPECT_EQ(record.errFlags, c.flags) << c.name;
    }
}

}  // namespace
