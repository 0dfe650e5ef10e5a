/*
 * Reads a document's tables of shadings, patterns, graphics states and colour spaces and hands
 * each entry to the renderer by index, in plain numbers, bytes and content streams. The getters
 * reset their outputs before they check the index. A count covers every slot of its table, so a
 * caller walks from 0 to the count and skips the entries that return false. Handles stored in one
 * entry are resolved against the tables at each call. Colour spaces take one more step: EntrySpace
 * builds a converting object, which GetRenderColorSpaceH reduces to a kind and the data that kind
 * needs.
 */
#include "render/assembly/render_bundle_tables.h"

#include <memory>
#include <string_view>
#include <utility>

#include "document/color_space_table.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "document/packed_color.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"
#include "render/colour_spaces.h"
#include "render/pdf_function.h"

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

// One minimum and maximum pair per component, the form PdfFunction takes for domain and range: n =
// 3 gives 0 1 0 1 0 1.
std::vector<double> UnitRanges(int32_t n) {
    std::vector<double> v;
    for (int32_t i = 0; i < n; ++i) {
        v.push_back(0);
        v.push_back(1);
    }
    return v;
}

// Spaces inside spaces: an Indexed base.
constexpr int kMaxEntryDepth = 2;

// The entry as the colour space a page would name: built as the reader
// builds the objects the writer makes of it, so that a created page and the
// same page read back convert their colours alike. *tint receives the tint
// transform of a Separation or DeviceN entry. Null for a space that cannot
// be converted.
std::unique_ptr<ImageColourSpace> EntrySpace(const GraphicsResources& res, const ColorSpaceEntry& e, int depth,
                                             std::shared_ptr<const PdfFunction>* tint) {
    // The entry itself has depth 0 and its base 1. The limit also ends the recursion when Indexed
    // entries name each other, or themselves, as base.
    if (depth > kMaxEntryDepth) return nullptr;
    switch (e.kind) {
        case kCsICCBased:
            // The writer names the device space of as many components as
            // the alternate of a profile that cannot be used.
            if (std::unique_ptr<ImageColourSpace> icc = IccColourSpace(
                    std::string_view(reinterpret_cast<const char*>(e.profile.data()), e.profile.size()),
                    e.components))
                return icc;
            return DeviceColourSpace(e.components);
        // The two calibrated kinds convert like plain grey and RGB; no calibration value of the
        // entry is used.
        case kCsCalGray:
            return DeviceColourSpace(1);
        case kCsCalRGB:
            return DeviceColourSpace(3);
        case kCsLab:
            return LabColourSpace({e.whitePoint.begin(), e.whitePoint.end()},
                                  {e.labRange.begin(), e.labRange.end()});
        case kCsIndexed: {
            std::unique_ptr<ImageColourSpace> base;
            // A negative handle means that the base is a device space given by its selector; any
            // other value must be found in the table, or the whole entry is refused.
            if (e.indexedBaseHandle < 0) {
                base = DeviceColourSpace(AltComponents(e.indexedBaseDevice));
            } else {
                const int32_t at = res.FindCSByHandle(e.indexedBaseHandle);
                if (at < 0) return nullptr;
                // Kept local, because the caller's tint is meant for the outer entry and an
                // Indexed entry reports none.
                std::shared_ptr<const PdfFunction> baseTint;
                base = EntrySpace(res, res.colorSpaces.entries[static_cast<size_t>(at)], depth + 1, &baseTint);
            }
            return IndexedColourSpace(std::move(base), e.highestIndex,
                                      std::string_view(reinterpret_cast<const char*>(e.lookup.data()),
                                                       e.lookup.size()));
        }
        case kCsSeparation: {
            // A ramp from no ink at tint 0 to the colour at tint 1.
            const int32_t n = AltComponents(e.alternate);
            // No ink is 0 in CMYK but 1, full light, in grey and RGB. A red spot colour with RGB
            // alternate runs from 1 1 1 to 1 0 0, and with exponent 1 a tint of 0.5 gives 1 0.5
            // 0.5.
            const double none = e.alternate == kSelCMYK ? 0 : 1;
            std::vector<double> start, end;
            for (int32_t c = 0; c < n; ++c) {
                start.push_back(none);
                end.push_back(PackedComponent(e.separationColor, c));
            }
            std::shared_ptr<const PdfFunction> ramp = PdfFunction::NewType2({0, 1}, std::move(start), std::move(end), 1);
            *tint = ramp;
            return TintedColourSpace(false, 1, std::move(ramp), DeviceColourSpace(n));
        }
        case kCsDeviceN: {
            // Without colorants the tint function would have no inputs, and without its program
            // nothing leads to the alternate space.
            if (e.tintFunction.empty() || e.colorants.empty()) return nullptr;
            const int32_t comps = static_cast<int32_t>(e.colorants.size());
            const int32_t n = AltComponents(e.alternate);
            // Two colorants over CMYK give a domain of two pairs and a range of four.
            std::shared_ptr<const PdfFunction> fn = PdfFunction::NewType4(UnitRanges(comps), UnitRanges(n), e.tintFunction);
            *tint = fn;
            return TintedColourSpace(true, comps, std::move(fn), DeviceColourSpace(n));
        }
        default:
            return nullptr;
    }
}

