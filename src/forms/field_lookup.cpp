// Finding fields by name, their full names and the field counts.

#include <utility>
#include <vector>

#include "document/doc.h"
#include "document/error_codes.h"
#include "document/imported_objects.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "foundation/unicode_text.h"

namespace zorva {

bool FieldRefusal::Refuse(int32_t errCode, std::string why) {
    code = errCode;
    flags = kErrClassArgument;
    reason = std::move(why);
    return false;
}

void DrainPendingFields(TRuzuvAduDoc& doc) {
    if (AnnotDrainDue(doc)) ImportPendingAnnotations(doc, 0);
}

namespace {

// The dictionary that holds a created record's field entries: its group's
// for every widget of a group, else its own.
IPtr<IPdfDict> OwnerDict(const FormFields& fields, const AcroField& f) {
    if (f.groupIndex >= 0 && static_cast<size_t>(f.groupIndex) < fields.fieldRoots.size())
        return fields.fieldRoots[static_cast<size_t>(f.groupIndex)].groupDict;
    return f.fieldDict;
}

}  // namespace

FieldNameQuery FieldNameQueryA(const std::string& name) { return {WinAnsiDecode(name), name, true}; }

FieldNameQuery FieldNameQueryW(const std::u16string& name) {
    // Names made through the 8-bit creators are stored as Windows-1252
    // bytes; a W name that encodes there without loss matches those too.
    std::string bytes = WinAnsiEncode(name);
    const bool lossless = WinAnsiDecode(bytes) == name;
    return {name, lossless ? std::move(bytes) : std::string(), lossless};
}

namespace {

bool NameMatches(const std::string& stored, const FieldNameQuery& query) {
    if (query.hasBytes && stored == query.bytes) return true;
    return U16FromPdfText(stored) == query.text;
}

// Created records come first, each list in its own order.
bool Before(const FieldNameIndex::Entry& a, const FieldNameIndex::Entry& b) {
    return a.imported != b.imported ? !a.imported : a.pos < b.pos;
}

// The first of the candidates, in lookup order, that still holds its name
// and passes matches(handle, own name). Sets stale when a candidate no
// longer answers as it did when indexed.
template <typename Matches>
void FirstMatch(FormFields& fields, const std::vector<FieldNameIndex::Entry>* candidates, Matches matches,
                const FieldNameIndex::Entry*& best, bool& stale) {
    if (!candidates) return;
    std::string own;
    for (const FieldNameIndex::Entry& e : *candidates) {
        ++fields.nameIndex.recordsRead;
        if (best && !Before(e, *best)) continue;
        if (!FieldNameIndex::OwnName(fields, e, own) || !matches(e.handle, own)) {
            stale = true;
            continue;
        }
        best = &e;
    }
}

}  // namespace

uint32_t FindFieldByNameH(TRuzuvAduDoc& doc, const FieldNameQuery& query) {
    DrainPendingFields(doc);
    FormFields& fields = doc.Part<FormFields>();
    FieldNameIndex& index = fields.nameIndex;
    // A name changed where the index did not see it leaves a candidate that
    // no longer matches: the index is built again and asked once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        index.Follow(doc, fields);
        bool stale = false;
        const FieldNameIndex::Entry* best = nullptr;
        // A dotted name is the full name a reader shows, of a field whose
        // own name is its last part.
        if (const size_t dot = query.text.rfind(u'.'); dot != std::u16string::npos) {
            const std::u16string leaf = query.text.substr(dot + 1);
            FirstMatch(
                fields, index.WithFullName(query.text),
                [&](uint32_t handle, const std::string& own) {
                    return U16FromPdfText(own) == leaf && FullFieldName(doc, handle) == query.text;
                },
                best, stale);
        }
        if (!best) {
            const auto matches = [&](uint32_t, const std::string& own) { return NameMatches(own, query); };
            if (query.hasBytes) FirstMatch(fields, index.WithBytes(query.bytes), matches, best, stale);
            FirstMatch(fields, index.WithText(query.text), matches, best, stale);
        }
        if (!stale || attempt == 1) return best ? best->handle : 0;
        index.Forget();
    }
    return 0;
}

uint32_t FindFieldByNameH(TRuzuvAduDoc& doc, const std::string& name) {
    return FindFieldByNameH(doc, FieldNameQuery{U16FromPdfText(name), name, true});
}

std::u16string FullFieldName(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.ResolveFieldDictH(handle)) return {};
    std::vector<std::string> parts;  // leaf first
    if (AcroField* rec = fields.FindImportedField(handle)) {
        for (int step = 0; step < 32 && rec; ++step) {
            if (rec->fieldDict) parts.push_back(PdfGetStr(fields.ImpDerefLocal(rec->fieldDict->Get("T"))));
            if (rec->parentHandle < 1) break;
            rec = fields.FindImportedField(static_cast<uint32_t>(rec->parentHandle));
        }
    } else {
        // Created fields: a widget answers with its group's name; the chain
        // goes up through the group fields it is linked under (the writer
        // makes those links /Parent entries).
        uint32_t h = handle;
        for (int step = 0; step < 32 && h != 0; ++step) {
            const int32_t at = fields.FindFieldIdxByHandle(h);
            IPtr<IPdfDict> dict = at >= 0 ? OwnerDict(fields, fields.createdFields[static_cast<size_t>(at)])
                                          : fields.ResolveFieldDictH(h);
            if (!dict) break;
            parts.push_back(PdfGetStr(dict->Get("T")));
            h = fields.LinkedParentOf(h);
        }
    }
    std::u16string name;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (it->empty()) continue;
        if (!name.empty()) name += u'.';
        name += U16FromPdfText(*it);
    }
    return name;
}

int32_t GetFullyQualifiedFieldNameH(TRuzuvAduDoc& doc, uint32_t handle, const uint16_t*& out) {
    out = nullptr;
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.ResolveFieldDictH(handle)) return 0;
    std::u16string& buf = fields.qualifiedNameBuf;
    buf = FullFieldName(doc, handle);
    out = reinterpret_cast<const uint16_t*>(buf.c_str());
    return static_cast<int32_t>(buf.size());
}

int32_t FieldCountH(TRuzuvAduDoc& doc) {
    DrainPendingFields(doc);
    const FormFields& fields = doc.Part<FormFields>();
    size_t count = fields.createdFields.size();
    for (const FieldRoot& r : fields.fieldRoots)
        if (!r.dropped) ++count;
    for (const AcroField& f : fields.importedFields)
        if (!f.widgetKid) ++count;
    return static_cast<int32_t>(count);
}

int32_t PageFieldCountH(TRuzuvAduDoc& doc, int32_t page) {
    if (page < 0) return 0;
    DrainPendingFields(doc);
    const FormFields& fields = doc.Part<FormFields>();
    size_t count = 0;
    for (const AcroField& f : fields.createdFields)
        if (f.pageIndex == page && f.hasWidget) ++count;
    for (const AcroField& f : fields.importedFields)
        if (f.pageIndex == page && f.hasWidget) ++count;
    return static_cast<int32_t>(count);
}

}  // namespace zorva
