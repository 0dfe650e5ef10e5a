/*
 * Turns one EMF text record into PDF text operators. Plain text met inside an open path is only
 * noted by position; a call with a painting mode skips that step and draws. The record is then
 * read under its own bound, its reference point mapped and shifted for alignment, and the output
 * written in order: background, colours, text object, underline.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/unicode_text.h"
#include "vector/emf/emf_conv.h"
#include "vector/emf/emf_converter.h"

namespace zorva {

namespace {

constexpr uint32_t kMaxTextChars = 8192;
constexpr double kRadPerDegree = 0.017453292519943295;

// Reads of one text record stop at that record's own end, also when a path
// painting record re-reads it later; the previous bound comes back after.
class RecordBound {
public:
    RecordBound(EmfConv& conv, int64_t recPos) : conv_(conv), saved_(conv.recEnd) {
        const int64_t dataEnd = static_cast<int64_t>(conv.data.size());
        // The size field is read with the bound opened to the whole data, since the current bound
        // may belong to another record. A record at 200 of size 120 ends at 320; an unreadable
        // size counts as 0, so later reads in the record give 0 as well.
        conv.recEnd = dataEnd;
        const int64_t size = conv.RdU32(recPos + 4);
        conv.recEnd = recPos >= 0 && recPos <= dataEnd ? std::min(dataEnd, recPos + size) : 0;
    }
    ~RecordBound() { conv_.recEnd = saved_; }
    RecordBound(const RecordBound&) = delete;
    RecordBound& operator=(const RecordBound&) = delete;

private:
    EmfConv& conv_;
    int64_t saved_;
};

}  // namespace

void EmfConv::EmitText(int64_t recPos, bool wide, int mode) {
    if (defFont.empty() || (flags & kMetafileNoText) != 0) return;
    if (mode == 0 && inPath) {
        // Held back by position: drawn when the path is painted, with the
        // state in force then.
        if (recPos < 0 || recPos > INT32_MAX) return;
        const TEmfPathText held{static_cast<int32_t>(recPos), wide};
        // pathTextCount is the live length and may be below the vector's size, leaving old entries
        // to overwrite: with three entries and a count of 1, slot 1 is replaced and the count
        // becomes 2.
        const size_t at = std::min(static_cast<size_t>(std::max(pathTextCount, 0)), pathTexts.size());
        if (at == pathTexts.size())
            pathTexts.push_back(held);
        else
            pathTexts[at] = held;
        pathTextCount = static_cast<int32_t>(at + 1);
        return;
    }

    const RecordBound bound(*this, recPos);

    const uint32_t nChars = RdU32(recPos + 44);
    if (nChars < 1 || nChars > kMaxTextChars) return;
    const int64_t charsPos = recPos + RdU32(recPos + 48);
    // A string that does not fit whole in the record draws nothing. The sums are 64-bit, so large
    // offsets cannot wrap.
    if (!Holds(charsPos, static_cast<int64_t>(nChars) * (wide ? 2 : 1))) return;
    std::u16string units(nChars, u'\0');
    for (uint32_t i = 0; i < nChars; ++i)
        units[i] = static_cast<char16_t>(wide ? RdU16(charsPos + 2 * int64_t{i}) : RdU8(charsPos + i));

    double x = RdI32(recPos + 36);
    double y = RdI32(recPos + 40);
    WT(x, y);

    std::vector<double> advances;
    double total = 0;
    // Without a usable advance array total stays 0, and then the sideways alignment shift, the
    // background box and the underline are all left out.
    const int32_t offDx = Holds(recPos, 76) ? RdI32(recPos + 72) : 0;
    if (offDx > 0 && Holds(recPos + offDx, 4 * int64_t{nChars})) {
        advances.resize(nChars);
        for (uint32_t i = 0; i < nChars; ++i) {
            advances[i] = RdI32(recPos + offDx + 4 * int64_t{i});
            total += advances[i];
        }
    }

    const double sx = WTScaleX();
    const double sy = WTScaleY();
    const double h = fontHeight;
    const double runWidth = sx * total;

    // Centre has both bits set, so it is tested before right, whose bit it contains. A run 200
    // wide moves left by 100 or by 200.
    if ((textAlign & 6) == 6)
        x -= runWidth / 2;
    else if ((textAlign & 2) != 0)
        x -= runWidth;
    // y grows downwards here: with h * sy = 10 and y = 100, the baseline goes to 98 for bottom
    // alignment and 108 for top.
    if ((textAlign & 24) == 24) {
        // baseline: y stays
    } else if ((textAlign & 8) != 0) {
        y -= 0.2 * h * sy;
    } else {
        y += 0.8 * h * sy;
    }

    // Filled text takes the brush colour, stroked and plain text the text
    // colour; a bold face the host could not give is thickened by stroking.
    const bool brushColour = mode == 1 || mode == 3;
    const double cr = brushColour ? brush.r : txR;
    const double cg = brushColour ? brush.g : txG;
    const double cb = brushColour ? brush.b : txB;
    int tr = 0;
    if (mode == 0)
        tr = fontBold && !fontResolved ? 2 : 0;
    else if (mode == 2)
        tr = 1;
    else if (mode == 3)
        tr = 2;

    // The box reaches from 0.85 of the scaled height above the baseline to 0.2 below it. It is
    // written first so that the text lies on top, and the fill colour must be set again after it.
    if (mode == 0 && total > 0 && (bkMode == 2 || (RdU32(recPos + 52) & 2) != 0)) {
        content += ColStr(bkR, bkG, bkB, false);
        Num(content, x);
        content += ' ';
        Num(content, y - 0.85 * h * sy);
        content += ' ';
        Num(content, runWidth);
        content += ' ';
        Num(content, 1.05 * h * sy);
        content += " re f\n";
    }

    content += ColStr(cr, cg, cb, false);
    if (tr == 1 || tr == 2) {
        if (mode == 2 || mode == 3) {
            ApplyPen();
        } else {
            content += ColStr(cr, cg, cb, true);
            Num(content, std::max(0.1, 0.025 * h * sy));
            content += " w\n[] 0 d\n";
        }
    }

    content += "BT\n";
    content += IntToStr(tr);
    content += " Tr\n/";
    content += fontRes.empty() ? defFont : fontRes;
    content += ' ';
    Num(content, h);
    content += " Tf\n";

    // fontEsc counts tenths of a degree: 900 makes the run go towards smaller y. The negative
    // signs stand the glyphs upright in a y-down space. The matrix carries the scaling, which is
    // why Tf gets the unscaled height.
    const double theta = fontEsc == 0 ? 0.0 : fontEsc / 10.0 * kRadPerDegree;
    const double cosT = std::cos(theta);
    const double sinT = std::sin(theta);
    const double a = sx * cosT;
    const double b = -sy * sinT;
    double c = -sx * sinT;
    double d = -sy * cosT;
    if (fontItalic && !fontResolved) {
        // Slant the vertical strokes of a face the host had no italic for.
        c += 0.21 * a;
        d += 0.21 * b;
    }

    // The standard-14 fallbacks are written with WinAnsiEncoding, so wide
    // text is encoded to it; 8-bit text keeps its bytes.
    auto operand = [&](std::u16string_view run) {
        if (fontResolved && glyphCb) {
            std::string glyphs = glyphCb(fontRes, run);
            if (!glyphs.empty()) return glyphs;
        }
        return "(" + (wide ? EscLit(u16_from_bytes(WinAnsiEncode(run))) : EscLit(run)) + ")";
    };
    auto matrix = [&](double e, double f) {
        for (const double v : {a, b, c, d, e, f}) {
            Num(content, v);
            content += ' ';
        }
        content += "Tm\n";
    };

    if (!advances.empty() && nChars >= 2) {
        double before = 0;
        for (uint32_t i = 0; i < nChars; ++i) {
            // Tm replaces the text matrix, so each unit is placed from the run's start: sx = 2 and
            // advances 10, 12 and 9 put unrotated units at x, x + 20 and x + 44.
            matrix(x + sx * cosT * before, y - sy * sinT * before);
            content += operand(std::u16string_view(units).substr(i, 1));
            content += " Tj\n";
            before += advances[i];
        }
    } else {
        matrix(x, y);
        content += operand(units);
        content += " Tj\n";
    }
    content += "ET\n";

    if (fontUnderline && total > 0) {
        // Drawn after ET, since path operators may not stand inside a text object. The offset from
        // the baseline turns with the text.
        content += ColStr(cr, cg, cb, true);
        Num(content, 0.06 * h * sy);
        content += " w\n[] 0 d\n";
        const double o = 0.15 * h;
        const double ux0 = x + sx * sinT * o;
        const double uy0 = y + sy * cosT * o;
        const double ux1 = ux0 + sx * cosT * total;
        const double uy1 = uy0 - sy * sinT * total;
        Num(content, ux0);
        content += ' ';
        Num(content, uy0);
        content += " m\n";
        Num(content, ux1);
        content += ' ';
        Num(content, uy1);
        content += " l S\n";
    }
}

}  // namespace zorva
