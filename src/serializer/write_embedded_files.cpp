// Attachments: embedded-file streams and file specifications, the
// /EmbeddedFiles name tree, the catalog's /AF and the portfolio dictionary.

#include <algorithm>
#include <ctime>

#include "document/doc.h"
#include "foundation/flate.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

const char* const kFieldTypes[] = {"CreationDate", "Desc", "F", "ModDate", "Size", "D", "N"};

std::string NowPdfDate() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &utc);
    return text;
}

IPtr<IPdfObj> ItemValue(const ColItem& item) {
    IPtr<IPdfObj> value = item.isNumber ? PdfReal(item.number) : PdfLitStr(item.text);
    if (item.prefix.empty()) return value;
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("D", value);
    dict->Put("P", PdfLitStr(item.prefix));
    return dict;
}

}  // namespace

void DocSerializer::NumberEmbeddedFiles() {
    for (EmbeddedFile& file : doc_.content.attachments.files) {
        file.streamNum = file.name.empty() ? 0 : xref_.AllocObj();
        file.specNum = file.name.empty() ? 0 : xref_.AllocObj();
    }
}

void DocSerializer::WriteEmbeddedFiles() {
    const EmbeddedFileTables& t = doc_.content.attachments;
    const std::string now = NowPdfDate();
    for (size_t r = 0; r < t.files.size(); ++r) {
        const EmbeddedFile& file = t.files[r];
        // Deleted attachments are listed nowhere, so they get no objects.
        if (file.name.empty()) continue;
        IPtr<IPdfStreamObj> stream = CompressedStream(file.data);
        stream->Put("Type", PdfNameObj("EmbeddedFile"));
        stream->Put("Subtype", PdfNameObj(MimeTypeOf(NarrowPdfText(file.name))));
        IPtr<IPdfDict> params = PdfDict();
        params->Put("Size", PdfInt(static_cast<int64_t>(file.data.size())));
        params->Put("ModDate", PdfLitStr(now));
        stream->Put("Params", params);
        WriteObj(file.streamNum, stream);
        stream = nullptr;

        IPtr<IPdfDict> spec = PdfDict();
        spec->Put("Type", PdfNameObj("Filespec"));
        spec->Put("F", PdfLitStr(file.name));
        spec->Put("UF", PdfLitStr(file.name));
        if (!file.description.empty()) spec->Put("Desc", PdfLitStr(file.description));
        if (!file.relationship.empty()) spec->Put("AFRelationship", PdfNameObj(file.relationship));
        IPtr<IPdfDict> ef = PdfDict();
        ef->Put("F", PdfRef(file.streamNum, 0));
        spec->Put("EF", ef);
        if (t.collection) {
            IPtr<IPdfDict> ci = PdfDict();
            for (const ColItem& item : t.items)
                if (item.file == r + 1) ci->Put(item.key, ItemValue(item));
            if (ci->Count() > 0) spec->Put("CI", ci);
        }
        WriteObj(file.specNum, spec);
    }
}

IPtr<IPdfDict> DocSerializer::BuildEmbeddedFilesTree() const {
    std::vector<const EmbeddedFile*> live;
    for (const EmbeddedFile& file : doc_.content.attachments.files)
        if (!file.name.empty()) live.push_back(&file);
    if (live.empty()) return {};
    std::stable_sort(live.begin(), live.end(),
                     [](const EmbeddedFile* a, const EmbeddedFile* b) { return a->name < b->name; });
    IPtr<IPdfArray> names = PdfArray();
    for (const EmbeddedFile* file : live) {
        names->Add(PdfLitStr(file->name));
        names->Add(PdfRef(file->specNum, 0));
    }
    IPtr<IPdfDict> tree = PdfDict();
    tree->Put("Names", names);
    return tree;
}

IPtr<IPdfArray> DocSerializer::BuildAssociatedFiles() const {
    IPtr<IPdfArray> refs = PdfArray();
    for (const EmbeddedFile& file : doc_.content.attachments.files)
        if (!file.name.empty() && !file.relationship.empty() && file.specNum != 0)
            refs->Add(PdfRef(file.specNum, 0));
    return refs->Count() > 0 ? refs : IPtr<IPdfArray>();
}

IPtr<IPdfDict> DocSerializer::BuildCollection() const {
    const EmbeddedFileTables& t = doc_.content.attachments;
    if (!t.collection) return {};
    IPtr<IPdfDict> collection = PdfDict();
    if (t.defaultFile >= 1 && t.defaultFile <= static_cast<int32_t>(t.files.size()))
        collection->Put("D", PdfLitStr(t.files[t.defaultFile - 1].name));
    if (!t.schema.empty()) {
        IPtr<IPdfDict> schema = PdfDict();
        for (const CollectionField& f : t.schema) {
            IPtr<IPdfDict> field = PdfDict();
            field->Put("Subtype", PdfNameObj(f.type >= 0 && f.type <= 6 ? kFieldTypes[f.type] : "S"));
            field->Put("N", PdfLitStr(f.name));
            if (f.editable) field->Put("E", PdfBool(true));
            field->Put("O", PdfInt(f.column));
            if (!f.visible) field->Put("V", PdfBool(false));
            schema->Put(f.EffectiveKey(), field);
        }
        collection->Put("Schema", schema);
    }
    if (t.sortField >= 1 && t.sortField <= static_cast<int32_t>(t.schema.size())) {
        IPtr<IPdfDict> sort = PdfDict();
        sort->Put("S", PdfNameObj(t.schema[t.sortField - 1].EffectiveKey()));
        if (!t.sortAscending) {
            IPtr<IPdfArray> a = PdfArray();
            a->Add(PdfBool(false));
            sort->Put("A", a);
        }
        collection->Put("Sort", sort);
    }
    static const char* const kViews[] = {"T", "H", "C"};
    collection->Put("View", PdfNameObj(t.viewMode >= 2 && t.viewMode <= 4 ? kViews[t.viewMode - 2] : "D"));
    return collection;
}

}  // namespace zorva
