// Static XFA forms rendered into pages through the exports, as qpdf,
// pdfinfo, pdftotext, pdftoppm and pikepdf read the result.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "xfa/xfa_engine.h"
#include "xfa/xfa_form_support.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::ReadFile;
using testsupport::RunPython;
using testsupport::RunTool;
using testsupport::Start;

using xfatest::AddPacket;
using xfatest::Fixture;

// Records named "row" with a label and a price, under list/body.
std::string RowData(const char* root, int rows) {
    // The rows sit inside a body element under the element named by root, so a template binds them
    // by those two names. Rows count from 1 and each price ends in .5: row 20 becomes "Item 20"
    // with price 20.5. With rows at 0 the body is simply empty.
    std::string xml = "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><";
    xml += root;
    xml += "><body>";
    for (int i = 1; i <= rows; ++i)
        xml += "<row><label>Item " + std::to_string(i) + "</label><price>" + std::to_string(i) + ".5</price></row>";
    return xml + "</body></" + root + "></xfa:data></xfa:datasets>";
}

// What one render gave: pages is the answer of pdfRenderXFAForm and counted the answer of
// pdfXFAFormPageCount taken beforehand. Both can hold a negative error code, so tests compare them
// with a number before reading the file.
struct Rendered {
    std::string path;
    int32_t pages = 0;
    int32_t counted = 0;
};

// Renders the packets into a new document saved at `path`.
Rendered Render(const testsupport::TempDir& dir, const std::string& name, const std::string& templ,
                const std::string& data, uint32_t renderMode = 0) {
    // The expectations in this helper do not stop it, so a failed render still returns a Rendered.
    // Callers that go on to read the page assert on pages first.
    Rendered r;
    r.path = dir.Path(name + ".pdf");
    PdfHandle pdf(Start::kDocument, r.path);
    AddPacket(pdf.h, "template", templ);
    // An empty string means no datasets packet at all, which is not the same as a packet without
    // content. Tests that only need the template's own values use this.
    if (!data.empty()) AddPacket(pdf.h, "datasets", data);
    EXPECT_EQ(pdfSetXFARenderMode(pdf.h, renderMode), 0);
    // Counting comes first, and the page count must still be 0 after it: asking for the number of
    // pages may not add any to the document. The render then runs on a document that has already
    // been laid out once for counting.
    r.counted = pdfXFAFormPageCount(pdf.h);
    EXPECT_EQ(pdfGetPageCount(pdf.h), 0);
    r.pages = pdfRenderXFAForm(pdf.h);
    // This also catches a negative code, since a page count cannot equal it.
    EXPECT_EQ(pdfGetPageCount(pdf.h), r.pages);
    // A successful close answers -1 here. It has to come before the qpdf check, because that tool
    // reads the finished file from disk.
    EXPECT_EQ(pdfCloseFile(pdf.h), -1);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(r.path, &report)) << report;
    return r;
}

// "W x H" of every page as pdfinfo reports them.
std::vector<std::string> PageSizes(const std::string& path) {
    // pdfinfo prints one size line per page only when given a page range. The range ends at 1000,
    // so sizes of later pages would not be listed.
    const std::string info = RunTool({"pdfinfo", "-f", "1", "-l", "1000", path}).output;
    std::vector<std::string> sizes;
    // The number of blanks varies with the width of the page number, hence the repeated spaces in
    // the pattern. The match stops at "pts", which leaves out a paper name such as "(letter)"
    // behind it.
    const std::regex line(R"(Page +\d+ size: +([\d.]+ x [\d.]+) pts)");
    for (auto it = std::sregex_iterator(info.begin(), info.end(), line); it != std::sregex_iterator(); ++it)
        sizes.push_back((*it)[1].str());
    return sizes;
}

// A last of 0 passes no end page, so the text runs to the end of the file. The final "-" sends the
// text to standard output, where RunTool picks it up.
std::string LayoutText(const std::string& path, int first = 1, int last = 0) {
    std::vector<std::string> argv = {"pdftotext", "-layout", "-enc", "UTF-8", "-f", std::to_string(first)};
    if (last > 0) argv.insert(argv.end(), {"-l", std::to_string(last)});
    argv.insert(argv.end(), {path, "-"});
    return RunTool(argv).output;
}

// The texts appear in this order in the page text.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& words) {
    // Each search starts behind the end of the previous hit, so a word listed twice must really
    // occur twice, as "Continued" does in the two-area case. The assertion leaves only this
    // helper; the calling test carries on.
    size_t at = 0;
    for (const std::string& w : words) {
        const size_t found = text.find(w, at);
        ASSERT_NE(found, std::string::npos) << "\"" << w << "\" after offset " << at << " in:\n" << text;
        at = found + w.size();
    }
}

