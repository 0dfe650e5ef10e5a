// Editing exports of existing annotations: line parameters and points,
// callout margins, ink strokes, moves of imported geometry, names, pages
// and link targets, and their refusals. Saved files are read back with
// pikepdf and checked by qpdf.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using testsupport::LastMessage;

namespace {

using testsupport::DocWithPage;
using testsupport::PdfHandle;
using testsupport::TempDir;

// Ends the page, saves, and prints each annotation of page 1 but pop-ups on one line
// through the python expression `show` (with `a` the annotation).
std::vector<std::string> SaveAndShow(void* pdf, const std::string& show) {
    // Tests call this last, since it ends the page and closes the document. Only the printed lines
    // leave the function. The checks are EXPECTs because gtest's ASSERT cannot be used where a
    // value is returned.
    TempDir dir;
    const std::string path = dir.Path("edit.pdf");
    EXPECT_EQ(pdfEndPage(pdf), -1);
    EXPECT_EQ(pdfOpenOutputFileA(pdf, path.c_str()), -1);
    EXPECT_EQ(pdfCloseFile(pdf), -1) << LastMessage(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // n prints whole numbers without decimals, so 20.0 becomes 20, while 20.25 stays as it is. arr
    // calls itself for nested arrays such as /InkList. Expressions joined by commas in `show` are
    // printed with one blank between them, and an absent key shows as None.
    const std::string script =
        "import sys, pikepdf\n"
        "def n(v):\n"
        "    f = float(v)\n"
        "    return ('%d' % f) if f == int(f) else repr(f)\n"
        "def arr(v):\n"
        "    return '[' + ' '.join(arr(x) if isinstance(x, pikepdf.Array) else n(x) for x in v) + ']'\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "for a in pdf.pages[0].obj.get('/Annots', []):\n"
        "    if a.get('/Subtype') == '/Popup': continue\n"
        "    print(" +
        show + ")\n";
    return testsupport::SplitLines(testsupport::RunPython(script.c_str(), {path}));
}

// A horizontal segment from (100, 100) to (200, 100). Its creator's margin of 10 points gives the
// rectangle [90 90 210 110], which is what a refused edit must leave in place.
uint32_t Line(void* pdf) {
    return pdfLineAnnotA(pdf, 0, 0, 0, 0x0000FF, 0, "", "", "Caption", 100, 100, 200, 100, 1);
}

// 32 is the record size the export accepts. The fields left at zero are the reason why /LLE, /LLO
// and /CO are expected as None.
ZorvaLineAnnotParms Parms(int32_t caption, float leader) {
    ZorvaLineAnnotParms p{};
    p.StructSize = 32;
    p.Caption = caption;
    p.LeaderLineLen = leader;
    return p;
}

TEST(LineAnnotParms, LeaderLinesAndCaptionReachTheFile) {
    const std::string show =
        "arr(a.Rect), a.get('/LL'), a.get('/Cap'), a.get('/IT'), a.get('/LLE'), a.get('/LLO'), a.get('/CO')";
    struct Case {
        int32_t caption;
        float leader;
        int32_t structSize;
        int32_t result;
        const char* shown;
    };
    const Case cases[] = {
        {0, 20, 32, -1, "[99.5 99.75 200.5 120.25] 20 None None None None None"},
        {1, 20, 32, -1, "[99.5 99.75 200.5 120.25] 20 True /LineDimension None None None"},
        // A record of another size changes nothing: the line keeps its
        // creator's 10-point margin.
        {1, 20, 28, 0, "[90 90 210 110] None None None None None None"},
    };
    for (const Case& c : cases) {
        DocWithPage pdf;
        const uint32_t line = Line(pdf.h);
        ZorvaLineAnnotParms p = Parms(c.caption, c.leader);
        // Overwrites the size after Parms has set it, so the refused row differs from the one
        // before only in 28 instead of 32. On success the wide margin gives way to a tight box
        // that reaches up past the leader end at 100 + 20 = 120.
        p.StructSize = c.structSize;
        EXPECT_EQ(pdfSetLineAnnotParms(pdf.h, line, 0, &p, 9), c.result);
        const std::vector<std::string> shown = SaveAndShow(pdf.h, show);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], c.shown) << c.caption << " " << c.structSize;
    }
}

