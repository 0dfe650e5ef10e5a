// Generated appearances as a reader finds them: records built by hand as a
// creator leaves them are saved, pikepdf reads each annotation's /AP /N
// form (content, bounding box, resources) back, qpdf checks every file and
// pdftoppm and mutool render the drawn result.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "foundation/byte_stream.h"
#include "save/prepare_save.h"
#include "serializer/appearance_gen.h"
#include "serializer/doc_serializer.h"
#include "support/annot_doc.h"
#include "support/imported_pool.h"

namespace {

using namespace importedfixture;
using zorva::Annot;
using zorva::IPdfObj;
using zorva::IPtr;

// Per annotation of page 1, in /Annots order, one line:
// "<i> <bbox> | <resources> | <content with line feeds as '|'>", or
// "<i> none" without an appearance. Resources list each ExtGState with its
// entries (sorted) and each font with its base font.
const char* const kAppearanceDump = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
def val(v):
    if isinstance(v, pikepdf.Name):
        return str(v)
    return '%g' % float(v)
for i, a in enumerate(pdf.pages[0].obj.get('/Annots', [])):
    ap = a.get('/AP')
    n = ap.get('/N') if ap is not None else None
    if not isinstance(n, pikepdf.Stream):
        print('%d none' % i)
        continue
    bbox = ' '.join('%g' % float(v) for v in n.BBox)
    res = []
    r = n.get('/Resources')
    if r is not None:
        for name, gs in r.get('/ExtGState', {}).items():
            res.append(name + '<' + ' '.join(k + '=' + val(gs[k]) for k in sorted(gs.keys())) + '>')
        for name, f in r.get('/Font', {}).items():
            res.append(name + '=' + str(f.BaseFont))
    print('%d %s | %s | %s' % (i, bbox, ' '.join(res), n.read_bytes().decode('latin-1').replace('\n', '|')))
)PY";

// Builds a PDF array of real numbers in the given order, for entries that replace or extend the
// record, such as QuadPoints and Rect.
IPtr<IPdfObj> Reals(std::initializer_list<double> values) {
    IPtr<zorva::IPdfArray> a = zorva::PdfArray();
    for (double v : values) a->Add(zorva::PdfReal(v));
    return a;
}

using AppearanceDoc = AnnotDoc;

// A record on page 1 asking for a generated appearance.
Annot Made(uint32_t kind, const char* subtype, std::array<double, 4> rect) {
    Annot a;
    a.kind = kind;
    a.subtype = subtype;
    a.page = 0;
    // Kept exactly as passed, corners in either order. The case with {120, 110, 100, 100} relies
    // on this: the generator has to sort the corners itself to arrive at the 20 x 10 box.
    a.rect = rect;
    // This flag is what asks for generation. The "no appearance asked" records clear it again and
    // then expect no /AP at all.
    a.wantsDefaultAP = true;
    return a;
}

// The points are x and y of the start, then of the end, in page space. The rectangles used with it
// mostly start at 0 0, so the numbers in the expected content can be read against these points
// directly.
Annot Line(std::array<double, 4> rect, std::initializer_list<double> points) {
    Annot a = Made(zorva::kAnnotLine, "Line", rect);
    a.points = points;
    // Both ends are plain here. A case that wants an arrow overwrites one of them afterwards.
    a.lineEndStart = 0;
    a.lineEndEnd = 0;
    return a;
}

// Takes the record by value and returns the changed copy, so calls can be nested to add several
// entries. The key is written without its slash.
Annot With(Annot a, const char* key, IPtr<IPdfObj> value) {
    a.extras.emplace_back(key, std::move(value));
    return a;
}

// With -c the script is the program text and the path becomes sys.argv[1]. The status check is an
// EXPECT because a gtest ASSERT needs a function returning void; after a failure the caller's
// comparison of the line count stops the test.
std::vector<std::string> Dump(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"/usr/bin/python3", "-c", kAppearanceDump, path});
    EXPECT_EQ(r.status, 0) << r.output;
    return testsupport::SplitLines(r.output);
}