// Runs each fixture through Render and checks the counted pages, the rendered pages, the page
// sizes and the order of the texts. The texts are read over the whole file, so the order also
// shows which rows fall before and after a page's footer.
TEST(XfaRender, FixturesPaginateAndShowTheirValues) {
    struct Case {
        const char* name;
        std::string templ;
        std::string data;
        int32_t pages;
        std::vector<std::string> sizes;
        std::vector<std::string> texts;  // in order, over the whole file
    };
    const std::string letter = "612 x 792";
    // The blank after "Item 1 " and the newline in "Item 1\n" keep the search from stopping at
    // Item 10 or Item 100. In the two-area case the footers split the 45 rows: 1 to 19 before
    // "Page 1 of 3", 20 to 37 before "Page 2 of 3", and 38 to 45 on the last page, that is 19 + 18
    // + 8. A price of 1.5 in the data must show as 1.50.
    const std::vector<Case> cases = {
        {"positioned", Fixture("positioned.template.xml"), Fixture("positioned.datasets.xml"), 1, {letter},
         {"Order summary", "Customer", "Zoë Müller", "Total", "$1,234.50", "Note", "Café au lait, 3 €"}},
        {"repeated", Fixture("repeated.template.xml"), RowData("list", 100), 5, std::vector<std::string>(5, letter),
         {"Item 1 ", "1.50", "Item 20 ", "20.50", "Item 21 ", "Item 100", "100.50"}},
        {"table", Fixture("table.template.xml"), Fixture("table.datasets.xml"), 1, {letter},
         {"Article", "Origin", "Crème brûlée", "Zürich €"}},
        {"twoareas", Fixture("twoareas.template.xml"), RowData("report", 45), 3,
         {letter, "595.276 x 841.89", "595.276 x 841.89"},
         {"Item 1\n", "Item 19\n", "Page 1 of 3", "Continued", "Item 20\n", "Item 37\n", "Page 2 of 3", "Continued",
          "Item 38\n", "Item 45\n"}},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered r = Render(dir, c.name, c.templ, c.data);
        EXPECT_EQ(r.pages, c.pages);
        EXPECT_EQ(r.counted, c.pages);
        EXPECT_EQ(PageSizes(r.path), c.sizes);
        ExpectInOrder(LayoutText(r.path), c.texts);
    }
}

// A pixel of a 24-bit BMP as the engine's own renderer writes it.
testsupport::Rgb BmpPixel(const std::string& bmp, int x, int y) {
    // Reads four bytes, lowest first, whatever the byte order of the machine. The step through
    // unsigned char matters: a byte of 0x80 or more in a signed char would otherwise spread its
    // sign over the upper bits.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bmp[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
    };
    // 54 bytes are the 14-byte file header and the 40-byte info header. Anything shorter has no
    // size fields to read, and the reads below do not check their offsets themselves.
    if (bmp.size() < 54) return {};
    const uint32_t offset = u32(10), width = u32(18), height = u32(22);
    // BMP rows are padded to a multiple of four bytes. A width of 595 needs 1785 bytes and takes
    // 1788; a width of 612 needs 1836 and takes no padding.
    const size_t stride = (width * 3 + 3) / 4 * 4;
    // Rows are stored from the bottom up, so y = 0, the top of the picture, is the last row in the
    // file.
    const size_t at = offset + (height - 1 - static_cast<uint32_t>(y)) * stride + static_cast<size_t>(x) * 3;
    if (at + 3 > bmp.size()) return {};
    // The file stores blue, green, red; the result is turned round to red, green, blue so it
    // compares directly with the pixels from pdftoppm.
    return {static_cast<unsigned char>(bmp[at + 2]), static_cast<unsigned char>(bmp[at + 1]),
            static_cast<unsigned char>(bmp[at])};
}

