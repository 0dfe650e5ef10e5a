// Viewports, their measures and point data.

#include <cstddef>
#include <cstring>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/viewports.h"
#include "foundation/unicode_text.h"
#include "zorva/pdf.h"

using namespace zorva;

// Hosts read this record by byte offset, so a moved field must stop the build. The offsets assume
// 8-byte pointers: measure, name, nameW and ptData follow each other from 24, and 48 + 8 gives the
// size of 56.
static_assert(sizeof(TViewportInfo) == 56 && offsetof(TViewportInfo, measure) == 24 &&
              offsetof(TViewportInfo, name) == 32 && offsetof(TViewportInfo, nameW) == 40 &&
              offsetof(TViewportInfo, ptData) == 48);
// Each format array takes 16 bytes, an 8-byte pointer, a 4-byte count and padding: aFormats at 24,
// aCount at 32, dFormats at 40. A change to a field's type or order shows up here first.
static_assert(sizeof(TMeasureInfo) == 232 && offsetof(TMeasureInfo, aFormats) == 24 &&
              offsetof(TMeasureInfo, aCount) == 32 && offsetof(TMeasureInfo, dFormats) == 40 &&
              offsetof(TMeasureInfo, dCount) == 48 && offsetof(TMeasureInfo, ratio) == 64 &&
              offsetof(TMeasureInfo, ratioW) == 72 && offsetof(TMeasureInfo, xFormats) == 96 &&
              offsetof(TMeasureInfo, xCount) == 104);

namespace {

// The host is given the descriptor's handle value, which WithDescriptor later resolves again, and
// not the descriptor's own type.
void* AsHandle(MeasureObjDescriptor* descriptor) { return descriptor->Handle(); }

// Names and units are stored as PDF text: 8-bit text read as Windows-1252,
// UTF-16 as given, each character kept.
template <class C>
std::string ViewportText(const C* text) {
    return PdfTextFromUnicode(WideText(text));
}

template <class C>
int32_t CreateViewport(void* pdf, const C* name, double x1, double y1, double x2, double y2) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // All four coordinates are tested before anything is created, so a bad one leaves no
        // half-made viewport behind.
        for (double v : {x1, y1, x2, y2})
            if (!IsPdfCoordinate(v)) return BadValue(doc, "CreateViewport");
        const uint32_t viewport = doc.Part<Viewports>().CreateViewportH(ViewportText(name), x1, y1, x2, y2);
        // Viewport handles start above 0, which leaves 0 free as the failure value. With the
        // coordinates already accepted, a 0 is reported as a missing page.
        return viewport != 0 ? CheckedCast<int32_t>(viewport) : NoPage(doc, "CreateViewport");
    });
}

// A measure goes into a viewport of the open page; 0 when it cannot, told
// on the channel.
bool MeasureTargetOrRefuse(TRuzuvAduDoc& doc, int32_t vp, std::string_view op) {
    if (!doc.content.open || !doc.CurrentPagePtr()) return NoPage(doc, op, false);
    // Handles below 1 must be stopped here because the callers cast vp to unsigned, where -1 would
    // turn into 4294967295.
    if (vp < 1) return BadHandle(doc, op, false);
    return true;
}

template <class C>
int32_t CreateRectilinear(void* pdf, int32_t vp, const C* unitX, const C* unitD, const C* unitA,
                          double scale) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "CreateRectilinearMeasure";
        // The finite test is needed beside the range test: a comparison with NaN is false, so NaN
        // would slip past the limit alone.
        if (!std::isfinite(scale) || std::fabs(scale) > kMaxCoordinate) return BadValue(doc, op);
        if (!MeasureTargetOrRefuse(doc, vp, op)) return 0;
        const uint32_t made = doc.Part<Viewports>().CreateRectilinearMeasureH(
            static_cast<uint32_t>(vp), scale, ViewportText(unitX), ViewportText(unitD), ViewportText(unitA));
        // The scale and the page have passed their checks by now, so a 0 is reported as a bad
        // viewport handle.
        return made != 0 ? CheckedCast<int32_t>(made) : BadHandle(doc, op);
    });
}

