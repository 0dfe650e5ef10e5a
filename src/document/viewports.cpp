/*
 * Writes viewport dictionaries onto the current page and reads them back by page number and
 * viewport index. The creation calls append a dictionary to the page's list and then attach a
 * /Measure entry to it, so CreateViewportH has to come before either measure call. Queries go
 * through ResolveViewportDict, which takes the document's own page when it exists and otherwise
 * the open import file, and then pick /Measure or /PtData from the result. Descriptors carry just
 * the coordinates of such an entry, so each query resolves the dictionary afresh and needs no
 * cached pointer.
 */
#include "document/viewports.h"

#include <utility>

#include "document/doc.h"
#include "document/import_file_access.h"
#include "document/page.h"
#include "foundation/number_text.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

IPtr<IPdfDict> AsDict(const IPtr<IPdfObj>& obj) { return DynamicIPtrCast<IPdfDict>(obj); }
IPtr<IPdfArray> AsArray(const IPtr<IPdfObj>& obj) { return DynamicIPtrCast<IPdfArray>(obj); }

// An entry that does not cast to an array counts as 0, which lets the info queries report an
// absent key without a separate test.
int32_t ArrayCount(const IPtr<IPdfObj>& obj) {
    const IPtr<IPdfArray> array = AsArray(obj);
    return array ? array->Count() : 0;
}

IPtr<IPdfArray> RealArray(std::initializer_list<double> values) {
    IPtr<IPdfArray> array = PdfArray();
    for (double v : values) array->Add(PdfReal(v));
    return array;
}

// A number format entry is an array even with one format in it; GetMeasureNumFmtH reads it back as
// element 0.
IPtr<IPdfArray> OneFormat(const std::string& unit, double factor) {
    IPtr<IPdfArray> array = PdfArray();
    array->Add(ZorvaNumberFormat(unit, factor));
    return array;
}

}  // namespace

MeasureObjDescriptor::MeasureObjDescriptor(TRuzuvAduDoc* owner, int32_t kind_, int32_t page_, int32_t index_,
                                           int32_t array_, int32_t element_)
    : doc(owner), kind(kind_), page(page_), index(index_), array(array_), element(element_) {
    // Registration is paired with the destructor's Unregister. Copying is deleted in the class, so
    // one object stands behind each registered handle.
    GHandleTable()->Register(this);
}

MeasureObjDescriptor::~MeasureObjDescriptor() { GHandleTable()->Unregister(Handle()); }

MeasureQueries::MeasureQueries() = default;
MeasureQueries::~MeasureQueries() = default;

IPtr<IPdfDict> ZorvaNumberFormat(const std::string& unit, double factor) {
    IPtr<IPdfDict> format = PdfDict();
    format->Put("Type", PdfNameObj("NumberFormat"));
    format->Put("U", PdfLitStr(unit));
    format->Put("C", PdfReal(factor));
    return format;
}

Viewports::Viewports(TRuzuvAduDoc& doc) : doc_(doc) {}

uint32_t Viewports::CreateViewportH(const std::string& name, double a, double b, double c, double d) {
    // Without open page content there is no page to attach to, and the call returns 0, which is
    // never a viewport number.
    TRuzuvAduPage* page = doc_.content.open ? doc_.CurrentPagePtr() : nullptr;
    if (!page) return 0;
    IPtr<IPdfDict> viewport = PdfDict();
    viewport->Put("Type", PdfNameObj("Viewport"));
    viewport->Put("BBox", RealArray({a, b, c, d}));
    if (!name.empty()) viewport->Put("Name", PdfLitStr(name));
    page->viewports.push_back(viewport);
    // The size after the append is the 1-based number of the new viewport: the first one returns
    // 1, and the queries address it as index 0.
    return static_cast<uint32_t>(page->viewports.size());
}

