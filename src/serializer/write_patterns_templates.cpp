// Patterns (captured tiling cells and generated hatches) and the form
// XObjects of authored templates.

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/optional_content.h"
#include "document/packed_color.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

std::string Num(double v) { return FormatFloatMask("0.######", v); }

// Gives the three operands without an operator, so the caller picks the fill or stroke colour by
// appending rg or RG.
std::string RgbOperands(uint32_t color) {
    return Num(PackedComponent(color, 0)) + " " + Num(PackedComponent(color, 1)) + " " +
           Num(PackedComponent(color, 2));
}

// Each line is a whole path with its own stroke operator, so the results can be joined in any
// order without one path running into the next.
std::string Line(double x0, double y0, double x1, double y1) {
    return Num(x0) + " " + Num(y0) + " m " + Num(x1) + " " + Num(y1) + " l S\n";
}

// The cell of a hatch pattern: optional background, then the lines of the style.
std::string HatchContent(const PatternEntry& p) {
    // The cell is a square with side d, and WritePatterns uses the same distance for its box and
    // steps. With a distance of 10 the horizontal line runs from 0 5 to 10 5, where the next
    // cell's line takes over, so the hatch looks unbroken.
    const double d = p.distance;
    const double h = d * 0.5;
    std::string out;
    // The fill has to precede the strokes, since later marks paint over earlier ones. It covers
    // the full cell, so neighbouring cells join into a solid ground.
    if (p.background != kNoBackground)
        out += RgbOperands(p.background) + " rg 0 0 " + Num(d) + " " + Num(d) + " re f\n";
    out += Num(p.lineWidth) + " w\n";
    out += RgbOperands(p.lineColor) + " RG\n";
    const std::string horizontal = Line(0, h, d, h);
    const std::string vertical = Line(h, 0, h, d);
    const std::string rising = Line(0, 0, d, d);
    const std::string falling = Line(0, d, d, 0);
    // Styles 0 to 4 are matched by number; every other value, negative ones included, gets the two
    // crossed diagonals.
    switch (p.hatchStyle) {
        case 0:
            return out + horizontal;
        case 1:
            return out + vertical;
        case 2:
            return out + rising;
        case 3:
            return out + falling;
        case 4:
            return out + horizontal + vertical;
        default:
            return out + rising + falling;
    }
}

IPtr<IPdfArray> Reals(std::initializer_list<double> values) {
    IPtr<IPdfArray> array = PdfArray();
    for (double v : values) array->Add(PdfReal(v));
    return array;
}

// A missing canvas or one without a content writer gives empty text, so the caller still writes
// its object, only with nothing to draw.
std::string CanvasText(const TRuzuvAduPage* canvas) {
    const RuzuvAduContent* writer = canvas ? canvas->Content() : nullptr;
    return writer ? writer->Buffer() : std::string();
}

// 1 is CMYK and 2 is gray; any other value falls back to RGB, so a group gets a valid space name
// whatever number is stored.
const char* GroupSpaceName(int32_t cs) {
    return cs == 1 ? "DeviceCMYK" : (cs == 2 ? "DeviceGray" : "DeviceRGB");
}

IPtr<IPdfObj> WatermarkInfo() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[96];
    // Local time without a zone suffix. tm_year counts from 1900 and tm_mon from 0, so 124 and 0
    // are written as 2024 and 01.
    std::snprintf(date, sizeof date, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    IPtr<IPdfDict> compound = PdfDict();
    compound->Put("LastModified", PdfLitStr(date));
    compound->Put("Private", PdfNameObj("Watermark"));
    IPtr<IPdfDict> info = PdfDict();
    info->Put("ADBE_CompoundType", compound);
    return info;
}

}  // namespace

