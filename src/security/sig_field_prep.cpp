#include "security/sig_field_prep.h"

#include <string>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/signing_state.h"
#include "forms/form_fields.h"
#include "foundation/pdf_object.h"
#include "import/import_flags.h"
#include "import/import_state.h"
#include "import/incremental_update_doc.h"
#include "reader/source_doc.h"

namespace zorva {

namespace {

bool IsSigField(const AcroField& field) {
    return field.fieldDict && PdfGetName(field.fieldDict->Get("FT")) == "Sig";
}

// "Signature1", or on the incremental road "Signature" and the base's /Size,
// which differs from the names earlier signatures of the file got this way.
std::string NewFieldName(TRuzuvAduDoc& doc, bool incremental) {
    if (incremental) {
        const PdfSourceDoc* source = doc.Part<ImportState>().ctx.source.get();
        if (const IPtr<IPdfDict> trailer = source ? source->Trailer() : nullptr)
            return "Signature" + std::to_string(PdfGetInt(trailer->Get("Size"), 0));
    }
    return "Signature1";
}

}  // namespace

bool EnsureAutoSigField(TRuzuvAduDoc& doc) {
    // Fields of pages still queued are not known yet.
    if (AnnotDrainDue(doc)) ImportPendingAnnotations(doc, 0);
    FormFields& fields = doc.Part<FormFields>();
    for (const AcroField& field : fields.createdFields) {
        if (IsSigField(field)) {
            fields.hasSigField = true;
            return true;
        }
    }
    const bool incremental = IncrementalSignActive(doc);
    // An update cannot fill a field of its base in place; it adds its own.
    if (!incremental) {
        for (const AcroField& field : fields.importedFields) {
            if (IsSigField(field) && !field.fieldDict->HasKey("V")) {
                doc.Part<SigningState>().adoptedSigField = field.fieldDict;
                fields.hasSigField = true;
                return true;
            }
        }
    }
    if (doc.content.pages.empty()) return false;

    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("Type", PdfNameObj("Annot"));
    dict->Put("Subtype", PdfNameObj("Widget"));
    dict->Put("FT", PdfNameObj("Sig"));
    dict->Put("T", PdfLitStr(NewFieldName(doc, incremental)));
    IPtr<IPdfArray> rect = PdfArray();
    for (int i = 0; i < 4; ++i) rect->Add(PdfReal(0));
    dict->Put("Rect", rect);
    dict->Put("F", PdfInt(4));

    Annotations& annots = doc.Part<Annotations>();
    AcroField record;
    record.fieldDict = std::move(dict);
    record.hasWidget = true;
    record.handle = annots.nextHandle;
    record.pageIndex = static_cast<int32_t>(doc.content.pages.size() - 1);
    annots.nextHandle = record.handle + 1;
    fields.lastFieldHandle = record.handle;
    fields.createdFields.push_back(std::move(record));
    fields.hasSigField = true;
    return true;
}

bool IncrementalSignActive(TRuzuvAduDoc& doc) {
    if ((static_cast<uint32_t>(doc.settings.importFlags2) & kImportPageMode) == 0) return false;
    const ImportState& import = doc.Part<ImportState>();
    if (!import.IsOpen() || import.ctx.fileName.empty()) return false;
    // Readable, not encrypted, and cross-reference data that needed no repair
    // (an update appended to a repaired file would point into a broken chain).
    return IncrUpdateCapable(doc);
}

}  // namespace zorva
