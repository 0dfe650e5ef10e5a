// Constant opacity, text spacing and page boxes on generated pages, each
// held to the fidelity rule against mutool and pdftoppm through the import
// file and imported-page routes (and page-cache tiles for the boxes).
// Opacity: /ca and /CA of a graphics state reach every kind of painting
// (paths, strokes, text, images, inline images, forms, annotation
// appearances). Spacing: Tc, Tw and Tz move the glyphs of every font kind
// as the readers move them, TJ shifts included; word spacing goes with the
// one-byte code 32 only. Boxes: content lands where the readers put it on
// media boxes away from 0 0 and on crop boxes inside them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "render/judge_routes.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

// Turns tables of short content streams into small PDF files, renders each through the library and
// has the result judged against two outside readers. Objects are plain strings that point at one
// another by number, and a string's place in its list is its number, so the lists and the names in
// kRes have to change together. The opacity and spacing tables share one object list and go
// through JudgeCases. The appearance and page box tests build their own lists, since their page
// dictionaries need entries of their own. The page box test also compares pictures itself, because
// its routes draw the whole media box and have to be cut first.
constexpr int kDpi = 100;
// Read by FontObjects and embedded whole as object 15, which the simple and the composite fonts
// share through one descriptor.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One page of a table run by JudgeCases. The resources text is put after kRes in the same
// dictionary, so it may only open categories kRes lacks: a second /Font or /XObject would be a
// duplicate key.
struct PageCase {
    const char* label;
    const char* resources;  // inside the page's /Resources << >>
    const char* content;
};

// Gives an empty string when n is zero or less. It fills /Widths arrays, whose entry count must
// equal /LastChar - /FirstChar + 1.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Objects from 5 on, shared by every page: 5 the half-transparent graphics
// state, 6 a 2 x 2 RGB image, 7 an axial shading, 8 a form, 9 a shading
// pattern, 10 a Type 3 font, 11 and 12 its glyphs.
std::vector<std::string> SharedObjects() {
    // The first string is object 5, so a new object belongs at the end of FontObjects, not here,
    // or every later number shifts. The image bytes are given with their length, 2 x 2 x 3 = 12,
    // because a plain literal would end at its first zero byte. The Type 3 widths run from code 32
    // to 97: 500, then 64 zeros for 33 to 96, then 800, which makes 66. Code 32 draws a visible
    // block, so a wrongly placed space shows as misplaced ink. The d1 glyphs set no colour and
    // take the text's fill colour.
    return {
        "<< /Type /ExtGState /ca 0.5 /CA 0.4 >>",
        testsupport::StreamObj("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                               "/BitsPerComponent 8",
                               std::string("\x00\x80\x00\x00\x00\xff\xff\x00\x00\x00\x00\x00", 12)),
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 180 0] /Function << /FunctionType 2 "
        "/Domain [0 1] /C0 [0 0.5 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >>",
        testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 200 100]",
                               "0 0.5 0 rg 30 20 60 60 re f 0 0 1 rg 70 40 80 40 re f"),
        "<< /PatternType 2 /Shading 7 0 R >>",
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 0 0]"
        " /CharProcs << /a 11 0 R /b 12 0 R >> /Encoding << /Type /Encoding /Differences [32 /b 97 /a] >>"
        " /FirstChar 32 /LastChar 97 /Widths [500" +
            Repeat(" 0", 64) + " 800] /Resources << >> >>",
        testsupport::StreamObj("", "800 0 0 0 700 700 d1\n0 0 700 700 re f\n"),
        testsupport::StreamObj("", "500 0 0 0 400 300 d1\n0 0 400 300 re f\n"),
    };
}

// Numbers up to 12 come from SharedObjects and those from 13 on from FontObjects. Objects 14, 15,
// 17, 19 and 24 have no name here because other objects refer to them. /H is written in place
// without a font program, so each renderer supplies its own Helvetica.
const char kRes[] =
    "/ExtGState << /Half 5 0 R >> /Shading << /Sh 7 0 R >> "
    "/Pattern << /P 9 0 R >> /Font << /H << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /T3 10 0 R "
    "/TT 13 0 R /IH 16 0 R /OB 18 0 R /IV 20 0 R >> /XObject << /Im 6 0 R /Fm 8 0 R /Mask 21 0 R /OwnGs 22 0 "
    "R "
    "/Soft 23 0 R /Group 25 0 R >>";