// patternNums_ runs parallel to the pattern table, and both it and shadingNums_ must be filled
// before this runs. An entry becomes a shading pattern, a captured cell or a generated hatch,
// tested in that order.
void DocSerializer::WritePatterns() {
    const GraphicsTables& g = doc_.Part<GraphicsResources>().graphics;
    for (size_t i = 0; i < g.patterns.size(); ++i) {
        const PatternEntry& p = g.patterns[i];
        // A shading handle takes precedence over the captured flag. A shading pattern is a plain
        // dictionary with no content stream, so it is written here and skips the tiling code
        // below.
        if (p.shadingHandle > 0) {
            IPtr<IPdfDict> d = PdfDict();
            d->Put("Type", PdfNameObj("Pattern"));
            d->Put("PatternType", PdfInt(2));
            const int32_t sh = doc_.Part<GraphicsResources>().FindShByHandle(p.shadingHandle);
            if (sh >= 0) d->Put("Shading", PdfRef(shadingNums_[sh], 0));
            // The identity is the default for a pattern matrix, so it is left out.
            if (p.matrix != std::array<double, 6>{1, 0, 0, 1, 0, 0})
                d->Put("Matrix", Reals({p.matrix[0], p.matrix[1], p.matrix[2], p.matrix[3], p.matrix[4], p.matrix[5]}));
            WriteObj(patternNums_[i], d);
            continue;
        }
        // A captured cell has its own width and height; a hatch cell is as wide as it is high.
        const double w = p.captured ? p.cellWidth : p.distance;
        const double h = p.captured ? p.cellHeight : p.distance;
        IPtr<IPdfStreamObj> s = PdfStreamObj();
        s->Put("Type", PdfNameObj("Pattern"));
        s->Put("PatternType", PdfInt(1));
        // Paint type 1 means that the cell sets its own colours, as HatchContent does with rg and
        // RG. A captured cell brings its own paint and tiling types.
        s->Put("PaintType", PdfInt(p.captured ? p.paintType : 1));
        s->Put("TilingType", PdfInt(p.captured ? p.tilingType : 1));
        s->Put("BBox", Reals({0, 0, w, h}));
        // The steps equal the box size, so cells meet edge to edge without gaps or overlap.
        s->Put("XStep", PdfReal(w));
        s->Put("YStep", PdfReal(h));
        // A captured cell names its fonts, images and states like a form does.
        s->Put("Resources",
               p.captured && p.canvas ? BuildPageResources(*p.canvas) : IPtr<IPdfObj>(PdfDict()));
        if (p.captured)
            WriteStream(patternNums_[i], s, CanvasText(p.canvas), true);
        else
            WriteStream(patternNums_[i], s, HatchContent(p), false);
    }
}

// Runs in two passes: the first marks the templates that soft masks use, because a mask may name
// any template in the table, and the second writes the forms. templateNums_ runs parallel to the
// template table.
void DocSerializer::WriteTemplates() {
    const GraphicsTables& g = doc_.Part<GraphicsResources>().graphics;
    // A soft mask's group must be a transparency group, or readers ignore
    // the mask: templates that masks name get the group entry even when the
    // host made them as plain templates.
    std::vector<bool> maskGroup(g.templates.size(), false);
    for (const ExtGStateEntry& e : g.extGStates) {
        // An entry that switches the mask off has no group to mark.
        if (!e.softMask || e.softMaskNone) continue;
        const int32_t t = doc_.Part<GraphicsResources>().FindTemplateAnyH(e.maskGroup);
        if (t >= 0 && static_cast<size_t>(t) < maskGroup.size()) maskGroup[static_cast<size_t>(t)] = true;
    }
    for (size_t i = 0; i < g.templates.size(); ++i) {
        const TemplateEntry& t = g.templates[i];
        // Imported templates are written with the imported objects.
        if (templateNums_[i] == 0 || !t.authored) continue;
        IPtr<IPdfStreamObj> s = PdfStreamObj();
        s->Put("Type", PdfNameObj("XObject"));
        s->Put("Subtype", PdfNameObj("Form"));
        s->Put("FormType", PdfInt(1));
        s->Put("BBox", Reals({t.bbox[0], t.bbox[1], t.bbox[2], t.bbox[3]}));
        if (t.hasMatrix)
            s->Put("Matrix",
                   Reals({t.matrix[0], t.matrix[1], t.matrix[2], t.matrix[3], t.matrix[4], t.matrix[5]}));
        s->Put("Resources", t.canvas ? BuildPageResources(*t.canvas) : IPtr<IPdfObj>(PdfDict()));
        // The template's own group settings win over the mark from the first pass, which matters
        // only for a template without a group. /I and /K default to false and are written only
        // when set.
        if (t.group) {
            IPtr<IPdfDict> group = PdfDict();
            group->Put("Type", PdfNameObj("Group"));
            group->Put("S", PdfNameObj("Transparency"));
            if (t.isolated) group->Put("I", PdfBool(true));
            if (t.knockout) group->Put("K", PdfBool(true));
            group->Put("CS", PdfNameObj(GroupSpaceName(t.groupColorSpace)));
            s->Put("Group", group);
        } else if (maskGroup[i]) {
            IPtr<IPdfDict> group = PdfDict();
            group->Put("Type", PdfNameObj("Group"));
            group->Put("S", PdfNameObj("Transparency"));
            // The space a luminosity mask's backdrop is given in.
            group->Put("CS", PdfNameObj(GroupSpaceName(t.groupColorSpace)));
            s->Put("Group", group);
        }
        if (t.watermark) s->Put("PieceInfo", WatermarkInfo());
        const auto& groups = doc_.Part<OptionalContent>().tables.groups;
        // The stored number counts from 1, so 1 selects groups[0]. Zero, negative numbers and
        // numbers past the end of the table leave the form without /OC.
        if (t.optionalContent >= 1 && static_cast<size_t>(t.optionalContent) <= groups.size())
            s->Put("OC", PdfRef(groups[static_cast<size_t>(t.optionalContent - 1)].objNum, 0));
        WriteStream(templateNums_[i], s, CanvasText(t.canvas), true);
    }
}

}  // namespace zorva
