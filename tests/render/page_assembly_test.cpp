// A whole page's render bundle as its three stages assemble it: imported
// pages and templates whose resource names meet the document's own,
// placed templates, the appearances of the document's own annotations, and
// the same picture through every route that renders a whole page. Pictures
// are judged against `mutool draw -N` and pdftoppm on the saved file.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/page_content_bytes.h"
#include "images/image_table.h"
#include "render/assembly/build_render_resources.h"
#include "render/assembly/import_page_assembly.h"
#include "render/assembly/import_page_keys.h"
#include "render/assembly/render_hooks.h"
#include "render/assembly/working_templates.h"
#include "render/render_pictures.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::Picture;
using testsupport::StreamObj;

constexpr int kDpi = 150;
constexpr int32_t kPageMode = static_cast<int32_t>(0x8FFFFFFEu);
constexpr int32_t kTemplateMode = static_cast<int32_t>(0x0FFFFFFEu);

// A Type 3 font of one glyph, 'a', one em wide, drawn by proc (object
// procRef): crisp shapes every reader draws alike.
std::string Type3Font(const std::string& procRef) {
    return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
           "/CharProcs << /a " +
           procRef +
           " >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
           "/Widths [1000] /Resources << >> >>";
}
const char kSquareGlyph[] = "1000 0 0 0 1000 1000 d1 100 100 800 800 re f";
const char kTriangleGlyph[] = "1000 0 0 0 1000 1000 d1 0 0 m 1000 0 l 500 1000 l f";

// The content of the source page: an image, text in F1 (squares) and F10
// (triangles), a form Fm0 and a form named like the document's first
// template.
const char kSourceContent[] =
    "q 60 0 0 60 10 130 cm /Im1 Do Q\n"
    "0 g BT /F1 30 Tf 90 150 Td (aa) Tj ET\n"
    "0 0 0.6 rg BT /F10 30 Tf 90 100 Td (aa) Tj ET\n"
    "q 1 0 0 1 10 10 cm /Fm0 Do Q\n"
    "q 1 0 0 1 150 10 cm /Tpl1 Do Q\n";

std::string SourceFile() {
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
        "R "
        "/F10 7 0 R >> /XObject << /Im1 9 0 R /Fm0 10 0 R /Tpl1 11 0 R >> >> >>",
        StreamObj("", kSourceContent),
        Type3Font("6 0 R"),
        StreamObj("", kSquareGlyph),
        Type3Font("8 0 R"),
        StreamObj("", kTriangleGlyph),
        StreamObj(
            "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
            std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12)),
        StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 60 40]", "1 0 0 rg 0 0 60 40 re f"),
        StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 40 60]", "0.5 0 0.5 rg 0 0 40 60 re f"),
    });
}

// A 100 x 100 page that writes 'a' in its /F1 at 60 points: squares or
// triangles as glyph says.
std::string GlyphPage(const char* glyph) {
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
        "R "
        ">> >> >>",
        StreamObj("", "0 0.4 0 rg BT /F1 60 Tf 20 20 Td (a) Tj ET"),
        Type3Font("6 0 R"),
        StreamObj("", glyph),
    });
}

bool OpenImport(void* pdf, const std::string& bytes) {
    return pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())) == 0;
}

// Page (1-based) as pdfRenderPageToImageA draws it into a BMP at kDpi, or
// at w x h pixels when both are given.
Picture PageImage(void* pdf, int32_t page, const testsupport::TempDir& dir, int32_t w = 0, int32_t h = 0) {
    Picture pic;
    const std::string path = dir.Path("page" + std::to_string(page) + ".bmp");
    if (pdfRenderPageToImageA(pdf, page, path.c_str(), kDpi, w, h, 0, 0, 0, 3) != -1) {
        ADD_FAILURE() << pdfGetErrorMessage(pdf);
        return pic;
    }
    EXPECT_TRUE(renderpictures::ReadBmp24(path, pic));
    return pic;
}

