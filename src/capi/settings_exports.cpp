// Settings, information and table-size exports.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "capi/export_frame.h"
#include "capi/handleless_errors.h"
#include "capi/text_checks.h"
#include "document/doc_info.h"
#include "document/doc_settings.h"
#include "document/embedded_files.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "document/page_extras.h"
#include "document/save_encryption.h"
#include "document/structure.h"
#include "document/viewports.h"
#include "images/image_table.h"
#include "save/conformance.h"
#include "save/output_intents.h"
#include "text/decorations.h"
#include "zorva/pdf.h"

using namespace zorva;

// Host programs read these records by offset, so a size or field position that changes must fail
// the build here and not at run time in the host.
static_assert(sizeof(ZorvaOutputIntent) == 104 && offsetof(ZorvaOutputIntent, kind) == 40 &&
              offsetof(ZorvaOutputIntent, identifier) == 64);
// The 12 bytes from pageRanges at 16 to printScalingNone at 28 leave room for an 8-byte pointer
// and one 4-byte field, so these numbers belong to a 64-bit build.
static_assert(sizeof(ZorvaPrintSettings) == 72 && offsetof(ZorvaPrintSettings, pageRanges) == 16 &&
              offsetof(ZorvaPrintSettings, printScalingNone) == 28);

namespace {

// Host box codes: 0 art, 1 bleed, 2 crop, 3 trim, anything else the media box.
int32_t BoxOfCode(int32_t code) {
    // The array order is the host's code order and must not be rearranged: code 2 picks kCropBox.
    // The range test runs before the indexing, so -1 or 4 never reaches the array and gives 0, the
    // media box.
    static const int32_t kBoxes[] = {kArtBox, kBleedBox, kCropBox, kTrimBox};
    return code >= 0 && code <= 3 ? kBoxes[code] : 0;
}

// Runs the body and then reports -1 whatever the body did; a value the body returns is dropped. It
// therefore suits only calls with nothing to refuse. An export that can refuse its input calls
// WithDoc itself and picks its own result.
template <class Body>
int32_t Setter(void* pdf, Body&& body) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        body(doc);
        return -1;
    });
}

// Same as Setter except that success is 1 instead of -1. The success value is visible to hosts, so
// moving an export from one helper to the other changes what a host that compares the exact number
// sees.
template <class Body>
int32_t Setter1(void* pdf, Body&& body) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        body(doc);
        return 1;
    });
}

// The cast is what lets bodies return size_t table sizes, enums or plain integers alike; the
// narrowing to 32 bits happens in this one place.
template <class Body>
int32_t Getter(void* pdf, Body&& body) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return static_cast<int32_t>(body(doc)); });
}

// Only the pointer type changes. No text is copied, so the result lives exactly as long as the
// string it came from, and a null pointer stays null.
const uint16_t* Host16(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// One body serves both the 8-bit and the 16-bit export; the type of mode selects the NarrowText
// overload. The right side of the || runs only when SetTabsMode returns false, so a reason is
// recorded only on failure.
template <class C>
int32_t SetTabOrder(void* pdf, const C* mode) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(doc.Part<DocSetup>().SetTabsMode(NarrowText(mode)) ||
                        RefuseInvalid(doc, "SetTabOrderMode"));
    });
}

// Both forms write the one wide baseURL field, so the later call wins whichever form it used.
template <class C>
int32_t SetBaseURL(void* pdf, const C* url) {
    return Setter1(pdf,
                   [&](TRuzuvAduDoc& doc) { doc.Part<DocSetup>().hostSettings.baseURL = WideText(url); });
}

// Unlike the base URL, the file name is kept as UTF-8, whichever form supplied it.
template <class C>
int32_t SetCairo(void* pdf, const C* name) {
    return Setter1(
        pdf, [&](TRuzuvAduDoc& doc) { doc.Part<DocSetup>().hostSettings.cairoFileName = Utf8Text(name); });
}

template <class C>
int32_t SetPdfium(void* pdf, const C* name) {
    return Setter1(
        pdf, [&](TRuzuvAduDoc& doc) { doc.Part<DocSetup>().hostSettings.pdfiumFileName = Utf8Text(name); });
}

// Information values: bytes when all fit, else PDF text; 8-bit text reads
// as Windows-1252 like every A form.
std::string InfoText(const char* text) { return InfoValueFromU16(WideText(text)); }
// Wide input passes through ValidUtf16 before it is stored. Both overloads end in
// InfoValueFromU16, so the choice between bytes and PDF text depends on the characters and not on
// which export was called.
std::string InfoText(const uint16_t* text) { return InfoValueFromU16(ValidUtf16(U16FromHost(text))); }

