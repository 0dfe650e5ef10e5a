// Form XObjects of pages of the open import file as render-bundle records:
// the form list, the reading of one form, the forms' own graphics states
// under "__ZorFmEG<position>_" names, and the private resources of drawn
// forms under "__ZorFmP<position>_" names with the content rewritten to
// them. Expected names follow from the naming rule: the prefix carries the
// position the form's own record takes in the bundle's forms.

#include "render/assembly/import_page_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/page.h"
#include "images/page_render_seam.h"
#include "import/import_flags.h"
#include "reader/stream_decode.h"
#include "render/assembly/import_form_private_res.h"
#include "render/assembly/import_page_keys.h"
#include "render/assembly/render_hooks.h"
#include "render/render_resources.h"
#include "support/import_access.h"
#include "support/pdf_bytes.h"

namespace {

using namespace zorva;
using testsupport::PdfObjects;
using testsupport::StreamObj;

// A one-page file of 200 x 200 points: its first four objects, left as
// slots by WithPageSlots, become the catalog, page tree, the page with the
// given resources and its content.
std::string OnePage(PdfObjects& o, const std::string& resources, const std::string& content) {
    const std::vector<std::string> page = testsupport::OnePageBodies(200, 200, resources, content);
    std::copy(page.begin(), page.end(), o.bodies.begin());
    return o.Bytes();
}

PdfObjects WithPageSlots() { return PdfObjects({"null", "null", "null", "null"}); }

const char kType3[] =
    "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
    "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
    "/LastChar 97 /Widths [1000] >>";

// Page resources: an image between forms, a form with graphics states,
// private fonts, a private image and a nested form two levels deep, forms
// with group attributes, an empty form with graphics states of its own, and
// a form whose "Tf" stands only in a string.
std::string FormsFile(const std::string& pageContent) {
    PdfObjects o = WithPageSlots();
    o.Add(kType3);                                                    // 5
    o.Add(StreamObj("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"));  // 6
    const std::string helv = o.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string image = o.Add(StreamObj(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
        "A"));
    const std::string privateImage = o.Add(StreamObj(
        "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        std::string("\xFF\x00\x00\x00\x00\xFF", 6)));
    const std::string deepest = o.Add(StreamObj("/Subtype /Form /BBox [0 0 1 1]", "0 0 1 1 re f"));
    const std::string middle = o.Add(
        StreamObj("/Subtype /Form /BBox [0 0 2 2] /Matrix [1 0 0 1 3 4] /Resources << /ExtGState << /GS0 << "
                  "/CA 0.75 >> >> /XObject << /Fm9 " +
                      deepest + " >> >>",
                  "/GS0 gs /Fm9 Do"));
    const std::string fm0 = o.Add(
        StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 50 60] /Matrix [2 0 0 2 10 20] /Resources << "
                  "/ExtGState << /GS0 << /ca 0.5 >> /GS1 << /BM /Multiply >> /Bad 3 >> /Font << /F1 5 0 R >> "
                  "/XObject << /Im0 " +
                      privateImage + " /Fm9 " + middle + " >> >>",
                  "/GS0 gs /GS1 gs /GS10 gs BT /F1 12 Tf (a) Tj ET /Im0 Do /Fm9 Do"));
    const std::string icc = o.Add(StreamObj("/N 3", "icc"));
    const std::string fm1 =
        o.Add(StreamObj("/Subtype /Form /Matrix [1 0 0 1 5] /Group << /S /Transparency /I true /K false /CS "
                        "[/ICCBased " +
                            icc + "] >> /Resources << /Font << /F1 " + helv + " >> >>",
                        "BT /F1 1 Tf ET"));
    const std::string fm2 = o.Add(StreamObj(
        "/Subtype /Form /BBox [0 0 1 1] /Group << /S /Luminosity /I true /CS /DeviceGray >>", "1 g"));
    const std::string fm3 = o.Add(
        StreamObj("/Subtype /Form /BBox [0 0 1 1] /Resources << /ExtGState << /GSx << /ca 0.1 >> >> >>", ""));
    const std::string fm4 = o.Add(StreamObj(
        "/Subtype /Form /BBox [1 2 3 4] /Group << /S /Transparency /CS /DeviceRGB /I true /K false >> "
        "/Resources << /Font << /F1 5 0 R >> >>",
        "(Tf) Tj"));
    return OnePage(o,
                   "<< /Font << /F1 " + helv + " >> /ExtGState << /GS0 << /ca 0.25 >> >> /XObject << /Fm0 " +
                       fm0 + " /Im0 " + image + " /Fm1 " + fm1 + " /Fm2 " + fm2 + " /Fm3 " + fm3 + " /Fm4 " +
                       fm4 + " >> >>",
                   pageContent);
}

class ImportPageForms : public testsupport::ImportDocTest {
protected:
    // A bundle whose forms already hold two records of an earlier stage.
    static RenderBundle TwoEarlierForms() {
        RenderBundle b;
        for (const char* name : {"Pre0", "Pre1"}) {
            RForm f;
            f.Name = name;
            f.Content = "0 g";
            b.Forms.push_back(f);
        }
        return b;
    }
};

std::vector<std::string> Names(const std::vector<RForm>& forms) {
    std::vector<std::string> names;
    for (const RForm& f : forms) names.push_back(f.Name);
    return names;
}

const RFont* FindFont(const RenderBundle& b, const std::string& name) {
    for (const RFont& f : b.Fonts)
        if (f.Name == name) return &f;
    return nullptr;
}

const RImage* FindImage(const RenderBundle& b, const std::string& name) {
    for (const RImage& i : b.Images)
        if (i.Name == name) return &i;
    return nullptr;
}

TEST_F(ImportPageForms, FormListSkipsImagesAndReadsEachForm) {
    Open(FormsFile("/Fm0 Do"));
    EXPECT_EQ(GetImportPageFormCountH(Doc(), 0), 5);  // Im0 is an image
    EXPECT_EQ(GetImportPageFormCountH(Doc(), 7), 0);  // no such page
    EXPECT_EQ(GetImportPageFormCountH(Doc(), -1), 0);

    struct Row {
        int32_t index;
        const char* name;
        std::array<double, 4> bbox;
        RMatrix matrix;
        bool group, isolated, knockout;
        const char* cs;
    };
    const Row rows[] = {
        {0, "Fm0", {0, 0, 50, 60}, {2, 0, 0, 2, 10, 20}, false, false, false, ""},
        // No /BBox gives zeros; a /Matrix of five numbers leaves the identity.
        {1, "Fm1", {0, 0, 0, 0}, kRIdentity, true, true, false, "ICCBased"},
        // A luminosity group is no transparency group: no flags at all.
        {2, "Fm2", {0, 0, 1, 1}, kRIdentity, false, false, false, ""},
        {3, "Fm3", {0, 0, 1, 1}, kRIdentity, false, false, false, ""},
        {4, "Fm4", {1, 2, 3, 4}, kRIdentity, true, true, false, "DeviceRGB"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ImportFormOut f;
        ASSERT_TRUE(GetImportPageFormH(Doc(), 0, r.index, f));
        EXPECT_EQ(f.name, r.name);
        EXPECT_EQ(f.bbox, r.bbox);
        EXPECT_EQ(f.matrix, r.matrix);
        EXPECT_EQ(f.isGroup, r.group);
        EXPECT_EQ(f.isolated, r.isolated);
        EXPECT_EQ(f.knockout, r.knockout);
        EXPECT_EQ(f.groupColorSpace, r.cs);
    }
    ImportFormOut f;
    ASSERT_TRUE(GetImportPageFormH(Doc(), 0, 2, f));
    EXPECT_EQ(f.content, "1 g");
    // An empty stream is still read.
    ASSERT_TRUE(GetImportPageFormH(Doc(), 0, 3, f));
    EXPECT_TRUE(f.content.empty());
    for (int32_t bad : {-1, 5}) {
        f.name = "stale";
        EXPECT_FALSE(GetImportPageFormH(Doc(), 0, bad, f)) << bad;
        EXPECT_TRUE(f.name.empty());
    }

    // Readers below the renderer get the same through the render hooks.
    zorva::EnsureRenderer();
    EXPECT_EQ(zorva::render_seam::GetImportPageFormCountH(Doc(), 0), 5);
    zorva::PageForm seen;
    ASSERT_TRUE(zorva::render_seam::GetImportPageFormH(Doc(), 0, 0, seen));
    EXPECT_EQ(seen.name, "Fm0");
    EXPECT_EQ(seen.bbox, rows[0].bbox);
    EXPECT_EQ(seen.matrix, rows[0].matrix);
    ASSERT_TRUE(zorva::render_seam::GetImportPageFormH(Doc(), 0, 4, seen));
    EXPECT_TRUE(seen.isGroup);
    EXPECT_EQ(seen.groupColorSpace, "DeviceRGB");
    EXPECT_FALSE(zorva::render_seam::GetImportPageFormH(Doc(), 0, 5, seen));
}

TEST_F(ImportPageForms, FormGraphicsStatesAreCountedAndRead) {
    Open(FormsFile("/Fm0 Do"));
    EXPECT_EQ(GetImportPageFormExtGStateCountH(Doc(), 0, 0), 3);
    EXPECT_EQ(GetImportPageFormExtGStateCountH(Doc(), 0, 1), 0);  // no /ExtGState
    EXPECT_EQ(GetImportPageFormExtGStateCountH(Doc(), 0, 9), 0);
    ImportExtGStateOut g;
    ASSERT_TRUE(GetImportPageFormExtGStateH(Doc(), 0, 0, 1, g));
    EXPECT_EQ(g.name, "GS1");
    EXPECT_EQ(g.blendName, "Multiply");
    EXPECT_FALSE(GetImportPageFormExtGStateH(Doc(), 0, 0, 2, g));  // a number
    EXPECT_FALSE(GetImportPageFormExtGStateH(Doc(), 0, 1, 0, g));
    EXPECT_TRUE(g.name.empty());
}

TEST_F(ImportPageForms, DrawnFormsBringTheirResourcesUnderGeneratedNames) {
    Open(FormsFile("q /Fm0 Do Q /Fm4 Do"));
    RenderBundle b = TwoEarlierForms();
    std::string content = "q /Fm0 Do Q /Fm4 Do";
    AddImportPageForms(&Doc(), 0, b, &content);
    EXPECT_EQ(content, "q /Fm0 Do Q /Fm4 Do");
    // Fm3 is empty and not added; the nested forms follow the page's forms.
    EXPECT_EQ(Names(b.Forms), (std::vector<std::string>{"Pre0", "Pre1", "Fm0", "Fm1", "Fm2", "Fm4",
                                                        "__ZorFmP2_Fm9", "__ZorFmP6_Fm9"}));

    // Fm0 at position 2: its own graphics states under __ZorFmEG2_ (the
    // number entry left out), its font, image and form under __ZorFmP2_.
    const RForm& fm0 = b.Forms[2];
    EXPECT_EQ(fm0.Content,
              "/__ZorFmEG2_GS0 gs /__ZorFmEG2_GS1 gs /GS10 gs BT /__ZorFmP2_F1 12 Tf (a) Tj ET "
              "/__ZorFmP2_Im0 Do /__ZorFmP2_Fm9 Do");
    EXPECT_EQ(fm0.SourcePage, 0);
    EXPECT_EQ(fm0.SourceFormIndex, 0);
    EXPECT_TRUE(fm0.PrivateResAttached);
    EXPECT_EQ(b.Forms[3].SourceFormIndex, 1);
    EXPECT_EQ(b.Forms[5].SourceFormIndex, 4);

    struct GsRow {
        const char* name;
        double fill, stroke;
        int32_t blend;
    };
    // Fm3's GSx comes with no record, the page's own GS0 is not this
    // stage's, and the nested form's GS0 is entered once, under its own
    // position.
    const GsRow gs[] = {
        {"__ZorFmEG2_GS0", 0.5, 1, 1},
        {"__ZorFmEG2_GS1", 1, 1, 12},
        {"__ZorFmP6_GS0", 1, 0.75, 1},
    };
    ASSERT_EQ(b.GStates.size(), std::size(gs));
    for (size_t i = 0; i < std::size(gs); ++i) {
        SCOPED_TRACE(gs[i].name);
        EXPECT_EQ(b.GStates[i].Name, gs[i].name);
        EXPECT_EQ(b.GStates[i].FillAlpha, gs[i].fill);
        EXPECT_EQ(b.GStates[i].StrokeAlpha, gs[i].stroke);
        EXPECT_EQ(b.GStates[i].BlendMode, gs[i].blend);
    }

    // The nested form two levels deep: attributes as read, content renamed
    // to its own prefix; the deepest form has no resources.
    const RForm& middle = b.Forms[6];
    EXPECT_EQ(middle.Content, "/__ZorFmP6_GS0 gs /__ZorFmP6_Fm9 Do");
    EXPECT_EQ(middle.BBox, (std::array<double, 4>{0, 0, 2, 2}));
    EXPECT_EQ(middle.Matrix, (RMatrix{1, 0, 0, 1, 3, 4}));
    EXPECT_EQ(middle.SourcePage, 0);
    EXPECT_EQ(middle.SourceFormIndex, -1);
    EXPECT_TRUE(middle.PrivateResAttached);
    EXPECT_EQ(b.Forms[7].Content, "0 0 1 1 re f");

    // The private font F1 (Type 3) beside nothing of the page's Helvetica
    // F1; Fm4's "Tf" stands only in a string and still brings its font.
    const RFont* f1 = FindFont(b, "__ZorFmP2_F1");
    ASSERT_NE(f1, nullptr);
    EXPECT_TRUE(f1->IsType3);
    EXPECT_NE(FindFont(b, "__ZorFmP5_F1"), nullptr);
    EXPECT_EQ(b.Forms[5].Content, "(Tf) Tj");
    EXPECT_EQ(FindFont(b, "F1"), nullptr);
    // Fm1 is not drawn: nothing gathered, content as read.
    EXPECT_EQ(FindFont(b, "__ZorFmP3_F1"), nullptr);
    EXPECT_EQ(b.Forms[3].Content, "BT /F1 1 Tf ET");
    EXPECT_FALSE(b.Forms[3].PrivateResAttached);

    // The private image: a 2 x 1 RGB image, red then blue.
    const RImage* im = FindImage(b, "__ZorFmP2_Im0");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->Width, 2);
    EXPECT_EQ(im->Height, 1);
    EXPECT_EQ(im->Components, 3);
    EXPECT_EQ(im->Pixels, std::string("\xFF\x00\x00\x00\x00\xFF", 6));
    EXPECT_EQ(b.Images.size(), 1u);

    // A second run over the same bundle gathers nothing twice.
    const size_t fonts = b.Fonts.size(), images = b.Images.size(), forms = b.Forms.size();
    HarvestReferencedFormPrivateRes(&Doc(), b, &content);
    EXPECT_EQ(b.Fonts.size(), fonts);
    EXPECT_EQ(b.Images.size(), images);
    EXPECT_EQ(b.Forms.size(), forms);
}

TEST_F(ImportPageForms, WithoutContentEveryPageFormIsGathered) {
    Open(FormsFile("/Fm0 Do"));
    RenderBundle b;
    AddImportPageForms(&Doc(), 0, b, nullptr);
    ASSERT_GE(b.Forms.size(), 4u);
    EXPECT_EQ(b.Forms[1].Name, "Fm1");
    EXPECT_EQ(b.Forms[1].Content, "BT /__ZorFmP1_F1 1 Tf ET");
    const RFont* f = FindFont(b, "__ZorFmP1_F1");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->IsType3);
    for (const RForm& form : b.Forms) EXPECT_TRUE(form.PrivateResAttached) << form.Name;
}

