#pragma once

// Value readers of the SVG converter: lengths and opacities. Colours are
// read by svg_colours.h, transform lists by SvgConverter::ParseTransform
// (svg_converter.h).

#include <string_view>

namespace zorva {

// What relative lengths of the element being drawn resolve against: the
// viewport for percentages, the element's font size for em and ex.
struct SvgLengthBase {
    double width = 100;
    double height = 100;
    double fontSize = 12;
};

// Makes `base` the one relative lengths resolve against on this thread
// until the scope ends (scopes nest, as the walk does).
class SvgLengthScope {
public:
    explicit SvgLengthScope(const SvgLengthBase& base);
    ~SvgLengthScope();
    SvgLengthScope(const SvgLengthScope&) = delete;
    SvgLengthScope& operator=(const SvgLengthScope&) = delete;

private:
    const SvgLengthBase* saved_;
};

// The base set by the innermost scope, or the defaults outside any.
const SvgLengthBase& CurrentLengthBase();

// What a percentage of the length attribute `name` is taken of: the
// viewport's width for horizontal ones, its height for vertical ones and
// its normalised diagonal, sqrt((w^2 + h^2) / 2), for the rest.
double PercentBaseOf(std::string_view name);

// A length in user units (96 per inch; em and ex from the current base's
// font size); a negative `percentBase` refuses percentages. `value` is 0 on
// failure.
bool TryParseLength(std::string_view text, double percentBase, double& value);

// An opacity: a number or a percentage, clamped to 0..1. False, and `value`
// untouched, for anything else.
bool TryParseOpacity(std::string_view text, double& value);

}  // namespace zorva