// One word with its edges in points. A default box is all zeros, which the alignment test relies
// on for a word that was not found.
struct WordBox {
    std::string word;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The words of page 1 with their boxes (top-left origin, y down) and the
// page size, as pdftotext -bbox reads them.
std::vector<WordBox> WordBoxes(const std::string& path, std::string* pageSize = nullptr) {
    const std::string html = RunTool({"pdftotext", "-bbox", "-f", "1", "-l", "1", path, "-"}).output;
    std::smatch m;
    // The size is rounded to whole points, so an A4 page of 595.276 by 841.89 reads "595 x 842".
    // When the output has no page element, the caller's string stays as it was.
    if (pageSize && std::regex_search(html, m, std::regex(R"re(<page width="([\d.]+)" height="([\d.]+)")re")))
        *pageSize = std::to_string(std::lround(std::stod(m[1]))) + " x " +
                    std::to_string(std::lround(std::stod(m[2])));
    std::vector<WordBox> words;
    // The word is everything up to the next tag and is not unescaped, so a character such as an
    // ampersand would come back as its entity. The marks searched for in these tests are plain
    // letters.
    const std::regex word(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({(*it)[5].str(), std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                         std::stod((*it)[4])});
    return words;
}

// Inside a page set, the form sits in the page area's content area, whose
// corner counts from the page's top-left, on a page of the area's medium;
// the page area's own draws (footers) are drawn at their place on the page.
// Without a page set and a size, a letter page at the form's own places.
TEST(XfaRender, PageSetPlacesTheFormInItsContentArea) {
    struct Expected {
        const char* word;
        double left, top, w, h;  // the draw's box on the page, in points
    };
    struct Case {
        const char* what;
        std::string templ;
        std::string size;
        std::vector<Expected> words;
    };
    const std::string ns =
        "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\" "
        "layout=\"tb\">";
    // This subform is 9 in high, exactly the height of the letter case's content area, so a full
    // fit must still give one page and not spill onto a second.
    auto page = [](const char* draws) {
        return std::string("<subform name=\"page1\" w=\"7in\" h=\"9in\">") + draws + "</subform>";
    };
    const std::string title =
        "<draw name=\"title\" x=\"1in\" y=\"0.5in\" w=\"4in\" "
        "h=\"0.5in\"><value><text>TitleMark</text></value></draw>";
    // Expected positions are the content area's corner plus the draw's own place, at 72 points to
    // the inch. TitleMark at x = 1 in in a content area at 0.5 in lands at 36 + 72 = 108. On A4,
    // 20 mm is 56.693 points and 30 mm is 85.039. FooterMark belongs to the page area, so nothing
    // is added: y = 10.25 in is 738. The two page sets also list medium and contentArea in
    // opposite order.
    const std::vector<Case> cases = {
        {"letter page set",
         ns +
             "<pageSet><pageArea name=\"P\"><contentArea x=\"0.5in\" y=\"1in\" w=\"7.5in\" h=\"9in\"/>"
             "<medium stock=\"letter\" short=\"8.5in\" long=\"11in\"/>"
             "<draw name=\"footer\" x=\"0.5in\" y=\"10.25in\" w=\"3in\" "
             "h=\"0.5in\"><value><text>FooterMark</text>"
             "</value></draw></pageArea></pageSet>" +
             page(title.c_str()) + "</subform></template>",
         "612 x 792",
         {{"TitleMark", 36 + 72, 72 + 36, 288, 36}, {"FooterMark", 36, 738, 216, 36}}},
        {"a4 page set, second positioned draw",
         ns +
             "<pageSet><pageArea name=\"P\"><medium stock=\"a4\" short=\"210mm\" long=\"297mm\"/>"
             "<contentArea x=\"20mm\" y=\"30mm\" w=\"170mm\" h=\"250mm\"/></pageArea></pageSet>" +
             page((title +
                   "<draw name=\"low\" x=\"0in\" y=\"8in\" w=\"3in\" h=\"0.5in\"><value><text>LowMark</text>"
                   "</value></draw>")
                      .c_str()) +
             "</subform></template>",
         "595 x 842",
         {{"TitleMark", 56.693 + 72, 85.039 + 36, 288, 36}, {"LowMark", 56.693, 85.039 + 576, 216, 36}}},
        {"no page set, no size",
         "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\">" + title +
             "</subform></template>",
         "612 x 792",
         {{"TitleMark", 72, 36, 288, 36}}},
    };
    testsupport::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The running number makes the file name, since the case descriptions contain blanks and
        // commas and serve only as trace text.
        const Rendered r = Render(dir, "content" + std::to_string(n++), c.templ, "");
        ASSERT_EQ(r.pages, 1);
        std::string size;
        const std::vector<WordBox> words = WordBoxes(r.path, &size);
        EXPECT_EQ(size, c.size);
        for (const Expected& e : c.words) {
            SCOPED_TRACE(e.word);
            // pdftotext splits text at blanks, so a draw is found again only because its mark is a
            // single word.
            const auto found =
                std::find_if(words.begin(), words.end(), [&](const WordBox& b) { return b.word == e.word; });
            ASSERT_NE(found, words.end());
            // The word lies inside its draw's box.
            EXPECT_GE(found->xMin, e.left - 0.5);
            EXPECT_LE(found->xMax, e.left + e.w + 0.5);
            EXPECT_GE(found->yMin, e.top - 0.5);
            EXPECT_LE(found->yMax, e.top + e.h + 0.5);
        }
    }
}

// A page area's footer is drawn on every page it serves, at its place on
// the page, with its page numbers filled in.
TEST(XfaRender, PageAreaFootersOnEveryPage) {
    // The page area may repeat without limit and so may the row, so the data alone decides the
    // number of pages: 45 rows at 19 to a page give 19 + 19 + 7. The footer lies below the content
    // area, which ends at 10 in, while the footer starts at 10.25 in.
    const std::string templ =
        "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"list\" "
        "layout=\"tb\">"
        "<pageSet><pageArea name=\"sheet\"><occur max=\"-1\"/><medium stock=\"letter\" short=\"8.5in\" "
        "long=\"11in\"/>"
        "<contentArea x=\"0.5in\" y=\"0.5in\" w=\"7.5in\" h=\"9.5in\"/>"
        "<draw name=\"footer\" x=\"1in\" y=\"10.25in\" w=\"3in\" h=\"0.5in\"><value>"
        "<text>Sheet {{xfa:pageNum}} of {{xfa:pageCount}}</text></value></draw></pageArea></pageSet>"
        "<subform name=\"body\" layout=\"tb\" w=\"7.5in\"><subform name=\"row\" layout=\"lr-tb\" w=\"7.5in\" "
        "h=\"0.5in\"><occur min=\"0\" max=\"-1\"/><field name=\"label\" w=\"4in\" h=\"0.5in\"/></subform>"
        "</subform></subform></template>";
    testsupport::TempDir dir;
    // 19 rows of 0.5 in fit the 9.5 in content area: 45 rows make 3 pages.
    const Rendered r = Render(dir, "footers", templ, RowData("list", 45));
    ASSERT_EQ(r.pages, 3);
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        // Each page is read on its own, so a footer on one page cannot stand in for a missing one
        // on another.
        const std::string html =
            RunTool({"pdftotext", "-bbox", "-f", std::to_string(p), "-l", std::to_string(p), r.path, "-"})
                .output;
        // Matches the four words "Sheet", number, "of", number standing directly behind one
        // another. The groups are the left, top and bottom edge of "Sheet", then the page number
        // and the page count.
        const std::regex sheet(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">Sheet</word>\s*)re"
            R"re(<word[^>]*>(\d+)</word>\s*<word[^>]*>of</word>\s*<word[^>]*>(\d+)</word>)re");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(html, m, sheet)) << html;
        // The footer's box starts at 1 in, or 72 points, and runs from 738 down to 738 + 36 = 774.
        // The text need not fill the box, so the top and bottom are limits rather than exact
        // places.
        EXPECT_NEAR(std::stod(m[1]), 72, 3);
        EXPECT_GE(std::stod(m[2]), 738 - 0.5);
        EXPECT_LE(std::stod(m[3]), 774 + 0.5);
        EXPECT_EQ(m[4].str(), std::to_string(p));
        EXPECT_EQ(m[5].str(), "3");
    }
}

