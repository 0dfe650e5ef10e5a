// Text of simple fonts without a ToUnicode map read through their glyph
// names (the whole standard glyph list, or the names an embedded program
// gives its codes) on every route a host reads page text by, judged by
// pdftotext; codes that name nothing never come out as control characters;
// and the fonts of a document are read once for all its pages and routes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/font_text_cache.h"
#include "foundation/unicode_text.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "support/type1_fixtures.h"
#include "zorva.h"

using namespace testsupport;

namespace {

std::string Utf8(const uint16_t* p, size_t n) {
    if (!p || n == 0) return {};
    return zorva::utf8_from_u16(std::u16string_view(reinterpret_cast<const char16_t*>(p), n));
}

std::string Utf8(const uint16_t* p) {
    size_t n = 0;
    while (p && p[n]) ++n;
    return Utf8(p, n);
}

std::vector<std::string> Sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

// Page text through a parser context of the open document.
std::string PsrText(void* pdf, int32_t page) {
    void* ctx = psrCreateParserContext();
    std::string text;
    ZorvaContent content{};
    const uint16_t* out = nullptr;
    int32_t length = 0;
    if (ctx && psrParsePage(pdf, ctx, nullptr, nullptr, page, 0, nullptr, &content) == -1 &&
        psrExtractText(nullptr, ctx, 0, nullptr, &out, &length) == -1)
        text = Utf8(out, static_cast<size_t>(std::max(length, 0)));
    psrDeleteParserContext(&ctx);
    return text;
}

// The words of one page on each route, by route name.
std::vector<std::pair<std::string, std::vector<std::string>>> RouteWords(const std::string& path,
                                                                         int32_t page) {
    std::vector<std::pair<std::string, std::vector<std::string>>> routes;
    void* pdf = pdfNewPDF();
    if (pdfCreateNewPDFA(pdf, "") == -1 && pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr) == 0)
        routes.emplace_back("import file, split text", WordsOf(Utf8(pdfSplitPageTextW(pdf, page))));
    pdfDeletePDF(pdf);
    for (bool asPages : {true, false}) {
        pdf = pdfNewPDF();
        if (pdfCreateNewPDFA(pdf, "") == -1) {
            if (asPages) pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
            if (pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr) == 0 && pdfImportPDFFile(pdf) > 0) {
                const std::string how = asPages ? "imported as pages, " : "imported whole, ";
                routes.emplace_back(how + "split text", WordsOf(Utf8(pdfSplitPageTextW(pdf, page))));
                routes.emplace_back(how + "parser context", WordsOf(PsrText(pdf, page)));
            }
        }
        pdfDeletePDF(pdf);
    }
    return routes;
}

// A symbol font of no program, no ToUnicode map and no base encoding whose
// /Differences name codes below 0x20 with names beyond the Windows-1252
// ones; each code stands alone, 40 points from the next.
std::string NamedSymbolsFile() {
    return OnePagePdf(612, 792, "<< /Font << /F1 5 0 R >> >>",
                      "BT /F1 12 Tf 72 700 Td (\\017) Tj 40 0 Td (\\020) Tj 40 0 Td (\\021) Tj 40 0 Td "
                      "(\\022) Tj 40 0 Td (\\023) Tj ET",
                      {"<< /Type /Font /Subtype /Type1 /BaseFont /NamedSymbols /FirstChar 15 /LastChar 19 "
                       "/Widths [500 500 500 500 500] /Encoding << /Type /Encoding /Differences "
                       "[15 /bullet /arrowright /twosuperior /uni2023 /u2660] >> /FontDescriptor 6 0 R >>",
                       "<< /Type /FontDescriptor /FontName /NamedSymbols /Flags 4 "
                       "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                       "/CapHeight 700 /StemV 80 >>"});
}

// A symbol font whose embedded Type 1 program, and no /Encoding of the
// font dictionary, puts a bullet at code 15 as typeset manuals do.
std::string ProgramBulletFile() {
    return OnePagePdf(612, 792, "<< /Font << /F1 5 0 R /F2 8 0 R >> >>",
                      "BT /F1 12 Tf 72 700 Td (\\017) Tj /F2 12 Tf 20 0 Td (First) Tj ET\n"
                      "BT /F1 12 Tf 72 680 Td (!) Tj /F2 12 Tf 20 0 Td (Second) Tj ET",
                      {"<< /Type /Font /Subtype /Type1 /BaseFont /Sym /FirstChar 15 /LastChar 33 "
                       "/Widths [500 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 500] /FontDescriptor 6 0 R >>",
                       "<< /Type /FontDescriptor /FontName /Sym /Flags 4 "
                       "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                       "/CapHeight 700 /StemV 80 /FontFile 7 0 R >>",
                       Type1EncodingProgramObj("Sym", "dup 15 /bullet put\ndup 33 /arrowright put\n"),
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

// Codes of a symbol font that name nothing it knows: an unknown name, a
// uni name of a control code and no name at all, among letters.
std::string UnnamedCodesFile() {
    return OnePagePdf(612, 792, "<< /Font << /F1 5 0 R >> >>",
                      "BT /F1 12 Tf 72 700 Td (AB\\017\\020\\021CD) Tj ET",
                      {"<< /Type /Font /Subtype /Type1 /BaseFont /Unnamed /Encoding << /Differences "
                       "[15 /glyph15 /uni0010] >> /FontDescriptor 6 0 R >>",
                       "<< /Type /FontDescriptor /FontName /Unnamed /Flags 4 "
                       "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                       "/CapHeight 700 /StemV 80 >>"});
}

// Three pages showing text in one font, object 6, whose ToUnicode map
// turns A, B, C into x, y, z; a fourth page uses the same name for another
// font that maps A to q.
std::string SharedFontFile() {
    PdfObjects file;
    file.Add("<< /Type /Catalog /Pages 2 0 R >>");
    file.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 9 0 R] /Count 4 >>");
    for (int page = 0; page < 3; ++page)
        file.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents " +
                 std::to_string(10 + page) + " 0 R /Resources << /Font << /F1 6 0 R >> >> >>");
    file.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Mapped /ToUnicode 7 0 R >>");  // 6
    file.Add(StreamObj("", "3 beginbfchar <41> <0078> <42> <0079> <43> <007A> endbfchar"));
    file.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Other /ToUnicode 14 0 R >>");  // 8
    file.Add(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 13 0 R "
        "/Resources << /Font << /F1 8 0 R >> >> >>");  // 9
    for (const char* text : {"(AB) Tj", "(BC) Tj", "(CA) Tj", "(A) Tj"})
        file.Add(StreamObj("", std::string("BT /F1 12 Tf 50 200 Td ") + text + " ET"));
    file.Add(StreamObj("", "1 beginbfchar <41> <0071> endbfchar"));  // 14
    return file.Bytes();
}

}  // namespace

// Names of the whole glyph list and the uni/u forms, and the names an
// embedded program gives its codes, read as pdftotext reads them.
TEST(FontTextReuse, GlyphNamesGiveTheirCharactersOnEveryRoute) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"names beyond Windows-1252 at codes below 0x20", NamedSymbolsFile()},
                          {"a bullet the embedded program names", ProgramBulletFile()}};
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Path("in.pdf");
        WriteFile(path, c.bytes);
        bool ok = false;
        const std::vector<std::string> reference = PdftotextRawWords(path, 1, 1, &ok);
        if (!ok) {
            if (std::getenv("CI")) ADD_FAILURE() << "pdftotext cannot read " << c.name;
            continue;
        }
        ASSERT_FALSE(reference.empty()) << c.name;
        const auto routes = RouteWords(path, 1);
        EXPECT_EQ(routes.size(), 5u) << c.name;
        for (const auto& [route, words] : routes)
            EXPECT_EQ(Sorted(words), Sorted(reference)) << c.name << ", " << route;
    }
}

