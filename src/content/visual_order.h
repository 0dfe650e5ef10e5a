#pragma once

// Right-to-left text drawn in visual order (letters left to right as they
// stand on the page) turned into reading order, line by line.

#include <string>

namespace zorva {

// Each line of text (lines end at U+000A) in logical order. A line with
// more right-to-left letters (Hebrew, Arabic and their neighbours) than
// left-to-right ones reads from its right end, its Latin and number runs
// kept left to right; any other line keeps its order but for its
// right-to-left runs (with the numbers and blanks between their letters),
// each read from its right end. Lines without right-to-left letters come
// back unchanged, and so does the text's length.
std::u16string VisualToLogicalLines(const std::u16string& text);

}  // namespace zorva
