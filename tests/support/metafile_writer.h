#pragma once

// Writers of small enhanced (EMF) and Windows (WMF) metafiles for tests, fuzz
// seeds and benchmarks. Records are named calls; the header's size, record
// count, handle count and bounds, the final end record and the placeable
// checksum are filled in by Finish(). Fields sit where the platform's own
// metafile writer puts them, so the independent converters read the same
// bytes as ours and a layout slip shows against them.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

struct MfPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// COLORREF: red in the lowest byte.
inline uint32_t ColorRef(int r, int g, int b) {
    return static_cast<uint32_t>(r & 255) | (static_cast<uint32_t>(g & 255) << 8) |
           (static_cast<uint32_t>(b & 255) << 16);
}

// Record types and constants of the metafile formats (their standard names).
namespace mf {
// Pen styles.
constexpr uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
                   PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8;
constexpr uint32_t PS_ENDCAP_FLAT = 0x200, PS_JOIN_MITER = 0x2000, PS_GEOMETRIC = 0x10000;
// Brush styles and hatches.
constexpr uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2;
constexpr uint32_t HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
                   HS_DIAGCROSS = 5;
// Stock objects: select with the top bit set.
constexpr uint32_t STOCK = 0x80000000u;
constexpr uint32_t WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
                   NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13,
                   DEFAULT_GUI_FONT = 17;
// Map modes, background modes, text alignment, text options.
constexpr uint32_t MM_TEXT = 1, MM_LOMETRIC = 2, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
constexpr uint32_t TRANSPARENT = 1, OPAQUE = 2;
constexpr uint32_t TA_LEFT = 0, TA_TOP = 0, TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8,
                   TA_BASELINE = 24;
constexpr uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4;
// World transform modification modes.
constexpr uint32_t MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;
// Raster operations.
constexpr uint32_t SRCCOPY = 0x00CC0020, SRCAND = 0x008800C6, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
                   PATCOPY = 0x00F00021;
constexpr uint32_t DIB_RGB_COLORS = 0;

// EMF record types.
constexpr uint32_t EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4,
                   EMR_POLYBEZIERTO = 5, EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8,
                   EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11,
                   EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18,
                   EMR_SETPOLYFILLMODE = 19, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24,
                   EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27, EMR_INTERSECTCLIPRECT = 30, EMR_SAVEDC = 33,
                   EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36,
                   EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39,
                   EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_LINETO = 54,
                   EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62,
                   EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_ABORTPATH = 68, EMR_BITBLT = 76,
                   EMR_STRETCHBLT = 77, EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81,
                   EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84,
                   EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88,
                   EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91,
                   EMR_CREATEMONOBRUSH = 93, EMR_EXTCREATEPEN = 95;

// WMF record functions.
constexpr uint16_t META_EOF = 0x0000, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103,
                   META_SETPOLYFILLMODE = 0x0106, META_SETTEXTALIGN = 0x012E, META_SAVEDC = 0x001E,
                   META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D, META_DELETEOBJECT = 0x01F0,
                   META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B,
                   META_SETWINDOWEXT = 0x020C, META_LINETO = 0x0213, META_MOVETO = 0x0214,
                   META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB,
                   META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_POLYLINE = 0x0325,
                   META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B, META_TEXTOUT = 0x0521,
                   META_ROUNDRECT = 0x061C, META_DIBBITBLT = 0x0940, META_EXTTEXTOUT = 0x0A32,
                   META_DIBSTRETCHBLT = 0x0B41, META_SETDIBTODEV = 0x0D33, META_STRETCHDIB = 0x0F43,
                   META_CREATEPALETTE = 0x00F7;
}  // namespace mf

// Little-endian byte appending and patching.
namespace mfbytes {
inline void U8(std::string& s, uint32_t v) { s.push_back(static_cast<char>(v & 255)); }
inline void U16(std::string& s, uint32_t v) {
    U8(s, v);
    U8(s, v >> 8);
}
inline void U32(std::string& s, uint32_t v) {
    U16(s, v & 0xFFFF);
    U16(s, v >> 16);
}
inline void I16(std::string& s, int32_t v) { U16(s, static_cast<uint32_t>(v) & 0xFFFF); }
inline void I32(std::string& s, int32_t v) { U32(s, static_cast<uint32_t>(v)); }
inline void F32(std::string& s, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(s, bits);
}
inline void PutU16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v & 255);
    s[at + 1] = static_cast<char>((v >> 8) & 255);
}
inline void PutU32(std::string& s, size_t at, uint32_t v) {
    PutU16(s, at, v & 0xFFFF);
    PutU16(s, at + 2, v >> 16);
}
inline uint32_t GetU16(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8);
}
inline uint32_t GetU32(const std::string& s, size_t at) { return GetU16(s, at) | (GetU16(s, at + 2) << 16); }
}  // namespace mfbytes

// UTF-16 code units of UTF-8 text (malformed bytes become U+FFFD).
inline std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    auto low6 = [&utf8](size_t k) {
        return static_cast<uint32_t>(static_cast<unsigned char>(utf8[k]) & 0x3Fu);
    };
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | low6(i + 1), n = 2;
        } else if ((c >> 4) == 14 && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | (low6(i + 1) << 6) | low6(i + 2), n = 3;
        } else if ((c >> 3) == 30 && i + 3 < utf8.size()) {
            cp = ((c & 0x07u) << 18) | (low6(i + 1) << 12) | (low6(i + 2) << 6) | low6(i + 3), n = 4;
        }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// A device-independent bitmap: the info header with its colour table, and
// the pixel rows (bottom-up, each padded to four bytes), as the bitmap
// records carry them.
struct Dib {
    std::string info;
    std::string bits;
    int32_t width = 0;
    int32_t height = 0;
    std::string Whole() const { return info + bits; }
};

