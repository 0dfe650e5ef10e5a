// A page with one annotation of every kind the creation exports make, as
// independent readers see the saved file: qpdf checks it and its JSON gives
// every dictionary, mutool shows one annotation, pdfdetach lists the
// attached file. Expected values are worked out from the creators'
// geometry rules in the comments beside them.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

// Prints, from `qpdf --json` of a file:
//   pN subtypes /Text /Popup ...      the /Subtype of each entry of page N's /Annots
//   pN#i obj K                        object number of entry i of page N's /Annots
//   pN#i /Key value                   every key of that annotation
//   struct objr pN#i ...              the /Obj of every OBJR of the structure tree
// References to annotations print as their pN#i label, to a layer as
// ocg(Name), to anything else as "ref"; text strings print as (text),
// numbers with %g, direct dictionaries as <</Key value ...>> by sorted key.
const char* const kWalker = R"PY(
import json, re, subprocess, sys
out = subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True, text=True)
# qpdf hands reals on as the file spells them ("595." or ".5"), which JSON
# does not allow: complete them outside strings.
def number(m):
    t = m.group(0)
    if t.startswith('"'):
        return t
    t = re.sub(r'^(-?)\.', r'\g<1>0.', t)
    return t + '0' if t.endswith('.') else t
data = json.loads(re.sub(r'"(?:[^"\\]|\\.)*"|-?\d*\.\d*', number, out.stdout))
objs = {}
for key, value in data['qpdf'][1].items():
    if key.startswith('obj:'):
        objs[key[4:]] = value['value'] if 'value' in value else value['stream']['dict']
labels = {}
for page in data['pages']:
    annots = objs[page['object']].get('/Annots', [])
    if isinstance(annots, str):
        annots = objs.get(annots, [])
    for i, ref in enumerate(annots):
        labels.setdefault(ref, 'p%d#%d' % (page['pageposfrom1'], i))
def show(v):
    if isinstance(v, bool):
        return 'true' if v else 'false'
    if v is None:
        return 'null'
    if isinstance(v, (int, float)):
        return '%g' % v
    if isinstance(v, list):
        return '[' + ' '.join(show(x) for x in v) + ']'
    if isinstance(v, dict):
        return '<<' + ' '.join(k + ' ' + show(x) for k, x in sorted(v.items())) + '>>'
    if v.startswith('u:'):
        return '(' + v[2:] + ')'
    if v.startswith('b:'):
        return '<' + v[2:] + '>'
    if v.endswith(' R'):
        if v in labels:
            return labels[v]
        target = objs.get(v)
        if isinstance(target, dict) and target.get('/Type') == '/OCG':
            return 'ocg' + show(target.get('/Name'))
        return 'ref'
    return v
for page in data['pages']:
    n = page['pageposfrom1']
    annots = objs[page['object']].get('/Annots', [])
    if isinstance(annots, str):
        annots = objs.get(annots, [])
    print('p%d subtypes %s' % (n, ' '.join(objs[r].get('/Subtype', '?') for r in annots)))
    for ref in annots:
        label = labels[ref]
        if not label.startswith('p%d#' % n):
            continue
        print('%s obj %s' % (label, ref.split()[0]))
        for key, value in sorted(objs[ref].items()):
            print('%s %s %s' % (label, key, show(value)))
objr = []
seen = set()
def walk(v, depth):
    if depth > 50:
        return
    if isinstance(v, str) and v.endswith(' R'):
        if v in seen:
            return
        seen.add(v)
        v = objs.get(v)
    if isinstance(v, list):
        for x in v:
            walk(x, depth + 1)
    elif isinstance(v, dict):
        if v.get('/Type') == '/OBJR':
            objr.append(labels.get(v.get('/Obj'), 'unlisted'))
        for key in ('/K', '/ParentTree', '/Nums'):
            if key in v:
                walk(v[key], depth + 1)
