// Pages rendered for the host without a page cache: into a rasterizer's
// bitmap with its record, and the import file's pages into image files.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "capi/export_frame.h"
#include "capi/out_path.h"
#include "document/error_codes.h"
#include "document/work_report.h"
#include "images/raster_writers.h"
#include "render/assembly/annot_area_render.h"
#include "render/assembly/render_file.h"
#include "render/assembly/render_hooks.h"
#include "zorva/pdf.h"
#include "zorva/ras.h"

using namespace zorva;

// Renders pages, the import file and single annotations or fields for a host, which passes plain
// handles and records. Each export runs its body through WithDoc with 0 as the failure value; a
// refused call tells the document's error channel why and returns 0, a completed render returns
// -1. The page exports share RenderPageWith and the file exports share RenderFile, and every
// render path calls EnsureRenderer before it starts work. The budget exports only keep a number in
// the document's RenderLimits part.
static_assert(sizeof(ZorvaRasterImg) == 240);
// The host fills and reads these records as raw memory, so a field that moves would be read from
// the wrong bytes without any error at run time. The asserts turn such a change into a failed
// build.
static_assert(offsetof(ZorvaRasterImg, matrix) == 32);
static_assert(offsetof(ZorvaRasterImg, resultMatrix) == 80);
static_assert(offsetof(ZorvaRasterImg, textBytes) == 192);
static_assert(offsetof(ZorvaRasterImg, pathPaintCount) == 204);
static_assert(offsetof(ZorvaRasterImg, textBytesTotal) == 232);
static_assert(sizeof(ZorvaAnnotBitmap) == 40);
static_assert(offsetof(ZorvaAnnotBitmap, buffer) == 8);
static_assert(offsetof(ZorvaAnnotBitmap, height) == 28);
static_assert(offsetof(ZorvaAnnotBitmap, width) == 36);

namespace {

// The failure value, after the refusal told the channel why.
int32_t Refused(int32_t failure, bool /*reported*/) { return failure; }

// needPosition separates the two page exports: pdfRenderPage has no position, passes null for both
// pointers and renders at 0, 0, while pdfRenderPageEx must supply both.
int32_t RenderPageWith(void* pdf, uint64_t dc, const int32_t* x, const int32_t* y, void* page,
                       void* rasterizer, ZorvaRasterImg* record, bool needPosition, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            const std::string_view op = OperationName(exportName);
            // The size the host wrote into structSize is tested before any other field is read, so
            // a record that was never filled in is refused unless it happens to hold 240 there.
            if (!record || record->structSize != 240)
                return Refused(0, Refuse(doc, kErrInvalidValue, kErrClassArgument, op,
                                         "The record must be a ZorvaRasterImg of 240 bytes!"));
            if (needPosition && (!x || !y))
                return Refused(0, Refuse(doc, kErrInvalidValue, kErrClassArgument, op,
                                         "The position must not be null!"));
            EnsureRenderer();
            // The report object lives until the lambda returns, so it spans the render and also a
            // refusal that follows it.
            WorkReport report(doc, op);
            RasterImgRequest request;
            // The renderer works on a copy of the input fields and fills a separate result. The
            // host's record is therefore unchanged when the render is refused.
            request.flags = record->flags;
            request.scaleMode = record->scaleMode;
            request.clipLeft = record->clipLeft;
            request.clipTop = record->clipTop;
            request.clipRight = record->clipRight;
            request.clipBottom = record->clipBottom;
            // The length is that of the destination, so the record's matrix must be at least as
            // large as the request's.
            std::memcpy(request.matrix, record->matrix, sizeof request.matrix);
            RasterImgResult result;
            std::string why;
            if (!RenderPageABIEquiv(doc, page, rasterizer, request, result, dc, x ? *x : 0, y ? *y : 0, why))
                return Refused(0, Refuse(doc, kErrGeneral, kErrClassState, op, why));
            std::memcpy(record->resultMatrix, result.resultMatrix, sizeof record->resultMatrix);
            record->textBytes = result.textBytes;
            record->xObjectCount = result.xObjectCount;
            record->pathPaintCount = result.pathPaintCount;
            // Both text fields get the figure of this one call; nothing is added up across calls.
            record->textBytesTotal = result.textBytes;
            return -1;
        },
        exportName);
}

// C is the host's character type, char or uint16_t, and OutPath takes either. The default argument
// is evaluated where RenderFile is called, so exportName becomes the name of the calling export,
// such as pdfRenderPDFFileA. A helper placed between the two would put its own name into the error
// messages.
template <class C>
int32_t RenderFile(void* pdf, const C* path, uint32_t dpi, int32_t width, int32_t height, int32_t pixFmt,
                   int32_t compression, const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            const std::string_view op = OperationName(exportName);
            if (!path) return Refused(0, RefuseEmpty(doc, op));
            EnsureRenderer();
            WorkReport report(doc, op);
            std::string why;
            // Both codes shrink to a yes or no here: pixFmt 1 gives true and any other value
            // false, and compression 0 and 6 give true while 5, for example, gives false. No code
            // is refused at this point.
            const bool ok = RenderImportPDFBMPEquiv(doc, OutPath(path), width, height, dpi, pixFmt == 1,
                                                    compression == 0 || compression == 6, why);
            if (!ok) return Refused(0, Refuse(doc, kErrGeneral, kErrClassFile, op, why));
            return -1;
        },
        exportName);
}

}  // namespace

