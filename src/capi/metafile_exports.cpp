// EMF and WMF drawings: files, buffers and platform metafile handles drawn
// into a rectangle of the current surface, and the size a metafile
// announces. W paths open the file of their UTF-8 name.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "capi/drawing_input.h"
#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "content/viewer_canvas.h"
#include "document/doc.h"
#include "document/drawing_checks.h"
#include "document/error_codes.h"
#include "fonts/tt_font.h"
#include "foundation/utf8_files.h"
#include "vector/emf/metafile_draw.h"
#include "zorva/pdf.h"

using namespace zorva;

// Draws EMF and WMF pictures on the current page and reads the rectangle such a picture announces.
// The insert exports reach a helper for a file, a buffer or a platform handle, which turns its
// source into one run of bytes and ends in Draw. The size exports end in WriteBounds instead. The
// work runs in a callback given to WithDoc, where a failed step returns 0 and success returns -1.
// Drawing asks for an open document and a current page first; reading a size asks for neither.
static_assert(sizeof(ZorvaMetafileRect) == 16, "four 32-bit integers");
// WriteBounds fills the record by field name, so it would still compile after a reorder. These
// offsets stop the build instead, before a host reads the edges in the wrong order.
static_assert(offsetof(ZorvaMetafileRect, left) == 0 && offsetof(ZorvaMetafileRect, top) == 4 &&
                  offsetof(ZorvaMetafileRect, right) == 8 && offsetof(ZorvaMetafileRect, bottom) == 12,
              "left, top, right, bottom in this order");

namespace {

// A rectangle a content stream can hold, and a page to draw on.
bool CanDrawMetafile(TRuzuvAduDoc& doc, std::string_view op, double x, double y, double width,
                     double height) {
    // The numbers are judged before the document's state, so a call with a bad number and no page
    // hears about the number. The guard works only as long as the refusals convert to false.
    if (!AllFit({x, y, width, height})) return RefuseInvalid(doc, op);
    if (!doc.content.open) return RefuseNoDocument(doc, op);
    // Any negative index means that no page is current; index 0 passes.
    if (doc.content.currentPage < 0) return RefuseNoPage(doc, op);
    return true;
}

// Draws and tells why nothing was drawn. A converter that threw has been
// reported as a malformed metafile already.
int32_t Draw(TRuzuvAduDoc& doc, std::string_view op, std::string_view bytes, double x, double y, double width,
             double height) {
    MetafileDrawStatus status = MetafileDrawStatus::kDrawn;
    // The status is read only when this answers false. It starts as kDrawn, so a failure that
    // leaves it untouched adds no message but still returns 0.
    if (DrawMetafileBytes(doc, bytes, x, y, width, height, &status)) return -1;
    switch (status) {
        case MetafileDrawStatus::kNoPage:
            RefuseNoPage(doc, op);
            break;
        case MetafileDrawStatus::kRejected:
            // The same bytes are looked at again just to choose the wording. Whatever is not
            // recognised as EMF gets the WMF message, including data that is no metafile at all.
            Refuse(doc, kErrGeneral, kErrClassFile, op,
                   IsEmfBytes(bytes) ? "The EMF header is damaged or its bounds are empty!"
                                     : "The data is no WMF with a known picture size!");
            break;
        case MetafileDrawStatus::kThrew:
        case MetafileDrawStatus::kDrawn:
            break;
    }
    return 0;
}

// C is char for the A and plain exports and uint16_t for the W ones; Utf8Text turns either into
// the name that is opened. The file is read last, so a null path, a bad number or a missing page
// costs no file access.
template <class C>
int32_t InsertMetafileFile(void* pdf, const C* path, double x, double y, double width, double height,
                           const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) -> int32_t {
            const std::string_view op = OperationName(exportName);
            if (!path) return NullString(doc, op, 0);
            if (!CanDrawMetafile(doc, op, x, y, width, height)) return 0;
            std::string bytes;
            if (!ReadDrawingFile(doc, op, Utf8Text(path), bytes)) return 0;
            // Draw sees the bytes only through a view, so the string has to live until it returns.
            return Draw(doc, op, bytes, x, y, width, height);
        },
        exportName);
}

