/*
 * Decides from a start tag whether an element shows and whether its viewport clips, and reads
 * angles. The property checks go through SvgPropertyValue, which puts a style declaration before
 * the attribute of the same name. TakeVisibility combines display and visibility with the hidden
 * flag inherited in the drawing state.
 */
#include "vector/svg/svg_properties.h"

#include <cmath>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "vector/svg/svg_converter.h"
#include "vector/svg/svg_parse.h"

namespace zorva {

// Writes value only when the property is found; on false the caller's string is unchanged.
bool SvgPropertyValue(std::string_view startTag, std::string_view name, std::string& value) {
    std::string text;
    bool found = false;
    if (GetAttr(startTag, "style", text)) {
        for (const std::string& declaration : dstr::Split(text, ";", false)) {
            const std::vector<std::string> parts = dstr::Split(declaration, ":", false);
            if (parts.size() != 2 || dstr::Trim(parts[0]) != name) continue;
            // The loop goes on after a match so that a later declaration replaces an earlier one:
            // "display:none;display:inline" gives "inline".
            value = dstr::Trim(parts[1]);
            found = true;
        }
    }
    if (found) return true;
    if (!GetAttr(startTag, name, text)) return false;
    value = dstr::Trim(text);
    return true;
}

bool SvgDisplayNone(std::string_view startTag) {
    std::string value;
    return SvgPropertyValue(startTag, "display", value) && dstr::SameText(value, "none");
}

bool SvgHiddenAfter(std::string_view startTag, bool inheritedHidden) {
    std::string value;
    if (!SvgPropertyValue(startTag, "visibility", value)) return inheritedHidden;
    if (dstr::SameText(value, "hidden") || dstr::SameText(value, "collapse")) return true;
    if (dstr::SameText(value, "visible")) return false;
    return inheritedHidden;
}

bool SvgOverflowClips(std::string_view startTag) {
    std::string value;
    if (!SvgPropertyValue(startTag, "overflow", value)) return true;
    // Any other word, even an unknown one, clips.
    return !(dstr::SameText(value, "visible") || dstr::SameText(value, "auto"));
}

double SvgAngleDegrees(std::string_view text) {
    static constexpr struct {
        std::string_view unit;
        double degrees;
    } kUnits[] = {{"deg", 1}, {"grad", 0.9}, {"rad", 57.29577951308232}, {"turn", 360}};
    // Must outlive number, which is a view into it.
    const std::string t = dstr::Trim(text);
    std::string_view number = t;
    double factor = 1;
    // "grad" has to be tried before "rad", since it ends in the same letters: "100grad" would
    // otherwise lose only "rad" and keep a stray "g". As ordered, it gives 100 * 0.9 = 90.
    for (const auto& u : kUnits) {
        if (number.size() > u.unit.size() && number.substr(number.size() - u.unit.size()) == u.unit) {
            number.remove_suffix(u.unit.size());
            factor = u.degrees;
            break;
        }
    }
    double v = 0;
    if (!TryStrToFloatInv(number, v) || !std::isfinite(v)) return 0;
    return v * factor;
}

// On entry state.hidden is the parent's flag, on return the element's own, unless display is none,
// which returns before touching it. A visible rect in a hidden group is drawn: the group returns
// true with the flag set, and the rect then clears it.
bool SvgConverter::TakeVisibility(const SvgNode& node, TSt& state) const {
    if (SvgDisplayNone(node.startTag)) return false;
    state.hidden = SvgHiddenAfter(node.startTag, state.hidden);
    if (!state.hidden) return true;
    // Containers pass the flag on, since a child may show itself again;
    // what paints itself is left out.
    const std::string& tag = node.tagName;
    return !(tag == "rect" || tag == "circle" || tag == "ellipse" || tag == "line" || tag == "polyline" ||
             tag == "polygon" || tag == "path" || tag == "text" || tag == "image");
}

}  // namespace zorva
