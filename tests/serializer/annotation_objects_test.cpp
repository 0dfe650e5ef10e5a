// Annotation dictionaries of the records the creators and setters leave:
// one entry order per kind, the value forms, the setters' changes and extra
// entries, reply targets and generated pop-ups. Records are built by hand
// as a creator would leave them; mutool shows each object in its written
// key order, qpdf checks every file and pikepdf reads back what mutool
// cannot show (stream data, string bytes).

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "annotations/annot_setters.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/embedded_files.h"
#include "foundation/byte_stream.h"
#include "save/prepare_save.h"
#include "serializer/doc_serializer.h"
#include "support/annot_doc.h"
#include "support/imported_pool.h"

namespace {

using namespace importedfixture;
using zorva::Annot;
using zorva::IPdfObj;
using zorva::IPtr;

// For each page: "page <objnum>" and then "annot <objnum>" for each entry of
// its /Annots, in order.
const char* const kAnnotLister = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for p in pdf.pages:
    print('page %d' % p.obj.objgen[0])
    for a in p.obj.get('/Annots', []):
        print('annot %d' % a.objgen[0])
)PY";

// Each annotation of each page as mutool shows it, on one line, without the
// "obj"/"endobj" frame. References read "pageN" for page N and "#k" for the
// k-th entry of the same page's /Annots; any other reference reads "ref".
// mutool writes reals below 1 without their leading zero (".5").
std::vector<std::vector<std::string>> ShownAnnots(const std::string& path) {
    // Both lists grow together, so index p in either one means page p + 1. A page without
    // annotations still gets an empty list, which keeps the result at one entry per page.
    std::vector<std::string> pageNums;
    std::vector<std::vector<std::string>> annotNums;
    for (const std::string& line : testsupport::SplitLines(testsupport::RunPython(kAnnotLister, {path}))) {
        if (line.rfind("page ", 0) == 0) {
            pageNums.push_back(line.substr(5));
            annotNums.emplace_back();
        } else if (line.rfind("annot ", 0) == 0 && !annotNums.empty()) {
            // The emptiness test on this branch guards back(), which is undefined on an empty
            // vector. An annotation line can only belong to the page line printed before it.
            annotNums.back().push_back(line.substr(6));
        }
    }
    std::vector<std::vector<std::string>> shown(annotNums.size());
    // Group 1 is the object number. The pattern takes references of generation 0; one of another
    // generation would stay in the text as mutool prints it.
    const std::regex ref("([0-9]+) 0 R");
    for (size_t p = 0; p < annotNums.size(); ++p) {
        for (const std::string& num : annotNums[p]) {
            // Running mutool on the single object keeps the key order of the file, and the compact
            // form puts it on one line that can be compared as a whole string.
            std::string text = testsupport::MutoolShowCompact(path, num);
            const std::string head = num + " 0 obj ";
            // A prefix test, as rfind with position 0 can match nowhere else. If the frame has
            // another form, the text stays whole and the comparison fails visibly.
            if (text.rfind(head, 0) == 0) text.erase(0, head.size());
            if (const size_t end = text.rfind(" endobj"); end != std::string::npos) text.erase(end);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            // The labelled text is built in a second string. The regex iterator and last both
            // point into text, so changing text inside the loop would invalidate them.
            std::string labelled;
            auto last = text.cbegin();
            // A default-constructed sregex_iterator is the end marker, hence the unset done.
            for (std::sregex_iterator m(text.begin(), text.end(), ref), done; m != done; ++m) {
                // Copies what lies between the previous reference and this one. With annotation 12
                // first on its page, "/Parent 12 0 R /Open" is copied up to the 12, then gets
                // "#1", and copying goes on from the space before /Open.
                labelled.append(last, text.cbegin() + m->position());
                const std::string target = (*m)[1].str();
                std::string label = "ref";
                // Object numbers differ from file to file, so expected strings cannot name them;
                // positions stay the same. A number found in neither list keeps the label "ref".
                for (size_t i = 0; i < pageNums.size(); ++i)
                    if (pageNums[i] == target) label = "page" + std::to_string(i + 1);
                // The search covers the list of page p alone. A link to an annotation of another
                // page would therefore show as "ref", and "#2" on page 2 means the second entry
                // there.
                for (size_t k = 0; k < annotNums[p].size(); ++k)
                    if (annotNums[p][k] == target) label = "#" + std::to_string(k + 1);
                labelled += label;
                last = text.cbegin() + m->position() + m->length();
            }
            // Adds the rest after the last reference, or the whole text when there was none.
            labelled.append(last, text.cend());
            shown[p].push_back(labelled);
        }
    }
    return shown;
}

// A record on page 1 as a creator leaves it: kind, subtype, rectangle.
Annot Made(uint32_t kind, const char* subtype, std::array<double, 4> rect) {
    Annot a;
    a.kind = kind;
    a.subtype = subtype;
    // Pages count from 0 in a record: a test that wants page 2 sets 1, and deleted records carry
    // -1. The handle is not set here, so a test that links records has to give the target one or
    // read it back from the table.
    a.page = 0;
    a.rect = rect;
    return a;
}

// Builds an array of reals even for whole numbers. They still show without a decimal point, so
// Reals({3}) is expected as "[ 3 ]".
IPtr<IPdfObj> Reals(std::initializer_list<double> values) {
    IPtr<zorva::IPdfArray> a = zorva::PdfArray();
    for (double v : values) a->Add(zorva::PdfReal(v));
    return a;
}