namespace {

// The viewport a creation call names on the current page, or null.
IPtr<IPdfDict> CurrentViewport(const TRuzuvAduDoc& doc, uint32_t viewport) {
    const TRuzuvAduPage* page = doc.content.open ? doc.CurrentPagePtr() : nullptr;
    // Viewport numbers are 1-based here, so 0 and anything above the list size are rejected before
    // the subtraction. With two viewports, 2 reads element 1 and 3 gives null.
    if (!page || viewport == 0 || viewport > page->viewports.size()) return {};
    return page->viewports[viewport - 1];
}

}  // namespace

uint32_t Viewports::CreateRectilinearMeasureH(uint32_t viewport, double scale, const std::string& unitX,
                                              const std::string& unitD, const std::string& unitA) {
    const IPtr<IPdfDict> target = CurrentViewport(doc_, viewport);
    if (!target) return 0;
    IPtr<IPdfDict> measure = PdfDict();
    measure->Put("Type", PdfNameObj("Measure"));
    measure->Put("Subtype", PdfNameObj("RL"));
    // The ratio holds the unit's characters, whichever form the unit is stored in.
    const std::string scaleText = "1 = " + FloatToStrInv(scale) + " ";
    // The unit is decoded before joining and the whole text encoded once. Appending the raw bytes
    // of a UTF-16BE unit would leave its FE FF mark in the middle of the string.
    const std::u16string ratio = std::u16string(scaleText.begin(), scaleText.end()) + U16FromPdfText(unitX);
    measure->Put("R", PdfLitStr(PdfTextFromUnicode(ratio)));
    // X carries the scale, while D and A start from values already in X units and so keep factor
    // 1. With scale 0.5, a length of 10 page units reads as 5 unitX and then 5 * 1 = 5 unitD.
    measure->Put("X", OneFormat(unitX, scale));
    measure->Put("D", OneFormat(unitD, 1));
    measure->Put("A", OneFormat(unitA, 1));
    target->Put("Measure", measure);
    return viewport;
}

uint32_t Viewports::CreateGeospatialMeasureH(uint32_t viewport, const std::string& wkt) {
    const IPtr<IPdfDict> target = CurrentViewport(doc_, viewport);
    if (!target) return 0;
    IPtr<IPdfDict> gcs = PdfDict();
    gcs->Put("Type", PdfNameObj("PROJCS"));
    gcs->Put("WKT", PdfLitStr(wkt));
    IPtr<IPdfDict> measure = PdfDict();
    measure->Put("Type", PdfNameObj("Measure"));
    measure->Put("Subtype", PdfNameObj("GEO"));
    measure->Put("GCS", gcs);
    // Both measure kinds are stored under this same key; the Subtype, RL or GEO, is what
    // GetMeasureInfoH later tells them apart by.
    target->Put("Measure", measure);
    return viewport;
}

IPtr<IPdfDict> Viewports::ResolveViewportDict(int32_t page, int32_t index) const {
    if (index < 0) return {};
    // An own page settles the answer: an index past its list gives null and does not fall through
    // to the import file's page of the same number.
    if (const TRuzuvAduPage* own = doc_.GetPagePtr(page)) {
        if (static_cast<size_t>(index) >= own->viewports.size()) return {};
        return own->viewports[index];
    }
    if (!HasImportFile(doc_) || page < 1) return {};
    // ImportFilePage takes a 0-based index, hence the earlier check that page is at least 1. The
    // list and each of its items are dereferenced, since either may be an indirect reference.
    const IPtr<IPdfDict> source = ImportFilePage(doc_, page - 1);
    if (!source) return {};
    const IPtr<IPdfArray> list = AsArray(ImportFileDeref(doc_, source->Get("VP")));
    if (!list || list->Count() <= index) return {};
    return AsDict(ImportFileDeref(doc_, list->Items(index)));
}

