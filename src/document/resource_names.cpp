/*
 * Collects the resource names that imported pages and templates already use, then picks aliases
 * that avoid them. ImportedResNames walks both lists, looks up each resource dictionary in the
 * imported-object pool and keeps the result per category in a cache attached to the document. The
 * two alias functions touch no document: the caller passes them the collected names, its own
 * aliases and a starting number.
 */
#include "document/resource_names.h"

#include <map>

#include "document/doc.h"
#include "document/doc_component.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// The names found per category, kept while the page count, the pool size and
// the template count stay as they were when they were collected.
class ImportedNameCache final : public DocComponent {
public:
    explicit ImportedNameCache(TRuzuvAduDoc&) {}
    void OnReset() override {
        key = 0;
        keyed = false;
        sets.clear();
    }

    uint64_t key = 0;
    // Tells an empty cache from one whose key really is 0, which is the key of a document with no
    // pages, no pool objects and no templates.
    bool keyed = false;
    std::map<std::string, std::set<std::string>> sets;
};

const IPdfDict* AsDict(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Dict ? dynamic_cast<const IPdfDict*>(obj.get()) : nullptr;
}

// Adds to names rather than replacing them, so one set gathers the keys of many dictionaries. A
// missing resource dictionary or category adds nothing.
void CollectNames(const ImportedObjects& pool, const IPdfDict* resources, const char* category,
                  std::set<std::string>& names) {
    if (!resources) return;
    const IPdfDict* dict = AsDict(pool.Lookup(resources->Get(category)));
    if (!dict) return;
    for (int32_t i = 0; i < dict->Count(); ++i) names.insert(dict->KeyAt(i));
}

}  // namespace

std::set<std::string> ImportedResNames(TRuzuvAduDoc& doc, const char* category) {
    ImportedObjects& pool = doc.Part<ImportedObjects>();
    const std::vector<TemplateEntry>& templates = doc.Part<GraphicsResources>().graphics.templates;
    ImportedNameCache& cache = doc.Part<ImportedNameCache>();
    // Folds the three counts into one number: 2 pages, 10 pool objects and 1 template give 2000006
    // + 10090 + 1 = 2010097. A different key drops the sets of all categories, not just the one
    // asked for.
    const uint64_t key = static_cast<uint64_t>(doc.content.pages.size()) * 1000003u +
                         static_cast<uint64_t>(pool.PoolSize()) * 1009u +
                         static_cast<uint64_t>(templates.size());
    if (!cache.keyed || cache.key != key) {
        cache.sets.clear();
        cache.key = key;
        cache.keyed = true;
    }
    if (const auto found = cache.sets.find(category); found != cache.sets.end()) return found->second;

    std::set<std::string> names;
    for (size_t i = 0; i < doc.content.pages.size(); ++i) {
        TRuzuvAduPage* page = doc.content.pages[i].get();
        if (!page || !page->imported) continue;
        MaterializeImportedPage(&doc, page);
        CollectNames(pool, AsDict(pool.PoolAt(page->importedResObj)), category, names);
    }
    for (const TemplateEntry& t : templates) {
        // The index test also protects the cast below, which would turn a negative index into a
        // huge one.
        if (t.authored || t.deleted || t.objectIndex <= 0) continue;
        const IPdfDict* form = nullptr;
        const IPtr<IPdfObj> entry = pool.PoolAt(static_cast<uint32_t>(t.objectIndex));
        // Streams are accepted besides plain dictionaries, since a PDF form is a stream whose
        // dictionary holds Resources; AsDict would turn it away.
        if (entry && (entry->Kind() == PdfObjKind::Dict || entry->Kind() == PdfObjKind::Stream))
            form = dynamic_cast<const IPdfDict*>(entry.get());
        if (!form) continue;
        const IPtr<IPdfObj> resources = pool.Lookup(form->Get("Resources"));
        CollectNames(pool, AsDict(resources), category, names);
    }
    // An empty result is stored too, so a category without names is not searched again under the
    // same key.
    cache.sets[category] = names;
    return names;
}

std::string NextFreeAliasAmong(const std::string& prefix, std::set<std::string> used,
                               const std::vector<std::string>& ownAliases, int64_t start) {
    // Without imported names the number asked for is free by construction.
    if (used.empty()) return prefix + IntToStr(start);
    // used is a private copy, so merging the aliases leaves the caller's set alone. With GS1 and
    // GS3 imported, GS2 owned and start 1, the loop below returns GS4.
    used.insert(ownAliases.begin(), ownAliases.end());
    for (int64_t n = start;; ++n) {
        std::string alias = prefix + IntToStr(n);
        if (!used.count(alias)) return alias;
    }
}

std::string NextFreeGSAliasAmong(std::set<std::string> used, const std::vector<std::string>& ownAliases,
                                 int32_t start) {
    return NextFreeAliasAmong("GS", std::move(used), ownAliases, start);
}

}  // namespace zorva
