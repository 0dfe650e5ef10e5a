// Appearance templates of annotations, the renderer's list of them, the
// choice of one appearance stream, and flattening into page content. Saved
// files are judged by qpdf, pikepdf (page content, annotation lists) and
// pdftoppm (where the flattened shapes land).

#include "content/annot_appearances.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "annotations/annot.h"
#include "annotations/annotations.h"
#include "document/graphics_resources.h"
#include "foundation/pdf_object.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::TempDir;

// Page 1's content (all streams joined) and, after a line "--", the
// subtypes of its annotations, one a line.
const char* const kPageLister = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pikepdf.Page(pdf.pages[0])
page.contents_coalesce()
sys.stdout.write(page.obj.Contents.read_bytes().decode('latin-1'))
print('\n--')
for a in page.obj.get('/Annots', []):
    print(str(a.get('/Subtype')))
)PY";

struct PageView {
    std::string content;
    std::vector<std::string> subtypes;
};

PageView ShowPage(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"/usr/bin/python3", "-c", kPageLister, path});
    EXPECT_EQ(r.status, 0) << r.output;
    PageView v;
    const size_t split = r.output.rfind("\n--\n");
    if (split == std::string::npos) return v;
    v.content = r.output.substr(0, split);
    v.subtypes = testsupport::SplitLines(r.output.substr(split + 4));
    return v;
}

testsupport::Rgb PixelAt(const std::string& path, int x, int yFromTop) {
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> px;
    EXPECT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, px));
    if (x < 0 || yFromTop < 0 || x >= w || yFromTop >= h) return {};
    return px[static_cast<size_t>(yFromTop) * static_cast<size_t>(w) + static_cast<size_t>(x)];
}

bool IsYellow(const testsupport::Rgb& p) { return p.r > 200 && p.g > 200 && p.b < 80; }
bool IsWhite(const testsupport::Rgb& p) { return p.r > 240 && p.g > 240 && p.b > 240; }

class AnnotAppearances : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    void SetUp() override {
        DocTest::SetUp();
        pdfSetPageWidth(pdf, 400);
        pdfSetPageHeight(pdf, 400);
        ASSERT_EQ(pdfAppend(pdf), -1);
    }

    // A square with blue border and yellow interior at x 100..200, y 250..330.
    uint32_t Square() {
        return pdfSquareAnnotA(pdf, 0x00FFFF, 0xFF0000, 0, "", "", "", 100, 250, 100, 80, 2);
    }

    void Save(const std::string& path) {
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfOpenOutputFileA(pdf, path.c_str()), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    }

    Annot& Record(uint32_t handle) {
        Annot* a = Doc().Part<Annotations>().FindAnnotH(handle);
        if (!a) throw std::runtime_error("no record");
        return *a;
    }
};

TEST_F(AnnotAppearances, SecondTemplateReplacesTheFirst) {
    const uint32_t sq = Square();
    const int32_t first = pdfCreateAnnotAP(pdf, sq);
    ASSERT_GT(first, 0);
    ASSERT_EQ(pdfRectangle(pdf, 0, 0, 0, 100, 80), -1);
    ASSERT_EQ(pdfEndTemplate(pdf), -1);
    const int32_t second = pdfCreateAnnotAP(pdf, sq);
    ASSERT_GT(second, first);
    ASSERT_EQ(pdfEllipse(pdf, 0, 0, 0, 100, 80), -1);
    ASSERT_EQ(pdfEndTemplate(pdf), -1);

    const GraphicsResources& g = Doc().Part<GraphicsResources>();
    EXPECT_LT(g.FindTemplateH(first), 0) << "the first template is deleted";
    EXPECT_EQ(Record(sq).apTemplate, second);
    std::vector<AuthoredAP> list;
    AuthoredAnnotAPsForPageH(Doc(), 0, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].templateName, g.graphics.templates[static_cast<size_t>(g.FindTemplateH(second))].alias);
    EXPECT_EQ(list[0].templateBBox, (std::array<double, 4>{0, 0, 100, 80}));
    EXPECT_EQ(list[0].annotRect, (std::array<double, 4>{100, 250, 200, 330}));
    EXPECT_EQ(list[0].matrix, (std::array<double, 6>{1, 0, 0, 1, 0, 0}));

    // The saved square shows the second drawing (an ellipse: curves) as /AP /N.
    TempDir dir;
    const std::string path = dir.Path("ap.pdf");
    Save(path);
    const char* script = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
a = pdf.pages[0].obj.Annots[0]
n = a.AP.N
print(list(n.BBox), 'c' in n.read_bytes().decode().split())
)PY";
    const testsupport::ToolResult r = testsupport::RunTool({"/usr/bin/python3", "-c", script, path});
    EXPECT_EQ(r.output, "[Decimal('0'), Decimal('0'), Decimal('100'), Decimal('80')] True\n");
}