template <class C>
int32_t SetDocInfo(void* pdf, int32_t key, const C* value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The null test comes before the open-document test, so a null value is reported as such
        // even when no document is open.
        if (!value)
            return ApiBool(Refuse(doc, kErrNullString, kErrClassArgument, "SetDocInfo",
                                  "String length or value cannot be null!"));
        if (!CheckOpenDocument(doc, "SetDocInfo")) return 0;
        return ApiBool(doc.Part<DocInformation>().SetDocInfo(key, InfoText(value)));
    });
}

// The name stays 8-bit in both the A and the W form; only the value changes its character type.
template <class C>
int32_t SetDocInfoEx(void* pdf, int32_t key, const char* name, const C* value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!CheckOpenDocument(doc, "SetDocInfoEx")) return 0;
        return ApiBool(doc.Part<DocInformation>().SetDocInfoEx(key, BytesFromHost(name), InfoText(value)));
    });
}

template <class C>
int32_t SetWatermarkText(void* pdf, const C* text, int32_t color, double fontSize, double angle,
                         double opacity) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The three numbers are checked before anything is stored, so a refused call leaves an
        // earlier watermark as it was.
        if (!CheckTextNumbers(doc, "SetWatermarkText", fontSize, angle, opacity)) return 0;
        // The colour is a bit pattern: every value passes as it is.
        doc.Part<Decorations>().SetWatermarkTextH(DrawnText(text), static_cast<uint32_t>(color), fontSize,
                                                  angle, opacity);
        return -1;
    });
}

// The number from ClearFileListH is returned as it is, without being folded into a yes-or-no
// result.
template <class C>
int32_t ClearFileList(void* pdf, const C* list) {
    return WithDoc(
        pdf, 0, [&](TRuzuvAduDoc& doc) { return doc.Part<Attachments>().ClearFileListH(NarrowText(list)); });
}

// Copying bytes avoids any demand on the alignment of record + offset and any aliasing trouble.
// The size of T decides how many bytes are overwritten, so T must match the field's width:
// Put<int32_t> at offset 8 fills bytes 8 to 11.
template <class T>
void Put(void* record, size_t offset, T value) {
    std::memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}

}  // namespace

// ---- Page geometry and viewer settings

ZORVA_API int32_t pdfSetPageFormat(void* pdf, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // When the setter returns false, the || goes on to RefuseInvalid, which records the
        // reason, and ApiBool turns the combined answer into the host's result.
        return ApiBool(doc.Part<DocSetup>().SetPageFormat(value) || RefuseInvalid(doc, "SetPageFormat"));
    });
}

// Box corners reach the file as they are: each must be a number it can hold.
ZORVA_API int32_t pdfSetBBox(void* pdf, int32_t boxType, double x1, double y1, double x2, double y2) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!CheckTextNumbers(doc, "SetBBox", x1, y1, x2, y2)) return 0;
        const int32_t box = BoxOfCode(boxType);
        // The media box may be set with no current page; the other four need one. The test uses
        // the mapped box, so an unknown code such as 9 is treated as the media box here too.
        if (box != 0 && !doc.CurrentPagePtr()) return ApiBool(RefuseNoPage(doc, "SetBBox"));
        return ApiBool(doc.Part<DocSetup>().SetPageBBox(box, x1, y1, x2, y2) || RefuseNoPage(doc, "SetBBox"));
    });
}

ZORVA_API int32_t pdfGetBBox(void* pdf, int32_t boxType, double* bbox) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The caller must provide room for four doubles; only a null pointer can be detected.
        if (!bbox) return ApiBool(RefuseInvalid(doc, "GetBBox"));
        // Reading needs a current page even for the media box, which pdfSetBBox lets through
        // without one.
        if (!doc.CurrentPagePtr()) return ApiBool(RefuseNoPage(doc, "GetBBox"));
        if (doc.Part<DocSetup>().GetCurrentPageBBox(BoxOfCode(boxType), &bbox[0], &bbox[1], &bbox[2],
                                                    &bbox[3]))
            return -1;
        return ApiBool(Refuse(doc, kErrInvalidValue, kErrClassArgument, "GetBBox", "The box is not set!"));
    });
}

ZORVA_API int32_t pdfSetOrientation(void* pdf, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The remainder keeps the sign of the dividend, so -90 % 90 is 0 and negative quarter
        // turns pass. Accepted are the multiples of 90 from -270 to 360; 45 fails the remainder
        // test, and 450 and -360 fail the range.
        if (value % 90 != 0 || value < -270 || value > 360)
            return ApiBool(RefuseInvalid(doc, "SetOrientation"));
        return ApiBool(doc.Part<DocSetup>().SetPageOrient(value));
    });
}

ZORVA_API int32_t pdfGetOrientation(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) {
        // A current page answers with its own normalized rotation; without one the document
        // default is returned as it is stored.
        const TRuzuvAduPage* page = doc.CurrentPagePtr();
        return page ? page->NormalizedRotation() : doc.settings.defaultOrientation;
    });
}

ZORVA_API int32_t pdfSetViewerPreferences(void* pdf, int32_t value) {
    return Setter(pdf, [&](TRuzuvAduDoc& doc) { doc.Part<DocSetup>().SetViewerPreferences(value); });
}