// Writes the document (closing it) to dir/name; its path.
std::string Save(void* pdf, const testsupport::TempDir& dir, const std::string& name) {
    EXPECT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    uint32_t size = 0;
    const uint8_t* bytes = pdfGetBuffer(pdf, &size);
    EXPECT_NE(bytes, nullptr);
    const std::string path = dir.Path(name);
    testsupport::WriteFile(path, bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : "");
    return path;
}

// Ours against both readers of the saved file, page by page.
void ExpectFidelity(const Picture& oursIn, const std::string& pdf, int page) {
    Picture ours = oursIn, mutool, poppler;
    ASSERT_TRUE(testsupport::RenderPageMutool(pdf, page, kDpi, mutool));
    ASSERT_TRUE(testsupport::RenderPagePoppler(pdf, page, kDpi, poppler));
    renderpictures::CutToCommonArea(mutool, poppler);
    renderpictures::CutToCommonArea(ours, mutool);
    renderpictures::CutToCommonArea(mutool, poppler);
    std::printf("[ figures  ] page %d: ours vs mutool %.2f dB, mutool vs pdftoppm %.2f dB\n", page,
                testsupport::Psnr(ours, mutool), testsupport::Psnr(mutool, poppler));
    std::string why;
    EXPECT_TRUE(testsupport::MeetsFidelity(ours, mutool, poppler, &why)) << "page " << page << ": " << why;
}

std::array<int, 3> PixelAt(const Picture& p, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 3;
    return {p.rgb[at], p.rgb[at + 1], p.rgb[at + 2]};
}

