// Smooth shadings in the page renderer: the shading operator and fills and
// strokes with shading patterns. The ramps (axial and radial shadings) are
// painted by render_shading_ramp.cpp, the meshes (free-form, lattice,
// Coons and tensor patches) by render_shading_mesh.cpp, both over the
// kernels of render_shading_kernels.h.

#include "render/render_shading.h"

#include <cstddef>
#include <cstdint>

#include "render/renderer.h"

namespace zorva {

void Renderer::PaintShading(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= res->Shadings.size()) return;
    const RShading& s = res->Shadings[static_cast<size_t>(index)];
    const PaintSource src = SourceFor(Rgb8{}, gs.fillAlpha);
    if (s.ShadingType >= 4 && s.ShadingType <= 7) {
        if (!MeshShadingValid(s)) return;
        PaintMeshShading(s, surf, *gs.clip, src, gs.ctm, *this);
        return;
    }
    PaintRampOverClip(s, gs.ctm, *this, surf, src, *gs.clip);
}

void Renderer::PaintPattern(const DevPath& path, FillRule rule, bool fill) {
    const int32_t index = fill ? gs.fillPat : gs.strokePat;
    if (index < 0 || static_cast<size_t>(index) >= res->Patterns.size()) return;
    const RPattern& p = res->Patterns[static_cast<size_t>(index)];
    const PaintSource src = SourceFor(fill ? gs.fill : gs.stroke, fill ? gs.fillAlpha : gs.strokeAlpha);
    if (p.PatternType == 1) {
        PaintTiling(index, path, rule, src);
        return;
    }
    if (p.PatternType != 2) return;
    if (p.ShadingIndex < 0 || static_cast<size_t>(p.ShadingIndex) >= res->Shadings.size()) return;
    const RShading& s = res->Shadings[static_cast<size_t>(p.ShadingIndex)];
    // The pattern space is the default space of the page or form the
    // pattern belongs to, not the current matrix.
    const Mat6 m = MatMul(p.Matrix, baseMatrix);
    if (s.ShadingType >= 4 && s.ShadingType <= 7) {
        // A mesh covers only its own triangles and patches, seen through
        // the shape being painted.
        if (!MeshShadingValid(s)) return;
        const ClipRef shape = IntersectClip(gs.clip, path, rule);
        if (!shape || shape->Empty()) return;
        PaintMeshShading(s, surf, *shape, src, m, *this);
        return;
    }
    PaintRampThroughPath(s, m, *this, surf, src, path, rule, *gs.clip);
}

void Renderer::FillPolyPattern(const DevPath& path, FillRule rule) { PaintPattern(path, rule, true); }

void Renderer::StrokePolyPattern(const DevPath& path) { PaintPattern(path, FillRule::kNonZero, false); }

}  // namespace zorva