TEST_F(AnnotAppearances, RendererListSkipsHiddenAndNoView) {
    struct Case {
        bool setFlags;
        uint32_t flags;
        bool listed;
    };
    const Case cases[] = {
        {false, 0, true}, {true, 2, false}, {true, 4, true}, {true, 32, false}, {true, 6, false}};
    for (const Case& c : cases) {
        const uint32_t sq = Square();
        ASSERT_GT(CreateAnnotAPH(Doc(), sq), 0);
        ASSERT_EQ(pdfEndTemplate(pdf), -1);
        Record(sq).hasFlags = c.setFlags;
        Record(sq).flags = c.flags;
        std::vector<AuthoredAP> list{AuthoredAP{}};
        AuthoredAnnotAPsForPageH(Doc(), 0, list);
        EXPECT_EQ(list.size(), c.listed ? 1u : 0u) << "flags " << c.flags;
        EXPECT_TRUE(Doc().Part<Annotations>().DeleteAnnotH(sq));
    }
    std::vector<AuthoredAP> other{AuthoredAP{}};
    AuthoredAnnotAPsForPageH(Doc(), 5, other);
    EXPECT_TRUE(other.empty());
}

TEST_F(AnnotAppearances, SelectsAppearanceStreams) {
    const uint32_t sq = Square();
    IPtr<IPdfDict> states = PdfDict();
    states->Put("On", PdfRef(12, 0));
    states->Put("Off", PdfRef(13, 0));
    IPtr<IPdfDict> ap = PdfDict();
    ap->Put("N", states);
    ap->Put("D", PdfRef(20, 0));
    Record(sq).extras.emplace_back("AP", ap);

    struct Case {
        int32_t kind;
        const char* state;
        int32_t result;
        uint32_t objNum;
    };
    const Case cases[] = {
        {0, "", -1, 13},     // no state and no AS: Off
        {0, "On", -1, 12},   //
        {0, "Maybe", 0, 0},  // a state the dictionary lacks
        {2, "On", -1, 12},   // no rollover: the normal appearance
        {1, "", -1, 20},     // the down appearance is a stream of its own
    };
    for (const Case& c : cases) {
        uint32_t objNum = 99;
        EXPECT_EQ(pdfSelectAnnotAPStream(pdf, sq, 0, c.kind, c.state, &objNum), c.result)
            << c.kind << c.state;
        EXPECT_EQ(objNum, c.objNum) << c.kind << c.state;
    }
    // The current state comes from AS when no state is asked for.
    Record(sq).extras.emplace_back("AS", PdfNameObj("On"));
    uint32_t objNum = 0;
    EXPECT_EQ(pdfSelectAnnotAPStream(pdf, sq, 0, 0, "", &objNum), -1);
    EXPECT_EQ(objNum, 12u);

    // A square without AP answers no stream and says nothing; an unknown
    // handle is named; a bad document still clears the result.
    const uint32_t plain = Square();
    objNum = 5;
    EXPECT_EQ(pdfSelectAnnotAPStream(pdf, plain, 0, 0, "", &objNum), 0);
    EXPECT_EQ(objNum, 0u);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 0);
    EXPECT_EQ(pdfSelectAnnotAPStream(pdf, 9999, 0, 0, "", &objNum), 0);
    EXPECT_STREQ(pdfGetErrorMessage(pdf), "SelectAnnotAPStream: Invalid handle!");
    objNum = 5;
    EXPECT_EQ(pdfSelectAnnotAPStream(nullptr, sq, 0, 0, "", &objNum), 0);
    EXPECT_EQ(objNum, 0u);
    EXPECT_EQ(pdfSelectAnnotAPStream(pdf, sq, 0, 0, "", nullptr), 0);
}

TEST_F(AnnotAppearances, UnknownAnnotationGetsNoTemplate) {
    EXPECT_EQ(pdfCreateAnnotAP(pdf, 4711), -1);
    testsupport::ExpectOnlyReport(pdf, "CreateAnnotAP: Invalid handle!", 40, 0x08000000);
    EXPECT_EQ(pdfCreateAnnotAP(nullptr, 1), -1);
    int dummy = 0;
    EXPECT_EQ(pdfCreateAnnotAP(&dummy, 1), -1);
}