TEST_F(ImportPageForms, KeysThatNameNothingStillGatherEarlierForms) {
    Open(FormsFile("/Fm0 Do"));
    RenderBundle none;
    AddImportPageForms(nullptr, 0, none, nullptr);
    EXPECT_TRUE(none.Forms.empty());
    // An earlier stage entered Fm1 of page 0; the page of key 5 does not
    // exist and has no forms, yet the pass gathers Fm1's font.
    RenderBundle b;
    RForm early;
    early.Name = "Fm1";
    early.Content = "BT /F1 1 Tf ET";
    early.SourcePage = 0;
    early.SourceFormIndex = 1;
    b.Forms.push_back(early);
    std::string content = "/Fm1 Do";
    AddImportPageForms(&Doc(), 5, b, &content);
    ASSERT_EQ(b.Forms.size(), 1u);
    EXPECT_EQ(b.Forms[0].Content, "BT /__ZorFmP0_F1 1 Tf ET");
    EXPECT_NE(FindFont(b, "__ZorFmP0_F1"), nullptr);
}

// An imported document page reads its forms and their private fonts
// through the pool, also while the import file is still open.
TEST_F(ImportPageForms, ImportedDocumentPagesReadThroughThePool) {
    Open(FormsFile("/Fm0 Do"));
    Doc().settings.importFlags = static_cast<int32_t>(kImportAsPage);
    ASSERT_NE(State().ImportPageH(1), 0u);
    Doc().settings.importFlags = 0;
    RenderBundle b;
    std::string content = "/Fm0 Do";
    AddImportPageForms(&Doc(), ImportDocPageKey(0), b, &content);
    ASSERT_EQ(Names(b.Forms),
              (std::vector<std::string>{"Fm0", "Fm1", "Fm2", "Fm4", "__ZorFmP0_Fm9", "__ZorFmP4_Fm9"}));
    EXPECT_EQ(b.Forms[0].SourcePage, ImportDocPageKey(0));
    const RFont* f1 = FindFont(b, "__ZorFmP0_F1");
    ASSERT_NE(f1, nullptr);
    EXPECT_TRUE(f1->IsType3);
    EXPECT_NE(FindImage(b, "__ZorFmP0_Im0"), nullptr);
}

