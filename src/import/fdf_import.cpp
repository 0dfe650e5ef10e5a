#include "import/fdf_import.h"

#include "document/doc.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "foundation/byte_stream.h"
#include "reader/source_doc.h"

namespace zorva {

namespace {

// Up to this many records up a field's parent chain make its full name, as
// the full-name query counts them.
constexpr int kMaxNameParts = 32;

IPtr<IPdfDict> AsDict(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Dict ? DynamicIPtrCast<IPdfDict>(obj) : nullptr;
}

IPtr<IPdfArray> AsArray(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Array ? DynamicIPtrCast<IPdfArray>(obj) : nullptr;
}

std::string JoinRootFirst(const std::vector<std::string>& leafFirst) {
    std::string out;
    for (auto it = leafFirst.rbegin(); it != leafFirst.rend(); ++it) {
        if (it->empty()) continue;
        if (!out.empty()) out += '.';
        out += *it;
    }
    return out;
}

}  // namespace

FdfFieldWalk::FdfFieldWalk(TRuzuvAduDoc& doc, PdfSourceDoc& source) : doc_(doc), source_(source) {
    BuildIndex();
}

void FdfFieldWalk::BuildIndex() {
    DrainPendingFields(doc_);
    FormFields& fields = doc_.Part<FormFields>();

    // Sized once: rehashing maps of thousands of names costs more than
    // filling them.
    const size_t all = fields.createdFields.size() + fields.importedFields.size();
    createdAt_.reserve(fields.createdFields.size());
    importedAt_.reserve(fields.importedFields.size());
    byFullName_.reserve(all);
    byPartialName_.reserve(all);
    for (size_t i = 0; i < fields.createdFields.size(); ++i)
        createdAt_.emplace(fields.createdFields[i].handle, i);
    for (size_t i = 0; i < fields.importedFields.size(); ++i)
        importedAt_.emplace(fields.importedFields[i].handle, i);
    std::unordered_map<uint32_t, uint32_t> linkedParent;
    linkedParent.reserve(fields.fieldParentLinks.size());
    for (const FieldParentLink& link : fields.fieldParentLinks) linkedParent.emplace(link.child, link.parent);

    const auto groupDict = [&](int32_t g) -> IPtr<IPdfDict> {
        return g >= 0 && static_cast<size_t>(g) < fields.fieldRoots.size()
                   ? fields.fieldRoots[static_cast<size_t>(g)].groupDict
                   : nullptr;
    };
    const auto add = [&](const std::string& partial, const std::string& full, uint32_t handle) {
        byFullName_.emplace(full, handle);
        const auto [at, fresh] = byPartialName_.emplace(partial, handle);
        if (!fresh) at->second = 0;
    };

    // The fields the lookup by name knows, in its order, each under the
    // names the full-name query gives them.
    for (const AcroField& f : fields.createdFields) {
        const IPtr<IPdfDict> own = f.ownGroupIndex >= 0 ? groupDict(f.ownGroupIndex) : f.fieldDict;
        const std::string partial = own ? PdfGetStr(own->Get("T")) : std::string();
        if (partial.empty()) continue;
        std::vector<std::string> parts;
        uint32_t h = f.handle;
        for (int step = 0; step < kMaxNameParts && h != 0; ++step) {
            const auto at = createdAt_.find(h);
            if (at == createdAt_.end()) break;
            const AcroField& rec = fields.createdFields[at->second];
            const IPtr<IPdfDict> dict = rec.groupIndex >= 0 ? groupDict(rec.groupIndex) : rec.fieldDict;
            if (!dict) break;
            parts.push_back(PdfGetStr(dict->Get("T")));
            const auto up = linkedParent.find(h);
            h = up == linkedParent.end() ? 0 : up->second;
        }
        add(partial, JoinRootFirst(parts), f.handle);
    }
    for (const AcroField& f : fields.importedFields) {
        if (f.widgetKid || !f.fieldDict) continue;
        const std::string partial = PdfGetStr(fields.ImpDerefLocal(f.fieldDict->Get("T")));
        if (partial.empty()) continue;
        std::vector<std::string> parts;
        const AcroField* rec = &f;
        for (int step = 0; step < kMaxNameParts && rec; ++step) {
            if (rec->fieldDict) parts.push_back(PdfGetStr(fields.ImpDerefLocal(rec->fieldDict->Get("T"))));
            if (rec->parentHandle < 1) break;
            const auto up = importedAt_.find(static_cast<uint32_t>(rec->parentHandle));
            rec = up == importedAt_.end() ? nullptr : &fields.importedFields[up->second];
        }
        add(partial, JoinRootFirst(parts), f.handle);
    }
}

uint32_t FdfFieldWalk::Lookup(const std::string& fullName, const std::string& partial) const {
    if (const auto at = byFullName_.find(fullName); at != byFullName_.end()) return at->second;
    if (partial.empty()) return 0;
    const auto at = byPartialName_.find(partial);
    return at == byPartialName_.end() ? 0 : at->second;
}

void FdfFieldWalk::Walk(const IPtr<IPdfObj>& node, const std::string& prefix, int depth) {
    const IPtr<IPdfDict> dict = AsDict(source_.Deref(node));
    if (!dict || !visited_.insert(dict.get()).second) return;
    held_.push_back(dict);

    const std::string partial = PdfGetStr(source_.DerefKey(dict, "T"));
    const std::string fullName = partial.empty() ? prefix : prefix.empty() ? partial : prefix + "." + partial;
    if (const IPtr<IPdfArray> kids = AsArray(source_.DerefKey(dict, "Kids"))) {
        // A node with kids is a name only: its own /V is not applied.
        if (depth >= kMaxDepth) return;
        for (int32_t i = 0; i < kids->Count(); ++i) Walk(kids->Items(i), fullName, depth + 1);
        return;
    }
    if (fullName.empty()) return;
    // The value as stored: a reference gives no text.
    const IPtr<IPdfObj> value = dict->Get("V");
    std::string text = PdfGetStr(value);
    if (text.empty()) text = PdfGetName(value);
    if (const uint32_t handle = Lookup(fullName, partial)) Apply(handle, value, text);
}

IPtr<IPdfDict> FdfFieldWalk::ValueDict(uint32_t handle) {
    FormFields& fields = doc_.Part<FormFields>();
    if (const auto at = createdAt_.find(handle); at != createdAt_.end()) {
        // A widget of a group keeps its value in the group.
        const AcroField& f = fields.createdFields[at->second];
        const int32_t g = f.groupIndex;
        if (g >= 0 && static_cast<size_t>(g) < fields.fieldRoots.size())
            return fields.fieldRoots[static_cast<size_t>(g)].groupDict;
        return f.fieldDict;
    }
    // Imported records in the index are never widget kids: each holds its own value.
    const auto at = importedAt_.find(handle);
    return at == importedAt_.end() ? nullptr : fields.importedFields[at->second].fieldDict;
}

std::string FdfFieldWalk::FieldType(uint32_t handle) {
    FormFields& fields = doc_.Part<FormFields>();
    if (createdAt_.count(handle)) {
        const IPtr<IPdfDict> dict = ValueDict(handle);
        return dict ? PdfGetName(dict->Get("FT")) : std::string();
    }
    // The type may sit on a parent field, as any inheritable entry may.
    auto at = importedAt_.find(handle);
    for (int step = 0; step < kMaxNameParts && at != importedAt_.end(); ++step) {
        const AcroField& rec = fields.importedFields[at->second];
        if (rec.fieldDict)
            if (const IPtr<IPdfObj> ft = rec.fieldDict->Get("FT"))
                return PdfGetName(fields.ImpDerefLocal(ft));
        if (rec.parentHandle < 1) break;
        at = importedAt_.find(static_cast<uint32_t>(rec.parentHandle));
    }
    return {};
}

void FdfFieldWalk::Apply(uint32_t handle, const IPtr<IPdfObj>& value, const std::string& text) {
    const IPtr<IPdfDict> dict = ValueDict(handle);
    if (!dict) return;
    if (const IPtr<IPdfArray> items = AsArray(value)) {
        IPtr<IPdfArray> strings = PdfArray();
        for (int32_t i = 0; i < items->Count(); ++i)
            strings->Add(PdfLitStr(PdfGetStr(source_.Deref(items->Items(i)))));
        dict->Put("V", strings);
        return;
    }
    const std::string type = FieldType(handle);
    if (type == "Btn") {
        ApplyButton(handle, text);
        return;
    }
    // Signature values are no text.
    if (type == "Sig") return;
    dict->Put("V", PdfLitStr(text));
    // A changed imported field gets new appearances at save, for each of its widgets.
    if (const auto at = importedAt_.find(handle); at != importedAt_.end()) {
        FormFields& fields = doc_.Part<FormFields>();
        AcroField& rec = fields.importedFields[at->second];
        rec.apDirty = true;
        for (int32_t kid : rec.kidHandles)
            if (const auto k = importedAt_.find(static_cast<uint32_t>(kid)); k != importedAt_.end())
                fields.importedFields[k->second].apDirty = true;
    }
}

void FdfFieldWalk::ApplyButton(uint32_t handle, const std::string& text) {
    FormFields& fields = doc_.Part<FormFields>();
    const auto at = importedAt_.find(handle);
    if (at == importedAt_.end()) {
        SetCreatedBtnValueH(doc_, handle, text);
        return;
    }
    const std::vector<int32_t> kids = fields.importedFields[at->second].kidHandles;
    if (kids.empty()) {
        SetImportedBtnState(doc_, handle, !text.empty() && text != "Off");
        return;
    }
    for (int32_t kid : kids) {
        const auto k = importedAt_.find(static_cast<uint32_t>(kid));
        if (k == importedAt_.end()) continue;
        if (WidgetOnStateName(doc_, fields.importedFields[k->second].fieldDict) == text) {
            SetImportedBtnState(doc_, static_cast<uint32_t>(kid), true);
            return;
        }
    }
    SetImportedBtnState(doc_, handle, false);
}

bool ImportFDFData(TRuzuvAduDoc& doc, const std::string& bytes, std::string& reason) {
    if (bytes.empty()) {
        reason = "The FDF data is empty!";
        return false;
    }
    PdfSourceDoc source(NewMemoryStreamFrom(bytes.data(), bytes.size()), "", false);
    if (!source.usable) {
        reason = "The data is no FDF file: it holds no readable objects!";
        return false;
    }
    if (source.cryptRefusal != CryptRefusal::None) {
        reason = "The FDF data is encrypted and does not open with the empty password!";
        return false;
    }
    const IPtr<IPdfDict> catalog = AsDict(source.Deref(source.Trailer()->Get("Root")));
    if (!catalog) {
        reason = "The FDF data has no catalog!";
        return false;
    }
    const IPtr<IPdfDict> fdf = AsDict(source.DerefKey(catalog, "FDF"));
    if (!fdf) {
        reason = "The FDF data has no /FDF dictionary!";
        return false;
    }
    const IPtr<IPdfArray> list = AsArray(source.DerefKey(fdf, "Fields"));
    if (!list) {
        reason = "The /FDF dictionary has no /Fields array!";
        return false;
    }
    FdfFieldWalk walk(doc, source);
    for (int32_t i = 0; i < list->Count(); ++i) walk.Walk(list->Items(i), std::string(), 0);
    return true;
}

}  // namespace zorva