// A bitmap of 1, 4 or 8 bits per pixel: palette entries as COLORREF values
// (written blue, green, red, 0), pixels as palette indexes, top row first.
// colorsUsed 0 writes the full table of 2^bits entries.
inline Dib MakeIndexedDib(int32_t width, int32_t height, int bitCount, const std::vector<uint32_t>& palette,
                          const std::vector<uint8_t>& indexesTopDown, bool writeColorsUsed = true) {
    using namespace mfbytes;
    Dib d;
    d.width = width;
    d.height = height;
    const uint32_t bits = static_cast<uint32_t>(bitCount);
    const uint32_t full = 1u << bits;
    const uint32_t entries = writeColorsUsed ? static_cast<uint32_t>(palette.size()) : full;
    const uint32_t stride = ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
    U32(d.info, 40);
    I32(d.info, width);
    I32(d.info, height);
    U16(d.info, 1);
    U16(d.info, bits);
    U32(d.info, 0);  // BI_RGB
    U32(d.info, stride * static_cast<uint32_t>(height));
    I32(d.info, 3780);  // 96 dpi in pixels per metre
    I32(d.info, 3780);
    U32(d.info, writeColorsUsed ? entries : 0);
    U32(d.info, 0);
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t c = i < palette.size() ? palette[i] : 0;
        U8(d.info, c >> 16);
        U8(d.info, c >> 8);
        U8(d.info, c);
        U8(d.info, 0);
    }
    for (int32_t row = height - 1; row >= 0; --row) {
        std::string line(stride, '\0');
        for (int32_t x = 0; x < width; ++x) {
            size_t at = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x);
            uint32_t v = at < indexesTopDown.size() ? indexesTopDown[at] : 0;
            uint32_t bit = static_cast<uint32_t>(x) * bits;
            uint32_t shift = 8 - bits - (bit % 8);
            line[bit / 8] =
                static_cast<char>(static_cast<uint8_t>(line[bit / 8]) | ((v & (full - 1)) << shift));
        }
        d.bits += line;
    }
    return d;
}

// A 24-bit bitmap from COLORREF pixels, top row first.
inline Dib MakeRgbDib(int32_t width, int32_t height, const std::vector<uint32_t>& pixelsTopDown) {
    using namespace mfbytes;
    Dib d;
    d.width = width;
    d.height = height;
    const uint32_t stride = ((static_cast<uint32_t>(width) * 24 + 31) / 32) * 4;
    U32(d.info, 40);
    I32(d.info, width);
    I32(d.info, height);
    U16(d.info, 1);
    U16(d.info, 24);
    U32(d.info, 0);
    U32(d.info, stride * static_cast<uint32_t>(height));
    I32(d.info, 3780);
    I32(d.info, 3780);
    U32(d.info, 0);
    U32(d.info, 0);
    for (int32_t row = height - 1; row >= 0; --row) {
        std::string line;
        for (int32_t x = 0; x < width; ++x) {
            size_t at = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x);
            uint32_t c = at < pixelsTopDown.size() ? pixelsTopDown[at] : 0;
            U8(line, c >> 16);
            U8(line, c >> 8);
            U8(line, c);
        }
        line.resize(stride, '\0');
        d.bits += line;
    }
    return d;
}

// ---------------------------------------------------------------------------
// EMF

// An enhanced metafile: the header bounds are device units (inclusive, as
// the platform writes them); the frame follows at 96 pixels per inch.
class EmfWriter {
public:
    static constexpr uint32_t kHeaderSize = 108;

