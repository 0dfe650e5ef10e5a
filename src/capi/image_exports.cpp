// Images: insertion and placement, staged and raw images, masks, button
// faces, image records and image objects, format queries over files and
// buffers, pages rendered to image files, the image writer, images saved to
// files and text recognition. The image table's methods only answer true
// or false (apart from "Cannot load image file"), so each export checks what
// it can first and names the reason of the failure that remains; the output
// methods hand their reason back.

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "capi/out_path.h"
#include "capi/refusal.h"
#include "content/viewer_canvas.h"
#include "document/drawing_checks.h"
#include "document/error_codes.h"
#include "document/optional_content.h"
#include "document/work_report.h"
#include "forms/form_fields.h"
#include "foundation/utf8_files.h"
#include "images/bmp_reader.h"
#include "images/image_loader.h"
#include "images/image_object.h"
#include "images/image_output.h"
#include "images/image_table.h"
#include "images/page_render_seam.h"
#include "images/raster_writers.h"
#include "render/assembly/render_hooks.h"
#include "zorva/pdf.h"

using namespace zorva;

// The records cross the boundary byte for byte at these offsets.
static_assert(sizeof(void*) == 8, "the host records hold 8-byte pointers");
// A host compiled on its own writes and reads these records at fixed positions. If a field is
// added, moved or retyped, the build stops here instead of the host reading the wrong bytes. A
// change to the record has to keep the numbers, not adjust them to fit.
static_assert(sizeof(ZorvaImageRecord) == 264);
static_assert(offsetof(ZorvaImageRecord, buffer) == 0);
static_assert(offsetof(ZorvaImageRecord, bufSize) == 8);
static_assert(offsetof(ZorvaImageRecord, filter) == 12);
static_assert(offsetof(ZorvaImageRecord, filterOrig) == 16);
static_assert(offsetof(ZorvaImageRecord, bitsPerPixel) == 36);
static_assert(offsetof(ZorvaImageRecord, colorSpace) == 40);
static_assert(offsetof(ZorvaImageRecord, components) == 44);
static_assert(offsetof(ZorvaImageRecord, invertBits) == 48);
static_assert(offsetof(ZorvaImageRecord, palette) == 64);
static_assert(offsetof(ZorvaImageRecord, paletteCount) == 72);
static_assert(offsetof(ZorvaImageRecord, width) == 76);
static_assert(offsetof(ZorvaImageRecord, height) == 80);
static_assert(offsetof(ZorvaImageRecord, bytesPerRow) == 84);
static_assert(offsetof(ZorvaImageRecord, interpolate) == 92);
static_assert(offsetof(ZorvaImageRecord, ocDescriptor) == 144);
static_assert(offsetof(ZorvaImageRecord, dpiX) == 176);
static_assert(offsetof(ZorvaImageRecord, dpiY) == 180);
// This size is also the value a host must put in structSize. kRawRecordSize below repeats it, so
// the two numbers have to stay equal or pdfInsertRawImageEx turns away correctly filled records.
static_assert(sizeof(ZorvaRawImageRecord) == 64);
static_assert(offsetof(ZorvaRawImageRecord, buffer) == 8);
static_assert(offsetof(ZorvaRawImageRecord, bitsPerComponent) == 20);
static_assert(offsetof(ZorvaRawImageRecord, components) == 24);
static_assert(offsetof(ZorvaRawImageRecord, width) == 52);
static_assert(offsetof(ZorvaRawImageRecord, height) == 56);

namespace {

constexpr int32_t kRawRecordSize = 64;
constexpr int32_t kNoImageInMemory = 269;  // pdfAddRasImage without an open image writer
constexpr int32_t kUncompressedTiff = 9;   // compression argument of the render exports
// The JPEG branch of RenderToFile passes this value. No argument of the render exports changes it;
// the compression argument only has an effect for TIFF.
constexpr int32_t kRenderJpegQuality = 85;

// Lets one return statement both report and fail. The refusal call sits in the argument list, so
// it has already run, and stored its reason, when this body starts. Its bool result is dropped and
// the caller gets the failure value in its own type, such as 0 or nullptr.
template <class R>
R Refused(R failure, bool /*reported*/) {
    return failure;
}

ImageTable& Images(TRuzuvAduDoc& doc) { return doc.Part<ImageTable>(); }

// The code is 0, so a file failure is told by its class and its text alone. Expressions of the
// form "work || RefuseFile(...)" depend on two things: the refusal runs only after the work has
// failed, and its own result counts as false.
bool RefuseFile(TRuzuvAduDoc& doc, std::string_view op, std::string_view reason) {
    return Refuse(doc, 0, kErrClassFile, op, reason);
}

// Encoded bytes from the host that no loader takes.
bool RefuseUndecodable(TRuzuvAduDoc& doc, std::string_view op) {
    return RefuseFile(doc, op, "Cannot load image from buffer!");
}

// Shared by the exports that take a platform bitmap. The class is state rather than argument,
// because the cause is the platform and not a wrong value from the host.
bool RefusePlatformBitmap(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrGeneral, kErrClassState, op,
                  "Platform bitmaps are not supported on this platform!");
}

// Where an image is drawn: an open document with a current page (the
// image table's own test, so that nothing it would accept is refused here).
bool CanDraw(TRuzuvAduDoc& doc, std::string_view op, double x, double y, double w, double h) {
    // The order decides which reason the host sees when several apply: bad numbers first, then the
    // missing document, then the missing page. The page test relies on a negative currentPage
    // meaning that no page is open, so index 0 passes.
    if (!AllFit({x, y, w, h})) return RefuseInvalid(doc, op);
    if (!doc.content.open) return RefuseNoDocument(doc, op);
    if (doc.content.currentPage < 0) return RefuseNoPage(doc, op);
    return true;
}

bool NeedsDocument(TRuzuvAduDoc& doc, std::string_view op) {
    // The refusal runs only when the document is closed, so a successful check leaves no message
    // behind. Callers return their failure value directly, since the reason has then already been
    // given.
    return doc.content.open || RefuseNoDocument(doc, op);
}

// An image the table finds by handle (0: the last one).
bool KnownImage(TRuzuvAduDoc& doc, std::string_view op, int32_t handle) {
    // FindImageIdx gives a position, so 0 is a valid find and only a negative result means the
    // handle is unknown. Comparing with > 0 would reject the first image of the table.
    return Images(doc).FindImageIdx(handle) >= 0 || RefuseHandle(doc, op);
}

// Exports whose first argument is not needed still tell a document handle
// why they failed.
template <class R, class Body>
R WithOptionalDoc(void* pdf, R failure, Body&& body, const char* exportName = __builtin_FUNCTION()) noexcept {
    // The pointer is declared outside the try block so that the catch block can still report to
    // the document when the body throws after the handle was resolved. It stays null if resolving
    // the handle itself throws. The function is noexcept and catches everything, because an
    // exception must not leave through the exported C interface.
    TRuzuvAduDoc* doc = nullptr;
    try {
        doc = ResolveHandleAs<TRuzuvAduDoc>(pdf);
        return body(doc);
    } catch (...) {
        ReportCurrentException(doc, exportName);
        return failure;
    }
}

// The counterpart of Refused for exports that work without a document. With a null document the
// reason has nowhere to go, so the call fails silently and the host sees only the failure value.
template <class R>
R Tell(TRuzuvAduDoc* doc, R failure, int32_t code, int32_t flags, std::string_view op,
       std::string_view reason) {
    if (doc) Refuse(*doc, code, flags, op, reason);
    return failure;
}

