#pragma once

// Colour values of SVG paint: the CSS named colours, hex forms with and
// without alpha, rgb()/rgba() and hsl()/hsla() in their comma and blank
// forms, transparent and currentColor.

#include <string_view>

namespace zorva {

struct SvgColor {
    double r = 0, g = 0, b = 0;
    double a = 1;  // multiplies the opacity of whatever the colour paints
};

enum class SvgColorKind {
    Color,         // `color` holds it
    None,          // "none" or empty text
    CurrentColor,  // the inherited "color" property decides
    Invalid,       // not a colour: the declaration is ignored
};

SvgColorKind ParseSvgColor(std::string_view text, SvgColor& color);

}  // namespace zorva
