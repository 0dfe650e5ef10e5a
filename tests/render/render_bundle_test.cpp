// The render bundle: its copy rules, the first stage built from the
// document's own resources (shadings, patterns, graphics states, Separation
// and DeviceN spaces), and the forms of imported pages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "reader/stream_decode.h"
#include "render/assembly/build_render_resources.h"
#include "render/assembly/import_page_forms.h"
#include "render/render_resources.h"
#include "support/import_access.h"
#include "support/pdf_bytes.h"

namespace {

using namespace zorva;
using testsupport::OnePagePdf;
using testsupport::StreamObj;

// Uses only EXPECT checks, so one run reports each list or setting that is not at its default, and
// the trace names which of the caller's bundles was being looked at.
void ExpectEmpty(const RenderBundle& b, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(b.Images.empty());
    EXPECT_TRUE(b.Shadings.empty());
    EXPECT_TRUE(b.GStates.empty());
    EXPECT_TRUE(b.Fonts.empty());
    EXPECT_TRUE(b.Forms.empty());
    EXPECT_TRUE(b.Patterns.empty());
    EXPECT_TRUE(b.ColorSpaces.empty());
    EXPECT_TRUE(b.TintFunctions.empty());
    EXPECT_TRUE(b.AliasPairs.empty());
    EXPECT_EQ(b.MinLineWidth, 0);
    EXPECT_FALSE(b.ThinLines);
    EXPECT_FALSE(b.HideTextAnnots);
    EXPECT_FALSE(b.HideAuthoredAnnots);
}

// The helpers write straight into the tables of the fixture's document, the same one that the
// tests hand to BuildRenderResources. A test therefore has to set up all its resources before it
// builds, because a bundle reflects the tables at the time of the build.
class Bundle : public testsupport::ImportDocTest {
protected:
    GraphicsResources& Res() { return Doc().Part<GraphicsResources>(); }
    // The shading creators take packed colours without a colour space and read them in the current
    // fill space, so this has to be called before the shading is created, not after.
    void FillSpace(int space) { Doc().Part<Drawing>().state.fillColorSpace = space; }
    // A captured tiling pattern of w x h whose cell holds content.
    int32_t CapturedPattern(double w, double h, const std::string& content) {
        // Between this call and EndCaptureH, whatever is written to the current content goes into
        // the pattern cell instead of the page. The two calls must stay paired, or later drawing
        // would land in the cell.
        const int32_t handle = Res().BeginCapturedPatternH(1, 0, w, h);
        // With empty content nothing is written at all, which gives the pattern without a cell
        // that the build is expected to drop.
        if (!content.empty()) Doc().EnsureCurrentContent()->WriteRaw(content);
        Res().EndCaptureH();
        return handle;
    }
    // Adds the entry by hand rather than through a creation call, so that a test can also name a
    // shading that does not exist.
    void ShadingPattern(int32_t shadingHandle) {
        PatternEntry p;
        // Takes the next handle and advances the counter, so numbering runs on from patterns made
        // the normal way: after four of those, this one becomes Pt5. Without the increment the
        // next pattern would get the same alias.
        p.handle = Res().graphics.nextPattern++;
        p.alias = "Pt" + std::to_string(p.handle);
        p.shadingHandle = shadingHandle;
        Res().graphics.patterns.push_back(p);
    }
};

TEST_F(Bundle, ANewBundleAndADocumentWithoutResourcesAreEmpty) {
    RenderBundle fresh;
    ExpectEmpty(fresh, "new");
    const RenderBundle copy = fresh;
    ExpectEmpty(copy, "copy");
    ExpectEmpty(BuildRenderResources(nullptr), "null document");
    ASSERT_NE(Doc().AppendPage(), 0u);
    // Plain path operators name no resources, so a page that has content still contributes nothing
    // to the bundle.
    Doc().EnsureCurrentContent()->WriteRaw("0 0 m 10 10 l S");
    ExpectEmpty(BuildRenderResources(&Doc()), "document without resources");
}

// Each colour is unpacked in the space chosen when the shading was made and then turned into RGB.
// For 0x33000000 in CMYK the high byte is black, 0x33 / 255 = 0.2, and with no other ink each
// channel becomes 1 - 0.2 = 0.8.
TEST_F(Bundle, ShadingsCarryTheirColoursAsRGB) {
    struct Case {
        int space;
        uint32_t start, end;
        std::array<double, 3> color0, color1;
    };
    // Packed colours hold the first component in the low byte.
    const Case cases[] = {
        {kSelRGB, 0x00FF0000, 0x000000FF, {0, 0, 1}, {1, 0, 0}},
        {kSelGray, 0x00000033, 0x000000CC, {0.2, 0.2, 0.2}, {0.8, 0.8, 0.8}},
        // CMYK (0, 0, 0, 0.2) and (1, 0, 0, 0).
        {kSelCMYK, 0x33000000, 0x000000FF, {0.8, 0.8, 0.8}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        FillSpace(c.space);
        ASSERT_GT(Res().CreateAxialShadingH(0, 10, 100, 20, c.start, c.end, false, true), 0);
    }
    // The loop leaves the fill space at CMYK. There 0x00FFFFFF would mean full cyan, magenta and
    // yellow, which is black, and the check for a white start colour below would fail.
    FillSpace(kSelRGB);
    ASSERT_GT(Res().CreateRadialShadingH(50, 50, 0, 50, 50, 40, 0x00FFFFFF, 0, true, false), 0);
    const RenderBundle b = BuildRenderResources(&Doc());
    // Three axial shadings and one radial. This has to be an ASSERT because the lines below index
    // the list.
    ASSERT_EQ(b.Shadings.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        const RShading& s = b.Shadings[i];
        SCOPED_TRACE(i);
        // Names count from 1 in the order of creation, so index 0 is SH1.
        EXPECT_EQ(s.Name, "SH" + std::to_string(i + 1));
        EXPECT_EQ(s.ShadingType, 2);
        EXPECT_EQ(s.Coords, (std::vector<double>{0, 10, 100, 20}));
        for (int k = 0; k < 3; ++k) {
            // The comparison allows a few units in the last place, since values such as 1 - 0.2
            // come out of floating-point arithmetic.
            EXPECT_DOUBLE_EQ(s.Color0[k], cases[i].color0[k]) << k;
            EXPECT_DOUBLE_EQ(s.Color1[k], cases[i].color1[k]) << k;
        }
        // A shading with two end colours is described by Color0 and Color1 alone, so neither a
        // sampled ramp nor mesh data is filled in.
        EXPECT_TRUE(s.Ramp.empty());
        EXPECT_TRUE(s.MeshData.empty());
    }
    EXPECT_EQ(b.Shadings[3].ShadingType, 3);
    // Radial coordinates are x, y and radius of the start circle, then the same for the end
    // circle, in the order of the creation arguments.
    EXPECT_EQ(b.Shadings[3].Coords, (std::vector<double>{50, 50, 0, 50, 50, 40}));
    EXPECT_EQ(b.Shadings[3].Color0, (std::array<double, 3>{1, 1, 1}));
}

// Seven patterns enter the table and four come out. Names come from the table and not from the
// position in the bundle, so dropped entries leave gaps: Pt1, Pt4, Pt5 and Pt7 remain.
TEST_F(Bundle, PatternsKeepTableOrderAndShadingPatternsGetTheirOwnShading) {
    FillSpace(kSelRGB);
    const int32_t sh = Res().CreateAxialShadingH(0, 0, 10, 0, 0x000000FF, 0x00FF0000, false, false);
    ASSERT_GT(sh, 0);
    CapturedPattern(10, 20, "0 0 5 5 re f");                             // kept
    CapturedPattern(4, 4, "");                                           // no content: dropped
    ASSERT_GE(Res().CreateStdPatternH(0, 0.5, 8, 0, kNoBackground), 1);  // a hatch: no captured cell
    CapturedPattern(30, 40, "1 0 0 rg 0 0 1 1 re f");                    // kept
    // The number in the generated name is the 1-based position of the new shading in the bundle.
    // The ordinary shading is first, so this one is second. A dropped pattern adds no shading and
    // uses up no number.
    ShadingPattern(sh);                                                  // kept: "__ZorPatSh" + 2
    ShadingPattern(999);                                                 // no such shading: dropped
    ShadingPattern(sh);                                                  // kept: "__ZorPatSh" + 3

    const RenderBundle b = BuildRenderResources(&Doc());
    ASSERT_EQ(b.Patterns.size(), 4u);
    const RPattern& first = b.Patterns[0];
    EXPECT_EQ(first.Name, "Pt1");
    EXPECT_EQ(first.PatternType, 1);
    // The cell's box starts at the origin and has the captured width and height, which also serve
    // as the steps, so neighbouring cells touch without a gap.
    EXPECT_EQ(first.BBox, (std::array<double, 4>{0, 0, 10, 20}));
    EXPECT_EQ(first.XStep, 10);
    EXPECT_EQ(first.YStep, 20);
    EXPECT_EQ(first.PaintType, 1);
    // Searches for the operators instead of comparing the whole string, so the capture may put
    // others around them.
    EXPECT_NE(first.Content.find("0 0 5 5 re f"), std::string::npos) << first.Content;
    EXPECT_EQ(first.Matrix, kRIdentity);
    // A tiling pattern refers to no shading, and -1 marks that. Zero would not do, as it is a
    // valid index into Shadings.
    EXPECT_EQ(first.ShadingIndex, -1);
    EXPECT_EQ(b.Patterns[1].Name, "Pt4");
    EXPECT_EQ(b.Patterns[1].BBox, (std::array<double, 4>{0, 0, 30, 40}));

    ASSERT_EQ(b.Shadings.size(), 3u);  // the ordinary one, then one per shading pattern
    struct Expected {
        const char* pattern;
        const char* shading;
        int32_t index;
    };
    const Expected shaded[] = {{"Pt5", "__ZorPatSh2", 1}, {"Pt7", "__ZorPatSh3", 2}};
    for (size_t i = 0; i < 2; ++i) {
        // The two tiling patterns come first, so the shading patterns start at index 2.
        const RPattern& p = b.Patterns[2 + i];
        EXPECT_EQ(p.Name, shaded[i].pattern);
        EXPECT_EQ(p.PatternType, 2);
        EXPECT_EQ(p.Matrix, kRIdentity);
        // Must stop the test on a mismatch: the value is used as an index next, and -1 cast to
        // size_t would be far out of range.
        ASSERT_EQ(p.ShadingIndex, shaded[i].index);
        const RShading& s = b.Shadings[static_cast<size_t>(p.ShadingIndex)];
        EXPECT_EQ(s.Name, shaded[i].shading);
        // Both patterns were made from the same shading, so each private copy repeats its geometry
        // and its red to blue colours under a name of its own.
        EXPECT_EQ(s.Coords, (std::vector<double>{0, 0, 10, 0}));
        EXPECT_EQ(s.Color0, (std::array<double, 3>{1, 0, 0}));
        EXPECT_EQ(s.Color1, (std::array<double, 3>{0, 0, 1}));
    }
}

TEST_F(Bundle, GraphicsStatesCarryAlphasAndBlendModes) {
    struct Case {
        double fill, stroke;
        int32_t blend;
    };
    // The values reach both ends of the alpha range, and fill and stroke differ in most rows so
    // that a swap of the two would show. Exact comparison is right below because the numbers are
    // passed through, not computed.
    const Case cases[] = {{0.5, 0.25, 12}, {1, 0.75, 0}, {0, 1, 1}, {0.3, 0.3, 16}};
    for (const Case& c : cases)
        ASSERT_GT(
            Res().CreateExtGStateH(c.fill, c.stroke, c.blend, false, false, -1, -1, -1, -1, -1, -1, -1, -1),
            0);
    const RenderBundle b = BuildRenderResources(&Doc());
    ASSERT_EQ(b.GStates.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const RGState& g = b.GStates[i];
        EXPECT_EQ(g.Name, "GS" + std::to_string(i + 1));
        EXPECT_EQ(g.FillAlpha, cases[i].fill);
        EXPECT_EQ(g.StrokeAlpha, cases[i].stroke);
        EXPECT_EQ(g.BlendMode, cases[i].blend);
        EXPECT_TRUE(g.SoftMaskContent.empty());
    }
}

// Entry i of a 768-byte lookup.
std::array<int, 3> LookupAt(const RColorSpace& cs, int i) {
    // Goes through uint8_t so that bytes from 128 up do not turn negative where char is signed.
    // The index must lie in 0 to 255, and callers check the size of 768 first, since nothing is
    // checked here.
    return {static_cast<uint8_t>(cs.Lookup[3 * i]), static_cast<uint8_t>(cs.Lookup[3 * i + 1]),
            static_cast<uint8_t>(cs.Lookup[3 * i + 2])};
}

// The ramp has 256 RGB entries, with entry i standing for tint i / 255. Entry 51 is thus tint 0.2:
// for grey 0x40 (64) it is 255 - 0.2 * (255 - 64) = 216.8, rounded to 217.
TEST_F(Bundle, SeparationsBecomeRampsFromWhiteToTheirColour) {
    struct Case {
        const char* what;
        int32_t alternate;
        uint32_t color;
        int32_t outComps;
        std::array<int, 3> at0, at51, at255;
    };
    const Case cases[] = {
        // CMYK black: entry i is 255 - i in each channel.
        {"cmyk black", kSelCMYK, 0xFF000000u, 4, {255, 255, 255}, {204, 204, 204}, {0, 0, 0}},
        // CMYK (1, 0.2, 0, 0) at tint t: (1 - t, 1 - 0.2t, 1).
        {"cmyk cyan", kSelCMYK, 0x000033FFu, 4, {255, 255, 255}, {204, 245, 255}, {0, 204, 255}},
        {"rgb red", kSelRGB, 0x000000FFu, 3, {255, 255, 255}, {255, 204, 204}, {255, 0, 0}},
        {"grey 0x40", kSelGray, 0x00000040u, 1, {255, 255, 255}, {217, 217, 217}, {64, 64, 64}},
    };
    for (const Case& c : cases) ASSERT_GT(Res().CreateSeparationCSH(c.what, c.alternate, c.color), 0);
    const RenderBundle b = BuildRenderResources(&Doc());
    ASSERT_EQ(b.ColorSpaces.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const RColorSpace& cs = b.ColorSpaces[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cs.Name, Res().colorSpaces.entries[i].alias);
        EXPECT_EQ(cs.Kind, 1);
        EXPECT_EQ(cs.InComps, 1);
        // This is the component count of the alternate space, while the lookup itself holds three
        // RGB bytes per entry whatever that count is.
        EXPECT_EQ(cs.OutComps, c.outComps);
        EXPECT_EQ(cs.TintFn, nullptr);
        ASSERT_EQ(cs.Lookup.size(), 768u);
        EXPECT_EQ(LookupAt(cs, 0), c.at0);
        EXPECT_EQ(LookupAt(cs, 51), c.at51);
        EXPECT_EQ(LookupAt(cs, 255), c.at255);
    }
    const RColorSpace& black = b.ColorSpaces[0];
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(LookupAt(black, i), (std::array<int, 3>{255 - i, 255 - i, 255 - i})) << i;
    EXPECT_TRUE(b.TintFunctions.empty()) << "the ramps are discarded";

    // Separations taken out of the separation info are not rendered from here.
    ASSERT_TRUE(Res().DeleteSeparationInfoH());
    // Builds anew from the document's present state; the bundle built earlier keeps its ramps.
    EXPECT_TRUE(BuildRenderResources(&Doc()).ColorSpaces.empty());
}

TEST_F(Bundle, DeviceNSpacesOwnACalculatorTintTransform) {
    const float white[3] = {0.9505f, 1, 1.089f};
    // Painted by component count, as a page's CalGray space is.
    ASSERT_GT(Res().CreateCIEColorSpaceH(kFamCalGray, white, nullptr, nullptr, nullptr), 0);
    // An empty program leaves its inputs on the stack, so the three tints come out unchanged as
    // red, green and blue.
    ASSERT_GT(Res().CreateDeviceNColorSpaceH({"A", "B", "C"}, kSelRGB, "{ }"), 0);
    // Drops the second tint and pushes three zeros: 0.5 0.7 becomes 0.5 0 0 0, the four CMYK
    // components.
    ASSERT_GT(Res().CreateDeviceNColorSpaceH({"A", "B"}, kSelCMYK, "{ pop 0 0 0 }"), 0);
    // Pushes 1, swaps it below the tint and subtracts, so 0.25 gives 1 - 0.25 = 0.75.
    ASSERT_GT(Res().CreateDeviceNColorSpaceH({"A"}, kSelGray, "{ 1 exch sub }"), 0);
    // A DeviceN entry without a transform gives nothing.
    const int32_t bare = Res().CreateDeviceNColorSpaceH({"Z"}, kSelRGB, "{ }");
    ASSERT_GT(bare, 0);
    // Relies on the space just created being the last in the table; a creation call placed in
    // between would make this clear the wrong entry.
    Res().colorSpaces.entries.back().tintFunction.clear();

    const RenderBundle b = BuildRenderResources(&Doc());
    // The CalGray space comes first and has no tint function, so DeviceN space i sits at index i +
    // 1 while its function is at index i.
    ASSERT_EQ(b.ColorSpaces.size(), 4u);
    ASSERT_EQ(b.TintFunctions.size(), 3u);
    EXPECT_EQ(b.ColorSpaces[0].Kind, 5);
    EXPECT_EQ(b.ColorSpaces[0].InComps, 1);
    struct Expected {
        int32_t in, out;
        std::vector<double> inputs, outputs;
    };
    const Expected expected[] = {
        {3, 3, {0.2, 0.4, 0.6}, {0.2, 0.4, 0.6}},
        {2, 4, {0.5, 0.7}, {0.5, 0, 0, 0}},
        {1, 1, {0.25}, {0.75}},
    };
    for (size_t i = 0; i < 3; ++i) {
        const RColorSpace& cs = b.ColorSpaces[i + 1];
        SCOPED_TRACE(i);
        EXPECT_EQ(cs.Kind, 2);
        EXPECT_EQ(cs.InComps, expected[i].in);
        EXPECT_EQ(cs.OutComps, expected[i].out);
        EXPECT_TRUE(cs.Lookup.empty());
        // The colour space holds a plain pointer into an object kept alive by TintFunctions, so it
        // is valid only as long as some bundle still holds that entry.
        ASSERT_EQ(cs.TintFn, b.TintFunctions[i].get()) << "owned once, by the bundle";
        EXPECT_EQ(cs.TintFn->Type, 4);
        // Domain and Range hold a minimum and maximum for each component, hence two numbers per
        // input and per output.
        EXPECT_EQ(cs.TintFn->Domain.size(), 2u * static_cast<size_t>(expected[i].in));
        EXPECT_EQ(cs.TintFn->Range.size(), 2u * static_cast<size_t>(expected[i].out));
        const std::vector<double> got = cs.TintFn->Eval(expected[i].inputs);
        ASSERT_EQ(got.size(), expected[i].outputs.size());
        for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[i].outputs[k], 1e-9) << k;
    }
    EXPECT_EQ(b.ColorSpaces[1].TintFn->Domain, (std::vector<double>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(b.ColorSpaces[1].TintFn->Range, (std::vector<double>{0, 1, 0, 1, 0, 1}));
}

TEST_F(Bundle, CopiesKeepTheirTintTransformsAfterTheOriginalIsGone) {
    ASSERT_GT(Res().CreateDeviceNColorSpaceH({"A", "B"}, kSelRGB, "{ add 0 0 }"), 0);
    ASSERT_GT(Res().CreateSeparationCSH("S", kSelCMYK, 0xFF000000u), 0);
    // Held by pointer so that the original can be destroyed while its copies live on.
    auto original = std::make_unique<RenderBundle>(BuildRenderResources(&Doc()));
    ASSERT_EQ(original->ColorSpaces.size(), 2u);
    RenderBundle copied(*original);
    RenderBundle assigned;
    assigned = *original;
    // Built separately, so this bundle has its own function object and does not add to the use
    // count checked at the end.
    RenderBundle moved = BuildRenderResources(&Doc());
    RenderBundle moveAssigned;
    moveAssigned = std::move(moved);
    // Has to come before the loop: a copy whose plain TintFn pointer depended on the original
    // would only show once the original is gone.
    original.reset();
    for (const RenderBundle* b : {&copied, &assigned, &moveAssigned}) {
        ASSERT_EQ(b->ColorSpaces.size(), 2u);
        ASSERT_NE(b->ColorSpaces[0].TintFn, nullptr);
        // The program adds the two tints and pushes two zeros: 0.25 + 0.5 = 0.75, then 0 and 0,
        // which makes the three RGB components.
        const std::vector<double> out = b->ColorSpaces[0].TintFn->Eval({0.25, 0.5});
        ASSERT_EQ(out.size(), 3u);
        EXPECT_DOUBLE_EQ(out[0], 0.75);
        EXPECT_EQ(b->ColorSpaces[1].Lookup.size(), 768u);
    }
    // Copies share the function object; nothing is cloned.
    EXPECT_EQ(copied.ColorSpaces[0].TintFn, assigned.ColorSpaces[0].TintFn);
    // The two owners are copied and assigned; the original has already released its share.
    EXPECT_EQ(copied.TintFunctions[0].use_count(), 2);
}

constexpr int kPageMode = static_cast<int>(0x8FFFFFFEu);

// Page 1 (object 3) names an image and five forms: plain, transparency
// group, luminosity group, knockout group, empty.
std::string FormsFile(const std::string& pageContent) {
    // The objects in the last argument are numbered from 5 in list order, and the resource
    // dictionary refers to them by these numbers. Inserting or reordering entries means
    // renumbering the references.
    return OnePagePdf(
        200, 200, "<< /XObject << /Fm0 5 0 R /Im0 6 0 R /Fm1 7 0 R /Fm2 8 0 R /Fm3 9 0 R /Fm4 10 0 R >> >>",
        pageContent,
        {StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 50 60] /Matrix [2 0 0 2 10 20]",
                   "0 0 10 10 re f"),
         StreamObj("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                   "/BitsPerComponent 8",
                   "A"),
         StreamObj("/Subtype /Form /Matrix [1 0 0 1 5] /Group << /S /Transparency /I true /K false /CS "
                   "[/ICCBased 4 0 R] >>",
                   "1 0 0 rg 0 0 5 5 re f"),
         StreamObj("/Subtype /Form /BBox [0 0 1 1] /Group << /S /Luminosity /I true /CS /DeviceGray >>",
                   "0 G"),
         StreamObj("/Subtype /Form /BBox [1 2 3 4] /Group << /S /Transparency /CS /DeviceRGB /K true >>",
                   "0 g"),
         StreamObj("/Subtype /Form /BBox [0 0 1 1]", "")});
}

TEST_F(Bundle, ImportedPagesBringTheirForms) {
    Open(FormsFile("/Fm0 Do /Fm1 Do /Fm2 Do /Fm3 Do /Fm4 Do"));
    Doc().settings.importFlags = kPageMode;
    // ImportPageH counts source pages from 1, whereas AddImportPageContentForms takes the index of
    // the document's page, counted from 0.
    ASSERT_NE(State().ImportPageH(1), 0u);
    RenderBundle b;
    AddImportPageContentForms(Doc(), 0, b);
    ASSERT_EQ(b.Forms.size(), 4u);  // Im0 is an image, Fm4 is empty
    const RForm& fm0 = b.Forms[0];
    EXPECT_EQ(fm0.Name, "Fm0");
    EXPECT_EQ(fm0.Content, "0 0 10 10 re f");
    EXPECT_EQ(fm0.BBox, (std::array<double, 4>{0, 0, 50, 60}));
    EXPECT_EQ(fm0.Matrix, (RMatrix{2, 0, 0, 2, 10, 20}));
    EXPECT_FALSE(fm0.IsGroup);
    EXPECT_EQ(fm0.SourcePage, -2);
    // Counts forms only: the image listed between Fm0 and Fm1 takes no index, so Fm1 gets 1.
    EXPECT_EQ(fm0.SourceFormIndex, 0);
    EXPECT_FALSE(fm0.PrivateResAttached);
    const RForm& fm1 = b.Forms[1];
    EXPECT_EQ(fm1.Name, "Fm1");
    EXPECT_EQ(fm1.BBox, (std::array<double, 4>{0, 0, 0, 0})) << "no /BBox";
    EXPECT_EQ(fm1.Matrix, kRIdentity) << "a /Matrix of five numbers";
    EXPECT_TRUE(fm1.IsGroup);
    EXPECT_TRUE(fm1.Isolated);
    EXPECT_FALSE(fm1.Knockout);
    // For a colour space given as an array, only the family name at its head is kept.
    EXPECT_EQ(fm1.GroupColorSpace, "ICCBased");
    EXPECT_EQ(fm1.SourceFormIndex, 1);
    const RForm& fm2 = b.Forms[2];
    EXPECT_EQ(fm2.Name, "Fm2");
    EXPECT_FALSE(fm2.IsGroup) << "a luminosity group is no transparency group";
    EXPECT_FALSE(fm2.Isolated);
    EXPECT_TRUE(fm2.GroupColorSpace.empty());
    const RForm& fm3 = b.Forms[3];
    EXPECT_EQ(fm3.Name, "Fm3");
    EXPECT_TRUE(fm3.IsGroup);
    // The group dictionary has no /I entry, so the flag falls back to false.
    EXPECT_FALSE(fm3.Isolated);
    EXPECT_TRUE(fm3.Knockout);
    EXPECT_EQ(fm3.GroupColorSpace, "DeviceRGB");
    EXPECT_EQ(fm3.SourceFormIndex, 3);

    // A second call adds no second record of a name.
    AddImportPageContentForms(Doc(), 0, b);
    EXPECT_EQ(b.Forms.size(), 4u);
    // Pages not imported and indexes outside the pages add nothing.
    ASSERT_NE(Doc().AppendPage(), 0u);
    RenderBundle none;
    // The document now has two pages: -1 lies before the first, 1 is the page just appended
    // without an import, and 2 is past the end.
    for (int32_t page : {-1, 1, 2}) AddImportPageContentForms(Doc(), page, none);
    EXPECT_TRUE(none.Forms.empty());
}

// A page too large to decode at import draws its stored streams through
// forms; those and the forms they name through the page's resources reach
// the bundle.
TEST_F(Bundle, StoredContentStreamsAndTheirFormsReachTheBundle) {
    const std::string content = "q /Fm0 Do Q 0 0 m 100 100 l S";
    Open(FormsFile(content));
    Doc().settings.importFlags = kPageMode;
    SetReaderDecodeCap(16);  // the page's content is larger than this
    // The result is stored rather than asserted here, because a failing ASSERT would return with
    // the small decode cap still set and later tests would run under it.
    const bool imported = State().ImportPageH(1) != 0;
    SetReaderDecodeCap(0);
    ASSERT_TRUE(imported);
    const TRuzuvAduPage& page = *Doc().content.pages[0];
    ASSERT_TRUE(page.importedContentKept);
    ASSERT_NE(page.Content()->Buffer().find("/ZvContent0 Do"), std::string::npos) << page.Content()->Buffer();
    RenderBundle b;
    AddImportPageContentForms(Doc(), 0, b);
    std::vector<std::string> names;
    for (const RForm& f : b.Forms) names.push_back(f.Name);
    // The stored stream comes first, then the page's forms. The content draws only Fm0, yet Fm1 to
    // Fm3 arrive too, because forms are gathered from the resource dictionary and not from the
    // operators.
    EXPECT_EQ(names, (std::vector<std::string>{"ZvContent0", "Fm0", "Fm1", "Fm2", "Fm3"}));
    ASSERT_FALSE(b.Forms.empty());
    EXPECT_EQ(b.Forms[0].Content, content);
    // The page's stream has no box of its own as a form, so it gets the 200 by 200 page area.
    EXPECT_EQ(b.Forms[0].BBox, (std::array<double, 4>{0, 0, 200, 200}));
}

// Forms that name themselves, resource dictionaries that loop and values
// of the wrong kind end the walk without a crash or a hang.
TEST_F(Bundle, HostileFormResourcesEndTheWalk) {
    const std::string content = "/Fm0 Do /Fm1 Do";
    // The page's resources are given as object 5 so that Fm0 can refer back to the very dictionary
    // that lists it. Fm1 uses object 9 as its /XObject, which is an array; Bad is a dictionary
    // without a stream and Int a bare number.
    Open(OnePagePdf(
        100, 100, "5 0 R", content,
        {"<< /XObject << /Fm0 6 0 R /Fm1 7 0 R /Bad 8 0 R /Int 3 >> >>",
         // Names itself through the page's resources.
         StreamObj("/Subtype /Form /Resources 5 0 R /BBox [(a) /b null 1e308]", "/Fm0 Do"),
         StreamObj("/Subtype /Form /Resources << /XObject 9 0 R >> /Matrix 12 /Group 7", "/Fm1 Do"),
         "<< /Subtype /Form >>", "[1 2 3]"}));
    Doc().settings.importFlags = kPageMode;
    // Runs the same file through both import paths, the decoded content and the content kept as
    // stored. The 15 bytes of page content exceed the cap of 8.
    for (size_t cap : {size_t{0}, size_t{8}}) {
        SetReaderDecodeCap(cap);  // 8: the content is kept as stored
        const bool imported = State().ImportPageH(1) != 0;
        SetReaderDecodeCap(0);
        ASSERT_TRUE(imported) << cap;
        RenderBundle b;
        // Each round imports into the same document, so the page just imported is the last one.
        AddImportPageContentForms(Doc(), static_cast<int32_t>(Doc().content.pages.size()) - 1, b);
        std::vector<std::string> names;
        for (const RForm& f : b.Forms) names.push_back(f.Name);
        // Each form appears once although Fm0 leads back to itself, and Bad and Int yield no
        // record. With the cap, the stored content is listed in front, which shifts the indexes
        // below by one.
        const std::vector<std::string> expected = cap ? std::vector<std::string>{"ZvContent0", "Fm0", "Fm1"}
                                                      : std::vector<std::string>{"Fm0", "Fm1"};
        EXPECT_EQ(names, expected) << cap;
        const RForm& fm0 = b.Forms[cap ? 1 : 0];
        // Elements that are not numbers each count as 0 and the rest keep their place, so only the
        // fourth value survives.
        EXPECT_EQ(fm0.BBox, (std::array<double, 4>{0, 0, 0, 1e308}));
        const RForm& fm1 = b.Forms[cap ? 2 : 1];
        // A number where an array or a dictionary belongs is treated as if the entry were absent:
        // /Matrix 12 gives the identity and /Group 7 gives no group.
        EXPECT_EQ(fm1.Matrix, kRIdentity);
        EXPECT_FALSE(fm1.IsGroup);
    }
}

}  // namespace
