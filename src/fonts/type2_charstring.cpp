/*
 * Runs a glyph's Type 2 charstring as a small stack machine and turns its moves, lines and curves
 * into scaled polygon points plus a rounded advance. CFFGlyphContours picks the private values for
 * the glyph, builds an interpreter and calls Run, which pushes numbers itself and hands operators
 * to Operator and Escape. Subroutine calls re-enter Run on the same object, so the stack, current
 * point, hint count and token budget carry across the call. An accented endchar is merely recorded
 * during the run; Compose draws the two parts afterwards with fresh interpreters that append to
 * the same contour list.
 */
#include "fonts/type2_charstring.h"

#include <cmath>
#include <optional>
#include <tuple>

#include "fonts/cff_standard_data.h"
#include "foundation/checked_int.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

enum : int {
    kHStem = 1,
    kVStem = 3,
    kVMoveTo = 4,
    kRLineTo = 5,
    kHLineTo = 6,
    kVLineTo = 7,
    kRRCurveTo = 8,
    kCallSubr = 10,
    kReturn = 11,
    kEscape = 12,
    kEndChar = 14,
    kHStemHM = 18,
    kHintMask = 19,
    kCntrMask = 20,
    kRMoveTo = 21,
    kHMoveTo = 22,
    kVStemHM = 23,
    kRCurveLine = 24,
    kRLineCurve = 25,
    kVVCurveTo = 26,
    kHHCurveTo = 27,
    kShortInt = 28,
    kCallGSubr = 29,
    kVHCurveTo = 30,
    kHVCurveTo = 31,
};

enum : int { kHFlex = 34, kFlex = 35, kHFlex1 = 36, kFlex1 = 37 };

// Operands are stored less this bias, so that small numbers reach more subroutines: with 100
// entries the bias is 107 and operand -107 calls entry 0.
int32_t SubrBias(size_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

uint32_t ReadBE(std::string_view s, size_t at, size_t bytes) {
    uint32_t v = 0;
    for (size_t k = 0; k < bytes; ++k) v = (v << 8) | static_cast<uint8_t>(s[at + k]);
    return v;
}

}  // namespace

void T2Interp::Push(double v) {
    if (stackCount < kStackSize) stack[stackCount++] = v;
}

void T2Interp::WidthRule(bool oneMore) {
    // The first stack-clearing operator settles the question for the whole glyph, even when it
    // carries no width.
    if (widthParsed) return;
    widthParsed = true;
    if (!oneMore || stackCount < 1) return;
    width = nominalWidthX + stack[0];
    haveWidth = true;
    // The remaining operands move down so that index 0 is the operator's first real operand. With
    // nominalWidthX 500 and stack 100, 20, 30, the width is 600 and 20, 30 stay.
    for (int32_t k = 1; k < stackCount; ++k) stack[k - 1] = stack[k];
    --stackCount;
}

void T2Interp::AddPt(double x, double y) {
    // A line or curve before the first moveto still needs a contour. The test uses this
    // interpreter's own count, not whether the list is empty, so an accent does not extend the
    // base glyph's last contour.
    if (contourCount == 0) {
        contours->emplace_back();
        ++contourCount;
    }
    contours->back().push_back({static_cast<float>(x * scale), static_cast<float>(y * scale)});
}

void T2Interp::StartContour() {
    contours->emplace_back();
    ++contourCount;
    AddPt(curX, curY);
}

void T2Interp::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    const double x0 = curX, y0 = curY;
    for (int k = 1; k <= 8; ++k) {
        if (k == 8) {
            AddPt(x3, y3);
            break;
        }
        const double t = k / 8.0, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        AddPt(a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3);
    }
    curX = x3;
    curY = y3;
}

void T2Interp::LineBy(double dx, double dy) {
    curX += dx;
    curY += dy;
    AddPt(curX, curY);
}

void T2Interp::CurveBy(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    const double x1 = curX + dx1, y1 = curY + dy1;
    const double x2 = x1 + dx2, y2 = y1 + dy2;
    CurveTo(x1, y1, x2, y2, x2 + dx3, y2 + dy3);
}

void T2Interp::CallSubr(const std::vector<std::string>& subrs) {
    if (stackCount < 1) return;
    // The operand is popped before the call, leaving those beneath it for the subroutine. The sum
    // is checked for overflow and range, and a bad index skips the call.
    const std::optional<int64_t> index = TryAdd(RoundHalfEven(stack[--stackCount]), SubrBias(subrs.size()));
    if (index && *index >= 0 && static_cast<uint64_t>(*index) < subrs.size())
        Run(subrs[static_cast<size_t>(*index)]);
}