// A whole regular file, or the reason in the document's channel.
bool ReadWholeFile(TRuzuvAduDoc* doc, std::string_view op, const std::string& path, std::string& bytes) {
    // errno keeps the value of an older failure until something overwrites it, so it is cleared
    // before the read. It is copied right after the read, because any later library call,
    // including those made while the message is built, may change it.
    errno = 0;
    const FileReadStatus status = ReadRegularFile(path, bytes);
    const int osError = errno;
    if (status == FileReadStatus::kOk) return true;
    // Without a document the read still fails with false, only the reason is lost. The status and
    // the saved system error travel together so that the message can tell the kinds of failure
    // apart.
    if (doc) FileReadFailure(*doc, op, path, status, osError, false);
    return false;
}

// Only a view of the string's storage. The pointer ends with the string or with its next change,
// so a result handed to the host must come from a string that outlives the call.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// ---- Insertion

int32_t InsertRaw(TRuzuvAduDoc& doc, std::string_view op, const uint8_t* samples, int32_t bitsPerPixel,
                  int32_t components, int32_t pw, int32_t ph, double x, double y, double w, double h) {
    // CanDraw has told its own reason, so a plain 0 is enough here. The place is checked before
    // the samples, which means that a null buffer without an open page is reported as a missing
    // page.
    if (!CanDraw(doc, op, x, y, w, h)) return 0;
    if (!samples) return Refused(0, RefuseInvalid(doc, op));
    // bitsPerPixel is the sum over all components, for example 24 for three components of 8 bits.
    // A non-zero handle is the success value that goes to the host. A 0 from the table carries no
    // cause, so the message below lists all the limits at once.
    if (const int32_t handle =
            Images(doc).InsertRawImage(samples, bitsPerPixel, components, pw, ph, x, y, w, h))
        return handle;
    return Refused(0, Refuse(doc, kErrInvalidValue, kErrClassArgument, op,
                             "Raw samples need 8 or 16 bits per component, 1 to 32 components, 1 to 65535 "
                             "pixels per side and at most 512 MB!"));
}

// A default argument with __builtin_FUNCTION is evaluated where the call stands, so exportName
// holds the name of the export that calls this template. It is passed on to WithDoc explicitly,
// because a default filled in there would name this helper instead. C is char for narrow paths and
// uint16_t for wide ones.
template <class C>
int32_t InsertFile(void* pdf, const C* path, double x, double y, double w, double h,
                   const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            const std::string_view op = OperationName(exportName);
            // Only a null path is refused here. An empty path goes on to the table and fails there
            // as a file that cannot be loaded.
            if (!path) return Refused(0, RefuseEmpty(doc, op));
            if (!CanDraw(doc, op, x, y, w, h)) return 0;
            // A file that cannot be loaded has told the channel itself.
            return Images(doc).InsertFileImage(NarrowText(path), x, y, w, h);
        },
        exportName);
}

int32_t InsertBuffer(TRuzuvAduDoc& doc, std::string_view op, const uint8_t* bytes, size_t count, double x,
                     double y, double w, double h) {
    // The bytes are checked before the place, the reverse of InsertRaw, so an empty buffer is
    // reported even when no page is open. The three buffer and bitmap exports end here, each with
    // its own operation name.
    if (!bytes || count == 0) return Refused(0, RefuseInvalid(doc, op));
    if (!CanDraw(doc, op, x, y, w, h)) return 0;
    if (const int32_t handle = Images(doc).InsertBufferImage(bytes, count, x, y, w, h)) return handle;
    return Refused(0, RefuseUndecodable(doc, op));
}

// ---- Button faces

// The field must exist before an image is staged for it, so a refused call
// leaves no image behind.
bool KnownField(TRuzuvAduDoc& doc, std::string_view op, uint32_t field) {
    return doc.Part<FormFields>().ResolveFieldDictH(field) != nullptr ||
           Refuse(doc, kErrInvalidHandle, kErrClassArgument, op, "Invalid field handle!");
}

bool AttachFace(TRuzuvAduDoc& doc, std::string_view op, uint32_t field, int32_t image, int32_t face) {
    // The face number is passed through unread. Both callers have already checked the field and
    // created the image, so a refusal by the table is reported as a handle that does not fit.
    return Images(doc).AddButtonImageAssoc(field, image, face) || RefuseHandle(doc, op);
}

template <class C>
int32_t ButtonImageFile(void* pdf, uint32_t field, int32_t face, const C* path,
                        const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            const std::string_view op = OperationName(exportName);
            if (!path) return Refused(0, RefuseEmpty(doc, op));
            // Nothing is loaded until the document and the field are known. The || stops at the
            // first check that fails, so the field is not looked up in a closed document and just
            // one reason is given. On success the host gets true and not the image handle.
            if (!NeedsDocument(doc, op) || !KnownField(doc, op, field)) return 0;
            const int32_t image = Images(doc).CreateImageFromFile(NarrowText(path));
            if (image <= 0) return 0;  // "Cannot load image file" is in the channel
            return ApiBool(AttachFace(doc, op, field, image, face));
        },
        exportName);
}

// ---- Image records

void FillFromInfo(TRuzuvAduDoc& doc, const ImageInfoOut& info, ZorvaImageRecord& out) {
    // An image without bytes still hands out a readable pointer.
    static const uint8_t kEmpty[1] = {0};
    // Clears the host's whole record first, so the fields not set below, such as palette,
    // paletteCount and invertBits, read as null or 0 and never as leftovers. Nothing the host had
    // put in the record survives.
    std::memset(&out, 0, sizeof out);
    out.buffer = info.buffer ? info.buffer : kEmpty;
    out.bufSize = info.bufferSize;
    out.filter = info.filter;
    out.filterOrig = info.filterCopy;
    out.bitsPerPixel = info.bitsPerPixel;
    out.colorSpace = info.colorSpace;
    out.components = info.components;
    out.width = info.width;
    out.height = info.height;
    out.bytesPerRow = info.bytesPerRow;
    // True is written as -1 in this record, the same value many exports return for success. Code
    // that reads the field should test for non-zero rather than for 1.
    out.interpolate = info.interpolate ? -1 : 0;
    // Only a positive handle stands for an optional content entry. For any other value
    // ocDescriptor keeps the null from the clearing above, and no descriptor is requested.
    if (info.ocHandle > 0)
        out.ocDescriptor = doc.Part<OptionalContent>().MintOCDescriptor(info.ocHandle)->Handle();
    out.dpiX = info.dpiX;
    out.dpiY = info.dpiY;
}

// Derives the record's colour space from the component count, for image objects that do not carry
// one: 1 gives 2, 4 gives 1, and everything else gives 0. Three components therefore give 0, but
// so does an unexpected count such as 2.
int32_t ColorSpaceOf(int32_t components) { return components == 1 ? 2 : components == 4 ? 1 : 0; }

// ---- Format queries

template <class Read>
int32_t ReadFormat(TRuzuvAduDoc& doc, std::string_view op, bool haveSource, int32_t* width, int32_t* height,
                   int32_t* bitsPerPixel, int32_t* decoded, const std::string& what, Read&& read) {
    // All four outputs are required, even if the host wants only one of them. The source flag is
    // tested in the same condition, so the read callback never runs with a null path or an empty
    // buffer.
    if (!haveSource || !width || !height || !bitsPerPixel || !decoded)
        return Refused(0, RefuseInvalid(doc, op));
    // The callback fills local values, which are copied out only after it succeeds. A failed query
    // therefore leaves the host's four variables as they were, unlike the resolution queries,
    // which set theirs to 0 first.
    int32_t w = 0, h = 0, bpp = 0, dec = 0;
    if (!read(w, h, bpp, dec)) return Refused(0, RefuseFile(doc, op, what));
    *width = w;
    *height = h;
    *bitsPerPixel = bpp;
    *decoded = dec;
    return -1;
}

