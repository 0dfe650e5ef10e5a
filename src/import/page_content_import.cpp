// A source page's content and resources in the pool: decoded into the
// page's own content, or as a form XObject.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>

#include "document/imported_objects.h"
#include "foundation/flate.h"
#include "foundation/lzw.h"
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

// One filter step whose output stops at budget bytes; capped is set when
// more would have followed. Unknown names leave the bytes as they are.
std::string DecodeStep(const std::string& name, const std::string& data, size_t budget, bool& capped) {
    if (name == "FlateDecode" || name == "Fl") {
        if (data.empty()) return {};
        FlateStatus status = FlateStatus::kComplete;
        std::string out = FlateDecompress(data, budget, &status);
        if (status == FlateStatus::kCapped) capped = true;
        return out;
    }
    if (name == "LZWDecode" || name == "LZW") {
        std::string out = LzwDecode(data, 1, budget);
        if (out.size() >= budget) capped = true;
        return out;
    }
    std::string out = DecodeOneContentFilter(name, data);
    if (out.size() > budget) {
        out.resize(budget);
        capped = true;
    }
    return out;
}

}  // namespace

std::string DecodeStoredStream(const IPdfStreamObj& s,
                               const std::function<IPtr<IPdfObj>(const IPtr<IPdfObj>&)>& resolve,
                               size_t budget, bool& capped) {
    std::string data = StoredData(s);
    IPtr<IPdfObj> filter = resolve(s.Get("Filter"));
    if (!filter) return data;
    IPtr<IPdfObj> parms = resolve(s.Get("DecodeParms"));
    if (!parms) parms = resolve(s.Get("DP"));
    IPtr<IPdfArray> parmList = DynamicIPtrCast<IPdfArray>(parms);
    const auto parmsOf = [&](int32_t i) -> IPtr<IPdfDict> {
        if (parmList)
            return i < parmList->Count() ? DynamicIPtrCast<IPdfDict>(resolve(parmList->Items(i))) : nullptr;
        return i == 0 ? DynamicIPtrCast<IPdfDict>(parms) : IPtr<IPdfDict>();
    };
    const auto step = [&](const std::string& name, int32_t i) {
        data = DecodeStep(name, data, budget, capped);
        data = ApplyContentPredictor(parmsOf(i), std::move(data));
    };
    if (IPtr<IPdfArray> chain = DynamicIPtrCast<IPdfArray>(filter)) {
        for (int32_t i = 0; i < chain->Count(); ++i) step(PdfGetName(resolve(chain->Items(i))), i);
        return data;
    }
    step(PdfGetName(filter), 0);
    return data;
}