// A page whose content is kept as stored streams draws them as forms; the
// forms those streams name sit in the streams' own resources, not in the
// page's form list, so they carry no position there.
TEST_F(ImportPageForms, FormsOfStoredStreamsCarryNoPagePosition) {
    Open(FormsFile("q /Fm0 Do Q 0 0 m 100 100 l S"));
    Doc().settings.importFlags = static_cast<int32_t>(kImportAsPage);
    SetReaderDecodeCap(16);  // the page's content is larger than this
    const bool imported = State().ImportPageH(1) != 0;
    SetReaderDecodeCap(0);
    Doc().settings.importFlags = 0;
    ASSERT_TRUE(imported);
    ASSERT_TRUE(Doc().content.pages[0]->importedContentKept);
    RenderBundle b;
    AddImportPageContentForms(Doc(), 0, b);
    ASSERT_GE(b.Forms.size(), 2u);
    EXPECT_EQ(b.Forms[0].SourceFormIndex, 0);
    for (size_t i = 1; i < b.Forms.size(); ++i) EXPECT_EQ(b.Forms[i].SourceFormIndex, -1) << b.Forms[i].Name;
}

// A private stencil mask comes as coverage without samples; a private image
// with a soft mask brings one alpha byte per pixel.
TEST_F(ImportPageForms, PrivateMasksAndSoftMasksArrive) {
    PdfObjects o = WithPageSlots();
    const std::string stencil = o.Add(StreamObj(
        "/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true", std::string("\xF0", 1)));
    const std::string soft = o.Add(StreamObj(
        "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
        std::string("\x00\x80", 2)));
    const std::string masked =
        o.Add(StreamObj("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                        "/BitsPerComponent 8 /SMask " +
                            soft,
                        std::string("\x10\x20", 2)));
    const std::string form =
        o.Add(StreamObj("/Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im0 " + stencil +
                            " /Im1 " + masked + " >> >>",
                        "/Im0 Do /Im1 Do"));
    Open(OnePage(o, "<< /XObject << /Fm0 " + form + " >> >>", "/Fm0 Do"));
    RenderBundle b;
    std::string content = "/Fm0 Do";
    AddImportPageForms(&Doc(), 0, b, &content);
    ASSERT_EQ(b.Forms.size(), 1u);
    EXPECT_EQ(b.Forms[0].Content, "/__ZorFmP0_Im0 Do /__ZorFmP0_Im1 Do");
    const RImage* mask = FindImage(b, "__ZorFmP0_Im0");
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->Stencil);
    EXPECT_EQ(mask->Width, 8);
    EXPECT_FALSE(mask->Alpha.empty());
    const RImage* image = FindImage(b, "__ZorFmP0_Im1");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Pixels, std::string("\x10\x20", 2));
    EXPECT_EQ(image->Alpha, std::string("\x00\x80", 2));
}

