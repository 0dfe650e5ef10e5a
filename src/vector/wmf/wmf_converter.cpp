/*
 * Turns the bytes of a WMF into content-stream text in up to two walks over the same records. The
 * first walk, made only when there is no placeable header, collects the window origin and extent
 * that give the picture box. WMFToPDF derives the scale and offset from that box, writes them as
 * the opening matrix, then walks again and hands each record to WmfConv::Dispatch. Dispatch
 * changes the converter's state or calls a drawing member, so the result depends on record order.
 * The record's offset, size and end must be set before each Dispatch, because the member readers
 * are bounded by them.
 */
#include "vector/wmf/wmf_converter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "vector/wmf/wmf_conv.h"

namespace zorva {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
// The placeable header precedes the ordinary one, so records start at byte 22 + 18 = 40 in a
// placeable file and at byte 18 in a plain one.
constexpr int64_t kPlaceableSize = 22;
constexpr int64_t kHeaderSize = 18;

// Little-endian value of `bytes` bytes at pos; 0 unless it lies wholly
// before `limit` (never beyond the data).
uint32_t ReadLe(std::string_view data, int64_t pos, int bytes, int64_t limit) {
    const int64_t end = std::min<int64_t>(limit, static_cast<int64_t>(data.size()));
    // Comparing `end - pos` with the byte count, once pos is known not to exceed end, avoids the
    // overflow `pos + bytes` could have. A value cut by the limit reads as 0, never as a partial
    // number.
    if (pos < 0 || pos > end || end - pos < bytes) return 0;
    uint32_t v = 0;
    // Runs from the highest byte down, so the bytes D7 CD C6 9A give 0x9AC6CDD7.
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(data[static_cast<size_t>(pos + i)]);
    return v;
}

// The narrowing to 16 bits restores the sign: the stored value 0xFFFE reads as -2. Coordinates and
// extents need this, as they may be negative.
int32_t ReadI16(std::string_view data, int64_t pos, int64_t limit) {
    return static_cast<int16_t>(static_cast<uint16_t>(ReadLe(data, pos, 2, limit)));
}

bool HasPlaceable(std::string_view data) {
    // Requiring the whole header here lets callers read its box and units fields without a length
    // check of their own.
    return static_cast<int64_t>(data.size()) >= kPlaceableSize &&
           ReadLe(data, 0, 4, kPlaceableSize) == kPlaceableKey;
}

// Walks the records from `pos`, calling visit(pos, size in words, end,
// function) for each until the end record or a record that does not fit:
// a size below 3 words or an end beyond the data stops the walk.
template <class Visit>
void WalkRecords(std::string_view data, int64_t pos, Visit&& visit) {
    const int64_t n = static_cast<int64_t>(data.size());
    // Six bytes are the smallest record: a 4-byte size and a 2-byte function number.
    while (pos >= 0 && n - pos >= 6) {
        const int64_t size = ReadLe(data, pos, 4, n);
        // Sizes count 16-bit words and include these six bytes. A size of 0 would leave pos where
        // it is and the loop would not end.
        if (size < 3) return;
        // size is at most 2^32 - 1, so the end cannot overflow.
        const int64_t end = pos + 2 * size;
        // The record that does not fit is not visited, but those before it have already taken
        // effect.
        if (end > n) return;
        const uint32_t function = ReadLe(data, pos + 4, 2, n);
        if (function == 0) return;
        visit(pos, size, end, function);
        pos = end;
    }
}

}  // namespace

bool WMFPictureBox(std::string_view data, int32_t defaultWidth, int32_t defaultHeight, double& left,
                   double& top, double& right, double& bottom) {
    const int64_t n = static_cast<int64_t>(data.size());
    const int64_t hdr = HasPlaceable(data) ? kPlaceableSize : 0;
    // Returns before the four outputs are written, so on this path they keep the caller's values.
    if (n < hdr + kHeaderSize || ReadLe(data, hdr, 2, n) > 2) return false;
    if (hdr != 0) {
        left = ReadI16(data, 6, n);
        top = ReadI16(data, 8, n);
        right = ReadI16(data, 10, n);
        bottom = ReadI16(data, 12, n);
    } else {
        bool haveExt = false;
        double orgX = 0, orgY = 0, extX = 0, extY = 0;
        // Later window records overwrite earlier ones, so the last origin and the last extent
        // count, wherever they stand in the file.
        WalkRecords(data, hdr + kHeaderSize, [&](int64_t pos, int64_t, int64_t end, uint32_t function) {
            if (function == 0x020B) {
                // The record stores y before x. Bounding the read by the record's own end makes a
                // short record give 0 instead of bytes of the next one.
                orgY = ReadI16(data, pos + 6, end);
                orgX = ReadI16(data, pos + 8, end);
            } else if (function == 0x020C) {
                extY = ReadI16(data, pos + 6, end);
                extX = ReadI16(data, pos + 8, end);
                haveExt = true;
            }
        });
        if (haveExt) {
            // Without an origin record the box starts at (0, 0). Extents keep their sign, so right
            // may be less than left.
            left = orgX;
            top = orgY;
            right = orgX + extX;
            bottom = orgY + extY;
        } else if (defaultWidth > 0 && defaultHeight > 0) {
            // The document's default extent stands in for the missing window.
            left = 0;
            top = 0;
            right = defaultWidth;
            bottom = defaultHeight;
        } else {
            left = top = right = bottom = 0;
        }
    }
    // Tests for zero only, as a box with a negative width or height is accepted; what matters is
    // that WMFToPDF can divide by both.
    return right - left != 0 && bottom - top != 0;
}

