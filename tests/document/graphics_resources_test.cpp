// Shadings, patterns, templates and graphics states made through the
// exports, checked against the graphics tables they fill; and refusals of
// bad input that leave the tables and the content alone.

#include "document/graphics_resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "document/graphics_tables.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace {

using zorva::TRuzuvAduDoc;

// Adds direct access to the document and its graphics tables, so tests can compare what an export
// answers with what it stored. The page is already open and its content is empty.
struct Pdf : testsupport::DocWithPage {
    TRuzuvAduDoc& Doc() { return testsupport::DocOf(h); }
    zorva::GraphicsTables& Tables() { return Doc().Part<zorva::GraphicsResources>().graphics; }
};

// Starts from the record as the library initialises it, so a test changes just the fields it is
// about. One of these defaults is softMaskNone being set, which matters in the graphics state
// test.
ZorvaExtGState InitState() {
    ZorvaExtGState gs;
    pdfInitExtGState(&gs);
    return gs;
}

// Each table counts its own handles from 1, and the alias is a prefix plus the handle. Handle n
// sits at index n - 1.
TEST(GraphicsExports, FirstHandlesAndAliases) {
    Pdf p;
    EXPECT_EQ(pdfCreateAxialShading(p.h, 0, 0xFFFFFF, 0, 0, 0, 0, 10, 0), 1);
    EXPECT_EQ(pdfCreateStdPattern(p.h, 0, 0, 0xFFFFFFFF, 0.5, 8), 1);
    ZorvaExtGState gs = InitState();
    EXPECT_EQ(pdfCreateExtGState(p.h, &gs), 1);
    EXPECT_EQ(pdfBeginTemplate(p.h, 10, 10), 1);
    auto& t = p.Tables();
    EXPECT_EQ(t.shadings[0].alias, "SH1");
    EXPECT_EQ(t.patterns[0].alias, "Pt1");
    EXPECT_EQ(t.extGStates[0].alias, "GS1");
    EXPECT_EQ(t.templates[0].alias, "Tpl1");
}

