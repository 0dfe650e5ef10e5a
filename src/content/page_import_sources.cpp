/*
 * Finds a page's templates by matching each table entry's alias against the aliases recorded on
 * the page, without parsing its content.
 */
#include "content/page_import_sources.h"

#include <algorithm>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/page.h"

namespace zorva {

std::vector<int32_t> ImportSourceKeysOfPage(TRuzuvAduDoc& doc, int32_t pageIndex) {
    std::vector<int32_t> keys;
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= doc.content.pages.size()) return keys;
    const TRuzuvAduPage* page = doc.content.pages[static_cast<size_t>(pageIndex)].get();
    if (!page) return keys;
    if (page->imported) keys.push_back(SeamDocPageKey(pageIndex));
    const auto& templates = doc.Part<GraphicsResources>().graphics.templates;
    // The cap keeps the cast in range and template keys from -1000000 (index 0) down to -1999999.
    const int32_t limit = static_cast<int32_t>(std::min<size_t>(templates.size(), size_t{1000000}));
    for (int32_t t = 0; t < limit; ++t) {
        const TemplateEntry& entry = templates[static_cast<size_t>(t)];
        if (entry.authored || entry.deleted || entry.objectIndex <= 0) continue;
        const auto& used = page->templateAliases;
        // Entries that share a used alias each add their own key, while an alias the page lists
        // twice still adds one per entry.
        if (std::find(used.begin(), used.end(), entry.alias) != used.end())
            keys.push_back(SeamTemplateKey(t));
    }
    return keys;
}

}  // namespace zorva
