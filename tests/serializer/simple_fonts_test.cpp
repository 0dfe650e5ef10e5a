// Documents with text in the standard fonts, judged by qpdf and poppler.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/doc_access.h"
#include "support/oracle.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::DocOf;
using testsupport::RunTool;
using testsupport::TempDir;

// Writes text in the standard fonts through the exported calls and checks the closed file with
// qpdf, pdffonts, pdftotext and rendered pixels. The fixture opens a document on a temporary path
// before each test, and the tests add pages, close the file and only then run the tools on it. One
// test covers font names and placement modes, one covers encoding differences and a second
// document on the same handle, and one puts a Type 1 program straight into the font tables. Where
// dictionary entries matter, qpdf first rewrites the file in its plain form and Squeezed flattens
// the line breaks.
struct FontLine {
    const char* family;
    // The word 0x2BC00001 has the italic bit but not bit 2, and its row still expects
    // Times-BoldItalic, so there the upper bits carry the boldness.
    int32_t style;  // style word: 1 italic, 2 bold
    const char* base;
};

// Each standard text font, by base name or by a common alias.
const FontLine kTextFonts[] = {
    {"Helvetica", 0, "Helvetica"},         {"Arial", 2, "Helvetica-Bold"},
    {"Helvetica", 1, "Helvetica-Oblique"}, {"Arial MT", 3, "Helvetica-BoldOblique"},
    {"Times New Roman", 0, "Times-Roman"}, {"Times", 2, "Times-Bold"},
    {"Times-Roman", 1, "Times-Italic"},    {"times new roman", 0x2BC00001, "Times-BoldItalic"},
    {"Courier New", 0, "Courier"},         {"Courier", 2, "Courier-Bold"},
    {"Courier-New", 1, "Courier-Oblique"}, {"Courier-BoldOblique", 0, "Courier-BoldOblique"},
};

// Trailing blanks go, and so does the form feed pdftotext puts after each page, which would
// otherwise count as a line of its own. Leading blanks stay.
std::vector<std::string> NonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\f' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Text with every run of blanks and line breaks reduced to one blank.
std::string Squeezed(const std::string& text) {
    // A run at the very start also leaves one blank, so "\n a\n\nb" becomes " a b". Searches that
    // begin with a blank rely on separators surviving this way.
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank)
            out += c;
        else if (out.empty() || out.back() != ' ')
            out += ' ';
    }
    return out;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Dark pixels of a page region in points from the top-left corner at 72 dpi.
int DarkPixels(const std::string& pdf, int page, int x0, int y0, int x1, int y1) {
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> px;
    // A failed rendering gives -1, which fails each "greater than" check on the count.
    if (!testsupport::RenderPage(pdf, page, 72, w, h, px)) return -1;
    int dark = 0;
    // The right and bottom edges are exclusive, and the region is clipped to the rendered page.
    for (int y = y0; y < y1 && y < h; ++y)
        for (int x = x0; x < x1 && x < w; ++x) {
            const auto& p = px[static_cast<size_t>(y) * w + x];
            // The three channels add up to 765 for white, so a sum below 384 means an average
            // under 128.
            if (p.r + p.g + p.b < 384) ++dark;
        }
    return dark;
}

class StandardFontDocument : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.Path("fonts.pdf");
        pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, path.c_str());
    }
    // Runs after a failed ASSERT too, so the handle is released on that path as well.
    void TearDown() override { pdfDeletePDF(pdf); }
    std::string Tool(const std::vector<std::string>& argv) {
        const auto result = RunTool(argv);
        // A failing tool is recorded, but its output is still returned and the test carries on.
        EXPECT_EQ(result.status, 0) << argv[0] << ": " << result.output;
        return result.output;
    }

    TempDir dir;
    std::string path;
    void* pdf = nullptr;
};