namespace {

// The bytes Flate data inflates to, counted through a small window and
// never held; capped when more than budget would follow. Damaged data
// counts what inflates before the damage, as decoding keeps it; *ended
// tells whether the data reached its end mark.
size_t InflatedSize(const uint8_t* data, size_t size, size_t budget, bool& capped, bool* ended = nullptr) {
    if (ended) *ended = false;
    z_stream zs{};
    if (!data || size == 0 || inflateInit(&zs) != Z_OK) return 0;
    unsigned char window[1 << 16];
    size_t total = 0, fed = 0;
    for (;;) {
        if (zs.avail_in == 0 && fed < size) {
            const size_t n = std::min<size_t>(size - fed, size_t{1} << 30);
            zs.next_in = const_cast<Bytef*>(data + fed);
            zs.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        zs.next_out = window;
        zs.avail_out = sizeof window;
        const int status = inflate(&zs, Z_NO_FLUSH);
        total += sizeof window - zs.avail_out;
        if (total > budget) {
            capped = true;
            break;
        }
        if (status == Z_STREAM_END && ended) *ended = true;
        if (status != Z_OK || (zs.avail_in == 0 && fed >= size && zs.avail_out != 0)) break;
    }
    inflateEnd(&zs);
    return total;
}

// The names every form copy repeats, made once and shared by all of them
// (names never change). Never destroyed, so that documents released during
// exit still hold valid names.
struct FormNames {
    const IPtr<IPdfObj> xobject = PdfNameObj("XObject");
    const IPtr<IPdfObj> form = PdfNameObj("Form");
    const IPtr<IPdfObj> flate = PdfNameObj("FlateDecode");
};
const FormNames& Names() {
    static const FormNames* const names = new FormNames();
    return *names;
}

// Merged pages mostly share one page size: the numbers of the box are
// taken from the last box (numbers never change) when they are equal.
IPtr<IPdfArray> BoxArray(const std::array<double, 4>& box, BoxNumbers* last = nullptr) {
    IPtr<IPdfArray> array = PdfArray(box.size());
    for (size_t i = 0; i < box.size(); ++i) {
        if (!last) {
            array->Add(PdfReal(box[i]));
            continue;
        }
        if (!last->items[i] || std::bit_cast<uint64_t>(last->values[i]) != std::bit_cast<uint64_t>(box[i])) {
            last->values[i] = box[i];
            last->items[i] = PdfReal(box[i]);
        }
        array->Add(last->items[i]);
    }
    return array;
}

// A form XObject over box and resources, without data yet: the shell that
// draws one content stream kept as stored.
IPtr<IPdfStreamObj> ContentForm(const std::array<double, 4>& box, const IPtr<IPdfObj>& resources,
                                BoxNumbers* last = nullptr) {
    // Room for these entries, the filter and the length.
    IPtr<IPdfStreamObj> form = PdfStreamObj(7);
    form->Put("Type", Names().xobject);
    form->Put("Subtype", Names().form);
    form->Put("BBox", BoxArray(box, last));
    form->Put("Resources", resources);
    return form;
}

// Takes the /Crypt steps out of a filter chain and its parameters: the
// reader has decrypted the bytes already, and the writer encrypts anew.
void WithoutCrypt(PdfSourceDoc& source, IPtr<IPdfObj>& filter, IPtr<IPdfObj>& parms) {
    if (!filter) return;
    IPtr<IPdfArray> chain = DynamicIPtrCast<IPdfArray>(filter);
    if (!chain) {
        if (PdfGetName(filter) == "Crypt") filter = nullptr, parms = nullptr;
        return;
    }
    IPtr<IPdfArray> parmList = DynamicIPtrCast<IPdfArray>(parms);
    IPtr<IPdfArray> names = PdfArray();
    IPtr<IPdfArray> kept = PdfArray();
    for (int32_t i = 0; i < chain->Count(); ++i) {
        const IPtr<IPdfObj> name = source.Deref(chain->Items(i));
        if (PdfGetName(name) == "Crypt") continue;
        names->Add(name);
        if (parmList) kept->Add(i < parmList->Count() ? parmList->Items(i) : PdfNull());
    }
    if (names->Count() == chain->Count()) return;
    filter = names->Count() ? IPtr<IPdfObj>(names) : nullptr;
    if (parmList) parms = names->Count() ? IPtr<IPdfObj>(kept) : nullptr;
}

}  // namespace

std::string TPdfObjectImporter::DecodeWithin(const IPtr<IPdfObj>& stream, size_t budget, bool& capped) {
    if (!stream || !source_) return {};
    IPtr<IPdfStreamObj> s = DynamicIPtrCast<IPdfStreamObj>(source_->Deref(stream));
    if (!s) return {};
    return DecodeStoredStream(
        *s, [this](const IPtr<IPdfObj>& v) { return source_->Deref(v); }, budget, capped);
}

std::string TPdfObjectImporter::DecodeStream(const IPtr<IPdfObj>& stream) {
    bool capped = false;
    return DecodeWithin(stream, ReaderDecodeCap(), capped);
}

bool TPdfObjectImporter::EachContentPart(const IPtr<IPdfDict>& page, size_t budget, const PartTaker& take) {
    if (!page || !source_) return true;
    IPtr<IPdfObj> contents = source_->DerefKey(page, "Contents");
    if (!contents) return true;
    IPtr<IPdfArray> parts = DynamicIPtrCast<IPdfArray>(contents);
    if (!parts && contents->Kind() != PdfObjKind::Stream) return true;
    const IPtr<IPdfObj> stored = page->Get("Contents");
    const int32_t count = parts ? parts->Count() : 1;
    size_t size = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) ++size;  // the newline between parts
        const IPtr<IPdfObj> part = parts ? parts->Items(i) : stored;
        const uint32_t number = PdfGetRefNum(part);
        if (number != 0 && overCap_.count(number)) return false;
        bool capped = false;
        // What is left of the budget, plus one byte to tell "fits exactly" from "more".
        const size_t left = budget - std::min(budget, size);
        const size_t taken = take(parts ? source_->Deref(part) : contents, i, left, capped);
        if (capped || taken > left) {
            // Only a stream too large on its own is too large for every page.
            if (number != 0 && capped && left == budget) overCap_.insert(number);
            return false;
        }
        size += taken;
    }
    return size <= budget;
}