    EmfWriter(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left_(left), top_(top), right_(right), bottom_(bottom) {}

    // The handle count written to the header; by default one more than the
    // highest object index any record created.
    EmfWriter& SetHandleCount(uint16_t n) {
        handles_ = n;
        handlesSet_ = true;
        return *this;
    }
    // Offset in the finished bytes where the last record written starts.
    size_t LastRecordOffset() const { return kHeaderSize + lastRecord_; }
    size_t RecordCount() const { return records_; }

    // Any record: the type, the payload after the 8-byte type and size, and
    // the size field (by default 8 + payload size, the truth).
    EmfWriter& Raw(uint32_t type, const std::string& payload) {
        return Record(type, payload, static_cast<uint32_t>(8 + payload.size()));
    }
    EmfWriter& RawSized(uint32_t type, uint32_t sizeField, const std::string& payload) {
        return Record(type, payload, sizeField);
    }
    // Bytes appended after the records written so far (junk, half records).
    EmfWriter& RawBytes(const std::string& bytes) {
        body_ += bytes;
        return *this;
    }

    // Poly records: 32-bit points, or the 16-bit forms with sixteen = true.
    EmfWriter& PolyBezier(const std::vector<MfPoint>& p, bool sixteen = false) {
        return Poly(sixteen ? mf::EMR_POLYBEZIER16 : mf::EMR_POLYBEZIER, p, sixteen);
    }
    EmfWriter& Polygon(const std::vector<MfPoint>& p, bool sixteen = false) {
        return Poly(sixteen ? mf::EMR_POLYGON16 : mf::EMR_POLYGON, p, sixteen);
    }
    EmfWriter& Polyline(const std::vector<MfPoint>& p, bool sixteen = false) {
        return Poly(sixteen ? mf::EMR_POLYLINE16 : mf::EMR_POLYLINE, p, sixteen);
    }
    EmfWriter& PolyBezierTo(const std::vector<MfPoint>& p, bool sixteen = false) {
        return Poly(sixteen ? mf::EMR_POLYBEZIERTO16 : mf::EMR_POLYBEZIERTO, p, sixteen);
    }
    EmfWriter& PolylineTo(const std::vector<MfPoint>& p, bool sixteen = false) {
        return Poly(sixteen ? mf::EMR_POLYLINETO16 : mf::EMR_POLYLINETO, p, sixteen);
    }
    // A poly record whose point count field says `count` whatever the
    // points given (for counts beyond the record).
    EmfWriter& PolyCounted(uint32_t type, uint32_t count, const std::vector<MfPoint>& p,
                           bool sixteen = false) {
        using namespace mfbytes;
        std::string s = BoundsOf(p);
        U32(s, count);
        Points(s, p, sixteen);
        return Raw(type, s);
    }
    EmfWriter& PolyPolygon(const std::vector<std::vector<MfPoint>>& polys, bool sixteen = false) {
        return PolyPoly(sixteen ? mf::EMR_POLYPOLYGON16 : mf::EMR_POLYPOLYGON, polys, sixteen);
    }
    EmfWriter& PolyPolyline(const std::vector<std::vector<MfPoint>>& polys, bool sixteen = false) {
        return PolyPoly(sixteen ? mf::EMR_POLYPOLYLINE16 : mf::EMR_POLYPOLYLINE, polys, sixteen);
    }

    // Mapping.
    EmfWriter& SetWindowExtEx(int32_t cx, int32_t cy) { return Pair(mf::EMR_SETWINDOWEXTEX, cx, cy); }
    EmfWriter& SetWindowOrgEx(int32_t x, int32_t y) { return Pair(mf::EMR_SETWINDOWORGEX, x, y); }
    EmfWriter& SetViewportExtEx(int32_t cx, int32_t cy) { return Pair(mf::EMR_SETVIEWPORTEXTEX, cx, cy); }
    EmfWriter& SetViewportOrgEx(int32_t x, int32_t y) { return Pair(mf::EMR_SETVIEWPORTORGEX, x, y); }
    EmfWriter& SetMapMode(uint32_t mode) { return One(mf::EMR_SETMAPMODE, mode); }
    // World transform (m11, m12, m21, m22, dx, dy): x' = x m11 + y m21 + dx.
    EmfWriter& SetWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy) {
        std::string s;
        Xform(s, m11, m12, m21, m22, dx, dy);
        return Raw(mf::EMR_SETWORLDTRANSFORM, s);
    }
    EmfWriter& ModifyWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy,
                                    uint32_t mode) {
        std::string s;
        Xform(s, m11, m12, m21, m22, dx, dy);
        mfbytes::U32(s, mode);
        return Raw(mf::EMR_MODIFYWORLDTRANSFORM, s);
    }

    // Device context state.
    EmfWriter& SetBkMode(uint32_t mode) { return One(mf::EMR_SETBKMODE, mode); }
    EmfWriter& SetPolyFillMode(uint32_t mode) { return One(mf::EMR_SETPOLYFILLMODE, mode); }
    EmfWriter& SetTextAlign(uint32_t align) { return One(mf::EMR_SETTEXTALIGN, align); }
    EmfWriter& SetTextColor(uint32_t colorRef) { return One(mf::EMR_SETTEXTCOLOR, colorRef); }
    EmfWriter& SetBkColor(uint32_t colorRef) { return One(mf::EMR_SETBKCOLOR, colorRef); }
    EmfWriter& MoveToEx(int32_t x, int32_t y) { return Pair(mf::EMR_MOVETOEX, x, y); }
    EmfWriter& LineTo(int32_t x, int32_t y) { return Pair(mf::EMR_LINETO, x, y); }
    EmfWriter& IntersectClipRect(int32_t l, int32_t t, int32_t r, int32_t b) {
        return Box(mf::EMR_INTERSECTCLIPRECT, l, t, r, b);
    }
    EmfWriter& SaveDC() { return Raw(mf::EMR_SAVEDC, ""); }
    EmfWriter& RestoreDC(int32_t relative) { return One(mf::EMR_RESTOREDC, static_cast<uint32_t>(relative)); }

    // Objects. Stock objects are selected as mf::STOCK | index.
    EmfWriter& SelectObject(uint32_t index) { return One(mf::EMR_SELECTOBJECT, index); }
    EmfWriter& DeleteObject(uint32_t index) { return One(mf::EMR_DELETEOBJECT, index); }
    EmfWriter& CreatePen(uint32_t index, uint32_t style, int32_t width, uint32_t colorRef) {
        using namespace mfbytes;
        Used(index);
        std::string s;
        U32(s, index);
        U32(s, style);
        I32(s, width);  // the pen width is a point: x, then an unused y
        I32(s, 0);
        U32(s, colorRef);
        return Raw(mf::EMR_CREATEPEN, s);
    }
    // An extended pen with a solid brush and an optional user dash array.
    EmfWriter& ExtCreatePen(uint32_t index, uint32_t style, uint32_t width, uint32_t colorRef,
                            const std::vector<uint32_t>& styleEntries = {}) {
        using namespace mfbytes;
        Used(index);
        std::string s;
        U32(s, index);
        U32(s, 0);  // no brush bitmap: offBmi, cbBmi, offBits, cbBits
        U32(s, 0);
        U32(s, 0);
        U32(s, 0);
        U32(s, style);
        U32(s, width);
        U32(s, mf::BS_SOLID);
        U32(s, colorRef);
        U32(s, 0);  // hatch
        U32(s, static_cast<uint32_t>(styleEntries.size()));
        for (uint32_t e : styleEntries) U32(s, e);
        return Raw(mf::EMR_EXTCREATEPEN, s);
    }
    EmfWriter& CreateBrushIndirect(uint32_t index, uint32_t style, uint32_t colorRef, uint32_t hatch = 0) {
        using namespace mfbytes;
        Used(index);
        std::string s;
        U32(s, index);
        U32(s, style);
        U32(s, colorRef);
        U32(s, hatch);
        return Raw(mf::EMR_CREATEBRUSHINDIRECT, s);
    }
    // A monochrome pattern brush from a 1-bit bitmap (its two palette
    // entries are the background, then the foreground).
    EmfWriter& CreateMonoBrush(uint32_t index, const Dib& dib) {
        using namespace mfbytes;
        Used(index);
        std::string s;
        U32(s, index);
        U32(s, mf::DIB_RGB_COLORS);
        const uint32_t offBmi = 32;
        const uint32_t offBits = offBmi + static_cast<uint32_t>(dib.info.size());
        U32(s, offBmi);
        U32(s, static_cast<uint32_t>(dib.info.size()));
        U32(s, offBits);
        U32(s, static_cast<uint32_t>(dib.bits.size()));
        s += dib.info;
        s += dib.bits;
        return Raw(mf::EMR_CREATEMONOBRUSH, s);
    }
    // A font: height in logical units (negative for the character height),
    // escapement in tenths of a degree, weight 400 normal and 700 bold.
    EmfWriter& ExtCreateFontIndirectW(uint32_t index, const std::string& faceUtf8, int32_t height,
                                      int32_t weight = 400, bool italic = false, bool underline = false,
                                      int32_t escapement = 0) {
        using namespace mfbytes;
        Used(index);
        std::string s;
        U32(s, index);
        I32(s, height);
        I32(s, 0);  // width
        I32(s, escapement);
        I32(s, escapement);  // orientation follows the escapement, as the platform does
        I32(s, weight);
        U8(s, italic ? 1 : 0);
        U8(s, underline ? 1 : 0);
        U8(s, 0);  // strike-out
        U8(s, 1);  // DEFAULT_CHARSET
        U8(s, 0);  // out precision
        U8(s, 0);  // clip precision
        U8(s, 0);  // quality
        U8(s, 0);  // pitch and family
        Utf16Field(s, Utf16(faceUtf8), 32);
        // The rest of the extended form: full name, style, version, style
        // size, match, reserved, vendor, culture and panose, all empty.
        s.append(128 + 64 + 24 + 10 + 2, '\0');
        return Raw(mf::EMR_EXTCREATEFONTINDIRECTW, s);
    }

    // Shapes.
    EmfWriter& Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) {
        return Box(mf::EMR_ELLIPSE, l, t, r, b);
    }
    EmfWriter& Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
        return Box(mf::EMR_RECTANGLE, l, t, r, b);
    }

    // Path brackets.
    EmfWriter& BeginPath() { return Raw(mf::EMR_BEGINPATH, ""); }
    EmfWriter& EndPath() { return Raw(mf::EMR_ENDPATH, ""); }
    EmfWriter& CloseFigure() { return Raw(mf::EMR_CLOSEFIGURE, ""); }
    EmfWriter& AbortPath() { return Raw(mf::EMR_ABORTPATH, ""); }
    EmfWriter& FillPath() { return Box(mf::EMR_FILLPATH, left_, top_, right_, bottom_); }
    EmfWriter& StrokePath() { return Box(mf::EMR_STROKEPATH, left_, top_, right_, bottom_); }
    EmfWriter& StrokeAndFillPath() { return Box(mf::EMR_STROKEANDFILLPATH, left_, top_, right_, bottom_); }

    // Text. The reference point is in logical units; dx (when given) holds
    // one advance per character. The A form takes bytes as they are.
    EmfWriter& ExtTextOutW(int32_t x, int32_t y, const std::u16string& text, uint32_t options = 0,
                           const std::vector<int32_t>& dx = {}, MfPoint rectLT = {}, MfPoint rectRB = {}) {
        std::string chars;
        for (char16_t u : text) mfbytes::U16(chars, u);
        return Text(mf::EMR_EXTTEXTOUTW, x, y, static_cast<uint32_t>(text.size()), chars, options, dx, rectLT,
                    rectRB);
    }
    EmfWriter& ExtTextOutW(int32_t x, int32_t y, const std::string& utf8, uint32_t options = 0,
                           const std::vector<int32_t>& dx = {}, MfPoint rectLT = {}, MfPoint rectRB = {}) {
        return ExtTextOutW(x, y, Utf16(utf8), options, dx, rectLT, rectRB);
    }
    EmfWriter& ExtTextOutA(int32_t x, int32_t y, const std::string& bytes, uint32_t options = 0,
                           const std::vector<int32_t>& dx = {}, MfPoint rectLT = {}, MfPoint rectRB = {}) {
        return Text(mf::EMR_EXTTEXTOUTA, x, y, static_cast<uint32_t>(bytes.size()), bytes, options, dx,
                    rectLT, rectRB);
    }

    // Bitmaps: the whole bitmap into the destination rectangle.
    EmfWriter& BitBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, const Dib& dib,
                      uint32_t rop = mf::SRCCOPY) {
        return Blt(mf::EMR_BITBLT, x, y, cx, cy, dib, rop);
    }
    // A blit without a bitmap: BLACKNESS, WHITENESS or PATCOPY fills.
    EmfWriter& PatBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop) {
        return Blt(mf::EMR_BITBLT, x, y, cx, cy, Dib{}, rop);
    }
    EmfWriter& StretchBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, const Dib& dib,
                          uint32_t rop = mf::SRCCOPY) {
        return Blt(mf::EMR_STRETCHBLT, x, y, cx, cy, dib, rop);
    }
    EmfWriter& SetDIBitsToDevice(int32_t x, int32_t y, const Dib& dib) {
        using namespace mfbytes;
        std::string s = BoundsOf({{x, y}, {x + dib.width - 1, y + std::abs(dib.height) - 1}});
        I32(s, x);
        I32(s, y);
        I32(s, 0);  // xSrc, ySrc
        I32(s, 0);
        I32(s, dib.width);
        I32(s, std::abs(dib.height));
        const uint32_t offBmi = 76;
        const uint32_t offBits = offBmi + static_cast<uint32_t>(dib.info.size());
        U32(s, offBmi);
        U32(s, static_cast<uint32_t>(dib.info.size()));
        U32(s, offBits);
        U32(s, static_cast<uint32_t>(dib.bits.size()));
        U32(s, mf::DIB_RGB_COLORS);
        U32(s, 0);  // start scan
        U32(s, static_cast<uint32_t>(std::abs(dib.height)));
        s += dib.info;
        s += dib.bits;
        return Raw(mf::EMR_SETDIBITSTODEVICE, s);
    }
    EmfWriter& StretchDIBits(int32_t x, int32_t y, int32_t cx, int32_t cy, const Dib& dib,
                             uint32_t rop = mf::SRCCOPY) {
        using namespace mfbytes;
        std::string s = BoundsOf({{x, y}, {x + cx - 1, y + cy - 1}});
        I32(s, x);
        I32(s, y);
        I32(s, 0);  // xSrc, ySrc, cxSrc, cySrc
        I32(s, 0);
        I32(s, dib.width);
        I32(s, std::abs(dib.height));
        const uint32_t offBmi = 80;
        const uint32_t offBits = offBmi + static_cast<uint32_t>(dib.info.size());
        U32(s, offBmi);
        U32(s, static_cast<uint32_t>(dib.info.size()));
        U32(s, offBits);
        U32(s, static_cast<uint32_t>(dib.bits.size()));
        U32(s, mf::DIB_RGB_COLORS);
        U32(s, rop);
        I32(s, cx);
        I32(s, cy);
        s += dib.info;
        s += dib.bits;
        return Raw(mf::EMR_STRETCHDIBITS, s);
    }

    // The whole file: header, records and (unless left out) EMR_EOF.
    std::string Finish(bool withEof = true) const {
        using namespace mfbytes;
        std::string body = body_;
        size_t records = records_ + 1;
        if (withEof) {
            U32(body, mf::EMR_EOF);
            U32(body, 20);
            U32(body, 0);   // palette entries
            U32(body, 16);  // palette offset
            U32(body, 20);  // size again, last
            ++records;
        }
        std::string h;
        U32(h, mf::EMR_HEADER);
        U32(h, kHeaderSize);
        I32(h, left_);
        I32(h, top_);
        I32(h, right_);
        I32(h, bottom_);
        // Frame in hundredths of a millimetre at 96 pixels per inch.
        I32(h, Hmm(left_));
        I32(h, Hmm(top_));
        I32(h, Hmm(right_));
        I32(h, Hmm(bottom_));
        U32(h, 0x464D4520);  // " EMF"
        U32(h, 0x10000);
        U32(h, static_cast<uint32_t>(kHeaderSize + body.size()));
        U32(h, static_cast<uint32_t>(records));
        U16(h, handlesSet_ ? handles_ : static_cast<uint32_t>(maxIndex_ + 1));
        U16(h, 0);
        U32(h, 0);  // description: none
        U32(h, 0);
        U32(h, 0);     // palette entries
        I32(h, 1920);  // reference device in pixels
        I32(h, 1440);
        I32(h, 508);  // and in millimetres (96 pixels per inch)
        I32(h, 381);
        U32(h, 0);  // no pixel format
        U32(h, 0);
        U32(h, 0);       // not OpenGL
        I32(h, 508000);  // device size in micrometres
        I32(h, 381000);
        return h + body;
    }

