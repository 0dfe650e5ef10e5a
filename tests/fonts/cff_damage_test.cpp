// Damaged copies of CFF programs through the parser, the interpreter and
// the subsetters. Run under the address sanitizer, any read or write out of
// bounds fails the build's tests; here each copy must at least come back
// with a consistent answer.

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

void Exercise(const std::string& program) {
    for (bool cid : {false, true}) {
        CFFReadFont font;
        const bool ok = cid ? CFFParseCIDFont(program, font) : CFFParseFont(program, font);
        ASSERT_EQ(ok, font.ok);
        if (!ok) continue;
        const size_t n = std::min<size_t>(font.charStrings.size(), 400);
        std::vector<CFFContour> contours;
        int32_t advance = 0;
        for (size_t g = 0; g < n; ++g)
            ASSERT_TRUE(CFFGlyphContours(font, static_cast<int32_t>(g), contours, advance));
        (void)CFFGIDForCID(font, 5);
        (void)CFFGIDForName(font, "A");
    }
    const std::vector<uint16_t> glyphs{1, 2, 3, 5, 40, 65535};
    for (auto subset : {CompactCFFCID, SubsetCFFCID, SubsetCFFSimple}) {
        const std::string out = subset(program, glyphs);
        if (out.empty()) continue;
        CFFReadFont again;
        if (CFFParseFont(out, again) || CFFParseCIDFont(out, again)) {
            std::vector<CFFContour> contours;
            int32_t advance = 0;
            for (uint16_t g : glyphs) (void)CFFGlyphContours(again, g, contours, advance);
        }
    }
}

// Every prefix, and every byte replaced by values that mean the most to
// the readers: 0, the 5-byte operand, the escape, the real and 0xFF.
void EveryDamage(const std::string& program) {
    EveryPrefixAndByte(program, {'\x00', '\x1d', '\x0c', '\x1e', '\xff'}, Exercise);
}

TEST(CffDamage, SmallProgramsDamagedAtEveryByte) {
    CffSpec simple;
    simple.charStrings = {"\x0e", N(10) + N(20) + "\x15" + N(5) + N(5) + "\x05" + N(-107) + "\x0a\x0e",
                          N(1) + N(2) + N(3) + N(4) + N(5) + N(6) + "\x08\x0e"};
    simple.charset = Charset0({34, 35});
    simple.localSubrs = {N(1) + N(1) + "\x05\x0b"};
    simple.encodingOffset = -1;
    simple.encoding = std::string("\x81\x01\x41\x01\x01\x43", 6) + U16(34);
    SCOPED_TRACE("name-keyed");
    EveryDamage(Build(simple));

    CffSpec cid;
    cid.cid = true;
    cid.charStrings = simple.charStrings;
    cid.charset = std::string("\x02", 1) + U16(7) + U16(1);
    cid.fds = {FontDictSpec{"", Int(100) + Op(20), {"\x0b"}},
               FontDictSpec{"", "", {N(0) + N(0) + "\x15\x0b"}}};
    cid.fdSelect = "\x03" + U16(2) + U16(0) + '\0' + U16(1) + '\1' + U16(3);
    SCOPED_TRACE("CID-keyed");
    EveryDamage(Build(cid));
}

TEST(CffDamage, RealProgramDamagedAtSampledBytes) {
    const char* path = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "missing " << path;
    const std::string file = testsupport::ReadFile(path);
    ZorvaTTFont sfnt;
    ASSERT_TRUE(LoadTTFontFromMemory(file, sfnt));
    const std::string cff = file.substr(sfnt.cffOffset, sfnt.cffLength);
    SampledDamage(cff, 7, Exercise);
    Exercise(file);
}

}  // namespace
