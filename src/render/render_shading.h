#pragma once

// Smooth shadings of the page renderer: what the shading operator and the
// shading patterns (render_shading.cpp) ask of the painters of axial and
// radial ramps (render_shading_ramp.cpp) and of mesh shadings
// (render_shading_mesh.cpp). Private to the renderer.

#include "render/render_clip.h"
#include "render/render_gstate.h"
#include "render/render_path.h"

namespace zorva {

class Renderer;
struct PaintSource;
struct RShading;
struct Surface;

// Paints axial or radial shading s placed by m (shading space to page
// space) through the pass r over the whole of clip; false, with nothing
// painted, when s is neither or cannot be placed.
bool PaintRampOverClip(const RShading& s, const Mat6& m, const Renderer& r, Surface& surf,
                       const PaintSource& src, const ClipRegion& clip);
// As PaintRampOverClip, through the path filled by rule within clip.
bool PaintRampThroughPath(const RShading& s, const Mat6& m, const Renderer& r, Surface& surf,
                          const PaintSource& src, const DevPath& path, FillRule rule, const ClipRegion& clip);

// Whether mesh shading s holds what painting it needs.
bool MeshShadingValid(const RShading& s);
// Paints mesh shading s (valid) under ctm (its space to page space) through
// the pass r at the centres of output pixels, composited as one paint,
// each pixel by the share of it clip shows.
void PaintMeshShading(const RShading& s, Surface& surf, const ClipRegion& clip, const PaintSource& src,
                      const Mat6& ctm, const Renderer& r);

}  // namespace zorva
