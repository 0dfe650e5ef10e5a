#pragma once

// Cutting a bare CFF program (an OpenType "CFF " table) down to the glyphs a
// document uses. The rebuilding subsetter reads the charstrings and carries
// only the subroutines the kept glyphs reach; the three after it copy the
// front of the program byte for byte with every subroutine, rebuild the rest
// behind it and patch moved offsets in place in their existing operand
// encoding, so no DICT changes length. Every subsetter returns an empty
// string when it does not apply or the program is damaged.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorva {

// Any program: rebuilt from its parts around the kept glyphs, with the
// global and local subroutines they call (directly or through others)
// renumbered, or expanded into the charstrings when that is smaller.
// CID-keyed programs are renumbered as CompactCFFCID does and keep only the
// font DICTs their kept glyphs use; name-keyed ones keep their ids as
// SubsetCFFSimple does. Empty for a charstring whose subroutine numbers are
// computed rather than written out, or any damage.
std::string RebuildCFFSubset(std::string_view cff, const std::vector<uint16_t>& glyphs);
// The glyph of the source program that shows a CID.
struct CFFCIDGlyph {
    uint16_t cid = 0;
    uint16_t glyph = 0;
};
// Any program rebuilt as RebuildCFFSubset does, as a CID-keyed program of
// the named collection carrying each listed glyph under its CID (CID 0 is
// glyph 0; a CID listed twice keeps its first glyph): readers find a CID's
// glyph through the charset, so the subset needs no map of its own. A
// name-keyed program gains the ROS, one font DICT holding its Private DICT
// and an FDSelect.
std::string RebuildCFFSubsetAsCID(std::string_view cff, const std::vector<CFFCIDGlyph>& glyphs,
                                  std::string_view registry, std::string_view ordering, int32_t supplement);
// CID-keyed programs, glyphs renumbered densely in ascending old id order.
// Each kept glyph's CID becomes its old glyph id, because text shows glyph
// ids as CIDs; every kept glyph keeps its font DICT.
std::string CompactCFFCID(std::string_view cff, const std::vector<uint16_t>& glyphs);
// CID-keyed programs whose CIDs equal their glyph ids; ids stay, glyphs not
// kept become an empty charstring.
std::string SubsetCFFCID(std::string_view cff, const std::vector<uint16_t>& glyphs);
// Name-keyed programs; ids stay, glyphs not kept become an empty charstring.
std::string SubsetCFFSimple(std::string_view cff, const std::vector<uint16_t>& glyphs);

// The structure readers and writers the subsetters share. Positions are
// 0-based byte offsets into the whole program. Charsets and FDSelects are
// read with the parser's readers (fonts/cff_parser.h).
namespace cffsubset {

struct Range {
    size_t start = 0;
    size_t end = 0;
};

// Objects of the INDEX at pos and the position after it; false on damage.
bool ReadIndex(std::string_view data, size_t pos, std::vector<Range>& objects, size_t& after);

// The glyphs with the base and accent glyphs of every accented one (an
// endchar with accent operands, also inside subroutines) of a name-keyed
// program; the glyphs as given for any other program.
std::vector<uint16_t> WithAccentParts(std::string_view cff, const std::vector<uint16_t>& glyphs);

// Operands of one DICT operator, integers as they stand (a real reads 0).
struct DictOperator {
    std::vector<int32_t> operands;
};
using Dict = std::unordered_map<int, DictOperator>;

// Operator keys: 0..21 as they stand, 1200 + b for the escape 12 b.
constexpr int kOpCharset = 15;
constexpr int kOpEncoding = 16;
constexpr int kOpCharStrings = 17;
constexpr int kOpPrivate = 18;
constexpr int kOpSubrs = 19;
constexpr int kOpROS = 1230;
constexpr int kOpFDArray = 1236;
constexpr int kOpFDSelect = 1237;

// The DICT in [start, end); a later operator replaces an earlier one. False
// when the range lies outside the data or an operand runs past its end.
bool ScanDict(std::string_view data, size_t start, size_t end, Dict& out);
// First operand of op, 0 when absent or without operands.
int32_t GetOp(const Dict& dict, int op);
// Position and width code (1, 2, 3 or 5 bytes, -1 for a real) of the operand
// directly before the last occurrence of op in [start, end); false when op
// is absent, has no operand there or a token runs past the end.
bool FindOffsetOp(std::string_view data, size_t start, size_t end, int op, size_t& pos, int& width);
std::string WriteIndex(const std::vector<std::string_view>& objects);
// One operator of a DICT: its operands start at start, and the operator
// itself ends at end.
struct DictEntry {
    int op = 0;
    size_t start = 0;
    size_t end = 0;
};
// The DICT in [start, end) in file order; false as ScanDict.
bool DictEntries(std::string_view data, size_t start, size_t end, std::vector<DictEntry>& out);
// True when value can be written in an operand of that width code.
bool FitsWidth(int width, int64_t value);
// Rewrites the operand at pos in place; other width codes write nothing.
void PatchOff(std::string& data, size_t pos, int width, int32_t value);

}  // namespace cffsubset

}  // namespace zorva
