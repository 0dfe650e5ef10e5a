// Tables drawn onto pages, judged by independent readers (qpdf, poppler)
// and by the pixels of pages rendered by poppler and by the library.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "drawing/table_support.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "text/text_output.h"
#include "zorva.h"

using namespace testsupport;
using tabletest::At;
using tabletest::TableDoc;

namespace {

bool ToolsMissing(const std::vector<std::string>& tools) {
    for (const std::string& tool : tools) {
        if (RunTool({tool, "-v"}).status == -1) {
            if (std::getenv("CI") && std::string(std::getenv("CI")) == "true") ADD_FAILURE() << tool << " missing";
            return true;
        }
    }
    return false;
}

std::string Layout(const std::string& path) { return RunTool({"pdftotext", "-layout", path, "-"}).output; }

void SetText(void* t, int row, int col, const std::u16string& text) {
    tblSetCellTextW(t, row, col, 0, 0, reinterpret_cast<const uint16_t*>(text.c_str()), 0);
}

// A 4-column table of `rows` rows of 20 points whose cells read r<row>c<col>.
void* GridTable(void* pdf, int rows) {
    void* t = tblCreateTable(pdf, 0, 4, 400, 20);
    tblSetFontSize(t, 10);
    tblAddRows(t, rows, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c) {
            const std::string s = "r" + std::to_string(r) + "c" + std::to_string(c);
            tblSetCellTextA(t, r, c, 0, 0, s.c_str(), 0);
        }
    return t;
}

bool Dark(const tabletest::Rgb3& p) { return p.r >= 0 && p.r < 110 && p.g < 110 && p.b < 110; }

}  // namespace

