// Graphics states and colour spaces of imported pages as render-bundle
// records, and the colour helpers the readers of imported resources share.
// Expected bytes follow from the conversion rules: a channel is clamped into
// [0, 1] and becomes RoundHalfEven(value * 255); CMYK becomes
// ((1 - c)(1 - k), (1 - m)(1 - k), (1 - y)(1 - k)).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "import/import_flags.h"
#include "render/assembly/import_page_colorspaces.h"
#include "render/assembly/import_page_gstates.h"
#include "render/colour_spaces.h"
#include "render/render_resources.h"
#include "support/import_access.h"
#include "support/pdf_bytes.h"

namespace {

using namespace zorva;
using testsupport::ExpFunction;
using testsupport::PdfObjects;
using testsupport::StreamObj;

// One page whose resources hold the graphics states and colour spaces under
// test, and /Probe: colour-space objects for the component-count helpers.
std::string ResourcesFile() {
    PdfObjects o(testsupport::OnePageBodies(100, 100, "5 0 R", "0 0 m 10 10 l S"));
    o.Add("");  // 5: the resources, filled in last
    const std::string iccN4 = o.Add(StreamObj("/N 4", "icc"));
    const std::string iccN0 = o.Add(StreamObj("/N 0", "icc"));
    const std::string iccN2 = o.Add(StreamObj("/N 2", "icc"));
    const std::string iccN1Ref = o.Add(StreamObj("/N " + o.Add("1") + "", "icc"));  // N given by reference
    const std::string emptyGroup = o.Add(StreamObj("/Subtype /Form /BBox [0 0 1 1]", ""));
    const std::string greyGroup =
        o.Add(StreamObj("/Subtype /Form /BBox [1 2 3 4] /Matrix [2 0 0 2 5 6] /Group << /S /Transparency "
                        "/CS /DeviceGray >>",
                        "0 g 0 0 1 1 re f"));
    const std::string rgbGroup = o.Add(
        StreamObj("/Subtype /Form /Matrix [1 0 0 1 5] /Group << /S /Transparency /CS /DeviceRGB >>", "1 g"));
    const std::string plainGroup = o.Add(StreamObj("/Subtype /Form /BBox [0 0 2 2]", "2 g"));
    const std::string cmykGroup =
        o.Add(StreamObj("/Subtype /Form /Group << /S /Transparency /CS [/ICCBased " + iccN4 + "] >>", "3 g"));
    const std::string invert = o.Add(ExpFunction("1", "0"));
    const std::string alphaRef = o.Add("0.75");
    const std::string loop = o.Add("");  // a reference to itself, below
    o.bodies.back() = loop;
    const std::string selfArray = o.Add("");
    o.bodies.back() = "[" + selfArray + "]";
    const std::string average =
        o.Add(StreamObj("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ add 2 div }"));
    const std::string popAll = o.Add(StreamObj("/FunctionType 4 /Domain [0 1]", "{ pop }"));
    const std::string selfStitch = o.Add("");
    o.bodies.back() =
        "<< /FunctionType 3 /Domain [0 1] /Functions [" + selfStitch + "] /Bounds [] /Encode [0 1] >>";
    std::string manyNames, manyNumbers;
    for (int i = 0; i < 20000; ++i) {
        manyNames += " /N" + std::to_string(i);
        manyNumbers += " 0.5";
    }

    o.bodies[4] =
        "<< /ExtGState <<"
        " /GSa << /ca 0.5 >>"
        " /GSb << /BM /Multiply /CA 0.25 >>"
        " /GSc << /BM /multiply >>"
        " /GSd << /BM [/Multiply /Normal] >>"
        " /GSe << /CA (half) /ca /x >>"
        " /GSn 7"
        " /GSf << /SMask /None /BM /SoftLight >>"
        " /GSg << /SMask << /S /Luminosity /G " +
        emptyGroup +
        " >> >>"
        " /GSh << /SMask << /S /Alpha /G " +
        greyGroup + " /BC [1] /TR " + invert +
        " >> /BM /Color >>"
        " /GSi << /SMask << /S /Luminosity /G " +
        rgbGroup +
        " /BC [0 0 1] /TR /Identity >> >>"
        " /GSj << /SMask << /S /Luminosity /G " +
        plainGroup +
        " /BC [1] /TR << /FunctionType 1 >> >> >>"
        " /GSk << /ca " +
        alphaRef +
        " /BM /Screen >>"
        " /GSl << /SMask << /S /Luminosity /G " +
        cmykGroup + " /BC [1] /TR " + popAll +
        " >> >>"
        " /GSloop " +
        loop + " /GSm << /SMask << /G 5 0 R /BC [" + manyNumbers + "] /TR " + selfStitch +
        " >> /BM /Hue >>"
        " >>"
        " /ColorSpace <<"
        " /CS0 [/Separation /Spot /DeviceCMYK " +
        ExpFunction("0 0 0 0", "0 1 0 0") +
        "]"
        " /CS1 [/Separation /Spot /DeviceRGB " +
        ExpFunction("1 0 0", "1 0 0") +
        "]"
        " /CS2 [/Separation /Spot /DeviceRGB]"
        " /CS3 [/DeviceN [/A /B] /DeviceGray " +
        average +
        "]"
        " /CS4 [/DeviceN [] /DeviceGray " +
        average +
        "]"
        " /CS5 [/Separation /Spot /DeviceRGB << /FunctionType 1 >>]"
        " /CS6 [/ICCBased " +
        iccN4 +
        "]"
        " /CS7 [/Indexed /DeviceRGB 1 <000000FFFFFF>]"
        " /CS8 [/Separation /Gold [/ICCBased " +
        iccN4 + "] " + ExpFunction("0 0 0 0", "0 0 1 0") +
        "]"
        " /CS9 [/DeviceN [/C /D /E] [/ICCBased " +
        iccN0 + "] " + average +
        "]"
        " /CS10 [/Separation /Spot /Indexed " +
        ExpFunction("0 0 0", "0 1 0") +
        "]"
        " /CS11 [/DeviceN [" +
        manyNames + "] /DeviceCMYK " + average +
        "]"
        " /CS12 [/Separation /Spot /DeviceRGB " +
        selfStitch +
        "]"
        " /CS13 " +
        loop + " /CS14 [/DeviceN /NotAnArray /DeviceGray " + average +
        "]"
        " >>"
        " /Probe <<"
        " /gray /DeviceGray /rgb /DeviceRGB /cmyk /DeviceCMYK /G /G /RGB /RGB /CMYK /CMYK /indexed /Indexed"
        " /icc4 [/ICCBased " +
        iccN4 + "] /icc0 [/ICCBased " + iccN0 + "] /icc2 [/ICCBased " + iccN2 +
        "]"
        " /icc1ref [/ICCBased " +
        iccN1Ref +
        "] /iccShort [/ICCBased] /iccNoStream [/ICCBased 7]"
        " /calrgb [/CalRGB << >>] /calgray [/CalGray << >>] /wrapped [/DeviceRGB] /wrapped2 [[/DeviceCMYK]]"
        " /twoNames [/DeviceRGB /DeviceGray] /emptyArray [] /number 3 /dict << /N 3 >>"
        " /selfArray " +
        selfArray + " >> >>";
    return o.Bytes();
}

class ImportPageResources : public testsupport::ImportDocTest {};

std::string Triple(const std::string& lookup, size_t i) {
    if (lookup.size() < 3 * i + 3) return "short";
    return std::to_string(static_cast<uint8_t>(lookup[3 * i])) + "," +
           std::to_string(static_cast<uint8_t>(lookup[3 * i + 1])) + "," +
           std::to_string(static_cast<uint8_t>(lookup[3 * i + 2]));
}

std::string Bytes(const std::string& table, std::initializer_list<size_t> at) {
    std::string s;
    for (size_t i : at) {
        if (!s.empty()) s += ",";
        s += i < table.size() ? std::to_string(static_cast<uint8_t>(table[i])) : "-";
    }
    return s;
}

// The records every kind of key should give for ResourcesFile's page.
void ExpectGStates(const RenderBundle& b) {
    struct Row {
        const char* name;
        double fill, stroke;
        int32_t blend;
        bool luminosity;
        const char* content;
        std::array<double, 4> bbox;
        RMatrix matrix;
        std::array<uint8_t, 3> backdrop;
        const char* transfer;  // entries 0, 1, 128, 254, 255; "" for none
    };
    const Row rows[] = {
        {"GSa", 0.5, 1, 1, false, "", {0, 0, 0, 0}, kRIdentity, {0, 0, 0}, ""},
        {"GSb", 1, 0.25, 12, false, "", {0, 0, 0, 0}, kRIdentity, {0, 0, 0}, ""},
        {"GSc", 1, 1, 1, false, "", {0, 0, 0, 0}, kRIdentity, {0, 0, 0}, ""},  // names are case-sensitive
        {"GSd", 1, 1, 1, false, "", {0, 0, 0, 0}, kRIdentity, {0, 0, 0}, ""},  // an array gives Normal
        {"GSe", 1, 1, 1, false, "", {0, 0, 0, 0}, kRIdentity, {0, 0, 0}, ""},  // not numbers
        // GSn, a number, is skipped.
        {"GSf", 1, 1, 16, false, "", {0, 0, 0, 0}, kRIdentity, {0, 0, 0}, ""},
        {"GSg", 1, 1, 1, true, "", {0, 0, 1, 1}, kRIdentity, {0, 0, 0}, ""},
        // 255 (1 - i/255): 255, 254, 127, 1, 0.
        {"GSh",
         1,
         1,
         2,
         false,
         "0 g 0 0 1 1 re f",
         {1, 2, 3, 4},
         {2, 0, 0, 2, 5, 6},
         {255, 255, 255},
         "255,254,127,1,0"},
        // Five matrix numbers leave the identity; no /BBox leaves zeros.
        {"GSi", 1, 1, 1, true, "1 g", {0, 0, 0, 0}, kRIdentity, {0, 0, 255}, ""},
        // No /Group: the backdrop stays black; a type 1 transfer is not built.
        {"GSj", 1, 1, 1, true, "2 g", {0, 0, 2, 2}, kRIdentity, {0, 0, 0}, ""},
        {"GSk", 0.75, 1, 15, false, "", {0, 0, 0, 0}, kRIdentity, {0, 0, 0}, ""},
        // Four components from the ICC profile: [1] is too short for CMYK and
        // gives white; a transfer with no output passes its input through.
        {"GSl", 1, 1, 1, true, "3 g", {0, 0, 0, 0}, kRIdentity, {255, 255, 255}, "0,1,128,254,255"},
        // GSloop is skipped. A group that is the resources dictionary, not a
        // stream: no content; no /S: alpha; the group has no /Group. The
        // self-stitching transfer is built but gives no value, so each entry
        // is its input.
        {"GSm", 1, 1, 9, false, "", {0, 0, 0, 0}, kRIdentity, {0, 0, 0}, "0,1,128,254,255"},
    };
    ASSERT_EQ(b.GStates.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const RGState& g = b.GStates[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(g.Name, r.name);
        EXPECT_EQ(g.FillAlpha, r.fill);
        EXPECT_EQ(g.StrokeAlpha, r.stroke);
        EXPECT_EQ(g.BlendMode, r.blend);
        EXPECT_EQ(g.SoftMaskLuminosity, r.luminosity);
        EXPECT_EQ(g.SoftMaskContent, r.content);
        EXPECT_EQ(g.SoftMaskBBox, r.bbox);
        EXPECT_EQ(g.SoftMaskMatrix, r.matrix);
        EXPECT_EQ(g.SoftMaskBackdrop, r.backdrop);
        if (*r.transfer) {
            EXPECT_EQ(g.SoftMaskTransfer.size(), 256u);
            EXPECT_EQ(Bytes(g.SoftMaskTransfer, {0, 1, 128, 254, 255}), r.transfer);
        } else {
            EXPECT_TRUE(g.SoftMaskTransfer.empty());
        }
    }
}

void ExpectColorSpaces(const RenderBundle& b) {
    struct Row {
        const char* name;
        int32_t kind, in, out;
        const char* lookup;  // entries 0, 128, 255; "" for none
    };
    const Row rows[] = {
        // Magenta from 0 to 1: green (1 - t) -> 255, 127, 0.
        {"CS0", 1, 1, 4, "255,255,255 255,127,255 255,0,255"},
        {"CS1", 1, 1, 3, "255,0,0 255,0,0 255,0,0"},
        // CS2 has three entries; CS3 is DeviceN.
        {"CS3", 2, 2, 1, ""},
        // CS4 has no colourants, CS5 a type 1 tint. CS6 is painted by its
        // component count; CS7's palette is read as RGB, entries 0 and 1.
        {"CS6", 5, 4, 4, ""},
        {"CS7", 3, 1, 3, "0,0,0 255,255,255"},
        {"CS8", 1, 1, 4, "255,255,255 255,255,127 255,255,0"},
        {"CS9", 2, 3, 3, ""},
        {"CS10", 1, 1, 3, "0,0,0 0,128,0 0,255,0"},
        {"CS11", 2, 20000, 4, ""},
        // A tint that stitches itself is built but gives no value: an
        // empty vector read as RGB is black.
        {"CS12", 1, 1, 3, "0,0,0 0,0,0 0,0,0"},
        // CS13 refers to itself. A colourant list that is no array counts 1.
        {"CS14", 2, 1, 1, ""},
    };
    ASSERT_EQ(b.ColorSpaces.size(), std::size(rows));
    size_t functions = 0;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const RColorSpace& cs = b.ColorSpaces[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(cs.Name, r.name);
        EXPECT_EQ(cs.Kind, r.kind);
        EXPECT_EQ(cs.InComps, r.in);
        EXPECT_EQ(cs.OutComps, r.out);
        if (r.kind == 1) {
            EXPECT_EQ(cs.Lookup.size(), 768u);
            EXPECT_EQ(Triple(cs.Lookup, 0) + " " + Triple(cs.Lookup, 128) + " " + Triple(cs.Lookup, 255),
                      r.lookup);
            EXPECT_EQ(cs.TintFn, nullptr);
        } else if (r.kind == 3) {
            ASSERT_GE(cs.Lookup.size(), 6u);
            EXPECT_EQ(Triple(cs.Lookup, 0) + " " + Triple(cs.Lookup, 1), r.lookup);
            EXPECT_EQ(cs.TintFn, nullptr);
        } else if (r.kind == 5) {
            EXPECT_TRUE(cs.Lookup.empty());
            EXPECT_EQ(cs.TintFn, nullptr);
        } else {
            EXPECT_TRUE(cs.Lookup.empty());
            ASSERT_NE(cs.TintFn, nullptr);
            ASSERT_LT(functions, b.TintFunctions.size());
            EXPECT_EQ(b.TintFunctions[functions].get(), cs.TintFn);
            ++functions;
            const std::vector<double> v = cs.TintFn->Eval({0.2, 0.4});
            ASSERT_EQ(v.size(), 1u);
            EXPECT_NEAR(v[0], 0.3, 1e-12);
        }
    }
    EXPECT_EQ(b.TintFunctions.size(), functions);
}

// One source page read through each kind of key: a page of the open import
// file, an imported document page, an imported template, and a source page
// number resolved through the pool once the import file is closed.
TEST_F(ImportPageResources, EveryKeyGivesTheRecordsOfTheSourcePage) {
    Open(ResourcesFile());
    Doc().settings.importFlags = static_cast<int32_t>(kImportAsPage);
    ASSERT_NE(State().ImportPageH(1), 0u);
    Doc().settings.importFlags = 0;
    ASSERT_NE(State().ImportPageH(1), 0u);
    ASSERT_EQ(Doc().Part<GraphicsResources>().graphics.templates.size(), 1u);

    for (int32_t key : {0, -2, -1000000}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(GetImportPageExtGStateCountH(Doc(), key), 15);
        EXPECT_EQ(GetImportPageColorSpaceCountH(Doc(), key), 15);
        RenderBundle b;
        AddImportPageExtGStates(&Doc(), key, b);
        AddImportPageColorSpaces(&Doc(), key, b);
        ExpectGStates(b);
        ExpectColorSpaces(b);
        // A copy keeps working tint functions after the original is gone.
        auto copy = std::make_unique<RenderBundle>(b);
        b = RenderBundle{};
        ASSERT_FALSE(copy->ColorSpaces.empty());
        EXPECT_EQ(copy->ColorSpaces[2].TintFn->Eval({1, 0}).at(0), 0.5);
    }

    State().CloseImportInternal();
    RenderBundle pooled;
    AddImportPageExtGStates(&Doc(), 0, pooled);
    AddImportPageColorSpaces(&Doc(), 0, pooled);
    ExpectGStates(pooled);
    ExpectColorSpaces(pooled);
}

TEST_F(ImportPageResources, KeysThatNameNothingAddNothing) {
    Open(ResourcesFile());
    Doc().settings.importFlags = static_cast<int32_t>(kImportAsPage);
    ASSERT_NE(State().ImportPageH(1), 0u);
    ASSERT_NE(Doc().AppendPage(), 0u);  // page 1 is the document's own
    // -1 and 1 are no pages of the import file, -3 is not imported, -4 and
    // -1000001 lie beyond the pages and templates, INT32_MIN far beyond.
    for (int32_t key : {-1, 1, -3, -4, -1000000, -1000001, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(key);
        RenderBundle b;
        AddImportPageExtGStates(&Doc(), key, b);
        AddImportPageColorSpaces(&Doc(), key, b);
        EXPECT_TRUE(b.GStates.empty());
        EXPECT_TRUE(b.ColorSpaces.empty());
        EXPECT_EQ(GetImportPageExtGStateCountH(Doc(), key), 0);
        EXPECT_EQ(GetImportPageColorSpaceCountH(Doc(), key), 0);
    }
    RenderBundle b;
    AddImportPageExtGStates(nullptr, 0, b);
    AddImportPageColorSpaces(nullptr, 0, b);
    EXPECT_TRUE(b.GStates.empty());
    EXPECT_TRUE(b.ColorSpaces.empty());
}

// Readers of single entries reset their outputs and refuse indexes outside
// the dictionary and values of the wrong kind.
TEST_F(ImportPageResources, SingleEntriesResetTheirOutputs) {
    Open(ResourcesFile());
    ImportExtGStateOut g;
    g.name = "stale";
    g.fillAlpha = 0;
    g.transfer = "x";
    EXPECT_FALSE(GetImportPageExtGStateH(Doc(), 0, 5, g)) << "GSn is a number";
    EXPECT_EQ(g.name, "GSn");
    EXPECT_EQ(g.fillAlpha, 1);
    EXPECT_TRUE(g.transfer.empty());
    for (int32_t i : {-1, 15, INT32_MAX}) EXPECT_FALSE(GetImportPageExtGStateH(Doc(), 0, i, g)) << i;
    EXPECT_TRUE(g.name.empty());
    ASSERT_TRUE(GetImportPageExtGStateH(Doc(), 0, 1, g));
    EXPECT_EQ(g.blendName, "Multiply");
    EXPECT_FALSE(FillExtGStateEntryH(nullptr, nullptr, 0, g));

    ImportColorSpaceOut cs;
    cs.kind = 9;
    cs.lookup = "x";
    EXPECT_FALSE(GetImportPageColorSpaceH(Doc(), 0, 2, cs)) << "three entries";
    EXPECT_EQ(cs.lookup, "");
    for (int32_t i : {-1, 15}) {
        EXPECT_FALSE(GetImportPageColorSpaceH(Doc(), 0, i, cs)) << i;
        EXPECT_EQ(cs.kind, 0);
        EXPECT_EQ(cs.components, 1);
        EXPECT_EQ(cs.altComponents, 3);
        EXPECT_FALSE(cs.tintFn);
    }
    ASSERT_TRUE(GetImportPageColorSpaceH(Doc(), 0, 3, cs));
    EXPECT_EQ(cs.name, "CS3");
    EXPECT_TRUE(cs.tintFn);
}

TEST(ImportColourHelpers, BlendOrdinals) {
    const std::pair<const char*, int32_t> rows[] = {
        {"", 1},          {"Normal", 1},    {"Compatible", 1},  {"multiply", 1}, {"Multiply ", 1},
        {"Color", 2},     {"ColorBurn", 3}, {"ColorDodge", 4},  {"Darken", 5},   {"Difference", 6},
        {"Exclusion", 7}, {"HardLight", 8}, {"Hue", 9},         {"Lighten", 10}, {"Luminosity", 11},
        {"Multiply", 12}, {"Overlay", 13},  {"Saturation", 14}, {"Screen", 15},  {"SoftLight", 16},
    };
    for (const auto& [name, ordinal] : rows) EXPECT_EQ(BlendOrdOfName(name), ordinal) << '"' << name << '"';
}

TEST(ImportColourHelpers, ComponentsToBytes) {
    struct Row {
        std::vector<double> comps;
        int32_t n;
        std::array<uint8_t, 3> rgb;
    };
    const Row rows[] = {
        {{0.5}, 1, {128, 128, 128}},  // 127.5 rounds to the even 128
        {{1.2, -0.1, 0.5}, 3, {255, 0, 128}},
        {{0.5, 0.5}, 3, {0, 0, 0}},   // too short for RGB: black
        {{0.2}, 4, {255, 255, 255}},  // too short for CMYK: white
        {{}, 1, {0, 0, 0}},
        {{0, 1, 0, 0.5}, 4, {128, 0, 128}},             // 127.5 again
        {{0.1, 0.2, 0.3, 0.4, 9}, 4, {138, 122, 107}},  // 0.54, 0.48, 0.42 of 255
        {{0.25, 0.5, 1}, 0, {64, 128, 255}},            // any other n reads RGB
        {{0.5, 0.2, 0.1}, 2, {128, 51, 26}},
        {{std::nan(""), 1e308, -1e308}, 3, {0, 255, 0}},
    };
    for (const Row& r : rows) {
        std::array<uint8_t, 3> got{7, 7, 7};
        CompsToRGB255(r.comps, r.n, got[0], got[1], got[2]);
        EXPECT_EQ(got, r.rgb) << "n " << r.n << ", " << r.comps.size() << " values";
    }
}

// Component counts of colour-space objects, read from /Probe of the
// fixture page through the context the key resolves to.
TEST_F(ImportPageResources, ComponentCountsOfColourSpaces) {
    Open(ResourcesFile());
    struct Row {
        const char* key;
        int32_t cs;           // CSCompsH with default 3
        int32_t csNoDefault;  // CSCompsH with default 0
        int32_t mesh;         // MeshCSCompsH
    };
    const Row rows[] = {
        {"gray", 1, 1, 1},        {"rgb", 3, 3, 3},       {"cmyk", 4, 4, 4},       {"G", 3, 0, 1},
        {"RGB", 3, 0, 3},         {"CMYK", 3, 0, 4},      {"indexed", 3, 0, 0},    {"icc4", 4, 4, 4},
        {"icc0", 3, 3, 0},        {"icc2", 2, 2, 0},      {"icc1ref", 3, 3, 1},    {"iccShort", 3, 0, 0},
        {"iccNoStream", 3, 3, 0}, {"calrgb", 3, 0, 3},    {"calgray", 3, 0, 1},    {"wrapped", 3, 0, 3},
        {"wrapped2", 3, 0, 4},    {"twoNames", 3, 0, 0},  {"emptyArray", 3, 0, 0}, {"number", 3, 0, 0},
        {"dict", 3, 0, 0},        {"selfArray", 3, 0, 0},
    };
    std::lock_guard<std::recursive_mutex> hold(State().ctxLock);
    std::optional<zorva::ImportPageResources> found = ImpResForSrcPageT(Doc(), 0);
    ASSERT_TRUE(found);
    const PdfImpRes& ctx = found->context;
    IPtr<IPdfDict> probe = ctx.DRKeyDict(found->resources, "Probe");
    ASSERT_TRUE(probe);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        IPtr<IPdfObj> cs = ctx.DR(probe->Get(r.key));
        ASSERT_TRUE(cs);
        EXPECT_EQ(CSCompsH(&ctx, cs, 3), r.cs);
        EXPECT_EQ(CSCompsH(&ctx, cs, 0), r.csNoDefault);
        EXPECT_EQ(MeshCSCompsH(&ctx, cs), r.mesh);
    }
    EXPECT_EQ(CSCompsH(&ctx, nullptr, 5), 5);
    EXPECT_EQ(MeshCSCompsH(nullptr, ctx.DR(probe->Get("rgb"))), 0);
    EXPECT_EQ(MeshCSCompsH(&ctx, nullptr), 0);
}

}  // namespace