// Runs body(viewports, page, index) for a registered descriptor of the wanted
// kind; 0 otherwise. The descriptor's document is alive: it owns the
// descriptor, which leaves the handle table when the document goes.
// A refusal of the body or a descriptor of another kind is told to the
// descriptor's document; an unknown handle has no document to tell.
template <class Body>
int32_t WithDescriptor(const void* handle, int32_t wantedKind, std::string_view op, Body&& body) noexcept {
    // Declared outside the try block so that the handler can see how far the call got: it stays
    // null until the handle is resolved.
    TRuzuvAduDoc* doc = nullptr;
    try {
        int32_t kind = 0, page = 0, index = 0;
        if (!Viewports::ResolveMeasureDescriptorH(handle, doc, kind, page, index) || !doc) return 0;
        // Keeps a handle of one kind out of the other kind's query, such as a measure handle
        // passed to pdfGetPtDataObj.
        if (kind != wantedKind) return BadHandle(*doc, op);
        // The page and index come from the descriptor, so the host passes nothing but the handle
        // to reach the right viewport.
        return body(*doc, doc->Part<Viewports>(), page, index);
    } catch (...) {
        if (doc) {
            try {
                // Throwing the current exception again inside an inner try sorts it by type, so
                // the message of a std::exception can be kept while anything else gets a fixed
                // text.
                throw;
            } catch (const std::exception& e) {
                Refuse(*doc, kErrGeneral, 0, op, e.what());
            } catch (...) {
                Refuse(*doc, kErrGeneral, 0, op, "Unknown error!");
            }
        }
        return 0;
    }
}

// Mints one number-format descriptor per element of a measure's array.
void* const* MintFormats(Viewports& views, int32_t page, int32_t index, int32_t array, int32_t count) {
    // Each array has its own slot in the document's query state, so minting the D formats does not
    // disturb the X formats. Minting the same array again rewrites its slot, and pointers from the
    // earlier call must no longer be used.
    std::vector<void*>& slot = views.measureQueries.formats[array];
    slot.clear();
    // The element number i is stored in the descriptor: a count of 3 mints elements 0 to 2, and a
    // count of 0 mints none.
    for (int32_t i = 0; i < count; ++i)
        slot.push_back(AsHandle(views.MintMeasureDescriptor(kNumberFormatDescriptor, page, index, array, i)));
    // The address is taken only after the last push_back, since growth can move the vector's
    // storage. An empty array is given to the host as null.
    return slot.empty() ? nullptr : slot.data();
}

}  // namespace

ZORVA_API int32_t pdfCreateViewportA(void* pdf, const char* name, double x1, double y1, double x2,
                                     double y2) {
    return CreateViewport(pdf, name, x1, y1, x2, y2);
}

ZORVA_API int32_t pdfCreateViewportW(void* pdf, const uint16_t* name, double x1, double y1, double x2,
                                     double y2) {
    return CreateViewport(pdf, name, x1, y1, x2, y2);
}

ZORVA_API int32_t pdfCreateRectilinearMeasureA(void* pdf, int32_t vp, const char* unitX, const char* unitD,
                                               const char* unitA, double scale) {
    return CreateRectilinear(pdf, vp, unitX, unitD, unitA, scale);
}

ZORVA_API int32_t pdfCreateRectilinearMeasureW(void* pdf, int32_t vp, const uint16_t* unitX,
                                               const uint16_t* unitD, const uint16_t* unitA, double scale) {
    return CreateRectilinear(pdf, vp, unitX, unitD, unitA, scale);
}

// The wkt goes on as the host's bytes, without the PDF text conversion that names and units
// receive. Page and handle pass the same test as for a rectilinear measure.
ZORVA_API int32_t pdfCreateGeospatialMeasure(void* pdf, int32_t vp, const char* wkt) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "CreateGeospatialMeasure";
        if (!MeasureTargetOrRefuse(doc, vp, op)) return 0;
        const uint32_t made =
            doc.Part<Viewports>().CreateGeospatialMeasureH(static_cast<uint32_t>(vp), BytesFromHost(wkt));
        return made != 0 ? CheckedCast<int32_t>(made) : BadHandle(doc, op);
    });
}

ZORVA_API int32_t pdfGetViewport(void* pdf, int32_t page, int32_t index, TViewportInfo* info) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!info) return BadValue(doc, "GetViewport");
        std::string name;
        double box[4];
        Viewports& views = doc.Part<Viewports>();
        if (!views.GetViewportH(page, index, name, box[0], box[1], box[2], box[3]))
            return BadValue(doc, "GetViewport");
        MeasureQueries& q = views.measureQueries;
        // Both forms of the name are kept in the document's query state because the record only
        // points at them. The next pdfGetViewport on this document overwrites them, so a host that
        // lists viewports must copy each name.
        q.viewportName = WinAnsiFromPdfText(name);
        q.viewportNameW = U16FromPdfText(name);
        // Filled as a local and copied to the host in one step at the end, so a failure on the way
        // leaves the host's record untouched.
        TViewportInfo out;
        std::memset(&out, 0, sizeof out);
        // The size is written for the host to read; a value the host put there is not looked at.
        out.structSize = sizeof(TViewportInfo);
        for (int i = 0; i < 4; ++i) out.bbox[i] = static_cast<float>(box[i]);
        out.name = q.viewportName.c_str();
        out.nameW = reinterpret_cast<const uint16_t*>(q.viewportNameW.c_str());
        // A descriptor is minted only when the viewport has a measure, so a null handle tells the
        // host there is none. The point data below follows the same rule.
        if (views.HasViewportMeasureH(page, index))
            out.measure = AsHandle(views.MintMeasureDescriptor(kMeasureDescriptor, page, index, 0, 0));
        if (views.HasViewportPtDataH(page, index))
            out.ptData = AsHandle(views.MintMeasureDescriptor(kPtDataDescriptor, page, index, 0, 0));
        *info = out;
        return -1;
    });
}