ZORVA_API int32_t pdfGetViewerPreferences(void* pdf, int32_t* preference, int32_t* addVal) {
    // This getter runs under Setter because its values travel through the two pointers; the return
    // value only reports success.
    return Setter(pdf,
                  [&](TRuzuvAduDoc& doc) { doc.Part<DocSetup>().GetViewerPreferences(preference, addVal); });
}

ZORVA_API int32_t pdfSetPageLayout(void* pdf, int32_t layout) {
    return Setter(pdf, [&](TRuzuvAduDoc& doc) { doc.Part<DocSetup>().SetPageLayout(layout); });
}

ZORVA_API int32_t pdfGetPageLayout(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.settings.pageLayout; });
}

ZORVA_API int32_t pdfSetPageMode(void* pdf, int32_t mode) {
    return Setter(pdf, [&](TRuzuvAduDoc& doc) { doc.Part<DocSetup>().SetPageMode(mode); });
}

ZORVA_API int32_t pdfGetPageMode(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.settings.pageMode; });
}

ZORVA_API int32_t pdfSetResolution(void* pdf, int32_t value) {
    return Setter(
        pdf, [&](TRuzuvAduDoc& doc) { doc.Part<DocSetup>().SetResolution(CheckedCast<uint32_t>(value)); });
}

ZORVA_API int32_t pdfGetResolution(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.settings.resolution; });
}

ZORVA_API int32_t pdfSetUseTransparency(void* pdf, int32_t value) {
    // Any non-zero value counts as true, so hosts that pass 1 and hosts that pass -1 get the same
    // setting.
    return Setter(pdf, [&](TRuzuvAduDoc& doc) { doc.Part<DocSetup>().SetUseTransparency(value != 0); });
}

ZORVA_API int32_t pdfGetUseTransparency(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return ApiBool(doc.settings.useTransparency); });
}

// A unit of 0 or less keeps the current one; a unit no file can hold is refused.
ZORVA_API int32_t pdfSetUserUnit(void* pdf, float value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // This check has to come before the sign test: a NaN is not greater than 0, so without it
        // a NaN would be skipped below and reported as success.
        if (!CheckTextNumbers(doc, "SetUserUnit", static_cast<double>(value))) return 0;
        // A value such as -2 leaves the unit alone, and the call still returns -1.
        if (value > 0) doc.misc.userUnit = value;
        return -1;
    });
}

ZORVA_API float pdfGetUserUnit(void* pdf) {
    return WithDoc(pdf, 0.0f, [](TRuzuvAduDoc& doc) { return static_cast<float>(doc.misc.userUnit); });
}

ZORVA_API void pdfSetTrapped(void* pdf, int32_t value) {
    WithDocVoid(pdf, [&](TRuzuvAduDoc& doc) {
        doc.settings.trapped = value != 0;
        // trappedSet records that the host made a choice. Without it, an explicit false could not
        // be told from a document where the flag was never set.
        doc.Part<DocSetup>().hostSettings.trappedSet = true;
    });
}

ZORVA_API int32_t pdfGetTrapped(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return ApiBool(doc.settings.trapped); });
}

ZORVA_API int32_t pdfSetLanguage(void* pdf, const char* isoTag) {
    // The tag is stored as given; its form is not checked here.
    return Setter(pdf, [&](TRuzuvAduDoc& doc) { doc.settings.language = BytesFromHost(isoTag); });
}

ZORVA_API const char* pdfGetLanguage(void* pdf) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [](TRuzuvAduDoc& doc) -> const char* {
        // The pointer goes straight into the document's own string, so it is good only until the
        // language is set again or the document goes away. An unset language is reported as null,
        // not as an empty string.
        return doc.settings.language.empty() ? nullptr : doc.settings.language.c_str();
    });
}

ZORVA_API int32_t pdfSetTabOrderModeA(void* pdf, const char* mode) { return SetTabOrder(pdf, mode); }

ZORVA_API int32_t pdfSetTabOrderModeW(void* pdf, const uint16_t* mode) { return SetTabOrder(pdf, mode); }

// A name without a suffix means the 8-bit form and forwards to the A export, so the two cannot
// drift apart. The other unsuffixed names below follow the same pattern.
ZORVA_API int32_t pdfSetTabOrderMode(void* pdf, const char* mode) { return pdfSetTabOrderModeA(pdf, mode); }

ZORVA_API const char* pdfGetTabOrderModeA(void* pdf) {
    // The fallback is cast because a bare nullptr has a type of its own, which differs from the
    // const char* the body returns.
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return doc.Part<DocSetup>().GetTabOrderModeA(); });
}

ZORVA_API const uint16_t* pdfGetTabOrderModeW(void* pdf) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return Host16(doc.Part<DocSetup>().GetTabOrderModeW()); });
}

ZORVA_API const char* pdfGetTabOrderMode(void* pdf) { return pdfGetTabOrderModeA(pdf); }