private:
    static int32_t Hmm(int32_t px) { return static_cast<int32_t>((static_cast<int64_t>(px) * 2540) / 96); }

    void Used(uint32_t index) {
        if (index < 0x10000 && index > maxIndex_) maxIndex_ = index;
    }
    EmfWriter& Record(uint32_t type, const std::string& payload, uint32_t sizeField) {
        using namespace mfbytes;
        lastRecord_ = body_.size();
        U32(body_, type);
        U32(body_, sizeField);
        body_ += payload;
        ++records_;
        return *this;
    }
    EmfWriter& One(uint32_t type, uint32_t v) {
        std::string s;
        mfbytes::U32(s, v);
        return Raw(type, s);
    }
    EmfWriter& Pair(uint32_t type, int32_t a, int32_t b) {
        std::string s;
        mfbytes::I32(s, a);
        mfbytes::I32(s, b);
        return Raw(type, s);
    }
    EmfWriter& Box(uint32_t type, int32_t l, int32_t t, int32_t r, int32_t b) {
        std::string s;
        mfbytes::I32(s, l);
        mfbytes::I32(s, t);
        mfbytes::I32(s, r);
        mfbytes::I32(s, b);
        return Raw(type, s);
    }
    static void Xform(std::string& s, float m11, float m12, float m21, float m22, float dx, float dy) {
        for (float v : {m11, m12, m21, m22, dx, dy}) mfbytes::F32(s, v);
    }
    static std::string BoundsOf(const std::vector<MfPoint>& p) {
        std::string s;
        int32_t l = 0, t = 0, r = -1, b = -1;
        if (!p.empty()) {
            l = r = p[0].x;
            t = b = p[0].y;
            for (const MfPoint& q : p) {
                l = std::min(l, q.x), r = std::max(r, q.x);
                t = std::min(t, q.y), b = std::max(b, q.y);
            }
        }
        mfbytes::I32(s, l);
        mfbytes::I32(s, t);
        mfbytes::I32(s, r);
        mfbytes::I32(s, b);
        return s;
    }
    static void Points(std::string& s, const std::vector<MfPoint>& p, bool sixteen) {
        for (const MfPoint& q : p) {
            if (sixteen) {
                mfbytes::I16(s, q.x);
                mfbytes::I16(s, q.y);
            } else {
                mfbytes::I32(s, q.x);
                mfbytes::I32(s, q.y);
            }
        }
    }
    static void Utf16Field(std::string& s, const std::u16string& text, size_t units) {
        for (size_t i = 0; i < units; ++i) mfbytes::U16(s, i < text.size() && i + 1 < units ? text[i] : 0);
    }
    EmfWriter& Poly(uint32_t type, const std::vector<MfPoint>& p, bool sixteen) {
        return PolyCounted(type, static_cast<uint32_t>(p.size()), p, sixteen);
    }
    EmfWriter& PolyPoly(uint32_t type, const std::vector<std::vector<MfPoint>>& polys, bool sixteen) {
        using namespace mfbytes;
        std::vector<MfPoint> all;
        for (const auto& poly : polys) all.insert(all.end(), poly.begin(), poly.end());
        std::string s = BoundsOf(all);
        U32(s, static_cast<uint32_t>(polys.size()));
        U32(s, static_cast<uint32_t>(all.size()));
        for (const auto& poly : polys) U32(s, static_cast<uint32_t>(poly.size()));
        Points(s, all, sixteen);
        return Raw(type, s);
    }
    EmfWriter& Text(uint32_t type, int32_t x, int32_t y, uint32_t n, const std::string& chars,
                    uint32_t options, const std::vector<int32_t>& dx, MfPoint rectLT, MfPoint rectRB) {
        using namespace mfbytes;
        std::string s;
        I32(s, 0);  // bounds: unknown, written as the platform does for text, 0 0 -1 -1
        I32(s, 0);
        I32(s, -1);
        I32(s, -1);
        U32(s, 1);    // GM_COMPATIBLE
        F32(s, 0.f);  // x and y scales (unused in the compatible mode)
        F32(s, 0.f);
        I32(s, x);
        I32(s, y);
        U32(s, n);
        const uint32_t offString = 76;
        std::string padded = chars;
        while (padded.size() % 4) padded.push_back('\0');
        U32(s, offString);
        U32(s, options);
        I32(s, rectLT.x);
        I32(s, rectLT.y);
        I32(s, rectRB.x);
        I32(s, rectRB.y);
        U32(s, dx.empty() ? 0 : static_cast<uint32_t>(offString + padded.size()));
        s += padded;
        for (int32_t d : dx) I32(s, d);
        return Raw(type, s);
    }
    EmfWriter& Blt(uint32_t type, int32_t x, int32_t y, int32_t cx, int32_t cy, const Dib& dib,
                   uint32_t rop) {
        using namespace mfbytes;
        std::string s = BoundsOf({{x, y}, {x + cx - 1, y + cy - 1}});
        I32(s, x);
        I32(s, y);
        I32(s, cx);
        I32(s, cy);
        U32(s, rop);
        I32(s, 0);  // xSrc, ySrc
        I32(s, 0);
        Xform(s, 1, 0, 0, 1, 0, 0);
        U32(s, 0);  // background colour of the source
        U32(s, mf::DIB_RGB_COLORS);
        const bool hasBitmap = !dib.info.empty();
        const uint32_t head = type == mf::EMR_STRETCHBLT ? 108 : 100;
        U32(s, hasBitmap ? head : 0);
        U32(s, static_cast<uint32_t>(dib.info.size()));
        U32(s, hasBitmap ? head + static_cast<uint32_t>(dib.info.size()) : 0);
        U32(s, static_cast<uint32_t>(dib.bits.size()));
        if (type == mf::EMR_STRETCHBLT) {
            I32(s, dib.width);
            I32(s, std::abs(dib.height));
        }
        s += dib.info;
        s += dib.bits;
        return Raw(type, s);
    }

    int32_t left_, top_, right_, bottom_;
    std::string body_;
    size_t records_ = 0;
    size_t lastRecord_ = 0;
    uint32_t maxIndex_ = 0;
    uint16_t handles_ = 1;
    bool handlesSet_ = false;
};

