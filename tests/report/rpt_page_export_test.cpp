// The page pictures of a laid-out report: SVG per page, one HTML file and
// plain text on a character grid, built from small documents made in code.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "report/rpt_error.h"
#include "report/rpt_html_export.h"
#include "report/rpt_lir.h"
#include "report/rpt_svg_export.h"
#include "report/rpt_text_export.h"
#include "support/oracle.h"

namespace zorva {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

using Exporter = void (*)(const TRptLirDoc&, const std::string&);

// Builds one page per inner list, in the order given; width and height are in millimetres. An
// empty inner list still makes a blank page, so {} gives a document with no pages, {{}} one blank
// page and {{}, {}, {}} three. The tests further down depend on that difference.
std::unique_ptr<TRptLirDoc> Doc(double width, double height,
                                const std::vector<std::vector<TRptLirNode>>& pages) {
    auto doc = std::make_unique<TRptLirDoc>();
    doc->pageWidth = width;
    doc->pageHeight = height;
    for (const auto& nodes : pages) {
        TRptLirPage* page = doc->NewPage();
        for (const TRptLirNode& n : nodes) page->Add(n);
    }
    return doc;
}

// The file one exporter writes for a one-page A4 document of these nodes.
std::string ExportA4(Exporter fn, const std::vector<TRptLirNode>& nodes) {
    TempDir dir;
    const std::string path = dir.Path("page.out");
    // The braces around nodes make a single page even when nodes is empty. The unique_ptr that Doc
    // returns is a temporary that lives until the end of this statement, so the document stays
    // valid for the whole export call.
    fn(*Doc(210, 297, {nodes}), path);
    // One path is enough for every exporter here: the SVG export, which writes a file per page,
    // gives its first page the path exactly as passed and adds a suffix from page 2 on.
    return ReadFile(path);
}

// Makes a line between two points in millimetres without a style, then sets the drawing fields
// directly. A width of 0 stands for the default, which the exports draw as 0.2 mm. Cap 1 is
// expected as round and 2 as square, and the colour holds red in its lowest byte, so 0x00123456
// comes out as #563412.
TRptLirNode Line(double x1, double y1, double x2, double y2, TRptLineDash dash = kRptDashSolid,
                 double width = 0, bool twin = false, int32_t cap = 0, PackedColor color = 0) {
    TRptLirNode n = RptLirLineNode(x1, y1, x2, y2, nullptr);
    n.dash = dash;
    n.lineWidth = width;
    n.doubleLine = twin;
    n.cap = cap;
    n.color = color;
    return n;
}

// Starts from a blank node, so kind, box and text must all be set here. One side length serves as
// both width and height because the symbol is square.
TRptLirNode Barcode(double x, double y, double side, const std::string& text) {
    TRptLirNode n = RptLirBlankNode();
    n.kind = kRptLirBarcode;
    n.x = x;
    n.y = y;
    n.w = n.h = side;
    n.text = text;
    return n;
}

TRptLirNode Image() {
    TRptLirNode n = RptLirRectNode(10, 10, 20, 20, nullptr, kRptShapeRectangle);
    n.kind = kRptLirImage;
    n.source = "picture.png";
    return n;
}

TRptStyle Styled(double fontSize, bool bold = false, TRptHAlign align = kRptHAlignLeft) {
    TRptStyle s;
    s.fontSize = fontSize;
    s.bold = bold;
    s.hAlign = align;
    return s;
}

// More bytes than a level-M symbol of the largest version holds.
const std::string kTooLongForQr(2400, 'x');

// One row of a markup table: the nodes placed on a page, the pieces of output that must occur and
// those that must not. The default for absent lets a row leave it out.
struct MarkupCase {
    const char* what;
    std::vector<TRptLirNode> nodes;
    std::vector<std::string> present;
    std::vector<std::string> absent = {};
};

// Exports each case on a fresh A4 page and searches the result for plain substrings. This proves
// neither the order of the pieces nor how often they occur, so a case that cares about neighbours
// or line ends has to put them into one string. The checks are non-fatal: after a mismatch the
// remaining strings and cases still run, and the message names the case.
void CheckMarkup(Exporter fn, const std::vector<MarkupCase>& cases) {
    for (const MarkupCase& c : cases) {
        const std::string out = ExportA4(fn, c.nodes);
        for (const std::string& s : c.present)
            EXPECT_NE(out.find(s), std::string::npos) << c.what << ": " << s;
        for (const std::string& s : c.absent)
            EXPECT_EQ(out.find(s), std::string::npos) << c.what << ": " << s;
    }
}

// The page number goes before the extension, which starts at the last dot of the file name itself.
// Dots before a slash, backslash or colon belong to the directory or drive part, so "dir.v2/out"
// becomes "dir.v2/out_p2" instead of being split at ".v2". A trailing dot counts as an empty
// extension.
TEST(ReportPageExports, SvgPageFileNames) {
    const struct {
        std::string path;
        int32_t page;
        std::string want;
    } cases[] = {
        {"report.svg", 2, "report_p2.svg"},
        {"report.svg", 12, "report_p12.svg"},
        {"out", 2, "out_p2"},
        {"dir.v2/out", 2, "dir.v2/out_p2"},
        {"dir.v2\\out", 3, "dir.v2\\out_p3"},
        {"c.d:out", 2, "c.d:out_p2"},
        {"out.", 2, "out_p2."},
        {"a.b.svg", 2, "a.b_p2.svg"},
    };
    for (const auto& c : cases) EXPECT_EQ(SvgPagePath(c.path, c.page), c.want) << c.path;
}

// Covers the helpers that return strings, without writing any file. Dash lengths are multiples of
// the line width, but a width below 0.3 mm counts as 0.3: a dash is 4.5 units and its gap 2.8, so
// width 2 gives 9 and 5.6, while width 0.1 gives 1.35 and 0.84. Solid and unknown dash values give
// an empty string.
TEST(ReportPageExports, DashArraysColoursAndQrPath) {
    const struct {
        TRptLineDash dash;
        double width;
        std::string want;
    } dashes[] = {
        {kRptDashSolid, 1, ""},
        {kRptDashDot, 0.5, "0.5,1.1"},
        {kRptDashDot, 0, "0.3,0.66"},
        {kRptDashDash, 0.1, "1.35,0.84"},
        {kRptDashDash, 2, "9,5.6"},
        {kRptDashDashDot, 1, "4.5,2.4,0.6,2.4"},
        {static_cast<TRptLineDash>(7), 1, ""},
    };
    for (const auto& d : dashes) EXPECT_EQ(SvgDashArray(d.dash, d.width), d.want) << d.dash << " " << d.width;

    // The lowest byte is red and the third one blue: 0x99 red, 0x66 green and 0x33 blue read
    // "996633". The helper returns the digits without a leading #.
    EXPECT_EQ(LineColorHex(0x00336699u), "996633");
    EXPECT_EQ(LineColorHex(0xAB0000FFu), "ff0000") << "the top byte plays no part";

    // Five bytes fit version 1 (21 modules); its finder pattern makes the
    // top-left module dark.
    int32_t size = -1;
    const std::string path = RptQrSvgPath("HELLO", size);
    // The size counts the quiet zone of 4 modules on each side: 21 + 2 * 4 = 29. That is also why
    // the path starts at 4,4 and not at 0,0.
    EXPECT_EQ(size, 29);
    // Searching backwards from position 0 can match at the very start or nowhere, so this is a
    // prefix test. Each dark module is a unit square of its own, and the first two lie side by
    // side in the finder pattern.
    EXPECT_EQ(path.rfind("M4 4h1v1h-1zM5 4h1v1h-1z", 0), 0u) << path.substr(0, 40);
    // The size still holds 29 from the call before, so the 0 expected next shows that a failed
    // call resets it.
    EXPECT_EQ(RptQrSvgPath(kTooLongForQr, size), "");
    EXPECT_EQ(size, 0);
}

TEST(ReportPageExports, SvgNodeMarkup) {
    // Nodes are given the address of a style, so the styles are static and outlive every export in
    // this test. Font sizes are converted from points at 0.3528 mm each: 12 points make 4.2336,
    // and the baseline lies one font size below the box top, 20 + 4.2336 = 24.2336. Text without a
    // style is drawn at 10 points.
    static const TRptStyle twelve = Styled(12);
    static TRptStyle filled;
    filled.backColor = 0x00FF0000u;  // blue
    filled.borderColor = 0x000000FFu;
    filled.borderWidth = 0.5;
    // With a fill but no border the shape gets stroke "none"; the black outline of 0.2 mm appears
    // where there is no style at all. The ellipse is derived from its box: 10,20 with size 30 x 10
    // has its centre at 25,25 and radii 15 and 5.
    static TRptStyle fillOnly;
    fillOnly.backColor = 0x0000FF00u;
    // The two strokes of a double line lie 0.9 line widths to either side of the given line, at
    // right angles to it. The default 0.2 mm at y 10 gives 10.18 and 9.82, and 1 mm at x 5 gives
    // 4.1 and 5.9. A barcode text too long for a symbol leaves no path and no text in the SVG.
    CheckMarkup(
        RptExportSvgFile,
        {
            {"page",
             {},
             {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" "
              "viewBox=\"0 0 210 297\">\r\n</svg>\r\n"},
             {"<?xml"}},
            {"text of 12 points",
             {RptLirTextNode(10, 20, 50, 6, "Hi", &twelve, false)},
             {"<text x=\"10\" y=\"24.2336\" font-size=\"4.2336\">Hi</text>\r\n"}},
            {"text without style",
             {RptLirTextNode(10, 20, 50, 6, "Hi", nullptr, false)},
             {"<text x=\"10\" y=\"23.528\" font-size=\"3.528\">Hi</text>"}},
            {"escaped text",
             {RptLirTextNode(0, 0, 5, 5, "A&'B<", nullptr, false)},
             {">A&amp;&apos;B&lt;</text>"}},
            {"rectangle without style",
             {RptLirRectNode(1, 2, 3, 4, nullptr, kRptShapeRectangle)},
             {"<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" fill=\"none\" stroke=\"black\" "
              "stroke-width=\"0.2\"/>"}},
            {"filled rectangle with border",
             {RptLirRectNode(1, 2, 3, 4, &filled, kRptShapeRectangle)},
             {"fill=\"#0000ff\" stroke=\"#ff0000\" stroke-width=\"0.5\"/>"}},
            {"filled ellipse",
             {RptLirRectNode(10, 20, 30, 10, &fillOnly, kRptShapeEllipse)},
             {"<ellipse cx=\"25\" cy=\"25\" rx=\"15\" ry=\"5\" fill=\"#00ff00\" stroke=\"none\"/>"}},
            {"solid line of default width",
             {Line(0, 1, 50, 1, kRptDashSolid, 0, false, 0, 0x00123456u)},
             {"<line x1=\"0\" y1=\"1\" x2=\"50\" y2=\"1\" stroke=\"#563412\" stroke-width=\"0.2\"/>"},
             {"dasharray", "linecap"}},
            {"round cap",
             {Line(0, 1, 50, 1, kRptDashSolid, 0, false, 1)},
             {" stroke-linecap=\"round\"/>"},
             {"dasharray"}},
            {"square cap", {Line(0, 1, 50, 1, kRptDashSolid, 0, false, 2)}, {" stroke-linecap=\"square\"/>"}},
            {"thin dashed line",
             {Line(0, 1, 50, 1, kRptDashDash, 0.1)},
             {"stroke-width=\"0.1\" stroke-dasharray=\"1.35,0.84\"/>"}},
            {"dash-dot line",
             {Line(0, 1, 50, 9, kRptDashDashDot, 1)},
             {"stroke-dasharray=\"4.5,2.4,0.6,2.4\""}},
            {"double horizontal line",
             {Line(0, 10, 100, 10, kRptDashSolid, 0, true)},
             {"<line x1=\"0\" y1=\"10.18\" x2=\"100\" y2=\"10.18\"",
              "<line x1=\"0\" y1=\"9.82\" x2=\"100\" y2=\"9.82\""}},
            {"double vertical line",
             {Line(5, 0, 5, 40, kRptDashSolid, 1, true)},
             {"<line x1=\"4.1\" y1=\"0\" x2=\"4.1\" y2=\"40\"",
              "<line x1=\"5.9\" y1=\"0\" x2=\"5.9\" y2=\"40\""}},
            {"barcode",
             {Barcode(60, 10, 40, "HELLO")},
             {"<svg x=\"60\" y=\"10\" width=\"40\" height=\"40\" viewBox=\"0 0 29 29\" "
              "shape-rendering=\"crispEdges\"><rect width=\"29\" height=\"29\" fill=\"#fff\"/><path "
              "d=\"M4 4h1v1h-1z"}},
            {"barcode that fits no symbol", {Barcode(60, 10, 40, kTooLongForQr)}, {}, {"<path", "xxx"}},
            {"image", {Image()}, {}, {"picture", "<image", "<rect"}},
        });
}

TEST(ReportPageExports, HtmlNodeMarkup) {
    // Text colour and justification together: the colour is written, while justify adds no
    // text-align and the missing fill adds no background.
    static TRptStyle red;
    red.textColor = 0x000000FFu;
    red.hAlign = kRptHAlignJustify;
    // Sets every flag at once to fix the order of the CSS properties, since the expected piece is
    // one unbroken string. Its text also shows that quotes stay as they are in HTML content and
    // just the ampersand is escaped.
    static TRptStyle rich = Styled(12.5, true, kRptHAlignRight);
    rich.fontName = "Times";
    rich.italic = rich.underline = true;
    rich.backColor = 0x00EEDDCCu;
    static TRptStyle quoted;
    // The font name lands inside a style attribute in double quotes. Unescaped, its quote would
    // end the attribute and the rest would become a tag, hence the check that no <b> appears.
    quoted.fontName = "A\"><b>";
    static TRptStyle backOnly;
    backOnly.backColor = 0x00FF0000u;
    // Upright and level lines become empty divs with one border, placed half a width before the
    // line: y 50 at 0.2 mm gives top 49.9. End points may come in either order. Double strokes are
    // centred 0.9 mm from the line at width 1 and 0.3 mm at width 0.2. A slanted line becomes a
    // page-sized SVG holding a single stroke, even when marked double. A barcode that fits no
    // symbol turns into a dashed box showing its text.
    CheckMarkup(
        RptExportHtmlFile,
        {
            {"document",
             {},
             {"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>ZorvaReport</title></head><body "
              "style=\"margin:0\">\r\n<div class=\"page\" "
              "style=\"position:relative;width:210mm;height:297mm;border:1px "
              "solid #ccc;margin:4px auto;overflow:hidden\">\r\n</div>\r\n</body></html>\r\n"}},
            {"text without style",
             {RptLirTextNode(10, 20, 30, 5, "a<b", nullptr, false)},
             {"<div "
              "style=\"position:absolute;left:10mm;top:20mm;width:30mm;height:5mm;overflow:hidden;font:10pt "
              "Helvetica;\">a&lt;b</div>\r\n"}},
            {"text colour, no fill, justified",
             {RptLirTextNode(0, 0, 5, 5, "t", &red, false)},
             {"font-size:10pt;font-family:Helvetica;color:#ff0000;\">t</div>"},
             {"background", "text-align"}},
            {"text of every style flag",
             {RptLirTextNode(0, 0, 5, 5, "\"q\" & 'a'", &rich, false)},
             {"font-size:12.5pt;font-family:Times;color:#000000;font-weight:bold;font-style:italic;text-"
              "decoration:"
              "underline;background:#ccddee;text-align:right;\">\"q\" &amp; 'a'</div>"}},
            {"quote in a font name",
             {RptLirTextNode(0, 0, 5, 5, "t", &quoted, false)},
             {"font-family:A&quot;&gt;&lt;b&gt;;"},
             {"<b>"}},
            {"rectangle with fill only",
             {RptLirRectNode(1, 2, 3, 4, &backOnly, kRptShapeRectangle)},
             {"<div "
              "style=\"position:absolute;left:1mm;top:2mm;width:3mm;height:4mm;background:#0000ff;\"></"
              "div>"}},
            {"rectangle without style",
             {RptLirRectNode(1, 2, 3, 4, nullptr, kRptShapeRectangle)},
             {"height:4mm;border:1px solid #000;\"></div>"}},
            {"ellipse without style",
             {RptLirRectNode(1, 2, 3, 4, nullptr, kRptShapeEllipse)},
             {"height:4mm;border:1px solid #000;border-radius:50%;\"></div>"}},
            {"horizontal line",
             {Line(10, 50, 60, 50, kRptDashSolid, 0, false, 0, 0x00563412u)},
             {"<div style=\"position:absolute;left:10mm;top:49.9mm;width:50mm;height:0;border-top:0.2mm "
              "solid "
              "#123456\"></div>\r\n"}},
            {"horizontal line drawn backwards",
             {Line(60, 50, 10, 50)},
             {"left:10mm;top:49.9mm;width:50mm;height:0;border-top:0.2mm solid #000000\""}},
            {"double horizontal line",
             {Line(10, 50, 60, 50, kRptDashSolid, 0, true)},
             {"left:10mm;top:49.6mm;width:50mm;", "left:10mm;top:50.2mm;width:50mm;"},
             {"top:49.9mm"}},
            {"dashed vertical line",
             {Line(30, 80, 30, 20, kRptDashDash, 0.4)},
             {"left:29.8mm;top:20mm;width:0;height:60mm;border-left:0.4mm dashed #000000\""}},
            {"dash-dot vertical line", {Line(30, 20, 30, 80, kRptDashDashDot)}, {"border-left:0.2mm dashed"}},
            {"dotted line", {Line(30, 20, 90, 20, kRptDashDot)}, {"border-top:0.2mm dotted"}},
            {"double vertical line",
             {Line(30, 20, 30, 80, kRptDashSolid, 1, true)},
             {"left:28.6mm;top:20mm;width:0;height:60mm;", "left:30.4mm;top:20mm;width:0;height:60mm;"}},
            {"slanted dotted line",
             {Line(10, 20, 50, 60, kRptDashDot, 0.5, true)},
             {"<svg style=\"position:absolute;left:0;top:0;width:210mm;height:297mm;overflow:visible\" "
              "viewBox=\"0 0 "
              "210 297\"><line x1=\"10\" y1=\"20\" x2=\"50\" y2=\"60\" stroke=\"#000000\" "
              "stroke-width=\"0.5\" "
              "stroke-dasharray=\"0.5,1.1\"/></svg>\r\n"}},
            {"barcode",
             {Barcode(60, 10, 40, "HELLO")},
             {"<svg style=\"position:absolute;left:60mm;top:10mm;width:40mm;height:40mm\" viewBox=\"0 0 29 "
              "29\" "
              "shape-rendering=\"crispEdges\"><rect width=\"29\" height=\"29\" fill=\"#fff\"/><path d=\"M4 "
              "4h1v1h-1z"}},
            {"barcode that fits no symbol",
             {Barcode(60, 10, 40, "<" + kTooLongForQr)},
             {"<div style=\"position:absolute;left:60mm;top:10mm;width:40mm;height:40mm;border:1px dashed "
              "#888;font-size:6pt\">QR:&lt;xxx"},
             {"<path"}},
            {"image", {Image()}, {}, {"picture", "<img", "left:10mm"}},
        });
}

// The text export on a 60 x 16 mm page: a grid of 30 columns and 4 rows.
TEST(ReportPageExports, TextGrid) {
    // A cell is 2 mm wide and 4 mm high. A box from x 10 to 60 covers columns 5 to 29, so the five
    // letters of "Hello" start at column 25 when right-aligned and at 5 + (25 - 5) / 2 = 15 when
    // centred.
    static const TRptStyle right = Styled(10, false, kRptHAlignRight);
    static const TRptStyle centre = Styled(10, false, kRptHAlignCenter);
    // A grid has no bold face, so bold text is written in capitals instead. This touches ASCII
    // letters: the accented letter in the case below keeps its form.
    static const TRptStyle bold = Styled(10, true);
    // The three blank rows that follow a text in the first of the four rows. Rows are written even
    // when empty, each ending in CR LF, with trailing blanks left off.
    const std::string blank3 = "\r\n\r\n\r\n";
    const struct {
        const char* what;
        // Lines cover both end cells, so 0 to 20 mm fills 11 columns. A horizontal line is dropped
        // from a row that holds text, whichever node comes first, and crossing strokes give a plus
        // sign. A row holding nothing but vertical strokes disappears when it lies between two
        // text rows; a horizontal line keeps it.
        std::vector<std::vector<TRptLirNode>> pages;
        // Pages are separated by a form feed with its own CR LF, so the blank middle page shows as
        // that line end plus four empty rows. Bytes that do not form valid UTF-8 are taken one by
        // one as code points: a lone 80 is written as C2 80, and the cut-off E2 82 as C3 A2 C2 82.
        // An encoded surrogate passes through unchanged.
        std::string want;
    } cases[] = {
        {"left", {{RptLirTextNode(10, 0, 40, 4, "Hello", nullptr, false)}}, "     Hello\r\n" + blank3},
        {"right",
         {{RptLirTextNode(10, 0, 50, 4, "Hello", &right, false)}},
         std::string(25, ' ') + "Hello\r\n" + blank3},
        {"centre",
         {{RptLirTextNode(10, 0, 50, 4, "Hello", &centre, false)}},
         std::string(15, ' ') + "Hello\r\n" + blank3},
        {"bold to upper case, other letters kept",
         {{RptLirTextNode(0, 0, 40, 4, "hello \xC3\xA9z", &bold, false)}},
         "HELLO \xC3\xA9Z\r\n" + blank3},
        {"first line only, controls take no cell",
         {{RptLirTextNode(0, 4, 40, 4,
                          "a\tb\x01"
                          "c\nsecond",
                          nullptr, false)}},
         "\r\nabc\r\n\r\n\r\n"},
        {"left of the page, cut at its right edge",
         {{RptLirTextNode(-10, 0, 40, 4, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", nullptr, false)}},
         "0123456789ABCDEFGHIJKLMNOPQRST\r\n" + blank3},
        {"text overwrites text",
         {{RptLirTextNode(0, 0, 40, 4, "aaaa", nullptr, false),
           RptLirTextNode(2, 0, 40, 4, "b", nullptr, false)}},
         "abaa\r\n" + blank3},
        {"outside the grid",
         {{RptLirTextNode(0, 16, 40, 4, "gone", nullptr, false), Line(0, -4, 20, -4)}},
         "\r\n" + blank3},
        {"horizontal lines",
         {{Line(0, 4, 20, 4), Line(20, 8, 0, 8, kRptDashDot), Line(0, 12, 20, 12, kRptDashSolid, 0, true)}},
         "\r\n-----------\r\n...........\r\n===========\r\n"},
        {"no horizontal line in a text row",
         {{Line(0, 1, 50, 1), RptLirTextNode(30, 0, 10, 4, "T", nullptr, false)}},
         std::string(15, ' ') + "T\r\n" + blank3},
        {"vertical across a horizontal",
         {{Line(0, 4, 10, 4), Line(4, 0, 4, 15)}},
         "  |\r\n--+---\r\n  |\r\n  |\r\n"},
        {"horizontal across a vertical",
         {{Line(4, 0, 4, 15), Line(0, 8, 10, 8, kRptDashDot)}},
         "  |\r\n  |\r\n..+...\r\n  |\r\n"},
        {"vertical strokes overwritten by text, row between texts dropped",
         {{Line(4, 0, 4, 15), RptLirTextNode(0, 0, 10, 4, "abcd", nullptr, false),
           RptLirTextNode(0, 8, 10, 4, "efgh", nullptr, false)}},
         "abcd\r\nefgh\r\n  |\r\n"},
        {"row between texts kept for a horizontal line",
         {{RptLirTextNode(0, 0, 10, 4, "a", nullptr, false), Line(0, 4, 4, 4),
           RptLirTextNode(0, 8, 10, 4, "b", nullptr, false)}},
         "a\r\n---\r\nb\r\n\r\n"},
        {"pages parted by form feeds",
         {{RptLirTextNode(0, 0, 10, 4, "one", nullptr, false)},
          {},
          {RptLirTextNode(0, 12, 10, 4, "three", nullptr, false)}},
         "one\r\n" + blank3 + "\f\r\n\r\n" + blank3 + "\f\r\n" + blank3 + "three\r\n"},
        {"lenient UTF-8 written back",
         {{RptLirTextNode(0, 0, 40, 4, "\xC3\xA9|\x80|\xF0\x9F\x98\x80|\xED\xA0\x80|\xE2\x82", nullptr,
                          false)}},
         "\xC3\xA9|\xC2\x80|\xF0\x9F\x98\x80|\xED\xA0\x80|\xC3\xA2\xC2\x82\r\n" + blank3},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.Path("grid.txt");
        // Compares the whole file, unlike the markup tests, so stray blanks, missing rows or extra
        // line ends also fail the case.
        RptExportTxtFile(*Doc(60, 16, c.pages), path);
        EXPECT_EQ(ReadFile(path), c.want) << c.what;
    }
}

TEST(ReportPageExports, TextGridOfAnA4Page) {
    // 105 columns and 74 rows: the last cell of the last row is column 104.
    const std::string out =
        ExportA4(RptExportTxtFile, {RptLirTextNode(206, 293, 10, 4, "ABC", nullptr, false)});
    std::string want;
    for (int r = 0; r < 73; ++r) want += "\r\n";
    // 206 mm falls into column 103 and 293 mm into row 73, both counted from 0. That leaves room
    // for A and B, and C is cut off at the right edge.
    want += std::string(103, ' ') + "AB\r\n";
    EXPECT_EQ(out, want);

    TempDir dir;
    // Without pages there are no rows and no form feed, so the text is empty, in contrast to a
    // blank page, which still writes its rows.
    RptExportTxtFile(*Doc(210, 297, {}), dir.Path("none.txt"));
    EXPECT_EQ(ReadFile(dir.Path("none.txt")), "");
}

TEST(ReportPageExports, TextGridRefusesAGiantPage) {
    TempDir dir;
    const std::string path = dir.Path("huge.txt");
    try {
        // At 2 x 4 mm a cell, this page would need 5,000,000 columns by 2,500,000 rows. The export
        // has to refuse it with an error before trying to hold such a grid.
        RptExportTxtFile(*Doc(1e7, 1e7, {{}}), path);
        ADD_FAILURE() << "a page of 10 km was laid out as a grid";
    } catch (const ERptDataError& e) {
        EXPECT_EQ(e.code, 9999);
        EXPECT_EQ(std::string(e.what()),
                  "Text export: a page of 10000000 x 10000000 mm is too large for a character grid");
    }
    // The refusal must not leave an empty or partial file at the target path.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A page that cannot be written takes the pages written before it along.
TEST(ReportPageExports, SvgFailingOnALaterPageRemovesItsEarlierPages) {
    TempDir dir;
    const auto doc = Doc(210, 297, {{}, {}, {}});
    const std::string first = dir.Path("report.svg");
    // A directory with the name of the third page's file makes that write fail on purpose, after
    // pages 1 and 2 have been written under report.svg and report_p2.svg.
    std::filesystem::create_directory(dir.Path("report_p3.svg"));
    try {
        RptExportSvgFile(*doc, first);
        ADD_FAILURE() << "no error";
    } catch (const ERptDataError& e) {
        EXPECT_EQ(e.code, 9999);
        EXPECT_EQ(std::string(e.what()),
                  "Could not write " + dir.Path("report_p3.svg") + ": not a regular file");
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("report_p2.svg")));
    // The clean-up is limited to files this export wrote: the directory that was there before has
    // to survive it.
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("report_p3.svg")));

    // No pages, no file.
    RptExportSvgFile(*Doc(210, 297, {}), first);
    EXPECT_FALSE(std::filesystem::exists(first));
}

}  // namespace
}  // namespace zorva