// Follows the same page choice as ResolveViewportDict. For import pages it counts array entries
// without looking at them, so an entry that is no dictionary is counted although resolving it
// gives null.
uint32_t Viewports::ViewportCount(int32_t page) const {
    if (const TRuzuvAduPage* own = doc_.GetPagePtr(page)) return static_cast<uint32_t>(own->viewports.size());
    if (!HasImportFile(doc_) || page < 1) return 0;
    const IPtr<IPdfDict> source = ImportFilePage(doc_, page - 1);
    return source ? static_cast<uint32_t>(ArrayCount(ImportFileDeref(doc_, source->Get("VP")))) : 0;
}

namespace {

// An entry of a viewport taken as a dictionary, followed through the import
// file first when one is open.
IPtr<IPdfDict> ViewportEntryDict(const TRuzuvAduDoc& doc, const IPtr<IPdfDict>& viewport, const char* key) {
    if (!viewport) return {};
    const IPtr<IPdfObj> entry = viewport->Get(key);
    if (!entry) return {};
    // If the lookup through the import file yields no dictionary, the entry itself is tried below,
    // which covers one that is stored directly.
    if (HasImportFile(doc))
        if (IPtr<IPdfDict> resolved = AsDict(ImportFileDeref(doc, entry))) return resolved;
    return AsDict(entry);
}

}  // namespace

IPtr<IPdfDict> Viewports::ResolveMeasureDict(int32_t page, int32_t index) const {
    return ViewportEntryDict(doc_, ResolveViewportDict(page, index), "Measure");
}

IPtr<IPdfDict> Viewports::ResolvePtDataDict(int32_t page, int32_t index) const {
    return ViewportEntryDict(doc_, ResolveViewportDict(page, index), "PtData");
}

// True means the viewport exists, not that it has a name or box: a missing box, or one with fewer
// than four entries, leaves the coordinates at 0.
bool Viewports::GetViewportH(int32_t page, int32_t index, std::string& name, double& a, double& b, double& c,
                             double& d) const {
    name.clear();
    a = b = c = d = 0;
    const IPtr<IPdfDict> viewport = ResolveViewportDict(page, index);
    if (!viewport) return false;
    name = PdfGetStr(viewport->Get("Name"));
    IPtr<IPdfArray> box = AsArray(viewport->Get("BBox"));
    // A box held directly is used as it is; the import file is consulted just when the entry is
    // not itself an array.
    if (!box && HasImportFile(doc_)) box = AsArray(ImportFileDeref(doc_, viewport->Get("BBox")));
    if (box && box->Count() > 3) {
        a = PdfGetReal(box->Items(0), 0);
        b = PdfGetReal(box->Items(1), 0);
        c = PdfGetReal(box->Items(2), 0);
        d = PdfGetReal(box->Items(3), 0);
    }
    return true;
}

bool Viewports::HasViewportMeasureH(int32_t page, int32_t index) const {
    return static_cast<bool>(ResolveMeasureDict(page, index));
}

bool Viewports::HasViewportPtDataH(int32_t page, int32_t index) const {
    return static_cast<bool>(ResolvePtDataDict(page, index));
}

bool Viewports::GetMeasureInfoH(int32_t page, int32_t index, bool& rectilinear, std::string& ratio,
                                int32_t& xCount, int32_t& dCount, int32_t& aCount) const {
    rectilinear = true;
    ratio.clear();
    xCount = dCount = aCount = 0;
    const IPtr<IPdfDict> measure = ResolveMeasureDict(page, index);
    if (!measure) return false;
    // Any subtype other than GEO, a missing one included, is reported as rectilinear.
    rectilinear = PdfGetName(measure->Get("Subtype")) != "GEO";
    ratio = PdfGetStr(measure->Get("R"));
    xCount = ArrayCount(measure->Get("X"));
    dCount = ArrayCount(measure->Get("D"));
    aCount = ArrayCount(measure->Get("A"));
    return true;
}