// ---------------------------------------------------------------------------
// WMF

// A Windows metafile, placeable (with the 22-byte header and its bounding
// box) or plain. Object slots follow the platform's rule: a new object takes
// the lowest free slot, palettes included; the header's object count is the
// largest table the records need.
class WmfWriter {
public:
    static WmfWriter Placeable(int16_t left, int16_t top, int16_t right, int16_t bottom,
                               uint16_t unitsPerInch = 1440) {
        WmfWriter w;
        w.placeable_ = true;
        w.box_[0] = left, w.box_[1] = top, w.box_[2] = right, w.box_[3] = bottom;
        w.inch_ = unitsPerInch;
        return w;
    }
    static WmfWriter Plain() { return WmfWriter(); }

    // Offset in the finished bytes where the last record written starts.
    size_t LastRecordOffset() const { return (placeable_ ? 22 : 0) + 18 + lastRecord_; }
    // The slot the next created object takes.
    uint16_t NextSlot() const {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (!slots_[i]) return static_cast<uint16_t>(i);
        return static_cast<uint16_t>(slots_.size());
    }
    // The object count for the header; by default the largest table needed.
    WmfWriter& SetObjectCount(uint16_t n) {
        objects_ = n;
        objectsSet_ = true;
        return *this;
    }

    // Any record: the function and its parameters; the size field in words
    // (by default the truth, 3 + parameters / 2, odd parameters padded).
    WmfWriter& Raw(uint16_t function, const std::string& params) {
        std::string p = params;
        if (p.size() % 2) p.push_back('\0');
        return Record(function, p, static_cast<uint32_t>(3 + p.size() / 2));
    }
    WmfWriter& RawSized(uint16_t function, uint32_t sizeWords, const std::string& params) {
        return Record(function, params, sizeWords);
    }
    WmfWriter& RawBytes(const std::string& bytes) {
        body_ += bytes;
        return *this;
    }