// Takes the measure handle that pdfGetViewport put in its record; no document handle is needed.
ZORVA_API int32_t pdfGetMeasureObj(void* measure, TMeasureInfo* info) {
    constexpr std::string_view op = "GetMeasureObj";
    return WithDescriptor(measure, kMeasureDescriptor, op,
                          [&](TRuzuvAduDoc& doc, Viewports& views, int32_t page, int32_t index) {
        if (!info) return BadValue(doc, op);
        // The host's record is cleared before the query, so a refused query leaves it zeroed
        // except for structSize, unlike pdfGetViewport, which leaves it alone.
        std::memset(info, 0, sizeof *info);
        info->structSize = sizeof(TMeasureInfo);
        bool rectilinear = true;
        std::string ratio;
        int32_t counts[3] = {0, 0, 0};  // X, D, A
        if (!views.GetMeasureInfoH(page, index, rectilinear, ratio, counts[0], counts[1], counts[2]))
            return BadHandle(doc, op);
        MeasureQueries& q = views.measureQueries;
        info->rectilinear = rectilinear ? -1 : 0;
        // Kept in the query state because the record holds only pointers. Another pdfGetMeasureObj
        // on the same document replaces both strings.
        q.ratio = WinAnsiFromPdfText(ratio);
        q.ratioW = U16FromPdfText(ratio);
        info->ratio = q.ratio.c_str();
        info->ratioW = reinterpret_cast<const uint16_t*>(q.ratioW.c_str());
        // The array numbers 0, 1 and 2 stand for X, D and A, match the order of counts, and are
        // stored in each minted descriptor. Swapping two here would hand out formats of the wrong
        // array.
        info->xFormats = MintFormats(views, page, index, 0, counts[0]);
        info->dFormats = MintFormats(views, page, index, 1, counts[1]);
        info->aFormats = MintFormats(views, page, index, 2, counts[2]);
        info->xCount = counts[0];
        info->dCount = counts[1];
        info->aCount = counts[2];
        return -1;
    });
}

ZORVA_API int32_t pdfGetPtDataObj(void* ptData, const char** subtype, int32_t* numArrays) {
    constexpr std::string_view op = "GetPtDataObj";
    return WithDescriptor(ptData, kPtDataDescriptor, op,
                          [&](TRuzuvAduDoc& doc, Viewports& views, int32_t page, int32_t index) {
        std::string type;
        int32_t names = 0, rows = 0;
        if (!views.GetPtDataInfoH(page, index, type, names, rows)) return BadHandle(doc, op);
        MeasureQueries& q = views.measureQueries;
        // The text must move into the document's state before its pointer is given out, as the
        // local string ends with this call.
        q.ptDataSubtype = std::move(type);
        if (subtype) *subtype = q.ptDataSubtype.c_str();
        // The number of columns tells the host which column numbers it can go on to ask
        // pdfGetPtDataArray for.
        if (numArrays) *numArrays = names;
        return -1;
    });
}

// Here index is the column the host asks for, while the viewport's index comes from the descriptor
// and is called vp in the body.
ZORVA_API int32_t pdfGetPtDataArray(void* ptData, int32_t index, const char** name, const float** values,
                                    int32_t* valCount) {
    constexpr std::string_view op = "GetPtDataArray";
    return WithDescriptor(ptData, kPtDataDescriptor, op,
                          [&](TRuzuvAduDoc& doc, Viewports& views, int32_t page, int32_t vp) {
        std::string column;
        std::vector<double> numbers;
        // The descriptor stands for existing point data: only the column can be wrong.
        if (!views.GetPtDataColH(page, vp, index, column, numbers)) return BadValue(doc, op);
        MeasureQueries& q = views.measureQueries;
        q.ptDataColumnName = std::move(column);
        // The doubles are narrowed to float while being copied, so the host sees single precision.
        q.ptDataValues.assign(numbers.begin(), numbers.end());
        // Name and values point into buffers shared by all column queries of the document. Reading
        // column 1 overwrites column 0, so the host must copy what it wants to keep.
        if (name) *name = q.ptDataColumnName.c_str();
        // A column without numbers yields a null pointer and a count of 0, and the call still
        // succeeds.
        if (values) *values = q.ptDataValues.empty() ? nullptr : q.ptDataValues.data();
        if (valCount) *valCount = static_cast<int32_t>(q.ptDataValues.size());
        return -1;
    });
}
