#include "forms/fdf_export.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "foundation/pdf_object.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

// The namespace every XFDF reader looks for.
constexpr const char* kXfdfNamespace = "http://ns.adobe.com/xfdf/";

// The same depth the field walks of the rest of the form code stop at.
constexpr int kMaxDepth = 32;

// One field of the data: a partial name with either a value (one text, or
// the entries of a multiple selection) or kids.
struct DataField {
    std::string name;
    std::vector<std::string> values;
    bool multiple = false;
    std::vector<DataField> kids;
};

// A value as text: string bytes, else a name's text (a button's state),
// else empty.
std::string ValueText(const IPtr<IPdfObj>& v) {
    if (!v) return {};
    if (v->Kind() == PdfObjKind::String) return PdfGetStr(v);
    if (v->Kind() == PdfObjKind::Name) return PdfGetName(v);
    return {};
}

// The value of a field: an array (a list box's selection) keeps every
// entry; resolve names what an imported entry refers to.
template <class Resolve>
void TakeValue(const IPtr<IPdfObj>& v, DataField& out, Resolve resolve) {
    const IPtr<IPdfArray> list = DynamicIPtrCast<IPdfArray>(v);
    if (!list) {
        out.values = {ValueText(v)};
        return;
    }
    out.multiple = true;
    for (int32_t i = 0; i < list->Count(); ++i) out.values.push_back(ValueText(resolve(list->Items(i))));
}

class Collector {
public:
    explicit Collector(FormFields& fields) : fields_(fields) {
        for (const FieldParentLink& link : fields_.fieldParentLinks) {
            parentOf_.emplace(link.child, link.parent);
            childrenOf_[link.parent].push_back(link.child);
        }
    }

    std::vector<DataField> Run() {
        std::vector<DataField> out;
        for (size_t i = 0; i < fields_.createdFields.size(); ++i) {
            const uint32_t unit = UnitHandle(fields_.createdFields[i]);
            if (parentOf_.count(unit) == 0) Created(i, 0, out);
        }
        for (size_t i = 0; i < fields_.importedFields.size(); ++i) Imported(i, out);
        return out;
    }

private:
    // A created record stands for its group when it is a widget of one.
    const FieldRoot* GroupOf(const AcroField& f) const {
        if (f.groupIndex < 0 || static_cast<size_t>(f.groupIndex) >= fields_.fieldRoots.size())
            return nullptr;
        return &fields_.fieldRoots[static_cast<size_t>(f.groupIndex)];
    }
    uint32_t UnitHandle(const AcroField& f) const {
        const FieldRoot* group = GroupOf(f);
        return group ? group->handle : f.handle;
    }

    // A created field, group or group field, once; a group field with its
    // linked fields below it.
    void Created(size_t index, int depth, std::vector<DataField>& out) {
        const AcroField& f = fields_.createdFields[index];
        const uint32_t unit = UnitHandle(f);
        if (depth >= kMaxDepth || !done_.insert(unit).second) return;
        if (const FieldRoot* group = GroupOf(f)) {
            if (!group->groupDict) return;
            DataField row{PdfGetStr(group->groupDict->Get("T")), {}, false, {}};
            if (row.name.empty()) return;
            TakeValue(group->groupDict->Get("V"), row, [](const IPtr<IPdfObj>& o) { return o; });
            out.push_back(std::move(row));
            return;
        }
        if (!f.fieldDict) return;
        DataField row{PdfGetStr(f.fieldDict->Get("T")), {}, false, {}};
        if (row.name.empty()) return;
        if (f.hasWidget) {
            TakeValue(fields_.FieldGetInh(f.handle, "V"), row, [](const IPtr<IPdfObj>& o) { return o; });
            out.push_back(std::move(row));
            return;
        }
        const auto kids = childrenOf_.find(f.handle);
        if (kids == childrenOf_.end()) return;
        for (uint32_t kid : kids->second) {
            const int32_t at = fields_.FindFieldIdxByHandle(kid);
            if (at >= 0) Created(static_cast<size_t>(at), depth + 1, row.kids);
        }
        // A group field without a field to write below it says nothing.
        if (!row.kids.empty()) out.push_back(std::move(row));
    }

