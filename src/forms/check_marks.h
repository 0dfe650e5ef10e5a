#pragma once

// The look of a check box or radio button: its Off and on appearances as
// the writer stores them, and the mark of the on state on its own, which
// flattening draws into the page. The mark is a ZapfDingbats character, or
// under a conformance claim (where /ZaDb would be an unembedded font) a
// path: a dot for "l", a tick for any other character.

#include <string>

namespace zorva {

// Where the mark character sits in a box of w by h: its font size and the
// origin of its baseline, relative to the box's lower-left corner.
struct CheckGlyphPlace {
    double size = 0;
    double x = 0;
    double y = 0;
};
CheckGlyphPlace PlaceCheckGlyph(const std::string& mark, double w, double h);

// The mark drawn as a path in a box of w by h: "q ... Q" and a line feed.
std::string DrawnCheckMark(const std::string& mark, double w, double h);

// Off and on appearances of a check box or radio button; mark is the
// ZapfDingbats character of the on state.
std::string CheckOffAppearance(bool radio, double w, double h, bool conformance);
std::string CheckOnAppearance(bool radio, const std::string& mark, double w, double h, bool conformance);

}  // namespace zorva
