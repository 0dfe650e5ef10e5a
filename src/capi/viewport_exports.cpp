// Viewports, their measures and point data.

#include <cstddef>
#include <cstring>

#include "capi/export_frame.h"
#include "document/viewports.h"
#include "foundation/unicode_text.h"
#include "zorva/pdf.h"

using namespace zorva;

static_assert(sizeof(TViewportInfo) == 56 && offsetof(TViewportInfo, measure) == 24 &&
              offsetof(TViewportInfo, name) == 32 && offsetof(TViewportInfo, nameW) == 40 &&
              offsetof(TViewportInfo, ptData) == 48);
static_assert(sizeof(TMeasureInfo) == 232 && offsetof(TMeasureInfo, aFormats) == 24 &&
              offsetof(TMeasureInfo, aCount) == 32 && offsetof(TMeasureInfo, dFormats) == 40 &&
              offsetof(TMeasureInfo, dCount) == 48 && offsetof(TMeasureInfo, ratio) == 64 &&
              offsetof(TMeasureInfo, ratioW) == 72 && offsetof(TMeasureInfo, xFormats) == 96 &&
              offsetof(TMeasureInfo, xCount) == 104);

namespace {

void* AsHandle(MeasureObjDescriptor* descriptor) { return descriptor->Handle(); }

template <class C>
int32_t CreateViewport(void* pdf, const C* name, double x1, double y1, double x2, double y2) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return static_cast<int32_t>(doc.Part<Viewports>().CreateViewportH(NarrowText(name), x1, y1, x2, y2));
    });
}

template <class C>
int32_t CreateRectilinear(void* pdf, int32_t vp, const C* unitX, const C* unitD, const C* unitA,
                          double scale) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (vp < 1) return 0;
        return static_cast<int32_t>(doc.Part<Viewports>().CreateRectilinearMeasureH(
            static_cast<uint32_t>(vp), scale, NarrowText(unitX), NarrowText(unitD), NarrowText(unitA)));
    });
}

// Runs body(viewports, page, index) for a registered descriptor of the wanted
// kind; 0 otherwise. The descriptor's document is alive: it owns the
// descriptor, which leaves the handle table when the document goes.
template <class Body>
int32_t WithDescriptor(const void* handle, int32_t wantedKind, Body&& body) noexcept {
    return Guarded(0, [&] {
        TRuzuvAduDoc* doc = nullptr;
        int32_t kind = 0, page = 0, index = 0;
        if (!Viewports::ResolveMeasureDescriptorH(handle, doc, kind, page, index)) return 0;
        if (!doc || kind != wantedKind) return 0;
        return body(doc->Part<Viewports>(), page, index);
    });
}

// Mints one number-format descriptor per element of a measure's array.
void* const* MintFormats(Viewports& views, int32_t page, int32_t index, int32_t array, int32_t count) {
    std::vector<void*>& slot = views.measureQueries.formats[array];
    slot.clear();
    for (int32_t i = 0; i < count; ++i)
        slot.push_back(AsHandle(views.MintMeasureDescriptor(kNumberFormatDescriptor, page, index, array, i)));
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

ZORVA_API int32_t pdfCreateGeospatialMeasure(void* pdf, int32_t vp, const char* wkt) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (vp < 1) return 0;
        return static_cast<int32_t>(
            doc.Part<Viewports>().CreateGeospatialMeasureH(static_cast<uint32_t>(vp), BytesFromHost(wkt)));
    });
}

ZORVA_API int32_t pdfGetViewport(void* pdf, int32_t page, int32_t index, TViewportInfo* info) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!info) return 0;
        std::string name;
        double box[4];
        Viewports& views = doc.Part<Viewports>();
        if (!views.GetViewportH(page, index, name, box[0], box[1], box[2], box[3])) return 0;
        MeasureQueries& q = views.measureQueries;
        q.viewportName = std::move(name);
        q.viewportNameW = u16_from_bytes(q.viewportName);
        TViewportInfo out;
        std::memset(&out, 0, sizeof out);
        out.structSize = sizeof(TViewportInfo);
        for (int i = 0; i < 4; ++i) out.bbox[i] = static_cast<float>(box[i]);
        out.name = q.viewportName.c_str();
        out.nameW = reinterpret_cast<const uint16_t*>(q.viewportNameW.c_str());
        if (views.HasViewportMeasureH(page, index))
            out.measure = AsHandle(views.MintMeasureDescriptor(kMeasureDescriptor, page, index, 0, 0));
        if (views.HasViewportPtDataH(page, index))
            out.ptData = AsHandle(views.MintMeasureDescriptor(kPtDataDescriptor, page, index, 0, 0));
        *info = out;
        return -1;
    });
}

ZORVA_API int32_t pdfGetMeasureObj(void* measure, TMeasureInfo* info) {
    if (!info) return 0;
    return WithDescriptor(measure, kMeasureDescriptor, [&](Viewports& views, int32_t page, int32_t index) {
        std::memset(info, 0, sizeof *info);
        info->structSize = sizeof(TMeasureInfo);
        bool rectilinear = true;
        std::string ratio;
        int32_t counts[3] = {0, 0, 0};  // X, D, A
        if (!views.GetMeasureInfoH(page, index, rectilinear, ratio, counts[0], counts[1], counts[2]))
            return 0;
        MeasureQueries& q = views.measureQueries;
        info->rectilinear = rectilinear ? -1 : 0;
        q.ratio = std::move(ratio);
        q.ratioW = u16_from_bytes(q.ratio);
        info->ratio = q.ratio.c_str();
        info->ratioW = reinterpret_cast<const uint16_t*>(q.ratioW.c_str());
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
    return WithDescriptor(ptData, kPtDataDescriptor, [&](Viewports& views, int32_t page, int32_t index) {
        std::string type;
        int32_t names = 0, rows = 0;
        if (!views.GetPtDataInfoH(page, index, type, names, rows)) return 0;
        MeasureQueries& q = views.measureQueries;
        q.ptDataSubtype = std::move(type);
        if (subtype) *subtype = q.ptDataSubtype.c_str();
        if (numArrays) *numArrays = names;
        return -1;
    });
}

ZORVA_API int32_t pdfGetPtDataArray(void* ptData, int32_t index, const char** name, const float** values,
                                    int32_t* valCount) {
    return WithDescriptor(ptData, kPtDataDescriptor, [&](Viewports& views, int32_t page, int32_t vp) {
        std::string column;
        std::vector<double> numbers;
        if (!views.GetPtDataColH(page, vp, index, column, numbers)) return 0;
        MeasureQueries& q = views.measureQueries;
        q.ptDataColumnName = std::move(column);
        q.ptDataValues.assign(numbers.begin(), numbers.end());
        if (name) *name = q.ptDataColumnName.c_str();
        if (values) *values = q.ptDataValues.empty() ? nullptr : q.ptDataValues.data();
        if (valCount) *valCount = static_cast<int32_t>(q.ptDataValues.size());
        return -1;
    });
}
