// Images in the renderer: the unit square of an image record mapped through
// the current matrix, nearest-below sampling at every sub-pixel centre.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/pdf_object.h"
#include "import/object_importer.h"
#include "render/image_xobject.h"
#include "render/render_compose.h"
#include "render/renderer.h"

namespace zorva {

namespace {

// The visible runs of one clip row, walked left to right as columns grow.
class RowClip {
public:
    RowClip(const ClipRegion& clip, int32_t y) {
        if (clip.IsRect()) return;
        const size_t row = static_cast<size_t>(static_cast<int64_t>(y) - clip.y0);
        if (row + 1 >= clip.rowStart.size()) {
            end_ = cur_ = nullptr;
            none_ = true;
            return;
        }
        const size_t first = clip.rowStart[row], last = clip.rowStart[row + 1];
        if (first > last || last > clip.runs.size() || (last - first) % 2 != 0) {
            none_ = true;
            return;
        }
        cur_ = clip.runs.data() + first;
        end_ = clip.runs.data() + last;
        runs_ = true;
    }
    // Columns must come in ascending order.
    bool Shows(int32_t x) {
        if (none_) return false;
        if (!runs_) return true;
        while (cur_ != end_ && cur_[1] <= x) cur_ += 2;
        return cur_ != end_ && cur_[0] <= x;
    }

private:
    const int32_t* cur_ = nullptr;
    const int32_t* end_ = nullptr;
    bool runs_ = false;
    bool none_ = false;
};

// A device coordinate limited to [lo, hi] before it becomes an integer, so
// placements far off the surface cost nothing.
int64_t ClampFloor(double v, int64_t lo, int64_t hi) {
    if (!(v > static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(std::floor(v));
}

int64_t ClampCeil(double v, int64_t lo, int64_t hi) {
    if (!(v > static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(std::ceil(v));
}

int64_t SourceIndex(double t, int64_t size) {
    // t is finite and bounded by the [0, 1) test of the caller.
    return std::clamp<int64_t>(TruncToInt64(t * static_cast<double>(size)), 0, size - 1);
}

}  // namespace

void Renderer::DrawImage(int32_t index) {
    if (res == nullptr || index < 0 || static_cast<size_t>(index) >= res->Images.size()) return;
    const RImage& img = res->Images[static_cast<size_t>(index)];
    const bool stencil = img.Stencil;
    if (img.Width <= 0 || img.Height <= 0 || (stencil ? img.Alpha.empty() : img.Pixels.empty())) return;
    // A stencil paints like a fill: a pattern colour has no single colour
    // to paint it in.
    if (stencil && (gs.fillPat >= 0 || gs.fillPatMissing)) return;
    const uint64_t width = static_cast<uint64_t>(img.Width), height = static_cast<uint64_t>(img.Height);
    const uint64_t comps = img.Components == 1 ? 1 : 3;
    // Both sides are below 2^31, so the products fit in 64 bits. Samples
    // shorter than the image claims draw as far as they go, as a truncated
    // stream shows in readers.
    const uint64_t available = stencil ? img.Alpha.size() : img.Pixels.size() / comps;
    const bool hasAlpha = !img.Alpha.empty();

    const Pt p00 = Map(0, 0), p10 = Map(1, 0), p01 = Map(0, 1);
    const double ux = p10.x - p00.x, uy = p10.y - p00.y;
    const double vx = p01.x - p00.x, vy = p01.y - p00.y;
    const double det = ux * vy - vx * uy;
    if (!std::isfinite(det) || !std::isfinite(p00.x + p00.y + ux + uy + vx + vy) || std::fabs(det) < 1e-9)
        return;

    const ClipRegion& clip = *gs.clip;
    if (clip.Empty() || surf.w <= 0 || surf.h <= 0) return;

    const bool opaque = gs.fillAlpha == 1.0 && !hasAlpha && gs.blend <= 1 && !gs.softMask && !gs.knockout;
    PaintSource src = SourceFor(stencil ? gs.fill : Rgb8{}, gs.fillAlpha);
    const double baseAlpha = src.alpha;

    // Scan rectangle: the corners' bounds, the surface and the clip.
    const double xs[4] = {p00.x, p10.x, p01.x, p10.x + vx};
    const double ys[4] = {p00.y, p10.y, p01.y, p10.y + vy};
    const int64_t sx0 = std::max<int64_t>(surf.x0, clip.x0);
    const int64_t sx1 = std::min<int64_t>(static_cast<int64_t>(surf.x0) + surf.w, clip.x1) - 1;
    const int64_t sy0 = std::max<int64_t>(surf.y0, clip.y0);
    const int64_t sy1 = std::min<int64_t>(static_cast<int64_t>(surf.y0) + surf.h, clip.y1) - 1;
    if (sx0 > sx1 || sy0 > sy1) return;
    const int64_t colLo = ClampFloor(*std::min_element(xs, xs + 4), sx0, sx1 + 1);
    const int64_t colHi = ClampCeil(*std::max_element(xs, xs + 4), sx0 - 1, sx1);
    const int64_t rowLo = ClampFloor(*std::min_element(ys, ys + 4), sy0, sy1 + 1);
    const int64_t rowHi = ClampCeil(*std::max_element(ys, ys + 4), sy0 - 1, sy1);
    if (colLo > colHi || rowLo > rowHi) return;

    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(img.Pixels.data());
    const uint8_t* alphaPlane = reinterpret_cast<const uint8_t*>(img.Alpha.data());
    const size_t surfW = static_cast<size_t>(surf.w);
    auto paint = [&](int64_t x, int64_t y, uint64_t pos) {
        if (pos >= available) return;
        if (stencil) {
            if (alphaPlane[pos] == 0) return;
            src.alpha = baseAlpha * alphaPlane[pos] / 255.0;
            BlendPx(surf, static_cast<int32_t>(x), static_cast<int32_t>(y), src);
            return;
        }
        const uint8_t* s = pixels + pos * comps;
        const uint8_t r = s[0], g = comps == 1 ? s[0] : s[1], b = comps == 1 ? s[0] : s[2];
        if (opaque) {
            const size_t cell = static_cast<size_t>(x - surf.x0) + static_cast<size_t>(y - surf.y0) * surfW;
            uint8_t* out = surf.px.data() + cell * 4;
            out[0] = b;
            out[1] = g;
            out[2] = r;
            out[3] = 255;
            return;
        }
        src.r = r;
        src.g = g;
        src.b = b;
        src.alpha = baseAlpha;
        // Positions past a short alpha plane keep the constant alpha alone.
        if (hasAlpha && pos < img.Alpha.size()) src.alpha = baseAlpha * alphaPlane[pos] / 255.0;
        BlendPx(surf, static_cast<int32_t>(x), static_cast<int32_t>(y), src);
    };
    auto uAt = [&](double cx, double cy) { return ((cx - p00.x) * vy - (cy - p00.y) * vx) / det; };
    auto vAt = [&](double cx, double cy) { return ((cy - p00.y) * ux - (cx - p00.x) * uy) / det; };
    const int64_t w = static_cast<int64_t>(width), h = static_cast<int64_t>(height);

    if (uy == 0 && vx == 0) {
        // Axis-aligned: the source column depends on the device column only.
        std::vector<int64_t> cols(static_cast<size_t>(colHi - colLo + 1));
        for (int64_t i = colLo; i <= colHi; ++i) {
            const double u = uAt(static_cast<double>(i) + 0.5, p00.y);
            cols[static_cast<size_t>(i - colLo)] = u >= 0 && u < 1 ? SourceIndex(u, w) : -1;
        }
        for (int64_t j = rowLo; j <= rowHi; ++j) {
            const double v = vAt(p00.x, static_cast<double>(j) + 0.5);
            if (!(v >= 0 && v < 1)) continue;
            const uint64_t rowBase = static_cast<uint64_t>(SourceIndex(1 - v, h)) * width;
            RowClip rowClip(clip, static_cast<int32_t>(j));
            for (int64_t i = colLo; i <= colHi; ++i) {
                const int64_t col = cols[static_cast<size_t>(i - colLo)];
                if (col < 0 || !rowClip.Shows(static_cast<int32_t>(i))) continue;
                paint(i, j, rowBase + static_cast<uint64_t>(col));
            }
        }
        return;
    }

    for (int64_t j = rowLo; j <= rowHi; ++j) {
        const double cy = static_cast<double>(j) + 0.5;
        RowClip rowClip(clip, static_cast<int32_t>(j));
        for (int64_t i = colLo; i <= colHi; ++i) {
            const double cx = static_cast<double>(i) + 0.5;
            const double u = uAt(cx, cy), v = vAt(cx, cy);
            if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) continue;
            if (!rowClip.Shows(static_cast<int32_t>(i))) continue;
            const uint64_t pos = static_cast<uint64_t>(SourceIndex(1 - v, h)) * width +
                                 static_cast<uint64_t>(SourceIndex(u, w));
            paint(i, j, pos);
        }
    }
}

namespace {

// Inline images spell some names short.
std::string LongKey(const std::string& key) {
    static const std::pair<const char*, const char*> kKeys[] = {{"BPC", "BitsPerComponent"},
                                                                {"CS", "ColorSpace"},
                                                                {"D", "Decode"},
                                                                {"DP", "DecodeParms"},
                                                                {"F", "Filter"},
                                                                {"H", "Height"},
                                                                {"IM", "ImageMask"},
                                                                {"I", "Interpolate"},
                                                                {"W", "Width"},
                                                                {"L", "Length"}};
    for (const auto& [abbrev, full] : kKeys)
        if (key == abbrev) return full;
    return key;
}

std::string LongName(const std::string& name) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"G", "DeviceGray"},       {"RGB", "DeviceRGB"},      {"CMYK", "DeviceCMYK"}, {"I", "Indexed"},
        {"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"},  {"LZW", "LZWDecode"},   {"Fl", "FlateDecode"},
        {"RL", "RunLengthDecode"}, {"CCF", "CCITTFaxDecode"}, {"DCT", "DCTDecode"}};
    for (const auto& [abbrev, full] : kNames)
        if (name == abbrev) return full;
    return name;
}

// Operands nest at most kPsrMaxArrayDepth deep; image dictionaries need
// far less, and what lies deeper reads as null.
constexpr int kMaxOperandDepth = 16;

IPtr<IPdfObj> ObjectOf(const PsrOperand& o, int depth) {
    switch (o.kind) {
        case kPsrNumber:
            if (std::isfinite(o.num) && o.num == std::trunc(o.num) && std::fabs(o.num) < 9e15)
                return PdfInt(TruncToInt64(o.num));
            return PdfReal(std::isfinite(o.num) ? o.num : 0);
        case kPsrString:
            return PdfLitStr(o.str);
        case kPsrName:
            // The colour space of a page resource keeps its name; only the
            // standard short names are spelt out.
            return PdfNameObj(LongName(o.str));
        case kPsrBool:
            return PdfBool(o.boolValue);
        case kPsrArray: {
            IPtr<IPdfArray> a = PdfArray();
            if (depth < kMaxOperandDepth)
                for (const PsrOperand& item : o.items) a->Add(ObjectOf(item, depth + 1));
            return a;
        }
        case kPsrDict: {
            IPtr<IPdfDict> d = PdfDict();
            if (depth < kMaxOperandDepth)
                for (size_t i = 0; i + 1 < o.items.size(); i += 2)
                    if (o.items[i].kind == kPsrName)
                        d->Put(LongKey(o.items[i].str), ObjectOf(o.items[i + 1], depth + 1));
            return d;
        }
        default:
            return PdfNull();
    }
}

}  // namespace

void Renderer::DrawInlineImage(const PsrOp& op) {
    if (res == nullptr) return;
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    for (size_t i = 0; i + 1 < op.operands.size(); i += 2)
        if (op.operands[i].kind == kPsrName)
            stream->Put(LongKey(op.operands[i].str), ObjectOf(op.operands[i + 1], 0));
    stream->SetData(op.inlineData.data(), op.inlineData.size());
    RenderBundle local;
    local.Images.emplace_back();
    if (!DecodeImageStreamWith(PdfImpRes(nullptr, nullptr), stream, &res->ColorSpaces, local.Images.back()))
        return;
    // DrawImage paints records of the bundle; the decoded image stands in
    // one of its own for the one call.
    const RenderBundle* saved = res;
    res = &local;
    try {
        DrawImage(0);
    } catch (...) {
        res = saved;
        throw;
    }
    res = saved;
}

}  // namespace zorva
