// Shadings, patterns, templates, graphics states, separations and output
// intents through the exports: values the engine hands out, the content
// they write, and refusals of bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "save/output_intents.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using zorva::TRuzuvAduDoc;

struct Pdf {
    Pdf() : h(pdfNewPDF()) {
        pdfCreateNewPDFA(h, "");
        pdfAppend(h);
    }
    ~Pdf() { pdfDeletePDF(h); }
    std::string Get() {
        const uint8_t* bytes = nullptr;
        const int32_t n = pdfGetContent(h, &bytes);
        return n > 0 ? std::string(reinterpret_cast<const char*>(bytes), n) : std::string();
    }
    TRuzuvAduDoc& Doc() { return *zorva::ResolveHandleAs<TRuzuvAduDoc>(h); }
    zorva::GraphicsTables& Tables() { return Doc().Part<zorva::GraphicsResources>().graphics; }
    void* h;
};

ZorvaExtGState InitState() {
    ZorvaExtGState gs;
    pdfInitExtGState(&gs);
    return gs;
}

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
    ASSERT_EQ(pdfCreateAxialShading(p.h, 0, 0, 0, 0, 5, 42, 5, 842), 1);
    EXPECT_EQ(p.Tables().shadings[0].coords, (std::vector<double>{5, 800, 5, 0}));
    pdfSetPageCoords(p.h, 0);
    pdfSetColorSpace(p.h, 1);
    // CMYK keeps all four bytes, black included.
    ASSERT_EQ(pdfCreateRadialShading(p.h, 0xFF000033, 0x00FF0000, 1, 0, 1, 2, 3, 4, 5, 6), 2);
    const auto& sh = p.Tables().shadings[1];
    EXPECT_EQ(sh.coords, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_DOUBLE_EQ(sh.start[0], 0x33 / 255.0);
    EXPECT_DOUBLE_EQ(sh.start[3], 1.0);
    EXPECT_DOUBLE_EQ(sh.end[2], 1.0);
    EXPECT_EQ(pdfApplyShading(p.h, 2), -1);
    EXPECT_EQ(p.Get(), "/SH2 sh\n");
}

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
    const int32_t cell = pdfBeginPattern(p.h, 2, -5, 0, 20);
    ASSERT_EQ(cell, 1);
    const auto& pt = p.Tables().patterns[0];
    EXPECT_EQ(pt.paintType, 2);
    EXPECT_EQ(pt.tilingType, 1);
    EXPECT_DOUBLE_EQ(pt.cellWidth, 1);
    EXPECT_DOUBLE_EQ(pt.cellHeight, 20);
    EXPECT_EQ(pdfEndPattern(p.h), -1);
    EXPECT_EQ(pdfEndPattern(p.h), 0);
    const int32_t coloured = pdfBeginPattern(p.h, 1, 0, 5, 5);
    EXPECT_EQ(pdfEndPattern(p.h), -1);

    // The uncoloured pattern takes its colour through a pattern space over RGB.
    EXPECT_EQ(pdfApplyPattern(p.h, cell, 0, 0x0000FF), -1);
    EXPECT_EQ(pdfApplyPattern(p.h, coloured, 1, 0), -1);
    EXPECT_EQ(p.Get(), "/PtRGB cs\n1 0 0 /Pt1 scn\n/Pattern CS\n/Pt2 SCN\n");
    EXPECT_EQ(pdfApplyPattern(p.h, 9, 0, 0), 0);
}

TEST(GraphicsExports, TemplatesNestAndDelete) {
    Pdf p;
    EXPECT_EQ(pdfGetTemplHandle(p.h), static_cast<int32_t>(0xFBFFFF65u));
    const int32_t a = pdfBeginTemplate(p.h, 0, 0);
    const int32_t b = pdfBeginTemplate(p.h, 30, 40);
    TRuzuvAduDoc& doc = p.Doc();
    EXPECT_EQ(doc.CurrentSurface(), p.Tables().templates[1].canvas);
    EXPECT_EQ(pdfEndTemplate(p.h), -1);
    EXPECT_EQ(doc.CurrentSurface(), p.Tables().templates[0].canvas);
    EXPECT_EQ(pdfEndTemplate(p.h), -1);
    EXPECT_EQ(doc.CurrentSurface(), doc.CurrentPagePtr());
    EXPECT_EQ(pdfEndTemplate(p.h), 0);
    EXPECT_EQ(pdfGetTemplHandle(p.h), b);

    // A 0 x 0 template is placed at a scale of 1.
    EXPECT_EQ(pdfPlaceTemplate(p.h, a, 10, 20, 0, 0), -1);
    EXPECT_EQ(p.Get(), "q\n1 0 0 1 10 20 cm\n/Tpl1 Do\nQ\n");

    EXPECT_EQ(pdfDeleteTemplateEx(p.h, 1), 1);
    EXPECT_EQ(pdfDeleteTemplateEx(p.h, 1), 0);
    EXPECT_EQ(pdfDeleteTemplate(p.h, b), 0);
    EXPECT_DOUBLE_EQ(pdfGetTemplWidth(p.h, b), 30);
    EXPECT_DOUBLE_EQ(pdfGetTemplHeight(p.h, b), 40);
    EXPECT_EQ(pdfPlaceTemplate(p.h, b, 0, 0, 0, 0), 0);
    EXPECT_EQ(pdfEditTemplate2(p.h, b), 0);
    EXPECT_EQ(pdfEditTemplate(p.h, 0), -1);
    EXPECT_EQ(pdfEndTemplate(p.h), -1);
}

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
    EXPECT_EQ(pdfBeginPageTemplate(p.h, "Cover"), 0);
    EXPECT_TRUE(p.Tables().templates.empty());
}