// Every case is saved in a document of its own and compared as one whole string. The order of
// keys, an entry too many and an entry missing all fail alike, so a change of the writer's order
// means changing these strings on purpose.
TEST(AnnotationObjects, EachKindWritesItsEntriesInItsOrder) {
    struct Case {
        const char* name;
        Annot record;
        // Belongs to the document's settings, not to the record. The web links below run with
        // modes 0 to 4; the other cases stay at 0, and the named-destination and file links among
        // them write no /H there.
        int linkHighlightMode = 0;
        const char* shown;
    };
    std::vector<Case> cases;
    // Takes the record by value and moves it into the list, since the blocks below have no more
    // use for theirs. The mode comes last so that most calls can leave it out.
    const auto add = [&cases](const char* name, Annot a, const char* shown, int mode = 0) {
        cases.push_back({name, std::move(a), mode, shown});
    };
    {
        Annot a = Made(zorva::kAnnotSquare, "Square", {10, 20, 110, 70});
        a.hasColor = true;
        // The lowest byte of a colour is red, then green, then blue, and each is divided by 255.
        // 0x0000FF gives [ 1 0 0 ] here and 0xFF0000 gives [ 0 0 1 ] for the interior.
        a.color = 0x0000FF;  // red
        a.hasInteriorColor = true;
        a.interiorColor = 0xFF0000;  // blue
        a.hasBorderWidth = true;
        a.borderWidth = 2.5;
        a.author = "Ann";
        a.subject = "Sub";
        a.contents = "Body";
        add("square with every optional entry", std::move(a),
            "<< /Type /Annot /Subtype /Square /Rect [ 10 20 110 70 ] /C [ 1 0 0 ] /IC [ 0 0 1 ] /BS << /W "
            "2.5 "
            ">> /T (Ann) /Subj (Sub) /Contents (Body) >>");
    }
    // A rectangle is written as stored, even upside down.
    add("bare circle", Made(zorva::kAnnotCircle, "Circle", {50, 60, 10, 20}),
        "<< /Type /Annot /Subtype /Circle /Rect [ 50 60 10 20 ] >>");
    {
        Annot a = Made(zorva::kAnnotInk, "Ink", {1, 2, 9, 8});
        a.points = {1, 2, 3, 4, 5};  // the odd 5 has no partner
        // The points form the first stroke and these follow as the second and third. The lone 9
        // has no partner and is dropped, but its stroke is still written, as the empty array at
        // the end of /InkList.
        a.inkStrokes = {{6, 7, 8, 9}, {9}};
        a.hasColor = true;
        a.color = 0x00FF00;
        a.hasBorderWidth = true;
        a.borderWidth = 1;
        a.contents = "C";
        a.author = "A";
        a.subject = "S";
        add("ink strokes, odd values dropped", std::move(a),
            "<< /Type /Annot /Subtype /Ink /InkList [ [ 1 2 3 4 ] [ 6 7 8 9 ] [ ] ] /Rect [ 1 2 9 8 ] /C [ 0 "
            "1 0 "
            "] /BS << /W 1 >> /Contents (C) /T (A) /Subj (S) >>");
    }
    {
        Annot a = Made(zorva::kAnnotLine, "Line", {90, 90, 210, 110});
        // A line uses two points at most, so the fifth value is cut off. The endings are codes: 4
        // gives /Diamond, while 12 lies outside the known ones and gives /None.
        a.points = {100, 100, 200, 100, 7};
        a.lineEndStart = 4;
        a.lineEndEnd = 12;
        a.hasColor = true;
        // Zero is black, a colour like any other. The has-value flag decides whether /C is
        // written, not the number, so [ 0 0 0 ] must appear.
        a.color = 0;
        a.hasInteriorColor = true;
        a.interiorColor = 0xFFFFFF;
        a.hasBorderWidth = true;
        a.borderWidth = 3;
        a.author = "A";
        a.subject = "S";
        a.contents = "C";
        add("line: first four values, unknown ending None", std::move(a),
            "<< /Type /Annot /Subtype /Line /Border [ 0 0 1 ] /F 4 /Rect [ 90 90 210 110 ] /L [ 100 100 200 "
            "100 ] "
            "/LE [ /Diamond /None ] /C [ 0 0 0 ] /IC [ 1 1 1 ] /BS << /W 3 >> /T (A) /Subj (S) /Contents (C) "
            ">>");
    }
    {
        Annot a = Made(zorva::kAnnotLine, "Line", {0, 0, 10, 10});
        // Unlike ink and polygon points, the values of a line are not cut to whole pairs: three go
        // in and three come out. A negative ending code falls back to /None just as one that is
        // too large does, and 9 is /Square.
        a.points = {1, 2, 3};
        a.lineEndStart = -1;
        a.lineEndEnd = 9;
        add("line with three values", std::move(a),
            "<< /Type /Annot /Subtype /Line /Border [ 0 0 1 ] /F 4 /Rect [ 0 0 10 10 ] /L [ 1 2 3 ] /LE [ "
            "/None "
            "/Square ] >>");
    }
    // /L is written even when it is empty, and the endings of an untouched record come out as
    // /None twice. /Border and /F 4 come from the kind, as the record sets neither.
    add("line without points", Made(zorva::kAnnotLine, "Line", {0, 0, 10, 10}),
        "<< /Type /Annot /Subtype /Line /Border [ 0 0 1 ] /F 4 /Rect [ 0 0 10 10 ] /L [ ] /LE [ /None /None "
        "] >>");
    {
        Annot a = Made(zorva::kAnnotPolygon, "Polygon", {0, 0, 40, 30});
        // Seven values make three pairs; the 99 left over is not written.
        a.points = {0, 0, 40, 0, 20, 30, 99};
        a.hasColor = true;
        a.color = 0x0000FF;
        a.hasInteriorColor = true;
        a.interiorColor = 0x00FF00;
        a.hasBorderWidth = true;
        a.borderWidth = 0.5;
        a.contents = "C";
        a.author = "A";
        a.subject = "S";
        add("polygon drops the odd value", std::move(a),
            "<< /Type /Annot /Subtype /Polygon /Vertices [ 0 0 40 0 20 30 ] /Rect [ 0 0 40 30 ] /C [ 1 0 0 ] "
            "/IC "
            "[ 0 1 0 ] /BS << /W .5 >> /Contents (C) /T (A) /Subj (S) >>");
    }
    {
        Annot a = Made(zorva::kAnnotPolyLine, "PolyLine", {0, 0, 40, 30});
        a.points = {0, 0, 40, 30};
        a.hasInteriorColor = true;  // never written for an open path
        a.interiorColor = 0x00FF00;
        add("polyline never writes IC", std::move(a),
            "<< /Type /Annot /Subtype /PolyLine /Vertices [ 0 0 40 30 ] /Rect [ 0 0 40 30 ] >>");
    }
    // An empty /Vertices array stays in the dictionary rather than being left out.
    add("polygon without points", Made(zorva::kAnnotPolygon, "Polygon", {0, 0, 1, 1}),
        "<< /Type /Annot /Subtype /Polygon /Vertices [ ] /Rect [ 0 0 1 1 ] >>");
    {
        // Over (50, 50) 100 wide and 20 high.
        Annot a = Made(zorva::kAnnotTextMarkup, "Underline", {50, 50, 150, 70});
        a.hasColor = true;
        a.color = 0x00FFFF;
        a.contents = "C";
        a.author = "A";
        a.subject = "S";
        // The corners run top left, top right, bottom left, bottom right, not round the outline.
        // For the rectangle 50 50 150 70 that is (50, 70), (150, 70), (50, 50), (150, 50).
        add("markup quadrilateral from the rectangle", std::move(a),
            "<< /Type /Annot /Subtype /Underline /Rect [ 50 50 150 70 ] /QuadPoints [ 50 70 150 70 50 50 150 "
            "50 ] "
            "/C [ 1 1 0 ] /Contents (C) /T (A) /Subj (S) >>");
    }
    {
        Annot a = Made(zorva::kAnnotCaret, "Caret", {5, 5, 25, 25});
        a.hasColor = true;
        // Only the red byte is set, to 0x80 = 128, and 128 / 255 is written as .501961. This is
        // the case that fixes the rounding to six decimals.
        a.color = 0x000080;
        a.author = "A";
        a.subject = "S";
        a.contents = "C";
        add("caret", std::move(a),
            "<< /Type /Annot /Subtype /Caret /Rect [ 5 5 25 25 ] /C [ .501961 0 0 ] /T (A) /Subj (S) "
            "/Contents "
            "(C) >>");
    }
    {
        // Free text writes /Contents even when it is empty, unlike the square or the caret, and a
        // default /DA in black at 12 points. The untouched quadding is -1, which stands for no /Q.
        Annot a = Made(zorva::kAnnotFreeText, "FreeText", {10, 10, 210, 60});
        a.author = "A";
        add("free text: empty contents, no Q for -1", std::move(a),
            "<< /Type /Annot /Subtype /FreeText /Rect [ 10 10 210 60 ] /Contents () /DA (/Helv 12 Tf 0 g) /T "
            "(A) "
            ">>");
    }
    {
        Annot a = Made(zorva::kAnnotFreeText, "FreeText", {10, 10, 210, 60});
        a.contents = "Text";
        // 0 is a real alignment and must be written; a test for non-zero instead of non-negative
        // would lose it.
        a.quadding = 0;
        add("free text aligned left writes Q 0", std::move(a),
            "<< /Type /Annot /Subtype /FreeText /Rect [ 10 10 210 60 ] /Contents (Text) /DA (/Helv 12 Tf 0 "
            "g) /Q 0 "
            ">>");
    }
    {
        // 200 wide and 20 high became 54 high at creation.
        Annot a = Made(zorva::kAnnotStamp, "Stamp", {100, 100, 300, 154});
        // The stamp name becomes a PDF name under /Name. /F 4 belongs to the kind, since the
        // record leaves its flags alone.
        a.stampName = "Approved";
        a.contents = "C";
        a.author = "A";
        a.subject = "S";
        add("stamp", std::move(a),
            "<< /Type /Annot /Subtype /Stamp /Rect [ 100 100 300 154 ] /Name /Approved /F 4 /Contents (C) /T "
            "(A) "
            "/Subj (S) >>");
    }
    {
        // The note at (100, 700) with icon 0 spans x 100-118, y 682-700.
        Annot a = Made(zorva::kAnnotText, "Text", {100, 682, 118, 700});
        a.hasColor = true;
        // Red and green are 0xFF and blue is 0x99 = 153, so the last component is 153 / 255 = .6.
        a.color = 0x99FFFF;
        a.author = "A";
        add("note without icon name is a Note, contents always", std::move(a),
            "<< /Type /Annot /Subtype /Text /Rect [ 100 682 118 700 ] /C [ 1 1 .6 ] /Contents () /T (A) "
            "/Name "
            "/Note /Open false >>");
    }
    {
        Annot a = Made(zorva::kAnnotText, "Text", {0, 0, 20, 20});
        a.iconName = "Paragraph";
        // /Open is written for a note in both states: the case above expects false for an
        // untouched record, this one true.
        a.textOpen = true;
        a.contents = "C";
        add("open note with its icon", std::move(a),
            "<< /Type /Annot /Subtype /Text /Rect [ 0 0 20 20 ] /Contents (C) /Name /Paragraph /Open true "
            ">>");
    }
    add("watermark", Made(zorva::kAnnotWatermark, "Watermark", {0, 0, 300, 300}),
        "<< /Type /Annot /Subtype /Watermark /Rect [ 0 0 300 300 ] /F 4 >>");
    {
        Annot a = Made(zorva::kAnnotFileAttachment, "FileAttachment", {10, 10, 24, 30});
        a.hasColor = true;
        a.color = 0x99FFFF;
        a.author = "A";
        a.contents = "Description";
        // No embedded file is attached here, so /FS is a specification with a bare file name and
        // no /EF. The case with data is in the last test of this group.
        a.filePath = "notes.txt";
        add("file attachment: PushPin by default, FS by name", std::move(a),
            "<< /Type /Annot /Subtype /FileAttachment /Rect [ 10 10 24 30 ] /C [ 1 1 .6 ] /Name /PushPin /T "
            "(A) "
            "/Contents (Description) /FS << /Type /Filespec /F (notes.txt) >> >>");
    }
    {
        Annot a = Made(zorva::kAnnotFileAttachment, "FileAttachment", {10, 10, 17, 27});
        a.iconName = "Paperclip";
        a.filePath = "a.bin";
        add("file attachment with its icon", std::move(a),
            "<< /Type /Annot /Subtype /FileAttachment /Rect [ 10 10 17 27 ] /Name /Paperclip /FS << /Type "
            "/Filespec /F (a.bin) >> >>");
    }
    // Without assets there is no /RichMediaContent entry at all, not an empty one.
    add("rich media without assets", Made(zorva::kAnnotRichMedia, "RichMedia", {0, 0, 50, 50}),
        "<< /Type /Annot /Subtype /RichMedia /Rect [ 0 0 50 50 ] >>");
    {
        Annot a = Made(zorva::kAnnotSvgSquare, "Square", {0, 0, 50, 50});
        a.hasBorderWidth = true;
        // A width of 0 is still written because the has-value flag is set. This kind also writes
        // an empty /Contents, which the plain square leaves out.
        a.borderWidth = 0;
        add("square beside a drawing", std::move(a),
            "<< /Type /Annot /Subtype /Square /Rect [ 0 0 50 50 ] /Contents () /BS << /W 0 >> >>");
    }
    {
        Annot a = Made(zorva::kAnnotScreen, "Screen", {0, 0, 50, 50});
        // For a screen annotation the author field is what ends up in /T.
        a.author = "Clip";
        add("screen", std::move(a), "<< /Type /Annot /Subtype /Screen /Rect [ 0 0 50 50 ] /T (Clip) >>");
    }
    {
        Annot a = Made(zorva::kAnnotLink, "Link", {0, 0, 50, 10});
        // The link kind selects the target entry: 1 writes the name as a string under /Dest, 2 a
        // /URI action and 3 a /GoToR action.
        a.linkKind = 1;
        a.namedDest = "chapter2";
        add("named destination link", std::move(a),
            "<< /Type /Annot /Subtype /Link /Rect [ 0 0 50 10 ] /Border [ 0 0 0 ] /Dest (chapter2) >>");
    }
    // Returns a fresh record on each call, because add moves its argument away and five cases need
    // the same link. The space in the address is expected back unchanged, not percent-encoded.
    const auto web = [] {
        Annot a = Made(zorva::kAnnotLink, "Link", {0, 0, 50, 10});
        a.linkKind = 2;
        a.uri = "https://example.org/a b";
        return a;
    };
    add("web link, highlight mode 0 writes N", web(),
        "<< /Type /Annot /Subtype /Link /Rect [ 0 0 50 10 ] /Border [ 0 0 0 ] /H /N /A << /Type /Action /S "
        "/URI "
        "/URI (https://example.org/a b) >> >>",
        0);
    add("web link, highlight mode 1 writes no H", web(),
        "<< /Type /Annot /Subtype /Link /Rect [ 0 0 50 10 ] /Border [ 0 0 0 ] /A << /Type /Action /S /URI "
        "/URI "
        "(https://example.org/a b) >> >>",
        1);
    add("web link, highlight mode 2 writes O", web(),
        "<< /Type /Annot /Subtype /Link /Rect [ 0 0 50 10 ] /Border [ 0 0 0 ] /H /O /A << /Type /Action /S "
        "/URI "
        "/URI (https://example.org/a b) >> >>",
        2);
    add("web link, highlight mode 3 writes P", web(),
        "<< /Type /Annot /Subtype /Link /Rect [ 0 0 50 10 ] /Border [ 0 0 0 ] /H /P /A << /Type /Action /S "
        "/URI "
        "/URI (https://example.org/a b) >> >>",
        3);
    add("web link, highlight mode 4 writes no H", web(),
        "<< /Type /Annot /Subtype /Link /Rect [ 0 0 50 10 ] /Border [ 0 0 0 ] /A << /Type /Action /S /URI "
        "/URI "
        "(https://example.org/a b) >> >>",
        4);
    {
        Annot a = Made(zorva::kAnnotLink, "Link", {0, 0, 50, 10});
        // The target page inside another file is given by number, counted from 0, since no
        // reference can reach into that file. [ 0 /Fit ] is therefore its first page.
        a.linkKind = 3;
        a.filePath = "other.pdf";
        add("file link opens the other file fitted", std::move(a),
            "<< /Type /Annot /Subtype /Link /Rect [ 0 0 50 10 ] /Border [ 0 0 0 ] /A << /Type /Action /S "
            "/GoToR "
            "/F (other.pdf) /D [ 0 /Fit ] >> >>");
    }
    // Kind 42 matches no writer branch, so even the subtype and rectangle that Made stored do not
    // appear. The kind decides what is written, not the subtype text.
    add("unknown kind writes only the common entries", Made(42, "Whatever", {0, 0, 1, 1}),
        "<< /Type /Annot >>");

    // The loop variable is not const because the record is moved out of the case; after that only
    // the name and the expected text are used.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotDoc d;
        // Must be set before the save, as /H is made from the setting when the file is written.
        d.Doc().settings.linkHighlightMode = c.linkHighlightMode;
        d.Add(std::move(c.record));
        d.Save();
        const std::vector<std::vector<std::string>> shown = ShownAnnots(d.path);
        // An assertion that stops the test, since shown[0] below would be out of range without a
        // page.
        ASSERT_EQ(shown.size(), 1u);
        // Comparing against a list of one also proves that the page holds no second annotation,
        // such as a pop-up nobody asked for.
        EXPECT_EQ(shown[0], std::vector<std::string>{c.shown});
    }
}