TEST(LineAnnotParms, RefusalsLeaveTheLineAlone) {
    DocWithPage pdf;
    const uint32_t line = Line(pdf.h);
    // A valid handle of the wrong type, as opposed to 999, which names no annotation; the two get
    // different messages.
    const uint32_t note = pdfTextAnnotA(pdf.h, "", "n", 0, 0, 10, 10, 0, 0);
    ZorvaLineAnnotParms p = Parms(1, 20);
    EXPECT_EQ(pdfSetLineAnnotParms(pdf.h, line, 0, nullptr, 9), 0);
    EXPECT_EQ(pdfSetLineAnnotParms(pdf.h, note, 0, &p, 9), 0);
    EXPECT_EQ(LastMessage(pdf.h), "SetLineAnnotParms: The annotation is not a line!");
    EXPECT_EQ(pdfSetLineAnnotParms(pdf.h, 999, 0, &p, 9), 0);
    EXPECT_EQ(LastMessage(pdf.h), "SetLineAnnotParms: Invalid handle!");
    EXPECT_EQ(pdfSetLineAnnotParms(nullptr, line, 0, &p, 9), 0);

    const float a[] = {10, 20};
    const float b[] = {110, 20};
    EXPECT_EQ(pdfSetLineAnnotPoints(pdf.h, line, a, nullptr), 0);
    EXPECT_EQ(pdfSetLineAnnotPoints(pdf.h, line, nullptr, b), 0);
    EXPECT_EQ(pdfSetLineAnnotPoints(pdf.h, note, a, b), 0);
    // The only accepted call, made after all refusals. The saved /L must show exactly these two
    // points, and the note, which has no /L, still adds a second printed line.
    EXPECT_EQ(pdfSetLineAnnotPoints(pdf.h, line, a, b), -1);
    const std::vector<std::string> shown = SaveAndShow(pdf.h, "a.Subtype, arr(a.get('/L', []))");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "/Line [10 20 110 20]");
}

// The rectangle spans the text box and the callout point. A cloudy border adds 5 points at the
// right and top, or 5.5 with width 2; left and bottom stay at 100, as the callout point lies
// further out. The callout line ends at the middle of the left edge, 600 + 40 / 2 = 620, and bends
// 30 points before it, at 300 - 30 = 270.
TEST(FreeTextCallout, CloudyBorderWidensTheMargin) {
    struct Case {
        bool cloudy;
        double width;
        const char* rect;
    };
    // Box x 300..500, y 600..640; callout point (100, 100).
    const Case cases[] = {
        {true, 2, "[100 100 505.5 645.5]"},
        {true, 0, "[100 100 505 645]"},
        {false, 2, "[100 100 500 640]"},
    };
    for (const Case& c : cases) {
        DocWithPage pdf;
        const uint32_t ft = pdfFreeTextAnnotA(pdf.h, "", "Hello", 0, 300, 600, 200, 40);
        ASSERT_GT(ft, 0u);
        if (c.cloudy) {
            ASSERT_EQ(pdfSetAnnotBorderEffect(pdf.h, ft, 1), -1);
        }
        // A width of 0 in the table means that no width is set, so the annotation keeps the one
        // from its creator.
        if (c.width > 0) {
            ASSERT_EQ(pdfSetAnnotBorderWidth(pdf.h, ft, c.width), -1);
        }
        ASSERT_EQ(pdfConvToFreeTextCallout(pdf.h, ft, 0, 100, 100, 30), -1);
        const std::vector<std::string> shown = SaveAndShow(pdf.h, "arr(a.Rect), a.IT, arr(a.CL)");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], std::string(c.rect) + " /FreeTextCallout [100 100 270 620 300 620]") << c.cloudy;
    }
}

TEST(InkList, StrokesAreWidenedAndCounted) {
    DocWithPage pdf;
    // The fractions 20.25, 50.5 and 100.125 are exact in a binary float, so they survive the
    // conversion to wider numbers and print unchanged.
    const float first[] = {10, 10, 20.25f, 30};
    const uint32_t ink = pdfInkAnnotA(pdf.h, first, 2, 0x0000FF, 0, "", "", "", 1);
    ASSERT_GT(ink, 0u);
    const float second[] = {50.5f, 60, 70, 80, 90, 100.125f};
    // The count is in points: 3 stands for the six floats. The refused calls after it must add no
    // stroke, so the saved list holds two.
    EXPECT_EQ(pdfAddInkList(pdf.h, ink, second, 3), -1);
    EXPECT_EQ(pdfAddInkList(pdf.h, ink, second, 1), 0) << "one point is no stroke";
    EXPECT_EQ(pdfAddInkList(pdf.h, ink, nullptr, 3), 0);
    EXPECT_EQ(pdfAddInkList(pdf.h, 999, second, 3), 0);
    EXPECT_EQ(LastMessage(pdf.h), "AddInkList: Invalid handle!");
    const uint32_t note = pdfTextAnnotA(pdf.h, "", "n", 0, 0, 10, 10, 0, 0);
    EXPECT_EQ(pdfAddInkList(pdf.h, note, second, 3), 0);
    const std::vector<std::string> shown = SaveAndShow(pdf.h, "arr(a.get('/InkList', []))");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "[[10 10 20.25 30] [50.5 60 70 80 90 100.125]]");
}