    // An imported root field with the fields below it. Kids with a name of
    // their own are fields under it; kids without one are its widgets (a
    // radio group), whose value is the field's.
    void Imported(size_t index, std::vector<DataField>& out) {
        const AcroField& f = fields_.importedFields[index];
        if (f.widgetKid || !f.fieldDict || f.parentHandle >= 1) return;
        ImportedTree(f.handle, 0, out);
    }

    void ImportedTree(uint32_t handle, int depth, std::vector<DataField>& out) {
        // Lookups may import pending widgets and so move records: work on
        // copies.
        const AcroField* f = fields_.FindImportedField(handle);
        if (!f || !f->fieldDict || depth >= kMaxDepth || !done_.insert(handle).second) return;
        const bool widget = f->hasWidget;
        const std::vector<int32_t> kids = f->kidHandles;
        DataField row{Name(f->fieldDict), {}, false, {}};
        if (row.name.empty()) return;
        for (int32_t kid : kids)
            if (kid >= 1) ImportedTree(static_cast<uint32_t>(kid), depth + 1, row.kids);
        if (row.kids.empty()) {
            if (!widget && kids.empty()) return;
            const auto resolve = [this](const IPtr<IPdfObj>& o) { return fields_.ImpDerefLocal(o); };
            TakeValue(fields_.FieldGetInh(handle, "V"), row, resolve);
        }
        out.push_back(std::move(row));
    }

    std::string Name(const IPtr<IPdfDict>& dict) const {
        return PdfGetStr(fields_.ImpDerefLocal(dict->Get("T")));
    }

    FormFields& fields_;
    std::unordered_map<uint32_t, uint32_t> parentOf_;
    std::unordered_map<uint32_t, std::vector<uint32_t>> childrenOf_;
    std::unordered_set<uint32_t> done_;
};

// ---- FDF ----

// A literal string's inside: parentheses and backslashes escaped, every
// other byte as it is.
void PutPdfString(std::string& out, const std::string& bytes) {
    out += '(';
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    out += ')';
}

void PutFdfField(std::string& out, const DataField& f) {
    out += "<< /T ";
    PutPdfString(out, f.name);
    if (!f.kids.empty()) {
        out += " /Kids [\n";
        for (const DataField& kid : f.kids) PutFdfField(out, kid);
        out += "] >>\n";
        return;
    }
    out += " /V ";
    if (f.multiple) {
        out += '[';
        for (size_t i = 0; i < f.values.size(); ++i) {
            if (i > 0) out += ' ';
            PutPdfString(out, f.values[i]);
        }
        out += ']';
    } else {
        PutPdfString(out, f.values.empty() ? std::string() : f.values[0]);
    }
    out += " >>\n";
}

// ---- XFDF ----

// PDF text (UTF-16BE with its mark, or PDFDocEncoding) as escaped UTF-8.
// Characters XML 1.0 cannot carry become U+FFFD, so the file stays
// well-formed.
void PutXmlText(std::string& out, const std::string& pdfText) {
    std::u16string text = U16FromPdfText(pdfText);
    for (char16_t& c : text) {
        const bool control = c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D;
        if (control || c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
    }
    for (char c : utf8_from_u16(text)) {
        switch (c) {
            case '"':
                out += "&quot;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
}

void PutXfdfField(std::string& out, const DataField& f) {
    out += "<field name=\"";
    PutXmlText(out, f.name);
    out += "\">";
    if (!f.kids.empty()) {
        out += '\n';
        for (const DataField& kid : f.kids) PutXfdfField(out, kid);
    } else {
        for (const std::string& v : f.values) {
            out += "<value>";
            PutXmlText(out, v);
            out += "</value>";
        }
    }
    out += "</field>\n";
}

}  // namespace

bool SaveFDFDataH(TRuzuvAduDoc& doc, bool xfdf, std::string& out) {
    DrainPendingFields(doc);
    const std::vector<DataField> rows = Collector(doc.Part<FormFields>()).Run();
    if (rows.empty()) return false;
    std::string text;
    if (xfdf) {
        text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xfdf xmlns=\"";
        text += kXfdfNamespace;
        text += "\" xml:space=\"preserve\">\n<fields>\n";
        for (const DataField& f : rows) PutXfdfField(text, f);
        text += "</fields>\n</xfdf>\n";
    } else {
        text += "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n";
        for (const DataField& f : rows) PutFdfField(text, f);
        text += "] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    }
    out = std::move(text);
    return true;
}

}  // namespace zorva