// Each case puts a target and then a record answering it on one page and saves. What changes is
// whether the target is still there, and whether the answer is a reply or a state.
TEST(AnnotationObjects, ReviewStatesAndRepliesPointAtWrittenTargetsOnly) {
    const auto note = [] {
        Annot a = Made(zorva::kAnnotText, "Text", {100, 682, 118, 700});
        a.contents = "Target";
        return a;
    };
    // The target is named by its handle, not by its place in the table. An empty state writes
    // neither /State nor /StateModel, as the reply cases show.
    const auto review = [](uint32_t target, bool reply, const char* state) {
        Annot a = Made(zorva::kAnnotReviewState, "Text", {100, 682, 118, 700});
        a.hasInReplyTo = true;
        a.inReplyTo = target;
        a.isReply = reply;
        a.state = state;
        a.author = "Rev";
        return a;
    };
    // The target's own text is the same in both cases that keep it: being answered adds nothing to
    // its dictionary.
    const char* const target =
        "<< /Type /Annot /Subtype /Text /Rect [ 100 682 118 700 ] /Contents (Target) /Name /Note /Open false "
        ">>";
    struct Case {
        const char* name;
        bool deleteTarget;
        bool reply;
        const char* state;
        std::vector<std::string> shown;
    };
    // With the target gone, /IRT goes in both kinds. /RT goes with it, as it has a meaning only
    // beside /IRT, while /State and /StateModel stay because they describe the record itself.
    const Case cases[] = {
        {"accepted state",
         false,
         false,
         "Accepted",
         {target,
          "<< /Type /Annot /Subtype /Text /State (Accepted) /StateModel (Review) /T (Rev) /Contents () "
          "/Rect [ 100 682 118 700 ] /F 4 /IRT #1 >>"}},
        {"reply",
         false,
         true,
         "",
         {target,
          "<< /Type /Annot /Subtype /Text /RT /R /T (Rev) /Contents () /Rect [ 100 682 118 700 ] /F 4 /IRT "
          "#1 >>"}},
        // The target was deleted: the reply answers nothing and is a plain note.
        {"reply to a deleted annotation",
         true,
         true,
         "",
         {"<< /Type /Annot /Subtype /Text /T (Rev) /Contents () /Rect [ 100 682 118 700 ] /F 4 >>"}},
        {"state of a deleted annotation",
         true,
         false,
         "Rejected",
         {"<< /Type /Annot /Subtype /Text /State (Rejected) /StateModel (Review) /T (Rev) /Contents () /Rect "
          "[ "
          "100 682 118 700 ] /F 4 >>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotDoc d;
        Annot t = note();
        // Has to equal the number handed to review() below; that is the only tie between the two
        // records.
        t.handle = 7;
        if (c.deleteTarget) {
            // The deleted record stays in the table, so its handle can still be looked up. The
            // writer has to see the flag and not merely fail to find the record, and the page then
            // lists the answer alone.
            t.deleted = true;
            t.page = -1;
        }
        d.Add(std::move(t));
        d.Add(review(7, c.reply, c.state));
        d.Save();
        const std::vector<std::vector<std::string>> shown = ShownAnnots(d.path);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], c.shown);
    }
}

