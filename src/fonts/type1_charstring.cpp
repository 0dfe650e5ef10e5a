/*
 * Executes Type 1 glyph programs on a small stack machine and records the outline as segments with
 * absolute coordinates. InterpretCharstring starts a fresh T1Interp and calls Run, which decodes
 * numbers onto the operand stack and hands most command bytes to Operator or Escape. Subroutine
 * calls recurse into Run and share its stacks, current point, budget and done flag; once done is
 * set, the nested levels unwind and the glyph ends with what it has drawn so far. A glyph built
 * with seac comes back with isSeac and its parameters, and ComposeSeacGlyph turns those into an
 * outline by interpreting the two component glyphs.
 */
#include "fonts/type1_charstring.h"

#include "foundation/number_text.h"

namespace zorva {

namespace {

// The glyph itself runs at depth 0, so 20 nested subroutine levels execute; a deeper call returns
// at once and its caller carries on.
constexpr int32_t kMaxDepth = 20;
// Segments of one glyph: real glyphs draw a few hundred, and the bound
// keeps a charstring that loops through its subroutines within 1 MiB.
constexpr size_t kMaxSegments = size_t{1} << 14;

// Saturates instead of wrapping: an operand of 3e9 becomes INT32_MAX, which the later range checks
// on codes then reject.
int32_t RoundToInt(double v) {
    const int64_t r = RoundHalfEven(v);
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
}

}  // namespace

// At the limit the segment is dropped and done stops the glyph, keeping the segments already
// recorded. Moves and lines use just x3, y3.
void T1Interp::AddSeg(T1SegKind kind, double x1, double y1, double x2, double y2, double x3, double y3) {
    if (segs.size() >= kMaxSegments) {
        done = true;
        return;
    }
    segs.push_back(T1Seg{kind, x1, y1, x2, y2, x3, y3});
}

// A value beyond 64 is dropped. Path operators read their operands from the bottom of the stack,
// so the earlier values keep their meaning.
void T1Interp::Push(double v) {
    if (stackCount < 64) stack[stackCount++] = v;
}

void T1Interp::PushPs(double v) {
    if (psCount < 32) psStack[psCount++] = v;
}

void T1Interp::MoveTo() {
    // Within a flex section the moves are points to collect, not new subpaths. flexCount counts
    // coordinates, two per point, and stays even, so the last pair stored lands in slots 14 and 15
    // of the 16. Further points are counted but not stored, and the count stops at 1000 so that it
    // cannot overflow.
    if (inFlex) {
        if (flexCount < 15) {
            flexPoints[flexCount] = curX;
            flexPoints[flexCount + 1] = curY;
        }
        if (flexCount < 1000) flexCount += 2;
        return;
    }
    AddSeg(kT1Move, 0, 0, 0, 0, curX, curY);
}

void T1Interp::LineTo() { AddSeg(kT1Line, 0, 0, 0, 0, curX, curY); }

void T1Interp::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    AddSeg(kT1Curve, x1, y1, x2, y2, x3, y3);
    curX = x3;
    curY = y3;
}

void T1Interp::CallOtherSubr() {
    if (stackCount < 2) return;
    // The top operand is the routine number and the one below it the argument count; the arguments
    // lie beneath. Both must come off before the arguments can be reached.
    const int32_t number = RoundToInt(stack[--stackCount]);
    int32_t n = RoundToInt(stack[--stackCount]);
    if (n < 0) n = 0;
    switch (number) {
        case 0:
            inFlex = false;
            // Seven collected points make 14 coordinates. The first pair, p[0] and p[1], is the
            // flex reference point and is not drawn; the other six points form two joined curves.
            if (flexCount >= 14) {
                const double* p = flexPoints;
                AddSeg(kT1Curve, p[2], p[3], p[4], p[5], p[6], p[7]);
                AddSeg(kT1Curve, p[8], p[9], p[10], p[11], p[12], p[13]);
                curX = p[12];
                curY = p[13];
            }
            // y goes on first so that two pops bring back x and then y, the order in which
            // setcurrentpoint reads s[0] and s[1].
            PushPs(curY);
            PushPs(curX);
            if (stackCount >= n) stackCount -= n;
            break;
        case 1:
            inFlex = true;
            flexCount = 0;
            break;
        // Nothing to do per flex point, as MoveTo has already stored it.
        case 2:
            break;
        case 3:
            // Hint replacement: the pop that follows yields 3 in place of the subroutine number
            // passed in, so callsubr runs subroutine 3 and the hint commands are passed over.
            PushPs(3);
            if (stackCount >= n) stackCount -= n;
            break;
        default:
            // Arguments move across from the top down, so later pops restore their order: with a b
            // on the stack, b and then a are pushed, and the pops give a, then b.
            for (int32_t k = 0; k < n && stackCount > 0; ++k) PushPs(stack[--stackCount]);
            break;
    }
}

