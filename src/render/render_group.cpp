// Transparency groups and soft masks: content rendered by a nested pass on
// the parent's own pixel grid, over only the pixels the result can reach,
// then composited as one object (groups) or turned into one mask byte per
// pixel (soft masks).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "foundation/number_text.h"
#include "render/renderer.h"

namespace zorva {

namespace {

// Device pixel rectangle [x0, x1) x [y0, y1).
struct DevRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    int64_t Cells() const { return Empty() ? 0 : int64_t{x1 - x0} * int64_t{y1 - y0}; }
};

// The quadrilateral of a bounding box placed by matrix m, in device space;
// false when the box is empty in either direction (no restriction).
// Corners that are not finite make the quadrilateral empty.
bool BoxQuad(const std::array<double, 4>& bb, const Mat6& m, double originX, double originY, double scaleX,
             double scaleY, double devH, DevPath& quad) {
    if (bb[0] == bb[2] || bb[1] == bb[3]) return false;
    const double xs[4] = {bb[0], bb[2], bb[2], bb[0]};
    const double ys[4] = {bb[1], bb[1], bb[3], bb[3]};
    SubPath sp;
    bool finite = true;
    for (int k = 0; k <= 4; ++k) {
        const double x = xs[k % 4], y = ys[k % 4];
        const double px = m[0] * x + m[2] * y + m[4];
        const double py = m[1] * x + m[3] * y + m[5];
        const Pt p{(px - originX) * scaleX, devH - (py - originY) * scaleY};
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e9 || std::fabs(p.y) > 1e9)
            finite = false;
        sp.pts.push_back(p);
    }
    sp.closed = true;
    quad.assign(1, std::move(sp));
    if (!finite) quad.clear();  // an empty path: nothing is inside
    return true;
}

// The region where the nested result lands: base, narrowed by the
// quadrilateral when there is one.
ClipRef Landing(const ClipRef& base, bool hasQuad, const DevPath& quad) {
    if (!hasQuad) return base;
    if (quad.empty()) return std::make_shared<ClipRegion>();
    return IntersectClip(base, quad, FillRule::kNonZero);
}

// The output pixels a sub-pixel region touches.
DevRect PixelBounds(const ClipRegion& r) {
    if (r.Empty()) return {};
    return {static_cast<int32_t>(FloorDivSub(r.x0)), static_cast<int32_t>(FloorDivSub(r.y0)),
            static_cast<int32_t>(CeilDivSub(r.x1)), static_cast<int32_t>(CeilDivSub(r.y1))};
}

uint8_t Clamp255(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(RoundHalfEven(v));
}

}  // namespace

void Renderer::RunNested(Renderer& child, int32_t x0, int32_t y0, int32_t w, int32_t h, const Mat6& matrix,
                         std::shared_ptr<const Program> program, std::shared_ptr<PsrContentParser> stream) const {
    child.res = res;
    child.lines = lines;
    child.pageW = pageW;
    child.pageH = pageH;
    child.outW = outW;
    child.outH = outH;
    child.originX = originX;
    child.originY = originY;
    child.viewW = viewW;
    child.viewH = viewH;
    child.scaleX = scaleX;
    child.scaleY = scaleY;
    child.devH = devH;
    child.frame = frame;
    child.depth = depth + 1;
    child.work = work;
    child.surf.x0 = x0;
    child.surf.y0 = y0;
    child.surf.w = w;
    child.surf.h = h;
    child.gs.ctm = matrix;
    child.baseMatrix = matrix;
    child.gs.clip = SurfaceClip(child.surf);
    child.Run(std::move(program), std::move(stream));
}