bool Viewports::GetPtDataInfoH(int32_t page, int32_t index, std::string& subtype, int32_t& nameCount,
                               int32_t& rowCount) const {
    subtype.clear();
    nameCount = rowCount = 0;
    const IPtr<IPdfDict> data = ResolvePtDataDict(page, index);
    if (!data) return false;
    subtype = PdfGetName(data->Get("Subtype"));
    nameCount = ArrayCount(data->Get("Names"));
    rowCount = ArrayCount(data->Get("XPTS"));
    return true;
}

// Reads one column of the point table: its heading from Names and its value from each row of XPTS.
// The column must exist in Names; without XPTS the call still succeeds, with no values.
bool Viewports::GetPtDataColH(int32_t page, int32_t index, int32_t col, std::string& name,
                              std::vector<double>& values) const {
    name.clear();
    values.clear();
    const IPtr<IPdfDict> data = ResolvePtDataDict(page, index);
    if (!data || col < 0) return false;
    const IPtr<IPdfArray> names = AsArray(data->Get("Names"));
    if (!names || col >= names->Count()) return false;
    name = PdfGetStr(names->Items(col));
    // A heading may be stored as a string or as a name object, so the name form is tried when the
    // string form comes back empty.
    if (name.empty()) name = PdfGetName(names->Items(col));
    if (const IPtr<IPdfArray> rows = AsArray(data->Get("XPTS"))) {
        values.reserve(static_cast<size_t>(rows->Count()));
        for (int32_t r = 0; r < rows->Count(); ++r) {
            const IPtr<IPdfArray> row = AsArray(rows->Items(r));
            // A row that is too short or is no array contributes 0 instead of being skipped, so
            // values[r] stays matched to row r. For col 2, rows of 3 and 1 entries give the third
            // entry, then 0.
            values.push_back(row && col < row->Count() ? PdfGetReal(row->Items(col), 0) : 0);
        }
    }
    return true;
}

bool Viewports::GetMeasureNumFmtH(int32_t page, int32_t index, int32_t array, int32_t element,
                                  std::string& label, double& factor) const {
    label.clear();
    factor = 1;
    const IPtr<IPdfDict> measure = ResolveMeasureDict(page, index);
    if (!measure) return false;
    // An array value other than 1 or 2 selects X.
    const char* key = array == 1 ? "D" : array == 2 ? "A" : "X";
    const IPtr<IPdfArray> formats = DynamicIPtrCast<IPdfArray>(measure->Get(key));
    if (!formats || element < 0 || element >= formats->Count()) return false;
    const IPtr<IPdfObj> item = formats->Items(element);
    if (!item || item->Kind() != PdfObjKind::Dict) return false;
    const IPtr<IPdfDict> format = DynamicIPtrCast<IPdfDict>(item);
    label = PdfGetStr(format->Get("U"));
    factor = PdfGetReal(format->Get("C"), 1);
    return true;
}

MeasureObjDescriptor* Viewports::MintMeasureDescriptor(int32_t kind, int32_t page, int32_t index,
                                                       int32_t array, int32_t element) {
    auto& list = measureQueries.descriptors;
    // Each call adds a descriptor, even for coordinates already handed out. The list owns them
    // through unique_ptr, so the returned pointer stays valid when the vector reallocates.
    list.push_back(std::make_unique<MeasureObjDescriptor>(&doc_, kind, page, index, array, element));
    return list.back().get();
}

int32_t Viewports::ResolveMeasureDescriptorH(const void* handle, TRuzuvAduDoc*& doc, int32_t& kind,
                                             int32_t& page, int32_t& index) {
    doc = nullptr;
    kind = page = index = 0;
    // The handle is looked up before any field is read, and the outputs are already cleared, so a
    // failed lookup leaves doc null and the numbers 0.
    const MeasureObjDescriptor* descriptor = ResolveHandleAs<MeasureObjDescriptor>(handle);
    if (!descriptor) return 0;
    doc = descriptor->doc;
    kind = descriptor->kind;
    page = descriptor->page;
    index = descriptor->index;
    return 1;
}

}  // namespace zorva
