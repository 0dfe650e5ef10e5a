// ToUnicode CMaps: bfchar and bfrange blocks read into code-to-text maps.

#include "content/tounicode_map.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace zorva;

namespace {

using Entries = std::vector<std::pair<uint32_t, std::u16string>>;

// Feeds small CMap texts to ParseToUnicodeMapH and compares the complete resulting map, so a
// surplus entry fails as well as a missing one. EntriesOf copies the map into a list of pairs in
// iteration order, which lets each case state its result as a plain literal. Damaged or truncated
// text is expected to yield the entries read so far, not an error. The last two tests look at the
// hex reader by itself and at the limit on the map's size.
Entries EntriesOf(const ToUnicodeMap& map) { return Entries(map.begin(), map.end()); }

struct Case {
    const char* name;
    std::string text;
    // The comparison is ordered, so entries are listed by ascending code.
    Entries expected;
};

// Some results worth tracing: <123> loses its last nibble and becomes code 0x12. Codes 0000 to
// 00010000 are 65,537, one more than the largest range that is stored. The range ending at
// FFFFFFFF must stop there, since a 32-bit counter would wrap to 0 and never pass the end. Text
// cut off at "<00" as a destination still stores code 1, with empty text, because one byte makes
// no UTF-16 unit; cut off in a source, it stores nothing. The NUL result is built by count, as a
// literal would end at the NUL.
TEST(ToUnicodeMap, EdgeCaseTable) {
    const std::vector<Case> cases = {
        {"one bfchar pair", "1 beginbfchar <01> <0041> endbfchar", {{1, u"A"}}},
        {"a range raises the last unit",
         "1 beginbfrange <0003> <0005> <0041> endbfrange",
         {{3, u"A"}, {4, u"B"}, {5, u"C"}}},
        {"a surrogate pair range raises the low unit",
         "beginbfrange <0001> <0002> <D835DC00> endbfrange",
         {{1, u"\U0001D400"}, {2, u"\U0001D401"}}},
        {"the last unit wraps",
         "beginbfrange <0000> <0001> <FFFF> endbfrange",
         {{0, u"\uFFFF"}, {1, std::u16string(1, u'\0')}}},
        {"an array range is not bounded by the high code",
         "beginbfrange <0001> <0002> [<0041> <0042> <0043>] endbfrange",
         {{1, u"A"}, {2, u"B"}, {3, u"C"}}},
        {"a reversed range stores nothing, the next entry still counts",
         "beginbfrange <0005> <0003> <0041> <0007> <0007> <0047> endbfrange",
         {{7, u"G"}}},
        {"a range of 65,537 codes stores nothing", "beginbfrange <0000> <00010000> <0041> endbfrange", {}},
        {"a range ending at the largest code stops there",
         "beginbfrange <FFFFFFFE> <FFFFFFFF> <0041> endbfrange",
         {{0xFFFFFFFEu, u"A"}, {0xFFFFFFFFu, u"B"}}},
        {"a lone last nibble is dropped, blanks inside are skipped",
         "beginbfchar <123> <0041> <12 34> <0042> endbfchar",
         {{0x12, u"A"}, {0x1234, u"B"}}},
        {"<41> and <0041> are one code; bfrange wins over bfchar",
         "beginbfchar <41> <0058> endbfchar beginbfrange <0041> <0041> <0059> endbfrange",
         {{0x41, u"Y"}}},
        {"bfrange wins even when bfchar comes later",
         "beginbfrange <01> <01> <0041> endbfrange beginbfchar <01> <0042> endbfchar",
         {{1, u"A"}}},
        {"a name as destination ends its block only",
         "beginbfchar <01> <0041> <02> /B <03> <0043> endbfchar beginbfchar <04> <0044> endbfchar",
         {{1, u"A"}, {4, u"D"}}},
        {"a block without its end runs to the end of the text",
         "beginbfchar <01> <0041> <02> <0042>",
         {{1, u"A"}, {2, u"B"}}},
        {"ligature values keep all their characters",
         "beginbfchar <05> <006600660069> endbfchar",
         {{5, u"ffi"}}},
        {"a lone surrogate passes through",
         "beginbfchar <01> <D800> endbfchar",
         {{1, std::u16string(1, u'\xD800')}}},
        {"a trailing odd destination byte is dropped", "beginbfchar <01> <004142> endbfchar", {{1, u"A"}}},
        {"an empty source string is code 0", "beginbfchar <> <0041> endbfchar", {{0, u"A"}}},
        {"other blocks are ignored",
         "begincodespacerange <00> <FF> endcodespacerange begincidrange <00> <FF> 1 endcidrange",
         {}},
        {"truncated inside a range", "beginbfrange <00", {}},
        {"truncated inside a destination", "beginbfchar <01> <00", {{1, u""}}},
        {"truncated after the keyword", "beginbfrange", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EntriesOf(ParseToUnicodeMapH(c.text)), c.expected);
    }
}

TEST(ToUnicodeMap, HexReaderStopsAtAnythingButAString) {
    size_t pos = 0;
    std::string bytes;
    EXPECT_FALSE(TuReadHex("  /Name", pos, bytes));
    // Blanks are consumed even on failure, so the position rests on the slash for the caller to
    // look at.
    EXPECT_EQ(pos, 2u);
    // The position is both input and output, so it has to be reset before the next text.
    pos = 0;
    EXPECT_TRUE(TuReadHex(" <4a4B>rest", pos, bytes));
    EXPECT_EQ(bytes, "JK");
    // One blank and the six characters of <4a4B> put the position just behind the closing bracket.
    EXPECT_EQ(pos, 7u);
}

TEST(ToUnicodeMap, HugeRangesAreBounded) {
    // Each entry asks for 65,536 codes; the map stops growing long before
    // the text runs out.
    std::string text = "beginbfrange ";
    // Shifting the counter by 16 bits gives every entry its own block of codes, so no entry
    // overwrites another and the 200 entries ask for 13,107,200 different codes.
    for (uint32_t i = 0; i < 200; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "<%08X> <%08X> <0041>\n", i << 16, (i << 16) | 0xFFFF);
        text += line;
    }
    text += "endbfrange";
    const ToUnicodeMap map = ParseToUnicodeMapH(text);
    // More than one full range must get in, so the limit does not reject ordinary large maps.
    EXPECT_GT(map.size(), 65536u);
    // The cap is 262,144 entries, the size of four full ranges.
    EXPECT_LE(map.size(), size_t{1} << 18);
}

}  // namespace