void T1Interp::Escape(uint8_t op) {
    const double* s = stack;
    switch (op) {
        case 7:  // sbw
            if (stackCount >= 4) {
                sbx = s[0];
                width = s[2];
                curX = sbx;
            }
            Clear();
            break;
        case 6:  // seac
            if (stackCount >= 5) {
                isSeac = true;
                asb = s[0];
                adx = s[1];
                ady = s[2];
                bchar = RoundToInt(s[3]);
                achar = RoundToInt(s[4]);
            }
            // Ends the glyph even when operands are missing; isSeac then stays false and the glyph
            // counts as an ordinary one.
            done = true;
            break;
        // The quotient replaces both operands and the stack is not cleared, since the result is an
        // operand of a later command: 301 2 div leaves 150.5.
        case 12:  // div
            if (stackCount >= 2) {
                const double b = stack[stackCount - 1];
                const double a = stack[stackCount - 2];
                --stackCount;
                stack[stackCount - 1] = b == 0 ? 0 : a / b;
            }
            break;
        case 16:
            CallOtherSubr();
            break;
        case 17:  // pop
            // An empty PostScript stack still yields a 0, so the next command finds the operand
            // count it expects.
            Push(psCount > 0 ? psStack[--psCount] : 0);
            break;
        case 33:  // setcurrentpoint
            if (stackCount >= 2) {
                curX = s[0];
                curY = s[1];
            }
            Clear();
            break;
        default:  // dotsection, vstem3, hstem3, reserved
            Clear();
            break;
    }
}

// Operands are taken from the bottom of the stack. A command with too few of them changes nothing,
// yet the stack is cleared afterwards so that leftovers cannot shift into the next command.
void T1Interp::Operator(uint8_t op) {
    const double* s = stack;
    const int32_t n = stackCount;
    switch (op) {
        case 13:  // hsbw
            if (n >= 2) {
                sbx = s[0];
                width = s[1];
                curX = sbx;
            }
            break;
        case 21:  // rmoveto
            if (n >= 2) {
                curX += s[0];
                curY += s[1];
                MoveTo();
            }
            break;
        case 22:  // hmoveto
            if (n >= 1) {
                curX += s[0];
                MoveTo();
            }
            break;
        case 4:  // vmoveto
            if (n >= 1) {
                curY += s[0];
                MoveTo();
            }
            break;
        case 5:  // rlineto
            if (n >= 2) {
                curX += s[0];
                curY += s[1];
                LineTo();
            }
            break;
        case 6:  // hlineto
            if (n >= 1) {
                curX += s[0];
                LineTo();
            }
            break;
        case 7:  // vlineto
            if (n >= 1) {
                curY += s[0];
                LineTo();
            }
            break;
        case 8:  // rrcurveto
            if (n >= 6) {
                // Each pair is relative to the point before it. From (100, 0), operands 10 20 30
                // 40 50 60 give control points (110, 20) and (140, 60) and the end point (190,
                // 120).
                const double x1 = curX + s[0], y1 = curY + s[1];
                const double x2 = x1 + s[2], y2 = y1 + s[3];
                CurveTo(x1, y1, x2, y2, x2 + s[4], y2 + s[5]);
            }
            break;
        case 30:  // vhcurveto
            if (n >= 4) {
                // Starts vertically and ends horizontally, so two of the six deltas are zero and
                // four operands suffice; hvcurveto mirrors this.
                const double x1 = curX, y1 = curY + s[0];
                const double x2 = x1 + s[1], y2 = y1 + s[2];
                CurveTo(x1, y1, x2, y2, x2 + s[3], y2);
            }
            break;
        case 31:  // hvcurveto
            if (n >= 4) {
                const double x1 = curX + s[0], y1 = curY;
                const double x2 = x1 + s[1], y2 = y1 + s[2];
                CurveTo(x1, y1, x2, y2, x2, y2 + s[3]);
            }
            break;
        case 9:  // closepath
            // The zeros are placeholders. The current point stays where it is, and the next
            // relative move starts from there.
            AddSeg(kT1Close, 0, 0, 0, 0, 0, 0);
            break;
        default:  // hstem, vstem, reserved
            break;
    }
    Clear();
}

