// SVG drawings: files and buffers drawn into a rectangle of the current
// surface, and SVG documents loaded to ask their size and symbol ids. W
// paths open the file of their UTF-8 name.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "capi/drawing_input.h"
#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/doc.h"
#include "document/drawing_checks.h"
#include "document/error_codes.h"
#include "fonts/tt_font.h"
#include "foundation/utf8_files.h"
#include "vector/svg/svg_converter.h"
#include "vector/svg/svg_documents.h"
#include "vector/svg/svg_draw.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// The store is a part of the document, so an SVG handle has to be used with the document that
// issued it.
SvgDocuments& Svgs(TRuzuvAduDoc& doc) { return doc.Part<SvgDocuments>(); }

// Draw and the two loaders ignore the returned bool and give the host their own failure value.
bool RefuseNoSvg(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrGeneral, kErrClassFile, op, "No usable root \"svg\" element!");
}

// A rectangle a content stream can hold, and a surface to draw on.
bool CanDrawSvg(TRuzuvAduDoc& doc, std::string_view op, double x, double y, double width, double height) {
    // The rectangle is judged before the surface, so a call that is wrong in both ways reports the
    // invalid value.
    if (!AllFit({x, y, width, height})) return RefuseInvalid(doc, op);
    if (!doc.CurrentSurface()) return RefuseNoPage(doc, op);
    return true;
}

// Draws and tells why nothing was drawn, or that the drawing was cut.
int32_t Draw(TRuzuvAduDoc& doc, std::string_view op, const std::string& svg, double x, double y, double width,
             double height) {
    // DrawSVG writes through this pointer why it stopped early; None means the drawing is whole.
    SvgCut reason = SvgCut::None;
    if (!DrawSVG(doc, svg, x, y, width, height, nullptr, &reason)) {
        RefuseNoSvg(doc, op);
        return 0;
    }
    // The drawing stands, only its tail is missing: success with a report
    // that names the budget it ran out of.
    if (reason != SvgCut::None) Refuse(doc, kErrGeneral, kErrClassFile, op, SvgCutText(reason));
    // A cut drawing returns -1 as well, so a host that must tell the two apart has to look at the
    // error channel.
    return -1;
}

template <class C>
int32_t InsertSvgFile(void* pdf, const C* path, double x, double y, double width, double height) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) -> int32_t {
            constexpr std::string_view kOp = "InsertSVG";
            if (!path) return NullString(doc, kOp, 0);
            // Checked ahead of the file, so a bad rectangle or a missing surface costs no reading.
            if (!CanDrawSvg(doc, kOp, x, y, width, height)) return 0;
            std::string svg;
            // ReadDrawingFile is given the operation name, and no further message is added here
            // when it fails.
            if (!ReadDrawingFile(doc, kOp, Utf8Text(path), svg)) return 0;
            return Draw(doc, kOp, svg, x, y, width, height);
        },
        "InsertSVG");
}

// Loads without drawing, so neither a rectangle nor a surface is asked for. Usable handles start
// at 1: a host should test for a result below 1, since failures come back as -1 or as whatever
// lower number LoadSVGH gave.
template <class C>
int32_t LoadSvgFile(void* pdf, const C* path) {
    return WithDoc(
        pdf, 0, OnBadHandle<int32_t>{-1},
        [&](TRuzuvAduDoc& doc) -> int32_t {
            constexpr std::string_view kOp = "LoadSVG";
            if (!path) return NullString(doc, kOp, -1);
            std::string svg;
            if (!ReadDrawingFile(doc, kOp, Utf8Text(path), svg)) return -1;
            const int32_t handle = Svgs(doc).LoadSVGH(svg);
            if (handle < 1) RefuseNoSvg(doc, kOp);
            return handle;
        },
        "LoadSVG");
}

}  // namespace

ZORVA_API int32_t pdfInsertSVGA(void* pdf, const char* path, double x, double y, double width, double height) {
    return InsertSvgFile(pdf, path, x, y, width, height);
}

ZORVA_API int32_t pdfInsertSVGW(void* pdf, const uint16_t* path, double x, double y, double width,
                                double height) {
    return InsertSvgFile(pdf, path, x, y, width, height);
}