// Declared ahead because JudgeCases needs the list before its definition. After the fonts it also
// holds 21, a stencil mask; 22, a form that sets its own graphics state; 23, an image whose soft
// mask is 24; and 25, a transparency group form.
std::vector<std::string> FontObjects();

// Runs n cases, one file per case. The object list is built once and goes unchanged into every
// file, so a case can differ only in its content and extra resources.
void JudgeCases(const char* group, const PageCase* cases, size_t n) {
    std::vector<std::string> objects = SharedObjects();
    // Must follow SharedObjects directly: its eight strings are objects 5 to 12, so the first
    // string added here becomes 13, as kRes expects. The returned list lives until the loop ends,
    // so its strings, one of them a whole font program, can be moved instead of copied.
    for (std::string& o : FontObjects()) objects.push_back(std::move(o));
    for (size_t i = 0; i < n; ++i) {
        const PageCase& c = cases[i];
        const std::string resources = std::string("<< ") + kRes + " " + c.resources + " >>";
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        // The added newline ends the last operator of the content. The page measures 200 x 100
        // points, about 277.8 x 138.9 pixels at kDpi, so its right and top edges do not fall on
        // whole pixels.
        testsupport::WriteFile(
            path, testsupport::OnePagePdf(200, 100, resources, c.content + std::string("\n"), objects));
        renderpictures::JudgeBothRoutes(std::string(group) + ": " + c.label, path, bmp, kDpi);
    }
}

// Each case first paints red up to x = 120 on a page 200 wide, so shapes crossing that edge show
// their opacity over red and over white. Green 0 0.5 0 filled at 0.5 gives 0.5 0.25 0 on red and
// 0.5 0.75 0.5 on white. Strokes use 0.4 and give 0.6 0.2 0 on red, so swapping /ca and /CA shows.
// /Fm and /Group paint the same two overlapping rectangles: in the plain form green shows through
// the blue, in the group it does not. After /OwnGs the last rectangle must be opaque again.
const PageCase kOpacity[] = {
    {"half-transparent fill", "", "1 0 0 rg 0 0 120 100 re f /Half gs 0 0.5 0 rg 40 20 120 60 re f"},
    {"half-transparent stroke", "", "1 0 0 rg 0 0 120 100 re f /Half gs 0 0.5 0 RG 12 w 40 20 120 60 re S"},
    {"half-transparent text", "",
     "1 0 0 rg 0 0 120 100 re f /Half gs 0 0.5 0 rg BT /H 48 Tf 10 30 Td (HEW) Tj ET"},
    {"half-transparent stroked text", "",
     "1 0 0 rg 0 0 120 100 re f /Half gs 0 0.5 0 RG 3 w BT 1 Tr /H 48 Tf 10 30 Td (HEH) Tj ET"},
    {"half-transparent image", "", "1 0 0 rg 0 0 120 100 re f /Half gs q 120 0 0 80 40 10 cm /Im Do Q"},
    {"half-transparent inline image", "",
     "1 0 0 rg 0 0 120 100 re f /Half gs q 120 0 0 80 40 10 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx ID "
     "008000 0000ff> EI Q"},
    {"half-transparent form", "", "1 0 0 rg 0 0 120 100 re f /Half gs /Fm Do"},
    {"half-transparent stencil mask", "",
     "1 0 0 rg 0 0 120 100 re f /Half gs 0 0.5 0 rg q 120 0 0 60 40 20 cm /Mask Do Q"},
    {"half-transparent inline stencil mask", "",
     "1 0 0 rg 0 0 120 100 re f /Half gs 0 0.5 0 rg q 120 0 0 60 40 20 cm BI /W 8 /H 2 /IM true /F /AHx ID "
     "A53C> EI Q"},
    {"graphics state set inside a form", "",
     "1 0 0 rg 0 0 120 100 re f /OwnGs Do 0 0 1 rg 150 10 40 40 re f"},
    {"half-transparent image with a soft mask", "",
     "1 0 0 rg 0 0 120 100 re f /Half gs q 120 0 0 80 40 10 cm /Soft Do Q"},
    {"half-transparent group form", "", "1 0 0 rg 0 0 120 100 re f /Half gs /Group Do"},
    {"half-transparent fill and stroke of text", "",
     "1 0 0 rg 0 0 120 100 re f /Half gs 0 0.5 0 rg 0 0 1 RG 2 w BT 2 Tr /H 48 Tf 10 30 Td (HEH) Tj ET"},
    {"half-transparent fill and stroke of a path", "",
     "1 0 0 rg 0 0 120 100 re f /Half gs 0 0.5 0 rg 0 0 1 RG 10 w 40 20 120 60 re B"},
    {"half-transparent Type 3 text", "",
     "1 0 0 rg 0 0 120 100 re f /Half gs 0 0.5 0 rg BT /T3 40 Tf 10 30 Td (aa a) Tj ET"},
};

