/*
 * Reads the import file through the hooks held by ImportedObjects: each public function starts
 * with OpenHooks and gives its no-file answer when that returns null. Page and reference lookups
 * are forwarded as they are, while the catalog and the identifier are dug out of the trailer here,
 * with references followed before the value's kind is tested.
 */
#include "document/import_file_access.h"

#include "document/doc.h"
#include "document/imported_objects.h"

namespace zorva {

namespace {

// The hooks when an import file is open, else null.
ImportHooks* OpenHooks(const TRuzuvAduDoc& doc) {
    // Installed hooks alone do not mean an open file; ImportSource() must be non-null as well.
    ImportHooks* hooks = doc.Part<ImportedObjects>().hooks;
    return hooks && hooks->ImportSource() ? hooks : nullptr;
}

}  // namespace

bool HasImportFile(const TRuzuvAduDoc& doc) { return OpenHooks(doc) != nullptr; }

IPtr<IPdfDict> ImportFilePage(const TRuzuvAduDoc& doc, int32_t index) {
    ImportHooks* hooks = OpenHooks(doc);
    return hooks && index >= 0 ? hooks->ImportFilePage(index) : IPtr<IPdfDict>();
}

IPtr<IPdfObj> ImportFileDeref(const TRuzuvAduDoc& doc, const IPtr<IPdfObj>& obj) {
    ImportHooks* hooks = OpenHooks(doc);
    return hooks ? hooks->ImportFileDeref(obj) : obj;
}

IPtr<IPdfDict> ImportFileCatalog(const TRuzuvAduDoc& doc) {
    ImportHooks* hooks = OpenHooks(doc);
    if (!hooks) return nullptr;
    const IPtr<IPdfDict> trailer = hooks->ImportFileTrailer();
    if (!trailer) return nullptr;
    const IPtr<IPdfObj> root = hooks->ImportFileDeref(trailer->Get("Root"));
    return root && root->Kind() == PdfObjKind::Dict ? DynamicIPtrCast<IPdfDict>(root) : nullptr;
}

bool ImportFileIdentifier(const TRuzuvAduDoc& doc, int32_t part, std::string& bytes) {
    ImportHooks* hooks = OpenHooks(doc);
    if (!hooks) return false;
    // Cleared only after the hooks are found, so a false return leaves the caller's string alone.
    bytes.clear();
    const IPtr<IPdfDict> trailer = hooks->ImportFileTrailer();
    if (!trailer) return true;
    const IPtr<IPdfArray> ids = DynamicIPtrCast<IPdfArray>(hooks->ImportFileDeref(trailer->Get("ID")));
    if (!ids || part < 0 || part >= ids->Count()) return true;
    bytes = PdfGetStr(hooks->ImportFileDeref(ids->Items(part)));
    return true;
}

}  // namespace zorva