void T1Interp::Run(std::string_view cs, int32_t depth) {
    if (depth > kMaxDepth || done) return;
    size_t i = 0;
    while (i < cs.size() && !done) {
        // One step per number or command, charged to a member that all nested calls share.
        if (--budget_ < 0) {
            done = true;
            return;
        }
        const uint8_t b = static_cast<uint8_t>(cs[i]);
        if (b >= 32) {
            if (b <= 246) {
                // One byte covers -107 (32) to 107 (246).
                Push(b - 139);
                i += 1;
            } else if (b <= 254) {
                if (i + 1 >= cs.size()) return;
                const int next = static_cast<uint8_t>(cs[i + 1]);
                // Two bytes cover 108 to 1131 and -108 to -1131: 247 0 gives 108, 250 255 gives 3
                // * 256 + 255 + 108 = 1131, and 251 0 gives -108.
                Push(b <= 250 ? (b - 247) * 256 + next + 108 : -(b - 251) * 256 - next - 108);
                i += 2;
            } else {
                if (i + 4 >= cs.size()) return;
                const uint32_t v = (static_cast<uint32_t>(static_cast<uint8_t>(cs[i + 1])) << 24) |
                                   (static_cast<uint32_t>(static_cast<uint8_t>(cs[i + 2])) << 16) |
                                   (static_cast<uint32_t>(static_cast<uint8_t>(cs[i + 3])) << 8) |
                                   static_cast<uint8_t>(cs[i + 4]);
                Push(static_cast<int32_t>(v));
                i += 5;
            }
            continue;
        }
        i += 1;
        if (b == 12) {
            if (i >= cs.size()) return;
            Escape(static_cast<uint8_t>(cs[i++]));
            if (done) return;
        } else if (b == 10) {  // callsubr
            if (stackCount < 1) continue;
            const int64_t number = RoundHalfEven(stack[--stackCount]);
            // An unknown subroutine number is skipped; its operand is already gone and the
            // commands after the call still run.
            if (subrs && number >= 0 && static_cast<uint64_t>(number) < subrs->size())
                Run((*subrs)[static_cast<size_t>(number)], depth + 1);
        } else if (b == 11) {  // return
            return;
        } else if (b == 14) {  // endchar
            done = true;
            return;
        } else {
            Operator(b);
        }
    }
}

T1Glyph InterpretCharstring(std::string_view charString, const std::vector<std::string>& subrs) {
    T1Interp interp;
    interp.subrs = &subrs;
    interp.Run(charString, 0);
    T1Glyph glyph;
    glyph.segs = std::move(interp.segs);
    glyph.width = interp.width;
    glyph.sbx = interp.sbx;
    // Set whatever the charstring held: an empty one gives a glyph with no segments and zero
    // width.
    glyph.ok = true;
    glyph.isSeac = interp.isSeac;
    glyph.asb = interp.asb;
    glyph.adx = interp.adx;
    glyph.ady = interp.ady;
    glyph.bchar = interp.bchar;
    glyph.achar = interp.achar;
    return glyph;
}

namespace {

// The charstring of the glyph that the code names in the standard
// encoding; null when the code names no glyph of the font.
const std::string* ComponentCharstring(int32_t code, const std::vector<std::string>& glyphNames,
                                       const std::vector<std::string>& encodingNames,
                                       const std::vector<std::string>& charStrings) {
    if (code < 0 || code > 255 || static_cast<size_t>(code) >= encodingNames.size()) return nullptr;
    const std::string& name = encodingNames[static_cast<size_t>(code)];
    if (name.empty()) return nullptr;
    // Names and charstrings pair up by index, so the walk stops at the shorter list. The first of
    // several equal names wins.
    for (size_t i = 0; i < glyphNames.size() && i < charStrings.size(); ++i)
        if (glyphNames[i] == name) return &charStrings[i];
    return nullptr;
}

}  // namespace

// Width and side bearing come from the accented glyph, not from its parts. A component that cannot
// be found is left out and the other is still drawn.
T1Glyph ComposeSeacGlyph(const T1Glyph& seac, const std::vector<std::string>& glyphNames,
                         const std::vector<std::string>& encodingNames,
                         const std::vector<std::string>& charStrings, const std::vector<std::string>& subrs) {
    T1Glyph result;
    result.width = seac.width;
    result.sbx = seac.sbx;
    result.ok = true;
    if (const std::string* base = ComponentCharstring(seac.bchar, glyphNames, encodingNames, charStrings)) {
        const T1Glyph part = InterpretCharstring(*base, subrs);
        result.segs.insert(result.segs.end(), part.segs.begin(), part.segs.end());
    }
    if (const std::string* accent = ComponentCharstring(seac.achar, glyphNames, encodingNames, charStrings)) {
        // The accent's own outline already includes its side bearing asb, which is replaced by the
        // composite's. With adx 200, asb 30 and sbx 50 the shift is 220, so an accent point at x =
        // 30 lands at 250, which is sbx + adx.
        const double dx = seac.adx - seac.asb + seac.sbx;
        const double dy = seac.ady;
        for (T1Seg seg : InterpretCharstring(*accent, subrs).segs) {
            // A close segment carries no coordinates, and the control points matter for curves
            // alone.
            if (seg.kind != kT1Close) {
                seg.x3 += dx;
                seg.y3 += dy;
                if (seg.kind == kT1Curve) {
                    seg.x1 += dx;
                    seg.y1 += dy;
                    seg.x2 += dx;
                    seg.y2 += dy;
                }
            }
            result.segs.push_back(seg);
        }
    }
    return result;
}

}  // namespace zorva
