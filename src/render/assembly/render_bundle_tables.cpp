#include "render/assembly/render_bundle_tables.h"

#include "document/color_space_table.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "document/packed_color.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

const GraphicsResources& Resources(const TRuzuvAduDoc& doc) { return doc.Part<GraphicsResources>(); }

template <class List>
bool InRange(const List& list, int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < list.size();
}

uint8_t ColourByteOf(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(RoundHalfEven(v * 255));
}

// Components of the table's device selectors: 4 CMYK, 1 grey, else 3 (RGB).
int32_t AltComponents(int32_t selector) { return selector == kSelCMYK ? 4 : (selector == kSelGray ? 1 : 3); }

// A shading colour as the writer stores it (grey in the first component,
// CMYK in four, RGB in three) turned into red, green, blue.
std::array<double, 3> ShadingRGB(int32_t selector, const std::array<double, 4>& c) {
    if (selector == kSelGray) return {c[0], c[0], c[0]};
    if (selector == kSelCMYK)
        return {(1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3])};
    return {c[0], c[1], c[2]};
}

void FillShading(const ShadingEntry& e, int32_t& type, std::vector<double>& coords,
                 std::array<double, 3>& color0, std::array<double, 3>& color1) {
    type = e.type;
    coords = e.coords;
    color0 = ShadingRGB(e.colorSpace, e.start);
    color1 = ShadingRGB(e.colorSpace, e.end);
}

}  // namespace

int32_t RenderShadingCountH(const TRuzuvAduDoc& doc) {
    return static_cast<int32_t>(Resources(doc).graphics.shadings.size());
}

bool GetRenderShadingH(const TRuzuvAduDoc& doc, int32_t i, std::string& name, int32_t& type,
                       std::vector<double>& coords, std::array<double, 3>& color0,
                       std::array<double, 3>& color1) {
    name.clear();
    type = 0;
    coords.clear();
    color0 = {0, 0, 0};
    color1 = {0, 0, 0};
    const auto& list = Resources(doc).graphics.shadings;
    if (!InRange(list, i)) return false;
    const ShadingEntry& e = list[static_cast<size_t>(i)];
    name = e.alias;
    FillShading(e, type, coords, color0, color1);
    return true;
}

bool GetRenderShadingExtendH(const TRuzuvAduDoc& doc, int32_t i, bool& start, bool& end) {
    start = end = false;
    const auto& list = Resources(doc).graphics.shadings;
    if (!InRange(list, i)) return false;
    start = list[static_cast<size_t>(i)].extendStart;
    end = list[static_cast<size_t>(i)].extendEnd;
    return true;
}

int32_t RenderPatternCountH(const TRuzuvAduDoc& doc) {
    return static_cast<int32_t>(Resources(doc).graphics.patterns.size());
}

bool GetRenderPatternH(const TRuzuvAduDoc& doc, int32_t i, RenderPatternOut& out) {
    out = RenderPatternOut{};
    const GraphicsTables& g = Resources(doc).graphics;
    if (!InRange(g.patterns, i)) return false;
    const PatternEntry& p = g.patterns[static_cast<size_t>(i)];
    out.name = p.alias;
    if (p.shadingHandle > 0) {
        for (const ShadingEntry& s : g.shadings) {
            if (s.handle != p.shadingHandle) continue;
            out.kind = 2;
            FillShading(s, out.shadingType, out.coords, out.color0, out.color1);
            out.extendStart = s.extendStart;
            out.extendEnd = s.extendEnd;
            return true;
        }
        return false;
    }
    if (p.captured && p.canvas) {
        out.kind = 1;
        out.cellBox = {0, 0, p.cellWidth, p.cellHeight};
        out.xStep = p.cellWidth;
        out.yStep = p.cellHeight;
        out.paintType = p.paintType;
        // An imported cell is filled from its source on first use; that
        // changes no table this reads.
        MaterializeImportedPage(const_cast<TRuzuvAduDoc*>(&doc), p.canvas);
        if (const RuzuvAduContent* writer = p.canvas->Content()) out.content = writer->Buffer();
        return !out.content.empty();
    }
    return false;
}

