// The WMF drawing operations: pens, brushes, lines, polygons, rectangles,
// ellipses, text and bitmaps, each appending operators in raw logical
// units to the converter's content.

#include "vector/wmf/wmf_conv.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/number_text.h"
#include "foundation/pdf_limits.h"

namespace zorva {

namespace {

// Clamping comes before formatting, so every number written through here stays within the content
// range.
void AppendNum(std::string& to, double v) { to += FloatToFixedInv(ClampContentNumber(v), 3); }

// Overwrites four existing bytes, lowest first, so `s` must already reach at + 4.
void PutU32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string ColStr(double r, double g, double b, bool stroke) {
    std::string s;
    AppendNum(s, r);
    s += ' ';
    AppendNum(s, g);
    s += ' ';
    AppendNum(s, b);
    s += stroke ? " RG\n" : " rg\n";
    return s;
}

void WmfConv::Num(double v) { AppendNum(content, v); }

void WmfConv::Pair(double x, double y, const char* op) {
    Num(x);
    content += ' ';
    Num(y);
    content += ' ';
    content += op;
    content += '\n';
}

// Colour and width are written anew for each shape, so selecting a pen needs to emit nothing
// itself.
void WmfConv::ApplyPen() {
    // The null flag is not consulted: lines are stroked whatever the pen.
    content += ColStr(pen.r, pen.g, pen.b, true);
    Num(pen.width);
    content += " w\n";
}

void WmfConv::ApplyBrush() {
    // With a hollow brush PaintOp picks "S", which uses no fill colour.
    if (!brush.isNull) content += ColStr(brush.r, brush.g, brush.b, false);
}

void WmfConv::PaintOp() {
    if (brush.isNull) {
        content += "S\n";
    } else if (pen.isNull) {
        content += "f\n";
    } else {
        content += "B\n";
    }
}

// Each segment is a path of its own. Moving the current point to its end lets the next META_LINETO
// continue from there.
void WmfConv::LineTo(double x, double y) {
    ApplyPen();
    Pair(curX, curY, "m");
    Pair(x, y, "l");
    content += "S\n";
    curX = x;
    curY = y;
}

void WmfConv::PolyOp(int64_t pointsPos, int64_t count, bool closed) {
    // A count beyond the record draws only the points the record holds.
    const int64_t end = std::min<int64_t>(recEnd, static_cast<int64_t>(data.size()));
    // A point takes 4 bytes: a count of 10 with 18 bytes left draws 4 points.
    count = std::min<int64_t>(count, pointsPos < end ? (end - pointsPos) / 4 : 0);
    // Leaves before anything is written, so no painting operator appears without a path.
    if (count <= 0) return;
    ApplyPen();
    ApplyBrush();
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = pointsPos + 4 * i;
        // Points are stored x first, unlike the coordinates among a record's parameters.
        Pair(RI16(at), RI16(at + 2), i == 0 ? "m" : "l");
    }
    if (closed) content += "h\n";
    PaintOp();
}

void WmfConv::RectOp(double left, double top, double right, double bottom) {
    ApplyPen();
    ApplyBrush();
    Num(left);
    content += ' ';
    Num(top);
    content += ' ';
    Num(right - left);
    content += ' ';
    Num(bottom - top);
    content += " re\n";
    PaintOp();
}

void WmfConv::EllipseOp(double left, double top, double right, double bottom) {
    ApplyPen();
    ApplyBrush();
    const double cx = (right + left) * 0.5, cy = (top + bottom) * 0.5;
    const double rx = (right - left) * 0.5, ry = (bottom - top) * 0.5;
    // 0.5523 is the usual factor for approximating a quarter circle with one Bézier curve. A box
    // of 200 by 100 has radii 100 and 50, so the control points lie 55.23 and 27.615 from the
    // axes.
    const double kx = rx * 0.5523, ky = ry * 0.5523;
    Pair(cx + rx, cy, "m");
    // Each row is one quarter: two control points and an end point, which is where the next row
    // starts. The last row ends at the point of the opening "m".
    const double curves[4][6] = {
        {cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry},
        {cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy},
        {cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry},
        {cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy},
    };
    for (const auto& c : curves) {
        for (int i = 0; i < 6; ++i) {
            Num(c[i]);
            content += ' ';
        }
        content += "c\n";
    }
    content += "h\n";
    PaintOp();
}

void WmfConv::EmitWText(double x, double y, int64_t strPos, int64_t length) {
    if ((flags & 0x800) != 0) return;
    if (length < 1 || length > 8192) return;
    // The font name is written after the slash of the Tf operator, which needs one.
    if (defFont.empty()) return;
    // The string must lie inside its own record, not run into the next.
    if (!Holds(strPos, length)) return;
    std::string body;
    body.reserve(static_cast<size_t>(length) + 8);
    for (int64_t i = 0; i < length; ++i) {
        const char c = data[static_cast<size_t>(strPos + i)];
        // Line ends are escaped because a PDF reader takes a raw carriage return in a literal
        // string as a line feed. Parentheses and backslashes would otherwise end the string or
        // change its meaning.
        if (c == '\t') {
            body += "\\t";
        } else if (c == '\n') {
            body += "\\n";
        } else if (c == '\r') {
            body += "\\r";
        } else {
            if (c == '(' || c == ')' || c == '\\') body += '\\';
            body += c;
        }
    }
    content += ColStr(txR, txG, txB, false);
    content += "BT\n/";
    content += defFont;
    content += ' ';
    Num(fontHeight);
    // The opening matrix flips y, so the text matrix flips it back to keep the glyphs upright.
    // Larger y lies lower on the page: a record y of 100 with height 20 puts the baseline at 116.
    content += " Tf\n1 0 0 -1 ";
    Num(x);
    content += ' ';
    // The record's y is the top of the line; the baseline lies below it.
    Num(y + 0.8 * fontHeight);
    content += " Tm\n(";
    content += body;
    content += ") Tj\nET\n";
}

void WmfConv::EmitWDib(int64_t bmpPos, double x, double y, double w, double h) {
    if (!imageCb) return;
    if ((flags & 0x100) != 0) return;
    if (bmpPos < 6) return;
    // The record gives no bitmap length, so the bitmap is taken to run to the record's end.
    const int64_t recordEnd = recOffset + 2 * recSize;
    const int64_t length = recordEnd - bmpPos;
    // 40 bytes are the size of the common bitmap info header and cover every header field read
    // below.
    if (length < 40) return;
    if (recordEnd > static_cast<int64_t>(data.size())) return;

    const uint32_t headerSize = RU32(bmpPos);
    const int64_t bmpWidth = static_cast<int32_t>(RU32(bmpPos + 4));
    // Read as signed, since a negative height marks a bitmap stored top row first; the 64-bit type
    // leaves room for its absolute value.
    const int64_t bmpHeight = static_cast<int32_t>(RU32(bmpPos + 8));
    const uint32_t bitCount = RU16(bmpPos + 14);
    const int32_t coloursUsed = static_cast<int32_t>(RU32(bmpPos + 32));
    int64_t palette = 0;
    // A colour count of 0 means the full table, so 4 bits per pixel give 16 entries. The depth
    // test also bounds the shift.
    if (bitCount <= 8) palette = coloursUsed > 0 ? coloursUsed : int64_t{1} << bitCount;

    // A target size that is not positive falls back to the bitmap's size in pixels, one logical
    // unit each.
    if (w <= 0) w = static_cast<double>(std::llabs(bmpWidth));
    if (h <= 0) h = static_cast<double>(std::llabs(bmpHeight));
    if (w <= 0 || h <= 0) return;

    // The length is below 2^33 (a record's end) and the offset is kept in
    // the 32 bits of the field: past the file, the image reader refuses it.
    const int64_t fileSize = length + 14;
    // Pixels follow the file header, info header and palette: 14 + 40 + 4 * 256 = 1078 for a full
    // 8-bit table.
    const int64_t pixelOffset = std::min<int64_t>(int64_t{headerSize} + 4 * palette + 14, UINT32_MAX);
    // A metafile stores the bitmap without the 14-byte file header, so one is built in front to
    // hand the callback a complete BMP.
    std::string bmp(14, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutU32(bmp, 2, static_cast<uint32_t>(std::min<int64_t>(fileSize, UINT32_MAX)));
    PutU32(bmp, 10, static_cast<uint32_t>(pixelOffset));
    bmp.append(data.substr(static_cast<size_t>(bmpPos), static_cast<size_t>(length)));

    const std::string name = imageCb(bmp);
    // An empty name draws nothing; leaving before "q" keeps the saved states balanced.
    if (name.empty()) return;
    content += "q\n";
    Num(w);
    content += " 0 0 ";
    // An image fills the unit square with its top at 1. The negative height maps that top to y and
    // the bottom to y + h, which is upright under the flipped page matrix.
    Num(-h);
    content += ' ';
    Num(x);
    content += ' ';
    Num(y + h);
    content += " cm\n/";
    content += name;
    content += " Do\nQ\n";
}

}  // namespace zorva
