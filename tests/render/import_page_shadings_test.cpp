// Shadings and patterns of imported pages as render-bundle records.
// Expected ramp bytes follow from the functions by hand: a type 2 function
// from C0 to C1 gives C0 + t (C1 - C0); each channel becomes
// RoundHalfEven(value * 255); CMYK becomes ((1 - c)(1 - k), (1 - m)(1 - k),
// (1 - y)(1 - k)). Entry i of a ramp over [t0, t1] samples t0 + i/255 (t1 - t0).

#include "render/assembly/import_page_shadings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "import/import_flags.h"
#include "render/assembly/document_page_render.h"
#include "render/render_resources.h"
#include "support/import_access.h"
#include "support/pdf_bytes.h"

namespace {

using namespace zorva;
using testsupport::ExpFunction;
using testsupport::PdfObjects;
using testsupport::StreamObj;

// Builds an axial shading as text to be placed inline as a resource value. The axis is fixed at [0
// 0 100 0], which the coords column of kRampRows repeats; extra goes behind the function and can
// add keys such as /Domain.
std::string Axial(const std::string& cs, const std::string& fn, const std::string& extra = "") {
    return "<< /ShadingType 2 /ColorSpace " + cs + " /Coords [0 0 100 0] /Function " + fn + extra + " >>";
}

// Three vertices of 8-bit coordinates and flag; colour values as given.
const std::string kMesh =
    std::string("\x00\x00\x00\x01\x02\x03\x00\xff\x00\x04\x05\x06\x00\x00\xff\x07\x08\x09", 18);

// Wraps kMesh in a type 4 stream, leaving colour space, /Decode and any function to the caller.
// With three colour values a vertex takes 1 + 2 + 3 = 6 bytes, so the 18 bytes hold exactly three
// vertices.
std::string Mesh(const std::string& dict) {
    return StreamObj("/ShadingType 4 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 " + dict, kMesh);
}

std::string ShadingsFile() {
    PdfObjects o(testsupport::OnePageBodies(100, 100, "5 0 R", "/Sh0 sh"));
    o.Add("");  // 5: the resources, filled in last
    const std::string redBlue = ExpFunction("1 0 0", "0 0 1");
    // Add returns the reference before the body exists, so the body set next can name its own
    // object. This is how the cycle behind Sh18 is made.
    const std::string selfStitch = o.Add("");
    o.bodies.back() =
        "<< /FunctionType 3 /Domain [0 1] /Functions [" + selfStitch + "] /Bounds [] /Encode [0 1] >>";
    // The halves meet at t = 0.5 in pure green. /Encode maps each half back to 0..1, so t = 0.75
    // reads the second function at 0.5.
    const std::string stitch =
        o.Add("<< /FunctionType 3 /Domain [0 1] /Functions [" + ExpFunction("1 0 0", "0 1 0") + " " +
              ExpFunction("0 1 0", "0 0 1") + "] /Bounds [0.5] /Encode [0 1 0 1] >>");
    // One mesh object shared by Sh20 and P7, both through a reference, while Sh10 carries the same
    // stream inline.
    const std::string meshRef = o.Add(Mesh("/ColorSpace /DeviceRGB /Decode [0 255 0 255 0 1 0 1 0 1]"));
    std::string manyFunctions;
    for (int i = 0; i < 5000; ++i) manyFunctions += " " + ExpFunction("0", "1");
    // The pattern names itself as its /Shading. P8 points here and must be declined without
    // following the loop.
    const std::string selfPattern = o.Add("");
    o.bodies.back() = "<< /PatternType 2 /Shading " + selfPattern + " >>";

    // Index 4 is object 5. It is filled last because its text needs the references made above.
    // Entries stand in the order Sh0 to Sh21 and P0 to P9, and the tests rely on it: index 13 has
    // to be Sh13, and the counts have to be 22 and 10.
    o.bodies[4] =
        "<< /Shading <<"
        " /Sh0 " +
        Axial("/DeviceRGB", redBlue) + " /Sh1 " + Axial("/DeviceRGB", redBlue, " /Domain [0.25 1]") +
        " /Sh2 " + Axial("/DeviceCMYK", redBlue) + " /Sh3 " +
        Axial("/DeviceRGB",
              "[" + ExpFunction("0", "1") + " << /FunctionType 1 >> " + ExpFunction("1", "0") + "]") +
        " /Sh4 " + Axial("/DeviceRGB", "<< /FunctionType 1 >>") +
        " /Sh5 << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 40] >>"
        " /Sh6 << /ShadingType 1 /ColorSpace /DeviceRGB /Function " +
        redBlue +
        " >>"
        " /Sh7 << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [10 20 0 30 40 50] /Function " +
        stitch +
        " >>"
        " /Sh8 " +
        Axial("[/Separation /Spot /DeviceCMYK " + ExpFunction("0 0 0 0", "0 1 0 0") + "]",
              ExpFunction("0", "1")) +
        " /Sh9 " +
        Axial("[/DeviceN [/A /B] /DeviceGray " +
                  StreamObj("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ add 2 div }") + "]",
              ExpFunction("0 0", "1 0.5")) +
        " /Sh10 " + Mesh("/ColorSpace /DeviceRGB /Decode [0 255 0 255 0 1 0 1 0 1]") + " /Sh11 " +
        Mesh("/ColorSpace /DeviceRGB /Decode [0 255 0 255 0 1]") + " /Sh12 " +
        Mesh("/ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>] /Decode [0 255 0 255 0 1]") + " /Sh13 " +
        Mesh("/ColorSpace /DeviceRGB /Decode [0 255 0 255 0 0.5] /Function " + redBlue) +
        " /Sh14 << /ShadingType 4 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8"
        " /ColorSpace /DeviceRGB /Decode [0 255 0 255 0 1 0 1 0 1] >>"
        " /Sh15 " +
        StreamObj(
            "/ShadingType 5 /BitsPerCoordinate 16 /BitsPerComponent 16 /VerticesPerRow 2"
            " /ColorSpace /DeviceCMYK /Decode [0 1 0 1 0 1 0 1 0 1 0 1]",
            "0123456789") +
        " /Sh16 " +
        StreamObj(
            "/ShadingType 4 /BitsPerCoordinate 64 /BitsPerComponent 8 /BitsPerFlag 8"
            " /ColorSpace /DeviceGray /Decode [0 1 0 1 0 1]",
            "0123456789") +
        " /Sh17 " +
        StreamObj(
            "/ShadingType 4 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8"
            " /ColorSpace /DeviceGray /Decode [0 1 0 1 0 1]",
            "") +
        " /Sh18 " + Axial("/DeviceRGB", selfStitch) + " /Sh19 " +
        Axial("/DeviceGray", "[" + manyFunctions + "]") + " /Sh20 " + meshRef +
        " /Sh21 7"
        " >> /Pattern <<"
        " /P0 " +
        StreamObj("/PatternType 1 /PaintType 2 /TilingType 1 /XStep 10 /YStep 20 /BBox [0 0 10 20]",
                  "0 0 5 5 re f") +
        " /P1 " + StreamObj("/PatternType 1 /PaintType 1 /XStep 10 /YStep 10 /BBox [0 0 10 10]", "") +
        " /P2 << /PatternType 1 /PaintType 1 /XStep 10 /YStep 10 /BBox [0 0 10 10] >>"
        " /P3 << /PatternType 2 /Matrix [2 0 0 2 10 10] /Shading " +
        Axial("/DeviceRGB", redBlue) +
        " >>"
        " /P4 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] >> >>"
        " /P5 << /PatternType 3 >>"
        " /P6 " +
        StreamObj("/PatternType 1 /XStep -4 /YStep 7.5 /BBox [-5 -5 5 5 9] /Matrix [1 0 0 1 3 4 5]",
                  "1 0 0 rg 0 0 1 1 re f") +
        " /P7 << /PatternType 2 /Matrix [1 2 3] /Shading " + meshRef +
        " >>"
        " /P8 " +
        selfPattern + " /P9 " + StreamObj("/PatternType 1 /BBox [1 2 3] /Matrix 5", "q Q") + " >> >>";
    return o.Bytes();
}

// Formats entry i, bytes 3i to 3i + 2, as decimal text. Entry 255 therefore needs a ramp of 768
// bytes, and a shorter one gives "none" instead of a read past the end. The bytes are read as
// unsigned, so 255 does not print as -1.
std::string Triple(const std::string& ramp, int i) {
    if (ramp.size() < static_cast<size_t>(3 * i + 3)) return "none";
    const auto* p = reinterpret_cast<const uint8_t*>(ramp.data() + 3 * i);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

std::string Ramp3(const RShading& s) {
    return s.Ramp.empty() ? "" : Triple(s.Ramp, 0) + " " + Triple(s.Ramp, 128) + " " + Triple(s.Ramp, 255);
}

// One expected axial or radial shading. Rows must stand in resource order, since ExpectShadings
// walks them alongside the result.
struct ShadingRow {
    const char* name;
    int32_t type;
    std::vector<double> coords;
    const char* ramp;  // entries 0, 128 and 255; empty for no ramp
};

// Axial and radial shadings, ramps by the formulas above.
const ShadingRow kRampRows[] = {
    {"Sh0", 2, {0, 0, 100, 0}, "255,0,0 127,0,128 0,0,255"},
    // Sampled over [0.25, 1].
    {"Sh1", 2, {0, 0, 100, 0}, "191,0,64 95,0,160 0,0,255"},
    // Three outputs in CMYK read as no colour: white.
    {"Sh2", 2, {0, 0, 100, 0}, "255,255,255 255,255,255 255,255,255"},
    // Red rises, green cannot be built, blue falls.
    {"Sh3", 2, {0, 0, 100, 0}, "0,0,255 128,0,127 255,0,0"},
    {"Sh4", 2, {0, 0, 100, 0}, "0,0,0 0,0,0 0,0,0"},
    // Stitched at 0.5: entry 128 lies in the second half, t' = 2(128/255) - 1.
    {"Sh7", 3, {10, 20, 0, 30, 40, 50}, "255,0,0 0,254,1 0,0,255"},
    // A spot colour through its tint: CMYK (0, t, 0, 0).
    {"Sh8", 2, {0, 0, 100, 0}, "255,255,255 255,127,255 255,0,255"},
    // DeviceN to grey: the mean of t and t/2.
    {"Sh9", 2, {0, 0, 100, 0}, "0,0,0 96,96,96 191,191,191"},
};

// One expected mesh shading. values counts the colour numbers stored per vertex: one per channel
// of the colour space, or a single parameter when a function supplies the colour. perRow is
// nonzero just for the type 5 lattice, which has no flags.
struct MeshRow {
    const char* name;
    int32_t type;
    int32_t bitsCoord, bitsComp, bitsFlag, perRow, values;
    bool function;
    std::vector<double> decode;
    const char* ramp;
};

// Sh13 takes its ramp range from the last /Decode pair, 0 to 0.5. Entry 255 is thus t = 0.5, where
// red and blue are both 127.5 and round to the even 128; entry 128 is t = 0.251, giving 191,0,64.
const MeshRow kMeshRows[] = {
    {"Sh10", 4, 8, 8, 8, 0, 3, false, {0, 255, 0, 255, 0, 1, 0, 1, 0, 1}, ""},
    {"Sh13", 4, 8, 8, 8, 0, 1, true, {0, 255, 0, 255, 0, 0.5}, "255,0,0 191,0,64 128,0,128"},
    {"Sh15", 5, 16, 16, 0, 2, 4, false, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, ""},
};

void ExpectShadings(const std::vector<RShading>& got) {
    // Sh5, Sh6, Sh11, Sh12, Sh14, Sh16, Sh17 and Sh21 are dropped.
    const size_t expected = std::size(kRampRows) + std::size(kMeshRows) + 3;
    // 22 entries less eight dropped leave 14. Sh5 has no function, Sh6 is type 1, Sh11 has a
    // /Decode range for one channel of three, Sh12 is indexed, Sh14 is no stream, Sh16 has 64-bit
    // coordinates, Sh17 is empty and Sh21 is a number. The check must stop the function, as
    // got[k++] below is not bounds checked.
    ASSERT_EQ(got.size(), expected);
    size_t k = 0;
    for (const ShadingRow& r : kRampRows) {
        const RShading& s = got[k++];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(s.Name, r.name);
        EXPECT_EQ(s.ShadingType, r.type);
        EXPECT_EQ(s.Coords, r.coords);
        ASSERT_EQ(s.Ramp.size(), 768u);
        EXPECT_EQ(Ramp3(s), r.ramp);
        // Color0 and Color1 are the ramp's end entries, already rounded to bytes; the last entry
        // starts at byte 3 * 255 = 765. For Sh1 the first red is 191/255, not the exact 0.75.
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(s.Color0[c], static_cast<uint8_t>(s.Ramp[c]) / 255.0);
            EXPECT_EQ(s.Color1[c], static_cast<uint8_t>(s.Ramp[765 + c]) / 255.0);
        }
        EXPECT_TRUE(s.MeshData.empty());
        EXPECT_EQ(s.ValuesPerVertex, 0);
    }
    for (const MeshRow& r : kMeshRows) {
        const RShading& s = got[k++];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(s.Name, r.name);
        EXPECT_EQ(s.ShadingType, r.type);
        EXPECT_TRUE(s.Coords.empty());
        EXPECT_EQ(s.BitsPerCoordinate, r.bitsCoord);
        EXPECT_EQ(s.BitsPerComponent, r.bitsComp);
        EXPECT_EQ(s.BitsPerFlag, r.bitsFlag);
        EXPECT_EQ(s.VerticesPerRow, r.perRow);
        EXPECT_EQ(s.ValuesPerVertex, r.values);
        EXPECT_EQ(s.HasFunction, r.function);
        EXPECT_EQ(s.MeshDecode, r.decode);
        EXPECT_EQ(Ramp3(s), r.ramp);
        // The type 4 rows both carry kMesh. The one type 5 row, Sh15, has its own ten bytes, which
        // must come through unchanged.
        EXPECT_EQ(s.MeshData, r.type == 4 ? kMesh : std::string("0123456789"));
    }
    // A function that stitches itself is built but gives nothing: black.
    EXPECT_EQ(got[k].Name, "Sh18");
    EXPECT_EQ(Ramp3(got[k]), "0,0,0 0,0,0 0,0,0");
    ++k;
    // Thousands of functions: the first few are read, grey from the first.
    EXPECT_EQ(got[k].Name, "Sh19");
    EXPECT_EQ(Ramp3(got[k]), "0,0,0 128,128,128 255,255,255");
    ++k;
    EXPECT_EQ(got[k].Name, "Sh20");
    EXPECT_EQ(got[k].MeshData, kMesh);
}

// Checks the patterns appended behind patternsBefore existing ones, and the shadings they bring
// behind shadingsBefore existing ones. Both counts must be taken before AddImportPagePatterns
// runs.
void ExpectPatterns(const RenderBundle& b, size_t patternsBefore, size_t shadingsBefore) {
    struct Row {
        const char* name;
        int32_t type;
        RMatrix matrix;
        std::array<double, 4> bbox;
        double xStep, yStep;
        int32_t paint;
        const char* content;
    };
    // Five of ten patterns survive: P1 has no content, P2 is no stream, P4 has a shading without a
    // function, P5 is type 3 and P8 names itself. Surplus numbers are cut, as in P6, whose /BBox
    // has five and /Matrix seven. Arrays that are too short, as in P7 and P9, leave the defaults.
    const Row rows[] = {
        {"P0", 1, kRIdentity, {0, 0, 10, 20}, 10, 20, 2, "0 0 5 5 re f"},
        {"P3", 2, {2, 0, 0, 2, 10, 10}, {0, 0, 0, 0}, 0, 0, 1, ""},
        {"P6", 1, {1, 0, 0, 1, 3, 4}, {-5, -5, 5, 5}, -4, 7.5, 1, "1 0 0 rg 0 0 1 1 re f"},
        {"P7", 2, kRIdentity, {0, 0, 0, 0}, 0, 0, 1, ""},
        {"P9", 1, kRIdentity, {0, 0, 0, 0}, 0, 0, 1, "q Q"},
    };
    ASSERT_EQ(b.Patterns.size(), patternsBefore + std::size(rows));
    ASSERT_EQ(b.Shadings.size(), shadingsBefore + 2);
    // Advances for shading patterns only, so P3 expects the first added shading and P7 the second,
    // although P6 lies between them.
    size_t shading = shadingsBefore;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const RPattern& p = b.Patterns[patternsBefore + i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(p.Name, r.name);
        EXPECT_EQ(p.PatternType, r.type);
        EXPECT_EQ(p.Matrix, r.matrix);
        EXPECT_EQ(p.BBox, r.bbox);
        EXPECT_EQ(p.XStep, r.xStep);
        EXPECT_EQ(p.YStep, r.yStep);
        EXPECT_EQ(p.PaintType, r.paint);
        EXPECT_EQ(p.Content, r.content);
        if (r.type == 1) {
            EXPECT_EQ(p.ShadingIndex, -1);
            continue;
        }
        // The index counts from the start of the bundle's shadings, page shadings included. With
        // 14 of those already there, P3 points to 14 and P7 to 15.
        ASSERT_EQ(p.ShadingIndex, static_cast<int32_t>(shading));
        const RShading& s = b.Shadings[shading++];
        // The name is numbered by the pattern's position in the bundle, not by the shading's. In
        // an empty bundle P3 gives 1 and P7 gives 3; behind three patterns they give 4 and 6.
        EXPECT_EQ(s.Name, "__ZorPatSh" + std::to_string(patternsBefore + i));
        if (s.ShadingType == 2) {
            EXPECT_EQ(Ramp3(s), "255,0,0 127,0,128 0,0,255");
            EXPECT_EQ(s.Color0, (std::array<double, 3>{1, 0, 0}));
            EXPECT_EQ(s.Color1, (std::array<double, 3>{0, 0, 1}));
        } else {
            EXPECT_EQ(s.ShadingType, 4);
            EXPECT_EQ(s.MeshData, kMesh);
            EXPECT_EQ(s.ValuesPerVertex, 3);
        }
    }
}

class ImportPageShadings : public testsupport::ImportDocTest {};

TEST_F(ImportPageShadings, EveryKeyGivesTheShadingsAndPatterns) {
    Open(ShadingsFile());
    // The page is imported once with the flag and once without, and together the two must leave
    // exactly one template. The negative keys below are read after these imports.
    Doc().settings.importFlags = static_cast<int32_t>(kImportAsPage);
    ASSERT_NE(State().ImportPageH(1), 0u);
    Doc().settings.importFlags = 0;
    ASSERT_NE(State().ImportPageH(1), 0u);
    ASSERT_EQ(Doc().Part<GraphicsResources>().graphics.templates.size(), 1u);

    const size_t shadings = std::size(kRampRows) + std::size(kMeshRows) + 3;
    for (int32_t key : {0, -2, -1000000}) {
        SCOPED_TRACE(key);
        // The counts cover every dictionary entry, including those that are later dropped: 22 and
        // 10, against 14 shadings and 5 patterns added.
        EXPECT_EQ(GetImportPageShadingCountH(Doc(), key), 22);
        EXPECT_EQ(GetImportPagePatternCountH(Doc(), key), 10);
        RenderBundle b;
        AddImportPageShadings(&Doc(), key, b);
        // Must run before the patterns are added, because they append two more shadings and the
        // check wants exactly 14.
        ExpectShadings(b.Shadings);
        AddImportPagePatterns(&Doc(), key, b);
        ExpectPatterns(b, 0, shadings);
    }

    // With three patterns already there, the first shading pattern's
    // shading is numbered 3 + its position.
    RenderBundle b;
    b.Patterns.resize(3);
    AddImportPagePatterns(&Doc(), 0, b);
    ExpectPatterns(b, 3, 0);

    // The assembly of an imported document page adds the shadings under
    // their bit and the patterns under theirs, shadings first.
    std::string content;
    RenderBundle assembled;
    AddImportPageRenderResources(Doc(), 0, 0x10 | 0x80, assembled, content, false);
    ASSERT_EQ(assembled.Shadings.size(), shadings + 2);
    EXPECT_EQ(assembled.Shadings[0].Name, "Sh0");
    ExpectPatterns(assembled, 0, shadings);
    RenderBundle none;
    // The mask is 0x6F: the other low bits stay set, and none of them may bring in shadings or
    // patterns.
    AddImportPageRenderResources(Doc(), 0, 0xFF & ~(0x10u | 0x80u), none, content, false);
    EXPECT_TRUE(none.Shadings.empty());
    EXPECT_TRUE(none.Patterns.empty());

    State().CloseImportInternal();
    RenderBundle pooled;
    // Key 0 has to give the same 14 shadings after the import is closed.
    AddImportPageShadings(&Doc(), 0, pooled);
    ExpectShadings(pooled.Shadings);
}

TEST_F(ImportPageShadings, SingleEntriesAndKeysThatNameNothing) {
    Open(ShadingsFile());
    std::string name;
    ImportShadingOut sh;
    ASSERT_TRUE(GetImportPageShadingH(Doc(), 0, 13, name, sh));
    EXPECT_EQ(name, "Sh13");
    EXPECT_EQ(sh.mesh.ValuesPerVertex, 1);
    // The eight dropped entries, then one index past the end and a negative one. sh still holds
    // Sh13 when the loop starts, so the empty fields show that a declined call clears its output.
    for (int32_t i : {5, 6, 11, 12, 14, 16, 17, 21, 22, -1}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(GetImportPageShadingH(Doc(), 0, i, name, sh));
        EXPECT_TRUE(sh.ramp.empty());
        EXPECT_TRUE(sh.mesh.MeshData.empty());
        EXPECT_TRUE(sh.mesh.MeshDecode.empty());
    }
    ImportPatternOut p;
    // A tiling pattern without content is read, but not added to a bundle.
    ASSERT_TRUE(GetImportPagePatternH(Doc(), 0, 1, p));
    EXPECT_TRUE(p.content.empty());
    // Declined in turn: no stream, a shading without a function, type 3, the pattern naming
    // itself, and an index past the end. p held P1 before, so the empty name below shows it was
    // reset.
    EXPECT_FALSE(GetImportPagePatternH(Doc(), 0, 2, p));
    EXPECT_FALSE(GetImportPagePatternH(Doc(), 0, 4, p));
    EXPECT_FALSE(GetImportPagePatternH(Doc(), 0, 5, p));
    EXPECT_FALSE(GetImportPagePatternH(Doc(), 0, 8, p));
    EXPECT_FALSE(GetImportPagePatternH(Doc(), 0, 10, p));
    EXPECT_TRUE(p.name.empty());
    ASSERT_TRUE(GetImportPagePatternH(Doc(), 0, 0, p));
    EXPECT_EQ(p.name, "P0");
    EXPECT_EQ(p.paintType, 2);

    // Nothing has been imported in this test, only opened. Key 0 works here, so the null document
    // passed with it below must be declined for its own sake.
    for (int32_t key : {-1, 5, -3, -1000001}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(GetImportPageShadingCountH(Doc(), key), 0);
        EXPECT_EQ(GetImportPagePatternCountH(Doc(), key), 0);
        RenderBundle b;
        AddImportPageShadings(&Doc(), key, b);
        AddImportPagePatterns(&Doc(), key, b);
        AddImportPageShadings(nullptr, 0, b);
        AddImportPagePatterns(nullptr, 0, b);
        EXPECT_TRUE(b.Shadings.empty());
        EXPECT_TRUE(b.Patterns.empty());
    }
}

}  // namespace