bool WMFToPDF(std::string_view data, double x, double y, double w, double h, const std::string& defFont,
              const MetafileImageCallback& imageCb, uint32_t flags, std::string& out, int32_t defaultWidth,
              int32_t defaultHeight) {
    out.clear();
    double left = 0, top = 0, right = 0, bottom = 0;
    if (!WMFPictureBox(data, defaultWidth, defaultHeight, left, top, right, bottom)) return false;
    const double width = right - left;
    const double height = bottom - top;
    double tw = w, th = h;
    // A missing side follows the box's proportions: for a box of 200 by 100 and w = 50, h = 0, the
    // height becomes 100 * 50 / 200 = 25. With both missing the scale is 1.
    if (w <= 0 && h <= 0) {
        tw = width;
        th = height;
    } else if (w <= 0) {
        tw = width * h / height;
    } else if (h <= 0) {
        th = height * w / width;
    }
    const double scaleX = tw / width;
    const double scaleY = th / height;
    // The offsets place the box's left edge at x and, as the matrix negates y, its top edge at y +
    // th. With top 10, bottom 110, y = 20 and th = 50, scaleY is 0.5 and f is 20 + 50 + 5 = 75:
    // the top maps to 75 - 5 = 70 and the bottom to 75 - 55 = 20.
    const double e = x - left * scaleX;
    const double f = y + th + top * scaleY;
    // A target that is not finite, or one so large that the fit overflows,
    // has no place on a page.
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || !std::isfinite(e) || !std::isfinite(f))
        return false;

    // The converter keeps references to `defFont` and `imageCb` and a view of `data`, so all three
    // must outlive it.
    WmfConv conv(data, defFont, imageCb, flags);
    conv.scaleX = scaleX;
    conv.scaleY = scaleY;
    conv.content = "q\n";
    conv.Num(scaleX);
    conv.content += " 0 0 ";
    conv.Num(-scaleY);
    conv.content += ' ';
    conv.Num(e);
    conv.content += ' ';
    conv.Num(f);
    conv.content += " cm\n1 j 1 J\n";

    const int64_t hdr = HasPlaceable(data) ? kPlaceableSize : 0;
    WalkRecords(data, hdr + kHeaderSize, [&](int64_t pos, int64_t size, int64_t end, uint32_t function) {
        // These three are set before Dispatch because every field read and the bitmap length
        // depend on them. Pen, brush, font, text colour and current point carry over from record
        // to record.
        conv.recOffset = pos;
        conv.recSize = size;
        conv.recEnd = end;
        conv.Dispatch(function);
    });
    conv.recEnd = static_cast<int64_t>(data.size());
    // Pairs with the opening "q", so the matrix and line style end with the picture.
    conv.content += "Q\n";
    out = std::move(conv.content);
    return true;
}

bool WMFGetExtent(std::string_view data, int32_t& width, int32_t& height, int32_t& unitsPerInch) {
    if (!HasPlaceable(data)) return false;
    // The absolute difference makes a mirrored box positive: left 100 and right -300 give 400. The
    // outputs are written before the final test, so a box without area returns false with them
    // changed.
    width = std::abs(ReadI16(data, 10, kPlaceableSize) - ReadI16(data, 6, kPlaceableSize));
    height = std::abs(ReadI16(data, 12, kPlaceableSize) - ReadI16(data, 8, kPlaceableSize));
    const int32_t units = static_cast<int32_t>(ReadLe(data, 14, 2, kPlaceableSize));
    unitsPerInch = units == 0 ? 96 : units;
    return width > 0 && height > 0;
}

