// Damaged copies of CFF programs with subroutines through the rebuilding
// subsetter. Under the address sanitizer any read out of bounds fails; here
// every subset it gives must still be a program the parser reads, with its
// glyphs drawable.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fonts/cff_builder.h"
#include "fonts/cff_parser.h"
#include "fonts/cff_subset.h"
#include "fonts/tt_font.h"
#include "fonts/type2_charstring.h"
#include "support/oracle.h"

namespace {

using namespace zorva;
using namespace cfftest;

// Runs damaged programs through the subsetter and then reads its output back. Both tests first
// require the undamaged program to give a subset, then let a damage generator call Exercise for
// each variant. An empty subset counts as a refusal and is accepted; any other must parse as
// name-keyed or CID-keyed, and each of its glyphs must interpret. Some requested ids lie beyond
// the small programs' three glyphs, so unknown glyphs are covered too.
void Exercise(const std::string& program) {
    const std::vector<uint16_t> glyphs{1, 2, 3, 5, 40, 65535};
    const std::string out = RebuildCFFSubset(program, glyphs);
    if (out.empty()) return;
    CFFReadFont font;
    ASSERT_TRUE(CFFParseFont(out, font) || CFFParseCIDFont(out, font));
    std::vector<CFFContour> contours;
    int32_t advance = 0;
    for (size_t g = 0; g < font.charStrings.size(); ++g)
        ASSERT_TRUE(CFFGlyphContours(font, static_cast<int32_t>(g), contours, advance));
}

void EveryDamage(const std::string& program) {
    // Without this, a program refused even undamaged would make Exercise return early each time
    // and the test would pass having checked nothing.
    ASSERT_FALSE(RebuildCFFSubset(program, {1, 2}).empty());
    EveryPrefixAndByte(program, {'\x00', '\x0a', '\x0c', '\x13', '\x1d', '\x1e', '\xff'}, Exercise);
}

TEST(CffRebuildDamage, SmallProgramsWithSubroutinesDamagedAtEveryByte) {
    // Glyph 1 calls local 0, which calls global 0, which calls local 1;
    // glyph 2 has a hint mask.
    const std::vector<std::string> charStrings = {
        "\x0e", N(10) + N(20) + "\x15" + N(-107) + "\x0a\x0e",
        N(1) + N(2) + N(3) + N(4) + "\x12" + N(5) + N(6) + "\x13\xe0" + N(7) + N(8) + "\x15\x0e"};
    CffSpec simple;
    simple.charStrings = charStrings;
    simple.charset = Charset0({34, 35});
    // With so few subroutines the bias is 107, so the operand -107 calls number 0 and -106 calls
    // number 1.
    simple.localSubrs = {N(1) + N(1) + "\x05" + N(-107) + "\x1d\x0b", N(2) + N(0) + "\x05\x0b"};
    simple.globalSubrs = {N(0) + N(3) + "\x05" + N(-106) + "\x0a\x0b"};
    simple.encodingOffset = -1;
    simple.encoding = std::string("\x81\x01\x41\x01\x01\x43", 6) + U16(34);
    SCOPED_TRACE("name-keyed");
    EveryDamage(Build(simple));

    CffSpec cid;
    cid.cid = true;
    cid.charStrings = charStrings;
    // Charset format 2: a first CID of 7 with one more after it, so glyphs 1 and 2 are CIDs 7 and
    // 8.
    cid.charset = std::string("\x02", 1) + U16(7) + U16(1);
    cid.globalSubrs = simple.globalSubrs;
    cid.fds = {FontDictSpec{"", Int(100) + Op(20), simple.localSubrs},
               FontDictSpec{"", "", {N(0) + N(0) + "\x15\x0b"}}};
    // Glyphs 0 and 1 use font DICT 0, whose local subroutines glyph 1 needs; glyph 2 uses font
    // DICT 1.
    cid.fdSelect = "\x03" + U16(2) + U16(0) + '\0' + U16(2) + '\1' + U16(3);
    SCOPED_TRACE("CID-keyed");
    EveryDamage(Build(cid));
}

TEST(CffRebuildDamage, RealProgramDamagedAtSampledBytes) {
    const char* path = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "missing " << path;
    const std::string file = testsupport::ReadFile(path);
    ZorvaTTFont sfnt;
    ASSERT_TRUE(LoadTTFontFromMemory(file, sfnt));
    // The OpenType wrapper is cut off, so the damage falls on the CFF program itself.
    const std::string cff = file.substr(sfnt.cffOffset, sfnt.cffLength);
    ASSERT_FALSE(RebuildCFFSubset(cff, {1, 2}).empty());
    SampledDamage(cff, 11, Exercise);
}

}  // namespace
