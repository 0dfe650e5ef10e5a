// Accented glyphs of name-keyed CFF programs (an endchar with the accent
// operands) name their base and accent by Standard Encoding code: a subset
// holding the accented glyph must hold those two as well.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fonts/cff_builder.h"
#include "fonts/cff_parser.h"
#include "fonts/cff_subset.h"
#include "fonts/type2_charstring.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace zorva;
using namespace cfftest;

// Checks that a glyph composed by an endchar with four operands survives subsetting together with
// the two glyphs it is made of. The first test writes a four-glyph CFF program in memory, asks
// each subsetter for the accented glyph alone, parses the result again and counts the contours
// each name draws. The second goes through the whole engine: a generated font is embedded in a
// PDF, two renderers turn the page into a grey image, and single pixels are sampled where the
// base, the accent and the gap between them should lie.
const std::string kRmoveto(1, '\x15');
const std::string kRlineto(1, '\x05');
const std::string kEndchar(1, '\x0e');
const std::string kCallsubr(1, '\x0a');
const std::string kCallgsubr(1, '\x1d');

// rlineto takes its operands in pairs, so three sides are drawn and closing the contour gives the
// fourth: Square(50, 0, 100) visits (50,0), (150,0), (150,100) and (50,100). Each call yields one
// contour, which the counts in the first test depend on.
std::string Square(int x, int y, int side) {
    return N(x) + N(y) + kRmoveto + N(side) + N(0) + N(0) + N(side) + N(-side) + N(0) + kRlineto + kEndchar;
}

// Glyphs .notdef, A, acute, Aacute; the accented glyph's charstring as given.
std::string AccentedProgram(const std::string& aacute, const std::vector<std::string>& localSubrs,
                            const std::vector<std::string>& globalSubrs) {
    CffSpec s;
    s.strings = {"A", "acute", "Aacute"};
    // A font's own strings are numbered from 391, after the standard ones, so these values name
    // glyphs 1 to 3 by the strings above. A and acute also have standard string ids, which are not
    // used here, so a search for the parts has to compare names rather than ids.
    s.charset = Charset0({391, 392, 393});
    s.charStrings = {kEndchar, Square(50, 0, 100), Square(60, 120, 30), aacute};
    s.localSubrs = localSubrs;
    s.globalSubrs = globalSubrs;
    return Build(s);
}

struct AccentCase {
    const char* name;
    std::string aacute;
    std::vector<std::string> localSubrs, globalSubrs;
};

TEST(CffAccentSubset, BaseAndAccentGlyphsAreKept) {
    // 65 and 194 are A and acute in the Standard Encoding; -107 calls
    // subroutine 0 of a short INDEX.
    const std::string seac = N(30) + N(20) + N(65) + N(194) + kEndchar;
    // In the last two cases the glyph's own charstring holds just a call, and the endchar with its
    // operands sits in the subroutine, so the parts can be found only by following that call.
    const AccentCase cases[] = {
        {"direct", seac, {}, {}},
        {"in a local subroutine", N(-107) + kCallsubr, {seac}, {}},
        {"in a global subroutine", N(-107) + kCallgsubr, {}, {seac}},
    };
    const std::pair<const char*, std::string (*)(std::string_view, const std::vector<uint16_t>&)>
        subsetters[] = {{"rebuild", RebuildCFFSubset}, {"simple", SubsetCFFSimple}};
    for (const AccentCase& c : cases)
        for (const auto& [name, subset] : subsetters) {
            SCOPED_TRACE(std::string(c.name) + ", " + name);
            // Only glyph 3 is asked for; glyphs 1 and 2 have to come in through its composition.
            const std::string out = subset(AccentedProgram(c.aacute, c.localSubrs, c.globalSubrs), {3});
            ASSERT_FALSE(out.empty());
            CFFReadFont font;
            ASSERT_TRUE(CFFParseFont(out, font));
            for (const char* part : {"A", "acute", "Aacute"}) {
                // Looked up by name, as a subset may number its glyphs afresh.
                const int32_t g = CFFGIDForName(font, part);
                ASSERT_GE(g, 0) << part;
                std::vector<CFFContour> contours;
                int32_t advance = 0;
                ASSERT_TRUE(CFFGlyphContours(font, g, contours, advance));
                EXPECT_EQ(contours.size(), std::string(part) == "Aacute" ? 2u : 1u) << part;
            }
        }
}