TEST(ImportFormDoNames, OnlyOperandsOfDoAreCollected) {
    struct Case {
        const char* text;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {"/Im0 0 0 1 1 re /Im1 Do", {"Im1"}},
        {"/Im0 [1 2] Do", {"Im0"}},
        {"/Im0 (x) Do", {}},
        {"/Im#31 Do /A#2 Do /B#4a Do", {"Im1", "A#2", "BJ"}},
        {"/A Do % /C Do\n/B 1 -2.5 Do /D <00> Do /E << >> Do", {"A", "B", "E"}},
        {"(a\\) (b) /X Do) /Y Do /Z q Do", {"Y"}},
        {"/ Do /W Do Do", {"W"}},
        {"/V Do/U Do", {"V", "U"}},
        {"(unterminated /T Do", {}},
        {"<unterminated /S Do", {}},
    };
    for (const Case& c : cases) {
        std::set<std::string> names;
        CollectContentDoNamesH(c.text, names);
        EXPECT_EQ(names, c.names) << c.text;
    }
}

TEST(ImportFormStream, ReadingNothingResetsAllButTheName) {
    ImportFormOut out;
    out.name = "Keep";
    out.content = "x";
    out.bbox = {1, 2, 3, 4};
    out.isGroup = true;
    out.groupColorSpace = "DeviceRGB";
    ReadFormStreamH(nullptr, nullptr, out);
    EXPECT_EQ(out.name, "Keep");
    EXPECT_TRUE(out.content.empty());
    EXPECT_EQ(out.bbox, (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_EQ(out.matrix, kRIdentity);
    EXPECT_FALSE(out.isGroup);
    EXPECT_TRUE(out.groupColorSpace.empty());
}

// Chains of forms: each form draws the next through its own resources and
// sets its own graphics state.
std::string ChainFile(int length) {
    PdfObjects o = WithPageSlots();
    std::vector<std::string> refs;
    for (int i = 0; i < length; ++i) refs.push_back(o.Add("null"));
    for (int i = 0; i < length; ++i) {
        const bool last = i + 1 == length;
        const std::string xobjects = last ? "" : " /XObject << /Next " + refs[size_t(i) + 1] + " >>";
        o.Set(refs[size_t(i)],
              StreamObj("/Subtype /Form /BBox [0 0 9 9] /Resources << /ExtGState << /GS0 << /ca 0.5 "
                        ">> >>" +
                            xobjects + " >>",
                        last ? "/GS0 gs 0 0 1 1 re f" : "/GS0 gs /Next Do"));
    }
    return OnePage(o, "<< /XObject << /C1 " + refs[0] + " >> >>", "/C1 Do");
}

TEST_F(ImportPageForms, NestingEndsAtDepthEight) {
    Open(ChainFile(10));
    RenderBundle b;
    std::string content = "/C1 Do";
    AddImportPageForms(&Doc(), 0, b, &content);
    // The tenth form is entered, without its own resources.
    ASSERT_EQ(b.Forms.size(), 10u);
    EXPECT_EQ(b.Forms[0].Content, "/__ZorFmEG0_GS0 gs /__ZorFmP0_Next Do");
    for (size_t k = 1; k < 9; ++k) {
        const std::string prefix = "__ZorFmP" + std::to_string(k) + "_";
        EXPECT_EQ(b.Forms[k].Name, "__ZorFmP" + std::to_string(k - 1) + "_Next");
        EXPECT_EQ(b.Forms[k].Content, "/" + prefix + "GS0 gs /" + prefix + "Next Do");
    }
    EXPECT_EQ(b.Forms[9].Name, "__ZorFmP8_Next");
    EXPECT_EQ(b.Forms[9].Content, "/GS0 gs 0 0 1 1 re f");
    ASSERT_EQ(b.GStates.size(), 9u);
    EXPECT_EQ(b.GStates[0].Name, "__ZorFmEG0_GS0");
    EXPECT_EQ(b.GStates[8].Name, "__ZorFmP8_GS0");
}

// Forms that draw themselves, directly or many times over, end: the
// nesting limit stops a cycle, and a bound on the gathered tree stops the
// fan-out of a form that names itself under several keys.
TEST_F(ImportPageForms, SelfDrawingFormsEnd) {
    struct Case {
        const char* what;
        int keys;  // names under which the form lists itself
        size_t minForms, maxForms;
    };
    const Case cases[] = {
        {"one key", 1, 10, 10},
        // 8 keys, 8 levels: 8^8 nested forms without a bound.
        {"eight keys", 8, 100, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PdfObjects o = WithPageSlots();
        const std::string self = o.Add("null");
        std::string xobjects, draws;
        for (int i = 0; i < c.keys; ++i) {
            xobjects += " /S" + std::to_string(i) + " " + self;
            draws += " /S" + std::to_string(i) + " Do";
        }
        o.Set(self,
              StreamObj("/Subtype /Form /BBox [0 0 1 1] /Resources << /XObject <<" + xobjects + " >> >>",
                        "0 0 1 1 re f" + draws));
        ASSERT_TRUE(testsupport::OpenImportBytes(
            Doc(), OnePage(o, "<< /XObject << /S0 " + self + " >> >>", "/S0 Do")));
        RenderBundle b;
        std::string content = "/S0 Do";
        AddImportPageForms(&Doc(), 0, b, &content);
        EXPECT_GE(b.Forms.size(), c.minForms);
        EXPECT_LE(b.Forms.size(), c.maxForms);
    }
}

// Images a form names but cannot have: one it does not list, one that
// does not decode. The content keeps naming them by their private keys.
TEST_F(ImportPageForms, ImagesThatCannotBeHadKeepTheirNames) {
    PdfObjects o = WithPageSlots();
    const std::string broken =
        o.Add(StreamObj("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB "
                        "/BitsPerComponent 8 /Filter "
                        "/FlateDecode",
                        "not flate"));
    const std::string form =
        o.Add(StreamObj("/Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im0 " + broken + " >> >>",
                        "/Im0 Do /Im7 Do"));
    Open(OnePage(o, "<< /XObject << /Fm0 " + form + " >> >>", "/Fm0 Do"));
    RenderBundle b;
    std::string content = "/Fm0 Do";
    AddImportPageForms(&Doc(), 0, b, &content);
    ASSERT_EQ(b.Forms.size(), 1u);
    EXPECT_EQ(b.Forms[0].Content, "/Im0 Do /Im7 Do");
    EXPECT_TRUE(b.Images.empty());
    EXPECT_TRUE(b.Forms[0].PrivateResAttached);
}

}  // namespace
