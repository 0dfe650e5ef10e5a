#pragma once

// The render bundle: for one render of one page, annotation or field, every
// resource its content can name, already in the form the renderer paints
// from (pixels, outlines or program bytes, RGB ramps and tables, form text).
// Nothing in it points back at the document, so a finished bundle can be
// copied, cached and read by several threads.
//
// Every record begins with the resource name as the content writes it after
// the slash. Lookups compare names byte for byte within one list and the
// first match wins; a Do operand is looked up among the images first, then
// among the forms.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fonts/glyph_outline_type1.h"
#include "images/page_render_seam.h"
#include "render/pdf_function.h"
#include "render/render_font_record.h"

namespace zorva {

struct ImageColourSpace;
struct DeferredImage;

using RMatrix = std::array<double, 6>;
inline constexpr RMatrix kRIdentity{1, 0, 0, 1, 0, 0};

// Pixels or Alpha may hold fewer rows than Height when the image's data ran
// short; the rows they hold are drawn.
struct RImage {
    std::string Name;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Components = 0;  // bytes per pixel in Pixels: 1 grey, 3 RGB
    std::string Pixels;      // rows from the top, no padding
    std::string Alpha;       // one byte per pixel, 255 opaque; empty means opaque
    // A stencil mask: Pixels is empty and Alpha holds the coverage, painted
    // in the fill colour where the image is drawn.
    bool Stencil = false;
    // 1: the plane painted from (Pixels of a grey image, Alpha of a
    // stencil) holds one bit a pixel, the first in the high bit, rows
    // RowBytes apart, a bit v standing for the byte Levels[v]; the alpha
    // plane of a grey image stays one byte a pixel. 8: one byte a sample.
    // Only decoders asked to keep planes packed give 1 (ExpandPackedImage
    // turns such a record into bytes).
    int32_t BitsPerSample = 8;
    uint64_t RowBytes = 0;
    std::array<uint8_t, 2> Levels{0, 255};
    // Set on a large image the bundle keeps undecoded: Pixels and Alpha are
    // empty, Width, Height and Stencil are the dictionary's, and
    // DecodeDeferredImage gives the record to paint.
    std::shared_ptr<const DeferredImage> Deferred;
};

// Colours are resolved to RGB: a Ramp of at least 768 bytes gives the colour
// at parameter t as entry RoundHalfEven(t * 255); otherwise Color0 and
// Color1 are mixed linearly.
struct RShading {
    std::string Name;
    int32_t ShadingType = 0;  // 2 axial, 3 radial, 4 to 7 meshes
    std::vector<double> Coords;
    std::array<double, 3> Color0{0, 0, 0};
    std::array<double, 3> Color1{0, 0, 0};
    std::string Ramp;  // 256 RGB triples
    std::string MeshData;
    int32_t BitsPerCoordinate = 0;
    int32_t BitsPerComponent = 0;
    int32_t BitsPerFlag = 0;
    int32_t VerticesPerRow = 0;
    std::vector<double> MeshDecode;
    int32_t ValuesPerVertex = 0;
    bool HasFunction = false;
    // Axial and radial shadings paint beyond their start (t < 0) and end
    // (t > 1) only where these are set.
    bool ExtendStart = true;
    bool ExtendEnd = true;
    // A mesh in a Separation or DeviceN space without a function: the
    // ValuesPerVertex tints of a vertex go through this transform, whose
    // outputs are grey (MeshTintOut 1), CMYK (4) or RGB (any other).
    std::shared_ptr<const PdfFunction> MeshTint;
    int32_t MeshTintOut = 3;
};

// Line style a graphics state names, each applied as its operator (w, J,
// j, M, d) would apply it; an entry the state does not name leaves the
// current value.
struct RLineStyle {
    bool SetsWidth = false;
    bool SetsCap = false;
    bool SetsJoin = false;
    bool SetsMiterLimit = false;
    bool SetsDash = false;
    double Width = 1;
    double Cap = 0;
    double Join = 0;
    double MiterLimit = 10;
    std::vector<double> Dash;  // empty: solid
    double DashPhase = 0;
};

// Blend modes by ordinal: 0 not set, 1 Normal (also unknown names), then
// alphabetically 2 Color to 16 SoftLight; 0 and 1 draw alike.
struct RGState {
    std::string Name;
    double FillAlpha = 1;
    double StrokeAlpha = 1;
    int32_t BlendMode = 0;
    bool SoftMaskLuminosity = false;
    std::string SoftMaskContent;  // empty: no soft mask
    std::array<double, 4> SoftMaskBBox{0, 0, 0, 0};
    RMatrix SoftMaskMatrix = kRIdentity;
    std::array<uint8_t, 3> SoftMaskBackdrop{0, 0, 0};
    std::string SoftMaskTransfer;  // 256 bytes; empty means identity
    // What the state names; gs leaves the rest of the graphics state alone.
    bool SetsFillAlpha = true;
    bool SetsStrokeAlpha = true;
    bool SetsBlendMode = true;
    bool ClearsSoftMask = false;  // /SMask /None
    RLineStyle Line;
    // /Font: the bundle's font at this index and its size; -1: not named.
    int32_t FontIndex = -1;
    double FontSize = 0;
};

struct RForm {
    std::string Name;
    std::string Content;
    std::array<double, 4> BBox{0, 0, 0, 0};
    RMatrix Matrix = kRIdentity;
    bool IsGroup = false;
    bool Isolated = false;
    bool Knockout = false;
    std::string GroupColorSpace;
    int32_t SourcePage = 0;
    int32_t SourceFormIndex = -1;
    bool PrivateResAttached = false;
};

struct RPattern {
    std::string Name;
    int32_t PatternType = 1;  // 1 tiling, 2 shading
    RMatrix Matrix = kRIdentity;
    int32_t ShadingIndex = -1;  // a shading pattern's shading, found by position
    std::array<double, 4> BBox{0, 0, 0, 0};
    double XStep = 0;
    double YStep = 0;
    int32_t PaintType = 1;
    std::string Content;
};

// A colour space the content names: Separation (kind 1, one tint through
// Lookup), DeviceN (kind 2, tints through TintFn), Indexed (kind 3, the
// colour at index i is Lookup's RGB triple i, indices clamped into the
// palette), Lab (kind 4, L*, a*, b* relative to WhitePoint, a* and b*
// clamped into Range), one painted by its InComps components as grey,
// RGB or CMYK (kind 5: CalRGB and CalGray spaces, ICCBased spaces whose
// profile cannot be used, and device spaces under a name of the page) or
// an ICCBased space converted through its profile (kind 6, by Space).
struct RColorSpace {
    std::string Name;
    int32_t Kind = 0;
    int32_t InComps = 0;
    int32_t OutComps = 3;  // 1 grey, 3 RGB, 4 CMYK
    std::string Lookup;    // kind 1: 256 RGB triples; kind 3: the palette
    std::array<double, 3> WhitePoint{0.9505, 1.0, 1.089};
    std::array<double, 4> Range{-100, 100, -100, 100};
    // Kind 2: owned by the bundle's TintFunctions, so copies of the bundle
    // keep it alive.
    const PdfFunction* TintFn = nullptr;
    std::shared_ptr<const ImageColourSpace> Space;  // kind 6
};

class RenderBundle final : public RenderResources {
public:
    std::vector<RImage> Images;
    std::vector<RShading> Shadings;
    std::vector<RGState> GStates;
    std::vector<RFont> Fonts;
    std::vector<RForm> Forms;
    std::vector<RPattern> Patterns;
    std::vector<RColorSpace> ColorSpaces;
    std::vector<std::shared_ptr<const PdfFunction>> TintFunctions;
    double MinLineWidth = 0;  // output pixels; 0 or less: no minimum
    bool ThinLines = false;   // every stroke one output pixel wide
    bool HideTextAnnots = false;
    bool HideAuthoredAnnots = false;
    std::vector<std::pair<std::string, std::string>> AliasPairs;  // (old name, new name)
    // The import page key whose resource each pair of AliasPairs renamed, at
    // the same index: a template of an imported page follows its own renames.
    std::vector<int32_t> AliasPairSources;
    // Bytes at the start of the content that came from an imported source,
    // as the import stage left them: names the page itself added after them
    // are the only ones the template stage may rename.
    uint64_t ImportedContentLen = 0;
};

// Stroke widths of one render. They travel beside the bundle, not in it,
// so a bundle shared by several renders stays constant.
struct RenderLineSettings {
    double minLineWidth = 0;  // output pixels; 0 or less: no minimum
    bool thinLines = false;   // every stroke one output pixel wide
};

}  // namespace zorva