// Checks how later values meet entries already written. A key that exists keeps its place and gets
// the new value, a new key goes to the end, and /BS dictionaries are merged instead of replaced.
TEST(AnnotationObjects, SettersChangesAndExtrasFollowPutRules) {
    struct Case {
        const char* name;
        Annot record;
        const char* shown;
    };
    std::vector<Case> cases;
    const auto square = [] {
        Annot a = Made(zorva::kAnnotSquare, "Square", {10, 10, 60, 60});
        a.hasColor = true;
        a.color = 0x0000FF;
        return a;
    };
    {
        // Values whatever the has-value flags say; a repeated id is put once.
        Annot a = square();
        a.flags = 6;
        a.interiorColor = 0x00FF00;
        // The ids say which field to write again: 3 is the flags, 0 the interior colour, 1 the
        // colour, 2 the border style and 4 the open state. The entries follow the order of this
        // list, so /F stands before /IC.
        a.changes = {3, 3, 0};
        cases.push_back(
            {"change list 3 3 0 writes F once, then IC", std::move(a),
             "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /C [ 1 0 0 ] /F 6 /IC [ 0 1 0 ] >>"});
    }
    {
        Annot a = square();
        a.borderStyle = "D";
        // The record has no border width, so there is no /BS to join, and the new one holds the
        // style alone.
        a.changes = {2};
        cases.push_back(
            {"border style without BS adds one at the end", std::move(a),
             "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /C [ 1 0 0 ] /BS << /S /D >> >>"});
    }
    {
        Annot a = square();
        a.hasBorderWidth = true;
        a.borderWidth = 2;
        a.borderStyle = "U";
        // Overwrites the red from square(). /C was already among the kind's own entries, so blue
        // appears at that place, while /Open is new and goes last.
        a.color = 0xFF0000;
        a.openState = true;
        a.changes = {1, 2, 4};
        cases.push_back(
            {"colour replaced in place, style joins BS, open appended", std::move(a),
             "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /C [ 0 0 1 ] /BS << /W 2 /S /U >> "
             "/Open true >>"});
    }
    {
        Annot a = square();
        a.extras.emplace_back("CA", zorva::PdfReal(0.5));
        a.extras.emplace_back("NM", zorva::PdfLitStr("n1"));
        // The second CA must not move behind NM: it replaces 0.5 where the first one stands.
        a.extras.emplace_back("CA", zorva::PdfReal(0.25));
        cases.push_back(
            {"last CA wins at the first one's place", std::move(a),
             "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /C [ 1 0 0 ] /CA .25 /NM (n1) >>"});
    }
    {
        Annot a = square();
        a.hasBorderWidth = true;
        a.borderWidth = 2;
        // /W 2 comes from the border width of the record and /D from this entry. Replacing /BS
        // whole would lose the width.
        a.extras.emplace_back("BS", Dict({{"D", Reals({3})}}));
        cases.push_back(
            {"BS W 2 and an extra BS D 3 give one BS", std::move(a),
             "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /C [ 1 0 0 ] /BS << /W 2 /D [ 3 ] "
             ">> >>"});
    }
    {
        Annot a = square();
        a.extras.emplace_back("BS", Dict({{"W", zorva::PdfReal(4)}}));
        a.extras.emplace_back("BS", Dict({{"S", zorva::PdfNameObj("D")}, {"D", Reals({2, 1})}}));
        // Traced through: { W 4 }, then { W 4, S D, D [ 2 1 ] }, then W becomes 5 at its old
        // place, in front of S.
        a.extras.emplace_back("BS", Dict({{"W", zorva::PdfReal(5)}}));
        cases.push_back(
            {"extra BS dictionaries merge key by key", std::move(a),
             "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /C [ 1 0 0 ] /BS << /W 5 /S /D /D [ "
             "2 1 ] >> >>"});
    }
    {
        // A BS that is no dictionary is replaced whole.
        Annot a = square();
        // Leaves /BS as the number 1 for the next entry to meet. There are no keys to merge with,
        // so the dictionary takes its place.
        a.extras.emplace_back("BS", zorva::PdfInt(1));
        a.extras.emplace_back("BS", Dict({{"W", zorva::PdfReal(4)}}));
        cases.push_back(
            {"extra BS over a non-dictionary", std::move(a),
             "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /C [ 1 0 0 ] /BS << /W 4 >> >>"});
    }
    {
        Annot a = Made(zorva::kAnnotLink, "Link", {0, 0, 50, 10});
        // Kind 0 writes neither /Dest nor an action, which leaves /Border as the last entry and
        // the replacement easy to see.
        a.linkKind = 0;
        a.extras.emplace_back("Border", Reals({0, 0, 2}));
        cases.push_back({"link border width replaces Border in place", std::move(a),
                         "<< /Type /Annot /Subtype /Link /Rect [ 0 0 50 10 ] /Border [ 0 0 2 ] >>"});
    }
    {
        Annot a = Made(zorva::kAnnotFreeText, "FreeText", {10, 10, 210, 60});
        a.extras.emplace_back("DA", zorva::PdfLitStr("/Helv 12 Tf 1 0 0 rg"));
        cases.push_back(
            {"free-text colour replaces DA", std::move(a),
             "<< /Type /Annot /Subtype /FreeText /Rect [ 10 10 210 60 ] /Contents () /DA (/Helv 12 Tf 1 "
             "0 0 rg) >>"});
    }
    {
        Annot a = Made(zorva::kAnnotTextMarkup, "Highlight", {50, 50, 150, 70});
        // Put before the rectangle here, yet /Rect comes first in the file. Both keys already
        // exist, so the order of the extras has no effect on theirs.
        a.extras.emplace_back("QuadPoints", Reals({1, 2, 3, 4, 5, 6, 7, 8}));
        a.extras.emplace_back("Rect", Reals({1, 2, 7, 8}));
        cases.push_back(
            {"quadrilaterals and rectangle set later replace in place", std::move(a),
             "<< /Type /Annot /Subtype /Highlight /Rect [ 1 2 7 8 ] /QuadPoints [ 1 2 3 4 5 6 7 8 ] >>"});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotDoc d;
        d.Add(std::move(c.record));
        d.Save();
        const std::vector<std::vector<std::string>> shown = ShownAnnots(d.path);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], std::vector<std::string>{c.shown});
    }
}

