#pragma once

// The software renderer: one content stream, its render bundle, the page
// size and an output size in, packed RGB out. Shapes are sampled at the
// centres of 3 x 3 sub-pixels per output pixel, all or nothing each; every
// paint composites an output pixel once, by the share of its nine samples
// it covers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/render_resources.h"
#include "render/render_surface.h"

namespace zorva {

struct PsrOp;
// Shared by the renders of one parsed content (the tiles of a page): how
// far each of its text-showing operators moved the text matrix from the
// state it began in, so a render whose view the text misses moves on
// without laying the text out; and the forms of its bundle parsed, so
// they are parsed once for all the tiles (a bounded amount of them). Safe
// to share between threads.
class RenderMemo;
std::shared_ptr<RenderMemo> MakeRenderMemo();

// Tile geometry: the surface becomes the window of the whole page's device
// space that holds the tile. Used only when scale > 0 and fullHeight > 0.
struct RenderPageFrame {
    double scale = 0;        // device pixels per page unit
    double x = 0;            // left edge of the tile, page units
    double y = 0;            // bottom edge of the tile, page units
    int32_t fullHeight = 0;  // height of the whole page in device pixels
};

// Everything past the output size; the defaults are a plain page render.
struct RenderOptions {
    // The view in page space; used only when viewW > 0 and viewH > 0,
    // otherwise the view is the whole page.
    double viewX = 0;
    double viewY = 0;
    double viewW = 0;
    double viewH = 0;
    const double* matrix = nullptr;  // six numbers: initial CTM; null is the identity
    // False: the surface starts opaque white. True: it starts with bg and
    // alpha 0.
    bool customBackground = false;
    int32_t depth = 0;  // nesting depth; callers from outside pass 0
    const RenderPageFrame* frame = nullptr;
    uint8_t bgR = 0;
    uint8_t bgG = 0;
    uint8_t bgB = 0;
    // outW * outH * 4 bytes (blue, green, red, alpha) that become the
    // starting surface.
    const uint8_t* backdropImage = nullptr;
    bool knockout = false;        // compose against a snapshot of the starting surface
    uint8_t* alphaOut = nullptr;  // receives outW * outH mean alpha bytes
    // A band of a taller render: output rows bandY .. bandY + outH - 1 of a
    // picture bandFullH rows high over the same view. The band's pixels are
    // those rows of the whole picture, byte for byte, so a page can be
    // rendered band by band in the memory of one band. Used when
    // bandFullH > 0 and there is no frame.
    int32_t bandY = 0;
    int32_t bandFullH = 0;
    // Null: the bundle's MinLineWidth and ThinLines.
    const RenderLineSettings* lines = nullptr;
    // The content already parsed (ParseRenderProgram); null: the content is
    // parsed for this render.
    std::shared_ptr<const std::vector<PsrOp>> program;
    // What the renders of program learn and share (MakeRenderMemo); used
    // only with program, and only for that program.
    std::shared_ptr<RenderMemo> memo;
    // Surface memory the caller keeps between renders (the bands of one
    // page): the render paints in it and gives it back, so a band reuses
    // what the band before faulted in. Null: the render allocates its own.
    SurfacePixels* surfaceStore = nullptr;
};

// content parsed as the renderer reads it, for callers that render one
// content many times.
std::shared_ptr<const std::vector<PsrOp>> ParseRenderProgram(const std::string& content);

// outW * outH * 3 bytes (red, green, blue; rows from the top), or empty when
// the size is refused or memory runs out. A page without area gives white.
std::string RenderPageToRGB(const std::string& content, double pageW, double pageH, int32_t outW,
                            int32_t outH, const RenderBundle& res, const RenderOptions& options = {});
// Takes the finished picture of a render in place of its RGB: h rows of w
// pixels from the top, 4 bytes each (blue, green, red, and a byte to
// ignore), w * 4 bytes apart, valid during the call. True when it took
// them.
using RenderDelivery = std::function<bool(const uint8_t* bgrx, int32_t w, int32_t h)>;
// The picture of RenderPageToRGB handed to deliver instead, so a caller
// that converts it anyway needs no RGB copy (the options' alphaOut is not
// written); false when RenderPageToRGB would give nothing or deliver
// refused.
bool RenderPageDeliver(const std::string& content, double pageW, double pageH, int32_t outW, int32_t outH,
                       const RenderBundle& res, const RenderDelivery& deliver,
                       const RenderOptions& options = {});
// The same picture written to the outW * outH * 3 bytes at out, for callers
// that put bands of one page side by side; false when RenderPageToRGB would
// give nothing (out is then partly written or untouched).
bool RenderPageIntoRGB(const std::string& content, double pageW, double pageH, int32_t outW, int32_t outH,
                       const RenderBundle& res, uint8_t* out, const RenderOptions& options = {});

}  // namespace zorva