ZORVA_API int32_t pdfRenderPage(void* pdf, void* page, void* rasterizer, struct ZorvaRasterImg* image) {
    return RenderPageWith(pdf, 0, nullptr, nullptr, page, rasterizer, image, false, "pdfRenderPage");
}

// The position is read through the pointers and is not written back.
ZORVA_API int32_t pdfRenderPageEx(void* pdf, uint64_t dc, int32_t* x, int32_t* y, void* page,
                                  void* rasterizer, struct ZorvaRasterImg* image) {
    return RenderPageWith(pdf, dc, x, y, page, rasterizer, image, true, "pdfRenderPageEx");
}

// This form has no size: width and height go on as 0, and the unnamed integer after dpi is
// ignored.
ZORVA_API int32_t pdfRenderPDFFileA(void* pdf, const char* outFile, uint32_t dpi, int32_t, int32_t pixFmt,
                                    int32_t compression) {
    return RenderFile(pdf, outFile, dpi, 0, 0, pixFmt, compression);
}

ZORVA_API int32_t pdfRenderPDFFileW(void* pdf, const uint16_t* outFile, uint32_t dpi, int32_t, int32_t pixFmt,
                                    int32_t compression) {
    return RenderFile(pdf, outFile, dpi, 0, 0, pixFmt, compression);
}

// Here the host's width and height reach the renderer; the unnamed integer after height is
// ignored.
ZORVA_API int32_t pdfRenderPDFFileExA(void* pdf, const char* outFile, uint32_t dpi, int32_t width,
                                      int32_t height, int32_t, int32_t pixFmt, int32_t compression) {
    return RenderFile(pdf, outFile, dpi, width, height, pixFmt, compression);
}

ZORVA_API int32_t pdfRenderPDFFileExW(void* pdf, const uint16_t* outFile, uint32_t dpi, int32_t width,
                                      int32_t height, int32_t, int32_t pixFmt, int32_t compression) {
    return RenderFile(pdf, outFile, dpi, width, height, pixFmt, compression);
}

ZORVA_API int32_t pdfSetRenderBudget(void* pdf, int32_t operators) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Zero stands for "not set". A call with -5 stores 0, and pdfGetRenderBudget then answers
        // kDefaultRenderOpBudget.
        doc.Part<RenderLimits>().opBudget = operators > 0 ? operators : 0;
        return -1;
    });
}

ZORVA_API int32_t pdfGetRenderBudget(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const int64_t set = doc.Part<RenderLimits>().opBudget;
        // The narrowing keeps the value, since the setter stores nothing larger than an int32_t.
        return static_cast<int32_t>(set > 0 ? set : kDefaultRenderOpBudget);
    });
}

// The record is output only: no field is read, and structSize is set by this call. The four
// unnamed integers are ignored.
ZORVA_API int32_t pdfRenderAnnotOrField(void* pdf, uint32_t handle, int32_t isAnnot, int32_t, int32_t,
                                        int32_t, int32_t pixFmt, int32_t, ZorvaAnnotBitmap* record) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const std::string_view op = OperationName("pdfRenderAnnotOrField");
        if (!record)
            return Refused(
                0, Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "The record must not be null!"));
        EnsureRenderer();
        int32_t width = 0, height = 0;
        std::string rgb;
        switch (RenderAnnotOrFieldRGB(doc, handle, isAnnot != 0, width, height, rgb)) {
            case AnnotAreaFailure::kNone:
                break;
            case AnnotAreaFailure::kNoPage:
                return Refused(0, Refuse(doc, kErrGeneral, kErrClassState, op, "The document has no page!"));
            case AnnotAreaFailure::kNotRendered:
                return Refused(
                    0, Refuse(doc, kErrGeneral, kErrClassState, op, "The area could not be rendered!"));
        }
        std::string pixels = ConvertAnnotBitmap(rgb, width, height, pixFmt);
        const int64_t row = AnnotBitmapRowBytes(pixFmt, width);
        // bufSize is an int32_t, so a larger bitmap could not be described to the host. The test
        // comes before threadPixels is touched, so a refused call leaves the thread's previous
        // bitmap valid.
        if (pixels.empty() || row < 0 || pixels.size() > static_cast<size_t>(INT32_MAX))
            return Refused(0,
                           Refuse(doc, kErrGeneral, kErrClassState, op, "The area could not be rendered!"));
        // One buffer per thread: the host reads it without a lock, and only
        // this thread's next call replaces it.
        thread_local std::string threadPixels;
        threadPixels = std::move(pixels);
        record->structSize = 40;
        // The pointer is taken after the move, because a short string keeps its bytes inside the
        // string object and the address held by pixels would not carry over. The buffer stays
        // owned by the thread: the host must not free it and has to copy what it needs before the
        // thread's next call or its end.
        record->buffer = reinterpret_cast<const uint8_t*>(threadPixels.data());
        record->bufSize = static_cast<int32_t>(threadPixels.size());
        record->zero20 = 0;
        record->zero24 = 0;
        record->height = height;
        record->scanLineSize = static_cast<int32_t>(row);
        record->width = width;
        return -1;
    });
}