bool Renderer::ExecuteGroupForm(int32_t index) {
    const RForm& form = res->Forms[static_cast<size_t>(index)];
    const Mat6 m = MatMul(form.Matrix, gs.ctm);
    try {
        DevPath quad;
        const bool hasQuad = BoxQuad(form.BBox, m, originX, originY, scaleX, scaleY, devH, quad);
        // Only pixels inside the clip and the box can change.
        const ClipRef landing = Landing(gs.clip, hasQuad, quad);
        const DevRect area = PixelBounds(*landing);
        if (area.Empty()) return true;  // nothing of the group can show
        const int64_t cells = area.Cells();
        if (cells > kMaxSubPixels / (kSub * kSub)) return false;
        const int32_t w = area.x1 - area.x0, h = area.y1 - area.y0;

        Renderer child;
        child.surf.px.resize(static_cast<size_t>(cells) * 4);
        uint8_t* cp = child.surf.px.data();
        if (form.Isolated) {
            std::memset(cp, 0, static_cast<size_t>(cells) * 4);
            child.surf.overBlack = true;
        } else {
            // The parent's colours with nothing painted yet: the group's
            // objects blend with what lies below, while the alpha bytes
            // record only what the group itself paints.
            for (int32_t j = 0; j < h; ++j) {
                const uint8_t* src = surf.px.data() + (static_cast<size_t>(area.y0 - surf.y0 + j) * surf.w +
                                                       static_cast<size_t>(area.x0 - surf.x0)) *
                                                          4;
                uint8_t* dst = cp + static_cast<size_t>(j) * w * 4;
                std::memcpy(dst, src, static_cast<size_t>(w) * 4);
                for (int32_t i = 0; i < w; ++i) dst[i * 4 + 3] = 0;
            }
        }
        if (form.Knockout) {
            child.gs.knockout = true;
            child.gs.backdrop =
                std::make_shared<const std::vector<uint8_t>>(child.surf.px.begin(), child.surf.px.end());
        }
        std::shared_ptr<PsrContentParser> stream;
        std::shared_ptr<const Program> prog = FormProgram(index, stream);
        RunNested(child, area.x0, area.y0, w, h, m, std::move(prog), std::move(stream));

        // One object: its colour with the starting colour taken out again,
        // its alpha the group's coverage times the fill alpha, over the part
        // of each pixel the landing covers.
        const double fillAlpha = gs.fillAlpha >= 0 ? std::min(gs.fillAlpha, 1.0) : 0;
        PaintSource src = SourceFor(Rgb8{}, 0);
        const uint8_t* childPx = child.surf.px.data();
        const bool plain = ComposesPlainNormal(surf, src);
        ForEachCoveredPixel(*landing, surf, [&](int32_t row, int32_t col, uint32_t count) {
            const int32_t cx = col + surf.x0 - area.x0, cy = row + surf.y0 - area.y0;
            const uint8_t* c = childPx + (static_cast<size_t>(cy) * w + static_cast<size_t>(cx)) * 4;
            const uint8_t a = c[3];
            if (a == 0) return;
            const size_t cell = static_cast<size_t>(row) * surf.w + static_cast<size_t>(col);
            uint8_t rgb[3] = {c[2], c[1], c[0]};
            if (a < 255) {
                const double alpha = kByteFraction[a];
                uint8_t start[3] = {0, 0, 0};
                if (!form.Isolated) {
                    const uint8_t* p = surf.px.data() + cell * 4;
                    start[0] = p[2];
                    start[1] = p[1];
                    start[2] = p[0];
                }
                for (int k = 0; k < 3; ++k) rgb[k] = Clamp255((rgb[k] - start[k] * (1 - alpha)) / alpha);
            }
            src.alpha = kByteFraction[a] * fillAlpha;
            if (plain)
                ComposeNormalPx(surf, row, col, src, rgb[0], rgb[1], rgb[2], count * 255);
            else
                ComposePx(surf, cell, src, rgb[0], rgb[1], rgb[2], count * 255);
        });
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Without room for its own pass the group still draws, inline.
    return false;
}

SharedMask Renderer::RenderSMask(const RGState& record) {
    Mat6 rm;
    std::copy(record.SoftMaskMatrix.begin(), record.SoftMaskMatrix.end(), rm.begin());
    const Mat6 m = MatMul(rm, gs.ctm);
    const bool lum = record.SoftMaskLuminosity;
    const bool transfer = record.SoftMaskTransfer.size() == 256;
    const auto lumByte = [&](uint8_t r, uint8_t g, uint8_t b) {
        uint32_t v = (77u * r + 150u * g + 29u * b) >> 8;
        if (transfer) v = static_cast<uint8_t>(record.SoftMaskTransfer[v]);
        return static_cast<uint8_t>(v);
    };
    const std::array<uint8_t, 3>& bc = record.SoftMaskBackdrop;
    try {
        // Outside the mask's box lies the backdrop: nothing for an alpha
        // mask, the backdrop's luminosity for a luminosity mask.
        auto mask = std::make_shared<SoftMaskBytes>();
        mask->outside = lum ? lumByte(bc[0], bc[1], bc[2]) : 0;
        const uint8_t outside = mask->outside;
        DevPath quad;
        const bool hasQuad = BoxQuad(record.SoftMaskBBox, m, originX, originY, scaleX, scaleY, devH, quad);
        const ClipRef landing = Landing(SurfaceClip(surf), hasQuad, quad);
        const DevRect area = PixelBounds(*landing);
        if (area.Empty()) return mask;
        const int64_t cells = area.Cells();
        if (cells > kMaxSubPixels / (kSub * kSub)) return nullptr;
        const int32_t w = area.x1 - area.x0, h = area.y1 - area.y0;
        // Only the pixels the box reaches are kept.
        mask->x0 = area.x0;
        mask->y0 = area.y0;
        mask->w = w;
        mask->h = h;
        mask->bytes.assign(static_cast<size_t>(cells), outside);

        Renderer child;
        child.surf.px.resize(static_cast<size_t>(cells) * 4);
        uint8_t* cp = child.surf.px.data();
        if (lum) {
            for (size_t c = 0; c < static_cast<size_t>(cells); ++c) {
                cp[c * 4] = bc[2];
                cp[c * 4 + 1] = bc[1];
                cp[c * 4 + 2] = bc[0];
                cp[c * 4 + 3] = 0;
            }
        } else {
            std::memset(cp, 0, static_cast<size_t>(cells) * 4);
            child.surf.overBlack = true;
        }
        // Run once, as it is parsed.
        RunNested(child, area.x0, area.y0, w, h, m, std::make_shared<const Program>(),
                  std::make_shared<PsrContentParser>(record.SoftMaskContent, PsrContentParser::InPlace{}));

        const uint8_t* childPx = child.surf.px.data();
        uint8_t* out = mask->bytes.data();
        constexpr uint32_t kAll = kSub * kSub;
        ForEachCoveredPixel(*landing, surf, [&](int32_t row, int32_t col, uint32_t count) {
            const int32_t cx = col + surf.x0 - area.x0, cy = row + surf.y0 - area.y0;
            const uint8_t* c = childPx + (static_cast<size_t>(cy) * w + static_cast<size_t>(cx)) * 4;
            const uint32_t v = lum ? lumByte(c[2], c[1], c[0]) : c[3];
            // A pixel the box covers in part takes the backdrop's share of the rest.
            out[static_cast<size_t>(cy) * w + static_cast<size_t>(cx)] =
                static_cast<uint8_t>((v * count + outside * (kAll - count) + kAll / 2) / kAll);
        });
        return mask;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // A mask that cannot be made masks nothing, rather than hiding all
    // that follows.
    return nullptr;
}

}  // namespace zorva
