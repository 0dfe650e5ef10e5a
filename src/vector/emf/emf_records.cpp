/*
 * Walks the records of an EMF and turns them into content-stream operators or into changes of the
 * drawing state held in EmfConv. run() writes the opening matrix, RunRecords steps from record to
 * record and limits recEnd to the current one, and Dispatch picks the handler by record type.
 * Pens, brushes and fonts are first stored in a numbered table and take effect once a later record
 * selects them. Between the begin and end of a path, lines and simple poly figures collect in
 * pathText, and a separate paint record writes them to the content.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "vector/emf/emf_conv.h"

namespace zorva {

namespace {

// Content a drawing may grow to. Painting records repaint the whole held
// path and its texts, so a small metafile could otherwise ask for terabytes;
// the drawing ends here as it does at a truncated record.
constexpr int64_t kMaxEmfContentBytes = int64_t{128} << 20;

// Polygons and points one poly-polygon record may carry.
constexpr uint32_t kMaxPolyPolygons = 4096;
constexpr uint32_t kMaxPolyPolygonPoints = 65536;

// Stock object indexes (the top bit of a selection index is set).
constexpr uint32_t kStockFlag = 0x80000000u;

// «a» «b» ... op and a line feed.
void Op(std::string& to, std::initializer_list<double> nums, const char* op) {
    for (const double v : nums) {
        EmfConv::Num(to, v);
        to += ' ';
    }
    to += op;
    to += '\n';
}

// The comparison is exact, so a matrix that is only nearly the identity, such as one with m11 =
// 0.9999999, still counts as a transform.
bool IsIdentity(double m11, double m12, double m21, double m22, double dx, double dy) {
    return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0;
}

// A row-vector affine matrix: a point p maps to p * M.
struct Affine {
    // x' = x * m11 + y * m21 + dx and y' = x * m12 + y * m22 + dy.
    double m11, m12, m21, m22, dx, dy;
};

// `first` applied before `then`.
Affine Compose(const Affine& first, const Affine& then) {
    // Order matters: scaling by 2 and then moving by 10 gives m11 = 2, dx = 10, so x = 3 lands on
    // 16; moving first gives dx = 10 * 2 = 20, so x = 3 lands on 26.
    return {first.m11 * then.m11 + first.m12 * then.m21,
            first.m11 * then.m12 + first.m12 * then.m22,
            first.m21 * then.m11 + first.m22 * then.m21,
            first.m21 * then.m12 + first.m22 * then.m22,
            first.dx * then.m11 + first.dy * then.m21 + then.dx,
            first.dx * then.m12 + first.dy * then.m22 + then.dy};
}

// Fills one slot of the object table and draws nothing. The slot is not reset first: only the
// fields of the new kind are written, and `kind` tells SelectObject how to use them.
void CreateObject(EmfConv& c, uint32_t type, int64_t pos) {
    const int32_t index = c.RdI32(pos + 8);
    if (index < 0 || index > c.nHandles) return;
    TEmfObj& o = c.objs[static_cast<size_t>(index)];
    switch (type) {
        case 38: {  // EMR_CREATEPEN
            o.kind = 1;
            c.ColFromRef(c.RdU32(pos + 24), o.r, o.g, o.b);
            const int32_t w = c.RdI32(pos + 16);
            // A width below 1 is stored as 0, which ApplyPen takes as a pen one device unit wide
            // whatever the transform.
            o.width = w < 1 ? 0 : w;
            const int32_t style = c.RdI32(pos + 12);
            o.style = style & 0xF;
            o.isNull = style == 5;
            break;
        }
        case 95: {  // EMR_EXTCREATEPEN
            o.kind = 1;
            c.ColFromRef(c.RdU32(pos + 40), o.r, o.g, o.b);
            const int32_t w = c.RdI32(pos + 32);
            o.width = w < 1 ? 0 : w;
            // The higher bits of an extended pen's style hold its type, caps and joins, so only
            // the low four bits choose the dash pattern: 0x00010002 gives style 2, dots.
            o.style = static_cast<int32_t>(c.RdU32(pos + 28) & 0xF);
            o.isNull = o.style == 5;
            break;
        }
        case 39: {  // EMR_CREATEBRUSHINDIRECT
            o.kind = 2;
            c.ColFromRef(c.RdU32(pos + 16), o.r, o.g, o.b);
            const int32_t style = c.RdI32(pos + 12);
            o.isNull = style == 1;
            // Only style 2 carries a hatch number. The -1 makes EmitStrokeFill paint a plain fill,
            // since it treats a negative hatch as solid.
            o.hatch = style == 2 ? c.RdI32(pos + 20) : -1;
            o.ownBg = false;
            break;
        }
        case 93: {  // EMR_CREATEMONOBRUSH: drawn as a diagonal cross over its own background
            o.kind = 2;
            o.isNull = false;
            o.hatch = 5;
            o.ownBg = true;
            o.r = o.g = o.b = 0;
            o.bgR = o.bgG = o.bgB = 1;
            // The offset is relative to the record and is added in 64 bits, so it cannot wrap.
            // After the 40-byte bitmap header come two palette entries of four bytes each, in
            // blue, green, red order: the first colours the background, the second the lines. If
            // they cannot be read, black lines on white remain.
            const int64_t header = pos + c.RdU32(pos + 16);
            if (c.Holds(header + 40, 8)) {
                o.bgB = c.RdU8(header + 40) / 255.0;
                o.bgG = c.RdU8(header + 41) / 255.0;
                o.bgR = c.RdU8(header + 42) / 255.0;
                o.b = c.RdU8(header + 44) / 255.0;
                o.g = c.RdU8(header + 45) / 255.0;
                o.r = c.RdU8(header + 46) / 255.0;
            }
            break;
        }
        case 82: {  // EMR_EXTCREATEFONTINDIRECTW
            o.kind = 3;
            // The sign is dropped, so -16 and 16 give the same height, and 0 falls back to 12.
            // Converting to double before taking the absolute value avoids overflow at the lowest
            // 32-bit integer.
            const double height = std::fabs(static_cast<double>(c.RdI32(pos + 12)));
            o.height = height == 0 ? 12 : height;
            o.escapement = c.RdI32(pos + 20);
            o.underline = c.RdU8(pos + 33) != 0;
            // Weights run up to 1000 with 400 as normal, so 700 is bold here and 500 is not.
            o.bold = c.RdI32(pos + 28) >= 600;
            o.italic = c.RdU8(pos + 32) != 0;
            o.face.clear();
            // The name holds at most 32 two-byte units and ends early at a zero unit. The low byte
            // of each unit is kept.
            for (int i = 0; i < 32; ++i) {
                const int64_t at = pos + 40 + 2 * i;
                if (c.RdU8(at) == 0 && c.RdU8(at + 1) == 0) break;
                o.face += static_cast<char>(c.RdU8(at));
            }
            break;
        }
        default:
            break;
    }
}

void SelectObject(EmfConv& c, uint32_t index) {
    if (index & kStockFlag) {
        // Clearing the top bit leaves the stock number: 0x80000005 becomes 5, the null brush.
        // Numbers without a case leave the state alone.
        const uint32_t stock = index & ~kStockFlag;
        auto solidBrush = [&c](double v) {
            c.brush.isNull = false;
            c.brush.r = c.brush.g = c.brush.b = v;
            c.brush.hatch = -1;
            c.brush.ownBg = false;
        };
        auto solidPen = [&c](double v) {
            c.pen.isNull = false;
            c.pen.r = c.pen.g = c.pen.b = v;
            // Width 1 rather than 0, so ApplyPen scales stock pens with the transform.
            c.pen.width = 1.0;
            c.pen.style = 0;
        };
        switch (stock) {
            case 0:
                solidBrush(1);
                break;
            case 1:
                solidBrush(0.75);
                break;
            case 2:
                solidBrush(0.5);
                break;
            case 3:
                solidBrush(0.25);
                break;
            case 4:
                solidBrush(0);
                break;
            case 5:
                c.brush.isNull = true;
                break;
            case 6:
                solidPen(1);
                break;
            case 7:
                solidPen(0);
                break;
            case 8:
                c.pen.isNull = true;
                break;
            case 10:
            case 11:
            case 12:
            case 13:
            case 14:
            case 16:
            case 17:
                // These stock fonts share one upright style of height 16. fontCb is not asked, so
                // any resource of the previous font has to be dropped here.
                c.fontHeight = 16;
                c.fontEsc = 0;
                c.fontUnderline = c.fontBold = c.fontItalic = false;
                c.fontRes.clear();
                c.fontResolved = false;
                break;
            default:
                break;
        }
        return;
    }
    // Both sides are unsigned here; nHandles comes from a 16-bit field, so the cast cannot turn a
    // negative count into a huge one.
    if (index > static_cast<uint32_t>(c.nHandles)) return;
    const TEmfObj& o = c.objs[index];
    switch (o.kind) {
        case 1:
            // Selecting copies the object, so deleting or refilling its slot later does not change
            // the pen in use.
            c.pen = o;
            break;
        case 2:
            c.brush = o;
            break;
        case 3:
            c.fontHeight = o.height;
            c.fontEsc = o.escapement;
            c.fontUnderline = o.underline;
            c.fontBold = o.bold;
            c.fontItalic = o.italic;
            // Cleared before the callback is tried, so that a missing callback or an empty answer
            // does not leave the previous font's resource in force.
            c.fontRes.clear();
            c.fontResolved = false;
            if (c.fontCb) {
                c.fontRes = c.fontCb(o.face, o.bold, o.italic);
                c.fontResolved = !c.fontRes.empty();
            }
            break;
        default:
            break;
    }
}

// Stores the drawing state in the next slot and writes the matching "q". RestoreDC must copy back
// the same fields, so a field added to one needs adding to the other.
void SaveDC(EmfConv& c) {
    // Beyond the cap no slot is filled and no "q" is written. The save is still counted, so that
    // RestoreDC can pair a later restore with it instead of closing a real level too early.
    if (c.saveDepth >= kMaxEmfSaveDepth) {
        ++c.ignoredSaves;
        return;
    }
    // Grows by up to 16 slots at a time, and slots are reused after a restore. This has to happen
    // before the reference below is taken, as resizing may move the elements.
    if (static_cast<size_t>(c.saveDepth) >= c.saved.size())
        c.saved.resize(static_cast<size_t>(c.saveDepth) + 16);
    TEmfDCState& s = c.saved[static_cast<size_t>(c.saveDepth)];
    s.hasXform = c.hasXform;
    s.m11 = c.m11;
    s.m12 = c.m12;
    s.m21 = c.m21;
    s.m22 = c.m22;
    s.dx = c.dx;
    s.dy = c.dy;
    s.hasMapping = c.hasMapping;
    s.winOrgX = c.winOrgX;
    s.winOrgY = c.winOrgY;
    s.winExtX = c.winExtX;
    s.winExtY = c.winExtY;
    s.vpOrgX = c.vpOrgX;
    s.vpOrgY = c.vpOrgY;
    s.vpExtX = c.vpExtX;
    s.vpExtY = c.vpExtY;
    s.pen = c.pen;
    s.brush = c.brush;
    s.fontHeight = c.fontHeight;
    s.txR = c.txR;
    s.txG = c.txG;
    s.txB = c.txB;
    s.curX = c.curX;
    s.curY = c.curY;
    s.textAlign = c.textAlign;
    s.fontEsc = c.fontEsc;
    s.fontUnderline = c.fontUnderline;
    s.bkMode = c.bkMode;
    s.bkR = c.bkR;
    s.bkG = c.bkG;
    s.bkB = c.bkB;
    s.fontBold = c.fontBold;
    s.fontItalic = c.fontItalic;
    s.fontRes = c.fontRes;
    s.fontResolved = c.fontResolved;
    ++c.saveDepth;
    // The clip set by ClipRect is not among the saved fields; it exists only in the content, so
    // this "q" is what keeps it for the matching "Q" to bring back.
    c.content += "q\n";
}

void RestoreDC(EmfConv& c, int32_t n) {
    // Depth counted with the saves ignored beyond the cap: a restore closes
    // those first, as they are the innermost levels.
    const int64_t depth = c.saveDepth + c.ignoredSaves;
    int64_t levels = 0;
    if (n < 0) {
        // A negative number counts levels back from the current one, so -2 closes two. Widening
        // before the negation keeps the lowest 32-bit value from overflowing.
        levels = -static_cast<int64_t>(n);
    } else if (n > 0 && depth - n > 0) {
        levels = depth - n;
    }
    // With three ignored saves, a restore of -4 first uses up those three without output, then
    // closes one real level with a single "Q".
    const int64_t skipped = std::min(levels, c.ignoredSaves);
    c.ignoredSaves -= skipped;
    levels -= skipped;
    bool closed = false;
    // Stopping at depth 0 keeps an excessive restore from closing the "q" that run() wrote around
    // the whole drawing.
    for (; levels > 0 && c.saveDepth > 0; --levels) {
        --c.saveDepth;
        c.content += "Q\n";
        closed = true;
    }
    // Only a level actually closed has a state to go back to; a restore that
    // closes nothing leaves the state alone rather than applying a stale slot.
    if (!closed || static_cast<size_t>(c.saveDepth) >= c.saved.size()) return;
    // This is the slot of the outermost level closed: going from depth 3 back by two leaves depth
    // 1, and slot 1 holds what the second save stored.
    const TEmfDCState& s = c.saved[static_cast<size_t>(c.saveDepth)];
    c.hasXform = s.hasXform;
    c.m11 = s.m11;
    c.m12 = s.m12;
    c.m21 = s.m21;
    c.m22 = s.m22;
    c.dx = s.dx;
    c.dy = s.dy;
    c.hasMapping = s.hasMapping;
    c.winOrgX = s.winOrgX;
    c.winOrgY = s.winOrgY;
    c.winExtX = s.winExtX;
    c.winExtY = s.winExtY;
    c.vpOrgX = s.vpOrgX;
    c.vpOrgY = s.vpOrgY;
    c.vpExtX = s.vpExtX;
    c.vpExtY = s.vpExtY;
    c.pen = s.pen;
    c.brush = s.brush;
    c.fontHeight = s.fontHeight;
    c.txR = s.txR;
    c.txG = s.txG;
    c.txB = s.txB;
    c.curX = s.curX;
    c.curY = s.curY;
    c.textAlign = s.textAlign;
    c.fontEsc = s.fontEsc;
    c.fontUnderline = s.fontUnderline;
    c.bkMode = s.bkMode;
    c.bkR = s.bkR;
    c.bkG = s.bkG;
    c.bkB = s.bkB;
    c.fontBold = s.fontBold;
    c.fontItalic = s.fontItalic;
    c.fontRes = s.fontRes;
    c.fontResolved = s.fontResolved;
}

// Reads six floats, m11 to dy, at xformPos. Mode 1 resets to the identity whatever those floats
// are, mode 4 replaces the matrix, and an unknown mode leaves it as it was.
void SetTransform(EmfConv& c, int64_t xformPos, uint32_t mode) {
    const Affine rec{c.RdF32(xformPos),      c.RdF32(xformPos + 4),  c.RdF32(xformPos + 8),
                     c.RdF32(xformPos + 12), c.RdF32(xformPos + 16), c.RdF32(xformPos + 20)};
    const Affine cur{c.m11, c.m12, c.m21, c.m22, c.dx, c.dy};
    Affine next{};
    switch (mode) {
        case 1:
            next = {1, 0, 0, 1, 0, 0};
            break;
        case 2:
            next = Compose(rec, cur);
            break;  // the record's transform first
        case 3:
            next = Compose(cur, rec);
            break;  // the record's transform after
        case 4:
            next = rec;
            break;
        default:
            return;
    }
    c.m11 = next.m11;
    c.m12 = next.m12;
    c.m21 = next.m21;
    c.m22 = next.m22;
    c.dx = next.dx;
    c.dy = next.dy;
    // Worked out afresh from the result, so transforms that cancel each other, such as a scale by
    // 2 followed by one by 0.5, turn the flag off again.
    c.hasXform = !IsIdentity(c.m11, c.m12, c.m21, c.m22, c.dx, c.dy);
}

void Shape(EmfConv& c, int64_t pos, bool ellipse) {
    // Pen and brush operators come before figStart is taken. EmitStrokeFill may cut the content
    // from figStart and repeat that part for a hatch, so it must hold path operators only; PDF
    // also allows no colour or width change between building a path and painting it.
    c.ApplyPen();
    c.ApplyBrush();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    c.PtI32(pos + 8, x1, y1);
    c.PtI32(pos + 16, x2, y2);
    c.figStart = static_cast<int64_t>(c.content.size());
    c.bboxValid = false;
    // Two opposite corners are enough for the box, as the ellipse and its control points stay
    // inside the rectangle. The box bounds the hatch lines.
    c.AddBox(x1, y1);
    c.AddBox(x2, y2);
    if (!ellipse) {
        // The width or height can be negative when the corners come in reverse order; "re" still
        // describes the same rectangle.
        Op(c.content, {x1, y1, x2 - x1, y2 - y1}, "re");
        c.EmitStrokeFill(false, true);
        return;
    }
    // 0.5523 is the control-point factor the drawing has always used.
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    // Four curves, one per quarter. Corners (0, 0) and (20, 10) give centre (10, 5), radii 10 and
    // 5, kx = 5.523 and ky = 2.7615: the path starts at (20, 5), and the first curve runs through
    // controls (20, 7.7615) and (15.523, 10) to (10, 10).
    const double kx = 0.5523 * rx, ky = 0.5523 * ry;
    Op(c.content, {cx + rx, cy}, "m");
    Op(c.content, {cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry}, "c");
    Op(c.content, {cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy}, "c");
    Op(c.content, {cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry}, "c");
    Op(c.content, {cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy}, "c");
    c.EmitStrokeFill(true, true);
}

// The record holds the number of polygons at byte 24, the total of points at 28, then one count
// per polygon from 32, then all the points in a row.
void PolyPoly(EmfConv& c, int64_t pos, bool points16, bool closed) {
    const uint32_t n = c.RdU32(pos + 24), total = c.RdU32(pos + 28);
    const int64_t pointSize = points16 ? 4 : 8;
    if (n < 1 || n > kMaxPolyPolygons || total < 1 || total > kMaxPolyPolygonPoints) return;
    // Counts and points must lie inside the record itself, not only the c.data.
    const int64_t countsPos = pos + 32;
    // The sum is formed in 64 bits. Even at both caps, with 8-byte points, it is 4 * 4096 + 8 *
    // 65536 = 540672 bytes, so it cannot overflow.
    if (!c.Holds(countsPos, 4 * int64_t{n} + pointSize * total)) return;

    // The subpaths are built first: a record whose first count is unusable
    // draws nothing rather than a painting operator without a path.
    std::string path;
    // The box is gathered in locals so that a record that ends up drawing nothing leaves the
    // converter's own box and figStart untouched.
    bool boxValid = false;
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    int64_t point = countsPos + 4 * int64_t{n};
    uint32_t used = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t count = c.RdU32(countsPos + 4 * int64_t{i});
        // `used` does not exceed `total`, so the subtraction cannot wrap. A bad count ends the
        // loop but keeps the polygons before it: with a total of 10 and counts 4 and 7, the first
        // is drawn and the second dropped.
        if (count == 0 || (count & 0x80000000u) || count > total - used) break;
        for (uint32_t k = 0; k < count; ++k, point += pointSize) {
            double x = 0, y = 0;
            if (points16) {
                c.PtI16(point, x, y);
            } else {
                c.PtI32(point, x, y);
            }
            if (!boxValid) {
                bx0 = bx1 = x;
                by0 = by1 = y;
                boxValid = true;
            } else {
                bx0 = std::min(bx0, x);
                bx1 = std::max(bx1, x);
                by0 = std::min(by0, y);
                by1 = std::max(by1, y);
            }
            Op(path, {x, y}, k == 0 ? "m" : "l");
        }
        // Each polygon is closed on its own, which is why EmitStrokeFill is later called without
        // its close flag.
        if (closed) path += "h\n";
        used += count;
    }
    if (path.empty()) return;

    c.ApplyPen();
    if (!closed) {
        // Poly-polylines are open and only stroked.
        c.content += path;
        c.content += "S\n";
        return;
    }
    c.ApplyBrush();
    // Marked after the colours and before the path, so that a hatched brush repeats just the
    // polygons.
    c.figStart = static_cast<int64_t>(c.content.size());
    c.bboxValid = false;
    c.AddBox(bx0, by0);
    c.AddBox(bx1, by1);
    c.content += path;
    if (c.brush.isNull) {
        c.content += "S\n";
    } else if (c.brush.hatch >= 0) {
        c.EmitStrokeFill(false, true);
    } else if (c.pen.isNull) {
        // The star selects the even-odd rule: a polygon lying inside another leaves a hole,
        // whichever way its points run.
        c.content += "f*\n";
    } else {
        c.content += "B*\n";
    }
}

void ClipRect(EmfConv& c, int64_t pos) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    c.PtI32(pos + 8, x1, y1);
    c.PtI32(pos + 16, x2, y2);
    // The mapping can flip an axis, for instance with a negative extent, so the corners are sorted
    // after they are converted.
    const double minx = std::min(x1, x2), maxx = std::max(x1, x2);
    const double miny = std::min(y1, y2), maxy = std::max(y1, y2);
    // "W n" makes the rectangle a clip without painting it. PDF can only narrow a clip, so it is
    // the "Q" of a later restore that widens it again.
    if (maxx > minx && maxy > miny) Op(c.content, {minx, miny, maxx - minx, maxy - miny}, "re W n");
}

// Mode 1 fills, 2 strokes and 3 does both. Held texts go first, then the path. Neither is cleared
// here: they stay until the next begin or abort record.
void PaintPath(EmfConv& c, int mode) {
    // Texts held back in the bracket are read again now (each bounded by its
    // own record), with the state in force at this moment.
    const size_t held = std::min(static_cast<size_t>(std::max(c.pathTextCount, 0)), c.pathTexts.size());
    for (size_t i = 0; i < held; ++i) {
        // Taken as a copy, so the entry stays valid even if the list changes while the text is
        // drawn.
        const TEmfPathText t = c.pathTexts[i];
        c.EmitText(t.recPos, t.wide, mode);
    }
    if (c.noPathYet || c.pathText.empty()) return;
    switch (mode) {
        case 3:
            c.ApplyPen();
            c.ApplyBrush();
            // Colours and line settings are written at painting time, so the path takes the pen
            // and brush selected now, not those in use while it was built.
            c.content += c.pathText;
            c.content += "B*\n";
            break;
        case 1:
            c.ApplyBrush();
            c.content += c.pathText;
            c.content += "f*\n";
            break;
        default:
            c.ApplyPen();
            c.content += c.pathText;
            c.content += "S\n";
            break;
    }
}

}  // namespace

// The caller is expected to have checked the header signature; only the bounds are tested here. On
// a false return `out` stays empty and no record has been read.
bool EmfConv::run(double x, double y, double width, double height, std::string& out) {
    out.clear();
    recEnd = static_cast<int64_t>(data.size());
    // Held in 64 bits because right - left can exceed the 32-bit range, for example from
    // -2000000000 to 2000000000.
    const int64_t left = RdI32(8), top = RdI32(12), right = RdI32(16), bottom = RdI32(20);
    if (right <= left || bottom <= top) return false;

    const int64_t headerSize = RdU32(4);
    nHandles = static_cast<int32_t>(RdU16(56));
    // Two slots more than the handle count, so an index equal to nHandles, which the create,
    // select and delete code accepts, still lies inside the table.
    objs.assign(static_cast<size_t>(nHandles) + 2, TEmfObj{});

    const double bw = static_cast<double>(right - left), bh = static_cast<double>(bottom - top);
    double w = width, h = height;
    // A missing side follows from the other: bounds of 200 by 100 with width 50 and height 0 give
    // h = 100 * 50 / 200 = 25. With both missing, one device unit becomes one unit of the target.
    if (w <= 0 && h <= 0) {
        w = bw;
        h = bh;
    } else if (w <= 0) {
        w = bw * h / bh;
    } else if (h <= 0) {
        h = bh * w / bw;
    }
    scaleX = w / bw;
    scaleY = h / bh;

    // Device y grows downwards and PDF y upwards, hence the negative scale and the shift by h.
    // Bounds (0, 0) to (200, 100) drawn 50 by 25 at (10, 20) give scales 0.25 and -0.25 and shifts
    // 10 and 45: the top left corner maps to (10, 45), the bottom right one to (60, 20).
    content = "q\n";
    Num(content, scaleX);
    content += " 0 0 ";
    Num(content, -scaleY);
    content += ' ';
    Num(content, x - static_cast<double>(left) * scaleX);
    content += ' ';
    Num(content, y + h + static_cast<double>(top) * scaleY);
    // Round joins and caps for the whole drawing; the dotted pen in ApplyPen needs the round caps,
    // as its dashes are almost without length.
    content += " cm\n1 j 1 J\n";

    // The header is itself a record, so its size is the position of the first one after it.
    RunRecords(headerSize);

    // Levels the metafile left open are closed here, so the opening "q"
    // balances and the host's later drawing keeps its own matrix and clip.
    for (; saveDepth > 0; --saveDepth) content += "Q\n";
    content += "Q\n";
    out = std::move(content);
    content.clear();
    return true;
}

void EmfConv::RunRecords(int64_t start) {
    const int64_t length = static_cast<int64_t>(data.size());
    int64_t pos = start;
    // Each record needs eight bytes for its type and size. Comparing against length - 8 also keeps
    // the loop from starting when the header size points beyond the data.
    while (pos >= 0 && pos <= length - 8) {
        recEnd = length;
        const uint32_t type = RdU32(pos);
        const int32_t size = RdI32(pos + 4);
        // A size below 8 could stall the walk, as 0 would read the same record for ever, and a
        // negative one would move it backwards. A record that runs past the data ends the drawing,
        // and what was drawn before it is kept.
        if (size < 8 || size > length - pos) break;
        if (type == 14) break;  // EMR_EOF
        // Narrowed before the handler runs, so that EmitPoly cuts its points to this record, and
        // widened again afterwards for the next record's header.
        recEnd = pos + size;
        Dispatch(type, pos);
        recEnd = length;
        // Checked between records, so the one that crosses the limit is still written in full. The
        // unpainted path counts too, since it takes up memory before it reaches the content.
        if (static_cast<int64_t>(content.size() + pathText.size()) > kMaxEmfContentBytes) break;
        pos += size;
    }
    recEnd = length;
}

void EmfConv::Dispatch(uint32_t type, int64_t pos) {
    double px = 0, py = 0;
    switch (type) {
        // Poly records: 32-bit points (2..6) and 16-bit points (85..89).
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 85:
        case 86:
        case 87:
        case 88:
        case 89: {
            const bool points16 = type >= 85;
            // The 16-bit types lie 83 above their 32-bit twins, so 88 becomes 5. Kind 3 is the
            // closed, filled polygon, 2 and 5 are curves, and 5 and 6 go on from the current
            // position.
            const uint32_t kind = points16 ? type - 83 : type;  // 2..6
            EmitPoly(pos + 28, RdU32(pos + 24), points16, kind == 3, kind == 2 || kind == 5, kind == 3,
                     kind == 5 || kind == 6);
            break;
        }
        case 7:
        case 8:
        case 90:
        case 91:
            PolyPoly(*this, pos, type == 90 || type == 91, type == 8 || type == 91);
            break;
        case 9:  // EMR_SETWINDOWEXTEX
            winExtX = RdI32(pos + 8);
            winExtY = RdI32(pos + 12);
            // One origin or extent record is enough to switch the mapping on; the values it does
            // not set keep what they had.
            hasMapping = true;
            break;
        case 10:  // EMR_SETWINDOWORGEX
            winOrgX = RdI32(pos + 8);
            winOrgY = RdI32(pos + 12);
            hasMapping = true;
            break;
        case 11:  // EMR_SETVIEWPORTEXTEX
            vpExtX = RdI32(pos + 8);
            vpExtY = RdI32(pos + 12);
            hasMapping = true;
            break;
        case 12:  // EMR_SETVIEWPORTORGEX
            vpOrgX = RdI32(pos + 8);
            vpOrgY = RdI32(pos + 12);
            hasMapping = true;
            break;
        case 17:  // EMR_SETMAPMODE: only the plain mode changes the mapping
            if (RdI32(pos + 8) == 1) {
                hasMapping = false;
                // Zero origins and unit extents are the neutral mapping, so a later record that
                // sets only one of them does not mix with leftovers.
                winOrgX = winOrgY = vpOrgX = vpOrgY = 0;
                winExtX = winExtY = vpExtX = vpExtY = 1;
            }
            break;
        case 18:
            bkMode = RdI32(pos + 8);
            break;
        case 22:
            textAlign = RdI32(pos + 8);
            break;
        case 24:
            ColFromRef(RdU32(pos + 8), txR, txG, txB);
            break;
        case 25:
            ColFromRef(RdU32(pos + 8), bkR, bkG, bkB);
            break;
        case 27:  // EMR_MOVETOEX
            PtI32(pos + 8, curX, curY);
            // Outside a path bracket only the position is kept, because a line drawn directly
            // writes its own "m".
            if (inPath) Op(pathText, {curX, curY}, "m");
            break;
        case 30:  // EMR_INTERSECTCLIPRECT
            ClipRect(*this, pos);
            break;
        case 33:
            SaveDC(*this);
            break;
        case 34:
            RestoreDC(*this, RdI32(pos + 8));
            break;
        case 35:  // EMR_SETWORLDTRANSFORM
            SetTransform(*this, pos + 8, 4);
            break;
        case 36:  // EMR_MODIFYWORLDTRANSFORM
            // The mode follows the six floats: 8 + 6 * 4 = 32.
            SetTransform(*this, pos + 8, RdU32(pos + 32));
            break;
        case 37:
            SelectObject(*this, RdU32(pos + 8));
            break;
        case 38:
        case 39:
        case 82:
        case 93:
        case 95:
            CreateObject(*this, type, pos);
            break;
        case 40: {  // EMR_DELETEOBJECT
            const int32_t index = RdI32(pos + 8);
            // Only the kind is cleared, which makes a later selection of this slot do nothing. A
            // pen or brush already selected goes on being used.
            if (index >= 0 && index <= nHandles) objs[static_cast<size_t>(index)].kind = 0;
            break;
        }
        case 42:
        case 43:
            Shape(*this, pos, type == 42);
            break;
        case 54:  // EMR_LINETO
            PtI32(pos + 8, px, py);
            if (inPath) {
                // A line needs a current point, so when no subpath is open one is started at the
                // current position.
                if (!PathSubpathOpen()) Op(pathText, {curX, curY}, "m");
                Op(pathText, {px, py}, "l");
            } else {
                ApplyPen();
                Op(content, {curX, curY}, "m");
                Op(content, {px, py}, "l");
                content += "S\n";
            }
            curX = px;
            curY = py;
            break;
        case 59:  // EMR_BEGINPATH
            inPath = true;
            noPathYet = false;
            pathTextCount = 0;
            pathTexts.clear();
            pathText.clear();
            break;
        case 60:  // EMR_ENDPATH
            // Only ends the collecting; pathText and the held texts stay for the paint record that
            // follows.
            inPath = false;
            break;
        case 61:  // EMR_CLOSEFIGURE
            if (inPath) pathText += "h\n";
            break;
        case 62:
            PaintPath(*this, 1);
            break;
        case 63:
            PaintPath(*this, 3);
            break;
        case 64:
            PaintPath(*this, 2);
            break;
        case 68:  // EMR_ABORTPATH
            inPath = false;
            pathTextCount = 0;
            pathTexts.clear();
            // With the text empty, a later paint record finds no path and writes none.
            pathText.clear();
            break;
        case 76:
        case 77:  // EMR_BITBLT, EMR_STRETCHBLT
            EmitDibAt(pos, 32, 84, 92, 40);
            break;
        case 80:  // EMR_SETDIBITSTODEVICE
            EmitDibAt(pos, 40, 48, 56, -1);
            break;
        case 81:  // EMR_STRETCHDIBITS
            EmitDibAt(pos, 72, 48, 56, -1);
            break;
        case 83:
            // Mode 0 is for a text met in the record stream; PaintPath calls the same method with
            // 1 to 3 for texts held back in a path.
            EmitText(pos, false, 0);
            break;
        case 84:
            EmitText(pos, true, 0);
            break;
        default:
            break;
    }
}

}  // namespace zorva