// Goes through the setters themselves instead of filling in the record by hand, and checks both
// what each call returns and what the saved file shows.
TEST(AnnotationObjects, SettersAsTheFileShowsThem) {
    using Setters = std::function<std::vector<bool>(zorva::TRuzuvAduDoc&, uint32_t)>;
    // The results are in the order of the calls. The setters run inside a braced list, which C++
    // evaluates from left to right, so "the last one wins" is well defined; plain function
    // arguments would not promise that.
    struct Case {
        const char* name;
        Annot record;
        Setters set;
        std::vector<bool> results;
        const char* shown;
    };
    const auto square = [] { return Made(zorva::kAnnotSquare, "Square", {10, 10, 60, 60}); };
    std::vector<Case> cases;
    cases.push_back({"the last opacity wins",
                     square(),
                     [](zorva::TRuzuvAduDoc& doc, uint32_t h) {
                         return std::vector<bool>{zorva::SetAnnotOpacityH(doc, h, 0.5),
                                                  zorva::SetAnnotOpacityH(doc, h, 0.25)};
                     },
                     {true, true},
                     "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /CA .25 >>"});
    cases.push_back(
        {"width and dash pattern end in one BS",
         square(),
         [](zorva::TRuzuvAduDoc& doc, uint32_t h) {
             // One dash value with a count of 1. The dash call also sets the style, so /S /D
             // appears beside the pattern, and the width set before it stays.
             const float dash[] = {3};
             return std::vector<bool>{zorva::SetAnnotBorderWidthH(doc, h, 2),
                                      zorva::SetAnnotLineDashH(doc, h, dash, 1)};
         },
         {true, true},
         "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /BS << /W 2 /S /D /D [ 3 ] >> >>"});
    cases.push_back({"a link's border width is its Border",
                     Made(zorva::kAnnotLink, "Link", {0, 0, 50, 10}),
                     [](zorva::TRuzuvAduDoc& doc, uint32_t h) {
                         // For a link the width becomes the third number of /Border, in place of
                         // the default [ 0 0 0 ], and no /BS is made.
                         return std::vector<bool>{zorva::SetAnnotBorderWidthH(doc, h, 3)};
                     },
                     {true},
                     "<< /Type /Annot /Subtype /Link /Rect [ 0 0 50 10 ] /Border [ 0 0 3 ] >>"});
    // A caret writes no IC of its own: the change list puts it after F.
    const auto flagsThenFill = [](zorva::TRuzuvAduDoc& doc, uint32_t h) {
        // The second call replaces 4 by 6 without a second /F. Colour type 0 is the fill on a
        // caret and a square, and 0xFF0000 is blue.
        return std::vector<bool>{zorva::SetAnnotFlagsH(doc, h, 4), zorva::SetAnnotFlagsH(doc, h, 6),
                                 zorva::SetAnnotColorTypeH(doc, h, 0, 0xFF0000)};
    };
    cases.push_back({"flags twice, then the fill: F once, then IC",
                     Made(zorva::kAnnotCaret, "Caret", {5, 5, 25, 25}),
                     flagsThenFill,
                     {true, true, true},
                     "<< /Type /Annot /Subtype /Caret /Rect [ 5 5 25 25 ] /F 6 /IC [ 0 0 1 ] >>"});
    // A square writes its fill with its own entries; the change keeps that place.
    cases.push_back({"flags twice, then the fill of a square",
                     square(),
                     flagsThenFill,
                     {true, true, true},
                     "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /IC [ 0 0 1 ] /F 6 >>"});
    cases.push_back({"UTF-16 contents keep their bytes",
                     square(),
                     [](zorva::TRuzuvAduDoc& doc, uint32_t h) {
                         // The length is given because the text contains a zero byte; built from
                         // the literal alone, the string would end after two bytes. Selector 1 is
                         // the contents.
                         return std::vector<bool>{
                             zorva::SetAnnotStringH2(doc, h, 1, std::string("\xFE\xFF\x00\x41", 4))};
                     },
                     {true},
                     "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /Contents <FEFF0041> >>"});
    cases.push_back(
        {"property keys past their tables append nothing",
         square(),
         [](zorva::TRuzuvAduDoc& doc, uint32_t h) {
             // The first six calls use keys just past either end of each table and must return
             // false. The last three use the highest valid key of each: 2 is /Rotate, 3 is /Subj
             // and 1 is /ca. Anything left by a refused call would show in the file.
             return std::vector<bool>{
                 zorva::SetAnnotIntPropH(doc, h, 3, 1),   zorva::SetAnnotIntPropH(doc, h, -1, 1),
                 zorva::SetAnnotStrPropH(doc, h, 4, "x"), zorva::SetAnnotStrPropH(doc, h, -1, "x"),
                 zorva::SetAnnotDblPropH(doc, h, 2, 0.5), zorva::SetAnnotDblPropH(doc, h, -1, 0.5),
                 zorva::SetAnnotIntPropH(doc, h, 2, 90),  zorva::SetAnnotStrPropH(doc, h, 3, "s"),
                 zorva::SetAnnotDblPropH(doc, h, 1, 0.75)};
         },
         {false, false, false, false, false, false, true, true, true},
         "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /Rotate 90 /Subj (s) /ca .75 >>"});
    cases.push_back(
        {"a free text's colour is its text colour",
         Made(zorva::kAnnotFreeText, "FreeText", {10, 10, 210, 60}),
         [](zorva::TRuzuvAduDoc& doc, uint32_t h) {
             // The same colour type 0 that fills a square sets the text colour here: "0 g" in /DA
             // turns into "1 0 0 rg", and no /IC is written.
             return std::vector<bool>{zorva::SetAnnotColorTypeH(doc, h, 0, 0x0000FF)};
         },
         {true},
         "<< /Type /Annot /Subtype /FreeText /Rect [ 10 10 210 60 ] /Contents () /DA (/Helv 12 Tf 1 0 0 "
         "rg) >>"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotDoc d;
        d.Add(std::move(c.record));
        // Read back from the table after Add, as the record itself was moved away and these cases
        // give it no handle of their own.
        const uint32_t handle = d.Annots().table.back().handle;
        // This comparison also makes the changes, so it has to stand before the save.
        EXPECT_EQ(c.set(d.Doc(), handle), c.results);
        d.Save();
        const std::vector<std::vector<std::string>> shown = ShownAnnots(d.path);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], std::vector<std::string>{c.shown});
    }
}