// A para's hAlign moves text draws and field values inside their boxes, and
// a bold font weight selects the bold face, as pdftotext and pdffonts read
// the page.
TEST(XfaRender, ParaAlignmentAndFontWeight) {
    // The four boxes all span x from 100 to 400, so left-aligned text starts near 100, centred
    // text has its middle near 250 and right-aligned text ends near 400. Only the third draw asks
    // for bold, so a bold face in the file can come only from its font element.
    const std::string templ =
        "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"f\" w=\"612pt\" "
        "h=\"792pt\">"
        "<draw name=\"a\" x=\"100pt\" y=\"100pt\" w=\"300pt\" "
        "h=\"20pt\"><value><text>LeftMark</text></value></draw>"
        "<draw name=\"b\" x=\"100pt\" y=\"150pt\" w=\"300pt\" h=\"20pt\"><para hAlign=\"center\"/>"
        "<value><text>CenterMark</text></value></draw>"
        "<draw name=\"c\" x=\"100pt\" y=\"200pt\" w=\"300pt\" h=\"20pt\"><para hAlign=\"right\"/>"
        "<font typeface=\"Helvetica\" size=\"10pt\" "
        "weight=\"bold\"/><value><text>RightMark</text></value></draw>"
        "<field name=\"v\" x=\"100pt\" y=\"250pt\" w=\"300pt\" h=\"20pt\"><para hAlign=\"right\"/>"
        "<value><text>ValueMark</text></value></field>"
        "</subform></template>";
    testsupport::TempDir dir;
    const Rendered r = Render(dir, "align", templ, "");
    ASSERT_EQ(r.pages, 1);
    const std::vector<WordBox> words = WordBoxes(r.path);
    auto find = [&](const char* w) {
        const auto it =
            std::find_if(words.begin(), words.end(), [&](const WordBox& b) { return b.word == w; });
        // A missing word gives an all-zero box instead of a read past the end of the list. Zero is
        // far from each expected position, so the checks below then fail as they should.
        return it == words.end() ? WordBox{} : *it;
    };
    const WordBox left = find("LeftMark"), center = find("CenterMark"), right = find("RightMark"),
                  value = find("ValueMark");
    EXPECT_NEAR(left.xMin, 100, 3);
    EXPECT_NEAR((center.xMin + center.xMax) / 2, 250, 3);
    EXPECT_NEAR(right.xMax, 400, 3);
    EXPECT_NEAR(value.xMax, 400, 3);
    const std::string fonts = RunTool({"pdffonts", r.path}).output;
    EXPECT_NE(fonts.find("Helvetica-Bold"), std::string::npos) << fonts;
}