// Curves start along alternating axes and end along the other one, so four numbers describe a
// curve. A final group of five supplies the end delta that is otherwise zero: nine operands make a
// curve from s[0..3], then one from s[4..7] with s[8] as the extra.
void T2Interp::AlternatingCurves(bool vertical) {
    const double* s = stack;
    for (int32_t k = 0; stackCount - k >= 4; k += 4, vertical = !vertical) {
        const bool lastWithExtra = stackCount - k == 5;
        const double extra = lastWithExtra ? s[k + 4] : 0;
        if (vertical)
            CurveBy(0, s[k], s[k + 1], s[k + 2], s[k + 3], extra);
        else
            CurveBy(s[k], 0, s[k + 1], s[k + 2], extra, s[k + 3]);
    }
}

void T2Interp::Escape(int op) {
    const double* s = stack;
    // Saved before a curve moves the current point: three of the flex forms return to the starting
    // y or x at the end.
    const double startX = curX, startY = curY;
    switch (op) {
        case kHFlex:
            if (stackCount >= 7) {
                CurveBy(s[0], 0, s[1], s[2], s[3], 0);
                CurveTo(curX + s[4], curY, curX + s[4] + s[5], startY, curX + s[4] + s[5] + s[6], startY);
            }
            break;
        case kFlex:
            if (stackCount >= 13) {
                CurveBy(s[0], s[1], s[2], s[3], s[4], s[5]);
                CurveBy(s[6], s[7], s[8], s[9], s[10], s[11]);
            }
            break;
        case kHFlex1:
            if (stackCount >= 9) {
                CurveBy(s[0], s[1], s[2], s[3], s[4], 0);
                const double x1 = curX + s[5], y1 = curY;
                const double x2 = x1 + s[6], y2 = y1 + s[7];
                CurveTo(x1, y1, x2, y2, x2 + s[8], startY);
            }
            break;
        case kFlex1:
            if (stackCount >= 11) {
                // The sum of the first five deltas tells which way the flex runs; s[10] extends
                // that axis while the other returns to its start. For sums 50 and 3 the end is x2
                // + s[10], startY. Equal sizes take the vertical branch.
                double dx = 0, dy = 0;
                for (int k = 0; k < 10; k += 2) {
                    dx += s[k];
                    dy += s[k + 1];
                }
                CurveBy(s[0], s[1], s[2], s[3], s[4], s[5]);
                const double x1 = curX + s[6], y1 = curY + s[7];
                const double x2 = x1 + s[8], y2 = y1 + s[9];
                if (std::fabs(dx) > std::fabs(dy))
                    CurveTo(x1, y1, x2, y2, x2 + s[10], startY);
                else
                    CurveTo(x1, y1, x2, y2, startX, y2 + s[10]);
            }
            break;
        default:
            break;  // dotsection, arithmetic, storage and reserved
    }
    Clear();
}

