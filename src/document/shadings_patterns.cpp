// Shadings, tiling and hatch patterns, and the canvas stack they share with
// templates and transparency groups.

#include <memory>
#include <string>

#include "document/color_space_table.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "document/drawing_checks.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/packed_color.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// Gray keeps byte 0; every other space keeps all four bytes so that a CMYK
// shading has its black component (RGB simply ignores the fourth).
std::array<double, 4> ShadingColor(int32_t selector, uint32_t color) {
    if (selector == kSelGray) return {PackedComponent(color, 0), 0, 0, 0};
    return {PackedComponent(color, 0), PackedComponent(color, 1), PackedComponent(color, 2),
            PackedComponent(color, 3)};
}

std::string ColorOperand(uint32_t color, int i) {
    return FormatFloatMask("0.######", PackedComponent(color, i));
}

}  // namespace

// Does no search: the alias is unique because the caller passes a handle fresh from the counter.
// Handle 4 becomes SH4.
std::string GraphicsResources::NextFreeShAlias(int32_t start) const { return "SH" + IntToStr(start); }

std::string GraphicsResources::NextFreePatternAlias(int32_t start) const { return "Pt" + IntToStr(start); }

// Appends a shading without coordinates and returns its index, not its handle. The caller uses the
// index to fill in coords and then hands out the handle.
int32_t GraphicsResources::RegisterShadingH(int32_t type, uint32_t start, uint32_t end, bool extendStart,
                                            bool extendEnd) {
    GraphicsTables& g = graphics;
    ShadingEntry e;
    e.handle = g.nextShading++;
    e.alias = NextFreeShAlias(e.handle);
    e.type = type;
    // The fill colour space in force now is frozen into the entry, and it decides how both colours
    // are unpacked. It must therefore be set before the two ShadingColor calls.
    e.colorSpace = doc_.Part<Drawing>().state.fillColorSpace;
    e.start = ShadingColor(e.colorSpace, start);
    e.end = ShadingColor(e.colorSpace, end);
    e.extendStart = extendStart;
    e.extendEnd = extendEnd;
    g.shadings.push_back(std::move(e));
    return static_cast<int32_t>(g.shadings.size() - 1);
}

// Converts y to PDF's bottom-up axis when pageCoordMode is 1: on a page 842 high, 100 becomes 742.
// Without a current page the pending page height stands in, and a height that is not positive
// leaves y unchanged.
double GraphicsResources::ShadeYH(double y) const {
    if (doc_.Part<Drawing>().state.pageCoordMode != 1) return y;
    const TRuzuvAduPage* page = doc_.CurrentPagePtr();
    const double h = page ? page->height : doc_.output.pendingPageHeight;
    return h > 0 ? h - y : y;
}

int32_t GraphicsResources::CreateAxialShadingH(double x0, double y0, double x1, double y1, uint32_t start,
                                               uint32_t end, bool extendStart, bool extendEnd) {
    // Tested before registering, so a refused call leaves no entry without coordinates in the
    // table.
    if (!AllFinite({x0, y0, x1, y1})) return -1;
    // Type 2 is PDF's axial shading. The reference holds only until the shadings list grows again.
    ShadingEntry& e = graphics.shadings[RegisterShadingH(2, start, end, extendStart, extendEnd)];
    e.coords = {x0, ShadeYH(y0), x1, ShadeYH(y1)};
    return e.handle;
}

int32_t GraphicsResources::CreateRadialShadingH(double x0, double y0, double r0, double x1, double y1,
                                                double r1, uint32_t start, uint32_t end, bool extendStart,
                                                bool extendEnd) {
    // PDF radii are never negative.
    if (!AllFinite({x0, y0, r0, x1, y1, r1}) || r0 < 0 || r1 < 0) return -1;
    ShadingEntry& e = graphics.shadings[RegisterShadingH(3, start, end, extendStart, extendEnd)];
    // PDF's order for a radial shading is centre and radius of the start circle, then of the end
    // circle. Radii are lengths, so they are not passed through ShadeYH.
    e.coords = {x0, ShadeYH(y0), r0, x1, ShadeYH(y1), r1};
    return e.handle;
}

int32_t GraphicsResources::FindShByHandle(int32_t handle) const {
    const auto& list = graphics.shadings;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].handle == handle) return static_cast<int32_t>(i);
    return -1;
}

// The handle and the surface are checked before any content is touched, so a failed call writes
// nothing.
bool GraphicsResources::ApplyShadingH(int32_t handle) {
    const int32_t index = FindShByHandle(handle);
    if (index < 0) return false;
    TRuzuvAduPage* surface = doc_.CurrentSurface();
    if (!surface) return false;
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    const std::string& alias = graphics.shadings[index].alias;
    // The content stream refers to the shading by name, so the surface must list that name among
    // the resources it uses.
    surface->UseShading(alias);
    // Must come before the shading operator, which PDF does not allow between building a path and
    // painting it.
    doc_.Part<Drawing>().EndUnpaintedPath(writer);
    writer->WriteShading(alias);
    return true;
}

// Saves the current canvas, null included, so captures can nest. With A current, starting B and
// then C leaves A and B on the stack; two EndCaptureH calls return to B and then to A.
void GraphicsResources::PushCanvas(TRuzuvAduPage* canvas) {
    doc_.content.canvasStack.push_back(doc_.content.currentCanvas);
    doc_.content.currentCanvas = canvas;
}