TEST(TextSpacingOpacityFidelity, ConstantOpacityReachesEveryPainting) {
    // The count comes from the table itself, so a new row runs without another edit.
    JudgeCases("opacity", kOpacity, std::size(kOpacity));
}

// An annotation appearance sets its opacity in one graphics state and its
// blend mode in a second, which names no opacity and so keeps it, as a
// highlight is commonly written; the appearance draws through a group.
TEST(TextSpacingOpacityFidelity, AppearanceOpacitySurvivesALaterGraphicsState) {
    // The states are put into the /ExtGState dictionary of the appearance form, object 6, and
    // content is that form's stream. Each name used with gs in content must therefore be defined
    // in states.
    struct AnnotCase {
        const char* label;
        const char* states;  // the appearance's /ExtGState entries
        const char* content;
    };
    // In the first case 0.4 must still hold after /R1. Over the page's blue, Multiply with 1 0.8 0
    // gives black, and 0.4 of that leaves 0 0 0.6; over white the result is 1 0.92 0.6, the same
    // as without a blend mode. In the last case /R1 changes only the fill opacity, so the frame is
    // stroked at 0.3 while the group is drawn at 0.6.
    const AnnotCase cases[] = {
        {"opacity, then a blend mode", "/R0 << /ca 0.4 /CA 0.4 >> /R1 << /BM /Multiply >>",
         "/R0 gs /R1 gs /G Do"},
        {"opacity alone", "/R0 << /ca 0.4 /CA 0.4 >>", "/R0 gs /G Do"},
        {"stroke opacity, then a fill opacity", "/R0 << /CA 0.3 >> /R1 << /ca 0.6 >>",
         "/R0 gs /R1 gs 0 0 1 RG 8 w 10 10 80 40 re S /G Do"},
    };
    for (const AnnotCase& c : cases) {
        // Numbered from 1 in list order. Drawing goes from the annotation 5 to its appearance 6,
        // then the group 7, then the form 8 that paints the colour. The /Rect is 100 x 60 like the
        // /BBox, so the appearance is moved but not scaled. The blue of object 4 ends at x = 120
        // and the annotation at 140, so it lies over both blue and white.
        const std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Annots [5 0 R] /Resources "
            "<< >> "
            ">>",
            testsupport::StreamObj("", "0 0 1 rg 0 0 120 100 re f\n"),
            "<< /Type /Annot /Subtype /Highlight /Rect [40 20 140 80] /QuadPoints [40 80 140 80 40 20 140 20]"
            " /C [1 0.8 0] /CA 0.4 /F 4 /AP << /N 6 0 R >> >>",
            testsupport::StreamObj(
                "/Type /XObject /Subtype /Form /BBox [0 0 100 60] /Resources << /ExtGState << " +
                    std::string(c.states) + " >> /XObject << /G 7 0 R >> >>",
                c.content),
            testsupport::StreamObj(
                "/Type /XObject /Subtype /Form /BBox [0 0 100 60] /Group << /S /Transparency >>"
                " /Resources << /XObject << /Form 8 0 R >> >>",
                "/Form Do"),
            testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 100 60]",
                                   "1 0.8 0 rg 0 0 100 60 re f"),
        };
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        testsupport::WriteFile(path, testsupport::BuildPdf(objects));
        renderpictures::JudgeBothRoutes(std::string("appearance: ") + c.label, path, bmp, kDpi);
    }
}