// An exact match fixes the whole dump line. The other two look for a piece of it, for drawings
// whose remaining text is not the point of the case.
enum class Match { kExact, kContains, kLacks };

// The cases are aggregate initialised, so the order of the fields matters; a case that leaves out
// the last one is compared exactly.
struct FrameCase {
    const char* name;
    Annot record;
    const char* expected;  // the dump line after "<i> ", or a piece of it
    Match match = Match::kExact;
};

// The cases share one saved document with one annotation per case. The index printed by the dump
// is therefore also the index of the case, and one run of the script serves the whole table.
TEST(AppearanceFrame, ContentBoxAndResourcesPerKind) {
    // The arrow moves the line's start inwards by the line width, from x 10 to 11. Its wings lie
    // 7.79 further along and 4.5 to each side: 11 + 7.79 = 18.79, and 10 - 4.5 = 5.5 or 10 + 4.5 =
    // 14.5.
    const Annot openArrow = [] {
        Annot a = Line({0, 0, 120, 20}, {10, 10, 110, 10});
        a.lineEndStart = 5;  // OpenArrow
        return a;
    }();
    const Annot red = [] {
        Annot a = Made(zorva::kAnnotTextMarkup, "Underline", {100, 700, 200, 712});
        a.hasColor = true;
        // Red sits in the low byte, so this value comes out as "1 0 0 RG".
        a.color = 0x0000FF;
        return a;
    }();
    // The caption is centred on the middle of the line, x 60. Half of its width is 6.003, which
    // puts the text at 53.997. The line stops one point before the text, at 52.997, and goes on
    // one point after it, at 67.003.
    const Annot caption = [] {
        Annot a = With(Line({0, 0, 120, 20}, {10, 10, 110, 10}), "Cap", zorva::PdfBool(true));
        a.contents = "AB";  // Helvetica widths 667 + 667 at 9 points: 12.006
        return a;
    }();
    const Annot wideCaption = [] {
        Annot a = With(Line({0, 0, 120, 20}, {10, 10, 110, 10}), "Cap", zorva::PdfBool(true));
        // FE FF marks big-endian UTF-16. The length is given because the text contains a zero
        // byte, which would otherwise end the string early. The bracket must come out escaped and
        // the Cyrillic letter as a question mark.
        a.contents = std::string("\xFE\xFF\x00(\x04\x10", 6);  // "(" and a Cyrillic letter
        return a;
    }();
    // Expected content is in form space, with the lower left corner of the rectangle at 0 0. Quad
    // point 110 710 in a rectangle starting at 100 700 thus becomes 10 10. The grey box is inset
    // by half its 1 point stroke, so 50 x 30 gives "0.5 0.5 49 29 re". Of the twelve quad numbers
    // only the first eight form a quadrilateral; the last four are left over and draw nothing,
    // while three numbers alone give a form without any line.
    const std::vector<FrameCase> cases = {
        {"circle gets the grey box", Made(zorva::kAnnotCircle, "Circle", {10, 20, 60, 50}),
         "0 0 50 30 |  | q|0.6 0.6 0.6 RG 1 w|0.5 0.5 49 29 re S|Q|"},
        {"CA 0.5 selects GSa",
         With(Made(zorva::kAnnotSquare, "Square", {120, 110, 100, 100}), "CA", zorva::PdfReal(0.5)),
         "0 0 20 10 | /GSa</CA=0.5 /Type=/ExtGState /ca=0.5> | /GSa gs|q|0.6 0.6 0.6 RG 1 w|0.5 0.5 19 9 re "
         "S|Q|"},
        {"CA 1 needs no resources",
         With(Made(zorva::kAnnotSquare, "Square", {0, 0, 20, 10}), "CA", zorva::PdfReal(1)),
         "0 0 20 10 |  | q|0.6 0.6 0.6 RG 1 w|0.5 0.5 19 9 re S|Q|"},
        {"plain line", Line({0, 0, 120, 20}, {10, 10, 110, 10}),
         "0 0 120 20 |  | q|0 0 0 RG 1 w 10 M|0 0 0 rg|10 10 m 110 10 l|S|Q|"},
        {"open arrow at the start", openArrow,
         "0 0 120 20 |  | q|0 0 0 RG 1 w 10 M|0 0 0 rg|11 10 m 110 10 l|S|18.79 5.5 m 11 10 l 18.79 14.5 l "
         "S|Q|"},
        {"leader 10 goes left of the direction",
         With(Line({0, 0, 120, 40}, {10, 10, 110, 10}), "LL", zorva::PdfReal(10)),
         "0 0 120 40 |  | q|0 0 0 RG 1 w 10 M|0 0 0 rg|10 10 m 10 20 l|110 10 m 110 20 l|10 20 m 110 20 "
         "l|S|Q|"},
        {"leader -10 goes right", With(Line({0, 0, 120, 40}, {10, 30, 110, 30}), "LL", zorva::PdfReal(-10)),
         "0 0 120 40 |  | q|0 0 0 RG 1 w 10 M|0 0 0 rg|10 30 m 10 20 l|110 30 m 110 20 l|10 20 m 110 20 "
         "l|S|Q|"},
        {"Cap without Contents draws no caption",
         With(Line({0, 0, 120, 20}, {10, 10, 110, 10}), "Cap", zorva::PdfBool(true)),
         "0 0 120 20 |  | q|0 0 0 RG 1 w 10 M|0 0 0 rg|10 10 m 110 10 l|S|Q|"},
        {"caption breaks the line", caption,
         "0 0 120 20 | /Helv=/Helvetica | q|BT|0 Tc 0 Tw 100 Tz|0 0 0 rg|/Helv 9 Tf|1 0 0 1 53.997 7.687 "
         "Tm|(AB) Tj|ET|"
         "0 0 0 RG 1 w 10 M|0 0 0 rg|10 10 m 52.997 10 l|67.003 10 m 110 10 l|S|Q|"},
        {"highlight multiplies", Made(zorva::kAnnotTextMarkup, "Highlight", {100, 700, 200, 712}),
         "0 0 100 12 | /GS0</BM=/Multiply /Type=/ExtGState /ca=1> | q|/GS0 gs|0 0 0 rg|0 12 m 100 12 l 100 0 "
         "l 0 0 l f|Q|"},
        {"translucent highlight keeps GS0",
         With(Made(zorva::kAnnotTextMarkup, "Highlight", {100, 700, 200, 712}), "CA", zorva::PdfReal(0.5)),
         "0 0 100 12 | /GS0</BM=/Multiply /CA=0.5 /Type=/ExtGState /ca=0.5> | q|/GS0 gs|0 0 0 rg|0 12 m 100 "
         "12 l 100 0 l 0 0 l f|Q|"},
        {"red underline", red, "0 0 100 12 |  | q|1 0 0 RG 1 J 1 j|0.75 w 10 M|0 1.8 m 100 1.8 l S|Q|"},
        {"strike-out", Made(zorva::kAnnotTextMarkup, "StrikeOut", {100, 700, 200, 712}),
         "0 0 100 12 |  | q|0 0 0 RG 1 J 1 j|0.666666666666667 w 10 M|0 5.328 m 100 5.328 l S|Q|"},
        {"squiggly of height 12 and length 3",
         Made(zorva::kAnnotTextMarkup, "Squiggly", {100, 700, 103, 712}),
         "0 0 3 12 |  | q|0 0 0 RG 1 J 1 j|0.35 w|0 0.24 m|1.5 1.884 l|3 0.24 l|S|Q|"},
        {"twelve quad points draw one quadrilateral",
         With(Made(zorva::kAnnotTextMarkup, "Highlight", {100, 700, 200, 712}), "QuadPoints",
              Reals({110, 710, 150, 710, 110, 702, 150, 702, 1, 2, 3, 4})),
         "0 0 100 12 | /GS0</BM=/Multiply /Type=/ExtGState /ca=1> | q|/GS0 gs|0 0 0 rg|10 10 m 50 10 l 50 2 "
         "l 10 2 l f|Q|"},
        {"a tiny offset is written without an exponent",
         With(Made(zorva::kAnnotTextMarkup, "Underline", {100, 700, 200, 712}), "QuadPoints",
              Reals({100.00002, 712, 200, 712, 100.00002, 700, 200, 700})),
         "0 0 100 12 |  | q|0 0 0 RG 1 J 1 j|0.75 w 10 M|0.00002 1.8 m 100 1.8 l S|Q|"},
        {"short quad points draw nothing",
         With(Made(zorva::kAnnotTextMarkup, "Underline", {100, 700, 200, 712}), "QuadPoints",
              Reals({1, 2, 3})),
         "0 0 100 12 |  | q|0 0 0 RG 1 J 1 j|Q|"},
        {"no appearance asked",
         [] {
             // Same kind and size as a case that does get a box, so the cleared flag alone
             // accounts for the missing appearance.
             Annot a = Made(zorva::kAnnotSquare, "Square", {0, 0, 20, 10});
             a.wantsDefaultAP = false;
             return a;
         }(),
         "none"},
        {"Text subtype on another kind draws the note icon, not the box",
         Made(zorva::kAnnotReviewState, "Text", {0, 0, 20, 20}), "0.6 0.6 0.6 RG", Match::kLacks},
        {"UTF-16 caption keeps Latin-1 only", wideCaption, "(\\(?) Tj", Match::kContains},
    };
    AppearanceDoc d;
    // The order of adding has to be the order in /Annots, because the results are matched by
    // position.
    for (const FrameCase& c : cases) d.Add(c.record);
    const std::vector<std::string> shown = Dump(d.SaveTo("kinds.pdf"));
    // Fatal on purpose: the loop below indexes the dump lines by case, so a missing line would be
    // read past the end.
    ASSERT_EQ(shown.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // Cuts off the index and the blank after it: "3 0 0 120 20 | ..." leaves "0 0 120 20 |
        // ...", and "19 none" leaves "none".
        const std::string line = shown[i].substr(shown[i].find(' ') + 1);
        const std::string expected = cases[i].expected;
        switch (cases[i].match) {
            case Match::kExact:
                EXPECT_EQ(line, expected) << cases[i].name;
                break;
            case Match::kContains:
                EXPECT_NE(line.find(expected), std::string::npos) << cases[i].name << ": " << line;
                break;
            case Match::kLacks:
                EXPECT_EQ(line.find(expected), std::string::npos) << cases[i].name << ": " << line;
                break;
        }
    }
}

