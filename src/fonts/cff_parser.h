#pragma once

// Reading a Compact Font Format program (bare, or inside an OpenType
// wrapper) into what drawing its glyphs needs: the charstrings, the global
// and local subroutines, the widths, the FontMatrix scale and the ways from
// a code, a glyph name or a CID to a glyph id. Nothing here writes CFF.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// One font DICT of a CID-keyed program.
struct CFFFDEntry {
    std::vector<std::string> localSubrs;
    double defaultWidthX = 0;
    double nominalWidthX = 0;
    double fontScale = 1.0;
};

struct CFFReadFont {
    bool ok = false;  // set last, when the whole parse succeeded
    std::vector<std::string> charStrings;
    std::vector<std::string> globalSubrs;
    std::vector<std::string> localSubrs;
    std::vector<std::string> glyphNames;               // name-keyed programs only
    std::array<int32_t, 256> encoding = NoEncoding();  // glyph id per code, -1 = none
    double defaultWidthX = 0;
    double nominalWidthX = 0;
    double fontScale = 1.0;  // charstring units to 1/1000 em
    // The top DICT's FontMatrix of a name-keyed program (the default when
    // it has none or a short one).
    std::array<double, 6> fontMatrix{0.001, 0, 0, 0.001, 0, 0};
    bool isCID = false;
    std::vector<int32_t> gidToCid;
    std::vector<int32_t> cidToGid;  // -1 where a CID has no glyph
    std::vector<uint8_t> fdSelect;  // empty: every glyph uses font DICT 0
    std::vector<CFFFDEntry> fdArray;

    static std::array<int32_t, 256> NoEncoding() {
        std::array<int32_t, 256> e{};
        e.fill(-1);
        return e;
    }
};

// One decoded DICT entry; a DICT is a vector of them in file order.
struct CFFDictPair {
    int32_t op = 0;  // b0, or 1200 + b1 for the escape 12 b1
    std::vector<double> operands;
};

// Name-keyed programs; false for CID-keyed or unusable ones.
bool CFFParseFont(std::string_view program, CFFReadFont& font);
// CID-keyed programs; false for name-keyed or unusable ones.
bool CFFParseCIDFont(std::string_view program, CFFReadFont& font);
// First glyph with that name; -1 for an empty name or no match.
int32_t CFFGIDForName(const CFFReadFont& font, std::string_view name);
// Glyph of a CID (the lowest when several carry it); -1 when none.
int32_t CFFGIDForCID(const CFFReadFont& font, int32_t cid);

// The pieces of the parse, for callers that read DICTs and tables alone.
void ParseDict(std::string_view dict, std::vector<CFFDictPair>& out);
std::vector<double> DictGet(const std::vector<CFFDictPair>& dict, int32_t op, const std::vector<double>& def);
double Dict1(const std::vector<CFFDictPair>& dict, int32_t op, double def);
// SID (name-keyed) or CID (CID-keyed) per glyph from the charset at a
// 0-based offset; offset 0 is the identity charset. False for the other
// predefined charsets, an offset outside the data, an unknown format or a
// table cut short; values not read stay 0.
bool CFFReadCharset(std::string_view data, int64_t offset, int64_t glyphs, std::vector<int32_t>& values);
// Font DICT index per glyph from the FDSelect at a 0-based offset; false
// when the table is damaged or names a font DICT at or past fdCount.
bool ReadFDSelect(std::string_view data, int64_t offset, int64_t glyphs, size_t fdCount,
                  std::vector<uint8_t>& out);
// Fills font.encoding (and needs font.glyphNames) from the Encoding offset.
bool CFFReadEncoding(std::string_view data, int64_t offset, int64_t glyphs,
                     const std::vector<std::string>& strings, CFFReadFont& font);

}  // namespace zorva