TEST(AnnotationObjects, SavingKeepsTheRecordsExtrasAsTheyWere) {
    // Merged BS entries go into a copy: the record's own dictionaries are not
    // changed, so a second save writes the same BS.
    AnnotDoc d;
    Annot a = Made(zorva::kAnnotSquare, "Square", {10, 10, 60, 60});
    a.extras.emplace_back("BS", Dict({{"W", zorva::PdfReal(4)}}));
    a.extras.emplace_back("BS", Dict({{"D", Reals({3})}}));
    d.Add(std::move(a));
    const std::string expected =
        "<< /Type /Annot /Subtype /Square /Rect [ 10 10 60 60 ] /BS << /W 4 /D [ 3 ] >> >>";
    // Both saves use the same open document. If the first one merged into the record, the second
    // would start from changed extras.
    for (const char* name : {"first.pdf", "second.pdf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ShownAnnots(d.SaveTo(name)), (std::vector<std::vector<std::string>>{{expected}}));
    }
    const auto* first = dynamic_cast<zorva::IPdfDict*>(d.Annots().table[0].extras[0].second.get());
    ASSERT_NE(first, nullptr);
    // One key means just /W. A count of 2 would show that /D had been merged into the record's
    // dictionary.
    EXPECT_EQ(first->Count(), 1);
}

TEST(AnnotationObjects, TextsKeepTheirBytes) {
    // Unbalanced parentheses, a backslash, a carriage return and UTF-16 bytes
    // must come back as stored.
    const std::string texts[] = {"a) b", "(open", "back\\slash", "cr\rlf\n",
                                 std::string("\xFE\xFF\x00\x41", 4)};
    AnnotDoc d;
    for (const std::string& t : texts) {
        Annot a = Made(zorva::kAnnotSquare, "Square", {10, 10, 60, 60});
        a.contents = t;
        // The same bytes go into /Contents and /T, so both entries are checked with one text.
        a.author = t;
        d.Add(std::move(a));
    }
    d.Save();
    // Takes the raw bytes, not the decoded text, and prints them as hex. A printed carriage return
    // or line feed would otherwise split the output into more lines than there are annotations.
    const char* const reader = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for a in pdf.pages[0].Annots:
    print(bytes(a.Contents).hex(), bytes(a.T).hex())
)PY";
    std::vector<std::string> expected;
    for (const std::string& t : texts) {
        std::string hex;
        // Must be unsigned: where char is signed, 0xFE is negative and ch >> 4 would index before
        // the digits. "a) b" becomes 61292062.
        for (unsigned char ch : t) {
            static const char* const digits = "0123456789abcdef";
            hex += digits[ch >> 4];
            hex += digits[ch & 15];
        }
        expected.push_back(hex + " " + hex);
    }
    EXPECT_EQ(testsupport::SplitLines(testsupport::RunPython(reader, {d.path})), expected);
}