// A repeated subform bound by a data reference to "row[*]" repeats once per
// row: each instance is drawn and, in render mode 1, gets its own field.
TEST(XfaRender, DataRefToEveryRowRepeatsTheSubform) {
    // The "items" subform takes no part in data binding, and the template has no subform named
    // "body". The rows are therefore reached through the reference, which walks the list and body
    // elements that RowData writes. Each "label" field then takes the label of its own row.
    const std::string templ =
        "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"list\" "
        "layout=\"tb\">"
        "<subform name=\"items\" layout=\"tb\" w=\"7.5in\"><bind match=\"none\"/>"
        "<subform name=\"line\" layout=\"lr-tb\" w=\"7.5in\" h=\"0.5in\"><occur min=\"1\" max=\"-1\"/>"
        "<bind match=\"dataRef\" ref=\"$.list.body.row[*]\"/>"
        "<field name=\"label\" w=\"4in\" h=\"0.5in\"><ui><textEdit/></ui></field></subform></subform>"
        "</subform></template>";
    testsupport::TempDir dir;
    const Rendered r = Render(dir, "dataref", templ, RowData("list", 3), 1);
    ASSERT_EQ(r.pages, 1);
    ExpectInOrder(LayoutText(r.path), {"Item 1", "Item 2", "Item 3"});
    // Kids that carry a /T are fields of their own and are walked further; kids without one are
    // just the widgets of the field, which is then a leaf. Values are sorted before printing, so
    // the order of fields in the file does not matter.
    const std::string fields = RunPython(
        "import sys, pikepdf\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "out = []\n"
        "def walk(f, prefix):\n"
        "    name = prefix + str(f.get('/T', ''))\n"
        "    kids = f.get('/Kids')\n"
        "    if kids is not None and '/T' in kids[0]:\n"
        "        for k in kids: walk(k, name + '.')\n"
        "        return\n"
        "    out.append(str(f.get('/V', '')))\n"
        "for f in pdf.Root.AcroForm.Fields: walk(f, '')\n"
        "print(','.join(sorted(out)))\n",
        {r.path});
    // Three separate values show three separate fields. Instances sharing one field would print a
    // single value.
    EXPECT_EQ(fields, "Item 1,Item 2,Item 3\n");
}

// The blue 2 pt border of "customer" and the yellow background of "total",
// at 72 dpi, in pdftoppm's picture and in the engine's own.
TEST(XfaRender, BordersAndFillsAtSamplePixels) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("look.pdf");
    const std::string bmp = dir.Path("look.bmp");
    {
        PdfHandle pdf(Start::kDocument, path);
        AddPacket(pdf.h, "template", Fixture("positioned.template.xml"));
        AddPacket(pdf.h, "datasets", Fixture("positioned.datasets.xml"));
        ASSERT_EQ(pdfRenderXFAForm(pdf.h), 1);
        // Widens the path one char at a time, which is right only for a path in plain ASCII.
        const std::u16string wide(bmp.begin(), bmp.end());
        // At 72 dpi a pixel is one point, so the positions in the form serve directly as pixel
        // coordinates. The picture is taken from the open document, before the file is written out
        // by the close below.
        ASSERT_EQ(pdfRenderPageToImageW(pdf.h, 1, reinterpret_cast<const uint16_t*>(wide.c_str()), 72, 0, 0, 0, 0, 0, 3),
                  -1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    int width = 0, height = 0;
    std::vector<testsupport::Rgb> poppler;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, width, height, poppler));
    const std::string ours = ReadFile(bmp);
    // customer: x 72..432, y 90..118.8; its left edge is at the widget, after
    // the caption reserve (72 + 90 = 162), its top edge at y 90.
    // total: x 72..360, y 144..180; its background inside the widget area.
    struct Sample {
        // At most one of the two flags is set. With neither, the pixel must be near white.
        const char* what;
        int x, y;
        bool blue, yellow;
    };
    const Sample samples[] = {
        {"customer top edge", 300, 90, true, false},
        {"total background", 300, 170, false, true},
        {"page margin", 20, 20, false, false},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.what);
        // The same limits apply to both pictures. They are wide enough for two renderers that
        // smooth edges differently, yet still tell blue, yellow and white apart. The pdftoppm
        // pixels lie row by row from the top, so a pixel is at y * width + x; BmpPixel turns the
        // row order of the BMP itself.
        for (const testsupport::Rgb& p : {poppler[static_cast<size_t>(s.y * width + s.x)], BmpPixel(ours, s.x, s.y)}) {
            if (s.blue) {
                EXPECT_LT(p.r, 100);
                EXPECT_LT(p.g, 100);
                EXPECT_GT(p.b, 150);
            } else if (s.yellow) {
                EXPECT_GT(p.r, 200);
                EXPECT_GT(p.g, 200);
                EXPECT_LT(p.b, 100);
            } else {
                EXPECT_GT(p.r + p.g + p.b, 700);
            }
        }
    }
}

