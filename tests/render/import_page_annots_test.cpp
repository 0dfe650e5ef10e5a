// Annotation appearances of pages of the open import file: the appearances
// made up from geometry (exact content text, numbers as "%.6g" prints
// them), which annotations are listed and which appearance state is
// drawn, what the document's records of imported annotations change
// (flags, a moved rectangle, deletion), the generated names, and pages
// drawn through pdfRenderPDFFileExA judged by pixels and by the fidelity
// rule against mutool and pdftoppm.

#include "render/assembly/import_page_annots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "annotations/annot.h"
#include "annotations/annot_setters.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/graphics_tables.h"
#include "import/import_flags.h"
#include "reader/source_doc.h"
#include "render/assembly/render_file.h"
#include "render/assembly/synth_annot_ap.h"
#include "render/render_pictures.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"

namespace {

using namespace zorva;
using testsupport::Picture;
using testsupport::StreamObj;

// A 200 x 200 page whose /Annots lists annots (each an object body given
// with the placeholder @ for its own number, for appearance streams added
// after it in extra). Object 4 is the page content.
struct PageFile {
    // Object numbers are 1-based, so objects[i] is object i + 1. The two empty strings hold places
    // 3 (the page) and 4 (its content) until Bytes() fills them, which makes 5 the number of the
    // first object a test adds.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "", ""};
    // Object numbers in the order of the Annot() calls. That order becomes the order of /Annots,
    // so the first annotation added is position 0, the value the tests expect in orderKeys and
    // pass to Record().
    std::vector<int> annots;
    // A grey fill of the whole page, 0.9 * 255 = 229.5 per channel, so that pixels outside an
    // annotation and blends over the page have a known value.
    std::string content = "0.9 g 0 0 200 200 re f";

