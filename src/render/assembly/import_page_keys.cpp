/*
 * Turns an import page key into a /Resources dictionary plus the context that later reads of it go
 * through. Resolve sorts the key into one of three ranges and sets the context before it looks for
 * the dictionary; the wrappers above it supply the tables and clear the context on failure.
 * WithImportPageResources adds the locking: the callback runs under the import context lock when
 * the open source answers, and without it when the pool does.
 */
#include "render/assembly/import_page_keys.h"

#include <limits>
#include <mutex>
#include <utility>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "import/import_state.h"

namespace zorva {

namespace {

// The pool object at an outside number as a dictionary.
IPtr<IPdfDict> PoolDict(const PdfImpRes& ctx, int64_t n) {
    // Checked in 64 bits before the narrowing cast, so 4294967297 is refused instead of wrapping
    // to object 1.
    if (n <= 0 || n > std::numeric_limits<uint32_t>::max()) return {};
    return ctx.DRDict(ctx.PoolAt(static_cast<uint32_t>(n)));
}

// The /Resources of an imported template that is still the source's.
IPtr<IPdfDict> TemplateResources(const PdfImpRes& ctx, const TemplateEntry& t) {
    // Null here lets the search by source page in Resolve go on to the next template.
    if (t.authored || t.deleted) return {};
    IPtr<IPdfDict> form = PoolDict(ctx, t.objectIndex);
    return form ? ctx.DRKeyDict(form, "Resources") : IPtr<IPdfDict>();
}

IPtr<IPdfDict> PageResources(TRuzuvAduDoc* doc, const PdfImpRes& ctx, TRuzuvAduPage* page) {
    if (!page || !page->imported) return {};
    // Comes before importedResObj is used, because a lazily imported page may have no resources in
    // the pool until it is materialised.
    MaterializeImportedPageStored(doc, page);  // resources only
    return PoolDict(ctx, page->importedResObj);
}

IPtr<IPdfDict> Resolve(PdfSourceDoc* source, const ImportedObjects* pool, TRuzuvAduDoc* doc,
                       const std::vector<std::unique_ptr<TRuzuvAduPage>>& pages,
                       const std::vector<TemplateEntry>& templates, int32_t key, PdfImpRes& ctx) {
    if (key <= kImportTemplateKeyBase) {
        // Key -1000003 gives t = 3. As key is at most the base, t cannot be negative and only the
        // upper bound needs a test.
        const int64_t t = static_cast<int64_t>(kImportTemplateKeyBase) - key;
        if (!pool || t >= static_cast<int64_t>(templates.size())) return {};
        ctx = PdfImpRes(nullptr, pool);
        return TemplateResources(ctx, templates[static_cast<size_t>(t)]);
    }
    if (key <= -2) {
        // Key -2 is page 0 and key -5 is page 3.
        const int64_t p = -2 - static_cast<int64_t>(key);
        if (!pool || p >= static_cast<int64_t>(pages.size())) return {};
        ctx = PdfImpRes(nullptr, pool);
        return PageResources(doc, ctx, pages[static_cast<size_t>(p)].get());
    }
    // An open source answers alone: a page it lacks gives null and does not fall through to the
    // pool.
    if (source) {
        // The source has no page -1.
        if (key < 0 || key >= source->PageCount()) return {};
        IPtr<IPdfDict> page = source->GetPage(key);
        if (!page) return {};
        ctx = PdfImpRes(source, nullptr);
        return ctx.DRKeyDict(page, "Resources");
    }
    if (!pool || pool->PoolSize() == 0) return {};
    ctx = PdfImpRes(nullptr, pool);
    // A matching page without readable resources does not end the search; later pages and then the
    // templates still get their turn.
    for (const auto& page : pages) {
        if (!page || !page->imported || page->sourcePageIndex != key) continue;
        if (IPtr<IPdfDict> resources = PageResources(doc, ctx, page.get())) return resources;
    }
    for (const TemplateEntry& t : templates) {
        if (t.sourcePage != key) continue;
        if (IPtr<IPdfDict> resources = TemplateResources(ctx, t)) return resources;
    }
    return {};
}

std::optional<ImportPageResources> ResolveInDoc(TRuzuvAduDoc& doc, int32_t key, PdfSourceDoc* source) {
    ImportPageResources found;
    if (!ImpResForSrcPageT(source, &doc.Part<ImportedObjects>(), &doc, doc.content.pages,
                           doc.Part<GraphicsResources>().graphics.templates, key, found.context,
                           found.resources))
        return std::nullopt;
    return found;
}

}  // namespace

bool ImpResForSrcPageT(PdfSourceDoc* source, const ImportedObjects* pool, TRuzuvAduDoc* doc,
                       const std::vector<std::unique_ptr<TRuzuvAduPage>>& pages,
                       const std::vector<TemplateEntry>& templates, int32_t key, PdfImpRes& ctx,
                       IPtr<IPdfDict>& resources) {
    ctx = PdfImpRes(nullptr, nullptr);
    resources = Resolve(source, pool, doc, pages, templates, key, ctx);
    // Resolve may have set ctx before it found that the dictionary is missing.
    if (!resources) ctx = PdfImpRes(nullptr, nullptr);
    return static_cast<bool>(resources);
}

std::optional<ImportPageResources> ImpResForSrcPageT(TRuzuvAduDoc& doc, int32_t key) {
    return ResolveInDoc(doc, key, doc.Part<ImportState>().ctx.source.get());
}

void WithImportPageResources(TRuzuvAduDoc& doc, int32_t key,
                             const std::function<void(const ImportPageResources*)>& read) {
    std::optional<ImportPageResources> found;
    if (key >= -1) {
        ImportState& import = doc.Part<ImportState>();
        // Taken before the source pointer is read, and kept until the callback returns. With no
        // source open it is released at the end of this block, before the pool is read.
        std::unique_lock<std::recursive_mutex> hold(import.ctxLock);
        if (PdfSourceDoc* source = import.ctx.source.get()) {
            found = ResolveInDoc(doc, key, source);
            read(found ? &*found : nullptr);
            return;
        }
    }
    found = ResolveInDoc(doc, key, nullptr);
    read(found ? &*found : nullptr);
}

}  // namespace zorva