// One page holding an ink annotation of two strokes in [10 10 50 50].
std::string InkFile() {
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Ink /Rect [10 10 50 50] /InkList [[10 10 50 50] [20 10 40 30]] >>",
    });
}

TEST(ChangeAnnotPos, ImportedInkStrokesFollowTheRectangle) {
    PdfHandle pdf;
    const std::string bytes = InkFile();
    // The flag is added to those already set, so the other import settings stay as they were.
    ASSERT_EQ(pdfSetImportFlags(pdf.h, pdfGetImportFlags(pdf.h) | ZORVA_IMPORT_AS_PAGE), -1);
    ASSERT_EQ(pdfOpenImportBuffer(pdf.h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    ASSERT_EQ(pdfImportPage(pdf.h, 1), 1);
    // The import returns a page number and no annotation handles, so the first 16 handles are
    // probed for the ink type.
    uint32_t ink = 0xFFFFFFFFu;
    for (uint32_t h = 0; h < 16 && ink == 0xFFFFFFFFu; ++h)
        if (pdfGetAnnotType(pdf.h, h) == ZORVA_ANNOT_INK) ink = h;
    ASSERT_NE(ink, 0xFFFFFFFFu);
    // Twice the size, moved to (110, 110).
    EXPECT_EQ(pdfChangeAnnotPos(pdf.h, ink, 110, 110, 80, 80), -1);
    EXPECT_EQ(pdfChangeAnnotPos(pdf.h, 999, 110, 110, 80, 80), 0);
    EXPECT_EQ(LastMessage(pdf.h), "ChangeAnnotPos: Invalid handle!");
    const std::vector<std::string> shown = SaveAndShow(pdf.h, "arr(a.Rect), arr(a.InkList)");
    ASSERT_EQ(shown.size(), 1u);
    // Every point is scaled from the old rectangle into the new one: x' = 110 + (x - 10) * 80 /
    // 40, and y likewise. So (20, 10) becomes (130, 110) and (40, 30) becomes (170, 150).
    EXPECT_EQ(shown[0], "[110 110 190 190] [[110 110 190 190] [130 110 170 150]]");
}

TEST(AnnotEdits, NamePageAndLinkTarget) {
    DocWithPage pdf;
    const uint32_t sq = pdfSquareAnnotA(pdf.h, 0, 0xFF, 0, "", "", "", 10, 10, 20, 20, 1);
    ASSERT_GT(sq, 0u);
    EXPECT_EQ(pdfChangeAnnotNameA(pdf.h, sq, "a(b)"), -1);
    // The closing 0 ends the name. U+20AC is written as the bytes 20 AC, and Python shows 20 as a
    // blank, hence the gap before \xac in the expected line.
    const uint16_t wide[] = {'x', 0x20AC, 0};
    EXPECT_EQ(pdfChangeAnnotNameW(pdf.h, sq, wide), -1);
    EXPECT_EQ(pdfChangeAnnotNameA(pdf.h, 999, "x"), 0);
    EXPECT_EQ(LastMessage(pdf.h), "ChangeAnnotName: Invalid handle!");
    // The target is set on a square, so this works beyond link annotations. The parentheses
    // delimit strings in PDF syntax and must come back unchanged.
    EXPECT_EQ(pdfChangeLinkAnnot(pdf.h, sq, "https://example.org/a(1)"), -1);
    EXPECT_EQ(pdfAddAnnotToPage(pdf.h, 5, sq), 0);
    EXPECT_EQ(LastMessage(pdf.h), "AddAnnotToPage: Invalid page number!");
    EXPECT_EQ(pdfAddAnnotToPage(pdf.h, 1, 999), 0);
    EXPECT_EQ(LastMessage(pdf.h), "AddAnnotToPage: Invalid handle!");
    EXPECT_EQ(pdfFlattenAnnots(nullptr), 0);
    const std::vector<std::string> shown =
        SaveAndShow(pdf.h, "repr(bytes(a.NM)), str(a.A.S), bytes(a.A.URI).decode()");
    ASSERT_EQ(shown.size(), 1u);
    // The later name wins; the W name is a UTF-16 text string.
    EXPECT_EQ(shown[0], "b'\\xfe\\xff\\x00x \\xac' /URI https://example.org/a(1)");
}

}  // namespace