bool WMFToEMFBytes(std::string_view, std::string& out, int32_t) {
    out.clear();
    return false;
}

// ---- the converter state, its readers and the object table

WmfConv::WmfConv(std::string_view bytes, const std::string& font, const MetafileImageCallback& image,
                 uint32_t conversionFlags)
    : data(bytes),
      defFont(font),
      imageCb(image),
      flags(conversionFlags),
      objs(4),
      recEnd(static_cast<int64_t>(bytes.size())) {
    // Until a record selects something else, shapes get a black outline one unit wide and no fill.
    pen.kind = 1;
    pen.width = 1.0;
    brush.kind = 2;
    brush.isNull = true;
    // Must match the size given to `objs`: the queue holds exactly the indices whose kind is 0.
    for (int32_t i = 0; i < 4; ++i) freeSlots_.push(i);
}

bool WmfConv::Holds(int64_t pos, int64_t length) const {
    const int64_t end = std::min<int64_t>(recEnd, static_cast<int64_t>(data.size()));
    return pos >= 0 && length >= 0 && pos <= end && end - pos >= length;
}

uint32_t WmfConv::RU8(int64_t pos) const { return ReadLe(data, pos, 1, recEnd); }

uint32_t WmfConv::RU16(int64_t pos) const { return ReadLe(data, pos, 2, recEnd); }

int32_t WmfConv::RI16(int64_t pos) const { return ReadI16(data, pos, recEnd); }

uint32_t WmfConv::RU32(int64_t pos) const { return ReadLe(data, pos, 4, recEnd); }

// The slot leaves the free queue here, so the caller must give it a non-zero kind at once; with
// kind 0, DeleteObj would ignore it and it would never be reused.
int32_t WmfConv::AddObj() {
    if (!freeSlots_.empty()) {
        const int32_t slot = freeSlots_.top();
        freeSlots_.pop();
        return slot;
    }
    // Growing the table can move its entries, so a reference into `objs` must be taken after this
    // call, as Dispatch does.
    objs.emplace_back();
    return static_cast<int32_t>(objs.size() - 1);
}

// Copies the entry instead of remembering the index, so a selected pen or brush stays in force
// after its slot is deleted or reused. Free and undrawn entries change nothing.
void WmfConv::SelectObj(uint32_t index) {
    if (index >= objs.size()) return;
    const TWObj& o = objs[index];
    if (o.kind == 1) {
        pen = o;
    } else if (o.kind == 2) {
        brush = o;
    } else if (o.kind == 3) {
        fontHeight = o.height;
    }
}

void WmfConv::DeleteObj(uint32_t index) {
    // Skipping a free slot keeps its index from being queued twice, which would give two later
    // objects the same slot.
    if (index >= objs.size() || objs[index].kind == 0) return;
    objs[index].kind = 0;
    freeSlots_.push(static_cast<int32_t>(index));
}

namespace {

void SetColour(TWObj& o, uint32_t colorRef) {
    // Red is the lowest byte: 0x00FF8000 gives r = 0, g = 128 / 255 and b = 1. The top byte is
    // ignored.
    o.r = (colorRef & 0xFF) / 255.0;
    o.g = ((colorRef >> 8) & 0xFF) / 255.0;
    o.b = ((colorRef >> 16) & 0xFF) / 255.0;
}

}  // namespace