// Two captions share one Helvetica object, written once after the last
// annotation; a template the host drew beats generation and no form of ours
// is written for it.
const char* const kSharedObjects = R"PY(
import re, sys, pikepdf
raw = open(sys.argv[1], 'rb').read()
offsets = {int(m.group(1)): m.start() for m in re.finditer(rb'(?m)^(\d+) 0 obj', raw)}
pdf = pikepdf.open(sys.argv[1])
annots = [a.objgen[0] for a in pdf.pages[0].obj.Annots]
helv = set()
for a in pdf.pages[0].obj.Annots:
    n = a.AP.N
    fonts = n.get('/Resources', {}).get('/Font', {})
    for k in fonts.keys():
        helv.add(fonts[k].objgen[0])
forms = [o for o in pdf.objects if isinstance(o, pikepdf.Stream) and o.get('/Subtype') == '/Form']
print('helv objects %d' % len(helv))
print('after last annotation %s' % all(offsets[h] > max(offsets[a] for a in annots) for h in helv))
print('forms %d' % len(forms))
print('first AP bbox %s' % ' '.join('%g' % float(v) for v in pdf.pages[0].obj.Annots[0].AP.N.BBox))
)PY";

// The script finds object offsets by scanning the raw file for "<n> 0 obj" at the start of a line,
// then compares them with the objects pikepdf resolves. The test on the offsets would also hold
// for an empty set of fonts, so the printed count of one font object is needed beside it.
TEST(AppearanceFrame, SharedFontAndTemplate) {
    AppearanceDoc d;
    const int32_t tpl = pdfBeginTemplate(d.pdf, 50, 20);
    ASSERT_GT(tpl, 0);
    pdfRectangle(d.pdf, 1, 0, 0, 50, 20);
    ASSERT_EQ(pdfEndTemplate(d.pdf), -1);
    // The rectangle is 80 x 30 while the template is 50 x 20. The bounding box printed at the end
    // therefore tells which of the two became the appearance.
    Annot templated = Made(zorva::kAnnotSquare, "Square", {0, 0, 80, 30});
    // The record still asks for a generated appearance, so this checks that the template wins over
    // the flag.
    templated.apTemplate = tpl;
    d.Add(templated);
    // Different texts force two separate forms, and both need Helvetica. With the template that
    // makes three forms and one font object.
    for (const char* text : {"one", "two"}) {
        Annot a = With(Line({0, 0, 120, 20}, {10, 10, 110, 10}), "Cap", zorva::PdfBool(true));
        a.contents = text;
        d.Add(a);
    }
    const testsupport::ToolResult r =
        testsupport::RunTool({"/usr/bin/python3", "-c", kSharedObjects, d.SaveTo("shared.pdf")});
    ASSERT_EQ(r.status, 0) << r.output;
    // The template is the only form besides the two captioned lines.
    EXPECT_EQ(r.output, "helv objects 1\nafter last annotation True\nforms 3\nfirst AP bbox 0 0 50 20\n");
}