void T2Interp::Operator(int op, std::string_view cs, size_t& i) {
    const double* s = stack;
    // Taken before WidthRule can remove an operand. The hint and moveto cases therefore reread
    // stackCount afterwards, while the drawing cases use n because they take no width.
    const int32_t n = stackCount;
    switch (op) {
        case kHStem:
        case kVStem:
        case kHStemHM:
        case kVStemHM:
            WidthRule(n % 2 == 1);
            hintCount += stackCount / 2;
            Clear();
            break;
        case kHintMask:
        case kCntrMask:
            WidthRule(n % 2 == 1);
            // Operands still on the stack here are vertical stem hints whose operator was left
            // out, so they must be counted before the mask is measured.
            hintCount += stackCount / 2;
            Clear();
            // The mask holds one bit per hint, rounded up to whole bytes: 10 hints skip 17 / 8 = 2
            // bytes. A wrong count would make Run read mask bytes as operators. A skip past the
            // end just stops Run's loop.
            i += static_cast<size_t>(hintCount + 7) / 8;
            break;
        case kRMoveTo:
            WidthRule(n % 2 == 1);
            if (stackCount >= 2) {
                curX += stack[stackCount - 2];
                curY += stack[stackCount - 1];
            }
            StartContour();
            Clear();
            break;
        case kHMoveTo:
        case kVMoveTo:
            WidthRule(n % 2 == 0 && n > 0);
            if (stackCount >= 1) (op == kHMoveTo ? curX : curY) += stack[stackCount - 1];
            StartContour();
            Clear();
            break;
        case kRLineTo:
            for (int32_t k = 0; k + 1 < n; k += 2) LineBy(s[k], s[k + 1]);
            Clear();
            break;
        case kHLineTo:
        case kVLineTo: {
            bool horizontal = op == kHLineTo;
            for (int32_t k = 0; k < n; ++k, horizontal = !horizontal)
                horizontal ? LineBy(s[k], 0) : LineBy(0, s[k]);
            Clear();
            break;
        }
        case kRRCurveTo:
            for (int32_t k = 0; k + 5 < n; k += 6)
                CurveBy(s[k], s[k + 1], s[k + 2], s[k + 3], s[k + 4], s[k + 5]);
            Clear();
            break;
        case kRCurveLine: {
            int32_t k = 0;
            // Stops while two operands remain for the closing line: 14 operands give curves at k =
            // 0 and 6, then a line from s[12], s[13].
            for (; n - k >= 8; k += 6) CurveBy(s[k], s[k + 1], s[k + 2], s[k + 3], s[k + 4], s[k + 5]);
            if (n - k >= 2) LineBy(s[k], s[k + 1]);
            Clear();
            break;
        }
        case kRLineCurve: {
            int32_t k = 0;
            for (; n - k >= 8; k += 2) LineBy(s[k], s[k + 1]);
            if (n - k >= 6) CurveBy(s[k], s[k + 1], s[k + 2], s[k + 3], s[k + 4], s[k + 5]);
            Clear();
            break;
        }
        case kVVCurveTo:
        case kHHCurveTo: {
            // An odd count means a leading cross-axis delta for the first curve; the loop then
            // resets it to 0.
            int32_t k = n % 2;
            double first = k ? s[0] : 0;
            for (; n - k >= 4; k += 4, first = 0) {
                if (op == kVVCurveTo)
                    CurveBy(first, s[k], s[k + 1], s[k + 2], 0, s[k + 3]);
                else
                    CurveBy(s[k], first, s[k + 1], s[k + 2], s[k + 3], 0);
            }
            Clear();
            break;
        }
        case kVHCurveTo:
        case kHVCurveTo:
            AlternatingCurves(op == kVHCurveTo);
            Clear();
            break;
        case kCallSubr:
            if (localSubrs) CallSubr(*localSubrs);
            break;
        case kCallGSubr:
            CallSubr(font->globalSubrs);
            break;
        case kEscape:
            Escape(static_cast<uint8_t>(cs[i++]));  // Run saw that the byte is there
            break;
        default:
            break;  // reserved: the stack stays
    }
}

void T2Interp::Run(std::string_view cs) {
    // The glyph's own charstring enters at depth 0, so ten subroutines can be nested below it and
    // an eleventh returns at once.
    if (depth > kMaxDepth) return;
    ++depth;
    // The budget is shared by the nested runs; once it is used up they unwind and the points drawn
    // so far stay. Exits from the loop use break, not return, so that depth is lowered again.
    for (size_t i = 0; i < cs.size() && budget-- > 0;) {
        const uint8_t b0 = static_cast<uint8_t>(cs[i]);
        const size_t left = cs.size() - i;
        if (b0 >= 32 && b0 <= 246) {
            Push(b0 - 139);
            i += 1;
        } else if (b0 >= 247 && b0 <= 254) {
            if (left < 2) break;
            const int b1 = static_cast<uint8_t>(cs[i + 1]);
            // Two-byte numbers continue where the one-byte range of -107 to 107 ends: 247 0 is
            // 108, 250 255 is 1131 and 251 0 is -108.
            Push(b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108);
            i += 2;
        } else if (b0 == kShortInt) {
            if (left < 3) break;
            Push(static_cast<int16_t>(ReadBE(cs, i + 1, 2)));
            i += 3;
        } else if (b0 == 255) {
            if (left < 5) break;
            Push(static_cast<int32_t>(ReadBE(cs, i + 1, 4)) / 65536.0);
            i += 5;
        } else if (b0 == kReturn) {
            break;
        } else if (b0 == kEndChar) {
            // A glyph with no earlier stack-clearing operator can carry its width here: one
            // operand is a width, four are an accent composition, five are both.
            WidthRule(stackCount % 2 == 1);
            if (stackCount >= 4) {
                haveSeac = true;
                for (int k = 0; k < 4; ++k) seac[k] = stack[stackCount - 4 + k];
            }
            break;
        } else {
            ++i;
            if (b0 == kEscape && i >= cs.size()) break;
            Operator(b0, cs, i);
        }
    }
    --depth;
}