// Saves one document twice. The first file has a pop-up beside each living annotation that wanted
// one, the second has neither the pop-ups nor the /Popup entries.
TEST(AnnotationObjects, PopupFollowsTheWrittenRectangleOnce) {
    AnnotDoc d(2);
    // The pop-up starts at the right edge and the bottom of its annotation and is 180 wide and 100
    // high: from 100 200 150 220 comes 150 200 330 300.
    Annot note = Made(zorva::kAnnotText, "Text", {100, 200, 150, 220});
    note.wantsPopup = true;
    d.Add(std::move(note));
    // An extra rectangle moved this one: its pop-up opens beside the new place.
    Annot moved = Made(zorva::kAnnotSquare, "Square", {0, 0, 10, 10});
    moved.page = 1;
    moved.wantsPopup = true;
    // The corner is taken from this rectangle and not from the record's 0 0 10 10, so the pop-up
    // runs from 320 400 to 500 500.
    moved.extras.emplace_back("Rect", Reals({300, 400, 320, 430}));
    d.Add(std::move(moved));
    // Deleted records are listed nowhere and get no pop-up.
    Annot gone = Made(zorva::kAnnotText, "Text", {1, 1, 2, 2});
    gone.page = -1;
    gone.deleted = true;
    gone.wantsPopup = true;
    d.Add(std::move(gone));

    const std::vector<std::vector<std::string>> first = ShownAnnots(d.SaveTo("first.pdf"));
    // "#1" and "#2" are counted per page, so both pairs read the same although their object
    // numbers differ. Each pop-up directly follows its parent.
    const std::vector<std::vector<std::string>> expected = {
        {"<< /Type /Annot /Subtype /Text /Rect [ 100 200 150 220 ] /Contents () /Name /Note /Open false "
         "/Popup #2 "
         ">>",
         "<< /Type /Annot /Subtype /Popup /Parent #1 /Open false /Rect [ 150 200 330 300 ] >>"},
        {"<< /Type /Annot /Subtype /Square /Rect [ 300 400 320 430 ] /Popup #2 >>",
         "<< /Type /Annot /Subtype /Popup /Parent #1 /Open false /Rect [ 320 400 500 500 ] >>"},
    };
    EXPECT_EQ(first, expected);
    const std::vector<std::vector<std::string>> second = ShownAnnots(d.SaveTo("second.pdf"));
    EXPECT_EQ(second,
              (std::vector<std::vector<std::string>>{
                  {"<< /Type /Annot /Subtype /Text /Rect [ 100 200 150 220 ] /Contents () /Name /Note "
                   "/Open false >>"},
                  {"<< /Type /Annot /Subtype /Square /Rect [ 300 400 320 430 ] >>"},
              }));
}