// 120 rows over pages of 700 points: every cell once and in row order, a
// clean file, and the header background and a grid line where they belong
// in both poppler's and the library's rendering.
TEST(TablePages, LongTableContinuesPageByPage) {
    if (ToolsMissing({"pdftotext", "pdftoppm", "qpdf"})) GTEST_SKIP() << "poppler or qpdf missing";
    TempDir dir;
    const std::string path = dir.Path("long.pdf");
    TableDoc doc(path);
    void* t = GridTable(doc.pdf, 120);
    tblSetGridWidth(t, 2, 2);
    tblSetColor(t, 0, 0, 0, 0, 0xCC8800);  // header cell: red 0x00, green 0x88, blue 0xCC
    int pages = 1;
    for (;;) {
        ASSERT_GT(tblDrawTable(t, 50, 50, 700), 0.0f) << pdfGetErrorMessage(doc.pdf);
        if (tblHaveMore(t) != -1) break;
        pdfEndPage(doc.pdf);
        pdfAppend(doc.pdf);
        ++pages;
    }
    EXPECT_EQ(pages, 4);  // 35 rows of 20 points fit 700
    pdfEndPage(doc.pdf);
    const Picture own = tabletest::RenderOwn(doc.pdf, 1, dir.Path("own.bmp"));
    ASSERT_EQ(pdfCloseFile(doc.pdf), -1);
    tblDeleteTable(&t);

    EXPECT_TRUE(QpdfCheckClean(path));
    std::vector<std::string> seen;
    const std::string text = Layout(path);
    const std::regex cell("r[0-9]+c[0-9]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), cell); it != std::sregex_iterator(); ++it)
        seen.push_back(it->str());
    std::vector<std::string> expected;
    for (int r = 0; r < 120; ++r)
        for (int c = 0; c < 4; ++c) expected.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
    EXPECT_EQ(seen, expected);

    Picture poppler;
    ASSERT_TRUE(RenderPagePoppler(path, 1, 72, poppler));
    ASSERT_GT(own.width, 0);
    for (const Picture* p : std::vector<const Picture*>{&poppler, &own}) {
        const auto header = At(*p, 140, 53);  // inside cell (0, 0), right of its text
        EXPECT_NEAR(header.r, 0x00, 16);
        EXPECT_NEAR(header.g, 0x88, 16);
        EXPECT_NEAR(header.b, 0xCC, 16);
        EXPECT_TRUE(Dark(At(*p, 150, 110)) || Dark(At(*p, 149, 110)));  // line between columns 0 and 1
        const auto inside = At(*p, 190, 115);                            // a cell without background
        EXPECT_GT(inside.r + inside.g + inside.b, 700);
    }
}

// The row cursor: heights that fit a limit, and a table drawn on over
// calls with a limit, then again from its start.
TEST(TableRowCursor, StopsBeforeTheRowThatPassesTheLimit) {
    struct Case {
        std::vector<float> heights;
        float limit;
        std::vector<float> draws;  // results of successive calls
        std::vector<int> more;     // tblHaveMore after each call
    };
    const Case cases[] = {
        {{20, 20, 20}, 45, {40, 20, 40}, {-1, 0, -1}},
        {{20, 20}, 10, {20, 20}, {-1, 0}},  // the first row of a call is drawn however tall
        {{20, 30, 40}, 0, {90, 90}, {0, 0}},
    };
    for (const Case& c : cases) {
        TableDoc doc("", false);
        void* t = tblCreateTable(doc.pdf, 0, 2, 200, 20);
        for (float h : c.heights) tblAddRow(t, h);
        for (size_t i = 0; i < c.draws.size(); ++i) {
            EXPECT_FLOAT_EQ(tblDrawTable(t, 50, 700, c.limit), c.draws[i]) << "limit " << c.limit << " call " << i;
            EXPECT_EQ(tblHaveMore(t), c.more[i]) << "limit " << c.limit << " call " << i;
        }
        tblDeleteTable(&t);
    }
    void* t = tblCreateTable(nullptr, 0, 1, 100, 10);
    for (float h : {20.f, 30.f, 40.f}) tblAddRow(t, h);
    int32_t last = -7;
    EXPECT_EQ(tblGetFirstRow(t), 0);
    EXPECT_FLOAT_EQ(tblGetNextHeight(t, &last, 55), 50);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(tblGetNextRow(t), 1);
    EXPECT_EQ(tblGetNextRow(t), 2);
    EXPECT_EQ(tblGetNextRow(t), -1);
    tblDeleteTable(&t);
}

// What poppler reads back from small tables: spans over a page break,
// columns that widen to unwrapped text, line breaks, and a table nested
// in itself.
TEST(TableText, CellsReadBackAsDrawn) {
    if (ToolsMissing({"pdftotext"})) GTEST_SKIP() << "pdftotext missing";
    struct Case {
        const char* name;
        void (*build)(void* t);
        float limit;
        std::vector<std::string> lines;  // non-blank lines of pdftotext -layout, blanks squeezed
    };
    const Case cases[] = {
        {"a row span reaching the next page covers its cell there",
         [](void* t) {
             tblAddRows(t, 6, 20);
             tblSetCellTextA(t, 4, 0, 0, 0, "span", 0);
             tblSetColOrRowSpan(t, 4, 0, 2, 0);
             tblSetCellTextA(t, 5, 0, 0, 0, "hidden", 0);
             tblSetCellTextA(t, 5, 1, 0, 0, "shown", 0);
         },
         100,
         {"span", "shown"}},
        {"flag 4 widens the column and keeps the text on one line",
         [](void* t) {
             tblAddRow(t, 20);
             tblSetColWidth(t, 0, 30);
             tblSetCellTextA(t, 0, 0, 0, 0, "one long line of text", 0);
             tblSetFlags(t, 0, 0, 4);
         },
         0,
         {"one long line of text"}},
        {"CR, LF and CR LF each break a line",
         [](void* t) {
             tblAddRow(t, 60);
             tblSetCellTextA(t, 0, 0, 0, 0, "alpha\r\nbeta\rgamma\ndelta", 0);
         },
         0,
         {"alpha", "beta", "gamma", "delta"}},
        {"a table nested in itself is drawn once",
         [](void* t) {
             tblAddRow(t, 30);
             tblSetCellTextA(t, 0, 0, 0, 0, "outer", 0);
             tblSetCellTable(t, 0, 1, 0, 0, t);
         },
         0,
         {"outer"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.Path("t.pdf");
        {
            TableDoc doc(path);
            void* t = tblCreateTable(doc.pdf, 0, 2, 200, 20);
            tblSetFontSize(t, 10);
            c.build(t);
            tblDrawTable(t, 50, 50, c.limit);
            while (tblHaveMore(t) == -1) {
                pdfEndPage(doc.pdf);
                pdfAppend(doc.pdf);
                tblDrawTable(t, 50, 50, c.limit);
            }
            doc.Close();
            tblDeleteTable(&t);
        }
        std::vector<std::string> lines;
        for (const std::string& line : SplitLines(Layout(path))) {
            const std::string squeezed = SqueezeBlanks(line);
            if (!squeezed.empty()) lines.push_back(squeezed);
        }
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// The widened column stays wide after the call.
TEST(TableText, WidenedColumnPersists) {
    TableDoc doc("");
    void* t = tblCreateTable(doc.pdf, 0, 1, 30, 20);
    tblAddRow(t, 20);
    tblSetCellTextA(t, 0, 0, 0, 0, "one long line of text", 0);
    tblSetFlags(t, 0, 0, 4);
    tblDrawTable(t, 50, 50, 0);
    // Helvetica at 12 points (the document's size): 1,000 units of that
    // text's standard widths are well over 30 points.
    EXPECT_GT(tblGetTableWidth(t), 90.0f);
    tblDeleteTable(&t);
}

// Top-down coordinates hold again after a draw: text written next at y 100
// lands 100 points below the top.
TEST(TableText, TopDownCoordinatesHoldAfterTheCall) {
    if (ToolsMissing({"pdftotext"})) GTEST_SKIP() << "pdftotext missing";
    TempDir dir;
    const std::string path = dir.Path("coords.pdf");
    {
        TableDoc doc(path);
        void* t = GridTable(doc.pdf, 2);
        tblDrawTable(t, 50, 300, 0);
        pdfSetFontA(doc.pdf, "Helvetica", 0, 0, 10);
        pdfWriteTextA(doc.pdf, "after", 50, 100);
        doc.Close();
        tblDeleteTable(&t);
    }
    bool found = false;
    for (const BBoxWord& w : PdftotextBBoxWords(path, 1)) {
        if (w.text == "r0c0") {
            EXPECT_NEAR(w.yMin, 303, 4);
        }
        if (w.text != "after") continue;
        found = true;
        EXPECT_NEAR(w.yMin, 100, 4);
    }
    EXPECT_TRUE(found);
}

// Colours from tblSetColorEx: the background of kind 0 (1, 0.5, 0 is
// 0x000080FF) and the text colour of kind 5 at a glyph pixel.
TEST(TableColors, BackgroundAndTextColourShow) {
    if (ToolsMissing({"pdftoppm"})) GTEST_SKIP() << "pdftoppm missing";
    TempDir dir;
    const std::string path = dir.Path("colors.pdf");
    {
        TableDoc doc(path);
        void* t = tblCreateTable(doc.pdf, 0, 2, 400, 60);
        tblAddRow(t, 60);
        const float orange[] = {1.0f, 0.5f, 0.0f};
        const float red[] = {1.0f, 0.0f, 0.0f};
        EXPECT_EQ(tblSetColorEx(t, 0, 0, 0, orange, 3), -1);
        EXPECT_EQ(tblSetColorEx(t, 0, 1, 5, red, 3), -1);
        tblSetFontSize(t, 40);
        tblSetCellTextA(t, 0, 1, 0, 0, "MMM", 0);
        pdfSetFillColor(doc.pdf, 0);
        tblDrawTable(t, 50, 50, 0);
        doc.Close();
        tblDeleteTable(&t);
    }
    Picture p;
    ASSERT_TRUE(RenderPagePoppler(path, 1, 72, p));
    const auto bg = At(p, 100, 80);
    EXPECT_NEAR(bg.r, 255, 2);
    EXPECT_NEAR(bg.g, 128, 2);
    EXPECT_NEAR(bg.b, 0, 2);
    int redPixels = 0, blackPixels = 0;
    for (int y = 55; y < 105; ++y)
        for (int x = 255; x < 440; ++x) {
            const auto px = At(p, x, y);
            if (px.r > 200 && px.g < 60 && px.b < 60) ++redPixels;
            if (px.r < 60 && px.g < 60 && px.b < 60) ++blackPixels;
        }
    EXPECT_GT(redPixels, 100);
    EXPECT_LT(blackPixels, 40);  // only the borders' corners, no black glyphs
}

// Cell text in UTF-16 and in Windows-1252 comes back from poppler as the
// host gave it.
TEST(TableText, UnicodeAndWindows1252TextComeBack) {
    if (ToolsMissing({"pdftotext"})) GTEST_SKIP() << "pdftotext missing";
    TempDir dir;
    const std::string path = dir.Path("text.pdf");
    {
        TableDoc doc(path);
        void* t = tblCreateTable(doc.pdf, 0, 2, 400, 30);
        tblAddRow(t, 30);
        EXPECT_EQ(tblSetFontA(t, 0, 0, "DejaVu Sans", 0), -1);
        SetText(t, 0, 0, u"\u0141\u00F3d\u017A \u20AC");
        tblSetCellTextA(t, 0, 1, 0, 0, "\x80 \xE9t\xE9", 0);
        tblDrawTable(t, 50, 50, 0);
        doc.Close();
        tblDeleteTable(&t);
    }
    const std::string text = SqueezeBlanks(Layout(path));
    EXPECT_EQ(text, "\xC5\x81\xC3\xB3""d\xC5\xBA \xE2\x82\xAC \xE2\x82\xAC \xC3\xA9t\xC3\xA9");
}

// Tables reach a font by the style value of the host: weight bits or the
// bold and italic bits.
TEST(TableText, FontStylesPickTheStandardFaces) {
    if (ToolsMissing({"pdffonts"})) GTEST_SKIP() << "pdffonts missing";
    const std::pair<uint32_t, const char*> cases[] = {
        {2, "Helvetica-Bold"},         {1, "Helvetica-Oblique"}, {3, "Helvetica-BoldOblique"},
        {0x25800000, "Helvetica-Bold"}, {0x00400002, "Helvetica"},
    };
    for (const auto& [style, face] : cases) {
        TempDir dir;
        const std::string path = dir.Path("f.pdf");
        {
            TableDoc doc(path);
            pdfSetFontA(doc.pdf, "Courier", 0, 0, 10);
            void* t = tblCreateTable(doc.pdf, 0, 1, 200, 20);
            tblAddRow(t, 20);
            EXPECT_EQ(tblSetFontA(t, -1, -1, "Helvetica", style), -1);
            tblSetCellTextA(t, 0, 0, 0, 0, "x", 0);
            tblDrawTable(t, 50, 50, 0);
            doc.Close();
            tblDeleteTable(&t);
        }
        bool found = false;
        for (const FontRow& row : PdfFonts(path)) found = found || row.name == face;
        EXPECT_TRUE(found) << "style 0x" << std::hex << style << " wants " << face;
    }
}

// A cut in a word too wide for its line falls between characters, never
// inside a surrogate pair.
TEST(TableWrap, CutsKeepSurrogatePairsWhole) {
    DocWithPage doc;
    pdfSetFontA(doc.h, "Helvetica", 0, 0, 10);
    const std::u16string word = u"\U0001D400\U0001D401\U0001D402";
    int32_t lines = 0;
    const std::u16string wrapped =
        DocOf(doc.h).Part<zorva::TextOutput>().WrapTextToWidth(word, 1, u"|", true, lines);
    EXPECT_EQ(wrapped, u"\U0001D400|\U0001D401|\U0001D402");
    EXPECT_EQ(lines, 3);
}
