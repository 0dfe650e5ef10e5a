#include "import/object_importer.h"

#include "document/doc.h"
#include "document/imported_objects.h"

namespace zorva {

uint32_t TDocImportSink::AllocObjNum() { return doc_.Part<ImportedObjects>().AllocObjNum(); }

void TDocImportSink::StoreObject(uint32_t objNum, const IPtr<IPdfObj>& obj) {
    doc_.Part<ImportedObjects>().StoreObject(objNum, obj);
}

TPdfObjectImporter::TPdfObjectImporter(PdfSourceDoc* source, IPdfImportSink* sink) : source_(source), sink_(sink) {}

uint32_t TPdfObjectImporter::MappedNumber(uint32_t srcObjNum) const {
    const auto found = map_.find(srcObjNum);
    return found == map_.end() ? 0 : found->second;
}

}  // namespace zorva