std::string ReplaceWord(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class PageAssembly : public testsupport::ImportDocTest {
protected:
    void SetUp() override {
        ImportDocTest::SetUp();
        EnsureRenderer();
    }

    // The first two stages of page index, as every whole-page render runs
    // them; the content as the page shows it.
    RenderBundle ImportStage(int32_t index, std::string& content) {
        EXPECT_TRUE(GetPageRenderContent(Doc(), index, content));
        RenderBundle bundle = BuildRenderResources(&Doc());
        AddImportPageResources(&Doc(), index, kImportResourcesAll, bundle, content);
        return bundle;
    }

    const TemplateEntry& Template(int32_t handle) {
        GraphicsResources& g = Doc().Part<GraphicsResources>();
        return g.graphics.templates.at(static_cast<size_t>(g.FindTemplateAnyH(handle)));
    }
};

std::vector<std::string> FormNames(const RenderBundle& b) {
    std::vector<std::string> names;
    for (const RForm& f : b.Forms) names.push_back(f.Name);
    return names;
}

const RForm* FindForm(const RenderBundle& b, const std::string& name) {
    for (const RForm& f : b.Forms)
        if (f.Name == name) return &f;
    return nullptr;
}

// Page 1 is the document's own with font F1, image Im1 and template Tpl1.
// Page 2 is the source page imported, with /F1, /Im1 and /Tpl1 of its own,
// drawn over by the host in F1, Im1 and Tpl1. Page 3 is the document's
// own and places two templates imported from pages whose /F1 differ.
TEST_F(PageAssembly, ClashingImportedNamesRenderAsTheSavedFile) {
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfSetPageWidth(pdf, 300), -1);
    ASSERT_EQ(pdfSetPageHeight(pdf, 200), -1);
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 24), 0);
    ASSERT_EQ(pdfWriteTextA(pdf, "Own", 20, 150), -1);
    // Stored losslessly, so the saved file shows the samples drawn here.
    ASSERT_EQ(pdfSetCompressionFilter(pdf, ZORVA_FILTER_FLATE), -1);
    const uint8_t pixels[12] = {0, 128, 0, 255, 255, 0, 255, 255, 0, 0, 128, 0};
    const int32_t image = pdfInsertRawImage(pdf, pixels, 24, 3, 2, 2, 20, 20, 60, 60);
    ASSERT_GT(image, 0);
    const int32_t tpl = pdfBeginTemplate(pdf, 40, 40);
    ASSERT_GT(tpl, 0);
    ASSERT_EQ(pdfSetFillColor(pdf, 0x00A000), -1);  // packed: red in the low byte
    ASSERT_EQ(pdfRectangle(pdf, ZORVA_FILL, 0, 0, 40, 40), -1);
    ASSERT_EQ(pdfEndTemplate(pdf), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(Doc().Part<ImageTable>().images.at(0).alias, "Im1");
    ASSERT_EQ(Template(tpl).alias, "Tpl1");

    ASSERT_TRUE(OpenImport(pdf, SourceFile()));
    pdfSetImportFlags(pdf, kPageMode);
    ASSERT_EQ(pdfImportPage(pdf, 1), 2) << pdfGetErrorMessage(pdf);
    ASSERT_EQ(pdfEndPage(pdf), -1) << "the imported page is the open one";
    ASSERT_EQ(pdfEditPage(pdf, 2), -1);
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 24), 0);
    ASSERT_EQ(pdfWriteTextA(pdf, "Own", 200, 160), -1);
    ASSERT_EQ(pdfPlaceImage(pdf, image, 230, 90, 50, 50), -1);
    ASSERT_EQ(pdfPlaceTemplate(pdf, tpl, 210, 20, 40, 40), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);

    pdfSetImportFlags(pdf, kTemplateMode);
    ASSERT_TRUE(OpenImport(pdf, GlyphPage(kSquareGlyph)));
    const int32_t squares = pdfImportPage(pdf, 1);
    ASSERT_GT(squares, 0) << pdfGetErrorMessage(pdf);
    ASSERT_TRUE(OpenImport(pdf, GlyphPage(kTriangleGlyph)));
    const int32_t triangles = pdfImportPage(pdf, 1);
    ASSERT_GT(triangles, 0) << pdfGetErrorMessage(pdf);
    ASSERT_EQ(pdfCloseImportFile(pdf), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfSetPageWidth(pdf, 300), -1);
    ASSERT_EQ(pdfSetPageHeight(pdf, 200), -1);
    ASSERT_EQ(pdfPlaceTemplate(pdf, squares, 20, 50, 100, 100), -1);
    ASSERT_EQ(pdfPlaceTemplate(pdf, triangles, 170, 50, 100, 100), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);

    // Page 2: the imported /Im1 and /F1 meet the document's and take the
    // first free "_imp" names; the pairs follow the order of the lists.
    {
        std::string content;
        RenderBundle bundle = ImportStage(1, content);
        const uint64_t importedLength = ImportedContentLenH(Doc(), 1);
        ASSERT_GT(importedLength, 0u);
        const std::vector<std::pair<std::string, std::string>> pairs{{"Im1", "Im1_imp1"}, {"F1", "F1_imp1"}};
        EXPECT_EQ(bundle.AliasPairs, pairs);
        EXPECT_EQ(bundle.AliasPairSources, (std::vector<int32_t>{ImportDocPageKey(1), ImportDocPageKey(1)}));
        std::string source;
        ASSERT_TRUE(GetPageRenderContent(Doc(), 1, source));
        const std::string own = source.substr(static_cast<size_t>(importedLength));
        const std::string imported = source.substr(0, static_cast<size_t>(importedLength));
        ASSERT_NE(imported.find("/F10 30 Tf"), std::string::npos) << imported;
        const std::string expected =
            ReplaceWord(ReplaceWord(imported, "/F1 ", "/F1_imp1 "), "/Im1 ", "/Im1_imp1 ");
        EXPECT_EQ(content.substr(0, static_cast<size_t>(bundle.ImportedContentLen)), expected);
        EXPECT_NE(expected.find("/F10 30 Tf"), std::string::npos) << "F10 is its own name";
        EXPECT_EQ(content.substr(static_cast<size_t>(bundle.ImportedContentLen)), own)
            << "the host's drawing keeps the document's names";
        ASSERT_NE(own.find("/Tpl1"), std::string::npos) << own;

        // The template meets the imported form /Tpl1: it enters as Tpl1_wt
        // and only the host's drawing is pointed at it.
        AddWorkingTemplates(&Doc(), bundle, content, 1);
        ASSERT_NE(FindForm(bundle, "Tpl1"), nullptr);
        ASSERT_NE(FindForm(bundle, "Tpl1_wt"), nullptr);
        EXPECT_EQ(FindForm(bundle, "Tpl1")->Content, "0.5 0 0.5 rg 0 0 40 60 re f");
        EXPECT_EQ(content.substr(0, static_cast<size_t>(bundle.ImportedContentLen)), expected);
        EXPECT_EQ(content.substr(static_cast<size_t>(bundle.ImportedContentLen)),
                  ReplaceWord(own, "/Tpl1 ", "/Tpl1_wt "));
    }
    // Page 3: each imported template's F1 meets the document's F1 and
    // takes its own name; each template's content follows its own rename.
    {
        std::string content;
        RenderBundle bundle = ImportStage(2, content);
        const int32_t squaresKey =
            ImportTemplateKey(Doc().Part<GraphicsResources>().FindTemplateAnyH(squares));
        const int32_t trianglesKey =
            ImportTemplateKey(Doc().Part<GraphicsResources>().FindTemplateAnyH(triangles));
        std::vector<int32_t> keys;
        RenderSourcePagesForH(Doc(), 2, keys);
        EXPECT_EQ(keys, (std::vector<int32_t>{squaresKey, trianglesKey}));
        const std::vector<std::pair<std::string, std::string>> pairs{{"F1", "F1_imp1"}, {"F1", "F1_imp2"}};
        EXPECT_EQ(bundle.AliasPairs, pairs);
        EXPECT_EQ(bundle.AliasPairSources, (std::vector<int32_t>{squaresKey, trianglesKey}));
        AddWorkingTemplates(&Doc(), bundle, content, 2);
        const RForm* first = FindForm(bundle, Template(squares).alias);
        const RForm* second = FindForm(bundle, Template(triangles).alias);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first->Content.find("/F1_imp1 60 Tf"), std::string::npos) << first->Content;
        EXPECT_NE(second->Content.find("/F1_imp2 60 Tf"), std::string::npos) << second->Content;
    }

    testsupport::TempDir dir;
    const Picture pages[] = {PageImage(pdf, 1, dir), PageImage(pdf, 2, dir), PageImage(pdf, 3, dir)};
    const std::string saved = Save(pdf, dir, "assembled.pdf");
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(saved, &report)) << report;
    for (int page = 2; page <= 3; ++page) {
        SCOPED_TRACE(page);
        ExpectFidelity(pages[page - 1], saved, page);
    }
}