// Render mode 1 adds AcroForm fields over the drawn fields, named as the
// form names them, beside the caption reserve; the drawn value is left out
// under text widgets.
TEST(XfaRender, WidgetsOverTheDrawnFields) {
    testsupport::TempDir dir;
    const Rendered r = Render(dir, "widgets", Fixture("widgets.template.xml"), Fixture("widgets.datasets.xml"), 1);
    ASSERT_EQ(r.pages, 1);
    // Prints one line per leaf field: full name, type, flags and the rounded left edge of its
    // rectangle. A field split from its widgets has no /Rect, so the first kid's is used, and -1
    // stands for none. The bytes are written as UTF-8 directly, so names with accents do not
    // depend on the console's encoding.
    const std::string fields = RunPython(
        "import sys, pikepdf\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "def walk(f, prefix):\n"
        "    name = prefix + str(f.get('/T', ''))\n"
        "    kids = f.get('/Kids')\n"
        "    if kids is not None and '/T' in kids[0]:\n"
        "        for k in kids: walk(k, name + '.')\n"
        "        return\n"
        "    ff = int(f.get('/Ff', 0))\n"
        "    rect = f.get('/Rect') or (f.Kids[0].Rect if '/Kids' in f else None)\n"
        "    x = round(float(rect[0])) if rect is not None else -1\n"
        "    sys.stdout.buffer.write(('%s %s %d %d\\n' % (name, f.get('/FT'), ff, x)).encode('utf-8'))\n"
        "for f in pdf.Root.AcroForm.Fields: walk(f, '')\n",
        {r.path});
    // Text fields start after the 1 in caption reserve (72 + 72); the combo
    // box has the Combo flag (bit 18), the list box not; the exclusive group
    // is one radio field (the Radio flag).
    EXPECT_NE(fields.find("Name /Tx 0 144\n"), std::string::npos) << fields;
    // These are substring searches, so the names may stand behind a longer prefix of parent names,
    // and flags or positions left out of the search text are left open.
    EXPECT_NE(fields.find("Amount /Tx"), std::string::npos) << fields;
    EXPECT_NE(fields.find("Agree /Btn 0"), std::string::npos) << fields;
    EXPECT_NE(fields.find("Choice /Btn 32768"), std::string::npos) << fields;
    EXPECT_NE(fields.find("Color /Ch 131072"), std::string::npos) << fields;
    EXPECT_NE(fields.find("Sizes /Ch 0"), std::string::npos) << fields;
    // 65536 is bit 17, the pushbutton flag. It sets this button apart from the check box, with no
    // flag at all, and from the radio group.
    EXPECT_NE(fields.find("Send /Btn 65536"), std::string::npos) << fields;
}

// Checks each failure through all the ways a caller can learn of it: the return code, the error
// callback, the last-error text and the page count call. The second half covers short buffers, the
// settings and bad handles.
TEST(XfaRender, ErrorsAndSettings) {
    struct Case {
        const char* what;
        std::string templ;
        int32_t code;
        int32_t textOf = 0;  // the code whose text is reported, when not `code`
    };
    const std::string ns = "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">";
    // The last two cases return the same -3 as text that is not XML; only the message tells them
    // apart, which is why they name a second code for the text. An empty template string means
    // that no template packet is added.
    const std::vector<Case> cases = {
        {"no template", "", -2},
        {"not XML", "this is no XML", -3},
        {"no root subform", ns + "<pageSet/></template>", -4},
        {"spanning pages without a flow",
         ns + "<subform name=\"a\"><pageSet><pageArea/><pageArea/></pageSet>"
              "<field name=\"f\" x=\"1in\" y=\"1in\"/></subform></template>",
         -6},
        {"a bare subform as root", "<subform name=\"a\"><field name=\"f\"/></subform>", -3,
         zorva::kXfaErrRootNotTemplate},
        {"an unrelated document", "<html><body><p>hello</p></body></html>", -3,
         zorva::kXfaErrRootNotTemplate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PdfHandle pdf(Start::kDocument);
        if (!c.templ.empty()) AddPacket(pdf.h, "template", c.templ);
        // The vector travels to the callback as a plain pointer, and each report is added to it.
        std::vector<testsupport::Reported> reports;
        pdfSetOnErrorProc(pdf.h, &reports, testsupport::CollectReport);
        EXPECT_EQ(pdfRenderXFAForm(pdf.h), c.code);
        EXPECT_EQ(pdfGetPageCount(pdf.h), 0);
        const std::string text = zorva::XfaEngineErrorText(c.textOf != 0 ? c.textOf : c.code);
        // One failed run makes one report. This is checked before the page count call further
        // down, which runs the form again and could add another.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].code, 1);
        EXPECT_EQ(reports[0].flags, 0);
        EXPECT_EQ(reports[0].message, text);
        char buffer[300] = {};
        // The return value is the length of the text without its closing zero.
        EXPECT_EQ(pdfGetXFALastErrorA(pdf.h, buffer, sizeof buffer), static_cast<int32_t>(text.size()));
        EXPECT_EQ(std::string(buffer), text);
        EXPECT_EQ(pdfXFAFormPageCount(pdf.h), c.code);
    }
    // Pins the length of the -2 text, because the buffer checks below expect 61 from both
    // last-error calls.
    EXPECT_EQ(zorva::XfaEngineErrorText(-2).size(), 61u);
    EXPECT_EQ(zorva::XfaEngineErrorText(-7),
              "XFA render: <pageSet> can overflow but resolved to zero actual <pageArea> children");
    EXPECT_EQ(zorva::XfaEngineErrorText(-9), "XFA render: unrecognized error code -9");
    EXPECT_EQ(zorva::XfaEngineErrorText(zorva::kXfaErrRootNotTemplate),
              "XFA render: the template packet's root element is not <template>");

    PdfHandle pdf(Start::kDocument);
    EXPECT_EQ(pdfRenderXFAForm(pdf.h), -2);
    // A buffer of one byte has room for the closing zero alone, so the 'x' must be overwritten.
    // The full length still comes back, which lets a caller size its buffer; a null buffer of size
    // 0 asks for the length only.
    char one[1] = {'x'};
    EXPECT_EQ(pdfGetXFALastErrorA(pdf.h, one, 1), 61);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(pdfGetXFALastErrorA(pdf.h, nullptr, 0), 61);
    // Eight units hold seven characters and the closing zero, so the text is cut to "XFA ren"
    // while 61 is still returned.
    uint16_t wide[8];
    EXPECT_EQ(pdfGetXFALastErrorW(pdf.h, wide, 8), 61);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(wide)), u"XFA ren");
    // Modes: the previous value; 2 is refused with -3 and a reason.
    EXPECT_EQ(pdfSetXFARenderMode(pdf.h, 2), -3);
    EXPECT_EQ(testsupport::LastMessage(pdf.h), "SetXFARenderMode: Invalid value!");
    // The answer 0 also shows that the refused 2 did not replace the stored mode.
    EXPECT_EQ(pdfSetXFARenderMode(pdf.h, 1), 0);
    EXPECT_EQ(pdfSetXFARenderMode(pdf.h, 0), 1);
    EXPECT_EQ(pdfSetXFAExpandMode(pdf.h, 2), -3);
    EXPECT_EQ(pdfSetXFAExpandMode(pdf.h, 1), 0);
    // Scripts start out enabled, so the first call answers 1. Unlike the two modes, this switch
    // does not refuse a value above 1: 7 is accepted and answers the previous 0.
    EXPECT_EQ(pdfSetXFAScriptEnabled(pdf.h, 0), 1);
    EXPECT_EQ(pdfSetXFAScriptEnabled(pdf.h, 7), 0);
    int notAHandle = 0;
    // The second pointer is not null but points at an unrelated int, so a null check alone would
    // not be enough to answer -1.
    for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(&notAHandle)}) {
        EXPECT_EQ(pdfRenderXFAForm(bad), -1);
        EXPECT_EQ(pdfXFAFormPageCount(bad), -1);
        EXPECT_EQ(pdfSetXFARenderMode(bad, 1), -1);
        EXPECT_EQ(pdfSetXFAExpandMode(bad, 1), -1);
        EXPECT_EQ(pdfSetXFAScriptEnabled(bad, 1), -1);
        EXPECT_EQ(pdfGetXFALastErrorA(bad, nullptr, 0), -1);
        EXPECT_EQ(pdfGetXFALastErrorW(bad, nullptr, 0), -1);
    }
}