ZORVA_API int32_t pdfSetBaseURLA(void* pdf, const char* value) { return SetBaseURL(pdf, value); }

ZORVA_API int32_t pdfSetBaseURLW(void* pdf, const uint16_t* value) { return SetBaseURL(pdf, value); }
ZORVA_API int32_t pdfSetBaseURL(void* pdf, const char* value) { return pdfSetBaseURLA(pdf, value); }

ZORVA_API const char* pdfGetBaseURLA(void* pdf) {
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return doc.Part<DocSetup>().GetBaseURLA(); });
}

ZORVA_API const uint16_t* pdfGetBaseURLW(void* pdf) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return Host16(doc.Part<DocSetup>().GetBaseURLW()); });
}

ZORVA_API const char* pdfGetBaseURL(void* pdf) { return pdfGetBaseURLA(pdf); }

ZORVA_API const char* pdfGetDocumentFileNameA(void* pdf) {
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return doc.Part<DocSetup>().GetDocFileNameA(); });
}

ZORVA_API const uint16_t* pdfGetDocumentFileNameW(void* pdf) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return Host16(doc.Part<DocSetup>().GetDocFileNameW()); });
}

ZORVA_API const char* pdfGetDocumentFileName(void* pdf) { return pdfGetDocumentFileNameA(pdf); }

ZORVA_API int32_t pdfSetCairoFileNameA(void* pdf, const char* fileName) { return SetCairo(pdf, fileName); }

// Ends up in the same UTF-8 field as the A form, so the later of the two calls decides the name.
ZORVA_API int32_t pdfSetCairoFileNameW(void* pdf, const uint16_t* fileName) {
    return SetCairo(pdf, fileName);
}

ZORVA_API int32_t pdfSetCairoFileName(void* pdf, const char* fileName) {
    return pdfSetCairoFileNameA(pdf, fileName);
}

ZORVA_API const char* pdfGetCairoFileNameA(void* pdf) {
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return doc.Part<DocSetup>().GetCairoFileNameA(); });
}

ZORVA_API const uint16_t* pdfGetCairoFileNameW(void* pdf) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return Host16(doc.Part<DocSetup>().GetCairoFileNameW()); });
}

ZORVA_API const char* pdfGetCairoFileName(void* pdf) { return pdfGetCairoFileNameA(pdf); }

ZORVA_API int32_t pdfSetPDFiumFileNameA(void* pdf, const char* fileName) { return SetPdfium(pdf, fileName); }

// Shares one field with the A form in the same way as the Cairo name; SetPdfium does the
// conversion to UTF-8.
ZORVA_API int32_t pdfSetPDFiumFileNameW(void* pdf, const uint16_t* fileName) {
    return SetPdfium(pdf, fileName);
}

ZORVA_API int32_t pdfSetPDFiumFileName(void* pdf, const char* fileName) {
    return pdfSetPDFiumFileNameA(pdf, fileName);
}

ZORVA_API const char* pdfGetPDFiumFileNameA(void* pdf) {
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return doc.Part<DocSetup>().GetPDFiumFileNameA(); });
}

ZORVA_API const uint16_t* pdfGetPDFiumFileNameW(void* pdf) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return Host16(doc.Part<DocSetup>().GetPDFiumFileNameW()); });
}

ZORVA_API const char* pdfGetPDFiumFileName(void* pdf) { return pdfGetPDFiumFileNameA(pdf); }

// ---- Document information

ZORVA_API int32_t pdfSetDocInfoA(void* pdf, int32_t dInfo, const char* value) {
    return SetDocInfo(pdf, dInfo, value);
}

ZORVA_API int32_t pdfSetDocInfoW(void* pdf, int32_t dInfo, const uint16_t* value) {
    return SetDocInfo(pdf, dInfo, value);
}

ZORVA_API int32_t pdfSetDocInfoExA(void* pdf, int32_t dInfo, const char* key, const char* value) {
    return SetDocInfoEx(pdf, dInfo, key, value);
}

ZORVA_API int32_t pdfSetDocInfoExW(void* pdf, int32_t dInfo, const char* key, const uint16_t* value) {
    return SetDocInfoEx(pdf, dInfo, key, value);
}

ZORVA_API int32_t pdfGetDocInfo(void* pdf, int32_t dInfo, const uint16_t** value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Starts as null so that the host receives a null pointer, not a stray one, if the query
        // supplies no text.
        const char16_t* text = nullptr;
        const int32_t length = doc.Part<DocInformation>().QueryDocInfo(dInfo, &text);
        // A host that only wants the length may pass null for value. Otherwise it receives a
        // pointer and no copy, so it must not free the text.
        if (value) *value = Host16(text);
        return length;
    });
}

ZORVA_API int32_t pdfGetDocInfoCount(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.Part<DocInformation>().tables.info.size(); });
}

// ---- Image, metafile and rendering options