namespace {

struct PrivateChoice {
    const std::vector<std::string>* localSubrs;
    double defaultWidthX;
    double nominalWidthX;
    double scale;
};

PrivateChoice ChoosePrivate(const CFFReadFont& font, int32_t glyph) {
    if (font.isCID && !font.fdArray.empty()) {
        size_t fd =
            static_cast<size_t>(glyph) < font.fdSelect.size() ? font.fdSelect[static_cast<size_t>(glyph)] : 0;
        if (fd >= font.fdArray.size()) fd = 0;
        const CFFFDEntry& e = font.fdArray[fd];
        return {&e.localSubrs, e.defaultWidthX, e.nominalWidthX, e.fontScale};
    }
    return {&font.localSubrs, font.defaultWidthX, font.nominalWidthX, font.fontScale};
}

// The interpreter points into font and contours, which must outlive it; priv is copied from and
// may be a temporary.
T2Interp NewInterp(const CFFReadFont& font, const PrivateChoice& priv, std::vector<CFFContour>& contours) {
    T2Interp t;
    t.font = &font;
    t.contours = &contours;
    t.width = priv.defaultWidthX;
    t.scale = priv.scale;
    t.localSubrs = priv.localSubrs;
    t.nominalWidthX = priv.nominalWidthX;
    return t;
}

// Glyph of a Standard Encoding code in a name-keyed program; -1 when none.
int32_t StandardCodeGlyph(const CFFReadFont& font, double code) {
    const int64_t c = RoundHalfEven(code);
    if (c < 0 || c > 255 || kCffStandardEncoding[static_cast<size_t>(c)] == 0) return -1;
    return CFFGIDForName(
        font, kCffStandardStrings[static_cast<size_t>(kCffStandardEncoding[static_cast<size_t>(c)])]);
}

// An accented glyph: the base glyph at the origin and the accent moved by
// the offset, each drawn on its own (a component's own composition is not
// followed). Name-keyed programs only, as the codes name glyphs.
void Compose(const CFFReadFont& font, const double (&seac)[4], std::vector<CFFContour>& contours) {
    if (font.isCID) return;
    const int32_t base = StandardCodeGlyph(font, seac[2]);
    const int32_t accent = StandardCodeGlyph(font, seac[3]);
    if (base < 0 || accent < 0) return;
    // One choice serves both parts because a program that is not CID-keyed has a single set of
    // private values.
    const PrivateChoice priv = ChoosePrivate(font, base);
    for (const auto& [glyph, dx, dy] : {std::tuple{base, 0.0, 0.0}, std::tuple{accent, seac[0], seac[1]}}) {
        T2Interp part = NewInterp(font, priv, contours);
        part.curX = dx;
        part.curY = dy;
        part.Run(font.charStrings[static_cast<size_t>(glyph)]);
    }
}

}  // namespace

bool CFFGlyphContours(const CFFReadFont& font, int32_t glyph, std::vector<CFFContour>& contours,
                      int32_t& advance) {
    contours.clear();
    advance = 0;
    if (glyph < 0 || !font.ok || static_cast<size_t>(glyph) >= font.charStrings.size()) return false;
    const PrivateChoice priv = ChoosePrivate(font, glyph);
    T2Interp t = NewInterp(font, priv, contours);
    t.Run(font.charStrings[static_cast<size_t>(glyph)]);
    if (t.haveSeac) Compose(font, t.seac, contours);
    // The accented glyph's own width counts, not that of its parts. Scaling precedes rounding:
    // width 1024 at scale 1000/2048 gives 500.
    advance = static_cast<int32_t>(RoundHalfEven((t.haveWidth ? t.width : priv.defaultWidthX) * priv.scale));
    return true;
}

bool CFFAccentParts(const CFFReadFont& font, int32_t glyph, int32_t& base, int32_t& accent) {
    base = accent = -1;
    if (glyph < 0 || !font.ok || font.isCID || static_cast<size_t>(glyph) >= font.charStrings.size())
        return false;
    std::vector<CFFContour> contours;
    T2Interp t = NewInterp(font, ChoosePrivate(font, glyph), contours);
    t.Run(font.charStrings[static_cast<size_t>(glyph)]);
    if (!t.haveSeac) return false;
    // Both are set even when one is missing, so a false result can leave a glyph id in base or
    // accent.
    base = StandardCodeGlyph(font, t.seac[2]);
    accent = StandardCodeGlyph(font, t.seac[3]);
    return base >= 0 && accent >= 0;
}

}  // namespace zorva