bool TPdfObjectImporter::ContentWithin(const IPtr<IPdfDict>& page, size_t budget, std::string& content) {
    content.clear();
    return EachContentPart(page, budget,
                           [&](const IPtr<IPdfObj>& stream, int32_t i, size_t left, bool& capped) {
                               std::string decoded = DecodeWithin(stream, left, capped);
                               if (i > 0) content.push_back('\n');
                               if (!capped && decoded.size() <= left) content += decoded;
                               return decoded.size();
                           });
}

size_t TPdfObjectImporter::DecodedSizeWithin(const IPtr<IPdfObj>& stream, size_t budget, bool& capped) {
    IPtr<IPdfStreamObj> s = DynamicIPtrCast<IPdfStreamObj>(source_->Deref(stream));
    if (!s) return 0;
    IPtr<IPdfObj> filter = source_->DerefKey(s, "Filter");
    if (IPtr<IPdfArray> chain = DynamicIPtrCast<IPdfArray>(filter); chain && chain->Count() == 1)
        filter = source_->Deref(chain->Items(0));
    const std::string name = PdfGetName(filter);
    IPtr<IPdfObj> parms = source_->DerefKey(s, "DecodeParms");
    if (!parms) parms = source_->DerefKey(s, "DP");
    // One Flate step without a predictor, by far the most content: counted
    // without holding the result. Anything else is decoded and dropped.
    if ((name == "FlateDecode" || name == "Fl") && !parms)
        return InflatedSize(s->DataPtr(), s->DataSize(), budget, capped);
    if (!filter) return s->DataSize();
    return DecodeWithin(stream, budget, capped).size();
}