template <class C>
int32_t ReadFormatFile(void* pdf, const C* path, int32_t index, bool anyFrame, int32_t* width,
                       int32_t* height, int32_t* bitsPerPixel, int32_t* decoded,
                       const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            // The name is converted before the null check because it is also part of the failure
            // message. A null path becomes an empty string here, and ReadFormat then refuses on
            // the flag before the reader sees it.
            const std::string file = path ? NarrowText(path) : std::string();
            return ReadFormat(doc, OperationName(exportName), path != nullptr, width, height, bitsPerPixel,
                              decoded, "Cannot load image file: " + file,
                              [&](int32_t& w, int32_t& h, int32_t& bpp, int32_t& dec) {
                                  // index counts only when anyFrame is set. The exports without an
                                  // index argument pass 0 and false, and so use the reader that
                                  // takes no frame number.
                                  return anyFrame ? ReadImageFormat2H(file, index, w, h, bpp, dec)
                                                  : ReadImageFormatH(file, w, h, bpp, dec);
                              });
        },
        exportName);
}

int32_t ResolutionOf(TRuzuvAduDoc* doc, std::string_view op, const std::string& bytes, int32_t* dpiX,
                     int32_t* dpiY) {
    // Works on locals, so the zeros written by ResolutionOutputs stay in place when no resolution
    // is found. The host can then rely on 0 and 0 after a failure.
    int32_t x = 0, y = 0;
    if (!ApiReadImageDPI(Bytes(bytes), bytes.size(), x, y))
        return Tell(doc, 0, 0, kErrClassFile, op, "No resolution found in the image!");
    *dpiX = x;
    *dpiY = y;
    return -1;
}

// Both outputs are zeroed before anything can fail.
bool ResolutionOutputs(TRuzuvAduDoc* doc, std::string_view op, int32_t* dpiX, int32_t* dpiY) {
    // Each pointer is tested on its own before it is written. If dpiX is valid and dpiY is null,
    // *dpiX still becomes 0 and the call is then refused.
    if (dpiX) *dpiX = 0;
    if (dpiY) *dpiY = 0;
    if (dpiX && dpiY) return true;
    if (doc) RefuseInvalid(*doc, op);
    return false;
}

template <class C>
int32_t ResolutionFile(void* pdf, const C* path, int32_t* dpiX, int32_t* dpiY,
                       const char* exportName = __builtin_FUNCTION()) {
    return WithOptionalDoc(
        pdf, 0,
        [&](TRuzuvAduDoc* doc) {
            const std::string_view op = OperationName(exportName);
            // This has to come first: every later failure, such as a null path or an unreadable
            // file, must find the outputs already zeroed. The file is then read whole, since the
            // resolution is taken from the bytes in memory.
            if (!ResolutionOutputs(doc, op, dpiX, dpiY)) return 0;
            if (!path)
                return Tell(doc, 0, kErrNullString, kErrClassArgument, op,
                            "String length or value cannot be null!");
            std::string bytes;
            if (!ReadWholeFile(doc, op, Utf8Text(path), bytes)) return 0;
            return ResolutionOf(doc, op, bytes, dpiX, dpiY);
        },
        exportName);
}

// Counts the images in a file without needing a document. With a null or foreign handle the count
// is still returned, and only the reason of a failure is lost.
template <class C>
int32_t CountFile(void* pdf, const C* path, const char* exportName = __builtin_FUNCTION()) {
    return WithOptionalDoc(
        pdf, 0,
        [&](TRuzuvAduDoc* doc) {
            const std::string_view op = OperationName(exportName);
            if (!path)
                return Tell(doc, 0, kErrNullString, kErrClassArgument, op,
                            "String length or value cannot be null!");
            std::string bytes;
            if (!ReadWholeFile(doc, op, Utf8Text(path), bytes)) return 0;
            // A count of 0 is treated as a failure, so a positive result is the only success. The
            // text distinguishes a file that was read but holds no image from one that could not
            // be read, which ReadWholeFile has already reported.
            if (const int32_t n = ApiCountImages(Bytes(bytes), bytes.size())) return n;
            return Tell(doc, 0, 0, kErrClassFile, op, "The file is not an image file!");
        },
        exportName);
}

// ---- Replacement

template <class C>
int32_t ReplaceFile(void* pdf, const C* path, int32_t image, const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            const std::string_view op = OperationName(exportName);
            if (!path) return Refused(0, RefuseEmpty(doc, op));
            // The handle is checked before the file is opened, so a wrong handle is reported as
            // such and not hidden behind a load error. The image keeps its handle, as only its
            // content is exchanged.
            if (!NeedsDocument(doc, op) || !KnownImage(doc, op, image)) return 0;
            // A file that cannot be loaded has told the channel itself.
            return ApiBool(Images(doc).ReplaceImageFileH(image, NarrowText(path)));
        },
        exportName);
}

// ---- The selected image

// The 0-based position of the selected image, or -1 with the reason told.
int32_t SelectedIndex(TRuzuvAduDoc& doc, std::string_view op) {
    const ImageTable& table = Images(doc);
    // selectedImage counts from 1, and 0 means no selection. With three images the values 1 to 3
    // pass and become positions 0 to 2. The first comparison keeps a negative number from reaching
    // the cast to an unsigned type, and the second catches a selection beyond the end of the list.
    if (table.selectedImage < 1 || static_cast<size_t>(table.selectedImage) > table.images.size()) {
        Refuse(doc, kErrGeneral, kErrClassState, op, "No image is selected!");
        return -1;
    }
    return table.selectedImage - 1;
}

// ---- Page and image output

ImageOutput& Output(TRuzuvAduDoc& doc) { return doc.Part<ImageOutput>(); }

template <class C>
bool HasText(const C* text) {
    // The first character is read only after the null test. Exports that write or recognise files
    // use this check, so for them an empty path is refused in the same way as a null one.
    return text && text[0] != 0;
}

// A writer that failed, with the reason it left in the path.
bool RefuseWrite(TRuzuvAduDoc& doc, std::string_view op, const ImgOutPath& path) {
    // Must be called after the writer has run, because it reads the reason the writer stored in
    // the path. When the writer left none, the message names the file that was used.
    return RefuseFile(doc, op, path.failure.empty() ? "Cannot write file: " + path.Used() : path.failure);
}

// The page as an image file in the format the host chose: 0 and 6 TIFF, 1
// JPEG, 2 PNG, any other BMP.
bool RenderToFile(TRuzuvAduDoc& doc, std::string_view op, int32_t page, const ImgOutPath& path, uint32_t dpi,
                  int32_t pixelWidth, int32_t pixelHeight, int32_t compression, int32_t format) {
    ImageOutput& output = Output(doc);
    const bool tiff = format == 0 || format == 6;
    // BMP is the fallback for every unknown format number, so no value is refused. The renderer
    // writes that file itself, which is why this branch returns before any pixel buffer is made.
    if (!tiff && format != 1 && format != 2)
        return output.RenderPageToBMPFile(page, path, dpi, pixelWidth, pixelHeight) ||
               RefuseWrite(doc, op, path);
    std::string rgb;
    int32_t w = 0, h = 0;
    std::string why;
    // A page that could not be rendered reports the renderer's reason, while a file that could not
    // be written reports the writer's. The buffer holds 24-bit RGB with the final size in w and h,
    // which the renderer sets from the resolution or the wanted pixel size.
    if (!output.RenderPageToRGBBuffer(page, dpi, pixelWidth, pixelHeight, rgb, w, h, &why))
        return RefuseFile(doc, op, why);
    // Only TIFF looks at the compression argument: 9 turns compression off and any other value
    // turns it on. For format 6 with compression 9 the file is a plain TIFF, while for PNG the
    // same 9 changes nothing.
    const bool written = tiff          ? WriteTIFF24(path, rgb, w, h, compression != kUncompressedTiff)
                         : format == 1 ? WriteJPEG24(path, rgb, w, h, kRenderJpegQuality)
                                       : WritePNG24(path, rgb, w, h);
    return written || RefuseWrite(doc, op, path);
}