root = objs[data['qpdf'][1]['trailer']['value']['/Root']]
if '/StructTreeRoot' in root:
    walk(root['/StructTreeRoot'], 0)
print('struct objr ' + ' '.join(objr))
)PY";

// label -> key -> value, from the walker's lines.
using Walked = std::map<std::string, std::map<std::string, std::string>>;

Walked Walk(const std::string& path) {
    const testsupport::ToolResult r = RunTool({"/usr/bin/python3", "-c", kWalker, path});
    EXPECT_EQ(r.status, 0) << r.output;
    Walked walked;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t a = line.find(' ');
        const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b == std::string::npos) {
            if (a != std::string::npos) walked[line.substr(0, a)][line.substr(a + 1)] = "";
            continue;
        }
        walked[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
    }
    return walked;
}

// The value of key in the annotation labelled label, "(absent)" when missing.
std::string Get(const Walked& walked, const std::string& label, const std::string& key) {
    const auto annot = walked.find(label);
    if (annot == walked.end()) return "(no " + label + ")";
    const auto value = annot->second.find(key);
    return value == annot->second.end() ? "(absent)" : value->second;
}

void ExpectClean(const std::string& path) {
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

constexpr char kAttached[] = "Notes on the annotation page.\n";

// Handles of the annotation page, in creation order.
struct AnnotPage {
    uint32_t note, freeText, stamp, caret, watermark, attachment, square, circle, line, polygon, polyline,
        ink, highlight, underline, squiggly, strikeOut, reply;
};

// The example's annotation page: one annotation of every kind, a reply
// with review state "Accepted" to the note, on the open page (595 x 842,
// bottom-up coordinates).
AnnotPage MakeAnnotationPage(void* pdf) {
    static const float triangle[] = {400, 100, 500, 100, 450, 180};
    static const float zigzag[] = {400, 200, 450, 250, 500, 200};
    static const float stroke[] = {300, 150, 320, 170, 340, 150};
    AnnotPage p{};
    // A contents text with an unbalanced parenthesis and a backslash.
    p.note = pdfTextAnnotA(pdf, "Zorva", "A note :) with a \\ backslash", 0, 1, 100, 700, 0, 0);
    p.freeText = pdfFreeTextAnnotA(pdf, "Zorva", "Free text", 0, 300, 700, 200, 40);
    p.stamp = pdfStampAnnotA(pdf, 0, "Zorva", "Stamp", "Approved", 300, 600, 200, 20);
    p.caret = pdfCaretAnnotA(pdf, 0x0000FF, 0, "Zorva", "Caret", "Insert here", 100, 600, 20, 20);
    p.watermark = pdfWatermarkAnnot(pdf, 100, 400, 100, 50);
    p.attachment = pdfFileAttachAnnotExA(pdf, 1, "notes.txt", "Zorva", "Attached notes", kAttached,
                                         static_cast<uint32_t>(std::strlen(kAttached)), 250, 500);
    p.square =
        pdfSquareAnnotA(pdf, 0x00FFFF, 0xFF0000, 0, "Zorva", "Square", "A square", 100, 250, 100, 80, 2);
    p.circle =
        pdfCircleAnnotA(pdf, 0x00FFFF, 0xFF0000, 0, "Zorva", "Circle", "A circle", 250, 250, 100, 80, 1);
    p.line = pdfLineAnnotA(pdf, 0, 3, 0, 0x0000FF, 0, "Zorva", "Line", "A line", 100, 100, 200, 100, 1);
    p.polygon = pdfPolygonAnnotA(pdf, triangle, 3, 0x00FF00, 0x000000, 0, "Zorva", "Polygon", "", 1);
    p.polyline = pdfPolyLineAnnotA(pdf, zigzag, 3, 0, 0, 0x00FF00, 0x000000, 0, "Zorva", "PolyLine", "", 1);
    p.ink = pdfInkAnnotA(pdf, stroke, 3, 0xFF0000, 0, "Zorva", "Ink", "", 2);
    p.highlight = pdfHighlightAnnotA(pdf, 4, 0x00FFFF, "Zorva", "Highlight", "", 50, 50, 100, 20);
    p.underline = pdfHighlightAnnotA(pdf, 16, 0xFF0000, "Zorva", "Underline", "", 50, 20, 100, 20);
    p.squiggly = pdfHighlightAnnotA(pdf, 12, 0x00FF00, "Zorva", "Squiggly", "", 200, 50, 100, 20);
    p.strikeOut = pdfHighlightAnnotA(pdf, 14, 0x0000FF, "Zorva", "StrikeOut", "", 200, 20, 100, 20);
    p.reply = pdfSetAnnotMigrationStateA(pdf, p.note, 1, "Reviewer");
    return p;
}

TEST(AnnotationFiles, EveryCreatedKindAsReadersSeeIt) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("annots.pdf");
    AnnotPage p{};
    {
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
        pdfSetPageWidth(pdf.h, 595);
        pdfSetPageHeight(pdf.h, 842);
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        p = MakeAnnotationPage(pdf.h);
        const uint32_t all[] = {p.note,      p.freeText,  p.stamp,    p.caret,     p.watermark, p.attachment,
                                p.square,    p.circle,    p.line,     p.polygon,   p.polyline,  p.ink,
                                p.highlight, p.underline, p.squiggly, p.strikeOut, p.reply};
        for (uint32_t h : all) ASSERT_GT(static_cast<int32_t>(h), 0) << pdfGetErrorMessage(pdf.h);
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1) << pdfGetErrorMessage(pdf.h);
    }
    ExpectClean(path);
    const Walked w = Walk(path);

    // Creation order; the annotations that ask for a pop-up (note, stamp,
    // shapes, line, text markup, the reply) are followed by it.
    EXPECT_EQ(Get(w, "p1", "subtypes"),
              "/Text /Popup /FreeText /Stamp /Popup /Caret /Watermark /FileAttachment /Square /Popup "
              "/Circle /Popup /Line /Popup /Polygon /PolyLine /Ink /Highlight /Popup /Underline /Popup "
              "/Squiggly /Popup /StrikeOut /Popup /Text /Popup");

    // Labels by position in /Annots.
    const std::string note = "p1#0", notePopup = "p1#1", freeText = "p1#2", stamp = "p1#3",
                      stampPopup = "p1#4", caret = "p1#5", watermark = "p1#6", attachment = "p1#7",
                      square = "p1#8", line = "p1#12", polygon = "p1#14", polyline = "p1#15", ink = "p1#16",
                      highlight = "p1#17", reply = "p1#25", replyPopup = "p1#26";
    const struct {
        std::string label, key, value;
    } cases[] = {
        // Note at (100, 700), icon 0 (Comment, 18 x 18): (x, y) is the top left.
        {note, "/Rect", "[100 682 118 700]"},
        {note, "/Name", "/Comment"},
        {note, "/Open", "true"},
        {note, "/C", "[1 1 0.6]"},
        {note, "/Contents", "(A note :) with a \\ backslash)"},
        {note, "/Popup", notePopup},
        // The pop-up starts at the right edge, level with the bottom: [x2 y1 x2+180 y1+100].
        {notePopup, "/Parent", note},
        {notePopup, "/Rect", "[118 682 298 782]"},
        {notePopup, "/Open", "false"},
        {freeText, "/Rect", "[300 700 500 740]"},
        {freeText, "/DA", "(/Helv 12 Tf 0 g)"},
        {freeText, "/Q", "0"},
        // A stamp is never flatter than 27% of its width: 200 x 20 becomes 200 x 54.
        {stamp, "/Rect", "[300 600 500 654]"},
        {stamp, "/Name", "/Approved"},
        {stamp, "/Popup", stampPopup},
        {stampPopup, "/Rect", "[500 600 680 700]"},
        {caret, "/Rect", "[100 600 120 620]"},
        {caret, "/C", "[1 0 0]"},
        {watermark, "/Rect", "[100 400 200 450]"},
        {watermark, "/F", "4"},
        // Icon 1 is a Paperclip of 7 x 17 points.
        {attachment, "/Rect", "[250 500 257 517]"},
        {attachment, "/Name", "/Paperclip"},
        {attachment, "/Contents", "(Attached notes)"},
        {square, "/Rect", "[100 250 200 330]"},
        {square, "/C", "[0 0 1]"},
        {square, "/IC", "[1 1 0]"},
        {square, "/BS", "<</W 2>>"},
        // A 10-point margin around the segment.
        {line, "/Rect", "[90 90 210 110]"},
        {line, "/L", "[100 100 200 100]"},
        {line, "/LE", "[/None /ClosedArrow]"},
        {polygon, "/Vertices", "[400 100 500 100 450 180]"},
        {polygon, "/Rect", "[400 100 500 180]"},
        {polygon, "/IC", "[0 1 0]"},
        {polyline, "/Vertices", "[400 200 450 250 500 200]"},
        {polyline, "/IC", "(absent)"},
        {ink, "/InkList", "[[300 150 320 170 340 150]]"},
        {ink, "/Rect", "[300 150 340 170]"},
        // One quadrilateral of the rectangle: upper left, upper right, lower left, lower right.
        {highlight, "/QuadPoints", "[50 70 150 70 50 50 150 50]"},
        {highlight, "/Rect", "[50 50 150 70]"},
        {"p1#19", "/Subtype", "/Underline"},
        {"p1#21", "/Subtype", "/Squiggly"},
        {"p1#23", "/Subtype", "/StrikeOut"},
        // The reply takes its target's rectangle.
        {reply, "/IRT", note},
        {reply, "/State", "(Accepted)"},
        {reply, "/StateModel", "(Review)"},
        {reply, "/RT", "(absent)"},
        {reply, "/T", "(Reviewer)"},
        {reply, "/Rect", "[100 682 118 700]"},
        {reply, "/Popup", replyPopup},
        {replyPopup, "/Parent", reply},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(w, c.label, c.key), c.value) << c.label << " " << c.key;

    // The attachment names its file and the file is embedded.
    const std::string fs = Get(w, attachment, "/FS");
    EXPECT_NE(fs.find("/F (notes.txt)"), std::string::npos) << fs;
    EXPECT_NE(fs.find("/Type /Filespec"), std::string::npos) << fs;
    const testsupport::ToolResult detach = RunTool({"pdfdetach", "-list", path});
    EXPECT_EQ(detach.status, 0) << detach.output;
    EXPECT_NE(detach.output.find("notes.txt"), std::string::npos) << detach.output;

    // mutool reads the line the same way.
    const std::string shown = testsupport::MutoolShowCompact(path, Get(w, line, "obj"));
    for (const char* part : {"/Subtype /Line", "/Rect [ 90 90 210 110 ]", "/L [ 100 100 200 100 ]",
                             "/LE [ /None /ClosedArrow ]"})
        EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
}