// Covers the two ways file data hangs on an annotation: rich media assets with streams of their
// own, and an attachment that shares the stream of the document's attachment list.
TEST(AnnotationObjects, EmbeddedDataIsReadableThroughTheAnnotation) {
    AnnotDoc d;
    // Rich media assets become embedded-file streams behind file specifications.
    Annot media = Made(zorva::kAnnotRichMedia, "RichMedia", {0, 0, 100, 100});
    // Length 5 keeps the zero byte inside the data; the reader must return it as 4657530001.
    media.assets = {{"clip.swf", std::string("FWS\x00\x01", 5)}, {"poster.png", "png bytes"}};
    d.Add(std::move(media));
    // A file attachment whose data went into the document's attachments.
    const uint32_t file =
        d.Doc().Part<zorva::Attachments>().AttachFileBuf("notes.txt", "Notes", "hello notes");
    // Handle 0 would mean that nothing was attached, and the checks below would then fail for a
    // misleading reason.
    ASSERT_GT(file, 0u);
    Annot attach = Made(zorva::kAnnotFileAttachment, "FileAttachment", {10, 10, 24, 30});
    attach.filePath = "notes.txt";
    // Ties the annotation to the stored data. With it /FS gains an /EF entry, where the file name
    // alone gives just /F.
    attach.embFileHandle = static_cast<int32_t>(file);
    d.Add(std::move(attach));
    d.Save();

    // The name array alternates names and specifications, hence the indexes 0 and 2 for names and
    // 1 and 3 for specifications. The asset specifications are objects of their own, the one under
    // /FS is written inline. The last line compares object numbers, which proves that the
    // attachment's data is in the file once and not copied.
    const char* const reader = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
media, attach = pdf.pages[0].Annots
c = media.RichMediaContent
print(c.Type, c.Assets.Names[0], c.Assets.Names[2])
for i in (1, 3):
    spec = c.Assets.Names[i]
    s = spec.EF.F
    print(spec.is_indirect, spec.Type, spec.F, spec.UF, s.Type, s.read_bytes().hex(), '/Filter' in s)
fs = attach.FS
print(fs.is_indirect, fs.Type, fs.F, fs.EF.F.read_bytes())
tree = pdf.Root.Names.EmbeddedFiles.Names
print(tree[1].EF.F.objgen == fs.EF.F.objgen)
)PY";
    const std::vector<std::string> expected = {
        "/RichMediaContent clip.swf poster.png",
        "True /Filespec clip.swf clip.swf /EmbeddedFile 4657530001 False",
        "True /Filespec poster.png poster.png /EmbeddedFile 706e67206279746573 False",
        "False /Filespec notes.txt b'hello notes'",
        "True",
    };
    EXPECT_EQ(testsupport::SplitLines(testsupport::RunPython(reader, {d.path})), expected);
    // poppler finds the document's attachment.
    const testsupport::ToolResult listed = testsupport::RunTool({"pdfdetach", "-list", d.path});
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("notes.txt"), std::string::npos) << listed.output;
}

}  // namespace