template <class C>
int32_t RenderPageToImage(void* pdf, int32_t page, const C* path, uint32_t dpi, int32_t pixelWidth,
                          int32_t pixelHeight, int32_t compression, int32_t format,
                          const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            constexpr std::string_view op = "RenderPageToImage";
            // Rendering is refused while a page is being edited. An open document without a
            // current page passes, so the host has to end its page before it calls this. The fixed
            // operation name makes the narrow and the wide export report alike.
            if (doc.content.open && doc.content.currentPage >= 0)
                return Refused(0, RefuseOpenPage(doc, op));
            if (!HasText(path)) return Refused(0, RefuseEmpty(doc, op));
            EnsureRenderer();
            // The report object has to exist before the page is noted, and it stays alive until
            // the rendering has returned. The host counts pages from 1 and the report from 0, so
            // page 1 is noted as 0, while RenderToFile gets the host's own number.
            WorkReport report(doc, op);
            WorkReport::OnPage(page - 1);
            // The temporary made by OutPath lives until the end of this full expression. That is
            // long enough for the writer to store its reason in it and for RefuseWrite to read it
            // again.
            return ApiBool(RenderToFile(doc, op, page, OutPath(path), dpi, pixelWidth, pixelHeight,
                                        compression, format));
        },
        exportName);
}

template <class C>
int32_t CreateImage(void* pdf, const C* path, const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            // Opening the writer changes what later calls do: pdfAddImage and pdfAddRasImage then
            // collect frames for this path, and pdfCloseImage writes them out as TIFF. Until it is
            // closed, pdfAddImage adds nothing to the document.
            if (!HasText(path)) return Refused(0, RefuseEmpty(doc, "CreateImage"));
            return ApiBool(Output(doc).CreateImageWriter(NarrowText(path)));
        },
        exportName);
}

// SaveImageIdxToFile with the reason of a failure told.
int32_t SaveImageTo(TRuzuvAduDoc& doc, std::string_view op, int32_t index, const ImgOutPath& path) {
    // index is a 0-based position in the image table, not a handle. Success is 1 here, where many
    // other exports return -1, so hosts that compare with an exact value depend on it. The failure
    // text is read after the attempt, because the attempt fills it.
    if (Output(doc).SaveImageIdxToFile(index, path)) return 1;
    return Refused(0, RefuseFile(doc, op, path.failure));
}

template <class C>
int32_t SaveSelectedImage(void* pdf, const C* path, const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            constexpr std::string_view op = "SaveImageToFile";
            if (!HasText(path)) return Refused(0, RefuseEmpty(doc, op));
            // The reason for a missing selection is already told when the index is negative. The
            // path is checked before it, so with both missing the host hears about the path.
            const int32_t index = SelectedIndex(doc, op);
            if (index < 0) return 0;
            return SaveImageTo(doc, op, index, OutPath(path));
        },
        exportName);
}

template <class C>
int32_t SaveListItem(void* pdf, int32_t index, const C* path, const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            constexpr std::string_view op = "SaveImageListItemDataToFile";
            if (!HasText(path)) return Refused(0, RefuseEmpty(doc, op));
            // The host's position is passed on unchanged, without the conversion from 1-based to
            // 0-based that the selected image needs. The list pointer and the extra number that
            // the exports accept play no part.
            return SaveImageTo(doc, op, index, OutPath(path));
        },
        exportName);
}

}  // namespace

// ---- Insertion and placement

ZORVA_API int32_t pdfInsertRawImage(void* pdf, const uint8_t* buffer, int32_t bitsPerPixel,
                                    int32_t components, int32_t imgWidth, int32_t imgHeight, double x,
                                    double y, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return InsertRaw(doc, "InsertRawImage", buffer, bitsPerPixel, components, imgWidth, imgHeight, x, y,
                         width, height);
    });
}

ZORVA_API int32_t pdfInsertRawImageEx(void* pdf, const ZorvaRawImageRecord* image, double x, double y,
                                      double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "InsertRawImageEx";
        // structSize is tested before any other field is used, because a record of another size
        // may have its fields elsewhere or end too early. The || keeps a null pointer from being
        // read.
        if (!image || image->structSize != kRawRecordSize)
            return Refused(0, Refuse(doc, kErrInvalidValue, kErrClassArgument, op,
                                     "The raw image record must be 64 bytes!"));
        // The record gives bits per component, while InsertRaw wants bits per pixel: 8 bits with 3
        // components give 24. Both factors come from the host, and a product such as 65536 times
        // 65536 does not fit in 32 bits, so the multiplication can fail and is then refused.
        const std::optional<int32_t> bitsPerPixel = TryMul(image->bitsPerComponent, image->components);
        if (!bitsPerPixel) return Refused(0, RefuseInvalid(doc, op));
        return InsertRaw(doc, op, image->buffer, *bitsPerPixel, image->components, image->width,
                         image->height, x, y, width, height);
    });
}

// This export and the two narrow ones after it run the same code. They differ only in the name
// that InsertFile picks up from its caller and uses for the operation in a message.
ZORVA_API int32_t pdfInsertImage(void* pdf, const char* path, double x, double y, double width,
                                 double height) {
    return InsertFile(pdf, path, x, y, width, height);
}

ZORVA_API int32_t pdfInsertImageEx(void* pdf, const char* path, double x, double y, double width,
                                   double height) {
    return InsertFile(pdf, path, x, y, width, height);
}

ZORVA_API int32_t pdfInsertImageExA(void* pdf, const char* path, double x, double y, double width,
                                    double height) {
    return InsertFile(pdf, path, x, y, width, height);
}

ZORVA_API int32_t pdfInsertImageExW(void* pdf, const uint16_t* path, double x, double y, double width,
                                    double height) {
    return InsertFile(pdf, path, x, y, width, height);
}

ZORVA_API int32_t pdfInsertImageFromBuffer(void* pdf, const uint8_t* buffer, uint32_t bufSize, double x,
                                           double y, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return InsertBuffer(doc, "InsertImageFromBuffer", buffer, bufSize, x, y, width, height);
    });
}