bool ReadPgm(const std::string& path, int& width, int& height, std::vector<uint8_t>& pixels) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    if (magic != "P5" || maxval != 255 || width <= 0 || height <= 0) return false;
    // Takes the single whitespace byte that ends the header. Skipping whitespace in general would
    // lose data, since a pixel may have the value of a space or a line break.
    in.get();
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return static_cast<size_t>(in.gcount()) == pixels.size();
}

// An OpenType font made by fontTools whose Aacute is A with acute above, by
// code; embedded through the engine and drawn by mupdf and poppler, the
// letter shows both parts.
TEST(CffAccentSubset, AccentedLetterDrawsBaseAndAccent) {
    testsupport::TempDir dir;
    const std::string font = dir.Path("accented.otf");
    const std::string script =
        "import sys\n"
        "from fontTools.fontBuilder import FontBuilder\n"
        "from fontTools.misc.psCharStrings import T2CharString\n"
        "fb = FontBuilder(1000, isTTF=False)\n"
        "order = ['.notdef', 'A', 'acute', 'Aacute']\n"
        "fb.setupGlyphOrder(order)\n"
        "fb.setupCharacterMap({0x41: 'A', 0xC1: 'Aacute'})\n"
        "cs = {'.notdef': T2CharString(program=[500, 'endchar']),\n"
        "      'A': T2CharString(program=[600, 50, 0, 'rmoveto', 500, 0, 0, 500, -500, 0, 'rlineto', "
        "'endchar']),\n"
        "      'acute': T2CharString(program=[300, 100, 650, 'rmoveto', 300, 0, 0, 200, -300, 0, 'rlineto', "
        "'endchar']),\n"
        "      'Aacute': T2CharString(program=[600, 100, 0, 65, 194, 'endchar'])}\n"
        "fb.setupCFF('AccentTest', {}, cs, {})\n"
        "fb.setupHorizontalMetrics({n: (500 if n == '.notdef' else 300 if n == 'acute' else 600, 0) for n in "
        "order})\n"
        "fb.setupHorizontalHeader(ascent=900, descent=-200)\n"
        "fb.setupNameTable({'familyName': 'AccentTest', 'styleName': 'Regular'})\n"
        "fb.setupOS2()\n"
        "fb.setupPost()\n"
        "fb.save(sys.argv[1])\n";
    const auto made = testsupport::RunTool({"/usr/bin/python3", "-c", script, font});
    ASSERT_EQ(made.status, 0) << made.output;

    const std::string path = dir.Path("accent.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
    ASSERT_TRUE(pdfAppend(pdf));
    ASSERT_GT(pdfLoadFontExA(pdf, font.c_str(), 200), 0);
    const uint16_t text[] = {0xC1, 0};
    ASSERT_TRUE(pdfWriteTextW(pdf, text, 100, 400));
    ASSERT_TRUE(pdfEndPage(pdf));
    ASSERT_TRUE(pdfCloseFile(pdf));
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    // -singlefile leaves the page number out of the name, so this writes poppler.pgm. The status
    // is not looked at; a run without output fails in ReadPgm. At 72 dpi a pixel is a point, which
    // the sampling relies on.
    testsupport::RunTool({"pdftoppm", "-gray", "-r", "72", "-singlefile", path, dir.Path("poppler")});
    const auto mu = testsupport::RunTool(
        {"mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", dir.Path("mupdf.pgm"), path});
    EXPECT_EQ(mu.status, 0) << mu.output;
    for (const char* renderer : {"poppler", "mupdf"}) {
        SCOPED_TRACE(renderer);
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_TRUE(ReadPgm(dir.Path(std::string(renderer) + ".pgm"), w, h, px));
        // At 200 points one unit is 0.2 pixel: the base square's middle at
        // (300, 250) units, the accent's at (350, 750) after its offset.
        const auto ink = [&](double ux, double uy) {
            // The text starts at (100, 400) points and image rows count downwards: the base's
            // (300, 250) lands on x 160, row h - 450, and the accent's (350, 750) on x 170, row h
            // - 550.
            const int x = static_cast<int>(100 + ux * 0.2), y = h - static_cast<int>(400 + uy * 0.2);
            return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] < 128;
        };
        EXPECT_TRUE(ink(300, 250)) << "base";
        EXPECT_TRUE(ink(350, 750)) << "accent";
        EXPECT_FALSE(ink(300, 600)) << "gap between them";
    }
}

}  // namespace
