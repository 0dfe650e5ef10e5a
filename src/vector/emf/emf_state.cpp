/*
 * Gives the EMF converter its groundwork: reading the file's bytes within bounds, turning logical
 * points into device points, and writing colours, numbers and strings as PDF content. Each read
 * here is checked against recEnd, which starts at the end of the data and can be narrowed to a
 * single record. Points go from the readers through the world transform and then the window
 * mapping, and are clamped last.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/number_text.h"
#include "foundation/pdf_limits.h"
#include "vector/emf/emf_conv.h"

namespace zorva {

namespace {

// The fixed palette every palette index goes through.
constexpr uint8_t kPal[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

}  // namespace

EmfConv::EmfConv(std::string_view bytes, const std::string& font, const MetafileImageCallback& image,
                 const MetafileFontCallback& fontCallback, const MetafileGlyphCallback& glyph,
                 uint32_t conversionFlags, double distance)
    : data(bytes),
      defFont(font),
      imageCb(image),
      fontCb(fontCallback),
      glyphCb(glyph),
      flags(conversionFlags),
      patternDist(distance),
      recEnd(static_cast<int64_t>(bytes.size())) {
    pen.kind = 1;
    pen.width = 1.0;
    brush.kind = 2;
    brush.isNull = true;
}

bool EmfConv::Holds(int64_t pos, int64_t length) const {
    const int64_t end = std::min<int64_t>(recEnd, static_cast<int64_t>(data.size()));
    // Comparing with the room left, not with pos + length, keeps a huge offset or length from
    // overflowing. With end at 100, four bytes at 96 fit and at 97 do not; zero bytes at 100 do.
    return pos >= 0 && length >= 0 && pos <= end && end - pos >= length;
}

uint32_t EmfConv::RdU8(int64_t pos) const {
    return Holds(pos, 1) ? static_cast<uint8_t>(data[static_cast<size_t>(pos)]) : 0;
}

uint32_t EmfConv::RdU16(int64_t pos) const {
    // An out-of-range read gives 0, which looks like a stored 0, so a caller that must tell them
    // apart asks Holds first.
    if (!Holds(pos, 2)) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(data.data()) + pos;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

// 0xFFFE has to pass through 16 bits to become -2 rather than 65534.
int32_t EmfConv::RdI16(int64_t pos) const { return static_cast<int16_t>(static_cast<uint16_t>(RdU16(pos))); }

uint32_t EmfConv::RdU32(int64_t pos) const {
    if (!Holds(pos, 4)) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(data.data()) + pos;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t EmfConv::RdI32(int64_t pos) const { return static_cast<int32_t>(RdU32(pos)); }

float EmfConv::RdF32(int64_t pos) const {
    const uint32_t bits = RdU32(pos);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void EmfConv::PtI32(int64_t pos, double& x, double& y) const {
    x = RdI32(pos);
    y = RdI32(pos + 4);
    WT(x, y);
}

void EmfConv::PtI16(int64_t pos, double& x, double& y) const {
    x = RdI16(pos);
    y = RdI16(pos + 2);
    WT(x, y);
}

void EmfConv::WT(double& x, double& y) const {
    if (hasXform) {
        // Both results are computed before x is overwritten, because ty still needs the old x.
        const double tx = m11 * x + m21 * y + dx;
        const double ty = m12 * x + m22 * y + dy;
        x = tx;
        y = ty;
    }
    if (hasMapping) {
        // With window extent 100 at origin 10 and viewport extent 200 at origin 5, x = 60 gives 2
        // * 50 + 5 = 105. A zero window extent leaves that axis unmapped instead of dividing by
        // zero.
        if (winExtX != 0) x = vpExtX / winExtX * (x - winOrgX) + vpOrgX;
        if (winExtY != 0) y = vpExtY / winExtY * (y - winOrgY) + vpOrgY;
    }
    // A transform read from the file may be NaN or infinite, or map far
    // outside anything writable: keep device points finite and within the
    // content range, so figure boxes and hatch bounds stay usable.
    x = ClampContentNumber(x);
    y = ClampContentNumber(y);
}

double EmfConv::WTScaleX() const {
    // The length of the transformed unit x vector: m11 = 3 and m12 = 4 give 5. Rotation and
    // mirroring drop out, and a zero, infinite or NaN result becomes 1.
    double s = hasXform ? std::sqrt(m11 * m11 + m12 * m12) : 1;
    if (hasMapping && winExtX != 0) s *= std::fabs(vpExtX / winExtX);
    return s > 0 && std::isfinite(s) ? s : 1;
}

double EmfConv::WTScaleY() const {
    double s = hasXform ? std::sqrt(m21 * m21 + m22 * m22) : 1;
    if (hasMapping && winExtY != 0) s *= std::fabs(vpExtY / winExtY);
    return s > 0 && std::isfinite(s) ? s : 1;
}

void EmfConv::ColFromRef(uint32_t colorRef, double& r, double& g, double& b) {
    // A top byte of 1 marks a palette index, wrapped to the table: 0x0100000D is entry 13, red.
    // Otherwise red sits in the lowest byte, so 0x000080FF is 1, 0.502, 0.
    if ((colorRef >> 24) == 1) {
        const uint8_t* e = kPal[(colorRef & 0xFFFF) % 20];
        r = e[0] / 255.0;
        g = e[1] / 255.0;
        b = e[2] / 255.0;
        return;
    }
    r = (colorRef & 0xFF) / 255.0;
    g = ((colorRef >> 8) & 0xFF) / 255.0;
    b = ((colorRef >> 16) & 0xFF) / 255.0;
}

void EmfConv::Num(std::string& to, double v) { to += FloatToFixedInv(ClampContentNumber(v), 3); }

std::string EmfConv::ColStr(double r, double g, double b, bool stroke) {
    std::string s;
    Num(s, r);
    s += ' ';
    Num(s, g);
    s += ' ';
    Num(s, b);
    s += stroke ? " RG\n" : " rg\n";
    return s;
}

// Returns the body only; the caller adds the parentheses. A bare carriage return has to be escaped
// because PDF readers take it as a line feed inside a literal string.
std::string EmfConv::EscLit(std::u16string_view units) {
    std::string s;
    s.reserve(units.size());
    for (const char16_t u : units) {
        if (u > 255) {
            s += '?';
        } else if (u == '(' || u == ')' || u == '\\') {
            s += '\\';
            s += static_cast<char>(u);
        } else if (u == '\t') {
            s += "\\t";
        } else if (u == '\n') {
            s += "\\n";
        } else if (u == '\r') {
            s += "\\r";
        } else {
            s += static_cast<char>(u);
        }
    }
    return s;
}

void EmfConv::AddBox(double x, double y) {
    // The first point sets both corners, so the fields' earlier values do not stretch the box.
    if (!bboxValid) {
        minX = maxX = x;
        minY = maxY = y;
        bboxValid = true;
        return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

}  // namespace zorva