// The calls that paint an appearance fill the annotation rectangle,
// whichever corners it is given by; a box without area paints nothing.
TEST(AuthoredAnnotCall, StretchesTheTransformedBoxOntoTheRectangle) {
    const std::array<double, 6> identity{1, 0, 0, 1, 0, 0};
    struct Case {
        const char* what;
        std::array<double, 4> bbox;
        std::array<double, 6> matrix;
        std::array<double, 4> rect;
        const char* call;
    };
    const Case cases[] = {
        {"plain", {0, 0, 100, 50}, identity, {100, 100, 300, 200}, " q 2 0 0 2 100 100 cm /Tpl9 Do Q"},
        {"reversed rectangle",
         {0, 0, 100, 50},
         identity,
         {300, 200, 100, 100},
         " q 2 0 0 2 100 100 cm /Tpl9 Do Q"},
        // Turned a quarter: the box 0 0 100 50 covers -50..0 x 0..100.
        {"turned", {0, 0, 100, 50}, {0, 1, -1, 0, 0, 0}, {0, 0, 100, 100}, " q 2 0 0 1 100 0 cm /Tpl9 Do Q"},
        {"offset box", {10, 20, 30, 60}, identity, {0, 0, 40, 40}, " q 2 0 0 1 -20 -20 cm /Tpl9 Do Q"},
        {"thirds",
         {0, 0, 3, 3},
         identity,
         {0, 0, 1, 1},
         " q 0.3333333333 0 0 0.3333333333 0 0 cm /Tpl9 Do Q"},
        // A scale %.10g would write with an exponent is written plainly.
        {"tiny", {0, 0, 1e6, 1e6}, identity, {0, 0, 1, 1}, " q 0.000001 0 0 0.000001 0 0 cm /Tpl9 Do Q"},
        {"no width", {5, 0, 5, 50}, identity, {0, 0, 10, 10}, ""},
        {"no height", {0, 0, 100, 50}, {1, 0, 0, 0, 0, 0}, {0, 0, 10, 10}, ""},
        {"not finite", {0, 0, 1, 1}, identity, {-1e308, 0, 1e308, 1}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AuthoredAnnotCallH("Tpl9", c.bbox, c.matrix, c.rect), c.call) << c.what;
}

// A square whose appearance the host drew shows at its rectangle, also
// when the rectangle is stored with its corners swapped.
TEST_F(PageAssembly, OwnSquareAnnotationShowsAtItsRect) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "plain");
        // The first document is the fixture's; the second follows the save.
        if (reversed) {
            ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1) << pdfGetErrorMessage(pdf);
        }
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfSetPageWidth(pdf, 300), -1);
        ASSERT_EQ(pdfSetPageHeight(pdf, 200), -1);
        ASSERT_EQ(pdfRectangle(pdf, ZORVA_FILL, 10, 10, 30, 30), -1);
        const uint32_t square = pdfSquareAnnotA(pdf, 0x00FFFF, 0xFF0000, 0, "", "", "", 100, 50, 120, 80, 1);
        ASSERT_GT(square, 0u);
        ASSERT_GT(pdfCreateAnnotAP(pdf, square), 0);
        ASSERT_EQ(pdfSetFillColor(pdf, 0xFF0000), -1);  // blue
        ASSERT_EQ(pdfRectangle(pdf, ZORVA_FILL, 0, 0, 120, 80), -1);
        ASSERT_EQ(pdfSetFillColor(pdf, 0x0000FF), -1);  // red
        ASSERT_EQ(pdfRectangle(pdf, ZORVA_FILL, 0, 0, 30, 20), -1);
        ASSERT_EQ(pdfEndTemplate(pdf), -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        if (reversed) {
            Annot* record = Doc().Part<Annotations>().FindAnnotH(square);
            ASSERT_NE(record, nullptr);
            const std::array<double, 4> r = EffectiveAnnotRect(*record);
            ASSERT_EQ(r, (std::array<double, 4>{100, 50, 220, 130}));
            record->rect = {r[2], r[3], r[0], r[1]};
        }
        testsupport::TempDir dir;
        const Picture ours = PageImage(pdf, 1, dir);
        ASSERT_EQ(ours.width, 625);
        // 150 / 72 pixels per point, rows from the top of the 200-point page.
        const auto at = [&](double x, double y) {
            return PixelAt(ours, static_cast<int>(x * kDpi / 72), static_cast<int>((200 - y) * kDpi / 72));
        };
        EXPECT_EQ(at(200, 110), (std::array<int, 3>{0, 0, 255})) << "inside the rectangle";
        EXPECT_EQ(at(110, 55), (std::array<int, 3>{255, 0, 0})) << "the appearance's lower left corner";
        EXPECT_EQ(at(230, 110), (std::array<int, 3>{255, 255, 255})) << "right of the rectangle";
        EXPECT_EQ(at(200, 140), (std::array<int, 3>{255, 255, 255})) << "above the rectangle";
        const std::string saved = Save(pdf, dir, "square.pdf");
        ExpectFidelity(ours, saved, 1);
    }
}