ZORVA_API int32_t pdfInsertBMPFromBuffer(void* pdf, const uint8_t* buffer, double x, double y, double width,
                                         double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "InsertBMPFromBuffer";
        if (!buffer) return Refused(0, RefuseInvalid(doc, op));
        // The host gives no length: the file header's size field is the only
        // one, and nothing past "BM" is read unless the signature is there.
        if (buffer[0] != 'B' || buffer[1] != 'M')
            return Refused(0, RefuseFile(doc, op, "The buffer does not hold a BMP file!"));
        // Joins bytes 2 to 5 with the lowest byte first, whatever the byte order of the machine.
        // The bytes 36 00 0C 00 (hex) give 0x000C0036, which is 786486: 54 header bytes and 512 x
        // 512 pixels of 3 bytes. Each byte is widened to unsigned first, because a shift by 24
        // could otherwise run into the sign bit of an int.
        const uint32_t size = static_cast<uint32_t>(buffer[2]) | static_cast<uint32_t>(buffer[3]) << 8 |
                              static_cast<uint32_t>(buffer[4]) << 16 | static_cast<uint32_t>(buffer[5]) << 24;
        if (size == 0) return Refused(0, RefuseFile(doc, op, "The BMP file size is 0!"));
        // The field is believed only as far as the header accounts for the
        // bytes, so a lying field cannot send the reader past the buffer.
        uint64_t trusted = 0;
        // Each outcome other than kTrusted returns with its own text, so the insertion below is
        // reached only with a length that was accepted.
        switch (TrustedBmpLength(buffer, size, trusted)) {
            case BmpSpan::kTrusted:
                break;
            case BmpSpan::kShorterThanHeader:
                return Refused(0, RefuseFile(doc, op, "The BMP file size field is smaller than its header!"));
            case BmpSpan::kTooLarge:
                return Refused(0, RefuseFile(doc, op, "The BMP file size field exceeds the size limit!"));
            case BmpSpan::kMismatch:
                return Refused(0, RefuseFile(doc, op, "The BMP file size field does not match its header!"));
        }
        // The length found by the check goes on, not the size field itself. From here the bytes
        // take the same way as any other encoded buffer, including the test for an open page.
        return InsertBuffer(doc, op, buffer, static_cast<size_t>(trusted), x, y, width, height);
    });
}

ZORVA_API int32_t pdfInsertBMPFromHandle(void* pdf, void* bitmap, double x, double y, double width,
                                         double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "InsertBMPFromHandle";
        std::vector<uint8_t> bmp;
        // An empty result counts as a failed conversion too, so InsertBuffer never reports it as
        // an invalid argument. The vector owns the converted bytes and lives until the insertion
        // has returned.
        if (!ViewerHBitmapToBMP(static_cast<int64_t>(reinterpret_cast<intptr_t>(bitmap)), bmp) || bmp.empty())
            return Refused(0, RefusePlatformBitmap(doc, op));
        return InsertBuffer(doc, op, bmp.data(), bmp.size(), x, y, width, height);
    });
}

ZORVA_API int32_t pdfPlaceImage(void* pdf, int32_t image, double x, double y, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "PlaceImage";
        // Draws an image that is already in the table, so nothing is loaded or decoded. The
        // document, the page and the handle are tested one by one to give each its own reason, and
        // a failure after that is reported as a missing page.
        if (!CanDraw(doc, op, x, y, width, height)) return 0;
        if (!Images(doc).FindImageH(image)) return Refused(0, RefuseHandle(doc, op));
        return ApiBool(Images(doc).PlaceImage(image, x, y, width, height) || RefuseNoPage(doc, op));
    });
}

ZORVA_API int32_t pdfAddMaskImage(void* pdf, int32_t image, const uint8_t* mask, uint32_t bufSize,
                                  int32_t bytesPerRow, int32_t bits, int32_t width, int32_t height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "AddMaskImage";
        // No current page is needed, because the mask is added to the stored image and nothing is
        // drawn. The buffer is tested after the handle, and the table then compares the mask's
        // size, bits and rows with the image.
        if (!NeedsDocument(doc, op) || !KnownImage(doc, op, image)) return 0;
        if (!mask) return Refused(0, RefuseInvalid(doc, op));
        return ApiBool(Images(doc).AddMaskToImageH(image, mask, bufSize, bytesPerRow, bits, width, height) ||
                       Refuse(doc, kErrInvalidValue, kErrClassArgument, op,
                              "The mask must have the image's size, 1 or 8 bits and all its rows!"));
    });
}

// ---- Button faces

ZORVA_API int32_t pdfAddButtonImage(void* pdf, uint32_t field, int32_t face, const char*, const char* path) {
    // The unnamed string argument is accepted for the sake of the signature and ignored. This
    // holds for all the button exports that have one.
    return ButtonImageFile(pdf, field, face, path);
}

ZORVA_API int32_t pdfAddButtonImageA(void* pdf, uint32_t field, int32_t face, const char*, const char* path) {
    return ButtonImageFile(pdf, field, face, path);
}

ZORVA_API int32_t pdfAddButtonImageW(void* pdf, uint32_t field, int32_t face, const uint16_t*,
                                     const uint16_t* path) {
    return ButtonImageFile(pdf, field, face, path);
}

ZORVA_API int32_t pdfAddButtonImageEx2(void* pdf, uint32_t field, int32_t face, const char*,
                                       const uint8_t* buffer, uint32_t bufSize) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "AddButtonImageEx2";
        if (!buffer || bufSize == 0) return Refused(0, RefuseInvalid(doc, op));
        // Same order as for files: document and field first, then the image is created. Moving the
        // creation up would leave an unused image in the document whenever the field is unknown.
        if (!NeedsDocument(doc, op) || !KnownField(doc, op, field)) return 0;
        const int32_t image = Images(doc).CreateImageFromBuffer(buffer, bufSize);
        if (image <= 0) return Refused(0, RefuseUndecodable(doc, op));
        return ApiBool(AttachFace(doc, op, field, image, face));
    });
}

ZORVA_API int32_t pdfAddButtonImageEx(void* pdf) {
    return WithDoc(
        pdf, 0, [](TRuzuvAduDoc& doc) { return Refused(0, RefusePlatformBitmap(doc, "AddButtonImageEx")); });
}

// ---- Staged images and the image writer

ZORVA_API int32_t pdfAddImage(void* pdf, int32_t filter, int32_t, const ZorvaImageRecord* image) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "AddImage";
        if (!image) return Refused(0, RefuseInvalid(doc, op));
        ImageOutput& output = Output(doc);
        // An open writer takes precedence over the document. In this mode no document has to be
        // open, the filter argument has no effect and the image does not enter the image table.
        if (output.imageWriterOpen) {
            // Frames the writer cannot convert are left out; the call succeeds.
            output.AddImageWriterFrame(image->buffer, image->bufSize, image->width, image->height,
                                       image->bitsPerPixel, image->components, image->bytesPerRow,
                                       image->palette, image->paletteCount, image->invertBits != 0);
            return -1;
        }
        if (!NeedsDocument(doc, op)) return 0;
        // The component count is a divisor further down, so 0 has to be stopped here. A negative
        // count is refused with it.
        if (!image->buffer || image->components <= 0) return Refused(0, RefuseInvalid(doc, op));
        // The entry takes the document's filter when it is made: lend it the
        // caller's for this one image, and give the setting back whatever happens.
        struct FilterLoan {
            TRuzuvAduDoc& doc;
            int32_t saved;
            ~FilterLoan() { doc.settings.compressionFilter = saved; }
        } loan{doc, doc.settings.compressionFilter};
        // The loan is set up before this assignment, because it has to save the old value. Its
        // destructor runs on every way out of the lambda, including an exception from
        // AddRawImageH, so the caller's filter never leaks into later images.
        doc.settings.compressionFilter = filter;
        const int32_t handle =
            Images(doc).AddRawImageH(image->buffer, image->bufSize, image->width, image->height,
                                     image->bitsPerPixel / image->components, image->components);
        // The host gets -1 for success and not the new handle. pdfGetImageHandle with a null image
        // object gives the handle of the last image.
        if (handle > 0) return -1;
        return Refused(0,
                       Refuse(doc, kErrInvalidValue, kErrClassArgument, op,
                              "Images need 8 bits per component, 1, 3 or 4 components and all their bytes!"));
    });
}

