// Page text of files imported whole (each page a template drawn by Do)
// against the same pages read from the import file, and against
// pdftotext -raw; the fonts whose codes or spaces a reader must read
// through their own CMap or program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/page_text_routes.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "support/type1_fixtures.h"
#include "zorva.h"

using namespace testsupport;

namespace {

// The letters of words, blanks dropped and sorted: the run-by-run walk gives
// strings, not words, so it is judged by what it shows.
std::string Letters(const std::vector<std::string>& words) {
    std::string all;
    for (const std::string& w : words) all += w;
    std::sort(all.begin(), all.end());
    return all;
}

// Page 1 of the file read in each way a host reads page text.
struct Routes {
    std::vector<std::string> importFile;  // pdfSplitPageTextW on the open import file
    std::vector<std::string> extract;     // pdfImportPDFFile, then pdfExtractText
    std::vector<std::string> split;       // pdfImportPDFFile, then pdfSplitPageTextW
    std::string walked;                   // pdfImportPDFFile, then pdfGetPageText, letters only
    std::string parsed;                   // pdfImportPDFFile, then pdfParseContent, letters only
};

// The letters pdfParseContent shows on the open page.
std::string ParsedLetters(void* pdf) {
    std::string shown;
    ZorvaParseInterface parser{};
    parser.showTextArrayW = [](void* user, const ZorvaTextRecordA*, const ZorvaMatrix*,
                               const ZorvaTextRecordW* records, int32_t count, int32_t, double) {
        for (int32_t i = 0; i < count; ++i)
            *static_cast<std::string*>(user) +=
                Utf16ToUtf8(records[i].text, static_cast<uint32_t>(std::max(records[i].length, 0))) + " ";
    };
    if (pdfParseContent(pdf, &shown, &parser) != -1) return {};
    return Letters(WordsOf(shown));
}

Routes ReadRoutes(const std::string& path) {
    Routes r;
    r.importFile = ImportFilePageWords(path);
    WithWholeImport(path, [&](void* pdf) {
        r.extract = ExtractTextWords(pdf, 1);
        r.split = SplitPageTextWords(pdf, 1);
        if (pdfEditPage(pdf, 1) != -1) return;
        ZorvaTextStack stack;
        std::vector<std::string> runs;
        if (pdfInitStack(pdf, &stack) == -1)
            while (pdfGetPageText(pdf, &stack) == -1)
                if (stack.recordsW && stack.recordCount > 0)
                    runs.push_back(Utf16ToUtf8(stack.recordsW[0].text,
                                               static_cast<uint32_t>(std::max(stack.recordsW[0].length, 0))));
        r.walked = Letters(WordsOf([&] {
            std::string joined;
            for (const std::string& s : runs) joined += s + " ";
            return joined;
        }()));
        r.parsed = ParsedLetters(pdf);
        pdfEndPage(pdf);
    });
    return r;
}

// A Type0 font whose embedded CMap reads one-byte codes, mapped to Unicode
// by a one-byte ToUnicode map: the CMap's codespace decides how long a code
// is, not the font's type.
std::string OneByteCMapFile() {
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
        "/CMapName /OneByte def /CMapType 1 def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "1 begincidrange <00> <FF> 0 endcidrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const std::string toUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CMapName /OneByteU def /CMapType 2 def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "1 beginbfrange <20> <7E> <0020> endbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    return OnePagePdf(612, 792, "<< /Font << /F1 5 0 R >> >>",
                      "BT /F1 12 Tf 72 700 Td (Codes of one byte each) Tj ET\n"
                      "BT /F1 12 Tf 72 680 Td (through an embedded CMap) Tj ET",
                      {"<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding 6 0 R "
                       "/DescendantFonts [7 0 R] /ToUnicode 8 0 R >>",
                       StreamObj("/Type /CMap /CMapName /OneByte "
                                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>",
                                 cmap),
                       "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica "
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                       "/FontDescriptor 9 0 R /DW 556 /CIDToGIDMap /Identity >>",
                       StreamObj("", toUnicode),
                       "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 "
                       "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                       "/CapHeight 700 /StemV 80 >>"});
}

// A simple font whose byte 0x20 draws a glyph 0.9 em wide that is no space
// (a subset numbering its glyphs from 0x20): words 0.3 em apart, shown by
// separate operators, are two words, as they are in a font whose space is
// a quarter em.
std::string WideByte20File() {
    std::string widths;
    for (int c = 32; c <= 126; ++c) widths += c == 32 ? "900 " : "500 ";
    return OnePagePdf(612, 792, "<< /Font << /F1 5 0 R >> >>",
                      "BT /F1 12 Tf 72 700 Td (Hello) Tj 33.6 0 Td (world) Tj ET\n"
                      "BT /F1 12 Tf 72 680 Td ( Wide) Tj 38.4 0 Td (glyph) Tj ET",
                      {"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Subset /FirstChar 32 /LastChar 126 "
                       "/Widths [" +
                           widths + "] /Encoding << /Differences [32 /W] >> /FontDescriptor 6 0 R >>",
                       "<< /Type /FontDescriptor /FontName /ABCDEF+Subset /Flags 32 "
                       "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                       "/CapHeight 700 /StemV 80 >>"});
}

// Letter spacing wider than a space inside one string, and a show that
// starts back over the one before it on the same line.
std::string SpacingFile() {
    return OnePagePdf(612, 792, "<< /Font << /F1 5 0 R >> >>",
                      "BT /F1 12 Tf 72 700 Td 5 Tc (spaced) Tj 0 Tc 0 -20 Td (plain text) Tj ET\n"
                      "BT /F1 12 Tf 72 640 Td (first) Tj -20 0 Td (back) Tj ET",
                      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// An embedded Type 1 program without /Encoding in the font dictionary: its
// own encoding puts h, e, l, o at A to D. Only the clear-text part matters
// to text; the encrypted part is a stand-in.
std::string BuiltInEncodingFile() {
    return OnePagePdf(
        612, 792, "<< /Font << /F1 5 0 R >> >>", "BT /F1 12 Tf 72 700 Td (ABCCD) Tj ET",
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Builtin /FirstChar 65 /LastChar 68 "
         "/Widths [556 556 222 556] /FontDescriptor 6 0 R >>",
         "<< /Type /FontDescriptor /FontName /Builtin /Flags 4 "
         "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
         "/CapHeight 700 /StemV 80 /FontFile 7 0 R >>",
         Type1EncodingProgramObj("Builtin", "dup 65 /h put\ndup 66 /e put\ndup 67 /l put\ndup 68 /o put\n")});
}

// A Type 3 font whose glyph names are its own (sq, tri, box) beside
// standard ones (a, b) and no ToUnicode map: its own names read as the
// code's WinAnsi character, standard names as what they name.
std::string Type3NamesFile() {
    std::string widths;
    for (int c = 32; c <= 98; ++c) widths += "500 ";
    return OnePagePdf(612, 792, "<< /Font << /F1 5 0 R >> >>", "BT /F1 12 Tf 72 700 Td (Cab DEF) Tj ET",
                      {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 600] "
                       "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /sq 6 0 R /tri 6 0 R /box 6 0 R "
                       "/a 6 0 R /b 6 0 R /space 6 0 R >> /Encoding << /Type /Encoding "
                       "/Differences [32 /space 67 /sq /tri /box /b 97 /a /b] >> /FirstChar 32 /LastChar 98 "
                       "/Widths [" +
                           widths + "] >>",
                       StreamObj("", "500 0 0 0 400 600 d1 0 0 400 600 re f")});
}

}  // namespace

// Whole-file import makes every page a template; every text route enters
// it and reads what the import file's page says.
TEST(ImportedPageText, EveryRouteReadsTheTemplatesOfAWholeImport) {
    // Generated files must read as pdftotext reads them, word for word;
    // corpus files as closely as the corpus test asks of them on the whole.
    struct Case {
        const char* name;
        std::string path;
        bool exact = true;
    };
    TempDir dir;
    WriteFile(dir.Path("one-byte-cmap.pdf"), OneByteCMapFile());
    WriteFile(dir.Path("wide-byte-20.pdf"), WideByte20File());
    WriteFile(dir.Path("spacing.pdf"), SpacingFile());
    WriteFile(dir.Path("built-in-encoding.pdf"), BuiltInEncodingFile());
    WriteFile(dir.Path("type3-names.pdf"), Type3NamesFile());
    std::vector<Case> cases = {{"Type0 font with a one-byte CMap", dir.Path("one-byte-cmap.pdf")},
                               {"0x20 glyph 0.9 em wide", dir.Path("wide-byte-20.pdf")},
                               {"letter spacing and a jump back", dir.Path("spacing.pdf")},
                               {"Type 1 built-in encoding", dir.Path("built-in-encoding.pdf")},
                               {"Type 3 names of its own", dir.Path("type3-names.pdf")}};
    CorpusRows corpusRows;
    for (const char* file :
         {"podofo/Acrobat_SignatureCreationQuickKeyAll.pdf", "podofo/PDFUA-Ref-2-02_Invoice.pdf",
          "podofo/TextExtraction1.pdf", "qpdf/form-filled-with-atril.pdf"}) {
        if (corpusRows.Has({file})) cases.push_back({file, CorpusPath(file), false});
    }
    for (const Case& c : cases) {
        bool ok = false;
        const std::vector<std::string> reference = PdftotextRawWords(c.path, 1, 1, &ok);
        if (!ok) {
            if (std::getenv("CI")) ADD_FAILURE() << "pdftotext cannot read " << c.name;
            continue;
        }
        const Routes r = ReadRoutes(c.path);
        ASSERT_FALSE(reference.empty()) << c.name;
        if (c.exact) {
            std::vector<std::string> ours = r.importFile, theirs = reference;
            std::sort(ours.begin(), ours.end());
            std::sort(theirs.begin(), theirs.end());
            EXPECT_EQ(ours, theirs) << c.name;
        } else {
            EXPECT_GE(BagOfWordsAgreement(r.importFile, reference).Ratio(), 0.9) << c.name;
        }
        EXPECT_EQ(r.extract, r.importFile) << c.name << ": pdfExtractText after whole-file import";
        EXPECT_EQ(r.split, r.importFile) << c.name << ": pdfSplitPageTextW after whole-file import";
        // The content walks see the page's own content; page text adds what
        // displayed annotations show (filled fields), so on corpus forms the
        // walked letters are a part of the page text's.
        const std::string letters = Letters(r.importFile);
        if (c.exact) {
            EXPECT_EQ(r.walked, letters) << c.name << ": pdfGetPageText after whole-file import";
            EXPECT_EQ(r.parsed, letters) << c.name << ": pdfParseContent after whole-file import";
        } else {
            EXPECT_TRUE(std::includes(letters.begin(), letters.end(), r.walked.begin(), r.walked.end()))
                << c.name << ": pdfGetPageText after whole-file import";
            EXPECT_TRUE(std::includes(letters.begin(), letters.end(), r.parsed.begin(), r.parsed.end()))
                << c.name << ": pdfParseContent after whole-file import";
            EXPECT_GE(r.walked.size() * 10, letters.size() * 9) << c.name;
        }
    }
    ZORVA_SKIP_CORPUS_ROWS(corpusRows);
}

// Replacing the first shown string of a page imported whole changes the
// string its template shows; the saved file says so to pdftotext.
TEST(ImportedPageText, ReplacingTextEntersTheTemplate) {
    TempDir dir;
    WriteFile(dir.Path("in.pdf"), OnePagePdf(612, 792, "<< /Font << /F1 5 0 R >> >>",
                                             "BT /F1 12 Tf 72 700 Td (Hello) Tj 0 -20 Td (world) Tj ET",
                                             {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, dir.Path("out.pdf").c_str()), -1);
    ASSERT_EQ(pdfOpenImportFileA(pdf, dir.Path("in.pdf").c_str(), 0, nullptr), 0);
    ASSERT_EQ(pdfImportPDFFile(pdf), 1);
    ASSERT_EQ(pdfEditPage(pdf, 1), -1);
    ZorvaTextStack stack;
    ASSERT_EQ(pdfInitStack(pdf, &stack), -1);
    EXPECT_EQ(pdfReplacePageTextA(pdf, "Goodbye", &stack), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    EXPECT_EQ(WordsOf(Utf16ToUtf8(pdfSplitPageTextW(pdf, 1))),
              (std::vector<std::string>{"Goodbye", "world"}));
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);
    bool ok = false;
    const std::vector<std::string> words = PdftotextRawWords(dir.Path("out.pdf"), 1, 1, &ok);
    if (!ok && !std::getenv("CI")) GTEST_SKIP() << "pdftotext cannot read the output";
    EXPECT_EQ(words, (std::vector<std::string>{"Goodbye", "world"}));
}