bool TPdfObjectImporter::ContentFits(const IPtr<IPdfDict>& page, size_t budget, size_t& size) {
    size = 0;
    return EachContentPart(page, budget,
                           [&](const IPtr<IPdfObj>& stream, int32_t i, size_t left, bool& capped) {
                               const size_t decoded = DecodedSizeWithin(stream, left, capped);
                               size += decoded + (i > 0 ? 1 : 0);
                               return decoded;
                           });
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

std::string TPdfObjectImporter::StoredContentForms(const IPtr<IPdfDict>& page,
                                                   const std::array<double, 4>& box,
                                                   const IPtr<IPdfObj>& formResources,
                                                   const IPtr<IPdfDict>& xobjects) {
    IPtr<IPdfObj> contents = source_->DerefKey(page, "Contents");
    IPtr<IPdfArray> parts = DynamicIPtrCast<IPdfArray>(contents);
    const int32_t count = parts ? parts->Count() : 1;
    std::string drawing;
    for (int32_t i = 0; i < count; ++i) {
        IPtr<IPdfStreamObj> stored =
            DynamicIPtrCast<IPdfStreamObj>(parts ? source_->Deref(parts->Items(i)) : contents);
        if (!stored) continue;
        IPtr<IPdfStreamObj> form = ContentForm(box, formResources, &lastBox_);
        // Pages sharing one large stream hold it once.
        ShareStoredData(stored, *form);
        const uint32_t number = sink_->AllocObjNum();
        sink_->StoreObject(number, form);
        const std::string name = "ZvContent" + std::to_string(i);
        xobjects->Put(name, PdfRef(number, 0));
        drawing += "q /" + name + " Do Q\n";
    }
    return drawing;
}

IPtr<IPdfStreamObj> TPdfObjectImporter::OneSoundContentStream(const IPtr<IPdfDict>& page, size_t budget) {
    IPtr<IPdfObj> contents = source_->DerefKey(page, "Contents");
    if (IPtr<IPdfArray> parts = DynamicIPtrCast<IPdfArray>(contents)) {
        if (parts->Count() != 1) return nullptr;
        if (const uint32_t number = PdfGetRefNum(parts->Items(0)); number != 0 && overCap_.count(number))
            return nullptr;
        contents = source_->Deref(parts->Items(0));
    } else if (const uint32_t number = PdfGetRefNum(page->Get("Contents")); number != 0 && overCap_.count(number)) {
        return nullptr;
    }
    IPtr<IPdfStreamObj> stream = DynamicIPtrCast<IPdfStreamObj>(contents);
    if (!stream || source_->DerefKey(stream, "DecodeParms") || source_->DerefKey(stream, "DP")) return nullptr;
    IPtr<IPdfObj> filter = source_->DerefKey(stream, "Filter");
    if (IPtr<IPdfArray> chain = DynamicIPtrCast<IPdfArray>(filter)) {
        if (chain->Count() != 1) return nullptr;
        filter = source_->Deref(chain->Items(0));
    }
    // Plain content is compressed on the way, as before.
    if (!filter) return nullptr;
    const std::string name = PdfGetName(filter);
    if (name != "FlateDecode" && name != "Fl") return nullptr;
    // Damaged data is decoded and written anew, as the other contents are.
    bool capped = false, ended = false;
    const size_t size = InflatedSize(stream->DataPtr(), stream->DataSize(), budget, capped, &ended);
    return ended && !capped && size <= budget ? stream : nullptr;
}

uint32_t TPdfObjectImporter::ImportPageAsForm(int32_t index, std::array<double, 4>& box, bool* keptAsStored) {
    if (keptAsStored) *keptAsStored = false;
    box = {0, 0, 612, 792};
    if (!source_) return 0;
    IPtr<IPdfDict> page = source_->GetPage(index);
    if (!page) return 0;
    box = SourceMediaBox(*source_, page);
    // Room for these entries, the filter and the length.
    IPtr<IPdfStreamObj> form = PdfStreamObj(7);
    form->Put("Type", Names().xobject);
    form->Put("Subtype", Names().form);
    form->Put("FormType", PdfSharedInt(1));
    form->Put("BBox", BoxArray(box, &lastBox_));
    IPtr<IPdfObj> resources = page->Get("Resources");
    IPtr<IPdfObj> copied = resources ? ImportValue(resources) : IPtr<IPdfObj>(PdfDict());
    // One stream the form can hold as stored: its bytes are shared, not
    // inflated and deflated again.
    if (IPtr<IPdfStreamObj> stored = OneSoundContentStream(page, ImportedContentDecodeCap())) {
        form->Put("Resources", copied);
        ShareStoredData(stored, *form);
        const uint32_t number = sink_->AllocObjNum();
        sink_->StoreObject(number, form);
        return number;
    }
    std::string content;
    if (ContentWithin(page, ImportedContentDecodeCap(), content)) {
        form->Put("Resources", copied);
    } else {
        // Too large to decode: the form draws the page's streams as stored,
        // each a form of its own over the page's resources.
        const uint32_t shared = sink_->AllocObjNum();
        sink_->StoreObject(shared, copied);
        IPtr<IPdfDict> xobjects = PdfDict();
        content = StoredContentForms(page, box, PdfRef(shared, 0), xobjects);
        IPtr<IPdfDict> wrapper = PdfDict();
        wrapper->Put("XObject", xobjects);
        form->Put("Resources", wrapper);
        if (keptAsStored) *keptAsStored = true;
    }
    std::string packed = content.empty() ? std::string() : FlateCompress(content, 6);
    if (!packed.empty()) {
        form->Put("Filter", Names().flate);
        form->AdoptData(std::move(packed));
    } else {
        // Empty content, or a compressor that gave up: the bytes as they are.
        form->SetData(content.data(), content.size());
    }
    const uint32_t number = sink_->AllocObjNum();
    sink_->StoreObject(number, form);
    return number;
}

IPtr<IPdfDict> TPdfObjectImporter::StartPageImport(int32_t index, uint32_t& resNum, std::string& content,
                                                   std::array<double, 4>& box, bool* keptAsStored) {
    if (keptAsStored) *keptAsStored = false;
    resNum = 0;
    content.clear();
    box = {0, 0, 612, 792};
    IPtr<IPdfDict> page = source_ ? source_->GetPage(index) : nullptr;
    if (page) box = SourceMediaBox(*source_, page);
    return page;
}

bool TPdfObjectImporter::ImportPageAsPage(int32_t index, uint32_t& resNum, std::string& content,
                                          std::array<double, 4>& box, bool* keptAsStored) {
    IPtr<IPdfDict> page = StartPageImport(index, resNum, content, box, keptAsStored);
    if (!page) return false;
    resNum = CopyPageResources(page);
    if (!ContentWithin(page, ImportedContentDecodeCap(), content)) {
        // Too large to decode: the page draws its streams as stored through
        // forms over its resources, so no name in them needs rewriting.
        resNum = FormsOverResources(page, box, resNum, content);
        if (keptAsStored) *keptAsStored = true;
    }
    EndContentOnBlank(content);
    return true;
}

uint32_t TPdfObjectImporter::CopyPageResources(const IPtr<IPdfDict>& page) {
    IPtr<IPdfDict> resources = source_->DerefDict(page->Get("Resources"));
    IPtr<IPdfObj> copy = resources ? ImportValue(resources) : IPtr<IPdfObj>(PdfDict());
    const uint32_t number = sink_->AllocObjNum();
    sink_->StoreObject(number, copy);
    return number;
}

uint32_t TPdfObjectImporter::FormsOverResources(const IPtr<IPdfDict>& page, const std::array<double, 4>& box,
                                                uint32_t resNum, std::string& content) {
    IPtr<IPdfDict> xobjects = PdfDict();
    content = StoredContentForms(page, box, PdfRef(resNum, 0), xobjects);
    IPtr<IPdfDict> wrapper = PdfDict();
    wrapper->Put("XObject", xobjects);
    const uint32_t number = sink_->AllocObjNum();
    sink_->StoreObject(number, wrapper);
    return number;
}

void EndContentOnBlank(std::string& content) {
    if (content.empty()) return;
    // Authored content appended later must start on a fresh token.
    const unsigned char last = static_cast<unsigned char>(content.back());
    if (last != 0x00 && last != 0x09 && last != 0x0A && last != 0x0C && last != 0x0D && last != 0x20)
        content.push_back('\n');
}

void TPdfObjectImporter::ShareStoredData(const IPtr<IPdfStreamObj>& stored, IPdfStreamObj& to) {
    IPtr<IPdfObj> filter = source_->DerefKey(stored, "Filter");
    IPtr<IPdfObj> parms = source_->DerefKey(stored, "DecodeParms");
    if (!parms) parms = source_->DerefKey(stored, "DP");
    WithoutCrypt(*source_, filter, parms);
    if (filter) to.Put("Filter", ImportValue(filter));
    if (parms) to.Put("DecodeParms", ImportValue(parms));
    // The stored bytes are shared with the source, not copied.
    to.ShareBody(stored->Body());
}

uint32_t TPdfObjectImporter::StoredContentCopy(const IPtr<IPdfObj>& part) {
    const uint32_t number = PdfGetRefNum(part);
    if (number != 0) {
        if (const auto found = storedContent_.find(number); found != storedContent_.end())
            return found->second;
    }
    IPtr<IPdfStreamObj> stored = DynamicIPtrCast<IPdfStreamObj>(source_->Deref(part));
    if (!stored) return 0;
    IPtr<IPdfStreamObj> copy = PdfStreamObj();
    ShareStoredData(stored, *copy);
    const uint32_t pooled = sink_->AllocObjNum();
    sink_->StoreObject(pooled, copy);
    if (number != 0) storedContent_.emplace(number, pooled);
    return pooled;
}

bool TPdfObjectImporter::ImportPageKeepingContent(int32_t index, uint32_t& resNum, uint32_t& contentObj,
                                                  std::string& content, std::array<double, 4>& box,
                                                  bool* keptAsStored) {
    contentObj = 0;
    IPtr<IPdfDict> page = StartPageImport(index, resNum, content, box, keptAsStored);
    if (!page) return false;
    // The copies serve while their content still fits the cap, which a
    // host may have lowered since.
    if (const auto found = pageCopies_.find(page.get());
        found != pageCopies_.end() && found->second.decodedSize <= ImportedContentDecodeCap()) {
        resNum = found->second.resources;
        contentObj = found->second.content;
        return true;
    }
    resNum = CopyPageResources(page);
    // Only its size is learnt, to know whether it fits; the copy kept is
    // the stored one.
    size_t decodedSize = 0;
    if (!ContentFits(page, ImportedContentDecodeCap(), decodedSize)) {
        resNum = FormsOverResources(page, box, resNum, content);
        if (keptAsStored) *keptAsStored = true;
        return true;
    }
    // Nothing to draw: nothing to keep, as a page without content.
    IPtr<IPdfObj> contents = decodedSize == 0 ? nullptr : source_->DerefKey(page, "Contents");
    if (IPtr<IPdfArray> parts = DynamicIPtrCast<IPdfArray>(contents)) {
        IPtr<IPdfArray> list = PdfArray();
        for (int32_t i = 0; i < parts->Count(); ++i)
            if (const uint32_t part = StoredContentCopy(parts->Items(i)); part != 0)
                list->Add(PdfRef(part, 0));
        if (list->Count() == 1) {
            contentObj = PdfGetRefNum(list->Items(0));
        } else if (list->Count() > 1) {
            contentObj = sink_->AllocObjNum();
            sink_->StoreObject(contentObj, list);
        }
    } else if (contents && contents->Kind() == PdfObjKind::Stream) {
        contentObj = StoredContentCopy(page->Get("Contents"));
    }
    pageCopies_[page.get()] = {page, resNum, contentObj, decodedSize};
    return true;
}

bool DecodePooledContent(const ImportedObjects& pool, uint32_t number, size_t budget, std::string& content) {
    content.clear();
    const IPtr<IPdfObj> stored = pool.PoolAt(number);
    IPtr<IPdfArray> parts = DynamicIPtrCast<IPdfArray>(stored);
    const int32_t count = parts ? parts->Count() : 1;
    const auto resolve = [&pool](const IPtr<IPdfObj>& v) { return pool.Lookup(v); };
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) content.push_back('\n');
        IPtr<IPdfStreamObj> part =
            DynamicIPtrCast<IPdfStreamObj>(parts ? pool.Lookup(parts->Items(i)) : stored);
        if (!part) continue;
        bool capped = false;
        const size_t left = budget - std::min(budget, content.size());
        std::string decoded = DecodeStoredStream(*part, resolve, left, capped);
        if (capped || decoded.size() > left) return false;
        content += decoded;
    }
    return content.size() <= budget;
}

