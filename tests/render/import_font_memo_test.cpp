// Font records of an import file's pages built once per font object: a
// font object named twice, or by the next page, is not read again, and
// what comes from the memo is the record reading it would give. Another
// import file with the same object numbers gets its own fonts, also once
// the files are closed and their pages read their fonts from the pool.

#include "render/assembly/import_font_memo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/doc.h"
#include "fonts/type1_program.h"
#include "reader/pdf_fixture.h"
#include "render/assembly/document_page_render.h"
#include "render/assembly/import_page_fonts.h"
#include "render/assembly/render_file.h"
#include "render/font_page_fixture.h"
#include "support/doc_access.h"
#include "support/import_access.h"
#include "zorva.h"

namespace {

using namespace zorva;
using fontpage::Stream;

const std::string kUrw = "/usr/share/fonts/type1/urw-base35/";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Type 1 program as a /FontFile stream with its three lengths.
std::string Type1Stream(const std::string& pfb) {
    std::string program;
    int32_t l1 = 0, l2 = 0, l3 = 0;
    if (!ParsePFA(ReadFile(pfb), program, l1, l2, l3)) return {};
    return Stream("/Length1 " + std::to_string(l1) + " /Length2 " + std::to_string(l2) + " /Length3 " +
                      std::to_string(l3),
                  program);
}

// A page of two lines of text in font object 5, named /A and /B, and a
// direct host font /C; objects 5 to 7 are the font, its descriptor and
// its program.
std::string TextPage(const std::string& programFile, const std::string& baseFont, int32_t width) {
    const std::string content = "BT /A 36 Tf 8 60 Td (Ag) Tj /B 36 Tf 0 -40 Td (gA) Tj /C 20 Tf (x) Tj ET";
    return fixture::BuildPdf({
                                 "<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R"
                                 " /Resources << /Font << /A 5 0 R /B 5 0 R /C << /Subtype /Type1"
                                 " /BaseFont /Courier >> >> >> >>",
                                 Stream("", content),
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont +
                                     " /FirstChar 65 /LastChar 65 /Widths [" + std::to_string(width) +
                                     "] /FontDescriptor 6 0 R >>",
                                 "<< /Type /FontDescriptor /FontName /" + baseFont + " /FontFile 7 0 R >>",
                                 Type1Stream(programFile),
                             })
        .bytes;
}

class ImportFontMemoTest : public testsupport::ImportDocTest {
protected:
    RenderBundle Read() {
        RenderBundle bundle;
        AddImportPageFonts(&Doc(), 0, bundle, nullptr, false);
        return bundle;
    }
    ImportFontMemo& Memo() { return Doc().Part<ImportFontMemo>(); }
};

void ExpectSameFont(const RFont& a, const RFont& b) {
    EXPECT_EQ(a.Family, b.Family);
    EXPECT_EQ(a.HasOutlines, b.HasOutlines);
    EXPECT_EQ(a.FillsByIndex, b.FillsByIndex);
    EXPECT_EQ(a.FirstChar, b.FirstChar);
    EXPECT_EQ(a.Widths, b.Widths);
    EXPECT_EQ(a.Advances, b.Advances);
    EXPECT_EQ(a.CodeToGID, b.CodeToGID);
    ASSERT_EQ(a.Glyphs.size(), b.Glyphs.size());
    for (size_t c = 0; c < a.Glyphs.size(); ++c) {
        ASSERT_EQ(a.Glyphs[c].size(), b.Glyphs[c].size()) << c;
        for (size_t k = 0; k < a.Glyphs[c].size(); ++k) {
            ASSERT_EQ(a.Glyphs[c][k].size(), b.Glyphs[c][k].size()) << c;
            for (size_t i = 0; i < a.Glyphs[c][k].size(); ++i) {
                EXPECT_EQ(a.Glyphs[c][k][i].x, b.Glyphs[c][k][i].x);
                EXPECT_EQ(a.Glyphs[c][k][i].y, b.Glyphs[c][k][i].y);
            }
        }
    }
    ASSERT_FALSE(a.Program.Empty());
    ASSERT_FALSE(b.Program.Empty());
    EXPECT_EQ(*a.Program.Bytes, *b.Program.Bytes);
}

// The font object named /A and /B is read once: /B and every later read
// copy the record, under their own names. The direct dictionary /C is
// read every time and never kept.
TEST_F(ImportFontMemoTest, AFontObjectIsReadOncePerImportFile) {
    Open(TextPage(kUrw + "NimbusSans-Regular.t1", "NimbusSans-Regular", 700));
    const RenderBundle first = Read();
    ASSERT_EQ(first.Fonts.size(), 3u);
    EXPECT_EQ(Memo().Count(), 1u);
    EXPECT_EQ(first.Fonts[0].Name, "A");
    EXPECT_EQ(first.Fonts[1].Name, "B");
    EXPECT_EQ(first.Fonts[2].Name, "C");
    EXPECT_TRUE(first.Fonts[0].HasOutlines);
    EXPECT_EQ(first.Fonts[0].Widths, std::vector<int32_t>{700});
    ExpectSameFont(first.Fonts[0], first.Fonts[1]);
    const RenderBundle again = Read();
    ASSERT_EQ(again.Fonts.size(), 3u);
    EXPECT_EQ(Memo().Count(), 1u);
    EXPECT_EQ(again.Fonts[0].Name, "A");
    ExpectSameFont(first.Fonts[0], again.Fonts[0]);
    EXPECT_EQ(again.Fonts[2].Family, first.Fonts[2].Family);
}

// A second import file whose font has the same object numbers but another
// program and widths reads its own font, and draws exactly as it does in
// a document that never saw the first file.
TEST_F(ImportFontMemoTest, AnotherImportFileWithTheSameNumbersGetsItsOwnFonts) {
    const std::string sans = TextPage(kUrw + "NimbusSans-Regular.t1", "NimbusSans-Regular", 700);
    const std::string roman = TextPage(kUrw + "NimbusRoman-Regular.t1", "NimbusRoman-Regular", 300);
    auto render = [](TRuzuvAduDoc& doc) {
        int32_t width = 0, height = 0;
        std::string rgb, why;
        EXPECT_TRUE(RenderImportPageToRGB(doc, 0, width, height, 144, rgb, why)) << why;
        return rgb;
    };
    Open(sans);
    const std::string sansPixels = render(Doc());
    ASSERT_FALSE(sansPixels.empty());
    EXPECT_EQ(Memo().Count(), 1u);
    Open(roman);
    const RenderBundle bundle = Read();
    ASSERT_EQ(bundle.Fonts.size(), 3u);
    EXPECT_EQ(bundle.Fonts[0].Widths, std::vector<int32_t>{300});
    const std::string romanPixels = render(Doc());

    const std::unique_ptr<void, void (*)(void*)> other(pdfNewPDF(), [](void* pdf) {
        if (pdf) pdfDeletePDF(pdf);
    });
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(pdfCreateNewPDFA(other.get(), ""), -1);
    TRuzuvAduDoc& fresh = testsupport::DocOf(other.get());
    ASSERT_TRUE(testsupport::OpenImportBytes(fresh, roman));
    RenderBundle own;
    AddImportPageFonts(&fresh, 0, own, nullptr, false);
    ASSERT_EQ(own.Fonts.size(), 3u);
    ExpectSameFont(bundle.Fonts[0], own.Fonts[0]);
    EXPECT_EQ(romanPixels, render(fresh));
    EXPECT_NE(romanPixels, sansPixels);
}

// Pages imported as pages from two files with the same object numbers,
// the files closed: the pages of the first file share one font record, the
// second file's page has its own, and every page draws exactly as it does
// when nothing was kept before it.
TEST_F(ImportFontMemoTest, ClosedImportFilesKeepOneRecordPerPooledFont) {
    const std::string sans = TextPage(kUrw + "NimbusSans-Regular.t1", "NimbusSans-Regular", 700);
    const std::string roman = TextPage(kUrw + "NimbusRoman-Regular.t1", "NimbusRoman-Regular", 300);
    auto importAll = [&](const std::string& bytes, int32_t times) {
        ASSERT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
        for (int32_t i = 0; i < times; ++i) ASSERT_GT(pdfImportPDFFile(pdf), 0);
        pdfCloseImportFile(pdf);
    };
    importAll(sans, 2);
    importAll(roman, 1);
    const int32_t pages = pdfGetPageCount(pdf);
    ASSERT_GE(pages, 3);
    auto render = [&](int32_t index) {
        DocPageRenderArgs args;
        args.outW = 200;
        args.outH = 200;
        return RenderDocumentPage(Doc(), index, args);
    };
    std::vector<std::string> kept;
    for (int32_t i = pages - 3; i < pages; ++i) kept.push_back(render(i));
    EXPECT_EQ(Memo().Count(), 2u);
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_FALSE(kept[i].empty()) << i;
        Memo().OnReset();
        EXPECT_EQ(kept[i], render(pages - 3 + static_cast<int32_t>(i))) << i;
    }
    EXPECT_EQ(kept[0], kept[1]);
    EXPECT_NE(kept[0], kept[2]);
}

}  // namespace