// The buffer is checked before the rectangle and the page. The bytes are then viewed in place and
// not copied here, so the caller's memory must stay valid and unchanged during the call. The
// length counts bytes.
int32_t InsertMetafileBuffer(void* pdf, const uint8_t* buffer, uint32_t length, double x, double y,
                             double width, double height, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) -> int32_t {
            const std::string_view op = OperationName(exportName);
            if (!DrawingBufferReady(doc, op, buffer, length)) return 0;
            if (!CanDrawMetafile(doc, op, x, y, width, height)) return 0;
            return Draw(doc, op, std::string_view(reinterpret_cast<const char*>(buffer), length), x, y, width,
                        height);
        },
        exportName);
}

// The platform's serialisation of its metafile handle, drawn as a buffer.
int32_t InsertMetafileHandle(void* pdf, void* metafile, double x, double y, double width, double height,
                             const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) -> int32_t {
            const std::string_view op = OperationName(exportName);
            // This runs before the conversion, so the handle is not serialised when there is
            // nothing to draw on.
            if (!CanDrawMetafile(doc, op, x, y, width, height)) return 0;
            std::vector<uint8_t> bytes;
            // The pointer goes through intptr_t because that type has the pointer's own width;
            // widening to 64 bits is then a plain integer conversion. A conversion that succeeds
            // with zero bytes counts as a failure too, so Draw is not asked to parse an empty
            // picture from here.
            if (!ViewerHEnhMetafileToBytes(static_cast<int64_t>(reinterpret_cast<intptr_t>(metafile)),
                                           bytes) ||
                bytes.empty())
                return WrongState(doc, op, "Platform metafiles are not supported on this platform!", 0);
            return Draw(doc, op, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        x, y, width, height);
        },
        exportName);
}

// The announced rectangle, or a report that there is none.
int32_t WriteBounds(TRuzuvAduDoc& doc, std::string_view op, std::string_view bytes, ZorvaMetafileRect* rect) {
    MetafileRect r;
    // The caller's record is touched only after this succeeds. On a failure it keeps whatever it
    // held before.
    if (!MetafileBoundsStatic(bytes, r)) {
        Refuse(doc, kErrGeneral, kErrClassFile, op,
               "The data is no EMF or placeable WMF, so it has no size!");
        return 0;
    }
    // These are edges, copied unscaled, and not a width and height. With left 100 and right 400
    // the caller has to subtract to get a width of 300.
    rect->left = r.left;
    rect->top = r.top;
    rect->right = r.right;
    rect->bottom = r.bottom;
    return -1;
}

// There is no CanDrawMetafile here, so a host can ask for the size first and choose its drawing
// rectangle before it opens a page.
template <class C>
int32_t MetafileFileSize(void* pdf, const C* path, ZorvaMetafileRect* rect, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) -> int32_t {
            const std::string_view op = OperationName(exportName);
            // Both pointers are tested before the file is read, and a missing result record is
            // told in the same way as a missing path.
            if (!path || !rect) return NullString(doc, op, 0);
            std::string bytes;
            if (!ReadDrawingFile(doc, op, Utf8Text(path), bytes)) return 0;
            return WriteBounds(doc, op, bytes, rect);
        },
        exportName);
}

}  // namespace