// Creates a pattern cell and redirects drawing to its canvas. Each successful call needs a
// matching EndCaptureH; a size that is not finite returns 0 and pushes nothing, so it must not be
// matched.
int32_t GraphicsResources::BeginCapturedPatternH(int32_t paintType, int32_t tilingType, double width,
                                                 double height) {
    if (!AllFinite({width, height})) return 0;
    if (!(width > 0)) width = 1;
    if (!(height > 0)) height = 1;
    GraphicsTables& g = graphics;
    // ownedCanvases owns the page, while the pattern entry and the canvas stack hold plain
    // pointers to it. Growth of the vector moves the owners, not the pages, so those pointers stay
    // valid.
    g.ownedCanvases.push_back(std::make_unique<TRuzuvAduPage>(width, height));
    PatternEntry e;
    e.handle = g.nextPattern++;
    e.alias = NextFreePatternAlias(e.handle);
    e.captured = true;
    e.canvas = g.ownedCanvases.back().get();
    e.cellWidth = width;
    e.cellHeight = height;
    // 2 is PDF's uncoloured pattern; any other value is taken as coloured, type 1.
    e.paintType = paintType == 2 ? 2 : 1;
    // Callers count from 0 and PDF from 1: 0, 1 and 2 become 1, 2 and 3. A negative value gives 1,
    // and 3 gives 4, which the check below turns into 1.
    e.tilingType = tilingType < 0 ? 1 : tilingType + 1;
    // Only tiling types 1 to 3 exist in PDF.
    if (e.tilingType > 3) e.tilingType = 1;
    g.patterns.push_back(e);
    PushCanvas(e.canvas);
    return e.handle;
}

// Records a hatch pattern by its parameters alone. No canvas is pushed, so no EndCaptureH belongs
// to it.
int32_t GraphicsResources::CreateStdPatternH(int32_t style, double lineWidth, double distance,
                                             uint32_t lineColor, uint32_t background) {
    // The cast turns negative styles into large numbers, so one comparison limits the style to 0
    // through 5.
    if (static_cast<uint32_t>(style) > 5 || !AllFinite({lineWidth, distance})) return -1;
    if (!(lineWidth > 0)) lineWidth = 0.5;
    if (!(distance > 0)) distance = 8;
    // Runs after the defaults are filled in: 0 for both becomes 0.5 and 8, which passes against a
    // limit of 4. Equality is refused as well, so width 4 with distance 8 fails.
    if (lineWidth >= distance * 0.5) {
        doc_.RaiseErrorSimple(153, 0x08000000,
                              "CreateStdPattern: The line width must be smaller than Distance / 2!");
        return -1;
    }
    GraphicsTables& g = graphics;
    // Keeps 0 from being given out as the handle of a hatch pattern.
    if (g.nextPattern == 0) g.nextPattern = 1;
    PatternEntry e;
    e.handle = g.nextPattern++;
    e.alias = NextFreePatternAlias(e.handle);
    e.hatchStyle = style;
    e.lineWidth = lineWidth;
    e.distance = distance;
    e.lineColor = lineColor;
    e.background = background;
    g.patterns.push_back(e);
    return e.handle;
}

int32_t GraphicsResources::FindPatByHandle(int32_t handle) const {
    const auto& list = graphics.patterns;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].handle == handle) return static_cast<int32_t>(i);
    return -1;
}

// Selects the pattern as the current colour, for stroking when mode is 1 and for filling
// otherwise; it paints nothing itself. The color argument matters only for paint type 2.
bool GraphicsResources::ApplyPatternH(int32_t handle, int32_t mode, uint32_t color) {
    const int32_t index = FindPatByHandle(handle);
    if (index < 0) return false;
    TRuzuvAduPage* surface = doc_.CurrentSurface();
    if (!surface) return false;
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    const PatternEntry& p = graphics.patterns[index];
    surface->UsePattern(p.alias);
    doc_.Part<Drawing>().EndUnpaintedPath(writer);
    const bool stroke = mode == 1;
    const char* spaceOp = stroke ? " CS" : " cs";
    const char* colorOp = stroke ? " SCN" : " scn";
    if (p.paintType == 2) {
        // An uncoloured pattern takes its colour as operands, which only a
        // pattern space with an underlying space accepts.
        surface->UseColorSpace(kUncolouredPatternSpace);
        // The space operator has to precede the colour operator, because selecting a space resets
        // the current colour in PDF.
        writer->WriteRaw(std::string("/") + kUncolouredPatternSpace + spaceOp);
        // Three operands are written, from bytes 0 to 2 of color, so the underlying space must
        // have three components. The pattern name comes last, as scn and SCN require.
        writer->WriteRaw(ColorOperand(color, 0) + " " + ColorOperand(color, 1) + " " +
                         ColorOperand(color, 2) + " /" + p.alias + colorOp);
    } else {
        writer->WriteRaw(std::string("/Pattern") + spaceOp);
        writer->WriteRaw("/" + p.alias + colorOp);
    }
    return true;
}

// Returns to the canvas that was current before the latest PushCanvas. The finished canvas is not
// freed. The stack is tested rather than the canvas, since a saved canvas may be null.
bool GraphicsResources::EndCaptureH() {
    if (doc_.content.canvasStack.empty()) return false;
    doc_.content.currentCanvas = doc_.content.canvasStack.back();
    doc_.content.canvasStack.pop_back();
    return true;
}

}  // namespace zorva