// Hostile packets end in an answer, never a crash: random bytes, fixtures
// cut short, and templates nested beyond what layout takes.
TEST(XfaRender, HostilePacketsDoNotCrash) {
    // A fixed seed gives the same random bytes on each run, so a failure can be repeated.
    std::mt19937 gen(11);
    const std::vector<std::string> fixtures = {Fixture("positioned.template.xml"), Fixture("repeated.template.xml"),
                                               Fixture("twoareas.template.xml"), Fixture("widgets.template.xml")};
    std::vector<std::pair<std::string, std::string>> packets;
    for (int i = 0; i < 20; ++i) {
        // Lengths run from 0 to 1999, so an empty packet is possible. The same bytes serve as
        // template and as datasets.
        std::string random(static_cast<size_t>(gen() % 2000), '\0');
        for (char& c : random) c = static_cast<char>(gen());
        packets.emplace_back(random, random);
    }
    // Each fixture is cut at a third, at half and 20 bytes before its end, the last losing little
    // more than closing tags. The datasets are cut to half that length; where this exceeds their
    // size, substr returns them whole. With the 20 random pairs this makes 32 packets.
    for (const std::string& f : fixtures)
        for (size_t cut : {f.size() / 3, f.size() / 2, f.size() - 20})
            packets.emplace_back(f.substr(0, cut), Fixture("positioned.datasets.xml").substr(0, cut / 2));
    for (const auto& [templ, data] : packets) {
        PdfHandle pdf(Start::kDocument);
        // Mode 1 takes the run through the making of AcroForm fields as well as the drawing.
        pdfSetXFARenderMode(pdf.h, 1);
        AddPacket(pdf.h, "template", templ);
        AddPacket(pdf.h, "datasets", data);
        const int32_t pages = pdfRenderXFAForm(pdf.h);
        // Success is allowed, since a cut or random packet need not fail; a negative answer must
        // be one of the codes down to -7. Whatever the answer, the document may hold only the
        // pages that were reported, and none after an error.
        EXPECT_GE(pages, -7);
        EXPECT_EQ(pdfGetPageCount(pdf.h), pages > 0 ? pages : 0);
    }
}

