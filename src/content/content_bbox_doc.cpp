// The bounding box of the current surface: the content interpreter fed with
// the document's own fonts, colour spaces, templates, shadings and images.
// The flags choose the classes of images (2: 1 bit per component, 4: one
// component, 8: the others) that count with their painted pixels only;
// the others count with their whole placed rectangle.

#include "content/content_bbox_doc.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "content/content_bbox.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "document/error_codes.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "images/image_loader.h"
#include "images/image_table.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

namespace zorva {

namespace {

class DocResources : public BBoxResources {
public:
    DocResources(TRuzuvAduDoc& doc, uint32_t flags) : doc_(doc), flags_(flags) {}

    int32_t ColorSpaceKind(std::string_view name) const override {
        for (const ColorSpaceEntry& e : doc_.Part<GraphicsResources>().colorSpaces.entries) {
            if (e.alias != name) continue;
            if (e.kind != kCsICCBased) return -1;
            return e.components == 1 ? 0 : e.components == 3 ? 1 : e.components == 4 ? 2 : -1;
        }
        return -1;
    }

    bool TextWidth(std::string_view font, std::string_view bytes, double size, double charSpacing,
                   double wordSpacing, double& width) const override {
        const auto& fonts = doc_.Part<DocFonts>().tables.fonts;
        const auto it =
            std::find_if(fonts.begin(), fonts.end(), [&](const FontEntry& e) { return e.alias == font; });
        if (it == fonts.end()) return false;
        // Measure with the document's own routine as if that font were
        // active with the stream's text state, then put the state back.
        DocFonts& c = doc_.Part<DocFonts>();
        DrawingState& d = doc_.Part<Drawing>().state;
        const int savedFont = c.currentFont;
        const double savedSize = c.fontSize, savedCs = d.charSpacing, savedWs = d.wordSpacing;
        c.currentFont = static_cast<int>(it - fonts.begin());
        c.fontSize = size;
        d.charSpacing = charSpacing;
        d.wordSpacing = wordSpacing;
        width = doc_.Part<TextOutput>().GetTextWidthStr(bytes);
        c.currentFont = savedFont;
        c.fontSize = savedSize;
        d.charSpacing = savedCs;
        d.wordSpacing = savedWs;
        return true;
    }

    bool FindTemplate(std::string_view name, Template& out) const override {
        for (const TemplateEntry& t : doc_.Part<GraphicsResources>().graphics.templates) {
            if (t.deleted || t.alias != name) continue;
            out.bbox = t.bbox;
            out.matrix = t.hasMatrix ? t.matrix : kBBoxIdentity;
            out.canvas = t.canvas;
            out.content = {};
            if (t.canvas && t.canvas->Content()) out.content = t.canvas->Content()->Buffer();
            return true;
        }
        return false;
    }

    bool FindShading(std::string_view name, int32_t& type, std::vector<double>& coords) const override {
        for (const ShadingEntry& s : doc_.Part<GraphicsResources>().graphics.shadings) {
            if (s.alias != name) continue;
            type = s.type;
            coords = s.coords;
            return true;
        }
        return false;
    }

    bool FindImage(std::string_view name, BBoxRect& part) const override {
        const ImageEntry* e = doc_.Part<ImageTable>().FindImageByAlias(name);
        if (!e) return false;
        part = {0, 0, 1, 1};
        if ((flags_ & BBoxImageClass(e->bitsPerComponent, e->components)) != 0) part = PaintedPart(*e);
        return true;
    }

private:
    static BBoxRect PaintedPart(const ImageEntry& e) {
        if (e.width < 1 || e.height < 1) return {0, 0, 1, 1};
        if (e.jpegPassThrough || !e.filterName.empty()) {
            // Encoded data is judged by its decoded RGB pixels.
            int32_t w = 0, h = 0;
            std::string rgb;
            if (!DecodeImageRGB(e.data, w, h, rgb, {}) || w < 1 || h < 1 ||
                rgb.size() / 3 / static_cast<uint64_t>(w) < static_cast<uint64_t>(h))
                return {0, 0, 1, 1};
            return ImagePaintedPart({w, h, 8, 3, 0, rgb});
        }
        BBoxImageSamples samples{e.width, e.height, e.bitsPerComponent, e.components, 0, e.data};
        if (e.bitsPerComponent == 1 && e.decode.size() >= 2 && e.decode[0] > e.decode[1])
            samples.markingBit = 1;
        return ImagePaintedPart(samples);
    }

    TRuzuvAduDoc& doc_;
    uint32_t flags_;
};

// The surface's visible area: its media box cut by its crop box.
BBoxRect InitialClip(const TRuzuvAduPage& s) {
    BBoxRect clip{0, 0, s.width, s.height};
    if (s.boxOffset)
        clip = {s.sourceMediaBox[0], s.sourceMediaBox[1], s.sourceMediaBox[2], s.sourceMediaBox[3]};
    if (s.HasBox(kCropBox)) {
        const auto& crop = s.boxes[kCropBox];
        clip = {std::max(clip.x1, crop[0]), std::max(clip.y1, crop[1]), std::min(clip.x2, crop[2]),
                std::min(clip.y2, crop[3])};
    }
    return clip;
}

}  // namespace

bool ComputeContentBBoxH(TRuzuvAduDoc& doc, uint32_t flags, double& x1, double& y1, double& x2, double& y2) {
    x1 = y1 = x2 = y2 = 0;
    TRuzuvAduPage* surface = doc.CurrentSurface();
    if (!surface) return RefuseNoPage(doc, "ComputeBBox");
    // Measuring draws nothing: content an imported page keeps as stored is
    // decoded for the measure and not kept.
    std::string scratch;
    const std::string_view bytes = PageContentView(doc, surface, scratch);
    // An empty page has no box, which is an answer rather than a fault.
    if (bytes.empty()) return false;
    BBoxResult result;
    DocResources resources(doc, flags);
    ScanContentBBox(bytes, resources, InitialClip(*surface), surface->editMark, result);
    if (!result.found) return false;
    x1 = result.box.x1;
    y1 = result.box.y1;
    x2 = result.box.x2;
    y2 = result.box.y2;
    return true;
}

}  // namespace zorva