ZORVA_API int32_t pdfAddRasImage(void* pdf, void* rasterizer) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "AddRasImage";
        ImageOutput& output = Output(doc);
        // Unlike pdfAddImage, this export has no second mode: pixels of a rasterizer go only to
        // the image writer. The test comes before the rasterizer is resolved, so a missing writer
        // is the first reason told.
        if (!output.imageWriterOpen)
            return Refused(0,
                           Refuse(doc, kNoImageInMemory, kErrClassState, op,
                                  "No image in memory! You must call CreateImage() before this function!"));
        EnsureRenderer();
        RasterizerPixels ras;
        if (!ResolveRasterizer(rasterizer, ras)) return Refused(0, RefuseHandle(doc, op));
        if (!ras.buffer || ras.width <= 0 || ras.height <= 0)
            return Refused(0, Refuse(doc, kErrGeneral, kErrClassState, op, "The rasterizer holds no image!"));
        // A negative stride still gives a positive row length: -2400 becomes 2400. A stride of 0
        // means packed rows of 3 bytes per pixel, so a width of 800 gives 2400 as well. The value
        // is widened to 64 bits before std::abs, since the smallest 32-bit number has no positive
        // counterpart in 32 bits.
        const int64_t rowBytes = ras.stride != 0 ? std::abs(int64_t{ras.stride}) : int64_t{ras.width} * 3;
        // The buffer size is the row length times the height, for example 2400 x 600 = 1440000
        // bytes, multiplied with an overflow check. The frame is described as 24 bits in 3
        // components, without a palette and not inverted.
        output.AddImageWriterFrame(ras.buffer, CheckedMul<uint64_t>(rowBytes, ras.height), ras.width,
                                   ras.height, 24, 3, rowBytes, nullptr, 0, false);
        return -1;
    });
}

ZORVA_API int32_t pdfCloseImage(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "CloseImage";
        ImageOutput& output = Output(doc);
        // Mirrors the choice in pdfAddImage: an open writer is finished first and its frames
        // become the TIFF file. Only without a writer does the call close the image staged in the
        // document, so a host that uses both has to call it twice.
        if (output.imageWriterOpen) {
            std::string why;
            return ApiBool(output.CloseImageWriterToTIFF(&why) || RefuseFile(doc, op, why));
        }
        return ApiBool(Images(doc).CloseStagedImage() ||
                       Refuse(doc, kErrGeneral, kErrClassState, op, "No image is staged!"));
    });
}

ZORVA_API int32_t pdfCreateImageA(void* pdf, const char* path) { return CreateImage(pdf, path); }

ZORVA_API int32_t pdfCreateImageW(void* pdf, const uint16_t* path) { return CreateImage(pdf, path); }

// ---- Image records and image objects

ZORVA_API void* pdfCreateImageObj(void* pdf, int32_t image) {
    return WithDoc(pdf, static_cast<void*>(nullptr), [&](TRuzuvAduDoc& doc) -> void* {
        ImageInfoOut info;
        if (!Images(doc).GetImageObjByHandle(image, info))
            return Refused(nullptr, RefuseHandle(doc, "CreateImageObj"));
        // The object is a snapshot. Its values and bytes are copied, so replacing the image or
        // changing its interpolation later does not show up in the object, and changes to the
        // object do not reach the image.
        auto object = std::make_unique<ZorvaImageObj>();
        object->handle = image;
        object->width = info.width;
        object->height = info.height;
        object->components = info.components;
        // Guards the division: an image without a component count keeps its pixel depth as it is.
        // Otherwise 24 bits with 3 components are stored as 8, and pdfGetImageObjEx multiplies
        // them back to 24.
        object->bitsPerComponent = info.components ? info.bitsPerPixel / info.components : info.bitsPerPixel;
        // Of the filter only this one fact is kept. pdfGetImageObjEx turns it back into 4 or 0, so
        // any other filter number of the image is not visible through the object.
        object->jpegPassThrough = info.filter == 4;
        object->interpolate = info.interpolate;
        object->dpiX = info.dpiX;
        object->dpiY = info.dpiY;
        if (info.buffer && info.bufferSize)
            object->bytes.assign(reinterpret_cast<const char*>(info.buffer), info.bufferSize);
        auto& list = Images(doc).imageObjects;
        // The document's list takes ownership and the local pointer is empty afterwards, so the
        // handle has to be fetched from the list. The object lives as long as its entry in that
        // list.
        list.push_back(std::move(object));
        return list.back()->Handle();
    });
}

ZORVA_API const uint8_t* pdfGetImageBuffer(void* pdf, uint32_t* bufSize) {
    return WithDoc(pdf, static_cast<const uint8_t*>(nullptr), [&](TRuzuvAduDoc& doc) -> const uint8_t* {
        constexpr std::string_view op = "GetImageBuffer";
        if (!bufSize) return Refused(nullptr, RefuseInvalid(doc, op));
        uint32_t size = 0;
        // The size is handed out before the result is judged, so the host's variable is set on
        // failure too. The returned pointer belongs to the image table and is not the host's to
        // free.
        const uint8_t* bytes = Images(doc).GetImageBufferLast(size);
        *bufSize = size;
        if (bytes) return bytes;
        // The table gives the same null for two situations. Looking at the image list afterwards
        // separates a document without images from a last image that has no data.
        return Refused(nullptr, Refuse(doc, kErrGeneral, kErrClassState, op,
                                       Images(doc).images.empty() ? "The document has no images!"
                                                                  : "The last image has no bytes!"));
    });
}

ZORVA_API int32_t pdfGetImageCount(void* pdf, const char* path) { return CountFile(pdf, path); }
ZORVA_API int32_t pdfGetImageCountA(void* pdf, const char* path) { return CountFile(pdf, path); }
ZORVA_API int32_t pdfGetImageCountW(void* pdf, const uint16_t* path) { return CountFile(pdf, path); }

ZORVA_API int32_t pdfGetImageCountEx(void* pdf, const uint8_t* buffer, uint32_t bufSize) {
    return WithOptionalDoc(pdf, 0, [&](TRuzuvAduDoc* doc) {
        constexpr std::string_view op = "GetImageCountEx";
        // As with the file variants, the document is only used for the reason. A caller without
        // one gets the count or a silent 0.
        if (!buffer || bufSize == 0)
            return Tell(doc, 0, kErrInvalidValue, kErrClassArgument, op, "Invalid value!");
        if (const int32_t n = ApiCountImages(buffer, bufSize)) return n;
        return Tell(doc, 0, 0, kErrClassFile, op, "The buffer does not hold an image file!");
    });
}

ZORVA_API int32_t pdfGetImageWidth(void* pdf, int32_t image) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // A width of 0 doubles as the sign for not found, so it is reported as an invalid handle.
        // pdfGetImageHeight treats the height in the same way.
        if (const int32_t w = Images(doc).GetImageWidthH(image)) return w;
        return Refused(0, RefuseHandle(doc, "GetImageWidth"));
    });
}

ZORVA_API int32_t pdfGetImageHeight(void* pdf, int32_t image) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (const int32_t h = Images(doc).GetImageHeightH(image)) return h;
        return Refused(0, RefuseHandle(doc, "GetImageHeight"));
    });
}