// Objects from 13 on: 13 a simple TrueType font, 14 its descriptor, 15 the
// program, 16 an Identity-H composite font, 17 its CID font, 18 a composite
// font of a one-byte CMap, 19 that CMap, 20 an Identity-V composite font.
std::vector<std::string> FontObjects() {
    const std::string program = testsupport::ReadFile(kDejaVu);
    // Maps each single byte to the CID of the same number, so <24> selects CID 36. Object 17 names
    // no CID to glyph map, so the default identity applies and CID 36 is glyph 36. This gives a
    // composite font where code 32 is one byte and takes word spacing.
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> def /CMapName /OneByte def /CMapType 1 def "
        "1 begincodespacerange <00> <FF> endcodespacerange 1 begincidrange <00> <FF> 0 endcidrange "
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    // The first string is object 13. Widths are 600 throughout, 95 entries for codes 32 to 126 and
    // /DW 600 for the composite fonts, so in horizontal text a glyph at size 20 advances 12 points
    // whatever the font program says. The stencil mask has 8 one-bit pixels a row, thus one byte
    // for each of its 2 rows.
    return {
        "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding /FirstChar 32 "
        "/LastChar 126 /Widths [" +
            Repeat(" 600", 95) + "] /FontDescriptor 14 0 R >>",
        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232]"
        " /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 15 0 R >>",
        testsupport::StreamObj("/Length1 " + std::to_string(program.size()), program),
        "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [17 0 "
        "R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 14 0 R /DW 600 >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding 19 0 R /DescendantFonts [17 0 R] >>",
        testsupport::StreamObj("/Type /CMap /CMapName /OneByte /CIDSystemInfo << /Registry (Adobe) "
                               "/Ordering (Identity) /Supplement 0 >>",
                               cmap),
        "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-V /DescendantFonts [17 0 "
        "R] >>",
        testsupport::StreamObj(
            "/Type /XObject /Subtype /Image /Width 8 /Height 2 /ImageMask true /BitsPerComponent 1",
            std::string("\xA5\x3C", 2)),
        testsupport::StreamObj(
            "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /ExtGState << "
            "/Own 5 0 R >> >>",
            "/Own gs 0 0.5 0 rg 30 20 100 60 re f"),
        testsupport::StreamObj("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                               "/BitsPerComponent 8 /SMask 24 0 R",
                               std::string("\x00\x80\x00\x00\x00\xff\xff\x00\x00\x00\x00\x00", 12)),
        testsupport::StreamObj("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8",
                               std::string("\xff\x80\xc0\xff", 4)),
        testsupport::StreamObj(
            "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency >>",
            "0 0.5 0 rg 30 20 60 60 re f 0 0 1 rg 70 40 80 40 re f"),
    };
}

// Glyph index 36 of the program is A, 68 is a; code 32 as one byte and
// as the two-byte <0020>.
const PageCase kSpacing[] = {
    {"standard Type 1, Tc", "", "BT /H 20 Tf 5 40 Td 4 Tc (AAa aA) Tj ET"},
    {"standard Type 1, Tw", "", "BT /H 20 Tf 5 40 Td 15 Tw (AA a a A) Tj ET"},
    {"standard Type 1, Tz and TJ", "", "BT /H 14 Tf 5 40 Td 150 Tz [(AA) -1000 (a) 500 (aA)] TJ ET"},
    {"standard Type 1, negative Tc and Tw", "", "BT /H 24 Tf 5 40 Td -3 Tc -6 Tw (AA a a A) Tj ET"},
    {"simple TrueType, Tc", "", "BT /TT 20 Tf 5 40 Td 4 Tc (AAa aA) Tj ET"},
    {"simple TrueType, Tw", "", "BT /TT 16 Tf 5 40 Td 15 Tw (AA a a A) Tj ET"},
    {"simple TrueType, Tz and TJ", "", "BT /TT 20 Tf 5 40 Td 60 Tz [(AA) -1000 (a) 500 (aAAA)] TJ ET"},
    {"two-byte composite, Tc", "", "BT /IH 20 Tf 5 40 Td 4 Tc <0024002400440024> Tj ET"},
    {"two-byte composite, Tw leaves <0020> alone", "",
     "BT /IH 20 Tf 5 40 Td 25 Tw <00240020004400200024> Tj ET"},
    {"two-byte composite, Tz and TJ", "",
     "BT /IH 20 Tf 5 40 Td 150 Tz [<00240024> -1000 <0044> 500 <0024>] TJ ET"},
    {"one-byte composite, Tw on code 32", "", "BT /OB 20 Tf 5 40 Td 25 Tw <2424204420> Tj ET"},
    {"one-byte composite, Tc and Tz", "", "BT /OB 20 Tf 5 40 Td 3 Tc 140 Tz <2424444424> Tj ET"},
    {"Type 3, Tc Tw", "", "0 0 1 rg BT /T3 20 Tf 5 40 Td 4 Tc 10 Tw (aa a a) Tj ET"},
    {"Type 3, Tz and TJ", "", "0 0 1 rg BT /T3 20 Tf 5 40 Td 150 Tz [(aa) -1000 (a) 500 (a)] TJ ET"},
    {"vertical composite, Tc", "", "BT /IV 14 Tf 100 95 Td 5 Tc <00240024004400240024> Tj ET"},
};