ZORVA_API int32_t pdfSetJPEGQuality(void* pdf, int32_t value) {
    return Setter(pdf, [&](TRuzuvAduDoc& doc) {
        // A quality outside 1 to 100 is ignored, not refused: after 0 or 101 the old quality stays
        // and the call still returns -1.
        if (value >= 1 && value <= 100) doc.settings.jpegQuality = value;
    });
}

ZORVA_API int32_t pdfGetJPEGQuality(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.settings.jpegQuality; });
}

ZORVA_API int32_t pdfSetDefBitsPerPixel(void* pdf, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Input is sorted in two steps. Values outside 4 to 24 are refused; inside that range only
        // 8, 16 and 24 are stored. So 32 is refused, while 12 returns -1 and leaves the current
        // depth in place.
        if (value < 4 || value > 24) return ApiBool(RefuseInvalid(doc, "SetDefBitsPerPixel"));
        if (value == 8 || value == 16 || value == 24) doc.settings.defaultBitsPerPixel = value;
        return -1;
    });
}

ZORVA_API int32_t pdfGetDefBitsPerPixel(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.settings.defaultBitsPerPixel; });
}

ZORVA_API int32_t pdfSetSaveNewImageFormat(void* pdf, int32_t value) {
    return Setter(pdf, [&](TRuzuvAduDoc& doc) { doc.settings.saveNewImageFormat = value != 0; });
}

ZORVA_API int32_t pdfGetSaveNewImageFormat(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return ApiBool(doc.settings.saveNewImageFormat); });
}

ZORVA_API int32_t pdfSetEMFPatternDistance(void* pdf, double value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The distance is stored only after the check, so a refused number keeps the previous one.
        if (!CheckTextNumbers(doc, "SetEMFPatternDistance", value)) return 0;
        doc.settings.emfPatternDistance = value;
        return -1;
    });
}

ZORVA_API double pdfGetEMFPatternDistance(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& doc) { return doc.settings.emfPatternDistance; });
}

ZORVA_API int32_t pdfSetWMFPixelPerInch(void* pdf, int32_t value) {
    return Setter(pdf, [&](TRuzuvAduDoc& doc) { doc.settings.wmfPixelsPerInch = value; });
}

ZORVA_API int32_t pdfGetWMFPixelPerInch(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.settings.wmfPixelsPerInch; });
}

ZORVA_API int32_t pdfSetWMFDefExtent(void* pdf, int32_t width, int32_t height) {
    // Slot 0 is the width and slot 1 the height; pdfGetWMFDefExtent reads them back in that order.
    return Setter(pdf, [&](TRuzuvAduDoc& doc) { doc.settings.wmfDefaultExtent = {width, height}; });
}

ZORVA_API int32_t pdfGetWMFDefExtent(void* pdf, int32_t* width, int32_t* height) {
    return Setter(pdf, [&](TRuzuvAduDoc& doc) {
        // Either pointer may be null when the host wants only one of the two values.
        if (width) *width = doc.settings.wmfDefaultExtent[0];
        if (height) *height = doc.settings.wmfDefaultExtent[1];
    });
}

ZORVA_API int32_t pdfSetEMFFrameDPI(void* pdf, int32_t dpiX, int32_t dpiY) {
    // The horizontal value goes first, as in the extent above.
    return Setter(pdf, [&](TRuzuvAduDoc& doc) { doc.settings.metafileResolution = {dpiX, dpiY}; });
}

ZORVA_API double pdfGetRenderScale(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& doc) { return doc.settings.renderScale; });
}

ZORVA_API int32_t pdfGetDocUsesTransparency(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return ApiBool(doc.settings.docUsesTransparency); });
}

ZORVA_API int32_t pdfGetUsesTransparency(void* pdf) {
    // Reads the same flag as pdfGetDocUsesTransparency but converts it with ApiBool1. Each export
    // keeps its own result convention, so the two wrappers are not interchangeable.
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return ApiBool1(doc.settings.docUsesTransparency); });
}

ZORVA_API int32_t pdfSetDecodeMode(void* pdf, int32_t value) {
    return Setter1(pdf, [&](TRuzuvAduDoc& doc) { doc.misc.decodeMode = value; });
}

ZORVA_API int32_t pdfSetFindImagesMode(void* pdf, int32_t value) {
    return Setter1(pdf, [&](TRuzuvAduDoc& doc) { doc.misc.findImagesMode = value; });
}

ZORVA_API int32_t pdfSelectImage(void* pdf, int32_t image) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        ImageTable& table = doc.Part<ImageTable>();
        // The upper bound is inclusive: with 3 images, 0 to 3 are accepted and 4 is refused. A
        // refused call keeps the earlier selection.
        if (image < 0 || static_cast<size_t>(image) > table.images.size())
            return ApiBool(RefuseInvalid(doc, "SelectImage"));
        table.selectedImage = image;
        return 1;
    });
}

