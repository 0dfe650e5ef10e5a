// Exports that see the document as numbered objects: how many it holds, the
// PDF text of one object and texts the host stores for object numbers, and a
// quick tally of the document's pages, fonts and images.

#include <cstdint>
#include <string>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "document/imported_objects.h"
#include "document/object_texts.h"
#include "foundation/checked_int.h"
#include "images/image_table.h"
#include "reader/file_analysis.h"
#include "reader/source_doc.h"
#include "reader/xref_table.h"
#include "text/doc_fonts.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// An open import file counts the entries of its cross-reference data;
// without one the document counts its own numbered objects.
int32_t ObjectCountH(const TRuzuvAduDoc& doc) {
    if (const PdfSourceDoc* source = OpenImportSource(doc))
        return source->XRef() ? CheckedCast<int32_t>(source->XRef()->entries.size()) : 0;
    return DocumentObjectCount(doc);
}

}  // namespace

ZORVA_API int32_t pdfDAGetObjectCount(void* pdf) {
    return WithDoc(pdf, int32_t{0}, [](TRuzuvAduDoc& doc) { return ObjectCountH(doc); });
}

ZORVA_API int32_t pdfDebugPDFFile(void* pdf) {
    return WithDoc(pdf, int32_t{0}, [](TRuzuvAduDoc& doc) {
        const size_t pages = doc.content.pages.size();
        const size_t fonts = doc.Part<DocFonts>().tables.fonts.size();
        const size_t images = doc.Part<ImageTable>().images.size();
        return CheckedCast<int32_t>(CheckedAdd(CheckedAdd(pages, fonts), images));
    });
}

ZORVA_API const char* pdfGetObjectToString(void* pdf, int32_t objNum) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) -> const char* {
        if (GetObjectAsString(doc, objNum, doc.results.ansi)) return doc.results.ansi.c_str();
        Refuse(doc, kErrInvalidValue, kErrClassArgument, "GetObjectToString",
               "There is no object " + std::to_string(objNum) + "!");
        return nullptr;
    });
}

ZORVA_API int32_t pdfSetObjectFromString(void* pdf, int32_t objNum, const char* text) {
    return WithDoc(pdf, int32_t{0}, [&](TRuzuvAduDoc& doc) {
        if (!text)
            return ApiBool1(Refuse(doc, kErrNullString, kErrClassArgument, "SetObjectFromString",
                                   "The text must not be null!"));
        doc.Part<ObjectTexts>().Set(objNum, BytesFromHost(text));
        return int32_t{1};
    });
}