    // Adds an object; returns its reference text.
    std::string Add(const std::string& body) {
        objects.push_back(body);
        return std::to_string(objects.size()) + " 0 R";
    }
    // The number is noted before Add() appends the body, hence the + 1: with four objects present
    // the annotation is number 5, the same number the returned reference names.
    std::string Annot(const std::string& body) {
        annots.push_back(static_cast<int>(objects.size()) + 1);
        return Add(body);
    }
    // Places 3 and 4 are written anew from annots and content on every call, so objects,
    // annotations and changes to objects[0] must be in place before the call whose bytes are used.
    std::string Bytes() {
        std::string list;
        for (int n : annots) list += std::to_string(n) + " 0 R ";
        objects[2] =
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [" + list + "] >>";
        objects[3] = StreamObj("", content);
        return testsupport::BuildPdf(objects);
    }
};

// A test opens the bytes of a PageFile first, since the helpers read the live source of the open
// document. List() and ContentOf() work without imported records; Record() needs
// ImportWithRecords() before it.
class ImportAnnots : public testsupport::ImportDocTest {
protected:
    // The annotations of the file's first page as the live source lists them.
    ImportAnnotList List() {
        // The template list stays empty and the page key is 0, the first page. The document's
        // annotation table is passed in too, so changes made to records show up in the next call.
        ImportAnnotList list;
        const std::vector<TemplateEntry> templates;
        ImportPageAnnotsWithAPT(State().ctx.source.get(), &Pool(), Doc().content.pages,
                                Doc().Part<Annotations>().table, templates, 0, list);
        return list;
    }
    // The first page imported with its annotations taken over as records.
    void ImportWithRecords() {
        // The flags have to be set before the page is imported. ImportPageH counts pages from 1,
        // while the render calls in these tests name the same page by key 0. A failed ASSERT
        // leaves just this helper; the calling test runs on.
        Doc().settings.importFlags = static_cast<int>(0x8FFFFFFEu);
        Doc().settings.importFlags2 = 0;
        ASSERT_GT(State().ImportPageH(1), 0u);
    }
    // The record of the annotation at /Annots position p.
    zorva::Annot& Record(int32_t p) {
        // Matches imported records by their place in /Annots, not by their index in the table. A
        // deleted record is still found this way, which the deletion test relies on.
        for (zorva::Annot& a : Doc().Part<Annotations>().table)
            if (a.imported && a.sourcePosition == p) return a;
        ADD_FAILURE() << "no record at position " << p;
        // ADD_FAILURE does not stop the test, so a reference must still be returned; the static
        // object outlives the call.
        static zorva::Annot none;
        return none;
    }
    // n counts the listed annotations, not the positions in /Annots: with position 0 hidden, n = 0
    // is the annotation at position 1. The "-" tells a failed call apart from an appearance with
    // empty content.
    std::string ContentOf(int32_t n) {
        ImportAnnotAP ap;
        return GetImportPageAnnotAPH(Doc(), 0, n, ap) ? ap.content : "-";
    }
};

// Expected texts follow the synthesis rules: fill colour, stroke colour and
// width, then the shape inset by half the width when stroked.
TEST_F(ImportAnnots, SynthesisedAppearancesHaveTheirExactContent) {
    struct Case {
        // Entries of the annotation dictionary without << >>, which the loop below adds together
        // with /Type.
        const char* dict;
        const char* content;  // "" when nothing is synthesised
    };
    // In the first row the 100 x 50 rectangle with width 1 is inset by 0.5 to 10.5 20.5 99 49. /BS
    // wins over /Border: width 3 gives 11.5 21.5 97 47. Width 50 uses up the height of 50, so
    // nothing is made. The circle's control points lie 0.552285 of the radius from the axis: 50 -
    // 27.6142 = 22.3858 across, 25 + 13.8071 = 38.8071 up. Ink strokes of one point and an odd
    // last coordinate are dropped.
    const Case cases[] = {
        {"/Subtype /Square /Rect [10 20 110 70] /C [1 0 0]", "1 0 0 RG\n1 w\n10.5 20.5 99 49 re\nS\n"},
        {"/Subtype /Square /Rect [10 20 110 70] /IC [0.5]", "0.5 g\n10 20 100 50 re\nf\n"},
        {"/Subtype /Square /Rect [110 70 10 20] /IC [0]", "0 g\n10 20 100 50 re\nf\n"},
        {"/Subtype /Square /Rect [10 20 110 70] /C [0 0 1] /IC [1 1 0] /Border [0 0 2]",
         "1 1 0 rg\n0 0 1 RG\n2 w\n11 21 98 48 re\nB\n"},
        {"/Subtype /Square /Rect [10 20 110 70] /C [1 0 0] /IC [1] /BS << /W 3 >> /Border [0 0 9]",
         "1 g\n1 0 0 RG\n3 w\n11.5 21.5 97 47 re\nB\n"},
        {"/Subtype /Square /Rect [10 20 110 70] /C []", ""},
        {"/Subtype /Square /Rect [10 20 110 70] /C [1 0]", ""},
        {"/Subtype /Square /Rect [10 20 110 70] /C [1 0 0] /BS << /W 0 >>", ""},
        {"/Subtype /Square /Rect [10 20 110 70] /C [1] /BS << /W 50 >>", ""},
        {"/Subtype /Square /Rect [10 20 10 70] /IC [1]", ""},
        {"/Subtype /Square /Rect [0 0 1234567 10] /IC [0.1]", "0.1 g\n0 0 1.23457e+06 10 re\nf\n"},
        {"/Subtype /Circle /Rect [0 0 100 50] /IC [1 0 0]",
         "1 0 0 rg\n0 25 m\n0 38.8071 22.3858 50 50 50 c\n77.6142 50 100 38.8071 100 25 c\n"
         "100 11.1929 77.6142 0 50 0 c\n22.3858 0 0 11.1929 0 25 c\nh\nf\n"},
        {"/Subtype /Line /Rect [10 20 110 70] /C [0] /L [10 20 110 70]", "0 G\n1 w\n10 20 m\n110 70 l\nS\n"},
        {"/Subtype /Line /Rect [10 20 110 70] /C [0] /L [10 20 110]", ""},
        {"/Subtype /Line /Rect [10 20 110 70] /IC [0] /L [10 20 110 70]", ""},
        {"/Subtype /Line /Rect [10 20 110 70] /C [0] /BS << /W 50 >> /L [10 20 110 70]", ""},
        {"/Subtype /Ink /Rect [0 0 100 100] /C [0 0 0 1] /InkList [[10 20 30 40 50 60] [1 2] 7]",
         "0 0 0 1 K\n1 w\n1 J 1 j\n10 20 m\n30 40 l\n50 60 l\nS\n"},
        {"/Subtype /Ink /Rect [0 0 100 100] /C [0] /InkList [[1 2] [3 4]]", ""},
        {"/Subtype /PolyLine /Rect [0 0 100 100] /IC [0.25] /Vertices [10 20 30 40]",
         "0.25 g\n10 20 m\n30 40 l\nS\n"},
        {"/Subtype /Polygon /Rect [0 0 100 100] /C [1 0 0] /Vertices [10 20 30 40 50 60 7]",
         "1 0 0 RG\n1 w\n10 20 m\n30 40 l\n50 60 l\nh\nS\n"},
        {"/Subtype /Polygon /Rect [0 0 100 100] /C [1 0 0] /Vertices [10 20 30]", ""},
        {"/Subtype /Text /Rect [0 0 100 100] /C [1 0 0]", ""},
        {"/Subtype /Square /C [1 0 0]", ""},
    };
    PageFile file;
    // One annotation per case in the same order, so index i below means the same entry in cases
    // and in /Annots.
    for (const Case& c : cases) file.Annot(std::string("<< /Type /Annot ") + c.dict + " >>");
    Open(file.Bytes());
    // Taken after Open(), which sets up the source this pointer refers to.
    PdfSourceDoc* source = State().ctx.source.get();
    const PdfImpRes res(source, nullptr);
    IPtr<IPdfArray> annots = res.DRArr(source->GetPage(0)->Get("Annots"));
    ASSERT_TRUE(annots);
    // Must stop the test on a mismatch, because the loop runs over the annotations in the file and
    // uses the same index for cases.
    ASSERT_EQ(annots->Count(), static_cast<int32_t>(std::size(cases)));
    for (int32_t i = 0; i < annots->Count(); ++i) {
        const Case& c = cases[i];
        // Old text and impossible coordinates go in, so the checks show what a declined annotation
        // leaves behind: the content is cleared to "" while the box stays at -1.
        std::string content = "stale";
        std::array<double, 4> box{-1, -1, -1, -1}, rect{-1, -1, -1, -1};
        const bool made = SynthesizeImportAnnotAPH(&res, res.DRDict(annots->Items(i)), content, box, rect);
        EXPECT_EQ(made, *c.content != 0) << c.dict;
        EXPECT_EQ(content, c.content) << c.dict;
        if (!made) {
            EXPECT_EQ(box[0], -1) << c.dict << ": the box is written only on success";
        }
    }
    // The reversed rectangle comes back normalised, as box and rectangle.
    std::string content;
    std::array<double, 4> box{}, rect{};
    // Index 2 is the case with /Rect [110 70 10 20]. It has a fill and no stroke, so no inset
    // enters the numbers.
    ASSERT_TRUE(SynthesizeImportAnnotAPH(&res, res.DRDict(annots->Items(2)), content, box, rect));
    EXPECT_EQ(box, (std::array<double, 4>{10, 20, 110, 70}));
    EXPECT_EQ(rect, box);
}

TEST_F(ImportAnnots, AppearanceStateFollowsAS) {
    PageFile file;
    // Each look shows a different text, so the content returned tells which state was chosen.
    const std::string on = file.Add(StreamObj("/BBox [0 0 10 10]", "(yes) Tj"));
    const std::string off = file.Add(StreamObj("/BBox [0 0 10 10]", "(off) Tj"));
    const std::string alpha = file.Add(StreamObj("/BBox [0 0 10 10]", "(alpha) Tj"));
    // /Alpha comes first both as written and by name, though its object number is the highest of
    // the three. A state that /N lacks, such as /Maybe, falls back to it, while a missing /AS
    // selects /Off.
    const std::string states = "/AP << /N << /Alpha " + alpha + " /Yes " + on + " /Off " + off + " >> >>";
    // Left without the closing >>, which each annotation below adds after its own entries.
    const char* kAnnot = "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] ";
    file.Annot(kAnnot + states + " /AS /Yes >>");
    file.Annot(kAnnot + states + " >>");
    file.Annot(kAnnot + states + " /AS /Maybe >>");
    file.Annot(kAnnot + states + " /AS 99 >>");  // not a name: as if missing
    // An off look that /N lacks: the field is not set, so nothing is drawn.
    file.Annot(kAnnot + std::string("/AP << /N << /Yes ") + on + " >> >> /AS /Off >>");
    // An /N without any state, and below it an /N that is a number, offer no stream to draw.
    file.Annot(kAnnot + std::string("/AP << /N << >> >> /AS /Yes >>"));
    file.Annot(kAnnot + std::string("/AP << /N 5 >> >>"));
    Open(file.Bytes());
    // Seven annotations are in the file; the last three have nothing to draw and are not counted.
    ASSERT_EQ(GetImportPageAnnotAPCountH(Doc(), 0), 4);
    EXPECT_EQ(ContentOf(0), "(yes) Tj");
    EXPECT_EQ(ContentOf(1), "(off) Tj");
    EXPECT_EQ(ContentOf(2), "(alpha) Tj");
    EXPECT_EQ(ContentOf(3), "(off) Tj");
    EXPECT_EQ(List().orderKeys, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(ImportAnnots, HiddenAndNoViewAnnotationsAreNotListed) {
    PageFile file;
    const std::string ap = file.Add(StreamObj("/BBox [0 0 10 10]", "0 0 10 10 re f"));
    // In /F, 2 is Hidden and 32 is NoView; 34 sets both, so positions 0 to 2 drop out. The values
    // 1, 4 and 0 hide nothing on screen, and the string (2) is not a number and hides nothing
    // either.
    for (const char* flags : {"2", "32", "34", "1", "4", "0", "(2)"})
        file.Annot("<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /F " + std::string(flags) +
                   " /AP << /N " + ap + " >> >>");
    Open(file.Bytes());
    EXPECT_EQ(List().orderKeys, (std::vector<int32_t>{3, 4, 5, 6}));
}

TEST_F(ImportAnnots, FlagsSetThroughTheInterfaceWinOverF) {
    PageFile file;
    const std::string ap = file.Add(StreamObj("/BBox [0 0 10 10]", "0 0 10 10 re f"));
    file.Annot("<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /F 4 /AP << /N " + ap + " >> >>");
    file.Annot("<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /F 2 /AP << /N " + ap + " >> >>");
    Open(file.Bytes());
    ImportWithRecords();
    // The state before the change: /F 4 shows position 0 and /F 2 hides position 1. The two calls
    // below swap this through the records, while the file's own /F entries stay as they are.
    ASSERT_EQ(List().orderKeys, (std::vector<int32_t>{0}));
    ASSERT_TRUE(SetAnnotFlagsH(Doc(), Record(0).handle, 32));
    ASSERT_TRUE(SetAnnotFlagsH(Doc(), Record(1).handle, 4));
    EXPECT_EQ(List().orderKeys, (std::vector<int32_t>{1}));
    ImportAnnotAP out;
    EXPECT_TRUE(GetImportPageAnnotAPH(Doc(), 0, 0, out)) << "the record's flags show the annotation /F hides";
}

TEST_F(ImportAnnots, MovedRectangleMovesTheAppearanceAndDeletionHidesIt) {
    PageFile file;
    // The box has the size of the first stamp's /Rect, 10 x 20, so before the move the appearance
    // is placed without scaling.
    const std::string ap = file.Add(StreamObj("/BBox [0 0 10 20]", "0 0 10 20 re f"));
    file.Annot("<< /Type /Annot /Subtype /Stamp /Rect [10 10 20 30] /AP << /N " + ap + " >> >>");
    file.Annot("<< /Type /Annot /Subtype /Square /Rect [50 50 70 90] /IC [0] >>");
    Open(file.Bytes());
    ImportWithRecords();
    ImportAnnotAP out;
    ASSERT_TRUE(GetImportPageAnnotAPH(Doc(), 0, 0, out));
    EXPECT_EQ(out.rect, (std::array<double, 4>{10, 10, 20, 30}));

    ASSERT_TRUE(ChangeAnnotPosH(Doc(), Record(0).handle, 100, 100, 40, 60));
    ASSERT_TRUE(ChangeAnnotPosH(Doc(), Record(1).handle, 20, 20, 40, 80));
    // A copy, not a reference, so the expected values are fixed here. Taking them from the record
    // instead of the arguments 100, 100, 40, 60 keeps the check independent of how the call turns
    // its arguments into corners.
    const std::array<double, 4> moved = Record(0).rect;
    ASSERT_TRUE(GetImportPageAnnotAPH(Doc(), 0, 0, out));
    EXPECT_EQ(out.rect, moved);
    ASSERT_TRUE(GetImportPageAnnotAPH(Doc(), 0, 1, out));
    EXPECT_EQ(out.rect, Record(1).rect) << "a synthesised shape is scaled onto the new rectangle";
    // The box keeps the file's 20 x 40 rectangle although the record is now 40 x 80: the shape is
    // not made again, and the placement scales it by 2 each way.
    EXPECT_EQ(out.bbox, (std::array<double, 4>{50, 50, 70, 90}));

    // The 10 x 20 box onto the moved 40 x 60 rectangle.
    RenderBundle bundle;
    std::string content;
    ASSERT_EQ(AddImportPageAnnotAP(&Doc(), 0, bundle, content, 0), 2);
    // With a 40 x 60 rectangle this gives 40 / 10 = 4 across and 60 / 20 = 3 up. The box starts at
    // 0 0, so the lower left corner of the rectangle is the whole translation.
    const double sx = (moved[2] - moved[0]) / 10, sy = (moved[3] - moved[1]) / 20;
    std::ostringstream cm;
    // The placement matrix is compared as text, so the precision here has to match the one the
    // renderer writes with; the 6 digits of synthesised content do not apply to it.
    cm << std::setprecision(15) << " q " << sx << " 0 0 " << sy << " " << moved[0] << " " << moved[1]
       << " cm /__ZorAP0 Do Q";
    EXPECT_NE(content.find(cm.str()), std::string::npos) << content;

    ASSERT_TRUE(Doc().Part<Annotations>().DeleteAnnotH(Record(0).handle));
    // Deletion keeps the record in the table and notes the page it was on, here key 0. The listing
    // can therefore still leave out position 0 although the source file lists it.
    EXPECT_EQ(Record(0).pageBeforeDeletion, 0);
    EXPECT_EQ(List().orderKeys, (std::vector<int32_t>{1}));
}

// Names are numbered from start for every listed annotation; a note left
// out under HideTextAnnots still takes its number.
TEST_F(ImportAnnots, GeneratedNamesAndHiddenNotes) {
    PageFile file;
    // /GS1 is a number, not a dictionary, and must give no graphics state. Both annotations share
    // this stream, yet each gets its own copy of /GS0 under its own number.
    const std::string ap =
        file.Add(StreamObj("/BBox [0 0 10 10] /Resources << /ExtGState << /GS0 << /ca 0.5 /BM /Multiply >> "
                           "/GS1 5 >> >>",
                           "/GS0 gs 0 0 10 10 re f"));
    file.Annot("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /AP << /N " + ap + " >> >>");
    file.Annot("<< /Type /Annot /Subtype /Stamp /Rect [20 0 30 10] /AP << /N " + ap + " >> >>");
    Open(file.Bytes());
    for (const bool hide : {false, true}) {
        // A fresh bundle for each pass, so the names and counts of one pass do not mix with those
        // of the other.
        RenderBundle bundle;
        bundle.HideTextAnnots = hide;
        std::string content = "BT ET";
        // Start 5 gives the note number 5 and the stamp number 6. The result is 2 in both passes,
        // as the hidden note is counted too.
        ASSERT_EQ(AddImportPageAnnotAP(&Doc(), 0, bundle, content, 5), 2);
        std::vector<std::string> forms, states;
        for (const RForm& f : bundle.Forms) forms.push_back(f.Name);
        for (const RGState& g : bundle.GStates) states.push_back(g.Name);
        if (hide) {
            EXPECT_EQ(forms, (std::vector<std::string>{"__ZorAP6"}));
            EXPECT_EQ(states, (std::vector<std::string>{"__ZorAPr6_GS0"}));
            // The page content is enclosed in q and Q so that its graphics state cannot leak into
            // the annotations. The stamp's 10 x 10 box fits its rectangle unscaled and moves by
            // 20.
            EXPECT_EQ(content, "q\nBT ET\nQ\n q 1 0 0 1 20 0 cm /__ZorAP6 Do Q");
        } else {
            EXPECT_EQ(forms, (std::vector<std::string>{"__ZorAP5", "__ZorAP6"}));
            EXPECT_EQ(states, (std::vector<std::string>{"__ZorAPr5_GS0", "__ZorAPr6_GS0"}));
        }
        ASSERT_FALSE(bundle.Forms.empty());
        // The resource name inside the stream is rewritten to match the renamed state; without
        // that the form would look up a name the bundle does not have.
        EXPECT_EQ(bundle.Forms.back().Content, "/__ZorAPr6_GS0 gs 0 0 10 10 re f");
        EXPECT_EQ(bundle.GStates.back().FillAlpha, 0.5);
        EXPECT_EQ(bundle.GStates.back().BlendMode, 12);
    }
}

// Check boxes draw their marks in ZapfDingbats, which has no family of its
// own among the substitutes: it must not turn into Arial's digits.
TEST_F(ImportAnnots, AppearanceFontsTakeTheAppearancePrefix) {
    PageFile file;
    const std::string ap =
        file.Add(StreamObj("/BBox [0 0 10 10] /Resources << /Font << /ZaDb << /Type /Font /Subtype /Type1 "
                           "/BaseFont /ZapfDingbats "
                           ">> /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> >> >>",
                           "BT /ZaDb 8 Tf 1 1 Td (4) Tj /F1 8 Tf (a) Tj ET"));
    file.Annot("<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /AP << /N " + ap + " >> >>");
    Open(file.Bytes());
    RenderBundle bundle;
    std::string content;
    ASSERT_EQ(AddImportPageAnnotAP(&Doc(), 0, bundle, content, 0), 1);
    ASSERT_EQ(bundle.Fonts.size(), 2u);
    std::map<std::string, const RFont*> byName;
    // The pointers lead into bundle.Fonts and stay valid because the vector is not changed after
    // this. The lookup by name leaves the order of the two fonts open.
    for (const RFont& f : bundle.Fonts) byName[f.Name] = &f;
    // Checked first because operator[] on a missing name would insert a null pointer, which the
    // lines below would dereference.
    ASSERT_TRUE(byName.count("__ZorAPr0_F1") && byName.count("__ZorAPr0_ZaDb"));
    EXPECT_EQ(byName["__ZorAPr0_F1"]->Family, "Arial");
    EXPECT_TRUE(byName["__ZorAPr0_F1"]->Bold);
    EXPECT_EQ(byName["__ZorAPr0_ZaDb"]->Family, "ZapfDingbats");
    ASSERT_EQ(bundle.Forms.size(), 1u);
    EXPECT_EQ(bundle.Forms[0].Content, "BT /__ZorAPr0_ZaDb 8 Tf 1 1 Td (4) Tj /__ZorAPr0_F1 8 Tf (a) Tj ET");
}

// Pixels of a 200 x 200 point page at 72 dpi, rows from the top.
struct Rgb3 {
    int r, g, b;
    bool operator==(const Rgb3&) const = default;
};
// Turns a height counted from the bottom into a row counted from the top. In a 200 x 200 picture,
// x 30 and y 70 lie in row 129, at byte (129 * 200 + 30) * 3 = 77490. The point must lie inside
// the picture; nothing here checks it.
Rgb3 At(const std::string& rgb, int width, int x, int yFromBottom, int height) {
    const size_t at = (static_cast<size_t>(height - 1 - yFromBottom) * static_cast<size_t>(width) +
                       static_cast<size_t>(x)) *
                      3;
    // char may be signed, so the bytes pass through uint8_t; otherwise 255 would come out as -1.
    return {uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2])};
}

// A stamp with its /Rect corners swapped (left half red, right half blue)
// and a widget whose appearance draws a form with resources of its own.
std::string ReversedAndNestedPage() {
    PageFile file;
    // The 2 x 1 box is stretched over the area from 20 50 to 100 90, so red covers x 20 to 60 and
    // blue x 60 to 100. A mirrored result would swap them.
    const std::string halves =
        file.Add(StreamObj("/BBox [0 0 2 1]", "1 0 0 rg 0 0 1 1 re f 0 0 1 rg 1 0 1 1 re f"));
    file.Annot("<< /Type /Annot /Subtype /Stamp /Rect [100 90 20 50] /AP << /N " + halves + " >> >>");
    const std::string inner =
        file.Add(StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /ExtGState << "
                           "/Half << /ca 0.5 >> >> >>",
                           "/Half gs 0 0.5 0 rg 0 0 10 10 re f"));
    // This form and the widget both call their child /Fm0, but mean different streams, so each
    // name has to be resolved in the resources of the form that uses it.
    const std::string outer = file.Add(StreamObj(
        "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Fm0 " + inner + " >> >>",
        "/Fm0 Do"));
    // The matrix enlarges the 10 x 10 form to 1000 x 500, and the widget's 100 x 50 box clips it,
    // so green fills the whole widget. The 4 wide stroke, inset by 2, covers the outer 4 points.
    const std::string widget =
        file.Add(StreamObj("/BBox [0 0 100 50] /Resources << /XObject << /Fm0 " + outer + " >> >>",
                           "q 100 0 0 50 0 0 cm /Fm0 Do Q 0 0 1 RG 4 w 2 2 96 46 re S"));
    // A push button of the form, so that both readers draw it as a field.
    const std::string field = file.Annot(
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (b) /F 4 "
        "/Rect [50 120 150 170] /AP << /N " +
        widget + " >> >>");
    // Replaces the catalog in place, so the object numbers stay as they are. It has to happen
    // before Bytes(), and it needs the reference of the widget added above.
    file.objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + field + "] >> >>";
    return file.Bytes();
}