// Replies that point at nothing: a reply (state 5) to a deleted note is
// written as a plain note, without /IRT and without /RT.
TEST(AnnotationFiles, RepliesOnASecondPage) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("replies.pdf");
    {
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
        for (int page = 0; page < 2; ++page) {
            ASSERT_EQ(pdfAppend(pdf.h), -1);
            const uint32_t kept = pdfTextAnnotA(pdf.h, "A", "kept", 5, 0, 100, 700, 0, 0);
            const uint32_t gone = pdfTextAnnotA(pdf.h, "A", "gone", 5, 0, 300, 700, 0, 0);
            ASSERT_GT(static_cast<int32_t>(pdfSetAnnotMigrationStateA(pdf.h, kept, 5, "B")), 0);
            ASSERT_GT(static_cast<int32_t>(pdfSetAnnotMigrationStateA(pdf.h, gone, 5, "B")), 0);
            ASSERT_EQ(pdfDeleteAnnotation(pdf.h, gone), -1);
            ASSERT_EQ(pdfEndPage(pdf.h), -1);
        }
        ASSERT_EQ(pdfCloseFile(pdf.h), -1) << pdfGetErrorMessage(pdf.h);
    }
    ExpectClean(path);
    const Walked w = Walk(path);
    for (const std::string page : {"p1", "p2"}) {
        // kept, its pop-up, the reply to kept and its pop-up, the orphaned reply and its pop-up.
        ASSERT_EQ(Get(w, page, "subtypes"), "/Text /Popup /Text /Popup /Text /Popup") << page;
        EXPECT_EQ(Get(w, page + "#0", "/Name"), "/Note");
        EXPECT_EQ(Get(w, page + "#2", "/IRT"), page + "#0");
        EXPECT_EQ(Get(w, page + "#2", "/RT"), "/R");
        EXPECT_EQ(Get(w, page + "#2", "/State"), "(absent)");
        EXPECT_EQ(Get(w, page + "#4", "/IRT"), "(absent)");
        EXPECT_EQ(Get(w, page + "#4", "/RT"), "(absent)");
        EXPECT_EQ(Get(w, page + "#4", "/Subtype"), "/Text");
    }
}