// One pixel of a page rendered by mutool at 72 dpi; rows from the top.
struct Raster {
    // Pixels are stored row by row from the top, width times height of them.
    int width = 0;
    int height = 0;
    std::vector<testsupport::Rgb> pixels;
    // At 72 dpi one pixel is one point, so coordinates are just truncated and the row is flipped:
    // in a page 100 high, y 10 reads row 89. The point has to lie on the page, as the index is not
    // checked.
    testsupport::Rgb At(double x, double yFromBottom) const {
        const int col = static_cast<int>(x);
        const int row = height - 1 - static_cast<int>(yFromBottom);
        return pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)];
    }
};

// Returns false when the tool fails, the header is not P6 or the file is too short for its
// samples. In the last case the width and height in the result are already set, so the result
// counts only after true.
bool MutoolRaster(const std::string& pdf, const std::string& ppm, Raster& out) {
    const testsupport::ToolResult r =
        testsupport::RunTool({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", ppm, pdf, "1"});
    if (r.status != 0) return false;
    const std::string bytes = testsupport::ReadFile(ppm);
    // P6, width, height, maximum, then the samples after one blank.
    size_t pos = 0;
    // Receives four numbers: 6 for the magic "P6", then width, height and maximum.
    std::vector<int> header;
    // Each round skips blanks and takes one token. It stops right behind the token, so after the
    // fourth one the position is on the blank before the samples.
    while (header.size() < 4 && pos < bytes.size()) {
        while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
        const size_t start = pos;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
        const std::string token = bytes.substr(start, pos - start);
        // Only the first token is compared as text; a different magic becomes -1 and is turned
        // down below.
        header.push_back(header.empty() ? (token == "P6" ? 6 : -1) : std::atoi(token.c_str()));
    }
    if (header.size() < 4 || header[0] != 6) return false;
    out.width = header[1];
    out.height = header[2];
    // Steps over exactly one blank. Skipping more would eat samples, since a sample byte can have
    // the value of a blank or line feed.
    ++pos;
    const size_t count = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    // Checked before the copy, so the loop stays inside the bytes that were read.
    if (bytes.size() < pos + count * 3) return false;
    out.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Read as unsigned, otherwise samples above 127 would turn negative where char is signed.
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos + i * 3);
        out.pixels[i] = {p[0], p[1], p[2]};
    }
    return true;
}