// While an import file is open, a page of the document's own draws nothing
// of it: no resources, no annotation appearances, content unchanged.
TEST_F(PageAssembly, OwnPageTakesNothingFromTheImportFile) {
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfSetPageWidth(pdf, 300), -1);
    ASSERT_EQ(pdfSetPageHeight(pdf, 200), -1);
    ASSERT_EQ(pdfSetFillColor(pdf, 0x0000FF), -1);
    ASSERT_EQ(pdfRectangle(pdf, ZORVA_FILL, 20, 20, 50, 50), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    // The import file's first page has resources and a square whose
    // appearance fills the page.
    const std::string source = testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
        "R "
        ">> /XObject << /Fm0 7 0 R >> /ExtGState << /GS0 << /ca 0.5 >> >> >> /Annots [8 0 R] >>",
        StreamObj("", "BT /F1 30 Tf 10 10 Td (a) Tj ET /Fm0 Do"),
        Type3Font("6 0 R"),
        StreamObj("", kSquareGlyph),
        StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 300 200]", "0 1 0 rg 0 0 300 200 re f"),
        "<< /Type /Annot /Subtype /Square /Rect [0 0 300 200] /AP << /N 9 0 R >> >>",
        StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 300 200]", "0 1 0 rg 0 0 300 200 re f"),
    });
    ASSERT_TRUE(OpenImport(pdf, source));

    std::vector<int32_t> keys{99};
    RenderSourcePagesForH(Doc(), 0, keys);
    EXPECT_TRUE(keys.empty());
    std::string content;
    ASSERT_TRUE(GetPageRenderContent(Doc(), 0, content));
    const std::string before = content;
    const RenderBundle first = BuildRenderResources(&Doc());
    RenderBundle bundle = first;
    AddImportPageResources(&Doc(), 0, kImportResourcesAll, bundle, content);
    EXPECT_EQ(content, before);
    EXPECT_EQ(bundle.Fonts.size(), first.Fonts.size());
    EXPECT_EQ(bundle.Forms.size(), first.Forms.size());
    EXPECT_EQ(bundle.GStates.size(), first.GStates.size());
    EXPECT_TRUE(bundle.AliasPairs.empty());

    testsupport::TempDir dir;
    const Picture ours = PageImage(pdf, 1, dir);
    ASSERT_EQ(pdfCloseImportFile(pdf), -1);
    const std::string saved = Save(pdf, dir, "own.pdf");
    ExpectFidelity(ours, saved, 1);
}