    WmfWriter& SetWindowOrg(int16_t x, int16_t y) { return YX(mf::META_SETWINDOWORG, x, y); }
    WmfWriter& SetWindowExt(int16_t cx, int16_t cy) { return YX(mf::META_SETWINDOWEXT, cx, cy); }
    WmfWriter& SetMapMode(uint16_t mode) { return Word(mf::META_SETMAPMODE, mode); }
    WmfWriter& SetBkMode(uint16_t mode) { return Word(mf::META_SETBKMODE, mode); }
    WmfWriter& SetPolyFillMode(uint16_t mode) { return Word(mf::META_SETPOLYFILLMODE, mode); }
    WmfWriter& SetTextAlign(uint16_t align) { return Word(mf::META_SETTEXTALIGN, align); }
    WmfWriter& SetTextColor(uint32_t colorRef) {
        std::string s;
        mfbytes::U32(s, colorRef);
        return Raw(mf::META_SETTEXTCOLOR, s);
    }
    WmfWriter& SetBkColor(uint32_t colorRef) {
        std::string s;
        mfbytes::U32(s, colorRef);
        return Raw(mf::META_SETBKCOLOR, s);
    }
    WmfWriter& MoveTo(int16_t x, int16_t y) { return YX(mf::META_MOVETO, x, y); }
    WmfWriter& LineTo(int16_t x, int16_t y) { return YX(mf::META_LINETO, x, y); }