ZORVA_API int32_t pdfGetImageObj(void* pdf, int32_t image, int32_t, ZorvaImageRecord* out) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "GetImageObj";
        if (!out) return Refused(0, RefuseInvalid(doc, op));
        ImageInfoOut info;
        // The record is written only after the image was found, so a refused call leaves the
        // host's record alone. The buffer pointer is handed over as the table gave it, without a
        // copy.
        if (!Images(doc).GetImageObjByHandle(image, info)) return Refused(0, RefuseHandle(doc, op));
        FillFromInfo(doc, info, *out);
        return -1;
    });
}

ZORVA_API int32_t pdfGetImageObjEx(void* pdf, void* imageObj, int32_t flags, ZorvaImageRecord* out) {
    return WithOptionalDoc(pdf, 0, [&](TRuzuvAduDoc* doc) {
        constexpr std::string_view op = "GetImageObjEx";
        // All the data comes from the object, and the document serves only to receive a reason.
        // The host can therefore pass a null document and still get a filled record.
        const ZorvaImageObj* object = ResolveHandleAs<ZorvaImageObj>(imageObj);
        if (!object) return Tell(doc, 0, kErrInvalidHandle, kErrClassArgument, op, "Invalid handle!");
        if (!out) return Tell(doc, 0, kErrInvalidValue, kErrClassArgument, op, "Invalid value!");
        // Also settles what happens without data: if the flag suppresses the buffer or the object
        // has no bytes, buffer stays null and bufSize stays 0. pdfGetImageObj differs here and
        // hands out a readable pointer even for an empty image.
        std::memset(out, 0, sizeof *out);
        out->width = object->width;
        out->height = object->height;
        out->components = object->components;
        out->bitsPerPixel = object->components * object->bitsPerComponent;
        out->colorSpace = ColorSpaceOf(object->components);
        out->interpolate = object->interpolate ? -1 : 0;
        out->dpiX = object->dpiX;
        out->dpiY = object->dpiY;
        out->filter = out->filterOrig = object->jpegPassThrough ? 4 : 0;
        // The flag lets a host read the measures without the data. When the buffer is given, it
        // points into the object's own bytes, so it is valid only while the object exists and its
        // bytes are unchanged.
        if (!(flags & ZORVA_IMAGEOBJ_NO_BUFFER) && !object->bytes.empty()) {
            out->buffer = Bytes(object->bytes);
            out->bufSize = static_cast<uint32_t>(object->bytes.size());
        }
        return -1;
    });
}

ZORVA_API int32_t pdfGetImageHandle(void* pdf, void* imageObj) {
    return Guarded(-1, [&] {
        // Lookups that find nothing answer -1 and say nothing.
        if (imageObj) {
            // A given image object decides the result alone: if it cannot be resolved the answer
            // is -1, without falling back to the document. Only a null object asks for the
            // document's last image.
            const ZorvaImageObj* object = ResolveHandleAs<ZorvaImageObj>(imageObj);
            return object ? object->handle : -1;
        }
        TRuzuvAduDoc* doc = ResolveHandleAs<TRuzuvAduDoc>(pdf);
        return doc ? Images(*doc).GetLastImageHandle() : -1;
    });
}

ZORVA_API int32_t pdfSetUseImageInterpolation(void* pdf, int32_t image, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Any non-zero value switches interpolation on, so both 1 and -1 work. The only failure
        // left is an image that is not found, which is why the reason is always the handle.
        return ApiBool(Images(doc).SetImageInterpolation(image, value != 0) ||
                       RefuseHandle(doc, "SetUseImageInterpolation"));
    });
}

ZORVA_API int32_t pdfSetUseImageInterpolationEx(void* imageObj, int32_t value) {
    return WithObject<ZorvaImageObj>(imageObj, 0, [&](ZorvaImageObj& object) {
        // Changes the object's copy of the setting and nothing in the document's image table. The
        // new value appears when the object is read with pdfGetImageObjEx.
        object.interpolate = value != 0;
        return -1;
    });
}

// ---- Replacement

ZORVA_API int32_t pdfReplaceImageEx(void* pdf, void*, const uint8_t* buffer, uint32_t bufSize,
                                    int32_t image) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "ReplaceImageEx";
        if (!buffer || bufSize == 0) return Refused(0, RefuseInvalid(doc, op));
        // The checks come before the bytes are decoded, so a failure of the replacement itself can
        // be reported as a buffer that cannot be loaded. The unnamed pointer argument is ignored.
        if (!NeedsDocument(doc, op) || !KnownImage(doc, op, image)) return 0;
        return ApiBool(Images(doc).ReplaceImageBufH(image, buffer, bufSize) || RefuseUndecodable(doc, op));
    });
}

ZORVA_API int32_t pdfReplaceImageA(void* pdf, void*, const char* path, int32_t image) {
    return ReplaceFile(pdf, path, image);
}

ZORVA_API int32_t pdfReplaceImageW(void* pdf, void*, const uint16_t* path, int32_t image) {
    return ReplaceFile(pdf, path, image);
}

// ---- Format and resolution queries

ZORVA_API int32_t pdfReadImageFormat(void* pdf, const char* path, int32_t* width, int32_t* height,
                                     int32_t* bitsPerPixel, int32_t* decoded) {
    return ReadFormatFile(pdf, path, 0, false, width, height, bitsPerPixel, decoded);
}

ZORVA_API int32_t pdfReadImageFormatA(void* pdf, const char* path, int32_t* width, int32_t* height,
                                      int32_t* bitsPerPixel, int32_t* decoded) {
    return ReadFormatFile(pdf, path, 0, false, width, height, bitsPerPixel, decoded);
}

ZORVA_API int32_t pdfReadImageFormatW(void* pdf, const uint16_t* path, int32_t* width, int32_t* height,
                                      int32_t* bitsPerPixel, int32_t* decoded) {
    return ReadFormatFile(pdf, path, 0, false, width, height, bitsPerPixel, decoded);
}

ZORVA_API int32_t pdfReadImageFormat2(void* pdf, const char* path, int32_t index, int32_t* width,
                                      int32_t* height, int32_t* bitsPerPixel, int32_t* decoded) {
    // Passing true makes index count. This is what separates the variants with a 2 in their name
    // from the plain ones, which cannot choose a frame.
    return ReadFormatFile(pdf, path, index, true, width, height, bitsPerPixel, decoded);
}

ZORVA_API int32_t pdfReadImageFormat2A(void* pdf, const char* path, int32_t index, int32_t* width,
                                       int32_t* height, int32_t* bitsPerPixel, int32_t* decoded) {
    return ReadFormatFile(pdf, path, index, true, width, height, bitsPerPixel, decoded);
}

ZORVA_API int32_t pdfReadImageFormat2W(void* pdf, const uint16_t* path, int32_t index, int32_t* width,
                                       int32_t* height, int32_t* bitsPerPixel, int32_t* decoded) {
    return ReadFormatFile(pdf, path, index, true, width, height, bitsPerPixel, decoded);
}

ZORVA_API int32_t pdfReadImageFormatFromBuffer(void* pdf, const uint8_t* buffer, uint32_t bufSize, int32_t,
                                               int32_t* width, int32_t* height, int32_t* bitsPerPixel,
                                               int32_t* decoded) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The first condition stands in for the path test of the file variants: a null or empty
        // buffer is refused as an invalid value before the reader runs. The unnamed number after
        // the size has no effect.
        return ReadFormat(doc, "ReadImageFormatFromBuffer", buffer && bufSize > 0, width, height,
                          bitsPerPixel, decoded, "Cannot load image from buffer!",
                          [&](int32_t& w, int32_t& h, int32_t& bpp, int32_t& dec) {
                              return ReadImageFormatFromBufH(buffer, bufSize, w, h, bpp, dec);
                          });
    });
}