// Annotations made by the creators join layers and the structure tree.
TEST(AnnotationFiles, CreatedAnnotationsInLayersAndStructure) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("bound.pdf");
    {
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
        const int32_t layer = pdfCreateOCGA(pdf.h, "Review marks", nullptr, 1);
        ASSERT_GT(layer, 0);
        ASSERT_EQ(pdfCreateStructureTree(pdf.h), -1);
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        const uint32_t note = pdfTextAnnotA(pdf.h, "A", "in a layer", 0, 0, 100, 700, 0, 0);
        const uint32_t square = pdfSquareAnnotA(pdf.h, 0, 0xFF, 0, "A", "", "", 100, 100, 50, 50, 1);
        const uint32_t caret = pdfCaretAnnotA(pdf.h, 0xFF, 0, "A", "", "", 300, 300, 20, 20);
        ASSERT_EQ(pdfAddObjectToLayer(pdf.h, layer, 0, note), -1) << pdfGetErrorMessage(pdf.h);
        ASSERT_EQ(pdfAddObjectToLayer(pdf.h, layer, 0, caret), -1) << pdfGetErrorMessage(pdf.h);
        ASSERT_EQ(pdfOpenTagA(pdf.h, ZORVA_TAG_ANNOT, nullptr, nullptr, nullptr), -1);
        ASSERT_EQ(pdfAddObjRefToStruct(pdf.h, static_cast<int32_t>(square)), -1) << pdfGetErrorMessage(pdf.h);
        ASSERT_EQ(pdfCloseTag(pdf.h), -1);
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        ASSERT_EQ(pdfCloseTag(pdf.h), -1);  // the Document root
        ASSERT_EQ(pdfCloseFile(pdf.h), -1) << pdfGetErrorMessage(pdf.h);
    }
    ExpectClean(path);
    const Walked w = Walk(path);
    ASSERT_EQ(Get(w, "p1", "subtypes"), "/Text /Popup /Square /Popup /Caret");
    EXPECT_EQ(Get(w, "p1#0", "/OC"), "ocg(Review marks)");
    EXPECT_EQ(Get(w, "p1#4", "/OC"), "ocg(Review marks)");
    EXPECT_EQ(Get(w, "p1#2", "/OC"), "(absent)");
    EXPECT_EQ(Get(w, "struct", "objr"), "p1#2");
}

}  // namespace