TEST(GraphicsExports, TemplatesNeverDrawThemselves) {
    Pdf p;
    const int32_t a = pdfBeginTemplate(p.h, 10, 10);
    EXPECT_EQ(pdfPlaceTemplate(p.h, a, 0, 0, 0, 0), 0);  // on its own canvas
    const int32_t b = pdfBeginTemplate(p.h, 10, 10);
    EXPECT_EQ(pdfPlaceTemplate(p.h, a, 0, 0, 0, 0), 0);  // on a canvas opened inside it
    pdfEndTemplate(p.h);
    EXPECT_EQ(pdfPlaceTemplate(p.h, b, 0, 0, 0, 0), -1);  // a draws b
    pdfEndTemplate(p.h);
    EXPECT_EQ(pdfEditTemplate2(p.h, b), -1);
    EXPECT_EQ(pdfPlaceTemplate(p.h, a, 0, 0, 0, 0), 0);  // b inside a inside b
    pdfEndTemplate(p.h);
    EXPECT_EQ(pdfPlaceTemplate(p.h, a, 0, 0, 0, 0), -1);
    // No page, no placement, even with a canvas open.
    pdfEndPage(p.h);
    pdfBeginTemplate(p.h, 5, 5);
    EXPECT_EQ(pdfPlaceTemplate(p.h, b, 0, 0, 0, 0), 0);
}

TEST(GraphicsExports, AutoTemplatesGoOnLaterPages) {
    Pdf p;
    const int32_t t = pdfBeginTemplate(p.h, 10, 10);
    pdfEndTemplate(p.h);
    pdfEndPage(p.h);
    pdfAppend(p.h);
    pdfEndPage(p.h);
    ASSERT_EQ(pdfAutoTemplate(p.h, t, 5, 6, 0, 0), -1);
    EXPECT_EQ(pdfAutoTemplate(p.h, 99, 5, 6, 0, 0), 0);
    pdfAppend(p.h);
    EXPECT_EQ(p.Get(), "q\n1 0 0 1 5 6 cm\n/Tpl1 Do\nQ\n");
    pdfEndPage(p.h);
    pdfAppend(p.h);
    EXPECT_NE(p.Get().find("/Tpl1 Do"), std::string::npos);
    pdfEndPage(p.h);
    for (int page : {1, 2}) {
        pdfEditPage(p.h, page);
        EXPECT_EQ(p.Get(), "") << page;
        pdfEndPage(p.h);
    }
    pdfDeleteTemplate(p.h, t);
    pdfAppend(p.h);
    EXPECT_EQ(p.Get(), "");
}

