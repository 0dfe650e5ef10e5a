// The CFF parser on small programs that each show one rule: which programs
// it refuses, how DICT numbers read, the FontMatrix scale, and the ways
// from names, codes and CIDs to glyphs.

#include "fonts/cff_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fonts/cff_builder.h"

namespace {

using namespace zorva;
using namespace cfftest;

// Checks the parser against small programs assembled in memory. SimpleSpec and CidSpec describe a
// valid name-keyed and a valid CID-keyed font; a test changes a field, lets Build turn the spec
// into bytes, and looks at the parse result and the fields of CFFReadFont. Damage that a spec
// cannot express is written into the built bytes at a computed offset. The DICT and FDSelect
// readers are also called directly on raw bytes.
const std::string kEndchar = "\x0e";

// Three glyphs but two charset entries, since a charset leaves out glyph 0, which is always
// .notdef. CFF has 391 standard strings, numbered 0 to 390, so the first custom string is 391.
CffSpec SimpleSpec() {
    CffSpec s;
    // A lone number before endchar is the glyph's width, given as a difference from nominalWidthX;
    // glyph 0 has none and takes defaultWidthX.
    s.charStrings = {kEndchar, N(500) + kEndchar, N(600) + kEndchar};
    s.strings = {"gamma"};
    s.charset = Charset0({34, 391});  // "A", then the custom string
    return s;
}

CffSpec CidSpec() {
    CffSpec s;
    s.cid = true;
    s.charStrings = {kEndchar, kEndchar, kEndchar};
    // In a CID-keyed program the charset holds CIDs, not string numbers: glyph 1 is CID 1200,
    // glyph 2 is CID 1300.
    s.charset = Charset0({1200, 1300});
    s.fds = {FontDictSpec{}};
    // Format 0: the format byte, then one font DICT index per glyph. The zeros are built by count
    // because a literal used as a C string would end at the first one.
    s.fdSelect = std::string(1, '\0') + std::string(3, '\0');
    return s;
}

// A program inside a one-table OpenType wrapper.
std::string Wrapped(const std::string& cff, const char* tag, uint32_t lengthDelta = 0) {
    // The header takes 12 bytes and the single table record 16, which is why the table offset
    // written below is 28. The tag must have exactly four characters, or the fields after it
    // shift.
    std::string out = "OTTO" + U16(1) + U16(16) + U16(0) + U16(0);
    out += tag;
    out += U16(0) + U16(0) + U16(0) + U16(28);
    // The high half of the length is fixed at 0, so the program has to stay under 65,536 bytes. A
    // lengthDelta of 1 makes the record claim one byte more than the data has.
    out += U16(0) + U16(static_cast<uint32_t>(cff.size() + lengthDelta));
    return out + cff;
}

struct RefusalCase {
    const char* name;
    std::function<std::string()> program;
    bool parseAsCid;
    bool ok;
};

TEST(CffParser, AcceptsAndRefusesPrograms) {
    const RefusalCase cases[] = {
        {"name-keyed program", [] { return Build(SimpleSpec()); }, false, true},
        {"CID-keyed program", [] { return Build(CidSpec()); }, true, true},
        {"wrapped program", [] { return Wrapped(Build(SimpleSpec()), "CFF "); }, false, true},
        {"wrapper without a CFF table", [] { return Wrapped(Build(SimpleSpec()), "glyf"); }, false, false},
        {"CFF table past the end", [] { return Wrapped(Build(SimpleSpec()), "CFF ", 1); }, false, false},
        {"shorter than 8 bytes", [] { return std::string("\x01\x00\x04\x04\x00\x00\x00", 7); }, false, false},
        {"major version 2", [] { return "\x02" + Build(SimpleSpec()).substr(1); }, false, false},
        {"CID program read as name-keyed", [] { return Build(CidSpec()); }, false, false},
        {"name-keyed program read as CID", [] { return Build(SimpleSpec()); }, true, false},
        {"CID program with Type 1 charstrings",
         [] {
             CffSpec s = CidSpec();
             // Operator 1206 is CharstringType. The same value 1 is refused here and accepted in
             // the name-keyed case below.
             s.topExtra = Int(1) + Op(1206);
             return Build(s);
         },
         true, false},
        {"name-keyed program with Type 1 charstrings",
         [] {
             CffSpec s = SimpleSpec();
             s.topExtra = Int(1) + Op(1206);
             return Build(s);
         },
         false, true},
        {"no CharStrings",
         [] {
             CffSpec s = SimpleSpec();
             s.writeCharStrings = false;
             return Build(s);
         },
         false, false},
        {"empty CharStrings",
         [] {
             CffSpec s = SimpleSpec();
             s.charStrings.clear();
             // Offset 0 selects a predefined charset, so the refusal comes from the missing glyphs
             // and not from a charset that does not fit them.
             s.charsetOffset = 0;
             return Build(s);
         },
         false, false},
        {"two font DICTs without FDSelect",
         [] {
             CffSpec s = CidSpec();
             s.fds = {FontDictSpec{}, FontDictSpec{}};
             // With two font DICTs nothing says which one a glyph uses. With a single one, as in
             // the next case, there is no choice to make.
             s.fdSelect.clear();
             return Build(s);
         },
         true, false},
        {"one font DICT without FDSelect",
         [] {
             CffSpec s = CidSpec();
             s.fdSelect.clear();
             return Build(s);
         },
         true, true},
        {"FDSelect format 3 starting at glyph 1",
         [] {
             CffSpec s = CidSpec();
             // Format 3 is a range count, then pairs of first glyph and font DICT, then a sentinel
             // one past the last glyph. Starting at 1 leaves glyph 0 without a font DICT.
             s.fdSelect = "\x03" + U16(1) + U16(1) + '\0' + U16(3);
             return Build(s);
         },
         true, false},
        {"FDSelect format 3 with a short sentinel",
         [] {
             CffSpec s = CidSpec();
             // The sentinel must equal the glyph count of 3; with 2, glyph 2 belongs to no range.
             s.fdSelect = "\x03" + U16(1) + U16(0) + '\0' + U16(2);
             return Build(s);
         },
         true, false},
        {"FDSelect format 3 covering every glyph",
         [] {
             CffSpec s = CidSpec();
             s.fdSelect = "\x03" + U16(1) + U16(0) + '\0' + U16(3);
             return Build(s);
         },
         true, true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFFReadFont font;
        const bool ok = c.parseAsCid ? CFFParseCIDFont(c.program(), font) : CFFParseFont(c.program(), font);
        EXPECT_EQ(ok, c.ok);
        // The flag in the font must agree with the return value, after a refusal too.
        EXPECT_EQ(font.ok, c.ok);
    }
}

// A damaged INDEX that must be read fails the parse; a damaged Subrs INDEX
// only leaves the subroutines missing.
TEST(CffParser, DamagedIndexes) {
    const std::string good = Build(SimpleSpec());
    // The header fills bytes 0 to 3, so the count is at 4, offSize at 6 and the two offsets at 7
    // and 8. Offsets count from 1, so offset n means byte 8 + n; 255 is past the end only while
    // the program is shorter than 263 bytes.
    const size_t nameIndex = 4;  // count, offSize 1, offsets 1 and 5, "Test"
    struct Damage {
        const char* name;
        size_t at;
        char byte;
    };
    const Damage damages[] = {
        {"offSize 0", nameIndex + 2, '\0'},
        {"offSize 5", nameIndex + 2, '\5'},
        {"first offset 0", nameIndex + 3, '\0'},
        {"decreasing offsets", nameIndex + 4, '\0'},
        {"offset past the end", nameIndex + 4, '\xFF'},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::string bad = good;
        bad[d.at] = d.byte;
        CFFReadFont font;
        EXPECT_FALSE(CFFParseFont(bad, font));
    }

    CffSpec s = SimpleSpec();
    s.localSubrs = {"\x0b", "\x0b"};
    const std::string withSubrs = Build(s);
    CFFReadFont font;
    ASSERT_TRUE(CFFParseFont(withSubrs, font));
    EXPECT_EQ(font.localSubrs.size(), 2u);
    // The Subrs INDEX is the last structure: damage its offSize.
    std::string bad = withSubrs;
    // Counted back from the end: 2 data bytes, 3 one-byte offsets for the two subroutines, then
    // offSize, which may be 1 to 4.
    bad[withSubrs.size() - 2 - 3 - 1] = '\7';
    ASSERT_TRUE(CFFParseFont(bad, font));
    EXPECT_TRUE(font.localSubrs.empty());
}

TEST(CffParser, DictNumbers) {
    struct Case {
        const char* name;
        std::string bytes;
        double value;
    };
    // The integers sit at the limits of their encodings: one byte reaches from -107 to 107, two
    // bytes up to 1131 either way, three bytes down to -32768. Reals without usable digits read as
    // 0.
    const Case cases[] = {
        {"real -2.25", std::string("\x1e\xe2\xa2\x5f", 4), -2.25},
        {"real 0.001", Real("0.001"), 0.001},
        {"real with exponent", Real("1.5E-3"), 0.0015},
        {"real without digits", std::string("\x1e\xbf", 2), 0},
        {"real with a bare exponent", std::string("\x1e\x1b\xff", 3), 0},
        {"one byte", Int(-107), -107},
        {"two bytes", Int(1131), 1131},
        {"negative two bytes", Int(-1131), -1131},
        {"three bytes", Int(-32768), -32768},
        {"five bytes", Int5(-100000), -100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CFFDictPair> dict;
        // Operands come before their operator in a DICT, so a number is not stored until operator
        // 17 closes the pair.
        ParseDict(c.bytes + Op(17), dict);
        ASSERT_EQ(dict.size(), 1u);
        EXPECT_EQ(dict[0].op, 17);
        ASSERT_EQ(dict[0].operands.size(), 1u);
        EXPECT_DOUBLE_EQ(dict[0].operands[0], c.value);
    }
    // An operand cut off by the end ends the DICT; the escape makes 1200 + b.
    std::vector<CFFDictPair> dict;
    // 0x1d announces a four-byte integer that is not all there; the pair finished before it is
    // kept.
    ParseDict(Int(3) + Op(1207) + "\x1d\x00", dict);
    ASSERT_EQ(dict.size(), 1u);
    EXPECT_EQ(dict[0].op, 1207);
    EXPECT_EQ(Dict1(dict, 1207, -1), 3);
    // The last argument is what Dict1 returns when the operator is absent.
    EXPECT_EQ(Dict1(dict, 17, -1), -1);
}

TEST(CffParser, FontMatrixScale) {
    struct Case {
        const char* name;
        std::string topMatrix;
        std::string fdMatrix;  // CID programs only
        bool cid;
        double scale;
    };
    auto matrix = [](const char* a) {
        return Real(a) + Int(0) + Int(0) + Real(a) + Int(0) + Int(0) + Op(1207);
    };
    // The scale is relative to the usual 0.001, so 0.002 gives 2. In a CID program the top and
    // font DICT matrices multiply: 1 times 0.001 gives 1. A missing matrix drops out of the
    // product, and a zero element falls back to 1 instead of scaling everything away.
    const Case cases[] = {
        {"double-size matrix", matrix("0.002"), "", false, 2.0},
        {"zero first element", matrix("0"), "", false, 1.0},
        {"no matrix", "", "", false, 1.0},
        {"identity top, thousandth font DICT", matrix("1"), matrix("0.001"), true, 1.0},
        {"font DICT matrix alone", "", matrix("0.0005"), true, 0.5},
        {"top matrix alone", matrix("0.002"), "", true, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CffSpec s = c.cid ? CidSpec() : SimpleSpec();
        s.topExtra = c.topMatrix;
        if (c.cid) s.fds[0].extra = c.fdMatrix;
        CFFReadFont font;
        ASSERT_TRUE(c.cid ? CFFParseCIDFont(Build(s), font) : CFFParseFont(Build(s), font));
        EXPECT_DOUBLE_EQ(font.fontScale, c.scale);
        if (c.cid) {
            EXPECT_DOUBLE_EQ(font.fdArray[0].fontScale, c.scale);
        }
    }
}

TEST(CffParser, NamesCodesAndCids) {
    CffSpec s = SimpleSpec();
    // The charset below names three glyphs besides .notdef, so a fourth charstring is needed.
    s.charStrings.push_back(kEndchar);
    s.charset = Charset0({34, 391, 34});  // "A" twice
    s.privateExtra = Int(250) + Op(20) + Int(-30) + Op(21);
    CFFReadFont font;
    ASSERT_TRUE(CFFParseFont(Build(s), font));
    EXPECT_EQ(font.glyphNames, (std::vector<std::string>{".notdef", "A", "gamma", "A"}));
    // Glyphs 1 and 3 share the name; the lookup gives the lower one.
    EXPECT_EQ(CFFGIDForName(font, "A"), 1);
    EXPECT_EQ(CFFGIDForName(font, "gamma"), 2);
    EXPECT_EQ(CFFGIDForName(font, ""), -1);
    EXPECT_EQ(CFFGIDForName(font, "B"), -1);
    EXPECT_EQ(font.defaultWidthX, 250);
    EXPECT_EQ(font.nominalWidthX, -30);
    // Standard Encoding: code 65 is "A".
    EXPECT_EQ(font.encoding[65], 1);
    EXPECT_EQ(font.encoding[66], -1);
    EXPECT_EQ(CFFGIDForCID(font, 1), -1);

    s.encodingOffset = 1;  // not the Expert Encoding: read as the standard one
    ASSERT_TRUE(CFFParseFont(Build(s), font));
    EXPECT_EQ(font.encoding[65], 1);

    // A custom encoding, format 1 with a supplement for "gamma" at code 200.
    s.encodingOffset = -1;
    // Format 1 with the supplement bit set: one range from code 0x30 with one more code after it,
    // so glyphs 1 and 2 get 0x30 and 0x31. The supplement then gives code 200 to string 391, a
    // second code for glyph 2.
    s.encoding = std::string("\x81\x01\x30\x01", 4) + "\x01" + "\xc8" + U16(391);
    ASSERT_TRUE(CFFParseFont(Build(s), font));
    EXPECT_EQ(font.encoding[0x30], 1);
    EXPECT_EQ(font.encoding[0x31], 2);
    EXPECT_EQ(font.encoding[200], 2);
    // The same font object held glyph 1 here after the previous parse, so a parse must reset what
    // an earlier one filled in.
    EXPECT_EQ(font.encoding[65], -1);

    s.charsetOffset = 1;  // the Expert charset is not read: every name is .notdef
    ASSERT_TRUE(CFFParseFont(Build(s), font));
    EXPECT_EQ(font.glyphNames, std::vector<std::string>(4, ".notdef"));

    CffSpec c = CidSpec();
    // Two glyphs share a CID: the lookup gives the first, while gidToCid keeps both. Asking for
    // 1199 and 1201 shows that near misses are not rounded to a neighbour.
    c.charset = Charset0({1200, 1200});
    ASSERT_TRUE(CFFParseCIDFont(Build(c), font));
    EXPECT_EQ(CFFGIDForCID(font, 1200), 1);
    EXPECT_EQ(CFFGIDForCID(font, 0), 0);
    EXPECT_EQ(CFFGIDForCID(font, 1199), -1);
    EXPECT_EQ(CFFGIDForCID(font, 1201), -1);
    EXPECT_EQ(CFFGIDForCID(font, -1), -1);
    EXPECT_EQ(font.gidToCid, (std::vector<int32_t>{0, 1200, 1200}));
    EXPECT_TRUE(font.glyphNames.empty());
}

TEST(CffParser, FDSelectFormats) {
    struct Case {
        const char* name;
        std::string table;
        bool ok;
        std::vector<uint8_t> fds;
    };
    const Case cases[] = {
        {"format 0", std::string("\0\1\0\1", 4), true, {1, 0, 1}},
        {"format 0 with an unknown font DICT", std::string("\0\2\0\0", 4), false, {}},
        {"format 0 cut short", std::string("\0\1\0", 3), false, {}},
        {"format 3", "\x03" + U16(2) + U16(0) + '\1' + U16(2) + '\0' + U16(3), true, {1, 1, 0}},
        {"format 3 with ranges out of order",
         "\x03" + U16(2) + U16(2) + '\1' + U16(0) + '\0' + U16(3),
         false,
         {}},
        {"format 3 without its sentinel", "\x03" + U16(1) + U16(0) + '\1', false, {}},
        {"format 1", "\x01" + U16(1) + U16(0) + '\1' + U16(3), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out;
        // Three glyphs and two font DICTs, so index 2 is the first unknown one. In the valid
        // format 3 table the ranges start at glyphs 0 and 2 with indices 1 and 0, which gives 1,
        // 1, 0.
        EXPECT_EQ(ReadFDSelect(c.table, 0, 3, 2, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.fds);
        }
    }
}

}  // namespace
