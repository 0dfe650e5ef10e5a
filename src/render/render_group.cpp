// Transparency groups and soft masks: content rendered by a nested pass on
// the parent's own sub-pixel grid, one sample per sub-pixel, over only the
// part of the surface the result can reach, then composited as one object
// (groups) or turned into one mask byte per sub-pixel (soft masks).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "foundation/number_text.h"
#include "render/renderer.h"

namespace zorva {

namespace {

// Device rectangle [x0, x1) x [y0, y1).
struct DevRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    int64_t Cells() const { return Empty() ? 0 : int64_t{x1 - x0} * int64_t{y1 - y0}; }
};

// Calls fn(y, x0, x1) for the visible runs (inclusive columns) of a region.
template <class Fn>
class FnSink final : public SpanSink {
public:
    explicit FnSink(Fn& fn) : fn_(fn) {}
    void Span(int32_t y, int32_t x0, int32_t x1) override { fn_(y, x0, x1); }

private:
    Fn& fn_;
};

template <class Fn>
void ForEachRun(const ClipRegion& region, Fn fn) {
    if (region.Empty()) return;
    FnSink<Fn> sink(fn);
    ClippedSink clipped(region, sink);
    for (int32_t y = region.y0; y < region.y1; ++y) clipped.Span(y, region.x0, region.x1 - 1);
}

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

DevRect Bounds(const ClipRegion& r) {
    if (r.Empty()) return {};
    return {r.x0, r.y0, r.x1, r.y1};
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
        // Only sub-pixels inside the clip and the box can change.
        const ClipRef landing = Landing(gs.clip, hasQuad, quad);
        const DevRect area = Bounds(*landing);
        if (area.Empty()) return true;  // nothing of the group can show
        const int64_t cells = area.Cells();
        if (cells > kMaxSubPixels) return false;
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
        // its alpha the group's coverage times the fill alpha.
        const double fillAlpha = gs.fillAlpha >= 0 ? std::min(gs.fillAlpha, 1.0) : 0;
        PaintSource src = SourceFor(Rgb8{}, 0);
        const uint8_t* childPx = child.surf.px.data();
        ForEachRun(*landing, [&](int32_t y, int32_t x0, int32_t x1) {
            const size_t row = static_cast<size_t>(y - area.y0) * w;
            const size_t parentRow = static_cast<size_t>(y - surf.y0) * surf.w;
            for (int32_t x = x0; x <= x1; ++x) {
                const uint8_t* c = childPx + (row + static_cast<size_t>(x - area.x0)) * 4;
                const uint8_t a = c[3];
                if (a == 0) continue;
                uint8_t rgb[3] = {c[2], c[1], c[0]};
                if (a < 255) {
                    const double alpha = a / 255.0;
                    uint8_t start[3] = {0, 0, 0};
                    if (!form.Isolated) {
                        const uint8_t* p =
                            surf.px.data() + (parentRow + static_cast<size_t>(x - surf.x0)) * 4;
                        start[0] = p[2];
                        start[1] = p[1];
                        start[2] = p[0];
                    }
                    for (int k = 0; k < 3; ++k) rgb[k] = Clamp255((rgb[k] - start[k] * (1 - alpha)) / alpha);
                }
                src.r = rgb[0];
                src.g = rgb[1];
                src.b = rgb[2];
                src.alpha = a / 255.0 * fillAlpha;
                BlendPx(surf, x, y, src);
            }
        });
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Without room for its own pass the group still draws, inline.
    return false;
}

SharedBytes Renderer::RenderSMask(const RGState& record) {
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
        const size_t total = static_cast<size_t>(surf.w) * static_cast<size_t>(surf.h);
        // Outside the mask's box lies the backdrop: nothing for an alpha
        // mask, the backdrop's luminosity for a luminosity mask.
        auto mask = std::make_shared<std::vector<uint8_t>>(total, lum ? lumByte(bc[0], bc[1], bc[2]) : 0);
        DevPath quad;
        const bool hasQuad = BoxQuad(record.SoftMaskBBox, m, originX, originY, scaleX, scaleY, devH, quad);
        const ClipRef landing = Landing(SurfaceClip(surf), hasQuad, quad);
        const DevRect area = Bounds(*landing);
        if (area.Empty()) return mask;
        const int64_t cells = area.Cells();
        if (cells > kMaxSubPixels) return nullptr;
        const int32_t w = area.x1 - area.x0, h = area.y1 - area.y0;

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
        uint8_t* out = mask->data();
        ForEachRun(*landing, [&](int32_t y, int32_t x0, int32_t x1) {
            const size_t row = static_cast<size_t>(y - area.y0) * w;
            const size_t maskRow = static_cast<size_t>(y - surf.y0) * surf.w;
            for (int32_t x = x0; x <= x1; ++x) {
                const uint8_t* c = childPx + (row + static_cast<size_t>(x - area.x0)) * 4;
                out[maskRow + static_cast<size_t>(x - surf.x0)] = lum ? lumByte(c[2], c[1], c[0]) : c[3];
            }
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
