#include "render/assembly/build_render_resources.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/number_text.h"
#include "render/assembly/import_page_images.h"
#include "render/assembly/render_bundle_tables.h"
#include "render/assembly/render_fonts.h"
#include "render/render_colour.h"

namespace zorva {

namespace {

void AddShadings(const TRuzuvAduDoc& doc, RenderBundle& bundle) {
    const int32_t count = RenderShadingCountH(doc);
    for (int32_t i = 0; i < count; ++i) {
        RShading s;
        if (!GetRenderShadingH(doc, i, s.Name, s.ShadingType, s.Coords, s.Color0, s.Color1)) continue;
        GetRenderShadingExtendH(doc, i, s.ExtendStart, s.ExtendEnd);
        bundle.Shadings.push_back(std::move(s));
    }
}

void AddPatterns(const TRuzuvAduDoc& doc, RenderBundle& bundle) {
    const int32_t count = RenderPatternCountH(doc);
    for (int32_t i = 0; i < count; ++i) {
        RenderPatternOut out;
        if (!GetRenderPatternH(doc, i, out)) continue;
        RPattern p;
        p.Name = out.name;
        p.PatternType = out.kind;
        if (out.kind == 1) {
            if (out.content.empty()) continue;
            p.BBox = out.cellBox;
            p.XStep = out.xStep;
            p.YStep = out.yStep;
            p.PaintType = out.paintType;
            p.Content = std::move(out.content);
        } else if (out.kind == 2) {
            // The pattern finds its shading by position, so the shading
            // gets a name no content uses.
            RShading s;
            s.Name = "__ZorPatSh" + std::to_string(bundle.Patterns.size());
            s.ShadingType = out.shadingType;
            s.Coords = std::move(out.coords);
            s.Color0 = out.color0;
            s.Color1 = out.color1;
            s.ExtendStart = out.extendStart;
            s.ExtendEnd = out.extendEnd;
            p.ShadingIndex = static_cast<int32_t>(bundle.Shadings.size());
            bundle.Shadings.push_back(std::move(s));
        } else {
            continue;
        }
        bundle.Patterns.push_back(std::move(p));
    }
}

void AddGStates(const TRuzuvAduDoc& doc, RenderBundle& bundle) {
    const int32_t count = RenderExtGStateCountH(doc);
    for (int32_t i = 0; i < count; ++i) {
        RGState g;
        if (!GetRenderExtGStateH(doc, i, g.Name, g.FillAlpha, g.StrokeAlpha, g.BlendMode)) continue;
        RenderSoftMaskOut mask;
        if (GetRenderExtGStateMaskH(doc, i, mask)) {
            g.SoftMaskLuminosity = mask.luminosity;
            g.SoftMaskContent = std::move(mask.content);
            g.SoftMaskBBox = mask.bbox;
            g.SoftMaskMatrix = mask.matrix;
            g.SoftMaskBackdrop = mask.backdrop;
        }
        bundle.GStates.push_back(std::move(g));
    }
}

// 256 RGB triples of a Separation: tint i / 255 through its ramp, read in
// the alternate space.
std::string SeparationLookup(const PdfFunction& ramp, int32_t altComponents) {
    std::string lookup;
    lookup.reserve(768);
    for (int i = 0; i < 256; ++i) {
        const std::vector<double> v = ramp.Eval({i / 255.0});
        double r = 0, g = 0, b = 0;
        if (altComponents == 1) {
            if (!v.empty()) r = g = b = v[0];
        } else if (altComponents == 4) {
            if (v.size() >= 4) {
                r = (1 - v[0]) * (1 - v[3]);
                g = (1 - v[1]) * (1 - v[3]);
                b = (1 - v[2]) * (1 - v[3]);
            } else {
                r = g = b = 1;
            }
        } else if (v.size() >= 3) {
            r = v[0];
            g = v[1];
            b = v[2];
        }
        lookup.push_back(static_cast<char>(ColourByte(r)));
        lookup.push_back(static_cast<char>(ColourByte(g)));
        lookup.push_back(static_cast<char>(ColourByte(b)));
    }
    return lookup;
}

std::vector<double> UnitRanges(int32_t n) {
    std::vector<double> v;
    for (int32_t i = 0; i < n; ++i) {
        v.push_back(0);
        v.push_back(1);
    }
    return v;
}

void AddColorSpaces(const TRuzuvAduDoc& doc, RenderBundle& bundle) {
    const int32_t count = RenderColorSpaceCountH(doc);
    for (int32_t i = 0; i < count; ++i) {
        RenderColorSpaceOut out;
        if (!GetRenderColorSpaceH(doc, i, out)) continue;
        RColorSpace cs;
        cs.Name = out.name;
        cs.Kind = out.kind;
        cs.InComps = out.components;
        cs.OutComps = out.altComponents;
        if (out.kind == 2) {
            std::shared_ptr<const PdfFunction> fn =
                PdfFunction::NewType4(UnitRanges(cs.InComps), UnitRanges(cs.OutComps), out.program);
            if (fn) {
                cs.TintFn = fn.get();
                bundle.TintFunctions.push_back(std::move(fn));
            }
        } else if (out.kind == 1) {
            const size_t need = static_cast<size_t>(std::max(cs.OutComps, 0));
            if (out.start.size() >= need && out.end.size() >= need) {
                const std::unique_ptr<PdfFunction> ramp =
                    PdfFunction::NewType2({0, 1}, std::move(out.start), std::move(out.end), 1);
                if (ramp) cs.Lookup = SeparationLookup(*ramp, cs.OutComps);
            }
        }
        bundle.ColorSpaces.push_back(std::move(cs));
    }
}

}  // namespace

RenderBundle BuildRenderResources(const TRuzuvAduDoc* doc) {
    RenderBundle bundle;
    if (!doc) return bundle;
    FillRenderImagesH(*doc, bundle);
    AddShadings(*doc, bundle);
    AddPatterns(*doc, bundle);
    AddGStates(*doc, bundle);
    AddColorSpaces(*doc, bundle);
    FillRenderFontsH(*doc, bundle);
    return bundle;
}

}  // namespace zorva
