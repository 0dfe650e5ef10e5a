/*
 * Converts SVG lengths, opacities and transform lists into numbers and matrices. Relative lengths
 * depend on a per-thread current base, which SvgLengthScope installs and later restores;
 * PercentBaseOf and TryParseLength read it through CurrentLengthBase. A scope therefore has to be
 * alive while an element's lengths are read, or the default base applies. Transform lists use
 * ParseNums for their arguments and do not depend on the base.
 */
#include "vector/svg/svg_values.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "vector/svg/svg_converter.h"
#include "vector/svg/svg_parse.h"

namespace zorva {

namespace {

// The factor is the number of user units in one unit.
struct LengthUnit {
    std::string_view unit;
    double factor;
};

// All entries follow from 96 user units to the inch: 72pt, 6pc and 25.4mm each come to 96.
constexpr LengthUnit kLengthUnits[] = {
    {"px", 1}, {"pt", 4.0 / 3.0}, {"pc", 16}, {"mm", 96 / 25.4}, {"cm", 96 / 2.54}, {"in", 96},
};

constexpr double kPi = 3.141592653589793;

}  // namespace

namespace {
// The base of the element being drawn: the length readers are free
// functions called from every writer, so the walk sets it, not each caller.
thread_local const SvgLengthBase* currentLengthBase = nullptr;
}  // namespace

// Only the address is kept, so base must outlive the scope. The previous pointer is saved before
// it is replaced, which lets scopes nest as long as they end in reverse order.
SvgLengthScope::SvgLengthScope(const SvgLengthBase& base) : saved_(currentLengthBase) {
    currentLengthBase = &base;
}

SvgLengthScope::~SvgLengthScope() { currentLengthBase = saved_; }

const SvgLengthBase& CurrentLengthBase() {
    static const SvgLengthBase kDefault;
    return currentLengthBase ? *currentLengthBase : kDefault;
}

// Names are compared with exact case. Those in neither list, such as "r", use the root mean square
// of both sides: 700 by 100 gives sqrt((490000 + 10000) / 2) = 500.
double PercentBaseOf(std::string_view name) {
    static constexpr std::string_view kHorizontal[] = {"x",  "x1",    "x2",   "cx",          "rx",
                                                       "dx", "width", "refX", "markerWidth", "fx"};
    static constexpr std::string_view kVertical[] = {"y",  "y1",     "y2",   "cy",           "ry",
                                                     "dy", "height", "refY", "markerHeight", "fy"};
    const SvgLengthBase& base = CurrentLengthBase();
    for (std::string_view n : kHorizontal)
        if (n == name) return base.width;
    for (std::string_view n : kVertical)
        if (n == name) return base.height;
    return std::sqrt((base.width * base.width + base.height * base.height) * 0.5);
}

// Sets value to 0 at once, so a failed parse overwrites what the caller had there.
bool TryParseLength(std::string_view text, double percentBase, double& value) {
    value = 0;
    const std::string t = dstr::Trim(text);
    if (t.empty()) return false;
    double number = 0;
    if (t.back() == '%') {
        // A negative base is how a caller refuses percentages.
        if (percentBase < 0) return false;
        if (!TryStrToFloatInv(std::string_view(t).substr(0, t.size() - 1), number)) return false;
        value = number / 100 * percentBase;
        return true;
    }
    double factor = 1;
    std::string numberText = t;
    // The length check keeps size() - 2 from wrapping around; a single character can only be a
    // bare number.
    if (t.size() >= 2) {
        const std::string_view tail = std::string_view(t).substr(t.size() - 2);
        if (tail == "em" || tail == "ex") {
            // At a font size of 16, "2em" gives 32 and "1ex" gives 8. Neither unit is in the
            // table, so the loop below leaves this factor alone.
            factor = CurrentLengthBase().fontSize * (tail == "ex" ? 0.5 : 1);
            numberText = dstr::Trim(std::string_view(t).substr(0, t.size() - 2));
        }
        for (const LengthUnit& u : kLengthUnits) {
            if (tail == u.unit) {
                factor = u.factor;
                numberText = dstr::Trim(std::string_view(t).substr(0, t.size() - 2));
                break;
            }
        }
    }
    if (!TryStrToFloatInv(numberText, number)) return false;
    value = factor * number;
    return true;
}

// Accepts a number or a percentage and clamps it to 0 to 1: "50%" gives 0.5 and "150%" gives 1. On
// failure value is left unchanged.
bool TryParseOpacity(std::string_view text, double& value) {
    const std::string t = dstr::Trim(text);
    const bool percent = !t.empty() && t.back() == '%';
    double v = 0;
    if (!TryStrToFloatInv(percent ? std::string_view(t).substr(0, t.size() - 1) : std::string_view(t), v))
        return false;
    if (percent) v /= 100;
    value = v > 1 ? 1 : (v > 0 ? v : 0);  // NaN gives 0
    return true;
}

// Reads one name and its bracketed numbers per round and folds them into m. Text that breaks off
// before a complete bracket pair ends the list, and the transforms gathered until then are kept.
SvgMatrix SvgConverter::ParseTransform(std::string_view text) {
    SvgMatrix m = kSvgIdentity;
    const size_t n = text.size();
    size_t pos = 0;
    std::vector<double> p;
    std::string commands;
    while (pos < n) {
        while (pos < n && !((text[pos] >= 'A' && text[pos] <= 'Z') || (text[pos] >= 'a' && text[pos] <= 'z')))
            ++pos;
        if (pos >= n) return m;
        const size_t nameStart = pos;
        while (pos < n && ((text[pos] >= 'A' && text[pos] <= 'Z') || (text[pos] >= 'a' && text[pos] <= 'z')))
            ++pos;
        // Lower case lets "skewX" match the names compared below.
        const std::string name = AnsiLowerCase(text.substr(nameStart, pos - nameStart));
        const size_t open = text.find('(', pos);
        if (open == std::string_view::npos) return m;
        const size_t close = text.find(')', open + 1);
        if (close == std::string_view::npos) return m;
        ParseNums(text.substr(open + 1, close - open - 1), p, commands);
        const size_t count = p.size();
        // Stays the identity for an unknown name or too few numbers, so such an entry changes
        // nothing and the list goes on.
        SvgMatrix t = kSvgIdentity;
        if (name == "translate" && count >= 1) {
            t = {1, 0, 0, 1, p[0], count >= 2 ? p[1] : 0};
        } else if (name == "scale" && count >= 1) {
            // A single number scales both axes alike.
            t = {p[0], 0, 0, count >= 2 ? p[1] : p[0], 0, 0};
        } else if (name == "rotate" && count >= 1) {
            const double a = p[0] * kPi / 180;
            const double c = std::cos(a), s = std::sin(a);
            // A centre counts only when both its coordinates are given. The last two terms keep
            // that centre fixed: rotate(90, 10, 20) has the offsets 30 and 10, and the point (10,
            // 20) maps to (-20 + 30, 10 + 10), which is itself.
            if (count < 3)
                t = {c, s, -s, c, 0, 0};
            else
                t = {c, s, -s, c, p[1] - c * p[1] + s * p[2], p[2] - s * p[1] - c * p[2]};
        } else if ((name == "skewx" || name == "skewy") && count >= 1) {
            // In doubles the tangent of 90 degrees comes out near 1.6e16 rather than infinite, so
            // the finite test alone would miss it and the 1e15 bound is needed. Returning here
            // also drops the transforms already gathered in m.
            const double k = std::tan(p[0] * kPi / 180);
            // A skew of a right angle has no finite matrix: the list is in error.
            if (!std::isfinite(k) || std::fabs(k) > 1e15) return kSvgIdentity;
            t = name == "skewx" ? SvgMatrix{1, 0, k, 1, 0, 0} : SvgMatrix{1, k, 0, 1, 0, 0};
        } else if (name == "matrix" && count >= 6) {
            t = {p[0], p[1], p[2], p[3], p[4], p[5]};
        }
        // The new transform is the left operand. The order matters as soon as two entries do not
        // commute, as with a translate followed by a scale.
        m = SvgMatMul(t, m);
        pos = close + 1;
    }
    return m;
}

}  // namespace zorva