int32_t RenderExtGStateCountH(const TRuzuvAduDoc& doc) {
    return static_cast<int32_t>(Resources(doc).graphics.extGStates.size());
}

bool GetRenderExtGStateH(const TRuzuvAduDoc& doc, int32_t i, std::string& name, double& fillAlpha,
                         double& strokeAlpha, int32_t& blendMode) {
    name.clear();
    fillAlpha = 1;
    strokeAlpha = 1;
    blendMode = 0;
    const auto& list = Resources(doc).graphics.extGStates;
    if (!InRange(list, i)) return false;
    const ExtGStateEntry& e = list[static_cast<size_t>(i)];
    name = e.alias;
    fillAlpha = e.fillAlpha;
    strokeAlpha = e.strokeAlpha;
    blendMode = e.blendMode;
    return true;
}

bool GetRenderExtGStateMaskH(const TRuzuvAduDoc& doc, int32_t i, RenderSoftMaskOut& out) {
    out = RenderSoftMaskOut{};
    const GraphicsResources& res = Resources(doc);
    const auto& list = res.graphics.extGStates;
    if (!InRange(list, i)) return false;
    const ExtGStateEntry& e = list[static_cast<size_t>(i)];
    if (!e.softMask || e.softMaskNone) return false;
    // A template deleted after the mask was made is still written as the
    // mask's group, so it still masks.
    const int32_t t = res.FindTemplateAnyH(e.maskGroup);
    if (!InRange(res.graphics.templates, t)) return false;
    const TemplateEntry& tpl = res.graphics.templates[static_cast<size_t>(t)];
    if (!tpl.canvas) return false;
    MaterializeImportedPage(const_cast<TRuzuvAduDoc*>(&doc), tpl.canvas);
    if (const RuzuvAduContent* writer = tpl.canvas->Content()) out.content = writer->Buffer();
    if (out.content.empty()) {
        out = RenderSoftMaskOut{};
        return false;
    }
    out.luminosity = e.luminosity;
    out.bbox = tpl.bbox;
    if (tpl.hasMatrix) out.matrix = tpl.matrix;
    // The backdrop as the file states it: a grey group gets one grey value.
    const double r = PackedComponent(e.backdrop, 0), g = PackedComponent(e.backdrop, 1),
                 b = PackedComponent(e.backdrop, 2);
    if (tpl.groupColorSpace == 2) {
        const uint8_t v = ColourByteOf(0.299 * r + 0.587 * g + 0.114 * b);
        out.backdrop = {v, v, v};
    } else {
        out.backdrop = {ColourByteOf(r), ColourByteOf(g), ColourByteOf(b)};
    }
    return true;
}

int32_t RenderColorSpaceCountH(const TRuzuvAduDoc& doc) {
    return static_cast<int32_t>(Resources(doc).colorSpaces.entries.size());
}

bool GetRenderColorSpaceH(const TRuzuvAduDoc& doc, int32_t i, RenderColorSpaceOut& out) {
    out = RenderColorSpaceOut{};
    const auto& list = Resources(doc).colorSpaces.entries;
    if (!InRange(list, i)) return false;
    const ColorSpaceEntry& e = list[static_cast<size_t>(i)];
    if (e.removed) return false;
    out.name = e.alias;
    out.components = e.components;
    if (e.kind == kCsDeviceN) {
        out.kind = 2;
        out.altComponents = AltComponents(e.alternate);
        out.program = e.tintFunction;
        return !out.program.empty();
    }
    if (e.kind == kCsSeparation) {
        // A ramp from no ink at tint 0 to the colour at tint 1.
        out.kind = 1;
        out.altComponents = AltComponents(e.alternate);
        const double none = e.alternate == kSelCMYK ? 0 : 1;
        for (int32_t c = 0; c < out.altComponents; ++c) {
            out.start.push_back(none);
            out.end.push_back(PackedComponent(e.separationColor, c));
        }
        return true;
    }
    // Reset what was named: another kind gives nothing.
    out = RenderColorSpaceOut{};
    return false;
}

}  // namespace zorva