// Parameters start at offset 6, after the size and function fields. Coordinates of most records
// are stored last argument first, which is why x is read from a higher offset than y.
void WmfConv::Dispatch(uint32_t function) {
    const int64_t p = recOffset;
    switch (function) {
        case 0x012D:  // META_SELECTOBJECT
            SelectObj(RU16(p + 6));
            break;
        case 0x01F0:  // META_DELETEOBJECT
            DeleteObj(RU16(p + 6));
            break;
        case 0x0209:  // META_SETTEXTCOLOR
            // A record too short for the colour gives black, not a mix of read and zeroed
            // components.
            if (Holds(p + 6, 4)) {
                txR = RU8(p + 6) / 255.0;
                txG = RU8(p + 7) / 255.0;
                txB = RU8(p + 8) / 255.0;
            } else {
                txR = txG = txB = 0;
            }
            break;
        case 0x0213:  // META_LINETO
            LineTo(RI16(p + 8), RI16(p + 6));
            break;
        case 0x0214:  // META_MOVETO
            curY = RI16(p + 6);
            curX = RI16(p + 8);
            break;
        case 0x02FA: {  // META_CREATEPENINDIRECT
            const uint32_t style = RU16(p + 6);
            const int32_t width = RI16(p + 8);
            const uint32_t colour = RU32(p + 12);
            TWObj& o = objs[static_cast<size_t>(AddObj())];
            // Clears what a deleted object left in the reused slot.
            o = TWObj{};
            o.kind = 1;
            SetColour(o, colour);
            o.width = width > 0 ? width : 1.0;
            o.isNull = style == 5;
            break;
        }
        case 0x02FB: {  // META_CREATEFONTINDIRECT
            // The height may be stored negative; only its magnitude is used, so -24 gives 24.
            const int32_t height = std::abs(RI16(p + 6));
            TWObj& o = objs[static_cast<size_t>(AddObj())];
            o = TWObj{};
            o.kind = 3;
            o.height = height == 0 ? 12.0 : height;
            break;
        }
        case 0x02FC: {  // META_CREATEBRUSHINDIRECT
            const uint32_t style = RU16(p + 6);
            const uint32_t colour = RU32(p + 8);
            TWObj& o = objs[static_cast<size_t>(AddObj())];
            o = TWObj{};
            o.kind = 2;
            SetColour(o, colour);
            o.isNull = style == 1;
            break;
        }
        // Palettes, pattern brushes and regions are not drawn, but they take
        // a slot as every object a metafile creates does: without it every
        // later index would name the wrong pen or brush.
        case 0x00F7:  // META_CREATEPALETTE
        case 0x01F9:  // META_CREATEPATTERNBRUSH
        case 0x0142:  // META_DIBCREATEPATTERNBRUSH
        case 0x06FF: {  // META_CREATEREGION
            TWObj& o = objs[static_cast<size_t>(AddObj())];
            o = TWObj{};
            o.kind = 4;
            break;
        }
        case 0x0324:  // META_POLYGON
            PolyOp(p + 8, RU16(p + 6), true);
            break;
        case 0x0325:  // META_POLYLINE
            PolyOp(p + 8, RU16(p + 6), false);
            break;
        case 0x0418:  // META_ELLIPSE
            EllipseOp(RI16(p + 12), RI16(p + 10), RI16(p + 8), RI16(p + 6));
            break;
        case 0x041B:  // META_RECTANGLE
            RectOp(RI16(p + 12), RI16(p + 10), RI16(p + 8), RI16(p + 6));
            break;
        case 0x0521: {  // META_TEXTOUT
            const int64_t length = RU16(p + 6);
            // The string is padded to an even length and the position follows it: 5 characters
            // take 6 bytes, putting y at p + 14 and x at p + 16.
            const int64_t after = p + 8 + ((length + 1) & ~int64_t{1});
            EmitWText(RI16(after + 2), RI16(after), p + 8, length);
            break;
        }
        case 0x061C:  // META_ROUNDRECT: square corners
            // The two corner sizes at offsets 6 and 8 come before the box, shifting it by four
            // bytes against META_RECTANGLE.
            RectOp(RI16(p + 16), RI16(p + 14), RI16(p + 12), RI16(p + 10));
            break;
        case 0x0940:  // META_DIBBITBLT
            // In the four bitmap records the target's height, width, y and x stand in that order
            // just before the bitmap; the fields before them are not read.
            EmitWDib(p + 22, RI16(p + 20), RI16(p + 18), RI16(p + 16), RI16(p + 14));
            break;
        case 0x0A32: {  // META_EXTTEXTOUT: the clipping rectangle is skipped
            const uint32_t options = RU8(p + 12);
            // Either of these option bits means that an 8-byte rectangle precedes the string,
            // hence 14 + 8 = 22.
            const int64_t text = (options & 0x06) != 0 ? p + 22 : p + 14;
            EmitWText(RI16(p + 8), RI16(p + 6), text, RU16(p + 10));
            break;
        }
        case 0x0B41:  // META_DIBSTRETCHBLT
            EmitWDib(p + 26, RI16(p + 24), RI16(p + 22), RI16(p + 20), RI16(p + 18));
            break;
        case 0x0D33:  // META_SETDIBTODEV
            EmitWDib(p + 24, RI16(p + 22), RI16(p + 20), RI16(p + 18), RI16(p + 16));
            break;
        case 0x0F43:  // META_STRETCHDIB
            EmitWDib(p + 28, RI16(p + 26), RI16(p + 24), RI16(p + 22), RI16(p + 20));
            break;
        default:
            // The window records act through the first pass only; every
            // other record is skipped.
            break;
    }
}

}  // namespace zorva
