/*
 * Turns the glyph names of simple fonts into Unicode values at two widths. The narrow reading
 * drops a suffix, tries the forms that spell their own value (uniXXXX, uXXXX, one letter) and then
 * looks in a hash map built from the short table. The wide reading runs the narrow one first and,
 * only when that gives 0, does a binary search in the long sorted list. Both tables are
 * compile-time constants and the map is built once on first use, so calls may come in any order.
 */
#include "fonts/glyph_names.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace zorva {

namespace {

// A name missing here gives 0 from GlyphNameToUnicode unless it is a single letter or a
// hexadecimal form; the superior digits are left out in this way and resolve only through
// kGlyphList. A new row therefore affects drawing as well as text. Values are 16 bits wide, so no
// character above U+FFFF fits in a row.
constexpr GlyphNamePair kGlyphNames[] = {
    // 0x20..0x7E without the letters.
    {"space", 0x0020},
    {"exclam", 0x0021},
    {"quotedbl", 0x0022},
    {"numbersign", 0x0023},
    {"dollar", 0x0024},
    {"percent", 0x0025},
    {"ampersand", 0x0026},
    {"quotesingle", 0x0027},
    {"parenleft", 0x0028},
    {"parenright", 0x0029},
    {"asterisk", 0x002A},
    {"plus", 0x002B},
    {"comma", 0x002C},
    {"hyphen", 0x002D},
    {"period", 0x002E},
    {"slash", 0x002F},
    {"zero", 0x0030},
    {"one", 0x0031},
    {"two", 0x0032},
    {"three", 0x0033},
    {"four", 0x0034},
    {"five", 0x0035},
    {"six", 0x0036},
    {"seven", 0x0037},
    {"eight", 0x0038},
    {"nine", 0x0039},
    {"colon", 0x003A},
    {"semicolon", 0x003B},
    {"less", 0x003C},
    {"equal", 0x003D},
    {"greater", 0x003E},
    {"question", 0x003F},
    {"at", 0x0040},
    {"bracketleft", 0x005B},
    {"backslash", 0x005C},
    {"bracketright", 0x005D},
    {"asciicircum", 0x005E},
    {"underscore", 0x005F},
    {"grave", 0x0060},
    {"braceleft", 0x007B},
    {"bar", 0x007C},
    {"braceright", 0x007D},
    {"asciitilde", 0x007E},
    // 0xA1..0xFF without 0xAD and the superior digits 0xB2, 0xB3, 0xB9.
    {"exclamdown", 0x00A1},
    {"cent", 0x00A2},
    {"sterling", 0x00A3},
    {"currency", 0x00A4},
    {"yen", 0x00A5},
    {"brokenbar", 0x00A6},
    {"section", 0x00A7},
    {"dieresis", 0x00A8},
    {"copyright", 0x00A9},
    {"ordfeminine", 0x00AA},
    {"guillemotleft", 0x00AB},
    {"logicalnot", 0x00AC},
    {"registered", 0x00AE},
    {"macron", 0x00AF},
    {"degree", 0x00B0},
    {"plusminus", 0x00B1},
    {"acute", 0x00B4},
    {"mu", 0x00B5},
    {"paragraph", 0x00B6},
    {"periodcentered", 0x00B7},
    {"cedilla", 0x00B8},
    {"ordmasculine", 0x00BA},
    {"guillemotright", 0x00BB},
    {"onequarter", 0x00BC},
    {"onehalf", 0x00BD},
    {"threequarters", 0x00BE},
    {"questiondown", 0x00BF},
    {"Agrave", 0x00C0},
    {"Aacute", 0x00C1},
    {"Acircumflex", 0x00C2},
    {"Atilde", 0x00C3},
    {"Adieresis", 0x00C4},
    {"Aring", 0x00C5},
    {"AE", 0x00C6},
    {"Ccedilla", 0x00C7},
    {"Egrave", 0x00C8},
    {"Eacute", 0x00C9},
    {"Ecircumflex", 0x00CA},
    {"Edieresis", 0x00CB},
    {"Igrave", 0x00CC},
    {"Iacute", 0x00CD},
    {"Icircumflex", 0x00CE},
    {"Idieresis", 0x00CF},
    {"Eth", 0x00D0},
    {"Ntilde", 0x00D1},
    {"Ograve", 0x00D2},
    {"Oacute", 0x00D3},
    {"Ocircumflex", 0x00D4},
    {"Otilde", 0x00D5},
    {"Odieresis", 0x00D6},
    {"multiply", 0x00D7},
    {"Oslash", 0x00D8},
    {"Ugrave", 0x00D9},
    {"Uacute", 0x00DA},
    {"Ucircumflex", 0x00DB},
    {"Udieresis", 0x00DC},
    {"Yacute", 0x00DD},
    {"Thorn", 0x00DE},
    {"germandbls", 0x00DF},
    {"agrave", 0x00E0},
    {"aacute", 0x00E1},
    {"acircumflex", 0x00E2},
    {"atilde", 0x00E3},
    {"adieresis", 0x00E4},
    {"aring", 0x00E5},
    {"ae", 0x00E6},
    {"ccedilla", 0x00E7},
    {"egrave", 0x00E8},
    {"eacute", 0x00E9},
    {"ecircumflex", 0x00EA},
    {"edieresis", 0x00EB},
    {"igrave", 0x00EC},
    {"iacute", 0x00ED},
    {"icircumflex", 0x00EE},
    {"idieresis", 0x00EF},
    {"eth", 0x00F0},
    {"ntilde", 0x00F1},
    {"ograve", 0x00F2},
    {"oacute", 0x00F3},
    {"ocircumflex", 0x00F4},
    {"otilde", 0x00F5},
    {"odieresis", 0x00F6},
    {"divide", 0x00F7},
    {"oslash", 0x00F8},
    {"ugrave", 0x00F9},
    {"uacute", 0x00FA},
    {"ucircumflex", 0x00FB},
    {"udieresis", 0x00FC},
    {"yacute", 0x00FD},
    {"thorn", 0x00FE},
    {"ydieresis", 0x00FF},
    // The 27 names of 0x80..0x9F.
    {"Euro", 0x20AC},
    {"quotesinglbase", 0x201A},
    {"florin", 0x0192},
    {"quotedblbase", 0x201E},
    {"ellipsis", 0x2026},
    {"dagger", 0x2020},
    {"daggerdbl", 0x2021},
    {"circumflex", 0x02C6},
    {"perthousand", 0x2030},
    {"Scaron", 0x0160},
    {"guilsinglleft", 0x2039},
    {"OE", 0x0152},
    {"Zcaron", 0x017D},
    {"quoteleft", 0x2018},
    {"quoteright", 0x2019},
    {"quotedblleft", 0x201C},
    {"quotedblright", 0x201D},
    {"bullet", 0x2022},
    {"endash", 0x2013},
    {"emdash", 0x2014},
    {"tilde", 0x02DC},
    {"trademark", 0x2122},
    {"scaron", 0x0161},
    {"guilsinglright", 0x203A},
    {"oe", 0x0153},
    {"zcaron", 0x017E},
    {"Ydieresis", 0x0178},
    // Ligatures and aliases that Differences arrays use.
    {"fi", 0xFB01},
    {"fl", 0xFB02},
    {"minus", 0x2212},
    {"nbspace", 0x00A0},
    {"sfthyphen", 0x00AD},
    {"quotedblbase2", 0x201E},
};

// The static is filled by the first call, and the language makes that initialisation safe between
// threads. Its keys are views of the string literals in kGlyphNames, which live as long as the
// program, so nothing is copied and no key can dangle.
const std::unordered_map<std::string_view, uint16_t>& GlyphNameMap() {
    static const std::unordered_map<std::string_view, uint16_t> map = [] {
        std::unordered_map<std::string_view, uint16_t> m;
        m.max_load_factor(1.0f);
        // With emplace the first row of a repeated name would win and later ones would be dropped
        // silently.
        for (const GlyphNamePair& p : kGlyphNames) m.emplace(p.name, p.unicode);
        return m;
    }();
    return map;
}

// The whole standard glyph list, sorted bytewise by name.
constexpr GlyphNamePair kGlyphList[] = {
#include "fonts/glyph_list_data.inc"
};
// GlyphNameToText finds names by binary search, which misses entries in an unsorted list, so a
// wrong order stops the build. The order is by byte value: capitals come before small letters,
// "Zcaron" before "acute".
static_assert(std::is_sorted(std::begin(kGlyphList), std::end(kGlyphList),
                             [](const GlyphNamePair& a, const GlyphNamePair& b) { return a.name < b.name; }));

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// The span views a constant array, so callers may keep it for the life of the program.
std::span<const GlyphNamePair> GlyphNameTable() { return kGlyphNames; }

// Works from the left, multiplying by 16 for each digit. HexVal("uni20AC", 4, 4) skips three
// characters and reads 2, 0, A, C as 2, 32, 522, 8364, which is 0x20AC.
int32_t HexVal(std::string_view s, int32_t first, int32_t count) {
    // Tested before the position, so a count of 0 gives 0 even when first is out of range.
    if (count <= 0) return 0;
    // Seven digits are the most that always fit in the result.
    if (first < 1 || count > 7) return -1;
    const size_t start = static_cast<size_t>(first) - 1;
    // The first test must come before the subtraction, which would wrap round to a huge unsigned
    // number if start lay past the end.
    if (start > s.size() || s.size() - start < static_cast<size_t>(count)) return -1;
    int32_t v = 0;
    for (char c : s.substr(start, static_cast<size_t>(count))) {
        int32_t d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return -1;
        // Seven digits reach at most 0x0FFFFFFF, so this cannot overflow; an eighth could.
        v = v * 16 + d;
    }
    return v;
}

// The order of the tests matters: forms that spell their value come before the map, and a form
// that fails to parse falls through to it instead of ending the search.
uint32_t GlyphNameToUnicode(std::string_view name) {
    if (name.empty()) return 0;
    // A dot in first place is kept, so ".notdef" stays whole instead of becoming an empty name.
    if (const size_t dot = name.find('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    // Exactly four digits are taken: "uni0041" gives 0x41, while the longer "uni00410042" matches
    // neither this form nor the next. A value of 0 counts as no result.
    if (name.size() == 7 && name.starts_with("uni")) {
        if (const int32_t v = HexVal(name, 4, 4); v > 0) return static_cast<uint32_t>(v);
    }
    if (name.size() == 1 && IsAsciiLetter(name[0])) return static_cast<unsigned char>(name[0]);
    // Ordinary names also come through here. "uacute" has six characters, but HexVal stops at the
    // second "u" and returns -1, which passes both tests below and leaves the name to the map,
    // where it is 0x00FA.
    if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
        const int32_t v = HexVal(name, 2, static_cast<int32_t>(name.size()) - 1);
        // Beyond the last code point a value would become a broken
        // surrogate pair in extracted text: such a name is no character.
        if (v > 0x10FFFF) return 0;
        if (v > 0) return static_cast<uint32_t>(v);
    }
    // The lookup respects letter case: "Eth" is 0x00D0 and "eth" is 0x00F0.
    const auto& map = GlyphNameMap();
    const auto it = map.find(name);
    return it == map.end() ? 0 : it->second;
}

uint32_t GlyphNameToText(std::string_view name) {
    // A direct value wins over the list, so text and drawing agree on each name that both can
    // read.
    if (const uint32_t direct = GlyphNameToUnicode(name); direct != 0) return direct;
    // The suffix has to be cut again, because GlyphNameToUnicode shortened only its own copy of
    // the view.
    if (const size_t dot = name.find('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    const auto* end = std::end(kGlyphList);
    const auto* it = std::lower_bound(std::begin(kGlyphList), end, name,
                                      [](const GlyphNamePair& p, std::string_view n) { return p.name < n; });
    // lower_bound stops at the first name not less than the one sought, which may be a different
    // name or the end, hence both tests.
    return it != end && it->name == name ? it->unicode : 0;
}

}  // namespace zorva
