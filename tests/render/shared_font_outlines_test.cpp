// The flattened outlines of a font are held once, by the font memo and by
// every page bundle that names the font: a bundle handed out keeps drawing
// the same after the memo and the render-resource cache dropped theirs,
// and a record whose outlines are edited takes its own copy, so neither
// the memo nor another bundle sees the change.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/page.h"
#include "fonts/type1_program.h"
#include "images/page_render_seam.h"
#include "reader/pdf_fixture.h"
#include "render/assembly/document_page_render.h"
#include "render/assembly/import_font_memo.h"
#include "render/cache/render_cache.h"
#include "render/font_page_fixture.h"
#include "support/doc_access.h"
#include "support/import_access.h"
#include "zorva.h"

namespace {

using namespace zorva;
using fontpage::Stream;

constexpr int32_t kOut = 200;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A page drawing "Ag" in an embedded Type 1 font (object 5), whose
// outlines the bundle holds flattened; text render mode 1 strokes them.
std::string OutlinePage() {
    std::string program;
    int32_t l1 = 0, l2 = 0, l3 = 0;
    if (!ParsePFA(ReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"), program, l1, l2, l3))
        return {};
    const std::string content = "BT /A 48 Tf 8 40 Td (Ag) Tj 1 Tr 0 -30 Td (gA) Tj ET";
    return fixture::BuildPdf({
                                 "<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R"
                                 " /Resources << /Font << /A 5 0 R >> >> >>",
                                 Stream("", content),
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular"
                                 " /FontDescriptor 6 0 R >>",
                                 "<< /Type /FontDescriptor /FontName /NimbusSans-Regular /FontFile 7 0 R >>",
                                 Stream("/Length1 " + std::to_string(l1) + " /Length2 " + std::to_string(l2) +
                                            " /Length3 " + std::to_string(l3),
                                        program),
                             })
        .bytes;
}

class SharedFontOutlinesTest : public testsupport::ImportDocTest {
protected:
    // Two pages of the same file imported as pages, the file closed: both
    // name one pooled font dictionary.
    void ImportTwice() {
        const std::string bytes = OutlinePage();
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
        ASSERT_GT(pdfImportPDFFile(pdf), 0);
        ASSERT_GT(pdfImportPDFFile(pdf), 0);
        pdfCloseImportFile(pdf);
        first = pdfGetPageCount(pdf) - 2;
        ASSERT_GE(first, 0);
    }
    struct Page {
        std::shared_ptr<const std::string> content;
        std::shared_ptr<const RenderBundle> bundle;
    };
    Page Assemble(int32_t index) {
        Page p;
        EXPECT_TRUE(AssembleRenderResourcesCached(Doc(), index, {}, false, false, p.content, p.bundle));
        return p;
    }
    std::string Draw(int32_t index, const Page& p) {
        const TRuzuvAduPage* page = Doc().content.pages[static_cast<size_t>(index)].get();
        return RenderWithView(*p.content, page->width, page->height, kOut, kOut, *p.bundle,
                              WholePageView(Doc(), index));
    }
    std::string DrawAlone(int32_t index) {
        DocPageRenderArgs args;
        args.outW = args.outH = kOut;
        return RenderDocumentPage(Doc(), index, args);
    }
    static const RFont& FontA(const Page& p) {
        for (const RFont& f : p.bundle->Fonts)
            if (f.Name == "A") return f;
        ADD_FAILURE() << "no font A";
        return p.bundle->Fonts.front();
    }
    void DropKeptCopies() {
        Doc().Part<ImportFontMemo>().OnReset();
        Doc().Part<RenderResourceCache>().Invalidate();
    }
    int32_t first = 0;
};

// Both pages' bundles hold the font's one outline table; with the memo and
// the cache emptied, each held bundle still draws what a page rendered
// alone from scratch draws, and so does a bundle built again.
TEST_F(SharedFontOutlinesTest, HeldBundlesDrawTheSameAfterTheKeptCopiesAreDropped) {
    ImportTwice();
    const Page a = Assemble(first), b = Assemble(first + 1);
    ASSERT_TRUE(a.bundle && b.bundle && a.content);
    ASSERT_FALSE(FontA(a).Glyphs.empty());
    EXPECT_TRUE(FontA(a).Glyphs.SharesWith(FontA(b).Glyphs));
    const std::string drawn = Draw(first, a);
    ASSERT_EQ(drawn.size(), size_t{kOut} * kOut * 3);
    EXPECT_NE(drawn, std::string(drawn.size(), '\xff'));

    DropKeptCopies();
    EXPECT_EQ(Draw(first, a), drawn);
    EXPECT_EQ(Draw(first + 1, b), drawn);
    EXPECT_EQ(DrawAlone(first), drawn);
    const Page again = Assemble(first);
    EXPECT_FALSE(FontA(again).Glyphs.SharesWith(FontA(a).Glyphs));
    EXPECT_EQ(Draw(first, again), drawn);
}

// A copy of a handed-out record whose outlines are edited gets its own
// table: the bundle it came from, the memo's record and the next page's
// bundle keep the font's own outlines and draw as before.
TEST_F(SharedFontOutlinesTest, EditingACopiedRecordLeavesTheSharedOutlines) {
    ImportTwice();
    const Page a = Assemble(first);
    ASSERT_TRUE(a.bundle);
    const std::string drawn = Draw(first, a);
    const RGlyphTable::Table original(FontA(a).Glyphs.begin(), FontA(a).Glyphs.end());
    ASSERT_GT(original.size(), size_t{'A'});
    ASSERT_FALSE(original['A'].empty());

    RFont copy = FontA(a);
    ASSERT_TRUE(copy.Glyphs.SharesWith(FontA(a).Glyphs));
    for (RGlyphOutline& glyph : copy.Glyphs.Edit())
        for (RGlyphContour& contour : glyph)
            for (RGlyphPt& p : contour) p.x = p.x * 2 + 50;
    EXPECT_FALSE(copy.Glyphs.SharesWith(FontA(a).Glyphs));
    EXPECT_NE(copy.Glyphs['A'][0][0].x, original['A'][0][0].x);

    Doc().Part<RenderResourceCache>().Invalidate();  // the next bundle comes from the memo's record
    const Page b = Assemble(first + 1);
    for (const Page* p : {&a, &b}) {
        const RGlyphTable& kept = FontA(*p).Glyphs;
        ASSERT_EQ(kept.size(), original.size());
        for (size_t c = 0; c < original.size(); ++c) {
            ASSERT_EQ(kept[c].size(), original[c].size()) << c;
            for (size_t k = 0; k < original[c].size(); ++k) {
                ASSERT_EQ(kept[c][k].size(), original[c][k].size()) << c;
                for (size_t i = 0; i < original[c][k].size(); ++i) {
                    EXPECT_EQ(kept[c][k][i].x, original[c][k][i].x);
                    EXPECT_EQ(kept[c][k][i].y, original[c][k][i].y);
                }
            }
        }
    }
    EXPECT_TRUE(FontA(b).Glyphs.SharesWith(FontA(a).Glyphs));
    EXPECT_EQ(Draw(first + 1, b), drawn);
}

}  // namespace