TEST(GraphicsExports, GraphicsStates) {
    Pdf p;
    ZorvaExtGState gs = InitState();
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
    normal.softMaskNone = 0;
    EXPECT_EQ(pdfSetExtGState(p.h, pdfCreateExtGState(p.h, &normal)), -1);
    EXPECT_EQ(pdfGetDocUsesTransparency(p.h), 0);
    normal.blendMode = 12;
    EXPECT_EQ(pdfSetExtGState(p.h, pdfCreateExtGState(p.h, &normal)), -1);
    EXPECT_EQ(pdfGetDocUsesTransparency(p.h), -1);
    EXPECT_EQ(p.Get(), "/GS2 gs\n/GS3 gs\n");

    // A soft mask needs a live template; its state leaves the other fields unset.
    EXPECT_EQ(pdfCreateSoftMask(p.h, 7, 1, 0), 0);
    EXPECT_EQ(p.Doc().Part<zorva::GraphicsResources>().CreateSoftMaskGSH(7, true, 0), -1);
    const int32_t t = pdfBeginTransparencyGroup(p.h, 0, 0, 2, 0, 0, 10, 10);
    pdfEndTemplate(p.h);
    const int32_t dead = pdfBeginTemplate(p.h, 5, 5);
    pdfEndTemplate(p.h);
    pdfDeleteTemplate(p.h, dead);
    EXPECT_EQ(pdfCreateSoftMask(p.h, dead, 1, 0), 0);
    const int32_t mask = pdfCreateSoftMask(p.h, t, 1, 0xFFFFFF);
    ASSERT_GT(mask, 0);
    const auto& m = p.Tables().extGStates.back();
    EXPECT_TRUE(m.softMask);
    for (int32_t v : {m.fillOverprint, m.strokeOverprint, m.overprintMode, m.strokeAdjustment, m.textKnockout,
                      m.renderingIntent})
        EXPECT_EQ(v, -1);
    EXPECT_LT(m.flatness, 0);
    EXPECT_LT(m.smoothness, 0);

    // The soft mask of the record's source state is copied.
    ZorvaExtGState copy = InitState();
    copy.softMask = static_cast<uint64_t>(mask);
    const int32_t copied = pdfCreateExtGState(p.h, &copy);
    ASSERT_GT(copied, 0);
    EXPECT_TRUE(p.Tables().extGStates.back().softMask);
    EXPECT_FALSE(p.Tables().extGStates.back().softMaskNone);
}

TEST(GraphicsExports, OutputIntents) {
    const std::string icc = "/usr/share/color/icc/";
    Pdf p;
    EXPECT_EQ(pdfAddOutputIntentA(p.h, (icc + "compatibleWithAdobeRGB1998.icc").c_str()), 0);
    EXPECT_EQ(pdfAddOutputIntentA(p.h, (icc + "Gray.icc").c_str()), 1);
    const auto& list = p.Tables().outputIntents;
    for (const auto& [index, file] :
         {std::pair{0, "compatibleWithAdobeRGB1998.icc"}, std::pair{1, "Gray.icc"}}) {
        const auto py = testsupport::RunTool(
            {"python3", std::string(ZORVA_SOURCE_DIR) + "/tests/capi/icc_desc.py", icc + file});
        EXPECT_EQ(list[index].identifier + "\n", py.output) << file;
    }
    EXPECT_EQ(list[0].components, 3);
    EXPECT_EQ(list[1].components, 1);
    EXPECT_EQ(pdfDeleteOutputIntent(p.h, 5), -1);
    EXPECT_EQ(pdfDeleteOutputIntent(p.h, 0), 1);
    EXPECT_EQ(list[0].components, 1);
    EXPECT_EQ(pdfDeleteOutputIntent(p.h, 1), -1);

    // Direct adds: an odd component count becomes 3, an empty condition "sRGB".
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(AddOutputIntentH(p.Doc(), bytes, 4, 2, ""), 1);
    EXPECT_EQ(list[1].components, 3);
    EXPECT_EQ(list[1].identifier, "sRGB");
    EXPECT_EQ(AddOutputIntentH(p.Doc(), bytes, 0, 3, "x"), -1);
}

// A minimal profile whose description is a multi-localised Unicode tag.
std::vector<uint8_t> MlucProfile(const std::u16string& text) {
    std::vector<uint8_t> p(132 + 12, 0);
    std::memcpy(p.data() + 36, "acsp", 4);
    std::memcpy(p.data() + 16, "CMYK", 4);
    auto be32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    be32(128, 1);
    std::memcpy(p.data() + 132, "desc", 4);
    const uint32_t offset = static_cast<uint32_t>(p.size());
    const uint32_t size = 28 + 2 * static_cast<uint32_t>(text.size());
    be32(136, offset);
    be32(140, size);
    p.resize(offset + size, 0);
    std::memcpy(p.data() + offset, "mluc", 4);
    be32(offset + 8, 1);
    be32(offset + 12, 12);
    be32(offset + 20, 2 * static_cast<uint32_t>(text.size()));
    be32(offset + 24, 28);
    for (size_t i = 0; i < text.size(); ++i) {
        p[offset + 28 + 2 * i] = static_cast<uint8_t>(text[i] >> 8);
        p[offset + 29 + 2 * i] = static_cast<uint8_t>(text[i]);
    }
    return p;
}