    WmfWriter& SelectObject(uint16_t slot) { return Word(mf::META_SELECTOBJECT, slot); }
    WmfWriter& DeleteObject(uint16_t slot) {
        if (slot < slots_.size()) slots_[slot] = false;
        return Word(mf::META_DELETEOBJECT, slot);
    }
    // Creating calls store the slot the object takes in *slot (when given).
    WmfWriter& CreatePenIndirect(uint16_t style, int16_t width, uint32_t colorRef, uint16_t* slot = nullptr) {
        using namespace mfbytes;
        std::string s;
        U16(s, style);
        I16(s, width);  // the width is a point: x, then an unused y
        I16(s, 0);
        U32(s, colorRef);
        Take(slot);
        return Raw(mf::META_CREATEPENINDIRECT, s);
    }
    WmfWriter& CreateBrushIndirect(uint16_t style, uint32_t colorRef, uint16_t hatch = 0,
                                   uint16_t* slot = nullptr) {
        using namespace mfbytes;
        std::string s;
        U16(s, style);
        U32(s, colorRef);
        U16(s, hatch);
        Take(slot);
        return Raw(mf::META_CREATEBRUSHINDIRECT, s);
    }
    WmfWriter& CreateFontIndirect(int16_t height, const std::string& face, int16_t weight = 400,
                                  bool italic = false, int16_t escapement = 0, uint16_t* slot = nullptr) {
        using namespace mfbytes;
        std::string s;
        I16(s, height);
        I16(s, 0);  // width
        I16(s, escapement);
        I16(s, escapement);  // orientation
        I16(s, weight);
        U8(s, italic ? 1 : 0);
        U8(s, 0);  // underline
        U8(s, 0);  // strike-out
        U8(s, 0);  // ANSI_CHARSET
        U8(s, 0);  // out, clip precision, quality, pitch and family
        U8(s, 0);
        U8(s, 0);
        U8(s, 0);
        std::string name = face.substr(0, 31);
        name.resize(32, '\0');
        s += name;
        Take(slot);
        return Raw(mf::META_CREATEFONTINDIRECT, s);
    }
    // A palette takes an object slot like any other object.
    WmfWriter& CreatePalette(const std::vector<uint32_t>& colorRefs, uint16_t* slot = nullptr) {
        using namespace mfbytes;
        std::string s;
        U16(s, 0x0300);
        U16(s, static_cast<uint32_t>(colorRefs.size()));
        for (uint32_t c : colorRefs) U32(s, c & 0xFFFFFF);
        Take(slot);
        return Raw(mf::META_CREATEPALETTE, s);
    }

    WmfWriter& Polygon(const std::vector<MfPoint>& p) { return Poly(mf::META_POLYGON, p); }
    WmfWriter& Polyline(const std::vector<MfPoint>& p) { return Poly(mf::META_POLYLINE, p); }
    // A poly record whose count says `count` whatever the points given.
    WmfWriter& PolyCounted(uint16_t function, uint16_t count, const std::vector<MfPoint>& p) {
        using namespace mfbytes;
        std::string s;
        U16(s, count);
        for (const MfPoint& q : p) {
            I16(s, q.x);
            I16(s, q.y);
        }
        return Raw(function, s);
    }
    WmfWriter& Ellipse(int16_t l, int16_t t, int16_t r, int16_t b) {
        return Box(mf::META_ELLIPSE, l, t, r, b);
    }
    WmfWriter& Rectangle(int16_t l, int16_t t, int16_t r, int16_t b) {
        return Box(mf::META_RECTANGLE, l, t, r, b);
    }
    WmfWriter& RoundRect(int16_t l, int16_t t, int16_t r, int16_t b, int16_t cornerW, int16_t cornerH) {
        using namespace mfbytes;
        std::string s;
        I16(s, cornerH);
        I16(s, cornerW);
        I16(s, b);
        I16(s, r);
        I16(s, t);
        I16(s, l);
        return Raw(mf::META_ROUNDRECT, s);
    }
    WmfWriter& TextOut(int16_t x, int16_t y, const std::string& bytes) {
        using namespace mfbytes;
        std::string s;
        U16(s, static_cast<uint32_t>(bytes.size()));
        s += bytes;
        if (s.size() % 2) s.push_back('\0');
        I16(s, y);
        I16(s, x);
        return Raw(mf::META_TEXTOUT, s);
    }
    // options ETO_OPAQUE or ETO_CLIPPED add the rectangle (l, t, r, b).
    WmfWriter& ExtTextOut(int16_t x, int16_t y, const std::string& bytes, uint16_t options = 0,
                          std::vector<int16_t> rect = {}, const std::vector<int16_t>& dx = {}) {
        using namespace mfbytes;
        std::string s;
        I16(s, y);
        I16(s, x);
        U16(s, static_cast<uint32_t>(bytes.size()));
        U16(s, options);
        if (options & (mf::ETO_OPAQUE | mf::ETO_CLIPPED)) {
            rect.resize(4, 0);
            for (int16_t v : rect) I16(s, v);
        }
        s += bytes;
        if (s.size() % 2) s.push_back('\0');
        for (int16_t d : dx) I16(s, d);
        return Raw(mf::META_EXTTEXTOUT, s);
    }