// One imported page, filled in a Separation colour of its own, gives the
// same pixels through the rasterizer object, pdfRenderPage and
// pdfRenderPageToImageA.
TEST_F(PageAssembly, EveryRouteDrawsThePageAlike) {
    const std::string source = testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /ColorSpace << "
        "/CS0 "
        "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0.4 1] /N 1 >>] "
        ">> "
        ">> >>",
        StreamObj("", "/CS0 cs 1 scn 10 10 80 80 re f"),
    });
    ASSERT_TRUE(OpenImport(pdf, source));
    pdfSetImportFlags(pdf, kPageMode);
    ASSERT_EQ(pdfImportPage(pdf, 1), 1) << pdfGetErrorMessage(pdf);
    ASSERT_EQ(pdfEndPage(pdf), -1) << "the imported page is the open one";

    constexpr int kSide = 50;
    const Picture rasterized = renderpictures::RasterizeCurrentPage(pdf, kSide, kSide);
    ASSERT_EQ(rasterized.width, kSide);

    std::vector<uint8_t> bits(size_t{kSide} * kSide * 3, 0x5A);
    void* ras = rasCreateRasterizer(pdf, 0, bits.data(), kSide, kSide, kSide * 3, 2);
    ASSERT_NE(ras, nullptr);
    std::fill(bits.begin(), bits.end(), 0x5A);
    ZorvaRasterImg record;
    std::memset(&record, 0, sizeof record);
    record.structSize = 240;
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(record.matrix, identity, sizeof identity);
    ASSERT_EQ(pdfRenderPage(pdf, nullptr, ras, &record), -1) << pdfGetErrorMessage(pdf);
    rasDeleteRasterizer(&ras);

    testsupport::TempDir dir;
    const Picture toImage = PageImage(pdf, 1, dir, kSide, kSide);
    ASSERT_EQ(toImage.width, kSide);

    EXPECT_EQ(PixelAt(rasterized, kSide / 2, kSide / 2), (std::array<int, 3>{0, 102, 255}))
        << "the spot colour at full tint";
    EXPECT_TRUE(rasterized.rgb == bits) << "pdfRenderPage differs from the rasterizer";
    EXPECT_TRUE(rasterized.rgb == toImage.rgb) << "pdfRenderPageToImageA differs from the rasterizer";
}

