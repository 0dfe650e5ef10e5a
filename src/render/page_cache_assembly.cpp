#include "render/page_cache_assembly.h"

#include <mutex>

#include "document/doc.h"
#include "document/optional_content.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "render/build_render_resources.h"
#include "render/import_page_assembly.h"
#include "render/working_templates.h"

namespace zorva {

bool AssemblePageForTile(TRuzuvAduDoc& doc, int32_t pageIndex, const PageAssemblyArgs& args,
                         std::string& content, RenderBundle& bundle) {
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= doc.content.pages.size()) return false;
    // Assembly materialises lazy pages and reads the document's tables, so
    // two threads must not assemble at once; rendering the result needs no
    // lock.
    std::lock_guard<std::recursive_mutex> renderLock(VwDocRenderCS());
    if (args.hiddenOcgs.empty()) {
        if (!GetPageRenderContent(doc, pageIndex, content)) return false;
    } else {
        std::vector<int32_t> hidden(args.hiddenOcgs.begin(), args.hiddenOcgs.end());
        if (!doc.Part<OptionalContent>().GetPageContentFiltered(pageIndex, hidden, content)) return false;
    }
    bundle = BuildRenderResources(&doc);
    AddImportPageResources(&doc, pageIndex, kImportResourcesAll, bundle, content);
    AddWorkingTemplates(&doc, bundle, content, pageIndex);
    return true;
}

}  // namespace zorva