TEST_F(AnnotAppearances, FlattensSquareIntoPageContent) {
    const uint32_t sq = Square();
    ASSERT_GT(sq, 0u);
    EXPECT_EQ(pdfFlattenAnnots(pdf), 1);
    EXPECT_EQ(pdfFlattenAnnots(pdf), 0) << "nothing is left the second time";
    TempDir dir;
    const std::string path = dir.Path("flat.pdf");
    Save(path);
    const PageView v = ShowPage(path);
    // Blue border (0xFF0000 is blue in packed RGB), yellow interior; the
    // path is closed, filled and stroked.
    EXPECT_TRUE(std::regex_search(
        v.content, std::regex(R"(q\s+0 0 1 RG\s+1 1 0 rg\s+100 250 100 80 re\s+(h\s+B|b)\s+Q)")))
        << v.content;
    EXPECT_TRUE(v.subtypes.empty()) << v.subtypes.size();
    EXPECT_EQ(testsupport::MutoolShowCompact(path, "pages").find("Square"), std::string::npos);
    EXPECT_TRUE(IsYellow(PixelAt(path, 150, 400 - 290)));
}

TEST_F(AnnotAppearances, FlattenedShapesLandWhereTheyStoodInTopDownMode) {
    ASSERT_EQ(pdfSetPageCoords(pdf, 1), -1);
    // Top-down: 60 below the top edge, so y 260..340 in page space.
    ASSERT_GT(pdfSquareAnnotA(pdf, 0x00FFFF, 0xFF0000, 0, "", "", "", 100, 60, 100, 80, 2), 0u);
    ASSERT_EQ(pdfRectangle(pdf, 0, 10, 10, 5, 5), -1);  // the page writer maps from here on
    EXPECT_EQ(pdfFlattenAnnots(pdf), 1);
    TempDir dir;
    const std::string path = dir.Path("topdown.pdf");
    Save(path);
    EXPECT_TRUE(IsYellow(PixelAt(path, 150, 100)));
    EXPECT_TRUE(IsWhite(PixelAt(path, 150, 400 - 100))) << "not mapped a second time";
}

TEST_F(AnnotAppearances, FlattenedAppearancesAreDrawnNotDropped) {
    // A caret with the host's own appearance: a filled red box.
    const uint32_t caret = pdfCaretAnnotA(pdf, 0x0000FF, 0, "", "", "", 50, 50, 40, 40);
    ASSERT_GT(caret, 0u);
    ASSERT_GT(pdfCreateAnnotAP(pdf, caret), 0);
    ASSERT_EQ(pdfSetFillColor(pdf, 0x0000FF), -1);
    ASSERT_EQ(pdfRectangle(pdf, 0, 0, 0, 40, 40), -1);
    ASSERT_EQ(pdfEndTemplate(pdf), -1);
    // A red note with the generated icon.
    const uint32_t note = pdfTextAnnotA(pdf, "", "Look", 2, 0, 250, 150, 0, 0);
    ASSERT_GT(note, 0u);
    ASSERT_EQ(pdfSetAnnotColor(pdf, note, 0, 0, 0x0000FF), -1);
    // A free text (its form needs a font) and a multiplied yellow highlight
    // over black text (its form needs a blend-mode state).
    ASSERT_GT(pdfFreeTextAnnotA(pdf, "", "Hello", 0, 100, 300, 100, 30), 0u);
    ASSERT_GT(pdfSetFontA(pdf, "Courier", 0, 0, 20), 0);
    ASSERT_EQ(pdfWriteTextA(pdf, "MMMMMMMM", 200, 55), -1);
    ASSERT_GT(pdfHighlightAnnotA(pdf, ZORVA_ANNOT_HIGHLIGHT, 0x00FFFF, "", "", "", 200, 50, 150, 25), 0u);
    EXPECT_EQ(pdfFlattenAnnots(pdf), 4);
    TempDir dir;
    const std::string path = dir.Path("drawn.pdf");
    Save(path);
    const PageView v = ShowPage(path);
    EXPECT_TRUE(v.subtypes.empty());
    const testsupport::Rgb box = PixelAt(path, 70, 400 - 70);
    EXPECT_TRUE(box.r > 200 && box.g < 60 && box.b < 60) << box.r << " " << box.g << " " << box.b;
    // The note's icon: some red ink inside its 20 x 20 box under (250, 150).
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> px;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, px));
    int red = 0;
    for (int y = 400 - 150; y < 400 - 130; ++y)
        for (int x = 250; x < 270; ++x) {
            const testsupport::Rgb& p =
                px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            if (p.r > 150 && p.g < 100 && p.b < 100) ++red;
        }
    EXPECT_GT(red, 10) << "the note is drawn as its icon";
    const testsupport::ToolResult text = testsupport::RunTool({"pdftotext", "-layout", path, "-"});
    EXPECT_NE(text.output.find("Hello"), std::string::npos) << text.output;
    bool yellow = false, dark = false;
    for (int y = 400 - 75; y < 400 - 50; ++y)
        for (int x = 200; x < 350; ++x) {
            const testsupport::Rgb& p =
                px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            yellow = yellow || IsYellow(p);
            dark = dark || (p.r < 60 && p.g < 60 && p.b < 60);
        }
    EXPECT_TRUE(yellow && dark) << "the highlight multiplies over the text";
}

}  // namespace