uint32_t PooledContentForms(const ImportedObjects& pool, IPdfImportSink& sink, uint32_t number,
                            uint32_t resNum, const std::array<double, 4>& box, std::string& drawing) {
    drawing.clear();
    const IPtr<IPdfObj> stored = pool.PoolAt(number);
    IPtr<IPdfArray> parts = DynamicIPtrCast<IPdfArray>(stored);
    const int32_t count = parts ? parts->Count() : 1;
    IPtr<IPdfDict> xobjects = PdfDict();
    for (int32_t i = 0; i < count; ++i) {
        IPtr<IPdfStreamObj> part =
            DynamicIPtrCast<IPdfStreamObj>(parts ? pool.Lookup(parts->Items(i)) : stored);
        if (!part) continue;
        IPtr<IPdfStreamObj> form = ContentForm(box, PdfRef(resNum, 0));
        if (IPtr<IPdfObj> filter = part->Get("Filter")) form->Put("Filter", filter);
        if (IPtr<IPdfObj> parms = part->Get("DecodeParms")) form->Put("DecodeParms", parms);
        form->ShareBody(part->Body());
        const uint32_t formNum = sink.AllocObjNum();
        sink.StoreObject(formNum, form);
        const std::string name = "ZvContent" + std::to_string(i);
        xobjects->Put(name, PdfRef(formNum, 0));
        drawing += "q /" + name + " Do Q\n";
    }
    IPtr<IPdfDict> wrapper = PdfDict();
    wrapper->Put("XObject", xobjects);
    const uint32_t wrapperNum = sink.AllocObjNum();
    sink.StoreObject(wrapperNum, wrapper);
    return wrapperNum;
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
