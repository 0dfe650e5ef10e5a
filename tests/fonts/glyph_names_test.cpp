// Glyph names of Differences arrays read as Unicode: the direct forms, the
// list, and the list judged against an independent glyph list.

#include "fonts/glyph_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace {

using namespace zorva;

TEST(GlyphNames, NamesReadDirectlyOrThroughTheList) {
    const struct {
        const char* name;
        uint32_t expected;
    } cases[] = {
        {"", 0},
        {"A", 0x41},
        {"z", 0x7A},
        {"7", 0},  // a digit's glyph is "seven"
        {"seven", 0x37},
        {"uni20AC", 0x20AC},
        {"uni20ac", 0x20AC},
        {"uni20AC.alt", 0x20AC},
        {"uni0000", 0},
        {"uniXYZW", 0},
        {"uni00410042", 0},  // more than one code
        {"uni20A", 0},       // "ni20A" is no hexadecimal
        {"u20AC", 0x20AC},
        {"u1F600", 0x1F600},
        {"u10FFFF", 0x10FFFF},
        // Beyond the last code point: not a character.
        {"u110000", 0},
        {"uFFFFFF", 0},
        {"u0000", 0},
        {"u20A", 0},  // too short for the direct form
        {"eacute", 0xE9},
        {"eacute.sc", 0xE9},
        {"a.sc", 0x61},
        {".notdef", 0},
        {".", 0},
        {"uacute", 0xFA},  // begins with 'u' but is no hexadecimal form
        {"ugrave", 0xF9},
        {"twosuperior", 0},
        {"onesuperior", 0},
        {"quotedblbase2", 0x201E},
        {"fi", 0xFB01},
        {"fl", 0xFB02},
        {"f_f", 0},
        {"f_i.alt", 0},
        {"minus", 0x2212},
        {"nbspace", 0xA0},
        {"sfthyphen", 0xAD},
        {"Euro", 0x20AC},
        {"Ydieresis", 0x178},
        {"g123", 0},
        {"cid123", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlyphNameToUnicode(c.name), c.expected) << "name '" << c.name << "'";
}

// Text reads names through the whole glyph list after the direct forms:
// names the short list lacks, suffixes, and what neither knows.
TEST(GlyphNames, TextReadsTheWholeGlyphList) {
    const struct {
        const char* name;
        uint32_t expected;
    } cases[] = {
        {"bullet", 0x2022},
        {"arrowright", 0x2192},
        {"twosuperior", 0xB2},
        {"onesuperior", 0xB9},
        {"infinity", 0x221E},
        {"element", 0x2208},
        {"alpha", 0x3B1},
        {"afii10017", 0x410},
        {"arrowright.alt", 0x2192},
        {"quotedblbase2", 0x201E},
        {"uni2023", 0x2023},
        {"u1F600", 0x1F600},
        {"A", 0x41},
        {"Aacute", 0xC1},
        {"zukatakana", 0x30BA},
        {"a", 0x61},
        {"", 0},
        {".notdef", 0},
        {"glyph15", 0},
        {"f_f", 0},
        {"zz", 0},
        {"AAA", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GlyphNameToText(c.name), c.expected) << "name '" << c.name << "'";
}

TEST(GlyphNames, HexValReadsDigitsAtAOneBasedPosition) {
    const struct {
        const char* s;
        int32_t first, count, expected;
    } cases[] = {
        {"uni20AC", 4, 4, 0x20AC},
        {"uni20ac", 4, 4, 0x20AC},
        {"abc", 1, 0, 0},
        {"abc", 1, -3, 0},
        {"abc", 1, 3, 0xABC},
        {"abc", 2, 3, -1},
        {"abg", 1, 3, -1},
        {"u10FFFF", 2, 6, 0x10FFFF},
        {"", 1, 1, -1},
        {"12", 3, 1, -1},
        {"12", 0, 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexVal(c.s, c.first, c.count), c.expected) << c.s << " " << c.first << " " << c.count;
}

// Every name of the list but quotedblbase2, the one alias no glyph list has,
// has the first value fontTools gives it in the full glyph list (the short
// list for new fonts lacks fi, fl, nbspace and sfthyphen).
TEST(GlyphNames, ListAgreesWithAnIndependentGlyphList) {
    if (testsupport::RunTool({"/usr/bin/python3", "-c", "from fontTools import agl"}).status != 0) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "fontTools missing under CI";
        GTEST_SKIP() << "fontTools missing";
    }
    std::vector<std::string> names;
    std::set<std::string> distinct;
    for (const GlyphNamePair& p : GlyphNameTable()) {
        distinct.insert(std::string(p.name));
        EXPECT_EQ(GlyphNameToUnicode(p.name), p.unicode) << p.name;
        if (p.name != "quotedblbase2") names.emplace_back(p.name);
    }
    EXPECT_EQ(GlyphNameTable().size(), 167u);
    EXPECT_EQ(distinct.size(), GlyphNameTable().size());
    const std::string out = testsupport::RunPython(
        "import sys\n"
        "from fontTools import agl\n"
        "for n in sys.argv[1:]:\n"
        "    print(n, agl.LEGACY_AGL2UV.get(n, [-1])[0])\n",
        names);
    std::istringstream lines(out);
    size_t seen = 0;
    std::string name;
    long value = 0;
    while (lines >> name >> value) {
        ASSERT_LT(seen, names.size());
        EXPECT_EQ(name, names[seen]);
        EXPECT_EQ(static_cast<long>(GlyphNameToUnicode(name)), value) << name;
        ++seen;
    }
    EXPECT_EQ(seen, names.size());
}

}  // namespace