ZORVA_API int32_t pdfInsertSVGEx(void* pdf, const uint8_t* buffer, uint32_t length, double x, double y,
                                 double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view kOp = "InsertSVGEx";
        // Must come before the string is built below, because reading length bytes from a null
        // pointer is undefined.
        if (!DrawingBufferReady(doc, kOp, buffer, length)) return 0;
        if (!CanDrawSvg(doc, kOp, x, y, width, height)) return 0;
        const std::string svg(reinterpret_cast<const char*>(buffer), length);
        return Draw(doc, kOp, svg, x, y, width, height);
    });
}

ZORVA_API int32_t pdfLoadSVGA(void* pdf, const char* path) { return LoadSvgFile(pdf, path); }

ZORVA_API int32_t pdfLoadSVGW(void* pdf, const uint16_t* path) { return LoadSvgFile(pdf, path); }

ZORVA_API int32_t pdfLoadSVGFromBuffer(void* pdf, const uint8_t* buffer, uint32_t length) {
    return WithDoc(pdf, 0, OnBadHandle<int32_t>{-1}, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view kOp = "LoadSVGFromBuffer";
        if (!DrawingBufferReady(doc, kOp, buffer, length)) return -1;
        // The string is a copy of the host's bytes, so the buffer is not referred to once the call
        // returns.
        const int32_t handle = Svgs(doc).LoadSVGH(std::string(reinterpret_cast<const char*>(buffer), length));
        if (handle < 1) RefuseNoSvg(doc, kOp);
        return handle;
    });
}

ZORVA_API int32_t pdfDeleteSVG(void* pdf, int32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        // A handle the store does not know, such as one deleted before, is reported as a bad
        // handle.
        if (!Svgs(doc).DeleteSVGH(handle)) return BadHandle(doc, "DeleteSVG", 0);
        return -1;
    });
}

ZORVA_API int32_t pdfGetSVGSize(void* pdf, int32_t handle, double* width, double* height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view kOp = "GetSVGSize";
        // Both outputs are required; a host that wants one dimension still has to pass two
        // pointers.
        if (!width || !height) return NullString(doc, kOp, 0);
        // Locals take the result first, so the host's variables keep their values when the handle
        // is bad.
        double w = 0, h = 0;
        if (!Svgs(doc).GetSVGSizeH(handle, w, h)) return BadHandle(doc, kOp, 0);
        *width = w;
        *height = h;
        return -1;
    });
}

ZORVA_API int32_t pdfGetSVGSymbolCount(void* pdf, int32_t handle) {
    return WithDoc(pdf, 0, OnBadHandle<int32_t>{-1}, [&](TRuzuvAduDoc& doc) -> int32_t {
        // Negative stands for a bad handle, while 0 is a valid answer for a drawing without
        // symbols.
        const int32_t count = Svgs(doc).GetSVGSymbolCountH(handle);
        if (count < 0) return BadHandle(doc, "GetSVGSymbolCount", -1);
        return count;
    });
}

// Returns the full length of the id without the closing zero, even when the copy is cut. A host
// can pass a null buffer to learn the length, then call again with that length plus one.
ZORVA_API int32_t pdfGetSVGSymbolNameA(void* pdf, int32_t handle, int32_t index, char* buffer,
                                       uint32_t bufSize) {
    return WithDoc(pdf, 0, OnBadHandle<int32_t>{-1}, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view kOp = "GetSVGSymbolName";
        // The handle is tested on its own first, so a failed lookup below can be blamed on the
        // index.
        if (!Svgs(doc).Live(handle)) return BadHandle(doc, kOp, -1);
        std::string id;
        if (!Svgs(doc).GetSVGSymbolNameH(handle, index, id)) {
            RefuseIndex(doc, kOp);
            return -1;
        }
        const int32_t length = CheckedCast<int32_t>(id.size());
        if (buffer && bufSize > 0) {
            // One byte is kept for the closing zero. For the id "arrow" and a bufSize of 4, min(5,
            // 3) copies "arr", the zero goes to position 3 and the call returns 5. The test for
            // bufSize above 0 matters because 0 - 1 wraps to 4294967295 and the copy would no
            // longer be bounded by the buffer.
            const size_t copied = std::min<size_t>(id.size(), bufSize - 1);
            std::memcpy(buffer, id.data(), copied);
            buffer[copied] = '\0';
        }
        return length;
    });
}