    // Bitmaps: the whole bitmap into the destination rectangle.
    WmfWriter& DibBitBlt(int16_t x, int16_t y, int16_t w, int16_t h, const Dib& dib,
                         uint32_t rop = mf::SRCCOPY) {
        using namespace mfbytes;
        std::string s;
        U32(s, rop);
        I16(s, 0);  // ySrc, xSrc
        I16(s, 0);
        I16(s, h);
        I16(s, w);
        I16(s, y);
        I16(s, x);
        s += dib.Whole();
        return Raw(mf::META_DIBBITBLT, s);
    }
    WmfWriter& DibStretchBlt(int16_t x, int16_t y, int16_t w, int16_t h, const Dib& dib,
                             uint32_t rop = mf::SRCCOPY) {
        using namespace mfbytes;
        std::string s;
        U32(s, rop);
        I16(s, static_cast<int32_t>(std::abs(dib.height)));  // source height, width, y, x
        I16(s, dib.width);
        I16(s, 0);
        I16(s, 0);
        I16(s, h);
        I16(s, w);
        I16(s, y);
        I16(s, x);
        s += dib.Whole();
        return Raw(mf::META_DIBSTRETCHBLT, s);
    }
    WmfWriter& SetDibToDev(int16_t x, int16_t y, const Dib& dib) {
        using namespace mfbytes;
        std::string s;
        U16(s, mf::DIB_RGB_COLORS);
        U16(s, static_cast<uint32_t>(std::abs(dib.height)));  // scan count, start scan
        U16(s, 0);
        I16(s, 0);  // yDib, xDib
        I16(s, 0);
        I16(s, static_cast<int32_t>(std::abs(dib.height)));
        I16(s, dib.width);
        I16(s, y);
        I16(s, x);
        s += dib.Whole();
        return Raw(mf::META_SETDIBTODEV, s);
    }
    WmfWriter& StretchDib(int16_t x, int16_t y, int16_t w, int16_t h, const Dib& dib,
                          uint32_t rop = mf::SRCCOPY) {
        using namespace mfbytes;
        std::string s;
        U32(s, rop);
        U16(s, mf::DIB_RGB_COLORS);
        I16(s, static_cast<int32_t>(std::abs(dib.height)));  // source height, width, y, x
        I16(s, dib.width);
        I16(s, 0);
        I16(s, 0);
        I16(s, h);
        I16(s, w);
        I16(s, y);
        I16(s, x);
        s += dib.Whole();
        return Raw(mf::META_STRETCHDIB, s);
    }

    // The whole file: placeable header (when asked), metafile header,
    // records and (unless left out) the end record.
    std::string Finish(bool withEof = true) const {
        using namespace mfbytes;
        std::string body = body_;
        uint32_t largest = largest_;
        if (withEof) {
            U32(body, 3);
            U16(body, mf::META_EOF);
            largest = std::max<uint32_t>(largest, 3);
        }
        std::string out;
        if (placeable_) {
            U32(out, 0x9AC6CDD7u);
            U16(out, 0);
            for (int16_t v : box_) I16(out, v);
            U16(out, inch_);
            U32(out, 0);
            uint32_t sum = 0;
            for (size_t i = 0; i < 20; i += 2) sum ^= GetU16(out, i);
            U16(out, sum);
        }
        U16(out, 1);  // in memory
        U16(out, 9);  // header size in words
        U16(out, 0x0300);
        U32(out, static_cast<uint32_t>((18 + body.size()) / 2));
        U16(out, objectsSet_ ? objects_ : static_cast<uint32_t>(peak_));
        U32(out, largest);
        U16(out, 0);
        return out + body;
    }

private:
    WmfWriter() = default;

    void Take(uint16_t* slot) {
        uint16_t s = NextSlot();
        if (s == slots_.size()) slots_.push_back(true);
        slots_[s] = true;
        peak_ = std::max(peak_, slots_.size());
        if (slot) *slot = s;
    }
    WmfWriter& Record(uint16_t function, const std::string& params, uint32_t sizeWords) {
        using namespace mfbytes;
        lastRecord_ = body_.size();
        U32(body_, sizeWords);
        U16(body_, function);
        body_ += params;
        largest_ = std::max<uint32_t>(largest_, static_cast<uint32_t>(3 + params.size() / 2));
        return *this;
    }
    WmfWriter& Word(uint16_t function, uint16_t v) {
        std::string s;
        mfbytes::U16(s, v);
        return Raw(function, s);
    }
    // Point parameters come in reverse order: y, then x.
    WmfWriter& YX(uint16_t function, int16_t x, int16_t y) {
        std::string s;
        mfbytes::I16(s, y);
        mfbytes::I16(s, x);
        return Raw(function, s);
    }
    WmfWriter& Box(uint16_t function, int16_t l, int16_t t, int16_t r, int16_t b) {
        std::string s;
        mfbytes::I16(s, b);
        mfbytes::I16(s, r);
        mfbytes::I16(s, t);
        mfbytes::I16(s, l);
        return Raw(function, s);
    }
    WmfWriter& Poly(uint16_t function, const std::vector<MfPoint>& p) {
        return PolyCounted(function, static_cast<uint16_t>(p.size()), p);
    }

    bool placeable_ = false;
    int16_t box_[4] = {0, 0, 0, 0};
    uint16_t inch_ = 1440;
    std::string body_;
    size_t lastRecord_ = 0;
    uint32_t largest_ = 3;
    std::vector<bool> slots_;
    size_t peak_ = 0;
    uint16_t objects_ = 0;
    bool objectsSet_ = false;
};

}  // namespace testsupport