ZORVA_API int32_t pdfInsertMetafileA(void* pdf, const char* path, double x, double y, double width,
                                     double height) {
    return InsertMetafileFile(pdf, path, x, y, width, height, "pdfInsertMetafileA");
}
ZORVA_API int32_t pdfInsertMetafileW(void* pdf, const uint16_t* path, double x, double y, double width,
                                     double height) {
    return InsertMetafileFile(pdf, path, x, y, width, height, "pdfInsertMetafileW");
}
ZORVA_API int32_t pdfInsertMetafileEx(void* pdf, const uint8_t* buffer, uint32_t length, double x, double y,
                                      double width, double height) {
    return InsertMetafileBuffer(pdf, buffer, length, x, y, width, height, "pdfInsertMetafileEx");
}
// The plain name takes the same char path as the A form and differs from it only in the name
// handed on.
ZORVA_API int32_t pdfInsertMetafile(void* pdf, const char* path, double x, double y, double width,
                                    double height) {
    return InsertMetafileFile(pdf, path, x, y, width, height, "pdfInsertMetafile");
}
ZORVA_API int32_t pdfInsertMetafileExtA(void* pdf, const char* path, double x, double y, double width,
                                        double height) {
    return InsertMetafileFile(pdf, path, x, y, width, height, "pdfInsertMetafileExtA");
}
ZORVA_API int32_t pdfInsertMetafileExtW(void* pdf, const uint16_t* path, double x, double y, double width,
                                        double height) {
    return InsertMetafileFile(pdf, path, x, y, width, height, "pdfInsertMetafileExtW");
}
// Same arguments and same path as pdfInsertMetafileEx; only the name handed on differs.
ZORVA_API int32_t pdfInsertMetafileExtEx(void* pdf, const uint8_t* buffer, uint32_t length, double x,
                                         double y, double width, double height) {
    return InsertMetafileBuffer(pdf, buffer, length, x, y, width, height, "pdfInsertMetafileExtEx");
}
ZORVA_API int32_t pdfInsertMetafileExt(void* pdf, const char* path, double x, double y, double width,
                                       double height) {
    return InsertMetafileFile(pdf, path, x, y, width, height, "pdfInsertMetafileExt");
}
ZORVA_API int32_t pdfInsertMetafileFromHandle(void* pdf, void* metafile, double x, double y, double width,
                                              double height) {
    return InsertMetafileHandle(pdf, metafile, x, y, width, height, "pdfInsertMetafileFromHandle");
}
// The Ex form takes nothing extra: it makes the same call as pdfInsertMetafileFromHandle under its
// own name.
ZORVA_API int32_t pdfInsertMetafileFromHandleEx(void* pdf, void* metafile, double x, double y, double width,
                                                double height) {
    return InsertMetafileHandle(pdf, metafile, x, y, width, height, "pdfInsertMetafileFromHandleEx");
}

ZORVA_API int32_t pdfGetLogMetafileSizeA(void* pdf, const char* path, ZorvaMetafileRect* rect) {
    return MetafileFileSize(pdf, path, rect, "pdfGetLogMetafileSizeA");
}
ZORVA_API int32_t pdfGetLogMetafileSizeW(void* pdf, const uint16_t* path, ZorvaMetafileRect* rect) {
    return MetafileFileSize(pdf, path, rect, "pdfGetLogMetafileSizeW");
}
ZORVA_API int32_t pdfGetLogMetafileSizeEx(void* pdf, const uint8_t* buffer, uint32_t length,
                                          ZorvaMetafileRect* rect) {
    // This export works without a shared helper and states its operation name itself. The record
    // is tested before the buffer, so a call with both missing is told about the record.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view kOp = "GetLogMetafileSizeEx";
        if (!rect) return NullString(doc, kOp, 0);
        if (!DrawingBufferReady(doc, kOp, buffer, length)) return 0;
        return WriteBounds(doc, kOp, std::string_view(reinterpret_cast<const char*>(buffer), length), rect);
    });
}
ZORVA_API int32_t pdfGetLogMetafileSize(void* pdf, const char* path, ZorvaMetafileRect* rect) {
    return MetafileFileSize(pdf, path, rect, "pdfGetLogMetafileSize");
}
