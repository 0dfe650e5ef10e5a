#pragma once

// Value readers of the SVG converter: paint colours and lengths. Transform
// lists are read by SvgConverter::ParseTransform (svg_converter.h).

#include <string_view>

namespace zorva {

// True for a colour or for none (empty text, "none"); the colour outputs are
// written only for a colour.
bool ParseColor(std::string_view text, double& r, double& g, double& b, bool& none);

// A length in user units (96 per inch); a negative `percentBase` refuses
// percentages. `value` is 0 on failure.
bool TryParseLength(std::string_view text, double percentBase, double& value);

}  // namespace zorva