TEST(GraphicsExports, ShadingCoordinatesAndColours) {
    Pdf p;
    pdfSetPageCoords(p.h, 1);  // top-down on the 842-point default page
    // Stored coordinates are bottom-up, so each y becomes 842 - y: 42 turns into 800 and 842 into
    // 0. The x values stay.
    ASSERT_EQ(pdfCreateAxialShading(p.h, 0, 0, 0, 0, 5, 42, 5, 842), 1);
    EXPECT_EQ(p.Tables().shadings[0].coords, (std::vector<double>{5, 800, 5, 0}));
    pdfSetPageCoords(p.h, 0);
    pdfSetColorSpace(p.h, 1);
    // CMYK keeps all four bytes, black included.
    ASSERT_EQ(pdfCreateRadialShading(p.h, 0xFF000033, 0x00FF0000, 1, 0, 1, 2, 3, 4, 5, 6), 2);
    const auto& sh = p.Tables().shadings[1];
    // With bottom-up page coordinates the numbers are stored as given.
    EXPECT_EQ(sh.coords, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // The lowest byte is the first component: 0xFF000033 starts with 0x33 / 255 = 0.2 and has its
    // top byte, 0xFF, as the fourth component, 1. In 0x00FF0000 the third component is 1.
    EXPECT_DOUBLE_EQ(sh.start[0], 0x33 / 255.0);
    EXPECT_DOUBLE_EQ(sh.start[3], 1.0);
    EXPECT_DOUBLE_EQ(sh.end[2], 1.0);
    EXPECT_EQ(pdfApplyShading(p.h, 2), -1);
    EXPECT_EQ(p.Content(), "/SH2 sh\n");
}

// The line must be strictly thinner than half the distance: at distance 8 a width of 4 fails and
// 3.99 passes, and at distance 3 a width of 1 is below 1.5. Styles run from 0 to 5.
TEST(GraphicsExports, HatchPatternLimits) {
    const struct {
        int32_t style;
        double lineWidth, distance;
        bool ok;
    } cases[] = {
        {0, 4, 8, false}, {0, 3.99, 8, true}, {0, 0, 0, true},
        {5, 1, 3, true},  {6, 1, 8, false},   {-1, 1, 8, false},
    };
    for (const auto& c : cases) {
        Pdf p;
        const int32_t h = pdfCreateStdPattern(p.h, c.style, 0, 0xFFFFFFFF, c.lineWidth, c.distance);
        EXPECT_EQ(h, c.ok ? 1 : -1) << c.style << " " << c.lineWidth;
        EXPECT_EQ(p.Tables().patterns.size(), c.ok ? 1u : 0u);
    }
    Pdf p;
    ASSERT_EQ(pdfCreateStdPattern(p.h, 0, 0, 0xFFFFFFFF, 0, 0), 1);
    // Zero asks for the default, a width of 0.5 and a distance of 8, so the limit check passes
    // with 0.5 against 4.
    EXPECT_DOUBLE_EQ(p.Tables().patterns[0].lineWidth, 0.5);
    EXPECT_DOUBLE_EQ(p.Tables().patterns[0].distance, 8);
    EXPECT_EQ(pdfCreateStdPattern(p.h, 0, 0, 0, 4, 8), -1);
    EXPECT_EQ(pdfGetErrLogMessageCount(p.h) > 0, true);
    EXPECT_STREQ(pdfGetErrorMessage(p.h),
                 "CreateStdPattern: The line width must be smaller than Distance / 2!");
    // A refused pattern takes no handle.
    EXPECT_EQ(pdfCreateStdPattern(p.h, 1, 0, 0, 1, 8), 2);
}

TEST(GraphicsExports, PatternsSelectTheirColourSpace) {
    Pdf p;
    // Unusable values are replaced instead of refused: tiling type -5 becomes 1 and width 0
    // becomes 1, while the height of 20 is kept.
    const int32_t cell = pdfBeginPattern(p.h, 2, -5, 0, 20);
    ASSERT_EQ(cell, 1);
    const auto& pt = p.Tables().patterns[0];
    EXPECT_EQ(pt.paintType, 2);
    EXPECT_EQ(pt.tilingType, 1);
    EXPECT_DOUBLE_EQ(pt.cellWidth, 1);
    EXPECT_DOUBLE_EQ(pt.cellHeight, 20);
    EXPECT_EQ(pdfEndPattern(p.h), -1);
    // No pattern is open any more, so the second end fails.
    EXPECT_EQ(pdfEndPattern(p.h), 0);
    const int32_t coloured = pdfBeginPattern(p.h, 1, 0, 5, 5);
    EXPECT_EQ(pdfEndPattern(p.h), -1);

    // The uncoloured pattern takes its colour through a pattern space over RGB.
    EXPECT_EQ(pdfApplyPattern(p.h, cell, 0, 0x0000FF), -1);
    EXPECT_EQ(pdfApplyPattern(p.h, coloured, 1, 0), -1);
    // The third argument chooses filling with 0, written as cs and scn, or stroking with 1,
    // written as CS and SCN. The uncoloured pattern writes its colour before its name, and
    // 0x0000FF is red because red is the lowest byte. The coloured pattern carries its own
    // colours, so it needs no components and the plain Pattern space is enough.
    EXPECT_EQ(p.Content(), "/PtRGB cs\n1 0 0 /Pt1 scn\n/Pattern CS\n/Pt2 SCN\n");
    EXPECT_EQ(pdfApplyPattern(p.h, 9, 0, 0), 0);
}

TEST(GraphicsExports, TemplatesNestAndDelete) {
    Pdf p;
    // Without a template the answer is this value and not 0, so a caller cannot test for 0.
    EXPECT_EQ(pdfGetTemplHandle(p.h), static_cast<int32_t>(0xFBFFFF65u));
    const int32_t a = pdfBeginTemplate(p.h, 0, 0);
    const int32_t b = pdfBeginTemplate(p.h, 30, 40);
    TRuzuvAduDoc& doc = p.Doc();
    // Templates nest like a stack: the second is drawn on until it ends, then the first, then the
    // page. One more end than begin fails.
    EXPECT_EQ(doc.CurrentSurface(), p.Tables().templates[1].canvas);
    EXPECT_EQ(pdfEndTemplate(p.h), -1);
    EXPECT_EQ(doc.CurrentSurface(), p.Tables().templates[0].canvas);
    EXPECT_EQ(pdfEndTemplate(p.h), -1);
    EXPECT_EQ(doc.CurrentSurface(), doc.CurrentPagePtr());
    EXPECT_EQ(pdfEndTemplate(p.h), 0);
    // Names the template begun last, even though the first template was the last one to end.
    EXPECT_EQ(pdfGetTemplHandle(p.h), b);

    // A 0 x 0 template is placed at a scale of 1.
    EXPECT_EQ(pdfPlaceTemplate(p.h, a, 10, 20, 0, 0), -1);
    // The first two numbers of the matrix line show the scale of 1, since dividing by a size of 0
    // would give no usable one. The position 10, 20 goes into the last two.
    EXPECT_EQ(p.Content(), "q\n1 0 0 1 10 20 cm\n/Tpl1 Do\nQ\n");

    // Takes an index from 0, so 1 means the second template, b, whose handle is 2. Deleting it by
    // index and then by handle therefore fails the second time.
    EXPECT_EQ(pdfDeleteTemplateEx(p.h, 1), 1);
    EXPECT_EQ(pdfDeleteTemplateEx(p.h, 1), 0);
    EXPECT_EQ(pdfDeleteTemplate(p.h, b), 0);
    // The slot stays after deletion, so the size can still be read, but placing and editing are
    // refused.
    EXPECT_DOUBLE_EQ(pdfGetTemplWidth(p.h, b), 30);
    EXPECT_DOUBLE_EQ(pdfGetTemplHeight(p.h, b), 40);
    EXPECT_EQ(pdfPlaceTemplate(p.h, b, 0, 0, 0, 0), 0);
    EXPECT_EQ(pdfEditTemplate2(p.h, b), 0);
    // Also takes an index: 0 reopens the first template, which must then be ended again.
    EXPECT_EQ(pdfEditTemplate(p.h, 0), -1);
    EXPECT_EQ(pdfEndTemplate(p.h), -1);
}

// The alias keeps only the letters and digits of the name, so "Ab #3" becomes Ab3. When nothing is
// left, or the alias could clash with another resource name, the numbered Tpl alias is used.
TEST(GraphicsExports, PageTemplateNames) {
    const struct {
        std::vector<const char*> names;
        const char* lastAlias;
    } cases[] = {
        {{"Ab #3"}, "Ab3"},
        {{"#!?"}, "Tpl1"},
        {{"Cover", "Cover"}, "Tpl2"},  // a second Cover would hide the first
        {{"Tpl2"}, "Tpl1"},            // would collide with the next template
        {{"Im4"}, "Tpl1"},
    };
    for (const auto& c : cases) {
        Pdf p;
        for (const char* name : c.names) {
            ASSERT_EQ(pdfBeginPageTemplate(p.h, name), -1);
            pdfEndTemplate(p.h);
        }
        EXPECT_EQ(p.Tables().templates.back().alias, c.lastAlias) << c.names[0];
    }
    Pdf p;
    pdfEndPage(p.h);
    // Needs an open page. After the page has ended the call fails and adds no template.
    EXPECT_EQ(pdfBeginPageTemplate(p.h, "Cover"), 0);
    EXPECT_TRUE(p.Tables().templates.empty());
}

TEST(GraphicsExports, GraphicsStates) {
    Pdf p;
    ZorvaExtGState gs = InitState();
    // Alphas are clamped to the range 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0. Rendering
    // intent -3 is stored as given, while an overprint value of 7 falls back to -1, unset.
    gs.fillAlpha = 1.5f;
    gs.strokeAlpha = -0.2f;
    gs.renderingIntent = -3;
    gs.fillOverprint = 7;
    const int32_t h = pdfCreateExtGState(p.h, &gs);
    ASSERT_EQ(h, 1);
    const auto& e = p.Tables().extGStates[0];
    EXPECT_EQ(e.fillAlpha, 1);
    EXPECT_EQ(e.strokeAlpha, 0);
    EXPECT_EQ(e.renderingIntent, -3);
    EXPECT_EQ(e.fillOverprint, -1);
    EXPECT_TRUE(e.softMaskNone);

    // Normal at full alpha is no transparency; Multiply is.
    ZorvaExtGState normal = InitState();
    // Cleared so that the two states below differ in blend mode alone, which makes Multiply the
    // reason the answer about transparency changes.
    normal.softMaskNone = 0;
    EXPECT_EQ(pdfSetExtGState(p.h, pdfCreateExtGState(p.h, &normal)), -1);
    EXPECT_EQ(pdfGetDocUsesTransparency(p.h), 0);
    normal.blendMode = 12;
    EXPECT_EQ(pdfSetExtGState(p.h, pdfCreateExtGState(p.h, &normal)), -1);
    EXPECT_EQ(pdfGetDocUsesTransparency(p.h), -1);
    EXPECT_EQ(p.Content(), "/GS2 gs\n/GS3 gs\n");

    // A soft mask needs a live template; its state leaves the other fields unset.
    EXPECT_EQ(pdfCreateSoftMask(p.h, 7, 1, 0), 0);
    // The inner method reports failure as -1 where the export answers 0.
    EXPECT_EQ(p.Doc().Part<zorva::GraphicsResources>().CreateSoftMaskGSH(7, true, 0), -1);
    const int32_t t = pdfBeginTransparencyGroup(p.h, 0, 0, 2, 0, 0, 10, 10);
    pdfEndTemplate(p.h);
    // This handle was valid once and its slot still exists, so a check on the range of handles
    // alone would accept it.
    const int32_t dead = pdfBeginTemplate(p.h, 5, 5);
    pdfEndTemplate(p.h);
    pdfDeleteTemplate(p.h, dead);
    EXPECT_EQ(pdfCreateSoftMask(p.h, dead, 1, 0), 0);
    const int32_t mask = pdfCreateSoftMask(p.h, t, 1, 0xFFFFFF);
    ASSERT_GT(mask, 0);
    const auto& m = p.Tables().extGStates.back();
    EXPECT_TRUE(m.softMask);
    // -1 marks a field as unset for the integer settings, and a negative number does so for
    // flatness and smoothness.
    for (int32_t v : {m.fillOverprint, m.strokeOverprint, m.overprintMode, m.strokeAdjustment, m.textKnockout,
                      m.renderingIntent})
        EXPECT_EQ(v, -1);
    EXPECT_LT(m.flatness, 0);
    EXPECT_LT(m.smoothness, 0);

    // The soft mask of the record's source state is copied.
    ZorvaExtGState copy = InitState();
    // The record's field holds the handle of a graphics state that has a soft mask, not of a
    // template. The copied mask overrides softMaskNone, which the initial record has set.
    copy.softMask = static_cast<uint64_t>(mask);
    const int32_t copied = pdfCreateExtGState(p.h, &copy);
    ASSERT_GT(copied, 0);
    EXPECT_TRUE(p.Tables().extGStates.back().softMask);
    EXPECT_FALSE(p.Tables().extGStates.back().softMaskNone);
}

TEST(GraphicsExports, BadInputFailsAndWritesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const uint8_t tenBytes[10] = {};
    const uint8_t oneByte[1] = {7};
    // Each row makes one bad call. The failure value is listed per row because exports differ:
    // some answer 0 and others -1. The calls are stored as std::function since several capture
    // local values.
    const struct {
        const char* name;
        std::function<int32_t(void*)> call;
        int32_t failure;
    } cases[] = {
        {"unknown shading", [](void* h) { return pdfApplyShading(h, 3); }, 0},
        {"unknown pattern", [](void* h) { return pdfApplyPattern(h, 3, 0, 0); }, 0},
        {"unknown state", [](void* h) { return pdfSetExtGState(h, 3); }, 0},
        {"unknown template", [](void* h) { return pdfPlaceTemplate(h, 3, 0, 0, 0, 0); }, 0},
        {"null box", [](void* h) { return pdfBeginTemplateEx(h, nullptr, nullptr); }, 0},
        {"null bbox", [](void* h) { return pdfSetTemplBBox(h, 1, 0, nullptr); }, 0},
        {"null record", [](void* h) { return pdfCreateExtGState(h, nullptr); }, -1},
        {"style 6", [](void* h) { return pdfCreateStdPattern(h, 6, 0, 0, 1, 8); }, -1},
        {"1-byte transfer",
         [&](void* h) {
             // The state is created properly first, so the one-byte table is what gets refused.
             // The halftone row does the same for its frequency of 0.
             ZorvaExtGState gs = InitState();
             return pdfSetTransferFunction(h, pdfCreateExtGState(h, &gs), oneByte, 1);
         },
         0},
        {"halftone frequency 0",
         [](void* h) {
             ZorvaExtGState gs = InitState();
             return pdfSetHalftone(h, pdfCreateExtGState(h, &gs), 1, 0, 45);
         },
         0},
        {"NaN shading", [&](void* h) { return pdfCreateAxialShading(h, 0, 0, 0, 0, nan, 0, 1, 1); }, -1},
        {"infinite radius",
         [&](void* h) { return pdfCreateRadialShading(h, 0, 0, 0, 0, 0, 0, 0, 1, 1, inf); }, -1},
        {"NaN template", [&](void* h) { return pdfBeginTemplate(h, nan, 10); }, 0},
        {"NaN placement",
         [&](void* h) {
             // The template is valid and already ended, so the infinite x is the reason for the
             // refusal and the page is the current surface again.
             const int32_t t = pdfBeginTemplate(h, 10, 10);
             pdfEndTemplate(h);
             return pdfPlaceTemplate(h, t, inf, 0, 0, 0);
         },
         0},
        {"NaN group", [&](void* h) { return pdfBeginTransparencyGroup(h, 0, 0, 0, 0, nan, 1, 1); }, 0},
        {"10-byte ICC colour space", [&](void* h) { return pdfCreateICCBasedColorSpaceEx(h, tenBytes, 10); },
         -1},
        {"10-byte output intent", [&](void* h) { return pdfAddOutputIntentEx(h, tenBytes, 10); }, -1},
        {"dead soft mask", [](void* h) { return pdfCreateSoftMask(h, 4, 1, 0); }, 0},
    };
    for (const auto& c : cases) {
        Pdf p;
        EXPECT_EQ(c.call(p.h), c.failure) << c.name;
        EXPECT_EQ(p.Content(), "") << c.name;
        // A refused begin call must not leave a template open, or later drawing would miss the
        // page.
        EXPECT_EQ(p.Doc().CurrentSurface(), p.Doc().CurrentPagePtr()) << c.name;
        EXPECT_TRUE(p.Tables().outputIntents.empty()) << c.name;
        // A bad document handle gives the same failure value, except that
        // hatch creation reports it as 0.
        const int32_t badDoc = std::string(c.name) == "style 6" ? 0 : c.failure;
        EXPECT_EQ(c.call(nullptr), badDoc) << c.name;
    }
}

}  // namespace
