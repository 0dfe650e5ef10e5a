// Text extraction exports: the content walk with host callbacks.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "content/content_walk.h"
#include "document/doc.h"
#include "render/render_hooks.h"
#include "zorva/fnt.h"
#include "zorva/pdf.h"

using namespace zorva;

// The walk calls the host's functions through its own mirror of the public
// records; both must keep one layout.
static_assert(sizeof(ZorvaParseInterface) == sizeof(WalkInterface));
static_assert(offsetof(ZorvaParseInterface, curveToY) == offsetof(WalkInterface, curveY));
static_assert(offsetof(ZorvaParseInterface, curveToV) == offsetof(WalkInterface, curveV));
static_assert(offsetof(ZorvaParseInterface, curveTo) == offsetof(WalkInterface, curveC));
static_assert(offsetof(ZorvaParseInterface, clipPath) == offsetof(WalkInterface, clip));
static_assert(offsetof(ZorvaParseInterface, closePath) == offsetof(WalkInterface, closePath));
static_assert(offsetof(ZorvaParseInterface, lineTo) == offsetof(WalkInterface, lineTo));
static_assert(offsetof(ZorvaParseInterface, moveTo) == offsetof(WalkInterface, moveTo));
static_assert(offsetof(ZorvaParseInterface, multiplyMatrix) == offsetof(WalkInterface, matrix));
static_assert(offsetof(ZorvaParseInterface, rectangle) == offsetof(WalkInterface, rectangle));
static_assert(offsetof(ZorvaParseInterface, restoreGState) == offsetof(WalkInterface, restoreState));
static_assert(offsetof(ZorvaParseInterface, saveGState) == offsetof(WalkInterface, saveState));
static_assert(offsetof(ZorvaParseInterface, setCharSpacing) == offsetof(WalkInterface, charSpacing));
static_assert(offsetof(ZorvaParseInterface, setFont) == offsetof(WalkInterface, font));
static_assert(offsetof(ZorvaParseInterface, setLineWidth) == offsetof(WalkInterface, lineWidth));
static_assert(offsetof(ZorvaParseInterface, setTextScale) == offsetof(WalkInterface, textScale));
static_assert(offsetof(ZorvaParseInterface, setWordSpacing) == offsetof(WalkInterface, wordSpacing));
static_assert(offsetof(ZorvaParseInterface, showTextArrayW) == offsetof(WalkInterface, showTextW));
static_assert(offsetof(ZorvaParseInterface, insertImage) == offsetof(WalkInterface, image));
static_assert(offsetof(ZorvaParseInterface, showTextArrayA) == offsetof(WalkInterface, showTextA));
static_assert(offsetof(ZorvaParseInterface, beginMarkedContent) == offsetof(WalkInterface, beginMarked));
static_assert(offsetof(ZorvaParseInterface, endMarkedContent) == offsetof(WalkInterface, endMarked));
static_assert(sizeof(ZorvaTextRecordA) == sizeof(WalkTextRecordA) &&
              sizeof(ZorvaTextRecordW) == sizeof(WalkTextRecordW));
static_assert(offsetof(ZorvaTextRecordA, text) == offsetof(WalkTextRecordA, text) &&
              offsetof(ZorvaTextRecordA, length) == offsetof(WalkTextRecordA, length) &&
              offsetof(ZorvaTextRecordA, width) == offsetof(WalkTextRecordA, width));
static_assert(offsetof(ZorvaTextRecordW, text) == offsetof(WalkTextRecordW, text) &&
              offsetof(ZorvaTextRecordW, length) == offsetof(WalkTextRecordW, length) &&
              offsetof(ZorvaTextRecordW, width) == offsetof(WalkTextRecordW, width));
static_assert(sizeof(ZorvaParseImage) == sizeof(WalkImage) &&
              offsetof(ZorvaParseImage, bitsPerPixel) == offsetof(WalkImage, bitsPerPixel) &&
              offsetof(ZorvaParseImage, components) == offsetof(WalkImage, components) &&
              offsetof(ZorvaParseImage, width) == offsetof(WalkImage, width) &&
              offsetof(ZorvaParseImage, height) == offsetof(WalkImage, height) &&
              offsetof(ZorvaParseImage, scanLineLength) == offsetof(WalkImage, scanLineLength) &&
              offsetof(ZorvaParseImage, imageID) == offsetof(WalkImage, imageID));
static_assert(sizeof(ZorvaMatrix) == 6 * sizeof(double));

ZORVA_API int32_t pdfParseContent(void* pdf, void* userData, const ZorvaParseInterface* parser) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "ParseContent";
        if (!SafeReadPtr(parser)) return BadValue(doc, op);
        const auto* table = reinterpret_cast<const WalkInterface*>(parser);
        const void* const* slots = reinterpret_cast<const void* const*>(parser);
        for (size_t i = 0; i < sizeof(WalkInterface) / sizeof(void*); ++i)
            if (slots[i] && !SafeReadPtr(slots[i])) return BadValue(doc, op);
        // The page's images and imported forms come through the renderer.
        EnsureRenderer();
        if (!ParseContent(doc, *table, userData))
            return WrongState(doc, op, "The document has no such page!");
        return -1;
    });
}
