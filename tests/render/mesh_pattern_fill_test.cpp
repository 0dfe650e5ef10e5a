// Shading patterns whose shading is a mesh (free-form and lattice
// triangles, Coons and tensor patches) or function-based: filling or
// stroking with such a pattern paints the shading, placed by the pattern's
// matrix, inside the painted shape only. Each row is one generated page,
// a whole number of pixels at 150 dpi, held to the fidelity rule against
// `mutool draw -N` and pdftoppm.
//
// Mesh data is written as hexadecimal with 8 bits per coordinate, colour
// component and flag, and a Decode of [0 255 0 255 0 1 0 1 0 1]: each
// coordinate byte is the coordinate itself in pattern space.

#include <gtest/gtest.h>

#include <string>

#include "render/judge_routes.h"
#include "render/render_pictures.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

constexpr int kDpi = 150;

// Two triangles of a free-form mesh: the second continues from the first
// two vertices' edge (flag 1).
const char* const kFreeForm = "00 10 10 FF 00 00  00 F0 10 00 FF 00  00 10 F0 00 00 FF  01 F0 F0 FF FF 00>";
// A lattice of two rows of three vertices.
const char* const kLattice =
    "10 10 FF 00 00  80 20 00 FF 00  F0 10 00 00 FF "
    "10 F0 FF FF 00  80 D0 00 FF FF  F0 F0 FF 00 FF>";
// One Coons patch: the twelve boundary points counter-clockwise from the
// lower left, curved edges, then the corner colours.
const char* const kCoons =
    "00 14 14 14 5A 14 A0 14 E6 5A FA A0 D2 E6 E6 E6 A0 D2 5A E6 14 A0 14 5A 28 "
    "FF 00 00  00 FF 00  00 00 FF  FF FF 00>";
// The same boundary as a tensor patch with its four inner points pulled
// off centre.
const char* const kTensor =
    "00 14 14 14 5A 14 A0 14 E6 5A FA A0 D2 E6 E6 E6 A0 D2 5A E6 14 A0 14 5A 28 "
    "3C 3C 3C C8 C8 C8 C8 3C "
    "FF 00 00  00 FF 00  00 00 FF  FF FF 00>";

struct MeshCase {
    const char* label;
    int type;
    const char* extra;  // entries beside the common ones
    const char* data;
    const char* content;
};

// A triangle that cuts through the mesh, so what lies outside it must stay
// white; and a thick diagonal stroke.
const char* const kFillTriangle = "/Pattern cs /P scn 30 12 m 175 25 l 95 96 l h f\n";
const char* const kStrokeLine = "/Pattern CS /P SCN 14 w 15 15 m 185 85 l S\n";

const MeshCase kCases[] = {
    {"free-form fill", 4, "/BitsPerFlag 8", kFreeForm, kFillTriangle},
    {"lattice fill", 5, "/VerticesPerRow 3", kLattice, kFillTriangle},
    {"Coons patch fill", 6, "/BitsPerFlag 8", kCoons, kFillTriangle},
    {"tensor patch fill", 7, "/BitsPerFlag 8", kTensor, kFillTriangle},
    {"Coons patch stroke", 6, "/BitsPerFlag 8", kCoons, kStrokeLine},
    // A function-based shading over the unit square, scaled to the meshes'
    // 255 units: red follows x, green y, blue a wave of x times y.
    {"function-based fill", 1, "", nullptr, kFillTriangle},
    {"function-based sh through a clip", 1, "", nullptr,
     "q 30 12 m 175 25 l 95 96 l h W n 0.7 0 0 0.36 8 4 cm /S sh Q\n"},
};

TEST(MeshPatternFidelity, MeshPaintsInsideTheShape) {
    for (const MeshCase& c : kCases) {
        const std::string shading =
            c.data ? testsupport::StreamObj(
                         "/ShadingType " + std::to_string(c.type) +
                             " /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 " + c.extra +
                             " /Decode [0 255 0 255 0 1 0 1 0 1] /Filter /ASCIIHexDecode",
                         c.data)
                   : "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [255 0 0 255 0 0] "
                     "/Function 6 0 R >>";
        const std::string function =
            testsupport::StreamObj("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]",
                                   "{ 2 copy mul 360 mul sin 0.5 mul 0.5 add }");
        // The matrix squeezes the 255-unit mesh into the page.
        const std::string resources =
            "<< /Pattern << /P << /PatternType 2 /Matrix [0.7 0 0 0.36 8 4] /Shading 5 0 R >> >> "
            "/Shading << /S 5 0 R >> >>";
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        testsupport::WriteFile(path,
                               testsupport::OnePagePdf(192, 96, resources, c.content, {shading, function}));
        renderpictures::JudgeBothRoutes(c.label, path, bmp, kDpi);
    }
}

}  // namespace
