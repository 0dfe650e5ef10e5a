// A source page's content and resources in the pool: decoded into the
// page's own content, or as a form XObject.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "foundation/flate.h"
#include "foundation/predictors.h"
#include "import/object_importer.h"
#include "import/page_attributes.h"
#include "reader/source_doc.h"
#include "reader/stream_decode.h"

namespace zorva {

namespace {

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

std::string StoredData(const IPdfStreamObj& s) {
    return s.DataSize() ? std::string(reinterpret_cast<const char*>(s.DataPtr()), s.DataSize())
                        : std::string();
}

}  // namespace

std::string TPdfObjectImporter::DecodeStream(const IPtr<IPdfObj>& stream) {
    if (!stream || !source_) return {};
    IPtr<IPdfStreamObj> s = DynamicIPtrCast<IPdfStreamObj>(source_->Deref(stream));
    if (!s) return {};
    std::string data = StoredData(*s);
    IPtr<IPdfObj> filter = source_->DerefKey(s, "Filter");
    if (!filter) return data;
    IPtr<IPdfObj> parms = source_->DerefKey(s, "DecodeParms");
    if (!parms) parms = source_->DerefKey(s, "DP");
    IPtr<IPdfArray> parmList = DynamicIPtrCast<IPdfArray>(parms);
    const auto parmsOf = [&](int32_t i) -> IPtr<IPdfDict> {
        if (parmList)
            return i < parmList->Count() ? source_->DerefDict(parmList->Items(i)) : IPtr<IPdfDict>();
        return i == 0 ? DynamicIPtrCast<IPdfDict>(parms) : IPtr<IPdfDict>();
    };
    if (IPtr<IPdfArray> chain = DynamicIPtrCast<IPdfArray>(filter)) {
        for (int32_t i = 0; i < chain->Count(); ++i) {
            data = ApplyOneFilter(PdfGetName(source_->Deref(chain->Items(i))), std::move(data));
            data = ApplyContentPredictor(parmsOf(i), std::move(data));
        }
        return data;
    }
    data = ApplyOneFilter(PdfGetName(filter), std::move(data));
    return ApplyContentPredictor(parmsOf(0), std::move(data));
}

std::string TPdfObjectImporter::GetPageContent(const IPtr<IPdfDict>& page) {
    if (!page || !source_) return {};
    IPtr<IPdfObj> contents = source_->DerefKey(page, "Contents");
    if (!contents) return {};
    if (contents->Kind() == PdfObjKind::Stream) return DecodeStream(contents);
    IPtr<IPdfArray> parts = DynamicIPtrCast<IPdfArray>(contents);
    if (!parts) return {};
    // Each part is capped on its own; an array naming one large part many
    // times must not multiply that into the whole.
    const size_t cap = ReaderDecodeCap();
    std::string joined;
    for (int32_t i = 0; i < parts->Count() && joined.size() < cap; ++i) {
        if (i > 0) joined.push_back('\n');
        joined += DecodeStream(source_->Deref(parts->Items(i)));
    }
    if (joined.size() > cap) joined.resize(cap);
    return joined;
}

uint32_t TPdfObjectImporter::ImportPageAsForm(int32_t index, std::array<double, 4>& box) {
    box = {0, 0, 612, 792};
    if (!source_) return 0;
    IPtr<IPdfDict> page = source_->GetPage(index);
    if (!page) return 0;
    box = SourceMediaBox(*source_, page);
    IPtr<IPdfStreamObj> form = PdfStreamObj();
    form->Put("Type", PdfNameObj("XObject"));
    form->Put("Subtype", PdfNameObj("Form"));
    form->Put("FormType", PdfInt(1));
    IPtr<IPdfArray> bbox = PdfArray();
    for (double v : box) bbox->Add(PdfReal(v));
    form->Put("BBox", bbox);
    IPtr<IPdfObj> resources = page->Get("Resources");
    form->Put("Resources", resources ? ImportValue(resources) : IPtr<IPdfObj>(PdfDict()));
    const std::string content = GetPageContent(page);
    std::string packed = content.empty() ? std::string() : FlateCompress(content, 6);
    if (!packed.empty()) {
        form->Put("Filter", PdfNameObj("FlateDecode"));
        form->AdoptData(std::move(packed));
    } else {
        // Empty content, or a compressor that gave up: the bytes as they are.
        form->SetData(content.data(), content.size());
    }
    const uint32_t number = sink_->AllocObjNum();
    sink_->StoreObject(number, form);
    return number;
}

bool TPdfObjectImporter::ImportPageAsPage(int32_t index, uint32_t& resNum, std::string& content,
                                          std::array<double, 4>& box) {
    resNum = 0;
    content.clear();
    box = {0, 0, 612, 792};
    if (!source_) return false;
    IPtr<IPdfDict> page = source_->GetPage(index);
    if (!page) return false;
    box = SourceMediaBox(*source_, page);
    IPtr<IPdfDict> resources = source_->DerefDict(page->Get("Resources"));
    IPtr<IPdfObj> copy = resources ? ImportValue(resources) : IPtr<IPdfObj>(PdfDict());
    resNum = sink_->AllocObjNum();
    sink_->StoreObject(resNum, copy);
    content = GetPageContent(page);
    if (!content.empty()) {
        // Authored content appended later must start on a fresh token.
        const unsigned char last = static_cast<unsigned char>(content.back());
        if (last != 0x00 && last != 0x09 && last != 0x0A && last != 0x0C && last != 0x0D && last != 0x20)
            content.push_back('\n');
    }
    return true;
}

std::string ApplyOneFilter(const std::string& name, std::string data) {
    // The reader's decoders and caps; unknown names leave the bytes encoded.
    return DecodeOneContentFilter(name, data);
}

std::string ApplyContentPredictor(const IPtr<IPdfDict>& parms, std::string data) {
    if (!parms) return data;
    // Only direct values count: PdfGetInt ignores references.
    const int64_t predictor = PdfGetInt(parms->Get("Predictor"), 1);
    if (predictor <= 1) return data;
    return ApplyPdfPredictor(data, ClampToInt(predictor), ClampToInt(PdfGetInt(parms->Get("Columns"), 1)),
                             ClampToInt(PdfGetInt(parms->Get("Colors"), 1)),
                             ClampToInt(PdfGetInt(parms->Get("BitsPerComponent"), 8)));
}

}  // namespace zorva