TEST_F(ImportAnnots, ReversedRectDrawsUnmirroredAndNestedFormsAreDrawn) {
    Open(ReversedAndNestedPage());
    int32_t w = 0, h = 0;
    std::string rgb, why;
    // At 72 dpi a pixel is one point, so the coordinates below are read straight from the
    // rectangles of the page.
    ASSERT_TRUE(RenderImportPageToRGB(Doc(), 0, w, h, 72, rgb, why)) << why;
    ASSERT_EQ(w, 200);
    EXPECT_EQ(At(rgb, w, 30, 70, h), (Rgb3{255, 0, 0})) << "left half";
    EXPECT_EQ(At(rgb, w, 90, 70, h), (Rgb3{0, 0, 255})) << "right half";
    EXPECT_NEAR(At(rgb, w, 10, 70, h).g, 230, 1) << "outside";
    // Half-transparent green of the nested form over the grey page.
    const Rgb3 green = At(rgb, w, 100, 145, h);
    // Half of the grey page, 229.5 / 2 = 114.75, stays in each channel. Green adds half of 127.5,
    // which makes 178.5. The tolerance allows for rounding.
    EXPECT_NEAR(green.r, 115, 2);
    EXPECT_NEAR(green.g, 179, 2);
    EXPECT_NEAR(green.b, 115, 2);
    EXPECT_EQ(At(rgb, w, 51, 145, h), (Rgb3{0, 0, 255})) << "the widget's frame";
}

