/*
 * Copies the drawing resources a document defines into a fresh RenderBundle. BuildRenderResources
 * runs one step per kind of resource, and the steps here read entries by index and append them to
 * the bundle's lists. An entry that cannot be read is skipped, so a position in the bundle may be
 * lower than the document's index. Shadings and patterns meet in one list, because a shading
 * pattern stores its colours there and keeps only a position.
 */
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
        // Both getters take the document's index i, which runs ahead of the bundle's position once
        // an entry has been skipped.
        if (!GetRenderShadingH(doc, i, s.Name, s.ShadingType, s.Coords, s.Color0, s.Color1)) continue;
        GetRenderShadingExtendH(doc, i, s.ExtendStart, s.ExtendEnd);
        bundle.Shadings.push_back(std::move(s));
    }
}

// Kind 1 is a tiling pattern that carries its own cell content, and kind 2 a shading pattern that
// adds a second record to bundle.Shadings. Other kinds are dropped.
void AddPatterns(const TRuzuvAduDoc& doc, RenderBundle& bundle) {
    const int32_t count = RenderPatternCountH(doc);
    for (int32_t i = 0; i < count; ++i) {
        RenderPatternOut out;
        if (!GetRenderPatternH(doc, i, out)) continue;
        RPattern p;
        p.Name = out.name;
        p.PatternType = out.kind;
        if (out.kind == 1) {
            // A cell without content has nothing to repeat, so the pattern is left out.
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
            // The number is the count of patterns so far, and each shading made here is followed
            // by its pattern, so no two get the same one: with three patterns present the name
            // ends in 3.
            s.Name = "__ZorPatSh" + std::to_string(bundle.Patterns.size());
            s.ShadingType = out.shadingType;
            s.Coords = std::move(out.coords);
            s.Color0 = out.color0;
            s.Color1 = out.color1;
            s.ExtendStart = out.extendStart;
            s.ExtendEnd = out.extendEnd;
            // Read before the push, the size is the position the shading is about to take: with
            // four present, index 4. Removing or reordering shadings later would break the link.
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
        // A state without a mask is still added, with its mask fields as RGState sets them.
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

// Records of the document's colour spaces, made as a page's are.
void AddColorSpaces(const TRuzuvAduDoc& doc, RenderBundle& bundle) {
    const int32_t count = RenderColorSpaceCountH(doc);
    for (int32_t i = 0; i < count; ++i) {
        ImportColorSpaceOut out;
        if (!GetRenderColorSpaceH(doc, i, out)) continue;
        std::string name = std::move(out.name);
        // The record is complete before push_back changes the list, though its maker is given the
        // bundle too.
        bundle.ColorSpaces.push_back(ImportColorSpaceRecord(out, std::move(name), bundle));
    }
}

}  // namespace

RenderBundle BuildRenderResources(const TRuzuvAduDoc* doc) {
    RenderBundle bundle;
    if (!doc) return bundle;
    FillRenderImagesH(*doc, bundle);
    // Named shadings come ahead of those made for patterns. The stored positions don't depend on
    // this order, since they are taken from the list's size at the time.
    AddShadings(*doc, bundle);
    AddPatterns(*doc, bundle);
    AddGStates(*doc, bundle);
    AddColorSpaces(*doc, bundle);
    FillRenderFontsH(*doc, bundle);
    return bundle;
}

}  // namespace zorva