TEST_F(StandardFontDocument, EveryStandardFontAndPlacementReadsBack) {
    // Page 1: one line per text font, with Windows-1252 characters.
    ASSERT_EQ(pdfAppend(pdf), -1);
    std::vector<std::string> expected;
    double y = 800;
    int n = 0;
    for (const FontLine& f : kTextFonts) {
        ASSERT_GE(pdfSetFontA(pdf, f.family, f.style, 0, 11), 1) << f.family;
        // A hex escape takes in all hex digits that follow it, so the blanks after \xE9 and \x80
        // are needed. \x93 can stand directly before "ok" because "o" is no hex digit.
        const std::string line = "Line " + std::to_string(++n) + " " + f.base + ": caf\xE9 \x80 5 \x93ok\x94";
        switch (n % 3) {
            case 0:
                ASSERT_EQ(pdfWriteTextA(pdf, line.c_str(), 40, y), -1);
                break;
            case 1:
                ASSERT_EQ(pdfWriteTextExA(pdf, line.c_str(), static_cast<int32_t>(line.size()), 40, y), -1);
                break;
            default: {
                std::u16string wide;
                // Going through uint8_t keeps \xE9 at 0x00E9 where char is signed; a direct cast
                // would give 0xFFE9.
                for (char c : line) wide += static_cast<char16_t>(static_cast<uint8_t>(c));
                // Windows-1252 and Unicode agree on 0xE9 but not on these three codes, so they are
                // mapped by hand to the euro sign and the curly quotes.
                for (char16_t& u : wide) {
                    if (u == 0x80) u = 0x20AC;
                    if (u == 0x93) u = 0x201C;
                    if (u == 0x94) u = 0x201D;
                }
                ASSERT_EQ(pdfWriteTextW(pdf, reinterpret_cast<const uint16_t*>(wide.c_str()), 40, y), -1);
            }
        }
        expected.push_back("Line " + std::to_string(n) + " " + f.base +
                           ": caf\u00E9 \u20AC 5 \u201Cok\u201D");
        y -= 24;
    }
    ASSERT_EQ(pdfEndPage(pdf), -1);

    // Page 2: the two symbolic fonts, large.
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_GE(pdfSetFontA(pdf, "Symbol", 0, 0, 40), 1);
    ASSERT_EQ(pdfWriteTextA(pdf, "abgd", 50, 700), -1);
    ASSERT_GE(pdfSetFontA(pdf, "Wingdings", 0, 0, 40), 1);
    ASSERT_EQ(pdfWriteTextA(pdf, "nnnn", 50, 500), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);

    // Page 3: the other placement modes.
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_GE(pdfSetFontA(pdf, "Helvetica", 0, 0, 14), 1);
    // Scales by 1.5 and puts the origin at (300, 750), so the 14-point text comes out 21 points
    // high.
    const double matrix[6] = {1.5, 0, 0, 1.5, 300, 750};
    ASSERT_EQ(pdfWriteTextMatrixA(pdf, matrix, "Matrix line"), -1);
    ASSERT_TRUE(DocOf(pdf).Part<TextOutput>().WriteTextJustifiedA(300, 650, {"Justified", "words"}, 12));
    ASSERT_EQ(pdfWriteAngleTextA(pdf, "Rotated line", 90, 100, 300), -1);
    ASSERT_EQ(pdfDrawTextArcA(pdf, "ARC", 0, 400, 300, 60, 90), 1);
    // Switched on only now, so the lines written earlier stay without an underline.
    ASSERT_EQ(pdfSetTextUnderline(pdf, 1), 1);
    ASSERT_EQ(pdfWriteTextA(pdf, "Underlined", 300, 550), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    // pdffonts: every base font once, unembedded, with its encoding.
    const std::string fonts = Squeezed(Tool({"pdffonts", path}));
    for (const FontLine& f : kTextFonts)
        EXPECT_TRUE(Contains(fonts, std::string(" ") + f.base + " Type 1 WinAnsi no no no "))
            << f.base << fonts;
    EXPECT_TRUE(Contains(fonts, " Symbol Type 1 Symbol no no no ")) << fonts;
    EXPECT_TRUE(Contains(fonts, " ZapfDingbats Type 1 ZapfDingbats no no no ")) << fonts;

    // Comparing whole lists also fails on a missing, extra or reordered line.
    EXPECT_EQ(NonEmptyLines(Tool({"pdftotext", "-f", "1", "-l", "1", path, "-"})), expected);
    EXPECT_EQ(NonEmptyLines(Tool({"pdftotext", "-f", "2", "-l", "2", path, "-"}))[0],
              "\u03B1\u03B2\u03B3\u03B4");
    const std::string modes = Tool({"pdftotext", "-f", "3", "-l", "3", path, "-"});
    for (const char* text : {"Matrix line", "Justified words", "Underlined", "Rotated line"})
        EXPECT_NE(modes.find(text), std::string::npos) << text << "\n" << modes;

    // Rendered: each line and mode leaves ink where it was placed.
    EXPECT_GT(DarkPixels(path, 1, 40, 30, 300, 45), 50);     // first line
    EXPECT_GT(DarkPixels(path, 1, 40, 294, 300, 309), 50);   // last line
    EXPECT_GT(DarkPixels(path, 2, 50, 110, 200, 150), 100);  // Symbol
    EXPECT_GT(DarkPixels(path, 2, 50, 310, 200, 350), 100);  // ZapfDingbats
    EXPECT_GT(DarkPixels(path, 3, 300, 70, 420, 92), 50);    // matrix text
    EXPECT_GT(DarkPixels(path, 3, 85, 440, 102, 545), 50);   // rotated upwards from (100, 300)
    EXPECT_GT(DarkPixels(path, 3, 330, 470, 420, 560), 20);  // arc above its centre (400, 300)
    // The baseline at 550 is row 292 and "Underlined" has no descenders, so ink in rows 292 to 294
    // comes from the line.
    EXPECT_GT(DarkPixels(path, 3, 300, 292, 380, 295), 20);  // the underline below "Underlined"
}

TEST_F(StandardFontDocument, DifferencesAndResetTables) {
    // The first document's fonts must not reach the second one.
    pdfAppend(pdf);
    pdfSetFontA(pdf, "Courier", 0, 0, 12);
    pdfWriteTextA(pdf, "gone", 50, 50);
    pdfEndPage(pdf);
    // Starts the second document on the same handle without closing the first. The handle value 1
    // expected below shows that font numbering starts again.
    pdfCreateNewPDFA(pdf, path.c_str());
    pdfAppend(pdf);
    const int32_t times = pdfSetFontA(pdf, "Times-Roman", 0, 0, 12);
    ASSERT_EQ(times, 1);
    for (const auto& [code, glyph] : {std::pair{65, "a"}, {66, "b"}, {70, "c"}})
        ASSERT_EQ(pdfSetFontEncodingDiffA(pdf, times, code, glyph), -1);
    pdfWriteTextA(pdf, "ABF", 50, 700);
    pdfEndPage(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::string fonts = Tool({"pdffonts", path});
    EXPECT_EQ(fonts.find("Courier"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Times-Roman"), std::string::npos) << fonts;
    EXPECT_EQ(NonEmptyLines(Tool({"pdftotext", path, "-"})), std::vector<std::string>{"abc"});
    const std::string qdf = dir.Path("qdf.pdf");
    // The qdf form leaves streams uncompressed, and without object streams the dictionaries stand
    // as readable text in the file.
    Tool({"qpdf", "--qdf", "--object-streams=disable", path, qdf});
    const std::string plain = Squeezed(testsupport::ReadFile(qdf));
    // Codes 65 and 66 are consecutive and share one starting number; 70 leaves a gap and needs its
    // own.
    EXPECT_TRUE(Contains(plain, "/BaseEncoding /WinAnsiEncoding /Differences [ 65 /a /b 70 /c ]")) << plain;
}

TEST_F(StandardFontDocument, Type1ProgramsAreEmbeddedWhole) {
    Type1FontEntry program;
    program.program = "%!PS-AdobeFont-1.0: Demo\nBINARYtrailer";
    // The lengths cut the program in three: 25 bytes up to and including the line break, 6 for
    // "BINARY" and 7 for "trailer", 38 in all.
    program.length1 = 25;
    program.length2 = 6;
    program.length3 = 7;
    program.fontName = "Demo-Regular";
    // The first code lies above the last, an empty range, which is why the expected /Widths array
    // has no entries.
    program.firstChar = 66;
    program.lastChar = 65;
    TRuzuvAduDoc& doc = DocOf(pdf);
    doc.Part<DocFonts>().tables.type1Fonts.push_back(program);
    FontEntry entry;
    entry.alias = "F1";
    entry.name = "Demo-Regular";
    // This handle is the 1 passed to pdfSetFontFlags and pdfChangeFont, while type1Index points at
    // the program pushed above.
    entry.handle = 1;
    entry.type1Index = 0;
    doc.Part<DocFonts>().tables.fonts.push_back(entry);
    pdfSetFontFlags(pdf, 1, 0, 0, 0, 1, 0, 0, 0);
    pdfAppend(pdf);
    ASSERT_EQ(pdfChangeFont(pdf, 1), -1);
    ASSERT_EQ(pdfWriteTextA(pdf, "AB", 50, 50), -1);
    pdfEndPage(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1);

    const std::string qdf = dir.Path("qdf.pdf");
    Tool({"qpdf", "--qdf", "--object-streams=disable", path, qdf});
    const std::string plain = Squeezed(testsupport::ReadFile(qdf));
    // /Flags 97 is 64 + 32 + 1: italic, nonsymbolic and fixed pitch in a PDF font descriptor.
    for (const char* part :
         {"/BaseFont /Demo-Regular", "/Widths [ ]", "/Flags 97", "/FontBBox [ -100 -250 1000 900 ]",
          "/Length1 25", "/Length2 6", "/Length3 7", "BINARYtrailer"})
        EXPECT_TRUE(Contains(plain, part)) << part << "\n" << plain;
}

}  // namespace
