/*
 * Turns the text of an SVG paint value into red, green, blue and alpha fractions between 0 and 1.
 * ParseSvgColor sorts the text by form: a leading "#" goes to the hex parser, a few keywords are
 * answered at once, text with a parenthesis goes to the function parser, and whatever is left is
 * looked up in the name table. The helpers report failure by returning false and write the colour
 * only once the whole text has parsed, so a caller's colour is untouched unless the result is
 * Color. No state is kept between calls.
 */
#include "vector/svg/svg_colours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/strings.h"

namespace zorva {

namespace {

// A name in lower case, as the lookup key is, with its colour packed as 0xRRGGBB.
struct NamedColor {
    std::string_view name;
    uint32_t rgb;
};

// Sorted by name (byte order) for a binary search.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// The value 0 to 15 of a hex digit in either case, or -1, which makes ParseHex reject the whole
// text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

double Clamp01(double v) { return v > 1 ? 1 : (v > 0 ? v : 0); }  // NaN gives 0

// Takes the digits without their "#". Three or six digits give an opaque colour; a fourth digit or
// a fourth pair is the alpha.
bool ParseHex(std::string_view digits, SvgColor& color) {
    const size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    int v[8] = {};
    for (size_t i = 0; i < n; ++i) {
        v[i] = HexDigit(digits[i]);
        if (v[i] < 0) return false;
    }
    // Alpha starts at 1 because the forms without it leave the fourth channel alone.
    double channel[4] = {0, 0, 0, 1};
    if (n <= 4) {
        // A single digit stands for itself doubled, and 17 * v equals 16 * v + v: "a" is 10,
        // giving 170, the same as "aa".
        for (size_t i = 0; i < n; ++i) channel[i] = 17 * v[i] / 255.0;
    } else {
        for (size_t i = 0; i < n / 2; ++i) channel[i] = (16 * v[2 * i] + v[2 * i + 1]) / 255.0;
    }
    color = {channel[0], channel[1], channel[2], channel[3]};
    return true;
}

// A number, or a percentage scaled so that 100% gives `percentScale`.
bool ParseComponent(std::string_view text, double percentScale, double& value, bool& percent) {
    const std::string t = dstr::Trim(text);
    percent = !t.empty() && t.back() == '%';
    const std::string_view number =
        percent ? std::string_view(t).substr(0, t.size() - 1) : std::string_view(t);
    // Infinity and NaN are refused here, so the arithmetic of the callers starts from finite
    // numbers.
    if (!TryStrToFloatInv(number, value) || !std::isfinite(value)) return false;
    // "50%" gives 127.5 at a scale of 255 and 0.5 at a scale of 1. A plain number is not scaled.
    if (percent) value = value / 100 * percentScale;
    return true;
}

// A hue in degrees: a plain number or one with a deg, rad, grad or turn unit.
bool ParseHue(std::string_view text, double& degrees) {
    // Lower case lets the unit match however it is written.
    std::string t = AnsiLowerCase(dstr::Trim(text));
    double scale = 1;
    // "grad" has to come before "rad": "100grad" ends in both, and the first match wins. It gives
    // 100 * 0.9 = 90 degrees, as "0.25turn" does with its factor of 360.
    static constexpr std::pair<std::string_view, double> kUnits[] = {
        {"grad", 0.9}, {"turn", 360}, {"deg", 1}, {"rad", 57.29577951308232}};
    for (const auto& [unit, factor] : kUnits) {
        // The text must be longer than the unit, so that something is left to read as the number.
        if (t.size() > unit.size() && t.compare(t.size() - unit.size(), unit.size(), unit) == 0) {
            t.resize(t.size() - unit.size());
            scale = factor;
            break;
        }
    }
    if (!TryStrToFloatInv(t, degrees) || !std::isfinite(degrees)) return false;
    degrees *= scale;
    return true;
}

// One channel of an HSL colour, with h in turns. Over a turn the channel climbs from m1 to m2 in
// the first sixth, stays at m2 up to the half, falls back by two thirds and rests at m1. The
// caller shifts a hue in 0 to 1 by at most a third either way, so wrapping once is enough.
double HueChannel(double m1, double m2, double h) {
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (h * 6 < 1) return m1 + (m2 - m1) * h * 6;
    if (h * 2 < 1) return m2;
    if (h * 3 < 2) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
    return m1;
}

// The arguments of a colour function: comma-separated, or blank-separated
// with the alpha after a "/".
bool SplitArguments(std::string_view inner, std::vector<std::string>& args) {
    args.clear();
    // One comma anywhere selects the comma form, in which a "/" does not separate anything.
    if (inner.find(',') != std::string_view::npos) {
        args = dstr::Split(inner, ",", false);
        for (std::string& a : args) a = dstr::Trim(a);
    } else {
        const size_t slash = inner.find('/');
        args = dstr::Split(inner.substr(0, slash), " \t\r\n", true);
        if (slash != std::string_view::npos) {
            // The alpha may only follow exactly three components; without this test two components
            // and an alpha would pass as three.
            if (args.size() != 3) return false;
            args.push_back(dstr::Trim(inner.substr(slash + 1)));
        }
    }
    // An empty part fails the whole list, as in "1 2 3 /", where the alpha is missing after the
    // slash.
    for (const std::string& a : args)
        if (a.empty()) return false;
    return args.size() == 3 || args.size() == 4;
}

// Expects a lower-case name that the caller has already limited to the four known ones: whatever
// is not rgb or rgba is read as HSL. The forms with and without the "a" are treated alike, so the
// alpha is optional in both and defaults to 1.
bool ParseFunction(std::string_view name, std::string_view inner, SvgColor& color) {
    std::vector<std::string> args;
    if (!SplitArguments(inner, args)) return false;
    double alpha = 1;
    bool percent = false;
    if (args.size() == 4 && !ParseComponent(args[3], 1, alpha, percent)) return false;
    if (name == "rgb" || name == "rgba") {
        double c[3];
        // Numbers and percentages both arrive on the 0 to 255 scale and may be mixed; values
        // outside it are clamped below, so 300 paints as 255.
        for (int i = 0; i < 3; ++i)
            if (!ParseComponent(args[static_cast<size_t>(i)], 255, c[i], percent)) return false;
        color = {Clamp01(c[0] / 255), Clamp01(c[1] / 255), Clamp01(c[2] / 255), Clamp01(alpha)};
        return true;
    }
    double hue = 0, s = 0, l = 0;
    if (!ParseHue(args[0], hue) || !ParseComponent(args[1], 1, s, percent) ||
        !ParseComponent(args[2], 1, l, percent))
        return false;
    // Taking off whole turns with floor also brings negative hues into range: -90 becomes 270,
    // which is 0.75 of a turn.
    const double h = (hue - 360 * std::floor(hue / 360)) / 360;
    s = Clamp01(s);
    l = Clamp01(l);
    // m2 is the highest channel and m1 the lowest, with the lightness halfway between. For
    // hsl(120, 100%, 50%) they are 1 and 0; green is sampled at a third of a turn and gets 1,
    // while red and blue sit at the ends of their slopes and get 0.
    const double m2 = l <= 0.5 ? l * (s + 1) : l + s - l * s;
    const double m1 = l * 2 - m2;
    color = {HueChannel(m1, m2, h + 1.0 / 3), HueChannel(m1, m2, h), HueChannel(m1, m2, h - 1.0 / 3),
             Clamp01(alpha)};
    return true;
}

}  // namespace

SvgColorKind ParseSvgColor(std::string_view text, SvgColor& color) {
    const std::string t = dstr::Trim(text);
    if (t.empty()) return SvgColorKind::None;
    if (t[0] == '#') {
        // An ICC colour may follow the fallback, after a blank.
        const size_t end = std::min(t.find_first_of(" \t\r\n"), t.size());
        // The "#" is left out of the digits: in "#fff" followed by a blank, end is 4 and three
        // digits are passed on.
        return ParseHex(std::string_view(t).substr(1, end - 1), color) ? SvgColorKind::Color
                                                                       : SvgColorKind::Invalid;
    }
    // From here on keywords, function names, units and colour names are compared in lower case,
    // which makes them case-insensitive.
    const std::string lower = AnsiLowerCase(t);
    if (lower == "none") return SvgColorKind::None;
    if (lower == "currentcolor") return SvgColorKind::CurrentColor;
    if (lower == "transparent") {
        // A colour with zero alpha, which callers can tell apart from "none".
        color = {0, 0, 0, 0};
        return SvgColorKind::Color;
    }
    const size_t open = lower.find('(');
    if (open != std::string::npos) {
        // Text after the closing parenthesis is ignored, while a missing one makes the value
        // invalid.
        const size_t close = lower.find(')', open);
        if (close == std::string::npos) return SvgColorKind::Invalid;
        const std::string name = dstr::Trim(std::string_view(lower).substr(0, open));
        if (name != "rgb" && name != "rgba" && name != "hsl" && name != "hsla") return SvgColorKind::Invalid;
        return ParseFunction(name, std::string_view(lower).substr(open + 1, close - open - 1), color)
                   ? SvgColorKind::Color
                   : SvgColorKind::Invalid;
    }
    // The binary search relies on the table's order: an entry added out of place could make itself
    // or others impossible to find.
    const auto found =
        std::lower_bound(std::begin(kNamedColors), std::end(kNamedColors), lower,
                         [](const NamedColor& c, const std::string& key) { return c.name < key; });
    // lower_bound stops at the first name not below the key, which may be a different name or the
    // end, so equality is tested separately.
    if (found == std::end(kNamedColors) || found->name != lower) return SvgColorKind::Invalid;
    // Unpacks the bytes from the top: orange, 0xffa500, gives 255, 165 and 0, each divided by 255.
    color = {((found->rgb >> 16) & 0xff) / 255.0, ((found->rgb >> 8) & 0xff) / 255.0,
             (found->rgb & 0xff) / 255.0, 1};
    return SvgColorKind::Color;
}

}  // namespace zorva