// A run that throws (here: a form of more pages than a run makes) answers 0
// as an empty form would, and leaves its reason as the last error.
TEST(XfaRender, ARunThatThrowsLeavesItsReason) {
    // Rows of 12 in are taller than the 11 in letter page, so each row takes at least a page of
    // its own, and 100001 rows go past the limit of 100000 pages.
    std::string templ = Fixture("repeated.template.xml");
    const std::string rowHeight = "name=\"row\" layout=\"lr-tb\" w=\"7.5in\" h=\"0.5in\"";
    // Without this check a changed fixture would make the replace below throw on a position of
    // npos.
    ASSERT_NE(templ.find(rowHeight), std::string::npos);
    templ.replace(templ.find(rowHeight), rowHeight.size(), "name=\"row\" layout=\"lr-tb\" w=\"7.5in\" h=\"12in\"");
    PdfHandle pdf(Start::kDocument);
    AddPacket(pdf.h, "template", templ);
    AddPacket(pdf.h, "datasets", RowData("list", 100001));
    std::vector<testsupport::Reported> reports;
    pdfSetOnErrorProc(pdf.h, &reports, testsupport::CollectReport);
    // The answer is 0 and not a negative code, so only the report and the last error tell this run
    // from an empty form.
    EXPECT_EQ(pdfXFAFormPageCount(pdf.h), 0);
    const std::string reason = "XFA render: XFA pagination: the form makes more than 100000 pages";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, reason);
    EXPECT_EQ(reports[0].code, 1);
    EXPECT_EQ(reports[0].flags, 0);
    char buffer[200] = {};
    EXPECT_EQ(pdfGetXFALastErrorA(pdf.h, buffer, sizeof buffer), static_cast<int32_t>(reason.size()));
    EXPECT_EQ(std::string(buffer), reason);
}

// Nesting this deep must end in -3, the same code as a template that is not XML, at 300 levels
// just as at 100000.
TEST(XfaRender, DeepTemplatesFailAsUnreadable) {
    for (const int depth : {300, 9000, 100000}) {
        SCOPED_TRACE(depth);
        // Runs in a child process, so that a stack overflow from deep recursion would end the
        // child and not the whole test program. The code is negated to come back as a small
        // positive number: -3 arrives as 3.
        const int result = testsupport::RunInChild([depth] {
            std::string templ = "<template><subform name=\"r\">";
            for (int i = 0; i < depth; ++i) templ += "<subform>";
            templ += "<field name=\"f\"/>";
            for (int i = 0; i < depth; ++i) templ += "</subform>";
            templ += "</subform></template>";
            void* pdf = pdfNewPDF();
            pdfCreateXFAStreamA(pdf, "template", templ.data(), static_cast<uint32_t>(templ.size()));
            const int32_t code = pdfRenderXFAForm(pdf);
            pdfDeletePDF(pdf);
            return -code;
        });
        EXPECT_EQ(result, 3);
    }
}

// Each document renders with its own settings while the other renders on
// another thread.
TEST(XfaRender, TwoDocumentsOnTwoThreadsKeepTheirSettings) {
    // Neither the field nor the draw has a width or height, so both get default boxes that are too
    // small for their texts. That is what makes the two expand modes produce different pages.
    const std::string templ =
        "<template><subform name=\"f\" w=\"8.5in\" h=\"11in\" layout=\"tb\"><field name=\"a\"/>"
        "<draw name=\"d\"><value><text>A text far wider than the default box of a draw</text></value></draw>"
        "</subform></template>";
    const std::string data = "<datasets><data><f><a>A value far wider than the default field box</a></f></data></datasets>";
    // One slot per thread. Each thread writes only its own slot, and the slots are read after the
    // joins, so no lock is needed.
    std::vector<std::string> texts(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            // The runs are repeated so that the two threads overlap many times; a setting leaking
            // from one document to the other would show as a page that differs between rounds.
            for (int round = 0; round < 20; ++round) {
                PdfHandle pdf(Start::kDocument);
                // The thread's number is its expand mode: thread 0 cuts values, thread 1 shows
                // them whole.
                pdfSetXFAExpandMode(pdf.h, static_cast<uint32_t>(t));
                pdfCreateXFAStreamA(pdf.h, "template", templ.data(), static_cast<uint32_t>(templ.size()));
                pdfCreateXFAStreamA(pdf.h, "datasets", data.data(), static_cast<uint32_t>(data.size()));
                // A failure in the first round leaves the slot empty, which the assertions after
                // the joins catch.
                if (pdfRenderXFAForm(pdf.h) != 1) return;
                pdfEditPage(pdf.h, 1);
                const std::string content = pdf.Content();
                pdfEndPage(pdf.h);
                // The first round sets the page content that later rounds must repeat exactly.
                // Once the slot says "changed" it stays so, because no page content equals that
                // word.
                if (round == 0) texts[static_cast<size_t>(t)] = content;
                else if (content != texts[static_cast<size_t>(t)]) texts[static_cast<size_t>(t)] = "changed";
            }
        });
    // The threads hold references to locals of this test, so they must end before it does and
    // before the texts are read.
    for (std::thread& t : threads) t.join();
    ASSERT_FALSE(texts[0].empty());
    ASSERT_FALSE(texts[1].empty());
    EXPECT_NE(texts[0], "changed");
    EXPECT_NE(texts[1], "changed");
    // Expand mode 1 draws the whole value; mode 0 cuts it to the box.
    EXPECT_EQ(texts[0].find("default field box"), std::string::npos);
    // The searched words are the end of the field's value, the part that a cut to the default box
    // loses.
    EXPECT_NE(texts[1].find("default field box"), std::string::npos);
}

}  // namespace
