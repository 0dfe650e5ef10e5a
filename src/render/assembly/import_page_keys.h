#pragma once

// Import page keys: one 32-bit integer names the imported source whose
// resources a reader of imported pages reads.
//   key <= -1000000           template -1000000 - key of the template table,
//                             read from the imported-object pool;
//   -1000000 < key <= -2      document page -2 - key, an imported page whose
//                             resources sit in the pool;
//   key >= -1                 page key of the open import file, or without
//                             one the first imported page, then the first
//                             imported template, made from source page key.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/pdf_object.h"
#include "import/object_importer.h"

namespace zorva {

class ImportedObjects;
class PdfSourceDoc;
class TRuzuvAduDoc;
class TRuzuvAduPage;
struct TemplateEntry;

constexpr int32_t kImportTemplateKeyBase = -1000000;

// Key of template t and of document page p.
constexpr int32_t ImportTemplateKey(int32_t t) { return kImportTemplateKeyBase - t; }
constexpr int32_t ImportDocPageKey(int32_t p) { return -2 - p; }

// Finds the /Resources dictionary of the source key names. ctx becomes the
// context every further object of it is read through: the live source for
// a page of the open import file, else the pool. On failure ctx names
// neither and resources is null. source and pool may be null; doc (may be
// null) is the owner of pages, used to materialise lazily imported pages.
bool ImpResForSrcPageT(PdfSourceDoc* source, const ImportedObjects* pool, TRuzuvAduDoc* doc,
                       const std::vector<std::unique_ptr<TRuzuvAduPage>>& pages,
                       const std::vector<TemplateEntry>& templates, int32_t key, PdfImpRes& ctx,
                       IPtr<IPdfDict>& resources);

// The /Resources dictionary of an imported source and the context through
// which every further object of it is read.
struct ImportPageResources {
    PdfImpRes context{nullptr, nullptr};
    IPtr<IPdfDict> resources;
};

// The key resolved against doc's open import file, pool, pages and
// templates; empty when it names nothing. A key of the open import file
// reads through its source: the caller holds the import state's context
// lock while it uses the result.
std::optional<ImportPageResources> ImpResForSrcPageT(TRuzuvAduDoc& doc, int32_t key);

// Runs read with the key's resources, or with null when it names nothing.
// The import state's context lock is held only while a page of the open
// import file is read, so readers of the pool never wait on it.
void WithImportPageResources(TRuzuvAduDoc& doc, int32_t key,
                             const std::function<void(const ImportPageResources*)>& read);

}  // namespace zorva