TEST(GraphicsExports, OutputIntentConditionFromUnicodeDescription) {
    Pdf p;
    const auto plain = MlucProfile(u" Test Profile ");
    const auto accented = MlucProfile(u"Caf\u00e9");
    ASSERT_EQ(pdfAddOutputIntentEx(p.h, plain.data(), static_cast<uint32_t>(plain.size())), 0);
    ASSERT_EQ(pdfAddOutputIntentEx(p.h, accented.data(), static_cast<uint32_t>(accented.size())), 1);
    EXPECT_EQ(p.Tables().outputIntents[0].identifier, "Test Profile");
    EXPECT_EQ(p.Tables().outputIntents[0].components, 4);
    EXPECT_EQ(p.Tables().outputIntents[1].identifier, "Caf?");
}

TEST(GraphicsExports, SeparationsAndDeviceNAttributes) {
    Pdf p;
    EXPECT_EQ(pdfCreateSeparationCS(p.h, "", 0, 0, 0), -1);
    EXPECT_EQ(pdfCreateSeparationCS(p.h, nullptr, 0, 0, 0), 0);
    const int32_t sep = pdfCreateSeparationCS(p.h, "Gold", 7, 0, 0x00D7FF);
    ASSERT_GT(sep, 0);
    const char* name = nullptr;
    int32_t alternate = -5;
    EXPECT_EQ(pdfGetSeparationInfo(p.h, &name, &alternate), -1);
    EXPECT_STREQ(name, "Gold");
    EXPECT_EQ(alternate, 0);
    EXPECT_EQ(pdfChangeSeparationColor(p.h, sep, 0xFF, 2), -1);
    EXPECT_EQ(pdfGetSeparationInfo(p.h, &name, &alternate), -1);
    EXPECT_EQ(alternate, 2);

    const char* names[] = {"Gold", "Cyan", "Magenta"};
    const int32_t dn = pdfCreateDeviceNColorSpace(p.h, names, 2, "{pop pop 0}", 2);
    EXPECT_EQ(pdfSetSeparationInfo(p.h, dn), 0);
    EXPECT_EQ(pdfSetSeparationInfo(p.h, sep), -1);
    const int32_t spaces[] = {sep, sep, 77};
    EXPECT_EQ(pdfAddDeviceNSeparations(p.h, dn, names, spaces, 3), -1);
    EXPECT_EQ(pdfAddDeviceNSeparations(p.h, sep, names, spaces, 3), 0);
    EXPECT_EQ(pdfAddDeviceNProcessColorants(p.h, dn, names + 1, 2, 1), -1);
    EXPECT_EQ(pdfAddDeviceNProcessColorants(p.h, dn, names, 0, 1), 0);

    ZorvaColorSpaceObj obj;
    ASSERT_EQ(pdfGetColorSpaceObj(p.h, dn, &obj), -1);
    ZorvaDeviceNAttributes attrs;
    std::memset(&attrs, 0x55, sizeof attrs);
    EXPECT_EQ(pdfGetDeviceNAttributes(obj.deviceNObj, &attrs), -1);
    EXPECT_EQ(attrs.structSize, 24);
    EXPECT_EQ(attrs.processCount, 2);
    std::memset(&attrs, 0x55, sizeof attrs);
    EXPECT_EQ(pdfGetDeviceNAttributes(p.h, &attrs), 0);
    EXPECT_EQ(attrs.structSize, 24);
    EXPECT_EQ(attrs.processCount, 0);

    EXPECT_EQ(pdfDeleteSeparationInfo(p.h), -1);
    EXPECT_EQ(pdfGetSeparationInfo(p.h, &name, &alternate), 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(pdfDeleteSeparationInfo(p.h), 0);
    EXPECT_EQ(pdfSetSeparationInfo(p.h, sep), 0);
}

TEST(GraphicsExports, BadInputFailsAndWritesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const uint8_t tenBytes[10] = {};
    const uint8_t oneByte[1] = {7};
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
        EXPECT_EQ(p.Get(), "") << c.name;
        EXPECT_EQ(p.Doc().CurrentSurface(), p.Doc().CurrentPagePtr()) << c.name;
        EXPECT_TRUE(p.Tables().outputIntents.empty()) << c.name;
        // A bad document handle gives the same failure value, except that
        // hatch creation reports it as 0.
        const int32_t badDoc = std::string(c.name) == "style 6" ? 0 : c.failure;
        EXPECT_EQ(c.call(nullptr), badDoc) << c.name;
    }
}

TEST(GraphicsExports, PendingFamiliesReturnFailureValues) {
    Pdf p;
    const int32_t values[] = {0, 1};
    EXPECT_EQ(pdfSetColorMask(p.h, 1, values, 2), 0);
}

}  // namespace
