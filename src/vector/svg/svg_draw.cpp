/*
 * Draws an SVG text on a document's current surface. DrawSVG settles the font, the vertical
 * position and the document opacity, then has SVGToPDF produce content text and writes it raw to
 * the content that was current at the start. During the conversion SvgDocServices answers the
 * converter's requests by registering images, graphics states, groups, patterns and masks in the
 * document and handing back their names. A name works only where it is listed, so the services
 * also list it on the surface that is current, and groups and tiles get the names their content
 * uses copied to their own canvas.
 */
#include "vector/svg/svg_draw.h"

#include <cmath>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/graphics_resources.h"
#include "document/orientation.h"
#include "document/page.h"
#include "fonts/std14_fonts.h"
#include "foundation/checked_int.h"
#include "foundation/content_writer.h"
#include "foundation/pdf_chars.h"
#include "images/image_table.h"
#include "vector/std_font_entry.h"
#include "vector/svg/svg_converter.h"

namespace zorva {

namespace {

// Matches the range of MapBlendModeName, whose codes run from 1 to 16 with 0 for none.
constexpr int32_t kHighestBlend = 16;

// A code outside 0 to 16, such as 17 or -1, becomes 0 instead of reaching the graphics state.
int32_t KnownBlend(int32_t blend) { return blend >= 0 && blend <= kHighestBlend ? blend : 0; }

// The names a content stream uses: every "/Name" token. A name inside a
// string only adds a resource entry the content does not need.
std::unordered_set<std::string_view> NamesIn(std::string_view content) {
    // The set holds views into `content`, so the string must stay alive and unchanged while the
    // set is in use.
    std::unordered_set<std::string_view> names;
    // Each round steps past the slash and runs to the next whitespace or delimiter: "/G1 gs /F1 12
    // Tf" gives "G1" and "F1". A slash directly followed by a delimiter gives an empty name, which
    // is not kept, and the search goes on from that delimiter.
    for (size_t at = content.find('/'); at != std::string_view::npos; at = content.find('/', at)) {
        const size_t start = ++at;
        while (at < content.size() && !IsPdfWhitespace(static_cast<uint8_t>(content[at])) &&
               !IsPdfDelimiter(static_cast<uint8_t>(content[at]))) ++at;
        if (at > start) names.insert(content.substr(start, at - start));
    }
    return names;
}

// The group content was produced while `from` was current, so it may name
// any resource recorded there. Only the names it uses are copied: copying
// all would give every nested pattern the list of everything drawn before
// it, which grows with the square of the patterns in a drawing.
void CopyUsedNames(const TRuzuvAduPage& from, const std::string& content, TRuzuvAduPage& to) {
    const std::unordered_set<std::string_view> used = NamesIn(content);
    // The pointer to member lets one loop serve all nine lists. The kind of a name is not looked
    // at: if a font and an image shared an alias, both would be copied.
    auto copy = [&used, &to](const std::vector<std::string>& aliases, void (TRuzuvAduPage::*use)(const std::string&)) {
        for (const std::string& a : aliases)
            if (used.count(a) != 0) (to.*use)(a);
    };
    copy(from.fontAliases, &TRuzuvAduPage::UseFont);
    copy(from.imageAliases, &TRuzuvAduPage::UseImage);
    copy(from.templateAliases, &TRuzuvAduPage::UseTemplate);
    copy(from.colorSpaceAliases, &TRuzuvAduPage::UseColorSpace);
    copy(from.extGStateAliases, &TRuzuvAduPage::UseExtGState);
    copy(from.shadingAliases, &TRuzuvAduPage::UseShading);
    copy(from.patternAliases, &TRuzuvAduPage::UsePattern);
    copy(from.ocgAliases, &TRuzuvAduPage::UseOCG);
    copy(from.psAliases, &TRuzuvAduPage::UsePS);
}

// Appends content to a canvas page (materialised first when imported).
void AppendToCanvas(TRuzuvAduPage& canvas, const std::string& content) {
    canvas.EnsureContent()->WriteRaw(content);
}

// A new graphics state with only the alphas and the blend mode set.
int32_t NewPlainGState(GraphicsResources& resources, double fillAlpha, double strokeAlpha, int32_t blend) {
    return resources.CreateExtGStateH(fillAlpha, strokeAlpha, blend, false, false, -1, -1, -1, -1, -1, -1, -1.0,
                                      -1.0);
}

}  // namespace

// The callbacks capture `this`, so this object must outlive every copy of them. The text width
// callback is not set here; DrawSVG adds it because it depends on the font chosen there.
SvgResourceCallbacks SvgDocServices::Bind() {
    SvgResourceCallbacks c;
    c.extGStateService = [this](double fillAlpha, double strokeAlpha, int32_t blend) {
        return ExtGState(fillAlpha, strokeAlpha, blend);
    };
    // Equal image bytes make one image entry per drawing: a pattern draws its
    // content once per tile, so one image would otherwise be stored hundreds
    // of times. A rejected image is remembered as well, as an empty name.
    c.imageService = [this, made = std::make_shared<std::unordered_map<std::string, std::string>>()](
                         const std::string& bytes) {
        // The map is held by a shared pointer, so copies of this callback work on the same
        // entries, and each Bind starts with an empty one. The key is the full image data, not a
        // hash, so different images cannot be mixed up.
        if (const auto it = made->find(bytes); it != made->end()) {
            // The content that names it may go to another surface this time.
            if (TRuzuvAduPage* surface = doc_.CurrentSurface(); surface && !it->second.empty())
                surface->UseImage(it->second);
            return it->second;
        }
        std::string alias = Image(bytes);
        made->emplace(bytes, alias);
        return alias;
    };
    c.groupService = [this](const std::string& content, double x0, double y0, double x1, double y1,
                            double opacity, int32_t blend) {
        return Group(content, x0, y0, x1, y1, opacity, blend);
    };
    c.shadingService = [this](bool radial, const std::vector<double>& coords, const std::array<double, 6>& matrix,
                              uint32_t color1, uint32_t color2, bool extendStart, bool extendEnd) {
        return Shading(radial, coords, matrix, color1, color2, extendStart, extendEnd);
    };
    c.tilingService = [this](const std::string& content, double cellWidth, double cellHeight) {
        return Tiling(content, cellWidth, cellHeight);
    };
    c.softMaskService = [this](const std::string& content, double x0, double y0, double x1, double y1) {
        return SoftMask(content, x0, y0, x1, y1);
    };
    return c;
}

// Hands out one shared state per combination of alphas and blend mode, creating it on first
// request. An empty name means that no state could be made.
std::string SvgDocServices::PlainGState(double fillAlpha, double strokeAlpha, int32_t blend) {
    // A NaN would not order in the map; no state takes one anyway.
    if (!std::isfinite(fillAlpha) || !std::isfinite(strokeAlpha)) return {};
    // Done before the key is built, so that an unknown code such as 17 shares the entry of 0
    // rather than making a second, equal state.
    blend = KnownBlend(blend);
    const auto key = std::make_tuple(fillAlpha, strokeAlpha, blend);
    std::string name;
    if (const auto it = plainStates_.find(key); it != plainStates_.end()) {
        name = it->second;
    } else {
        GraphicsResources& resources = doc_.Part<GraphicsResources>();
        const int32_t index = resources.FindGSByHandle(NewPlainGState(resources, fillAlpha, strokeAlpha, blend));
        if (index < 0) return {};
        name = resources.graphics.extGStates[static_cast<size_t>(index)].alias;
        plainStates_.emplace(key, name);
    }
    // Needed for a state found in the map too: it may have been made while another surface was
    // current, and this one must list it as well.
    if (TRuzuvAduPage* surface = doc_.CurrentSurface()) surface->UseExtGState(name);
    return name;
}

// A "gs" operator replaces the current alphas rather than multiplying them, so each state the
// drawing sets has to carry the document opacity itself. A fill alpha of 0.5 under a document
// opacity of 0.5 becomes 0.25.
std::string SvgDocServices::ExtGState(double fillAlpha, double strokeAlpha, int32_t blend) {
    const double opacity = doc_.settings.opacity;
    return PlainGState(fillAlpha * opacity, strokeAlpha * opacity, blend);
}

std::string SvgDocServices::Image(const std::string& bytes) {
    ImageTable& images = doc_.Part<ImageTable>();
    const int32_t index =
        images.RegisterBufferImageNoPlace(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (index < 0 || static_cast<size_t>(index) >= images.images.size()) return {};
    const std::string alias = images.images[static_cast<size_t>(index)].alias;
    if (TRuzuvAduPage* surface = doc_.CurrentSurface()) surface->UseImage(alias);
    return alias;
}

// Makes a transparency group holding `content` and returns its handle, or 0 on failure. Group and
// SoftMask both build on it and rely on a positive handle being one that FindTemplateH can find,
// since they index the templates with it unchecked.
int32_t SvgDocServices::FillGroup(const std::string& content, double x0, double y0, double x1, double y1) {
    // Read before the group is opened, so that names are copied from the surface that was current
    // while the content was produced.
    TRuzuvAduPage* surface = doc_.CurrentSurface();
    GraphicsResources& resources = doc_.Part<GraphicsResources>();
    const int32_t handle = resources.BeginTransparencyGroupH(x0, y0, x1, y1, true, false, 0);
    if (handle <= 0) return 0;
    const int32_t index = resources.FindTemplateH(handle);
    TRuzuvAduPage* canvas = index >= 0 ? resources.graphics.templates[static_cast<size_t>(index)].canvas : nullptr;
    if (canvas) {
        if (surface) CopyUsedNames(*surface, content, *canvas);
        AppendToCanvas(*canvas, content);
    }
    // The canvas never outlives the request that opened it.
    resources.EndCaptureH();
    return index >= 0 ? handle : 0;
}

std::string SvgDocServices::Group(const std::string& content, double x0, double y0, double x1, double y1,
                                  double opacity, int32_t blend) {
    // Written as a negated test so that a NaN bound is refused along with an empty or reversed
    // box.
    if (!(x0 < x1 && y0 < y1)) return {};
    TRuzuvAduPage* surface = doc_.CurrentSurface();
    const int32_t handle = FillGroup(content, x0, y0, x1, y1);
    if (handle <= 0) return {};
    GraphicsResources& resources = doc_.Part<GraphicsResources>();
    // The group's opacity is its own: the document opacity reached its
    // elements already.
    const std::string state = PlainGState(opacity, opacity, blend);
    if (state.empty()) return {};
    const std::string alias = resources.graphics.templates[static_cast<size_t>(resources.FindTemplateH(handle))].alias;
    if (surface) surface->UseTemplate(alias);
    // The q and Q pair confines the group's opacity and blend mode to this one "Do"; without it
    // they would apply to whatever is drawn next.
    return "q\n/" + state + " gs\n/" + alias + " Do\nQ\n";
}

// Registers a shading and a pattern that wraps it, and returns the pattern's name. `matrix` goes
// on the pattern, while the coordinates stay on the shading as given.
std::string SvgDocServices::Shading(bool radial, const std::vector<double>& coords,
                                    const std::array<double, 6>& matrix, uint32_t color1, uint32_t color2,
                                    bool extendStart, bool extendEnd) {
    // A radial shading needs two circles, each a centre and a radius, hence six numbers; an axial
    // one needs two points, hence four.
    if (coords.size() < (radial ? 6u : 4u)) return {};
    GraphicsResources& resources = doc_.Part<GraphicsResources>();
    GraphicsTables& g = resources.graphics;
    // 2 and 3 are the PDF shading types for axial and radial.
    const int32_t index = resources.RegisterShadingH(radial ? 3 : 2, color1, color2, extendStart, extendEnd);
    ShadingEntry& shading = g.shadings[static_cast<size_t>(index)];
    shading.coords = coords;
    PatternEntry pattern;
    // Handles start at 1, even when the counter has not been set yet.
    pattern.handle = g.nextPattern > 0 ? g.nextPattern : 1;
    pattern.alias = resources.NextFreePatternAlias(pattern.handle);
    pattern.shadingHandle = shading.handle;
    pattern.matrix = matrix;
    g.nextPattern = CheckedAdd(pattern.handle, 1);
    // Copied before the entry is moved into the table, which leaves `pattern` without a dependable
    // alias.
    const std::string alias = pattern.alias;
    g.patterns.push_back(std::move(pattern));
    // The content that names the pattern goes to this surface, so its
    // resources must list it.
    if (TRuzuvAduPage* surface = doc_.CurrentSurface()) surface->UsePattern(alias);
    return alias;
}

// Captures `content` as the cell of a tiling pattern and returns the pattern's name, or an empty
// one when the cell has no area or no pattern could be opened.
std::string SvgDocServices::Tiling(const std::string& content, double cellWidth, double cellHeight) {
    if (!(cellWidth > 0 && cellHeight > 0)) return {};
    TRuzuvAduPage* surface = doc_.CurrentSurface();
    GraphicsResources& resources = doc_.Part<GraphicsResources>();
    const int32_t handle = resources.BeginCapturedPatternH(1, 0, cellWidth, cellHeight);
    if (handle <= 0) return {};
    const int32_t index = resources.FindPatByHandle(handle);
    if (index < 0) {
        // The capture is already open at this point, so it has to be ended on this way out too;
        // otherwise later content would still be captured.
        resources.EndCaptureH();
        return {};
    }
    const PatternEntry& pattern = resources.graphics.patterns[static_cast<size_t>(index)];
    // A copy, because `pattern` refers into the table and the name is still needed after the
    // capture ends.
    const std::string alias = pattern.alias;
    if (TRuzuvAduPage* canvas = pattern.canvas) {
        if (surface) CopyUsedNames(*surface, content, *canvas);
        AppendToCanvas(*canvas, content);
    }
    resources.EndCaptureH();
    // Uses the surface saved at the start: that is where the content naming the pattern goes, not
    // the pattern's own canvas.
    if (surface) surface->UsePattern(alias);
    return alias;
}

// Works in three steps: the content becomes a group, a soft mask state is made from the group, and
// the mask is then copied onto a fresh plain state whose name is returned. Any step that fails
// gives an empty name.
std::string SvgDocServices::SoftMask(const std::string& content, double x0, double y0, double x1, double y1) {
    if (!(x0 < x1 && y0 < y1)) return {};
    TRuzuvAduPage* surface = doc_.CurrentSurface();
    const int32_t group = FillGroup(content, x0, y0, x1, y1);
    if (group <= 0) return {};
    GraphicsResources& resources = doc_.Part<GraphicsResources>();
    const int32_t mask = resources.CreateSoftMaskGSH(group, true, 0);
    if (mask <= 0) return {};
    // Not shared: the mask is copied onto this state.
    const int32_t state = NewPlainGState(resources, 1.0, 1.0, 0);
    if (state <= 0) return {};
    if (!resources.CopySoftMaskGroup(state, mask)) return {};
    const int32_t index = resources.FindGSByHandle(state);
    if (index < 0) return {};
    const std::string name = resources.graphics.extGStates[static_cast<size_t>(index)].alias;
    if (surface) {
        surface->UseExtGState(name);
        surface->UseTemplate(
            resources.graphics.templates[static_cast<size_t>(resources.FindTemplateH(group))].alias);
    }
    return name;
}

// Size of the current page as it is seen, with its rotation applied. The outputs are left
// untouched when there is no current page.
bool LogicalPageSizeH(TRuzuvAduDoc& doc, double& width, double& height) {
    const int32_t current = doc.content.currentPage;
    if (current < 0 || static_cast<size_t>(current) >= doc.content.pages.size()) return false;
    const TRuzuvAduPage& page = *doc.content.pages[static_cast<size_t>(current)];
    double w = page.width;
    double h = page.height;
    // The crop box counts only with visible coordinates switched on and no canvas open. It holds
    // two corners, so {10, 20, 110, 220} gives 100 x 200, which a rotation of 90 turns into 200 x
    // 100.
    if (doc.Part<Drawing>().state.useVisibleCoords && !doc.content.currentCanvas && page.HasBox(kCropBox)) {
        const auto& crop = page.boxes[kCropBox];
        w = crop[2] - crop[0];
        h = crop[3] - crop[1];
    }
    const int rotation = page.NormalizedRotation();
    if (rotation == 90 || rotation == 270) std::swap(w, h);
    width = w;
    height = h;
    return true;
}

// Tells whether y is to be flipped, and against which height. That needs page coordinate mode 1
// and a matrix that is exactly the identity; under any other matrix the caller's y is taken as it
// is.
bool TopDownPageHeight(TRuzuvAduDoc& doc, double& pageHeight) {
    const DrawingState& drawing = doc.Part<Drawing>().state;
    if (drawing.pageCoordMode != 1 || drawing.matrix != Matrix6{1, 0, 0, 1, 0, 0}) return false;
    const TRuzuvAduPage* surface = doc.CurrentSurface();
    // With no surface yet, the height set for the pending page stands in.
    pageHeight = surface ? surface->height : doc.output.pendingPageHeight;
    // While an orientation with a non-zero angle is open on the current page, the logical height
    // replaces the surface's own.
    const Orientation& orientation = doc.Part<Orientation>();
    double logicalWidth = 0, logicalHeight = 0;
    if (orientation.activeAngle != 0 && orientation.OrientationOpenOn(doc.CurrentPagePtr()) &&
        LogicalPageSizeH(doc, logicalWidth, logicalHeight))
        pageHeight = logicalHeight;
    return pageHeight > 0;
}

bool DrawSVG(TRuzuvAduDoc& doc, const std::string& svg, double x, double y, double width, double height,
             bool* budgetCut, SvgCut* cut) {
    // Reset ahead of the first return, so a caller never reads a value left from an earlier call.
    if (budgetCut) *budgetCut = false;
    if (cut) *cut = SvgCut::None;
    RuzuvAduContent* writer = doc.EnsureCurrentContent();
    if (!writer) return false;
    static constexpr std::string_view kTextFont = "Helvetica";
    const std::string fontAlias = UseStandardFontEntry(doc, kTextFont);
    SvgDocServices services(doc);
    SvgResourceCallbacks callbacks = services.Bind();
    // Anchored text is measured in the font it is set in.
    callbacks.textWidthService = [](const std::string& bytes) {
        return static_cast<double>(Std14TextWidth1000(Std14FontOf(kTextFont), bytes));
    };

    // The caller's y is the distance from the page top to the drawing's top edge, while SVGToPDF
    // wants the lower left corner. On a page 800 high, y 100 with height 200 becomes 800 - 100 -
    // 200 = 500.
    if (double pageHeight = 0; TopDownPageHeight(doc, pageHeight)) {
        double effective = height;
        // Without a height the flip needs the one the drawing will get, so it is worked out from
        // the intrinsic size: 200 x 100 drawn at width 50 gives 100 * 50 / 200 = 25. Only y is
        // changed by this; `height` itself is passed on as given.
        if (!(height > 0)) {
            double intrinsicWidth = 0, intrinsicHeight = 0;
            std::vector<std::string> ids;
            if (SVGGetInfo(svg, intrinsicWidth, intrinsicHeight, ids) && intrinsicWidth > 0 && intrinsicHeight > 0)
                effective = width > 0 ? intrinsicHeight * width / intrinsicWidth : intrinsicHeight;
        }
        // With no usable height there is nothing to flip by, and y stays as it was.
        if (effective > 0) y = pageHeight - y - effective;
    }

    // Closes a path a non-painting fill mode left open: the operators below
    // must not land inside a path object.
    doc.Part<Drawing>().EndUnpaintedPath(writer);
    const double opacity = doc.settings.opacity;
    if (opacity < 1) {
        // Ahead of the drawing and outside its save/restore pair, so it
        // stays for what follows, as every opacity setting does.
        const std::string state = services.PlainGState(opacity, opacity, 0);
        if (!state.empty()) writer->WriteExtGState(state);
    }

    std::string out;
    // Groups, tiles and masks may open and close canvases during this call, but `writer` was
    // fetched before it, so the result goes to the content the drawing was asked for. On failure
    // `out` is not written.
    const bool ok = SVGToPDF(svg, x, y, width, height, fontAlias, callbacks, out, budgetCut, cut);
    if (ok) writer->WriteRaw(out);
    return ok;
}

}  // namespace zorva