// A shading colour as the writer stores it (grey in the first component,
// CMYK in four, RGB in three) turned into red, green, blue.
std::array<double, 3> ShadingRGB(int32_t selector, const std::array<double, 4>& c) {
    // In CMYK the black part scales what each ink leaves over: 0 1 1 0.5 gives (1 - 0) * (1 - 0.5)
    // = 0.5 for red and 0 for green and blue.
    if (selector == kSelGray) return {c[0], c[0], c[0]};
    if (selector == kSelCMYK)
        return {(1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3])};
    return {c[0], c[1], c[2]};
}

// Shared by plain shadings and shading patterns, so that both get the same coordinates and colours
// from one entry.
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
    // A shading handle takes precedence over a canvas. When no shading carries it, the pattern is
    // refused and not tried as a tiling one.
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
    // The steps equal the cell size, so tiles touch without gap or overlap: a 20 x 10 cell has the
    // box 0 0 20 10 and steps 20 and 10.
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
        // The return value decides: out already holds the kind and the cell when the content
        // proves empty.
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
    // The starting values stand for full opacity, which is what a caller sees when the index is
    // out of range.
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
    // False covers an entry without a mask as well as one with softMaskNone; this call does not
    // tell them apart.
    if (!e.softMask || e.softMaskNone) return false;
    // A template deleted after the mask was made is still written as the
    // mask's group, so it still masks.
    const int32_t t = res.FindTemplateAnyH(e.maskGroup);
    // The range check also catches a negative index from the lookup.
    if (!InRange(res.graphics.templates, t)) return false;
    const TemplateEntry& tpl = res.graphics.templates[static_cast<size_t>(t)];
    if (!tpl.canvas) return false;
    // Has to run before the buffer is read, since an imported template may still be unfilled at
    // this point.
    MaterializeImportedPage(const_cast<TRuzuvAduDoc*>(&doc), tpl.canvas);
    if (const RuzuvAduContent* writer = tpl.canvas->Content()) out.content = writer->Buffer();
    if (out.content.empty()) {
        out = RenderSoftMaskOut{};
        return false;
    }
    out.luminosity = e.luminosity;
    out.bbox = tpl.bbox;
    // A template without a matrix leaves the default of RenderSoftMaskOut in place.
    if (tpl.hasMatrix) out.matrix = tpl.matrix;
    // The backdrop as the file states it: a grey group gets one grey value.
    const double r = PackedComponent(e.backdrop, 0), g = PackedComponent(e.backdrop, 1),
                 b = PackedComponent(e.backdrop, 2);
    // The weights add up to 1, so white stays 255, while pure red gives 0.299 * 255 = 76.2 and
    // thus 76 in all three bytes.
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

bool GetRenderColorSpaceH(const TRuzuvAduDoc& doc, int32_t i, ImportColorSpaceOut& out) {
    out = ImportColorSpaceOut{};
    const auto& list = Resources(doc).colorSpaces.entries;
    if (!InRange(list, i)) return false;
    const ColorSpaceEntry& e = list[static_cast<size_t>(i)];
    // A removed entry still occupies its slot and is counted, so the indices of the others do not
    // shift.
    if (e.removed) return false;
    std::shared_ptr<const PdfFunction> tint;
    std::unique_ptr<ImageColourSpace> space = EntrySpace(Resources(doc), e, 0, &tint);
    if (!space) return false;
    using F = ImageColourSpace::Family;
    out.name = e.alias;
    // Both counts are read before the switch, because the ICC case moves space away. A space with
    // a base reports the base's count as the alternate, any other its own.
    out.components = space->comps;
    out.altComponents = space->base ? space->base->comps : space->comps;
    // Chosen by the family that was built, not by the entry's kind: an ICC entry whose profile
    // could not be used is a device space by now and ends in the default case.
    switch (space->family) {
        case F::kDeviceN:
            out.kind = 2;
            // Several colorants do not fit a table over one tint, so the function itself is passed
            // on.
            out.tintFn = std::move(tint);
            break;
        case F::kSeparation: {
            out.kind = 1;
            // 256 tints of three bytes each. Tint 0.2 is step 51, and its red, green and blue lie
            // at bytes 153 to 155.
            out.lookup.resize(768);
            for (int t = 0; t < 256; ++t) {
                const double tintValue = t / 255.0;
                space->ToRgb(&tintValue, reinterpret_cast<uint8_t*>(out.lookup.data() + 3 * t));
            }
            break;
        }
        case F::kIndexed:
            out.kind = 3;
            out.lookup = space->palette;
            break;
        case F::kLab:
            out.kind = 4;
            out.white = space->white;
            out.range = space->range;
            break;
        case F::kICC:
            out.kind = 6;
            // The converter itself is handed over, and out owns it from here on.
            out.space = std::move(space);
            break;
        // Device spaces arrive here, among them those that stand in for calibrated entries; the
        // component count is all they add.
        default:
            out.kind = 5;
            break;
    }
    return true;
}

}  // namespace zorva