// Expected advances follow from the width of 600. At size 20 with 4 Tc a glyph moves 12 + 4 = 16
// points; with 3 Tc and 140 Tz it moves (12 + 3) x 1.4 = 21, as scaling covers the spacing too. In
// TJ, -1000 at size 20 and 60 Tz moves 12 points forward and 500 moves 6 back. With 25 Tw the
// one-byte code 20 advances 37 points, the two-byte 0020 only 12.
TEST(TextSpacingOpacityFidelity, SpacingMovesEveryFontKind) {
    JudgeCases("spacing", kSpacing, std::size(kSpacing));
}

// Page 1 of the document's page cache as tiles of side x side pixels at
// zoom, assembled into one picture of its media box.
bool TiledPage(void* pdf, float zoom, int side, testsupport::Picture& out) {
    // Returns false before touching out when the page, its box or the cache can't be had. Once the
    // cache exists, out is filled even if a tile fails, so the picture counts only when the result
    // is true. The side must be positive, or the tile loops would not advance.
    void* handle = pdfGetPageObject(pdf, 1);
    float box[4] = {0, 0, 0, 0};
    // The calls that fetch the box, set up the main tile and render a tile report success as -1,
    // so testing them for nonzero or for 0 would be wrong.
    if (!handle || pdfGetPageBBox(handle, ZORVA_BOX_MEDIA, box) != -1) return false;
    // A box may name its corners in either order, hence the absolute difference. A media box 612 x
    // 792 points at zoom 0.5 gives 306 x 396 pixels.
    const int W = int(std::lround(std::fabs(box[2] - box[0]) * zoom));
    const int H = int(std::lround(std::fabs(box[3] - box[1]) * zoom));
    if (W <= 0 || H <= 0) return false;
    void* cache = rasCreatePageCacheV3(pdf, 0, zoom);
    if (!cache) return false;
    std::vector<uint8_t> buf(size_t(W) * size_t(H) * 3, 0);
    // Rows are W * 3 bytes with no padding, the layout a Picture expects. From here on there is no
    // early return: a failure only clears ok, so the cache is still deleted below.
    bool ok = rasInitMainTile(cache, buf.data(), W, H, W * 3, ZORVA_RAS_RGB) == -1;
    // The first tile that fails ends both loops. For 306 x 396 pixels and a side of 64 there are 5
    // columns and 7 rows.
    for (int ty = 0; ok && ty < H; ty += side)
        for (int tx = 0; ok && tx < W; tx += side) {
            ZorvaRasTile tile{};
            tile.destX = float(tx);
            tile.destY = float(ty);
            tile.scale = zoom;
            // Cuts the last column and row to what is left of the page: with 306 x 396 pixels and
            // a side of 64 they are 50 wide and 12 high.
            tile.tileWidth = std::min(side, W - tx);
            tile.tileHeight = std::min(side, H - ty);
            // The tile's lower-left corner in points from the page's.
            tile.originX = float(tx / zoom);
            // Tiles are counted from the top but the origin from the bottom, so the row is
            // flipped. With H = 396 and zoom 0.5 the top tile of 64 rows starts at (396 - 0 - 64)
            // / 0.5 = 664 points, and the bottom one, at ty = 384 and 12 high, at 0. The media box
            // corner is not added, even when it is not 0 0.
            tile.originY = float((H - ty - tile.tileHeight) / zoom);
            ok = rasRenderTile(cache, 1, 0, 0, 0, 0, &tile) == -1;
        }
    // Comes before buf is moved to out, since the cache was given buf's memory to draw into.
    rasDeletePageCache(&cache);
    out.width = W;
    out.height = H;
    out.rgb = std::move(buf);
    return ok;
}

