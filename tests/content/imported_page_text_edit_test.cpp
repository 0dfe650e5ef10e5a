// Replacing and deleting the text of pages imported whole: the page only
// places its template, so every edit has to reach the template and the
// forms it draws, and a save has to keep the edited forms. Judged by
// pdftotext and qpdf on the saved file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using namespace testsupport;

namespace {

std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
const uint16_t* Units(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

// Alpha on the page, Beta in a form the page draws, then Gamma: drawing
// order is Alpha, Beta, Gamma.
std::string NestedFormFile() {
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const std::string form = StreamObj(
        "/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
        "/Resources << /Font << /F1 5 0 R >> >>",
        "BT /F1 12 Tf 72 650 Td (Beta) Tj ET");
    return OnePagePdf(612, 792, "<< /Font << /F1 5 0 R >> /XObject << /Fx1 6 0 R >> >>",
                      "BT /F1 12 Tf 72 700 Td (Alpha) Tj ET /Fx1 Do BT /F1 12 Tf 72 600 Td (Gamma) Tj ET",
                      {font, form});
}

enum class Edit { Nth, FindReplace, DeleteArea, DeleteAll };

struct Case {
    const char* name;
    bool corpus;  // the corpus file (page, a form, a form inside it) instead of NestedFormFile
    Edit edit;
    int32_t n;                          // Nth: the string's number in drawing order
    const char* find;                   // FindReplace: the text searched
    const char* to;                     // Nth, FindReplace: the new text
    ZorvaBBox area;                     // DeleteArea
    std::vector<std::string> expected;  // pdftotext -raw words of the saved file
};

// Imports in whole, applies the edit to page 1 and saves; false when an
// export refuses.
bool EditAndSave(const Case& c, const std::string& in, const std::string& out, std::string& why) {
    void* pdf = pdfNewPDF();
    bool ok = false;
    if (pdfCreateNewPDFA(pdf, out.c_str()) != -1 || pdfOpenImportFileA(pdf, in.c_str(), 0, nullptr) != 0 ||
        pdfImportPDFFile(pdf) != 1) {
        why = "import";
    } else if (c.edit == Edit::Nth) {
        ok = pdfEditPage(pdf, 1) == -1 && pdfReplacePageTextNthA(pdf, c.n, c.to) == -1;
        if (!ok) why = "pdfReplacePageTextNthA";
        pdfEndPage(pdf);
    } else {
        void* ctx = psrCreateParserContext();
        ZorvaContent content{};
        ok = psrParsePage(pdf, ctx, nullptr, nullptr, 1, 0, nullptr, &content) == -1;
        if (!ok) why = "psrParsePage";
        if (ok && c.edit == Edit::FindReplace) {
            const std::u16string find = U16(c.find), to = U16(c.to);
            ZorvaFoundText hit{};
            ok = psrFindText(nullptr, ctx, nullptr, 0, nullptr, Units(find),
                             static_cast<uint32_t>(find.size()), &hit) == -1;
            if (!ok) why = "psrFindText";
            if (ok)
                ok = psrReplaceSelText(pdf, ctx, nullptr, &hit, Units(to), static_cast<int32_t>(to.size())) ==
                     -1;
            if (!ok && why.empty()) why = "psrReplaceSelText";
        } else if (ok) {
            ok = psrDeleteText(pdf, ctx, c.edit == Edit::DeleteArea ? &c.area : nullptr) == -1;
            if (!ok) why = "psrDeleteText";
        }
        if (ok && psrWriteToPage(pdf, ctx) != -1) ok = false, why = "psrWriteToPage";
        psrDeleteParserContext(&ctx);
    }
    if (pdfCloseFile(pdf) != -1) ok = false, why += " pdfCloseFile";
    pdfDeletePDF(pdf);
    return ok;
}

TEST(ImportedPageTextEdit, EditsReachTheTemplateAndTheFormsItDraws) {
    const std::string corpusFile = "qpdf/form-xobjects-some-resources1.pdf";
    const std::string corpus = CorpusPath(corpusFile);
    CorpusRows corpusRows;
    const std::vector<Case> cases = {
        // The n-th string counts the page's and the forms' in drawing order.
        {"nth string in the nested form", false, Edit::Nth, 1, "", "Zeta", {}, {"Alpha", "Zeta", "Gamma"}},
        {"nth string after the nested form", false, Edit::Nth, 2, "", "Zeta", {}, {"Alpha", "Beta", "Zeta"}},
        {"nth string in the template", false, Edit::Nth, 0, "", "Zeta", {}, {"Zeta", "Beta", "Gamma"}},
        {"find and replace in the template",
         false,
         Edit::FindReplace,
         0,
         "Gamma",
         "Delta",
         {},
         {"Alpha", "Beta", "Delta"}},
        {"find and replace in the nested form",
         false,
         Edit::FindReplace,
         0,
         "Beta",
         "Delta",
         {},
         {"Alpha", "Delta", "Gamma"}},
        // Beta's origin is (72, 650) on the page.
        {"delete in an area of the nested form",
         false,
         Edit::DeleteArea,
         0,
         "",
         "",
         {60, 640, 200, 660},
         {"Alpha", "Gamma"}},
        {"delete in an area of the template",
         false,
         Edit::DeleteArea,
         0,
         "",
         "",
         {60, 690, 200, 710},
         {"Beta", "Gamma"}},
        {"delete everything", false, Edit::DeleteAll, 0, "", "", {}, {}},
        {"corpus: replace in a form inside a form",
         true,
         Edit::FindReplace,
         0,
         "FX2",
         "FY2",
         {},
         {"Page", "FX1", "FY2"}},
        {"corpus: nth string in a form inside a form",
         true,
         Edit::Nth,
         2,
         "",
         "FZ2",
         {},
         {"Page", "FX1", "FZ2"}},
        {"corpus: delete everything", true, Edit::DeleteAll, 0, "", "", {}, {}},
    };
    TempDir dir;
    WriteFile(dir.Path("nested.pdf"), NestedFormFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.corpus && !corpusRows.Has({corpusFile})) continue;
        const std::string in = c.corpus ? corpus : dir.Path("nested.pdf");
        const std::string out = dir.Path("out.pdf");
        std::string why;
        EXPECT_TRUE(EditAndSave(c, in, out, why)) << why;
        std::string report;
        EXPECT_TRUE(QpdfCheckClean(out, &report)) << report;
        bool ok = false;
        const std::vector<std::string> words = PdftotextRawWords(out, 1, 1, &ok);
        if (!ok && !std::getenv("CI")) GTEST_SKIP() << "pdftotext cannot read the output";
        EXPECT_EQ(words, c.expected);
    }
    ZORVA_SKIP_CORPUS_ROWS(corpusRows);
}

// A form that shows its text in a composite font of its own: the new text
// must be written in that font's two-byte codes, found through its
// ToUnicode map, not as one byte a character.
TEST(ImportedPageTextEdit, ReplacedTextInAFormTakesTheFormsCompositeFont) {
    const std::string toUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
        "1 begincodespacerange <0000> <FFFF> endcodespacerange "
        "4 beginbfchar <0001> <0041> <0002> <0042> <0003> <0043> <0004> <0044> endbfchar "
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string pdf = OnePagePdf(
        612, 792, "<< /Font << /F1 5 0 R >> /XObject << /Fx1 6 0 R >> >>",
        "BT /F1 12 Tf 72 700 Td (Alpha) Tj ET /Fx1 Do",
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F0 7 0 R >> >>",
                   "BT /F0 12 Tf 72 650 Td <0001000200030004> Tj ET"),
         "<< /Type /Font /Subtype /Type0 /BaseFont /ArialMT /Encoding /Identity-H /DescendantFonts [8 0 R] "
         "/ToUnicode 9 0 R >>",
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ArialMT /CIDSystemInfo << /Registry (Adobe) "
         "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 10 0 R /DW 600 >>",
         StreamObj("", toUnicode),
         "<< /Type /FontDescriptor /FontName /ArialMT /Flags 32 /FontBBox [-665 -325 2000 1040] /ItalicAngle 0 "
         "/Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>"});
    TempDir dir;
    WriteFile(dir.Path("composite.pdf"), pdf);
    const Case c{"composite font in a form", false, Edit::FindReplace, 0, "BC", "CB", {}, {"Alpha", "ACBD"}};
    const std::string out = dir.Path("out.pdf");
    std::string why;
    EXPECT_TRUE(EditAndSave(c, dir.Path("composite.pdf"), out, why)) << why;
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(out, &report)) << report;
    bool ok = false;
    const std::vector<std::string> words = PdftotextRawWords(out, 1, 1, &ok);
    if (!ok && !std::getenv("CI")) GTEST_SKIP() << "pdftotext cannot read the output";
    EXPECT_EQ(words, c.expected);
}

}  // namespace
