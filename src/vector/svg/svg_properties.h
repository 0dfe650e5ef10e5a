#pragma once

// Properties that decide whether and how far an element is drawn:
// "display", "visibility" and "overflow", read from the attribute or from a
// declaration in "style" (the declaration wins), and the angles of "orient".

#include <string>
#include <string_view>

namespace zorva {

// The value of property `name` of a start tag: the last declaration in
// "style", else the presentation attribute. False when neither is given.
bool SvgPropertyValue(std::string_view startTag, std::string_view name, std::string& value);

// "display" is none: the element and everything below it are not drawn,
// nor do they add to a clip path or a mask.
bool SvgDisplayNone(std::string_view startTag);

// The inherited hidden flag after this element's own "visibility": hidden
// and collapse hide, visible shows again; anything else (inherit among them)
// keeps the parent's.
bool SvgHiddenAfter(std::string_view startTag, bool inheritedHidden);

// Whether an element that makes a viewport (nested "svg", "marker") clips
// to it: "visible" and "auto" do not; hidden, scroll, or none given do.
bool SvgOverflowClips(std::string_view startTag);

// An angle in degrees: a number with an optional unit deg, grad, rad or
// turn; 0 when it does not read.
double SvgAngleDegrees(std::string_view text);

}  // namespace zorva