// The boxes text goes straight into the page dictionary, so it can also carry /Rotate or /Annots.
// An annotation must be named as 6 0 R, its number in the test's object list.
struct BoxCase {
    const char* label;
    const char* boxes;  // page entries
    const char* content;
};

// Content drawn at the boxes' own coordinates: the page shows it where the
// readers put it, whatever the corner of the media box.
const BoxCase kBoxes[] = {
    {"media box from 100 200", "/MediaBox [100 200 712 992]",
     "1 0 0 rg 100 200 100 100 re f 0 0 1 rg 600 880 112 112 re f 0 0.5 0 rg 300 500 200 80 re f"},
    {"media box of negative origin", "/MediaBox [-300 -400 0 0]",
     "1 0 0 rg -300 -400 100 100 re f 0 0 1 rg -60 -60 60 60 re f 0 0.5 0 rg -200 -250 120 90 re f"},
    {"crop box inside an offset media box", "/MediaBox [100 200 712 992] /CropBox [150 260 600 900]",
     "1 0 0 rg 150 260 100 100 re f 0 0 1 rg 500 800 100 100 re f 0 0.5 0 rg 300 500 200 80 re f"},
    {"crop box reaching past a negative media box", "/MediaBox [-300 -400 0 0] /CropBox [-250 -450 50 -100]",
     "1 0 0 rg -250 -400 100 100 re f 0 0 1 rg -60 -160 60 60 re f"},
    {"offset media box with text", "/MediaBox [50 -100 450 200]",
     "1 0 0 rg 50 -100 60 60 re f 0 g BT /H 30 Tf 100 50 Td (Offset) Tj ET"},
    {"offset media box with an annotation", "/MediaBox [100 200 500 500] /Annots [6 0 R]",
     "1 0 0 rg 100 200 60 60 re f"},
    {"offset media box with a shading pattern and an image", "/MediaBox [100 200 500 500]",
     "/Pattern cs /P scn 120 220 200 100 re f q 100 0 0 80 350 380 cm /Im Do Q"},
    {"offset media box with a tiling pattern", "/MediaBox [100 200 500 500]",
     "/Pattern cs /T scn 110 210 380 280 re f"},
    {"offset media box turned a quarter", "/MediaBox [100 200 500 500] /Rotate 90",
     "1 0 0 rg 100 200 60 60 re f 0 0 1 rg 400 420 100 80 re f"},
    {"offset media box with a form", "/MediaBox [-200 -100 200 200]", "q 1 0 0 1 -150 -50 cm /Fm Do Q"},
};