ZORVA_API int32_t pdfSelectedImage(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.Part<ImageTable>().selectedImage; });
}

ZORVA_API int32_t pdfSelectRenderer(void* pdf, int32_t renderer) {
    return Setter1(pdf, [&](TRuzuvAduDoc& doc) { doc.settings.rendererSelection = renderer; });
}

ZORVA_API int32_t pdfSelectedRenderer(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.settings.rendererSelection; });
}

ZORVA_API int32_t pdfEnableImageCache(void* pdf, int32_t maxImages, int32_t size) {
    return Setter(pdf, [&](TRuzuvAduDoc& doc) {
        // Only records the two limits in the host settings; no cache is built or trimmed by this
        // call.
        doc.Part<DocSetup>().hostSettings.imageCache = {maxImages, size};
    });
}

ZORVA_API int32_t pdfSetRenderDCErasePage(void* pdf, int32_t value) {
    return Setter1(
        pdf, [&](TRuzuvAduDoc& doc) { doc.Part<DocSetup>().hostSettings.renderDCErasePage = value != 0; });
}

ZORVA_API int32_t pdfSetRenderDCOffset(void* pdf, int32_t x, int32_t y) {
    return Setter1(pdf, [&](TRuzuvAduDoc& doc) {
        doc.Part<DocSetup>().hostSettings.renderDCOffset = {x, y};
    });
}

ZORVA_API int32_t pdfUseUnsafeContentStreams(void* pdf, int32_t value) {
    // The integer is kept as given, unlike the erase-page option above, which is reduced to true
    // or false.
    return Setter1(
        pdf, [&](TRuzuvAduDoc& doc) { doc.Part<DocSetup>().hostSettings.unsafeContentStreams = value; });
}

ZORVA_API int32_t pdfFreeImageObj(void* pdf, int32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (doc.Part<ImageTable>().FreeImageObjByHandle(handle)) return -1;
        return ApiBool(RefuseHandle(doc, "FreeImageObj"));
    });
}

// Does nothing and reports -1 for any argument, null included; it never looks up a document.
ZORVA_API int32_t pdfFreeImageObjEx(void*) { return -1; }

ZORVA_API int32_t pdfClearAutoTemplates(void* pdf) {
    // Empties only the list of automatic templates. The templates table, whose size
    // pdfGetTemplCount reports, is not touched here.
    return Setter(pdf,
                  [](TRuzuvAduDoc& doc) { doc.Part<GraphicsResources>().graphics.autoTemplates.clear(); });
}

// ---- Table sizes and document facts (tables not built yet are empty)

ZORVA_API int32_t pdfGetColorSpaceCount(void* pdf) {
    return Getter(pdf,
                  [](TRuzuvAduDoc& doc) { return doc.Part<GraphicsResources>().colorSpaces.entries.size(); });
}
ZORVA_API int32_t pdfGetEmbeddedFileCount(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.Part<Attachments>().tables.files.size(); });
}
ZORVA_API int32_t pdfGetImageObjCount(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.Part<ImageTable>().images.size(); });
}
ZORVA_API int32_t pdfGetConformanceViolationCount(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.Part<Conformance>().tables.violations.size(); });
}
ZORVA_API int32_t pdfGetOutputIntentCount(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return OutputIntentCountH(doc); });
}
ZORVA_API int32_t pdfGetViewportCount(void* pdf, int32_t page) {
    return Getter(pdf, [&](TRuzuvAduDoc& doc) { return doc.Part<Viewports>().ViewportCount(page); });
}
ZORVA_API int32_t pdfGetOCGCount(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.Part<OptionalContent>().tables.groups.size(); });
}
ZORVA_API int32_t pdfGetLayerConfigCount(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return doc.Part<OptionalContent>().LayerConfigCount(); });
}
// Deleted templates keep their places in the table, as the index exports see it.
ZORVA_API int32_t pdfGetTemplCount(void* pdf) {
    return Getter(pdf,
                  [](TRuzuvAduDoc& doc) { return doc.Part<GraphicsResources>().graphics.templates.size(); });
}

ZORVA_API int32_t pdfGetPageLGIDictCount(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) {
        const auto& lgiDicts = doc.Part<PageExtras>().tables.lgiDicts;
        // Counts only for the current page. find is used because operator[] on a map would insert
        // an empty entry merely for asking; a page without an entry counts as 0.
        const auto found = lgiDicts.find(doc.content.currentPage);
        return found == lgiDicts.end() ? size_t{0} : found->second.size();
    });
}

ZORVA_API int32_t pdfGetIsTaggingEnabled(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) {
        // There is no separate on/off flag: tagging counts as enabled once a structure element
        // exists or one is still open on the stack.
        const StructTables& st = doc.Part<Structure>().tables;
        return ApiBool(!st.elems.empty() || !st.openStack.empty());
    });
}

