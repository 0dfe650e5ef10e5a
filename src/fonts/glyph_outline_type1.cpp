/*
 * Takes a character code to polygons through the encoding's glyph name, the charstring of that
 * name and the segments its interpretation yields. An accented character is first replaced by its
 * composed form, and the segments are then flattened into point lists. Nothing is kept between
 * calls: the results go to the caller's contours and advance, which are reset before the first
 * test.
 */
#include "fonts/glyph_outline_type1.h"

#include <cstdint>

#include "fonts/type1_charstring.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// Narrowing a value outside the int32_t range would change it, so it is held at the nearest limit
// instead.
int32_t ClampToInt(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

RGlyphPt Pt(double x, double y) { return RGlyphPt{static_cast<float>(x), static_cast<float>(y)}; }

// Segments to contours: a move opens a contour, a close returns the pen to
// the contour's start without adding a point (a later line goes on in the
// same contour), and a drawing segment before any move opens one.
void Flatten(const std::vector<T1Seg>& segs, std::vector<RGlyphContour>& contours) {
    // The pen is kept in double, so curves start from the exact position and not from the float
    // stored in the contour.
    double curX = 0, curY = 0, startX = 0, startY = 0;
    // Points into the contours vector, whose growth can move its elements, so it is set anew after
    // each emplace_back.
    RGlyphContour* open = nullptr;
    const auto ensureOpen = [&] {
        if (!open) {
            contours.emplace_back();
            open = &contours.back();
        }
    };
    for (const T1Seg& s : segs) {
        switch (s.kind) {
            // A move that no drawing follows still leaves a contour of one point.
            case kT1Move:
                contours.emplace_back();
                open = &contours.back();
                open->push_back(Pt(s.x3, s.y3));
                curX = startX = s.x3;
                curY = startY = s.y3;
                break;
            case kT1Line:
                ensureOpen();
                open->push_back(Pt(s.x3, s.y3));
                curX = s.x3;
                curY = s.y3;
                break;
            case kT1Curve:
                ensureOpen();
                for (int32_t i = 1; i <= kCurveSteps; ++i) {
                    // The end point is copied, not computed, so the next segment joins it without
                    // rounding error.
                    if (i == kCurveSteps) {
                        open->push_back(Pt(s.x3, s.y3));
                        break;
                    }
                    const double t = static_cast<double>(i) / kCurveSteps;
                    const double u = 1 - t;
                    // Bernstein weights of a cubic curve, which add up to 1. At i = 4, t is 0.5
                    // and they are 0.125, 0.375, 0.375 and 0.125.
                    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                    open->push_back(Pt(b0 * curX + b1 * s.x1 + b2 * s.x2 + b3 * s.x3,
                                       b0 * curY + b1 * s.y1 + b2 * s.y2 + b3 * s.y3));
                }
                curX = s.x3;
                curY = s.y3;
                break;
            // The open pointer stays set, which is why a later line extends the same contour.
            case kT1Close:
                curX = startX;
                curY = startY;
                break;
        }
    }
}

}  // namespace

// The search by name is linear and the first glyph of that name wins.
bool Type1GlyphContoursH(const std::vector<std::string>& glyphNames,
                         const std::vector<std::string>& charStrings, const std::vector<std::string>& subrs,
                         const std::vector<std::string>& encoding,
                         const std::vector<std::string>& standardEncoding, int32_t code,
                         std::vector<RGlyphContour>& contours, int32_t& advance) {
    contours.clear();
    advance = 0;
    if (code < 0 || code > 255 || static_cast<size_t>(code) >= encoding.size()) return false;
    const std::string& name = encoding[static_cast<size_t>(code)];
    if (name.empty() || glyphNames.empty()) return false;
    size_t index = 0;
    while (index < glyphNames.size() && glyphNames[index] != name) ++index;
    // A name without its charstring is as absent as an unknown name.
    if (index >= glyphNames.size() || index >= charStrings.size()) return false;
    T1Glyph glyph = InterpretCharstring(charStrings[index], subrs);
    // Taken before composition, so the advance is the accented character's own width, whatever the
    // composed glyph carries.
    advance = ClampToInt(RoundHalfEven(glyph.width));
    if (glyph.isSeac) glyph = ComposeSeacGlyph(glyph, glyphNames, standardEncoding, charStrings, subrs);
    Flatten(glyph.segs, contours);
    return true;
}

}  // namespace zorva