// The limits are loose enough for antialiased edges but leave gaps between the colours: a middle
// grey such as 150 150 150 is none of the four.
bool IsRed(testsupport::Rgb c) { return c.r > 200 && c.g < 90 && c.b < 90; }
bool IsYellow(testsupport::Rgb c) { return c.r > 200 && c.g > 200 && c.b < 90; }
bool IsDark(testsupport::Rgb c) { return c.r < 90 && c.g < 90 && c.b < 90; }
bool IsWhite(testsupport::Rgb c) { return c.r > 230 && c.g > 230 && c.b > 230; }

TEST(AppearanceFrame, ReadersDrawLineArrowAndMultipliedHighlight) {
    AppearanceDoc d(0);
    ASSERT_NE(pdfAppend(d.pdf), 0);
    pdfSetPageCoords(d.pdf, 0);
    ASSERT_GT(pdfSetFontA(d.pdf, "Helvetica", 0, 0, 24), 0);
    // At 24 points "Hello" is 54.7 wide and ends near x 155. The highlight reaches to 200, which
    // leaves a stretch without text for the yellow sample at 185.
    ASSERT_TRUE(pdfWriteTextA(d.pdf, "Hello", 100, 700));
    pdfEndPage(d.pdf);

    Annot line = Line({90, 480, 310, 520}, {100, 500, 300, 500});
    line.hasColor = true;
    line.color = 0x0000FF;
    line.hasBorderWidth = true;
    // The width scales the arrow head as well: 3 x 7.79 = 23.37 long and 3 x 4.5 = 13.5 to each
    // side.
    line.borderWidth = 3;
    line.lineEndEnd = 3;  // ClosedArrow: tip at 297, wings back to x 273.63
    d.Add(line);
    Annot highlight = Made(zorva::kAnnotTextMarkup, "Highlight", {95, 693, 200, 725});
    highlight.hasColor = true;
    // Red and green bytes together, which is yellow.
    highlight.color = 0x00FFFF;
    d.Add(highlight);
    const std::string path = d.SaveTo("drawn.pdf");

    Raster poppler;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, poppler.width, poppler.height, poppler.pixels));
    Raster mupdf;
    ASSERT_TRUE(MutoolRaster(path, d.dir.Path("drawn.ppm"), mupdf));
    // Both renderers are held to the same points, and the trace names the one that failed.
    for (const Raster* r : {&poppler, &mupdf}) {
        SCOPED_TRACE(r == &poppler ? "pdftoppm" : "mutool");
        EXPECT_TRUE(IsRed(r->At(200, 500)));     // the line
        // At x 285 the head is 12 points behind its tip, so it reaches 12 / 23.37 x 13.5, about
        // 6.9, above the line. A sample 5 above is inside and one 15 above is outside.
        EXPECT_TRUE(IsRed(r->At(285, 505)));     // inside the arrow head, off the line
        EXPECT_TRUE(IsWhite(r->At(285, 515)));   // beyond its wing
        EXPECT_TRUE(IsYellow(r->At(185, 710)));  // highlight without text
        // The text under the highlight stays dark: the fill is multiplied.
        bool dark = false;
        // One dark pixel is enough, since where the letters fall on the pixel grid differs between
        // renderers. Yellow multiplied with black stays black, whereas an opaque fill would leave
        // no dark pixel here.
        for (int x = 100; x < 160 && !dark; ++x)
            for (int y = 700; y < 718 && !dark; ++y) dark = IsDark(r->At(x, y));
        EXPECT_TRUE(dark);
    }
}