ZORVA_API int32_t pdfHaveDPartRoot(void* pdf) {
    return Getter(pdf, [](TRuzuvAduDoc& doc) { return ApiBool(doc.Part<PageExtras>().tables.dparts.root); });
}

ZORVA_API int32_t pdfGetUserRights(void* pdf) {
    // No rights are granted while an import file is open; otherwise those an
    // import of encryption settings took over, else all.
    return Getter(pdf, [](TRuzuvAduDoc& doc) {
        // This test comes first, so an open import source hides even rights that were imported
        // earlier.
        if (OpenImportSource(doc)) return 0;
        const SaveEncryption& encryption = doc.Part<SaveEncryption>();
        // As a 32-bit pattern -1 has every bit set, which is how "all rights" is expressed when
        // none were imported.
        return encryption.rightsImported ? encryption.importedRights : -1;
    });
}

// ---- Records

ZORVA_API int32_t pdfGetOutputIntent(void* pdf, int32_t index, ZorvaOutputIntent* intent) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!intent) return ApiBool(RefuseInvalid(doc, "GetOutputIntent"));
        // The record is cleared before the index is checked, so a bad index leaves an empty record
        // with a valid structSize. The caller's own structSize is overwritten, not read.
        std::memset(intent, 0, sizeof *intent);
        intent->structSize = sizeof *intent;
        OutputIntentInfo info;
        if (!GetOutputIntentH(doc, index, info)) return ApiBool(RefuseInvalid(doc, "GetOutputIntent"));
        intent->profileLength = info.profileLength;
        // The kind field carries the component count of the intent's profile.
        intent->kind = info.components;
        // Only the pointer is copied; the text has to live outside the local info, which ends with
        // this call.
        intent->identifier = info.identifier;
        return -1;
    });
}

ZORVA_API int32_t pdfSetPrintSettings(void* pdf, int32_t mode, int32_t pickTrayByPDFSize, int32_t numCopies,
                                      int32_t printScaling, const uint32_t* printRanges, uint32_t numRanges) {
    return Setter(pdf, [&](TRuzuvAduDoc& doc) {
        // Values come in pairs; a last value without a partner is dropped.
        std::vector<std::pair<int32_t, int32_t>> ranges;
        // numRanges counts single values, not pairs: 1, 3, 7, 9, 12 with a count of 5 gives (1,3)
        // and (7,9). Writing the bound as i + 1 < numRanges keeps a count of 0 harmless, where
        // numRanges - 1 would wrap around. A null array gives an empty list.
        if (printRanges)
            for (uint32_t i = 0; i + 1 < numRanges; i += 2)
                ranges.emplace_back(CheckedCast<int32_t>(printRanges[i]),
                                    CheckedCast<int32_t>(printRanges[i + 1]));
        // Each call replaces all five settings together. None keeps its earlier value, so leaving
        // out the ranges also removes those set before.
        PrintSettings& print = doc.print;
        print.duplexMode = mode;
        print.pickTrayByPdfSize = pickTrayByPDFSize != 0;
        print.copies = numCopies;
        print.printScalingNone = printScaling != 0;
        print.pageRanges = std::move(ranges);
    });
}

ZORVA_API int32_t pdfGetPrintSettings(void* pdf, ZorvaPrintSettings* settings) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!settings) return ApiBool(RefuseInvalid(doc, "GetPrintSettings"));
        const PrintSettings& print = doc.print;
        // The host needs the pairs as one flat array that outlives this call, so they are written
        // to a buffer kept with the document. The next call on the same document clears and
        // refills it, which ends the life of the pointer handed out earlier.
        std::vector<int32_t>& ranges = doc.Part<DocSetup>().hostSettings.printRangeBuffer;
        ranges.clear();
        for (const auto& [from, to] : print.pageRanges) ranges.insert(ranges.end(), {from, to});
        std::memset(settings, 0, sizeof *settings);
        settings->duplexMode = print.duplexMode;
        settings->numCopies = print.copies;
        settings->pickTrayByPDFSize = print.pickTrayByPdfSize ? 1 : 0;
        // An empty vector's data() need not be null, so the empty case is spelled out to give the
        // host a clear sign.
        settings->pageRanges = ranges.empty() ? nullptr : ranges.data();
        // This counts pairs, while pdfSetPrintSettings takes a count of values: pages (1,3) and
        // (7,9) come back as 1, 3, 7, 9 with a count of 2.
        settings->pageRangeCount = static_cast<uint32_t>(print.pageRanges.size());
        settings->printScalingNone = print.printScalingNone ? 1 : 0;
        return -1;
    });
}

