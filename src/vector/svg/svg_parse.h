#pragma once

// The converter's own small reader of SVG text: a flat element list with
// index-based children, attribute lookup by plain search in a start tag, and
// the tokenizer of number lists and path data. It works on bytes and decodes
// no entities.

#include <string>
#include <string_view>
#include <vector>

namespace zorva {

struct SvgNode {
    std::string tagName;   // lower case, namespace prefix dropped
    std::string startTag;  // from '<' to '>' inclusive
    std::vector<int> childIndexes;
    std::string charData;  // character data directly inside, concatenated raw
    int parentIndex = -1;
};

// Start tags longer than this are left out of the drawing (their element
// stays in the tree, with no name and no attributes, so that its children
// keep their places): no real drawing holds megabytes of path data, points
// or transforms in one element, and each would cost seconds to draw.
inline constexpr size_t kMaxSvgStartTagBytes = size_t{8} << 20;

// Parses from the 1-based position `start` (the '<' of the root element).
// The parse is iterative, so nesting depth costs no stack. `tooLong`, when
// given, tells whether a start tag was left out for its length.
std::vector<SvgNode> ParseSvgTree(std::string_view text, size_t start, bool* tooLong = nullptr);

// True when `name` is present in the start tag (also with an empty value).
bool GetAttr(std::string_view startTag, std::string_view name, std::string& value);

// Numbers and command letters; `commands` holds one entry per token, 0 for a
// number and the letter for a command.
void ParseNums(std::string_view text, std::vector<double>& numbers, std::string& commands);

// A length attribute in user units, or `def`: units, em and ex, and
// percentages of the current length base's viewport (svg_values.h).
double AttrF(std::string_view startTag, std::string_view name, double def);

// Elements never drawn where they stand.
bool IsSvgDefTag(std::string_view tagName);

}  // namespace zorva