ZORVA_API int32_t pdfReadImageFormatEx(void* pdf) {
    return WithDoc(
        pdf, 0, [](TRuzuvAduDoc& doc) { return Refused(0, RefusePlatformBitmap(doc, "ReadImageFormatEx")); });
}

ZORVA_API int32_t pdfReadImageResolution(void* pdf, const char* path, int32_t, int32_t* dpiX, int32_t* dpiY) {
    return ResolutionFile(pdf, path, dpiX, dpiY);
}

ZORVA_API int32_t pdfReadImageResolutionA(void* pdf, const char* path, int32_t, int32_t* dpiX,
                                          int32_t* dpiY) {
    return ResolutionFile(pdf, path, dpiX, dpiY);
}

ZORVA_API int32_t pdfReadImageResolutionW(void* pdf, const uint16_t* path, int32_t, int32_t* dpiX,
                                          int32_t* dpiY) {
    return ResolutionFile(pdf, path, dpiX, dpiY);
}

ZORVA_API int32_t pdfReadImageResolutionEx(void* pdf, const uint8_t* buffer, uint32_t bufSize, int32_t,
                                           int32_t* dpiX, int32_t* dpiY) {
    return WithOptionalDoc(pdf, 0, [&](TRuzuvAduDoc* doc) {
        constexpr std::string_view op = "ReadImageResolutionEx";
        // Runs before the buffer is examined, so the outputs are 0 even after a null buffer. When
        // one of the output pointers is missing, the refusal has been told inside.
        if (!ResolutionOutputs(doc, op, dpiX, dpiY)) return 0;
        if (!buffer || bufSize == 0)
            return Tell(doc, 0, kErrInvalidValue, kErrClassArgument, op, "Invalid value!");
        // The bytes are copied into a string so that files and buffers share one routine. The copy
        // lasts until the end of the statement, and the host's buffer is not needed afterwards.
        return ResolutionOf(doc, op, std::string(reinterpret_cast<const char*>(buffer), bufSize), dpiX, dpiY);
    });
}

// ---- Page rendering, text recognition and image files

ZORVA_API int32_t pdfRenderPageToImageA(void* pdf, int32_t pageNum, const char* path, uint32_t resolution,
                                        int32_t pixelWidth, int32_t pixelHeight, int32_t, int32_t,
                                        int32_t compression, int32_t format) {
    // The two unnamed numbers between the pixel size and the compression are ignored. The same is
    // true of the wide variant.
    return RenderPageToImage(pdf, pageNum, path, resolution, pixelWidth, pixelHeight, compression, format);
}

ZORVA_API int32_t pdfRenderPageToImageW(void* pdf, int32_t pageNum, const uint16_t* path, uint32_t resolution,
                                        int32_t pixelWidth, int32_t pixelHeight, int32_t, int32_t,
                                        int32_t compression, int32_t format) {
    return RenderPageToImage(pdf, pageNum, path, resolution, pixelWidth, pixelHeight, compression, format);
}

ZORVA_API const char* pdfOCRImageA(void* pdf, const char* imagePath, const char* language) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) -> const char* {
        constexpr std::string_view op = "OCRImage";
        if (!HasText(imagePath)) return Refused(nullptr, RefuseEmpty(doc, op));
        ImageOutput& output = Output(doc);
        std::string why;
        // The engine's own reason is preferred, and the general text is used only when it gave
        // none. A failed run and a run that found nothing are kept apart by the test that follows.
        if (!output.OCRImageToText(NarrowText(imagePath), NarrowText(language), &why))
            return Refused(nullptr, RefuseFile(doc, op, why.empty() ? "Text recognition failed!" : why));
        if (output.ocrText.empty())
            return Refused(nullptr, RefuseFile(doc, op, "The engine recognised no text!"));
        // The text stays in the document's output part, and the host gets a pointer into it. It is
        // valid until that text changes, for instance with the next recognition, so the host has
        // to copy what it wants to keep. A non-null result is never an empty string.
        return output.ocrText.c_str();
    });
}

ZORVA_API int32_t pdfOCRImageToPDFA(void* pdf, const char* imagePath, const char* outPDF,
                                    const char* language) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "OCRImageToPDF";
        // Both the image and the target need a name, and a missing one gives the same reason for
        // either. The language is passed on without a test.
        if (!HasText(imagePath) || !HasText(outPDF)) return Refused(0, RefuseEmpty(doc, op));
        std::string why;
        return ApiBool(Output(doc).OCRImageToPDF(NarrowText(imagePath), NarrowText(outPDF),
                                                 NarrowText(language), &why) ||
                       RefuseFile(doc, op, why.empty() ? "Text recognition failed!" : why));
    });
}

ZORVA_API int32_t pdfSaveImageToFile(void* pdf, const char* path) { return SaveSelectedImage(pdf, path); }

ZORVA_API int32_t pdfSaveImageToFileA(void* pdf, const char* path) { return SaveSelectedImage(pdf, path); }

ZORVA_API int32_t pdfSaveImageToFileW(void* pdf, const uint16_t* path) {
    return SaveSelectedImage(pdf, path);
}

ZORVA_API int32_t pdfSaveImageListItemDataToFile(void* pdf, void*, int32_t index, int32_t, const char* path) {
    return SaveListItem(pdf, index, path);
}

ZORVA_API int32_t pdfSaveImageListItemDataToFileA(void* pdf, void*, int32_t index, int32_t,
                                                  const char* path) {
    return SaveListItem(pdf, index, path);
}

ZORVA_API int32_t pdfSaveImageListItemDataToFileW(void* pdf, void*, int32_t index, int32_t,
                                                  const uint16_t* path) {
    return SaveListItem(pdf, index, path);
}

// ---- The selected image

ZORVA_API const uint8_t* pdfSaveImageToString(void* pdf) {
    return WithDoc(pdf, static_cast<const uint8_t*>(nullptr), [](TRuzuvAduDoc& doc) -> const uint8_t* {
        constexpr std::string_view op = "SaveImageToString";
        const int32_t index = SelectedIndex(doc, op);
        if (index < 0) return nullptr;
        int32_t width = 0, height = 0, components = 0;
        bool passThrough = false;
        std::string bytes;
        // The function fills the measures as well, but only the bytes are used here. index is
        // already 0-based and within the list, so a failure can be reported as missing data.
        if (!Images(doc).GetImageData(index, width, height, components, passThrough, bytes))
            return Refused(nullptr,
                           Refuse(doc, kErrGeneral, kErrClassState, op, "The selected image has no bytes!"));
        // The local string would end with this lambda, so its content is moved into the document's
        // result slot before a pointer is taken. The host's pointer is valid until something else
        // is stored in that slot.
        doc.results.ansi = std::move(bytes);
        return Bytes(doc.results.ansi);
    });
}

ZORVA_API int32_t pdfReverseImage(void* pdf, int32_t reset) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "ReverseImage";
        const int32_t index = SelectedIndex(doc, op);
        if (index < 0) return 0;
        // Goes through ApiBool1 and not the ApiBool used by most exports here, so the two must not
        // be swapped without looking at the value hosts expect. A non-zero reset is passed to the
        // table as true.
        return ApiBool1(Images(doc).ReverseImageData(index, reset != 0) ||
                        Refuse(doc, kErrInvalidValue, kErrClassArgument, op,
                               "Only decoded images with 1 or 8 bits per component can be reversed!"));
    });
}