// A code whose glyph has no character adds nothing: no control character
// takes its place, and the letters around it stay.
TEST(FontTextReuse, CodesWithoutACharacterAreNoControlCharacters) {
    TempDir dir;
    const std::string path = dir.Path("in.pdf");
    WriteFile(path, UnnamedCodesFile());
    const auto routes = RouteWords(path, 1);
    EXPECT_EQ(routes.size(), 5u);
    for (const auto& [route, words] : routes) {
        std::string all;
        for (const std::string& w : words) all += w;
        EXPECT_EQ(all, "ABCD") << route;
    }
}

// Every page and route of a document reads its fonts from one reading:
// the shared font's map is parsed once for three pages read by the split
// text and by a parser context; another font of the same name on a later
// page speaks for that page; a page list change makes the font lists anew.
TEST(FontTextReuse, FontsAreReadOncePerDocument) {
    const std::string bytes = SharedFontFile();
    TempDir dir;
    const std::string path = dir.Path("in.pdf");
    WriteFile(path, bytes);
    bool ok = false;
    std::vector<std::vector<std::string>> reference;
    for (int page = 1; page <= 4; ++page) reference.push_back(PdftotextRawWords(path, page, page, &ok));
    if (!ok && !std::getenv("CI")) GTEST_SKIP() << "pdftotext cannot read the file";
    ASSERT_EQ(reference[0], (std::vector<std::string>{"xy"}));

    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
    ASSERT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    ASSERT_EQ(pdfImportPDFFile(pdf), 4);
    const zorva::FontTextCache& cache = DocOf(pdf).Part<zorva::FontTextCache>();
    for (int round = 0; round < 2; ++round) {
        for (int32_t page = 1; page <= 4; ++page) {
            const auto& expected = reference[static_cast<size_t>(page - 1)];
            EXPECT_EQ(WordsOf(Utf8(pdfSplitPageTextW(pdf, page))), expected) << "page " << page;
            EXPECT_EQ(WordsOf(PsrText(pdf, page)), expected) << "page " << page;
        }
    }
    EXPECT_EQ(cache.MapsParsed(), 2u);         // one per font
    EXPECT_EQ(cache.DecoderListsBuilt(), 1u);  // one per font name

    ASSERT_EQ(pdfDeletePage(pdf, 1), 3);
    EXPECT_EQ(WordsOf(PsrText(pdf, 3)), reference[3]);
    EXPECT_EQ(cache.DecoderListsBuilt(), 2u);
    EXPECT_EQ(cache.MapsParsed(), 2u);
    pdfDeletePDF(pdf);

    // The import file's pages read their fonts once as well.
    pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    ASSERT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    for (int32_t page = 1; page <= 4; ++page)
        EXPECT_EQ(WordsOf(Utf8(pdfSplitPageTextW(pdf, page))), reference[static_cast<size_t>(page - 1)])
            << "import file page " << page;
    EXPECT_EQ(DocOf(pdf).Part<zorva::FontTextCache>().FontsRead(), 2u);
    EXPECT_EQ(DocOf(pdf).Part<zorva::FontTextCache>().MapsParsed(), 2u);
    pdfDeletePDF(pdf);
}