// The template stage's own rules on bundles made by hand: names kept when
// no XObject holds them, "_wt" then "_wt1" when one does, only the page's
// own part of the content renamed, the annotation calls drawn under the
// new name, and no calls for a negative page or hidden annotations.
TEST_F(PageAssembly, TemplatesTakeFreeNamesAndAnnotationsFollow) {
    ASSERT_EQ(pdfAppend(pdf), -1);
    const int32_t first = pdfBeginTemplate(pdf, 10, 10);
    ASSERT_GT(first, 0);
    ASSERT_EQ(pdfRectangle(pdf, ZORVA_FILL, 0, 0, 10, 10), -1);
    ASSERT_EQ(pdfEndTemplate(pdf), -1);
    const uint32_t square = pdfSquareAnnotA(pdf, 0x00FFFF, 0xFF0000, 0, "", "", "", 100, 100, 200, 100, 1);
    ASSERT_GT(square, 0u);
    const int32_t ap = pdfCreateAnnotAP(pdf, square);
    ASSERT_GT(ap, 0);
    ASSERT_EQ(pdfRectangle(pdf, ZORVA_FILL, 0, 0, 200, 100), -1);
    ASSERT_EQ(pdfEndTemplate(pdf), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    const std::string one = Template(first).alias;
    const std::string two = Template(ap).alias;
    ASSERT_EQ(one, "Tpl1");
    ASSERT_EQ(two, "Tpl2");
    const std::string call = " q 1 0 0 1 100 100 cm /";

    const auto form = [](const std::string& name) {
        RForm f;
        f.Name = name;
        f.Content = "0 g";
        return f;
    };
    struct Case {
        const char* what;
        std::vector<RForm> forms;
        std::vector<std::string> images;
        uint64_t imported;  // bytes of the content that came from a source
        std::string content;
        int32_t page;
        bool hide;
        std::vector<std::string> names;  // of the forms afterwards
        std::string expected;            // content afterwards
    };
    const Case cases[] = {
        {"nothing held", {}, {}, 0, "/Tpl1 Do", 0, false, {one, two}, "/Tpl1 Do\n" + call + two + " Do Q"},
        {"a form holds Tpl1",
         {form("Tpl1")},
         {},
         0,
         "/Tpl1 Do /Tpl10 Do",
         0,
         false,
         {"Tpl1", "Tpl1_wt", two},
         "/Tpl1_wt Do /Tpl10 Do\n" + call + two + " Do Q"},
        {"Tpl1 and Tpl1_wt held",
         {form("Tpl1"), form("Tpl1_wt")},
         {},
         0,
         "/Tpl1 Do",
         0,
         false,
         {"Tpl1", "Tpl1_wt", "Tpl1_wt1", two},
         "/Tpl1_wt1 Do\n" + call + two + " Do Q"},
        {"an image holds Tpl1",
         {},
         {"Tpl1"},
         0,
         "/Tpl1 Do",
         0,
         false,
         {"Tpl1_wt", two},
         "/Tpl1_wt Do\n" + call + two + " Do Q"},
        {"the source's part keeps its name",
         {form("Tpl1")},
         {},
         9,
         "/Tpl1 Do\n/Tpl1 Do",
         0,
         false,
         {"Tpl1", "Tpl1_wt", two},
         "/Tpl1 Do\n/Tpl1_wt Do\n" + call + two + " Do Q"},
        {"the appearance renamed",
         {form("Tpl2")},
         {},
         0,
         "",
         0,
         false,
         {"Tpl2", one, "Tpl2_wt"},
         "\n" + call + "Tpl2_wt Do Q"},
        {"negative page", {}, {}, 0, "x", -1, false, {one, two}, "x"},
        {"hidden annotations", {}, {}, 0, "x", 0, true, {one, two}, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderBundle bundle;
        bundle.Forms = c.forms;
        for (const std::string& name : c.images) {
            RImage image;
            image.Name = name;
            bundle.Images.push_back(image);
        }
        bundle.ImportedContentLen = c.imported;
        bundle.HideAuthoredAnnots = c.hide;
        std::string content = c.content;
        AddWorkingTemplates(&Doc(), bundle, content, c.page);
        EXPECT_EQ(FormNames(bundle), c.names);
        EXPECT_EQ(content, c.expected);
    }
    RenderBundle untouched;
    std::string content = "x";
    AddWorkingTemplates(nullptr, untouched, content, 0);
    EXPECT_TRUE(untouched.Forms.empty());
    EXPECT_EQ(content, "x");
}

}  // namespace