TEST(TextSpacingOpacityFidelity, OffsetPageBoxesPlaceTheContent) {
    // Half a pixel per point. The box corners in the table are even numbers, so they fall on whole
    // pixels and cutting out the crop box needs no rounding.
    constexpr int kBoxDpi = 36;
    for (const BoxCase& c : kBoxes) {
        // Numbered from 1: 5 is the shading pattern, 6 the annotation with its appearance in 10, 7
        // the image, 8 the form and 9 the tiling pattern. Every file holds all of them, used or
        // not. Patterns are anchored at 0 0 of the page's coordinates, not at the box corner: with
        // cells of 40, a left edge at x = 100 lies 20 into a cell, so anchoring at the corner
        // would shift the tiles by half a cell.
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            std::string("<< /Type /Page /Parent 2 0 R ") + c.boxes +
                " /Contents 4 0 R /Resources << /Font << /H << /Type /Font /Subtype /Type1 /BaseFont "
                "/Helvetica"
                " >> >> /Pattern << /P 5 0 R /T 9 0 R >> /XObject << /Im 7 0 R /Fm 8 0 R >> >> >>",
            testsupport::StreamObj("", c.content + std::string("\n")),
            "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [150 0 300 0]"
            " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] "
            ">> >>",
            "<< /Type /Annot /Subtype /Square /Rect [300 300 400 360] /F 4 /AP << /N 10 0 R >> >>",
            testsupport::StreamObj("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                                   "/BitsPerComponent 8",
                                   std::string("\x00\x80\x00\x00\x00\xff\xff\x00\x00\x00\x00\x00", 12)),
            testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 200 100]",
                                   "0 0.5 0 rg 10 10 100 60 re f 0 0 1 rg 60 40 120 50 re f"),
            testsupport::StreamObj(
                "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 40 40] /XStep 40 /YStep 40"
                " /Resources << >>",
                "0 0 1 rg 0 0 20 20 re f"),
            testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 100 60]",
                                   "0 0.5 0 rg 0 0 100 60 re f"),
        };
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        testsupport::WriteFile(path, testsupport::BuildPdf(objects));
        const std::string label = std::string("boxes: ") + c.label;
        // Supplies the boxes for cutting and the rotation for judging. The count is checked first
        // because pages[0] is used below.
        const std::vector<testsupport::PageGeometry> pages = testsupport::PageGeometries(path);
        ASSERT_EQ(pages.size(), 1u) << label;
        // Each route draws the media box unturned; the readers show the
        // crop box turned by /Rotate.
        // pdftoppm is asked for the crop box, which mutool shows.
        testsupport::Picture mutool, poppler;
        // The readers draw each page once, and all three routes are judged against the same two
        // pictures.
        ASSERT_TRUE(testsupport::RenderPageMutool(path, 1, kBoxDpi, mutool))
            << label << ": mutool drew nothing";
        ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, kBoxDpi, poppler, true))
            << label << ": pdftoppm drew nothing";
        // Takes a picture of the whole media box and cuts it to the crop box before comparing. For
        // the crop box 150 260 600 900 in the media box 100 200 712 992, that is 225 x 320 pixels,
        // starting 25 from the left and (992 - 900) / 2 = 46 from the top.
        auto judge = [&](const std::string& route, const testsupport::Picture& media) {
            const testsupport::Figures f = testsupport::JudgePictures(
                testsupport::CutMediaToCrop(media, pages[0], kBoxDpi), mutool, poppler, pages[0].rotate);
            std::printf("[ figures  ] %s\n", testsupport::FiguresLine(route, f).c_str());
            // Does not end the test, so the remaining routes and boxes are still judged and their
            // figures printed.
            EXPECT_TRUE(f.meets) << route << ": " << f.why;
        };
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kBoxDpi)) << label;
        testsupport::Picture file;
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, file)) << label;
        judge(label + " (import file)", file);
        testsupport::PdfHandle doc(testsupport::Start::kDocument);
        ASSERT_EQ(pdfOpenImportFileA(doc.h, path.c_str(), 0, ""), 0) << pdfGetErrorMessage(doc.h);
        // Added to the flags already set, and done after opening the file but before the import
        // that it governs.
        pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
        // Success is 1 here, while opening the file reports it as 0. The same document then serves
        // the page route and the tile route, so it has to stay open until both are done.
        ASSERT_EQ(pdfImportPDFFile(doc.h), 1) << pdfGetErrorMessage(doc.h);
        testsupport::Picture page;
        ASSERT_TRUE(testsupport::RenderDocumentPage(doc.h, 1, kBoxDpi, page)) << label;
        judge(label + " (imported page)", page);
        testsupport::Picture tiles;
        // At this resolution no page in the table measures a multiple of 64 pixels in either
        // direction, so each one also tests the cut tiles at its right and bottom edges.
        ASSERT_TRUE(TiledPage(doc.h, kBoxDpi / 72.0f, 64, tiles)) << label;
        judge(label + " (tiles)", tiles);
    }
}

}  // namespace
