// The three CFF subsetters on small programs: which one applies to which
// program, the structures each writes, and the programs they refuse.

#include "fonts/cff_subset.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fonts/cff_builder.h"
#include "fonts/cff_parser.h"

namespace {

using namespace zorva;
using namespace cfftest;
using namespace zorva::cffsubset;

// Builds a charstring that moves to (k, 0), draws a line by (k, k) and ends. The bytes differ for
// each k, so a glyph that lands in the wrong slot shows up in a plain string comparison.
std::string Glyph(int k) { return N(k) + N(0) + "\x15" + N(k) + N(k) + "\x05" + "\x0e"; }

std::vector<std::string> Glyphs(int n) {
    std::vector<std::string> out;
    for (int k = 0; k < n; ++k) out.push_back(Glyph(k));
    return out;
}

// Four glyphs, with charset entries for glyphs 1 to 3 only, because glyph 0 is implied. The
// Private DICT sets defaultWidthX to 500, and the two local subroutines differ so that a swap or a
// loss is noticed.
CffSpec NameKeyed() {
    CffSpec s;
    s.charStrings = Glyphs(4);
    s.charset = Charset0({34, 35, 36});
    s.privateExtra = Int(500) + Op(20);
    s.localSubrs = {"\x0b", N(1) + "\x0b"};
    return s;
}

// Ten glyphs in two font DICTs (0-4 and 5-9), CIDs from the charset.
CffSpec CidKeyed(std::vector<uint16_t> cids) {
    CffSpec s;
    s.cid = true;
    s.charStrings = Glyphs(10);
    s.charset = Charset0(cids);
    // The two font DICTs differ in width (300 and 700) and in subroutine count (one and two), so
    // mixing them up cannot pass unnoticed.
    s.fds = {FontDictSpec{"", Int(300) + Op(20), {"\x0b"}},
             FontDictSpec{"", Int(700) + Op(20), {N(2) + "\x0b", "\x0b"}}};
    // A format-3 FDSelect: two ranges, glyphs from 0 in font DICT 0 and from 5 in font DICT 1,
    // then the sentinel 10, which must equal the glyph count. The zero is appended as a char
    // because the literal "\0" would add nothing.
    s.fdSelect = "\x03" + U16(2) + U16(0) + '\0' + U16(5) + '\1' + U16(10);
    return s;
}

std::vector<uint16_t> Identity(int n) {
    std::vector<uint16_t> v;
    // Starts at 1 because a charset does not store glyph 0. The result has n - 1 entries, and the
    // entry for glyph g sits at index g - 1.
    for (int k = 1; k < n; ++k) v.push_back(static_cast<uint16_t>(k));
    return v;
}

// Where a Top DICT operator's offset points in a program.
int32_t TopOffset(const std::string& cff, int op, Range* topDict = nullptr) {
    std::vector<Range> names, tops;
    size_t after = 0;
    // The third header byte is the header size, which is where the Name INDEX starts; the Top DICT
    // INDEX follows it directly. An unreadable INDEX or DICT gives -1.
    if (!ReadIndex(cff, static_cast<uint8_t>(cff[2]), names, after) || !ReadIndex(cff, after, tops, after))
        return -1;
    Dict dict;
    if (!ScanDict(cff, tops[0].start, tops[0].end, dict)) return -1;
    if (topDict) *topDict = tops[0];
    return GetOp(dict, op);
}

TEST(CffSubset, NameKeyedProgramKeepsIdsAndEmptiesTheRest) {
    const std::string cff = Build(NameKeyed());
    EXPECT_TRUE(CompactCFFCID(cff, {2}).empty());
    EXPECT_TRUE(SubsetCFFCID(cff, {2}).empty());
    // Glyph 999 lies past the four glyphs and is ignored rather than making the call fail.
    const std::string subset = SubsetCFFSimple(cff, {2, 999});
    ASSERT_FALSE(subset.empty());
    CFFReadFont source, out;
    ASSERT_TRUE(CFFParseFont(cff, source));
    ASSERT_TRUE(CFFParseFont(subset, out));
    // Glyph 0 is kept without being asked for. Dropped glyphs shrink to a lone endchar instead of
    // vanishing, so glyph 2 is still glyph 2.
    EXPECT_EQ(out.charStrings, (std::vector<std::string>{Glyph(0), "\x0e", Glyph(2), "\x0e"}));
    EXPECT_EQ(out.glyphNames, source.glyphNames);
    EXPECT_EQ(out.localSubrs, source.localSubrs);
    EXPECT_EQ(out.defaultWidthX, 500);

    // The Private DICT and its subroutines moved together: the Subrs
    // offset inside the DICT is the source's.
    Range top;
    // Called only for the Top DICT's range; the offset it returns is not needed.
    TopOffset(subset, kOpPrivate, &top);
    Dict topDict, subsetPrivate;
    ASSERT_TRUE(ScanDict(subset, top.start, top.end, topDict));
    const auto& priv = topDict[kOpPrivate].operands;
    ASSERT_EQ(priv.size(), 2u);
    // Private has two operands, size first and then offset, so the DICT runs from priv[1] to
    // priv[1] + priv[0].
    ASSERT_TRUE(ScanDict(subset, static_cast<size_t>(priv[1]), static_cast<size_t>(priv[1] + priv[0]),
                         subsetPrivate));
    // Subrs is counted from the start of the Private DICT, not of the program. The 6 is the Subrs
    // entry itself, a five-byte operand and a one-byte operator, so the INDEX starts right behind
    // the DICT.
    EXPECT_EQ(GetOp(subsetPrivate, kOpSubrs), static_cast<int32_t>((Int(500) + Op(20)).size() + 6));
}

TEST(CffSubset, EveryGlyphRequestedIsLeftToTheIdKeepingSubset) {
    const std::string cff = Build(CidKeyed(Identity(10)));
    std::vector<uint16_t> all;
    for (uint16_t g = 0; g < 10; ++g) all.push_back(g);
    EXPECT_TRUE(CompactCFFCID(cff, all).empty());
    const std::string subset = SubsetCFFCID(cff, all);
    ASSERT_FALSE(subset.empty());
    CFFReadFont source, out;
    ASSERT_TRUE(CFFParseCIDFont(cff, source));
    ASSERT_TRUE(CFFParseCIDFont(subset, out));
    EXPECT_EQ(out.charStrings, source.charStrings);
    EXPECT_EQ(out.gidToCid, source.gidToCid);
    ASSERT_EQ(out.fdArray.size(), 2u);
    EXPECT_EQ(out.fdArray[1].localSubrs, source.fdArray[1].localSubrs);
    EXPECT_EQ(out.fdArray[1].defaultWidthX, 700);

    // With one glyph requested, its neighbour 5 is blanked, while 6 keeps its place and glyph 0
    // survives unasked.
    const std::string some = SubsetCFFCID(cff, {6});
    ASSERT_TRUE(CFFParseCIDFont(some, out));
    EXPECT_EQ(out.charStrings[6], Glyph(6));
    EXPECT_EQ(out.charStrings[5], "\x0e");
    EXPECT_EQ(out.charStrings[0], Glyph(0));
}

// Kept glyphs 0, 5 and 9 whose CIDs are 0, 1200 and 1300: three glyphs,
// a 5-byte format-0 charset and a 4-byte format-0 FDSelect. Text shows the
// glyph ids 5 and 9, so those become the CIDs.
TEST(CffSubset, CompactSubsetRenumbersGlyphsAndMakesOldIdsTheCids) {
    std::vector<uint16_t> cids = Identity(10);
    // Index 4 is glyph 5 and index 8 is glyph 9, since the list starts at glyph 1.
    cids[4] = 1200;
    cids[8] = 1300;
    const std::string cff = Build(CidKeyed(cids));
    const std::string subset = CompactCFFCID(cff, {5, 9});
    ASSERT_FALSE(subset.empty());
    const int32_t charset = TopOffset(subset, kOpCharset);
    const int32_t fdSelect = TopOffset(subset, kOpFDSelect);
    // Format byte 0, then the CIDs 5 and 9 as 16-bit numbers; glyph 0 has no entry. The explicit
    // length keeps the zero bytes in the expected string.
    EXPECT_EQ(subset.substr(static_cast<size_t>(charset), 5), std::string("\0\0\5\0\x09", 5));
    EXPECT_EQ(fdSelect, charset + 5);
    // Format byte 0, then one font DICT index for each kept glyph: 0 for glyph 0, and 1 for old
    // glyphs 5 and 9.
    EXPECT_EQ(subset.substr(static_cast<size_t>(fdSelect), 4), std::string("\0\0\1\1", 4));
    EXPECT_EQ(TopOffset(subset, kOpCharStrings), fdSelect + 4);

    CFFReadFont source, out;
    ASSERT_TRUE(CFFParseCIDFont(cff, source));
    ASSERT_TRUE(CFFParseCIDFont(subset, out));
    EXPECT_EQ(out.charStrings, (std::vector<std::string>{Glyph(0), Glyph(5), Glyph(9)}));
    EXPECT_EQ(out.gidToCid, (std::vector<int32_t>{0, 5, 9}));
    EXPECT_EQ(out.fdSelect, (std::vector<uint8_t>{0, 1, 1}));
    ASSERT_EQ(out.fdArray.size(), 2u);
    for (size_t fd = 0; fd < 2; ++fd) {
        EXPECT_EQ(out.fdArray[fd].localSubrs, source.fdArray[fd].localSubrs);
        EXPECT_EQ(out.fdArray[fd].defaultWidthX, source.fdArray[fd].defaultWidthX);
    }
    // Those CIDs are not the source's: ids that stay would draw wrong glyphs.
    EXPECT_TRUE(SubsetCFFCID(cff, {5, 9}).empty());
}

// Rewrites the offset operand of op in the DICT [start, end) as a real of
// the same length, so that no offset can be written there.
std::string WithRealOffset(std::string cff, size_t start, size_t end, int op) {
    size_t pos = 0;
    int width = 0;
    EXPECT_TRUE(FindOffsetOp(cff, start, end, op, pos, width));
    EXPECT_EQ(width, 5);
    // 0x1e starts a real number, whose digits 123456 are packed two to a byte and closed by the f
    // nibbles. Keeping all five bytes leaves every other offset in the program valid.
    cff.replace(pos, 5, std::string("\x1e\x12\x34\x56\xff", 5));
    return cff;
}

TEST(CffSubset, RefusedPrograms) {
    struct Case {
        const char* name;
        std::string cff;
    };
    std::vector<Case> cases;
    {
        const std::string cff = Build(NameKeyed());
        Range top;
        TopOffset(cff, kOpPrivate, &top);
        cases.push_back(
            {"name-keyed Private offset as a real", WithRealOffset(cff, top.start, top.end, kOpPrivate)});
        CffSpec s = NameKeyed();
        s.tablesLast = true;
        cases.push_back({"charset behind the CharStrings", Build(s)});
        // tablesLast is still set from the case before. Charset offset 0 selects a predefined
        // charset, so the encoding is what remains behind the CharStrings.
        s.charsetOffset = 0;
        s.encodingOffset = -1;
        s.encoding = std::string("\0\1\x41", 3);
        cases.push_back({"encoding behind the CharStrings", Build(s)});
        std::string badIndex = cff;
        // An INDEX starts with a two-byte count, so its offSize is at +2. Valid sizes are 1 to 4,
        // and the two cases lie just outside on either side.
        badIndex[static_cast<size_t>(TopOffset(cff, kOpCharStrings)) + 2] = '\5';
        cases.push_back({"CharStrings offSize 5", badIndex});
        badIndex[static_cast<size_t>(TopOffset(cff, kOpCharStrings)) + 2] = '\0';
        cases.push_back({"CharStrings offSize 0", badIndex});
        // Count, offSize and five offsets already take at least eight bytes, so no glyph data is
        // left.
        cases.push_back({"program cut inside the CharStrings",
                         cff.substr(0, static_cast<size_t>(TopOffset(cff, kOpCharStrings)) + 8)});
    }
    {
        const std::string cff = Build(CidKeyed(Identity(10)));
        std::vector<Range> fds;
        size_t after = 0;
        ASSERT_TRUE(ReadIndex(cff, static_cast<size_t>(TopOffset(cff, kOpFDArray)), fds, after));
        cases.push_back({"font DICT Private offset as a real",
                         WithRealOffset(cff, fds[1].start, fds[1].end, kOpPrivate)});
        std::string cut = cff;
        cut.resize(cut.size() - 1);  // inside the last Subrs INDEX
        cases.push_back({"Subrs INDEX past the end", cut});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The CID subsetters turn down name-keyed programs anyway, so for those cases the
        // SubsetCFFSimple check is the telling one.
        EXPECT_TRUE(CompactCFFCID(c.cff, {1, 2}).empty());
        EXPECT_TRUE(SubsetCFFCID(c.cff, {1, 2}).empty());
        EXPECT_TRUE(SubsetCFFSimple(c.cff, {1, 2}).empty());
    }
    // Only the renumbering subset rewrites the FDSelect, so only it must
    // refuse one that names a font DICT the program lacks.
    CffSpec thirdFontDict = CidKeyed(Identity(10));
    // Glyphs 5 to 9 name font DICT 2 where only 0 and 1 exist. The requested glyphs all use font
    // DICT 0, so the refusal does not depend on a kept glyph using the bad index.
    thirdFontDict.fdSelect = "\x03" + U16(2) + U16(0) + '\0' + U16(5) + '\2' + U16(10);
    EXPECT_TRUE(CompactCFFCID(Build(thirdFontDict), {1, 2}).empty());
}

TEST(CffSubset, OperandWidthsAndIndexes) {
    struct Patch {
        int width;
        // 64 bits wide so that a value one past the int32_t maximum can be tested.
        int64_t value;
        bool fits;
        std::string bytes;  // the operand after the rewrite
    };
    const int64_t big = std::numeric_limits<int32_t>::max();
    // Each width has its own range. One byte stores value + 139, so 107 becomes 0xf6 and -107
    // becomes 0x20, a space. Two bytes hold 108 to 1131 here: 0xfa 0xff is (250 - 247) * 256 + 255
    // + 108 = 1131. That is why 107 does not fit two bytes.
    const Patch patches[] = {
        {1, 107, true, "\xf6"},
        {1, -107, true, " "},
        {1, 108, false, ""},
        {2, 108, true, std::string("\xf7\x00", 2)},
        {2, 1131, true, "\xfa\xff"},
        {2, 107, false, ""},
        {2, 1132, false, ""},
        {3, -2, true, "\x1c\xff\xfe"},
        {3, 32768, false, ""},
        {5, 70000, true, std::string("\x1d\x00\x01\x11\x70", 5)},
        {5, big, true, "\x1d\x7f\xff\xff\xff"},
        {5, big + 1, false, ""},
        {-1, 0, false, ""},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(std::to_string(p.width) + " " + std::to_string(p.value));
        EXPECT_EQ(FitsWidth(p.width, p.value), p.fits);
        if (!p.fits) continue;
        std::string operand = p.width == 3   ? "\x1c\0\0"
                              : p.width == 5 ? std::string("\x1d\0\0\0\0", 5)
                                             : std::string(static_cast<size_t>(p.width), '\x8b');
        // The width-3 literal ends at its first zero byte when it becomes a string, so this pads
        // it back to three bytes.
        operand.resize(static_cast<size_t>(p.width));
        PatchOff(operand, 0, p.width, static_cast<int32_t>(p.value));
        EXPECT_EQ(operand, p.bytes);
        Dict dict;
        // Operator 17 after the operand makes a complete DICT entry, so the patched bytes are also
        // read back as a number.
        ASSERT_TRUE(ScanDict(operand + "\x11", 0, operand.size() + 1, dict));
        EXPECT_EQ(GetOp(dict, 17), p.value);
    }

    EXPECT_EQ(WriteIndex({}), std::string(2, '\0'));
    // Count 1, offSize 1, then the offsets 1 and 4. Offsets count from 1, and the last one marks
    // the end of the data.
    EXPECT_EQ(WriteIndex({"abc"}), std::string("\0\1\1\1\4abc", 8));
    const std::string long254(254, 'x');
    // The offsets are 1, 255 and 256. Only the last outgrows one byte, yet it makes all of them
    // two bytes wide.
    EXPECT_EQ(WriteIndex({long254, "y"}).substr(0, 9), std::string("\0\2\2\0\1\0\xff\1\0", 9));

    // An operand running past the DICT's end is refused, not read.
    for (const std::string& dict : {std::string("\x1d\0\0", 3), std::string("\xf7", 1),
                                    std::string("\x1e\x12", 2), std::string("\x0c", 1)}) {
        Dict out;
        size_t pos = 0;
        int width = 0;
        // The extra byte lies outside the DICT but inside the string. A reader that checked only
        // the string's end would take 0xf7 0x11 as the number 125.
        const std::string program = dict + "\x11";
        EXPECT_FALSE(ScanDict(program, 0, dict.size(), out));
        EXPECT_FALSE(FindOffsetOp(program, 0, dict.size(), 17, pos, width));
    }
}

}  // namespace