ZORVA_API int32_t pdfInitHeaderFooter(void* init, void* items, uint32_t count) {
    // Both records arrive as untyped memory and are filled by byte offset. The compiler cannot
    // compare these sizes and the offsets below with a struct, so they have to change together
    // with the host's layout.
    constexpr uint32_t kRecordSize = 112;
    constexpr size_t kItemSize = 96;
    // Static storage matters: the record keeps pointers to these names, and the host reads them
    // after this function has returned. The host must not free them.
    static const char kFontName[] = "Helvetica";
    static const char kFontType[] = "Type1";
    // Without a document the reason is kept for the calling thread.
    constexpr std::string_view op = "InitHeaderFooter";
    if (!init) {
        ReportWithoutDocument(op, "The settings record is null!");
        return 0;
    }
    // The first four bytes hold the size the host declares. It must be exactly 112 before anything
    // is written, because clearing 112 bytes of a smaller record would overwrite the memory behind
    // it.
    uint32_t size = 0;
    std::memcpy(&size, init, sizeof size);
    if (size != kRecordSize) {
        ReportWithoutDocument(op, "structSize is " + std::to_string(size) +
                                      ", must be 112: set it before the call (nothing was written)!");
        return 0;
    }
    // Clearing also wipes the size just checked, so it is written back at offset 0 first; the
    // remaining lines set only the defaults that are not zero.
    std::memset(init, 0, kRecordSize);
    Put<uint32_t>(init, 0, kRecordSize);
    Put<int32_t>(init, 8, 3);
    Put<int32_t>(init, 32, 2);
    Put<const char*>(init, 40, kFontName);
    Put<float>(init, 56, 8.0f);
    Put<const char*>(init, 64, kFontType);
    // items may be null when only the main record is wanted, and count is then ignored. Otherwise
    // the caller must supply count * 96 bytes, because the item records carry no size that is
    // checked.
    if (items)
        for (uint32_t i = 0; i < count; ++i) {
            // kItemSize is a size_t, so the product is formed in that type and not in 32 bits.
            // Item 2 starts at byte 192.
            void* item = static_cast<uint8_t*>(items) + i * kItemSize;
            std::memset(item, 0, kItemSize);
            Put<int32_t>(item, 4, -1);
        }
    return -1;
}

ZORVA_API int32_t pdfInitOCGContUsage(void* usage) {
    if (!usage) return 0;
    uint32_t size = 0;
    std::memcpy(&size, usage, sizeof size);
    // Unlike pdfInitHeaderFooter, this accepts any declared size from 1 to 96, so a host with a
    // shorter record still works. Other sizes return 0 without a recorded reason, and nothing is
    // written.
    if (size < 1 || size > 96) return 0;
    // Only the declared number of bytes is cleared. This erases the size as well, which is why it
    // is put back straight after.
    std::memset(usage, 0, size);
    // The size field may itself be cut short by a tiny declared size.
    std::memcpy(usage, &size, size < sizeof size ? size : sizeof size);
    // A field is written only when it lies inside the declared size.
    const auto put = [&](size_t offset, auto value) {
        // The whole field must fit, not just its start. With a size of 84, the four bytes at
        // offset 80 end at 84 and are written, while the field at 84 would need 88 and is skipped.
        if (offset + sizeof value <= size) Put(usage, offset, value);
    };
    // 0x7FFFFFFF is the largest int32_t. Naming the type fixes the width at four bytes, since put
    // takes it from the value.
    for (size_t offset : {4, 48, 56, 80}) put(offset, int32_t{0x7FFFFFFF});
    put(76, int32_t{3});
    // The f suffix is needed: a plain -1.0 is a double, and its eight bytes at offset 84 would run
    // into the field at 88.
    put(84, -1.0f);
    put(88, -1.0f);
    return -1;
}

ZORVA_API int32_t pdfLockLayer(void* pdf, int32_t layer) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The flag is fixed to true, so this export can lock a layer but not unlock it.
        return ApiBool(doc.Part<OptionalContent>().LockLayerH(layer, true));
    });
}

ZORVA_API int32_t pdfSetWatermarkTextA(void* pdf, const char* text, int32_t color, double fontSize,
                                       double angle, double opacity) {
    return SetWatermarkText(pdf, text, color, fontSize, angle, opacity);
}

ZORVA_API int32_t pdfSetWatermarkTextW(void* pdf, const uint16_t* text, int32_t color, double fontSize,
                                       double angle, double opacity) {
    return SetWatermarkText(pdf, text, color, fontSize, angle, opacity);
}

ZORVA_API int32_t pdfSetWatermarkText(void* pdf, const char* text, int32_t color, double fontSize,
                                      double angle, double opacity) {
    // Takes the path of the A form, so its text is read as 8-bit and its numbers meet the same
    // check.
    return pdfSetWatermarkTextA(pdf, text, color, fontSize, angle, opacity);
}

ZORVA_API int32_t pdfClearFileListA(void* pdf, const char* list) { return ClearFileList(pdf, list); }
ZORVA_API int32_t pdfClearFileListW(void* pdf, const uint16_t* list) { return ClearFileList(pdf, list); }
// Gives the same number as the A form, since the result of ClearFileListH passes through each step
// unchanged.
ZORVA_API int32_t pdfClearFileList(void* pdf, const char* list) { return pdfClearFileListA(pdf, list); }