// Flattening draws the same appearance outside a save: the record's fields
// and extra entries give the same content, placed at the rectangle's origin.
TEST(AppearanceFrame, StandaloneMatchesTheSavedForm) {
    // The same record as the caption case of the saved document, and the expected content below is
    // the same text with real line feeds.
    Annot caption = With(Line({0, 0, 120, 20}, {10, 10, 110, 10}), "Cap", zorva::PdfBool(true));
    caption.contents = "AB";
    Annot none = Made(zorva::kAnnotSquare, "Square", {0, 0, 20, 10});
    none.wantsDefaultAP = false;
    Annot templated = Made(zorva::kAnnotSquare, "Square", {0, 0, 20, 10});
    // No document is involved here, so the number needs no template behind it; being set is enough
    // for the call to decline.
    templated.apTemplate = 1;
    struct Case {
        const char* name;
        Annot record;
        bool made;
        zorva::StandaloneAppearance expected;
    };
    // The first case carries a Rect entry that overrides the record's 5 x 5 rectangle. Its corners
    // are swapped: {60, 50, 10, 20} gives origin 10 20 and size 50 x 30. Opacity and multiply come
    // back as values beside the content, which merely names /GSa or /GS0.
    const std::vector<Case> cases = {
        {"translucent box at a replaced rectangle",
         With(With(Made(zorva::kAnnotCircle, "Circle", {0, 0, 5, 5}), "Rect", Reals({60, 50, 10, 20})), "CA",
              zorva::PdfReal(0.5)),
         true,
         {"/GSa gs\nq\n0.6 0.6 0.6 RG 1 w\n0.5 0.5 49 29 re S\nQ\n", 10, 20, 50, 30, false, true, 0.5, false,
          false}},
        {"highlight multiplies",
         Made(zorva::kAnnotTextMarkup, "Highlight", {100, 700, 200, 712}),
         true,
         {"q\n/GS0 gs\n0 0 0 rg\n0 12 m 100 12 l 100 0 l 0 0 l f\nQ\n", 100, 700, 100, 12, true, false, 1,
          false, false}},
        {"caption needs Helv",
         caption,
         true,
         {"q\nBT\n0 Tc 0 Tw 100 Tz\n0 0 0 rg\n/Helv 9 Tf\n1 0 0 1 53.997 7.687 Tm\n(AB) Tj\nET\n"
          "0 0 0 RG 1 w 10 M\n0 0 0 rg\n10 10 m 52.997 10 l\n67.003 10 m 110 10 l\nS\nQ\n",
          0, 0, 120, 20, false, false, 1, true, false}},
        {"no appearance asked", none, false, {}},
        {"a template is drawn instead", templated, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new result for each case, so no flag carries over from the one before.
        zorva::StandaloneAppearance out;
        ASSERT_EQ(zorva::GenerateStandaloneAppearance(c.record, out), c.made);
        // When nothing was made, the result is not looked at.
        if (!c.made) continue;
        EXPECT_EQ(out.content, c.expected.content);
        EXPECT_EQ(std::vector<double>({out.ox, out.oy, out.w, out.h}),
                  std::vector<double>({c.expected.ox, c.expected.oy, c.expected.w, c.expected.h}));
        EXPECT_EQ(out.multiply, c.expected.multiply);
        EXPECT_EQ(out.opacityApplies, c.expected.opacityApplies);
        EXPECT_EQ(out.opacity, c.expected.opacity);
        EXPECT_EQ(out.usesHelv, c.expected.usesHelv);
        EXPECT_EQ(out.usesTiBo, c.expected.usesTiBo);
    }
}

}  // namespace