TEST(ImportAnnotsFidelity, AppearancesMatchTwoReaders) {
    testsupport::TempDir dir;
    const std::string pdf = dir.Path("annots.pdf"), bmp = dir.Path("annots.bmp");
    testsupport::WriteFile(pdf, ReversedAndNestedPage());
    ASSERT_TRUE(renderpictures::RenderImportFileToBmp(pdf, bmp, 150));
    Picture ours, mutool, poppler;
    ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours));
    ASSERT_TRUE(testsupport::RenderPageMutool(pdf, 1, 150, mutool));
    ASSERT_TRUE(testsupport::RenderPagePoppler(pdf, 1, 150, poppler));
    // The three pictures may differ slightly in size. The second cut can shrink mutool's picture
    // after ours was matched to it, so ours is cut against it once more.
    renderpictures::CutToCommonArea(ours, mutool);
    renderpictures::CutToCommonArea(mutool, poppler);
    renderpictures::CutToCommonArea(ours, mutool);
    std::string why;
    EXPECT_TRUE(testsupport::MeetsFidelity(ours, mutool, poppler, &why)) << why;
}

// Thousands of annotations on one page: listed once per page, not once per
// annotation.
TEST_F(ImportAnnots, ManyAnnotationsRenderWithoutListingPerAnnotation) {
    PageFile file;
    const std::string ap = file.Add(StreamObj("/BBox [0 0 1 1]", "0 0 1 rg 0 0 1 1 re f"));
    for (int i = 0; i < 5000; ++i) {
        // A grid of 100 columns 2 points apart and 50 rows 4 points apart. The stamps are 1 x 2,
        // so none overlaps another; the last, i = 4999, lands at 99 * 2 = 198 and 49 * 4 = 196.
        const int x = i % 100 * 2, y = i / 100 * 4;
        file.Annot("<< /Type /Annot /Subtype /Stamp /Rect [" + std::to_string(x) + " " + std::to_string(y) +
                   " " + std::to_string(x + 1) + " " + std::to_string(y + 2) + "] /AP << /N " + ap +
                   " >> >>");
    }
    Open(file.Bytes());
    int32_t w = 0, h = 0;
    std::string rgb, why;
    ASSERT_TRUE(RenderImportPageToRGB(Doc(), 0, w, h, 150, rgb, why)) << why;
    // 200 points at 150 dpi are 416.67 pixels, rounded up to whole pixels.
    EXPECT_EQ(w, 417);
    // The last annotation, (198, 196) to (199, 198) in points, is drawn:
    // pixels 412.5 to 414.6 across, 408.3 to 412.5 up.
    EXPECT_EQ(At(rgb, w, 413, 410, h), (Rgb3{0, 0, 255}));
}

}  // namespace
